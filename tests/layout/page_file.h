// A page saved as an image file in tests/data, as the library takes it:
// 1-bit rows padded to 16 bits, 1 is ink.
#pragma once

#include "bench/page_pix.h"

#include <leptonica/allheaders.h>

#include <cstdint>
#include <string>
#include <vector>

namespace layouttest {

struct PageFile {
  std::vector<std::uint8_t> bits;
  int width = 0, height = 0;  // 0 when the file could not be read
};

inline PageFile loadPageFile(const std::string& name) {
  PageFile page;
  Pix* read = pixRead((std::string(BRINDEL_TEST_DATA_DIR) + "/" + name).c_str());
  if (read == nullptr) return page;
  Pix* grey = pixConvertTo8(read, 0);
  pixDestroy(&read);
  Pix* pix = pixThresholdToBinary(grey, 128);
  pixDestroy(&grey);
  page.width = static_cast<int>(pixGetWidth(pix));
  page.height = static_cast<int>(pixGetHeight(pix));
  page.bits = LibraryBitsOfPix(pix);
  pixDestroy(&pix);
  return page;
}

}  // namespace layouttest
