#include "recognition/latin_lines.h"

#include <algorithm>

#include "recognition/blank_insertion.h"
#include "recognition/cell_image.h"
#include "recognition/character_codes.h"
#include "recognition/half_width.h"
#include "recognition/lattice_path.h"
#include "recognition/number_reading.h"

namespace recognition {
namespace {

bool blankCode(std::uint16_t code) { return code == 0 || code == ' ' || code == kFullWidthBlank; }

bool latinLetter(std::uint16_t code) { return (kindOfCode(code) & kKindLatin) != 0; }

// A sign of ASCII, in either width (the full-width quotes lie among the
// codes of kanji).
bool latinSign(std::uint16_t code) {
  const std::uint16_t single = code < 0x80 ? code : singleByteForm(code);
  return single > ' ' && single < 0x7F && (kindOfCode(single) & (kKindLatin | kKindDigit)) == 0;
}

// A kana or kanji read surely on ink about as wide as the line is high:
// Japanese type, or Latin letters the Japanese model took for one (a
// ligature of ffi read as 務).
bool standsAsJapanese(const RecognizedChar& c, int lineHeight) {
  constexpr int kJapaneseKinds = kKindHiragana | kKindKatakana | kKindKanji;
  const std::uint16_t code = c.result.best();
  if (latinSign(code) || (kindOfCode(code) & kJapaneseKinds) == 0) return false;
  return c.result.distance < kRejectLimit && c.rect.width() * 10 >= lineHeight * 7;
}

}  // namespace

bool reads_as_latin_text(const std::vector<RecognizedChar>& line, const CharRect& lineRect) {
  constexpr int kLeastLetters = 4;
  // The letters a lone character that stands as Japanese must stand among:
  // a word of Japanese is two characters or more, and a line of one short
  // word may be either.
  constexpr int kLettersBesideJapanese = 10;
  int letters = 0, digits = 0, japanese = 0;
  for (const RecognizedChar& c : line) {
    const std::uint16_t code = c.result.best();
    if (blankCode(code) || latinSign(code)) continue;
    if (latinLetter(code)) ++letters;
    else if ((kindOfCode(code) & kKindDigit) != 0) ++digits;
    else if (standsAsJapanese(c, lineRect.height())) ++japanese;
  }
  return letters >= kLeastLetters && letters >= digits &&
         (japanese == 0 || (japanese == 1 && letters >= kLettersBesideJapanese));
}

bool english_reading_stands(const std::vector<RecognizedChar>& japanese, const std::vector<RecognizedChar>& english,
                            const CharRect& lineRect) {
  int japaneseLetters = 0, englishLetters = 0, sure = 0, read = 0;
  for (const RecognizedChar& c : english) {
    if (blankCode(c.result.best())) continue;
    ++read;
    if (latinLetter(c.result.best())) ++englishLetters;
    if (c.result.distance < kRejectLimit) ++sure;
  }
  for (const RecognizedChar& c : japanese) {
    if (latinLetter(c.result.best())) ++japaneseLetters;
    if (!standsAsJapanese(c, lineRect.height())) continue;
    // What the Japanese engine read as a kana or kanji the English one must
    // read surely as Latin letters, or the line is not all Latin.
    bool covered = false;
    for (const RecognizedChar& e : english) {
      if (blankCode(e.result.best()) || e.rect.right < c.rect.left || e.rect.left > c.rect.right) continue;
      if (e.result.distance >= kRejectLimit) return false;
      covered = true;
    }
    if (!covered) return false;
  }
  const bool mostlySure = sure * 10 >= read * 8;
  return read > 0 && mostlySure && englishLetters * 10 >= japaneseLetters * 9;
}

std::vector<LatinRun> latin_runs(const std::vector<RecognizedChar>& line, const CharRect& lineRect) {
  constexpr int kLeastRunLetters = 3;
  const auto inRun = [](std::uint16_t code) {
    return (kindOfCode(code) & (kKindLatin | kKindDigit)) != 0 || latinSign(code);
  };
  std::vector<LatinRun> runs;
  std::size_t i = 0;
  while (i < line.size()) {
    if (!inRun(line[i].result.best())) {
      ++i;
      continue;
    }
    std::size_t end = i;
    int letters = 0, digits = 0;
    for (std::size_t k = i; k < line.size(); ++k) {
      const std::uint16_t code = line[k].result.best();
      if (blankCode(code)) continue;
      if (!inRun(code)) break;
      if (latinLetter(code)) ++letters;
      else if ((kindOfCode(code) & kKindDigit) != 0) ++digits;
      end = k + 1;
    }
    if (letters >= kLeastRunLetters && letters >= digits) {
      const int reach = lineRect.height() / 4;
      CharRect rect{line[i].rect.left, lineRect.top, line[end - 1].rect.right, lineRect.bottom};
      const int before = i > 0 ? line[i - 1].rect.right : lineRect.left - 1 - 2 * reach;
      const int after = end < line.size() ? line[end].rect.left : lineRect.right + 1 + 2 * reach;
      rect.left = static_cast<std::int16_t>(rect.left - std::clamp((rect.left - before) / 2, 0, reach));
      rect.right = static_cast<std::int16_t>(rect.right + std::clamp((after - rect.right) / 2, 0, reach));
      runs.push_back(LatinRun{i, end, rect});
    }
    i = std::max(end, i + 1);
  }
  return runs;
}

namespace {

// The capitals whose small letters are the same shape, smaller.
bool capitalOfSmallShape(std::uint16_t single) {
  switch (single) {
    case 'C': case 'O': case 'S': case 'V': case 'W': case 'X': case 'Z':
      return true;
    default:
      return false;
  }
}

// The characters that stand the height of a capital on the baseline:
// digits, the other capitals, and the small letters with an ascender.
bool capitalHigh(std::uint16_t single) {
  return (single >= '0' && single <= '9') || (single >= 'A' && single <= 'Z' && !capitalOfSmallShape(single)) ||
         single == 'b' || single == 'd' || single == 'f' || single == 'h' || single == 'k' || single == 'l' ||
         single == 't';
}

// Letters and digits in their single-byte form, any other code as it is.
std::uint16_t asSingleByte(std::uint16_t code) { return toHalfWidth(code, {}); }

// The small letters that stand no higher than an x, on the baseline.
bool xHigh(std::uint16_t single) {
  switch (single) {
    case 'a': case 'c': case 'e': case 'm': case 'n': case 'o': case 'r': case 's': case 'u': case 'v': case 'w':
    case 'x': case 'z':
      return true;
    default:
      return false;
  }
}

}  // namespace

void small_letters_read_as_capitals(std::vector<RecognizedChar>& line) {
  // Small letters stand two thirds to four fifths as high as the capitals
  // of the face; a capital O or C reaches a little over them.
  constexpr int kSmallPercent = 85;
  auto single = [&](std::size_t k) { return asSingleByte(line[k].result.best()); };
  auto inWord = [&](std::size_t k) {
    const std::uint16_t c = single(k);
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  auto isDigit = [&](std::size_t k) { return single(k) >= '0' && single(k) <= '9'; };
  for (std::size_t k = 0; k < line.size(); ++k) {
    const bool zero = single(k) == '0';
    if ((!capitalOfSmallShape(single(k)) && !zero) || line[k].rect.empty()) continue;
    std::size_t first = k, last = k;
    while (first > 0 && inWord(first - 1)) --first;
    while (last + 1 < line.size() && inWord(last + 1)) ++last;
    // A 0 among letters only (No. read as N0.) may be their o; among other
    // digits it is a digit.
    bool letters = false, otherDigits = false;
    for (std::size_t j = first; j <= last; ++j) {
      letters = letters || !isDigit(j);
      otherDigits = otherDigits || (j != k && isDigit(j));
    }
    if (zero && (!letters || otherDigits)) continue;
    const RecognizedChar* tallest = nullptr;
    for (std::size_t j = first; j <= last; ++j)
      if (j != k && capitalHigh(single(j)) && !line[j].rect.empty() &&
          (tallest == nullptr || line[j].rect.height() > tallest->rect.height()))
        tallest = &line[j];
    if (tallest == nullptr) continue;
    const CharRect &mine = line[k].rect, &high = tallest->rect;
    const bool onBaseline = mine.bottom >= high.bottom - high.height() / 8;
    if (!onBaseline || mine.height() * 100 >= high.height() * kSmallPercent) continue;
    const std::uint16_t code = line[k].result.best();
    const std::uint16_t capital = zero ? (code < 0x80 ? 'O' : 0x826E) : code;  // Ｏ
    const std::uint16_t small = capital < 0x80 ? static_cast<std::uint16_t>(capital + ('a' - 'A'))
                                               : static_cast<std::uint16_t>(capital + (0x8281 - 0x8260));  // Ａ -> ａ
    putFirst(line[k].result, small);
  }
}

std::vector<std::size_t> letters_read_as_brackets(const std::vector<RecognizedChar>& line, const EngineImage& image) {
  // Measured: brackets 0.22 to 0.32 of their height wide, the C 0.5.
  constexpr int kWidestBracketPercent = 40;
  std::vector<std::size_t> letters;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const std::uint16_t code = line[k].result.best();
    if (code != 0x8169 && code != 0x816A && code != '(' && code != ')') continue;  // （ ）
    const CharRect ink = inkBounds(image, line[k].rect);
    if (!ink.empty() && ink.width() * 100 >= ink.height() * kWidestBracketPercent) letters.push_back(k);
  }
  return letters;
}

bool is_latin_capital(std::uint16_t code) {
  const std::uint16_t single = asSingleByte(code);
  return single >= 'A' && single <= 'Z';
}

namespace {

// The middle height of the ink of the symbols of `read` whose half-width
// codes `counts`; 0 when fewer than `least` measure it.
template <typename Counts>
int middle_ink_height(const std::vector<RecognizedChar>& read, const EngineImage& image, std::size_t least,
                      Counts counts) {
  std::vector<int> heights;
  for (const RecognizedChar& c : read)
    if (!c.rect.empty() && counts(asSingleByte(c.result.best())))
      if (const CharRect ink = inkBounds(image, c.rect); !ink.empty()) heights.push_back(ink.height());
  if (heights.size() < std::max<std::size_t>(least, 1)) return 0;
  std::nth_element(heights.begin(), heights.begin() + static_cast<long>(heights.size() / 2), heights.end());
  return heights[heights.size() / 2];
}

// The middle height of the ink of the small letters without ascenders of
// `read` (a c e m n o r s u v w x z); 0 when too few to measure by.
int small_letter_height(const std::vector<RecognizedChar>& read, const EngineImage& image) {
  return middle_ink_height(read, image, 3, xHigh);
}

// Whether ink `height` high is no taller than small letters `x_height` high:
// digits stand about four tenths higher than an x in every face.
bool no_taller_than_small_letters(int height, int x_height) { return 5 * height <= 6 * x_height; }

// Whether the box of `read[k]` lies inside the box of a Latin letter beside
// it, at most a third as wide, and that letter's ink is a small letter's
// (`x_height`): the model gave the letter's ink twice. Where the ink stands
// as high as a digit, the digit may be the one read right (an 8 at a line's
// end read as 8s).
bool sliver_of_letter_beside(const std::vector<RecognizedChar>& read, std::size_t k, const EngineImage& image,
                             int x_height) {
  const CharRect& box = read[k].rect;
  const auto inside = [&](std::size_t j) {
    const CharRect& letter = read[j].rect;
    if (letter.empty() || !latinLetter(read[j].result.best()) || box.left < letter.left || box.right > letter.right ||
        3 * box.width() > letter.width())
      return false;
    const CharRect ink = inkBounds(image, letter);
    return !ink.empty() && no_taller_than_small_letters(ink.height(), x_height);
  };
  return x_height > 0 && ((k > 0 && inside(k - 1)) || (k + 1 < read.size() && inside(k + 1)));
}

constexpr std::uint16_t kFullWidthCapitalI = 0x8268, kFullWidthSmallI = 0x8289, kFullWidthSmallL = 0x828C;  // Ｉ ｉ ｌ

// Whether ink is a bare upright bar, narrower than a fifth of its height:
// an I, an l or a |. A 1 has its flag, or its foot: in the 147 faces
// probed, at 200 to 400 dpi, no 1 was narrower than 0.22 of its height.
bool bare_bar(const CharRect& ink) { return 5 * ink.width() < ink.height(); }

// Whether a row of paper parts ink in its upper half, as an i's dot stands
// over its stem: a 1 is one stroke from top to foot.
bool dot_over_stem(const EngineImage& image, const CharRect& ink) {
  for (int y = ink.top + 1; y <= ink.top + ink.height() / 2; ++y) {
    bool paper = true;
    for (int x = ink.left; x <= ink.right && paper; ++x) paper = !inkAt(image, x, y);
    if (paper) return true;
  }
  return false;
}

// Whether the nearest letter or digit before or after `read[k]`, past
// blanks, signs and stops, is a digit.
bool among_digits(const std::vector<RecognizedChar>& read, std::size_t k) {
  const auto nearest = [&](int step) {
    for (auto j = static_cast<std::ptrdiff_t>(k) + step; j >= 0 && j < static_cast<std::ptrdiff_t>(read.size());
         j += step) {
      const std::uint16_t code = read[static_cast<std::size_t>(j)].result.best();
      if ((kindOfCode(code) & kKindDigit) != 0) return true;
      if (latinLetter(code)) return false;
    }
    return false;
  };
  return nearest(-1) || nearest(1);
}

// The letter a bare bar that both engines read as 1 is: an I where it stands
// no taller than the capitals of `read`, an l (its ascender over them)
// where it is taller or no capital measures it.
std::uint16_t letter_of_bar(const std::vector<RecognizedChar>& read, const CharRect& bar, const EngineImage& image,
                            bool fullWidth) {
  // I is what is asked; J and Q reach below the others.
  const int capitals = middle_ink_height(read, image, 1, [](std::uint16_t single) {
    return is_latin_capital(single) && single != 'I' && single != 'J' && single != 'Q';
  });
  const bool capital = capitals > 0 && bar.height() <= capitals;
  if (fullWidth) return capital ? kFullWidthCapitalI : kFullWidthSmallL;
  return capital ? 'I' : 'l';
}

// A digit whose ink lies mostly within the ink of the same digit read
// beside it is that digit's ink read twice (420 read 4200, the second 0 on
// the first one's right edge; 12 read 112, two 1s on one stroke). Of the
// two, the reading on less of the ink is the one read twice; of two alike,
// the later.  Another digit on a sliver of that ink, wholly inside it and
// under half its width, is a stroke of it read again (12 read 172, a 7 on
// the 1's foot).
bool digit_read_twice(const std::vector<RecognizedChar>& read, std::size_t k, const EngineImage& image) {
  const std::uint16_t code = read[k].result.best();
  const CharRect mine = inkBounds(image, read[k].rect);
  if (mine.empty()) return false;
  const auto twice = [&](std::size_t j) {
    const CharRect other = inkBounds(image, read[j].rect);
    if (other.empty()) return false;
    const int shared = std::min(mine.right, other.right) - std::max(mine.left, other.left) + 1;
    if (read[j].result.best() != code) return shared == mine.width() && 2 * mine.width() < other.width();
    if (4 * shared < 3 * mine.width()) return false;
    return mine.width() < other.width() || (mine.width() == other.width() && j < k);
  };
  const auto digit = [&](std::size_t j) {
    return !read[j].rect.empty() && (kindOfCode(read[j].result.best()) & kKindDigit) != 0;
  };
  // The same digit may have been read more than twice; another digit only
  // next to it.
  for (std::size_t j = k; j-- > 0 && digit(j);) {
    if (twice(j)) return true;
    if (read[j].result.best() != code) break;
  }
  for (std::size_t j = k + 1; j < read.size() && digit(j); ++j) {
    if (twice(j)) return true;
    if (read[j].result.best() != code) break;
  }
  return false;
}

// Of two digits read on one glyph's ink, one boxed over the white beside
// it and the other on the whole glyph (a 1 with a foot read 1 on its left
// and 7 on all of it), the one the Japanese engine read on that ink is the
// digit; the other is the one read twice.
void keep_the_digit_japanese_read(std::vector<std::size_t>& none, const std::vector<RecognizedChar>& read,
                                  const EngineImage& image, const std::vector<RecognizedChar>& japanese) {
  const auto digitCode = [](std::uint16_t code) {
    const std::uint16_t single = asSingleByte(code);
    return single >= '0' && single <= '9' ? single : std::uint16_t{0};
  };
  for (std::size_t& k : none) {
    const std::uint16_t mine = digitCode(read[k].result.best());
    const CharRect ink = inkBounds(image, read[k].rect);
    if (mine == 0 || ink.empty()) continue;
    for (const std::size_t j : {k - 1, k + 1}) {  // k - 1 wraps past the end where k is 0
      if (j >= read.size() || std::find(none.begin(), none.end(), j) != none.end()) continue;
      const std::uint16_t theirs = digitCode(read[j].result.best());
      const CharRect whole = inkBounds(image, read[j].rect);
      if (theirs == 0 || theirs == mine || whole.empty() || ink.left < whole.left || ink.right > whole.right) continue;
      const RecognizedChar* there = symbol_on_same_ink(japanese, read[j].rect);
      if (there == nullptr || digitCode(there->result.best()) != mine) continue;
      k = j;
      break;
    }
  }
}

}  // namespace

std::vector<std::size_t> digits_on_no_ink(const std::vector<RecognizedChar>& read, const EngineImage& image,
                                          const std::vector<RecognizedChar>& japanese) {
  std::vector<std::size_t> out = symbols_on_no_ink(read, image);
  std::erase_if(out, [&](std::size_t k) {
    return (kindOfCode(read[k].result.best()) & kKindDigit) == 0 ||
           2 * box_off_neighbours(read, k).width() < read[k].rect.width();
  });
  keep_the_digit_japanese_read(out, read, image, japanese);
  const int x_height = small_letter_height(read, image);
  for (std::size_t k = 0; k < read.size(); ++k)
    if (!read[k].rect.empty() && (kindOfCode(read[k].result.best()) & kKindDigit) != 0 &&
        (sliver_of_letter_beside(read, k, image, x_height) || digit_read_twice(read, k, image)))
      out.push_back(k);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool letters_read_as_digits(std::vector<RecognizedChar>& other, const std::vector<RecognizedChar>& line,
                            const EngineImage& image) {
  // Too few small letters to measure by: only a 1's own ink tells it.
  const int xHeight = small_letter_height(other, image);
  bool changed = false;
  for (std::size_t k = 0; k < other.size(); ++k) {
    RecognizedChar& c = other[k];
    const std::uint16_t single = asSingleByte(c.result.best());
    if (single < '0' || single > '9' || c.rect.empty()) continue;
    const CharRect ink = inkBounds(image, c.rect);
    if (ink.empty()) continue;
    const bool small = xHeight > 0 && no_taller_than_small_letters(ink.height(), xHeight);
    const bool bar = single == '1' && bare_bar(ink);
    const bool dotted = single == '1' && dot_over_stem(image, ink);
    if (!small && !bar && !dotted) continue;
    const RecognizedChar* mine = symbol_on_same_ink(line, c.rect);
    std::uint16_t letter = mine != nullptr && latinLetter(mine->result.best()) ? mine->result.best() : 0;
    const bool fullWidth = c.result.best() != single;
    // Read as 1 by both engines, a bar among digits keeps their company.
    if (letter == 0 && bar && !among_digits(other, k))
      letter = dotted ? (fullWidth ? kFullWidthSmallI : 'i') : letter_of_bar(other, ink, image, fullWidth);
    if (letter != 0) {
      putFirst(c.result, letter);
      changed = true;
    }
  }
  return changed;
}

std::vector<std::size_t> symbols_on_no_ink(const std::vector<RecognizedChar>& read, const EngineImage& image) {
  std::vector<std::size_t> out;
  for (std::size_t k = 0; k < read.size(); ++k) {
    if (read[k].rect.empty() || read[k].result.best() == kFullWidthBlank) continue;
    const CharRect own = box_off_neighbours(read, k);
    if (!own.empty() && inkBounds(image, own).empty()) out.push_back(k);
  }
  return out;
}

}  // namespace recognition
