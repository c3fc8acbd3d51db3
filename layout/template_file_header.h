// The 32-byte header of a per-template file ("@N" files), declared in one
// place: the four counts it stores and where they place the file's parts.
//
//   header          TemplateFileHeader (attributeAt .. charBlocksAt)
//   byte codec      encode_template_file_header, decode_template_file_header
//   sizes           kTemplateFileHeaderBytes, kTemplateLineBytes
//
// A file is the header, the attribute text, the horizontal and then the
// vertical ruled lines, the field records (template_record_codec.h) and the
// character-kind blocks up to its end; the header's counts alone say where
// each part begins.
//
// Method: as for the field record, the header is a fixed little-endian
// image whose positions are named constants (template_file_header::k*) that
// the encoder and the decoder both read.  The counts are unsigned words, so
// the furthest a header can place its parts (about 58 MB) fits in a size_t.
// The reserved bytes after the counts are written as zeros and not read.
//
// Decoding is given the whole file, not only its first 32 bytes, and checks
// the counts against it: a header it accepts places every part inside the
// bytes, so a reader can go to any part's offset without a check of its
// own.  A file too short to hold the counts is Short; counts that place a
// part past the end (a file cut anywhere before its character-kind blocks,
// the header's reserved bytes included) are PastEnd.  Readers keep the
// distinction because the files' readers answer them differently.
#pragma once

#include "layout/template_record_codec.h"  // kTemplateFieldBytes, TemplateRecordKind

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace layout {

inline constexpr std::size_t kTemplateFileHeaderBytes = 32;
// A stored ruled line: four words (template_table.h, TemplateLine).
inline constexpr std::size_t kTemplateLineBytes = 8;

// Positions inside the header, in bytes from the start of the file.  Words
// are 16-bit little-endian, unsigned.
namespace template_file_header {
inline constexpr std::size_t kAttributeLength = 0;  // word: bytes of the attribute text (no terminator)
inline constexpr std::size_t kHorizontalLines = 2;  // word: horizontal ruled lines stored
inline constexpr std::size_t kVerticalLines = 4;    // word: vertical ruled lines stored
inline constexpr std::size_t kFieldRecords = 6;     // word: field records stored
inline constexpr std::size_t kReserved = 8;         // zeros up to the attribute text

static_assert(kReserved <= kTemplateFileHeaderBytes);
}  // namespace template_file_header

struct TemplateFileHeader {
  std::uint16_t attributeLength = 0;
  std::uint16_t horizontalLines = 0;
  std::uint16_t verticalLines = 0;
  std::uint16_t fieldRecords = 0;

  // Where each part begins, in bytes from the start of the file; the field
  // records are of the given kind.
  static constexpr std::size_t attributeAt() { return kTemplateFileHeaderBytes; }
  std::size_t horizontalLinesAt() const { return attributeAt() + attributeLength; }
  std::size_t verticalLinesAt() const { return horizontalLinesAt() + kTemplateLineBytes * horizontalLines; }
  std::size_t fieldsAt() const { return verticalLinesAt() + kTemplateLineBytes * verticalLines; }
  std::size_t charBlocksAt(TemplateRecordKind kind = TemplateRecordKind::Current) const {
    return fieldsAt() + template_record_bytes(kind) * fieldRecords;
  }

  bool operator==(const TemplateFileHeader&) const = default;
};

enum class TemplateHeaderStatus {
  Done,
  Short,    // fewer bytes than the four counts
  PastEnd,  // the counts place a part beyond the end of the bytes
};

std::array<std::uint8_t, kTemplateFileHeaderBytes> encode_template_file_header(const TemplateFileHeader& header);

// Reads the header of the file `bytes`, whose field records are of the given
// kind.  On anything but Done the header is left as it was.
TemplateHeaderStatus decode_template_file_header(std::span<const std::uint8_t> bytes, TemplateFileHeader* header,
                                                 TemplateRecordKind kind = TemplateRecordKind::Current);

}  // namespace layout
