// Voiced and semi-voiced kana told apart by the ink of their mark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recognition/sound_marks.h"

using namespace recognition;

namespace {

// A page of `W` x `H` pixels to draw marks on.
template <int W, int H>
struct DrawnPage {
  std::vector<std::uint8_t> bits = std::vector<std::uint8_t>(W / 8 * H, 0);
  void set(int x, int y) { bits[static_cast<std::size_t>(y) * (W / 8) + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8)); }
  void box(int l, int t, int r, int b) {
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x) set(x, y);
  }
  // The semi-voiced mark: a ring 8 pixels wide and 9 high, 2 thick, its
  // top left at (l, t).
  void ring(int l, int t) {
    box(l, t, l + 7, t + 1);
    box(l, t + 7, l + 7, t + 8);
    box(l, t, l + 1, t + 8);
    box(l + 6, t, l + 7, t + 8);
  }
  // Ink where `rows` hold '#', their top left at (left, top).
  void draw(int left, int top, const std::vector<std::string>& rows) {
    for (std::size_t y = 0; y < rows.size(); ++y)
      for (std::size_t x = 0; x < rows[y].size(); ++x)
        if (rows[y][x] == '#') set(left + static_cast<int>(x), top + static_cast<int>(y));
  }
  EngineImage image() const { return EngineImage{bits.data(), W / 8, H, 300}; }
};
using Page = DrawnPage<64, 48>;

// A character's body in a 32 x 32 box at (8, 8): an upright and a bar, and
// its mark at the upper right.
enum class Drawn {
  Ring,
  Strokes,
  None,
  BrokenRing,
  RingAboveBox,
  SlantedRing,
  CloseStrokes,
  RingAndNeighbour,
  StrokesMeetingAtTheirEnds,
  StrokesMeetingTwice,
  ThickStrokesFarApart
};
Page character(Drawn mark) {
  Page p;
  p.box(12, 16, 14, 39);  // the upright
  p.box(12, 26, 30, 28);  // the bar
  switch (mark) {
    case Drawn::Ring:
      p.ring(31, 8);
      break;
    case Drawn::Strokes:
      p.box(31, 8, 32, 14);
      p.box(36, 8, 37, 14);
      break;
    case Drawn::None:
      break;
    case Drawn::ThickStrokesFarApart:
      // A bold face's voiced mark: strokes three pixels thick with a clear
      // square of five between them, where a broken ring's arcs also leave one.
      p.box(29, 8, 31, 15);
      p.box(37, 8, 39, 15);
      break;
    case Drawn::BrokenRing:
      // A thin ring as a scan at a slight skew leaves it: its halves meet
      // only corner to corner on the left, and its right side is broken by
      // a pixel, so its hole runs out to the box's edge.
      p.draw(30, 8, {"..######",
                     ".#######",
                     ".#.....#",
                     "#.......",
                     "##.....#",
                     ".##...##",
                     "..#####.",
                     "...###.."});
      break;
    case Drawn::RingAboveBox:
      // The reading's box cuts the ring: its top two rows lie above it.
      p.draw(31, 6, {"..####..",
                     ".#....#.",
                     "#......#",
                     "#......#",
                     "#......#",
                     "#......#",
                     ".#....#.",
                     "..####.."});
      break;
    case Drawn::SlantedRing:
      // A one-pixel ring whose thin stroke vanished in two places at the
      // threshold: two rows on the left, a step on a slant on the right.
      p.draw(30, 9, {"....####.",
                     "..##...#.",
                     "..#......",
                     ".#......#",
                     "........#",
                     "........#",
                     ".#......#",
                     "..#....#.",
                     "...####.."});
      break;
    case Drawn::CloseStrokes:
      // The voiced mark in a Mincho face at a skew: two slanted strokes
      // close enough that ink grown by a pixel joins them around a slit.
      p.draw(28, 4, {"........#....",
                     ".........##..",
                     "..........##.",
                     "..........###",
                     "....##.....##",
                     ".....###.....",
                     "......###....",
                     "......####...",
                     ".......##....",
                     ".......##...."});
      break;
    case Drawn::StrokesMeetingAtTheirEnds:
      // The voiced mark of ビ in a Gothic face at a skew of 1.5 degrees: the
      // ends of its two slanted strokes come within two pixels of each
      // other, and closing those gaps leaves a slit between the strokes.
      p.draw(28, 6, {"......##....",
                     "..#..####...",
                     "###...###...",
                     ".##....###..",
                     ".###...###..",
                     "..###...###.",
                     "..###...###.",
                     "...###..##..",
                     "...##......."});
      break;
    case Drawn::StrokesMeetingTwice:
      // The same mark elsewhere on that page: the strokes come within two
      // pixels of each other twice, around a short slit.
      p.draw(28, 6, {".......#....",
                     ".##...###...",
                     ".###..####..",
                     ".###...###..",
                     "..###...###.",
                     "..####..####",
                     "...###...###",
                     "....##...##."});
      break;
    case Drawn::RingAndNeighbour:
      p.ring(31, 8);
      p.box(42, 10, 44, 13);  // the next character's stroke, beyond the box
      break;
  }
  return p;
}

// What a symbol read as `read` in `rect` becomes once its mark is looked at.
std::uint16_t mendedOn(const EngineImage& image, std::uint16_t read, const CharRect& rect) {
  std::vector<RecognizedChar> line(1);
  line[0].rect = rect;
  line[0].result.candidates[0] = read;
  line[0].result.count = 1;
  mendSoundMarks(line, image);
  return line[0].result.best();
}

std::uint16_t mended(std::uint16_t read, Drawn mark) {
  return mendedOn(character(mark).image(), read, CharRect{8, 8, 39, 39});
}

constexpr std::uint16_t kBa = 0x836F, kPa = 0x8370, kBi = 0x8372, kPi = 0x8373, kBu = 0x8375, kPu = 0x8376,
                        kBo = 0x82DA, kPo = 0x82DB, kKa = 0x834A;

TEST(SoundMarks, TheMarksInkDecidesBetweenVoicedAndSemiVoiced) {
  EXPECT_EQ(mended(kBi, Drawn::Ring), kPi);
  EXPECT_EQ(mended(kPi, Drawn::Strokes), kBi);
  EXPECT_EQ(mended(kBi, Drawn::ThickStrokesFarApart), kBi);
  EXPECT_EQ(mended(kPi, Drawn::ThickStrokesFarApart), kBi);
  EXPECT_EQ(mended(kBo, Drawn::Ring), kPo);
  EXPECT_EQ(mended(kPi, Drawn::Ring), kPi);
  // No clear mark: the model's reading stands; other kana are not looked at.
  EXPECT_EQ(mended(kPi, Drawn::None), kPi);
  EXPECT_EQ(mended(kBi, Drawn::None), kBi);
  EXPECT_EQ(mended(kKa, Drawn::Ring), kKa);
}

// A thin ring as scans and faces leave it is still a ring, and never taken
// for the voiced mark's two strokes; strokes close together are not a ring.
TEST(SoundMarks, ABrokenOrCutRingIsStillARing) {
  struct Case {
    Drawn mark;
    std::uint16_t read, expected;
  };
  const Case cases[] = {
      {Drawn::BrokenRing, kPa, kPa},  // its halves once passed for two strokes
      {Drawn::BrokenRing, kBa, kPa},
      {Drawn::RingAboveBox, kBu, kPu},
      {Drawn::SlantedRing, kBu, kPu},
      {Drawn::SlantedRing, kPu, kPu},
      {Drawn::CloseStrokes, kBa, kBa},
      {Drawn::RingAndNeighbour, kBi, kPi},
      {Drawn::StrokesMeetingAtTheirEnds, kBi, kBi},
      {Drawn::StrokesMeetingTwice, kBi, kBi},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mended(c.read, c.mark), c.expected) << "mark " << static_cast<int>(c.mark) << " read " << std::hex << c.read;
}

// The reading may lose a thin ring altogether (プ read as フ): a plain kana
// of a pair with a ring at its shoulder takes it. Two strokes there do not
// make a plain kana voiced, and a kana with no semi-voiced form is left be.
TEST(SoundMarks, APlainKanaWithARingTakesTheSemiVoicedMark) {
  constexpr std::uint16_t kHa = 0x836E, kHu = 0x8374, kHo = 0x82D9;
  struct Case {
    Drawn mark;
    std::uint16_t read, expected;
  };
  const Case cases[] = {
      {Drawn::Ring, kHu, kPu},       {Drawn::SlantedRing, kHa, kPa}, {Drawn::Ring, kHo, kPo},
      {Drawn::None, kHu, kHu},       {Drawn::Strokes, kHu, kHu},     {Drawn::CloseStrokes, kHa, kHa},
      {Drawn::Ring, kKa, kKa},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mended(c.read, c.mark), c.expected) << "mark " << static_cast<int>(c.mark) << " read " << std::hex << c.read;
}

// A taller page for marks as the line reading boxes them on scanned pages.
struct TallPage : DrawnPage<64, 96> {
  // The body of ハ-like kana: an upright and a bar, its top at `top`.
  void body(int top) {
    box(12, top + 8, 14, top + 31);
    box(12, top + 18, 30, top + 20);
  }
  std::uint16_t mended(std::uint16_t read, const CharRect& rect) const { return mendedOn(image(), read, rect); }
};

}  // namespace

// On a skewed page the reading gives a symbol its whole line crop's height:
// the mark is looked for on the character's own ink, not at the box's top,
// where a neighbouring line's strokes may lie.
TEST(SoundMarks, TheMarkIsFoundOnTheCharactersInkInATallBox) {
  TallPage p;
  p.body(48);
  p.ring(31, 48);
  p.box(30, 10, 31, 16);  // the line above: two short strokes
  p.box(35, 10, 36, 16);
  const CharRect tall{8, 8, 39, 87};
  EXPECT_EQ(p.mended(kBa, tall), kPa);
  EXPECT_EQ(p.mended(kPa, tall), kPa);
}

// A Mincho ring's one-pixel stroke, as a threshold leaves it: broken into
// arcs, or sitting on the body's stroke. Either is still the semi-voiced
// mark; the voiced mark's strokes above the body stay voiced.
TEST(SoundMarks, AThinRingInArcsOrOnTheBodyIsStillARing) {
  const CharRect box{8, 6, 39, 39};
  TallPage arcs;
  arcs.body(8);
  arcs.box(32, 6, 35, 6);    // above
  arcs.box(28, 10, 28, 13);  // left
  arcs.box(39, 10, 39, 13);  // right
  arcs.box(32, 17, 35, 17);  // below
  EXPECT_EQ(arcs.mended(kPa, box), kPa);
  EXPECT_EQ(arcs.mended(kBu, box), kPu);

  TallPage onBody;
  onBody.box(12, 16, 14, 39);
  onBody.box(12, 26, 40, 28);
  onBody.draw(29, 15, {"...####..",
                       "..#....##",
                       ".#......#",
                       ".#.......#",
                       ".#.......#",
                       ".#.......#",
                       ".#......#",
                       "..#....##",
                       "...####..",
                       "....#....",
                       "...####.."});
  constexpr std::uint16_t kKatakanaBo = 0x837B, kKatakanaPo = 0x837C;
  EXPECT_EQ(onBody.mended(kKatakanaBo, box), kKatakanaPo);
  // In hiragana the bars of ほ and the voiced mark close such a hole too.
  EXPECT_EQ(onBody.mended(kBo, box), kBo);

  TallPage strokes;
  strokes.body(8);
  strokes.draw(28, 6, {"#.......#...",
                       "##.......#..",
                       ".##......##.",
                       "..##......##",
                       "...##......#",
                       "....##......",
                       ".....#......"});
  EXPECT_EQ(strokes.mended(kBa, box), kBa);
  EXPECT_EQ(strokes.mended(kPa, box), kBa);
}

// The voiced mark as a Mincho face at a skew leaves it: its left stroke runs
// down to two pixels short of the body's bar. Closing small gaps joins that
// stroke to the body; it still stands apart, and the two strokes are read.
TEST(SoundMarks, AStrokeAPixelOrTwoOffTheBodyIsStillAStroke) {
  TallPage p;
  p.box(10, 14, 30, 15);  // the bar of ブ
  p.box(28, 14, 30, 39);  // its falling stroke
  p.draw(31, 8, {"#......",
                 ".#.....",
                 ".#...##",
                 "..#..##",
                 "..#..##",
                 "..#..##",
                 "..#...."});
  p.box(36, 6, 37, 9);
  const CharRect box{8, 6, 39, 39};
  EXPECT_EQ(p.mended(kPu, box), kBu);
  EXPECT_EQ(p.mended(kBu, box), kBu);
}

// The reading's box may start at the body's top and leave the mark above it
// out: the mark is looked for there too.
TEST(SoundMarks, AMarkAboveTheReadingsBoxIsRead) {
  struct Case {
    bool ring;
    std::uint16_t read, expected;
  };
  const Case cases[] = {{false, kPa, kBa}, {false, kBa, kBa}, {true, kBa, kPa}, {true, kPa, kPa}};
  for (const Case& c : cases) {
    TallPage p;
    p.body(8);  // ink from row 16
    if (c.ring) {
      p.ring(31, 6);
    } else {
      p.box(31, 9, 32, 14);
      p.box(36, 9, 37, 14);
    }
    EXPECT_EQ(p.mended(c.read, CharRect{8, 16, 39, 39}), c.expected) << "ring " << c.ring << " read " << std::hex << c.read;
  }
}

// A thin ring on a page turned a degree and a half, as the threshold left it
// (プ in a Mincho face): single specks beside the shoulder of the body, past
// the reading's box, which holds the body alone. The model read フ or ブ.
TEST(SoundMarks, AThinRingLeftAsSpecksBesideTheBoxIsARing) {
  // The body of プ as it was read, the reading's box from (1, 8) to (34, 44).
  static const std::vector<std::string> kBody = {
      ".................................................",
      ".................................................",
      ".................................................",
      ".................................................",
      ".................................................",
      ".................................................",
      ".................................................",
      ".................................................",
      ".................................................",
      ".................................................",
      ".................................................",
      ".................................................",
      ".................................................",
      "...........................###...................",
      ".#..................###########..................",
      ".########################..###...................",
      "..##############...........###...................",
      "...####....................##....................",
      "...........................##....................",
      "...........................##....................",
      "...........................##....................",
      "..........................###....................",
      "..........................##.....................",
      "..........................##.....................",
      ".........................###.....................",
      ".........................##......................",
      ".........................##......................",
      "........................###......................",
      "........................##.......................",
      ".......................###.......................",
      "......................###........................",
      "......................###........................",
      ".....................###.........................",
      "....................###..........................",
      "...................###...........................",
      "...................##............................",
      ".................###.............................",
      "................###..............................",
      "...............###...............................",
      "..............###................................",
      "............###..................................",
      "..........####...................................",
      "........###......................................",
      "......###........................................",
      ".....##..........................................",
      "................................................."};
  // The ring's specks, and in their place the voiced mark's two strokes.
  const std::vector<std::pair<int, int>> ring = {{37, 7}, {34, 8}, {38, 8}, {40, 13}, {33, 14}, {39, 14}, {34, 15}, {37, 15}, {38, 15}};
  constexpr std::uint16_t kHu = 0x8374, kHiraganaHe = 0x82D6;
  const CharRect read{1, 8, 34, 44};
  enum class Shoulder { Specks, Nothing, OneSpeck, Strokes, SpecksAndStroke };
  struct Case {
    Shoulder shoulder;
    std::uint16_t read, expected;
  };
  const Case cases[] = {
      {Shoulder::Specks, kHu, kPu},
      {Shoulder::Nothing, kHu, kHu},
      {Shoulder::OneSpeck, kHu, kHu},         // dust is no ring
      {Shoulder::Strokes, kHu, kHu},          // nor the voiced mark
      {Shoulder::SpecksAndStroke, kHu, kHu},  // a stroke among the specks
      {Shoulder::Specks, kHiraganaHe, kHiraganaHe},
      {Shoulder::Specks, kBu, kPu},  // the specks also pass for two strokes
      {Shoulder::Strokes, kBu, kBu},
  };
  for (const Case& c : cases) {
    DrawnPage<64, 56> p;
    p.draw(0, 0, kBody);
    switch (c.shoulder) {
      case Shoulder::Specks:
        for (const auto& [x, y] : ring) p.set(x, y);
        break;
      case Shoulder::Nothing:
        break;
      case Shoulder::OneSpeck:
        p.set(37, 7);
        break;
      case Shoulder::Strokes:
        p.box(34, 5, 35, 11);
        p.box(38, 5, 39, 11);
        break;
      case Shoulder::SpecksAndStroke:
        for (const auto& [x, y] : ring) p.set(x, y);
        p.box(41, 6, 42, 12);
        break;
    }
    EXPECT_EQ(mendedOn(p.image(), c.read, read), c.expected)
        << "shoulder " << static_cast<int>(c.shoulder) << " read " << std::hex << c.read;
  }
}

// A line of kana each on paper of its own, where no mark is seen, read as
// `read`: after mending it reads `expected`, and where a kana changed the
// model's own reading stays the first alternative.
struct KanaCase {
  const char* what;
  std::vector<std::uint16_t> read, expected;
};

void expectKindsMended(const KanaCase& c) {
  const Page blank;
  std::vector<RecognizedChar> line(c.read.size());
  for (std::size_t i = 0; i < c.read.size(); ++i) {
    line[i].rect = CharRect{static_cast<std::int16_t>(2 + 10 * i), 2, static_cast<std::int16_t>(10 + 10 * i), 12};
    line[i].result.candidates[0] = c.read[i];
    line[i].result.count = 1;
  }
  mendSoundMarks(line, blank.image());
  std::vector<std::uint16_t> got;
  for (const RecognizedChar& r : line) got.push_back(r.result.best());
  EXPECT_EQ(got, c.expected) << c.what;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (c.read[i] != c.expected[i]) {
      EXPECT_EQ(line[i].result.candidates[1], c.read[i]) << c.what;
    }
  }
}

// べ and ぺ look as ベ and ペ do: before katakana they are katakana. The
// particle へ before a katakana word, and べ before hiragana, stay.
TEST(SoundMarks, TheKanaOfAMarkBeforeKatakanaIsKatakana) {
  constexpr std::uint16_t kTo = 0x82C6, kDa = 0x835F, kHiraganaBe = 0x82D7, kHiraganaPe = 0x82D8,
                          kKatakanaBe = 0x8378, kKatakanaPe = 0x8379, kHiraganaHe = 0x82D6, kTe = 0x82C4,
                          kBar = 0x815B, kBa2 = 0x836F;
  const KanaCase cases[] = {
      {"と ぺ ダ", {kTo, kHiraganaPe, kDa}, {kTo, kKatakanaPe, kDa}},
      {"べ ー", {kHiraganaBe, kBar}, {kKatakanaBe, kBar}},
      {"へ バ", {kHiraganaHe, kBa2}, {kHiraganaHe, kBa2}},
      {"べ て", {kHiraganaBe, kTe}, {kHiraganaBe, kTe}},
      {"ぺ at the end", {kTo, kHiraganaPe}, {kTo, kHiraganaPe}},
  };
  for (const KanaCase& c : cases) expectKindsMended(c);
}

// ヘ after a katakana word is the particle へ unless katakana follows it.
TEST(SoundMarks, HeAfterAKatakanaWordIsTheParticle) {
  constexpr std::uint16_t kSa = 0x8354, kBar = 0x815B, kBa = 0x836F, kKatakanaHe = 0x8377, kHiraganaHe = 0x82D6,
                          kOku = 0x9197, kRu = 0x838B, kPu = 0x8376, kNo = 0x82CC, kComma = 0x8141;
  const KanaCase cases[] = {
      {"サーバーヘ送", {kSa, kBar, kBa, kBar, kKatakanaHe, kOku}, {kSa, kBar, kBa, kBar, kHiraganaHe, kOku}},
      {"バーヘ at the column's end", {kBa, kBar, kKatakanaHe}, {kBa, kBar, kHiraganaHe}},
      {"バヘ、", {kBa, kKatakanaHe, kComma}, {kBa, kHiraganaHe, kComma}},
      {"ヘルプ at the start", {kKatakanaHe, kRu, kPu}, {kKatakanaHe, kRu, kPu}},
      {"のヘルプ", {kNo, kKatakanaHe, kRu}, {kNo, kKatakanaHe, kRu}},
      {"サヘル: katakana after it", {kSa, kKatakanaHe, kRu}, {kSa, kKatakanaHe, kRu}},
  };
  for (const KanaCase& c : cases) expectKindsMended(c);
}
