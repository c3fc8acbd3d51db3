// The Tesseract-backed engines as their callers use them: loading, refusing
// to work without language data, candidates, kind masks, user patterns and
// the English engine's entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <span>

#include "platform/profile.h"
#include "platform/program_folder.h"
#include "recognition/cell_image.h"
#include "recognition/character_codes.h"
#include "recognition/tesseract_english_engine.h"
#include "recognition/tesseract_japanese_engine.h"
#include "tests/recognition/fixture_lines.h"
#include "tests/recognition/line_driver.h"
#include "tests/support/page_renderer.h"
#include "tests/support/test_env.h"

using namespace recognition;
using testsupport::FixtureFont;

namespace {

CharRect lineRect(const testsupport::LineImage& line) {
  return CharRect{static_cast<std::int16_t>(line.lineLeft), static_cast<std::int16_t>(line.lineTop),
                  static_cast<std::int16_t>(line.lineRight), static_cast<std::int16_t>(line.lineBottom)};
}

std::array<std::int32_t, 4> rect32(const CharRect& r) { return {r.left, r.top, r.right, r.bottom}; }

TEST(TesseractEngines, WithoutLanguageDataTheyRefuseEveryCall) {
  testsupport::TempDir dir;
  TesseractJapaneseEngine japanese(ReadingMode::LineContext, DataSearch::DictionaryFolderOnly);
  EXPECT_EQ(japanese.loadDictionaries(recogtest::dictionaryPaths(dir.path(), dir.path())), 0);
  const auto line = testsupport::renderTextLine("あ", FixtureFont::Sans, 11, 300, false);
  const EngineImage image = recogtest::engineImage(line);
  CellResult result;
  EXPECT_LT(japanese.setFieldParams(0, 0, 0), 1);
  EXPECT_LT(japanese.readCell(image, lineRect(line), result), 1);
  FieldLattice field;
  EXPECT_LT(japanese.resolveLattice(image, field), 1);
  std::uint16_t codes[8];
  const auto r = rect32(lineRect(line));
  EXPECT_EQ(japanese.candidates(line.bits.data(), line.width, line.height, r.data(), codes, 8), 0);

  TesseractEnglishEngine english(DataSearch::DictionaryFolderOnly);
  EXPECT_EQ(english.start(dir.path()), 0);
  std::uint8_t text[60];
  std::int32_t rects[40];
  EnglishRequest request{image, 0, 10, text, 10, 0, rects, 10};
  const EnglishField fieldOfOne{lineRect(line), {}, true};
  EXPECT_LT(english.recognizeFields({&fieldOfOne, 1}, request), 0);
  EXPECT_EQ(request.textFree, 0);
}

TEST(TesseractEngines, LanguageDataInTheDictionaryFolderIsFound) {
  testsupport::TempDir dir;
  const std::string installed = findLanguageData("", "jpn");
  ASSERT_FALSE(installed.empty());
  std::filesystem::create_directory(dir.file("tessdata"));
  for (const char* model : {"jpn", "jpn_vert"})
    std::filesystem::create_symlink(installed + "/" + model + ".traineddata",
                                    dir.file("tessdata") + "/" + model + ".traineddata");
  TesseractJapaneseEngine engine(ReadingMode::LineContext, DataSearch::DictionaryFolderOnly);
  EXPECT_EQ(engine.loadDictionaries(recogtest::dictionaryPaths(dir.path(), dir.path())), 1);
}

class LoadedEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(engine_.loadDictionaries(recogtest::dictionaryPaths(learning_.path(), learning_.path())), 1);
  }
  testsupport::TempDir learning_;
  TesseractJapaneseEngine engine_{ReadingMode::LineContext};
};

TEST_F(LoadedEngine, CandidatesOfARectangleAreShiftJisBestFirstWithinCapacity) {
  const auto line = testsupport::renderTextLine("漢", FixtureFont::Sans, 14, 300, false);
  const auto r = rect32(lineRect(line));
  std::uint16_t codes[8] = {};
  const int n = engine_.candidates(line.bits.data(), line.width, line.height, r.data(), codes, 3);
  ASSERT_GE(n, 1);
  EXPECT_LE(n, 3);
  EXPECT_EQ(codes[0], 0x8ABF);  // 漢, lead byte in the high half
  EXPECT_EQ(codes[3], 0);
}

TEST_F(LoadedEngine, TheKindMaskKeepsOnlyCandidatesOfThatKind) {
  const auto line = testsupport::renderTextLine("２０２４", FixtureFont::Sans, 11, 300, false);
  const std::string text = recogtest::readLine(engine_, line, LineDirection::Horizontal, kKindDigit);
  EXPECT_EQ(text, "２０２４");
  const std::string none = recogtest::readLine(engine_, line, LineDirection::Horizontal, kKindHiragana);
  EXPECT_EQ(none.find("２"), std::string::npos);
}

TEST_F(LoadedEngine, ASpeckTheLineReadingDidNotSeeIsNoCharacter) {
  const auto drawn = testsupport::renderTextLine("文書管理", FixtureFont::Sans, 12, 300, false);
  // The same line with 200 white columns more on the right.
  testsupport::LineImage line = drawn;
  line.width = drawn.width + 200;
  line.bytesPerRow = (line.width + 15) / 16 * 2;
  line.bits.assign(static_cast<std::size_t>(line.bytesPerRow) * line.height, 0);
  for (int y = 0; y < line.height; ++y)
    std::copy_n(drawn.bits.begin() + static_cast<std::ptrdiff_t>(y) * drawn.bytesPerRow, drawn.bytesPerRow,
                line.bits.begin() + static_cast<std::ptrdiff_t>(y) * line.bytesPerRow);
  const CharRect text = lineRect(line);
  // A 3-pixel speck in the white after the text, inside the line's rows.
  const int x = drawn.width + 100, y = (text.top + text.bottom) / 2;
  for (int dy = 0; dy < 3; ++dy)
    for (int dx = 0; dx < 3; ++dx)
      line.bits[static_cast<std::size_t>(y + dy) * line.bytesPerRow + (x + dx) / 8] |=
          static_cast<std::uint8_t>(0x80 >> ((x + dx) % 8));
  const EngineImage image = recogtest::engineImage(line);
  ASSERT_EQ(engine_.setFieldParams(0, 0, 0), 1);
  CharRect whole = text;
  whole.right = static_cast<std::int16_t>(x + 2);
  ASSERT_EQ(engine_.beginLine(image, whole, LineDirection::Horizontal), 1);
  CellResult speck;
  ASSERT_EQ(engine_.readCell(image, CharRect{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                             static_cast<std::int16_t>(x + 2), static_cast<std::int16_t>(y + 2)},
                             speck),
            1);
  EXPECT_EQ(speck.count, 0);
  EXPECT_EQ(speck.certainty, 2);
  engine_.endLine();
}

// A mark Tesseract has no model for: a ring with a bar through it.
testsupport::LineImage ringWithBar(int size, int margin) {
  testsupport::LineImage img;
  img.dpi = 300;
  img.width = size + 2 * margin;
  img.height = size + 2 * margin;
  img.bytesPerRow = (img.width + 15) / 16 * 2;
  img.bits.assign(static_cast<std::size_t>(img.bytesPerRow) * img.height, 0);
  const double c = (size - 1) / 2.0, outer = size / 2.0, inner = outer - size / 8.0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double d = std::hypot(x - c, y - c);
      const bool ring = d <= outer && d >= inner;
      const bool bar = std::abs(x - c) <= size / 14.0 && y >= size / 5 && y <= size - size / 5;
      if (ring || bar)
        img.bits[static_cast<std::size_t>(y + margin) * img.bytesPerRow + (x + margin) / 8] |=
            static_cast<std::uint8_t>(0x80 >> ((x + margin) % 8));
    }
  img.lineLeft = img.lineTop = margin;
  img.lineRight = img.lineBottom = margin + size - 1;
  return img;
}

TEST_F(LoadedEngine, AnAmountKeepsItsYenSignDigitGroupsAndClosingDash) {
  for (const FixtureFont font : {FixtureFont::Sans, FixtureFont::Serif}) {
    const auto line = testsupport::renderTextLine("合計金額 ¥8,431,643－", font, 11, 300, false);
    const std::string text = recogtest::readLine(engine_, line, LineDirection::Horizontal);
    EXPECT_NE(text.find("￥８，４３１，６４３－"), std::string::npos) << text;
  }
}

// Long lines of a form, where digits share the line with words: such a line
// may be read in one pass without word finding, and a digit read there must
// still be the page's digit (read whole, a line of digits fills the model's
// height and its last digits came out wrong).
TEST_F(LoadedEngine, DigitsInALongLineOfAFormAreReadAsPrinted) {
  const char* const lines[] = {
      "品番A-1024　数量12　単価5,300　金額63,600",
      "お支払期限　2025年3月31日　振込手数料は御社負担",
      "小計¥1,693,890　消費税¥169,389　合計¥1,863,279",
  };
  for (const FixtureFont font : {FixtureFont::Sans, FixtureFont::Serif})
    for (const char* text : lines) {
      const auto line = testsupport::renderTextLine(text, font, 11, 300, false);
      const std::string read = recogtest::readLine(engine_, line, LineDirection::Horizontal);
      const auto expected = QString::fromUtf8(text).normalized(QString::NormalizationForm_KC).remove(QChar(0x3000));
      QString got = QString::fromStdString(read).normalized(QString::NormalizationForm_KC);
      got.remove(QChar(' ')).remove(QChar(0x3000));
      EXPECT_EQ(got.toStdString(), QString(expected).remove(QChar(' ')).toStdString())
          << (font == FixtureFont::Sans ? "sans: " : "serif: ") << read;
    }
}

// A 1-bit PBM (P4) fixture as a line image: the line is its ink's box.
testsupport::LineImage loadLineFixture(const std::string& name, int dpi) {
  testsupport::LineImage line;
  std::ifstream in(std::string(BRINDEL_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  std::string magic;
  int width = 0, height = 0;
  in >> magic >> width >> height;
  in.get();
  if (!in || magic != "P4" || width <= 0 || height <= 0) return line;
  line.width = width;
  line.height = height;
  line.dpi = dpi;
  line.bytesPerRow = (width + 15) / 16 * 2;
  line.bits.assign(static_cast<std::size_t>(line.bytesPerRow) * height, 0);
  for (int y = 0; y < height; ++y)
    in.read(reinterpret_cast<char*>(line.bits.data()) + static_cast<std::size_t>(y) * line.bytesPerRow, (width + 7) / 8);
  if (!in) return testsupport::LineImage{};
  line.lineLeft = width;
  line.lineTop = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (line.pixel(x, y)) {
        line.lineLeft = std::min(line.lineLeft, x);
        line.lineRight = std::max(line.lineRight, x);
        line.lineTop = std::min(line.lineTop, y);
        line.lineBottom = std::max(line.lineBottom, y);
      }
  return line;
}

// A fixture cut from a page with 20 px round the line the page's layout
// found, and the row before it from `left` on (a form's label, the context
// a short line is read in).
testsupport::LineImage loadRowFixture(const std::string& name, int left) {
  testsupport::LineImage line = loadLineFixture(name, 300);
  if (line.width == 0) return line;
  constexpr int kMargin = 20;
  line.lineLeft = left;
  line.lineTop = kMargin;
  line.lineRight = line.width - 1 - kMargin;
  line.lineBottom = line.height - 1 - kMargin;
  return line;
}

// A row's line cut from its page as loadRowFixture takes it, and a text the
// engine must read in it.
struct RowCase {
  const char* fixture;
  int lineLeft;
  const char* expected;
};

void expectRowsRead(JapaneseEngine& engine, std::span<const RowCase> rows) {
  for (const RowCase& r : rows) {
    SCOPED_TRACE(r.fixture);
    const auto line = loadRowFixture(r.fixture, r.lineLeft);
    ASSERT_GT(line.width, 0);
    const std::string text = recogtest::readLine(engine, line, LineDirection::Horizontal);
    EXPECT_NE(text.find(r.expected), std::string::npos) << text;
  }
}

// A total line in a Mincho face on which Tesseract's own word finding finds
// no word at all: read cell by cell, ¥1 came out as キ］ and the amount's 8
// as 9, a wrong amount where the line read whole has it right.
TEST_F(LoadedEngine, ATotalLineTheWordFindingGivesUpOnIsReadWhole) {
  const auto line = loadLineFixture("mincho_total_line.pbm", 300);
  ASSERT_GT(line.width, 0);
  const std::string text = recogtest::readLine(engine_, line, LineDirection::Horizontal);
  EXPECT_NE(text.find("合計金額￥１０，６７７，８９０－"), std::string::npos) << text;
}

// A date whose year's last 1 the model read with the first stroke of 年 as
// one symbol: that stroke ends above the digits' foot and is no digit of
// the year (2021年 came out 20214年).
TEST_F(LoadedEngine, TheFirstStrokeOfAYearUnitIsNoDigit) {
  const auto line = loadLineFixture("serif_date_line.pbm", 300);
  ASSERT_GT(line.width, 0);
  const std::string text = recogtest::readLine(engine_, line, LineDirection::Horizontal);
  EXPECT_NE(text.find("２０２１年８月１６日"), std::string::npos) << text;
}

// Dates whose digits the model put on boxes off their ink: a digit too
// many or too few is a wrong date that looks right.
TEST_F(LoadedEngine, ADatesDigitsAreEachOnTheirOwnInk) {
  const RowCase lines[] = {
      // Noto Serif, labels right, each box on the ink after its own: the
      // 1's box over 10 and the 0's over 月 (read 100月).
      {"serif_date_on_shifted_boxes.pbm", 272, "令和１年１０月"},
      // The 1's box a point and the 3's over 13 (read 113日).
      {"serif_date_on_a_point_box.pbm", 266, "令和６年７月１３日"},
      // Takao Gothic: the narrow 1 of 10 read inside 年's box and lost
      // (read 令和8年0月5日).
      {"gothic_date_of_a_one_after_its_year.pbm", 254, "令和８年１０月５日"},
  };
  expectRowsRead(engine_, lines);
}

// A tight face's yen sign and the amount's first digit in one box: the
// digit is the amount's, and its label stands once. Hanazono Mincho at
// −1°: ¥1 read as ＼ over both, the 1 given a point's box after it (read
// ¥1.3, the point taken for a stop).
TEST_F(LoadedEngine, AYenSignsBoxHoldingTheFirstDigitGivesBoth) {
  const auto line = loadRowFixture("mincho_yen_on_shifted_boxes.pbm", 20);
  ASSERT_GT(line.width, 0);
  const std::string text = recogtest::readLine(engine_, line, LineDirection::Horizontal);
  EXPECT_NE(text.find("￥１３，７０３，２２５"), std::string::npos) << text;
}

// ... and a yen sign and digit read as one kanji.
TEST_F(LoadedEngine, AYenSignAndDigitReadAsOneKanjiAreTheSignAndTheDigit) {
  const RowCase lines[] = {
      // Noto Serif SemiBold's ¥1, its two pieces read as 町.
      {"bold_serif_total_of_a_tight_yen.pbm", 20, "￥１３，２６３，８７４"},
      // Ume Hy Gothic's ¥2, read as 祖: the sign's bars end in the column
      // before the 2's foot starts, no white between them, and the 2 read
      // alone is ／. With the amount after it, it is a 2.
      {"tight_gothic_total_of_a_yen_abutting_its_2.pbm", 20, "￥２４，２４０，２８６"},
  };
  expectRowsRead(engine_, lines);
}

// Cells of worn and skewed ruled tables, each line as the engine gets it
// from its page (the rules the layout kept, the specks of wear), read as
// their numbers.
TEST_F(LoadedEngine, NumbersInTheCellsOfWornAndSkewedTablesStandOnTheirOwnInk) {
  const RowCase lines[] = {
      // 71 read as one ／ over both, the 1's label put on a speck after
      // them (29,710 read 29,／10): the pair's ink is the 7 and the 1, and
      // the 1 stands once.
      {"gothic_amount_of_a_pair_on_a_speck.pbm", 20, "２９，７１０"},
      // A pinhole in the 1's stem: 17 read as 。7, and the 1 alone is no
      // digit the model knows. A stem of its own as tall as the 7 is no stop.
      {"gothic_quantity_of_a_worn_one.pbm", 218, "１７"},
      // Two cells straightened from +3°, taken by the layout for one line:
      // the column rule between them read as a 1 (77,40017,662,600).
      {"gothic_table_row_across_a_rule.pbm", 20, "７７，４００　７，６６２，６００"},
  };
  expectRowsRead(engine_, lines);
}

// Lines the model reads with a symbol too many, the alignment leaving a
// sure symbol out. Each is read right: the symbols a made-up one pushed
// onto their neighbours' ink move back, and only then.
TEST_F(LoadedEngine, ALineReadWithASymbolTooManyKeepsEachSymbolOnItsOwnInk) {
  const struct {
    const char* fixture;
    const char* expected;
  } lines[] = {
      // Mincho, read in one pass: に read surely as に and た, the boxes of
      // the symbols after た each a character on; they were put on their
      // neighbours' ink and く was dropped (にた提出してださい).
      {"mincho_line_of_split_kana.pbm", "に提出してください"},
      // 上白 for 白, 上 on 白's ink and the symbols after it each a
      // character on: the ink of 上 reads alone as nothing, and 白 is not
      // the one to leave out.
      {"mincho_line_of_a_made_up_kanji.pbm", "白くなりゆく"},
      // ぼ read twice, as ぼ and ば: the ink of ぼ read alone says ば, but
      // one reading against another is no run of symbols each on its
      // neighbour's ink.
      {"gothic_line_of_a_kana_read_twice.pbm", "春はあけぼの"},
      // 人 made up before 彼 and each symbol after it a character on, up to
      // っ, left out: っ's ink read alone says つ, as a small kana alone,
      // with nothing to be small beside, reads (言た for 言った).
      {"gothic_line_of_a_small_kana_pushed_off.pbm", "と彼女は言った"},
  };
  for (const auto& l : lines) {
    SCOPED_TRACE(l.fixture);
    const auto line = loadLineFixture(l.fixture, 300);
    ASSERT_GT(line.width, 0);
    const std::string text = recogtest::readLine(engine_, line, LineDirection::Horizontal);
    EXPECT_NE(text.find(l.expected), std::string::npos) << text;
  }
}

TEST_F(LoadedEngine, LightTypeOnADarkBandIsRead) {
  testsupport::LineImage line = testsupport::renderTextLine("文書の管理と画像の解析", FixtureFont::Sans, 12, 300, false);
  // The band: every pixel from 6 pixels around the ink turned.
  const int left = line.lineLeft - 6, right = line.lineRight + 6, top = line.lineTop - 6, bottom = line.lineBottom + 6;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      line.bits[static_cast<std::size_t>(y) * line.bytesPerRow + x / 8] ^= static_cast<std::uint8_t>(0x80 >> (x % 8));
  line.lineLeft = left;
  line.lineRight = right;
  line.lineTop = top;
  line.lineBottom = bottom;
  const std::string text = recogtest::readLine(engine_, line, LineDirection::Horizontal);
  EXPECT_LE(recogtest::characterErrors("文書の管理と画像の解析", text).errors, 1) << text;
}

// A table's headings in M+ 1 Medium: the heavy strokes cover over half of
// the box tight around them, as a dark band's ink does, but the box's edges
// are paper. Read with ink and paper swapped, 数量 came out as 障柚 and 単価
// as 部.
TEST_F(LoadedEngine, HeavyTypeTightInItsBoxIsNoDarkBand) {
  const struct {
    const char* fixture;
    const char* expected;
  } headings[] = {{"heavy_gothic_heading_quantity.pbm", "数量"}, {"heavy_gothic_heading_unit_price.pbm", "単価"}};
  for (const auto& h : headings) {
    SCOPED_TRACE(h.fixture);
    const auto line = loadLineFixture(h.fixture, 300);
    ASSERT_GT(line.width, 0);
    const std::string text = recogtest::readLine(engine_, line, LineDirection::Horizontal);
    EXPECT_EQ(text, h.expected);
  }
}

TEST_F(LoadedEngine, ARegisteredPatternIsReadAndDeletingItRestoresTheModelsAnswer) {
  constexpr std::uint16_t kPostalMark = 0x81A7;  // 〒
  const auto taught = ringWithBar(40, 10);
  const auto later = ringWithBar(48, 6);
  const auto r = rect32(lineRect(later));
  std::uint16_t before[8] = {};
  const int n = engine_.candidates(later.bits.data(), later.width, later.height, r.data(), before, 8);
  ASSERT_TRUE(n == 0 || before[0] != kPostalMark);

  std::int16_t number = 0;
  const auto tr = rect32(lineRect(taught));
  ASSERT_EQ(engine_.registerPattern(&number, &kPostalMark, taught.bits.data(), taught.width, taught.height,
                                    tr.data()),
            1);
  EXPECT_TRUE(std::filesystem::exists(learning_.file("nimba10lrn.lin")));
  std::uint16_t after[8] = {};
  ASSERT_GE(engine_.candidates(later.bits.data(), later.width, later.height, r.data(), after, 8), 1);
  EXPECT_EQ(after[0], kPostalMark);
  CellResult cell;
  engine_.setFieldParams(0, 0, 0);
  ASSERT_EQ(engine_.readCell(recogtest::engineImage(later), lineRect(later), cell), 1);
  EXPECT_EQ(cell.best(), kPostalMark);
  EXPECT_EQ(cell.certainty, 1);

  // Patterns come back from the learning files.
  TesseractJapaneseEngine reloaded(ReadingMode::LineContext);
  ASSERT_EQ(reloaded.loadDictionaries(recogtest::dictionaryPaths(learning_.path(), learning_.path())), 1);
  std::uint16_t again[8] = {};
  ASSERT_GE(reloaded.candidates(later.bits.data(), later.width, later.height, r.data(), again, 8), 1);
  EXPECT_EQ(again[0], kPostalMark);

  EXPECT_EQ(engine_.setPatternValid(number, 0), 1);
  std::uint16_t invalid[8] = {};
  engine_.candidates(later.bits.data(), later.width, later.height, r.data(), invalid, 8);
  EXPECT_NE(invalid[0], kPostalMark);
  EXPECT_EQ(engine_.setPatternValid(number, 1), 1);
  EXPECT_EQ(engine_.deletePattern(number), 1);
  EXPECT_EQ(engine_.deletePattern(number), 0);
  std::uint16_t restored[8] = {};
  EXPECT_EQ(engine_.candidates(later.bits.data(), later.width, later.height, r.data(), restored, 8), n);
  EXPECT_EQ(restored[0], before[0]);
}

TEST_F(LoadedEngine, RegisteringRefusesBadCodesAndEmptyRectangles) {
  const auto mark = ringWithBar(40, 10);
  std::int16_t number = 0;
  const std::uint16_t notACode = 0x20FF;
  const std::uint16_t good = 0x81A7;
  const auto r = rect32(lineRect(mark));
  const std::int32_t blank[4] = {0, 0, 5, 5};
  EXPECT_EQ(engine_.registerPattern(&number, &notACode, mark.bits.data(), mark.width, mark.height, r.data()), 0);
  EXPECT_EQ(engine_.registerPattern(&number, &good, mark.bits.data(), mark.width, mark.height, blank), 0);
  EXPECT_EQ(engine_.registerPattern(nullptr, &good, mark.bits.data(), mark.width, mark.height, r.data()), 0);
}

std::string entriesText(const std::uint8_t* entries, int count) {
  std::string sjis;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* e = entries + 6 * i;
    if (e[0]) sjis.push_back(static_cast<char>(e[0]));
    if (e[0] || e[1] >= 0x20) sjis.push_back(static_cast<char>(e[1]));
    else if (e[1] == 10) sjis.push_back('\n');
  }
  return sjis;
}

TEST(EnglishEngine, ReadsLinesIntoEntriesWithinOnePercent) {
  TesseractEnglishEngine engine;
  ASSERT_EQ(engine.start(""), 1);
  int errors = 0, length = 0;
  for (FixtureFont font : {FixtureFont::Sans, FixtureFont::Serif})
    for (int dpi : {200, 300, 400})
      for (std::string_view text : recogtest::kEnglishLines) {
        const auto line = testsupport::renderTextLine(text, font, 11, dpi, false);
        std::vector<std::uint8_t> entries(6 * 200);
        std::vector<std::int32_t> rects(4 * 200);
        EnglishRequest request{recogtest::engineImage(line), 0, 10, entries.data(), 200, 0, rects.data(), 200};
        const EnglishField field{lineRect(line), {lineRect(line)}, true};
        ASSERT_EQ(engine.recognizeFields({&field, 1}, request), 0);
        std::string read = entriesText(entries.data(), request.textFree);
        ASSERT_FALSE(read.empty());
        EXPECT_EQ(read.back(), '\n');  // the field terminator
        read.pop_back();
        const auto e = recogtest::characterErrors(std::string(text), read);
        if (e.errors) std::printf("  %d dpi: %s -> %s\n", dpi, std::string(text).c_str(), read.c_str());
        errors += e.errors;
        length += e.length;
        // Every character entry points at its rectangle, in order from 1.
        int index = 0;
        for (int i = 0; i < request.textFree; ++i) {
          if (entries[6 * i + 1] >= 0x20) {
            EXPECT_EQ(entries[6 * i + 2] | (entries[6 * i + 3] << 8), ++index);
          }
        }
        EXPECT_EQ(index, request.rectFree);
      }
  std::printf("English: %d errors in %d characters, CER %.2f %%\n", errors, length, 100.0 * errors / length);
  EXPECT_LE(double(errors) / length, 0.01);
}

// Words as the eng model gives them ("|" starts a word): its "@" for a
// dotted zero is a zero among digits, and an address keeps its "@".
TEST(EnglishEngine, AnAtSignAmongDigitsIsTheirZero) {
  struct Case {
    const char* read;
    const char* meant;
  };
  const Case cases[] = {
      {"Tokyo|1@1-@@41,", "Tokyo|101-0041,"},
      {"LX-42@|Compact", "LX-420|Compact"},
      {"No.|@7", "No.|07"},
      {"mail|info@example.jp", "mail|info@example.jp"},
      {"mail|user42@example.jp", "mail|user42@example.jp"},
      {"at|@home", "at|@home"},
      {"@", "@"},
  };
  for (const Case& c : cases) {
    std::vector<recognition::SymbolReading> symbols;
    bool wordStart = true;
    for (const char* p = c.read; *p != 0; ++p) {
      if (*p == '|') {
        wordStart = true;
        continue;
      }
      recognition::SymbolReading s;
      s.choices = {std::string(1, *p)};
      s.startsWord = wordStart;
      s.startsLine = symbols.empty();
      wordStart = false;
      symbols.push_back(s);
    }
    recognition::read_at_signs_among_digits_as_zeroes(symbols);
    std::string text, meant;
    for (std::size_t i = 0; i < symbols.size(); ++i) text += (i > 0 && symbols[i].startsWord ? "|" : "") + symbols[i].choices.front();
    for (const char* p = c.meant; *p != 0; ++p) meant += *p;
    EXPECT_EQ(text, meant) << c.read;
  }
}

TEST(EnglishEngine, AFullTextArrayEndsTheWritingWithoutAnError) {
  TesseractEnglishEngine engine;
  ASSERT_EQ(engine.start(""), 1);
  const auto line = testsupport::renderTextLine("Please return the form", FixtureFont::Sans, 11, 300, false);
  std::vector<std::uint8_t> entries(6 * 8, 0xEE);
  std::vector<std::int32_t> rects(4 * 8);
  EnglishRequest request{recogtest::engineImage(line), 0, 10, entries.data(), 6, 0, rects.data(), 8};
  const EnglishField field{lineRect(line), {}, true};
  EXPECT_EQ(engine.recognizeFields({&field, 1}, request), 0);
  EXPECT_LE(request.textFree, 4);
  EXPECT_EQ(entries[6 * 6], 0xEE);  // nothing beyond the room given
}

}  // namespace

namespace {

TEST(ReadingModeSetting, PerCellIsChosenInTheProgramIni) {
  EXPECT_EQ(configuredReadingMode(), ReadingMode::LineContext);
  std::filesystem::create_directories(platform::configFolder());
  ASSERT_TRUE(platform::writeProfileString(platform::programIniPath(), "Recognition", "ReadingMode", "percell"));
  EXPECT_EQ(configuredReadingMode(), ReadingMode::PerCell);
  auto engine = createJapaneseEngine();
  EXPECT_EQ(dynamic_cast<TesseractJapaneseEngine&>(*engine).mode(), ReadingMode::PerCell);
  ASSERT_TRUE(platform::deleteProfileKey(platform::programIniPath(), "Recognition", "ReadingMode"));
  EXPECT_EQ(configuredReadingMode(), ReadingMode::LineContext);
}

}  // namespace

namespace {

TEST_F(LoadedEngine, InLineContextPartsOfACharacterReadUnsureAndTheWholeReadsSure) {
  const auto line = testsupport::renderTextLine("行います", FixtureFont::Sans, 11, 300, false);
  const EngineImage image = recogtest::engineImage(line);
  const LatticeLine cut = recogtest::cutLine(line, LineDirection::Horizontal);
  // 行 is drawn in two parts side by side: the first two boxes.
  ASSERT_GE(cut.boxes.size(), 5u);
  const CharRect left = cut.boxes[0].rect, right = cut.boxes[1].rect;
  const CharRect whole{left.left, std::min(left.top, right.top), right.right, std::max(left.bottom, right.bottom)};
  ASSERT_EQ(engine_.setFieldParams(0, 0, 0), 1);
  ASSERT_EQ(engine_.beginLine(image, cut.rect, LineDirection::Horizontal), 1);
  CellResult part, joined;
  ASSERT_EQ(engine_.readCell(image, left, part), 1);
  ASSERT_EQ(engine_.readCell(image, whole, joined), 1);
  EXPECT_EQ(joined.best(), 0x8D73);  // 行
  EXPECT_EQ(joined.certainty, 1);
  EXPECT_EQ(part.certainty, 2);
  EXPECT_GT(part.distance, (joined.distance + 1000) / 2);  // the cutter joins the parts
  engine_.endLine();
}

}  // namespace

// A quantity alone in its table cell: the line is the digit's ink only, the
// cell's rule stands before it on the page. Read alone the model took a
// lone 8 for 9 or 0 and a flat-topped 3 for う.
TEST_F(LoadedEngine, ADigitAloneInItsCellIsReadWithTheRuleBeforeIt) {
  struct Case {
    const char* digit;
    FixtureFont font;
  };
  const Case cases[] = {{"８", FixtureFont::Sans},  {"３", FixtureFont::Sans},  {"１", FixtureFont::Sans},
                        {"６", FixtureFont::Sans},  {"９", FixtureFont::Sans},  {"８", FixtureFont::Serif},
                        {"３", FixtureFont::Serif}, {"１", FixtureFont::Serif}, {"４", FixtureFont::Serif}};
  for (const Case& c : cases) {
    testsupport::LineImage line =
        testsupport::renderTextLine(std::string("｜　　") + c.digit, c.font, 12, 300, false);
    // The digit's ink: the columns right of the last blank ones.
    const EngineImage image = recogtest::engineImage(line);
    auto columnInked = [&](int x) {
      for (int y = line.lineTop; y <= line.lineBottom; ++y)
        if (inkAt(image, x, y)) return true;
      return false;
    };
    int left = line.lineRight;
    while (left > line.lineLeft && columnInked(left - 1)) --left;
    const CharRect digit{static_cast<std::int16_t>(left), static_cast<std::int16_t>(line.lineTop),
                         static_cast<std::int16_t>(line.lineRight), static_cast<std::int16_t>(line.lineBottom)};
    ASSERT_EQ(engine_.setFieldParams(0, 0, 0), 1);
    ASSERT_EQ(engine_.beginLine(image, digit, LineDirection::Horizontal), 1);
    CellResult read;
    ASSERT_EQ(engine_.readCell(image, digit, read), 1);
    engine_.endLine();
    EXPECT_EQ(read.best(), sjisCode(c.digit, true)) << (c.font == FixtureFont::Sans ? "sans " : "serif ") << c.digit;
  }
}

// The lines of a clean paragraph page at body size, each cut from the page
// with its ink box as the layout gives it.
TEST_F(LoadedEngine, TheLinesOfACleanParagraphPageAreReadWithoutError) {
  const QString text = QStringLiteral("春はあけぼの。やうやう白くなりゆく山ぎは、少しあかりて、紫だちたる雲の細くたなびきたる。");
  const int dpi = 300, mm = dpi * 4 / 100;
  testpages::PageBuilder builder(150 * mm, 80 * mm, dpi);
  builder.addText({10 * mm, 10 * mm}, text + text + text + text + text, 10.5, 30, 6);
  const testpages::RenderedPage page = builder.render();
  testsupport::LineImage image;
  image.width = page.width;
  image.height = page.height;
  image.dpi = dpi;
  image.bytesPerRow = page.bytesPerRow;
  image.bits = page.bits;
  for (const testpages::LineTruth& truth : page.blocks.at(0).lines) {
    testsupport::LineImage line = image;
    line.lineLeft = truth.rect.left();
    line.lineTop = truth.rect.top();
    line.lineRight = truth.rect.right();
    line.lineBottom = truth.rect.bottom();
    std::string expected;
    for (const testpages::GlyphTruth& g : truth.glyphs) expected += QString(g.ch).toStdString();
    const std::string read = recogtest::readLine(engine_, line, LineDirection::Horizontal);
    EXPECT_EQ(read, expected);
  }
}

// Dust on a worn page: specks of 2-4 pixels in the white between the
// characters of a line, where the line model sees stops and colons.
TEST_F(LoadedEngine, DustBetweenTheCharactersOfALineIsNoCharacter) {
  const QString text = QStringLiteral("日本語の文章を用意しました。段落の文字の大きさを測ります。");
  const int dpi = 300, mm = dpi * 4 / 100;
  testpages::PageBuilder builder(150 * mm, 20 * mm, dpi);
  builder.addText({10 * mm, 5 * mm}, text, 10.5, 30, 1);
  const testpages::RenderedPage page = builder.render();
  const testpages::LineTruth& truth = page.blocks.at(0).lines.at(0);
  std::string expected;
  for (const testpages::GlyphTruth& g : truth.glyphs) expected += QString(g.ch).toStdString();
  struct Speck {
    int glyph;   // the speck lies in the white after this character
    int height;  // from the line's top, in hundredths of the line's height
    int size;
  };
  // Each read before as: し：た, した。．, さ．を, 大きささを測ます.
  const Speck specks[] = {{11, 50, 4}, {13, 70, 4}, {22, 85, 3}, {22, 10, 4}};
  for (const Speck& s : specks) {
    testsupport::LineImage line;
    line.width = page.width;
    line.height = page.height;
    line.dpi = dpi;
    line.bytesPerRow = page.bytesPerRow;
    line.bits = page.bits;
    const QRect after = truth.glyphs.at(static_cast<std::size_t>(s.glyph)).rect;
    const int x = after.right() + 5, y = truth.rect.top() + truth.rect.height() * s.height / 100;
    for (int dy = 0; dy < s.size; ++dy)
      for (int dx = 0; dx < s.size; ++dx)
        line.bits[static_cast<std::size_t>(y + dy) * line.bytesPerRow + (x + dx) / 8] |=
            static_cast<std::uint8_t>(0x80 >> ((x + dx) % 8));
    line.lineLeft = truth.rect.left();
    line.lineTop = truth.rect.top();
    line.lineRight = truth.rect.right();
    line.lineBottom = truth.rect.bottom();
    const std::string read = recogtest::readLine(engine_, line, LineDirection::Horizontal);
    EXPECT_EQ(read, expected) << "speck after character " << s.glyph << " at " << s.height << " %";
  }
}

// The engine answers a piece it has read before from memory. A page whose
// ink changes in place (the same buffer, another text) must still be read
// anew, horizontally and vertically, and a second reading of an unchanged
// line must give the first one's text.
TEST_F(LoadedEngine, ALineReadAgainReadsTheSameAndInkChangedInPlaceIsReadAnew) {
  for (const bool vertical : {false, true}) {
    SCOPED_TRACE(vertical ? "vertical" : "horizontal");
    const LineDirection direction = vertical ? LineDirection::Vertical : LineDirection::Horizontal;
    testsupport::LineImage line = testsupport::renderTextLine("文書管理", FixtureFont::Sans, 12, 300, vertical);
    testsupport::LineImage other = testsupport::renderTextLine("管理文書", FixtureFont::Sans, 12, 300, vertical);
    ASSERT_EQ(other.bytesPerRow, line.bytesPerRow);
    // The same glyphs in another order: white rows below make the pages one
    // size, and the line is cut the same on both.
    const int rows = std::max(line.height, other.height);
    const int left = std::min(line.lineLeft, other.lineLeft), top = std::min(line.lineTop, other.lineTop);
    const int right = std::max(line.lineRight, other.lineRight), bottom = std::max(line.lineBottom, other.lineBottom);
    for (testsupport::LineImage* l : {&line, &other}) {
      l->height = rows;
      l->bits.resize(static_cast<std::size_t>(rows) * l->bytesPerRow, 0);
      l->lineLeft = left;
      l->lineTop = top;
      l->lineRight = right;
      l->lineBottom = bottom;
    }
    const std::string first = recogtest::readLine(engine_, line, direction);
    EXPECT_EQ(first, "文書管理");
    EXPECT_EQ(recogtest::readLine(engine_, line, direction), first);
    const std::uint8_t* buffer = line.bits.data();
    line = other;
    ASSERT_EQ(line.bits.data(), buffer);  // the same page buffer, other ink
    EXPECT_EQ(recogtest::readLine(engine_, line, direction), "管理文書");
  }
}

// A column's 、 and 。 stand where the page sets them: at the upper right of
// their cells in the vertical forms, at the lower left where a page sets them
// upright as in a row (software without a face's vertical forms), near the
// middle of the column where some typesetting programs put the face's
// vertical forms. Kept off the column's reading for standing left of its
// right side, each 。 was read alone as 〇, Ｏ or ロ and each 、 as a letter or
// a kanji (Ｗ, 間, 和). The reading skips an upright 、 between 件 and 了
// altogether, and its blot, read alone, came out as Ｗ or 間.
TEST_F(LoadedEngine, AColumnKeepsItsStopsWhereverItsCellsSetThem) {
  struct Setting {
    const char* what;
    bool upright;
    double inward;  // of a cell, toward the middle
  };
  const Setting settings[] = {{"vertical forms", false, 0}, {"upright", true, 0}, {"near the middle", false, 0.22}};
  for (const std::string text : {"今日は、少し寒いですね。明日も、晴れるでしょう。", "メールの件、了解しました。データは、来週までに送ります。"})
    for (const FixtureFont font : {FixtureFont::Sans, FixtureFont::Serif})
      for (const Setting& setting : settings) {
        SCOPED_TRACE(text + (font == FixtureFont::Sans ? ", sans, " : ", serif, ") + setting.what);
        const auto line = testsupport::renderColumnOfCells(text, font, 12, 300, setting.upright, 16, setting.inward);
        ASSERT_GT(line.width, 0);
        EXPECT_EQ(recogtest::readLine(engine_, line, LineDirection::Vertical), text);
      }
}
