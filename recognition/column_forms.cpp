#include "recognition/column_forms.h"

#include <utility>

#include "recognition/character_codes.h"
#include "recognition/number_reading.h"

namespace recognition {

namespace {

constexpr std::uint16_t kKanjiOne = 0x88EA;          // 一
constexpr std::uint16_t kLongVowel = 0x815B;         // ー
constexpr std::uint16_t kOpeningCorner = 0x8175;     // 「

bool dash_like(std::uint16_t code) {
  switch (code) {
    case 0x817C:  // －
    case 0x815D:  // ‐
    case 0x815C:  // ―
    case 0x2D:    // -
      return true;
    default:
      return false;
  }
}

bool stroke_like(std::uint16_t code) {
  switch (code) {
    case 0x8250: case 0x31:  // １ 1
    case 0x828C: case 0x6C:  // ｌ l
    case 0x8268: case 0x49:  // Ｉ I
    case 0x8162: case 0x7C:  // ｜ |
      return true;
    default:
      return false;
  }
}

bool japanese_letter(std::uint16_t code) {
  return (kindOfCode(code) & (kKindHiragana | kKindKatakana | kKindKanji)) != 0;
}

bool digit_or_latin(std::uint16_t code) { return (kindOfCode(code) & (kKindDigit | kKindLatin)) != 0; }

// The codes of the symbols before and after `k` (0 past the line's ends).
std::pair<std::uint16_t, std::uint16_t> neighbours(const std::vector<RecognizedChar>& line, std::size_t k) {
  return {k > 0 ? line[k - 1].result.best() : std::uint16_t{0},
          k + 1 < line.size() ? line[k + 1].result.best() : std::uint16_t{0}};
}

// Among Japanese letters: one of them on either side, and no digit nor Latin
// letter on either (a 1 of a number, an l of a word set upright).
bool among_japanese_letters(const std::vector<RecognizedChar>& line, std::size_t k) {
  const auto [before, after] = neighbours(line, k);
  if (digit_or_latin(before) || digit_or_latin(after)) return false;
  return japanese_letter(before) || japanese_letter(after);
}

// A face with no vertical form of the long vowel mark sets it across the
// column as it is in a row: a bar after katakana is more likely the mark.
bool after_katakana(const std::vector<RecognizedChar>& line, std::size_t k) {
  return k > 0 && kindOfCode(line[k - 1].result.best()) == kKindKatakana && line[k - 1].result.best() != kLongVowel;
}

// A bar lying across the column: flat, and most of the column wide.
bool lies_across(const CharRect& box, const CharRect& column) {
  return box.width() >= 3 * box.height() && 2 * box.width() >= column.width();
}

// A plain stroke along the column: no flag nor foot beside it (a 1 has
// both, wider than a fifth of its height), and as long as half the column
// is wide (no speck).
bool plain_stroke_along(const CharRect& box, const CharRect& column) {
  return 5 * box.width() <= box.height() && 2 * box.height() >= column.width();
}

// The turned bracket stands on the column's right, its stroke down the
// right; an r set upright stands in the middle.
bool right_of_middle(const CharRect& box, const CharRect& column) {
  const int middle2 = column.left + column.right;
  return 8 * (box.left + box.right - middle2) >= 2 * column.width();
}

}  // namespace

void mendColumnForms(std::vector<RecognizedChar>& line, const CharRect& column) {
  constexpr std::uint16_t kFullR = 0x8292, kR = 0x72;  // ｒ r
  for (std::size_t k = 0; k < line.size(); ++k) {
    RecognizedChar& c = line[k];
    const std::uint16_t code = c.result.best();
    if (dash_like(code) && lies_across(c.rect, column) && among_japanese_letters(line, k))
      putFirst(c.result, after_katakana(line, k) ? kLongVowel : kKanjiOne);
    else if (stroke_like(code) && plain_stroke_along(c.rect, column) && among_japanese_letters(line, k))
      putFirst(c.result, kLongVowel);
    else if ((code == kFullR || code == kR) && right_of_middle(c.rect, column) && among_japanese_letters(line, k))
      putFirst(c.result, kOpeningCorner);
  }
}

}  // namespace recognition
