// Forms read row by row.
//
//   read_form_rows    side-by-side fields whose lines pair up row by row
//                     (labels beside their values, the columns of a table
//                     that was not found as one) become one field per line,
//                     ordered row by row, left to right
//
// Method: the blocks of a form come out of the page analysis as columns (the
// labels one block, the values another, or each value a field of its own
// where rules part them), and the reading order then reads them column by
// column. A field of short items (no line longer than kItemHeights line
// heights) and the fields to its right are one form when most lines of each
// of those fields meet a line of the item field at the same height, and most
// lines of the item field meet one of theirs: columns of prose have long
// lines, so a page of two text columns whose lines happen to line up keeps
// its column order.
//
// "The same height" is taken along the page's rows, which a skewed page
// tilts: a value 100 mm right of its label stands 2.6 mm lower at 1.5
// degrees, more than half a line, so level rows would part every label from
// its value. The slope that pairs the most lines, up to kRowSkewDegrees
// either way, is the rows' (level when nothing pairs better), and the rows
// are read along it. The slopes tried are those from a line of the item
// field to a line beside it, so the search needs no estimate of the page's
// skew (which a sparse form often misleads); a slope is taken only when the
// characters of the form's lines lean with it, so columns of short prose
// lines that stand half a line apart stay columns.
#pragma once

#include "layout/records.h"

namespace layout {

// A line of the left field is an item when it is at most this many line
// heights long.
inline constexpr int kItemHeights = 12;

// The steepest rows followed, in degrees either way.  (The slope from a label
// to the value a row below may be less; it pairs a line fewer, so the rows'
// own slope wins.)
inline constexpr double kRowSkewDegrees = 3.0;

}  // namespace layout

// Answers 1 when done (also for a missing or empty list), -111 when a record
// cannot be had.
short read_form_rows(userfld* fields);
