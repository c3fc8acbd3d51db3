// Byte layouts of the template files, their bounded reading and their
// replacing writes; see template_table.h.  Nothing here touches the record
// pools, so the readers can be fuzzed on their own.
//
// template.tbl (11 848 bytes): title (20), capacity (22), count (24),
// reserved to 148, slot bytes (148), eleven arrays of 300 words (448),
// 300 entries of 16 bytes (7048).  The table of earlier versions is the same
// without the 20-byte title.
//
// "@N" file: the header (template_file_header.h), the attribute, the lines
// (8 bytes each), the field records (template_record_codec.h), the
// character-kind blocks to the end.
#include "layout/template_table.h"

#include "layout/layout_status.h"
#include "platform/byte_order.h"

#include <algorithm>
#include <cstring>

namespace layout {

namespace {

// Offsets in the current table, with its title; encoder and decoder share them, so a change here
// moves both. Each block starts where the last ends: 148 + 300 slot bytes = 448, and 448 + 11 *
// 300 * 2 = 7048. The old table has the same blocks 20 bytes earlier, which decodeTableBody
// reaches through its shift.
constexpr std::size_t kCapacityAt = 20;
constexpr std::size_t kCountAt = 22;
constexpr std::size_t kSlotsAt = 148;
constexpr std::size_t kFeaturesAt = 448;
constexpr std::size_t kEntriesAt = 7048;

using platform::loadLe16;
using platform::storeLe16;

// The cast restores the sign, so stored 0xFFFF reads as -1.
std::int16_t s16(const std::uint8_t* p) { return static_cast<std::int16_t>(loadLe16(p)); }

// Writes the four words in the order getLine reads them; the casts keep the bits, so negative
// coordinates survive the round trip.
void putLine(std::uint8_t* b, const TemplateLine& l) {
  storeLe16(b, static_cast<std::uint16_t>(l.a));
  storeLe16(b + 2, static_cast<std::uint16_t>(l.b));
  storeLe16(b + 4, static_cast<std::uint16_t>(l.c));
  storeLe16(b + 6, static_cast<std::uint16_t>(l.valid));
}

TemplateLine getLine(const std::uint8_t* p) { return {s16(p), s16(p + 2), s16(p + 4), s16(p + 6)}; }

// Fills the table from bytes laid out like the current table shifted by
// `shift` (0 for the current table, -20 for the old one); `size` bytes exist.
short decodeTableBody(std::span<const std::uint8_t> bytes, std::ptrdiff_t shift, TemplateTable* table) {
  // The sum is signed because the shift may be negative. The lowest offset used is 20, so a shift
  // of -20 gives 0 and never wraps.
  auto at = [&](std::size_t offset) { return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(offset) + shift); };
  // Filled aside and copied out only at the end, so a refused table leaves the caller's untouched.
  TemplateTable t;
  // Everything before the slot bytes must exist (148 bytes, or 128 in the old table), which makes
  // the two direct reads below stay in range.
  if (bytes.size() < at(kSlotsAt)) return kStatusFileRead;
  const std::uint16_t capacity = loadLe16(&bytes[at(kCapacityAt)]);
  const std::uint16_t count = loadLe16(&bytes[at(kCountAt)]);
  // The capacity must match exactly because it is the stride of the feature arrays. A count of 300
  // is a full table and passes.
  if (capacity != kTemplateCapacity || count > kTemplateCapacity) return kStatusFileRead;
  t.count = count;
  // Bytes past the end read as 0, which is what lets a short old table load; a missing slot byte
  // thus equals kSlotInactive.
  auto byteAt = [&](std::size_t offset) -> std::uint8_t { return offset < bytes.size() ? bytes[offset] : 0; };
  // The signed cast matters: stored 0xFE must become -2 to compare equal to kSlotDeleted.
  for (int s = 0; s < kTemplateCapacity; ++s) t.slotBytes[static_cast<std::size_t>(s)] = static_cast<std::int8_t>(byteAt(at(kSlotsAt) + static_cast<std::size_t>(s)));
  for (int k = 0; k < kTemplateFeatureCount; ++k) {
    for (int s = 0; s < kTemplateCapacity; ++s) {
      // Stored feature by feature, not slot by slot: feature 1 of slot 2 is word 302, at 448 + 604
      // = 1052 in the current table.
      const std::size_t o = at(kFeaturesAt) + static_cast<std::size_t>(k * kTemplateCapacity + s) * 2;
      t.features[static_cast<std::size_t>(k)][static_cast<std::size_t>(s)] =
          static_cast<std::uint16_t>(byteAt(o) | (byteAt(o + 1) << 8));
    }
  }
  for (int s = 0; s < kTemplateCapacity; ++s) {
    for (std::size_t i = 0; i < kTemplateEntryBytes; ++i) {
      t.entries[static_cast<std::size_t>(s)][i] =
          static_cast<char>(byteAt(at(kEntriesAt) + static_cast<std::size_t>(s) * kTemplateEntryBytes + i));
    }
  }
  *table = t;
  return kStatusDone;
}

}  // namespace

// The count includes deleted slots, so being below it is not enough; the slot byte must also be 0
// or 1.
bool TemplateTable::registered(int slot) const {
  if (slot < 0 || slot >= count) return false;
  const std::int8_t b = slotBytes[static_cast<std::size_t>(slot)];
  return b == kSlotActive || b == kSlotInactive;
}

// Checks the slot against the capacity, not the count, so use registered() to learn whether the
// slot is live. The length is bounded because a 16-character entry has no NUL.
std::string TemplateTable::entry(int slot) const {
  if (slot < 0 || slot >= kTemplateCapacity) return {};
  const auto& e = entries[static_cast<std::size_t>(slot)];
  return std::string(e.data(), strnlen(e.data(), e.size()));
}

std::vector<std::uint8_t> encode_template_table(const TemplateTable& table) {
  // The zero fill supplies the reserved bytes and the rest of the title field, which nothing below
  // writes.
  std::vector<std::uint8_t> out(kTemplateTableBytes, 0);
  std::memcpy(out.data(), kTemplateTableTitle, sizeof kTemplateTableTitle);
  storeLe16(&out[kCapacityAt], kTemplateCapacity);
  storeLe16(&out[kCountAt], table.count);
  // All 300 slots are written whatever the count, so the file size is constant, as
  // decode_template_table demands.
  for (int s = 0; s < kTemplateCapacity; ++s) {
    const auto us = static_cast<std::size_t>(s);
    out[kSlotsAt + us] = static_cast<std::uint8_t>(table.slotBytes[us]);
    for (int k = 0; k < kTemplateFeatureCount; ++k) {
      storeLe16(&out[kFeaturesAt + static_cast<std::size_t>(k * kTemplateCapacity + s) * 2],
                table.features[static_cast<std::size_t>(k)][us]);
    }
    std::memcpy(&out[kEntriesAt + us * kTemplateEntryBytes], table.entries[us].data(), kTemplateEntryBytes);
  }
  return out;
}

bool template_table_has_title(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kTemplateHeaderBytes) return false;
  // The size includes the NUL, so a longer title that merely starts the same does not match.
  return std::memcmp(bytes.data(), kTemplateTableTitle, sizeof kTemplateTableTitle) == 0;
}

short decode_template_table(std::span<const std::uint8_t> bytes, TemplateTable* table) {
  if (bytes.size() != kTemplateTableBytes || !template_table_has_title(bytes)) return kStatusFileRead;
  return decodeTableBody(bytes, 0, table);
}

short decode_old_template_table(std::span<const std::uint8_t> bytes, TemplateTable* table) {
  // Only the upper limit is tested here; decodeTableBody sets the lower one and fills the gap with
  // zeros.
  if (bytes.size() > kOldTemplateTableBytes) return kStatusFileRead;
  return decodeTableBody(bytes, -static_cast<std::ptrdiff_t>(kTemplateHeaderBytes), table);
}

// Sizes the buffer once, then walks it with a single pointer. The parts must go out in the order
// decode_template_file expects, and each count must fit the header's 16-bit words.
std::vector<std::uint8_t> encode_template_file(const TemplateFile& file) {
  TemplateFileHeader header;
  header.attributeLength = static_cast<std::uint16_t>(file.attribute.size());
  header.horizontalLines = static_cast<std::uint16_t>(file.hlines.size());
  header.verticalLines = static_cast<std::uint16_t>(file.vlines.size());
  header.fieldRecords = static_cast<std::uint16_t>(file.fields.size());
  const std::size_t lines = kTemplateLineBytes * (file.hlines.size() + file.vlines.size());
  std::vector<std::uint8_t> out(kTemplateFileHeaderBytes + file.attribute.size() + lines +
                                    kTemplateFieldBytes * file.fields.size() + file.charBlocks.size(),
                                0);
  const auto head = encode_template_file_header(header);
  std::copy(head.begin(), head.end(), out.begin());
  std::uint8_t* at = out.data() + kTemplateFileHeaderBytes;
  std::memcpy(at, file.attribute.data(), file.attribute.size());
  at += file.attribute.size();
  for (const auto* list : {&file.hlines, &file.vlines}) {
    for (const TemplateLine& l : *list) {
      putLine(at, l);
      at += kTemplateLineBytes;
    }
  }
  for (const TemplateFieldEntry& f : file.fields) {
    std::memcpy(at, f.data(), f.size());
    at += f.size();
  }
  // An empty vector may give a null pointer, which memcpy must not receive even for zero bytes.
  if (!file.charBlocks.empty()) std::memcpy(at, file.charBlocks.data(), file.charBlocks.size());
  return out;
}

short decode_template_file(std::span<const std::uint8_t> bytes, TemplateFile* file, TemplateRecordKind kind) {
  TemplateFileHeader header;
  // The attribute length is tested last because it is only filled in once the header has been
  // decoded. The reads below make no bounds checks of their own and rely on that decoder having
  // accepted the counts for this kind.
  if (bytes.size() > kTemplateFileMaxBytes ||
      decode_template_file_header(bytes, &header, kind) != TemplateHeaderStatus::Done ||
      header.attributeLength > kTemplateAttributeMax) {
    return kStatusFileRead;
  }
  // Old and current records differ in size, so both the stride and the start of the character
  // blocks depend on the kind.
  const std::size_t recordBytes = template_record_bytes(kind);
  TemplateFile f;
  f.attribute.assign(reinterpret_cast<const char*>(&bytes[header.attributeAt()]), header.attributeLength);
  f.hlines.reserve(header.horizontalLines);
  f.vlines.reserve(header.verticalLines);
  for (std::size_t i = 0; i < header.horizontalLines; ++i) {
    f.hlines.push_back(getLine(&bytes[header.horizontalLinesAt() + kTemplateLineBytes * i]));
  }
  for (std::size_t i = 0; i < header.verticalLines; ++i) {
    f.vlines.push_back(getLine(&bytes[header.verticalLinesAt() + kTemplateLineBytes * i]));
  }
  f.fields.resize(header.fieldRecords);
  for (std::size_t i = 0; i < header.fieldRecords; ++i) {
    const std::span<const std::uint8_t> r = bytes.subspan(header.fieldsAt() + recordBytes * i, recordBytes);
    // A current record is kept as stored, reserved bytes and all.
    if (kind == TemplateRecordKind::Current) {
      std::copy(r.begin(), r.end(), f.fields[i].begin());
      continue;
    }
    TemplateFieldRecord record;
    // Old records are re-encoded, so the fields always hold the current form and
    // encode_template_file can write them directly. One bad record refuses the whole file, with
    // *file unchanged.
    if (decode_template_record(r, &record, kind) != kStatusDone) return kStatusFileRead;
    f.fields[i] = encode_template_record(record);
  }
  f.charBlocks.assign(bytes.begin() + static_cast<std::ptrdiff_t>(header.charBlocksAt(kind)), bytes.end());
  *file = std::move(f);
  return kStatusDone;
}

std::array<std::uint8_t, kTemplateNameRecordBytes> encode_template_name(const TemplateName& name) {
  std::array<std::uint8_t, kTemplateNameRecordBytes> r{};
  platform::storeLe32(&r[0], static_cast<std::uint32_t>(name.number));
  platform::storeLe32(&r[4], static_cast<std::uint32_t>(name.flag));
  // Copies at most 79 bytes into a zeroed record, so the last byte stays NUL; a 100-byte name is
  // cut to 79.
  std::memcpy(&r[8], name.name.data(), std::min(name.name.size(), kTemplateNameChars - 1));
  return r;
}

TemplateName decode_template_name(std::span<const std::uint8_t, kTemplateNameRecordBytes> r) {
  TemplateName n;
  n.number = static_cast<std::int32_t>(platform::loadLe32(&r[0]));
  n.flag = static_cast<std::int16_t>(loadLe16(&r[4]));  // only the low word counts
  const char* text = reinterpret_cast<const char*>(&r[8]);
  // A name fills at most 79 bytes: callers keep it with its NUL in 80.
  n.name.assign(text, strnlen(text, kTemplateNameChars - 1));
  return n;
}

std::string template_folder_path(const std::string& folder, const std::string& name) {
  // An empty folder gives the bare name, a relative path; adding a slash would point at the root
  // instead. "forms" and "forms/" give the same path.
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string template_table_path(const std::string& folder) { return template_folder_path(folder, "template.tbl"); }

std::string template_names_path(const std::string& folder) { return template_folder_path(folder, "template.tnm"); }

}  // namespace layout
