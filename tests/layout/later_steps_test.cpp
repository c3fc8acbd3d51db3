// The last steps of the horizontal pipeline on hand-built rings: columns,
// line joins, fields, reading order, table grid and the tidying of line
// fields.
#include "layout/field_gaps.h"
#include "layout/field_rings.h"
#include "layout/form_rows.h"
#include "layout/later_steps.h"
#include "layout/layout_status.h"
#include "layout/line_splitting.h"
#include "layout/line_steps.h"
#include "layout/rect_rings.h"
#include "layout/ring.h"
#include "tests/layout/step_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using layouttest::LayoutSteps;

// The region judgement answers "figure" for the rectangles listed, "text"
// for any other.
class FigureJudgement {
 public:
  // Keeps a copy of the whole service table before changing one entry. The replacement captures
  // nothing and so reads the list from the static member. A rectangle must match a listed one in
  // all four edges to count as a figure (10); one pixel off, and it is text (13).
  explicit FigureJudgement(std::vector<Rect16> figures) : saved_(layout::stepServices()) {
    figures_ = std::move(figures);
    layout::stepServices().classifyRegion = [](short* kind, const ImageDesc*, const Rect16* rect) -> short {
      *kind = std::find(figures_.begin(), figures_.end(), *rect) != figures_.end() ? 10 : 13;
      return 1;
    };
  }
  // Puts the table back even when a failed ASSERT leaves the test early, so the judgement does not
  // leak into later tests.
  ~FigureJudgement() { layout::stepServices() = saved_; }
  FigureJudgement(const FigureJudgement&) = delete;
  FigureJudgement& operator=(const FigureJudgement&) = delete;

 private:
  layout::StepServices saved_;
  // Static, since the replaced service has no object to ask. Two judgements alive at once would
  // share the list, and the later one would overwrite that of the first.
  static inline std::vector<Rect16> figures_;
};

// Adds short builders to the step fixture. Text is three rings deep: blocks in the context's text
// list, lines in a block's outer ring, pieces in a line's inner ring. The steps read these from
// ctx_, while fields go into result_.
class LaterSteps : public LayoutSteps {
 protected:
  rect_record* block(int l, int t, int r, int b) { return add(&ctx_.textList, l, t, r, b, 1); }
  // The line gets a single piece over its whole width, which makes it dense. Tests that need gaps
  // or several pieces build the line by hand with add().
  rect_record* line(rect_record* blk, int l, int t, int r, int b) {
    rect_record* ln = add(&blk->outer, l, t, r, b, 1);
    add(&ln->inner, l, t, r, b);
    return ln;
  }
  // Only the first tierCount entries of the array count; the rest is not compared.
  std::vector<short> columns() const { return {ctx_.tiers.begin(), ctx_.tiers.begin() + ctx_.tierCount}; }

  // The corners are written just as given, so callers pass them in order. Number and subNumber
  // serve as row and column when the field is a table cell.
  userfld* field(userfld** head, int l, int t, int r, int b, int kind = layout::kFieldText, int number = 0,
                 int sub = 0) {
    userfld* f = append_fld(head);
    f->left = static_cast<std::int16_t>(l);
    f->top = static_cast<std::int16_t>(t);
    f->right = static_cast<std::int16_t>(r);
    f->bottom = static_cast<std::int16_t>(b);
    f->number = static_cast<std::int16_t>(number);
    f->subNumber = static_cast<std::int16_t>(sub);
    f->params.setByte(ParamBlock::kFieldKind, static_cast<std::uint8_t>(kind));
    return f;
  }
  static std::vector<Rect16> fieldRects(const userfld* head) {
    std::vector<Rect16> out;
    if (head != nullptr)
      for (const userfld* f = head->next; f != head; f = f->next) out.push_back({f->left, f->top, f->right, f->bottom});
    return out;
  }
};

// Lines starting at three left edges: ten at 100, two at 1000, one at 2000.
TEST_F(LaterSteps, FindColumnsTakesTheRequestedCountOrStopsAtAWeakEntry) {
  struct Case {
    const char* name;
    int requested;
    std::vector<short> expected;
  };
  // A boundary lies one pixel left of its lines, and the last one a pixel right of the last column
  // taken: 599 + 1 = 600, 1499 + 1 = 1500. With k = 0 the two lines at 1000 are not more than 0.3
  // x 10 = 3, so the search stops after the first column.
  const Case cases[] = {
      {"k = 0 stops at the first entry not above 0.3 x the one before", 0, {99, 600}},
      {"k = 2 keeps the two strongest whatever their counts", 2, {99, 999, 1500}},
      {"k larger than the entries takes them all", 50, {99, 999, 1999, 2500}},
  };
  for (const Case& c : cases) {
    free_context_lists(&ctx_);
    ctx_.charWidth = 40;
    rect_record* b = block(100, 100, 2500, 3000);
    for (int i = 0; i < 10; ++i) line(b, 100, 100 + i * 100, 599, 150 + i * 100);
    for (int i = 0; i < 2; ++i) line(b, 1000, 2000 + i * 100, 1499, 2050 + i * 100);
    line(b, 2000, 2500, 2499, 2550);
    ASSERT_EQ(find_columns(&ctx_, c.requested), 1) << c.name;
    EXPECT_EQ(columns(), c.expected) << c.name;
  }
}

// Words of letter-spaced lines of a fixed pitch start on one column row
// after row under paragraphs that run across it: no column starts there.
// Two columns under a title across both keep their gutter.
TEST_F(LaterSteps, FindColumnsTakesNoBoundaryThatMoreLinesCrossThanStartAt) {
  struct Case {
    const char* name;
    int paragraphLines;  // 100 to 2499
    int wordLines;       // 1000 to 1499
    int columnLines;     // 100 to 899 and 1000 to 1899
    std::vector<short> expected;
  };
  // In the first case five paragraph lines run across x = 1000 and only four words start there, so
  // the boundary falls. Four against four keeps it, and so do ten columns' lines under one title.
  const Case cases[] = {
      {"words under paragraphs", 5, 4, 0, {99, 2500}},
      {"as many words as paragraph lines", 4, 4, 0, {99, 999, 1500}},
      {"two columns under a title", 1, 0, 10, {99, 999, 1900}},
  };
  for (const Case& c : cases) {
    free_context_lists(&ctx_);
    ctx_.charWidth = 40;
    rect_record* b = block(100, 100, 2500, 3000);
    int y = 100;
    for (int i = 0; i < c.paragraphLines; ++i, y += 100) line(b, 100, y, 2499, y + 50);
    // Each of these rows also starts a line at 100. That edge then has 9 lines against 4 at 1000,
    // still above the share of 0.3, so the crossing lines alone decide the case.
    for (int i = 0; i < c.wordLines; ++i, y += 100) {
      line(b, 100, y, 899, y + 50);
      line(b, 1000, y, 1499, y + 50);
    }
    for (int i = 0; i < c.columnLines; ++i, y += 100) {
      line(b, 100, y, 899, y + 50);
      line(b, 1000, y, 1899, y + 50);
    }
    ASSERT_EQ(find_columns(&ctx_, 0), 1) << c.name;
    EXPECT_EQ(columns(), c.expected) << c.name;
  }
}

TEST_F(LaterSteps, FindColumnsWithMoreThanAThousandBinsStaysInsideTheArray) {
  useDpi(400, 8000, 3000);
  ctx_.charWidth = 1;
  rect_record* b = block(0, 0, 7999, 2999);
  // Every line starts at a left edge of its own, 5 px from the last, which gives 1500 different
  // edges for an array of 1000 boundaries. The last line ends at 7495 + 20 = 7515, still inside
  // the block.
  for (int i = 0; i < 1500; ++i) line(b, i * 5, i, i * 5 + 20, i + 1);
  // Zero leaves the number of columns to the step, while 5000 asks for more than the array can
  // hold. Both run on the same block.
  for (const int k : {0, 5000}) {
    ASSERT_EQ(find_columns(&ctx_, k), 1);
    EXPECT_LE(ctx_.tierCount, 1000);
    // One column needs a boundary on each side, so a result never has fewer than two here.
    EXPECT_GE(ctx_.tierCount, 2);
    EXPECT_TRUE(std::is_sorted(ctx_.tiers.begin(), ctx_.tiers.begin() + ctx_.tierCount));
  }
}

TEST_F(LaterSteps, FindTableColumnsWithoutSeparatorsSpansTheImage) {
  const Rect16 area{0, 0, 1000, 1000};
  ASSERT_EQ(find_table_columns(&ctx_, &area), 1);
  // The last boundary comes from the width of the page, not from the right edge of the area passed
  // in.
  EXPECT_EQ(columns(), (std::vector<short>{0, static_cast<short>(ctx_.page.widthPixels() - 1)}));
}

TEST_F(LaterSteps, EmptyOrMissingListsLeaveEveryStepDone) {
  EXPECT_EQ(join_overlapping_lines(&ctx_, nullptr), 1);
  EXPECT_EQ(join_split_lines(&ctx_), 1);
  EXPECT_EQ(merge_overlapping_blocks(&ctx_), 1);
  EXPECT_EQ(merge_all_blocks(&ctx_), 1);
  EXPECT_EQ(drop_separators_in_blocks(&ctx_), 1);
  EXPECT_EQ(clear_figure_regions(&ctx_), 1);
  EXPECT_EQ(join_table_pieces(&ctx_), 1);
  EXPECT_EQ(join_blocks_in_columns(&ctx_, nullptr), 1);
  EXPECT_EQ(join_blocks_across_gap(&ctx_), 1);
  EXPECT_EQ(drop_figure_blocks(&ctx_), 1);
  EXPECT_EQ(drop_figure_lines(&ctx_), 1);
  EXPECT_EQ(split_blocks_at_gutters(&ctx_), 1);
  EXPECT_EQ(split_initial_lines(&ctx_), 1);
  EXPECT_EQ(split_tall_lines(&ctx_), 1);
  EXPECT_EQ(find_columns(&ctx_, 0), 1);
  // Comes before the field steps on purpose: order_fields, fill_table_grid and resplit_edge_fields
  // then get whatever empty list emit_fields leaves behind.
  EXPECT_EQ(emit_fields(&ctx_, &result_.fields), 1);
  EXPECT_TRUE(layout::ringEmpty(result_.fields));
  EXPECT_EQ(order_fields(result_.fields, &ctx_), 1);
  EXPECT_EQ(fill_table_grid(&result_.fields), 1);
  EXPECT_EQ(resplit_edge_fields(result_.fields, nullptr), 1);
  EXPECT_EQ(tidy_line_fields(&result_.ruleFields, &ctx_), 1);
}

TEST_F(LaterSteps, PiecesOfOneRowJoinUnlessATallSeparatorStandsBetween) {
  ctx_.lineGapH = 30;
  for (const bool separated : {false, true}) {
    free_context_lists(&ctx_);
    rect_record* b = block(100, 100, 900, 140);
    line(b, 100, 100, 400, 140);
    line(b, 500, 104, 900, 138);
    // The separator stands in the white between 400 and 500 and runs from 50 to 300, past the row
    // at both ends, so it parts the two pieces completely.
    if (separated) add(&ctx_.sepList, 440, 50, 446, 300, 2);
    ASSERT_EQ(join_overlapping_lines(&ctx_, ctx_.sepList), 1);
    const auto lines = rects(b->outer);
    if (separated) {
      EXPECT_EQ(lines.size(), 2u);
    } else {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], (Rect16{100, 100, 900, 140}));
      // Joining widens one line and moves the pieces over: both must be in the ring of the line
      // that is left.
      EXPECT_EQ(layout::ringCount(b->outer->next->inner), 2);
    }
  }
}

TEST_F(LaterSteps, EmitFieldsWritesBlocksLinesBoxesAndRegions) {
  ctx_.charWidth = 40;
  ctx_.charHeight = 42;
  ctx_.gapX = 5;
  ctx_.lineHeight = 44;
  rect_record* b = block(100, 100, 900, 300);
  // The lower line is added before the upper one, and its right piece before its left one. The
  // order asserted below can then come only from the sorts in emit_fields.
  rect_record* second = add(&b->outer, 100, 200, 900, 240, 1);
  add(&second->inner, 500, 200, 540, 240);
  add(&second->inner, 100, 200, 140, 240);
  line(b, 100, 100, 900, 140);
  add(&ctx_.largeList, 100, 500, 600, 900, layout::kFieldFigure);
  rect_record* table = add(&ctx_.largeList, 100, 1000, 900, 1500, layout::kFieldCell);
  table->extra = 2;
  ASSERT_EQ(emit_fields(&ctx_, &result_.fields), 1);
  // One field for the text block and one for each of the two regions, text first; the numbers
  // follow the same order.
  ASSERT_EQ(layout::ringCount(result_.fields), 3);
  const userfld* text = result_.fields->next;
  EXPECT_EQ(text->params.byte(ParamBlock::kFieldKind), layout::kFieldText);
  EXPECT_EQ(text->params.signedByte(ParamBlock::kForm), 1);  // a page area becomes a text area
  EXPECT_EQ(text->number, 1);
  // The field takes the measures of the context along: the character width is in the first word
  // and the line height in the fourth.
  EXPECT_EQ(text->measures[0], 40);
  EXPECT_EQ(text->measures[3], 44);
  ASSERT_EQ(layout::ringCount(text->lines), 2);
  EXPECT_EQ(text->lines->next->top, 100);  // lines by top
  const recg* boxes = text->lines->prev->boxes;
  ASSERT_EQ(layout::ringCount(boxes), 2);
  EXPECT_EQ(boxes->next->left, 100);  // boxes by left
  const userfld* figure = text->next;
  EXPECT_EQ(figure->params.byte(ParamBlock::kFieldKind), layout::kFieldFigure);
  EXPECT_EQ(figure->number, 2);
  const userfld* region = figure->next;
  EXPECT_EQ(region->params.byte(ParamBlock::kFieldKind), layout::kFieldTable);
  // The form byte is read as signed, so a table carries 0xFF.
  EXPECT_EQ(region->params.signedByte(ParamBlock::kForm), -1);
  EXPECT_EQ(region->params.byte(ParamBlock::kNoVerticalMargin), 0);  // style 2: rows only
  EXPECT_EQ(region->params.byte(ParamBlock::kNoHorizontalMargin), 1);
}

TEST_F(LaterSteps, ReadingOrderTakesAColumnWholeAndNeverMovesAFreeField) {
  // Two columns, given by top: left, right, left, right.
  field(&result_.fields, 0, 100, 500, 300);
  field(&result_.fields, 1000, 100, 1500, 300);
  field(&result_.fields, 0, 400, 500, 600);
  field(&result_.fields, 1000, 400, 1500, 600);
  // Given row by row, the fields come back column by column: both on the left from top to bottom,
  // then both on the right. The numbers are set anew to fit.
  ASSERT_EQ(order_fields(result_.fields, &ctx_), 1);
  EXPECT_EQ(fieldRects(result_.fields),
            (std::vector<Rect16>{{0, 100, 500, 300}, {0, 400, 500, 600}, {1000, 100, 1500, 300}, {1000, 400, 1500, 600}}));
  std::vector<int> numbers;
  for (const userfld* f = result_.fields->next; f != result_.fields; f = f->next) numbers.push_back(f->number);
  EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4}));

  // A field that shares its rows with no other is free: the field below it
  // would belong before both, but does not pass it.
  free_fld_list(&result_.fields);
  field(&result_.fields, 1000, 100, 1500, 200);
  field(&result_.fields, 600, 300, 800, 350);
  field(&result_.fields, 0, 400, 500, 500);
  // The middle field has rows 300 to 350 to itself. Although the last one lies furthest left, it
  // may not overtake it, so the order stays as given.
  ASSERT_EQ(order_fields(result_.fields, &ctx_), 1);
  EXPECT_EQ(fieldRects(result_.fields),
            (std::vector<Rect16>{{1000, 100, 1500, 200}, {600, 300, 800, 350}, {0, 400, 500, 500}}));
}

// Fields of a form as the analysis may leave them (lines 45 pixels high,
// rows 120 apart, labels at 100, values at 900): read row by row, one field
// per line.
TEST_F(LaterSteps, FormsAreReadRowByRowHoweverTheirLinesFallIntoFields) {
  // Row r runs from 300 + 120r to 345 + 120r, so row 2 covers 540 to 585. The casts are needed
  // because the braces allow no narrowing from int to the 16-bit corners.
  const auto label = [](int row) { return Rect16{100, static_cast<std::int16_t>(300 + 120 * row), 250,
                                                 static_cast<std::int16_t>(345 + 120 * row)}; };
  const auto value = [](int row) { return Rect16{900, static_cast<std::int16_t>(300 + 120 * row), 1200,
                                                 static_cast<std::int16_t>(345 + 120 * row)}; };
  const Rect16 title{100, 100, 1000, 160};  // longer than an item, and reaching over the values
  struct Case {
    const char* name;
    std::vector<std::vector<Rect16>> fields;  // each field's lines, the fields in reading order
    std::vector<Rect16> expected;
  };
  // In the second case the field with value(0) and value(1) cannot stay whole, since label(1) has
  // to be read between the two. Reading by rows therefore has to divide fields and not just move
  // them.
  const Case cases[] = {
      {"a title in the block of the labels reads before the rows",
       {{title, label(0), label(1), label(2), label(3)}, {value(0), value(1), value(2), value(3)}},
       {title, label(0), value(0), label(1), value(1), label(2), value(2), label(3), value(3)}},
      {"each label a field, the values two to a field",
       {{label(0)}, {label(1)}, {label(2)}, {label(3)}, {value(0), value(1)}, {value(2), value(3)}},
       {label(0), value(0), label(1), value(1), label(2), value(2), label(3), value(3)}},
  };
  for (const Case& c : cases) {
    free_fld_list(&result_.fields);
    for (const auto& lines : c.fields) {
      int right = 0;
      for (const Rect16& r : lines) right = std::max<int>(right, r.right);
      // The box takes its left and top from the first line, its bottom from the last and its right
      // from the widest. The cases must therefore list a field's lines from top to bottom with a
      // common left edge.
      userfld* f = field(&result_.fields, lines.front().left, lines.front().top, right, lines.back().bottom);
      for (const Rect16& r : lines) {
        line_record* l = append_line(&f->lines);
        ASSERT_NE(l, nullptr);
        l->left = r.left;
        l->top = r.top;
        l->right = r.right;
        l->bottom = r.bottom;
      }
    }
    ASSERT_EQ(read_form_rows(result_.fields), 1) << c.name;
    // Lines are collected field by field in ring order, so the comparison shows the reading order
    // without fixing how the lines are spread over fields.
    std::vector<Rect16> read;
    for (const userfld* f = result_.fields->next; f != result_.fields; f = f->next)
      for (const line_record* l = f->lines->next; l != f->lines; l = l->next)
        read.push_back({l->left, l->top, l->right, l->bottom});
    EXPECT_EQ(read, c.expected) << c.name;
  }
}

// Page of 2000 x 1000: fields at x 0-500 and 900-2000 over y 0-300, and at
// 0-2000 over 700-1000; white columns 501-899 (only down to y 300, so not a
// column gap of the page) and white rows 301-699.
TEST_F(LaterSteps, GapLinesGoThroughWideWhiteGapsThatNothingCrosses) {
  ctx_.charWidth = 40;
  ctx_.gapX = 10;
  ctx_.lineGapH = 100;
  ctx_.lineHeight = 60;
  const Rect16 area{0, 0, 2000, 1000};
  struct Case {
    const char* name;
    std::vector<std::pair<Rect16, short>> separators;  // already there, with their kinds
    std::vector<Rect16> expected;                      // the gap lines appended
  };
  // The white rows 301 to 699 have their middle at 500. The middle half of the band is x 500 to
  // 1500, so a mark at 1700 does not count and one at 1000 does. Marks at 700 and 702 are in line,
  // those at 700 and 1200 are not. A mark ending at 140 stops 160 rows above the field's end at
  // 300, which is one line pitch, 60 + 100.
  const Case cases[] = {
      {"the white rows get one line along their middle", {}, {{0, 500, 2000, 500}}},
      {"a tall rule across the band keeps it open", {{{1000, 250, 1003, 750}, 2}}, {}},
      {"a rule too near the band's edge does not", {{{100, 250, 103, 750}, 2}}, {{0, 500, 2000, 500}}},
      {"a kind-4 mark outside the middle half does not", {{{1700, 250, 1703, 750}, 4}}, {{0, 500, 2000, 500}}},
      {"a kind-4 mark in the middle half does", {{{1000, 250, 1003, 750}, 4}}, {}},
      // A gutter broken off at the band by the paragraphs on both sides.
      {"marks in line above and below the band keep it open",
       {{{700, 0, 701, 300}, 4}, {{702, 700, 703, 1000}, 4}}, {}},
      {"marks above and below that are not in line do not",
       {{{700, 0, 701, 300}, 4}, {{1200, 700, 1201, 1000}, 4}}, {{0, 500, 2000, 500}}},
      {"a mark above alone does not", {{{700, 0, 701, 300}, 4}}, {{0, 500, 2000, 500}}},
      {"marks that stop a line pitch short of the band do not",
       {{{700, 0, 701, 140}, 4}, {{700, 700, 701, 1000}, 4}}, {{0, 500, 2000, 500}}},
  };
  for (const Case& c : cases) {
    free_fld_list(&result_.fields);
    // The step appends its gap lines to this same list, so those of the last case have to go
    // before the next one starts.
    free_rect_list(&ctx_.sepList);
    field(&result_.fields, 0, 0, 500, 300);
    field(&result_.fields, 900, 0, 2000, 300);
    field(&result_.fields, 0, 700, 2000, 1000);
    for (const auto& [r, kind] : c.separators) add(&ctx_.sepList, r.left, r.top, r.right, r.bottom, kind);
    ASSERT_EQ(add_gap_separators(result_.fields, &ctx_, &area), 1) << c.name;
    std::vector<Rect16> lines;
    // The case's own separators are still in the list; the label picks out those that the step
    // added.
    for (const rect_record* s = ctx_.sepList->next; s != ctx_.sepList; s = s->next)
      if (s->label == kKindGapLine) lines.push_back(layout::rectOf(*s));
    EXPECT_EQ(lines, c.expected) << c.name;
  }

  // Columns too, and the same service serves tables (no crossing test, 80 %
  // limits, only the directions bytes 10 and 11 ask for).
  free_fld_list(&result_.fields);
  free_rect_list(&ctx_.sepList);
  field(&result_.fields, 0, 0, 500, 1000);
  field(&result_.fields, 600, 0, 2000, 400);
  field(&result_.fields, 600, 500, 2000, 1000);
  // This byte asks for lines in white columns. The white from 501 to 599 has its middle at 550,
  // and the line runs over the full height of the area.
  ctx_.params.setByte(ParamBlock::kNoHorizontalMargin, 1);
  ASSERT_EQ(add_table_gap_separators(result_.fields, &ctx_, &area), 1);
  ASSERT_NE(ctx_.sepList, nullptr);
  std::vector<Rect16> lines;
  for (const rect_record* s = ctx_.sepList->next; s != ctx_.sepList; s = s->next) lines.push_back(layout::rectOf(*s));
  EXPECT_EQ(lines, (std::vector<Rect16>{{550, 0, 550, 1000}}));  // rows 401-499 are not asked for
}

TEST_F(LaterSteps, SeparatorCoverageTakesTheLargestShareOfEachShape) {
  const Rect16 box{100, 100, 299, 199};  // 200 wide, 100 high
  struct Case {
    const char* name;
    std::vector<std::pair<Rect16, short>> separators;
    int h, v;
  };
  // The box starts at x = 100, so of the rule from 50 to 199 only 100 px count, half of 200. The
  // short rule covers 11 px, about 5 %, and is dropped. Of the two tall ones the first covers all
  // 100 rows and the second 31, and the larger share is kept, not the sum. A gap line sets h to
  // 100 and discards the v already found.
  const Case cases[] = {
      {"a wide rule over half the width", {{{50, 150, 199, 151}, 1}}, 50, 0},
      {"a tall rule over the whole height, the larger of two", {{{150, 0, 151, 300}, 2}, {{200, 150, 201, 180}, 2}}, 0, 100},
      {"a share under 10 % is none", {{{100, 150, 110, 151}, 1}}, 0, 0},
      {"a square piece is neither", {{{120, 120, 160, 160}, 1}}, 0, 0},
      {"a gap line decides at once", {{{150, 0, 151, 300}, 2}, {{0, 150, 400, 150}, kKindGapLine}}, 100, 0},
  };
  for (const Case& c : cases) {
    free_rect_list(&ctx_.sepList);
    for (const auto& [r, kind] : c.separators) add(&ctx_.sepList, r.left, r.top, r.right, r.bottom, kind);
    const layout::Coverage got = layout::separatorCoverage(box, ctx_.sepList);
    EXPECT_EQ(got.h, c.h) << c.name;
    EXPECT_EQ(got.v, c.v) << c.name;
  }
  free_rect_list(&ctx_.sepList);
  add(&ctx_.sepList, 0, 150, 400, 151, 1);
  // Right is one less than left, so the width is 299 - 300 + 1 = 0 and there is nothing to divide
  // by.
  EXPECT_EQ(layout::separatorCoverage(layout::Box{300, 100, 299, 199}, ctx_.sepList).h, 0);  // no width: no share
}

// Two cells side by side, the right one a little higher: by position the
// left one is read first; a rule between their middle rows puts the one
// under it after the one over it, unless byte 10 asks for gap lines instead.
TEST_F(LaterSteps, NumberCellsLetsARuleBetweenRowsDecide) {
  ctx_.charHeight = 40;
  ctx_.tierCount = 3;
  ctx_.tiers[0] = 0;
  ctx_.tiers[1] = 550;
  // The boundary at 550 puts the left cell, which ends at 500, and the right one, which starts at
  // 600, into different columns.
  ctx_.tiers[2] = 2000;
  struct Case {
    const char* name;
    int ruleTop;  // 0: no rule
    int byte10;
    std::vector<Rect16> expected;
  };
  const Rect16 left{0, 150, 500, 300};    // middle row 225
  const Rect16 right{600, 100, 1000, 180};  // middle row 140
  // The rule at 190 lies between the middle rows 140 and 225, so the right cell is over it and the
  // left one under it. At 260 both middle rows are above it, and position decides again.
  const Case cases[] = {
      {"no rule: left to right", 0, 0, {left, right}},
      {"a rule between the middle rows: the upper cell first", 190, 0, {right, left}},
      {"a rule below both middle rows decides nothing", 260, 0, {left, right}},
      {"byte 10 set: the rule is not asked", 190, 1, {left, right}},
  };
  for (const Case& c : cases) {
    free_fld_list(&result_.fields);
    free_rect_list(&ctx_.sepList);
    ctx_.params.setByte(ParamBlock::kNoVerticalMargin, static_cast<std::uint8_t>(c.byte10));
    // The right cell goes in first, so the order left, right in the results is the work of the
    // step and not of the input.
    field(&result_.fields, right.left, right.top, right.right, right.bottom, layout::kFieldCell);
    field(&result_.fields, left.left, left.top, left.right, left.bottom, layout::kFieldCell);
    // From 400 to 700 the rule reaches under the right cell and across the left one's end, so it
    // has to do with both.
    if (c.ruleTop != 0) add(&ctx_.sepList, 400, c.ruleTop, 700, c.ruleTop + 1, 1);
    ASSERT_EQ(number_cells(result_.fields, &ctx_), 1) << c.name;
    EXPECT_EQ(fieldRects(result_.fields), c.expected) << c.name;
  }
}

// A block 1000 px (62 mm) wide: four lines of 40 px at a pitch of 60, a
// white band, four more.  Lines count only with pieces 0.8 mm tall.
TEST_F(LaterSteps, SplitBlocksAtGapsCutsAtAHighWhiteBandOnly) {
  ctx_.charWidth = 40;
  ctx_.charHeight = 40;
  ctx_.gapY = 20;
  ctx_.lineHeight = 40;
  ctx_.lineGapH = 20;
  ctx_.tierCount = 0;
  struct Case {
    const char* name;
    int band;  // white rows between the fourth and the fifth line
    std::vector<int> linesPerBlock;
  };
  // Kept: at least 3 x (20 + 40) = 180 rows after the 30 % shrink on both sides.
  const Case cases[] = {
      {"a band of 500 rows in the middle", 500, {4, 4}},
      {"a band of 400 rows shrinks to 160", 400, {8}},
  };
  for (const Case& c : cases) {
    free_context_lists(&ctx_);
    // The block starts without a size. recompute_blocks derives it from the lines below, and must
    // do so before the split reads it.
    rect_record* blk = block(0, 0, 0, 0);
    int y = 100;
    for (int i = 0; i < 8; ++i) {
      line(blk, 100, y, 1100, y + 39);
      // A line fills 40 rows, so the usual step of 60 leaves 20 white ones. After the fourth line
      // the step is 40 plus the band, which makes the white exactly as high as the case says.
      y += (i == 3) ? 40 + c.band : 60;
    }
    recompute_blocks(ctx_.textList);
    ASSERT_EQ(split_blocks_at_gaps(&ctx_), 1) << c.name;
    std::vector<int> got;
    int top = -1;
    for (const rect_record* b = ctx_.textList->next; b != ctx_.textList; b = b->next) {
      got.push_back(count_rects(b->outer));
      // Starting at -1 lets the first block pass at any row of the page; after that each block
      // must begin lower than the one before.
      EXPECT_GT(b->top, top) << c.name << ": blocks by top";
      top = b->top;
    }
    EXPECT_EQ(got, c.linesPerBlock) << c.name;
  }
}

TEST_F(LaterSteps, SmallPiecesStrictlyInsideAFigureGo) {
  ctx_.lineHeight = 40;
  add(&ctx_.largeList, 0, 0, 1000, 1000, 10);
  add(&ctx_.largeList, 2000, 0, 3000, 1000, 11);
  block(100, 100, 120, 120);    // small, inside the figure: goes
  block(100, 200, 500, 600);    // as large as a line: stays
  block(0, 700, 20, 720);       // on the figure's edge, not strictly inside: stays
  block(2100, 100, 2120, 120);  // inside a table region: stays
  block(100, 800, 900, 820);    // wide but lower than a line: goes
  // One short side is enough for a piece to go: the last block is 801 px wide but only 21 high,
  // under the line height of 40. The kind of region matters too, for in the one of kind 11 the
  // same small block stays.
  ASSERT_EQ(drop_small_in_regions(&ctx_), 1);
  std::vector<Rect16> left;
  for (const rect_record* b = ctx_.textList->next; b != ctx_.textList; b = b->next) left.push_back(layout::rectOf(*b));
  EXPECT_EQ(left, (std::vector<Rect16>{{100, 200, 500, 600}, {0, 700, 20, 720}, {2100, 100, 2120, 120}}));
}

TEST_F(LaterSteps, FillTableGridInsertsTheMissingCells) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> cells;
    std::vector<std::pair<int, int>> expected;
    int emptyAt;  // index of the one inserted cell, -1 for none
  };
  // A gap is filled only between the columns that the table has. In the last case there is one
  // column, and the row number missing between 1 and 3 brings no new cell.
  const Case cases[] = {
      {"(2,2) missing from 2 x 3", {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 3}},
       {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}, 4},
      {"(2,3) missing at the end", {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}},
       {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}}, 5},
      {"one column", {{1, 1}, {3, 1}}, {{1, 1}, {3, 1}}, -1},
  };
  for (const Case& c : cases) {
    free_fld_list(&result_.fields);
    int i = 0;
    for (const auto& [row, column] : c.cells) {
      userfld* f = field(&result_.fields, 10 * i, 10, 10 * i + 5, 15, layout::kFieldCell, row, column);
      // Byte 20 serves as a tag with the cell's index in the input, so the test can tell whose
      // parameter block an inserted cell was given.
      f->params.setByte(20, static_cast<std::uint8_t>(i++));
    }
    ASSERT_EQ(fill_table_grid(&result_.fields), 1) << c.name;
    std::vector<std::pair<int, int>> got;
    int index = 0;
    for (const userfld* f = result_.fields->next; f != result_.fields; f = f->next, ++index) {
      got.emplace_back(f->number, f->subNumber);
      if (index == c.emptyAt) {
        EXPECT_EQ(f->right, 0) << c.name;  // an empty cell
        // Both cases give 4 for different reasons: (2,2) takes the block of (2,3), the cell after
        // it, while (2,3) has none after it and takes that of the last cell, (2,2). Each of these
        // was fifth in the input.
        EXPECT_EQ(f->params.byte(20), 4) << c.name;  // the following (or last) cell's block
      }
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST_F(LaterSteps, LineFieldsAreReducedAndMerged) {
  // Three copies of one line, as when the same rule is found several times, come down to a single
  // field.
  for (int i = 0; i < 3; ++i) field(&result_.ruleFields, 100, 100, 900, 102)->origin = 1;
  ASSERT_EQ(tidy_line_fields(&result_.ruleFields, &ctx_), 1);
  EXPECT_EQ(fieldRects(result_.ruleFields), (std::vector<Rect16>{{100, 100, 900, 102}}));

  // Two horizontal pieces 1 mm apart become one three rows thick; a vertical
  // line far away stays.
  free_fld_list(&result_.ruleFields);
  field(&result_.ruleFields, 100, 100, 900, 102)->origin = 1;
  field(&result_.ruleFields, 900 + mm(1), 104, 1500, 106)->origin = 1;
  field(&result_.ruleFields, 3000, 100, 3002, 900)->origin = 2;
  ASSERT_EQ(tidy_line_fields(&result_.ruleFields, &ctx_), 1);
  // The two pieces cover rows 100 to 106 between them. The joined line starts at their middle row,
  // 103, and is three rows thick, so it ends at 105. Its sides are the outer ends, 100 and 1500.
  EXPECT_EQ(fieldRects(result_.ruleFields), (std::vector<Rect16>{{100, 103, 1500, 105}, {3000, 100, 3002, 900}}));
}

TEST_F(LaterSteps, SplitBlocksAtGuttersCutsAWideBlockAtACentralWhiteColumn) {
  // 400 dpi: 50 mm is 800 px, 0.8 mm is 12 px; a gutter must be 1.3 x (40 + 10) = 65 px wide.
  // Characters 40 px wide stand every 50 px from x = 100 to 1899; leaving out
  // those starting in [dropFrom, dropTo] opens a white run from dropFrom - 10
  // to dropTo + 49.
  ctx_.charWidth = 40;
  ctx_.gapX = 10;
  ctx_.tierCount = 0;
  struct Case {
    const char* name;
    int dropFrom, dropTo;
    bool headingSpans;               // the first line runs across the gutter
    std::vector<int> linesPerBlock;  // blocks by top, then by left
    int spreadLines = 0;             // lines also white from 1390 to 1499, as letter-spaced words are
  };
  // Leaving out the characters at 900, 950 and 1000 makes 890 to 1049 white, 160 px. Leaving out
  // only the one at 1000 gives 60 px, under the 65 needed. The block is 1800 px wide, so its
  // middle 60 % begins at 460, and the white from 290 to 449 lies before it.
  const Case cases[] = {
      {"a central gutter of 160 px", 900, 1000, false, {6, 6}},
      {"a heading across the gutter", 900, 1000, true, {1, 5, 5}},
      {"a gutter of 60 px is too narrow", 1000, 1000, false, {6}},
      {"a gutter outside the middle 60 %", 300, 400, false, {6}},
      {"every line as widely spread elsewhere", 900, 1000, false, {6}, 6},
      {"two lines of six as widely spread elsewhere", 900, 1000, false, {6, 6}, 2},
  };
  for (const Case& c : cases) {
    free_context_lists(&ctx_);
    // A character starts every 50 px and is 40 px wide. The last one kept therefore ends 11 px
    // before dropFrom, and the first one kept starts 50 px after dropTo.
    const int whiteLeft = c.dropFrom - 10;
    const int whiteRight = c.dropTo + 49;
    rect_record* blk = block(0, 0, 0, 0);
    for (int i = 0; i < 6; ++i) {
      const int top = 100 + 60 * i;
      rect_record* ln = add(&blk->outer, 100, top, 1899, top + 39, 1);
      for (int x = 100; x + 39 <= 1899; x += 50) {
        if (!(i == 0 && c.headingSpans) && x >= c.dropFrom && x <= c.dropTo) continue;
        // Takes out the characters at 1400 and 1450, which opens a second white run of 110 px in
        // the first spreadLines lines. When all six lines have it, the central white is no wider
        // than ordinary word spacing and the block stays whole.
        if (i < c.spreadLines && x >= 1400 && x <= 1450) continue;
        add(&ln->inner, x, top, x + 39, top + 39);
      }
      // A thin rule piece standing in the gutter is not text of either side.
      if (i == 1) add(&ln->inner, (whiteLeft + whiteRight) / 2, top, (whiteLeft + whiteRight) / 2 + 5, top + 39);
    }
    // The block was made without a size, so it has to be computed from its lines before the step
    // measures width and middle.
    recompute_blocks(ctx_.textList);
    ASSERT_EQ(split_blocks_at_gutters(&ctx_), 1) << c.name;
    std::vector<const rect_record*> got;
    for (const rect_record* b = ctx_.textList->next; b != ctx_.textList; b = b->next) {
      EXPECT_EQ(b->label, 0) << c.name << ": marks cleared";
      got.push_back(b);
    }
    // The step is not held to an order of blocks that start on the same row, so the test sorts
    // them by top and then left before it compares.
    std::stable_sort(got.begin(), got.end(), [](const rect_record* a, const rect_record* b) {
      return a->top != b->top ? a->top < b->top : a->left < b->left;
    });
    std::vector<int> lines;
    for (const rect_record* b : got) lines.push_back(count_rects(b->outer));
    EXPECT_EQ(lines, c.linesPerBlock) << c.name;
    if (c.linesPerBlock.size() > 1) {
      // A heading across the gutter ends up as a block of one line and is left out here, as it may
      // reach over the white. This also shows that the thin rule piece went to neither side.
      for (const rect_record* b : got)
        if (count_rects(b->outer) > 1) {
          EXPECT_TRUE(b->right < whiteLeft || b->left > whiteRight) << c.name << ": no block reaches into the gutter";
        }
    }
  }
}

// Two one-line blocks A and B side by side, and what each joining step
// makes of them; in some cases a third block on the row below.
TEST_F(LaterSteps, BlocksSideBySideJoinOnlyWithinAColumnAndWithNothingBetween) {
  enum Step { InColumns, TablePieces, AcrossGap };
  struct Case {
    const char* name;
    Step step;
    Rect16 b;
    std::vector<short> columns;
    Rect16 separator;  // none when its right is 0
    short separatorKind;
    bool tableWithoutByte11;
    int blocksAfter;
    Rect16 below{0, 0, 0, 0};  // none when its right is 0
  };
  const Rect16 none{0, 0, 0, 0};
  const Rect16 tallRule{420, 50, 425, 300};
  // Block A is always 100 to 399. With B up to 1099 both are 1000 px wide, a third of the area's
  // 3000, and stay apart. As table pieces, rows 100 to 150 make 51, within 1.5 x 40 = 60, while
  // 100 to 170 make 71. Across the gap, B at 500 leaves 100 px and B at 600 leaves 200, with 8 mm
  // being 126 px at 400 dpi.
  const Case cases[] = {
      {"in columns: close beside", InColumns, {450, 100, 699, 139}, {}, none, 0, false, 1},
      {"in columns: a column boundary between", InColumns, {450, 100, 699, 139}, {99, 430, 2500}, none, 0, false, 2},
      {"in columns: a tall rule between", InColumns, {450, 100, 699, 139}, {}, tallRule, 2, false, 2},
      {"in columns: together a third of the area or wider", InColumns, {450, 100, 1099, 139}, {}, none, 0, false, 2},
      {"in columns: not side by side", InColumns, {450, 200, 699, 239}, {}, none, 0, false, 2},
      {"table pieces: one row, overlapping columns", TablePieces, {200, 120, 499, 150}, {}, none, 0, false, 1},
      {"table pieces: higher together than 1.5 lines", TablePieces, {200, 120, 499, 170}, {}, none, 0, false, 2},
      {"table pieces: columns apart", TablePieces, {450, 120, 699, 150}, {}, none, 0, false, 2},
      {"table pieces: a rule through them", TablePieces, {200, 120, 499, 150}, {}, {300, 50, 305, 300}, 2, false,
       2},
      {"across gap: 100 px apart in one column", AcrossGap, {500, 100, 799, 139}, {0, 1500, 2999}, none, 0, false, 1},
      {"across gap: more than 8 mm apart", AcrossGap, {600, 100, 899, 139}, {0, 1500, 2999}, none, 0, false, 2},
      {"across gap: over a column boundary", AcrossGap, {500, 100, 799, 139}, {0, 450, 2999}, none, 0, false, 2},
      {"across gap: one column's edge under B, the gap in the column", AcrossGap, {500, 100, 799, 139}, {0, 700},
       none, 0, false, 1},
      {"across gap: one column's edge in the gap, A in the column", AcrossGap, {500, 100, 799, 139}, {0, 450}, none,
       0, false, 1},
      {"across gap: both blocks past one column's edge", AcrossGap, {500, 100, 799, 139}, {0, 90}, none, 0, false, 2},
      {"across gap: fewer than two boundaries", AcrossGap, {500, 100, 799, 139}, {0}, none, 0, false, 2},
      {"across gap: a tall rule between", AcrossGap, {500, 100, 799, 139}, {0, 1500, 2999}, tallRule, 2, false, 2},
      {"across gap: a gap channel between on a page", AcrossGap, {500, 100, 799, 139}, {0, 1500, 2999}, tallRule, 4,
       false, 2},
      {"across gap: a gap channel does not part table cells", AcrossGap, {500, 100, 799, 139}, {0, 1500, 2999},
       tallRule, 4, true, 1},
      {"across gap: in one column no separator parts blocks", AcrossGap, {500, 100, 799, 139}, {0, 2999}, tallRule, 2,
       false, 1},
      // Letter-spaced lines of a fixed pitch: a word of the next row ends on
      // the column where A ends, and B reaches down to that row.
      {"across gap: a block below ending where A ends is not between", AcrossGap, {500, 100, 799, 189},
       {0, 1500, 2999}, none, 0, false, 1, {150, 150, 399, 189}},
  };
  for (const Case& c : cases) {
    free_context_lists(&ctx_);
    ctx_.charWidth = 40;
    ctx_.lineHeight = 40;
    // 0xFF is the form -1 of a table and 0 that of a page. With byte 11 clear as well, a kind-4
    // channel no longer parts the blocks.
    ctx_.params.setByte(ParamBlock::kForm, c.tableWithoutByte11 ? 0xFF : 0);
    ctx_.params.setByte(ParamBlock::kNoHorizontalMargin, 0);
    ctx_.tierCount = 0;
    // The count starts at 0 for each case and grows with every boundary, so an empty list leaves
    // the page without columns.
    for (const short x : c.columns) ctx_.tiers[static_cast<std::size_t>(ctx_.tierCount++)] = x;
    line(block(100, 100, 399, 139), 100, 100, 399, 139);
    line(block(c.b.left, c.b.top, c.b.right, c.b.bottom), c.b.left, c.b.top, c.b.right, c.b.bottom);
    if (c.below.right != 0)
      line(block(c.below.left, c.below.top, c.below.right, c.below.bottom), c.below.left, c.below.top, c.below.right,
           c.below.bottom);
    if (c.separator.right != 0)
      add(&ctx_.sepList, c.separator.left, c.separator.top, c.separator.right, c.separator.bottom, c.separatorKind);
    const Rect16 area{0, 0, 2999, 2999};
    const short status = c.step == InColumns     ? join_blocks_in_columns(&ctx_, &area)
                         : c.step == TablePieces ? join_table_pieces(&ctx_)
                                                 : join_blocks_across_gap(&ctx_);
    ASSERT_EQ(status, 1) << c.name;
    EXPECT_EQ(count_rects(ctx_.textList), c.blocksAfter) << c.name;
    // A separator that kept blocks apart, or failed to, must still be there afterwards.
    EXPECT_EQ(count_rects(ctx_.sepList), c.separator.right != 0 ? 1 : 0) << c.name << ": the reading order needs them";
    if (c.blocksAfter == 1) {
      const rect_record* joined = ctx_.textList->next;
      // The third block, where there is one, is joined as well, so its line makes three.
      EXPECT_EQ(count_rects(joined->outer), c.below.right != 0 ? 3 : 2) << c.name << ": every line kept";
      EXPECT_LE(joined->outer->next->top, joined->outer->prev->top) << c.name << ": lines by top";
    }
  }
}

TEST_F(LaterSteps, TextLikePiecesOfFiguresGo) {
  const Rect16 region{1000, 1000, 1799, 1799};  // 50 mm at 400 dpi: a small region
  const Rect16 big{1000, 1000, 2199, 2199};     // 75 mm
  const Rect16 figurePiece{1100, 1100, 1199, 1139};
  const Rect16 textPiece{1300, 1300, 1399, 1339};
  // This piece covers 700 x 350 px of the 800 x 800 region, about 38 %. The two small ones cover
  // 100 x 40 each, together little more than 1 %, and that is what makes a region sparse.
  const Rect16 densePiece{1050, 1400, 1749, 1749};
  struct Case {
    const char* name;
    Rect16 region;
    short regionKind;
    bool regionJudgedFigure;
    std::vector<Rect16> pieces;
    std::vector<Rect16> left;
  };
  const Case cases[] = {
      {"a small sparse figure loses both pieces", region, 10, true, {figurePiece, textPiece}, {}},
      {"a large figure keeps what reads as text", big, 10, true, {figurePiece, textPiece}, {textPiece}},
      {"a small figure with much inside keeps its text", region, 10, true, {textPiece, densePiece},
       {textPiece, densePiece}},
      {"a region judged text keeps everything", region, 10, false, {figurePiece, textPiece}, {figurePiece, textPiece}},
      {"a table region keeps everything", region, 11, true, {figurePiece, textPiece}, {figurePiece, textPiece}},
      {"a piece reaching out of the region stays", region, 10, true, {{900, 1100, 1199, 1139}},
       {{900, 1100, 1199, 1139}}},
  };
  for (const Case& c : cases) {
    free_context_lists(&ctx_);
    // The figure piece is judged a figure in every case, the region only when the case says so.
    // The text piece is never listed and so always reads as text.
    std::vector<Rect16> figures{figurePiece};
    if (c.regionJudgedFigure) figures.push_back(c.region);
    // Made anew for each case and gone at the end of the loop body, so the services are restored
    // before the next list is set.
    FigureJudgement judgement(figures);
    add(&ctx_.largeList, c.region.left, c.region.top, c.region.right, c.region.bottom, c.regionKind);
    for (const Rect16& p : c.pieces) line(block(p.left, p.top, p.right, p.bottom), p.left, p.top, p.right, p.bottom);
    ASSERT_EQ(clear_figure_regions(&ctx_), 1) << c.name;
    EXPECT_EQ(rects(ctx_.textList), c.left) << c.name;
  }
}

TEST_F(LaterSteps, FigureBlocksAndSparseLinesInFiguresGo) {
  ctx_.lineHeight = 40;
  const Rect16 lonePiece{100, 100, 299, 299};
  FigureJudgement judgement({lonePiece, {100, 400, 199, 499}, {1100, 1100, 1499, 1139}});
  // drop_figure_blocks: a block of one line of one piece judged a figure.
  line(block(100, 100, 299, 299), 100, 100, 299, 299);
  rect_record* two = block(100, 400, 199, 499);  // the same judgement, but two pieces
  rect_record* ln = line(two, 100, 400, 199, 499);
  // A second piece in the line is all that sets this block apart from the first one. The judgement
  // is the same, yet the block stays.
  add(&ln->inner, 150, 450, 160, 460);
  line(block(600, 100, 799, 299), 600, 100, 799, 299);  // judged text
  ASSERT_EQ(drop_figure_blocks(&ctx_), 1);
  EXPECT_EQ(rects(ctx_.textList), (std::vector<Rect16>{{100, 400, 199, 499}, {600, 100, 799, 299}}));

  // drop_figure_lines: only a sparse line meeting a figure region, judged a figure.
  free_context_lists(&ctx_);
  add(&ctx_.largeList, 1000, 1000, 1999, 1999, 10);
  rect_record* b = block(1100, 1100, 1499, 1239);
  rect_record* sparse = add(&b->outer, 1100, 1100, 1499, 1139, 1);
  add(&sparse->inner, 1100, 1100, 1139, 1139);
  // Two pieces of 40 px at the ends of a line of 400 px leave four fifths of it white, which is
  // what makes it sparse.
  add(&sparse->inner, 1460, 1100, 1499, 1139);
  line(b, 1100, 1200, 1499, 1239);  // dense: one piece over the whole line
  rect_record* outside = block(100, 100, 499, 139);
  rect_record* far = add(&outside->outer, 100, 100, 499, 139, 1);
  // This line is sparser still, one piece in 400 px, but it meets no figure region and therefore
  // stays.
  add(&far->inner, 100, 100, 139, 139);
  ASSERT_EQ(drop_figure_lines(&ctx_), 1);
  // Sizes are computed again after the step, also for the block that lost nothing: the one
  // declared 100 to 499 shrinks to its only piece, which ends at 139. The first block shrinks to
  // the dense line.
  EXPECT_EQ(rects(ctx_.textList), (std::vector<Rect16>{{1100, 1200, 1499, 1239}, {100, 100, 139, 139}}));
}

// A lead piece three rows high beside three rows of four characters.
TEST_F(LaterSteps, ALineLedByALargePieceKeepsTheLeadAndGivesItsRowsLinesOfTheirOwn) {
  ctx_.charWidth = 40;
  ctx_.charHeight = 40;
  ctx_.gapX = 10;
  ctx_.gapY = 10;
  ctx_.lineHeight = 40;
  struct Case {
    const char* name;
    std::vector<Rect16> lead;
    std::vector<Rect16> lines;  // by top, then left
    bool separator;
  };
  // The lead is 140 rows high against 40 for a character, and its line takes the box round all its
  // pieces, so the lead of two gives the same rectangle as the lead of one. In the last case the
  // first piece is only as high as a character, and the line is left whole.
  const Case cases[] = {
      {"one lead piece", {{100, 100, 219, 239}},
       {{100, 100, 219, 239}, {250, 100, 439, 139}, {250, 150, 439, 189}, {250, 200, 439, 239}}, true},
      {"a lead of two pieces", {{100, 110, 159, 239}, {170, 100, 219, 239}},
       {{100, 100, 219, 239}, {250, 100, 439, 139}, {250, 150, 439, 189}, {250, 200, 439, 239}}, true},
      {"no piece high enough to lead", {{100, 100, 139, 139}}, {{100, 100, 439, 239}}, false},
  };
  for (const Case& c : cases) {
    free_context_lists(&ctx_);
    rect_record* b = block(100, 100, 439, 239);
    rect_record* ln = add(&b->outer, 100, 100, 439, 239, 1);
    for (const Rect16& p : c.lead) add(&ln->inner, p.left, p.top, p.right, p.bottom);
    // Three rows of four characters, 40 px square with 10 px of white between them, start at x =
    // 250. They fill rows 100 to 139, 150 to 189 and 200 to 239.
    for (int row = 0; row < 3; ++row)
      for (int i = 0; i < 4; ++i) add(&ln->inner, 250 + 50 * i, 100 + 50 * row, 289 + 50 * i, 139 + 50 * row);
    ASSERT_EQ(split_initial_lines(&ctx_), 1) << c.name;
    std::vector<Rect16> got = rects(b->outer);
    std::sort(got.begin(), got.end(), [](const Rect16& x, const Rect16& y) {
      return x.top != y.top ? x.top < y.top : x.left < y.left;
    });
    EXPECT_EQ(got, c.lines) << c.name;
    int pieces = 0;
    for (const rect_record* l = b->outer->next; l != b->outer; l = l->next) pieces += count_rects(l->inner);
    // The 3 x 4 characters make the 12. A piece lost, or put into two lines, would change the sum.
    EXPECT_EQ(pieces, static_cast<int>(c.lead.size()) + 12) << c.name << ": every piece in exactly one line";
    // The separator stands directly behind the lead, which ends at 219, and is as high as the old
    // line. Its kind is 2, as for a tall rule.
    const std::vector<Rect16> separators =
        c.separator ? std::vector<Rect16>{{220, 100, 221, 239}} : std::vector<Rect16>{};
    EXPECT_EQ(rects(ctx_.sepList), separators) << c.name;
    if (c.separator) {
      EXPECT_EQ(labels(ctx_.sepList), std::vector<short>{2}) << c.name;
    }
  }
}

// On a blank page the second analysis finds nothing, so a field chosen for
// it goes and every other field stays.
TEST_F(LaterSteps, OnlyNarrowFieldsAlongATablesLeftEdgeAreAnalysedAgain) {
  const int width = 2000;
  const int height = 2000;
  // All bits are zero, which is a page without ink. The descriptors below only point into this
  // vector, so it has to outlive every call that is given the images.
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(paddedRowBytes(width)) * height, 0);
  const ImageDesc blank{bits.data(), static_cast<std::uint16_t>(paddedRowBytes(width)),
                        static_cast<std::uint16_t>(height), 400};
  const std::array<ImageDesc, 5> images{blank, blank, blank, blank, blank};
  struct Case {
    const char* name;
    Rect16 field;
    int lineWidth;
    bool analysedAgain;
  };
  // The characters are 40 px, so the limits are 60 px for the line width, 80 rows for the height
  // and 160 px from the left edge. The three refused cases miss one each: a line of 61, a height
  // of 79, and a right edge 199 px away.
  const Case cases[] = {
      {"a narrow column at the left edge", {100, 100, 159, 899}, 50, true},
      {"a line wider than 1.5 characters", {100, 100, 159, 899}, 61, false},
      {"lower than two characters", {100, 100, 159, 178}, 50, false},
      {"right edge beyond four characters from the left", {100, 100, 299, 899}, 50, false},
  };
  for (const Case& c : cases) {
    userfld* fields = nullptr;
    // The table's other cell, far right, keeps the left edge at the first.
    for (const Rect16& r : {c.field, Rect16{1000, 100, 1500, 899}}) {
      userfld* f = field(&fields, r.left, r.top, r.right, r.bottom, layout::kFieldCell);
      // The step takes its character size from the field's own measures, not from a context, so
      // they have to be set on each field.
      f->measures[0] = 40;
      f->measures[1] = 40;
      line_record* l = append_line(&f->lines);
      l->left = r.left;
      l->top = r.top;
      l->right = static_cast<std::int16_t>(r.left + c.lineWidth - 1);
      l->bottom = r.bottom;
    }
    ASSERT_EQ(resplit_edge_fields(fields, &images), 1) << c.name;
    std::vector<Rect16> left{Rect16{1000, 100, 1500, 899}};
    // The narrow field was added first, so it is expected in front when it stays.
    if (!c.analysedAgain) left.insert(left.begin(), c.field);
    EXPECT_EQ(fieldRects(fields), left) << c.name;
    free_fld_list(&fields);
  }
}

// A line that took in three rows of Latin text, eight letters each, 20 px
// of white between the rows.
TEST_F(LaterSteps, ATallLatinLineIsCutAtItsWhiteRowsOnly) {
  ctx_.charWidth = 30;
  ctx_.charHeight = 40;
  ctx_.gapX = 10;
  ctx_.gapY = 20;
  ctx_.lineHeight = 40;
  ctx_.lineGapH = 20;
  struct Case {
    const char* name;
    bool bracket;     // a piece over all three rows, right of them
    bool fullHeight;  // the letters fill every row: nothing white between
    int lines;
  };
  const Case cases[] = {
      {"three rows become three lines", false, false, 3},
      {"a bracket over the rows is cut with them", true, false, 3},
      {"no white row: the line stays whole", false, true, 1},
  };
  for (const Case& c : cases) {
    free_context_lists(&ctx_);
    rect_record* b = block(100, 100, 429, 259);
    rect_record* ln = add(&b->outer, 100, 100, 429, 259, 1);
    for (int row = 0; row < 3; ++row)
      for (int i = 0; i < 8; ++i) {
        // The rows start at 100, 160 and 220 and are 40 high, which leaves 140 to 159 and 200 to
        // 219 white. With fullHeight a letter covers 100 to 259, and no row is white.
        const int top = c.fullHeight ? 100 : 100 + 60 * row;
        const int bottom = c.fullHeight ? 259 : top + 39;
        // One pass already places the tall letters. Further rows would lay the same eight over
        // them again.
        if (c.fullHeight && row > 0) continue;
        add(&ln->inner, 100 + 40 * i, top, 129 + 40 * i, bottom);
      }
    if (c.bracket) add(&ln->inner, 420, 100, 429, 259);
    // The dot ends at row 96, above the first row's top at 100, so it lies in none of the three
    // rows and has to be given to the nearest.
    add(&ln->inner, 150, 93, 153, 96);    // the dot of an i, over the first row
    add(&ln->inner, 200, 150, 200, 150);  // a speck between the rows
    ASSERT_EQ(split_tall_lines(&ctx_), 1) << c.name;
    ASSERT_EQ(count_rects(ctx_.textList), 1) << c.name;
    // The step may put other records in the place of the block, so it is fetched again from the
    // list and the pointer from before the call is not used.
    b = ctx_.textList->next;
    EXPECT_EQ(count_rects(b->outer), c.lines) << c.name;
    // The counts below are for lines that were cut. Here the line stays whole with eight letters
    // and is higher than two line heights.
    if (c.fullHeight) continue;
    int bracketPieces = 0;
    int pieces = 0;
    bool dotOnFirstRow = false;
    for (const rect_record* l = b->outer->next; l != b->outer; l = l->next) {
      int here = 0;
      for (const rect_record* p = l->inner->next; p != l->inner; p = p->next) {
        ++pieces;
        // Only the bracket's pieces start at x = 420, so this tells them from the letters.
        here += p->left == 420 ? 1 : 0;
        if (p->left == 150 && p->top == 93) dotOnFirstRow = l->top <= 100;
      }
      EXPECT_LE(here, 1) << c.name << ": one bracket piece per line";
      bracketPieces += here;
      EXPECT_LT(layout::rectHeight(*l), 2 * ctx_.lineHeight) << c.name;
    }
    EXPECT_EQ(bracketPieces, c.bracket ? 3 : 0) << c.name;
    // Three rows of eight letters make 24, the dot is one more, and a bracket adds one piece for
    // each of the three lines. The speck of one pixel at row 150 is in no line.
    EXPECT_EQ(pieces, 24 + 1 + bracketPieces) << c.name << ": the dot is kept, the speck goes";
    EXPECT_TRUE(dotOnFirstRow) << c.name;
  }
}

TEST_F(LaterSteps, AFlatLineGoesWithTheLineRightUnderIt) {
  struct Case {
    const char* name;
    int nextTop;
    int joinedLines;
  };
  // The flat line ends at row 109. A next line at 112 leaves two white rows and the two are
  // joined; at 140 there are 30 white rows, and both stay.
  const Case cases[] = {
      {"a line of accents just over the text", 112, 1},
      {"a flat line far above", 140, 2},
  };
  for (const Case& c : cases) {
    free_context_lists(&ctx_);
    rect_record* b = block(100, 100, 299, c.nextTop + 39);
    line(b, 100, 100, 299, 109);  // 10 px high: under 1 mm at 400 dpi
    line(b, 100, c.nextTop, 299, c.nextTop + 39);
    ASSERT_EQ(join_thin_lines(&ctx_), 1) << c.name;
    EXPECT_EQ(count_rects(b->outer), c.joinedLines) << c.name;
    if (c.joinedLines == 1) {
      // The joined line covers both from the top of the flat one to the bottom of the text, 112 +
      // 39 = 151.
      EXPECT_EQ(rects(b->outer), (std::vector<Rect16>{{100, 100, 299, static_cast<std::int16_t>(c.nextTop + 39)}}));
    }
  }
}

}  // namespace
