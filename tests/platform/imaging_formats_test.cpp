// The formats written and read through Magick++ (PCX, TARGA, Photoshop, Sun
// Raster, PICT) and netpbm (MacPaint, GEM Image), the Encapsulated
// PostScript and raw fax writers: what we write is examined and read back as
// it was held, files that ImageMagick's own program wrote are read, and
// damaged files fail cleanly.

#include "platform/imaging/bmp_codec.h"
#include "platform/imaging/image.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/magick_codec.h"
#include "platform/imaging/netpbm_codec.h"
#include "platform/imaging/tiff_codec.h"
#include "platform/imaging/wmf_writer.h"
#include "tests/support/imaging_fixtures.h"
#include "tests/support/test_env.h"

#include <leptonica/allheaders.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace img = platform::imaging;

namespace {

using Bytes = std::vector<std::uint8_t>;

img::PixPtr picture(int depth) {
  img::PixPtr pix(pixCreate(41, 27, 32));
  pixSetSpp(pix.get(), 3);
  for (int y = 0; y < 27; ++y)
    for (int x = 0; x < 41; ++x) {
      l_uint32 v;
      composeRGBPixel(x * 6, y * 9, x < 20 ? 30 : 220, &v);
      pixSetPixel(pix.get(), x, y, v);
    }
  pixSetResolution(pix.get(), 200, 200);
  if (depth == 1) return img::PixPtr(pixConvertTo1(pix.get(), 128));
  if (depth == 8) return img::PixPtr(pixConvertRGBToGray(pix.get(), 0.3f, 0.5f, 0.2f));
  return pix;
}

// The largest difference of one channel between two pictures of one size.
int largestDifference(Pix* a, Pix* b) {
  img::PixPtr ca(pixConvertTo32(a)), cb(pixConvertTo32(b));
  if (pixGetWidth(ca.get()) != pixGetWidth(cb.get()) || pixGetHeight(ca.get()) != pixGetHeight(cb.get())) return 999;
  int largest = 0;
  for (int y = 0; y < pixGetHeight(ca.get()); ++y)
    for (int x = 0; x < pixGetWidth(ca.get()); ++x) {
      l_uint32 p, q;
      pixGetPixel(ca.get(), x, y, &p);
      pixGetPixel(cb.get(), x, y, &q);
      l_int32 r1, g1, b1, r2, g2, b2;
      extractRGBValues(p, &r1, &g1, &b1);
      extractRGBValues(q, &r2, &g2, &b2);
      largest = std::max({largest, std::abs(r1 - r2), std::abs(g1 - g2), std::abs(b1 - b2)});
    }
  return largest;
}

// ImageMagick writes PCX and Sun Raster in colour whatever the picture; a
// black-and-white page comes back as colour then.
struct FormatCase {
  const char* name;
  int code;
  int depth;     // of the PIX written
  int heldBits;  // as examined and held after reading back
};

class WrittenFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(WrittenFormats, WrittenFilesAreExaminedAndReadBackAsHeld) {
  const FormatCase& c = GetParam();
  ASSERT_TRUE(img::canWriteFormat(c.code));
  img::PixPtr pix = picture(c.depth);
  Bytes bytes;
  ASSERT_EQ(img::encodeImage(pix.get(), c.code, c.depth == 32 ? 24 : c.depth, 2, {}, bytes), img::kOk);
  img::FileInfo info;
  ASSERT_EQ(img::examineImage(bytes, 1, info), img::kOk);
  EXPECT_EQ(info.format, c.code);
  EXPECT_EQ(info.width, 41);
  EXPECT_EQ(info.height, 27);
  EXPECT_EQ(info.bitsPerPixel, c.heldBits);
  EXPECT_EQ(img::examineImage(bytes, 2, info), img::kErrorPage);
  img::PixPtr back = img::decodeImage(bytes, 1, c.code, 1);
  ASSERT_TRUE(back);
  EXPECT_EQ(img::reportedBits(back.get()), c.heldBits);
  // The pixels come back as they were written.
  EXPECT_LE(largestDifference(pix.get(), back.get()), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Formats, WrittenFormats,
                         ::testing::Values(FormatCase{"PcxColour", img::format::kPcx, 32, 24},
                                           FormatCase{"PcxBilevel", img::format::kPcx, 1, 24},
                                           FormatCase{"TargaColour", img::format::kTarga, 32, 24},
                                           FormatCase{"TargaGrey", img::format::kTarga, 8, 8},
                                           FormatCase{"PhotoshopColour", img::format::kPhotoshop, 32, 24},
                                           FormatCase{"PhotoshopGrey", img::format::kPhotoshop, 8, 8},
                                           FormatCase{"SunRasterColour", img::format::kSunRaster, 32, 24},
                                           FormatCase{"SunRasterBilevel", img::format::kSunRaster, 1, 24},
                                           FormatCase{"CalsBilevel", img::format::kCals, 1, 1},
                                           FormatCase{"PictColour", img::format::kPict, 32, 24},
                                           FormatCase{"GemBilevel", img::format::kGemImage, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WrittenFormats, EncapsulatedPostScriptHasItsHeaderAndBoundingBox) {
  for (int depth : {1, 8, 32}) {
    img::PixPtr pix = picture(depth);
    Bytes bytes;
    ASSERT_EQ(img::encodeImage(pix.get(), img::format::kEps, 0, 2, {}, bytes), img::kOk) << depth;
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0\n", 0), 0u) << depth;
    // 41 x 27 pixels at 200 dpi: 14.76 x 9.72 points.
    EXPECT_NE(text.find("%%BoundingBox:"), std::string::npos) << depth;
    EXPECT_NE(text.find("showpage"), std::string::npos) << depth;
  }
}

// A little-endian field of a metafile.
std::uint32_t le16(const Bytes& b, std::size_t at) { return b.at(at) | b.at(at + 1) << 8; }
std::uint32_t le32(const Bytes& b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }

// A Windows Meta File holds the page as one bitmap drawn over its frame:
// its placeable header frames the page at its resolution, its header's
// sizes are the file's, its records run to the end-of-file record, and the
// bitmap is the picture; ImageMagick (through libwmf) reads it.
TEST(WrittenFormats, WindowsMetaFileHoldsThePageAsOneBitmap) {
  testsupport::TempDir dir;
  ASSERT_TRUE(img::canWriteFormat(img::format::kWmf));
  for (int depth : {1, 8, 32}) {
    SCOPED_TRACE(depth);
    img::PixPtr pix = picture(depth);
    Bytes bytes;
    ASSERT_EQ(img::encodeImage(pix.get(), img::format::kWmf, depth == 32 ? 24 : depth, 2, {}, bytes), img::kOk);
    ASSERT_GT(bytes.size(), 40u);
    // The placeable header: key, frame 41 x 27 at 200 units an inch, checksum.
    EXPECT_EQ(le32(bytes, 0), 0x9AC6CDD7u);
    EXPECT_EQ(le16(bytes, 6), 0u);
    EXPECT_EQ(le16(bytes, 8), 0u);
    EXPECT_EQ(le16(bytes, 10), 41u);
    EXPECT_EQ(le16(bytes, 12), 27u);
    EXPECT_EQ(le16(bytes, 14), 200u);
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < 20; i += 2) sum ^= le16(bytes, i);
    EXPECT_EQ(le16(bytes, 20), sum);
    // The header: a metafile of version 3 whose size is the rest of the file.
    EXPECT_EQ(le16(bytes, 22), 1u);
    EXPECT_EQ(le16(bytes, 24), 9u);
    EXPECT_EQ(le16(bytes, 26), 0x300u);
    EXPECT_EQ(le32(bytes, 28) * 2, bytes.size() - 22);
    // The records, each of its stated size, the largest as the header says.
    std::size_t at = 40;
    std::uint32_t largest = 0;
    bool stretched = false;
    std::uint32_t function = 0;
    while (at + 6 <= bytes.size()) {
      const std::uint32_t words = le32(bytes, at);
      function = le16(bytes, at + 4);
      ASSERT_GE(words, 3u);
      ASSERT_LE(at + words * 2, bytes.size());
      largest = std::max(largest, words);
      if (function == 0x0F43) {  // META_STRETCHDIB: the bitmap over the whole frame
        stretched = true;
        EXPECT_EQ(le32(bytes, at + 6), 0x00CC0020u);  // SRCCOPY
        // Heights, widths, then origins of source and destination, in that order.
        for (std::size_t field : {12, 20}) EXPECT_EQ(le16(bytes, at + field), 27u) << field;
        for (std::size_t field : {14, 22}) EXPECT_EQ(le16(bytes, at + field), 41u) << field;
        for (std::size_t field : {10, 16, 18, 24, 26}) EXPECT_EQ(le16(bytes, at + field), 0u) << field;
        img::PixPtr back;
        ASSERT_EQ(img::readBmp(std::span<const std::uint8_t>(bytes.data() + at + 28, words * 2 - 28), false, back),
                  img::kOk);
        EXPECT_EQ(largestDifference(back.get(), pix.get()), 0);
      }
      at += words * 2;
      if (function == 0) break;
    }
    EXPECT_TRUE(stretched);
    EXPECT_EQ(function, 0u) << "the last record ends the file";
    EXPECT_EQ(at, bytes.size());
    EXPECT_EQ(le32(bytes, 34), largest);
    const std::string path = dir.file("page.wmf");
    testsupport::writeFile(path, std::string(bytes.begin(), bytes.end()));
    EXPECT_FALSE(imagingtest::identify("%m %w %h", "WMF:" + path).empty());
  }
  // Beyond 16-bit coordinates no frame holds the page.
  img::PixPtr wide(pixCreate(img::kMaxWmfSide + 1, 2, 1));
  Bytes bytes;
  EXPECT_EQ(img::encodeImage(wide.get(), img::format::kWmf, 1, 2, {}, bytes), img::kErrorWriteFormat);
}

// Formats without a signature are written for other programs, and what
// ImageMagick makes of the file is the picture written.
TEST(WrittenFormats, PictAndRawFaxAreWrittenForOthersToRead) {
  testsupport::TempDir dir;
  // ImageMagick is told each file's format by a prefix: these files carry
  // nothing it could know them by.
  struct Case {
    int code;
    int depth;
    const char* magickFormat;
    const char* name;
  };
  for (const Case& c : {Case{img::format::kPict, 32, "PICT", "a.pct"}, Case{img::format::kFaxG3OneD, 1, "G3", "b.fax"},
                        Case{img::format::kFaxG4, 1, "G4", "c.g4"}}) {
    ASSERT_TRUE(img::canWriteFormat(c.code));
    img::PixPtr pix = picture(c.depth);
    Bytes bytes;
    ASSERT_EQ(img::encodeImage(pix.get(), c.code, c.depth == 32 ? 24 : 1, 2, {}, bytes), img::kOk) << c.code;
    ASSERT_FALSE(bytes.empty());
    const std::string path = dir.file(c.name);
    testsupport::writeFile(path, std::string(bytes.begin(), bytes.end()));
    const std::string target = std::string(c.magickFormat) + ":" + path;
    // Raw fax states no size: the reader is told it.
    if (c.code == img::format::kPict)
      EXPECT_EQ(imagingtest::identify("%w %h", target), "41 27");
    else
      EXPECT_TRUE(imagingtest::run("identify -size 41x27 '" + target + "'")) << c.code;
  }
}

// A MacPaint page is always 576 x 720: a small picture lies in the middle of
// white paper, a larger page is scaled down whole rather than cut off.
TEST(WrittenFormats, MacPaintPagesHoldTheWholePicture) {
  img::PixPtr small = picture(1);
  Bytes bytes;
  ASSERT_EQ(img::encodeImage(small.get(), img::format::kMacPaint, 1, 0, {}, bytes), img::kOk);
  img::FileInfo info;
  ASSERT_EQ(img::examineImage(bytes, 1, info), img::kOk);
  EXPECT_EQ(info.format, img::format::kMacPaint);
  EXPECT_EQ(info.width, 576);
  EXPECT_EQ(info.height, 720);
  img::PixPtr back = img::decodeImage(bytes, 1, img::format::kMacPaint, 1);
  ASSERT_TRUE(back);
  ASSERT_EQ(pixGetDepth(back.get()), 1);
  BOX* middle = boxCreate((576 - 41) / 2, (720 - 27) / 2, 41, 27);
  img::PixPtr centre(pixClipRectangle(back.get(), middle, nullptr));
  boxDestroy(&middle);
  EXPECT_EQ(largestDifference(small.get(), centre.get()), 0);
  l_int32 black = 0;
  pixCountPixels(back.get(), &black, nullptr);
  l_int32 written = 0;
  pixCountPixels(small.get(), &written, nullptr);
  EXPECT_EQ(black, written) << "the rest of the page is white";

  // Twice the page's size, its right-hand column black: it comes back on the
  // page's right-hand edge.
  img::PixPtr large(pixCreate(2 * 576, 2 * 720, 1));
  pixRasterop(large.get(), 2 * 576 - 40, 0, 40, 2 * 720, PIX_SET, nullptr, 0, 0);
  ASSERT_EQ(img::encodeImage(large.get(), img::format::kMacPaint, 1, 0, {}, bytes), img::kOk);
  back = img::decodeImage(bytes, 1, img::format::kMacPaint, 1);
  ASSERT_TRUE(back);
  l_uint32 edge = 0, inside = 1;
  pixGetPixel(back.get(), 570, 700, &edge);
  pixGetPixel(back.get(), 300, 360, &inside);
  EXPECT_EQ(edge, 1u);
  EXPECT_EQ(inside, 0u);
}

// Raw Group 3 two-dimensional fax as libtiff's own fax reader takes it: told
// the width and two-dimensional coding, it gives back the page.
TEST(WrittenFormats, RawTwoDimensionalFaxIsReadByAFaxReader) {
  testsupport::TempDir dir;
  ASSERT_TRUE(img::canWriteFormat(img::format::kFaxG3TwoD));
  img::PixPtr pix = picture(1);
  Bytes bytes;
  ASSERT_EQ(img::encodeImage(pix.get(), img::format::kFaxG3TwoD, 1, 0, {}, bytes), img::kOk);
  const std::string raw = dir.file("page.fax");
  testsupport::writeFile(raw, std::string(bytes.begin(), bytes.end()));
  const std::string tiff = dir.file("page.tif");
  ASSERT_TRUE(imagingtest::run("fax2tiff -2 -X 41 -M -o '" + tiff + "' '" + raw + "'"));
  const std::string back = testsupport::readFile(tiff);
  img::PixPtr read = img::decodeImage(std::span(reinterpret_cast<const std::uint8_t*>(back.data()), back.size()), 1,
                                      img::format::kTiff, 1);
  ASSERT_TRUE(read);
  EXPECT_EQ(pixGetHeight(read.get()), 27);
  EXPECT_EQ(largestDifference(pix.get(), read.get()), 0);
}

// The netpbm programs run from the system's program folders; one that is
// not installed is told as such, not as a damaged file.
TEST(WrittenFormats, AMissingNetpbmProgramIsToldAsSuch) {
  Bytes out;
  EXPECT_EQ(img::runNetpbm("brindel-no-such-netpbm-program", {}, out), img::kErrorNoHelper);
  const img::NetpbmRunner previous = img::setNetpbmRunnerForTests(
      [](const std::string&, std::span<const std::uint8_t>, std::vector<std::uint8_t>&) { return img::kErrorNoHelper; });
  img::PixPtr pix = picture(1);
  EXPECT_EQ(img::encodeImage(pix.get(), img::format::kGemImage, 1, 0, {}, out), img::kErrorNoHelper);
  EXPECT_EQ(img::encodeImage(pix.get(), img::format::kMacPaint, 1, 0, {}, out), img::kErrorNoHelper);
  img::setNetpbmRunnerForTests(previous);
}

// Files written by ImageMagick's own program, not by us.
TEST(ReadFormats, FilesOfAnotherWriterAreRead) {
  testsupport::TempDir dir;
  struct Made {
    const char* target;
    const char* extra;
    int code;
    int bits;
  };
  const Made made[] = {{"a.pcx", "", img::format::kPcx, 24},
                       {"b.tga", " -compress RLE", img::format::kTarga, 24},
                       {"c.tga", " -colorspace Gray", img::format::kTarga, 8},
                       {"d.psd", "", img::format::kPhotoshop, 24},
                       {"e.ras", "", img::format::kSunRaster, 24},
                       {"f.pcx", " -monochrome", img::format::kPcx, 24},
                       {"g.cals", " -monochrome", img::format::kCals, 1}};
  for (const Made& m : made) {
    const std::string file = dir.file(m.target);
    ASSERT_TRUE(imagingtest::convert(imagingtest::colourPicture(64, 48) + m.extra, file)) << m.target;
    const std::string content = testsupport::readFile(file);
    const Bytes bytes(content.begin(), content.end());
    img::FileInfo info;
    ASSERT_EQ(img::examineImage(bytes, 1, info), img::kOk) << m.target;
    EXPECT_EQ(info.format, m.code) << m.target;
    EXPECT_EQ(info.bitsPerPixel, m.bits) << m.target;
    img::PixPtr pix = img::decodeImage(bytes, 1, info.format, 1);
    ASSERT_TRUE(pix) << m.target;
    EXPECT_EQ(pixGetWidth(pix.get()), 64);
    EXPECT_EQ(pixGetHeight(pix.get()), 48);
    EXPECT_EQ(img::reportedBits(pix.get()), m.bits) << m.target;
  }
}

TEST(ReadFormats, DamagedFilesFailCleanly) {
  std::mt19937 random(20261211);
  for (int code : {img::format::kPcx, img::format::kTarga, img::format::kPhotoshop, img::format::kSunRaster}) {
    img::PixPtr pix = picture(32);
    Bytes seed;
    ASSERT_EQ(img::encodeImage(pix.get(), code, 24, 2, {}, seed), img::kOk);
    for (int round = 0; round < 200; ++round) {
      Bytes bytes = seed;
      if (round % 2 == 0) bytes.resize(random() % bytes.size());
      for (int i = 0; i < 3; ++i)
        if (!bytes.empty()) bytes[random() % std::min<std::size_t>(bytes.size(), 64)] = static_cast<std::uint8_t>(random());
      img::FileInfo info;
      if (img::examineImage(bytes, 1, info) != img::kOk) continue;
      img::PixPtr back = img::decodeImage(bytes, 1, info.format, 1);
      if (!back) continue;
      EXPECT_EQ(pixGetWidth(back.get()), info.width) << code;
      EXPECT_EQ(pixGetHeight(back.get()), info.height) << code;
    }
  }
  // A header that asks for more pixels than are allowed is refused before
  // anything is decoded.
  Bytes huge(32, 0);
  const std::uint8_t sun[] = {0x59, 0xA6, 0x6A, 0x95, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0, 24};
  std::copy(std::begin(sun), std::end(sun), huge.begin());
  img::FileInfo info;
  ASSERT_EQ(img::examineImage(huge, 1, info), img::kOk);
  EXPECT_FALSE(img::decodeImage(huge, 1, info.format, 1));
}

}  // namespace
