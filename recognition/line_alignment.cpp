#include "recognition/line_alignment.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "recognition/cell_image.h"
#include "recognition/line_cells.h"

namespace recognition {
namespace {

// Costs in units of "one badly placed character".
constexpr double kUnpairedSegment = 3.0;
constexpr double kUnpairedSpeck = 0.3;     // a speck with no symbol is likely noise
constexpr double kUnpairedSmall = 0.6;     // a mark the reading may have skipped
constexpr double kSmallShare = 0.4;
constexpr double kUnpairedSymbol = 3.0;
// The first of a kana read twice: less than moving the symbols after it one
// character on, which costs them only their reported places.
constexpr double kUnpairedTwice = 0.5;
// The reported positions are often off by a character or more: they only
// break ties.
constexpr double kHintWeight = 0.5;
constexpr double kMaxHintCost = 1.0;
constexpr double kWideLimit = 1.0;         // widths beyond this many cross sizes cost
constexpr double kWideWeight = 4.0;
constexpr double kGapLimit = 0.35;         // gaps inside a character beyond this cost
constexpr double kGapCost = 2.0;
// White past its own limit, or a speck across white, inside a character of
// one piece (a digit): half a wide gap, so that where a reading dropped a
// digit a kanji is not stretched over the stroke of the one before it
// instead (年 over 年 and the 1 of 10 read as 1).
constexpr double kPieceGapCost = 1.0;
constexpr double kSharedMinWidth = 0.8;    // each of several symbols in one segment
// Each of several digits in one segment: two digits of a worn or tight
// print that touch (the 89 of 89,100) are one piece of ink as wide as two,
// and the model reports each of them over it. On less, one digit's ink, a
// digit the reading gave twice stays left out; nor do digits reported
// elsewhere share a kanji's ink (2022年3月 read as 2022223月).
constexpr double kSharedDigitWidth = 0.45;
constexpr double kSharedWeight = 6.0;
constexpr double kSpeckShare = 0.2;
constexpr double kNarrowCost = 8.0;        // a symbol on ink far narrower than it can be
constexpr double kFarOffset = 0.15;        // a mark's least offset from the middle across, of the cross size
// White along the line beside a mark, of the cross size: at least the first
// stands it apart, less than the second is a stroke's. The white before it
// counts only for a mark read at least this surely.
constexpr double kMarkWhite = 0.32;
constexpr double kStrokeWhite = 0.24;
constexpr double kSureMark = 0.9;
constexpr double kBlotShape = 0.5;         // a mark's least length along the line, of its width across
// Down a column, two pieces of ink under this share of the column's width
// apart along it, each shorter than kHalfCell and together no longer than
// the column is wide, are the upper and lower parts of one character (雨
// and 云 of 雲): characters stand further apart than the white inside one.
// Cutting between them costs as much as stretching a character over a
// wide gap: the model read a made-up ０ after 雲, and 雲 and の took its two
// parts while the ０ stood on の.
constexpr double kTightWhite = 0.12;
constexpr double kHalfCell = 0.55;
constexpr double kSplitCost = kGapCost + kPieceGapCost;
constexpr int kMaxParts = 6;
constexpr int kMaxShared = 3;
constexpr int kMaxRepeats = 2;             // readings of one kana beyond the one kept

struct Span {
  int lo, hi;
};

Span along(const CharRect& r, LineDirection d) {
  return d == LineDirection::Horizontal ? Span{r.left, r.right} : Span{r.top, r.bottom};
}

Span across(const CharRect& r, LineDirection d) {
  return d == LineDirection::Horizontal ? Span{r.top, r.bottom} : Span{r.left, r.right};
}

// The extent of the ink in `rect` that is no dust: a speck beside a digit
// made the segment a line's height and more across.
CharRect type_extent(const EngineImage& image, const CharRect& rect, const std::vector<CharRect>& dust) {
  auto in_dust = [&](int x, int y) {
    return std::any_of(dust.begin(), dust.end(),
                       [&](const CharRect& d) { return x >= d.left && x <= d.right && y >= d.top && y <= d.bottom; });
  };
  int left = rect.right + 1, right = rect.left - 1, top = rect.bottom + 1, bottom = rect.top - 1;
  for (int y = rect.top; y <= rect.bottom; ++y)
    for (int x = rect.left; x <= rect.right; ++x)
      if (inkAt(image, x, y) && !in_dust(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (left > right) return rect;
  const auto s16 = [](int v) { return static_cast<std::int16_t>(v); };
  return CharRect{s16(left), s16(top), s16(right), s16(bottom)};
}

}  // namespace

// A piece of dust is connected ink, so it lies wholly inside one segment.
std::vector<InkSegment> without_dust(const EngineImage& image, const std::vector<InkSegment>& segments,
                                     const std::vector<CharRect>& dust, LineDirection direction) {
  if (dust.empty()) return segments;
  const bool across = direction == LineDirection::Horizontal;
  std::vector<InkSegment> kept;
  for (const InkSegment& seg : segments) {
    const int lo = across ? seg.rect.left : seg.rect.top, hi = across ? seg.rect.right : seg.rect.bottom;
    long dust_ink = 0;
    std::vector<CharRect> inside;
    for (const CharRect& speck : dust)
      if ((across ? speck.left : speck.top) >= lo && (across ? speck.right : speck.bottom) <= hi) {
        dust_ink += inkPixels(image, speck);
        inside.push_back(speck);
      }
    if (dust_ink == 0) kept.push_back(seg);
    else if (dust_ink < inkPixels(image, seg.rect)) kept.push_back(InkSegment{type_extent(image, seg.rect, inside)});
  }
  return kept;
}

std::vector<InkSegment> inkSegments(const EngineImage& image, const CharRect& line, LineDirection direction) {
  std::vector<InkSegment> out;
  const CharRect r = clipToImage(image, line);
  if (r.empty()) return out;
  const bool h = direction == LineDirection::Horizontal;
  const int lo = h ? r.left : r.top, hi = h ? r.right : r.bottom;
  const int clo = h ? r.top : r.left, chi = h ? r.bottom : r.right;
  int start = -1, crossLo = 0, crossHi = 0;
  for (int a = lo; a <= hi + 1; ++a) {
    int first = -1, last = -1;
    if (a <= hi)
      for (int c = clo; c <= chi; ++c)
        if (h ? inkAt(image, a, c) : inkAt(image, c, a)) {
          if (first < 0) first = c;
          last = c;
        }
    if (first >= 0) {
      if (start < 0) {
        start = a;
        crossLo = first;
        crossHi = last;
      } else {
        crossLo = std::min(crossLo, first);
        crossHi = std::max(crossHi, last);
      }
    } else if (start >= 0) {
      const auto s16 = [](int v) { return static_cast<std::int16_t>(v); };
      out.push_back(InkSegment{h ? CharRect{s16(start), s16(crossLo), s16(a - 1), s16(crossHi)}
                                 : CharRect{s16(crossLo), s16(start), s16(crossHi), s16(a - 1)}});
      start = -1;
    }
  }
  return out;
}

void measure_ink_across(const EngineImage& image, std::vector<InkSegment>& segments, LineDirection direction) {
  const bool h = direction == LineDirection::Horizontal;
  for (InkSegment& seg : segments) {
    const CharRect& r = seg.rect;
    int inked = 0;
    for (int a = h ? r.top : r.left; a <= (h ? r.bottom : r.right); ++a)
      for (int b = h ? r.left : r.top; b <= (h ? r.right : r.bottom); ++b)
        if (h ? inkAt(image, b, a) : inkAt(image, a, b)) {
          ++inked;
          break;
        }
    seg.inkedAcross = inked;
  }
}

void alignSymbols(const std::vector<InkSegment>& segments, LineDirection d, int crossSize,
                  const std::vector<SymbolTraits>& traits, std::vector<CharRect>& boxes,
                  std::vector<bool>& placed) {
  const int m = static_cast<int>(segments.size());
  const int k = static_cast<int>(boxes.size());
  placed.assign(k, false);
  if (m == 0 || k == 0) return;
  const double c = std::max(1, crossSize);
  auto hint = [&](int symbol, double centre) {
    if (symbol < static_cast<int>(traits.size()) && !traits[symbol].placedByBox) return kHintWeight * kMaxHintCost;
    const Span s = along(boxes[symbol], d);
    return kHintWeight * std::min(std::abs((s.lo + s.hi) / 2.0 - centre) / c, kMaxHintCost);
  };
  // Twice the middle across the line near each segment: of the other ink
  // within two cross sizes along, so that a slanted column has its middle
  // where the segment is; none where the segment stands alone.
  constexpr int kNoMiddle = std::numeric_limits<int>::min();
  std::vector<int> middle2(segments.size(), kNoMiddle);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Span at = along(segments[i].rect, d);
    Span near{std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    for (std::size_t q = 0; q < segments.size(); ++q) {
      const Span o = along(segments[q].rect, d);
      if (q == i || o.hi < at.lo - 2 * c || o.lo > at.hi + 2 * c) continue;
      const Span a = across(segments[q].rect, d);
      near = {std::min(near.lo, a.lo), std::max(near.hi, a.hi)};
    }
    if (near.lo <= near.hi) middle2[i] = near.lo + near.hi;
  }
  // The white along the line after segments first .. last, or on the
  // wider side of them, of the cross size (the line's ends count as white
  // enough).
  auto white_beside = [&](int first, int last, bool before_too) {
    if (last == m - 1 || (before_too && first == 0)) return kMarkWhite;
    const int after = along(segments[last + 1].rect, d).lo - along(segments[last].rect, d).hi - 1;
    // White after another mark (a comma after a full stop) is that mark's
    // cell, not this one's.
    const CharRect& prior = segments[std::max(0, first - 1)].rect;
    const bool after_mark = std::max(prior.width(), prior.height()) < kSmallShare * c;
    const int before = first == 0 || after_mark ? 0 : along(segments[first].rect, d).lo - along(prior, d).hi - 1;
    return (before_too ? std::max(before, after) : after) / c;
  };
  // A symbol on ink of a size or place it cannot have: a kana on a comma's dot, a
  // comma on a whole character.
  auto mis_sized = [&](int symbol, int segment, int last, const CharRect& ink) {
    if (symbol >= static_cast<int>(traits.size())) return 0.0;
    const double size = std::max(ink.width(), ink.height()) / c;
    const SymbolTraits& t = traits[symbol];
    double cost = 0;
    if (t.farSide) {
      const Span a = across(ink, d);
      // It sits well off the middle (right of it in the vertical forms,
      // left of it where a page sets its stops upright as in a row), or
      // stands apart in its cell, with white after it down the column (the
      // vertical forms stand in the upper part of the cell) or, read
      // surely, on either side, wherever a face sets it across: pages that
      // put the stops near the middle of the column had every 。 read alone
      // as ロ and every 、 as a kanji. Ink about the middle with other ink
      // close beside it is a stroke of a character (the upper one of こ, う
      // or え, the dot atop ら), which a mark the reading made up, or one
      // that a doubled symbol pushed a character on, would take; an unsure
      // mark after a full stop took the upper stroke of え for the white
      // before it.
      if (middle2[segment] != kNoMiddle) {
        const double off = std::abs(a.lo + a.hi - middle2[segment]) / (2 * c);
        const double near_middle = std::clamp((kFarOffset - off) / kFarOffset, 0.0, 1.0);
        const double near_ink =
            std::clamp((kMarkWhite - white_beside(segment, last, t.sureness >= kSureMark)) / (kMarkWhite - kStrokeWhite),
                       0.0, 1.0);
        cost += std::min(near_middle, near_ink) * kNarrowCost;
      }
      // A comma or full stop is a blot about as long as it is wide, never a
      // flat stroke across the line (the upper stroke of こ or 二).
      const Span l = along(ink, d);
      const double least = kBlotShape * (a.hi - a.lo + 1);
      cost += std::max(0.0, least - (l.hi - l.lo + 1)) / least * kNarrowCost;
    }
    if (t.minSize > 0) {
      // Specks spread across the line in one segment are no larger than
      // their ink. (Of several segments, the rows each one inks may add up.)
      const Span a = across(ink, d), l = along(ink, d);
      const int inked = segment == last ? segments[segment].inkedAcross : 0;
      const int across_ink = inked > 0 ? std::min(inked, a.hi - a.lo + 1) : a.hi - a.lo + 1;
      const double filled = std::max(l.hi - l.lo + 1, across_ink) / c;
      cost += std::max(0.0, t.minSize - filled) / t.minSize * kNarrowCost;
    }
    if (t.maxSize > 0) cost += std::max(0.0, size - t.maxSize) / t.maxSize * kNarrowCost;
    return cost;
  };
  auto isSmall = [&](int i) {
    const CharRect& r = segments[i].rect;
    return r.width() < kSmallShare * c && r.height() < kSmallShare * c;
  };
  auto isSpeck = [&](int i) {
    const CharRect& r = segments[i].rect;
    return r.width() < kSpeckShare * c && r.height() < kSpeckShare * c;
  };

  // Whether a group of segments starting at segment i, and ending at `hi`
  // along the line, would cut one character's parts apart from the segment
  // before it.
  auto cuts_a_character = [&](int i, int hi) {
    if (d != LineDirection::Vertical || i == 0 || isSmall(i) || isSmall(i - 1)) return false;
    const Span before = along(segments[i - 1].rect, d), own = along(segments[i].rect, d);
    return own.lo - before.hi - 1 <= kTightWhite * c && before.hi - before.lo + 1 < kHalfCell * c &&
           hi - own.lo + 1 < kHalfCell * c && hi - before.lo + 1 <= kWideLimit * c;
  };

  constexpr double kInf = std::numeric_limits<double>::infinity();
  // cost[i][j]: segments [0, i) and symbols [0, j) dealt with.
  std::vector<double> cost(static_cast<std::size_t>(m + 1) * (k + 1), kInf);
  // `left_out`: of the `dj` symbols, the first `left_out` (one kana read
  // more than once) are left out and the last takes the segments; -1: the
  // first takes them and the second (its small form) is left out.
  struct Move { int di = 0, dj = 0, left_out = 0; };
  std::vector<Move> via(cost.size());
  auto at = [&](int i, int j) -> std::size_t { return static_cast<std::size_t>(i) * (k + 1) + j; };
  cost[at(0, 0)] = 0;
  for (int i = 0; i <= m; ++i)
    for (int j = 0; j <= k; ++j) {
      const double base = cost[at(i, j)];
      if (base == kInf) continue;
      auto relax = [&](int di, int dj, double extra, int left_out = 0) {
        const std::size_t to = at(i + di, j + dj);
        if (base + extra < cost[to]) {
          cost[to] = base + extra;
          via[to] = Move{di, dj, left_out};
        }
      };
      if (i < m) relax(1, 0, isSpeck(i) ? kUnpairedSpeck : isSmall(i) ? kUnpairedSmall : kUnpairedSegment);
      // Ink left out counts by the characters it could be, not by its
      // pieces: a kanji whose hairlines the scan lost (日 as two stems) is
      // one character the reading dropped, and costing each stem moved
      // every symbol before it onto its neighbour's ink. Marks stand apart
      // (the comma after a digit): each costs as itself.
      if (i < m && !isSmall(i)) {
        Span span = along(segments[i].rect, d);
        for (int b = 2; b <= kMaxParts && i + b <= m; ++b) {
          const Span next = along(segments[i + b - 1].rect, d);
          if (isSmall(i + b - 1) || next.lo - span.hi - 1 > kGapLimit * c) break;
          span.hi = next.hi;
          if (span.hi - span.lo + 1 > kWideLimit * c) break;
          relax(b, 0, kUnpairedSegment);
        }
      }
      if (j < k)
        relax(0, 1, kUnpairedSymbol * (0.5 + 0.5 * (j < static_cast<int>(traits.size()) ? traits[j].sureness : 1.0)));
      // A kana read twice (or three times) has one character of ink: the
      // readings before the last go cheaply only where the last takes ink.
      // Leaving all of them out at that price made a line drop the pair
      // rather than an unsure symbol the reading made up before it, and
      // every symbol between moved one character on.
      int repeats = 0;
      while (repeats < kMaxRepeats && j + repeats + 1 < k && j + repeats < static_cast<int>(traits.size()) &&
             traits[j + repeats].read_twice)
        ++repeats;
      if (i < m && j < k) {
        // One symbol (`sym`) over segments i .. i + b - 1.
        auto place = [&](int sym, int moves_j, double extra, int left_out) {
          Span span = along(segments[i].rect, d);
          CharRect cross = segments[i].rect;
          const bool one_piece = sym < static_cast<int>(traits.size()) && traits[sym].widestGap > 0;
          const double gap_limit = one_piece ? traits[sym].widestGap : kGapLimit;
          double gaps = 0;
          for (int b = 1; b <= kMaxParts && i + b <= m; ++b) {
            if (b > 1) {
              const Span next = along(segments[i + b - 1].rect, d);
              const int white = next.lo - span.hi - 1;
              // A character of one piece (a digit) takes no speck across
              // white: a separator stands apart beside it.
              const bool speck = one_piece && white > 0 && (isSmall(i + b - 1) || isSmall(i + b - 2));
              if (white > kGapLimit * c) gaps += kGapCost;
              else if (white > gap_limit * c || speck) gaps += kPieceGapCost;
              span.hi = next.hi;
            }
            const double width = (span.hi - span.lo + 1) / c;
            if (width > 2.5 * kWideLimit) break;
            const double wide = std::max(0.0, width - kWideLimit) * kWideWeight;
            const double least = sym < static_cast<int>(traits.size()) ? traits[sym].minAlong : 0.0;
            const double narrow = least > 0 ? std::max(0.0, least - width) / least * kNarrowCost : 0.0;
            const double most = sym < static_cast<int>(traits.size()) ? traits[sym].maxAlong : 0.0;
            const double broad = most > 0 ? std::max(0.0, width - most) / most * kNarrowCost : 0.0;
            cross = unite(cross, segments[i + b - 1].rect);
            const double split = cuts_a_character(i, span.hi) ? kSplitCost : 0.0;
            relax(b, moves_j,
                  extra + hint(sym, (span.lo + span.hi) / 2.0) + wide + gaps + narrow + broad + split +
                      mis_sized(sym, i, i + b - 1, cross),
                  left_out);
          }
        };
        place(j, 1, 0.0, 0);
        for (int r = 1; r <= repeats; ++r) place(j + r, r + 1, r * kUnpairedTwice, r);
        if (j + 1 < k && j < static_cast<int>(traits.size()) && traits[j].small_form_next)
          place(j, 2, kUnpairedTwice, -1);
        // Several symbols sharing segment i.
        const Span s = along(segments[i].rect, d);
        const double width = (s.hi - s.lo + 1) / c;
        double hints = 0;
        bool digits = true;
        for (int a = 2; a <= kMaxShared && j + a <= k; ++a) {
          hints = 0;
          for (int q = 0; q < a; ++q) hints += hint(j + q, s.lo + (s.hi - s.lo + 1) * (q + 0.5) / a);
          // Digits the model itself put on this ink: each reported over it.
          for (int q = 0; q < a; ++q) {
            const int sym = j + q;
            const Span r = along(boxes[sym], d);
            digits = digits && sym < static_cast<int>(traits.size()) && traits[sym].widestGap > 0 &&
                     traits[sym].placedByBox && r.lo + r.hi >= 2 * s.lo && r.lo + r.hi <= 2 * s.hi;
          }
          const double narrow =
              digits && width >= a * kSharedDigitWidth ? 0.0 : std::max(0.0, a * kSharedMinWidth - width) * kSharedWeight;
          relax(1, a, hints + narrow);
        }
      }
    }
  // Walk back and place the symbols.
  int i = m, j = k;
  while (i > 0 || j > 0) {
    const Move mv = via[at(i, j)];
    const int i0 = i - mv.di, j0 = j - mv.dj;
    if (mv.left_out != 0) {
      CharRect ink = segments[i0].rect;
      for (int q = i0 + 1; q < i; ++q) ink = unite(ink, segments[q].rect);
      const int taker = j0 + std::max(0, mv.left_out);
      boxes[taker] = ink;
      placed[taker] = true;
    } else if (mv.di > 0 && mv.dj > 0) {
      CharRect ink = segments[i0].rect;
      for (int q = i0 + 1; q < i; ++q) ink = unite(ink, segments[q].rect);
      const int a = mv.dj;
      const Span s = along(ink, d);
      for (int q = 0; q < a; ++q) {
        CharRect r = ink;
        const int lo = s.lo + (s.hi - s.lo + 1) * q / a;
        const int hi = s.lo + (s.hi - s.lo + 1) * (q + 1) / a - 1;
        if (d == LineDirection::Horizontal) {
          r.left = static_cast<std::int16_t>(lo);
          r.right = static_cast<std::int16_t>(hi);
        } else {
          r.top = static_cast<std::int16_t>(lo);
          r.bottom = static_cast<std::int16_t>(hi);
        }
        boxes[j0 + q] = r;
        placed[j0 + q] = true;
      }
    }
    i = i0;
    j = j0;
  }
}

}  // namespace recognition
