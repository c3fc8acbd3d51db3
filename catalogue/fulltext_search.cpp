// The full-text wrapper: from a catalogue item to a Shift-JIS text file,
// and that file through the engine.

#include "catalogue/fulltext_search.h"

#include "catalogue/extracted_text_cache.h"
#include "catalogue/office_archive_text.h"
#include "catalogue/pdf_text.h"
#include "catalogue/worker_pool.h"

#include "formats/compatibility_fold.h"
#include "formats/file_bytes.h"
#include "formats/html_charset.h"
#include "formats/mht_reader.h"
#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "platform/sjis_codec.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <system_error>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::uint64_t kMaxArchiveBytes = 256ull << 20;
// Larger plain texts are scanned from their file, block by block.
constexpr std::uint64_t kMaxTextInMemory = 64ull << 20;
constexpr const char* kScanFile = "scan the file";
// Fewer items than this per thread are not worth a thread of their own.
constexpr std::size_t kItemsPerThread = 16;
constexpr std::size_t kItemsPerRun = 32;
constexpr std::size_t kMaxScratchBytes = 4u << 20;
constexpr int kExtractorTimeoutMs = 120000;

std::string upper(std::string_view s) { return platform::asciiUpper(s); }

enum class ReadOutcome { kRead, kUnreadable, kTooLarge };

// The whole file into bytes, through the guarded reader: a FIFO or device
// under a document's name is never waited on.
// folderFd -1: path is whole; else path is a name below that folder,
// listed as a regular file or not.
ReadOutcome readText(int folderFd, const std::string& path, bool listed, std::string& bytes) {
  bytes.clear();
  const int error = folderFd < 0 ? platform::readFileCapped(path, kMaxTextInMemory, &bytes)
                    : listed     ? platform::readListedFileCappedAt(folderFd, path, kMaxTextInMemory, &bytes)
                                 : platform::readFileCappedAt(folderFd, path, kMaxTextInMemory, &bytes);
  if (error == EFBIG) return ReadOutcome::kTooLarge;
  return error == 0 ? ReadOutcome::kRead : ReadOutcome::kUnreadable;
}

}  // namespace

bool FulltextSearch::NeedsExtractor(const ItemInfo& item) {
  if ((item.IsImage() && !item.TextExt.empty()) || item.FullTextLevel != 1) return false;
  const std::string ext = upper(item.Ext);
  return ext == "DOC" || ext == "XLS" || ext == "PDF" || officetext::IsOfficeArchiveExtension(ext);
}

FulltextSearch::FulltextSearch() = default;
FulltextSearch::~FulltextSearch() = default;

bool FulltextSearch::Init(const std::string& libraryFolder) {
  if (libraryFolder.empty() || libraryFolder.size() > kMaxLibraryFolderBytes) {
    lastError_ = "DllPathが長すぎます。";
    return false;
  }
  libraryFolder_ = libraryFolder;
  workFolder_ = platform::workFolder(platform::workfolder::kTmp);
  std::error_code ec;
  std::filesystem::create_directories(workFolder_, ec);
  workTextPath_ = workFolder_ + "/" + kWorkFileName;
  if (engine_.InitFulltextSearch() == 0) {
    lastError_ = "InitFulltextSearchでのエラー";
    return false;
  }
  // Line ends, and the form feed that parts the pages of an extracted text,
  // do not part a word that runs over them.
  if (engine_.SetSearchIgnorance(0x0D, 0) == 0 || engine_.SetSearchIgnorance(0x0A, 0) == 0 ||
      engine_.SetSearchIgnorance(0x0C, 0) == 0) {
    lastError_ = "SetSearchIgnoranceでのエラー";
    return false;
  }
  if (!cacheChosen_) cache_ = std::make_unique<ExtractedTextCache>(platform::programFolder() + "/" + kTextCacheFolder);
  if (cache_) cache_->BeginPass();
  ResetNoTextCount();
  initialised_ = true;
  return true;
}

bool FulltextSearch::Post() {
  if (engine_.PostFulltextSearch() == 0) {
    lastError_ = "PostFulltextSearchでのエラー";
    return false;
  }
  return true;
}

std::string FulltextSearch::JoinWords(const std::vector<std::string>& words, int mode) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += " #or# ";
    const std::string& w = words[i];
    switch (mode) {
      case fulltextmode::kExact: {
        std::string quoted;
        for (char c : w) {
          quoted += c;
          if (c == '"') quoted += '"';
        }
        out += "\"" + quoted + "\"";
        break;
      }
      case fulltextmode::kPrefix: out += w + "*"; break;
      case fulltextmode::kSuffix: out += "*" + w; break;
      case fulltextmode::kContains: out += "*" + w + "*"; break;
      default: break;
    }
  }
  return out;
}

bool FulltextSearch::RegisterString(const std::vector<std::string>& words, int mode) {
  // Folded as the texts are, so that a word pasted from a PDF's text
  // layer finds what the user types.
  const auto sjis = platform::toCp932(mime::foldCompatibilityForms(JoinWords(words, mode)));
  if (!sjis || engine_.RegisterSearchString(*sjis) == 0) {
    lastError_ = "RegisterSearchStringでのエラー";
    return false;
  }
  return true;
}

bool FulltextSearch::SetParameter(int a, int widthVariants, int caseFolding, int similarity) {
  if (engine_.SetSearchParameter(a, 0, 128, 3, widthVariants, caseFolding, similarity) == 0) {
    lastError_ = "SetSearchParameterでのエラーです。";
    return false;
  }
  return true;
}

void FulltextSearch::SetExtractorPrograms(std::string catdoc, std::string xls2csv) {
  catdoc_ = std::move(catdoc);
  xls2csv_ = std::move(xls2csv);
}


void FulltextSearch::NoText(const std::string& path, const std::string& reason) {
  ++noTextCount_;
  lastNoTextReason_ = path + ": " + reason;
}

void FulltextSearch::RunExtractor(const std::string& program, const std::string& name, const std::string& document,
                                  const QStringList& before, const QStringList& after, Extracted& x) const {
  const QString executable = program.find('/') != std::string::npos
                                 ? QString::fromStdString(program)
                                 : QStandardPaths::findExecutable(QString::fromStdString(program));
  if (executable.isEmpty() || ::access(executable.toLocal8Bit().constData(), X_OK) != 0) {
    x.reason = name + " is not installed";
    return;
  }
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(executable, QStringList(before)
                                << QString::fromStdString(std::filesystem::absolute(document).string())
                                << after);
  if (!process.waitForStarted() || !process.waitForFinished(kExtractorTimeoutMs)) {
    process.kill();
    process.waitForFinished();
    x.reason = name + " did not run to its end";
    return;
  }
  // From here on the outcome is the document's own: it lasts as long as
  // the document does.
  x.lasting = true;
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    x.reason = name + " failed with exit code " + std::to_string(process.exitCode());
    return;
  }
  const QByteArray text = process.readAllStandardOutput();
  x.utf8.emplace(text.constData(), static_cast<std::size_t>(text.size()));
}

std::string FulltextSearch::ExtractorOf(const std::string& ext) const {
  if (ext == "DOC") return catdoc_;
  if (ext == "XLS") return xls2csv_;
  if (ext == "PDF") return "poppler";
  return "archive";
}

void FulltextSearch::ExtractText(const std::string& ext, const std::string& path, Extracted& x) const {
  const QStringList utf8Output = {QStringLiteral("-d"), QStringLiteral("utf-8")};
  if (ext == "DOC") {
    RunExtractor(catdoc_, "catdoc", path, utf8Output, {}, x);
  } else if (ext == "XLS") {
    RunExtractor(xls2csv_, "xls2csv", path, utf8Output, {}, x);
  } else if (ext == "PDF") {
    x.utf8 = pdftext::PdfText(path, kExtractorTimeoutMs, x.reason);
    // A document that took too long may be read in time on a calmer day.
    x.lasting = x.utf8 || x.reason != pdftext::kTooLong;
  } else {
    x.utf8 = officetext::OfficeArchiveText(path, ext, x.reason);
    x.lasting = true;
  }
}

void FulltextSearch::SetTextCacheFolder(const std::string& folder, std::uint64_t maxBytes) {
  cacheChosen_ = true;
  cache_ = folder.empty() ? nullptr
                          : std::make_unique<ExtractedTextCache>(
                                folder, maxBytes != 0 ? maxBytes : ExtractedTextCache::kDefaultMaxBytes);
}

bool FulltextSearch::Scan(const std::string& path, bool isWorkFile, int& hit) {
  engine_.SetScanOption(1, 1);
  fulltext::MatchRecord record;
  const int result = engine_.DirectSearchFirst(path, record);
  if (engine_.PostSearch() == 0) {
    lastError_ = "PostSearchでのエラーです。";
    return false;
  }
  if (isWorkFile) platform::removeFile(path);
  if (result != 0 && result != 1) {
    lastError_ = "DirectSearchFirstでのエラーです。";
    return false;
  }
  hit = result;
  return true;
}

FulltextSearch::ItemText FulltextSearch::ReadItemText(const std::string& folderPath, const OpenFolder& folder,
                                                      const ItemInfo& item, std::string& scratch) const {
  ItemText t;
  const std::string path = folderPath + "/" + FileNameOf(item);
  const auto plain = [&](const std::string& file) {
    std::string bytes = std::move(scratch);
    ReadOutcome read;
    if (folder.fd >= 0) {
      const std::string name = file.substr(folderPath.size() + 1);
      read = readText(folder.fd, name, folder.regularFiles.contains(name), bytes);
    } else {
      read = readText(-1, file, false, bytes);
    }
    if (read == ReadOutcome::kTooLarge) {
      // Scanned from the file block by block, as it stands.
      t.kind = ItemText::kOnCallerThread;
      t.path = file;
      t.reason = kScanFile;
    } else if (read == ReadOutcome::kRead) {
      // (An unreadable text is no hit, as an empty one.)
      t.kind = ItemText::kText;
      if (!mime::plainTextToShiftJis(bytes, t.bytes)) {
        t.bytes = std::move(bytes);
        return t;
      }
    }
    scratch = std::move(bytes);
    return t;
  };
  const auto noText = [&](std::string reason) {
    t.kind = ItemText::kNoText;
    t.path = path;
    t.reason = std::move(reason);
    return t;
  };
  if (item.IsImage() && !item.TextExt.empty()) return plain(path + "." + item.TextExt);
  if (item.FullTextLevel == 3) return plain(path);
  if (item.FullTextLevel != 1) return t;

  const std::string ext = upper(item.Ext);
  if (ext == "MHT" || ext == "MHTML" || ext == "EML") {
    const auto archive = fileio::readFileBytes(path, kMaxArchiveBytes);
    if (!archive) return noText("the archive cannot be read");
    std::string text;
    const bool parsed = mime::parseMhtTextParts(archive.bytes, [&](const mime::MhtTextPart& part) {
      if (part.contentType == "text/html")
        text += mime::htmlTextToShiftJis(
            (part.charset.empty() ? std::string() : mime::charsetCommentLine(part.charset)) + part.body);
      else
        text += mime::textToShiftJis(part.body, part.charset);
      text += "\r\n";
      return true;
    });
    if (!parsed && text.empty()) return noText("the archive is damaged");
    t.kind = ItemText::kText;
    t.bytes = std::move(text);
    return t;
  }
  if (ext == "HTML" || ext == "HTM") {
    const auto page = fileio::readFileBytes(path, kMaxArchiveBytes);
    if (!page) return noText("the page cannot be read");
    t.kind = ItemText::kText;
    t.bytes = mime::htmlTextToShiftJis(page.bytes);
    return t;
  }
  if (ext == "DOC" || ext == "XLS" || ext == "PDF" || officetext::IsOfficeArchiveExtension(ext)) {
    // What a document gave once it gives until it changes.
    const auto identity = cache_ ? ExtractedTextCache::IdentityOf(path, ext + "|" + ExtractorOf(ext)) : std::nullopt;
    if (identity) {
      if (auto kept = cache_->Find(*identity)) {
        if (!kept->hasText) return noText(std::move(kept->reason));
        t.kind = ItemText::kText;
        t.bytes = std::move(kept->text);
        return t;
      }
    }
    Extracted x;
    ExtractText(ext, path, x);
    if (!x.utf8) {
      if (identity && x.lasting) cache_->Store(*identity, {false, {}, x.reason});
      return noText(std::move(x.reason));
    }
    t.kind = ItemText::kText;
    t.bytes = mime::toSearchableShiftJis(*x.utf8);
    x.utf8.reset();
    if (identity) {
      // Stored from the text itself, which comes back after: no copy.
      ExtractedTextCache::Entry kept{true, std::move(t.bytes), {}};
      cache_->Store(*identity, kept);
      t.bytes = std::move(kept.text);
    }
    return t;
  }
  return noText("no text extractor for \"." + item.Ext + "\" files");
}

bool FulltextSearch::Finish(const ItemText& text, int& hit) {
  hit = 0;
  switch (text.kind) {
    case ItemText::kNone: return true;
    case ItemText::kText: hit = engine_.SearchText(text.bytes); return true;
    case ItemText::kNoText: NoText(text.path, text.reason); return true;
    case ItemText::kOnCallerThread: break;
  }
  // A plain text too large to hold, scanned from its file.
  return Scan(text.path, false, hit);
}

bool FulltextSearch::SearchItemFile(const std::string& folderPath, const ItemInfo& item,
                                    int& hit) {
  hit = 0;
  if (!initialised_) {
    lastError_ = "InitFulltextSearchでのエラー";
    return false;
  }
  std::string scratch;
  return Finish(ReadItemText(folderPath, OpenFolder{}, item, scratch), hit);
}

bool FulltextSearch::SearchItems(const std::string& folderPath, const std::vector<ItemInfo>& items,
                                 const std::function<bool(std::size_t, int)>& onResult) {
  if (!initialised_) {
    lastError_ = "InitFulltextSearchでのエラー";
    return false;
  }
  const unsigned cores = threadLimit_ != 0 ? threadLimit_ : std::max(1u, std::thread::hardware_concurrency());
  // A document whose text an extractor gives is worth a thread of its own
  // (the first time; later its text comes from the cache), and such items
  // are taken in short runs, so that a few of them keep every thread busy
  // while the runs still meet this thread seldom.
  const std::size_t heavy = static_cast<std::size_t>(
      std::count_if(items.begin(), items.end(), [](const ItemInfo& item) { return NeedsExtractor(item); }));
  const std::size_t threads = std::min<std::size_t>(cores, std::max(heavy, items.size() / kItemsPerThread));
  const std::size_t perRun =
      heavy > 0 ? std::clamp<std::size_t>(items.size() / (std::max<std::size_t>(threads, 1) * 4), 1, kItemsPerRun)
                : kItemsPerRun;
  // The folder is looked up and listed once; each text is opened below it.
  struct FolderCloser {
    OpenFolder& folder;
    ~FolderCloser() {
      if (folder.fd >= 0) ::close(folder.fd);
    }
  };
  OpenFolder folder;
  folder.fd = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const FolderCloser closer{folder};
  if (folder.fd >= 0) folder.regularFiles = platform::listedRegularFilesAt(folder.fd);
  if (threads <= 1) {
    std::string scratch;
    for (std::size_t i = 0; i < items.size(); ++i) {
      int hit = 0;
      if (!Finish(ReadItemText(folderPath, folder, items[i], scratch), hit)) return false;
      if (!onResult(i, hit)) break;
    }
    return true;
  }

  // Workers take the items in order and leave what each gave; this thread
  // takes the outcomes in the same order, so hits, counts and progress come
  // as a search of one item after the other would give them.
  struct Outcome {
    ItemText text;  // its bytes are dropped once scanned
    int hit = 0;
    bool ready = false;
  };
  std::vector<Outcome> outcomes(items.size());
  std::mutex mutex;
  std::condition_variable readyChanged;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  // Items are taken in runs, so that threads meet at the lock once a run.
  // A text is read into a thread's scratch buffer and given back after its
  // scan, so that reading allocates nothing once the buffer has grown.
  const auto takeRun = [&](std::string& scratch) {
    const std::size_t first = next.fetch_add(perRun);
    if (first >= items.size() || stop.load()) return false;
    const std::size_t last = std::min(items.size(), first + perRun);
    std::vector<Outcome> run(last - first);
    for (std::size_t i = first; i < last && !stop.load(); ++i) {
      Outcome& o = run[i - first];
      o.text = ReadItemText(folderPath, folder, items[i], scratch);
      if (o.text.kind == ItemText::kText) {
        o.hit = engine_.SearchText(o.text.bytes);
        // A thread keeps a buffer of ordinary size, not the largest text it met.
        if (o.text.bytes.capacity() > scratch.capacity() && o.text.bytes.capacity() <= kMaxScratchBytes)
          scratch = std::move(o.text.bytes);
        o.text.bytes = std::string();
      }
      o.ready = true;
    }
    {
      std::lock_guard lock(mutex);
      for (std::size_t i = first; i < last; ++i) outcomes[i] = std::move(run[i - first]);
    }
    readyChanged.notify_all();
    return true;
  };
  const auto work = [&] {
    std::string scratch;
    while (takeRun(scratch)) {
    }
  };
  // Where every item is read in a moment (no extractor among them), this
  // thread takes runs too while the one it waits for is not done, in place
  // of a thread of its own: woken for each run, it would wait longer for a
  // core than the run takes.
  const bool helping = heavy == 0;
  std::string helperScratch;
  // The threads outlive the folder: a search through many folders starts
  // them once.
  if (!workers_ || workers_->Size() != cores) workers_ = std::make_unique<WorkerPool>(cores);
  // However this thread leaves (a cancel, an error, an exception of the
  // caller's), the workers stop at their next item and are back before
  // what they work on goes.
  struct StopAndJoin {
    std::atomic<bool>& stop;
    WorkerPool& workers;
    ~StopAndJoin() {
      stop = true;
      workers.Join();
    }
  } stopAndJoin{stop, *workers_};
  workers_->Lend(helping ? threads - 1 : threads, work);
  bool ok = true;
  std::vector<Outcome> taken;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i % perRun == 0) {
      // The whole run at once: it is finished by one thread.
      const std::size_t last = std::min(items.size(), i + perRun);
      std::unique_lock lock(mutex);
      while (helping && !outcomes[last - 1].ready) {
        lock.unlock();
        const bool took = takeRun(helperScratch);
        lock.lock();
        if (!took) break;
      }
      readyChanged.wait(lock, [&] { return outcomes[last - 1].ready || stop.load(); });
      taken.assign(std::make_move_iterator(outcomes.begin() + static_cast<std::ptrdiff_t>(i)),
                   std::make_move_iterator(outcomes.begin() + static_cast<std::ptrdiff_t>(last)));
    }
    Outcome& o = taken[i % perRun];
    int hit = o.hit;
    if (o.text.kind != ItemText::kText && !Finish(o.text, hit)) {
      ok = false;
      break;
    }
    if (!onResult(i, hit)) break;
  }
  return ok;
}
