// Pages for the skew and direction tests, drawn with the test page renderer.
//
//   textPage    Japanese text, horizontal or vertical, at a skew
//   formPage    a ruled form (with or without text), at a skew
//   tablePage   a ruled table of row numbers, words and amounts set to the
//               right of their cells, at a skew and a quarter turn
//   pairsPage   unruled labels beside their values, two pairs a row, at a
//               skew
//   movedBy     the same page with its content further right and down
//   fillBox     sets a rectangle of a page to black
//
// Skews are given as the library measures them: positive when the lines
// descend towards the right (the renderer's own angle is the opposite).
#pragma once

#include "tests/layout/test_pages.h"

namespace skewpages {

testpages::RenderedPage textPage(double degrees, bool vertical, int dpi = 300);
testpages::RenderedPage formPage(double degrees, bool withText, int dpi = 300);
testpages::RenderedPage tablePage(double degrees, int quarterTurns = 0, int dpi = 300);
testpages::RenderedPage pairsPage(double degrees, int dpi = 300);
testpages::RenderedPage movedBy(const testpages::RenderedPage& page, int dx, int dy);
void fillBox(testpages::RenderedPage& page, int left, int top, int width, int height);

}  // namespace skewpages
