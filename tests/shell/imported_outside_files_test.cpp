// Pictures as other programs write them, imported as the import command
// and a drop import them: what libjpeg, libtiff and giflib read is a page
// (not refused, nor filed as a plain document), stands as its Orientation
// tag says on the board and in the viewer, and has its thumbnail even when
// it is of one colour. The files are made here: JPEG through Qt with bytes
// put in by hand, TIFF through libtiff, GIF through ImageMagick with its
// screen size cleared.

#include "tests/shell/imported_pages.h"
#include "tests/shell/outside_picture_files.h"
#include "tests/support/grey_tiff.h"
#include "tests/support/imaging_fixtures.h"
#include "tests/support/test_env.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <functional>
#include <utility>

namespace {

using importedpages::luminanceOf;
using outsidepictures::bmpHeaders;

// Upright: white paper, a black block at the top left, a grey patch at the
// bottom right. Any turn or mirror of it shows another size or another corner.
QImage uprightPicture() {
  QImage image(64, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.fillRect(4, 4, 20, 12, Qt::black);
  painter.fillRect(40, 24, 20, 12, QColor(100, 100, 100));
  return image;
}

// Where the upright picture's pixel (x, y) lies in the stored pixels, for
// an orientation (1-8 as TIFF and Exif number it); `upright` is the size of
// the upright picture.
QPoint storedAt(int x, int y, QSize upright, int orientation) {
  const int w = upright.width(), h = upright.height();
  const bool sideways = orientation >= 5;
  const int sw = sideways ? h : w, sh = sideways ? w : h;
  switch (orientation) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    case 4: return {x, h - 1 - y};
    case 5: return {y, x};
    case 6: return {y, sh - 1 - x};
    case 7: return {sw - 1 - y, sh - 1 - x};
    case 8: return {sw - 1 - y, x};
    default: return {x, y};
  }
}

// The stored pixels of `upright` for an orientation: what a program that
// honours the tag shows upright.
QImage storedFor(const QImage& upright, int orientation) {
  const bool sideways = orientation >= 5;
  QImage stored(sideways ? upright.height() : upright.width(), sideways ? upright.width() : upright.height(),
                QImage::Format_RGB32);
  for (int y = 0; y < upright.height(); ++y)
    for (int x = 0; x < upright.width(); ++x) stored.setPixel(storedAt(x, y, upright.size(), orientation), upright.pixel(x, y));
  return stored;
}

// A stored file as other programs show it: ImageMagick reads its pixels as
// they are stored and tells its Exif or TIFF Orientation, which the picture
// is then turned by. Null when it cannot be read.
QImage shownByOthers(const std::string& file) {
  const std::string pixels = file + ".as-stored.png";
  if (!imagingtest::convert("'" + file + "' -strip", pixels)) return {};
  const QImage stored = QImage(QString::fromStdString(pixels)).convertToFormat(QImage::Format_RGB32);
  const std::string tag = imagingtest::identify("%[orientation]", file);
  int orientation = 1;
  const char* const names[] = {"TopLeft", "TopRight", "BottomRight", "BottomLeft",
                               "LeftTop", "RightTop", "RightBottom", "LeftBottom"};
  for (int i = 0; i < 8; ++i)
    if (tag == names[i]) orientation = i + 1;
  const bool sideways = orientation >= 5;
  const QSize upright = sideways ? stored.size().transposed() : stored.size();
  QImage shown(upright, QImage::Format_RGB32);
  for (int y = 0; y < upright.height(); ++y)
    for (int x = 0; x < upright.width(); ++x) shown.setPixel(x, y, stored.pixel(storedAt(x, y, upright, orientation)));
  return shown;
}

std::string jpegOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 95);
  return bytes.toStdString();
}

std::string segment(char marker, const std::string& body) {
  const std::size_t length = body.size() + 2;
  return std::string(1, '\xFF') + marker + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) + body;
}

// An Exif block (APP1) whose first directory holds only the Orientation,
// of a TIFF field type (3 SHORT; cameras and editors also write 4 LONG and
// 9 SLONG), little-endian.
std::string exifOrientation(int orientation, char type = 3) {
  std::string tiff("II*\0\x08\0\0\0", 8);
  tiff += std::string("\x01\0", 2);                                  // one entry
  tiff += std::string("\x12\x01", 2) + type + std::string("\0\x01\0\0\0", 5);  // 274, type, 1
  tiff += std::string(1, static_cast<char>(orientation)) + std::string(3, '\0');
  tiff += std::string(4, '\0');                                       // no next directory
  return segment('\xE1', std::string("Exif\0\0", 6) + tiff);
}

// `bytes` with `inserted` put before the first occurrence of `marker`
// at or after `from`.
std::string insertedBefore(std::string bytes, const std::string& marker, const std::string& inserted,
                           std::size_t from = 0) {
  const std::size_t at = bytes.find(marker, from);
  if (at != std::string::npos) bytes.insert(at, inserted);
  return bytes;
}

// How a TIFF file holds the picture.
struct TiffKind {
  int samples = 3;  // 1 grey, 3 RGB, 4 CMYK; 0 an 8-bit palette
  int bits = 8;
  int compression = COMPRESSION_NONE;
  int orientation = ORIENTATION_TOPLEFT;
  bool bigTiff = false;
  bool rowsPerStrip = true;
};

// The sample values of one pixel (grey, RGB or CMYK) in `bits` bits.
std::vector<std::uint64_t> samplesOf(QRgb c, const TiffKind& kind) {
  const std::uint64_t max = (std::uint64_t{1} << kind.bits) - 1;
  const auto scaled = [&](int v) { return (static_cast<std::uint64_t>(v) * max + 127) / 255; };
  if (kind.samples == 1) return {scaled(qGray(c))};
  if (kind.samples == 3) return {scaled(qRed(c)), scaled(qGreen(c)), scaled(qBlue(c))};
  return {scaled(255 - qRed(c)), scaled(255 - qGreen(c)), scaled(255 - qBlue(c)), 0};
}

// Packs the samples as libtiff expects a row: 8, 16 and 32 bits in the
// machine's byte order, other widths from the most significant bit.
void packSample(std::vector<unsigned char>& row, std::size_t index, std::uint64_t value, int bits) {
  if (bits == 16 || bits == 32) {
    const std::uint32_t v32 = static_cast<std::uint32_t>(value);
    const std::uint16_t v16 = static_cast<std::uint16_t>(value);
    std::memcpy(row.data() + index * (bits / 8), bits == 16 ? static_cast<const void*>(&v16) : &v32, bits / 8);
    return;
  }
  for (int b = 0; b < bits; ++b)
    if ((value >> (bits - 1 - b)) & 1) {
      const std::size_t bit = index * bits + b;
      row[bit / 8] |= static_cast<unsigned char>(0x80 >> (bit % 8));
    }
}

bool writeTiff(const std::string& path, const QImage& picture, const TiffKind& kind) {
  TIFF* tif = TIFFOpen(path.c_str(), kind.bigTiff ? "w8" : "w");
  if (!tif) return false;
  const int w = picture.width(), h = picture.height();
  const bool palette = kind.samples == 0;
  const int samples = palette ? 1 : kind.samples;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, kind.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, kind.compression);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, kind.orientation);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
               palette ? PHOTOMETRIC_PALETTE
               : samples == 1 ? PHOTOMETRIC_MINISBLACK
               : samples == 3 ? PHOTOMETRIC_RGB
                              : PHOTOMETRIC_SEPARATED);
  if (samples == 4) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
  if (kind.compression == COMPRESSION_JPEG) TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 95);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kind.compression == COMPRESSION_JPEG ? 16 : h);
  std::vector<QRgb> colours;
  if (palette) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (std::find(colours.begin(), colours.end(), picture.pixel(x, y)) == colours.end())
          colours.push_back(picture.pixel(x, y));
    std::vector<std::uint16_t> r(256), g(256), b(256);
    for (std::size_t i = 0; i < colours.size(); ++i) {
      r[i] = static_cast<std::uint16_t>(qRed(colours[i]) * 257);
      g[i] = static_cast<std::uint16_t>(qGreen(colours[i]) * 257);
      b[i] = static_cast<std::uint16_t>(qBlue(colours[i]) * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
  }
  std::vector<unsigned char> row((static_cast<std::size_t>(w) * samples * kind.bits + 7) / 8);
  bool ok = true;
  for (int y = 0; y < h && ok; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < w; ++x) {
      if (palette) {
        row[static_cast<std::size_t>(x)] = static_cast<unsigned char>(
            std::find(colours.begin(), colours.end(), picture.pixel(x, y)) - colours.begin());
        continue;
      }
      const std::vector<std::uint64_t> values = samplesOf(picture.pixel(x, y), kind);
      for (int s = 0; s < samples; ++s)
        packSample(row, static_cast<std::size_t>(x) * samples + s, values[static_cast<std::size_t>(s)], kind.bits);
    }
    ok = TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) >= 0;
  }
  ok = ok && TIFFWriteDirectory(tif) == 1;
  TIFFClose(tif);
  if (!ok || kind.rowsPerStrip) return ok;
  // libtiff always writes RowsPerStrip: the entry is taken out of the
  // (little-endian) directory afterwards, which leaves one strip of the
  // whole page, as the tag's default says.
  std::string bytes = testsupport::readFile(path);
  const auto u16 = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) |
                                                                       static_cast<unsigned char>(bytes[at + 1]) << 8); };
  std::uint32_t ifd = 0;
  std::memcpy(&ifd, bytes.data() + 4, 4);
  const unsigned count = u16(ifd);
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + 12 * i;
    if (u16(entry) != TIFFTAG_ROWSPERSTRIP) continue;
    bytes.erase(entry, 12);
    bytes.insert(ifd + 2 + 12 * (count - 1) + 4, std::string(12, '\0'));  // keep later offsets where they were
    bytes[ifd] = static_cast<char>((count - 1) & 0xFF);
    bytes[ifd + 1] = static_cast<char>((count - 1) >> 8);
    return testsupport::writeFile(path, bytes);
  }
  return false;
}

// A single-frame GIF whose logical screen says no size, as some writers
// leave it; giflib reads its frame.
bool writeGifWithoutScreenSize(const std::string& path, const QImage& picture) {
  const std::string png = path + ".png";
  if (!picture.save(QString::fromStdString(png)) || !imagingtest::convert("'" + png + "'", path)) return false;
  std::string bytes = testsupport::readFile(path);
  std::fill(bytes.begin() + 6, bytes.begin() + 10, '\0');
  return testsupport::writeFile(path, bytes);
}

// `picture` as a 32-bit bitmap whose fourth byte of each pixel is
// `fourth(x, y)`: with a 40-byte header and no compression, that byte is
// unused; with a V5 header and bit fields, it is the pixel's alpha.
bool writeBmp32(const std::string& path, const QImage& picture, int infoSize,
                const std::function<std::uint8_t(int x, int y)>& fourth) {
  const int w = picture.width(), h = picture.height();
  std::string pixels;
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const QRgb c = picture.pixel(x, y);
      pixels += {static_cast<char>(qBlue(c)), static_cast<char>(qGreen(c)), static_cast<char>(qRed(c)),
                 static_cast<char>(fourth(x, y))};
    }
  return testsupport::writeFile(
      path, bmpHeaders(w, h, 32, infoSize == 40 ? 0 : 3, infoSize, 0, pixels.size()) + pixels);
}

// The page shows the upright picture: its size, and the luminance of the
// block, the patch and the paper where they lie.
void expectUpright(const QImage& shown, const char* what, int tolerance = 40) {
  ASSERT_EQ(shown.size(), QSize(64, 40)) << what;
  const QImage upright = uprightPicture();
  for (const QPoint at : {QPoint(14, 10), QPoint(50, 30), QPoint(54, 8), QPoint(10, 32)})
    EXPECT_NEAR(luminanceOf(shown.pixel(at)), luminanceOf(upright.pixel(at)), tolerance)
        << what << " at " << at.x() << "," << at.y();
}

// The thumbnail, of whatever cell size, stands as the page does: wider than
// high, dark at its top left and light at its top right and bottom left.
void expectUprightThumbnail(const QImage& thumb) {
  ASSERT_FALSE(thumb.isNull()) << "the page has its thumbnail";
  EXPECT_GT(thumb.width(), thumb.height());
  const auto at = [&](double fx, double fy) {
    return luminanceOf(thumb.pixel(static_cast<int>(fx * thumb.width()), static_cast<int>(fy * thumb.height())));
  };
  EXPECT_LT(at(14 / 64.0, 10 / 40.0), 80) << "the block";
  EXPECT_GT(at(54 / 64.0, 8 / 40.0), 200) << "paper at the top right";
  EXPECT_GT(at(10 / 64.0, 32 / 40.0), 200) << "paper at the bottom left";
}

struct OutsideFile {
  const char* name;
  const char* fileName;
  std::function<bool(const std::string& path)> make;
  int tolerance = 40;
};
std::ostream& operator<<(std::ostream& out, const OutsideFile& c) { return out << c.name; }

class ImportedOutsideFile : public ::testing::TestWithParam<OutsideFile> {};

// Each file becomes one page image, without a word, whose page and
// thumbnail show the picture.
TEST_P(ImportedOutsideFile, BecomesAPageThatShowsThePicture) {
  const OutsideFile& c = GetParam();
  testsupport::TempDir dir;
  const std::string source = dir.file(c.fileName);
  ASSERT_TRUE(c.make(source));
  const importedpages::Imported imported = importedpages::importPicture(source, dir.path() + "/書類");
  EXPECT_TRUE(imported.boxes.empty()) << imported.boxes.front();
  ASSERT_EQ(imported.registered, 1);
  ASSERT_EQ(imported.pages.size(), 1u);
  const importedpages::StoredPage& page = imported.pages[0];
  EXPECT_EQ(page.imageLevel, 1) << "a page image, not a plain document";
  expectUpright(page.page, "the stored page", c.tolerance);
  expectUprightThumbnail(page.thumbnail);
}

std::function<bool(const std::string&)> jpegWith(std::function<std::string(const std::string&)> change) {
  return [change](const std::string& path) { return testsupport::writeFile(path, change(jpegOf(uprightPicture()))); };
}
std::function<bool(const std::string&)> tiffOf(TiffKind kind) {
  return [kind](const std::string& path) { return writeTiff(path, uprightPicture(), kind); };
}

const std::string kStray("\x12\x34\x56\x78\x9A", 5);

INSTANTIATE_TEST_SUITE_P(
    ReadersRead, ImportedOutsideFile,
    ::testing::Values(
        // "Corrupt JPEG data: 5 extraneous bytes before marker ...": libjpeg
        // decodes every row and warns.
        OutsideFile{"JpegStrayBytesBeforeATableInTheHeader", "a.jpg",
                    jpegWith([](const std::string& j) { return insertedBefore(j, "\xFF\xDB", kStray); })},
        OutsideFile{"JpegStrayBytesBeforeTheScan", "a.jpg",
                    jpegWith([](const std::string& j) { return insertedBefore(j, "\xFF\xDA", kStray); })},
        OutsideFile{"JpegStrayBytesBeforeTheEnd", "a.jpg",
                    jpegWith([](const std::string& j) { return j.substr(0, j.size() - 2) + kStray + "\xFF\xD9"; })},
        OutsideFile{"GifWithoutScreenSize", "a.gif",
                    [](const std::string& path) { return writeGifWithoutScreenSize(path, uprightPicture()); }},
        OutsideFile{"TiffGrey12Bits", "a.tif", tiffOf({.samples = 1, .bits = 12})},
        OutsideFile{"TiffGrey32BitIntegers", "a.tif", tiffOf({.samples = 1, .bits = 32})},
        OutsideFile{"TiffLzwPaletteWithoutRowsPerStrip", "a.tif",
                    tiffOf({.samples = 0, .bits = 8, .compression = COMPRESSION_LZW, .rowsPerStrip = false})},
        OutsideFile{"TiffCmyk16Bits", "a.tif", tiffOf({.samples = 4, .bits = 16, .compression = COMPRESSION_LZW})},
        OutsideFile{"TiffCmykJpeg", "a.tif", tiffOf({.samples = 4, .bits = 8, .compression = COMPRESSION_JPEG})},
        OutsideFile{"BigTiff", "a.tif", tiffOf({.samples = 3, .bits = 8, .compression = COMPRESSION_LZW, .bigTiff = true})},
        // Signed samples, min-is-black: the lowest (-128) is black, the
        // highest (127) white, not wrapped round to the middle grey.
        OutsideFile{"TiffOfSignedGreySamples", "a.tif",
                    [](const std::string& path) {
                      const QImage picture = uprightPicture();
                      return greytiff::write(
                          path, {{picture.width(), picture.height(), [&](int x, int y) { return qGray(picture.pixel(x, y)); }, {}}},
                          true);
                    }},
        // The fourth byte of an uncompressed 32-bit bitmap is no alpha,
        // whatever a writer left in it: the page is not washed out.
        OutsideFile{"Bmp32WithAnUnusedFourthByte", "a.bmp",
                    [](const std::string& path) {
                      return writeBmp32(path, uprightPicture(), 40,
                                        [](int x, int y) { return static_cast<std::uint8_t>(1 + (x * 7 + y * 3) % 60); });
                    }},
        // A V5 header's alpha mask: the paper is transparent (its colour
        // black), the block and patch opaque; composed onto white.
        OutsideFile{"BmpV5WithAlpha", "a.bmp",
                    [](const std::string& path) {
                      const QImage picture = uprightPicture();
                      QImage stored = picture;
                      for (int y = 0; y < stored.height(); ++y)
                        for (int x = 0; x < stored.width(); ++x)
                          if (picture.pixel(x, y) == qRgb(255, 255, 255)) stored.setPixel(x, y, qRgb(0, 0, 0));
                      return writeBmp32(path, stored, 124, [&](int x, int y) {
                        return static_cast<std::uint8_t>(picture.pixel(x, y) == qRgb(255, 255, 255) ? 0 : 255);
                      });
                    }}),
    [](const ::testing::TestParamInfo<OutsideFile>& info) { return std::string(info.param.name); });

// A file that cannot be read is refused with a box that names it: in an
// import of many files the user learns which one it was.
TEST(ImportedOutsideFiles, ARefusedFileIsNamed) {
  testsupport::TempDir dir;
  const std::string jpeg = jpegOf(uprightPicture());
  const std::string source = dir.file("半分.jpg");
  // It ends before its scan: libjpeg gives up on it.
  ASSERT_TRUE(testsupport::writeFile(source, jpeg.substr(0, jpeg.find("\xFF\xDA"))));
  const importedpages::Imported imported = importedpages::importPicture(source, dir.path() + "/書類");
  EXPECT_NE(imported.registered, 1);
  ASSERT_FALSE(imported.boxes.empty());
  EXPECT_NE(imported.boxes.front().find("エラーが発生しました。"), std::string::npos) << imported.boxes.front();
  EXPECT_NE(imported.boxes.front().find(source), std::string::npos) << imported.boxes.front();
}

// A JPEG cut short (libjpeg: "Premature end of JPEG file") is imported as
// libjpeg delivers it, as other viewers show it: the rows before the cut as
// they are, the rest grey; a progressive one with the scans it has.
TEST(ImportedCutJpeg, IsThePageLibjpegDelivers) {
  QImage picture(240, 160, QImage::Format_RGB32);
  picture.fill(QColor(250, 250, 250));
  QPainter painter(&picture);
  painter.fillRect(10, 8, 120, 24, QColor(20, 20, 20));
  painter.fillRect(120, 100, 100, 50, QColor(40, 40, 160));
  painter.end();
  for (const bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPG");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    ASSERT_TRUE(writer.write(picture));
    testsupport::TempDir dir;
    const std::string source = dir.file("cut.jpg");
    ASSERT_TRUE(testsupport::writeFile(source, bytes.toStdString().substr(0, bytes.size() * 2 / 3)));
    const importedpages::Imported imported = importedpages::importPicture(source, dir.path() + "/書類");
    EXPECT_TRUE(imported.boxes.empty()) << imported.boxes.front();
    ASSERT_EQ(imported.registered, 1);
    ASSERT_EQ(imported.pages.size(), 1u);
    const QImage& page = imported.pages[0].page;
    ASSERT_EQ(page.size(), picture.size());
    const auto near = [&](QPoint at, int luminance, int tolerance) {
      EXPECT_NEAR(luminanceOf(page.pixel(at)), luminance, tolerance) << at.x() << "," << at.y();
    };
    near({60, 20}, 20, 24);     // the bar at the top
    near({200, 60}, 250, 24);   // paper
    if (progressive) {
      near({170, 125}, luminanceOf(qRgb(40, 40, 160)), 24);
    } else {
      near({170, 155}, 128, 4);  // past the cut: grey
    }
  }
}

// A photograph stored as the camera lay, with the Exif Orientation (JPEG,
// of whatever integer type and after whatever segment) or the Orientation
// tag (TIFF) saying how it stands: the stored page and the board's
// thumbnail stand upright, and other programs show the stored file upright
// too, whether the import stored it anew (as JPEG, the default) or as it
// came: no tag is left that the stored pixels contradict.
TEST(ImportedOrientation, PagesStandAsTheirTagSays) {
  using Writer = std::function<bool(const std::string& path, const QImage& stored, int orientation)>;
  const Writer exifShort = [](const std::string& path, const QImage& stored, int orientation) {
    return testsupport::writeFile(path, jpegOf(stored).insert(2, exifOrientation(orientation)));
  };
  // Photographs as some programs write them: the Orientation a signed LONG,
  // the Exif block after a comment.
  const Writer commentThenExifSignedLong = [](const std::string& path, const QImage& stored, int orientation) {
    return testsupport::writeFile(
        path, jpegOf(stored).insert(2, segment('\xFE', "made by a camera") + exifOrientation(orientation, 9)));
  };
  const Writer exifLong = [](const std::string& path, const QImage& stored, int orientation) {
    return testsupport::writeFile(path, jpegOf(stored).insert(2, exifOrientation(orientation, 4)));
  };
  const Writer tiff = [](const std::string& path, const QImage& stored, int orientation) {
    return writeTiff(path, stored, {.samples = 3, .bits = 8, .orientation = orientation});
  };
  const struct {
    const char* name;
    const char* fileName;
    Writer write;
    bool kept;  // stored as it came (a setting that keeps colour pictures as they are)
    std::vector<int> orientations;
  } cases[] = {
      {"JPEG, Exif SHORT", "photo.jpg", exifShort, false, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"TIFF", "photo.tif", tiff, false, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"JPEG, a comment, then Exif SLONG", "photo.jpg", commentThenExifSignedLong, false, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"JPEG, Exif LONG", "photo.jpg", exifLong, false, {3, 6}},
      {"JPEG, a comment, then Exif SLONG, kept", "photo.jpg", commentThenExifSignedLong, true, {2, 6, 7}},
      {"TIFF, kept", "photo.tif", tiff, true, {3, 5}},
  };
  KankyoSettings keepColour;
  keepColour.KankyoAutoCmp4 = 0;
  for (const auto& c : cases) {
    for (const int orientation : c.orientations) {
      SCOPED_TRACE(std::string(c.name) + ", orientation " + std::to_string(orientation));
      testsupport::TempDir dir;
      const std::string path = dir.file(c.fileName);
      ASSERT_TRUE(c.write(path, storedFor(uprightPicture(), orientation), orientation));
      const importedpages::Imported imported =
          importedpages::importPicture(path, dir.path() + "/書類", c.kept ? keepColour : KankyoSettings{});
      EXPECT_TRUE(imported.boxes.empty()) << imported.boxes.front();
      ASSERT_EQ(imported.pages.size(), 1u);
      expectUpright(imported.pages[0].page, "the stored page");
      expectUprightThumbnail(imported.pages[0].thumbnail);
      expectUpright(shownByOthers(imported.pages[0].file), "the stored file as other programs show it");
      EXPECT_EQ(testsupport::readFile(imported.pages[0].file) == testsupport::readFile(path), c.kept);
    }
  }
}

// Pages that must show their picture pixel for pixel.
int pixelsNotOf(const QImage& picture, const QImage& page) {
  if (page.size() != picture.size()) return picture.width() * picture.height() + 1;
  int wrong = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) wrong += page.pixel(x, y) != picture.pixel(x, y);
  return wrong;
}

// 8-bit RLE bitmaps as ImageMagick writes them, of widths that are and are
// not multiples of four, and with runs that carry pixels past the row's end
// (a 128-pixel row overflowing, as public test files hold it): each is
// imported as the picture it holds, what lies past the row left out, as
// other readers clip it.
TEST(ImportedRleBitmap, RunsPastThePicturesEdgeAreLeftOut) {
  for (const auto& [width, overflow] : {std::pair{150, 0}, {153, 0}, {240, 0}, {128, 40}, {37, 9}}) {
    SCOPED_TRACE(std::to_string(width) + " overflowing by " + std::to_string(overflow));
    QImage picture(width, 24, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.fillRect(width - 20, 4, 20, 8, Qt::black);     // black to the right edge
    painter.fillRect(3, 14, width / 2, 6, QColor(200, 40, 40));
    painter.end();
    testsupport::TempDir dir;
    const std::string source = dir.file("rle.bmp");
    ASSERT_TRUE(outsidepictures::writeRle8(source, picture, overflow));
    const importedpages::Imported imported = importedpages::importPicture(source, dir.path() + "/書類");
    EXPECT_TRUE(imported.boxes.empty()) << imported.boxes.front();
    ASSERT_EQ(imported.pages.size(), 1u);
    EXPECT_EQ(pixelsNotOf(picture, imported.pages[0].page), 0);
  }
}

// GIFs whose LZW codes start wider than their palette needs: a minimum code
// size of 9 to 11 is outside the format's rule, but other readers take it,
// and so is each imported, as the picture ImageMagick reads from it. The
// picture has enough pixels to fill the code table and clear it again.
TEST(ImportedGif, CodesWiderThanThePaletteNeedsAreRead) {
  QImage picture(160, 120, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const int level = (x * 3 + y * 5 + (x * y) % 7) % 200;
      picture.setPixel(x, y, qRgb(level, 255 - level, (level * 7) % 256));
    }
  for (const int codeSize : {8, 9, 11}) {
    SCOPED_TRACE(codeSize);
    testsupport::TempDir dir;
    const std::string source = dir.file("wide.gif");
    ASSERT_TRUE(testsupport::writeFile(source, outsidepictures::gifOf(picture, codeSize)));
    const std::string asOthersRead = dir.file("others.png");
    ASSERT_TRUE(imagingtest::convert("'" + source + "'", asOthersRead));
    EXPECT_EQ(pixelsNotOf(picture, QImage(QString::fromStdString(asOthersRead)).convertToFormat(QImage::Format_RGB32)),
              0)
        << "the file is the picture as ImageMagick reads it";
    const importedpages::Imported imported = importedpages::importPicture(source, dir.path() + "/書類");
    EXPECT_TRUE(imported.boxes.empty()) << imported.boxes.front();
    ASSERT_EQ(imported.pages.size(), 1u);
    EXPECT_EQ(imported.pages[0].imageLevel, 1);
    EXPECT_EQ(pixelsNotOf(picture, imported.pages[0].page), 0);
  }
}

// A TIFF of signed grey samples is shown with its lowest sample black and
// its highest white (the table above); kept as it came, its bytes would
// show as unsigned ones in every other program, its dark half bright. It is
// filed as it is shown, also where the settings keep grey pictures as they
// come.
TEST(ImportedSignedTiff, IsFiledAsItIsShown) {
  testsupport::TempDir dir;
  const std::string source = dir.file("signed.tif");
  const QImage picture = uprightPicture();
  ASSERT_TRUE(greytiff::write(
      source, {{picture.width(), picture.height(), [&](int x, int y) { return qGray(picture.pixel(x, y)); }, {}}}, true));
  KankyoSettings keepGrey;
  keepGrey.KankyoAutoCmp2 = 0;
  const importedpages::Imported imported = importedpages::importPicture(source, dir.path() + "/書類", keepGrey);
  EXPECT_TRUE(imported.boxes.empty()) << imported.boxes.front();
  ASSERT_EQ(imported.pages.size(), 1u);
  expectUpright(imported.pages[0].page, "the stored page");
  expectUpright(shownByOthers(imported.pages[0].file), "the stored file as other programs show it");
}

// A TIFF of two pages of grey levels with an alpha sample (ExtraSamples 2)
// is imported as two page images, each composed onto white paper as
// ImageMagick flattens it.
TEST(ImportedGreyAlphaTiff, EachPageIsFlattenedAsOtherReadersShowIt) {
  testsupport::TempDir dir;
  const std::string source = dir.file("greyalpha.tif");
  const auto ramp = [](int x, int y) { return (x * 5 + y) % 256; };
  ASSERT_TRUE(greytiff::write(source, {{48, 32, ramp, [](int x, int) { return x < 24 ? 255 : 96; }},
                                       {48, 32, ramp, [](int, int y) { return y * 8; }}}));
  const importedpages::Imported imported = importedpages::importPicture(source, dir.path() + "/書類");
  EXPECT_TRUE(imported.boxes.empty()) << imported.boxes.front();
  ASSERT_EQ(imported.pages.size(), 2u);
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(page + 1);
    const std::string flattened = dir.file("flattened" + std::to_string(page) + ".png");
    ASSERT_TRUE(imagingtest::convert("'" + source + "[" + std::to_string(page) + "]' -background white -flatten",
                                     flattened));
    const QImage others = QImage(QString::fromStdString(flattened)).convertToFormat(QImage::Format_RGB32);
    const QImage& shown = imported.pages[static_cast<std::size_t>(page)].page;
    EXPECT_EQ(imported.pages[static_cast<std::size_t>(page)].imageLevel, 1);
    ASSERT_EQ(shown.size(), others.size());
    int worst = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) worst = std::max(worst, std::abs(qGray(shown.pixel(x, y)) - qGray(others.pixel(x, y))));
    EXPECT_LE(worst, 8) << "grey pages are stored as JPEG: " << imported.pages[static_cast<std::size_t>(page)].file;
  }
}

// A page of one colour, other than white, has its thumbnail, of that colour.
TEST(ImportedOneColour, APageOfOneColourHasItsThumbnail) {
  struct Plain {
    const char* name;
    QColor colour;
    const char* format;
  };
  for (const Plain& c : {Plain{"red.png", QColor(200, 30, 30), "PNG"}, Plain{"green.jpg", QColor(40, 160, 60), "JPG"},
                         Plain{"grey.bmp", QColor(128, 128, 128), "BMP"}, Plain{"black.png", QColor(0, 0, 0), "PNG"}}) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    QImage page(120, 90, QImage::Format_RGB32);
    page.fill(c.colour);
    const std::string source = dir.file(c.name);
    ASSERT_TRUE(page.save(QString::fromStdString(source), c.format));
    const importedpages::Imported imported = importedpages::importPicture(source, dir.path() + "/書類");
    ASSERT_EQ(imported.pages.size(), 1u);
    const QImage& thumb = imported.pages[0].thumbnail;
    ASSERT_FALSE(thumb.isNull());
    const QColor shown = thumb.pixelColor(thumb.width() / 2, thumb.height() / 2);
    EXPECT_NEAR(shown.red(), c.colour.red(), 12);
    EXPECT_NEAR(shown.green(), c.colour.green(), 12);
    EXPECT_NEAR(shown.blue(), c.colour.blue(), 12);
  }
}

}  // namespace
