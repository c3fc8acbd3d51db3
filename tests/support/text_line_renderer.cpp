// One line through the page renderer; see text_line_renderer.h.
#include "tests/support/text_line_renderer.h"

#include "tests/support/page_renderer.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <cmath>

namespace testsupport {

// Writes a binary PGM: a text header, then one byte per pixel, 0 for ink and 255 for white,
// without the row padding of `bits`.
std::string LineImage::pgm() const {
  std::string out = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  out.reserve(out.size() + static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.push_back(pixel(x, y) ? '\0' : '\xff');
  return out;
}

namespace {

QString familyOf(FixtureFont font) {
  return font == FixtureFont::Sans ? QStringLiteral("Noto Sans CJK JP") : QStringLiteral("Noto Serif CJK JP");
}

// The ink of the page's first line with `margin` white pixels round it.
LineImage lineOfPage(const testpages::RenderedPage& page, int dpi, int margin) {
  LineImage image;
  // Starts as an inside-out box, so the first glyph sets all four sides. If no glyph is found,
  // minX stays above maxX and the default image is returned.
  int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
  for (const auto& line : page.blocks.at(0).lines) {
    for (const auto& g : line.glyphs) {
      minX = std::min(minX, g.rect.left());
      minY = std::min(minY, g.rect.top());
      maxX = std::max(maxX, g.rect.right());
      maxY = std::max(maxY, g.rect.bottom());
    }
  }
  if (minX > maxX) return image;

  image.dpi = dpi;
  // The right and bottom edges are inclusive, hence the + 1. Ink from x = 10 to 29 with a margin
  // of 4 gives 20 + 8 = 28 pixels, with lineLeft 4 and lineRight 23.
  image.width = maxX - minX + 1 + 2 * margin;
  image.height = maxY - minY + 1 + 2 * margin;
  // Rows are padded to whole 16-bit words: 28 pixels take 4 bytes, 33 take 6.
  image.bytesPerRow = (image.width + 15) / 16 * 2;
  image.bits.assign(static_cast<std::size_t>(image.bytesPerRow) * image.height, 0);
  image.lineLeft = margin;
  image.lineTop = margin;
  image.lineRight = margin + maxX - minX;
  image.lineBottom = margin + maxY - minY;
  for (int y = minY; y <= maxY; ++y) {
    for (int x = minX; x <= maxX; ++x) {
      if (!page.pixel(x, y)) continue;
      const int ox = x - minX + margin;
      const int oy = y - minY + margin;
      // The leftmost pixel is the high bit: ox = 10 sets 0x20 in byte 1 of the row.
      image.bits[static_cast<std::size_t>(oy) * image.bytesPerRow + ox / 8] |=
          static_cast<std::uint8_t>(0x80 >> (ox % 8));
    }
  }
  return image;
}

}  // namespace

LineImage renderTextLine(std::string_view utf8, FixtureFont font, int pointSize, int dpi, bool vertical,
                         int margin) {
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  // A canvas with room for every glyph: two cells of white round the run.
  const int cell = static_cast<int>(std::lround(pointSize * dpi / 72.0)) + 1;
  // Ten characters of 12 points at 300 dpi have a cell of 51 pixels, giving a canvas 1428 long and
  // 306 across. The factor 2 leaves room for wide advances; lineOfPage crops the rest.
  const int along = (static_cast<int>(text.size()) + 4) * cell * 2;
  const int across = 6 * cell;
  testpages::PageBuilder builder(vertical ? across : along, vertical ? along : across, dpi);
  builder.addShapedLine(QPoint(vertical ? across / 2 : 2 * cell, vertical ? 2 * cell : across / 2), text, pointSize,
                        vertical, familyOf(font));
  return lineOfPage(builder.render(), dpi, margin);
}

// Sets each character in its own square cell through addText, where renderTextLine shapes the run
// as a whole. The stop settings belong to the whole page, so they are made on the builder before
// it renders.
LineImage renderColumnOfCells(std::string_view utf8, FixtureFont font, int pointSize, int dpi, bool uprightStops,
                              int margin, double stopsInward) {
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  const int cell = static_cast<int>(std::lround(pointSize * dpi / 72.0)) + 1;
  const int chars = static_cast<int>(text.size());
  testpages::PageBuilder builder(4 * cell, (chars + 4) * cell * 2, dpi);
  builder.setUprightStops(uprightStops);
  builder.setStopsInward(stopsInward);
  // With `chars` characters per line and one line, the text appears exactly once and is not
  // cycled.
  builder.addText(QPoint(cell, 2 * cell), text, pointSize, chars, 1, true, 1.6, familyOf(font));
  return lineOfPage(builder.render(), dpi, margin);
}

}  // namespace testsupport
