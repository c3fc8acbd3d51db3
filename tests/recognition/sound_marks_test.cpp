// Voiced and semi-voiced kana told apart by the ink of their mark.
#include <gtest/gtest.h>

#include <vector>

#include "recognition/sound_marks.h"

using namespace recognition;

namespace {

constexpr int kWidth = 64, kHeight = 48;

struct Page {
  std::vector<std::uint8_t> bits = std::vector<std::uint8_t>(kWidth / 8 * kHeight, 0);
  void set(int x, int y) {
    bits[static_cast<std::size_t>(y) * (kWidth / 8) + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
  void box(int l, int t, int r, int b) {
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x) set(x, y);
  }
  EngineImage image() const { return EngineImage{bits.data(), kWidth / 8, kHeight, 300}; }
};

// A character's body in a 32 x 32 box at (8, 8): an upright and a bar, and
// its mark at the upper right: a ring, two strokes, or nothing.
enum class Drawn { Ring, Strokes, None };
Page character(Drawn mark) {
  Page p;
  p.box(12, 16, 14, 39);  // the upright
  p.box(12, 26, 30, 28);  // the bar
  if (mark == Drawn::Ring) {
    p.box(31, 8, 38, 9);
    p.box(31, 15, 38, 16);
    p.box(31, 8, 32, 16);
    p.box(37, 8, 38, 16);
  } else if (mark == Drawn::Strokes) {
    p.box(31, 8, 32, 14);
    p.box(36, 8, 37, 14);
  }
  return p;
}

std::uint16_t mended(std::uint16_t read, Drawn mark) {
  const Page page = character(mark);
  std::vector<RecognizedChar> line(1);
  line[0].rect = CharRect{8, 8, 39, 39};
  line[0].result.candidates[0] = read;
  line[0].result.count = 1;
  mendSoundMarks(line, page.image());
  return line[0].result.best();
}

TEST(SoundMarks, TheMarksInkDecidesBetweenVoicedAndSemiVoiced) {
  constexpr std::uint16_t kBi = 0x8372, kPi = 0x8373, kBo = 0x82DA, kPo = 0x82DB, kKa = 0x834A;
  EXPECT_EQ(mended(kBi, Drawn::Ring), kPi);
  EXPECT_EQ(mended(kPi, Drawn::Strokes), kBi);
  EXPECT_EQ(mended(kBo, Drawn::Ring), kPo);
  EXPECT_EQ(mended(kPi, Drawn::Ring), kPi);
  // No clear mark: the model's reading stands; other kana are not looked at.
  EXPECT_EQ(mended(kPi, Drawn::None), kPi);
  EXPECT_EQ(mended(kBi, Drawn::None), kBi);
  EXPECT_EQ(mended(kKa, Drawn::Ring), kKa);
}

}  // namespace
