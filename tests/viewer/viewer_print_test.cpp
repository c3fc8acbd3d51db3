// Printing an image in bands and the viewer's page at its physical size.

#include "viewer/viewer_print.h"

#include "platform/imaging/image.h"
#include "platform/user_interaction.h"
#include "dialogs/image_ctrl.h"
#include "tests/support/test_env.h"
#include "tests/viewer/viewer_fixture.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <gtest/gtest.h>

namespace {

// A control holding an all-black page of w x h at dpi.
void holdBlack(CImageCtrl& ctrl, testsupport::TempDir& dir, int w, int h, int dpi) {
  // The ASSERT macros return from the function they stand in, so a failed write skips the load but
  // does not stop the calling test.
  QImage page(w, h, QImage::Format_RGB32);
  page.fill(Qt::black);
  const std::string path = dir.file("black.png");
  ASSERT_TRUE(viewertest::writeQtImage(page, path, "png", dpi));
  ASSERT_EQ(ctrl.LoadFile(path, 0, 1, 1), 0);
}

// The bounding box of the black pixels.
QRect inked(const QImage& image) {
  // A default QRect is null, and uniting it with another gives that other one, so the first dark
  // pixel starts the box. An image without dark pixels returns the null rectangle.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
  return box;
}

// Each pair is a first row and the row after the last, so 600 rows split into 256, 256 and a short
// band of 88.
TEST(PrintImage, BandsOf128LinesCoverTheTargetExactly) {
  const auto bands = PrintBands(300, 600);
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_EQ(bands[0], std::make_pair(0, 256));
  EXPECT_EQ(bands[1], std::make_pair(256, 512));
  EXPECT_EQ(bands[2], std::make_pair(512, 600));
  // A height that leaves a remainder must still start at 0, end at 333 and have each band begin
  // where the one before ended, without gap or overlap.
  const auto odd = PrintBands(300, 333);
  EXPECT_EQ(odd.front().first, 0);
  EXPECT_EQ(odd.back().second, 333);
  for (std::size_t i = 1; i < odd.size(); ++i) EXPECT_EQ(odd[i].first, odd[i - 1].second);
}

TEST(PrintImage, WithinFivePercentPrintsOneToOneElseStretches) {
  platform::RecordingUserInteraction boxes;
  testsupport::TempDir dir;
  CImageCtrl ctrl;
  holdBlack(ctrl, dir, 1000, 1000, 200);
  struct Case {
    int w, h;
    QSize expected;
  } cases[] = {{1040, 980, {1000, 1000}}, {1060, 1000, {1060, 1000}}, {500, 500, {500, 500}}};
  // The page is 1000 x 1000. A target of 1040 x 980 is off by 4% and 2%, so the page keeps its own
  // size; 1060 is off by 6%, so it is stretched to fill the target, as it is for 500 x 500.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    QImage sheet(1200, 1200, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    ASSERT_TRUE(PrintImage(painter, ctrl, 10, 20, c.w, c.h));
    // The painter has to finish before the pixels of the sheet are read.
    painter.end();
    EXPECT_EQ(inked(sheet), QRect(QPoint(10, 20), c.expected));
  }
  EXPECT_TRUE(boxes.texts().empty());
}

TEST(PrintImage, NothingToPrintIsAFailureAndTold) {
  platform::RecordingUserInteraction boxes;
  CImageCtrl empty;
  QImage sheet(100, 100, QImage::Format_RGB32);
  QPainter painter(&sheet);
  EXPECT_FALSE(PrintImage(painter, empty, 0, 0, 50, 50));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"印刷に失敗しました。"});
}

TEST(ViewerPrint, PhysicalSizeAndTheFallbackResolution) {
  // 1700 pixels at 200 dpi are 8.5 inches, or 5100 dots at 600 dpi; the fallback of 150 plays no
  // part.
  EXPECT_EQ(PrintedSize({1700, 2200}, 200, 200, 600, 600, 150), QSize(5100, 6600));
  EXPECT_EQ(PrintedSize({1500, 300}, 0, 0, 300, 300, 150), QSize(3000, 600));  // never divides by 0
  EXPECT_EQ(PrintedSize({1500, 300}, 0, 0, 300, 300, 0), QSize(3000, 600));
}

TEST(ViewerPrint, A1700PixelPageAt200DpiPrints8AndAHalfInchesWideIntoAPdf) {
  platform::RecordingUserInteraction boxes;
  testsupport::TempDir dir;
  CImageCtrl ctrl;
  // At 200 dpi this page measures 8.5 x 5 inches, which the expectations below turn into printer
  // dots.
  holdBlack(ctrl, dir, 1700, 1000, 200);
  for (bool rotate : {false, true}) {
    SCOPED_TRACE(rotate);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::string pdf = dir.file(rotate ? "turned.pdf" : "page.pdf");
    printer.setOutputFileName(QString::fromStdString(pdf));
    printer.setPageSize(QPageSize(QPageSize::A3));
    printer.setPageOrientation(QPageLayout::Portrait);
    ViewerPrintSettings settings;
    // 25.4 mm is one inch, so the target has to start exactly dpi dots from the left.
    settings.leftMarginMm = 25.4;
    settings.rotateToPaper = rotate;
    QRect target;
    ASSERT_TRUE(PrintViewerPage(printer, ctrl, settings, &target));
    const int dpi = printer.logicalDpiX();
    EXPECT_EQ(target.left(), dpi);
    // Landscape page on portrait paper: turned only with the setting on.
    EXPECT_EQ(rotate ? target.height() : target.width(), static_cast<int>(8.5 * dpi + 0.5));
    EXPECT_EQ(rotate ? target.width() : target.height(), 5 * dpi);
    EXPECT_GT(QFileInfo(QString::fromStdString(pdf)).size(), 0);
  }
  EXPECT_EQ(ctrl.GetImageWidth(), 1700.0f);  // the shown page is not turned
}

}  // namespace
