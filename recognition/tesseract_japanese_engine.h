#pragma once
// The Japanese engine over Tesseract's jpn and jpn_vert models.
//
//   TesseractJapaneseEngine     JapaneseEngine with line context and user patterns
//   distanceFromConfidence      the calibrated distance of a Tesseract confidence
//   preferDigitsAmongDigits     digits read as strokes beside digits
//   wider_border_reading_wins   which of two crops' readings of a line stands
//   take_second_opinion         an unsure symbol's surer reading from the line reduced
//
// Method. Tesseract reads whole lines far better than single characters
// (measured on clean print: 0.2-0.5 % character errors on horizontal lines,
// about 1-3 % on vertical ones, against 11-19 % for lines read cell by cell),
// so in line-context mode beginLine reads the line once, horizontally with
// jpn as one line, vertically with jpn_vert as one block of vertical text,
// and keeps the symbols (a horizontal line in which Tesseract's word
// finding finds nothing is read again as a raw line, without it).
// Tesseract's boxes for them are rough, so the
// symbols are placed on the line's ink (line_alignment.h). The stretch of a
// line around an unsure symbol is read again reduced to 60 %, and an unsure
// symbol takes a surer reading of the same ink from it. Light type on a
// dark band is read from a copy with ink and paper swapped. The model's
// alternative choices are decoded only where something chooses among them
// (a kind mask, a stroke beside digits); the numbers of the line are then
// mended (number_reading.h). A cell is then answered from the line:
// - one symbol fills the cell (their extents along the line overlap by at
//   least 75 % of the longer one): that symbol's reading;
// - the cell holds a part of a symbol, or spans several: an unsure answer
//   (certainty 2, distance kPartDistance or kMultiDistance), so the line
//   cutter joins parts and does not join characters;
// - the cell meets no symbol (the line reading missed it): the cell is read
//   on its own.
// resolveLattice takes the cheapest path (lattice_path.h) over the lattice's
// own steps and steps built from the line reading, which get a bonus; boxes
// that a user pattern answered keep that answer.
// In per-cell mode every cell is read on its own (jpn, single character;
// output of more than one symbol costs kExtraSymbolPenalty per symbol) and
// resolveLattice uses only the lattice.
// User patterns are looked at first in both modes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recognition/line_alignment.h"
#include "recognition/recognition_engine.h"
#include "recognition/tesseract_reader.h"
#include "recognition/user_patterns.h"

namespace recognition {

// Distance from a Tesseract symbol confidence (0-100): 500 at 100, 20 more
// per point below, clamped to 0..2500. So the callers' rejection limit 1000
// lies at confidence 75 and their lowest confidence level (1500) at 50.
// Measured on the rendered line fixtures: right symbols of a line reading
// come at 500-600 almost always; the misreadings seen there at 700-1100,
// with a few as sure as right ones (召 for 吾 at 546). Confidence separates
// right from wrong only roughly: inside the engine a fixed level only
// decides when a line is read a second time; otherwise distances are
// compared with each other.
std::int16_t distanceFromConfidence(float confidence);

// The readings of one line's symbols, in order: a symbol read as a stroke or
// hook (｜ ］ ノ う ...) that has a digit among its choices reads as that
// digit when a digit stands next to it or it is alone on its line: the
// digits of a number in a table cell or a form stand apart, and the model
// reads them out of context.
void preferDigitsAmongDigits(std::vector<CellResult>& line);

// Of a horizontal line read from two crops with different white borders
// round it, whether the `wider` reading replaces the `first`: its least sure
// symbol is surer, and it puts no two kana or kanji on the ink of one
// character of the first (ink about as wide as high). The model at times
// splits one character in the wider crop (紫 as 上 and 系) and every symbol
// after it then lands one character on, each read surely enough to win;
// where the first read two half-width symbols as one (¥4 as 唄), the wider
// crop's split into ¥ and 4 stands.
bool wider_border_reading_wins(const std::vector<RecognizedChar>& first, const std::vector<RecognizedChar>& wider);

// A second opinion on a line (`other`, read from a stretch of it reduced):
// an unsure symbol of `line` takes the surer reading on the same ink, its
// own choices kept after it, unless that reading is a kanji that `other`
// gives twice running or that `line` reads surely beside the symbol.
// Between two symbols both read alike on the same ink, a stretch of `line`
// that went out of step on the ink (an unsure run, and sure symbols each a
// place off) takes `other`'s symbols whole when they are surer, no more,
// and hold every sure symbol of `line` in order.
void take_second_opinion(std::vector<RecognizedChar>& line, const std::vector<RecognizedChar>& other);
// Down a column, a symbol placed on a mark-sized blot that stands apart
// in its cell, read as a letter, digit, kana, kanji or quotation mark (what
// the model gives for a stop that a face sets nearer the middle or left of
// the column), or as 、, is read as 。 where the blot is a ring (gaps of a
// pixel or two in it closed) or goes round an empty middle, however wide
// the page's turn broke it open, and as 、 else; its reading is kept among
// the choices.
void read_stops_by_their_ink(const EngineImage& image, LineDirection direction, int cross,
                             const std::vector<InkSegment>& segments, const std::vector<CharRect>& boxes,
                             const std::vector<bool>& placed, std::vector<CellResult>& results);
// Down a column, a cell that the line's reading put no symbol on, read
// alone (`alone`) as read_stops_by_their_ink takes a symbol, or as nothing,
// is read as the stop it is when its ink is a stop's blot.
void read_lone_blot_by_its_ink(const EngineImage& image, LineDirection direction, int cross,
                               const std::vector<InkSegment>& segments, const CharRect& cell, CellResult& alone);
// Down a column, a stop's blot that the alignment left without a symbol
// (the model gave it as れ and ＂, each left out for its size) takes the
// first symbol left out between the symbols placed on either side of it
// that may stand for a stop (as read_stops_by_their_ink takes them, or 、
// or 。 itself); else it would be read alone, out of the line, as ロ.
void place_symbols_on_lone_blots(LineDirection direction, int cross, const std::vector<InkSegment>& segments,
                                 const std::vector<CellResult>& results, std::vector<CharRect>& boxes,
                                 std::vector<bool>& placed);
// The symbols of a column's reduced stretch (`other`) that may stand as
// opinions: none whose ink is smaller than a character of its kind can be
// down a column of `cross` pixels (a Latin letter on a stop's blot).
std::vector<RecognizedChar> opinions_the_ink_allows(std::vector<RecognizedChar> other, LineDirection direction,
                                                    int cross);

// What the alignment of a line reading to the ink may assume of a symbol
// read as `reading`: the extents its ink can have and how dear it is to
// leave out.
SymbolTraits alignment_traits(const CellResult& reading, LineDirection direction);
// The same for the symbols of one line reading in order, which also says
// where two neighbours are one kana read twice, with and without its mark.
std::vector<SymbolTraits> line_alignment_traits(const std::vector<CellResult>& readings, LineDirection direction);

constexpr std::int16_t kNoReadingDistance = 2500;
constexpr std::int16_t kPartDistance = 1500;
constexpr std::int16_t kMultiDistance = 1800;
constexpr std::int16_t kExtraSymbolPenalty = 400;
constexpr std::int16_t kKindMismatchPenalty = 400;

class TesseractJapaneseEngine final : public JapaneseEngine {
 public:
  explicit TesseractJapaneseEngine(ReadingMode mode,
                                   DataSearch search = DataSearch::DictionaryFolderThenInstalled);
  ~TesseractJapaneseEngine() override;

  std::int16_t loadDictionaries(const DictionaryPaths& paths) override;
  void close() override;
  void beginPage() override;
  std::int16_t setFieldParams(std::uint16_t kindMask, std::uint16_t word,
                              std::uint32_t value) override;
  std::int16_t beginLine(const EngineImage& image, const CharRect& line,
                         LineDirection direction) override;
  void endLine() override;
  std::vector<RecognizedChar> glanceAtLine(const EngineImage& image, const CharRect& line) override;
  std::int16_t readCell(const EngineImage& image, const CharRect& cell, CellResult& result) override;
  std::int16_t resolveLattice(const EngineImage& image, FieldLattice& field) override;
  bool readAsNumber(const EngineImage& image, const CharRect& line, std::vector<RecognizedChar>& characters,
                    std::span<const RecognizedChar> page_digits = {}) override;
  std::int32_t registerPattern(std::int16_t* number, const std::uint16_t* code,
                               const std::uint8_t* bits, std::uint16_t width,
                               std::uint16_t height, const std::int32_t rect[4]) override;
  std::int32_t deletePattern(std::int16_t number) override;
  std::int32_t setPatternValid(std::int16_t number, std::uint16_t valid) override;
  std::int32_t mergeLearning(const std::string& baseIndexPath, const std::string& learningIndexPath,
                             const std::string& learningDataPath) override;
  std::int16_t candidates(const std::uint8_t* bits, std::uint16_t width, std::uint16_t height,
                          const std::int32_t rect[4], std::uint16_t* out, int capacity) override;

  ReadingMode mode() const { return mode_; }

  // A symbol of a line reading, in page pixels, with its codes.
  struct LineSymbol {
    CharRect rect;
    CellResult result;
  };
  struct LineReading {
    const std::uint8_t* bits = nullptr;
    CharRect rect;
    LineDirection direction = LineDirection::Horizontal;
    std::vector<LineSymbol> symbols;
    // The pieces of the line's ink down a column, found once for the cells
    // read alone that ask whether they are a stop's blot.
    std::vector<InkSegment> columnInk;
  };

 private:
  // A line read once (a horizontal one again from a crop with more white
  // round it when a symbol is unsure), and its unsure symbols again from the
  // line reduced.
  std::vector<LineSymbol> readLineWithOpinions(const EngineImage& image, const CharRect& rect,
                                               LineDirection direction);
  // A line of one or two symbols read again with the ink before it on the
  // page; the symbols take that reading when it cuts the line's ink alike.
  void readShortLineInContext(const EngineImage& image, const CharRect& rect, std::vector<LineSymbol>& symbols);
  // Digits the line's context misread inside a number or dropped beside
  // it, read from their ink alone.
  void read_digits_out_of_context(const EngineImage& image, const CharRect& rect,
                                  std::vector<RecognizedChar>& characters);
  // A date's unit whose box also holds the ink of the digit after it: the
  // digit read alone, a sure digit the ink allows, goes in after the unit.
  void read_digits_inside_date_units(const EngineImage& image, const CharRect& rect,
                                     std::vector<RecognizedChar>& characters);
  // A digit leading an amount on a box wider than any digit (a yen sign
  // read as 1) takes what its ink reads alone: the yen sign, or no digit;
  // the yen sign too where the box holds the sign's ink and a digit's.
  void read_leading_digits_too_wide(const EngineImage& image, const CharRect& rect,
                                    std::vector<RecognizedChar>& characters);
  // A kanji heading an amount on a box as wide as a yen sign and a digit
  // (kanji_leading_amounts; a tight face's ¥1 read as 町) is the sign where
  // its two pieces, read as an amount's characters, are the sign and a
  // digit; the sign's step then reads the digit.
  void read_yen_signs_read_as_kanji(const EngineImage& image, const CharRect& rect,
                                    std::vector<RecognizedChar>& characters);
  // Whether the box of symbol `k` holds what a yen sign's box holding a
  // digit does (digits_inside_yen_signs over `ink`, pieces apart along the
  // row), its two pieces read, with only an amount's characters allowed, as
  // a yen sign and a digit, or as one yen sign whose digit the amount after
  // it shows (digit_read_with_its_amount).
  bool leads_with_a_yen_sign(const EngineImage& image, const std::vector<RecognizedChar>& characters,
                             std::size_t k, const std::vector<CharRect>& ink);
  // The digit whose ink (`digit_ink`) the box of the yen sign at `sign`
  // took in, read with the amount after it, held to an amount's
  // characters: alone the model may know a face's digit not at all (Ume Hy
  // Gothic's 2 as ノ or ／) where the amount around it shows it. Nothing
  // unless the amount's other digits read as the line read them (its
  // separators are for the digit groups to mend).
  std::optional<CellResult> digit_read_with_its_amount(const EngineImage& image,
                                                       const std::vector<RecognizedChar>& characters,
                                                       std::size_t sign, const CharRect& digit_ink);
  // The digit `piece` reads as, surely and as its ink allows, read as one
  // number with the symbols of `characters` that follow it.
  std::optional<CellResult> digit_read_before_next_symbols(const EngineImage& image, const CharRect& piece,
                                                           const std::vector<RecognizedChar>& characters);
  // `lead` (pieces of ink cut out of one symbol) read as one number with
  // the next few symbols of `characters` from `next`, each on its own ink,
  // held to `allowed`.
  std::vector<LineSymbol> readLeadWithNextSymbols(const EngineImage& image, const std::vector<CharRect>& lead,
                                                  const std::vector<RecognizedChar>& characters, std::size_t next,
                                                  const std::string& allowed);
  // Digits the line read as signs: a separator as tall as the digits (a
  // plain 1 as a comma), and a digit whose ink a yen sign's box took in
  // (¥1 as ￥), each read alone as a digit its ink allows.
  void read_digits_taken_for_signs(const EngineImage& image, const CharRect& rect,
                                   std::vector<RecognizedChar>& characters);
  // Two digits the line read as one symbol (75 as の, 44 as 中) where its
  // ink is two digits' pieces, each read alone as a sure digit.
  void read_digit_pairs_read_as_one(const EngineImage& image, const CharRect& rect,
                                    std::vector<RecognizedChar>& characters);
  // Whether the digits beside symbol `k` (of a line whose digits are
  // `height` high, its pieces of ink `ink`) stand on a box of their own:
  // one holding a piece as tall as a digit and as wide as a kanji read
  // alone as a digit. Those on a point's box are put in `on_points`: their
  // labels may be the pair's own, shifted off its ink.
  bool neighbours_stand_on_their_digits(const EngineImage& image, const std::vector<RecognizedChar>& characters,
                                        std::size_t k, int height, const std::vector<CharRect>& ink,
                                        std::vector<std::size_t>& on_points);
  // The same over a line's ink `segments`, a digit the model knows not at
  // all taken from `page_digits` (the page's sure digits); true when any
  // symbol was split.
  bool split_digit_pairs(const EngineImage& image, const std::vector<InkSegment>& segments,
                         std::vector<RecognizedChar>& characters, std::span<const RecognizedChar> page_digits);
  // The digit read into the dash after an amount (digits_inside_closing_dashes),
  // read alone, where it makes the amount one in groups of thousands.
  void read_digits_inside_closing_dashes(const EngineImage& image, const CharRect& rect,
                                         std::vector<RecognizedChar>& characters);
  // Two digits that are the halves of one broken digit (digits_broken_in_two),
  // read again with the symbols beside them as one: a digit read surely
  // there that the line read on one half takes both places.
  void read_digits_broken_in_two(const EngineImage& image, std::vector<RecognizedChar>& characters);
  // The amounts of a horizontal line whose symbols do not lie one on each
  // piece of their ink, read again piece by piece: each piece a digit read
  // alone or a separator's speck; an amount with any other piece stands.
  void read_amounts_piece_by_piece(const EngineImage& image, const CharRect& rect,
                                   std::vector<RecognizedChar>& characters);
  // `border`: page pixels of white round the line in the model's crop;
  // `raw`: a horizontal line read without Tesseract's own word finding;
  // `allowed`: the only characters the model may give (empty: all).
  std::vector<LineSymbol> readLineOnce(const EngineImage& image, const CharRect& rect,
                                       LineDirection direction, const std::vector<InkSegment>& segments,
                                       int scale, double reduction, bool alternatives, int border,
                                       bool raw = false, const std::string& allowed = {});
  // A sure symbol that the alignment left out because the model read some
  // character before it as two: the symbols between were each put on the
  // ink of the one after them. Where their inks read alone so, each moves
  // one on and the made-up symbol is left out instead. `reported`: the
  // symbols' boxes as the model gave them.
  void place_left_out_symbol(const EngineImage& image, LineDirection direction,
                             const std::vector<CellResult>& results, const std::vector<SymbolTraits>& traits,
                             const std::vector<CharRect>& reported, std::vector<CharRect>& boxes,
                             std::vector<bool>& placed);
  // The same after it: where the symbols after a sure kana or kanji left
  // out each stand on the ink of the one before them, as their inks read
  // alone, each moves one back, the left-out one takes its ink and the last
  // of them, the one made up, is left out. True when it did.
  bool pulled_back_onto_its_ink(const EngineImage& image, LineDirection direction,
                                const std::vector<CellResult>& results, std::vector<CharRect>& boxes,
                                std::vector<bool>& placed, int left_out);
  // `alternatives`: the model's further choices too (for a kind mask or a
  // caller that lists candidates).
  CellResult readAlone(const EngineImage& image, const CharRect& cell, LineDirection direction, bool alternatives,
                       const std::string& allowed = {});
  // A horizontal line's `piece` of ink read alone as a digit its ink allows.
  std::optional<CellResult> digitReadAlone(const EngineImage& image, const CharRect& piece);
  // The digits of the line's numbers whose ink cannot be the digit read,
  // each read alone held to the digits its ink allows.
  // A leading digit and the separator after it that the line read as one
  // symbol (leads_as_digit_and_separator): the digit its first piece of ink
  // shows, read alone or like `sure_digits`, and the separator its speck
  // is; the symbol at `at`, or the first not blank when `at` is past the
  // end. True when split.
  bool split_digit_and_separator(const EngineImage& image, std::vector<RecognizedChar>& characters,
                                 std::span<const RecognizedChar> sure_digits, std::size_t at = SIZE_MAX);
  // A digit and the separator after it read as one symbol inside an amount
  // (M+ 1 Light's 1, as 5; 3, as 5; 5, as the kana っ): split as above,
  // like the line's other digits, where the amount is then grouped by
  // thousands and was not before.
  void read_digits_joined_with_separators(const EngineImage& image, std::vector<RecognizedChar>& characters);
  void read_digits_the_ink_denies(const EngineImage& image, std::vector<RecognizedChar>& characters);
  // A digit the ink denies that, held to the digits `allowed`, reads as
  // nothing: the digit its ink read alone shows or looks like, when allowed.
  void read_as_what_the_digit_looks_like(const EngineImage& image, RecognizedChar& c, std::uint16_t allowed);
  // The first of the choices of `box` read alone that `wanted` accepts
  // takes `c`'s place, its own readings kept as alternatives. False when
  // none is accepted.
  bool take_first_choice_read_alone(const EngineImage& image, RecognizedChar& c, const CharRect& box,
                                    const std::function<bool(std::uint16_t)>& wanted);
  // A bracket too wide for one (letters_read_as_brackets) whose ink read
  // alone gives a Latin capital among its choices is that capital.
  void read_letters_read_as_brackets(const EngineImage& image, std::vector<RecognizedChar>& characters);
  // A lone symbol read as a bar or stroke on ink at least half as wide as
  // high, and no wider, is no bar: M+ 2 Light's quantity 4 alone in its
  // cell read surely as ｜. The digit among the choices of its ink read
  // alone takes its place where the ink allows it.
  void read_digits_read_as_wide_bars(const EngineImage& image, std::vector<RecognizedChar>& characters);
  // A digit read on part of a kanji (kanji_parts_read_as_digits) is no
  // symbol of its own: the kanji's box takes its ink back.
  void join_kanji_parts_read_as_digits(const EngineImage& image, std::vector<RecognizedChar>& characters);
  std::optional<CellResult> fromPatterns(const EngineImage& image, const CharRect& cell) const;
  std::optional<CellResult> fromLine(const LineReading& line, const CharRect& cell) const;
  const LineReading* lineFor(const LatticeLine& line) const;
  void applyKindMask(CellResult& result) const;
  bool savePatterns() const;

  ReadingMode mode_;
  DataSearch search_;
  bool loaded_ = false;
  TesseractReader horizontal_;
  TesseractReader vertical_;
  UserPatterns patterns_;
  std::string learningDataPath_;
  std::string learningIndexPath_;
  std::uint16_t kindMask_ = 0;
  std::vector<LineReading> fieldLines_;   // readings of the current field
  int currentLine_ = -1;                  // index into fieldLines_, or -1
  LineDirection currentDirection_ = LineDirection::Horizontal;
  std::vector<CharRect> patternCells_;    // cells of the field answered by a pattern
};

}  // namespace recognition
