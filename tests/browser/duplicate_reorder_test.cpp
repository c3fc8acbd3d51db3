// Duplicating documents and reordering a stack's pages on a real folder
// catalogue behind the board.

#include "browser/board_operations.h"
#include "browser/fd3_view.h"
#include "browser/list_pane.h"
#include "browser/page_reorder_dlg.h"
#include "browser/sort_drag_list_ctrl.h"
#include "browser/thumbnail_pane_wnd.h"
#include "browser/title_change_dlg.h"
#include "catalogue/catalogue_records.h"
#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "dialogs/busy_flag.h"
#include "document/fd3_doc.h"
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "tests/browser/view_fixture.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/shell/fresh_environment.h"
#include "tests/support/test_env.h"

#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class DuplicateReorderTest : public BrowserViewFixture {
 protected:
  // The clock is fixed so that a stored date can be compared exactly; the reorder test expects
  // 20261224 from it.
  void SetUp() override {
    BrowserViewFixture::SetUp();
    platform::setFixedNowForTests(QDateTime(QDate(2026, 12, 24), QTime(10, 0)));
  }
  // The fixed time is process-wide state, so it is taken back here and does not reach the tests
  // that run later.
  void TearDown() override {
    BrowserViewFixture::TearDown();
    platform::setFixedNowForTests(std::nullopt);
  }
  // Kind 0 is a single item and kind 1 a stack. The entry's index serves as the tile's index on
  // the board, which is why expectInStep compares the two counts.
  int tileOf(int kind, int number) const { return entryOf(kind, number); }
  // Changes the catalogue row only, and needs the folder open, so it comes after show(). A test
  // that wants the text to exist must also touch the file; leaving that out is how a failing copy
  // is set up.
  void giveText(int item) {
    ItemInfo info;
    ASSERT_EQ(document.Database().GetItemInfo(item, info), 0);
    // The field mask limits the write to the text extension, whatever else the record holds.
    info.TextExt = "TXT";
    ASSERT_EQ(document.Database().SetItemInfo(info, fieldmask::kItemTextExt), 0);
  }
  // The view over a stack "束" of the pages p1 and p2; the stack's number.
  int showTwoPageStack() {
    {
      // The rows are written in a block of their own, finished before show() opens the folder.
      cataloguetest::CatalogueRows rows(folder);
      rows.addStack(10, "束", 1);
      rows.addItem({.itemNo = 1, .title = "p1", .stackNo = 10, .pageNo = 1});
      rows.addItem({.itemNo = 2, .title = "p2", .stackNo = 10, .pageNo = 2});
    }
    touch("p1.bmp");
    touch("p2.bmp");
    show();
    return stackNo("束");
  }
  // Run after an edit to see that the board, the document's entries and the catalogue still agree.
  void expectInStep() {
    EXPECT_EQ(board->tileCount(), document.EntryList().GetCount());
    EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(document.Database()));
  }
};

// The first copy takes the plain copy title. The second finds it in use and gets the numbered one,
// and the attached text follows under the new name both times.
TEST_F(DuplicateReorderTest, MemoIsCopiedWithItsTextThenTheNextCopyIsNumberTwo) {
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "memo", .ext = "jpg"});
  }
  touch("memo.jpg", "picture");
  touch("memo.jpg.TXT", "text");
  show();
  giveText(itemNo("memo", "jpg"));
  // Taken once and used for both runs, so the source's entry has to keep its index when a copy is
  // added.
  const int memo = tileOf(0, itemNo("memo", "jpg"));
  board->SelectOnly(memo);
  ops->DuplicateSelected();
  EXPECT_TRUE(boxes.shown().empty()) << (boxes.shown().empty() ? "" : boxes.shown()[0].text);
  ASSERT_NE(itemNo("memoのコピー", "jpg"), 0);
  EXPECT_TRUE(exists("memoのコピー.jpg"));
  EXPECT_TRUE(exists("memoのコピー.jpg.TXT"));
  {
    std::ifstream copied(folder + "/memoのコピー.jpg.TXT");
    std::string text;
    copied >> text;
    EXPECT_EQ(text, "text");
  }
  ItemInfo copy;
  ASSERT_EQ(document.Database().GetItemInfo(itemNo("memoのコピー", "jpg"), copy), 0);
  EXPECT_EQ(copy.TextExt, "TXT");
  EXPECT_EQ(board->tileCount(), 2);

  // Selects the source again, so the second run copies memo whatever the first one left selected.
  board->SelectOnly(memo);
  ops->DuplicateSelected();
  EXPECT_NE(itemNo("memoのコピーその2", "jpg"), 0);
  EXPECT_TRUE(exists("memoのコピーその2.jpg"));
  EXPECT_TRUE(exists("memoのコピーその2.jpg.TXT"));
  EXPECT_EQ(board->tileCount(), 3);
  expectInStep();
}

TEST_F(DuplicateReorderTest, AFileOfTheCopyNameOutsideTheCatalogueMovesTheCopyOn) {
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "memo", .ext = "jpg"});
  }
  touch("memo.jpg");
  show();
  // Made after show(), so no row knows this file. The title is free in the catalogue, and only a
  // look at the disk can show that the name is taken.
  touch("memoのコピー.jpg", "someone else's");
  board->SelectOnly(tileOf(0, itemNo("memo", "jpg")));
  ops->DuplicateSelected();
  EXPECT_EQ(itemNo("memoのコピー", "jpg"), 0);
  EXPECT_NE(itemNo("memoのコピーその2", "jpg"), 0);
  std::ifstream untouched(folder + "/memoのコピー.jpg");
  std::string text;
  // A whole line is read because the content has spaces in it; the stream operator would stop at
  // the first word.
  std::getline(untouched, text);
  EXPECT_EQ(text, "someone else's");
}

// The attached text is missing: the copy cannot be made whole, so neither
// its row nor the copied document file stays.
TEST_F(DuplicateReorderTest, ADuplicateWhoseCopyFailsLeavesNoRowAndNoFile) {
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "memo", .ext = "jpg"});
  }
  touch("memo.jpg");
  show();
  giveText(itemNo("memo", "jpg"));
  board->SelectOnly(tileOf(0, itemNo("memo", "jpg")));
  // Called directly and not through the selection, so that the return value 1 for a failure can be
  // checked.
  EXPECT_EQ(ops->DuplicateItem(tileOf(0, itemNo("memo", "jpg")), BoardOperations::kDuplicateOffset, true, true), 1);
  EXPECT_EQ(itemNo("memoのコピー", "jpg"), 0);
  EXPECT_FALSE(exists("memoのコピー.jpg"));
  EXPECT_EQ(board->tileCount(), 1);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"複製に失敗しました。"}));
  expectInStep();
}

TEST_F(DuplicateReorderTest, AFolderAtItsLimitRefusesBeforeCopying) {
  const int stack = showTwoPageStack();
  ops->folderMax = 3;  // room for one more item, not for two pages
  // The two pages count singly: 2 + 2 = 4 is over the limit of 3. The refusal comes before the
  // first page, so neither a row nor a file of a copy may exist afterwards.
  EXPECT_EQ(ops->DuplicateStack(tileOf(1, stack), BoardOperations::kDuplicateOffset, true, true), 1);
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"データの登録は、各フォルダ 3 件までです"}));
  EXPECT_EQ(itemNo("p1のコピー", "bmp"), 0);
  EXPECT_FALSE(exists("p1のコピー.bmp"));
}

TEST_F(DuplicateReorderTest, AStackIsCopiedPageByPageAndStackedAgain) {
  {
    cataloguetest::CatalogueRows rows(folder);
    // Page 2 is the current one. The copied stack must open at the same page, and the one-page
    // copy at the end must pick p2.
    rows.addStack(10, "束", 2);
    for (int p = 1; p <= 3; ++p)
      rows.addItem({.itemNo = p, .title = "p" + std::to_string(p), .stackNo = 10, .pageNo = p});
  }
  for (int p = 1; p <= 3; ++p) touch("p" + std::to_string(p) + ".bmp");
  show();
  board->SelectOnly(tileOf(1, stackNo("束")));
  ops->DuplicateSelected();
  EXPECT_TRUE(boxes.shown().empty());
  const int copy = stackNo("束のコピー");
  ASSERT_NE(copy, 0);
  EXPECT_EQ(pageTitles(copy), (std::vector<std::string>{"p1のコピー", "p2のコピー", "p3のコピー"}));
  StackInfo info;
  ASSERT_EQ(document.Database().GetStackInfo(copy, info), 0);
  EXPECT_EQ(info.CurPageNo, 2);
  for (int p = 1; p <= 3; ++p) EXPECT_TRUE(exists("p" + std::to_string(p) + "のコピー.bmp"));
  // A stack shows as one tile however many pages it has, so the source and its copy make two.
  EXPECT_EQ(board->tileCount(), 2);
  expectInStep();

  // The one-page copy of the stack's current page is a single item.
  board->SelectOnly(tileOf(1, stackNo("束")));
  EXPECT_EQ(ops->DuplicateItem(tileOf(1, stackNo("束")), BoardOperations::kDuplicateOffset, true, true), 0);
  // The copied stack already has a page with the plain copy title of p2, so this single item gets
  // the next one.
  EXPECT_NE(itemNo("p2のコピーその2", "bmp"), 0);
  expectInStep();
}

// ---- page order ---------------------------------------------------------------------

TEST_F(DuplicateReorderTest, DraggingTwoNonAdjacentRowsToTheTopKeepsTheirOrder) {
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addStack(10, "束", 1);
    for (int p = 1; p <= 4; ++p)
      rows.addItem({.itemNo = p, .title = "p" + std::to_string(p), .stackNo = 10, .pageNo = p});
  }
  for (int p = 1; p <= 4; ++p) touch("p" + std::to_string(p) + ".bmp");
  show();
  // Stands in for running the dialog: it is shown, driven with the mouse and accepted, and its
  // order goes back to ReorderStackPages as if the user had done it.
  ops->reorderDialog = [](const std::vector<ItemInfo>& pages) -> std::optional<std::vector<int>> {
    PageReorderDlg dialog(pages, true, nullptr);
    dialog.show();
    SortDragListCtrl& list = *dialog.list();
    EXPECT_EQ(list.topLevelItem(0)->text(0), QStringLiteral("p1.bmp"));
    // Rows 1 and 3 are p2 and p4. The press below lands on row 3, which belongs to the selection,
    // so the drag takes both along.
    list.topLevelItem(1)->setSelected(true);
    list.topLevelItem(3)->setSelected(true);
    QWidget* viewport = list.viewport();
    const QPoint from = list.visualItemRect(list.topLevelItem(3)).center();
    const QRect first = list.visualItemRect(list.topLevelItem(0));
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // A first move of 20 pixels gets past the distance a pointer must travel before a press counts
    // as a drag.
    QTest::mouseMove(viewport, from + QPoint(0, -20));
    // One pixel below the top edge of the first row, so the drop goes before p1 and not after it.
    QTest::mouseMove(viewport, QPoint(20, first.top() + 1));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(20, first.top() + 1));
    dialog.accept();
    return dialog.ResultOrder();
  };
  const int stack = stackNo("束");
  ops->ReorderStackPages(tileOf(1, stack));
  // The dragged pair comes first in its old order, then the rest in theirs: p2, p4, p1, p3.
  EXPECT_EQ(pageTitles(stack), (std::vector<std::string>{"p2", "p4", "p1", "p3"}));
  StackInfo info;
  ASSERT_EQ(document.Database().GetStackInfo(stack, info), 0);
  // The fixed clock's day as year, month and day in one number; a reorder counts as a change and
  // as an access.
  EXPECT_EQ(info.LastModifiedDate, 20261224);
  EXPECT_EQ(info.LastAccessedDate, 20261224);
  expectInStep();
}

TEST_F(DuplicateReorderTest, CancelOrAnIncompleteOrderStoresNothing) {
  const int stack = showTwoPageStack();
  StackInfo before;
  ASSERT_EQ(document.Database().GetStackInfo(stack, before), 0);
  using Answer = std::optional<std::vector<int>>;
  // No answer is a cancel. The order {1} is too short for two pages, and {1, 1} has the right
  // length but names one page twice and leaves page 0 out.
  for (const Answer& answer : {Answer(), Answer(std::vector<int>{1}), Answer(std::vector<int>{1, 1})}) {
    ops->reorderDialog = [answer](const std::vector<ItemInfo>&) { return answer; };
    ops->ReorderStackPages(tileOf(1, stack));
    EXPECT_EQ(pageTitles(stack), (std::vector<std::string>{"p1", "p2"}));
    StackInfo after;
    ASSERT_EQ(document.Database().GetStackInfo(stack, after), 0);
    // The date must stay as well, so a refused order may not pass for an edit.
    EXPECT_EQ(after.LastModifiedDate, before.LastModifiedDate);
  }
  // The order lists zero-based indexes of the old pages. {1, 0} is complete and is stored, which
  // shows that the refusals above came from the answers and not from a hook that never ran.
  ops->reorderDialog = [](const std::vector<ItemInfo>&) { return std::optional<std::vector<int>>(std::vector<int>{1, 0}); };
  ops->ReorderStackPages(tileOf(1, stack));
  EXPECT_EQ(pageTitles(stack), (std::vector<std::string>{"p2", "p1"}));
}

// The reorder works on the open folder's files: scans and imports asked for
// while its dialog is up wait for it, from the board as from the list.
TEST_F(DuplicateReorderTest, TheReorderHoldsTheBusyFlagInEitherPane) {
  const int stack = showTwoPageStack();
  for (const bool inList : {false, true}) {
    SCOPED_TRACE(inList ? "list" : "board");
    // New for each pass and empty until the dialog hook runs, so has_value() also proves that the
    // command reached the dialog from this pane.
    std::optional<bool> busyInDialog;
    ops->reorderDialog = [&](const std::vector<ItemInfo>&) -> std::optional<std::vector<int>> {
      busyInDialog = IsBusy();
      // Each pass swaps the two pages, so the second one restores the first order.
      return std::vector<int>{1, 0};
    };
    if (inList) {
      view->OnViewList();
      // The list takes the same entry index as the board does for its tile.
      view->GetListPane()->SelectOnlyRow(tileOf(1, stack));
    } else {
      board->SelectOnly(tileOf(1, stack));
    }
    view->OnEditReorderPages();
    ASSERT_TRUE(busyInDialog.has_value());
    EXPECT_TRUE(*busyInDialog);
    // The flag must be given back once the reorder is over, or what waits for it would go on
    // waiting.
    EXPECT_FALSE(IsBusy());
  }
  EXPECT_EQ(pageTitles(stack), (std::vector<std::string>{"p1", "p2"}));  // turned twice
}

// ---- titles ---------------------------------------------------------------------------

TEST_F(DuplicateReorderTest, BulkChangeNamesPagesFromTheBaseAndKeepsAReadOnlyPage) {
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addStack(10, "束", 1);
    for (int p = 1; p <= 3; ++p)
      rows.addItem({.itemNo = p, .title = "p" + std::to_string(p), .stackNo = 10, .pageNo = p});
    // A stack called A already exists, so the base title A cannot be the stack's new title as it
    // stands and becomes the numbered one.
    rows.addStack(11, "A", 1);
    rows.addItem({.itemNo = 4, .title = "q1", .stackNo = 11, .pageNo = 1});
    rows.addItem({.itemNo = 5, .title = "q2", .stackNo = 11, .pageNo = 2});
  }
  for (const char* name : {"p1.bmp", "p2.bmp", "p3.bmp", "q1.bmp", "q2.bmp"}) touch(name);
  touch("p1.bmp.TXT", "text");
  // Without write permission p2 cannot be renamed; it keeps its title and its file while the pages
  // around it change.
  ASSERT_EQ(::chmod((folder + "/p2.bmp").c_str(), 0444), 0);
  show();
  giveText(itemNo("p1", "bmp"));
  const int stack = stackNo("束");
  // Filled inside the runner and compared after it, because the dialog exists only while the
  // runner is called.
  std::vector<std::string> shownInDialog;
  ops->titleDialogRunner = [&](TitleChangeDlg& dialog) {
    EXPECT_TRUE(dialog.loaded());
    // Answers the question for the base title in place of its own dialog.
    dialog.baseTitleRunner = [](int) { return std::optional<std::string>("A"); };
    dialog.OnBulkChange();
    shownInDialog = dialog.rowTitles();
    EXPECT_EQ(dialog.stackTitleEdit()->text(), QStringLiteral("Aその2"));
    dialog.accept();
    return dialog.result();
  };
  board->SelectOnly(tileOf(1, stack));
  ops->ChangeTitle(tileOf(1, stack));
  // The numbers come from the page's position, so the third page stays number 3 although the
  // second one was passed over.
  EXPECT_EQ(shownInDialog, (std::vector<std::string>{"Aの1頁目", "p2", "Aの3頁目"}));
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"書き込み禁止により、\n変更できない頁がありました。"}));
  EXPECT_EQ(pageTitles(stack), (std::vector<std::string>{"Aの1頁目", "p2", "Aの3頁目"}));
  StackInfo info;
  ASSERT_EQ(document.Database().GetStackInfo(stack, info), 0);
  EXPECT_EQ(info.Title, "Aその2");
  EXPECT_TRUE(exists("Aの1頁目.bmp"));
  EXPECT_TRUE(exists("Aの1頁目.bmp.TXT")) << "the attached text follows its document";
  EXPECT_FALSE(exists("p1.bmp"));
  EXPECT_FALSE(exists("p1.bmp.TXT"));
  EXPECT_TRUE(exists("p2.bmp"));
  EXPECT_TRUE(exists("Aの3頁目.bmp"));
  // The entry behind the tile must carry the new title too, not only the catalogue row.
  EXPECT_EQ(document.EntryList().GetAt(tileOf(1, stack))->title, "Aその2");
  expectInStep();
}

TEST_F(DuplicateReorderTest, APlainPageNameHeldOnlyByAnotherPageOfTheStackIsTakenOnTheFurtherPass) {
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addStack(10, "束", 1);
    // Page 1 holds the very name that page 2 is to get. It becomes free only because page 1 itself
    // moves on to another one.
    rows.addItem({.itemNo = 1, .title = "Aの2頁目", .stackNo = 10, .pageNo = 1});
    rows.addItem({.itemNo = 2, .title = "x", .stackNo = 10, .pageNo = 2});
  }
  touch("Aの2頁目.bmp", "first");
  touch("x.bmp", "second");
  show();
  const int stack = stackNo("束");
  std::vector<std::string> shownInDialog;
  ops->titleDialogRunner = [&](TitleChangeDlg& dialog) {
    dialog.baseTitleRunner = [](int) { return std::optional<std::string>("A"); };
    dialog.OnBulkChange();
    shownInDialog = dialog.rowTitles();
    dialog.accept();
    return dialog.result();
  };
  ops->ChangeTitle(tileOf(1, stack));
  EXPECT_EQ(shownInDialog, (std::vector<std::string>{"Aの1頁目", "Aの2頁目"}));
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(pageTitles(stack), (std::vector<std::string>{"Aの1頁目", "Aの2頁目"}));
  // The content tells the files apart: x.bmp must now bear this name, and the file of page 1 must
  // have gone to its new name without being overwritten.
  std::ifstream second(folder + "/Aの2頁目.bmp");
  std::string text;
  second >> text;
  EXPECT_EQ(text, "second") << "page 2's own file bears the name";
  EXPECT_TRUE(exists("Aの1頁目.bmp"));
  expectInStep();
}

TEST_F(DuplicateReorderTest, PageEditsAreCheckedInTheList) {
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addStack(10, "束", 1);
    rows.addItem({.itemNo = 1, .title = "Page", .stackNo = 10, .pageNo = 1});
    rows.addItem({.itemNo = 2, .title = "p2", .stackNo = 10, .pageNo = 2});
  }
  touch("Page.bmp");
  touch("p2.bmp");
  show();
  // Each text is refused with its own message: 201 letters are too many, blanks alone count as
  // empty, a colon is not allowed in a title, and PAGE equals the other page's title Page when
  // case is ignored.
  const struct {
    std::string text;
    std::string message;
  } refused[] = {{std::string(201, 'x'), "頁名が長すぎます。"},
                 {"  ", "頁名を入力してください。"},
                 {"a:b", "\"\\/:<>'*?][#|の文字はタイトルには使用できません。"},
                 {"PAGE", "同名のタイトルが存在します。"}};
  ops->titleDialogRunner = [&](TitleChangeDlg& dialog) {
    EXPECT_TRUE(dialog.loaded());
    QListWidgetItem* second = dialog.pageList()->item(1);
    for (const auto& c : refused) {
      // Emptied for each text, so the comparison below sees the one box that this text brought up.
      boxes.clear();
      // Setting the text runs the same check as an edit by the user and has finished on return: a
      // refused text is already back to p2 on the next line.
      second->setText(QString::fromStdString(c.text));
      EXPECT_EQ(second->text(), QStringLiteral("p2")) << c.text;
      EXPECT_EQ(boxes.texts(), (std::vector<std::string>{c.message})) << c.text;
    }
    boxes.clear();
    // An accepted text loses the blanks around it, here two before and one after, and brings up no
    // box.
    second->setText(QStringLiteral("  二頁 "));
    EXPECT_EQ(second->text(), QStringLiteral("二頁"));
    EXPECT_TRUE(boxes.shown().empty());
    dialog.accept();
    return dialog.result();
  };
  ops->ChangeTitle(tileOf(1, stackNo("束")));
  EXPECT_EQ(pageTitles(stackNo("束")), (std::vector<std::string>{"Page", "二頁"}));
  // The title accepted in the list reaches the file's name as well once the dialog is confirmed.
  EXPECT_TRUE(exists("二頁.bmp"));
}

}  // namespace
