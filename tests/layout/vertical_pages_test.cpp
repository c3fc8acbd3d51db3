// The vertical pipeline on rendered vertical pages (columns right to left,
// OpenType vertical forms, in one or two tiers, with a heading), against the
// renderer's truth, at 200, 300 and 400 dpi: the columns the steps built so
// far leave in the blocks, and the tier bands.
#include "layout/layout_pipelines.h"
#include "layout/library_state.h"
#include "layout/record_pool.h"
#include "layout/rect_rings.h"
#include "layout/vertical_gaps.h"
#include "tests/layout/layout_fixture.h"
#include "tests/layout/region_runner.h"
#include "tests/layout/ring_checker.h"
#include "tests/layout/test_pages.h"
#include "tests/support/paragraph_columns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using testpages::BlockTruth;
using testpages::PageBuilder;
using testpages::RenderedPage;

class VerticalPages : public layouttest::LayoutLibraryTest {};

const QString kBody = QStringLiteral(
    "縦書きの文章は右の行から左の行へと読み進めます。段組みの紙面では上の段を読み終えてから下の段に移ります。"
    "見出しは本文より大きな文字で組まれ、本文の右に置かれます。「括弧」や句読点、長音ー記号も縦の形になります。");

struct ColumnSnapshot {
  int blocks = 0;
  std::vector<QRect> columns;
  std::vector<QRect> tierMarks;
};

// What the blocks hold once the steps built so far have run (just before
// the blocks become fields).
ColumnSnapshot& snapshot() {
  static ColumnSnapshot s;
  return s;
}

QRect qrectOf(const rect_record& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)); }

void takeSnapshot(const layout::LayoutStep& step, short, const layout::LayoutRun& run) {
  if (std::string_view(step.name) != "vBlocks_to_fields") return;
  ColumnSnapshot& s = snapshot();
  const rect_record* blocks = run.ctx->textList;
  if (blocks != nullptr) {
    for (const rect_record* b = blocks->next; b != blocks; b = b->next) {
      ++s.blocks;
      if (b->outer == nullptr) continue;
      for (const rect_record* c = b->outer->next; c != b->outer; c = c->next) s.columns.push_back(qrectOf(*c));
    }
  }
  if (const rect_record* seps = run.ctx->sepList; seps != nullptr) {
    for (const rect_record* r = seps->next; r != seps; r = r->next) {
      if (r->label == layout::kKindGapMark) s.tierMarks.push_back(qrectOf(*r));
    }
  }
}

struct PageCase {
  const char* name;
  int tiers;
  bool heading;
};

// 10.5 pt body in `tiers` tiers of 10 columns of 18 characters, 10 mm of white
// between tiers, and a 16 pt heading of 8 characters right of the body.
RenderedPage verticalPage(const PageCase& c, int dpi) {
  const int mm = dpi * 4 / 100;
  PageBuilder builder(150 * mm, (c.tiers == 1 ? 110 : 200) * mm, dpi);
  const int right = 130 * mm;
  builder.addVerticalTiers({right - (c.heading ? 14 * mm : 0), 12 * mm}, kBody, 10.5, 18, 10, c.tiers, 10 * mm);
  if (c.heading) builder.addHeading({right - 9 * mm, 12 * mm}, QStringLiteral("縦書き見出しの例"), 16, true);
  return builder.render();
}

bool near(const QRect& a, const QRect& b, int slack) {
  return std::abs(a.left() - b.left()) <= slack && std::abs(a.top() - b.top()) <= slack &&
         std::abs(a.right() - b.right()) <= slack && std::abs(a.bottom() - b.bottom()) <= slack;
}

TEST_F(VerticalPages, ColumnsTiersAndHeadingsOfRenderedPages) {
  const PageCase cases[] = {
      {"one tier", 1, false},
      {"two tiers", 2, false},
      {"one tier with a heading", 1, true},
      {"two tiers with a heading", 2, true},
  };
  for (const PageCase& c : cases) {
    for (const int dpi : {200, 300, 400}) {
      const std::string name = std::string(c.name) + " at " + std::to_string(dpi) + " dpi";
      RenderedPage page = verticalPage(c, dpi);
      std::vector<QRect> truth;
      for (const auto& block : page.blocks)
        for (const auto& line : block.lines) truth.push_back(line.rect);

      snapshot() = {};
      ParamBlock params;
      params.setByte(ParamBlock::kDirection, 1);
      layouttest::RegionRun run;
      layouttest::RegionOptions options;
      options.trace = takeSnapshot;
      layouttest::runRegion(run, page, params, nullptr, options);
      ASSERT_EQ(run.status, 1) << name;
      const ColumnSnapshot& s = snapshot();
      if (qEnvironmentVariableIsSet("LAYOUT_PAGES_DUMP")) {
        page.savePng(QStringLiteral("vertical_page_%1_%2.png").arg(c.tiers * 10 + (c.heading ? 1 : 0)).arg(dpi));
        std::printf("%s: %zu columns (truth %zu), %zu marks\n", name.c_str(), s.columns.size(), truth.size(),
                    s.tierMarks.size());
      }

      // Every column drawn is found, within a few pixels, and nothing else.
      const int slack = std::max(3, dpi / 100);
      EXPECT_EQ(s.columns.size(), truth.size()) << name;
      for (const QRect& t : truth) {
        const bool found = std::any_of(s.columns.begin(), s.columns.end(), [&](const QRect& r) { return near(r, t, slack); });
        EXPECT_TRUE(found) << name << ": column at " << t.x() << "," << t.y() << " " << t.width() << "x" << t.height();
      }

      // Between two tiers a band marked by a pair of kind-4 separators, inside
      // the white between them; none inside a tier.
      if (c.tiers == 2) {
        const BlockTruth* upper = nullptr;
        const BlockTruth* lower = nullptr;
        for (const auto& block : page.blocks) {
          if (block.tier == 0) upper = &block;
          if (block.tier == 1) lower = &block;
        }
        ASSERT_TRUE(upper != nullptr && lower != nullptr) << name;
        ASSERT_GE(s.tierMarks.size(), 2u) << name;
        for (const QRect& m : s.tierMarks) {
          EXPECT_GT(m.top(), upper->rect.bottom()) << name;
          EXPECT_LT(m.bottom(), lower->rect.top()) << name;
          EXPECT_GT(m.width(), upper->rect.width() / 2) << name;
        }
      } else {
        EXPECT_TRUE(s.tierMarks.empty()) << name;
      }
    }
  }
}

TEST_F(VerticalPages, AnAreaIsOneBlockUnlessItSplitsAlongX) {
  // A user area over six columns of one tier: with byte 11 = 0 the columns
  // group at 20 times the usual distance into one block; with 1 at distance
  // 0, so each column is a block of its own.  (The text has no punctuation:
  // a vertical full stop sits at the top of its cell and leaves a gap that
  // the characters' reach does not bridge; in a block the column's pieces
  // merge again, but not when every piece is a block of its own.)
  const int dpi = 300;
  const int mm = dpi * 4 / 100;
  PageBuilder builder(120 * mm, 110 * mm, dpi);
  builder.addVerticalTiers({100 * mm, 12 * mm}, QStringLiteral("縦書きの文章は右の行から左の行へと読み進めます"), 10.5,
                           18, 6, 1, 0);
  RenderedPage page = builder.render();
  const QRect body = page.blocks.at(0).rect.adjusted(-2 * mm, -2 * mm, 2 * mm, 2 * mm);
  const Rect16 area{static_cast<std::int16_t>(body.left()), static_cast<std::int16_t>(body.top()),
                    static_cast<std::int16_t>(body.right()), static_cast<std::int16_t>(body.bottom())};
  for (const int split : {0, 1}) {
    snapshot() = {};
    ParamBlock params;
    params.setByte(ParamBlock::kDirection, 1);
    params.setByte(ParamBlock::kForm, 0xFF);
    params.setByte(ParamBlock::kNoVerticalMargin, 1);
    params.setByte(ParamBlock::kNoHorizontalMargin, static_cast<std::uint8_t>(split));
    layouttest::RegionRun run;
    layouttest::RegionOptions options;
    options.trace = takeSnapshot;
    layouttest::runRegion(run, page, params, &area, options);
    ASSERT_EQ(run.status, 1) << "byte 11 = " << split;
    EXPECT_EQ(snapshot().columns.size(), 6u) << "byte 11 = " << split;
    EXPECT_EQ(snapshot().blocks, split == 0 ? 1 : 6) << "byte 11 = " << split;
  }
}

// A small vertical page in two tiers with a boxed note, and the rings
// checked after every step.
RenderedPage smallVerticalPage(int dpi) {
  const int mm = dpi * 4 / 100;
  PageBuilder builder(90 * mm, 110 * mm, dpi);
  builder.addVerticalTiers({80 * mm, 8 * mm}, kBody, 10.5, 10, 6, 2, 8 * mm);
  builder.addRule(QRect(8 * mm, 8 * mm, 30 * mm, 2), true);
  builder.addRule(QRect(8 * mm, 40 * mm, 30 * mm, 2), true);
  builder.addRule(QRect(8 * mm, 8 * mm, 2, 32 * mm), false);
  builder.addRule(QRect(38 * mm, 8 * mm, 2, 32 * mm + 2), false);
  builder.addVerticalTiers({34 * mm, 12 * mm}, kBody, 10.5, 6, 3, 1, 0);
  return builder.render();
}

ParamBlock verticalRulesParams() {
  ParamBlock params;
  params.setByte(ParamBlock::kDirection, 1);
  params.setByte(ParamBlock::kHorizontalRules, 1);
  params.setByte(ParamBlock::kVerticalRules, 1);
  return params;
}

TEST_F(VerticalPages, TheRingsStaySoundAfterEveryStep) {
  RenderedPage page = smallVerticalPage(300);
  layouttest::RegionRun run;
  layouttest::runRegion(run, page, verticalRulesParams(), nullptr, {true, true, layouttest::checkRingsAfterStep});
  EXPECT_EQ(run.status, 1);
}

TEST_F(VerticalPages, RunningOutOfMemoryAnywhereGivesNoMemoryAndLeavesNothingBehind) {
  RenderedPage page = smallVerticalPage(200);
  int window = 0;
  ASSERT_EQ(GetLines(&window, page.bits.data(), static_cast<short>(page.width), static_cast<short>(page.height),
                     static_cast<std::uint16_t>(page.dpi), nullptr, nullptr),
            1);
  layout::pools().closeAll();
  ASSERT_TRUE(layout::pools().rects.configure({4, 1, 1}));
  ASSERT_TRUE(layout::pools().fields.configure({1, 1, 1}));
  bool finished = false;
  int failures = 0;
  for (long n = 0; n < 8000 && !finished; n += 1 + n / 200) {
    short status = 0;
    {
      layouttest::RegionRun run;
      layout::PoolFaults::remaining = n;
      layouttest::runRegion(run, page, verticalRulesParams(), nullptr, {false, true, nullptr});
      layout::PoolFaults::remaining = -1;
      status = run.status;
      ASSERT_TRUE(status == 1 || status == -111) << "after " << n << " allocations: " << status;
      EXPECT_TRUE(layouttest::runValid(run.ctx, &run.result)) << "after " << n << " allocations";
    }
    EXPECT_TRUE(layouttest::poolsBalanced({}, {})) << "after " << n << " allocations";
    if (status == -111) ++failures;
    finished = status == 1;
  }
  EXPECT_TRUE(finished);
  EXPECT_GT(failures, 10);
  layout::pools().closeAll();
  layout::pools().fields.configure({30, 3, 2});
}

}  // namespace

// The whole vertical pipeline gives text fields in reading order: the heading
// (right of the body), then the upper tier, then the lower one; in each field
// the columns run right to left and the boxes top down, and every drawn
// column is there.
TEST_F(VerticalPages, RenderedPagesGiveFieldsInReadingOrder) {
  const PageCase cases[] = {
      {"one tier", 1, false},
      {"two tiers", 2, false},
      {"one tier with a heading", 1, true},
      {"two tiers with a heading", 2, true},
  };
  for (const PageCase& c : cases) {
    for (const int dpi : {200, 300, 400}) {
      const std::string name = std::string(c.name) + " at " + std::to_string(dpi) + " dpi";
      RenderedPage page = verticalPage(c, dpi);
      // The truth blocks in reading order.
      std::vector<const BlockTruth*> expected;
      for (const auto& block : page.blocks)
        if (block.heading) expected.push_back(&block);
      for (int tier = 0; tier < c.tiers; ++tier)
        for (const auto& block : page.blocks)
          if (!block.heading && block.tier == tier) expected.push_back(&block);
      std::size_t truthColumns = 0;
      for (const auto& block : page.blocks) truthColumns += block.lines.size();

      ParamBlock params;
      params.setByte(ParamBlock::kDirection, 1);
      layouttest::RegionRun run;
      layouttest::runRegion(run, page, params);
      ASSERT_EQ(run.status, 1) << name;
      ASSERT_NE(run.result.fields, nullptr) << name;

      std::vector<const BlockTruth*> order;
      std::size_t columns = 0;
      for (const userfld* f = run.result.fields->next; f != run.result.fields; f = f->next) {
        if (f->params.byte(ParamBlock::kFieldKind) != 13) continue;
        const QRect r(QPoint(f->left, f->top), QPoint(f->right, f->bottom));
        const BlockTruth* best = nullptr;
        long bestArea = 0;
        for (const auto& block : page.blocks) {
          const QRect common = r.intersected(block.rect);
          const long area = common.isEmpty() ? 0 : static_cast<long>(common.width()) * common.height();
          if (area > bestArea) bestArea = area, best = &block;
        }
        if (order.empty() || order.back() != best) order.push_back(best);
        int previousLeft = 1 << 20;
        for (const line_record* l = f->lines->next; l != f->lines; l = l->next) {
          ++columns;
          EXPECT_LT(l->left, previousLeft) << name << ": columns right to left";
          previousLeft = l->left;
          int previousTop = -1;
          for (const recg* b = l->boxes->next; b != l->boxes; b = b->next) {
            EXPECT_GE(b->top, previousTop) << name << ": boxes top down";
            previousTop = b->top;
          }
        }
      }
      EXPECT_EQ(order, expected) << name;
      EXPECT_EQ(columns, truthColumns) << name;
    }
  }
}

// Blanks inside a column do not end it: the white under a 、, a blank cell
// after one, and a run of blank cells above a lone character at the foot of
// the one column that runs to the last cell (its neighbours end a cell or
// more short, or with a 。 whose ink sits high).  The page stays one field
// whose every column is whole, the lone character read in its column's
// place, not after the others.
TEST_F(VerticalPages, AColumnWithBlanksInsideStaysOneColumnInItsPlace) {
  const QString blank(QChar(0x3000));
  const QString columns[] = {
      QStringLiteral("春はあけぼの。やうやう白くなりゆく山ぎは、少しあかりて、紫だちたる雲の細くたなびきたる。夏は夜。"),
      QStringLiteral("月のころはさらなり、　やみもなほ、蛍の多く飛びちがひたる。また、ただ一つ二つなど、ほのかに"),
      QStringLiteral("うち光りて行くもをかし。雨など降るもをかし。秋は夕暮れ。夕日のさして山の端いと近うなりたるに、"),
      QStringLiteral("烏の寝どころへ行くとて、三つ四つ、二つ三つなど、飛びいそぐさへあはれなり。まいて雁などの、"),
      QStringLiteral("つらねたるが、　いと小さく見ゆるは、いとをかし。日入りはてて、風の音、虫の音など、はたいふべきに。"),
  };
  constexpr int kCells = 50;
  QString text;
  for (const QString& c : columns) {
    QString column = c;
    while (column.size() < kCells) column.append(blank);
    text += column;
  }
  text[3 * kCells + kCells - 1] = QChar(0x3053);  // こ alone at the foot of the fourth column
  for (const int dpi : {200, 300, 400}) {
    const std::string name = std::to_string(dpi) + " dpi";
    const int mm = dpi * 4 / 100;
    PageBuilder builder(60 * mm, 230 * mm, dpi);
    builder.addVerticalTiers({50 * mm, 10 * mm}, text, 10.5, kCells, 5, 1, 0);
    RenderedPage page = builder.render();
    ASSERT_EQ(page.blocks.size(), 1u);
    const std::vector<testpages::LineTruth>& truth = page.blocks.front().lines;
    ASSERT_EQ(truth.size(), 5u);

    ParamBlock params;
    params.setByte(ParamBlock::kDirection, 1);
    layouttest::RegionRun run;
    layouttest::runRegion(run, page, params);
    ASSERT_EQ(run.status, 1) << name;
    ASSERT_NE(run.result.fields, nullptr) << name;
    std::vector<QRect> found;
    int textFields = 0;
    for (const userfld* f = run.result.fields->next; f != run.result.fields; f = f->next) {
      if (f->params.byte(ParamBlock::kFieldKind) != 13) continue;
      ++textFields;
      for (const line_record* l = f->lines->next; l != f->lines; l = l->next)
        found.push_back(QRect(QPoint(l->left, l->top), QPoint(l->right, l->bottom)));
    }
    EXPECT_EQ(textFields, 1) << name;
    ASSERT_EQ(found.size(), truth.size()) << name;
    for (std::size_t i = 0; i < truth.size(); ++i) {
      EXPECT_TRUE(found[i].contains(truth[i].rect.adjusted(2, 2, -2, -2))) << name << ": column " << i;
    }
  }
}

// Two tiers of vertical prose whose columns line up across the tiers, set
// as paragraphs: a column that ends its paragraph in the upper tier has
// white under it down to the lower tier, as a blank inside a column has, but
// the columns around it leave the band between the tiers white too, so it
// stays apart from the column below it and the tiers are read in turn.
TEST_F(VerticalPages, ColumnsEndingParagraphsStayInTheirTier) {
  for (const QString& family : {QStringLiteral("Noto Serif CJK JP"), QStringLiteral("Noto Sans CJK JP")}) {
    const int mm = 300 * 4 / 100;
    PageBuilder builder(150 * mm, 180 * mm, 300);
    const int chars = 16, columns = 13;
    const QString text = QStringLiteral(
        "文書の管理と画像の解析のために、日本語の文章を用意しました。段落の文字の大きさを測ります。"
        "会議の議事録は三日以内に提出してください。添付資料の番号と日付を確認のうえ保存します。");
    builder.addVerticalTiers({140 * mm, 12 * mm}, testpages::paragraphColumns(text, chars, 2 * columns), 10.5, chars,
                             columns, 2, 8 * mm, 1.6, family);
    RenderedPage page = builder.render();
    ASSERT_EQ(page.blocks.size(), 2u);
    ParamBlock params;  // the OCR control's defaults
    params.setByte(ParamBlock::kDirection, 3);
    params.setByte(ParamBlock::kNoVerticalMargin, 1);
    params.setByte(ParamBlock::kNoHorizontalMargin, 1);
    params.setByte(ParamBlock::kLineEnds, 1);
    layouttest::RegionRun run;
    layouttest::runRegion(run, page, params);
    ASSERT_EQ(run.status, 1);
    ASSERT_NE(run.result.fields, nullptr);
    const int upperBottom = page.blocks[0].rect.bottom(), lowerTop = page.blocks[1].rect.top();
    int columnsFound = 0;
    for (const userfld* f = run.result.fields->next; f != run.result.fields; f = f->next) {
      if (f->lines == nullptr) continue;
      for (const line_record* l = f->lines->next; l != f->lines; l = l->next) {
        ++columnsFound;
        EXPECT_FALSE(l->top < upperBottom && l->bottom > lowerTop)
            << family.toStdString() << ": a column over both tiers at x " << l->left << ", rows " << l->top << "-"
            << l->bottom;
      }
    }
    EXPECT_GE(columnsFound, 2 * columns - 2) << family.toStdString();
  }
}
