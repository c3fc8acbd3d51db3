// Pictures with a colour palette, imported as the import command and a drop
// import them (ImportFileLoop with the frame's settings): the page
// stored in the folder, as the viewer loads it, must show the source's
// picture. Palette PNG files of 1, 2, 4 and 8 bits, with grey and colour
// entries and with transparency, are written here with libpng, so that the
// bit depth, the palette and its transparency are exactly what is named.

#include "document/fd3_doc.h"
#include "document/image_engine.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "document/import_loop.h"
#include "dialogs/progress_dialogs.h"
#include "document/kankyo_settings.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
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
  // Stored in black and white: the entries that must come out black (the
  // others white). Empty: the colours are kept, within `tolerance`.
  std::set<int> inkEntries;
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
      if (!c.inkEntries.empty()) {
        right = (shown & 0xFFFFFF) == (c.inkEntries.count(entry) ? 0x000000u : 0xFFFFFFu);
      } else {
        right = channelDistance(shown, onWhite(c.palette[static_cast<std::size_t>(entry)])) <= c.tolerance;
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
        // Two colours in black and white: the darker one is the ink.
        PaletteCase{"OneBitRedRectangleOnBlue", 300, 200, 1, {kRed, kBlue}, rectangle(60, 40, 240, 160, 0, 1), {1}},
        PaletteCase{"OneBitBlackOnWhite", 64, 48, 1, {qRgb(255, 255, 255), qRgb(0, 0, 0)},
                    rectangle(8, 8, 40, 30, 1, 0), {1}},
        PaletteCase{"OneBitWhiteOnBlack", 64, 48, 1, {qRgb(0, 0, 0), qRgb(255, 255, 255)},
                    rectangle(8, 8, 40, 30, 1, 0), {0}},
        PaletteCase{"OneBitTwoLightColours", 64, 48, 1, {qRgb(250, 240, 120), qRgb(180, 230, 250)},
                    rectangle(8, 8, 40, 30, 1, 0), {1}},
        // Black and white kept as PNG: a 1-bit palette keeps its colours.
        PaletteCase{"OneBitRedRectangleOnBlueAsPng", 300, 200, 1, {kRed, kBlue}, rectangle(60, 40, 240, 160, 0, 1),
                    {}, 0, 3},
        // A picture of one colour is a filled shape, not blank paper.
        PaletteCase{"OneBitOneYellowEntry", 32, 32, 1, {qRgb(255, 255, 0)}, [](int, int) { return 0; }, {0}},
        PaletteCase{"OneBitOneWhiteEntry", 32, 32, 1, {qRgb(255, 255, 255)}, [](int, int) { return 0; }, {}},
        // What is transparent is paper.
        PaletteCase{"OneBitDarkRedOnTransparent", 64, 48, 1, {qRgba(0, 0, 0, 0), qRgb(150, 0, 0)},
                    rectangle(8, 8, 40, 30, 1, 0), {1}},
        PaletteCase{"OneBitYellowOnTransparent", 64, 48, 1, {qRgba(0, 0, 0, 0), qRgb(255, 255, 0)},
                    rectangle(8, 8, 40, 30, 1, 0), {1}},
        // Palettes of 2 to 8 bits keep their colours.
        // Two bits are no depth a PNG is kept in: full colour (JPEG by default).
        PaletteCase{"TwoBitsFourColours", 64, 48, 2, {kRed, qRgb(20, 160, 40), kBlue, qRgb(255, 255, 255)},
                    stripes(4, 8), {}, 4},
        PaletteCase{"TwoBitsWithATransparentEntry", 64, 48, 2, {kRed, qRgba(0, 0, 0, 0), kBlue, qRgba(20, 160, 40, 128)},
                    stripes(4, 8), {}, 4},
        PaletteCase{"FourBitsSixteenGreys", 96, 40, 4, greys(16), stripes(16, 6), {}},
        PaletteCase{"FourBitsTenColours", 96, 40, 4, colourRamp(10), stripes(10, 6), {}},
        PaletteCase{"EightBitsColours", 200, 40, 8, colourRamp(200), stripes(200, 1), {}},
        PaletteCase{"EightBitsColoursWithTransparency", 120, 40, 8,
                    [] {
                      std::vector<QRgb> p = colourRamp(40);
                      p[3] = qRgba(0, 0, 0, 0);
                      p[7] = qRgba(200, 20, 20, 100);
                      return p;
                    }(),
                    stripes(40, 3), {}, 1},
        // 256 greys are a grey picture, stored as one (JPEG by default).
        PaletteCase{"EightBitsGreys", 256, 40, 8, greys(256), [](int x, int) { return x; }, {}, 8}),
    [](const ::testing::TestParamInfo<PaletteCase>& info) { return std::string(info.param.name); });

}  // namespace
