#pragma once
// Cutting pieces of a 1-bit engine image for the readers and the patterns.
//
//   clipToImage        a rectangle clipped to the image, or empty
//   greyCrop           a piece as an 8-bit grey Pix (ink 0) with a white border,
//                      enlarged when it is small, as Tesseract reads best
//   dust_specks        tiny pieces of ink standing alone inside a rectangle
//   pieces_side_by_side  the pieces of ink inside a rectangle, apart along a row
//   pieces_joined_across pieces of ink along a line, those close along it joined
//   inkBounds          the bounding box of the ink inside a rectangle
//   without_ink        a copy of the image's bits, some rectangles swept white
//   inkPixels          the number of ink pixels inside a rectangle
//   turnedPiece        a piece with ink and paper swapped (light type on dark)
//
// Grey rather than 1-bit on purpose: Tesseract takes a 1-bit image's set
// bits as paper, the opposite of our images, and scales grey images better.

#include <cstdint>
#include <memory>
#include <vector>

#include "recognition/cut_lattice.h"
#include "recognition/recognition_engine.h"

struct Pix;

namespace recognition {

struct PixDeleter {
  void operator()(Pix* pix) const;
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

CharRect clipToImage(const EngineImage& image, const CharRect& rect);

// `scale` is the factor the piece was enlarged by (1 or more).
struct GreyPiece {
  PixPtr pix;
  int scale = 1;
  int border = 0;
};
// `border` white pixels (before enlarging) around the piece, then every pixel
// enlarged to `scale` x `scale`.
// The areas of `leave_out` are left white.
GreyPiece greyCrop(const EngineImage& image, const CharRect& rect, int border, int scale,
                   const std::vector<CharRect>& leave_out = {});
// The smallest whole factor (1-8) that makes `size` pixels at least `wanted`.
int enlargementFor(int size, int wanted);
// Tesseract's LSTM reads text of 30-40 pixels best: the height a line's
// pieces are enlarged to.
inline constexpr int kLineCrossPixels = 36;

// The bounding boxes of the 8-connected pieces of ink inside `rect` (clipped)
// no more than `most` pixels either way with no other ink of the image
// within `gap` pixels around them: dust and salt on a worn page, which a
// line model reads as stops and colons. A piece that the rectangle cuts has
// ink beside it outside, and is kept.
std::vector<CharRect> dust_specks(const EngineImage& image, const CharRect& rect, int most, int gap);
// The 8-connected pieces of ink inside `rect` (clipped), those whose extents
// along the row overlap joined into one, left to right: two characters of a
// tight face that abut with no white column between them (Ume Hy Gothic's
// ¥2) are two pieces, a kanji of strokes side by side and above one another
// one.
std::vector<CharRect> pieces_side_by_side(const EngineImage& image, const CharRect& rect);
// The pieces of `ink` (in order along the line) with those no more than
// `gap` pixels apart along it joined into one (-1: those whose extents
// overlap).
std::vector<CharRect> pieces_joined_across(const std::vector<CharRect>& ink, int gap);
// The ink's bounding box inside `rect` (clipped), the pixels inside
// `leave_out` not counted; empty when there is no ink.
CharRect inkBounds(const EngineImage& image, const CharRect& rect, const std::vector<CharRect>& leave_out = {});
// A copy of the image's bits with the ink inside `rects` taken away.
std::vector<std::uint8_t> without_ink(const EngineImage& image, const std::vector<CharRect>& rects);
// The ink pixels inside `rect` (clipped).
long inkPixels(const EngineImage& image, const CharRect& rect);

// A copy of `rect` (clipped) with `margin` pixels of paper around it and
// ink and paper swapped inside it; `rect` is where the piece lies in the
// copy, a point of the copy plus (dx, dy) is the point of the image.
struct TurnedPiece {
  std::vector<std::uint8_t> bits;
  EngineImage image;
  CharRect rect;
  int dx = 0, dy = 0;
};
TurnedPiece turnedPiece(const EngineImage& image, const CharRect& rect, int margin);

inline bool inkAt(const EngineImage& image, int x, int y) {
  return (image.bits[static_cast<std::size_t>(y) * image.bytesPerRow + (x >> 3)] >> (7 - (x & 7))) & 1;
}

}  // namespace recognition
