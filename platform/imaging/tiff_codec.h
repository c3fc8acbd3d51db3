#pragma once
// TIFF through libtiff, in memory: examining (compression, photometric and
// subsampling decide the format code), decoding a page and writing one in
// the compression a format code names, optionally appended to an existing
// file's bytes. libtiff checks the directory offsets; its messages are kept
// off the terminal.

#include "platform/imaging/image.h"

#include <cstdint>
#include <span>
#include <vector>

namespace platform::imaging {

short examineTiff(std::span<const std::uint8_t> bytes, int page, FileInfo& info);
short readTiff(std::span<const std::uint8_t> bytes, int page, PixPtr& out);
// quality: libjpeg quality 1-100 for the JPEG kinds. `existing`: bytes of a
// TIFF file to which the page is appended, or empty for a new file.
short writeTiff(Pix* pix, int formatCode, int bits, int jpegQuality,
                std::span<const std::uint8_t> existing, std::vector<std::uint8_t>& out);

namespace format {
inline constexpr int kFaxG3TwoD = 67;
inline constexpr int kFaxG4 = 68;
}  // namespace format

// Raw fax, the rows as libtiff's coders write them without any header:
// `tiffCode` kTiffG3TwoD gives Group 3 two-dimensional coding (T.4: an
// end-of-line code and the tag bit of one- or two-dimensional coding before
// each row, the return to control after the last), kTiffG4 Group 4 (T.6: no
// end-of-line codes, the end of the facsimile block after the last row).
// Bits fill each byte from its most significant one. (One-dimensional
// Group 3 comes from ImageMagick's coder, magick_codec.h.)
short writeRawFax(Pix* pix, int tiffCode, std::vector<std::uint8_t>& out);

}  // namespace platform::imaging
