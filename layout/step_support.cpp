// Helpers of the layout steps; see step_support.h.
#include "layout/step_support.h"

#include "layout/layout_status.h"
#include "layout/rect_rings.h"
#include "layout/ring.h"

namespace layout {

rect_record* movePiece(rect_record* r, rect_record** target, short kind) {
  // The new record is had first, so a failure leaves r untouched in its ring. Only the rectangle
  // and the kind go across; r's child rings are not carried over.
  rect_record* moved = append_rect(target);
  if (moved == nullptr) return nullptr;
  moved->left = r->left;
  moved->top = r->top;
  moved->right = r->right;
  moved->bottom = r->bottom;
  moved->label = kind;
  return drop_rect(r);
}

rect_record* appendBox(rect_record** list, const Box& box, short label) {
  rect_record* r = append_rect(list);
  if (r == nullptr) return nullptr;
  // The box is narrowed to 16 bits without a check, so the caller must bring widened rectangles
  // back into that range first.
  r->left = static_cast<std::int16_t>(box.left);
  r->top = static_cast<std::int16_t>(box.top);
  r->right = static_cast<std::int16_t>(box.right);
  r->bottom = static_cast<std::int16_t>(box.bottom);
  r->label = label;
  return r;
}

short sortInOrder(RingOrder order, rect_record* head) {
  // Only this sort reports a status; the sort by top edge has none to pass on.
  if (order == RingOrder::ByRightDesc) return qsort_rects_by_right_desc(head);
  sort_rects_by_top(head);
  return kStatusDone;
}

short moveLinesAtCuts(rect_record* block, const std::vector<int>& cuts,
                      const std::function<bool(const rect_record& line, int cut)>& taken, rect_record** blocks) {
  if (block->outer == nullptr) return kStatusDone;
  // The cuts work one after another on what is left, so a line that several cuts would take goes
  // to the first of them.
  for (const int cut : cuts) {
    rect_record* piece = nullptr;
    for (rect_record* l = block->outer->next; l != block->outer;) {
      // The next line is read before the move, because l's own links then belong to the other
      // ring.
      rect_record* next = l->next;
      if (taken(*l, cut)) {
        if (piece == nullptr) {
          piece = append_rect(blocks);
          if (piece == nullptr) return kStatusNoMemory;
          piece->label = 1;
        }
        // The line before is remembered so that a failed insert can put l back at its old place.
        rect_record* before = l->prev;
        ringUnlink(l);
        if (insert_node_tail(&piece->outer, l) != kStatusDone) {
          ringLinkAfter(before, l);
          return kStatusNoMemory;
        }
      }
      l = next;
    }
  }
  return kStatusDone;
}

}  // namespace layout
