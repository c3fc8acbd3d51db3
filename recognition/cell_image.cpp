#include "recognition/cell_image.h"

#include <leptonica/allheaders.h>

#include <algorithm>

namespace recognition {

void PixDeleter::operator()(Pix* pix) const { pixDestroy(&pix); }

CharRect clipToImage(const EngineImage& image, const CharRect& rect) {
  CharRect r = rect;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  r.left = static_cast<std::int16_t>(std::max<int>(r.left, 0));
  r.top = static_cast<std::int16_t>(std::max<int>(r.top, 0));
  r.right = static_cast<std::int16_t>(std::min<int>(r.right, image.widthInPixels() - 1));
  r.bottom = static_cast<std::int16_t>(std::min<int>(r.bottom, image.height - 1));
  if (!image.bits || r.empty()) return CharRect{};
  return r;
}

int enlargementFor(int size, int wanted) {
  int scale = 1;
  while (size * scale < wanted && scale < 8) ++scale;
  return scale;
}

GreyPiece greyCrop(const EngineImage& image, const CharRect& rect, int border, int scale) {
  GreyPiece piece;
  const CharRect r = clipToImage(image, rect);
  if (r.empty()) return piece;
  scale = std::clamp(scale, 1, 8);
  const int w = (r.width() + 2 * border) * scale;
  const int h = (r.height() + 2 * border) * scale;
  Pix* pix = pixCreate(w, h, 8);
  if (!pix) return piece;
  pixSetAllArbitrary(pix, 255);
  l_uint32* data = pixGetData(pix);
  const int wpl = pixGetWpl(pix);
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) {
      if (!inkAt(image, x, y)) continue;
      const int px = (x - r.left + border) * scale;
      const int py = (y - r.top + border) * scale;
      for (int dy = 0; dy < scale; ++dy) {
        l_uint32* line = data + (py + dy) * wpl;
        for (int dx = 0; dx < scale; ++dx) SET_DATA_BYTE(line, px + dx, 0);
      }
    }
  pixSetResolution(pix, image.dpi * scale, image.dpi * scale);
  piece.pix.reset(pix);
  piece.scale = scale;
  piece.border = border;
  return piece;
}

CharRect inkBounds(const EngineImage& image, const CharRect& rect) {
  const CharRect r = clipToImage(image, rect);
  if (r.empty()) return r;
  int left = r.right + 1, right = r.left - 1, top = r.bottom + 1, bottom = r.top - 1;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x)
      if (inkAt(image, x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (left > right) return CharRect{};
  return CharRect{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                  static_cast<std::int16_t>(right), static_cast<std::int16_t>(bottom)};
}

TurnedPiece turnedPiece(const EngineImage& image, const CharRect& rect, int margin) {
  TurnedPiece out;
  const CharRect r = clipToImage(image, rect);
  if (r.empty()) return out;
  const int width = r.width() + 2 * margin, height = r.height() + 2 * margin;
  out.image.bytesPerRow = static_cast<std::uint16_t>((width + 15) / 16 * 2);
  out.image.height = static_cast<std::uint16_t>(height);
  out.image.dpi = image.dpi;
  out.bits.assign(static_cast<std::size_t>(out.image.bytesPerRow) * height, 0);
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x)
      if (!inkAt(image, x, y)) {
        const int cx = x - r.left + margin, cy = y - r.top + margin;
        out.bits[static_cast<std::size_t>(cy) * out.image.bytesPerRow + (cx >> 3)] |=
            static_cast<std::uint8_t>(0x80 >> (cx & 7));
      }
  out.image.bits = out.bits.data();
  out.rect = CharRect{static_cast<std::int16_t>(margin), static_cast<std::int16_t>(margin),
                      static_cast<std::int16_t>(margin + r.width() - 1), static_cast<std::int16_t>(margin + r.height() - 1)};
  out.dx = r.left - margin;
  out.dy = r.top - margin;
  return out;
}

long inkPixels(const EngineImage& image, const CharRect& rect) {
  const CharRect r = clipToImage(image, rect);
  long count = 0;
  if (r.empty()) return count;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) count += inkAt(image, x, y) ? 1 : 0;
  return count;
}

}  // namespace recognition
