#pragma once
// A GIF's blocks read from its bytes alone, and the LZW codes of a frame,
// for what giflib does not take.
//
//   GifFrame, GifLayout  the logical screen, the colour tables and the
//                        frames, each with what its control block says
//   walkGif              the layout of a file, up to a damaged tail
//   decodeGifFrame       a frame's colour indices, row after row as stored
//
// giflib refuses a frame whose LZW minimum code size is over 8, the widest
// a colour table needs; other readers take sizes up to 11, whose codes
// still fit LZW's 12 bits, and so does decodeGifFrame. Indices beyond the
// colour table are the reader's to place.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace platform::imaging {

struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  int tableBits = 0;          // of the frame's own colour table; 0: none
  std::size_t tableAt = 0;    // where that table lies
  int transparent = -1;       // from the control block just before the frame
  int codeSize = 0;           // the LZW minimum code size
  std::size_t dataAt = 0;     // the first data sub-block
};

struct GifLayout {
  int screenWidth = 0, screenHeight = 0;
  int background = 0;
  int globalBits = 0;         // of the global colour table; 0: none
  std::size_t globalAt = 13;
  std::vector<GifFrame> frames;  // the frames whole before a damaged tail
};

// false when the bytes hold no GIF header.
bool walkGif(std::span<const std::uint8_t> bytes, GifLayout& layout);

// The frame's width × height indices; false when its data is damaged,
// breaks off or its code size is over 11.
bool decodeGifFrame(std::span<const std::uint8_t> bytes, const GifFrame& frame, std::vector<std::uint16_t>& indices);

}  // namespace platform::imaging
