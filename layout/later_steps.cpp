// The last steps of the horizontal pipeline; see later_steps.h.
#include "layout/later_steps.h"

#include "layout/field_gaps.h"
#include "layout/field_rings.h"
#include "layout/layout_driver.h"
#include "layout/layout_status.h"
#include "layout/line_steps.h"
#include "layout/rect_rings.h"
#include "layout/ring.h"
#include "layout/step_support.h"
#include "layout/vertical_splitting.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

using layout::Box;
using layout::intersects;
using layout::kStatusDone;
using layout::kStatusNoMemory;
using layout::rectHeight;
using layout::rectWidth;

namespace {

// The bins are as wide as one character and bins less than three bin widths apart are merged. With
// a character width of 20 the bins are 20 pixels wide and the merge distance is 60, so bins one or
// two steps apart merge and bins three steps apart stay separate.
constexpr int kColumnBinPercent = 100;
constexpr int kColumnMergePercent = 300;
// Bounds both the list of strongest bins and the number of entries written to ctx->tiers, so every
// append to tiers in the column finders is checked against it or limited by it beforehand.
constexpr int kMaxColumns = 1000;

// Both tests are strict, so a square record is neither tall nor wide. Code that asks for !isWide
// therefore accepts squares, while code that asks for isTall refuses them.
bool isTall(const rect_record& r) { return r.right - r.left < r.bottom - r.top; }
bool isWide(const rect_record& r) { return r.right - r.left > r.bottom - r.top; }

// Visits the lines of every block in ring order and passes over blocks without a line ring. The
// step to the next line is read after f returns, so f must not unlink or free the line it is
// given.
template <typename F>
void forEachLine(rect_record* blocks, F f) {
  if (blocks == nullptr) return;
  for (rect_record* b = blocks->next; b != blocks; b = b->next) {
    if (b->outer == nullptr) continue;
    for (rect_record* l = b->outer->next; l != b->outer; l = l->next) f(*l);
  }
}

// x is the left edge of the bin in pixels, not the bin's index, so it can be compared with line
// edges directly.
struct BinEntry {
  int x;
  int count;
};

// Non-empty bins as (position, count), strongest first, at most kMaxColumns.
std::vector<BinEntry> strongestBins(const int* hist, int n, int w) {
  std::vector<BinEntry> entries;
  for (int b = 0; b < n; ++b)
    if (hist[b] > 0) entries.push_back({b * w, hist[b]});
  // The entries are pushed from left to right and the sort is stable, so of two bins with the same
  // count the left one comes first and is taken first.
  std::stable_sort(entries.begin(), entries.end(), [](const BinEntry& a, const BinEntry& b) { return a.count > b.count; });
  if (entries.size() > static_cast<std::size_t>(kMaxColumns)) entries.resize(kMaxColumns);
  return entries;
}

// The bin count is rounded down, so the last pixels of a page can fall past the last bin. With a
// page of 1005 pixels and bins of 20 there are 50 bins, and position 1003 gives bin 50, which is
// put into bin 49. n must be at least 1.
int clampBin(int v, int n) { return std::clamp(v, 0, n - 1); }

void sortColumns(layctx* ctx) { std::sort(ctx->tiers.begin(), ctx->tiers.begin() + ctx->tierCount); }

}  // namespace

// Closes the hole by moving the later entries one place down, which keeps their order. An index
// outside the list changes nothing. The slot past the new end keeps its old value, so readers must
// go by the count.
void remove_column_entry(short* columns, int index, short* count) {
  if (index < 0 || index >= *count) return;
  for (int i = index; i + 1 < *count; ++i) columns[i] = columns[i + 1];
  --*count;
}

// Finds column starts from a histogram of the lines' left edges, then the right end of the last
// column from a second histogram of right edges. A requested count of 1 or more limits how many
// starts are taken; anything lower lets the strength of the bins decide. The result is ctx->tiers,
// sorted, with tierCount entries; it stays at zero entries when there is no text or no line
// counts.
short find_columns(layctx* ctx, int requested) {
  ctx->tierCount = 0;
  const int cw = ctx->charWidth;
  const int w = std::max(1, cw * kColumnBinPercent / 100);
  const int n = ctx->page.widthPixels() / w;
  if (n <= 0 || ctx->textList == nullptr) return kStatusDone;
  const bool table = ctx->areaMode();
  const int mergeDistance = kColumnMergePercent * w / 100;
  layout::WorkBuffer<int> hist(static_cast<std::size_t>(n));
  if (!hist) return kStatusNoMemory;
  std::fill(hist.data(), hist.data() + n, 0);

  // In area mode a line counts from a third of a character width on, otherwise only from ten
  // character widths on, so that short lines do not vote for a column of running text. Multiplying
  // by 3 instead of dividing avoids rounding.
  const auto counts = [&](const rect_record& l) { return table ? rectWidth(l) * 3 >= cw : rectWidth(l) >= 10 * cw; };
  forEachLine(ctx->textList, [&](const rect_record& l) {
    if (counts(l)) ++hist[static_cast<std::size_t>(clampBin(l.left / w, n))];
  });
  // Each bin gives its count to the nearest filled bin on its left within the merge distance.
  // Going from right to left lets counts travel on: with bins 7, 5 and 3 holding 4, 3 and 2 lines
  // and a distance of three bins, bin 5 rises to 7 and then bin 3 to 9. A group thus ends up at
  // its leftmost bin, where the column starts.
  for (int b = n - 1; b >= 0; --b) {
    if (hist[static_cast<std::size_t>(b)] == 0) continue;
    for (int j = b - 1; j >= 0 && (b - j) * w < mergeDistance; --j) {
      if (hist[static_cast<std::size_t>(j)] == 0) continue;
      hist[static_cast<std::size_t>(j)] += hist[static_cast<std::size_t>(b)];
      hist[static_cast<std::size_t>(b)] = 0;
      break;
    }
  }
  const std::vector<BinEntry> entries = strongestBins(hist.data(), n, w);
  if (entries.empty()) return kStatusDone;

  // Never more boundaries than entries, and room kept for the right end.
  std::size_t take = 1;
  if (requested >= 1) {
    // A request for more columns than there are filled bins is cut down to the bins there are.
    // Without a request, bins are taken as long as each has more than 30 % of the count before it:
    // counts 40, 15 and 4 give two, since 150 > 120 but 40 is not above 45.
    take = std::min<std::size_t>(static_cast<std::size_t>(requested), entries.size());
  } else {
    while (take < entries.size() && entries[take].count * 10 > entries[take - 1].count * 3) ++take;
  }
  take = std::min<std::size_t>(take, kMaxColumns - 1);
  for (std::size_t i = 0; i < take; ++i) {
    const int x = entries[i].x;
    int snapped = x;
    bool found = false;
    forEachLine(ctx->textList, [&](const rect_record& l) {
      // The bin edge is only a coarse position, so the boundary moves to the leftmost line start
      // less than one character away on either side. The found flag is needed because snapped
      // begins at x, and without it line starts right of x would be ignored. With x = 400 and a
      // width of 20, starts from 381 to 419 are looked at.
      if (l.left > x - cw && l.left < x + cw && (!found || l.left < snapped)) {
        snapped = l.left;
        found = true;
      }
    });
    // Words of letter-spaced lines set at a fixed pitch start on the same
    // columns row after row; a column starts where more lines start than
    // run across it (a title over two columns crosses their gutter).
    if (requested < 1 && i > 0) {
      int across = 0;
      forEachLine(ctx->textList, [&](const rect_record& l) {
        if (counts(l) && l.left < snapped - cw && l.right > snapped + cw) ++across;
      });
      // The strongest bin is exempt from this test, so at least one boundary is stored. The search
      // for the right end below depends on that, as it reads the last entry of tiers.
      if (across > entries[i].count) continue;
    }
    // The boundary lies one pixel left of the text. join_blocks_in_columns looks for boundaries
    // strictly inside a joint box, so a block that starts exactly at the column's first line is
    // not cut by its own boundary.
    ctx->tiers[static_cast<std::size_t>(ctx->tierCount++)] = static_cast<short>(snapped - 1);
  }
  sortColumns(ctx);

  // The right end of the last column.
  const int b = ctx->tiers[static_cast<std::size_t>(ctx->tierCount - 1)];
  // The same buffer now counts right edges. Only lines that belong to the last column may vote,
  // which is why the boundaries had to be sorted first: b is the rightmost start.
  std::fill(hist.data(), hist.data() + n, 0);
  forEachLine(ctx->textList, [&](const rect_record& l) {
    // A voting line must start near or left of b and reach past it. With a character width of 20
    // and b at 400, a line outside area mode must be at least 200 wide, start at 500 or before and
    // end at 500 or after. In area mode it may start up to 420 and must end at least a third of a
    // character beyond b.
    const bool counted = table ? rectWidth(l) * 3 >= cw && l.left <= b + cw && l.right * 3 >= b * 3 + cw
                               : rectWidth(l) >= 10 * cw && l.left <= b + 5 * cw && l.right >= b + 5 * cw;
    if (counted) ++hist[static_cast<std::size_t>(clampBin(l.right / w, n))];
  });
  // The mirror image of the first merge: counts move to the right, from low bins to high ones, so
  // a group of ragged right edges gathers at its rightmost bin.
  for (int i = 0; i < n; ++i) {
    if (hist[static_cast<std::size_t>(i)] == 0) continue;
    for (int j = i + 1; j < n && (j - i) * w < mergeDistance; ++j) {
      if (hist[static_cast<std::size_t>(j)] == 0) continue;
      hist[static_cast<std::size_t>(j)] += hist[static_cast<std::size_t>(i)];
      hist[static_cast<std::size_t>(i)] = 0;
      break;
    }
  }
  const std::vector<BinEntry> ends = strongestBins(hist.data(), n, w);
  if (!ends.empty() && ctx->tierCount < kMaxColumns) {
    const int x = ends.front().x;
    int best = x;
    // Takes the furthest right edge within one character right of the bin's left edge. When no
    // line qualifies, best remains the bin edge itself. The boundary is then stored one pixel
    // beyond it, outside the text.
    forEachLine(ctx->textList, [&](const rect_record& l) {
      if (l.right > x && l.right <= x + cw && l.right > best) best = l.right;
    });
    ctx->tiers[static_cast<std::size_t>(ctx->tierCount++)] = static_cast<short>(best + 1);
    sortColumns(ctx);
  }
  return kStatusDone;
}

// Takes the column boundaries of a table from the right edges of its upright separators, adds a
// left and a right limit, and then thins out boundaries that lie too close together. Without a
// separator list the whole page width is one column. A null area means that separators anywhere on
// the page count.
short find_table_columns(layctx* ctx, const Rect16* area) {
  ctx->tierCount = 0;
  const int imageRight = ctx->page.widthPixels() - 1;
  auto add = [&](int x) {
    // Entries beyond the limit are silently left out, so the callers below need no check of their
    // own.
    if (ctx->tierCount < kMaxColumns) ctx->tiers[static_cast<std::size_t>(ctx->tierCount++)] = static_cast<short>(x);
  };
  if (ctx->sepList == nullptr) {
    add(0);
    add(imageRight);
    return kStatusDone;
  }
  const int tall = layout::mmToPixels(10, ctx->page.dpi);
  const int d = ctx->charWidth * 3 / 2;
  // Separators of kind 4, wide ones and those not taller than 10 mm give no boundary. The same
  // test serves for finding the leftmost separator and for adding boundaries, but only the second
  // is limited to the area.
  const auto counts = [&](const rect_record& s) { return s.label != 4 && !isWide(s) && rectHeight(s) > tall; };
  int x0 = 30000;
  for (const rect_record* s = ctx->sepList->next; s != ctx->sepList; s = s->next)
    if (counts(*s)) x0 = std::min<int>(x0, s->left);
  bool leftOf = false;
  if (ctx->textList != nullptr)
    for (const rect_record* b = ctx->textList->next; b != ctx->textList; b = b->next)
      if (b->right < x0) leftOf = true;
  // Text that ends left of the first counted separator needs a column of its own, which starts at
  // 1. When no separator counts, x0 keeps its start value of 30000, so text to the left of that
  // adds this boundary and the fallback below adds 1 once more; the thinning then removes the
  // duplicate if d is above 1.
  if (leftOf) add(1);
  const short before = ctx->tierCount;
  for (const rect_record* s = ctx->sepList->next; s != ctx->sepList; s = s->next)
    if (counts(*s) && (area == nullptr || intersects(*s, *area))) add(s->right);
  if (ctx->tierCount == before) add(1);
  add(imageRight);
  sortColumns(ctx);
  // The index stays where it is after a removal, so the next entry is compared with the same kept
  // neighbour. With d = 30 and boundaries 100, 120 and 140, 120 goes because 21 < 30, and 140
  // stays because its distance is measured from 100.
  for (int i = 1; i < ctx->tierCount;) {
    const int diff = std::abs(ctx->tiers[static_cast<std::size_t>(i)] - ctx->tiers[static_cast<std::size_t>(i - 1)]);
    if (diff + 1 < d) {
      remove_column_entry(ctx->tiers.data(), i, &ctx->tierCount);
    } else {
      ++i;
    }
  }
  sortColumns(ctx);
  return kStatusDone;
}

// Removes separators that lie strictly between the left and right edges of a block and share rows
// with it; such white or ruled strips do not part blocks. A separator that touches or passes an
// edge of the block is kept.
short drop_separators_in_blocks(layctx* ctx) {
  if (ctx->sepList == nullptr || ctx->textList == nullptr) return kStatusDone;
  for (rect_record* s = ctx->sepList->next; s != ctx->sepList; s = s->next) {
    for (const rect_record* b = ctx->textList->next; b != ctx->textList; b = b->next) {
      if (s->left > b->left && s->right < b->right && s->top < b->bottom && b->top < s->bottom) {
        // The inner loop must end here, since s no longer stands for the record that was being
        // compared. The outer loop goes on from the record drop_rect hands back.
        s = drop_rect(s);
        break;
      }
    }
  }
  return kStatusDone;
}

namespace {

// Unites b into a (children first), then drops b.  -111 leaves both.
short joinInto(rect_record* a, rect_record* b, bool lines) {
  // Without a child ring of its own, b itself becomes a's child.
  const bool moves = (lines ? b->outer : b->inner) == nullptr;
  const short status = lines ? layout::adoptLines(a, b) : layout::adoptChildren(a, b);
  if (status != kStatusDone) return status;
  // The box of b is read before b can be dropped. When b itself became a child of a it is still
  // linked in a's ring, so dropping it then would free a record that is in use.
  layout::uniteInto(*a, *b);
  if (!moves) drop_rect(b);
  return kStatusDone;
}

// Tells whether a separator taller than wide touches the box. Kind 4 can be left out of the test,
// and a missing list blocks nothing.
bool tallSeparatorIn(const rect_record* separators, const Box& box, bool skipKind4) {
  if (separators == nullptr) return false;
  for (const rect_record* s = separators->next; s != separators; s = s->next) {
    if (skipKind4 && s->label == 4) continue;
    if (isTall(*s) && intersects(*s, box)) return true;
  }
  return false;
}

// Counts the shared rows with both ends included: 10 to 20 and 15 to 30 share 6. The result is
// zero or negative when the ranges do not meet, which callers may use without a check of their
// own.
int overlap(int a0, int a1, int b0, int b1) { return std::min(a1, b1) - std::max(a0, b0) + 1; }

}  // namespace

namespace {

// Skip passes over one candidate, while Stop gives up all the later ones too. Stop is therefore
// only for conditions that hold for the rest of a ring sorted by top.
enum class Pair { Join, Skip, Stop };

// The joining walk shared by the block steps: each block A looks at every
// other block B; when B qualifies it is merged into A (lines moved, A's lines
// sorted by top) and the scan over B starts again from the first block, since
// A has grown.  Stop ends the scan over B for this A.
template <typename Q>
short joinBlocksWhere(rect_record* blocks, Q qualifies) {
  for (rect_record* a = blocks->next; a != blocks; a = a->next) {
    for (rect_record* b = blocks->next; b != blocks; b = b->next) {
      // The address comparison keeps a block from being merged into itself. Each join takes one
      // block off the ring, so restarting the scan cannot go on for ever, and a stays valid
      // because only b is removed.
      if (b == a) continue;
      const Pair verdict = qualifies(*a, *b);
      if (verdict == Pair::Stop) break;
      if (verdict == Pair::Skip) continue;
      if (joinInto(a, b, true) != kStatusDone) return kStatusNoMemory;
      if (a->outer != nullptr) layout::sortRingStable(a->outer);
      // Setting b to the sentinel makes the loop's own step land on the first block. Continuing
      // from the old b would read a record that was dropped or moved into a's lines.
      b = blocks;
    }
  }
  return kStatusDone;
}

Box jointBox(const rect_record& a, const rect_record& b) {
  return Box{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
             std::max(a.bottom, b.bottom)};
}

// A box between or around two blocks is blocked by a tall separator or by a
// third block reaching into it.
bool blocked(const Box& box, const rect_record& a, const rect_record& b, const rect_record* blocks,
             const rect_record* separators, bool skipKind4) {
  if (tallSeparatorIn(separators, box, skipKind4)) return true;
  // The two blocks are told apart from third ones by address, so a and b must be the records in
  // the ring and not copies of them.
  for (const rect_record* c = blocks->next; c != blocks; c = c->next)
    if (c != &a && c != &b && intersects(*c, box)) return true;
  return false;
}

// The limits are included, so two blocks that share a single row already overlap.
bool overlapVertically(const rect_record& a, const rect_record& b) { return a.top <= b.bottom && b.top <= a.bottom; }

// The white between two blocks side by side, without their own edge columns:
// a block of the next row whose words end on the same column as one of them
// (letter-spaced lines of a fixed pitch) does not stand in it.
Box whiteBetween(const rect_record& a, const rect_record& b) {
  Box gap = layout::facingGap(a, b);
  // The strip is narrowed only when it is at least three columns wide, so it cannot turn inside
  // out: 100 to 102 becomes 101 to 101, while 100 to 101 stays as it is.
  if (gap.right - gap.left >= 2) {
    ++gap.left;
    --gap.right;
  }
  return gap;
}

}  // namespace

// Joins the pieces of a text line inside each block when they stand at the same height. The
// separators are a parameter and not taken from ctx, so a caller can pass null to join pieces
// regardless of them.
short join_overlapping_lines(layctx* ctx, const rect_record* separators) {
  if (ctx->textList == nullptr) return kStatusDone;
  for (rect_record* block = ctx->textList->next; block != ctx->textList; block = block->next) {
    rect_record* lines = block->outer;
    if (lines == nullptr) continue;
    layout::sortRingStable(lines);
    for (rect_record* a = lines->next; a != lines; a = a->next) {
      for (rect_record* b = lines->next; b != lines; b = b->next) {
        if (b == a) continue;
        // The lines are sorted by top, so once one starts more than a line gap below a, the later
        // ones do too and the scan can end.
        if (b->top > a->bottom + ctx->lineGapH) break;
        const int ov = overlap(a->top, a->bottom, b->top, b->bottom);
        // An overlap of half of either line is enough. A line of height 30 and a mark of height 10
        // that share 5 rows are joined, because 2 * 5 reaches the mark's height although it is far
        // below the line's.
        if (2 * ov < rectHeight(*a) && 2 * ov < rectHeight(*b)) continue;
        if (separators != nullptr && tallSeparatorIn(separators, layout::facingGap(*a, *b), false)) continue;
        if (joinInto(a, b, false) != kStatusDone) return kStatusNoMemory;
        b = lines;  // start again from the first line
      }
    }
  }
  return kStatusDone;
}

// Puts together two successive lines that are really one narrow line torn apart horizontally. The
// test is whether the joint box would still be about as high as the lines around it.
short join_split_lines(layctx* ctx) {
  if (ctx->textList == nullptr) return kStatusDone;
  layout::sortRingStable(ctx->textList);
  for (rect_record* block = ctx->textList->next; block != ctx->textList; block = block->next) {
    rect_record* lines = block->outer;
    if (lines == nullptr) continue;
    layout::sortRingStable(lines);
    for (rect_record* a = lines->next; a != lines && a->next != lines; a = a->next) {
      rect_record* b = a->next;
      int taller = 0;
      if (a->prev != lines) taller = rectHeight(*a->prev);
      if (b->next != lines) taller = std::max(taller, rectHeight(*b->next));
      // With no line before a and none after b there is nothing to compare with, so the page's
      // line height stands in.
      if (taller == 0) taller = ctx->lineHeight;
      const int height = std::max(a->bottom, b->bottom) - std::min(a->top, b->top) + 1;
      const int width = std::max(a->right, b->right) - std::min(a->left, b->left) + 1;
      // The joint height must stay below 1.3 times the taller neighbour and the joint width below
      // three line heights. With a neighbour of 40, a joint height of 51 is accepted and 52 is
      // not, since 520 >= 520.
      if (height * 10 >= taller * 13 || width >= 3 * ctx->lineHeight) continue;
      // After a join the loop moves on to the line after the joined pair, so one pass puts two
      // pieces together and the grown line serves as the neighbour that the next pair is measured
      // against.
      if (joinInto(a, b, false) != kStatusDone) return kStatusNoMemory;
    }
  }
  layout::sortRingStable(ctx->textList);
  return kStatusDone;
}

// Merges blocks whose boxes intersect, unless a tall separator other than kind 4 touches the box
// around both. The ring is sorted first because the early stop at a block starting below a needs
// that order.
short merge_overlapping_blocks(layctx* ctx) {
  rect_record* blocks = ctx->textList;
  if (blocks == nullptr) return kStatusDone;
  layout::sortRingStable(blocks);
  const short status = joinBlocksWhere(blocks, [&](const rect_record& a, const rect_record& b) {
    if (b.top > a.bottom) return Pair::Stop;
    if (!intersects(a, b)) return Pair::Skip;
    return tallSeparatorIn(ctx->sepList, jointBox(a, b), true) ? Pair::Skip : Pair::Join;
  });
  if (status != kStatusDone) return status;
  // Joined blocks may have taken over an earlier top, so the ring is sorted again together with
  // the lines of each block.
  sort_blocks(blocks, 1);
  return kStatusDone;
}

// Turns the page into one block that holds every line, and gives up the separators, since nothing
// is left for them to part. When a join fails, the separator list is left untouched.
short merge_all_blocks(layctx* ctx) {
  rect_record* blocks = ctx->textList;
  if (blocks != nullptr && !layout::ringEmpty(blocks)) {
    rect_record* first = blocks->next;
    // The loop ends because each join takes first->next off the block ring, either by dropping it
    // or by moving it into first's lines.
    while (first->next != blocks)
      if (joinInto(first, first->next, true) != kStatusDone) return kStatusNoMemory;
    if (first->outer != nullptr) layout::sortRingStable(first->outer);
  }
  free_rect_list(&ctx->sepList);
  return kStatusDone;
}

// ---------------------------------------------------------------- block joins


short join_table_pieces(layctx* ctx) {
  rect_record* blocks = ctx->textList;
  if (blocks == nullptr) return kStatusDone;
  layout::sortRingStable(blocks);
  const int reach = ctx->lineHeight * 3 / 2;
  // The ring is sorted by top: past a block starting more than the reach
  // below A's top, no joint height can stay within it.
  return joinBlocksWhere(blocks, [&](const rect_record& a, const rect_record& b) {
    if (b.top > a.top + reach) return Pair::Stop;
    const Box joint = jointBox(a, b);
    // The joint height has to stay within one and a half line heights, so only pieces of a single
    // table line are put together. With a line height of 30 the limit is 45 rows, both end rows
    // counted.
    if (joint.bottom - joint.top + 1 > reach) return Pair::Skip;
    // The pieces must share at least one column, so this step joins what lies above one another
    // and leaves side by side pieces to the steps below.
    if (a.left > b.right || b.left > a.right) return Pair::Skip;
    return blocked(joint, a, b, blocks, ctx->sepList, false) ? Pair::Skip : Pair::Join;
  });
}

// Joins blocks that stand side by side as long as the result stays narrow, crosses no column
// boundary and has nothing in the gap. It needs ctx->tiers to be filled already; with no
// boundaries only the width and the gap decide.
short join_blocks_in_columns(layctx* ctx, const Rect16* area) {
  rect_record* blocks = ctx->textList;
  if (blocks == nullptr) return kStatusDone;
  const int areaWidth = area != nullptr ? rectWidth(*area) : ctx->page.widthPixels();
  return joinBlocksWhere(blocks, [&](const rect_record& a, const rect_record& b) {
    if (!overlapVertically(a, b)) return Pair::Skip;
    const Box joint = jointBox(a, b);
    // For an area 1200 wide the limit is 400: a joint width of 398 passes, 399 does not.
    if ((joint.right - joint.left + 1) + 1 >= areaWidth / 3) return Pair::Skip;
    for (int i = 0; i < ctx->tierCount; ++i) {
      const int x = ctx->tiers[static_cast<std::size_t>(i)];
      // A boundary exactly on an edge of the joint box does not count as crossed, so blocks may
      // reach right up to the limits of their column.
      if (x > joint.left && x < joint.right) return Pair::Skip;
    }
    return blocked(layout::facingGap(a, b), a, b, blocks, ctx->sepList, false) ? Pair::Skip : Pair::Join;
  });
}

// Joins blocks with shared rows that lie in the same column and are at most 8 mm apart. Fewer than
// two boundaries describe no column, so nothing is joined then.
short join_blocks_across_gap(layctx* ctx) {
  rect_record* blocks = ctx->textList;
  if (blocks == nullptr || ctx->tierCount < 2) return kStatusDone;
  // Two boundaries are the edges of one column: no separator stands between
  // columns, so none keeps blocks apart here.  The list itself stays, since
  // the reading order still reads the page by its separators.
  const rect_record* separators = ctx->tierCount == 2 ? nullptr : ctx->sepList;
  // Kind 4 separators are ignored only in area mode, and only while the kNoHorizontalMargin byte
  // is 0; otherwise they keep blocks apart like the others.
  const bool skipKind4 = ctx->areaMode() && ctx->params.byte(ParamBlock::kNoHorizontalMargin) == 0;
  const int widest = layout::mmToPixels(8, ctx->page.dpi);
  return joinBlocksWhere(blocks, [&](const rect_record& a, const rect_record& b) {
    if (a.outer == nullptr || b.outer == nullptr || !overlapVertically(a, b)) return Pair::Skip;
    // With one column on the page its edges part no blocks: lines wider
    // than the page's paragraphs (a letter-spaced English address) run past
    // its right edge, and their words are joined where the first of them
    // starts in the column.
    const Box joint = jointBox(a, b);
    bool oneColumn = false;
    if (ctx->tierCount == 2)
      oneColumn = ctx->tiers[0] <= joint.left && joint.left <= ctx->tiers[1];
    else
      for (int i = 0; i + 1 < ctx->tierCount && !oneColumn; ++i)
        oneColumn = ctx->tiers[static_cast<std::size_t>(i)] <= joint.left &&
                    joint.right <= ctx->tiers[static_cast<std::size_t>(i + 1)];
    if (!oneColumn) return Pair::Skip;
    // Counts the white columns strictly between the blocks: a right edge at 200 and a left edge at
    // 231 give 30. Blocks that overlap horizontally give a negative gap, which passes the limit.
    const int gap = std::max(a.left, b.left) - std::min(a.right, b.right) - 1;
    if (gap > widest) return Pair::Skip;
    return blocked(whiteBetween(a, b), a, b, blocks, separators, skipKind4) ? Pair::Skip : Pair::Join;
  });
}

// Sorts the blocks by top, and in mode 1 the lines of each block as well. Other modes leave the
// lines in their order.
void sort_blocks(rect_record* blocks, int mode) {
  if (blocks == nullptr) return;
  layout::sortRingStable(blocks);
  if (mode != 1) return;
  for (rect_record* b = blocks->next; b != blocks; b = b->next)
    if (b->outer != nullptr) layout::sortRingStable(b->outer);
}

// ---------------------------------------------------------------- figures

namespace {

// Classifies one rectangle through the step services. The kind is set to 0 first, so a call that
// stores nothing cannot leave the kind of an earlier rectangle behind. Callers treat only
// kStatusNoMemory as a failure and otherwise go by the kind.
short judge(const layctx& ctx, const rect_record& r, short* kind) {
  const Rect16 rect = layout::rectOf(r);
  *kind = 0;
  return layout::stepServices().classifyRegion(kind, &ctx.page, &rect);
}

}  // namespace

// Removes text blocks from regions that the classifier takes for figures. A block goes when it is
// judged a figure itself, or when the region is under 60 mm both ways and the blocks inside fill
// less than a tenth of it. Regions labelled as cells are not examined.
short clear_figure_regions(layctx* ctx) {
  rect_record* blocks = ctx->textList;
  const rect_record* regions = ctx->largeList;
  if (blocks == nullptr || regions == nullptr) return kStatusDone;
  const int small = layout::mmToPixels(60, ctx->page.dpi);
  for (const rect_record* r = regions->next; r != regions; r = r->next) {
    if (r->label == layout::kFieldCell) continue;
    short kind = 0;
    if (judge(*ctx, *r, &kind) == kStatusNoMemory) return kStatusNoMemory;
    if (kind != layout::kFieldFigure) continue;
    const bool smallRegion = rectWidth(*r) < small && rectHeight(*r) < small;
    for (rect_record* c = blocks->next; c != blocks; c = c->next) {
      if (!layout::liesInside(*c, *r)) continue;
      // The region's kind has already been tested, so the same variable can take the kind of the
      // block.
      if (judge(*ctx, *c, &kind) == kStatusNoMemory) return kStatusNoMemory;
      bool drop = kind == layout::kFieldFigure;
      if (!drop && smallRegion) {
        // What is left inside: a sparse small figure holds no text of its own.
        long covered = 0;
        // The sum is made afresh for each block because earlier drops lower it. Once a small
        // region falls below a tenth it stays there, and its remaining blocks go as well. In a
        // region of area 10000, a covered area of 900 leads to a drop and 1000 does not.
        for (const rect_record* d = blocks->next; d != blocks; d = d->next)
          if (layout::liesInside(*d, *r)) covered += layout::rectArea(*d);
        drop = covered * 10 < layout::rectArea(*r);
      }
      if (drop) c = drop_rect(c);
    }
  }
  return kStatusDone;
}

short drop_figure_blocks(layctx* ctx) {
  rect_record* blocks = ctx->textList;
  if (blocks == nullptr) return kStatusDone;
  for (rect_record* b = blocks->next; b != blocks; b = b->next) {
    // Only a block of one line with one component is put to the classifier. The order of the two
    // tests matters: a count of one line shows that there is a first line whose components can be
    // counted.
    if (count_rects(b->outer) != 1 || count_rects(b->outer->next->inner) != 1) continue;
    short kind = 0;
    if (judge(*ctx, *b, &kind) == kStatusNoMemory) return kStatusNoMemory;
    if (kind == layout::kFieldFigure) b = drop_rect(b);
  }
  return kStatusDone;
}

// Looks for lines that touch a figure region, have little ink and are judged figures themselves.
// The cheap tests come first, so that the classifier is asked only about the lines that remain.
short drop_figure_lines(layctx* ctx) {
  rect_record* blocks = ctx->textList;
  const rect_record* regions = ctx->largeList;
  if (blocks == nullptr || regions == nullptr) return kStatusDone;
  for (rect_record* b = blocks->next; b != blocks; b = b->next) {
    if (b->outer == nullptr) continue;
    for (rect_record* l = b->outer->next; l != b->outer; l = l->next) {
      bool inFigure = false;
      for (const rect_record* r = regions->next; r != regions && !inFigure; r = r->next)
        inFigure = r->label == layout::kFieldFigure && intersects(*l, *r);
      if (!inFigure) continue;
      long inked = 0;
      if (l->inner != nullptr)
        for (const rect_record* c = l->inner->next; c != l->inner; c = c->next) inked += layout::rectArea(*c);
      // A line whose components fill at least 35 % of its box is kept as text without asking the
      // classifier: for an area of 2000 that is 700. A line without components has no ink and goes
      // on to the classifier.
      if (inked * 100 >= layout::rectArea(*l) * 35) continue;
      short kind = 0;
      if (judge(*ctx, *l, &kind) == kStatusNoMemory) return kStatusNoMemory;
      if (kind == layout::kFieldFigure) l = drop_rect(l);
    }
  }
  // Dropping lines leaves the block boxes too large, so they are worked out again from what
  // remains.
  recompute_blocks(blocks);
  return kStatusDone;
}

// ---------------------------------------------------------------- fields

namespace {

// A template because fields, lines and character boxes are different types that share the four
// edge members.
template <typename T>
void setRect(T* f, const rect_record& r) {
  f->left = r.left;
  f->top = r.top;
  f->right = r.right;
  f->bottom = r.bottom;
}

}  // namespace

// Copies the block, line and component rings into the field list, one field for each block,
// followed by fields for figure and cell regions. On failure the fields made so far stay in
// *fields for the caller to free.
short emit_fields(layctx* ctx, userfld** fields) {
  const int form = ctx->params.signedByte(ParamBlock::kForm);
  std::int16_t number = 0;
  ParamBlock params = ctx->params;
  // The copy gets form 1 while ctx->params keeps form 0. The region branch below still needs the
  // original value to decide whether cells become table fields.
  if (form == 0) params.setByte(ParamBlock::kForm, 1);
  if (ctx->textList != nullptr) {
    layout::sortRingStable(ctx->textList);
    for (const rect_record* b = ctx->textList->next; b != ctx->textList; b = b->next) {
      userfld* f = append_fld(fields);
      if (f == nullptr) return kStatusNoMemory;
      setRect(f, *b);
      f->number = ++number;
      f->subNumber = -1;
      f->params = params;
      // Form -1 marks the analysis of a table's inside, so its blocks become cells. In every other
      // form they become text fields.
      f->params.setByte(ParamBlock::kFieldKind, static_cast<std::uint8_t>(form == -1 ? layout::kFieldCell
                                                                                      : layout::kFieldText));
      // Later steps work from these measures instead of ctx: resplit_edge_fields reads the first
      // two as character width and height.
      f->measures[0] = ctx->charWidth;
      f->measures[1] = ctx->charHeight;
      f->measures[2] = ctx->gapX;
      f->measures[3] = ctx->lineHeight;
      // The label is only kept here for a while: mark_free_fields writes its own mark into the
      // same member when the fields are ordered or the cells numbered.
      f->origin = static_cast<std::uint16_t>(b->label);
      if (b->outer == nullptr) continue;
      for (const rect_record* l = b->outer->next; l != b->outer; l = l->next) {
        line_record* line = append_line(&f->lines);
        if (line == nullptr) return kStatusNoMemory;
        setRect(line, *l);
        if (l->inner == nullptr) continue;
        for (const rect_record* c = l->inner->next; c != l->inner; c = c->next) {
          recg* box = append_recg(&line->boxes);
          if (box == nullptr) return kStatusNoMemory;
          setRect(box, *c);
          box->code2 = c->extra;
        }
        sort_recg_by_left(line->boxes);
      }
      sort_line_by_top(f->lines);
    }
  }
  // Inside a table the regions are not given out, so only the cells made above are returned.
  if (form != -1 && ctx->largeList != nullptr) {
    for (const rect_record* r = ctx->largeList->next; r != ctx->largeList; r = r->next) {
      if (r->label == layout::kFieldFigure) {
        userfld* f = append_fld(fields);
        if (f == nullptr) return kStatusNoMemory;
        setRect(f, *r);
        f->number = ++number;
        f->subNumber = -1;
        f->params = params;
        f->params.setByte(ParamBlock::kFieldKind, layout::kFieldFigure);
      } else if (r->label == layout::kFieldCell && form == 0) {
        userfld* f = append_fld(fields);
        if (f == nullptr) return kStatusNoMemory;
        setRect(f, *r);
        f->number = ++number;
        f->subNumber = -1;
        f->params = ctx->params;
        // The byte 0xFF is read back as -1 by signedByte, which is the form that makes the next
        // analysis give out cells.
        f->params.setByte(ParamBlock::kForm, 0xFF);
        f->params.setByte(ParamBlock::kFieldKind, layout::kFieldTable);
        // The two margin bytes follow the region's style only when byte 9 is 0; otherwise the
        // page's own values stay. Style 1 sets neither, style 2 only the horizontal one, style 3
        // only the vertical one, and style 4 or a number outside 1 to 4 sets both.
        if (ctx->params.byte(9) == 0) {
          const int style = r->extra;
          f->params.setByte(ParamBlock::kNoVerticalMargin, style == 3 || style == 4 || style < 1 || style > 4);
          f->params.setByte(ParamBlock::kNoHorizontalMargin, style != 1 && style != 3);
        }
        // A direction other than 1 is written as 0, so the table field holds one of two values.
        f->params.setByte(ParamBlock::kDirection, ctx->params.byte(ParamBlock::kDirection) == 1 ? 1 : 0);
      }
    }
  }
  sort_fld_by_top(*fields);
  return kStatusDone;
}

short drop_small_in_regions(layctx* ctx) {
  rect_record* blocks = ctx->textList;
  const rect_record* regions = ctx->largeList;
  if (blocks == nullptr || regions == nullptr) return kStatusDone;
  for (rect_record* b = blocks->next; b != blocks; b = b->next) {
    // Being smaller than a line height in one direction is enough to go on: a long flat block is
    // examined just like a dot.
    if (rectWidth(*b) >= ctx->lineHeight && rectHeight(*b) >= ctx->lineHeight) continue;
    for (const rect_record* r = regions->next; r != regions; r = r->next) {
      if (r->label == 11) continue;
      // All four comparisons are strict, so a block that touches the region's border is kept.
      if (r->left < b->left && b->right < r->right && r->top < b->top && b->bottom < r->bottom) {
        b = drop_rect(b);
        break;
      }
    }
  }
  return kStatusDone;
}

// Cuts a block into several where wide white rows run through it. While it runs, the label of a
// block is a mark: 0 means not cut yet and 1 means cut. All labels are reset at the end, including
// on failure.
short split_blocks_at_gaps(layctx* ctx) {
  rect_record* blocks = ctx->textList;
  if (blocks == nullptr || layout::ringEmpty(blocks)) return kStatusDone;
  for (rect_record* b = blocks->next; b != blocks; b = b->next) b->label = 0;
  // A band must be as high as three lines with their gaps. With a gap of 10 and a line height of
  // 30 that is 120 pixels, so ordinary space between paragraphs does not cut a block.
  const int lowest = 3 * (ctx->lineGapH + ctx->lineHeight);
  const int narrowest = layout::mmToPixels(30, ctx->page.dpi);
  short status = kStatusDone;
  for (rect_record* b = blocks->next; b != blocks && status == kStatusDone;) {
    // The successor is fetched first because b may be dropped at the end of its turn.
    rect_record* next = b->next;
    if (b->label == 0 && rectWidth(*b) >= narrowest && count_rects(b->outer) > 3) {
      rect_record* bands = nullptr;
      // The white rows of a block are found as those of a vertical block's
      // tiers: the same band finder, along the rows.
      status = find_vSplitBands(&bands, b, ctx, 0);
      if (status == kStatusDone && bands != nullptr)
        for (rect_record* band = bands->next; band != bands; band = band->next)
          if (rectHeight(*band) < lowest) band = drop_rect(band);
      if (status == kStatusDone && !layout::ringEmpty(bands)) {
        b->label = 1;
        std::vector<int> cuts;
        // Each cut lies in the middle of its band, and a line belongs before a cut when its top is
        // not below it. Bands 200 to 320 and 600 to 740 give cuts 260 and 670, so a line starting
        // at 330 goes into the second part.
        for (const rect_record* band = bands->next; band != bands; band = band->next)
          cuts.push_back((band->top + band->bottom) / 2);
        std::sort(cuts.begin(), cuts.end());
        cuts.push_back(std::numeric_limits<int>::max());  // the lines after the last band
        status = layout::moveLinesAtCuts(
            b, cuts, [](const rect_record& l, int cut) { return l.top <= cut; }, &ctx->textList);
        // The block is dropped only after its lines have moved to the new blocks. After a failure
        // it stays, so lines it still holds are not lost.
        if (status == kStatusDone) drop_rect(b);
      }
      free_rect_list(&bands);
    }
    b = next;
  }
  recompute_blocks(ctx->textList);
  const short sorted = qsort_rects_by_top(ctx->textList);
  if (ctx->textList != nullptr)
    for (rect_record* b = ctx->textList->next; b != ctx->textList; b = b->next) b->label = 0;
  // An error from the splitting takes precedence over the result of the sort.
  return status == kStatusDone ? sorted : status;
}

namespace {

// Whether most lines of a block from `skip` on hold a white run as wide as
// `least` between their components outside `gutter`: their words stand
// apart as widely as the gutter's sides do (letter-spaced lines whose word
// gaps fall in one column row after row), so the gutter parts no columns.
bool linesSpreadLikeTheGutter(const rect_record& block, int skip, int least, int gutterLeft, int gutterRight,
                              int minWide) {
  int lines = 0, spread = 0;
  std::vector<std::pair<int, int>> spans;
  int index = 0;
  for (const rect_record* l = block.outer->next; l != block.outer; l = l->next, ++index) {
    if (index < skip || l->inner == nullptr) continue;
    spans.clear();
    // Components narrower than minWide, such as dots, are left out, so they cannot break a white
    // run in two.
    for (const rect_record* c = l->inner->next; c != l->inner; c = c->next)
      if (rectWidth(*c) >= minWide) spans.emplace_back(c->left, c->right);
    std::sort(spans.begin(), spans.end());
    ++lines;
    // reach is the furthest right edge so far. Taking the maximum matters because a component may
    // end inside an earlier, wider one. Until the first component is read it holds the lowest
    // value, so the white before the first word does not count.
    int reach = std::numeric_limits<int>::min();
    for (const auto& [left, right] : spans) {
      const bool wide = reach != std::numeric_limits<int>::min() && left - reach - 1 >= least;
      // The run has to lie wholly to one side of the gutter; the gutter itself is white in these
      // lines and proves nothing. A line counts once, however many such runs it has.
      if (wide && (left <= gutterLeft || reach >= gutterRight)) {
        ++spread;
        break;
      }
      reach = std::max(reach, right);
    }
  }
  // More than half is needed: 3 of 5 lines suffice, 2 of 4 do not. Lines without components are
  // not counted, and with none counted the answer is no.
  return 2 * spread > lines;
}

// The white columns of a block that can be gutters: the components at least
// 0.8 mm wide of the lines from `skip` on are projected onto the block's
// columns; a kept run is wide enough, central, and lies near a column
// boundary or the block's middle, and most lines hold no other white as
// wide; it is narrowed by 30 % on both sides.
std::vector<Box> findGutters(const rect_record& block, const layctx& ctx, int skip) {
  std::vector<Box> gutters;
  const int width = rectWidth(block);
  if (width <= 0 || block.outer == nullptr) return gutters;
  std::vector<char> inked(static_cast<std::size_t>(width), 0);
  const int minWide = layout::tenthsToPixels(8, ctx.page.dpi);
  int index = 0;
  bool anyLine = false;
  for (const rect_record* l = block.outer->next; l != block.outer; l = l->next, ++index) {
    if (index < skip) continue;
    anyLine = true;
    if (l->inner == nullptr) continue;
    for (const rect_record* c = l->inner->next; c != l->inner; c = c->next) {
      if (rectWidth(*c) < minWide) continue;
      // Components can stick out of the block's box, so the range is clipped to it. This keeps the
      // index within the array, which has one entry for each column of the block.
      for (int x = std::max<int>(c->left, block.left); x <= std::min<int>(c->right, block.right); ++x)
        inked[static_cast<std::size_t>(x - block.left)] = 1;
    }
  }
  // Without any line from skip on, every column would appear white and the whole block would pass
  // for one gutter.
  if (!anyLine) return gutters;
  // With a character width of 20 and a gap of 4 a gutter must be at least 31 pixels wide, as 13 *
  // 24 / 10 is 31.
  const int narrowest = 13 * (ctx.charWidth + ctx.gapX) / 10;
  const int reach = 3 * ctx.charWidth;
  const int middle = (block.left + block.right) / 2;
  for (int x = 0; x < width;) {
    if (inked[static_cast<std::size_t>(x)] != 0) {
      ++x;
      continue;
    }
    int end = x;
    while (end + 1 < width && inked[static_cast<std::size_t>(end + 1)] == 0) ++end;
    const int left = block.left + x;
    const int right = block.left + end;
    // The position moves past the run before the tests below, as each of them may skip to the next
    // round; otherwise the loop would stay on the same run.
    x = end + 1;
    const int w = right - left + 1;
    const int centre = (left + right) / 2;
    if (w < narrowest) continue;
    // The centre must lie in the middle three fifths of the block. In a block from 0 to 999 that
    // means 200 to 799.
    if (centre < block.left + width / 5 || centre > block.right - width / 5) continue;
    bool nearBoundary = std::abs(centre - middle) <= reach;
    for (int i = 0; i < ctx.tierCount && !nearBoundary; ++i)
      nearBoundary = std::abs(centre - ctx.tiers[static_cast<std::size_t>(i)]) <= reach;
    if (!nearBoundary) continue;
    if (linesSpreadLikeTheGutter(block, skip, narrowest, left, right, minWide)) continue;
    // A run from 100 to 199 is 100 wide and loses 30 on each side, leaving 130 to 169. Components
    // that reach a little into the white then still lie clearly on one side.
    const int shrink = w * 30 / 100;
    gutters.push_back(Box{left + shrink, block.top, right - shrink, block.bottom});
  }
  return gutters;
}

// Cuts one block at its gutters, left to right; the block itself keeps what
// lies right of the last gutter.  With `firstLineSpans` its first line, which
// runs across the gutters, becomes a block of its own first.
short splitBlockAtGutters(rect_record* block, const std::vector<Box>& gutters, bool firstLineSpans, layctx* ctx) {
  block->label = 1;
  if (firstLineSpans) {
    rect_record* nb = append_rect(&ctx->textList);
    if (nb == nullptr) return kStatusNoMemory;
    nb->label = 1;
    nb->extra = 1;
    rect_record* first = block->outer->next;
    // The line is unlinked before it is linked into the new block, since a record can stand in
    // only one ring. Both blocks are then measured again, as the spanning line may have set the
    // width of the old one.
    layout::ringUnlink(first);
    if (link_rect(first, &nb->outer) != kStatusDone) return kStatusNoMemory;
    recompute_block(nb);
    recompute_block(block);
  }
  const int tallest = layout::tenthsToPixels(8, ctx->page.dpi);
  // The gutters must run from left to right. Each round takes away what lies left of its gutter,
  // so the next round finds only components between the two gutters or further right.
  for (const Box& g : gutters) {
    rect_record* nb = append_rect(&ctx->textList);
    if (nb == nullptr) return kStatusNoMemory;
    nb->label = 1;
    nb->extra = 1;
    if (block->outer == nullptr) continue;
    for (rect_record* l = block->outer->next; l != block->outer; l = l->next) {
      // Every line of the block gets a partner in the new block, even if no component moves there,
      // so the line structure of both sides stays parallel.
      rect_record* nl = append_rect(&nb->outer);
      if (nl == nullptr) return kStatusNoMemory;
      nl->label = l->label;
      if (l->inner == nullptr) continue;
      for (rect_record* c = l->inner->next; c != l->inner;) {
        rect_record* next = c->next;
        // With a gutter from 130 to 169, a component ending at 125 moves to the new block and one
        // starting at 200 stays. One from 150 to 180 is dropped if it is at least 0.8 mm high; a
        // lower one stays with the right side.
        if (c->right < g.left) {
          layout::ringUnlink(c);
          if (link_rect(c, &nl->inner) != kStatusDone) return kStatusNoMemory;
        } else if (c->left <= g.right && rectHeight(*c) >= tallest) {
          // A tall piece reaching across the gutter belongs to neither side.
          drop_rect(c);
        }
        c = next;
      }
    }
    recompute_block(nb);
  }
  return kStatusDone;
}

}  // namespace

// Cuts blocks into columns at white strips. Gutters are looked for twice, with and without the
// first line, because a title across both columns hides the gutter below it. Blocks narrower than
// 50 mm or with fewer than four lines are left whole.
short split_blocks_at_gutters(layctx* ctx) {
  rect_record* blocks = ctx->textList;
  if (blocks == nullptr || layout::ringEmpty(blocks)) return kStatusDone;
  for (rect_record* b = blocks->next; b != blocks; b = b->next) b->label = 0;
  recompute_blocks(blocks);
  const int narrowest = layout::mmToPixels(50, ctx->page.dpi);
  short status = kStatusDone;
  // New blocks go to the tail; they are marked and so never cut again.
  for (rect_record* b = blocks->next; b != blocks && status == kStatusDone; b = b->next) {
    if (b->label != 0 || rectWidth(*b) < narrowest || count_rects(b->outer) < 4) continue;
    std::vector<Box> all = findGutters(*b, *ctx, 0);
    std::vector<Box> skipping = findGutters(*b, *ctx, 1);
    // Where the two lists disagree on a gutter, the narrower one goes; on a
    // tie the one found without the first line.
    for (auto a = all.begin(); a != all.end();) {
      bool dropA = false;
      for (auto s = skipping.begin(); s != skipping.end();) {
        if (a->left <= s->right && s->left <= a->right) {
          // If a gutter with all lines is 40 wide and the one without the first line is 60, the
          // first is dropped and the second kept. At equal widths the second is erased, so the
          // block is cut without splitting off its first line.
          if (a->right - a->left < s->right - s->left) {
            dropA = true;
            break;
          }
          s = skipping.erase(s);
        } else {
          ++s;
        }
      }
      a = dropA ? all.erase(a) : a + 1;
    }
    // Gutters that hold for all lines take precedence. The other list is used only when none of
    // them is left, and then the first line becomes a block of its own.
    if (!all.empty())
      status = splitBlockAtGutters(b, all, false, ctx);
    else if (!skipping.empty())
      status = splitBlockAtGutters(b, skipping, true, ctx);
  }
  // The cut blocks kept their old boxes until now, so all are measured again before they are
  // sorted by top.
  recompute_blocks(ctx->textList);
  const short sorted = qsort_rects_by_top(ctx->textList);
  if (ctx->textList != nullptr)
    for (rect_record* b = ctx->textList->next; b != ctx->textList; b = b->next) b->label = 0;
  return status == kStatusDone ? sorted : status;
}

namespace {

// A tall separator of the area's middle that may hold a row band open: not
// within a fifth of the band's ends, and a kind-4 pair (drawn inside wide
// regions too) only when it stands in the middle half of the area.
bool middleUpright(const rect_record& s, const rect_record& band, const Rect16& area) {
  if (rectHeight(s) <= rectWidth(s)) return false;
  // For a band from 0 to 999 the fifth is 200, so the separator must lie between 200 and 799. The
  // border of an outer column is thereby kept from holding the band open.
  const int fifth = rectWidth(band) / 5;
  if (s.left < band.left + fifth || s.right > band.right - fifth) return false;
  const int quarter = (area.right - area.left) / 4;
  return s.label != 4 || (s.left > area.left + quarter && s.left < area.right - quarter);
}

// A row band is no divider when a gutter runs down through it.  One
// separator over the band's whole height is such a gutter; so are two in
// line, one that comes down to the band and one that goes on below it: the
// gaps between lines are only collected beside text, so a column gutter
// breaks off wherever the paragraphs of both columns break at one height,
// and the band there is white across the gutter too.
bool gutterThroughBand(const rect_record& band, const layctx& ctx, const Rect16& area) {
  if (ctx.sepList == nullptr) return false;
  // One line with its gap is as far as a separator may stop short of the band and still count as
  // coming down to it. Half a character is how far the upper and lower pieces may be out of line.
  const int reach = ctx.lineHeight + ctx.lineGapH;
  const int slack = ctx.charWidth / 2;
  std::vector<const rect_record*> above, below;
  for (const rect_record* s = ctx.sepList->next; s != ctx.sepList; s = s->next) {
    if (!middleUpright(*s, band, area)) continue;
    if (layout::gapSpanned(band, layout::GapAxis::Rows, *s)) return true;
    // For a band from 500 to 540 and a reach of 40, an upper piece must start above 500 and end
    // between 460 and 539. The lower piece mirrors this: it starts between 501 and 580 and ends
    // below 540.
    if (s->top < band.top && s->bottom < band.bottom && s->bottom >= band.top - reach) above.push_back(s);
    if (s->bottom > band.bottom && s->top > band.top && s->top <= band.bottom + reach) below.push_back(s);
  }
  for (const rect_record* u : above)
    for (const rect_record* l : below)
      if (u->left <= l->right + slack && l->left <= u->right + slack) return true;
  return false;
}

}  // namespace

// Adds separators for white rows and then for white columns between the fields, each unless
// something already runs through the gap. The area must be given here; null is not accepted.
short add_gap_separators(userfld* fields, layctx* ctx, const Rect16* area) {
  if (fields == nullptr || layout::ringEmpty(fields)) return kStatusDone;
  const Rect16 r = *area;
  const auto gutter = [ctx, r](const rect_record& band) { return gutterThroughBand(band, *ctx, r); };
  const short status =
      layout::addGapLines(fields, ctx, r, layout::GapAxis::Rows, ctx->lineGapH * 200 / 100, gutter);
  if (status != kStatusDone) return status;
  // Kind-4 pairs stand in wide regions too; they close a column gap only in
  // the middle half of the area's height.
  const int quarterY = (r.bottom - r.top) / 4;
  // The list is read at the time of each call, so this test sees the separators as the row pass
  // has left them.
  const auto crossed = [ctx, r, quarterY](const rect_record& g) {
    if (ctx->sepList == nullptr) return false;
    for (const rect_record* s = ctx->sepList->next; s != ctx->sepList; s = s->next) {
      if (s->label == 4 && !(s->top > r.top + quarterY && s->top < r.bottom - quarterY)) continue;
      if (layout::gapSpanned(g, layout::GapAxis::Columns, *s)) return true;
    }
    return false;
  };
  return layout::addGapLines(fields, ctx, r, layout::GapAxis::Columns, (ctx->gapX + ctx->charWidth) * 130 / 100,
                             crossed);
}

// For tables the gaps replace missing rules: rows are sought only if the kNoVerticalMargin byte is
// 1, and columns only if kNoHorizontalMargin is 1. The limits are lower than for a page: with a
// line gap of 20, rows need 16 pixels here and 40 in add_gap_separators.
short add_table_gap_separators(userfld* fields, layctx* ctx, const Rect16* area) {
  if (fields == nullptr || layout::ringEmpty(fields)) return kStatusDone;
  short status = kStatusDone;
  if (ctx->params.byte(ParamBlock::kNoVerticalMargin) == 1)
    status = layout::addGapLines(fields, ctx, *area, layout::GapAxis::Rows, ctx->lineGapH * 80 / 100);
  if (status == kStatusDone && ctx->params.byte(ParamBlock::kNoHorizontalMargin) == 1)
    status = layout::addGapLines(fields, ctx, *area, layout::GapAxis::Columns, (ctx->gapX + ctx->charWidth) * 80 / 100);
  return status;
}

// A result of 1 puts a before b and -1 puts it after, the reverse of the usual sign; order_fields
// moves a field back while the result is not negative. Fields above one another go from top to
// bottom, and fields side by side from left to right.
short compare_reading_order(const userfld& a, const userfld& b, const rect_record* separators) {
  const bool overlapX = a.left <= b.right && b.left <= a.right;
  const bool overlapY = a.top <= b.bottom && b.top <= a.bottom;
  if (overlapX) {
    if (overlapY) return b.left >= a.left ? 1 : -1;
    return a.top >= b.top ? -1 : 1;
  }
  if (a.left > b.right) {  // a lies right of b
    if (a.bottom >= b.top) return -1;
    // The upper field lies to the right here, so columns and rows disagree. The coverage of the
    // empty box between the fields decides: the upper field goes first only if h is greater than
    // v. On a tie the left field goes first, and the mirrored branch below gives the same answer.
    const layout::Coverage c = layout::separatorCoverage(Box{b.right + 1, a.bottom + 1, a.left - 1, b.top - 1}, separators);
    return c.h <= c.v ? -1 : 1;
  }
  if (b.bottom < a.top) {  // b wholly above a, a to its left
    const layout::Coverage c = layout::separatorCoverage(Box{a.right + 1, b.bottom + 1, b.left - 1, a.top - 1}, separators);
    return c.h > c.v ? -1 : 1;
  }
  return 1;
}

namespace {

// A separator that the fields overlapping it vertically all keep on one
// side, left ones before right ones or the other way, is a column border.
bool oneSided(const rect_record& s, const userfld* fields) {
  int side = 0;  // -1 left, 1 right
  for (const userfld* f = fields->next; f != fields; f = f->next) {
    // This early end relies on the fields being sorted by top, so both ordering steps must call
    // mark_free_fields before they move anything.
    if (f->top > s.bottom) break;
    if (f->bottom < s.top) continue;
    if (f->left <= s.right && s.left <= f->right) return false;
    const int here = f->right < s.left ? -1 : 1;
    if (side != 0 && here != side) return false;
    side = here;
  }
  return true;
}

// Sets origin to 1 for a field that shares rows with no other field and with no one-sided
// separator, and to 0 for the rest. The ordering steps treat a 1 as a fixed point that other
// fields cannot pass. Whatever origin held before is lost.
void mark_free_fields(userfld* fields, const rect_record* separators) {
  std::vector<const rect_record*> marked;
  if (separators != nullptr)
    for (const rect_record* s = separators->next; s != separators; s = s->next)
      if (!isWide(*s) && oneSided(*s, fields)) marked.push_back(s);
  for (userfld* f = fields->next; f != fields; f = f->next) {
    bool free = true;
    for (const rect_record* s : marked)
      if (s->top <= f->bottom && f->top <= s->bottom) free = false;
    for (const userfld* g = fields->next; free && g != fields; g = g->next)
      if (g != f && g->top <= f->bottom && f->top <= g->bottom) free = false;
    f->origin = free ? 1 : 0;
  }
}

}  // namespace

// An insertion sort with barriers: each field moves back over its predecessors while it should be
// read before them, but it stops at a free field. It starts from the order by top, and the numbers
// of each kind are given only after the ring has its final order.
short order_fields(userfld* fields, const layctx* ctx) {
  if (fields == nullptr || layout::ringEmpty(fields)) return kStatusDone;
  mark_free_fields(fields, ctx->sepList);
  userfld* next = nullptr;
  for (userfld* a = fields->next->next; a != fields; a = next) {
    // The successor is fetched before a is relinked, as a->next would otherwise lead on from its
    // new place and fields would be visited twice.
    next = a->next;
    if (a->origin == 1) continue;
    userfld* where = a->prev;
    while (where != fields && where->origin != 1 && compare_reading_order(*a, *where, ctx->sepList) >= 0)
      where = where->prev;
    if (where != a->prev) {
      layout::ringUnlink(a);
      layout::ringLinkAfter(where, a);
    }
  }
  number_fields_of_kind(fields, layout::kFieldText);
  number_fields_of_kind(fields, layout::kFieldFigure);
  number_fields_of_kind(fields, layout::kFieldTable);
  return kStatusDone;
}

void number_fields_of_kind(userfld* fields, int kind) { number_fld_kind(fields, kind); }

// ---------------------------------------------------------------- tables

short compare_cells(const userfld& a, const userfld& b, const rect_record* separators) {
  // As in compare_reading_order, 1 puts a before b. Cells that share a column go by their tops,
  // and only cells that lie apart sideways need the rules below.
  if (a.left <= b.right && b.left <= a.right) return a.top < b.top ? 1 : -1;
  if (separators != nullptr) {
    // A rule between the two rows of cells decides: the cell under it comes
    // after the one over it, however they lie side by side.
    const int gapLeft = std::min(a.right, b.right) + 1;
    const int gapRight = std::max(a.left, b.left) - 1;
    const int middleA = (a.top + a.bottom) / 2;
    const int middleB = (b.top + b.bottom) / 2;
    const int upper = std::min(middleA, middleB);
    const int lower = std::max(middleA, middleB);
    for (const rect_record* s = separators->next; s != separators; s = s->next) {
      // A rule counts if it is wide, reaches into the columns between the cells and lies between
      // their middles. With cells at 10 to 90 and 120 to 200 the columns are 91 to 119, and a rule
      // that ends at 90 is passed over.
      if (!isWide(*s) || s->right < gapLeft || s->left > gapRight) continue;
      if (s->top < upper || s->bottom > lower) continue;
      return s->top <= middleA ? -1 : 1;
    }
  }
  // Without a deciding rule the left cell goes first, unless the other one lies wholly above it.
  // This gives rows from top to bottom, each read from left to right.
  if (a.left < b.left) return b.bottom < a.top ? -1 : 1;
  return a.bottom < b.top ? 1 : -1;
}

namespace {

// The field analysed again as a table of vertical writing of its own.  Its
// cells take its place in the ring; it goes when nothing results.  The
// table's own run already gave the ruled lines, so the nested run's go.
short reanalyse_as_table(userfld* field, const std::array<ImageDesc, 5>* images) {
  ParamBlock params = field->params;
  params.setByte(ParamBlock::kForm, 0xFF);
  params.setByte(ParamBlock::kFieldKind, layout::kFieldCell);
  params.setByte(ParamBlock::kDirection, 1);
  // The margin bytes from 9 up to kSingleBlock are all set, which replaces whatever the field's
  // parameters asked for.
  for (int i = 9; i <= ParamBlock::kSingleBlock; ++i) params.setByte(i, 1);
  userfld* found = nullptr;
  userfld* rules = nullptr;
  const short status = layout::layoutNested(*field, params, images, &found, &rules);
  // Freed before the status is looked at, so the nested rules are released on both ways out.
  free_fld_list(&rules);
  if (status == kStatusNoMemory) {
    free_fld_list(&found);
    return kStatusNoMemory;
  }
  // The new fields are placed after the old one, which must therefore still be in the ring; it is
  // unlinked and freed only afterwards.
  layout::placeFieldsAfter(field, &found, 0, layout::kFieldTable);
  layout::ringUnlink(field);
  free_fld_tree(field);
  return kStatusDone;
}

}  // namespace

short resplit_edge_fields(userfld* fields, const std::array<ImageDesc, 5>* images) {
  if (fields == nullptr || layout::ringEmpty(fields) || images == nullptr) return kStatusDone;
  int m = std::numeric_limits<int>::max();
  for (const userfld* f = fields->next; f != fields; f = f->next) m = std::min<int>(m, f->left);
  // A narrow column of single characters along the table's left edge is a
  // heading written downwards; its cell is read again as vertical writing.
  // The fields made here lie inside the one they replace and are not looked
  // at again.
  std::vector<userfld*> candidates;
  for (userfld* f = fields->next; f != fields; f = f->next) {
    const int cw = f->measures[0];
    const int ch = f->measures[1];
    // A heading must be at least two characters high and end within four character widths of the
    // table's left edge. With an edge at 50 and a width of 20 the right side may be at 130 at
    // most.
    if (rectHeight(*f) < 2 * ch || f->right > m + 4 * cw) continue;
    bool narrow = true;
    if (f->lines != nullptr)
      for (const line_record* l = f->lines->next; l != f->lines && narrow; l = l->next)
        narrow = 2 * rectWidth(*l) <= 3 * cw;
    if (narrow) candidates.push_back(f);
  }
  for (userfld* f : candidates)
    if (reanalyse_as_table(f, images) != kStatusDone) return kStatusNoMemory;
  return kStatusDone;
}

// Puts the cells in table order and gives each a row in number and a column in subNumber.
// fill_table_grid relies on both starting at 1.
short number_cells(userfld* fields, const layctx* ctx) {
  if (fields == nullptr || layout::ringEmpty(fields)) return kStatusDone;
  const int half = ctx->charHeight / 2;
  for (userfld* f = fields->next; f != fields; f = f->next) {
    // A very flat cell, such as a dash, is made higher so that it shares rows with its neighbours.
    // With a character height of 40 and a cell of 8 rows the shortfall is 12, and 3 rows are added
    // above and below. A shortfall under 4 adds nothing.
    const int shortfall = half - rectHeight(*f);
    if (shortfall > 0) {
      f->top = static_cast<std::int16_t>(f->top - shortfall / 4);
      f->bottom = static_cast<std::int16_t>(f->bottom + shortfall / 4);
    }
  }
  sort_fld_by_top(fields);
  // Cells that share no rows with another cell and no column border stay
  // where they are; the others move back while compare_cells lets them.
  mark_free_fields(fields, ctx->sepList);
  // When the kNoVerticalMargin byte is set, compare_cells gets no separators and decides by
  // position alone. The marking of free cells still uses the full list.
  const rect_record* separators =
      ctx->params.byte(ParamBlock::kNoVerticalMargin) == 0 ? ctx->sepList : nullptr;
  userfld* next = nullptr;
  for (userfld* a = fields->next->next; a != fields; a = next) {
    next = a->next;
    if (a->origin == 1) continue;
    userfld* where = a->prev;
    while (where != fields && where->origin != 1 && compare_cells(*a, *where, separators) >= 0) where = where->prev;
    if (where != a->prev) {
      layout::ringUnlink(a);
      layout::ringLinkAfter(where, a);
    }
  }
  std::int16_t row = 0;
  const userfld* previous = nullptr;
  for (userfld* f = fields->next; f != fields; f = f->next) {
    // A new row begins when a cell starts left of the one before it or wholly below it. Left edges
    // 10, 200, 390 and 10 at suitable heights give rows 1, 1, 1 and 2.
    if (previous == nullptr || f->left < previous->left || f->top > previous->bottom) ++row;
    f->number = row;
    // This value stays for a cell whose centre lies between no two boundaries.
    f->subNumber = 1;
    previous = f;
  }
  // Columns: each pair of neighbouring boundaries that holds a cell centre
  // counts one column.
  std::int16_t column = 0;
  for (int i = 0; i + 1 < ctx->tierCount; ++i) {
    const int x0 = ctx->tiers[static_cast<std::size_t>(i)];
    const int x1 = ctx->tiers[static_cast<std::size_t>(i + 1)];
    bool any = false;
    for (userfld* f = fields->next; f != fields; f = f->next) {
      const int centre = (f->left + f->right) / 2;
      // The left boundary belongs to the column and the right one to the next, so a centre falls
      // into one column at most. Boundaries 0, 100, 200 and 300 with centres 50 and 250 give
      // columns 1 and 2, since the empty middle strip is not counted.
      if (centre >= x0 && centre < x1) {
        if (!any) ++column;
        any = true;
        f->subNumber = column;
      }
    }
  }
  // Neighbours in one row must have rising column numbers. Going from left to right lets a
  // correction carry on: 1, 1, 2 becomes 1, 2, 3.
  for (userfld* f = fields->next; f->next != fields; f = f->next)
    if (f->next->number == f->number && f->subNumber >= f->next->subNumber)
      f->next->subNumber = static_cast<std::int16_t>(f->subNumber + 1);
  return kStatusDone;
}

// Adds empty cells so that each row of the table has the same number of columns. The ring must be
// in the order number_cells leaves. A table of one column has no holes to fill.
short fill_table_grid(userfld** fields) {
  userfld* head = *fields;
  if (head == nullptr || layout::ringEmpty(head)) return kStatusDone;
  int rows = 0;
  int columns = 0;
  for (const userfld* f = head->next; f != head; f = f->next) {
    rows = std::max<int>(rows, f->number);
    columns = std::max<int>(columns, f->subNumber);
  }
  if (columns <= 1) return kStatusDone;
  int row = 1;
  int column = 1;
  // Creates a cell for the position now expected and links it in front of where. Row and column
  // are captured by reference, so the cell gets their values at the time of the call.
  auto insertBefore = [&](userfld* where, const ParamBlock& params) -> short {
    userfld* cell = alloc_fld();
    if (cell == nullptr) return kStatusNoMemory;
    cell->number = static_cast<std::int16_t>(row);
    cell->subNumber = static_cast<std::int16_t>(column);
    cell->params = params;
    layout::ringLinkAfter(where->prev, cell);
    return kStatusDone;
  };
  userfld* f = head->next;
  ParamBlock lastParams = f->params;
  while (f != head) {
    if (f->number == row && f->subNumber == column) {
      lastParams = f->params;
      f = f->next;
    } else if (f->number > row || (f->number == row && f->subNumber > column)) {
      // The field f is not passed here; only the expected position moves on. With three columns
      // and cells (1,1), (1,3) and (2,1), position (1,2) is inserted with the parameters of (1,3)
      // before (1,3) itself is matched.
      if (insertBefore(f, f->params) != kStatusDone) return kStatusNoMemory;
    } else {
      f = f->next;  // out of the expected order: left where it is
      continue;
    }
    if (++column > columns) {
      column = 1;
      ++row;
    }
  }
  // Completes the last row. A column of 1 means that the row just ended and nothing is missing. In
  // the example above the walk ends at (2,2), so (2,2) and (2,3) are added with the parameters of
  // the last matched cell.
  while (column != 1 && column <= columns) {
    if (insertBefore(head, lastParams) != kStatusDone) return kStatusNoMemory;
    ++column;
  }
  return kStatusDone;
}

// ---------------------------------------------------------------- tidying

namespace {

bool sameRect(const userfld& a, const userfld& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Frees the sentinel once no field is left. A caller that kept its own copy of the head must not
// use it after this call.
void freeWhenEmpty(userfld** head) {
  if (*head != nullptr && layout::ringEmpty(*head)) free_fld_list(head);
}

// Removes the fields for which drop answers yes. Earlier removals are already gone from the ring
// when the next field is tested, so a predicate that walks the ring sees only the survivors. A
// null head is accepted, and drop_thin_figures depends on that.
template <typename Pred>
void dropFields(userfld* head, Pred drop) {
  if (head == nullptr) return;
  for (userfld* f = head->next; f != head; f = f->next) {
    if (!drop(*f)) continue;
    userfld* before = f->prev;
    layout::ringUnlink(f);
    free_fld_tree(f);
    f = before;
  }
}

bool isKind(const userfld& f, int kind) { return f.params.byte(ParamBlock::kFieldKind) == kind; }

}  // namespace

// Cleans up the fields made from ruled lines: exact duplicates go first, then pieces of the same
// direction that nearly touch are united into one line. An origin of 1 marks a horizontal line
// here, unlike the mark that the ordering of text fields uses.
short tidy_line_fields(userfld** lineFields, const layctx* ctx) {
  userfld* head = *lineFields;
  if (head == nullptr) return kStatusDone;
  for (userfld* a = head->next; a != head; a = a->next)
    dropFields(head, [&](const userfld& b) { return &b != a && sameRect(*a, b); });
  const int dpi = ctx->page.dpi;
  const int mm2 = layout::mmToPixels(2, dpi);
  const int mm3 = layout::mmToPixels(3, dpi);
  for (userfld* a = head->next; a != head; a = a->next) {
    const bool horizontal = a->origin == 1;
    // Pieces may be 3 mm apart along the line but only 2 mm across it, so breaks in a rule are
    // bridged more readily than two parallel rules are merged.
    const int reachX = horizontal ? mm3 : mm2;
    const int reachY = horizontal ? mm2 : mm3;
    for (userfld* b = a->next; b != head; b = b->next) {
      if (b->origin != a->origin) continue;
      if (b->left > a->right + reachX || a->left > b->right + reachX) continue;
      if (b->top > a->bottom + reachY || a->top > b->bottom + reachY) continue;
      layout::uniteInto(*a, *b);
      if (horizontal) {
        // The united box of two slightly offset pieces is too thick, so it is brought back to
        // three rows from its middle: 100 to 108 becomes 104 to 106. The bottom is worked out from
        // the new top, so the order of the two statements counts.
        a->top = static_cast<std::int16_t>((a->top + a->bottom) / 2);
        a->bottom = static_cast<std::int16_t>(a->top + 2);
      } else {
        a->left = static_cast<std::int16_t>((a->left + a->right) / 2);
      }
      userfld* before = b->prev;
      layout::ringUnlink(b);
      free_fld_tree(b);
      b = before;
    }
  }
  freeWhenEmpty(lineFields);
  return kStatusDone;
}

short drop_line_fields_in_figures(userfld** lineFields, const userfld* fields) {
  if (*lineFields == nullptr || fields == nullptr) return kStatusDone;
  // Touching a figure is enough; the line need not lie inside it.
  dropFields(*lineFields, [&](const userfld& l) {
    for (const userfld* f = fields->next; f != fields; f = f->next)
      if (isKind(*f, layout::kFieldFigure) && intersects(l, *f)) return true;
    return false;
  });
  freeWhenEmpty(lineFields);
  return kStatusDone;
}

// Drops figures above 150 mm in both directions first, and then figures lying within another one.
// The order matters: a huge figure removed in the first pass can no longer swallow the smaller
// ones inside it.
short drop_large_figures(userfld* fields, const layctx* ctx) {
  if (fields == nullptr) return kStatusDone;
  const int big = layout::mmToPixels(150, ctx->page.dpi);
  const int m3 = layout::mmToPixels(3, ctx->page.dpi);
  dropFields(fields, [&](const userfld& f) {
    return isKind(f, layout::kFieldFigure) && rectHeight(f) > big && rectWidth(f) > big;
  });
  dropFields(fields, [&](const userfld& f) {
    if (!isKind(f, layout::kFieldFigure)) return false;
    // The other figure is widened by 3 mm on each side, so slight overhang is tolerated. Two
    // nearly equal figures may each lie inside the other's widened box; the first is dropped and
    // the second then stays, as its partner is no longer in the ring.
    for (const userfld* g = fields->next; g != fields; g = g->next)
      if (g != &f && isKind(*g, layout::kFieldFigure) &&
          layout::liesInside(f, Box{g->left - m3, g->top - m3, g->right + m3, g->bottom + m3}))
        return true;
    return false;
  });
  return kStatusDone;
}

// Unites figures that intersect, provided no text field touches the box around both. That box can
// cover corners that belonged to neither figure, and text standing there would otherwise be
// covered by the result.
short merge_figures(userfld* fields) {
  if (fields == nullptr) return kStatusDone;
  for (userfld* a = fields->next; a != fields; a = a->next) {
    if (!isKind(*a, layout::kFieldFigure)) continue;
    for (userfld* b = a->next; b != fields; b = b->next) {
      if (!isKind(*b, layout::kFieldFigure) || !intersects(*a, *b)) continue;
      const Box joint{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                      std::max(a->bottom, b->bottom)};
      bool text = false;
      for (const userfld* t = fields->next; t != fields; t = t->next)
        if (isKind(*t, layout::kFieldText) && intersects(*t, joint)) text = true;
      if (text) continue;
      layout::uniteInto(*a, *b);
      userfld* before = b->prev;
      layout::ringUnlink(b);
      free_fld_tree(b);
      b = before;
    }
  }
  return kStatusDone;
}

short drop_thin_figures(userfld* fields) {
  dropFields(fields, [](const userfld& f) {
    // The ratio must exceed ten to one: 100 by 10 stays and 101 by 10 goes.
    return isKind(f, layout::kFieldFigure) &&
           (rectHeight(f) > 10 * rectWidth(f) || rectWidth(f) > 10 * rectHeight(f));
  });
  return kStatusDone;
}

short drop_line_fields_in_text(userfld** lineFields, const userfld* fields) {
  if (*lineFields == nullptr || fields == nullptr) return kStatusDone;
  dropFields(*lineFields, [&](const userfld& l) {
    for (const userfld* f = fields->next; f != fields; f = f->next) {
      // The test is made against the single text lines and not the field's box, so a rule between
      // two lines of text is kept.
      if (!isKind(*f, layout::kFieldText) || f->lines == nullptr) continue;
      for (const line_record* t = f->lines->next; t != f->lines; t = t->next)
        if (layout::liesInside(l, *t)) return true;
    }
    return false;
  });
  freeWhenEmpty(lineFields);
  return kStatusDone;
}

// Lines that touch a table are not removed but get a kind of their own, so that later users can
// tell them from free-standing lines.
short mark_line_fields_in_tables(userfld* lineFields, const userfld* fields) {
  if (lineFields == nullptr || fields == nullptr) return kStatusDone;
  for (userfld* l = lineFields->next; l != lineFields; l = l->next)
    for (const userfld* f = fields->next; f != fields; f = f->next)
      if (isKind(*f, layout::kFieldTable) && intersects(*l, *f))
        l->params.setByte(ParamBlock::kFieldKind, layout::kLineFieldInTable);
  return kStatusDone;
}
