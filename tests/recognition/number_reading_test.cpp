// Numbers of a line reading mended by what print does with them: digit
// groups, the yen sign before an amount, the dash after it.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/utf8.h"
#include "recognition/cell_image.h"
#include "recognition/character_codes.h"
#include "recognition/number_reading.h"
#include "tests/recognition/line_text.h"

using namespace recognition;
using recogtest::textOf;

namespace {

// The symbols of `text` side by side, 20 pixels apart, 30 high; a symbol
// that is `tail` reaches 8 pixels below the others' foot.
std::vector<RecognizedChar> lineOf(const std::string& text, const std::string& tail = "") {
  std::vector<RecognizedChar> line;
  int x = 0;
  for (const std::string& c : platform::utf8Characters(text)) {
    RecognizedChar r;
    r.result.candidates[0] = sjisCode(c, true);
    r.result.count = 1;
    const bool small = c == "．" || c == "，" || c == "、" || c == "。";
    const bool tailed = c == tail;
    r.rect = CharRect{static_cast<std::int16_t>(x), static_cast<std::int16_t>(small ? 24 : 0),
                      static_cast<std::int16_t>(x + (small ? 4 : 15)), static_cast<std::int16_t>(tailed ? 38 : 30)};
    x += 20;
    line.push_back(r);
  }
  return line;
}

TEST(NumberReading, SeparatorsSignsAndDashesOfAmounts) {
  struct Case {
    std::string read, tail;
    std::string mended;
  };
  const Case cases[] = {
      // Thousands: another comma, two separators, a yen sign, a comma's tail.
      {"１，６９３．８９０", "", "１，６９３，８９０"},
      {"１．６９３．８９０", "", "１，６９３，８９０"},
      {"１、６９３", "", "１，６９３"},
      {"＼５．３００", "", "￥５，３００"},
      {"１７０．８００", "．", "１７０，８００"},
      // A period on the digits' foot, or groups unlike thousands, stay.
      {"１７０．８００", "", "１７０．８００"},
      {"３．１４", "", "３．１４"},
      {"１２，３４", "", "１２，３４"},
      {"１２３４．５６７", "", "１２３４．５６７"},
      // The dash closing an amount, only at the end of the line.
      {"６４３一", "", "６４３－"},
      {"６４３ー", "", "６４３－"},
      {"３一般", "", "３一般"},
      // A figure of a date read as a letter or sign is the digit it looks like.
      {"令和Ｓ年１１月", "", "令和５年１１月"},
      {"２０２７年ら月", "", "２０２７年５月"},
      {"２０２７年＄月１１日", "", "２０２７年５月１１日"},
      {"３年］月Ｚ日", "", "３年１月２日"},
      {"２００５年］１月", "", "２００５年１１月"},  // ... also before the figure after it
      {"２０２７年］］月３日", "", "２０２７年１１月３日"},  // ... and before another such figure
      {"９月［１日", "", "９月１１日"},  // an opening bracket or brace, or a closing brace, too
      {"９月｛日", "", "９月１日"},
      {"１９９３年］｝月", "", "１９９３年１１月"},
      {"９月［注］", "", "９月［注］"},  // ... but not opening words
      {"令和ＳＺ年", "", "令和５２年"},
      {"ＵＳ］月", "", "ＵＳ］月"},
      {"ＵＳＢ１年", "", "ＵＳＢ１年"},
      {"ＵＳＢ日", "", "ＵＳＢ日"},
      {"Ｓ月", "", "Ｓ月"},
      // Signs away from digits stay.
      {"金額＼", "", "金額＼"},
      {"あ．い", "", "あ．い"},
  };
  for (const Case& c : cases) {
    std::vector<RecognizedChar> line = lineOf(c.read, c.tail);
    mendNumbers(line, LineDirection::Horizontal);
    EXPECT_EQ(textOf(line), c.mended) << c.read;
  }
}

TEST(NumberReading, AMendedSymbolKeepsWhatWasReadAsAnAlternative) {
  std::vector<RecognizedChar> line = lineOf("１．６９３．８９０");
  mendNumbers(line, LineDirection::Horizontal);
  ASSERT_EQ(line[1].result.count, 2);
  EXPECT_EQ(line[1].result.candidates[1], 0x8144);  // ．
}

}  // namespace

namespace {

// Digits drawn from bars on a 1-bit page, each 20 x 32 pixels: bars are
// {left, top, right, bottom} in shares of the digit's box.
struct DigitCanvas {
  static constexpr int kWidth = 160, kHeight = 48;
  std::vector<std::uint8_t> bits = std::vector<std::uint8_t>(kWidth / 8 * kHeight, 0);
  void bar(const CharRect& box, double l, double t, double r, double b) {
    for (int y = box.top + static_cast<int>(t * box.height()); y < box.top + static_cast<int>(b * box.height()); ++y)
      for (int x = box.left + static_cast<int>(l * box.width()); x < box.left + static_cast<int>(r * box.width()); ++x)
        bits[static_cast<std::size_t>(y) * (kWidth / 8) + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
  EngineImage image() const { return EngineImage{bits.data(), kWidth / 8, kHeight, 300}; }
};

CharRect digitBox(int k) {
  return CharRect{static_cast<std::int16_t>(4 + 28 * k), 8, static_cast<std::int16_t>(4 + 28 * k + 19), 39};
}

}  // namespace

TEST(NumberReading, AHookKanaAmongDigitsIsAFlatToppedThree) {
  std::vector<RecognizedChar> line = lineOf("うう，９００ ３うち");
  mendNumbers(line, LineDirection::Horizontal);
  EXPECT_EQ(textOf(line), "３３，９００　３うち");
}

namespace {

enum class Ink {
  Eight, Zero, SlashedZero, SlantedZero, Nine, Six, Five, FlatThree, OpenFive, OpenSix, OpenTopEight, BallThree,
  HookedOpenSix, OpenZero, Four, TwoOpenTopEight, CurledFlatThree, SlitFour, OpenLowEight,
  ShortHookOpenSix, SerifOne, LongCurledFlatThree, SteppedEight, PocketThree, WornEight, LightFive, FlagOne,
  OpenFour
};

// Strokes in shares of a digit's box: {left, top, right, bottom}.
struct Stroke {
  double l, t, r, b;
};
constexpr Stroke kTop{0, 0, 1, 0.12}, kFoot{0, 0.88, 1, 1}, kLeftSide{0, 0, 0.22, 1}, kRightSide{0.78, 0, 1, 1},
    kWaist{0, 0.45, 1, 0.55}, kLowRight{0.78, 0.42, 1, 1}, kHighWaist{0, 0.42, 1, 0.52};

std::vector<Stroke> strokesOf(Ink ink) {
  switch (ink) {
    case Ink::Eight: return {kTop, kLeftSide, kRightSide, kFoot, kWaist};
    case Ink::Zero: return {kTop, kLeftSide, kRightSide, kFoot};
    case Ink::SlashedZero: return {kTop, kLeftSide, kRightSide, kFoot, {0.42, 0.1, 0.58, 0.9}};
    case Ink::SlantedZero: {  // the slash meets the right side high, the left low
      std::vector<Stroke> s{kTop, kLeftSide, kRightSide, kFoot};
      for (int i = 0; i < 6; ++i) s.push_back({0.66 - 0.09 * i, 0.25 + 0.075 * i, 0.86 - 0.09 * i, 0.325 + 0.075 * i});
      return s;
    }
    case Ink::Nine: return {kTop, {0, 0, 0.22, 0.55}, kWaist, kRightSide, kFoot};
    case Ink::Six: return {kTop, kLeftSide, kWaist, {0.78, 0.45, 1, 1}, kFoot};
    case Ink::Five: return {kTop, {0, 0, 0.22, 0.5}, kHighWaist, kLowRight, kFoot};  // its upright at the upper left
    case Ink::FlatThree: return {kTop, {0.5, 0, 0.75, 0.45}, {0.3, 0.42, 1, 0.52}, kLowRight, kFoot};
    // A light face's 5 whose hairline from its upright down to its bowl
    // the straightening lost (Noto Serif CJK Light).
    case Ink::LightFive:
      return {{0.1, 0, 0.85, 0.09}, {0.1, 0.09, 0.22, 0.27}, {0.1, 0.42, 0.75, 0.48}, {0.75, 0.45, 0.95, 0.9},
              {0.25, 0.88, 0.75, 1}, {0, 0.78, 0.2, 0.9}};
    // A thin Mincho 5 whose top bar starts right of its upright, which leans
    // in from the left.
    case Ink::OpenFive:
      return {{0.4, 0, 1, 0.1}, {0.3, 0, 0.42, 0.2}, {0.15, 0.2, 0.3, 0.45}, {0.15, 0.42, 0.9, 0.52}, kLowRight, kFoot};
    // A 6 whose counter the scan broke open where its top meets the stem.
    case Ink::OpenSix: return {kTop, kLeftSide, {0.45, 0.45, 1, 0.55}, {0.78, 0.45, 1, 1}, kFoot};
    // A 6 whose hook reaches down at the right of its top and whose counter
    // is broken open where the bowl's top meets the stem.
    case Ink::HookedOpenSix:
      return {kTop, {0.78, 0, 1, 0.35}, kLeftSide, {0.45, 0.45, 1, 0.55}, {0.78, 0.45, 1, 1}, kFoot};
    // A thin 0 broken open at its foot, wider than closing mends.
    case Ink::OpenZero: return {kTop, kLeftSide, kRightSide, {0, 0.88, 0.4, 1}, {0.6, 0.88, 1, 1}};
    // An 8 whose upper counter is open by one pixel at the top.
    case Ink::OpenTopEight:
      return {{0, 0, 0.45, 0.12}, {0.52, 0, 1, 0.12}, kLeftSide, kRightSide, kFoot, kWaist};
    // An 8 of a thin Mincho face, its upper counter open by two pixels at
    // the top (Hanazono Mincho A, straightened from under a degree).
    case Ink::TwoOpenTopEight:
      return {{0, 0, 0.4, 0.12}, {0.5, 0, 1, 0.12}, kLeftSide, kRightSide, kFoot, kWaist};
    // A flat-topped Mincho 3 whose bar curls down at both ends, the rows
    // below the curls paper down to its middle stroke (Ume Mincho).
    case Ink::CurledFlatThree:
      return {{0, 0, 1, 0.1}, {0, 0.1, 0.2, 0.2}, {0.85, 0.1, 1, 0.18}, {0.35, 0.34, 0.6, 0.44}, kLowRight, kFoot};
    // ... whose curl, straightened from a degree and a half, reaches
    // nearly a third down.
    case Ink::LongCurledFlatThree:
      return {{0, 0, 1, 0.1}, {0, 0.1, 0.2, 0.3}, {0.85, 0.1, 1, 0.18}, {0.35, 0.34, 0.6, 0.44}, kLowRight, kFoot};
    // A brush face's 4: its slant closed to the upright at the top, and a
    // hairline right of the upright's lower half that leaves a slit of two
    // pixels beside it down to the foot (Oradano Mincho).
    case Ink::SlitFour: {
      std::vector<Stroke> s{{0.3, 0, 0.8, 0.1},   {0, 0.6, 0.8, 0.7},     {0.6, 0, 0.8, 1},
                            {0.9, 0.45, 1, 0.9},  {0.8, 0.4, 1, 0.47},    {0.45, 0.9, 1, 1}};
      for (int i = 0; i < 6; ++i) s.push_back({0.3 - 0.05 * i, 0.1 * i, 0.45 - 0.05 * i, 0.1 * i + 0.12});
      return s;
    }
    // A 6 whose hook ends a quarter down its right, its counter broken open
    // where the bowl's top meets the stem (IPA Mincho, straightened from a
    // degree).
    case Ink::ShortHookOpenSix:
      return {kTop, {0.78, 0, 1, 0.25}, kLeftSide, {0.45, 0.45, 1, 0.55}, {0.78, 0.45, 1, 1}, kFoot};
    // A Mincho 1: its flag at the upper left, its stem left of the middle
    // of its foot's serif (Ume Mincho, straightened from a degree).
    case Ink::SerifOne: return {{0.15, 0.08, 0.3, 0.12}, {0.3, 0, 0.4, 0.95}, {0.2, 0.95, 0.7, 1}};
    // A 1 whose flag slants down from its stem's top well to the left, and
    // no foot (M+ 1 Light).
    case Ink::FlagOne: {
      std::vector<Stroke> s{{0.7, 0, 0.85, 1}};
      for (int i = 0; i < 4; ++i) s.push_back({0.55 - 0.18 * i, 0.05 * i, 0.75 - 0.18 * i, 0.05 * i + 0.07});
      return s;
    }
    // A 4 open at the top: its slant stops short of the stem (M+ faces).
    case Ink::OpenFour: {
      std::vector<Stroke> s{{0, 0.65, 1, 0.73}, {0.65, 0.3, 0.8, 1}};
      for (int i = 0; i < 6; ++i) s.push_back({0.45 - 0.08 * i, 0.11 * i, 0.58 - 0.08 * i, 0.11 * i + 0.12});
      return s;
    }
    // A thin 8 straightened from a degree: the hairlines of its top and of
    // its lower bowl's left parted where they step down a row, the two ends
    // a pixel apart across a corner (IPA Mincho); no row or column closes
    // either gap.
    case Ink::SteppedEight:
      return {{0, 0, 0.45, 0.12},  {0.5, 0.12, 1, 0.24}, kRightSide, kFoot, kWaist, {0, 0, 0.22, 0.7},
              {0.25, 0.7, 0.45, 1}};
    // ... and one whose top and foot hairlines are worn away over three
    // pixels (IPA Mincho and Hanazono Mincho A, straightened from a degree).
    case Ink::WornEight:
      return {{0, 0, 0.4, 0.12}, {0.55, 0, 1, 0.12}, kLeftSide, kRightSide, kWaist, {0, 0.88, 0.4, 1}, {0.55, 0.88, 1, 1}};
    // An old-style 3 whose top ball meets its arc and its waist, closing a
    // pocket a third as wide as the digit, and whose lower ball hangs low
    // (Oradano Mincho).
    case Ink::PocketThree:
      return {{0.4, 0, 0.9, 0.1},  {0, 0.1, 0.4, 0.38}, {0.75, 0.05, 0.95, 0.45}, {0.4, 0.38, 0.95, 0.48},
              kLowRight, kFoot,     {0, 0.72, 0.3, 0.88}};
    // An 8 whose lower counter the scan broke open at the right.
    case Ink::OpenLowEight: return {kTop, kLeftSide, {0.78, 0, 1, 0.6}, {0.78, 0.75, 1, 1}, kFoot, kWaist};
    // A 3 of old type: the ball at the end of its top curls toward the
    // stroke beside it and leaves a narrow pocket open by two pixels.
    case Ink::BallThree:
      return {kTop, {0, 0, 0.3, 0.35}, {0.3, 0.28, 0.5, 0.35}, {0.6, 0, 1, 0.35}, {0.3, 0.42, 1, 0.52}, kLowRight, kFoot};
    // A Gothic 4 open at the top: its slant (steps down to the left) meets
    // the bar short of the upright's top, the upright crosses the bar.
    case Ink::Four: {
      std::vector<Stroke> s{{0, 0.6, 1, 0.7}, {0.6, 0, 0.8, 1}};
      for (int i = 0; i < 6; ++i) s.push_back({0.3 - 0.05 * i, 0.1 * i, 0.45 - 0.05 * i, 0.1 * i + 0.12});
      return s;
    }
  }
  return {};
}

void drawDigit(DigitCanvas& page, const CharRect& box, Ink ink) {
  for (const Stroke& s : strokesOf(ink)) page.bar(box, s.l, s.t, s.r, s.b);
}

}  // namespace

// One symbol's ink drawn on the page (the first, or the letter after a
// leading ４), the others' boxes beside the page (no ink to look at): the counters of the ink decide among 0, 6, 8
// and 9, and for a hook or a letter inside a number.
TEST(NumberReading, CountersOfTheInkTellZeroSixEightAndNine) {
  struct Case {
    const char* read;
    Ink ink;
    const char* mended;
  };
  const Case cases[] = {
      {"６", Ink::Eight, "８"},                    // a quantity alone in its cell
      {"６０", Ink::Eight, "８０"},
      {"６０", Ink::SlashedZero, "００"},
      {"６０", Ink::SlantedZero, "００"},
      {"９０", Ink::Six, "６０"},
      {"６０", Ink::Six, "６０"},
      {"８０", Ink::OpenLowEight, "８０"},         // a counter broken open by the scan
      {"８０", Ink::Nine, "９０"},                 // nothing round below its counter
      {"０，７００", Ink::Nine, "９，７００"},
      {"う，７００", Ink::Nine, "９，７００"},     // a hook with a closed counter is no 3
      {"う，７００", Ink::FlatThree, "３，７００"},
      {"３０", Ink::CurledFlatThree, "３０"},      // no 5: its upright would run on down
      {"３０", Ink::LongCurledFlatThree, "３０"},
      {"５０", Ink::LightFive, "５０"},            // its upright and bowl parted, no flat-topped 3
      {"Ｓ３，０００", Ink::Eight, "８３，０００"},  // a letter leading a digit group
      {"Ｓ３，０００", Ink::FlatThree, "Ｓ３，０００"},
      {"４Ｓ３", Ink::Eight, "４８３"},             // a letter between digits
      {"４ＧＯ３", Ink::Six, "４６Ｏ３"},           // two letters side by side between digits
      {"４ＧＯＯ３", Ink::Six, "４ＧＯＯ３"},       // three are a word
      {"Ｂ５", Ink::Eight, "Ｂ５"},                 // a paper size, no number
  };
  for (const Case& c : cases) {
    DigitCanvas page;
    std::vector<RecognizedChar> line = lineOf(c.read);
    const std::string read = c.read;
    const std::size_t inked = read.rfind("４", 0) == 0 ? 1 : 0;
    drawDigit(page, digitBox(0), c.ink);
    for (std::size_t k = 0; k < line.size(); ++k)
      line[k].rect = k == inked ? digitBox(0) : digitBox(static_cast<int>(k) + 5);
    const EngineImage image = page.image();
    mendNumbers(line, LineDirection::Horizontal, &image);
    EXPECT_EQ(textOf(line), c.mended) << c.read;
  }
}

TEST(NumberReading, DigitsAreToldApartByTheInkThatDiffers) {
  DigitCanvas page;
  const Ink inks[] = {Ink::Five, Ink::FlatThree, Ink::Zero, Ink::Nine};
  std::vector<RecognizedChar> line = lineOf("５５９９");
  for (int k = 0; k < 4; ++k) {
    line[static_cast<std::size_t>(k)].rect = digitBox(k);
    drawDigit(page, digitBox(k), inks[k]);
  }
  const EngineImage image = page.image();
  mendNumbers(line, LineDirection::Horizontal, &image);
  EXPECT_EQ(textOf(line), "５３０９");
}

// A comma or period the model read as a digit or a letter: its box is a
// speck at the foot of the digits beside it.
TEST(NumberReading, ASpeckAtTheDigitsFootIsTheirSeparator) {
  struct Case {
    const char* read;
    std::size_t speck;
    int speckBottom;       // the digits stand from 0 to 30
    std::uint16_t second;  // the model's next choice, 0: none
    const char* mended;
  };
  const Case cases[] = {
      {"９，９１２２８４０", 5, 34, 0x8144, "９，９１２，８４０"},  // its alternative, then thousands
      {"９９１２２８４０", 4, 38, 0, "９９１２，８４０"},            // a comma's tail
      {"３２１４", 1, 30, 0, "３．１４"},                            // on the foot: a period
      {"９１２２８４０", 3, 30, 0, "９１２．８４０"},
      {"１Ｌ８７４，４００", 1, 38, 0, "１，８７４，４００"},  // a comma read as a letter
  };
  for (const Case& c : cases) {
    std::vector<RecognizedChar> line = lineOf(c.read);
    RecognizedChar& speck = line[c.speck];
    speck.rect.top = 24;
    speck.rect.bottom = static_cast<std::int16_t>(c.speckBottom);
    speck.rect.right = static_cast<std::int16_t>(speck.rect.left + 5);
    if (c.second != 0) speck.result.candidates[speck.result.count++] = c.second;
    mendNumbers(line, LineDirection::Horizontal);
    EXPECT_EQ(textOf(line), c.mended) << c.read;
  }
  // A digit of the digits' height stays one, and so does a lone small one.
  std::vector<RecognizedChar> line = lineOf("９１２２８４０");
  mendNumbers(line, LineDirection::Horizontal);
  EXPECT_EQ(textOf(line), "９１２２８４０");
  line = lineOf("４Ｌ８");
  mendNumbers(line, LineDirection::Horizontal);
  EXPECT_EQ(textOf(line), "４Ｌ８");
  line = lineOf("２");
  line[0].rect.top = 24;
  mendNumbers(line, LineDirection::Horizontal);
  EXPECT_EQ(textOf(line), "２");
}

// Where an amount's leading digit stands but a sign or stop was read, the
// ink is read again alone; words, signs of amounts and pieces of other
// width stay.
TEST(NumberReading, LeadingDigitsReadAsOtherAreFound) {
  struct Case {
    const char* read;
    std::vector<std::size_t> found;
  };
  const Case cases[] = {
      {"？，７６７，０００", {0}},
      {"計 ？．７６７", {2}},
      {"４？，７６７", {}},       // inside a number
      {"あ，０００", {}},         // a word
      {"＼，０００", {}},         // the yen sign
      {"？，７６あ", {}},         // no group of three
      {"計 ？７６７", {2}},       // before three digits
      {"計 ら８，２５０", {2}},   // the kana a 5 is read as
      {"計 あ７６７", {}},        // a word's kana
      {"？７６", {}},             // two digits
  };
  for (const Case& c : cases) EXPECT_EQ(leading_digits_read_as_other(lineOf(c.read)), c.found) << c.read;
  std::vector<RecognizedChar> wide = lineOf("？，７６７");
  wide[0].rect.right = static_cast<std::int16_t>(wide[0].rect.left + 30);
  EXPECT_TRUE(leading_digits_read_as_other(wide).empty());
  // A stop leads no number: one on a digit's box before a digit (the 7 of a
  // quantity 70 read as 。) is found, a stop's speck is not.
  std::vector<RecognizedChar> stop = lineOf("。０");
  EXPECT_TRUE(leading_digits_read_as_other(stop).empty());
  stop[0].rect = CharRect{0, 0, 15, 30};
  EXPECT_EQ(leading_digits_read_as_other(stop), std::vector<std::size_t>{0});
}

// An amount whose symbols were stretched over ink the model skipped (the
// leading "7," of 7,767,000 dropped), or a date's number read as one digit
// over two (13日 as 1日), is found by counting its pieces of ink, dust left
// out.
TEST(NumberReading, NumbersOffTheirInkAreFound) {
  using Spans = std::vector<std::pair<std::size_t, std::size_t>>;
  auto inkOf = [](const std::vector<RecognizedChar>& line) {
    std::vector<CharRect> ink;
    for (const RecognizedChar& c : line) ink.push_back(c.rect);
    return ink;
  };
  const CharRect dropped{2, 24, 5, 36};  // a comma's speck under the first digit's box
  std::vector<RecognizedChar> amount = lineOf("７６７，０００");
  EXPECT_EQ(numbers_off_their_ink(amount, inkOf(amount)), Spans{});
  std::vector<CharRect> ink = inkOf(amount);
  ink.insert(ink.begin(), dropped);
  EXPECT_EQ(numbers_off_their_ink(amount, ink), (Spans{{0, 7}}));
  // Dust over the comma of a worn amount is no piece of it.
  ink = inkOf(amount);
  const CharRect comma = amount[3].rect;
  ink.insert(ink.begin() + 4, CharRect{comma.left, 10, static_cast<std::int16_t>(comma.left + 1), 11});
  EXPECT_EQ(numbers_off_their_ink(amount, ink), Spans{});
  // Text before the amount and an undivided number stay out of it.
  std::vector<RecognizedChar> words = lineOf("計あ７６７０００");
  ink = inkOf(words);
  ink.push_back(CharRect{45, 24, 48, 36});
  EXPECT_EQ(numbers_off_their_ink(words, ink), Spans{});
  std::vector<RecognizedChar> total = lineOf("計あ１，０００");
  ink = inkOf(total);
  ink.push_back(CharRect{62, 24, 65, 36});
  EXPECT_EQ(numbers_off_their_ink(total, ink), (Spans{{2, 7}}));
  // Two digits of a tight face run into one another (M+ 1's 44,430, the
  // 4s' bars joined): their boxes tile one piece, and the amount stands on
  // its ink. A symbol made up on part of one digit's piece does not tile it.
  std::vector<RecognizedChar> touching = lineOf("４４，４３０");
  touching[0].rect.right = 19;
  ink = inkOf(touching);
  ink.erase(ink.begin(), ink.begin() + 2);
  ink.insert(ink.begin(), CharRect{0, 0, 35, 30});
  EXPECT_EQ(numbers_off_their_ink(touching, ink), Spans{});
  std::vector<RecognizedChar> made_up = lineOf("４４，４３０");
  made_up[0].rect.right = 7;
  made_up[1].rect.left = 8;
  made_up[1].rect.right = 15;
  ink = inkOf(made_up);
  ink.erase(ink.begin(), ink.begin() + 2);
  ink.insert(ink.begin(), CharRect{0, 0, 15, 30});
  EXPECT_EQ(numbers_off_their_ink(made_up, ink), (Spans{{0, 6}}));
  // The "1" of 13日 lies over the ink of 1 and 3; a count's number is no date's.
  for (const char* read : {"２月１日", "２月１点"}) {
    std::vector<RecognizedChar> date = lineOf(read);
    ink = inkOf(date);
    ink[2] = CharRect{40, 0, 46, 30};
    ink.insert(ink.begin() + 3, CharRect{49, 0, 55, 30});
    const Spans found = read == std::string("２月１日") ? Spans{{2, 3}} : Spans{};
    EXPECT_EQ(numbers_off_their_ink(date, ink), found) << read;
  }
  EXPECT_TRUE(reads_as_date_number(lineOf("１３")));
  EXPECT_FALSE(reads_as_date_number(lineOf("１３あ")));
  EXPECT_FALSE(reads_as_date_number(lineOf("１２３４５")));

  EXPECT_TRUE(is_separator_speck(CharRect{0, 26, 5, 36}, 31, 30));
  EXPECT_FALSE(is_separator_speck(CharRect{0, 0, 15, 30}, 31, 30));  // a digit
  EXPECT_FALSE(is_separator_speck(CharRect{0, 0, 5, 8}, 31, 30));    // a mark at the top
}

// A comma whose speck no symbol of the line took (1,483,300 read as
// 1483,300 with each digit on its ink) goes back before its group of three;
// dust, a flat shard, a speck before a group of other length, and a mark
// high up do not.
TEST(NumberReading, ASeparatorTheReadingDroppedIsFoundOnItsInk) {
  struct Case {
    const char* read;
    CharRect speck;  // the digits stand 20 apart, 15 wide, from 0 to 30
    std::vector<std::size_t> before;
    std::uint16_t code = 0x8143;
  };
  const Case cases[] = {
      {"１４８３，３００", {16, 24, 19, 35}, {1}},
      {"１４８３，３００", {16, 26, 19, 30}, {1}, 0x8144},  // on the foot: a period
      {"１４８３，３００", {16, 28, 16, 29}, {}},           // dust
      {"１４８３，３００", {16, 29, 19, 30}, {}},           // flat: a shard of a serif
      {"１４８３，３００", {16, 2, 19, 10}, {}},            // high up
      {"１４８３３００", {16, 24, 19, 35}, {}},             // six digits after it
      {"計４８３", {16, 24, 19, 35}, {}},                   // after a word
      {"１４８，３００", {10, 24, 13, 35}, {}},             // under a digit's box
  };
  for (const Case& c : cases) {
    const std::vector<RecognizedChar> line = lineOf(c.read);
    std::vector<CharRect> ink;
    for (const RecognizedChar& r : line) ink.push_back(r.rect);
    ink.insert(ink.begin() + 1, c.speck);
    const std::vector<DroppedSeparator> found = separators_no_symbol_took(line, ink);
    std::vector<std::size_t> before;
    for (const DroppedSeparator& d : found) {
      before.push_back(d.before);
      EXPECT_EQ(d.ink, c.speck) << c.read;
      EXPECT_EQ(d.code, c.code) << c.read;
    }
    EXPECT_EQ(before, c.before) << c.read << " " << c.speck.top;
  }
}

TEST(NumberReading, AmountsReadPieceByPieceMustBeThousands) {
  const std::pair<const char*, bool> cases[] = {
      {"７，７６７，０００", true}, {"１２３．４５６", true}, {"７６７０００", false},
      {"７，７６，０００", false},   {"１２３４，５６７", false}, {"７，７６７，０ー０", false},
  };
  for (const auto& [read, thousands] : cases) EXPECT_EQ(reads_as_thousands(lineOf(read)), thousands) << read;
}

// A symbol of a digit's size standing between digits, or between a digit and
// a date's unit, but read as something else is read again alone; separators, wide kanji of dates and flat dashes
// between digits stay as read.
TEST(NumberReading, OtherSymbolsOfADigitsSizeInsideNumbersAreFound) {
  struct Case {
    const char* read;
    std::size_t widened;  // a symbol drawn twice as wide, npos: none
    int flat;             // the height of symbol 2 when it is a flat stroke, 0: not
    std::vector<std::size_t> found;
    int widenedTo = 30;   // the widened symbol's right edge past its left
  };
  constexpr std::size_t kNone = std::string::npos;
  const Case cases[] = {
      {"１２了４１２", kNone, 0, {2}},  // 7 read as a kanji
      {"１１３７］１", kNone, 0, {4}},  // 1 read as a bracket
      {"１２，４１２", kNone, 0, {}},   // a separator
      {"あ了４１２", kNone, 0, {}},     // no digit before it
      {"１２了", kNone, 0, {}},         // no digit after it
      {"２０２人年", kNone, 0, {3}},    // the last figure before a date's unit
      {"３人月", 1, 0, {}},             // a kanji of a word before the unit is wider
      {"２年１２月", 1, 0, {}},         // a kanji of a date is wider
      {"１和５５３６", 1, 0, {1}, 18},  // a Gothic 4, a little wider than a 5
      {"０３－１２", kNone, 3, {}},     // a dash is flat
  };
  for (const Case& c : cases) {
    std::vector<RecognizedChar> line = lineOf(c.read);
    if (c.widened != kNone)
      line[c.widened].rect.right = static_cast<std::int16_t>(line[c.widened].rect.left + c.widenedTo);
    if (c.flat != 0) {
      line[2].rect.top = 14;
      line[2].rect.bottom = static_cast<std::int16_t>(14 + c.flat);
    }
    EXPECT_EQ(digits_read_as_other_inside_numbers(line), c.found) << c.read;
  }
}

// A separator read on a box as tall as the digits is a misread digit (a
// brush 5 read as the comma of 45,140, the comma's own speck then left to
// no symbol): it is read again where a piece of ink of its own is a
// digit's, not where its box only reaches over a speck, a worn page's
// hairline streak or its neighbour's ink.
TEST(NumberReading, ASeparatorOnADigitsInkIsReadAgain) {
  std::vector<RecognizedChar> line = lineOf("４，１４０");
  EXPECT_TRUE(digits_read_as_other_inside_numbers(line).empty());
  line[1].rect = CharRect{20, 0, 35, 30};
  EXPECT_EQ(digits_read_as_other_inside_numbers(line), std::vector<std::size_t>{1});

  struct Case {
    CharRect piece;
    bool digit;
  };
  const Case cases[] = {
      {CharRect{21, 1, 34, 30}, true},    // the digit's own ink
      {CharRect{26, 24, 30, 34}, false},  // a comma's speck
      {CharRect{27, 0, 29, 30}, false},   // a hairline streak
      {CharRect{0, 0, 15, 30}, false},    // the digit before, its middle outside the box
  };
  for (const Case& c : cases) {
    const std::vector<CharRect> ink{CharRect{0, 0, 15, 30}, c.piece};
    EXPECT_EQ(holds_digit_tall_piece(CharRect{20, 0, 35, 30}, 31, ink), c.digit) << c.piece.left << "," << c.piece.top;
  }
}

// A symbol as wide as two digits side by side, read as a digit, or as no
// part of a number alone on its line or beside a number, may be two digits
// read as one (77 as 7, 75 as の before its comma, 44 as 中 alone in a
// quantity cell); a square kanji, a symbol far from any number and one
// wider than two digits are not.
TEST(NumberReading, TwoDigitsReadAsOneSymbolAreFound) {
  struct Case {
    const char* read;
    std::size_t wide;  // the symbol drawn 36 pixels wide, 30 high
    std::vector<std::size_t> found;
  };
  const Case cases[] = {
      {"の，６６０", 0, {0}},  // before an amount's comma
      {"４四，３００", 1, {1}},  // after a digit
      {"中", 0, {0}},            // alone in its cell
      {"７７０", 1, {1}},        // a digit's box wider than any one digit is
      {"の，６６０", 5, {}},     // as wide as high: drawn square below
      {"包材", 1, {}},           // a word's kanji, no number beside it
      {"６６０円", 3, {}},       // a unit is part of the number
  };
  for (const Case& c : cases) {
    std::vector<RecognizedChar> line = lineOf(c.read);
    if (c.wide < line.size()) line[c.wide].rect.right = static_cast<std::int16_t>(line[c.wide].rect.left + 36);
    else line[0].rect.right = static_cast<std::int16_t>(line[0].rect.left + 30);
    EXPECT_EQ(digit_pairs_read_as_one(line), c.found) << c.read;
  }
  std::vector<RecognizedChar> wider = lineOf("中");
  wider[0].rect.right = 70;
  EXPECT_TRUE(digit_pairs_read_as_one(wider).empty());
  // A digit's box as wide as high covers two (a narrow Gothic 30 read as 3).
  std::vector<RecognizedChar> square = lineOf("３");
  square[0].rect.right = 30;
  EXPECT_EQ(digit_pairs_read_as_one(square), std::vector<std::size_t>{0});
  EXPECT_TRUE(digit_pairs_read_as_one(lineOf("３")).empty());
  // The two digits' pieces of ink under the symbol's box, a speck beside
  // them left out.
  const std::vector<CharRect> ink{CharRect{0, 0, 16, 30}, CharRect{20, 0, 36, 30}, CharRect{28, 26, 31, 34}};
  EXPECT_EQ(digit_tall_pieces(CharRect{0, 0, 36, 30}, 31, ink).size(), 2u);
  // A Mincho 1's flag a column of white off its stem joins it; the next
  // digit, a gap of digits apart, does not.
  const std::vector<CharRect> one_eleven{CharRect{0, 1, 2, 27}, CharRect{4, 0, 12, 28}, CharRect{21, 0, 34, 28}};
  const std::vector<CharRect> joined = pieces_joined_across(one_eleven, 31 / 15);
  ASSERT_EQ(joined.size(), 2u);
  EXPECT_EQ(joined[0], (CharRect{0, 0, 12, 28}));
  EXPECT_EQ(joined[1], one_eleven[2]);
  EXPECT_EQ(digit_tall_pieces(CharRect{0, 0, 34, 28}, 29, one_eleven).size(), 1u);
  EXPECT_EQ(digit_tall_pieces(CharRect{0, 0, 34, 28}, 29, joined).size(), 2u);
  EXPECT_EQ(pieces_joined_across(one_eleven, 0).size(), 3u);
}

// Two digits each much narrower than the line's others, hardly apart and
// together as wide as one, are one digit's ink broken in two (a Mincho 9
// straightened off a skewed page, read 79); two narrow digits a digit's gap
// apart (two 1s), or halves together too wide, are not.
TEST(NumberReading, TwoHalvesOfOneBrokenDigitAreFound) {
  struct Case {
    const char* what;
    std::int16_t firstRight, secondLeft, secondRight;  // of the third and fourth digit
    std::vector<std::size_t> found;
  };
  const Case cases[] = {
      {"halves a pixel apart", 46, 48, 55, {2}},
      {"halves a digit's gap apart", 45, 50, 55, {}},
      {"halves together too wide", 50, 52, 62, {}},
  };
  for (const Case& c : cases) {
    std::vector<RecognizedChar> line = lineOf("２７７９７００");
    line[2].rect.right = c.firstRight;
    line[3].rect.left = c.secondLeft;
    line[3].rect.right = c.secondRight;
    EXPECT_EQ(digits_broken_in_two(line), c.found) << c.what;
  }
  EXPECT_TRUE(digits_broken_in_two(lineOf("２７７９７００")).empty());
  // A box that took two digits' ink says nothing of how wide one is: the
  // digits beside it are whole (a 1 and 7 after a box wider than high, a
  // worn 29 before 71 read as one 7 on a box nearly as wide as high).
  const std::vector<std::pair<const char*, std::vector<std::array<std::int16_t, 2>>>> slipped = {
      {"４１７７７", {{0, 42}, {46, 58}, {62, 80}, {84, 99}, {104, 119}}},
      {"２９７１０", {{0, 15}, {19, 36}, {43, 75}, {78, 78}, {86, 103}}},
  };
  for (const auto& [read, spans] : slipped) {
    std::vector<RecognizedChar> line = lineOf(read);
    for (std::size_t k = 0; k < line.size(); ++k) {
      line[k].rect.left = spans[k][0];
      line[k].rect.right = spans[k][1];
    }
    EXPECT_TRUE(digits_broken_in_two(line).empty()) << read;
  }
}

// A date unit's box that took the digit after it: the unit keeps its own
// ink, a kanji's width, and the digit is the narrow piece that ends the box.
TEST(NumberReading, ADigitInsideADateUnitsBoxIsItsOwnPiece) {
  // 令和8年[1]0月: 年 on 832-870, the 1 on 878-885, the box over both.
  std::vector<RecognizedChar> line = lineOf("８年０月");
  line[0].rect = CharRect{809, 0, 826, 31};
  line[1].rect = CharRect{832, -2, 885, 34};
  line[2].rect = CharRect{897, 0, 914, 31};
  line[3].rect = CharRect{921, -2, 950, 34};
  const std::vector<CharRect> ink{line[0].rect, CharRect{832, -2, 870, 34}, CharRect{878, 1, 885, 31}, line[2].rect,
                                  line[3].rect};
  const std::vector<DigitInUnit> found = digits_inside_date_units(line, ink);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].unit, 1u);
  EXPECT_EQ(found[0].unitInk, ink[1]);
  EXPECT_EQ(found[0].digitInk, ink[2]);

  const struct {
    const char* why;
    CharRect last;
  } none[] = {
      {"a speck, not a digit's height", CharRect{878, 25, 885, 31}},
      {"wider than a digit", CharRect{862, 0, 885, 31}},
  };
  for (const auto& c : none) {
    std::vector<CharRect> other = ink;
    other[1] = CharRect{832, -2, 858, 34};
    other[2] = c.last;
    EXPECT_TRUE(digits_inside_date_units(line, other).empty()) << c.why;
  }
  // A unit split into narrow strokes of its own is no unit beside a digit.
  const std::vector<CharRect> strokes{line[0].rect, CharRect{832, -2, 845, 34}, CharRect{850, 0, 860, 34},
                                      line[2].rect, line[3].rect};
  std::vector<RecognizedChar> narrow = line;
  narrow[1].rect = CharRect{832, -2, 860, 34};
  EXPECT_TRUE(digits_inside_date_units(narrow, strokes).empty());
  // No digit after the unit: the date is whole.
  EXPECT_TRUE(digits_inside_date_units(lineOf("８年"), {}).empty());
}

// A light face's flagged 1 taken into the box of the month before it reads
// alone as no digit: a stem as tall as the digits, a character's white
// after a unit as wide as a kanji, is a 1 all the same; a stroke the scan
// parted from the unit, close beside it or leaving too narrow a unit, is not.
TEST(NumberReading, AStemAfterADateUnitIsAOne) {
  const CharRect two{4, 8, 23, 39}, four{90, 8, 109, 39}, day{116, 8, 146, 39};
  const struct {
    const char* why;
    CharRect unit, stem;
    bool one;
  } cases[] = {
      {"a 1 a character's white after 月", {28, 6, 62, 41}, {72, 8, 78, 39}, true},
      {"a stroke close beside the unit", {28, 6, 62, 41}, {65, 8, 71, 39}, false},
      {"a unit narrower than a digit is tall", {28, 6, 50, 41}, {72, 8, 78, 39}, false},
      {"a stem short of the digits' height", {28, 6, 62, 41}, {72, 20, 78, 39}, false},
  };
  for (const auto& c : cases) {
    DigitCanvas page;
    for (const CharRect& r : {two, c.unit, c.stem, four, day}) page.bar(r, 0, 0, 1, 1);
    std::vector<RecognizedChar> line = lineOf("２月４日");
    line[0].rect = two;
    line[1].rect = CharRect{c.unit.left, c.unit.top, c.stem.right, c.unit.bottom};
    line[2].rect = four;
    line[3].rect = day;
    EXPECT_EQ(one_stands_after_unit(page.image(), line, DigitInUnit{1, c.unit, c.stem}), c.one) << c.why;
  }
}

// A worn page's specks stretch a symbol's own box: whether it is as wide as
// two digits is asked of the digits beside it. Digits found where a symbol
// stood keep the grouping of the number they join, and a digit leading an
// amount on a box wider than high and half as wide again as its other
// digits (a yen sign read as 1) is no digit.
TEST(NumberReading, TwoDigitsReadAsOneKeepTheirNumbersForm) {
  std::vector<RecognizedChar> line = lineOf("４四，３００");
  line[1].rect = CharRect{20, -4, 54, 34};  // 35 wide, 39 high: the digits are 31
  EXPECT_EQ(digit_height_beside(line, 1), 31);
  EXPECT_EQ(digit_pairs_read_as_one(line), std::vector<std::size_t>{1});

  // Kept: grouped by thousands where it holds a comma; grouped: holds one too.
  const std::tuple<const char*, bool, bool> grouped[] = {
      {"７５，６６０", true, true},    {"７１，３００", true, true},  {"４４", true, false},
      {"１１１１，６９１", false, false}, {"７７７０", true, false},    {"円", true, false},
      {"５３２６，４６８", false, false},
  };
  for (const auto& [read, kept, thousands] : grouped) {
    EXPECT_EQ(number_keeps_its_groups(lineOf(read), 0), kept) << read;
    EXPECT_EQ(number_grouped_by_thousands(lineOf(read), 0), thousands) << read;
  }

  std::vector<RecognizedChar> amount = lineOf("額１１，６９１");
  amount[1].rect.right = static_cast<std::int16_t>(amount[1].rect.left + 31);
  EXPECT_EQ(leading_digits_too_wide(amount), std::vector<std::size_t>{1});
  EXPECT_TRUE(leading_digits_too_wide(lineOf("額１１，６９１")).empty());
}

// A kanji heading an amount grouped by thousands, on a box half as wide
// again as the amount's digits (a tight face's ¥1 read as 町), is found for
// its ink to tell; so is none as narrow as a digit, nor an era's kanji, nor
// one before figures without separators.
TEST(NumberReading, AKanjiHeadingAnAmountAsWideAsASignAndADigitIsFound) {
  const auto widened = [](const char* read) {
    std::vector<RecognizedChar> line = lineOf(read);
    line[1].rect.right = static_cast<std::int16_t>(line[1].rect.left + 31);
    return line;
  };
  EXPECT_EQ(kanji_leading_amounts(widened("額町３，２６３，８７４")), std::vector<std::size_t>{1});
  EXPECT_TRUE(kanji_leading_amounts(lineOf("額町３，２６３，８７４")).empty());
  EXPECT_TRUE(kanji_leading_amounts(widened("令和３，２６３，８７４")).empty());
  EXPECT_TRUE(kanji_leading_amounts(widened("額町３２６３")).empty());
}

// Ink beside a digit that no symbol of the line lies on, of the digit's
// height (a 1 the model lost after another 1), is found; specks, ink under a
// symbol, far or wide ink and ink beside words are not.
TEST(NumberReading, InkTheLineReadingDroppedBesideDigitsIsFound) {
  struct Case {
    const char* read;
    CharRect piece;  // the digits stand from 0 to 30, 20 pixels apart, 15 wide
    bool found;
  };
  const Case cases[] = {
      {"１１３７１", CharRect{100, 0, 108, 30}, true},    // after the last digit
      {"１１３７１", CharRect{-20, 1, -12, 30}, true},    // before the first
      {"１１３７１", CharRect{100, 24, 104, 34}, false},  // a separator's speck
      {"１１３７１", CharRect{62, 0, 70, 30}, false},     // under a symbol
      {"１１３７１", CharRect{160, 0, 168, 30}, false},   // far from the number
      {"１１３７１", CharRect{100, 0, 140, 30}, false},   // wider than a character
      {"請求金額", CharRect{80, 0, 88, 30}, false},       // beside a word
      {"２０年］月", CharRect{90, 0, 96, 30}, true},      // a date's last figure, nearer its unit
      {"２０年１月", CharRect{82, 0, 88, 30}, true},
      {"２０年今月", CharRect{82, 0, 88, 30}, false},     // after a word
  };
  for (const Case& c : cases) {
    std::vector<RecognizedChar> line = lineOf(c.read);
    // A date's unit stands a pitch further on, past the ink before it.
    if (line.back().result.best() == sjisCode("月", true)) line.back().rect = CharRect{100, 0, 115, 30};
    std::vector<CharRect> ink;
    for (const RecognizedChar& r : line) ink.push_back(r.rect);
    ink.push_back(c.piece);
    const std::vector<std::size_t> expected = c.found ? std::vector<std::size_t>{line.size()} : std::vector<std::size_t>{};
    EXPECT_EQ(ink_dropped_beside_digits(line, ink), expected) << c.read << " at " << c.piece.left;
  }
}

// The ink of a digit rules out what it cannot be: a counter where a 5 has
// none, none where an 8 has two, an upper part only at the left where 2, 3
// and 7 reach right. The reading then takes an alternative the ink allows,
// or the one digit it allows; a counter broken open rules out nothing it
// might have been.
TEST(NumberReading, TheInkRulesOutDigitsItCannotBe) {
  struct Case {
    const char* read;
    Ink ink;
    std::uint16_t alternative;  // 0: none
    const char* mended;
  };
  const Case cases[] = {
      {"３５", Ink::OpenFive, 0, "５５"},        // an open 5 read as 3
      {"１５", Ink::OpenFive, 0, "５５"},        // ... or as 1
      {"５０", Ink::Six, 0, "６０"},             // a 6 read as 5: it has a counter
      {"６０", Ink::OpenTopEight, 0, "８０"},    // an 8 whose counter is open a pixel
      {"８０", Ink::FlatThree, 0x8252, "３０"},  // an 8 without counters: its alternative 3
      {"８０", Ink::FlatThree, 0x8258, "３０"},  // ... not a 9, which has one, but the 3 it is drawn from
      {"８０", Ink::BallThree, 0, "３０"},       // a ball's narrow pocket is no counter
      {"８０", Ink::SlitFour, 0x8253, "４０"},   // ... nor a slit beside a stem, and a stem is no bowl
      {"６０", Ink::OpenSix, 0, "６０"},         // a 6 broken open stays
      {"６０", Ink::HookedOpenSix, 0x8254, "６０"},  // ... also with a hook that reaches right
      {"０１", Ink::OpenZero, 0x8254, "０１"},       // a 0 broken open stays
      {"０１", Ink::ShortHookOpenSix, 0x8255, "６１"},  // ... a 6's hook ends where a 0's side runs on
      {"６０", Ink::FlatThree, 0x8254, "５０"},      // a 6 without counter or stem is ruled out
      {"５０", Ink::Five, 0, "５０"},
      {"１０", Ink::SerifOne, 0, "１０"},          // a 1 is no 5, its stem left of the middle as a 5's upright
      {"３０", Ink::FlatThree, 0, "３０"},
      {"５月", Ink::OpenFive, 0, "５月"},        // a figure of a date is told too...
      {"３月", Ink::OpenFive, 0, "５月"},
      {"３人", Ink::OpenFive, 0, "３人"},        // ... but not one inside other text
  };
  for (const Case& c : cases) {
    DigitCanvas page;
    std::vector<RecognizedChar> line = lineOf(c.read);
    drawDigit(page, digitBox(0), c.ink);
    for (std::size_t k = 0; k < line.size(); ++k) line[k].rect = digitBox(k == 0 ? 0 : static_cast<int>(k) + 2);
    if (c.alternative != 0) {
      line[0].result.candidates[1] = c.alternative;
      line[0].result.count = 2;
    }
    const EngineImage image = page.image();
    mendNumbers(line, LineDirection::Horizontal, &image);
    EXPECT_EQ(textOf(line), c.mended) << c.read;
  }
}

namespace {

// A digit drawn as `ink`, and whether its ink allows `digit` (0-9).
struct InkAllowsCase {
  Ink ink;
  int digit;
  bool allowed;
};

void expectInkAllows(std::initializer_list<InkAllowsCase> cases) {
  for (const InkAllowsCase& c : cases) {
    DigitCanvas page;
    drawDigit(page, digitBox(0), c.ink);
    const auto digit = static_cast<std::uint16_t>(0x824F + c.digit);
    EXPECT_EQ(ink_allows_digit(page.image(), digitBox(0), digit), c.allowed)
        << static_cast<int>(c.ink) << " as " << c.digit;
  }
}

}  // namespace

// Whether the ink allows an 8 where its strokes are parted by a step, or
// its top and foot worn away over a few pixels: a counter open only across
// a pixel's corner, or through a hairline's gap, is still a counter.
TEST(NumberReading, AThinEightWhoseHairlinesStraighteningPartedIsStillAnEight) {
  expectInkAllows({
      {Ink::SteppedEight, 8, true},
      {Ink::WornEight, 8, true},
      {Ink::FlatThree, 8, false},  // a 3 stays open wide at the left
      {Ink::BallThree, 8, false},
      {Ink::Five, 8, false},
  });
}

// A 4 has its bar across it low down, open or closed at the top; a 1's
// long flag spans it as wide, but at the top, with the stem alone below.
TEST(NumberReading, AFourHasItsBarLowDownWhereAOneHasItsStemAlone) {
  expectInkAllows({
      {Ink::FlagOne, 4, false}, {Ink::FlagOne, 1, true},  {Ink::SerifOne, 1, true},
      {Ink::Four, 4, true},     {Ink::OpenFour, 4, true}, {Ink::SlitFour, 4, true},
  });
}

// The top of a 3 runs across it; a 4's top is its apex or the ends of its
// two strokes, though a 3's waist reaches across as a 4's bar does.
TEST(NumberReading, AThreeRunsAcrossItsTopWhereAFourNeverDoes) {
  expectInkAllows({
      {Ink::FlatThree, 4, false}, {Ink::FlatThree, 3, true}, {Ink::BallThree, 4, false},
      {Ink::Four, 4, true},       {Ink::OpenFour, 4, true},  {Ink::SlitFour, 4, true},
  });
}

// The pocket an old-style 3's ball closes against its arc is no counter:
// narrower than a 9's, and the 3 is open below it at the left.
TEST(NumberReading, AnOldStyleThreesBallPocketIsNoCounter) {
  expectInkAllows({
      {Ink::PocketThree, 3, true}, {Ink::PocketThree, 8, false}, {Ink::PocketThree, 9, false},
      {Ink::Nine, 9, true},        {Ink::Nine, 3, false},        {Ink::Eight, 8, true},
  });
}

// A digit the ink rules out and nothing mends is named with the digits its
// ink allows, for the engine to read it again held to them.
TEST(NumberReading, DigitsTheInkDeniesAreNamedWithTheDigitsItAllows) {
  DigitCanvas page;
  drawDigit(page, digitBox(0), Ink::FlatThree);
  drawDigit(page, digitBox(1), Ink::Eight);
  std::vector<RecognizedChar> line = lineOf("８８");
  line[0].rect = digitBox(0);
  line[1].rect = digitBox(1);
  const EngineImage image = page.image();
  const auto denied = digits_the_ink_denies(line, image);
  ASSERT_EQ(denied.size(), 1u);
  EXPECT_EQ(denied[0].first, 0u);
  EXPECT_EQ(denied[0].second, (1 << 1) | (1 << 2) | (1 << 3) | (1 << 5) | (1 << 7));
}

// A piece of ink the model reads as nothing alone is a digit only when its
// counters leave it one: a 0's tall counter does, an 8's two do; a 3's open
// ink could be several.
TEST(NumberReading, TheSoleDigitTheInkAllowsIsNamedOnlyWhenItIsOne) {
  // The digit named for a piece that reads as nothing alone: in a date the
  // sole digit, in an amount only a 0.
  struct Case {
    Ink ink;
    const char* sole;
    const char* ofAmount;
  };
  const Case cases[] = {{Ink::Zero, "０", "０"}, {Ink::Eight, "８", ""}, {Ink::FlatThree, "", ""}};
  const auto text = [](std::uint16_t code) { return code == 0 ? std::string() : utf8OfCode(code); };
  for (const Case& c : cases) {
    DigitCanvas page;
    drawDigit(page, digitBox(0), c.ink);
    EXPECT_EQ(text(sole_digit_the_ink_allows(page.image(), digitBox(0))), std::string(c.sole));
    EXPECT_EQ(text(digit_of_unread_piece(page.image(), digitBox(0), true)), std::string(c.sole));
    EXPECT_EQ(text(digit_of_unread_piece(page.image(), digitBox(0), false)), std::string(c.ofAmount));
  }
}

namespace {

// A line of `text` whose symbols are `width` wide and 30 high, 4 apart,
// from `x` on the row at `y`.
std::vector<RecognizedChar> lineAt(const std::string& text, int x, int y, int width = 16) {
  std::vector<RecognizedChar> line = lineOf(text);
  for (RecognizedChar& c : line) {
    c.rect = CharRect{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                      static_cast<std::int16_t>(x + width - 1), static_cast<std::int16_t>(y + 29)};
    x += width + 4;
  }
  return line;
}

CharRect extentOf(const std::vector<RecognizedChar>& line) {
  CharRect r = line.front().rect;
  for (const RecognizedChar& c : line) {
    r.left = std::min(r.left, c.rect.left);
    r.right = std::max(r.right, c.rect.right);
  }
  return r;
}

std::vector<std::size_t> numberColumnsOf(const std::vector<std::vector<RecognizedChar>>& lines) {
  std::vector<ReadLine> read;
  for (const auto& l : lines) read.push_back(ReadLine{extentOf(l), &l});
  return lines_in_number_columns(read);
}

}  // namespace

// In a column of numbers a line that is no number but whose symbols are as
// narrow as digits (33 read as うう, 22 as ＺＺ, 83 as ６Ｊ, 5 alone as 見, 4 as 人,
// 44 alone as 中 on the box of two digits) is one; its
// heading of kanji, a word of square kana, and lines of a column of words
// are not, nor a column where numbers are few.
TEST(NumberReading, ALineOfDigitSizedSymbolsInAColumnOfNumbersIsOne) {
  const std::vector<std::vector<RecognizedChar>> table = {
      lineAt("数量", 100, 0, 30),   lineAt("品名", 300, 0, 30),
      lineAt("１２", 100, 40),      lineAt("なし", 300, 40, 28),
      lineAt("うう", 100, 80),      lineAt("ノト", 300, 80),
      lineAt("５", 120, 120),       lineAt("山本", 300, 120, 30),
      lineAt("ＺＺ", 100, 160),     lineAt("済", 300, 160, 30),
      lineAt("６Ｊ", 100, 200),     lineAt("３４", 300, 200),
      lineAt("なし", 100, 240, 28),
      lineAt("見", 120, 280),  // a digit alone in its cell, read as a kanji
      lineAt("人", 120, 320, 23),  // ... with the box of the kanji, wider than the digit's ink
      lineAt("利和", 100, 360),    // a brush face's 44 read as kanji on a digit's ink
      lineAt("中", 100, 400, 36),  // ... or as one kanji as wide as the two digits
  };
  EXPECT_EQ(numberColumnsOf(table), (std::vector<std::size_t>{4, 8, 10, 13, 14, 15, 16}));
  // An amount whose first two digits were read as one kanji (414,605 as
  // 外4,605) is one in a column of amounts; a kanji as wide before a number
  // whose groups that pair would not complete, or as wide as three digits,
  // is not.
  std::vector<RecognizedChar> gai = lineAt("外４，６０５", 100, 80);
  gai[0].rect.right = static_cast<std::int16_t>(gai[0].rect.left + 33);
  std::vector<RecognizedChar> wide = gai;
  wide[0].rect.right = static_cast<std::int16_t>(wide[0].rect.left + 44);
  std::vector<RecognizedChar> ungrouped = lineAt("外４５，６０５", 100, 120);
  ungrouped[0].rect.right = static_cast<std::int16_t>(ungrouped[0].rect.left + 33);
  const std::vector<std::vector<RecognizedChar>> amounts = {
      lineAt("１３３，２９０", 100, 0), lineAt("５８２，９２１", 100, 40), gai, ungrouped, wide,
      lineAt("２，８１１，９００", 100, 200),
  };
  EXPECT_EQ(numberColumnsOf(amounts), (std::vector<std::size_t>{2}));
  const std::vector<std::vector<RecognizedChar>> words = {
      lineAt("１２", 100, 0), lineAt("うう", 100, 40), lineAt("ノト", 100, 80), lineAt("済", 100, 120, 30),
      lineAt("なし", 100, 160, 28),
  };
  EXPECT_TRUE(numberColumnsOf(words).empty());
}

// A count alone in its cell read as no digit in a column of dates and
// counts (M+ 1 Light's 4 as ｜, its box a little wider than four fifths of
// its height, as wide as the face's digits) is a number there; a symbol as
// wide as a kanji is not.
TEST(NumberReading, ALoneSymbolAsWideAsTheColumnsDigitsIsANumber) {
  const auto values = [](int width) {
    return std::vector<std::vector<RecognizedChar>>{
        lineAt("２０２０年４月１９日", 100, 0, 24), lineAt("２０２３年１１月４日", 100, 40, 24),
        lineAt("２０２２年１月９日", 100, 80, 24),  lineAt("｜", 100, 120, width),
        lineAt("７２", 100, 160, 24),               lineAt("山本", 100, 200, 30),
    };
  };
  EXPECT_EQ(numberColumnsOf(values(25)), (std::vector<std::size_t>{3}));
  EXPECT_TRUE(numberColumnsOf(values(28)).empty());
}

// A round face's digits are wider (M+ 1's 8 is four fifths as wide as
// high): in its column of numbers 88 read as らら is a number as wide as the
// column's digits; where the column's digits are narrow, kana that wide are
// a word's, and nothing wider than a square kana's box is a number.
TEST(NumberReading, HowWideADigitMayBeIsTheColumnsOwn) {
  const std::vector<std::vector<RecognizedChar>> round = {
      lineAt("３", 100, 0, 24), lineAt("６８", 100, 40, 24), lineAt("らら", 100, 80, 24), lineAt("４", 100, 120, 24),
  };
  EXPECT_EQ(numberColumnsOf(round), (std::vector<std::size_t>{2}));
  const std::vector<std::vector<RecognizedChar>> narrow = {
      lineAt("３", 100, 0), lineAt("６８", 100, 40), lineAt("らら", 100, 80, 24), lineAt("４", 100, 120),
  };
  EXPECT_TRUE(numberColumnsOf(narrow).empty());
  const std::vector<std::vector<RecognizedChar>> square = {
      lineAt("３", 100, 0, 28), lineAt("６８", 100, 40, 28), lineAt("らら", 100, 80, 27), lineAt("４", 100, 120, 28),
  };
  EXPECT_TRUE(numberColumnsOf(square).empty());
  // A symbol read as a digit is as wide as its face draws it: a Gothic 4,
  // four fifths as wide as high, beside a 2 read as グ in a column of
  // narrower digits.
  std::vector<RecognizedChar> gu_four = lineAt("グ４", 100, 80, 20);
  gu_four[1].rect.right = static_cast<std::int16_t>(gu_four[1].rect.left + 23);
  const std::vector<std::vector<RecognizedChar>> wide_four = {
      lineAt("９８", 100, 0, 20), lineAt("６", 124, 40, 20), gu_four, lineAt("１３", 100, 120, 20),
  };
  EXPECT_EQ(numberColumnsOf(wide_four), (std::vector<std::size_t>{2}));
}

// A column may hold none of the face's widest digit (M+ 1 Light's 4, five
// sixths as wide as high, among quantities of 2, 61 and 99): 24 read as ノノ
// on the 4's wide box is a number where the page's sure digits say the face
// draws one that wide, and so is 44 read as イイ, the second イ boxed a
// little wider than the face's 4 and than a square kana's bound; a square
// kana's box wider still stays out all the same.
TEST(NumberReading, HowWideADigitMayBeIsTheFacesOwnWhereTheColumnHasNoneAsWide) {
  std::vector<RecognizedChar> no_no = lineAt("ノノ", 100, 80, 20);
  no_no[1].rect.right = static_cast<std::int16_t>(no_no[1].rect.left + 24);  // 25 of 30
  std::vector<RecognizedChar> i_i = lineAt("イイ", 100, 200, 20);
  i_i[1].rect.right = static_cast<std::int16_t>(i_i[1].rect.left + 25);  // 26 of 30
  const std::vector<std::vector<RecognizedChar>> column = {
      lineAt("２", 124, 0, 20), lineAt("９９", 100, 40, 20), no_no, lineAt("６１", 100, 120, 20),
      lineAt("らら", 100, 160, 28), i_i, lineAt("９", 124, 240, 20),
  };
  std::vector<ReadLine> read;
  for (const auto& l : column) read.push_back(ReadLine{extentOf(l), &l});
  EXPECT_TRUE(lines_in_number_columns(read).empty());
  EXPECT_EQ(lines_in_number_columns(read, 84), (std::vector<std::size_t>{2, 5}));

  // The face's widest digit is the widest that most of one digit's samples
  // are: a 2 boxed over its neighbour's ink once says nothing of the face.
  DigitCanvas page;
  std::vector<RecognizedChar> sure = lineOf("２２２４");
  const std::array<CharRect, 4> boxes{CharRect{4, 8, 17, 39}, CharRect{22, 8, 35, 39}, CharRect{40, 8, 79, 39},
                                      CharRect{84, 8, 105, 39}};
  for (std::size_t k = 0; k < sure.size(); ++k) {
    sure[k].rect = boxes[k];
    page.bar(boxes[k], 0, 0, 1, 1);
  }
  EXPECT_EQ(widest_digit_of_face(sure, page.image()), 68);  // the 4: 22 of 32
  EXPECT_EQ(widest_digit_of_face(std::span<const RecognizedChar>(sure.data(), 3), page.image()), 43);
  EXPECT_EQ(widest_digit_of_face({}, page.image()), 0);
}

namespace {

// `text` with each symbol on the box given, in order.
std::vector<RecognizedChar> boxed(const std::string& text, const std::vector<CharRect>& boxes) {
  std::vector<RecognizedChar> line = lineOf(text);
  for (std::size_t k = 0; k < line.size() && k < boxes.size(); ++k) line[k].rect = boxes[k];
  return line;
}

}  // namespace

// A tight face's ¥1 read as one yen sign over both: the sign's box holds
// the sign's ink and a digit-tall piece no wider than a digit right of it.
// A sign on its own ink, a wide second piece, or a sign before no amount
// holds none.
TEST(NumberReading, ADigitInsideAYenSignsBoxIsItsOwnPiece) {
  const CharRect yenAndOne{10, 0, 42, 34}, yen{10, 0, 29, 34}, one{33, 0, 42, 34}, comma{50, 28, 55, 38},
      two{60, 0, 75, 34}, seven{80, 0, 95, 34};
  const std::vector<CharRect> ink{yen, one, comma, two, seven};
  const std::vector<DigitInSign> found = digits_inside_yen_signs(boxed("￥，２７", {yenAndOne, comma, two, seven}), ink);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].sign, 0u);
  EXPECT_EQ(found[0].signInk, yen);
  EXPECT_EQ(found[0].digitInk, one);
  EXPECT_TRUE(digits_inside_yen_signs(boxed("￥２７", {yen, two, seven}), {yen, two, seven}).empty());
  const CharRect wide{33, 0, 62, 34};
  EXPECT_TRUE(digits_inside_yen_signs(boxed("￥２７", {{10, 0, 62, 34}, two, seven}), {yen, wide, two, seven}).empty());
  EXPECT_TRUE(digits_inside_yen_signs(boxed("￥円", {yenAndOne, {60, 0, 90, 34}}), {yen, one, {60, 0, 90, 34}}).empty());
}

// A sign whose bars run into the digit after it is one piece of ink as wide
// as the sign and a digit: cut where a digit of the amount's median width
// from its right begins. A piece no wider than a full-width sign is the
// sign alone; two pieces are the other step's; a kana or a kanji leading
// the amount is no sign read otherwise.
TEST(NumberReading, ADigitJoinedToAYenSignIsCutFromItsRight) {
  const CharRect joined{10, 0, 49, 34}, comma{54, 28, 58, 38}, six{62, 0, 80, 34}, seven{84, 0, 102, 34},
      eight{106, 0, 124, 34}, nine{128, 0, 146, 34};
  const std::vector<CharRect> rest{comma, six, seven, eight, nine};
  auto line = [&](const CharRect& sign) {
    std::vector<CharRect> boxes{sign};
    boxes.insert(boxes.end(), rest.begin(), rest.end());
    return boxed("￥，６７８９", boxes);
  };
  auto ink = [&](std::vector<CharRect> pieces) {
    pieces.insert(pieces.end(), rest.begin(), rest.end());
    return pieces;
  };
  const std::vector<DigitInSign> found = digits_joined_to_yen_signs(line(joined), ink({joined}));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].sign, 0u);
  EXPECT_EQ(found[0].signInk, (CharRect{10, 0, 30, 34}));
  EXPECT_EQ(found[0].digitInk, (CharRect{31, 0, 49, 34}));
  const CharRect fullWidthSign{10, 0, 39, 34};
  EXPECT_TRUE(digits_joined_to_yen_signs(line(fullWidthSign), ink({fullWidthSign})).empty());
  EXPECT_TRUE(digits_joined_to_yen_signs(line(joined), ink({{10, 0, 29, 34}, {33, 0, 49, 34}})).empty());
  EXPECT_TRUE(digits_joined_to_yen_signs(boxed("円，６７８９", {joined, comma, six, seven, eight, nine}),
                                         ink({joined}))
                  .empty());
  // The sign read as a mark or a letter leading the amount (¥8 as ＊ or Ｓ).
  for (const char* lead : {"＊，６７８９", "Ｓ，６７８９"})
    EXPECT_EQ(digits_joined_to_yen_signs(boxed(lead, {joined, comma, six, seven, eight, nine}), ink({joined})).size(),
              1u)
        << lead;
  EXPECT_TRUE(digits_joined_to_yen_signs(boxed("ぺ，６７８９", {joined, comma, six, seven, eight, nine}),
                                         ink({joined}))
                  .empty());
}

// A dash after an amount's last digit whose box holds a piece as tall as
// the digits, left of the dash's own flat ink, holds a digit; the dash's
// box with its flat ink only, a tall piece right of it, or a dash after a
// kanji holds none.
TEST(NumberReading, ADigitInsideTheDashAfterAnAmountIsFound) {
  const CharRect six{10, 0, 28, 34}, five{34, 0, 52, 34}, dash{58, 0, 90, 34}, stem{60, 0, 66, 34},
      flat{72, 16, 90, 19};
  const std::vector<DigitInSign> found = digits_inside_closing_dashes(boxed("６５－", {six, five, dash}),
                                                                      {six, five, stem, flat});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].sign, 2u);
  EXPECT_EQ(found[0].signInk, flat);
  EXPECT_EQ(found[0].digitInk, stem);
  EXPECT_TRUE(digits_inside_closing_dashes(boxed("６５－", {six, five, dash}), {six, five, flat}).empty());
  EXPECT_TRUE(digits_inside_closing_dashes(boxed("６５－", {six, five, dash}),
                                           {six, five, {60, 16, 78, 19}, {84, 0, 90, 34}})
                  .empty());
  EXPECT_TRUE(digits_inside_closing_dashes(boxed("６円－", {six, {34, 0, 56, 34}, dash}), {six, stem, flat}).empty());
}

// A 1 drawn as a bare stem, under a flag or none, is known by its ink; a
// footed 1, a 4, a 7 and a stem half the digits' height are not.
TEST(NumberReading, AOneDrawnAsABareStemIsKnownByItsInk) {
  DigitCanvas page;
  drawDigit(page, digitBox(0), Ink::FlagOne);
  page.bar(digitBox(1), 0.4, 0.0, 0.55, 1.0);
  drawDigit(page, digitBox(2), Ink::SerifOne);
  drawDigit(page, digitBox(3), Ink::Four);
  page.bar(digitBox(4), 0.0, 0.0, 1.0, 0.12);  // a 7: its bar, then its slant
  for (int i = 0; i < 8; ++i) page.bar(digitBox(4), 0.75 - 0.08 * i, 0.12 * i, 0.95 - 0.08 * i, 0.12 * i + 0.14);
  const EngineImage image = page.image();
  const int height = digitBox(0).height();
  EXPECT_TRUE(is_stem_of_a_one(image, digitBox(0), height));
  EXPECT_TRUE(is_stem_of_a_one(image, digitBox(1), height));
  EXPECT_FALSE(is_stem_of_a_one(image, digitBox(2), height));
  EXPECT_FALSE(is_stem_of_a_one(image, digitBox(3), height));
  EXPECT_FALSE(is_stem_of_a_one(image, digitBox(4), height));
  EXPECT_FALSE(is_stem_of_a_one(image, digitBox(1), 2 * height));
}

// A plain 1 read as a comma inside an amount stands as tall and as high as
// the digits; a comma sits at their foot, and its box alone (a worn comma's
// stretched over a speck) is for the ink to judge: only an unbroken upright
// is a 1's.
TEST(NumberReading, ASeparatorAsTallAsTheDigitsIsNone) {
  const CharRect yen{10, 0, 29, 34}, tall{33, 0, 42, 34}, comma{50, 28, 55, 38}, two{60, 0, 75, 34},
      seven{80, 0, 95, 34}, low{33, 24, 40, 38};
  EXPECT_EQ(separators_as_tall_as_digits(boxed("￥，，２７", {yen, tall, comma, two, seven})),
            (std::vector<std::size_t>{1}));
  EXPECT_TRUE(separators_as_tall_as_digits(boxed("２，２７", {yen, low, two, seven})).empty());
  EXPECT_TRUE(separators_as_tall_as_digits(boxed("円，２７", {yen, tall, two, seven})).empty());
  EXPECT_TRUE(separators_as_tall_as_digits(boxed("２，円", {two, tall, {60, 0, 90, 34}})).empty());

  DigitCanvas page;
  const CharRect stroke = digitBox(1);
  page.bar(stroke, 0.4, 0.0, 0.6, 1.0);  // a 1's upright, the box's height
  page.bar(digitBox(2), 0.4, 0.0, 0.6, 0.45);  // a speck over a comma, apart
  page.bar(digitBox(2), 0.4, 0.55, 0.6, 1.0);
  const EngineImage image = page.image();
  EXPECT_TRUE(holds_upright_stroke(image, stroke, 4 * stroke.height() / 5));
  EXPECT_FALSE(holds_upright_stroke(image, digitBox(2), 4 * stroke.height() / 5));
}

// A symbol alone on its line in a column of numbers, read as a hook kana or
// a letter, is the digit its ink shows: its counters, else the upright of a
// 5's upper left; never a digit its ink rules out, nor for a word.
TEST(NumberReading, ALoneHookOrLetterInAColumnOfNumbersIsTheDigitItsInkShows) {
  struct Case {
    const char* read;
    Ink ink;
    const char* taken;
  };
  const Case cases[] = {
      {"っ", Ink::Five, "５"},       // a Mincho 5 the model gives as a kana
      {"う", Ink::Five, "５"},
      {"う", Ink::FlatThree, "３"},  // a 3's upper bowl is open at the left
      {"う", Ink::Nine, "９"},       // a hook with a counter high up
      {"Ｄ", Ink::Six, "６"},        // a 6 of a Gothic face read as a letter
      {"Ｄ", Ink::Zero, "０"},
      {"ら", Ink::Five, "５"},       // a Gothic 5 the model gives as the kana it looks like
      {"Ｚ", Ink::FlatThree, "２"},   // no counters: the digit the letter looks like
      {"Ｏ", Ink::FlatThree, "Ｏ"},  // ... unless the ink rules it out
      {"人", Ink::Four, "４"},       // a Gothic 4 the model gives as the kanji it looks like
      {"人", Ink::Eight, "８"},      // the counters decide first
      {"Ｏ", Ink::TwoOpenTopEight, "８"},  // a counter closing finds above the lower one
      {"見", Ink::Five, "見"},       // a kanji is no hook
      {"うう", Ink::Five, "うう"},   // not alone
  };
  for (const Case& c : cases) {
    DigitCanvas page;
    std::vector<RecognizedChar> line = lineOf(c.read);
    for (std::size_t k = 0; k < line.size(); ++k) line[k].rect = digitBox(static_cast<int>(k));
    drawDigit(page, digitBox(0), c.ink);
    if (line.size() > 1) drawDigit(page, digitBox(1), c.ink);
    const EngineImage image = page.image();
    EXPECT_EQ(lone_symbol_as_digit(line, image), std::string(c.taken) != c.read) << c.read;
    EXPECT_EQ(textOf(line), c.taken) << c.read;
    if (std::string(c.taken) != c.read) {
      ASSERT_EQ(line[0].result.count, 2) << c.read;
      EXPECT_EQ(utf8OfCode(line[0].result.candidates[1]), std::string(c.read)) << c.read;
    }
  }
}

namespace {

// Puts the last symbol of the k-th line on the k-th digit box, read at
// `distances[k]` (a sure reading at 800 or less).
void onDigitBoxes(std::vector<std::vector<RecognizedChar>>& lines, const std::vector<int>& distances) {
  for (std::size_t k = 0; k < lines.size(); ++k) {
    lines[k].back().rect = digitBox(static_cast<int>(k));
    lines[k].back().result.distance = static_cast<std::int16_t>(distances[k]);
  }
}

}  // namespace

// A digit of a number whose ink is like that of another digit the page
// reads surely elsewhere, and unlike its own, takes that digit; a digit like
// its own stays, and an unsure reading is no sample.
TEST(NumberReading, ADigitUnlikeThePagesOwnTakesTheDigitItIsLike) {
  struct Case {
    const char* read;  // the lines: a 3, a 9, and the one told
    Ink ink;
    int distance;  // of the samples' readings
    const char* told;
  };
  const Case cases[] = {
      {"９", Ink::FlatThree, 300, "３"},  // an old-style 3 read as 9 on one line
      {"９", Ink::Nine, 300, "９"},
      {"３", Ink::FlatThree, 300, "３"},
      {"９", Ink::FlatThree, 1200, "９"},  // the samples read unsurely
  };
  for (const Case& c : cases) {
    DigitCanvas page;
    drawDigit(page, digitBox(0), Ink::FlatThree);
    drawDigit(page, digitBox(1), Ink::Nine);
    drawDigit(page, digitBox(2), c.ink);
    std::vector<std::vector<RecognizedChar>> lines = {lineOf("３"), lineOf("９"), lineOf(c.read)};
    onDigitBoxes(lines, {c.distance, c.distance, 300});
    const auto changed = digits_unlike_the_pages_own(lines, page.image());
    EXPECT_EQ(textOf(lines[2]), c.told) << c.read << " " << c.distance;
    EXPECT_EQ(changed, std::string(c.told) != c.read ? std::vector<std::size_t>{2} : std::vector<std::size_t>{});
  }
}

// A digit boxed on one part of a kanji whose box holds only the rest (the
// 口 of 和 read as a 3, a 1 on the left half of 年, the first strokes of a
// letter-spaced 年 read as 人, the kanji a 4 is read as) is found: the two boxes
// hardly apart, together one kanji wide, their ink higher than digits'. A
// digit a cell's margin away, a kanji boxed on its whole ink, a kanji boxed
// on half of its ink (the other half just past its box), and two digits
// read as a kanji and a digit (70 as 上0) keep their digit.
TEST(NumberReading, DigitsReadOnPartOfAKanjiAreFound) {
  using Found = std::vector<std::pair<std::size_t, std::size_t>>;
  struct Case {
    const char* what;
    const char* read;
    std::vector<std::array<std::int16_t, 2>> spans;
    int inkPast;  // a column of ink there, or -1
    Found found;
    int onDigitInk = -1;  // the kanji read there is a digit's ink, as high as the digits
  };
  const Case cases[] = {
      {"the 口 of 和", "令和３３年", {{0, 29}, {33, 46}, {48, 61}, {68, 80}, {86, 115}}, -1, {{2, 1}}},
      {"a 1 on the left of 年", "２０２１年", {{0, 12}, {16, 28}, {32, 44}, {64, 78}, {80, 95}}, -1, {{3, 4}}},
      {"the first strokes of 年 read as 人", "２０２０人年", {{0, 12}, {16, 28}, {32, 44}, {48, 60}, {66, 79}, {81, 96}},
       -1, {{4, 5}}},
      {"a 4 read as 人 before a whole 年", "２０２人年", {{0, 12}, {16, 28}, {32, 44}, {48, 60}, {64, 93}}, -1, {}, 3},
      {"a digit a margin away", "令和３年", {{0, 29}, {33, 46}, {52, 65}, {86, 115}}, -1, {}},
      {"a kanji on its whole ink", "令和３年", {{0, 29}, {33, 60}, {62, 75}, {86, 115}}, -1, {}},
      {"a kanji boxed on half of its ink", "令和３３年", {{0, 29}, {33, 46}, {48, 61}, {68, 80}, {86, 115}}, 31, {}},
      {"70 read as 上0", "１上０", {{0, 12}, {20, 33}, {35, 48}}, -1, {}, 1},
      {"a kanji at the page's edge", "和３３年", {{0, 13}, {15, 28}, {35, 47}, {53, 82}}, -1, {{1, 0}}},
  };
  for (const Case& c : cases) {
    DigitCanvas page;
    std::vector<RecognizedChar> line = lineOf(c.read);
    for (std::size_t k = 0; k < line.size(); ++k) {
      line[k].rect = CharRect{c.spans[k][0], 4, c.spans[k][1], 33};
      // A kanji's ink stands higher than a digit's.
      const bool kanji = kindOfCode(line[k].result.best()) == kKindKanji && static_cast<int>(k) != c.onDigitInk;
      page.bar(CharRect{c.spans[k][0], static_cast<std::int16_t>(kanji ? 4 : 9), c.spans[k][1], 33}, 0, 0, 1, 1);
    }
    if (c.inkPast >= 0) page.bar(CharRect{static_cast<std::int16_t>(c.inkPast), 10, static_cast<std::int16_t>(c.inkPast + 1), 30}, 0, 0, 1, 1);
    EXPECT_EQ(kanji_parts_read_as_digits(line, page.image()), c.found) << c.what;
  }
}

// Where the engine's boxes have slipped one symbol on along a line (a 1's
// box over 10, and the 2 of 21 boxed on the 1 after it), the ink under a
// digit's box is its neighbour's: the digit keeps its reading, and is no
// sample of it either.
TEST(NumberReading, TheDigitsOfALineWhoseBoxesSlippedKeepTheirReading) {
  DigitCanvas page;
  drawDigit(page, digitBox(0), Ink::FlatThree);
  drawDigit(page, digitBox(1), Ink::Nine);
  drawDigit(page, digitBox(2), Ink::Nine);
  drawDigit(page, digitBox(3), Ink::FlatThree);
  drawDigit(page, digitBox(4), Ink::FlatThree);
  std::vector<std::vector<RecognizedChar>> lines = {lineOf("３"), lineOf("９"), lineOf("１９")};
  onDigitBoxes(lines, {300, 300, 300});
  lines[2][0].rect = CharRect{digitBox(2).left, digitBox(2).top, digitBox(3).right, digitBox(3).bottom};
  lines[2][0].result.distance = 300;
  lines[2][1].rect = digitBox(4);
  std::vector<std::size_t> mended;
  const std::vector<RecognizedChar> samples = page_digit_samples(lines, page.image(), mended);
  EXPECT_EQ(textOf(lines[2]), "１９");
  EXPECT_TRUE(mended.empty());
  EXPECT_EQ(samples.size(), 2u);

  // Without the slipped box the line's 9, on a 3's ink, is mended.
  lines[2][0].rect = CharRect{};
  page_digit_samples(lines, page.image(), mended);
  EXPECT_EQ(textOf(lines[2]), "１３");
}

// A digit read surely as one its ink rules out is no sample of that digit:
// with the 1s read as 4 for samples of 4, every 1 of the page read right
// would be taken for a 4. Those 1s are like the page's 1s instead.
TEST(NumberReading, ADigitTheInkRulesOutIsNoSampleOfIt) {
  DigitCanvas page;
  for (int k = 0; k < 3; ++k) drawDigit(page, digitBox(k), Ink::FlagOne);
  drawDigit(page, digitBox(3), Ink::OpenFour);
  drawDigit(page, digitBox(4), Ink::FlagOne);
  std::vector<std::vector<RecognizedChar>> lines = {lineOf("４"), lineOf("４"), lineOf("１"), lineOf("４"),
                                                    lineOf("１")};
  onDigitBoxes(lines, {300, 300, 300, 300, 300});
  std::vector<std::size_t> mended;
  const std::vector<RecognizedChar> samples = page_digit_samples(lines, page.image(), mended);
  std::string text;
  for (const auto& line : lines) text += textOf(line);
  EXPECT_EQ(text, "１１１４１");
  EXPECT_EQ(mended, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(samples.size(), 5u);
}

// A digit among words (a code in an English line) takes the digit it is
// like among the page's sure digits, wherever they stand; a digit like its
// own stays, an unsure reading is no sample, and a number's digits are left
// to the numbers' own rule.
TEST(NumberReading, ADigitAmongWordsUnlikeThePagesOwnTakesTheDigitItIsLike) {
  struct Case {
    const char* read;  // the line told; its digit last
    Ink ink;
    int distance;  // of the samples' readings
    const char* told;
  };
  const Case cases[] = {
      {"Ｘ８", Ink::SlantedZero, 300, "Ｘ０"},  // a slashed 0 read as 8 by the English engine
      {"Ｘ８", Ink::Eight, 300, "Ｘ８"},
      {"Ｘ８", Ink::SlantedZero, 1200, "Ｘ８"},
      {"８", Ink::SlantedZero, 300, "８"},
  };
  for (const Case& c : cases) {
    DigitCanvas page;
    drawDigit(page, digitBox(0), Ink::SlantedZero);
    drawDigit(page, digitBox(1), Ink::Eight);
    drawDigit(page, digitBox(2), c.ink);
    std::vector<std::vector<RecognizedChar>> lines = {lineOf("Ｎｏ０"), lineOf("Ｎｏ８"), lineOf(c.read)};
    onDigitBoxes(lines, {c.distance, c.distance, 300});
    const auto changed = digits_in_words_unlike_the_pages_own(lines, page.image());
    EXPECT_EQ(textOf(lines[2]), c.told) << c.read << " " << c.distance;
    EXPECT_EQ(changed, std::string(c.told) != c.read ? std::vector<std::size_t>{2} : std::vector<std::size_t>{});
  }
}

// Two inks of one digit read as two digits, each the other's likest sample
// (one date's slashed 0s read as 0 and as 8), do not trade their readings:
// both take the digit whose other samples on the page come clearly nearer.
TEST(NumberReading, OneDigitReadAsTwoTakesTheDigitOfThePagesOtherSamples) {
  DigitCanvas page;
  drawDigit(page, digitBox(0), Ink::FlatThree);
  drawDigit(page, digitBox(1), Ink::FlatThree);
  // Another 3 of the page, its top bar a little shorter: less like the two.
  for (const Stroke& s : strokesOf(Ink::FlatThree)) page.bar(digitBox(2), std::max(s.l, 0.2), s.t, s.r, s.b);
  drawDigit(page, digitBox(3), Ink::Five);
  std::vector<std::vector<RecognizedChar>> lines = {lineOf("３"), lineOf("５"), lineOf("３"), lineOf("５")};
  onDigitBoxes(lines, {300, 300, 300, 300});
  const auto changed = digits_unlike_the_pages_own(lines, page.image());
  EXPECT_EQ(textOf(lines[0]) + textOf(lines[1]) + textOf(lines[2]) + textOf(lines[3]), "３３３５");
  EXPECT_EQ(changed, std::vector<std::size_t>{1});
}

// A face's slashed 0 read surely as 8 in two places, where the page prints
// it alike three times and reads it 0 there: the 8s are no samples of 8,
// and take the 0 (2,800 read as 2,886 on a dusty page).
TEST(NumberReading, ADigitThePagePrintsAlikeAsAnotherDigitIsNoSample) {
  DigitCanvas page;
  for (int k = 0; k < 5; ++k) drawDigit(page, digitBox(k), Ink::SlantedZero);
  std::vector<std::vector<RecognizedChar>> lines = {lineOf("０"), lineOf("０"), lineOf("０"), lineOf("８"),
                                                    lineOf("８")};
  onDigitBoxes(lines, {300, 300, 300, 300, 300});
  const auto changed = digits_unlike_the_pages_own(lines, page.image());
  std::string text;
  for (const auto& line : lines) text += textOf(line);
  EXPECT_EQ(text, "０００００");
  EXPECT_EQ(changed, (std::vector<std::size_t>{3, 4}));
}

// The page's samples of its digits are taken once its numbers are mended by
// them: an old-style 3 read surely as 9 on one line is a sample of 3, not
// of 9, and its line is named as mended.
TEST(NumberReading, ThePagesSamplesAreTakenFromItsMendedNumbers) {
  DigitCanvas page;
  drawDigit(page, digitBox(0), Ink::FlatThree);
  drawDigit(page, digitBox(1), Ink::Nine);
  drawDigit(page, digitBox(2), Ink::FlatThree);
  std::vector<std::vector<RecognizedChar>> lines = {lineOf("３"), lineOf("９"), lineOf("９")};
  onDigitBoxes(lines, {300, 300, 300});
  std::vector<std::size_t> mended;
  const std::vector<RecognizedChar> samples = page_digit_samples(lines, page.image(), mended);
  EXPECT_EQ(mended, std::vector<std::size_t>{2});
  ASSERT_EQ(samples.size(), 3u);
  EXPECT_EQ(utf8OfCode(samples[2].result.best()), "３");
}

// Two cells of a table read as one line: the rule between them runs on
// above and below the line, or on one side and to the table's border on the
// other; a 1 of the amount's own ends with it.
TEST(NumberReading, ARuleThroughALineIsNoSymbol) {
  constexpr int kWidth = 160, kHeight = 96;
  std::vector<std::uint8_t> bits(kWidth / 8 * kHeight, 0);
  auto bar = [&](int left, int top, int right, int bottom) {
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x)
        bits[static_cast<std::size_t>(y) * (kWidth / 8) + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  };
  const CharRect line{10, 32, 150, 63};
  bar(20, 32, 23, 63);   // a 1 of the first cell
  bar(80, 0, 81, 95);    // the rule, down the whole table
  bar(120, 32, 123, 63); // a 1 of the second cell
  const EngineImage image{bits.data(), kWidth / 8, kHeight, 300};
  std::vector<RecognizedChar> read = lineOf("１１１");
  read[0].rect = CharRect{18, 32, 25, 63};
  read[1].rect = CharRect{78, 32, 83, 63};
  read[2].rect = CharRect{118, 32, 125, 63};
  EXPECT_EQ(rules_read_as_symbols(read, image, line), std::vector<std::size_t>{1});
  // A rule that stops at the line's edge (a cell's own stroke) is none.
  std::fill(bits.begin(), bits.end(), 0);
  bar(80, 28, 81, 67);
  EXPECT_TRUE(rules_read_as_symbols(read, image, line).empty());
  // Nor is one too near the page's edge to tell.
  bar(80, 0, 81, 95);
  EXPECT_TRUE(rules_read_as_symbols(read, image, CharRect{10, 2, 150, 80}).empty());
  // The table's last row: the rule ends at the border under the line.
  std::fill(bits.begin(), bits.end(), 0);
  bar(80, 0, 81, 72);
  bar(5, 72, 155, 73);
  EXPECT_EQ(rules_read_as_symbols(read, image, line), std::vector<std::size_t>{1});
  // A stroke of the line's height that stands on an underline, paper above
  // it, is no rule.
  std::fill(bits.begin(), bits.end(), 0);
  bar(80, 32, 81, 72);
  bar(5, 72, 155, 73);
  EXPECT_TRUE(rules_read_as_symbols(read, image, line).empty());
}

// A flat stroke alone in a column of numbers is a misread digit where its
// ink is as tall as the page's digits (a worn 2 read as ー, a Gothic 4 or 1
// alone in its cell), and the dash of a cell left empty where it is flat.
TEST(NumberReading, AFlatStrokeOnADigitsInkIsNoDash) {
  DigitCanvas page;
  drawDigit(page, digitBox(0), Ink::Nine);
  drawDigit(page, digitBox(1), Ink::FlatThree);
  page.bar(digitBox(2), 0.1, 0.45, 0.9, 0.55);
  std::vector<RecognizedChar> digits = lineOf("９３");
  for (std::size_t k = 0; k < digits.size(); ++k) digits[k].rect = digitBox(static_cast<int>(k));
  RecognizedChar stroke = lineOf("ー")[0];
  stroke.rect = digitBox(1);
  EXPECT_TRUE(flat_stroke_on_digit_ink(page.image(), stroke, digits));
  stroke.rect = digitBox(2);
  EXPECT_FALSE(flat_stroke_on_digit_ink(page.image(), stroke, digits));
  stroke.rect = digitBox(1);
  EXPECT_FALSE(flat_stroke_on_digit_ink(page.image(), stroke, {}));
  EXPECT_FALSE(flat_stroke_on_digit_ink(page.image(), lineOf("あ")[0], digits));
  // The page's digits as its cells keep them, as tall as their line (a
  // comma's tail below): their ink is what the stroke's is held to.
  for (RecognizedChar& d : digits) {
    d.rect.top = 0;
    d.rect.bottom = DigitCanvas::kHeight - 1;
  }
  EXPECT_TRUE(flat_stroke_on_digit_ink(page.image(), stroke, digits));
  stroke.rect = digitBox(2);
  EXPECT_FALSE(flat_stroke_on_digit_ink(page.image(), stroke, digits));
}

// A digit another engine read on ink that rules it out takes the digit the
// line's own reading gave there, when the ink allows that one.
TEST(NumberReading, ADigitTheInkRulesOutTakesTheLinesOwnDigit) {
  struct Case {
    const char* other;
    const char* mine;
    const char* kept;
  };
  const Case cases[] = {
      {"８", "０", "０"},  // a 0's one tall counter is no 8's two
      {"８", "Ｏ", "８"},  // the line read no digit there
      {"８", "６", "８"},  // ... nor one the ink allows
      {"０", "８", "０"},  // the other engine's digit stands where the ink allows it
  };
  for (const Case& c : cases) {
    DigitCanvas page;
    drawDigit(page, digitBox(0), Ink::Zero);
    std::vector<RecognizedChar> other = lineOf(c.other), mine = lineOf(c.mine);
    other[0].rect = mine[0].rect = digitBox(0);
    EXPECT_EQ(keep_digits_the_ink_allows(other, mine, page.image()), std::string(c.kept) != c.other) << c.other;
    EXPECT_EQ(textOf(other), c.kept) << c.other << " " << c.mine;
  }
}

// A letter the English engine read after a digit on a slashed 0's ink
// (LX-420 as LX-42Q) is the 0.
TEST(NumberReading, ASlashedZeroReadAsALetterAfterADigitIsAZero) {
  struct Case {
    const char* read;
    Ink ink;
    const char* kept;
  };
  const Case cases[] = {
      {"２Ｑ", Ink::SlashedZero, "２０"},
      {"２Ｏ", Ink::SlantedZero, "２０"},
      {"２Ｑ", Ink::Zero, "２Ｑ"},         // one counter: a Q or an O as drawn
      {"ＸＱ", Ink::SlashedZero, "ＸＱ"},  // no digit before it
      {"２Ｃ", Ink::SlashedZero, "２Ｃ"},  // no letter a 0 is taken for
  };
  for (const Case& c : cases) {
    DigitCanvas page;
    drawDigit(page, digitBox(1), c.ink);
    std::vector<RecognizedChar> read = lineOf(c.read);
    read[0].rect = digitBox(0);
    read[1].rect = digitBox(1);
    EXPECT_EQ(slashed_zeros_read_as_letters(read, page.image()), std::string(c.kept) != c.read) << c.read;
    EXPECT_EQ(textOf(read), c.kept) << c.read;
  }
}

// A symbol as wide as a digit and a separator, before groups of three
// digits, is where an amount's leading digit and its comma were read as one
// (a brush face's 4, with its comma, as 知); the line then can be a number.
TEST(NumberReading, ALeadingDigitAndItsSeparatorReadAsOneSymbolAreFound) {
  struct Case {
    const char* read;
    int firstWidth;  // the digits are 16 wide
    bool found;
  };
  const Case cases[] = {
      {"知２２０", 26, true},      {"知２２０，０００", 26, true}, {"知２２", 26, false},  // no group of three
      {"知２２０", 16, false},     // a digit's width: another rule's
      {"知２２０", 40, false},     // wider than a digit and a separator
      {"５２２０", 26, false},     // a digit leads
      {"知２２０円", 26, false},   // a unit after the group
      {"和２２０", 26, true},      // an era's kanji leads no amount
  };
  for (const Case& c : cases) {
    std::vector<RecognizedChar> line = lineAt(c.read, 100, 0);
    line[0].rect.right = static_cast<std::int16_t>(line[0].rect.left + c.firstWidth - 1);
    EXPECT_EQ(leads_as_digit_and_separator(line), c.found) << c.read << " " << c.firstWidth;
  }
  // An era's kanji before an amount in thousands is no number; before a
  // year it is a date's.
  EXPECT_FALSE(reads_as_number(lineOf("和１１１，４６６")));
  EXPECT_FALSE(reads_as_number(lineOf("和４００")));
  EXPECT_TRUE(reads_as_number(lineOf("和４０")));
  EXPECT_TRUE(reads_as_number(lineOf("令和５年")));
  EXPECT_TRUE(reads_as_number(lineOf("１１１，４６６円")));
  // In a column of numbers such a line is read again as a number.
  std::vector<std::vector<RecognizedChar>> column = {lineAt("５，２２０", 100, 0), lineAt("７，１００", 100, 40),
                                                     lineAt("知２２０", 100, 80)};
  column[2][0].rect.right = static_cast<std::int16_t>(column[2][0].rect.left + 25);
  EXPECT_EQ(numberColumnsOf(column), (std::vector<std::size_t>{2}));
}

// A 1 leading an amount must leave its digits grouped by thousands.
TEST(NumberReading, ALeadingOneMustKeepTheAmountInThousands) {
  const std::pair<const char*, bool> cases[] = {
      {"］１，８１４，０１９", true},  // 11,814,019
      {"］，８１４", true},            // 1,814
      {"］１２３，８１４", false},     // 1123,814
      {"］８１４", false},             // no separator: no amount in thousands
      {"］１，８１４円", true},        // the unit ends the number
  };
  for (const auto& [read, keeps] : cases) EXPECT_EQ(one_leading_keeps_thousands(lineOf(read), 0), keeps) << read;
}

// A line holds a unit only where a symbol is as wide as its square kanji:
// a unit read on a digit's narrow ink is the digit misread.
TEST(NumberReading, OnlyASymbolAsWideAsAKanjiCanBeAUnit) {
  EXPECT_TRUE(holds_no_unit(lineAt("１２", 0, 0)));
  EXPECT_TRUE(holds_no_unit(lineAt("利和", 0, 0)));
  EXPECT_FALSE(holds_no_unit(lineAt("令和", 0, 0, 28)));
  std::vector<RecognizedChar> dated = lineAt("５月", 0, 0);
  dated[1].rect.right = static_cast<std::int16_t>(dated[1].rect.left + 27);
  EXPECT_FALSE(holds_no_unit(dated));
}

// A symbol the model knows not at all is the digit that the page prints
// alike elsewhere and reads surely there: nearly the same ink, clearly
// nearer than to any other digit; never a digit its own ink rules out, nor
// one printed at another size.
TEST(NumberReading, AnUnreadSymbolIsTheDigitThePagePrintsAlike) {
  struct Case {
    Ink target;
    std::vector<std::pair<Ink, const char*>> samples;  // in boxes 0, 1, ...
    const char* digit;
  };
  const Case cases[] = {
      {Ink::SlitFour, {{Ink::SlitFour, "４"}, {Ink::Eight, "８"}}, "４"},
      {Ink::Eight, {{Ink::SlitFour, "４"}, {Ink::Eight, "８"}}, "８"},
      {Ink::Zero, {{Ink::SlitFour, "４"}, {Ink::Eight, "８"}}, ""},       // near an 8, but a 0's counter is no 8's
      {Ink::FlatThree, {{Ink::SlitFour, "４"}, {Ink::Eight, "８"}}, ""},  // like none
      {Ink::SlitFour, {{Ink::SlitFour, "４"}, {Ink::SlitFour, "９"}}, ""},  // as like one digit as another
  };
  for (const Case& c : cases) {
    DigitCanvas page;
    std::vector<RecognizedChar> sure;
    int k = 0;
    for (const auto& [ink, read] : c.samples) {
      drawDigit(page, digitBox(k), ink);
      RecognizedChar digit = lineOf(read)[0];
      digit.rect = digitBox(k++);
      sure.push_back(digit);
    }
    drawDigit(page, digitBox(3), c.target);
    const EngineImage image = page.image();
    const std::uint16_t found = digit_like_the_pages_digits(image, digitBox(3), sure);
    EXPECT_EQ(found == 0 ? std::string() : utf8OfCode(found), std::string(c.digit)) << c.digit;
  }
  // The same 4 printed at half the size tells nothing.
  DigitCanvas page;
  const CharRect small{4, 8, 13, 23};
  drawDigit(page, small, Ink::SlitFour);
  drawDigit(page, digitBox(3), Ink::SlitFour);
  RecognizedChar four = lineOf("４")[0];
  four.rect = small;
  EXPECT_EQ(digit_like_the_pages_digits(page.image(), digitBox(3), std::vector<RecognizedChar>{four}), 0);
  // A speck of dust in the symbol's box below its ink is no part of it.
  DigitCanvas dusty;
  drawDigit(dusty, digitBox(0), Ink::SlitFour);
  drawDigit(dusty, digitBox(3), Ink::SlitFour);
  dusty.bar(CharRect{96, 45, 97, 46}, 0, 0, 1, 1);
  four.rect = digitBox(0);
  const CharRect overSpeck{digitBox(3).left, digitBox(3).top, digitBox(3).right, 47};
  EXPECT_EQ(digit_like_the_pages_digits(dusty.image(), overSpeck, std::vector<RecognizedChar>{four}), 0x8253);  // ４
}

// A digit read from a symbol's ink alone stands for what the line read
// there only when it is the digit that reading looks like or the ink's
// counters show: a 6 broken open, read as Ｇ, is no 0.
TEST(NumberReading, ADigitReadAloneStandsForALetterOnlyWhenItLooksLikeIt) {
  struct Case {
    const char* read;
    const char* digit;
    Ink ink;
    bool stands;
  };
  const Case cases[] = {
      {"Ｇ", "６", Ink::OpenSix, true},  {"Ｇ", "０", Ink::OpenSix, false}, {"］", "１", Ink::FlatThree, true},
      {"］", "７", Ink::FlatThree, false}, {"Ｄ", "６", Ink::Six, true},     {"／", "７", Ink::FlatThree, true},
      {"了", "７", Ink::FlatThree, true},
  };
  for (const Case& c : cases) {
    DigitCanvas page;
    drawDigit(page, digitBox(0), c.ink);
    const EngineImage image = page.image();
    EXPECT_EQ(digit_may_stand_for(sjisCode(c.read, true), sjisCode(c.digit, true), image, digitBox(0)), c.stands)
        << c.read << " " << c.digit;
  }
}

// A line read again as a number: its kana and letters take the digits read
// surely on their ink; its digits, separators and units stay as they were.
TEST(NumberReading, SymbolsTakeTheDigitsReadSurelyOnTheirInk) {
  struct Case {
    const char* line;
    const char* number;
    int distance;
    const char* taken;
  };
  const Case cases[] = {
      {"うう", "５５", 520, "５５"},
      {"うう", "５５", 1200, "うう"},          // read unsurely
      {"１Ｚ０", "７２０", 520, "１２０"},      // the digits read before stand
      {"１，０００", "１．０００", 520, "１，０００"},
      {"５月", "５日", 520, "５月"},
  };
  for (const Case& c : cases) {
    std::vector<RecognizedChar> line = lineAt(c.line, 0, 0);
    std::vector<RecognizedChar> number = lineAt(c.number, 0, 0);
    for (RecognizedChar& n : number) n.result.distance = static_cast<std::int16_t>(c.distance);
    const bool changed = take_digits_read_as_number(line, number, 800);
    EXPECT_EQ(textOf(line), c.taken) << c.line;
    EXPECT_EQ(changed, std::string(c.taken) != c.line) << c.line;
  }
  // A number read as one symbol over the ink of two gives no digit to either.
  std::vector<RecognizedChar> line = lineAt("うう", 0, 0);
  std::vector<RecognizedChar> number = lineAt("５", 0, 0, 36);
  number[0].result.distance = 520;
  EXPECT_FALSE(take_digits_read_as_number(line, number, 800));
  // What the symbol was read as stays among its alternatives.
  line = lineAt("う", 0, 0);
  number = lineAt("５", 0, 0);
  number[0].result.distance = 520;
  ASSERT_TRUE(take_digits_read_as_number(line, number, 800));
  EXPECT_EQ(line[0].result.count, 2);
  EXPECT_EQ(line[0].result.candidates[1], 0x82A4);  // う
}
