// The template table, per-template files, names, navigation, the rewriting
// of one field and the conversion of tables of earlier versions, on files in
// a temporary folder.
#include "layout/field_rings.h"
#include "layout/keisen_lists.h"
#include "layout/layout_status.h"
#include "layout/line_field_steps.h"
#include "layout/template_session.h"
#include "layout/template_table.h"
#include "platform/byte_order.h"
#include "platform/sjis_codec.h"
#include "tests/layout/keisen_builders.h"
#include "tests/layout/layout_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using namespace layout;

// A file that cannot be opened comes back as an empty vector, so a test that goes on to index the
// bytes should assert the size first.
std::vector<std::uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // Opening this way truncates the file, so a shorter content leaves no old bytes behind it.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// Reads two little-endian bytes as a signed value, so 0xFFFF comes out as -1. The index is not
// checked; both bytes have to lie inside the vector.
int word(const std::vector<std::uint8_t>& b, std::size_t at) { return static_cast<std::int16_t>(platform::loadLe16(&b[at])); }

// Each test works in a temporary folder of its own and compares the files' bytes directly or reads
// them back through the library. The context starts out with only folder and table path set, so
// the first registration has to make the table itself.
class TemplateTableTest : public layouttest::LayoutLibraryTest {
 protected:
  void SetUp() override {
    LayoutLibraryTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.path().toStdString();
    ctx_.folder = folder_;
    ctx_.tablePath = template_table_path(folder_);
    page_.bytesPerRow = 2480 / 8;
    page_.height = 3508;
    page_.dpi = 400;
  }
  void TearDown() override {
    free_fld_list(&fields_);
    free_keisen_pair(&lines_);
    LayoutLibraryTest::TearDown();
  }
  void addField(int l, int t, int r, int b, int number) {
    ASSERT_EQ(add_plain_fld(&fields_, l, t, r, b), 1);
    // The list is a ring with a head element, so the head's prev is the field just appended.
    fields_->prev->number = static_cast<std::int16_t>(number);
  }
  void addH(int x1, int x2, int y) { layouttest::addH(lines_, x1, x2, y); }
  void addV(int x, int y1, int y2) { layouttest::addV(lines_, x, y1, y2); }
  std::string path(const char* name) const { return template_folder_path(folder_, name); }
  // A table whose slot bytes are given, each with entry "%06d".
  void writeTable(const std::vector<std::int8_t>& slotBytes) {
    // Makes a table without any template files, which is enough for tests of slots, navigation and
    // names. The slot count must not exceed the 300 the table has room for.
    TemplateTable t;
    t.count = static_cast<std::uint16_t>(slotBytes.size());
    for (std::size_t s = 0; s < slotBytes.size(); ++s) {
      t.slotBytes[s] = slotBytes[s];
      // Six digits and the terminator fit the 16-byte entry.
      std::snprintf(t.entries[s].data(), 16, "%06d", static_cast<int>(s));
    }
    writeBytes(ctx_.tablePath, encode_template_table(t));
  }

  QTemporaryDir dir_;
  std::string folder_;
  TemplateContext ctx_;
  ImageDesc page_;
  userfld* fields_ = nullptr;
  KeisenPair lines_;
};

TEST_F(TemplateTableTest, NewTableIsExactlyOneEmptyTable) {
  ASSERT_EQ(create_template_table(ctx_), 1);
  const auto b = fileBytes(ctx_.tablePath);
  // The slot bytes start at 148, the eleven features of 300 words at 448 and the 300 entries of 16
  // bytes at 7048, which ends the table at 7048 + 4800 = 11848.
  ASSERT_EQ(b.size(), 11848u);
  // The title takes 20 bytes, padded with zeros. The capacity, 300, and the number of templates
  // follow it as words.
  EXPECT_EQ(std::memcmp(b.data(), "layout 35\0\0\0\0\0\0\0\0\0\0\0", 20), 0);
  EXPECT_EQ(word(b, 20), 300);
  EXPECT_EQ(word(b, 22), 0);
  EXPECT_TRUE(std::all_of(b.begin() + 24, b.end(), [](std::uint8_t v) { return v == 0; }));
}

TEST_F(TemplateTableTest, FirstRegistrationWritesFileEntryCountAndFeatures) {
  addField(100, 200, 900, 300, 1);
  addField(100, 400, 900, 500, 2);
  // The two bytes differ, so a swap on the way to the file and back would be seen.
  fields_->next->params.setWord(ParamBlock::kCharKindMask, 0x0102);
  addH(100, 1100, 150);   // valid: 1001 pixels, the minimum at 400 dpi is 160
  addH(1500, 1600, 150);  // too short: neither stored nor counted
  addH(1000, 1400, 1020);
  addV(120, 100, 1200);
  ctx_.attribute = "attr";
  ASSERT_EQ(register_template(ctx_, fields_, lines_, page_, kSlotActive), 1);
  EXPECT_EQ(ctx_.fileNumber, 0);

  const auto t = fileBytes(ctx_.tablePath);
  ASSERT_EQ(t.size(), 11848u);
  EXPECT_EQ(word(t, 22), 1);
  EXPECT_EQ(t[148], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&t[7048])), "000000");
  // The features are stored one after another, each with a word for all 300 slots. Feature k of
  // slot 0 thus lies at 448 + 600 * k, for example 1048 for feature 1.
  auto feature = [&](int k) { return word(t, 448 + static_cast<std::size_t>(k * 300) * 2); };
  EXPECT_EQ(feature(0), 2);
  EXPECT_EQ(feature(1), 1);
  EXPECT_EQ(feature(2), 3);
  // Lengths include both end pixels and the sum is divided by 8: 1402 >> 3 = 175. The line of 101
  // pixels would raise it to 187 if it were counted.
  EXPECT_EQ(feature(3), (1001 + 401) >> 3);
  EXPECT_EQ(feature(4), 1101 >> 3);
  EXPECT_EQ(feature(6), 1);   // only the first line crosses the centre x = 1240
  EXPECT_EQ(feature(7), 1);   // the vertical line meets the first horizontal
  EXPECT_EQ(feature(8), 2);   // rows 150 and 1020
  EXPECT_EQ(feature(9), 1);
  // The number of fields; features 0 to 2 are the horizontal lines, the vertical lines and their
  // sum.
  EXPECT_EQ(feature(10), 2);

  const auto f = fileBytes(path("@N000000"));
  // Header, attribute, three lines and two records make 1800 bytes. There is no table run among
  // the fields, so no character-kind block follows.
  ASSERT_EQ(f.size(), 32u + 4 + 8 * 3 + 870 * 2);
  EXPECT_EQ(word(f, 0), 4);
  EXPECT_EQ(word(f, 2), 2);
  EXPECT_EQ(word(f, 4), 1);
  EXPECT_EQ(word(f, 6), 2);
  // The attribute is stored without a terminator, so its length has to be given here.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[32]), 4), "attr");
  // The attribute ends at 36 and the two horizontal lines take 16 bytes, so the vertical line
  // starts at 52 with its x.
  EXPECT_EQ(word(f, 36 + 16), 120);  // the vertical line after both horizontal ones

  TemplateTable table;
  ASSERT_EQ(open_template_table(ctx_.tablePath, &table), 1);
  userfld* read = nullptr;
  KeisenPair readLines;
  std::string attribute;
  // The file is found through the table's entry for slot 0, which is why the table has to be
  // opened first.
  ASSERT_EQ(read_template_file(&read, &readLines, 0, folder_, &attribute, table), 1);
  EXPECT_EQ(attribute, "attr");
  EXPECT_EQ(count_fld(read), 2);
  EXPECT_EQ(read->next->left, 100);
  EXPECT_EQ(read->next->bottom, 300);
  EXPECT_EQ(read->next->number, 1);
  EXPECT_EQ(read->next->params.word(ParamBlock::kCharKindMask), 0x0102);
  EXPECT_EQ(read->next->params.byte(0), 1);
  EXPECT_EQ(count_hlines(readLines.horizontal), 2);
  EXPECT_EQ(count_vlines(readLines.vertical), 1);
  // The lists that were read belong to the caller; the fixture frees only its own.
  free_fld_list(&read);
  free_keisen_pair(&readLines);
}

TEST_F(TemplateTableTest, RegistrationStoresTheCharacterKindsOfMergeRuns) {
  // One run of a table row: cells (1, 1) and (1, 2) with their kinds.
  for (int column = 1; column <= 2; ++column) {
    // Both cells get number 1, the row, and their column as sub-number, and they adjoin in one row
    // of boxes.
    addField(100 * column, 100, 100 * column + 90, 150, 1);
    userfld* f = fields_->prev;
    f->subNumber = static_cast<std::int16_t>(column);
    f->params.setByte(ParamBlock::kForm, 0xFF);
    // The kinds become 5 and 6, so that the order of the cells in the stored grid can be checked.
    f->params.setWord(ParamBlock::kCharKindMask, static_cast<std::int16_t>(4 + column));
  }
  ASSERT_EQ(register_template(ctx_, fields_, lines_, page_, kSlotActive), 1);
  platform::GlobalHandle block = 0;
  short rows = 0, columns = 0;
  // Asks for block 0 of template 0. The block comes back as a handle that the caller has to unlock
  // and then free, together with the size of its grid.
  ASSERT_EQ(read_char_block(folder_, 0, 0, &block, &rows, &columns), 1);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(columns, 2);
  const std::uint8_t* grid = platform::globalLock(block);
  // One byte a cell, in the order of the columns.
  EXPECT_EQ(grid[0], 5);
  EXPECT_EQ(grid[1], 6);
  platform::globalUnlock(block);
  platform::globalFree(block);
}

TEST_F(TemplateTableTest, PageWithoutLinesRegistersZeroFeatures) {
  addField(10, 10, 50, 50, 1);
  ASSERT_EQ(register_template(ctx_, fields_, lines_, page_, kSlotInactive), 1);
  TemplateTable table;
  ASSERT_EQ(open_template_table(ctx_.tablePath, &table), 1);
  // Features 0 to 9 are taken from the lines and are all zero without them. Feature 10 counts the
  // fields and is still 1.
  for (int k = 0; k < 10; ++k) EXPECT_EQ(table.features[static_cast<std::size_t>(k)][0], 0) << k;
  EXPECT_EQ(table.features[10][0], 1);
  EXPECT_EQ(table.slotBytes[0], kSlotInactive);
}

TEST_F(TemplateTableTest, RegistrationRefusesEmptyFieldListAndFullTable) {
  EXPECT_EQ(register_template(ctx_, fields_, lines_, page_, kSlotActive), kStatusNoFieldList);
  addField(10, 10, 50, 50, 1);
  // All 300 slots are in use, so the next number would be 300. The refusal has to come before
  // anything is written: the table stays byte for byte the same and no file of that number
  // appears.
  writeTable(std::vector<std::int8_t>(300, kSlotActive));
  const auto before = fileBytes(ctx_.tablePath);
  EXPECT_EQ(register_template(ctx_, fields_, lines_, page_, kSlotActive), kStatusTemplateTableFull);
  EXPECT_EQ(fileBytes(ctx_.tablePath), before);
  EXPECT_FALSE(exists(path("@N000300")));
}

TEST_F(TemplateTableTest, FailedTableCommitLeavesNoTemplateFile) {
  addField(10, 10, 50, 50, 1);
  // Only the table's path leads into a folder that does not exist; the template's own file could
  // still be written to the valid one. Whatever was written there must be gone once the table
  // cannot be saved, or a file would exist that no table counts.
  ctx_.tablePath = folder_ + "/missing/template.tbl";
  EXPECT_EQ(register_template(ctx_, fields_, lines_, page_, kSlotActive), kStatusFileOpen);
  EXPECT_FALSE(exists(path("@N000000")));
}

TEST_F(TemplateTableTest, StoredBlocksAndChildrenComeBackWithinTheirLimits) {
  addField(0, 0, 500, 100, 1);
  userfld* f = fields_->next;
  f->params.setByte(ParamBlock::kCharBlocks, 1);
  // Each block's left edge is its index, which lets the loop at the end check the order as well as
  // the number.
  for (int i = 0; i < 60; ++i) append_recg(&f->blocks)->left = static_cast<std::int16_t>(i);
  add_plain_fld(&f->children, 1, 2, 3, 4);
  ASSERT_EQ(register_template(ctx_, fields_, lines_, page_, kSlotActive), 1);
  // A crafted count of 60 is read as 50, not past the 400-byte area.
  auto bytes = fileBytes(path("@N000000"));
  // The template has neither attribute nor lines, so its first record directly follows the header.
  const auto stored = std::span(bytes).subspan(kTemplateFileHeaderBytes, kTemplateFieldBytes);
  TemplateFieldRecord crafted;
  ASSERT_EQ(decode_template_record(stored, &crafted), 1);
  // The block area holds 400 / 8 = 50 blocks. Only the count is changed, and the record keeps its
  // size.
  crafted.blockCount = 60;
  const TemplateFieldEntry craftedBytes = encode_template_record(crafted);
  std::copy(craftedBytes.begin(), craftedBytes.end(), stored.begin());
  writeBytes(path("@N000000"), bytes);
  TemplateTable table;
  ASSERT_EQ(open_template_table(ctx_.tablePath, &table), 1);
  userfld* read = nullptr;
  KeisenPair readLines;
  ASSERT_EQ(read_template_file(&read, &readLines, 0, folder_, nullptr, table), 1);
  int blocks = 0;
  // The ring's head is not a block itself, so the walk starts behind it and ends on reaching it
  // again.
  for (recg* r = read->next->blocks->next; r != read->next->blocks; r = r->next) EXPECT_EQ(r->left, blocks++);
  EXPECT_EQ(blocks, 50);
  ASSERT_EQ(count_fld(read->next->children), 1);
  EXPECT_EQ(read->next->children->next->right, 3);
  free_fld_list(&read);
  free_keisen_pair(&readLines);
}

TEST_F(TemplateTableTest, MalformedFilesAreRefused) {
  TemplateTable table;
  std::vector<std::uint8_t> good = encode_template_table(table);
  struct TableCase {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<TableCase> tables = {{"truncated", {good.begin(), good.end() - 1}}, {"oversized", good}, {"no title", good},
                                   {"count beyond capacity", good}};
  // Each case changes one thing in an otherwise valid table: a byte more, a wrong first letter of
  // the title, or a count of 301 where 300 is the most. A table has exactly one size, so an extra
  // byte is refused just as a lost one is.
  tables[1].bytes.push_back(0);
  tables[2].bytes[0] = 'X';
  platform::storeLe16(&tables[3].bytes[22], 301);
  for (const auto& c : tables) {
    writeBytes(ctx_.tablePath, c.bytes);
    EXPECT_EQ(open_template_table(ctx_.tablePath, &table), kStatusFileRead) << c.what;
  }

  TemplateFile file;
  file.hlines.push_back({1, 2, 3, 1});
  file.fields.resize(1);
  const std::vector<std::uint8_t> valid = encode_template_file(file);
  // 31 bytes are one short of the header; the second file loses the last byte of its record.
  std::vector<std::vector<std::uint8_t>> files = {{valid.begin(), valid.begin() + 31},
                                                  {valid.begin(), valid.end() - 1}, valid, valid};
  platform::storeLe16(&files[2][6], 2);     // two records announced, one stored
  platform::storeLe16(&files[3][0], 1024);  // attribute longer than its buffer
  for (const auto& bytes : files) {
    TemplateFile out;
    EXPECT_EQ(decode_template_file(bytes, &out), kStatusFileRead);
  }
  TemplateFile out;
  // The unchanged bytes decode, so the refusals above come from the changes made and not from the
  // file they started from.
  EXPECT_EQ(decode_template_file(valid, &out), 1);

  // A table entry that is not a file number never names a file.
  writeTable({kSlotActive});
  ASSERT_EQ(open_template_table(ctx_.tablePath, &table), 1);
  std::strcpy(table.entries[0].data(), "../x");
  userfld* read = nullptr;
  KeisenPair readLines;
  EXPECT_EQ(read_template_file(&read, &readLines, 0, folder_, nullptr, table), kStatusFileRead);
}

// The dialogs rewrite one field of a template on disk by its position in
// the working template, which lives in the library's session and context.
class TemplateRewriteTest : public TemplateTableTest {
 protected:
  // The working template's list hangs on the session, so it has to be freed before the session is
  // replaced by a new one. Both objects are shared by the whole program and would otherwise carry
  // over into the next test.
  void TearDown() override {
    clear_working_template();
    templateSession() = TemplateSession{};
    templateContext() = TemplateContext{};
    TemplateTableTest::TearDown();
  }
};

// Only a position the file holds is written, and only that record changes.
TEST_F(TemplateRewriteTest, RewritingAFieldReplacesOnlyTheRecordAtItsPosition) {
  addField(10, 10, 500, 100, 1);
  addField(10, 200, 500, 300, 2);
  addH(100, 1100, 150);
  ctx_.attribute = "attr";
  ASSERT_EQ(register_template(ctx_, fields_, lines_, page_, kSlotActive), 1);
  // The rewrite takes no context of its own but uses the library's, so the test's context is
  // copied there and its current template set before the working template is loaded.
  templateContext() = ctx_;
  templateContext().current = 0;
  templateSession().operationMode = kModeModify;
  ASSERT_EQ(load_working_template(kModeModify), 1);
  // A third field in the working template, which the file does not hold.
  ASSERT_EQ(add_plain_fld(&templateSession().working, 10, 400, 500, 500), 1);
  const auto before = fileBytes(path("@N000000"));

  struct Case {
    int position;
    short status;
  };
  // Positions count from 1. 0, -1 and 4 lie outside the working template of three fields and leave
  // nothing to do. Position 3 exists there but not in the file, which holds two records, so the
  // file is refused. In no case may a byte of it change.
  const Case refused[] = {{0, kStatusNothing}, {-1, kStatusNothing}, {4, kStatusNothing}, {3, kStatusFileRead}};
  for (const Case& c : refused) {
    EXPECT_EQ(rewrite_template_field(c.position), c.status) << c.position;
    EXPECT_EQ(fileBytes(path("@N000000")), before) << c.position;
  }

  working_field_at(2)->params.setByte(ParamBlock::kDirection, 1);
  ASSERT_EQ(rewrite_template_field(2), kStatusDone);
  const auto after = fileBytes(path("@N000000"));
  ASSERT_EQ(after.size(), before.size());
  TemplateFileHeader header;
  ASSERT_EQ(decode_template_file_header(after, &header), TemplateHeaderStatus::Done);
  // The records start at 32 + 4 + 8 = 44, behind the attribute and the one line, so the second
  // lies from 914 up to 1784.
  const auto second = static_cast<std::ptrdiff_t>(header.fieldsAt() + kTemplateFieldBytes);
  const auto end = second + static_cast<std::ptrdiff_t>(kTemplateFieldBytes);
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + second, before.begin()));
  EXPECT_TRUE(std::equal(after.begin() + end, after.end(), before.begin() + end));
  TemplateFieldRecord record;
  ASSERT_EQ(decode_template_record(std::span(after).subspan(static_cast<std::size_t>(second), kTemplateFieldBytes),
                                   &record),
            kStatusDone);
  EXPECT_EQ(record.direction, 1);
  // The number shows that field 2 was written, and not another field's data at its place.
  EXPECT_EQ(record.number, 2);
}

TEST_F(TemplateTableTest, DeletedTemplateIsNotReadAndCurrentStays) {
  addField(10, 10, 50, 50, 1);
  ASSERT_EQ(register_template(ctx_, fields_, lines_, page_, kSlotActive), 1);
  ASSERT_EQ(register_template(ctx_, fields_, lines_, page_, kSlotActive), 1);
  EXPECT_EQ(ctx_.fileNumber, 1);
  TemplateTable table;
  ASSERT_EQ(open_template_table(ctx_.tablePath, &table), 1);
  // Only the slot byte is changed; the template's file stays on disk, so the refusal has to come
  // from the table.
  table.slotBytes[1] = kSlotDeleted;
  writeBytes(ctx_.tablePath, encode_template_table(table));
  ctx_.current = 0;
  userfld* read = nullptr;
  KeisenPair readLines;
  EXPECT_EQ(read_template_core(ctx_, 1, &read, &readLines, lines_, 70), kStatusFileRead);
  // Number 2 lies beyond the two templates counted and is refused with the same status as a
  // deleted one.
  EXPECT_EQ(read_template_core(ctx_, 2, &read, &readLines, lines_, 70), kStatusFileRead);
  EXPECT_EQ(ctx_.current, 0);
  EXPECT_EQ(read, nullptr);
  // Reading still works for the remaining template, which shows that the refusals left the context
  // usable.
  EXPECT_EQ(read_template_core(ctx_, 0, &read, &readLines, lines_, 70), 1);
  EXPECT_EQ(ctx_.current, 0);
  EXPECT_EQ(count_fld(read), 1);
  free_fld_list(&read);
  free_keisen_pair(&readLines);
}

TEST_F(TemplateTableTest, StepSkipsDeletedTemplatesBothWays) {
  writeTable({kSlotActive, kSlotDeleted, kSlotInactive, kSlotDeleted, kSlotActive, kSlotDeleted});
  struct Case {
    int current, direction, expected;
  };
  // Slots 0, 2 and 4 can be reached. From 2 forward, slot 3 is deleted and 4 is the result. From 4
  // forward only the deleted slot 5 is left, which gives -2, whereas from 5 forward or 0 backward
  // there is no slot at all, which gives -1. Direction 0 looks forward from the current slot: 1
  // gives 2. A current slot outside the table gives -2, and an unknown direction, such as 7, gives
  // -1.
  const Case cases[] = {
      {0, 1, 2},  {2, 1, 4},   {4, 1, -2},  {5, 1, -1},  {4, -1, 2}, {2, -1, 0},
      {0, -1, -1}, {1, 0, 2},  {5, 0, -2},  {6, 1, -2},  {-1, 0, -2}, {2, 7, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(step_template(folder_, c.current, c.direction), c.expected) << c.current << " " << c.direction;
  }
  int count = 0, registered = 0;
  TemplateTable table;
  ASSERT_EQ(open_template_table(ctx_.tablePath, &table), 1);
  EXPECT_EQ(count_registered_templates(&count, &registered, table), 1);
  EXPECT_EQ(count, 6);
  // Inactive templates count as registered; only the three deleted ones are left out.
  EXPECT_EQ(registered, 3);

  std::vector<int> messages;
  auto bytes = fileBytes(ctx_.tablePath);
  bytes[0] = 'X';
  writeBytes(ctx_.tablePath, bytes);
  // The damaged title makes the table unreadable. The caller gets a status and the callback
  // exactly one message.
  EXPECT_EQ(step_template(folder_, 0, 1, [&](int m) { messages.push_back(m); }), kStatusFileOpen);
  EXPECT_EQ(messages, std::vector<int>{kMsgTemplateOpen});
}

TEST_F(TemplateTableTest, NamesFileIsMadeOnFirstUseAndKeepsShiftJisNames) {
  writeTable({kSlotActive, kSlotDeleted, kSlotInactive});
  std::vector<TemplateName> names;
  // The result is the number of names listed, without the deleted slot, while the file gets a
  // record of 88 bytes for each of the three slots. The list is therefore not indexed by slot: its
  // second name belongs to template 2.
  ASSERT_EQ(read_template_names(folder_, &names), 2);
  EXPECT_EQ(fileBytes(path("template.tnm")).size(), 3u * 88);
  EXPECT_EQ(names[1].number, 2);
  EXPECT_EQ(platform::fromCp932(names[1].name), "管理番号2のﾃﾝﾌﾟﾚｰﾄ*");

  // The names are handed over and stored as CP932 bytes, so the comparison below is made on these
  // bytes and not on UTF-8.
  const std::string name = platform::toCp932("請求書").value();
  ASSERT_EQ(write_template_name(folder_, name, 2, 1), 1);
  std::string back;
  // The return value is the flag written with the name, 1 here.
  EXPECT_EQ(read_template_name(folder_, 2, &back), 1);
  EXPECT_EQ(back, name);
  back = "kept";
  EXPECT_EQ(read_template_name(folder_, 5, &back), 0);  // beyond the file: flag 0, name left
  EXPECT_EQ(back, "kept");

  // Writing into a folder without a names file fills the records before it.
  QTemporaryDir other;
  const std::string o = other.path().toStdString();
  // Without a names file the result is -1, which differs from the 0 given for a record beyond the
  // end of an existing one.
  EXPECT_EQ(read_template_name(o, 0, &back), -1);
  ASSERT_EQ(write_template_name(o, name, 2, 0), 1);
  // Writing record 2 also had to create records 0 and 1, since a record is found by its position.
  // They get flag 0 and a default name.
  EXPECT_EQ(read_template_name(o, 1, &back), 0);
  EXPECT_EQ(platform::fromCp932(back), "テンプレート 1");
}

// A registration stopped after the table counts the new template and before
// its name is written: the names file is a record short, and the templates
// named before keep their names.
TEST_F(TemplateTableTest, ANamesFileShortOfTheNewestRecordsKeepsTheOtherNames) {
  writeTable({kSlotActive, kSlotActive});
  const std::string name = platform::toCp932("請求書").value();
  // Only record 0 is written although the table counts two templates, so the file is already one
  // record short, and two once the table counts three.
  ASSERT_EQ(write_template_name(folder_, name, 0, 0), 1);
  ASSERT_EQ(fileBytes(path("template.tnm")).size(), 88u);
  writeTable({kSlotActive, kSlotActive, kSlotActive});
  std::vector<TemplateName> names;
  // All three templates are listed: the stored name is kept, and the records the file lacks get
  // default names.
  ASSERT_EQ(read_template_names(folder_, &names), 3);
  EXPECT_EQ(names[0].name, name);
  EXPECT_EQ(names[2].number, 2);
  EXPECT_EQ(platform::fromCp932(names[2].name), "管理番号2のﾃﾝﾌﾟﾚｰﾄ*");
}

TEST_F(TemplateTableTest, CopiesTakeFieldsAndValidLines) {
  addField(10, 20, 30, 40, 1);
  fields_->next->params.setByte(7, 1);
  // Number and sub-number are changed after adding, since a plain field does not carry a row and
  // column by itself.
  fields_->next->number = 2;
  fields_->next->subNumber = 3;
  add_plain_fld(&fields_->next->children, 11, 21, 29, 39);
  addH(0, 1000, 50);
  addH(0, 10, 60);  // too short to count
  addV(5, 0, 900);
  userfld* copy = nullptr;
  EXPECT_EQ(copy_fld_list(nullptr, &copy), -1);
  ASSERT_EQ(copy_fld_list(fields_, &copy), 1);
  EXPECT_EQ(copy->next->right, 30);
  EXPECT_EQ(copy->next->params.byte(7), 1);
  EXPECT_EQ(copy->next->number, 2);  // a cell keeps its row and column
  EXPECT_EQ(copy->next->subNumber, 3);
  EXPECT_EQ(copy->next->children->next->left, 11);
  // The children have to be copied as a list of their own. If both fields shared it, freeing the
  // copy would free the original's children too.
  EXPECT_NE(copy->next->children, fields_->next->children);
  free_fld_list(&copy);
  KeisenPair pair;
  addH(0, 999, 5);
  copy_keisen_lists(&lines_, &pair);  // something to replace
  // The call reports success as 0 and replaces what the pair held. Of the three horizontal lines,
  // those of 1001 and 1000 pixels are taken and the one of 11 is dropped.
  ASSERT_EQ(copy_valid_lines(lines_.horizontal, lines_.vertical, &pair), 0);
  EXPECT_EQ(count_hlines(pair.horizontal), 2);
  EXPECT_EQ(count_vlines(pair.vertical), 1);
  free_keisen_pair(&pair);
}

// An old table (no title, "@@" files of 16-bit or 32-bit records).
class TemplateConversionTest : public TemplateTableTest {
 protected:
  void writeOldTable(int count) {
    // Without the 20-byte title each part lies 20 bytes earlier than in the current table: slot
    // bytes at 128, features at 428, entries at 7028, 11828 bytes in all.
    std::vector<std::uint8_t> t(11828, 0);
    platform::storeLe16(&t[0], 300);
    platform::storeLe16(&t[2], static_cast<std::uint16_t>(count));
    for (int s = 0; s < count; ++s) {
      t[128 + static_cast<std::size_t>(s)] = 1;
      // Feature 0 is 10 plus the slot, so that a feature moved to the wrong slot during conversion
      // would be noticed.
      platform::storeLe16(&t[428 + static_cast<std::size_t>(s) * 2], static_cast<std::uint16_t>(10 + s));
      std::snprintf(reinterpret_cast<char*>(&t[7028 + 16 * static_cast<std::size_t>(s)]), 16, "%06d", s);
    }
    writeBytes(ctx_.tablePath, t);
  }
  // One record, a line, an attribute and a character-kind block tail.
  void writeOldFile(int slot, std::size_t recordBytes, int blockCount) {
    const bool wide = recordBytes == 875;
    std::vector<std::uint8_t> f(32, 0);
    // Two attribute bytes, one horizontal line and one record; the vertical lines stay at 0. The
    // ten bytes inserted below are the attribute and the line's four words.
    platform::storeLe16(&f[0], 2);
    platform::storeLe16(&f[2], 1);
    platform::storeLe16(&f[6], 1);
    f.insert(f.end(), {'a', 'b', 5, 0, 9, 0, 7, 0, 1, 0});
    std::vector<std::uint8_t> r(recordBytes, 0);
    // Only the coordinates differ in width between the two old forms. 875 - 467 = 408 is two bytes
    // more for each of 204 coordinates: four of the field itself and four for each of 50 blocks.
    // The tail behind them has the same layout in both.
    const std::size_t c = wide ? 4 : 2;
    platform::storeLe16(&r[0], 100);
    // The bottom edge. In the wide form only the low word is set, so it reads as -3 only if the
    // converter takes that word as a signed 16-bit value.
    platform::storeLe16(&r[c * 3], static_cast<std::uint16_t>(-3));
    if (wide) platform::storeLe16(&r[2], 0x7777);  // high word of x1: dropped
    platform::storeLe16(&r[c * 4], 44);              // first block's left
    namespace old = old_template_record;
    const std::size_t tail = old::kCoordinates * c;
    platform::storeLe16(&r[tail + old::kBlockCount], static_cast<std::uint16_t>(blockCount));
    platform::storeLe16(&r[tail + old::kNumber], 7);
    r[tail + old::at(template_record::kLeadingBytes)] = 0xA0;  // parameter byte 0
    r[tail + old::at(template_record::kDirection)] = 1;
    r[tail + old::kCharKindMaskLow] = 0x3C;
    r[tail + old::kCharKindMaskLow + 1] = 0xFF;  // not carried over
    f.insert(f.end(), r.begin(), r.end());
    // Seven bytes stand for the character-kind blocks; the last one, 0x42, is looked for at the
    // end of the converted file.
    f.insert(f.end(), {0, 0, 1, 0, 1, 0, 0x42});
    char name[16];
    std::snprintf(name, sizeof name, "@@%06d", slot);
    writeBytes(path(name), f);
  }
  // The one record of a converted file written by writeOldFile (behind its
  // 2-byte attribute and one line).
  static TemplateFieldRecord convertedRecord(const std::vector<std::uint8_t>& file) {
    // The record starts at 32 + 2 + 8 = 42. An ASSERT cannot be used in a function that returns a
    // value, so a failure is only noted and the record is returned all the same.
    TemplateFieldRecord r;
    EXPECT_EQ(decode_template_record(std::span(file).subspan(kTemplateFileHeaderBytes + 2 + 8, kTemplateFieldBytes), &r),
              1);
    return r;
  }
};

TEST_F(TemplateConversionTest, OldTableOfSixteenBitRecordsConverts) {
  writeOldTable(3);
  // The second file announces 60 blocks, more than the 50 a record holds, to see the count
  // limited.
  for (int s = 0; s < 3; ++s) writeOldFile(s, 467, s == 1 ? 60 : 2);
  bool asked = false;
  // The callback gets the folder and chooses the record form, 1 for 16-bit and 2 for 32-bit ones.
  // Returning true lets the conversion go ahead.
  const short result = check_template_table(folder_, [&](const std::string& f, int* mode) {
    asked = f == folder_;
    *mode = 1;
    return true;
  });
  EXPECT_TRUE(asked);
  EXPECT_EQ(result, 0);
  const auto t = fileBytes(ctx_.tablePath);
  ASSERT_EQ(t.size(), 11848u);
  EXPECT_EQ(std::memcmp(t.data(), "layout 35", 10), 0);
  EXPECT_EQ(word(t, 22), 3);
  // Feature 0 of slot 2, a word at 448 + 2 * 2, is still the 12 that the old table held for it.
  EXPECT_EQ(word(t, 448 + 4), 12);
  // The old table is kept under another name, and the old template files stay beside the new ones.
  EXPECT_EQ(fileBytes(path("lumOld.tbl")).size(), 11828u);
  EXPECT_TRUE(exists(path("@@000000")));

  const auto f = fileBytes(path("@N000001"));
  ASSERT_EQ(f.size(), 32u + 2 + 8 + 870 + 7);
  const TemplateFieldRecord r = convertedRecord(f);
  EXPECT_EQ(r.rect.left, 100);
  EXPECT_EQ(r.rect.bottom, -3);
  EXPECT_EQ(r.blocks[0].left, 44);
  EXPECT_EQ(r.blockCount, 50);  // 60 blocks announced
  EXPECT_EQ(r.number, 7);
  EXPECT_EQ(r.leading[0], 0xA0);
  EXPECT_EQ(r.direction, 1);
  EXPECT_EQ(r.charKindMask, 0x3C);
  EXPECT_EQ(f.back(), 0x42);  // the character-kind blocks follow unchanged
  // The converted table is now accepted as it is, so the check succeeds although it is given no
  // callback to ask.
  EXPECT_EQ(check_template_table(folder_, {}), 0);
}

TEST_F(TemplateConversionTest, ThirtyTwoBitRecordsTakeTheLowWords) {
  writeOldTable(1);
  writeOldFile(0, 875, 3);
  // Called directly with mode 2, without the check and its question in front of it.
  ASSERT_EQ(convert_template_table(2, folder_), 0);
  const auto f = fileBytes(path("@N000000"));
  ASSERT_EQ(f.size(), 32u + 2 + 8 + 870 + 7);
  const TemplateFieldRecord r = convertedRecord(f);
  // The high word 0x7777 is left out; only the low word, 100, arrives in the 16-bit record.
  EXPECT_EQ(r.rect.left, 100);
  EXPECT_EQ(r.rect.bottom, -3);
  EXPECT_EQ(r.blockCount, 3);
  EXPECT_EQ(r.charKindMask, 0x3C);
}

TEST_F(TemplateConversionTest, DeclinedOrFailedConversionIsNotReportedUsable) {
  writeOldTable(2);
  // The table counts two templates but only the first gets its file, which makes the second one
  // fail further down.
  writeOldFile(0, 467, 1);
  // A declined conversion returns 1, not the 0 of a usable table, and nothing has been renamed, so
  // the same folder can be converted below.
  EXPECT_EQ(check_template_table(folder_, [](const std::string&, int*) { return false; }), 1);
  EXPECT_FALSE(exists(path("lumOld.tbl")));
  // The second "@@" file is missing: the others convert, the result says so.
  const short result = check_template_table(folder_, [](const std::string&, int* mode) {
    *mode = 1;
    return true;
  });
  // One file that cannot be opened does not stop the others from being converted, but the result
  // must not be 0, because the table still counts a template without a file.
  EXPECT_EQ(result, kStatusFileOpen);
  EXPECT_TRUE(exists(path("@N000000")));
  EXPECT_EQ(check_template_table(folder_ + "/none", {}), kStatusFileOpen);
}

}  // namespace
