// Analysis of a skewed page on a straightened copy; see straight_analysis.h.
#include "layout/straight_analysis.h"

#include "layout/field_rings.h"
#include "layout/keisen_lists.h"
#include "layout/layout_hooks.h"
#include "layout/layout_status.h"
#include "layout/library_state.h"
#include "layout/recognition_driver.h"
#include "layout/ring.h"
#include "layout/ruled_lines.h"
#include "layout/skew_correction.h"
#include "layout/skew_estimate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace layout {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The limit stays below 32767, the largest value a 16-bit coordinate can hold.
constexpr int kLargestCanvas = 32000;  // pixels either way: coordinates are 16-bit

// Box records are mapped by their corners and take the rectangle around the turned shape. Centre
// records, the characters, move with their centre and keep their width and height.
enum class Shape { Box, Centre };

using Held = StraightHeld;
using RectPair = StraightRectPair;

// There is a single held frame, shared by layout and recognition: layout stores the turn and the
// rectangle pairs, and recognition takes them up again.
Held& held() {
  static Held h;
  return h;
}

bool sameRect(const Rect16& a, const Rect16& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

template <typename R>
Rect16 rectOf(const R& r) {
  return Rect16{r.left, r.top, r.right, r.bottom};
}

template <typename R>
void setRect(R& r, const Rect16& to) {
  r.left = to.left;
  r.top = to.top;
  r.right = to.right;
  r.bottom = to.bottom;
}

template <typename F>
void walkRecg(recg* head, F& f) {
  // A null head is a ring that was not made; a ring with only its head gives no calls.
  if (head == nullptr) return;
  for (recg* c = head->next; c != head; c = c->next) f(*c, Shape::Centre);
}

// Every rectangle below a field ring, always in the same order.
template <typename F>
void walkFields(userfld* head, F& f) {
  if (head == nullptr) return;
  for (userfld* field = head->next; field != head; field = field->next) {
    // A field comes before its children, blocks and lines. mapOut and mapIn match records by their
    // position in this walk, so the order must stay the same for both.
    f(*field, Shape::Box);
    walkFields(field->children, f);
    walkRecg(field->blocks, f);
    if (field->lines == nullptr) continue;
    for (line_record* line = field->lines->next; line != field->lines; line = line->next) {
      f(*line, Shape::Box);
      walkRecg(line->boxes, f);
      walkRecg(line->chars, f);
    }
  }
}

template <typename F>
void walkResult(F&& f) {
  // Callbacks may change rectangles but not links, since the walk reads the next pointer after the
  // call.
  auto& state = layoutState();
  walkFields(state.Sfld, f);
  walkFields(state.ruleFields, f);
}

// The straightened result goes to the caller's coordinates; the pairs are
// kept for the way back.
void mapOut(Held& h) {
  // The pairs are rebuilt from nothing, so pair i belongs to the i-th record of the walk just
  // made.
  h.rects.clear();
  walkResult([&](auto& record, Shape shape) {
    const Rect16 straight = rectOf(record);
    const Rect16 mapped = shape == Shape::Box ? h.frame.boxToCaller(straight) : h.frame.centreToCaller(straight);
    h.rects.push_back(RectPair{straight, mapped});
    setRect(record, mapped);
  });
}

// Back to the straightened rectangles.  A record that is not where the
// caller was shown it (a field deleted or exchanged since) is mapped anew.
void mapIn(const Held& h) {
  std::size_t i = 0;
  walkResult([&](auto& record, Shape shape) {
    const Rect16 now = rectOf(record);
    // The stored rectangle is put back, because mapping a box both ways makes it grow: a 100 by
    // 100 box turned by 5 degrees needs about 108 by 108, and turned back about 117 by 117.
    if (i < h.rects.size() && sameRect(h.rects[i].mapped, now)) {
      setRect(record, h.rects[i].straight);
    } else if (shape == Shape::Box) {
      setRect(record, h.frame.boxToStraight(now));
    } else {
      double x = 0, y = 0;
      h.frame.toStraight((now.left + now.right) / 2.0, (now.top + now.bottom) / 2.0, &x, &y);
      const int w = now.right - now.left;
      const int ht = now.bottom - now.top;
      // The size is kept and only the centre is turned, the reverse of what centreToCaller does.
      const auto left = static_cast<std::int16_t>(std::lround(x - w / 2.0));
      const auto top = static_cast<std::int16_t>(std::lround(y - ht / 2.0));
      setRect(record, Rect16{left, top, static_cast<std::int16_t>(left + w), static_cast<std::int16_t>(top + ht)});
    }
    // The index moves on for unmatched records too. After a field has been deleted, the records
    // behind it no longer line up with their pairs and are mapped by the frame instead.
    ++i;
  });
}

void mapList(userfld* head, const StraightFrame& frame, bool toCaller) {
  if (head == nullptr) return;
  for (userfld* f = head->next; f != head; f = f->next) {
    // Only the rectangles of fields and their child fields are mapped here; blocks and lines below
    // them stay as they are. No pairs are recorded for this list.
    const Rect16 r = rectOf(*f);
    setRect(*f, toCaller ? frame.boxToCaller(r) : frame.boxToStraight(r));
    mapList(f->children, frame, toCaller);
  }
}

std::int16_t clampTo(double v, int low, int high) {
  // The upper bound is raised to at least low, since std::clamp needs bounds in order and a page
  // of width 0 would give -1.
  return static_cast<std::int16_t>(std::clamp(static_cast<int>(v), low, std::max(low, high)));
}

// The caller's page (and its ruled lines) stand aside while the analysis
// works on the straightened copy, and come back however the work ends.
class StraightPage {
 public:
  // The constructor keeps a copy of the five image descriptions, then puts the straightened page
  // in their place. The page only points into bits, so that vector must outlive this object and
  // must not be resized meanwhile.
  StraightPage(const StraightFrame& frame, std::vector<std::uint8_t>& bits) : saved_(layoutState().images) {
    auto& state = layoutState();
    const std::uint16_t dpi = saved_[0].dpi;
    state.images = {};
    // The resolution goes into all five descriptions, because the turn does not change the scale
    // and lengths in millimetres must come out the same.
    for (auto& desc : state.images) desc.dpi = dpi;
    ImageDesc& page = state.images[0];
    page.bits = bits.data();
    page.bytesPerRow = static_cast<std::uint16_t>(paddedRowBytes(frame.canvasWidth));
    page.height = static_cast<std::uint16_t>(frame.canvasHeight);
    // The half-size description that GetLines leaves.
    state.images[1].bytesPerRow = static_cast<std::uint16_t>((frame.canvasWidth + 31) / 32 * 2);
    // The row size set above is the half width rounded up to whole 16-bit words: a canvas of 2480
    // pixels gives 2511 / 32 * 2 = 156 bytes, room for 1248 pixels where 1240 are needed.
    state.images[1].height = static_cast<std::uint16_t>(frame.canvasHeight / 2);
    // The caller's line lists are taken out of the state, so that line extraction on the copy
    // starts with empty lists and cannot free or extend them.
    callerH_ = std::exchange(state.hLines, nullptr);
    callerV_ = std::exchange(state.vLines, nullptr);
  }
  ~StraightPage() {
    auto& state = layoutState();
    // The lines found on the copy are freed before the caller's lists return; in the other order
    // the caller's lines would be freed and the copy's would leak.
    free_hline_list(&state.hLines);
    free_vline_list(&state.vLines);
    state.hLines = callerH_;
    state.vLines = callerV_;
    state.images = saved_;
  }
  // A second object holding the same saved pointers would restore them twice, so copying is ruled
  // out.
  StraightPage(const StraightPage&) = delete;
  StraightPage& operator=(const StraightPage&) = delete;

 private:
  std::array<ImageDesc, 5> saved_;
  Keisen* callerH_ = nullptr;
  Keisen* callerV_ = nullptr;
};

// The readers see the caller's page through the turn while GetRecg reads
// the straightened copy.
class TurnedPageShown {
 public:
  // Only the address is stored, so the TurnedPage must live longer than this object.
  explicit TurnedPageShown(const recognition::TurnedPage& page) { layoutState().turnedFrom = &page; }
  ~TurnedPageShown() { layoutState().turnedFrom = nullptr; }
  TurnedPageShown(const TurnedPageShown&) = delete;
  TurnedPageShown& operator=(const TurnedPageShown&) = delete;
};

// GetRecg's callbacks see page rectangles of the caller, at the caller's
// scale and offset.
struct Relay {
  VuRecgCallbacks caller{};
  VuRecgDisplay shown{};
  StraightFrame frame;
};

VuRecgCallbacks relayed(Relay& relay) {
  VuRecgCallbacks mine{};
  // The callbacks are plain functions without captures and find their data through the context
  // pointer, so the relay must outlive the recognition call.
  mine.context = &relay;
  const VuRecgCallbacks& c = relay.caller;
  // A callback the caller left null stays null here, so the recognizer sees the same ones present
  // and absent as without the relay.
  if (c.stopDialog != nullptr)
    mine.stopDialog = [](void* r, int visible) {
      auto* self = static_cast<Relay*>(r);
      self->caller.stopDialog(self->caller.context, visible);
    };
  if (c.pump != nullptr)
    mine.pump = [](void* r) -> int {
      auto* self = static_cast<Relay*>(r);
      return self->caller.pump(self->caller.context);
    };
  if (c.report != nullptr)
    mine.report = [](void* r, short status, const char* text) {
      auto* self = static_cast<Relay*>(r);
      self->caller.report(self->caller.context, status, text);
    };
  if (c.lineDone != nullptr)
    mine.lineDone = [](void* r, const VuRect* pageRect, std::uint32_t colour) {
      auto* self = static_cast<Relay*>(r);
      // Without a rectangle there is nothing to turn, and the caller is not called.
      if (pageRect == nullptr) return;
      // A VuRect ends one past its last pixel while a Rect16 includes it, hence the 1 taken off
      // here and added back below.
      const Rect16 straight{static_cast<std::int16_t>(pageRect->left), static_cast<std::int16_t>(pageRect->top),
                            static_cast<std::int16_t>(pageRect->right - 1),
                            static_cast<std::int16_t>(pageRect->bottom - 1)};
      const Rect16 line = self->frame.boxToCaller(straight);
      // A scale of 0 would divide by zero, so it counts as 1.
      const int scale = std::max<int>(1, self->shown.scale);
      // A line from 400 to 799 at scale 4 and offset 10 is shown from 400 / 4 - 10 = 90 to 800 / 4
      // - 10 = 190.
      const VuRect shownRect{line.left / scale - self->shown.xOffset, line.top / scale - self->shown.yOffset,
                             (line.right + 1) / scale - self->shown.xOffset,
                             (line.bottom + 1) / scale - self->shown.yOffset};
      self->caller.lineDone(self->caller.context, &shownRect, colour);
    };
  return mine;
}

class CallbacksSwap {
 public:
  // The caller's callbacks are copied before the replacements go in, and the destructor puts them
  // back on whichever path the scope is left.
  explicit CallbacksSwap(const VuRecgCallbacks& mine) : caller_(recognition::recgCallbacks()) {
    recognition::setRecgCallbacks(&mine);
  }
  ~CallbacksSwap() { recognition::setRecgCallbacks(&caller_); }
  CallbacksSwap(const CallbacksSwap&) = delete;
  CallbacksSwap& operator=(const CallbacksSwap&) = delete;

 private:
  VuRecgCallbacks caller_;
};

}  // namespace

// ---------------------------------------------------------------- frame

StraightFrame StraightFrame::make(double degrees, int width, int height) {
  StraightFrame f;
  f.degrees = degrees;
  f.width = width;
  f.height = height;
  const double a = degrees * kPi / 180.0;
  f.cosine = std::cos(a);
  f.sine = std::sin(a);
  // Absolute values make the canvas the same for a turn either way.
  const double c = std::fabs(f.cosine);
  const double s = std::fabs(f.sine);
  // The canvas is the box around the turned page. A page of 2480 by 3508 turned by 3 degrees needs
  // 2476.6 + 183.6, so 2661 columns, and 129.8 + 3503.2, so 3633 rows. Past the limit the canvas
  // is cut, by the same amount on both sides because the centres are matched.
  f.canvasWidth = std::min(kLargestCanvas, static_cast<int>(std::ceil(width * c + height * s)));
  f.canvasHeight = std::min(kLargestCanvas, static_cast<int>(std::ceil(width * s + height * c)));
  return f;
}

void StraightFrame::toCaller(double x, double y, double* cx, double* cy) const {
  // The turn goes about the two centres, so that canvas and page need not have the same size. With
  // y pointing down, a positive angle means that a level row of the copy falls towards the right
  // on the caller's page.
  const double dx = x - canvasWidth / 2.0;
  const double dy = y - canvasHeight / 2.0;
  *cx = width / 2.0 + cosine * dx - sine * dy;
  *cy = height / 2.0 + sine * dx + cosine * dy;
}

void StraightFrame::toStraight(double x, double y, double* sx, double* sy) const {
  // This is the inverse of toCaller, with the signs of the sine exchanged. The two must be changed
  // together; rounding happens only in their callers.
  const double dx = x - width / 2.0;
  const double dy = y - height / 2.0;
  *sx = canvasWidth / 2.0 + cosine * dx + sine * dy;
  *sy = canvasHeight / 2.0 - sine * dx + cosine * dy;
}

namespace {

template <typename Map>
Rect16 boxOf(const Rect16& r, Map map, int width, int height) {
  // The start values lie far outside 16-bit coordinates, so the first corner replaces them.
  double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
  for (const double x : {static_cast<double>(r.left), static_cast<double>(r.right)})
    for (const double y : {static_cast<double>(r.top), static_cast<double>(r.bottom)}) {
      double mx = 0, my = 0;
      map(x, y, &mx, &my);
      left = std::min(left, mx);
      top = std::min(top, my);
      right = std::max(right, mx);
      bottom = std::max(bottom, my);
    }
  // Rounding outwards keeps the turned corners inside the box. The clamp then cuts off what falls
  // outside the target page, so a box wholly off the page shrinks onto its edge.
  return Rect16{clampTo(std::floor(left), 0, width - 1), clampTo(std::floor(top), 0, height - 1),
                clampTo(std::ceil(right), 0, width - 1), clampTo(std::ceil(bottom), 0, height - 1)};
}

}  // namespace

Rect16 StraightFrame::boxToCaller(const Rect16& r) const {
  return boxOf(r, [this](double x, double y, double* mx, double* my) { toCaller(x, y, mx, my); }, width, height);
}

Rect16 StraightFrame::boxToStraight(const Rect16& r) const {
  // The bounds are those of the canvas here, not of the caller's page.
  return boxOf(r, [this](double x, double y, double* mx, double* my) { toStraight(x, y, mx, my); }, canvasWidth,
               canvasHeight);
}

Rect16 StraightFrame::centreToCaller(const Rect16& r) const {
  double x = 0, y = 0;
  // Nothing is clamped, unlike for boxes: a character near the edge may get coordinates off the
  // page but keeps its size.
  toCaller((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, &x, &y);
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  const auto left = static_cast<std::int16_t>(std::lround(x - w / 2.0));
  const auto top = static_cast<std::int16_t>(std::lround(y - h / 2.0));
  return Rect16{left, top, static_cast<std::int16_t>(left + w), static_cast<std::int16_t>(top + h)};
}

namespace {

// Whether the caller's pixel nearest to the point (cx, cy) of the caller's
// page is ink; outside `width` x `height` is paper.
bool nearestInk(const ImageDesc& page, int width, int height, double cx, double cy) {
  // floor is needed because a plain cast rounds towards zero: -0.8 must become pixel -1, which is
  // paper, and not pixel 0.
  const int px = static_cast<int>(std::floor(cx + 0.5));
  const int py = static_cast<int>(std::floor(cy + 0.5));
  if (px < 0 || py < 0 || px >= width || py >= height) return false;
  // The leftmost pixel is the highest bit of its byte: px 10 is in byte 1 under the mask 0x20.
  return (page.bits[static_cast<std::size_t>(py) * page.bytesPerRow + (px >> 3)] & (0x80 >> (px & 7))) != 0;
}

}  // namespace

std::vector<std::uint8_t> StraightFrame::straighten(const ImageDesc& page) const {
  const int rowBytes = paddedRowBytes(canvasWidth);
  // The copy starts as paper, so only ink has to be written.
  std::vector<std::uint8_t> out(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(canvasHeight), 0);
  // The smaller of the frame's and the page's size is used, so that a frame made for a larger page
  // does not read past the bits.
  const int sourceWidth = std::min(width, page.widthPixels());
  const int sourceHeight = std::min(height, static_cast<int>(page.height));
  // Each pixel of the copy takes the caller's pixel nearest to where it
  // came from (nearest neighbour keeps the page 1-bit and the map exact).
  for (int y = 0; y < canvasHeight; ++y) {
    double sx = 0, sy = 0;
    toCaller(0, y, &sx, &sy);
    std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * rowBytes;
    // One column to the right on the copy is a step of (cosine, sine) on the caller's page, so the
    // map need not be worked out for each pixel. Each row starts from toCaller again, which keeps
    // rounding errors from adding up down the page.
    for (int x = 0; x < canvasWidth; ++x, sx += cosine, sy += sine)
      if (nearestInk(page, sourceWidth, sourceHeight, sx, sy))
        row[x >> 3] = static_cast<std::uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
  }
  return out;
}

PageThroughTurn::PageThroughTurn(const StraightFrame& frame, const ImageDesc& page)
    : frame_(frame),
      page_(page),
      width_(page.bits != nullptr ? std::min(frame.width, page.widthPixels()) : 0),
      height_(page.bits != nullptr ? std::min(frame.height, static_cast<int>(page.height)) : 0) {}

// Points are looked up just as straighten does it. A page without bits has size 0 by the
// constructor, so the lookup answers paper before it touches them.
bool PageThroughTurn::inkAt(double x, double y) const {
  double cx = 0, cy = 0;
  frame_.toCaller(x, y, &cx, &cy);
  return nearestInk(page_, width_, height_, cx, cy);
}

// ---------------------------------------------------------------- calls

double profile_sharpness(const ImageDesc& image) {
  if (image.bits == nullptr) return 0;
  const int width = image.widthPixels();
  // Pixels are counted at b * 8 + bit, so the width must cover the full bytes of a row, padding
  // included.
  std::vector<long> columns(static_cast<std::size_t>(width), 0);
  double rowScore = 0;
  long previousRow = 0;
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* row = image.bits + static_cast<std::size_t>(y) * image.bytesPerRow;
    long ink = 0;
    for (int b = 0; b < image.bytesPerRow; ++b) {
      if (row[b] == 0) continue;
      ink += __builtin_popcount(row[b]);
      for (int bit = 0; bit < 8; ++bit)
        if ((row[b] & (0x80 >> bit)) != 0) ++columns[static_cast<std::size_t>(b * 8 + bit)];
    }
    // Squaring rewards sudden changes. Row counts 0, 100, 100, 0 score 20000, while the same ink
    // smeared to 0, 50, 100, 50, 0 scores 10000.
    if (y > 0) rowScore += static_cast<double>(ink - previousRow) * static_cast<double>(ink - previousRow);
    previousRow = ink;
  }
  double columnScore = 0;
  for (std::size_t x = 1; x < columns.size(); ++x)
    columnScore += static_cast<double>(columns[x] - columns[x - 1]) * static_cast<double>(columns[x] - columns[x - 1]);
  // The larger sum is taken so that text in rows and text in columns are both measured without
  // knowing the direction. The sum is not divided by the size, so it only serves to compare copies
  // of one page.
  return std::max(rowScore, columnScore);
}

namespace {

double sharpness_of_copy(const StraightFrame& frame, std::vector<std::uint8_t>& bits, std::uint16_t dpi) {
  const ImageDesc copy{bits.data(), static_cast<std::uint16_t>(paddedRowBytes(frame.canvasWidth)),
                       static_cast<std::uint16_t>(frame.canvasHeight), dpi};
  return profile_sharpness(copy);
}

}  // namespace

void drop_straight_frame() {
  Held& h = held();
  // The frame's numbers stay behind but no longer count once active is false.
  h.active = false;
  h.rects.clear();
}

double straightened_degrees() { return held().active ? held().frame.degrees : 0.0; }

// An inactive frame is left in place, so until another is put back the calls here act as for a
// level page.
StraightHeld take_straight_frame() { return std::exchange(held(), StraightHeld{}); }

void put_straight_frame(StraightHeld straight) { held() = std::move(straight); }

short straight_layout(userfld** list, const ParamBlock* params, const char* templateFolder, short templateNumber) {
  auto& state = layoutState();
  auto plain = [&] { return hooks().layoutPage(list, params, templateFolder, templateNumber); };
  // This is a reference to the state's first image, so it describes the straightened copy while a
  // StraightPage exists. The caller's own page must be read before that.
  const ImageDesc& page = state.images[0];
  if (page.bits == nullptr || page.bytesPerRow == 0 || page.height == 0) return plain();
  userfld* callerList = list != nullptr ? *list : nullptr;
  bool regions = false;
  bool copies = false;
  // Origin 0 marks a region to be laid out; other values mark copies of fields. With no list both
  // flags stay false and the page is analysed as a whole.
  if (callerList != nullptr)
    for (const userfld* r = callerList->next; r != callerList; r = r->next) (r->origin == 0 ? regions : copies) = true;
  // Copies alone ask for nothing new: the fields stay as they are.
  if (copies && !regions) return plain();
  Held& h = held();
  const short hint = params != nullptr && params->byte(ParamBlock::kForm) == 255 ? -1 : 1;
  const short direction = params != nullptr ? params->byte(ParamBlock::kDirection) : 3;
  double degrees = 0;
  if (copies) {
    // New regions beside fields of an earlier layout of the same page go
    // the way those went.
    if (!h.active || h.frame.width != page.widthPixels() || h.frame.height != page.height) return plain();
    degrees = h.frame.degrees;
  } else {
    drop_straight_frame();
    // Fields the caller left in the library belong to a level analysis.
    if (!ringEmpty(state.Sfld)) return plain();
    double angle = 0;
    const short estimated = estimate_skew(&page, 1, &angle, hint, direction);
    if (estimated == kStatusNoMemory) return kStatusNoMemory;
    // Small angles are not worth a copy, and larger ones than the limit are not believed; both
    // take the level path.
    if (estimated != kStatusDone || std::fabs(angle) < kStraightenFromDegrees || std::fabs(angle) > kMostSkewDegrees)
      return plain();
    degrees = angle;
  }

  StraightFrame frame = StraightFrame::make(degrees, page.widthPixels(), page.height);
  std::vector<std::uint8_t> bits = frame.straighten(page);
  // The estimate is taken only when the straightened copy's text lines (or
  // columns) stand out more sharply than the page's own: a level page that
  // the estimate misreads (a few lines of long vowel marks) keeps its path.
  if (!copies) {
    const double own = profile_sharpness(page);
    if (sharpness_of_copy(frame, bits, page.dpi) <= own) {
      // When the writing direction was left to the page, the vote may have
      // taken rows for columns (a form's short items far apart), and the
      // angle then follows the wrong lines; the other direction's angle is
      // taken when its copy shows the lines sharply.
      if (hint != 1 || (direction != 2 && direction != 3)) return plain();
      bool found = false;
      // Both directions are asked for outright. The one that led to the first angle gives about
      // the same angle again and is passed over by the 0.05 degree test.
      for (const short other : {short{0}, short{1}}) {
        double angle = 0;
        const short estimated = estimate_skew(&page, 1, &angle, hint, other);
        if (estimated == kStatusNoMemory) return kStatusNoMemory;
        if (estimated != kStatusDone || std::fabs(angle - degrees) < 0.05 ||
            std::fabs(angle) < kStraightenFromDegrees || std::fabs(angle) > kMostSkewDegrees)
          continue;
        StraightFrame retry = StraightFrame::make(angle, page.widthPixels(), page.height);
        std::vector<std::uint8_t> retryBits = retry.straighten(page);
        // A second angle is held to the same test as the first: its copy must beat the page
        // itself.
        if (sharpness_of_copy(retry, retryBits, page.dpi) <= own) continue;
        frame = retry;
        bits = std::move(retryBits);
        found = true;
        break;
      }
      if (!found) return plain();
    }
  }
  userfld* work = nullptr;
  short status = kStatusDone;
  {
    StraightPage straight(frame, bits);
    // The earlier fields must be in straight coordinates before the layout works beside them. This
    // uses the held frame, which is replaced only after the layout.
    if (copies) mapIn(h);
    if (callerList != nullptr) {
      for (const userfld* r = callerList->next; r != callerList; r = r->next) {
        // The layout gets deep copies, so the caller's list keeps its own rectangles until a
        // result is there to replace it.
        if (copy_fld_deep(r, &work) == nullptr) {
          free_userfld_ring(&work);
          // The fields were already turned by mapIn, so they must go back to the caller's
          // coordinates before this early return.
          if (copies) mapOut(h);
          return kStatusNoMemory;
        }
      }
      mapList(work, frame, false);
    }
    // Comparing with this pointer afterwards shows whether the layout replaced the list or left it
    // alone.
    userfld* const before = work;
    // The ruled lines are searched again on the copy, because the caller's lie at the old angle
    // and have been set aside.
    if (extract_ruled_lines(1) == kStatusNoMemory) {
      status = kStatusNoMemory;
    } else {
      status = hooks().layoutPage(&work, params, templateFolder, templateNumber);
    }
    // The frame is stored and the fields mapped out after a failure too, so that fields already in
    // the library do not stay in straight coordinates.
    h.frame = frame;
    h.active = true;
    mapOut(h);
    if (work != before) {
      // The layout gave a new list: the caller's areas make way for it.
      mapList(work, frame, true);
      if (list != nullptr) {
        // The old list is freed first and the new one handed over; the exchange leaves work null,
        // so the free below does not touch what the caller now owns.
        free_userfld_ring(list);
        *list = std::exchange(work, nullptr);
      }
    }
    free_userfld_ring(&work);
  }
  // Without fields there is nothing to map back later, so the turn is forgotten and recognition
  // reads the page as it is.
  if (ringEmpty(state.Sfld) && ringEmpty(state.ruleFields)) drop_straight_frame();
  return status;
}

short straight_recognize(void* window, const ParamBlock* params, VuRecgResult* result,
                         const VuRecgDisplay* display) {
  auto& state = layoutState();
  Held& h = held();
  const ImageDesc& page = state.images[0];
  // Recognition goes through the turn only if a frame is held for a page of this size and there
  // are fields to read. Otherwise the call is passed on unchanged.
  if (!h.active || result == nullptr || page.bits == nullptr || h.frame.width != page.widthPixels() ||
      h.frame.height != page.height || ringEmpty(state.Sfld))
    return recognition::recognize_page(window, params, result, display);

  // The copy is made anew from the page, since layout does not keep its bits.
  std::vector<std::uint8_t> bits = h.frame.straighten(page);
  // This must come before StraightPage, because page refers to the state's first image and would
  // then give the size of the copy. The locals are undone in reverse order, so the caller's page
  // is back before the turn is withdrawn.
  const PageThroughTurn turned(h.frame, page);
  const TurnedPageShown shown(turned);
  StraightPage straight(h.frame, bits);
  mapIn(h);
  Relay relay;
  // The caller's callbacks are read before CallbacksSwap puts the relay in their place; read
  // later, the relay would call itself.
  relay.caller = recognition::recgCallbacks();
  relay.shown = display != nullptr ? *display : VuRecgDisplay{};
  relay.frame = h.frame;
  const VuRecgCallbacks mine = relayed(relay);
  VuRecgDisplay onPage = relay.shown;
  // Scale 1 and offset 0 make the recognizer report lines in plain pixels of the copy. The relay
  // turns them first and then applies the caller's scale and offset.
  onPage.scale = 1;
  onPage.xOffset = 0;
  onPage.yOffset = 0;
  // Character rectangles are numbered from 1, and those written by earlier calls are already in
  // the caller's coordinates. With 40 characters present the mapping starts at 41, so none is
  // turned twice.
  const int first = result->charactersWritten + 1;
  short status = 0;
  {
    CallbacksSwap swap(mine);
    status = recognition::recognize_page(window, params, result, &onPage);
  }
  if (result->rects != nullptr) {
    for (int i = first; i <= result->charactersWritten; ++i) {
      // Each character takes four values, so number 41 starts at value 164.
      std::int32_t* r = result->rects + static_cast<std::size_t>(i) * 4;
      const Rect16 mapped =
          h.frame.centreToCaller(Rect16{static_cast<std::int16_t>(r[0]), static_cast<std::int16_t>(r[1]),
                                        static_cast<std::int16_t>(r[2]), static_cast<std::int16_t>(r[3])});
      r[0] = mapped.left;
      r[1] = mapped.top;
      r[2] = mapped.right;
      r[3] = mapped.bottom;
    }
  }
  // A stop frees the fields: nothing is left to map.
  if (ringEmpty(state.Sfld) && ringEmpty(state.ruleFields)) {
    drop_straight_frame();
  } else {
    // Mapping out again also renews the pairs, so the characters that recognition added or moved
    // have theirs for the next call.
    mapOut(h);
  }
  return status;
}

}  // namespace layout
