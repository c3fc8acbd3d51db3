// The engine's own decisions without Tesseract: the path through a cut
// lattice, placing line symbols on ink, user patterns, and codes.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include "recognition/cell_image.h"
#include "recognition/character_codes.h"
#include "recognition/lattice_path.h"
#include "recognition/line_alignment.h"
#include "recognition/tesseract_japanese_engine.h"
#include "recognition/user_patterns.h"
#include "tests/recognition/rule_engine.h"
#include "tests/support/test_env.h"

using namespace recognition;

namespace {

using recogtest::reading;
using recogtest::rect;

// Two boxes (the halves of "は") and their union as an alternative.
LatticeLine twoHalves(int leftDistance, int rightDistance, int unionDistance) {
  LatticeLine line;
  line.rect = rect(0, 0, 99, 39);
  line.boxes.push_back(LatticeBox{rect(0, 0, 9, 39), reading(0x8179, leftDistance), {}});      // 【
  line.boxes.push_back(LatticeBox{rect(12, 0, 39, 39), reading(0x82E6, rightDistance), {}});   // よ
  line.boxes[0].alternatives.push_back(LatticeAlternative{rect(0, 0, 39, 39), reading(0x82CD, unionDistance), 2});
  return line;
}

std::vector<std::uint16_t> codes(const std::vector<RecognizedChar>& chars) {
  std::vector<std::uint16_t> out;
  for (const RecognizedChar& c : chars) out.push_back(c.result.best());
  return out;
}

TEST(LatticePath, JoinsPartsWhenTheUnionReadsAboutAsWell) {
  struct Row {
    const char* name;
    int left, right, joined;
    std::vector<std::uint16_t> expected;
  };
  const Row rows[] = {
      {"union as good as its confident parts", 550, 550, 550, {0x82CD}},
      {"union clearly better", 1400, 1300, 600, {0x82CD}},
      {"union far worse than two good parts", 550, 560, 1900, {0x8179, 0x82E6}},
  };
  for (const Row& row : rows) {
    const LatticeLine line = twoHalves(row.left, row.right, row.joined);
    EXPECT_EQ(codes(bestPath(2, latticeSteps(line))), row.expected) << row.name;
  }
}

TEST(LatticePath, LineStepsWinWithTheirBonusAndBoxesWithoutReadingEmitNothing) {
  LatticeLine line = twoHalves(550, 550, 550);
  line.boxes.push_back(LatticeBox{rect(50, 30, 52, 32), CellResult{}, {}});  // a speck, nothing read
  std::vector<PathStep> steps = latticeSteps(line);
  // A line reading that sees two characters where the lattice offers one.
  steps.push_back(PathStep{0, 2, {{rect(0, 0, 9, 39), reading(0x82A0, 600)}, {rect(12, 0, 39, 39), reading(0x82A2, 600)}}, 600});
  EXPECT_EQ(codes(bestPath(3, steps)), (std::vector<std::uint16_t>{0x82A0, 0x82A2}));
}

TEST(LatticePath, MalformedAlternativesAreIgnored) {
  LatticeLine line = twoHalves(550, 550, 300);
  line.boxes[0].alternatives[0].nextBox = 0;  // points backwards
  line.boxes[1].alternatives.push_back(LatticeAlternative{rect(12, 0, 39, 39), reading(0x82A0, 100), 7});
  EXPECT_EQ(codes(bestPath(2, latticeSteps(line))), (std::vector<std::uint16_t>{0x8179, 0x82E6}));
  EXPECT_TRUE(bestPath(0, {}).empty());
}

TEST(LineAlignment, SymbolsFindTheirInkDespiteShiftedReportedBoxes) {
  // Four characters 40 wide at 0, 50, 100, 150; the second in two parts.
  std::vector<InkSegment> segments = {{rect(0, 0, 39, 39)},   {rect(50, 0, 62, 39)}, {rect(66, 0, 89, 39)},
                                      {rect(100, 0, 139, 39)}, {rect(150, 0, 189, 39)}};
  // Reported boxes: the first stretched over everything, the rest shifted.
  std::vector<CharRect> boxes = {rect(0, 0, 189, 39), rect(75, 0, 115, 39), rect(125, 0, 160, 39),
                                 rect(170, 0, 200, 39)};
  std::vector<bool> placed;
  alignSymbols(segments, LineDirection::Horizontal, 40, {}, boxes, placed);
  EXPECT_EQ(placed, (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(boxes[0], rect(0, 0, 39, 39));
  EXPECT_EQ(boxes[1], rect(50, 0, 89, 39));
  EXPECT_EQ(boxes[2], rect(100, 0, 139, 39));
  EXPECT_EQ(boxes[3], rect(150, 0, 189, 39));
}

TEST(LineAlignment, AnInsertedKanaIsNotPutOnAStrokeOfItsNeighbour) {
  // "か" with its separate dot, then "ぬ"; the reading says か め ぬ.
  std::vector<InkSegment> segments = {{rect(0, 0, 35, 39)}, {rect(39, 5, 49, 25)}, {rect(57, 0, 96, 39)}};
  std::vector<CharRect> boxes = {rect(0, 0, 35, 39), rect(39, 0, 49, 39), rect(57, 0, 96, 39)};
  const std::vector<SymbolTraits> traits = {{0.45, 0.99}, {0.45, 0.96}, {0.45, 0.98}};
  std::vector<bool> placed;
  alignSymbols(segments, LineDirection::Horizontal, 48, traits, boxes, placed);
  EXPECT_EQ(placed, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(boxes[0], rect(0, 0, 49, 39));
}

// The symbols of a line (their traits, and boxes as the model reported
// them) placed on its ink: each on its expected ink, or left out where
// expected holds rect(-1, -1, -1, -1).
void expectPlacedOnInk(const std::vector<CharRect>& ink, LineDirection direction, int extent,
                       const std::vector<SymbolTraits>& traits, std::vector<CharRect> boxes,
                       const std::vector<CharRect>& expected) {
  const CharRect unplaced = rect(-1, -1, -1, -1);
  std::vector<InkSegment> segments;
  for (const CharRect& r : ink) segments.push_back({r});
  std::vector<bool> placed;
  alignSymbols(segments, direction, extent, traits, boxes, placed);
  ASSERT_EQ(placed.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(placed[i], !(expected[i] == unplaced)) << "symbol " << i;
    if (placed[i] && !(expected[i] == unplaced)) {
      EXPECT_EQ(boxes[i], expected[i]) << "symbol " << i;
    }
  }
}

// A row's symbols as the model read them (code, distance, box) and the ink
// they are expected on; `unplaced` (-1s) where the symbol finds no ink.
struct RowSymbol {
  const char* text;
  int distance;
  CharRect box;  // as the model reported it
};
struct RowCase {
  const char* what;
  std::vector<CharRect> ink;
  std::vector<RowSymbol> symbols;
  std::vector<CharRect> expected;
  int height = 46;
};

// `symbols` as the model read them, placed on `ink` with the traits of
// their readings: the boxes they take; `placed` says which found ink.
std::vector<CharRect> placeOnInk(const std::vector<RowSymbol>& symbols, const std::vector<CharRect>& ink,
                                 LineDirection direction, int extent, std::vector<bool>& placed) {
  std::vector<CellResult> results;
  std::vector<CharRect> boxes;
  for (const RowSymbol& s : symbols) {
    results.push_back(reading(sjisCode(s.text, true), s.distance));
    boxes.push_back(s.box);
  }
  std::vector<InkSegment> segments;
  for (const CharRect& r : ink) segments.push_back({r});
  alignSymbols(segments, direction, extent, line_alignment_traits(results, direction), boxes, placed);
  return boxes;
}

void expectRowPlaced(const RowCase& c) {
  SCOPED_TRACE(c.what);
  std::vector<CellResult> results;
  std::vector<CharRect> boxes;
  for (const RowSymbol& s : c.symbols) {
    results.push_back(reading(sjisCode(s.text, true), s.distance));
    boxes.push_back(s.box);
  }
  expectPlacedOnInk(c.ink, LineDirection::Horizontal, c.height,
                    line_alignment_traits(results, LineDirection::Horizontal), boxes, c.expected);
}

// Reported boxes that all cover a column 39 wide down to the last ink: only
// their order counts.
std::vector<CharRect> columnBoxes(std::size_t count, const std::vector<CharRect>& ink) {
  return std::vector<CharRect>(count, rect(0, 0, 38, ink.back().bottom));
}

// A column 39 wide (x 0-38) read by the vertical model, whose boxes give the
// order of the symbols only. Kana and kanji have ink at least 0.45 of the
// column across; a comma or full stop at most 0.6, off the middle (right of
// it in the vertical forms, left of it set upright) or with white beside it
// along the column (near the middle, as some typesetting programs set them).
TEST(LineAlignment, InAColumnMarksAndCharactersKeepTheirOwnInk) {
  const SymbolTraits kana{0, 0.95, false, 0.45, 0, false};
  const SymbolTraits doubledKana{0, 0.9, false, 0.45, 0, false};
  const SymbolTraits mark{0, 0.95, false, 0, 0.6, true};
  const SymbolTraits unsureMark{0, 0.85, false, 0, 0.6, true};
  const CharRect unplaced = rect(-1, -1, -1, -1);
  struct Case {
    const char* what;
    std::vector<CharRect> ink;
    std::vector<SymbolTraits> symbols;
    std::vector<CharRect> expected;  // `unplaced`: the symbol found no ink
  };
  const Case cases[] = {
      {"a comma before a blank cell keeps its dot; the next character is not shifted onto it",
       {rect(4, 0, 30, 35), rect(27, 46, 38, 57), rect(0, 143, 36, 179), rect(3, 200, 34, 204),
        rect(0, 222, 37, 226)},
       {kana, mark, kana, kana},
       {rect(4, 0, 30, 35), rect(27, 46, 38, 57), rect(0, 143, 36, 179), rect(0, 200, 37, 226)}},
      {"a full stop the reading added before a lone character does not take its upper stroke",
       {rect(2, 0, 37, 31), rect(27, 43, 38, 54), rect(8, 288, 30, 291), rect(6, 306, 33, 319)},
       {kana, mark, unsureMark, kana},
       {rect(2, 0, 37, 31), rect(27, 43, 38, 54), unplaced, rect(6, 288, 33, 319)}},
      {"a doubled kana is left out where it is, not after shifting the rest onto the full stop",
       {rect(1, 0, 37, 35), rect(3, 48, 36, 83), rect(2, 96, 38, 131), rect(1, 144, 37, 179),
        rect(26, 190, 37, 201)},
       {kana, kana, kana, doubledKana, kana, unsureMark},
       {rect(1, 0, 37, 35), rect(3, 48, 36, 83), rect(2, 96, 38, 131), unplaced, rect(1, 144, 37, 179),
        rect(26, 190, 37, 201)}},
      {"a comma set upright, at the lower left of its cell, keeps its blot",
       {rect(4, 0, 30, 35), rect(3, 66, 13, 77), rect(2, 88, 36, 123)},
       {kana, mark, kana},
       {rect(4, 0, 30, 35), rect(3, 66, 13, 77), rect(2, 88, 36, 123)}},
      {"a full stop and a comma near the middle of their cells keep their blots",
       {rect(2, 0, 37, 31), rect(14, 37, 27, 50), rect(1, 88, 38, 123), rect(17, 132, 26, 142), rect(3, 176, 36, 210)},
       {kana, mark, kana, mark, kana},
       {rect(2, 0, 37, 31), rect(14, 37, 27, 50), rect(1, 88, 38, 123), rect(17, 132, 26, 142), rect(3, 176, 36, 210)}},
      {"an unsure comma after a full stop does not take the upper stroke of え near the middle",
       {rect(2, 0, 37, 31), rect(26, 46, 38, 57), rect(15, 90, 24, 97), rect(4, 101, 35, 130)},
       {kana, mark, unsureMark, kana},
       {rect(2, 0, 37, 31), rect(26, 46, 38, 57), unplaced, rect(4, 90, 35, 130)}},
      {"a full stop does not take the dot atop the next character",
       {rect(4, 0, 30, 35), rect(16, 46, 22, 52), rect(2, 56, 37, 86)},
       {kana, unsureMark, kana},
       {rect(4, 0, 30, 35), unplaced, rect(2, 46, 37, 86)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectPlacedOnInk(c.ink, LineDirection::Vertical, 39, c.symbols, columnBoxes(c.symbols.size(), c.ink), c.expected);
  }
}

// The same column, with the traits the engine gives each reading: a symbol
// the reading added has no ink of its own, and must not take one stroke of a
// character whose other stroke its neighbour then takes.
TEST(LineAlignment, InAColumnNoSymbolSitsOnOneStrokeOfACharacter) {
  constexpr std::uint16_t kKatakanaNi = 0x836A, kTsu = 0x82C2, kKo = 0x82B1, kComma = 0x8141, kStop = 0x8142;
  constexpr std::uint16_t kSmallTsu = 0x82C1, kThree = 0x8E4F;
  const CharRect unplaced = rect(-1, -1, -1, -1);
  struct Symbol {
    std::uint16_t code;
    int distance;
  };
  struct Case {
    const char* what;
    std::vector<CharRect> ink;
    std::vector<Symbol> symbols;
    std::vector<CharRect> expected;  // `unplaced`: the symbol found no ink
  };
  const Case cases[] = {
      {"二 read twice: one symbol takes both its strokes, the doubled one none",
       {rect(6, 8, 32, 11), rect(2, 26, 36, 30), rect(3, 52, 35, 70)},
       {{kKatakanaNi, 550}, {kKatakanaNi, 700}, {kTsu, 550}},
       {rect(2, 8, 36, 30), unplaced, rect(3, 52, 35, 70)}},
      {"a full stop the reading added before a lone こ does not take its short upper stroke",
       {rect(27, 0, 37, 10), rect(14, 100, 30, 103), rect(6, 118, 33, 123)},
       {{kComma, 550}, {kStop, 800}, {kKo, 550}},
       {rect(27, 0, 37, 10), unplaced, rect(6, 100, 33, 123)}},
      {"a small っ the reading added after つ does not take the upper stroke of 三",
       {rect(3, 0, 35, 18), rect(8, 40, 30, 43), rect(10, 52, 28, 55), rect(4, 66, 34, 70)},
       {{kTsu, 550}, {kSmallTsu, 700}, {kThree, 550}},
       {rect(3, 0, 35, 18), unplaced, rect(4, 40, 34, 70)}},
      {"a full stop near the middle read also as e keeps its blot, and the letter is left out",
       {rect(2, 0, 37, 31), rect(14, 44, 27, 57), rect(1, 90, 38, 125)},
       {{kTsu, 550}, {kStop, 704}, {'e', 598}, {kTsu, 550}},
       {rect(2, 0, 37, 31), rect(14, 44, 27, 57), unplaced, rect(1, 90, 38, 125)}},
      {"a comma read surely after a full stop does not take the upper stroke of え for the white before it",
       {rect(2, 0, 37, 31), rect(26, 46, 38, 57), rect(15, 90, 24, 97), rect(4, 101, 35, 130)},
       {{kTsu, 550}, {kStop, 520}, {kComma, 600}, {kTsu, 550}},
       {rect(2, 0, 37, 31), rect(26, 46, 38, 57), unplaced, rect(4, 90, 35, 130)}},
      {"a full stop that is there keeps its blot after a character in two strokes",
       {rect(6, 8, 32, 11), rect(2, 26, 36, 30), rect(26, 44, 36, 54)},
       {{kKatakanaNi, 550}, {kStop, 600}},
       {rect(2, 8, 36, 30), rect(26, 44, 36, 54)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SymbolTraits> traits;
    for (const Symbol& s : c.symbols) traits.push_back(alignment_traits(reading(s.code, s.distance), LineDirection::Vertical));
    expectPlacedOnInk(c.ink, LineDirection::Vertical, 39, traits, columnBoxes(c.symbols.size(), c.ink), c.expected);
  }
}

// Columns of a scanned page (BIZ UDGothic, deskewed by the viewer) where the
// reading gave one or two symbols too many. Before, the extra ones were
// absorbed further down: a kanji took the upper piece of 号 or 雲 and the
// next symbol the rest, or a kana took the full stop's blot, and every
// symbol between sat one character off its ink.
TEST(LineAlignment, DownAColumnExtraSymbolsAreLeftOutWhereTheyStand) {
  const CharRect unplaced = rect(-1, -1, -1, -1);
  struct Symbol {
    const char* text;
    int distance;
  };
  struct Case {
    const char* what;
    int width;
    std::vector<CharRect> ink;
    std::vector<Symbol> symbols;
    std::vector<CharRect> expected;  // `unplaced`: the symbol found no ink
  };
  const Case cases[] = {
      {"。 明 日 の 予 定 を 確 認 し て お こ う 。 read with 了 made up after the first 。 (Motoya L Maruberi): "
       "お does not take the upper stroke of こ",
       40,
       {rect(16, 0, 29, 13), rect(2, 46, 38, 83), rect(5, 90, 34, 125), rect(1, 136, 37, 168), rect(0, 178, 39, 215),
        rect(0, 220, 39, 259), rect(3, 265, 37, 302), rect(0, 308, 39, 346), rect(0, 354, 39, 390),
        rect(5, 397, 34, 434), rect(2, 445, 38, 478), rect(2, 485, 38, 522), rect(8, 532, 33, 537),
        rect(5, 549, 36, 565), rect(10, 573, 31, 578), rect(5, 583, 34, 611), rect(16, 616, 29, 629)},
       {{"。", 532}, {"了", 735}, {"明", 511}, {"日", 511}, {"の", 509}, {"予", 509}, {"定", 509}, {"を", 509},
        {"確", 511}, {"認", 512}, {"し", 509}, {"て", 509}, {"お", 509}, {"こ", 509}, {"う", 519}, {"。", 524}},
       {rect(16, 0, 29, 13), unplaced, rect(2, 46, 38, 83), rect(5, 90, 34, 125), rect(1, 136, 37, 168),
        rect(0, 178, 39, 215), rect(0, 220, 39, 259), rect(3, 265, 37, 302), rect(0, 308, 39, 346),
        rect(0, 354, 39, 390), rect(5, 397, 34, 434), rect(2, 445, 38, 478), rect(2, 485, 38, 522),
        rect(5, 532, 36, 565), rect(5, 573, 34, 611), rect(16, 616, 29, 629)}},
      {"。 添 付 資 料 の 番 号 と 日 read as 。 汽 び 付 資 料 の 番 号 と 日",
       44,
       {rect(28, 0, 42, 13), rect(1, 47, 42, 87), rect(1, 94, 42, 135), rect(2, 141, 41, 183), rect(1, 190, 42, 231),
        rect(3, 242, 40, 276), rect(2, 287, 42, 327), rect(8, 336, 35, 348), rect(1, 353, 42, 375),
        rect(6, 384, 38, 420), rect(6, 433, 37, 470)},
       {{"。", 520}, {"汽", 710}, {"び", 1287}, {"付", 525}, {"資", 509}, {"料", 509}, {"の", 509}, {"番", 509},
        {"号", 509}, {"と", 509}, {"日", 520}},
       {rect(28, 0, 42, 13), rect(1, 47, 42, 87), unplaced, rect(1, 94, 42, 135), rect(2, 141, 41, 183),
        rect(1, 190, 42, 231), rect(3, 242, 40, 276), rect(2, 287, 42, 327), rect(1, 336, 42, 375),
        rect(6, 384, 38, 420), rect(6, 433, 37, 470)}},
      {"雲 の 細 く た な び き た る 。 春 は あ け ぼ の 。 with ぼ read as ば ぼ ば",
       43,
       {rect(1, 0, 40, 19), rect(5, 21, 36, 23), rect(0, 27, 41, 39), rect(2, 50, 39, 84), rect(0, 94, 39, 135),
        rect(6, 144, 33, 181), rect(2, 192, 38, 229), rect(2, 240, 40, 277), rect(1, 286, 41, 325),
        rect(3, 336, 39, 373), rect(2, 384, 38, 421), rect(4, 434, 37, 469), rect(28, 480, 41, 493),
        rect(0, 526, 42, 567), rect(4, 576, 40, 613), rect(3, 625, 38, 662), rect(5, 672, 39, 711),
        rect(3, 718, 42, 757), rect(2, 770, 39, 805), rect(28, 816, 41, 829)},
       {{"雲", 526}, {"の", 522}, {"細", 532}, {"く", 520}, {"た", 522}, {"な", 520}, {"び", 514}, {"き", 511},
        {"た", 509}, {"る", 520}, {"。", 520}, {"春", 527}, {"は", 510}, {"あ", 509}, {"け", 509}, {"ば", 625},
        {"ぼ", 565}, {"ば", 555}, {"の", 524}, {"。", 525}},
       {rect(0, 0, 41, 39), rect(2, 50, 39, 84), rect(0, 94, 39, 135), rect(6, 144, 33, 181), rect(2, 192, 38, 229),
        rect(2, 240, 40, 277), rect(1, 286, 41, 325), rect(3, 336, 39, 373), rect(2, 384, 38, 421),
        rect(4, 434, 37, 469), rect(28, 480, 41, 493), rect(0, 526, 42, 567), rect(4, 576, 40, 613),
        rect(3, 625, 38, 662), rect(5, 672, 39, 711), unplaced, unplaced, rect(3, 718, 42, 757),
        rect(2, 770, 39, 805), rect(28, 816, 41, 829)}},
      {"あ け ぼ の 。 や う や う 白 く … with ぼ read twice (Ume Mincho): the sure 。 after it does not take the upper "
       "stroke of う, and every symbol up to ぎ keeps its own ink",
       41,
       {rect(1, 0, 39, 38), rect(3, 50, 37, 85), rect(2, 97, 36, 133), rect(3, 145, 37, 181), rect(3, 192, 40, 230),
        rect(2, 244, 37, 273), rect(26, 301, 38, 313), rect(0, 336, 39, 374), rect(13, 385, 26, 391),
        rect(8, 396, 30, 420), rect(0, 432, 39, 470), rect(13, 481, 26, 487), rect(8, 492, 30, 516),
        rect(5, 528, 34, 566), rect(5, 577, 30, 613), rect(2, 626, 37, 661), rect(8, 674, 30, 708),
        rect(4, 721, 37, 757), rect(5, 769, 30, 805), rect(5, 817, 35, 854), rect(1, 864, 39, 891),
        rect(6, 895, 28, 901), rect(3, 914, 37, 949), rect(30, 975, 37, 982), rect(0, 1008, 37, 1046),
        rect(8, 1058, 38, 1092), rect(2, 1105, 36, 1141), rect(2, 1154, 37, 1188), rect(8, 1202, 30, 1236),
        rect(2, 1251, 36, 1283), rect(30, 1311, 37, 1318), rect(1, 1344, 38, 1382), rect(2, 1392, 39, 1429)},
       {{"春", 547}, {"は", 521}, {"あ", 509}, {"け", 510}, {"ぼ", 514}, {"ぼ", 608}, {"の", 551}, {"。", 523}, {"や", 520},
        {"う", 526}, {"や", 542}, {"う", 524}, {"白", 530}, {"く", 520}, {"な", 520}, {"り", 523}, {"ゆ", 527}, {"く", 520},
        {"山", 529}, {"ぎ", 528}, {"は", 520}, {"、", 524}, {"少", 520}, {"し", 509}, {"あ", 509}, {"か", 520}, {"り", 520},
        {"て", 520}, {"、", 528}, {"紫", 601}, {"だ", 511}},
       {rect(1, 0, 39, 38), rect(3, 50, 37, 85), rect(2, 97, 36, 133), rect(3, 145, 37, 181), rect(3, 192, 40, 230),
        unplaced, rect(2, 244, 37, 273), rect(26, 301, 38, 313), rect(0, 336, 39, 374), rect(8, 385, 30, 420),
        rect(0, 432, 39, 470), rect(8, 481, 30, 516), rect(5, 528, 34, 566), rect(5, 577, 30, 613),
        rect(2, 626, 37, 661), rect(8, 674, 30, 708), rect(4, 721, 37, 757), rect(5, 769, 30, 805),
        rect(5, 817, 35, 854), rect(1, 864, 39, 901), rect(3, 914, 37, 949), rect(30, 975, 37, 982),
        rect(0, 1008, 37, 1046), rect(8, 1058, 38, 1092), rect(2, 1105, 36, 1141), rect(2, 1154, 37, 1188),
        rect(8, 1202, 30, 1236), rect(2, 1251, 36, 1283), rect(30, 1311, 37, 1318), rect(1, 1344, 38, 1382),
        rect(2, 1392, 39, 1429)}},
      {"が で す か 。 え え with で in two pieces and the ring of 。 broken open, read as ＂ 、 (Ume P Mincho, "
       "turned a degree): ＂ does not take か's ink, nor か that of す, nor す the foot of で",
       38,
       {rect(1, 0, 36, 35), rect(0, 48, 36, 64), rect(12, 68, 31, 80), rect(2, 89, 37, 123), rect(1, 133, 36, 166),
        rect(16, 175, 27, 187), rect(10, 220, 21, 226), rect(0, 232, 33, 256), rect(10, 264, 21, 270),
        rect(1, 276, 33, 300)},
       {{"が", 509}, {"で", 512}, {"す", 509}, {"か", 510}, {"＂", 760}, {"、", 540}, {"え", 509}, {"え", 509}},
       {rect(1, 0, 36, 35), rect(0, 48, 36, 80), rect(2, 89, 37, 123), rect(1, 133, 36, 166), unplaced,
        rect(16, 175, 27, 187), rect(0, 220, 33, 256), rect(1, 264, 33, 300)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SymbolTraits> traits;
    for (const Symbol& s : c.symbols)
      traits.push_back(alignment_traits(reading(sjisCode(s.text, true), s.distance), LineDirection::Vertical));
    const std::vector<CharRect> boxes(c.symbols.size(), rect(0, 0, c.width - 1, c.ink.back().bottom));
    expectPlacedOnInk(c.ink, LineDirection::Vertical, c.width, traits, boxes, c.expected);
  }
}

// Ume Mincho sets こ in two strokes far apart: a full stop three fifths of a
// cell long was allowed, took the body of the う before it, and its own
// blot, left over, was read alone as に.
TEST(LineAlignment, DownAColumnAFullStopKeepsItsBlotAfterAKanaInPieces) {
  const std::vector<CharRect> ink = {rect(2, 0, 36, 32),     rect(2, 42, 38, 77),    rect(7, 89, 32, 96),
                                     rect(5, 112, 35, 119),  rect(13, 129, 26, 135), rect(9, 140, 30, 165),
                                     rect(17, 186, 28, 198), rect(1, 216, 39, 254),  rect(2, 260, 38, 298)};
  std::vector<InkSegment> segments;
  for (const CharRect& r : ink) segments.push_back(InkSegment{r});
  std::vector<CellResult> readings;
  for (const char* s : {"て", "お", "こ", "う", "。", "友", "人"}) readings.push_back(reading(sjisCode(s, true), 515));
  std::vector<CharRect> boxes(readings.size(), rect(0, 0, 39, 298));
  std::vector<bool> placed;
  alignSymbols(segments, LineDirection::Vertical, 40, line_alignment_traits(readings, LineDirection::Vertical), boxes,
               placed);
  ASSERT_TRUE(placed[4]);
  EXPECT_EQ(boxes[4], rect(17, 186, 28, 198));
}

// The model now and then reads one character twice: a kana with its voiced
// mark and without (き ぎ for ぎ, ぐ く for a く with a speck at its
// shoulder), a kana and its small form (え ぇ), く and ＜. The pair has the
// ink of one character: one of the two is left out where it stands (the
// small form, of a kana and its small form), and the rest of the line keeps
// its own ink instead of moving one character on (は onto the comma, the
// comma onto a speck).
TEST(LineAlignment, ACharacterReadTwiceTakesOneCharacter) {
  const CharRect unplaced = rect(-1, -1, -1, -1);
  const RowCase cases[] = {
      {"き ぎ は 、 少 on the ink of ぎ は 、 少",
       {rect(0, 2, 35, 40), rect(48, 3, 55, 38), rect(59, 3, 83, 38), rect(86, 20, 86, 24), rect(94, 30, 105, 40),
        rect(107, 36, 107, 37), rect(110, 36, 110, 37), rect(141, 0, 180, 42)},
       {{"き", 573, rect(0, 0, 24, 45)}, {"ぎ", 640, rect(31, 0, 35, 45)}, {"は", 521, rect(49, 0, 82, 45)},
        {"、", 528, rect(94, 0, 105, 45)}, {"少", 528, rect(160, 0, 225, 45)}},
       {unplaced, rect(0, 2, 35, 40), rect(48, 3, 86, 38), rect(94, 30, 110, 40), rect(141, 0, 180, 42)}},
      {"白 ぐ く な on the ink of 白 く な",
       {rect(0, 1, 37, 44), rect(51, 4, 79, 40), rect(94, 2, 130, 42)},
       {{"白", 602, rect(8, 0, 67, 45)}, {"ぐ", 589, rect(68, 0, 87, 45)}, {"く", 629, rect(88, 0, 107, 45)},
        {"な", 520, rect(108, 0, 130, 45)}},
       {rect(0, 1, 37, 44), unplaced, rect(51, 4, 79, 40), rect(94, 2, 130, 42)}},
      {"ほ ぼ where the ink has two characters keeps both",
       {rect(0, 2, 38, 42), rect(46, 2, 84, 42)},
       {{"ほ", 560, rect(0, 0, 40, 45)}, {"ぼ", 600, rect(41, 0, 84, 45)}},
       {rect(0, 2, 38, 42), rect(46, 2, 84, 42)}},
      // A made-up ム before へ and き read twice: one symbol too many for
      // each. The pair leaving only one symbol out keeps へ and 行 on their
      // own ink; leaving both out shifted ム onto へ and へ onto 行.
      {"ル ム へ 行 き ぎ 、 ベ on the ink of ル へ 行 き 、 ベ",
       {rect(411, 124, 422, 158), rect(430, 123, 449, 158), rect(459, 127, 496, 155), rect(505, 121, 546, 161),
        rect(556, 122, 591, 159), rect(603, 149, 613, 161), rect(651, 124, 687, 156)},
       {{"ル", 520, rect(411, 120, 449, 161)}, {"ム", 643, rect(444, 120, 461, 161)},
        {"へ", 520, rect(462, 120, 519, 161)}, {"行", 524, rect(525, 120, 591, 161)},
        {"き", 570, rect(603, 120, 610, 161)}, {"ぎ", 692, rect(610, 120, 628, 161)},
        {"、", 532, rect(628, 120, 668, 161)}, {"ベ", 524, rect(669, 120, 709, 161)}},
       {rect(411, 123, 449, 158), unplaced, rect(459, 127, 496, 155), rect(505, 121, 546, 161), unplaced,
        rect(556, 122, 591, 159), rect(603, 149, 613, 161), rect(651, 124, 687, 156)}},
      {"コ ピ ビ ピ ー し on the ink of コ ピ ー し: one kana read three times",
       {rect(298, 577, 323, 602), rect(346, 569, 378, 605), rect(389, 587, 424, 590), rect(444, 572, 469, 606)},
       {{"コ", 511, rect(298, 565, 323, 618)}, {"ピ", 530, rect(346, 565, 365, 618)},
        {"ビ", 661, rect(365, 565, 374, 618)}, {"ピ", 530, rect(374, 565, 392, 618)},
        {"ー", 526, rect(389, 565, 590, 618)}, {"し", 519, rect(437, 565, 486, 618)}},
       {rect(298, 577, 323, 602), unplaced, unplaced, rect(346, 569, 378, 605), rect(389, 587, 424, 590),
        rect(444, 572, 469, 606)}},
      // く read as く, the angle bracket it looks like, and く again (Takao
      // Gothic): 山 and ぎ went one character on, and ぎ was lost.
      {"ゆ く ＜ く 山 ぎ は on the ink of ゆ く 山 ぎ は",
       {rect(1481, 254, 1514, 289), rect(1535, 253, 1553, 289), rect(1577, 253, 1611, 289),
        rect(1628, 251, 1661, 288), rect(1673, 254, 1681, 287), rect(1684, 253, 1707, 287)},
       {{"ゆ", 520, rect(1481, 254, 1514, 289)}, {"く", 533, rect(1520, 247, 1538, 298)},
        {"＜", 562, rect(1538, 247, 1542, 298)}, {"く", 640, rect(1542, 253, 1553, 289)},
        {"山", 530, rect(1577, 251, 1707, 289)}, {"ぎ", 523, rect(1642, 247, 1668, 298)},
        {"は", 520, rect(1668, 251, 1707, 289)}},
       {rect(1481, 254, 1514, 289), unplaced, unplaced, rect(1535, 253, 1553, 289), rect(1577, 253, 1611, 289),
        rect(1628, 251, 1661, 288), rect(1673, 253, 1707, 287)},
       40},
      // え read as え and ぇ (Takao Gothic): the line came out as うぇ.
      {"の う え ぇ 保 存 on the ink of の う え 保 存",
       {rect(1336, 397, 1371, 427), rect(1388, 392, 1412, 428), rect(1434, 393, 1465, 428), rect(1478, 392, 1517, 430),
        rect(1526, 392, 1564, 430)},
       {{"の", 510, rect(1371, 387, 1398, 442)}, {"う", 509, rect(1399, 387, 1431, 442)},
        {"え", 545, rect(1431, 387, 1440, 442)}, {"ぇ", 541, rect(1441, 393, 1465, 428)},
        {"保", 511, rect(1478, 392, 1564, 430)}, {"存", 510, rect(1557, 392, 1564, 430)}},
       {rect(1336, 397, 1371, 427), rect(1388, 392, 1412, 428), rect(1434, 393, 1465, 428), unplaced,
        rect(1478, 392, 1517, 430), rect(1526, 392, 1564, 430)},
       40},
      {"ツ ッ where the ink has two characters keeps both",
       {rect(0, 2, 38, 42), rect(50, 16, 74, 40)},
       {{"ツ", 520, rect(0, 0, 42, 45)}, {"ッ", 530, rect(46, 0, 76, 45)}},
       {rect(0, 2, 38, 42), rect(50, 16, 74, 40)}},
  };
  for (const RowCase& c : cases) expectRowPlaced(c);
  // Down a column the boxes say nothing of where a symbol lies: a pair
  // there is left to the sizes of the ink.
  const std::vector<CellResult> column = {reading(sjisCode("き", true), 573), reading(sjisCode("ぎ", true), 640)};
  EXPECT_FALSE(line_alignment_traits(column, LineDirection::Vertical)[0].read_twice);
  EXPECT_TRUE(line_alignment_traits(column, LineDirection::Horizontal)[0].read_twice);
  // A kana read three times down a column (ボ ポ ボ, a Mincho column): its
  // last reading takes the ink, and the less sure ポ before it keeps its own
  // instead of every symbol between moving one character up.
  {
    SCOPED_TRACE("。 ポ ケ ッ ト の ボ ポ ボ ー on the ink of 。 ポ ケ ッ ト の ボ ー");
    const std::vector<CharRect> ink = {rect(29, 0, 40, 10),    rect(3, 47, 39, 84),    rect(4, 97, 38, 133),
                                       rect(12, 150, 38, 176), rect(13, 193, 34, 229), rect(3, 244, 38, 275),
                                       rect(3, 286, 39, 324),  rect(17, 337, 22, 373)};
    const std::pair<const char*, int> read[] = {{"。", 607}, {"ポ", 622}, {"ケ", 545}, {"ッ", 519}, {"ト", 527},
                                                {"の", 520}, {"ボ", 537}, {"ポ", 775}, {"ボ", 516}, {"ー", 510}};
    std::vector<CellResult> results;
    for (const auto& [text, distance] : read) results.push_back(reading(sjisCode(text, true), distance));
    std::vector<CharRect> expected(ink.begin(), ink.begin() + 6);
    expected.insert(expected.end(), {unplaced, unplaced, ink[6], ink[7]});
    expectPlacedOnInk(ink, LineDirection::Vertical, 43, line_alignment_traits(results, LineDirection::Vertical),
                      columnBoxes(results.size(), ink), expected);
  }
}

// A bracket is one thin curve. A Latin capital before a dash, read both as a
// bracket and as itself (（ Ｃ for C in C-73015, BIZ UDMincho skewed 1.5
// degrees), gives its ink to the letter; real brackets keep their own.
TEST(LineAlignment, ABracketDoesNotTakeALettersInk) {
  const CharRect unplaced = rect(-1, -1, -1, -1);
  const RowCase cases[] = {
      {"（ Ｃ － ７ ３ on the ink of C - 7 3",
       {rect(1443, 915, 1458, 949), rect(1463, 931, 1480, 933), rect(1486, 916, 1501, 949), rect(1508, 914, 1522, 949)},
       {{"（", 604, rect(1443, 915, 1458, 949)}, {"Ｃ", 560, rect(1455, 914, 1462, 949)},
        {"－", 520, rect(1463, 931, 1480, 933)}, {"７", 534, rect(1486, 916, 1501, 949)},
        {"３", 520, rect(1508, 914, 1522, 949)}},
       {unplaced, rect(1443, 915, 1458, 949), rect(1463, 931, 1480, 933), rect(1486, 916, 1501, 949),
        rect(1508, 914, 1522, 949)},
       36},
      {"（ 株 ） keep their ink",
       {rect(0, 0, 8, 35), rect(14, 1, 49, 35), rect(55, 0, 63, 35)},
       {{"（", 540, rect(0, 0, 10, 35)}, {"株", 520, rect(12, 0, 50, 35)}, {"）", 540, rect(53, 0, 63, 35)}},
       {rect(0, 0, 8, 35), rect(14, 1, 49, 35), rect(55, 0, 63, 35)},
       36},
  };
  for (const RowCase& c : cases) expectRowPlaced(c);
}

// A digit other than 1 is never as narrow as one stroke of a kanji. The
// row 2023年10月19日 of a date tilted by under a degree (Hanazono Mincho A),
// with the model's boxes for 3 stretched and for 1, 0 and 月 shifted on:
// 1 took 1 and 0, every symbol after it moved one piece on, and 9 took the
// first stroke of 日.
TEST(LineAlignment, ADigitDoesNotTakeOneStrokeOfAKanji) {
  const RowCase date{
      "１０月１９日 on the ink of 10月19日",
      {rect(821, 373, 859, 412), rect(866, 378, 880, 409), rect(887, 378, 903, 409), rect(912, 375, 933, 412),
       rect(937, 376, 941, 412), rect(953, 378, 967, 409), rect(974, 377, 990, 407), rect(1002, 376, 1005, 412),
       rect(1009, 377, 1030, 411)},
      {{"年", 520, rect(838, 373, 877, 412)}, {"１", 520, rect(877, 373, 894, 412)},
       {"０", 520, rect(894, 373, 924, 412)}, {"月", 520, rect(924, 373, 955, 412)},
       {"１", 520, rect(953, 373, 966, 412)}, {"９", 520, rect(974, 373, 1030, 412)},
       {"日", 520, rect(1002, 373, 1033, 412)}},
      {rect(821, 373, 859, 412), rect(866, 378, 880, 409), rect(887, 378, 903, 409), rect(912, 375, 941, 412),
       rect(953, 378, 967, 409), rect(974, 377, 990, 407), rect(1002, 376, 1030, 412)},
      40};
  expectRowPlaced(date);
}

// A digit is one piece of ink no wider than the row is high, and a comma a
// speck: a digit does not take a separator's speck beside it (37,200 read
// as 37200, the 2 over ", 2"), nor two digits, and a comma takes no digit
// (7,449,750 read as 449,750, each symbol one piece on, the comma over the 9
// and its own speck); nor is a digit ever a speck of dust (51,300 of a dusty
// table, the 1 on a speck after it and the 5 over both digits). Two digits
// that touch share their one piece of ink: once the speck after the 1 of
// 89,100 took no digit, the 8 was left out and the 9 took both (9,100).
TEST(LineAlignment, DigitsAndSeparatorsKeepTheirOwnInk) {
  const RowCase cases[] = {
      {"３ ７ ２ ０ ０ on the ink of 37,200",
       {rect(1441, 890, 1462, 921), rect(1469, 890, 1490, 921), rect(1495, 917, 1501, 928), rect(1508, 890, 1529, 921),
        rect(1535, 890, 1557, 921), rect(1562, 890, 1584, 921)},
       {{"３", 520, rect(1441, 890, 1462, 928)}, {"７", 520, rect(1469, 890, 1487, 928)},
        {"２", 800, rect(1505, 890, 1529, 928)}, {"０", 520, rect(1535, 890, 1557, 928)},
        {"０", 520, rect(1562, 890, 1584, 928)}},
       {rect(1441, 890, 1462, 921), rect(1469, 890, 1490, 921), rect(1508, 890, 1529, 921), rect(1535, 890, 1557, 921),
        rect(1562, 890, 1584, 921)},
       39},
      {"４ ４ ９ ， ７ ５ ０ on the ink of 7,449,750",
       {rect(1879, 1418, 1900, 1449), rect(1904, 1445, 1910, 1456), rect(1916, 1418, 1940, 1449),
        rect(1943, 1418, 1967, 1449), rect(1973, 1418, 1993, 1449), rect(1998, 1445, 2004, 1456),
        rect(2012, 1418, 2033, 1449), rect(2040, 1418, 2060, 1449), rect(2066, 1418, 2088, 1449)},
       {{"４", 700, rect(1879, 1418, 1940, 1456)}, {"４", 520, rect(1943, 1418, 1967, 1456)},
        {"９", 520, rect(1973, 1418, 1993, 1456)}, {"，", 560, rect(1998, 1418, 2004, 1456)},
        {"７", 520, rect(2012, 1418, 2033, 1456)}, {"５", 520, rect(2040, 1418, 2060, 1456)},
        {"０", 520, rect(2066, 1418, 2088, 1456)}},
       {rect(1916, 1418, 1940, 1449), rect(1943, 1418, 1967, 1449), rect(1973, 1418, 1993, 1449),
        rect(1998, 1445, 2004, 1456), rect(2012, 1418, 2033, 1449), rect(2040, 1418, 2060, 1449),
        rect(2066, 1418, 2088, 1449)},
       39},
      {"５ １ ， ３ ０ ０ on the ink of 51,300 with a speck after the 1",
       {rect(1406, 656, 1422, 687), rect(1426, 656, 1439, 687), rect(1441, 680, 1441, 680), rect(1452, 670, 1459, 695),
        rect(1471, 656, 1486, 687), rect(1492, 656, 1509, 687), rect(1514, 656, 1531, 694)},
       {{"５", 520, rect(1406, 656, 1422, 695)}, {"１", 520, rect(1426, 656, 1439, 695)},
        {"，", 560, rect(1452, 656, 1459, 695)}, {"３", 520, rect(1471, 656, 1486, 695)},
        {"０", 520, rect(1492, 656, 1509, 695)}, {"０", 520, rect(1514, 656, 1531, 695)}},
       {rect(1406, 656, 1422, 687), rect(1426, 656, 1439, 687), rect(1452, 670, 1459, 695), rect(1471, 656, 1486, 687),
        rect(1492, 656, 1509, 687), rect(1514, 656, 1531, 694)},
       40},
      {"８ ９ ， １ ０ ０ on the ink of 89,100, the 8 and 9 touching",
       {rect(1434, 1068, 1473, 1101), rect(1481, 1084, 1489, 1109), rect(1499, 1069, 1513, 1101),
        rect(1516, 1100, 1516, 1100), rect(1521, 1070, 1539, 1101), rect(1543, 1069, 1561, 1101)},
       {{"８", 520, rect(1434, 1068, 1453, 1109)}, {"９", 520, rect(1454, 1068, 1473, 1109)},
        {"，", 560, rect(1481, 1068, 1488, 1109)}, {"１", 600, rect(1499, 1068, 1513, 1109)},
        {"０", 520, rect(1521, 1068, 1539, 1109)}, {"０", 520, rect(1543, 1068, 1561, 1109)}},
       {rect(1434, 1068, 1453, 1101), rect(1454, 1068, 1473, 1101), rect(1481, 1084, 1489, 1109),
        rect(1499, 1069, 1513, 1101), rect(1521, 1070, 1539, 1101), rect(1543, 1069, 1561, 1101)},
       42},
  };
  for (const RowCase& c : cases) expectRowPlaced(c);
}

// Digits share a piece of ink only where the model reported each of them
// over it: a reading of 2022年 in VL Gothic with two digits too many, the
// last reported across the rest of the row, put two 2s on the ink of 年
// and left 年 out (2022223月).
TEST(LineAlignment, DigitsReportedElsewhereDoNotShareAKanjisInk) {
  const std::vector<CharRect> ink = {rect(1359, 657, 1372, 689), rect(1405, 657, 1421, 689), rect(1455, 657, 1468, 689),
                                     rect(1503, 657, 1516, 689), rect(1537, 654, 1576, 693), rect(1599, 657, 1613, 689),
                                     rect(1634, 656, 1668, 693), rect(1694, 657, 1708, 689), rect(1734, 656, 1764, 692)};
  const std::vector<RowSymbol> read = {{"２", 520, rect(1359, 654, 1372, 693)}, {"６", 560, rect(1402, 654, 1411, 693)},
                            {"０", 620, rect(1405, 654, 1421, 693)}, {"６", 580, rect(1415, 654, 1428, 693)},
                            {"２", 520, rect(1454, 654, 1468, 693)}, {"２", 520, rect(1502, 654, 1764, 693)},
                            {"年", 520, rect(1541, 654, 1593, 693)}, {"３", 520, rect(1593, 654, 1636, 693)},
                            {"月", 520, rect(1636, 654, 1679, 693)}, {"５", 520, rect(1679, 654, 1723, 693)},
                            {"日", 520, rect(1723, 654, 1766, 693)}};
  std::vector<bool> placed;
  const std::vector<CharRect> boxes = placeOnInk(read, ink, LineDirection::Horizontal, 40, placed);
  ASSERT_TRUE(placed[6]);
  EXPECT_EQ(boxes[6], ink[4]);
  for (std::size_t i = 7; i < read.size(); ++i) EXPECT_EQ(boxes[i], ink[i - 2]) << "symbol " << i;
}

// 発行日 in a thin Mincho, straightened from a scan that lost the hairlines
// of 日 (two stems left); the reading gave 発行 alone, each box stretched
// towards the dropped 日. 発 keeps its own ink: the two stems are one
// character left out, not two.
TEST(LineAlignment, AKanjiInPiecesLeftOutCostsOneCharacter) {
  const std::vector<CharRect> ink = {rect(252, 374, 290, 412), rect(295, 377, 307, 412), rect(310, 377, 333, 412),
                                     rect(345, 379, 359, 410), rect(364, 379, 371, 410)};
  const std::vector<RowSymbol> read = {{"発", 509, rect(252, 374, 307, 412)}, {"行", 594, rect(310, 377, 371, 412)}};
  std::vector<bool> placed;
  const std::vector<CharRect> boxes = placeOnInk(read, ink, LineDirection::Horizontal, 39, placed);
  ASSERT_TRUE(placed[0]);
  EXPECT_EQ(boxes[0], ink[0]);
}

// Down a column in Ume P Mincho, straightened from a degree and a half: デ
// is two pieces (the top bar of テ apart), and the model read データは as
// デ ー タ は は. デ on its top bar alone, every symbol after it on the ink
// before its own, would give each symbol a piece; a kana is longer than a
// bar along the column, and the extra は is the one left out.
TEST(LineAlignment, DownAColumnAKanaDoesNotStandOnOneBarOfASplitKana) {
  const std::vector<CharRect> ink = {rect(2059, 658, 2071, 670), rect(2038, 706, 2072, 714), rect(2034, 720, 2069, 743),
                                     rect(2051, 757, 2053, 791), rect(2033, 804, 2060, 838), rect(2034, 852, 2068, 887),
                                     rect(2063, 899, 2070, 905)};
  const std::vector<RowSymbol> read = {{"。", 529, rect(2038, 706, 2072, 714)}, {"デ", 521, rect(2034, 720, 2069, 743)},
                            {"ー", 527, rect(2051, 757, 2053, 791)}, {"タ", 519, rect(2033, 804, 2060, 838)},
                            {"は", 561, rect(2024, 842, 2080, 864)}, {"は", 544, rect(2034, 864, 2068, 887)},
                            {"、", 527, rect(2041, 899, 2070, 963)}};
  std::vector<bool> placed;
  const std::vector<CharRect> boxes = placeOnInk(read, ink, LineDirection::Vertical, 41, placed);
  ASSERT_TRUE(placed[1] && placed[2] && placed[3]);
  EXPECT_EQ(boxes[1], rect(2034, 706, 2072, 743));
  EXPECT_EQ(boxes[2], ink[3]);
  EXPECT_EQ(boxes[3], ink[4]);
  EXPECT_NE(placed[4], placed[5]) << "one は of the two";
  EXPECT_EQ(boxes[placed[4] ? 4 : 5], ink[5]);
}

// Ume UI Gothic sets 雲 down a column as 雨 and 云 with three pixels of
// white between them, and the model read 雲の細 as 雲 の ０ 細. A symbol on
// each part, the ０ on の, fitted every symbol to a piece; the two parts
// are one character, and the unsure ０ is the one left out.
TEST(LineAlignment, DownAColumnTheTwoPartsOfOneKanjiAreOneCharacter) {
  const std::vector<CharRect> ink = {rect(1504, 484, 1532, 519), rect(1500, 530, 1536, 548), rect(1499, 551, 1538, 567),
                                     rect(1504, 580, 1533, 614), rect(1499, 625, 1536, 663), rect(1509, 673, 1527, 711)};
  const std::vector<RowSymbol> read = {{"る", 519, rect(1499, 487, 1538, 552)}, {"雲", 534, rect(1499, 557, 1538, 614)},
                                       {"の", 519, rect(1499, 620, 1538, 630)}, {"０", 780, rect(1499, 631, 1538, 658)},
                                       {"細", 556, rect(1499, 673, 1538, 711)}, {"く", 520, rect(1499, 721, 1538, 746)}};
  std::vector<bool> placed;
  const std::vector<CharRect> boxes = placeOnInk(read, ink, LineDirection::Vertical, 39, placed);
  ASSERT_TRUE(placed[1] && placed[2]);
  EXPECT_EQ(boxes[1], rect(1499, 530, 1538, 567));
  EXPECT_EQ(boxes[2], ink[3]);
  EXPECT_FALSE(placed[3]) << "the made-up ０";
  EXPECT_EQ(boxes[4], ink[4]);
}

TEST(CharacterCodes, AsciiBecomesFullWidthAndUnencodableIsDropped) {
  EXPECT_EQ(sjisCode("A", true), 0x8260);
  EXPECT_EQ(sjisCode("1", true), 0x8250);
  EXPECT_EQ(sjisCode("A", false), 'A');
  EXPECT_EQ(sjisCode("あ", true), 0x82A0);
  EXPECT_EQ(sjisCode("😀", true), 0);
  EXPECT_EQ(sjisCode("ab", false), 0);
  EXPECT_EQ(utf8OfCode(0x8250), "１");
  EXPECT_EQ(kindOfCode(0x82A0), kKindHiragana);
  EXPECT_EQ(kindOfCode(0x8341), kKindKatakana);
  EXPECT_EQ(kindOfCode(0x88EA), kKindKanji);
  EXPECT_EQ(kindOfCode(0x8250), kKindDigit);
  EXPECT_EQ(kindOfCode(0x8260), kKindLatin);
  EXPECT_EQ(kindOfCode(0x8142), kKindSymbol);
}

TEST(CharacterCodes, KanaFormsGroupAKanaWithItsMarkedForms) {
  struct Case {
    const char* kana;
    const char* plain;  // "": no marked forms
    int forms;
  };
  const Case cases[] = {{"が", "か", 2}, {"ぢ", "ち", 2}, {"づ", "つ", 2}, {"ぱ", "は", 3}, {"ぼ", "ほ", 3},
                        {"ヂ", "チ", 2}, {"ド", "ト", 2}, {"ハ", "ハ", 3}, {"ポ", "ホ", 3}, {"ゴ", "コ", 2},
                        {"っ", "", 0},   {"ッ", "", 0},   {"ま", "", 0},   {"ヴ", "", 0},   {"ー", "", 0}};
  for (const Case& c : cases) {
    const KanaForms k = kanaForms(sjisCode(c.kana, true));
    EXPECT_EQ(k.plain, *c.plain ? sjisCode(c.plain, true) : 0) << c.kana;
    EXPECT_EQ(k.forms, c.forms) << c.kana;
  }
}

// A 1-bit image with a filled rectangle and a cross, for the pattern tests.
struct Canvas {
  int width = 64, height = 48;
  std::vector<std::uint8_t> bits = std::vector<std::uint8_t>(8 * 48, 0);
  void set(int x, int y) { bits[y * 8 + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8)); }
  EngineImage image() const { return EngineImage{bits.data(), 8, 48, 300}; }
};

Canvas cross(int x0, int y0, int size) {
  Canvas c;
  for (int i = 0; i < size; ++i)
    for (int t = -1; t <= 1; ++t) {
      c.set(x0 + i, y0 + size / 2 + t);
      c.set(x0 + size / 2 + t, y0 + i);
    }
  return c;
}

TEST(UserPatterns, NearestValidPatternMatchesAndSurvivesTheLearningFiles) {
  const Canvas plus = cross(4, 4, 21);
  const Canvas bigPlus = cross(30, 10, 30);  // the same shape, larger, elsewhere
  Canvas bar;
  for (int y = 4; y < 40; ++y)
    for (int x = 10; x < 14; ++x) bar.set(x, y);
  const auto plusCell = normalizePattern(plus.image(), rect(0, 0, 29, 29));
  ASSERT_TRUE(plusCell);

  UserPatterns patterns;
  const std::int16_t n = patterns.add(0x817B, *plusCell);  // ＋
  ASSERT_EQ(patterns.match(*normalizePattern(bigPlus.image(), rect(28, 8, 63, 47))).size(), 1u);
  EXPECT_TRUE(patterns.match(*normalizePattern(bar.image(), rect(0, 0, 63, 47))).empty());

  testsupport::TempDir dir;
  ASSERT_TRUE(patterns.save(dir.file("lrn.lin"), dir.file("lrnspl.lin")));
  UserPatterns loaded;
  ASSERT_TRUE(loaded.load(dir.file("lrn.lin"), dir.file("lrnspl.lin")));
  ASSERT_EQ(loaded.patterns().size(), 1u);
  EXPECT_EQ(loaded.patterns()[0].number, n);
  EXPECT_EQ(loaded.match(*plusCell).front().code, 0x817B);
  EXPECT_GT(loaded.add(0x8160, *plusCell), n);  // numbers are not reused

  EXPECT_TRUE(loaded.setValid(n, false));
  EXPECT_EQ(loaded.match(*plusCell).front().code, 0x8160);
  EXPECT_TRUE(loaded.remove(n));
  EXPECT_FALSE(loaded.remove(n));
  EXPECT_FALSE(normalizePattern(bar.image(), rect(40, 40, 60, 47)));  // no ink there
}

TEST(UserPatterns, MissingFilesAreEmptyAndDamagedOnesFail) {
  testsupport::TempDir dir;
  UserPatterns patterns;
  EXPECT_TRUE(patterns.load(dir.file("none.lin"), dir.file("nonespl.lin")));
  EXPECT_TRUE(patterns.patterns().empty());
  ASSERT_TRUE(testsupport::writeFile(dir.file("bad.lin"), "BRLPAT1"));
  EXPECT_FALSE(patterns.load(dir.file("bad.lin"), dir.file("nonespl.lin")));
  ASSERT_TRUE(testsupport::writeFile(dir.file("bad.lin"), std::string("BRLPAT1\0", 8) + "xyz"));
  EXPECT_FALSE(patterns.load(dir.file("bad.lin"), dir.file("nonespl.lin")));
}

// A column 48 pixels wide: characters as blocks of ink, a full stop as a
// ring, a comma as a solid blot, each a piece down the column.
struct Column {
  static constexpr int kWidth = 48, kHeight = 440;
  std::vector<std::uint8_t> bits = std::vector<std::uint8_t>(kWidth / 8 * kHeight, 0);
  void fill(const CharRect& r, bool ring = false) {
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x)
        if (!ring || x < r.left + 3 || x > r.right - 3 || y < r.top + 3 || y > r.bottom - 3)
          bits[static_cast<std::size_t>(y) * (kWidth / 8) + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
  void clear(const CharRect& r) {
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x)
        bits[static_cast<std::size_t>(y) * (kWidth / 8) + x / 8] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
  }
  EngineImage image() const { return EngineImage{bits.data(), kWidth / 8, kHeight, 300}; }
};

// Down a column the model reads a stop that a face sets nearer the middle
// or left of the column as a letter, a kana, a kanji or a quotation mark (。
// as “, ロ or e, 、 as w or 和): a blot of a stop's size that stands apart in
// its cell is a full stop where it is a ring and a comma else. A small dot
// close to the rest of its character, a middle dot and a character's ink
// keep their readings. A thin ring turned with a skewed page opens in gaps a
// pixel wide and is still a full stop, which the model then at times reads
// as 、. Ink that goes round an empty middle is a full stop however wide
// the turn broke it open, whatever the model read on it, and a small kana
// the model gives for a ring (ッ ゃ) is one there too; a comma's stroke,
// straight or curved, crosses its middle.
TEST(LineAlignment, DownAColumnAStopsBlotReadsAsAStop) {
  const CharRect kanji1 = rect(4, 0, 42, 38), ring = rect(14, 50, 28, 63), kanji2 = rect(4, 100, 42, 138),
                 blot = rect(16, 150, 26, 160), dot = rect(18, 196, 26, 203), kana = rect(6, 208, 40, 240),
                 gapped = rect(14, 256, 28, 269), hook = rect(14, 336, 28, 349), kanji3 = rect(4, 290, 42, 328),
                 broken = rect(14, 366, 28, 379), stroke = rect(16, 400, 28, 411);
  Column column;
  for (const CharRect& r : {kanji1, kanji2, blot, dot, kana, kanji3}) column.fill(r);
  for (const CharRect& r : {ring, gapped, hook, broken}) column.fill(r, true);
  for (int t = 0; t <= 11; ++t)  // a comma's stroke down to the right, bent level at its foot
    column.fill(rect(16 + t, 400 + std::min(t, 8), 18 + t, 402 + std::min(t, 8)));
  column.clear(rect(14, 372, 16, 375));  // a ring broken four pixels wide at its left
  column.clear(rect(18, 377, 21, 379));  // and at its foot
  column.clear(rect(20, 256, 20, 258));  // a pixel-wide gap through the top of the ring
  column.clear(rect(14, 262, 16, 262));  // and one through its left side
  column.clear(rect(19, 347, 23, 349));  // a hook: open five pixels wide at its foot
  const auto code = [](const char* s) { return sjisCode(s, true); };
  struct Case {
    const char* what;
    CharRect box;
    const char* read, *expected;
  };
  const Case cases[] = {
      {"a ring read as “", ring, "“", "。"},       {"a ring read as ロ", ring, "ロ", "。"},
      {"a ring read as e", ring, "ｅ", "。"},       {"a blot read as w", blot, "ｗ", "、"},
      {"a blot read as 和", blot, "和", "、"},      {"a ring read as ・", ring, "・", "・"},
      {"a blot read as ヽ", blot, "ヽ", "、"},      {"a blot read as ．", blot, "．", "．"},
      {"a dot close to its kana", dot, "う", "う"}, {"a character's ink", kanji2, "ロ", "ロ"},
      {"a ring read as 、", ring, "、", "。"},      {"a blot read as 、", blot, "、", "、"},
      {"a gapped ring read as 、", gapped, "、", "。"}, {"a gapped ring read as ロ", gapped, "ロ", "。"},
      {"a hook read as ロ", hook, "ロ", "。"},       {"a hook read as ＂", hook, "＂", "。"},
      {"a ring read as ゃ", ring, "ゃ", "。"},      {"a ring broken twice read as ッ", broken, "ッ", "。"},
      {"a blot read as ッ", blot, "ッ", "ッ"},      {"a ring broken twice read as ロ", broken, "ロ", "。"},
      {"a ring broken twice read as 、", broken, "、", "。"}, {"a ring broken twice read as ＂", broken, "＂", "。"},
      {"a comma's stroke read as ＂", stroke, "＂", "、"},  {"a comma's stroke read as ｀", stroke, "｀", "、"},
      {"a blot read as ｀", blot, "｀", "、"},
  };
  const std::vector<InkSegment> segments = inkSegments(column.image(), rect(0, 0, 47, 439), LineDirection::Vertical);
  for (const Case& c : cases) {
    std::vector<CellResult> results{reading(code(c.read), 700)};
    read_stops_by_their_ink(column.image(), LineDirection::Vertical, 44, segments, {c.box}, {true}, results);
    EXPECT_EQ(results[0].best(), code(c.expected)) << c.what;
    EXPECT_EQ(results[0].distance, 700) << c.what;
  }
}

// M+ 1 with the stops nearer the middle: the model gave a full stop as れ
// and ＂, the alignment left both out for their sizes, and the blot, read
// alone out of the line, came out as ロ. The first symbol left out there
// takes the blot; a blot that the alignment gave a symbol, or where the
// reading left nothing out, is left alone.
TEST(LineAlignment, DownAColumnALoneStopsBlotTakesASymbolLeftOutBesideIt) {
  const CharRect kanji1 = rect(4, 0, 42, 38), ring = rect(14, 50, 28, 63), kanji2 = rect(4, 100, 42, 138);
  Column column;
  for (const CharRect& r : {kanji1, kanji2}) column.fill(r);
  column.fill(ring, true);
  const std::vector<InkSegment> segments = inkSegments(column.image(), rect(0, 0, 47, 399), LineDirection::Vertical);
  const auto code = [](const char* s) { return sjisCode(s, true); };
  const CharRect off = rect(0, 40, 47, 60);  // where the model said, not placed
  struct Case {
    const char* what;
    std::vector<const char*> read;
    std::vector<bool> placed;
    std::vector<const char*> expected;  // "": left out
  };
  const Case cases[] = {
      {"れ and ＂ left out", {"日", "れ", "＂", "本"}, {true, false, false, true}, {"日", "。", "", "本"}},
      {"the stop itself left out", {"日", "。", "本"}, {true, false, true}, {"日", "。", "本"}},
      {"a kana left out after the blot's neighbour", {"日", "本", "の"}, {true, true, false}, {"日", "本", ""}},
      {"nothing left out", {"日", "本"}, {true, true}, {"日", "本"}},
  };
  for (const Case& c : cases) {
    std::vector<CellResult> results;
    std::vector<CharRect> boxes;
    for (std::size_t i = 0; i < c.read.size(); ++i) {
      results.push_back(reading(code(c.read[i]), 700));
      boxes.push_back(!c.placed[i] ? off : i == 0 ? kanji1 : kanji2);
    }
    std::vector<bool> placed = c.placed;
    place_symbols_on_lone_blots(LineDirection::Vertical, 44, segments, results, boxes, placed);
    read_stops_by_their_ink(column.image(), LineDirection::Vertical, 44, segments, boxes, placed, results);
    for (std::size_t i = 0; i < c.read.size(); ++i) {
      SCOPED_TRACE(std::string(c.what) + ", symbol " + std::to_string(i));
      EXPECT_EQ(placed[i], *c.expected[i] != 0);
      if (placed[i]) {
        EXPECT_EQ(results[i].best(), code(c.expected[i]));
      }
    }
  }
}

// A cell the column's reading put no symbol on is read alone: a stop's
// blot the reading skipped (an upright 、 between 件 and 了) came out as 和
// or Ｗ, or as nothing, and is read as its stop, its reading kept among the
// choices; a ring the page's turn broke open is a full stop. A dot close
// to its kana, a character's ink and a middle dot keep what they read
// alone, and nothing stays nothing.
TEST(LineAlignment, DownAColumnABlotReadAloneReadsAsTheStopItIs) {
  const CharRect kanji1 = rect(4, 0, 42, 38), ring = rect(14, 50, 28, 63), kanji2 = rect(4, 100, 42, 138),
                 blot = rect(16, 150, 26, 160), dot = rect(18, 196, 26, 203), kana = rect(6, 208, 40, 240),
                 broken = rect(14, 270, 28, 283);
  Column column;
  for (const CharRect& r : {kanji1, kanji2, blot, dot, kana}) column.fill(r);
  column.fill(ring, true);
  column.fill(broken, true);
  column.clear(rect(14, 276, 16, 279));  // a ring broken four pixels wide at its left
  column.clear(rect(18, 281, 21, 283));  // and at its foot
  const auto code = [](const char* s) { return sjisCode(s, true); };
  struct Case {
    const char* what;
    CharRect cell;
    const char* read;  // "": nothing
    const char* expected;
  };
  const Case cases[] = {
      {"a blot read as 和", blot, "和", "、"},       {"a blot read as nothing", blot, "", "、"},
      {"a ring read as nothing", ring, "", "。"},    {"a ring read as ロ", ring, "ロ", "。"},
      {"a blot read as ・", blot, "・", "・"},       {"a dot close to its kana", dot, "", ""},
      {"a broken ring read as nothing", broken, "", "。"}, {"a broken ring read as ＂", broken, "＂", "。"},
      {"a character's ink", kanji2, "", ""},          {"a character's ink read as 和", kanji2, "和", "和"},
  };
  const std::vector<InkSegment> segments = inkSegments(column.image(), rect(0, 0, 47, 399), LineDirection::Vertical);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CellResult alone = *c.read != 0 ? reading(code(c.read), 700) : CellResult{};
    read_lone_blot_by_its_ink(column.image(), LineDirection::Vertical, 44, segments, c.cell, alone);
    if (*c.expected == 0) {
      EXPECT_EQ(alone.count, 0);
      continue;
    }
    EXPECT_EQ(alone.best(), code(c.expected));
    EXPECT_LT(alone.distance, 1000);  // taken, not rejected
    if (*c.read != 0) {
      EXPECT_EQ(alone.distance, 700);
      EXPECT_EQ(alone.candidates[alone.count - 1], code(c.read));
    }
  }
  // Across a row nothing changes.
  CellResult alone = reading(code("和"), 700);
  read_lone_blot_by_its_ink(column.image(), LineDirection::Horizontal, 44, segments, blot, alone);
  EXPECT_EQ(alone.best(), code("和"));
}

TEST(CellImage, RectanglesAreClippedToTheImage) {
  const Canvas c = cross(4, 4, 21);
  EXPECT_EQ(clipToImage(c.image(), rect(-5, -5, 100, 100)), rect(0, 0, 63, 47));
  EXPECT_TRUE(clipToImage(c.image(), rect(70, 0, 80, 10)).empty());
  EXPECT_EQ(inkBounds(c.image(), rect(0, 0, 63, 47)), rect(4, 4, 24, 24));
}

// Only small ink standing alone is dust; a mark beside its character, a
// larger dot and a piece the rectangle cuts off its stroke are kept.
TEST(CellImage, DustIsSmallInkWithNothingNearIt) {
  Canvas c = cross(4, 4, 21);
  const auto square = [&c](int x0, int y0, int size) {
    for (int y = y0; y < y0 + size; ++y)
      for (int x = x0; x < x0 + size; ++x) c.set(x, y);
  };
  square(40, 30, 3);  // alone
  square(27, 12, 3);  // two pixels right of the cross's bar: a sound mark's stroke
  square(50, 10, 6);  // alone, but too large
  square(58, 40, 2);  // alone
  for (int y = 20; y < 25; ++y) c.set(60, y);  // a stroke that the rectangle below cuts at 22
  const std::vector<CharRect> dust = dust_specks(c.image(), rect(30, 22, 63, 47), 4, 3);
  EXPECT_EQ(dust, (std::vector<CharRect>{rect(40, 30, 42, 32), rect(58, 40, 59, 41)}));
  EXPECT_EQ(dust_specks(c.image(), rect(0, 0, 63, 47), 4, 3).size(), 2u);

  // The line's ink segments lose the dust alone, not a segment that holds a
  // speck beside the type, which is bounded by the type alone.
  const CharRect line = rect(0, 0, 63, 47);
  const std::vector<InkSegment> segments = inkSegments(c.image(), line, LineDirection::Horizontal);
  const std::vector<InkSegment> kept =
      without_dust(c.image(), segments, dust_specks(c.image(), line, 4, 3), LineDirection::Horizontal);
  std::vector<CharRect> keptRects;
  for (const InkSegment& s : kept) keptRects.push_back(s.rect);
  EXPECT_EQ(keptRects.size() + 1, segments.size());  // the speck at 40-42 shares no column with other ink
  EXPECT_TRUE(std::none_of(keptRects.begin(), keptRects.end(), [](const CharRect& r) { return r.left == 40; }));
  // The stroke's segment, which holds the speck at 58-59, is kept, bounded by
  // the stroke alone.
  EXPECT_TRUE(std::any_of(keptRects.begin(), keptRects.end(), [](const CharRect& r) { return r == rect(60, 20, 60, 24); }));

  // A line piece without the dust: the cross is read, the specks are white.
  const GreyPiece piece = greyCrop(c.image(), rect(0, 0, 63, 47), 0, 1, dust);
  ASSERT_TRUE(piece.pix);
  l_uint32 value = 0;
  pixGetPixel(piece.pix.get(), 41, 31, &value);
  EXPECT_EQ(value, 255u);
  pixGetPixel(piece.pix.get(), 14, 14, &value);
  EXPECT_EQ(value, 0u);
}

// Two characters that abut with no white column between them (a tight
// face's ¥2: the sign's bar ends in the column before the digit's foot
// starts) are one run of ink along the row but two pieces; a character of
// strokes above one another, or side by side where they overlap along the
// row, is one.
TEST(CellImage, PiecesSideBySideAreApartAlongTheRow) {
  Canvas c = cross(4, 4, 21);  // 4-24
  for (int y = 30; y < 40; ++y)
    for (int x = 25; x < 33; ++x) c.set(x, y);  // below the cross's bar, from the column after it
  for (int x = 40; x < 50; ++x) {
    c.set(x, 6);   // a short stroke over
    c.set(x + 4, 20);  // a longer one under, overlapping it along the row
  }
  const CharRect all = rect(0, 0, 63, 47);
  const std::vector<InkSegment> runs = inkSegments(c.image(), all, LineDirection::Horizontal);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].rect, rect(4, 4, 32, 39));
  EXPECT_EQ(pieces_side_by_side(c.image(), runs[0].rect),
            (std::vector<CharRect>{rect(4, 4, 24, 24), rect(25, 30, 32, 39)}));
  EXPECT_EQ(pieces_side_by_side(c.image(), runs[1].rect), (std::vector<CharRect>{rect(40, 6, 53, 20)}));
  // A stroke that joins them, touching the block only across a corner,
  // makes them one piece.
  for (int y = 16; y < 30; ++y) c.set(24, y);
  EXPECT_EQ(pieces_side_by_side(c.image(), all).front(), rect(4, 4, 32, 39));
  EXPECT_TRUE(pieces_side_by_side(c.image(), rect(70, 0, 80, 10)).empty());
}

}  // namespace
