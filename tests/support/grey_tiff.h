#pragma once
// 8-bit grey TIFF pages as other programs write them: min-is-black, with an
// unassociated alpha sample after the grey one (ExtraSamples 2), or of
// signed samples (SampleFormat 2), one strip per page.

#include <tiffio.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace greytiff {

struct Page {
  int width = 0;
  int height = 0;
  std::function<int(int x, int y)> grey;   // 0 black to 255 white
  std::function<int(int x, int y)> alpha;  // 0 transparent to 255 opaque; empty: no alpha sample
};

// signedSamples: each level is stored as a signed sample, the level less
// 128, so that the lowest sample (-128) is black and the highest (127) white.
inline bool write(const std::string& path, const std::vector<Page>& pages, bool signedSamples = false) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  bool ok = true;
  for (std::size_t p = 0; p < pages.size() && ok; ++p) {
    const Page& page = pages[p];
    const int samples = page.alpha ? 2 : 1;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, signedSamples ? SAMPLEFORMAT_INT : SAMPLEFORMAT_UINT);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page.height);
    if (page.alpha) {
      const std::uint16_t kind = EXTRASAMPLE_UNASSALPHA;
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    }
    if (pages.size() > 1) {
      TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
      TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<int>(p), static_cast<int>(pages.size()));
    }
    std::vector<unsigned char> row(static_cast<std::size_t>(page.width) * samples);
    for (int y = 0; y < page.height && ok; ++y) {
      for (int x = 0; x < page.width; ++x) {
        const int level = page.grey(x, y);
        unsigned char* at = row.data() + static_cast<std::size_t>(x) * samples;
        at[0] = static_cast<unsigned char>(signedSamples ? static_cast<std::uint8_t>(static_cast<std::int8_t>(level - 128))
                                                         : level);
        if (page.alpha) at[1] = static_cast<unsigned char>(page.alpha(x, y));
      }
      ok = TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) >= 0;
    }
    ok = ok && TIFFWriteDirectory(tif) == 1;
  }
  TIFFClose(tif);
  return ok;
}

}  // namespace greytiff
