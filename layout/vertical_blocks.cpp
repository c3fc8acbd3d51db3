// Vertical writing: boxes, blocks and clean-up; see vertical_blocks.h.
#include "layout/vertical_blocks.h"

#include "layout/layout_status.h"
#include "layout/parameter_tables.h"
#include "layout/pixel_groups.h"
#include "layout/rect_rings.h"
#include "layout/ring.h"
#include "layout/step_support.h"
#include "layout/vertical_columns.h"
#include "layout/vertical_components.h"

#include <algorithm>
#include <climits>

using layout::Box;
using layout::intersects;
using layout::kStatusDone;
using layout::kStatusNoMemory;
using layout::liesInside;
using layout::overlapHorizontally;
using layout::overlapVertically;
using layout::rectHeight;
using layout::rectWidth;
using layout::tenthsToPixels;

namespace layout {

// The distance is a percentage of the column gap: gap 40 with an entry of 50 gives 20. In area
// mode it is multiplied by 20, here 400, so columns far apart still group, unless the no-margin
// parameter is 1, which gives 0.
int column_group_distance(const layctx& ctx) {
  const int d = ctx.columnGap * parameterTables().set4(12) / 100;
  if (!ctx.areaMode()) return d;
  return ctx.params.byte(ParamBlock::kNoHorizontalMargin) == 1 ? 0 : d * 20;
}

}  // namespace layout

namespace {

// Columns of vertical writing are read from right to left, so rings are kept by falling right
// edge. Scans that stop early with liesPast depend on this order.
constexpr layout::RingOrder kColumns = layout::RingOrder::ByRightDesc;

// One character step down a column, for example height 30 plus gap 10 gives 40. It is held at 1 or
// more because drop_vNoiseLines divides by it.
int pitchOf(const layctx& ctx) { return std::max(1, ctx.charHeight + ctx.gapY); }

Box boxOf(const rect_record& r) { return {r.left, r.top, r.right, r.bottom}; }

Box unionOf(const rect_record& a, const rect_record& b) {
  Box u = boxOf(a);
  layout::uniteInto(u, b);
  return u;
}

// The judgement of a rectangle of the page: 13 text, 10 figure.
short judge(layctx* ctx, const rect_record& r, short* kind) {
  // The kind is preset to text, so a call that writes no verdict leaves the rectangle counted as
  // text. Callers act only on a figure verdict and on lack of memory.
  const Rect16 rect = layout::rectOf(r);
  *kind = layout::kKindText;
  return layout::stepServices().classifyRegion(kind, &ctx->page, &rect);
}

// A null ring counts as no separators. Any contact is enough here, whatever the separator's
// thickness.
bool separatorMeets(const rect_record* separators, const Box& box) {
  if (separators == nullptr) return false;
  for (const rect_record* s = separators->next; s != separators; s = s->next) {
    if (intersects(*s, box)) return true;
  }
  return false;
}

bool wideSeparatorMeets(const rect_record* separators, const Box& box) {
  return layout::wideSeparatorMeets(separators, box.left, box.top, box.right, box.bottom);
}

// Moves b's columns into block a and frees b.
short takeColumns(rect_record* a, rect_record* b) { return layout::takeChildren(a, b, &rect_record::outer); }

// Inside each block, each column L takes every other column M of the block
// for which `joins(L, M)` holds, scanning from the block's first column while
// `goesOn(L, M)`; the scan restarts after each merge.  Then the blocks are
// sorted by right edge.
template <typename GoesOn, typename Joins>
short mergeColumnsInBlocks(rect_record* head, GoesOn goesOn, Joins joins) {
  if (head == nullptr) return kStatusDone;
  for (rect_record* block = head->next; block != head; block = block->next) {
    rect_record* lines = block->outer;
    if (lines == nullptr) continue;
    for (rect_record* l = lines->next; l != lines; l = l->next) {
      // goesOn is asked again with the grown L after each merge, so a wider column can change
      // where the scan ends.
      for (rect_record* m = lines->next; m != lines && goesOn(*l, *m);) {
        if (m == l || !joins(*l, *m)) {
          m = m->next;
          continue;
        }
        layout::uniteInto(*l, *m);
        if (layout::takeCharacters(l, m) != kStatusDone) return kStatusNoMemory;
        // M has been merged into L, so the scan cannot go on from it. Starting over also gives the
        // larger L another chance at columns it passed over before.
        m = lines->next;
      }
    }
  }
  return qsort_rects_by_right_desc(head);
}

// Starts from an inverted rectangle so that the first child sets all four edges. With no children
// it would stay inverted, which is why refit_vBlocks tests for empty rings before calling it.
void fitToChildren(rect_record& r, const rect_record* children) {
  r.left = r.top = 30000;
  r.right = r.bottom = 0;
  for (const rect_record* c = children->next; c != children; c = c->next) layout::uniteInto(r, *c);
}

}  // namespace

// Works from the bottom up: columns without characters are dropped, the others shrink to their
// characters, and blocks then shrink to their columns. Steps that remove columns, or add
// characters to them, call it so that the rectangles match their contents again.
short refit_vBlocks(rect_record* blocks) {
  if (blocks == nullptr) return kStatusDone;
  for (rect_record* b = blocks->next; b != blocks; b = b->next) {
    if (layout::ringEmpty(b->outer)) {
      b = drop_rect(b);
      continue;
    }
    for (rect_record* l = b->outer->next; l != b->outer; l = l->next) {
      if (layout::ringEmpty(l->inner)) {
        l = drop_rect(l);
        continue;
      }
      fitToChildren(*l, l->inner);
    }
    // Dropping columns in the loop above may have emptied the block, so the test is repeated
    // before the block is fitted.
    if (layout::ringEmpty(b->outer)) {
      b = drop_rect(b);
      continue;
    }
    fitToChildren(*b, b->outer);
  }
  return kStatusDone;
}

// Puts both levels in reading order, blocks first and then the columns of each block. The column
// break in attach_vSpecks needs the inner order.
short sort_vBlocks_and_lines(layctx* ctx) {
  rect_record* head = ctx->textList;
  if (head == nullptr) return kStatusDone;
  if (qsort_rects_by_right_desc(head) != kStatusDone) return kStatusNoMemory;
  for (rect_record* b = head->next; b != head; b = b->next) {
    if (qsort_rects_by_right_desc(b->outer) != kStatusDone) return kStatusNoMemory;
  }
  return kStatusDone;
}

// Turns large components that look like frames into separators, so that the grouping steps do not
// join text across a frame's edge. Components labelled as text, or narrower than three character
// widths, are passed over.
short frame_vBoxes(layctx* ctx) {
  rect_record* large = ctx->largeList;
  if (large == nullptr) return kStatusDone;
  const int t = tenthsToPixels(4, ctx->page.dpi);
  const rect_record* text = ctx->textList;
  for (const rect_record* l = large->next; l != large; l = l->next) {
    if (l->label == layout::kKindText || rectWidth(*l) < 3 * ctx->charWidth) continue;
    const Box box{l->left - t, l->top - t, l->right + t, l->bottom + t};
    bool sticksOut = false;
    if (text != nullptr) {
      for (const rect_record* c = text->next; c != text && !sticksOut; c = c->next) {
        // A component that meets the slightly enlarged frame without lying inside it crosses the
        // outline, which speaks against a frame. Pieces lower than a third of the character height
        // are too small to count.
        sticksOut = rectHeight(*c) >= ctx->charHeight / 3 && intersects(*c, box) && !liesInside(*c, box);
      }
    }
    if (sticksOut) continue;
    // The four edges are boxes without thickness: top and bottom are equal for the lying ones,
    // left and right for the upright ones.
    const Box edges[] = {{l->left, l->top, l->right, l->top},
                         {l->left, l->top, l->left, l->bottom},
                         {l->left, l->bottom, l->right, l->bottom},
                         {l->right, l->top, l->right, l->bottom}};
    for (const Box& e : edges)
      if (layout::appendBox(&ctx->sepList, e, layout::kKindBoxEdge) == nullptr) return kStatusNoMemory;
  }
  return kStatusDone;
}

// Works in two passes. The first turns each component into a block holding one column; the second
// lets each block absorb neighbours within the distance until no more fit. A merge restarts the
// scan, and since it removes a block the repetition ends.
short group_vLines(layctx* ctx, int distance) {
  rect_record* head = ctx->textList;
  if (layout::ringEmpty(head)) return kStatusDone;
  if (qsort_rects_by_right_desc(head) != kStatusDone) return kStatusNoMemory;
  for (rect_record* a = head->next; a != head; a = a->next) {
    // An entry that already has columns is a block from an earlier pass and keeps them.
    if (a->outer != nullptr) continue;
    rect_record* column = append_rect(&a->outer);
    if (column == nullptr) return kStatusNoMemory;
    column->left = a->left;
    column->top = a->top;
    column->right = a->right;
    column->bottom = a->bottom;
    column->label = a->label;
    // The characters move to the new column, and the block's own pointer is cleared so that the
    // ring has a single owner.
    column->inner = a->inner;
    a->inner = nullptr;
  }
  // Wide columns group only with wide ones, and the others only among themselves.
  auto wide = [](short kind) { return kind == layout::kColumnWide; };
  for (rect_record* a = head->next; a != head; a = a->next) {
    for (rect_record* b = head->next; b != head;) {
      bool take = b != a;
      if (take) {
        // Tests only for b on the left of a, since the outer loop tries each pair in the other
        // role too. With a starting at 100 and b ending at 95 the distance is 6. The second case
        // covers b reaching slightly past a's left edge.
        const bool near = overlapVertically(*a, *b) &&
                          ((b->right < a->left && a->left - b->right + 1 <= distance) ||
                           (a->left < b->right && b->right - a->left + 1 <= distance));
        take = (near || intersects(*a, *b)) && wide(a->label) == wide(b->label);
      }
      if (take) {
        Box u = unionOf(*a, *b);
        // The joint box is shrunk by 3 percent on each side, 6 pixels for a width of 200, so that
        // a separator that merely grazes its rim does not prevent the merge.
        const int dx = rectWidth(u) * 3 / 100;
        const int dy = rectHeight(u) * 3 / 100;
        u = {u.left + dx, u.top + dy, u.right - dx, u.bottom - dy};
        if (const rect_record* seps = ctx->sepList; seps != nullptr) {
          for (const rect_record* s = seps->next; s != seps && take; s = s->next) {
            if (!intersects(*s, u)) continue;
            const int sw = rectWidth(*s);
            const int sh = rectHeight(*s);
            // An upright separator blocks the merge when taller than half the shrunk box, a lying
            // one when longer than twice the distance. For a box 300 high, an upright line of 160
            // blocks and one of 140 does not.
            if ((sh > sw && sh > rectHeight(u) / 2) || (sw > sh && sw > 2 * distance)) take = false;
          }
        }
      }
      if (!take) {
        b = b->next;
        continue;
      }
      layout::uniteInto(*a, *b);
      if (takeColumns(a, b) != kStatusDone) return kStatusNoMemory;
      b = head->next;
    }
  }
  // Merged blocks hold the columns in the order they were taken, so both levels are sorted again.
  return sort_vBlocks_and_lines(ctx);
}

// A block has to reach the least size in both width and height to stay. Specks touching a dropped
// block go first, so that attach_vSpecks cannot later give them to a neighbouring column.
short drop_vSmallLines(layctx* ctx) {
  rect_record* head = ctx->textList;
  if (head == nullptr) return kStatusDone;
  const int least = tenthsToPixels(4, ctx->page.dpi);
  for (rect_record* b = head->next; b != head; b = b->next) {
    if (rectWidth(*b) >= least && rectHeight(*b) >= least) continue;
    if (rect_record* specks = ctx->speckList; specks != nullptr) {
      for (rect_record* s = specks->next; s != specks; s = s->next) {
        if (intersects(*s, *b)) s = drop_rect(s);
      }
    }
    b = drop_rect(b);
  }
  return kStatusDone;
}

// Joins the pieces of a column that lie above one another within a block. The scan ends at the
// first column past L in right-to-left order.
short merge_vBlockLines(layctx* ctx, const rect_record* separators) {
  return mergeColumnsInBlocks(
      ctx->textList, [](const rect_record& l, const rect_record& m) { return !layout::liesPast(kColumns, m, l); },
      [separators](const rect_record& l, const rect_record& m) {
        if (!overlapHorizontally(l, m)) return false;
        const int overlap = std::min(l.right, m.right) - std::max(l.left, m.left) + 1;
        // The overlap has to cover at least half of one of the two. Columns at 100 to 139 and 125
        // to 144 share 15 pixels: too little for the first, but more than half of the second, so
        // they pass.
        if (2 * overlap < rectWidth(l) && 2 * overlap < rectWidth(m)) return false;
        // Only the space between the two pieces is tested, so a rule running beside them does not
        // keep them apart. Passing null switches the test off.
        return separators == nullptr || !wideSeparatorMeets(separators, layout::spaceBetweenVertically(l, m));
      });
}

// A speck stays when it lies within a fifth of the column gap beside a block or within one pitch
// above or below it. Without a block list no speck is near anything, so they are all dropped.
short drop_vStraySpecks(layctx* ctx) {
  rect_record* specks = ctx->speckList;
  rect_record* blocks = ctx->textList;
  if (specks == nullptr) return kStatusDone;
  if (qsort_rects_by_right_desc(specks) != kStatusDone) return kStatusNoMemory;
  const int side = ctx->columnGap * 20 / 100;
  const int pitch = pitchOf(*ctx);
  for (rect_record* s = specks->next; s != specks; s = s->next) {
    bool near = false;
    if (blocks != nullptr) {
      for (const rect_record* b = blocks->next; b != blocks && !near; b = b->next) {
        near = intersects(*s, Box{b->left - side, b->top - pitch, b->right + side, b->bottom + pitch});
      }
    }
    if (!near) s = drop_rect(s);
  }
  return kStatusDone;
}

// Measures from the speck's centre to the corners of each character in the candidate columns.
// Corners a column gap or more away sideways, or a pitch or more away vertically, are ignored. If
// none remains the first candidate is returned, and on equal distances the earlier one wins.
rect_record* nearest_vLine(const layctx* ctx, const rect_record* speck, rect_record* const* candidates, int count) {
  if (count <= 0) return nullptr;
  const int cx = (speck->left + speck->right) / 2;
  const int cy = (speck->top + speck->bottom) / 2;
  const int pitch = pitchOf(*ctx);
  long long best = LLONG_MAX;
  rect_record* chosen = candidates[0];
  for (int i = 0; i < count; ++i) {
    const rect_record* parts = candidates[i]->inner;
    if (parts == nullptr) continue;
    for (const rect_record* c = parts->next; c != parts; c = c->next) {
      for (const int x : {static_cast<int>(c->left), static_cast<int>(c->right)}) {
        for (const int y : {static_cast<int>(c->top), static_cast<int>(c->bottom)}) {
          if (std::abs(x - cx) >= ctx->columnGap || std::abs(y - cy) >= pitch) continue;
          // Squared distances are compared, so no root is needed; offsets 3 and 4 give 25. The
          // wide type keeps the squares from overflowing.
          const long long d = static_cast<long long>(x - cx) * (x - cx) + static_cast<long long>(y - cy) * (y - cy);
          if (d < best) {
            best = d;
            chosen = candidates[i];
          }
        }
      }
    }
  }
  return chosen;
}

// Gives each remaining speck to one column: stray specks are dropped, candidate columns are
// gathered, the nearest is chosen and the speck moves into its character ring. Afterwards the
// rectangles are refitted and overlapping characters in each column are merged.
short attach_vSpecks(layctx* ctx, int overlap) {
  rect_record* blocks = ctx->textList;
  if (layout::ringEmpty(blocks) || layout::ringEmpty(ctx->speckList)) return kStatusDone;
  if (drop_vStraySpecks(ctx) != kStatusDone) return kStatusNoMemory;
  rect_record* specks = ctx->speckList;
  const int band = ctx->columnGap * 20 / 100;
  const int pitch = pitchOf(*ctx);
  const int smallest = layout::parameterTables().set4(16);
  constexpr int kMostCandidates = 30;
  rect_record* candidates[kMostCandidates];
  for (rect_record* s = specks->next; s != specks; s = s->next) {
    // Specks below this size are not attached and stay in the speck list.
    if (rectWidth(*s) + rectHeight(*s) < smallest) continue;
    int touching = 0;
    rect_record* only = nullptr;
    // Counts the blocks the speck touches. If there are any, only those blocks can supply
    // candidates; if there are none, all blocks are tried.
    for (rect_record* b = blocks->next; b != blocks; b = b->next) {
      if (intersects(*s, *b)) {
        ++touching;
        only = b;
      }
    }
    int n = 0;
    for (rect_record* b = blocks->next; b != blocks; b = b->next) {
      if (touching > 0 && !intersects(*s, *b)) continue;
      if (b->outer == nullptr) continue;
      for (rect_record* l = b->outer->next; l != b->outer; l = l->next) {
        // The columns run from right to left, so once one ends this far left of the speck, the
        // rest do too. With a speck at 500, a gap of 40 and a band of 8, a column ending at 451
        // stops the scan.
        if (touching == 1 && l->right + band < s->left - ctx->columnGap) break;
        const Box reach{l->left - band / 2, l->top - pitch, l->right + band, l->bottom + pitch};
        // The column's reach is one pitch up and down, a full band to the right and half a band to
        // the left. A separator meeting the joint box of speck and column rules the column out.
        if (!intersects(*s, reach) || separatorMeets(ctx->sepList, unionOf(*s, *l))) continue;
        // When the array is full, later candidates overwrite the last slot and the count stays at
        // its limit, so the write stays inside the array.
        candidates[std::min(n, kMostCandidates - 1)] = l;
        n = std::min(n + 1, kMostCandidates);
      }
      if (touching == 1 && b == only) break;
    }
    if (n == 0) continue;
    rect_record* chosen = n == 1 ? candidates[0] : nearest_vLine(ctx, s, candidates, n);
    // Only the column grows here; the block's rectangle catches up in the refit after the loop.
    layout::uniteInto(*chosen, *s);
    // The speck leaves this ring, so its predecessor is kept to carry the loop on. If the
    // insertion fails, the speck is linked back in its old place and remains owned by the speck
    // list.
    rect_record* before = s->prev;
    layout::ringUnlink(s);
    if (insert_node_tail(&chosen->inner, s) != kStatusDone) {
      layout::ringLinkAfter(before, s);
      return kStatusNoMemory;
    }
    s = before;
  }
  refit_vBlocks(ctx->textList);
  if (rect_record* head = ctx->textList; head != nullptr) {
    for (rect_record* b = head->next; b != head; b = b->next) {
      if (b->outer == nullptr) continue;
      for (rect_record* l = b->outer->next; l != b->outer; l = l->next) {
        if (merge_vOverlaps(&l->inner, ctx->gapX, static_cast<short>(overlap)) == kStatusNoMemory) {
          return kStatusNoMemory;
        }
      }
    }
  }
  return kStatusDone;
}

namespace {

// Whether a third block meets the box.
bool otherBlockMeets(const rect_record* head, const rect_record* a, const rect_record* b, const Box& box) {
  for (const rect_record* c = head->next; c != head; c = c->next) {
    if (c != a && c != b && intersects(*c, box)) return true;
  }
  return false;
}

// The count includes both edge rows: an upper block ending at 100 and a lower one starting at 110
// are 11 apart. Overlapping blocks give 0, so callers that need blocks stacked apart test the
// overlap themselves.
int verticalGap(const rect_record& a, const rect_record& b) {
  if (b.top > a.bottom) return b.top - a.bottom + 1;
  if (a.top > b.bottom) return a.top - b.bottom + 1;
  return 0;
}

}  // namespace

// Joins blocks stacked above one another when the space between them is under a percentage of the
// pitch. With pitch 40 and an entry of 150 the limit is 60.
short merge_vBlocks(layctx* ctx) {
  rect_record* head = ctx->textList;
  if (head == nullptr) return kStatusDone;
  const int limit = pitchOf(*ctx) * layout::parameterTables().set4(13) / 100;
  for (rect_record* a = head->next; a != head; a = a->next) {
    for (rect_record* b = head->next; b != head;) {
      if (b == a) {
        b = b->next;
        continue;
      }
      if (b->left < a->left) break;
      bool take = b->left <= a->right && !overlapVertically(*a, *b) && verticalGap(*a, *b) < limit;
      if (take) {
        const Box space = layout::spaceBetweenVertically(*a, *b);
        // A wide separator counts only in the space between the two, but no third block may touch
        // the joint box, because the merged block would then cover part of it.
        take = !wideSeparatorMeets(ctx->sepList, space) && !otherBlockMeets(head, a, b, unionOf(*a, *b));
      }
      if (!take) {
        b = b->next;
        continue;
      }
      layout::uniteInto(*a, *b);
      if (takeColumns(a, b) != kStatusDone) return kStatusNoMemory;
      // The taken columns come from above or below and can fall anywhere among a's own, so the
      // right-to-left order is restored at once.
      if (qsort_rects_by_right_desc(a->outer) != kStatusDone) return kStatusNoMemory;
      b = head->next;
    }
  }
  return kStatusDone;
}

// Joins pieces lying side by side that together still fit one column. The limit is 125 percent of
// the column width, so width 40 allows a joint width of 50.
short merge_vBlockLines_area(layctx* ctx, const rect_record* separators) {
  const int limit = ctx->columnWidth * 125 / 100;
  return mergeColumnsInBlocks(
      ctx->textList, [limit](const rect_record& l, const rect_record& m) { return l.right - m.left + 1 <= limit; },
      [limit, separators](const rect_record& l, const rect_record& m) {
        // Unlike merge_vBlockLines this asks for vertical overlap, and separators are tested
        // against the whole joint box, as side-by-side pieces may have no space between them.
        return overlapVertically(l, m) && std::max(l.right, m.right) - std::min(l.left, m.left) + 1 <= limit &&
               !(separators != nullptr && wideSeparatorMeets(separators, unionOf(l, m)));
      });
}

// Lets blocks take in short neighbours above or below them, such as a single character cut off
// from its column. For character height 30 and pitch 40, b may be up to 39 high and 28 away.
short merge_vAdjacentBlocks(layctx* ctx) {
  rect_record* head = ctx->textList;
  if (head == nullptr) return kStatusDone;
  const int shortest = ctx->charHeight * 130 / 100;
  const int reach = pitchOf(*ctx) * 70 / 100;
  const int ch = ctx->charHeight;
  for (rect_record* a = head->next; a != head; a = a->next) {
    for (rect_record* b = head->next; b != head && !layout::liesPast(kColumns, *b, *a);) {
      bool take = b != a && rectHeight(*b) <= shortest && overlapHorizontally(*a, *b) && verticalGap(*a, *b) <= reach;
      if (take) {
        const Box u = unionOf(*a, *b);
        // A third block that crosses the joint box widened by one character height prevents the
        // merge, while one lying wholly inside it does not.
        const Box wide{u.left - ch, u.top - ch, u.right + ch, u.bottom + ch};
        take = !wideSeparatorMeets(ctx->sepList, u) && !separatorMeets(ctx->largeList, u);
        for (const rect_record* c = head->next; c != head && take; c = c->next) {
          if (c != a && c != b && intersects(*c, wide) && !liesInside(*c, wide)) take = false;
        }
      }
      if (!take) {
        b = b->next;
        continue;
      }
      layout::uniteInto(*a, *b);
      if (takeColumns(a, b) != kStatusDone) return kStatusNoMemory;
      b = head->next;
    }
    // The columns are sorted once, after a has taken all it can, since the scan above looks at
    // blocks only.
    if (qsort_rects_by_right_desc(a->outer) != kStatusDone) return kStatusNoMemory;
  }
  return qsort_rects_by_right_desc(head);
}

// Removes columns made up mostly of tiny marks, and columns too small in both directions to be
// text. The refit at the end drops blocks this has emptied.
short drop_vNoiseLines(layctx* ctx) {
  rect_record* head = ctx->textList;
  if (head == nullptr) return kStatusDone;
  const int speck = tenthsToPixels(4, ctx->page.dpi);
  const int low = tenthsToPixels(8, ctx->page.dpi);
  const int pitch = pitchOf(*ctx);
  for (rect_record* b = head->next; b != head; b = b->next) {
    if (b->outer == nullptr) continue;
    for (rect_record* l = b->outer->next; l != b->outer; l = l->next) {
      int specks = 0;
      if (l->inner != nullptr) {
        for (const rect_record* c = l->inner->next; c != l->inner; c = c->next) {
          if (rectWidth(*c) <= speck && rectHeight(*c) <= speck) ++specks;
        }
      }
      // The number of character steps in the column sets how many tiny components it may hold,
      // five for each. A column 200 high at pitch 40 may have 25; one shorter than a pitch still
      // may have 5.
      const int n = std::max(1, rectHeight(*l) / pitch);
      const bool keep = specks <= 5 * n && (rectWidth(*l) > speck || rectHeight(*l) >= low);
      if (!keep) l = drop_rect(l);
    }
  }
  return refit_vBlocks(head);
}

// Only columns below the least size in width or height go to the page classifier, and only a
// figure verdict removes them. Blocks lower than 130 percent of the character height are left
// alone.
short drop_vFigureLines(layctx* ctx) {
  rect_record* head = ctx->textList;
  if (head == nullptr) return kStatusDone;
  const int least = tenthsToPixels(5, ctx->page.dpi);
  const int tall = ctx->charHeight * 130 / 100;
  for (rect_record* b = head->next; b != head; b = b->next) {
    if (rectHeight(*b) < tall || b->outer == nullptr) continue;
    for (rect_record* l = b->outer->next; l != b->outer; l = l->next) {
      if (rectWidth(*l) >= least && rectHeight(*l) >= least) continue;
      short kind = 0;
      if (judge(ctx, *l, &kind) == kStatusNoMemory) return kStatusNoMemory;
      if (kind == layout::kKindFigure) l = drop_rect(l);
    }
  }
  return refit_vBlocks(head);
}

// A column needs at least one component wider than the thin limit, so a run of thin strokes such
// as a broken rule is dropped. Low blocks are spared, as in drop_vFigureLines.
short drop_vThinLines(layctx* ctx) {
  rect_record* head = ctx->textList;
  if (head == nullptr) return kStatusDone;
  const int thin = tenthsToPixels(7, ctx->page.dpi);
  const int tall = ctx->charHeight * 130 / 100;
  for (rect_record* b = head->next; b != head; b = b->next) {
    if (rectHeight(*b) < tall || b->outer == nullptr) continue;
    for (rect_record* l = b->outer->next; l != b->outer; l = l->next) {
      bool anyWide = false;
      if (l->inner != nullptr) {
        for (const rect_record* c = l->inner->next; c != l->inner && !anyWide; c = c->next) {
          anyWide = rectWidth(*c) > thin;
        }
      }
      if (!anyWide) l = drop_rect(l);
    }
  }
  return refit_vBlocks(head);
}

// First joins all text-like blocks into the bounds, then has doubtful blocks judged and drops the
// figures. The result is written before the second pass, so it is not narrowed by what that pass
// drops.
short find_vTextBounds(layctx* ctx, Rect16* outRect) {
  *outRect = Rect16{};
  rect_record* head = ctx->textList;
  if (head == nullptr) return kStatusDone;
  const int cw = ctx->charWidth;
  const int colW = ctx->columnWidth;
  // The shorter side decides: an upright or square block needs more than half a character width, a
  // lying one more than half a column width in height.
  auto textLike = [&](const rect_record& b) {
    const int w = rectWidth(b);
    const int h = rectHeight(b);
    return (h >= w && w > cw / 2) || (w > h && h > colW / 2);
  };
  bool any = false;
  Box bounds{0, 0, 0, 0};
  for (const rect_record* b = head->next; b != head; b = b->next) {
    if (!textLike(*b)) continue;
    if (!any) {
      bounds = boxOf(*b);
      any = true;
    } else {
      layout::uniteInto(bounds, *b);
    }
  }
  *outRect = Rect16{static_cast<std::int16_t>(bounds.left), static_cast<std::int16_t>(bounds.top),
                    static_cast<std::int16_t>(bounds.right), static_cast<std::int16_t>(bounds.bottom)};
  const int least = tenthsToPixels(4, ctx->page.dpi);
  for (rect_record* b = head->next; b != head; b = b->next) {
    const int w = rectWidth(*b);
    const int h = rectHeight(*b);
    const bool small = (h >= w && w < cw / 3) || (w > h && h < colW / 3) || w <= least;
    // Blocks that meet the bounds and are not small stay without being judged. If no block was
    // text-like the bounds are still all zero, so blocks away from the page's top-left corner are
    // judged whatever their size.
    if (intersects(*b, bounds) && !small) continue;
    short kind = 0;
    if (judge(ctx, *b, &kind) == kStatusNoMemory) return kStatusNoMemory;
    if (kind == layout::kKindFigure) b = drop_rect(b);
  }
  return kStatusDone;
}

// Looks for blocks inside large components, which may be parts of a picture. Without large
// components there is nothing to test.
short drop_vFigureComponents(layctx* ctx) {
  rect_record* head = ctx->textList;
  rect_record* large = ctx->largeList;
  if (head == nullptr || large == nullptr) return kStatusDone;
  const int half = ctx->columnWidth / 2;
  for (rect_record* b = head->next; b != head; b = b->next) {
    bool inside = false;
    for (const rect_record* l = large->next; l != large && !inside; l = l->next) {
      // The large component is widened by half a column on each side, so a block reaching slightly
      // over its edge still counts as inside. Those labelled 11 do not count as containers.
      inside = l->label != 11 && liesInside(*b, Box{l->left - half, l->top - half, l->right + half, l->bottom + half});
    }
    if (!inside) continue;
    // A block no larger than half a column in either direction is dropped without asking the
    // classifier; larger ones go only on a figure verdict.
    if (rectWidth(*b) <= half || rectHeight(*b) <= half) {
      b = drop_rect(b);
      continue;
    }
    short kind = 0;
    if (judge(ctx, *b, &kind) == kStatusNoMemory) return kStatusNoMemory;
    if (kind == layout::kKindFigure) b = drop_rect(b);
  }
  return kStatusDone;
}
