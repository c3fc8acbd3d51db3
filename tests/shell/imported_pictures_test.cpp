// Pictures with a colour palette, imported as the import command and a drop
// import them (ImportFileLoop with the frame's settings): the page
// stored in the folder, as the viewer loads it, must show the source's
// picture, in black and white its light and dark. Palette PNG files of 1,
// 2, 4 and 8 bits, with grey and colour entries and with transparency, are
// written here with libpng, 1-bit palette bitmaps by hand and pages of TIFF
// files with libtiff, so that the bit depth, the palette and its
// transparency are exactly what is named.

#include "document/fd3_doc.h"
#include "document/image_engine.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "document/import_loop.h"
#include "dialogs/progress_dialogs.h"
#include "document/kankyo_settings.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/shell/imported_pages.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Writes a palette PNG of `bitDepth` bits whose pixel (x, y) is entry
// index(x, y); entries with an alpha below 255 go into the tRNS chunk.
bool writePalettePng(const std::string& path, int width, int height, int bitDepth, const std::vector<QRgb>& palette,
                     const std::function<int(int, int)>& index) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colours;
  std::vector<png_byte> alphas;
  bool transparent = false;
  for (QRgb c : palette) {
    colours.push_back(png_color{static_cast<png_byte>(qRed(c)), static_cast<png_byte>(qGreen(c)),
                                static_cast<png_byte>(qBlue(c))});
    alphas.push_back(static_cast<png_byte>(qAlpha(c)));
    transparent = transparent || qAlpha(c) != 255;
  }
  png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  if (transparent) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<std::size_t>((width * bitDepth + 7) / 8));
  for (int y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < width; ++x) {
      const int bit = x * bitDepth;
      row[static_cast<std::size_t>(bit / 8)] |= static_cast<png_byte>(index(x, y) << (8 - bitDepth - bit % 8));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

// An entry as it shows on paper: composed onto white by its opacity.
QRgb onWhite(QRgb c) {
  const int a = qAlpha(c);
  auto mix = [a](int v) { return (v * a + 255 * (255 - a) + 127) / 255; };
  return qRgb(mix(qRed(c)), mix(qGreen(c)), mix(qBlue(c)));
}

int channelDistance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

struct PaletteCase {
  const char* name;
  int width;
  int height;
  int bitDepth;
  std::vector<QRgb> palette;
  std::function<int(int, int)> index;
  // Stored in black and white: each entry comes out black when it is dark
  // (its luminance on white paper below half), else white. Otherwise the
  // colours are kept, within `tolerance`.
  bool blackAndWhite = false;
  int tolerance = 0;
  int blackWhiteSetting = KankyoSettings{}.KankyoAutoCmp1;
};

std::ostream& operator<<(std::ostream& out, const PaletteCase& c) { return out << c.name; }

const QRgb kRed = qRgb(230, 30, 30);
const QRgb kBlue = qRgb(30, 40, 200);

std::vector<QRgb> greys(int count) {
  std::vector<QRgb> out;
  for (int i = 0; i < count; ++i) out.push_back(qRgb(i * 255 / (count - 1), i * 255 / (count - 1), i * 255 / (count - 1)));
  return out;
}
std::vector<QRgb> colourRamp(int count) {
  std::vector<QRgb> out;
  for (int i = 0; i < count; ++i) out.push_back(qRgb((i * 37) % 256, (i * 91 + 40) % 256, 255 - i));
  return out;
}
// A rectangle of entry `inside` on entry `outside`.
std::function<int(int, int)> rectangle(int x0, int y0, int x1, int y1, int inside, int outside) {
  return [=](int x, int y) { return x >= x0 && x < x1 && y >= y0 && y < y1 ? inside : outside; };
}
std::function<int(int, int)> stripes(int entries, int width) {
  return [=](int x, int) { return (x / width) % entries; };
}

class ImportedPalettePicture : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(ImportedPalettePicture, TheStoredPageShowsTheSourcePicture) {
  const PaletteCase& c = GetParam();
  ASSERT_TRUE(platform::ensureProgramFolder());
  platform::RecordingUserInteraction boxes;
  testsupport::TempDir dir;
  const std::string folder = dir.path() + "/書類";
  cataloguetest::makeCatalogueFolder(folder);
  const std::string source = dir.file("図.png");
  ASSERT_TRUE(writePalettePng(source, c.width, c.height, c.bitDepth, c.palette, c.index));
  CFD3Doc doc;
  KankyoSettings settings;
  settings.KankyoAutoCmp1 = c.blackWhiteSetting;
  doc.SetImportSettings(ImportSettingsOf(settings));
  QWidget window;
  ASSERT_EQ(ImportFileLoop(doc, folder, {{source, std::nullopt}}, ImportDisplayOn(&window)), 1);
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();

  const QStringList stored = QDir(QString::fromStdString(folder)).entryList({QStringLiteral("図.*")}, QDir::Files);
  ASSERT_EQ(stored.size(), 1);
  ImageEngine engine;
  ASSERT_EQ(engine.LoadFile(folder + "/" + stored[0].toStdString(), 0, 1, 1), 0);
  const QImage page = engine.heldImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(page.size(), QSize(c.width, c.height));
  int wrong = 0;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const int entry = c.index(x, y);
      const QRgb shown = page.pixel(x, y);
      bool right = false;
      const QRgb onPaper = onWhite(c.palette[static_cast<std::size_t>(entry)]);
      if (c.blackAndWhite) {
        right = (shown & 0xFFFFFF) == (importedpages::luminanceOf(onPaper) < 128 ? 0x000000u : 0xFFFFFFu);
      } else {
        right = channelDistance(shown, onPaper) <= c.tolerance;
      }
      if (!right && wrong++ == 0)
        ADD_FAILURE() << stored[0].toStdString() << ": first wrong pixel at " << x << "," << y << " shows "
                      << std::hex << (shown & 0xFFFFFF) << " for entry " << std::dec << entry;
    }
  }
  EXPECT_EQ(wrong, 0) << stored[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    PaletteImages, ImportedPalettePicture,
    ::testing::Values(
        // Two colours in black and white: dark entries black, light ones white,
        // whatever their order.
        PaletteCase{"OneBitRedRectangleOnBlue", 300, 200, 1, {kRed, kBlue}, rectangle(60, 40, 240, 160, 0, 1), true},
        PaletteCase{"OneBitBlackOnWhite", 64, 48, 1, {qRgb(255, 255, 255), qRgb(0, 0, 0)},
                    rectangle(8, 8, 40, 30, 1, 0), true},
        PaletteCase{"OneBitWhiteOnBlack", 64, 48, 1, {qRgb(0, 0, 0), qRgb(255, 255, 255)},
                    rectangle(8, 8, 40, 30, 1, 0), true},
        PaletteCase{"OneBitTwoLightColours", 64, 48, 1, {qRgb(250, 240, 120), qRgb(180, 230, 250)},
                    rectangle(8, 8, 40, 30, 1, 0), true},
        PaletteCase{"OneBitYellowFirstAndBlueCheckerboard", 32, 32, 1, {qRgb(238, 255, 34), qRgb(34, 34, 255)},
                    [](int x, int y) { return ((x / 4) + (y / 4)) % 2; }, true},
        PaletteCase{"OneBitBlueFirstAndYellowCheckerboard", 32, 32, 1, {qRgb(34, 34, 255), qRgb(238, 255, 34)},
                    [](int x, int y) { return ((x / 4) + (y / 4)) % 2; }, true},
        PaletteCase{"OneBitGreenLettersOnDarkBlue", 64, 48, 1, {qRgb(0, 0, 128), qRgb(0, 224, 0)},
                    rectangle(8, 8, 40, 30, 1, 0), true},
        // Black and white kept as PNG: a 1-bit palette keeps its colours.
        PaletteCase{"OneBitRedRectangleOnBlueAsPng", 300, 200, 1, {kRed, kBlue}, rectangle(60, 40, 240, 160, 0, 1),
                    false, 0, 3},
        // A picture of one colour is as light or dark as that colour.
        PaletteCase{"OneBitOneYellowEntry", 32, 32, 1, {qRgb(255, 255, 0)}, [](int, int) { return 0; }, true},
        PaletteCase{"OneBitOneDarkRedEntry", 32, 32, 1, {qRgb(140, 0, 0)}, [](int, int) { return 0; }, true},
        PaletteCase{"OneBitOneWhiteEntry", 32, 32, 1, {qRgb(255, 255, 255)}, [](int, int) { return 0; }, true},
        PaletteCase{"TwoByTwoAllCyan", 2, 2, 1, {qRgb(0, 255, 255), qRgb(0, 0, 0)}, [](int, int) { return 0; }, true},
        PaletteCase{"TwoByTwoAllCyanAlone", 2, 2, 1, {qRgb(0, 255, 255)}, [](int, int) { return 0; }, true},
        // What is transparent is paper.
        PaletteCase{"OneBitDarkRedOnTransparent", 64, 48, 1, {qRgba(0, 0, 0, 0), qRgb(150, 0, 0)},
                    rectangle(8, 8, 40, 30, 1, 0), true},
        PaletteCase{"OneBitYellowOnTransparent", 64, 48, 1, {qRgba(0, 0, 0, 0), qRgb(255, 255, 0)},
                    rectangle(8, 8, 40, 30, 1, 0), true},
        // Palettes of 2 to 8 bits keep their colours.
        // Two bits are no depth a PNG is kept in: full colour (JPEG by default).
        PaletteCase{"TwoBitsFourColours", 64, 48, 2, {kRed, qRgb(20, 160, 40), kBlue, qRgb(255, 255, 255)},
                    stripes(4, 8), false, 4},
        PaletteCase{"TwoBitsWithATransparentEntry", 64, 48, 2, {kRed, qRgba(0, 0, 0, 0), kBlue, qRgba(20, 160, 40, 128)},
                    stripes(4, 8), false, 4},
        PaletteCase{"FourBitsSixteenGreys", 96, 40, 4, greys(16), stripes(16, 6)},
        PaletteCase{"FourBitsTenColours", 96, 40, 4, colourRamp(10), stripes(10, 6)},
        PaletteCase{"EightBitsColours", 200, 40, 8, colourRamp(200), stripes(200, 1)},
        PaletteCase{"EightBitsColoursWithTransparency", 120, 40, 8,
                    [] {
                      std::vector<QRgb> p = colourRamp(40);
                      p[3] = qRgba(0, 0, 0, 0);
                      p[7] = qRgba(200, 20, 20, 100);
                      return p;
                    }(),
                    stripes(40, 3), false, 1},
        // 256 greys are a grey picture, stored as one (JPEG by default).
        PaletteCase{"EightBitsGreys", 256, 40, 8, greys(256), [](int x, int) { return x; }, false, 8}),
    [](const ::testing::TestParamInfo<PaletteCase>& info) { return std::string(info.param.name); });

// The picture a palette and its indices show.
QImage paletteImage(int width, int height, const std::vector<QRgb>& palette, const std::function<int(int, int)>& index) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, palette[static_cast<std::size_t>(index(x, y))]);
  return image;
}

// A 1-bit bitmap with a palette of two colours, rows bottom-up.
std::string paletteBmp(int width, int height, QRgb entry0, QRgb entry1, const std::function<int(int, int)>& index) {
  const int stride = ((width + 31) / 32) * 4;
  std::string bytes(62 + static_cast<std::size_t>(stride) * height, '\0');
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(2, static_cast<std::uint32_t>(bytes.size()));
  put32(10, 62);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  bytes[26] = 1;   // planes
  bytes[28] = 1;   // bits
  put32(38, 3780);  // 96 dpi
  put32(42, 3780);
  put32(46, 2);
  for (int i = 0; i < 2; ++i) {
    const QRgb c = i == 0 ? entry0 : entry1;
    bytes[54 + 4 * i] = static_cast<char>(qBlue(c));
    bytes[55 + 4 * i] = static_cast<char>(qGreen(c));
    bytes[56 + 4 * i] = static_cast<char>(qRed(c));
  }
  for (int y = 0; y < height; ++y) {
    const std::size_t row = 62 + static_cast<std::size_t>(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x)
      if (index(x, y) == 1) bytes[row + x / 8] = static_cast<char>(bytes[row + x / 8] | (0x80 >> (x % 8)));
  }
  return bytes;
}

// A page of a TIFF file: 1-bit with a palette of two colours (LZW; white
// and black make a Group 4 fax page), or 8-bit grey levels (when `palette`
// is empty), `value` giving the index or level.
struct TiffPage {
  int width;
  int height;
  std::vector<QRgb> palette;
  std::function<int(int, int)> value;
};

bool writeTiffPages(const std::string& path, const std::vector<TiffPage>& pages) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  bool ok = true;
  for (std::size_t p = 0; p < pages.size() && ok; ++p) {
    const TiffPage& page = pages[p];
    const bool bilevel = !page.palette.empty();
    const bool fax = page.palette == std::vector<QRgb>{qRgb(255, 255, 255), qRgb(0, 0, 0)};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, fax ? COMPRESSION_CCITTFAX4 : bilevel ? COMPRESSION_LZW : COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                 fax ? PHOTOMETRIC_MINISWHITE : bilevel ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page.height);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<int>(p), static_cast<int>(pages.size()));
    std::vector<std::uint16_t> r(2), g(2), b(2);
    if (bilevel && !fax) {
      for (std::size_t i = 0; i < 2; ++i) {
        const QRgb c = page.palette[std::min(i, page.palette.size() - 1)];
        r[i] = static_cast<std::uint16_t>(qRed(c) * 257);
        g[i] = static_cast<std::uint16_t>(qGreen(c) * 257);
        b[i] = static_cast<std::uint16_t>(qBlue(c) * 257);
      }
      TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    }
    std::vector<unsigned char> row(static_cast<std::size_t>(page.width));
    for (int y = 0; y < page.height && ok; ++y) {
      std::fill(row.begin(), row.end(), 0);
      for (int x = 0; x < page.width; ++x) {
        const int v = page.value(x, y);
        if (!bilevel) row[static_cast<std::size_t>(x)] = static_cast<unsigned char>(v);
        else if (v == 1) row[static_cast<std::size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
      }
      ok = TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), 0) >= 0;
    }
    ok = ok && TIFFWriteDirectory(tif) == 1;
  }
  TIFFClose(tif);
  return ok;
}

// Letters of one colour on a ground of another: a bar and a ring.
std::function<int(int, int)> letters() {
  return [](int x, int y) {
    const int dx = x - 70, dy = y - 30;
    return (x >= 10 && x < 40 && y >= 10 && y < 50) || (dx * dx + dy * dy <= 400 && dx * dx + dy * dy >= 100) ? 1 : 0;
  };
}

// A 1-bit bitmap of green letters on dark blue, the palette in either
// order: stored in black and white, the letters are white on black, as
// light and dark as they show on the board's thumbnail.
TEST(ImportedPaletteBitmap, BlackAndWhiteFollowTheLuminanceOfEachEntry) {
  const QRgb green = qRgb(0, 255, 0), darkBlue = qRgb(0, 0, 128);
  for (const bool greenFirst : {true, false}) {
    SCOPED_TRACE(greenFirst ? "green first" : "dark blue first");
    testsupport::TempDir dir;
    const auto index = [&](int x, int y) { return letters()(x, y) == 1 ? (greenFirst ? 0 : 1) : (greenFirst ? 1 : 0); };
    const QRgb entry0 = greenFirst ? green : darkBlue, entry1 = greenFirst ? darkBlue : green;
    const std::string source = dir.file("pal1bg.bmp");
    ASSERT_TRUE(testsupport::writeFile(source, paletteBmp(100, 60, entry0, entry1, index)));
    const importedpages::Imported imported = importedpages::importPicture(source, dir.path() + "/書類");
    ASSERT_EQ(imported.registered, 1);
    EXPECT_TRUE(imported.boxes.empty()) << imported.boxes.front();
    ASSERT_EQ(imported.pages.size(), 1u);
    const importedpages::StoredPage& page = imported.pages[0];
    EXPECT_EQ(page.bits, 1);
    std::string first;
    EXPECT_EQ(importedpages::pixelsAgainstLuminance(paletteImage(100, 60, {entry0, entry1}, index), page.page, &first), 0)
        << first;
    // The board's thumbnail is light where the page is white and dark where it is black.
    ASSERT_FALSE(page.thumbnail.isNull());
    const QImage& thumb = page.thumbnail;
    const QRgb bar = thumb.pixel(thumb.width() * 25 / 100, thumb.height() / 2);
    const QRgb ground = thumb.pixel(thumb.width() * 95 / 100, thumb.height() * 5 / 60);
    EXPECT_GE(importedpages::luminanceOf(bar), 128) << "the green bar";
    EXPECT_LT(importedpages::luminanceOf(ground), 128) << "the dark blue ground";
    EXPECT_EQ(page.page.pixel(25, 30) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(page.page.pixel(95, 5) & 0xFFFFFF, 0x000000u);
  }
}

// A multi-page TIFF of 1-bit palette pages (colour, black) filled with the
// colour: each page is as light or dark as its colour, never blank white
// for a dark one nor black for a light one.
TEST(ImportedPaletteTiff, EachPageIsAsLightOrDarkAsItsColour) {
  const std::vector<QRgb> colours = {qRgb(255, 0, 0), qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(0, 0, 160),
                                     qRgb(210, 210, 210), qRgb(0, 128, 0)};
  std::vector<TiffPage> pages;
  for (QRgb c : colours) pages.push_back({40, 30, {c, qRgb(0, 0, 0)}, [](int, int) { return 0; }});
  testsupport::TempDir dir;
  const std::string source = dir.file("colours.tif");
  ASSERT_TRUE(writeTiffPages(source, pages));
  const importedpages::Imported imported = importedpages::importPicture(source, dir.path() + "/書類");
  ASSERT_EQ(imported.registered, 1);
  EXPECT_TRUE(imported.boxes.empty()) << imported.boxes.front();
  ASSERT_EQ(imported.pages.size(), colours.size());
  for (std::size_t p = 0; p < colours.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1) + " " + QColor(colours[p]).name().toStdString());
    std::string first;
    EXPECT_EQ(importedpages::pixelsAgainstLuminance(paletteImage(40, 30, {colours[p]}, [](int, int) { return 0; }),
                                                    imported.pages[p].page, &first),
              0)
        << first;
  }
}

// Page 1 a 1-bit fax page, page 2 a grey picture (a disc shading from black
// to white): each page is stored in the form of its own depth, so the
// grey picture keeps its levels instead of becoming a black disc.
TEST(ImportedMixedTiff, EachPageIsStoredInItsOwnDepth) {
  const auto shade = [](int x, int y) {
    const int dx = x - 40, dy = y - 30;
    return dx * dx + dy * dy <= 25 * 25 ? std::min(255, x * 3) : 255;
  };
  testsupport::TempDir dir;
  const std::string source = dir.file("mixed.tif");
  ASSERT_TRUE(writeTiffPages(source, {{80, 60, {qRgb(255, 255, 255), qRgb(0, 0, 0)}, letters()}, {80, 60, {}, shade}}));
  const importedpages::Imported imported = importedpages::importPicture(source, dir.path() + "/書類");
  ASSERT_EQ(imported.registered, 1);
  ASSERT_EQ(imported.pages.size(), 2u);
  EXPECT_EQ(imported.pages[0].bits, 1);
  EXPECT_EQ(imported.pages[1].bits, 8);
  const QImage& grey = imported.pages[1].page;
  ASSERT_EQ(grey.size(), QSize(80, 60));
  int worst = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) worst = std::max(worst, std::abs(qGray(grey.pixel(x, y)) - shade(x, y)));
  EXPECT_LE(worst, 24) << "the grey levels are kept (within the JPEG it is stored in)";
}

}  // namespace
