// A skewed page is laid out on a straightened copy and reported on the
// caller's own image; a level page goes the way it always went.
#include "layout/field_rings.h"
#include "layout/layout_driver.h"
#include "layout/library_state.h"
#include "layout/ring.h"
#include "layout/straight_analysis.h"
#include "layout/vulay30.h"
#include "recognition/cell_image.h"
#include "tests/layout/layout_fixture.h"
#include "tests/layout/program_road.h"
#include "tests/layout/ring_checker.h"
#include "tests/layout/test_pages.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <QRect>
#include <QString>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using testpages::PageBuilder;
using testpages::RenderedPage;

TEST(StraightFrame, MapsBothWaysAndTheCanvasHoldsTheWholePage) {
  for (const double degrees : {0.5, -3.0, 6.0, -9.0}) {
    SCOPED_TRACE(degrees);
    const auto frame = layout::StraightFrame::make(degrees, 2480, 3508);
    EXPECT_GE(frame.canvasWidth, 2480);
    EXPECT_GE(frame.canvasHeight, 3508);
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {2479.0, 0.0}, {0.0, 3507.0}, {2479.0, 3507.0}, {1000.5, 17.0}}) {
      double sx = 0, sy = 0, cx = 0, cy = 0;
      frame.toStraight(x, y, &sx, &sy);
      EXPECT_TRUE(sx >= -0.5 && sy >= -0.5 && sx <= frame.canvasWidth && sy <= frame.canvasHeight) << sx << "," << sy;
      frame.toCaller(sx, sy, &cx, &cy);
      EXPECT_NEAR(cx, x, 1e-6);
      EXPECT_NEAR(cy, y, 1e-6);
    }
    // A level line on the canvas is a line descending (for positive
    // degrees) to the right on the caller's page.
    double lx = 0, ly = 0, rx = 0, ry = 0;
    frame.toCaller(100, 500, &lx, &ly);
    frame.toCaller(1100, 500, &rx, &ry);
    EXPECT_NEAR(std::atan2(ry - ly, rx - lx) * 180 / M_PI, degrees, 1e-6);
  }
}

// A thin stroke level on the canvas is a staircase one pixel thick on the
// skewed page.  The copy, one sample per pixel, misses some of its steps; the
// pieces the readers are given are sampled from the page and keep it whole.
TEST(PageThroughTurn, AThinStrokeTheCopyBreaksReachesTheReadersWhole) {
  const auto frame = layout::StraightFrame::make(-3.0, 1200, 800);
  const int rowBytes = paddedRowBytes(1200);
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(rowBytes) * 800, 0);
  for (double x = 100; x <= 1100; x += 0.05) {
    double cx = 0, cy = 0;
    frame.toCaller(x, 400.3, &cx, &cy);
    const int px = static_cast<int>(std::lround(cx)), py = static_cast<int>(std::lround(cy));
    bits[static_cast<std::size_t>(py) * rowBytes + px / 8] |= static_cast<std::uint8_t>(0x80 >> (px % 8));
  }
  const ImageDesc page{bits.data(), static_cast<std::uint16_t>(rowBytes), 800, 300};
  std::vector<std::uint8_t> straight = frame.straighten(page);
  recognition::EngineImage copy{straight.data(), static_cast<std::uint16_t>(paddedRowBytes(frame.canvasWidth)),
                                static_cast<std::uint16_t>(frame.canvasHeight), 300};
  const recognition::CharRect stroke{110, 394, 1090, 406};
  int brokenColumns = 0;
  for (int x = stroke.left; x <= stroke.right; ++x) {
    bool ink = false;
    for (int y = stroke.top; y <= stroke.bottom; ++y) ink = ink || recognition::inkAt(copy, x, y);
    brokenColumns += ink ? 0 : 1;
  }
  EXPECT_GT(brokenColumns, 0) << "the copy keeps the stroke: nothing left to show";

  const layout::PageThroughTurn turned(frame, page);
  copy.turnedFrom = &turned;
  for (const int scale : {1, 3}) {
    SCOPED_TRACE(scale);
    const recognition::GreyPiece piece = recognition::greyCrop(copy, stroke, 2, scale);
    ASSERT_TRUE(piece.pix);
    int gaps = 0;
    for (int x = 2 * scale; x < (stroke.width() + 2) * scale; ++x) {
      l_uint32 darkest = 255;
      for (int y = 0; y < static_cast<int>(pixGetHeight(piece.pix.get())); ++y) {
        l_uint32 value = 255;
        pixGetPixel(piece.pix.get(), x, y, &value);
        darkest = std::min(darkest, value);
      }
      gaps += darkest < 128 ? 0 : 1;
    }
    EXPECT_EQ(gaps, 0);
  }
}

class StraightLayout : public layouttest::LayoutLibraryTest {
 protected:
  struct Lines {
    short status = 0;
    std::vector<QRect> fields, lines;
  };
  static RenderedPage prose(double skew) {
    const int mm = testpages::libraryMm(1, 300);
    PageBuilder builder(170 * mm, 110 * mm, 300);
    builder.addText({15 * mm, 12 * mm},
                    QStringLiteral("会議の議事録は三日以内に提出してください。添付資料の番号と日付を確認のうえ保存します。"),
                    10.5, 34, 9);
    return builder.render(skew);
  }
  // The program's road: GetLines, then GetLayout with the control's defaults.
  // `keep`, when given, is the caller's list, left for GetRecg (the caller
  // frees it).
  static Lines layoutOf(RenderedPage& page, userfld** keep = nullptr) {
    userfld* local = nullptr;
    userfld** list = keep != nullptr ? keep : &local;
    Lines out;
    out.status = layouttest::layoutOnProgramRoad(page.bits.data(), page.width, page.height, page.dpi, list);
    if (*list != nullptr)
      for (const userfld* f = (*list)->next; f != *list; f = f->next)
        out.fields.push_back(QRect(QPoint(f->left, f->top), QPoint(f->right, f->bottom)));
    if (userfld* s = layout::layoutState().Sfld; s != nullptr)
      for (const userfld* f = s->next; f != s; f = f->next)
        if (f->lines != nullptr)
          for (const line_record* l = f->lines->next; l != f->lines; l = l->next)
            out.lines.push_back(QRect(QPoint(l->left, l->top), QPoint(l->right, l->bottom)));
    free_userfld_ring(&local);
    return out;
  }
};

TEST_F(StraightLayout, LevelPagesTakeThePathTheyAlwaysTook) {
  // The second page's few lines of long vowel marks make the estimate read
  // a skew of most of a degree that is not there.
  const int mm200 = testpages::libraryMm(1, 200);
  PageBuilder marks(180 * mm200, 90 * mm200, 200);
  marks.addText({10 * mm200, 10 * mm200}, QStringLiteral("コンピューターのデータをサーバーへコピーして、メールでユーザーに送ります。"),
                10.5, 28, 5, false, 1.6, QStringLiteral("Noto Serif CJK JP"));
  RenderedPage pages[] = {prose(0), marks.render()};
  for (RenderedPage& page : pages) {
    SCOPED_TRACE(page.dpi);
    const Lines viaExport = layoutOf(page);
    EXPECT_EQ(layout::straightened_degrees(), 0.0);
    ASSERT_EQ(viaExport.status, 1);
    // The same page through the layout alone, without the skew look.
    free_fld_list(&layout::layoutState().Sfld);
    free_fld_list(&layout::layoutState().ruleFields);
    ParamBlock params = layouttest::programRoadParams();
    userfld* list = nullptr;
    short status = 0;
    {
      layout::ImageCallFrame frame(nullptr, page.bits.data(), page.width, page.height, page.dpi);
      status = layout_page(&list, &params, nullptr, -1);
    }
    ASSERT_EQ(status, 1);
    std::vector<QRect> plain;
    for (const userfld* f = list->next; f != list; f = f->next)
      plain.push_back(QRect(QPoint(f->left, f->top), QPoint(f->right, f->bottom)));
    free_userfld_ring(&list);
    EXPECT_EQ(viaExport.fields, plain);
  }
}

TEST_F(StraightLayout, ASkewedPageKeepsEveryLineOnTheCallersImage) {
  RenderedPage level = prose(0);
  const Lines levelLines = layoutOf(level);
  ASSERT_EQ(levelLines.lines.size(), 9u);
  for (const double skew : {1.5, -3.0, 6.0}) {
    SCOPED_TRACE(skew);
    RenderedPage page = prose(skew);
    const std::vector<std::uint8_t> before = page.bits;
    const Lines out = layoutOf(page);
    ASSERT_EQ(out.status, 1);
    EXPECT_EQ(page.bits, before) << "the caller's image is not touched";
    // The renderer turns counter-clockwise for a positive angle: the lines
    // then climb to the right.
    EXPECT_NEAR(layout::straightened_degrees(), -skew, 0.2);
    EXPECT_EQ(out.lines.size(), levelLines.lines.size());
    layouttest::Reachable counted;
    EXPECT_TRUE(layouttest::fieldTreeValid(layout::layoutState().Sfld, counted));
    // Together the lines (and the fields) hold the page's ink.
    long ink = 0, inLines = 0, inFields = 0;
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x) {
        if (!page.pixel(x, y)) continue;
        ++ink;
        const QPoint p(x, y);
        inLines += std::any_of(out.lines.begin(), out.lines.end(), [&](const QRect& r) { return r.contains(p); });
        inFields += std::any_of(out.fields.begin(), out.fields.end(), [&](const QRect& r) { return r.contains(p); });
      }
    EXPECT_GE(inLines * 100, ink * 99);
    EXPECT_EQ(inFields, ink);
  }
}

// GetRecg reads a straightened page from the straightened copy, and the
// engine may look at the caller's page through the turn: the two show the
// same ink.  A level page has no turn to look through.
TEST_F(StraightLayout, TheEngineSeesTheCallersPageThroughTheTurn) {
  for (const double skew : {0.0, -3.0}) {
    SCOPED_TRACE(skew);
    RenderedPage page = prose(skew);
    userfld* list = nullptr;
    ASSERT_EQ(layoutOf(page, &list).status, 1);
    engineLog().lines.clear();
    std::vector<std::uint8_t> text(6 * 2000);
    std::vector<std::int32_t> rects(4 * 2000);
    VuRecgResult result{};
    result.text = text.data();
    result.textCapacity = 2000;
    result.rects = rects.data();
    result.rectCapacity = 2000;
    VuRecgDisplay display{};
    display.stopMode = -1;
    int window = 0;
    ParamBlock params;
    const short status = GetRecg(&window, &params, page.bits.data(), &list, static_cast<short>(page.width),
                                 static_cast<short>(page.height), static_cast<std::uint16_t>(page.dpi), &result, &display);
    free_userfld_ring(&list);
    // The scripted engine reads no character: no failure, nothing read.
    ASSERT_GE(status, 0);
    ASSERT_EQ(engineLog().lines.size(), 9u);
    for (const auto& line : engineLog().lines) {
      EXPECT_EQ(line.throughTurn, skew != 0.0);
      if (line.throughTurn) {
        EXPECT_GE(line.shown * 100, line.ink * 97);
      }
    }
    EXPECT_EQ(layout::layoutState().turnedFrom, nullptr) << "the page is shown only while it is read";
  }
}

// Rows of short letter-spaced items far apart between rules: the white
// between the characters outweighs the white between the rows, so the
// writing-direction vote takes them for columns and the first angle follows
// columns that are not there.
TEST_F(StraightLayout, ASkewedFormOfSpacedItemsIsStraightenedByItsRows) {
  const int mm = testpages::libraryMm(1, 300);
  const QString words[] = {QStringLiteral("請求金額"), QStringLiteral("支払期日"), QStringLiteral("担当部署"),
                           QStringLiteral("登録番号")};
  const auto form = [&](const QString& face, double skew) {
    PageBuilder b(180 * mm, 150 * mm, 300);
    const int left = 15 * mm, top = 20 * mm, rowH = 12 * mm, rows = 9;
    for (int r = 0; r <= rows; ++r) b.addRule(QRect(left, top + r * rowH, 150 * mm + 2, 2), true);
    for (int r = 0; r < rows; ++r) {
      QString items;
      for (int k = 0; k < 3; ++k) {
        for (const QChar c : words[(r + k) % 4]) items += QString(c) + QChar(0x3000);
        items += QChar(0x3000);
      }
      b.addShapedLine({left + (3 + (r * 7) % 20) * mm, top + r * rowH + 8 * mm}, items, 10.5, false, face);
    }
    return b.render(skew);
  };
  for (const QString& face : {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Serif CJK JP")}) {
    RenderedPage level = form(face, 0);
    const std::size_t levelLines = layoutOf(level).lines.size();
    for (const double skew : {1.5, -1.5}) {
      SCOPED_TRACE(face.toStdString() + " " + std::to_string(skew));
      RenderedPage page = form(face, skew);
      const Lines out = layoutOf(page);
      ASSERT_EQ(out.status, 1);
      EXPECT_NEAR(layout::straightened_degrees(), -skew, 0.2);
      EXPECT_EQ(out.lines.size(), levelLines);
    }
  }
}

// A scanner or fax that turns the 1-bit page itself shears it twice, whole
// pixels at a time: a rule one pixel thick comes out in steps, and the
// straightened copy leaves it in short dashes on two rows.
RenderedPage turnedByShears(const RenderedPage& page, double degrees) {
  const double t = std::tan(degrees * M_PI / 180);
  const auto at = [](const RenderedPage& p, int x, int y) {
    return x >= 0 && y >= 0 && x < p.width && y < p.height &&
           (p.bits[static_cast<std::size_t>(y) * p.bytesPerRow + x / 8] & (0x80 >> (x % 8))) != 0;
  };
  const auto shear = [&](const RenderedPage& in, bool rows) {
    RenderedPage out = in;
    std::fill(out.bits.begin(), out.bits.end(), 0);
    for (int y = 0; y < in.height; ++y)
      for (int x = 0; x < in.width; ++x) {
        const bool ink = rows ? at(in, x + static_cast<int>(std::lround(t * (y - in.height / 2))), y)
                              : at(in, x, y - static_cast<int>(std::lround(t * (x - in.width / 2))));
        if (ink) out.bits[static_cast<std::size_t>(y) * out.bytesPerRow + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    return out;
  };
  return shear(shear(page, true), false);
}

// A table of thin rules across the page, its rows lower than a rule climbs
// over the table's width: every rule is found on the straightened copy and
// the rows keep their fields, no piece of a rule left to be read as a field.
TEST_F(StraightLayout, ASkewedTableOfThinRulesInStepsKeepsEveryRule) {
  const int mm = testpages::libraryMm(1, 300);
  const int rows = 12, rowH = 7 * mm, left = 12 * mm, top = 20 * mm, width = 180 * mm;
  PageBuilder b(200 * mm, 130 * mm, 300);
  for (int r = 0; r <= rows; ++r) b.addRule(QRect(left, top + r * rowH, width, 1), true);
  for (const int x : {0, 60 * mm, 120 * mm, 180 * mm}) b.addRule(QRect(left + x, top, 1, rows * rowH + 1), false);
  for (int r = 0; r < rows; ++r) {
    b.addText({left + 3 * mm, top + r * rowH + 2 * mm}, QStringLiteral("請求金額"), 10.5, 4, 1);
    b.addText({left + 63 * mm, top + r * rowH + 2 * mm}, QString::number(1200 + 37 * r), 10.5, 4, 1);
  }
  RenderedPage level = b.render();
  const std::size_t levelFields = layoutOf(level).fields.size();
  for (const double skew : {-2.5, 2.0}) {
    SCOPED_TRACE(skew);
    RenderedPage page = turnedByShears(level, skew);
    const Lines out = layoutOf(page);
    ASSERT_EQ(out.status, 1);
    EXPECT_NE(layout::straightened_degrees(), 0.0);
    int horizontalRules = 0;
    if (userfld* rules = layout::layoutState().ruleFields; rules != nullptr)
      for (const userfld* f = rules->next; f != rules; f = f->next) horizontalRules += f->origin == 1;
    EXPECT_EQ(horizontalRules, rows + 1);
    EXPECT_EQ(out.fields.size(), levelFields);
  }
}

}  // namespace
