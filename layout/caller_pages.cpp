// The pages of the library's callers; see caller_pages.h.
#include "layout/caller_pages.h"

#include "layout/field_rings.h"
#include "layout/keisen_lists.h"
#include "layout/layout_overlay.h"
#include "layout/library_state.h"
#include "layout/ring.h"
#include "layout/straight_analysis.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace layout {

namespace {

// One caller's page while it is not the library's.
struct CallerPage {
  // The address of the caller's list head, used here only as a key to compare; null marks a page
  // that belongs to no one.
  userfld** owner = nullptr;
  userfld* sfld = nullptr;
  userfld* ruleFields = nullptr;
  Keisen* hLines = nullptr;
  Keisen* vLines = nullptr;
  // The image is known by its address and size together and is not read through this pointer.
  const void* linesImage = nullptr;
  int linesWidth = 0;
  int linesHeight = 0;
  StraightHeld straight;

  bool hasFields() const { return !ringEmpty(sfld) || !ringEmpty(ruleFields); }
  // A noted image counts even with both lists empty, so an image on which no lines were found
  // still keeps its entry.
  bool hasLines() const { return linesImage != nullptr || hLines != nullptr || vLines != nullptr; }
  bool linesOf(const void* image, int width, int height) const {
    return linesImage == image && linesWidth == width && linesHeight == height;
  }
  bool empty() const { return !hasFields() && !hasLines() && !straight.active; }
  void freeFields() {
    free_fld_list(&sfld);
    free_fld_list(&ruleFields);
    straight = {};
  }
  void freeLines() {
    free_hline_list(&hLines);
    free_vline_list(&vLines);
    linesImage = nullptr;
    linesWidth = linesHeight = 0;
  }
  // The lists travel with the image and size that identify them; owner, fields and straightened
  // layout stay where they are.
  void swapLines(CallerPage& other) {
    std::swap(hLines, other.hLines);
    std::swap(vLines, other.vLines);
    std::swap(linesImage, other.linesImage);
    std::swap(linesWidth, other.linesWidth);
    std::swap(linesHeight, other.linesHeight);
  }
  void takeLinesOf(CallerPage& other) {
    freeLines();
    swapLines(other);
  }
};

// Holds plain pointers into the pools, so erasing an entry frees no records. Adding or erasing
// entries can invalidate iterators and references into it.
std::vector<CallerPage>& setAside() {
  static std::vector<CallerPage> pages;
  return pages;
}

std::vector<CallerPage>::iterator setAsideFor(userfld** caller) {
  auto& pages = setAside();
  return std::find_if(pages.begin(), pages.end(), [&](const CallerPage& p) { return p.owner == caller; });
}

// Empties the state as it reads it, so the records are held by the returned page alone; whoever
// takes it must put it back, set it aside or free it.
CallerPage takeCurrent() {
  auto& state = layoutState();
  CallerPage page;
  page.owner = std::exchange(state.pageOwner, nullptr);
  page.sfld = std::exchange(state.Sfld, nullptr);
  page.ruleFields = std::exchange(state.ruleFields, nullptr);
  page.hLines = std::exchange(state.hLines, nullptr);
  page.vLines = std::exchange(state.vLines, nullptr);
  page.linesImage = std::exchange(state.linesImage, nullptr);
  page.linesWidth = std::exchange(state.linesWidth, 0);
  page.linesHeight = std::exchange(state.linesHeight, 0);
  page.straight = take_straight_frame();
  // The drawn layout was the page's that goes.
  forget_layout_overlays();
  return page;
}

// Overwrites the state's pointers without freeing them, so takeCurrent must have run first or the
// old lists would be lost.
void putCurrent(CallerPage page) {
  auto& state = layoutState();
  state.pageOwner = page.owner;
  state.Sfld = page.sfld;
  state.ruleFields = page.ruleFields;
  state.hLines = page.hLines;
  state.vLines = page.vLines;
  state.linesImage = page.linesImage;
  state.linesWidth = page.linesWidth;
  state.linesHeight = page.linesHeight;
  put_straight_frame(std::move(page.straight));
}

// The ring of a caller, never one of the state's own lists.
void freeCallerRing(userfld** caller) {
  if (caller == nullptr) return;
  auto& state = layoutState();
  if (caller == &state.Sfld || caller == &state.ruleFields) return;
  // The caller's head may point at the very ring the state holds. Then only the head is cleared,
  // since freeing the ring here would leave the state pointing at freed records.
  if (*caller == state.Sfld || *caller == state.ruleFields) {
    *caller = nullptr;
    return;
  }
  free_userfld_ring(caller);
}

}  // namespace

bool select_caller_page(userfld** caller) {
  auto& state = layoutState();
  if (caller == nullptr || caller == state.pageOwner) return true;
  // Tested after the line above, so the caller whose page is being read, or one that names no
  // list, still gets true during a recognition.
  if (state.recognising) return false;
  CallerPage current = takeCurrent();
  CallerPage next;
  const auto own = setAsideFor(caller);
  const bool returning = own != setAside().end();
  if (returning) {
    next = std::move(*own);
    // The move copied the raw pointers, so the entry must go without being freed: its records now
    // belong to `next`.
    setAside().erase(own);
  }
  if (current.owner != nullptr) {
    // A page with nothing in it is not kept; its owner simply starts with a fresh one at the next
    // call.
    if (!current.empty()) setAside().push_back(std::move(current));
  } else if (!returning) {
    // The page no one had yet (lines taken, a layout of no list) becomes
    // the caller's.
    next = std::move(current);
  } else {
    // A page no one had makes way for the caller's own: its fields (of a
    // layout for no list) are no one's to read, and its lines wait, as the
    // one page of no caller, for the layout of their image.
    current.freeFields();
    if (current.hasLines()) {
      auto& pages = setAside();
      const auto stray = setAsideFor(nullptr);
      // At most one page without an owner waits here, and it holds lines only, so freeing its
      // lines is enough before the newer one replaces it.
      if (stray != pages.end()) {
        stray->freeLines();
        pages.erase(stray);
      }
      pages.push_back(std::move(current));
    }
  }
  next.owner = caller;
  putCurrent(std::move(next));
  return true;
}

bool release_caller_page(userfld** caller) {
  if (caller == nullptr) return true;
  auto& state = layoutState();
  if (caller == state.pageOwner) {
    if (state.recognising) return false;
    // Must come before takeCurrent, which nulls the state's lists: the test for a shared ring
    // needs them, and without it the ring would be freed here and again by freeFields.
    freeCallerRing(caller);
    CallerPage current = takeCurrent();
    current.freeFields();
    current.freeLines();
    return true;
  }
  freeCallerRing(caller);
  const auto own = setAsideFor(caller);
  if (own != setAside().end()) {
    own->freeFields();
    own->freeLines();
    setAside().erase(own);
  }
  return true;
}

void free_caller_fields(userfld** caller) {
  auto& state = layoutState();
  if (caller != nullptr && caller != state.pageOwner && state.pageOwner != nullptr) {
    freeCallerRing(caller);
    const auto own = setAsideFor(caller);
    if (own != setAside().end()) own->freeFields();
    return;
  }
  drop_straight_frame();
  free_Sfld_rings(caller);
}

bool recognition_page_for(userfld** caller) {
  auto& state = layoutState();
  if (caller == nullptr || caller == state.pageOwner) return true;
  // A page set aside is brought back through select_caller_page, so this too gives false while
  // another recognition runs.
  if (setAsideFor(caller) != setAside().end()) return select_caller_page(caller);
  // No page of this list: the current one is either no one's (a single
  // caller's, read as always) or another caller's, which it must not read.
  return state.pageOwner == nullptr;
}

void lines_for_layout(const void* image, int width, int height) {
  auto& state = layoutState();
  // Null means that no image was noted, so it must not be searched for: it could match a page
  // without lines.
  if (image == nullptr ||
      (state.linesImage == image && state.linesWidth == width && state.linesHeight == height))
    return;
  auto& pages = setAside();
  const auto holder = std::find_if(pages.begin(), pages.end(),
                                   [&](const CallerPage& p) { return p.linesOf(image, width, height); });
  if (holder == pages.end()) return;
  CallerPage current = takeCurrent();
  // If the current page A holds the lines of image X and page B those of Y, a layout of Y leaves A
  // with Y's lines and B with X's. Nothing is freed, and A keeps its fields and owner.
  current.swapLines(*holder);
  if (holder->empty()) pages.erase(holder);
  putCurrent(std::move(current));
}

void note_lines_image(const void* image, int width, int height) {
  auto& state = layoutState();
  state.linesImage = image;
  state.linesWidth = width;
  state.linesHeight = height;
}

// A plain flag, not a count: the first mark to end clears it, so marks must not nest.
RecognitionUnderWay::RecognitionUnderWay() { layoutState().recognising = true; }
RecognitionUnderWay::~RecognitionUnderWay() { layoutState().recognising = false; }

void drop_caller_pages() {
  setAside().clear();
  auto& state = layoutState();
  state.pageOwner = nullptr;
  state.linesImage = nullptr;
  state.linesWidth = state.linesHeight = 0;
  state.recognising = false;
}

void free_caller_pages() {
  // Covers only the pages set aside; the current page's lists stay in the state and are not freed
  // here.
  for (CallerPage& page : setAside()) {
    page.freeFields();
    page.freeLines();
  }
  drop_caller_pages();
}

}  // namespace layout
