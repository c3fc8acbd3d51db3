/*
 * Turns the bytes of an image file into a Leptonica Pix and back, choosing the codec by a numeric
 * format code. decodeImage examines the header and judges the claimed size first, then runs one
 * reader, and passes the result through shared steps that reduce 16-bit samples, remove alpha and
 * drop a black and white palette. encodeImage sends the Pix to one writer. Its JPEG path unpacks
 * pixels into plain rows before calling libjpeg, and its PNG, GIF and PNM paths share one
 * hand-over of Leptonica's buffer. No state is kept between calls.
 */
#include "platform/imaging/image_codec.h"

#include "platform/imaging/magick_codec.h"
#include "platform/imaging/netpbm_codec.h"

#include "platform/imaging/bmp_codec.h"
#include "platform/imaging/image_ops.h"
#include "platform/imaging/gif_png_readers.h"
#include "platform/imaging/jpeg_reader.h"
#include "platform/imaging/tiff_codec.h"
#include "platform/imaging/wmf_writer.h"

#include <leptonica/allheaders.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace platform::imaging {
namespace {

struct JpegError {
  // Must stay the first member: libjpeg knows only this part, and jpegErrorExit casts its address
  // back to the whole JpegError.
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// libjpeg requires that this handler never return. The jump lands in writeJpegRaw's setjmp, which
// then returns false; the library's default handler would end the process.
void jpegErrorExit(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  std::longjmp(err->jump, 1);
}
void jpegSilent(j_common_ptr, int) {}

// Writes 8-bit grey or 24-bit colour rows. Kept free of C++ objects with
// destructors because libjpeg reports errors by longjmp.
bool writeJpegRaw(const std::uint8_t* rows, int width, int height, int components, int stride,
                  int quality, int hSample, int vSample, int xDpi, int yDpi, unsigned char** out,
                  unsigned long* outSize) {
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = jpegErrorExit;
  err.base.emit_message = jpegSilent;
  // A libjpeg error raised after this point resumes here with a nonzero value, so the compressor
  // is released on this path as well as on the normal one.
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, outSize);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // Needs in_color_space already set, and fills in the sampling factors and density, so the
  // overrides below must come after it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (components == 3) {
    // Component 0 is luma once libjpeg has converted RGB to YCbCr. With luma at 2x2 and chroma at
    // 1x1, four pixels share one chroma sample; with 2x1, two neighbours do.
    cinfo.comp_info[0].h_samp_factor = hSample;
    cinfo.comp_info[0].v_samp_factor = vSample;
    for (int c = 1; c < 3; ++c) cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  }
  cinfo.write_JFIF_header = TRUE;
  cinfo.density_unit = 1;
  // JFIF holds density in 16 bits, so an unset 0 or a value such as 70000 is replaced by the
  // default instead of being cut short.
  cinfo.X_density = static_cast<UINT16>(xDpi > 0 && xDpi < 65536 ? xDpi : kDefaultDpi);
  cinfo.Y_density = static_cast<UINT16>(yDpi > 0 && yDpi < 65536 ? yDpi : kDefaultDpi);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // The library advances next_scanline itself. Widening before the multiplication keeps the
    // offset of a large picture from overflowing int.
    JSAMPROW row = const_cast<JSAMPROW>(rows + static_cast<std::size_t>(cinfo.next_scanline) * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

short writeJpeg(Pix* source, int formatCode, int qualityFactor, std::vector<std::uint8_t>& out) {
  using namespace format;
  PixPtr pix;
  // A grey picture is stored as one component, without chroma. One that is already plain 8-bit is
  // only cloned, which shares its pixels; a palette has to be resolved to grey levels first.
  if (hasOnlyGreys(source)) {
    pix.reset(pixGetDepth(source) == 8 && pixGetColormap(source) == nullptr ? pixClone(source)
                                                                            : pixConvertTo8(source, 0));
  } else {
    pix.reset(pixConvertTo32(source));
  }
  if (!pix) return kErrorNoMemory;
  const int w = pixGetWidth(pix.get());
  const int h = pixGetHeight(pix.get());
  const int components = pixGetDepth(pix.get()) == 8 ? 1 : 3;
  const int stride = w * components;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(stride) * h);
  l_uint32* data = pixGetData(pix.get());
  const int wpl = pixGetWpl(pix.get());
  for (int y = 0; y < h; ++y) {
    l_uint32* line = data + static_cast<std::size_t>(y) * wpl;
    std::uint8_t* dst = rows.data() + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < w; ++x) {
      if (components == 1) {
        // The macro allows for byte order within Leptonica's 32-bit words; indexing the line as
        // plain bytes would shuffle pixels on a little-endian machine.
        dst[x] = static_cast<std::uint8_t>(GET_DATA_BYTE(line, x));
      } else {
        l_int32 r, g, b;
        extractRGBValues(line[x], &r, &g, &b);
        dst[3 * x] = static_cast<std::uint8_t>(r);
        dst[3 * x + 1] = static_cast<std::uint8_t>(g);
        dst[3 * x + 2] = static_cast<std::uint8_t>(b);
      }
    }
  }
  // Quarter means 2x2 luma sampling and half means 2x1; the other JPEG codes get 1x1. Grey
  // pictures ignore these factors.
  const bool quarter = formatCode == kJpeg411 || formatCode == kExifJpeg411;
  const bool half = formatCode == kJpeg422;
  // Starting from null and zero makes jpeg_mem_dest allocate the output with malloc and enlarge it
  // as needed, which is why it is released with std::free.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  bool ok = writeJpegRaw(rows.data(), w, h, components, stride, jpegQualityFromFactor(qualityFactor),
                         quarter || half ? 2 : 1, quarter ? 2 : 1, pixGetXRes(pix.get()), pixGetYRes(pix.get()),
                         &buffer, &size);
  if (ok) out.assign(buffer, buffer + size);
  std::free(buffer);
  return ok ? kOk : kErrorFileWrite;
}

// Takes ownership of data and frees it on both paths with Leptonica's own deallocator. On failure,
// out keeps its former contents.
short takeLeptonicaBytes(l_ok rc, l_uint8* data, size_t size, std::vector<std::uint8_t>& out) {
  if (rc != 0 || data == nullptr) {
    lept_free(data);
    return kErrorFileWrite;
  }
  out.assign(data, data + size);
  lept_free(data);
  return kOk;
}

// The picture with the palette its GIF file takes, as Leptonica's writer
// would make it, of two entries at least: giflib makes no colour table of
// one entry (a table holds 2^n entries, n from 1), so Leptonica cannot write
// a picture of one colour, a blank page or a filled one, and its thumbnail
// would never be made.
PixPtr withGifPalette(Pix* pix) {
  PixPtr out;
  const int d = pixGetDepth(pix);
  if (d == 1) {
    // A copy, because attaching a palette to the caller's picture would change it. White goes in
    // first: in a 1-bit Pix without a palette, 0 is white and 1 is black.
    out.reset(pixCopy(nullptr, pix));
    if (out && pixGetColormap(out.get()) == nullptr) {
      PIXCMAP* cmap = pixcmapCreate(1);
      pixcmapAddColor(cmap, 255, 255, 255);
      pixcmapAddColor(cmap, 0, 0, 0);
      pixSetColormap(out.get(), cmap);
    }
  } else if (d == 32) {
    // Colour needs its own branch, since pixConvertTo8 would reduce 32-bit pixels to grey.
    out.reset(pixConvertRGBToColormap(pix, 1));
  } else {
    out.reset(pixConvertTo8(pix, 1));
  }
  if (!out) return nullptr;
  PIXCMAP* cmap = pixGetColormap(out.get());
  if (cmap != nullptr && pixcmapGetCount(cmap) < 2) {
    l_int32 r = 0, g = 0, b = 0;
    pixcmapGetColor(cmap, 0, &r, &g, &b);
    // The AND is 255 only for pure white, which gets black as its partner; any other colour, such
    // as (200, 0, 0), gets white. No pixel uses the added entry, so the picture looks the same.
    const l_int32 other = (r & g & b) == 255 ? 0 : 255;
    pixcmapAddColor(cmap, other, other, other);
  }
  return out;
}

}  // namespace

int jpegQualityFromFactor(int factor) {
  if (factor < 2) factor = 2;
  if (factor > 255) factor = 255;
  // A larger factor means lower quality, on two straight lines that meet at 120. Multiplying
  // before dividing matters in integers: 61 gives 95 - 59 * 45 / 118 = 95 - 22 = 73, whereas 45 /
  // 118 alone would be 0.
  if (factor <= 120) return 95 - (factor - 2) * 45 / 118;
  return 50 - (factor - 120) * 40 / 135;
}

// Keep this list in step with the branches of encodeImage: a code accepted here without a branch
// there would end in kErrorWriteFormat. True means that a writer exists, not that it will succeed.
bool canWriteFormat(int code) {
  using namespace format;
  return isTiff(code) || isJpeg(code) || code == kBmp || code == kWindowsBmp || code == kOs2Bmp ||
         code == kBmpRle || code == kPng || code == kGif || code == kPnm || code == kEps ||
         code == kFaxG3TwoD || code == kFaxG4 || code == kWmf || isNetpbmFormat(code) ||
         magickCoderOf(code) != nullptr;
}

PixPtr flattenOntoWhite(Pix* pix) {
  if (pix == nullptr || pixGetDepth(pix) != 32 || pixGetSpp(pix) != 4) return clonePix(pix);
  // Leptonica packs a pixel as red, green, blue, alpha from the high byte down, so this value is
  // white.
  PixPtr out(pixAlphaBlendUniform(pix, 0xFFFFFF00));
  // Marks the result as having no alpha, so a later call finds nothing to flatten.
  if (out) pixSetSpp(out.get(), 3);
  return out;
}

// A 1-bit image whose palette is black and white (in either order) becomes
// a plain 1-bit image (1 = black): Leptonica's 1-bit operations read the
// bits so and would turn a palette of white and black upside down.
PixPtr plainBilevel(Pix* pix) {
  PIXCMAP* cmap = pixGetColormap(pix);
  if (pixGetDepth(pix) != 1 || cmap == nullptr || pixcmapGetCount(cmap) != 2) return clonePix(pix);
  l_int32 r0, g0, b0, r1, g1, b1;
  pixcmapGetColor(cmap, 0, &r0, &g0, &b0);
  pixcmapGetColor(cmap, 1, &r1, &g1, &b1);
  // The OR is 0 only when all three channels are 0, and the AND is 255 only when all are 255, so
  // near-blacks and near-whites keep their palette.
  const bool black0 = (r0 | g0 | b0) == 0, white0 = (r0 & g0 & b0) == 255;
  const bool black1 = (r1 | g1 | b1) == 0, white1 = (r1 & g1 & b1) == 255;
  if (!((black0 && white1) || (white0 && black1))) return clonePix(pix);
  PixPtr out(pixCopy(nullptr, pix));
  if (!out) return nullptr;
  pixDestroyColormap(out.get());
  // With black at index 0, a 0 bit meant black but reads as white once the palette is gone, so the
  // bits are flipped. With white at index 0 they already read correctly.
  if (black0) pixInvert(out.get(), out.get());
  pixSetPadBits(out.get(), 0);
  return out;
}

bool fitsDecodeBudget(std::int64_t width, std::int64_t height) {
  // 1 GiB as 32-bit colour; every operation on it takes as much again.
  constexpr auto kMostPixels = static_cast<std::int64_t>(kMaxPixels);
  if (width <= 0 || height <= 0) return true;  // the decoder itself refuses
  // Dividing avoids overflow in width * height and is still exact: with a limit of 100 and a
  // height of 30, the quotient 3 admits width 3 (90 pixels) and refuses 4 (120).
  return width <= kMostPixels / height;
}

PixPtr decodeImage(std::span<const std::uint8_t> bytes, int page, int code, int reduction) {
  using namespace format;
  int orientation = 1;
  if (FileInfo claimed; examineImage(bytes, page, claimed) == kOk) {
    // A reduced JPEG is judged by the size it will be decoded to: 20000 x 16000 at reduction 8
    // counts as 2500 x 2000.
    const int scale = isJpeg(code) && reduction > 1 ? reduction : 1;
    if (!fitsDecodeBudget(claimed.width / scale, claimed.height / scale)) return nullptr;
    orientation = claimed.orientation;
  }
  PixPtr pix;
  if (isBmp(code)) {
    if (readBmp(bytes, true, pix) != kOk) return nullptr;
  } else if (isTiff(code)) {
    if (readTiff(bytes, page, pix) != kOk) return nullptr;
  } else if (code == kGif) {
    if (readGif(bytes, page, pix) != kOk) return nullptr;
  } else if (page != 1) {
    return nullptr;
  } else if (isJpeg(code)) {
    if (readJpeg(bytes, reduction, pix) != kOk) return nullptr;
    // A camera stores the picture as its sensor lay and says in Exif how it
    // stands; the TIFF reader turns its pages itself.
    pix = orientUpright(pix.get(), orientation);
  } else if (code == kPng) {
    if (!pngChunksFit(bytes)) return nullptr;
    if (pngHasTransparency(bytes)) {
      if (readPngFlattened(bytes, pix) != kOk) return nullptr;
    } else {
      pix.reset(pixReadMemPng(bytes.data(), bytes.size()));
    }
  } else if (magickCoderOf(code) != nullptr) {
    pix = decodeWithMagick(bytes, code);
  } else if (isNetpbmFormat(code)) {
    pix = decodeWithNetpbm(bytes, code);
  } else if (code == kPnm) {
    pix.reset(pixReadMemPnm(bytes.data(), bytes.size()));
    // Grey levels with a small maximum come as 1, 2 or 4 bits: grey is held in 8.
    const bool grey = bytes.size() > 1 && (bytes[1] == '2' || bytes[1] == '5');
    if (pix && grey && pixGetDepth(pix.get()) < 8) pix.reset(pixConvertTo8(pix.get(), 0));
  }
  // These steps apply to every reader's result. A code that matched no branch arrives with pix
  // still null, passes through them untouched and is returned as null.
  if (pix && pixGetDepth(pix.get()) == 16) pix.reset(pixConvertTo8(pix.get(), 0));
  if (pix && pixGetSpp(pix.get()) == 4) pix = flattenOntoWhite(pix.get());
  if (pix) pix = plainBilevel(pix.get());
  return pix;
}

short encodeImage(Pix* pix, int code, int bits, int qualityFactor, std::span<const std::uint8_t> existing,
                  std::vector<std::uint8_t>& out) {
  using namespace format;
  if (pix == nullptr) return kErrorNoImage;
  // The factor is converted here because writeTiff takes a libjpeg quality, while writeJpeg
  // converts it for itself. Only this branch uses existing.
  if (isTiff(code)) return writeTiff(pix, code, bits, jpegQualityFromFactor(qualityFactor), existing, out);
  if (isJpeg(code)) return writeJpeg(pix, code, qualityFactor, out);
  if (code == kBmp || code == kWindowsBmp) return writeBmp(pix, bits, false, true, out);
  if (code == kOs2Bmp) return writeBmp(pix, bits, false, true, out, BmpHeaderKind::Os2Core);
  if (code == kBmpRle) return writeBmp(pix, bits, true, true, out);
  if (code == kEps) return encodeEps(pix, out);
  if (code == kWmf) return encodeWmf(pix, bits, out);
  if (code == kFaxG3TwoD) return writeRawFax(pix, kTiffG3TwoD, out);
  if (code == kFaxG4) return writeRawFax(pix, kTiffG4, out);
  if (isNetpbmFormat(code)) return encodeWithNetpbm(pix, code, out);
  if (magickCoderOf(code) != nullptr) return encodeWithMagick(pix, code, out);
  l_uint8* data = nullptr;
  size_t size = 0;
  // Starts as failure, since Leptonica returns 0 for success; each branch that writes replaces it.
  l_ok rc = 1;
  if (code == kPng) {
    // A gamma of 0 leaves the gamma chunk out of the file.
    rc = pixWriteMemPng(&data, &size, pix, 0.0f);
  } else if (code == kGif) {
    PixPtr paletted = withGifPalette(pix);
    if (!paletted) return kErrorNoMemory;
    rc = pixWriteMemGif(&data, &size, paletted.get());
  } else if (code == kPnm) {
    rc = pixWriteMemPnm(&data, &size, pix);
  } else {
    return kErrorWriteFormat;
  }
  return takeLeptonicaBytes(rc, data, size, out);
}

}  // namespace platform::imaging
