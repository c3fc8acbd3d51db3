// The annotation windows: taking hold of a box with the annotation tool
// (select, move, resize, delete), its context menu, editing its text in
// place, and the region tools that act on a rubber band.

#include "viewer/ann_box_wnd.h"

#include "catalogue/folder_database.h"
#include "document/page_edits.h"
#include "platform/user_interaction.h"
#include "dialogs/image_ctrl.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_env.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/annotation_tools.h"
#include "viewer/image_view.h"
#include "viewer/viewer_commands.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Opens a page in a real ImageView over a temporary catalogue folder, so that each test can send
// mouse, key and command events to annotation windows and read the result back from
// view.annotations().
class AnnBoxWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cataloguetest::makeCatalogueFolder(folder);
    cataloguetest::CatalogueRows rows(folder);
    rows.addItem(cataloguetest::ItemRow{1, "page"});
    // The folder and its item row are made before the database is opened on them.
    ASSERT_EQ(db.OpenFolder(folder, false), 0);
    ASSERT_TRUE(viewertest::writeQtImage(viewertest::japanesePage(500, 400), folder + "/page.png", "png", 200));
    QDir().mkpath(QString::fromStdString(temp.file("tmp")));
    view.SetWorkFolder(temp.file("tmp"));
    // The view is given a bare pointer, so the edits object is created first and stays owned by
    // the fixture.
    edits = std::make_unique<PageEdits>(db, folder);
    view.SetPageEdits(edits.get());
    view.resize(640, 520);
    view.show();
    view.LoadImage(folder, viewertest::pageItem());
    ASSERT_TRUE(view.hasImage());
    // At 100 percent a drag of n screen pixels is n image pixels, which the expected rectangles in
    // the tests count on.
    view.SetZoom(ImageView::kHundredPercentStep);
  }
  // The choosers are set on the class, not on a window, and may hold references to a test's
  // locals. Without this reset the next test would inherit a callback into a finished one.
  void TearDown() override {
    AnnBoxWnd::SetColorChooser({});
    AnnBoxWnd::SetFontChooser({});
  }
  // A box added and saved, so that the page starts unchanged.
  AnnBoxWnd* added(const AnnBox& box) {
    // Saving lowers the changed flag, so a later annotationChanged() can only come from what the
    // test itself does.
    const int index = view.AddAnnotation(box);
    view.Save();
    EXPECT_FALSE(view.annotationChanged());
    return view.annotationWindow(index);
  }
  // Maps at the moment of the call. A box window moves and grows during a test, so a local point
  // must not be kept from one event to the next.
  QPoint local(AnnBoxWnd* w, QPoint viewport) const { return w->mapFrom(view.viewport(), viewport); }
  // The index is not checked; it is the order in which the boxes were added.
  QRect rectOf(int index) const { return view.annotations()[static_cast<std::size_t>(index)].rect(); }
  // A press, one move and a release, all given in viewport pixels.
  void drag(AnnBoxWnd* w, QPoint from, QPoint to) {
    // The release point is mapped again after the move, because the window may already have
    // followed the pointer by then.
    QTest::mousePress(w, Qt::LeftButton, {}, local(w, from));
    QTest::mouseMove(w, local(w, to));
    QTest::mouseRelease(w, Qt::LeftButton, {}, local(w, to));
  }

  // Members are built in this order and destroyed in reverse: folder needs temp, and the view goes
  // before the edits and the database it works with.
  platform::RecordingUserInteraction boxes;
  testsupport::TempDir temp;
  std::string folder = temp.file("folder");
  FolderDatabase db;
  std::unique_ptr<PageEdits> edits;  // before the view, which uses it
  ImageView view;
};

TEST_F(AnnBoxWndTest, TheAnnotationToolSelectsMovesAndResizesABox) {
  AnnBoxWnd* memo = added(viewertest::annBox(0, QRect(100, 100, 120, 80)));
  AnnBoxWnd* mark = added(viewertest::annBox(1, QRect(300, 200, 100, 60)));
  ASSERT_TRUE(memo && mark);
  EXPECT_EQ(memo->geometry(), view.ImageToClientRect(QRect(100, 100, 120, 80)));
  view.OnCommand(vcmd::kSelectAnnotationsButton);

  // A click selects one box (its handles show), another click the other.
  const QPoint inMemo = view.ImageToClientRect(QRect(150, 130, 1, 1)).topLeft();
  QTest::mouseClick(memo, Qt::LeftButton, {}, local(memo, inMemo));
  EXPECT_TRUE(memo->selected());
  EXPECT_TRUE(memo->frameShown());
  // Selecting widens the window by 6 pixels on each side for the frame and handles; the box stored
  // in the annotation stays as it was.
  EXPECT_EQ(memo->geometry(), view.ImageToClientRect(QRect(100, 100, 120, 80)).adjusted(-6, -6, 6, 6));
  QTest::mouseClick(mark, Qt::LeftButton, {}, local(mark, view.ImageToClientRect(QRect(350, 230, 1, 1)).topLeft()));
  EXPECT_FALSE(memo->selected());
  EXPECT_TRUE(mark->selected());
  // Selecting a box is not an edit and must not make the page need saving.
  EXPECT_FALSE(view.annotationChanged());

  // Dragging the middle moves it, by image pixels at the zoom in force.
  drag(memo, inMemo, inMemo + QPoint(30, 20));
  // The box moves by the drag, 100 + 30 and 100 + 20, and keeps its size.
  EXPECT_EQ(rectOf(0), QRect(130, 120, 120, 80));
  EXPECT_TRUE(view.annotationChanged());
  view.SetZoom(14);  // 200 percent
  EXPECT_EQ(memo->geometry(), view.ImageToClientRect(rectOf(0)).adjusted(-6, -6, 6, 6));
  const QPoint middle = view.ImageToClientRect(QRect(180, 160, 1, 1)).topLeft();
  // At 200 percent, 40 right and 20 up on the screen are 20 and 10 image pixels, taking (130, 120)
  // to (150, 110).
  drag(memo, middle, middle + QPoint(40, -20));
  EXPECT_EQ(rectOf(0), QRect(150, 110, 120, 80));
  // Back to one screen pixel per image pixel, so that the sizes below can be added up directly.
  view.SetZoom(ImageView::kHundredPercentStep);

  // A corner resizes it, never below 17 x 17 on the screen.
  ASSERT_TRUE(memo->selected());
  // The window's corner is 6 pixels outside the box, so 2 pixels in from it lands on the handle, 4
  // outside the box.
  const QPoint corner = memo->geometry().bottomRight() - QPoint(2, 2);
  drag(memo, corner, corner + QPoint(25, 15));
  EXPECT_EQ(rectOf(0).topLeft(), QPoint(150, 110));
  // The grabbed corner goes to the pointer (which sat on the handle, 4 px outside the box).
  EXPECT_EQ(rectOf(0).size(), QSize(120 + 4 + 25, 80 + 4 + 15));
  const QPoint topLeft = memo->geometry().topLeft() + QPoint(2, 2);
  // Drags the top left corner far past the opposite one. The size stops at 17 x 17 instead of
  // turning inside out, and the bottom right corner stays at (298, 208).
  drag(memo, topLeft, topLeft + QPoint(400, 400));
  EXPECT_EQ(rectOf(0).size(), QSize(17, 17));
  EXPECT_EQ(rectOf(0).bottomRight(), QPoint(150 + 149 - 1, 110 + 99 - 1));
}

TEST_F(AnnBoxWndTest, OtherToolsPassTheMouseToTheView) {
  AnnBoxWnd* memo = added(viewertest::annBox(2, QRect(100, 100, 200, 150)));
  view.OnCommand(vcmd::kHighlightButton);
  // A highlight drawn across an existing box is a new annotation, the box stays.
  const QPoint from = view.ImageToClientRect(QRect(120, 120, 1, 1)).topLeft();
  const QPoint to = view.ImageToClientRect(QRect(220, 160, 1, 1)).topLeft();
  // The events go to the box's own window, which has to hand them to the view. No move is sent, so
  // the release alone gives the far corner.
  QTest::mousePress(memo, Qt::LeftButton, {}, local(memo, from));
  QTest::mouseRelease(memo, Qt::LeftButton, {}, local(memo, to));
  ASSERT_EQ(view.annotations().size(), 2u);
  EXPECT_EQ(view.annotations()[1].box.AnnType, 1);
  // Both end points belong to the rectangle, so it is 101 x 41.
  EXPECT_EQ(rectOf(1), QRect(QPoint(120, 120), QPoint(220, 160)));
  EXPECT_EQ(rectOf(0), QRect(100, 100, 200, 150));
  EXPECT_FALSE(memo->selected());
}

TEST_F(AnnBoxWndTest, DeleteKeyAndMenuMarkTheBoxDeletedAndHideIt) {
  AnnBoxWnd* a = added(viewertest::annBox(3, QRect(50, 50, 100, 100)));
  AnnBoxWnd* b = added(viewertest::annBox(2, QRect(250, 50, 100, 100)));
  view.OnCommand(vcmd::kSelectAnnotationsButton);
  // Selects directly, without a click; the Delete key then acts on the selected box.
  a->Select();
  QTest::keyClick(a, Qt::Key_Delete);
  // A deleted box stays in the list with its mark until the page is saved, so index 1 still means
  // the second box further down.
  EXPECT_TRUE(view.annotations()[0].deleted);
  EXPECT_FALSE(a->isVisible());
  EXPECT_TRUE(view.annotationChanged());
  b->Select();
  QMenu* menu = b->BuildContextMenu();
  // Menu actions are found by object name, "cmd" followed by the command id in hexadecimal.
  menu->findChild<QAction*>(QStringLiteral("cmd%1").arg(AnnBoxWnd::kDelete, 0, 16))->trigger();
  EXPECT_TRUE(view.annotations()[1].deleted);
  // Saved, reloaded: both gone.
  view.Save();
  view.LoadImage(folder, viewertest::pageItem());
  EXPECT_TRUE(view.annotations().empty());
}

// Runs one box of each kind through its menu: the commands offered, the one checked, and whether
// choosing a command changes the box.
TEST_F(AnnBoxWndTest, TheContextMenuOffersItsKindsSettingsAndChangesOnlyWhatDiffers) {
  struct Case {
    int kind;
    std::vector<int> offered;  // beside 削除
    int checked;               // a command shown checked for the defaults below
    int same;                  // choosing it changes nothing
    int other;                 // choosing it changes the box
  } cases[] = {
      {0, {AnnBoxWnd::kEdit, AnnBoxWnd::kForeColor, AnnBoxWnd::kBackColor, AnnBoxWnd::kFont}, 0xC0F, 0xC0F, 0xC13},
      {1, {0xC1C, 0xC1D, 0xC1E, 0xC1F, 0xC20, 0xC21}, 0xC1C, 0xC1C, 0xC21},
      {2, {AnnBoxWnd::kForeColor}, 0, 0, 0},
      {3, {0xC26, 0xC29, 0xC30, 0xC37, AnnBoxWnd::kForeColor}, 0xC32, 0xC32, 0xC37},
      {4, {AnnBoxWnd::kEdit, AnnBoxWnd::kForeColor, AnnBoxWnd::kFont, 0xC0D}, 0xC0F, 0xC0F, 0xC0D},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The same starting values serve all kinds; each menu shows those its kind uses, such as
    // FontSize 160 as 0xC0F for kinds 0 and 4, or AnnParam2 3 as 0xC32 for kind 3.
    AnnBox box = viewertest::annBox(c.kind, QRect(100, 100, 200, 100));
    box.FontSize = 160;
    box.ForeColor = c.kind == 1 ? 0x00FFFF : 0;
    box.AnnParam1 = 4;
    box.AnnParam2 = 3;
    AnnBoxWnd* w = added(box);
    QMenu* menu = w->BuildContextMenu();
    EXPECT_EQ(menu->objectName(), QStringLiteral("menu148"));
    // Gives null for a command that is not in the menu, so the lookup also tests what is offered.
    const auto action = [menu](int id) { return menu->findChild<QAction*>(QStringLiteral("cmd%1").arg(id, 0, 16)); };
    ASSERT_TRUE(action(AnnBoxWnd::kDelete));
    for (int id : c.offered) EXPECT_TRUE(action(id)) << std::hex << id;
    EXPECT_EQ(action(AnnBoxWnd::kBackColor) != nullptr, c.kind == 0);
    if (c.checked != 0) {
      ASSERT_TRUE(action(c.checked));
      EXPECT_TRUE(action(c.checked)->isChecked());
      // The setting already in force is chosen first. The changed flag stays up once raised, so
      // the other order could not show that this choice does nothing.
      action(c.same)->trigger();
      EXPECT_FALSE(view.annotationChanged());
      action(c.other)->trigger();
      EXPECT_TRUE(view.annotationChanged());
    }
    delete menu;
    view.Save();
  }
  // The boxes were added in the order of the cases, so an index here equals the kind.
  const auto& a = view.annotations();
  EXPECT_EQ(a[0].box.FontSize, 720);
  EXPECT_EQ(a[1].box.ForeColor, 0xFF00FF);  // マゼンダ
  EXPECT_EQ(a[3].box.AnnParam2, 8);
  EXPECT_EQ(a[4].box.FontSize, 80);
}

TEST_F(AnnBoxWndTest, ColoursComeFromTheChooserAndACancelOrTheSameColourChangesNothing) {
  AnnBoxWnd* memo = added(viewertest::annBox(0, QRect(100, 100, 200, 100)));
  AnnBoxWnd* mark = added(viewertest::annBox(1, QRect(100, 250, 200, 60)));
  // An empty answer stands for a cancelled dialog. The chooser reads it by reference, so each
  // assignment below decides what the next command gets.
  std::optional<QColor> answer;
  QString caption;
  AnnBoxWnd::SetColorChooser([&](QColor, const QString& c) {
    caption = c;
    return answer;
  });
  const std::int32_t fore = view.annotations()[0].box.ForeColor;
  memo->OnCommand(AnnBoxWnd::kForeColor);  // cancelled
  EXPECT_EQ(caption, QStringLiteral("文字の色"));
  // The same colour the box already has, turned from its stored form into a QColor: an accepted
  // answer that still must not count as a change.
  answer = ColorFromRef(fore);
  memo->OnCommand(AnnBoxWnd::kForeColor);  // the same colour
  EXPECT_FALSE(view.annotationChanged());
  answer = QColor(255, 0, 0);
  memo->OnCommand(AnnBoxWnd::kBackColor);
  EXPECT_EQ(caption, QStringLiteral("背景色"));
  EXPECT_EQ(view.annotations()[0].box.BackColor, 0x0000FF);  // red in the low byte
  EXPECT_EQ(view.annotations()[0].box.ForeColor, fore);
  EXPECT_TRUE(view.annotationChanged());
  // Lowers the flag raised by the background colour, or the next check would see the old change.
  view.Save();
  // The chooser would still answer red, so the unchanged page does not come from a cancel.
  mark->OnCommand(AnnBoxWnd::kForeColor);  // a highlight keeps its marker colour
  EXPECT_FALSE(view.annotationChanged());
}

TEST_F(AnnBoxWndTest, TheContextMenuOpensOnlyOnASelectedBoxWithTheAnnotationTool) {
  AnnBoxWnd* w = added(viewertest::annBox(2, QRect(100, 100, 200, 100)));
  const auto popupAt = [&](QPoint viewportPoint) {
    // The event carries the position twice, within the window and on the screen; both come from
    // one viewport point.
    QContextMenuEvent event(QContextMenuEvent::Mouse, local(w, viewportPoint), view.viewport()->mapToGlobal(viewportPoint));
    QCoreApplication::sendEvent(w, &event);
    QMenu* menu = w->findChild<QMenu*>(QStringLiteral("menu148"));
    const bool shown = menu != nullptr && menu->isVisible();
    // The menu is looked up by name among the window's children, so one left behind would be found
    // again by the next call.
    delete menu;
    return shown;
  };
  // Taken from the box and not from the window, which grows by its frame once selected.
  const QRect client = view.ImageToClientRect(QRect(100, 100, 200, 100));
  EXPECT_FALSE(popupAt(client.center()));  // not selected
  view.OnCommand(vcmd::kSelectAnnotationsButton);
  w->Select();
  EXPECT_FALSE(popupAt(client.topLeft()));  // on the edge, not strictly inside
  EXPECT_TRUE(popupAt(client.center()));
}

TEST_F(AnnBoxWndTest, EditingTextBoxesAndLinkBoxesInPlace) {
  AnnBoxWnd* memo = added(viewertest::annBox(0, QRect(100, 100, 200, 100)));
  view.OnCommand(vcmd::kSelectAnnotationsButton);
  memo->Select();
  // Editing starts from a double click on a box that is already selected under the annotation
  // tool.
  QTest::mouseDClick(memo, Qt::LeftButton, {}, local(memo, view.ImageToClientRect(QRect(150, 150, 1, 1)).topLeft()));
  QTest::mouseRelease(memo, Qt::LeftButton, {}, local(memo, view.ImageToClientRect(QRect(150, 150, 1, 1)).topLeft()));  // a double click ends with the button up
  ASSERT_TRUE(memo->editing());
  EXPECT_EQ(view.editingAnnotation(), memo);
  // The viewer's edit commands reach the edit while it is open.
  EXPECT_TRUE(view.EditCommandEnabled(vcmd::kEditSelectAll));
  // Nothing is selected in the edit yet, so there is nothing to cut; selecting all enables the
  // command.
  EXPECT_FALSE(view.EditCommandEnabled(vcmd::kEditCut));
  view.EditCommand(vcmd::kEditSelectAll);
  EXPECT_TRUE(view.EditCommandEnabled(vcmd::kEditCut));
  view.EditCommand(vcmd::kEditDelete);
  memo->CommitEdit();
  // The text reaches the annotation with CommitEdit, which also closes the edit.
  EXPECT_EQ(view.annotations()[0].box.BoxString, "  ");  // an empty text is kept as two spaces
  EXPECT_TRUE(view.annotationChanged());
  EXPECT_EQ(view.editingAnnotation(), nullptr);
  EXPECT_FALSE(memo->edit()->isVisible());

  // A link box drawn with its tool starts editing at "http://"; a pasted
  // second line is joined to the first and ends the editing.
  view.OnCommand(vcmd::kLinkButton);
  const QPoint a = view.ImageToClientRect(QRect(60, 260, 1, 1)).topLeft();
  const QPoint b = view.ImageToClientRect(QRect(400, 330, 1, 1)).topLeft();
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, a);
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, b);
  AnnBoxWnd* link = view.annotationWindow(1);
  // The new box has index 1, after the memo. The assertion guards the use of its edit below.
  ASSERT_TRUE(link && link->editing());
  EXPECT_EQ(link->edit()->toPlainText(), QStringLiteral("http://"));
  link->edit()->moveCursor(QTextCursor::End);
  link->edit()->insertPlainText(QStringLiteral("example.com/a\r\nb"));
  // The line break in the inserted text ends the editing by itself; no CommitEdit is called.
  EXPECT_FALSE(link->editing());
  EXPECT_EQ(view.annotations()[1].box.BoxString, "http://example.com/ab");
  // The box takes the size of its one line of text.
  const QFontMetrics metrics(view.AnnotationFontAtZoom(view.annotations()[1].box));
  const QRect shown = view.ImageToClientRect(rectOf(1));
  // Fitting the box to its text keeps the top left corner where the drag began and changes only
  // the size: text height plus 2, text width plus half a line height.
  EXPECT_EQ(shown.topLeft(), a);
  EXPECT_EQ(shown.height(), metrics.height() + 2);
  EXPECT_NEAR(shown.width(), metrics.horizontalAdvance(QStringLiteral("http://example.com/ab")) + metrics.height() / 2, 1);
}

TEST_F(AnnBoxWndTest, ADoubleClickOpensOnlyAWebOrMailLinkAndTheFontDialogRestylesTheBox) {
  AnnBox box = viewertest::annBox(4, QRect(100, 100, 200, 40));
  // A local path, to show that a link box opens nothing but web and mail addresses.
  box.BoxString = "/etc/passwd";
  AnnBoxWnd* link = added(box);
  // Kept to check that a refused address leaves the working directory alone.
  const std::string cwd = QDir::currentPath().toStdString();
  // Any tool: the link's double click is its own.
  QTest::mouseDClick(link, Qt::LeftButton, {}, local(link, view.ImageToClientRect(QRect(150, 110, 1, 1)).topLeft()));
  QTest::mouseRelease(link, Qt::LeftButton, {}, local(link, view.ImageToClientRect(QRect(150, 110, 1, 1)).topLeft()));  // a double click ends with the button up
  // One message must have been shown, and the next line indexes it.
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_NE(boxes.shown()[0].text.find("http"), std::string::npos);
  EXPECT_EQ(QDir::currentPath().toStdString(), cwd);

  AnnBoxWnd::SetFontChooser([](const QFont& initial, QColor) -> std::optional<std::pair<QFont, QColor>> {
    // The dialog starts from the box's own font, in points.
    EXPECT_EQ(initial.pointSize(), 16);
    QFont chosen(QStringLiteral("Noto Sans CJK JP"));
    chosen.setPointSize(24);
    chosen.setBold(true);
    return std::make_pair(chosen, QColor(0, 128, 0));
  });
  link->OnCommand(AnnBoxWnd::kFont);
  // A reference into the view's list, good only while no annotation is added or removed.
  const AnnBox& styled = view.annotations()[0].box;
  // Font sizes are stored in tenths of a point, so 24 becomes 240.
  EXPECT_EQ(styled.FontSize, 240);
  EXPECT_GE(styled.FontBold, 700);
  EXPECT_EQ(styled.ForeColor, 0x008000);
  EXPECT_TRUE(view.annotationChanged());
  // The link box takes the height of its text in the new font.
  const QFontMetrics metrics(view.AnnotationFontAtZoom(styled));
  EXPECT_EQ(view.ImageToClientRect(rectOf(0)).height(), metrics.height() + 2);
}

TEST_F(AnnBoxWndTest, RegionToolsActOnTheBandThenTheTrimReturnsToTheToolBefore) {
  // The confirmation notes the size of the image it is asked about and answers with agree, which
  // the test changes between two trims.
  std::vector<QSize> asked;
  bool agree = false;
  view.SetTrimConfirmation([&](std::int32_t handle) {
    // A throwaway control takes the handle just to read the size of the image behind it.
    CImageCtrl probe;
    probe.SetImageHandle(handle);
    asked.push_back(probe.heldImage().size());
    return agree;
  });
  const auto band = [&](QRect image) {
    const QRect client = view.ImageToClientRect(image);
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, client.topLeft());
    QTest::mouseMove(view.viewport(), client.bottomRight());
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, client.bottomRight());
  };
  // Chosen first so that there is a tool other than the trim to come back to.
  view.OnCommand(vcmd::kToolZoomButton);
  view.OnCommand(vcmd::kTrimButton);
  EXPECT_TRUE(view.CommandChecked(vcmd::kTrim));
  band(QRect(40, 30, 200, 150));
  ASSERT_EQ(asked.size(), 1u);
  // The question is about the piece inside the band, not the whole page.
  EXPECT_EQ(asked[0], QSize(200, 150));
  EXPECT_EQ(view.imageSize(), QSize(500, 400));  // refused: nothing trimmed
  // The earlier tool returns after a refusal as well as after a trim.
  EXPECT_EQ(view.tool(), ImageView::kToolZoom);
  agree = true;
  view.OnCommand(vcmd::kTrim);
  band(QRect(40, 30, 200, 150));
  EXPECT_EQ(view.imageSize(), QSize(200, 150));
  EXPECT_TRUE(view.imageChanged());
  EXPECT_EQ(view.tool(), ImageView::kToolZoom);

  // Black fill after a Yes; the tool stays for the next region.
  view.SetZoom(ImageView::kHundredPercentStep);
  view.OnCommand(vcmd::kFillBlackButton);
  // Answers the question that the fill asks once the band is released.
  boxes.script({platform::Answer::Yes});
  band(QRect(10, 10, 50, 40));
  // The point (30, 30) lies well inside the band, which covers 10 to 59 across and 10 to 49 down.
  EXPECT_EQ(qGray(view.control()->heldImage().pixel(30, 30)), 0);
  EXPECT_EQ(view.tool(), ImageView::kToolFillBlack);
  // A click without a band does nothing.
  boxes.clear();
  const QPoint p = view.ImageToClientRect(QRect(100, 100, 1, 1)).topLeft();
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, p);
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(AnnBoxWndTest, AReadOnlyPageTakesAnnotationsButNoRegionTool) {
  QFile::setPermissions(QString::fromStdString(folder + "/page.png"), QFile::ReadOwner | QFile::ReadGroup);
  // The page was loaded while writable, so it is loaded again after its file loses write
  // permission.
  view.LoadImage(folder, viewertest::pageItem());
  ASSERT_EQ(view.state(), ImageView::kReadOnly);
  EXPECT_TRUE(view.CommandEnabled(vcmd::kTextBoxButton));
  EXPECT_TRUE(view.CommandEnabled(vcmd::kSelectAnnotationsTool));
  for (int id : {vcmd::kTrim, vcmd::kInvertButton, vcmd::kFillWhite, vcmd::kFillBlackButton}) {
    EXPECT_FALSE(view.CommandEnabled(id));
    // Sends each command although it is disabled: the tool must stay on dragging even when a
    // command arrives anyway.
    view.OnCommand(id);
    EXPECT_EQ(view.tool(), ImageView::kToolDrag);
  }
}

TEST_F(AnnBoxWndTest, EachToolHasItsCursorAndALinkShowsAHandOnlyUnderTheDragTool) {
  AnnBoxWnd* link = added(viewertest::annBox(4, QRect(100, 100, 200, 30)));
  AnnBoxWnd* memo = added(viewertest::annBox(0, QRect(300, 200, 100, 60)));
  struct Case {
    int command;
    Qt::CursorShape view, link, memo;
  };
  // The memo has the view's cursor under each of these tools; the link differs only under the drag
  // tool.
  for (const Case& c : {Case{vcmd::kToolDragButton, Qt::OpenHandCursor, Qt::PointingHandCursor, Qt::OpenHandCursor},
                        Case{vcmd::kSelectAnnotationsButton, Qt::ArrowCursor, Qt::ArrowCursor, Qt::ArrowCursor},
                        Case{vcmd::kTextBoxButton, Qt::CrossCursor, Qt::CrossCursor, Qt::CrossCursor},
                        Case{vcmd::kInvertButton, Qt::CrossCursor, Qt::CrossCursor, Qt::CrossCursor}}) {
    SCOPED_TRACE(c.command);
    view.OnCommand(c.command);
    EXPECT_EQ(view.viewport()->cursor().shape(), c.view);
    EXPECT_EQ(link->cursor().shape(), c.link);
    EXPECT_EQ(memo->cursor().shape(), c.memo);
  }
}

TEST_F(AnnBoxWndTest, ASelectedBoxLetsGoWhenThePointerLeavesTheView) {
  AnnBoxWnd* memo = added(viewertest::annBox(0, QRect(100, 100, 120, 80)));
  view.OnCommand(vcmd::kSelectAnnotationsButton);
  memo->Select();
  QEvent leave(QEvent::Leave);
  // Onto the box itself: the viewport is left for its child, the box stays held.
  QCursor::setPos(view.viewport()->mapToGlobal(memo->geometry().center()));
  QCoreApplication::sendEvent(view.viewport(), &leave);
  EXPECT_TRUE(memo->selected());
  // Above and to the left of the viewport, outside it.
  QCursor::setPos(view.viewport()->mapToGlobal(QPoint(-30, -30)));
  QCoreApplication::sendEvent(view.viewport(), &leave);
  EXPECT_FALSE(memo->selected());
}

TEST_F(AnnBoxWndTest, ScreenshotOfSelectedAndEditedBoxes) {
  AnnBox memo = viewertest::annBox(0, QRect(40, 40, 220, 90));
  // Stored colours have red in the low byte, so 0x00FFFF below is yellow and 0xFF0000 blue.
  memo.BackColor = 0xC0C0C0;
  memo.BoxString = "確認済み";
  AnnBox link = viewertest::annBox(4, QRect(40, 300, 260, 30));
  link.ForeColor = 0xFF0000;
  link.BoxString = "http://example.com/";
  AnnBox mark = viewertest::annBox(1, QRect(280, 150, 180, 40));
  mark.ForeColor = 0x00FFFF;
  AnnBox arrow = viewertest::annBox(3, QRect(300, 220, 150, 100));
  arrow.AnnParam1 = 1;
  arrow.AnnParam2 = 3;
  AnnBoxWnd* m = added(memo);
  AnnBoxWnd* l = added(link);
  AnnBoxWnd* h = added(mark);
  added(arrow);
  view.OnCommand(vcmd::kSelectAnnotationsButton);
  // One box is selected and another edited, so a single picture shows both states.
  h->Select();
  m->StartEdit();
  m->edit()->insertPlainText(QStringLiteral("\n編集中"));
  // Lets pending events run before the picture is taken.
  QCoreApplication::processEvents();
  const QImage shot = view.grab().toImage();
  EXPECT_TRUE(shot.save(testsupport::shotPath(QStringLiteral("annotation_windows.png"))));
  // In the coordinates of the whole view, as the picture is of the view and not of its viewport.
  const auto placed = [&](AnnBoxWnd* w) { return QRect(w->mapTo(&view, QPoint(0, 0)), w->size()); };
  // The marker is filled with its colour (yellow), framed by the handles of
  // the selection (black squares with a blue centre) at its corners.
  const QRect marker = placed(h);
  // More than half the area must be yellow, which leaves room for the frame and handles.
  EXPECT_GT(testsupport::pixelsNear(shot, marker, QColor(255, 255, 0), 8), marker.width() * marker.height() / 2);
  for (const QPoint corner : {marker.topLeft(), marker.topRight(), marker.bottomLeft(), marker.bottomRight()}) {
    // A 19 x 19 square centred on the window's corner, wide enough to take in the handle there.
    const QRect handle(corner - QPoint(9, 9), QSize(19, 19));
    EXPECT_GT(testsupport::pixelsNear(shot, handle, Qt::black, 40), 8) << corner.x() << "," << corner.y();
    EXPECT_GT(testsupport::pixelsNear(shot, handle, Qt::blue, 40), 4) << corner.x() << "," << corner.y();
  }
  // The memo being edited keeps its grey ground under the edit, with text.
  const QRect note = placed(m);
  // Only a third is asked for, because the edit's text covers part of the ground.
  EXPECT_GT(testsupport::pixelsNear(shot, note, QColor(0xC0, 0xC0, 0xC0), 8), note.width() * note.height() / 3);
  EXPECT_GT(testsupport::pixelsNear(shot, note, Qt::black, 60), 200);
  // The link's text in its colour (blue).
  EXPECT_GT(testsupport::pixelsNear(shot, placed(l), Qt::blue, 60), 200);
}

}  // namespace
