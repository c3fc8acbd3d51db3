// The header of the per-template files: the codec's round trip over named
// cases and the three record forms, where its counts place the parts, and
// its refusal of files too short for their header or for what it counts.
// The bytes themselves are pinned by the golden file (template_field_test).
#include "layout/template_file_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

using namespace layout;

constexpr std::uint16_t kMaxCount = std::numeric_limits<std::uint16_t>::max();

// The header followed by exactly the parts it counts, zero-filled, so that
// a read past the end is a fault the sanitizer build reports.
std::vector<std::uint8_t> fileOf(const TemplateFileHeader& header, TemplateRecordKind kind, std::ptrdiff_t extra = 0) {
  const auto head = encode_template_file_header(header);
  // The size runs to where the character blocks would begin, so a file with extra 0 ends on the
  // last byte its counts cover. A negative extra cuts into the last part, and a positive one adds
  // bytes behind it.
  const auto size = static_cast<std::ptrdiff_t>(header.charBlocksAt(kind)) + extra;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size), 0);
  // An empty header with extra -1 gives 31 bytes, fewer than the encoded header has, so the copy
  // stops at the shorter of the two.
  std::copy_n(head.begin(), std::min(head.size(), bytes.size()), bytes.begin());
  return bytes;
}

struct HeaderCase {
  const char* name;
  TemplateFileHeader header;
};

class TemplateFileHeaderRoundTrip : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(TemplateFileHeaderRoundTrip, DecodesToWhatWasEncodedForEveryRecordForm) {
  const TemplateFileHeader& header = GetParam().header;
  const auto head = encode_template_file_header(header);
  // The encoder has to write zeros behind the counts, because decoding does not look at those
  // bytes and would not show a difference.
  EXPECT_TRUE(std::all_of(head.begin() + template_file_header::kReserved, head.end(), [](auto b) { return b == 0; }));
  for (const auto kind : {TemplateRecordKind::Current, TemplateRecordKind::Old16, TemplateRecordKind::Old32}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TemplateFileHeader back;
    // The file ends exactly where its counted parts end, so this also requires the decoder to
    // accept a file without a single spare byte, for each record size.
    ASSERT_EQ(decode_template_file_header(fileOf(header, kind), &back, kind), TemplateHeaderStatus::Done);
    EXPECT_EQ(back, header);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Headers, TemplateFileHeaderRoundTrip,
    ::testing::Values(HeaderCase{"Empty", {}}, HeaderCase{"EveryCountDistinct", {5, 1, 2, 3}},
                      HeaderCase{"OnlyAnAttribute", {1023, 0, 0, 0}}, HeaderCase{"OnlyRecords", {0, 0, 0, 2}},
                      // Both bytes of every word, the high bit of one.
                      HeaderCase{"WordsBeyondOneByte", {0x8001, 0x0102, 0x0201, 0x01FF}}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(TemplateFileHeader, PartsFollowEachOtherInTheirOrder) {
  // The counts are 5 attribute bytes, 1 horizontal line, 2 vertical lines and 3 records. With 8
  // bytes a line the parts start at 32, 37, 45 and 61, and the blocks follow at 61 + 2610 = 2671
  // for current records. As the counts all differ, swapping two of them would move an offset.
  const TemplateFileHeader h{5, 1, 2, 3};
  EXPECT_EQ(h.attributeAt(), 32u);
  EXPECT_EQ(h.horizontalLinesAt(), 32u + 5);
  EXPECT_EQ(h.verticalLinesAt(), 32u + 5 + 8);
  EXPECT_EQ(h.fieldsAt(), 32u + 5 + 8 + 16);
  EXPECT_EQ(h.charBlocksAt(), 32u + 5 + 8 + 16 + 3 * 870);
  EXPECT_EQ(h.charBlocksAt(TemplateRecordKind::Old16), 32u + 5 + 8 + 16 + 3 * 467);
  EXPECT_EQ(h.charBlocksAt(TemplateRecordKind::Old32), 32u + 5 + 8 + 16 + 3 * 875);
  // The furthest a header can place its blocks, without a word overflowing.
  const TemplateFileHeader most{kMaxCount, kMaxCount, kMaxCount, kMaxCount};
  // This comes to 58,457,252, far beyond 16 bits, so the offsets have to be summed in a wider type
  // than the counts are stored in.
  EXPECT_EQ(most.charBlocksAt(TemplateRecordKind::Old32), 32u + 65535u * (1 + 8 + 8 + 875));
}

TEST(TemplateFileHeader, FilesShorterThanTheirHeaderSaysAreRefusedAndLeaveTheHeader) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    TemplateRecordKind kind;
    TemplateHeaderStatus status;
  };
  const auto kCurrent = TemplateRecordKind::Current;
  // With no parts counted this is the bare 32-byte header, so the fill below touches nothing but
  // the reserved bytes.
  std::vector<std::uint8_t> reservedSet = fileOf({}, kCurrent);
  std::fill(reservedSet.begin() + template_file_header::kReserved, reservedSet.end(), 0xFF);
  // Short means that the counts themselves cannot be read, PastEnd that they can but reach beyond
  // the file. Eight zero bytes therefore give PastEnd: the counts are there, but the 32-byte
  // header is not. The mixed forms fail by size alone: two current records end at 32 + 1740 =
  // 1772, while two of 875 bytes would need 1782.
  const Case cases[] = {
      {"empty file", {}, kCurrent, TemplateHeaderStatus::Short},
      {"counts cut short", std::vector<std::uint8_t>(7, 0), kCurrent, TemplateHeaderStatus::Short},
      {"counts without the reserved bytes", std::vector<std::uint8_t>(8, 0), kCurrent, TemplateHeaderStatus::PastEnd},
      {"header a byte short", fileOf({}, kCurrent, -1), kCurrent, TemplateHeaderStatus::PastEnd},
      {"attribute cut short", fileOf({5, 0, 0, 0}, kCurrent, -1), kCurrent, TemplateHeaderStatus::PastEnd},
      {"last vertical line cut short", fileOf({0, 1, 2, 0}, kCurrent, -1), kCurrent, TemplateHeaderStatus::PastEnd},
      {"last record cut short", fileOf({0, 0, 0, 2}, kCurrent, -1), kCurrent, TemplateHeaderStatus::PastEnd},
      {"current records read as 32-bit ones", fileOf({0, 0, 0, 2}, kCurrent), TemplateRecordKind::Old32,
       TemplateHeaderStatus::PastEnd},
      {"16-bit records read as current ones", fileOf({0, 0, 0, 1}, TemplateRecordKind::Old16), kCurrent,
       TemplateHeaderStatus::PastEnd},
      {"large counts, a byte short", fileOf({0x8001, 0x0102, 0x0201, 0x01FF}, kCurrent, -1), kCurrent,
       TemplateHeaderStatus::PastEnd},
      {"exactly the counted parts", fileOf({5, 1, 2, 3}, kCurrent), kCurrent, TemplateHeaderStatus::Done},
      {"blocks after the records", fileOf({5, 1, 2, 3}, kCurrent, 7), kCurrent, TemplateHeaderStatus::Done},
      {"reserved bytes are not read", reservedSet, kCurrent, TemplateHeaderStatus::Done},
  };
  // Four different non-zero counts, so that a refused decode that writes even one of them is
  // noticed.
  const TemplateFileHeader before{9, 8, 7, 6};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemplateFileHeader header = before;
    EXPECT_EQ(decode_template_file_header(c.bytes, &header, c.kind), c.status);
    if (c.status != TemplateHeaderStatus::Done) {
      EXPECT_EQ(header, before);
    }
  }
  // Starting from non-zero counts shows that a successful decode overwrites each of them, here
  // with zero. The call also leaves out the record kind and so uses the default.
  TemplateFileHeader header = before;
  ASSERT_EQ(decode_template_file_header(reservedSet, &header), TemplateHeaderStatus::Done);
  EXPECT_EQ(header, TemplateFileHeader{});
}

}  // namespace
