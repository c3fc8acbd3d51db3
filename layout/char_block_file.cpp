// Character-kind blocks in per-template file bytes; see char_block_file.h.
#include "layout/char_block_file.h"

#include "platform/byte_order.h"

namespace layout {

// Finds and writes blocks in a template file's bytes. The search takes its start from the decoded
// file header, then steps from block to block by each one's own size until the run index matches
// or a block is malformed or cut off. The grid handed back is a view into bytes and lasts no
// longer than they do. appendCharBlock writes the same layout.
CharBlockFind findCharBlock(std::span<const std::uint8_t> bytes, int runIndex, CharBlockPlace* out) {
  TemplateFileHeader header;
  switch (decode_template_file_header(bytes, &header)) {
    case TemplateHeaderStatus::Done:
      break;
    case TemplateHeaderStatus::Short:
      return CharBlockFind::ShortHeader;
    case TemplateHeaderStatus::PastEnd:
      return CharBlockFind::NotFound;
  }
  std::size_t at = header.charBlocksAt();
  // The unsigned subtraction needs at to stay within the bytes: the grid check below ensures that
  // for each step.
  while (bytes.size() - at >= kCharBlockHeaderBytes) {
    const std::uint8_t* p = bytes.data() + at;
    const int index = static_cast<std::int16_t>(platform::loadLe16(p));
    const int rows = static_cast<std::int16_t>(platform::loadLe16(p + 2));
    const int columns = static_cast<std::int16_t>(platform::loadLe16(p + 4));
    if (index < 0 || rows < 0 || columns < 0) break;
    const std::size_t gridBytes = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    if (bytes.size() - at - kCharBlockHeaderBytes < gridBytes) break;
    if (index == runIndex) {
      out->offset = at;
      out->length = kCharBlockHeaderBytes + gridBytes;
      out->rows = rows;
      out->columns = columns;
      out->grid = bytes.subspan(at + kCharBlockHeaderBytes, gridBytes);
      return CharBlockFind::Found;
    }
    at += kCharBlockHeaderBytes + gridBytes;
  }
  return CharBlockFind::NotFound;
}

// Index and sizes must lie in 0 to 32767, because findCharBlock reads the words as signed and
// stops at a negative one.
void appendCharBlock(std::string* out, int runIndex, int rows, int columns, const std::uint8_t* grid) {
  std::uint8_t head[kCharBlockHeaderBytes];
  platform::storeLe16(head, static_cast<std::uint16_t>(runIndex));
  platform::storeLe16(head + 2, static_cast<std::uint16_t>(rows));
  platform::storeLe16(head + 4, static_cast<std::uint16_t>(columns));
  out->append(reinterpret_cast<const char*>(head), sizeof head);
  out->append(reinterpret_cast<const char*>(grid), static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
}

}  // namespace layout
