// The field record of a per-template file ("@N" files): its 870 bytes, and
// the 467- and 875-byte records of earlier versions, declared in one place.
//
//   record          TemplateRect, TemplateFieldRecord (usedBlocks, usedChildren)
//   byte codec      encode_template_record, decode_template_record
//   sizes           template_record_bytes, kTemplateFieldBytes
//
// Method: a record is a fixed little-endian image without gaps, so its
// layout is a list of offsets (template_record::k*, each with its meaning)
// that the encoder and the decoder both read; nothing else in the library
// knows a position inside a record.  TemplateFieldRecord holds every value
// the record stores as it is stored: all fifty slots of both rectangle lists
// and the counts as written.  That way a record converted from an earlier
// version keeps its bytes (slots beyond the count included), the round trip
// decode(encode(r)) == r holds for any value, and the rule for how many
// slots count is the readers' (usedBlocks, usedChildren), stated once.
//
// Decoding takes exactly one record's bytes and answers kStatusFileRead for
// any other size, so a truncated file is never read past its end; within a
// record every value is acceptable.  The reserved bytes at the end are
// written as zeros and not read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace layout {

inline constexpr std::size_t kTemplateFieldBytes = 870;
using TemplateFieldEntry = std::array<std::uint8_t, kTemplateFieldBytes>;

// Field records of the per-template files of earlier versions.
enum class TemplateRecordKind { Current, Old16, Old32 };
inline constexpr std::size_t kOldRecordBytes16 = 467;
inline constexpr std::size_t kOldRecordBytes32 = 875;

// Positions inside the current record, in bytes from its start.  Words are
// 16-bit little-endian; a rectangle is four words: left, top, right, bottom.
namespace template_record {
inline constexpr int kRectSlots = 50;              // slots of each rectangle list
inline constexpr std::size_t kRectBytes = 8;
inline constexpr std::size_t kFieldRect = 0;       // the field's rectangle
inline constexpr std::size_t kBlockRects = 8;      // 50 character-block rectangles
inline constexpr std::size_t kBlockCount = 408;    // word: block slots in use
inline constexpr std::size_t kChildRects = 410;    // 50 child rectangles (a user region's sub-rectangles)
inline constexpr std::size_t kChildCount = 810;    // word: child slots in use
inline constexpr std::size_t kNumber = 812;        // word: field number (a table cell's row)
inline constexpr std::size_t kSubNumber = 814;     // word: sub-number (a table cell's column)
// The settings, each a copy of a position of the field's parameter block.
inline constexpr std::size_t kLanguage = 816;      // word: parameter word 5 (1 = Latin text)
inline constexpr std::size_t kTiers = 818;         // word: parameter word 18
inline constexpr std::size_t kLeadingBytes = 820;  // 5 bytes: parameter bytes 0-4 (3 = the form)
inline constexpr std::size_t kDirection = 825;     // parameter byte 7
inline constexpr std::size_t kFieldKind = 826;     // parameter byte 8
inline constexpr std::size_t kOptionBytes = 827;   // 8 bytes: parameter bytes 10-17 (margins, rules,
                                                   // blank output, single block, character blocks)
inline constexpr std::size_t kLineEnds = 835;      // parameter byte 22
inline constexpr std::size_t kCharKindMask = 836;  // word: parameter word 24
inline constexpr std::size_t kByte9 = 838;         // parameter byte 9
inline constexpr std::size_t kByte20 = 839;        // parameter byte 20
inline constexpr std::size_t kByte21 = 840;        // parameter byte 21
inline constexpr std::size_t kReserved = 841;      // zeros up to the end

static_assert(kBlockRects + kRectSlots * kRectBytes == kBlockCount);
static_assert(kChildRects + kRectSlots * kRectBytes == kChildCount);
static_assert(kReserved <= kTemplateFieldBytes);
}  // namespace template_record

// The records of earlier versions: the field's rectangle and the fifty block
// rectangles as 204 coordinates of 2 (Old16) or 4 bytes (Old32: the low word
// is the coordinate), then a tail: the block count, and from kNumber on the
// same run of values as the current record's from its kNumber on, up to the
// low byte of the character-kind mask.  They kept no children.
namespace old_template_record {
inline constexpr std::size_t kCoordinates = 204;
// Positions from the start of the tail.
inline constexpr std::size_t kBlockCount = 0;  // unsigned word; above 50 reads as 50
inline constexpr std::size_t kNumber = 2;
// Where a value of the current record (template_record::kNumber up to the
// low byte of kCharKindMask) lies in the tail.
constexpr std::size_t at(std::size_t currentOffset) { return kNumber + (currentOffset - template_record::kNumber); }
inline constexpr std::size_t kCharKindMaskLow = at(template_record::kCharKindMask);  // the run's last byte

static_assert(kCoordinates * 2 + kCharKindMaskLow < kOldRecordBytes16);
static_assert(kCoordinates * 4 + kCharKindMaskLow < kOldRecordBytes32);
}  // namespace old_template_record

struct TemplateRect {
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const TemplateRect&) const = default;
};

struct TemplateFieldRecord {
  TemplateRect rect;
  std::array<TemplateRect, template_record::kRectSlots> blocks{};
  std::int16_t blockCount = 0;  // as stored; see usedBlocks
  std::array<TemplateRect, template_record::kRectSlots> children{};
  std::int16_t childCount = 0;  // as stored; see usedChildren
  std::int16_t number = 0;
  std::int16_t subNumber = 0;
  // Settings, named by their parameter-block positions (template_record).
  std::int16_t language = 0;
  std::int16_t tiers = 0;
  std::array<std::uint8_t, 5> leading{};
  std::uint8_t direction = 0;
  std::uint8_t fieldKind = 0;
  std::array<std::uint8_t, 8> options{};
  std::uint8_t lineEnds = 0;
  std::int16_t charKindMask = 0;
  std::uint8_t byte9 = 0;
  std::uint8_t byte20 = 0;
  std::uint8_t byte21 = 0;

  // The slots a reader takes: the block count up to fifty (none when it is
  // negative); the child count only when it is 1 to 50, otherwise none.
  int usedBlocks() const;
  int usedChildren() const;

  bool operator==(const TemplateFieldRecord&) const = default;
};

// The size of one record of that kind.
std::size_t template_record_bytes(TemplateRecordKind kind);

// The record's 870 bytes.
TemplateFieldEntry encode_template_record(const TemplateFieldRecord& record);

// Reads one record of the given kind: 1, or -123 when `bytes` is not exactly
// template_record_bytes(kind) long (the record is then left as it was).
// An earlier record reads as the current one it converts to.
short decode_template_record(std::span<const std::uint8_t> bytes, TemplateFieldRecord* record,
                             TemplateRecordKind kind = TemplateRecordKind::Current);

}  // namespace layout
