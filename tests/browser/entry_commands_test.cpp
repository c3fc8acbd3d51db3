// The entry commands on a real folder catalogue: what each command does to
// files, rows and entries, and that the board and the list, which both call
// them, end the same way.

#include "browser/board_export.h"
#include "browser/entry_commands.h"
#include "browser/folder_board_source.h"
#include "browser/list_pane.h"
#include "browser/search_dlg.h"
#include "browser/thumbnail_pane_wnd.h"
#include "catalogue/folder_database.h"
#include "catalogue/catalogue_engine.h"
#include "document/app_profile.h"
#include "document/document_observer.h"
#include "document/entry_holder.h"
#include "document/fd3_doc.h"
#include "document/launch_program.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "dialogs/command_ids.h"
#include "dialogs/export_dlg.h"
#include "shell/main_frame.h"
#include "dialogs/main_window.h"
#include "tests/browser/export_answers.h"
#include "tests/browser/view_fixture.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/shell/fresh_environment.h"
#include "tests/shell/wait_until.h"
#include "tests/support/stand_in_launchers.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;
using cataloguetest::CatalogueRows;

namespace {

constexpr int kCommandsToday = 20261224;

// A folder of three documents: "alpha.bmp" with an attached text, "taken.bmp"
// and the stack "束" of two pages (items 3 and 4), and a second stack "別束".
class EntryCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::ensureProgramFolder());
    folder = platform::joinPath(dir.path(), "書類");
    cataloguetest::makeCatalogueFolder(folder);
    {
      CatalogueRows rows(folder);
      rows.addItem({.itemNo = 1, .title = "alpha", .ext = "bmp"});
      rows.addItem({.itemNo = 2, .title = "taken", .ext = "bmp"});
      rows.addStack(1, "束", 1);
      rows.addItem({.itemNo = 3, .title = "page1", .ext = "bmp", .stackNo = 1, .pageNo = 1});
      rows.addItem({.itemNo = 4, .title = "page2", .ext = "bmp", .stackNo = 1, .pageNo = 2});
      rows.addStack(2, "別束", 1);
      rows.addItem({.itemNo = 5, .title = "other1", .ext = "bmp", .stackNo = 2, .pageNo = 1});
      rows.addItem({.itemNo = 6, .title = "other2", .ext = "bmp", .stackNo = 2, .pageNo = 2});
      rows.db().execute("UPDATE ItemMST SET TextExt = 'TXT' WHERE ItemNo = 1");
    }
    for (const char* name : {"alpha.bmp", "alpha.bmp.TXT", "taken.bmp", "page1.bmp", "page2.bmp", "other1.bmp",
                             "other2.bmp"})
      ASSERT_TRUE(testsupport::writeFile(file(name), "x"));
    SetMainWindow(&window);
    CFD3Doc::SetFatalExitHandler([](int code) { FAIL() << "program would end with " << code; });
    platform::setFixedNowForTests(QDateTime(QDate(2026, 12, 24), QTime(10, 0)));
    doc.LoadFolder(folder + "/", 1);
  }
  void TearDown() override {
    platform::setFixedNowForTests(std::nullopt);
    doc.CloseFolderDatabase();
  }
  std::string file(const std::string& name) const { return platform::joinPath(folder, name); }
  bool exists(const std::string& name) const { return fs::exists(fs::u8path(file(name))); }
  int entryOf(int kind, int number) const { return doc.EntryList().Find(kind, number); }
  ItemInfo item(int number) {
    ItemInfo info;
    EXPECT_EQ(doc.Database().GetItemInfo(number, info), 0);
    return info;
  }
  StackInfo stack(int number) {
    StackInfo info;
    EXPECT_EQ(doc.Database().GetStackInfo(number, info), 0);
    return info;
  }

  FreshEnvironment env;
  testsupport::TempDir dir;
  std::string folder;
  QMainWindow window;
  CFD3Doc doc;
  FolderBoardSource source{doc};
  EntryCommands commands{source};
  platform::RecordingUserInteraction boxes;
};

}  // namespace

// ---- renaming ------------------------------------------------------------------------

// The entries whose cell the document announced as changed.
struct HeardCells : DocumentObserver {
  void EntryChanged(int index, DocumentChanges changes) override {
    if (changes.testFlag(DocumentChange::Cell)) entries.push_back(index);
  }
  std::vector<int> entries;
};

TEST_F(EntryCommandsTest, ARenamedDocumentTakesItsTextAlongAndRowAndEntryFollow) {
  const int index = entryOf(0, 1);
  HeardCells heard;
  doc.AddObserver(&heard);
  const CommandResult result = commands.RenameDocument(index, "  beta ");
  doc.RemoveObserver(&heard);
  EXPECT_EQ(heard.entries, std::vector<int>{index}) << "the panes follow one announcement";
  ASSERT_EQ(result.status, CommandStatus::Done) << result.message;
  EXPECT_EQ(result.changed, std::vector<int>{index});
  EXPECT_TRUE(exists("beta.bmp"));
  EXPECT_TRUE(exists("beta.bmp.TXT"));
  EXPECT_FALSE(exists("alpha.bmp"));
  const ItemInfo renamed = item(1);
  EXPECT_EQ(renamed.Title, "beta");
  EXPECT_EQ(renamed.Ext, "bmp");
  EXPECT_EQ(renamed.LastModifiedDate, kCommandsToday);
  EXPECT_EQ(renamed.LastAccessedDate, kCommandsToday);
  const DisplayEntry* entry = doc.EntryList().GetAt(index);
  EXPECT_EQ(entry->title, "beta.bmp");
  EXPECT_EQ(entry->lastModifiedDate, kCommandsToday);
  EXPECT_TRUE(boxes.shown().empty()) << "the command tells nobody; the pane shows its result";
}

TEST_F(EntryCommandsTest, RenamingAStacksPageDatesTheStackAndKeepsItsTitle) {
  const int index = entryOf(1, 1);
  HeardCells heard;
  doc.AddObserver(&heard);
  ASSERT_EQ(commands.RenameDocument(index, "表紙").status, CommandStatus::Done);
  doc.RemoveObserver(&heard);
  EXPECT_EQ(heard.entries, std::vector<int>{index});
  EXPECT_EQ(doc.EntryList().GetAt(index)->lastModifiedDate, kCommandsToday);
  EXPECT_TRUE(exists("表紙.bmp"));
  EXPECT_EQ(item(3).Title, "表紙");
  EXPECT_EQ(stack(1).Title, "束");
  EXPECT_EQ(stack(1).LastModifiedDate, kCommandsToday);
  EXPECT_EQ(doc.EntryList().GetAt(index)->title, "束");
}

TEST_F(EntryCommandsTest, ARenamedStackKeepsItsFiles) {
  const int index = entryOf(1, 1);
  HeardCells heard;
  doc.AddObserver(&heard);
  ASSERT_EQ(commands.RenameStack(index, "請求").status, CommandStatus::Done);
  doc.RemoveObserver(&heard);
  EXPECT_EQ(heard.entries, std::vector<int>{index});
  EXPECT_EQ(stack(1).Title, "請求");
  EXPECT_EQ(stack(1).LastAccessedDate, kCommandsToday);
  EXPECT_EQ(doc.EntryList().GetAt(index)->title, "請求");
  EXPECT_TRUE(exists("page1.bmp"));
}

// The catalogue compares titles case-blind: a stack's own title in other
// letters is no other stack's, and the viewer's stack rename agrees.
TEST_F(EntryCommandsTest, AStacksOwnTitleInOtherLettersIsNotTaken) {
  doc.CloseFolderDatabase();
  {
    CatalogueRows rows(folder);
    rows.db().execute("UPDATE StackMST SET StackTitle = 'bundle' WHERE StackNo = 1");
  }
  doc.LoadFolder(folder + "/", 1);
  ASSERT_EQ(commands.RenameStack(entryOf(1, 1), "Bundle").status, CommandStatus::Done);
  EXPECT_EQ(stack(1).Title, "Bundle");
}

TEST_F(EntryCommandsTest, TheSameTitleAgainChangesNothing) {
  EXPECT_EQ(commands.RenameDocument(entryOf(0, 1), " alpha ").status, CommandStatus::Cancelled);
  EXPECT_EQ(commands.RenameStack(entryOf(1, 1), "束\t").status, CommandStatus::Cancelled);
  EXPECT_EQ(item(1).LastModifiedDate, 20261210);
}

// Wrong input is refused with a message and may be corrected; nothing changes.
// The list and the board's title editor say some refusals in words of
// their own (board: null when they say the same).
struct Refusal {
  const char* name;
  bool stack;
  std::string typed;
  const char* message;
  const char* boardMessage = nullptr;
};

// A title Shift-JIS cannot hold is told as such, in the import's words.
constexpr const char* kNotShiftJis =
    "文書名に、このプログラムでは保存できない文字（ハングル、絵文字など）が含まれています。";

class RenameRefusalTest : public EntryCommandsTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RenameRefusalTest, IsRefusedAndChangesNothing) {
  const Refusal& r = GetParam();
  ASSERT_TRUE(testsupport::writeFile(file("inway.bmp.TXT"), "someone else's"));
  ASSERT_TRUE(testsupport::writeFile(file("ondisk.bmp"), "not catalogued"));
  const int index = r.stack ? entryOf(1, 1) : entryOf(0, 1);
  EntryCommands list{source, EntryCommandWords::List()};
  EntryCommands board{source, EntryCommandWords::Board()};
  for (EntryCommands* pane : {&list, &board}) {
    SCOPED_TRACE(pane == &list ? "list" : "board");
    const CommandResult result = r.stack ? pane->RenameStack(index, r.typed) : pane->RenameDocument(index, r.typed);
    EXPECT_EQ(result.status, CommandStatus::Refused);
    EXPECT_EQ(result.message, pane == &board && r.boardMessage ? r.boardMessage : r.message);
    EXPECT_TRUE(exists("alpha.bmp"));
    EXPECT_TRUE(exists("alpha.bmp.TXT"));
    EXPECT_EQ(item(1).Title, "alpha");
    EXPECT_EQ(stack(1).Title, "束");
    EXPECT_EQ(testsupport::readFile(file("inway.bmp.TXT")), "someone else's");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Titles, RenameRefusalTest,
    ::testing::Values(
        Refusal{"Empty", false, "  ", "タイトルを入力して下さい。", "タイトルを入力してください。"},
        Refusal{"TooLong", false, std::string(201, 'x'), "タイトルが長すぎます。"},
        Refusal{"Forbidden", false, "a:b", "タイトルには \"\\/:<>'*?][#| を含めないでください。",
                "タイトルには '*?][#|\"\\/:<> を含めないで下さい。"},
        Refusal{"TakenCaseBlind", false, "TAKEN",
                "フォルダ内に同名のタイトル「 TAKEN.bmp 」が存在します。\n別のタイトルを指定してください。"},
        Refusal{"FileOnDisk", false, "ondisk",
                "フォルダ内に同名のファイル「 ondisk.bmp 」が存在します。\n別のタイトルを指定してください。"},
        Refusal{"AttachedTextInTheWay", false, "inway",
                "フォルダ内に同名のファイル「 inway.bmp.TXT 」が存在します。\n別のタイトルを指定してください。"},
        Refusal{"StackEmpty", true, "", "タイトルを入力して下さい。"},
        Refusal{"StackForbidden", true, "a|b", "タイトルには \"\\/:<>'*?][#| を含めないでください。",
                "タイトルには '*?][#|\"\\/:<> を含めないで下さい。"},
        Refusal{"NotShiftJis", false, "서류", kNotShiftJis},
        Refusal{"StackNotShiftJis", true, "束😀", kNotShiftJis},
        Refusal{"StackTaken", true, "別束",
                "フォルダ内に同名のタイトル「 別束 」が存在します。\n別のタイトルを指定してください。"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(EntryCommandsTest, AReadOnlyFileFailsAndAnotherTitleWouldNotHelp) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  ::chmod(file("alpha.bmp").c_str(), 0444);
  const CommandResult result = commands.RenameDocument(entryOf(0, 1), "beta");
  EXPECT_EQ(result.status, CommandStatus::Failed);
  EXPECT_EQ(result.message, "このファイルは書き込み禁止です。");
  EXPECT_TRUE(exists("alpha.bmp"));
  EXPECT_EQ(item(1).Title, "alpha");
}

// ---- the board and the list end alike ------------------------------------------------

namespace {

// What a rename left behind, as the user and the disk see it.
struct RenameEnd {
  std::vector<std::string> messages;
  bool editingAgain = false;
  bool renamed = false;       // the catalogue holds the typed title
  bool oldFileThere = false;

  bool operator==(const RenameEnd& o) const {
    return messages == o.messages && editingAgain == o.editingAgain && renamed == o.renamed &&
           oldFileThere == o.oldFileThere;
  }
};

void PrintTo(const RenameEnd& end, std::ostream* os) {
  *os << "{";
  for (const std::string& m : end.messages) *os << "\"" << m << "\" ";
  *os << (end.editingAgain ? "editing again, " : "closed, ") << (end.renamed ? "renamed, " : "not renamed, ")
      << (end.oldFileThere ? "old file there}" : "old file gone}");
}

struct PaneCase {
  const char* name;
  const char* typed;  // "%": the document's own title in its place
  bool readOnly;
  bool editingAgain;
  // What the board's title editor says where its words are not the list's.
  const char* boardSays = nullptr;
  const char* listSays = nullptr;
  // The list opens its edit again after every failure; the board's editor
  // not after a file that would not be renamed.
  bool onlyTheListEditsAgain = false;
};

class PanesRenameAlike : public BrowserViewFixture, public ::testing::WithParamInterface<PaneCase> {
 protected:
  std::string typedFor(const std::string& title) const {
    std::string typed = GetParam().typed;
    if (const auto at = typed.find('%'); at != std::string::npos) typed.replace(at, 1, title);
    return typed;
  }
  RenameEnd endOf(const std::string& title, int number, bool editing) {
    ItemInfo info;
    EXPECT_EQ(document.Database().GetItemInfo(number, info), 0);
    return {boxes.texts(), editing, info.Title == typedFor(title), exists(title + ".bmp")};
  }
};

}  // namespace

TEST_P(PanesRenameAlike, BoardAndListEndAlike) {
  {
    CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "onboard", .ext = "bmp"});
    rows.addItem({.itemNo = 2, .title = "inlist", .ext = "bmp"});
    rows.addItem({.itemNo = 3, .title = "taken", .ext = "bmp"});
  }
  for (const char* name : {"onboard.bmp", "inlist.bmp", "taken.bmp"}) touch(name);
  if (GetParam().readOnly) {
    ::chmod((folder + "/onboard.bmp").c_str(), 0444);
    ::chmod((folder + "/inlist.bmp").c_str(), 0444);
  }
  show();

  boxes.clear();
  board->BeginTitleEdit(entryOf(0, 1), ThumbnailPaneWnd::kLowerCaption);
  ASSERT_NE(board->openTitleEdit(), nullptr);
  board->openTitleEdit()->setText(QString::fromStdString(typedFor("onboard")));
  QTest::keyClick(board->openTitleEdit(), Qt::Key_Return);
  QApplication::processEvents();
  const RenameEnd onBoard = endOf("onboard", 1, board->openTitleEdit() != nullptr);
  if (board->openTitleEdit()) QTest::keyClick(board->openTitleEdit(), Qt::Key_Escape);
  QApplication::processEvents();

  boxes.clear();
  view->OnViewList();
  CListPane* list = view->GetListPane();
  list->EndLabelEdit(list->RowOfEntry(entryOf(0, 2)), typedFor("inlist"));
  QApplication::processEvents();
  const RenameEnd inList = endOf("inlist", 2, list->IsEditing());
  if (list->IsEditing()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QApplication::processEvents();

  RenameEnd boardAsTheList = onBoard;
  if (GetParam().boardSays) {
    EXPECT_EQ(onBoard.messages, std::vector<std::string>{GetParam().boardSays});
    EXPECT_EQ(inList.messages, std::vector<std::string>{GetParam().listSays});
    boardAsTheList.messages = inList.messages;
  }
  if (GetParam().onlyTheListEditsAgain) boardAsTheList.editingAgain = true;
  EXPECT_EQ(boardAsTheList, inList);
  EXPECT_EQ(onBoard.editingAgain, GetParam().editingAgain);
}

INSTANTIATE_TEST_SUITE_P(Cases, PanesRenameAlike,
                         ::testing::Values(PaneCase{"Accepted", "%2", false, false},
                                           PaneCase{"Taken", "taken", false, true},
                                           PaneCase{"Empty", " ", false, true, "タイトルを入力してください。",
                                                    "タイトルを入力して下さい。"},
                                           PaneCase{"Forbidden", "a#b", false, true,
                                                    "タイトルには '*?][#|\"\\/:<> を含めないで下さい。",
                                                    "タイトルには \"\\/:<>'*?][#| を含めないでください。"},
                                           PaneCase{"ReadOnly", "%2", true, false, nullptr, nullptr, true}),
                         [](const ::testing::TestParamInfo<PaneCase>& info) { return std::string(info.param.name); });

// ---- deleting ------------------------------------------------------------------------

TEST_F(EntryCommandsTest, DeletedDocumentsLeaveRowsFilesAndEntriesAndTheRestMoveUp) {
  const int alpha = entryOf(0, 1);
  const int bundle = entryOf(1, 1);
  const CommandResult result = commands.DeleteEntries({alpha, bundle}, false);
  ASSERT_EQ(result.status, CommandStatus::Done) << result.message;
  EXPECT_EQ(result.changed, (std::vector<int>{std::max(alpha, bundle), std::min(alpha, bundle)}))
      << "the last index first, so that the others stay put";
  for (const char* name : {"alpha.bmp", "alpha.bmp.TXT", "page1.bmp", "page2.bmp"}) EXPECT_FALSE(exists(name)) << name;
  EXPECT_TRUE(exists("taken.bmp"));
  ItemInfo gone;
  EXPECT_NE(doc.Database().GetItemInfo(1, gone), 0);
  EXPECT_NE(doc.Database().GetItemInfo(3, gone), 0);
  StackInfo stackGone;
  EXPECT_NE(doc.Database().GetStackInfo(1, stackGone), 0);
  ASSERT_EQ(doc.EntryList().GetCount(), 2);
  EXPECT_GE(entryOf(0, 2), 0);
  EXPECT_GE(entryOf(1, 2), 0);
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(doc.Database()));
}

// A catalogue opened read-only (as in a folder the user may not write)
// refuses every row alike: one delete command says so once, not once per
// entry, and leaves every document, file and entry as it was.
TEST_F(EntryCommandsTest, AReadOnlyCatalogueRefusesADeleteWithOneMessage) {
  ASSERT_EQ(doc.Database().CloseFolder(), 0);
  ASSERT_EQ(doc.Database().OpenFolder(folder, true), 0);
  const int entries = doc.EntryList().GetCount();
  const CommandResult result =
      commands.DeleteEntries({entryOf(0, 1), entryOf(0, 2), entryOf(1, 1), entryOf(1, 2)}, false);
  EXPECT_EQ(result.status, CommandStatus::Failed);
  EXPECT_TRUE(result.changed.empty());
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.texts()[0].rfind("リードオンリーです。", 0), 0u) << boxes.texts()[0];
  EXPECT_EQ(doc.EntryList().GetCount(), entries);
  for (const char* name : {"alpha.bmp", "alpha.bmp.TXT", "taken.bmp", "page1.bmp", "other2.bmp"})
    EXPECT_TRUE(exists(name)) << name;
}

TEST_F(EntryCommandsTest, ADeleteAsksFirstAndNothingSelectedIsSaid) {
  EXPECT_FALSE(commands.ConfirmDelete({}, false));
  boxes.script({platform::Answer::Cancel, platform::Answer::Ok});
  EXPECT_FALSE(commands.ConfirmDelete({0, 1}, false));
  EXPECT_EQ(commands.ConfirmDelete({0, 1}, true), (std::vector<int>{0, 1}));
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"文書が選択されていません。", "文書をごみ箱に移動します。\nよろしいですか？",
                                                     "文書を削除します。\nよろしいですか？"}));
  for (const auto& box : boxes.shown()) EXPECT_EQ(box.caption, "文書の削除");
}

// What the question's loop lets in may change the list under it: the answer
// names the documents chosen where they stand now, and none of another
// folder that took the same places.
TEST_F(EntryCommandsTest, ADeleteAnsweredAfterTheListChangedNamesTheDocumentsChosen) {
  const int alpha = entryOf(0, 1);
  const int bundle = entryOf(1, 1);
  boxes.whileShown = [&](const auto&) { source.RemoveEntry(entryOf(0, 2)); };
  const auto chosen = commands.ConfirmDelete({alpha, bundle}, false);
  EXPECT_EQ(chosen, (std::vector<int>{entryOf(0, 1), entryOf(1, 1)}));

  // Another folder with documents of the same numbers opened meanwhile.
  const std::string other = platform::joinPath(dir.path(), "別");
  cataloguetest::makeCatalogueFolder(other);
  {
    CatalogueRows rows(other);
    rows.addItem({.itemNo = 1, .title = "alpha", .ext = "bmp"});
    rows.addStack(1, "束", 1);
    rows.addItem({.itemNo = 2, .title = "page1", .ext = "bmp", .stackNo = 1, .pageNo = 1});
  }
  boxes.whileShown = [&](const auto&) { doc.LoadFolder(other + "/", 1); };
  EXPECT_EQ(commands.ConfirmDelete({entryOf(0, 1), entryOf(1, 1)}, false), std::vector<int>{});
}

namespace {

struct DeleteCase {
  const char* name;
  bool selected;
  platform::Answer answer;
};

class PanesDeleteAlike : public BrowserViewFixture, public ::testing::WithParamInterface<DeleteCase> {};

}  // namespace

// The same request on the board and on the list asks the same and leaves the
// folder alike: each pane deletes its own document of two.
TEST_P(PanesDeleteAlike, BoardAndListEndAlike) {
  {
    CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "onboard", .ext = "doc"});
    rows.addItem({.itemNo = 2, .title = "inlist", .ext = "doc"});
  }
  touch("onboard.doc");
  touch("inlist.doc");
  show();
  const DeleteCase& c = GetParam();

  boxes.clear();
  boxes.script({c.answer});
  board->SelectOnly(c.selected ? entryOf(0, 1) : -1);
  ops->DeleteSelected(true);
  const std::vector<std::string> boardAsked = boxes.texts();
  const bool boardDeleted = !exists("onboard.doc");
  EXPECT_EQ(board->tileCount(), document.EntryList().GetCount());

  boxes.clear();
  boxes.script({c.answer});
  view->OnViewList();
  CListPane* list = view->GetListPane();
  list->clearSelection();
  if (c.selected) list->SelectOnlyRow(entryOf(0, 2));
  list->OnDelete(true);
  EXPECT_EQ(boxes.texts(), boardAsked);
  EXPECT_EQ(!exists("inlist.doc"), boardDeleted);
  EXPECT_EQ(list->rowCount(), document.EntryList().GetCount());
  EXPECT_EQ(document.EntryList().GetCount(), boardDeleted ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, PanesDeleteAlike,
                         ::testing::Values(DeleteCase{"NothingSelected", false, platform::Answer::Ok},
                                           DeleteCase{"Cancelled", true, platform::Answer::Cancel},
                                           DeleteCase{"Deleted", true, platform::Answer::Ok}),
                         [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

// ---- the board, the list and the hit board end alike ------------------------------

namespace {

// Three documents of the folder, one for each pane: "onboard" (item 1) on
// the board, "inlist" (item 2) in the list and "onhits" (item 3) on the
// search dialog's hit board, which finds it by its title.
class ThreePanes : public BrowserViewFixture {
 protected:
  static constexpr const char* kTitles[3] = {"onboard", "inlist", "onhits"};

  void SetUp() override {
    BrowserViewFixture::SetUp();
    const std::string work = platform::joinPath(platform::programFolder(), "infos.mdb");
    ASSERT_EQ(platform::copyFileReplacing(cataloguetest::templateDbFolder() + "/infos.mdb", work), 0);
    OpenAppProfile()->clear();
  }
  void TearDown() override {
    hits.reset();
    BrowserViewFixture::TearDown();
  }
  // The folder's three documents shown in the view, which a main frame
  // owns when the command needs the frame's settings.
  void fill(const std::string& ext, bool withFrame = false) {
    {
      CatalogueRows rows(folder);
      for (int n = 1; n <= 3; ++n) rows.addItem({.itemNo = n, .title = kTitles[n - 1], .ext = ext});
      rows.db().execute("UPDATE ItemMST SET ImageLevel = 0");  // documents, not images
    }
    for (const char* title : kTitles) touch(std::string(title) + "." + ext, title);
    if (!withFrame) {
      show();
      v = view.get();
      return;
    }
    showInFrame();
    v = framed;
  }
  // The search dialog over the desktop with "onhits" found, as the browser
  // opens it: the browser's document lends its catalogue and work folder.
  CSearchDlg& hitBoard(int folderMax = 2000, std::vector<AppRegistration> applications = {}) {
    CSearchDlg::Setup setup;
    setup.applications = std::move(applications);
    setup.desktopRoot = root;
    setup.currentFolder = folder;
    setup.document = &document;
    setup.folderMax = folderMax;
    hits = std::make_unique<CSearchDlg>(setup);
    EXPECT_TRUE(hits->OpenSearchDatabase()) << hits->database().LastError();
    hits->ResetConditions();
    hits->Conditions().words = "onhits";
    hits->Conditions().fullText = false;
    hits->LoadPages();
    hits->show();
    hits->OnSearch();
    EXPECT_EQ(hits->hits().GetCount(), 1);
    hits->hitPane()->SelectOnly(0);
    return *hits;
  }
  // Runs command on the board with "onboard" selected, then on the list with
  // "inlist" selected, then on the hit board with "onhits"; what each pane
  // told the user.
  std::vector<std::vector<std::string>> onEachPane(const std::function<void()>& board,
                                                   const std::function<void()>& list,
                                                   const std::function<void()>& hitBoard) {
    std::vector<std::vector<std::string>> told;
    boxes.clear();
    this->board->SelectOnly(entryOf(0, 1));
    board();
    told.push_back(boxes.texts());
    boxes.clear();
    v->OnViewList();
    CListPane* rows = v->GetListPane();
    rows->clearSelection();
    rows->SelectOnlyRow(entryOf(0, 2));
    list();
    told.push_back(boxes.texts());
    boxes.clear();
    hitBoard();
    told.push_back(boxes.texts());
    return told;
  }

  CFD3View* v = nullptr;
  std::unique_ptr<CSearchDlg> hits;
};

struct DuplicateCase {
  const char* name;
  int folderMax;
  bool sourceMissing;
  std::vector<std::string> told;
  bool copied;
  bool rowRefused = false;  // the catalogue refuses the copy's row
};

class PanesDuplicateAlike : public ThreePanes, public ::testing::WithParamInterface<DuplicateCase> {};

}  // namespace

TEST_P(PanesDuplicateAlike, BoardListAndHitBoardEndAlike) {
  const DuplicateCase& c = GetParam();
  fill("doc");
  CSearchDlg& dlg = hitBoard(c.folderMax);
  if (c.sourceMissing)
    for (const char* title : kTitles) fs::remove(fs::u8path(folder + "/" + title + ".doc"));
  if (c.rowRefused)
    CatalogueEngine(document.Database())
        .executeScript("CREATE TEMP TRIGGER refused BEFORE INSERT ON ItemMST"
                       " BEGIN SELECT RAISE(ABORT, 'the catalogue keeps no copy'); END;");
  ops->folderMax = c.folderMax;
  const int entries = document.EntryList().GetCount();
  const auto told = onEachPane([&] { ops->DuplicateSelected(); }, [&] { v->OnEditDuplicate(); },
                               [&] { dlg.OnHitDuplicate(false); });
  for (std::size_t pane = 0; pane < 3; ++pane) {
    SCOPED_TRACE(kTitles[pane]);
    EXPECT_EQ(told[pane], c.told);
    const std::string copy = std::string(kTitles[pane]) + "のコピー.doc";
    EXPECT_EQ(exists(copy), c.copied);
    if (c.copied) {
      EXPECT_EQ(testsupport::readFile(folder + "/" + copy), kTitles[pane]);
    }
  }
  // The folder's panes share the document's entries; the hit board has its own.
  EXPECT_EQ(document.EntryList().GetCount(), entries + (c.copied ? 2 : 0));
  ASSERT_EQ(dlg.hits().GetCount(), c.copied ? 2 : 1);
  EXPECT_EQ(dlg.hitPane()->tileCount(), dlg.hits().GetCount());
  if (c.copied) {
    EXPECT_EQ(dlg.hits().GetAt(1)->title, "onhitsのコピー.doc");
    EXPECT_EQ(dlg.hits().GetAt(1)->flags, dlg.hits().GetAt(0)->flags) << "the copy is a hit in its source's folder";
  }
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(document.Database()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PanesDuplicateAlike,
    ::testing::Values(DuplicateCase{"Copied", 2000, false, {}, true},
                      DuplicateCase{"FolderFull", 3, false, {"データの登録は、各フォルダ 3 件までです"}, false},
                      DuplicateCase{"SourceGone", 2000, true, {"複製に失敗しました。"}, false},
                      DuplicateCase{"RowRefused", 2000, false, {"DAOエラーです。"}, false, true}),
    [](const ::testing::TestParamInfo<DuplicateCase>& info) { return std::string(info.param.name); });

// Each pane exports its own document through the same dialog; a document
// whose file is gone opens no dialog on any of them.
TEST_F(ThreePanes, BoardListAndHitBoardExportAlike) {
  fill("doc");
  CSearchDlg& dlg = hitBoard();
  testsupport::TempDir out;
  std::vector<std::string> proposed;
  SetExportDialogRunner(ExportUnconvertedInto(out.path(), proposed));
  const auto told = onEachPane([&] { v->OnExport(); }, [&] { v->OnExport(); }, [&] { dlg.OnHitExport(); });
  EXPECT_EQ(proposed, (std::vector<std::string>{"onboard.doc", "inlist.doc", "onhits.doc"}));
  for (const char* title : kTitles) {
    EXPECT_EQ(testsupport::readFile(out.path() + "/" + title + ".doc"), title);
    EXPECT_TRUE(exists(std::string(title) + ".doc")) << "the export leaves the document where it was";
  }
  EXPECT_EQ(told, std::vector<std::vector<std::string>>(3));

  proposed.clear();
  v->OnViewThumbnail();
  for (const char* title : kTitles) fs::remove(fs::u8path(folder + "/" + title + ".doc"));
  onEachPane([&] { v->OnExport(); }, [&] { v->OnExport(); }, [&] { dlg.OnHitExport(); });
  EXPECT_TRUE(proposed.empty());
  SetExportDialogRunner(nullptr);
}

// The hit board's in-place rename is the folder board's: the same file
// rules and messages, and one announcement that the hit's tile and, the
// hit lying in the open folder, the folder's own board follow.
TEST_F(ThreePanes, AHitRenamedInPlaceIsAnnouncedToBothBoards) {
  fill("bmp");
  ASSERT_TRUE(testsupport::writeFile(folder + "/onhits.bmp.TXT", "text"));
  ItemInfo withText;
  ASSERT_EQ(document.Database().GetItemInfo(3, withText), 0);
  withText.TextExt = "TXT";
  ASSERT_EQ(document.Database().SetItemInfo(withText, fieldmask::kItemTextExt), 0);
  CSearchDlg& dlg = hitBoard();
  ThumbnailPaneWnd* hitPane = dlg.hitPane();
  HeardCells heard;
  document.AddObserver(&heard);
  const auto rename = [&](const char* typed) {
    boxes.clear();
    hitPane->BeginTitleEdit(0, ThumbnailPaneWnd::kLowerCaption);
    EXPECT_NE(hitPane->openTitleEdit(), nullptr);
    if (!hitPane->openTitleEdit()) return false;
    hitPane->openTitleEdit()->setText(QString::fromUtf8(typed));
    QTest::keyClick(hitPane->openTitleEdit(), Qt::Key_Return);
    QApplication::processEvents();
    const bool editingAgain = hitPane->openTitleEdit() != nullptr;
    if (editingAgain) QTest::keyClick(hitPane->openTitleEdit(), Qt::Key_Escape);
    QApplication::processEvents();
    return editingAgain;
  };

  // Refused as the folder board refuses them, each opening the edit again.
  const struct {
    const char* typed;
    std::string told;
  } refusals[] = {
      {"on:hits", "タイトルには '*?][#|\"\\/:<> を含めないで下さい。"},
      {"ONBOARD", "フォルダ内に同名のタイトル「 ONBOARD.bmp 」が存在します。\n別のタイトルを指定してください。"},
  };
  for (const auto& refusal : refusals) {
    EXPECT_TRUE(rename(refusal.typed)) << refusal.typed;
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{refusal.told});
  }
  EXPECT_TRUE(heard.entries.empty());
  EXPECT_TRUE(exists("onhits.bmp"));

  // Its own title in other letters is no other document's.
  EXPECT_FALSE(rename("OnHits"));
  EXPECT_TRUE(boxes.texts().empty());
  ItemInfo row;
  ASSERT_EQ(document.Database().GetItemInfo(3, row), 0);
  EXPECT_EQ(row.Title, "OnHits");
  EXPECT_EQ(row.LastModifiedDate, platform::todayYmd());
  EXPECT_TRUE(exists("OnHits.bmp"));
  EXPECT_TRUE(exists("OnHits.bmp.TXT")) << "the attached text goes along";
  EXPECT_FALSE(exists("onhits.bmp"));
  EXPECT_EQ(heard.entries, std::vector<int>{entryOf(0, 3)}) << "the open folder's panes hear it once";
  EXPECT_EQ(dlg.hits().GetAt(0)->title, "OnHits.bmp");
  EXPECT_EQ(dlg.hits().GetAt(0)->lastModifiedDate, platform::todayYmd());
  EXPECT_EQ(hitPane->Tile(0)->lowerCaption().text(), board->Tile(entryOf(0, 3))->lowerCaption().text());
  EXPECT_TRUE(hitPane->Tile(0)->lowerCaption().text().startsWith(QStringLiteral("OnHits")));
  document.RemoveObserver(&heard);
}

// A hit deleted from the hit board leaves its folder's catalogue and disk
// and, lying in the open folder, the folder's own panes too, which would
// otherwise go on showing a document that is gone.
TEST_F(ThreePanes, AHitDeletedLeavesTheOpenFoldersPanesToo) {
  fill("doc");
  CSearchDlg& dlg = hitBoard();
  const int shown = document.EntryList().GetCount();
  boxes.clear();
  boxes.script({platform::Answer::Ok});
  dlg.OnHitDelete(true);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"文書を削除します。\nよろしいですか？"});
  EXPECT_FALSE(exists("onhits.doc"));
  ItemInfo gone;
  EXPECT_NE(document.Database().GetItemInfo(3, gone), 0);
  EXPECT_EQ(dlg.hits().GetCount(), 0);
  EXPECT_EQ(entryOf(0, 3), -1);
  EXPECT_EQ(document.EntryList().GetCount(), shown - 1);
  EXPECT_EQ(board->tileCount(), shown - 1);
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(document.Database()));
}

// Turning a stack hit's page stores the page in its folder, and the open
// folder's board, which shows the same stack, follows it.
TEST_F(ThreePanes, AHitStacksPageTurnedIsStoredAndFollowedByTheFoldersBoard) {
  {
    CatalogueRows rows(folder);
    rows.addStack(5, "onhits", 1);
    rows.addItem({.itemNo = 1, .title = "p1", .stackNo = 5, .pageNo = 1});
    rows.addItem({.itemNo = 2, .title = "p2", .stackNo = 5, .pageNo = 2});
  }
  touch("p1.bmp");
  touch("p2.bmp");
  show();
  CSearchDlg& dlg = hitBoard();
  ASSERT_TRUE(dlg.hits().GetAt(0)->isStack());
  const int stackNo = dlg.hits().GetAt(0)->number;  // as the open renumbered it
  HeardCells heard;
  document.AddObserver(&heard);
  boxes.clear();
  dlg.hitPane()->OnPageStep(0, PageNumberWnd::kNext);
  document.RemoveObserver(&heard);
  EXPECT_TRUE(boxes.texts().empty());
  StackInfo stack;
  ASSERT_EQ(document.Database().GetStackInfo(stackNo, stack), 0);
  EXPECT_EQ(stack.CurPageNo, 2);
  EXPECT_EQ(dlg.hitPane()->Tile(0)->pageCounter().currentPage(), 2);
  EXPECT_EQ(heard.entries, std::vector<int>{entryOf(1, stackNo)});
  EXPECT_EQ(board->Tile(entryOf(1, stackNo))->pageCounter().currentPage(), 2);
}

// A selection without an image reads nothing and says so the same way on
// every pane; the hit board takes the folder's road.
TEST_F(ThreePanes, BoardListAndHitBoardRefuseAnOcrWithoutImagesAlike) {
  fill("doc");
  CSearchDlg& dlg = hitBoard();
  const auto told = onEachPane([&] { v->OcrSelectionToText(); }, [&] { v->OcrSelectionToText(); },
                               [&] { dlg.OcrSelectedHits(); });
  EXPECT_EQ(told, std::vector<std::vector<std::string>>(3, {"画像データが選択されていません。"}));
  for (const char* title : kTitles) EXPECT_FALSE(exists(std::string(title) + ".doc.TXT"));
}

namespace {

struct LaunchCase {
  const char* name;
  int code;                            // the registered application's code
  std::vector<std::string> arguments;  // "%": the pane's document
};

class PanesLaunchAlike : public ThreePanes, public ::testing::WithParamInterface<LaunchCase> {};

}  // namespace

// A registered application started on each pane's own document gets the
// same arguments and leaves the same access date; the mail code mails it.
TEST_P(PanesLaunchAlike, BoardListAndHitBoardStartAlike) {
  const LaunchCase& c = GetParam();
  fill("doc", true);
  testsupport::TempDir apps;
  const std::string program = apps.path() + "/viewer";
  ASSERT_TRUE(testsupport::writeFile(program, "#!/bin/sh\nexit 0\n"));
  fs::permissions(fs::u8path(program), fs::perms::owner_all);
  OpenAppProfile()->setValue(BrowserKey(QStringLiteral("MailCommand")), QString::fromStdString(program));
  const std::vector<AppRegistration> applications{{"表示", QString::fromStdString(program), c.code}};
  frame->SetRegisteredApplications(applications);
  CSearchDlg& dlg = hitBoard(2000, applications);
  RecordedProgramStarts starts;
  const auto told = onEachPane([&] { emit frame->applicationLaunchRequested(0); }, [&] { v->OnLaunchApplication(0); },
                               [&] { dlg.OnLaunchApplication(0); });
  EXPECT_EQ(told, std::vector<std::vector<std::string>>(3));
  ASSERT_EQ(starts.starts().size(), 3u);
  for (std::size_t pane = 0; pane < 3; ++pane) {
    QStringList expected;
    for (const std::string& argument : c.arguments)
      expected << QString::fromStdString(argument == "%" ? folder + "/" + kTitles[pane] + ".doc" : argument);
    EXPECT_EQ(starts.starts()[pane].arguments, expected) << kTitles[pane];
    ItemInfo item;
    ASSERT_EQ(document.Database().GetItemInfo(static_cast<int>(pane) + 1, item), 0);
    EXPECT_EQ(item.LastAccessedDate, platform::todayYmd()) << kTitles[pane];
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PanesLaunchAlike,
                         ::testing::Values(LaunchCase{"Program", kDefaultLaunchCode, {"%"}},
                                           LaunchCase{"Mail", -3, {"--attach", "%"}}),
                         [](const ::testing::TestParamInfo<LaunchCase>& info) { return std::string(info.param.name); });

// The mail command of the folder's panes mails what the hit board's mail
// code mails.
TEST_F(ThreePanes, TheMailCommandMailsTheActivePanesDocuments) {
  fill("doc", true);
  testsupport::TempDir apps;
  const std::string mailer = apps.path() + "/mailer";
  ASSERT_TRUE(testsupport::writeFile(mailer, "#!/bin/sh\nexit 0\n"));
  fs::permissions(fs::u8path(mailer), fs::perms::owner_all);
  OpenAppProfile()->setValue(BrowserKey(QStringLiteral("MailCommand")), QString::fromStdString(mailer));
  RecordedProgramStarts starts;
  board->SelectOnly(entryOf(0, 1));
  frame->RunCommand(cmd::kSendMail);
  v->OnViewList();
  v->GetListPane()->SelectOnlyRow(entryOf(0, 2));
  frame->RunCommand(cmd::kSendMail);
  ASSERT_EQ(starts.starts().size(), 2u);
  EXPECT_EQ(starts.starts()[0].arguments, (QStringList{"--attach", QString::fromStdString(folder + "/onboard.doc")}));
  EXPECT_EQ(starts.starts()[1].arguments, (QStringList{"--attach", QString::fromStdString(folder + "/inlist.doc")}));
  EXPECT_TRUE(boxes.texts().empty());
}

// ---- opening -----------------------------------------------------------------------

namespace {

struct OpenCase {
  const char* name;
  const char* ext;      // the documents' extension
  const char* content;  // their files' content; null: no file
  std::vector<std::string> told;
  bool opened;
};

class PanesOpenAlike : public ThreePanes, public ::testing::WithParamInterface<OpenCase> {};

}  // namespace

// The board's double click and the list's open the same way: the file in
// the desktop's application, stamped as accessed; a missing file or a
// program is refused with the same message.
TEST_P(PanesOpenAlike, BoardAndListOpenAlike) {
  const OpenCase& c = GetParam();
  fill(c.ext);
  for (const char* title : kTitles) {
    const std::string name = std::string(title) + "." + c.ext;
    if (c.content)
      touch(name, c.content);
    else
      fs::remove(fs::u8path(folder + "/" + name));
  }
  RecordedProgramStarts starts;
  platform::setFixedNowForTests(QDateTime(QDate(2026, 12, 24), QTime(9, 0)));
  const auto told = onEachPane([&] { ops->OpenItem(entryOf(0, 1)); },
                               [&] { v->GetListPane()->OpenEntry(entryOf(0, 2)); }, [] {});
  platform::setFixedNowForTests(std::nullopt);
  EXPECT_EQ(told[0], c.told);
  EXPECT_EQ(told[1], c.told);
  std::vector<std::string> expected;
  if (c.opened)
    for (const char* title : {"onboard", "inlist"}) expected.push_back(folder + "/" + title + "." + c.ext);
  std::vector<std::string> opened;
  for (const ProgramStart& start : starts.starts()) {
    EXPECT_EQ(start.program, QStringLiteral("xdg-open"));
    ASSERT_EQ(start.arguments.size(), 1);
    opened.push_back(start.arguments[0].toStdString());
  }
  EXPECT_EQ(opened, expected);
  for (int n : {1, 2}) {
    ItemInfo item;
    ASSERT_EQ(document.Database().GetItemInfo(n, item), 0);
    EXPECT_EQ(item.LastAccessedDate == 20261224, c.opened) << n;
    EXPECT_EQ(document.EntryList().GetAt(entryOf(0, n))->lastAccessedDate == 20261224, c.opened) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PanesOpenAlike,
    ::testing::Values(OpenCase{"Document", "txt", "a letter", {}, true},
                      OpenCase{"FileGone", "txt", nullptr, {"ファイルを発見できません"}, false},
                      OpenCase{"Program", "sh", "#!/bin/sh\nexit 0\n", {"このファイルは単独起動できません"}, false}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// The program runs in Japan time; the application that opens a document
// and the mail program run in the machine's own, which they show and stamp
// (a document's saved time, a mail's date): each launcher gets TZ as the
// program was started with it, or none when it had none.
TEST_F(ThreePanes, DocumentsAndMailsOpenInTheMachinesTime) {
  fill("txt", true);
  struct Case {
    const char* what;
    std::optional<std::string> startTz;
    const char* launchersTz;
  } cases[] = {
      {"a TZ at start", "UTC0", "UTC0"},
      {"no TZ at start", std::nullopt, "none"},
  };
  struct Restore {
    ~Restore() {
      setenv("TZ", "JST-9", 1);
      platform::useProgramTimeZone();
    }
  } restore;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // What the start does.
    if (c.startTz)
      setenv("TZ", c.startTz->c_str(), 1);
    else
      unsetenv("TZ");
    platform::useProgramTimeZone();
    testsupport::TempDir seen;
    // Written whole before it has its name, so that it is read whole.
    auto record = [&](const std::string& name) {
      const std::string path = seen.file(name);
      return "printf %s \"${TZ-none}\" > '" + path + ".part' && mv '" + path + ".part' '" + path + "'";
    };
    testsupport::StandInLaunchers launchers({{"xdg-open", record("open")}, {"xdg-email", record("mail")}});
    v->OnViewList();
    v->GetListPane()->SelectOnlyRow(entryOf(0, 2));
    v->GetListPane()->OpenEntry(entryOf(0, 2));
    frame->RunCommand(cmd::kSendMail);
    ASSERT_TRUE(waitUntil(
        [&] { return testsupport::fileExists(seen.file("open")) && testsupport::fileExists(seen.file("mail")); }, 20000));
    EXPECT_EQ(testsupport::readFile(seen.file("open")), c.launchersTz);
    EXPECT_EQ(testsupport::readFile(seen.file("mail")), c.launchersTz);
    EXPECT_STREQ(std::getenv("TZ"), "JST-9");  // the program itself stays in Japan time
  }
}

// The launchers are there but no application takes the file or the mail:
// each launcher ends with an error, and the user is told what could not be
// opened, once it has ended.
TEST_F(ThreePanes, LaunchersThatFailAreTold) {
  fill("txt", true);
  testsupport::StandInLaunchers launchers(
      {{"xdg-open", "echo 'xdg-open: no method available for opening' >&2; exit 3"},
       {"xdg-email", "echo 'xdg-email: no mail program' >&2; exit 3"}});
  boxes.clear();
  v->OnViewList();
  v->GetListPane()->SelectOnlyRow(entryOf(0, 2));
  v->GetListPane()->OpenEntry(entryOf(0, 2));
  ASSERT_TRUE(waitUntil([&] { return !boxes.texts().empty(); }, 20000));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{
                               "アプリケーションの起動に失敗しました\ninlist.txt\n「xdg-open」が終了コード 3 で終わりました。"});
  EXPECT_EQ(boxes.shown()[0].caption, "アプリケーションの起動");

  boxes.clear();
  frame->RunCommand(cmd::kSendMail);
  ASSERT_TRUE(waitUntil([&] { return !boxes.texts().empty(); }, 20000));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"ﾒｰﾙの送信に失敗しました。\n「xdg-email」が終了コード 3 で終わりました。"});
  EXPECT_EQ(boxes.shown()[0].caption, "メールの送信");
}

