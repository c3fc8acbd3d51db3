// Forms read row by row.
//
//   read_form_rows    side-by-side fields whose lines pair up row by row
//                     (labels beside their values, the columns of a table
//                     that was not found as one) become one field per line,
//                     ordered row by row, left to right
//
// Method: the blocks of a form come out of the page analysis as columns
// (the labels one block, the values another; or each label a field, and the
// values some to a field where rules part them), and the reading
// order then reads them column by column. An item line is one at most
// kItemHeights line heights long. A field is a value field when most of its
// lines share a row with an item line of a field to their left; it is an
// item field when its lines that share a row with a value field's are most
// of the run from the first of them to the last, and that run holds items
// only. Item fields and the value fields they share rows with are read as
// one form. Lines of an item field above or below its run (a title that the
// analysis put in the labels' block, a note under them) take no part in the
// pairing and read before or after the rows. Columns of prose have long
// lines, so a page of two text columns whose lines happen to line up keeps
// its column order.
//
// Rows are taken along the page's rows, which a skewed page tilts: a value
// 100 mm right of its label stands 2.6 mm lower at 1.5 degrees, more than
// half a line, so level rows would part every label from its value. The
// slope that pairs the most lines, up to kRowSkewDegrees either way, is the
// page's (level when nothing pairs better), and the rows are read along it.
// The slopes tried are those from an item line to a line beside it, so the
// search needs no estimate of the page's skew (which a sparse form often
// misleads); a slope is taken only when the characters of the forms' lines
// lean with it, so columns of short prose lines that stand half a line apart
// stay columns.
#pragma once

#include "layout/records.h"

namespace layout {

// A line is an item when it is at most this many line heights long.
inline constexpr int kItemHeights = 12;

// The steepest rows followed, in degrees either way.  (The slope from a label
// to the value a row below may be less; it pairs a line fewer, so the rows'
// own slope wins.)
inline constexpr double kRowSkewDegrees = 3.0;

}  // namespace layout

// Answers 1 when done (also for a missing or empty list), -111 when a record
// cannot be had.
short read_form_rows(userfld* fields);
