// Which lines of a Japanese field are Latin text for the English engine,
// when its reading of them is taken, and the runs of Latin text inside a
// Japanese line.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "recognition/character_codes.h"
#include "recognition/latin_lines.h"
#include "tests/recognition/line_text.h"
#include "tests/recognition/rule_engine.h"

namespace {
using namespace recognition;
using recogtest::reading;
using recogtest::rect;

constexpr int kLatinLineHeight = 40;
const CharRect kLatinLine = rect(0, 100, 1999, 100 + kLatinLineHeight - 1);

// One character of a line: `width` pixels wide after the one before (with a
// gap of 4), read as `text` at `distance`.
struct LatinWritten {
  std::string text;
  int width = 20;
  int distance = 510;
};

// The characters of `text`, each in its full-width code, as the engines
// answer: letters 18 pixels wide, kana and kanji 38, at distance 510.
std::vector<RecognizedChar> latinLine(const std::vector<LatinWritten>& written) {
  std::vector<RecognizedChar> out;
  int x = 0;
  for (const LatinWritten& w : written) {
    out.push_back({rect(x, kLatinLine.top, x + w.width - 1, kLatinLine.bottom), reading(sjisCode(w.text, true), w.distance)});
    x += w.width + 4;
  }
  return out;
}

std::vector<RecognizedChar> latinLine(const std::string& utf8) {
  std::vector<LatinWritten> written;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    const std::string symbol = utf8.substr(i, n);
    written.push_back({symbol, n == 1 ? 18 : 38});
    i += n;
  }
  return latinLine(written);
}

std::string latinText(const std::vector<RecognizedChar>& chars, std::size_t from = 0, std::size_t to = std::string::npos) {
  std::string out;
  for (std::size_t i = from; i < chars.size() && i < to; ++i) out += utf8OfCode(chars[i].result.best());
  return out;
}

// A page of 160 by 48 pixels to draw letters' ink on.
struct InkCanvas {
  static constexpr int kWidth = 416, kHeight = 48;
  std::vector<std::uint8_t> bits = std::vector<std::uint8_t>(kWidth / 8 * kHeight, 0);
  void fill(int l, int t, int r, int b) {
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x)
        bits[static_cast<std::size_t>(y) * (kWidth / 8) + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
  EngineImage image() const { return EngineImage{bits.data(), kWidth / 8, kHeight, 300}; }
};

TEST(LatinLines, LinesOfLatinTextAreToldFromJapaneseMixedAndNumberLines) {
  // A ligature of ffi drawn as one glyph, read surely as a kanji on ink
  // as wide as the line is high.
  std::vector<RecognizedChar> ligature = latinLine("Oce: 3-1-12 Tenjin, Chuo-ku");
  ligature.insert(ligature.begin() + 1, latinLine({{"務", 36, 793}}).front());
  // The same with a second kanji: a word of Japanese.
  std::vector<RecognizedChar> word = ligature;
  word.push_back(latinLine({{"東", 38}}).front());
  // Thin letters misread as a narrow kana and an unsure wide one.
  std::vector<RecognizedChar> misread = latinLine("Please send the order");
  misread.insert(misread.begin() + 3, latinLine({{"ノ", 8, 520}}).front());
  misread.insert(misread.begin() + 9, latinLine({{"人", 38, 1300}}).front());
  const struct {
    const char* name;
    std::vector<RecognizedChar> chars;
    bool latin;
  } cases[] = {
      {"an English sentence", latinLine("Please find attached the revised quotation."), true},
      {"an address", latinLine("2-14-7 Kanda Sudacho, Chiyoda-ku, Tokyo 101-0041"), true},
      {"straight quotes and signs", latinLine("\"all-steel\" (x 12)"), true},
      {"thin letters misread", misread, true},
      {"a lone ligature among ten letters", ligature, true},
      {"a Japanese word among Latin ones", word, false},
      {"a Japanese sentence", latinLine("会議の資料を机の上に置いた。"), false},
      {"a product name in a Japanese line", latinLine("製品名はOrbis LX-420です。"), false},
      {"an amount", latinLine("1,234,567"), false},
      {"a number with a short label", latinLine("No. 12345"), false},
      {"a date", latinLine("2020年1月3日"), false},
      {"a short code", latinLine("LX-4"), false},
      {"nothing read", {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(reads_as_latin_text(c.chars, kLatinLine), c.latin) << c.name;
}

TEST(LatinLines, TheEnglishReadingIsTakenWhenItIsSureAndKeepsTheLetters) {
  const std::vector<RecognizedChar> japanese = latinLine("Pleasend the order");
  std::vector<RecognizedChar> unsure = latinLine("Please find the order");
  for (std::size_t i = 0; i < 6; ++i) unsure[i].result = reading(unsure[i].result.best(), 1400);
  // The ligature's ink read as a kanji by the Japanese engine, surely or
  // not by the English one.
  std::vector<RecognizedChar> ligature = latinLine("Oce: Tenjin, Chuo-ku");
  ligature.insert(ligature.begin() + 1, latinLine({{"務", 36, 793}}).front());
  std::vector<RecognizedChar> office = latinLine("Office: Tenjin, Chuo-ku");
  std::vector<RecognizedChar> kanjiUnread = office;
  for (std::size_t i = 1; i < 4; ++i) kanjiUnread[i].result = reading(kanjiUnread[i].result.best(), 1300);
  const struct {
    const char* name;
    const std::vector<RecognizedChar>& japanese;
    std::vector<RecognizedChar> english;
    bool taken;
  } cases[] = {
      {"sure, the thin letters found", japanese, latinLine("Please find the order"), true},
      {"unsure over a third of the line", japanese, unsure, false},
      {"letters lost", japanese, latinLine("Plea the order"), false},
      {"nothing read", japanese, {}, false},
      {"the kanji's ink read surely as letters", ligature, office, true},
      {"the kanji's ink read unsurely", ligature, kanjiUnread, false},
  };
  for (const auto& c : cases) EXPECT_EQ(english_reading_stands(c.japanese, c.english, kLatinLine), c.taken) << c.name;
}

TEST(LatinLines, RunsOfLatinTextInsideAJapaneseLineReachIntoTheWhiteBesideThem) {
  const std::vector<RecognizedChar> chars = latinLine("納品はFlex1ine(large)の倉庫から、2020年に、LX-4で");
  const std::vector<LatinRun> runs = latin_runs(chars, kLatinLine);
  ASSERT_EQ(runs.size(), 1u) << "dates and short codes are no runs";
  EXPECT_EQ(latinText(chars, runs[0].begin, runs[0].end), "Ｆｌｅｘ１ｉｎｅ（ｌａｒｇｅ）");
  // Half the white of 4 pixels either side, the line's height.
  EXPECT_EQ(runs[0].rect.left, chars[runs[0].begin].rect.left - 2);
  EXPECT_EQ(runs[0].rect.right, chars[runs[0].end - 1].rect.right + 2);
  EXPECT_EQ(runs[0].rect.top, kLatinLine.top);
  EXPECT_EQ(runs[0].rect.bottom, kLatinLine.bottom);

  // At the line's ends a run reaches a quarter of the line's height out.
  const std::vector<RecognizedChar> ends = latinLine("Orbis社のSilver");
  const std::vector<LatinRun> both = latin_runs(ends, kLatinLine);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].rect.left, ends.front().rect.left - kLatinLineHeight / 4);
  EXPECT_EQ(both[1].rect.right, ends.back().rect.right + kLatinLineHeight / 4);
}

// The o of "No." read alone after the N as Ｏ: its ink, on the N's
// baseline, stands three quarters as high. A capital's height, a raised
// ring, or no letter of a capital's height in its word leave it a capital.
TEST(LatinLines, ASmallLetterReadAsItsCapitalIsToldByItsHeight) {
  struct Case {
    const char* what;
    std::vector<const char*> read;
    CharRect ring;  // the ink of the second symbol; the others stand 31 high on 643
    const char* expected;  // the first two symbols, in full width
  };
  const Case cases[] = {
      {"No.", {"Ｎ", "Ｏ", "．"}, rect(192, 622, 207, 644), "Ｎｏ"},
      {"No. in single bytes", {"N", "O", "."}, rect(192, 622, 207, 644), "Ｎｏ"},
      {"NO", {"Ｎ", "Ｏ"}, rect(192, 612, 210, 644), "ＮＯ"},
      {"a raised ring", {"Ｎ", "Ｏ"}, rect(192, 612, 200, 620), "ＮＯ"},
      {"no capital's height beside it", {"Ｓ", "Ｏ"}, rect(192, 622, 207, 644), "ＳＯ"},
      {"a kanji is no letter of the word", {"番", "Ｏ"}, rect(192, 622, 207, 644), "番Ｏ"},
      {"No. read with a zero", {"Ｎ", "０", "．"}, rect(192, 622, 207, 644), "Ｎｏ"},
      {"a zero as high as the capital", {"Ｂ", "０"}, rect(192, 612, 207, 644), "Ｂ０"},
      {"a zero among digits", {"１", "０", "５"}, rect(192, 622, 207, 644), "１０"},
  };
  for (const Case& c : cases) {
    std::vector<RecognizedChar> line;
    for (std::size_t k = 0; k < c.read.size(); ++k) {
      const int left = 171 + 21 * static_cast<int>(k);
      line.push_back({k == 1 ? c.ring : rect(left, 613, left + 15, 643), reading(sjisCode(c.read[k], false), 510)});
    }
    small_letters_read_as_capitals(line);
    std::string text;
    for (std::size_t k = 0; k < 2; ++k) text += utf8OfCode(sjisCode(utf8OfCode(line[k].result.best()), true));
    EXPECT_EQ(text, c.expected) << c.what;
  }
}

// Brackets are thin curves; a C read as one (the C of C-73015 as （) stands
// on ink half as wide as high.
TEST(LatinLines, ABracketOnInkAsWideAsALettersIsALetterToReadAgain) {
  InkCanvas page;
  // A bracket's curve as three bars, 9 wide and 38 high, on a box 20 wide.
  page.fill(8, 4, 13, 6);
  page.fill(4, 7, 7, 38);
  page.fill(8, 39, 12, 41);
  // A C, 19 wide and 36 high: left side, top and foot.
  for (const int left : {32, 64, 96}) {
    page.fill(left, 5, left + 4, 40);
    page.fill(left, 5, left + 18, 8);
    page.fill(left, 37, left + 18, 40);
  }
  const EngineImage image = page.image();
  const std::vector<RecognizedChar> line = {
      {rect(0, 2, 19, 43), reading(0x8169, 510)},   // （ on a bracket's ink
      {rect(30, 2, 53, 43), reading(0x8169, 510)},  // （ on a C
      {rect(62, 2, 85, 43), reading('(', 510)},     // ( on a C
      {rect(94, 2, 117, 43), reading(0x8262, 510)},  // Ｃ on a C
      {rect(120, 2, 140, 43), reading(0x816A, 510)},  // ） on no ink
  };
  EXPECT_EQ(letters_read_as_brackets(line, image), (std::vector<std::size_t>{1, 2}));
}

// The English engine's reading of a run, with a sign on the serif of the
// letter before it and the white after (LX-420 read as LX¥-420): the sign
// stands on no ink of its own. A thin letter whose box its neighbours
// overlap, and a blank, stay.
TEST(LatinLines, ASymbolOnNoInkOfItsOwnIsNone) {
  InkCanvas page;
  page.fill(4, 5, 22, 40);     // X
  page.fill(50, 20, 62, 24);   // -
  page.fill(70, 5, 84, 40);    // 4
  page.fill(88, 5, 90, 40);    // l, its box overlapped on both sides
  page.fill(94, 5, 110, 40);   // 2
  const EngineImage image = page.image();
  const std::vector<RecognizedChar> read = {
      {rect(4, 2, 22, 43), reading('X', 510)},
      {rect(19, 2, 40, 43), reading(0x818F, 600)},  // ￥ on the X's edge and white
      {rect(50, 2, 62, 43), reading('-', 510)},
      {rect(70, 2, 86, 43), reading('4', 510)},
      {rect(86, 2, 93, 43), reading('l', 510)},
      {rect(91, 2, 110, 43), reading('2', 510)},
      {rect(112, 2, 130, 43), reading(0x8140, 510)},  // a blank
  };
  EXPECT_EQ(symbols_on_no_ink(read, image), std::vector<std::size_t>{1});
}

// The English engine's reading of a whole line with a second 7 on the white
// before the 7 (2-14-7 read 2-14-77): that digit is none, and so is a 5
// boxed on a sliver of the s after it (storage s read storage5s). A digit
// whose box a wide dash's box covers all but a sliver of white stands on
// the ink the dash's box took, a 1 as narrow as a sliver beside a letter
// on its own ink stands, an 8 boxed on a sliver of the letter after it on
// ink as tall as a digit stands (Fukuoka 8 read Fukuoka 8s), a 0 boxed on
// the right edge of the 0 before it is that 0 read twice (420 read 4200),
// and so is the 1 read again on most of a 1's stroke, wherever it comes in
// the pair, and a 7 read on a sliver of a wide 1's foot (12 read 172); two
// 1s on strokes of their own stand, as does a narrow 1 tight against a 4,
// and a letter on white stays.
TEST(LatinLines, ADigitOnNoInkOfItsOwnIsNone) {
  InkCanvas page;
  page.fill(4, 5, 10, 40);     // 1
  page.fill(40, 5, 54, 40);    // 7
  page.fill(70, 20, 96, 24);   // -
  page.fill(100, 5, 114, 40);  // 8
  page.fill(140, 15, 154, 40); // s
  page.fill(160, 5, 163, 40);  // 1
  page.fill(166, 15, 180, 40); // e
  page.fill(184, 15, 196, 40); // o
  page.fill(202, 5, 216, 40);  // 8
  page.fill(230, 5, 244, 40);  // 0
  page.fill(250, 5, 264, 40);  // 0
  page.fill(280, 5, 290, 40);  // 1
  page.fill(300, 5, 308, 40);  // 1
  page.fill(318, 5, 326, 40);  // 1
  page.fill(340, 5, 352, 40);  // 1 with a foot
  page.fill(362, 5, 374, 40);  // 2
  page.fill(380, 5, 394, 40);  // 4
  page.fill(396, 5, 399, 40);  // 1
  const EngineImage image = page.image();
  const std::vector<RecognizedChar> read = {
      {rect(4, 2, 10, 43), reading(0x8250, 510)},     // １
      {rect(20, 2, 38, 43), reading(0x8256, 600)},    // ７ on white
      {rect(40, 2, 56, 43), reading(0x8256, 510)},    // ７
      {rect(70, 2, 115, 43), reading(0x817C, 510)},   // － over the 8's ink
      {rect(98, 2, 117, 43), reading(0x8257, 510)},   // ８, its own box a sliver of white
      {rect(122, 2, 130, 43), reading(0x828C, 600)},  // ｌ on white
      {rect(140, 2, 140, 43), reading(0x8254, 600)},  // ５ on a sliver of the s
      {rect(140, 2, 154, 43), reading(0x8293, 510)},  // ｓ
      {rect(160, 2, 163, 43), reading(0x8250, 510)},  // １, narrow, on its own ink
      {rect(166, 2, 180, 43), reading(0x8285, 510)},  // ｅ
      {rect(184, 2, 196, 43), reading(0x828F, 510)},  // ｏ
      {rect(202, 2, 202, 43), reading(0x8257, 600)},  // ８ on a sliver of the 8
      {rect(202, 2, 216, 43), reading(0x8293, 600)},  // ｓ on the 8
      {rect(230, 2, 244, 43), reading(0x824F, 510)},  // ０
      {rect(250, 2, 264, 43), reading(0x824F, 510)},  // ０
      {rect(260, 2, 264, 43), reading(0x824F, 600)},  // ０ again on its edge
      {rect(283, 2, 291, 43), reading(0x8250, 600)},  // １ again on most of the stroke
      {rect(278, 2, 290, 43), reading(0x8250, 510)},  // １
      {rect(298, 2, 310, 43), reading(0x8250, 510)},  // １
      {rect(312, 2, 328, 43), reading(0x8250, 510)},  // １, its box over a little white
      {rect(338, 2, 352, 43), reading(0x8250, 510)},  // １
      {rect(348, 2, 354, 43), reading(0x8256, 600)},  // ７ on the foot of the 1
      {rect(360, 2, 376, 43), reading(0x8251, 510)},  // ２
      {rect(378, 2, 395, 43), reading(0x8253, 510)},  // ４
      {rect(395, 2, 400, 43), reading(0x8250, 510)},  // １, tight against the 4
  };
  EXPECT_EQ(digits_on_no_ink(read, image), (std::vector<std::size_t>{1, 6, 15, 16, 21}));
}

// A 1 with a foot read as 1 boxed over the white on its left and as 7 on
// the whole of it (3-1-12 read 3-1-72): the digit the Japanese engine read
// on that ink stays and the other goes; without that reading, or where it
// is the other digit, the one on no ink of its own goes.
TEST(LatinLines, OfTwoDigitsOnOneGlyphTheJapaneseReadingKeepsItsOwn) {
  InkCanvas page;
  page.fill(40, 5, 52, 40);  // 1 with a foot
  page.fill(62, 5, 74, 40);  // 2
  const EngineImage image = page.image();
  const std::vector<RecognizedChar> read = {
      {rect(24, 2, 47, 43), reading(0x8250, 510)},  // １ over white and the 1's left
      {rect(40, 2, 53, 43), reading(0x8256, 510)},  // ７ on the whole 1
      {rect(60, 2, 76, 43), reading(0x8251, 510)},  // ２
  };
  const auto japanese = [](std::uint16_t code) {
    return std::vector<RecognizedChar>{{rect(38, 2, 54, 43), reading(code, 600)},
                                       {rect(60, 2, 76, 43), reading(0x8251, 600)}};
  };
  EXPECT_EQ(digits_on_no_ink(read, image, japanese(0x8250)), std::vector<std::size_t>{1});
  EXPECT_EQ(digits_on_no_ink(read, image, japanese(0x8256)), std::vector<std::size_t>{0});
  EXPECT_EQ(digits_on_no_ink(read, image), std::vector<std::size_t>{0});
}

// The English engine's digit on ink no taller than the line's small
// letters, where the Japanese engine read a letter (a lone s at a line's
// end read as 5), is that letter; a digit as high as a capital, or one the
// Japanese engine read as a digit too, stands; so does every digit of a
// line with too few small letters to measure by.
TEST(LatinLines, ADigitNoTallerThanTheSmallLettersIsTheLetterReadThere) {
  InkCanvas page;
  const int xTop = 20, capTop = 11, foot = 39;
  page.fill(0, xTop, 12, foot);      // s
  page.fill(20, capTop + 3, 26, foot);  // t
  page.fill(32, xTop, 46, foot);     // o
  page.fill(52, xTop, 62, foot);     // r
  page.fill(68, xTop, 82, foot);     // e
  page.fill(96, xTop, 108, foot);    // s
  page.fill(120, capTop, 134, foot);  // 5
  page.fill(144, xTop, 156, foot);   // s, read as ５ by both
  const EngineImage image = page.image();
  const auto box = [](int l, int r) { return rect(l, 2, r, 43); };
  const std::uint16_t s = sjisCode("ｓ", true), five = 0x8254;
  const std::vector<RecognizedChar> english = {
      {box(0, 12), reading(s, 510)},          {box(20, 26), reading(sjisCode("ｔ", true), 510)},
      {box(32, 46), reading(sjisCode("ｏ", true), 510)}, {box(52, 62), reading(sjisCode("ｒ", true), 510)},
      {box(68, 82), reading(sjisCode("ｅ", true), 510)}, {box(96, 108), reading(five, 600)},
      {box(120, 134), reading(five, 510)},    {box(144, 156), reading(five, 510)},
  };
  std::vector<RecognizedChar> japanese = english;
  japanese[5].result = reading(s, 510);
  japanese[6].result = reading(s, 510);
  std::vector<RecognizedChar> read = english;
  EXPECT_TRUE(letters_read_as_digits(read, japanese, image));
  EXPECT_EQ(read[5].result.best(), s);
  EXPECT_EQ(read[6].result.best(), five);
  EXPECT_EQ(read[7].result.best(), five);
  // Two small letters only: nothing to measure a digit by.
  std::vector<RecognizedChar> few(english.begin() + 3, english.end());
  const std::vector<RecognizedChar> fewJapanese(japanese.begin() + 3, japanese.end());
  EXPECT_FALSE(letters_read_as_digits(few, fewJapanese, image));
}

// A 1 on a bare upright bar is the letter the Japanese engine read there,
// even where too few small letters measure a digit by; read as 1 by both
// engines it is, away from digits, an I as high as the capitals (If read as
// 1f) and an l above them, or an i where paper parts a dot over it. An i
// with serifs read as 1 is the letter the Japanese engine read there. A 1
// with its flag stands, and so does a bar both read as 1 among digits.
TEST(LatinLines, AOneOnABareBarIsALetter) {
  InkCanvas page;
  const int top = 11, foot = 39;
  const auto capitalT = [&](int left) {
    page.fill(left, top, left + 12, top + 3);
    page.fill(left + 5, top, left + 8, foot);
  };
  page.fill(4, top, 8, foot);     // a bar the Japanese engine read as l
  page.fill(26, top, 30, foot);   // 1: the same stem ...
  page.fill(20, top, 25, top + 4);  // ... with its flag
  capitalT(40);
  page.fill(60, top, 64, foot);   // a bar as high as the T
  capitalT(72);
  page.fill(94, top - 4, 98, foot);  // a bar above it
  capitalT(106);
  page.fill(131, top, 135, top + 4);  // an i with serifs: its dot ...
  page.fill(131, top + 8, 135, foot);  // ... over its stem
  page.fill(128, foot - 2, 138, foot);
  page.fill(148, top, 152, top + 4);  // a bare i
  page.fill(148, top + 8, 152, foot);
  capitalT(160);
  page.fill(182, top, 192, foot);  // 2, a bar, 2
  page.fill(202, top, 206, foot);
  page.fill(216, top, 226, foot);
  const EngineImage image = page.image();
  const std::uint16_t one = sjisCode("１", true), two = sjisCode("２", true), l = sjisCode("ｌ", true),
                      t = sjisCode("Ｔ", true);
  std::vector<RecognizedChar> english;
  for (const auto& [left, right, code] : std::vector<std::tuple<int, int, std::uint16_t>>{
           {2, 10, one},   {18, 32, one},   {38, 54, t},      {58, 66, one},    {70, 86, t},     {92, 100, one},
           {104, 120, t},  {126, 140, one}, {146, 154, one},  {158, 174, t},    {180, 194, two}, {200, 208, one},
           {214, 228, two}})
    english.push_back({rect(left, 2, right, 43), reading(code, 510)});
  std::vector<RecognizedChar> japanese = english;
  japanese[0].result = reading(l, 510);
  japanese[1].result = reading(l, 510);
  japanese[7].result = reading(sjisCode("ｉ", true), 510);
  std::vector<RecognizedChar> read = english;
  EXPECT_TRUE(letters_read_as_digits(read, japanese, image));
  EXPECT_EQ(recogtest::textOf(read), "ｌ１ＴＩＴｌＴｉｉＴ２１２");
  // The serif i that the Japanese engine read as 1 too stays.
  japanese[7].result = reading(one, 510);
  read = english;
  letters_read_as_digits(read, japanese, image);
  EXPECT_EQ(read[7].result.best(), one);
}

}  // namespace
