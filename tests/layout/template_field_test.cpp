// The field record of the per-template files: the codec's round trip over
// named cases, its refusal of input of the wrong size, what a field keeps
// of itself in a record and what reading gives back, and a golden file that
// pins the bytes, the file's header included.
#include "layout/field_rings.h"
#include "layout/layout_status.h"
#include "layout/template_field.h"
#include "layout/template_file_header.h"
#include "layout/template_record_codec.h"
#include "layout/template_table.h"
#include "platform/byte_order.h"
#include "platform/sjis_codec.h"
#include "tests/layout/layout_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

namespace {

using namespace layout;

constexpr std::int16_t kMin16 = std::numeric_limits<std::int16_t>::min();
constexpr std::int16_t kMax16 = std::numeric_limits<std::int16_t>::max();

// --- the codec ---------------------------------------------------------------

// Every value different from every other, so that two values sharing a
// position cannot both come back.
TemplateFieldRecord distinctRecord() {
  TemplateFieldRecord r;
  std::int16_t v = 1;
  auto next = [&v] { return v++; };
  r.rect = {next(), next(), next(), next()};
  for (auto& b : r.blocks) b = {next(), next(), next(), next()};
  for (auto& c : r.children) c = {next(), next(), next(), next()};
  r.blockCount = 17;
  r.childCount = 23;
  r.number = next();
  r.subNumber = next();
  r.language = next();
  r.tiers = next();
  std::uint8_t b = 0xA0;
  for (auto& x : r.leading) x = b++;
  r.direction = b++;
  r.fieldKind = b++;
  for (auto& x : r.options) x = b++;
  r.lineEnds = b++;
  r.charKindMask = static_cast<std::int16_t>(0x8000 | b++);
  r.byte9 = b++;
  r.byte20 = b++;
  r.byte21 = b++;
  return r;
}

TemplateFieldRecord extremeRecord(std::int16_t coordinate, std::uint8_t setting) {
  TemplateFieldRecord r;
  r.rect = {coordinate, coordinate, coordinate, coordinate};
  r.blocks.fill(r.rect);
  r.children.fill(r.rect);
  r.blockCount = template_record::kRectSlots;
  r.childCount = template_record::kRectSlots;
  r.number = r.subNumber = r.language = r.tiers = r.charKindMask = coordinate;
  r.leading.fill(setting);
  r.options.fill(setting);
  r.direction = r.fieldKind = r.lineEnds = r.byte9 = r.byte20 = r.byte21 = setting;
  return r;
}

struct RecordCase {
  const char* name;
  std::function<TemplateFieldRecord()> make;
  int usedBlocks;
  int usedChildren;
};

class TemplateRecordRoundTrip : public ::testing::TestWithParam<RecordCase> {};

TEST_P(TemplateRecordRoundTrip, DecodesToWhatWasEncoded) {
  const TemplateFieldRecord record = GetParam().make();
  const TemplateFieldEntry bytes = encode_template_record(record);
  for (std::size_t i = template_record::kReserved; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
  TemplateFieldRecord back;
  ASSERT_EQ(decode_template_record(bytes, &back), kStatusDone);
  EXPECT_TRUE(back == record);
  EXPECT_EQ(back.usedBlocks(), GetParam().usedBlocks);
  EXPECT_EQ(back.usedChildren(), GetParam().usedChildren);
}

INSTANTIATE_TEST_SUITE_P(
    Records, TemplateRecordRoundTrip,
    ::testing::Values(
        RecordCase{"Empty", [] { return TemplateFieldRecord{}; }, 0, 0},
        RecordCase{"EveryValueDistinct", distinctRecord, 17, 23},
        RecordCase{"FiftyOfEachAtTheLowestCoordinate", [] { return extremeRecord(kMin16, 0); }, 50, 50},
        RecordCase{"FiftyOfEachAtTheHighestCoordinate", [] { return extremeRecord(kMax16, 0xFF); }, 50, 50},
        RecordCase{"CountsAboveTheSlotsAreKeptAndReadAsTheirLimit",
                   [] {
                     TemplateFieldRecord r;
                     r.blockCount = kMax16;
                     r.childCount = 51;
                     return r;
                   },
                   50, 0},
        RecordCase{"NegativeCountsReadAsNone",
                   [] {
                     TemplateFieldRecord r;
                     r.blockCount = -1;
                     r.childCount = kMin16;
                     return r;
                   },
                   0, 0}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

TEST(TemplateRecordCodec, InputOfAnyOtherSizeIsRefusedAndLeavesTheRecord) {
  struct SizeCase {
    TemplateRecordKind kind;
    std::size_t size;
  };
  const SizeCase cases[] = {
      {TemplateRecordKind::Current, 0},   {TemplateRecordKind::Current, 869}, {TemplateRecordKind::Current, 871},
      {TemplateRecordKind::Old16, 466},   {TemplateRecordKind::Old16, 468},   {TemplateRecordKind::Old16, 870},
      {TemplateRecordKind::Old32, 874},   {TemplateRecordKind::Old32, 876},   {TemplateRecordKind::Old32, 1},
  };
  const TemplateFieldRecord before = distinctRecord();
  for (const SizeCase& c : cases) {
    // Exactly the given size on the heap, so a read past it is a fault the
    // sanitizer build reports.
    const std::vector<std::uint8_t> bytes(c.size, 0x5A);
    TemplateFieldRecord record = before;
    EXPECT_EQ(decode_template_record(bytes, &record, c.kind), kStatusFileRead) << c.size;
    EXPECT_TRUE(record == before) << c.size;
  }
  TemplateFieldRecord record;
  for (const auto kind : {TemplateRecordKind::Current, TemplateRecordKind::Old16, TemplateRecordKind::Old32}) {
    const std::vector<std::uint8_t> bytes(template_record_bytes(kind), 0);
    EXPECT_EQ(decode_template_record(bytes, &record, kind), kStatusDone);
  }
}

// --- a field and its record ----------------------------------------------------

class TemplateField : public layouttest::LayoutLibraryTest {
 protected:
  void TearDown() override {
    free_fld_list(&ring_);
    LayoutLibraryTest::TearDown();
  }
  userfld* field(int l, int t, int r, int b) { return layouttest::appendFieldAt(&ring_, l, t, r, b); }
  userfld* ring_ = nullptr;
};

TEST_F(TemplateField, RecordKeepsFiftyOfEachListAndTheNamedSettings) {
  userfld* f = field(10, 20, 300, -40);
  f->number = 3;
  f->subNumber = 2;
  for (int i = 0; i < 32; ++i) f->params.setByte(i, static_cast<std::uint8_t>(0x40 + i));
  f->params.setByte(ParamBlock::kCharBlocks, 1);
  for (int i = 0; i < 52; ++i) append_recg(&f->blocks)->left = static_cast<std::int16_t>(i);
  for (int i = 0; i < 51; ++i) layouttest::appendFieldAt(&f->children, i, 0, 0, -i);

  TemplateFieldRecord r = template_record_of(*f);
  EXPECT_EQ(r.rect, (TemplateRect{10, 20, 300, -40}));
  EXPECT_EQ(r.blockCount, 50);
  EXPECT_EQ(r.blocks[49].left, 49);
  EXPECT_EQ(r.childCount, 50);
  EXPECT_EQ(r.children[49], (TemplateRect{49, 0, 0, -49}));
  EXPECT_EQ(r.number, 3);
  EXPECT_EQ(r.subNumber, 2);
  // Bytes 0 and 2 are always 1, byte 4 always 0.
  EXPECT_EQ(r.leading, (std::array<std::uint8_t, 5>{1, 0x41, 1, 0x43, 0}));
  EXPECT_EQ(r.language, f->params.word(ParamBlock::kLanguageWord));
  EXPECT_EQ(r.tiers, f->params.word(ParamBlock::kTierCount));
  EXPECT_EQ(r.charKindMask, f->params.word(ParamBlock::kCharKindMask));
  EXPECT_EQ((std::array<int, 6>{r.direction, r.fieldKind, r.lineEnds, r.byte9, r.byte20, r.byte21}),
            (std::array<int, 6>{0x47, 0x48, 0x56, 0x49, 0x54, 0x55}));
  EXPECT_EQ(r.options, (std::array<std::uint8_t, 8>{0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 1}));

  // Without the block flag the blocks stay out.
  f->params.setByte(ParamBlock::kCharBlocks, 0);
  EXPECT_EQ(template_record_of(*f).blockCount, 0);
  EXPECT_EQ(template_record_of(*f).blocks[0], TemplateRect{});
}

TEST_F(TemplateField, ReadingTakesTheSlotsTheCountsAllow) {
  struct CountCase {
    const char* name;
    std::int16_t blockCount;
    std::uint8_t blockFlag;
    std::int16_t childCount;
    int blocks;
    int children;
  };
  const CountCase cases[] = {
      {"both at fifty", 50, 1, 50, 50, 50},
      {"blocks above fifty read as fifty, children as none", 60, 1, 51, 50, 0},
      {"negative counts read as none", -1, 1, -1, 0, 0},
      {"blocks without the flag are not read", 5, 0, 1, 0, 1},
  };
  for (const CountCase& c : cases) {
    TemplateFieldRecord r = extremeRecord(kMin16, 0);
    for (std::size_t i = 0; i < r.blocks.size(); ++i) r.blocks[i].left = static_cast<std::int16_t>(i);
    r.blockCount = c.blockCount;
    r.childCount = c.childCount;
    r.options[7] = c.blockFlag;  // parameter byte 17
    userfld* read = nullptr;
    ASSERT_EQ(template_field_to_fld(encode_template_record(r), &read), kStatusDone) << c.name;
    const userfld* f = read->next;
    int blocks = 0;
    if (f->blocks != nullptr) {
      for (const recg* b = f->blocks->next; b != f->blocks; b = b->next) ++blocks;
    }
    EXPECT_EQ(blocks, c.blocks) << c.name;
    EXPECT_EQ(f->children != nullptr ? count_fld(f->children) : 0, c.children) << c.name;
    if (c.blocks > 0) {
      EXPECT_EQ(f->blocks->prev->left, c.blocks - 1) << c.name;
    }
    EXPECT_EQ(f->top, kMin16) << c.name;
    free_fld_list(&read);
  }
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
//   BRINDEL_GENERATE_GOLDEN=1 build/bin/layout_tests --gtest_filter='TemplateField.GoldenFile*'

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
  const std::size_t size = width == 2 ? kOldRecordBytes16 : kOldRecordBytes32;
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
  TemplateFileHeader header;
  header.fieldRecords = static_cast<std::uint16_t>(records.size());
  const auto head = encode_template_file_header(header);
  std::vector<std::uint8_t> f(head.begin(), head.end());
  for (const auto& r : records) f.insert(f.end(), r.begin(), r.end());
  return f;
}

TEST_F(TemplateField, GoldenFileHoldsTheSameBytes) {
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

  TemplateFile file;
  ASSERT_EQ(platform::toCp932("請求書（控）").has_value(), true);
  file.attribute = *platform::toCp932("請求書（控）");
  file.hlines.push_back({10, 500, 40, 1});
  file.vlines.push_back({12, -3, kMax16, 0});
  for (const userfld* f = ring_->next; f != ring_; f = f->next) {
    TemplateFieldEntry entry;
    ASSERT_EQ(fld_to_template_field(f, &entry), 1);
    file.fields.push_back(entry);
  }
  TemplateFile old16;
  ASSERT_EQ(decode_template_file(oldFileWith({oldRecord(2, 60, 1), oldRecord(2, 2, 2)}), &old16,
                                         TemplateRecordKind::Old16),
            1);
  TemplateFile old32;
  ASSERT_EQ(decode_template_file(oldFileWith({oldRecord(4, 0xFFFF, 3)}), &old32,
                                         TemplateRecordKind::Old32),
            1);
  file.fields.insert(file.fields.end(), old16.fields.begin(), old16.fields.end());
  file.fields.insert(file.fields.end(), old32.fields.begin(), old32.fields.end());
  file.charBlocks = {0, 0, 1, 0, 1, 0, 0x42};
  const std::vector<std::uint8_t> bytes = encode_template_file(file);

  if (std::getenv("BRINDEL_GENERATE_GOLDEN") != nullptr) {
    std::ofstream out(goldenPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << goldenPath();
    GTEST_SKIP() << "generated " << goldenPath();
  }
  const std::vector<std::uint8_t> golden = readAll(goldenPath());
  ASSERT_EQ(golden.size(), bytes.size()) << goldenPath();
  EXPECT_TRUE(golden == bytes) << "the bytes written changed: compare with " << goldenPath();

  // Its header counts the parts the file was written from and places them
  // where they are.
  TemplateFileHeader header;
  ASSERT_EQ(decode_template_file_header(golden, &header), TemplateHeaderStatus::Done);
  EXPECT_EQ(header, (TemplateFileHeader{static_cast<std::uint16_t>(file.attribute.size()), 1, 1, 6}));
  const auto head = encode_template_file_header(header);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), golden.begin()));
  EXPECT_EQ(header.charBlocksAt(), golden.size() - file.charBlocks.size());

  // The stored file reads back into the fields it was written from.
  TemplateFile read;
  ASSERT_EQ(decode_template_file(golden, &read), 1);
  EXPECT_EQ(read.attribute, file.attribute);
  ASSERT_EQ(read.fields.size(), 6u);
  userfld* back = nullptr;
  for (const auto& entry : read.fields) ASSERT_EQ(template_field_to_fld(entry, &back), 1);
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
