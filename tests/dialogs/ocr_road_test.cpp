// OCR of selected documents into their attached texts, with the real OCR
// control created through the component registry on rendered pages.

#include "bench/page_pix.h"
#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "document/document_selection.h"
#include "document/fd3_doc.h"
#include "ocrctl/control_identity.h"
#include "platform/clock.h"
#include "platform/component_registry.h"
#include "platform/program_folder.h"
#include "platform/sjis_codec.h"
#include "platform/timer_source.h"
#include "platform/user_interaction.h"
#include "document/ocr_batch.h"
#include "dialogs/ocr_dialogs.h"
#include "dialogs/ocr_interactive_dlg.h"
#include "dialogs/ocr_command.h"
#include "dialogs/ocr_control_host.h"
#include "dialogs/ocr_sibling.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/shell/fresh_environment.h"
#include "tests/support/edit_distance.h"
#include "tests/support/page_renderer.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Runs OCR over documents of a catalogue folder and checks three things: the text files written
// beside the images, the records in the folder's database and the messages told. The fixture
// registers the control in SetUp; fill() then writes rows and images and opens the database, which
// must happen before run() is called. run() wraps list entries in a selection and a store, passes
// them to RunOcr and sets off the progress dialog's timer. Message boxes are recorded and can be
// answered from a script, so tests clear them between runs.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Paths here are UTF-8 and contain Japanese names, so they are converted with u8path and not taken
// in the platform's own encoding.
bool exists(const std::string& path) { return fs::exists(fs::u8path(path)); }

using testsupport::editDistance;

QString flat(const QString& s) {
  QString out = s.normalized(QString::NormalizationForm_KC);
  out.remove(QRegularExpression(QStringLiteral("\\s")));
  return out;
}

const QString kLine = QStringLiteral("日本語の文書を読み取ります。");

// A page of printed Japanese, `lines` lines of kLine, as a 1-bit BMP at 300 dpi.
void writePage(const std::string& path, int lines, int width = 1200) {
  // The page grows by 90 pixels a line, so two lines give a height of 330.
  testpages::PageBuilder builder(width, 150 + lines * 90, 300);
  builder.addText({100, 60}, kLine, 12, 14, lines);
  const testpages::RenderedPage page = builder.render();
  Pix* pix = PixOfPage(page);
  ASSERT_EQ(pixWrite(path.c_str(), pix, IFF_BMP), 0) << path;
  pixDestroy(&pix);
}

void registerControl() {
  platform::ComponentEntry entry{ocrctl::kControlClassId, ocrctl::kControlProgId, ocrctl::kControlTypeName,
                                 ZEQOCR30_PATH};
  ASSERT_TRUE(platform::registerComponent(entry));
}

// A recogniser that reads nothing from images: "text of <name>" for each.
class NamingRecogniser : public PageRecogniser {
 public:
  bool Start() override { return true; }
  bool Load(const std::string& path) override {
    current = path;
    return true;
  }
  // Answers with the file name of the path that Load kept: for ".../a.bmp" the text ends in
  // "a.bmp". A path without a slash is used whole, since npos + 1 is 0. A test can thus tell which
  // image a text came from without any real reading.
  bool Recognise(int, std::string* text) override {
    ++read;
    *text = "読んだ " + current.substr(current.rfind('/') + 1);
    return true;
  }
  std::string current;
  int read = 0;
};

class OcrRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ensureProgramFolder();
    InitModuleFolder();
    folder = desktop.path() + "/書類";
    cataloguetest::makeCatalogueFolder(folder);
    registerControl();
  }
  // Closes the database while the temporary folder that holds it still exists.
  void TearDown() override { document.CloseFolderDatabase(); }

  // Single image items a.bmp, b.bmp, ... and a stack "束" of two image pages.
  void fill(int singles, bool stack, int lines = 1) {
    {
      // The rows object lives in a block of its own, so it is gone before the document opens the
      // same folder.
      cataloguetest::CatalogueRows rows(folder);
      for (int i = 0; i < singles; ++i)
        rows.addItem({.itemNo = i + 1, .title = name(i), .ext = "bmp", .date = 20200101});
      if (stack) {
        // The stack is number 500 and its pages are items 501 and 502; item() relies on this
        // numbering to find a page.
        rows.addStack(500, "束", 1);
        rows.addItem({.itemNo = 501, .title = "p1", .ext = "bmp", .stackNo = 500, .pageNo = 1, .date = 20200101});
        rows.addItem({.itemNo = 502, .title = "p2", .ext = "bmp", .stackNo = 500, .pageNo = 2, .date = 20200101});
      }
    }
    for (int i = 0; i < singles; ++i) writePage(folder + "/" + name(i) + ".bmp", lines, 900);
    if (stack)
      for (const char* p : {"p1", "p2"}) writePage(folder + "/" + p + ".bmp", lines, 900);
    document.LoadFolder(folder + "/", 0);
    ASSERT_TRUE(document.OpenFolderDatabase(folder));
  }
  // 0 gives "a", 25 gives "z" and 26 gives "n26", so names stay unique beyond the alphabet.
  static std::string name(int i) { return i < 26 ? std::string(1, static_cast<char>('a' + i)) : "n" + std::to_string(i); }
  // An item, or page 1 or 2 of the stack (item numbers 501, 502).
  ItemInfo item(int itemNo) {
    ItemInfo info;
    // Numbers over 500 are looked up as pages of the stack, so 502 asks for page 2. The stack is
    // found by its title first, because its number may no longer be the 500 it was written with.
    if (itemNo > 500) EXPECT_EQ(document.Database().Stack2Item(stackNo(), itemNo - 500, info), 0);
    else EXPECT_EQ(document.Database().GetItemInfo(itemNo, info), 0);
    return info;
  }
  // The stack's number as the catalogue holds it now.
  int stackNo() {
    int found = 0, number = 0;
    EXPECT_EQ(document.Database().FindStack("束", found, number), 0);
    return number;
  }
  // These are positions in the document's list, not item numbers. A stack takes one position, so
  // entries and images can differ in count.
  std::vector<int> allEntries() const {
    std::vector<int> out;
    for (int i = 0; i < document.EntryList().GetCount(); ++i) out.push_back(i);
    return out;
  }
  OcrRunResult run(std::vector<int> entries, OcrRunSettings settings = {}, OcrRunHooks hooks = {}) {
    FolderSelection selection(document, std::move(entries));
    FolderOcrStore store(document);
    settings.dictionaryFolder = dictionary.path();
    // The batch starts at the first tick of its dialog's timer.
    auto onDialog = hooks.onProgressDialog;
    // The caller's hook was copied out beforehand and is captured by value, because this
    // assignment replaces it; calling hooks.onProgressDialog from inside would call this same
    // function again.
    hooks.onProgressDialog = [&, onDialog](OcrProgressDlg& dialog) {
      if (onDialog) onDialog(dialog);
      // Put off until the event loop turns, so the time advances only after this hook has
      // returned. 500 ms is what the progress dialog waits before its first page.
      QTimer::singleShot(0, [&] { timers.advance(500); });
    };
    return RunOcr(selection, store, document, settings, OcrReading::Batch, nullptr, hooks);
  }

  // Members are destroyed in reverse order: the document goes before the temporary folders it
  // works in, and the environment goes last.
  FreshEnvironment env;
  testsupport::TempDir desktop;
  testsupport::TempDir dictionary;
  platform::RecordingUserInteraction boxes;
  platform::ManualTimerSource timers;
  std::string folder;
  CFD3Doc document;
};

}  // namespace

TEST_F(OcrRoad, SelectedImagesBecomeAttachedTextsWithTheirRecords) {
  fill(1, true, 2);
  ASSERT_EQ(document.EntryList().GetCount(), 2);
  const OcrRunResult result = run(allEntries());
  EXPECT_TRUE(result.ranToEnd);
  // Two entries give three texts, the single image and both pages of the stack.
  EXPECT_EQ(result.stored, 3);
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
  QString truth = kLine + kLine;
  for (const char* name : {"a", "p1", "p2"}) {
    SCOPED_TRACE(name);
    const std::string text = folder + "/" + name + ".bmp.TXT";
    ASSERT_TRUE(exists(text)) << "the text goes to <title>.<ext>.TXT";
    EXPECT_FALSE(exists(folder + "/" + name + ".TXT"));
    const std::string bytes = readAll(text);
    // Decoding and encoding again must give the very same bytes; a text stored in another
    // encoding, such as UTF-8, would not survive the round trip.
    const auto back = platform::toCp932(platform::fromCp932(bytes));
    ASSERT_TRUE(back && *back == bytes) << "Shift-JIS, as every reader of attached texts expects";
    const QString read = flat(QString::fromStdString(platform::fromCp932(bytes)));
    const int errors = editDistance(flat(truth), read);
    // The limit is 15 errors in 1000 characters. The two lines hold 28 characters, so the right
    // side is 420 and one error, at 1000, already fails.
    EXPECT_LE(errors * 1000, truth.size() * 15) << errors << " errors: " << read.toStdString();
  }
  for (int n : {1, 501, 502}) {
    EXPECT_EQ(item(n).TextExt, "TXT");
    EXPECT_EQ(item(n).LastModifiedDate, platform::todayYmd());
    EXPECT_EQ(item(n).LastAccessedDate, platform::todayYmd());
  }
  StackInfo stack;
  // Reading its pages stamps the stack's own record too, not just the records of the pages.
  ASSERT_EQ(document.Database().GetStackInfo(stackNo(), stack), 0);
  EXPECT_EQ(stack.LastModifiedDate, platform::todayYmd());
  EXPECT_EQ(stack.LastAccessedDate, platform::todayYmd());
}

TEST_F(OcrRoad, ARunOverTheLimitAsksAndReadsOnlyTheLimit) {
  // 101 images are one more than the larger of the limits asked about below, so every combination
  // has to ask.
  fill(101, false);
  OcrRunSettings settings;
  settings.ocrLevel = 7;  // the sibling application of level 7 is installed
  settings.ocrProgram = 0;  // but the control reads, 50 at a time
  const OcrRunResult result = run(allEntries(), settings);
  ASSERT_FALSE(boxes.shown().empty());
  // No answer was scripted, and the run goes on with 50 images: an unscripted question counts as
  // agreed to.
  EXPECT_EQ(boxes.shown().front().text, "一度には 50画像までしかOCRできません。\n50画像だけOCRしますか？");
  EXPECT_EQ(result.stored, 50);
  // Names count from 0, so 49 is the fiftieth image, the last within the limit, and 50 is the
  // first one left out.
  EXPECT_TRUE(exists(folder + "/" + name(49) + ".bmp.TXT"));
  EXPECT_FALSE(exists(folder + "/" + name(50) + ".bmp.TXT"));

  // Cancel at the question reads nothing. The sibling of level 7 takes 100
  // when the run goes to it; of a lower level, or none, 50.
  const struct {
    int level, program;
    const char* question;
  } asked[] = {{7, 1, "一度には 100画像までしかOCRできません。\n100画像だけOCRしますか？"},
               {6, 1, "一度には 50画像までしかOCRできません。\n50画像だけOCRしますか？"},
               {0, -1, "一度には 50画像までしかOCRできません。\n50画像だけOCRしますか？"}};
  // Level and program decide together: level 7 gives 100 with program 1, but gave 50 with program
  // 0 in the run above, and level 6 stays at 50 even with program 1.
  for (const auto& a : asked) {
    SCOPED_TRACE(a.level);
    boxes.clear();
    boxes.script({platform::Answer::Cancel});
    settings.ocrLevel = a.level;
    settings.ocrProgram = a.program;
    const OcrRunResult refused = run(allEntries(), settings);
    EXPECT_TRUE(refused.givenUp);
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.shown().front().text, a.question);
  }
}

TEST_F(OcrRoad, TheInteractiveRoadTakesTheLimitAndStoresOnlyWhatItsDialogKeeps) {
  // One image over the limit of 50 is enough to bring up the question.
  fill(51, false);
  FolderOcrStore store(document);
  OcrRunSettings settings;
  settings.dictionaryFolder = dictionary.path();
  int shown = 0;
  // Image 0 read, then OK or Cancel.
  auto interactively = [&](std::vector<int> entries, const char* button) {
    FolderSelection selection(document, std::move(entries));
    OcrRunHooks hooks;
    hooks.onDialog = [&shown, button](OcrDlg& dialog) {
      shown = dialog.findChild<QComboBox*>(QStringLiteral("ctl10207"))->count();
      // The clicks are queued, so they come once the hook has returned and events are served. The
      // dialog is passed as context, which drops the call should the dialog be destroyed first.
      QTimer::singleShot(0, &dialog, [&dialog, button] {
        dialog.findChild<QPushButton*>(QStringLiteral("ctl10201"))->click();
        dialog.findChild<QPushButton*>(QString::fromLatin1(button))->click();
      });
    };
    return RunOcr(selection, store, document, settings, OcrReading::Interactive, nullptr, hooks);
  };
  OcrRunResult result = interactively(allEntries(), "cancel");
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"一度には 50画像までしかOCRできません。\n50画像だけOCRしますか？"});
  // The dialog lists only the images within the limit, although 51 were selected.
  EXPECT_EQ(shown, 50);
  EXPECT_EQ(result.stored, 0);
  EXPECT_FALSE(exists(folder + "/a.bmp.TXT")) << "Cancel keeps nothing it read";
  // Cancel must leave the record alone as well as the folder; a record naming a text that does not
  // exist would mislead its readers.
  EXPECT_EQ(item(1).TextExt, "");

  boxes.clear();
  result = interactively(allEntries(), "ctl10202");
  // Fifty images were offered but only the shown one was read, so a single text is stored.
  EXPECT_EQ(result.stored, 1);
  EXPECT_NE(platform::fromCp932(readAll(folder + "/a.bmp.TXT")).find("文書"), std::string::npos);
  EXPECT_EQ(item(1).TextExt, "TXT");
  EXPECT_FALSE(exists(folder + "/b.bmp.TXT")) << "an image not read has no text";

  boxes.clear();
  interactively({}, "cancel");
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"画像データが選択されていません。"});
}

TEST_F(OcrRoad, AStopHalfWayKeepsTheTextsRead) {
  fill(4, false);
  OcrRunHooks hooks;
  hooks.onProgressDialog = [](OcrProgressDlg& dialog) {
    QObject::connect(&dialog, &OcrProgressDlg::pageStarted, &dialog, [&dialog](int i) {
      // Index 2 is the third page, c.bmp. The stop comes as it is announced, so a and b are stored
      // while c gets neither a file nor a record.
      if (i == 2) dialog.stopButton()->click();
    });
  };
  const OcrRunResult result = run(allEntries(), {}, hooks);
  EXPECT_FALSE(result.ranToEnd);
  EXPECT_EQ(result.stored, 2) << "the pages read before the stop keep their texts";
  EXPECT_TRUE(exists(folder + "/b.bmp.TXT"));
  EXPECT_EQ(item(2).TextExt, "TXT");
  EXPECT_FALSE(exists(folder + "/c.bmp.TXT"));
  EXPECT_EQ(item(3).TextExt, "");
}

// A program started from its build tree, whose control was never entered in
// the registry (or whose entry names a library that has gone), reads with
// the control beside it.
TEST_F(OcrRoad, WithoutTheRegistryTheControlBesideTheProgramReads) {
  fill(1, false);
  // Takes back the registration made by SetUp, leaving only the library beside the program to be
  // found.
  ASSERT_TRUE(platform::unregisterComponent(ocrctl::kControlClassId));
  // Both sides are compared as plain path texts, so the configured path is first freed of parts
  // such as "..".
  EXPECT_EQ(fs::path(OcrControlLibraryBesideProgram()), fs::path(ZEQOCR30_PATH).lexically_normal());
  OcrRunResult result = run(allEntries());
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
  EXPECT_EQ(result.stored, 1);

  // Now an entry exists but names a file that is not there, so the fallback has to follow from the
  // failed load and not from a missing entry.
  ASSERT_TRUE(platform::registerComponent(
      {ocrctl::kControlClassId, ocrctl::kControlProgId, ocrctl::kControlTypeName, desktop.file("gone.so")}));
  OcrRunSettings replacing;
  // The first run already left a text for this image. With asking on, the question about replacing
  // it would be recorded and the check for no messages would fail.
  replacing.askBeforeReplacing = false;
  result = run(allEntries(), replacing);
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
  EXPECT_EQ(result.stored, 1);
}

TEST_F(OcrRoad, MissingControlAndEmptySelectionAreTold) {
  fill(1, false);
  ASSERT_TRUE(platform::unregisterComponent(ocrctl::kControlClassId));
  testsupport::TempDir noLibraries;
  // An empty folder takes the place of the one beside the program. Without this the fallback would
  // find the control and the run would succeed.
  SetOcrControlLibraryFolder(noLibraries.path());
  OcrRunResult result = run(allEntries());
  // Puts the normal search back, so that later runs in this process find the control again.
  SetOcrControlLibraryFolder(std::nullopt);
  EXPECT_TRUE(result.givenUp);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"OCRコントロールを作成できません。\nbrindel-regcomponent "
                                                    "でOCRコントロール(libZEQOCR30.so)を登録してください。"});
  boxes.clear();
  result = run({});
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"画像データが選択されていません。"});
}

TEST_F(OcrRoad, TextsAreReplacedOnlyWhenAllowedAndNeverOverAnotherDocument) {
  fill(3, false);
  // a has a text already; b's text name is a document of its own; c's image is broken.
  std::ofstream(folder + "/a.bmp.TXT") << "old";
  // The existing text needs both halves, the file on disk and the extension in the item's record,
  // to look like one left by an earlier run.
  ItemInfo a = item(1);
  a.TextExt = "TXT";
  ASSERT_EQ(document.Database().SetItemInfo(a, fieldmask::kItemTextExt), 0);
  {
    // The database is closed while a row is added from outside, and opened again below so that the
    // document sees the new row.
    document.CloseFolderDatabase();
    cataloguetest::CatalogueRows rows(folder);
    // Title "b.bmp" with extension "TXT" makes the file b.bmp.TXT, exactly the name that the text
    // of image b would take.
    rows.addItem({.itemNo = 9, .title = "b.bmp", .ext = "TXT"});
  }
  std::ofstream(folder + "/b.bmp.TXT") << "a document";
  std::ofstream(folder + "/c.bmp") << "not an image";
  ASSERT_TRUE(document.OpenFolderDatabase(folder));

  OcrRunHooks hooks;
  // This recogniser accepts whatever it is given, so the broken image c must be turned away by the
  // run before it gets there.
  hooks.makeRecogniser = [] { return std::make_unique<NamingRecogniser>(); };
  boxes.script({platform::Answer::Cancel});
  // No text is stored, each image for its own reason: a because of the Cancel, b because its text
  // name is taken, and c because its image is broken.
  const OcrRunResult result = run({0, 1, 2}, {}, hooks);
  EXPECT_EQ(result.stored, 0);
  ASSERT_EQ(boxes.shown().size(), 2u);
  EXPECT_EQ(boxes.shown()[0].text,
            "すでに 文書「 a.bmp 」にはテキストファイルが存在します。\n上書きしてもよろしいですか？");
  EXPECT_EQ(readAll(folder + "/a.bmp.TXT"), "old");
  EXPECT_EQ(readAll(folder + "/b.bmp.TXT"), "a document");
  EXPECT_EQ(item(2).TextExt, "");
  EXPECT_FALSE(exists(folder + "/c.bmp.TXT")) << "a broken image leaves the run";
  EXPECT_EQ(item(3).TextExt, "");

  // OK replaces the old text with the new one.
  boxes.clear();
  // Only entry 0 is run again, with no answer scripted, so the question about replacing is agreed
  // to and the old text gives way.
  const OcrRunResult again = run({0}, {}, hooks);
  EXPECT_EQ(again.stored, 1);
  EXPECT_EQ(platform::fromCp932(readAll(folder + "/a.bmp.TXT")), "読んだ a.bmp");
}
