// Character-kind grids of merge runs: written with a template, read back,
// rewritten in place, applied to a new layout; damaged files refused.
#include "layout/char_block.h"
#include "layout/char_block_file.h"
#include "layout/field_rings.h"
#include "layout/layout_status.h"
#include "layout/library_state.h"
#include "layout/vulay30.h"
#include "platform/global_memory.h"
#include "tests/layout/layout_fixture.h"
#include "tests/layout/test_pages.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using layout::layoutState;

namespace {

constexpr int kFrame = 0x32;

// Plain values for one field record; build() narrows them to the stored widths, so a state of -1
// becomes the byte 0xFF.
struct Rec {
  int kind;
  int state;
  int number;
  int sub;
  int mask;
};

Rec frame() { return {kFrame, 0, 0, 0, 0}; }
// A member of a merge run, with its row, column and character-kind mask. The state of -1 is what
// sets it apart from plain(), which has the same kind but state 0 and so belongs to no run.
Rec cell(int number, int sub, int mask) { return {13, -1, number, sub, mask}; }
Rec plain(int number) { return {13, 0, number, 0, 0}; }

// Appends in the order given. That order matters, since runs are found and numbered by walking the
// ring.
void build(userfld** head, const std::vector<Rec>& recs) {
  for (const Rec& r : recs) {
    userfld* f = append_fld(head);
    f->params.setByte(ParamBlock::kFieldKind, static_cast<std::uint8_t>(r.kind));
    f->params.setByte(ParamBlock::kForm, static_cast<std::uint8_t>(r.state));
    f->number = static_cast<std::int16_t>(r.number);
    f->subNumber = static_cast<std::int16_t>(r.sub);
    f->params.setWord(ParamBlock::kCharKindMask, static_cast<std::int16_t>(r.mask));
  }
}

// Skips the ring's head, which is no record, so index 0 is the first record built, often the
// frame. The head must exist already.
std::vector<int> masks(const userfld* head) {
  std::vector<int> out;
  for (const userfld* f = head->next; f != head; f = f->next) out.push_back(f->params.word(ParamBlock::kCharKindMask));
  return out;
}

// Copies the block's whole size, so the result stays usable after the handle is freed.
std::vector<std::uint8_t> bytesOf(platform::GlobalHandle h) {
  const std::uint8_t* p = platform::globalLock(h);
  return {p, p + platform::globalSize(h)};
}

// A form: a table of 2 x 3 cells with (2, 2) missing, a plain field, then a
// table of one row opened by a merging cell.
const std::vector<Rec> kForm = {frame(),           cell(1, 1, 1), cell(1, 2, 2), cell(1, 3, 4), cell(2, 1, 8),
                                cell(2, 3, 0xFF),  plain(7),      cell(1, 1, 16), cell(1, 2, 32)};

// Gives each test its own temporary folder for template files and one ring to build in. Tests of
// calls that take no ring build in layoutState().Sfld instead.
class CharBlockTest : public layouttest::LayoutLibraryTest {
 protected:
  void SetUp() override {
    LayoutLibraryTest::SetUp();
    folder_ = dir_.path().toStdString();
  }
  void TearDown() override {
    free_fld_list(&ring_);
    LayoutLibraryTest::TearDown();
  }
  // A per-template file: header, a 2-byte attribute text, one horizontal
  // line, one field record, then the given blocks section.
  std::string templateFile(const std::string& blocks) const {
    // The three bytes set in the 32-byte header announce the 2 text bytes, the one line and the
    // one field record. With 8 bytes for the line and 870 for the record, the blocks start at 32 +
    // 2 + 8 + 870 = 912.
    std::string f(32, '\0');
    f[0] = 2;
    f[2] = 1;
    f[6] = 1;
    f += "at" + std::string(8, '\x11') + std::string(870, '\x22') + blocks;
    return f;
  }
  // Replaces any earlier file of that number. The stream is a temporary, so the file is closed,
  // and its bytes written out, before the next statement reads it.
  void writeTemplate(int number, const std::string& bytes) const {
    std::ofstream(layout::template_file_path(folder_, number), std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A file that can't be opened reads as an empty string.
  std::string readTemplate(int number) const {
    std::ifstream in(layout::template_file_path(folder_, number), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  QTemporaryDir dir_;
  std::string folder_;
  userfld* ring_ = nullptr;
};

TEST_F(CharBlockTest, GridsRoundTripThroughTheTemplateFile) {
  build(&ring_, kForm);
  std::string blocks;
  ASSERT_EQ(layout::write_char_blocks(ring_, &blocks), 1);
  // Each block is three 16-bit words, low byte first, for run index, rows and columns, then one
  // byte per cell row by row. The missing cell (2, 2) is written as 0. The length is given because
  // the text contains zero bytes: 6 + 6 + 6 + 2 = 20.
  EXPECT_EQ(blocks, std::string("\0\0\2\0\3\0\1\2\4\x08\0\xFF"
                                "\1\0\1\0\2\0\x10\x20",
                                20));
  writeTemplate(0, templateFile(blocks));
  EXPECT_EQ(layout::template_file_path(folder_, 0), folder_ + "/@N000000");

  platform::GlobalHandle block = 0;
  short rows = 0;
  short columns = 0;
  ASSERT_EQ(layout::read_char_block(folder_, 0, 0, &block, &rows, &columns), 1);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(columns, 3);
  EXPECT_EQ(bytesOf(block), (std::vector<std::uint8_t>{1, 2, 4, 8, 0, 0xFF}));

  // Building from the ring gives the same grid the file holds.
  platform::GlobalHandle built = 0;
  short builtRows = 0;
  short builtColumns = 0;
  ASSERT_EQ(layout::build_char_block(ring_, 0, &built, &builtRows, &builtColumns), 1);
  EXPECT_EQ(bytesOf(built), bytesOf(block));
  // The plain field belongs to no run, so the form has only runs 0 and 1.
  EXPECT_EQ(layout::build_char_block(ring_, 2, &built, &builtRows, &builtColumns), 0);
  platform::globalFree(built);

  // A block number the file doesn't hold and a template without a file get the same answer, 0.
  EXPECT_EQ(layout::read_char_block(folder_, 0, 2, &block, &rows, &columns), 0);
  EXPECT_EQ(layout::read_char_block(folder_, 1, 0, &block, &rows, &columns), 0);
  platform::globalFree(block);
}

TEST_F(CharBlockTest, ApplyingAGrid) {
  // A grid byte is sign-extended into the mask word; a member beyond the
  // grid is left alone by apply_char_block and takes the last row or column
  // when the stored grids are applied to a new layout.
  build(&ring_, {frame(), cell(1, 1, 0), cell(1, 2, 0), cell(3, 1, 0), cell(3, 4, 0)});
  const std::vector<std::uint8_t> grid = {0xFF, 2, 8, 16};  // 2 x 2
  const platform::GlobalHandle block = platform::globalAllocCopy(grid);
  ASSERT_EQ(layout::apply_char_block(ring_, 0, block, 2, 2), 1);
  // The frame keeps 0, the byte 0xFF becomes -1 and (1, 2) takes 2; row 3 lies outside the 2 x 2
  // grid, so its two cells stay 0.
  EXPECT_EQ(masks(ring_), (std::vector<int>{0, -1, 2, 0, 0}));
  EXPECT_EQ(layout::apply_char_block(ring_, 1, block, 2, 2), 0);

  std::string blocks;
  layout::appendCharBlock(&blocks, 0, 2, 2, grid.data());
  writeTemplate(3, templateFile(blocks));
  // apply_field_char_blocks takes no ring and works on the library's own, so the same cells are
  // built there.
  build(&layoutState().Sfld, {frame(), cell(1, 1, 0), cell(1, 2, 0), cell(3, 1, 0), cell(3, 4, 0)});
  EXPECT_EQ(layout::apply_field_char_blocks(folder_, 3), 1);
  // Here row 3 falls back to row 2: (3, 1) takes 8 from (2, 1), and (3, 4) takes 16 from (2, 2).
  EXPECT_EQ(masks(layoutState().Sfld), (std::vector<int>{0, -1, 2, 8, 16}));
  // The caller's grid is still its own.
  EXPECT_EQ(platform::globalSize(block), 4u);
  platform::globalFree(block);
}

TEST_F(CharBlockTest, ApplyingStopsAtTheFirstMissingGrid) {
  build(&layoutState().Sfld, kForm);
  const std::vector<int> before = masks(layoutState().Sfld);
  writeTemplate(0, templateFile(""));
  EXPECT_EQ(layout::apply_field_char_blocks(folder_, 0), 0);
  // The first run already has no grid, so the walk stops before any mask is written.
  EXPECT_EQ(masks(layoutState().Sfld), before);

  // Only the first run's grid: it is applied, then the walk stops.
  const std::vector<std::uint8_t> grid(6, 0x20);
  std::string blocks;
  layout::appendCharBlock(&blocks, 0, 2, 3, grid.data());
  writeTemplate(0, templateFile(blocks));
  EXPECT_EQ(layout::apply_field_char_blocks(folder_, 0), 0);
  // The five cells of the first run now hold 0x20 = 32, while the second run keeps 16 and 32. An
  // answer of 0 therefore doesn't mean that the ring is unchanged.
  EXPECT_EQ(masks(layoutState().Sfld), (std::vector<int>{0, 32, 32, 32, 32, 32, 0, 16, 32}));
  EXPECT_EQ(layout::apply_field_char_blocks(folder_, 9), 0);  // no file
}

TEST_F(CharBlockTest, RewritingKeepsTheOtherBlocksAndTheCallersGrid) {
  build(&ring_, kForm);
  std::string blocks;
  ASSERT_EQ(layout::write_char_blocks(ring_, &blocks), 1);
  writeTemplate(4, templateFile(blocks));
  const std::string before = readTemplate(4);

  const platform::GlobalHandle grid = platform::globalAllocCopy(std::vector<std::uint8_t>{9, 9, 9, 9, 9, 9});
  ASSERT_EQ(layout::rewrite_char_block(folder_, 4, 0, grid, 2, 3), 1);
  std::string expected = before;
  // The blocks take the file's last 20 bytes, and the first grid follows its 6-byte header. Only
  // those six cell bytes may differ; comparing the whole file shows that everything around them
  // was kept.
  expected.replace(before.size() - 20 + 6, 6, std::string(6, '\x09'));
  EXPECT_EQ(readTemplate(4), expected);

  // A grid of another size takes the block's place; the next block follows.
  ASSERT_EQ(layout::rewrite_char_block(folder_, 4, 0, grid, 1, 2), 1);
  // The first block has shrunk from 12 bytes to 8, so the second now starts earlier and must still
  // be found by its index.
  platform::GlobalHandle read = 0;
  short rows = 0;
  short columns = 0;
  ASSERT_EQ(layout::read_char_block(folder_, 4, 1, &read, &rows, &columns), 1);
  EXPECT_EQ(bytesOf(read), (std::vector<std::uint8_t>{0x10, 0x20}));
  platform::globalFree(read);

  // Failures leave the file and the caller's block as they were (the block
  // was once freed here and again by the dialog).
  const std::string now = readTemplate(4);
  // No block has index 5. Below, 3 x 3 needs 9 bytes where the caller's grid has 6, and template 8
  // has no file.
  EXPECT_EQ(layout::rewrite_char_block(folder_, 4, 5, grid, 2, 3), 0);
  EXPECT_EQ(layout::rewrite_char_block(folder_, 4, 0, grid, 3, 3), 0);  // larger than the block
  EXPECT_EQ(layout::rewrite_char_block(folder_, 8, 0, grid, 2, 3), 0);
  EXPECT_EQ(readTemplate(4), now);
  EXPECT_EQ(platform::globalSize(grid), 6u);
  // A successful free shows that the handle was still live, so none of the rewrites, successful or
  // refused, had released it.
  EXPECT_TRUE(platform::globalFree(grid));
}

TEST_F(CharBlockTest, DamagedFilesAreRefused) {
  struct Case {
    const char* name;
    std::string bytes;
    short status;
  };
  // Index 0, two rows, two columns, then four cells. Cutting it to 5 bytes breaks the header, and
  // cutting it to 9 leaves three of the four cells.
  const std::string block = std::string("\0\0\2\0\2\0", 6) + "abcd";
  // Two negative sizes of -2 multiply to 4, which looks like a valid cell count, so each size has
  // to be checked by itself. The sizes 0x7FFF by 0x7FFF ask for over a thousand million cells from
  // a file that holds two. An index of -1 ends the list even though a whole block follows it.
  const std::vector<Case> cases = {
      {"empty file", "", layout::kStatusFileWrite},
      {"header cut short", std::string(7, '\0'), layout::kStatusFileWrite},
      {"header cut within its reserved bytes", std::string(31, '\0'), layout::kStatusNothing},
      {"sections end before the blocks", templateFile("").substr(0, 100), layout::kStatusNothing},
      {"block header cut short", templateFile(block.substr(0, 5)), layout::kStatusNothing},
      {"grid cut short", templateFile(block.substr(0, 9)), layout::kStatusNothing},
      {"grid larger than the file", templateFile(std::string("\0\0\xff\x7f\xff\x7f", 6) + "ab"),
       layout::kStatusNothing},
      {"negative size", templateFile(std::string("\0\0\xfe\xff\xfe\xff", 6) + block), layout::kStatusNothing},
      {"negative index ends the blocks", templateFile(std::string("\xff\xff\0\0\0\0", 6) + block),
       layout::kStatusNothing},
      {"whole block", templateFile(block), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeTemplate(2, c.bytes);
    platform::GlobalHandle read = 0;
    short rows = 0;
    short columns = 0;
    EXPECT_EQ(layout::read_char_block(folder_, 2, 0, &read, &rows, &columns), c.status);
    if (c.status == 1) {
      EXPECT_EQ(bytesOf(read), (std::vector<std::uint8_t>{'a', 'b', 'c', 'd'}));
    }
    platform::globalFree(read);
    const platform::GlobalHandle grid = platform::globalAllocCopy(std::vector<std::uint8_t>{1, 2, 3, 4});
    // Rewriting must judge each file exactly as reading does; the 2 x 2 grid fits the one whole
    // block, so only the file can cause a refusal.
    EXPECT_EQ(layout::rewrite_char_block(folder_, 2, 0, grid, 2, 2), c.status);
    platform::globalFree(grid);
  }
}

// A page read with a template: the cells of a table area take the kinds
// stored with the template, without any other call of the host.
TEST_F(CharBlockTest, LayoutWithATemplateTakesItsGrids) {
  const int dpi = 300;
  const int mm = testpages::libraryMm(1, dpi);
  testpages::PageBuilder builder(120 * mm, 80 * mm, dpi);
  const int left = 10 * mm, top = 10 * mm, w = 90 * mm, rowH = 12 * mm;
  // Four horizontal and three vertical rules enclose three rows of two cells. The extra 2 pixels
  // of length are the rule's thickness, so the lines meet at the far corners.
  for (int r = 0; r <= 3; ++r) builder.addRule(QRect(left, top + r * rowH, w + 2, 2), true);
  for (int c = 0; c <= 2; ++c) builder.addRule(QRect(left + c * (w / 2), top, 2, 3 * rowH + 2), false);
  for (int r = 0; r < 3; ++r) {
    builder.addText({left + 3 * mm, top + r * rowH + 3 * mm}, QStringLiteral("項目"), 10.5, 2, 1);
    builder.addText({left + w / 2 + 3 * mm, top + r * rowH + 3 * mm}, QString::number(10 + r), 10.5, 2, 1);
  }
  testpages::RenderedPage page = builder.render();
  // Larger than the table, so each of its 3 x 2 cells finds an entry of its own and none depends
  // on the fallback to the last row or column.
  const std::vector<std::uint8_t> grid(8 * 8, 8);  // digits only, in every cell
  std::string blocks;
  layout::appendCharBlock(&blocks, 0, 8, 8, grid.data());
  writeTemplate(0, templateFile(blocks));

  userfld* list = nullptr;
  userfld* area = create_userfld(&list);
  // The area reaches 2 mm beyond the outer rules on every side, so the whole table lies inside it.
  area->left = static_cast<std::int16_t>(left - 2 * mm);
  area->top = static_cast<std::int16_t>(top - 2 * mm);
  area->right = static_cast<std::int16_t>(left + w + 2 * mm);
  area->bottom = static_cast<std::int16_t>(top + 3 * rowH + 2 * mm);
  // The same byte that cell() stores through its state of -1.
  area->params.setByte(ParamBlock::kForm, 0xFF);
  area->params.setByte(ParamBlock::kHorizontalRules, 1);
  area->params.setByte(ParamBlock::kVerticalRules, 1);
  ParamBlock params;
  int window = 0;
  ASSERT_EQ(GetLines(&window, page.bits.data(), static_cast<short>(page.width), static_cast<short>(page.height),
                     static_cast<std::uint16_t>(dpi), nullptr, nullptr),
            1);
  // GetLayout takes the folder as writable characters, so it gets a copy and folder_ can't be
  // changed through it.
  std::string folder = folder_;
  ASSERT_EQ(GetLayout(&window, &params, page.bits.data(), &list, static_cast<short>(page.width),
                      static_cast<short>(page.height), static_cast<std::uint16_t>(dpi), folder.data(), 0),
            1);
  int cells = 0;
  layout::forEachMergeRun(layoutState().Sfld, [&](int t, const layout::MergeRun& run) {
    EXPECT_EQ(t, 0);
    // The members start after run.head and include run.last, so the end is tested after the record
    // has been looked at; testing it in the loop condition would miss the last cell.
    for (userfld* f = run.head->next;; f = f->next) {
      // Records without a row and column number are no cells of the grid and are passed over.
      if (f->number >= 1 && f->subNumber >= 1) {
        EXPECT_EQ(f->params.word(ParamBlock::kCharKindMask), 8);
        ++cells;
      }
      if (f == run.last) break;
    }
    return true;
  });
  // Also catches a layout without any run: the callback would never be called, and the checks
  // inside it would pass unnoticed.
  EXPECT_EQ(cells, 6);  // three rows of two cells
  free_userfld_ring(&list);
}

}  // namespace
