#pragma once
// Symbols of a vertical line whose vertical forms the model reads as others.
//
//   mendColumnForms   beside Japanese letters (and no digit or Latin
//                     letter), a dash lying across the column is the kanji
//                     one (after katakana, the long vowel mark), a plain
//                     stroke along it is the long vowel mark, and an r on
//                     the column's right is the opening corner bracket
//
// In a column the long vowel mark and the dashes run along the column, the
// kanji one across it (a face without a vertical long vowel mark sets the
// one of the row), and 「 turns into its vertical form, a bar over a
// stroke down its right side. The model, which knows horizontal rows best,
// reads these by the shape alone: 一 as the dash it looks like in a row,
// the long vowel mark at a column's head as a 1, and the turned bracket as
// the r it mirrors. Which way the ink lies in the column tells them apart.

#include <vector>

#include "recognition/cut_lattice.h"
#include "recognition/recognition_engine.h"

namespace recognition {

// `line`: the symbols of one vertical line in reading order; `column`: the
// line's box, which its symbols' boxes lie in.
void mendColumnForms(std::vector<RecognizedChar>& line, const CharRect& column);

}  // namespace recognition
