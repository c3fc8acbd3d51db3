// The image engine's operations on files written by other programs.

#include "document/image_engine.h"

#include "platform/global_memory.h"
#include "platform/imaging/image.h"
#include "tests/support/imaging_fixtures.h"
#include "tests/support/test_env.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace img = platform::imaging;
using imagingtest::convert;
using imagingtest::identify;
using imagingtest::run;

namespace {

// One row of the examine table: convert writes the file from args, the then command may rework it,
// and the remaining numbers are what the engine must report for page 1. Rows are filled by
// position, so a member added anywhere but at the end shifts the values of the existing rows.
struct ExamineCase {
  const char* name;
  const char* file;      // output name, with an ImageMagick format prefix where needed
  std::string args;      // convert arguments
  // Every %f becomes the plain path. A command that writes a second file has to move it back onto
  // %f, because the test goes on to examine that one path.
  const char* then;      // a further command on the file (%f), or nullptr
  int format;
  int width;
  int height;
  int bits;
  // Compared with both the horizontal and the vertical resolution. Rows that give convert no
  // density expect 150 here, those with kDpi200 expect 200.
  int dpi;
  int pages;
};

std::ostream& operator<<(std::ostream& os, const ExamineCase& c) { return os << c.name; }

class ExamineTest : public ::testing::TestWithParam<ExamineCase> {};

// Builds the file, examines it, then loads it with the same engine, so that what examining reports
// and what loading holds are checked against one set of numbers.
TEST_P(ExamineTest, ReportsFormatSizeDepthResolutionAndPages) {
  const ExamineCase& c = GetParam();
  testsupport::TempDir dir;
  std::string file = c.file;
  // "BMP3:a.bmp" is split at the colon: the engine is given <dir>/a.bmp, while convert is given
  // BMP3:<dir>/a.bmp. Without a colon the whole string is the file name and the prefix stays
  // empty, so ImageMagick goes by the extension.
  std::string path = dir.file(file.substr(file.find(':') == std::string::npos ? 0 : file.find(':') + 1));
  std::string prefix = file.find(':') == std::string::npos ? "" : file.substr(0, file.find(':') + 1);
  ASSERT_TRUE(convert(c.args, prefix + path));
  if (c.then != nullptr) {
    std::string command = c.then;
    // Replaces the first %f until none is left; the tiffcp commands take four rounds. The loop
    // ends only because the path put in does not itself contain %f.
    for (std::size_t at; (at = command.find("%f")) != std::string::npos;) command.replace(at, 2, path);
    ASSERT_TRUE(run(command));
  }
  ImageEngine engine;
  // The getters below report what this call found, so a failure stops the test here instead of
  // comparing values that were never filled in.
  ASSERT_EQ(engine.GetFileInfo(path, 1, 0), 0);
  EXPECT_EQ(engine.GetInfoFormat(), c.format);
  EXPECT_EQ(engine.GetInfoWidth(), c.width);
  EXPECT_EQ(engine.GetInfoHeight(), c.height);
  EXPECT_EQ(engine.GetBitsPerPixel(), c.bits);
  EXPECT_EQ(engine.GetXResolution(), c.dpi);
  EXPECT_EQ(engine.GetYResolution(), c.dpi);
  EXPECT_EQ(engine.GetInfoPageCount(), c.pages);

  // The file also loads, with the same size.
  ASSERT_EQ(engine.LoadFile(path, 0, 1, 1), 0);
  // The GetImage getters speak of the held image, the GetInfo getters above of the examined file;
  // both must give the row's size.
  EXPECT_EQ(engine.GetImageWidth(), c.width);
  EXPECT_EQ(engine.GetImageHeight(), c.height);
  EXPECT_FALSE(engine.heldImage().isNull());
}

// The 120 x 80 drawn here is the size most rows below expect; a change of it has to be carried
// into their width and height.
const std::string kColour = imagingtest::colourPicture(120, 80);
const std::string kBilevel = imagingtest::bilevelPicture(120, 80) + " -type bilevel";
// The leading space lets this be appended straight to other arguments. The unit is named so that
// 200 means dots per inch, which is how the tests compare it.
const std::string kDpi200 = " -units PixelsPerInch -density 200";

// The format code tells more than the container: a BMP is 6 plain and 84 with RLE, a JPEG is 10,
// 23 or 21 by its chroma sampling, and a TIFF differs by compression. GifTwoPages expects 8 bits
// because page 1 is examined, the one with 200 colours, and not the bilevel second page. The row
// names become test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    FilesOfOtherPrograms, ExamineTest,
    ::testing::Values(
        ExamineCase{"BmpBlackWhite", "BMP3:a.bmp", kBilevel + kDpi200, nullptr, 6, 120, 80, 1, 200, 1},
        ExamineCase{"BmpGrey", "BMP3:a.bmp", kColour + " -colorspace Gray -type palette -compress None" + kDpi200, nullptr, 6, 120, 80, 8, 200, 1},
        ExamineCase{"BmpColour", "BMP3:a.bmp", kColour + " -type truecolor" + kDpi200, nullptr, 6, 120, 80, 24, 200, 1},
        ExamineCase{"BmpRle8", "BMP3:a.bmp", kColour + " -colors 200 -type palette -compress RLE" + kDpi200, nullptr,
                    84, 120, 80, 8, 200, 1},
        ExamineCase{"BmpLargerThanItsHead", "BMP3:a.bmp", imagingtest::colourPicture(400, 300) + " -type truecolor" + kDpi200,
                    nullptr, 6, 400, 300, 24, 200, 1},
        ExamineCase{"BmpOs2NoResolution", "BMP2:a.bmp", kColour + " -type palette", nullptr, 14, 120, 80, 8, 150, 1},
        ExamineCase{"Jpeg444", "a.jpg", kColour + " -sampling-factor 1x1 -quality 90" + kDpi200, nullptr, 10, 120, 80,
                    24, 200, 1},
        ExamineCase{"Jpeg422", "a.jpg", kColour + " -sampling-factor 2x1" + kDpi200, nullptr, 23, 120, 80, 24, 200, 1},
        ExamineCase{"Jpeg420", "a.jpg", kColour + " -sampling-factor 2x2" + kDpi200, nullptr, 21, 120, 80, 24, 200, 1},
        ExamineCase{"JpegGrey", "a.jpg", kColour + " -colorspace Gray" + kDpi200, nullptr, 10, 120, 80, 8, 200, 1},
        ExamineCase{"PngColour", "PNG24:a.png", kColour + kDpi200, nullptr, 75, 120, 80, 24, 200, 1},
        ExamineCase{"PngBlackWhite", "a.png", kBilevel + kDpi200, nullptr, 75, 120, 80, 1, 200, 1},
        ExamineCase{"GifOnePage", "a.gif", kColour + " -colors 16", nullptr, 2, 120, 80, 4, 150, 1},
        ExamineCase{"GifTwoPages", "a.gif", "\\( " + kColour + " -colors 200 \\) \\( " + kBilevel + " \\)", nullptr, 2, 120, 80, 8,
                    150, 2},
        ExamineCase{"TiffUncompressed", "a.tif", kColour + " -compress None" + kDpi200, nullptr, 3, 120, 80, 24, 200, 1},
        ExamineCase{"TiffLzw", "a.tif", kColour + " -compress LZW" + kDpi200, nullptr, 17, 120, 80, 24, 200, 1},
        ExamineCase{"TiffPackBits", "a.tif", kColour + " -compress RLE" + kDpi200, nullptr, 87, 120, 80, 24, 200, 1},
        ExamineCase{"TiffJpeg", "a.tif", kColour + " -compress None" + kDpi200, "tiffcp -c jpeg -r 16 %f %f.j && mv %f.j %f", 22,
                    120, 80, 24, 200, 1},
        // CMYK is held as RGB: 24 bits, as loading reports it
        ExamineCase{"TiffCmyk", "a.tif", kColour + " -colorspace CMYK -compress None" + kDpi200, nullptr, 85, 120, 80, 24,
                    200, 1},
        ExamineCase{"TiffG4", "a.tif", kBilevel + " -compress Group4" + kDpi200, nullptr, 29, 120, 80, 1, 200, 1},
        ExamineCase{"TiffG3OneD", "a.tif", kBilevel + " -compress Group4" + kDpi200, "tiffcp -c g3:1d %f %f.g3 && mv %f.g3 %f",
                    27, 120, 80, 1, 200, 1},
        ExamineCase{"TiffG3TwoD", "a.tif", kBilevel + " -compress Group4" + kDpi200, "tiffcp -c g3:2d %f %f.g3 && mv %f.g3 %f",
                    28, 120, 80, 1, 200, 1},
        ExamineCase{"TiffTwoPages", "a.tif", "\\( " + kBilevel + " \\) \\( " + kBilevel + " \\) -compress Group4" + kDpi200,
                    nullptr, 29, 120, 80, 1, 200, 2},
        ExamineCase{"PnmGrey", "PGM:a.pgm", kColour + " -colorspace Gray", nullptr, img::format::kPnm, 120, 80, 8, 150, 1},
        ExamineCase{"PnmBlackWhite", "PBM:a.pbm", kBilevel, nullptr, img::format::kPnm, 120, 80, 1, 150, 1}),
    [](const ::testing::TestParamInfo<ExamineCase>& info) { return std::string(info.param.name); });

// tiffcp writes %f.g3 then moves it back; the command holds %f several times.
struct Fixture : ::testing::Test {
  // GoogleTest builds a new fixture for each test, so tests can use the same file names without
  // meeting each other's files.
  testsupport::TempDir dir;
  // Writes the 120 x 80, 200 dpi colour picture and returns its path. Each call writes the same
  // file anew. It uses EXPECT because ASSERT needs a function that returns void, so after a failed
  // convert the path is still returned and the caller's own load has to stop the test.
  std::string colourPng() {
    std::string path = dir.file("colour.png");
    EXPECT_TRUE(convert(imagingtest::colourPicture(120, 80) + kDpi200, "PNG24:" + path));
    return path;
  }
};

// ---------------------------------------------------------------- errors

TEST_F(Fixture, FilesThatAreNoImagesFailWithoutHoldingAnything) {
  ImageEngine engine;
  const std::string text = dir.file("note.txt");
  ASSERT_TRUE(testsupport::writeFile(text, "just some words, not a picture"));
  const std::string truncated = dir.file("cut.bmp");
  std::string bmp = testsupport::readFile(colourPng());
  ASSERT_TRUE(convert(imagingtest::colourPicture(120, 80), "BMP3:" + truncated));
  std::string whole = testsupport::readFile(truncated);
  // The file is cut in place to half its length: its start, headers included, is still a BMP, but
  // the later part of the pixel data is gone. Examining must refuse it as well, not just loading.
  ASSERT_TRUE(testsupport::writeFile(truncated, whole.substr(0, whole.size() / 2)));

  // The engine starts empty and is shared by all three paths, so holdsImage stays false only if
  // none of the failed loads leaves something behind. missing.png is never written.
  for (const std::string& path : {text, truncated, dir.file("missing.png")}) {
    SCOPED_TRACE(path);
    EXPECT_NE(engine.GetFileInfo(path, 1, 0), 0);
    EXPECT_NE(engine.LoadFile(path, 0, 1, 1), 0);
    EXPECT_FALSE(engine.holdsImage());
  }
  const std::string png = colourPng();
  // Pages count from 1 and a PNG has a single one, so 2 is the first number out of range.
  EXPECT_NE(engine.GetFileInfo(png, 2, 0), 0) << "a page the file does not have";
  // This has to come before the load below, as it relies on the engine holding nothing yet.
  EXPECT_NE(engine.SaveFile(dir.file("x.bmp"), 6, 24, 0, 0), 0) << "nothing held";
  ASSERT_EQ(engine.LoadFile(png, 0, 1, 1), 0);
  // An image is held by now, so the failure comes from the format and not from an empty engine.
  // The refusal must not leave a file behind either.
  EXPECT_NE(engine.SaveFile(dir.file("x.cmp"), 5, 24, 0, 0), 0) << "a format this engine cannot write";
  EXPECT_FALSE(testsupport::fileExists(dir.file("x.cmp")));
}

// ---------------------------------------------------------------- saving

struct SaveCase {
  const char* name;
  int format;
  // The depth handed to SaveToFile, which can differ from what is read back: JpegGrey asks for 0
  // and gets an 8-bit file.
  int bits;
  const char* ext;
  const char* identifyFormat;  // ImageMagick's name for what it reads
  int expectBits;              // what examining our file reports; 0: a palette of at most 8 bits
  // Allows the compared colours to be off by 40 per channel instead of matching exactly; set for
  // the colour and grey rows that use JPEG compression.
  bool lossy;
  // False for formats whose files come back with 150 instead of the source's 200 dpi. It has a
  // default, so only those rows need to name it.
  bool storesDpi = true;
};
std::ostream& operator<<(std::ostream& os, const SaveCase& c) { return os << c.name; }

// Fixture is already a ::testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base. This way the test has dir and colourPng as well as
// GetParam.
class SaveTest : public Fixture, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveTest, WritesAFileOthersReadAndThatLoadsBack) {
  const SaveCase& c = GetParam();
  ImageEngine engine;
  ASSERT_EQ(engine.LoadFile(colourPng(), 0, 1, 1), 0);
  // Taken before saving, because saving at a lower depth reduces the held image itself. Both
  // pictures are brought to RGB32 so that their pixels compare alike whatever format each is held
  // in.
  const QImage before = engine.heldImage().convertToFormat(QImage::Format_RGB32);
  const std::string out = dir.file(std::string("out.") + c.ext);
  ASSERT_EQ(engine.SaveToFile(out, static_cast<short>(c.format), static_cast<short>(c.bits), 2, 0), 0);

  // (the first image: ImageMagick shows a Photoshop file's layer as a second)
  EXPECT_EQ(identify("%m %w %h", out + "[0]"), std::string(c.identifyFormat) + " 120 80");

  // A fresh engine, so that everything checked from here on comes from the written file and not
  // from the image still held by the first one.
  ImageEngine back;
  ASSERT_EQ(back.GetFileInfo(out, 1, 0), 0);
  EXPECT_EQ(back.GetInfoFormat(), c.format);
  // A GIF's depth depends on how many colours its palette ends up with, so only the upper limit is
  // fixed.
  if (c.expectBits == 0) EXPECT_LE(back.GetBitsPerPixel(), 8);
  else EXPECT_EQ(back.GetBitsPerPixel(), c.expectBits);
  EXPECT_EQ(back.GetXResolution(), c.storesDpi ? 200 : 150) << "the resolution travels with the file";
  ASSERT_EQ(back.LoadFile(out, 0, 1, 1), 0);
  const QImage after = back.heldImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(after.size(), before.size());
  // Three points are compared at 24 bits, and black and white at 1 bit. For 4 and 8 bits only the
  // size is checked, since reducing to a palette or to grey may shift the colours.
  if (c.expectBits >= 24) {
    // the red square stays red, the black bar black
    const int tolerance = c.lossy ? 40 : 0;
    for (QPoint p : {QPoint(50, 30), QPoint(15, 8), QPoint(100, 70)}) {
      QColor a = before.pixelColor(p), b = after.pixelColor(p);
      EXPECT_NEAR(a.red(), b.red(), tolerance) << p.x() << "," << p.y();
      EXPECT_NEAR(a.green(), b.green(), tolerance);
      EXPECT_NEAR(a.blue(), b.blue(), tolerance);
    }
  } else if (c.expectBits == 1) {
    EXPECT_EQ(after.pixelColor(15, 8), QColor(Qt::black));
    EXPECT_EQ(after.pixelColor(100, 75), QColor(Qt::white));
  }
}

// Each row is a format code with a depth, so one code can appear more than once, as 6 does for BMP
// at 24, 8, 4 and 1 bits. TiffCmyk is not marked lossy: the three compared colours must survive
// the way to CMYK and back exactly.
INSTANTIATE_TEST_SUITE_P(
    EachFormat, SaveTest,
    ::testing::Values(SaveCase{"Bmp24", 6, 24, "bmp", "BMP3", 24, false},
                      SaveCase{"Bmp8", 6, 8, "bmp", "BMP3", 8, false},
                      SaveCase{"Bmp4", 6, 4, "bmp", "BMP3", 4, false},
                      SaveCase{"Bmp1", 6, 1, "bmp", "BMP3", 1, false},
                      SaveCase{"BmpRle8", 84, 8, "bmp", "BMP3", 8, false},
                      SaveCase{"BmpRle4", 84, 4, "bmp", "BMP3", 4, false},
                      SaveCase{"Jpeg444", 10, 24, "jpg", "JPEG", 24, true},
                      SaveCase{"Jpeg420", 21, 24, "jpg", "JPEG", 24, true},
                      SaveCase{"Jpeg422", 23, 24, "jpg", "JPEG", 24, true},
                      SaveCase{"JpegGrey", 10, 0, "jpg", "JPEG", 8, true},
                      SaveCase{"Png", 75, 24, "png", "PNG", 24, false},
                      SaveCase{"Gif", 2, 8, "gif", "GIF", 0, false, false},
                      SaveCase{"Tiff", 3, 24, "tif", "TIFF", 24, false},
                      SaveCase{"TiffLzw", 17, 24, "tif", "TIFF", 24, false},
                      SaveCase{"TiffPackBits", 87, 24, "tif", "TIFF", 24, false},
                      SaveCase{"TiffJpeg", 11, 24, "tif", "TIFF", 24, true},
                      SaveCase{"TiffJpeg420", 22, 24, "tif", "TIFF", 24, true},
                      SaveCase{"TiffCmyk", 85, 24, "tif", "TIFF", 24, false},
                      SaveCase{"TiffHuffman", 25, 1, "tif", "TIFF", 1, false},
                      SaveCase{"TiffG3", 27, 1, "tif", "TIFF", 1, false},
                      SaveCase{"TiffG3TwoD", 28, 1, "tif", "TIFF", 1, false},
                      SaveCase{"TiffG4", 29, 1, "tif", "TIFF", 1, false},
                      SaveCase{"Pnm", img::format::kPnm, 24, "ppm", "PPM", 24, false, false},
                      SaveCase{"Pcx", 1, 24, "pcx", "PCX", 24, false},
                      SaveCase{"Targa", 4, 24, "tga", "TGA", 24, false, false},
                      SaveCase{"Photoshop", 76, 24, "psd", "PSD", 24, false, false},
                      SaveCase{"SunRaster", 55, 24, "ras", "SUN", 24, false, false},
                      SaveCase{"Cals", 50, 1, "cal", "CALS", 1, false}),
    [](const ::testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

TEST_F(Fixture, PagesAreAddedToATiffFile) {
  ImageEngine engine;
  ASSERT_EQ(engine.LoadFile(colourPng(), 0, 1, 1), 0);
  const std::string out = dir.file("pages.tif");
  ASSERT_EQ(engine.SaveToFile(out, 29, 1, 0, 0), 0);
  // Angles are in hundredths of a degree, so 9000 is a quarter turn and 120 x 80 becomes 80 x 120.
  // The different size is what tells the second page from the first below.
  ASSERT_EQ(engine.Rotate(9000, 1, 0xFFFFFF), 0);
  // The last argument is 1 here, which adds a page to the existing file; the first save passed 0
  // to write it anew.
  ASSERT_EQ(engine.SaveToFile(out, 29, 1, 0, 1), 0);
  EXPECT_EQ(identify("%w %h;", out), "120 80;80 120;");
  ImageEngine back;
  // Width is reported for the page asked for, here 80 for page 2, while the page count is that of
  // the whole file.
  ASSERT_EQ(back.GetFileInfo(out, 2, 0), 0);
  EXPECT_EQ(back.GetInfoPageCount(), 2);
  EXPECT_EQ(back.GetInfoWidth(), 80);
  ASSERT_EQ(back.LoadFile(out, 0, 2, 1), 0);
  EXPECT_EQ(back.GetImageWidth(), 80);

  // A page is never added to a file of another kind, which stays as it was.
  const std::string png = colourPng();
  // Read after colourPng has written the file again, so the comparison below covers every byte the
  // refused save could have touched.
  const std::string before = testsupport::readFile(png);
  EXPECT_NE(engine.SaveToFile(png, 29, 1, 0, 1), 0);
  EXPECT_EQ(testsupport::readFile(png), before);
}

TEST_F(Fixture, PaletteFormatReducesTheHeldImageFirst) {
  ImageEngine engine;
  ASSERT_EQ(engine.LoadFile(colourPng(), 0, 1, 1), 0);
  const std::string out = dir.file("few.gif");
  // 4 bits allow 16 colours at most, which ImageMagick's count of distinct colours (%k) confirms
  // in the written file.
  ASSERT_EQ(engine.SaveToFile(out, 2, 4, 0, 0), 0);
  EXPECT_EQ(engine.GetImageBitsPerPixel(), 4) << "the held image itself was reduced";
  EXPECT_LE(std::stoi(identify("%k", out)), 16);
}

// 0 bits: the held depth where the format holds it (grey for the formats that
// name grey depth 0); -1: as loaded, for every format.
struct DefaultDepthCase {
  const char* name;
  // Chooses what is held before saving: a 1-bit Group 4 TIFF when true, the 24-bit colour PNG when
  // false.
  bool bilevelSource;
  int format;
  int bits;
  const char* ext;
  int expectBits;  // 0: a palette of at most 8 bits
};
std::ostream& operator<<(std::ostream& os, const DefaultDepthCase& c) { return os << c.name; }

class DefaultDepthTest : public Fixture, public ::testing::WithParamInterface<DefaultDepthCase> {};

TEST_P(DefaultDepthTest, ZeroAndMinusOneKeepTheDepthTheFormatHolds) {
  const DefaultDepthCase& c = GetParam();
  std::string source = colourPng();
  // The 1-bit source shows that 0 follows the held image and is no fixed depth: saved as GIF it
  // gives 1 bit, where the colour source gives a palette of up to 8.
  if (c.bilevelSource) {
    source = dir.file("bilevel.tif");
    ASSERT_TRUE(convert(imagingtest::bilevelPicture(120, 80) + " -type bilevel -compress Group4", source));
  }
  ImageEngine engine;
  ASSERT_EQ(engine.LoadFile(source, 0, 1, 1), 0);
  const std::string out = dir.file(std::string("out.") + c.ext);
  ASSERT_EQ(engine.SaveToFile(out, static_cast<short>(c.format), static_cast<short>(c.bits), 2, 0), 0);
  ImageEngine back;
  ASSERT_EQ(back.GetFileInfo(out, 1, 0), 0);
  if (c.expectBits == 0) EXPECT_LE(back.GetBitsPerPixel(), 8);
  else EXPECT_EQ(back.GetBitsPerPixel(), c.expectBits);
}

// The two codes part at JPEG: format 10 with 0 comes back as 8 bits, with -1 as 24. For BMP both
// keep the 24 bits of the source.
INSTANTIATE_TEST_SUITE_P(
    EachMeaning, DefaultDepthTest,
    ::testing::Values(DefaultDepthCase{"ZeroKeepsColourInBmp", false, 6, 0, "bmp", 24},
                      DefaultDepthCase{"MinusOneKeepsColourInBmp", false, 6, -1, "bmp", 24},
                      DefaultDepthCase{"ZeroKeepsBlackAndWhiteInTiff", true, 3, 0, "tif", 1},
                      DefaultDepthCase{"ZeroKeepsColourInPng", false, 75, 0, "png", 24},
                      DefaultDepthCase{"ZeroInGifIsItsNearestDepth", false, 2, 0, "gif", 0},
                      DefaultDepthCase{"MinusOneInGifIsItsNearestDepth", false, 2, -1, "gif", 0},
                      DefaultDepthCase{"ZeroKeepsBlackAndWhiteInGif", true, 2, 0, "gif", 1},
                      DefaultDepthCase{"ZeroInJpegIsGrey", false, 10, 0, "jpg", 8},
                      DefaultDepthCase{"MinusOneInJpegKeepsColour", false, 10, -1, "jpg", 24}),
    [](const ::testing::TestParamInfo<DefaultDepthCase>& info) { return std::string(info.param.name); });

TEST_F(Fixture, ExaminingAnotherFileLeavesTheHeldImagesResolution) {
  ImageEngine engine;
  ASSERT_EQ(engine.LoadFile(colourPng(), 0, 1, 1), 0);  // 200 dpi
  const std::string other = dir.file("other.png");
  ASSERT_TRUE(convert(imagingtest::colourPicture(30, 20) + " -units PixelsPerInch -density 72", "PNG24:" + other));
  // Examining switches the resolution getters to the other file's 72 dpi while the 200 dpi picture
  // stays held. The save below would write 72 if it took its resolution from what was examined
  // last.
  ASSERT_EQ(engine.GetFileInfo(other, 1, 0), 0);
  EXPECT_EQ(engine.GetXResolution(), 72) << "the examined file's values are reported";
  // Drawing into the held image and saving it keep the image's own 200 dpi.
  ASSERT_NE(engine.BeginDraw(), nullptr);
  // Closes the drawing begun above, before the image is saved.
  ASSERT_EQ(engine.EndDraw(), 0);
  const std::string out = dir.file("drawn.bmp");
  ASSERT_EQ(engine.SaveToFile(out, 6, 24, 0, 0), 0);
  ImageEngine back;
  ASSERT_EQ(back.GetFileInfo(out, 1, 0), 0);
  EXPECT_EQ(back.GetXResolution(), 200);
  EXPECT_EQ(back.GetYResolution(), 200);
}

// ---------------------------------------------------------------- geometry and depth

TEST_F(Fixture, RotatesByQuartersExactlyAndBySmallAnglesOnWhite) {
  ImageEngine engine;
  ASSERT_EQ(engine.LoadFile(colourPng(), 0, 1, 1), 0);
  const QImage original = engine.heldImage();
  const QColor red = original.pixelColor(50, 30);  // inside the red square
  struct Quarter {
    int angle;
    QSize size;
    QPoint redAt;  // where (50, 30) of the 120 x 80 picture goes, turning clockwise
  };
  // In a picture of width w and height h, a clockwise quarter takes (x, y) to (h-1-y, x), a half
  // turn to (w-1-x, h-1-y), three quarters to (y, w-1-x). So (50, 30) lands on (49, 50), (69, 49)
  // and (30, 69).
  for (Quarter q : {Quarter{9000, {80, 120}, {80 - 1 - 30, 50}}, Quarter{18000, {120, 80}, {120 - 1 - 50, 80 - 1 - 30}},
                    Quarter{27000, {80, 120}, {30, 120 - 1 - 50}}}) {
    // Each angle gets its own engine, given the unturned image by handle; turning one engine
    // repeatedly would add the angles up.
    ImageEngine turned;
    turned.SetImageHandle(engine.GetImageHandle());
    ASSERT_EQ(turned.Rotate(q.angle, 1, 0xFFFFFF), 0);
    const QImage shown = turned.heldImage();
    EXPECT_EQ(shown.size(), q.size) << q.angle;
    EXPECT_EQ(shown.pixelColor(q.redAt), red) << q.angle;
  }
  EXPECT_EQ(engine.heldImage().size(), QSize(120, 80)) << "turning a handed-over image leaves the source";

  // 500 is 5 degrees. The box around the tilted picture grows to about 126 x 90, as 120 cos 5° +
  // 80 sin 5° is 126.5 and 120 sin 5° + 80 cos 5° is 90.2. This turns the engine's own image, so
  // it comes after the quarters that start from it.
  ASSERT_EQ(engine.Rotate(500, 1, 0xFFFFFF), 0);
  const QImage tilted = engine.heldImage();
  EXPECT_GT(tilted.width(), 120);
  EXPECT_GT(tilted.height(), 80);
  EXPECT_EQ(tilted.pixelColor(0, 0), QColor(Qt::white)) << "the new corners are white";
  EXPECT_EQ(tilted.pixelColor(tilted.width() - 1, tilted.height() - 1), QColor(Qt::white));
}

TEST_F(Fixture, ReducesToBlackAndWhiteAndToGreyLevels) {
  ImageEngine engine;
  ASSERT_EQ(engine.LoadFile(colourPng(), 0, 1, 1), 0);
  EXPECT_EQ(engine.GetImageBitsPerPixel(), 24);
  EXPECT_EQ(engine.GetImageIsGrey(), 0);

  ImageEngine grey;
  grey.SetImageHandle(engine.GetImageHandle());
  // Multiplying by 0x010101 puts the same value in all three colour bytes, 128 giving 0x808080.
  // The entry is therefore grey whichever end red is stored at. The palette is filled before
  // ReduceColors is called.
  for (int i = 0; i < 256; ++i) grey.SetPaletteEntry(static_cast<short>(i), i * 0x010101);
  ASSERT_EQ(grey.ReduceColors(8, 16, 0, 256), 0);
  EXPECT_EQ(grey.GetImageBitsPerPixel(), 8);
  EXPECT_NE(grey.GetImageIsGrey(), 0);
  // This point lies in the red square, so equal channels show that a real colour was turned into
  // grey.
  const QColor g = grey.heldImage().pixelColor(50, 30);
  EXPECT_EQ(g.red(), g.green());
  EXPECT_EQ(g.green(), g.blue());

  // For 1 bit only two entries are needed; the first two of the grey ramp are overwritten with
  // black and white. The reduction then starts from the 8-bit grey image made above.
  grey.SetPaletteEntry(0, 0);
  grey.SetPaletteEntry(1, 0xFFFFFF);
  ASSERT_EQ(grey.ReduceColors(1, 16, 0, 0), 0);
  EXPECT_EQ(grey.GetImageBitsPerPixel(), 1);
  EXPECT_EQ(grey.heldImage().pixelColor(15, 8), QColor(Qt::black));
  EXPECT_EQ(grey.heldImage().pixelColor(110, 75), QColor(Qt::white));

  ASSERT_EQ(engine.ConvertToGrey(8), 0);
  EXPECT_NE(engine.GetImageIsGrey(), 0);
}

TEST_F(Fixture, ResizesToTheAskedSize) {
  ImageEngine engine;
  ASSERT_EQ(engine.LoadFile(colourPng(), 0, 1, 1), 0);
  // 31 x 17 does not have the proportions of 120 x 80, so both flag values must give exactly the
  // asked size instead of keeping the aspect ratio.
  for (short flags : {0, 2}) {
    ImageEngine small;
    small.SetImageHandle(engine.GetImageHandle());
    ASSERT_EQ(small.ResizeImage(31, 17, flags), 0);
    EXPECT_EQ(small.GetImageWidth(), 31);
    EXPECT_EQ(small.GetImageHeight(), 17);
  }
  // A width of zero is refused with an error code.
  EXPECT_NE(engine.ResizeImage(0, 10, 2), 0);
}

TEST_F(Fixture, ImagesMoveBetweenInstancesByHandle) {
  ImageEngine a, b, c;
  // Zero is the handle of an engine that holds nothing, and passing zero to SetImageHandle lets
  // the held image go.
  EXPECT_EQ(a.GetImageHandle(), 0);
  ASSERT_EQ(a.LoadFile(colourPng(), 0, 1, 1), 0);
  const std::int32_t handle = a.GetImageHandle();
  ASSERT_NE(handle, 0);
  EXPECT_EQ(a.GetImageHandle(), handle) << "stable while the image is held";
  b.SetImageHandle(handle);
  // The instance that loaded the image drops it first; b must still have it, with its size and
  // resolution, so the image lives as long as some instance holds it.
  a.SetImageHandle(0);
  EXPECT_FALSE(a.holdsImage());
  ASSERT_TRUE(b.holdsImage());
  EXPECT_EQ(b.GetImageWidth(), 120);
  EXPECT_EQ(b.GetXResolution(), 200);

  // Once no instance holds it, the handle names nothing.
  b.SetImageHandle(0);
  c.SetImageHandle(handle);
  EXPECT_FALSE(c.holdsImage());
}

TEST_F(Fixture, ResolutionIsSetOnTheHeldImage) {
  ImageEngine engine;
  ASSERT_EQ(engine.LoadFile(colourPng(), 0, 1, 1), 0);
  ImageEngine other;
  // The image is shared before the resolution changes; taken afterwards, the handle could not show
  // that the setter leaves the other instance's 200 dpi alone.
  other.SetImageHandle(engine.GetImageHandle());
  engine.SetXResolution(400);
  engine.SetYResolution(400);
  EXPECT_EQ(engine.GetXResolution(), 400);
  EXPECT_EQ(other.GetXResolution(), 200) << "a shared image is not changed under another instance";
  const std::string out = dir.file("r.bmp");
  ASSERT_EQ(engine.SaveToFile(out, 6, 24, 0, 0), 0);
  // After this call the other engine's getter reports the examined file, so 400 proves what was
  // saved, although it still holds the 200 dpi image.
  ASSERT_EQ(other.GetFileInfo(out, 1, 0), 0);
  EXPECT_EQ(other.GetXResolution(), 400);
}

// ---------------------------------------------------------------- memory, drawing

TEST_F(Fixture, ThumbnailDataGoesThroughMemoryBlocks) {
  ImageEngine engine;
  ASSERT_EQ(engine.LoadFile(colourPng(), 0, 1, 1), 0);
  ASSERT_EQ(engine.ResizeImage(60, 40, 2), 0);
  std::int32_t handle = 0, size = 0;
  // The block's handle and its length come back through the two pointers. Format 2 is GIF, as in
  // the save tests.
  ASSERT_EQ(engine.SaveToMemory(&handle, 2, 8, 0, &size), 0);
  ASSERT_NE(handle, 0);
  ASSERT_GT(size, 0);
  // Both GIF signatures, GIF87a and GIF89a, begin with these four bytes. The length is given
  // explicitly because the block is no zero-terminated string.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(platform::globalLock(handle)), 4), "GIF8");

  ImageEngine back;
  ASSERT_EQ(back.LoadMemory(handle, 0, 1, 1, size), 0);
  EXPECT_EQ(back.GetImageWidth(), 60);
  EXPECT_EQ(back.GetImageBitsPerPixel(), 8);
  // The block from SaveToMemory is the caller's to free, and here that happens only after
  // LoadMemory has read it.
  EXPECT_TRUE(platform::globalFree(handle));
}

TEST_F(Fixture, DibHandleHoldsAPackedBitmap) {
  ImageEngine engine;
  ASSERT_EQ(engine.LoadFile(colourPng(), 0, 1, 1), 0);
  const std::int32_t dib = engine.GetDibHandle();
  ASSERT_NE(dib, 0);
  const std::uint8_t* p = platform::globalLock(dib);
  EXPECT_EQ(p[0], 40) << "BITMAPINFOHEADER first";
  // The width is stored low byte first from offset 4; two of its four bytes are enough for 120.
  // Offset 14, read next, holds the bits per pixel.
  EXPECT_EQ(p[4] | (p[5] << 8), 120);
  EXPECT_EQ(p[14], 24);
  // Rows are padded to a multiple of 4 bytes: 120 * 3 is 360, which needs no padding, so 80 rows
  // take 28800 bytes and the header brings it to 28840. A file header or a palette in the block
  // would make it larger.
  EXPECT_EQ(platform::globalSize(dib), 40u + ((120 * 3 + 3) / 4 * 4) * 80u);
  platform::globalFree(dib);
}

TEST_F(Fixture, DrawsIntoTheImageAndOntoAPainter) {
  ImageEngine engine;
  ASSERT_EQ(engine.CreateBlank(800, 800, 24), 0);
  QPainter* painter = engine.BeginDraw();
  ASSERT_NE(painter, nullptr);
  // Covers 100 to 149 in both directions, so (120, 120) is inside and (10, 10) still shows the
  // blank sheet's white.
  painter->fillRect(QRect(100, 100, 50, 50), Qt::blue);
  ASSERT_EQ(engine.EndDraw(), 0);
  EXPECT_EQ(engine.heldImage().pixelColor(120, 120), QColor(Qt::blue));
  EXPECT_EQ(engine.heldImage().pixelColor(10, 10), QColor(Qt::white));

  QImage page(200, 200, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter onPage(&page);
  // The 800 x 800 image goes into 200 x 200, a quarter of its size. The blue square lands on about
  // 25 to 37, and (31, 31) lies in its middle.
  ASSERT_EQ(engine.PrintImage(&onPage, 0, 0, 200, 200), 0);
  // The painter has to finish before the pixels of the page are read.
  onPage.end();
  EXPECT_EQ(page.pixelColor(31, 31), QColor(Qt::blue)) << "drawn scaled to the rectangle";
}

TEST_F(Fixture, TellsItsListenerWhenWhatAWindowShowsChanges) {
  ImageEngine engine;
  int changes = 0;
  engine.setChangeListener([&] { ++changes; });
  // Resets the counter, runs one step and returns how often the listener was called. The steps are
  // lambdas returning void, which is what lets them use ASSERT; a failed one leaves only its own
  // step.
  const auto changesAfter = [&](auto step) {
    changes = 0;
    step();
    return changes;
  };
  EXPECT_EQ(changesAfter([&] { EXPECT_NE(engine.LoadFile(dir.file("missing.png"), 0, 1, 1), 0); }), 0);
  EXPECT_EQ(changesAfter([&] { ASSERT_EQ(engine.LoadFile(colourPng(), 0, 1, 1), 0); }), 1);
  EXPECT_EQ(changesAfter([&] { ASSERT_EQ(engine.GetFileInfo(colourPng(), 1, 0), 0); }), 0) << "examining holds nothing new";
  EXPECT_EQ(changesAfter([&] { ASSERT_EQ(engine.Invert(), 0); }), 1);
  // Moving the source or display rectangle counts as a change even though the picture stays the
  // same.
  EXPECT_EQ(changesAfter([&] { engine.SetSourceRect(0, 0, 10, 10); }), 1);
  EXPECT_EQ(changesAfter([&] { engine.SetDisplayRect(0, 0, 10, 10); }), 1);
  // The image is held at 24 bits and saved at 24, so nothing is reduced. A save at a lower depth
  // can change the held image, as the GIF test above shows.
  EXPECT_EQ(changesAfter([&] { ASSERT_EQ(engine.SaveFile(dir.file("x.bmp"), 6, 24, 0, 0), 0); }), 0);
  EXPECT_EQ(changesAfter([&] { engine.SetImageHandle(0); }), 1);
}

TEST_F(Fixture, CleanUpStepsKeepTheImageSize) {
  ImageEngine engine;
  const std::string path = dir.file("page.tif");
  ASSERT_TRUE(convert(imagingtest::bilevelPicture(300, 200) + " -type bilevel -compress Group4", path));
  ASSERT_EQ(engine.LoadFile(path, 0, 1, 1), 0);
  ASSERT_EQ(engine.GetImageBitsPerPixel(), 1);
  ASSERT_EQ(engine.Invert(), 0);
  EXPECT_EQ(engine.heldImage().pixelColor(0, 0), QColor(Qt::black)) << "inverted";
  // The second inversion restores the original, so the clean-up steps work on black ink on white
  // paper again.
  ASSERT_EQ(engine.Invert(), 0);
  ASSERT_EQ(engine.Despeckle(), 0);
  // Unlike Rotate, which enlarges the image for a small angle, Deskew must keep 300 x 200.
  ASSERT_EQ(engine.Deskew(), 0);
  EXPECT_EQ(engine.GetImageWidth(), 300);
  EXPECT_EQ(engine.GetImageHeight(), 200);
  EXPECT_EQ(engine.heldImage().pixelColor(20, 20), QColor(Qt::black));
}

}  // namespace
