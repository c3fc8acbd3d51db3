#pragma once
// Windows Meta File, written through Debian's libUEMF: the page as one
// device-independent bitmap that a META_STRETCHDIB record draws over the
// whole frame, in a placeable metafile whose frame is the page at its
// resolution, so that a program that places it prints it at its size.
//
//   encodeWmf   PIX -> WMF bytes (the bitmap of the depth a BMP would take)
//
// WMF coordinates are 16-bit: a page wider or taller than 32767 pixels
// cannot be framed and is refused (kErrorWriteFormat).

#include "platform/imaging/image.h"

#include <cstdint>
#include <vector>

namespace platform::imaging {

namespace format {
inline constexpr int kWmf = 15;
}  // namespace format

inline constexpr int kMaxWmfSide = 32767;

short encodeWmf(Pix* pix, int bits, std::vector<std::uint8_t>& out);

}  // namespace platform::imaging
