#pragma once
// A rendered test page as a 1-bit Leptonica image at the page's resolution,
// the form in which the evaluation harnesses hand pages to Tesseract and
// Leptonica. The caller destroys it.

#include "layout/records.h"
#include "tests/support/page_renderer.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

inline Pix* PixOfPage(const testpages::RenderedPage& page) {
  Pix* pix = pixCreate(page.width, page.height, 1);
  pixSetResolution(pix, page.dpi, page.dpi);
  auto* bytes = reinterpret_cast<std::uint8_t*>(pixGetData(pix));
  const int wpl = pixGetWpl(pix);
  for (int y = 0; y < page.height; ++y)
    std::memcpy(bytes + static_cast<std::size_t>(y) * wpl * 4,
                page.bits.data() + static_cast<std::size_t>(y) * page.bytesPerRow,
                static_cast<std::size_t>(std::min(page.bytesPerRow, wpl * 4)));
  // Leptonica keeps its words in host order, the page's bytes are big-endian.
  pixEndianByteSwap(pix);
  return pix;
}

// The library's bits of a 1-bit Pix: rows padded to 16 bits, 1 is ink, and
// the bits past the width clear.
inline std::vector<std::uint8_t> LibraryBitsOfPix(Pix* pix) {
  const int w = static_cast<int>(pixGetWidth(pix)), h = static_cast<int>(pixGetHeight(pix));
  const int bytesPerRow = paddedRowBytes(w);
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(bytesPerRow) * h, 0);
  Pix* copy = pixCopy(nullptr, pix);
  pixEndianByteSwap(copy);
  const auto* src = reinterpret_cast<const std::uint8_t*>(pixGetData(copy));
  const int wpl = pixGetWpl(copy);
  for (int y = 0; y < h; ++y)
    std::memcpy(bits.data() + static_cast<std::size_t>(y) * bytesPerRow, src + static_cast<std::size_t>(y) * wpl * 4,
                static_cast<std::size_t>(std::min(bytesPerRow, wpl * 4)));
  pixDestroy(&copy);
  if (w % 8 != 0)
    for (int y = 0; y < h; ++y)
      bits[static_cast<std::size_t>(y) * bytesPerRow + w / 8] &= static_cast<std::uint8_t>(0xFF << (8 - w % 8));
  return bits;
}
