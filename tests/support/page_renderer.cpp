/*
 * Draws test pages as one-bit images and records where everything on them lies, so that
 * recognition can be checked against known truth. The builder's add calls only queue items;
 * render() draws them on a grey page, takes the text boxes from the ink actually drawn, then
 * skews, turns and thresholds the page and moves the boxes along. Glyphs are shaped by HarfBuzz
 * and rasterised by FreeType, while QPainter draws just rules, dots and figures. Font files come
 * from a registry shared by the process or from fontconfig, so a family must be registered before
 * the render that uses it.
 */
#include "tests/support/page_renderer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace testpages {

// Counts an inch as 25 mm and cuts off the fraction: 10 mm at 300 dpi give 120 pixels, where the
// exact value is about 118.
int libraryMm(double mm, int dpi) { return static_cast<int>(mm * dpi * 4 / 100); }

// Counts whole bytes, padding included, so it equals the number of black pixels only while the
// padding bits stay 0, as blankPage() and render() leave them.
long RenderedPage::blackCount() const {
  long n = 0;
  for (auto b : bits) n += __builtin_popcount(b);
  return n;
}

bool RenderedPage::savePng(const QString& path) const {
  QImage img(width, height, QImage::Format_Mono);
  img.setColor(0, qRgb(255, 255, 255));
  img.setColor(1, qRgb(0, 0, 0));
  for (int y = 0; y < height; ++y) {
    // QImage aligns its rows to 4 bytes, which may differ from the page's row length; the smaller
    // of the two keeps the copy inside both buffers.
    std::copy_n(bits.data() + static_cast<std::size_t>(y) * bytesPerRow, std::min(bytesPerRow, static_cast<int>(img.bytesPerLine())), img.scanLine(y));
  }
  return img.save(path);
}

// A 0 bit is white, so clearing the buffer gives an empty sheet.
RenderedPage blankPage(int widthPx, int heightPx, int dpi) {
  RenderedPage page;
  page.width = widthPx;
  page.height = heightPx;
  page.dpi = dpi;
  page.bytesPerRow = paddedRowBytes(widthPx);
  page.bits.assign(static_cast<std::size_t>(page.bytesPerRow) * heightPx, 0);
  return page;
}

PageBuilder::PageBuilder(int widthPx, int heightPx, int dpi) : width_(widthPx), height_(heightPx), dpi_(dpi) {}

// The text repeats when it is shorter than charsPerLine times lines. It must not be empty if any
// character is to be drawn, because render() takes the index modulo its length.
void PageBuilder::addText(QPoint topLeft, const QString& text, double pointSize, int charsPerLine, int lines,
                          bool vertical, double lineSpacing, const QString& family) {
  texts_.push_back({topLeft, text, pointSize, charsPerLine, lines, vertical, lineSpacing, family});
}

void PageBuilder::addVerticalTiers(QPoint topRight, const QString& text, double pointSize, int charsPerColumn,
                                   int columns, int tiers, int tierGap, double lineSpacing, const QString& family,
                                   int charGap) {
  // At 12 points and 300 dpi a cell is 50 pixels and the default advance 55. With 20 characters a
  // column, a tier is 1100 high, and a gap of 60 starts the next one 1160 further down.
  const int cellPx = static_cast<int>(std::lround(pointSize * dpi_ / 72.0));
  const int advance = cellPx + (charGap >= 0 ? charGap : cellPx / 10);
  const int tierHeight = charsPerColumn * advance;
  for (int t = 0; t < tiers; ++t) {
    // The caller gives the right edge of the first column, but an item stores the left edge of its
    // first cell, hence the step back by one cell.
    TextItem item{QPoint(topRight.x() - cellPx, topRight.y() + t * (tierHeight + tierGap)), text, pointSize,
                  charsPerColumn, columns, true, lineSpacing, family};
    item.tier = t;
    // Each tier goes on where the one above stopped: with 20 characters in each of 10 columns,
    // tier 1 starts at character 200.
    item.textOffset = t * charsPerColumn * columns;
    item.charGap = charGap;
    texts_.push_back(item);
  }
}

void PageBuilder::addHeading(QPoint topLeft, const QString& text, double pointSize, bool vertical,
                             const QString& family) {
  // The text's own length serves as the line length, so the heading stays on one line and is not
  // repeated.
  TextItem item{topLeft, text, pointSize, static_cast<int>(text.size()), 1, vertical, 1.0, family};
  item.heading = true;
  texts_.push_back(item);
}

void PageBuilder::addShapedLine(QPoint origin, const QString& text, double pointSize, bool vertical,
                                const QString& family) {
  // The origin is the pen's start for the whole run, so a horizontal line stands on its baseline
  // there, unlike addText(), whose point is a cell's corner.
  TextItem item{origin, text, pointSize, static_cast<int>(text.size()), 1, vertical, 1.0, family};
  item.shaped = true;
  texts_.push_back(item);
}

void PageBuilder::addRule(QRect rect, bool horizontal) { rules_.push_back({rect, horizontal}); }

void PageBuilder::addDottedLine(QPoint start, int length, bool horizontal, int dotSize, int pitch) {
  DottedTruth d;
  d.horizontal = horizontal;
  d.dotSize = dotSize;
  d.pitch = pitch;
  // Length 100 with dots of 4 every 10 gives 96 / 10 * 10 + 4 = 94: ten dots, the last from 90 to
  // 94. The recorded box thus ends with ink and not in a gap.
  const int last = (length - dotSize) / pitch * pitch + dotSize;  // the last whole dot's end
  d.rect = horizontal ? QRect(start.x(), start.y(), last, dotSize) : QRect(start.x(), start.y(), dotSize, last);
  dotted_.push_back(d);
}

void PageBuilder::addFigure(QRect rect, FigureKind kind) { figures_.push_back({rect, kind}); }

namespace {

void drawFigure(QPainter& p, const FigureTruth& f) {
  const QRect r = f.rect;
  switch (f.kind) {
    case FigureKind::Solid:
      p.fillRect(r, Qt::black);
      break;
    case FigureKind::Photo: {
      // Large dark areas with light patches, like a thresholded photograph.
      p.fillRect(r, Qt::black);
      // The fixed seed gives the same patches in each run, so results on this figure can be
      // compared.
      QRandomGenerator rng(42);
      p.setBrush(Qt::white);
      p.setPen(Qt::NoPen);
      for (int i = 0; i < 6; ++i) {
        const int w = r.width() / 10 + static_cast<int>(rng.bounded(r.width() / 8 + 1));
        const int h = r.height() / 10 + static_cast<int>(rng.bounded(r.height() / 8 + 1));
        const int x = r.left() + static_cast<int>(rng.bounded(std::max(1, r.width() - w)));
        const int y = r.top() + static_cast<int>(rng.bounded(std::max(1, r.height() - h)));
        p.drawEllipse(QRect(x, y, w, h));
      }
      break;
    }
    case FigureKind::Hatched: {
      // Bold diagonal bands, as in a bar chart's fill.
      const int band = std::max(8, r.width() / 12);
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(Qt::black, band, Qt::SolidLine, Qt::FlatCap));
      p.setClipRect(r);
      // The bands lean to the right on their way down, so the first starts one height left of the
      // box to fill its lower left corner. The clip cuts off what sticks out.
      for (int d = -r.height(); d < r.width(); d += band * 2) {
        p.drawLine(r.left() + d, r.top(), r.left() + d + r.height(), r.bottom());
      }
      p.setClipping(false);
      break;
    }
    case FigureKind::Drawing: {
      p.setPen(QPen(Qt::black, 4));
      p.setBrush(Qt::NoBrush);
      // Half of the 4-pixel pen falls outside the line it follows; the inset of 2 keeps the frame
      // within the recorded box.
      p.drawRect(r.adjusted(2, 2, -2, -2));
      p.setBrush(Qt::black);
      p.setPen(Qt::NoPen);
      p.drawEllipse(r.adjusted(r.width() / 10, r.height() / 10, -r.width() / 10, -r.height() / 10));
      break;
    }
  }
}


// ---- shaping and rasterising ----------------------------------------------

// One shaped glyph: its grey bitmap (255 full ink) at (x, y) from the pen's
// start, and the character (UTF-16 index) it came from.
struct InkGlyph {
  int x = 0, y = 0;
  int width = 0, height = 0;
  int cluster = 0;
  // In whole pixels and horizontal only, so it is 0 in a vertical run; render() uses it to centre
  // horizontal glyphs.
  int advance = 0;
  std::vector<std::uint8_t> grey;
};

struct FontFile {
  std::string path;
  int index = 0;
};

struct RegisteredFont {
  std::string path;
  bool cjk = false;
};

// Built on first use, so a registration made while other static objects are being set up already
// finds the map.
std::map<QString, RegisteredFont>& registeredFonts() {
  static std::map<QString, RegisteredFont> fonts;
  return fonts;
}

bool isCjkFamily(const QString& family) {
  // The flag given at registration wins over the name; only unregistered families are judged by
  // "CJK" in their name.
  if (auto it = registeredFonts().find(family); it != registeredFonts().end()) return it->second.cjk;
  return family.contains(QStringLiteral("CJK"));
}

// The file of a family: a registered file, else through fontconfig (cached:
// the answer never changes during a run).
FontFile fontFileOf(const QString& family) {
  // Looked up before the cache, so a family registered after fontconfig has answered for it still
  // switches to the registered file.
  if (auto it = registeredFonts().find(family); it != registeredFonts().end()) return FontFile{it->second.path, 0};
  static std::map<QString, FontFile> cache;
  if (auto it = cache.find(family); it != cache.end()) return it->second;
  FontFile found;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.toUtf8().constData()));
  if (pattern != nullptr) {
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Fontconfig returns the nearest font it has, so a family that is not installed usually yields
    // a substitute and not an empty path.
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result); match != nullptr) {
      FcChar8* file = nullptr;
      int index = 0;
      // The string belongs to the match, so it is copied before the match is destroyed.
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) found.path = reinterpret_cast<char*>(file);
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) found.index = index;
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
  }
  // A failed search is stored too, as an empty path, and is not repeated.
  cache[family] = found;
  return found;
}

struct FtLibrary {
  FT_Library lib = nullptr;
  FtLibrary() { FT_Init_FreeType(&lib); }
  ~FtLibrary() { FT_Done_FreeType(lib); }
  FtLibrary(const FtLibrary&) = delete;
  FtLibrary& operator=(const FtLibrary&) = delete;
};

// One face at one size, with its HarfBuzz font.
class ShapingFont {
 public:
  // Any failure leaves the object false: shape() then returns no glyphs and advanceOf() 0, so the
  // text is missing from both the page and its truth.
  ShapingFont(const QString& family, double pointSize, int dpi) {
    static FtLibrary ft;
    const FontFile file = fontFileOf(family);
    if (ft.lib == nullptr || file.path.empty() ||
        FT_New_Face(ft.lib, file.path.c_str(), file.index, &face_) != 0) {
      face_ = nullptr;
      return;
    }
    // The size is in 64ths of a point, and width 0 means the same as the height. It must be set
    // before the HarfBuzz font is made, which takes its scale from the face.
    FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(std::lround(pointSize * 64)), static_cast<FT_UInt>(dpi),
                     static_cast<FT_UInt>(dpi));
    // HarfBuzz takes its own reference to the face, so the destructor releases the font and the
    // face separately.
    font_ = hb_ft_font_create_referenced(face_);
  }
  ~ShapingFont() {
    if (font_ != nullptr) hb_font_destroy(font_);
    if (face_ != nullptr) FT_Done_Face(face_);
  }
  ShapingFont(const ShapingFont&) = delete;
  ShapingFont& operator=(const ShapingFont&) = delete;
  explicit operator bool() const { return font_ != nullptr; }

  // Shapes `text` with the pen starting at (0, 0) and returns its glyphs'
  // bitmaps placed in pixels (y down).  Vertical runs use the vertical forms.
  std::vector<InkGlyph> shape(const QString& text, bool vertical) const {
    std::vector<InkGlyph> glyphs;
    if (!*this) return glyphs;
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t*>(text.utf16()), static_cast<int>(text.size()),
                        0, static_cast<int>(text.size()));
    hb_buffer_set_direction(buffer, vertical ? HB_DIRECTION_TTB : HB_DIRECTION_LTR);
    // Script and language are fixed so that the glyph choice does not depend on the characters or
    // the locale.
    hb_buffer_set_script(buffer, HB_SCRIPT_HAN);
    hb_buffer_set_language(buffer, hb_language_from_string("ja", -1));
    hb_feature_t features[2];
    hb_feature_from_string("vert", -1, &features[0]);
    hb_feature_from_string("vrt2", -1, &features[1]);
    // Horizontal runs pass a count of 0, so the vertical features in the array are ignored.
    hb_shape(font_, buffer, features, vertical ? 2 : 0);
    unsigned count = 0;
    hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    // Pen in 26.6 units, HarfBuzz coordinates (y up); offsets place the
    // glyph's horizontal origin relative to the pen, also in vertical runs.
    long penX = 0, penY = 0;
    for (unsigned i = 0; i < count; ++i) {
      const long originX = penX + positions[i].x_offset;
      const long originY = penY + positions[i].y_offset;
      // The pen moves before the checks that may skip a glyph. A blank or a glyph that fails to
      // load therefore still keeps its room, and those after it stay in place.
      penX += positions[i].x_advance;
      penY += positions[i].y_advance;
      if (FT_Load_Glyph(face_, infos[i].codepoint, FT_LOAD_DEFAULT) != 0) continue;
      if (FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
      const FT_Bitmap& bm = face_->glyph->bitmap;
      if (bm.width == 0 || bm.rows == 0) continue;
      InkGlyph g;
      g.cluster = static_cast<int>(infos[i].cluster);
      g.advance = static_cast<int>(positions[i].x_advance / 64);
      g.width = static_cast<int>(bm.width);
      g.height = static_cast<int>(bm.rows);
      g.x = static_cast<int>(originX / 64) + face_->glyph->bitmap_left;
      // Both terms change sign because HarfBuzz and FreeType count upwards. An origin at -640 is
      // 10 pixels down; with a bitmap top of 8 the glyph starts at y = 10 - 8 = 2.
      g.y = -static_cast<int>(originY / 64) - face_->glyph->bitmap_top;
      g.grey.resize(static_cast<std::size_t>(g.width) * g.height);
      for (int r = 0; r < g.height; ++r) {
        // Copied row by row because the bitmap's pitch may be larger than its width.
        std::copy_n(bm.buffer + r * bm.pitch, g.width, g.grey.begin() + static_cast<std::ptrdiff_t>(r) * g.width);
      }
      glyphs.push_back(std::move(g));
    }
    hb_buffer_destroy(buffer);
    return glyphs;
  }

  // The horizontal advance of one character, pixels.
  int advanceOf(const QString& ch) const {
    if (!*this) return 0;
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const std::uint16_t*>(ch.utf16()), static_cast<int>(ch.size()), 0,
                        static_cast<int>(ch.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font_, buffer, nullptr, 0);
    unsigned count = 0;
    hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    long advance = 0;
    for (unsigned i = 0; i < count; ++i) advance += positions[i].x_advance;
    hb_buffer_destroy(buffer);
    return static_cast<int>(advance / 64);
  }

 private:
  FT_Face face_ = nullptr;
  hb_font_t* font_ = nullptr;
};

// Matches the final threshold in render(): a glyph value of 128 becomes shade 255 - 128 = 127,
// which is below 128 and turns black. Changing one without the other would make the boxes disagree
// with the printed ink.
constexpr int kInkThreshold = 128;

// 、 and 。, which a row and a column set apart.
bool isStop(QChar c) { return c == QChar(0x3001) || c == QChar(0x3002); }

// Draws the glyph at (dx, dy) into the grey page (darkest wins) and returns
// its ink box on the page (empty when it has no ink).
QRect drawGlyph(QImage& gray, const InkGlyph& g, int dx, int dy) {
  int l = INT_MAX, t = INT_MAX, r = INT_MIN, b = INT_MIN;
  for (int y = 0; y < g.height; ++y) {
    const int py = g.y + y + dy;
    if (py < 0 || py >= gray.height()) continue;
    uchar* row = gray.scanLine(py);
    for (int x = 0; x < g.width; ++x) {
      const int px = g.x + x + dx;
      if (px < 0 || px >= gray.width()) continue;
      const std::uint8_t v = g.grey[static_cast<std::size_t>(y) * g.width + x];
      const uchar shade = static_cast<uchar>(255 - v);
      // Taking the darker value keeps a glyph's pale edge from wiping out ink already there, such
      // as a rule or a neighbour.
      if (shade < row[px]) row[px] = shade;
      // Pale edge pixels are drawn but do not widen the box, as they turn white in the final page.
      if (v >= kInkThreshold) {
        l = std::min(l, px);
        r = std::max(r, px);
        t = std::min(t, py);
        b = std::max(b, py);
      }
    }
  }
  // The bounds start inverted, so r < l still holds when no pixel reached the threshold, also for
  // a glyph wholly off the page.
  return r < l ? QRect() : QRect(QPoint(l, t), QPoint(r, b));
}

// The bottom of the ideographic em box lies 12 % of the em below the
// baseline in the CJK fonts.
constexpr int kBaselinePermille = 880;

}  // namespace

void registerFontFile(const QString& family, const std::string& path, bool cjk) {
  registeredFonts()[family] = RegisteredFont{path, cjk};
}

RenderedPage PageBuilder::render(double skewDegrees, int quarterTurns) const {
  QImage gray(width_, height_, QImage::Format_Grayscale8);
  gray.fill(255);
  RenderedPage page;
  {
    // This painter has to be gone before drawGlyph() writes to the image's rows directly, hence
    // the inner block.
    QPainter p(&gray);
    // Without smoothing, edges are pure black or white, so the drawn shapes fill whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    for (const auto& rule : rules_) p.fillRect(rule.rect, Qt::black);
    for (const auto& d : dotted_) {
      const int length = d.horizontal ? d.rect.width() : d.rect.height();
      for (int at = 0; at + d.dotSize <= length; at += d.pitch) {
        const QPoint corner = d.horizontal ? d.rect.topLeft() + QPoint(at, 0) : d.rect.topLeft() + QPoint(0, at);
        p.fillRect(QRect(corner, QSize(d.dotSize, d.dotSize)), Qt::black);
      }
    }
    for (const auto& fig : figures_) drawFigure(p, fig);
  }
  // Text, glyph by glyph, with the truth taken from each glyph's own ink.
  for (const auto& item : texts_) {
    const ShapingFont font(item.family, item.pointSize, dpi_);
    BlockTruth block;
    block.vertical = item.vertical;
    block.heading = item.heading;
    block.tier = item.tier;
    if (item.shaped) {
      LineTruth lt;
      for (const InkGlyph& g : font.shape(item.text, item.vertical)) {
        const QRect ink = drawGlyph(gray, g, item.topLeft.x(), item.topLeft.y());
        // A glyph formed from several characters is recorded under the character at its cluster
        // index. One without ink gets no entry.
        if (!ink.isNull()) lt.glyphs.push_back({ink, item.text.at(g.cluster)});
      }
      block.lines.push_back(lt);
      page.blocks.push_back(block);
      continue;
    }
    const int cellPx = static_cast<int>(std::lround(item.pointSize * dpi_ / 72.0));
    const int pitch = static_cast<int>(std::lround(cellPx * item.lineSpacing));
    const int advance = cellPx + (item.charGap >= 0 ? item.charGap : cellPx / 10);
    // Only horizontal text in a font not counted as CJK uses the font's own widths; charGap has no
    // effect on it.
    const bool proportional = !isCjkFamily(item.family) && !item.vertical;
    // For a 50-pixel cell the baseline lies 50 * 880 / 1000 = 44 pixels below the cell's top.
    const int baseline = cellPx * kBaselinePermille / 1000;
    // Counts on across the lines, so each continues the text of the one before.
    int k = item.textOffset;
    for (int line = 0; line < item.lines; ++line) {
      LineTruth lt;
      int x = item.topLeft.x();
      for (int c = 0; c < item.charsPerLine; ++c) {
        const QString ch(item.text.at(k++ % item.text.size()));
        // Columns run from right to left: each further line of a vertical item moves left by one
        // pitch.
        const QPoint cell = item.vertical ? QPoint(item.topLeft.x() - line * pitch, item.topLeft.y() + c * advance)
                                          : QPoint(proportional ? x : item.topLeft.x() + c * advance,
                                                   item.topLeft.y() + line * pitch);
        const int width = proportional ? font.advanceOf(ch) : cellPx;
        x += width;
        // Skipped only after the position has moved on, so a space leaves a gap but adds no glyph
        // to the truth.
        if (ch.at(0).isSpace()) continue;
        // An upright stop is shaped as in a row, without the vertical form, and then centred in
        // its cell.
        const bool upright = item.vertical && uprightStops_ && isStop(ch.at(0));
        const std::vector<InkGlyph> glyphs = font.shape(ch, item.vertical && !upright);
        // Vertical: the pen starts at the top centre of the cell; horizontal
        // (and an upright stop): on the baseline, the glyph centred in its cell.
        QPoint pen;
        if (item.vertical && !upright) {
          // Shifts the stop left by a fraction of the cell: 0.2 with a 50-pixel cell gives 10
          // pixels.
          const int inward = isStop(ch.at(0)) ? static_cast<int>(std::lround(stopsInward_ * cellPx)) : 0;
          pen = QPoint(cell.x() + cellPx / 2 - inward, cell.y());
        } else {
          int shaped = 0;
          for (const InkGlyph& g : glyphs) shaped += g.advance;
          // A glyph with an advance of 40 in a 50-pixel cell starts 5 pixels in. Proportional text
          // starts at the running x.
          pen = QPoint(cell.x() + (proportional ? 0 : (cellPx - shaped) / 2), cell.y() + baseline);
        }
        QRect ink;
        // One character may give several glyphs; their boxes join into one entry. A null box adds
        // nothing to the union.
        for (const InkGlyph& g : glyphs) ink = ink.united(drawGlyph(gray, g, pen.x(), pen.y()));
        if (!ink.isNull()) lt.glyphs.push_back({ink, ch.at(0)});
      }
      block.lines.push_back(lt);
    }
    page.blocks.push_back(block);
  }
  // Lines and blocks bound their glyphs.
  for (auto& block : page.blocks) {
    QRect br;
    for (auto& line : block.lines) {
      QRect lr;
      for (auto& g : line.glyphs) lr = lr.united(g.rect);
      line.rect = lr;
      br = br.united(lr);
    }
    block.rect = br;
  }
  page.rules = rules_;
  page.dotted = dotted_;
  page.figures = figures_;

  // Applied once for each change of the image, in the same order, so the boxes follow both skew
  // and turn. mapRect() gives the upright box around the moved one, so skewed boxes come out
  // somewhat larger. Flags such as `horizontal` stay as they were drawn.
  auto mapTruth = [&page](const QTransform& t) {
    for (auto& block : page.blocks) {
      block.rect = t.mapRect(block.rect);
      for (auto& line : block.lines) {
        line.rect = t.mapRect(line.rect);
        // Each glyph's box goes with the page too: it is the truth of where
        // the glyph's ink lies, which a skewed or turned page has moved.
        for (auto& g : line.glyphs) g.rect = t.mapRect(g.rect);
      }
    }
    for (auto& rule : page.rules) rule.rect = t.mapRect(rule.rect);
    for (auto& d : page.dotted) d.rect = t.mapRect(d.rect);
    for (auto& fig : page.figures) fig.rect = t.mapRect(fig.rect);
  };
  if (skewDegrees != 0) {
    // The page keeps its size: a skewed scan of the same sheet.
    QTransform t;
    // The calls act on a point in reverse order: centre to origin, rotate, move back. Qt turns
    // clockwise for positive angles, so the minus makes a positive skew lean counterclockwise.
    t.translate(width_ / 2.0, height_ / 2.0);
    t.rotate(-skewDegrees);
    t.translate(-width_ / 2.0, -height_ / 2.0);
    QImage paper(gray.size(), QImage::Format_Grayscale8);
    // The corners that the rotated sheet leaves uncovered must read as white paper, not as ink.
    paper.fill(255);
    {
      QPainter p(&paper);
      p.setTransform(t);
      p.drawImage(0, 0, gray);
    }
    gray = paper;
    mapTruth(t);
  }
  if (quarterTurns % 4 != 0) {
    QTransform t;
    t.rotate(90.0 * quarterTurns);
    const QImage turned = gray.transformed(t, Qt::FastTransformation);
    // A bare rotation would send points to negative coordinates; trueMatrix() adds the shift that
    // transformed() applied. It needs the size before the turn, so `gray` is replaced only
    // afterwards.
    mapTruth(QImage::trueMatrix(t, gray.width(), gray.height()));
    gray = turned;
  }
  page.skewDegrees = skewDegrees;
  page.quarterTurns = quarterTurns;
  // Read from the image because an odd number of quarter turns swaps the sides.
  page.width = gray.width();
  page.height = gray.height();
  page.dpi = dpi_;
  page.bytesPerRow = paddedRowBytes(page.width);
  page.bits.assign(static_cast<std::size_t>(page.bytesPerRow) * page.height, 0);
  for (int y = 0; y < page.height; ++y) {
    const uchar* row = gray.constScanLine(y);
    std::uint8_t* out = page.bits.data() + static_cast<std::size_t>(y) * page.bytesPerRow;
    for (int x = 0; x < page.width; ++x) {
      // The leftmost pixel is the highest bit: x = 10 sets 0x80 >> 2 = 0x20 in byte 1. Bits are
      // only ever set, so the buffer has to start cleared.
      if (row[x] < 128) out[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return page;
}

}  // namespace testpages
