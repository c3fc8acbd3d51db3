// The control's TIFF codec against libtiff, in both directions.
#include "ocrctl/tiff_codec.h"

#include "ocrctl/result_codes.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <string>
#include <vector>

namespace ocrtiff = ocrctl::tiff;

namespace {

constexpr int kTiffW = 100;
constexpr int kTiffH = 50;
constexpr int kTiffRowBytes = (kTiffW + 7) / 8;

// Runs of every length class: short, 64+, a full white row, single pixels.
std::vector<std::uint8_t> tiffPattern() {
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(kTiffRowBytes) * kTiffH, 0);
  for (int y = 0; y < kTiffH; ++y) {
    for (int x = 0; x < kTiffW; ++x) {
      const bool ink = (y % 7 == 0 && x > 5) || (x % 13 == y % 13) || (y == 20 && x < 70) || x == kTiffW - 1;
      if (ink && y != 30) rows[static_cast<std::size_t>(y) * kTiffRowBytes + x / 8] |= 0x80 >> (x % 8);
    }
  }
  return rows;
}

struct TiffVariant {
  const char* name;
  std::uint16_t order;
  int compression;
};
const TiffVariant kTiffVariants[] = {
    {"II none", ocrtiff::kIntel, 1},       {"MM none", ocrtiff::kMotorola, 1},  {"II MH", ocrtiff::kIntel, 2},
    {"MM MH", ocrtiff::kMotorola, 2},      {"II PackBits", ocrtiff::kIntel, 32773}, {"MM PackBits", ocrtiff::kMotorola, 32773},
};

// Writes `rows` through our codec: the first `firstRows` rows in one call,
// the rest in a second, as a page arrives in bands.
void writeTiffOurs(const std::string& path, std::uint16_t order, int compression, const std::vector<std::uint8_t>& rows,
                   int firstRows, int photometric = 0) {
  ocrtiff::TiffFile file;
  ASSERT_EQ(file.create(path, order), ocrtiff::kOk);
  file.init(4096);
  file.width = kTiffW;
  file.height = kTiffH;
  file.photometric = photometric;
  file.compression = compression;
  ASSERT_EQ(file.writeIfd(), ocrtiff::kOk);
  ASSERT_EQ(file.writeRows(0, 0, firstRows, rows.data(), kTiffRowBytes), ocrtiff::kOk);
  if (firstRows < kTiffH) {
    ASSERT_EQ(file.writeRows(0, firstRows, kTiffH - firstRows,
                             rows.data() + static_cast<std::size_t>(firstRows) * kTiffRowBytes, kTiffRowBytes),
              ocrtiff::kOk);
  }
}

// Writes `rows` through libtiff in strips of 16 rows; `mode` is "w" with the
// byte order ("wb", "wl").
void writeTiffLibtiff(const std::string& path, const char* mode, int compression,
                      const std::vector<std::uint8_t>& rows) {
  TIFF* tif = TIFFOpen(path.c_str(), mode);
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kTiffW);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kTiffH);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);  // several strips
  int written = 0;
  for (int y = 0; y < kTiffH; ++y)
    written += TIFFWriteScanline(tif, const_cast<std::uint8_t*>(rows.data()) + static_cast<std::size_t>(y) * kTiffRowBytes,
                                 static_cast<std::uint32_t>(y));
  TIFFClose(tif);
  ASSERT_EQ(written, kTiffH);
}

// Opens `path` with our codec and reads its first directory.
void openTiffOurs(const std::string& path, ocrtiff::TiffFile& file) {
  ASSERT_EQ(file.open(path), ocrtiff::kOk);
  file.init(4096);
  ASSERT_EQ(file.readIfd(0), ocrtiff::kOk);
}

// The rows of the first directory, read back through our codec.
void readTiffOurs(const std::string& path, ocrtiff::TiffFile& file, std::vector<std::uint8_t>& rows) {
  ASSERT_NO_FATAL_FAILURE(openTiffOurs(path, file));
  rows.assign(static_cast<std::size_t>(kTiffRowBytes) * kTiffH, 0);
  ASSERT_EQ(file.readRows(0, 0, kTiffH, rows.data(), kTiffRowBytes), ocrtiff::kOk);
}

}  // namespace

TEST(TiffCodec, OurFilesReadBackByUsAndByLibtiff) {
  testsupport::TempDir dir;
  const auto rows = tiffPattern();
  for (const TiffVariant& v : kTiffVariants) {
    SCOPED_TRACE(v.name);
    const std::string path = dir.file("ours.tif");
    ASSERT_NO_FATAL_FAILURE(writeTiffOurs(path, v.order, v.compression, rows, 20));
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(tif, nullptr);
    EXPECT_EQ(TIFFIsBigEndian(tif) != 0, v.order == ocrtiff::kMotorola);
    std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize(tif)));
    for (int y = 0; y < kTiffH; ++y) {
      ASSERT_EQ(TIFFReadScanline(tif, line.data(), static_cast<std::uint32_t>(y)), 1) << y;
      ASSERT_EQ(std::memcmp(line.data(), rows.data() + static_cast<std::size_t>(y) * kTiffRowBytes, kTiffRowBytes), 0) << y;
    }
    TIFFClose(tif);

    ocrtiff::TiffFile file;
    std::vector<std::uint8_t> back;
    ASSERT_NO_FATAL_FAILURE(readTiffOurs(path, file, back));
    EXPECT_EQ(file.width, kTiffW);
    EXPECT_EQ(file.height, kTiffH);
    EXPECT_EQ(file.compression, v.compression);
    EXPECT_EQ(back, rows);
  }
}

TEST(TiffCodec, LibtiffFilesReadByUs) {
  testsupport::TempDir dir;
  const auto rows = tiffPattern();
  for (const TiffVariant& v : kTiffVariants) {
    SCOPED_TRACE(v.name);
    const std::string path = dir.file("theirs.tif");
    ASSERT_NO_FATAL_FAILURE(writeTiffLibtiff(path, v.order == ocrtiff::kMotorola ? "wb" : "wl",
                                             v.compression == 2 ? COMPRESSION_CCITTRLE : v.compression, rows));

    ocrtiff::TiffFile file;
    std::vector<std::uint8_t> back;
    ASSERT_NO_FATAL_FAILURE(readTiffOurs(path, file, back));
    EXPECT_EQ(file.width, kTiffW);
    EXPECT_EQ(file.rowsPerStrip, 16);
    EXPECT_EQ(back, rows);
  }
}

TEST(TiffCodec, BilevelLoaderRoundsTo64AndRejectsWhatItCannotRead) {
  testsupport::TempDir dir;
  const auto rows = tiffPattern();
  const std::string path = dir.file("page.tif");
  std::vector<std::uint8_t> inverted(rows);
  for (auto& b : inverted) b = static_cast<std::uint8_t>(~b);
  // Photometric 1, black is zero: the loader turns it round.
  ASSERT_NO_FATAL_FAILURE(writeTiffOurs(path, ocrtiff::kMotorola, 32773, inverted, kTiffH, 1));
  platform::GlobalHandle block = 0;
  int w = 0, h = 0;
  ASSERT_EQ(ocrtiff::loadTiffBilevel(path, &block, &w, &h), 0);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 64);
  const std::uint8_t* bits = platform::globalLock(block);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 128; ++x) {
      const bool expected = y < kTiffH && x < kTiffW && (rows[static_cast<std::size_t>(y) * kTiffRowBytes + x / 8] & (0x80 >> (x % 8)));
      ASSERT_EQ((bits[static_cast<std::size_t>(y) * 16 + x / 8] & (0x80 >> (x % 8))) != 0, expected) << x << "," << y;
    }
  }
  platform::globalFree(block);

  // Version word not 42.
  std::string bytes = testsupport::readFile(path);
  bytes[3] = 43;
  testsupport::writeFile(dir.file("v43.tif"), bytes);
  ocrtiff::TiffFile file;
  EXPECT_EQ(file.open(dir.file("v43.tif")), ocrtiff::kNotTiff);
  EXPECT_EQ(ocrtiff::loadTiffBilevel(dir.file("v43.tif"), &block, &w, &h), ocrctl::code::kOpenFailed);
  EXPECT_EQ(ocrtiff::loadTiffBilevel("", &block, &w, &h), ocrctl::code::kReaderRefused);

  // LZW: not among ours.
  ASSERT_NO_FATAL_FAILURE(writeTiffLibtiff(dir.file("lzw.tif"), "w", COMPRESSION_LZW, rows));
  ASSERT_NO_FATAL_FAILURE(openTiffOurs(dir.file("lzw.tif"), file));
  std::vector<std::uint8_t> back(rows.size());
  EXPECT_EQ(file.readRows(0, 0, 1, back.data(), kTiffRowBytes), ocrtiff::kCompression);
  EXPECT_EQ(ocrtiff::loadTiffBilevel(dir.file("lzw.tif"), &block, &w, &h), ocrctl::code::kReadFailed);

  // Cut short inside the strip: a read error, not a crash nor a half page.
  bytes = testsupport::readFile(path);
  testsupport::writeFile(dir.file("short.tif"), bytes.substr(0, bytes.size() - 40));
  EXPECT_EQ(ocrtiff::loadTiffBilevel(dir.file("short.tif"), &block, &w, &h), ocrctl::code::kReadFailed);
}

TEST(TiffCodec, PackBitsRunsAndTheEntryTableLimit) {
  const std::vector<std::uint8_t> same(200, 0xAB);
  const auto encoded = ocrtiff::packBitsEncodeRow(same.data(), same.size());
  EXPECT_EQ(encoded, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(-127), 0xAB, static_cast<std::uint8_t>(-71), 0xAB}));
  const std::vector<std::uint8_t> mixed = {1, 2, 3, 3, 3, 4};
  const auto m = ocrtiff::packBitsEncodeRow(mixed.data(), mixed.size());
  std::vector<std::uint8_t> back(mixed.size());
  const std::uint8_t* p = m.data();
  ASSERT_TRUE(ocrtiff::packBitsDecodeRow(p, m.data() + m.size(), back.data(), back.size()));
  EXPECT_EQ(back, mixed);
  // A repeat that would overrun the row is refused.
  const std::vector<std::uint8_t> overrun = {static_cast<std::uint8_t>(-9), 7};
  p = overrun.data();
  EXPECT_FALSE(ocrtiff::packBitsDecodeRow(p, overrun.data() + overrun.size(), back.data(), back.size()));

  ocrtiff::TiffFile file;
  file.init(4096);
  for (int tag = 1; tag <= 341; ++tag) ASSERT_EQ(file.setTag(static_cast<std::uint16_t>(tag * 2), ocrtiff::kShort, 1), ocrtiff::kOk);
  EXPECT_EQ(file.setTag(1, ocrtiff::kShort, 1), ocrtiff::kNoFileOrFull);
  EXPECT_EQ(file.entries().size(), 341u);
  EXPECT_EQ(file.setTag(2, ocrtiff::kShort, 5), ocrtiff::kOk) << "an existing tag is overwritten";
  EXPECT_EQ(file.entries().front().tag, 2);
}
