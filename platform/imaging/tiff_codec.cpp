/*
 * Examines, reads and writes TIFF pages held in memory: libtiff works through the mem callbacks on
 * a MemFile, opened by openTiff and closed by TiffPtr. Examining and reading both build a
 * PageLayout from the page's tags, so the depth reported is the depth the pixels come out in; the
 * layout also chooses between three ways of decoding, which meet again when the page is turned
 * upright. Writing converts the PIX to what the compression can hold, sets the tags, then hands
 * over rows from top to bottom. A raw fax is made by writing such a file and taking out its only
 * strip. Each MemFile must outlive its TIFF handle.
 */
#include "platform/imaging/tiff_codec.h"

#include "platform/imaging/image_ops.h"

#include <leptonica/allheaders.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace platform::imaging {
namespace {

// A growable memory file for libtiff.
struct MemFile {
  std::vector<std::uint8_t> bytes;
  // A seek may leave this beyond the end of the bytes: a read there gives nothing, and a write
  // first fills the gap with zeros.
  std::uint64_t pos = 0;
};

// Gives what is left when fewer than n bytes remain, and 0 at the end; libtiff takes the short
// count for a failed read. With 10 bytes held and pos at 8, a request for 4 returns 2.
tmsize_t memRead(thandle_t h, void* data, tmsize_t n) {
  auto* f = static_cast<MemFile*>(h);
  if (n <= 0 || f->pos >= f->bytes.size()) return 0;
  std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), f->bytes.size() - f->pos);
  std::memcpy(data, f->bytes.data() + f->pos, count);
  f->pos += count;
  return static_cast<tmsize_t>(count);
}
tmsize_t memWrite(thandle_t h, void* data, tmsize_t n) {
  auto* f = static_cast<MemFile*>(h);
  if (n <= 0) return 0;
  std::uint64_t end = f->pos + static_cast<std::uint64_t>(n);
  // The file stops at 4 GiB, the reach of the 32-bit offsets in a classic TIFF. Returning 0 tells
  // libtiff that the write failed, and bytes and position stay as they were.
  if (end > (1ull << 32)) return 0;
  // Grows only when the write passes the end: libtiff also goes back to patch offsets in what it
  // has already written, and that must overwrite in place.
  if (end > f->bytes.size()) f->bytes.resize(end);
  std::memcpy(f->bytes.data() + f->pos, data, static_cast<std::size_t>(n));
  f->pos = end;
  return n;
}
toff_t memSeek(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<MemFile*>(h);
  std::uint64_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->bytes.size() : 0;
  // A negative offset arrives as a huge unsigned number and the sum wraps round to the right
  // place: from 100, an offset of -20 gives 80. A target before the start wraps to a number above
  // the limit and is refused below.
  std::uint64_t target = base + off;
  if (target > (1ull << 32)) return static_cast<toff_t>(-1);
  f->pos = target;
  return target;
}
// Nothing is released here: the bytes belong to the MemFile, and writeTiff takes them after the
// handle is closed.
int memClose(thandle_t) { return 0; }
toff_t memSize(thandle_t h) { return static_cast<MemFile*>(h)->bytes.size(); }
// Returning 0 says that mapping is not available, so libtiff fetches everything through memRead.
int memMap(thandle_t, void**, toff_t*) { return 0; }
void memUnmap(thandle_t, void*, toff_t) {}

// The non-zero result marks the message as dealt with, so libtiff does not pass it on to its
// global handler. Failures reach callers through return values alone.
int quietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Closing can still call the mem callbacks, so the MemFile has to be alive at that moment. Callers
// declare it before the TiffPtr, since locals are destroyed in reverse order.
struct TiffCloser {
  void operator()(TIFF* t) const {
    if (t != nullptr) TIFFClose(t);
  }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// The handle keeps a pointer to the file, not a copy. The handlers are set in the open options
// rather than globally, so they apply to this handle and are in force while the first directory is
// read.
TiffPtr openTiff(MemFile& file, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, quietHandler, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, quietHandler, nullptr);
  // No single allocation by libtiff may pass 1 GiB, whatever sizes the file's tags claim.
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, 1 << 30);
  TIFF* t = TIFFClientOpenExt("memory", mode, &file, memRead, memWrite, memSeek, memClose, memSize,
                              memMap, memUnmap, options);
  // The handle has taken over the settings by now, so the options can go even when the open failed
  // and t is null.
  TIFFOpenOptionsFree(options);
  return TiffPtr(t);
}

// The page's resolution in dpi, or kDefaultDpi for both when it states none
// (or no unit, or an implausible one).
void readResolution(TIFF* t, int& x, int& y) {
  float xValue = 0, yValue = 0;
  std::uint16_t unit = RESUNIT_INCH;
  // Set before the tags are looked at, so that the early return leaves both at the default even
  // when only one of the two is missing.
  x = y = kDefaultDpi;
  if (TIFFGetField(t, TIFFTAG_XRESOLUTION, &xValue) != 1 || TIFFGetField(t, TIFFTAG_YRESOLUTION, &yValue) != 1)
    return;
  TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
  // Turns the stated unit into inches: 118.11 pixels per centimetre times 2.54 is 300 dpi. A
  // resolution without a real unit gives the factor 0, and so 0 dpi for takeStatedDpi to judge.
  const double perUnit = unit == RESUNIT_CENTIMETER ? 2.54 : unit == RESUNIT_INCH ? 1.0 : 0.0;
  takeStatedDpi(xValue * perUnit, yValue * perUnit, x, y);
}

// Opening has already read the first directory, so the count starts at 1. The walk leaves the
// handle on the last directory it reached: callers must choose their page with TIFFSetDirectory
// afterwards.
int countPages(TIFF* t) {
  int n = 0;
  // libtiff refuses directory loops; cap the walk all the same
  do {
    ++n;
  } while (n < 100000 && TIFFReadDirectory(t) == 1);
  return n;
}

// Samples beyond the colour ones (alpha and others) that our own reading of
// samples passes over; a page claiming more is no picture we know.
constexpr int kMostExtraSamples = 4;
// The most bytes our own reading of samples holds at once (a band of tiles).
constexpr std::uint64_t kMostBandBytes = std::uint64_t{1} << 30;

// How a page is decoded, and so the depth it is held in. Bilevel, palette
// and grey levels of up to 8 bits are read row by row; samples that
// libtiff's RGBA reading cannot take (grey of 12 or 32 bits, signed or
// floating-point samples, CMYK of 16 bits) and grey with alpha (which it
// hands out neither premultiplied nor, at 16 bits, with its alpha at all)
// are read and scaled to 8 bits by our own code; anything else goes through
// libtiff's RGBA reading. Alpha is composed onto white; a grey page comes
// out as 8-bit grey, any other as 24-bit colour (RGB, CMYK and YCbCr alike).
struct PageLayout {
  std::uint16_t bps = 1;
  std::uint16_t spp = 1;
  // This value stays when the page has no photometric tag, as that tag is read without a library
  // default.
  std::uint16_t photometric = PHOTOMETRIC_MINISWHITE;
  std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  bool tiled = false;

  explicit PageLayout(TIFF* t) {
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_ORIENTATION, &orientation);
    // Values outside 1 to 8 count as upright, so later steps meet only the eight orientations TIFF
    // defines.
    if (orientation < ORIENTATION_TOPLEFT || orientation > ORIENTATION_LEFTBOT) orientation = ORIENTATION_TOPLEFT;
    tiled = TIFFIsTiled(t) != 0;
  }
  bool grey() const { return photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK; }
  // These pages have the same packing as a PIX of that depth, so readTiff can decode straight into
  // the PIX's own rows.
  bool rowByRow() const {
    return spp == 1 && !tiled && (bps == 1 || bps == 2 || bps == 4 || bps == 8) &&
           sampleFormat == SAMPLEFORMAT_UINT && (grey() || photometric == PHOTOMETRIC_PALETTE);
  }
  // The colour samples a pixel has: 1 grey, 3 RGB, 4 CMYK (0: another kind).
  int colourSamples() const {
    if (grey()) return 1;
    if (photometric == PHOTOMETRIC_RGB) return 3;
    if (photometric == PHOTOMETRIC_SEPARATED) return 4;
    return 0;
  }
  // Needs interleaved samples, because putSampleRow finds all of a pixel's samples side by side.
  // Floating point is taken at 32 bits only, the one width eightBits can interpret. For unsigned
  // samples, grey of 12 bits comes here, while plain RGB of 8 or 16 bits is left to libtiff's RGBA
  // reading.
  bool ownSamples() const {
    const int colours = colourSamples();
    if (rowByRow() || colours == 0 || spp < colours || spp > colours + kMostExtraSamples ||
        planar != PLANARCONFIG_CONTIG || bps == 0 || bps > 32)
      return false;
    if (sampleFormat == SAMPLEFORMAT_IEEEFP) return bps == 32;
    if (sampleFormat == SAMPLEFORMAT_INT) return true;
    if (sampleFormat != SAMPLEFORMAT_UINT) return false;
    return (bps > 8 && bps != 16) || (bps == 16 && colours == 4) || (colours == 1 && spp > 1);
  }
  // Must agree with what readTiff builds: a palette keeps its depth, 1 bit stays 1 bit, and grey
  // levels of 2 or 4 bits are expanded to 8. The value 24 stands for colour, which the PIX holds
  // in 32-bit pixels.
  int heldBits() const {
    if (rowByRow()) return photometric == PHOTOMETRIC_PALETTE ? bps : bps == 1 ? 1 : 8;
    return grey() ? 8 : 24;
  }
  bool heldGrey() const { return heldBits() == 8 && grey(); }
};

// One sample of a decoded row as 8 bits. libtiff hands samples of 16, 24 and
// 32 bits in the machine's byte order, narrower ones packed from the most
// significant bit.
struct SampleScale {
  std::uint16_t bps;
  std::uint16_t format;

  // Returns the sample's bits unscaled and without regard to sign. The wider samples are copied
  // with memcpy because a row buffer promises no alignment for them.
  std::uint32_t raw(const std::uint8_t* row, std::size_t index) const {
    switch (bps) {
      case 8: return row[index];
      case 16: { std::uint16_t v; std::memcpy(&v, row + 2 * index, 2); return v; }
      case 32: { std::uint32_t v; std::memcpy(&v, row + 4 * index, 4); return v; }
      case 24: {
        std::uint32_t v = 0;
        std::memcpy(&v, row + 3 * index, 3);  // the machine's order, little-endian here
        return v;
      }
      default: break;
    }
    std::uint32_t v = 0;
    // Narrow samples may straddle bytes, so they are gathered bit by bit. At 12 bits, sample 1
    // starts at bit 12: the low half of byte 1, followed by the whole of byte 2.
    const std::uint64_t first = static_cast<std::uint64_t>(index) * bps;
    for (std::uint64_t bit = first; bit < first + bps; ++bit)
      v = (v << 1) | ((row[bit / 8] >> (7 - bit % 8)) & 1u);
    return v;
  }
  int eightBits(const std::uint8_t* row, std::size_t index) const {
    std::uint64_t v = raw(row, index);
    // Worked out in 64 bits: at 32 bits per sample neither the shift nor the later product with
    // 255 would fit in 32.
    const std::uint64_t max = (std::uint64_t{1} << bps) - 1;
    if (format == SAMPLEFORMAT_IEEEFP) {
      float f;
      const std::uint32_t bits = static_cast<std::uint32_t>(v);
      std::memcpy(&f, &bits, 4);
      if (!(f > 0.0f)) return 0;  // NaN too
      // The range 0 to 1 maps to 0 to 255 with rounding, so 0.5 becomes 128. Values above 1 are
      // cut to white.
      return f >= 1.0f ? 255 : static_cast<int>(f * 255.0f + 0.5f);
    }
    // Adding half the range moves signed values, held in two's complement, into unsigned order. At
    // 8 bits, -128 becomes 0, 0 becomes 128 and 127 becomes 255.
    if (format == SAMPLEFORMAT_INT) v = (v + (std::uint64_t{1} << (bps - 1))) & max;  // lowest value black
    // Adding half of max rounds to the nearest level: 2048 of 4095 gives (522240 + 2047) / 4095 =
    // 128.
    return static_cast<int>((v * 255 + max / 2) / max);
  }
};

// Paper under a sample's alpha: associated alpha is premultiplied.
int onWhite(int value, int alpha, bool associated) {
  // Both forms give the same paper. Colour 128 at alpha 128 is (16384 + 32385 + 127) / 255 = 191;
  // premultiplied it is stored as 64, and 64 + 255 - 128 is 191 too. The cap at 255 catches files
  // whose colour exceeds their alpha.
  return associated ? std::min(255, value + 255 - alpha) : (value * alpha + 255 * (255 - alpha) + 127) / 255;
}

// One decoded row into a PIX row of 8-bit grey or 32-bit colour.
void putSampleRow(const PageLayout& layout, const SampleScale& scale, int alphaKind, const std::uint8_t* row,
                  std::uint32_t w, l_uint32* line) {
  const int colours = layout.colourSamples();
  // The row must hold w times spp samples, which readOwnSamples checks before it calls. Extra
  // samples after the first are stepped over, since each pixel starts at a multiple of spp.
  for (std::uint32_t x = 0; x < w; ++x) {
    const std::size_t first = static_cast<std::size_t>(x) * layout.spp;
    int v[4] = {0, 0, 0, 0};
    for (int c = 0; c < colours; ++c) v[c] = scale.eightBits(row, first + static_cast<std::size_t>(c));
    int r = v[0], g = v[1], b = v[2];
    if (colours == 1) {
      if (layout.photometric == PHOTOMETRIC_MINISWHITE) r = 255 - r;
      g = b = r;
    } else if (colours == 4) {
      // what is left of white after each ink and the black
      r = (255 - v[0]) * (255 - v[3]) / 255;
      // With no ink of its own and a black of 55, a channel comes out as 255 * 200 / 255 = 200.
      g = (255 - v[1]) * (255 - v[3]) / 255;
      b = (255 - v[2]) * (255 - v[3]) / 255;
    }
    if (alphaKind != EXTRASAMPLE_UNSPECIFIED) {
      // The alpha sample follows the colour ones. It exists here because readOwnSamples sets a
      // kind only when spp exceeds the number of colours.
      const int alpha = scale.eightBits(row, first + static_cast<std::size_t>(colours));
      const bool associated = alphaKind == EXTRASAMPLE_ASSOCALPHA;
      r = onWhite(r, alpha, associated);
      g = onWhite(g, alpha, associated);
      b = onWhite(b, alpha, associated);
    }
    if (colours == 1) SET_DATA_BYTE(line, static_cast<int>(x), r);
    else composeRGBPixel(r, g, b, line + x);
  }
}

// The page's samples through libtiff's decoder, strip row by strip row or
// a band of tiles at a time, scaled to 8 bits.
short readOwnSamples(TIFF* t, const PageLayout& layout, std::uint32_t w, std::uint32_t h, PixPtr& out) {
  const SampleScale scale{layout.bps, layout.sampleFormat};
  // Only the first extra sample is considered, and only if the file says what it is. Without a
  // stated kind the page is taken as opaque.
  int alphaKind = EXTRASAMPLE_UNSPECIFIED;
  std::uint16_t extras = 0;
  std::uint16_t* kinds = nullptr;
  if (layout.spp > layout.colourSamples() && TIFFGetField(t, TIFFTAG_EXTRASAMPLES, &extras, &kinds) == 1 &&
      extras > 0 && kinds != nullptr)
    alphaKind = kinds[0];
  const std::uint64_t rowBits = static_cast<std::uint64_t>(w) * layout.spp * layout.bps;
  const std::size_t rowBytes = static_cast<std::size_t>((rowBits + 7) / 8);
  PixPtr pix(pixCreate(static_cast<int>(w), static_cast<int>(h), layout.colourSamples() == 1 ? 8 : 32));
  if (!pix) return kErrorNoMemory;
  l_uint32* data = pixGetData(pix.get());
  const int wpl = pixGetWpl(pix.get());
  auto line = [&](std::uint32_t y) { return data + static_cast<std::size_t>(y) * wpl; };
  if (!layout.tiled) {
    // The decoder's row may be longer than the pixels need but not shorter, or putSampleRow would
    // read past its end.
    if (TIFFScanlineSize64(t) < rowBytes) return kErrorCorrupt;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(TIFFScanlineSize64(t)));
    for (std::uint32_t y = 0; y < h; ++y) {
      // Rows are asked for in order from the top: within a compressed strip libtiff can only go
      // forward, or start the strip again.
      if (TIFFReadScanline(t, row.data(), y, 0) < 0) return kErrorCorrupt;
      putSampleRow(layout, scale, alphaKind, row.data(), w, line(y));
    }
  } else {
    std::uint32_t tileW = 0, tileH = 0;
    TIFFGetField(t, TIFFTAG_TILEWIDTH, &tileW);
    TIFFGetField(t, TIFFTAG_TILELENGTH, &tileH);
    // The rows of neighbouring tiles are joined byte by byte below, which works only when a tile
    // row fills whole bytes. At 12 bits and one sample, a width of 16 makes 192 bits, or 24 bytes.
    const std::uint64_t tileRowBits = static_cast<std::uint64_t>(tileW) * layout.spp * layout.bps;
    // A tile's size is the file's claim: it is judged before it is allocated.
    if (tileW == 0 || tileH == 0 || tileRowBits % 8 != 0 || TIFFTileSize64(t) < tileRowBits / 8 * tileH ||
        TIFFTileSize64(t) > kMostBandBytes ||
        (static_cast<std::uint64_t>(w) + tileW) / tileW * (tileRowBits / 8) * tileH > kMostBandBytes)
      return kErrorCorrupt;
    const std::size_t tileRowBytes = static_cast<std::size_t>(tileRowBits / 8);
    const std::uint32_t across = (w + tileW - 1) / tileW;
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize64(t)));
    std::vector<std::uint8_t> band(static_cast<std::size_t>(across) * tileRowBytes * tileH);
    for (std::uint32_t top = 0; top < h; top += tileH) {
      for (std::uint32_t i = 0; i < across; ++i) {
        // TIFFReadTile takes pixel coordinates, not a tile number, and finds the tile that
        // contains them.
        if (TIFFReadTile(t, tile.data(), i * tileW, top, 0, 0) < 0) return kErrorCorrupt;
        // Places tile i's row r beside the same row of its neighbours, so that each band row runs
        // across the whole page like a scanline.
        for (std::uint32_t r = 0; r < tileH; ++r)
          std::memcpy(band.data() + (static_cast<std::size_t>(r) * across + i) * tileRowBytes,
                      tile.data() + static_cast<std::size_t>(r) * tileRowBytes, tileRowBytes);
      }
      // Tiles at the right and bottom edges are stored at full size with padding. The padding is
      // left out by stopping at h here and at w inside putSampleRow.
      for (std::uint32_t r = 0; r < tileH && top + r < h; ++r)
        putSampleRow(layout, scale, alphaKind, band.data() + static_cast<std::size_t>(r) * across * tileRowBytes, w,
                     line(top + r));
    }
  }
  out = std::move(pix);
  return kOk;
}

}  // namespace

// Describes one page, counted from 1, without decoding its pixels. The info is filled in only
// after the checks have passed, so a failure leaves it as the caller gave it.
short examineTiff(std::span<const std::uint8_t> bytes, int page, FileInfo& info) {
  MemFile file;
  file.bytes.assign(bytes.begin(), bytes.end());
  TiffPtr t = openTiff(file, "rm");
  if (!t) return kErrorCorrupt;
  int pages = countPages(t.get());
  if (page < 1 || page > pages) return kErrorPage;
  // Needed even for page 1, as the count has moved the handle; libtiff numbers directories from 0.
  if (TIFFSetDirectory(t.get(), static_cast<tdir_t>(page - 1)) != 1) return kErrorCorrupt;
  std::uint32_t w = 0, h = 0;
  std::uint16_t compression = COMPRESSION_NONE;
  if (TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &w) != 1 || TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &h) != 1)
    return kErrorCorrupt;
  // A wider limit than readTiff's: a page can be described here and still be refused there for its
  // size.
  if (w == 0 || h == 0 || w > 1000000 || h > 1000000) return kErrorCorrupt;
  TIFFGetFieldDefaulted(t.get(), TIFFTAG_COMPRESSION, &compression);
  const PageLayout layout(t.get());
  const std::uint16_t photometric = layout.photometric;

  const bool cmyk = photometric == PHOTOMETRIC_SEPARATED;
  const bool ycc = photometric == PHOTOMETRIC_YCBCR;
  using namespace format;
  // Deflate and unrecognised compressions keep this code; for them only the text says how the page
  // is packed.
  int code = kTiff;
  std::string text;
  switch (compression) {
    case COMPRESSION_NONE:
      code = cmyk ? kTiffCmyk : ycc ? kTiffYcc : kTiff;
      text = "Uncompressed";
      break;
    case COMPRESSION_LZW:
      code = cmyk ? kTiffLzwCmyk : ycc ? kTiffLzwYcc : kTiffLzw;
      text = "LZW";
      break;
    case COMPRESSION_PACKBITS:
      code = cmyk ? kTiffPackBitsCmyk : ycc ? kTiffPackBitsYcc : kTiffPackBits;
      text = "PackBits";
      break;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
      code = kTiffCcitt;
      text = "CCITT Huffman RLE";
      break;
    case COMPRESSION_CCITTFAX3: {
      std::uint32_t options = 0;
      TIFFGetField(t.get(), TIFFTAG_GROUP3OPTIONS, &options);
      bool twoD = (options & GROUP3OPT_2DENCODING) != 0;
      code = twoD ? kTiffG3TwoD : kTiffG3OneD;
      text = twoD ? "CCITT Group 3 2D" : "CCITT Group 3 1D";
      break;
    }
    case COMPRESSION_CCITTFAX4:
      code = kTiffG4;
      text = "CCITT Group 4";
      break;
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG: {
      std::uint16_t sh = 1, sv = 1;
      // Subsampling has a meaning for YCbCr alone, so JPEG pages in other colour spaces keep 1 by
      // 1 and are reported as kTiffJpeg444.
      if (ycc) TIFFGetFieldDefaulted(t.get(), TIFFTAG_YCBCRSUBSAMPLING, &sh, &sv);
      // Halved both ways gives the code kTiffJpeg411, whose text is 4:2:0; halved across only
      // gives 4:2:2. Any other combination falls to the plain JPEG code.
      code = sh == 2 && sv == 2 ? kTiffJpeg411 : sh == 2 ? kTiffJpeg422 : kTiffJpeg444;
      text = sh == 2 && sv == 2 ? "JPEG 4:2:0" : sh == 2 ? "JPEG 4:2:2" : "JPEG";
      break;
    }
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
      text = "Deflate";
      break;
    default:
      text = "Other";
      break;
  }
  info.format = code;
  info.width = static_cast<int>(w);
  info.height = static_cast<int>(h);
  info.bitsPerPixel = layout.heldBits();
  info.grey = layout.heldGrey();
  readResolution(t.get(), info.xResolution, info.yResolution);
  info.pageCount = pages;
  info.compression = text;
  info.orientation = layout.orientation;
  info.signedSamples = layout.sampleFormat == SAMPLEFORMAT_INT;
  takeOrientation(info);
  return kOk;
}

// Decodes one page, counted from 1, into an upright PIX. The caller's out is replaced only on
// success.
short readTiff(std::span<const std::uint8_t> bytes, int page, PixPtr& out) {
  MemFile file;
  file.bytes.assign(bytes.begin(), bytes.end());
  TiffPtr t = openTiff(file, "rm");
  if (!t) return kErrorCorrupt;
  if (page < 1 || TIFFSetDirectory(t.get(), static_cast<tdir_t>(page - 1)) != 1) return kErrorPage;
  std::uint32_t w = 0, h = 0;
  if (TIFFGetField(t.get(), TIFFTAG_IMAGEWIDTH, &w) != 1 || TIFFGetField(t.get(), TIFFTAG_IMAGELENGTH, &h) != 1)
    return kErrorCorrupt;
  // Judged before any pixel memory is requested; the product is taken in 64 bits so that it cannot
  // wrap.
  if (w == 0 || h == 0 || w > 65535 || h > 65535 || static_cast<std::uint64_t>(w) * h > kMaxPixels)
    return kErrorCorrupt;
  const PageLayout layout(t.get());
  const std::uint16_t bps = layout.bps;
  const std::uint16_t photometric = layout.photometric;
  int xres = kDefaultDpi, yres = kDefaultDpi;
  readResolution(t.get(), xres, yres);

  PixPtr pix;
  if (layout.rowByRow()) {
    pix.reset(pixCreate(static_cast<int>(w), static_cast<int>(h), bps));
    if (!pix) return kErrorNoMemory;
    const tmsize_t lineBytes = TIFFScanlineSize(t.get());
    const int wpl = pixGetWpl(pix.get());
    // libtiff writes directly into the PIX's rows, so a scanline must fit into wpl words of 4
    // bytes, or it would run into the next row and past the last.
    if (lineBytes <= 0 || lineBytes > static_cast<tmsize_t>(wpl) * 4) return kErrorCorrupt;
    l_uint32* data = pixGetData(pix.get());
    for (std::uint32_t y = 0; y < h; ++y) {
      if (TIFFReadScanline(t.get(), data + static_cast<std::size_t>(y) * wpl, y, 0) < 0) return kErrorCorrupt;
    }
    // libtiff leaves bytes in reading order, while Leptonica keeps the first pixel in the most
    // significant byte of each 32-bit word. On a little-endian machine the bytes of every word
    // have to be turned round before other Leptonica calls see them.
    pixEndianByteSwap(pix.get());
    // Leptonica's 1-bit and grey conventions: 1 = black, 0 = black
    if ((bps == 1 && photometric == PHOTOMETRIC_MINISBLACK) || (bps > 1 && photometric == PHOTOMETRIC_MINISWHITE))
      pixInvert(pix.get(), pix.get());
    // Comes after the inversion, so the levels already run from black to white: a 4-bit 15 becomes
    // 255. The result matches the 8 bits that heldBits reports.
    if (bps < 8 && bps > 1 && photometric != PHOTOMETRIC_PALETTE) {
      // grey levels of 2 or 4 bits: expand to 8-bit grey
      pix.reset(pixConvertTo8(pix.get(), 0));
    }
    if (photometric == PHOTOMETRIC_PALETTE) {
      std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
      // The arrays belong to libtiff and are not freed here. They hold 16-bit values, of which the
      // high byte is kept: 65535 becomes 255.
      if (TIFFGetField(t.get(), TIFFTAG_COLORMAP, &r, &g, &b) != 1) return kErrorCorrupt;
      PIXCMAP* cmap = pixcmapCreate(bps);
      for (int i = 0; i < (1 << bps); ++i) pixcmapAddColor(cmap, r[i] >> 8, g[i] >> 8, b[i] >> 8);
      // The PIX owns the colour map from here on.
      pixSetColormap(pix.get(), cmap);
    }
    // Clears the unused bits after the last pixel of each row, which the inversion may have set to
    // 1.
    pixSetPadBits(pix.get(), 0);
  } else if (layout.ownSamples()) {
    if (const short rc = readOwnSamples(t.get(), layout, w, h, pix); rc != kOk) return rc;
  } else {
    const bool grey = layout.heldGrey();
    pix.reset(pixCreate(static_cast<int>(w), static_cast<int>(h), grey ? 8 : 32));
    if (!pix) return kErrorNoMemory;
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * h);
    // Stop at the first damaged strip or tile: a page with made-up rows
    // must not pass for a whole one. Asked for the orientation it has, the
    // RGBA reading gives the rows as stored (it cannot turn a page on its
    // side): every path turns them below.
    if (TIFFReadRGBAImageOriented(t.get(), w, h, raster.data(), layout.orientation, 1) != 1) return kErrorCorrupt;
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (std::uint32_t y = 0; y < h; ++y) {
      l_uint32* line = data + static_cast<std::size_t>(y) * wpl;
      const std::uint32_t* src = raster.data() + static_cast<std::size_t>(y) * w;
      for (std::uint32_t x = 0; x < w; ++x) {
        // libtiff hands out alpha premultiplied: onto white is colour + (255 - alpha)
        const std::uint32_t p = src[x];
        const std::uint32_t paper = 255 - TIFFGetA(p);
        const l_int32 r = static_cast<l_int32>(std::min(255u, TIFFGetR(p) + paper));
        // For a grey page the three colours are equal, so red alone gives the level.
        if (grey) {
          SET_DATA_BYTE(line, static_cast<int>(x), r);
          continue;
        }
        const l_int32 g = static_cast<l_int32>(std::min(255u, TIFFGetG(p) + paper));
        const l_int32 b = static_cast<l_int32>(std::min(255u, TIFFGetB(p) + paper));
        composeRGBPixel(r, g, b, line + x);
      }
    }
  }
  // Set while the page still lies as stored, since the file's two values refer to those axes.
  pixSetResolution(pix.get(), xres, yres);
  pix = orientUpright(pix.get(), layout.orientation);
  if (!pix) return kErrorNoMemory;
  out = std::move(pix);
  return kOk;
}

// Writes the PIX as one page: a new file when existing is empty, otherwise a copy of those bytes
// with the page appended. The caller's out receives the whole file, and only on success.
short writeTiff(Pix* source, int code, int bits, int jpegQuality, std::span<const std::uint8_t> existing,
                std::vector<std::uint8_t>& out) {
  if (source == nullptr) return kErrorNoImage;
  using namespace format;
  std::uint16_t compression = COMPRESSION_NONE;
  bool cmyk = false;
  bool bilevel = false;
  std::uint16_t sh = 1, sv = 1;
  std::uint32_t g3options = 0;
  switch (code) {
    case kTiffLzw: case kTiffLzwYcc: compression = COMPRESSION_LZW; break;
    case kTiffLzwCmyk: compression = COMPRESSION_LZW; cmyk = true; break;
    case kTiffPackBits: case kTiffPackBitsYcc: compression = COMPRESSION_PACKBITS; break;
    case kTiffPackBitsCmyk: compression = COMPRESSION_PACKBITS; cmyk = true; break;
    case kTiffCmyk: cmyk = true; break;
    case kTiffCcitt: compression = COMPRESSION_CCITTRLE; bilevel = true; break;
    case kTiffG3OneD: compression = COMPRESSION_CCITTFAX3; bilevel = true; break;
    case kTiffG3TwoD: compression = COMPRESSION_CCITTFAX3; bilevel = true; g3options = GROUP3OPT_2DENCODING; break;
    case kTiffG4: compression = COMPRESSION_CCITTFAX4; bilevel = true; break;
    case kTiffJpeg444: compression = COMPRESSION_JPEG; break;
    case kTiffJpeg411: compression = COMPRESSION_JPEG; sh = sv = 2; break;
    case kTiffJpeg422: compression = COMPRESSION_JPEG; sh = 2; break;
    // Codes without a case of their own, kTiff among them, are written uncompressed.
    default: break;
  }

  PixPtr pix = clonePix(source);
  int d = pixGetDepth(pix.get());
  if (bilevel && (d != 1 || pixGetColormap(pix.get()) != nullptr)) {
    // A fax compression holds black and white only: a palette of other
    // colours is no ink and paper by its bits.
    pix = convertToBits(pix.get(), 1, false);
  } else if (compression == COMPRESSION_JPEG || cmyk) {
    // JPEG holds grey or colour, CMYK colour only
    if (cmyk || !hasOnlyGreys(pix.get())) pix.reset(pixConvertTo32(pix.get()));
    else if (d != 8 || pixGetColormap(pix.get()) != nullptr) pix.reset(pixConvertTo8(pix.get(), 0));
  } else if (d == 16) {
    pix.reset(pixConvertTo8(pix.get(), 0));
  }
  if (!pix) return kErrorNoMemory;
  // Read again because the conversions above may have changed it; the tags and the row loop both
  // depend on the new depth.
  d = pixGetDepth(pix.get());

  MemFile file;
  file.bytes.assign(existing.begin(), existing.end());
  TiffPtr t = openTiff(file, existing.empty() ? "w" : "a");
  if (!t) return kErrorCorrupt;
  const int w = pixGetWidth(pix.get());
  const int h = pixGetHeight(pix.get());
  PIXCMAP* cmap = pixGetColormap(pix.get());
  // CMYK and JPEG pages have no place for alpha here and are written from the colours alone.
  const bool alpha = d == 32 && pixGetSpp(pix.get()) == 4 && !cmyk && compression != COMPRESSION_JPEG;
  TIFF* tif = t.get();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(w));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(h));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  // Comes before the Group 3 and JPEG settings further down: libtiff knows those tags only once
  // their codec has been chosen.
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  int xres = pixGetXRes(pix.get());
  int yres = pixGetYRes(pix.get());
  if (xres > 0 && yres > 0) {
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(xres));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(yres));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  }
  if (d == 32) {
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    if (cmyk) {
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
      TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
    } else if (compression == COMPRESSION_JPEG) {
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
      TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, sh, sv);
    } else {
      TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, alpha ? 4 : 3);
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
      if (alpha) {
        // The colours are written just as the PIX holds them, not multiplied by alpha, so readers
        // must be told that it is unassociated.
        std::uint16_t type = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &type);
      }
    }
  } else {
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, d);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    if (cmap != nullptr) {
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    } else {
      // Follows Leptonica's conventions, 1 as black in a bitmap and 0 as black in grey, so that
      // the samples need no inversion.
      TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, d == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
    }
  }
  if (compression == COMPRESSION_CCITTFAX3) TIFFSetField(tif, TIFFTAG_GROUP3OPTIONS, g3options);
  if (compression == COMPRESSION_JPEG) {
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, jpegQuality);
    // Lets the row loop supply plain RGB: libtiff converts to YCbCr and does the subsampling
    // itself. It must be set before TIFFScanlineSize is asked, which then answers for RGB rows.
    if (d == 32) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    // JPEG strips must be a multiple of 8 rows times the vertical subsampling; 16 suits both 1 and
    // 2.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16u);
  } else if (compression == COMPRESSION_CCITTFAX4 || compression == COMPRESSION_CCITTFAX3 ||
             compression == COMPRESSION_CCITTRLE) {
    // One strip for the whole page, which writeRawFax relies on to find the fax in one piece.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(h));
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  }
  std::vector<std::uint16_t> red, green, blue;
  if (cmap != nullptr) {
    // TIFF wants a full table of 2 to the power of the depth for each colour, however few the PIX
    // uses. Entries beyond its count stay black.
    const int n = 1 << d;
    red.assign(n, 0);
    green.assign(n, 0);
    blue.assign(n, 0);
    for (int i = 0; i < std::min(n, pixcmapGetCount(cmap)); ++i) {
      l_int32 r, g, b;
      pixcmapGetColor(cmap, i, &r, &g, &b);
      // Multiplying by 257 spreads 0 to 255 over the full 16 bits: 255 becomes 65535, and the high
      // byte that readTiff keeps is the original value.
      red[i] = static_cast<std::uint16_t>(r * 257);
      green[i] = static_cast<std::uint16_t>(g * 257);
      blue[i] = static_cast<std::uint16_t>(b * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }

  const tmsize_t lineBytes = TIFFScanlineSize(tif);
  std::vector<std::uint8_t> line(static_cast<std::size_t>(std::max<tmsize_t>(lineBytes, 4)) + 8);
  l_uint32* data = pixGetData(pix.get());
  const int wpl = pixGetWpl(pix.get());
  for (int y = 0; y < h; ++y) {
    l_uint32* src = data + static_cast<std::size_t>(y) * wpl;
    if (d == 32) {
      const int samples = cmyk || alpha ? 4 : 3;
      for (int x = 0; x < w; ++x) {
        l_int32 r, g, b;
        extractRGBValues(src[x], &r, &g, &b);
        std::uint8_t* p = line.data() + static_cast<std::size_t>(x) * samples;
        if (cmyk) {
          // Black takes the part common to all inks. For 200, 100, 50 it is 55, den is 200, and
          // the inks are 0, 127 and 191; readOwnSamples' formula turns that back into 200, 100,
          // 50. Pure black makes den 0, so the inks are set to 0 instead of dividing by it.
          int k = 255 - std::max({r, g, b});
          int den = 255 - k;
          p[0] = static_cast<std::uint8_t>(den == 0 ? 0 : (den - r) * 255 / den);
          p[1] = static_cast<std::uint8_t>(den == 0 ? 0 : (den - g) * 255 / den);
          p[2] = static_cast<std::uint8_t>(den == 0 ? 0 : (den - b) * 255 / den);
          p[3] = static_cast<std::uint8_t>(k);
        } else {
          p[0] = static_cast<std::uint8_t>(r);
          p[1] = static_cast<std::uint8_t>(g);
          p[2] = static_cast<std::uint8_t>(b);
          if (alpha) p[3] = static_cast<std::uint8_t>(GET_DATA_BYTE(src + x, L_ALPHA_CHANNEL));
        }
      }
    } else {
      // GET_DATA_BYTE yields bytes in pixel order on any machine, so the PIX need not be swapped
      // in place as the reading path does.
      for (tmsize_t i = 0; i < lineBytes; ++i) line[i] = static_cast<std::uint8_t>(GET_DATA_BYTE(src, static_cast<int>(i)));
    }
    if (TIFFWriteScanline(tif, line.data(), static_cast<std::uint32_t>(y), 0) < 0) return kErrorFileWrite;
  }
  if (TIFFWriteDirectory(tif) != 1) return kErrorFileWrite;
  // Closing comes before the bytes are moved away, because libtiff may still write through the
  // MemFile until then.
  t.reset();
  out = std::move(file.bytes);
  return kOk;
}

// Takes only the two codings that libtiff supplies here; one-dimensional Group 3 belongs to
// encodeWithMagick. The result has no header, so the width must be passed on by other means.
short writeRawFax(Pix* pix, int tiffCode, std::vector<std::uint8_t>& out) {
  if (pix == nullptr) return kErrorNoImage;
  if (tiffCode != format::kTiffG3TwoD && tiffCode != format::kTiffG4) return kErrorWriteFormat;
  std::vector<std::uint8_t> tiff;
  if (const short rc = writeTiff(pix, tiffCode, 1, 0, {}, tiff); rc != kOk) return rc;
  // The page went into one strip: its bytes are the fax.
  MemFile file;
  file.bytes = std::move(tiff);
  TiffPtr t = openTiff(file, "r");
  if (!t || TIFFNumberOfStrips(t.get()) != 1) return kErrorFileWrite;
  const tmsize_t size = TIFFRawStripSize(t.get(), 0);
  if (size <= 0) return kErrorFileWrite;
  out.resize(static_cast<std::size_t>(size));
  // The raw read copies the strip without decoding it, and a short count is treated as a failure.
  if (TIFFReadRawStrip(t.get(), 0, out.data(), size) != size) return kErrorFileWrite;
  return kOk;
}

}  // namespace platform::imaging
