// Cleaning blocks, small pieces and white gaps; see block_cleaning.h.
#include "layout/block_cleaning.h"

#include "layout/component_steps.h"
#include "layout/layout_status.h"
#include "layout/line_steps.h"
#include "layout/parameter_tables.h"
#include "layout/pixel_groups.h"
#include "layout/rect_rings.h"
#include "layout/ring.h"
#include "layout/step_support.h"

#include <algorithm>
#include <climits>

using layout::Box;
using layout::intersects;
using layout::kStatusDone;
using layout::kStatusNoMemory;
using layout::liesInside;
using layout::mmToPixels;
using layout::rectHeight;
using layout::rectWidth;
using layout::tenthsToPixels;

namespace {

// Language word 1 doubles the gap limit in collect_line_gaps, lets specks hang from further above
// or below, and turns on the stem tests in choose_line_for_piece.
bool latin(const layctx& ctx) { return ctx.params.word(ParamBlock::kLanguageWord) == 1; }
int pitch(const layctx& ctx) { return ctx.charWidth + ctx.gapX; }
// Multiplies before dividing to keep the precision: at 300 dpi, 35 gives 4 pixels and 125 gives
// 15.
int hundredthsToPixels(int hundredths, int dpi) { return hundredths * dpi * 4 / 10000; }

Box unionBox(const rect_record& a, const rect_record& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool anySeparatorMeets(const rect_record* seps, const Box& box) {
  if (seps == nullptr) return false;
  // The list pointer is the ring's sentinel, not a rectangle: walks start at its next and end on
  // coming back to it. The other rings here are walked the same way.
  for (const rect_record* s = seps->next; s != seps; s = s->next) {
    if (intersects(*s, box)) return true;
  }
  return false;
}

short appendGap(layctx* ctx, int left, int top, int right, int bottom) {
  rect_record* g = append_rect(&ctx->gapList);
  if (g == nullptr) return kStatusNoMemory;
  g->left = static_cast<std::int16_t>(left);
  g->top = static_cast<std::int16_t>(top);
  g->right = static_cast<std::int16_t>(right);
  g->bottom = static_cast<std::int16_t>(bottom);
  return kStatusDone;
}

}  // namespace

// Looks from each sufficiently wide text line for its nearest neighbour on either side in the same
// rows and records the white between them as a gap. The raw gaps are then sorted, merged and
// trimmed, in that order. textList must be sorted by top, since the searches stop by position.
short collect_line_gaps(layctx* ctx) {
  rect_record* lines = ctx->textList;
  if (lines == nullptr) return kStatusDone;
  const int ch = ctx->charHeight;
  const int w = tenthsToPixels(8, ctx->page.dpi);
  int g = pitch(*ctx) * layout::parameterTables().layout(23) / 100;
  if (latin(*ctx)) g = g * 200 / 100;
  // A gap must be wider than g and narrower than 30 g: with g = 20, widths 21 to 599 count.
  const long bigG = 30L * g;
  auto rowsOf = [ch](const rect_record& m) {
    const int grow = rectHeight(m) < ch / 2 ? ch / 3 : 0;
    return Box{m.left, m.top - grow, m.right, m.bottom + grow};
  };
  for (rect_record* l = lines->next; l != lines; l = l->next) {
    if (rectWidth(*l) < w) continue;
    const int t = rectHeight(*l) < ch / 2 ? ch / 3 : 0;
    const int top = l->top - t;
    const int bottom = l->bottom + t;
    const rect_record* right = nullptr;
    const rect_record* left = nullptr;
    auto consider = [&](const rect_record* m) {
      if (rectWidth(*m) < w) return;
      const Box rows = rowsOf(*m);
      if (rows.top > bottom || top > rows.bottom) return;
      if (m->left > l->right && (right == nullptr || m->left < right->left)) right = m;
      if (m->right < l->left && (left == nullptr || m->right > left->right)) left = m;
    };
    // Both walks are limited to about three character heights from the line, which keeps the
    // search local on a long page.
    for (const rect_record* m = l->next; m != lines && m->top <= l->bottom + 3 * ch; m = m->next) consider(m);
    for (const rect_record* m = l->prev; m != lines && m->bottom >= l->top - 3 * ch; m = m->prev) consider(m);
    auto add = [&](int gl, int gr, const rect_record* m) -> short {
      const int width = gr - gl + 1;
      if (width <= g || width >= bigG) return kStatusDone;
      // The gap takes the rows the two lines share. If these are fewer than a character's height
      // it is extended downwards: shared rows 100 to 110 with ch = 30 become 100 to 130.
      const int gt = std::max(l->top, m->top);
      int gb = std::min(l->bottom, m->bottom);
      if (gb - gt + 1 < ch) gb = gt + ch;
      return appendGap(ctx, gl, gt, gr, gb);
    };
    // Two lines that are each other's nearest neighbour record the same gap twice; merge_gaps
    // unites the pair afterwards.
    if (right != nullptr && add(l->right + 1, right->left - 1, right) != kStatusDone) return kStatusNoMemory;
    if (left != nullptr && add(left->right + 1, l->left - 1, left) != kStatusDone) return kStatusNoMemory;
  }
  if (ctx->gapList == nullptr) return kStatusDone;
  // An empty ring is released, so that a null gapList stands for no gaps.
  if (layout::ringEmpty(ctx->gapList)) {
    free_rect_list(&ctx->gapList);
    return kStatusDone;
  }
  // merge_gaps stops at the first gap below the one it is growing, which is right only in order of
  // top.
  layout::sortRingStable(ctx->gapList);
  merge_gaps(ctx);
  trim_gaps(ctx, w, g);
  return kStatusDone;
}

namespace layout {

// Unites gaps that meet into one taller gap that is white in both: columns are intersected, rows
// united. Columns 100 to 140 in rows 10 to 40 and columns 120 to 160 in rows 35 to 70 become
// columns 120 to 140 in rows 10 to 70. With stopBelow the ring must be sorted by top.
void mergeMeetingGaps(rect_record* gaps, bool stopBelow) {
  if (gaps == nullptr) return;
  for (rect_record* a = gaps->next; a != gaps; a = a->next) {
    Box r{a->left, a->top, a->right, a->bottom};
    for (rect_record* b = gaps->next; b != gaps && !(stopBelow && b->top > r.bottom); b = b->next) {
      if (b == a || !intersects(*b, r)) continue;
      r = {std::max<int>(r.left, b->left), std::min<int>(r.top, b->top), std::min<int>(r.right, b->right),
           std::max<int>(r.bottom, b->bottom)};
      // The walk continues from the record drop_rect returns, as b itself is gone. r may have
      // grown downwards, so the stop condition now reaches further.
      b = drop_rect(b);
    }
    a->left = static_cast<std::int16_t>(r.left);
    a->top = static_cast<std::int16_t>(r.top);
    a->right = static_cast<std::int16_t>(r.right);
    a->bottom = static_cast<std::int16_t>(r.bottom);
  }
}

}  // namespace layout

short merge_gaps(layctx* ctx) {
  layout::mergeMeetingGaps(ctx->gapList, true);
  return kStatusDone;
}

// Cuts back gaps that text lines run into, and drops those left narrower than smallestGap. Needs
// textList sorted by top, because the inner walk ends at the first line below the gap.
short trim_gaps(layctx* ctx, int minimumLineWidth, int smallestGap) {
  rect_record* gaps = ctx->gapList;
  rect_record* lines = ctx->textList;
  if (gaps == nullptr || lines == nullptr) return kStatusDone;
  const int inside = ctx->charWidth * 70 / 100;
  for (rect_record* gap = gaps->next; gap != gaps; gap = gap->next) {
    bool dropped = false;
    for (const rect_record* l = lines->next; l != lines && l->top <= gap->bottom && !dropped; l = l->next) {
      if (rectWidth(*l) < minimumLineWidth || !intersects(*l, *gap)) continue;
      bool narrowed = false;
      if (l->left < gap->left) {
        if (l->right < gap->right) {
          gap->left = l->right;
        } else {
          gap->right = gap->left;
        }
        narrowed = true;
      } else if (l->right > gap->right) {
        gap->right = l->left;
        narrowed = true;
      } else if (rectWidth(*l) > inside) {
        // A line wholly within the gap closes it if wider than 70% of a character; a narrower one
        // is taken as no obstacle.
        gap->right = gap->left;
        narrowed = true;
      }
      if (narrowed && rectWidth(*gap) < smallestGap) {
        gap = drop_rect(gap);
        // gap now refers to another record, so the walk over the lines must end before it compares
        // anything more with it.
        dropped = true;
      }
    }
  }
  return kStatusDone;
}

// Turns each gap into two upright separators, set in from its left and right edges, and leaves the
// gap ring as it is.
short gaps_to_separators(rect_record* gaps, layctx* ctx) {
  if (gaps == nullptr) return kStatusDone;
  for (const rect_record* g = gaps->next; g != gaps; g = g->next) {
    const int w = rectWidth(*g);
    // Without a character width the gap counts as very wide: the lowest share.
    double p = ctx->charWidth > 0 ? 46 - 6.666666666666667 * w / ctx->charWidth : 20;
    // The inset share falls from 40% at 0.9 character widths to 20% at 3.9. With charWidth 20, a
    // gap from 100 to 139 is 40 wide: p is 32 after the cast, o is 12, and the separators start at
    // 112 and 127.
    p = std::clamp(p, 20.0, 40.0);
    const int o = w * static_cast<int>(p) / 100;
    for (const int x : {g->left + o, g->right - o}) {
      rect_record* s = append_rect(&ctx->sepList);
      if (s == nullptr) return kStatusNoMemory;
      s->left = static_cast<std::int16_t>(x);
      s->right = static_cast<std::int16_t>(x + 1);
      s->top = g->top;
      s->bottom = g->bottom;
      s->label = layout::kKindGapSeparator;
    }
  }
  return kStatusDone;
}

namespace {

void dropSpecksMeeting(layctx* ctx, const rect_record& block) {
  rect_record* specks = ctx->speckList;
  if (specks == nullptr) return;
  // The early stop needs speckList sorted by top.
  for (rect_record* s = specks->next; s != specks && s->top <= block.bottom; s = s->next) {
    if (intersects(*s, block)) s = drop_rect(s);
  }
}

}  // namespace

// Drops blocks too small or too narrow to hold text, together with the specks that meet them.
// Clears extra on every block it visits.
short drop_narrow_blocks(layctx* ctx) {
  rect_record* blocks = ctx->textList;
  if (blocks == nullptr) return kStatusDone;
  const int least = tenthsToPixels(4, ctx->page.dpi);
  for (rect_record* b = blocks->next; b != blocks; b = b->next) {
    b->extra = 0;
    const int n = count_rects(b->outer);
    int widest = 0;
    if (b->outer != nullptr)
      for (const rect_record* l = b->outer->next; l != b->outer; l = l->next) widest = std::max(widest, rectWidth(*l));
    const bool sized = rectWidth(*b) >= least && rectHeight(*b) >= least;
    // A character broken across in two (a thin Mincho 3's bar and bowl) is
    // a block of two lines a figure's size: a lone figure in a form's cell.
    const bool brokenFigure = n == 2 && rectHeight(*b) <= ctx->charHeight &&
                              rectHeight(*b) * 100 >= ctx->charHeight * 60 &&
                              rectWidth(*b) * 100 >= ctx->charWidth * 30;
    // The size test is a must; beyond it one reason suffices: a line at least half a character
    // wide, no lines at all, a broken figure, or a single line in a block up to three characters
    // high.
    const bool stays = sized && (widest >= ctx->charWidth * 50 / 100 || n == 0 || brokenFigure ||
                                 (n == 1 && rectHeight(*b) <= ctx->charHeight * 300 / 100));
    if (stays) continue;
    // The specks go first, while the block's rectangle still exists to compare with.
    dropSpecksMeeting(ctx, *b);
    b = drop_rect(b);
  }
  return kStatusDone;
}

// Keeps the specks near some block and drops the rest, in two passes: a speck far from one block
// may be close to the next, so nothing is dropped until all blocks have marked theirs. Without
// blocks, all specks go.
short drop_far_specks(layctx* ctx) {
  rect_record* specks = ctx->speckList;
  rect_record* blocks = ctx->textList;
  if (specks == nullptr) return kStatusDone;
  layout::sortRingStable(specks);
  for (rect_record* s = specks->next; s != specks; s = s->next) s->label = 0;
  const int dx = pitch(*ctx);
  // The vertical reach is a fifth of the line gap, 6 pixels for a gap of 30, against a full
  // character pitch sideways.
  const int dy = ctx->lineGapH * 20 / 100;
  if (blocks != nullptr) {
    for (const rect_record* b = blocks->next; b != blocks; b = b->next) {
      const Box wide{b->left - dx, b->top - dy, b->right + dx, b->bottom + dy};
      for (rect_record* s = specks->next; s != specks && s->top <= wide.bottom + ctx->lineGapH; s = s->next) {
        if (intersects(*s, wide)) s->label = 1;
      }
    }
  }
  for (rect_record* s = specks->next; s != specks; s = s->next) {
    if (s->label == 0) s = drop_rect(s);
  }
  return kStatusDone;
}

// Picks the line a loose piece belongs to. Latin text is first tested for a stem under the piece,
// then, between two lines, for the shorter joined height; otherwise the nearest component corner
// decides. count must be at least 1, since candidates[0] is the fallback.
rect_record* choose_line_for_piece(const layctx* ctx, const rect_record* piece, rect_record* const* candidates,
                                   int count) {
  const int dpi = ctx->page.dpi;
  const int mx = (piece->left + piece->right) / 2;
  const int my = (piece->top + piece->bottom) / 2;
  if (latin(*ctx)) {
    // An ascender or descender under the piece: the dot of an i or a j.
    const int narrow = tenthsToPixels(13, dpi);
    for (int i = 0; i < count; ++i) {
      const rect_record* line = candidates[i];
      // The piece must lie above the middle of the line. The first component that shares columns
      // with it, is narrow and is clearly taller than wide settles the choice: a stem 4 wide must
      // be at least 7 high.
      if (!(piece->bottom < (line->top + line->bottom) / 2) || line->inner == nullptr) continue;
      for (const rect_record* k = line->inner->next; k != line->inner; k = k->next) {
        if (k->left <= piece->right && piece->left <= k->right && rectWidth(*k) < narrow &&
            rectWidth(*k) * 150 / 100 < rectHeight(*k))
          return candidates[i];
      }
    }
    if (count == 2) {
      const int slack = hundredthsToPixels(35, dpi);
      const int shortest = hundredthsToPixels(125, dpi);
      // A span of 0 means no usable component in that line; the comparison needs both.
      int span[2] = {0, 0};
      for (int i = 0; i < 2; ++i) {
        const rect_record* line = candidates[i];
        if (line->inner == nullptr) continue;
        for (const rect_record* k = line->inner->next; k != line->inner; k = k->next) {
          if (k->left - slack > mx || mx > k->right + slack) continue;
          if (rectHeight(*k) >= shortest)
            span[i] = k->bottom < my ? piece->bottom - k->top + 1 : k->bottom - piece->top + 1;
          // The first component in the piece's column decides for its line, even if it is too low
          // to set a span.
          break;
        }
      }
      if (span[0] != 0 && span[1] != 0) return span[0] < span[1] ? candidates[0] : candidates[1];
    }
  }
  const int rx = pitch(*ctx);
  const int ry = ctx->lineGapH;
  long best = LONG_MAX;
  rect_record* chosen = candidates[0];
  for (int i = 0; i < count; ++i) {
    const rect_record* line = candidates[i];
    if (line->inner == nullptr) continue;
    for (const rect_record* k = line->inner->next; k != line->inner; k = k->next) {
      const int corners[4][2] = {{k->left, k->top}, {k->right, k->top}, {k->left, k->bottom}, {k->right, k->bottom}};
      for (const auto& c : corners) {
        // Corners outside a window of one pitch by one line gap around the piece's centre are
        // ignored. If none is inside, the first candidate stands; on equal distances the earlier
        // one does.
        if (!(mx - rx < c[0] && c[0] < mx + rx && my - ry < c[1] && c[1] < my + ry)) continue;
        const long d = static_cast<long>(c[0] - mx) * (c[0] - mx) + static_cast<long>(c[1] - my) * (c[1] - my);
        if (d < best) {
          best = d;
          chosen = candidates[i];
        }
      }
    }
  }
  return chosen;
}

// Moves specks into the text lines they belong to as components, after drop_far_specks has removed
// the distant ones. Specks without a suitable line stay in speckList.
short hang_specks_on_lines(layctx* ctx) {
  drop_far_specks(ctx);
  rect_record* specks = ctx->speckList;
  rect_record* blocks = ctx->textList;
  if (specks == nullptr || blocks == nullptr) return kStatusDone;
  const int a = layout::parameterTables().layout(31);
  const int x = pitch(*ctx);
  const int lg = ctx->lineGapH;
  const int y = lg * (latin(*ctx) ? 50 : 20) / 100;
  for (rect_record* s = specks->next; s != specks; s = s->next) {
    // The sum is the speck's width plus its height; one below the limit is left alone.
    if (s->right - s->left + s->bottom - s->top + 2 < a) continue;
    int k = 0;
    // k counts the blocks the speck meets. If there are some, lines are sought in those alone;
    // with k = 0 every block is searched.
    for (const rect_record* b = blocks->next; b != blocks; b = b->next) k += intersects(*b, *s) ? 1 : 0;
    rect_record* candidates[layout::kMaxPieceCandidates];
    int n = 0;
    for (rect_record* b = blocks->next; b != blocks; b = b->next) {
      if (k > 0 && !intersects(*b, *s)) continue;
      if (b->outer == nullptr) continue;
      for (rect_record* l = b->outer->next; l != b->outer; l = l->next) {
        // Reaches a full pitch to the right of the line but half a pitch to the left.
        const Box wide{l->left - x / 2, l->top - y, l->right + x, l->bottom + y};
        if (intersects(wide, *s) && !anySeparatorMeets(ctx->sepList, unionBox(*l, *s)) &&
            n < layout::kMaxPieceCandidates)
          candidates[n++] = l;
        // With a single block, lines starting more than a line gap below the speck end the search;
        // this relies on the lines running from top to bottom.
        if (k == 1 && wide.top - s->bottom + 1 > lg) break;
      }
      if (k == 1) break;
    }
    if (n == 0) continue;
    rect_record* line = n == 1 ? candidates[0] : choose_line_for_piece(ctx, s, candidates, n);
    // The union and the preceding speck are taken beforehand, because after adoptChildren s can no
    // longer be relied on to lead through the speck ring.
    const Box grown = unionBox(*line, *s);
    rect_record* before = s->prev;
    // Without a sentinel for the line's components the speck stays a speck.
    if (layout::adoptChildren(line, s) != kStatusDone) return kStatusNoMemory;
    // The line grows at once, so later specks are compared with its enlarged box. The blocks'
    // boxes follow in recompute_blocks at the end.
    layout::uniteInto(*line, grown);
    s = before;
  }
  recompute_blocks(blocks);
  return kStatusDone;
}

namespace {

// No block other than a and b meets `box`.
bool noThirdBlock(const rect_record* blocks, const rect_record* a, const rect_record* b, const Box& box) {
  for (const rect_record* c = blocks->next; c != blocks; c = c->next) {
    if (c != a && c != b && intersects(*c, box)) return false;
  }
  return true;
}

// Moves b's lines into a, widens a to u and removes b, in that order, as b's lines must be taken
// over before it goes. b must not be used afterwards, and a's lines are left for the caller to
// sort.
short joinBlocks(rect_record* a, rect_record* b, const Box& u) {
  if (layout::adoptLines(a, b) != kStatusDone) return kStatusNoMemory;
  layout::uniteInto(*a, u);
  drop_rect(b);
  return kStatusDone;
}

}  // namespace

// Joins blocks that stand side by side with little white between them, unless a tall separator
// lies in that white or the joined box would meet a third block.
short join_close_blocks(layctx* ctx) {
  rect_record* blocks = ctx->textList;
  if (blocks == nullptr) return kStatusDone;
  const int g = pitch(*ctx) * layout::parameterTables().layout(26) / 100;
  for (rect_record* a = blocks->next; a != blocks; a = a->next) {
    for (rect_record* b = blocks->next; b != blocks; b = b->next) {
      if (b == a || a->top > b->bottom || b->top > a->bottom) continue;
      if (!(b->right < a->left || b->left > a->right)) continue;
      // Counts both facing edge columns: a ending at 100 and b starting at 110 give 11, with 9
      // white columns between.
      const int gap = b->left > a->right ? b->left - a->right + 1 : a->left - b->right + 1;
      if (gap >= g) continue;
      if (layout::tallSeparatorMeets(ctx->sepList, layout::facingGap(*a, *b))) continue;
      const Box u = unionBox(*a, *b);
      if (!noThirdBlock(blocks, a, b, u)) continue;
      if (joinBlocks(a, b, u) != kStatusDone) return kStatusNoMemory;
      layout::sortRingStable(a->outer);
      // Starting over is needed because the grown block may now be close to blocks refused
      // earlier. It ends, since every join leaves one block fewer.
      b = blocks;  // partners of A again from the first block
    }
  }
  return kStatusDone;
}

// Joins small blocks to a neighbour in overlapping rows up to four pitches away. It is stopped by
// separators, by other blocks reaching into the surroundings and by large regions.
short join_small_blocks(layctx* ctx) {
  rect_record* blocks = ctx->textList;
  if (blocks == nullptr) return kStatusDone;
  layout::sortRingStable(blocks);
  const int cw = ctx->charWidth;
  const int d = 4 * pitch(*ctx);
  for (rect_record* a = blocks->next; a != blocks; a = a->next) {
    for (rect_record* b = blocks->next; b != blocks && b->top <= a->bottom; b = b->next) {
      if (b == a || b->bottom < a->top) continue;
      // Small means at most three character widths in both directions; the height is measured by
      // the character width too.
      if (rectWidth(*b) > 3 * cw || rectHeight(*b) > 3 * cw) continue;
      if (a->left > b->right + d || b->left > a->right + d) continue;
      const Box u = unionBox(*a, *b);
      if (layout::tallSeparatorMeets(ctx->sepList, u)) continue;
      const Box wide{u.left - cw, u.top - cw, u.right + cw, u.bottom + cw};
      bool reaching = false;
      for (const rect_record* c = blocks->next; c != blocks && !reaching; c = c->next) {
        // A third block blocks the join if it crosses the border of the widened box; one lying
        // wholly inside does not.
        reaching = c != a && c != b && intersects(*c, wide) && !liesInside(*c, wide);
      }
      if (reaching) continue;
      bool region = false;
      if (ctx->largeList != nullptr)
        for (const rect_record* r = ctx->largeList->next; r != ctx->largeList && !region; r = r->next)
          region = intersects(*r, u);
      if (region) continue;
      if (joinBlocks(a, b, u) != kStatusDone) return kStatusNoMemory;
      b = blocks;  // again from the first block
    }
  }
  // Joining disturbs the order of the lines and can move a block's top, so both levels are sorted
  // again once all joins are done.
  for (rect_record* b = blocks->next; b != blocks; b = b->next) layout::sortRingStable(b->outer);
  layout::sortRingStable(blocks);
  return kStatusDone;
}

// Joins lines of the same block that share columns and together are no higher than about one line,
// such as a character row split in two. The caller chooses the separators that keep lines apart.
short join_table_lines(layctx* ctx, const rect_record* separators) {
  rect_record* blocks = ctx->textList;
  if (blocks == nullptr) return kStatusDone;
  const int m = ctx->lineHeight * 125 / 100;
  for (rect_record* block = blocks->next; block != blocks; block = block->next) {
    rect_record* lines = block->outer;
    if (lines == nullptr) continue;
    for (rect_record* a = lines->next; a != lines; a = a->next) {
      for (rect_record* b = lines->next; b != lines; b = b->next) {
        if (b == a || b->right < a->left || a->right < b->left) continue;
        // For a above b this is the joined height: rows 10 to 30 and 35 to 55 give 46, which
        // passes at a line height of 40, where the limit is 50.
        const int span = a->top < b->bottom ? b->bottom - a->top + 1 : a->bottom - b->top + 1;
        if (span > m) continue;
        if (layout::tallSeparatorMeets(separators, layout::facingGap(*a, *b))) continue;
        const Box u = unionBox(*a, *b);
        if (layout::adoptChildren(a, b) != kStatusDone) return kStatusNoMemory;
        layout::uniteInto(*a, u);
        drop_rect(b);
        b = lines;  // the visit starts again from the block's first line
      }
    }
  }
  return kStatusDone;
}

namespace {

// Callers set kind to 0 first and stop on kStatusNoMemory alone; after any other status they go by
// the value in kind.
short judge(const layctx* ctx, const rect_record& r, short* kind) {
  const Rect16 rect = layout::rectOf(r);
  return layout::stepServices().classifyRegion(kind, &ctx->page, &rect);
}

}  // namespace

// Sets area to the box around the blocks of plausible text size, then has the doubtful blocks
// classified and drops the figures among them. The area is not narrowed again after those drops.
short find_text_box(layctx* ctx, Rect16* area) {
  rect_record* blocks = ctx->textList;
  if (layout::ringEmpty(blocks)) return kStatusDone;  // no block: the area stays as it is
  const int cw = ctx->charWidth;
  const int lh = ctx->lineHeight;
  Box box{0, 0, 0, 0};
  bool any = false;
  for (const rect_record* b = blocks->next; b != blocks; b = b->next) {
    const int w = rectWidth(*b);
    const int h = rectHeight(*b);
    const bool tall = w < h;
    // Blocks no higher than half a line, or upright and no wider than half a character, would
    // stretch the box without being text, so they are passed over.
    if ((tall && w < cw * 50 / 100 && h > 3 * lh) || (!tall && h <= lh / 2) || (tall && w <= cw * 50 / 100)) continue;
    if (!any) {
      box = {b->left, b->top, b->right, b->bottom};
      any = true;
    } else {
      layout::uniteInto(box, *b);
    }
  }
  // Left and right both 0 are read as no block having counted; the last block in the ring then
  // supplies the box.
  if (box.left == 0 && box.right == 0) {
    const rect_record* last = blocks->prev;
    box = {last->left, last->top, last->right, last->bottom};
  }
  *area = Rect16{static_cast<std::int16_t>(box.left), static_cast<std::int16_t>(box.top),
                 static_cast<std::int16_t>(box.right), static_cast<std::int16_t>(box.bottom)};
  const int higher = layout::parameterTables().layout(32);
  for (rect_record* b = blocks->next; b != blocks; b = b->next) {
    const int w = rectWidth(*b);
    const int h = rectHeight(*b);
    const bool flat = h <= w && h < lh / 3;
    const bool thin = w < h && w < cw / 3;
    // A block that meets the box, is neither flat nor thin, exceeds the height limit and is not a
    // narrow strip over ten times as high as wide is kept without the classifier.
    if (intersects(*b, box) && !flat && !thin && h > higher && (w >= h || w >= 3 * cw || h <= 10 * w)) continue;
    short kind = 0;
    if (judge(ctx, *b, &kind) == kStatusNoMemory) return kStatusNoMemory;
    if (kind == layout::kKindFigure) b = drop_rect(b);
  }
  return kStatusDone;
}

short drop_speckled_lines(layctx* ctx) {
  rect_record* blocks = ctx->textList;
  if (blocks == nullptr) return kStatusDone;
  const int small = layout::parameterTables().layout(5);
  const int dpi = ctx->page.dpi;
  const int low = tenthsToPixels(4, dpi);
  const int narrow = tenthsToPixels(8, dpi);
  const int p = pitch(*ctx);
  for (rect_record* b = blocks->next; b != blocks; b = b->next) {
    if (b->outer == nullptr) continue;
    for (rect_record* l = b->outer->next; l != b->outer; l = l->next) {
      const int n = std::max(1, p > 0 ? rectWidth(*l) / p : 1);
      int dots = 0;
      if (l->inner != nullptr)
        for (const rect_record* k = l->inner->next; k != l->inner; k = k->next)
          dots += rectWidth(*k) <= small && rectHeight(*k) <= small ? 1 : 0;
      if (dots > 5 * n || (rectHeight(*l) <= low && rectWidth(*l) < narrow)) l = drop_rect(l);
    }
  }
  // Block boxes still cover the removed lines until they are recomputed.
  recompute_blocks(blocks);
  return kStatusDone;
}

short drop_thin_figure_lines(layctx* ctx) {
  rect_record* blocks = ctx->textList;
  if (blocks == nullptr) return kStatusDone;
  const int thin = layout::parameterTables().layout(5);
  for (rect_record* b = blocks->next; b != blocks; b = b->next) {
    if (b->outer == nullptr) continue;
    for (rect_record* l = b->outer->next; l != b->outer; l = l->next) {
      // Lines that reach the limit both ways are kept unjudged; the classifier sees just those
      // thin in at least one direction.
      if (rectWidth(*l) >= thin && rectHeight(*l) >= thin) continue;
      short kind = 0;
      if (judge(ctx, *l, &kind) == kStatusNoMemory) return kStatusNoMemory;
      if (kind == layout::kKindFigure) l = drop_rect(l);
    }
  }
  recompute_blocks(blocks);
  return kStatusDone;
}

short drop_flat_lines(layctx* ctx) {
  rect_record* blocks = ctx->textList;
  if (blocks == nullptr) return kStatusDone;
  const int flat = mmToPixels(1, ctx->page.dpi);
  for (rect_record* b = blocks->next; b != blocks; b = b->next) {
    if (b->outer == nullptr) continue;
    for (rect_record* l = b->outer->next; l != b->outer; l = l->next) {
      // A line without a component ring cannot be judged by its components and stays. One whose
      // ring is empty goes, as nothing in it is high enough.
      if (l->inner == nullptr) continue;
      bool high = false;
      for (const rect_record* k = l->inner->next; k != l->inner && !high; k = k->next) high = rectHeight(*k) > flat;
      if (!high) l = drop_rect(l);
    }
  }
  recompute_blocks(blocks);
  return kStatusDone;
}

// Marks the blocks lying within a large region, with half a line height of tolerance, then drops
// the marked ones that prove to be figures. Regions labelled 11 do not count.
short drop_blocks_in_figures(layctx* ctx) {
  rect_record* blocks = ctx->textList;
  if (blocks == nullptr) return kStatusDone;
  const int e = ctx->lineHeight / 2;
  rect_record* regions = ctx->largeList;
  for (rect_record* b = blocks->next; b != blocks; b = b->next) {
    // Cleared even without regions, so that a label left from an earlier step cannot send the
    // block into the second pass.
    b->label = 0;
    if (regions == nullptr) continue;
    for (const rect_record* r = regions->next; r != regions; r = r->next) {
      if (r->label == 11) continue;
      if (r->top - e <= b->top && b->bottom <= r->bottom + e && r->left - e <= b->left && b->right <= r->right + e) {
        b->label = 1;
        break;
      }
    }
  }
  for (rect_record* b = blocks->next; b != blocks; b = b->next) {
    if (b->label != 1) continue;
    short kind = 0;
    // With a line height of 40, e is 20: a block up to 20 wide is dropped outright. A wider one is
    // judged when over 20 high and dropped when under 20; at exactly 20, kind stays 0 and the
    // block remains.
    if (rectWidth(*b) <= e) {
      kind = layout::kKindFigure;
    } else if (rectHeight(*b) > e) {
      if (judge(ctx, *b, &kind) == kStatusNoMemory) return kStatusNoMemory;
    } else if (rectHeight(*b) < e) {
      kind = layout::kKindFigure;
    }
    if (kind == layout::kKindFigure) b = drop_rect(b);
  }
  return kStatusDone;
}
