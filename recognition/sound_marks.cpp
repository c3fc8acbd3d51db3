#include "recognition/sound_marks.h"

#include <algorithm>

#include "recognition/cell_image.h"

namespace recognition {
namespace {

// The voiced code of a voiced / semi-voiced pair (the semi-voiced one is
// the next code), or 0.
std::uint16_t voicedOfPair(std::uint16_t code) {
  static constexpr std::uint16_t kVoiced[] = {0x836F, 0x8372, 0x8375, 0x8378, 0x837B,   // バ ビ ブ ベ ボ
                                              0x82CE, 0x82D1, 0x82D4, 0x82D7, 0x82DA};  // ば び ぶ べ ぼ
  for (const std::uint16_t v : kVoiced)
    if (code == v || code == v + 1) return v;
  return 0;
}

enum class Mark { Unknown, Voiced, SemiVoiced };

// The pieces of ink in a grid of the mark's region: how many stand apart
// (touch neither the region's left nor its lower edge, nor a widened edge
// open to a neighbour), and the largest hole such a piece holds.
struct Pieces {
  int apart = 0;
  int holeArea = 0;     // pixels of the largest hole, 0 for none
  int holeNarrow = 0;   // the narrower side of its bounding box
};

Pieces piecesOf(const std::vector<char>& grid, int w, int h, bool openAbove, bool openRight) {
  auto ink = [&](int x, int y) { return grid[static_cast<std::size_t>(y) * w + x] != 0; };
  std::vector<int> label(static_cast<std::size_t>(w) * h, 0);  // 0 unvisited, -1 paper, >0 ink piece
  std::vector<std::pair<int, int>> stack;
  // The four sides first: paper steps through them alone, ink across corners
  // too (a diagonal step of a ring's stroke does not let its hole out).
  static constexpr std::pair<int, int> kAround[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
  struct Extent {
    int pixels = 0, left = 0, right = 0, top = 0, bottom = 0;
    bool touchesEdge = false;
  };
  auto fill = [&](int x0, int y0, int value, bool inkFill) {
    stack.assign(1, {x0, y0});
    label[static_cast<std::size_t>(y0) * w + x0] = value;
    Extent e{0, x0, x0, y0, y0, false};
    while (!stack.empty()) {
      const auto [x, y] = stack.back();
      stack.pop_back();
      ++e.pixels;
      e.left = std::min(e.left, x);
      e.right = std::max(e.right, x);
      e.top = std::min(e.top, y);
      e.bottom = std::max(e.bottom, y);
      if (x == 0 || y == h - 1 || (openAbove && y == 0) || (openRight && x == w - 1)) e.touchesEdge = true;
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
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) {
      if (label[static_cast<std::size_t>(y) * w + x] != 0) continue;
      // Paper no edge reached: a hole; the ink left of it holds it.
      int k = x - 1;
      while (k >= 0 && label[static_cast<std::size_t>(y) * w + k] <= 0) --k;
      const int holder = k >= 0 ? label[static_cast<std::size_t>(y) * w + k] : 0;
      const Extent hole = fill(x, y, -1, false);
      if (holder > 0 && standsApart[static_cast<std::size_t>(holder)] && hole.pixels > out.holeArea) {
        out.holeArea = hole.pixels;
        out.holeNarrow = std::min(hole.right - hole.left, hole.bottom - hole.top) + 1;
      }
    }
  return out;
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
Mark markOf(const EngineImage& image, const CharRect& box) {
  if (box.empty() || box.width() < 12 || box.height() < 12) return Mark::Unknown;
  const int reach = std::max(2, box.height() / 8);
  const int left = box.left + box.width() * 55 / 100;
  const int right = std::min(box.right + reach, image.widthInPixels() - 1);
  const int top = std::max(0, box.top - reach), bottom = box.top + box.height() * 45 / 100;
  const int w = right - left + 1, h = bottom - top + 1;
  if (w < 4 || h < 4 || bottom >= image.height || left < 0) return Mark::Unknown;
  // Pieces reaching the widened edges above or to the right belong to a
  // neighbour.
  const bool openAbove = top < box.top, openRight = right > box.right;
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
  const Pieces fine = piecesOf(closed, w, h, openAbove, openRight);
  const Pieces coarse = piecesOf(grown, w, h, openAbove, openRight);
  // A ring's hole is at least 2 pixels across, even after growing a ring
  // whose own hole is some 4 across; closing gaps between strokes leaves
  // pockets or slits narrower or smaller than that.
  auto ringHole = [](const Pieces& p) { return p.holeNarrow >= 2 && p.holeArea >= 4; };
  if (ringHole(fine) || ringHole(coarse)) return Mark::SemiVoiced;
  if (fine.holeArea > 0 || coarse.holeArea > 0) return Mark::Unknown;
  return fine.apart >= 2 ? Mark::Voiced : Mark::Unknown;
}

}  // namespace

void mendSoundMarks(std::vector<RecognizedChar>& line, const EngineImage& image) {
  for (RecognizedChar& c : line) {
    const std::uint16_t voiced = voicedOfPair(c.result.best());
    if (voiced == 0) continue;
    const Mark mark = markOf(image, c.rect);
    if (mark == Mark::Unknown) continue;
    const std::uint16_t shown = mark == Mark::Voiced ? voiced : static_cast<std::uint16_t>(voiced + 1);
    if (shown == c.result.best()) continue;
    CellResult& r = c.result;
    const std::uint16_t read = r.candidates[0];
    // The other reading first, the model's after it.
    std::int16_t count = std::min<std::int16_t>(r.count, CellResult::kMaxCandidates);
    std::uint16_t rest[CellResult::kMaxCandidates] = {};
    int n = 0;
    for (int i = 1; i < count; ++i)
      if (r.candidates[i] != shown) rest[n++] = r.candidates[i];
    r.candidates[0] = shown;
    r.candidates[1] = read;
    for (int i = 0; i < n && i + 2 < CellResult::kMaxCandidates; ++i) r.candidates[i + 2] = rest[i];
    r.count = static_cast<std::int16_t>(std::min(CellResult::kMaxCandidates, n + 2));
  }
}

}  // namespace recognition
