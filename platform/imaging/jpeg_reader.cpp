/*
 * Decodes a JPEG held in memory into a Leptonica picture, 8 bits deep for grey and 32 for colour.
 * The entry point checks the reduction and takes ownership of the raw result; the decoder under it
 * drives libjpeg row by row and hands each row to a helper that writes it as pixels. A fatal
 * libjpeg error jumps back into the decoder, which frees what it holds and returns null, with the
 * reason left in the result code.
 */
#include "platform/imaging/jpeg_reader.h"

#include <leptonica/allheaders.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace platform::imaging {
namespace {

// The libjpeg part must stay the first member: the error handler gets only a pointer to it and
// casts that to the whole struct to reach the jump buffer.
struct ReaderError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void readerErrorExit(j_common_ptr info) {
  auto* err = reinterpret_cast<ReaderError*>(info->err);
  std::longjmp(err->jump, 1);
}

// Warnings are passed over: what libjpeg makes of a file cut short or of
// damaged data (the rows it could not decode grey) is the picture.
void readerMessage(j_common_ptr, int) {}

// Adobe's programs store 255 - ink.
int inkOf(int stored, bool inverted) { return inverted ? 255 - stored : stored; }

void putRow(Pix* pix, int y, const JSAMPLE* row, int components, bool adobe) {
  l_uint32* line = pixGetData(pix) + static_cast<std::size_t>(y) * pixGetWpl(pix);
  const int w = pixGetWidth(pix);
  if (components == 1) {
    for (int x = 0; x < w; ++x) SET_DATA_BYTE(line, x, row[x]);
    return;
  }
  for (int x = 0; x < w; ++x) {
    const JSAMPLE* p = row + static_cast<std::size_t>(x) * components;
    l_int32 r, g, b;
    // For example, with the Adobe marker a stored cyan of 55 and black of 155 mean inks of 200 and
    // 100, so k is 155 and red is 55 * 155 / 255 = 33.
    if (components == 4) {
      // what is left of white after each ink and the black
      const int k = 255 - inkOf(p[3], adobe);
      r = (255 - inkOf(p[0], adobe)) * k / 255;
      g = (255 - inkOf(p[1], adobe)) * k / 255;
      b = (255 - inkOf(p[2], adobe)) * k / 255;
    } else {
      r = p[0];
      g = p[1];
      b = p[2];
    }
    composeRGBPixel(r, g, b, line + x);
  }
}

// Kept free of C++ objects with destructors because libjpeg reports errors
// by longjmp; what is allocated after setjmp is reached through volatiles.
Pix* decodeRaw(const std::uint8_t* data, std::size_t size, int reduction, short* rc) {
  jpeg_decompress_struct cinfo;
  ReaderError err;
  Pix* volatile pix = nullptr;
  JSAMPLE* volatile row = nullptr;
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = readerErrorExit;
  err.base.emit_message = readerMessage;
  *rc = kErrorCorrupt;
  // Both pointers may still be null here, which the two releases accept.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    Pix* failed = pix;
    pixDestroy(&failed);
    std::free(row);
    return nullptr;
  }
  jpeg_create_decompress(&cinfo);
  // The bytes are read in place, so they must outlive the decoding.
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.scale_num = 1;
  cinfo.scale_denom = static_cast<unsigned>(reduction);
  switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE: cinfo.out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK: case JCS_YCCK: cinfo.out_color_space = JCS_CMYK; break;
    default: cinfo.out_color_space = JCS_RGB; break;
  }
  // The output size and component count read below, already scaled by the reduction, are settled
  // by this call.
  jpeg_start_decompress(&cinfo);
  const int w = static_cast<int>(cinfo.output_width);
  const int h = static_cast<int>(cinfo.output_height);
  const int components = cinfo.output_components;
  const bool adobe = cinfo.saw_Adobe_marker != 0;
  pix = pixCreate(w, h, components == 1 ? 8 : 32);
  row = static_cast<JSAMPLE*>(std::malloc(static_cast<std::size_t>(w) * components));
  if (pix == nullptr || row == nullptr) {
    *rc = kErrorNoMemory;
    std::longjmp(err.jump, 1);
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {row};
    const int y = static_cast<int>(cinfo.output_scanline);
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) std::longjmp(err.jump, 1);
    putRow(pix, y, row, components, adobe);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  std::free(row);
  *rc = kOk;
  return pix;
}

}  // namespace

// On failure out keeps what it held before.
short readJpeg(std::span<const std::uint8_t> bytes, int reduction, PixPtr& out) {
  if (reduction != 1 && reduction != 2 && reduction != 4 && reduction != 8) return kErrorBadArgument;
  short rc = kErrorCorrupt;
  PixPtr pix(decodeRaw(bytes.data(), bytes.size(), reduction, &rc));
  if (!pix) return rc;
  out = std::move(pix);
  return kOk;
}

}  // namespace platform::imaging
