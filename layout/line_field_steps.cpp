// Dotted and ruled lines of an area; see line_field_steps.h.
#include "layout/line_field_steps.h"

#include "layout/component_steps.h"
#include "layout/field_rings.h"
#include "layout/keisen_lists.h"
#include "layout/layout_status.h"
#include "layout/parameter_tables.h"
#include "layout/rect_rings.h"
#include "layout/ring.h"
#include "layout/step_support.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using layout::Box;
using layout::intersects;
using layout::kStatusDone;
using layout::kStatusNoMemory;
using layout::mmToPixels;
using layout::rectHeight;
using layout::rectWidth;
using layout::tenthsToPixels;

namespace {

// The marks change sense between steps. In chainDots kUnused is a dot that no run has taken yet;
// in dropDots it is a dot that belongs to a line and has to leave the lists.
constexpr short kUnused = 1;
constexpr short kUsed = -1;

// Direction 0 gives the order by top edge that the early exit in dropDots relies on; any other
// direction sorts from the rightmost edge leftwards.
void sortByTopOrRight(rect_record* head, short direction) {
  if (direction == 0) {
    sort_rects_by_top(head);
  } else {
    layout::ringSortDescending(head, [](const rect_record& r) { return r.right; });
  }
}

// Only the edges are compared, since a dot is a copy of a component and its label has been changed
// since.
bool sameRect(const rect_record& a, const rect_record& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// One direction of the dotted-line search: along = the line's direction.
template <bool Horizontal>
short chainDots(rect_record** lines, rect_record* dots, int reach, int largestGap, int shortest) {
  if (dots == nullptr) return kStatusDone;
  auto start = [](const auto& r) -> int { return Horizontal ? r.left : r.top; };
  auto end = [](const auto& r) -> int { return Horizontal ? r.right : r.bottom; };
  auto acrossStart = [](const auto& r) -> int { return Horizontal ? r.top : r.left; };
  auto acrossEnd = [](const auto& r) -> int { return Horizontal ? r.bottom : r.right; };
  // The order by start is what allows the inner loop below to stop at the first gap that is too
  // wide.
  if (Horizontal) {
    sort_rects_by_left(dots);
  } else {
    sort_rects_by_top(dots);
  }
  for (rect_record* d = dots->next; d != dots; d = d->next) d->label = kUnused;
  // Each dot not yet taken opens a run, which grows over the later dots in a single pass.
  for (rect_record* d = dots->next; d != dots; d = d->next) {
    if (d->label != kUnused) continue;
    Box run{d->left, d->top, d->right, d->bottom};
    d->label = kUsed;
    for (rect_record* e = d->next; e != dots; e = e->next) {
      // Later dots start no earlier than this one, so none of them can close the gap either. With
      // a run ending at 100 and a largest gap of 20, a dot starting at 120 gives 21 and ends the
      // run.
      if (start(*e) - end(run) + 1 > largestGap) break;
      if (e->label != kUnused) continue;
      // The test is against the box of the whole run, which widens with each dot taken in, so a
      // slightly slanting row of dots can still be followed. The gap has to satisfy `reach` as
      // well as `largestGap`.
      const bool across = acrossStart(*e) <= acrossEnd(run) && acrossStart(run) <= acrossEnd(*e);
      const bool within = start(run) - reach <= end(*e) && start(*e) <= end(run) + reach;
      if (across && within) {
        layout::uniteInto(run, *e);
        e->label = kUsed;
      }
    }
    // The length must exceed `shortest`: with 50, a run from 0 to 49 is discarded and one from 0
    // to 50 is kept. Dots of a discarded run stay marked as used and do not open another one.
    if (end(run) - start(run) + 1 > shortest &&
        layout::appendBox(lines, run, Horizontal ? layout::kKindWideSeparator : layout::kKindTallSeparator) == nullptr)
      return kStatusNoMemory;
  }
  return kStatusDone;
}

template <bool Horizontal>
short dropDots(const rect_record* lines, layctx* ctx, rect_record* dots, int widening, int largestDot,
               short direction) {
  if (lines == nullptr || dots == nullptr) return kStatusDone;
  // A dot's size across the line.
  auto thickness = [](const rect_record& r) { return Horizontal ? rectHeight(r) : rectWidth(r); };
  // Both directions share one list of lines, so those of the other direction are passed over here.
  const short skippedKind = Horizontal ? layout::kKindTallSeparator : layout::kKindWideSeparator;
  sortByTopOrRight(dots, direction);
  sortByTopOrRight(ctx->textList, direction);
  sortByTopOrRight(ctx->speckList, direction);
  // This wipes the marks left by chainDots, which would otherwise be read as membership of a line.
  for (rect_record* d = dots->next; d != dots; d = d->next) d->label = kUsed;
  for (const rect_record* l = lines->next; l != lines; l = l->next) {
    if (l->label == skippedKind) continue;
    // The zone is widened along the line only, to take in dots just past its ends; across it, the
    // line's own box is the limit.
    const Box zone = Horizontal ? Box{l->left - widening, l->top, l->right + widening, l->bottom}
                                : Box{l->left, l->top - widening, l->right, l->bottom + widening};
    for (rect_record* d = dots->next; d != dots; d = d->next) {
      if (thickness(*d) <= largestDot && intersects(*d, zone)) d->label = kUnused;
    }
    if (rect_record* text = ctx->textList; text != nullptr) {
      for (rect_record* c = text->next; c != text; c = c->next) {
        // In order of top edge, nothing after this component can reach the zone. In the other
        // order no such conclusion holds, and the whole list is searched.
        if (direction == 0 && c->top > zone.bottom + widening) break;
        // The walk resumes from the record that drop_rect returns, because the dropped one can no
        // longer be followed.
        if (thickness(*c) <= largestDot && intersects(*c, zone)) c = drop_rect(c);
      }
    }
  }
  // The marked dots are the line's own pieces: they leave the lists.
  for (rect_record* d = dots->next; d != dots; d = d->next) {
    if (d->label != kUnused) continue;
    // The dots are copies, so the originals are found again by their boxes. Every component with
    // an identical box goes, not just the first.
    for (rect_record* list : {ctx->speckList, ctx->textList}) {
      if (list == nullptr) continue;
      for (rect_record* c = list->next; c != list; c = c->next) {
        if (sameRect(*c, *d)) c = drop_rect(c);
      }
    }
  }
  return kStatusDone;
}

}  // namespace

// Candidates are copied so that chaining can sort and relabel them without disturbing the area's
// own lists. On a failed allocation the copies made so far stay in `out` for the caller to free.
short collect_dot_candidates(layctx* ctx, rect_record** out, short limitX, short limitY) {
  for (rect_record* list : {ctx->textList, ctx->speckList}) {
    if (list == nullptr) continue;
    const bool all = list == ctx->speckList;
    for (const rect_record* r = list->next; r != list; r = r->next) {
      // A text component must be below both limits to count as a dot, while specks are taken
      // whatever their size.
      if (!all && (rectWidth(*r) >= limitX || rectHeight(*r) >= limitY)) continue;
      rect_record* dot = append_rect(out);
      if (dot == nullptr) return kStatusNoMemory;
      dot->left = r->left;
      dot->top = r->top;
      dot->right = r->right;
      dot->bottom = r->bottom;
      dot->label = 1;
    }
  }
  return kStatusDone;
}

short chain_dots_horizontal(rect_record** lines, rect_record* dots, short reach, short largestGap, short shortest) {
  return chainDots<true>(lines, dots, reach, largestGap, shortest);
}

short chain_dots_vertical(rect_record** lines, rect_record* dots, short reach, short largestGap, short shortest) {
  return chainDots<false>(lines, dots, reach, largestGap, shortest);
}

short add_dotted_line_fields(const rect_record* lines, userfld** lineFields) {
  if (lines != nullptr) {
    for (const rect_record* l = lines->next; l != lines; l = l->next) {
      userfld* f = append_fld(lineFields);
      if (f == nullptr) return kStatusNoMemory;
      f->left = l->left;
      f->top = l->top;
      f->right = l->right;
      f->bottom = l->bottom;
      f->params.setByte(ParamBlock::kFieldKind, layout::kFieldDottedLine);
    }
  }
  if (*lineFields != nullptr) {
    // Numbering covers the whole list from 1, so fields that were there before the call are
    // renumbered too.
    short number = 1;
    for (userfld* f = (*lineFields)->next; f != *lineFields; f = f->next) f->number = number++;
  }
  return kStatusDone;
}

short drop_dots_of_hlines(const rect_record* lines, layctx* ctx, rect_record* dots, short widening, short largestDot,
                          short direction) {
  return dropDots<true>(lines, ctx, dots, widening, largestDot, direction);
}

short drop_dots_of_vlines(const rect_record* lines, layctx* ctx, rect_record* dots, short widening, short largestDot,
                          short direction) {
  return dropDots<false>(lines, ctx, dots, widening, largestDot, direction);
}

short find_dotted_lines(layctx* ctx, userfld** lineFields) {
  const bool horizontal = ctx->params.byte(ParamBlock::kHorizontalRules) == 1;
  const bool vertical = ctx->params.byte(ParamBlock::kVerticalRules) == 1;
  if (!horizontal && !vertical) return kStatusDone;
  const auto& p = layout::parameterTables().layout;
  const short direction = ctx->params.byte(ParamBlock::kDirection);
  rect_record* dotsH = nullptr;
  rect_record* dotsV = nullptr;
  rect_record* lines = nullptr;
  // The steps sit in a lambda so that each early return still passes through the three frees
  // below.
  auto run = [&]() -> short {
    if (horizontal) {
      if (collect_dot_candidates(ctx, &dotsH, p(13), p(14)) != kStatusDone) return kStatusNoMemory;
      if (chain_dots_horizontal(&lines, dotsH, p(15), p(16), p(17)) != kStatusDone) return kStatusNoMemory;
    }
    if (vertical) {
      // The two size limits change places for vertical lines. Candidates are collected again from
      // the untouched lists, as dropping starts only after both searches; a dot where two lines
      // cross can therefore serve in both.
      if (collect_dot_candidates(ctx, &dotsV, p(14), p(13)) != kStatusDone) return kStatusNoMemory;
      if (chain_dots_vertical(&lines, dotsV, p(18), p(19), p(20)) != kStatusDone) return kStatusNoMemory;
    }
    // Fields are made and dots dropped while `lines` still holds the lines; moving them to the
    // separators has to come last.
    if (add_dotted_line_fields(lines, lineFields) != kStatusDone) return kStatusNoMemory;
    if (horizontal) drop_dots_of_hlines(lines, ctx, dotsH, p(21), p(22), direction);
    if (vertical) drop_dots_of_vlines(lines, ctx, dotsV, p(21), p(22), direction);
    return move_rect_list(&lines, &ctx->sepList);
  };
  const short status = run();
  free_rect_list(&dotsH);
  free_rect_list(&dotsV);
  free_rect_list(&lines);
  return status;
}

// Only the coordinates are copied, not the valid flag, so mark_all_keisen has to follow before the
// steps below can be relied on to see the lines. A null source list counts as success and adds
// nothing. On failure the lines already copied remain in `local`.
short copy_keisen_lists(const KeisenPair* library, KeisenPair* local) {
  auto copy = [](const Keisen* from, Keisen** to) {
    if (from == nullptr) return true;
    for (const Keisen* k = from->next; k != from; k = k->next) {
      Keisen* line = append_hline(to);
      if (line == nullptr) return false;
      line->a = k->a;
      line->b = k->b;
      line->c = k->c;
    }
    return true;
  };
  if (!copy(library->horizontal, &local->horizontal) || !copy(library->vertical, &local->vertical)) {
    return kStatusNoMemory;
  }
  return kStatusDone;
}

// This puts every line in play: the later steps pass over any line whose flag is not 1.
short mark_all_keisen(KeisenPair* pair) {
  for (Keisen* head : {pair->horizontal, pair->vertical}) {
    if (head == nullptr) continue;
    for (Keisen* k = head->next; k != head; k = k->next) k->valid = 1;
  }
  return kStatusDone;
}

void free_keisen_pair(KeisenPair* pair) {
  free_hline_list(&pair->horizontal);
  free_vline_list(&pair->vertical);
}

namespace {

// Horizontal line: a = left end, b = right end, c = row.
// Vertical line: a = column, b = upper end, c = lower end.
bool hlineMeets(const Keisen& h, const Rect16& area) {
  // Both ends are inclusive, so a line that only touches the area's edge still meets it.
  return area.left <= h.b && h.a <= area.right && area.top <= h.c && h.c <= area.bottom;
}
bool vlineMeets(const Keisen& v, const Rect16& area) {
  return area.left <= v.a && v.a <= area.right && area.top <= v.c && v.b <= area.bottom;
}

// The flag is read as each line is reached, so a visitor may clear it on the current line without
// upsetting the walk.
template <typename Visit>
void forKept(Keisen* head, Visit visit) {
  if (head == nullptr) return;
  for (Keisen* k = head->next; k != head; k = k->next) {
    if (k->valid == 1) visit(*k);
  }
}

// Lines are only flagged out, never unlinked; their records stay in the pair until
// free_keisen_pair.
void dropLinesOutside(KeisenPair* pair, const Rect16& area) {
  forKept(pair->horizontal, [&](Keisen& h) {
    if (!hlineMeets(h, area)) h.valid = 0;
  });
  forKept(pair->vertical, [&](Keisen& v) {
    if (!vlineMeets(v, area)) v.valid = 0;
  });
}

// An underline ends where the word ends and runs just below it.
template <typename R>
bool underlines(const Keisen& h, const R& r, int endSlack, int rowSlack) {
  // The limits are exclusive, so an end slack of 16 allows 15 pixels of difference. Distances are
  // absolute, which also admits a line slightly above the bottom of the box.
  return std::abs(h.a - r.left) < endSlack && std::abs(h.b - r.right) < endSlack &&
         std::abs(h.c - r.bottom) < rowSlack;
}

// The end of a broken rule past its last gap meets the rule across it at
// the table's corner as one piece bent there (an L): each leg as long as
// the other is, it is thin in neither direction and passes for text; its
// box reaches over the corner cell's last digits, which are then dropped
// as its inner parts or merged with it and lost with it. All its ink lies
// on the lines of the rules it runs on from (`near` pixels either side of
// their middles, `reach` past their ends) but for that of the other pieces
// its box holds and a speck or two of dust.
bool rule_end(const rect_record& c, const rect_record* text, const KeisenPair& rules, const ImageDesc& page, int near,
              int reach) {
  // Only rules that come near this component are gathered, by row for horizontal ones and by
  // column for vertical ones.
  std::vector<int> rows, columns;
  forKept(rules.horizontal, [&](Keisen& h) {
    if (h.c >= c.top - near && h.c <= c.bottom + near && h.a - reach <= c.right && h.b + reach >= c.left)
      rows.push_back(h.c);
  });
  forKept(rules.vertical, [&](Keisen& v) {
    if (v.a >= c.left - near && v.a <= c.right + near && v.b - reach <= c.bottom && v.c + reach >= c.top)
      columns.push_back(v.a);
  });
  // With no rule close by the answer is known, and the pixel scan is avoided.
  if (rows.empty() && columns.empty()) return false;
  std::vector<const rect_record*> inside;
  // Boxes that merely overlap count too. Ink inside them is left out of both totals below, so
  // neighbouring digits do not speak against the piece.
  for (const rect_record* o = text->next; o != text; o = o->next)
    if (o != &c && intersects(*o, c)) inside.push_back(o);
  const auto others = [&](int x, int y) {
    const Box pixel{x, y, x, y};
    return std::any_of(inside.begin(), inside.end(), [&](const rect_record* o) { return intersects(*o, pixel); });
  };
  const auto onALine = [&](int x, int y) {
    return std::any_of(rows.begin(), rows.end(), [&](int r) { return std::abs(y - r) <= near; }) ||
           std::any_of(columns.begin(), columns.end(), [&](int col) { return std::abs(x - col) <= near; });
  };
  long ink = 0, off = 0;
  // The scan is clipped to the page, since a component's box may not index outside the bitmap.
  for (int y = std::max<int>(c.top, 0); y <= std::min<int>(c.bottom, page.height - 1); ++y) {
    const std::uint8_t* row = page.bits + static_cast<std::size_t>(y) * page.bytesPerRow;
    for (int x = std::max<int>(c.left, 0); x <= std::min<int>(c.right, page.widthPixels() - 1); ++x) {
      // Pixels are one bit each with the leftmost in the high bit: x = 10 is byte 1, shifted right
      // by 5. A set bit is ink.
      if (((row[x >> 3] >> (7 - (x & 7))) & 1) == 0 || others(x, y)) continue;
      ++ink;
      if (!onALine(x, y)) ++off;
    }
  }
  // At most one pixel in fifty may lie off the rules: 400 pixels of ink allow 8. A piece whose ink
  // all falls in other boxes has nothing to judge and is kept.
  return ink > 0 && off * 50 <= ink;
}

}  // namespace

short is_solid_hline(const Keisen* line, const ImageDesc* page) {
  if (page == nullptr || page->bits == nullptr) return 0;
  const int left = std::max<int>(line->a, 0);
  const int right = std::min<int>(line->b, page->widthPixels() - 1);
  if (left > right) return 0;
  // The length is that of the whole line, not of the part on the page, so pixels beyond the edge
  // count as white.
  const int length = line->b - line->a + 1;
  // Two rows either side of the found row are tried, and one solid row is enough.
  for (int y = std::max(line->c - 2, 0); y <= std::min(line->c + 2, page->height - 1); ++y) {
    const std::uint8_t* row = page->bits + static_cast<std::size_t>(y) * page->bytesPerRow;
    int black = 0;
    for (int x = left; x <= right; ++x) black += (row[x >> 3] >> (7 - (x & 7))) & 1;
    // More than 95 per cent must be black: a line of 200 pixels needs 191, as 190 only equals the
    // limit.
    if (black * 100L > length * 95L) return 1;
  }
  return 0;
}

short find_underlines(KeisenPair* pair, layctx* ctx, const Rect16* area) {
  dropLinesOutside(pair, *area);
  const int dpi = ctx->page.dpi;
  const int endSlack = mmToPixels(1, dpi);
  const int rowSlack = tenthsToPixels(8, dpi);
  if (rect_record* text = ctx->textList; text != nullptr) {
    for (rect_record* c = text->next; c != text; c = c->next) {
      // A line claimed here loses its flag, so no later component or region can claim it. One
      // component may claim several lines, such as a double underline.
      forKept(pair->horizontal, [&](Keisen& h) {
        if (underlines(h, *c, endSlack, rowSlack) && is_solid_hline(&h, &ctx->page)) {
          c->extra = 1;
          h.valid = 0;
        }
      });
    }
  }
  if (rect_record* regions = ctx->largeList; regions != nullptr) {
    for (rect_record* r = regions->next; r != regions; r = r->next) {
      // Regions of up to two character heights can be an underlined word that was joined to its
      // line; taller ones are left alone.
      if (r->label != layout::kKindRegion || rectHeight(*r) > 2 * ctx->charHeight) continue;
      Keisen* under = nullptr;
      forKept(pair->horizontal, [&](Keisen& h) {
        // Only the first matching line is taken, unlike for the components above.
        if (under == nullptr && underlines(h, *r, endSlack, rowSlack) && is_solid_hline(&h, &ctx->page)) under = &h;
      });
      if (under == nullptr) continue;
      // The record is obtained before the line's flag is cleared, so a failure here leaves both
      // line and region as they were.
      rect_record* word = append_rect(&ctx->textList);
      if (word == nullptr) return kStatusNoMemory;
      under->valid = 0;
      word->left = r->left;
      word->top = r->top;
      word->right = r->right;
      word->bottom = r->bottom;
      word->extra = 1;
      // The word now lives in the text list; leaving the region as well would have it handled
      // twice.
      r = drop_rect(r);
    }
  }
  // Words taken from regions were added without regard to position, so the order by top has to be
  // restored.
  sort_rects_by_top(ctx->textList);
  return kStatusDone;
}

short drop_keisen_outside_area(KeisenPair* pair, layctx* /*ctx*/, const Rect16* area) {
  dropLinesOutside(pair, *area);
  return kStatusDone;
}

short drop_components_on_keisen(KeisenPair* pair, layctx* ctx, const Rect16* area) {
  const bool table = ctx->areaMode();
  // In area mode, text may cover up to 40 per cent of a line before the line is rejected,
  // otherwise 8 per cent: 400 or 80 pixels on a line of 1000.
  const int share = table ? 40 : 8;
  return check_rules_against_text(pair, ctx, area, RuleCheck{share, share, true});
}

// Each line is weighed against the text it crosses. Either the line loses its flag and the text
// stays, or the line stays and thin components on it may be dropped as its own ink.
short check_rules_against_text(KeisenPair* pair, layctx* ctx, const Rect16* area, const RuleCheck& check) {
  const int dpi = ctx->page.dpi;
  const int textLeast = tenthsToPixels(8, dpi);
  const int inkMost = mmToPixels(1, dpi);
  const bool table = ctx->areaMode();
  // In area mode a line of 50 mm or more is accepted unweighed. The other limit is five metres, so
  // on ordinary pages every line is weighed.
  const int longLine = mmToPixels(table ? 50 : 5000, dpi);
  dropLinesOutside(pair, *area);
  // Clipping follows the removal of outside lines, so a clipped line cannot end before it starts.
  // It alters the pair itself, and later steps see the shortened lines.
  forKept(pair->horizontal, [&](Keisen& h) {
    h.a = std::max(h.a, area->left);
    h.b = std::min(h.b, area->right);
  });
  forKept(pair->vertical, [&](Keisen& v) {
    v.b = std::max(v.b, area->top);
    v.c = std::min(v.c, area->bottom);
  });

  // One line against the components along it; Across = the components'
  // size across the line, Along = along it.
  auto judge = [&](Keisen& line, const Box& band, int length, int share, auto across, auto along) {
    rect_record* text = ctx->textList;
    // Only components at most 1 mm across the line are taken for its ink; larger ones that touch
    // the band survive.
    auto dropInk = [&] {
      if (text == nullptr) return;
      for (rect_record* c = text->next; c != text; c = c->next) {
        if (across(*c) <= inkMost && intersects(*c, band)) c = drop_rect(c);
      }
    };
    if (length >= longLine) {
      dropInk();
      return;
    }
    long covered = 0;
    bool any = false;
    if (text != nullptr) {
      for (const rect_record* c = text->next; c != text; c = c->next) {
        // Text starts at 0.8 mm across, so a component between that and 1 mm counts as text here
        // and can still be dropped as ink if the line is kept. Its full length is added, even
        // where it runs past the line.
        if (across(*c) >= textLeast && intersects(*c, band)) {
          covered += along(*c);
          any = true;
        }
      }
    }
    // For a length of 300 and a share of 8 the limit is 24, so 25 covered pixels reject the line.
    if (any && covered > static_cast<long>(length) * share / 100) {
      line.valid = 0;  // a stroke through text, not a rule
    } else if (any || check.dropInkWhenUncrossed) {
      dropInk();
    }
  };
  auto height = [](const rect_record& r) { return rectHeight(r); };
  auto width = [](const rect_record& r) { return rectWidth(r); };
  // Horizontal lines go first, and the ink they drop is gone when the vertical ones add up their
  // cover. The band is the line's own row and one pixel either side.
  forKept(pair->horizontal, [&](Keisen& h) {
    judge(h, Box{h.a, h.c - 1, h.b, h.c + 1}, h.b - h.a + 1, check.horizontalShare, height, width);
  });
  forKept(pair->vertical, [&](Keisen& v) {
    judge(v, Box{v.a - 1, v.b, v.a + 1, v.c}, v.c - v.b + 1, check.verticalShare, width, height);
  });
  return kStatusDone;
}

// Without page bits or rules there is nothing to compare the ink with, and the text list is left
// as it is.
short drop_rule_ends(layctx* ctx, const KeisenPair* rules) {
  rect_record* text = ctx->textList;
  if (text == nullptr || ctx->page.bits == nullptr || (rules->horizontal == nullptr && rules->vertical == nullptr))
    return kStatusDone;
  // A rule's found end falls short of its last ink by the gap and the byte
  // a run ends on.
  const int near = tenthsToPixels(5, ctx->page.dpi), reach = mmToPixels(2, ctx->page.dpi);
  // rule_end looks at the list as it stands, so a piece already dropped no longer hides ink it
  // shared with a later one.
  for (rect_record* c = text->next; c != text; c = c->next)
    if (rule_end(*c, text, *rules, ctx->page, near, reach)) c = drop_rect(c);
  return kStatusDone;
}

// Each kept line becomes a box two pixels thick, starting at its own row or column.
short keisen_to_separators(const KeisenPair* pair, layctx* ctx) {
  auto add = [ctx](int l, int t, int r, int b, short kind) {
    return layout::appendBox(&ctx->sepList, Box{l, t, r, b}, kind) != nullptr;
  };
  // After a failed append the walks run on but add nothing more; separators added before it stay
  // in the list.
  bool ok = true;
  forKept(pair->horizontal, [&](Keisen& h) {
    ok = ok && add(h.a, h.c, h.b, h.c + 1, layout::kKindWideSeparator);
  });
  forKept(pair->vertical, [&](Keisen& v) {
    ok = ok && add(v.a, v.b, v.a + 1, v.c, layout::kKindTallSeparator);
  });
  return ok ? kStatusDone : kStatusNoMemory;
}

namespace {

// Merges separators of one kind that come within `along` of each other
// along their direction and `across` across it, into a band three pixels
// thick at the middle of their union.
void mergeSeparatorsOfKind(rect_record* head, short kind, int slackX, int slackY) {
  for (rect_record* a = head->next; a != head; a = a->next) {
    if (a->label != kind) continue;
    for (rect_record* b = head->next; b != head; b = b->next) {
      if (b == a || b->label != kind) continue;
      // The comparisons are exclusive: with a slack of 10, a right edge at 100 joins a left edge
      // at 109 but not one at 110.
      if (a->left - slackX < b->right && b->left < a->right + slackX && a->top - slackY < b->bottom &&
          b->top < a->bottom + slackY) {
        layout::uniteInto(*a, *b);
        if (kind == layout::kKindWideSeparator) {
          // The middle is stored first and the bottom derived from it: a union from 100 to 105
          // becomes 102 to 104. Without this, repeated merging would thicken the band until it
          // caught unrelated lines.
          a->top = static_cast<std::int16_t>((a->top + a->bottom) / 2);
          a->bottom = static_cast<std::int16_t>(a->top + 2);
        } else {
          a->left = static_cast<std::int16_t>((a->left + a->right) / 2);
          a->right = static_cast<std::int16_t>(a->left + 2);
        }
        drop_rect(b);
        // The merged separator may now reach ones already passed over, hence the restart. Each
        // merge removes a record, so the restarts come to an end.
        a = head;  // start again from the first separator
        break;
      }
    }
  }
}

}  // namespace

// The larger slack runs along the separator and the smaller across it, so the pair changes places
// between the kinds. Separators of different kinds are not merged, which keeps crossings intact.
short merge_separators(layctx* ctx) {
  if (ctx->sepList == nullptr) return kStatusDone;
  const int dpi = ctx->page.dpi;
  mergeSeparatorsOfKind(ctx->sepList, layout::kKindWideSeparator, mmToPixels(3, dpi), mmToPixels(2, dpi));
  mergeSeparatorsOfKind(ctx->sepList, layout::kKindTallSeparator, mmToPixels(2, dpi), mmToPixels(3, dpi));
  return kStatusDone;
}

short drop_pieces_along_separators(layctx* ctx) {
  rect_record* seps = ctx->sepList;
  rect_record* text = ctx->textList;
  if (seps == nullptr || text == nullptr) return kStatusDone;
  const auto& p = layout::parameterTables().layout;
  const int dpi = ctx->page.dpi;
  const int longest = mmToPixels(30, dpi);
  const int atEnds = mmToPixels(1, dpi);
  for (const rect_record* s = seps->next; s != seps; s = s->next) {
    // The direction comes from the shape of the box, not from the label; a square box is treated
    // as wide.
    const bool tall = rectHeight(*s) > rectWidth(*s);
    // Separators shorter than 30 mm are passed over, so thin characters next to a short stroke are
    // kept.
    if ((tall ? rectHeight(*s) : rectWidth(*s)) < longest) continue;
    // The reach across the separator comes from the parameter table, while at its ends it is fixed
    // at 1 mm.
    const Box zone = tall ? Box{s->left - p(39), s->top - atEnds, s->right + p(39), s->bottom + atEnds}
                          : Box{s->left - atEnds, s->top - p(41), s->right + atEnds, s->bottom + p(41)};
    for (rect_record* c = text->next; c != text; c = c->next) {
      // Thinness is measured across the separator only; a thin piece goes however long it is.
      const bool thin = tall ? rectWidth(*c) < p(38) : rectHeight(*c) < p(40);
      if (thin && intersects(*c, zone)) c = drop_rect(c);
    }
  }
  return kStatusDone;
}

// Numbers start at 1 on each call and run on from the horizontal lines into the vertical ones.
// Fields already in the list keep their numbers, unlike in add_dotted_line_fields.
short add_line_fields(const KeisenPair* pair, userfld** lineFields) {
  short number = 1;
  auto add = [&](int l, int t, int r, int b, std::uint16_t origin) {
    userfld* f = append_fld(lineFields);
    if (f == nullptr) return false;
    f->left = static_cast<std::int16_t>(l);
    f->top = static_cast<std::int16_t>(t);
    f->right = static_cast<std::int16_t>(r);
    f->bottom = static_cast<std::int16_t>(b);
    f->params.setByte(ParamBlock::kFieldKind, layout::kFieldRuledLine);
    f->number = number++;
    f->subNumber = -1;
    f->origin = origin;
    return true;
  };
  bool ok = true;
  // The origin records the direction, 1 for horizontal and 2 for vertical, and the box has the
  // same two-pixel thickness as in keisen_to_separators.
  forKept(pair->horizontal, [&](Keisen& h) { ok = ok && add(h.a, h.c, h.b, h.c + 1, 1); });
  forKept(pair->vertical, [&](Keisen& v) { ok = ok && add(v.a, v.b, v.a + 1, v.c, 2); });
  return ok ? kStatusDone : kStatusNoMemory;
}
