// The layout pipelines; see layout_pipelines.h.
#include "layout/layout_pipelines.h"

#include "layout/block_cleaning.h"
#include "layout/component_steps.h"
#include "layout/form_rows.h"
#include "layout/later_steps.h"
#include "layout/layout_driver.h"
#include "layout/layout_status.h"
#include "layout/library_state.h"
#include "layout/line_field_steps.h"
#include "layout/line_gap_filter.h"
#include "layout/line_splitting.h"
#include "layout/line_steps.h"
#include "layout/mixed_fields.h"
#include "layout/parameter_tables.h"
#include "layout/pixel_groups.h"
#include "layout/rect_rings.h"
#include "layout/step_support.h"
#include "layout/table_regions.h"
#include "layout/text_measures.h"
#include "layout/vertical_blocks.h"
#include "layout/vertical_columns.h"
#include "layout/vertical_components.h"
#include "layout/vertical_fields.h"
#include "layout/vertical_gaps.h"
#include "layout/vertical_splitting.h"
#include "layout/vertical_tiers.h"

#include <algorithm>
#include <string_view>

namespace layout {
namespace {

// Value of the last field of a table row. The wrappers that can only return kStatusDone, such as
// the list releases and decideLanguage, carry kGoesOn, while wrappers that pass a step's status
// on, such as coarseBlobs and copyLibraryRules, carry kStops.
constexpr bool kStops = true;
constexpr bool kGoesOn = false;

// Conditions.
bool T(const LayoutRun& r) { return r.ctx->areaMode(); }
// The word is read afresh on each call. A condition tested after decideLanguage sees its verdict,
// whereas the notL rows placed before it in the horizontal table still go by the value the caller
// put in.
bool L(const LayoutRun& r) { return r.ctx->params.word(ParamBlock::kLanguageWord) == 1; }
int byte(const LayoutRun& r, int i) { return r.ctx->params.byte(i); }
bool singleBlock(const LayoutRun& r) { return byte(r, ParamBlock::kSingleBlock) == 1; }

// The negations are named functions because a row stores its condition as a plain callable in a
// constexpr table, which has no place for an expression such as !T.
bool notT(const LayoutRun& r) { return !T(r); }
bool notL(const LayoutRun& r) { return !L(r); }
bool notTnotL(const LayoutRun& r) { return !T(r) && !L(r); }
// Guards the group of rows from copy_keisen_lists to free_keisen_pair in both main tables. The
// group has to be switched as one: the middle rows work on run.rules, which is still empty if the
// copy was skipped.
bool rulesWanted(const LayoutRun& r) { return !singleBlock(r); }
// A page takes gaps whatever its margin byte says; an area does so only when kNoHorizontalMargin
// is exactly 1. The single-block byte is compared with 0 here but with 1 in singleBlock, so a
// value of 2 would turn off both the gap rows and the single-block rows.
bool gapsWanted(const LayoutRun& r) {
  return byte(r, ParamBlock::kSingleBlock) == 0 && (!T(r) || byte(r, ParamBlock::kNoHorizontalMargin) == 1);
}

// Turns a length on paper into pixels of the current page, so that a limit such as the 1 mm given
// to the area classification keeps its physical size at every resolution.
int mm(const LayoutRun& r, int millimetres) { return mmToPixels(millimetres, r.ctx->page.dpi); }

// Work of the rows that the pipeline itself does.
short coarseBlobs(LayoutRun& r) {
  // A run without images is allowed: the row then counts as done and reducedList stays as it was,
  // so the following keep_figure_blocks and move_rect_list rows work on that list.
  if (r.images == nullptr) return kStatusDone;
  // The factor belongs to entry 3 of the image array used below, which holds the page reduced by
  // 8. Choosing another entry means changing this number with it.
  constexpr int kReduction = 8;
  constexpr int kSizeBound = 160;
  // The search is confined to the widened area, the same rectangle the area classification uses,
  // and the result goes to reducedList, apart from largeList, so that keep_figure_blocks can
  // filter the blobs before move_rect_list joins them to the regions.
  return stepServices().collectComponents(&r.ctx->reducedList, &(*r.images)[3], &r.area.widened, kReduction,
                                          kSizeBound);
}

// Runs only when the kLanguageAuto byte is 1 and then overrides the caller's language word in both
// directions. Its place matters: find_underlines, join_close_blocks, split_tall_lines and the two
// distance functions below all depend on the word it leaves.
short decideLanguage(LayoutRun& r) {
  if (detect_latin_text(r.ctx) == 1) {
    // The language word and kBlankOutput are raised together for Latin text.
    r.ctx->params.setWord(ParamBlock::kLanguageWord, 1);
    r.ctx->params.setByte(ParamBlock::kBlankOutput, 1);
  } else {
    // Only the language word is reset here; kBlankOutput keeps whatever value it had before the
    // step.
    r.ctx->params.setWord(ParamBlock::kLanguageWord, 0);
  }
  return kStatusDone;
}

// Prepares a run whose text is to end up as one block. It sits after the ruled-line rows and
// before the first line building, so that later steps which take sepList do not get separators
// collected earlier.
short singleBlockSetUp(LayoutRun& r) {
  // find_columns and find_vTiers receive this word as an argument further down, so setting it here
  // limits them to a single tier.
  r.ctx->params.setWord(ParamBlock::kTierCount, 1);
  free_rect_list(&r.ctx->sepList);
  return kStatusDone;
}

// Fills lineHeight and lineGapH even when measuring fails, using the character height and the
// vertical gap of the context instead. It must run before build_blocks, because line_distance
// computes its threshold from lineGapH.
short measureLines(LayoutRun& r) {
  layctx* ctx = r.ctx;
  if (measure_line_height(ctx) != kStatusDone) ctx->lineHeight = ctx->charHeight;
  if (measure_line_gap(ctx) != kStatusDone) ctx->lineGapH = ctx->gapY;
  // A measured gap below half of gapY is replaced by 80 percent of gapY. With gapY 20, a measured
  // 8 is below 10 and becomes 16, while a measured 10 stays 10. The fallback of the line above
  // passes this test unchanged for a positive gapY.
  if (ctx->lineGapH < ctx->gapY / 2) ctx->lineGapH = static_cast<short>(ctx->gapY * 80 / 100);
  return kStatusDone;
}

// Placed directly after the step that hangs specks on lines (hang_specks_on_lines or
// attach_vSpecks), since that step is the one that still needs the list.
short freeSpeckList(LayoutRun& r) {
  free_rect_list(&r.ctx->speckList);
  return kStatusDone;
}

// Runs once the blocks have been turned into fields. The separators are kept, because the
// following rows still receive the context to add gap separators and to order the fields.
short freeBlocksAndRegions(LayoutRun& r) {
  free_rect_list(&r.ctx->textList);
  free_rect_list(&r.ctx->largeList);
  return kStatusDone;
}

// Last row of both main tables. Only the lists go; the context itself stays in use, as the tail
// rows still read its parameters and receive it as an argument.
short freeAllLists(LayoutRun& r) {
  free_context_lists(r.ctx);
  return kStatusDone;
}

// Gives the run its own ruled lines, so that the later rows can mark, clip and drop entries of
// r.rules without working on the library's rings. The local pair only carries the two list heads
// into the copy.
short copyLibraryRules(LayoutRun& r) {
  const KeisenPair library{layoutState().hLines, layoutState().vLines};
  return copy_keisen_lists(&library, &r.rules);
}

// Releases the copies as soon as separators and line fields have been made from them. run_pipeline
// calls free_keisen_pair on the same pair again after the main table, so that function has to
// accept a pair already released.
short freeRuleCopies(LayoutRun& r) {
  free_keisen_pair(&r.rules);
  return kStatusDone;
}

// Reads sepList at the moment the row runs, so each repeat works with the separators as the rows
// before it left them. One row late in the table passes nullptr instead, to join without regard to
// separators.
short joinLinesWithSeparators(LayoutRun& r) { return join_overlapping_lines(r.ctx, r.ctx->sepList); }

// The rows depend on their order: pieces are classified, merged and classified again, ruled lines
// become separators, then lines, blocks, columns and fields are built. A null condition means the
// row applies to page and area alike; T and notT rows are alternatives. Names may repeat, but
// "build_lines" must occur and keep its place, as horizontalEarlySteps cuts the table there.
constexpr LayoutStep kHorizontalMain[] = {
    // Pieces into text, regions, separators and specks.
    {"classify_components_in_area", T,
     [](LayoutRun& r) { return classify_components_in_area(r.ctx, &r.area.widened, static_cast<short>(mm(r, 1))); },
     kStops},
    {"classify_components", notT, [](LayoutRun& r) { return classify_components(r.ctx); }, kStops},
    {"drop_touching_separators", nullptr, [](LayoutRun& r) { return drop_touching_separators(r.ctx); }, kGoesOn},
    {"absorb_figure_contents", notT, [](LayoutRun& r) { return absorb_figure_contents(r.ctx); }, kStops},
    // Coarse blobs of the image reduced by 8 join the regions.
    {"group_pixels", nullptr, coarseBlobs, kStops},
    {"keep_figure_blocks", nullptr,
     [](LayoutRun& r) { return keep_figure_blocks(r.ctx->reducedList, &r.ctx->page); }, kGoesOn},
    {"move_rect_list", nullptr, [](LayoutRun& r) { return move_rect_list(&r.ctx->reducedList, &r.ctx->largeList); },
     kStops},
    {"sort_rects_by_top", nullptr,
     [](LayoutRun& r) {
       // The coarse blobs were just moved into largeList, so its order is restored before the rows
       // that compare regions with one another. The wrapper supplies the status, as the sort's own
       // outcome is not used.
       sort_rects_by_top(r.ctx->largeList);
       return kStatusDone;
     },
     kGoesOn},
    // In a table's area only: on the page a frame's broken corner is the
    // table region's own edge.
    {"drop_rule_ends", [](const LayoutRun& r) { return rulesWanted(r) && T(r); },
     [](LayoutRun& r) {
       // Takes the library's ruled lines directly, because r.rules is not filled until the
       // copy_keisen_lists row further down.
       const KeisenPair library{layoutState().hLines, layoutState().vLines};
       return drop_rule_ends(r.ctx, &library);
     },
     kGoesOn},
    {"drop_nested_components", nullptr,
     [](LayoutRun& r) {
       // Comes before the merging rows, so that components lying inside others are gone when
       // overlaps are judged.
       drop_nested_components(r.ctx);
       return kStatusDone;
     },
     kGoesOn},
    {"merge_overlapping_components", notL,
     [](LayoutRun& r) {
       // The vertical gap of the page and entry 12 of the layout parameters set how freely pieces
       // merge. The row is skipped for language word 1, and since detection comes later, that is
       // still the caller's setting.
       merge_overlapping_components(&r.ctx->textList, r.ctx->gapY, parameterTables().layout(12));
       return kStatusDone;
     },
     kGoesOn},
    {"absorb_inner_pieces", notL, [](LayoutRun& r) { return absorb_inner_pieces(r.ctx); }, kGoesOn},
    {"merge_regions", nullptr, [](LayoutRun& r) { return merge_regions(&r.ctx->largeList, r.ctx); }, kGoesOn},
    // The first classification again, on the merged pieces.
    {"classify_components_in_area", T,
     [](LayoutRun& r) { return classify_components_in_area(r.ctx, &r.area.widened, static_cast<short>(mm(r, 1))); },
     kStops},
    {"drop_excluded_components",
     [](const LayoutRun& r) { return T(r) && byte(r, ParamBlock::kCharBlocks) == 1 && r.blockRing != nullptr; },
     [](LayoutRun& r) { return drop_excluded_components(r.ctx, r.blockRing, &r.area.own); }, kGoesOn},
    {"drop_components_outside_area",
     [](const LayoutRun& r) { return T(r) && byte(r, ParamBlock::kNoHorizontalMargin) == 0; },
     [](LayoutRun& r) { return drop_components_outside_area(r.ctx, &r.area.own); }, kGoesOn},
    {"classify_components", notT, [](LayoutRun& r) { return classify_components(r.ctx); }, kStops},
    {"drop_touching_separators", nullptr, [](LayoutRun& r) { return drop_touching_separators(r.ctx); }, kGoesOn},
    {"merge_regions", nullptr, [](LayoutRun& r) { return merge_regions(&r.ctx->largeList, r.ctx); }, kGoesOn},
    {"detect_latin_text", [](const LayoutRun& r) { return byte(r, ParamBlock::kLanguageAuto) == 1; },
     decideLanguage, kGoesOn},
    // Dotted and ruled lines.
    {"find_dotted_lines", nullptr, [](LayoutRun& r) { return find_dotted_lines(r.ctx, &r.result->ruleFields); },
     kStops},
    {"copy_keisen_lists", rulesWanted,
     copyLibraryRules,
     kStops},
    {"mark_all_keisen", rulesWanted, [](LayoutRun& r) { return mark_all_keisen(&r.rules); }, kGoesOn},
    {"find_underlines", [](const LayoutRun& r) { return rulesWanted(r) && L(r); },
     [](LayoutRun& r) { return find_underlines(&r.rules, r.ctx, &r.area.widened); }, kStops},
    {"drop_keisen_outside_area", rulesWanted,
     [](LayoutRun& r) { return drop_keisen_outside_area(&r.rules, r.ctx, &r.area.widened); }, kGoesOn},
    {"drop_components_on_keisen", rulesWanted,
     [](LayoutRun& r) { return drop_components_on_keisen(&r.rules, r.ctx, &r.area.widened); }, kGoesOn},
    {"keisen_to_separators", rulesWanted, [](LayoutRun& r) { return keisen_to_separators(&r.rules, r.ctx); },
     kStops},
    {"merge_separators", rulesWanted, [](LayoutRun& r) { return merge_separators(r.ctx); }, kGoesOn},
    {"drop_pieces_along_separators",
     [](const LayoutRun& r) {
       // For an area, the step is skipped only when both margin bytes are nonzero. With bytes 1
       // and 1 it does not run; with 0 and 1, or 1 and 0, it does.
       return rulesWanted(r) && T(r) &&
              (byte(r, ParamBlock::kNoVerticalMargin) == 0 || byte(r, ParamBlock::kNoHorizontalMargin) == 0);
     },
     [](LayoutRun& r) { return drop_pieces_along_separators(r.ctx); }, kGoesOn},
    {"add_line_fields", rulesWanted, [](LayoutRun& r) { return add_line_fields(&r.rules, &r.result->ruleFields); },
     kStops},
    {"free_keisen_pair", rulesWanted,
     freeRuleCopies,
     kGoesOn},
    {"single_block", singleBlock, singleBlockSetUp, kGoesOn},
    // Lines and blocks.
    {"build_lines", nullptr, [](LayoutRun& r) { return build_lines(r.ctx, line_join_distance(*r.ctx)); }, kStops},
    {"absorb_sparse_regions", notT, [](LayoutRun& r) { return absorb_sparse_regions(r.ctx); }, kGoesOn},
    {"find_table_regions", notT, [](LayoutRun& r) { return find_table_regions(r.ctx); }, kStops},
    {"drop_text_regions", notT, [](LayoutRun& r) { return drop_text_regions(r.ctx); }, kGoesOn},
    {"frame_regions", notT, [](LayoutRun& r) { return frame_regions(r.ctx); }, kStops},
    {"collect_line_gaps", gapsWanted, [](LayoutRun& r) { return collect_line_gaps(r.ctx); }, kStops},
    {"filter_line_gaps", gapsWanted, [](LayoutRun& r) { return filter_line_gaps(r.ctx); }, kGoesOn},
    {"gaps_to_separators", gapsWanted, [](LayoutRun& r) { return gaps_to_separators(r.ctx->gapList, r.ctx); },
     kStops},
    {"measure_lines", nullptr, measureLines, kGoesOn},
    {"classify_line_heights", nullptr, [](LayoutRun& r) { return classify_line_heights(r.ctx); }, kGoesOn},
    {"drop_noisy_lines", nullptr, [](LayoutRun& r) { return drop_noisy_lines(r.ctx); }, kGoesOn},
    {"merge_lines_at_tall_lines", nullptr, [](LayoutRun& r) { return merge_lines_at_tall_lines(r.ctx); }, kStops},
    {"build_blocks", nullptr, [](LayoutRun& r) { return build_blocks(r.ctx, line_distance(*r.ctx)); }, kStops},
    {"drop_narrow_blocks", notTnotL, [](LayoutRun& r) { return drop_narrow_blocks(r.ctx); }, kGoesOn},
    {"join_overlapping_lines", nullptr, joinLinesWithSeparators, kStops},
    {"hang_specks_on_lines", nullptr, [](LayoutRun& r) { return hang_specks_on_lines(r.ctx); }, kStops},
    {"free_speck_list", nullptr,
     freeSpeckList,
     kGoesOn},
    {"join_close_blocks", notL, [](LayoutRun& r) { return join_close_blocks(r.ctx); }, kStops},
    {"join_table_lines", T, [](LayoutRun& r) { return join_table_lines(r.ctx, r.ctx->sepList); }, kStops},
    {"join_overlapping_lines", nullptr, joinLinesWithSeparators, kStops},
    {"join_small_blocks", notT, [](LayoutRun& r) { return join_small_blocks(r.ctx); }, kStops},
    {"join_overlapping_lines", notT, joinLinesWithSeparators, kStops},
    {"drop_speckled_lines", notT, [](LayoutRun& r) { return drop_speckled_lines(r.ctx); }, kGoesOn},
    {"find_text_box", notTnotL, [](LayoutRun& r) { return find_text_box(r.ctx, &r.working); }, kStops},
    {"drop_blocks_in_figures", notT, [](LayoutRun& r) { return drop_blocks_in_figures(r.ctx); }, kStops},
    {"clear_figure_regions", notT, [](LayoutRun& r) { return clear_figure_regions(r.ctx); }, kStops},
    {"drop_small_in_regions", notT, [](LayoutRun& r) { return drop_small_in_regions(r.ctx); }, kGoesOn},
    // Columns, joins and splits, then the fields.
    {"find_columns", [](const LayoutRun& r) { return !T(r) || byte(r, ParamBlock::kNoHorizontalMargin) == 1; },
     [](LayoutRun& r) { return find_columns(r.ctx, r.ctx->params.word(ParamBlock::kTierCount)); }, kStops},
    {"find_table_columns", [](const LayoutRun& r) { return T(r) && byte(r, ParamBlock::kNoHorizontalMargin) != 1; },
     [](LayoutRun& r) { return find_table_columns(r.ctx, &r.working); }, kStops},
    {"drop_separators_in_blocks", nullptr, [](LayoutRun& r) { return drop_separators_in_blocks(r.ctx); }, kGoesOn},
    {"join_table_pieces", T, [](LayoutRun& r) { return join_table_pieces(r.ctx); }, kStops},
    {"join_blocks_in_columns", notTnotL, [](LayoutRun& r) { return join_blocks_in_columns(r.ctx, &r.working); },
     kStops},
    {"join_split_lines", nullptr, [](LayoutRun& r) { return join_split_lines(r.ctx); }, kStops},
    {"join_blocks_across_gap", nullptr, [](LayoutRun& r) { return join_blocks_across_gap(r.ctx); }, kStops},
    {"join_overlapping_lines", nullptr, joinLinesWithSeparators, kStops},
    {"merge_overlapping_blocks", nullptr, [](LayoutRun& r) { return merge_overlapping_blocks(r.ctx); }, kStops},
    {"merge_all_blocks", singleBlock, [](LayoutRun& r) { return merge_all_blocks(r.ctx); }, kStops},
    {"drop_figure_blocks", notTnotL, [](LayoutRun& r) { return drop_figure_blocks(r.ctx); }, kGoesOn},
    {"drop_figure_lines", notT, [](LayoutRun& r) { return drop_figure_lines(r.ctx); }, kGoesOn},
    {"drop_thin_figure_lines", notTnotL, [](LayoutRun& r) { return drop_thin_figure_lines(r.ctx); }, kStops},
    {"drop_flat_lines", notT, [](LayoutRun& r) { return drop_flat_lines(r.ctx); }, kGoesOn},
    {"join_overlapping_lines", nullptr, [](LayoutRun& r) { return join_overlapping_lines(r.ctx, nullptr); }, kStops},
    {"split_blocks_at_gutters", gapsWanted, [](LayoutRun& r) { return split_blocks_at_gutters(r.ctx); }, kStops},
    {"split_blocks_at_gaps", gapsWanted, [](LayoutRun& r) { return split_blocks_at_gaps(r.ctx); }, kStops},
    {"split_initial_lines", nullptr, [](LayoutRun& r) { return split_initial_lines(r.ctx); }, kStops},
    {"split_tall_lines", L, [](LayoutRun& r) { return split_tall_lines(r.ctx); }, kStops},
    {"join_overlapping_lines", nullptr, joinLinesWithSeparators, kStops},
    {"sort_rects_by_top", nullptr,
     [](LayoutRun& r) {
       // Has to follow the last split and join of blocks, since those rows change textList, and
       // precede emit_fields, which then meets the blocks from the top down.
       sort_rects_by_top(r.ctx->textList);
       return kStatusDone;
     },
     kGoesOn},
    {"emit_fields", nullptr, [](LayoutRun& r) { return emit_fields(r.ctx, &r.result->fields); }, kStops},
    {"free_blocks_and_regions", nullptr,
     freeBlocksAndRegions,
     kGoesOn},
    {"add_gap_separators", notT, [](LayoutRun& r) { return add_gap_separators(r.result->fields, r.ctx, &r.working); },
     kStops},
    {"order_fields", notT, [](LayoutRun& r) { return order_fields(r.result->fields, r.ctx); }, kStops},
    {"read_form_rows", notT, [](LayoutRun& r) { return read_form_rows(r.result->fields); }, kStops},
    {"resplit_edge_fields", T, [](LayoutRun& r) { return resplit_edge_fields(r.result->fields, r.images); },
     kStops},
    {"add_table_gap_separators", T,
     [](LayoutRun& r) { return add_table_gap_separators(r.result->fields, r.ctx, &r.working); }, kStops},
    {"number_cells", T, [](LayoutRun& r) { return number_cells(r.result->fields, r.ctx); }, kStops},
    {"fill_table_grid", T, [](LayoutRun& r) { return fill_table_grid(&r.result->fields); }, kStops},
    {"free_context_lists", nullptr,
     freeAllLists,
     kGoesOn},
};

// Works on the finished fields, and is reached only by a run that neither ran out of memory nor
// was told to stop early. Tables are expanded first, so that the cleaning rows also see the
// resulting fields. Figures are merged before drop_thin_figures, so thinness is judged on the
// merged figure and not on its parts.
constexpr LayoutStep kHorizontalTail[] = {
    {"expand_tables", [](const LayoutRun& r) { return r.ctx->params.signedByte(ParamBlock::kForm) == 0; },
     [](LayoutRun& r) { return expand_tables(r.result, r.images); }, kStops},
    {"tidy_line_fields", nullptr, [](LayoutRun& r) { return tidy_line_fields(&r.result->ruleFields, r.ctx); }, kGoesOn},
    {"drop_line_fields_in_figures", nullptr,
     [](LayoutRun& r) { return drop_line_fields_in_figures(&r.result->ruleFields, r.result->fields); }, kGoesOn},
    {"drop_large_figures", nullptr, [](LayoutRun& r) { return drop_large_figures(r.result->fields, r.ctx); }, kGoesOn},
    {"merge_figures", nullptr, [](LayoutRun& r) { return merge_figures(r.result->fields); }, kGoesOn},
    {"drop_thin_figures", nullptr, [](LayoutRun& r) { return drop_thin_figures(r.result->fields); }, kGoesOn},
    {"drop_line_fields_in_text", nullptr,
     [](LayoutRun& r) { return drop_line_fields_in_text(&r.result->ruleFields, r.result->fields); }, kGoesOn},
    {"mark_line_fields_in_tables", nullptr,
     [](LayoutRun& r) { return mark_line_fields_in_tables(r.result->ruleFields, r.result->fields); }, kGoesOn},
};

// Vertical writing: page mode P is "not T".
bool page(const LayoutRun& r) { return !T(r); }
// An area whose kNoHorizontalMargin byte is 0. Such a run drops components outside its own
// rectangle, and it applies the tiers with the argument 20 where a page uses 1.
bool areaWithoutRowSplit(const LayoutRun& r) { return T(r) && byte(r, ParamBlock::kNoHorizontalMargin) == 0; }
// Counterpart of gapsWanted with the other margin byte, since columns of vertical writing are
// separated across the page. Any nonzero kNoVerticalMargin counts here, whereas gapsWanted accepts
// only the value 1.
bool vGapsWanted(const LayoutRun& r) {
  return byte(r, ParamBlock::kSingleBlock) == 0 && (!T(r) || byte(r, ParamBlock::kNoVerticalMargin) != 0);
}

// Shared by two rows: the first sorts the raw pieces, the second sorts them again after overlaps
// and specks have been merged and sizes have changed. Both must use the same 1 mm limit, which is
// why the call is kept in one place.
short sortComponentsInArea(LayoutRun& r) {
  return sort_vComponents_area(r.ctx, &r.area.widened, static_cast<short>(mm(r, 1)));
}

// Also called twice, once after the coarse blobs have joined largeList and once after the repeated
// sorting of the components.
short mergeLargeBlocks(LayoutRun& r) { return merge_vLargeBlocks(&r.ctx->largeList, r.ctx); }

// Makes sure columnWidth has a value before classify_vLines and the grouping rows run.
short measureColumnWidth(LayoutRun& r) {
  layctx* ctx = r.ctx;
  const short status = measure_vColumnWidth(ctx);
  // Running out of memory is passed on, so that this kStops row can end the run; every other
  // failure only means that no width could be measured, and the character width takes its place.
  if (status == kStatusNoMemory) return status;
  if (status != kStatusDone) ctx->columnWidth = ctx->charWidth;
  return kStatusDone;
}

// Twin of the gap part of measureLines, for the horizontal distance between columns. Every status
// other than kStatusDone leads to gapX as the gap.
short measureColumnGap(LayoutRun& r) {
  layctx* ctx = r.ctx;
  if (measure_vColumnGap(ctx) != kStatusDone) ctx->columnGap = ctx->gapX;
  // Same lower bound as for lines. With gapX 30, a measured 14 is below 15 and becomes 24, while
  // 15 is kept. The division truncates, so gapX 5 gives a bound of 2 and a replacement of 4.
  if (ctx->columnGap < ctx->gapX / 2) ctx->columnGap = static_cast<short>(ctx->gapX * 80 / 100);
  return kStatusDone;
}

// Vertical writing is read from right to left, hence the sorting by right edge at the start, after
// the blobs have joined and before the fields are made. A row's name may differ from the function
// it calls: examine_large_components runs find_table_regions, and classify_large_regions runs
// clear_figure_regions. Look at the lambda, not the name, before changing a step shared with the
// horizontal table.
constexpr LayoutStep kVerticalMain[] = {
    {"qsort_rects_by_right_desc", nullptr, [](LayoutRun& r) { return qsort_rects_by_right_desc(r.ctx->textList); },
     kStops},
    {"sort_vComponents_area", T, sortComponentsInArea, kStops},
    {"sort_vComponents", page, [](LayoutRun& r) { return sort_vComponents(r.ctx); }, kStops},
    {"drop_vSeparators_on_text", nullptr, [](LayoutRun& r) { return drop_vSeparators_on_text(r.ctx); }, kGoesOn},
    {"absorb_vLargeComponents", page, [](LayoutRun& r) { return absorb_vLargeComponents(r.ctx); }, kStops},
    {"group_pixels", nullptr, coarseBlobs, kStops},
    {"keep_figure_blocks", nullptr,
     [](LayoutRun& r) { return keep_figure_blocks(r.ctx->reducedList, &r.ctx->page); }, kGoesOn},
    {"move_rect_list", nullptr, [](LayoutRun& r) { return move_rect_list(&r.ctx->reducedList, &r.ctx->largeList); },
     kStops},
    {"qsort_rects_by_right_desc", nullptr,
     [](LayoutRun& r) { return qsort_rects_by_right_desc(r.ctx->largeList); }, kStops},
    {"drop_vNestedComponents", nullptr, [](LayoutRun& r) { return drop_vNestedComponents(r.ctx); }, kGoesOn},
    {"merge_vOverlaps", nullptr,
     [](LayoutRun& r) {
       // Uses the horizontal gap where the horizontal table uses gapY, and has no language
       // condition. Entry 8 of set4 is also what attach_vSpecks receives, so a change to that
       // parameter affects both steps.
       return merge_vOverlaps(&r.ctx->textList, r.ctx->gapX, parameterTables().set4(8));
     },
     kStops},
    {"absorb_vSpecks", nullptr, [](LayoutRun& r) { return absorb_vSpecks(r.ctx); }, kGoesOn},
    {"merge_vLargeBlocks", nullptr, mergeLargeBlocks, kGoesOn},
    {"sort_vComponents_area", T, sortComponentsInArea, kStops},
    {"drop_vExcluded",
     [](const LayoutRun& r) { return T(r) && byte(r, ParamBlock::kCharBlocks) == 1 && r.blockRing != nullptr; },
     [](LayoutRun& r) { return drop_vExcluded(r.ctx, r.blockRing, &r.area.own); }, kGoesOn},
    {"keep_vInsideArea", areaWithoutRowSplit, [](LayoutRun& r) { return keep_vInsideArea(r.ctx, &r.area.own); },
     kGoesOn},
    {"sort_vComponents", page, [](LayoutRun& r) { return sort_vComponents(r.ctx); }, kStops},
    {"drop_vSeparators_on_text", nullptr, [](LayoutRun& r) { return drop_vSeparators_on_text(r.ctx); }, kGoesOn},
    {"merge_vLargeBlocks", nullptr, mergeLargeBlocks, kGoesOn},
    {"clear_english_flag", [](const LayoutRun& r) { return byte(r, ParamBlock::kLanguageAuto) == 1; },
     [](LayoutRun& r) {
       // Nothing is detected here: with automatic language a vertical run simply takes the word as
       // 0. Without this, a 1 left by the caller would still count as the language in the rows
       // that follow.
       r.ctx->params.setWord(ParamBlock::kLanguageWord, 0);
       return kStatusDone;
     },
     kGoesOn},
    {"collect_rule_candidates", nullptr, [](LayoutRun& r) { return find_dotted_lines(r.ctx, &r.result->ruleFields); },
     kStops},
    {"copy_keisen_lists", rulesWanted,
     copyLibraryRules,
     kStops},
    {"mark_rules_live", rulesWanted, [](LayoutRun& r) { return mark_all_keisen(&r.rules); }, kGoesOn},
    {"clip_vRules", rulesWanted, [](LayoutRun& r) { return clip_vRules(&r.rules, r.ctx, &r.area.widened); }, kGoesOn},
    {"check_vRules", rulesWanted, [](LayoutRun& r) { return check_vRules(&r.rules, r.ctx, &r.area.widened); },
     kGoesOn},
    {"vRules_to_separators", rulesWanted, [](LayoutRun& r) { return vRules_to_separators(&r.rules, r.ctx); },
     kStops},
    {"merge_separators", rulesWanted, [](LayoutRun& r) { return merge_separators(r.ctx); }, kGoesOn},
    {"drop_chars_on_vSeparators",
     [](const LayoutRun& r) {
       // Written the other way round, but the same test as in the horizontal table: one margin
       // byte equal to 0 is enough for an area to run the step.
       return rulesWanted(r) && T(r) &&
              !(byte(r, ParamBlock::kNoVerticalMargin) != 0 && byte(r, ParamBlock::kNoHorizontalMargin) != 0);
     },
     [](LayoutRun& r) { return drop_pieces_along_separators(r.ctx); }, kGoesOn},
    {"rules_to_fields", rulesWanted, [](LayoutRun& r) { return add_line_fields(&r.rules, &r.result->ruleFields); },
     kStops},
    {"free_keisen_pair", rulesWanted,
     freeRuleCopies,
     kGoesOn},
    {"single_block", singleBlock, singleBlockSetUp, kGoesOn},
    {"link_vChars", nullptr, [](LayoutRun& r) { return link_vChars(r.ctx, column_link_distance(*r.ctx)); },
     kStops},
    {"join_vColumnPieces", nullptr, [](LayoutRun& r) { return join_vColumnPieces(r.ctx); }, kStops},
    // The regions judged against the columns as the rows' twins judge them
    // against lines: tables, pictures, and regions that text fills.
    {"check_small_large", page, [](LayoutRun& r) { return absorb_sparse_regions(r.ctx); }, kGoesOn},
    {"examine_large_components", page, [](LayoutRun& r) { return find_table_regions(r.ctx); }, kStops},
    {"drop_large_covered_by_text", page, [](LayoutRun& r) { return drop_text_regions(r.ctx); }, kGoesOn},
    {"frame_vBoxes", page, [](LayoutRun& r) { return frame_vBoxes(r.ctx); }, kStops},
    {"find_vColumnGaps", vGapsWanted, [](LayoutRun& r) { return find_vColumnGaps(r.ctx); }, kStops},
    {"join_vGaps", vGapsWanted, [](LayoutRun& r) { return join_vGaps(r.ctx); }, kGoesOn},
    {"vGaps_to_separators", vGapsWanted, [](LayoutRun& r) { return vGaps_to_separators(r.ctx->gapList, r.ctx); },
     kStops},
    {"measure_vColumnWidth", nullptr, measureColumnWidth, kStops},
    {"measure_vColumnGap", nullptr, measureColumnGap, kGoesOn},
    {"classify_vLines", nullptr, [](LayoutRun& r) { return classify_vLines(r.ctx); }, kGoesOn},
    {"drop_vLines_with_specks", nullptr, [](LayoutRun& r) { return drop_vLines_with_specks(r.ctx); }, kGoesOn},
    {"merge_vLineFragments", nullptr, [](LayoutRun& r) { return merge_vLineFragments(r.ctx); }, kStops},
    {"group_vLines", nullptr, [](LayoutRun& r) { return group_vLines(r.ctx, column_group_distance(*r.ctx)); },
     kStops},
    {"drop_vSmallLines", page, [](LayoutRun& r) { return drop_vSmallLines(r.ctx); }, kGoesOn},
    {"merge_vBlockLines", nullptr, [](LayoutRun& r) { return merge_vBlockLines(r.ctx, r.ctx->sepList); }, kStops},
    {"attach_vSpecks", nullptr, [](LayoutRun& r) { return attach_vSpecks(r.ctx, parameterTables().set4(8)); },
     kStops},
    {"free_speck_list", nullptr,
     freeSpeckList,
     kGoesOn},
    {"merge_vBlocks", nullptr, [](LayoutRun& r) { return merge_vBlocks(r.ctx); }, kStops},
    {"merge_vBlockLines_area", T, [](LayoutRun& r) { return merge_vBlockLines_area(r.ctx, r.ctx->sepList); },
     kStops},
    {"merge_vBlockLines", nullptr, [](LayoutRun& r) { return merge_vBlockLines(r.ctx, r.ctx->sepList); }, kStops},
    {"merge_vAdjacentBlocks", page, [](LayoutRun& r) { return merge_vAdjacentBlocks(r.ctx); }, kStops},
    {"merge_vBlockLines", page, [](LayoutRun& r) { return merge_vBlockLines(r.ctx, r.ctx->sepList); }, kStops},
    {"drop_vNoiseLines", page, [](LayoutRun& r) { return drop_vNoiseLines(r.ctx); }, kGoesOn},
    {"find_vTextBounds", page, [](LayoutRun& r) { return find_vTextBounds(r.ctx, &r.working); }, kStops},
    {"drop_vFigureComponents", page, [](LayoutRun& r) { return drop_vFigureComponents(r.ctx); }, kStops},
    {"classify_large_regions", page, [](LayoutRun& r) { return clear_figure_regions(r.ctx); }, kStops},
    {"drop_vTextInLarge", page, [](LayoutRun& r) { return drop_vTextInLarge(r.ctx); }, kGoesOn},
    {"find_vTiers", [](const LayoutRun& r) { return !(T(r) && byte(r, ParamBlock::kNoVerticalMargin) == 0); },
     [](LayoutRun& r) { return find_vTiers(r.ctx, r.ctx->params.word(ParamBlock::kTierCount)); }, kStops},
    {"find_vTiers_from_rules", [](const LayoutRun& r) { return T(r) && byte(r, ParamBlock::kNoVerticalMargin) == 0; },
     [](LayoutRun& r) { return find_vTiers_from_rules(r.ctx, &r.working); }, kStops},
    {"drop_vSeparators_in_text", nullptr, [](LayoutRun& r) { return drop_vSeparators_in_text(r.ctx); }, kGoesOn},
    {"merge_vBlocks_page", page, [](LayoutRun& r) { return merge_vBlocks_page(r.ctx); }, kStops},
    {"merge_vAdjacentLines", nullptr, [](LayoutRun& r) { return merge_vAdjacentLines(r.ctx); }, kStops},
    {"apply_vTiers", [](const LayoutRun& r) { return page(r) || areaWithoutRowSplit(r); },
     [](LayoutRun& r) { return apply_vTiers(r.ctx, page(r) ? 1 : 20); }, kStops},
    {"join_vBlocksOverBlankColumn", page, [](LayoutRun& r) { return join_vBlocksOverBlankColumn(r.ctx); }, kStops},
    {"merge_vBlocks_area", T, [](LayoutRun& r) { return merge_vBlocks_area(r.ctx); }, kStops},
    {"merge_vBlocks_tier", T, [](LayoutRun& r) { return merge_vBlocks_tier(r.ctx); }, kStops},
    {"merge_vBlocks_stack", page, [](LayoutRun& r) { return merge_vBlocks_stack(r.ctx, &r.working); }, kStops},
    {"merge_vBlockLines", nullptr, [](LayoutRun& r) { return merge_vBlockLines(r.ctx, r.ctx->sepList); }, kStops},
    {"merge_vOverlappingBlocks", nullptr, [](LayoutRun& r) { return merge_vOverlappingBlocks(r.ctx); }, kStops},
    {"merge_vAllBlocks", singleBlock, [](LayoutRun& r) { return merge_vAllBlocks(r.ctx); }, kStops},
    {"free_separator_list", singleBlock,
     [](LayoutRun& r) {
       // singleBlockSetUp released this list before the lines were built, but many rows have
       // received the context since. Releasing it again makes sure the last merge_vBlockLines row
       // and the field output start without separators.
       free_rect_list(&r.ctx->sepList);
       return kStatusDone;
     },
     kGoesOn},
    {"drop_single_char_pictures", page, [](LayoutRun& r) { return drop_figure_blocks(r.ctx); }, kGoesOn},
    {"drop_lines_in_pictures", page, [](LayoutRun& r) { return drop_figure_lines(r.ctx); }, kGoesOn},
    {"drop_vFigureLines", page, [](LayoutRun& r) { return drop_vFigureLines(r.ctx); }, kStops},
    {"drop_vThinLines", page, [](LayoutRun& r) { return drop_vThinLines(r.ctx); }, kGoesOn},
    {"merge_vBlockLines", nullptr, [](LayoutRun& r) { return merge_vBlockLines(r.ctx, nullptr); }, kStops},
    {"refine_vBlocks", vGapsWanted, [](LayoutRun& r) { return refine_vBlocks(r.ctx); }, kStops},
    {"refine_vLines", vGapsWanted, [](LayoutRun& r) { return refine_vLines(r.ctx); }, kStops},
    {"split_vHeadingLines", nullptr, [](LayoutRun& r) { return split_vHeadingLines(r.ctx); }, kStops},
    {"merge_vBlockLines", nullptr, [](LayoutRun& r) { return merge_vBlockLines(r.ctx, r.ctx->sepList); }, kStops},
    {"qsort_rects_by_right_desc", nullptr, [](LayoutRun& r) { return qsort_rects_by_right_desc(r.ctx->textList); },
     kStops},
    {"vBlocks_to_fields", nullptr, [](LayoutRun& r) { return vBlocks_to_fields(r.ctx, &r.result->fields); }, kStops},
    {"free_blocks_and_regions", nullptr,
     freeBlocksAndRegions,
     kGoesOn},
    {"add_vGapSeparators", page,
     [](LayoutRun& r) { return add_vGapSeparators(r.result->fields, r.ctx, &r.working); }, kStops},
    {"order_vFields", page, [](LayoutRun& r) { return order_vFields(r.result->fields, r.ctx); }, kStops},
    {"add_vGapSeparators_area", T,
     [](LayoutRun& r) { return add_vGapSeparators_area(r.result->fields, r.ctx, &r.working); }, kStops},
    {"order_vFields_area", T, [](LayoutRun& r) { return order_vFields_area(r.result->fields, r.ctx); }, kStops},
    {"fill_table_grid", T, [](LayoutRun& r) { return fill_table_grid(&r.result->fields); }, kStops},
    {"free_rect_set", nullptr,
     freeAllLists,
     kGoesOn},
};

// Only the first row is special to vertical writing: a page with kDirection 2 has its mixed fields
// split before tables are expanded and the results cleaned. The remaining rows call the same
// functions in the same order as kHorizontalTail under other names, so a change of order there
// usually has to be made here too.
constexpr LayoutStep kVerticalTail[] = {
    {"split_mixed_fields", [](const LayoutRun& r) { return page(r) && byte(r, ParamBlock::kDirection) == 2; },
     [](LayoutRun& r) { return split_mixed_fields(r.result, r.images); }, kStops},
    {"expand_form_fields", [](const LayoutRun& r) { return r.ctx->params.signedByte(ParamBlock::kForm) == 0; },
     [](LayoutRun& r) { return expand_tables(r.result, r.images); }, kStops},
    {"drop_duplicate_rule_fields", nullptr,
     [](LayoutRun& r) { return tidy_line_fields(&r.result->ruleFields, r.ctx); }, kGoesOn},
    {"drop_rules_on_figures", nullptr,
     [](LayoutRun& r) { return drop_line_fields_in_figures(&r.result->ruleFields, r.result->fields); }, kGoesOn},
    {"drop_huge_figure_fields", nullptr, [](LayoutRun& r) { return drop_large_figures(r.result->fields, r.ctx); },
     kGoesOn},
    {"merge_figure_fields", nullptr, [](LayoutRun& r) { return merge_figures(r.result->fields); }, kGoesOn},
    {"drop_thin_figure_fields", nullptr, [](LayoutRun& r) { return drop_thin_figures(r.result->fields); }, kGoesOn},
    {"drop_rules_in_cells", nullptr,
     [](LayoutRun& r) { return drop_line_fields_in_text(&r.result->ruleFields, r.result->fields); }, kGoesOn},
    {"mark_rules_in_areas", nullptr,
     [](LayoutRun& r) { return mark_line_fields_in_tables(r.result->ruleFields, r.result->fields); }, kGoesOn},
};

}  // namespace

// The table object is built on the first call and lives until the program ends, so callers may
// keep the reference.
const PipelineTable& horizontalPipeline() {
  static const PipelineTable table{kHorizontalMain, kHorizontalTail};
  return table;
}

// Gives the rows that come before the lines are built, as a view into the main table and not a
// copy. Rows added above build_lines therefore become part of it without any change here.
std::span<const LayoutStep> horizontalEarlySteps() {
  // Counted once, on the first call, since the table is constant. The names are compared as
  // string_view because comparing the character pointers would test addresses and not text.
  static const std::size_t count = [] {
    std::size_t i = 0;
    while (i < std::size(kHorizontalMain) && std::string_view(kHorizontalMain[i].name) != "build_lines") ++i;
    // The index of the build_lines row equals the number of rows before it: if the row stood at
    // index 3, rows 0, 1 and 2 would be returned. If no row had that name, the count would be the
    // length of the whole table.
    return i;
  }();
  return std::span<const LayoutStep>(kHorizontalMain).first(count);
}

// Same arrangement as horizontalPipeline, with the tables for vertical writing.
const PipelineTable& verticalPipeline() {
  static const PipelineTable table{kVerticalMain, kVerticalTail};
  return table;
}

// Runs the main table, releases the ruled-line copies and, if nothing prevents it, runs the tail
// on the same run object, so that the tail finds the fields and parameters the main rows left. The
// same trace is handed to both parts.
short run_pipeline(const PipelineTable& table, LayoutRun& run, StepTrace trace) {
  const short status = run_layout_steps(table.main, run, trace);
  // The ruled-line copies never outlive the run, whichever way it ends.
  free_keisen_pair(&run.rules);
  // Lack of memory is the only main status that goes back to the caller; it is tested before
  // stopEarly, so a nested run reports it as well. After any other status the fields collected so
  // far still go through the tail.
  if (status == kStatusNoMemory) return status;
  // A run marked this way ends with the main table. As expand_tables is called only from the
  // tails, such a run does not expand tables itself.
  if (run.stopEarly) return kStatusDone;
  return run_layout_steps(table.tail, run, trace);
}

// Largest horizontal distance at which build_lines may join pieces into a line, in pixels. It is
// based on one character plus one gap: with charWidth 30 and gapX 10 the unit is 40.
int line_join_distance(const layctx& ctx) {
  const int unit = ctx.charWidth + ctx.gapX;
  const bool wholeRow = ctx.areaMode() && ctx.params.byte(ParamBlock::kNoHorizontalMargin) == 0;
  // An area with kNoHorizontalMargin 0, or a single-block run, uses 20 units, 800 pixels for a
  // unit of 40, so that widely spaced pieces still form one line. The parameter table and the
  // language play no part in this case.
  if (wholeRow || ctx.params.byte(ParamBlock::kSingleBlock) == 1) return unit * 20;
  // The parameter is a percentage of the unit. If entry 26 were 150, a unit of 40 would give 60,
  // and language word 1 would reduce that to 45. Each division truncates.
  int d = unit * parameterTables().layout(26) / 100;
  if (ctx.params.word(ParamBlock::kLanguageWord) == 1) d = d * 75 / 100;
  return d;
}

// Vertical distance used by build_blocks to put lines into one block. It needs lineGapH, so it is
// valid only after measureLines has run.
int line_distance(const layctx& ctx) {
  // The parameter is a percentage of the line gap. If entry 30 were 120, a gap of 20 would give
  // 24, and language word 1 would raise it to 30.
  int t = ctx.lineGapH * parameterTables().layout(30) / 100;
  if (ctx.params.word(ParamBlock::kLanguageWord) == 1) t = t * 125 / 100;
  // The lower limit depends on the resolution and is applied after the language factor, so a very
  // small measured gap cannot keep neighbouring lines apart.
  t = std::max(t, tenthsToPixels(15, ctx.page.dpi));
  // In an area the limit above is overridden when kNoVerticalMargin is 1: the distance becomes 0.
  // Otherwise it is multiplied by 20, so 24 becomes 480 and the lines of a cell stay together.
  if (ctx.areaMode()) t = ctx.params.byte(ParamBlock::kNoVerticalMargin) == 1 ? 0 : t * 20;
  return t;
}

}  // namespace layout

// Entry point for horizontal writing. The area is dereferenced at once and must not be null, while
// images may be null, in which case the coarse blobs are left out. The context's lists are used up
// by the run; the fields are left in the caller's result.
short run_horizontal_pipeline(const layout::AreaRect* area, layctx* ctx, layout::ResultLists* result,
                              const std::array<ImageDesc, 5>* images, recg* exclusions, short nested) {
  // The initialisers follow the member order of LayoutRun. The ruled lines start empty, and the
  // working rectangle starts as the area's own rectangle, which steps given &r.working can then
  // adjust. Only the value 1 of nested makes the run stop before the tail.
  layout::LayoutRun run{ctx, *area, result, images, exclusions, nested == 1, {}, area->own};
  return layout::run_pipeline(layout::horizontalPipeline(), run);
}

// Entry point for vertical writing, with the same preconditions as run_horizontal_pipeline. The
// block ring is consulted only for an area whose kCharBlocks byte is 1, and may be null.
short layout_vRegion(const layout::AreaRect* area, layctx* ctx, layout::ResultLists* result,
                     const std::array<ImageDesc, 5>* images, recg* blockRing, short stopEarly) {
  // Must stay in step with the initialiser in run_horizontal_pipeline when LayoutRun gains or
  // moves a member, because the values are matched by position.
  layout::LayoutRun run{ctx, *area, result, images, blockRing, stopEarly == 1, {}, area->own};
  return layout::run_pipeline(layout::verticalPipeline(), run);
}
