/*
 * Turns BMP bytes into a Leptonica PIX and back. Reading runs parseBmpHeader first, and readBmp
 * relies on its checks when it indexes the palette and the uncompressed rows; the length of RLE
 * data cannot be told from the header's sizes, so decodeRle checks its own bounds. Pictures of up
 * to 8 bits keep their depth, deeper ones become 32-bit pixels. Writing settles the depth first,
 * then builds the pixel data, and fills in the headers and palette last, because the header fields
 * need the pixel data's length.
 */
#include "platform/imaging/bmp_codec.h"

#include "platform/byte_order.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::imaging {
namespace {

// Limit for each side when reading. It also keeps byte offsets within a row, such as 4 * x, well
// inside an int.
constexpr int kMaxSide = 65535;

// Bytes per stored row, rounded up to a multiple of four. Ten pixels of 24 bits are 240 bits: (240
// + 31) / 32 gives 8 words, so 32 bytes, two of them padding.
std::size_t strideOf(int width, int bits) {
  return ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
}

// Position and width of a colour mask, for 16- and 32-bit bit fields.
struct Channel {
  int shift = 0;
  int width = 0;
  std::uint32_t mask = 0;
  // Scales the channel to 0..255 with rounding: a 5-bit 16 gives (16 * 255 + 15) / 31 = 132, and
  // 31 gives 255. An empty channel returns early, as its maximum of 0 would be the divisor. The
  // product is 64-bit because a wide channel times 255 overflows 32 bits.
  std::uint8_t expand(std::uint32_t pixel) const {
    if (width == 0) return 0;
    std::uint32_t v = (pixel & mask) >> shift;
    std::uint32_t max = (width >= 32) ? 0xFFFFFFFFu : ((1u << width) - 1);
    return static_cast<std::uint8_t>((static_cast<std::uint64_t>(v) * 255 + max / 2) / max);
  }
};
Channel channelOf(std::uint32_t mask) {
  Channel c;
  c.mask = mask;
  // Without this return the search for the lowest set bit would never find one and would shift
  // past 31. For 0x03E0 the two loops give shift 5 and width 5.
  if (mask == 0) return c;
  while (((mask >> c.shift) & 1) == 0) ++c.shift;
  while (c.shift + c.width < 32 && ((mask >> (c.shift + c.width)) & 1) != 0) ++c.width;
  return c;
}

// Decodes RLE8 / RLE4 data into one index per pixel (rows top-down).
// Runs may go on over the row's padding to four bytes, as ImageMagick
// writes them, or past the row's end, as some writers do: what lies beyond
// the picture's edge is not the picture's and is passed over, as other
// readers clip it, and the next row starts at an end of line as ever. A
// delta that leaves the image, or data that ends inside a run, stops the
// decode with a failure.
bool decodeRle(std::span<const std::uint8_t> data, const BmpHeader& h, std::vector<std::uint8_t>& idx) {
  const int w = h.width;
  const int ht = h.height;
  // Pixels that the data skips, by a delta, a short row or an early end, keep index 0.
  idx.assign(static_cast<std::size_t>(w) * ht, 0);
  const bool four = h.compression == 2;
  int x = 0;
  int y = 0;  // bottom-up row counter
  std::size_t p = 0;
  auto put = [&](std::uint8_t v) {
    // x stops at w, so the rest of a long run is dropped instead of spilling into the next row:
    // with w = 5, a run of 8 stores five pixels and loses three.
    if (x < w && y < ht) {
      int row = h.topDown ? y : ht - 1 - y;
      idx[static_cast<std::size_t>(row) * w + x] = v;
      ++x;
    }
  };
  while (p + 1 < data.size()) {
    std::uint8_t count = data[p];
    std::uint8_t value = data[p + 1];
    p += 2;
    if (count > 0) {
      // In RLE4 the value holds two pixels that alternate, high nibble first: count 5 with value
      // 0x12 gives 1, 2, 1, 2, 1.
      for (int i = 0; i < count; ++i) put(four ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
      // y may equal ht, because the last row can have its own end-of-line mark before the
      // end-of-bitmap mark; encodeRleRow and writeBmp produce just that.
      if (y > ht) return false;
    } else if (value == 1) {  // end of bitmap
      return true;
    } else if (value == 2) {  // delta
      // The delta's two bytes, right and then up the stored rows, must be present before they are
      // read.
      if (p + 1 >= data.size()) return false;
      x += data[p];
      y += data[p + 1];
      p += 2;
      if (x > w || y > ht) return false;
    } else {  // absolute run of `value` pixels
      int n = value;
      // RLE4 packs two pixels to a byte, rounded up: 5 pixels take 3 bytes.
      std::size_t bytes = four ? (static_cast<std::size_t>(n) + 1) / 2 : n;
      if (p + bytes > data.size()) return false;
      for (int i = 0; i < n; ++i) {
        std::uint8_t b = data[p + (four ? i / 2 : i)];
        put(four ? ((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
      }
      // Absolute runs are padded to an even length, so those 3 bytes advance p by 4. If the pad
      // byte is missing at the very end, p passes the end and the loop condition stops the decode.
      p += bytes + (bytes & 1);
    }
  }
  // data ended without an end-of-bitmap mark: keep what was decoded
  return y > 0 || x > 0;
}

}  // namespace

int dpiFromPelsPerMeter(int ppm) {
  if (ppm <= 0) return 0;
  // The factor is 1 / 39.37, metres per inch, and adding 0.5 rounds to nearest: 2835 pixels per
  // metre come out as 72 dpi. Zero or negative input gives 0, meaning no known resolution.
  return static_cast<int>(ppm * 0.0254000508001016 + 0.5);
}
int pelsPerMeterFromDpi(int dpi) {
  if (dpi <= 0) return 0;
  return static_cast<int>(std::lround(dpi / 0.0254));
}

// Fills h as it goes, so after a failure h may be partly set and must not be used. The order of
// the checks matters, since later ones rely on earlier ones having bounded their operands.
short parseBmpHeader(std::span<const std::uint8_t> b, bool fileHeader, BmpHeader& h) {
  h = BmpHeader{};
  std::size_t base = 0;
  if (fileHeader) {
    // The minimum covers the file header and the smallest info header, so the core branch can read
    // its fields without another check. Longer headers are checked once their size is known.
    if (b.size() < 14 + 12 || b[0] != 'B' || b[1] != 'M') return kErrorFormat;
    h.dataOffset = platform::loadLe32(b.data() + 10);
    base = 14;
  } else if (b.size() < 12) {
    return kErrorFormat;
  }
  h.infoSize = platform::loadLe32(b.data() + base);
  if (h.infoSize == 12) {
    h.width = platform::loadLe16(b.data() + base + 4);
    h.height = platform::loadLe16(b.data() + base + 6);
    h.bits = platform::loadLe16(b.data() + base + 10);
    h.paletteEntrySize = 3;
  } else if (h.infoSize >= 40 && h.infoSize <= 124) {
    if (b.size() < base + h.infoSize) return kErrorCorrupt;
    std::int32_t width = static_cast<std::int32_t>(platform::loadLe32(b.data() + base + 4));
    std::int32_t height = static_cast<std::int32_t>(platform::loadLe32(b.data() + base + 8));
    // INT32_MIN is refused because it has no positive counterpart, and the negation below would
    // overflow. Other negative heights mean that rows are stored top-down.
    if (width <= 0 || height == 0 || height == INT32_MIN) return kErrorCorrupt;
    h.width = width;
    h.topDown = height < 0;
    h.height = height < 0 ? -height : height;
    h.bits = platform::loadLe16(b.data() + base + 14);
    h.compression = static_cast<int>(platform::loadLe32(b.data() + base + 16));
    h.xPelsPerMeter = static_cast<std::int32_t>(platform::loadLe32(b.data() + base + 24));
    h.yPelsPerMeter = static_cast<std::int32_t>(platform::loadLe32(b.data() + base + 28));
    std::uint32_t used = platform::loadLe32(b.data() + base + 32);
    if (h.bits <= 8) {
      // A count of 0 means a full palette, and a larger count than the depth can index is cut to
      // that: 300 claimed at 8 bits becomes 256. This keeps readBmp's 256-entry table from being
      // overrun.
      std::uint32_t max = 1u << std::min(h.bits, 8);
      h.colours = static_cast<int>(used == 0 || used > max ? max : used);
    }
    if (h.compression == 3) {
      // The three masks lie at the same place either way: just after a 40-byte header, or inside a
      // longer one. When a 40-byte header has no room for them after it, they stay 0 and the mask
      // check further down refuses the bitmap.
      std::size_t at = base + 40;
      if (h.infoSize >= 52 || b.size() >= at + 12) {
        if (b.size() < at + 12) return kErrorCorrupt;
        for (int i = 0; i < 3; ++i) h.masks[i] = platform::loadLe32(b.data() + at + 4 * i);
      }
      if (h.infoSize >= 56) h.alphaMask = platform::loadLe32(b.data() + base + 52);
    }
  } else {
    return kErrorFormat;
  }
  if (h.infoSize == 12 && h.bits <= 8) h.colours = 1 << std::min(h.bits, 8);
  if (h.width <= 0 || h.height <= 0 || h.width > kMaxSide || h.height > kMaxSide ||
      static_cast<std::uint64_t>(h.width) * h.height > kMaxPixels)
    return kErrorCorrupt;
  switch (h.bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return kErrorCorrupt;
  }
  bool compressionFits = h.compression == 0 || (h.compression == 1 && h.bits == 8) ||
                         (h.compression == 2 && h.bits == 4) ||
                         (h.compression == 3 && (h.bits == 16 || h.bits == 32));
  if (!compressionFits) return kErrorCorrupt;
  if (h.compression == 3 && (h.masks[0] == 0 || h.masks[1] == 0 || h.masks[2] == 0)) return kErrorCorrupt;
  // Masks that follow a 40-byte header push the palette position on by 12 bytes; in longer headers
  // they are already counted in infoSize.
  h.paletteOffset = base + h.infoSize + (h.compression == 3 && h.infoSize == 40 ? 12 : 0);
  if (h.colours > 0) {
    std::size_t end = h.paletteOffset + static_cast<std::size_t>(h.colours) * h.paletteEntrySize;
    if (end > b.size()) return kErrorCorrupt;
  }
  if (!fileHeader) {
    h.dataOffset = static_cast<std::uint32_t>(h.paletteOffset +
                                              static_cast<std::size_t>(h.colours) * h.paletteEntrySize);
  }
  // Must come before the size check below, whose unsigned subtraction would wrap around if the
  // offset lay past the end.
  if (h.dataOffset > b.size()) return kErrorCorrupt;
  if (h.compression == 0 || h.compression == 3) {
    std::uint64_t need = static_cast<std::uint64_t>(strideOf(h.width, h.bits)) * h.height;
    if (need > b.size() - h.dataOffset) return kErrorCorrupt;
  }
  return kOk;
}

// Sets out only on success; on each failure the caller's PIX is left as it was.
short readBmp(std::span<const std::uint8_t> b, bool fileHeader, PixPtr& out) {
  BmpHeader h;
  if (short rc = parseBmpHeader(b, fileHeader, h); rc != kOk) return rc;
  const int w = h.width;
  const int ht = h.height;
  const std::size_t stride = strideOf(w, h.bits);
  // Only for uncompressed data, where each row takes exactly stride bytes. parseBmpHeader has made
  // sure that all rows fit in b.
  auto rowAt = [&](int y) {  // y counted from the top
    int fileRow = h.topDown ? y : ht - 1 - y;
    return b.data() + h.dataOffset + static_cast<std::size_t>(fileRow) * stride;
  };

  if (h.bits <= 8) {
    // Palette: a full table of 2^bits entries so that every index is valid,
    // entries beyond the stored ones black.
    std::uint32_t palette[256] = {};
    for (int i = 0; i < h.colours; ++i) {
      const std::uint8_t* e = b.data() + h.paletteOffset + static_cast<std::size_t>(i) * h.paletteEntrySize;
      // Entries are stored blue, green, red; a fourth byte, where there is one, is ignored.
      palette[i] = (static_cast<std::uint32_t>(e[2]) << 16) | (e[1] << 8) | e[0];
    }
    std::vector<std::uint8_t> idx;
    if (h.compression == 1 || h.compression == 2) {
      if (!decodeRle(b.subspan(h.dataOffset), h, idx)) return kErrorCorrupt;
    }
    const int depth = h.bits;
    // A pure black and white palette in either order needs no colormap, because Leptonica reads a
    // plain 1-bit PIX as 1 = black. White first can be copied as it is, black first has to be
    // inverted.
    const bool blackWhite = depth == 1 && palette[0] == 0 && palette[1] == 0xFFFFFF;
    const bool whiteBlack = depth == 1 && palette[0] == 0xFFFFFF && palette[1] == 0;
    PixPtr pix(pixCreate(w, ht, depth));
    if (!pix) return kErrorNoMemory;
    if (!blackWhite && !whiteBlack) {
      PIXCMAP* cmap = pixcmapCreate(depth);
      for (int i = 0; i < (1 << depth); ++i)
        pixcmapAddColor(cmap, (palette[i] >> 16) & 0xFF, (palette[i] >> 8) & 0xFF, palette[i] & 0xFF);
      // The PIX takes ownership of the colormap, so it is not freed here.
      pixSetColormap(pix.get(), cmap);
    }
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < ht; ++y) {
      l_uint32* line = data + static_cast<std::size_t>(y) * wpl;
      // Only RLE fills idx, whose rows are already top-down with one index per byte; other data is
      // copied below in its packed form.
      if (!idx.empty()) {
        const std::uint8_t* src = idx.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
          if (depth == 4) SET_DATA_QBIT(line, x, src[x] & 0x0F);
          else SET_DATA_BYTE(line, x, src[x]);
        }
        continue;
      }
      const std::uint8_t* src = rowAt(y);
      // Leaves out the file's row padding: 10 pixels of 1 bit use 2 bytes of a 4-byte row.
      const std::size_t rowBytes = (static_cast<std::size_t>(w) * depth + 7) / 8;
      for (std::size_t i = 0; i < rowBytes; ++i) {
        // Leptonica: 1 = black; a black-and-white palette has black at 0
        std::uint8_t v = blackWhite ? static_cast<std::uint8_t>(~src[i]) : src[i];
        SET_DATA_BYTE(line, static_cast<int>(i), v);
      }
    }
    if (depth == 1 && (blackWhite || whiteBlack)) {
      // clear the padding bits beyond the width that the inversion set
      pixSetPadBits(pix.get(), 0);
    }
    pixSetResolution(pix.get(), dpiFromPelsPerMeter(h.xPelsPerMeter), dpiFromPelsPerMeter(h.yPelsPerMeter));
    out = std::move(pix);
    return kOk;
  }

  PixPtr pix(pixCreate(w, ht, 32));
  if (!pix) return kErrorNoMemory;
  l_uint32* data = pixGetData(pix.get());
  const int wpl = pixGetWpl(pix.get());
  Channel r, g, bl, alpha;
  // Alpha only where a header's mask says which bits hold it: the fourth
  // byte of an uncompressed 32-bit bitmap is unused, and writers leave
  // anything in it.
  if (h.bits == 32 && h.compression == 3) alpha = channelOf(h.alphaMask);
  // Stays false when the alpha of each pixel is 0. The PIX then isn't marked as having four
  // samples, and the picture counts as opaque.
  bool anyAlpha = false;
  if (h.compression == 3) {
    r = channelOf(h.masks[0]);
    g = channelOf(h.masks[1]);
    bl = channelOf(h.masks[2]);
  } else if (h.bits == 16) {
    // Without masks, 16-bit pixels hold five bits for each colour and the top bit is unused.
    r = channelOf(0x7C00);
    g = channelOf(0x03E0);
    bl = channelOf(0x001F);
  } else {
    r = channelOf(0xFF0000);
    g = channelOf(0x00FF00);
    bl = channelOf(0x0000FF);
  }
  for (int y = 0; y < ht; ++y) {
    const std::uint8_t* src = rowAt(y);
    l_uint32* line = data + static_cast<std::size_t>(y) * wpl;
    for (int x = 0; x < w; ++x) {
      std::uint32_t px;
      // Put together from single bytes, because a 32-bit load at the last pixel can run past the
      // data: four pixels fill 12 bytes, and a load at byte 9 would also read byte 12.
      if (h.bits == 24) {
        const std::uint8_t* s = src + 3 * x;
        px = (static_cast<std::uint32_t>(s[2]) << 16) | (s[1] << 8) | s[0];
      } else if (h.bits == 16) {
        px = platform::loadLe16(src + 2 * x);
      } else {
        px = platform::loadLe32(src + 4 * x);
      }
      const std::uint8_t a = alpha.width == 0 ? 255 : alpha.expand(px);
      anyAlpha = anyAlpha || a != 0;
      l_uint32 value;
      composeRGBAPixel(r.expand(px), g.expand(px), bl.expand(px), a, &value);
      line[x] = value;
    }
  }
  if (alpha.width != 0 && anyAlpha) pixSetSpp(pix.get(), 4);
  pixSetResolution(pix.get(), dpiFromPelsPerMeter(h.xPelsPerMeter), dpiFromPelsPerMeter(h.yPelsPerMeter));
  out = std::move(pix);
  return kOk;
}

namespace {

// Encodes one row of indices as RLE8 or RLE4 runs (encoded mode only).
void encodeRleRow(const std::vector<std::uint8_t>& row, bool four, std::vector<std::uint8_t>& out) {
  std::size_t x = 0;
  while (x < row.size()) {
    std::size_t n = 1;
    // Position n is compared with the first or second pixel of the pair by its parity. The row 1,
    // 2, 1, 2, 3 becomes 04 12, then 01 30. The cap of 255 is what a count byte holds, and n
    // starts at 1 because a count of 0 introduces an escape.
    if (four) {
      // runs of a repeating pair of pixels
      while (x + n < row.size() && n < 255 && row[x + n] == row[x + (n % 2)]) ++n;
      std::uint8_t hi = row[x];
      // A single last pixel has no partner; the 0 is filler that a count of 1 never draws.
      std::uint8_t lo = x + 1 < row.size() ? row[x + 1] : 0;
      out.push_back(static_cast<std::uint8_t>(n));
      out.push_back(static_cast<std::uint8_t>((hi << 4) | (lo & 0x0F)));
    } else {
      while (x + n < row.size() && n < 255 && row[x + n] == row[x]) ++n;
      out.push_back(static_cast<std::uint8_t>(n));
      out.push_back(row[x]);
    }
    x += n;
  }
  out.push_back(0);
  out.push_back(0);
}

}  // namespace

// Builds the whole bitmap in memory, stored bottom-up. The PIX's own depth wins over the bits
// asked for when it is 8 or less, and rle is dropped without an error where the final depth or
// header kind cannot carry it.
short writeBmp(Pix* source, int bits, bool rle, bool fileHeader, std::vector<std::uint8_t>& out, BmpHeaderKind kind) {
  if (source == nullptr) return kErrorNoImage;
  const bool core = kind == BmpHeaderKind::Os2Core;
  PixPtr pix = clonePix(source);
  int d = pixGetDepth(pix.get());
  // Callers reduce colours before writing; this only brings the PIX to a
  // depth that a bitmap can hold.
  if (d == 2 || d == 16 || (rle && d == 1)) {
    pix.reset(pixConvertTo8(pix.get(), pixGetColormap(pix.get()) != nullptr));
    if (!pix) return kErrorNoMemory;
    d = 8;
  }
  if (d <= 8) bits = d;
  else if (bits != 16 && bits != 32) bits = 24;
  // The core header knows 1, 4, 8 and 24 bits, without compression.
  if (core && bits > 8) bits = 24;
  if (rle && (core || (bits != 4 && bits != 8))) rle = false;

  const int w = pixGetWidth(pix.get());
  const int ht = pixGetHeight(pix.get());
  if (core && (w > 0xFFFF || ht > 0xFFFF)) return kErrorWriteFormat;  // its sizes are 16-bit
  const int colours = bits <= 8 ? 1 << bits : 0;
  const std::size_t stride = strideOf(w, bits);
  const std::size_t infoBytes = core ? 12 : 40;
  const std::size_t entryBytes = core ? 3 : 4;
  // Also the offset of the pixel data in a file. An 8-bit Windows file has 14 + 40 + 256 * 4 =
  // 1078 bytes before its pixels, a 1-bit core file 14 + 12 + 2 * 3 = 32.
  const std::size_t headerBytes = (fileHeader ? 14 : 0) + infoBytes + static_cast<std::size_t>(colours) * entryBytes;

  std::vector<std::uint8_t> pixels;
  PIXCMAP* cmap = pixGetColormap(pix.get());
  l_uint32* data = pixGetData(pix.get());
  const int wpl = pixGetWpl(pix.get());
  std::vector<std::uint8_t> row(w);
  if (rle) {
    for (int fy = 0; fy < ht; ++fy) {
      l_uint32* line = data + static_cast<std::size_t>(ht - 1 - fy) * wpl;
      for (int x = 0; x < w; ++x)
        row[x] = static_cast<std::uint8_t>(bits == 4 ? GET_DATA_QBIT(line, x) : GET_DATA_BYTE(line, x));
      encodeRleRow(row, bits == 4, pixels);
    }
    // End-of-bitmap mark, after the end-of-line mark that closes the last row.
    pixels.push_back(0);
    pixels.push_back(1);
  } else {
    // Starting from zeros leaves the padding at the end of each row 0.
    pixels.assign(stride * ht, 0);
    for (int fy = 0; fy < ht; ++fy) {
      l_uint32* line = data + static_cast<std::size_t>(ht - 1 - fy) * wpl;
      std::uint8_t* dst = pixels.data() + static_cast<std::size_t>(fy) * stride;
      if (bits <= 8) {
        const std::size_t rowBytes = (static_cast<std::size_t>(w) * bits + 7) / 8;
        for (std::size_t i = 0; i < rowBytes; ++i) {
          std::uint8_t v = static_cast<std::uint8_t>(GET_DATA_BYTE(line, static_cast<int>(i)));
          // Without a colormap a set bit is black in Leptonica, while the palette written below
          // has black at 0, so the bits are inverted. With a colormap the indices go out
          // unchanged.
          dst[i] = (bits == 1 && cmap == nullptr) ? static_cast<std::uint8_t>(~v) : v;
        }
        // The inversion also sets the unused bits of the last byte. For w = 10 the mask is 0xFF <<
        // 6, which as a byte is 0xC0 and keeps the two real pixels.
        if (bits == 1 && cmap == nullptr && w % 8 != 0) dst[rowBytes - 1] &= static_cast<std::uint8_t>(0xFF << (8 - w % 8));
      } else {
        for (int x = 0; x < w; ++x) {
          l_int32 r, g, b;
          extractRGBValues(line[x], &r, &g, &b);
          if (bits == 16) {
            // Keeps the upper five bits of each colour, in the layout readBmp assumes for 16 bits
            // without masks. The loss shows on reading back: 200 is stored as 25 and returns as
            // 206.
            std::uint16_t v = static_cast<std::uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
            platform::storeLe16(dst + 2 * x, v);
          } else if (bits == 24) {
            dst[3 * x] = static_cast<std::uint8_t>(b);
            dst[3 * x + 1] = static_cast<std::uint8_t>(g);
            dst[3 * x + 2] = static_cast<std::uint8_t>(r);
          } else {
            dst[4 * x] = static_cast<std::uint8_t>(b);
            dst[4 * x + 1] = static_cast<std::uint8_t>(g);
            dst[4 * x + 2] = static_cast<std::uint8_t>(r);
            dst[4 * x + 3] = 0;
          }
        }
      }
    }
  }

  // Zeroed first, so header fields not set below, and the fourth byte of each Windows palette
  // entry, are 0.
  out.assign(headerBytes, 0);
  std::size_t at = 0;
  if (fileHeader) {
    out[0] = 'B';
    out[1] = 'M';
    platform::storeLe32(out.data() + 2, static_cast<std::uint32_t>(headerBytes + pixels.size()));
    platform::storeLe32(out.data() + 10, static_cast<std::uint32_t>(headerBytes));
    at = 14;
  }
  platform::storeLe32(out.data() + at, static_cast<std::uint32_t>(infoBytes));
  if (core) {
    platform::storeLe16(out.data() + at + 4, static_cast<std::uint16_t>(w));
    platform::storeLe16(out.data() + at + 6, static_cast<std::uint16_t>(ht));
    platform::storeLe16(out.data() + at + 8, 1);
    platform::storeLe16(out.data() + at + 10, static_cast<std::uint16_t>(bits));
  } else {
    platform::storeLe32(out.data() + at + 4, static_cast<std::uint32_t>(w));
    platform::storeLe32(out.data() + at + 8, static_cast<std::uint32_t>(ht));
    platform::storeLe16(out.data() + at + 12, 1);
    platform::storeLe16(out.data() + at + 14, static_cast<std::uint16_t>(bits));
    platform::storeLe32(out.data() + at + 16, rle ? (bits == 8 ? 1u : 2u) : 0u);
    platform::storeLe32(out.data() + at + 20, static_cast<std::uint32_t>(pixels.size()));
    platform::storeLe32(out.data() + at + 24, static_cast<std::uint32_t>(pelsPerMeterFromDpi(pixGetXRes(pix.get()))));
    platform::storeLe32(out.data() + at + 28, static_cast<std::uint32_t>(pelsPerMeterFromDpi(pixGetYRes(pix.get()))));
    platform::storeLe32(out.data() + at + 32, static_cast<std::uint32_t>(colours));
  }
  std::size_t pal = at + infoBytes;
  for (int i = 0; i < colours; ++i) {
    l_int32 r = 0, g = 0, b = 0;
    if (cmap != nullptr) {
      // A colormap may hold fewer colours than the depth allows; the remaining entries are written
      // black, as readBmp fills them too.
      if (i < pixcmapGetCount(cmap)) pixcmapGetColor(cmap, i, &r, &g, &b);
    } else if (bits == 1) {
      r = g = b = i == 0 ? 0 : 255;
    } else {
      // An even grey ramp for a PIX without a colormap: at 4 bits the steps are 17 apart, at 8
      // bits the grey equals the index.
      r = g = b = i * 255 / (colours - 1);
    }
    std::uint8_t* entry = out.data() + pal + entryBytes * static_cast<std::size_t>(i);
    entry[0] = static_cast<std::uint8_t>(b);
    entry[1] = static_cast<std::uint8_t>(g);
    entry[2] = static_cast<std::uint8_t>(r);
  }
  out.insert(out.end(), pixels.begin(), pixels.end());
  return kOk;
}

}  // namespace platform::imaging
