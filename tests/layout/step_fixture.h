// A started library with one layout context, for the tests of single layout
// steps on hand-built rings.
#pragma once

#include "layout/field_rings.h"
#include "layout/layout_context.h"
#include "layout/line_field_steps.h"
#include "layout/parameter_tables.h"
#include "layout/rect_rings.h"
#include "tests/layout/layout_fixture.h"
#include "tests/layout/ring_checker.h"
#include "tests/layout/test_pages.h"

#include <ostream>
#include <vector>

// Lets a test build rings of rectangles by hand, run one layout step on them and compare what is
// left as plain vectors. The fixture starts the library, sets up an empty page at 400 dpi, and at
// the end checks the rings before freeing them. A scripted judgement can stand in for the region
// classifier, so steps that ask it need no pixels.
inline bool operator==(const Rect16& a, const Rect16& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Found by GoogleTest through the argument's type, so a failed comparison shows coordinates
// instead of raw bytes.
inline void PrintTo(const Rect16& r, std::ostream* os) {
  *os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace layouttest {

// Answers every region judgement with one kind (-111: the judgement fails)
// and counts the questions, while it lives.
class ScriptedJudgement {
 public:
  // Saves the whole service table before replacing one entry, and the destructor puts it back. The
  // lambda captures nothing, so answer and count are static: keep one instance alive at a time.
  explicit ScriptedJudgement(short kind) : saved_(layout::stepServices()) {
    answer_ = kind;
    asked_ = 0;
    layout::stepServices().classifyRegion = [](short* kind, const ImageDesc*, const Rect16*) -> short {
      ++asked_;
      *kind = answer_;
      // A failing judgement is counted too, and still writes its kind before returning.
      return answer_ == -111 ? -111 : 1;
    };
  }
  ~ScriptedJudgement() { layout::stepServices() = saved_; }
  static int asked() { return asked_; }

 private:
  layout::StepServices saved_;
  static inline short answer_ = 13;
  static inline int asked_ = 0;
};

class LayoutSteps : public LayoutLibraryTest {
 protected:
  void SetUp() override {
    LayoutLibraryTest::SetUp();
    rectBlocks_ = layout::pools().rects.config();
    useDpi(400);
  }
  void TearDown() override {
    // The check walks the rings, so it must come before they are freed. It is an expectation, not
    // an assertion, so a failure still lets the cleanup run.
    EXPECT_TRUE(runValid(ctx_, &result_));
    free_context_lists(&ctx_);
    free_fld_list(&result_.fields);
    free_fld_list(&result_.ruleFields);
    free_keisen_pair(&rules_);
    LayoutLibraryTest::TearDown();
    // Undoes any pool setting a test changed, using the value saved in SetUp.
    layout::pools().rects.configure(rectBlocks_);
  }

  // An A4 page of the given resolution, without bits.
  void useDpi(int dpi, int widthPx = 0, int heightPx = 0) {
    // Call this before adding records, because the context is cleared here. A width or height of
    // zero means the A4 size.
    dpi_ = dpi;
    clear_layout_context(&ctx_);
    if (widthPx == 0) widthPx = testpages::libraryMm(210, dpi);
    if (heightPx == 0) heightPx = testpages::libraryMm(297, dpi);
    // The second member is the padded row length in bytes, not the width in pixels.
    ctx_.page = ImageDesc{nullptr, static_cast<std::uint16_t>(paddedRowBytes(widthPx)),
                          static_cast<std::uint16_t>(heightPx), static_cast<std::uint16_t>(dpi)};
    scale_layout_params(1, dpi);
  }
  int mm(double v) const { return testpages::libraryMm(v, dpi_); }

  // Edges are inclusive and must fit in 16 bits. The returned record lets a test set further
  // members.
  static rect_record* add(rect_record** list, int l, int t, int r, int b, short label = -1) {
    rect_record* rec = append_rect(list);
    rec->left = static_cast<std::int16_t>(l);
    rec->top = static_cast<std::int16_t>(t);
    rec->right = static_cast<std::int16_t>(r);
    rec->bottom = static_cast<std::int16_t>(b);
    rec->label = label;
    return rec;
  }
  static std::vector<Rect16> rects(const rect_record* head) {
    std::vector<Rect16> out;
    // The head is only an anchor and is not reported; a null list and an empty ring both give an
    // empty vector.
    if (head != nullptr)
      for (const rect_record* r = head->next; r != head; r = r->next) out.push_back({r->left, r->top, r->right, r->bottom});
    return out;
  }
  // Follows the same order as rects(), so equal indexes describe the same record.
  static std::vector<short> labels(const rect_record* head) {
    std::vector<short> out;
    if (head != nullptr)
      for (const rect_record* r = head->next; r != head; r = r->next) out.push_back(r->label);
    return out;
  }
  // A row of `n` characters `w` x `h` at (x, y), `pitch` apart.
  void addRow(int x, int y, int n, int w, int h, int pitch) {
    // The pitch runs from left edge to left edge: with x = 100, w = 30 and pitch = 40 the boxes
    // span 100 to 129 and 140 to 169, leaving 10 white pixels.
    for (int i = 0; i < n; ++i) add(&ctx_.textList, x + i * pitch, y, x + i * pitch + w - 1, y + h - 1);
  }

  layout::PoolConfig rectBlocks_{};
  int dpi_ = 400;
  layctx ctx_;
  layout::ResultLists result_;
  KeisenPair rules_;
};

}  // namespace layouttest
