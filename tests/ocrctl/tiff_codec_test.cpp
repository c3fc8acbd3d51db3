// The control's TIFF codec against libtiff, in both directions.
#include "ocrctl/tiff_codec.h"

#include "ocrctl/result_codes.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace ocrtiff = ocrctl::tiff;

namespace {

// Neither size is a multiple of 8 or 64. A row takes (100 + 7) / 8 = 13 bytes, the last with 4
// pixels and 4 padding bits, and the loader has to round the page up to 128 x 64.
constexpr int kTiffW = 100;
constexpr int kTiffH = 50;
constexpr int kTiffRowBytes = (kTiffW + 7) / 8;

// Runs of every length class: short, 64+, a full white row, single pixels.
std::vector<std::uint8_t> tiffPattern() {
  // Starting from zero keeps the 4 padding bits of each row at 0, which the byte comparisons with
  // decoded rows rely on.
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(kTiffRowBytes) * kTiffH, 0);
  for (int y = 0; y < kTiffH; ++y) {
    for (int x = 0; x < kTiffW; ++x) {
      // Rows divisible by 7 are black from pixel 6 to 99, a run of 94. Row 20 starts with 70 black
      // pixels, the diagonals give single ones, and the last column makes the other rows end in
      // ink. Row 30 is left out to stay white across its 100 pixels.
      const bool ink = (y % 7 == 0 && x > 5) || (x % 13 == y % 13) || (y == 20 && x < 70) || x == kTiffW - 1;
      if (ink && y != 30) rows[static_cast<std::size_t>(y) * kTiffRowBytes + x / 8] |= 0x80 >> (x % 8);
    }
  }
  return rows;
}

// The samples that show `rows` (1 = ink) under a photometric interpretation:
// the rows themselves where white is zero, their inverse where black is zero
// (padding bits stay 0, as a coder of runs leaves them).
std::vector<std::uint8_t> samplesShowing(const std::vector<std::uint8_t>& rows, int photometric) {
  if (photometric == 0) return rows;
  std::vector<std::uint8_t> samples(rows);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // The mask of the used bits: in the last byte of a row 0xFF << 4, cut to 0xF0, elsewhere 0xFF.
    // A last byte of 0x10, pixel 99 in ink, becomes 0xEF when inverted and 0xE0 after the mask.
    const auto used = static_cast<std::uint8_t>(i % kTiffRowBytes == kTiffRowBytes - 1 && kTiffW % 8 != 0
                                                    ? 0xFF << (8 - kTiffW % 8)
                                                    : 0xFF);
    samples[i] = static_cast<std::uint8_t>(~samples[i] & used);
  }
  return samples;
}

// The loader gives `rows` as ink (1 = black) in a block rounded up to 64.
void expectLoadedInk(const std::string& path, const std::vector<std::uint8_t>& rows) {
  platform::GlobalHandle block = 0;
  int w = 0, h = 0;
  ASSERT_EQ(ocrtiff::loadTiffBilevel(path, &block, &w, &h), 0);
  ASSERT_EQ(w, 128);
  // 100 x 50 is rounded up to 128 x 64, so a row of the block takes 16 bytes against 13 in the
  // source. The loops below run over the whole block, because the added columns and rows must be
  // white too.
  ASSERT_EQ(h, 64);
  const std::uint8_t* bits = platform::globalLock(block);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 128; ++x) {
      const bool expected =
          y < kTiffH && x < kTiffW && (rows[static_cast<std::size_t>(y) * kTiffRowBytes + x / 8] & (0x80 >> (x % 8)));
      ASSERT_EQ((bits[static_cast<std::size_t>(y) * 16 + x / 8] & (0x80 >> (x % 8))) != 0, expected) << x << "," << y;
    }
  }
  platform::globalFree(block);
}

// One case of byte order and compression, with the compression as the number stored in the file.
// The name goes into the trace, so that a failure inside the nested loops tells which case it was.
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
                   int firstRows, int photometric = 0, int rowsPerStrip = -1, int fillOrder = 1) {
  // The order of calls matters: create the file, init, fill in the fields, write the directory
  // from them, and then the rows. A field changed after writeIfd would no longer agree with the
  // directory in the file.
  ocrtiff::TiffFile file;
  ASSERT_EQ(file.create(path, order), ocrtiff::kOk);
  file.init(4096);
  file.width = kTiffW;
  file.height = kTiffH;
  file.photometric = photometric;
  file.fillOrder = fillOrder;
  file.compression = compression;
  // The default of -1 has the bits of 2^32 - 1, the TIFF default for this tag, which puts the
  // whole page in one strip.
  file.rowsPerStrip = rowsPerStrip;
  ASSERT_EQ(file.writeIfd(), ocrtiff::kOk);
  ASSERT_EQ(file.writeRows(0, 0, firstRows, rows.data(), kTiffRowBytes), ocrtiff::kOk);
  // With 20 first rows the second call brings rows 20 to 49 from byte 20 * 13 = 260 on. It is left
  // out when the first call already wrote the page, as there would be no rows to pass.
  if (firstRows < kTiffH) {
    ASSERT_EQ(file.writeRows(0, firstRows, kTiffH - firstRows,
                             rows.data() + static_cast<std::size_t>(firstRows) * kTiffRowBytes, kTiffRowBytes),
              ocrtiff::kOk);
  }
}

// Writes `rows` through libtiff in strips of 16 rows; `mode` is "w" with the
// byte order ("wb", "wl").
void writeTiffLibtiff(const std::string& path, const char* mode, int compression,
                      const std::vector<std::uint8_t>& rows, int photometric = PHOTOMETRIC_MINISWHITE,
                      int fillOrder = FILLORDER_MSB2LSB) {
  TIFF* tif = TIFFOpen(path.c_str(), mode);
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kTiffW);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kTiffH);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_FILLORDER, fillOrder);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  // 50 rows make four strips, of 16, 16, 16 and 2 rows, so a reader must cope with a short last
  // strip.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);  // several strips
  // TIFFWriteScanline returns 1 for a row written and -1 on error, so the sum reaches 50 only if
  // no row failed. It is checked after TIFFClose, so a failure doesn't leave the file open.
  int written = 0;
  for (int y = 0; y < kTiffH; ++y)
    written += TIFFWriteScanline(tif, const_cast<std::uint8_t*>(rows.data()) + static_cast<std::size_t>(y) * kTiffRowBytes,
                                 static_cast<std::uint32_t>(y));
  TIFFClose(tif);
  ASSERT_EQ(written, kTiffH);
}

// libtiff reads `rows` from the open file, line by line.
void expectLibtiffRows(TIFF* tif, const std::vector<std::uint8_t>& rows) {
  // Rows are read in ascending order, which lets libtiff decode a compressed strip straight
  // through. The first row that differs ends the check.
  std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize(tif)));
  for (int y = 0; y < kTiffH; ++y) {
    ASSERT_EQ(TIFFReadScanline(tif, line.data(), static_cast<std::uint32_t>(y)), 1) << y;
    ASSERT_EQ(std::memcmp(line.data(), rows.data() + static_cast<std::size_t>(y) * kTiffRowBytes, kTiffRowBytes), 0) << y;
  }
}

// Opens `path` with our codec and reads its first directory.
void openTiffOurs(const std::string& path, ocrtiff::TiffFile& file) {
  // The file object comes from the caller and stays open after this, so that rows can be read from
  // it. The directory has to be read first, since it says where and how the rows are stored.
  ASSERT_EQ(file.open(path), ocrtiff::kOk);
  file.init(4096);
  ASSERT_EQ(file.readIfd(0), ocrtiff::kOk);
}

// The rows of the first directory, read back through our codec.
void readTiffOurs(const std::string& path, ocrtiff::TiffFile& file, std::vector<std::uint8_t>& rows) {
  // An ASSERT inside a helper returns from that helper alone. The wrapper passes the failure on;
  // without it the code below would read rows from a file that didn't open.
  ASSERT_NO_FATAL_FAILURE(openTiffOurs(path, file));
  rows.assign(static_cast<std::size_t>(kTiffRowBytes) * kTiffH, 0);
  ASSERT_EQ(file.readRows(0, 0, kTiffH, rows.data(), kTiffRowBytes), ocrtiff::kOk);
}

// What libtiff says while it reads a file: any warning or error is a fault
// of the file.
class LibtiffComplaints {
 public:
  // Create it before TIFFOpen, so that complaints about the header and the directory are caught as
  // well. The text is shared by all instances and cleared here, which means that two of them must
  // not overlap: the second would wipe what the first had gathered.
  LibtiffComplaints() {
    messages().clear();
    oldError_ = TIFFSetErrorHandler(&record);
    oldWarning_ = TIFFSetWarningHandler(&record);
  }
  // The handlers are global to libtiff. Putting the old ones back keeps later tests from reporting
  // into this text.
  ~LibtiffComplaints() {
    TIFFSetErrorHandler(oldError_);
    TIFFSetWarningHandler(oldWarning_);
  }
  // The text is static because libtiff calls a plain function with no pointer to an object, so
  // record has no instance to write to.
  static std::string& messages() {
    static std::string text;
    return text;
  }

 private:
  // One function serves as error and as warning handler, so a mere warning also makes the text
  // differ from what the tests expect.
  static void record(const char* module, const char* format, va_list args) {
    char line[512];
    // A message longer than 511 characters is cut off and still ends in a NUL.
    std::vsnprintf(line, sizeof line, format, args);
    // The module name can be null, and a std::string must not be built from a null pointer.
    messages() += std::string(module != nullptr ? module : "") + ": " + line + "\n";
  }
  TIFFErrorHandler oldError_;
  TIFFErrorHandler oldWarning_;
};

}  // namespace

// Both byte orders, every compression, both photometric interpretations and
// both fill orders: a page's samples cross between the codec and libtiff
// unchanged, and the loader shows the same ink whichever way the file says
// black is coded.
TEST(TiffCodec, OurFilesReadBackByUsAndByLibtiff) {
  testsupport::TempDir dir;
  const auto rows = tiffPattern();
  // Six variants, two photometric values and two fill orders give 24 files, each checked by
  // libtiff, by our reader and by the page loader.
  for (const TiffVariant& v : kTiffVariants) {
    for (const int photometric : {0, 1}) {
      for (const int fillOrder : {1, 2}) {
        SCOPED_TRACE(std::string(v.name) + ", photometric " + std::to_string(photometric) + ", fill order " +
                     std::to_string(fillOrder));
        const auto samples = samplesShowing(rows, photometric);
        const std::string path = dir.file("ours.tif");
        ASSERT_NO_FATAL_FAILURE(writeTiffOurs(path, v.order, v.compression, samples, 20, photometric, -1, fillOrder));
        LibtiffComplaints complaints;
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(tif, nullptr) << LibtiffComplaints::messages();
        EXPECT_EQ(TIFFIsBigEndian(tif) != 0, v.order == ocrtiff::kMotorola);
        // TIFFGetField takes untyped pointers, so the variable must have the width libtiff stores
        // for the tag, 16 bits for both tags asked here.
        std::uint16_t tagged = 0;
        ASSERT_EQ(TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &tagged), 1);
        EXPECT_EQ(tagged, photometric);
        // The defaulted form also answers when the file has no such tag: a missing fill order
        // counts as 1.
        ASSERT_EQ(TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &tagged), 1);
        EXPECT_EQ(tagged, fillOrder);
        // libtiff is compared with the samples, not the ink, as it returns them the way the file
        // codes them. It does undo a reversed fill order itself, so the same bytes are expected
        // for 1 and 2.
        ASSERT_NO_FATAL_FAILURE(expectLibtiffRows(tif, samples));
        TIFFClose(tif);
        // Read after TIFFClose, so that anything said up to the end counts.
        EXPECT_EQ(LibtiffComplaints::messages(), "");

        ocrtiff::TiffFile file;
        std::vector<std::uint8_t> back;
        ASSERT_NO_FATAL_FAILURE(readTiffOurs(path, file, back));
        EXPECT_EQ(file.width, kTiffW);
        EXPECT_EQ(file.height, kTiffH);
        EXPECT_EQ(file.compression, v.compression);
        EXPECT_EQ(file.photometric, photometric);
        EXPECT_EQ(file.fillOrder, fillOrder);
        EXPECT_EQ(back, samples);
        // Here the original rows are expected for both photometric values, since the loader turns
        // samples into ink. The comparison just above is with the samples.
        ASSERT_NO_FATAL_FAILURE(expectLoadedInk(path, rows));
      }
    }
  }
}

TEST(TiffCodec, LibtiffFilesReadByUs) {
  testsupport::TempDir dir;
  const auto rows = tiffPattern();
  for (const TiffVariant& v : kTiffVariants) {
    for (const int photometric : {0, 1}) {
      for (const int fillOrder : {1, 2}) {
        SCOPED_TRACE(std::string(v.name) + ", photometric " + std::to_string(photometric) + ", fill order " +
                     std::to_string(fillOrder));
        const auto samples = samplesShowing(rows, photometric);
        const std::string path = dir.file("theirs.tif");
        // The letters b and l in the mode make libtiff write big-endian or little-endian files
        // whatever the machine, matching Motorola and Intel order here.
        ASSERT_NO_FATAL_FAILURE(writeTiffLibtiff(path, v.order == ocrtiff::kMotorola ? "wb" : "wl",
                                                 v.compression == 2 ? COMPRESSION_CCITTRLE : v.compression, samples,
                                                 photometric, fillOrder));

        ocrtiff::TiffFile file;
        std::vector<std::uint8_t> back;
        ASSERT_NO_FATAL_FAILURE(readTiffOurs(path, file, back));
        EXPECT_EQ(file.width, kTiffW);
        // The height of a strip must come from the file. Reading all 50 rows in one call then
        // crosses three strip borders.
        EXPECT_EQ(file.rowsPerStrip, 16);
        EXPECT_EQ(file.fillOrder, fillOrder);
        EXPECT_EQ(back, samples);
        ASSERT_NO_FATAL_FAILURE(expectLoadedInk(path, rows));
      }
    }
  }
}

TEST(TiffCodec, BilevelLoaderRoundsTo64AndRejectsWhatItCannotRead) {
  testsupport::TempDir dir;
  const auto rows = tiffPattern();
  const std::string path = dir.file("page.tif");
  std::vector<std::uint8_t> inverted(rows);
  // The inversion sets the padding too: a last byte of 0x10 becomes 0xEF, with its low four bits
  // on. If the loader took those for pixels, columns 100 to 103 would fail the check for white.
  for (auto& b : inverted) b = static_cast<std::uint8_t>(~b);
  // Photometric 1, black is zero: the loader turns it round, padding bits
  // that the inversion set included.
  ASSERT_NO_FATAL_FAILURE(writeTiffOurs(path, ocrtiff::kMotorola, 32773, inverted, kTiffH, 1));
  ASSERT_NO_FATAL_FAILURE(expectLoadedInk(path, rows));
  platform::GlobalHandle block = 0;
  int w = 0, h = 0;

  // Version word not 42.
  std::string bytes = testsupport::readFile(path);
  // In Motorola order the version follows the two letters as 0, 42, so byte 3 is its low byte. In
  // an Intel file the same change would hit the high byte.
  bytes[3] = 43;
  testsupport::writeFile(dir.file("v43.tif"), bytes);
  ocrtiff::TiffFile file;
  EXPECT_EQ(file.open(dir.file("v43.tif")), ocrtiff::kNotTiff);
  EXPECT_EQ(ocrtiff::loadTiffBilevel(dir.file("v43.tif"), &block, &w, &h), ocrctl::code::kOpenFailed);
  EXPECT_EQ(ocrtiff::loadTiffBilevel("", &block, &w, &h), ocrctl::code::kReaderRefused);

  // LZW: not among ours.
  ASSERT_NO_FATAL_FAILURE(writeTiffLibtiff(dir.file("lzw.tif"), "w", COMPRESSION_LZW, rows));
  // The directory of an LZW file reads without error. The refusal comes with the first row, as
  // kCompression from the codec and as kReadFailed from the loader.
  ASSERT_NO_FATAL_FAILURE(openTiffOurs(dir.file("lzw.tif"), file));
  std::vector<std::uint8_t> back(rows.size());
  EXPECT_EQ(file.readRows(0, 0, 1, back.data(), kTiffRowBytes), ocrtiff::kCompression);
  EXPECT_EQ(ocrtiff::loadTiffBilevel(dir.file("lzw.tif"), &block, &w, &h), ocrctl::code::kReadFailed);

  // Cut short inside the strip: a read error, not a crash nor a half page.
  bytes = testsupport::readFile(path);
  // The cut takes 40 bytes off the end and leaves the header alone, so the failure must show up
  // while the page is read and not as kOpenFailed.
  testsupport::writeFile(dir.file("short.tif"), bytes.substr(0, bytes.size() - 40));
  EXPECT_EQ(ocrtiff::loadTiffBilevel(dir.file("short.tif"), &block, &w, &h), ocrctl::code::kReadFailed);
}

TEST(TiffCodec, PackBitsRunsAndTheEntryTableLimit) {
  const std::vector<std::uint8_t> same(200, 0xAB);
  const auto encoded = ocrtiff::packBitsEncodeRow(same.data(), same.size());
  // A negative count n repeats the next byte 1 - n times, at most 128. The 200 equal bytes are
  // therefore split into 128 (-127) and 72 (-71).
  EXPECT_EQ(encoded, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(-127), 0xAB, static_cast<std::uint8_t>(-71), 0xAB}));
  const std::vector<std::uint8_t> mixed = {1, 2, 3, 3, 3, 4};
  const auto m = ocrtiff::packBitsEncodeRow(mixed.data(), mixed.size());
  std::vector<std::uint8_t> back(mixed.size());
  const std::uint8_t* p = m.data();
  // Only the round trip is checked for mixed bytes, because PackBits allows more than one valid
  // coding of such a row.
  ASSERT_TRUE(ocrtiff::packBitsDecodeRow(p, m.data() + m.size(), back.data(), back.size()));
  EXPECT_EQ(back, mixed);
  // A repeat that would overrun the row is refused.
  const std::vector<std::uint8_t> overrun = {static_cast<std::uint8_t>(-9), 7};
  p = overrun.data();
  // A count of -9 asks for 10 bytes, but the row has room for 6.
  EXPECT_FALSE(ocrtiff::packBitsDecodeRow(p, overrun.data() + overrun.size(), back.data(), back.size()));

  ocrtiff::TiffFile file;
  file.init(4096);
  // The even tags from 2 to 682 fill the table with 341 entries. The odd tag 1 is then a new one,
  // not an overwrite, and has to be turned away.
  for (int tag = 1; tag <= 341; ++tag) ASSERT_EQ(file.setTag(static_cast<std::uint16_t>(tag * 2), ocrtiff::kShort, 1), ocrtiff::kOk);
  EXPECT_EQ(file.setTag(1, ocrtiff::kShort, 1), ocrtiff::kNoFileOrFull);
  EXPECT_EQ(file.entries().size(), 341u);
  // Overwriting needs no free entry and so works in a full table. Tag 2 is still in front, which
  // shows that the refused tag 1 left no trace.
  EXPECT_EQ(file.setTag(2, ocrtiff::kShort, 5), ocrtiff::kOk) << "an existing tag is overwritten";
  EXPECT_EQ(file.entries().front().tag, 2);
}

// A page written in strips of fewer rows than the page, in bands that do not
// follow the strips: one offset and one byte count per strip.
TEST(TiffCodec, StripsOfFewerRowsThanThePageReadBack) {
  testsupport::TempDir dir;
  const auto rows = tiffPattern();
  // The page is cut into 4, 50 and 2 strips. The bands still meet at row 20, inside the strip of
  // rows 16 to 31 and inside the one of 49 rows, so a strip has to go on across two calls. With 49
  // the last strip is a single row.
  for (const int rowsPerStrip : {16, 1, 49}) {
    for (const TiffVariant& v : kTiffVariants) {
      SCOPED_TRACE(std::string(v.name) + ", rows per strip " + std::to_string(rowsPerStrip));
      const std::string path = dir.file("strips.tif");
      ASSERT_NO_FATAL_FAILURE(writeTiffOurs(path, v.order, v.compression, rows, 20, 0, rowsPerStrip));
      {
        LibtiffComplaints complaints;
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(tif, nullptr) << LibtiffComplaints::messages();
        // Rounded up, so that a partly filled last strip counts: (50 + 15) / 16 = 4.
        EXPECT_EQ(TIFFNumberOfStrips(tif), static_cast<std::uint32_t>((kTiffH + rowsPerStrip - 1) / rowsPerStrip));
        ASSERT_NO_FATAL_FAILURE(expectLibtiffRows(tif, rows));
        TIFFClose(tif);
        EXPECT_EQ(LibtiffComplaints::messages(), "");
      }
      ocrtiff::TiffFile file;
      std::vector<std::uint8_t> back;
      ASSERT_NO_FATAL_FAILURE(readTiffOurs(path, file, back));
      EXPECT_EQ(back, rows);
      platform::GlobalHandle block = 0;
      int w = 0, h = 0;
      ASSERT_EQ(ocrtiff::loadTiffBilevel(path, &block, &w, &h), 0);
      const std::uint8_t* bits = platform::globalLock(block);
      // A row of the block is w / 8 = 16 bytes long, one of the source 13. The last source byte is
      // left out, as it is only half filled with pixels; the first 12 cover 96 of the 100 columns.
      for (int y = 0; y < kTiffH; ++y)
        ASSERT_EQ(std::memcmp(bits + static_cast<std::size_t>(y) * (w / 8), rows.data() + static_cast<std::size_t>(y) * kTiffRowBytes,
                              kTiffRowBytes - 1),
                  0)
            << y;
      platform::globalFree(block);
    }
  }
}

// Three 8-bit planes kept apart, each in strips of its own, read back plane
// by plane by libtiff and by us; a strip is written whole before the next.
TEST(TiffCodec, SeparatePlanesAndStripsWrittenInOrder) {
  testsupport::TempDir dir;
  constexpr int kSamples = 3;
  // The planes get different contents, so that a swap would show: byte 1 is 3 in plane 0, 44 in
  // plane 1 and 85 in plane 2. One sample is one byte, hence rows of kTiffW bytes.
  std::vector<std::vector<std::uint8_t>> planes(kSamples, std::vector<std::uint8_t>(static_cast<std::size_t>(kTiffW) * kTiffH));
  for (int p = 0; p < kSamples; ++p)
    for (std::size_t i = 0; i < planes[static_cast<std::size_t>(p)].size(); ++i)
      planes[static_cast<std::size_t>(p)][i] = static_cast<std::uint8_t>(i * (p + 3) + p * 40);
  for (const std::uint16_t order : {ocrtiff::kIntel, ocrtiff::kMotorola}) {
    SCOPED_TRACE(order == ocrtiff::kIntel ? "II" : "MM");
    const std::string path = dir.file("planes.tif");
    {
      // The inner block ends the writer's life before libtiff opens the same path.
      ocrtiff::TiffFile file;
      ASSERT_EQ(file.create(path, order), ocrtiff::kOk);
      file.init(4096);
      file.width = kTiffW;
      file.height = kTiffH;
      file.samplesPerPixel = kSamples;
      // Every sample has its own depth, so the whole array is filled and not just its first
      // element.
      std::fill(std::begin(file.bitsPerSample), std::end(file.bitsPerSample), 8);
      file.photometric = 2;
      file.planar = 2;
      file.compression = 32773;
      file.rowsPerStrip = 16;
      ASSERT_EQ(file.writeIfd(), ocrtiff::kOk);
      // Starting with plane 1 shows that the planes may come in any order, as long as no strip is
      // left half written. One of this strip's 16 rows is in now.
      EXPECT_EQ(file.writeRows(1, 0, 1, planes[1].data(), kTiffW), ocrtiff::kOk);
      // Strip 0 of plane 1 is open: nothing else may start or skip a row.
      EXPECT_EQ(file.writeRows(0, 0, 1, planes[0].data(), kTiffW), ocrtiff::kSeekRead);
      EXPECT_EQ(file.writeRows(1, 2, 1, planes[1].data(), kTiffW), ocrtiff::kSeekRead);
      // The two refused calls must not have moved anything: plane 1 goes on at row 1, and its 49
      // remaining rows run through to the short last strip. After that no strip is open and
      // another plane may start.
      EXPECT_EQ(file.writeRows(1, 1, kTiffH - 1, planes[1].data() + kTiffW, kTiffW), ocrtiff::kOk);
      // Planes count from 0, so 3 is one past the last.
      EXPECT_EQ(file.writeRows(kSamples, 0, 1, planes[0].data(), kTiffW), ocrtiff::kSeekRead);
      for (const int p : {0, 2})
        ASSERT_EQ(file.writeRows(p, 0, kTiffH, planes[static_cast<std::size_t>(p)].data(), kTiffW), ocrtiff::kOk);
    }
    {
      LibtiffComplaints complaints;
      TIFF* tif = TIFFOpen(path.c_str(), "r");
      ASSERT_NE(tif, nullptr) << LibtiffComplaints::messages();
      std::uint16_t planar = 0;
      TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &planar);
      EXPECT_EQ(planar, PLANARCONFIG_SEPARATE);
      // Separate planes have strips of their own: 4 for each of the 3 planes, 12 in the directory.
      EXPECT_EQ(TIFFNumberOfStrips(tif), 4u * kSamples);
      std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize(tif)));
      for (int p = 0; p < kSamples; ++p)
        for (int y = 0; y < kTiffH; ++y) {
          // The last argument picks the plane. With separate planes a scanline holds one sample
          // per pixel, here 100 bytes.
          ASSERT_EQ(TIFFReadScanline(tif, line.data(), static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(p)), 1);
          ASSERT_EQ(std::memcmp(line.data(), planes[static_cast<std::size_t>(p)].data() + static_cast<std::size_t>(y) * kTiffW, kTiffW), 0)
              << p << "," << y;
        }
      TIFFClose(tif);
      EXPECT_EQ(LibtiffComplaints::messages(), "");
    }
    ocrtiff::TiffFile file;
    ASSERT_NO_FATAL_FAILURE(openTiffOurs(path, file));
    for (int p = 0; p < kSamples; ++p) {
      std::vector<std::uint8_t> back(planes[0].size());
      ASSERT_EQ(file.readRows(p, 0, kTiffH, back.data(), kTiffW), ocrtiff::kOk);
      EXPECT_EQ(back, planes[static_cast<std::size_t>(p)]) << p;
    }
    // Not a bilevel page, whatever the bits of one sample.
    platform::GlobalHandle block = 0;
    int w = 0, h = 0;
    EXPECT_EQ(ocrtiff::loadTiffBilevel(path, &block, &w, &h), ocrctl::code::kReadFailed);
  }
}

// Values of any length: in the entry up to 4 bytes, else at an even offset
// the entry names; strings padded to an even length.
TEST(TiffCodec, TagArraysStandInTheEntryOrInTheFile) {
  testsupport::TempDir dir;
  const auto rows = tiffPattern();
  const std::string path = dir.file("tags.tif");
  const char* description = "page one";  // 9 bytes with its NUL: padded to 10
  // Two shorts fill the 4 bytes of an entry exactly, while the description and the rational need
  // room elsewhere in the file. That covers both ways of storing a value.
  const std::uint16_t pageNumber[2] = {0, 1};
  const std::uint16_t sampleRange[3] = {0, 1, 1};
  const std::uint32_t position[2] = {3, 2};  // 1.5 inches
  {
    ocrtiff::TiffFile file;
    ASSERT_EQ(file.create(path, ocrtiff::kMotorola), ocrtiff::kOk);
    file.init(4096);
    file.width = kTiffW;
    file.height = kTiffH;
    // The count of 0 leaves the length to the string itself. The tags are set out of order here,
    // 297 before 286; TIFF wants them ascending, and libtiff would warn if the file had them
    // otherwise.
    ASSERT_EQ(file.setTagArray(270, ocrtiff::kAscii, description, 0), ocrtiff::kOk);
    ASSERT_EQ(file.setTagArray(297, ocrtiff::kShort, pageNumber, 2), ocrtiff::kOk);
    ASSERT_EQ(file.setTagArray(286, ocrtiff::kRational, position, 1), ocrtiff::kOk);
    // An unknown field type is refused by the call itself, so the tag doesn't get into the
    // directory.
    EXPECT_EQ(file.setTagArray(342, 99, sampleRange, 3), ocrtiff::kNotTiff);
    ASSERT_EQ(file.writeIfd(), ocrtiff::kOk);
    ASSERT_EQ(file.writeRows(0, 0, kTiffH, rows.data(), kTiffRowBytes), ocrtiff::kOk);
    std::uint16_t type = 0;
    std::uint32_t total = 0;
    std::vector<std::uint32_t> values;
    ASSERT_EQ(file.getTag(270, 0, -1, &type, &total, &values), ocrtiff::kOk);
    // The count takes in the NUL but not the byte of padding, so it is 9 and not 10.
    EXPECT_EQ(total, 9u);
    EXPECT_EQ(values[1], static_cast<std::uint32_t>('a'));
    ASSERT_EQ(file.getTag(286, 0, -1, &type, &total, &values), ocrtiff::kOk);
    EXPECT_EQ(type, ocrtiff::kRational);
    // For a rational the values hold the numerator alone: 3 of 3/2. The denominator is checked
    // through libtiff, which gives the quotient 1.5.
    EXPECT_EQ(values, (std::vector<std::uint32_t>{3}));
  }
  LibtiffComplaints complaints;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tif, nullptr) << LibtiffComplaints::messages();
  char* text = nullptr;
  ASSERT_EQ(TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &text), 1);
  EXPECT_STREQ(text, description);
  // Both start at 9, a value the file doesn't hold, so that the 0 and 1 below must have come from
  // the tag.
  std::uint16_t page = 9, pages = 9;
  ASSERT_EQ(TIFFGetField(tif, TIFFTAG_PAGENUMBER, &page, &pages), 1);
  EXPECT_EQ(page, 0);
  EXPECT_EQ(pages, 1);
  float x = 0;
  // libtiff hands out a rational as a float, so the variable must be of that type.
  ASSERT_EQ(TIFFGetField(tif, TIFFTAG_XPOSITION, &x), 1);
  EXPECT_FLOAT_EQ(x, 1.5f);
  TIFFClose(tif);
  EXPECT_EQ(LibtiffComplaints::messages(), "");
}

// A fax page, 1728 pixels wide: its white rows are one make-up code (1728)
// and the terminating code of no pixels, as are rows whose last run is any
// multiple of 64. Modified Huffman files of it, ours and libtiff's, read
// back alike; Modified Huffman of grey levels is refused, not written.
TEST(TiffCodec, ModifiedHuffmanRowsEndingInAMakeUpRun) {
  constexpr int kFaxW = 1728;
  constexpr int kFaxH = 12;
  constexpr int kFaxRowBytes = kFaxW / 8;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(kFaxRowBytes) * kFaxH, 0);
  // Blackens the pixels from `from` up to but not including `to`, so the length of a run is the
  // difference of the two.
  auto ink = [&](int y, int from, int to) {
    for (int x = from; x < to; ++x) rows[static_cast<std::size_t>(y) * kFaxRowBytes + x / 8] |= 0x80 >> (x % 8);
  };
  ink(2, kFaxW - 64, kFaxW);           // black to the end: 1664 white, 64 black
  ink(4, 100, 228);                    // 128 black between white runs
  ink(6, 0, kFaxW);                    // a black row: white 0, black 1728
  // This row has runs of 3 white, 2 black, 891 white and 832 black pixels, 1728 together. Short
  // runs and a make-up code with nothing left over thus meet in one row.
  ink(8, 3, 5), ink(8, kFaxW - 832, kFaxW);  // 13 x 64 black to the end
  testsupport::TempDir dir;
  auto expectPage = [&](const std::string& path, const char* who) {
    SCOPED_TRACE(who);
    ocrtiff::TiffFile file;
    ASSERT_NO_FATAL_FAILURE(openTiffOurs(path, file));
    std::vector<std::uint8_t> back(rows.size());
    ASSERT_EQ(file.readRows(0, 0, kFaxH, back.data(), kFaxRowBytes), ocrtiff::kOk);
    EXPECT_EQ(back, rows);
    platform::GlobalHandle block = 0;
    int w = 0, h = 0;
    ASSERT_EQ(ocrtiff::loadTiffBilevel(path, &block, &w, &h), 0);
    // 1728 is 27 x 64, so the width isn't rounded up and a row of the block is as long as one of
    // the page. That is why one memcmp can compare the 12 rows; the height alone grows.
    EXPECT_EQ(w, kFaxW);
    EXPECT_EQ(std::memcmp(platform::globalLock(block), rows.data(), rows.size()), 0);
    platform::globalFree(block);
  };
  for (const std::uint16_t order : {ocrtiff::kIntel, ocrtiff::kMotorola}) {
    SCOPED_TRACE(order == ocrtiff::kIntel ? "II" : "MM");
    const std::string ours = dir.file("ours.tif");
    {
      ocrtiff::TiffFile file;
      ASSERT_EQ(file.create(ours, order), ocrtiff::kOk);
      file.init(4096);
      file.width = kFaxW;
      file.height = kFaxH;
      file.compression = 2;
      ASSERT_EQ(file.writeIfd(), ocrtiff::kOk);
      ASSERT_EQ(file.writeRows(0, 0, kFaxH, rows.data(), kFaxRowBytes), ocrtiff::kOk);
    }
    {
      // The complaints matter as much as the pixels here: libtiff can repair a badly ended row and
      // merely warn about it.
      LibtiffComplaints complaints;
      TIFF* tif = TIFFOpen(ours.c_str(), "r");
      ASSERT_NE(tif, nullptr) << LibtiffComplaints::messages();
      std::vector<std::uint8_t> line(static_cast<std::size_t>(TIFFScanlineSize(tif)));
      for (int y = 0; y < kFaxH; ++y) {
        ASSERT_EQ(TIFFReadScanline(tif, line.data(), static_cast<std::uint32_t>(y)), 1) << y;
        EXPECT_EQ(std::memcmp(line.data(), rows.data() + static_cast<std::size_t>(y) * kFaxRowBytes, kFaxRowBytes), 0)
            << y;
      }
      TIFFClose(tif);
      EXPECT_EQ(LibtiffComplaints::messages(), "");
    }
    expectPage(ours, "ours");

    const std::string theirs = dir.file("theirs.tif");
    // The same rows written by libtiff go through the same check, so a mistake made alike in our
    // coder and decoder would not pass unseen.
    TIFF* tif = TIFFOpen(theirs.c_str(), order == ocrtiff::kMotorola ? "wb" : "wl");
    ASSERT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kFaxW);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kFaxH);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTRLE);
    for (int y = 0; y < kFaxH; ++y)
      ASSERT_EQ(TIFFWriteScanline(tif, rows.data() + static_cast<std::size_t>(y) * kFaxRowBytes,
                                  static_cast<std::uint32_t>(y)),
                1);
    TIFFClose(tif);
    expectPage(theirs, "libtiff's");
  }

  ocrtiff::TiffFile grey;
  ASSERT_EQ(grey.create(dir.file("grey.tif"), ocrtiff::kIntel), ocrtiff::kOk);
  grey.init(4096);
  grey.width = 64;
  grey.height = 2;
  grey.bitsPerSample[0] = 8;
  grey.photometric = 1;
  grey.compression = 2;
  const std::vector<std::uint8_t> levels(128, 0x80);
  // Modified Huffman codes runs of black and white, so 8-bit samples are refused as soon as the
  // directory is to be written. The rows that follow must fail too, since there is no directory
  // for them.
  EXPECT_EQ(grey.writeIfd(), ocrtiff::kCompression);
  EXPECT_NE(grey.writeRows(0, 0, 2, levels.data(), 64), ocrtiff::kOk);
  grey.compression = 32773;
  // The refusal isn't final: the same object accepts the directory once the compression is
  // changed.
  EXPECT_EQ(grey.writeIfd(), ocrtiff::kOk) << "PackBits codes bytes of any kind";
}
