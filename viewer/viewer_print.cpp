/*
 * Prints the image of an imaging control through a QPainter, at its physical size. PrintViewerPage
 * works out size, orientation and margins, opens the printer and passes the rectangle to
 * PrintImage. That draws the held image in bands and falls back to the control's own drawing if no
 * bands can be drawn. PrintBands holds the arithmetic that keeps neighbouring bands joined.
 */
#include "viewer/viewer_print.h"

#include "platform/user_interaction.h"
#include "dialogs/image_ctrl.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <cmath>

std::vector<std::pair<int, int>> PrintBands(int imageHeight, int targetHeight) {
  std::vector<std::pair<int, int>> bands;
  if (imageHeight <= 0 || targetHeight <= 0) return bands;
  int done = 0;
  int previousEnd = 0;
  while (done < imageHeight) {
    const int lines = std::min(kPrintBandLines, imageHeight - done);
    done += lines;
    // Each end is computed from the lines done so far, not by adding rounded heights, so errors do
    // not pile up. 300 lines onto 600 rows give 0-256, 256-512 and 512-600.
    const int end = std::min(
        targetHeight, static_cast<int>(std::lround(static_cast<double>(done) / imageHeight * targetHeight)));
    bands.emplace_back(previousEnd, end);
    previousEnd = end;
  }
  return bands;
}

namespace {

bool printBands(QPainter& painter, const QImage& image, const QRect& target) {
  if (image.isNull() || image.height() <= 0 || !painter.isActive()) return false;
  const auto bands = PrintBands(image.height(), target.height());
  int line = 0;
  for (const auto& [first, last] : bands) {
    const int lines = std::min(kPrintBandLines, image.height() - line);
    const QRect strip(target.left(), target.top() + first, target.width(), last - first);
    // Strong shrinking can round a band to no rows. It is not drawn, but line still advances so
    // that the next band reads the right source lines.
    if (strip.height() > 0) painter.drawImage(strip, image, QRect(0, line, image.width(), lines));
    line += lines;
  }
  return true;
}

}  // namespace

bool PrintImage(QPainter& painter, CLead& ctrl, int left, int top, int width, int height) {
  const int imageWidth = static_cast<int>(ctrl.GetImageWidth());
  const int imageHeight = static_cast<int>(ctrl.GetImageHeight());
  // A zero width or height counts as a ratio of 1, so with both at zero the image prints at its
  // own size.
  const double fx = width != 0 ? static_cast<double>(imageWidth) / width : 1.0;
  const double fy = height != 0 ? static_cast<double>(imageHeight) / height : 1.0;
  // Both axes must be close. A 1000-pixel image for 1040 pixels has a ratio of 0.96 and is printed
  // unscaled, slightly smaller than asked.
  if (fx > 0.95 && fx < 1.05 && fy > 0.95 && fy < 1.05) {
    width = imageWidth;
    height = imageHeight;
  }
  if (printBands(painter, ctrl.heldImage(), QRect(left, top, width, height))) return true;
  if (imageHeight > 0 && width > 0 && height > 0 &&
      ctrl.PrintImage(&painter, static_cast<float>(left), static_cast<float>(top), static_cast<float>(width),
                      static_cast<float>(height)) == 0)
    return true;
  platform::messageBox("印刷に失敗しました。", platform::Buttons::Ok, platform::Icon::Warning);
  return false;
}

QSize PrintedSize(QSize image, int xDpi, int yDpi, int printerXDpi, int printerYDpi, int fallbackDpi) {
  if (fallbackDpi <= 0) fallbackDpi = 150;
  if (xDpi <= 0) xDpi = fallbackDpi;
  if (yDpi <= 0) yDpi = fallbackDpi;
  // Each axis uses its own resolution, which keeps the proportions of scans with unequal ones.
  // 1654 pixels at 200 per inch on a 600 per inch printer give 4962.
  return QSize(static_cast<int>(static_cast<double>(image.width()) / xDpi * printerXDpi + 0.5),
               static_cast<int>(static_cast<double>(image.height()) / yDpi * printerYDpi + 0.5));
}

bool PrintViewerPage(QPrinter& printer, CLead& ctrl, const ViewerPrintSettings& settings, QRect* target) {
  if (!ctrl.holdsImage()) return false;
  const QSize image(static_cast<int>(ctrl.GetImageWidth()), static_cast<int>(ctrl.GetImageHeight()));
  const int dpiX = printer.logicalDpiX();
  const int dpiY = printer.logicalDpiY();
  QSize printed = PrintedSize(image, ctrl.GetXResolution(), ctrl.GetYResolution(), dpiX, dpiY, settings.fallbackDpi);
  // Used only to compare orientations; the page is not scaled to fit this area.
  const QRect paper = printer.pageLayout().paintRectPixels(printer.resolution());
  // A copy turned to the paper; the shown page is never touched.
  CImageCtrl turned;
  CLead* source = &ctrl;
  if (settings.rotateToPaper && (image.width() > image.height()) != (paper.width() > paper.height())) {
    turned.SetImageHandle(ctrl.GetImageHandle());
    if (turned.RotateDegrees(90) == 0) {
      // Source and size change together, and only after a successful turn. If it fails, the page
      // prints unturned at its unturned size.
      source = &turned;
      printed.transpose();
    }
  }
  QPainter painter;
  if (!painter.begin(&printer)) {
    platform::messageBox("印刷中にエラーが発生しました。", platform::Buttons::Ok, platform::Icon::Warning, "印刷");
    return false;
  }
  // Millimetres to printer pixels, fraction dropped: 10 mm at 600 per inch is 236.
  const int left = static_cast<int>(settings.leftMarginMm * dpiX / 25.4);
  const int top = static_cast<int>(settings.topMarginMm * dpiY / 25.4);
  // Set before drawing, so the caller gets the rectangle even if printing then fails; the earlier
  // returns leave it untouched.
  if (target) *target = QRect(QPoint(left, top), printed);
  const bool ok = PrintImage(painter, *source, left, top, printed.width(), printed.height());
  painter.end();
  // source may point to turned, so its image is let go only after the drawing and the end of the
  // print job.
  turned.SetImageHandle(0);
  return ok;
}
