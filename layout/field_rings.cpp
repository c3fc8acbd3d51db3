// Field, text-line and recognition rings; see field_rings.h.
#include "layout/field_rings.h"

#include "layout/layout_hooks.h"
#include "layout/layout_overlay.h"
#include "layout/layout_status.h"
#include "layout/library_state.h"
#include "layout/ring.h"

#include <algorithm>

using layout::pools;
using layout::ringAppend;
using layout::ringCount;
using layout::ringSortAscending;
using layout::ringSortDescending;
using layout::ringUnlink;

userfld* alloc_fld() { return pools().fields.take(); }
// This hands out a loose record that is in no ring and has not been through initRecg. append_recg
// does both steps, so a caller that uses this directly has to set code and sub itself before
// free_recg_list may meet the record.
extern "C" recg* alloc_recg() { return pools().recgs.take(); }
extern "C" void free_recg(recg* record) { pools().recgs.give(record); }

namespace {

// Passed to ringAppend by append_recg for new records. free_recg_list looks at sub and code to
// decide what else to free, so a record starts with a null sub and is freed alone until something
// is hung below it.
void initRecg(recg* r, bool sentinel) {
  if (sentinel) {
    r->left = r->top = r->right = r->bottom = -1;  // 0xFFFF
  }
  r->code = -1;
  r->code2 = 0;
  r->sub = nullptr;
}

}  // namespace

userfld* append_fld(userfld** head) {
  return ringAppend(*head, pools().fields, [](userfld*, bool) {});
}

line_record* append_line(line_record** head) {
  return ringAppend(*head, pools().lines, [](line_record*, bool) {});
}

recg* append_recg(recg** head) { return ringAppend(*head, pools().recgs, initRecg); }

// The corners may come in either order: x1 = 300, x2 = 100 gives left 100, right 300. Coordinates
// are narrowed to 16 bits, so callers must stay within that range. Note that kind goes into
// number; the kFieldKind byte that number_fld_kind tests comes with the copied params.
short add_fld_rect(userfld** head, int x1, int y1, int x2, int y2, short kind,
                   const ParamBlock* params, const ImageDesc* page) {
  userfld* field = append_fld(head);
  if (field == nullptr) return layout::kStatusNoMemory;
  field->left = static_cast<std::int16_t>(std::min(x1, x2));
  field->right = static_cast<std::int16_t>(std::max(x1, x2));
  field->top = static_cast<std::int16_t>(std::min(y1, y2));
  field->bottom = static_cast<std::int16_t>(std::max(y1, y2));
  field->number = kind;
  if (params != nullptr) field->params = *params;
  // The flag is read from the field's own block, after the copy, so it also decides when params is
  // null. Of the hook's answers only the out-of-memory status is passed on. In that case the field
  // stays linked in *head, and freeing it is left to whoever frees the list.
  if (field->params.byte(ParamBlock::kCharBlocks) == 1 && layout::hooks().analyseUserRegion != nullptr) {
    if (layout::hooks().analyseUserRegion(field, page) == layout::kStatusNoMemory) {
      return layout::kStatusNoMemory;
    }
    // The analysis may rewrite the block; the field keeps the caller's.
    if (params != nullptr) field->params = *params;
  }
  return layout::kStatusDone;
}

// The variant without a parameter block or region analysis. The number -1 marks the field as not
// numbered, where add_fld_rect would store its kind.
short add_plain_fld(userfld** head, int x1, int y1, int x2, int y2) {
  userfld* field = append_fld(head);
  if (field == nullptr) return layout::kStatusNoMemory;
  field->left = static_cast<std::int16_t>(std::min(x1, x2));
  field->right = static_cast<std::int16_t>(std::max(x1, x2));
  field->top = static_cast<std::int16_t>(std::min(y1, y2));
  field->bottom = static_cast<std::int16_t>(std::max(y1, y2));
  field->number = -1;
  return layout::kStatusDone;
}

short add_page_fld(userfld** head, const ParamBlock* params, const ImageDesc* page) {
  const int dpi = page->dpi;
  // Multiplying before dividing keeps the integer result close: at 300 dpi, 300 * 15 * 4 = 18000,
  // then 180, then 18 pixels. The factor 4 / 100 takes an inch as 25 mm.
  const int margin = dpi * 15 * 4 / 100 / 10;  // 1.5 mm
  // Eight pixels to a byte, so the width covers the whole stored row, including any padding bits
  // at its end.
  const int width = page->bytesPerRow * 8;
  const int height = page->height;
  // Small pages keep their full extent. At 300 dpi the limit is 300 * 40 * 4 / 100 = 480 pixels: a
  // width of 472 gets no margin, while 480 gets 18 on both sides. The height limit below works out
  // at 240.
  const int marginX = width < dpi * 40 * 4 / 100 ? 0 : margin;   // 40 mm
  const int marginY = height < dpi * 20 * 4 / 100 ? 0 : margin;  // 20 mm
  return add_fld_rect(head, marginX, marginY, width - marginX, height - marginY, 1, params, page);
}

// ---------------------------------------------------------------- freeing

void free_fld_node(userfld* field) { pools().fields.give(field); }

userfld* unlink_fld(userfld* field) { return layout::ringDrop(field, pools().fields); }

// Frees what hangs below the field before the record itself, because the list heads are stored in
// the record. It does not unlink the field, so one that is still in a ring must be unlinked first,
// as copy_fld_deep does. It and free_fld_list call each other, so the recursion goes as deep as
// the fields are nested.
void free_fld_tree(userfld* field) {
  if (field == nullptr) return;
  free_recg_list(&field->blocks);
  free_fld_list(&field->children);
  free_line_list(&field->lines);
  free_fld_node(field);
}

void free_fld_list(userfld** head) {
  // The sentinel is a userfld too and may carry lists of its own, so these are released with it. A
  // null children head ends the recursion.
  layout::ringFree(*head, free_fld_tree, [](userfld* sentinel) {
    free_line_list(&sentinel->lines);
    free_recg_list(&sentinel->blocks);
    free_fld_list(&sentinel->children);
    free_fld_node(sentinel);
  });
}

short move_fld_list(userfld** source, userfld** target) {
  if (*source == nullptr) return layout::kStatusDone;
  if (!layout::ringEmpty(*source)) {
    if (*target == nullptr) {
      // The target's sentinel is made before anything moves, so running out of memory leaves the
      // source list whole and still owned by the caller.
      userfld* sentinel = layout::ringMake(pools().fields);
      if (sentinel == nullptr) return layout::kStatusNoMemory;
      *target = sentinel;
    }
    layout::ringSplice(*source, *target);
  }
  // By now the records belong to the target, and this releases what is left of the source, its
  // sentinel included. An empty source ring comes straight here and makes no target.
  free_fld_list(source);
  return layout::kStatusDone;
}

void free_line_node(line_record* line) { pools().lines.give(line); }

line_record* unlink_line(line_record* line) { return layout::ringDrop(line, pools().lines); }

void free_line_list(line_record** head) {
  // One function serves records and sentinel alike, so boxes and chars hung on the sentinel are
  // freed as well.
  auto freeLine = [](line_record* line) {
    free_recg_list(&line->boxes);
    free_recg_list(&line->chars);
    free_line_node(line);
  };
  layout::ringFree(*head, freeLine, freeLine);
}

void free_recg_node(recg* record) { free_recg(record); }

recg* unlink_recg(recg* record) { return layout::ringDrop(record, pools().recgs); }

// Follows sub from record to record and stops at null or at ending, which is itself not freed. The
// link is read before the record goes back to the pool, since its contents cannot be relied on
// afterwards.
void free_recg_chain(recg* ending, recg* first) {
  for (recg* r = first; r != nullptr && r != ending;) {
    recg* next = r->sub;
    free_recg(r);
    r = next;
  }
}

// Unlike free_recg_chain this follows next, and the last piece may point back to its owner, which
// ends the walk. The owner survives, so its sub is cleared to keep it from pointing at freed
// records.
void free_recg_sublist(recg* first, recg* owner) {
  for (recg* r = first; r != nullptr && r != owner;) {
    recg* next = r->next;
    free_recg(r);
    r = next;
  }
  if (owner != nullptr) owner->sub = nullptr;
}

void free_recg_list(recg** head) {
  recg* sentinel = *head;
  layout::ringFree(
      *head,
      [sentinel](recg* r) {
        // The code tells how the pieces are linked: -1 means a chain through sub, kRecgJoined a
        // list through next. For other codes sub is not followed and only the record itself is
        // freed.
        if (r->sub != nullptr) {
          if (r->code == -1) {
            free_recg_chain(sentinel, r->sub);
          } else if (r->code == kRecgJoined) {
            free_recg_sublist(r->sub, r);
          }
        }
        free_recg(r);
      },
      free_recg);
}

namespace {

bool copyRecgRing(const recg* source, recg** target) {
  if (source == nullptr) return true;
  for (const recg* r = source->next; r != source; r = r->next) {
    recg* copy = append_recg(target);
    if (copy == nullptr) return false;
    // The struct assignment below overwrites the links as well, so the copy's place in its own
    // ring is saved here and put back afterwards.
    recg* prev = copy->prev;
    recg* next = copy->next;
    *copy = *r;
    copy->prev = prev;
    copy->next = next;
    // Without this the copy would share the source's pieces, and freeing both rings would free
    // them twice.
    copy->sub = nullptr;
  }
  return true;
}

bool copyLines(const line_record* source, line_record** target) {
  if (source == nullptr) return true;
  for (const line_record* l = source->next; l != source; l = l->next) {
    line_record* copy = append_line(target);
    if (copy == nullptr) return false;
    copy->left = l->left;
    copy->top = l->top;
    copy->right = l->right;
    copy->bottom = l->bottom;
    copy->work[0] = l->work[0];
    copy->work[1] = l->work[1];
    // The new line is already linked into *target, so after a failure the partial rings can still
    // be reached and freed from there.
    if (!copyRecgRing(l->boxes, &copy->boxes) || !copyRecgRing(l->chars, &copy->chars)) return false;
  }
  return true;
}

}  // namespace

userfld* copy_fld_deep(const userfld* field, userfld** target) {
  userfld* copy = append_fld(target);
  if (copy == nullptr) return nullptr;
  copy->left = field->left;
  copy->top = field->top;
  copy->right = field->right;
  copy->bottom = field->bottom;
  copy->number = field->number;
  copy->subNumber = field->subNumber;
  for (int i = 0; i < 4; ++i) copy->measures[i] = field->measures[i];
  copy->origin = field->origin;
  copy->params = field->params;
  copy->extra = field->extra;
  // Sub-lists are built directly in the copy, so whatever exists when memory runs out hangs below
  // it and goes with one free_fld_tree call.
  bool ok = copyLines(field->lines, &copy->lines) && copyRecgRing(field->blocks, &copy->blocks);
  if (ok && field->children != nullptr) {
    for (const userfld* c = field->children->next; ok && c != field->children; c = c->next) {
      ok = copy_fld_deep(c, &copy->children) != nullptr;
    }
  }
  if (!ok) {
    // Unlinking comes first, because free_fld_tree would leave the ring pointing at a freed
    // record. A child copy that fails has removed itself in the same way.
    layout::ringUnlink(copy);
    free_fld_tree(copy);
    return nullptr;
  }
  return copy;
}

// A caller's ring: each record owns what hangs below it (see copy_fld_deep).
void free_userfld_ring(userfld** head) { layout::ringFree(*head, free_fld_tree, free_fld_node); }

void free_Sfld_rings(userfld** head) {
  auto& state = layout::layoutState();
  // The host may hand over Sfld's own head; free it once.
  if (head != nullptr && head != &state.Sfld && head != &state.ruleFields) {
    // The caller may hold its own copy of a state pointer. It is only cleared here, since that
    // ring is freed below together with its sub-lists.
    if (*head == state.Sfld || *head == state.ruleFields) {
      *head = nullptr;
    } else {
      free_userfld_ring(head);
    }
  }
  free_fld_list(&state.Sfld);
  free_fld_list(&state.ruleFields);
  layout::forget_layout_overlays();
}

// ---------------------------------------------------------------- queries

short count_fld(const userfld* head) { return static_cast<short>(ringCount(head)); }

userfld* find_fld_at_point(int x, int y, userfld* head) {
  if (head == nullptr) return nullptr;
  for (userfld* f = head->next; f != head; f = f->next) {
    // The edges do not count as inside: a field from 10 to 20 is hit for 11 to 19. Where fields
    // overlap, the first in ring order wins.
    if (f->left < x && x < f->right && f->top < y && y < f->bottom) return f;
  }
  return nullptr;
}

// Numbers run from 1 in ring order, so any sort has to come first. Fields of other kinds keep
// their numbers and leave no gap: with kinds A, B, A, numbering A gives 1 and 2.
void number_fld_kind(userfld* head, int kind) {
  if (head == nullptr) return;
  std::int16_t n = 0;
  for (userfld* f = head->next; f != head; f = f->next) {
    if (f->params.byte(ParamBlock::kFieldKind) == kind) {
      f->number = ++n;
      f->subNumber = -1;
    }
  }
}

// ---------------------------------------------------------------- sorts

void sort_fld_by_top(userfld* h) { ringSortAscending(h, [](const userfld& r) { return r.top; }); }
void sort_fld_by_left(userfld* h) { ringSortAscending(h, [](const userfld& r) { return r.left; }); }
void sort_fld_by_right(userfld* h) { ringSortAscending(h, [](const userfld& r) { return r.right; }); }
void sort_fld_by_right_desc(userfld* h) { ringSortDescending(h, [](const userfld& r) { return r.right; }); }
void sort_line_by_top(line_record* h) { ringSortAscending(h, [](const line_record& r) { return r.top; }); }
void sort_line_by_left(line_record* h) { ringSortAscending(h, [](const line_record& r) { return r.left; }); }
void sort_line_by_right(line_record* h) {
  ringSortAscending(h, [](const line_record& r) { return r.right; });
}
void sort_line_by_right_desc(line_record* h) {
  ringSortDescending(h, [](const line_record& r) { return r.right; });
}
void sort_recg_by_top(recg* h) { ringSortAscending(h, [](const recg& r) { return r.top; }); }
void sort_recg_by_left(recg* h) { ringSortAscending(h, [](const recg& r) { return r.left; }); }
void sort_recg_by_right(recg* h) { ringSortAscending(h, [](const recg& r) { return r.right; }); }

void clip_rect_to_page(Rect16* rect, const ImageDesc* page) {
  const int width = page->bytesPerRow * 8;
  if (rect->left < 0) rect->left = 0;
  if (rect->top < 0) rect->top = 0;
  // Right and bottom are inclusive, hence the minus one: with 100 bytes per row the width is 800
  // and a right edge of 850 becomes 799.
  if (rect->right >= width) rect->right = static_cast<std::int16_t>(width - 1);
  if (rect->bottom >= page->height) rect->bottom = static_cast<std::int16_t>(page->height - 1);
}
