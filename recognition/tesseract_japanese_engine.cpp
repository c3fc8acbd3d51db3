#include "recognition/tesseract_japanese_engine.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/paths.h"
#include "platform/sjis_codec.h"
#include "recognition/blank_insertion.h"
#include "recognition/cell_image.h"
#include "recognition/character_codes.h"
#include "recognition/column_forms.h"
#include "recognition/half_width.h"
#include "recognition/lattice_path.h"
#include "recognition/latin_lines.h"
#include "recognition/line_alignment.h"
#include "recognition/line_cells.h"
#include "recognition/number_reading.h"
#include "recognition/sound_marks.h"

namespace recognition {
namespace {

// Smaller pieces than kLineCrossPixels are enlarged by a whole factor (never
// reduced).
constexpr int kCellPixels = 40;
constexpr int kLineBorder = 8;
// Lines this many pixels across are read as they are, thinner ones enlarged
// by whole factors until they reach it: lines of 24-35 pixels (9 point
// vertical columns at 300 dpi, body text at 200 dpi) doubled to 48-70 read
// worse than at their own size (jp 9 point columns 1.1 % against 0.6 %,
// 200 dpi text 3.1 % against 1.7 %), while thinner ones need the enlarging.
constexpr int kJapaneseLineCrossPixels = 24;
// Line steps in the lattice are preferred by this much per character.
constexpr int kLineBonus = 300;
// A symbol fills a cell when their extents along the line overlap by this
// share of the longer one.
constexpr double kFillShare = 0.75;
// A symbol left out of a line's alignment this sure (alignment sureness,
// 0-1) may have been pushed off its ink by the symbols before it, each put
// on the next one's ink, over at least kLeastShiftedRun and at most
// kShiftedRun symbols.
constexpr double kSureToLeaveOut = 0.9;
constexpr int kShiftedRun = 8;
constexpr int kLeastShiftedRun = 2;
// A symbol lies inside a cell when this share of its extent does.
constexpr double kInsideShare = 0.5;
constexpr int kMaxLineGroup = 8;
// A cell no larger than this share (percent) of the line's height across,
// both ways, that meets no symbol of the line reading, is not read alone.
constexpr int kSpeckSharePercent = 15;
// A line with a symbol read less surely than this is read a second time,
// reduced by each of kSecondOpinionScales (a second reduction, 0.8, cost a
// whole reading more and mended nothing the first did not).
constexpr int kSecondOpinionDistance = 600;
constexpr double kSecondOpinionScales[] = {0.6};
// Line heights of context on either side of an unsure symbol that the second
// reading sees: fewer, and the model reads the short piece worse.
constexpr int kSecondOpinionContext = 10;
// A short horizontal line (a quantity alone in its table cell) is read again
// with this many line heights of the page before it: the model reads one or
// two characters without a line around them poorly (a lone 8 as 9 or 0, a
// flat-topped 3 as う, a 1 as ］), and the rule or label before the cell
// gives it the context of a line.
constexpr int kShortLineSymbols = 2;
constexpr int kShortLineContext = 6;
// A horizontal line whose least sure symbol is read less surely than this is
// read once more from a crop with a white border of kOtherCropBorderPercent
// of its height, and the reading whose least sure symbol is surer is kept
// unless it reads two characters into one of the first's
// (wider_border_reading_wins).
// The model's reading of a clean line shifts with the white around it (白く
// read as 和白, ぎ dropped), and which border suits a line differs; any one
// border for all lines trades the errors of one kind of page for another's.
// Vertical columns gained on most pages but lost in two faces, so they keep
// the one border.
constexpr int kOtherCropDistance = 700;
// A horizontal line at least kOnePassHeights of its heights long is first
// read in one network pass, without Tesseract's word finding: in single-line
// mode the model reads each of the word pieces found there with its own
// padding, about a quarter more network work on a long line. That reading
// is kept only when every symbol of it is sure (no second opinion due); on
// an unsure line (some Mincho faces, where a symbol then lands on the wrong
// ink) the reading with word finding is made as before. Short lines keep
// the word finding: a line of digits alone, read whole, fills the model's
// height and its last digits come out wrong.
constexpr int kOnePassHeights = 12;
// Pieces of ink no larger than kDustPercent of the line's height across
// either way, with no other ink within kDustGapPercent of it, are dust: read
// with the line, the model gives them as stops and colons between words
// (しました。． for a speck after the stop). The stops and sound marks of the
// type are larger or lie near their character; a narrower gap took the
// dots inside thin Mincho kanji (雲 read as 寺).
constexpr int kDustPercent = 10;
constexpr int kDustGapPercent = 12;
// Nor larger than this on the paper: a skewed line's box is higher than its
// type, and a thin face's 、 came within the share of it.
constexpr int kDustMicrons = 350;
constexpr int kOtherCropBorderPercent = 30;
// What a number on a form is printed with: digits, the separators of digit
// groups, the yen sign (which the model gives as a backslash, Japanese
// faces drawing the one as the other), the dash that closes an amount, and
// the units of amounts and dates, in both widths.
const std::string kNumberCharacters =
    "0123456789,.-\\¥円年月日令和平成昭０１２３４５６７８９，．－￥＼";
// The same without the kanji of units and eras, for a line whose ink holds
// none: held to kNumberCharacters, the model gives a brush face's 4 as 和.
const std::string kDigitCharacters = "0123456789,.-\\¥０１２３４５６７８９，．－￥＼";
// Symbols of a number read with a piece of ink beside it that the line's
// reading left out (read_digits_out_of_context).
constexpr std::size_t kDroppedDigitContext = 3;

// Down a column, a symbol on ink smaller than this share of the column's
// width both ways, with at least kStopWhiteShare of it in white on one side
// down the column, is a comma or full stop, whatever the model read it as;
// small kana are larger, and a dot of a character lies close to the rest of
// it. A full stop's ring holds at least kLeastRingHole pixels of paper.
constexpr double kStopBlotShare = 0.4;
constexpr double kStopWhiteShare = 0.32;
constexpr int kLeastRingHole = 2;
constexpr int kLeastClosedRingHole = 6;  // with the ring's gaps of a pixel closed
constexpr int kNoInk = 1 << 20;  // no ink on that side: the line's end
// A stop told by its ink where the model read nothing on it: as sure as a
// character the model reads without doubt.
constexpr int kStopByInkDistance = 510;
constexpr std::uint16_t kComma = 0x8141, kFullStop = 0x8142;  // 、 。

struct Extent {
  int lo, hi;
  int length() const { return hi - lo + 1; }
};

Extent alongLine(const CharRect& r, LineDirection d) {
  return d == LineDirection::Horizontal ? Extent{r.left, r.right} : Extent{r.top, r.bottom};
}
Extent acrossLine(const CharRect& r, LineDirection d) {
  return d == LineDirection::Horizontal ? Extent{r.top, r.bottom} : Extent{r.left, r.right};
}
int overlap(Extent a, Extent b) { return std::max(0, std::min(a.hi, b.hi) - std::max(a.lo, b.lo) + 1); }
int centre2(Extent e) { return e.lo + e.hi; }  // twice the centre, to stay in integers

CellResult unread() {
  CellResult r;
  r.certainty = 2;
  r.distance = kNoReadingDistance;
  r.count = 0;
  return r;
}

void addCandidate(CellResult& r, std::uint16_t code) {
  if (code == 0 || r.count >= CellResult::kMaxCandidates) return;
  for (int i = 0; i < r.count; ++i)
    if (r.candidates[i] == code) return;
  r.candidates[r.count++] = code;
}

void setDistance(CellResult& r, int distance) {
  r.distance = static_cast<std::int16_t>(std::clamp(distance, 0, 32767));
  r.certainty = r.distance < kRejectLimit ? 1 : 2;
}

CellResult resultFromSymbol(const SymbolReading& s) {
  CellResult r;
  for (const std::string& choice : s.choices) addCandidate(r, sjisCode(choice, true));
  if (r.count == 0) return unread();
  setDistance(r, distanceFromConfidence(s.confidence));
  return r;
}

bool isBarLike(std::uint16_t code) {
  // ｜ ｌ Ｉ １ ｌ 一 | and the long vowel mark itself
  switch (code) {
    case 0x8162: case 0x828C: case 0x8268: case 0x8250: case 0x88EA: case 0x815B: case 0x8150:
      return true;
    default:
      return false;
  }
}

bool isSmallKana(std::uint16_t code) {
  switch (code) {
    case 0x829F: case 0x82A1: case 0x82A3: case 0x82A5: case 0x82A7: case 0x82C1: case 0x82E1:
    case 0x82E3: case 0x82E5: case 0x82EC: case 0x8340: case 0x8342: case 0x8344: case 0x8346:
    case 0x8348: case 0x8362: case 0x8383: case 0x8385: case 0x8387: case 0x838E:
      return true;
    default:
      return false;
  }
}

// Whether `full` is the full-size form of the small kana `small`: each small
// kana's code comes just before its full-size form's.
bool isSmallFormOf(std::uint16_t small, std::uint16_t full) { return isSmallKana(small) && full == small + 1; }

// The least extent along the line that the ink of a character can have, as a
// share of the line's cross size: kanji and kana are never mere strokes
// across a horizontal line. Down a column flat kana exist (へ is a third of
// a cell tall; 一 and ー are left free), but none is as flat as one stroke of
// 二 or こ: a symbol the reading doubled would otherwise sit on such a
// stroke, and its neighbour on the other. A kanji down a column is at least
// half a cell tall (二 and 四 are the flattest): on the upper piece of 号
// alone, a kanji the reading put one place early took that piece and the
// next kanji the rest, and every symbol between moved one character on
// rather than the one symbol too many being left out. A full-size kana is
// at least a quarter of a cell tall: at a fifth, a kanji made up before 明
// at a column's head moved every symbol down to こ one character on, and お
// took the upper stroke of こ.
constexpr double kLeastDigitWidth = 0.15;
constexpr double kWidestDigit = 0.9;
constexpr std::uint16_t kFullWidthOne = 0x8250;
// The white a worn stroke leaves inside a digit, of the row's height, is
// far under the white between two characters: without a limit, the 9 of
// 19日 above took its own ink and the first stroke of 日 across white a
// quarter of the row high.
constexpr double kWidestDigitGap = 0.2;
// A digit stands as high as the row's other digits, a 1 too, however narrow:
// its ink is never a speck, nor a comma however long its tail. On a dusty
// cell of 51,300, a speck just after the 1 took the 1, the 5 was stretched
// over both digits, and the amount read 5.7300; where the reading dropped
// the comma of 3,811,995, the 8 took the comma's ink (3,81,995).
constexpr double kLeastDigitSize = 0.5;

double leastExtent(std::uint16_t code, LineDirection direction) {
  const std::uint16_t kind = kindOfCode(code);
  // A digit other than 1 is some third of a row's height wide in every
  // face; ink under a seventh is one stroke of a kanji. On a row of a date
  // tilted under a degree, with the boxes of 1 and 0 shifted, 1 took the
  // ink of 1 and 0, every symbol after it moved one piece on, 9 the first
  // stroke of 日, and 10月19日 read as 10月99日.
  if (direction == LineDirection::Horizontal && (kind & kKindDigit) && code != kFullWidthOne && code != '1')
    return kLeastDigitWidth;
  if (!(kind & (kKindKanji | kKindHiragana | kKindKatakana)) || code == 0x815B || code == 0x88EA) return 0.0;
  if (isSmallKana(code)) return direction == LineDirection::Horizontal ? 0.3 : 0.2;
  if (direction == LineDirection::Horizontal) return 0.45;
  // Down a column a kana is no shorter than two fifths of the column's
  // width: on one bar of a kana in two pieces (the top of テ in デ), it let
  // a kana the model read twice take the spare piece and every symbol
  // between stand on the ink before its own.
  return kind == kKindKanji ? 0.5 : 0.4;
}

// The bounds of the larger extent of a character's ink, as shares of the
// line's cross size (0: any). Only kana and kanji other than bars and small
// kana, and Latin letters, have a least size; only the comma and
// full stop marks a most size.
// The least size is well above a full stop's blot: at less, a kana the
// reading gave twice (ば ぼ ば) pushed the kana after it onto the stop and
// the stop off the column.
double least_size(std::uint16_t code) {
  // A Latin letter down a column is about half as wide as a kana or more:
  // the vertical model at times reads a full stop near the middle of its
  // column as e or ｏ, and the letter then took the stop's blot.
  constexpr std::uint16_t kFirstLatin = 0x8260, kLastLatin = 0x829A;  // Ａ .. ｚ
  const bool halfWidthLetter = (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
  if ((code >= kFirstLatin && code <= kLastLatin) || halfWidthLetter) return 0.45;
  const std::uint16_t kind = kindOfCode(code);
  if (!(kind & (kKindKanji | kKindHiragana | kKindKatakana)) || isBarLike(code) || isSmallKana(code)) return 0.0;
  return 0.6;
}

// The widest ink along a row that a digit, a stop or a round, square or
// angle bracket has, as a share of the row's height (0: any). A Latin
// capital before a dash (C-, A-) read as （ or 』 took the letter's ink, and
// the letter, read too, was left out. A digit is narrower than the row is
// high in every face, a comma far narrower: of 7,449,750 read as 449,750,
// the first 4 took the ink of 7 and 4, and the comma that of 9 and its own
// speck. Across the row a worn comma may reach further, with the specks
// about it.
double widest_along(std::uint16_t code, LineDirection direction) {
  if (direction != LineDirection::Horizontal) return 0.0;
  if (kindOfCode(code) & kKindDigit) return kWidestDigit;
  switch (code) {
    case 0x8169: case 0x816A: case 0x816D: case 0x816E:  // （ ） ［ ］
    case 0x8171: case 0x8172: case 0x8183: case 0x8184:  // 〈 〉 ＜ ＞
      return 0.4;
    case 0x8141: case 0x8142: case 0x8143: case 0x8144:  // 、 。 ， ．
      return 0.45;
    default:
      return 0.0;
  }
}

// The quotation marks and ticks the vertical model gives for a stop's
// blot, or for half of a full stop's ring that the page's turn broke open
// (＂、 for 。).
bool a_quotation_mark(std::uint16_t code) {
  switch (code) {
    case 0x8165: case 0x8166: case 0x8167: case 0x8168:  // ‘ ’ “ ”
    case 0x818C: case 0x818D: case 0x8780: case 0x8781:  // ′ ″ 〝 〟
    case 0xFA57: case '"': case '\'': case '`':          // ＂ " ' `
    case 0x814C: case 0x814D:                            // ´ ｀
      return true;
    default:
      return false;
  }
}

bool a_stop(std::uint16_t code) { return code >= 0x8141 && code <= 0x8144; }  // 、 。 ， ．

// A stop is a blot well under half a cell in every face: at three fifths,
// a full stop took the body of the う before it in a Mincho face whose
// こ stands in two strokes far apart, こ and う each moved a piece up, and
// the stop's own blot, left over, was read alone as に. A quotation mark is
// two ticks in the top of its cell, never a whole character: where the
// model gave one for half of a broken ring, on the ink of the character
// before the stop it put every symbol before it one character back.
double most_size(std::uint16_t code) {
  if (a_stop(code)) return 0.45;
  return a_quotation_mark(code) ? 0.5 : 0.0;
}

// Two readings the model gives one character as, side by side: a kana with
// and without its mark (き ぎ), or く and the angle bracket it looks like
// (く ＜ く for one く).
bool look_alikes(std::uint16_t a, std::uint16_t b) {
  if (a == b) return false;
  constexpr std::uint16_t kKu = 0x82AD, kLessThan = 0x8183, kAngleBracket = 0x8171;
  const auto angle = [](std::uint16_t c) { return c == kLessThan || c == kAngleBracket; };
  if ((a == kKu && angle(b)) || (angle(a) && b == kKu)) return true;
  const std::uint16_t plain = kanaForms(a).plain;
  return plain != 0 && plain == kanaForms(b).plain;
}

}  // namespace

SymbolTraits alignment_traits(const CellResult& reading, LineDirection direction) {
  const std::uint16_t code = reading.best();
  // The vertical model's symbol boxes trail the ink by up to a character
  // along the column: they give the order, not the place.
  const bool vertical = direction == LineDirection::Vertical;
  return {leastExtent(code, direction), std::clamp((kNoReadingDistance - reading.distance) / 2000.0, 0.0, 1.0),
          !vertical, vertical ? least_size(code) : (kindOfCode(code) & kKindDigit) ? kLeastDigitSize : 0.0,
          vertical ? most_size(code) : 0.0,
          vertical && a_stop(code), false, widest_along(code, direction), false,
          !vertical && (kindOfCode(code) & kKindDigit) ? kWidestDigitGap : 0.0};
}

std::vector<SymbolTraits> line_alignment_traits(const std::vector<CellResult>& readings, LineDirection direction) {
  std::vector<SymbolTraits> traits;
  for (const CellResult& r : readings) traits.push_back(alignment_traits(r, direction));
  auto one_kana = [&](std::size_t i) {
    const std::uint16_t a = readings[i].best(), b = readings[i + 1].best();
    const std::uint16_t plain = kanaForms(a).plain;
    return a != b && plain != 0 && plain == kanaForms(b).plain;
  };
  // Down a column the boxes give only the order, and kana read twice there
  // are left to the least sizes of their ink: ほぼ and ただ are common words.
  // A kana read three times, its marks alternating (ボ ポ ボ), is no word
  // but one character; its extra readings otherwise cost as much as a
  // character before them, and the line dropped that character instead and
  // put every symbol between on the ink before its own.
  if (direction != LineDirection::Horizontal) {
    for (std::size_t i = 0; i + 2 < readings.size(); ++i)
      if (one_kana(i) && one_kana(i + 1) && readings[i].best() == readings[i + 2].best())
        traits[i].read_twice = traits[i + 1].read_twice = true;
    return traits;
  }
  for (std::size_t i = 0; i + 1 < readings.size(); ++i) {
    const std::uint16_t a = readings[i].best(), b = readings[i + 1].best();
    traits[i].read_twice = look_alikes(a, b);
    traits[i].small_form_next = isSmallFormOf(b, a);
  }
  return traits;
}

namespace {

// Strokes and hooks that the model gives for a digit standing apart from
// its neighbours (1 as ｜, ］ or a Mincho 1's ｛, 2 as ノ, 5 as う).
bool strokeLike(std::uint16_t code) {
  switch (code) {
    case 0x8162: case 0x816E: case 0x816D: case 0x836D: case 0x828C: case 0x8268: case 0x816A: case 0x8169:
    case 0x82A4: case 0x815E: case 0x816F: case 0x8170:
      return true;
    default:
      return isBarLike(code) && code != 0x815B && code != 0x88EA && code != 0x8250;
  }
}

bool digitCode(std::uint16_t code) { return (kindOfCode(code) & kKindDigit) != 0; }

// A kanji read surely that no digit is taken for (一 is a minus or a 1).
bool surely_kanji(const CellResult& r) {
  return r.count > 0 && kindOfCode(r.best()) == kKindKanji && !isBarLike(r.best()) &&
         r.distance <= kSecondOpinionDistance;
}

// The distance of a reading's least sure symbol (0 for no symbol).
template <typename Symbols>
int least_sure(const Symbols& symbols) {
  int least = 0;
  for (const auto& s : symbols) least = std::max<int>(least, s.result.distance);
  return least;
}

// The stretches of a line read again for a second opinion: each unsure
// symbol with kSecondOpinionContext line heights on either side, widened so
// that no ink run is cut, overlapping stretches joined.
template <typename Symbols>
std::vector<CharRect> secondOpinionWindows(const Symbols& symbols, const CharRect& line, LineDirection d,
                                           const std::vector<InkSegment>& segments) {
  std::vector<Extent> spans;
  const int cross = acrossLine(line, d).length();
  const Extent whole = alongLine(line, d);
  for (const auto& s : symbols) {
    if (s.result.distance <= kSecondOpinionDistance) continue;
    const Extent e = alongLine(s.rect, d);
    Extent span{std::max(whole.lo, e.lo - kSecondOpinionContext * cross),
                std::min(whole.hi, e.hi + kSecondOpinionContext * cross)};
    for (const InkSegment& seg : segments) {
      const Extent g = alongLine(seg.rect, d);
      if (g.lo < span.lo && g.hi >= span.lo) span.lo = g.lo;
      if (g.hi > span.hi && g.lo <= span.hi) span.hi = g.hi;
    }
    spans.push_back(span);
  }
  std::sort(spans.begin(), spans.end(), [](const Extent& a, const Extent& b) { return a.lo < b.lo; });
  std::vector<Extent> joined;
  for (const Extent& e : spans) {
    if (!joined.empty() && e.lo <= joined.back().hi + 1) joined.back().hi = std::max(joined.back().hi, e.hi);
    else joined.push_back(e);
  }
  std::vector<CharRect> windows;
  for (const Extent& e : joined) {
    CharRect r = line;
    if (d == LineDirection::Horizontal) {
      r.left = static_cast<std::int16_t>(e.lo);
      r.right = static_cast<std::int16_t>(e.hi);
    } else {
      r.top = static_cast<std::int16_t>(e.lo);
      r.bottom = static_cast<std::int16_t>(e.hi);
    }
    windows.push_back(r);
  }
  return windows;
}

}  // namespace

std::int16_t distanceFromConfidence(float confidence) {
  const double c = std::clamp(static_cast<double>(confidence), 0.0, 100.0);
  return static_cast<std::int16_t>(std::lround(std::clamp(500.0 + (100.0 - c) * 20.0, 0.0, 2500.0)));
}

void preferDigitsAmongDigits(std::vector<CellResult>& line) {
  const std::size_t n = line.size();
  for (std::size_t i = 0; i < n; ++i) {
    CellResult& r = line[i];
    if (r.count < 2 || !strokeLike(r.best())) continue;
    const bool before = i > 0 && digitCode(line[i - 1].best());
    const bool after = i + 1 < n && digitCode(line[i + 1].best());
    if (!(before || after || n == 1)) continue;
    for (int k = 1; k < r.count; ++k) {
      if (!digitCode(r.candidates[k])) continue;
      std::rotate(r.candidates, r.candidates + k, r.candidates + k + 1);
      break;
    }
  }
}

bool wider_border_reading_wins(const std::vector<RecognizedChar>& first, const std::vector<RecognizedChar>& wider) {
  if (wider.empty() || least_sure(wider) >= least_sure(first)) return false;
  constexpr int kFullWidth = kKindHiragana | kKindKatakana | kKindKanji;
  for (const RecognizedChar& mine : first) {
    // Two kana or kanji side by side are twice as wide as high; one
    // character's square holds one of them (a ¥ and a digit fit in it).
    if (4 * mine.rect.width() > 5 * mine.rect.height()) continue;
    int full_width = 0;
    for (const RecognizedChar& other : wider) {
      const int centre = (other.rect.left + other.rect.right) / 2;
      if (centre >= mine.rect.left && centre <= mine.rect.right && other.result.count > 0 &&
          (kindOfCode(other.result.best()) & kFullWidth) != 0)
        ++full_width;
    }
    if (full_width >= 2) return false;
  }
  return true;
}

namespace {

bool same_reading_on_same_ink(const RecognizedChar& a, const RecognizedChar& b) {
  return a.rect == b.rect && a.result.best() == b.result.best();
}

// Whether `codes` holds every code of `sure`, in the same order.
bool holds_in_order(const std::vector<std::uint16_t>& codes, const std::vector<std::uint16_t>& sure) {
  auto at = codes.begin();
  for (const std::uint16_t code : sure) {
    at = std::find(at, codes.end(), code);
    if (at == codes.end()) return false;
    ++at;
  }
  return true;
}

// The first reading of `line` from `from` to `to` (exclusive), against the
// reduced reading's `other` symbols of the same ink. `before`: the symbol
// both read alike just before the stretch.
bool first_reading_out_of_step(const std::vector<RecognizedChar>& line, std::size_t from, std::size_t to,
                               const std::vector<RecognizedChar>& other, std::size_t otherFrom,
                               std::size_t otherTo, std::uint16_t before) {
  if (otherFrom >= otherTo || otherTo - otherFrom > to - from) return false;
  std::vector<std::uint16_t> sure;
  int firstWorst = 0;
  bool unsure = false;
  for (std::size_t i = from; i < to; ++i) {
    const CellResult& r = line[i].result;
    firstWorst = std::max<int>(firstWorst, r.distance);
    if (r.distance > kSecondOpinionDistance) unsure = true;
    else sure.push_back(r.best());
  }
  if (!unsure || sure.empty()) return false;
  std::vector<std::uint16_t> codes;
  int otherWorst = 0;
  for (std::size_t j = otherFrom; j < otherTo; ++j) {
    const CellResult& r = other[j].result;
    otherWorst = std::max<int>(otherWorst, r.distance);
    codes.push_back(r.best());
    const bool kanji = kindOfCode(r.best()) == kKindKanji && !isBarLike(r.best());
    if (kanji && ((j > 0 && other[j - 1].result.best() == r.best()) ||
                  (j + 1 < other.size() && other[j + 1].result.best() == r.best())))
      return false;
  }
  // Where the reduced stretch gives fewer symbols, a sure symbol of the
  // first that repeats the one before the stretch may be that symbol read
  // twice: バッテリーを交換し came out バッテ ラ テリーを交換, the テ read
  // again and the し after it dropped.
  if (otherTo - otherFrom < to - from) codes.insert(codes.begin(), before);
  return otherWorst < firstWorst && holds_in_order(codes, sure);
}

// Where the first reading went out of step with the ink (one character read
// as three symbols, and a later character dropped to make up for it, so
// that the sure symbols in between each sit on their neighbour's ink), the
// per-symbol opinion mends the unsure symbols and leaves the sure ones a
// character off: 添付資料の番号と日付 came out as 添付資付資料の番号と日.
// A stretch between two symbols that both readings put on the same ink
// alike takes the reduced reading whole when that reading is surer, gives no
// more symbols, and holds every sure symbol of the first in the same order:
// nothing the first reading was sure of is lost, only its placing.
void take_stretches_read_in_step(std::vector<RecognizedChar>& line, const std::vector<RecognizedChar>& other) {
  std::vector<std::pair<std::size_t, std::size_t>> anchors;  // (line index, other index), in order
  std::size_t next = 0;
  for (std::size_t i = 0; i < line.size(); ++i)
    for (std::size_t j = next; j < other.size(); ++j)
      if (same_reading_on_same_ink(line[i], other[j])) {
        anchors.emplace_back(i, j);
        next = j + 1;
        break;
      }
  // From the last, so that the places of the earlier ones hold.
  for (std::size_t k = anchors.size(); k-- > 1;) {
    const auto [before, otherBefore] = anchors[k - 1];
    const auto [after, otherAfter] = anchors[k];
    if (after - before < 2) continue;
    if (!first_reading_out_of_step(line, before + 1, after, other, otherBefore + 1, otherAfter,
                                   line[before].result.best()))
      continue;
    line.erase(line.begin() + static_cast<long>(before + 1), line.begin() + static_cast<long>(after));
    line.insert(line.begin() + static_cast<long>(before + 1), other.begin() + static_cast<long>(otherBefore + 1),
                other.begin() + static_cast<long>(otherAfter));
  }
}

// What the vertical model gives for a stop's blot where a face sets it
// away from the cell's upper right: a letter, digit, kana or kanji, a
// quotation mark or a repeat mark. Not a middle dot, nor the full-width
// comma and period some texts use for 、 and 。.
bool readable_for_a_blot(std::uint16_t code) {
  switch (code) {
    case 0x8152: case 0x8153: case 0x8154: case 0x8155:  // ヽ ヾ ゝ ゞ
      return true;
    default:
      break;
  }
  if (a_quotation_mark(code)) return true;
  if (isSmallKana(code)) return false;
  return (kindOfCode(code) & (kKindHiragana | kKindKatakana | kKindKanji | kKindDigit | kKindLatin)) != 0;
}

// What a stop's blot read as is a stop its ink tells: what the model gives
// for a blot, and a comma, which it gives at times for a full stop whose
// ring the scan broke.
bool told_by_the_ink(std::uint16_t code) { return code == kComma || readable_for_a_blot(code); }

// The small kana without a counter that the vertical model at times gives
// for the ring of a full stop set near the middle of its column, on a page
// turned a degree or two (ッ and ゃ for Ume Mincho's 。): the ring's ink,
// round paper in its middle, tells the stop from the kana itself.
bool ring_read_as_small_kana(std::uint16_t code) {
  switch (code) {
    case 0x82C1: case 0x8362: case 0x82E1: case 0x8383:  // っ ッ ゃ ャ
      return true;
    default:
      return false;
  }
}

// The paper inside `box` that the ink encloses, gaps in the ink narrower
// than `gap` * 2 + 1 pixels closed: paper that no path of paper that wide
// reaches from outside the box.
int enclosed_paper(const EngineImage& image, const CharRect& box, int gap) {
  const int frame = 1 + gap;  // paper round the box
  const int w = box.width() + 2 * frame, h = box.height() + 2 * frame;
  const auto paper = [&](int x, int y) {
    const int px = box.left - frame + x, py = box.top - frame + y;
    return x < frame || y < frame || x >= w - frame || y >= h - frame || px < 0 || py < 0 ||
           px >= image.widthInPixels() || py >= image.height || !inkAt(image, px, py);
  };
  const auto open = [&](int x, int y) {
    for (int dy = -gap; dy <= gap; ++dy)
      for (int dx = -gap; dx <= gap; ++dx)
        if (x + dx >= 0 && y + dy >= 0 && x + dx < w && y + dy < h && !paper(x + dx, y + dy)) return false;
    return true;
  };
  std::vector<std::uint8_t> reached(static_cast<std::size_t>(w) * h, 0);
  std::vector<std::pair<int, int>> todo{{0, 0}};
  reached[0] = 1;
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
      const int nx = x + dx, ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      const std::size_t at = static_cast<std::size_t>(ny) * w + nx;
      if (reached[at] || !open(nx, ny)) continue;
      reached[at] = 1;
      todo.emplace_back(nx, ny);
    }
  }
  // The paper within `gap` of a path from outside is outside too.
  const auto outside = [&](int x, int y) {
    for (int dy = -gap; dy <= gap; ++dy)
      for (int dx = -gap; dx <= gap; ++dx)
        if (x + dx >= 0 && y + dy >= 0 && x + dx < w && y + dy < h &&
            reached[static_cast<std::size_t>(y + dy) * w + x + dx])
          return true;
    return false;
  };
  int enclosed = 0;
  for (int y = frame; y < h - frame; ++y)
    for (int x = frame; x < w - frame; ++x)
      if (paper(x, y) && !outside(x, y)) ++enclosed;
  return enclosed;
}

// Whether the ink inside `box` encloses paper: a ring (。), not a stroke
// (、). A thin ring turned with the page, as a 1-bit scan turns it, opens in
// gaps a pixel or two wide (Ume Mincho's 。 on a page skewed 1.5 degrees),
// which the second look closes.
bool encloses_paper(const EngineImage& image, const CharRect& box) {
  return enclosed_paper(image, box, 0) >= kLeastRingHole || enclosed_paper(image, box, 1) >= kLeastClosedRingHole;
}

// Whether the ink in `box` goes round paper in its middle, though it may
// not close round it: ink in each quarter of the box, none in its middle
// ninth. A ring that the page's own turn broke open in two places (Ume
// Mincho's 。 on a page skewed 1.5 degrees) does; the small kana the model
// gives for it (ッ ゃ) have a stroke across the middle, and so has every
// comma (the 、 of 106 faces drawn at 200 to 400 dpi, turned up to two
// degrees either way: not one goes round).
bool goes_round(const EngineImage& image, const CharRect& box) {
  const int w = box.width(), h = box.height();
  if (w < 6 || h < 6) return false;
  bool quarters[2][2] = {};
  for (int y = box.top; y <= box.bottom; ++y)
    for (int x = box.left; x <= box.right; ++x) {
      if (!inkAt(image, x, y)) continue;
      const int across = (x - box.left) * 3 / w, down = (y - box.top) * 3 / h;
      if (across == 1 && down == 1) return false;
      quarters[(y - box.top) * 2 / h][(x - box.left) * 2 / w] = true;
    }
  return quarters[0][0] && quarters[0][1] && quarters[1][0] && quarters[1][1];
}

// Whether the ink in `box` (down a column of `cross` pixels) is a stop's
// blot: smaller than a character both ways and apart in its cell, with
// white beside it down the column on one side, as a stop has (below it in
// the vertical forms, above it where set upright). White after another mark
// is that mark's cell: the dot of a う after a comma stands no further apart
// than after a kana.
bool a_stops_blot(const CharRect& box, const std::vector<InkSegment>& segments, int cross) {
  const auto small = [&](const CharRect& r) { return std::max(r.width(), r.height()) < kStopBlotShare * cross; };
  if (!small(box)) return false;
  int before = kNoInk, after = kNoInk;
  const InkSegment* above = nullptr;
  for (const InkSegment& seg : segments) {
    if (seg.rect.bottom < box.top && box.top - seg.rect.bottom - 1 < before) {
      before = box.top - seg.rect.bottom - 1;
      above = &seg;
    }
    if (seg.rect.top > box.bottom) after = std::min(after, seg.rect.top - box.bottom - 1);
  }
  if (above != nullptr && small(above->rect)) before = 0;
  return std::max(before, after) >= kStopWhiteShare * cross;
}

}  // namespace

void place_symbols_on_lone_blots(LineDirection direction, int cross, const std::vector<InkSegment>& segments,
                                 const std::vector<CellResult>& results, std::vector<CharRect>& boxes,
                                 std::vector<bool>& placed) {
  if (direction != LineDirection::Vertical || cross <= 0) return;
  const int n = static_cast<int>(std::min(boxes.size(), results.size()));
  for (const InkSegment& seg : segments) {
    int prior = -1, next = n;  // the placed symbols on either side of the blot
    bool taken = false;
    for (int i = 0; i < n && !taken; ++i) {
      if (!placed[static_cast<std::size_t>(i)]) continue;
      const CharRect& b = boxes[static_cast<std::size_t>(i)];
      if (b.top <= seg.rect.bottom && b.bottom >= seg.rect.top) taken = true;
      else if (b.bottom < seg.rect.top) prior = i;
      else if (next == n) next = i;
    }
    if (taken || !a_stops_blot(seg.rect, segments, cross)) continue;
    for (int i = prior + 1; i < next; ++i) {
      const std::uint16_t code = results[static_cast<std::size_t>(i)].count > 0 ? results[static_cast<std::size_t>(i)].best() : 0;
      if (placed[static_cast<std::size_t>(i)] || !(told_by_the_ink(code) || code == kFullStop))
        continue;
      boxes[static_cast<std::size_t>(i)] = seg.rect;
      placed[static_cast<std::size_t>(i)] = true;
      break;
    }
  }
}

namespace {

// Whether the ink in `box` is a full stop's ring: it encloses paper, or
// goes round an empty middle where the page's turn broke it open.
bool a_ring(const EngineImage& image, const CharRect& box) {
  return encloses_paper(image, box) || goes_round(image, box);
}

// The stop whose blot `box` is (a full stop where it is a ring), its
// reading `read` kept among the choices.
CellResult stop_on_its_blot(const EngineImage& image, const CharRect& box, const CellResult& read, int distance) {
  CellResult stop;
  addCandidate(stop, a_ring(image, box) ? kFullStop : kComma);
  for (int k = 0; k < read.count; ++k) addCandidate(stop, read.candidates[k]);
  setDistance(stop, distance);
  return stop;
}

}  // namespace

void read_stops_by_their_ink(const EngineImage& image, LineDirection direction, int cross,
                             const std::vector<InkSegment>& segments, const std::vector<CharRect>& boxes,
                             const std::vector<bool>& placed, std::vector<CellResult>& results) {
  if (direction != LineDirection::Vertical || cross <= 0) return;
  for (std::size_t i = 0; i < boxes.size() && i < results.size(); ++i) {
    const CharRect& box = boxes[i];
    if (!placed[i] || results[i].count == 0) continue;
    const bool told = told_by_the_ink(results[i].best());
    if (!told && !ring_read_as_small_kana(results[i].best())) continue;
    if (!a_stops_blot(box, segments, cross)) continue;
    if (told || a_ring(image, box)) results[i] = stop_on_its_blot(image, box, results[i], results[i].distance);
  }
}

void read_lone_blot_by_its_ink(const EngineImage& image, LineDirection direction, int cross,
                               const std::vector<InkSegment>& segments, const CharRect& cell, CellResult& alone) {
  if (direction != LineDirection::Vertical || cross <= 0) return;
  if (alone.count > 0 && !told_by_the_ink(alone.best())) return;
  if (!a_stops_blot(cell, segments, cross)) return;
  alone = stop_on_its_blot(image, cell, alone, alone.count > 0 ? alone.distance : kStopByInkDistance);
}

std::vector<RecognizedChar> opinions_the_ink_allows(std::vector<RecognizedChar> other, LineDirection direction,
                                                    int cross) {
  if (direction == LineDirection::Horizontal) return other;
  // Alone in the reduced stretch, a symbol the model makes up on a stop's
  // blot has no stop beside it to take the blot (the first reading gave
  // 。 and e, and e was left off the blot for its size): only a letter, kana
  // or kanji that its ink is large enough for is an opinion.
  std::erase_if(other, [&](const RecognizedChar& o) {
    const double least = o.result.count > 0 ? least_size(o.result.best()) : 0.0;
    return least > 0 && std::max(o.rect.width(), o.rect.height()) < least * cross;
  });
  return other;
}

namespace {

// A date's unit of the first reading stretched over the ink of a figure
// after it, where the reduced stretch reads the unit on its own ink and a
// sure digit on the rest: the first reading dropped that figure (6月21日
// read 6月2日, 月 over the 2 and the 2 on the 1).
void take_figures_a_unit_was_stretched_over(std::vector<RecognizedChar>& line,
                                            const std::vector<RecognizedChar>& other) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A copy: the line grows under it.
    const RecognizedChar mine = line[i];
    if (!is_date_unit(mine.result.best())) continue;
    for (std::size_t j = 0; j + 1 < other.size(); ++j) {
      const RecognizedChar &unit = other[j], &figure = other[j + 1];
      if (unit.result.best() != mine.result.best() || !(unite(unit.rect, figure.rect) == mine.rect) ||
          !digitCode(figure.result.best()) || figure.result.distance > kSecondOpinionDistance)
        continue;
      line[i] = unit;
      line.insert(line.begin() + static_cast<std::ptrdiff_t>(i) + 1, figure);
      break;
    }
  }
}

}  // namespace

void take_second_opinion(std::vector<RecognizedChar>& line, const std::vector<RecognizedChar>& other) {
  take_stretches_read_in_step(line, other);
  take_figures_a_unit_was_stretched_over(line, other);
  // The reduced stretch now and then gives a kanji twice running, or the
  // sure kanji beside an unsure symbol once more on the unsure symbol's ink
  // (白く as 白白): a kanji is not written twice running in Japanese text (々
  // stands for the repeat), so such a copy is no opinion. An unsure
  // neighbour may itself be read otherwise.
  const auto twice = [](const std::vector<RecognizedChar>& symbols, std::size_t at, std::uint16_t code,
                        int sure) {
    const auto same = [&](std::size_t q) {
      return symbols[q].result.best() == code && symbols[q].result.distance <= sure;
    };
    return (at > 0 && same(at - 1)) || (at + 1 < symbols.size() && same(at + 1));
  };
  // Reduced, a kanji loses the detail that sets it apart, and the model
  // then gives what is left as a kana and the kanji itself as a symbol too
  // many (添 as 添 び, the び placed on the ink): a kana is taken for a
  // kanji only where the reduced stretch reads that kanji beside it, as it
  // does where the first reading was one character off.
  const auto kanji_beside = [&](std::size_t at, std::uint16_t kanji_code) {
    return (at > 0 && other[at - 1].result.best() == kanji_code) ||
           (at + 1 < other.size() && other[at + 1].result.best() == kanji_code);
  };
  const auto is_kanji = [](std::uint16_t c) { return kindOfCode(c) == kKindKanji && !isBarLike(c); };
  for (std::size_t j = 0; j < other.size(); ++j) {
    const RecognizedChar& o = other[j];
    const std::uint16_t code = o.result.best();
    const bool kanji = is_kanji(code);
    const bool hiragana = kindOfCode(code) == kKindHiragana;
    if (kanji && twice(other, j, code, kNoReadingDistance)) continue;
    for (std::size_t i = 0; i < line.size(); ++i) {
      RecognizedChar& mine = line[i];
      if (!(mine.rect == o.rect) || mine.result.distance <= kSecondOpinionDistance ||
          o.result.distance >= mine.result.distance || (kanji && twice(line, i, code, kSecondOpinionDistance)))
        continue;
      if (hiragana && is_kanji(mine.result.best()) && !kanji_beside(j, mine.result.best())) continue;
      CellResult merged = o.result;
      for (int k = 0; k < mine.result.count; ++k) addCandidate(merged, mine.result.candidates[k]);
      mine.result = merged;
    }
  }
}

namespace {

// Whether preferDigitsAmongDigits could change the line, were the
// alternatives there: a stroke beside a digit, or alone.
template <typename Symbols>
bool strokeBesideDigit(const Symbols& symbols) {
  const std::size_t n = symbols.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!strokeLike(symbols[i].result.best())) continue;
    if (n == 1 || (i > 0 && digitCode(symbols[i - 1].result.best())) ||
        (i + 1 < n && digitCode(symbols[i + 1].result.best())))
      return true;
  }
  return false;
}

// A caller's rectangle (left, top, right, bottom as 32-bit values, in any
// corner order) as an ordered page rectangle, each value held to 16 bits.
CharRect callerRect(const std::int32_t rect[4]) {
  auto clamp16 = [](std::int32_t v) { return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767)); };
  return CharRect{clamp16(std::min(rect[0], rect[2])), clamp16(std::min(rect[1], rect[3])),
                  clamp16(std::max(rect[0], rect[2])), clamp16(std::max(rect[1], rect[3]))};
}

// `taken` first, then the symbol's own readings as alternatives.
void take_reading(RecognizedChar& c, std::uint16_t taken, const CellResult& alone) {
  CellResult merged = alone;
  merged.count = 1;
  merged.candidates[0] = taken;
  for (int i = 0; i < c.result.count; ++i) addCandidate(merged, c.result.candidates[i]);
  c.result = merged;
}

// The reading of a character's ink alone put before the line's reading of it.
void take_alone_reading(RecognizedChar& c, const CellResult& alone) {
  CellResult merged = alone;
  for (int i = 0; i < c.result.count; ++i) addCandidate(merged, c.result.candidates[i]);
  c.result = merged;
}

// `code` as the one reading of a piece whose ink says what it is.
void settle(CellResult& r, std::uint16_t code) {
  r.candidates[0] = code;
  r.count = 1;
  r.certainty = 1;
  setDistance(r, kSecondOpinionDistance);
}

// The digits that stand next to symbol `k` of `line` on either side, up to the
// first symbol that is no digit.
int digits_around(const std::vector<RecognizedChar>& line, std::size_t k) {
  int digits = 0;
  for (std::size_t j = k + 1; j < line.size() && digitCode(line[j].result.best()); ++j) ++digits;
  for (std::size_t j = k; j > 0 && digitCode(line[j - 1].result.best()); --j) ++digits;
  return digits;
}

}  // namespace

TesseractJapaneseEngine::TesseractJapaneseEngine(ReadingMode mode, DataSearch search)
    : mode_(mode), search_(search) {}
TesseractJapaneseEngine::~TesseractJapaneseEngine() = default;

std::int16_t TesseractJapaneseEngine::loadDictionaries(const DictionaryPaths& paths) {
  const std::string dictionaryFolder = platform::parentPath(paths[kDictRed]);
  const std::string preferred =
      dictionaryFolder.empty() ? std::string() : platform::joinPath(dictionaryFolder, "tessdata");
  const bool only = search_ == DataSearch::DictionaryFolderOnly;
  const std::string jpn = findLanguageData(preferred, "jpn", only);
  const std::string jpnVert = findLanguageData(preferred, "jpn_vert", only);
  if (jpn.empty() || jpnVert.empty()) {
    close();
    return kEngineRefused;
  }
  if (!horizontal_.isOpen() && !horizontal_.open(jpn, "jpn")) {
    close();
    return kEngineRefused;
  }
  if (!vertical_.isOpen() && !vertical_.open(jpnVert, "jpn_vert")) {
    close();
    return kEngineRefused;
  }
  learningDataPath_ = paths[kDictLearning];
  learningIndexPath_ = paths[kDictLearningIndex];
  // Damaged learning files leave no patterns; the control rewrites them from
  // its pattern file and merges them again.
  patterns_.load(learningDataPath_, learningIndexPath_);
  fieldLines_.clear();
  currentLine_ = -1;
  loaded_ = true;
  return kEngineDone;
}

void TesseractJapaneseEngine::close() {
  horizontal_.close();
  vertical_.close();
  patterns_.clear();
  fieldLines_.clear();
  patternCells_.clear();
  currentLine_ = -1;
  loaded_ = false;
}

void TesseractJapaneseEngine::beginPage() {
  horizontal_.forgetReadings();
  vertical_.forgetReadings();
}

std::int16_t TesseractJapaneseEngine::setFieldParams(std::uint16_t kindMask, std::uint16_t,
                                                     std::uint32_t) {
  if (!loaded_) return kEngineRefused;
  kindMask_ = (kindMask & kAllKinds) == kAllKinds ? 0 : static_cast<std::uint16_t>(kindMask & kAllKinds);
  fieldLines_.clear();
  patternCells_.clear();
  currentLine_ = -1;
  return kEngineDone;
}

namespace {

// Whether the number after symbol `k` (its digits and separators) has a
// piece of ink as tall as its digits for each of them and one more, from
// `left` on: the symbol at `k` then stands on ink of its own.
bool stands_a_piece_before_its_digits(const std::vector<RecognizedChar>& characters, std::size_t k, int left,
                                      const std::vector<CharRect>& ink) {
  int digits = 0, height = 0, right = left;
  for (std::size_t j = k + 1; j < characters.size(); ++j) {
    const std::uint16_t code = characters[j].result.best();
    if (digitCode(code)) {
      ++digits;
      height = std::max(height, characters[j].rect.height());
    } else if (!is_separator(code)) {
      break;
    }
    right = std::max<int>(right, characters[j].rect.right);
  }
  const auto pieces = std::count_if(ink.begin(), ink.end(), [&](const CharRect& piece) {
    const int middle = (piece.left + piece.right) / 2;
    return middle >= left && middle <= right && 5 * piece.height() >= 4 * height;
  });
  return digits > 0 && pieces > digits;
}

// The dust of a line (kDustPercent).
std::vector<CharRect> line_dust(const EngineImage& image, const CharRect& rect, LineDirection direction) {
  const int cross = acrossLine(rect, direction).length();
  const int dust_size = std::min(cross * kDustPercent / 100, image.dpi * kDustMicrons / 25400);
  return dust_specks(image, rect, dust_size, std::max(2, cross * kDustGapPercent / 100));
}

// The runs of ink of a horizontal line less its dust: a speck above a
// comma made it as tall as the digits.
std::vector<InkSegment> type_runs(const EngineImage& image, const CharRect& rect) {
  return without_dust(image, inkSegments(image, rect, LineDirection::Horizontal),
                      line_dust(image, rect, LineDirection::Horizontal), LineDirection::Horizontal);
}

// The runs of ink of a horizontal line less its dust, found the first time
// a step asks for them and kept in `ink`.
const std::vector<CharRect>& lineInk(const EngineImage& image, const CharRect& rect, std::vector<CharRect>& ink) {
  if (ink.empty())
    for (const InkSegment& segment : type_runs(image, rect)) ink.push_back(segment.rect);
  return ink;
}

// Puts in `line` the separators its reading dropped where `ink` shows one
// (separators_no_symbol_took); returns how many went in before symbol `k`.
std::size_t put_dropped_separators(std::vector<RecognizedChar>& line, const std::vector<CharRect>& ink,
                                   std::size_t k = 0) {
  const std::vector<DroppedSeparator> dropped = separators_no_symbol_took(line, ink);
  std::size_t before_k = 0;
  // From the last, so that the places of the earlier ones hold.
  for (auto separator = dropped.rbegin(); separator != dropped.rend(); ++separator) {
    RecognizedChar c{separator->ink, {}};
    settle(c.result, separator->code);
    line.insert(line.begin() + static_cast<long>(separator->before), c);
    if (separator->before <= k) ++before_k;
  }
  return before_k;
}

// The pieces of ink of a horizontal line apart along it, found the first
// time a step asks for them and kept in `ink`: a yen sign that abuts its
// digit with no white column between them is still a piece of its own.
const std::vector<CharRect>& lineInkApart(const EngineImage& image, const CharRect& rect,
                                          std::vector<CharRect>& ink) {
  if (ink.empty())
    for (const InkSegment& segment : inkSegments(image, rect, LineDirection::Horizontal))
      for (const CharRect& piece : pieces_side_by_side(image, segment.rect)) ink.push_back(piece);
  return ink;
}

// Whether a line is light type on a dark band: ink over half its box, and
// the box's edges ink nearly all round. Heavy type set tight in its box (a
// table's heading in M+ 1 Medium) covers half of it too, but its edges are
// paper but where strokes reach them: read with ink and paper swapped, 数量
// came out as 障柚 and 単価 as 部.
bool on_a_dark_band(const EngineImage& image, const CharRect& rect) {
  if (2 * inkPixels(image, rect) <= static_cast<long>(rect.width()) * rect.height()) return false;
  long edge = 0, inked = 0;
  const auto count = [&](int x, int y) {
    ++edge;
    inked += inkAt(image, x, y) ? 1 : 0;
  };
  for (int x = rect.left; x <= rect.right; ++x) {
    count(x, rect.top);
    count(x, rect.bottom);
  }
  for (int y = rect.top + 1; y < rect.bottom; ++y) {
    count(rect.left, y);
    count(rect.right, y);
  }
  return 4 * inked >= 3 * edge;
}

}  // namespace

std::int16_t TesseractJapaneseEngine::beginLine(const EngineImage& image, const CharRect& line,
                                                LineDirection direction) {
  if (!loaded_) return kEngineRefused;
  currentDirection_ = direction;
  currentLine_ = -1;
  if (mode_ != ReadingMode::LineContext || !image.bits) return kEngineDone;
  const CharRect rect = clipToImage(image, line);
  if (rect.empty()) return kEngineDone;
  for (std::size_t i = 0; i < fieldLines_.size(); ++i)
    if (fieldLines_[i].bits == image.bits && fieldLines_[i].rect == rect &&
        fieldLines_[i].direction == direction) {
      currentLine_ = static_cast<int>(i);
      return kEngineDone;
    }
  LineReading reading{image.bits, rect, direction, {}, {}};
  if (direction == LineDirection::Vertical) reading.columnInk = inkSegments(image, rect, direction);
  // Light type on a dark band (a heading in a bar) is read from a copy of
  // the band with ink and paper swapped: the model reads dark on light, and
  // the characters are then runs of ink apart.
  const bool dark = on_a_dark_band(image, rect);
  const TurnedPiece turned = dark ? turnedPiece(image, rect, kLineBorder) : TurnedPiece{};
  const EngineImage& source = dark ? turned.image : image;
  const CharRect readRect = dark ? turned.rect : rect;
  reading.symbols = readLineWithOpinions(source, readRect, direction);
  if (!dark && direction == LineDirection::Horizontal) readShortLineInContext(image, rect, reading.symbols);
  if (dark)
    for (LineSymbol& s : reading.symbols) {
      s.rect.left = static_cast<std::int16_t>(s.rect.left + turned.dx);
      s.rect.right = static_cast<std::int16_t>(s.rect.right + turned.dx);
      s.rect.top = static_cast<std::int16_t>(s.rect.top + turned.dy);
      s.rect.bottom = static_cast<std::int16_t>(s.rect.bottom + turned.dy);
    }
  std::vector<CellResult> results;
  for (const LineSymbol& symbol : reading.symbols) results.push_back(symbol.result);
  preferDigitsAmongDigits(results);
  std::vector<RecognizedChar> characters;
  for (std::size_t i = 0; i < results.size(); ++i) characters.push_back({reading.symbols[i].rect, results[i]});
  if (!dark && direction == LineDirection::Horizontal) join_kanji_parts_read_as_digits(image, characters);
  if (!dark && direction == LineDirection::Horizontal) {
    read_digits_out_of_context(image, rect, characters);
    // A symbol the model gave for part of a kanji (＄ on the left of 年,
    // whose box it cut short) may read as a digit alone: that kanji's part
    // all the same.
    join_kanji_parts_read_as_digits(image, characters);
  }
  if (!dark && direction == LineDirection::Horizontal) read_digit_pairs_read_as_one(image, rect, characters);
  if (!dark && direction == LineDirection::Horizontal) read_digits_inside_date_units(image, rect, characters);
  if (!dark && direction == LineDirection::Horizontal) read_leading_digits_too_wide(image, rect, characters);
  if (!dark && direction == LineDirection::Horizontal) read_yen_signs_read_as_kanji(image, rect, characters);
  if (!dark && direction == LineDirection::Horizontal) read_digits_taken_for_signs(image, rect, characters);
  if (!dark && direction == LineDirection::Horizontal) read_digits_joined_with_separators(image, characters);
  if (!dark && direction == LineDirection::Horizontal) read_amounts_piece_by_piece(image, rect, characters);
  if (!dark && direction == LineDirection::Horizontal) read_digits_broken_in_two(image, characters);
  if (!dark && direction == LineDirection::Horizontal) read_digits_inside_closing_dashes(image, rect, characters);
  // A table's rule through the line parts two cells: no symbol of either.
  if (!dark && direction == LineDirection::Horizontal)
    for (const std::size_t k : rules_read_as_symbols(characters, image, rect)) settle(characters[k].result, kFullWidthBlank);
  mendNumbers(characters, direction, dark ? nullptr : &image);
  if (!dark && direction == LineDirection::Horizontal) read_digits_the_ink_denies(image, characters);
  // A leading digit the line's context read as a sign: its ink alone says
  // more, and a digit it shows makes the amount whole again.
  bool leadingTaken = false;
  std::vector<CharRect> ink;
  if (!dark && direction == LineDirection::Horizontal)
    for (const std::size_t k : leading_digits_read_as_other(characters)) {
      // The box the line gives a stop reaches over the line: only ink of
      // its own as tall as the digit after it is a digit's.
      if (is_separator(characters[k].result.best()) &&
          !holds_digit_tall_piece(characters[k].rect, characters[k + 1].rect.height(), lineInk(image, rect, ink)))
        continue;
      const CellResult alone = readAlone(image, characters[k].rect, direction, true);
      if (alone.count == 0) continue;
      if ((kindOfCode(alone.best()) & kKindDigit) != 0) {
        take_alone_reading(characters[k], alone);
        leadingTaken = true;
        continue;
      }
      constexpr std::uint16_t kOne = 0x8250;  // １
      // A stop on a stem of its own as tall as the digits, read alone as no
      // digit (a worn Gothic 1, a pinhole in its stem, read as 。): no stop
      // stands that high, and the stem is a 1's where the ink allows one.
      // Its box may reach over the digits beside it, whose stems are theirs,
      // and the boxes may be shifted off their symbols: the stop's label is
      // one more only where the number has one more piece of ink than
      // digits.
      const CharRect own = box_off_neighbours(characters, k);
      if (is_separator(characters[k].result.best()) && !own.empty() &&
          holds_upright_stroke(image, own, 4 * characters[k + 1].rect.height() / 5) &&
          ink_allows_digit(image, own, kOne) && stands_a_piece_before_its_digits(characters, k, own.left,
                                                                                 lineInk(image, rect, ink))) {
        take_reading(characters[k], kOne, alone);
        leadingTaken = true;
        continue;
      }
      // A closing bracket or upright letter, alone too (a Mincho 1 as ］),
      // where a 1 keeps the amount's digits grouped by thousands: none of
      // them leads an amount, and the place says 1. An opening bracket may.
      if (digit_looking_like(characters[k].result.best()) == kOne && digit_looking_like(alone.best()) == kOne &&
          one_leading_keeps_thousands(characters, k) && ink_allows_digit(image, characters[k].rect, kOne)) {
        take_reading(characters[k], kOne, alone);
        leadingTaken = true;
        continue;
      }
      // A kana a digit looks like (5 as ら), with a digit among the choices
      // of its ink read alone: the place says the digit.
      if (!is_digit_like_kana(characters[k].result.best())) continue;
      for (int a = 1; a < alone.count; ++a)
        if (digitCode(alone.candidates[a]) && ink_allows_digit(image, characters[k].rect, alone.candidates[a])) {
          take_reading(characters[k], alone.candidates[a], alone);
          break;
        }
    }
  // The amount a leading digit made whole takes its signs and separators.
  if (leadingTaken) mendNumbers(characters, direction, &image);
  if (direction == LineDirection::Vertical) mendColumnForms(characters, rect);
  if (!dark && direction == LineDirection::Horizontal) read_letters_read_as_brackets(image, characters);
  if (!dark && direction == LineDirection::Horizontal) read_digits_read_as_wide_bars(image, characters);
  if (!dark) mendSoundMarks(characters, image);
  if (direction == LineDirection::Horizontal) small_letters_read_as_capitals(characters);
  reading.symbols.clear();
  for (const RecognizedChar& c : characters) reading.symbols.push_back(LineSymbol{c.rect, c.result});
  fieldLines_.push_back(std::move(reading));
  currentLine_ = static_cast<int>(fieldLines_.size()) - 1;
  return kEngineDone;
}

namespace {

// Whether a line's first reading is the one without Tesseract's word
// finding: a long horizontal line whose symbols no kind mask chooses among
// (readLineWithOpinions).
bool first_reading_is_raw(const CharRect& rect, LineDirection direction, bool alternatives) {
  return direction == LineDirection::Horizontal && !alternatives &&
         alongLine(rect, direction).length() >= kOnePassHeights * acrossLine(rect, direction).length();
}

std::vector<RecognizedChar> symbols_as_chars(const std::vector<TesseractJapaneseEngine::LineSymbol>& line) {
  std::vector<RecognizedChar> out;
  for (const auto& s : line) out.push_back({s.rect, s.result});
  return out;
}

void take_chars(std::vector<TesseractJapaneseEngine::LineSymbol>& line, const std::vector<RecognizedChar>& chars) {
  line.clear();
  for (const RecognizedChar& c : chars) line.push_back({c.rect, c.result});
}

}  // namespace

std::vector<RecognizedChar> TesseractJapaneseEngine::glanceAtLine(const EngineImage& image, const CharRect& line) {
  if (!loaded_ || mode_ != ReadingMode::LineContext || !image.bits) return {};
  const CharRect rect = clipToImage(image, line);
  // Light type on a dark band is read only from its turned copy (beginLine).
  if (rect.empty() || on_a_dark_band(image, rect)) return {};
  constexpr LineDirection kAlong = LineDirection::Horizontal;
  const bool alternatives = kindMask_ != 0;
  const int scale = enlargementFor(acrossLine(rect, kAlong).length(), kJapaneseLineCrossPixels);
  return symbols_as_chars(readLineOnce(image, rect, kAlong, inkSegments(image, rect, kAlong), scale, 1.0, alternatives,
                                       kLineBorder, first_reading_is_raw(rect, kAlong, alternatives)));
}

std::vector<TesseractJapaneseEngine::LineSymbol> TesseractJapaneseEngine::readLineWithOpinions(
    const EngineImage& image, const CharRect& rect, LineDirection direction) {
  const int cross = acrossLine(rect, direction).length();
  const std::vector<InkSegment> segments = inkSegments(image, rect, direction);
  const int scale = enlargementFor(cross, kJapaneseLineCrossPixels);
  // The model's alternatives cost further decodings of the line: they are
  // asked for when a kind mask will choose among them, or when the best
  // reading shows a symbol that the digit check may replace by one of them.
  const bool alternatives = kindMask_ != 0;
  std::vector<LineSymbol> symbols, whole;
  bool whole_read = false, one_pass = false;
  if (first_reading_is_raw(rect, direction, alternatives)) {
    whole = readLineOnce(image, rect, direction, segments, scale, 1.0, alternatives, kLineBorder, true);
    whole_read = true;
    one_pass = !whole.empty() && least_sure(whole) <= kSecondOpinionDistance;
  }
  if (one_pass) symbols = std::move(whole);
  else symbols = readLineOnce(image, rect, direction, segments, scale, 1.0, alternatives, kLineBorder);
  // Tesseract's word finding now and then gives up on a whole line of ink
  // (a form's total line in some Mincho faces) and the line is then read
  // cell by cell, out of context; the line read as it is has its words.
  const bool raw = one_pass || (symbols.empty() && !segments.empty() && direction == LineDirection::Horizontal);
  if (raw && !one_pass)
    symbols = whole_read ? std::move(whole)
                         : readLineOnce(image, rect, direction, segments, scale, 1.0, alternatives, kLineBorder, true);
  if (!alternatives && strokeBesideDigit(symbols))
    symbols = readLineOnce(image, rect, direction, segments, scale, 1.0, true, kLineBorder, raw);
  if (direction == LineDirection::Horizontal && least_sure(symbols) > kOtherCropDistance) {
    const int border = std::max(2, cross * kOtherCropBorderPercent / 100);
    std::vector<LineSymbol> other = readLineOnce(image, rect, direction, segments, scale, 1.0,
                                                 alternatives || strokeBesideDigit(symbols), border, raw);
    if (wider_border_reading_wins(symbols_as_chars(symbols), symbols_as_chars(other))) symbols = std::move(other);
  }
  // Unsure symbols get a second opinion from the line reduced: the model
  // misreads some rare kanji at one size and not at another. Only a stretch
  // of the line around each unsure symbol is read again, enough for the
  // model's context; reading the whole line again cost more than the first
  // reading.
  for (const CharRect& window : secondOpinionWindows(symbols, rect, direction, segments)) {
    std::vector<InkSegment> inside;
    for (const InkSegment& seg : segments)
      if (overlap(alongLine(seg.rect, direction), alongLine(window, direction)) > 0) inside.push_back(seg);
    for (double reduction : kSecondOpinionScales) {
      std::vector<RecognizedChar> line = symbols_as_chars(symbols);
      take_second_opinion(line, opinions_the_ink_allows(
                                    symbols_as_chars(readLineOnce(image, window, direction, inside, scale, reduction,
                                                                  alternatives || kindMask_ != 0, kLineBorder, raw)),
                                    direction, cross));
      take_chars(symbols, line);
    }
  }
  return symbols;
}

namespace {

// A reading alone of ink that stands where a digit does, as the digit it
// shows: its best when that is a digit, else the digit among the
// alternatives of a stroke (1 read as ］); nothing when it shows none.
std::optional<CellResult> as_digit(const CellResult& alone) {
  if (alone.count == 0) return std::nullopt;
  if (digitCode(alone.best())) return alone;
  if (!strokeLike(alone.best())) return std::nullopt;
  for (int k = 1; k < alone.count; ++k)
    if (digitCode(alone.candidates[k])) {
      CellResult r = alone;
      std::rotate(r.candidates, r.candidates + k, r.candidates + k + 1);
      return r;
    }
  return std::nullopt;
}

// How sure a digit read among those its ink allows must be (confidence 70).
constexpr int kAllowedDigitDistance = 1600;

// The digit a reading of a pair of digits gives over `piece`: read at
// `distance` or surer and allowed by the piece's ink; `denied` where such a
// digit there was one the ink rules out.
struct PairDigit {
  std::uint16_t code = 0;
  CellResult result{};
  bool denied = false;
};
// Whether a symbol's box `symbol` lies over most of `piece` along a
// horizontal line.
bool lies_over(const CharRect& symbol, const CharRect& piece) {
  return overlap(alongLine(symbol, LineDirection::Horizontal), alongLine(piece, LineDirection::Horizontal)) >=
         kFillShare * piece.width();
}

PairDigit pair_digit_over(const EngineImage& image, const std::vector<TesseractJapaneseEngine::LineSymbol>& number,
                          const CharRect& piece, int distance = kSureDigitDistance) {
  PairDigit out;
  for (const auto& s : number) {
    if (!lies_over(s.rect, piece) || !digitCode(s.result.best()) || s.result.distance > distance) continue;
    if (!ink_allows_digit(image, piece, s.result.best())) {
      out.denied = true;
      continue;
    }
    out.code = s.result.best();
    out.result = s.result;
  }
  return out;
}

// The reading of the last of `symbols` that lies over most of `piece` along
// a horizontal line; none where no symbol does.
std::optional<CellResult> reading_over(const std::vector<TesseractJapaneseEngine::LineSymbol>& symbols,
                                       const CharRect& piece) {
  std::optional<CellResult> out;
  for (const auto& s : symbols)
    if (lies_over(s.rect, piece)) out = s.result;
  return out;
}

// The digits of `mask` (bit d for d), as the characters 0-9 a reading may
// be held to.
std::string digit_characters(std::uint16_t mask) {
  std::string digits;
  for (int d = 0; d < 10; ++d)
    if ((mask & (1u << d)) != 0) digits += static_cast<char>('0' + d);
  return digits;
}

// The digits that the ink of any of `boxes` allows, as digit_characters.
std::string digits_the_ink_allows(const EngineImage& image, const std::vector<CharRect>& boxes) {
  std::uint16_t mask = 0;
  for (int d = 0; d < 10; ++d)
    if (std::any_of(boxes.begin(), boxes.end(), [&](const CharRect& box) {
          return ink_allows_digit(image, box, static_cast<std::uint16_t>(0x824F + d));
        }))
      mask = static_cast<std::uint16_t>(mask | (1u << d));
  return digit_characters(mask);
}

// Of ink read alone, the digit the model ranks first among its choices (past
// a stroke or hook it gave as its best), when the reading is sure; 0 when
// no digit is among the choices. The caller still asks the ink: when it
// rules out the digit ranked first, the model holds to what the ink
// denies, and a digit taken against both would be a guess.
std::uint16_t ranked_digit(const CellResult& alone) {
  if (alone.count == 0 || alone.distance > kSureDigitDistance) return 0;
  for (int k = 0; k < alone.count; ++k) {
    const std::uint16_t code = alone.candidates[k];
    if (digitCode(code)) return code;
    if (k == 0 && !strokeLike(code)) return 0;
  }
  return 0;
}

}  // namespace

void TesseractJapaneseEngine::read_digits_out_of_context(const EngineImage& image, const CharRect& rect,
                                                         std::vector<RecognizedChar>& characters) {
  std::vector<CharRect> ink;
  for (const std::size_t k : digits_read_as_other_inside_numbers(characters)) {
    // The box the line gives a separator spans the line and reaches into
    // its neighbours: only a piece of ink of its own as tall as a digit
    // makes it a misread digit.
    if (is_separator(characters[k].result.best()) &&
        !holds_digit_tall_piece(characters[k].rect, characters[k - 1].rect.height(), lineInk(image, rect, ink)))
      continue;
    const CellResult alone = readAlone(image, characters[k].rect, LineDirection::Horizontal, true);
    const std::optional<CellResult> digit = as_digit(alone);
    if (!digit) {
      // Alone too the ink reads as letters: the last figure of a date's
      // number (２０２０年), or a figure among four digits or more, is the
      // digit the first of them looks like (Ｄ for 0), when the ink allows.
      // Among fewer digits a letter may be a code's own (4G3), and stays.
      const bool beforeUnit = k + 1 < characters.size() && is_date_unit(characters[k + 1].result.best());
      if (!beforeUnit && digits_around(characters, k) < 4) continue;
      for (int a = 0; a < alone.count; ++a)
        if (const std::uint16_t look = digit_looking_like(alone.candidates[a]);
            look != 0 && ink_allows_digit(image, characters[k].rect, look)) {
          take_reading(characters[k], look, alone);
          break;
        }
      continue;
    }
    CellResult merged = *digit;
    for (int i = 0; i < characters[k].result.count; ++i) addCandidate(merged, characters[k].result.candidates[i]);
    characters[k].result = merged;
  }
  // Most lines hold no number: they need not be cut into ink again.
  if (std::none_of(characters.begin(), characters.end(),
                   [](const RecognizedChar& c) { return digitCode(c.result.best()); }))
    return;
  const std::vector<std::size_t> dropped = ink_dropped_beside_digits(characters, lineInk(image, rect, ink));
  // From the last, so that the places of the earlier ones hold.
  for (auto p = dropped.rbegin(); p != dropped.rend(); ++p) {
    const CharRect& piece = ink[*p];
    const auto next = std::find_if(characters.begin(), characters.end(),
                                   [&](const RecognizedChar& c) { return c.rect.left > piece.right; });
    // The model reads the piece with the digits it follows (or leads) as a
    // line; alone, a Mincho 1 comes out as ］ with no digit among its
    // alternatives. Two 1s side by side are what the line lost one of.
    const std::size_t at = static_cast<std::size_t>(next - characters.begin());
    const bool after_digits = at > 0 && digitCode(characters[at - 1].result.best());
    const std::size_t from = after_digits ? at - std::min<std::size_t>(at, kDroppedDigitContext) : at;
    const std::size_t to = after_digits ? at : std::min(characters.size(), at + kDroppedDigitContext);
    if (from >= to) continue;
    CharRect window = rect;
    window.left = std::min(piece.left, characters[from].rect.left);
    window.right = std::max(piece.right, characters[to - 1].rect.right);
    const std::vector<InkSegment> inside = inkSegments(image, window, LineDirection::Horizontal);
    const auto read = readLineOnce(image, window, LineDirection::Horizontal, inside,
                                   enlargementFor(rect.height(), kJapaneseLineCrossPixels), 1.0, true, kLineBorder);
    const std::optional<CellResult> over = reading_over(read, piece);
    std::optional<CellResult> digit = over ? as_digit(*over) : std::nullopt;
    // With its neighbours the model may read the piece into one of them
    // again (the 7 of 7,449,750 into the 4 after it): a sure digit alone
    // that the ink allows stands.
    if (!digit) {
      const CellResult alone = readAlone(image, piece, LineDirection::Horizontal, true);
      if (alone.count > 0 && digitCode(alone.best()) && alone.distance <= kSureDigitDistance &&
          ink_allows_digit(image, piece, alone.best()))
        digit = alone;
    }
    if (!digit) continue;
    characters.insert(next, RecognizedChar{piece, *digit});
  }
}

void TesseractJapaneseEngine::read_digits_inside_date_units(const EngineImage& image, const CharRect& rect,
                                                            std::vector<RecognizedChar>& characters) {
  if (std::none_of(characters.begin(), characters.end(),
                   [](const RecognizedChar& c) { return is_date_unit(c.result.best()); }))
    return;
  std::vector<CharRect> ink;
  const std::vector<DigitInUnit> found = digits_inside_date_units(characters, lineInk(image, rect, ink));
  // From the last, so that the places of the earlier ones hold.
  for (auto f = found.rbegin(); f != found.rend(); ++f) {
    std::optional<CellResult> digit = digitReadAlone(image, f->digitInk);
    // A unit's own stroke standing apart is no digit the model is unsure of;
    // a 1 the model reads as no digit alone is one by its shape and place.
    if ((!digit || digit->distance > kSureDigitDistance) && one_stands_after_unit(image, characters, *f)) {
      digit = CellResult{};
      settle(*digit, kFullWidthOne);
    }
    if (!digit || digit->distance > kSureDigitDistance) continue;
    RecognizedChar& unit = characters[f->unit];
    unit.rect.left = f->unitInk.left;
    unit.rect.right = f->unitInk.right;
    characters.insert(characters.begin() + static_cast<long>(f->unit) + 1, RecognizedChar{f->digitInk, *digit});
  }
}

std::optional<CellResult> TesseractJapaneseEngine::digitReadAlone(const EngineImage& image, const CharRect& piece) {
  std::optional<CellResult> digit = as_digit(readAlone(image, piece, LineDirection::Horizontal, true));
  if (digit && !ink_allows_digit(image, piece, digit->best())) digit.reset();
  return digit;
}

void TesseractJapaneseEngine::read_leading_digits_too_wide(const EngineImage& image, const CharRect& rect,
                                                           std::vector<RecognizedChar>& characters) {
  constexpr std::uint16_t kYen = 0x818F;  // ￥
  std::vector<CharRect> ink;
  for (const std::size_t k : leading_digits_too_wide(characters)) {
    // Alone the model gives the yen sign of a face it knows less well as a
    // kanji (疾); no digit is as wide, so the amount keeps its digits.
    const CellResult alone = readAlone(image, characters[k].rect, LineDirection::Horizontal, true);
    if (alone.count == 0 || digitCode(alone.best())) continue;
    if (is_yen_like(alone.best()) || leads_with_a_yen_sign(image, characters, k, lineInkApart(image, rect, ink)))
      settle(characters[k].result, kYen);
    else
      take_alone_reading(characters[k], alone);
  }
}

void TesseractJapaneseEngine::read_yen_signs_read_as_kanji(const EngineImage& image, const CharRect& rect,
                                                           std::vector<RecognizedChar>& characters) {
  constexpr std::uint16_t kYen = 0x818F;  // ￥
  std::vector<CharRect> ink;
  for (const std::size_t k : kanji_leading_amounts(characters))
    if (leads_with_a_yen_sign(image, characters, k, lineInkApart(image, rect, ink))) settle(characters[k].result, kYen);
}

bool TesseractJapaneseEngine::leads_with_a_yen_sign(const EngineImage& image,
                                                    const std::vector<RecognizedChar>& characters, std::size_t k,
                                                    const std::vector<CharRect>& ink) {
  // A tight face's ¥1 read as one 1 reads alone as neither (｜ or キ): the
  // box holds what a yen sign's box holding a digit does, and read as an
  // amount's characters its two pieces are the sign and a digit. The digit
  // is for the yen sign's step to find.
  constexpr std::uint16_t kYen = 0x818F;  // ￥
  std::vector<RecognizedChar> asSign = characters;
  settle(asSign[k].result, kYen);
  for (const DigitInSign& found : digits_inside_yen_signs(asSign, ink)) {
    if (found.sign != k) continue;
    const CharRect& box = characters[k].rect;
    const std::vector<LineSymbol> read =
        readLineOnce(image, CharRect{found.signInk.left, box.top, found.digitInk.right, box.bottom},
                     LineDirection::Horizontal, {InkSegment{found.signInk}, InkSegment{found.digitInk}},
                     enlargementFor(box.height(), kJapaneseLineCrossPixels), 1.0, false, kLineBorder, false,
                     kDigitCharacters);
    // The two pieces alone may give the model nothing to read (Ume Hy
    // Gothic's ¥1): read with the amount after them, they are the sign and
    // a digit, or not.
    if (read.empty()) {
      const std::vector<LineSymbol> withAmount =
          readLeadWithNextSymbols(image, {found.signInk, found.digitInk}, characters, k + 1, kDigitCharacters);
      const std::optional<CellResult> sign = reading_over(withAmount, found.signInk);
      const std::optional<CellResult> digit = reading_over(withAmount, found.digitInk);
      return sign && is_yen_like(sign->best()) && digit && digitCode(digit->best());
    }
    if (!is_yen_like(read[0].result.best())) return false;
    // A face's digit the model knows less well is taken into the sign's
    // reading (¥2 read as one ＼); with the amount after it, it shows.
    return read.size() == 2 ? digitCode(read[1].result.best())
                            : digit_read_with_its_amount(image, characters, k, found.digitInk).has_value();
  }
  return false;
}

std::optional<CellResult> TesseractJapaneseEngine::digit_read_with_its_amount(
    const EngineImage& image, const std::vector<RecognizedChar>& characters, std::size_t sign,
    const CharRect& digit_ink) {
  std::size_t end = sign + 1;
  CharRect rect = digit_ink;
  while (end < characters.size() && !characters[end].rect.empty() &&
         (digitCode(characters[end].result.best()) || is_separator(characters[end].result.best()))) {
    const CharRect& r = characters[end++].rect;
    rect.top = std::min(rect.top, r.top);
    rect.bottom = std::max(rect.bottom, r.bottom);
    rect.right = std::max(rect.right, r.right);
  }
  if (end == sign + 1) return std::nullopt;
  const std::vector<LineSymbol> read =
      readLineOnce(image, rect, LineDirection::Horizontal, inkSegments(image, rect, LineDirection::Horizontal),
                   enlargementFor(rect.height(), kJapaneseLineCrossPixels), 1.0, true, kLineBorder, false,
                   kNumberCharacters);
  if (read.empty() || !digitCode(read[0].result.best()) || !ink_allows_digit(image, digit_ink, read[0].result.best()))
    return std::nullopt;
  // The separators are for the digit groups to mend (the line may have
  // dropped one); the digits must be the line's own.
  std::vector<std::uint16_t> mine, again;
  for (std::size_t j = sign + 1; j < end; ++j)
    if (digitCode(characters[j].result.best())) mine.push_back(characters[j].result.best());
  for (std::size_t j = 1; j < read.size(); ++j)
    if (!is_separator(read[j].result.best())) again.push_back(read[j].result.best());
  if (again != mine) return std::nullopt;
  return read[0].result;
}

std::vector<TesseractJapaneseEngine::LineSymbol> TesseractJapaneseEngine::readLeadWithNextSymbols(
    const EngineImage& image, const std::vector<CharRect>& lead, const std::vector<RecognizedChar>& characters,
    std::size_t next, const std::string& allowed) {
  // Enough of the amount for the model to see the lead as its digits.
  constexpr std::size_t kSymbolsRead = 5;
  std::vector<InkSegment> segments;
  CharRect span;
  for (const CharRect& piece : lead) {
    segments.push_back(InkSegment{piece});
    span = span.empty() ? piece : unite(span, piece);
  }
  for (std::size_t j = next; j < characters.size() && segments.size() < kSymbolsRead; ++j)
    if (const CharRect box = characters[j].rect.empty() ? CharRect{} : fit_rect_to_ink(image, characters[j].rect);
        !box.empty()) {
      segments.push_back(InkSegment{box});
      span = unite(span, box);
    }
  if (span.empty()) return {};
  return readLineOnce(image, span, LineDirection::Horizontal, segments,
                      enlargementFor(span.height(), kJapaneseLineCrossPixels), 1.0, false, kLineBorder, false, allowed);
}

std::optional<CellResult> TesseractJapaneseEngine::digit_read_before_next_symbols(
    const EngineImage& image, const CharRect& piece, const std::vector<RecognizedChar>& characters) {
  std::size_t next = 0;
  while (next < characters.size() && (characters[next].rect.empty() || characters[next].rect.left <= piece.right))
    ++next;
  if (next == characters.size()) return std::nullopt;
  const std::optional<CellResult> read =
      reading_over(readLeadWithNextSymbols(image, {piece}, characters, next, kDigitCharacters), piece);
  if (!read || !digitCode(read->best()) || read->distance > kSureDigitDistance ||
      !ink_allows_digit(image, piece, read->best()))
    return std::nullopt;
  return read;
}

void TesseractJapaneseEngine::read_digits_taken_for_signs(const EngineImage& image, const CharRect& rect,
                                                          std::vector<RecognizedChar>& characters) {
  // Only a 1 is read as a separator whole: its upright runs the digits'
  // height, where a worn comma's box stretched over a speck holds no stroke.
  constexpr std::uint16_t kOne = 0x8250;  // １
  for (const std::size_t k : separators_as_tall_as_digits(characters)) {
    // The stroke's own ink, off its neighbours' boxes that a stretched box
    // may reach over (the 1 after a comma).
    const CharRect box = box_off_neighbours(characters, k);
    const int height = digit_height_beside(characters, k);
    // Boxes shifted off their symbols (the comma's on the 1's ink, the 1's
    // on a speck) leave the labels right where the boxes are wrong.
    if (k + 1 < characters.size() && is_point_box(characters[k + 1].rect, height)) continue;
    if (!holds_upright_stroke(image, box, 4 * height / 5)) continue;
    const CellResult alone = readAlone(image, box, LineDirection::Horizontal, true);
    const std::optional<CellResult> digit = as_digit(alone);
    if (digit && digit->best() == kOne && ink_allows_digit(image, box, kOne)) take_reading(characters[k], kOne, *digit);
  }
  // Most lines hold no sign before an amount: their ink need not be cut.
  if (!holds_sign_before_amount(characters)) return;
  std::vector<CharRect> ink;
  const std::vector<DigitInSign> found = digits_inside_yen_signs(characters, lineInkApart(image, rect, ink));
  // From the last, so that the places of the earlier ones hold.
  for (auto f = found.rbegin(); f != found.rend(); ++f) {
    std::optional<CellResult> digit = digitReadAlone(image, f->digitInk);
    if (!digit) digit = digit_read_with_its_amount(image, characters, f->sign, f->digitInk);
    if (!digit) continue;
    RecognizedChar& sign = characters[f->sign];
    sign.rect.left = f->signInk.left;
    sign.rect.right = f->signInk.right;
    const RecognizedChar read{f->digitInk, *digit};
    // The digit read after the sign on a point's box is this one, its box
    // shifted onto the digit's ink with the sign's (¥1.3 for ¥13).
    const std::size_t next = f->sign + 1;
    if (next < characters.size() && digitCode(characters[next].result.best()) &&
        is_point_box(characters[next].rect, f->digitInk.height()))
      characters[next] = read;
    else
      characters.insert(characters.begin() + static_cast<long>(next), read);
  }
  // The sign's bars run into the digit: the piece cut is the sign and a
  // digit only where the two parts, read with the amount after them, read
  // so.
  const std::vector<DigitInSign> joined = digits_joined_to_yen_signs(characters, lineInkApart(image, rect, ink));
  for (auto f = joined.rbegin(); f != joined.rend(); ++f) {
    const CharRect digitInk = fit_rect_to_ink(image, f->digitInk), signInk = fit_rect_to_ink(image, f->signInk);
    if (digitInk.empty() || signInk.empty()) continue;
    const std::vector<LineSymbol> read =
        readLeadWithNextSymbols(image, {signInk, digitInk}, characters, f->sign + 1, kDigitCharacters);
    CellResult signRead = reading_over(read, signInk).value_or(CellResult{});
    std::optional<CellResult> digit = reading_over(read, digitInk);
    // The model may see the two parts, side by side, as one symbol again:
    // the sign is then read alone, as an amount's characters, and the digit
    // before the amount's next symbols without it.
    if (!is_yen_like(signRead.best()) || !digit || !digitCode(digit->best())) {
      signRead = reading_over(readLeadWithNextSymbols(image, {signInk}, {}, 0, kDigitCharacters), signInk)
                     .value_or(CellResult{});
      digit = reading_over(readLeadWithNextSymbols(image, {digitInk}, characters, f->sign + 1, kDigitCharacters),
                           digitInk);
      if (digit && digitCode(digit->best()) && !ink_allows_digit(image, digitInk, digit->best()))
        digit = digitReadAlone(image, digitInk);
    }
    if (!is_yen_like(signRead.best()) || !digit || !digitCode(digit->best()) ||
        !ink_allows_digit(image, digitInk, digit->best()))
      continue;
    // Unsure in the amount, the digit stands where its ink alone reads so.
    if (digit->distance > kSureDigitDistance) {
      const std::optional<CellResult> alone = digitReadAlone(image, digitInk);
      if (!alone || alone->best() != digit->best()) continue;
    }
    RecognizedChar& sign = characters[f->sign];
    sign.rect.left = signInk.left;
    sign.rect.right = signInk.right;
    if (!is_yen_like(sign.result.best())) settle(sign.result, 0x818F);  // ￥
    characters.insert(characters.begin() + static_cast<long>(f->sign) + 1, RecognizedChar{digitInk, *digit});
  }
}

void TesseractJapaneseEngine::read_digit_pairs_read_as_one(const EngineImage& image, const CharRect& rect,
                                                           std::vector<RecognizedChar>& characters) {
  if (digit_pairs_read_as_one(characters).empty()) return;
  split_digit_pairs(image, type_runs(image, rect), characters, {});
}

bool TesseractJapaneseEngine::neighbours_stand_on_their_digits(const EngineImage& image,
                                                                const std::vector<RecognizedChar>& characters,
                                                                std::size_t k, int height,
                                                                const std::vector<CharRect>& ink,
                                                                std::vector<std::size_t>& on_points) {
  // Boxes shifted off their symbols (the labels right, each box on the ink
  // of the symbol after its own) give one digit's box the ink of two that
  // the line has read already: a digit beside it then stands on no ink of
  // its own, or on a kanji's (10月 read right, with the 1's box over 10 and
  // the 0's over 月).
  for (const std::size_t j : {k - 1, k + 1}) {
    if (j >= characters.size() || !digitCode(characters[j].result.best())) continue;
    const CharRect& box = characters[j].rect;
    if (box.empty()) return false;
    if (is_point_box(box, height)) {
      on_points.push_back(j);
      continue;
    }
    // A separator's speck under a digit's label (the model's one symbol over
    // a pair, then a 1 on the comma after it) is no other symbol's ink; a
    // piece as narrow as a digit is a digit's, though the model may know it
    // not at all alone (a brush face's 4 as 利). A kanji is wider.
    const std::vector<CharRect> pieces = digit_tall_pieces(box, height, ink);
    if (std::none_of(pieces.begin(), pieces.end(),
                     [&](const CharRect& piece) { return 4 * piece.width() >= 3 * height; }))
      continue;
    // One the model knows alone only as something else, with its label or
    // a letter like it among the choices (M+ 1 Light's thin 0 as a kana,
    // then Ｄ), stands on its digit where its ink allows that; one it knows
    // not at all (M+ 2 Light's 8), where its ink allows that digit alone.
    const CellResult alone = readAlone(image, box, LineDirection::Horizontal, true);
    const std::uint16_t label = characters[j].result.best();
    const bool label_among_choices = std::any_of(alone.candidates, alone.candidates + alone.count, [&](std::uint16_t c) {
      return c == label || digit_looking_like(c) == label;
    });
    const bool label_by_ink = alone.count == 0 && sole_digit_the_ink_allows(image, box) == label;
    if (!as_digit(alone) && !(label_among_choices && ink_allows_digit(image, box, label)) && !label_by_ink)
      return false;
  }
  return true;
}

bool TesseractJapaneseEngine::split_digit_pairs(const EngineImage& image, const std::vector<InkSegment>& segments,
                                                std::vector<RecognizedChar>& characters,
                                                std::span<const RecognizedChar> page_digits) {
  const std::vector<std::size_t> found = digit_pairs_read_as_one(characters);
  if (found.empty()) return false;
  std::vector<CharRect> ink;
  for (const InkSegment& segment : segments) ink.push_back(segment.rect);
  bool split = false;
  // From the last, so that the places of the earlier ones hold.
  for (auto k = found.rbegin(); k != found.rend(); ++k) {
    const CharRect& box = characters[*k].rect;
    const int height = digit_height_beside(characters, *k);
    std::vector<CharRect> pieces = digit_tall_pieces(box, height, ink);
    // A Mincho 1's flag may stand a column of white off its stem.
    if (pieces.size() != 2) pieces = digit_tall_pieces(box, height, pieces_joined_across(ink, height / 15));
    if (pieces.size() != 2) continue;
    // Both digits stand on the line's foot: the first stroke of a 年 that
    // the model read with the 1 before it as one symbol ends above it.
    if (std::any_of(pieces.begin(), pieces.end(),
                    [&](const CharRect& piece) { return 6 * (box.bottom - piece.bottom) > height; }))
      continue;
    std::vector<std::size_t> on_points;
    if (!neighbours_stand_on_their_digits(image, characters, *k, height, ink, on_points)) continue;
    // Read as a number of two digits, the model sees each digit beside the
    // other (a Hanazono 5 alone reads as う); a digit it gives unsurely, or
    // that the ink rules out (one symbol read over both, 30 as 33), is read
    // again alone, and one it knows not at all is the digit the page prints
    // alike.
    const CharRect both{pieces[0].left, box.top, pieces[1].right, box.bottom};
    std::vector<InkSegment> pair_ink;
    for (const CharRect& piece : pieces) pair_ink.push_back(InkSegment{piece});
    const auto readPair = [&](const std::string& allowed) {
      return readLineOnce(image, both, LineDirection::Horizontal, pair_ink,
                          enlargementFor(box.height(), kJapaneseLineCrossPixels), 1.0, false, kLineBorder, false,
                          allowed);
    };
    const std::vector<LineSymbol> number = readPair(kDigitCharacters);
    std::vector<RecognizedChar> pair;
    for (const CharRect& piece : pieces) {
      PairDigit read = pair_digit_over(image, number, piece);
      std::uint16_t d = read.code;
      CellResult reading = read.result;
      if (d == 0) {
        reading = readAlone(image, piece, LineDirection::Horizontal, true);
        d = ranked_digit(reading);
        // Alone too the model may see nothing (a Gothic 0 beside the 3 it
        // was read into): a counter that fills the piece's height is a 0.
        if (d == 0 && (reading.count == 0 || !digitCode(reading.best())))
          d = digit_of_unread_piece(image, piece, false);
      }
      // A piece the pair's reading took surely for a digit its ink rules
      // out (a brush 3 read as 8 beside its 2) is a digit all the same,
      // though the model alone may know it as none: the pair read again
      // among the digits the two inks allow gives it, less surely (the
      // pair's one symbol it replaces is wrong in any case).
      if (d == 0 && read.denied) {
        read = pair_digit_over(image, readPair(digits_the_ink_allows(image, pieces)), piece, kAllowedDigitDistance);
        d = read.code;
        if (d != 0) reading = read.result;
      }
      if (d == 0 && is_stem_of_a_one(image, piece, height)) d = kFullWidthOne;
      if (d == 0) d = digit_like_the_pages_digits(image, piece, page_digits);
      if (d == 0 || !ink_allows_digit(image, piece, d)) break;
      RecognizedChar digit{piece, reading};
      take_reading(digit, d, reading);
      pair.push_back(digit);
    }
    if (pair.size() != 2) continue;
    // A digit beside the pair on a point's box has the label of the pair's
    // digit on its side (7月13日 read right, the 1's box a point and the
    // 3's over 13; 9,710 read 9,／1 with the 1's box on a speck): the pair
    // stands in its place. One of another digit is a digit of its own that
    // the pair's reading would add to.
    const bool before = std::find(on_points.begin(), on_points.end(), *k - 1) != on_points.end();
    const bool after = std::find(on_points.begin(), on_points.end(), *k + 1) != on_points.end();
    if ((before && characters[*k - 1].result.best() != pair[0].result.best()) ||
        (after && characters[*k + 1].result.best() != pair[1].result.best()))
      continue;
    std::vector<RecognizedChar> read = characters;
    read[*k] = pair[0];
    read.insert(read.begin() + static_cast<long>(*k) + 1, pair[1]);
    if (after) read.erase(read.begin() + static_cast<long>(*k) + 2);
    if (before) read.erase(read.begin() + static_cast<long>(*k) - 1);
    std::size_t first = before ? *k - 1 : *k;
    // The separator the reading dropped beside the pair counts in the
    // amount's groups (7,594 read as 7 and one symbol over 59, the comma's
    // ink left without one).
    first += put_dropped_separators(read, ink, first);
    if (!number_keeps_its_groups(read, first)) continue;
    characters = std::move(read);
    split = true;
  }
  return split;
}

void TesseractJapaneseEngine::read_digits_inside_closing_dashes(const EngineImage& image, const CharRect& rect,
                                                                std::vector<RecognizedChar>& characters) {
  // Most lines close no amount with a dash: their ink need not be cut.
  if (!holds_dash_after_digit(characters)) return;
  std::vector<CharRect> ink;
  const std::vector<DigitInSign> found = digits_inside_closing_dashes(characters, lineInk(image, rect, ink));
  // From the last, so that the places of the earlier ones hold.
  for (auto f = found.rbegin(); f != found.rend(); ++f) {
    std::optional<CellResult> digit = as_digit(readAlone(image, f->digitInk, LineDirection::Horizontal, true));
    if (!digit && is_stem_of_a_one(image, f->digitInk, digit_height_beside(characters, f->sign))) {
      CellResult one;
      settle(one, kFullWidthOne);
      digit = one;
    }
    if (!digit || !ink_allows_digit(image, f->digitInk, digit->best())) continue;
    std::vector<RecognizedChar> read = characters;
    read[f->sign].rect.left = f->signInk.left;
    read[f->sign].rect.right = f->signInk.right;
    read.insert(read.begin() + static_cast<long>(f->sign), RecognizedChar{f->digitInk, *digit});
    // Only an amount that the digit makes whole, in groups of thousands
    // (3,724.65 is none), takes it.
    if (number_grouped_by_thousands(characters, f->sign - 1) || !number_grouped_by_thousands(read, f->sign)) continue;
    characters = std::move(read);
  }
}

void TesseractJapaneseEngine::read_digits_broken_in_two(const EngineImage& image,
                                                        std::vector<RecognizedChar>& characters) {
  const std::vector<std::size_t> found = digits_broken_in_two(characters);
  // From the last, so that the places of the earlier ones hold.
  for (auto k = found.rbegin(); k != found.rend(); ++k) {
    const CharRect& a = characters[*k].rect;
    const CharRect& b = characters[*k + 1].rect;
    const CharRect both{a.left, std::min(a.top, b.top), b.right, std::max(a.bottom, b.bottom)};
    // Alone, the model may know the halves' ink as no digit at all (a
    // Mincho 9 as り): it is read with the symbols beside it, as a number
    // whose one digit stands on both halves.
    const std::size_t from = *k > 0 ? *k - 1 : *k;
    const std::size_t to = std::min(characters.size() - 1, *k + 2);
    std::vector<InkSegment> ink;
    for (std::size_t j = from; j <= to; ++j)
      if (j == *k) ink.push_back(InkSegment{both});
      else if (j != *k + 1 && !characters[j].rect.empty()) ink.push_back(InkSegment{characters[j].rect});
    CharRect span = both;
    for (const InkSegment& piece : ink) span = unite(span, piece.rect);
    const std::vector<LineSymbol> number =
        readLineOnce(image, span, LineDirection::Horizontal, ink, enlargementFor(span.height(), kJapaneseLineCrossPixels),
                     1.0, false, kLineBorder, false, kDigitCharacters);
    const CellResult read = reading_over(number, both).value_or(CellResult{});
    const std::uint16_t d = read.count > 0 && read.distance <= kSureDigitDistance ? read.best() : 0;
    // The ink, broken, may rule out the digit it is: the reading must agree
    // with the line's reading of one half.
    if (!digitCode(d) || (d != characters[*k].result.best() && d != characters[*k + 1].result.best())) continue;
    RecognizedChar digit{both, read};
    take_reading(digit, d, read);
    characters[*k] = digit;
    characters.erase(characters.begin() + static_cast<long>(*k) + 1);
  }
}

void TesseractJapaneseEngine::read_amounts_piece_by_piece(const EngineImage& image, const CharRect& rect,
                                                          std::vector<RecognizedChar>& characters) {
  // Most lines hold no number: they need not be cut into ink again.
  if (std::none_of(characters.begin(), characters.end(),
                   [](const RecognizedChar& c) { return digitCode(c.result.best()); }))
    return;
  std::vector<CharRect> ink;
  lineInk(image, rect, ink);
  // A separator the reading dropped between digits that stand on their own
  // ink: the amount's other digits are read right, and reading them piece
  // by piece fails where a thin 0 falls apart into two runs of ink.
  put_dropped_separators(characters, ink);
  const auto amounts = numbers_off_their_ink(characters, ink);
  // From the last, so that the places of the earlier ones hold.
  for (auto amount = amounts.rbegin(); amount != amounts.rend(); ++amount) {
    const auto [from, to] = *amount;
    const int left = characters[from].rect.left, right = characters[to - 1].rect.right;
    std::vector<CharRect> pieces;
    bool shared = false;
    for (const CharRect& r : ink) {
      if (r.empty()) continue;
      if ((r.left + r.right) / 2 >= left && (r.left + r.right) / 2 <= right) pieces.push_back(r);
      // Ink run into the amount from beside it (a yen sign's bars into its
      // first digit, Ume Hy Gothic's ¥3) holds a digit no piece here does.
      else if (4 * (std::min<int>(r.right, right) - std::max<int>(r.left, left) + 1) >= characters[from].rect.height())
        shared = true;
    }
    if (shared || pieces.empty() || pieces.size() > 2 * (to - from) + 2) continue;
    const CharRect tallest = *std::max_element(pieces.begin(), pieces.end(), [](const CharRect& a, const CharRect& b) {
      return a.height() < b.height();
    });
    // Dust far smaller than any separator is no piece of the amount: read
    // alone, a speck above a comma came out a 7 (10,060 as 107.060).
    std::erase_if(pieces, [&](const CharRect& r) { return is_dust_beside_digits(r, tallest.height()); });
    const bool dated = reads_as_date_number(std::vector<RecognizedChar>(
        characters.begin() + static_cast<long>(from), characters.begin() + static_cast<long>(to)));
    std::vector<RecognizedChar> read;
    for (const CharRect& piece : pieces) {
      RecognizedChar c{piece, {}};
      if (is_separator_speck(piece, tallest.height(), tallest.bottom)) {
        // Its kind of separator is for the digit groups to decide.
        settle(c.result, reaches_below_foot(piece, tallest.height(), tallest.bottom) ? 0x8143 : 0x8144);
      } else {
        const CellResult alone = readAlone(image, piece, LineDirection::Horizontal, true);
        const std::optional<CellResult> digit = as_digit(alone);
        if (digit) {
          c.result = *digit;
        } else if (const std::uint16_t shown = digit_of_unread_piece(image, piece, dated); shown != 0) {
          // Alone, the model may give nothing for a plain 0.
          settle(c.result, shown);
        } else if (const std::optional<CellResult> inAmount =
                       3 * piece.width() >= tallest.height() && 5 * piece.width() <= 4 * tallest.height()
                           ? digit_read_before_next_symbols(image, piece, characters)
                           : std::nullopt) {
          // Alone it may know a digit as a letter (Ume Hy Gothic's 6 as Ｄ)
          // that it reads as the digit before the amount's next ones; a
          // sliver of a broken digit is none, read so or not, nor a sign
          // as wide as high (Oradano Mincho's ¥, read as a 1 there).
          c.result = *inAmount;
        } else {
          break;
        }
      }
      read.push_back(c);
    }
    // Pieces read out of context must still make a number of the form the
    // page prints; else the line's reading, whatever it lost, stands.
    if (read.size() != pieces.size() || !(dated ? reads_as_date_number(read) : reads_as_thousands(read))) continue;
    std::vector<RecognizedChar> pieced = characters;
    pieced.erase(pieced.begin() + static_cast<long>(from), pieced.begin() + static_cast<long>(to));
    pieced.insert(pieced.begin() + static_cast<long>(from), read.begin(), read.end());
    // A piece that makes one kanji with the narrow kanji beside it is that
    // kanji's other part, in the number's box where the boxes slipped (令和5年
    // with the 口 of 和 in the 5's box): the line's reading stands.
    const auto parts = kanji_parts_read_as_digits(pieced, image);
    const std::size_t first = from, last = from + read.size();
    if (std::any_of(parts.begin(), parts.end(),
                    [&](const auto& part) { return part.first >= first && part.first < last; }))
      continue;
    characters = std::move(pieced);
  }
}

bool TesseractJapaneseEngine::readAsNumber(const EngineImage& image, const CharRect& line,
                                           std::vector<RecognizedChar>& characters,
                                           std::span<const RecognizedChar> page_digits) {
  if (!loaded_ || !image.bits || mode_ != ReadingMode::LineContext) return false;
  const CharRect rect = clipToImage(image, line);
  if (rect.empty() || characters.empty()) return false;
  // A unit read on ink as narrow as a digit's is a misread digit too.
  const bool unitless = holds_no_unit(characters);
  const std::vector<InkSegment> segments = inkSegments(image, rect, LineDirection::Horizontal);
  const std::vector<RecognizedChar> number =
      symbols_as_chars(readLineOnce(image, rect, LineDirection::Horizontal, segments,
                                    enlargementFor(rect.height(), kJapaneseLineCrossPixels), 1.0, false, kLineBorder,
                                    false, unitless ? kDigitCharacters : kNumberCharacters));
  bool changed = take_digits_read_as_number(characters, number, kSureDigitDistance);
  // The symbols the number's reading gave no sure digit for: the digits
  // their ink read alone ranks first (7 read as ／ beside another), when
  // the line then reads as a number (the o of a No. heading read alone is
  // a 0); else the digit a lone hook or letter shows by its ink.
  std::vector<RecognizedChar> alone_read = characters;
  bool any_alone = false;
  if (leads_as_digit_and_separator(alone_read) && split_digit_and_separator(image, alone_read, page_digits))
    any_alone = true;
  // Inside the amount too, a digit and the comma after it may be read as
  // one symbol (M+ 1 Light's 7, as ん); the amount must then keep its groups.
  std::optional<std::size_t> split_inside;
  for (std::size_t k = alone_read.size() - 1; k-- > 1;)
    if (!is_part_of_number(alone_read[k].result.best()) &&
        split_digit_and_separator(image, alone_read, page_digits, k))
      split_inside = k;
  {
    // The line's boxes come here as tall as the line; two digits read as
    // one symbol are told by the width of their ink against its height.
    std::vector<RecognizedChar> tight = alone_read;
    for (RecognizedChar& c : tight)
      if (const CharRect ink = c.rect.empty() ? CharRect{} : fit_rect_to_ink(image, c.rect); !ink.empty()) c.rect = ink;
    if (split_digit_pairs(image, segments, tight, page_digits)) {
      for (RecognizedChar& c : tight) {
        c.rect.top = rect.top;
        c.rect.bottom = rect.bottom;
      }
      alone_read = std::move(tight);
      any_alone = true;
    }
  }
  // The digits' own ink, for the height and foot of a separator's speck.
  CharRect digitsInk;
  for (const RecognizedChar& c : alone_read)
    if (digitCode(c.result.best()) && !c.rect.empty())
      if (const CharRect ink = fit_rect_to_ink(image, c.rect); ink.height() > digitsInk.height()) digitsInk = ink;
  for (RecognizedChar& c : alone_read) {
    const std::uint16_t code = c.result.best();
    if (c.rect.empty() || (is_part_of_number(code) && !(unitless && is_number_unit(code)) &&
                           !flat_stroke_on_digit_ink(image, c, page_digits)))
      continue;
    // A comma read as a quote or a bracket (M+ 2 Light's 1,479 as ］『4
    // 79): a speck at the digits' foot is a separator, its kind for the
    // digit groups to decide.
    if (const CharRect ink = digitsInk.empty() ? CharRect{} : fit_rect_to_ink(image, c.rect);
        !ink.empty() && is_separator_speck(ink, digitsInk.height(), digitsInk.bottom) &&
        !is_dust_beside_digits(ink, digitsInk.height())) {
      settle(c.result, reaches_below_foot(ink, digitsInk.height(), digitsInk.bottom) ? 0x8143 : 0x8144);
      any_alone = true;
      continue;
    }
    const CellResult alone = readAlone(image, c.rect, LineDirection::Horizontal, true);
    std::uint16_t d = ranked_digit(alone);
    // Alone, the model knows some digits of a brush face not at all (its
    // 4 as 利, 旬, its 8 as a 9 the ink rules out): the same digit printed
    // and read elsewhere on the page shows it, also where the line read a
    // letter another digit looks like (the 8 as Ｓ). Either way the digit
    // is one the ink allows: the page's digits are asked only of ink that
    // allows theirs.
    bool bySamples = false;
    if (d == 0 || !ink_allows_digit(image, c.rect, d)) {
      d = digit_like_the_pages_digits(image, c.rect, page_digits);
      bySamples = d != 0;
    }
    if (d == 0 || (!bySamples && !digit_may_stand_for(c.result.best(), d, image, c.rect))) break;
    take_reading(c, d, alone);
    any_alone = true;
  }
  if ((any_alone || split_inside) && reads_as_number(alone_read) &&
      (!split_inside || number_grouped_by_thousands(alone_read, *split_inside))) {
    characters = std::move(alone_read);
    changed = true;
  }
  changed = lone_symbol_as_digit(characters, image) || changed;
  if (!changed) return false;
  mendNumbers(characters, LineDirection::Horizontal, &image);
  read_digits_the_ink_denies(image, characters);
  return true;
}

bool TesseractJapaneseEngine::split_digit_and_separator(const EngineImage& image,
                                                        std::vector<RecognizedChar>& characters,
                                                        std::span<const RecognizedChar> sure_digits, std::size_t at) {
  const auto first = at < characters.size()
                         ? characters.begin() + static_cast<long>(at)
                         : std::find_if(characters.begin(), characters.end(),
                                        [](const RecognizedChar& c) { return c.result.best() != kFullWidthBlank; });
  if (first == characters.end()) return false;
  std::vector<CharRect> pieces;
  for (const InkSegment& segment : inkSegments(image, first->rect, LineDirection::Horizontal))
    pieces.push_back(segment.rect);
  CharRect tallest;
  std::vector<int> widths;
  for (auto c = first + 1; c != characters.end(); ++c)
    if (digitCode(c->result.best())) {
      if (c->rect.height() > tallest.height()) tallest = c->rect;
      widths.push_back(c->rect.width());
    }
  if (tallest.empty()) return false;
  // A symbol the line read as a digit keeps its ink whole where it is not
  // two clean pieces, unless its amount holds a comma and falls into no
  // groups of thousands as read (2230,025): a wide 3, its lower bowl
  // reaching right of the upper, would leave a low tail like a comma's
  // (113711 as 113,711).
  const auto place = static_cast<std::size_t>(first - characters.begin());
  const bool keepWhole = digitCode(first->result.best()) && number_keeps_its_groups(characters, place);
  // A worn comma falls apart into slivers of ink: what follows the digit is
  // one separator when, together, it is as small as one.
  if (!keepWhole) {
    for (std::size_t k = 2; k < pieces.size(); ++k) pieces[1] = unite(pieces[1], pieces[k]);
    if (pieces.size() > 2) pieces.resize(2);
  }
  // Worn the other way, the digit's foot runs into the comma, or dust
  // fills the white between them: one piece wider than a digit by a
  // quarter. The digit is read without the dust.
  std::vector<std::uint8_t> swept;
  EngineImage digitImage = image;
  if (!keepWhole && pieces.size() == 1 && 4 * pieces[0].width() > 5 * middleOf(widths)) {
    const std::vector<CharRect> dust = dust_specks(image, pieces[0], std::max(2, tallest.height() / 8), 1);
    if (const auto parted = digit_and_low_tail(image, pieces[0], tallest.height(), tallest.bottom, dust)) {
      pieces = {parted->first, parted->second};
      if (!dust.empty()) {
        swept = without_ink(image, dust);
        digitImage.bits = swept.data();
      }
    }
  }
  if (pieces.size() != 2) return false;
  if (!is_separator_speck(pieces[1], tallest.height(), tallest.bottom) ||
      is_dust_beside_digits(pieces[1], tallest.height()))
    return false;
  const CellResult alone = readAlone(digitImage, pieces[0], LineDirection::Horizontal, true);
  std::uint16_t d = ranked_digit(alone);
  if (d == 0) d = digit_like_the_pages_digits(digitImage, pieces[0], sure_digits);
  if (d == 0 && !swept.empty()) {
    // Alone, the model may know a plain digit not at all: the digit cut
    // out of one piece is read again with the amount's next symbols.
    const CellResult read =
        reading_over(readLeadWithNextSymbols(digitImage, pieces, characters, place + 1, kNumberCharacters), pieces[0])
            .value_or(CellResult{});
    if (digitCode(read.best()) && read.distance <= kSureDigitDistance) d = read.best();
  }
  // Alone, a flagged 1 reads as ］: the digit the line read stays where its
  // first piece of ink allows it.
  if (d == 0 && digitCode(first->result.best())) d = first->result.best();
  if (d == 0 || !ink_allows_digit(digitImage, pieces[0], d)) return false;
  RecognizedChar digit{pieces[0], first->result};
  take_reading(digit, d, alone);
  // A comma's tail reaches below the digits' foot, or leaves the speck
  // taller than wide; a period is a round dot on the foot.
  RecognizedChar separator{pieces[1], {}};
  const bool comma = reaches_below_foot(pieces[1], tallest.height(), tallest.bottom) ||
                     2 * pieces[1].height() > 3 * pieces[1].width();
  settle(separator.result, comma ? 0x8143 : 0x8144);  // ， ．
  *first = digit;
  characters.insert(first + 1, separator);
  return true;
}

void TesseractJapaneseEngine::read_digits_joined_with_separators(const EngineImage& image,
                                                                  std::vector<RecognizedChar>& characters) {
  if (std::none_of(characters.begin(), characters.end(),
                   [](const RecognizedChar& c) { return digitCode(c.result.best()); }))
    return;
  std::vector<RecognizedChar> sure;
  std::copy_if(characters.begin(), characters.end(), std::back_inserter(sure), [](const RecognizedChar& c) {
    return digitCode(c.result.best()) && c.result.distance <= kSureDigitDistance;
  });
  // From the last, so that the places of the earlier ones hold.
  for (std::size_t k = characters.size() - 1; k-- > 0;) {
    const std::uint16_t code = characters[k].result.best();
    const bool kana = (kindOfCode(code) & (kKindHiragana | kKindKatakana)) != 0;
    if ((!digitCode(code) && !kana) || !digitCode(characters[k + 1].result.best())) continue;
    // An amount already grouped by thousands keeps its digits.
    if (digitCode(code) && number_grouped_by_thousands(characters, k)) continue;
    std::vector<RecognizedChar> split = characters;
    if (!split_digit_and_separator(image, split, sure, k) || !number_grouped_by_thousands(split, k + 1)) continue;
    characters = std::move(split);
  }
}

void TesseractJapaneseEngine::read_as_what_the_digit_looks_like(const EngineImage& image, RecognizedChar& c,
                                                                 std::uint16_t allowed) {
  // Held to the digits its ink allows, the model may read nothing at all;
  // free, it gives the symbol the digit looks like (M+ 1 Light's flagged 1
  // as ］). Only its best reading, surely read, speaks for the digit: the
  // choices after it name any digit the ink allows (イ２ for the same 1).
  const CellResult free = readAlone(image, c.rect, LineDirection::Horizontal, true);
  if (free.count == 0 || free.distance > kSureDigitDistance) return;
  const std::uint16_t code = free.best();
  const std::uint16_t single = toHalfWidth(code, {});
  const std::uint16_t digit =
      single >= '0' && single <= '9' ? static_cast<std::uint16_t>(0x824F + single - '0') : digit_looking_like(code);
  const int d = digit - 0x824F;
  if (digit != 0 && (allowed & (1u << d)) != 0) take_reading(c, digit, free);
}

void TesseractJapaneseEngine::read_digits_the_ink_denies(const EngineImage& image,
                                                         std::vector<RecognizedChar>& characters) {
  for (const auto& [k, allowed] : digits_the_ink_denies(characters, image)) {
    const CellResult alone =
        readAlone(image, characters[k].rect, LineDirection::Horizontal, false, digit_characters(allowed));
    if (alone.count == 0) {
      read_as_what_the_digit_looks_like(image, characters[k], allowed);
      continue;
    }
    // The ink rules the reading out; a digit it allows stands for it only
    // when read surely (a counter the scan broke open rules out no digit).
    if ((kindOfCode(alone.best()) & kKindDigit) == 0 || alone.distance > kSureDigitDistance)
      continue;
    const std::uint16_t d = alone.best() >= 0x824F ? alone.best() - 0x824F : 10;
    if (d > 9 || (allowed & (1u << d)) == 0) continue;
    take_alone_reading(characters[k], alone);
  }
}

void TesseractJapaneseEngine::join_kanji_parts_read_as_digits(const EngineImage& image,
                                                              std::vector<RecognizedChar>& characters) {
  auto found = kanji_parts_read_as_digits(characters, image);
  // From the last, so that the places of the earlier ones hold.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  found.erase(std::unique(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              found.end());
  for (const auto& [digit, kanji] : found) {
    // The model read the digit from the ink past it, which it gave as
    // something else (令和3年 read 令和3？年, the 3 on the 口 of 和): read
    // alone, that ink may show the same digit.
    const std::size_t past = digit > kanji ? digit + 1 : digit - 1;
    if (past < characters.size() && !characters[past].rect.empty() &&
        (kindOfCode(characters[past].result.best()) & (kKindDigit | kKindHiragana | kKindKatakana | kKindKanji)) == 0)
      if (const std::optional<CellResult> alone =
              as_digit(readAlone(image, characters[past].rect, LineDirection::Horizontal, true));
          alone && alone->best() == characters[digit].result.best())
        take_alone_reading(characters[past], *alone);
    characters[kanji].rect = unite(characters[kanji].rect, characters[digit].rect);
    characters.erase(characters.begin() + static_cast<long>(digit));
  }
}

bool TesseractJapaneseEngine::take_first_choice_read_alone(const EngineImage& image, RecognizedChar& c,
                                                           const CharRect& box,
                                                           const std::function<bool(std::uint16_t)>& wanted) {
  const CellResult alone = readAlone(image, box, LineDirection::Horizontal, true);
  for (int i = 0; i < alone.count; ++i)
    if (wanted(alone.candidates[i])) {
      take_reading(c, alone.candidates[i], alone);
      return true;
    }
  return false;
}

void TesseractJapaneseEngine::read_letters_read_as_brackets(const EngineImage& image,
                                                            std::vector<RecognizedChar>& characters) {
  for (const std::size_t k : letters_read_as_brackets(characters, image))
    take_first_choice_read_alone(image, characters[k], characters[k].rect, is_latin_capital);
}

void TesseractJapaneseEngine::read_digits_read_as_wide_bars(const EngineImage& image,
                                                            std::vector<RecognizedChar>& characters) {
  if (characters.size() != 1) return;
  RecognizedChar& c = characters.front();
  const std::uint16_t code = c.result.best();
  if (!isBarLike(code) && !strokeLike(code)) return;
  const CharRect ink = fit_rect_to_ink(image, c.rect);
  if (ink.empty() || 2 * ink.width() < ink.height() || ink.width() > ink.height()) return;
  take_first_choice_read_alone(image, c, ink, [&](std::uint16_t code) {
    return digitCode(code) && ink_allows_digit(image, ink, code);
  });
}

void TesseractJapaneseEngine::readShortLineInContext(const EngineImage& image, const CharRect& rect,
                                                     std::vector<LineSymbol>& symbols) {
  if (symbols.empty() || symbols.size() > kShortLineSymbols) return;
  // The context mends digits and what the model gives for them; a table
  // heading of sure kanji (数量, 単価) reads the same with it, and most
  // short lines on a form are such headings.
  if (std::all_of(symbols.begin(), symbols.end(), [](const LineSymbol& s) { return surely_kanji(s.result); })) return;
  CharRect wide = rect;
  wide.left = static_cast<std::int16_t>(std::max(0, rect.left - kShortLineContext * rect.height()));
  const std::vector<InkSegment> segments = inkSegments(image, wide, LineDirection::Horizontal);
  // Paper before the line: the reading would be the same.
  if (segments.empty() || segments.front().rect.left >= rect.left) return;
  const bool alternatives = std::any_of(symbols.begin(), symbols.end(), [](const LineSymbol& s) { return s.result.count > 1; });
  std::vector<LineSymbol> mine;
  for (const LineSymbol& s : readLineOnce(image, wide, LineDirection::Horizontal, segments,
                                          enlargementFor(wide.height(), kLineCrossPixels), 1.0, alternatives,
                                          kLineBorder))
    if (s.rect.right >= rect.left) mine.push_back(s);
  // The context read the line's ink otherwise cut: the line's own reading stands.
  if (mine.size() != symbols.size()) return;
  for (std::size_t i = 0; i < mine.size(); ++i)
    if (overlap(alongLine(mine[i].rect, LineDirection::Horizontal), alongLine(symbols[i].rect, LineDirection::Horizontal)) <
        kFillShare * std::max(mine[i].rect.width(), symbols[i].rect.width()))
      return;
  // Nor where it reads a digit the line read surely as no digit: the model
  // read something else there, as the specks of a worn scan between the
  // cell's rule and the line, read as marks that took the digits' places
  // (11 read ー4).
  for (std::size_t i = 0; i < mine.size(); ++i)
    if (digitCode(symbols[i].result.best()) && symbols[i].result.distance <= kSecondOpinionDistance &&
        !digitCode(mine[i].result.best()))
      return;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    CellResult merged = mine[i].result;
    for (int k = 0; k < symbols[i].result.count; ++k) addCandidate(merged, symbols[i].result.candidates[k]);
    symbols[i].result = merged;
  }
}

namespace {

// The line's size across less what dust added to it: a speck beside the
// type made the line's box larger, and two digits that touch were then too
// narrow to be two.
int type_cross(const std::vector<InkSegment>& all_ink, const std::vector<InkSegment>& ink_of_type,
               LineDirection direction, int cross) {
  auto extent = [&](const std::vector<InkSegment>& ink) {
    CharRect all = ink.front().rect;
    for (const InkSegment& seg : ink) all = unite(all, seg.rect);
    return acrossLine(all, direction).length();
  };
  if (all_ink.empty() || ink_of_type.empty()) return cross;
  return std::max(1, cross - std::max(0, extent(all_ink) - extent(ink_of_type)));
}

}  // namespace

std::vector<TesseractJapaneseEngine::LineSymbol> TesseractJapaneseEngine::readLineOnce(
    const EngineImage& image, const CharRect& rect, LineDirection direction,
    const std::vector<InkSegment>& segments, int scale, double reduction, bool alternatives, int border, bool raw,
    const std::string& allowed) {
  std::vector<LineSymbol> out;
  const int cross = acrossLine(rect, direction).length();
  const std::vector<CharRect> dust = line_dust(image, rect, direction);
  GreyPiece piece = greyCrop(image, rect, border, scale, dust);
  // Nor are the symbols put on it: salt pixels in the white after a stop
  // drew the stop away from its ring, and the ring was then read alone.
  std::vector<InkSegment> ink_of_type = without_dust(image, segments, dust, direction);
  if (direction == LineDirection::Horizontal) measure_ink_across(image, ink_of_type, direction);
  if (!piece.pix) return out;
  double factor = piece.scale;  // page pixels -> reading pixels
  if (reduction != 1.0) {
    Pix* reduced = pixScale(piece.pix.get(), static_cast<float>(reduction), static_cast<float>(reduction));
    if (!reduced) return out;
    piece.pix.reset(reduced);
    factor *= reduction;
  }
  TesseractReader& reader = direction == LineDirection::Horizontal ? horizontal_ : vertical_;
  reader.pieceOfPage(image.bits, image.bytesPerRow, image.height);
  const Segmentation mode = direction == LineDirection::Vertical ? Segmentation::VerticalLine
                            : raw                                  ? Segmentation::RawLine
                                                                   : Segmentation::SingleLine;
  const auto symbols = reader.read(piece.pix.get(), mode,
                                   static_cast<int>(image.dpi * factor), alternatives, allowed);
  auto toPage = [&](int v, int origin) {
    return static_cast<std::int16_t>(origin + static_cast<int>(v / factor) - piece.border);
  };
  std::vector<CharRect> boxes;
  std::vector<CellResult> results;
  for (const SymbolReading& s : symbols) {
    CellResult result = resultFromSymbol(s);
    applyKindMask(result);
    if (result.count == 0) continue;
    boxes.push_back(CharRect{toPage(s.left, rect.left), toPage(s.top, rect.top), toPage(s.right, rect.left),
                             toPage(s.bottom, rect.top)});
    results.push_back(result);
  }
  const std::vector<SymbolTraits> traits = line_alignment_traits(results, direction);
  const std::vector<CharRect> reported = boxes;
  std::vector<bool> placed;
  alignSymbols(ink_of_type, direction, type_cross(segments, ink_of_type, direction, cross), traits, boxes, placed);
  place_left_out_symbol(image, direction, results, traits, reported, boxes, placed);
  place_symbols_on_lone_blots(direction, cross, ink_of_type, results, boxes, placed);
  read_stops_by_their_ink(image, direction, cross, ink_of_type, boxes, placed, results);
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (placed[i]) out.push_back(LineSymbol{boxes[i], results[i]});  // unplaced: read from no ink we can find
  return out;
}

void TesseractJapaneseEngine::place_left_out_symbol(const EngineImage& image, LineDirection direction,
                                                     const std::vector<CellResult>& results,
                                                     const std::vector<SymbolTraits>& traits,
                                                     const std::vector<CharRect>& reported,
                                                     std::vector<CharRect>& boxes, std::vector<bool>& placed) {
  // Only a sure kana or kanji that is no repeat of its neighbour: an unsure
  // symbol is most often made up, a repeat is one character read twice, and
  // digits read alone, out of their amount, are no evidence (1 reads as ］,
  // 6 as 5); amounts are read piece by piece later.
  const int n = static_cast<int>(placed.size());
  auto code = [&](int i) { return results[static_cast<std::size_t>(i)].best(); };
  auto japanese = [&](int i) { return (kindOfCode(code(i)) & (kKindHiragana | kKindKatakana | kKindKanji)) != 0; };
  int left_out = -1;
  for (int i = 0; i < n && left_out < 0; ++i)
    if (!placed[i] && traits[i].sureness >= kSureToLeaveOut && !traits[i].read_twice &&
        !(i > 0 && (traits[i - 1].read_twice || traits[i - 1].small_form_next)) && japanese(i))
      left_out = i;
  if (left_out < 0) return;
  // The symbols before it, each on the ink of the one after it: walk back
  // while the ink reads alone as the next symbol. The first symbol of that
  // run is the one the model made up (its ink was the next one's); the run
  // moves one on. Read alone, a small kana has nothing to be small beside
  // and comes out in its full size (っ as つ): that is its reading too.
  const auto reads_as = [&](std::uint16_t alone, int i) {
    return alone == code(i) || isSmallFormOf(code(i), alone);
  };
  if (pulled_back_onto_its_ink(image, direction, results, boxes, placed, left_out)) return;
  int first = left_out, evidence = 0;
  for (int j = left_out - 1; j >= 0 && left_out - j <= kShiftedRun; --j) {
    if (!placed[j] || !japanese(j)) return;
    if (code(j) == code(j + 1)) {
      first = j;
      continue;
    }
    const std::uint16_t alone = readAlone(image, boxes[j], direction, false).best();
    if (reads_as(alone, j + 1)) {
      first = j;
      ++evidence;
      continue;
    }
    // On its own ink the run ends after it. On ink that reads as neither,
    // it ends there only where the model put the run's first symbol on that
    // ink too (に read as に and た, た inside に's ink); else either of the
    // two may be the one made up (上白 for 白, 上 on 白's ink).
    if (!reads_as(alone, j)) {
      const Extent made_up = alongLine(reported[static_cast<std::size_t>(first)], direction);
      if (2 * overlap(made_up, alongLine(boxes[j], direction)) < made_up.length()) return;
    }
    break;
  }
  // One symbol whose ink reads as the left-out one is no run: the model read
  // one character twice, in two like shapes (ぼ and ば), and reading it alone
  // only picks one of the two.
  if (evidence < kLeastShiftedRun) return;
  for (int j = left_out; j > first; --j) boxes[j] = boxes[j - 1];
  placed[left_out] = true;
  placed[first] = false;
}

bool TesseractJapaneseEngine::pulled_back_onto_its_ink(const EngineImage& image, LineDirection direction,
                                                        const std::vector<CellResult>& results,
                                                        std::vector<CharRect>& boxes, std::vector<bool>& placed,
                                                        int left_out) {
  // The symbols after it, each on the ink of the one before it: the run's
  // last symbol is the one the model made up (a character of the next
  // column read at a column's foot), and the run moves one back. Where the
  // model made up one symbol too many, which of two sure symbols the
  // alignment leaves out is a toss: 雲 left out before の 細 は, each of
  // them on its neighbour's ink, read 雲の細 as の細は.
  const int n = static_cast<int>(placed.size());
  auto code = [&](int i) { return results[static_cast<std::size_t>(i)].best(); };
  // A symbol whose ink reads alone as itself stands on its own: the run
  // ended before it. One whose ink reads as neither (雲 straightened from a
  // degree and a half read alone as 要) neither ends the run nor counts for
  // it, and the run's last symbol is one its ink says is on its neighbour's.
  const auto reads_as = [&](std::uint16_t alone, int i) {
    return alone == code(i) || isSmallFormOf(code(i), alone);
  };
  int last = left_out, evidence = 0;
  for (int j = left_out + 1; j < n && j - left_out <= kShiftedRun; ++j) {
    if (!placed[j] || (kindOfCode(code(j)) & (kKindHiragana | kKindKatakana | kKindKanji)) == 0) break;
    const std::uint16_t alone = readAlone(image, boxes[j], direction, false).best();
    if (reads_as(alone, j)) break;
    if (!reads_as(alone, j - 1)) continue;
    last = j;
    ++evidence;
  }
  if (evidence < kLeastShiftedRun) return false;
  for (int j = left_out; j < last; ++j) boxes[j] = boxes[j + 1];
  placed[left_out] = true;
  placed[last] = false;
  return true;
}

void TesseractJapaneseEngine::endLine() { currentLine_ = -1; }

std::optional<CellResult> TesseractJapaneseEngine::fromPatterns(const EngineImage& image,
                                                                const CharRect& cell) const {
  if (patterns_.patterns().empty()) return std::nullopt;
  const auto normalized = normalizePattern(image, cell);
  if (!normalized) return std::nullopt;
  const auto matches = patterns_.match(*normalized);
  if (matches.empty()) return std::nullopt;
  CellResult r;
  for (const PatternMatch& m : matches) addCandidate(r, m.code);
  // A pattern the user taught is surer than any model reading.
  setDistance(r, 200 + static_cast<int>(matches.front().distance * 3000));
  return r;
}

std::optional<CellResult> TesseractJapaneseEngine::fromLine(const LineReading& line,
                                                            const CharRect& cell) const {
  const LineDirection d = line.direction;
  const Extent across = acrossLine(cell, d);
  const Extent lineAcross = acrossLine(line.rect, d);
  if (centre2(across) < 2 * lineAcross.lo || centre2(across) > 2 * lineAcross.hi) return std::nullopt;
  const Extent along = alongLine(cell, d);
  const LineSymbol* filling = nullptr;
  const LineSymbol* largest = nullptr;
  int fillingCount = 0, insideCount = 0, largestOverlap = 0;
  for (const LineSymbol& s : line.symbols) {
    const Extent se = alongLine(s.rect, d);
    const int ov = overlap(se, along);
    if (ov == 0) continue;
    if (ov > largestOverlap) {
      largestOverlap = ov;
      largest = &s;
    }
    if (ov >= kFillShare * std::max(se.length(), along.length())) {
      filling = &s;
      ++fillingCount;
    }
    if (ov >= kInsideShare * se.length()) ++insideCount;
  }
  if (!largest) return std::nullopt;
  if (fillingCount == 1 && insideCount <= 1) return filling->result;
  CellResult r = largest->result;
  setDistance(r, insideCount >= 2 ? kMultiDistance : kPartDistance);
  return r;
}

CellResult TesseractJapaneseEngine::readAlone(const EngineImage& image, const CharRect& cell,
                                              LineDirection direction, bool alternatives, const std::string& allowed) {
  const CharRect rect = clipToImage(image, cell);
  if (rect.empty()) return unread();
  const int size = std::max(rect.width(), rect.height());
  const int border = std::max(4, size / 4);
  const GreyPiece piece = greyCrop(image, rect, border, enlargementFor(size, kCellPixels));
  if (!piece.pix) return unread();
  horizontal_.pieceOfPage(image.bits, image.bytesPerRow, image.height);
  const auto symbols =
      horizontal_.read(piece.pix.get(), Segmentation::SingleChar, image.dpi * piece.scale, alternatives, allowed);
  if (symbols.empty()) return unread();
  CellResult r = resultFromSymbol(symbols.front());
  if (r.count == 0) return r;
  setDistance(r, r.distance + kExtraSymbolPenalty * static_cast<int>(symbols.size() - 1));
  // The horizontal model sees the vertical long vowel mark as a bar.
  if (direction == LineDirection::Vertical && rect.height() > 2 * rect.width() && isBarLike(r.best())) {
    CellResult bar;
    bar.candidates[0] = 0x815B;  // ー
    bar.count = 1;
    for (int i = 0; i < r.count; ++i) addCandidate(bar, r.candidates[i]);
    setDistance(bar, r.distance);
    r = bar;
  }
  return r;
}

void TesseractJapaneseEngine::applyKindMask(CellResult& r) const {
  if (kindMask_ == 0 || r.count == 0) return;
  const std::uint16_t best = r.candidates[0];
  CellResult kept = r;
  kept.count = 0;
  std::fill(std::begin(kept.candidates), std::end(kept.candidates), 0);
  for (int i = 0; i < r.count; ++i)
    if (kindOfCode(r.candidates[i]) & kindMask_) kept.candidates[kept.count++] = r.candidates[i];
  if (kept.count == 0) {
    r = unread();
    return;
  }
  if (kept.candidates[0] != best) setDistance(kept, kept.distance + kKindMismatchPenalty);
  r = kept;
}

std::int16_t TesseractJapaneseEngine::readCell(const EngineImage& image, const CharRect& cell,
                                               CellResult& result) {
  if (!loaded_) return kEngineRefused;
  if (!image.bits) return kEngineRefused;
  if (auto fromUser = fromPatterns(image, cell)) {
    result = *fromUser;
    applyKindMask(result);
    patternCells_.push_back(cell);
    return kEngineDone;
  }
  const LineReading* line = mode_ == ReadingMode::LineContext && currentLine_ >= 0 &&
                                    fieldLines_[currentLine_].bits == image.bits
                                ? &fieldLines_[currentLine_]
                                : nullptr;
  if (line != nullptr) {
    if (auto answer = fromLine(*line, cell)) {
      result = *answer;
      return kEngineDone;
    }
    // A speck that the line reading saw no character in is dust: read alone
    // it came out as a sure "ロ" or "・".
    const int cross = acrossLine(line->rect, line->direction).length();
    if (cell.width() * 100 <= cross * kSpeckSharePercent && cell.height() * 100 <= cross * kSpeckSharePercent) {
      result = unread();
      return kEngineDone;
    }
  }
  result = readAlone(image, cell, currentDirection_, kindMask_ != 0);
  // Down a column the reading at times skips a stop's blot altogether (a 、
  // set upright between 件 and 了), and the blot read alone came out as 和,
  // 更 or Ｗ, or as nothing: its ink says what it is, as for a blot the
  // reading put a symbol on.
  if (line != nullptr && line->direction == LineDirection::Vertical)
    read_lone_blot_by_its_ink(image, line->direction, acrossLine(line->rect, line->direction).length(),
                              line->columnInk, cell, result);
  applyKindMask(result);
  return kEngineDone;
}

const TesseractJapaneseEngine::LineReading* TesseractJapaneseEngine::lineFor(const LatticeLine& line) const {
  for (const LineReading& r : fieldLines_)
    if (r.direction == line.direction && r.rect == line.rect) return &r;
  return nullptr;
}

std::int16_t TesseractJapaneseEngine::resolveLattice(const EngineImage& image, FieldLattice& field) {
  if (!loaded_) return kEngineRefused;
  for (LatticeLine& line : field.lines) {
    std::vector<PathStep> steps = latticeSteps(line);
    const int n = static_cast<int>(line.boxes.size());
    const LineReading* reading = nullptr;
    if (mode_ == ReadingMode::LineContext) {
      reading = lineFor(line);
      if (!reading && image.bits && !line.rect.empty() &&
          beginLine(image, line.rect, line.direction) == kEngineDone && currentLine_ >= 0)
        reading = &fieldLines_[currentLine_];
      endLine();
    }
    if (reading) {
      const LineDirection d = line.direction;
      auto byPattern = [&](const CharRect& r) {
        return std::find(patternCells_.begin(), patternCells_.end(), r) != patternCells_.end();
      };
      for (int i = 0; i < n; ++i) {
        CharRect span = line.boxes[i].rect;
        for (int j = i; j < n && j < i + kMaxLineGroup; ++j) {
          if (byPattern(line.boxes[j].rect)) break;
          if (j > i) span = unite(span, line.boxes[j].rect);
          const Extent u = alongLine(span, d);
          std::vector<const LineSymbol*> inside;
          bool complete = true;
          for (const LineSymbol& s : reading->symbols) {
            const Extent se = alongLine(s.rect, d);
            const int c2 = centre2(se);
            if (c2 < 2 * u.lo || c2 > 2 * u.hi) continue;
            if (overlap(se, u) < 0.7 * se.length()) complete = false;
            inside.push_back(&s);
          }
          if (inside.empty() || !complete) continue;
          // Every box of the group must belong to one of the symbols.
          bool covered = true;
          for (int k = i; k <= j && covered; ++k) {
            const Extent be = alongLine(line.boxes[k].rect, d);
            bool any = false;
            for (const LineSymbol* s : inside) any = any || overlap(alongLine(s->rect, d), be) > 0;
            covered = any;
          }
          if (!covered) continue;
          PathStep step{i, j + 1, {}, kLineBonus * static_cast<int>(inside.size())};
          for (const LineSymbol* s : inside) {
            CharRect r = span;
            if (inside.size() > 1) {
              const Extent se = alongLine(s->rect, d);
              if (d == LineDirection::Horizontal) {
                r.left = static_cast<std::int16_t>(std::max(se.lo, u.lo));
                r.right = static_cast<std::int16_t>(std::min(se.hi, u.hi));
              } else {
                r.top = static_cast<std::int16_t>(std::max(se.lo, u.lo));
                r.bottom = static_cast<std::int16_t>(std::min(se.hi, u.hi));
              }
            }
            step.emits.push_back({r, s->result});
          }
          steps.push_back(std::move(step));
        }
      }
    }
    line.characters = bestPath(n, steps);
  }
  return kEngineDone;
}

bool TesseractJapaneseEngine::savePatterns() const {
  if (learningDataPath_.empty() || learningIndexPath_.empty()) return false;
  return patterns_.save(learningDataPath_, learningIndexPath_);
}

std::int32_t TesseractJapaneseEngine::registerPattern(std::int16_t* number, const std::uint16_t* code,
                                                      const std::uint8_t* bits, std::uint16_t width,
                                                      std::uint16_t height, const std::int32_t rect[4]) {
  if (!loaded_ || !number || !code || !bits || !rect || width == 0 || height == 0) return kPatternRefused;
  const std::uint16_t c = *code;
  const bool doubleByte = c > 0xFF && platform::isSjisLeadByte(static_cast<unsigned char>(c >> 8));
  if (!doubleByte && (c == 0 || c > 0xFF)) return kPatternRefused;
  const EngineImage image{bits, static_cast<std::uint16_t>((width + 15) / 16 * 2), height, 400};
  const CharRect r = callerRect(rect);
  const auto normalized = normalizePattern(image, r);
  if (!normalized) return kPatternRefused;
  const std::int16_t n = patterns_.add(c, *normalized);
  if (!savePatterns()) {
    patterns_.remove(n);
    return kPatternRefused;
  }
  *number = n;
  return kPatternDone;
}

std::int32_t TesseractJapaneseEngine::deletePattern(std::int16_t number) {
  if (!patterns_.remove(number)) return kPatternRefused;
  return savePatterns() ? kPatternDone : kPatternRefused;
}

std::int32_t TesseractJapaneseEngine::setPatternValid(std::int16_t number, std::uint16_t valid) {
  if (!patterns_.setValid(number, valid != 0)) return kPatternRefused;
  return savePatterns() ? kPatternDone : kPatternRefused;
}

std::int32_t TesseractJapaneseEngine::mergeLearning(const std::string&, const std::string& learningIndexPath,
                                                    const std::string& learningDataPath) {
  learningIndexPath_ = learningIndexPath;
  learningDataPath_ = learningDataPath;
  return patterns_.load(learningDataPath, learningIndexPath) ? kPatternDone : kPatternRefused;
}

std::int16_t TesseractJapaneseEngine::candidates(const std::uint8_t* bits, std::uint16_t width,
                                                 std::uint16_t height, const std::int32_t rect[4],
                                                 std::uint16_t* out, int capacity) {
  if (!loaded_ || !bits || !rect || !out || capacity <= 0 || width == 0 || height == 0) return 0;
  const EngineImage image{bits, static_cast<std::uint16_t>((width + 15) / 16 * 2), height, 400};
  const CharRect r = callerRect(rect);
  CellResult result;
  if (auto fromUser = fromPatterns(image, r)) result = *fromUser;
  else result = readAlone(image, r, LineDirection::Horizontal, true);
  const int n = std::min<int>(result.count, capacity);
  std::copy_n(result.candidates, n, out);
  return static_cast<std::int16_t>(n);
}

}  // namespace recognition
