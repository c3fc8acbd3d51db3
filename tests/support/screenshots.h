#pragma once
// Pictures of windows: where they are written for a person to look at, and
// what a test checks in them.

#include <QColor>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdlib>

namespace testsupport {

// A path for a picture in a folder of the system's temporary folder, away
// from the source and build trees.
inline QString shotPath(const QString& name) {
  const QString folder = QDir::temp().filePath(QStringLiteral("brindel-screenshots"));
  QDir().mkpath(folder);
  return folder + QLatin1Char('/') + name;
}

// Pixels of rect (clipped to the image) within tolerance of colour in every channel.
inline int pixelsNear(const QImage& image, QRect rect, QColor colour, int tolerance = 0) {
  int n = 0;
  rect = rect.intersected(image.rect());
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance &&
          std::abs(c.blue() - colour.blue()) <= tolerance)
        ++n;
    }
  return n;
}

// Pixels of rect that stand out from its background: text, lines, pictures.
inline int inkPixels(const QImage& image, QRect rect, QColor background, int tolerance = 60) {
  const QRect clipped = rect.intersected(image.rect());
  return clipped.width() * clipped.height() - pixelsNear(image, clipped, background, tolerance);
}

// Pixels of what a box or label shows over its ground, its frame and a
// combo box's arrow left out: none when it shows no text.
inline int shownInk(QWidget& widget) {
  const QImage image = widget.grab().toImage();
  const QRect inner = image.rect().adjusted(4, 4, widget.inherits("QComboBox") ? -24 : -4, -4);
  return inkPixels(image, inner, widget.palette().color(widget.backgroundRole()), 48);
}

}  // namespace testsupport
