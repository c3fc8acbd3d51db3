// Quarter turns, filling, cutting out and pasting 1-bit images; every
// operation stays inside its buffers whatever rectangle or position it gets.
#include "layout/bit_image.h"
#include "tests/layout/test_pages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

using testpages::blankPage;
using testpages::RenderedPage;

namespace {

// Owns the bits an operation allocates and releases them with std::free, so they must come from
// malloc. Never copy one that holds bits: both copies would free the same buffer. Value-initialise
// it, so that a failed operation leaves a null pointer to free.
struct OwnedImage {
  ImageDesc desc;
  ~OwnedImage() { std::free(desc.bits); }
  // The leftmost pixel is the highest bit of its byte: x = 10 is byte 1, mask 0x80 >> 2 = 0x20.
  bool pixel(int x, int y) const { return (desc.bits[std::size_t(y) * desc.bytesPerRow + x / 8] & (0x80 >> (x % 8))) != 0; }
};

// Fills whole bytes, so bits beyond the page's width can be black too; callers compare up to
// bytesPerRow * 8, not up to width. The fixed seed makes a failure repeatable.
RenderedPage randomPage(int width, int height, unsigned seed) {
  RenderedPage p = blankPage(width, height, 300);
  std::mt19937 rng(seed);
  for (auto& b : p.bits) b = static_cast<std::uint8_t>(rng());
  return p;
}

// Each turn reads the previous result through a borrowed descriptor, so every intermediate image
// stays in keep, which alone frees them. After success the final image is keep.back().
bool turnFourTimes(ImageDesc current, std::vector<std::unique_ptr<OwnedImage>>& keep) {
  for (int turn = 0; turn < 4; ++turn) {
    auto next = std::make_unique<OwnedImage>();
    if (rotate_right(&current, &next->desc) != 1) return false;
    current = next->desc;
    keep.push_back(std::move(next));
  }
  return true;
}

TEST(QuarterTurn, EveryPixelLandsWhereATurnPutsIt) {
  for (auto [w, h] : {std::pair{16, 16}, {24, 17}, {40, 8}, {8, 3}, {56, 29}}) {
    RenderedPage src = randomPage(w, h, static_cast<unsigned>(w * 100 + h));
    ImageDesc s = src.desc();
    OwnedImage dst{};
    ASSERT_EQ(rotate_right(&s, &dst.desc), 1);
    const int dstWidth = dst.desc.bytesPerRow * 8;
    // The source's rows become columns, rounded up to whole 16-bit units: 17 rows give (17 + 15) /
    // 16 * 2 = 4 bytes, 3 rows give 2.
    EXPECT_EQ(dst.desc.bytesPerRow, (h + 15) / 16 * 2) << w << "x" << h;
    EXPECT_EQ(dst.desc.height, src.bytesPerRow * 8);
    // The top row becomes the rightmost column. With 17 rows in 32 columns, row 0 lands in column
    // 31 and row 16 in column 15, which leaves columns 0 to 14 as padding.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < src.bytesPerRow * 8; ++x)
        ASSERT_EQ(dst.pixel(dstWidth - 1 - y, x), src.pixel(x, y)) << w << "x" << h << " at " << x << "," << y;
    // The padding columns on the left stay white.
    for (int y = 0; y < dst.desc.height; ++y)
      for (int x = 0; x < dstWidth - h; ++x) ASSERT_FALSE(dst.pixel(x, y));
  }
}

TEST(QuarterTurn, SeventeenRowsGiveFourBytesAndKeepTheLastRow) {
  RenderedPage src = blankPage(16, 17, 300);
  src.setPixel(5, 16);
  ImageDesc s = src.desc();
  OwnedImage dst{};
  ASSERT_EQ(rotate_right(&s, &dst.desc), 1);
  EXPECT_EQ(dst.desc.bytesPerRow, 4);
  EXPECT_EQ(dst.desc.height, 16);
  // Row 16 lands in column 15, the last bit of the second byte; a row size rounded down to 2 bytes
  // would have no place for it.
  EXPECT_TRUE(dst.pixel(32 - 1 - 16, 5));
}

TEST(QuarterTurn, FourTurnsAreTheIdentity) {
  // Heights that are multiples of 16 keep the size through the turns.
  for (auto [w, h] : {std::pair{32, 32}, {48, 16}, {21, 32}, {64, 48}}) {
    RenderedPage src = randomPage(w, h, 3);
    std::vector<std::unique_ptr<OwnedImage>> keep;
    ASSERT_TRUE(turnFourTimes(src.desc(), keep));
    const ImageDesc& current = keep.back()->desc;
    // The sizes are asserted first because the comparison below copies src.bits.size() bytes out
    // of the turned image.
    ASSERT_EQ(current.bytesPerRow, src.bytesPerRow);
    ASSERT_EQ(current.height, src.height);
    EXPECT_EQ(std::vector<std::uint8_t>(current.bits, current.bits + src.bits.size()), src.bits) << w << "x" << h;
  }
}

TEST(QuarterTurn, FourTurnsOfAnOddSizeKeepTheImageInTheCorner) {
  // 21 x 13 pixels: each turn pads the new rows to 16 bits, so after four
  // turns the picture sits, whole, somewhere inside a larger image.
  RenderedPage src = blankPage(21, 13, 300);
  // Ink is set pixel by pixel inside 21 x 13, unlike randomPage, so the padding starts white and
  // the ink counts before and after can be compared.
  std::mt19937 rng(5);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 21; ++x)
      if (rng() % 3 == 0) src.setPixel(x, y);
  std::vector<std::unique_ptr<OwnedImage>> keep;
  ASSERT_TRUE(turnFourTimes(src.desc(), keep));
  const OwnedImage& out = *keep.back();
  long inkIn = src.blackCount();
  long inkOut = 0;
  for (int y = 0; y < out.desc.height; ++y)
    for (int x = 0; x < out.desc.bytesPerRow * 8; ++x) inkOut += out.pixel(x, y);
  EXPECT_EQ(inkOut, inkIn);
  // Slides a 21 x 13 window over the result until one position matches exactly. Together with the
  // equal ink counts this shows that no stray pixel lies outside the picture.
  bool found = false;
  for (int dy = 0; dy + 13 <= out.desc.height && !found; ++dy)
    for (int dx = 0; dx + 21 <= out.desc.bytesPerRow * 8 && !found; ++dx) {
      bool same = true;
      for (int y = 0; y < 13 && same; ++y)
        for (int x = 0; x < 21 && same; ++x) same = out.pixel(dx + x, dy + y) == src.pixel(x, y);
      found = same;
    }
  EXPECT_TRUE(found);
}

TEST(FillBlack, FillsTheClampedOrderedRectangleOnly) {
  struct Case {
    const char* name;
    Rect16 rect;
    // Both corners belong to the rectangle: columns 6 to 17 make 12 pixels, and over rows 1 and 2
    // that is 24. Clamping -5..100 by -5..1 to the 32 x 4 page leaves 32 * 2 = 64.
    int expectedBlack;
  };
  const Case cases[] = {
      {"one byte", {2, 1, 5, 1}, 4},
      {"across bytes", {6, 0, 17, 0}, 12},
      {"reversed corners", {17, 2, 6, 1}, 24},
      {"reaching past the edges", {-5, -5, 100, 1}, 64},
      {"wholly right of the image", {40, 0, 50, 3}, 0},
      {"wholly above", {0, -9, 5, -1}, 0},
  };
  for (const Case& c : cases) {
    RenderedPage p = blankPage(32, 4, 300);
    ImageDesc d = p.desc();
    fill_black(&d, &c.rect);
    EXPECT_EQ(p.blackCount(), c.expectedBlack) << c.name;
  }
  // The counts above don't show where the ink went, so this checks the pixels on either side of
  // both ends.
  RenderedPage p = blankPage(32, 4, 300);
  ImageDesc d = p.desc();
  Rect16 r{6, 0, 17, 0};
  fill_black(&d, &r);
  EXPECT_FALSE(p.pixel(5, 0));
  EXPECT_TRUE(p.pixel(6, 0));
  EXPECT_TRUE(p.pixel(17, 0));
  EXPECT_FALSE(p.pixel(18, 0));
}

TEST(CropBytes, TakesTheWholeBytesOfTheRectangle) {
  RenderedPage p = randomPage(32, 6, 9);
  ImageDesc d = p.desc();
  OwnedImage out{};
  // Columns 3 to 12 touch bytes 0 and 1, and both are copied whole, without shifting column 3 to
  // the left edge.
  Rect16 r{3, 0, 12, 0};
  ASSERT_EQ(crop_bytes(&d, &r, &out.desc), 1);
  EXPECT_EQ(out.desc.bytesPerRow, 2);
  EXPECT_EQ(out.desc.height, 1);
  EXPECT_EQ(out.desc.bits[0], p.bits[0]);
  EXPECT_EQ(out.desc.bits[1], p.bits[1]);
  OwnedImage clamped{};
  // Reversed and partly outside: columns -3..20 become 0..20, which is bytes 0 to 2, and rows 2..5
  // give a height of 4. The first output byte therefore comes from row 2.
  Rect16 big{20, 5, -3, 2};
  ASSERT_EQ(crop_bytes(&d, &big, &clamped.desc), 1);
  EXPECT_EQ(clamped.desc.bytesPerRow, 3);
  EXPECT_EQ(clamped.desc.height, 4);
  EXPECT_EQ(clamped.desc.bits[0], p.bits[std::size_t(2) * p.bytesPerRow]);
}

TEST(PasteBytes, CopiesWhatFitsAndNothingOutside) {
  struct Case {
    const char* name;
    BytePos pos;
    // At column 24 only 8 of the 16 columns fit, so 8 * 4 = 32; at row 6 only 2 of the 4 rows fit,
    // so 16 * 2 = 32.
    int expectedBlack;
  };
  // A 16 x 4 all-black source into a 32 x 8 destination.
  const Case cases[] = {
      {"inside", {8, 2}, 64},
      {"wider than the room left", {24, 0}, 32},
      {"lower than the room left", {0, 6}, 32},
      {"negative position pastes at the edge", {-20, -3}, 64},
      {"beyond the right edge", {40, 0}, 0},
      {"beyond the bottom", {0, 9}, 0},
  };
  for (const Case& c : cases) {
    RenderedPage src = blankPage(16, 4, 300);
    std::fill(src.bits.begin(), src.bits.end(), 0xFF);
    RenderedPage dst = blankPage(32, 8, 300);
    ImageDesc s = src.desc();
    ImageDesc d = dst.desc();
    // A paste that falls wholly outside still answers 1; only the black count tells it from one
    // that copied something.
    EXPECT_EQ(paste_bytes(&s, &d, c.pos), 1) << c.name;
    EXPECT_EQ(dst.blackCount(), c.expectedBlack) << c.name;
  }
  RenderedPage dst = blankPage(32, 8, 300);
  ImageDesc d = dst.desc();
  // A source without an image is answered with 0, unlike a position where nothing fits.
  ImageDesc none{};
  EXPECT_EQ(paste_bytes(&none, &d, {0, 0}), 0);
}

}  // namespace

namespace {

// The test pages turned by the renderer and by the library agree, and the
// renderer's truth boxes move with the ink.
TEST(QuarterTurn, MatchesTheRenderersTurnedPages) {
  testpages::PageBuilder builder(301, 203, 300);  // neither side a multiple of 8
  builder.addText({20, 30}, QStringLiteral("回転の試験"), 9, 5, 2);
  RenderedPage upright = builder.render();
  RenderedPage turned = builder.render(0, 1);
  ASSERT_EQ(turned.width, 203);
  ASSERT_EQ(turned.height, 301);
  ImageDesc s = upright.desc();
  OwnedImage mine{};
  ASSERT_EQ(rotate_right(&s, &mine.desc), 1);
  // 203 rows round up to 208 columns, so the library's picture starts 5 columns further right than
  // the renderer's.
  const int shift = mine.desc.bytesPerRow * 8 - upright.height;  // padding columns on the left
  long differing = 0;
  for (int y = 0; y < turned.height; ++y)
    for (int x = 0; x < turned.width; ++x) differing += turned.pixel(x, y) != mine.pixel(x + shift, y);
  EXPECT_EQ(differing, 0);
  // The page holds a single text block, so every black pixel must belong to its box; one pixel of
  // slack is allowed on each side.
  const QRect box = turned.blocks[0].rect;
  for (int y = 0; y < turned.height; ++y)
    for (int x = 0; x < turned.width; ++x)
      if (turned.pixel(x, y)) {
        ASSERT_TRUE(box.adjusted(-1, -1, 1, 1).contains(x, y)) << x << "," << y;
      }
}

}  // namespace
