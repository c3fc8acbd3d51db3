// Bytes of a per-template file's field record; see template_record_codec.h.
//
//   TemplateFieldRecord::usedBlocks, usedChildren
//   template_record_bytes
//   encode_template_record
//   decode_template_record   (current, and the two earlier forms)
//
// Every access goes through the offset constants; reads are bounds-checked
// by the size check at the top of decode_template_record, since a record
// has a fixed size.
#include "layout/template_record_codec.h"

#include "layout/layout_status.h"
#include "platform/byte_order.h"

#include <algorithm>
#include <cstring>

namespace layout {

namespace {

namespace rec = template_record;
namespace old = old_template_record;

std::int16_t word(const std::uint8_t* at) { return static_cast<std::int16_t>(platform::loadLe16(at)); }
void putWord(std::uint8_t* at, std::int16_t v) { platform::storeLe16(at, static_cast<std::uint16_t>(v)); }

TemplateRect rectAt(const std::uint8_t* at, std::size_t coordinateBytes) {
  return {word(at), word(at + coordinateBytes), word(at + 2 * coordinateBytes), word(at + 3 * coordinateBytes)};
}

void putRect(std::uint8_t* at, const TemplateRect& r) {
  putWord(at, r.left);
  putWord(at + 2, r.top);
  putWord(at + 4, r.right);
  putWord(at + 6, r.bottom);
}

template <std::size_t N>
void copyOut(std::uint8_t* at, const std::array<std::uint8_t, N>& bytes) {
  std::memcpy(at, bytes.data(), N);
}

template <std::size_t N>
void copyIn(std::array<std::uint8_t, N>& bytes, const std::uint8_t* at) {
  std::memcpy(bytes.data(), at, N);
}

// Number, sub-number and the settings up to the line ends, from `run`: the
// record's bytes from kNumber on, which the earlier tails hold alike.
void decodeRun(const std::uint8_t* run, TemplateFieldRecord& r) {
  auto at = [run](std::size_t offset) { return run + (offset - rec::kNumber); };
  r.number = word(at(rec::kNumber));
  r.subNumber = word(at(rec::kSubNumber));
  r.language = word(at(rec::kLanguage));
  r.tiers = word(at(rec::kTiers));
  copyIn(r.leading, at(rec::kLeadingBytes));
  r.direction = *at(rec::kDirection);
  r.fieldKind = *at(rec::kFieldKind);
  copyIn(r.options, at(rec::kOptionBytes));
  r.lineEnds = *at(rec::kLineEnds);
}

void decodeCurrent(const std::uint8_t* b, TemplateFieldRecord& r) {
  r.rect = rectAt(b + rec::kFieldRect, 2);
  for (std::size_t i = 0; i < r.blocks.size(); ++i) r.blocks[i] = rectAt(b + rec::kBlockRects + rec::kRectBytes * i, 2);
  r.blockCount = word(b + rec::kBlockCount);
  for (std::size_t i = 0; i < r.children.size(); ++i) {
    r.children[i] = rectAt(b + rec::kChildRects + rec::kRectBytes * i, 2);
  }
  r.childCount = word(b + rec::kChildCount);
  decodeRun(b + rec::kNumber, r);
  r.charKindMask = word(b + rec::kCharKindMask);
  r.byte9 = b[rec::kByte9];
  r.byte20 = b[rec::kByte20];
  r.byte21 = b[rec::kByte21];
}

// An earlier record as the current record it converts to: its coordinates
// (the low words of the 32-bit form), its block count up to fifty, and the
// tail's settings; no children, and the settings it did not have are 0.
void decodeOld(const std::uint8_t* b, std::size_t coordinateBytes, TemplateFieldRecord& r) {
  r = TemplateFieldRecord{};
  r.rect = rectAt(b, coordinateBytes);
  for (std::size_t i = 0; i < r.blocks.size(); ++i) r.blocks[i] = rectAt(b + coordinateBytes * 4 * (i + 1), coordinateBytes);
  const std::uint8_t* tail = b + old::kCoordinates * coordinateBytes;
  r.blockCount = static_cast<std::int16_t>(
      std::min<std::uint16_t>(platform::loadLe16(tail + old::kBlockCount), rec::kRectSlots));
  decodeRun(tail + old::kNumber, r);
  r.charKindMask = tail[old::kCharKindMaskLow];
}

}  // namespace

int TemplateFieldRecord::usedBlocks() const { return std::clamp<int>(blockCount, 0, rec::kRectSlots); }

int TemplateFieldRecord::usedChildren() const {
  return childCount >= 1 && childCount <= rec::kRectSlots ? childCount : 0;
}

std::size_t template_record_bytes(TemplateRecordKind kind) {
  switch (kind) {
    case TemplateRecordKind::Old16:
      return kOldRecordBytes16;
    case TemplateRecordKind::Old32:
      return kOldRecordBytes32;
    case TemplateRecordKind::Current:
      break;
  }
  return kTemplateFieldBytes;
}

TemplateFieldEntry encode_template_record(const TemplateFieldRecord& r) {
  TemplateFieldEntry e{};
  std::uint8_t* b = e.data();
  putRect(b + rec::kFieldRect, r.rect);
  for (std::size_t i = 0; i < r.blocks.size(); ++i) putRect(b + rec::kBlockRects + rec::kRectBytes * i, r.blocks[i]);
  putWord(b + rec::kBlockCount, r.blockCount);
  for (std::size_t i = 0; i < r.children.size(); ++i) putRect(b + rec::kChildRects + rec::kRectBytes * i, r.children[i]);
  putWord(b + rec::kChildCount, r.childCount);
  putWord(b + rec::kNumber, r.number);
  putWord(b + rec::kSubNumber, r.subNumber);
  putWord(b + rec::kLanguage, r.language);
  putWord(b + rec::kTiers, r.tiers);
  copyOut(b + rec::kLeadingBytes, r.leading);
  b[rec::kDirection] = r.direction;
  b[rec::kFieldKind] = r.fieldKind;
  copyOut(b + rec::kOptionBytes, r.options);
  b[rec::kLineEnds] = r.lineEnds;
  putWord(b + rec::kCharKindMask, r.charKindMask);
  b[rec::kByte9] = r.byte9;
  b[rec::kByte20] = r.byte20;
  b[rec::kByte21] = r.byte21;
  return e;
}

short decode_template_record(std::span<const std::uint8_t> bytes, TemplateFieldRecord* record,
                             TemplateRecordKind kind) {
  if (bytes.size() != template_record_bytes(kind)) return kStatusFileRead;
  TemplateFieldRecord r;
  switch (kind) {
    case TemplateRecordKind::Current:
      decodeCurrent(bytes.data(), r);
      break;
    case TemplateRecordKind::Old16:
      decodeOld(bytes.data(), 2, r);
      break;
    case TemplateRecordKind::Old32:
      decodeOld(bytes.data(), 4, r);
      break;
  }
  *record = r;
  return kStatusDone;
}

}  // namespace layout
