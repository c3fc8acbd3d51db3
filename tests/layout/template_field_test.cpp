// The 870-byte field entry of a template file, byte for byte.
#include "layout/field_rings.h"
#include "layout/template_field.h"
#include "layout/template_table.h"
#include "platform/byte_order.h"
#include "platform/sjis_codec.h"
#include "tests/layout/layout_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

int word(const TemplateFieldEntry& e, int at) {
  return static_cast<std::int16_t>(e[static_cast<std::size_t>(at)] | (e[static_cast<std::size_t>(at) + 1] << 8));
}

class TemplateField : public layouttest::LayoutLibraryTest {};

TEST_F(TemplateField, EntryCarriesRectanglesBlocksChildrenAndSettings) {
  userfld* list = nullptr;
  ASSERT_EQ(add_plain_fld(&list, 10, 20, 300, -40), 1);
  userfld* f = list->next;
  f->number = 3;
  f->subNumber = 2;
  ParamBlock& p = f->params;
  p.setByte(1, 0x11);
  p.setByte(ParamBlock::kForm, 255);
  p.setWord(ParamBlock::kLanguageWord, 1);
  p.setByte(7, 3);
  p.setByte(8, 13);
  p.setByte(9, 0x99);
  for (int i = 10; i <= 16; ++i) p.setByte(i, static_cast<std::uint8_t>(i));
  p.setByte(ParamBlock::kCharBlocks, 1);
  p.setByte(18, 4);
  p.setByte(20, 0x20);
  p.setByte(21, 0x21);
  p.setByte(22, 1);
  p.setWord(ParamBlock::kCharKindMask, 0x0506);
  for (int i = 0; i < 52; ++i) {
    recg* b = append_recg(&f->blocks);
    b->left = static_cast<std::int16_t>(i);
    b->bottom = -2;
  }
  add_plain_fld(&f->children, 1, 2, 3, 4);

  TemplateFieldEntry e;
  e.fill(0xEE);
  ASSERT_EQ(fld_to_template_field(f, &e), 1);
  EXPECT_EQ(word(e, 0), 10);
  EXPECT_EQ(word(e, 2), -40);
  EXPECT_EQ(word(e, 4), 300);
  EXPECT_EQ(word(e, 6), 20);
  EXPECT_EQ(word(e, 408), 50);  // at most fifty blocks
  EXPECT_EQ(word(e, 8 + 8 * 49), 49);
  EXPECT_EQ(word(e, 8 + 8 * 49 + 6), -2);
  EXPECT_EQ(word(e, 810), 1);
  EXPECT_EQ(word(e, 410), 1);
  EXPECT_EQ(word(e, 416), 4);
  EXPECT_EQ(word(e, 418), 0);
  EXPECT_EQ(word(e, 812), 3);
  EXPECT_EQ(word(e, 814), 2);
  EXPECT_EQ(word(e, 816), 1);
  EXPECT_EQ(word(e, 818), 4);
  EXPECT_EQ(e[820], 1);
  EXPECT_EQ(e[821], 0x11);
  EXPECT_EQ(e[822], 1);
  EXPECT_EQ(e[823], 255);
  EXPECT_EQ(e[824], 0);
  EXPECT_EQ(e[825], 3);
  EXPECT_EQ(e[826], 13);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(e[static_cast<std::size_t>(827 + i)], 10 + i);
  EXPECT_EQ(e[834], 1);
  EXPECT_EQ(e[835], 1);
  EXPECT_EQ(word(e, 836), 0x0506);
  EXPECT_EQ(e[838], 0x99);
  EXPECT_EQ(e[839], 0x20);
  EXPECT_EQ(e[840], 0x21);
  for (int i = 841; i < 870; ++i) EXPECT_EQ(e[static_cast<std::size_t>(i)], 0) << i;

  f->params.setByte(ParamBlock::kCharBlocks, 0);
  ASSERT_EQ(fld_to_template_field(f, &e), 1);
  EXPECT_EQ(word(e, 408), 0);
  EXPECT_EQ(word(e, 8), 0);
  free_fld_list(&list);
}

// --- the golden file ----------------------------------------------------------
//
// tests/data/template_fields.bin is a per-template file written by the
// library: a Shift-JIS attribute, a line of each direction, three registered
// fields (settings only; fifty-two blocks and a child at the coordinate
// limits; a table cell with fifty children), two records converted from the
// 16-bit form (a count beyond fifty; slots beyond a small count that hold
// data) and one from the 32-bit form, and a character-kind tail.  The test
// builds the same file and compares bytes, so any change to what is written
// shows here.  To regenerate after an intended format change:
//   BRINDEL_GENERATE_GOLDEN=1 build/bin/layout_tests --gtest_filter='TemplateFieldGolden.*'

constexpr std::int16_t kMin16 = std::numeric_limits<std::int16_t>::min();
constexpr std::int16_t kMax16 = std::numeric_limits<std::int16_t>::max();

std::string goldenPath() { return std::string(BRINDEL_TEST_DATA_DIR) + "/template_fields.bin"; }

std::vector<std::uint8_t> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every parameter byte distinct, so the file shows which ones are stored.
void fillParams(ParamBlock& p, std::uint8_t seed) {
  for (int i = 0; i < 32; ++i) p.setByte(i, static_cast<std::uint8_t>(seed + 7 * i));
}

// An old record: 4 + 200 coordinates of `width` bytes (the low word first),
// then the tail that the conversion takes over.
std::vector<std::uint8_t> oldRecord(std::size_t width, std::uint16_t blockCount, std::uint8_t seed) {
  const std::size_t size = width == 2 ? layout::kOldRecordBytes16 : layout::kOldRecordBytes32;
  std::vector<std::uint8_t> r(size, 0);
  for (std::size_t i = 0; i < 204; ++i) {
    platform::storeLe16(&r[i * width], static_cast<std::uint16_t>(seed * 100 + i));
    if (width == 4) platform::storeLe16(&r[i * width + 2], 0x7777);  // high words: dropped
  }
  const std::size_t tail = 204 * width;
  platform::storeLe16(&r[tail], blockCount);
  for (std::size_t i = tail + 2; i < size; ++i) r[i] = static_cast<std::uint8_t>(seed + i);
  return r;
}

std::vector<std::uint8_t> oldFileWith(const std::vector<std::vector<std::uint8_t>>& records) {
  std::vector<std::uint8_t> f(layout::kTemplateFileHeaderBytes, 0);
  platform::storeLe16(&f[6], static_cast<std::uint16_t>(records.size()));
  for (const auto& r : records) f.insert(f.end(), r.begin(), r.end());
  return f;
}

class TemplateFieldGolden : public layouttest::LayoutLibraryTest {
 protected:
  void TearDown() override {
    free_fld_list(&ring_);
    LayoutLibraryTest::TearDown();
  }
  userfld* field(int l, int t, int r, int b) {
    userfld* f = layouttest::appendFieldAt(&ring_, l, t, r, b);
    return f;
  }
  userfld* ring_ = nullptr;
};

TEST_F(TemplateFieldGolden, GoldenFileHoldsTheSameBytes) {
  // Settings only: the blocks are not stored while the block flag is off.
  userfld* plain = field(10, 20, 300, -40);
  plain->number = 3;
  plain->subNumber = 2;
  fillParams(plain->params, 1);
  plain->params.setByte(ParamBlock::kCharBlocks, 0);
  for (int i = 0; i < 3; ++i) append_recg(&plain->blocks)->left = static_cast<std::int16_t>(i + 1);

  // Fifty-two blocks (fifty are kept) and a child, at the coordinate limits.
  userfld* wide = field(kMin16, kMin16, kMax16, kMax16);
  wide->number = kMin16;
  wide->subNumber = kMax16;
  fillParams(wide->params, 0x80);
  wide->params.setByte(ParamBlock::kCharBlocks, 1);
  for (int i = 0; i < 52; ++i) {
    recg* b = append_recg(&wide->blocks);
    b->left = static_cast<std::int16_t>(i % 2 == 0 ? kMin16 + i : kMax16 - i);
    b->top = static_cast<std::int16_t>(i);
    b->right = static_cast<std::int16_t>(-i);
    b->bottom = static_cast<std::int16_t>(1000 + i);
  }
  layouttest::appendFieldAt(&wide->children, kMax16, kMin16, kMin16, kMax16);

  // A table cell (row 7, column 9) with the fifty children a record holds.
  userfld* cell = field(100, 200, 400, 260);
  cell->number = 7;
  cell->subNumber = 9;
  fillParams(cell->params, 0x33);
  cell->params.setByte(ParamBlock::kForm, 255);
  for (int i = 0; i < 50; ++i) layouttest::appendFieldAt(&cell->children, i, 2 * i, 3 * i, -i);

  layout::TemplateFile file;
  ASSERT_EQ(platform::toCp932("請求書（控）").has_value(), true);
  file.attribute = *platform::toCp932("請求書（控）");
  file.hlines.push_back({10, 500, 40, 1});
  file.vlines.push_back({12, -3, kMax16, 0});
  for (const userfld* f = ring_->next; f != ring_; f = f->next) {
    TemplateFieldEntry entry;
    ASSERT_EQ(fld_to_template_field(f, &entry), 1);
    file.fields.push_back(entry);
  }
  layout::TemplateFile old16;
  ASSERT_EQ(layout::decode_template_file(oldFileWith({oldRecord(2, 60, 1), oldRecord(2, 2, 2)}), &old16,
                                         layout::TemplateRecordKind::Old16),
            1);
  layout::TemplateFile old32;
  ASSERT_EQ(layout::decode_template_file(oldFileWith({oldRecord(4, 0xFFFF, 3)}), &old32,
                                         layout::TemplateRecordKind::Old32),
            1);
  file.fields.insert(file.fields.end(), old16.fields.begin(), old16.fields.end());
  file.fields.insert(file.fields.end(), old32.fields.begin(), old32.fields.end());
  file.charBlocks = {0, 0, 1, 0, 1, 0, 0x42};
  const std::vector<std::uint8_t> bytes = layout::encode_template_file(file);

  if (std::getenv("BRINDEL_GENERATE_GOLDEN") != nullptr) {
    std::ofstream out(goldenPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << goldenPath();
    GTEST_SKIP() << "generated " << goldenPath();
  }
  const std::vector<std::uint8_t> golden = readAll(goldenPath());
  ASSERT_EQ(golden.size(), bytes.size()) << goldenPath();
  EXPECT_TRUE(golden == bytes) << "the bytes written changed: compare with " << goldenPath();

  // The stored file reads back into the fields it was written from.
  layout::TemplateFile read;
  ASSERT_EQ(layout::decode_template_file(golden, &read), 1);
  EXPECT_EQ(read.attribute, file.attribute);
  ASSERT_EQ(read.fields.size(), 6u);
  userfld* back = nullptr;
  for (const auto& entry : read.fields) ASSERT_EQ(layout::template_field_to_fld(entry, &back), 1);
  // A registered field read back writes the same record again.
  const userfld* r = back->next;
  std::size_t i = 0;
  for (const userfld* f = ring_->next; f != ring_; f = f->next, r = r->next, ++i) {
    TemplateFieldEntry again;
    ASSERT_EQ(fld_to_template_field(r, &again), 1);
    EXPECT_TRUE(again == read.fields[i]) << "field " << i;
    EXPECT_EQ((std::array<int, 6>{r->left, r->top, r->right, r->bottom, r->number, r->subNumber}),
              (std::array<int, 6>{f->left, f->top, f->right, f->bottom, f->number, f->subNumber}));
  }
  free_fld_list(&back);
}

}  // namespace
