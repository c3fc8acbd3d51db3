/*
 * Cuts rectangles out of a one-bit page image and measures the ink in them. The functions that
 * read the image clip their rectangle first with clipToImage, and an empty result ends most of
 * them with an empty answer. Edges are inclusive throughout, so a width is right - left + 1. Crops
 * for further reading come out either as an enlarged grey Pix or as a one-bit copy with ink and
 * paper exchanged, while one flood fill finds the connected pieces for both the speck search and
 * the side-by-side grouping.
 */
#include "recognition/cell_image.h"

#include "recognition/line_cells.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace recognition {

// pixDestroy clears the pointer whose address it gets; here that is only the local parameter.
void PixDeleter::operator()(Pix* pix) const { pixDestroy(&pix); }

// Reversed edges are put in order before the cut. A rectangle wholly outside the image, or an
// image without bits, gives CharRect{}, which callers test with empty().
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

// The smallest scale from 1 to 8 that brings size up to wanted: 20 for 48 gives 3. A size of 5
// stops at 8 and reaches only 40, so callers can't count on the wanted size.
int enlargementFor(int size, int wanted) {
  int scale = 1;
  while (size * scale < wanted && scale < 8) ++scale;
  return scale;
}

namespace {

// Each pixel of the enlarged piece grey by the share of its area that is ink
// on the page it was turned from, a few samples to a page pixel.
void sampleTurnedPage(const TurnedPage& page, const CharRect& r, int border, int scale, l_uint32* data, int wpl) {
  // Four divided by scale, rounded up, so an image pixel gets at least four samples each way:
  // scale 1 takes 4 by 4 per output pixel, scale 3 takes 2 by 2, and from scale 4 a single one.
  const int samples = std::max(1, (4 + scale - 1) / scale);
  const int area = samples * samples;
  const double step = 1.0 / (scale * samples);
  for (int py = border * scale; py < (r.height() + border) * scale; ++py) {
    l_uint32* line = data + py * wpl;
    // A pixel of the image covers half a pixel either side of its centre.
    const double top = r.top - 0.5 + static_cast<double>(py - border * scale) / scale;
    for (int px = border * scale; px < (r.width() + border) * scale; ++px) {
      const double left = r.left - 0.5 + static_cast<double>(px - border * scale) / scale;
      int ink = 0;
      for (int sy = 0; sy < samples; ++sy)
        for (int sx = 0; sx < samples; ++sx)
          ink += page.inkAt(left + (sx + 0.5) * step, top + (sy + 0.5) * step) ? 1 : 0;
      // Rounded to the nearest grey: one inked sample of four gives 255 - 257 / 4 = 191. Pixels
      // without ink are not written and keep the white the caller filled in.
      if (ink > 0) SET_DATA_BYTE(line, px, static_cast<l_uint32>(255 - (255 * ink + area / 2) / area));
    }
  }
}

}  // namespace

// The border is counted in image pixels and enlarged with the rest: a 20 by 30 rectangle with
// border 2 at scale 3 gives 72 by 102. An empty rectangle or a failed allocation returns a piece
// without a Pix.
GreyPiece greyCrop(const EngineImage& image, const CharRect& rect, int border, int scale,
                   const std::vector<CharRect>& leave_out) {
  GreyPiece piece;
  const CharRect r = clipToImage(image, rect);
  if (r.empty()) return piece;
  scale = std::clamp(scale, 1, 8);
  const int w = (r.width() + 2 * border) * scale;
  const int h = (r.height() + 2 * border) * scale;
  Pix* pix = pixCreate(w, h, 8);
  if (!pix) return piece;
  // pixCreate clears to 0, which is black at 8 bits, so the paper and the border have to be
  // painted white.
  pixSetAllArbitrary(pix, 255);
  l_uint32* data = pixGetData(pix);
  // Counted in 32-bit words, not bytes, which is why rows are reached by stepping an l_uint32
  // pointer.
  const int wpl = pixGetWpl(pix);
  // A turned image is sampled from the page it came from, which gives grey edges; otherwise each
  // ink pixel becomes a solid black block of scale by scale.
  if (image.turnedFrom != nullptr) {
    sampleTurnedPage(*image.turnedFrom, r, border, scale, data, wpl);
  } else {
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
  }
  // Painted over after the drawing, so it works for both ways above; only the part inside r is
  // touched, which keeps the writes within the Pix.
  for (const CharRect& out : leave_out) {
    const CharRect o = clipToImage(image, out);
    for (int y = std::max<int>(o.top, r.top); !o.empty() && y <= std::min<int>(o.bottom, r.bottom); ++y)
      for (int x = std::max<int>(o.left, r.left); x <= std::min<int>(o.right, r.right); ++x) {
        const int px = (x - r.left + border) * scale;
        const int py = (y - r.top + border) * scale;
        for (int dy = 0; dy < scale; ++dy) {
          l_uint32* line = data + (py + dy) * wpl;
          for (int dx = 0; dx < scale; ++dx) SET_DATA_BYTE(line, px + dx, 255);
        }
      }
  }
  // Raised with the scale, so that the enlarged piece keeps the physical size of the original.
  pixSetResolution(pix, image.dpi * scale, image.dpi * scale);
  piece.pix.reset(pix);
  piece.scale = scale;
  piece.border = border;
  return piece;
}

namespace {

// Each 8-connected piece of ink inside `r` (clipped, not empty): its
// bounding box and its number of pixels, in the order of its first pixel.
template <typename Visit>
void forEachPiece(const EngineImage& image, const CharRect& r, Visit visit) {
  const int w = r.width(), h = r.height();
  std::vector<std::uint8_t> seen(static_cast<std::size_t>(w) * h, 0);
  // An explicit stack instead of recursion, so a large blot can't exhaust the call stack.
  std::vector<std::pair<int, int>> stack;
  for (int y0 = r.top; y0 <= r.bottom; ++y0)
    for (int x0 = r.left; x0 <= r.right; ++x0) {
      const std::size_t at0 = static_cast<std::size_t>(y0 - r.top) * w + (x0 - r.left);
      if (seen[at0] || !inkAt(image, x0, y0)) continue;
      seen[at0] = 1;
      stack.assign(1, {x0, y0});
      int left = x0, right = x0, top = y0, bottom = y0;
      long pixels = 0;
      while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        ++pixels;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            // Ink beyond r is not followed: a piece crossing the edge is cut there, and its parts
            // count separately if they join only outside.
            if (nx < r.left || nx > r.right || ny < r.top || ny > r.bottom) continue;
            const std::size_t at = static_cast<std::size_t>(ny - r.top) * w + (nx - r.left);
            if (seen[at] || !inkAt(image, nx, ny)) continue;
            // Marked when pushed, not when popped, so that a pixel enters the stack once and the
            // count stays exact.
            seen[at] = 1;
            stack.push_back({nx, ny});
          }
      }
      const auto edge = [](int v) { return static_cast<std::int16_t>(v); };
      visit(CharRect{edge(left), edge(top), edge(right), edge(bottom)}, pixels);
    }
}

}  // namespace

// Works on a copy of the whole bitmap with the same row layout; the image's own bits stay as they
// are. The leftmost pixel is the high bit: x 10 is byte 1, mask 0x20.
std::vector<std::uint8_t> without_ink(const EngineImage& image, const std::vector<CharRect>& rects) {
  std::vector<std::uint8_t> bits(image.bits, image.bits + static_cast<std::size_t>(image.bytesPerRow) * image.height);
  for (const CharRect& r : rects) {
    const CharRect c = clipToImage(image, r);
    for (int y = c.top; y <= c.bottom; ++y)
      for (int x = c.left; x <= c.right; ++x)
        bits[static_cast<std::size_t>(y) * image.bytesPerRow + static_cast<std::size_t>(x >> 3)] &=
            static_cast<std::uint8_t>(~(0x80u >> (x & 7)));
  }
  return bits;
}

std::vector<CharRect> dust_specks(const EngineImage& image, const CharRect& rect, int most, int gap) {
  std::vector<CharRect> specks;
  const CharRect r = clipToImage(image, rect);
  if (r.empty() || most < 1) return specks;
  forEachPiece(image, r, [&](const CharRect& piece, long pixels) {
    if (piece.width() > most || piece.height() > most) return;
    const auto edge = [](int v) { return static_cast<std::int16_t>(v); };
    const CharRect around{edge(piece.left - gap), edge(piece.top - gap), edge(piece.right + gap),
                          edge(piece.bottom + gap)};
    // The piece's own pixels are all the ink around it when it stands alone.
    if (inkPixels(image, around) == pixels) specks.push_back(piece);
  });
  return specks;
}

std::vector<CharRect> pieces_side_by_side(const EngineImage& image, const CharRect& rect) {
  std::vector<CharRect> pieces;
  const CharRect r = clipToImage(image, rect);
  if (r.empty()) return pieces;
  forEachPiece(image, r, [&](const CharRect& piece, long) { pieces.push_back(piece); });
  // pieces_joined_across compares with its last box only, so the pieces must come in order of
  // their left edges.
  std::sort(pieces.begin(), pieces.end(), [](const CharRect& a, const CharRect& b) { return a.left < b.left; });
  // A gap of -1 joins only pieces that share a column: after a box ending at 20, one starting at
  // 20 joins it and one starting at 21 stays apart.
  return pieces_joined_across(pieces, -1);
}

std::vector<CharRect> pieces_joined_across(const std::vector<CharRect>& ink, int gap) {
  std::vector<CharRect> out;
  for (const CharRect& piece : ink) {
    if (piece.empty()) continue;
    // The difference is the number of free columns between the two: with gap 2, a box ending at 20
    // takes in a piece starting at 23 but not one at 24.
    if (!out.empty() && piece.left - out.back().right - 1 <= gap) {
      out.back() = unite(out.back(), piece);
    } else {
      out.push_back(piece);
    }
  }
  return out;
}

CharRect inkBounds(const EngineImage& image, const CharRect& rect, const std::vector<CharRect>& leave_out) {
  const CharRect r = clipToImage(image, rect);
  if (r.empty()) return r;
  const auto left_out = [&](int x, int y) {
    return std::any_of(leave_out.begin(), leave_out.end(), [&](const CharRect& o) {
      return x >= o.left && x <= o.right && y >= o.top && y <= o.bottom;
    });
  };
  // The bounds start inside out, so the first ink pixel sets all four, and left > right afterwards
  // means that none was found.
  int left = r.right + 1, right = r.left - 1, top = r.bottom + 1, bottom = r.top - 1;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x)
      if (inkAt(image, x, y) && (leave_out.empty() || !left_out(x, y))) {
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
  // Rows are padded to whole 16-bit words: a width of 33 takes 6 bytes.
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
  // The image points into out.bits, so this comes after the buffer has its final size, and the
  // image is readable only while that buffer lives.
  out.image.bits = out.bits.data();
  out.rect = CharRect{static_cast<std::int16_t>(margin), static_cast<std::int16_t>(margin),
                      static_cast<std::int16_t>(margin + r.width() - 1), static_cast<std::int16_t>(margin + r.height() - 1)};
  // Added to a position in the piece, these give the one on the page: with r.left 50 and margin 4,
  // dx is 46 and column 4 is page column 50.
  out.dx = r.left - margin;
  out.dy = r.top - margin;
  return out;
}

// Clips for itself, so dust_specks can pass a box that reaches past the edge of the image.
long inkPixels(const EngineImage& image, const CharRect& rect) {
  const CharRect r = clipToImage(image, rect);
  long count = 0;
  if (r.empty()) return count;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) count += inkAt(image, x, y) ? 1 : 0;
  return count;
}

}  // namespace recognition
