// Skew correction of a whole page, of a rectangle, and through the exports,
// on pages rendered at known skews.
#include "layout/layout_status.h"
#include "layout/library_state.h"
#include "layout/skew_correction.h"
#include "layout/skew_estimate.h"
#include "layout/vulay30.h"
#include "tests/layout/layout_fixture.h"
#include "tests/layout/ring_checker.h"
#include "tests/layout/skew_pages.h"
#include "tests/layout/test_pages.h"

#include <gtest/gtest.h>

#include <cmath>

using testpages::blankPage;
using testpages::RenderedPage;

namespace {

// The tests put text or tables of a known skew on a page, pass its ImageDesc to the correction,
// and judge the return code, the reported angle and the bits left behind. The correction writes
// through the descriptor into the page's own bits, so a copy is taken beforehand wherever the
// pixels are compared. In these tests 2 means turned, 1 left as it is, 0 no estimate, 4 too large
// a skew, 3 no bits and -1 out of memory. Repeating a call on the same page shows whether the
// first one really straightened it.
class SkewCorrection : public layouttest::LayoutLibraryTest {};

}  // namespace

TEST_F(SkewCorrection, CodesAndTheRotationMade) {
  struct Case {
    const char* name;
    double degrees;
    short code;
    double reported;  // the angle out: the rotation made (code 2) or the estimate
    bool changes;
  };
  const Case cases[] = {
      {"3 degrees: one rotation", 3.0, 2, 3.0, true},
      {"-2 degrees", -2.0, 2, -2.0, true},
      {"7.5 degrees: 5 and 2.5", 7.5, 2, 7.5, true},
      {"5.2 degrees: 5, the 0.2 left", 5.2, 2, 5.0, true},
      {"-5.2 degrees", -5.2, 2, -5.0, true},
      {"0.3 degrees: too small", 0.3, 1, 0.3, false},
      {"-0.3 degrees", -0.3, 1, -0.3, false},
      {"9.5 degrees: too large", 9.5, 4, 9.5, false},
      {"-9.5 degrees", -9.5, 4, -9.5, false},
  };
  for (const Case& c : cases) {
    RenderedPage page = skewpages::textPage(c.degrees, false);
    const auto before = page.bits;
    ImageDesc d = page.desc();
    // 99 lies outside the expected angles, so a call that leaves the output unwritten fails the
    // check below.
    double angle = 99;
    EXPECT_EQ(auto_rotate_page_work(&d, 1, 3, 0, &angle), c.code) << c.name;
    // A whole step is exact; an estimate is within a tenth or two (this
    // small page cuts the lines short at 9.5 degrees).
    const double tolerance = c.code == 2 && std::fabs(c.reported) == 5.0 ? 1e-9 : c.code == 4 ? 0.3 : 0.15;
    // The tolerance follows the case: 5.2 reports the whole step 5.0 and gets 1e-9, 7.5 includes
    // an estimated 2.5 and gets 0.15, and 9.5 ends with code 4 and gets 0.3.
    EXPECT_NEAR(angle, c.reported, tolerance) << c.name;
    EXPECT_EQ(page.bits != before, c.changes) << c.name;
    if (c.code == 2) {
      // Straightened: a second look finds nothing to correct.
      double again = 99;
      EXPECT_EQ(auto_rotate_page_work(&d, 1, 3, 0, &again), 1) << c.name;
      // 5.2 turned by 5.0 leaves about 0.2, and -5.2 leaves about -0.2, so the limit is on the
      // absolute value and has room for that remainder.
      EXPECT_LT(std::fabs(again), 0.4) << c.name;
    }
    // With no roots given, a record still in use in the pools is unreachable and fails the check,
    // so the correction must have returned what it took.
    EXPECT_TRUE(layouttest::poolsBalanced({}, {})) << c.name;
  }
}

TEST_F(SkewCorrection, NothingToGoByLeavesThePageAndAngleZero) {
  RenderedPage page = blankPage(1200, 1600, 300);
  ImageDesc d = page.desc();
  double angle = 99;
  EXPECT_EQ(auto_rotate_page_work(&d, 1, 3, 0, &angle), 0);
  // The angle must be written even without an estimate: the 99 becomes 0.
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(auto_rotate_page(&d, -1, 0), 0);
  // Other modes do nothing.
  RenderedPage skewed = skewpages::textPage(3.0, false);
  const auto before = skewed.bits;
  ImageDesc s = skewed.desc();
  // The page is skewed by 3 degrees, yet the code is 1: in this mode it says that the page was
  // left alone, not that the skew is small.
  EXPECT_EQ(auto_rotate_page_work(&s, 1, 3, 1, &angle), 1);
  EXPECT_EQ(skewed.bits, before);
  ImageDesc none = d;
  none.bits = nullptr;
  EXPECT_EQ(auto_rotate_page_work(&none, 1, 3, 0, &angle), 3);
  const Rect16 area{0, 0, 100, 100};
  EXPECT_EQ(auto_rotate_rect(&none, &area, 1, 3, &angle), 3);
}

TEST_F(SkewCorrection, MemoryFailureIsReportedWithThePageUntouched) {
  RenderedPage page = skewpages::textPage(3.0, false);
  const auto before = page.bits;
  ImageDesc d = page.desc();
  double angle = 99;
  // 0 lets no pool allocation succeed. The limit is shared state, so it goes back to -1, which
  // lifts it, before the results are checked.
  layout::PoolFaults::remaining = 0;
  EXPECT_EQ(auto_rotate_page_work(&d, 1, 3, 0, &angle), -1);
  layout::PoolFaults::remaining = -1;
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(page.bits, before);
}

namespace {

// A page whose middle holds a block of text skewed on its own, with text
// around it that must not move.
struct BlockPage {
  RenderedPage page;
  // Corners of the pasted block in pixels of `page`, both inclusive: a block 100 bytes wide spans
  // x 128 to 927.
  Rect16 area;
};

BlockPage blockPage(double degrees) {
  const int mm = 12;
  RenderedPage block = skewpages::textPage(degrees, false);
  BlockPage out{blankPage(200 * mm, 260 * mm, 300), {}};
  // Paste the skewed block at byte column 16, row 300; fence it with rules.
  const int x0 = 128, y0 = 300;
  // Whole bytes are copied, which works because x0 is a multiple of 8 (128 / 8 = 16). Nothing is
  // clipped, so the block has to fit on the 2400 x 3120 page from this corner.
  for (int y = 0; y < block.height; ++y)
    for (int b = 0; b < block.bytesPerRow; ++b)
      out.page.bits[static_cast<std::size_t>(y0 + y) * out.page.bytesPerRow + x0 / 8 + b] =
          block.bits[static_cast<std::size_t>(y) * block.bytesPerRow + b];
  out.area = Rect16{static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0),
                    static_cast<std::int16_t>(x0 + block.bytesPerRow * 8 - 1), static_cast<std::int16_t>(y0 + block.height - 1)};
  // The rules lie outside `area`. They put ink around the block, so that a shift of the
  // surroundings shows up in sameOutside; blank paper would look the same after a move.
  skewpages::fillBox(out.page, 40, 100, 2000, 4);
  skewpages::fillBox(out.page, 40, y0 + block.height + 40, 2000, 4);
  skewpages::fillBox(out.page, 40, 100, 4, 2800);
  return out;
}

// Compares pixels outside `area` and reports the first difference as false. The loops use the size
// of `a`, so both pages must have the same dimensions.
bool sameOutside(const RenderedPage& a, const RenderedPage& b, const Rect16& area) {
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.bytesPerRow * 8; ++x) {
      // Left and right are widened to byte edges, so x from 130 to 925 counts as 128 to 927, while
      // top and bottom are taken exactly. The corners must be in ascending order; reversed ones
      // would leave nothing inside.
      const bool inside = x >= area.left / 8 * 8 && x <= area.right / 8 * 8 + 7 && y >= area.top && y <= area.bottom;
      if (!inside && a.pixel(x, y) != b.pixel(x, y)) return false;
    }
  return true;
}

}  // namespace

TEST_F(SkewCorrection, ARectangleIsCutOutStraightenedAndPutBack) {
  for (const double degrees : {3.0, -5.2, 7.5}) {
    BlockPage p = blockPage(degrees);
    const RenderedPage before = p.page;
    ImageDesc d = p.page.desc();
    double angle = 0;
    EXPECT_EQ(auto_rotate_rect(&d, &p.area, 1, 0, &angle), 2) << degrees;
    // Without the 0.4 stop the whole estimate is turned.
    EXPECT_NEAR(angle, degrees, 0.15) << degrees;
    EXPECT_NE(p.page.bits, before.bits);
    EXPECT_TRUE(sameOutside(p.page, before, p.area)) << degrees;
    // Corners given in the other order name the same rectangle.
    const Rect16 reversed{p.area.right, p.area.bottom, p.area.left, p.area.top};
    // This is also the second look at the straightened block, so code 1 shows both that the
    // reversed corners were understood and that no skew worth turning is left.
    EXPECT_EQ(auto_rotate_rect(&d, &reversed, 1, 0, &angle), 1) << degrees;
    // Compared with the page from before the first call, so the surroundings must have survived
    // both.
    EXPECT_TRUE(sameOutside(p.page, before, p.area)) << degrees;
  }
}

TEST_F(SkewCorrection, RectangleCodesBelowAndAboveTheLimits) {
  for (const auto& [degrees, code] : {std::pair{0.3, 1}, std::pair{-9.5, 4}}) {
    BlockPage p = blockPage(degrees);
    const auto before = p.page.bits;
    ImageDesc d = p.page.desc();
    double angle = 0;
    EXPECT_EQ(auto_rotate_rect(&d, &p.area, 1, 0, &angle), code) << degrees;
    EXPECT_EQ(p.page.bits, before) << degrees;
  }
}

TEST_F(SkewCorrection, TheExportsStraightenTheHeldPageAndReportTheRotation) {
  layout::layoutState().dpi = 300;  // as the page's preparation leaves it
  RenderedPage page = skewpages::textPage(7.5, false);
  ParamBlock params;
  params.setByte(ParamBlock::kDirection, 3);
  short tenths = 0, cx = 0, cy = 0;
  EXPECT_EQ(AutoRotateEx(page.bits.data(), 0, static_cast<short>(page.width), static_cast<short>(page.height), &params,
                         0, nullptr, &tenths, &cx, &cy),
            2);
  // The export reports tenths of a degree: 7.5 degrees comes out as 75, give or take 0.1 degree.
  EXPECT_NEAR(tenths, 75, 1);
  // The centre is rounded down to a byte edge: a row of 151 bytes gives 75 * 8 = 600, not 604.
  EXPECT_EQ(cx, page.bytesPerRow / 2 * 8);
  EXPECT_EQ(cy, page.height / 2);
  EXPECT_EQ(AutoRotate(page.bits.data(), 0, static_cast<short>(page.width), static_cast<short>(page.height), &params, 0,
                       nullptr),
            1);
  // The rectangle mode of the export.
  BlockPage p = blockPage(-2.0);
  // Passing a rectangle in place of nullptr limits the correction to the block, whose own skew of
  // -2 degrees is reported.
  EXPECT_EQ(AutoRotateEx(p.page.bits.data(), 0, static_cast<short>(p.page.width), static_cast<short>(p.page.height),
                         &params, 0, &p.area, &tenths, &cx, &cy),
            2);
  EXPECT_NEAR(tenths, -20, 1);
  EXPECT_EQ(AutoRotate(p.page.bits.data(), 0, static_cast<short>(p.page.width), static_cast<short>(p.page.height),
                       &params, 0, &p.area),
            1);
}

TEST_F(SkewCorrection, HalvesAreCorrectedOneAfterTheOther) {
  RenderedPage page = skewpages::textPage(2.0, false);
  ImageDesc d = page.desc();
  // One code answers for both halves: 2 for the skewed page here, 0 for the blank one below.
  EXPECT_EQ(auto_rotate_halves(&d, 1, 0), 2);
  RenderedPage blank = blankPage(1200, 1600, 300);
  ImageDesc b = blank.desc();
  EXPECT_EQ(auto_rotate_halves(&b, 1, 0), 0);
}

// A page is the same page wherever its content lies on the sheet: a wider
// margin on one side, or the page turned by a half turn, changes neither the
// skew found nor whether the page is turned.  A level page is never turned.
TEST_F(SkewCorrection, WhereTheContentLiesOnTheSheetChangesNeitherTheSkewNorTheCorrection) {
  struct Case {
    const char* name;
    RenderedPage page;
    double degrees;
  };
  const Case cases[] = {
      {"ruled table of amounts, level", skewpages::tablePage(0), 0},
      {"the same table turned by a half turn", skewpages::tablePage(0, 2), 0},
      {"ruled table of amounts, 2 degrees", skewpages::tablePage(2.0), 2.0},
      {"horizontal text, level", skewpages::textPage(0, false), 0},
      {"horizontal text, -1.5 degrees", skewpages::textPage(-1.5, false), -1.5},
      {"vertical text, level", skewpages::textPage(0, true), 0},
  };
  // {0, 0} has to stay first, since it supplies the reference for the other offsets. Shifts such
  // as 3 and 1 move the content off its byte edges; 8, 16, 24 and 40 keep it on them.
  const std::pair<int, int> offsets[] = {{0, 0}, {16, 12}, {3, 0}, {0, 5}, {1, 1}, {8, 8}, {24, 30}, {40, 10}};
  for (const Case& c : cases) {
    short firstStatus = -99;
    double firstAngle = 99;
    for (const auto& [dx, dy] : offsets) {
      SCOPED_TRACE(testing::Message() << c.name << ", moved by " << dx << ", " << dy);
      RenderedPage page = skewpages::movedBy(c.page, dx, dy);
      ImageDesc d = page.desc();
      double angle = 99;
      // The estimate has to come before the correction, which turns the page in `d` and would
      // leave a different skew to measure.
      const short status = estimate_skew(&d, 1, &angle, 1, 3);
      if (dx == 0 && dy == 0) {
        firstStatus = status;
        firstAngle = angle;
      }
      EXPECT_EQ(status, firstStatus);
      // The same content must give the same angle up to rounding error, so this limit is far
      // tighter than the 0.15 allowed against the true skew.
      EXPECT_NEAR(angle, firstAngle, 1e-9);
      const auto before = page.bits;
      double made = 99;
      const short code = auto_rotate_page_work(&d, 1, 3, 0, &made);
      if (c.degrees == 0) {
        // A level page may give a tiny estimate or none; either is accepted as long as the angle
        // is near 0 and the bits are unchanged.
        EXPECT_TRUE(code == layout::kSkewTooSmall || code == layout::kSkewNoEstimate) << code << " " << made;
        EXPECT_LT(std::fabs(made), 0.05);
        EXPECT_EQ(page.bits, before) << "a level page turned by " << made;
      } else {
        EXPECT_EQ(code, layout::kSkewRotated);
        EXPECT_NEAR(made, c.degrees, 0.15);
      }
    }
  }
  // Checked once after 6 pages at 8 offsets, so a record left behind by one of the 48 rounds would
  // still show here.
  EXPECT_TRUE(layouttest::poolsBalanced({}, {}));
}
