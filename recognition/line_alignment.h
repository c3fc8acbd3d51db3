#pragma once
// Placing the symbols of a line reading on the line's ink.
//
//   inkSegments     runs of ink along a line, split at empty columns (rows)
//   alignSymbols    gives each symbol the segments it was read from
//
// Tesseract's LSTM reads the symbols of a line in the right order, but the
// boxes it reports for them are estimates that can be far off (one symbol
// stretched over eight characters, its neighbours shifted by half a
// character). The order and the rough positions are enough to put each
// symbol on the ink: a dynamic programme walks symbols and segments
// together, letting a symbol take one or more consecutive segments (a
// character in parts) or several symbols share one segment (touching
// characters), and charges for widths unlike a character of the line, wide
// gaps inside a character, distance from the reported position, and
// segments or symbols left without partner. Each aligned symbol's box
// becomes the ink of its segments.

#include <vector>

#include "recognition/cut_lattice.h"
#include "recognition/recognition_engine.h"

namespace recognition {

struct InkSegment {
  CharRect rect;   // the ink of the run, inclusive
  // How many of the rect's lines across (rows along a row) hold ink; 0
  // where not measured. A digit's ink runs through its height; a flag and
  // a foot serif broken off a Mincho 1 by the straightening span it only
  // as two specks with white between.
  int inkedAcross = 0;
};

std::vector<InkSegment> inkSegments(const EngineImage& image, const CharRect& line, LineDirection direction);
// The segments less those whose ink is nothing but `dust` (pieces of ink
// that are left out of the line's reading), each of the others bounded by
// its ink that is no dust.
std::vector<InkSegment> without_dust(const EngineImage& image, const std::vector<InkSegment>& segments,
                                     const std::vector<CharRect>& dust, LineDirection direction);

// Measures each segment's `inkedAcross`.
void measure_ink_across(const EngineImage& image, std::vector<InkSegment>& segments, LineDirection direction);

// `boxes` are the reported boxes in reading order; on return they are the
// aligned ones. A symbol that found no ink keeps its box and is marked in
// `placed` (false).
// Per symbol: `minAlong` is the smallest plausible extent along the line,
// as a share of the cross size (0: any), so that a stroke of a character is
// not taken for a whole character that the reading inserted; `sureness`
// (0-1) makes a sure symbol dearer to leave out than an unsure one.
// `placedByBox` false: the reported box does not say where along the line
// the symbol lies, only the order of the symbols does.
// `minSize` and `maxSize` bound the larger of the ink's two extents (0:
// any): a kana or kanji has no ink as small as a comma, and a comma or
// full stop none as large as a character. `farSide`: the symbol's ink lies
// well off the middle of the line across it (a comma or full stop sits to
// the right in a column in the vertical forms, to the left where set upright
// as in a row) and is a blot, no flatter along the line than half its width
// across.
struct SymbolTraits {
  double minAlong = 0;
  double sureness = 1;
  bool placedByBox = true;
  double minSize = 0;
  double maxSize = 0;
  bool farSide = false;
  // This symbol and the next are one character read twice (a kana with and
  // without its mark, く and ＜): where the ink has room for one character
  // only, one of the two is an extra and cheap to leave out.
  bool read_twice = false;
  // The largest plausible extent along the line, as a share of the cross
  // size (0: any): a bracket is one thin curve, never as wide as a letter.
  double maxAlong = 0;
  // The next symbol is this kana's small form (え ぇ): where the ink has room
  // for one character only, the small one is the extra.
  bool small_form_next = false;
  // The widest white along the line inside the symbol's ink, as a share of
  // the cross size (0: the line's own limit for a character in parts): a
  // digit is one piece of ink, with at most a break of a worn stroke.
  double widestGap = 0;
};
void alignSymbols(const std::vector<InkSegment>& segments, LineDirection direction, int crossSize,
                  const std::vector<SymbolTraits>& traits, std::vector<CharRect>& boxes,
                  std::vector<bool>& placed);

}  // namespace recognition
