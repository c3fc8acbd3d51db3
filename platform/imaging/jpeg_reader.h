#pragma once
// JPEG decoding through libjpeg, for the held image.
//
//   readJpeg   file bytes -> 8-bit grey or 32-bit RGB PIX; reduction 1, 2, 4
//              or 8 decodes at that fraction of the size (libjpeg's scaled
//              IDCT), which is how thumbnails of large photographs stay cheap
//
// What libjpeg delivers is the picture, as every other viewer shows it: a
// file cut short or whose entropy-coded data no longer decodes ("Premature
// end of JPEG file", "Corrupt JPEG data") gives its rows as far as they
// decode and the rest grey, as libjpeg fills them; stray bytes between
// markers and an unknown JFIF revision are passed over. Only what libjpeg
// gives up on (no frame or scan, tables it cannot use) fails the read with
// kErrorCorrupt.
//
// CMYK and YCCK files come out as RGB; the inverted CMYK that Adobe's
// programs write (with their APP14 marker) is recognised.

#include "platform/imaging/image.h"

#include <cstdint>
#include <span>

namespace platform::imaging {

short readJpeg(std::span<const std::uint8_t> bytes, int reduction, PixPtr& out);

}  // namespace platform::imaging
