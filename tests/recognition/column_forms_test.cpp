// Symbols of a vertical line told by which way their ink lies in the column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/utf8.h"
#include "recognition/character_codes.h"
#include "recognition/column_forms.h"
#include "tests/recognition/line_text.h"

using namespace recognition;
using recogtest::textOf;

namespace {

constexpr int kColumnWidth = 40;
constexpr int kPitch = 40;

// Where the ink of the symbol looked at lies in its cell of the column.
enum class ColumnInk {
  AcrossTheColumn,   // a bar nearly the column wide, 3 pixels high
  ShortBar,          // a bar a third of the column wide
  PlainStroke,       // a stroke 4 pixels wide down the cell
  FlaggedOne,        // a 1 with its flag and foot, 12 pixels wide
  RightOfMiddle,     // the turned bracket's place, on the column's right
  InTheMiddle,       // a letter set upright
};

CharRect cell(int index, int l, int t, int r, int b) {
  const int y = index * kPitch;
  return CharRect{static_cast<std::int16_t>(l), static_cast<std::int16_t>(y + t), static_cast<std::int16_t>(r),
                  static_cast<std::int16_t>(y + b)};
}

CharRect inkBox(ColumnInk ink, int index) {
  switch (ink) {
    case ColumnInk::AcrossTheColumn: return cell(index, 3, 18, 36, 20);
    case ColumnInk::ShortBar: return cell(index, 14, 18, 26, 20);
    case ColumnInk::PlainStroke: return cell(index, 18, 4, 21, 36);
    case ColumnInk::FlaggedOne: return cell(index, 12, 4, 23, 36);
    case ColumnInk::RightOfMiddle: return cell(index, 21, 6, 36, 20);
    case ColumnInk::InTheMiddle: return cell(index, 12, 10, 27, 30);
  }
  return {};
}

// The symbols of `read` down a column, each filling its cell but the one at
// `at`, whose ink is `ink`.
std::vector<RecognizedChar> columnOf(const std::string& read, std::size_t at, ColumnInk ink) {
  std::vector<RecognizedChar> line;
  for (const std::string& c : platform::utf8Characters(read)) {
    RecognizedChar r;
    r.result.candidates[0] = sjisCode(c, true);
    r.result.count = 1;
    const int index = static_cast<int>(line.size());
    r.rect = line.size() == at ? inkBox(ink, index) : cell(index, 4, 4, 35, 35);
    line.push_back(r);
  }
  return line;
}

}  // namespace

TEST(ColumnForms, WhichWayTheInkLiesTellsTheVerticalForm) {
  struct Case {
    const char* what;
    const char* read;
    std::size_t at;
    ColumnInk ink;
    const char* expected;
  };
  const Case cases[] = {
      {"a dash across the column", "を－杯", 1, ColumnInk::AcrossTheColumn, "を一杯"},
      {"a hyphen across it", "を‐杯", 1, ColumnInk::AcrossTheColumn, "を一杯"},
      {"across it after katakana", "コ－ヒ", 1, ColumnInk::AcrossTheColumn, "コーヒ"},
      {"a short bar", "を－杯", 1, ColumnInk::ShortBar, "を－杯"},
      {"a dash between digits", "１－２", 1, ColumnInk::AcrossTheColumn, "１－２"},
      {"the long vowel mark across it", "ヒーを", 1, ColumnInk::AcrossTheColumn, "ヒーを"},
      {"a plain stroke at the column's head", "１を一", 0, ColumnInk::PlainStroke, "ーを一"},
      {"a plain stroke after katakana", "ヒｌを", 1, ColumnInk::PlainStroke, "ヒーを"},
      {"a 1 with its flag", "第１回", 1, ColumnInk::FlaggedOne, "第１回"},
      {"a plain stroke before a digit", "１２を", 0, ColumnInk::PlainStroke, "１２を"},
      {"a plain stroke among letters", "ａｌｂ", 1, ColumnInk::PlainStroke, "ａｌｂ"},
      {"an r on the right", "。ｒお", 1, ColumnInk::RightOfMiddle, "。「お"},
      {"an r in the middle", "。ｒお", 1, ColumnInk::InTheMiddle, "。ｒお"},
      {"an r of a word", "Ｐｒｏ", 1, ColumnInk::RightOfMiddle, "Ｐｒｏ"},
  };
  for (const Case& c : cases) {
    std::vector<RecognizedChar> line = columnOf(c.read, c.at, c.ink);
    const std::uint16_t read = line[c.at].result.best();
    const CharRect column{0, 0, kColumnWidth - 1, static_cast<std::int16_t>(kPitch * line.size() - 1)};
    mendColumnForms(line, column);
    EXPECT_EQ(textOf(line), c.expected) << c.what;
    // The model's own reading stays among the choices of a mended symbol.
    if (line[c.at].result.best() != read) {
      EXPECT_EQ(line[c.at].result.candidates[1], read) << c.what;
    }
  }
}
