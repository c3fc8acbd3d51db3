#include "recognition/sound_marks.h"

#include <algorithm>
#include <cmath>

#include "recognition/cell_image.h"
#include "recognition/character_codes.h"

namespace recognition {
namespace {

// The voiced code of a voiced / semi-voiced pair (the semi-voiced one is
// the next code), or 0.
std::uint16_t voicedOfPair(std::uint16_t code) {
  const KanaForms k = kanaForms(code);
  return k.forms == 3 && code != k.plain ? static_cast<std::uint16_t>(k.plain + 1) : 0;
}

// The plain kana of a voiced / semi-voiced pair (は, ハ).
bool plainOfPair(std::uint16_t code) {
  const KanaForms k = kanaForms(code);
  return k.forms == 3 && code == k.plain;
}

enum class Mark { Unknown, Voiced, SemiVoiced };

// The pieces of ink in a grid of the mark's region: how many stand apart
// (touch neither the region's left nor its lower edge, nor a widened edge
// open to a neighbour), and the largest hole such a piece holds.
struct Pieces {
  int apart = 0;
  int hole_area = 0;     // pixels of the largest hole, 0 for none
  int hole_narrow = 0;   // the narrower side of its bounding box
  double hole_elongation = 1.0;  // its length over its width
  std::vector<char> apart_ink;  // the pixels of the pieces that stand apart
  // The largest hole whatever holds it: the ring may touch the body.
  int any_hole_area = 0, any_hole_narrow = 0, any_hole_wide = 0;
  double any_hole_elongation = 1.0;
};

Pieces pieces_of(const std::vector<char>& grid, int w, int h, bool open_above, bool open_right) {
  auto ink = [&](int x, int y) { return grid[static_cast<std::size_t>(y) * w + x] != 0; };
  std::vector<int> label(static_cast<std::size_t>(w) * h, 0);  // 0 unvisited, -1 paper, >0 ink piece
  std::vector<std::pair<int, int>> stack;
  // The four sides first: paper steps through them alone, ink across corners
  // too (a diagonal step of a ring's stroke does not let its hole out).
  static constexpr std::pair<int, int> kAround[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  struct Extent {
    int pixels = 0, left = 0, right = 0, top = 0, bottom = 0;
    bool touchesEdge = false;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;  // moments about the first pixel
    // The spread along the long axis over the spread across it (the ratio
    // of the two principal second moments): 1 for a round or square piece,
    // more the longer and thinner it is, whichever way it runs.
    double elongation() const {
      const double n = pixels, mx = sx / n, my = sy / n;
      const double vx = sxx / n - mx * mx, vy = syy / n - my * my, c = sxy / n - mx * my;
      const double mean = (vx + vy) / 2, spread = std::sqrt(std::max(0.0, mean * mean - (vx * vy - c * c)));
      return mean - spread > 1e-9 ? (mean + spread) / (mean - spread) : 1e9;
    }
  };
  auto fill = [&](int x0, int y0, int value, bool inkFill) {
    stack.assign(1, {x0, y0});
    label[static_cast<std::size_t>(y0) * w + x0] = value;
    Extent e{0, x0, x0, y0, y0, false};
    while (!stack.empty()) {
      const auto [x, y] = stack.back();
      stack.pop_back();
      ++e.pixels;
      const double dx = x - x0, dy = y - y0;
      e.sx += dx, e.sy += dy, e.sxx += dx * dx, e.syy += dy * dy, e.sxy += dx * dy;
      e.left = std::min(e.left, x);
      e.right = std::max(e.right, x);
      e.top = std::min(e.top, y);
      e.bottom = std::max(e.bottom, y);
      if (x == 0 || y == h - 1 || (open_above && y == 0) || (open_right && x == w - 1)) e.touchesEdge = true;
      const int steps = inkFill ? 8 : 4;
      for (int i = 0; i < steps; ++i) {
        const int nx = x + kAround[i].first, ny = y + kAround[i].second;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        int& l = label[static_cast<std::size_t>(ny) * w + nx];
        if (l != 0 || ink(nx, ny) != inkFill) continue;
        l = value;
        stack.push_back({nx, ny});
      }
    }
    return e;
  };
  // Paper reached from the region's edge is no hole.
  for (int x = 0; x < w; ++x)
    for (const int y : {0, h - 1})
      if (!ink(x, y) && label[static_cast<std::size_t>(y) * w + x] == 0) fill(x, y, -1, false);
  for (int y = 0; y < h; ++y)
    for (const int x : {0, w - 1})
      if (!ink(x, y) && label[static_cast<std::size_t>(y) * w + x] == 0) fill(x, y, -1, false);
  // The pieces of ink first, each marked when it stands apart; then the
  // holes, each counted only when a piece standing apart holds it (the
  // character's own strokes close pockets of paper too).
  Pieces out;
  std::vector<bool> standsApart(1, false);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (label[static_cast<std::size_t>(y) * w + x] != 0 || !ink(x, y)) continue;
      const bool isApart = !fill(x, y, static_cast<int>(standsApart.size()), true).touchesEdge;
      standsApart.push_back(isApart);
      out.apart += isApart ? 1 : 0;
    }
  out.apart_ink.assign(label.size(), 0);
  for (std::size_t i = 0; i < label.size(); ++i)
    out.apart_ink[i] = label[i] > 0 && standsApart[static_cast<std::size_t>(label[i])];
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) {
      if (label[static_cast<std::size_t>(y) * w + x] != 0) continue;
      // Paper no edge reached: a hole; the ink left of it holds it.
      int k = x - 1;
      while (k >= 0 && label[static_cast<std::size_t>(y) * w + k] <= 0) --k;
      const int holder = k >= 0 ? label[static_cast<std::size_t>(y) * w + k] : 0;
      const Extent hole = fill(x, y, -1, false);
      if (hole.pixels > out.any_hole_area) {
        out.any_hole_area = hole.pixels;
        out.any_hole_narrow = std::min(hole.right - hole.left, hole.bottom - hole.top) + 1;
        out.any_hole_wide = std::max(hole.right - hole.left, hole.bottom - hole.top) + 1;
        out.any_hole_elongation = hole.elongation();
      }
      if (holder > 0 && standsApart[static_cast<std::size_t>(holder)] && hole.pixels > out.hole_area) {
        out.hole_area = hole.pixels;
        out.hole_narrow = std::min(hole.right - hole.left, hole.bottom - hole.top) + 1;
        out.hole_elongation = hole.elongation();
      }
    }
  return out;
}

// How thick the strokes of `ink` are: the typical run of ink across them,
// the lesser of the middle run along rows and the middle run along columns.
int stroke_thickness(const std::vector<char>& ink, int w, int h) {
  auto middle_run = [&](bool along_rows) {
    std::vector<int> runs;
    const int outer = along_rows ? h : w, inner = along_rows ? w : h;
    for (int o = 0; o < outer; ++o) {
      int run = 0;
      for (int i = 0; i <= inner; ++i) {
        const bool on = i < inner && ink[along_rows ? static_cast<std::size_t>(o) * w + i
                                                    : static_cast<std::size_t>(i) * w + o] != 0;
        if (on) {
          ++run;
        } else if (run > 0) {
          runs.push_back(run);
          run = 0;
        }
      }
    }
    if (runs.empty()) return 0;
    std::nth_element(runs.begin(), runs.begin() + static_cast<long>(runs.size() / 2), runs.end());
    return runs[runs.size() / 2];
  };
  return std::min(middle_run(true), middle_run(false));
}

// A ring that the threshold breaks into arcs is drawn with a stroke of one
// or two pixels; the voiced mark's strokes of a bold or large face are three
// or more, and may stand as far apart as a ring is wide.
constexpr int kThickStroke = 3;

// Whether the pieces standing apart lie around an open middle as the arcs of
// a ring do. A thin ring that the threshold broke into arcs, often where its
// stroke runs on a slant, still leaves some pixel with a clear square of 5 x 5
// about it round which, within `reach`, ink leaves no gap wider than 80
// degrees and the pieces standing apart none wider than 120 (the ring may sit
// on the body's stroke below it). The gap between the voiced mark's two
// strokes is narrower than that square, and a middle below them has the
// strokes on one side only; where they stand further apart, their strokes
// are thicker than a broken ring's.
bool arcs_around_a_middle(const std::vector<char>& apart_ink, const std::vector<char>& any_ink, int w, int h, int reach) {
  auto at = [w, h](const std::vector<char>& grid, int x, int y) {
    return x >= 0 && y >= 0 && x < w && y < h && grid[static_cast<std::size_t>(y) * w + x] != 0;
  };
  if (stroke_thickness(apart_ink, w, h) >= kThickStroke) return false;
  static constexpr int kBins = 36;  // ten degrees each
  auto widest_gap = [](const bool (&bins)[kBins]) {
    int widest = 0, run = 0;
    for (int k = 0; k < 2 * kBins; ++k) {
      run = bins[k % kBins] ? 0 : run + 1;
      widest = std::max(widest, std::min(run, kBins));
    }
    return widest;
  };
  for (int y = 2; y < h - 2; ++y)
    for (int x = 2; x < w - 2; ++x) {
      bool clear = true;
      for (int dy = -2; dy <= 2 && clear; ++dy)
        for (int dx = -2; dx <= 2 && clear; ++dx) clear = !at(any_ink, x + dx, y + dy);
      if (!clear) continue;
      bool any_bin[kBins] = {}, apart_bin[kBins] = {};
      for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
          if (!at(any_ink, x + dx, y + dy)) continue;
          const double degrees = std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 180.0 / 3.14159265358979;
          const int b = static_cast<int>((degrees + 360.0) / 10.0) % kBins;
          any_bin[b] = true;
          if (at(apart_ink, x + dx, y + dy)) apart_bin[b] = true;
        }
      if (widest_gap(any_bin) <= 8 && widest_gap(apart_bin) <= 12) return true;
    }
  return false;
}

// The reading's box drawn tight around the character's own ink. The line
// reading often gives a symbol the whole height of its line's crop, and on a
// skewed page that crop is far taller than the characters: the box's top
// then lies well above the character, and its upper right holds paper or a
// neighbouring line's strokes. Rows of ink are grouped across small gaps (a
// mark stands a few pixels off the body), and the group with the most ink is
// the character.
CharRect ink_of_box(const EngineImage& image, const CharRect& box) {
  const int right = std::min<int>(box.right, image.widthInPixels() - 1);
  const int bottom = std::min<int>(box.bottom, image.height - 1);
  if (box.left < 0 || box.top < 0 || right < box.left || bottom < box.top) return box;
  const int gap = std::max(2, std::min(box.width(), box.height()) / 6);
  // The run of `counts` with the most ink, joined across gaps up to `gap`.
  auto heaviest = [gap](const std::vector<int>& counts) {
    std::pair<int, int> best{0, -1};
    long best_ink = 0;
    int first = -1, last = -1;
    long ink = 0;
    for (int i = 0; i <= static_cast<int>(counts.size()); ++i) {
      const bool has = i < static_cast<int>(counts.size()) && counts[static_cast<std::size_t>(i)] > 0;
      if (has && first >= 0 && i - last - 1 > gap) {
        if (ink > best_ink) best_ink = ink, best = {first, last};
        first = -1, ink = 0;
      }
      if (has) {
        if (first < 0) first = i;
        last = i;
        ink += counts[static_cast<std::size_t>(i)];
      }
      if (i == static_cast<int>(counts.size()) && first >= 0 && ink > best_ink) best = {first, last};
    }
    return best;
  };
  std::vector<int> rows(static_cast<std::size_t>(bottom - box.top + 1), 0);
  for (int y = box.top; y <= bottom; ++y)
    for (int x = box.left; x <= right; ++x) rows[static_cast<std::size_t>(y - box.top)] += inkAt(image, x, y);
  const auto [r0, r1] = heaviest(rows);
  if (r1 < r0) return box;
  // Across, only paper at the sides goes: the strokes of バ and its mark
  // stand further apart than any gap a group could bridge.
  std::vector<int> cols(static_cast<std::size_t>(right - box.left + 1), 0);
  for (int y = box.top + r0; y <= box.top + r1; ++y)
    for (int x = box.left; x <= right; ++x) cols[static_cast<std::size_t>(x - box.left)] += inkAt(image, x, y);
  int c0 = 0, c1 = static_cast<int>(cols.size()) - 1;
  while (c0 < c1 && cols[static_cast<std::size_t>(c0)] == 0) ++c0;
  while (c1 > c0 && cols[static_cast<std::size_t>(c1)] == 0) --c1;
  return CharRect{static_cast<std::int16_t>(box.left + c0), static_cast<std::int16_t>(box.top + r0),
                  static_cast<std::int16_t>(box.left + c1), static_cast<std::int16_t>(box.top + r1)};
}

// The box the mark is looked for around: the character's own ink. The
// reading's box may end at the body's top and cut off a mark that stands a
// little above it: above the character's ink, a quarter of its height more
// is looked at, and joins it when no wider gap parts them. (From the
// reading's box, often a whole skewed line's crop, that reach would take in
// the line above.)
CharRect mark_box(const EngineImage& image, const CharRect& read_box) {
  const CharRect body = ink_of_box(image, read_box);
  CharRect sought = read_box;
  sought.top = static_cast<std::int16_t>(std::max(0, std::min<int>(read_box.top, body.top - body.height() / 4)));
  return ink_of_box(image, sought);
}

// A one-pixel ring on a page turned a degree or two keeps, past the
// threshold, only the pixels its stroke crossed squarely: a scatter of
// specks with none of the ring's outline left to close a hole or to arc
// round a middle. The line reading then boxes the body alone and the specks
// lie beside its shoulder, up to a ring's width past the box. The ring is
// still told by that scatter: three or more specks of up to six pixels each,
// standing apart from the body and from the neighbours, spread over a
// ring's size around a clear middle. A stroke there (the voiced mark's, a
// neighbour's) is a piece larger than a speck and rules the scatter out.
bool scattered_ring_beside(const EngineImage& image, const CharRect& box) {
  const int size = box.height();
  if (box.empty() || size < 12 || box.width() < 12) return false;
  const int left = box.right - box.width() / 5;
  const int right = std::min(box.right + size / 3, image.widthInPixels() - 1);
  const int top = std::max(0, box.top - size / 4);
  const int bottom = std::min(box.top + size * 2 / 5, image.height - 1);
  const int w = right - left + 1, h = bottom - top + 1;
  if (w < 6 || h < 6) return false;
  std::vector<char> seen(static_cast<std::size_t>(w) * h, 0);
  auto ink = [&](int x, int y) { return inkAt(image, left + x, top + y); };
  int specks = 0, x0 = w, x1 = -1, y0 = h, y1 = -1;
  std::vector<std::pair<int, int>> stack, piece;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (seen[static_cast<std::size_t>(y) * w + x] || !ink(x, y)) continue;
      seen[static_cast<std::size_t>(y) * w + x] = 1;
      stack.assign(1, {x, y});
      piece.clear();
      bool edge = false;
      while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        piece.push_back({px, py});
        if (px == 0 || py == 0 || px == w - 1 || py == h - 1) edge = true;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = px + dx, ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            char& s = seen[static_cast<std::size_t>(ny) * w + nx];
            if (s || !ink(nx, ny)) continue;
            s = 1;
            stack.push_back({nx, ny});
          }
      }
      // The body reaches in from the left and below; neighbours from above
      // and to the right.
      if (edge) continue;
      if (piece.size() > 6) return false;
      ++specks;
      for (const auto& [px, py] : piece) {
        x0 = std::min(x0, px), x1 = std::max(x1, px);
        y0 = std::min(y0, py), y1 = std::max(y1, py);
      }
    }
  if (specks < 3) return false;
  const int across = x1 - x0 + 1, down = y1 - y0 + 1;
  if (std::min(across, down) < std::max(4, size / 7) || std::max(across, down) > size / 3 + 1) return false;
  // The ring lies past the body's shoulder, round a middle with no ink.
  if (left + (x0 + x1) / 2 < box.right - box.width() / 10) return false;
  const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (ink(cx + dx, cy + dy)) return false;
  return true;
}

// What the upper right of a character's box shows: a ring around a hole, or
// two or more pieces of ink standing apart from the character (strokes).
//
// The ring is a few pixels across with a stroke of one or two: a scan at a
// slight skew leaves it joined only corner to corner or broken by a pixel or
// two, and the reading's box may cut off its top. So the region reaches a
// little beyond the box above and to the right, and the ink is read twice:
// with gaps of one or two pixels along a row or a column closed, and grown by
// a pixel all round. The grown ink closes a ring broken on a slant, but may
// join the two strokes of the voiced mark around a narrow slit: there only a
// hole as wide as a ring's counts, and any hole forbids reading strokes.
// Without that, the halves of a broken ring stand apart as two strokes would.
Mark markOf(const EngineImage& image, const CharRect& box, bool katakana) {
  if (box.empty() || box.width() < 12 || box.height() < 12) return Mark::Unknown;
  const int reach = std::max(2, box.height() / 8);
  const int left = box.left + box.width() * 55 / 100;
  const int right = std::min(box.right + reach, image.widthInPixels() - 1);
  const int top = std::max(0, box.top - reach), bottom = box.top + box.height() * 45 / 100;
  const int w = right - left + 1, h = bottom - top + 1;
  if (w < 4 || h < 4 || bottom >= image.height || left < 0) return Mark::Unknown;
  // Pieces reaching the widened edges above or to the right belong to a
  // neighbour.
  const bool open_above = top < box.top, open_right = right > box.right;
  auto raw = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && inkAt(image, left + x, top + y); };
  auto bridged = [&](int x, int y, int dx, int dy) {
    const bool before1 = raw(x - dx, y - dy), after1 = raw(x + dx, y + dy);
    return (before1 && after1) || (before1 && raw(x + 2 * dx, y + 2 * dy)) || (raw(x - 2 * dx, y - 2 * dy) && after1);
  };
  std::vector<char> closed(static_cast<std::size_t>(w) * h, 0), grown(closed.size(), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      closed[i] = raw(x, y) || bridged(x, y, 1, 0) || bridged(x, y, 0, 1);
      for (int dy = -1; dy <= 1 && !grown[i]; ++dy)
        for (int dx = -1; dx <= 1 && !grown[i]; ++dx) grown[i] = raw(x + dx, y + dy);
    }
  const Pieces fine = pieces_of(closed, w, h, open_above, open_right);
  const Pieces coarse = pieces_of(grown, w, h, open_above, open_right);
  // A ring's hole is at least 2 pixels across, even after growing a ring
  // whose own hole is some 4 across; closing gaps between strokes leaves
  // pockets or slits narrower or smaller than that. A ring's hole is round
  // too: the voiced mark's two slanted strokes, where their ends come within
  // two pixels of each other at a skew, close a slit as wide but running
  // along them, four to six times as long as it is wide (a ring's, even
  // broken and closed again, is at most three).
  constexpr double kSlit = 4.0;
  auto ring_hole = [](const Pieces& p) { return p.hole_narrow >= 2 && p.hole_area >= 4 && p.hole_elongation < kSlit; };
  if (ring_hole(fine) || ring_hole(coarse)) return Mark::SemiVoiced;
  // A ring that touches the body (a Mincho ring sits on the stroke below it)
  // holds a wide round hole, which no pocket between a katakana's strokes
  // and its mark does; the bars of ほ and the voiced mark close one.
  const int wide = std::max(3, box.height() / 10);
  if (katakana && fine.any_hole_narrow >= wide && fine.any_hole_wide <= 2 * fine.any_hole_narrow &&
      2 * fine.any_hole_area >= fine.any_hole_narrow * fine.any_hole_wide && fine.any_hole_elongation < kSlit)
    return Mark::SemiVoiced;
  if (fine.hole_area > 0 || coarse.hole_area > 0) return Mark::Unknown;
  // A ring whose one-pixel stroke the threshold lost in places comes apart
  // in arcs, which would pass for strokes.
  if (fine.apart >= 1 && arcs_around_a_middle(fine.apart_ink, closed, w, h, std::max(4, box.height() / 4))) return Mark::SemiVoiced;
  if (fine.apart >= 2) return Mark::Voiced;
  // Closing gaps may join one of the voiced mark's strokes to the body when
  // it stands a pixel or two off; the ink as it is then still shows the two
  // strokes apart. A ring's arcs stand apart there too, so they go first.
  std::vector<char> as_is(closed.size(), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) as_is[static_cast<std::size_t>(y) * w + x] = raw(x, y);
  const Pieces bare = pieces_of(as_is, w, h, open_above, open_right);
  if (bare.any_hole_area > 0 || bare.apart < 2) return Mark::Unknown;
  if (arcs_around_a_middle(bare.apart_ink, as_is, w, h, std::max(4, box.height() / 4))) return Mark::Unknown;
  return Mark::Voiced;
}

}  // namespace

namespace {

// `shown` becomes the reading, the model's own the first alternative.
void take_as_reading(CellResult& r, std::uint16_t shown) {
  const std::uint16_t read = r.candidates[0];
  const std::int16_t count = std::min<std::int16_t>(r.count, CellResult::kMaxCandidates);
  std::uint16_t rest[CellResult::kMaxCandidates] = {};
  int n = 0;
  for (int i = 1; i < count; ++i)
    if (r.candidates[i] != shown) rest[n++] = r.candidates[i];
  r.candidates[0] = shown;
  r.candidates[1] = read;
  for (int i = 0; i < n && i + 2 < CellResult::kMaxCandidates; ++i) r.candidates[i + 2] = rest[i];
  r.count = static_cast<std::int16_t>(std::min(CellResult::kMaxCandidates, n + 2));
}

// べ and ぺ are drawn as ベ and ペ are, and the model takes the kind from
// the context it reads: a word in katakana after a hiragana particle came
// out as ぺダル. Before katakana the mark's kana is katakana; a plain へ
// there is the particle (東京へバスで) and stays.
void katakana_before_katakana(std::vector<RecognizedChar>& line) {
  constexpr std::uint16_t kHiraganaBe = 0x82D7, kHiraganaPe = 0x82D8, kKatakanaBe = 0x8378;
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const std::uint16_t code = line[i].result.best();
    if ((code != kHiraganaBe && code != kHiraganaPe) || kindOfCode(line[i + 1].result.best()) != kKindKatakana) continue;
    take_as_reading(line[i].result, static_cast<std::uint16_t>(kKatakanaBe + (code - kHiraganaBe)));
  }
}

// へ is drawn as ヘ is, and after a katakana word the model gives the
// katakana: サーバーへ送ります came out サーバーヘ送ります. No word in
// katakana ends in ヘ, so one after katakana that no katakana follows (a
// kanji, a kana, a sign or the line's end) is the particle.
void particle_after_katakana(std::vector<RecognizedChar>& line) {
  constexpr std::uint16_t kKatakanaHe = 0x8377, kHiraganaHe = 0x82D6;
  const auto katakana = [&](std::size_t i) { return kindOfCode(line[i].result.best()) == kKindKatakana; };
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i].result.best() != kKatakanaHe || !katakana(i - 1)) continue;
    if (i + 1 < line.size() && katakana(i + 1)) continue;
    take_as_reading(line[i].result, kHiraganaHe);
  }
}

}  // namespace

void mendSoundMarks(std::vector<RecognizedChar>& line, const EngineImage& image) {
  katakana_before_katakana(line);
  particle_after_katakana(line);
  for (RecognizedChar& c : line) {
    const std::uint16_t read_code = c.result.best();
    // A kana read with no mark at all (フ for プ: the model lost a thin
    // ring) is looked at too, but takes only a ring: two strokes at its
    // shoulder are too like a plain kana's own (the dots of ふ).
    const bool plain = plainOfPair(read_code);
    const std::uint16_t voiced = plain ? static_cast<std::uint16_t>(read_code + 1) : voicedOfPair(read_code);
    if (voiced == 0) continue;
    const bool katakana = (voiced >> 8) == 0x83;
    const CharRect box = mark_box(image, c.rect);
    Mark mark = markOf(image, box, katakana);
    // A scatter of specks is a ring whichever way the kana was read: the
    // specks also pass for strokes standing apart. Only a katakana: the dots
    // of ふ and the hooks of は and ほ lie at the shoulder, and a skewed page
    // may break them into specks too.
    if (katakana && mark != Mark::SemiVoiced && scattered_ring_beside(image, box)) mark = Mark::SemiVoiced;
    if (mark == Mark::Unknown || (plain && mark != Mark::SemiVoiced)) continue;
    const std::uint16_t shown = mark == Mark::Voiced ? voiced : static_cast<std::uint16_t>(voiced + 1);
    if (shown == read_code) continue;
    take_as_reading(c.result, shown);
  }
}

}  // namespace recognition
