// Copies of documents in their own folder, on a real folder catalogue, with
// no board and no dialog: the copy titles, the places, the refusals that
// leave nothing behind, the files copied before their row and taken back
// when it fails, and a stack copied page by page and stacked again.

#include "catalogue/catalogue_engine.h"
#include "document/document_duplicate.h"
#include "document/document_file_copy.h"
#include "platform/file_ops.h"
#include "platform/file_seam.h"
#include "tests/document/document_work_fixture.h"

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>

namespace {

using documentwork::DocumentWorkTest;

// Records the texts a copy shows ("file|text") and stops it at the
// stopAt-th cancel point (1-based).
class RecordingProgress final : public JobDelegate {
 public:
  void SetProgressTexts(const std::string& file, const std::string& text) override {
    calls.push_back(file + "|" + text);
  }
  bool PumpAndCheckCancel() override { return ++copies_ == stopAt; }

  int stopAt = 0;
  std::vector<std::string> calls;

 private:
  int copies_ = 0;
};

// What is shown before page pageNo of the three-page stack title is copied.
std::string pageShown(const std::string& title, int pageNo) {
  return "p" + std::to_string(pageNo) + ".bmp|文書「 " + title + " 」：全 3 ファイル中 " + std::to_string(pageNo) +
         " ファイル目";
}
std::string stackingShown(const std::string& title) { return title + "|スタック処理中"; }

class DocumentDuplicate : public DocumentWorkTest {
 protected:
  void open() {
    load();
    ASSERT_TRUE(doc.OpenFolderDatabase(folder));
  }
  FolderDatabase& db() { return doc.Database(); }
  std::string dir() const { return folder + "/"; }
  int itemNo(const std::string& title, const std::string& ext = "bmp") {
    int found = 0, number = 0;
    EXPECT_EQ(db().FindItem(title, ext, found, number), 0);
    return number;
  }
  int stackNo(const std::string& title) {
    int found = 0, number = 0;
    EXPECT_EQ(db().FindStack(title, found, number), 0);
    return number;
  }
  int itemCount() {
    int total = 0;
    EXPECT_EQ(db().GetTotalItemCount(total), 0);
    return total;
  }
  std::vector<std::string> pageTitles(int stack) {
    StackInfo info;
    EXPECT_EQ(db().GetStackInfo(stack, info), 0);
    std::vector<std::string> titles;
    for (int p = 1; p <= info.PageCount; ++p) {
      ItemInfo page;
      EXPECT_EQ(db().Stack2Item(stack, p, page), 0);
      titles.push_back(page.Title);
    }
    return titles;
  }
  void giveText(int item) {
    ItemInfo info = this->item(item);
    info.TextExt = "TXT";
    ASSERT_EQ(db().SetItemInfo(info, fieldmask::kItemTextExt), 0);
  }
  // A stack of three image pages p1..p3 on page 2.
  void stackOfThree(const std::string& title) {
    {
      cataloguetest::CatalogueRows rows(folder);
      rows.addStack(10, title, 2);
      for (int p = 1; p <= 3; ++p)
        rows.addItem({.itemNo = p, .title = "p" + std::to_string(p), .stackNo = 10, .pageNo = p});
    }
    for (int p = 1; p <= 3; ++p) savePage("p" + std::to_string(p) + ".bmp", documentwork::monoPage(40, 30));
    open();
  }
};

// A folder that takes no writes is said to be read-only, once, whatever
// free space its file system shows (a read-only one may show none).
TEST_F(DocumentDuplicate, AReadOnlyFolderIsToldAsSuchNotAsAFullDisk) {
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "memo", .ext = "jpg"});
  }
  savePage("memo.jpg", documentwork::monoPage(40, 30));
  open();
  platform::setFolderWriteCheckForTests([](const std::string&) { return false; });
  const duplicate::ItemCopy made =
      duplicate::DuplicateItem(db(), dir(), item(itemNo("memo", "jpg")), 0, 0, duplicate::kUnplaced, 2000, nullptr);
  platform::setFolderWriteCheckForTests({});
  EXPECT_NE(made.result, duplicate::Result::Done);
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"このフォルダは読み取り専用のため、ファイルを登録できません。\n" + folder});
  EXPECT_EQ(itemCount(), 1);
}

TEST(CopySuffix, FirstThenNumberedFromTwo) {
  EXPECT_EQ(duplicate::CopySuffix(1), "のコピー");
  EXPECT_EQ(duplicate::CopySuffix(2), "のコピーその2");
  EXPECT_EQ(duplicate::CopySuffix(999), "のコピーその999");
}

// Each copy takes the next free title, its attached text goes with it, and
// each placement puts it where its board wants it.
TEST_F(DocumentDuplicate, ItemCopiesAreNumberedCarryTheirTextAndArePlaced) {
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "memo", .ext = "jpg"});
  }
  savePage("memo.jpg", documentwork::monoPage(40, 30));
  ASSERT_TRUE(testsupport::writeFile(file("memo.jpg.TXT"), "text"));
  ASSERT_TRUE(testsupport::writeFile(file("memoのコピーその2.jpg"), "someone else's"));
  open();
  giveText(itemNo("memo", "jpg"));
  const ItemInfo memo = item(itemNo("memo", "jpg"));
  struct Placed {
    int placement;
    std::string title;
    int x, y;
  };
  for (const Placed& p : {Placed{duplicate::kUnplaced, "memoのコピー", 0, 0},
                          Placed{duplicate::kBesideAuto, "memoのコピーその3", 101, 50},
                          Placed{duplicate::kOffset, "memoのコピーその4", 120, 70}}) {
    RecordingProgress progress;
    const duplicate::ItemCopy made = duplicate::DuplicateItem(db(), dir(), memo, 100, 50, p.placement, 2000, &progress);
    ASSERT_EQ(made.result, duplicate::Result::Done) << p.title;
    EXPECT_EQ(progress.calls, std::vector<std::string>{"memo.jpg|"});
    EXPECT_EQ(made.copy.Title, p.title);
    const ItemInfo stored = item(itemNo(p.title, "jpg"));
    EXPECT_EQ(stored.TextExt, "TXT");
    EXPECT_EQ(stored.SingleItemPosX, p.x) << p.title;
    EXPECT_EQ(stored.SingleItemPosY, p.y) << p.title;
    EXPECT_EQ(testsupport::readFile(file(p.title + ".jpg.TXT")), "text");
  }
  EXPECT_EQ(testsupport::readFile(file("memoのコピーその2.jpg")), "someone else's");
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(db()));
}

struct RefusedItem {
  const char* name;
  std::string title;
  bool textMissing;
  int folderMax;
  int stopAt;
  duplicate::Result result;
};

class RefusedItemCopy : public DocumentDuplicate, public ::testing::WithParamInterface<RefusedItem> {};

// A copy that cannot be made whole leaves no row and no file behind.
TEST_P(RefusedItemCopy, LeavesNothingBehind) {
  const RefusedItem& c = GetParam();
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = c.title});
  }
  savePage(c.title + ".bmp", documentwork::monoPage(40, 30));
  open();
  if (c.textMissing) giveText(itemNo(c.title));
  const std::vector<std::string> before = documentFiles();
  RecordingProgress progress;
  progress.stopAt = c.stopAt;
  const duplicate::ItemCopy made =
      duplicate::DuplicateItem(db(), dir(), item(itemNo(c.title)), 0, 0, duplicate::kOffset, c.folderMax, &progress);
  EXPECT_EQ(made.result, c.result);
  EXPECT_EQ(itemCount(), 1);
  EXPECT_EQ(documentFiles(), before);
  EXPECT_TRUE(boxes.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedItemCopy,
    ::testing::Values(RefusedItem{"FolderFull", "memo", false, 1, 0, duplicate::Result::FolderFull},
                      RefusedItem{"AttachedTextMissing", "memo", true, 2000, 0, duplicate::Result::FileCopyFailed},
                      RefusedItem{"CopyTitleTooLong", std::string(196, 'a'), false, 2000, 0,
                                  duplicate::Result::NameTooLong},
                      RefusedItem{"Stopped", "memo", false, 2000, 1, duplicate::Result::Cancelled}),
    [](const ::testing::TestParamInfo<RefusedItem>& info) { return std::string(info.param.name); });

struct StackCase {
  const char* name;
  std::string title;
  int folderMax;
  int stopAt;
  duplicate::Result result;
  bool stacked;
  std::vector<std::string> copies;  // the copied pages' titles
  std::vector<std::string> shown;   // the progress calls
  int told = 0;                     // the catalogue's own refusals, handed back
};

class StackDuplicate : public DocumentDuplicate, public ::testing::WithParamInterface<StackCase> {};

// The pages copied before a stop or a refusal stay: stacked again when
// there are two or more, else single items.
TEST_P(StackDuplicate, CopiesPageByPageAndStacksWhatWasCopied) {
  const StackCase& c = GetParam();
  stackOfThree(c.title);
  RecordingProgress progress;
  progress.stopAt = c.stopAt;
  const duplicate::StackCopy made =
      duplicate::DuplicateStack(db(), dir(), stackNo(c.title), duplicate::kUnplaced, c.folderMax, &progress);
  EXPECT_EQ(made.result, c.result);
  EXPECT_EQ(made.stacked, c.stacked);
  EXPECT_EQ(progress.calls, c.shown);
  std::vector<std::string> copies;
  for (const ItemInfo& page : made.pages) {
    copies.push_back(page.Title);
    EXPECT_TRUE(std::filesystem::exists(file(page.Title + ".bmp"))) << page.Title;
    EXPECT_EQ(item(page.ItemNo).Stacked != 0, c.stacked) << page.Title;
  }
  EXPECT_EQ(copies, c.copies);
  EXPECT_EQ(itemCount(), 3 + static_cast<int>(c.copies.size()));
  if (c.stacked) {
    EXPECT_EQ(made.stack.Title, c.title + "のコピー");
    EXPECT_EQ(made.stack.StackNo, stackNo(c.title + "のコピー"));
    EXPECT_EQ(pageTitles(made.stack.StackNo), c.copies);
    EXPECT_EQ(made.stack.CurPageNo, 2) << "the source's page, or the last copied";
  }
  EXPECT_EQ(static_cast<int>(made.failures.size()), c.told);
  EXPECT_TRUE(boxes.shown().empty()) << "the caller shows what comes back";
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(db()));
}

// Room for the stack's own title, none for the copy suffix: the refusal is
// the caller's to show, so no failure comes from the catalogue.
const std::string kLongStackTitle(196, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, StackDuplicate,
    ::testing::Values(
        StackCase{"Whole", "束", 2000, 0, duplicate::Result::Done, true,
                  {"p1のコピー", "p2のコピー", "p3のコピー"},
                  {pageShown("束", 1), pageShown("束", 2), pageShown("束", 3), stackingShown("束")}},
        StackCase{"StoppedAfterTwoPages", "束", 2000, 3, duplicate::Result::Cancelled, true,
                  {"p1のコピー", "p2のコピー"},
                  {pageShown("束", 1), pageShown("束", 2), pageShown("束", 3), stackingShown("束")}},
        StackCase{"StoppedAfterOnePage", "束", 2000, 2, duplicate::Result::Cancelled, false, {"p1のコピー"},
                  {pageShown("束", 1), pageShown("束", 2)}},
        StackCase{"FolderFull", "束", 5, 0, duplicate::Result::FolderFull, false, {}, {}},
        StackCase{"StackTitleTooLong", kLongStackTitle, 2000, 0, duplicate::Result::StackTitleTooLong, false,
                  {"p1のコピー", "p2のコピー", "p3のコピー"},
                  {pageShown(kLongStackTitle, 1), pageShown(kLongStackTitle, 2), pageShown(kLongStackTitle, 3),
                   stackingShown(kLongStackTitle)},
                  0}),
    [](const ::testing::TestParamInfo<StackCase>& info) { return std::string(info.param.name); });

// ---- the files before the row ---------------------------------------------

// The file steps of one copy of an item with attached text: the document's
// hidden copy, its taking its name by a link, then the same for the text.
struct FileStepOf {
  platform::FileOp op = platform::FileOp::Copy;
  int nth = 0;  // of that kind; 0: none
};
constexpr FileStepOf kBeforeDocumentCopy{platform::FileOp::Copy, 1};
constexpr FileStepOf kBeforeDocumentPlaced{platform::FileOp::Link, 1};
constexpr FileStepOf kBeforeTextCopy{platform::FileOp::Copy, 2};

// Calls what just before the file step `at` of the copies that follow.
class FileStepAt {
 public:
  FileStepAt(FileStepOf at, std::function<void()> what)
      : faults_([this, at, what = std::move(what)](const platform::FileOpCall& call) {
          if (call.op == at.op && call.numberOfKind == at.nth) {
            reached = true;
            what();
          }
          return 0;
        }) {}
  bool reached = false;

 private:
  platform::ScopedFileFaults faults_;
};

class DuplicateFiles : public DocumentDuplicate {
 protected:
  // memo.bmp with its attached text memo.bmp.TXT.
  void memoWithText() {
    {
      cataloguetest::CatalogueRows rows(folder);
      rows.addItem({.itemNo = 1, .title = "memo"});
    }
    savePage("memo.bmp", documentwork::monoPage(40, 30));
    ASSERT_TRUE(testsupport::writeFile(file("memo.bmp.TXT"), "text"));
    open();
    giveText(1);
  }
  duplicate::ItemCopy copyMemo() {
    return duplicate::DuplicateItem(db(), dir(), item(1), 0, 0, duplicate::kOffset, 2000, nullptr);
  }
  // Makes the catalogue abort the statements a trigger fires on.
  void injectFailure(const std::string& trigger) {
    CatalogueEngine(db()).executeScript("CREATE TEMP TRIGGER injected " + trigger +
                                " BEGIN SELECT RAISE(ABORT, 'injected failure'); END;");
  }
};

// files_there(name, textExt): the document file folder/name, and its attached
// text when textExt is given, lie in the folder.
void filesThere(sqlite3_context* context, int, sqlite3_value** args) {
  const auto* folder = static_cast<const std::string*>(sqlite3_user_data(context));
  const auto text = [&](int i) {
    const unsigned char* value = sqlite3_value_text(args[i]);
    return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
  };
  const std::string document = *folder + "/" + text(0);
  const bool there = testsupport::fileExists(document) &&
                     (text(1).empty() || testsupport::fileExists(document + "." + text(1)));
  sqlite3_result_int(context, there ? 1 : 0);
}

// The catalogue refuses a row whose files are not (yet) in the folder: the
// copy's row is written only once its document and its attached text are
// there whole.
TEST_F(DuplicateFiles, TheRowIsWrittenOnlyOnceItsFilesAreThere) {
  memoWithText();
  ASSERT_EQ(sqlite3_create_function_v2(CatalogueEngine(db()).handle(), "files_there", 2, SQLITE_UTF8, &folder, filesThere,
                                       nullptr, nullptr, nullptr),
            SQLITE_OK);
  injectFailure("BEFORE INSERT ON ItemMST WHEN NOT files_there(NEW.ItemTitle, NEW.TextExt)");
  const duplicate::ItemCopy made = copyMemo();
  ASSERT_EQ(made.result, duplicate::Result::Done) << "the row came before its files";
  EXPECT_EQ(testsupport::readFile(file("memoのコピー.bmp.TXT")), "text");
  EXPECT_EQ(item(made.copy.ItemNo).SingleItemPosX, duplicate::kCopyStep);
  EXPECT_EQ(documentFiles(), (std::vector<std::string>{"memo.bmp", "memo.bmp.TXT", "memoのコピー.bmp",
                                                       "memoのコピー.bmp.TXT"}))
      << "no hidden copy is left once the row is written";
  EXPECT_TRUE(boxes.shown().empty());
}

// A row the catalogue refuses, whether the row itself or its position,
// takes the files just copied away again; the refusal comes back once, in
// the user's words, for the caller to show.
TEST_F(DuplicateFiles, ARefusedRowTakesTheCopiedFilesAway) {
  memoWithText();
  const std::vector<std::string> before = documentFiles();
  for (const char* trigger : {"BEFORE INSERT ON ItemMST", "BEFORE UPDATE OF SingleItemPosX ON ItemMST"}) {
    SCOPED_TRACE(trigger);
    boxes.clear();
    injectFailure(trigger);
    const duplicate::ItemCopy made = copyMemo();
    EXPECT_EQ(made.result, duplicate::Result::CatalogueFailed);
    EXPECT_EQ(itemCount(), 1);
    EXPECT_EQ(documentFiles(), before);
    ASSERT_EQ(made.failures.size(), 1u);
    EXPECT_EQ(made.failures[0].message.rfind("DAOエラーです。", 0), 0u) << made.failures[0].message;
    EXPECT_TRUE(boxes.shown().empty());
    CatalogueEngine(db()).executeScript("DROP TRIGGER temp.injected;");
  }
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(db()));
  EXPECT_EQ(copyMemo().result, duplicate::Result::Done) << "the cause gone, the copy is made";
}

struct BrokenCopy {
  const char* name;
  const char* missing = "";      // a source file gone before the copy
  const char* folderInstead = "";  // a source file that is a folder
  FileStepOf strayAtStep{};      // a stray file takes a target name at this file step
  const char* strayName = "";
};

void PrintTo(const BrokenCopy& c, std::ostream* os) { *os << c.name; }

class BrokenFileCopy : public DuplicateFiles, public ::testing::WithParamInterface<BrokenCopy> {};

// A copy that fails at any file leaves no row and none of its files: only
// the stray file that took a target name meanwhile, which is never replaced.
TEST_P(BrokenFileCopy, LeavesNoRowAndNoFile) {
  const BrokenCopy& c = GetParam();
  memoWithText();
  if (*c.missing) {
    ASSERT_TRUE(std::filesystem::remove(file(c.missing)));
  }
  if (*c.folderInstead) {
    ASSERT_TRUE(std::filesystem::remove(file(c.folderInstead)));
    ASSERT_TRUE(std::filesystem::create_directory(file(c.folderInstead)));
  }
  std::vector<std::string> expected = documentFiles();
  if (c.strayAtStep.nth) {
    expected.push_back(c.strayName);
    std::sort(expected.begin(), expected.end());
  }
  FileStepAt stray(c.strayAtStep, [&] { ASSERT_TRUE(testsupport::writeFile(file(c.strayName), "stray")); });
  EXPECT_EQ(copyMemo().result, duplicate::Result::FileCopyFailed);
  EXPECT_EQ(itemCount(), 1);
  EXPECT_EQ(documentFiles(), expected);
  if (c.strayAtStep.nth) {
    EXPECT_EQ(testsupport::readFile(file(c.strayName)), "stray");
  }
  EXPECT_TRUE(boxes.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenFileCopy,
    ::testing::Values(BrokenCopy{.name = "DocumentMissing", .missing = "memo.bmp"},
                      BrokenCopy{.name = "DocumentIsAFolder", .folderInstead = "memo.bmp"},
                      BrokenCopy{.name = "AttachedTextIsAFolder", .folderInstead = "memo.bmp.TXT"},
                      BrokenCopy{.name = "DocumentNameTakenBeforeTheCopy",
                                 .strayAtStep = kBeforeDocumentCopy,
                                 .strayName = "memoのコピー.bmp"},
                      BrokenCopy{.name = "DocumentNameTakenBeforeItIsPlaced",
                                 .strayAtStep = kBeforeDocumentPlaced,
                                 .strayName = "memoのコピー.bmp"},
                      BrokenCopy{.name = "TextNameTakenAfterTheDocumentCopy",
                                 .strayAtStep = kBeforeTextCopy,
                                 .strayName = "memoのコピー.bmp.TXT"}),
    [](const ::testing::TestParamInfo<BrokenCopy>& info) { return std::string(info.param.name); });

// The folder as a killed process would leave it at file step n: the files
// linked as they are (a hidden copy stays one file with its placed name),
// the catalogue copied.
void snapshotFolder(const std::string& from, const std::string& to) {
  namespace fs = std::filesystem;
  fs::create_directory(to);
  for (const auto& entry : fs::directory_iterator(from)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("info", 0) == 0)
      fs::copy_file(entry.path(), fs::path(to) / name);
    else
      fs::create_hard_link(entry.path(), fs::path(to) / name);
  }
}

// A copy killed after its document file was placed, before its row: the
// folder's next opening finds the copy unrecorded and removes it.
TEST_F(DuplicateFiles, ACopyKilledBeforeItsRowIsGoneWhenTheFolderOpensAgain) {
  memoWithText();
  const std::vector<std::string> before = documentFiles();
  const std::string killed = platform::joinPath(DocumentWorkTest::dir.path(), "killed");
  {
    FileStepAt kill(kBeforeTextCopy, [&] { snapshotFolder(folder, killed); });
    ASSERT_EQ(copyMemo().result, duplicate::Result::Done);
    ASSERT_TRUE(kill.reached);
  }
  ASSERT_TRUE(testsupport::fileExists(platform::joinPath(killed, "memoのコピー.bmp")));
  FolderDatabase reopened;
  ASSERT_EQ(reopened.OpenFolder(killed, false), 0) << reopened.GetDbLastError().message;
  ASSERT_EQ(reopened.CloseFolder(), 0);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(killed)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("info", 0) != 0) left.push_back(name);
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, before);
}

}  // namespace
