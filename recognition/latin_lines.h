#pragma once
// Lines of Latin text in Japanese fields.
//
// The Japanese model reads an English line on the whole, but cut into the
// square cells of Japanese type it loses the thin letters (f i l r t y) and
// the straight quotes, and now and then reads a letter or two as a kana.
// The English model reads such a line whole, as the program does when the
// user sets the language to English. So a line of a Japanese field whose
// characters, as the Japanese engine read them, are Latin text is read again
// by the English engine, and takes that reading when it stands. Japanese
// lines, lines mixing kana or kanji with Latin words, and lines of digits
// (the amounts and numbers of forms) keep the Japanese engine's reading.
//
//   reads_as_latin_text      the Japanese engine's reading of a line is Latin text
//   english_reading_stands   the English engine's reading of such a line is taken
//   latin_runs               the runs of Latin text inside a Japanese line
//                            (a product name, an address in a sentence), which
//                            are read again alike, each on its own ink
//   small_letters_read_as_capitals  o read as Ｏ (or ０) beside capitals, by its height
//   letters_read_as_brackets  a C read as （ (C-73015), by the width of its ink

#include <cstddef>
#include <vector>

#include "recognition/cut_lattice.h"
#include "recognition/recognition_engine.h"

namespace recognition {

// `line`: the characters of one horizontal line as the Japanese engine read
// them (full-width codes, blanks included), `lineRect` the text line. Latin
// text: at least four Latin letters, no fewer letters than digits, and at
// most one character, among ten letters or more, that stands as Japanese: a
// kana or kanji read surely on ink about as wide as the line is high. A kana on a sliver of ink, or one the engine is unsure of, is a
// letter misread; a lone one on wide ink may be a ligature (ffi as 務).
bool reads_as_latin_text(const std::vector<RecognizedChar>& line, const CharRect& lineRect);

// Whether the English engine's reading `english` of such a line replaces
// the Japanese engine's `japanese`: it reads most of the line surely, finds
// at least nine in ten of the letters the Japanese engine found (that
// engine loses letters, the English one keeps them), and reads surely as
// Latin the ink of a character that stands as Japanese.
bool english_reading_stands(const std::vector<RecognizedChar>& japanese, const std::vector<RecognizedChar>& english,
                            const CharRect& lineRect);

// A run of a line's characters, [begin, end), and the ink it covers: from
// its first character's left to its last one's right, the line's height,
// reaching half way into the white on either side (at most a quarter of the
// line's height), never onto a neighbour's ink.
struct LatinRun {
  std::size_t begin = 0, end = 0;
  CharRect rect;
};
// The runs of Latin letters, digits and ASCII signs (blanks inside them)
// of a line that does not read as Latin text as a whole, each with at least
// three letters and no fewer letters than digits: the numbers, amounts and
// dates of a form are no runs.
std::vector<LatinRun> latin_runs(const std::vector<RecognizedChar>& line, const CharRect& lineRect);

// A capital whose small letter has its shape (C O S V W X Z), read on ink
// that stands on the baseline of the capitals, digits or tall small letters
// beside it in its word and reaches well short of their height, is that
// small letter: the o of "No." alone after the N reads as Ｏ. So is a 0 so
// short among letters and no other digit (the o of "No." read as ０).
// `line`: the characters of one horizontal line, each on its ink.
void small_letters_read_as_capitals(std::vector<RecognizedChar>& line);

// The round brackets of a horizontal line whose ink is too wide for a
// bracket: a bracket's curve is at most a third as wide as it is high in
// every face, the C of a code before its dash (C-73015) about half, and the
// model at times reads that C as （. Their inks are letters to read again.
std::vector<std::size_t> letters_read_as_brackets(const std::vector<RecognizedChar>& line, const EngineImage& image);

// The symbols of the English engine's reading `read` of a run that stand on
// no ink of their own: their box, off the boxes beside it, holds only white
// (DejaVu Serif's LX-420 read as LX¥-420, the ¥ on the X's serif and the
// white after it). Blanks, and boxes their neighbours cover, stay.
std::vector<std::size_t> symbols_on_no_ink(const std::vector<RecognizedChar>& read, const EngineImage& image);

// The digits of `other` (the English engine's reading of a Latin line or
// run) that stand on ink no taller than the small letters of that reading
// (a c e m n o r s u v w x z), where `line`, the Japanese engine's reading,
// read a Latin letter on the same ink: a digit stands as high as a capital,
// and the letter is taken (a lone s at a line's end read as 5). So is a 1
// on a bare upright bar, which has no 1's flag or foot (If read as 1f;
// where the Japanese engine read no letter there, an I or an l by its
// height, unless its nearest neighbours are digits), and a 1 on ink that
// paper parts high up, an i's dot over its stem (is read as 1s; on such a
// bar, an i whatever the Japanese engine read).
// True when any changed.
bool letters_read_as_digits(std::vector<RecognizedChar>& other, const std::vector<RecognizedChar>& line,
                            const EngineImage& image);

// The digits of the English engine's reading `read` of a whole line that
// stand on no ink of their own where most of their box is their own
// (2-14-7 read 2-14-77, one 7 on the white before the other). A wide
// dash's box may cover all of a digit's box but a sliver of white: that
// digit stays, as letters do (a thin letter's box its neighbours cover).
// A digit boxed on a sliver inside the box of a letter beside it, on ink no
// taller than the reading's small letters, is that letter's ink read twice
// (storage s read storage5s) and is none too; on ink as tall as a digit it
// stays (an 8 cut off at a line's end read as 8s). A digit on ink mostly
// within the ink of the same digit beside it is that digit read twice (420
// read 4200) and is none, as is another digit on a sliver of it. Of two
// digits on one glyph's ink, one of them boxed over white, the one that
// `japanese` (the Japanese engine's reading of the line) read there stays.
std::vector<std::size_t> digits_on_no_ink(const std::vector<RecognizedChar>& read, const EngineImage& image,
                                          const std::vector<RecognizedChar>& japanese = {});

// A Latin capital, full-width or single-byte.
bool is_latin_capital(std::uint16_t code);

}  // namespace recognition
