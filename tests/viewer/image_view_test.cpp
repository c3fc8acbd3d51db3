// The image view: fits, zoom steps and their limits, zoom about a point,
// the load messages and states, the page formats, and painting at 100 %.

#include "viewer/image_view.h"

#include "platform/imaging/image.h"
#include "platform/user_interaction.h"
#include "dialogs/image_ctrl.h"
#include "tests/support/test_env.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/grey_reduction.h"
#include "viewer/viewer_commands.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The view looks for title + "." + ext in the folder it is given, so a test must write its file
// under just that name.
ItemInfo imageItem(const std::string& title, const std::string& ext) {
  return viewertest::pageItem(1, title.c_str(), ext.c_str());
}

class ImageViewTest : public ::testing::Test {
 protected:
  // The events are processed here so that the resize and show have taken effect before a test
  // loads a page whose fit depends on the client area.
  void SetUp() override {
    view.resize(600, 400);
    view.show();
    QCoreApplication::processEvents();
  }
  // A plain page of w x h written as PNG and loaded.
  void loadBlank(int w, int h, const std::string& title = "page") {
    QImage page(w, h, QImage::Format_RGB32);
    page.fill(Qt::white);
    // A failed ASSERT in this helper leaves only the helper; the calling test runs on, with the
    // failure recorded.
    ASSERT_TRUE(viewertest::writeQtImage(page, dir.file(title + ".png"), "png", 300));
    view.LoadImage(dir.path(), imageItem(title, "png"));
    ASSERT_TRUE(view.hasImage());
  }

  // Members are destroyed in reverse order, so the view goes first, while the folder and the
  // message recorder still exist. Keep the view last.
  platform::RecordingUserInteraction boxes;
  testsupport::TempDir dir;
  ImageView view;
};

TEST(ImageViewFit, WidthFitTakesTheLargestStepThatFitsAndMakesRoomForTheScrollBar) {
  struct Case {
    const char* name;
    int imageW, imageH, clientW, clientH, expected;
  } cases[] = {
      {"3000 px into 600 px, height fits: 20 %", 3000, 2000, 600, 500, 5},
      {"3000 px into 600 px, height needs a scroll bar: 16 %", 3000, 4000, 600, 500, 4},
      {"the scroll bar still leaves room", 2000, 4000, 600, 500, 6},
      {"never above 100 %", 300, 200, 600, 500, 12},
      {"nothing fits: step 1", 100000, 100, 600, 500, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The 16 is the scroll bar's width. In the first case 20 % of 3000 is 600 and just fits. In
    // the second 4000 px at 20 % is 800, more than 500, so a bar leaves 584 px of width; 600 no
    // longer fits, and 16 % (480 px) is taken. Step 12 is the cap although higher zoom steps
    // exist, and step 1 is the floor even where the page is still too wide.
    EXPECT_EQ(ImageView::FitStep(c.imageW, c.imageH, c.clientW, c.clientH, 16), c.expected);
  }
}

TEST(GreyReduction, EveryPixelIsTheMeanOfItsBox) {
  // 10 x 4 (the row ends inside a byte): ink in the left half of each
  // 2 x 2 box of the first row of boxes, the last column all ink.
  QImage mono(10, 4, QImage::Format_Mono);
  // Index 1 is black, so a set bit is ink; the second half of the test swaps only this table and
  // leaves the bits alone.
  mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  mono.fill(0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 10; x += 2) mono.setPixel(x, y, 1);
  // Column 9 lies in the row's second byte and in the last box. With column 8 inked in the upper
  // two rows, the upper right box is all ink, and the lower right one has 2 of 4 pixels.
  for (int y = 0; y < 4; ++y) mono.setPixel(9, y, 1);
  const QImage grey = ReduceMonoToGrey(mono, QSize(5, 2));
  ASSERT_EQ(grey.size(), QSize(5, 2));
  EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);
  // Two white pixels out of four give 510 / 4 = 127.5, and the expected value is that mean rounded
  // down.
  EXPECT_EQ(qGray(grey.pixel(0, 0)), 127);  // half ink
  EXPECT_EQ(qGray(grey.pixel(0, 1)), 255);  // paper
  EXPECT_EQ(qGray(grey.pixel(4, 0)), 0);    // all ink
  EXPECT_EQ(qGray(grey.pixel(4, 1)), 127);
  // A palette with white at index 1 counts the zero bits as ink.
  QImage inverted = mono;
  inverted.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  // This box holds only zero bits: it was paper at 255 under the first table and is solid ink
  // under the swapped one.
  EXPECT_EQ(qGray(ReduceMonoToGrey(inverted, QSize(5, 2)).pixel(0, 1)), 0);
}

TEST_F(ImageViewTest, APageOpensAtTheWidthFitOfItsPane) {
  // The pane takes the size used in the FitStep table above, so the same two pages must give the
  // same steps 5 and 4, now with the style's real scroll bar width.
  view.resize(600, 500);
  QCoreApplication::processEvents();
  const int bar = view.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  ASSERT_LT(600 - bar, 600);  // the case below depends on a bar of some width
  loadBlank(3000, 2000, "wide");
  EXPECT_EQ(view.zoomStep(), 5);
  EXPECT_EQ(ImageView::ZoomPercent(view.zoomStep()), 20);
  loadBlank(3000, 4000, "tall");
  EXPECT_EQ(view.zoomStep(), 4);
  EXPECT_EQ(view.ScrollPosition().y(), 0);  // the top of the page in view
}

TEST_F(ImageViewTest, ZoomStopsAtItsEndsAndAbove32Pixels) {
  loadBlank(400, 400);
  view.OnCommand(vcmd::kToolZoom);
  EXPECT_EQ(view.tool(), ImageView::kToolZoom);
  view.SetZoom(18);
  // Beeps are counted from here on, so that any from loading or from choosing the tool do not
  // matter.
  const int before = view.beeps();
  // With the zoom tool a left click zooms in and a right click zooms out. Step 18 is the upper
  // end, so the click changes nothing and beeps.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(50, 50));
  EXPECT_EQ(view.zoomStep(), 18);
  EXPECT_EQ(view.beeps(), before + 1);

  // 400 px at 9 % is 36 px; at 6 % it would be 24 px: refused.
  EXPECT_EQ(view.SetZoom(2), 2);
  // SetZoom returns the step in force afterwards, so a refusal shows as the old step 2 together
  // with one more beep.
  EXPECT_EQ(view.SetZoom(1), 2);
  EXPECT_EQ(view.beeps(), before + 2);
  // The mouse runs into the same 32-pixel limit as the direct call: step 2 stays, and the third
  // beep sounds.
  QTest::mouseClick(view.viewport(), Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_EQ(view.zoomStep(), 2);
  EXPECT_EQ(view.beeps(), before + 3);

  // Returning to 100 % is always allowed, even to 32 pixels or less.
  loadBlank(20, 20, "tiny");
  // The page is first taken above 100 %, so that going to step 12 is a reduction, the direction in
  // which the pixel limit applies. Step 11 would show fewer than 20 px and is refused.
  view.SetZoom(13);
  EXPECT_EQ(view.SetZoom(11), 13);
  EXPECT_EQ(view.SetZoom(12), 12);
}

TEST_F(ImageViewTest, ZoomAboutAPointKeepsThatImagePointUnderTheMouse) {
  loadBlank(2400, 3200);
  // At 40 % the page is 960 x 1280 px, larger than the client area both ways, so there is room to
  // scroll and hold the point under the mouse.
  view.SetZoom(8);  // 40 %
  const QPoint mouse(420, 260);
  const QPoint before = view.ClientToImagePoint(mouse);
  view.OnCommand(vcmd::kToolZoom);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, mouse);
  EXPECT_EQ(view.zoomStep(), 9);
  QPoint after = view.ClientToImagePoint(mouse);
  // At 40 % one screen pixel covers 2.5 image pixels, so whole-pixel scroll positions cannot keep
  // the point exactly. The allowance grows to 3 after the second zoom, since `before` is still the
  // point from the start and roundings add up.
  EXPECT_LE(std::abs(after.x() - before.x()), 2);
  EXPECT_LE(std::abs(after.y() - before.y()), 2);
  QTest::mouseClick(view.viewport(), Qt::RightButton, {}, mouse);
  EXPECT_EQ(view.zoomStep(), 8);
  after = view.ClientToImagePoint(mouse);
  EXPECT_LE(std::abs(after.x() - before.x()), 3);
  EXPECT_LE(std::abs(after.y() - before.y()), 3);

  // The context menu's 拡大 zooms about the point it opened at.
  view.OnCommand(vcmd::kToolDrag);
  // The menu is built but not run, so no modal loop blocks the test; the unique_ptr deletes it at
  // the end.
  std::unique_ptr<QMenu> menu(view.BuildImageContextMenu(mouse));
  // Actions are found by object name, "cmd" followed by the command number in hexadecimal without
  // padding, so 30 would be cmd1e. findChild returns null for an unknown name, and trigger would
  // then crash the test.
  menu->findChild<QAction*>(QStringLiteral("cmd%1").arg(vcmd::kZoomIn, 0, 16))->trigger();
  EXPECT_EQ(view.zoomStep(), 9);
  after = view.ClientToImagePoint(mouse);
  EXPECT_LE(std::abs(after.x() - before.x()), 3);

  // Conversions agree with each other.
  const QRect box(1000, 1200, 200, 100);
  const QRect onScreen = view.ImageToClientRect(box);
  const QPoint back = view.ClientToImagePoint(onScreen.topLeft());
  // Below 100 % a screen pixel covers more than one image pixel, so the way to the screen and back
  // cannot be exact.
  EXPECT_LE(std::abs(back.x() - box.x()), 2);
  EXPECT_LE(std::abs(back.y() - box.y()), 2);
}

TEST_F(ImageViewTest, DraggingAndTheWheelKeepTheImageOverTheClientArea) {
  loadBlank(2400, 3200);
  // At 100 % a pixel of mouse movement is a pixel of scrolling, which lets the bar values below be
  // read straight off the drag distances.
  view.SetZoom(12);
  QScrollBar* vertical = view.verticalScrollBar();
  QScrollBar* horizontal = view.horizontalScrollBar();
  horizontal->setValue(0);
  vertical->setValue(0);
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(300, 200));
  // The pointer moves 200 px left and 150 px up and the page follows it, so the scroll position
  // grows by the same amounts.
  QTest::mouseMove(view.viewport(), QPoint(100, 50));
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(100, 50));
  EXPECT_EQ(horizontal->value(), 200);
  EXPECT_EQ(vertical->value(), 150);
  // Beyond the page's edge the image stays put at its edge.
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, QPoint(100, 50));
  // This drag of 490 and 340 px would take the position from (200, 150) to (-290, -190); both bars
  // stop at 0.
  QTest::mouseMove(view.viewport(), QPoint(590, 390));
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, QPoint(590, 390));
  EXPECT_EQ(horizontal->value(), 0);
  EXPECT_EQ(vertical->value(), 0);

  // A delta of -360 is three notches of an ordinary wheel, yet the page may move by a single step.
  QWheelEvent back(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -360), Qt::NoButton, {},
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(view.viewport(), &back);
  EXPECT_EQ(vertical->value(), ImageView::kWheelStep);  // 30 px whatever the turn
  QWheelEvent forward(QPointF(50, 50), view.mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
  // One notch forward undoes what three notches back did, so only the sign of the turn counts.
  QApplication::sendEvent(view.viewport(), &forward);
  EXPECT_EQ(vertical->value(), 0);
}

TEST_F(ImageViewTest, LoadMessagesAndStates) {
  // Missing file.
  view.LoadImage(dir.path(), imageItem("gone", "tif"));
  EXPECT_EQ(view.state(), ImageView::kNoImage);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "画像ファイルが存在していません。");
  EXPECT_EQ(boxes.shown()[0].caption, "画像の読み込み");
  // A path over 260 bytes (Shift-JIS): the title's 90 kanji are 180 bytes.
  boxes.clear();
  std::string title;
  for (int i = 0; i < 90; ++i) title += "頁";
  // The folder name, the title and ".tif" make 80 + 180 + 4 = 264 bytes even before the temporary
  // folder's path. Counted in characters the title would be only 90. The file does not exist
  // either, so the expected text also shows that the length is checked before the file is looked
  // for.
  view.LoadImage(dir.path() + "/" + std::string(80, 'x'), imageItem(title, "tif"));
  EXPECT_EQ(view.state(), ImageView::kNoImage);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "画像ファイルのパスがが不正です。\n画像が読み込めません。");
  // Not an image.
  boxes.clear();
  // The file exists under a proper name, so it passes the checks for path and presence, and the
  // error comes from reading its content.
  ASSERT_TRUE(testsupport::writeFile(dir.file("broken.png"), "not a picture"));
  view.LoadImage(dir.path(), imageItem("broken", "png"));
  EXPECT_EQ(view.state(), ImageView::kNoImage);
  EXPECT_FALSE(view.hasImage());
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "画像の読み込み中にエラーが発生しました。");
  // Read-only: told, shown, state 2.
  boxes.clear();
  // The page is loaded while still writable first, so the later change to read-only can come only
  // from the permissions.
  loadBlank(400, 400, "locked");
  EXPECT_EQ(view.state(), ImageView::kEditable);
  QFile::setPermissions(QString::fromStdString(dir.file("locked.png")), QFileDevice::ReadOwner);
  view.LoadImage(dir.path(), imageItem("locked", "png"));
  EXPECT_EQ(view.state(), ImageView::kReadOnly);
  EXPECT_TRUE(view.hasImage());
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "画像ファイルが書き込み禁止になっています。\n画像の編集は出来ません。");
  // A read-only page can still be zoomed.
  EXPECT_EQ(view.SetZoom(6), 6);
  // With no image every command does nothing.
  view.LoadImage(dir.path(), imageItem("gone", "tif"));
  view.OnCommand(vcmd::kToolZoom);
  EXPECT_EQ(view.tool(), ImageView::kToolDrag);
  EXPECT_FALSE(view.CommandEnabled(vcmd::kFitWhole));
}

TEST_F(ImageViewTest, PagesOfEveryKindLoadWithTheirResolution) {
  const QImage page = viewertest::japanesePage(620, 877);
  ASSERT_TRUE(viewertest::writeTiff({page}, dir.file("g4.tif"), 300, true));
  ASSERT_TRUE(viewertest::writeTiff({page, page.mirrored()}, dir.file("lzw.tif"), 200, false));
  ASSERT_TRUE(viewertest::writeQtImage(page, dir.file("png.png"), "png", 72));
  ASSERT_TRUE(viewertest::writeQtImage(page, dir.file("jpg.jpg"), "jpg", 96));
  ASSERT_TRUE(viewertest::writeQtImage(page, dir.file("bmp.bmp"), "bmp", 400));
  // Qt writes the file with a resolution all the same, so the header is patched below.
  ASSERT_TRUE(viewertest::writeQtImage(page, dir.file("plain.bmp"), "bmp", 0));
  {
    // Qt always states a resolution; clear biXPelsPerMeter and biYPelsPerMeter.
    QFile plain(QString::fromStdString(dir.file("plain.bmp")));
    ASSERT_TRUE(plain.open(QIODevice::ReadWrite));
    // The horizontal field lies 24 bytes into the info header, after the 14-byte file header: 14 +
    // 24 = 38. The vertical one follows directly, so 8 zero bytes clear both. The block closes the
    // file, and so flushes the change, before the view reads it.
    ASSERT_TRUE(plain.seek(38));
    ASSERT_EQ(plain.write(QByteArray(8, '\0')), 8);
  }
  struct Case {
    const char* title;
    const char* ext;
    int bits;
    int dpi;
  } cases[] = {{"g4", "tif", 1, 300},   {"lzw", "tif", 1, 200}, {"png", "png", 32, 72},
               {"jpg", "jpg", 24, 96},  {"bmp", "bmp", 32, 400},
               // A BMP that states no resolution gets the engine's default.
               {"plain", "bmp", 32, platform::imaging::kDefaultDpi}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    view.LoadImage(dir.path(), imageItem(c.title, c.ext));
    ASSERT_TRUE(view.hasImage());
    EXPECT_EQ(view.imageSize(), QSize(620, 877));
    // PNG and BMP store whole dots per metre. 400 dpi is 15748.03 of them, and 15748 gives back
    // 399.999, so an exact 400 relies on rounding.
    EXPECT_EQ(view.xResolution(), c.dpi);
    EXPECT_EQ(view.yResolution(), c.dpi);
    if (c.bits == 1) {
      EXPECT_EQ(view.bitsPerPixel(), 1);
    }
    EXPECT_NE(view.formatCode(), 0);
  }
  // Checked once after the loop: none of the loads may have raised a message, whatever the format.
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ImageViewTest, AGrabAtOneHundredPercentIsThePagesPixels) {
  const QImage page = viewertest::japanesePage(500, 700);
  ASSERT_TRUE(viewertest::writeTiff({page}, dir.file("p.tif"), 300, true));
  view.LoadImage(dir.path(), imageItem("p", "tif"));
  ASSERT_TRUE(view.hasImage());
  view.SetZoom(ImageView::kHundredPercentStep);
  // Scrolling away from the top makes the comparison cover the offset too: row 0 of the viewport
  // has to show row 100 of the page.
  view.verticalScrollBar()->setValue(100);
  // Both images are brought to the same format so that their pixel values can be compared
  // directly. The grab must have one pixel per viewport pixel, so this relies on a device pixel
  // ratio of 1.
  const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage held = view.control()->heldImage().convertToFormat(QImage::Format_RGB32);
  const QPoint scroll = view.ScrollPosition();
  // The page's rectangle in viewport coordinates, cut to what the grab holds, so that neither
  // image is read outside its bounds and the empty area beside the page is left out.
  const QRect shown = QRect(-scroll, held.size()).intersected(shot.rect());
  // Without this check an empty intersection would skip the loop, and the count of 0 differences
  // would prove nothing.
  ASSERT_GT(shown.width(), 300);
  int differing = 0;
  for (int y = shown.top(); y <= shown.bottom(); ++y)
    for (int x = shown.left(); x <= shown.right(); ++x)
      differing += shot.pixel(x, y) != held.pixel(x + scroll.x(), y + scroll.y());
  EXPECT_EQ(differing, 0);

  // Zoomed out, a 1-bit page is shown in grey levels; without the grey
  // display only black and white remain.
  view.SetZoom(6);
  // Grabs the viewport afresh at each call, so the same count can be taken before and after the
  // display setting changes.
  const auto greyLevels = [&] {
    const QImage small = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint s = view.ScrollPosition();
    int grey = 0;
    // The page is taken as a quarter of its size at step 6, and the loops keep 2 px away from its
    // edges, so blending along the border is not counted.
    const QRect area = QRect(-s, QSize(held.width() / 4, held.height() / 4)).intersected(small.rect());
    for (int y = area.top() + 2; y < area.bottom() - 2; ++y)
      for (int x = area.left() + 2; x < area.right() - 2; ++x) {
        const int v = qGray(small.pixel(x, y));
        // Values within 10 of black or white are not counted as grey.
        grey += v > 10 && v < 245;
      }
    return grey;
  };
  EXPECT_GT(greyLevels(), 100);
  // The grey display is on by default, as the count above shows, and this command switches it off.
  // The zoom stays the same, so the drop to 0 grey pixels comes from the setting alone.
  view.OnCommand(vcmd::kGrayDisplay);
  EXPECT_EQ(view.grayScaling(), 0);
  EXPECT_EQ(greyLevels(), 0);
}

}  // namespace
