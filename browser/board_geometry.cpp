/*
 * Works out in plain numbers where tiles stand, which scroll bars the board needs, how far it
 * scrolls and in what order its tiles are read. It touches no window and keeps no state between
 * calls. layRows is the common row rule: ArrangeTiles uses it for a full arrangement,
 * PlaceUnplacedTiles for new tiles below the placed ones. An anchor is the middle of a box's top
 * edge, so half the box width lies on either side of it.
 */
#include "browser/board_geometry.h"

#include <algorithm>
#include <deque>
#include <map>
#include <numeric>

namespace board {

namespace {

// One pass of the row rule from (10, top) over the given boxes. With
// stopBelow set the pass ends as soon as a new row would start below it.
struct RowPass {
  std::vector<Point> anchors;
  int bottom = 0;      // y + height of the last row
  int rows = 0;
  bool tooWide = false;  // some tile ran past the row width
};

// With a gap of 10 and a row width of 300, boxes 100 wide get anchors at x = 60 and 170; the third
// would end at 330 and starts a new row.
RowPass layRows(const std::vector<Size>& boxes, int top, int rowWidth, const int* stopBelow) {
  RowPass pass;
  pass.anchors.resize(boxes.size());
  int x = kGap;
  int y = top;
  int rowHeight = 0;
  pass.rows = boxes.empty() ? 0 : 1;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const Size box = boxes[i];
    // The first box never wraps, since a new row would not make it fit better; a box wider than
    // the row stays and sets tooWide.
    if (i > 0 && x + box.w > rowWidth) {
      y += rowHeight + kGap;
      x = kGap;
      rowHeight = 0;
      ++pass.rows;
      // The remaining anchors are left unset. bottom then exceeds *stopBelow, which tells the
      // caller to lay the boxes again.
      if (stopBelow && y > *stopBelow) break;
    }
    pass.anchors[i] = {x + box.w / 2, y};
    if (x + box.w > rowWidth) pass.tooWide = true;
    x += box.w + kGap;
    rowHeight = std::max(rowHeight, box.h);
  }
  pass.bottom = y + rowHeight;
  return pass;
}

}  // namespace

ArrangeResult ArrangeTiles(const std::vector<Size>& boxes, int clientWidth, int clientHeight,
                           int verticalBarWidth, int horizontalBarHeight) {
  int width = clientWidth;
  int height = clientHeight;
  bool vertical = false;
  RowPass pass = layRows(boxes, kGap, width, &height);
  // A tile that is too wide brings a horizontal bar, which takes height: with 600 high and a bar
  // of 17, rows ending at 590 no longer fit in 583.
  if (pass.tooWide) height -= horizontalBarHeight;
  if (pass.bottom > height) {
    vertical = true;
    width -= verticalBarWidth;
    // The vertical bar narrows the rows and may move every box, so this pass starts afresh and
    // runs to the end.
    pass = layRows(boxes, kGap, width, nullptr);
  }
  // A board taller than the limit is laid out wider instead. One row cannot
  // get any lower, so widening stops there.
  while (pass.bottom > kMaxBoardHeight && pass.rows > 1) {
    // Keeps the area about the same: rows twice as high as the target get twice the width. The
    // product is taken in 64 bits because it can exceed an int.
    const auto wider = static_cast<std::int64_t>(pass.bottom) * width / kWidenTarget;
    // Without a gain in width the next pass would give the same rows again.
    if (wider <= width) break;
    // The cap leaves headroom for adding box widths to x without overflow.
    width = static_cast<int>(std::min<std::int64_t>(wider, INT32_MAX / 2));
    pass = layRows(boxes, kGap, width, vertical ? nullptr : &height);
  }
  return {std::move(pass.anchors), vertical, width};
}

Size BoardExtent(const std::vector<Point>& anchors, const std::vector<Size>& boxes) {
  Size extent;
  for (size_t i = 0; i < anchors.size() && i < boxes.size(); ++i) {
    extent.w = std::max(extent.w, anchors[i].x + boxes[i].w / 2);
    extent.h = std::max(extent.h, anchors[i].y + boxes[i].h);
  }
  return extent;
}

ScrollBarDecision DecideScrollBars(Size extent, Size client, bool verticalShown, bool horizontalShown,
                                   int verticalBarWidth, int horizontalBarHeight) {
  // client excludes the bars now shown, so both sizes are rebuilt from it. With a bar of 17,
  // client 800 without the bar and 783 with it both give 783 and 800, and the decision does not
  // depend on the present bars.
  const int widthWithVertical = client.w - (verticalShown ? 0 : verticalBarWidth);
  const int heightWithHorizontal = client.h - (horizontalShown ? 0 : horizontalBarHeight);
  const int fullWidth = widthWithVertical + verticalBarWidth;
  const int fullHeight = heightWithHorizontal + horizontalBarHeight;

  enum { kNo, kOnlyWithVertical, kAlways } horizontal = kNo;
  // For a client of 800 and a bar of 17, a board 790 wide needs the horizontal bar just when the
  // vertical one shows; one 810 wide needs it anyway.
  if (widthWithVertical < extent.w) horizontal = fullWidth < extent.w ? kAlways : kOnlyWithVertical;

  bool vertical = false;
  if (heightWithHorizontal < extent.h) {
    if (fullHeight >= extent.h) {
      // The board fits in height without a horizontal bar: when that bar is
      // only needed because of a vertical one, neither is.
      if (horizontal == kOnlyWithVertical)
        horizontal = kNo;
      else
        vertical = horizontal == kAlways;
    } else {
      vertical = true;
    }
  }
  // The vertical bar is settled by now, so the open case can be closed. A 790 x 590 board in 800 x
  // 600 ends with neither bar, though either one would have called for the other.
  if (horizontal == kOnlyWithVertical) horizontal = vertical ? kAlways : kNo;

  ScrollBarDecision d;
  d.vertical = vertical;
  d.horizontal = horizontal == kAlways;
  d.usableWidth = vertical ? widthWithVertical : fullWidth;
  d.usableHeight = d.horizontal ? heightWithHorizontal : fullHeight;
  return d;
}

// Scrolling may go one gap past the last tile: extent 2000 and usable 600 allow up to 1410 with a
// gap of 10. The outer max keeps a board smaller than the window at 0.
Point ClampScrollPosition(Point position, Size extent, const ScrollBarDecision& bars) {
  position.x = std::max(0, std::min(position.x, extent.w - bars.usableWidth + kGap));
  position.y = std::max(0, std::min(position.y, extent.h - bars.usableHeight + kGap));
  return position;
}

std::vector<int> VisualOrder(const std::vector<Point>& anchors) {
  std::vector<int> byTop(anchors.size());
  std::iota(byTop.begin(), byTop.end(), 0);
  std::stable_sort(byTop.begin(), byTop.end(), [&](int a, int b) { return anchors[a].y < anchors[b].y; });
  std::vector<int> order;
  order.reserve(anchors.size());
  for (size_t first = 0; first < byTop.size();) {
    // The tolerance counts from the row's topmost tile, not from the tile before. Were it 10, tops
    // 0, 8 and 16 would make the rows 0, 8 and 16 alone, so a staircase of tiles does not run into
    // one row.
    const int rowTop = anchors[byTop[first]].y;
    size_t end = first;
    while (end < byTop.size() && anchors[byTop[end]].y <= rowTop + kRowTolerance) ++end;
    std::vector<int> row(byTop.begin() + static_cast<long>(first), byTop.begin() + static_cast<long>(end));
    std::sort(row.begin(), row.end(), [&](int a, int b) {
      // Equal x falls back to the index, which keeps the order definite for tiles on the same
      // spot.
      return anchors[a].x != anchors[b].x ? anchors[a].x < anchors[b].x : a < b;
    });
    order.insert(order.end(), row.begin(), row.end());
    first = end;
  }
  return order;
}

PlacementResult PlaceUnplacedTiles(const std::vector<Size>& unplacedBoxes, int lowestPlacedBottom, int rowWidth) {
  const int start = lowestPlacedBottom + kGap;
  RowPass pass = layRows(unplacedBoxes, start, rowWidth, nullptr);
  PlacementResult result;
  result.rowWidth = rowWidth;
  if (pass.bottom > kMaxBoardHeight) {
    // Once: the widened rows stand whatever their height.
    std::int64_t wider = kWidenTarget;
    // The new rows have kWidenTarget - start left for their height. When nothing is left, the
    // division would be by zero or negative, so the full width is taken at once.
    if (start < kWidenTarget)
      wider = std::min<std::int64_t>(kWidenTarget,
                                     static_cast<std::int64_t>(rowWidth) * pass.bottom / (kWidenTarget - start));
    result.rowWidth = static_cast<int>(wider);
    result.widened = true;
    pass = layRows(unplacedBoxes, start, result.rowWidth, nullptr);
  }
  result.anchors = std::move(pass.anchors);
  return result;
}

// Clears the way for boxes that grew or moved from was to boxes, entry by entry the same tile.
// Tiles that overlapped before may go on doing so. Lists of different length come back unchanged.
std::vector<Rect> MakeRoom(std::vector<Rect> boxes, std::vector<Rect> was) {
  if (was.size() != boxes.size()) return boxes;
  const auto covers = [](const Rect& a, const Rect& b) {
    // Strict comparisons: boxes that merely touch do not cover each other.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  };
  const auto same = [](const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  const auto shift = [](Rect& r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  };
  std::deque<size_t> movers;
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (same(boxes[i], was[i])) continue;
    // A box that grew past the board's margin on the left comes back inside.
    const int wall = std::min(was[i].left, kGap);
    // A box that already stood left of the margin returns to its old left edge: was 4, now -20,
    // shifted by 24.
    if (boxes[i].left < wall) shift(boxes[i], wall - boxes[i].left, 0);
    movers.push_back(i);
  }
  // Boxes only ever move right or down, so the way clears; the bound is a
  // guard, never the end of a normal run.
  const size_t bound = 4 * boxes.size() * boxes.size() + 16;
  for (size_t steps = 0; !movers.empty() && steps < bound; ++steps) {
    const size_t m = movers.front();
    movers.pop_front();
    for (size_t j = 0; j < boxes.size(); ++j) {
      if (j == m || !covers(boxes[m], boxes[j]) || covers(was[m], was[j])) continue;
      if (boxes[j].top >= was[m].bottom) {
        // The neighbour lay below the mover's old box, so it goes down. If the mover's bottom
        // grows from 100 to 150 and the neighbour's top is 110, it shifts by 50 to 160, one gap
        // clear.
        shift(boxes[j], 0, boxes[m].bottom + kGap - boxes[j].top);
      } else if (boxes[j].left + boxes[j].right >= was[m].left + was[m].right) {
        // The sums of left and right compare the middles without halving; a neighbour level with
        // the mover's old middle or right of it goes right.
        shift(boxes[j], boxes[m].right + kGap - boxes[j].left, 0);
      } else {
        // A neighbour on the left is not pushed left; the mover itself steps right of it. Its
        // earlier comparisons no longer hold, so it queues again and this scan stops.
        shift(boxes[m], boxes[j].right + kGap - boxes[m].left, 0);
        movers.push_back(m);
        break;
      }
      // The shifted neighbour may now cover others and takes its turn as a mover.
      movers.push_back(j);
    }
  }
  return boxes;
}

Point DraggedAnchor(Point anchorClient, Point pictureTopLeft, Point dropTopLeft, Point scroll, int boxWidth) {
  // The anchor moves as far as the picture did, then scroll turns it into board coordinates:
  // anchor (160, 50), picture from (110, 94) to (150, 94), scroll (0, 300) gives (200, 350).
  Point p{scroll.x + anchorClient.x + (dropTopLeft.x - pictureTopLeft.x),
          scroll.y + anchorClient.y + (dropTopLeft.y - pictureTopLeft.y)};
  // Keeps the box's left edge at 0 or more; right and bottom are not limited here.
  if (p.x - boxWidth / 2 < 0) p.x = boxWidth / 2;
  if (p.y < 0) p.y = 0;
  return p;
}

// Returns each index of entries once. Entries A, B, C with sorted C, X, A, C give 2, 0, 1: X is
// unknown, the second C is taken, and B follows at the end.
std::vector<int> OrderFromEnumeration(const std::vector<EntryKey>& entries, const std::vector<EntryKey>& sorted) {
  std::map<EntryKey, int> indexOf;
  // Running backwards lets the lowest index win when a key occurs twice.
  for (int i = static_cast<int>(entries.size()) - 1; i >= 0; --i) indexOf[entries[static_cast<size_t>(i)]] = i;
  std::vector<bool> taken(entries.size(), false);
  std::vector<int> order;
  order.reserve(entries.size());
  for (const EntryKey& key : sorted) {
    auto it = indexOf.find(key);
    if (it == indexOf.end() || taken[static_cast<size_t>(it->second)]) continue;
    taken[static_cast<size_t>(it->second)] = true;
    order.push_back(it->second);
  }
  // An entry the enumeration did not return keeps its place among the
  // others that it missed, after all it did return: never dropped.
  for (size_t i = 0; i < entries.size(); ++i)
    if (!taken[i]) order.push_back(static_cast<int>(i));
  return order;
}

}  // namespace board
