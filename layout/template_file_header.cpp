// Bytes of a per-template file's header; see template_file_header.h.
//
//   encode_template_file_header
//   decode_template_file_header   (the counts, checked against the file)
#include "layout/template_file_header.h"

#include "platform/byte_order.h"

namespace layout {

namespace {

namespace hdr = template_file_header;

// The counts end where the reserved bytes begin.
constexpr std::size_t kCountBytes = hdr::kReserved;

}  // namespace

std::array<std::uint8_t, kTemplateFileHeaderBytes> encode_template_file_header(const TemplateFileHeader& h) {
  std::array<std::uint8_t, kTemplateFileHeaderBytes> out{};
  platform::storeLe16(&out[hdr::kAttributeLength], h.attributeLength);
  platform::storeLe16(&out[hdr::kHorizontalLines], h.horizontalLines);
  platform::storeLe16(&out[hdr::kVerticalLines], h.verticalLines);
  platform::storeLe16(&out[hdr::kFieldRecords], h.fieldRecords);
  return out;
}

TemplateHeaderStatus decode_template_file_header(std::span<const std::uint8_t> bytes, TemplateFileHeader* header,
                                                 TemplateRecordKind kind) {
  if (bytes.size() < kCountBytes) return TemplateHeaderStatus::Short;
  TemplateFileHeader h;
  h.attributeLength = platform::loadLe16(&bytes[hdr::kAttributeLength]);
  h.horizontalLines = platform::loadLe16(&bytes[hdr::kHorizontalLines]);
  h.verticalLines = platform::loadLe16(&bytes[hdr::kVerticalLines]);
  h.fieldRecords = platform::loadLe16(&bytes[hdr::kFieldRecords]);
  // Every part begins at or after the header and ends where the next one
  // begins, so the last of them ending inside the bytes covers all.
  if (h.charBlocksAt(kind) > bytes.size()) return TemplateHeaderStatus::PastEnd;
  *header = h;
  return TemplateHeaderStatus::Done;
}

}  // namespace layout
