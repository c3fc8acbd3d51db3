// Worn ruled tables on the program's road (GetLines, then GetLayout as the
// program calls it): scanned pages whose rules are broken every few
// centimetres, so that the table's ink falls into pieces. Every cell of the
// table must be read as the table's, never again as loose text after it.
#include "layout/field_rings.h"
#include "layout/later_steps.h"
#include "layout/library_state.h"
#include "layout/vulay30.h"
#include "tests/layout/fake_engines.h"
#include "tests/layout/page_file.h"
#include "tests/layout/program_road.h"

#include <QRect>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class WornTables : public ::testing::Test {
 protected:
  void TearDown() override {
    while (layout::layoutState().initCount > 0) CloseAlloc();
  }
};

TEST_F(WornTables, EveryCellIsTheTablesWhereverItsInkIsBroken) {
  struct Case {
    const char* file;
    const char* what;
  };
  const Case cases[] = {
      // Level: the rules' gaps part the ink into pieces none of which
      // reaches across half a row rule, and the last column's cells lie
      // beyond every piece that is a table.
      {"worn_table_in_pieces.png", "pieces each short of half the table"},
      // Skewed 1.5 degrees and straightened: the pieces' boxes lie across
      // each other, and the middle one alone looks like a figure.
      {"worn_table_skewed_in_crossing_pieces.png", "pieces lying across each other"},
      // The last column a piece of its own, too far from the rest to be
      // united with it until the rest is carried along the rules: else its
      // cells are given twice.
      {"worn_table_with_a_column_apart.png", "a column standing apart"},
      // The bottom rule's pieces still meet the column rules of the last
      // row: each L or T of ink passes for a character by its size, and the
      // row's cells ran into one another through it.
      {"worn_table_with_worn_corners.png", "rules meeting at a worn corner"},
      {"worn_table_with_rules_meeting_in_the_last_row.png", "every column rule of the last row meeting the bottom rule"},
  };
  layouttest::ScriptedEngines engines;
  ASSERT_EQ(InitLayout("/d", "/l", 1), 1);
  for (const Case& c : cases) {
    layouttest::PageFile page = layouttest::loadPageFile(c.file);
    ASSERT_GT(page.width, 0) << c.file;
    userfld* list = nullptr;
    ASSERT_EQ(layouttest::layoutOnProgramRoad(page.bits.data(), page.width, page.height, 300, &list), 1) << c.what;
    int cells = 0, emptyCells = 0, looseText = 0;
    std::vector<QRect> cellBoxes;
    const userfld* fields = layout::layoutState().Sfld;
    ASSERT_NE(fields, nullptr) << c.what;
    for (const userfld* f = fields->next; f != fields; f = f->next) {
      const int kind = f->params.byte(ParamBlock::kFieldKind);
      if (kind == layout::kFieldCell) {
        ++cells;
        emptyCells += f->right <= f->left;
        const QRect box(QPoint(f->left, f->top), QPoint(f->right, f->bottom));
        if (f->right > f->left) {
          for (const QRect& other : cellBoxes) {
            EXPECT_FALSE(other.intersects(box)) << c.what << ": a cell given twice";
          }
        }
        cellBoxes.push_back(box);
      } else if (kind == layout::kFieldText) {
        ++looseText;
      }
    }
    // A header row and nine to thirteen rows of four cells; nothing but the
    // title outside the table.
    EXPECT_GE(cells, 40) << c.what;
    EXPECT_LE(cells, 56) << c.what;
    EXPECT_EQ(emptyCells, 0) << c.what;
    EXPECT_LE(looseText, 1) << c.what;
    // A cell holds one line of text; one much taller holds a rule's ink.
    std::vector<int> heights;
    for (const QRect& box : cellBoxes)
      if (box.width() > 1) heights.push_back(box.height());
    ASSERT_FALSE(heights.empty()) << c.what;
    std::nth_element(heights.begin(), heights.begin() + static_cast<long>(heights.size() / 2), heights.end());
    const int median = heights[heights.size() / 2];
    for (const QRect& box : cellBoxes) EXPECT_LE(box.height(), 2 * median) << c.what << ": a cell holding a rule";
    free_userfld_ring(&list);
  }
}

}  // namespace
