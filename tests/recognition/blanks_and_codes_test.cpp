// Blanks by pitch, between Latin words and before indented lines, in
// horizontal and vertical lines; the half-width conversion of the driver.
#include <gtest/gtest.h>

#include <span>

#include "recognition/blank_insertion.h"
#include "recognition/half_width.h"
#include "recognition/tesseract_japanese_engine.h"
#include "tests/recognition/rule_engine.h"

namespace {
using namespace recognition;
using recogtest::reading;
using recogtest::rect;

RecognizedChar ch(std::uint16_t code, int left, int right) { return RecognizedChar{rect(left, 10, right, 50), reading(code, 500)}; }

int blanks(const std::vector<RecognizedChar>& chars) {
  int n = 0;
  for (const RecognizedChar& c : chars) n += c.result.best() == kFullWidthBlank;
  return n;
}

TEST(Blanks, ByPitchNoneForOnePitchOneForTwo) {
  const CharRect line = rect(0, 0, 999, 59);
  const LineMeasures m{40, 40, 10, 50};
  struct Case {
    int secondLeft;
    int expected;
  };
  for (const Case c : {Case{50, 0}, Case{100, 1}, Case{150, 2}}) {
    std::vector<RecognizedChar> chars{ch(0x88A0, 0, 39), ch(0x88A1, c.secondLeft, c.secondLeft + 39)};
    insert_pitch_blanks(chars, line, m, 400);
    EXPECT_EQ(blanks(chars), c.expected) << c.secondLeft;
    if (c.expected > 0) {
      EXPECT_EQ(chars[1].rect, rect(49, 0, 89, 59));
      EXPECT_EQ(chars[1].result.certainty, 1);
      EXPECT_EQ(chars.back().result.best(), 0x88A1);
    }
  }
}

TEST(Blanks, BetweenLatinWordsOnlyAndNoNarrowerThanHalfAMillimetre) {
  // w 40, g 10: word gap 25 (between 16 and 32).
  const CharRect line = rect(0, 0, 999, 59);
  const LineMeasures m{40, 40, 10, 50};
  struct Case {
    std::uint16_t a, b;
    int gap;
    int expected;
  };
  for (const Case c : {Case{0x8281, 0x8282, 30, 1}, Case{0x88A0, 0x88A1, 30, 0}, Case{0x8281, 0x8282, 24, 0}}) {
    std::vector<RecognizedChar> chars{ch(c.a, 0, 39), ch(c.b, 39 + c.gap - 1, 39 + c.gap + 30)};
    insert_word_blanks(chars, line, m, 400);
    EXPECT_EQ(blanks(chars), c.expected) << std::hex << c.a << " gap " << std::dec << c.gap;
    if (c.expected == 1) {
      EXPECT_EQ(chars[1].rect, rect(49, 15, 58, 44));
    }
  }
  // At 400 dpi the floor is 8 pixels: with w = 10, g = 2 a gap of 7 gets no blank, 30 gets one.
  const LineMeasures small{10, 10, 2, 12};
  std::vector<RecognizedChar> near{ch(0x8281, 0, 9), ch(0x8282, 15, 24)};
  insert_word_blanks(near, line, small, 400);
  EXPECT_EQ(blanks(near), 0);
  std::vector<RecognizedChar> far{ch(0x8281, 0, 9), ch(0x8282, 38, 47)};
  insert_word_blanks(far, line, small, 400);
  EXPECT_EQ(blanks(far), 1);
}

TEST(Blanks, AnIndentedLineStartsWithBlanksFromTheFieldsEdge) {
  const CharRect field = rect(100, 0, 999, 200);
  const FieldMeasures fm{40, 40, 10, 60};
  const LineMeasures m{40, 40, 10, 50};
  struct Case {
    int firstLeft;
    int expected;
  };
  for (const Case c : {Case{100, 0}, Case{130, 0}, Case{150, 1}, Case{200, 2}}) {
    CharRect line = rect(c.firstLeft, 0, 999, 59);
    std::vector<RecognizedChar> chars{ch(0x88A0, c.firstLeft, c.firstLeft + 39)};
    insert_leading_blanks(chars, line, m, field, fm);
    EXPECT_EQ(blanks(chars), c.expected) << c.firstLeft;
    EXPECT_EQ(line.left, c.expected > 0 ? 100 : c.firstLeft);
    if (c.expected > 0) {
      EXPECT_EQ(chars.front().rect.left, 100);
    }
  }
}

// Vertical lines: the same rules turned, the pitch count rounding from a half.

RecognizedChar at(std::uint16_t code, int top, int bottom) {
  return RecognizedChar{rect(10, top, 50, bottom), reading(code, 500)};
}

TEST(VerticalBlanks, ByPitchRoundingFromAHalf) {
  // H 40, G 10: pitch 50.  count = (N.top - C.top + 1 - 40) / 50 + 0.5.
  const CharRect line = rect(0, 0, 59, 999);
  const LineMeasures m{40, 40, 10, 50};
  struct Case {
    int nextTop;
    int expected;
  };
  // 50: one pitch, none; 100: two pitches, one; 74: the gap (36) is below
  // H + G, none whatever the count; 117: 1.56 pitches round to two (from
  // 0.4 they would give one); 150: 2.22 give two.
  for (const Case c : {Case{50, 0}, Case{100, 1}, Case{74, 0}, Case{117, 2}, Case{150, 2}}) {
    std::vector<RecognizedChar> chars{at(0x88A0, 0, 39), at(0x88A1, c.nextTop, c.nextTop + 39)};
    insert_pitch_blanks_v(chars, line, m);
    EXPECT_EQ(blanks(chars), c.expected) << c.nextTop;
    if (c.expected > 0) {
      EXPECT_EQ(chars[1].rect, rect(0, 49, 59, 89)) << "across the whole line, one character long";
      EXPECT_EQ(chars.back().result.best(), 0x88A1);
    }
  }
  // Full-width Latin letters get no word blank in a vertical line.
  std::vector<RecognizedChar> latin{at(0x8281, 0, 39), at(0x8282, 70, 109)};
  insert_pitch_blanks_v(latin, line, m);
  EXPECT_EQ(blanks(latin), 0);
}

TEST(VerticalBlanks, ALineStartingLowGetsLeadingBlanksAndTheFieldsTop) {
  const CharRect field = rect(0, 100, 999, 999);
  const FieldMeasures fm{40, 40, 10, 60};  // pitch 50 along the column
  const LineMeasures m{40, 40, 10, 50};
  struct Case {
    int firstTop;  // d = firstTop - 100 + 1
    int expected;
  };
  // Three pitches, 2.8 (rounds up from 2.8 + 0.2), 2.7 (two), less than a character.
  for (const Case c : {Case{249, 3}, Case{239, 3}, Case{234, 2}, Case{130, 0}}) {
    CharRect line = rect(0, c.firstTop, 59, 999);
    std::vector<RecognizedChar> chars{at(0x88A0, c.firstTop, c.firstTop + 39)};
    insert_leading_blanks_v(chars, line, m, field, fm);
    EXPECT_EQ(blanks(chars), c.expected) << c.firstTop;
    EXPECT_EQ(line.top, c.expected > 0 ? 100 : c.firstTop) << c.firstTop;
    if (c.expected > 0) {
      EXPECT_EQ(chars.front().rect.top, 100);
      EXPECT_EQ(chars.front().rect.left, 0);
    }
  }
}

TEST(HalfWidth, DigitsAndLettersAlwaysOthersOnlyWhenListed) {
  const std::uint8_t list[] = {0x81, 0x40, 0x83, 0x41, 0x83, 0x4B, 0x81, 0x69};  // 　 ア ガ （
  struct Case {
    std::uint16_t in, out;
  };
  for (const Case c : {Case{0x824F, '0'}, Case{0x8258, '9'}, Case{0x8260, 'A'}, Case{0x829A, 'z'},
                       Case{0x8140, ' '}, Case{0x8341, 0xB1}, Case{0x834B, 0x834B}, Case{0x8169, '('},
                       Case{0x8142, 0x8142}, Case{0x88A0, 0x88A0}}) {
    EXPECT_EQ(toHalfWidth(c.in, list), c.out) << std::hex << c.in;
  }
  EXPECT_EQ(toHalfWidth(0x8341, {}), 0x8341);
  EXPECT_EQ(singleByteForm(0x8142), 0xA1);  // 。
  EXPECT_EQ(singleByteForm(0x815B), 0xB0);  // ー
  EXPECT_EQ(singleByteForm(0x8393), 0xDD);  // ン
}

}  // namespace

namespace {

recognition::CellResult choices(std::initializer_list<std::uint16_t> codes) {
  recognition::CellResult r;
  r.count = 0;
  for (const std::uint16_t c : codes) r.candidates[r.count++] = c;
  r.distance = 900;
  r.certainty = 2;
  return r;
}

TEST(DigitsInForms, AStrokeWithADigitChoiceReadsAsTheDigitAmongDigitsOrAlone) {
  constexpr std::uint16_t kOne = 0x8250, kTwo = 0x8251, kFour = 0x8253, kBar = 0x8162, kBracket = 0x816E,
                          kNo = 0x836D, kKanji = 0x88EA, kKa = 0x82A9, kBrace = 0x816F;
  struct Case {
    const char* name;
    std::vector<recognition::CellResult> line;
    std::vector<std::uint16_t> expected;  // the best of each symbol after
  };
  const Case cases[] = {
      {"1411 read as ｜4］1", {choices({kBar, kOne}), choices({kFour}), choices({kBracket, kOne}), choices({kOne})},
       {kOne, kFour, kOne, kOne}},
      {"a 2 alone in its cell read as ノ", {choices({kNo, kKa, kTwo})}, {kTwo}},
      {"a serifed Mincho 1 read as ｛ before a digit", {choices({kBrace, kOne}), choices({kFour})}, {kOne, kFour}},
      {"a bar between kana stays", {choices({kKa}), choices({kBar, kOne}), choices({kKa})}, {kKa, kBar, kKa}},
      {"no digit among the choices", {choices({kFour}), choices({kBar, kKanji})}, {kFour, kBar}},
      {"a kanji beside digits stays", {choices({kFour}), choices({kKanji, kOne})}, {kFour, kKanji}},
  };
  for (Case c : cases) {
    recognition::preferDigitsAmongDigits(c.line);
    std::vector<std::uint16_t> best;
    for (const auto& r : c.line) best.push_back(r.best());
    EXPECT_EQ(best, c.expected) << c.name;
  }
}

}  // namespace

namespace {

// Two readings of one line from crops with different white borders: the
// wider crop's stands only when surer and when it does not read two kana or
// kanji into one character of the first reading (which moves every later
// symbol one character on).
TEST(LineReadings, TheWiderCropsReadingStandsWhenSurerAndNotSplittingACharacter) {
  using namespace recognition;
  using recogtest::reading;
  using recogtest::rect;
  constexpr std::uint16_t kUe = 0x8FE3, kKei = 0x8C6E, kYen = 0x818F, kFour = 0x8253;
  auto sym = [](int left, int right, int distance, std::uint16_t code = 0x88A4 /* 愛 */) {
    return RecognizedChar{rect(left, 10, right, 50), reading(code, distance)};
  };
  const std::vector<RecognizedChar> first = {sym(0, 40, 500), sym(50, 90, 900), sym(100, 140, 520)};
  struct Case {
    const char* name;
    std::vector<RecognizedChar> first, wider;
    bool wins;
  };
  const Case cases[] = {
      {"same places, surer", first, {sym(0, 40, 500), sym(50, 90, 560), sym(100, 140, 520)}, true},
      {"same places, less sure", first, {sym(0, 40, 500), sym(50, 90, 950), sym(100, 140, 520)}, false},
      {"nothing read", first, {}, false},
      {"one kanji read as two",
       first,
       {sym(0, 40, 500), sym(50, 68, 540, kUe), sym(72, 90, 560, kKei), sym(100, 140, 520)},
       false},
      {"a yen sign and a digit read as one kanji, then apart",
       {sym(0, 40, 500), sym(50, 90, 900), sym(100, 140, 520)},
       {sym(0, 40, 500), sym(50, 68, 540, kYen), sym(72, 90, 560, kFour), sym(100, 140, 520)},
       true},
      {"two kanji read as one wide symbol, then apart",
       {sym(0, 40, 500), sym(50, 140, 900)},
       {sym(0, 40, 500), sym(50, 90, 540), sym(100, 140, 520)},
       true},
      {"a symbol added on ink the first left out",
       first,
       {sym(0, 40, 500), sym(50, 90, 560), sym(100, 140, 520), sym(150, 190, 600)},
       true},
  };
  for (const Case& c : cases) EXPECT_EQ(wider_border_reading_wins(c.first, c.wider), c.wins) << c.name;
}

}  // namespace

namespace {

using recognition::RecognizedChar;

RecognizedChar placedSymbol(int index, std::uint16_t code, int distance) {
  return RecognizedChar{recogtest::rect(40 * index, 10, 40 * index + 36, 50), recogtest::reading(code, distance)};
}

std::vector<std::uint16_t> bestCodes(const std::vector<RecognizedChar>& line) {
  std::vector<std::uint16_t> codes;
  for (const RecognizedChar& c : line) codes.push_back(c.result.best());
  return codes;
}

constexpr std::uint16_t kTen = 0x9359 /* 添 */, kHou = 0x9641 /* 泡 */, kE = 0x82A6 /* え */,
                        kSmallE = 0x82A5 /* ぇ */, kHo = 0x95DB /* 保 */, kShiro = 0x9492 /* 白 */,
                        kKu = 0x82AD /* く */, kYama = 0x8E52 /* 山 */, kGi = 0x82AC /* ぎ */,
                        kStop = 0x8142 /* 。 */, kHiraganaBi = 0x82D1 /* び */, kFu = 0x9574 /* 付 */;

// A line's first reading, the reduced stretch's reading of it, and the
// codes the line must end with.
struct OpinionCase {
  const char* name;
  std::vector<RecognizedChar> line, other;
  std::vector<std::uint16_t> expected;
};

void expectOpinionsTaken(std::span<const OpinionCase> cases) {
  for (OpinionCase c : cases) {
    recognition::take_second_opinion(c.line, c.other);
    EXPECT_EQ(bestCodes(c.line), c.expected) << c.name;
  }
}

// The reduced stretch read for an unsure symbol: its surer reading on the
// same ink replaces it, unless that stretch gives the kanji twice running
// (as on a real line: 白く with く unsure, read again as 白白), or gives a
// kanji as a kana with no sign that the first reading was a character off.
TEST(LineReadings, ASecondOpinionThatGivesAKanjiTwiceRunningIsNotTaken) {
  const OpinionCase cases[] = {
      {"白く: く unsure, read again as the 白 before it",
       {placedSymbol(0, kShiro, 560), placedSymbol(1, kKu, 683), placedSymbol(2, kYama, 520)},
       {placedSymbol(0, kShiro, 530), placedSymbol(1, kShiro, 600), placedSymbol(2, kYama, 520)},
       {kShiro, kKu, kYama}},
      {"く山: く unsure, read again as the 山 after it",
       {placedSymbol(0, kKu, 683), placedSymbol(1, kYama, 520)},
       {placedSymbol(0, kYama, 600), placedSymbol(1, kYama, 520)},
       {kKu, kYama}},
      {"白く: く unsure, read again as 白 after another kanji",
       {placedSymbol(0, kShiro, 560), placedSymbol(1, kKu, 683)},
       {placedSymbol(0, kHou, 540), placedSymbol(1, kShiro, 600)},
       {kShiro, kKu}},
      {"a reading one character on is mended symbol by symbol",
       {placedSymbol(0, kKu, 520), placedSymbol(1, kKu, 700), placedSymbol(2, kYama, 700)},
       {placedSymbol(0, kKu, 520), placedSymbol(1, kYama, 560), placedSymbol(2, kGi, 560)},
       {kKu, kYama, kGi}},
      {"an unsure kanji takes another kanji read more surely",
       {placedSymbol(0, kE, 520), placedSymbol(1, kHou, 908), placedSymbol(2, kHo, 520)},
       {placedSymbol(0, kE, 520), placedSymbol(1, kTen, 560), placedSymbol(2, kHo, 520)},
       {kE, kTen, kHo}},
      {"a kana may repeat the kana beside it",
       {placedSymbol(0, kKu, 520), placedSymbol(1, kE, 900)},
       {placedSymbol(0, kKu, 520), placedSymbol(1, kKu, 560)},
       {kKu, kKu}},
      {"a sure symbol keeps its reading", {placedSymbol(0, kE, 590)}, {placedSymbol(0, kSmallE, 520)}, {kE}},
      {"a less sure reading is no opinion", {placedSymbol(0, kHou, 908)}, {placedSymbol(0, kTen, 950)}, {kHou}},
      // IPAex Gothic down a column: the reduced stretch read 添 as 添 び and
      // left 添 out.
      {"an unsure kanji does not take the kana left of it reduced",
       {placedSymbol(0, kStop, 520), placedSymbol(1, kTen, 634), placedSymbol(2, kFu, 521)},
       {placedSymbol(0, kStop, 521), placedSymbol(1, kHiraganaBi, 614), placedSymbol(2, kFu, 520)},
       {kStop, kTen, kFu}},
  };
  expectOpinionsTaken(cases);
}

// Down a column the reduced stretch, read around an unsure full stop, gave
// a letter on the stop's blot alone (M+ 1: 。 read as e at a column's head);
// the first reading had both and left the letter off the blot for its size.
TEST(LineReadings, DownAColumnAnOpinionNeedsInkItsSymbolCanHave) {
  constexpr std::uint16_t kLetterE = 0x8285 /* ｅ */, kComma = 0x8141 /* 、 */, kWa = 0x9861 /* 和 */;
  constexpr int kCross = 43;
  const auto blot = [](std::uint16_t code, int distance) {
    return RecognizedChar{recogtest::rect(16, 0, 29, 13), recogtest::reading(code, distance)};
  };
  const auto character = [](std::uint16_t code, int distance) {
    return RecognizedChar{recogtest::rect(2, 40, 40, 78), recogtest::reading(code, distance)};
  };
  struct Case {
    const char* name;
    RecognizedChar mine, other;
    std::uint16_t expected;
  };
  const Case cases[] = {
      {"a letter on a full stop's blot", blot(kStop, 704), blot(kLetterE, 643), kStop},
      {"a kanji on a comma's blot", blot(kComma, 720), blot(kWa, 600), kComma},
      {"a kanji on a character's ink", character(kHou, 908), character(kTen, 560), kTen},
  };
  for (const Case& c : cases) {
    std::vector<RecognizedChar> line{c.mine};
    recognition::take_second_opinion(
        line, recognition::opinions_the_ink_allows({c.other}, recognition::LineDirection::Vertical, kCross));
    EXPECT_EQ(line.front().result.best(), c.expected) << c.name;
  }
}

// A first reading that went out of step on the ink (one character read as
// three symbols, a later one dropped, the sure symbols between them each a
// place on) takes the reduced stretch between two symbols both read alike on
// the same ink, but only where nothing the first reading was sure of is lost.
TEST(LineReadings, AFirstReadingOutOfStepTakesTheReducedStretch) {
  constexpr std::uint16_t kRyou = 0x97B9 /* 了 */, kHito = 0x906C /* 人 */, kWa = 0x9861 /* 和 */,
                          kShi = 0x8E91 /* 資 */, kRyouFee = 0x97BF /* 料 */, kNo = 0x82CC /* の */,
                          kBan = 0x94D4 /* 番 */, kGou = 0x8D86 /* 号 */, kTo = 0x82C6 /* と */,
                          kHi = 0x93FA /* 日 */, kWo = 0x82F0 /* を */, kBa = 0x836F /* バ */,
                          kTe = 0x8365 /* テ */, kRa = 0x8389 /* ラ */, kRi = 0x838A /* リ */,
                          kBar = 0x815B /* ー */, kKou = 0x8CF0 /* 交 */, kKan = 0x8AB7 /* 換 */,
                          kShiKana = 0x82B5 /* し */, kComma = 0x8141 /* 、 */;
  // A symbol over the pieces of ink from..to (a character of two pieces, as
  // 号 down a column, is two places).
  const auto over = [](int from, int to, std::uint16_t code, int distance) {
    return RecognizedChar{recogtest::rect(40 * from, 10, 40 * to + 36, 50), recogtest::reading(code, distance)};
  };
  const auto on = [&](int at, std::uint16_t code, int distance) { return over(at, at, code, distance); };
  const OpinionCase cases[] = {
      // BIZ UDGothic down a column skewed by 3 degrees.
      {"添 read as 了人和 and 付 dropped: the column reads as printed",
       {on(0, kStop, 521), on(1, kRyou, 1037), on(2, kHito, 837), on(3, kWa, 1298), on(4, kFu, 593),
        on(5, kShi, 510), on(6, kRyouFee, 509), on(7, kNo, 509), on(8, kBan, 509), on(9, kGou, 509),
        on(10, kTo, 509), on(11, kHi, 520), on(12, kWo, 520)},
       {on(0, kStop, 520), on(1, kTen, 670), on(2, kFu, 523), on(3, kShi, 520), on(4, kRyouFee, 519),
        on(5, kNo, 519), on(6, kBan, 509), over(7, 8, kGou, 509), on(9, kTo, 509), on(10, kHi, 519),
        on(11, kFu, 521), on(12, kWo, 532)},
       {kStop, kTen, kFu, kShi, kRyouFee, kNo, kBan, kGou, kTo, kHi, kFu, kWo}},
      {"the reduced stretch lacks a sure symbol of the first: only the unsure one is mended",
       {on(0, kStop, 520), on(1, kHou, 908), on(2, kFu, 520), on(3, kShi, 520), on(4, kWo, 520)},
       {on(0, kStop, 520), on(1, kTen, 560), on(2, kRyouFee, 520), on(3, kNo, 520), on(4, kWo, 520)},
       {kStop, kTen, kFu, kShi, kWo}},
      {"the reduced stretch gives more symbols than the first",
       {on(0, kStop, 520), on(1, kHou, 908), over(2, 3, kFu, 520), on(4, kWo, 520)},
       {on(0, kStop, 520), on(1, kTen, 560), on(2, kHiraganaBi, 560), on(3, kFu, 520), on(4, kWo, 520)},
       {kStop, kTen, kFu, kWo}},
      {"the reduced stretch gives a kanji twice running",
       {on(0, kStop, 520), on(1, kHou, 908), on(2, kFu, 520), on(3, kWa, 700), on(4, kWo, 520)},
       {on(0, kStop, 520), on(1, kFu, 560), over(2, 3, kFu, 560), on(4, kWo, 520)},
       {kStop, kHou, kFu, kWa, kWo}},
      // BIZ UDMincho down a column: バッテリーを交換し、 read バッテラテリーを交換、.
      {"a symbol read twice and a later one dropped: the column reads as printed",
       {on(0, kBa, 511), on(1, kTe, 509), on(2, kRa, 622), on(3, kTe, 509), on(4, kRi, 511), on(5, kBar, 509),
        on(6, kWo, 509), on(7, kKou, 511), on(8, kKan, 515), on(9, kComma, 524)},
       {on(0, kBa, 511), on(1, kTe, 510), on(2, kRi, 523), on(3, kBar, 521), on(4, kWo, 520), on(5, kKou, 519),
        on(6, kKan, 510), on(7, kShiKana, 519), on(9, kComma, 532)},
       {kBa, kTe, kRi, kBar, kWo, kKou, kKan, kShiKana, kComma}},
      {"a repeated symbol is kept where the reduced stretch gives as many symbols",
       {on(0, kBa, 511), on(1, kTe, 509), on(2, kRa, 622), on(3, kTe, 509), on(4, kComma, 524)},
       {on(0, kBa, 511), on(1, kTe, 510), on(2, kRi, 523), on(3, kBar, 521), on(4, kComma, 532)},
       {kBa, kTe, kRi, kTe, kComma}},
      {"the reduced stretch is no surer than the first",
       {on(0, kStop, 520), on(1, kHou, 700), on(2, kFu, 520), on(3, kWo, 520)},
       {on(0, kStop, 520), over(1, 2, kFu, 720), on(3, kWo, 520)},
       {kStop, kHou, kFu, kWo}},
  };
  expectOpinionsTaken(cases);
}

}  // namespace
