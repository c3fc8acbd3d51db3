// Pages for the skew and direction tests; see skew_pages.h.
#include "tests/layout/skew_pages.h"

#include <QString>

#include <algorithm>

namespace skewpages {
namespace {

// Lays out test pages in millimetres, turns those into whole pixels and hands text and rules to a
// page builder, which draws them together at the negated skew. Contents come from fixed strings
// and row arithmetic, so equal arguments describe equal pages. The last two functions work on the
// pixels of a finished page instead, one on a copy and one in place.
const QString kText = QStringLiteral("文書の管理と画像の解析のために、日本語の文章を用意しました。段落の文字の大きさを測ります。");

}  // namespace

testpages::RenderedPage textPage(double degrees, bool vertical, int dpi) {
  // Whole pixels per millimetre, rounded down: 12 at 300 dpi, 8 at 200. Every position is a
  // multiple of it, so the spacing stays even.
  const int mm = dpi * 4 / 100;
  testpages::PageBuilder builder(160 * mm, 200 * mm, dpi);
  if (vertical)
    builder.addText({140 * mm, 15 * mm}, kText, 10.5, 34, 18, true);
  else
    builder.addText({15 * mm, 15 * mm}, kText, 10.5, 36, 22);
  return builder.render(-degrees);
}

testpages::RenderedPage formPage(double degrees, bool withText, int dpi) {
  const int mm = dpi * 4 / 100;
  testpages::PageBuilder builder(160 * mm, 200 * mm, dpi);
  const int left = 15 * mm, top = 20 * mm, width = 130 * mm, rowHeight = 12 * mm, rows = 12;
  // One rule more than there are rows closes the last row. The extra 3 pixels of length cover the
  // thickness of the rightmost vertical rule, so the corner is filled.
  for (int r = 0; r <= rows; ++r) builder.addRule(QRect(left, top + r * rowHeight, width + 3, 3), true);
  for (int x : {0, 40, 130}) builder.addRule(QRect(left + x * mm, top, 3, rows * rowHeight + 3), false);
  if (withText)
    for (int r = 0; r < rows; ++r) builder.addText({left + 3 * mm, top + r * rowHeight + 3 * mm}, kText.mid(r, 6), 10.5, 6, 1);
  return builder.render(-degrees);
}

testpages::RenderedPage tablePage(double degrees, int quarterTurns, int dpi) {
  const int mm = dpi * 4 / 100;
  testpages::PageBuilder builder(190 * mm, 160 * mm, dpi);
  const int left = 15 * mm, top = 15 * mm, rowHeight = 6 * mm, rows = 20;
  const int columns[] = {0, 12, 60, 85, 120, 160};  // mm from the left rule
  for (int r = 0; r <= rows; ++r) builder.addRule(QRect(left, top + r * rowHeight, 160 * mm + 2, 2), true);
  for (const int x : columns) builder.addRule(QRect(left + x * mm, top, 2, rows * rowHeight + 2), false);
  // Amounts end at their cell's right edge: their last digits stand in
  // columns down the table.
  const auto addRight = [&](int rightMm, int y, const QString& text) {
    // Half the 10 point size in pixels, taken as the width of one digit: at 300 dpi 3000 / 72
    // gives 41, halved to 20. Five digits thus start 100 pixels before the 2 mm margin.
    const int digit = 10 * dpi / 72 / 2;
    builder.addText({left + rightMm * mm - 2 * mm - static_cast<int>(text.size()) * digit, y}, text, 10, 12, 1);
  };
  for (int r = 0; r < rows; ++r) {
    const int y = top + r * rowHeight + mm;
    builder.addText({left + mm, y}, QString::number(r + 1), 10, 3, 1);
    // The start stays below 40 and the length is at most 6, so the piece always fits in the 45
    // characters of the text.
    builder.addText({left + 14 * mm, y}, kText.mid((r * 7) % 40, 3 + r % 4), 10, 8, 1);
    addRight(85, y, QString::number(1 + (r * 13) % 48));
    addRight(120, y, QString::number(1500 + (r * 1100) % 29000));
    addRight(160, y, QString::number(15600 + (r * 53300) % 1200000));
  }
  return builder.render(-degrees, quarterTurns);
}

testpages::RenderedPage pairsPage(double degrees, int dpi) {
  const int mm = dpi * 4 / 100;
  testpages::PageBuilder builder(180 * mm, 150 * mm, dpi);
  const QString labels[] = {QStringLiteral("氏名"), QStringLiteral("住所"), QStringLiteral("電話番号"),
                            QStringLiteral("申込日"), QStringLiteral("会員番号")};
  const QString values[] = {QStringLiteral("山田太郎"), QStringLiteral("東京都千代田区一番町"),
                            QStringLiteral("03-1234-5678"), QStringLiteral("2023年12月24日"),
                            QStringLiteral("B-11408")};
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 2; ++c) {
      // One index picks both label and value, so pairs stay matched. Row 2 gives 4 and then 0;
      // over the ten places each pair appears twice.
      const int k = (2 * r + c) % 5;
      const int y = (20 + 14 * r) * mm;
      builder.addText({(15 + 80 * c) * mm, y}, labels[k], 10.5, 8, 1);
      builder.addText({(40 + 80 * c) * mm, y}, values[k], 10.5, 16, 1);
    }
  return builder.render(-degrees);
}

// Takes shifts of zero or more. Ink pushed past the right or bottom edge is dropped, and
// everything but the bits stays as copied, including the block rectangles.
testpages::RenderedPage movedBy(const testpages::RenderedPage& page, int dx, int dy) {
  testpages::RenderedPage moved = page;
  std::fill(moved.bits.begin(), moved.bits.end(), 0);
  for (int y = 0; y + dy < page.height; ++y)
    for (int x = 0; x + dx < page.width; ++x)
      if (page.pixel(x, y)) moved.setPixel(x + dx, y + dy);
  return moved;
}

// Clips at the bottom and at the end of the padded row, which can lie beyond the page width; left
// and top must not be negative. The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
// Existing ink stays.
void fillBox(testpages::RenderedPage& page, int left, int top, int width, int height) {
  for (int y = top; y < top + height && y < page.height; ++y)
    for (int x = left; x < left + width && x < page.bytesPerRow * 8; ++x)
      page.bits[static_cast<std::size_t>(y) * page.bytesPerRow + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
}

}  // namespace skewpages
