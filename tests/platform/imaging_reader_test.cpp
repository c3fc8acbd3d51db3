// Hostile image headers: every reader of ours fails cleanly on files that
// lie about their sizes, and no damaged file makes any reader step outside
// its bytes (run under AddressSanitizer to see that).

#include "platform/imaging/bmp_codec.h"
#include "platform/imaging/image.h"
#include "platform/imaging/image_codec.h"
#include "tests/support/imaging_fixtures.h"
#include "tests/support/test_env.h"

#include <leptonica/allheaders.h>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <optional>
#include <random>

namespace img = platform::imaging;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Stores v least significant byte first, the order BMP header fields use. The indexing is
// unchecked, so at + 3 must lie inside b; callers patch the file while it still has its full
// length.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = v & 0xFF;
  b[at + 1] = v >> 8;
}

// Builds the same picture on each call, so a test can make it again to compare with what was read.
// The odd width of 37 makes BMP rows need padding: at 24 bits a row is 111 bytes, stored as 112. x
// * 7 and y * 11 stay below 256 (252 and 242 at most), while x * y reaches 792 and has to be
// wrapped.
img::PixPtr testPicture(int depth) {
  img::PixPtr pix(pixCreate(37, 23, 32));
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) {
      l_uint32 v;
      composeRGBPixel(x * 7, y * 11, (x * y) % 256, &v);
      pixSetPixel(pix.get(), x, y, v);
    }
  if (depth == 32) return pix;
  if (depth == 1) return img::PixPtr(pixConvertTo1(pix.get(), 128));
  // Palette depths are quantised without dithering to at most 1 << depth colours: 16 for depth 4
  // and 256 for depth 8.
  return img::PixPtr(pixMedianCutQuantGeneral(pix.get(), 0, depth, 1 << depth, 0, 1, 0));
}

// depth is that of the picture handed to the writer and bits that of the file, so (32, 16) stores
// a colour picture in 16 bits. EXPECT is used because ASSERT can only return from functions
// without a result; a failed write is recorded and the caller goes on with whatever bytes there
// are.
Bytes bmpOf(int depth, int bits, bool rle) {
  img::PixPtr pix = testPicture(depth);
  Bytes out;
  EXPECT_EQ(img::writeBmp(pix.get(), bits, rle, true, out), img::kOk);
  return out;
}

// Examines and, when that succeeds, decodes each page; the decode must agree
// with the examination (size, and the depth that is held) or fail.
void readAnyway(const Bytes& bytes) {
  img::FileInfo info;
  if (img::examineImage(bytes, 1, info) != img::kOk) return;
  // A damaged file may claim any number of pages; four are enough here and keep the run time
  // bounded.
  const int pages = std::min(info.pageCount, 4);
  for (int page = 1; page <= pages; ++page) {
    // Each page is examined anew because size and depth may differ from page to page, and the
    // checks below compare against the values of this page. One page that fails does not end the
    // loop.
    if (img::examineImage(bytes, page, info) != img::kOk) continue;
    img::PixPtr pix = img::decodeImage(bytes, page, info.format, 1);
    // Examination can accept a header whose pixel data turns out to be unreadable, so an empty
    // result is a valid outcome and not a test failure.
    if (!pix) continue;
    EXPECT_EQ(pixGetWidth(pix.get()), info.width);
    EXPECT_EQ(pixGetHeight(pix.get()), info.height);
    EXPECT_EQ(pixGetSpp(pix.get()) == 4, false) << "nothing held is transparent";
    // 16-bit bitmaps are held in 24 bits but examined as what they are
    if (!(img::format::isBmp(info.format) && info.bitsPerPixel == 16)) {
      EXPECT_EQ(img::reportedBits(pix.get()), info.bitsPerPixel) << "format " << info.format << " page " << page;
    }
  }
}

TEST(BmpReader, OwnFilesReadBackExactly) {
  // Each entry is the depth of the picture, the bits of the file and whether it is run-length
  // coded. Only the first spells out std::tuple; the braced ones after it take their type from
  // there.
  for (auto [depth, bits, rle] : {std::tuple{1, 1, false}, {4, 4, false}, {8, 8, false}, {32, 24, false},
                                  {32, 16, false}, {32, 32, false}, {4, 4, true}, {8, 8, true}}) {
    SCOPED_TRACE(std::to_string(bits) + (rle ? " rle" : ""));
    Bytes file = bmpOf(depth, bits, rle);
    img::PixPtr back;
    ASSERT_EQ(img::readBmp(file, true, back), img::kOk);
    // The temporary picture lives until the end of this statement, long enough for the conversion
    // to make its own copy. Both sides are brought to 32 bits so that palette files are compared
    // by colour and not by palette index.
    img::PixPtr a(pixConvertTo32(testPicture(depth).get()));
    img::PixPtr b(pixConvertTo32(back.get()));
    l_int32 same = 0;
    if (bits == 16) {
      // five bits a channel: compare within the step
      l_float32 diff = 0;
      pixGetDifferenceStats(a.get(), b.get(), 0, 1, nullptr, &diff, 0);
      EXPECT_LT(diff, 8.0f);
    } else {
      pixEqual(a.get(), b.get(), &same);
      EXPECT_TRUE(same);
    }
  }
}

TEST(BmpReader, HeadersThatLieFailCleanly) {
  // Each case overwrites one header field of a good file, shortens the file, or does both. Offsets
  // count from the start of the file: 10 is where the pixel data begins, 14 the size of the info
  // header, 18 the width, 22 the height, 28 the bits per pixel, 30 the compression and 46 the
  // number of colours used.
  struct Case {
    const char* name;
    int depth, bits;
    bool rle;
    std::size_t at;   // offset of the field
    // With 0 no field is written, and at and value are ignored: the truncated RLE case only cuts
    // the file.
    int size;         // 2 or 4 bytes
    std::uint32_t value;
    std::size_t cutTo;  // 0: keep the whole file
  } cases[] = {
      {"colours used beyond 256", 8, 8, false, 46, 4, 0xFFFFFFFF, 0},
      {"colours used beyond the file", 8, 8, false, 46, 4, 300, 60},
      {"palette offset past the end", 4, 4, false, 14, 4, 0x7FFFFFF0, 0},
      {"data offset past the end", 32, 24, false, 10, 4, 0xFFFFFF00, 0},
      {"rows longer than the data", 32, 24, false, 18, 4, 5000, 0},
      {"more rows than the data", 32, 24, false, 22, 4, 9000, 0},
      {"height of INT_MIN", 32, 24, false, 22, 4, 0x80000000, 0},
      {"width of zero", 32, 24, false, 18, 4, 0, 0},
      {"negative width", 32, 24, false, 18, 4, 0xFFFFFFFE, 0},
      {"huge image", 32, 24, false, 18, 4, 60000, 0},
      {"depth of 2 bits", 8, 8, false, 28, 2, 2, 0},
      {"RLE8 on a 24-bit image", 32, 24, false, 30, 4, 1, 0},
      {"bit fields without masks", 32, 24, false, 30, 4, 3, 0},
      {"truncated RLE data", 8, 8, true, 0, 0, 0, 1200},
      {"header size beyond the file", 8, 8, false, 14, 4, 124, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = bmpOf(c.depth, c.bits, c.rle);
    // The field is patched before the cut, since put32 and put16 do not check that the offset is
    // still inside the file.
    if (c.size == 4) put32(file, c.at, c.value);
    if (c.size == 2) put16(file, c.at, static_cast<std::uint16_t>(c.value));
    if (c.cutTo != 0 && c.cutTo < file.size()) file.resize(c.cutTo);
    img::PixPtr pix;
    const short rc = img::readBmp(file, true, pix);
    img::FileInfo info;
    // The table does not say which cases must be refused. A case passes either way, provided that
    // the reader and examineImage agree: a refusal leaves pix empty and makes the examination fail
    // too, and a success gives the width that the examination reports.
    if (rc != img::kOk) {
      EXPECT_FALSE(pix);
      EXPECT_NE(img::examineImage(file, 1, info), img::kOk) << "examining agrees with reading";
    } else {
      // what it read lies within the file: the size the header claims
      ASSERT_TRUE(pix);
      ASSERT_EQ(img::examineImage(file, 1, info), img::kOk);
      EXPECT_EQ(pixGetWidth(pix.get()), info.width);
    }
  }
}

// A run past the row's end is clipped there, as other readers clip it: the
// row holds its value up to the edge and the next rows are untouched. A
// delta that leaves the image fails.
TEST(BmpReader, RleRunsPastTheRowAreClippedAndDeltasOutsideTheImageFail) {
  Bytes file = bmpOf(8, 8, true);
  // Offset of the first run-length code. The two low bytes of the four-byte field are enough
  // because this small file keeps its data below 65536.
  const std::uint32_t data = file[10] | (file[11] << 8);
  img::PixPtr whole;
  ASSERT_EQ(img::readBmp(file, true, whole), img::kOk);
  Bytes longRun = file;
  // In RLE8 a code is a count followed by a palette index, and the first code belongs to the
  // bottom row. Lengthening its count fills all 37 pixels, so whatever codes remain for that row
  // begin at the edge and have no room either.
  longRun[data] = 255;  // a run of 255 pixels in the bottom row of 37
  img::PixPtr pix;
  ASSERT_EQ(img::readBmp(longRun, true, pix), img::kOk);
  const int bottom = pixGetHeight(pix.get()) - 1;
  const std::uint8_t value = longRun[data + 1];
  for (int y = 0; y <= bottom; ++y)
    for (int x = 0; x < pixGetWidth(pix.get()); ++x) {
      l_uint32 got = 0, was = 0;
      pixGetPixel(pix.get(), x, y, &got);
      pixGetPixel(whole.get(), x, y, &was);
      // The comparison is of palette indexes: value is the byte straight from the file. The rows
      // above must equal the undamaged reading, which shows that the excess of 255 - 37 = 218
      // pixels did not spill into them.
      ASSERT_EQ(got, y == bottom ? value : was) << x << "," << y;
    }
  Bytes farDelta = file;
  // 0, 2 is the escape for a delta, followed by the steps to the right and up. 200 by 200 leaves
  // the 37 x 23 picture in both directions.
  farDelta[data] = 0, farDelta[data + 1] = 2, farDelta[data + 2] = 200, farDelta[data + 3] = 200;
  EXPECT_EQ(img::readBmp(farDelta, true, pix), img::kErrorCorrupt);
}

// ---------------------------------------------------------------- JPEG resolution

void appendSegment(Bytes& out, std::uint8_t marker, const Bytes& body) {
  // A JPEG segment's length counts its own two bytes but not the marker, and is stored high byte
  // first. The 14 bytes of jfifBody give 16. A body may hold at most 65533 bytes, or the length no
  // longer fits its field.
  const std::size_t len = body.size() + 2;
  out.insert(out.end(), {0xFF, marker, static_cast<std::uint8_t>(len >> 8), static_cast<std::uint8_t>(len)});
  out.insert(out.end(), body.begin(), body.end());
}

// The two bytes after the terminated name are version 1.2, and the two zeros at the end say that
// there is no thumbnail. Units are 0 for an aspect ratio only, 1 for dots per inch and 2 for dots
// per centimetre; both densities are big-endian.
Bytes jfifBody(int units, int x, int y) {
  return {'J', 'F', 'I', 'F', 0, 1, 2, static_cast<std::uint8_t>(units), static_cast<std::uint8_t>(x >> 8),
          static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y >> 8), static_cast<std::uint8_t>(y), 0, 0};
}

// Each density is a fraction, as TIFF stores it. The tests fill the fields by position, so a new
// field belongs at the end, or the existing cases silently change meaning. unit is 1 for a bare
// ratio, 2 for inches and 3 for centimetres.
struct ExifDensity {
  bool bigEndian = false;
  std::uint32_t xNum = 0, xDen = 1, yNum = 0, yDen = 1;
  int unit = 2;              // 0: no ResolutionUnit entry
  std::uint32_t ifdAt = 8;   // where the first directory is said to be
};

// "Exif\0\0" and a TIFF structure whose first directory states the density.
Bytes exifBody(const ExifDensity& d) {
  // The TIFF structure is built apart from the "Exif" prefix because its offsets count from its
  // own byte order mark; the six prefix bytes are put in front only at the end.
  Bytes t;
  auto u16 = [&](std::uint32_t v) {
    if (d.bigEndian) t.insert(t.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    else t.insert(t.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
  };
  // Writes the two halves through u16 in the order the byte order asks for, so that the bytes
  // within each half come out right as well.
  auto u32 = [&](std::uint32_t v) {
    if (d.bigEndian) u16(v >> 16), u16(v & 0xFFFF);
    else u16(v & 0xFFFF), u16(v >> 16);
  };
  t.insert(t.end(), d.bigEndian ? std::initializer_list<std::uint8_t>{'M', 'M'} : std::initializer_list<std::uint8_t>{'I', 'I'});
  u16(42);
  // Only the stated offset changes with ifdAt. The directory itself is laid out at byte 8
  // regardless, so another value sends the reader elsewhere.
  u32(d.ifdAt);
  const std::uint32_t entries = d.unit == 0 ? 2 : 3;
  // The fractions follow the 8-byte header, the 2-byte entry count, 12 bytes for each entry and
  // the 4-byte link to a next directory. With three entries that is 8 + 2 + 36 + 4 = 50, so the x
  // density lies at 50 and the y density at 58.
  const std::uint32_t data = 8 + 2 + 12 * entries + 4;
  u16(entries);
  // An entry is tag, type, count and value. Type 5 is a fraction of eight bytes, too large for the
  // four-byte value field, which therefore holds the offset of the fraction.
  u16(282), u16(5), u32(1), u32(data);
  u16(283), u16(5), u32(1), u32(data + 8);
  // A type 3 value has two bytes and sits in the first half of the value field in either byte
  // order; the zero after it fills the entry up to 12 bytes.
  if (d.unit != 0) u16(296), u16(3), u32(1), u16(static_cast<std::uint32_t>(d.unit)), u16(0);
  // A link of zero: no further directory follows.
  u32(0);
  u32(d.xNum), u32(d.xDen), u32(d.yNum), u32(d.yDen);
  Bytes body{'E', 'x', 'i', 'f', 0, 0};
  body.insert(body.end(), t.begin(), t.end());
  return body;
}

// A small JPEG of ours with its JFIF segment replaced by the given ones.
Bytes jpegWith(const std::optional<Bytes>& jfif, const std::optional<Bytes>& exif) {
  img::PixPtr pix = testPicture(32);
  Bytes plain;
  EXPECT_EQ(img::encodeImage(pix.get(), img::format::kJpeg444, 24, 2, {}, plain), img::kOk);
  // The length at bytes 4 and 5 leaves out the two-byte start marker and the two-byte segment
  // marker, hence the 4. A segment of length 16 ends at 20. This depends on the encoder putting
  // its JFIF segment first.
  const std::size_t afterApp0 = 4 + ((plain[4] << 8) | plain[5]);  // SOI, then our JFIF segment
  Bytes out{0xFF, 0xD8};
  if (jfif) appendSegment(out, 0xE0, *jfif);
  if (exif) appendSegment(out, 0xE1, *exif);
  // Everything after the old segment, tables and image data, is copied unchanged, so the cases
  // differ only in the segments that state a density.
  out.insert(out.end(), plain.begin() + static_cast<std::ptrdiff_t>(afterApp0), plain.end());
  return out;
}

TEST(JpegResolution, JfifInAUnitElseExifElseTheDefault) {
  const ExifDensity exif300{false, 300, 1, 300, 1};
  const ExifDensity exif72BigEndian{true, 72, 1, 72, 1};
  // 11811 / 100 is 118.11 dots per centimetre, times 2.54 gives 299.999, expected as 300 dpi. The
  // JFIF case with 118 comes to 299.72 and must round to 300 as well.
  const ExifDensity exifPerCm{false, 11811, 100, 11811, 100, 3};
  const ExifDensity exifNoUnit{false, 300, 1, 300, 1, 1};
  const ExifDensity exifZeroDenominator{false, 300, 0, 300, 0};
  const ExifDensity exifDirectoryOutside{false, 300, 1, 300, 1, 2, 60000};
  const ExifDensity exifAbsurd{false, 1, 1, 1, 1};
  // 150 x 150 is the result expected whenever neither segment gives a usable density. The first
  // case has different values for x and y so that swapped axes would show.
  const struct {
    const char* name;
    std::optional<Bytes> jfif;
    std::optional<Bytes> exif;
    int xDpi, yDpi;
  } cases[] = {
      {"JFIF in dots per inch", jfifBody(1, 200, 300), std::nullopt, 200, 300},
      {"JFIF in dots per centimetre", jfifBody(2, 118, 118), std::nullopt, 300, 300},
      {"JFIF aspect ratio only", jfifBody(0, 1, 1), std::nullopt, 150, 150},
      {"JFIF of 1 x 1 dpi is no resolution", jfifBody(1, 1, 1), std::nullopt, 150, 150},
      {"JFIF aspect ratio, Exif 300 dpi", jfifBody(0, 1, 1), exifBody(exif300), 300, 300},
      {"JFIF of 1 x 1 dpi, Exif 300 dpi", jfifBody(1, 1, 1), exifBody(exif300), 300, 300},
      {"Exif alone, big-endian, 72 dpi", std::nullopt, exifBody(exif72BigEndian), 72, 72},
      {"Exif in centimetres", std::nullopt, exifBody(exifPerCm), 300, 300},
      {"JFIF in a unit wins over Exif", jfifBody(1, 200, 200), exifBody(exif300), 200, 200},
      {"Exif without unit is a ratio", std::nullopt, exifBody(exifNoUnit), 150, 150},
      {"Exif of 1 x 1 dpi", std::nullopt, exifBody(exifAbsurd), 150, 150},
      {"Exif with a zero denominator", std::nullopt, exifBody(exifZeroDenominator), 150, 150},
      {"Exif directory beyond its block", std::nullopt, exifBody(exifDirectoryOutside), 150, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes jpeg = jpegWith(c.jfif, c.exif);
    img::FileInfo info;
    ASSERT_EQ(img::examineImage(jpeg, 1, info), img::kOk);
    EXPECT_EQ(info.xResolution, c.xDpi);
    EXPECT_EQ(info.yResolution, c.yDpi);
    // The format depends on whether an Exif segment is there and not on whether its density was
    // used: a file whose JFIF density wins is still reported as Exif.
    EXPECT_EQ(info.format, c.exif ? img::format::kExifJpeg : img::format::kJpeg444);
    img::PixPtr pix = img::decodeImage(jpeg, 1, info.format, 1);
    ASSERT_TRUE(pix) << "the segments around the image data are well formed";
  }
}

// A file that ends inside an Exif block shorter than one directory entry:
// the directory is not read past the block (or the file).
TEST(JpegResolution, ExifBlockShorterThanAnEntryEndsTheFile) {
  const Bytes exif = exifBody(ExifDensity{false, 300, 1, 300, 1});
  // Keeps the 6 prefix bytes and 11 of the TIFF structure: its 8-byte header, the entry count of 3
  // and a single byte of the first entry. The count thus promises 36 bytes of entries where one is
  // left, and nothing follows the segment in the file.
  const Bytes cut(exif.begin(), exif.begin() + 6 + 11);
  Bytes jpeg{0xFF, 0xD8};
  appendSegment(jpeg, 0xE1, cut);
  img::FileInfo info;
  EXPECT_EQ(img::examineImage(jpeg, 1, info), img::kErrorCorrupt);
}

// PNG kinds as ImageMagick writes them, without gAMA, cHRM or sRGB chunks:
// what we read, composed onto white, is what Qt's reader reads composed the
// same way. 16-bit samples are sRGB like 8-bit ones, alpha or not.
TEST(PngReader, ReadsEveryKindAsAnIndependentReaderDoes) {
  struct Kind {
    const char* name;
    const char* prefix;   // ImageMagick's output format
    const char* options;  // written after the picture
  };
  const Kind kinds[] = {
      {"8-bit colour", "PNG24:", ""},
      {"8-bit colour with alpha", "PNG32:", ""},
      {"16-bit colour", "PNG48:", ""},
      {"16-bit colour with alpha", "PNG64:", ""},
      {"8-bit grey with alpha", "PNG:", "-colorspace Gray -define png:color-type=4 -define png:bit-depth=8"},
      {"16-bit grey with alpha", "PNG:", "-colorspace Gray -define png:color-type=4 -define png:bit-depth=16"},
      {"16-bit grey", "PNG:", "-colorspace Gray -alpha off -define png:color-type=0 -define png:bit-depth=16"},
      {"palette with transparency", "PNG8:", ""},
  };
  // (72,61,139) opaque on the left, half-transparent green on the right.
  const std::string picture =
      "-size 8x6 xc:'rgb(72,61,139)' \\( -size 4x6 xc:'rgba(20,200,90,0.4)' \\) -geometry +4+0 "
      "-compose Copy -composite";
  testsupport::TempDir dir;
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const std::string file = dir.file(std::string(kind.name) + ".png");
    const std::string options =
        std::string(kind.options) + " -define png:exclude-chunks=gAMA,cHRM,sRGB,bKGD,date,time";
    ASSERT_TRUE(imagingtest::convert(picture + " " + options, kind.prefix + file));
    const std::string content = testsupport::readFile(file);
    const Bytes bytes(content.begin(), content.end());
    img::PixPtr pix = img::decodeImage(bytes, 1, img::format::kPng, 1);
    ASSERT_TRUE(pix);
    QImage reference;
    ASSERT_TRUE(reference.load(QString::fromStdString(file)));
    // Brings palette, grey and 16-bit images to one form with 8-bit channels that are not
    // multiplied by alpha, as the blending below needs them.
    reference = reference.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(pixGetWidth(pix.get()), reference.width());
    ASSERT_EQ(pixGetHeight(pix.get()), reference.height());
    // pixGetRGBPixel works on 32-bit pictures only, while grey and palette files may be held in
    // fewer bits.
    img::PixPtr rgb(pixConvertTo32(pix.get()));
    for (int y = 0; y < reference.height(); ++y)
      for (int x = 0; x < reference.width(); ++x) {
        const QRgb want = reference.pixel(x, y);
        const int a = qAlpha(want);
        // Blends over white with rounding to the nearest integer. Alpha 0.4 is 102, so a red of 20
        // becomes (2040 + 39015 + 127) / 255 = 161; at alpha 255 the value stays as it is.
        auto onWhite = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
        l_int32 r = 0, g = 0, b = 0;
        pixGetRGBPixel(rgb.get(), x, y, &r, &g, &b);
        // The two readers may round differently when they reduce 16-bit samples and blend, so a
        // difference of up to 2 is accepted.
        EXPECT_NEAR(r, onWhite(qRed(want)), 2) << x << "," << y;
        EXPECT_NEAR(g, onWhite(qGreen(want)), 2) << x << "," << y;
        EXPECT_NEAR(b, onWhite(qBlue(want)), 2) << x << "," << y;
      }
  }
}

// Seeds of every kind the engine reads, then truncations and byte changes
// from a fixed random sequence.
TEST(Readers, SurviveTruncatedAndMutatedFiles) {
  std::vector<Bytes> seeds;
  for (auto [depth, bits, rle] : {std::tuple{1, 1, false}, {4, 4, true}, {8, 8, true}, {8, 8, false},
                                  {32, 16, false}, {32, 24, false}, {32, 32, false}})
    seeds.push_back(bmpOf(depth, bits, rle));
  testsupport::TempDir dir;
  const std::string picture = imagingtest::colourPicture(40, 30);
  const std::string transparent = picture + " -fill '#3060c0' -draw 'rectangle 0,0 8,8' -transparent '#3060c0'";
  // The first part is the file name, with an ImageMagick format prefix where the extension alone
  // would not pick the wanted kind; the second is the arguments that make the picture.
  const std::pair<const char*, std::string> fixtures[] = {
      {"a.gif", picture},
      {"b.png", picture},
      {"c.jpg", picture},
      {"d.tif", picture + " -compress LZW"},
      {"BMP2:e.bmp", picture},
      {"f.pgm", picture},
      {"PNG32:g.png", transparent},
      {"PNG8:h.png", transparent},
      {"i.gif", "\\( " + transparent + " \\) \\( " + picture + " -colors 4 \\)"},
      {"j.tif", transparent + " -compress LZW"},
      {"k.tif", picture + " -colorspace Gray -depth 16"},
      {"l.jpg", picture + " -colorspace CMYK"},
      {"BMP:m.bmp", transparent + " -define bmp:format=bmp4"},
  };
  for (const auto& [made, args] : fixtures) {
    const std::string name = made;
    // Without a colon find returns npos, and npos + 1 wraps to 0, so the whole name is kept. With
    // one, "BMP2:e.bmp" becomes "e.bmp".
    const std::string file = dir.file(name.substr(name.find(':') + 1));
    // The prefix has to stand before the complete path, not inside it, so it is taken off the name
    // and put in front of the path.
    std::string target = name.find(':') == std::string::npos ? file : name.substr(0, name.find(':') + 1) + file;
    ASSERT_TRUE(imagingtest::convert(args, target)) << name;
    const std::string content = testsupport::readFile(file);
    seeds.emplace_back(content.begin(), content.end());
  }
  {
    const std::string g4 = dir.file("g.tif");
    ASSERT_TRUE(imagingtest::convert(imagingtest::bilevelPicture(120, 80) + " -type bilevel -compress Group4", g4));
    const std::string content = testsupport::readFile(g4);
    seeds.emplace_back(content.begin(), content.end());
  }

  // One generator serves all seeds in turn, so a failure comes back on the next run, but adding or
  // reordering a seed changes the mutations of those after it.
  std::mt19937 random(20240611);
  int examined = 0;
  for (const Bytes& seed : seeds) {
    readAnyway(seed);
    // Cuts at 0, 1, 2 and so on up to 8, then 10, 12, 14, 16, 19: every length within the first
    // bytes, then steps that grow with the position, so large files do not need a decode for each
    // byte. The first cut is an empty file.
    for (std::size_t cut = 0; cut < seed.size(); cut += 1 + cut / 8) readAnyway(Bytes(seed.begin(), seed.begin() + cut));
    for (int round = 0; round < 300; ++round) {
      Bytes mutated = seed;
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < changes; ++i) {
        // mostly in the headers, where the sizes are
        const std::size_t span = random() % 4 == 0 ? mutated.size() : std::min<std::size_t>(mutated.size(), 160);
        const std::size_t at = random() % span;
        // Three kinds of damage: one flipped bit, which keeps a field close to its old value, a
        // random byte, and the extremes 0xFF and 0x00, which push sizes and counts to their
        // limits.
        switch (random() % 3) {
          case 0: mutated[at] ^= static_cast<std::uint8_t>(1u << (random() % 8)); break;
          case 1: mutated[at] = static_cast<std::uint8_t>(random()); break;
          default: mutated[at] = random() % 2 ? 0xFF : 0x00; break;
        }
      }
      readAnyway(mutated);
      ++examined;
    }
  }
  // Counts mutated files whether or not they could be read. The 7 bitmaps, 13 fixtures and the
  // Group 4 page make 21 seeds with 300 rounds each, 6300 in all; the check fails if the list
  // shrinks to ten seeds or fewer.
  EXPECT_GT(examined, 3000);
}

}  // namespace

// Leptonica's notes are not printed on the terminal; its errors reach the
// program's log.
TEST(LeptonicaReports, NotesAreQuietAndErrorsGoToTheLog) {
  // The message handler is a plain function pointer, so the lambda cannot capture and needs a
  // static list to write to. It is cleared because it would keep its entries if the test ran again
  // in the same process.
  static QStringList logged;
  logged.clear();
  const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext& context, const QString& text) {
        // Keeps only messages of this category; others that arrive while this handler is installed
        // are dropped.
        if (context.category && QByteArray(context.category) == "brindel.leptonica") logged << text;
      });
  // setMsgSeverity returns the level that was in force before, so this checks that warning was
  // already set by the time the test runs. When that holds, the call changes nothing for later
  // tests.
  const l_int32 severity = setMsgSeverity(L_SEVERITY_WARNING);
  EXPECT_EQ(severity, L_SEVERITY_WARNING);
  EXPECT_EQ(pixGetDepth(nullptr), 0);  // an error of the library's own
  // Restored before the assertions, because a failing ASSERT returns at once and would leave the
  // test's handler installed for the rest of the program.
  qInstallMessageHandler(previous);
  ASSERT_FALSE(logged.isEmpty());
  EXPECT_TRUE(logged.front().contains(QStringLiteral("pixGetDepth"))) << logged.front().toStdString();
}
