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

// What the upper right of a character's box shows: a hole in the ink (a
// ring), or two or more pieces of ink that touch neither the region's left
// nor its lower edge (strokes standing apart from the character).
Mark markOf(const EngineImage& image, const CharRect& box) {
  if (box.empty() || box.width() < 12 || box.height() < 12) return Mark::Unknown;
  const int left = box.left + box.width() * 55 / 100, right = box.right;
  const int top = box.top, bottom = box.top + box.height() * 45 / 100;
  const int w = right - left + 1, h = bottom - top + 1;
  if (w < 4 || h < 4 || right >= image.widthInPixels() || bottom >= image.height || left < 0 || top < 0)
    return Mark::Unknown;
  std::vector<int> label(static_cast<std::size_t>(w) * h, 0);  // 0 unvisited, -1 paper reached, >0 ink piece
  auto ink = [&](int x, int y) { return inkAt(image, left + x, top + y); };
  std::vector<std::pair<int, int>> stack;
  auto fill = [&](int x0, int y0, int value, bool inkFill) {
    stack.assign(1, {x0, y0});
    label[static_cast<std::size_t>(y0) * w + x0] = value;
    bool touchesEdge = false;
    while (!stack.empty()) {
      const auto [x, y] = stack.back();
      stack.pop_back();
      if (x == 0 || y == h - 1) touchesEdge = true;
      for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        int& l = label[static_cast<std::size_t>(ny) * w + nx];
        if (l != 0 || ink(nx, ny) != inkFill) continue;
        l = value;
        stack.push_back({nx, ny});
      }
    }
    return touchesEdge;
  };
  // Paper reached from the region's edge is no hole.
  for (int x = 0; x < w; ++x)
    for (const int y : {0, h - 1})
      if (!ink(x, y) && label[static_cast<std::size_t>(y) * w + x] == 0) fill(x, y, -1, false);
  for (int y = 0; y < h; ++y)
    for (const int x : {0, w - 1})
      if (!ink(x, y) && label[static_cast<std::size_t>(y) * w + x] == 0) fill(x, y, -1, false);
  // The pieces of ink first, each marked when it stands apart; then the
  // holes, each counted as a ring only when a piece standing apart holds it
  // (the character's own strokes close pockets of paper too).
  std::vector<bool> standsApart(1, false);
  int apart = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (label[static_cast<std::size_t>(y) * w + x] != 0 || !ink(x, y)) continue;
      const bool isApart = !fill(x, y, static_cast<int>(standsApart.size()), true);
      standsApart.push_back(isApart);
      apart += isApart ? 1 : 0;
    }
  bool ring = false;
  for (int y = 1; y < h - 1 && !ring; ++y)
    for (int x = 1; x < w - 1 && !ring; ++x) {
      if (label[static_cast<std::size_t>(y) * w + x] != 0) continue;
      // Paper no edge reached: a hole; the ink left of it holds it.
      int k = x - 1;
      while (k >= 0 && label[static_cast<std::size_t>(y) * w + k] <= 0) --k;
      const int holder = k >= 0 ? label[static_cast<std::size_t>(y) * w + k] : 0;
      ring = holder > 0 && standsApart[static_cast<std::size_t>(holder)];
      fill(x, y, -1, false);
    }
  if (ring) return Mark::SemiVoiced;
  return apart >= 2 ? Mark::Voiced : Mark::Unknown;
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
