/*
 * Turns a page into the bytes of a placeable Windows metafile. encodeWmf has writeBmp produce a
 * packed DIB, reads its header back to find where the pixels start, and hands header and pixels to
 * libUEMF, which builds each record in its own allocation. The records are then laid end to end
 * behind the file header, and the frame, checksum and size fields are patched in place once the
 * sizes are known. The output is first touched when every record exists, so an earlier failure
 * leaves it as it was.
 */
#include "platform/imaging/wmf_writer.h"

#include "platform/imaging/bmp_codec.h"

extern "C" {
#include <uwmf.h>
}

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::imaging {
namespace {

// A record libUEMF made, freed with it.
struct FreeRecord {
  void operator()(char* record) const { std::free(record); }
};
using Record = std::unique_ptr<char, FreeRecord>;

// Low byte first whatever the host's byte order. The vector must already reach at + 1, since
// nothing grows it here.
void putLe16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// The placeable header's checksum: the XOR of its first ten 16-bit words.
std::uint16_t placeableChecksum(const std::vector<std::uint8_t>& bytes) {
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i < 20; i += 2) sum ^= static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8);
  return sum;
}

}  // namespace

short encodeWmf(Pix* pix, int bits, std::vector<std::uint8_t>& out) {
  if (pix == nullptr) return kErrorNoImage;
  const int w = pixGetWidth(pix);
  const int h = pixGetHeight(pix);
  // Past this check the int16_t casts of the extent below cannot wrap.
  if (w > kMaxWmfSide || h > kMaxWmfSide) return kErrorWriteFormat;
  // The bitmap as a packed DIB: its header, its palette, then its rows.
  std::vector<std::uint8_t> dib;
  if (const short written = writeBmp(pix, bits, false, false, dib); written != kOk) return written;
  BmpHeader dibHeader;
  // The offset check also keeps the subtraction for pixelBytes from wrapping around to a huge
  // unsigned length.
  if (parseBmpHeader(dib, false, dibHeader) != kOk || dibHeader.dataOffset > dib.size()) return kErrorFileWrite;
  const auto* bitmapInfo = reinterpret_cast<const U_BITMAPINFO*>(dib.data());
  const auto pixelBytes = static_cast<std::uint32_t>(dib.size() - dibHeader.dataOffset);
  const auto* pixels = reinterpret_cast<const char*>(dib.data() + dibHeader.dataOffset);

  const int dpi = pixGetXRes(pix) > 0 ? pixGetXRes(pix) : kDefaultDpi;
  std::unique_ptr<U_PAIRF, decltype(&std::free)> inches(
      U_PAIRF_set(static_cast<float>(w) / static_cast<float>(dpi), static_cast<float>(h) / static_cast<float>(dpi)),
      &std::free);
  if (!inches) return kErrorNoMemory;
  const Record header(U_WMRHEADER_set(inches.get(), static_cast<unsigned>(dpi)));
  const U_POINT16 origin = point16_set(0, 0);
  const U_POINT16 extent = point16_set(static_cast<int16_t>(w), static_cast<int16_t>(h));
  // Records play in this order: the mapping mode precedes the window origin and extent that depend
  // on it, and the end record comes last.
  const Record records[] = {
      Record(U_WMRSETMAPMODE_set(U_MM_ANISOTROPIC)),
      Record(U_WMRSETWINDOWORG_set(origin)),
      Record(U_WMRSETWINDOWEXT_set(extent)),
      Record(U_WMRSTRETCHDIB_set(origin, extent, origin, extent, U_DIB_RGB_COLORS, U_SRCCOPY, bitmapInfo, pixelBytes,
                                 pixels)),
      Record(U_WMREOF_set()),
  };
  if (!header) return kErrorNoMemory;
  for (const Record& record : records)
    if (!record) return kErrorNoMemory;

  out.assign(header.get(), header.get() + U_SIZE_WMRPLACEABLE + U_SIZE_WMRHEADER);
  std::uint32_t largestWords = 0;
  for (const Record& record : records) {
    const std::uint32_t size = U_wmr_size(reinterpret_cast<const U_METARECORD*>(record.get()));
    out.insert(out.end(), record.get(), record.get() + size);
    largestWords = std::max(largestWords, size / 2);
  }
  // The frame exactly the page (the header's own comes from inches, which
  // rounding may shorten by a pixel), and the sizes the header states.
  putLe16(out, 10, static_cast<std::uint32_t>(w));
  putLe16(out, 12, static_cast<std::uint32_t>(h));
  // Bytes 0 to 19 must be final by now, as the sum covers the frame just patched at 10 and 12.
  putLe16(out, 20, placeableChecksum(out));
  // Sizes count 16-bit words and leave out the placeable header. Each is split low half first:
  // 70000 words is 0x11170, stored as 0x1170 and then 1.
  const auto fileWords = static_cast<std::uint32_t>((out.size() - U_SIZE_WMRPLACEABLE) / 2);
  const std::size_t meta = U_SIZE_WMRPLACEABLE;
  putLe16(out, meta + 6, fileWords & 0xFFFF);
  putLe16(out, meta + 8, fileWords >> 16);
  putLe16(out, meta + 12, largestWords & 0xFFFF);
  putLe16(out, meta + 14, largestWords >> 16);
  return kOk;
}

}  // namespace platform::imaging
