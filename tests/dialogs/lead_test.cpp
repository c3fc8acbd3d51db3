// The imaging control as a window: where it shows its engine's image, and
// when it repaints. The image operations are the engine's
// (tests/document/image_engine_test.cpp).

#include "dialogs/image_ctrl.h"

#include "tests/support/imaging_fixtures.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QPaintEvent>

#include <gtest/gtest.h>

namespace {

// Drives a control window over a small generated picture and checks both the pixels it paints and
// the paint events it receives. The fixture writes the picture to a temporary folder; the tests
// create a control, load that file and show the window. The repaint test uses a subclass that
// counts paints and empties the event queue after every change, because a repaint asked for by the
// control may arrive only through the queue.
const std::string kDpi200 = " -units PixelsPerInch -density 200";

struct Fixture : ::testing::Test {
  testsupport::TempDir dir;
  std::string colourPng() {
    std::string path = dir.file("colour.png");
    EXPECT_TRUE(imagingtest::convert(imagingtest::colourPicture(120, 80) + kDpi200, "PNG24:" + path));
    return path;
  }
};

TEST_F(Fixture, WindowShowsTheImageInItsDisplayRectangle) {
  CImageCtrl ctrl;
  ASSERT_TRUE(ctrl.Create("", 0, QRect(0, 0, 240, 160), nullptr, 2000));
  EXPECT_EQ(ctrl.objectName(), "ctl2000");
  EXPECT_FALSE(ctrl.isVisible()) << "created hidden";
  ctrl.SetBackColor(0x00808080);
  ASSERT_EQ(ctrl.LoadFile(colourPng(), 0, 1, 1), 0);
  // 120 x 80 at 1.5 becomes 180 x 120, so the 240 x 160 window keeps a strip on the right and at
  // the bottom where only the background shows.
  ctrl.SetDisplayRect(0, 0, ctrl.GetImageWidth() * 1.5f, ctrl.GetImageHeight() * 1.5f);  // zoom 150 %
  ctrl.show();
  const QImage shot = ctrl.grab().toImage();
  const QString dir = QString::fromStdString(testsupport::privateRoot());
  EXPECT_TRUE(shot.save(dir + "/imaging_control.png"));
#ifdef BRINDEL_SCREENSHOT_DIR
  shot.save(QStringLiteral(BRINDEL_SCREENSHOT_DIR "/imaging_control.png"));
#endif
  EXPECT_EQ(shot.pixelColor(75, 45), QColor(Qt::red)) << "(50, 30) of the image at 150 %";
  EXPECT_EQ(shot.pixelColor(235, 155), QColor(0x80, 0x80, 0x80)) << "background beyond the image";
  ctrl.SetAutoRepaint(false);
  EXPECT_EQ(ctrl.GetDisplayWidth(), 180.0f);
}


// Counts the paints that reach the window.
class CountingCtrl : public CImageCtrl {
 public:
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    // The base class does the drawing; without this call the window would be counted but left
    // unpainted.
    CImageCtrl::paintEvent(event);
  }
};

TEST_F(Fixture, ChangesOfTheEnginesImageRepaintUnlessRepaintingIsOff) {
  CountingCtrl ctrl;
  ASSERT_TRUE(ctrl.Create("", 0, QRect(0, 0, 240, 160), nullptr, 2000));
  ASSERT_EQ(ctrl.LoadFile(colourPng(), 0, 1, 1), 0);
  ctrl.show();
  // Serves the paints owed to show() now, so that they are not counted against the first change.
  QCoreApplication::processEvents();
  const auto paintsAfter = [&](auto change) {
    ctrl.paints = 0;
    change();
    QCoreApplication::processEvents();
    return ctrl.paints;
  };
  EXPECT_GT(paintsAfter([&] { ctrl.engine().Invert(); }), 0) << "a change made on the engine itself";
  EXPECT_GT(paintsAfter([&] { ctrl.SetSourceRect(0, 0, 60, 40); }), 0);
  ctrl.SetAutoRepaint(false);
  EXPECT_EQ(paintsAfter([&] { ctrl.engine().Invert(); }), 0);
  EXPECT_EQ(paintsAfter([&] { ctrl.SetDisplayRect(0, 0, 60, 40); }), 0);
  // This step changes nothing in the image, so the paint must come from the switch itself.
  EXPECT_GT(paintsAfter([&] { ctrl.SetAutoRepaint(true); }), 0) << "turning repainting on shows what changed";
}

}  // namespace
