#pragma once
// Numbers in a line reading, mended by what print does with them.
//
//   mendNumbers                the signs and separators of the numbers of one line
//   lines_in_number_columns    lines a column of numbers says are numbers
//
// The model reads the characters of a line one after the other; an amount
// on a form says more than its characters do:
// - digit groups of three between separators are thousands: a separator
//   read as a period or an ideographic comma there is a comma when another
//   separator of the number is a comma, when there are two or more of them
//   (1.693.890 is no decimal), when a yen sign stands before the number, or
//   when its ink reaches below the digits' foot as a comma's does;
// - a "digit" whose ink is a speck at the foot of the digits beside it is
//   their separator;
// - a backslash or yen sign before digits is the yen sign (a Japanese face
//   draws the one as the other), full width as the rest of the reading;
// - a flat stroke right after an amount (一 ー ―), with no more text
//   after it, is the dash that closes an amount (－);
// - the digits of faces the model knows less well are read from the part
//   of their ink that tells them apart: a 5 without the upright stroke at
//   its upper left is a flat-topped 3, a 9 whose lower left is closed is a
//   0, a う beside digits is a flat-topped 3 (or the digit among its
//   alternatives).

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "recognition/cut_lattice.h"
#include "recognition/recognition_engine.h"

namespace recognition {

// `line`: the symbols of one line in reading order, their boxes on the ink
// of `image` (null: the shapes are not looked at).
void mendNumbers(std::vector<RecognizedChar>& line, LineDirection direction, const EngineImage* image = nullptr);

// The symbols of a horizontal `line` that stand where a number's leading
// digit stands (before a number of three digits or more, or before its
// separator; no digit before them), as wide and as high as those digits, but
// were read as no digit, nor sign or separator, nor kana or kanji but the
// kana a digit looks like: read alone, the ink may show the digit.
std::vector<std::size_t> leading_digits_read_as_other(const std::vector<RecognizedChar>& line);

// The symbols of a horizontal `line` that stand between two digits, or
// between a digit and the unit of a date (年 月 日), as wide and as high as
// the digits, but were read as no digit (7 as 了 or as a separator, 1 as ］,
// 0 as 人): read alone, without the line's context, the ink may show the
// digit.
std::vector<std::size_t> digits_read_as_other_inside_numbers(const std::vector<RecognizedChar>& line);

// The pieces of `ink` (a line's runs of ink) with their middle inside `box`
// that are nearly `digit_height` tall and a third of it wide: a digit's
// ink, no separator's speck (nor a worn page's hairline streak).
std::vector<CharRect> digit_tall_pieces(const CharRect& box, int digit_height, const std::vector<CharRect>& ink);
bool holds_digit_tall_piece(const CharRect& box, int digit_height, const std::vector<CharRect>& ink);

// The digits of a horizontal `line` that with the digit after them may be
// the halves of one digit whose ink broke in two (a Mincho 9 straightened
// from a skewed page, its hairline lost: read 79): each much narrower than
// the line's other digits, hardly a pixel or two apart and closer than the
// others stand, together as wide as one. The first of each two.
std::vector<std::size_t> digits_broken_in_two(const std::vector<RecognizedChar>& line);

// The digits of a horizontal `line` that the model read on one part of a
// kanji whose other part it read as the kanji (和 read 和3, its 口 a 3; 年
// read 1年 where the boxes slipped; 年 read 人年, its first strokes standing
// apart as a 4's ink is read too): beside a kanji whose box is narrower
// than two thirds of the line's kanji are high, hardly apart from it, the
// two boxes together as wide as one kanji, their ink standing higher than
// the line's other digits (two digits read as a kanji and a digit stand as
// high as digits), and no ink just past the kanji's box on its far side (a
// kanji boxed on half of its own ink has the other half there, and the
// digit beside it is a digit). Each as (digit, kanji).
std::vector<std::pair<std::size_t, std::size_t>> kanji_parts_read_as_digits(const std::vector<RecognizedChar>& line,
                                                                            const EngineImage& image);

// The symbols of a horizontal `line` that may be two digits read as one (75
// as の, 44 as 中, 77 as 7), wider than high as two digits side by side are,
// no wider than twice as high: a digit, or a symbol read as no part of a
// number alone on the line, after a digit or before a digit or separator.
std::vector<std::size_t> digit_pairs_read_as_one(const std::vector<RecognizedChar>& line);

// Whether the number of `line` that the symbol at `k` stands in (its run of
// digits, commas and periods) is grouped by thousands where it holds a
// comma: digits found where a symbol stood must keep the form the page
// prints (a yen sign read as a kanji before 11,691,097 is no two digits).
bool number_keeps_its_groups(const std::vector<RecognizedChar>& line, std::size_t k);
// Whether that number holds a comma and is grouped by thousands.
bool number_grouped_by_thousands(const std::vector<RecognizedChar>& line, std::size_t k);

// The digits of a horizontal `line` that lead a number (no digit before
// them) on a box half as wide again as any of the number's other digits and
// nearly as wide as high, or wider (a yen sign read as 1): no digit is that wide,
// and the ink read alone says what it is.
std::vector<std::size_t> leading_digits_too_wide(const std::vector<RecognizedChar>& line);

// Whether `code` is a yen sign or what the model gives for one (＼ \).
bool is_yen_like(std::uint16_t code);

// The height of the digits of `line` beside the symbol at `k` (the tallest
// digit's box), or the symbol's own when the line holds no other digit.
int digit_height_beside(const std::vector<RecognizedChar>& line, std::size_t k);

// The pieces of `ink` (runs of ink along a horizontal `line`, left to right)
// that no symbol of the line lies on, next to a digit of it and as high as
// that digit and no wider than a character: a digit the line reading dropped
// (a narrow 1 at the end of a number), also between a digit, or a symbol a
// digit looks like, and a date's unit after it.
std::vector<std::size_t> ink_dropped_beside_digits(const std::vector<RecognizedChar>& line,
                                                   const std::vector<CharRect>& ink);

// The kanji (no unit of a number) that head an amount of digits and
// separators, their boxes half as wide again as its widest digit: a tight
// face's ¥1 read as one kanji (導, 町) stands so, for its ink to tell.
std::vector<std::size_t> kanji_leading_amounts(const std::vector<RecognizedChar>& line);

// A yen sign before an amount whose box holds a second piece of ink as tall
// as the amount's digits right of its own (a tight face's ¥1 read as one ￥
// or ＼, the 1 lost with it): the sign's place in `line`, its own ink and
// the digit's. `ink`: runs of ink along the line, left to right.
struct DigitInSign {
  std::size_t sign;
  CharRect signInk, digitInk;
};
std::vector<DigitInSign> digits_inside_yen_signs(const std::vector<RecognizedChar>& line,
                                                 const std::vector<CharRect>& ink);
// Whether `line` holds a yen sign before an amount, or a mark or a Latin
// letter that may be one (digits_joined_to_yen_signs): the two yen finders
// find nothing in any other line.
bool holds_sign_before_amount(const std::vector<RecognizedChar>& line);
// A dash after an amount's last digit whose box holds, left of the dash's
// own flat ink, one piece as tall as the digits (M+ 1 Light's ¥3,724,651-
// with the 1 read into the －): `sign` is the dash, `signInk` its ink.
std::vector<DigitInSign> digits_inside_closing_dashes(const std::vector<RecognizedChar>& line,
                                                    const std::vector<CharRect>& ink);
// Whether a dash follows a digit anywhere in `line` (its ink need not be
// looked at otherwise).
bool holds_dash_after_digit(const std::vector<RecognizedChar>& line);
// A yen sign before an amount whose box holds one piece of ink as tall as
// the amount's digits and as wide as the sign and a digit together (a face
// whose sign's bars run into the digit after it, Ume Hy Gothic's ¥3 read
// as one ￥, its ¥8 as ＊ or Ｓ: a mark or a Latin letter leading the amount
// too): the sign's place, and the piece cut where a digit of the amount's
// median width from its right edge begins.
std::vector<DigitInSign> digits_joined_to_yen_signs(const std::vector<RecognizedChar>& line,
                                                    const std::vector<CharRect>& ink);

// A date's unit (年, 月, 日) before a digit whose box also holds the ink of
// a digit right of its own (a Gothic 1 after 月 or 年, read with it as one
// symbol and lost): the unit's place in `line`, its own ink, at least a
// kanji's width, and the digit's, as tall as the line's digits and no
// wider than two thirds of their height. `ink`: runs of ink along the line.
struct DigitInUnit {
  std::size_t unit;
  CharRect unitInk, digitInk;
};
std::vector<DigitInUnit> digits_inside_date_units(const std::vector<RecognizedChar>& line,
                                                  const std::vector<CharRect>& ink);
// Whether the digit `found` of `line` is a 1 by its ink and place, where
// read alone it showed no digit (a light face's flagged 1 reads as ］ or
// ｜): a stem as tall as the line's digits, standing a character's white
// apart from a unit at least as wide as a digit is tall, so no stroke of
// the unit's own that the scan parted from it.
bool one_stands_after_unit(const EngineImage& image, const std::vector<RecognizedChar>& line, const DigitInUnit& found);

// The separators of an amount as tall as its digits and standing as high
// (a 1 of a plain face read as a comma): no comma or stop reaches up there.
// Their boxes only: a worn comma's box stretched over a speck above it is
// as tall, and only `holds_upright_stroke` tells a 1's ink.
std::vector<std::size_t> separators_as_tall_as_digits(const std::vector<RecognizedChar>& line);
// Whether some column of `box` holds an unbroken run of ink `length` long.
bool holds_upright_stroke(const EngineImage& image, const CharRect& box, int length);

// The amounts of a horizontal `line` (digits with a separator between them)
// and the numbers of its dates (digits just before 年, 月 or 日) whose
// symbols do not lie one on each piece of ink (`ink`: runs of ink along the
// line, left to right; dust is none) within their extent: the context made
// the model drop or join characters, and the symbols' boxes were stretched
// over the rest.
// Each as its first and one-past-last symbol.
std::vector<std::pair<std::size_t, std::size_t>> numbers_off_their_ink(const std::vector<RecognizedChar>& line,
                                                                        const std::vector<CharRect>& ink);

// The reading's best becomes `code`; the former best stays as an
// alternative.
void putFirst(CellResult& r, std::uint16_t code);

// Whether a separator's `piece` reaches below the `foot` of digits
// `digit_height` high, as a comma's tail does (a period sits on the foot).
bool reaches_below_foot(const CharRect& piece, int digit_height, int foot);

// The symbols of the horizontal line `rect` that stand on a table's rule
// crossing it: a column of ink in the symbol's box that runs on through
// half the line's height above and below it, where no character reaches.
// Cells of a skewed table that the layout took for one line read the rule
// between them as a 1 (77,400 and 7,662,600 as 77,40017,662,600).
std::vector<std::size_t> rules_read_as_symbols(const std::vector<RecognizedChar>& line, const EngineImage& image,
                                               const CharRect& rect);

// The box of symbol `k` of a horizontal `line` off the boxes beside it: its
// own ink, where a stretched box reaches over a neighbour's.
CharRect box_off_neighbours(const std::vector<RecognizedChar>& line, std::size_t k);

// Whether a symbol's `box` beside digits `digit_height` high is a point:
// under a quarter of their height both ways. The model gives such a box to
// a symbol whose box it shifted onto its neighbour's ink, its label right.
bool is_point_box(const CharRect& box, int digit_height);

// Whether `piece` of ink beside digits `digit_height` high whose foot is at
// `foot` is a separator's speck: less than half their height, low in them.
bool is_separator_speck(const CharRect& piece, int digit_height, int foot);

// The middle of `values` (not empty), which it reorders.
int middleOf(std::vector<int>& values);

// A digit and the separator after it on one piece of ink (a worn page joins
// a digit's foot to a comma): the separator is the ink right of the last
// column that reaches above the lowest third of the digits `digit_height`
// high standing on `foot`. The digit's ink and the separator's, or nothing
// when no column of `piece` lies right of that one. The ink inside
// `leave_out` (dust) is no one's.
std::optional<std::pair<CharRect, CharRect>> digit_and_low_tail(const EngineImage& image, const CharRect& piece,
                                                                 int digit_height, int foot,
                                                                 const std::vector<CharRect>& leave_out = {});

// Whether `piece` of ink beside digits `digit_height` high is dust: under an
// eighth of their height both ways, far smaller than any separator.
bool is_dust_beside_digits(const CharRect& piece, int digit_height);

// A separator of thousands that the line reading dropped: a piece of `ink`
// (runs of ink along a horizontal `line`, left to right) that no symbol lies
// on, a separator's speck between two digits, with a group of exactly three
// digits after it. Each as the index of the symbol it goes before, its ink
// and its code (，, or ． where it does not reach below the digits' foot).
struct DroppedSeparator {
  std::size_t before;
  CharRect ink;
  std::uint16_t code;
};
std::vector<DroppedSeparator> separators_no_symbol_took(const std::vector<RecognizedChar>& line,
                                                        const std::vector<CharRect>& ink);

// Whether `amount` reads as digit groups of thousands: at most three digits,
// then groups of three, each after one separator.
bool reads_as_thousands(const std::vector<RecognizedChar>& amount);

// Whether `figures` read as the number of a date's year, month or day: one
// to four digits.
bool reads_as_date_number(const std::vector<RecognizedChar>& figures);

// The digits of the numbers of a horizontal `line` whose ink cannot be the
// digit read (an 8 that encloses no paper, a 5 that does) and that no
// alternative mends: each with the digits its ink allows (bit d for d),
// for a reading of that ink alone held to them.
std::vector<std::pair<std::size_t, std::uint16_t>> digits_the_ink_denies(const std::vector<RecognizedChar>& line,
                                                                          const EngineImage& image);

// The digit a letter, sign or kana the model gives for a digit looks like
// (Ｓ ＄ ら 5, Ｏ Ｄ 0, ］ ｝ ｌ Ｉ ｜ 1, Ｚ 2, Ｂ 8, Ｇ ｂ 6), or 0.
std::uint16_t digit_looking_like(std::uint16_t code);

// The one digit (full width) the ink of `box` can be by its counters and
// upper reach, or 0 when it can be several.
std::uint16_t sole_digit_the_ink_allows(const EngineImage& image, const CharRect& box);
// The digit a piece of a number that reads alone as nothing, or as no digit,
// is by its ink: of a date, the one digit its counters allow; of an amount
// only a 0, whose counter fills its height.  The counters of an amount's
// worn or broken digits mislead (a broken 8 shows one), so no other digit
// is named for them.  0 when there is none.
std::uint16_t digit_of_unread_piece(const EngineImage& image, const CharRect& piece, bool dated);

// Whether the piece is a 1 drawn as a bare stem (M+'s, a flag at its top at
// most), which the model, reading it alone, takes for a vertical bar: as
// tall as the digits beside it (`digit_height`), its top row no bar across
// it, and below its upper half one narrow run of ink in every row, on one
// column.
bool is_stem_of_a_one(const EngineImage& image, const CharRect& piece, int digit_height);

// Whether `code` is the unit of a date's number: 年, 月 or 日.
bool is_date_unit(std::uint16_t code);

// Whether `code` is a kana that the digits of some faces are read as (the
// 5 as ら) where a number stands.
bool is_digit_like_kana(std::uint16_t code);

// Whether `digit` (a full-width digit) is one the ink of `box` can be: its
// counters and upper reach do not rule it out.
bool ink_allows_digit(const EngineImage& image, const CharRect& box, std::uint16_t digit);

// A line in a column of numbers that holds one symbol alone, read as a hook
// kana (う っ: a 3 or 5 of a face the model knows less well) or as a letter
// a digit looks like (Ｄ for a 0 or 6, Ｚ for a 2): the digit its ink shows,
// told by its counters, else by the upright of a 5's upper left (a 3's
// upper bowl is open there), else the digit the letter looks like; its
// reading stays as an alternative. Nothing when the ink rules that digit
// out. True when the symbol changed.
bool lone_symbol_as_digit(std::vector<RecognizedChar>& line, const EngineImage& image);

// Whether `c`, read as a flat stroke (一 ー ― ‐), stands on ink nearly as
// tall as the page's sure digits (`page_digits`, the middle of their
// heights): no dash nor minus sign, but a misread digit (a worn brush 2
// alone in its cell read as ー).
bool flat_stroke_on_digit_ink(const EngineImage& image, const RecognizedChar& c,
                              std::span<const RecognizedChar> page_digits);

// Whether `digit`, read from the ink of `box` alone, may stand for the
// symbol the line read there as `read`: a letter or sign a digit looks like
// (Ｇ for 6, ］ for 1) stands for that digit, or for the one its counters
// show, and no other (a 6 broken open, read as Ｇ in the line, comes out
// as 0 alone); any other symbol for any digit.
bool digit_may_stand_for(std::uint16_t read, std::uint16_t digit, const EngineImage& image, const CharRect& box);

// One horizontal line of a group of fields, as read.
struct ReadLine {
  CharRect rect;
  const std::vector<RecognizedChar>* characters = nullptr;
};

// Whether `code` is a unit of an amount or date (円 年 月 日, an era's kanji).
bool is_number_unit(std::uint16_t code);

// Whether `code` is a digit, separator, sign or unit of a number, or a blank.
bool is_part_of_number(std::uint16_t code);

// A comma or period of a number, full or half width, or the stops it is
// read as (、 。).
bool is_separator(std::uint16_t code);

// The digit whose ink on `image` elsewhere (`sure_digits`: symbols read
// surely as digits, in lines that read as numbers) the ink of `box` is
// like, nearly and clearly nearer than any other digit, of the same size,
// and allowed by the ink of `box` (ink_allows_digit); 0 when none is. The
// same face on one page draws a digit alike each time it prints it, where
// the model, reading it alone, may know it not at all.
std::uint16_t digit_like_the_pages_digits(const EngineImage& image, const CharRect& box,
                                          std::span<const RecognizedChar> sure_digits);

// A Q, O or D that `other` (the English reading of a Latin run) gives right
// after a digit, on ink that encloses two counters side by side, is a slashed
// 0 (LX-420 read as LX-42Q): no capital divides its counter down the middle.
// True when any changed.
bool slashed_zeros_read_as_letters(std::vector<RecognizedChar>& other, const EngineImage& image);

// The digits of `other` (another engine's reading of the same ink, the
// English one of a Latin run) that the ink of their boxes rules out take
// the digit that `line` read on the same ink where the ink allows that one:
// the English model gives a Japanese face's 0 as 8 or 6 now and then, where
// the Japanese model read it right. True when any digit changed.
bool keep_digits_the_ink_allows(std::vector<RecognizedChar>& other, const std::vector<RecognizedChar>& line,
                                const EngineImage& image);

// The first symbol of `line` (another engine's reading of the same ink)
// whose box shares three quarters of the wider of it and `box` along the
// line, or null.
const RecognizedChar* symbol_on_same_ink(const std::vector<RecognizedChar>& line, const CharRect& box);

// Whether no symbol of `line` is a unit of a number or as wide as one: the
// kanji of units and eras are square, a digit about half as wide as high.
bool holds_no_unit(const std::vector<RecognizedChar>& line);

// Whether `line` reads as a number on a form: digits, with the separators of
// digit groups, a yen sign, a closing dash and the units of amounts and
// dates (円 年 月 日, the era) and nothing else (blanks aside); an era's
// kanji before an amount grouped by thousands is none (an era leads a year).
bool reads_as_number(const std::vector<RecognizedChar>& line);

// Whether the first symbol of `line`, no digit, sign or unit but an era's
// kanji, stands where the leading digit of an amount and the separator
// after it stand, read as one symbol (a brush face's 4, with its comma, as
// 知 or 和): as high as the digits after it
// and as wide as a digit and a separator, before groups of three digits.
bool leads_as_digit_and_separator(const std::vector<RecognizedChar>& line);
// Whether the first symbol of `line`, no digit, sign or unit, stands where
// the first two digits of an amount stand, read as one symbol (a brush
// face's 41 of 414,605 as 外): as high as the digits after it and as wide
// as two of them, before one digit and groups of three.
bool leads_as_digit_pair(const std::vector<RecognizedChar>& line);

// A digit the engine read at least this sure (distance; confidence 85) stands
// for its ink: the readings that mended a kana or letter came at 92-99, the
// wrong ones below 60.
inline constexpr std::int16_t kSureDigitDistance = 800;

// The digits of the lines of `lines` that read as numbers, read surely,
// where their boxes stand on their own ink.
std::vector<RecognizedChar> digits_of_numbers(std::span<const ReadLine> lines, const EngineImage& image);

// Whether a 1 at `k`, the symbols after it up to the end of their number
// (digits and separators), reads as thousands (1,814,019 where ］,814,019
// was read, or 11,814,019 for ］1,814,019).
bool one_leading_keeps_thousands(const std::vector<RecognizedChar>& line, std::size_t k);

// The digits of the lines of `lines` that read as numbers whose ink is
// like that of another digit the page reads surely elsewhere, nearly and
// clearly nearer than any of the digit's own (an old-style 3 the model
// gives as 9 here and there, where it reads the 3s of the page right),
// take that digit where their ink allows it. The lines changed, in order.
std::vector<std::size_t> digits_unlike_the_pages_own(std::span<std::vector<RecognizedChar>> lines,
                                                     const EngineImage& image);

// The sure digits of the numbers of `lines`, the samples of how the page's
// face draws each digit, taken once the numbers are mended by them
// (digits_unlike_the_pages_own): a brush 4 read surely as 3 would teach the
// samples of 3 its ink. `mended` gets the lines changed.
std::vector<RecognizedChar> page_digit_samples(std::span<std::vector<RecognizedChar>> lines, const EngineImage& image,
                                               std::vector<std::size_t>& mended);

// The digits of the lines of `lines` that read as no number (a code or an
// address in a line of words) take the digit of the page they are like, as
// digits_unlike_the_pages_own does for numbers; the samples are the page's
// sure digits wherever they stand. The English engine reads VL Gothic's
// slashed 0 as 8 or 6 in one place and as 0 in the next: with half its
// counter cut by the slash, its ink allows all three. The lines changed, in
// order.
std::vector<std::size_t> digits_in_words_unlike_the_pages_own(std::span<std::vector<RecognizedChar>> lines,
                                                              const EngineImage& image);

// The lines of `lines` that stand in a column of numbers and are no number
// as read, though they could be one: each of their symbols is as narrow as
// a digit is (a kana, letter or kanji the model gave for a digit's ink, 33
// as うう, a brush face's 44 as 利和). A column is the lines above and below a
// line whose extents along the rows overlap its extent by most of the
// narrower one; it is one of numbers when at least two of them read as
// numbers, and no fewer than read as words (lines that could be numbers
// count for neither: a heading of kanji over quantities, a name among dates
// and amounts). How narrow is as narrow as a digit is the column's own
// numbers' widest digit, or `face_widest_digit` where that is wider: the
// page's face draws all its digits alike, and a column may hold none of its
// widest (M+ 1 Light's 4, five sixths as wide as high, in a column of 2, 61
// and 99). A symbol's box may be a little wider than that widest digit, and
// no wider than a square kana's unless the face's digits are nearly as wide
// themselves (44 read as イイ, the second イ boxed seven eighths as wide as
// high). Their order in `lines`.
std::vector<std::size_t> lines_in_number_columns(std::span<const ReadLine> lines, int face_widest_digit = 0);

// How wide the page's face draws its widest digit, in hundredths of the
// digit's height: of `page_digits` (the page's sure digits), the widest ink
// of any one digit as most of its samples have it (a sample boxed over a
// neighbour's ink says nothing of the face). 0 without samples.
int widest_digit_of_face(std::span<const RecognizedChar> page_digits, const EngineImage& image);

// The symbols of `line` that are no digit, separator, sign or unit of a
// number take the digit that `number` (the same line read again with the
// model held to the characters of numbers) reads on the same ink at a
// distance of at most `sure`; their own readings stay as alternatives.
// True when any symbol changed.
bool take_digits_read_as_number(std::vector<RecognizedChar>& line, const std::vector<RecognizedChar>& number,
                                std::int16_t sure);

}  // namespace recognition
