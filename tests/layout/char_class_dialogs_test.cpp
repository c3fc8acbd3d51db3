// The character-class dialogs: the stored mask and the class boxes, the
// table grid's range buttons, clicks and scrolling, the grid read from and
// written back to a template, and screenshots of both dialogs.
#include "layout/char_block.h"
#include "layout/char_block_grid.h"
#include "layout/dialogs/char_class_dialogs.h"
#include "layout/field_rings.h"
#include "layout/library_state.h"
#include "tests/layout/layout_fixture.h"
#include "tests/support/modal_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using layout::GridRange;
using layout::KindGridDialog;
using layout::KindGridEdit;
using layout::KindGridView;

using testsupport::onNextModal;

// Controls are looked up by object name, "ctl" followed by the number in decimal, so 0x41d is
// sought as "ctl1053". A missing control is reported with its number and null is returned; the
// ASSERT macros cannot be used here because they return without a value.
template <typename T>
T* child(QWidget* dialog, int number) {
  T* w = dialog->findChild<T*>(QStringLiteral("ctl") + QString::number(number));
  EXPECT_NE(w, nullptr) << number;
  return w;
}

// The class boxes are numbered 0x1000 plus the class bit: the box of bit 8 is "ctl4104".
QCheckBox* kindBox(QWidget* dialog, int bit) { return child<QCheckBox>(dialog, 0x1000 + bit); }

// Reads the boxes and not the stored mask, so it tells what the user sees. All six boxes give 63,
// also where the mask behind them is 0.
int checkedMask(QWidget* dialog) {
  int mask = 0;
  for (const layout::CharKind& k : layout::kCharKinds) {
    if (kindBox(dialog, k.bit)->isChecked()) mask |= k.bit;
  }
  return mask;
}

TEST(TextKindDialog, StoredMaskAndBoxes) {
  struct Case {
    const char* name;
    std::uint16_t start;
    int shownChecked;                     // boxes checked when the dialog opens
    std::vector<std::pair<int, bool>> clicks;  // box bit, new state
    int button;                           // 1 OK, 2 Cancel
    std::uint16_t stored;
  };
  // A mask of 0 means all classes and opens with every box checked. Taking one box off it leaves
  // 255 less that bit, 255 - 32 = 223, while checking the boxes one by one from 1 ends at 1 + 2 +
  // 4 + 8 + 16 + 32 = 63. The two ways to six checked boxes therefore store different values.
  const std::vector<Case> cases = {
      {"all classes show every box", 0, 63, {}, 1, 0},
      {"every box unchecked stores 0", 5, 5, {{1, false}, {4, false}}, 1, 0},
      {"hiragana plus the other five is 63, not 0", 1, 1,
       {{2, true}, {4, true}, {8, true}, {16, true}, {32, true}}, 1, 63},
      {"all, one box off and on again, is all again", 0, 63, {{8, false}, {8, true}}, 1, 0},
      {"all less one keeps the bits above the six", 0, 63, {{32, false}}, 1, 255 - 32},
      {"cancel keeps the mask", 12, 12, {{1, true}}, 2, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint16_t mask = c.start;
    // The handler is set up before the dialog is run, because the run call returns only once the
    // handler has closed the dialog. It may capture the case by reference, as it is done within
    // this pass of the loop.
    onNextModal([&](QWidget* dialog) {
      EXPECT_EQ(dialog->objectName(), "dlg107");
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("文章領域の文字種"));
      EXPECT_EQ(checkedMask(dialog), c.shownChecked);
      for (auto [bit, on] : c.clicks) {
        QCheckBox* box = kindBox(dialog, bit);
        // click() flips the box whatever its state, so a case must name a box that really changes;
        // otherwise the click would leave the opposite of the wanted state.
        ASSERT_NE(box->isChecked(), on);
        box->click();
      }
      child<QPushButton>(dialog, c.button)->click();
    });
    // The result tells OK (1) from Cancel (0). The mask is checked apart from it, since Cancel
    // must leave the caller's variable at its starting value.
    EXPECT_EQ(layout::run_text_kind_dialog(nullptr, 0, 0, &mask), c.button == 1 ? 1 : 0);
    EXPECT_EQ(mask, c.stored);
  }
}

// A 4 x 5 grid with the focus at row 2, column 3 (from 0).
struct GridFixture {
  // The members are initialised in this order and depend on it: the edit works on the cells in
  // place and the dialog on the edit. The tests read the dialog's changes straight from this
  // vector.
  std::vector<std::uint8_t> cells = std::vector<std::uint8_t>(20, 0);
  KindGridEdit edit{cells, 4, 5};
  KindGridDialog dialog{&edit};

  // Clicks 5 px inside the cell, cells being 30 px wide and 20 px high, after the labels and less
  // the scrolled distance. Row 2, column 3 is hit at labelWidth + 95, labelHeight + 45 when
  // nothing is scrolled. The column is not checked, so a test can also aim past the grid.
  void clickCell(int row, int column) {
    KindGridView* view = dialog.grid();
    const QPoint at(view->labelWidth() + column * 30 + 5 - view->horizontalScrollBar()->value(),
                    view->labelHeight() + row * 20 + 5 - view->verticalScrollBar()->value());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
  }
  // Cells lie row after row, five to a row: row 2, column 3 is index 13. The mask must match
  // exactly; a cell with further bits is not counted.
  std::set<std::pair<int, int>> cellsHolding(int mask) const {
    std::set<std::pair<int, int>> out;
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 5; ++c) {
        if (cells[static_cast<std::size_t>(r * 5 + c)] == mask) out.insert({r, c});
      }
    }
    return out;
  }
};
// Both ends are included: block(2, 3, 3, 3) is the two cells (2, 3) and (3, 3).
std::set<std::pair<int, int>> block(int r0, int r1, int c0, int c1) {
  std::set<std::pair<int, int>> out;
  for (int r = r0; r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) out.insert({r, c});
  }
  return out;
}

// First the focus cell alone gets mask 8, then a range button is pressed. The whole range must
// hold 8 without another click on a box, so the button both selects the cells and copies the focus
// cell's mask to them.
TEST(KindGridDialog, RangeButtonsSelectAroundTheFocusAndTakeTheMask) {
  struct Case {
    GridRange range;
    int focusRow, focusColumn;
    std::set<std::pair<int, int>> cells;
  };
  const std::vector<Case> cases = {
      {GridRange::Column, 2, 3, block(0, 3, 3, 3)},   {GridRange::ColumnDown, 2, 3, block(2, 3, 3, 3)},
      {GridRange::ColumnUp, 2, 3, block(0, 2, 3, 3)}, {GridRange::All, 2, 3, block(0, 3, 0, 4)},
      {GridRange::Row, 2, 3, block(2, 2, 0, 4)},      {GridRange::RowRight, 2, 3, block(2, 2, 3, 4)},
      {GridRange::RowLeft, 2, 3, block(2, 2, 0, 3)},
      // On the last column "行右" selects the focus cell alone.
      {GridRange::RowRight, 1, 4, block(1, 1, 4, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.range));
    GridFixture f;
    f.clickCell(c.focusRow, c.focusColumn);
    ASSERT_EQ(f.edit.focusRow(), c.focusRow);
    // The boxes of a cell whose mask is 0 show all classes; choose digits only.
    EXPECT_EQ(checkedMask(&f.dialog), 63);
    child<QPushButton>(&f.dialog, 0x41d)->click();  // "全解除"
    kindBox(&f.dialog, 8)->click();
    EXPECT_EQ(f.cellsHolding(8), block(c.focusRow, c.focusRow, c.focusColumn, c.focusColumn));
    // The GridRange values double as the control numbers of the range buttons, hence the cast.
    child<QToolButton>(&f.dialog, static_cast<int>(c.range))->click();
    EXPECT_EQ(f.cellsHolding(8), c.cells);
  }
}

TEST(KindGridDialog, ClicksButtonsAndScrolling) {
  GridFixture f;
  f.clickCell(3, 1);
  // The position labels count from 1, while the grid and the edit count from 0.
  EXPECT_EQ(child<QLabel>(&f.dialog, 0x426)->text(), "4");
  EXPECT_EQ(child<QLabel>(&f.dialog, 0x428)->text(), "2");
  child<QPushButton>(&f.dialog, 0x41b)->click();  // "全属性": 255 into the cell
  EXPECT_EQ(f.cells[3 * 5 + 1], 255);
  child<QPushButton>(&f.dialog, 0x41d)->click();  // "全解除": 0, shown as all again
  EXPECT_EQ(f.cells[3 * 5 + 1], 0);
  // The boxes stay empty right after the clearing although the cell now holds 0. Only when the
  // focus leaves and comes back are they set from the cell again, and 0 then shows as all six.
  EXPECT_EQ(checkedMask(&f.dialog), 0);
  f.clickCell(0, 0);
  f.clickCell(3, 1);
  EXPECT_EQ(checkedMask(&f.dialog), 63);

  // A click on the labels or past the last column leaves the focus where it is.
  QTest::mouseClick(f.dialog.grid()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
  // Column 7 lies at 7 * 30 + 5 = 215 px after the labels, beyond the 150 px of the five columns.
  f.clickCell(0, 7);
  EXPECT_EQ(f.edit.focusRow(), 3);
  EXPECT_EQ(f.edit.focusColumn(), 1);

  // Scrolling to the end stops at the virtual size less the client size.
  std::vector<std::uint8_t> big(40 * 30, 0);
  KindGridEdit edit(big, 40, 30);
  KindGridDialog dialog(&edit);
  dialog.show();
  KindGridView* view = dialog.grid();
  // The value is far beyond the range on purpose: QScrollBar cuts it to its maximum, which is what
  // the checks below measure.
  view->verticalScrollBar()->setValue(1 << 20);
  view->horizontalScrollBar()->setValue(1 << 20);
  EXPECT_EQ(view->verticalScrollBar()->value(), view->virtualSize().height() - view->viewport()->height());
  EXPECT_EQ(view->horizontalScrollBar()->value(), view->virtualSize().width() - view->viewport()->width());
  EXPECT_EQ(view->virtualSize(), QSize(30 * 30 + 2 * view->labelWidth(), 40 * 20 + 2 * view->labelHeight()));
  int row = 0;
  int column = 0;
  // With the view scrolled to its end, this point lies 3 px before the end of the last cell, as
  // the virtual size has a second label width and height as its far margin. Across, that is 900 -
  // 3 = 897 px into the cells, and 897 / 30 gives column 29; down, 797 / 20 gives row 39.
  ASSERT_TRUE(view->cellAt(QPoint(view->viewport()->width() - 3 - view->labelWidth(),
                                  view->viewport()->height() - 3 - view->labelHeight()),
                           &row, &column));
  EXPECT_EQ(row, 39);
  EXPECT_EQ(column, 29);
}

// Without cells the requested 3 x 3 is cut to a single cell that reads as 0, and the editing calls
// must do nothing.
TEST(KindGridDialog, WithoutAGridEditsChangeNothing) {
  KindGridEdit edit({}, 3, 3);
  EXPECT_EQ(edit.rows(), 1);
  EXPECT_EQ(edit.columns(), 1);
  edit.clearAllKinds();
  edit.selectRange(GridRange::All);
  EXPECT_EQ(edit.currentMask(), 0);
  EXPECT_EQ(edit.cell(0, 0), 0);
}

class KindGridRunTest : public layouttest::LayoutLibraryTest {
 protected:
  void TearDown() override {
    free_fld_list(&ring_);
    LayoutLibraryTest::TearDown();
  }
  // The frame comes first in the ring and keeps a character mask of 0; the cells follow row by
  // row, numbered from 1.
  void buildTable() {
    // A frame and a 2 x 2 table whose cells hold hiragana (1).
    userfld* frame = append_fld(&ring_);
    frame->params.setByte(ParamBlock::kFieldKind, 0x32);
    for (int r = 1; r <= 2; ++r) {
      for (int c = 1; c <= 2; ++c) {
        userfld* f = append_fld(&ring_);
        f->params.setByte(ParamBlock::kForm, 0xFF);
        f->number = static_cast<std::int16_t>(r);
        f->subNumber = static_cast<std::int16_t>(c);
        f->params.setWord(ParamBlock::kCharKindMask, 1);
      }
    }
  }
  // Reads the template in binary, so that the comparison covers every byte.
  std::string templateBytes() {
    std::ifstream in(layout::template_file_path(dir_.path().toStdString(), 0), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // In the running dialog: focus on row 2, column 1, then katakana too.
  static void editCell(QWidget* dialog) {
    auto* grid = dialog->findChild<KindGridView*>(QStringLiteral("ctl1061"));
    ASSERT_NE(grid, nullptr);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      QPoint(grid->labelWidth() + 5, grid->labelHeight() + 20 + 5));
    kindBox(dialog, 2)->click();
  }

  QTemporaryDir dir_;
  userfld* ring_ = nullptr;
};

TEST_F(KindGridRunTest, RegistrationEditsTheRing) {
  buildTable();
  onNextModal([](QWidget* dialog) {
    editCell(dialog);
    child<QPushButton>(dialog, 1)->click();
  });
  EXPECT_EQ(layout::run_kind_grid_dialog(nullptr, "", 0, 0, ring_, layout::kTemplateModeRegister), 1);
  std::vector<int> masks;
  // The walk starts after ring_, which is the head and no field. The order is the frame (0), then
  // cells (1,1), (1,2), (2,1) and (2,2); the third cell is the edited one.
  for (userfld* f = ring_->next; f != ring_; f = f->next) masks.push_back(f->params.word(ParamBlock::kCharKindMask));
  EXPECT_EQ(masks, (std::vector<int>{0, 1, 1, 3, 1}));
}

TEST_F(KindGridRunTest, TemplateGridIsRewrittenOnlyOnFinish) {
  buildTable();
  // The blocks are added to a string that already holds 32 zero bytes, in place of a template's
  // start.
  std::string file(32, '\0');
  ASSERT_EQ(layout::write_char_blocks(ring_, &file), 1);
  const std::string path = layout::template_file_path(dir_.path().toStdString(), 0);
  // The unnamed stream is destroyed at the end of this statement, so the file is written out and
  // closed before the dialog reads it.
  std::ofstream(path, std::ios::binary).write(file.data(), static_cast<std::streamsize>(file.size()));

  onNextModal([](QWidget* dialog) {
    editCell(dialog);
    dialog->close();  // closed otherwise: nothing stored
  });
  EXPECT_EQ(layout::run_kind_grid_dialog(nullptr, dir_.path().toStdString(), 0, 0, ring_, 0), 0);
  EXPECT_EQ(templateBytes(), file);

  onNextModal([](QWidget* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("文字種ﾀﾞｲｱﾛｸﾞ"));
    editCell(dialog);
    child<QPushButton>(dialog, 1)->click();
  });
  EXPECT_EQ(layout::run_kind_grid_dialog(nullptr, dir_.path().toStdString(), 0, 0, ring_, 0), 1);
  std::string expected = file;
  // The edited cell is followed by (2,2) alone, so its mask is the last byte but one. Every other
  // byte must be as before.
  expected[expected.size() - 2] = 3;
  EXPECT_EQ(templateBytes(), expected);

  // No grid for the table: one cell, and "終了" stores nothing.
  onNextModal([](QWidget* dialog) {
    EXPECT_EQ(dialog->findChild<KindGridView*>()->virtualSize().height(),
              20 + 2 * dialog->findChild<KindGridView*>()->labelHeight());
    child<QPushButton>(dialog, 1)->click();
  });
  // The result is 1 as for any finish by the button, so it does not tell whether something was
  // written; the file has to be compared.
  EXPECT_EQ(layout::run_kind_grid_dialog(nullptr, dir_.path().toStdString(), 0, 5, ring_, 0), 1);
  EXPECT_EQ(templateBytes(), expected);
}

TEST(CharClassScreenshots, BothDialogs) {
  QDir().mkpath(QStringLiteral(BRINDEL_SCREENSHOT_DIR));
  std::vector<std::uint8_t> cells(12 * 9, 0);
  KindGridEdit edit(cells, 12, 9);
  KindGridDialog dialog(&edit);
  dialog.show();
  KindGridView* view = dialog.grid();
  // Row 3 from column 4 on, kanji left out.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                    QPoint(view->labelWidth() + 3 * 30 + 5, view->labelHeight() + 2 * 20 + 5));
  child<QToolButton>(&dialog, static_cast<int>(GridRange::RowRight))->click();
  kindBox(&dialog, 4)->click();
  // The last cell of the row is checked to prove that the box acts on the whole selection. It held
  // 0, all classes, so taking out bit 4 leaves 251.
  EXPECT_EQ(cells[2 * 9 + 8], 255 - 4);
  EXPECT_TRUE(dialog.grab().save(QStringLiteral(BRINDEL_SCREENSHOT_DIR "/char_class_grid_dialog.png")));

  layout::TextKindDialog text(5);
  text.show();
  EXPECT_TRUE(text.grab().save(QStringLiteral(BRINDEL_SCREENSHOT_DIR "/char_class_text_dialog.png")));
}

}  // namespace
