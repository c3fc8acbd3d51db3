/*
 * Checks names against the catalogue and Shift-JIS, and decides in which format, depth and quality
 * an image is stored. The storage choice has two stages: GetSaveFormatRules turns what the engine
 * last examined into a form that can be written, then the settings table for the image's colour
 * class may replace it. The rules read the engine's examined values, so GetFileInfo must have run
 * on the same path first. The scan corrections and the thumbnail reduction change the image the
 * engine holds, so a caller that still needs the original must keep it elsewhere.
 */
#include "document/image_utilities.h"

#include "catalogue/catalogue_records.h"
#include "catalogue/catalogue_text.h"
#include "catalogue/file_utilities.h"
#include "document/image_engine.h"
#include "platform/global_memory.h"
#include "platform/imaging/image.h"
#include "platform/paths.h"
#include "platform/sjis_codec.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>

namespace {

constexpr const char* kForbiddenSet1 = "'*?][#|";
constexpr const char* kForbiddenSet2 = "\"\\/:<>";
// Counted in Shift-JIS bytes, unlike kNameMaxBytes below, so CheckTitle tests the two limits
// separately.
constexpr int kPathLimitBytes = 255;
constexpr int kNameMaxBytes = 255;  // a Linux file name, in its UTF-8 bytes

bool isOneOf(int value, std::initializer_list<int> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}
bool inRange(int value, int low, int high) { return value >= low && value <= high; }

// The lossy conversion gives a length even for text that Shift-JIS cannot hold, which CheckTitle
// measures before it looks for such characters.
int sjisLength(const std::string& utf8) { return static_cast<int>(platform::toCp932Lossy(utf8).size()); }

void importRefused(JobDelegate& delegate, const std::string& text) {
  delegate.Tell(text, platform::Icon::Warning, platform::kDefaultCaption);
}

bool isListedByte(char c) {
  return std::strchr(kForbiddenSet1, c) != nullptr || std::strchr(kForbiddenSet2, c) != nullptr;
}

// Whether the text holds a character that a title cannot keep, other than
// the listed ones: one without a Shift-JIS code, or one that Shift-JIS reads
// back as another (〜 as ～). ¥ is the listed backslash in Shift-JIS.
bool holdsUnkeptCharacter(const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // At least 1, so that a byte that cannot start a sequence still moves the loop on; at most the
    // rest of the text, so that a sequence cut off at the end is not read past it.
    const std::size_t step = std::min(text.size() - at, std::max<std::size_t>(1, platform::utf8SequenceLength(lead)));
    if (lead >= 0x80) {
      const std::string character = text.substr(at, step);
      const auto sjis = platform::toCp932(character);
      if (!sjis) return true;
      // A character that becomes a single listed byte would fail the round trip as well. It is
      // passed over here so that it does not count as missing from Shift-JIS.
      const bool listed = sjis->size() == 1 && isListedByte((*sjis)[0]);
      if (!listed && platform::fromCp932(*sjis) != character) return true;
    }
    at += step;
  }
  return false;
}

enum class ColourClass { BlackWhite, Grey, Palette, FullColour };

// The order of the tests matters: 1 bit is black and white in every format, and grey is settled
// before palette. So 8 bits are Grey in format 10 but Palette in format 75, and 16 bits are
// FullColour in both.
ColourClass classOf(int format, int bits) {
  if (bits == 1) return ColourClass::BlackWhite;
  // In these formats 8 bits are grey levels; in the others 8 bits are taken as a palette of
  // colours.
  const bool greyCode = isOneOf(format, {10, 11, 16}) || inRange(format, 20, 24) || inRange(format, 80, 83);
  if (bits == 0 || (bits == 8 && greyCode)) return ColourClass::Grey;
  if (inRange(bits, 2, 8)) return ColourClass::Palette;
  return ColourClass::FullColour;
}

// Each class has its own entry in autoCompression. A value without a case leaves all four outputs
// as they came in, so the result of GetSaveFormatRules stands.
void applySettingsForClass(ColourClass cls, int& format, int& bits, int& quality, std::string& extension,
                           const ImageStorageSettings& settings) {
  auto set = [&](int f, int b, int q, const char* e) {
    format = f;
    bits = b;
    quality = q;
    extension = e;
  };
  switch (cls) {
    case ColourClass::BlackWhite:
      switch (settings.autoCompression[0]) {
        case 1: set(27, 1, 0, "tif"); break;
        case 2: set(29, 1, 0, "tif"); break;
        case 3: set(75, 1, 0, "png"); break;
        default: break;
      }
      break;
    case ColourClass::Grey:
      switch (settings.autoCompression[1]) {
        case 1: set(10, 8, 2, "jpg"); break;
        case 2: set(11, 8, 2, "tif"); break;
        case 3: set(75, 8, 0, "png"); break;
        default: break;
      }
      break;
    case ColourClass::Palette:
      switch (settings.autoCompression[2]) {
        case 1: set(17, bits, 0, "tif"); break;
        // Only depths 4 and 8 are chosen here: 2 and 3 bits go up to 4, and 5 to 7 bits go up to
        // 8, so no colour is lost.
        case 2: set(75, bits < 5 ? 4 : 8, 0, "png"); break;
        default: break;
      }
      break;
    case ColourClass::FullColour:
      switch (settings.autoCompression[3]) {
        case 1: set(10, 24, 2, "jpg"); break;
        case 2: set(11, 24, 2, "tif"); break;
        case 3: set(75, 24, 0, "png"); break;
        default: break;
      }
      break;
  }
}

}  // namespace

// ---------------------------------------------------------------- titles

int FindInvalidTitleChar(const std::string& title) {
  const int check = catalogue::checkNameText(title, kTitleMaxBytes, false);
  // Negative results are about the text as a whole and come first. After them an unkept character
  // outranks a listed one, whose result is returned only when every character survives Shift-JIS.
  // CheckTitle keeps the same order.
  if (check < 0) return check;
  if (holdsUnkeptCharacter(title)) return kTitleNotShiftJis;
  return check;
}

int CheckTitle(const std::string& title, const std::string& extension, const std::string& folder) {
  // The catalogue's own rule, so that a name the dialogs accept is one the
  // catalogue stores.
  const int titleCheck = catalogue::checkNameText(title, kTitleMaxBytes, false);
  if (titleCheck < 0) return titleCheck;
  const int extensionCheck = catalogue::checkNameText(extension, kExtensionMaxBytes, true);
  if (extensionCheck == -1) return kExtensionEmpty;
  if (extensionCheck == -2) return kExtensionTooLong;
  // The 2 stands for the characters that join the three parts. With an empty folder, title and
  // extension may take 253 Shift-JIS bytes together.
  if (sjisLength(title) + sjisLength(extension) + sjisLength(folder) + 2 > kPathLimitBytes) return kNameTooLongForPath;
  // The file is named title.extension in UTF-8, which Linux limits to 255 bytes.
  if (title.size() + 1 + extension.size() > static_cast<std::size_t>(kNameMaxBytes)) return kNameTooLongForPath;
  if (holdsUnkeptCharacter(title) || holdsUnkeptCharacter(extension)) return kTitleNotShiftJis;
  if (titleCheck != 0) return titleCheck;
  // The base keeps a character found in the extension apart from one found in the title, whose
  // result is returned without it.
  if (extensionCheck != 0) return kForbiddenInExtension + extensionCheck;
  return kTitleValid;
}

bool CheckImportTitle(const std::string& fileName, int pages, const std::string& sourcePath, JobDelegate& delegate) {
  // Splits at the last point, so "a.b.jpg" has the title "a.b" and the extension "jpg".
  const std::size_t point = fileName.rfind('.');
  std::string title = point == std::string::npos ? fileName : fileName.substr(0, point);
  const std::string extension = point == std::string::npos ? std::string() : fileName.substr(point + 1);
  // Checks the title with the number of the last page, whose suffix is the longest: 12 pages are
  // tested with "の12頁目", and the lower numbers need no more room.
  if (pages > 1) title += "の" + std::to_string(pages) + "頁目";
  const int result = CheckTitle(title, extension, std::string());
  if (result == kTitleValid) return true;
  // Among many files the user must learn which one was refused.
  const std::string which = sourcePath.empty() ? std::string() : "\n" + sourcePath;
  if (result == kTitleTooLong) {
    importRefused(delegate, "ファイル名が長すぎます。\nこのファイルはインポートできません。" + which);
  } else if (result == kExtensionTooLong) {
    importRefused(delegate, "拡張子が長すぎます。\nこのファイルはインポートできません。" + which);
  } else if (result == kTitleNotShiftJis) {
    importRefused(delegate, std::string(kTitleNotShiftJisMessage) + "\nこのファイルはインポートできません。" + which);
  } else if (result > 0) {
    importRefused(delegate, std::string("文書名に  ") + kForbiddenSet1 + kForbiddenSet2 +
                  "  は使えません。\nこのファイルはインポートできません。" + which);
  } else {
    // Shows the bare file name in place of the source path, because the name itself is what cannot
    // be used.
    importRefused(delegate, "不正なファイル名です。\nこのファイルはインポートできません。\n" + fileName);
  }
  return false;
}

// ---------------------------------------------------------------- sizes

int GetBmpResolution(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  // The 14-byte file header followed by the first 40 bytes of the info header; a shorter file
  // counts as stating no resolution.
  unsigned char header[54];
  if (file.read(reinterpret_cast<char*>(header), sizeof header) != static_cast<qint64>(sizeof header)) return 0;
  // Puts the number together byte by byte, so the result depends neither on the alignment of the
  // buffer nor on the byte order of the machine.
  auto le32 = [&](int at) {
    return static_cast<std::uint32_t>(header[at]) | (static_cast<std::uint32_t>(header[at + 1]) << 8) |
           (static_cast<std::uint32_t>(header[at + 2]) << 16) | (static_cast<std::uint32_t>(header[at + 3]) << 24);
  };
  // Every info header from the 40-byte one on (52, 56, 64 for OS/2 2.x,
  // 108, 124) opens with the same fields and holds the resolution at the
  // same place; the 12-byte core header and short OS/2 headers state none.
  const std::uint32_t headerSize = le32(14);
  if (headerSize < 40 || headerSize > 124) return 0;
  // The horizontal pixels per metre; the vertical value is not read. It is signed, so a negative
  // number ends below 50 dpi and gives 0.
  const auto ppm = static_cast<std::int32_t>(le32(38));
  if (ppm == 0) return 0;
  // Pixels per metre times metres per inch, rounded: 11811 gives 300 and 3780 gives 96. Results
  // outside 50 to 1200 are reported as 0, which GetSaveFormatRules takes as not stated.
  const int dpi = static_cast<int>(ppm * 0.0254000508001016 + 0.5);
  return dpi < 50 || dpi > 1200 ? 0 : dpi;
}

// Sizes the cell by the paper and not by the pixels: 3200 x 4800 pixels at 400 dpi are 8 x 12
// inches, which gives 100 x 150. The steps after that bring the cell within its limits, and each
// of them works from the original size again, not from the previous result.
void ComputeThumbnailCell(int width, int height, int& cellWidth, int& cellHeight, int xDpi, int yDpi) {
  constexpr int kMaxCell = 210;
  constexpr int kMinSide = 3;
  constexpr double kCellPerDot = 0.08;  // one cell pixel per 0.08 inch of paper
  if (width <= 0 || height <= 0) {
    // nothing to scale: the smallest cell, never a division by zero
    cellWidth = cellHeight = kThumbnailMinCell;
    return;
  }
  // One value out of range replaces both, so 300 x 0 dpi becomes 400 x 400 and the cell takes the
  // proportions of the pixels.
  if (!inRange(xDpi, 50, 1000) || !inRange(yDpi, 50, 1000)) xDpi = yDpi = 400;
  const double rx = width / (xDpi * kCellPerDot);
  const double ry = height / (yDpi * kCellPerDot);
  int w = static_cast<int>(rx);
  int h = static_cast<int>(ry);
  // Scales so that the side with the larger ratio becomes `side`.
  auto fitLarger = [&](double side) {
    // dx and dy are image pixels per cell pixel. Their ratio follows the two resolutions, so a
    // page scanned at 200 x 100 dpi keeps the shape of its paper.
    double dx, dy;
    if (rx >= ry) {
      dx = width / side;
      dy = yDpi * dx / xDpi;
    } else {
      dy = height / side;
      dx = xDpi * dy / yDpi;
    }
    w = static_cast<int>(width / dx);
    h = static_cast<int>(height / dy);
  };
  // Enlarges only when both sides are too small; a long narrow page with one sufficient side stays
  // as it is.
  if (w < kThumbnailMinCell && h < kThumbnailMinCell) fitLarger(kThumbnailMinCell);
  // For example 8400 x 3200 pixels at 400 dpi start at 262 x 100; dx and dy become 40 and the cell
  // 210 x 80.
  if (w > kMaxCell || h > kMaxCell) fitLarger(kMaxCell);
  // Raising the short side lengthens the other in proportion: 40 x 4000 pixels at equal
  // resolutions would need a height of about 300, which the clamp at the end cuts to 210.
  if (w < kMinSide) {
    const double dx = width / static_cast<double>(kMinSide);
    const double dy = yDpi * dx / xDpi;
    w = static_cast<int>(width / dx);
    h = static_cast<int>(height / dy);
  } else if (h < kMinSide) {
    const double dy = height / static_cast<double>(kMinSide);
    const double dx = xDpi * dy / yDpi;
    w = static_cast<int>(width / dx);
    h = static_cast<int>(height / dy);
  }
  // A sliver raised to 3 pixels must not make the other side endless.
  cellWidth = std::clamp(w, 1, kMaxCell);
  cellHeight = std::clamp(h, 1, kMaxCell);
}

// ---------------------------------------------------------------- format tables

std::uint32_t IsImportableImage(ImageEngine& engine, const std::string& path) {
  // Refused by its name alone, in either case of letters, before the engine opens the file.
  if (path.size() >= 4 && platform::asciiEqualsIgnoreCase(path.substr(path.size() - 4), ".PDF")) return 0;
  // Besides giving the answer, this leaves the engine's examined values describing this file, in
  // place of those of an earlier one.
  if (engine.GetFileInfo(path, 1, 0) != 0) return 0;
  const int code = engine.GetInfoFormat();
  const bool image = isOneOf(code, {1, 3, 6, 10, 11, 15, 16, 17, 55, 63, 64, 101}) || inRange(code, 21, 25) ||
                     inRange(code, 27, 29) || inRange(code, 74, 76) || inRange(code, 80, 88) ||
                     inRange(code, 93, 98);
  if (image) return kImportableImageClass;
  // A GIF is accepted only with a single picture, so the page count is needed as well as the code.
  if (code == 2 && engine.GetInfoPageCount() == 1) return kImportableImageClass;
  return 0;
}

std::string GetImageFormatName(int code) {
  // Some codes share a name, such as 6 and 74 or 82 and 83, so a name cannot be turned back into
  // its code. A code without an entry gives an empty string.
  static const std::map<int, const char*> kNames = {
      {1, "ZSoft PCX"}, {2, "CompuServe GIF"}, {3, "TIFF"}, {4, "TARGA"}, {5, "LEAD圧縮形式"},
      {20, "LEAD圧縮形式"}, {6, "Windows BMP"}, {74, "Windows BMP"}, {10, "JPEG (4:4:4)"},
      {11, "TIFF JPEG圧縮 (4:4:4)"}, {14, "OS/2 BMP version 1.x"}, {15, "Windows Meta File"},
      {16, "Encapsulated PostScript"}, {17, "TIFF LZW圧縮"}, {21, "JPEG (4:1:1)"},
      {22, "TIFF JPEG圧縮 (4:1:1)"}, {23, "JPEG (4:2:2)"}, {24, "TIFF JPEG圧縮 (4:2:2)"},
      {25, "TIFF CCITT圧縮"}, {26, "LEAD 1bit圧縮"}, {27, "TIFF G3 1次元圧縮"}, {28, "TIFF G3 2次元圧縮"},
      {29, "TIFF G4圧縮"}, {50, "CALS Raster"}, {51, "MacPaint"}, {52, "GEM Image"}, {53, "Microsoft Paint"},
      {54, "Word Perfect"}, {55, "Sun Raster"}, {56, "MacPict"}, {57, "Kodak PhotoCD"}, {63, "EPS TIFF"},
      {64, "EPS WMF"}, {66, "FAX G3 1次元圧縮"}, {67, "FAX G3 2次元圧縮"}, {68, "FAX G4圧縮"},
      {69, "Winfax G3 1次元圧縮"}, {70, "Winfax G4圧縮"}, {71, "IOCA G3 1次元圧縮"}, {72, "IOCA G3 2次元圧縮"},
      {73, "IOCA G4圧縮"}, {75, "Portable Network Graphics"}, {76, "Adobe Photoshop 3.0"},
      {77, "IOCA G3 1次元圧縮 MO:DCAなし"}, {78, "IOCA G3 2次元圧縮 MO:DCAなし"}, {79, "IOCA G4圧縮 MO:DCAなし"},
      {80, "FlashPix 圧縮なし"}, {81, "FlashPix 単色圧縮"}, {82, "FlashPix JPEG圧縮"}, {83, "FlashPix JPEG圧縮"},
      {84, "BMP RLE圧縮"}, {85, "TIFF (CMYK)"}, {86, "TIFF LZW圧縮 (CMYK)"}, {87, "TIFF RLE圧縮"},
      {88, "TIFF RLE圧縮 (CMYK)"}, {89, "DICOM Gray"}, {90, "DICOM Color"}, {93, "TIFF (YCbCr)"},
      {94, "TIFF LZW圧縮 (YCbCr)"}, {95, "TIFF RLE圧縮 (YCbCr)"}, {96, "Exif TIFF (RGB)"},
      {97, "Exif TIFF (YCbCr)"}, {98, "Exif JPEG"}, {101, "Exif JPEG (4:1:1)"},
  };
  auto it = kNames.find(code);
  return it == kNames.end() ? std::string() : std::string(it->second);
}

std::string GetImageFormatExtension(int code, const std::string& fallback) {
  if (code == 1) return "pcx";
  if (code == 2) return "gif";
  if (isOneOf(code, {3, 11, 17, 22, 24, 25, 27, 28, 29, 85, 86, 87, 88, 93, 94, 95})) return "tif";
  if (code == 4) return "tga";
  if (isOneOf(code, {5, 20, 26})) return "cmp";
  if (isOneOf(code, {6, 14, 74, 84})) return "bmp";
  if (isOneOf(code, {10, 21, 23})) return "jpg";
  if (code == 15) return "wmf";
  if (isOneOf(code, {16, 63, 64})) return "eps";
  if (code == 50) return "cal";
  if (code == 51) return "mac";
  if (code == 52) return "img";
  if (code == 53) return "msp";
  if (code == 54) return "wpg";
  if (code == 55) return "ras";
  if (code == 56) return "pct";
  if (code == 57) return "pcd";
  if (isOneOf(code, {66, 67, 68})) return "fax";
  if (isOneOf(code, {69, 70})) return "wfx";
  if (isOneOf(code, {71, 72, 73, 77, 78, 79})) return "ica";
  if (code == 75) return "png";
  if (code == 76) return "psd";
  if (inRange(code, 80, 83)) return "fpx";
  if (isOneOf(code, {89, 90})) return "dic";
  if (isOneOf(code, {96, 97, 98, 101})) return "exf";
  return fallback;
}

std::string GetColorDepthName(int code, int bits) {
  // For these formats 8 bits mean grey levels, so they take the name of depth 0: format 10 gives
  // "グレースケール", while format 75 with 8 bits gives "256色".
  if (bits == 8 && platform::imaging::format::namesGreyDepthZero(code)) bits = 0;
  switch (bits) {
    case 0: return "グレースケール";
    case 1: return "白黒";
    case 8: return "256色";
    case 16: case 24: case 32: return std::to_string(bits) + "bit カラー";
    default: break;
  }
  if (inRange(bits, 2, 7)) return std::to_string(bits) + "bit カラー";
  return std::string();
}

// ---------------------------------------------------------------- storage forms

void GetSaveFormatRules(ImageEngine& engine, const std::string& path, int& format, int& bits, int& quality,
                        std::string* extension, bool& keepSource, int bmpResolution) {
  // Starts from the values of the last GetFileInfo; path serves only to look up a bitmap's
  // resolution. keepSource is only cleared here, never set, so the caller must give it its
  // starting value.
  format = engine.GetInfoFormat();
  bits = engine.GetBitsPerPixel();
  quality = 0;
  // Moves a depth that is not in the list to the fallback and gives up the source file, since its
  // pixels must be written anew: a 16-bit image under format 75 becomes 24 bits.
  auto keepOr = [&](std::initializer_list<int> kept, int otherwise) {
    if (!isOneOf(bits, kept)) {
      bits = otherwise;
      keepSource = false;
    }
  };
  // The fallback for kinds that are not written in their own format. The extension changes with
  // the format, unless the caller passed null because it needs no name.
  auto asTiff = [&]() {
    format = 3;
    if (extension != nullptr) *extension = "tif";
    if (bits == 32) bits = 24;
    keepSource = false;
  };
  // A bitmap that states no usable resolution gets the configured one. This changes the image the
  // engine holds, even when the caller only wants a description.
  auto bitmapRule = [&](int code) {
    if (GetBmpResolution(path) == 0) {
      engine.SetXResolution(static_cast<short>(bmpResolution));
      engine.SetYResolution(static_cast<short>(bmpResolution));
    }
    if (code == 84) keepOr({4, 8}, 8);
    else keepOr({1, 4, 8, 16, 24, 32}, 24);
  };
  const int code = format;
  if (isOneOf(code, {1, 56, 75})) {
    keepOr({1, 4, 8, 24}, 24);
  } else if (code == 2) {
    if (!inRange(bits, 1, 8)) {
      bits = 8;
      keepSource = false;
    }
  } else if (isOneOf(code, {3, 17, 87})) {
    if (bits == 32) {
      bits = 24;
      keepSource = false;
    }
  } else if (code == 4) {
    keepOr({8, 16, 24, 32}, 24);
  } else if (code == 5) {
    format = 20;
    quality = 65535;
  } else if (code == 6 || code == 84) {
    bitmapRule(code);
  } else if (code == 10 || code == 11) {
    quality = 2;
    keepOr({8, 24}, 24);
  } else if (code == 14 || code == 74) {
    // Format becomes 6 first, and the depth is then judged by the rule for plain bitmaps.
    format = 6;
    keepSource = false;
    bitmapRule(6);
  } else if (code == 15) {
    format = 3;
    bits = 24;
    if (extension != nullptr) *extension = "tif";
    keepSource = false;
  } else if (code == 16) {
    // Here, as in the other branches that set the depth outright, keepSource is left alone;
    // ChooseImportStorage compares the depths afterwards and drops the source if they differ.
    bits = 8;
  } else if (isOneOf(code, {21, 22, 23, 24, 98, 101})) {
    quality = 2;
    bits = 24;
  } else if (inRange(code, 25, 29) || inRange(code, 50, 53) || inRange(code, 69, 73) || inRange(code, 77, 79)) {
    bits = 1;
  } else if (code == 54) {
    keepOr({1, 4, 8}, 8);
  } else if (code == 55) {
    keepOr({1, 4, 8, 24, 32}, 24);
  } else if (isOneOf(code, {57, 63, 64})) {
    asTiff();
  } else if (code == 76) {
    keepOr({1, 8, 24}, 24);
  } else if (code == 80 || code == 82) {
    keepOr({8, 24}, 24);
  } else if (isOneOf(code, {81, 85, 86, 88}) || inRange(code, 93, 97)) {
    bits = 24;
  } else if (code == 89 || code == 90) {
    // unchanged
  } else {
    asTiff();
  }
}

void ApplySaveFormatSettings(int& format, int& bits, int& quality, std::string& extension,
                             const ImageStorageSettings& settings) {
  applySettingsForClass(classOf(format, bits), format, bits, quality, extension, settings);
}

StorageChoice ChooseImportStorage(ImageEngine& engine, const std::string& path, int page, ImportSource source,
                                  const ImageStorageSettings& settings) {
  StorageChoice choice;
  int startFormat = 0;
  int startBits = 0;
  // This source has no file to examine, so the choice starts from fixed values, and the source is
  // not kept whatever the settings say.
  if (source == ImportSource::KpxDraw) {
    choice.format = 6;
    choice.bitsPerPixel = 1;
    choice.quality = 0;
    choice.keepSource = false;
    startFormat = 6;
    startBits = 1;
  } else {
    // Must come before the getters below and before GetSaveFormatRules, which all read what it
    // leaves in the engine.
    engine.GetFileInfo(path, page, 0);
    startFormat = engine.GetInfoFormat();
    startBits = engine.GetBitsPerPixel();
    // A file of signed samples is filed as it is shown: other programs
    // would show its bytes as unsigned ones, the dark half bright.
    choice.keepSource = source == ImportSource::ImageFile && !engine.GetInfoSignedSamples();
    choice.extension = GetImageFormatExtension(startFormat, "");
    GetSaveFormatRules(engine, path, choice.format, choice.bitsPerPixel, choice.quality, &choice.extension,
                       choice.keepSource, settings.bmpResolution);
  }
  // GetImageIsGrey asks about the held image, not the examined file, so the page must already be
  // loaded in this engine.
  if (choice.bitsPerPixel == 8 && engine.GetImageIsGrey() != 0) {
    // Builds an even grey ramp in which entry 128 is 0x808080. ReduceColors then maps the held
    // image onto it, 0x10 being kPaletteModeUser, so the index of each pixel is its grey level.
    for (int i = 0; i < 256; ++i) engine.SetPaletteEntry(static_cast<short>(i), i * 0x010101);
    engine.ReduceColors(8, 0x10, 0, 256);
    // The class is given directly, because classOf would take 8 bits in a format such as 3 or 75
    // for a palette.
    applySettingsForClass(ColourClass::Grey, choice.format, choice.bitsPerPixel, choice.quality, choice.extension,
                          settings);
  } else {
    ApplySaveFormatSettings(choice.format, choice.bitsPerPixel, choice.quality, choice.extension, settings);
  }
  // The source file is kept only if the settings arrive at the form it already has. With the full
  // colour setting 1, a 24-bit file of format 10 is kept, while one of format 21 is written anew
  // as format 10.
  choice.keepSource = choice.keepSource && choice.format == startFormat && choice.bitsPerPixel == startBits;
  return choice;
}

void GetImageDescription(ImageEngine& engine, const std::string& path, std::string& formatName, std::string& depthName,
                         int bmpResolution) {
  int format = 0, bits = 0, quality = 0;
  // Required by the call but not used afterwards, like quality; only the format and depth that a
  // save would start from are named. The engine must have examined path before.
  bool keepSource = true;
  GetSaveFormatRules(engine, path, format, bits, quality, nullptr, keepSource, bmpResolution);
  formatName = GetImageFormatName(format);
  depthName = GetColorDepthName(format, bits);
}

// ---------------------------------------------------------------- scan corrections

void ApplyScanCorrections(ImageEngine& engine, const ScanCorrections& c) {
  // The order is fixed: the page is turned first, inverted before Despeckle looks for dirt on the
  // paper, and straightened last.
  if (c.spin == 0 && c.invert == 0 && c.despeckle == 0 && c.deskew == 0) return;
  constexpr std::int32_t kWhite = 0xFFFFFF;
  if (c.spin != 0) {
    switch (c.spinR) {
      // Angles are in hundredths of a degree, so 27000 is 270 degrees; corners uncovered by the
      // turn are filled with white. Another spinR leaves the page unturned.
      case 0: engine.Rotate(27000, 1, kWhite); break;
      case 1: engine.Rotate(9000, 1, kWhite); break;
      case 2: engine.Rotate(18000, 1, kWhite); break;
      default: break;
    }
  }
  if (c.invert != 0 && engine.GetImageBitsPerPixel() == 1) engine.Invert();
  if (c.despeckle != 0) engine.Despeckle();
  if (c.deskew != 0) engine.Deskew();
}

void ReduceToThumbnailCell(ImageEngine& engine, int cellWidth, int cellHeight,
                           const std::function<void(int, int)>& stage) {
  auto step = [&](int from, int to) {
    // Calling an empty std::function throws, so callers that show no progress may pass one.
    if (stage) stage(from, to);
  };
  // A smooth reduction averages a 1-bit page in grey (picking pixels would
  // leave a scatter of dots and lose thin rules between them).
  step(86, 99);
  engine.ResizeImage(static_cast<float>(cellWidth), static_cast<float>(cellHeight), 2);
  step(99, 99);
}

bool ScaleToThumbnail(ImageEngine& engine, ThumbInfo& thumb, const std::function<void(int, int)>& stage) {
  constexpr short kGif = 2;
  int cellWidth = 0;
  int cellHeight = 0;
  ComputeThumbnailCell(static_cast<int>(engine.GetImageWidth()), static_cast<int>(engine.GetImageHeight()),
                       cellWidth, cellHeight, engine.GetXResolution(), engine.GetYResolution());
  // From here on the engine holds the reduced image, and the save below reduces its colours as
  // well; the full page is gone from this engine.
  ReduceToThumbnailCell(engine, cellWidth, cellHeight, stage);

  std::int32_t handle = 0;
  std::int32_t size = 0;
  // A failed save returns before anything in thumb is touched, so its earlier contents remain.
  if (engine.SaveToMemory(&handle, kGif, 8, 0, &size) != 0 || handle == 0) return false;
  thumb.ThumbDateTime = QDateTime::currentDateTime();
  thumb.ThumbSizeX = cellWidth;
  thumb.ThumbSizeY = cellHeight;
  // Cleared first, so that a block that cannot be locked leaves no old picture behind and the
  // function returns false.
  thumb.ThumbData.clear();
  const auto block = static_cast<platform::GlobalHandle>(handle);
  if (const std::uint8_t* bytes = platform::globalLock(block)) {
    thumb.ThumbData.assign(bytes, bytes + platform::globalSize(block));
    platform::globalUnlock(block);
  }
  // The block handed out by SaveToMemory is this function's to free, and it is freed whether or
  // not the lock succeeded.
  platform::globalFree(block);
  return !thumb.ThumbData.empty();
}

std::string ConvertedCopyName(const std::string& source, const std::string& folder, const std::string& extension) {
  const std::string name = platform::fileNameOf(source);
  std::string target = platform::withTrailingSlash(folder) + name;
  // The length is compared first, because substr would throw when the name is shorter than the
  // extension.
  const bool hasExtension = name.size() >= extension.size() &&
                            platform::asciiEqualsIgnoreCase(name.substr(name.size() - extension.size()), extension);
  if (!hasExtension) target = SplitFileTitle(target, extension);
  // An existing file is not overwritten: the copy gets another name. The name is only chosen here
  // and no file is created, so two calls made before the first copy is written can return the same
  // one.
  return QFileInfo::exists(QString::fromStdString(target)) ? MakeUniqueFileName(target) : target;
}
