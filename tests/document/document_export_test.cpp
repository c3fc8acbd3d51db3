// DocumentExport run alone on a real folder: which questions it asks for
// which files, what it writes where, and what it leaves alone. The answers
// come from a script in place of the export dialog.

#include "catalogue/sqlite_database.h"
#include "document/document_export.h"

#include "platform/file_seam.h"
#include "platform/imaging/netpbm_codec.h"
#include "document/image_engine.h"
#include "tests/document/document_work_fixture.h"
#include "tests/support/imaging_fixtures.h"
#include "tests/support/recording_job_delegate.h"

#include <QDir>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using cataloguetest::CatalogueRows;
using documentwork::pageBits;
using Reply = ExportAnswer::Reply;

// One scripted answer; the file goes under the proposed name (or `name`)
// into the output folder.
struct Scripted {
  Reply reply = Reply::Write;
  int format = 0;  // 0: copied as it is
  bool multiPage = false;
  int bits = 0;
  std::string name = "";
};

class ScriptedFront : public ExportFront {
 public:
  ScriptedFront(std::string out, std::vector<Scripted> script) : out_(std::move(out)), script_(std::move(script)) {}

  ExportAnswer Ask(const ExportQuestion& q) override {
    // "<where> <name> <image|copy> [multi] [skip] <preset format>"
    asked.push_back((q.folder == out_ ? "out " : q.folder == desktop() ? "desk " : q.folder + " ") + q.name +
                    (q.image ? " image" : " copy") + (q.offerMultiPage ? " multi" : "") +
                    (q.skipAllowed ? " skip" : "") + " " + std::to_string(q.format));
    ExportAnswer answer;
    if (asked.size() > script_.size()) return answer;  // cancelled
    const Scripted& s = script_[asked.size() - 1];
    answer.reply = s.reply;
    answer.path = platform::joinPath(out_, s.name.empty() ? q.name : s.name);
    answer.format = s.format;
    answer.bits = s.bits;
    answer.multiPage = s.multiPage;
    return answer;
  }
  void BringForward() override { ++broughtForward; }

  static std::string desktop() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)).absolutePath().toStdString();
  }

  std::vector<std::string> asked;
  int broughtForward = 0;

 private:
  std::string out_;
  std::vector<Scripted> script_;
};

struct ExportCase {
  const char* name;
  std::vector<std::pair<int, int>> entries;  // kind, number
  std::vector<Scripted> script;
  std::vector<std::string> asked;
  std::vector<std::string> written;  // the output folder's files, sorted
  std::string checked = "";          // one of them, whose pages are checked
  std::vector<int> bits = {};
  std::string message = "";          // the one box shown ("%f": the folder); empty: none
  std::string taken = "";            // a file that lies in the output folder first
};

std::ostream& operator<<(std::ostream& out, const ExportCase& c) { return out << c.name; }

// The folder: stack 1 of three 1-bit pages (items 1-3, s1p1.bmp ...), the
// colour images one.bmp (4) and two.bmp (5), the document note.doc (6),
// the damaged broken.bmp (7) and missing.bmp (8), whose file is not there.
class Export : public documentwork::DocumentWorkTest, public ::testing::WithParamInterface<ExportCase> {
 protected:
  void SetUp() override {
    DocumentWorkTest::SetUp();
    {
      CatalogueRows rows(folder);
      rows.addStackWithPages(1, 1, 3);
      rows.addItem({.itemNo = 4, .title = "one", .ext = "bmp"});
      rows.addItem({.itemNo = 5, .title = "two", .ext = "bmp"});
      rows.addItem({.itemNo = 6, .title = "note", .ext = "doc"});
      rows.addItem({.itemNo = 7, .title = "broken", .ext = "bmp"});
      rows.addItem({.itemNo = 8, .title = "missing", .ext = "bmp"});
      rows.db().execute("UPDATE ItemMST SET ImageLevel = 0 WHERE ItemNo = 6");
    }
    for (int p = 1; p <= 3; ++p) savePage("s1p" + std::to_string(p) + ".bmp", documentwork::monoPage(100 + 20 * p, 80));
    savePage("one.bmp", documentwork::colourPage(40, 30));
    savePage("two.bmp", documentwork::colourPage(30, 40));
    ASSERT_TRUE(testsupport::writeFile(file("note.doc"), "a document"));
    ASSERT_TRUE(testsupport::writeFile(file("broken.bmp"), "BM not a picture"));
    load();
    boxes.clear();  // the load's own reports
    doc.SetJobDelegate(&said);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(ScriptedFront::desktop())));
    SetLastExportPath("");
  }
  void TearDown() override {
    SetLastExportPath("");
    doc.SetJobDelegate(nullptr);
    DocumentWorkTest::TearDown();
  }
  std::vector<std::string> written() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testsupport::TempDir out;
  // What the export tells goes through the document's delegate, never a
  // box of its own.
  testsupport::RecordingJobDelegate said;
};

TEST_P(Export, AsksFileByFileAndWritesOnlyNewFiles) {
  const ExportCase& c = GetParam();
  if (!c.taken.empty()) {
    ASSERT_TRUE(testsupport::writeFile(platform::joinPath(out.path(), c.taken), "someone else's"));
  }
  std::vector<ExportDocument> documents;
  for (const auto& [kind, number] : c.entries) {
    ASSERT_TRUE(CollectExportDocument(doc.Database(), folder, *doc.EntryList().GetAt(entryOf(kind, number)),
                                      documents)
                    .done());
  }
  ScriptedFront front(out.path(), c.script);
  DocumentExport(doc, front).Run(documents);

  EXPECT_EQ(front.asked, c.asked);
  EXPECT_EQ(written(), c.written) << "no temporary file stays behind";
  if (!c.checked.empty()) {
    EXPECT_EQ(pageBits(platform::joinPath(out.path(), c.checked)), c.bits);
  }
  if (!c.taken.empty()) {
    EXPECT_EQ(testsupport::readFile(platform::joinPath(out.path(), c.taken)), "someone else's");
  }
  EXPECT_TRUE(boxes.shown().empty());
  if (c.message.empty()) {
    EXPECT_TRUE(said.said.empty());
  } else {
    QString expected = QString::fromStdString(c.message);
    expected.replace("%f", QString::fromStdString(folder)).replace("%o", QString::fromStdString(out.path()));
    EXPECT_EQ(said.said, std::vector<std::string>{"warning [ブリンデル] " + expected.toStdString()});
  }
  EXPECT_EQ(front.broughtForward, c.message.find("壊れています") != std::string::npos ? 1 : 0);
  // The next export starts where this one went, also after a cancel.
  bool answeredWrite = false;
  for (std::size_t i = 0; i < c.script.size() && i < front.asked.size(); ++i)
    answeredWrite = answeredWrite || c.script[i].reply == Reply::Write;
  EXPECT_EQ(platform::parentPath(LastExportPath()), answeredWrite ? out.path() : "");
}

const Scripted kCopy{};
const Scripted kSkip{Reply::Skip};
const Scripted kCancel{Reply::Cancel};
Scripted tiff(bool multiPage, std::string name = "") { return {Reply::Write, 3, multiPage, 0, std::move(name)}; }

INSTANTIATE_TEST_SUITE_P(
    Answers, Export,
    ::testing::Values(
        ExportCase{"AStackAsMultiPageTiffIsOneFileWithoutFurtherQuestions", {{1, 1}}, {tiff(true, "s1p1.tif")},
                   {"desk s1p1.bmp image multi skip -1"}, {"s1p1.tif"}, "s1p1.tif", {1, 1, 1}},
        ExportCase{"WithoutMultiPageEachPageIsAskedWithTheChosenFormatProposed", {{1, 1}},
                   {tiff(false, "s1p1.tif"), tiff(false), tiff(false)},
                   {"desk s1p1.bmp image multi skip -1", "out s1p2.tif image skip 3", "out s1p3.tif image 3"},
                   {"s1p1.tif", "s1p2.tif", "s1p3.tif"}, "s1p3.tif", {1}},
        ExportCase{"MultiPageInAFormatWithoutPagesAsksForEachPage", {{1, 1}},
                   {{Reply::Write, 6, true, 0}, kSkip, kSkip},
                   {"desk s1p1.bmp image multi skip -1", "out s1p2.bmp image skip 6", "out s1p3.bmp image 6"},
                   {"s1p1.bmp"}, "s1p1.bmp", {1}},
        ExportCase{"CopiesAreTheFilesAsTheyAre", {{1, 1}}, {kCopy, kCopy, kCopy},
                   {"desk s1p1.bmp image multi skip -1", "out s1p2.bmp image skip 0", "out s1p3.bmp image 0"},
                   {"s1p1.bmp", "s1p2.bmp", "s1p3.bmp"}, "s1p2.bmp", {1}},
        ExportCase{"SkipLeavesAFileOutAndGoesOn", {{0, 4}, {0, 5}}, {kSkip, kCopy},
                   {"desk one.bmp image skip -1", "desk two.bmp image -1"}, {"two.bmp"}, "two.bmp", {24}},
        ExportCase{"CancelEndsTheExportAndKeepsWhatWasWritten", {{0, 4}, {0, 5}, {0, 6}}, {kCopy, kCancel},
                   {"desk one.bmp image skip -1", "out two.bmp image skip 0"}, {"one.bmp"}, "one.bmp", {24}},
        ExportCase{"ADocumentIsOnlyCopiedAndAMissingFileLeftOut", {{0, 6}, {0, 8}}, {kCopy},
                   {"desk note.doc copy 0"}, {"note.doc"}},
        ExportCase{"ADamagedPageIsToldWithTheWindowForwardAndTheExportGoesOn", {{0, 7}, {0, 4}},
                   {tiff(false, "broken.tif"), tiff(false)}, {"desk broken.bmp image skip -1", "out one.tif image 3"},
                   {"one.tif"}, "one.tif", {8}, "エラーが発生しました。\nファイル「%f/broken.bmp」は壊れています。"},
        ExportCase{"AFileThatAppearedUnderTheChosenNameIsKept", {{0, 4}}, {kCopy}, {"desk one.bmp image -1"},
                   {"one.bmp"}, "", {}, "ファイル「%o/one.bmp」を書き込めませんでした。", "one.bmp"},
        ExportCase{"MacPaintAndGemImageAreWrittenThroughNetpbm", {{0, 4}, {0, 5}},
                   {{Reply::Write, 51, false, 1, "one.mac"}, {Reply::Write, 52, false, 1, "two.img"}},
                   {"desk one.bmp image skip -1", "out two.mac image 51"}, {"one.mac", "two.img"}}),
    [](const ::testing::TestParamInfo<ExportCase>& info) { return std::string(info.param.name); });

// A format whose writer program is not installed says so, and leaves no file.
TEST_F(Export, AFormatWhoseProgramIsMissingSaysSo) {
  const platform::imaging::NetpbmRunner previous = platform::imaging::setNetpbmRunnerForTests(
      [](const std::string&, std::span<const std::uint8_t>, std::vector<std::uint8_t>&) {
        return platform::imaging::kErrorNoHelper;
      });
  std::vector<ExportDocument> documents;
  ASSERT_TRUE(CollectExportDocument(doc.Database(), folder, *doc.EntryList().GetAt(entryOf(0, 4)), documents).done());
  ScriptedFront front(out.path(), {{Reply::Write, 51, false, 1, "one.mac"}});
  DocumentExport(doc, front).Run(documents);
  platform::imaging::setNetpbmRunnerForTests(previous);
  EXPECT_TRUE(written().empty());
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(said.said, std::vector<std::string>{"warning [ブリンデル] ファイル「" + out.path() +
                                                "/one.mac」を書き込めませんでした。\nこの形式を書き出すプログラム "
                                                "(netpbm) がインストールされていません。"});
}

// A stack's page that cannot be written (a disk that fills up after the
// first page) is told once; no file with fewer pages than the stack passes
// for it under the chosen name, and the export goes on with the next
// document.
TEST_F(Export, AStackPageThatCannotBeWrittenLeavesNoStackFile) {
  std::vector<ExportDocument> documents;
  for (const auto& [kind, number] : {std::pair{1, 1}, std::pair{0, 4}})
    ASSERT_TRUE(
        CollectExportDocument(doc.Database(), folder, *doc.EntryList().GetAt(entryOf(kind, number)), documents).done());
  ScriptedFront front(out.path(), {tiff(true, "s1p1.tif"), {Reply::Write, 0, false, 0, "one.bmp"}});
  {
    // The first page is the first file written; the second page the second.
    platform::ScopedFileFaults full(platform::failFileOpsOf(platform::FileOp::OpenForWrite, ENOSPC, 2));
    DocumentExport(doc, front).Run(documents);
  }
  EXPECT_EQ(front.asked, (std::vector<std::string>{"desk s1p1.bmp image multi skip -1", "out one.tif image 3"}));
  EXPECT_EQ(written(), std::vector<std::string>{"one.bmp"}) << "nothing else stays, no temporary file either";
  EXPECT_EQ(said.said,
            std::vector<std::string>{"warning [ブリンデル] ファイル「" + out.path() + "/s1p1.tif」を書き込めませんでした。"});
  EXPECT_TRUE(boxes.shown().empty());
}

// A picture exported in a format and a depth the export dialog offers for
// it: another program (ImageMagick's identify) names the format and size,
// and our own reader takes it back with its picture. An OS/2 1.x bitmap
// has the 12-byte core header.
struct PictureExportCase {
  const char* name;
  int format;
  int bits;
  const char* file;
  const char* identified;  // identify's "%m %w %h"
  std::uint32_t infoHeaderSize = 0;  // of a bitmap
};
std::ostream& operator<<(std::ostream& out, const PictureExportCase& c) { return out << c.name; }

class PictureExport : public documentwork::DocumentWorkTest, public ::testing::WithParamInterface<PictureExportCase> {};

TEST_P(PictureExport, ThePictureReadsBack) {
  const PictureExportCase& c = GetParam();
  QImage picture(60, 40, QImage::Format_RGB888);
  picture.fill(QColor(30, 40, 200));
  for (int y = 10; y < 30; ++y)
    for (int x = 15; x < 45; ++x) picture.setPixelColor(x, y, QColor(230, 30, 30));
  {
    CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "図", .ext = "bmp"});
  }
  savePage("図.bmp", picture);
  load();
  boxes.clear();
  std::vector<ExportDocument> documents;
  ASSERT_TRUE(CollectExportDocument(doc.Database(), folder, *doc.EntryList().GetAt(entryOf(0, 1)), documents).done());
  testsupport::TempDir out;
  ScriptedFront front(out.path(), {{Reply::Write, c.format, false, c.bits, c.file}});
  DocumentExport(doc, front).Run(documents);
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
  const std::string written = platform::joinPath(out.path(), c.file);
  EXPECT_EQ(imagingtest::identify("%m %w %h", written + "[0]"), c.identified);
  ImageEngine engine;
  ASSERT_EQ(engine.LoadFile(written, 0, 1, 1), 0);
  const QImage back = engine.heldImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(back.size(), picture.size());
  if (c.infoHeaderSize != 0) {
    const std::string bytes = testsupport::readFile(written);
    ASSERT_GE(bytes.size(), 18u);
    std::uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[14 + i])) << (8 * i);
    EXPECT_EQ(size, c.infoHeaderSize);
    // ImageMagick reads the pixels we read.
    const std::string pixels = platform::joinPath(out.path(), "pixels.ppm");
    ASSERT_TRUE(imagingtest::convert("'" + written + "' -depth 8", "PPM:" + pixels));
    EXPECT_EQ(QImage(QString::fromStdString(pixels)).convertToFormat(QImage::Format_RGB32), back);
  }
  // 16 and 256 colours are chosen by a median cut, which keeps 5 bits a channel.
  const int tolerance = c.bits == 8 || c.bits == 4 ? 8 : 0;
  for (const QPoint at : {QPoint(2, 2), QPoint(20, 20), QPoint(50, 35)}) {
    // In black and white each colour is as light or dark as it is (both dark here).
    const QColor colour = picture.pixelColor(at);
    const bool dark = (299 * colour.red() + 587 * colour.green() + 114 * colour.blue()) / 1000 < 128;
    const QColor expected = c.bits == 1 ? (dark ? Qt::black : Qt::white) : colour;
    const QColor shown = back.pixelColor(at);
    EXPECT_LE(std::max({std::abs(shown.red() - expected.red()), std::abs(shown.green() - expected.green()),
                        std::abs(shown.blue() - expected.blue())}),
              tolerance)
        << at.x() << "," << at.y() << " shows " << shown.name().toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    FormatsAndDepths, PictureExport,
    ::testing::Values(PictureExportCase{"Photoshop8Bits", 76, 8, "図.psd", "PSD 60 40"},
                      PictureExportCase{"Photoshop1Bit", 76, 1, "図.psd", "PSD 60 40"},
                      PictureExportCase{"Photoshop24Bits", 76, 24, "図.psd", "PSD 60 40"},
                      PictureExportCase{"Os2Bitmap1Bit", 14, 1, "図.bmp", "BMP2 60 40", 12},
                      PictureExportCase{"Os2Bitmap4Bits", 14, 4, "図.bmp", "BMP2 60 40", 12},
                      PictureExportCase{"Os2Bitmap8Bits", 14, 8, "図.bmp", "BMP2 60 40", 12},
                      PictureExportCase{"Os2Bitmap24Bits", 14, 24, "図.bmp", "BMP2 60 40", 12},
                      PictureExportCase{"WindowsBitmap8Bits", 6, 8, "図.bmp", "BMP3 60 40", 40}),
    [](const ::testing::TestParamInfo<PictureExportCase>& info) { return std::string(info.param.name); });

// A page exported as raw fax in each of the three codings is read by
// libtiff's fax reader told that coding (and the page's width): the page
// comes back pixel for pixel.
struct RawFax {
  const char* name;
  int format;
  const char* mode;  // fax2tiff's option for the coding
};
std::ostream& operator<<(std::ostream& out, const RawFax& c) { return out << c.name; }

class RawFaxExport : public documentwork::DocumentWorkTest, public ::testing::WithParamInterface<RawFax> {};

TEST_P(RawFaxExport, IsReadInItsOwnCoding) {
  const RawFax& c = GetParam();
  QImage page = documentwork::monoPage(203, 61);
  for (int y = 30; y < 50; ++y)
    for (int x = 20 + y; x < 60 + 2 * y; ++x) page.setPixel(x, y, 0);
  {
    CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "頁", .ext = "bmp"});
  }
  savePage("頁.bmp", page);
  load();
  boxes.clear();
  std::vector<ExportDocument> documents;
  ASSERT_TRUE(CollectExportDocument(doc.Database(), folder, *doc.EntryList().GetAt(entryOf(0, 1)), documents).done());
  testsupport::TempDir out;
  ScriptedFront front(out.path(), {{Reply::Write, c.format, false, 0, "頁.fax"}});
  DocumentExport(doc, front).Run(documents);
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
  const std::string raw = platform::joinPath(out.path(), "頁.fax");
  const std::string tiff = platform::joinPath(out.path(), "back.tif");
  ASSERT_TRUE(imagingtest::run(std::string("fax2tiff -M -X 203 ") + c.mode + " -o '" + tiff + "' '" + raw + "'"));
  ImageEngine back;
  ASSERT_EQ(back.LoadFile(tiff, 0, 1, 1), 0);
  const QImage read = back.heldImage().convertToFormat(QImage::Format_RGB32);
  // fax2tiff may read the codes that end the page (Group 4's end of block,
  // the six end-of-line codes that return to control) as rows of white paper.
  ASSERT_EQ(read.width(), page.width());
  ASSERT_GE(read.height(), page.height());
  ASSERT_LE(read.height(), page.height() + 6);
  int wrong = 0;
  for (int y = 0; y < read.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      wrong += (read.pixel(x, y) & 0xFFFFFF) !=
               (y >= page.height() || page.pixelIndex(x, y) != 0 ? 0xFFFFFFu : 0x000000u);
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Codings, RawFaxExport,
                         ::testing::Values(RawFax{"Group3OneDimensional", 66, "-1"},
                                           RawFax{"Group3TwoDimensional", 67, "-2"}, RawFax{"Group4", 68, "-4"}),
                         [](const ::testing::TestParamInfo<RawFax>& info) { return std::string(info.param.name); });

TEST(WriteNewFile, MakesTheTargetWithTheUsersPermissionsOrNothing) {
  testsupport::TempDir dir;
  const std::string target = dir.file("new.bin");
  EXPECT_EQ(WriteNewFile(target, [](const std::string& temporary) { return testsupport::writeFile(temporary, "x"); }),
            0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "a new file of the user's, not a private temporary one";
  EXPECT_EQ(WriteNewFile(target, [](const std::string&) { return true; }), EEXIST);
  EXPECT_EQ(WriteNewFile(dir.file("failed.bin"), [](const std::string&) { return false; }), EIO);
  EXPECT_EQ(testsupport::readFile(target), "x");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "nothing else stays";
}

}  // namespace
