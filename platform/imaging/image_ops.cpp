#include "platform/imaging/image_ops.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform::imaging {
namespace {

PixPtr own(Pix* pix) { return PixPtr(pix); }

bool paletteIsBlackWhite(const std::array<std::uint32_t, 256>& p) {
  return (p[0] & 0xFFFFFF) == 0 && (p[1] & 0xFFFFFF) == 0xFFFFFF;
}
bool paletteIsGreyRamp(const std::array<std::uint32_t, 256>& p) {
  for (std::uint32_t i = 0; i < 256; ++i)
    if ((p[i] & 0xFFFFFF) != i * 0x010101u) return false;
  return true;
}

// Black and white by light and dark: a colour whose luminance (ITU-R
// BT.601 weights) lies below kLightFromLuminance is black, any other white.
// A palette picture is judged entry by entry, whatever the entries' order
// and however many of them the picture uses: its page in black and white
// then keeps the light and dark of the picture that its thumbnail and every
// other program show (green letters on dark blue stay light letters on a
// dark ground, a page of one light colour stays paper).
constexpr int kLightFromLuminance = 128;

int luminanceOf(l_int32 r, l_int32 g, l_int32 b) { return (299 * r + 587 * g + 114 * b) / 1000; }

// One bit (1 = black) per palette entry, by its luminance.
PixPtr paletteByLuminance(Pix* pix) {
  PIXCMAP* cmap = pixGetColormap(pix);
  const int d = pixGetDepth(pix);
  std::array<bool, 256> dark{};
  for (int i = 0; i < pixcmapGetCount(cmap) && i < 256; ++i) {
    l_int32 r = 0, g = 0, b = 0;
    pixcmapGetColor(cmap, i, &r, &g, &b);
    dark[static_cast<std::size_t>(i)] = luminanceOf(r, g, b) < kLightFromLuminance;
  }
  const int w = pixGetWidth(pix), h = pixGetHeight(pix);
  PixPtr out = own(pixCreate(w, h, 1));
  if (!out) return nullptr;
  pixCopyResolution(out.get(), pix);
  const l_uint32* in = pixGetData(pix);
  l_uint32* bits = pixGetData(out.get());
  const int inWpl = pixGetWpl(pix), outWpl = pixGetWpl(out.get());
  for (int y = 0; y < h; ++y) {
    const l_uint32* line = in + static_cast<std::size_t>(y) * inWpl;
    l_uint32* outLine = bits + static_cast<std::size_t>(y) * outWpl;
    for (int x = 0; x < w; ++x) {
      const l_uint32 index = d == 1 ? GET_DATA_BIT(line, x)
                             : d == 2 ? GET_DATA_DIBIT(line, x)
                             : d == 4 ? GET_DATA_QBIT(line, x)
                                      : GET_DATA_BYTE(line, x);
      if (dark[index & 0xFF]) SET_DATA_BIT(outLine, x);
    }
  }
  return out;
}

// Grey levels (8 bits, no palette) of a picture without a palette, by
// luminance for colour.
PixPtr luminanceOfPicture(Pix* pix) {
  const int d = pixGetDepth(pix);
  if (d == 8) return clonePix(pix);
  if (d != 32) return own(pixConvertTo8(pix, 0));
  return own(pixConvertRGBToGray(pix, 0.299f, 0.587f, 0.114f));
}

PixPtr toBinary(Pix* pix, bool dither) {
  if (pixGetDepth(pix) == 1 && pixGetColormap(pix) == nullptr) return clonePix(pix);
  if (pixGetColormap(pix) != nullptr && !dither) return paletteByLuminance(pix);
  PixPtr grey = pixGetColormap(pix) != nullptr ? toGrey8(pix) : luminanceOfPicture(pix);
  if (!grey) return nullptr;
  PixPtr out = own(dither ? pixDitherToBinary(grey.get()) : pixThresholdToBinary(grey.get(), kLightFromLuminance));
  if (out) pixCopyResolution(out.get(), pix);
  return out;
}

// Grey image quantised to `levels` grey levels in a palette of 2^bits entries.
PixPtr greyLevels(Pix* pix, int bits) {
  PixPtr grey = toGrey8(pix);
  if (!grey) return nullptr;
  const int levels = 1 << bits;
  if (bits == 8) return grey;
  if (bits == 2) return own(pixThresholdTo2bpp(grey.get(), levels, 1));
  if (bits <= 4) return own(pixThresholdTo4bpp(grey.get(), levels, 1));
  return own(pixThresholdOn8bpp(grey.get(), levels, 1));
}

// Ink of a 1-bit page turned as grey. Half grey is the threshold, but a
// line one pixel thick that falls between two rows (or columns) leaves two
// pixels of about half grey each, and a threshold at half drops both where
// the line lies across them evenly, so hairlines come out torn; a lower
// threshold keeps them but thickens every stroke, which recognition reads
// worse. So a pixel a little lighter than half is ink as well where it is
// the middle of a thin line: above and below it, or left and right, lies
// paper within two pixels, and it is the darkest of the three pixels
// there (of two even halves, the later). A hairline so stays one pixel
// thick and whole, and the end of a stroke, paper on one side only, gains
// nothing.
constexpr int kInkBelow = 128;
constexpr int kHairlineBelow = 160;
constexpr int kPaperAbove = 32;  // lighter than the pixel by this much

// v between before and after; before2 and after2 one pixel further out.
bool middleOfHairline(int v, int before2, int before, int after, int after2) {
  if (v > before || v >= after) return false;
  const auto paper = [v](int near, int far) { return near - v >= kPaperAbove || far - v >= kPaperAbove; };
  return paper(before, before2) && paper(after, after2);
}

PixPtr inkOfTurnedGrey(Pix* grey) {
  const int w = pixGetWidth(grey), h = pixGetHeight(grey);
  PixPtr out = own(pixCreate(w, h, 1));
  if (!out) return nullptr;
  const l_uint32* in = pixGetData(grey);
  l_uint32* bits = pixGetData(out.get());
  const int inWpl = pixGetWpl(grey), outWpl = pixGetWpl(out.get());
  const auto at = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return 255;
    return static_cast<int>(GET_DATA_BYTE(in + static_cast<std::size_t>(y) * inWpl, x));
  };
  for (int y = 0; y < h; ++y) {
    const l_uint32* line = in + static_cast<std::size_t>(y) * inWpl;
    l_uint32* outLine = bits + static_cast<std::size_t>(y) * outWpl;
    for (int x = 0; x < w; ++x) {
      const int v = GET_DATA_BYTE(line, x);
      if (v >= kHairlineBelow) continue;
      if (v < kInkBelow || middleOfHairline(v, at(x, y - 2), at(x, y - 1), at(x, y + 1), at(x, y + 2)) ||
          middleOfHairline(v, at(x - 2, y), at(x - 1, y), at(x + 1, y), at(x + 2, y)))
        SET_DATA_BIT(outLine, x);
    }
  }
  return out;
}

// A 1-bit page turned by shears or by sampling tears its thin rules into
// offset steps and frays strokes, which recognition then misreads: it is
// turned as grey with area mapping (each pixel the mean of what lands on
// it) and thresholded, so a line keeps its width and its run.
// Deeper images keep their depth.
PixPtr rotateSmoothly(Pix* pix, float radians, int incolor, bool enlarge) {
  const int w = enlarge ? pixGetWidth(pix) : 0;
  const int h = enlarge ? pixGetHeight(pix) : 0;
  if (pixGetDepth(pix) != 1) return own(pixRotate(pix, radians, L_ROTATE_AREA_MAP, incolor, w, h));
  PixPtr grey = own(pixGetColormap(pix) != nullptr ? pixConvertTo8(pix, 0) : pixConvert1To8(nullptr, pix, 255, 0));
  if (!grey) return nullptr;
  PixPtr turned = own(pixRotate(grey.get(), radians, L_ROTATE_AREA_MAP, incolor, w, h));
  if (!turned) return nullptr;
  PixPtr out = inkOfTurnedGrey(turned.get());
  if (out) pixCopyResolution(out.get(), pix);
  return out;
}

}  // namespace

PixPtr toGrey8(Pix* pix) {
  if (pixGetDepth(pix) == 8 && pixGetColormap(pix) == nullptr) return clonePix(pix);
  return own(pixConvertTo8(pix, 0));
}

PixPtr convertToBits(Pix* pix, int bits, bool dither) {
  if (pix == nullptr) return nullptr;
  const int d = pixGetDepth(pix);
  switch (bits) {
    case 0:
      return toGrey8(pix);
    case 1:
      return toBinary(pix, dither);
    case 16: case 24: case 32:
      return d == 32 ? clonePix(pix) : own(pixConvertTo32(pix));
    default:
      break;
  }
  if (bits < 2 || bits > 8) return nullptr;
  if (d != 32 && d != 16 && d <= bits) return clonePix(pix);  // already no deeper than asked
  if (hasOnlyGreys(pix)) return greyLevels(pix, bits);
  PixPtr colour = d == 32 ? clonePix(pix) : own(pixConvertTo32(pix));
  if (!colour) return nullptr;
  return own(pixMedianCutQuantGeneral(colour.get(), dither ? 1 : 0, 0, 1 << bits, 0, 1, 1));
}

PixPtr reduceWithPalette(Pix* pix, int bits, const std::array<std::uint32_t, 256>& palette, bool dither) {
  if (pix == nullptr) return nullptr;
  if (bits == 1 && paletteIsBlackWhite(palette)) return toBinary(pix, dither);
  if (bits == 8 && paletteIsGreyRamp(palette)) return toGrey8(pix);
  if (bits < 1 || bits > 8) return convertToBits(pix, bits, dither);
  PixPtr colour = pixGetDepth(pix) == 32 ? clonePix(pix) : own(pixConvertTo32(pix));
  if (!colour) return nullptr;
  const int depth = bits == 1 ? 1 : bits == 2 ? 2 : bits <= 4 ? 4 : 8;
  PIXCMAP* cmap = pixcmapCreate(depth);
  for (int i = 0; i < (1 << depth); ++i) {
    std::uint32_t c = palette[static_cast<std::size_t>(i)];
    pixcmapAddColor(cmap, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
  }
  PixPtr out = own(pixOctcubeQuantFromCmap(colour.get(), cmap, depth, 4, L_EUCLIDEAN_DISTANCE));
  pixcmapDestroy(&cmap);
  return out;
}

PixPtr orientUpright(Pix* pix, int orientation) {
  if (pix == nullptr) return nullptr;
  PixPtr out;
  switch (orientation) {
    case 2: out = own(pixFlipLR(nullptr, pix)); break;
    case 3: out = own(pixRotate180(nullptr, pix)); break;
    case 4: out = own(pixFlipTB(nullptr, pix)); break;
    case 6: out = own(pixRotate90(pix, 1)); break;
    case 8: out = own(pixRotate90(pix, -1)); break;
    case 5:  // mirrored about the diagonal from the top left
    case 7:  // mirrored about the other diagonal
      out = own(pixRotate90(pix, 1));
      if (out) out = own(orientation == 5 ? pixFlipLR(nullptr, out.get()) : pixFlipTB(nullptr, out.get()));
      break;
    default: return clonePix(pix);
  }
  if (out && orientationTurnsSides(orientation)) pixSetResolution(out.get(), pixGetYRes(pix), pixGetXRes(pix));
  return out;
}

PixPtr invertImage(Pix* pix) {
  if (pixGetColormap(pix) != nullptr) {
    // invert the palette entries themselves
    PixPtr out = own(pixCopy(nullptr, pix));
    if (out) {
      PIXCMAP* cmap = pixGetColormap(out.get());
      for (int i = 0; i < pixcmapGetCount(cmap); ++i) {
        l_int32 r, g, b;
        pixcmapGetColor(cmap, i, &r, &g, &b);
        pixcmapResetColor(cmap, i, 255 - r, 255 - g, 255 - b);
      }
    }
    return out;
  }
  return own(pixInvert(nullptr, pix));
}

PixPtr rotateImage(Pix* pix, int hundredths, bool enlarge, std::uint32_t fill) {
  int a = hundredths % 36000;
  if (a < 0) a += 36000;
  if (a % 9000 == 0) return own(pixRotateOrth(pix, a / 9000));
  const float radians = static_cast<float>(a / 100.0 * M_PI / 180.0);
  const int incolor = (fill & 0xFFFFFF) == 0 ? L_BRING_IN_BLACK : L_BRING_IN_WHITE;
  return rotateSmoothly(pix, radians, incolor, enlarge);
}

PixPtr resizeImage(Pix* pix, int width, int height, bool smooth) {
  if (pix == nullptr || width <= 0 || height <= 0) return nullptr;
  PixPtr src = clonePix(pix);
  const int d = pixGetDepth(pix);
  const bool plainBits = d == 1 && pixGetColormap(pix) == nullptr;
  if (d == 1 && (!smooth || plainBits)) {
    // Halve with "any ink" so that thin strokes survive the sampling; an
    // average keeps them anyway, and is taken over four pixels a side at
    // least, so that strokes stay as dark as they read on the page.
    const int over = smooth ? 4 : 1;
    while (pixGetWidth(src.get()) / 2 >= width * over && pixGetHeight(src.get()) / 2 >= height * over) {
      PixPtr half = own(pixReduceRankBinary2(src.get(), 1, nullptr));
      if (!half) break;
      src = std::move(half);
    }
  }
  const float sx = static_cast<float>(width) / pixGetWidth(src.get());
  const float sy = static_cast<float>(height) / pixGetHeight(src.get());
  PixPtr out;
  if (!smooth) {
    out = own(pixScaleBySampling(src.get(), sx, sy));
  } else if (plainBits && sx < 1.0f && sy < 1.0f) {
    // A 1-bit page is reduced by averaging, in grey, the area each pixel
    // covers (sampling it keeps a scatter of dots and drops thin rules),
    // straight to grey without a full-size grey copy.
    out = own(pixScaleToGray(src.get(), std::max(sx, sy)));
    if (out && (pixGetWidth(out.get()) != width || pixGetHeight(out.get()) != height))
      out = own(pixScaleGeneral(out.get(), static_cast<float>(width) / pixGetWidth(out.get()),
                                static_cast<float>(height) / pixGetHeight(out.get()), 0.0f, 0));
  } else {
    PixPtr plain = pixGetColormap(src.get()) != nullptr ? own(pixRemoveColormap(src.get(), REMOVE_CMAP_BASED_ON_SRC))
                                                        : clonePix(src.get());
    if (!plain) return nullptr;
    if (pixGetDepth(plain.get()) < 8) plain = own(pixConvertTo8(plain.get(), 0));
    out = own(pixScaleGeneral(plain.get(), sx, sy, 0.0f, 0));
  }
  if (out && (pixGetWidth(out.get()) != width || pixGetHeight(out.get()) != height))
    out = own(pixResizeToMatch(out.get(), nullptr, width, height));
  if (out) pixCopyResolution(out.get(), pix);
  return out;
}

PixPtr createBlank(int width, int height, int bits) {
  if (width <= 0 || height <= 0 || static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels)
    return nullptr;
  const int depth = bits <= 1 ? 1 : bits <= 8 ? 8 : 32;
  PixPtr pix = own(pixCreate(width, height, depth));
  if (!pix) return nullptr;
  if (depth == 1) pixClearAll(pix.get());  // 0 is white
  else pixSetAll(pix.get());
  return pix;
}

PixPtr despeckle(Pix* pix, int dpi) {
  if (pix == nullptr) return nullptr;
  if (dpi <= 0) dpi = kDefaultDpi;
  const int maxSide = std::max(1, static_cast<int>(kMaxSpeckMm * dpi / 25.4));
  const int margin = std::max(1, static_cast<int>(std::lround(kSpeckIsolationMm * dpi / 25.4)));
  PixPtr bin = toBinary(pix, false);
  if (!bin) return nullptr;
  PixPtr small = own(pixSelectBySize(bin.get(), maxSide, maxSide, 8, L_SELECT_IF_BOTH, L_SELECT_IF_LTE, nullptr));
  if (!small) return nullptr;
  PixPtr big = own(pixSubtract(nullptr, bin.get(), small.get()));
  PixPtr near = own(pixDilateBrick(nullptr, big.get(), 2 * margin + 1, 2 * margin + 1));
  PixPtr seed = own(pixAnd(nullptr, small.get(), near.get()));
  PixPtr kept = own(pixSeedfillBinary(nullptr, seed.get(), small.get(), 8));
  PixPtr removed = own(pixSubtract(nullptr, small.get(), kept.get()));
  if (!removed) return nullptr;
  if (pixGetDepth(pix) == 1 && pixGetColormap(pix) == nullptr) return own(pixSubtract(nullptr, pix, removed.get()));
  PixPtr out = own(pixCopy(nullptr, pix));
  if (!out) return nullptr;
  if (pixGetColormap(out.get()) != nullptr) {
    pixSetMaskedCmap(out.get(), removed.get(), 0, 0, 255, 255, 255);
  } else {
    pixSetMasked(out.get(), removed.get(), pixGetDepth(out.get()) == 32 ? 0xFFFFFF00 : 0xFFFFFFFF);
  }
  return out;
}

bool findSkew(Pix* pix, float& degrees, float& confidence) {
  degrees = 0;
  confidence = 0;
  PixPtr bin = toBinary(pix, false);
  if (!bin) return false;
  // Lines of horizontal text, and the columns of vertical text turned into
  // lines; a turn by a quarter keeps the sign of the skew.
  float rowDegrees = 0, rowConfidence = 0;
  const bool rows = pixFindSkew(bin.get(), &rowDegrees, &rowConfidence) == 0;
  PixPtr turned = own(pixRotate90(bin.get(), 1));
  float columnDegrees = 0, columnConfidence = 0;
  const bool columns = turned && pixFindSkew(turned.get(), &columnDegrees, &columnConfidence) == 0;
  if (!rows && !columns) return false;
  if (columns && (!rows || columnConfidence > rowConfidence)) {
    degrees = columnDegrees;
    confidence = columnConfidence;
  } else {
    degrees = rowDegrees;
    confidence = rowConfidence;
  }
  return true;
}

PixPtr deskew(Pix* pix, float* appliedDegrees) {
  if (appliedDegrees != nullptr) *appliedDegrees = 0;
  float degrees = 0, confidence = 0;
  if (!findSkew(pix, degrees, confidence) || confidence < kDeskewMinConfidence ||
      std::abs(degrees) < kDeskewMinDegrees)
    return clonePix(pix);
  const float radians = static_cast<float>(degrees * M_PI / 180.0);
  PixPtr out = rotateSmoothly(pix, radians, L_BRING_IN_WHITE, false);
  if (out && appliedDegrees != nullptr) *appliedDegrees = degrees;
  return out;
}

QImage toQImage(Pix* source) {
  if (source == nullptr) return {};
  PixPtr pix = clonePix(source);
  int d = pixGetDepth(pix.get());
  // 1 bit keeps its two colours below (Leptonica's 1-to-8 conversion would
  // put white and black in place of a palette's own entries).
  if (d == 16 || d == 2 || d == 4) {
    pix = own(pixConvertTo8(pix.get(), pixGetColormap(pix.get()) != nullptr));
    if (!pix) return {};
    d = 8;
  }
  const int w = pixGetWidth(pix.get());
  const int h = pixGetHeight(pix.get());
  QImage image;
  if (d == 32) {
    const bool alpha = pixGetSpp(pix.get()) == 4;
    image = QImage(w, h, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull()) return {};
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < h; ++y) {
      const l_uint32* src = data + static_cast<std::size_t>(y) * wpl;
      auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < w; ++x) {
        l_uint32 p = src[x];
        dst[x] = ((alpha ? (p & 0xFF) : 0xFFu) << 24) | (p >> 8);
      }
    }
  } else {
    PixPtr swapped = own(pixEndianByteSwapNew(pix.get()));
    if (!swapped) return {};
    PIXCMAP* cmap = pixGetColormap(pix.get());
    if (d == 1) {
      image = QImage(w, h, QImage::Format_Mono);
      if (cmap != nullptr) {
        QVector<QRgb> table;
        for (int i = 0; i < 2; ++i) {
          l_int32 r = 0, g = 0, b = 0;
          if (i < pixcmapGetCount(cmap)) pixcmapGetColor(cmap, i, &r, &g, &b);
          table.push_back(qRgb(r, g, b));
        }
        image.setColorTable(table);
      } else {
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
      }
    } else if (cmap != nullptr) {
      image = QImage(w, h, QImage::Format_Indexed8);
      QVector<QRgb> table;
      for (int i = 0; i < pixcmapGetCount(cmap); ++i) {
        l_int32 r, g, b;
        pixcmapGetColor(cmap, i, &r, &g, &b);
        table.push_back(qRgb(r, g, b));
      }
      while (table.size() < 256) table.push_back(qRgb(0, 0, 0));
      image.setColorTable(table);
    } else {
      image = QImage(w, h, QImage::Format_Grayscale8);
    }
    if (image.isNull()) return {};
    const int rowBytes = (w * d + 7) / 8;
    l_uint32* data = pixGetData(swapped.get());
    const int wpl = pixGetWpl(swapped.get());
    for (int y = 0; y < h; ++y)
      std::memcpy(image.scanLine(y), data + static_cast<std::size_t>(y) * wpl, static_cast<std::size_t>(rowBytes));
  }
  const int xres = pixGetXRes(pix.get());
  const int yres = pixGetYRes(pix.get());
  if (xres > 0) image.setDotsPerMeterX(static_cast<int>(std::lround(xres / 0.0254)));
  if (yres > 0) image.setDotsPerMeterY(static_cast<int>(std::lround(yres / 0.0254)));
  return image;
}

PixPtr fromQImage(const QImage& source) {
  if (source.isNull()) return nullptr;
  const int w = source.width();
  const int h = source.height();
  PixPtr pix;
  if (source.format() == QImage::Format_Grayscale8) {
    pix = own(pixCreate(w, h, 8));
    if (!pix) return nullptr;
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < h; ++y) {
      const uchar* src = source.constScanLine(y);
      l_uint32* line = data + static_cast<std::size_t>(y) * wpl;
      for (int x = 0; x < w; ++x) SET_DATA_BYTE(line, x, src[x]);
    }
  } else {
    const QImage rgb = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    pix = own(pixCreate(w, h, 32));
    if (!pix) return nullptr;
    if (source.hasAlphaChannel()) pixSetSpp(pix.get(), 4);
    l_uint32* data = pixGetData(pix.get());
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < h; ++y) {
      const auto* src = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
      l_uint32* line = data + static_cast<std::size_t>(y) * wpl;
      for (int x = 0; x < w; ++x) line[x] = (src[x] << 8) | static_cast<l_uint32>(qAlpha(src[x]));
    }
  }
  const int xres = static_cast<int>(std::lround(source.dotsPerMeterX() * 0.0254));
  const int yres = static_cast<int>(std::lround(source.dotsPerMeterY() * 0.0254));
  pixSetResolution(pix.get(), xres, yres);
  return pix;
}

}  // namespace platform::imaging
