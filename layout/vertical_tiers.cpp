/*
 * Finds the tiers of a page of vertical writing and joins the blocks that belong together.
 * find_vTiers derives boundary rows from the tops and bottoms of columns, find_vTiers_from_rules
 * from wide separators; both overwrite the table in the context, which apply_vTiers and several
 * merges read, so one of them has to run first. Apart from merge_vAllBlocks, the block merges
 * share mergePairs, which grows a block through absorbBlock while a test of the pair accepts it.
 * Depending on the merge, separators and third blocks in the union or in the white between act as
 * obstacles.
 */
#include "layout/vertical_tiers.h"

#include "layout/layout_status.h"
#include "layout/rect_rings.h"
#include "layout/ring.h"
#include "layout/step_support.h"
#include "layout/vertical_gaps.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using layout::kStatusDone;
using layout::kStatusNoMemory;

namespace {

bool strictlyInside(const rect_record& inner, const rect_record& outer) {
  return inner.left > outer.left && inner.right < outer.right && inner.top > outer.top && inner.bottom < outer.bottom;
}

bool wideShaped(const rect_record& s) { return s.right - s.left > s.bottom - s.top; }

template <typename Visit>
void forEachLine(const layctx* ctx, Visit visit) {
  const rect_record* blocks = ctx->textList;
  if (blocks == nullptr) return;
  for (const rect_record* b = blocks->next; b != blocks; b = b->next) {
    if (b->outer == nullptr) continue;
    for (const rect_record* l = b->outer->next; l != b->outer; l = l->next) visit(*l);
  }
}

void setTable(layctx* ctx, std::vector<int> entries) {
  std::sort(entries.begin(), entries.end());
  // Cut after the sort, so a table that is too long loses the boundaries farthest down the page.
  if (entries.size() > ctx->tiers.size()) entries.resize(ctx->tiers.size());
  ctx->tierCount = static_cast<short>(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) ctx->tiers[i] = static_cast<short>(entries[i]);
}

// A's rectangle becomes the union, B's lines move to A, and B goes.
short absorbBlock(rect_record* a, rect_record* b) {
  // The lines move before the rectangle changes, so a failure leaves both blocks with their old
  // rectangles. After success B must not be used.
  if (b->outer != nullptr && move_rect_list(&b->outer, &a->outer) != kStatusDone) return kStatusNoMemory;
  layout::uniteInto(*a, *b);
  drop_rect(b);
  return kStatusDone;
}

// Does a separator (as `counts` selects) or a block other than a and b (as
// `blockCounts` selects) meet u?
template <typename Counts, typename BlockCounts>
bool somethingMeets(const layctx* ctx, const layout::Box& u, const rect_record* a, const rect_record* b,
                    Counts counts, BlockCounts blockCounts) {
  if (ctx->sepList != nullptr) {
    for (const rect_record* s = ctx->sepList->next; s != ctx->sepList; s = s->next) {
      if (counts(*s) && layout::intersects(*s, u)) return true;
    }
  }
  for (const rect_record* c = ctx->textList->next; c != ctx->textList; c = c->next) {
    if (c != a && c != b && layout::intersects(*c, u) && blockCounts(*c)) return true;
  }
  return false;
}

template <typename Counts>
bool somethingMeets(const layctx* ctx, const layout::Box& u, const rect_record* a, const rect_record* b,
                    Counts counts) {
  return somethingMeets(ctx, u, a, b, counts, [](const rect_record&) { return true; });
}

layout::Box unionOf(const rect_record& a, const rect_record& b) {
  return layout::Box{std::min<int>(a.left, b.left), std::min<int>(a.top, b.top), std::max<int>(a.right, b.right),
                     std::max<int>(a.bottom, b.bottom)};
}

// The common scheme of the block merges: for each block A, the others are
// walked from the start of the ring; a pair that passes joins, and the walk
// starts again.  `stop` ends A's walk early.
template <typename Test, typename Stop>
short mergePairs(layctx* ctx, Test test, Stop stop) {
  rect_record* head = ctx->textList;
  for (rect_record* a = head->next; a != head; a = a->next) {
    bool restart = true;
    while (restart) {
      restart = false;
      for (rect_record* b = head->next; b != head; b = b->next) {
        if (b == a) continue;
        // Asked before the test, and ends the whole scan rather than this pair, so its effect
        // depends on the order of the ring.
        if (stop(*a, *b)) break;
        if (!test(*a, *b)) continue;
        if (absorbBlock(a, b) != kStatusDone) return kStatusNoMemory;
        // A is larger now and may pass with blocks that failed before, and B is gone, so the scan
        // cannot go on from it.
        restart = true;
        break;
      }
    }
    // Absorbed lines stand behind A's own, so their order is restored once A is complete.
    if (qsort_rects_by_right_desc(a->outer) != kStatusDone) return kStatusNoMemory;
  }
  return qsort_rects_by_right_desc(head);
}

}  // namespace

short drop_vTextInLarge(layctx* ctx) {
  if (ctx->largeList == nullptr || ctx->textList == nullptr) return kStatusDone;
  for (const rect_record* l = ctx->largeList->next; l != ctx->largeList; l = l->next) {
    // Text within records labelled 11 is kept. The others lose a block strictly inside them when
    // either its width or its height is below a column's width.
    if (l->label == 11) continue;
    for (rect_record* b = ctx->textList->next; b != ctx->textList; b = b->next) {
      if (strictlyInside(*b, *l) &&
          (layout::rectWidth(*b) < ctx->columnWidth || layout::rectHeight(*b) < ctx->columnWidth)) {
        b = drop_rect(b);
      }
    }
  }
  return kStatusDone;
}

// Counts column tops in bins one character high, gathers close bins into peaks and takes the
// strongest as tier tops; then does the same with column bottoms to find the end of the last tier.
// A tiersAsked below 1 lets the counts decide, otherwise it is the largest number of tops taken.
// The bottom adds one more entry to the table.
short find_vTiers(layctx* ctx, short tiersAsked) {
  ctx->tierCount = 0;
  if (layout::ringEmpty(ctx->textList)) return kStatusDone;
  const bool area = ctx->areaMode();
  const int ch = ctx->charHeight;
  const int bin = std::max(1, ch * 100 / 100);
  const int bins = ctx->page.height / bin;
  std::vector<int> profile(static_cast<std::size_t>(bins) + 1, 0);
  // Clamped, so a column reaching off the page falls in the first or last bin.
  auto binOf = [&](int y) { return std::clamp(y / bin, 0, bins); };
  const int reach = 300 * bin / 100;

  // Tops of the columns that are long enough to mark a tier.
  const int tall = area ? ch / 3 : ch * 10;
  forEachLine(ctx, [&](const rect_record& l) {
    if (layout::rectHeight(l) >= tall) ++profile[static_cast<std::size_t>(binOf(l.top))];
  });
  // From the foot of the page upwards, each count moves to the nearest filled bin one or two
  // above. Filled bins 5, 7 and 9 therefore all end in 5, and a peak sits at the top of its
  // cluster.
  for (int i = bins; i >= 0; --i) {
    if (profile[static_cast<std::size_t>(i)] == 0) continue;
    for (int j = i - 1; j >= 0 && (i - j) * bin < reach; --j) {
      if (profile[static_cast<std::size_t>(j)] != 0) {
        profile[static_cast<std::size_t>(j)] += profile[static_cast<std::size_t>(i)];
        profile[static_cast<std::size_t>(i)] = 0;
        break;
      }
    }
  }
  struct Peak {
    int position, count;
  };
  std::vector<Peak> peaks;
  for (int i = 0; i <= bins; ++i)
    if (profile[static_cast<std::size_t>(i)] != 0) peaks.push_back({bin * i, profile[static_cast<std::size_t>(i)]});
  // Stable, so of equal peaks the one higher on the page comes first.
  std::stable_sort(peaks.begin(), peaks.end(), [](const Peak& x, const Peak& y) { return x.count > y.count; });
  // One place stays free for the bottom of the last tier.
  if (peaks.size() > ctx->tiers.size() - 1) peaks.resize(ctx->tiers.size() - 1);

  std::vector<int> table;
  if (tiersAsked < 1) {
    for (std::size_t i = 0; i < peaks.size() && peaks[i].count > 0; ++i) {
      // Each peak is held against the one before it, not against the strongest: counts of 20, 9
      // and 2 keep 9, which is above 6, and stop at 2, which is below 2.7.
      if (i > 0 && peaks[i - 1].count * 0.3 > peaks[i].count) break;
      table.push_back(peaks[i].position);
    }
  } else {
    for (std::size_t i = 0; i < peaks.size() && static_cast<int>(i) < tiersAsked; ++i) table.push_back(peaks[i].position);
  }
  // Each boundary moves to the highest top near it: the bins are coarse.
  for (int& t : table) {
    int snapped = -1;
    forEachLine(ctx, [&](const rect_record& l) {
      if (l.top > t - ch && l.top < t + ch && (snapped < 0 || l.top < snapped)) snapped = l.top;
    });
    // One row above the text, because the tier tests compare strictly: with ch 40, a boundary at
    // 200 with tops at 190 and 215 near it becomes 189.
    t = (snapped < 0 ? t : snapped) - 1;
  }
  // The table was in order of count; the step below needs the lowest boundary at the back.
  std::sort(table.begin(), table.end());

  // The bottom of the last tier, from the columns that reach below its top.
  const int last = table.empty() ? 0 : table.back();
  std::fill(profile.begin(), profile.end(), 0);
  forEachLine(ctx, [&](const rect_record& l) {
    if (area) {
      if (layout::rectHeight(l) < ch / 3 || l.top > last + ch || l.bottom < last + ch / 3) return;
    } else {
      const int h = ch * 10;
      // Only columns that begin at most five characters below the last boundary and reach at least
      // five below it may mark the end.
      if (layout::rectHeight(l) < h || l.top > last + h / 2 || l.bottom < last + h / 2) return;
    }
    ++profile[static_cast<std::size_t>(binOf(l.bottom))];
  });
  // This time counts move down the page, so a cluster ends in its lowest bin.
  for (int i = 0; i <= bins; ++i) {
    if (profile[static_cast<std::size_t>(i)] == 0) continue;
    for (int j = i + 1; j <= bins && (j - i) * bin < reach; ++j) {
      if (profile[static_cast<std::size_t>(j)] != 0) {
        profile[static_cast<std::size_t>(j)] += profile[static_cast<std::size_t>(i)];
        profile[static_cast<std::size_t>(i)] = 0;
        break;
      }
    }
  }
  int bottom = 0;
  int best = 0;
  for (int i = 0; i <= bins; ++i) {
    if (profile[static_cast<std::size_t>(i)] > best) {
      best = profile[static_cast<std::size_t>(i)];
      bottom = bin * i;
    }
  }
  int snapped = -1;
  forEachLine(ctx, [&](const rect_record& l) {
    if (l.bottom > bottom - ch && l.bottom < bottom + ch && l.bottom > snapped) snapped = l.bottom;
  });
  // One row below the text, so that a block ending there still passes the strict comparison.
  table.push_back((snapped < 0 ? bottom : snapped) + 1);
  setTable(ctx, std::move(table));
  return kStatusDone;
}

// Takes the boundaries from the bottom edges of long separators that meet the area; rules outside
// it still count when the highest one is sought. Without separators the table spans the whole page
// as a single tier.
short find_vTiers_from_rules(layctx* ctx, const Rect16* area) {
  ctx->tierCount = 0;
  const int lastRow = ctx->page.height - 1;
  if (layout::ringEmpty(ctx->sepList)) {
    setTable(ctx, {0, lastRow});
    return kStatusDone;
  }
  const int tenMm = ctx->page.dpi * 100 * 4 / 100 / 10;
  std::vector<const rect_record*> rules;
  for (const rect_record* s = ctx->sepList->next; s != ctx->sepList; s = s->next) {
    if (s->label != layout::kKindGapMark && s->right - s->left >= s->bottom - s->top && s->right - s->left + 1 > tenMm)
      rules.push_back(s);
  }
  std::vector<int> table;
  if (!rules.empty()) {
    int highest = rules.front()->top;
    for (const rect_record* r : rules) highest = std::min<int>(highest, r->top);
    bool textAbove = false;
    if (ctx->textList != nullptr) {
      for (const rect_record* b = ctx->textList->next; b != ctx->textList && !textAbove; b = b->next)
        textAbove = b->bottom < highest;
    }
    // Text standing wholly above the highest rule gets a tier of its own, opened by row 1.
    if (textAbove) table.push_back(1);
    for (const rect_record* r : rules)
      if (layout::intersects(*r, *area)) table.push_back(r->bottom);
  }
  if (table.empty()) table.push_back(1);
  table.push_back(lastRow);
  std::sort(table.begin(), table.end());
  const int close = ctx->charHeight * 150 / 100;
  for (std::size_t i = 0; i + 1 < table.size();) {
    // The later of two close entries goes, and the earlier is then held against the next. With
    // characters 40 high the limit is 60, so 100, 150, 400 becomes 100, 400.
    if (std::abs(table[i + 1] - table[i]) + 1 < close) {
      table.erase(table.begin() + static_cast<long>(i) + 1);
    } else {
      ++i;
    }
  }
  setTable(ctx, std::move(table));
  return kStatusDone;
}

short drop_vSeparators_in_text(layctx* ctx) {
  if (ctx->sepList == nullptr || ctx->textList == nullptr) return kStatusDone;
  for (rect_record* s = ctx->sepList->next; s != ctx->sepList; s = s->next) {
    for (const rect_record* b = ctx->textList->next; b != ctx->textList; b = b->next) {
      if (strictlyInside(*s, *b)) {
        s = drop_rect(s);
        break;
      }
    }
  }
  return kStatusDone;
}

// Joins neighbouring lines of a block that together are hardly wider than one column. The measure
// is the wider of the lines on either side of the pair, or the page's column width when the pair
// has no other neighbour.
short merge_vAdjacentLines(layctx* ctx) {
  rect_record* head = ctx->textList;
  if (head == nullptr) return kStatusDone;
  if (qsort_rects_by_right_desc(head) != kStatusDone) return kStatusNoMemory;
  for (rect_record* b = head->next; b != head; b = b->next) {
    rect_record* lines = b->outer;
    if (lines == nullptr) continue;
    if (qsort_rects_by_right_desc(lines) != kStatusDone) return kStatusNoMemory;
    for (rect_record* p = lines->next; p != lines && p->next != lines; p = p->next) {
      rect_record* n = p->next;
      int beyond = 0;
      if (p->prev != lines) beyond = std::max(beyond, layout::rectWidth(*p->prev));
      if (n->next != lines) beyond = std::max(beyond, layout::rectWidth(*n->next));
      if (beyond == 0) beyond = ctx->columnWidth;
      const layout::Box u = unionOf(*p, *n);
      const int width = u.right - u.left + 1;
      const int height = u.bottom - u.top + 1;
      // With beyond at 40, a union 51 wide joins, 5100 being below 5200, and one 52 wide does not.
      // The height limit confines this to short pieces.
      if (width * 100 >= beyond * 130 || height >= 3 * ctx->columnWidth) continue;
      if (n->inner != nullptr && move_rect_list(&n->inner, &p->inner) != kStatusDone) return kStatusNoMemory;
      layout::uniteInto(*p, *n);
      drop_rect(n);
      // The walk goes on with the line after N; P is not tested again.
    }
  }
  return qsort_rects_by_right_desc(head);
}

namespace {

// Whether u lies in one tier: strictly between two neighbouring boundaries,
// or above the first.
bool liesInOneTier(const layctx* ctx, const layout::Box& u) {
  // Touching a boundary counts as outside, and so does lying below the last one. An empty table
  // gives false.
  if (ctx->tierCount > 0 && u.bottom < ctx->tiers[0]) return true;
  for (int i = 0; i + 1 < ctx->tierCount; ++i) {
    if (ctx->tiers[static_cast<std::size_t>(i)] < u.top && u.bottom < ctx->tiers[static_cast<std::size_t>(i) + 1])
      return true;
  }
  return false;
}

// Whether the block is body text: none of its columns wider than the
// page's by more than a quarter (a heading's, a box's), one at least as wide
// as three quarters of it (a column holding only a hung 。 is narrow).
bool bodyColumns(const rect_record& block, int columnWidth) {
  if (layout::ringEmpty(block.outer)) return false;
  bool full = false;
  for (const rect_record* l = block.outer->next; l != block.outer; l = l->next) {
    // For a columnWidth of 40, a line wider than 50 refuses the block, and at least one of 30 or
    // more is needed.
    const int w = layout::rectWidth(*l);
    if (4 * w > 5 * columnWidth) return false;
    full = full || 4 * w >= 3 * columnWidth;
  }
  return full;
}

}  // namespace

// Joins blocks that share rows and stand at most reach characters apart, provided their union
// stays in one tier. tierInside lifts that condition when A itself already crosses a boundary; B
// alone crossing one does not. A separator of any kind or a third block in the union prevents the
// join.
short apply_vTiers(layctx* ctx, int reach) {
  if (layout::ringEmpty(ctx->textList)) return kStatusDone;
  sort_rects_by_top(ctx->textList);
  const int limit = reach * ctx->charWidth;
  auto tierInside = [ctx](const rect_record& a) {
    for (int i = 0; i < ctx->tierCount; ++i) {
      const int t = ctx->tiers[static_cast<std::size_t>(i)];
      if (a.top < t && t < a.bottom) return true;
    }
    return false;
  };
  return mergePairs(
      ctx,
      [&](const rect_record& a, const rect_record& b) {
        if (!(a.top <= b.bottom && b.top <= a.bottom)) return false;
        const int gap = std::max(a.left, b.left) - std::min(a.right, b.right) - 1;
        if (gap > limit) return false;
        const layout::Box u = unionOf(a, b);
        if (!liesInOneTier(ctx, u) && !tierInside(a)) return false;
        return !somethingMeets(ctx, u, &a, &b, [](const rect_record&) { return true; });
      },
      [](const rect_record&, const rect_record&) { return false; });
}

// A paragraph that ends a character into a column leaves that column blank
// but for the hung 。 at its head, so the columns either side stand a
// column's width apart, more than the character width that joins blocks
// of a tier; a page's paragraphs are no reason to cut its tier.  Blocks
// of body columns in one tier, side by side, with no more white between
// them than one blank column, join where nothing but marks smaller than a
// character (a hung 。, which joins the block afterwards as their
// rectangles meet) stands in their union.  Two blank columns or more, a
// heading's wider type, a separator or a figure keep them apart.
short join_vBlocksOverBlankColumn(layctx* ctx) {
  if (layout::ringEmpty(ctx->textList) || ctx->columnWidth <= 0) return kStatusDone;
  sort_rects_by_top(ctx->textList);
  const int cw = ctx->columnWidth;
  // With columns 40 wide and 10 apart this is 80. One blank column leaves 10 + 40 + 10 = 60 and
  // passes, two leave 110.
  const int widest = 2 * (cw + ctx->columnGap) - cw / 2;
  const int mark = std::max<int>(ctx->charWidth, 1);
  return mergePairs(
      ctx,
      [&](const rect_record& a, const rect_record& b) {
        if (!(a.top <= b.bottom && b.top <= a.bottom)) return false;
        const int gap = std::max(a.left, b.left) - std::min(a.right, b.right) - 1;
        if (gap <= 0 || gap > widest || !bodyColumns(a, cw) || !bodyColumns(b, cw)) return false;
        const layout::Box u = unionOf(a, b);
        if (!liesInOneTier(ctx, u)) return false;
        if (ctx->largeList != nullptr)
          for (const rect_record* f = ctx->largeList->next; f != ctx->largeList; f = f->next)
            if (layout::intersects(*f, u)) return false;
        return !somethingMeets(ctx, u, &a, &b, [](const rect_record&) { return true; },
                               [mark](const rect_record& c) {
                                 return layout::rectWidth(c) > mark || layout::rectHeight(c) > mark;
                               });
      },
      [](const rect_record&, const rect_record&) { return false; });
}

namespace {

bool overlapAcross(const rect_record& a, const rect_record& b) { return a.left <= b.right && b.left <= a.right; }
bool overlapDown(const rect_record& a, const rect_record& b) { return a.top <= b.bottom && b.top <= a.bottom; }

// The white rows between two blocks, over the columns of their union; empty
// (top > bottom) when the blocks overlap down the page.
layout::Box whiteBetween(const rect_record& a, const rect_record& b) {
  const rect_record& upper = a.top <= b.top ? a : b;
  const rect_record& lower = a.top <= b.top ? b : a;
  const layout::Box u = unionOf(a, b);
  return layout::Box{u.left, upper.bottom + 1, u.right, lower.top - 1};
}

bool boundaryInside(const layctx* ctx, int top, int bottom) {
  for (int i = 0; i < ctx->tierCount; ++i) {
    const int t = ctx->tiers[static_cast<std::size_t>(i)];
    if (top < t && t < bottom) return true;
  }
  return false;
}

// Nothing stands in the white between the pair: no wider-than-high
// separator (as `counts` selects) and no third block.
template <typename Counts>
bool clearBetween(const layctx* ctx, const rect_record& a, const rect_record& b, Counts counts) {
  const layout::Box w = whiteBetween(a, b);
  // Blocks that overlap down the page have no white between them, so no obstacle is looked for.
  if (w.top > w.bottom) return true;
  return !somethingMeets(ctx, w, &a, &b, [&](const rect_record& s) { return wideShaped(s) && counts(s); });
}

bool linesOverlapAcross(const rect_record& a, const rect_record& b) {
  if (a.outer == nullptr || b.outer == nullptr) return false;
  for (const rect_record* la = a.outer->next; la != a.outer; la = la->next)
    for (const rect_record* lb = b.outer->next; lb != b.outer; lb = lb->next)
      if (overlapAcross(*la, *lb)) return true;
  return false;
}

auto noStop = [](const rect_record&, const rect_record&) { return false; };
auto anySeparator = [](const rect_record&) { return true; };

}  // namespace

// Stacks blocks of at most one line over each other. Joining two single lines makes a block of
// two, which then takes no further one.
short merge_vBlocks_page(layctx* ctx) {
  if (layout::ringEmpty(ctx->textList)) return kStatusDone;
  sort_rects_by_top(ctx->textList);
  const int limit = 5 * (ctx->gapY + ctx->charHeight);
  return mergePairs(
      ctx,
      [&](const rect_record& a, const rect_record& b) {
        if (!overlapAcross(a, b) || count_rects(a.outer) > 1 || count_rects(b.outer) > 1) return false;
        const layout::Box w = whiteBetween(a, b);
        if (w.bottom - w.top + 1 >= limit) return false;
        // The range is opened by one row at either end because boundaryInside compares strictly; a
        // boundary on the first or last white row must also keep the pair apart.
        if (w.top <= w.bottom && boundaryInside(ctx, w.top - 1, w.bottom + 1)) return false;
        return clearBetween(ctx, a, b, anySeparator);
      },
      noStop);
}

// Joins blocks over one another while their union stays lower than a sixth of the area, 100 rows
// for an area of 600, and has no boundary inside. The walk for A ends at the first block that
// starts farther left, and the ring is not sorted first, so its incoming order decides which
// blocks are tried.
short merge_vBlocks_stack(layctx* ctx, const Rect16* area) {
  if (layout::ringEmpty(ctx->textList)) return kStatusDone;
  const int limit = (area->bottom - area->top + 1) / 6;
  return mergePairs(
      ctx,
      [&](const rect_record& a, const rect_record& b) {
        if (!overlapAcross(a, b)) return false;
        const layout::Box u = unionOf(a, b);
        if (u.bottom - u.top + 1 >= limit || boundaryInside(ctx, u.top, u.bottom)) return false;
        return clearBetween(ctx, a, b, anySeparator);
      },
      [](const rect_record& a, const rect_record& b) { return b.left < a.left; });
}

// Joins blocks that share rows when their union is at most one and a half columns wide, 60 pixels
// for a column of 40. Any third block in the union prevents it, while of the separators only those
// wider than high do.
short merge_vBlocks_area(layctx* ctx) {
  if (layout::ringEmpty(ctx->textList)) return kStatusDone;
  const int limit = ctx->columnWidth * 150 / 100;
  return mergePairs(
      ctx,
      [&](const rect_record& a, const rect_record& b) {
        if (!overlapDown(a, b)) return false;
        const layout::Box u = unionOf(a, b);
        if (u.right - u.left + 1 > limit) return false;
        return !somethingMeets(ctx, u, &a, &b, [](const rect_record& s) { return wideShaped(s); });
      },
      [limit](const rect_record& a, const rect_record& b) {
        return b.left < a.left && std::max(a.right, b.right) - b.left + 1 > limit;
      });
}

short merge_vBlocks_tier(layctx* ctx) {
  if (layout::ringEmpty(ctx->textList) || ctx->tierCount < 2) return kStatusDone;
  // Two boundaries enclose a single tier. The separators are then freed, not merely passed over,
  // so later steps no longer find them in the context.
  if (ctx->tierCount == 2) free_rect_list(&ctx->sepList);
  const int limit = ctx->page.dpi * 8 * 4 / 100;
  const bool marksCount = ctx->params.byte(ParamBlock::kNoVerticalMargin) != 0;
  // Unlike in liesInOneTier, text above the first boundary is in no tier here.
  auto inOneTier = [ctx](const layout::Box& u) {
    for (int i = 0; i + 1 < ctx->tierCount; ++i) {
      if (ctx->tiers[static_cast<std::size_t>(i)] < u.top && u.bottom < ctx->tiers[static_cast<std::size_t>(i) + 1])
        return true;
    }
    return false;
  };
  return mergePairs(
      ctx,
      [&](const rect_record& a, const rect_record& b) {
        // Lines rather than block rectangles must overlap, so two wide blocks whose columns pass
        // each other stay apart.
        if (!linesOverlapAcross(a, b)) return false;
        const layout::Box w = whiteBetween(a, b);
        if (w.bottom - w.top + 1 > limit || !inOneTier(unionOf(a, b))) return false;
        // Gap marks hold a pair apart only when the parameter is set.
        return clearBetween(ctx, a, b,
                            [marksCount](const rect_record& s) { return marksCount || s.label != layout::kKindGapMark; });
      },
      noStop);
}

// Joins blocks whose rectangles meet, unless a wider-than-high separator other than a gap mark
// crosses their union; third blocks are no obstacle. With the ring sorted by right edge, the walk
// can stop at the first block that ends left of A.
short merge_vOverlappingBlocks(layctx* ctx) {
  if (layout::ringEmpty(ctx->textList)) return kStatusDone;
  if (qsort_rects_by_right_desc(ctx->textList) != kStatusDone) return kStatusNoMemory;
  return mergePairs(
      ctx,
      [ctx](const rect_record& a, const rect_record& b) {
        if (!layout::intersects(a, b)) return false;
        const layout::Box u = unionOf(a, b);
        if (ctx->sepList == nullptr) return true;
        for (const rect_record* s = ctx->sepList->next; s != ctx->sepList; s = s->next) {
          if (s->label != layout::kKindGapMark && wideShaped(*s) && layout::intersects(*s, u)) return false;
        }
        return true;
      },
      [](const rect_record& a, const rect_record& b) { return b.right < a.left; });
}

short merge_vAllBlocks(layctx* ctx) {
  rect_record* head = ctx->textList;
  if (layout::ringEmpty(head)) return kStatusDone;
  if (qsort_rects_by_right_desc(head) != kStatusDone) return kStatusNoMemory;
  rect_record* first = head->next;
  // Separators, tiers and distances are ignored here: the rightmost block takes in its successor
  // until it stands alone.
  while (first->next != head) {
    if (absorbBlock(first, first->next) != kStatusDone) return kStatusNoMemory;
  }
  if (qsort_rects_by_right_desc(first->outer) != kStatusDone) return kStatusNoMemory;
  return qsort_rects_by_right_desc(head);
}
