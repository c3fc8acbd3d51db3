// Character-kind blocks in the bytes of a per-template file, apart from the
// library's rings and files, so that the reader can be tried on any input.
//
//   findCharBlock           the block of a run index, walking from where the
//                           file's header places the blocks
//   appendCharBlock         one block's bytes
//
// A block is: word run index, word rows R, word columns C, then R x C mask
// bytes row by row.  A negative index, a negative size or the end of the
// bytes ends the sequence; a block whose grid runs past the end is not
// there.  Nothing is read that is not inside the bytes.
#pragma once

#include "layout/template_file_header.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace layout {

inline constexpr std::size_t kCharBlockHeaderBytes = 6;

struct CharBlockPlace {
  std::size_t offset = 0;   // of the block's index word
  std::size_t length = 0;   // header and grid
  int rows = 0;
  int columns = 0;
  std::span<const std::uint8_t> grid;
};

// ShortHeader: the file cannot hold the header's counts.  A header whose
// counts place the blocks past the end finds nothing.
enum class CharBlockFind { Found, NotFound, ShortHeader };

CharBlockFind findCharBlock(std::span<const std::uint8_t> bytes, int runIndex, CharBlockPlace* out);

// rows x columns bytes of grid are taken.
void appendCharBlock(std::string* out, int runIndex, int rows, int columns, const std::uint8_t* grid);

}  // namespace layout
