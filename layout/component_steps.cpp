// Components, regions and specks; see component_steps.h.
#include "layout/component_steps.h"

#include "layout/layout_status.h"
#include "layout/parameter_tables.h"
#include "layout/pixel_groups.h"
#include "layout/rect_rings.h"
#include "layout/ring.h"
#include "layout/step_support.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

using layout::Box;
using layout::intersects;
using layout::kStatusDone;
using layout::kStatusNoMemory;
using layout::liesInside;
using layout::mmToPixels;
using layout::rectArea;
using layout::rectHeight;
using layout::rectWidth;
using layout::tenthsToPixels;

namespace {

Box boxOf(const rect_record& r) { return {r.left, r.top, r.right, r.bottom}; }
Box widened(const rect_record& r, int by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

bool isSeparator(int w, int h, int cw, int ch, const layout::PieceLimits& limits) {
  const long aspect = limits.aspectPercent;
  const int longRatio = limits.longPercent;
  const int thinRatio = limits.thinPercent;
  const bool ordinary = w * 100L <= h * aspect && h * 100L <= w * aspect &&
                        !(w > cw * longRatio / 100 && h < ch * thinRatio / 100) &&
                        !(h > ch * longRatio / 100 && w < cw * thinRatio / 100);
  return !ordinary;
}

// A worn table's rules fall into pieces, and where a piece of a row rule still
// meets a piece of a column rule the two make one L or T of ink: too square to
// be a separator by its box and small enough to pass for a character, it was
// read with the cell beside it (15,000 as ,00, a ｜ before an item) and let the
// cells on either side of its column rule run into one line.  Such a piece is
// told by its ink: full rows along its top or bottom, full columns across its
// height, and nothing else of its own (the box may hold the cell's characters,
// which are pieces of their own).
class RuleCorner {
 public:
  RuleCorner(const layctx& ctx, const rect_record& piece) : ctx_(ctx), box_(boxOf(piece)) {}

  // The piece's row and column rules, or nothing when it is not only rules.
  std::vector<Box> arms() const {
    const int w = box_.right - box_.left + 1;
    const int h = box_.bottom - box_.top + 1;
    const int dpi = ctx_.page.dpi;
    const int thick = std::max(2, tenthsToPixels(8, dpi));
    if (std::max(w, h) < mmToPixels(8, dpi) || std::min(w, h) < 3 * thick) return {};
    // A character standing on a rule makes a T as well, no taller than itself
    // and the rule; a column rule runs the height of a row.
    if (h * 4 < ctx_.charHeight * 5) return {};
    if (ctx_.page.bits == nullptr || box_.left < 0 || box_.top < 0 || box_.right >= ctx_.page.widthPixels() || box_.bottom >= ctx_.page.height)
      return {};
    std::vector<int> rowInk(static_cast<std::size_t>(h)), columnInk(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (black(box_.left + x, box_.top + y)) {
          ++rowInk[static_cast<std::size_t>(y)];
          ++columnInk[static_cast<std::size_t>(x)];
        }
    const auto full = [](int ink, int length) { return ink * 10 >= length * 7; };
    std::vector<bool> ruleRow(static_cast<std::size_t>(h)), ruleColumn(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) ruleRow[static_cast<std::size_t>(y)] = full(rowInk[static_cast<std::size_t>(y)], w);
    for (int x = 0; x < w; ++x)
      ruleColumn[static_cast<std::size_t>(x)] = full(columnInk[static_cast<std::size_t>(x)], h);
    const std::vector<Box> rows = bands(ruleRow, true);
    const std::vector<Box> columns = bands(ruleColumn, false);
    if (rows.empty() || columns.empty()) return {};
    // A row rule lies along the top or the bottom of the piece; any band
    // thicker than a rule is a stroke of something else.
    for (const Box& b : rows)
      if (b.bottom - b.top + 1 > thick || (b.top > box_.top + thick && b.bottom < box_.bottom - thick)) return {};
    for (const Box& b : columns)
      if (b.right - b.left + 1 > thick) return {};
    if (!onlyRules(rows, columns)) return {};
    std::vector<Box> result = rows;
    result.insert(result.end(), columns.begin(), columns.end());
    return result;
  }

 private:
  bool black(int x, int y) const {
    const std::uint8_t* row = ctx_.page.bits + static_cast<std::size_t>(y) * ctx_.page.bytesPerRow;
    return (row[x / 8] & (0x80u >> (x % 8))) != 0;
  }

  // Runs of rule rows (or columns), each widened by the pixel or two of its
  // worn edges, as boxes in page coordinates.
  std::vector<Box> bands(const std::vector<bool>& rule, bool rows) const {
    std::vector<Box> result;
    const int n = static_cast<int>(rule.size());
    for (int i = 0; i < n;) {
      if (!rule[static_cast<std::size_t>(i)]) {
        ++i;
        continue;
      }
      int j = i;
      while (j + 1 < n && rule[static_cast<std::size_t>(j + 1)]) ++j;
      const int from = std::max(0, i - 2);
      const int to = std::min(n - 1, j + 2);
      if (rows)
        result.push_back({box_.left, box_.top + from, box_.right, box_.top + to});
      else
        result.push_back({box_.left + from, box_.top, box_.left + to, box_.bottom});
      i = j + 1;
    }
    return result;
  }

  // Every black pixel of the box outside the rules belongs to another piece
  // (a character of the cell, a speck), save a few of the rules' worn edges.
  bool onlyRules(const std::vector<Box>& rows, const std::vector<Box>& columns) const {
    // What covers each pixel of the box, marked once: another piece, then a
    // rule over it.
    enum : std::uint8_t { kNothing, kOtherPiece, kRule };
    const int w = box_.right - box_.left + 1;
    std::vector<std::uint8_t> cover(static_cast<std::size_t>(w) * (box_.bottom - box_.top + 1), kNothing);
    const auto mark = [&](const Box& b, std::uint8_t what) {
      for (int y = std::max(b.top, box_.top); y <= std::min(b.bottom, box_.bottom); ++y)
        for (int x = std::max(b.left, box_.left); x <= std::min(b.right, box_.right); ++x)
          cover[static_cast<std::size_t>(y - box_.top) * w + (x - box_.left)] = what;
    };
    for (rect_record* list : {ctx_.textList, ctx_.largeList, ctx_.sepList, ctx_.speckList}) {
      if (list == nullptr) continue;
      for (const rect_record* r = list->next; r != list; r = r->next) {
        const Box b = boxOf(*r);
        if (b.left == box_.left && b.top == box_.top && b.right == box_.right && b.bottom == box_.bottom) continue;
        mark(b, kOtherPiece);
      }
    }
    for (const std::vector<Box>* bands : {&rows, &columns})
      for (const Box& b : *bands) mark(b, kRule);
    long ruled = 0;
    long stray = 0;
    for (int y = box_.top; y <= box_.bottom; ++y)
      for (int x = box_.left; x <= box_.right; ++x) {
        if (!black(x, y)) continue;
        const std::uint8_t what = cover[static_cast<std::size_t>(y - box_.top) * w + (x - box_.left)];
        ruled += what == kRule;
        stray += what == kNothing;
      }
    return stray * 40 <= ruled;
  }

  const layctx& ctx_;
  Box box_;
};

}  // namespace

short classify_pieces(layctx* ctx, const layout::PieceLimits& limits) {
  rect_record* head = ctx->textList;
  if (head == nullptr) return kStatusDone;
  const int speck = limits.speck;
  for (rect_record* r = head->next; r != head; r = r->next) {
    const int w = rectWidth(*r);
    const int h = rectHeight(*r);
    rect_record** target = nullptr;
    short kind = -1;
    if (limits.frameTest && w > limits.frameWidth && h > limits.frameHeight) {
      r = drop_rect(r);
      continue;
    }
    if (limits.ruleCorners && !isSeparator(w, h, ctx->charWidth, ctx->charHeight, limits)) {
      if (const std::vector<Box> arms = RuleCorner(*ctx, *r).arms(); !arms.empty()) {
        for (const Box& a : arms) {
          const short kind = a.bottom - a.top < a.right - a.left ? layout::kKindWideSeparator : layout::kKindTallSeparator;
          if (layout::appendBox(&ctx->sepList, a, kind) == nullptr) return kStatusNoMemory;
        }
        r = drop_rect(r);
        continue;
      }
    }
    if (isSeparator(w, h, ctx->charWidth, ctx->charHeight, limits)) {
      target = &ctx->sepList;
      kind = h < w ? layout::kKindWideSeparator : layout::kKindTallSeparator;
    } else if (h <= limits.textHeight && w <= limits.textWidth) {
      if (w > speck || h > speck) continue;
      target = &ctx->speckList;
    } else {
      target = &ctx->largeList;
      kind = layout::kKindRegion;
    }
    rect_record* before = layout::movePiece(r, target, kind);
    if (before == nullptr) return kStatusNoMemory;
    r = before;
  }
  return kStatusDone;
}

namespace {

// Frees every record of *list that lies inside `box`.
template <typename B>
void dropInside(rect_record* head, const B& box) {
  if (head == nullptr) return;
  for (rect_record* r = head->next; r != head; r = r->next) {
    if (liesInside(*r, box)) r = drop_rect(r);
  }
}

}  // namespace

namespace {

layout::PieceLimits horizontalShapes() {
  const auto& p = layout::parameterTables().layout;
  layout::PieceLimits limits{};
  limits.aspectPercent = p(10);
  limits.longPercent = p(6);
  limits.thinPercent = p(7);
  limits.speck = p(5);
  return limits;
}

}  // namespace

short classify_components(layctx* ctx) {
  const auto& p = layout::parameterTables().layout;
  const int dpi = ctx->page.dpi;
  const int pagePercent = p(11);
  layout::PieceLimits limits = horizontalShapes();
  limits.frameTest = true;
  limits.frameWidth = std::max(ctx->page.widthPixels() * pagePercent / 100, mmToPixels(40, dpi));
  limits.frameHeight = std::max(ctx->page.height * pagePercent / 100, mmToPixels(20, dpi));
  limits.textHeight = p(8);
  limits.textWidth = p(9);
  return classify_pieces(ctx, limits);
}

short classify_components_in_area(layctx* ctx, const Rect16* area, short margin) {
  const int dpi = ctx->page.dpi;
  const int less = ctx->params.byte(ParamBlock::kNoHorizontalMargin) == 1 ? 0 : 3 * margin;
  layout::PieceLimits limits = horizontalShapes();
  limits.frameTest = false;
  limits.textHeight = std::min(rectHeight(*area) - less, mmToPixels(10, dpi));
  limits.textWidth = std::min(rectWidth(*area) - less, mmToPixels(20, dpi));
  limits.ruleCorners = ctx->areaMode();
  return classify_pieces(ctx, limits);
}

short drop_touching_separators(layctx* ctx) {
  if (count_rects(ctx->textList) < 2) return kStatusDone;
  return drop_separators_on_text(ctx, layout::RingOrder::ByTop);
}

short drop_separators_on_text(layctx* ctx, layout::RingOrder order) {
  rect_record* text = ctx->textList;
  rect_record* seps = ctx->sepList;
  if (layout::ringEmpty(text) || layout::ringEmpty(seps)) return kStatusDone;
  for (rect_record* s = seps->next; s != seps; s = s->next) {
    for (rect_record* c = text->next; c != text && !layout::liesPast(order, *c, *s); c = c->next) {
      if (intersects(*s, *c)) {
        s = drop_rect(s);
        break;
      }
    }
  }
  return kStatusDone;
}

short absorb_figure_contents(layctx* ctx, int smallMm, layout::RingOrder order) {
  rect_record* regions = ctx->largeList;
  if (regions == nullptr) return kStatusDone;
  const int dpi = ctx->page.dpi;
  const int cw = ctx->charWidth;
  const int ch = ctx->charHeight;

  // Small figures: the character-like pieces inside them are part of the figure.
  const int small = mmToPixels(smallMm, dpi);
  for (rect_record* r = regions->next; r != regions; r = r->next) {
    if (rectWidth(*r) > small || rectHeight(*r) > small) continue;
    short kind = 0;
    const Rect16 rect = layout::rectOf(*r);
    if (layout::stepServices().classifyRegion(&kind, &ctx->page, &rect) == kStatusNoMemory) return kStatusNoMemory;
    if (kind == layout::kKindText) continue;
    long characters = 0;
    if (rect_record* text = ctx->textList; text != nullptr) {
      for (rect_record* c = text->next; c != text && !layout::liesPast(order, *c, *r); c = c->next) {
        const int w = rectWidth(*c);
        const int h = rectHeight(*c);
        if (intersects(*c, *r) && w >= cw * 40 / 100 && w <= cw * 130 / 100 && h >= ch * 40 / 100 &&
            h <= ch * 130 / 100) {
          characters += rectArea(*c);
        }
      }
    }
    if (rectArea(*r) * 5 / 100 >= characters) {
      dropInside(ctx->textList, *r);
      dropInside(ctx->speckList, *r);
    }
  }

  // Near small figures are one figure.
  const int mid = mmToPixels(60, dpi);
  const int reach = tenthsToPixels(25, dpi);
  for (rect_record* r = regions->next; r != regions; r = r->next) {
    if (rectWidth(*r) > mid || rectHeight(*r) > mid) continue;
    for (rect_record* q = regions->next; q != regions && !layout::liesPast(order, *q, *r); q = q->next) {
      if (q == r || rectWidth(*q) > mid || rectHeight(*q) > mid) continue;
      if (intersects(widened(*r, reach), *q)) {
        layout::uniteInto(*r, *q);
        drop_rect(q);
        q = regions;  // start again from the first region
      }
    }
  }
  return kStatusDone;
}

short drop_nested_components(layctx* ctx, layout::RingOrder order) {
  rect_record* head = ctx->textList;
  if (head == nullptr) return 0;
  for (rect_record* a = head->next; a != head; a = a->next) {
    for (rect_record* b = a->next; b != head && !layout::liesPast(order, *b, *a); b = b->next) {
      if (liesInside(*b, *a)) b = drop_rect(b);
    }
  }
  return static_cast<short>(count_rects(head));
}

short merge_overlapping_components(rect_record** list, short lookBack, short minimumOverlap,
                                   layout::RingOrder order) {
  rect_record* head = *list;
  if (head == nullptr) return 0;
  const int d = minimumOverlap;
  auto overlapping = [d](const rect_record& a, const rect_record& b) {
    return intersects(a, b) && a.right - b.left >= d && b.right - a.left >= d;
  };
  auto merge = [](rect_record* a, rect_record* b) {
    layout::uniteInto(*a, *b);
    if (b->extra == 1) a->extra = 1;
    drop_rect(b);
  };
  for (rect_record* a = head->next; a != head; a = a->next) {
    for (rect_record* b = a->next; b != head && !layout::liesPast(order, *b, *a);) {
      if (overlapping(*a, *b)) {
        merge(a, b);
        b = a->next;
      } else {
        b = b->next;
      }
    }
    // Backwards, as far as a record can still reach back over A.
    auto inReach = [order, lookBack](const rect_record& b, const rect_record& a) {
      return order == layout::RingOrder::ByTop ? a.top - b.bottom <= lookBack : b.left - a.right <= lookBack;
    };
    for (rect_record* b = a->prev; b != head && inReach(*b, *a);) {
      if (overlapping(*a, *b)) {
        merge(a, b);
        b = a->prev;
      } else {
        b = b->prev;
      }
    }
  }
  if (layout::sortInOrder(order, head) != kStatusDone) return kStatusNoMemory;
  return static_cast<short>(count_rects(head));
}

short absorb_inner_pieces(layctx* ctx) {
  rect_record* text = ctx->textList;
  rect_record* specks = ctx->speckList;
  if (layout::ringEmpty(text) || layout::ringEmpty(specks)) return kStatusDone;
  for (int pass = 0; pass < 2; ++pass) {
    // The window starts at the first speck below the first component.
    rect_record* cursor = specks->next;
    while (cursor != specks && cursor->top <= text->next->bottom) cursor = cursor->next;
    if (cursor == specks) return kStatusDone;
    for (rect_record* c = text->next; c != text; c = c->next) {
      while (cursor != specks && cursor->top <= c->bottom) cursor = cursor->next;
      while (cursor->prev != specks && cursor->prev->top > c->bottom) cursor = cursor->prev;
      const int reachUp = c->top - rectHeight(*c);
      for (rect_record* s = cursor->prev; s != specks && s->bottom >= reachUp; s = s->prev) {
        if (liesInside(*s, *c)) s = drop_rect(s)->next;
      }
    }
  }
  return kStatusDone;
}

short merge_regions(rect_record** regions, layctx* ctx) {
  rect_record* head = *regions;
  if (head == nullptr) return kStatusDone;
  const int dpi = ctx->page.dpi;
  const int e = mmToPixels(2, dpi);
  const int big = mmToPixels(100, dpi);

  // The asymmetric test is kept as it is: edges count as the same when
  // A - B lies between -(e + 1) and e - 1.
  auto near = [e](int a, int b) { return std::abs(a - b + 1) <= e; };
  for (rect_record* a = head->next; a != head; a = a->next) {
    for (rect_record* b = head->next; b != head; b = b->next) {
      if (b == a) continue;
      if (near(a->left, b->left) && near(a->right, b->right) && near(a->top, b->top) &&
          near(a->bottom, b->bottom)) {
        layout::uniteInto(*a, *b);
        drop_rect(b);
        a = head;  // start again from the first region
        break;
      }
    }
  }

  constexpr short kLarge = 0;
  constexpr short kSmall = 1;
  for (rect_record* r = head->next; r != head; r = r->next) {
    r->label = rectWidth(*r) > big && rectHeight(*r) > big ? kLarge : kSmall;
  }
  for (rect_record* a = head->next; a != head; a = a->next) {
    if (a->label != kSmall) continue;
    for (rect_record* b = head->next; b != head; b = b->next) {
      if (b == a || b->label != kSmall || !intersects(widened(*a, e), *b)) continue;
      Box u = boxOf(*a);
      layout::uniteInto(u, *b);
      if (rectWidth(u) > big || rectHeight(u) > big) continue;
      layout::uniteInto(*a, *b);
      drop_rect(b);
      a = head;
      break;
    }
  }
  for (rect_record* r = head->next; r != head; r = r->next) r->label = layout::kKindRegion;
  return kStatusDone;
}

short drop_excluded_components(layctx* ctx, const recg* exclusions, const Rect16* area) {
  if (exclusions == nullptr || ctx->textList == nullptr) return kStatusDone;
  for (const recg* e = exclusions->next; e != exclusions; e = e->next) {
    const Box moved{e->left + area->left, e->top + area->top, e->right + area->left, e->bottom + area->top};
    rect_record* head = ctx->textList;
    for (rect_record* c = head->next; c != head; c = c->next) {
      if (intersects(*c, moved)) c = drop_rect(c);
    }
  }
  return kStatusDone;
}

short drop_components_outside_area(layctx* ctx, const Rect16* area) {
  rect_record* head = ctx->textList;
  if (head == nullptr) return kStatusDone;
  for (rect_record* c = head->next; c != head; c = c->next) {
    if (!intersects(*c, *area)) c = drop_rect(c);
  }
  return kStatusDone;
}

short absorb_sparse_regions(layctx* ctx) {
  rect_record* regions = ctx->largeList;
  rect_record* lines = ctx->textList;
  if (regions == nullptr) return kStatusDone;
  const int small = mmToPixels(50, ctx->page.dpi);
  for (rect_record* r = regions->next; r != regions; r = r->next) {
    if (rectWidth(*r) > small || rectHeight(*r) > small) continue;
    // A line inside the region counts twice: once whole, once as its
    // overlap.  The sum is kept as it is.
    long long covered = 0;
    if (lines != nullptr) {
      for (rect_record* l = lines->next; l != lines; l = l->next) {
        if (liesInside(*l, *r)) covered += rectArea(*l);
        if (intersects(*l, *r)) {
          const Box cut{std::max<int>(l->left, r->left), std::max<int>(l->top, r->top),
                        std::min<int>(l->right, r->right), std::min<int>(l->bottom, r->bottom)};
          covered += rectArea(cut);
        }
      }
    }
    if (covered * 100 / rectArea(*r) < 25) {
      dropInside(ctx->speckList, *r);
      dropInside(ctx->textList, *r);
    }
  }
  return kStatusDone;
}
