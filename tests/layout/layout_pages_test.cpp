// The measures, the writing direction, the language and the line fields of
// rendered pages, against the renderer's truth.
#include "layout/line_field_steps.h"
#include "tests/layout/layout_fixture.h"
#include "tests/layout/region_runner.h"
#include "tests/layout/test_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using testpages::PageBuilder;
using testpages::RenderedPage;

// Adds no state or setup to the library fixture; it only gives the tests below a suite name of
// their own.
class LayoutPages : public layouttest::LayoutLibraryTest {};

// Pools the glyph heights of the whole page and takes their median, so a few low marks such as
// commas hardly move it, as they would a mean. A page without glyphs gives 0.
int medianGlyphHeight(const RenderedPage& page) {
  std::vector<int> heights;
  for (const auto& block : page.blocks)
    for (const auto& line : block.lines)
      for (const auto& g : line.glyphs) heights.push_back(g.rect.height());
  std::sort(heights.begin(), heights.end());
  // For an even count this is the upper of the two middle values: 30, 38, 40, 42 has size 4, and
  // index 2 picks 40.
  return heights.empty() ? 0 : heights[heights.size() / 2];
}

using PageDrawing = std::function<void(PageBuilder&, int mm)>;

// Pixels in a millimetre at `dpi`, near enough for placing text.
int pixelsPerMm(int dpi) { return dpi * 4 / 100; }

// The page of `size` pixels at `dpi` that `draw` puts its text and lines on.
RenderedPage drawnPage(QSize size, int dpi, const PageDrawing& draw) {
  PageBuilder builder(size.width(), size.height(), dpi);
  // The drawing gets the scale rather than the dpi, so one lambda serves several resolutions: a
  // millimetre is 8 pixels at 200 dpi, 12 at 300 and 16 at 400.
  draw(builder, pixelsPerMm(dpi));
  return builder.render();
}

const QString kJapanese = QStringLiteral("文書の管理と画像の解析のために、日本語の文章を用意しました。");
const QString kEnglish = QStringLiteral("Layout analysis of a page with English text, quick brown fox jumps.");

TEST_F(LayoutPages, MeasuresDirectionAndLanguageOfRenderedPages) {
  // The expected direction is 0 for horizontal and 2 for vertical writing. A latin value of 0 or
  // more is compared with the language word the run leaves in its parameters.
  struct Case {
    const char* name;
    int dpi;
    PageDrawing draw;
    std::uint8_t direction;
    short latin;  // -1: not judged here (the evaluation harness reports it)
  };
  const Case cases[] = {
      {"10.5 pt Japanese at 300 dpi", 300,
       [](PageBuilder& b, int mm) { b.addText({20 * mm, 20 * mm}, kJapanese, 10.5, 30, 12); }, 0, 0},
      {"10.5 pt Japanese at 400 dpi", 400,
       [](PageBuilder& b, int mm) { b.addText({20 * mm, 20 * mm}, kJapanese, 10.5, 30, 12); }, 0, 0},
      {"vertical Japanese at 300 dpi", 300,
       [](PageBuilder& b, int mm) { b.addText({150 * mm, 20 * mm}, kJapanese, 10.5, 30, 12, true); }, 2, 0},
      {"English at 300 dpi", 300,
       [](PageBuilder& b, int mm) {
         b.addText({20 * mm, 20 * mm}, kEnglish, 10, 60, 12, false, 1.4, QStringLiteral("DejaVu Serif"));
       },
       0, -1},
  };
  for (const Case& c : cases) {
    const int mm = pixelsPerMm(c.dpi);
    // The page is as wide as an A4 sheet and half as high. 297 * mm is multiplied before the
    // halving, so nothing is lost early: at 300 dpi this is 2520 by 1782 pixels.
    RenderedPage page = drawnPage({210 * mm, 297 * mm / 2}, c.dpi, c.draw);
    ParamBlock params;
    // Direction 3 asks the analysis to decide for itself. Its answer is read below from the
    // parameters in run.ctx, not from this block, which holds only the request.
    params.setByte(ParamBlock::kDirection, 3);
    params.setByte(ParamBlock::kLanguageAuto, 1);
    layouttest::RegionRun run;
    layouttest::runRegion(run, page, params);
    // An assertion here ends the whole test, so later cases are not tried once a run fails; the
    // expectations after it let the loop go on.
    ASSERT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.ctx.params.byte(ParamBlock::kDirection), c.direction) << c.name;
    if (c.latin >= 0) {
      EXPECT_EQ(run.ctx.params.word(ParamBlock::kLanguageWord), c.latin) << c.name;
    }
    // The character height is compared for the Japanese cases alone. A median ink height of 40
    // pixels admits a measured height from 34 to 46. The English case, marked -1, skips this as
    // well as the language check.
    if (c.latin == 0) {
      const int ink = medianGlyphHeight(page);
      EXPECT_NEAR(run.ctx.charHeight, ink, ink * 0.15) << c.name;
    }
  }
}

TEST_F(LayoutPages, ATableWithADottedLeaderGivesLineFieldsWhereTheyWereDrawn) {
  const int dpi = 300;
  const int mm = pixelsPerMm(dpi);
  PageBuilder builder(150 * mm, 120 * mm, dpi);
  // At 12 pixels a millimetre this rule covers x 240 to 1439, and the right-hand rule starts at
  // 1440, so the two touch without overlapping. The middle rule meets the right side in the same
  // way.
  const QRect top(20 * mm, 20 * mm, 100 * mm, 2);
  // The 2 extra pixels carry the bottom rule through the corner, to x 1441, where the right-hand
  // rule ends too. The right-hand rule is 2 pixels longer for the same reason, so the corner has
  // no notch.
  const QRect bottom(20 * mm, 60 * mm, 100 * mm + 2, 2);
  const QRect left(20 * mm, 20 * mm, 2, 40 * mm);
  const QRect right(120 * mm, 20 * mm, 2, 40 * mm + 2);
  const QRect middle(20 * mm, 40 * mm, 100 * mm, 2);
  for (const QRect& r : {top, bottom, middle}) builder.addRule(r, true);
  for (const QRect& r : {left, right}) builder.addRule(r, false);
  builder.addText({24 * mm, 24 * mm}, QStringLiteral("第一章"), 10.5, 3, 1);
  builder.addText({106 * mm, 24 * mm}, QStringLiteral("12"), 10.5, 2, 1);
  // The leader runs from 40 to 100 mm, in the space between the label that starts at 24 mm and the
  // number that starts at 106 mm, and inside the upper row of the table.
  builder.addDottedLine({40 * mm, 29 * mm}, 60 * mm, true, mm / 3, mm);
  builder.addText({24 * mm, 44 * mm}, QStringLiteral("第二章の本文"), 10.5, 6, 1);
  RenderedPage page = builder.render();

  ParamBlock params;
  // The byte for vertical rules is left at its default here, yet the checks below expect fields
  // for the two vertical rules as well.
  params.setByte(ParamBlock::kHorizontalRules, 1);
  layouttest::RegionRun run;
  layouttest::runRegion(run, page, params);
  ASSERT_EQ(run.status, 1);
  std::vector<const userfld*> ruled;
  std::vector<const userfld*> dotted;
  // The ring's head is no field itself: the walk starts behind it and ends on coming back to it.
  // The field kind then sorts each entry into dotted or ruled.
  for (const userfld* f = run.result.ruleFields->next; f != run.result.ruleFields; f = f->next) {
    (f->params.byte(ParamBlock::kFieldKind) == layout::kFieldDottedLine ? dotted : ruled).push_back(f);
  }
  // Compares the two ends of a line and its upper or left edge, each within 2 pixels. The opposite
  // edge, and with it the thickness, is left out, so a caller that cares about thickness must
  // check it separately.
  auto near = [](const userfld* f, const QRect& r, bool horizontal) {
    const int slack = 2;
    if (horizontal) {
      return std::abs(f->top - r.top()) <= slack && std::abs(f->left - r.left()) <= slack &&
             std::abs(f->right - r.right()) <= slack;
    }
    return std::abs(f->left - r.left()) <= slack && std::abs(f->top - r.top()) <= slack &&
           std::abs(f->bottom - r.bottom()) <= slack;
  };
  ASSERT_EQ(dotted.size(), 1u);
  const QRect leader = page.dotted[0].rect;
  // near() ignores the lower edge of a horizontal line, so it is compared here; a field much
  // thicker than the row of dots would otherwise pass.
  EXPECT_TRUE(near(dotted[0], leader, true) && std::abs(dotted[0]->bottom - leader.bottom()) <= 2)
      << dotted[0]->left << "," << dotted[0]->top << " " << dotted[0]->right << "," << dotted[0]->bottom;
  // Three horizontal and two vertical rules were drawn. The rules lie far more than the slack
  // apart, so this count together with a match for each of them leaves no room for a stray or
  // doubled field.
  ASSERT_EQ(ruled.size(), 5u);
  for (const auto& rule : page.rules) {
    const bool found = std::any_of(ruled.begin(), ruled.end(), [&](const userfld* f) {
      // Origin 1 marks a field from a horizontal rule and 2 one from a vertical rule, so a field
      // in the right place but of the wrong kind does not match.
      return f->origin == (rule.horizontal ? 1 : 2) && near(f, rule.rect, rule.horizontal);
    });
    EXPECT_TRUE(found) << "rule at " << rule.rect.x() << "," << rule.rect.y();
  }
}

// The truth lines in the order the result fields read them: each line of
// each field, then the truth lines it covers (most of their ink) from left
// to right, as a line that runs from a label on into its value.
std::vector<int> readingOrderOfLines(const RenderedPage& page, const userfld* fields) {
  // The index in this list is a line's identity. It counts on across blocks, so with blocks of 12
  // and 10 lines the second block starts at 12. expectLinesReadAsDrawn numbers its expectation the
  // same way.
  std::vector<QRect> truth;
  for (const auto& block : page.blocks)
    for (const auto& line : block.lines) truth.push_back(line.rect);
  std::vector<int> order;
  for (const userfld* f = fields->next; f != fields; f = f->next) {
    // A field may have no line ring at all; it adds nothing to the order.
    if (f->lines == nullptr) continue;
    for (const line_record* l = f->lines->next; l != f->lines; l = l->next) {
      // Built from two corner points, a QRect includes both, so its width is right - left + 1, the
      // same inclusive edges the truth rectangles use.
      const QRect rect(QPoint(l->left, l->top), QPoint(l->right, l->bottom));
      std::vector<int> covered;
      for (int i = 0; i < static_cast<int>(truth.size()); ++i) {
        const QRect common = rect.intersected(truth[i]);
        // Covered means that at least half of the truth rectangle's area is shared. A truth line
        // of 200 by 40 pixels needs 4000 shared pixels, such as its full width over 20 rows.
        // Rectangles that do not meet give an empty intersection and a product of 0.
        if (2 * common.width() * common.height() >= truth[i].width() * truth[i].height()) covered.push_back(i);
      }
      // One result line may span several truth lines, as a label and its value do. They were
      // gathered by index, so they are sorted by position here.
      std::sort(covered.begin(), covered.end(), [&](int a, int b) { return truth[a].left() < truth[b].left(); });
      // A truth line counts where it is first read; a second result line over it adds nothing.
      for (int i : covered)
        if (std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
    }
  }
  // A truth line that no result line half covers is missing here, which makes the order shorter
  // than expected and so shows up as a failure too.
  return order;
}

// The analysis of `page` must read its lines in the order they were drawn.
void expectLinesReadAsDrawn(RenderedPage& page, const ParamBlock& params, const std::string& label) {
  // The assertions below leave only this helper, so a caller that loops over cases still tries the
  // next one.
  layouttest::RegionRun run;
  layouttest::runRegion(run, page, params);
  ASSERT_EQ(run.status, 1) << label;
  ASSERT_NE(run.result.fields, nullptr) << label;
  // Since lines are numbered as drawn, the expected order is simply 0, 1, 2 and so on. A case
  // states its reading order by nothing but the sequence of its drawing calls.
  std::vector<int> expected;
  for (const auto& block : page.blocks)
    for (std::size_t i = 0; i < block.lines.size(); ++i) expected.push_back(static_cast<int>(expected.size()));
  EXPECT_EQ(readingOrderOfLines(page, run.result.fields), expected) << label;
}

// Places a cell by its top left corner. The 38 pixel drop is a fixed amount, about 3 mm at 300
// dpi, and does not scale, so this suits pages drawn at that resolution.
void addCell(PageBuilder& b, QPoint topLeft, const QString& text) {
  b.addShapedLine({topLeft.x(), topLeft.y() + 38}, text, 10.5, false);
}

// Every case draws its text in the order it is to be read.
TEST_F(LayoutPages, FormsReadRowByRowAndTextColumnsColumnByColumn) {
  struct Case {
    const char* name;
    PageDrawing draw;
    double skew = 0;  // degrees, counter-clockwise
  };
  // Static storage lets the capture-free drawing lambdas below use these arrays by name.
  static const QString labels[] = {QStringLiteral("氏名"), QStringLiteral("住所"), QStringLiteral("電話番号"),
                                   QStringLiteral("会員番号")};
  static const QString values[] = {QStringLiteral("山田太郎"), QStringLiteral("東京都千代田区一番町"),
                                   QStringLiteral("03-1234-5678"), QStringLiteral("A-20931")};
  // Label and value stand 100 mm apart in rows 12 mm apart. A skew of 1.5 degrees shifts one
  // against the other by about 2.6 mm, some 31 pixels, so their tops no longer agree although they
  // belong to one row.
  const auto farLabels = [](PageBuilder& b, int mm) {
    for (int r = 0; r < 4; ++r) {
      addCell(b, {10 * mm, (10 + 12 * r) * mm}, labels[r]);
      addCell(b, {110 * mm, (10 + 12 * r) * mm}, values[r]);
    }
  };
  const Case cases[] = {
      {"labels beside their values",
       [](PageBuilder& b, int mm) {
         for (int r = 0; r < 4; ++r) {
           addCell(b, {10 * mm, (10 + 10 * r) * mm}, labels[r]);
           addCell(b, {45 * mm, (10 + 10 * r) * mm}, values[r]);
         }
       }},
      {"rows far apart, two pairs a row",
       [](PageBuilder& b, int mm) {
         for (int r = 0; r < 2; ++r)
           for (int c = 0; c < 2; ++c) {
             // The index 2 * r + c numbers the pairs row by row: pairs 0 and 1 share the first
             // row, at 10 and 95 mm, and pairs 2 and 3 the second.
             addCell(b, {(10 + 85 * c) * mm, (12 + 14 * r) * mm}, labels[2 * r + c]);
             addCell(b, {(35 + 85 * c) * mm, (12 + 14 * r) * mm}, values[2 * r + c]);
           }
       }},
      {"a ruled table of items and amounts",
       [](PageBuilder& b, int mm) {
         const int left = 10 * mm, top = 8 * mm, rowH = 11 * mm;
         // Offsets of the vertical rules from the left edge, giving columns 50, 25 and 35 mm wide.
         // The fourth entry is the table's right side, not the start of a column.
         const int edges[] = {0, 50 * mm, 75 * mm, 110 * mm};
         // Four rows need five rules, hence the <=. The 2 extra pixels take each rule across the
         // thickness of the last vertical one.
         for (int r = 0; r <= 4; ++r) b.addRule(QRect(left, top + r * rowH, edges[3] + 2, 2), true);
         for (const int x : edges) b.addRule(QRect(left + x, top, 2, 4 * rowH + 2), false);
         const QString cells[4][3] = {{QStringLiteral("品名"), QStringLiteral("数量"), QStringLiteral("金額")},
                                      {QStringLiteral("用紙"), QStringLiteral("4"), QStringLiteral("620")},
                                      {QStringLiteral("封筒"), QStringLiteral("7"), QStringLiteral("1330")},
                                      {QStringLiteral("合計"), QStringLiteral("11"), QStringLiteral("1950")}};
         for (int r = 0; r < 4; ++r)
           for (int c = 0; c < 3; ++c) addCell(b, {left + edges[c] + 3 * mm, top + r * rowH + 3 * mm}, cells[r][c]);
       }},
      {"two columns of prose whose lines line up",
       [](PageBuilder& b, int mm) {
         // The whole left column is drawn before the right one, so reading across the aligned
         // lines as if they were table rows would fail.
         b.addText({10 * mm, 10 * mm}, kJapanese, 10.5, 15, 5);
         b.addText({95 * mm, 10 * mm}, kJapanese, 10.5, 15, 5);
       }},
      {"two columns of short prose lines, the right one half a line lower",
       [](PageBuilder& b, int mm) {
         b.addText({10 * mm, 10 * mm}, kJapanese, 10.5, 10, 5);
         b.addText({95 * mm, 10 * mm + 30}, kJapanese, 10.5, 10, 5);
       }},
      // A skew lifts a value far from its label out of the label's row.
      {"labels far from their values, skewed up to the right", farLabels, 1.5},
      {"labels far from their values, skewed down to the right", farLabels, -1.5},
      {"values on underlines",
       [](PageBuilder& b, int mm) {
         for (int r = 0; r < 4; ++r) {
           addCell(b, {10 * mm, (8 + 13 * r) * mm}, labels[r]);
           // The underline starts 1 mm left of the value and lies 6 mm below the cell's top, so it
           // runs under the value and not under the label.
           b.addRule(QRect(44 * mm, (14 + 13 * r) * mm, 70 * mm, 2), true);
           addCell(b, {45 * mm, (8 + 13 * r) * mm}, values[r]);
         }
       }},
  };
  ParamBlock params;
  params.setByte(ParamBlock::kDirection, 3);
  params.setByte(ParamBlock::kHorizontalRules, 1);
  params.setByte(ParamBlock::kVerticalRules, 1);
  for (const Case& c : cases) {
    const int mm = pixelsPerMm(300);
    // The builder is used directly because drawnPage() renders without a skew.
    PageBuilder builder(180 * mm, 70 * mm, 300);
    c.draw(builder, mm);
    RenderedPage page = builder.render(c.skew);
    expectLinesReadAsDrawn(page, params, c.name);
  }
}

// A white band that runs across the page between two rows of blocks orders
// them row by row; one that only lines up between the paragraphs of two
// columns, with the gutter running on through it, must not cut the columns.
TEST_F(LayoutPages, WhiteBandsDivideRowsOfBlocksButNotColumns) {
  struct Case {
    const char* name;
    PageDrawing draw;
  };
  const Case cases[] = {
      {"a heading over two columns whose paragraph breaks line up",
       [](PageBuilder& b, int mm) {
         // Expected order: the heading, both paragraphs of the left column, then both of the
         // right. The paragraphs start at 40 and 120 mm in either column, so the white between
         // them lines up across the gutter.
         b.addText({20 * mm, 15 * mm}, kJapanese, 16, 20, 1);
         b.addText({15 * mm, 40 * mm}, kJapanese, 10.5, 22, 12);
         b.addText({15 * mm, 120 * mm}, kJapanese, 10.5, 22, 10);
         b.addText({110 * mm, 40 * mm}, kJapanese, 10.5, 22, 12);
         b.addText({110 * mm, 120 * mm}, kJapanese, 10.5, 22, 10);
       }},
      {"two short blocks side by side over two columns",
       [](PageBuilder& b, int mm) {
         // The two short blocks are drawn before the columns, so the right-hand one must be read
         // before the long left column beneath its neighbour.
         b.addText({15 * mm, 20 * mm}, kJapanese, 10.5, 22, 2);
         b.addText({110 * mm, 20 * mm}, kJapanese, 10.5, 22, 2);
         b.addText({15 * mm, 50 * mm}, kJapanese, 10.5, 22, 10);
         b.addText({110 * mm, 50 * mm}, kJapanese, 10.5, 22, 10);
       }},
  };
  ParamBlock params;
  params.setByte(ParamBlock::kDirection, 3);
  for (const int dpi : {200, 300}) {
    for (const Case& c : cases) {
      const int mm = pixelsPerMm(dpi);
      RenderedPage page = drawnPage({210 * mm, 297 * mm}, dpi, c.draw);
      expectLinesReadAsDrawn(page, params, std::string(c.name) + " at " + std::to_string(dpi) + " dpi");
    }
  }
}


// A title set larger than its text and centred over it: its word spaces are
// wider than the text's, and the second, wider line's first word, hanging
// out past the line above, must not be cut off and read first.
TEST_F(LayoutPages, ACentredLatinTitleIsReadLineByLineTopFirst) {
  const QString title[] = {QStringLiteral("Sparse Index Tables"),
                           QStringLiteral("for Quick Lookups in Paper Archives")};
  ParamBlock params;
  params.setByte(ParamBlock::kDirection, 3);
  // The language is given as Latin here, unlike in the test of measures, where the analysis is
  // asked to judge it.
  params.setWord(ParamBlock::kLanguageWord, 1);
  const int mm = pixelsPerMm(300);
  RenderedPage page = drawnPage({180 * mm, 90 * mm}, 300, [&](PageBuilder& b, int) {
    for (int i = 0; i < 2; ++i) {
      // DejaVu Sans runs about 0.55 em a character.
      const int width = static_cast<int>(title[i].size() * 18 * 0.55 * 300 / 72);
      b.addShapedLine({90 * mm - width / 2, (16 + 9 * i) * mm}, title[i], 18, false, QStringLiteral("DejaVu Sans"));
    }
    b.addText({15 * mm, 35 * mm}, QStringLiteral("Every document is filed under its title and the date it came in. "),
              10, 62, 4, false, 1.4, QStringLiteral("DejaVu Serif"));
  });
  layouttest::RegionRun run;
  layouttest::runRegion(run, page, params);
  ASSERT_EQ(run.status, 1);
  ASSERT_NE(run.result.fields, nullptr);
  // The lines above the text, in reading order: each title line whole.
  std::vector<QRect> titleLines;
  // The title lines are placed at 16 and 25 mm and the text starts at 35 mm, so a top above 30 mm
  // picks out the title. The walk keeps the order of the fields and of the lines within them.
  for (const userfld* f = run.result.fields->next; f != run.result.fields; f = f->next)
    if (f->lines != nullptr)
      for (const line_record* l = f->lines->next; l != f->lines; l = l->next)
        if (l->top < 30 * mm) titleLines.push_back(QRect(QPoint(l->left, l->top), QPoint(l->right, l->bottom)));
  // A title line broken at a wide word space would give more than two entries, and two lines run
  // together would give fewer.
  ASSERT_EQ(titleLines.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // The title lines were drawn first, so they are blocks 0 and 1 of the truth. Matching by index
    // also checks the order: swapped, the short line would fall short of the long one's ends.
    const QRect truth = page.blocks[i].lines[0].rect;
    EXPECT_LE(titleLines[i].left(), truth.left() + 2) << "line " << i;
    EXPECT_GE(titleLines[i].right(), truth.right() - 2) << "line " << i;
  }
}

}  // namespace
