// The board's selection, drags, rubber band, wheel and menus (on a board of
// recorded entries), and the document operations behind them (stacking,
// unstacking, deleting, opening) on a real folder catalogue.

#include "browser/board_menus.h"
#include "browser/board_operations.h"
#include "browser/fd3_view.h"
#include "browser/folder_tree.h"
#include "browser/thumbnail_pane_wnd.h"
#include "catalogue/catalogue_records.h"
#include "catalogue/file_utilities.h"
#include "document/launch_program.h"
#include "document/app_profile.h"
#include "document/fd3_doc.h"
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "dialogs/command_ids.h"
#include "shell/main_frame.h"
#include "dialogs/page_select_dlg.h"
#include "tests/browser/fake_board_source.h"
#include "tests/browser/view_fixture.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/shell/fresh_environment.h"
#include "tests/shell/wait_until.h"
#include "tests/support/test_env.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

namespace fs = std::filesystem;

namespace {

// Delivers one mouse event straight to the widget. sendEvent runs the handlers before it returns,
// so a test can check the board on the next line. The button argument names the one that changed,
// and buttons names those held once the event has happened.
void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers mods = {}) {
  QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, mods);
  QApplication::sendEvent(w, &event);
}
// The pressed button is passed twice, as the one that changed and as the one now held.
void press(QWidget* w, QPoint pos, Qt::KeyboardModifiers mods = {}, Qt::MouseButton b = Qt::LeftButton) {
  mouse(w, QEvent::MouseButtonPress, pos, b, b, mods);
}
// Qt reports a move with no changed button, so what makes a move part of a drag is the held
// button, left unless told otherwise.
void move(QWidget* w, QPoint pos, Qt::KeyboardModifiers mods = {}, Qt::MouseButtons b = Qt::LeftButton) {
  mouse(w, QEvent::MouseMove, pos, Qt::NoButton, b, mods);
}
// The released button no longer counts as held, hence NoButton for the second value.
void release(QWidget* w, QPoint pos, Qt::KeyboardModifiers mods = {}, Qt::MouseButton b = Qt::LeftButton) {
  mouse(w, QEvent::MouseButtonRelease, pos, b, Qt::NoButton, mods);
}

// Turns a board point into a viewport point by taking off the scroll position. With the board
// scrolled by (0, 200), board point (60, 250) lies at (60, 50) in the viewport.
QPoint client(const ThumbnailPaneWnd& board, QPoint boardPoint) {
  const board::Point s = board.scrollPosition();
  return boardPoint - QPoint(s.x, s.y);
}
// The result holds just for the present scroll position and tile place, so a test has to ask again
// after a drop or a scroll. The tile must exist, because its pointer is used without a check.
QPoint pictureCentre(const ThumbnailPaneWnd& board, int tile) {
  return client(board, board.Tile(tile)->PictureRect().center());
}

// A set makes the comparison independent of the order in which the board reports its selection.
std::set<int> selected(const ThumbnailPaneWnd& board) {
  const std::vector<int> v = board.SelectedEntryIndices();
  return {v.begin(), v.end()};
}

// Fixture for a board fed from recorded entries. A test first fills the source, then calls
// makeBoard, which creates tiles for the entries present at that moment. The board keeps a pointer
// to the source, and since a test's boards are locals they are gone before the fixture's members.
class BoardInteractionTest : public ::testing::Test {
 protected:
  void SetUp() override { source.folder = folder.path(); }
  // The source is set before a tile is added, because AddTile takes an entry index. Resizing,
  // showing and running pending events come before the tiles too, so that the viewport has its
  // real size when UpdateScrollExtent works out the scroll range at the end.
  std::unique_ptr<ThumbnailPaneWnd> makeBoard(QSize size = {600, 400}) {
    auto b = std::make_unique<ThumbnailPaneWnd>(nullptr, ThumbnailPaneWnd::kFolderBoard);
    b->SetSource(&source);
    b->ApplySettings(BoardSettings{});
    b->resize(size);
    b->show();
    QCoreApplication::processEvents();
    // The tile index equals the entry index. Entries added to the source after this loop get no
    // tile on this board.
    for (int i = 0; i < source.EntryCount(); ++i) b->AddTile(i, nullptr, nullptr);
    b->UpdateScrollExtent(1, 0);
    return b;
  }
  // Three single items side by side.
  std::unique_ptr<ThumbnailPaneWnd> threeTiles() {
    // Item numbers start at 1 and tile indices at 0, so number 1 is tile 0. The checks on
    // selection and drop targets use the index.
    source.addItem(1, "a", "bmp", {100, 10});
    source.addItem(2, "b", "bmp", {250, 10});
    source.addItem(3, "c", "bmp", {400, 10});
    return makeBoard();
  }

  testsupport::TempDir folder;
  FakeBoardSource source;
  platform::RecordingUserInteraction boxes;
};

// ---- selection ------------------------------------------------------------------

TEST_F(BoardInteractionTest, ClicksSelectByTheBoardsRules) {
  auto board = threeTiles();
  QWidget* vp = board->viewport();
  const Qt::KeyboardModifiers none;
  // The rows build on one another: each starts from the selection the row before it left.
  // Ctrl+Shift, for example, is tried on tile 0 while {2} is selected, and has to leave {2}.
  struct Step {
    const char* what;
    int tile;
    Qt::KeyboardModifiers mods;
    std::set<int> after;
  } steps[] = {
      {"plain click selects only that tile", 0, none, {0}},
      {"Ctrl adds", 1, Qt::ControlModifier, {0, 1}},
      {"Shift adds too", 2, Qt::ShiftModifier, {0, 1, 2}},
      {"Ctrl on a selected tile takes it away", 1, Qt::ControlModifier, {0, 2}},
      {"Shift on a selected tile takes it away", 0, Qt::ShiftModifier, {2}},
      {"Shift and Ctrl together are ignored", 0, Qt::ShiftModifier | Qt::ControlModifier, {2}},
      {"Ctrl again", 0, Qt::ControlModifier, {0, 2}},
      {"a plain click on one of several selected leaves only it", 2, none, {2}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const QPoint at = pictureCentre(*board, s.tile);
    // Press and release fall on the same point with no move between them, so no drag can begin and
    // the click rule decides the selection.
    press(vp, at, s.mods);
    release(vp, at, s.mods);
    EXPECT_EQ(selected(*board), s.after);
  }
  // Pressing a selected tile keeps the whole selection while the button is down.
  board->OnSelectAll();
  // Narrowing the selection has to wait for the release, because until then the press may still
  // become a drag of all three tiles.
  press(vp, pictureCentre(*board, 1));
  EXPECT_EQ(selected(*board), (std::set<int>{0, 1, 2}));
  release(vp, pictureCentre(*board, 1));
  EXPECT_EQ(selected(*board), (std::set<int>{1}));
  // A press on free space deselects everything.
  press(vp, {5, 300});
  release(vp, {5, 300});
  EXPECT_TRUE(selected(*board).empty());
}

// A drag goes through stages. The first move after the press sets up the dragged rectangles, a
// later move of one pixel merely arms a latch, and the move after that, or a single one of two
// pixels, makes the drag real. A release before that point counts as a click.
TEST_F(BoardInteractionTest, AOnePixelJiggleIsNoDragTheNextMoveIs) {
  auto board = threeTiles();
  QWidget* vp = board->viewport();
  board->SelectOnly(0);
  board->Tile(1)->SetSelected(true);
  const QPoint a = pictureCentre(*board, 0);
  const board::Point before = board->Tile(0)->anchor();

  press(vp, a);
  move(vp, a + QPoint(1, 0));  // begins the drag
  // There is one rectangle for each selected tile, even though the drag is not real yet.
  EXPECT_EQ(board->dragRectangles().size(), 2u);
  move(vp, a + QPoint(2, 0));  // one pixel: only the latch
  EXPECT_FALSE(board->isDragging());
  release(vp, a + QPoint(2, 0));
  EXPECT_TRUE(source.positionWrites.empty());
  EXPECT_EQ(selected(*board), (std::set<int>{0})) << "no drag: the click rule applies";

  // The click above left tile 0 alone selected, so tile 1 is added again to repeat the drag with
  // two tiles.
  board->Tile(1)->SetSelected(true);
  press(vp, a);
  move(vp, a + QPoint(1, 0));
  move(vp, a + QPoint(2, 0));
  EXPECT_FALSE(board->isDragging());
  move(vp, a + QPoint(3, 0));  // the move after the jiggle makes it real
  EXPECT_TRUE(board->isDragging());
  release(vp, a + QPoint(3, 0));
  // The drop stores its positions in a single call that covers both dragged tiles.
  ASSERT_EQ(source.positionWrites.size(), 1u);
  EXPECT_EQ(source.positionWrites[0].first.size(), 2u);
  // The distance counts from the move that began the drag, not from the press: it began at a + 1
  // and ended at a + 3, so the anchor moves 2 pixels.
  EXPECT_EQ(board->Tile(0)->anchor(), (board::Point{before.x + 2, before.y}));
  EXPECT_EQ(selected(*board), (std::set<int>{0, 1})) << "a drag keeps the selection";

  // Two pixels at once are a drag at the first counted move.
  press(vp, a);
  // Point a is now 2 pixels off the centre of the moved tile but still on its picture. The first
  // move begins the drag at (0, 1), and the next, at (0, 3), is two pixels from there, so no latch
  // step is needed.
  move(vp, a + QPoint(0, 1));
  move(vp, a + QPoint(0, 3));
  EXPECT_TRUE(board->isDragging());
  release(vp, a + QPoint(0, 3));
}

TEST_F(BoardInteractionTest, ADropOnASelectedTileIsAMoveAndOnAnotherTileAMerge) {
  auto board = threeTiles();
  QWidget* vp = board->viewport();
  QSignalSpy merges(board.get(), &ThumbnailPaneWnd::mergeRequested);
  board->SelectOnly(0);
  board->Tile(1)->SetSelected(true);
  const QPoint a = pictureCentre(*board, 0);
  const QPoint b = pictureCentre(*board, 1);
  press(vp, a);
  // The small first move begins the drag; the long one then carries the tiles to the target.
  move(vp, a + QPoint(5, 0));
  move(vp, b);
  EXPECT_EQ(board->dropTarget(), -1) << "selected tiles are never targets";
  release(vp, b);
  EXPECT_EQ(merges.count(), 0);
  ASSERT_EQ(source.positionWrites.size(), 1u);

  // The drop moved tiles 0 and 1, so the press point has to be worked out again. Both are still
  // selected and travel together, so tile 1 cannot take the drop in place of tile 2.
  const QPoint a2 = pictureCentre(*board, 0);
  const QPoint c = pictureCentre(*board, 2);
  press(vp, a2);
  move(vp, a2 + QPoint(5, 0));
  move(vp, c);
  EXPECT_EQ(board->dropTarget(), 2);
  release(vp, c);
  ASSERT_EQ(merges.count(), 1);
  EXPECT_EQ(merges.at(0).at(0).toInt(), 2);
  // The count is still the 1 left by the earlier drop.
  EXPECT_EQ(source.positionWrites.size(), 1u) << "a merge stores no dragged positions";
  EXPECT_EQ(board->dropTarget(), -1);
}

TEST_F(BoardInteractionTest, TheBandScrolls30PixelsPerMovePastTheEdgeAndStopsAtTheEnd) {
  // A column of tiles far taller than the board.
  for (int i = 0; i < 12; ++i) source.addItem(i + 1, "t" + std::to_string(i), "bmp", {60, 10 + 140 * i});
  // This tile, index 12, stands to the right of the band, whose edge is at x = 150. It checks that
  // the band picks by its width too and does not simply take whatever was scrolled past.
  source.addItem(99, "right", "bmp", {400, 10});
  auto board = makeBoard({500, 300});
  QWidget* vp = board->viewport();
  QScrollBar* bar = board->verticalScrollBar();
  // A range above 90 gives at least three full steps of 30 before the end, enough to see that the
  // step is constant.
  ASSERT_GT(bar->maximum(), 90);
  const int last = bar->maximum();

  press(vp, {5, 5});
  std::vector<int> positions;
  // The loop ends once the bar reaches its maximum. The bound of 100 moves keeps a board that
  // fails to scroll from looping forever.
  for (int i = 0; i < 100 && (positions.empty() || positions.back() < last); ++i) {
    move(vp, {150, vp->height() + 10});
    positions.push_back(bar->value());
  }
  // The last position is left out because the final step may be shorter than 30. With a maximum of
  // 1400, for example, positions 0 to 45 run from 30 to 1380 and the next one is 1400.
  for (size_t k = 0; k + 1 < positions.size(); ++k) EXPECT_EQ(positions[k], 30 * static_cast<int>(k + 1));
  EXPECT_EQ(positions.back(), last);
  move(vp, {150, vp->height() + 10});
  EXPECT_EQ(bar->value(), last) << "the end of the range stops the scrolling";
  // The band reaches from where it started, carried with the content.
  EXPECT_EQ(board->bandRect().top(), 5 - last);
  release(vp, {150, vp->height() + 10});
  // The first tiles have long left the viewport by now. They are still selected because the start
  // of the band moves with the content, so the band covers the whole column.
  std::set<int> column;
  for (int i = 0; i < 12; ++i) column.insert(i);
  EXPECT_EQ(selected(*board), column);

  // At the top, moving above the board scrolls back and stops at 0.
  press(vp, {5, 100});
  // A hundred moves of 30 pixels would go 3000 up, far past the top, so the value of 0 shows that
  // the position is held at the start of the range.
  for (int i = 0; i < 100; ++i) move(vp, {5, -10});
  EXPECT_EQ(bar->value(), 0);
  release(vp, {5, -10});
}

// ---- wheel and scroll codes -------------------------------------------------------

TEST(ThumbnailPaneScroll, CodesMoveThePositionWithinTheRange) {
  // The rows use a range of 0 to 500 and a page of 200. Codes 0 and 1 step by 30, code 3 by a
  // page, and 16 and 17 by the amount given, all held inside the range: 450 + 120 gives 500. Code
  // 4 limits the amount to the range, while code 5 hands back 600 as it came. Code 9 leaves the
  // position alone.
  struct Case {
    int code, position, amount, expected;
  } cases[] = {{0, 100, 0, 70},  {0, 10, 0, 0},      {1, 100, 0, 130}, {1, 490, 0, 500}, {2, 100, 0, 0},
               {3, 100, 0, 300}, {3, 400, 0, 500},   {4, 0, 600, 500}, {5, 0, 600, 600}, {6, 300, 0, 0},
               {7, 0, 0, 500},   {16, 100, 120, 0},  {16, 300, 120, 180}, {17, 450, 120, 500}, {9, 123, 0, 123}};
  for (const Case& c : cases) {
    // Code and position make one readable number for a failure message: code 16 at position 300
    // shows as 16300.
    SCOPED_TRACE(c.code * 1000 + c.position);
    EXPECT_EQ(ThumbnailPaneWnd::NewScrollPosition(c.code, c.position, 0, 500, 200, c.amount), c.expected);
  }
}

TEST_F(BoardInteractionTest, AWheelNotchPostsAScrollStepOf120) {
  for (int i = 0; i < 12; ++i) source.addItem(i + 1, "t" + std::to_string(i), "bmp", {60, 10 + 140 * i});
  auto board = makeBoard({500, 300});
  QSignalSpy steps(board.get(), &ThumbnailPaneWnd::scrollRequested);
  board->verticalScrollBar()->setValue(200);
  // An angle delta of 120 is one notch of an ordinary wheel in Qt, and a positive value scrolls
  // up.
  QWheelEvent up(QPointF(50, 50), QPointF(board->mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, 120),
                 Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(board->viewport(), &up);
  ASSERT_EQ(steps.count(), 1);
  EXPECT_EQ(steps.at(0).at(0).value<Qt::Orientation>(), Qt::Vertical);
  // Code 16 takes the amount off the position, which is why 200 becomes 80 once the posted step
  // has run.
  EXPECT_EQ(steps.at(0).at(1).toInt(), 16);
  EXPECT_EQ(steps.at(0).at(2).toInt(), 120);
  EXPECT_EQ(board->verticalScrollBar()->value(), 200) << "posted, not done at once";
  QCoreApplication::processEvents();
  EXPECT_EQ(board->verticalScrollBar()->value(), 80);

  // A board without a scroll bar ignores the wheel.
  FakeBoardSource few;
  few.folder = folder.path();
  few.addItem(1, "a", "bmp", {60, 10});
  // The board is declared after its source, so it is destroyed first and does not outlive the
  // pointer it holds. Its single tile fits the 500 x 300 window, so there is nothing to scroll.
  ThumbnailPaneWnd small(nullptr, ThumbnailPaneWnd::kFolderBoard);
  small.SetSource(&few);
  small.resize(500, 300);
  small.show();
  small.AddTile(0, nullptr, nullptr);
  small.UpdateScrollExtent(1, 0);
  QSignalSpy none(&small, &ThumbnailPaneWnd::scrollRequested);
  QApplication::sendEvent(small.viewport(), &up);
  EXPECT_EQ(none.count(), 0);
}


TEST_F(BoardInteractionTest, SelectingByDocumentBringsTheTileIntoViewWithAMargin) {
  for (int i = 0; i < 12; ++i) source.addItem(i + 1, "t" + std::to_string(i), "bmp", {60, 10 + 140 * i});
  auto board = makeBoard({500, 300});
  QScrollBar* bar = board->verticalScrollBar();
  // The arguments are the kind, 0 for a single item, and the item's number. Items were numbered
  // from 1, so number 9 is tile 8.
  board->SelectItemById(0, 9);  // below the client: its bottom comes to 10 px above the edge
  ThumbnailItemWnd* tile = board->Tile(8);
  // Anchor y is the top of the tile, and adding the caption rectangle's height gives its bottom.
  // Less the scroll position, that must lie 10 pixels above the lower edge, at 290 in a viewport
  // 300 high.
  EXPECT_EQ(tile->anchor().y + tile->GetCaptionRect().h - bar->value(), board->viewport()->height() - 10);
  EXPECT_EQ(selected(*board), (std::set<int>{8}));
  board->SelectItemById(0, 1);  // above: its top comes to 10
  // Tile 0 has its top at y = 10, so a margin of 10 puts the scroll position at exactly 0.
  EXPECT_EQ(bar->value(), 0);
  const int at = bar->value();
  // Kind 1 asks for a stack, and this board has none. A failed search must leave both the scroll
  // position and the earlier selection of tile 0 as they were.
  board->SelectItemById(1, 1);  // not on the board
  EXPECT_EQ(bar->value(), at);
  EXPECT_EQ(selected(*board), (std::set<int>{0}));
}

// ---- menus --------------------------------------------------------------------------

TEST_F(BoardInteractionTest, ThePaneMenuGreysWhatCannotRun) {
  const int sorts[] = {cmd::kSortTitle, cmd::kSortIssueDate, cmd::kSortModified, cmd::kSortAccessed};
  auto empty = makeBoard();
  bool clipboard = false;
  // The flag is captured by reference, so setting it later changes the answer for the next menu
  // built without replacing the callback.
  empty->commandAvailable = [&](int id) { return id == cmd::kPaste && clipboard; };
  auto menu = empty->BuildPaneMenu();
  // Arranging and selecting are grey because the board has no tiles; pasting is grey because the
  // callback says that nothing can be pasted.
  for (int id : {cmd::kArrangeEvenly, panecmd::kSelectAll, cmd::kPaste}) EXPECT_FALSE(MenuAction(*menu, id)->isEnabled()) << id;
  for (int id : sorts) EXPECT_FALSE(MenuAction(*menu, id)->isEnabled()) << id;
  EXPECT_TRUE(MenuAction(*menu, cmd::kAutoArrange)->isEnabled());
  EXPECT_FALSE(MenuAction(*menu, cmd::kAutoArrange)->isChecked());
  clipboard = true;
  EXPECT_TRUE(MenuAction(*empty->BuildPaneMenu(), cmd::kPaste)->isEnabled());

  // This fills the source that the empty board also uses, but that board made its tiles earlier
  // and so has none for the new entries.
  auto board = threeTiles();
  board->commandAvailable = [](int) { return false; };
  menu = board->BuildPaneMenu();
  for (int id : sorts) EXPECT_TRUE(MenuAction(*menu, id)->isEnabled()) << id;
  EXPECT_TRUE(MenuAction(*menu, panecmd::kSelectAll)->isEnabled());
  EXPECT_FALSE(MenuAction(*menu, cmd::kPaste)->isEnabled()) << "nothing copied";

  // A right click on free space deselects and opens it; its select all works.
  board->SelectOnly(1);
  std::vector<std::string> shown;
  // Stands in for showing the menu on screen: it notes the menu's name and returns the action that
  // the user would have chosen, which the board then carries out.
  board->menuRunner = [&](QMenu& m, QPoint) {
    shown.push_back(m.objectName().toStdString());
    return MenuAction(m, panecmd::kSelectAll);
  };
  // The deselection belongs to the press and the menu to the release. Checking between the two
  // matters, because the chosen command selects all the tiles again.
  press(board->viewport(), {5, 300}, {}, Qt::RightButton);
  EXPECT_TRUE(selected(*board).empty());
  release(board->viewport(), {5, 300}, {}, Qt::RightButton);
  EXPECT_EQ(shown, std::vector<std::string>{"ThumbRightClick Pane"});
  EXPECT_EQ(selected(*board), (std::set<int>{0, 1, 2}));
}

TEST(BoardMenus, TileMenusFollowKindAndSelection) {
  struct Case {
    const char* what;
    TileMenuState state;
    std::vector<int> enabled;
    std::vector<int> disabled;
  };
  // The states are built by copying and changing one or two fields, so a case differs from its
  // base in just what its description says. The default state stands for a single item that is the
  // whole selection.
  TileMenuState single;
  TileMenuState two = single;
  two.selectedCount = 2;
  TileMenuState stack;
  stack.stack = true;
  TileMenuState stacks = stack;
  stacks.selectedCount = 2;
  TileMenuState image = single;
  image.anyImageSelected = true;
  TileMenuState unavailable = two;
  unavailable.stackAvailable = false;
  unavailable.exportAvailable = false;
  // A case lists the commands that its rule decides; an action in neither list is not checked.
  // Stacking, for instance, is grey for one document and enabled for two, even when the menu
  // belongs to a stack.
  const Case cases[] = {
      {"one single item", single, {tilecmd::kRename, tilecmd::kProperties, tilecmd::kDelete},
       {tilecmd::kStack, tilecmd::kOcr, tilecmd::kRotateRight}},
      {"two selected, a single item's menu", two, {tilecmd::kStack, tilecmd::kDuplicate, tilecmd::kExport},
       {tilecmd::kRename, tilecmd::kProperties}},
      {"one stack", stack, {tilecmd::kUnstackOne, tilecmd::kUnstackAll, tilecmd::kReorderPages, tilecmd::kRenameDialog},
       {tilecmd::kStack}},
      {"two selected, a stack's menu", stacks, {tilecmd::kDuplicateAllPages, tilecmd::kStack},
       {tilecmd::kDuplicatePage, tilecmd::kUnstackOne, tilecmd::kUnstackAll, tilecmd::kReorderPages,
        tilecmd::kRenameDialog, tilecmd::kProperties}},
      {"an image", image, {tilecmd::kOcr, tilecmd::kRotateLeft, tilecmd::kRotateRight, tilecmd::kRotate180}, {}},
      {"commands without a handler", unavailable, {tilecmd::kDelete}, {tilecmd::kStack, tilecmd::kExport}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto menu = BuildTileMenu(c.state);
    for (int id : c.enabled) {
      // A missing action ends the test here, before the next line would use a null pointer.
      ASSERT_NE(MenuAction(*menu, id), nullptr) << std::hex << id;
      EXPECT_TRUE(MenuAction(*menu, id)->isEnabled()) << std::hex << id;
    }
    for (int id : c.disabled) {
      ASSERT_NE(MenuAction(*menu, id), nullptr) << std::hex << id;
      EXPECT_FALSE(MenuAction(*menu, id)->isEnabled()) << std::hex << id;
    }
  }
  // The application submenu: position 6, greyed without applications.
  auto menu = BuildTileMenu(single);
  // Position 6 counts from 0, and separators count too, since QMenu::actions() returns them with
  // the rest. Adding an entry above the submenu shifts it.
  QAction* launch = menu->actions().at(6);
  ASSERT_NE(launch->menu(), nullptr);
  EXPECT_EQ(launch->text(), QStringLiteral("アプリケーションの起動"));
  EXPECT_FALSE(launch->isEnabled());
  TileMenuState apps = single;
  apps.applications = {QStringLiteral("表計算"), QStringLiteral("メール")};
  menu = BuildTileMenu(apps);
  EXPECT_TRUE(menu->actions().at(6)->isEnabled());
  // Id 0xAF1 must lead to the second application, so the ids follow the order of the list.
  EXPECT_EQ(MenuAction(*menu, 0xAF1)->text(), QStringLiteral("メール"));
}

TEST_F(BoardInteractionTest, ARightClickSelectsTheTileAndItsMenuCommandsReachTheOwner) {
  auto board = threeTiles();
  QWidget* vp = board->viewport();
  // Makes tile 2 an image after the board was built, so the menu has to read the record when it
  // opens and not when the tile is made.
  source.records[2].item.ImageLevel = 1;
  board->SelectOnly(0);
  board->Tile(1)->SetSelected(true);
  QSignalSpy commands(board.get(), &ThumbnailPaneWnd::viewCommandRequested);
  QSignalSpy deletes(board.get(), &ThumbnailPaneWnd::deleteRequested);
  int chosen = tilecmd::kExport;
  std::vector<bool> ocrEnabled;
  // Notes the state of the text recognition command at each menu, so the length of the list also
  // tells how many menus were opened. The choice is read by reference and can change between
  // clicks.
  board->menuRunner = [&](QMenu& m, QPoint) {
    ocrEnabled.push_back(MenuAction(m, tilecmd::kOcr)->isEnabled());
    return MenuAction(m, chosen);
  };
  // An unselected tile becomes the only selected one.
  press(vp, pictureCentre(*board, 2), {}, Qt::RightButton);
  release(vp, pictureCentre(*board, 2), {}, Qt::RightButton);
  EXPECT_EQ(selected(*board), (std::set<int>{2}));
  ASSERT_EQ(commands.count(), 1);
  // The menu's own command id is translated to the frame's id before the signal goes out.
  EXPECT_EQ(commands.at(0).at(0).toInt(), cmd::kExport);
  // A selected tile keeps the selection.
  board->Tile(0)->SetSelected(true);
  chosen = tilecmd::kDelete;
  press(vp, pictureCentre(*board, 0), {}, Qt::RightButton);
  release(vp, pictureCentre(*board, 0), {}, Qt::RightButton);
  EXPECT_EQ(selected(*board), (std::set<int>{0, 2}));
  EXPECT_EQ(deletes.count(), 1);
  // The second menu was opened on tile 0, which is no image. The command is still enabled because
  // image tile 2 is part of the selection.
  EXPECT_EQ(ocrEnabled, (std::vector<bool>{true, true}));
  // Off the tile at the release: no menu.
  press(vp, pictureCentre(*board, 1), {}, Qt::RightButton);
  release(vp, {5, 300}, {}, Qt::RightButton);
  EXPECT_EQ(ocrEnabled.size(), 2u);
}

TEST_F(BoardInteractionTest, ThePageCountersMiddleChoosesAPageInTheDialog) {
  source.addStack(4, "束", 3, 1);
  for (int p = 1; p <= 3; ++p) {
    ItemInfo page;
    page.Title = "束の" + std::to_string(p) + "頁";
    page.Ext = "bmp";
    source.stackPages.push_back(page);
  }
  auto board = makeBoard();
  board->ArrangeItems(0, 1, 0);
  // Qt returns -1 when the list has no current item, so -2 can only mean that the dialog was not
  // run.
  int preselected = -2;
  QString name;
  // Plays the user inside the dialog: it notes the preselected row, picks the row at index 2,
  // which is page 3, and accepts. The stack starts on page 1, so row 0 has to be preselected.
  board->pageDialogRunner = [&](PageSelectDlg& dialog) {
    name = dialog.objectName();
    preselected = dialog.list()->indexOfTopLevelItem(dialog.list()->currentItem());
    dialog.list()->setCurrentItem(dialog.list()->topLevelItem(2));
    dialog.accept();
    return dialog.result();
  };
  // The rectangle is in board coordinates and is kept for the second click; client() converts it
  // each time. The offset of (50, 10) lands on the middle part of the counter.
  const QRect counter = board->Tile(0)->pageCounter().rect;
  QTest::mouseClick(board->viewport(), Qt::LeftButton, {}, client(*board, counter.topLeft() + QPoint(50, 10)));
  EXPECT_EQ(name, QStringLiteral("dlg10240"));
  EXPECT_EQ(preselected, 0);
  EXPECT_EQ(source.currentPages, std::vector<int>{3});
  EXPECT_EQ(board->Tile(0)->pageCounter().currentPage(), 3);

  // Cancel changes nothing.
  board->pageDialogRunner = [](PageSelectDlg&) { return int(QDialog::Rejected); };
  QTest::mouseClick(board->viewport(), Qt::LeftButton, {}, client(*board, counter.topLeft() + QPoint(50, 10)));
  // The size is still 1 from the first dialog, so cancelling stored no page.
  EXPECT_EQ(source.currentPages.size(), 1u);
}

// ---- the documents behind the board ---------------------------------------------------

class BoardOperationsTest : public BrowserViewFixture {
 protected:
  int tileOf(int kind, int number) const { return entryOf(kind, number); }
  // Opening a folder compacts its catalogue: numbers are looked up by title.
  int stackNo(const std::string& title) {
    // The method hides the base class's method of the same name, so the call must name the base
    // class; without that it would call itself without end. An unknown title is reported, but the
    // 0 is still returned.
    const int number = BrowserViewFixture::stackNo(title);
    EXPECT_NE(number, 0) << title;
    return number;
  }
  int itemNo(const std::string& title, const std::string& ext = "bmp") {
    const int number = BrowserViewFixture::itemNo(title, ext);
    EXPECT_NE(number, 0) << title;
    return number;
  }
  // Selecting index -1 clears the selection, after which the given (kind, number) pairs are added.
  // A document without a tile counts as a failure, but the others are still selected.
  void selectOnly(std::initializer_list<std::pair<int, int>> documents) {
    board->SelectOnly(-1);
    for (auto [kind, number] : documents) {
      if (ThumbnailItemWnd* tile = board->Tile(tileOf(kind, number)))
        tile->SetSelected(true);
      else
        ADD_FAILURE() << "no tile for " << kind << "/" << number;
    }
  }
  // Run after each change to the documents: there must be one tile for each entry, and tile i must
  // carry index i, so removals have to renumber the tiles that follow. The catalogue's own rules
  // are checked as well.
  void expectInStep() {
    EXPECT_EQ(board->tileCount(), document.EntryList().GetCount());
    for (int i = 0; i < board->tileCount(); ++i) EXPECT_EQ(board->Tile(i)->GetIndex(), i);
    EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(document.Database()));
  }
};

TEST_F(BoardOperationsTest, DroppingAAndBOnCWhileCAndC2ExistMakesC3) {
  {
    // The inner block ends the row writer before show() opens the folder.
    cataloguetest::CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "A"});
    rows.addItem({.itemNo = 2, .title = "B"});
    rows.addItem({.itemNo = 3, .title = "C"});
    rows.addStack(10, "C", 1);
    rows.addItem({.itemNo = 4, .title = "c1", .stackNo = 10, .pageNo = 1});
    rows.addItem({.itemNo = 5, .title = "c2", .stackNo = 10, .pageNo = 2});
    rows.addStack(11, "C(2)", 1);
    rows.addItem({.itemNo = 6, .title = "d1", .stackNo = 11, .pageNo = 1});
    rows.addItem({.itemNo = 7, .title = "d2", .stackNo = 11, .pageNo = 2});
  }
  show();
  ASSERT_EQ(board->tileCount(), 5);
  const int c = tileOf(0, 3);
  // Taken before the drop, because the tile of C disappears when it becomes a page and the new
  // stack has to stand at this place.
  const board::Point cAt = board->Tile(c)->anchor();
  selectOnly({{0, 1}, {0, 2}});
  // Dragged with the mouse from A onto C.
  QWidget* vp = board->viewport();
  const QPoint from = pictureCentre(*board, tileOf(0, 1));
  const QPoint to = pictureCentre(*board, c);
  press(vp, from);
  move(vp, from + QPoint(5, 5));
  move(vp, to);
  release(vp, to);

  int found = 0, stackNo = 0;
  // The return value tells whether the query ran, and found whether there is such a stack, so both
  // are checked.
  ASSERT_EQ(document.Database().FindStack("C(3)", found, stackNo), 0);
  ASSERT_TRUE(found);
  // The dragged items come first, in their order, and the item they were dropped on is the last
  // page.
  EXPECT_EQ(pageTitles(stackNo), (std::vector<std::string>{"A", "B", "C"}));
  StackInfo made;
  ASSERT_EQ(document.Database().GetStackInfo(stackNo, made), 0);
  EXPECT_EQ(made.CurPageNo, 1);
  EXPECT_EQ((board::Point{made.StackPosX, made.StackPosY}), cAt);
  EXPECT_EQ(made.LastModifiedDate, platform::todayYmd());
  const int index = tileOf(1, stackNo);
  ASSERT_GE(index, 0);
  // Three single items went and one stack came: 5 - 3 + 1 = 3.
  EXPECT_EQ(board->tileCount(), 3);
  EXPECT_EQ(selected(*board), (std::set<int>{index}));
  EXPECT_EQ(board->Tile(index)->upperCaption().text(), QStringLiteral("C(3)"));
  expectInStep();
}

// The number goes on the longest title too: the title gives way to it, and
// the stack is made without a word.
TEST_F(BoardOperationsTest, DroppingOnAnItemOfTheLongestTakenTitleCutsItForTheNumber) {
  // 200 characters is the length the title may have, and a stack already uses this one, so the new
  // stack needs a number.
  const std::string longest(200, 'c');
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "A"});
    rows.addItem({.itemNo = 3, .title = longest});
    rows.addStack(10, longest, 1);
    rows.addItem({.itemNo = 4, .title = "c1", .stackNo = 10, .pageNo = 1});
    rows.addItem({.itemNo = 5, .title = "c2", .stackNo = 10, .pageNo = 2});
  }
  show();
  ASSERT_EQ(board->tileCount(), 3);
  selectOnly({{0, itemNo("A")}});
  ops->MergeIntoStack(tileOf(0, itemNo(longest)));
  // Google Test evaluates the streamed text only when the check fails, so front() is not reached
  // while the list is empty.
  EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text;
  int found = 0, stackNo = 0;
  // The suffix "(2)" takes 3 characters, so the title is cut to 197 to stay at 200.
  ASSERT_EQ(document.Database().FindStack(std::string(197, 'c') + "(2)", found, stackNo), 0);
  ASSERT_TRUE(found);
  // The cut applies to the stack's title; the page keeps its full one.
  EXPECT_EQ(pageTitles(stackNo), (std::vector<std::string>{"A", longest}));
  EXPECT_EQ(board->tileCount(), 2);
  expectInStep();
}

// Records, whenever a box is shown, how many entries and tiles there are.
class CountsAtEachBox : public platform::RecordingUserInteraction {
 public:
  // Keeps references, so the document and the board must outlive this object.
  CountsAtEachBox(const CFD3Doc& document, const ThumbnailPaneWnd& board) : document_(document), board_(board) {}
  platform::Answer messageBox(const std::string& text, const std::string& caption, platform::Buttons buttons,
                              platform::Icon icon) override {
    // Counted before the call is passed on, so the numbers show the state at the moment the box
    // appears. The base class still records the text and supplies the answer.
    counts.push_back({document_.EntryList().GetCount(), board_.tileCount()});
    return RecordingUserInteraction::messageBox(text, caption, buttons, icon);
  }
  std::vector<std::pair<int, int>> counts;

 private:
  const CFD3Doc& document_;
  const ThumbnailPaneWnd& board_;
};

TEST_F(BoardOperationsTest, ACatalogueFailureInAMergeIsShownBesideTheEntriesAsTheyStood) {
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "A"});
    rows.addItem({.itemNo = 2, .title = "B"});
    rows.addItem({.itemNo = 3, .title = "C"});
    // The stack is made, but its current page cannot be stored after it.
    rows.db().executeScript(
        "CREATE TRIGGER refuse_current_page BEFORE UPDATE OF CurPageNo ON StackMST "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  }
  show();
  ASSERT_EQ(board->tileCount(), 3);
  // Created after show(), once the board exists, so it sees just the boxes of the merge.
  CountsAtEachBox boxesNow(document, *board);
  selectOnly({{0, 1}, {0, 2}});
  ops->MergeIntoStack(tileOf(0, 3));
  ASSERT_EQ(boxesNow.counts.size(), 1u) << ::testing::PrintToString(boxesNow.texts());
  // The catalogue already holds the new stack at this point, but the three old entries and tiles
  // must still be there while the message is up.
  EXPECT_EQ(boxesNow.counts[0], (std::pair<int, int>{3, 3})) << "told before the entries change";
  // Then the entries are as the catalogue is: the stack was made.
  int found = 0, stackNo = 0;
  ASSERT_EQ(document.Database().FindStack("C", found, stackNo), 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(pageTitles(stackNo), (std::vector<std::string>{"A", "B", "C"}));
  // After the message the entries are read again, and the three items have become one stack in
  // spite of the error.
  EXPECT_EQ(document.EntryList().GetCount(), 1);
  EXPECT_EQ(board->tileCount(), 1);
  EXPECT_EQ(selected(*board), (std::set<int>{tileOf(1, stackNo)}));
}

TEST_F(BoardOperationsTest, StackingTheSelectionTakesTheStacksTitle) {
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "A"});
    rows.addStack(10, "T", 1);
    rows.addItem({.itemNo = 4, .title = "t1", .stackNo = 10, .pageNo = 1});
    rows.addItem({.itemNo = 5, .title = "t2", .stackNo = 10, .pageNo = 2});
  }
  show();
  board->OnSelectAll();
  view->OnEditStack();
  ASSERT_EQ(board->tileCount(), 1);
  const DisplayEntry* e = document.EntryList().GetAt(0);
  ASSERT_TRUE(e->isStack());
  EXPECT_EQ(e->title, "T");
  // Item A and the two pages of T make three pages.
  EXPECT_EQ(pageTitles(e->number).size(), 3u);
  expectInStep();
}

// Pages taken out of a stack, and a duplicate, stand stepped 20 px right and
// down from the document they came from: the page taken out at (+20, +20);
// of a two-page stack the other page at the stack's own place; page p of a
// split stack at +20 (p - 1) each way, page 1 on top; a copy at (+20, +20).
// Each tile stands where its position is stored.
TEST_F(BoardOperationsTest, PagesOutOfAStackAndCopiesStandTwentyPixelsApart) {
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addStack(10, "三頁", 3);
    for (int p = 1; p <= 3; ++p) rows.addItem({.itemNo = p, .title = "s" + std::to_string(p), .stackNo = 10, .pageNo = p});
    rows.addStack(20, "二頁", 2);
    for (int p = 1; p <= 2; ++p) rows.addItem({.itemNo = 10 + p, .title = "t" + std::to_string(p), .stackNo = 20, .pageNo = p});
    rows.addStack(30, "四頁", 1);
    for (int p = 1; p <= 4; ++p) rows.addItem({.itemNo = 20 + p, .title = "u" + std::to_string(p), .stackNo = 30, .pageNo = p});
    rows.addItem({.itemNo = 40, .title = "single"});
  }
  touch("single.bmp");
  show();
  FolderDatabase& db = document.Database();
  // Reads the position from the catalogue, not from the tile, so that the two can be compared
  // further down.
  const auto stored = [&](const std::string& title) {
    ItemInfo item;
    EXPECT_EQ(db.GetItemInfo(itemNo(title), item), 0) << title;
    return board::Point{item.SingleItemPosX, item.SingleItemPosY};
  };
  const auto stackAt = [&](const std::string& title) {
    StackInfo s;
    EXPECT_EQ(db.GetStackInfo(stackNo(title), s), 0);
    return board::Point{s.StackPosX, s.StackPosY};
  };
  const auto itemAt = [&](const std::string& title) { return stored(title); };

  // One change to the documents. The origin and the action are functions, because the numbers must
  // be looked up when the step runs: earlier steps may have dissolved a stack or added items.
  struct Step {
    const char* name;
    std::function<board::Point()> origin;  // the document's place before the step
    std::function<void()> run;
    std::vector<std::pair<std::string, board::Point>> pages;  // title, offset from the origin
    std::set<std::string> selected;
    bool selectionLookedAt = true;
  };
  const std::vector<Step> steps = {
      {"one page out of three, the current page 3", [&] { return stackAt("三頁"); },
       [&] { ops->UnstackOne(tileOf(1, stackNo("三頁"))); }, {{"s3", {20, 20}}}, {"s3"}},
      {"one page out of two, the current page 2: the stack dissolves", [&] { return stackAt("二頁"); },
       [&] { ops->UnstackOne(tileOf(1, stackNo("二頁"))); }, {{"t1", {0, 0}}, {"t2", {20, 20}}}, {"t2"}},
      {"all four pages", [&] { return stackAt("四頁"); }, [&] { ops->UnstackAll(tileOf(1, stackNo("四頁"))); },
       {{"u1", {0, 0}}, {"u2", {20, 20}}, {"u3", {40, 40}}, {"u4", {60, 60}}}, {"u1", "u2", "u3", "u4"}},
      {"a copy of a single item", [&] { return itemAt("single"); },
       [&] {
         selectOnly({{0, itemNo("single")}});
         ops->DuplicateSelected();
       },
       {{"singleのコピー", {20, 20}}}, {}, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Must be read before the step runs, since a stack that dissolves takes its stored position
    // with it.
    const board::Point origin = step.origin();
    step.run();
    QCoreApplication::processEvents();
    for (const auto& [title, offset] : step.pages) {
      // With a stack at (100, 50), page u3 has the offset (40, 40) and so must stand at (140, 90),
      // both in the catalogue and on the board.
      const board::Point expected{origin.x + offset.x, origin.y + offset.y};
      EXPECT_EQ(stored(title), expected) << title;
      const ThumbnailItemWnd* tile = board->Tile(tileOf(0, itemNo(title)));
      ASSERT_NE(tile, nullptr) << title;
      EXPECT_EQ(tile->anchor(), expected) << title;
    }
    if (step.selectionLookedAt) {
      std::set<int> tiles;
      for (const std::string& title : step.selected) tiles.insert(tileOf(0, itemNo(title)));
      EXPECT_EQ(selected(*board), tiles);
    }
    expectInStep();
  }
  // The stack that gave one page shows the page before it.
  StackInfo after;
  ASSERT_EQ(db.GetStackInfo(stackNo("三頁"), after), 0);
  EXPECT_EQ(after.PageCount, 2);
  // Page 3 was the current one and has been taken out, so the stack falls back to page 2, now its
  // last.
  EXPECT_EQ(after.CurPageNo, 2);
  EXPECT_EQ(after.LastAccessedDate, platform::todayYmd());
  EXPECT_EQ(board->Tile(tileOf(1, stackNo("三頁")))->pageCounter().currentPage(), 2);
  // Page 1 of the split stack lies on top of its pages.
  const QPoint u1 = pictureCentre(*board, tileOf(0, itemNo("u1")));
  // The pages are just 20 pixels apart and overlap, so the centre of u1 also lies under its
  // neighbours. TileAt returns the tile on top.
  EXPECT_EQ(board->TileAt(u1), board->Tile(tileOf(0, itemNo("u1"))));

  // Both unstack requests leave a single item alone.
  const int count = board->tileCount();
  ops->UnstackOne(tileOf(0, itemNo("single")));
  ops->UnstackAll(tileOf(0, itemNo("single")));
  EXPECT_EQ(board->tileCount(), count);
}

TEST_F(BoardOperationsTest, UnstackingAllWithAutomaticArrangementKeepsPageOrder) {
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addItem({.itemNo = 40, .title = "before"});
    rows.addStack(30, "四頁", 1);
    for (int p = 1; p <= 4; ++p) rows.addItem({.itemNo = 20 + p, .title = "u" + std::to_string(p), .stackNo = 30, .pageNo = p});
    rows.addItem({.itemNo = 41, .title = "after"});
  }
  show();
  // Works on a copy of the current settings, so that nothing but automatic arrangement changes.
  BoardSettings settings = board->settings();
  settings.autoSort = 1;
  board->ApplySettings(settings);
  board->ArrangeItems(ThumbnailPaneWnd::kSortVisual, 1, 0);
  // The order is noted after arranging and before the split. An order of X, stack, Y should turn
  // into X, u1, u2, u3, u4, Y, with the neighbours where they were.
  std::vector<int> before;
  for (int i = 0; i < board->tileCount(); ++i) before.push_back(document.EntryList().GetAt(i)->number);
  const int four = stackNo("四頁");
  ops->UnstackAll(tileOf(1, four));
  std::vector<int> order;
  for (int i = 0; i < board->tileCount(); ++i) order.push_back(document.EntryList().GetAt(i)->number);
  std::vector<int> expected;
  for (int n : before) {
    if (n == four) {
      for (int p = 1; p <= 4; ++p) expected.push_back(itemNo("u" + std::to_string(p)));
    } else {
      expected.push_back(n);
    }
  }
  EXPECT_EQ(order, expected);
  expectInStep();
}

TEST_F(BoardOperationsTest, DeleteMovesToTheTrashAndShiftDeletesForGood) {
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "a", .ext = "doc"});
    rows.addItem({.itemNo = 2, .title = "b", .ext = "doc"});
    rows.addStack(10, "束", 1);
    rows.addItem({.itemNo = 3, .title = "p1", .ext = "bmp", .stackNo = 10, .pageNo = 1});
    rows.addItem({.itemNo = 4, .title = "p2", .ext = "bmp", .stackNo = 10, .pageNo = 2});
  }
  for (const char* f : {"a.doc", "a.doc.TXT", "b.doc", "p1.bmp", "p2.bmp"}) touch(f);
  show();
  // Looked up once, after the folder was opened. The deletions below do not renumber the rest, so
  // bNo still finds its item at the end.
  const int aNo = itemNo("a", "doc"), bNo = itemNo("b", "doc"), p1 = itemNo("p1"), bundle = stackNo("束");
  ItemInfo a;
  ASSERT_EQ(document.Database().GetItemInfo(aNo, a), 0);
  // Tells the catalogue that a.doc has a text file beside it, a.doc.TXT, which must go to the
  // trash together with the document. The mask limits the write to this field.
  a.TextExt = "TXT";
  ASSERT_EQ(document.Database().SetItemInfo(a, fieldmask::kItemTextExt), 0);
  // The trash layout of Linux desktops: deleted files lie in Trash/files below the user's data
  // folder, here the test's own share folder.
  const std::string trash = home.file("share") + "/Trash/files/";

  // Nothing selected: a notice, nothing else.
  board->SelectOnly(-1);
  ops->DeleteSelected(false);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "文書が選択されていません。");
  // Cancel keeps everything.
  boxes.script({platform::Answer::Cancel});
  selectOnly({{0, aNo}, {1, bundle}});
  ops->DeleteSelected(false);
  EXPECT_EQ(boxes.texts().back(), "文書をごみ箱に移動します。\nよろしいですか？");
  EXPECT_EQ(board->tileCount(), 3);

  // No new selection is made here: cancelling left the item and the stack selected, and this run
  // deletes them.
  boxes.script({platform::Answer::Ok});
  ops->DeleteSelected(false);
  // Deleting the stack takes the files of both its pages, and deleting the item takes its text
  // file too.
  for (const char* f : {"a.doc", "a.doc.TXT", "p1.bmp", "p2.bmp"}) {
    EXPECT_FALSE(fs::exists(folder + "/" + f)) << f;
    EXPECT_TRUE(fs::exists(trash + f)) << f;
  }
  ItemInfo gone;
  EXPECT_NE(document.Database().GetItemInfo(aNo, gone), 0);
  EXPECT_NE(document.Database().GetItemInfo(p1, gone), 0);
  EXPECT_EQ(board->tileCount(), 1);
  expectInStep();

  // Shift: for good, not in the trash.
  boxes.script({platform::Answer::Ok});
  selectOnly({{0, bNo}});
  // True deletes for good, so the file must be missing from the folder and from the trash as well.
  ops->DeleteSelected(true);
  EXPECT_EQ(boxes.texts().back(), "文書を削除します。\nよろしいですか？");
  EXPECT_FALSE(fs::exists(folder + "/b.doc"));
  EXPECT_FALSE(fs::exists(trash + "b.doc"));
  EXPECT_EQ(board->tileCount(), 0);
  expectInStep();
}

TEST_F(BoardOperationsTest, OpeningUsesTheViewerForImagesAndTheDesktopOtherwise) {
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "memo", .ext = "txt"});
    rows.addItem({.itemNo = 2, .title = "gone", .ext = "txt"});
    rows.addItem({.itemNo = 3, .title = "page", .ext = "bmp"});
    rows.addItem({.itemNo = 4, .title = "tool", .ext = "sh"});
  }
  touch("memo.txt");
  touch("page.bmp");
  // Written by hand to give it the content of a script. No file is made for "gone", so that
  // opening it meets a missing file.
  std::ofstream(folder + "/tool.sh") << "#!/bin/sh\necho hi\n";
  show();
  const int memoNo = itemNo("memo", "txt"), goneNo = itemNo("gone", "txt"), pageNo = itemNo("page"),
            toolNo = itemNo("tool", "sh");
  // The image level decides the way a document opens: 0 goes to the desktop, 1 to the viewer. It
  // is set here so that the test does not depend on what opening the folder found out.
  for (int number : {memoNo, goneNo, toolNo}) {
    ItemInfo item;
    ASSERT_EQ(document.Database().GetItemInfo(number, item), 0);
    item.ImageLevel = 0;
    ASSERT_EQ(document.Database().SetItemInfo(item, fieldmask::kItemImageLevel), 0);
  }
  ItemInfo image;
  ASSERT_EQ(document.Database().GetItemInfo(pageNo, image), 0);
  image.ImageLevel = 1;
  ASSERT_EQ(document.Database().SetItemInfo(image, fieldmask::kItemImageLevel), 0);

  // Records the programs that would be started instead of starting them.
  RecordedProgramStarts urls;
  platform::setFixedNowForTests(QDateTime(QDate(2026, 12, 24), QTime(9, 0)));
  ops->OpenItem(tileOf(0, memoNo));
  ASSERT_EQ(urls.starts().size(), 1u);
  EXPECT_EQ(urls.starts()[0].arguments, QStringList{QString::fromStdString(folder + "/memo.txt")});
  ItemInfo memo;
  ASSERT_EQ(document.Database().GetItemInfo(memoNo, memo), 0);
  // The date is stored as one number, year * 10000 + month * 100 + day, taken from the clock fixed
  // above.
  EXPECT_EQ(memo.LastAccessedDate, 20261224);

  ops->OpenItem(tileOf(0, goneNo));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "ファイルを発見できません");
  EXPECT_EQ(boxes.shown()[0].caption, "アプリケーションの起動");
  ops->OpenItem(tileOf(0, toolNo));
  EXPECT_EQ(boxes.texts().back(), "このファイルは単独起動できません");
  EXPECT_EQ(urls.starts().size(), 1u) << "a script is never started";

  // An image goes to the viewer; without one nothing happens.
  ops->OpenItem(tileOf(0, pageNo));
  EXPECT_EQ(urls.starts().size(), 1u);
  std::vector<std::pair<int, int>> viewed;
  // The opener gets the entry's index on the board, not the item number, and the page, which is 1
  // for a single item.
  view->SetViewerOpener([&](int entry, int page) {
    viewed.emplace_back(entry, page);
    return true;
  });
  ops->OpenItem(tileOf(0, pageNo));
  EXPECT_EQ(viewed, (std::vector<std::pair<int, int>>{{tileOf(0, pageNo), 1}}));
  // Gives the real clock back, so that later tests do not run at the fixed time.
  platform::setFixedNowForTests(std::nullopt);
}


// The browser's menu commands on the board, in the frame: each is enabled by
// its rule, and those without an operation yet stay disabled.
TEST_F(BoardOperationsTest, TheFramesCommandsFollowTheBoardsSelection) {
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "A"});
    rows.addItem({.itemNo = 2, .title = "B"});
    rows.addStack(10, "束", 1);
    rows.addItem({.itemNo = 3, .title = "p1", .stackNo = 10, .pageNo = 1});
    rows.addItem({.itemNo = 4, .title = "p2", .stackNo = 10, .pageNo = 2});
  }
  OpenAppProfile()->setValue(BrowserKey(QStringLiteral("DesktopHistory0")), QString::fromStdString(root));
  auto frame = std::make_unique<CMainFrame>();
  frame->PreCreateWindow();
  ASSERT_TRUE(frame->OnCreate());
  // The frame is the view's Qt parent and deletes it, so the test frees just the frame. The view
  // gets its document and its frame before its first update.
  auto* v = new CFD3View(frame.get());
  frame->SetDocument(&document);
  v->AttachDocument(&document);
  v->AttachToFrame(frame.get());
  v->OnInitialUpdate();
  // Connected before the frame is shown, so the signal cannot be missed. The folder is chosen only
  // after it has come, once the frame has finished restoring its state.
  bool restored = false;
  QObject::connect(frame.get(), &CMainFrame::restoredAfterStart, [&restored] { restored = true; });
  frame->show();
  ASSERT_TRUE(waitUntil([&] { return restored; }));
  ASSERT_EQ(v->SelectFolderInTree(folder), 1);
  // Points the fixture's board at the pane inside this frame, since tileOf and the checks below
  // have to speak of the same tiles.
  board = v->GetThumbnailPane();
  const auto enabled = [&](int id) { return frame->Action(id) && frame->Action(id)->isEnabled(); };

  board->SelectOnly(tileOf(0, itemNo("A")));
  board->Tile(tileOf(0, itemNo("B")))->SetSelected(true);
  // The tile was selected directly, so the signal is sent by hand to make the frame work out its
  // commands for two documents.
  emit board->selectionChanged();
  for (int id : {cmd::kDelete, cmd::kSelectAll, cmd::kStack}) EXPECT_TRUE(enabled(id)) << std::hex << id;
  EXPECT_TRUE(enabled(cmd::kDuplicate));
  for (int id : {cmd::kUnstackOne, cmd::kUnstackAll, cmd::kFileOpen, cmd::kRename, cmd::kReorderPages})
    EXPECT_FALSE(enabled(id)) << std::hex << id;
  auto menu = board->BuildTileMenu(tileOf(0, itemNo("A")));
  EXPECT_TRUE(MenuAction(*menu, tilecmd::kStack)->isEnabled());
  EXPECT_TRUE(MenuAction(*menu, tilecmd::kDuplicate)->isEnabled());

  board->SelectOnly(tileOf(1, stackNo("束")));
  for (int id : {cmd::kUnstackOne, cmd::kUnstackAll, cmd::kFileOpen, cmd::kReorderPages, cmd::kDuplicate})
    EXPECT_TRUE(enabled(id)) << std::hex << id;
  EXPECT_TRUE(enabled(cmd::kRename)) << "a stack's titles change in the title dialog";
  EXPECT_FALSE(enabled(cmd::kStack));
  menu = board->BuildTileMenu(tileOf(1, stackNo("束")));
  EXPECT_TRUE(MenuAction(*menu, tilecmd::kRenameDialog)->isEnabled());
  EXPECT_TRUE(MenuAction(*menu, tilecmd::kUnstackAll)->isEnabled());
  EXPECT_TRUE(MenuAction(*menu, tilecmd::kReorderPages)->isEnabled());
  EXPECT_TRUE(MenuAction(*menu, tilecmd::kDuplicatePage)->isEnabled());

  frame->RunCommand(cmd::kSelectAll);
  EXPECT_EQ(board->SelectedCount(), 3);
  // The tile menu's stack command goes through the frame, posted.
  board->OnTileCommand(tilecmd::kStack, 0);
  // The command is posted, so the three tiles are still there right after the call and the test
  // has to wait for the single stack.
  EXPECT_EQ(board->tileCount(), 3);
  ASSERT_TRUE(waitUntil([&] { return board->tileCount() == 1; }));
  EXPECT_EQ(document.EntryList().GetAt(0)->title, "束");
  frame->RunCommand(cmd::kUnstackAll);
  // The merged stack holds A, B and the two pages of 束, so splitting it gives four tiles.
  EXPECT_EQ(board->tileCount(), 4);
  EXPECT_EQ(board->SelectedCount(), 4);
  // The frame and its view go before the fixture's document, which both of them use.
  frame->close();
  frame.reset();
}

TEST_F(BoardOperationsTest, ADocumentWhoseRecordsCannotBeReadIsNotDeleted) {
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "a", .ext = "doc"});
  }
  touch("a.doc");
  show();
  // The row went away behind the board's back.
  DissolvedStack dissolved;
  ASSERT_EQ(document.Database().UnregisterItem(itemNo("a", "doc"), dissolved), 0);
  board->OnSelectAll();
  boxes.script({platform::Answer::Ok});
  ops->DeleteSelected(true);
  EXPECT_TRUE(fs::exists(folder + "/a.doc")) << "a file is never deleted without its record";
  // Nothing was deleted, so the tile and the entry stay as well.
  EXPECT_EQ(board->tileCount(), 1);
  EXPECT_EQ(document.EntryList().GetCount(), 1);
}

}  // namespace

