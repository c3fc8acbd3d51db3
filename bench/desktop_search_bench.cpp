// One full-text search over a generated desktop of mixed documents, as a
// user's desktop holds them: PDFs with a text layer, Word files (.docx),
// web pages, plain texts and scanned images with their OCR texts, in
// folders of 50. It prints, for one thread and for the machine's cores:
//   first search    with an empty text cache (every document extracted)
//   second search   the same search again (extracted texts from the cache)
// and LC_ALL=C grep -rlF for the same word over the same files, in the
// same run. A program, not a test: run it by hand.
//
//   desktop_search_bench [--documents N] [--threads T] [--keep DIR]
//                        [--large L] [--large-mb M] [--cache-mb C]
//
// N (default 300) is the number of documents; a PDF is made for every
// third of them. T (default: the machine's cores) is the number of threads
// of the second row. --keep DIR writes the desktop into DIR (made when
// missing) and leaves it there, so that a larger desktop is made once.
// Goals on a desktop of 3,100 documents: second search at most 0.5 s,
// first at most 3 s on all cores.
// --large L adds L Word files of M MiB of text each (default 16), and
// --cache-mb C bounds the text cache to C MiB (default its own bound):
// texts that pass the bound show whether a later search still finds in
// the cache what fitted. A third search is timed then, and the peak memory
// of the process is printed at the end.

#include "catalogue/search_database.h"
#include "catalogue/sqlite_database.h"

#include "bench/grep_timing.h"

#include "platform/file_ops.h"
#include "platform/sjis_codec.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <sys/resource.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <thread>


namespace {

constexpr int kPerFolder = 50;
constexpr const char* kWord = "見積書";

// Japanese filler text of about `bytes` UTF-8 bytes, the word now and then.
std::string fillerText(std::mt19937& random, std::size_t bytes, bool withWord) {
  static const char* kPieces[] = {"本日の会議では", "来期の予算について", "担当者から説明があり",
                                  "資料を確認しました。", "次回までに", "各部門の意見を", "まとめてください。\n",
                                  "契約の条件は", "別紙のとおりです。\n", "ご確認のほどよろしくお願いします。\n"};
  std::string text;
  const std::size_t wordAt = withWord ? random() % bytes : std::string::npos;
  while (text.size() < bytes) {
    if (text.size() >= wordAt && text.size() < wordAt + 40) text += kWord;
    text += kPieces[random() % std::size(kPieces)];
  }
  return text;
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

void writePdf(const std::string& path, const std::string& text) {
  QPdfWriter pdf(QString::fromStdString(path));
  QPainter painter(&pdf);
  painter.setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 10));
  const QStringList lines = QString::fromStdString(text).split(QLatin1Char('\n'));
  int y = 300;
  for (const QString& line : lines) {
    painter.drawText(QPointF(300, y), line);
    y += 200;
  }
}

void writeDocx(const std::string& path, const std::string& text) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!archive) return;
  static std::string types = "<Types/>";
  std::string body =
      "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  for (const QString& line : QString::fromStdString(text).split(QLatin1Char('\n')))
    body += "<w:p><w:r><w:t>" + line.toStdString() + "</w:t></w:r></w:p>";
  body += "</w:body></w:document>";
  const auto add = [&](const char* name, const std::string& bytes) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8);
  };
  add("[Content_Types].xml", types);
  add("word/document.xml", body);
  zip_close(archive);
}

struct Desktop {
  std::string root;
  int documents = 0;
  int withWord = 0;
};

// kind of document i: 0 PDF, 1 Word, 2 web page, 3 plain text, 4 and 5 a
// scanned page with its OCR text.
// Word files of `megabytes` MiB of text each, in a folder of their own.
void addLargeDocuments(Desktop& d, int count, int megabytes) {
  if (count <= 0) return;
  const std::string folder = d.root + "/large";
  cataloguetest::makeCatalogueFolder(folder);
  cataloguetest::CatalogueRows rows(folder);
  Transaction t(rows.db());
  std::mt19937 random(29);
  for (int i = 0; i < count; ++i) {
    const std::string title = "large" + std::to_string(i);
    writeDocx(folder + "/" + title + ".docx",
              fillerText(random, static_cast<std::size_t>(megabytes) << 20, true));
    rows.db().execute(
        "INSERT INTO ItemMST (ItemNo, ItemTitle, ItemExt, ImageLevel, OLELevel, FullTextLevel, TextExt, "
        "OfficialDate, LastModifiedDate, LastAccessedDate, SingleItemPosX, SingleItemPosY) "
        "VALUES (?, ?, 'docx', 0, 0, 1, '', 20260101, 20260101, 20260101, 0, 0)",
        i + 1, title + ".docx");
  }
  t.commit();
  d.withWord += count;
}

Desktop makeDesktop(const std::string& root, int documents) {
  Desktop d;
  d.root = root;
  d.documents = documents;
  QDir().mkpath(QString::fromStdString(root));
  std::mt19937 random(11);
  for (int first = 0; first < documents; first += kPerFolder) {
    const std::string folder = root + "/folder" + std::to_string(first / kPerFolder);
    cataloguetest::makeCatalogueFolder(folder);
    cataloguetest::CatalogueRows rows(folder);
    Transaction t(rows.db());
    for (int i = first; i < std::min(documents, first + kPerFolder); ++i) {
      const bool word = i % 10 == 7;
      d.withWord += word ? 1 : 0;
      const std::string text = fillerText(random, 2000 + random() % 6000, word);
      const std::string title = "doc" + std::to_string(i);
      std::string ext;
      int imageLevel = 0, fullText = 1;
      std::string textExt;
      switch (i % 6) {
        case 0:
          ext = "pdf";
          writePdf(folder + "/" + title + ".pdf", text);
          break;
        case 1:
          ext = "docx";
          writeDocx(folder + "/" + title + ".docx", text);
          break;
        case 2:
          ext = "htm";
          writeBytes(folder + "/" + title + ".htm",
                     "<html><head><meta charset=\"utf-8\"></head><body><p>" + text + "</p></body></html>");
          break;
        case 3:
          ext = "txt";
          fullText = 3;
          writeBytes(folder + "/" + title + ".txt", text);
          break;
        default:
          ext = "bmp";
          imageLevel = 1;
          textExt = "TXT";
          writeBytes(folder + "/" + title + ".bmp", std::string(4096, '\0'));
          writeBytes(folder + "/" + title + ".bmp.TXT", platform::toCp932Lossy(text));
      }
      rows.db().execute(
          "INSERT INTO ItemMST (ItemNo, ItemTitle, ItemExt, ImageLevel, OLELevel, FullTextLevel, TextExt, "
          "OfficialDate, LastModifiedDate, LastAccessedDate, SingleItemPosX, SingleItemPosY) "
          "VALUES (?, ?, ?, ?, 0, ?, ?, 20260101, 20260101, 20260101, 0, 0)",
          i - first + 1, title + "." + ext, ext, imageLevel, fullText, textExt);
    }
    t.commit();
  }
  return d;
}

// Ages every file, so that the text cache takes them (a file written
// moments ago could change again within the same clock tick).
void ageFiles(const std::string& root) {
  const std::string command = "find '" + root + "' -type f -exec touch -d '2020-01-01' {} +";
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "touch failed\n");
}

struct Timing {
  double first = 0, second = 0, third = 0;
  int hits = 0;
};

Timing searchTwice(const Desktop& d, const std::string& cacheFolder, unsigned threads, std::uint64_t cacheBytes,
                   bool third) {
  QDir(QString::fromStdString(cacheFolder)).removeRecursively();
  Timing timing;
  std::vector<double*> timed = {&timing.first, &timing.second};
  if (third) timed.push_back(&timing.third);
  for (double* slot : timed) {
    SearchDatabase search;
    SearchFolders collector;
    search.SetFolderCollector(&collector);
    search.Fulltext().SetTextCacheFolder(cacheFolder, cacheBytes);
    search.Fulltext().SetThreadLimit(threads);
    if (!search.Open(d.root, cacheFolder + "-textlib")) {
      std::fprintf(stderr, "cannot open infos.mdb: %s\n", search.LastError().c_str());
      std::exit(1);
    }
    search.SetWordFilter(searchfield::kFullText, {kWord}, searchmode::kContains, false);
    const auto start = std::chrono::steady_clock::now();
    if (!search.Search(d.root, true)) std::fprintf(stderr, "search failed: %s\n", search.LastError().c_str());
    *slot = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    timing.hits = search.GetHitCount();
  }
  return timing;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  int documents = 300;
  unsigned many = std::max(1u, std::thread::hardware_concurrency());
  std::optional<std::string> keep;
  int large = 0;
  int largeMb = 16;
  std::uint64_t cacheBytes = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--documents") == 0) documents = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--large") == 0) large = std::max(0, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--large-mb") == 0) largeMb = std::max(1, std::atoi(argv[i + 1]));
    else if (std::strcmp(argv[i], "--cache-mb") == 0)
      cacheBytes = static_cast<std::uint64_t>(std::max(1, std::atoi(argv[i + 1]))) << 20;
    else if (std::strcmp(argv[i], "--keep") == 0) keep = argv[i + 1];
    else if (std::strcmp(argv[i], "--threads") == 0) many = static_cast<unsigned>(std::max(1, std::atoi(argv[i + 1])));
  }
  testsupport::TempDir temp;
  const std::string base = keep ? *keep : temp.path();
  const std::string root = base + "/desk";
  Desktop d;
  if (keep && QDir(QString::fromStdString(root)).exists()) {
    d.root = root;
    d.documents = documents;
  } else {
    const auto start = std::chrono::steady_clock::now();
    d = makeDesktop(root, documents);
    addLargeDocuments(d, large, largeMb);
    std::printf("made %d documents (%d with the word) in %.1f s\n", d.documents, d.withWord,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  platform::copyFileReplacing(cataloguetest::templateDbFolder() + "/infos.mdb", root + "/infos.mdb");
  ageFiles(root);

  const bool third = large > 0 || cacheBytes != 0;
  std::printf("%-22s %12s %12s %12s %6s\n", "", "first (ms)", "second (ms)", third ? "third (ms)" : "", "hits");
  for (const unsigned threads : {1u, many}) {
    const Timing t = searchTwice(d, base + "/textcache", threads, cacheBytes, third);
    std::printf("%-22s %12.1f %12.1f %12s %6d\n",
                (std::to_string(threads) + (threads == 1 ? " thread" : " threads")).c_str(), t.first, t.second,
                third ? std::to_string(static_cast<long long>(t.third)).c_str() : "", t.hits);
  }
  rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory of the process: %.0f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  int files = 0;
  double best = 1e12;
  const std::string word = platform::toCp932(kWord).value();
  for (int i = 0; i < 3; ++i) best = std::min(best, benchgrep::GrepMilliseconds(root, word, files));
  std::printf("%-22s %12.1f %12s %6d  (Shift-JIS word, raw files)\n", "LC_ALL=C grep -rlF", best, "", files);
  int utf8Files = 0;
  double utf8Best = 1e12;
  for (int i = 0; i < 3; ++i) utf8Best = std::min(utf8Best, benchgrep::GrepMilliseconds(root, kWord, utf8Files));
  std::printf("%-22s %12.1f %12s %6d  (UTF-8 word, raw files)\n", "LC_ALL=C grep -rlF", utf8Best, "", utf8Files);
  return 0;
}
