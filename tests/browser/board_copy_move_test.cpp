// Documents of the folder board carried into another folder of the tree.

#include "browser/board_copy_move.h"
#include "browser/fd3_view.h"
#include "browser/folder_tree.h"
#include "browser/thumbnail_item_wnd.h"
#include "browser/thumbnail_pane_wnd.h"
#include "catalogue/catalogue_engine.h"
#include "catalogue/catalogue_records.h"
#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "document/document_observer.h"
#include "document/fd3_doc.h"
#include "platform/file_seam.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/shell/fresh_environment.h"
#include "tests/support/recording_job_delegate.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidgetItem>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

// What the panes hear of a carry.
struct CarryAnnouncements : DocumentObserver {
  void EntryRemoved(int index) override { removed.push_back(index); }
  void DocumentChanged(DocumentChanges changes) override {
    // Announcements can carry several flags; one counts once here when Entries is among them.
    if (changes.testFlag(DocumentChange::Entries)) ++entriesChanged;
  }
  std::vector<int> removed;
  int entriesChanged = 0;
};

// A real view over a folder of four documents: a.doc, b.doc and c.doc are items 1 to 3, and stack
// 10 (束) holds items 4 to 6 as its pages. The stack is a single entry and a single tile, hence the
// counts of 4 in the tests. The target 移動先 starts as a bare directory, so the first carry into it
// has to make a catalogue there.
class BoardCopyMoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ensureProgramFolder();
    InitModuleFolder();
    env.set("HOME", home.path());
    root = desktop.path() + "/";
    folder = root + "書類";
    other = root + "移動先";
    cataloguetest::makeCatalogueFolder(folder);
    fs::create_directories(other);  // no catalogue yet
    {
      // The block ends the row writer's life before the view opens the same folder.
      cataloguetest::CatalogueRows rows(folder);
      rows.addItem({.itemNo = 1, .title = "a", .ext = "doc"});
      rows.addItem({.itemNo = 2, .title = "b", .ext = "doc"});
      rows.addItem({.itemNo = 3, .title = "c", .ext = "doc"});
      rows.addStack(10, "束", 1);
      // Item numbers go on after the three single items: page 1 is item 4, page 3 is item 6.
      for (int p = 1; p <= 3; ++p)
        rows.addItem({.itemNo = 3 + p, .title = "p" + std::to_string(p), .ext = "bmp", .stackNo = 10, .pageNo = p});
    }
    // Files are named as their rows say, title and extension, and each holds its own name as
    // content.
    for (const char* f : {"a.doc", "b.doc", "c.doc", "p1.bmp", "p2.bmp", "p3.bmp"}) std::ofstream(folder + "/" + f) << f;
    view = std::make_unique<CFD3View>();
    view->AttachDocument(&document);
    view->resize(900, 600);
    view->show();
    view->OnInitialUpdate();
    view->BuildFolderTreeForDesktop(root);
    // This selection has to bring the folder into the document: the tests read its entries without
    // loading anything themselves.
    ASSERT_EQ(view->SelectFolderInTree(folder), 1);
    board = view->GetThumbnailPane();
    mover = view->boardCopyMove();
  }
  void TearDown() override {
    // The view goes first, being attached to the document whose database is closed next. board and
    // mover were got from it and must not be used from here on.
    view.reset();
    document.CloseFolderDatabase();
  }
  void select(std::initializer_list<std::string> titles) {
    // -1 names no tile, so this clears what an earlier call left selected before the titles are
    // added one by one.
    board->SelectOnly(-1);
    for (const std::string& title : titles) {
      bool found = false;
      for (int i = 0; i < document.EntryList().GetCount(); ++i)
        if (document.EntryList().GetAt(i)->title == title) {
          board->Tile(i)->SetSelected(true);
          found = true;
        }
      // A failed ASSERT leaves this helper alone: the test is marked as failed but runs on with
      // the tiles selected so far.
      ASSERT_TRUE(found) << title;
    }
  }
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (int i = 0; i < document.EntryList().GetCount(); ++i) out.push_back(document.EntryList().GetAt(i)->title);
    // Sorted, so that the expected lists do not depend on the order of the entries. The order is
    // by bytes, which puts 束 after the Latin names.
    std::sort(out.begin(), out.end());
    return out;
  }
  // The target's documents as "a.doc@0,0" etc., sorted.
  std::vector<std::string> targetItems() {
    // Reads the target through a database object of its own, so the result is what was stored
    // there and not what the document believes. A target without a catalogue gives the marker
    // text, which keeps it apart from a catalogue without items, an empty list.
    FolderDatabase db;
    std::vector<std::string> out;
    if (db.OpenFolder(other, true) != 0) return {"<no catalogue>"};
    db.GetFirstItem();
    for (;;) {
      ItemInfo item;
      int end = 0;
      // A failing read ends the walk just as the end of the items does, so it would show as a list
      // that is too short.
      if (db.GetSingleItemNextInfo(item, end) != 0 || end) break;
      out.push_back(FileNameOf(item) + "@" + std::to_string(item.SingleItemPosX) + "," +
                    std::to_string(item.SingleItemPosY));
    }
    db.PostSingleItem();
    std::sort(out.begin(), out.end());
    return out;
  }

  // Members are destroyed in reverse order: the environment, the temporary folders and the box
  // recorder, declared first, outlive the document and the view.
  FreshEnvironment env;
  testsupport::TempDir home;
  testsupport::TempDir desktop;
  platform::RecordingUserInteraction boxes;
  std::string root, folder, other;
  CFD3Doc document;
  std::unique_ptr<CFD3View> view;
  ThumbnailPaneWnd* board = nullptr;
  BoardCopyMove* mover = nullptr;
};

TEST_F(BoardCopyMoveTest, DroppingOnTheShownFolderOrCancellingChangesNothing) {
  select({"a.doc"});
  // The target is the folder on the board itself, so the carry has to end before it asks its
  // question: no box at all.
  mover->CopyMoveToFolder(folder, "書類", false);
  EXPECT_TRUE(boxes.texts().empty());
  boxes.script({platform::Answer::Cancel});
  mover->CopyMoveToFolder(other, "移動先", false);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "選択した文書を「 移動先 」に移動します。\nよろしいですか？");
  // Three single documents and the stack.
  EXPECT_EQ(document.EntryList().GetCount(), 4);
  EXPECT_FALSE(fs::exists(other + "/a.doc"));
}

TEST_F(BoardCopyMoveTest, AMoveOfThreeWithTheMiddleFileMissingMovesTheOtherTwo) {
  // Takes the file away but leaves its row, so the carry meets a catalogued document with nothing
  // to move.
  fs::remove(folder + "/b.doc");
  select({"a.doc", "b.doc", "c.doc"});
  boxes.script({platform::Answer::Ok});
  mover->CopyMoveToFolder(other, "移動先", false);
  // Box 0 is the question, box 1 the report on b.doc. The carry goes on after that report, or
  // c.doc would not arrive.
  ASSERT_EQ(boxes.texts().size(), 2u);
  EXPECT_EQ(boxes.texts()[1], "登録されているファイル「 b.doc 」を発見できませんでした。\nこの文書は移動できません。");
  // The target got a catalogue of its own and the two documents, unplaced.
  EXPECT_EQ(targetItems(), (std::vector<std::string>{"a.doc@0,0", "c.doc@0,0"}));
  EXPECT_TRUE(fs::exists(other + "/a.doc"));
  EXPECT_FALSE(fs::exists(folder + "/a.doc"));
  // b.doc keeps its entry although its file is gone; four entries less the two moved leave two.
  EXPECT_EQ(titles(), (std::vector<std::string>{"b.doc", "束"}));
  EXPECT_EQ(board->tileCount(), 2);
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(document.Database()));
}

TEST_F(BoardCopyMoveTest, TheLimitStopsTheDocumentThatPassesItAndAllAfter) {
  // With room for two files, the stack's three pages cannot fit whatever comes first: 0 + 3 and 1
  // + 3 both pass 2.
  mover->folderLimit = [] { return 2; };
  select({"束", "a.doc"});
  const auto indexOf = [&](const std::string& title) {
    for (int i = 0; i < document.EntryList().GetCount(); ++i)
      if (document.EntryList().GetAt(i)->title == title) return i;
    return -1;
  };
  // The carry follows the order of the entries, not that of the selection, and the test does not
  // fix which of the two comes first. With a.doc ahead it arrives before the stack stops the
  // carry; with the stack ahead a.doc stays behind too, although it alone would fit.
  const bool itemFirst = indexOf("a.doc") < indexOf("束");
  boxes.script({platform::Answer::Ok});
  mover->CopyMoveToFolder(other, "移動先", true);
  EXPECT_EQ(boxes.texts().back(), "これ以上登録できません。\n1フォルダ内には 2 ファイルまで登録可能です。");
  // The three-page stack passes the limit; nothing after it is carried over.
  EXPECT_EQ(targetItems(), itemFirst ? std::vector<std::string>{"a.doc@0,0"} : std::vector<std::string>{});
  EXPECT_EQ(document.EntryList().GetCount(), 4);
}

TEST_F(BoardCopyMoveTest, ACopyKeepsTheBoardAndRefusesANameTakenInTheTarget) {
  select({"a.doc", "束"});
  CarryAnnouncements heard;
  document.AddObserver(&heard);
  boxes.script({platform::Answer::Ok});
  mover->CopyMoveToFolder(other, "移動先", true);
  document.RemoveObserver(&heard);
  // The question alone: a copy that succeeds is not reported.
  EXPECT_EQ(boxes.texts().size(), 1u);
  // The shown folder did not change: nothing to announce.
  EXPECT_TRUE(heard.removed.empty());
  EXPECT_EQ(heard.entriesChanged, 0);
  // The stack arrives as its three pages, which count as items of the target like a.doc.
  EXPECT_EQ(targetItems(), (std::vector<std::string>{"a.doc@0,0", "p1.bmp@0,0", "p2.bmp@0,0", "p3.bmp@0,0"}));
  EXPECT_TRUE(fs::exists(folder + "/a.doc"));
  EXPECT_EQ(document.EntryList().GetCount(), 4);
  // Again: both are there now.
  boxes.script({platform::Answer::Ok});
  mover->CopyMoveToFolder(other, "移動先", true);
  // The recorder still holds the first carry's question: that is box 0, the second question box 1,
  // and the two refusals boxes 2 and 3. A taken name therefore refuses its own document and lets
  // the next be tried, unlike a failed copy, which ends the carry.
  ASSERT_EQ(boxes.texts().size(), 4u);
  std::vector<std::string> refusals{boxes.texts()[2], boxes.texts()[3]};
  // Which refusal comes first depends on the entry order, which this test leaves open.
  std::sort(refusals.begin(), refusals.end());
  EXPECT_EQ(refusals, (std::vector<std::string>{
                          "コピー先のフォルダ「 移動先 」に同名の文書「 a.doc 」が存在します。\nコピーを中止します。",
                          "コピー先のフォルダ「 移動先 」に同名の文書「 束 」が存在します。\nコピーを中止します。"}));
}

// A document whose files cannot be copied stays whole where it was, and the
// move stops there, as its box says: the documents after it are not tried,
// and those that arrived before stay moved, announced once.
TEST_F(BoardCopyMoveTest, AMoveDroppedOnTheTreeStopsAtADocumentWhoseCopyFails) {
  const auto indexOf = [&](const std::string& title) {
    for (int i = 0; i < document.EntryList().GetCount(); ++i)
      if (document.EntryList().GetAt(i)->title == title) return i;
    return -1;
  };
  // The cases share one folder and run in this order: the first moves nothing, so the second
  // starts from the same four documents.
  struct Case {
    const char* what;
    const char* failingFile;
    std::vector<std::string> selected;  // in entry order
    std::vector<std::string> arrived;   // as targetItems() gives them
    std::vector<std::string> shownAfter;
  } cases[] = {
      {"the stack's second page fails first", "/p2.bmp", {"束", "a.doc", "c.doc"}, {}, {"a.doc", "b.doc", "c.doc", "束"}},
      {"the middle of three items fails", "/b.doc", {"a.doc", "b.doc", "c.doc"}, {"a.doc@0,0"}, {"b.doc", "c.doc", "束"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Checks what the cases rest on: the selected titles must stand in growing entry order, or a
    // different set of documents would come before the failing one.
    for (std::size_t i = 1; i < c.selected.size(); ++i) ASSERT_LT(indexOf(c.selected[i - 1]), indexOf(c.selected[i]));
    const std::string failing = c.failingFile;
    // Copies whose destination ends in the failing name give EIO; 0 lets the operation go ahead.
    // The slash in "/p2.bmp" makes the match one of the whole file name.
    platform::ScopedFileFaults faults([failing](const platform::FileOpCall& call) {
      return call.op == platform::FileOp::Copy && call.to.ends_with(failing) ? EIO : 0;
    });
    CarryAnnouncements heard;
    document.AddObserver(&heard);
    boxes.clear();
    board->SelectOnly(-1);
    for (const std::string& title : c.selected) board->Tile(indexOf(title))->SetSelected(true);
    boxes.script({platform::Answer::Ok});
    // The move comes in through the board's signal, as after a drop on the tree; false asks for a
    // move. The checks follow at once, so the carry has to be finished when emit returns.
    emit board->folderDropRequested(other, false);
    document.RemoveObserver(&heard);

    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text, "ファイルの複製中にエラーが発生しました。\n処理を中断します。");
    EXPECT_EQ(boxes.shown()[1].caption, "文書の移動");
    EXPECT_EQ(targetItems(), c.arrived);
    // A p1.bmp left over from the stack that was broken off at page 2 would be found here. Besides
    // the catalogue's own files a.doc is let pass, since it arrives in the second case.
    for (const auto& file : fs::directory_iterator(other)) {
      const std::string name = file.path().filename().string();
      EXPECT_TRUE(name == "a.doc" || IsDatabaseFileName(name)) << name;
    }
    for (const char* page : {"p1.bmp", "p2.bmp", "p3.bmp"}) EXPECT_TRUE(fs::exists(folder + "/" + page)) << page;
    EXPECT_TRUE(fs::exists(folder + "/b.doc"));
    EXPECT_TRUE(fs::exists(folder + "/c.doc"));
    int found = 0, stackNo = 0;
    // The stack must still be whole in the source: its row is there and counts three pages, even
    // after its second page failed.
    ASSERT_EQ(document.Database().FindStack("束", found, stackNo), 0);
    ASSERT_TRUE(found);
    StackInfo stack;
    ASSERT_EQ(document.Database().GetStackInfo(stackNo, stack), 0);
    EXPECT_EQ(stack.PageCount, 3);
    EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(document.Database()));
    // The board and the entry list follow one announcement, when anything
    // arrived.
    EXPECT_EQ(heard.removed.size(), c.arrived.size());
    EXPECT_EQ(heard.entriesChanged, c.arrived.empty() ? 0 : 1);
    EXPECT_EQ(titles(), c.shownAfter);
    EXPECT_EQ(board->tileCount(), static_cast<int>(c.shownAfter.size()));
  }
}

TEST_F(BoardCopyMoveTest, FilesDroppedOnAFolderOfTheTreeAreImportedThere) {
  FolderTree* tree = view->GetFolderTree();
  QTreeWidgetItem* item = nullptr;
  for (QTreeWidgetItem* each : tree->findItems("移動先", Qt::MatchExactly | Qt::MatchRecursive)) item = each;
  ASSERT_NE(item, nullptr);
  // visualItemRect gives viewport coordinates, so the events below go to the viewport and not to
  // the tree.
  const QPoint at = tree->visualItemRect(item).center();
  const std::string outside = home.file("new.txt");
  std::ofstream(outside) << "new";
  // The drag events do not own their data; it has to live until both have been sent.
  auto data = std::make_unique<QMimeData>();
  data->setUrls({QUrl::fromLocalFile(QString::fromStdString(outside))});
  QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(tree->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent dropped(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(tree->viewport(), &dropped);
  const std::vector<std::string> imported = targetItems();
  ASSERT_EQ(imported.size(), 1u);
  // The eight characters of "new.txt@" are compared and the position behind them is left open.
  EXPECT_EQ(imported[0].substr(0, 8), "new.txt@");
  // The board still shows the folder selected in the tree.
  EXPECT_EQ(document.EntryList().GetCount(), 4);
}

// What stops a carry of a.doc is told by the board, in the order met, with
// the failing catalogue's own words; nothing reaches the program's delegate
// past the board, and the document stays whole where it was.
TEST_F(BoardCopyMoveTest, ARefusedCarryIsToldByTheBoardAndKeepsTheDocument) {
  // The order of the cases matters, since the triggers stay once made. The one in 移動先 would refuse
  // later rows there, so the last case has a target of its own; the one in the source would stop
  // later moves out of it, so it comes last.
  struct Case {
    const char* what;
    bool copy;
    std::string target;                // under the desktop
    std::function<void()> prepare;
    std::string told;
    std::string caption;
  } cases[] = {
      {"a hidden target folder", true, ".隠し", {}, "コピー先のフォルダは扱えません。\n処理を中断します。",
       "ブリンデル"},
      {"the target's catalogue refuses the copy's rows", true, "移動先",
       [this] {
         // The target has no catalogue yet, and the trigger needs a table to sit on. It aborts the
         // insertion of the copied rows.
         cataloguetest::makeCatalogueFolder(other);
         cataloguetest::CatalogueRows(other).db().execute(
             "CREATE TRIGGER refuse BEFORE INSERT ON ItemMST BEGIN SELECT RAISE(ABORT, 'refused'); END");
       },
       "DAOエラーです。", "ブリンデル"},
      {"the source's catalogue keeps the moved rows", false, "別の先",
       [this] {
         // Set through the document's own open database. The abort comes when the source's rows
         // are to be deleted, so whatever the move had put into the target by then has to be taken
         // back.
         CatalogueEngine(document.Database()).executeScript(
             "CREATE TRIGGER keep BEFORE DELETE ON ItemMST BEGIN SELECT RAISE(ABORT, 'kept'); END;");
       },
       "DAOエラーです。", "ブリンデル"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = root + c.target;
    fs::create_directories(target);
    // An empty function tests as false: the hidden folder needs no preparation.
    if (c.prepare) c.prepare();
    // Stands in for the program's delegate during one case and records what reaches it; a message
    // that went past the board would land in said.
    testsupport::RecordingJobDelegate program;
    ScopedProgramJobDelegate installed(&program);
    boxes.clear();
    select({"a.doc"});
    boxes.script({platform::Answer::Ok});
    mover->CopyMoveToFolder(target, c.target, c.copy);

    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[1].text, c.told);
    EXPECT_EQ(boxes.shown()[1].caption, c.caption);
    EXPECT_EQ(boxes.shown()[1].icon, platform::Icon::Warning);
    // front() is evaluated when the expectation fails, and then said is not empty.
    EXPECT_TRUE(program.said.empty()) << program.said.front();
    EXPECT_FALSE(fs::exists(target + "/a.doc"));
    EXPECT_TRUE(fs::exists(folder + "/a.doc"));
    EXPECT_EQ(titles(), (std::vector<std::string>{"a.doc", "b.doc", "c.doc", "束"}));
    EXPECT_EQ(board->tileCount(), 4);
  }
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(document.Database()));
}

}  // namespace
