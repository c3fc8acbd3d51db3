// layout_eval: the layout library's text measures on rendered pages, against
// the renderer's truth and beside Tesseract on the same pages.
//
// For every page (horizontal and vertical Japanese, English in one and two
// columns, mixed, a ruled table with a dotted leader, forms of labels and
// values and a summary table, Japanese in the further font families of
// eval_fonts.h, long vertical columns ragged at their feet with blanks inside
// them in the default face and in each family; 200, 300 and 400 dpi) it
// reports:
//   direction   the writing direction the measuring step decides for an
//               automatic area (Tesseract: the writing direction of its
//               layout analysis, text blocks weighted by area)
//   language    Japanese or Latin as the pipeline of the page's direction
//               decides it (Tesseract: the script of its orientation and
//               script detection)
//   char height the measured character height against the median ink height
//               of the drawn glyphs (Tesseract: the median symbol height of
//               its layout analysis), as the error in percent
//   rules       line fields within 2 px of the drawn rules and leaders
//   lines       horizontal pages: the share of drawn text lines found whole
//               (one found line over at least 90 % of the line's width, its
//               middle within the line's rows, at most 1.5 times its height;
//               ours once the blocks are cleaned, Tesseract's text lines)
//   blocks      horizontal pages: the share of pages whose number of text
//               blocks is the number drawn (ours: blocks of lines; Tesseract:
//               its text blocks)
//   time        per page, ours and Tesseract's
//   fields      every page through GetLayout (the page's direction given;
//               mixed pages as direction 2): text lines (columns on vertical
//               pages) and blocks at IoU >= 0.7 against the truth, and the
//               reading order of the blocks (vertical pages: heading, then
//               tier by tier, then captions and notes), beside Tesseract's
//               lines and blocks
//
// and, on scans of a Japanese and an English page skewed by 0, ±0.5, ±1.5,
// ±3 and ±6 degrees, the text lines found through GetLines and GetLayout
// with the control's default settings, beside Tesseract's layout analysis.
//
// and the pages of bench/road_pages.h through GetLayout at the control's
// defaults: columns or lines, blocks and their reading order.
//
//   layout_eval [--quick] [--vertical-table] [--road] [--check]
//     --quick: 300 dpi only, fewer skews; --road: only the road pages;
//     --check: only the road pages of the check set (faces, texts and
//     variants no change is tuned on: run to accept a change, never to shape
//     one); --vertical-table: only the vertical
//     pages with a table and a picture (LAYOUT_EVAL_DUMP=1 lists what each
//     reader found); LAYOUT_EVAL_ORDER=1 lists the truth's and our blocks of
//     every page whose reading order is not exact
#include "bench/eval_fonts.h"
#include "bench/long_columns.h"
#include "bench/page_pix.h"
#include "bench/road_pages.h"
#include "layout/field_rings.h"
#include "layout/layout_pipelines.h"
#include "layout/layout_status.h"
#include "layout/library_state.h"
#include "layout/line_field_steps.h"
#include "layout/vulay30.h"
#include "tests/layout/program_road.h"
#include "tests/layout/region_runner.h"
#include "tests/layout/test_pages.h"
#include "tests/support/vertical_table_page.h"

#include <QGuiApplication>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/publictypes.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using testpages::PageBuilder;
using testpages::RenderedPage;

// The faces the pages are drawn in by default. evaluateVerticalTablePages runs through kSans and
// kSerif as its two families, and main seeds the tuning set's road faces with kSans and its
// minchos with kSerif, so a change here moves those results too.
const QString kSans = QStringLiteral("Noto Sans CJK JP");
const QString kSerif = QStringLiteral("Noto Serif CJK JP");
const QString kLatinSerif = QStringLiteral("DejaVu Serif");
const QString kLatinSans = QStringLiteral("DejaVu Sans");

// Indexed with v % 3, usually after adding a small offset, so pages with consecutive variants
// rotate through the three texts and a page with two columns gets a different text in each. Adding
// a fourth entry has no effect until the % 3 in the page kinds is changed as well.
const QString kJapanese[] = {
    QStringLiteral("文書の管理と画像の解析のために、日本語の文章を用意しました。段落の文字の大きさを測ります。"),
    QStringLiteral("春はあけぼの。やうやう白くなりゆく山ぎは、少しあかりて、紫だちたる雲の細くたなびきたる。"),
    QStringLiteral("会議の議事録は三日以内に提出してください。添付資料の番号と日付を確認のうえ保存します。"),
};
const QString kVerticalForms =
    QStringLiteral("「ちょっと待って」と言った。コーヒーを一杯、ゆっくり飲みましょう。（三十分ほど）ジャーナルの締め切りは来週です。");
const QString kEnglish[] = {
    QStringLiteral("Layout analysis finds the blocks, lines and characters of a scanned page before recognition. "),
    QStringLiteral("The quick brown fox jumps over the lazy dog while the committee reviews its budget for 2024. "),
};

// One sort of test page together with the truth it is scored against: vertical and latin are
// compared with each reader's answers, and draw puts the content on the builder. The mm handed to
// draw is the number of pixels per millimetre (12 at 300 dpi), so every position is written as
// millimetres times mm. The variant selects texts, so one kind gives different pages.
struct PageKind {
  std::string name;
  bool vertical;
  bool latin;
  std::function<void(PageBuilder&, int mm, int variant)> draw;
  bool mixed = false;  // a vertical body with horizontal title and captions
};

// Coordinates assume the 210 x 297 mm page that main builds. The entries leave out the last member
// unless it is true; mixed then keeps its default of false. The flags are the expected answers, so
// a kind whose drawing changes direction or language needs its flags changed with it.
std::vector<PageKind> baseKinds() {
  return {
      {"jp-h 10.5pt sans", false, false,
       [](PageBuilder& b, int mm, int v) { b.addText({20 * mm, 20 * mm}, kJapanese[v % 3], 10.5, 36, 30); }},
      {"jp-h 9pt serif", false, false,
       [](PageBuilder& b, int mm, int v) {
         b.addText({20 * mm, 20 * mm}, kJapanese[(v + 1) % 3], 9, 42, 36, false, 1.7, kSerif);
       }},
      {"jp-h 12pt two columns", false, false,
       [](PageBuilder& b, int mm, int v) {
         b.addText({15 * mm, 20 * mm}, kJapanese[(v + 2) % 3], 12, 14, 20);
         b.addText({110 * mm, 20 * mm}, kJapanese[v % 3], 12, 14, 20);
       }},
      {"jp-v 10.5pt sans", true, false,
       [](PageBuilder& b, int mm, int v) {
         b.addText({185 * mm, 20 * mm}, kJapanese[v % 3], 10.5, 40, 25, true);
       }},
      {"jp-v 12pt serif", true, false,
       [](PageBuilder& b, int mm, int v) {
         b.addText({185 * mm, 20 * mm}, kJapanese[(v + 1) % 3], 12, 34, 20, true, 1.6, kSerif);
       }},
      {"jp-v two tiers", true, false,
       [](PageBuilder& b, int mm, int v) {
         b.addVerticalTiers({195 * mm, 20 * mm}, kJapanese[v % 3], 10.5, 18, 14, 2, 12 * mm);
       }},
      {"jp-v heading, one tier", true, false,
       [](PageBuilder& b, int mm, int v) {
         // The body is drawn before the heading, so the truth lists the tiers first.
         // readingOrder() puts the heading back in front before the order is scored; without it a
         // right answer would count as wrong on this page.
         b.addVerticalTiers({181 * mm, 20 * mm}, kJapanese[(v + 1) % 3], 10.5, 30, 16, 1, 0);
         b.addHeading({186 * mm, 20 * mm}, QStringLiteral("縦書き見出しの例"), 16, true);
       }},
      {"jp-v heading, two tiers", true, false,
       [](PageBuilder& b, int mm, int v) {
         b.addVerticalTiers({181 * mm, 20 * mm}, kJapanese[(v + 2) % 3], 10.5, 18, 14, 2, 12 * mm);
         b.addHeading({186 * mm, 20 * mm}, QStringLiteral("段組みの見出し"), 16, true);
       }},
      {"jp-v kana, brackets, marks", true, false,
       [](PageBuilder& b, int mm, int) { b.addText({185 * mm, 20 * mm}, kVerticalForms, 10.5, 36, 20, true); }},
      {"jp-v 9pt three tiers", true, false,
       [](PageBuilder& b, int mm, int v) {
         b.addVerticalTiers({195 * mm, 15 * mm}, kJapanese[v % 3], 9, 14, 22, 3, 10 * mm, 1.6, kSerif);
       }},
      {"mixed: title, body, figure, caption", true, false,
       [](PageBuilder& b, int mm, int v) {
         b.addHeading({30 * mm, 15 * mm}, QStringLiteral("横書きの表題と縦書きの本文"), 16, false);
         b.addVerticalTiers({195 * mm, 35 * mm}, kJapanese[v % 3], 10.5, 18, 22, 1, 0);
         b.addFigure(QRect(30 * mm, 170 * mm, 90 * mm, 60 * mm), testpages::FigureKind::Photo);
         b.addText({30 * mm, 236 * mm}, QStringLiteral("図１　写真の説明文です"), 9, 11, 1);
       },
       true},
      {"mixed: title, two tiers", true, false,
       [](PageBuilder& b, int mm, int v) {
         b.addHeading({30 * mm, 15 * mm}, QStringLiteral("横書きの表題"), 16, false);
         b.addVerticalTiers({195 * mm, 35 * mm}, kJapanese[(v + 1) % 3], 10.5, 18, 22, 2, 12 * mm);
       },
       true},
      {"mixed: title, tiers, caption", true, false,
       [](PageBuilder& b, int mm, int v) {
         b.addHeading({30 * mm, 15 * mm}, QStringLiteral("表題と二段の本文"), 16, false);
         b.addVerticalTiers({195 * mm, 35 * mm}, kJapanese[(v + 2) % 3], 10.5, 16, 22, 2, 12 * mm);
         b.addText({30 * mm, 250 * mm}, QStringLiteral("注：本文は縦書き、注記は横書きです"), 9, 17, 1);
       },
       true},
      {"mixed: title, body, English note", true, false,
       [](PageBuilder& b, int mm, int v) {
         b.addHeading({30 * mm, 15 * mm}, QStringLiteral("縦書き本文の頁"), 16, false);
         b.addVerticalTiers({195 * mm, 35 * mm}, kJapanese[v % 3], 10.5, 24, 22, 1, 0);
         b.addText({30 * mm, 250 * mm}, kEnglish[v % 2], 9, 60, 1, false, 1.4, kLatinSerif);
       },
       true},
      {"en 10pt serif", false, true,
       [](PageBuilder& b, int mm, int v) {
         b.addText({20 * mm, 20 * mm}, kEnglish[v % 2], 10, 80, 35, false, 1.4, kLatinSerif);
       }},
      {"en 11pt sans", false, true,
       [](PageBuilder& b, int mm, int v) {
         b.addText({20 * mm, 20 * mm}, kEnglish[(v + 1) % 2], 11, 70, 30, false, 1.5, kLatinSans);
       }},
      {"mixed jp+en", false, false,
       [](PageBuilder& b, int mm, int v) {
         b.addText({20 * mm, 20 * mm}, kJapanese[v % 3], 10.5, 36, 20);
         b.addText({20 * mm, 150 * mm}, kEnglish[v % 2], 10, 80, 8, false, 1.4, kLatinSerif);
       }},
      {"table with leader", false, false,
       [](PageBuilder& b, int mm, int v) {
         // Eight rows need nine horizontal rules, and with the two vertical ones and the dotted
         // leader this page adds 12 items to the count of drawn rules. The extra 2 px on each
         // length carry a rule across the 2 px thickness of the rule it meets, so the corners
         // close.
         const int left = 20 * mm, top = 30 * mm, w = 170 * mm, rowH = 12 * mm, rows = 8;
         for (int r = 0; r <= rows; ++r) b.addRule(QRect(left, top + r * rowH, w + 2, 2), true);
         b.addRule(QRect(left, top, 2, rows * rowH + 2), false);
         b.addRule(QRect(left + w, top, 2, rows * rowH + 2), false);
         for (int r = 0; r < rows; ++r) {
           b.addText({left + 3 * mm, top + r * rowH + 3 * mm}, kJapanese[(v + r) % 3], 10.5, 8, 1);
           // The values run from 10 to 59 over the eight rows, so each has exactly the two digits
           // that the line of two characters asks for.
           b.addText({left + w - 12 * mm, top + r * rowH + 3 * mm}, QString::number(10 + r * 7), 10.5, 2, 1);
         }
         b.addDottedLine({left + 50 * mm, top + 8 * mm}, 100 * mm, true, mm / 3, mm);
       }},
      {"heading, two columns", false, false,
       [](PageBuilder& b, int mm, int v) {
         b.addText({20 * mm, 15 * mm}, kJapanese[v % 3], 16, 20, 1);
         b.addText({15 * mm, 40 * mm}, kJapanese[(v + 1) % 3], 10.5, 22, 12);
         b.addText({15 * mm, 120 * mm}, kJapanese[(v + 2) % 3], 10.5, 22, 10);
         b.addText({110 * mm, 40 * mm}, kJapanese[v % 3], 10.5, 22, 12);
         b.addText({110 * mm, 120 * mm}, kJapanese[(v + 1) % 3], 10.5, 22, 10);
       }},
      {"contents with leaders", false, false,
       [](PageBuilder& b, int mm, int v) {
         // Each of the ten rows has its own leader, and main counts page.dotted together with
         // page.rules, so this page has ten items to find although it has no ruled line.
         for (int r = 0; r < 10; ++r) {
           const int y = 30 * mm + r * 12 * mm;
           b.addText({20 * mm, y}, kJapanese[(v + r) % 3], 10.5, 10, 1);
           b.addDottedLine({70 * mm, y + 3 * mm}, 90 * mm, true, mm / 3, mm);
           b.addText({170 * mm, y}, QString::number(3 + r * 4), 10.5, 2, 1);
         }
       }},
      {"drop capital", false, false,
       [](PageBuilder& b, int mm, int v) {
         // A capital three lines high leads the first paragraph; the
         // three lines beside it run on into the body below.
         b.addText({20 * mm, 20 * mm}, kJapanese[v % 3].left(1), 44, 1, 1);
         // At 44 pt the capital is about 183 px high at 300 dpi, a little over 15 mm. Starting at
         // 20 mm it ends near 35 mm, which leaves it clear of the three lines beginning at 38 mm
         // to its right and of the body beginning at 40 mm below.
         b.addText({38 * mm, 20 * mm}, kJapanese[(v + 1) % 3], 10.5, 36, 3);
         b.addText({20 * mm, 40 * mm}, kJapanese[(v + 2) % 3], 10.5, 40, 8);
       }},
      {"text and a figure", false, false,
       [](PageBuilder& b, int mm, int v) {
         b.addText({20 * mm, 20 * mm}, kJapanese[v % 3], 10.5, 40, 8);
         b.addFigure(QRect(40 * mm, 80 * mm, 100 * mm, 70 * mm), testpages::FigureKind::Photo);
         b.addText({20 * mm, 170 * mm}, kJapanese[(v + 1) % 3], 10.5, 40, 8);
       }},
  };
}

// Forms: labels beside their values (one pair, or two pairs a row) and a
// ruled summary table, each cell drawn in reading order (row by row, label
// before value) and set as print sets it (shaped, half-width digits).
void addCell(PageBuilder& b, QPoint topLeft, const QString& text, int dpi) {
  // Callers give the top left corner of the cell's text, and the line is set lower by 0.88 of the
  // type size in pixels: at 300 dpi 10.5 pt is 43.75 px, and 38.5 is cut to 38 px. The dpi must be
  // the page's own, or the text would shift against the cell's rules.
  b.addShapedLine({topLeft.x(), topLeft.y() + static_cast<int>(10.5 * dpi / 72 * 0.88)}, text, 10.5, false);
}

std::vector<PageKind> formKinds() {
  // Label and value with the same index belong together. The drawing code uses one index for both,
  // so the two arrays must keep the same length and order, and the % 6 below must follow their
  // size.
  static const QString labels[] = {QStringLiteral("氏名"), QStringLiteral("住所"), QStringLiteral("電話番号"),
                                   QStringLiteral("申込日"), QStringLiteral("会員番号"), QStringLiteral("備考")};
  static const QString values[] = {QStringLiteral("山田太郎"), QStringLiteral("東京都千代田区一番町"),
                                   QStringLiteral("03-1234-5678"), QStringLiteral("2024年4月1日"),
                                   QStringLiteral("A-20931"), QStringLiteral("特になし")};
  return {
      {"form: label-value pairs", false, false,
       [](PageBuilder& b, int mm, int v) {
         // This reverses the dpi * 4 / 100 with which main forms mm: 12 * 100 / 4 is 300. It is
         // exact for the 200, 300 and 400 dpi in use (8, 12 and 16 px per mm). A resolution that
         // is no multiple of 25 would lose its remainder in mm and come back smaller.
         const int dpi = mm * 100 / 4;
         for (int r = 0; r < 6; ++r) {
           addCell(b, {20 * mm, (20 + 12 * r) * mm}, labels[(r + v) % 6], dpi);
           addCell(b, {60 * mm, (20 + 12 * r) * mm}, values[(r + v) % 6], dpi);
         }
       }},
      {"form: two pairs a row", false, false,
       [](PageBuilder& b, int mm, int v) {
         const int dpi = mm * 100 / 4;
         for (int r = 0; r < 3; ++r)
           for (int c = 0; c < 2; ++c) {
             // Three rows of two pairs take six consecutive indices modulo 6, so each label
             // appears once on the page whatever the variant. With v = 4, the first row shows
             // entries 4 and 5 and the second row 0 and 1.
             const int k = (2 * r + c + v) % 6;
             addCell(b, {(20 + 90 * c) * mm, (20 + 15 * r) * mm}, labels[k], dpi);
             addCell(b, {(45 + 90 * c) * mm, (20 + 15 * r) * mm}, values[k], dpi);
           }
       }},
      {"form: summary table", false, false,
       [](PageBuilder& b, int mm, int v) {
         const int dpi = mm * 100 / 4;
         const int left = 20 * mm, top = 30 * mm, rowH = 11 * mm, rows = 6;
         // Distances from the table's left side: five edges bound four columns of 50, 25, 35 and
         // 50 mm, and the last edge is also the table's width. With seven horizontal rules this
         // makes 12 rules on the page. The cell loops read edges[c] for c up to 3, so the closing
         // edge never starts a cell.
         const int edges[] = {0, 50 * mm, 75 * mm, 110 * mm, 160 * mm};
         for (int r = 0; r <= rows; ++r) b.addRule(QRect(left, top + r * rowH, edges[4] + 2, 2), true);
         for (const int x : edges) b.addRule(QRect(left + x, top, 2, rows * rowH + 2), false);
         const QString header[] = {QStringLiteral("品名"), QStringLiteral("数量"), QStringLiteral("単価"),
                                   QStringLiteral("金額")};
         static const QString items[] = {QStringLiteral("用紙"), QStringLiteral("封筒"), QStringLiteral("印刷"),
                                         QStringLiteral("配送"), QStringLiteral("保管")};
         for (int c = 0; c < 4; ++c) addCell(b, {left + edges[c] + 3 * mm, top + 3 * mm}, header[c], dpi);
         for (int r = 1; r < rows; ++r) {
           // The quantity stays between 1 and 9 and the price between 120 and 260, so the columns
           // hold short numbers of differing width. For r = 1 and v = 2 the quantity is 1 + 7 % 9
           // = 8, the price 120 + 35 * 3 = 225 and the amount 1800.
           const int quantity = 1 + (r * 3 + v * 2) % 9;
           const int price = 120 + 35 * ((r + v) % 5);
           const QString cells[] = {items[(r + v) % 5], QString::number(quantity), QString::number(price),
                                    QString::number(quantity * price)};
           for (int c = 0; c < 4; ++c) addCell(b, {left + edges[c] + 3 * mm, top + r * rowH + 3 * mm}, cells[c], dpi);
         }
       }},
  };
}

// English pages beyond the two of one column: two columns, and a letter with
// a heading.
std::vector<PageKind> englishKinds() {
  // Both kinds are marked latin, which makes "Latin" the right answer for the language. They
  // contain no character from U+3000 upwards, so medianGlyphHeight() returns 0 for them and they
  // stay out of the character height figures.
  return {
      {"en two columns", false, true,
       [](PageBuilder& b, int mm, int v) {
         b.addText({15 * mm, 20 * mm}, kEnglish[v % 2], 10, 36, 30, false, 1.4, kLatinSerif);
         b.addText({110 * mm, 20 * mm}, kEnglish[(v + 1) % 2], 10, 36, 30, false, 1.4, kLatinSerif);
       }},
      {"en letter, heading", false, true,
       [](PageBuilder& b, int mm, int v) {
         b.addText({20 * mm, 20 * mm}, QStringLiteral("Notice of Annual Review"), 16, 23, 1, false, 1.4, kLatinSans);
         b.addText({20 * mm, 40 * mm}, kEnglish[(v + 1) % 2], 10.5, 72, 20, false, 1.5, kLatinSans);
       }},
  };
}

// Japanese pages drawn with the further font families.
// Twelve long columns, ragged at their feet, with blanks inside them.
PageKind longColumnKind(std::string name, const QString& family) {
  // The lambda holds its own copy of the family, because the returned PageKind outlives the
  // argument. An empty family stands for the default face, which is how fontKinds() asks for the
  // page in that face.
  return {std::move(name), true, false, [family](PageBuilder& b, int mm, int v) {
            b.addVerticalTiers({185 * mm, 20 * mm}, benchpages::longColumnText(v, 50), 10.5, 50, 12, 1, 0, 1.6,
                               family.isEmpty() ? testpages::kCjkFamily : family);
          }};
}

std::vector<PageKind> fontKinds(const std::vector<QString>& families) {
  std::vector<PageKind> out;
  out.push_back(longColumnKind("jp-v long ragged columns", QString()));
  for (const QString& family : families) {
    // The first five characters of the family name are dropped to keep the row label short. The
    // full name is still what the pages are drawn with.
    const std::string name = "font " + family.mid(5).toStdString();
    // Each family adds three kinds: horizontal text, vertical columns and the long ragged columns.
    // A family that is not found therefore shortens the table by three rows and also changes the
    // totals, so totals compare only between runs with the same set of fonts.
    out.push_back({name + ", jp-h", false, false, [family](PageBuilder& b, int mm, int v) {
                     b.addText({20 * mm, 20 * mm}, kJapanese[v % 3], 10.5, 36, 30, false, 1.6, family);
                   }});
    out.push_back({name + ", jp-v", true, false, [family](PageBuilder& b, int mm, int v) {
                     b.addText({185 * mm, 20 * mm}, kJapanese[(v + 1) % 3], 10.5, 40, 25, true, 1.6, family);
                   }});
    out.push_back(longColumnKind(name + ", long columns", family));
  }
  return out;
}

std::vector<PageKind> kinds(const std::vector<QString>& fontFamilies) {
  std::vector<PageKind> all = baseKinds();
  // The elements of an initializer list are const, so the loop variable is taken by value; the
  // page kinds can then be moved out of that copy. The order of the lists matters beyond the
  // printout, since main hands out variants in this sequence.
  for (auto more : {formKinds(), englishKinds(), fontKinds(fontFamilies)})
    all.insert(all.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  return all;
}

// Only glyphs from U+3000 upwards count, so digits and Latin letters, which are lower, do not pull
// the median down on pages that mix them with Japanese. With an even number of glyphs the upper of
// the two middle heights is taken. A result of 0 means there was nothing to measure, and main then
// skips the height score for the page.
int medianGlyphHeight(const RenderedPage& page) {
  std::vector<int> heights;
  for (const auto& block : page.blocks)
    for (const auto& line : block.lines)
      for (const auto& g : line.glyphs)
        if (g.ch.unicode() >= 0x3000) heights.push_back(g.rect.height());
  std::sort(heights.begin(), heights.end());
  return heights.empty() ? 0 : heights[heights.size() / 2];
}

// Our answers for one page.
struct Answer {
  // The defaults also serve as the score for a reader that finds nothing: horizontal, Japanese,
  // height 0, no lines. Both readers fill this one type so that main can score them with the same
  // functions; on Tesseract's side rulesFound and fieldMs keep their zeros, as it is not asked for
  // rules and its time stands in ms.
  bool vertical = false;
  bool latin = false;
  int charHeight = 0;
  int rulesFound = 0;  // drawn rules and leaders with a line field within 2 px
  std::vector<QRect> lines;  // text lines found (horizontal pages)
  int blocks = 0;
  double ms = 0;
  // The fields of GetLayout (horizontal pages): text blocks in output order
  // and their lines.
  std::vector<QRect> fieldBlocks;
  // Vertical pages fill these as well, with one rectangle per column. Tesseract's answer() puts a
  // copy of its text lines here, so recall and precision are worked out alike for both.
  std::vector<QRect> fieldLines;
  double fieldMs = 0;
};

// The lines and blocks once the block cleaning is done.
std::vector<QRect> g_lines;
// keepLines() gets no pointer to an Answer, so it hands its result over in these globals. ours()
// clears them before the run and copies them afterwards; two runs at the same time would mix their
// lines.
int g_blocks = 0;
void keepLines(const layout::LayoutStep& step, short, const layout::LayoutRun& run) {
  // The callback sees steps by name and acts on two of them. It starts afresh each time, so if
  // both steps run, the state after the later one is what remains. Renaming either step in the
  // pipeline would silently stop the collection after it and leave the line and block scores at
  // zero or at an earlier state.
  if (std::strcmp(step.name, "drop_flat_lines") != 0 && std::strcmp(step.name, "drop_speckled_lines") != 0) return;
  g_lines.clear();
  g_blocks = 0;
  // The blocks form a ring whose head carries no block: the walk starts at h->next and ends on
  // coming back to h. Each block's outer is the head of a second ring of the same form, holding
  // its lines. A missing head means no text, and the cleared lists then stand as the answer.
  const rect_record* h = run.ctx->textList;
  if (h == nullptr) return;
  for (const rect_record* b = h->next; b != h; b = b->next) {
    ++g_blocks;
    // A block without a ring of lines still counts as a block. Building the QRect from two corner
    // points makes both corners part of the rectangle, so left 10 and right 19 give a width of 10;
    // Tesseract's boxes are converted to the same convention.
    if (b->outer != nullptr)
      for (const rect_record* l = b->outer->next; l != b->outer; l = l->next)
        g_lines.emplace_back(QPoint(l->left, l->top), QPoint(l->right, l->bottom));
  }
}

int truthLines(const RenderedPage& page) {
  int n = 0;
  for (const auto& b : page.blocks) n += static_cast<int>(b.lines.size());
  return n;
}

int linesFoundWhole(const RenderedPage& page, const std::vector<QRect>& found) {
  int n = 0;
  for (const auto& b : page.blocks)
    for (const auto& t : b.lines) {
      // The comparison uses the union of the glyph boxes, so spacing included in the line's own
      // rectangle does not make a tight found line look too short. A line without recorded glyphs
      // falls back to its rectangle. Uniting with the initial null rectangle simply yields the
      // first glyph's box.
      const QRect ink = t.glyphs.empty() ? t.rect : [&] {
        QRect r;
        for (const auto& g : t.glyphs) r = r.united(g.rect);
        return r;
      }();
      // Integer products replace the fractions. For ink 1000 px wide and 40 px high, a found line
      // must overlap at least 900 px of the width, be at most 60 px high and have its middle
      // within the 40 rows. The height limit is what rejects a box that has swallowed the
      // neighbouring lines, even though it spans the full width.
      n += std::any_of(found.begin(), found.end(), [&](const QRect& f) {
        const int middle = f.center().y();
        return middle >= ink.top() && middle <= ink.bottom() && f.intersected(ink).width() * 10 >= ink.width() * 9 &&
               f.height() * 2 <= ink.height() * 3;
      });
    }
  return n;
}

// Position and both ends must agree, while the thickness is left free: the bottom of a horizontal
// rule and the right side of a vertical one are not compared. For a rule drawn as QRect(240, 360,
// 2042, 2) the right side is 2281, so a field ending at 2283 passes and one ending at 2284 does
// not.
bool fieldNear(const userfld& f, const QRect& r, bool horizontal) {
  const int slack = 2;
  if (horizontal) {
    return std::abs(f.top - r.top()) <= slack && std::abs(f.left - r.left()) <= slack &&
           std::abs(f.right - r.right()) <= slack;
  }
  return std::abs(f.left - r.left()) <= slack && std::abs(f.top - r.top()) <= slack &&
         std::abs(f.bottom - r.bottom()) <= slack;
}

// Intersection over union, from 0 for separate rectangles to 1 for equal ones. Two boxes of 100 x
// 40 px shifted by 10 rows share 3000 of 5000 px and give 0.6, enough for the skewed pages but not
// for the 0.7 used elsewhere. The early return also keeps empty rectangles away from the division,
// and the casts keep large areas from overflowing int.
double iou(const QRect& a, const QRect& b) {
  const QRect c = a.intersected(b);
  if (c.isEmpty()) return 0;
  const double common = static_cast<double>(c.width()) * c.height();
  return common / (static_cast<double>(a.width()) * a.height() + static_cast<double>(b.width()) * b.height() - common);
}

// Truth is compared as ink, because the readers report boxes around what is printed. At an IoU of
// 0.7 a margin of white around a thin line would already be enough to turn a correct find into a
// miss.
QRect inkOf(const testpages::LineTruth& t) {
  if (t.glyphs.empty()) return t.rect;
  QRect r;
  for (const auto& g : t.glyphs) r = r.united(g.rect);
  return r;
}

// A block's extent is built from its lines' ink and not taken from its own rectangle, so blocks
// and lines are measured in the same way. A block without lines gives a null rectangle, which no
// found block can match.
QRect inkOf(const testpages::BlockTruth& b) {
  QRect r;
  for (const auto& l : b.lines) r = r.united(inkOf(l));
  return r;
}

// Truth items matched by some found rectangle at IoU >= 0.7 (recall), and
// found rectangles that match some truth item (precision).
std::pair<int, int> matchedAt07(const std::vector<QRect>& truth, const std::vector<QRect>& found) {
  // No pairing one to one is needed. To reach 0.7 a rectangle must share at least 70 % of its own
  // area with its partner, so one found rectangle cannot match two truth items that lie apart. The
  // first count is later divided by the number of truth items, the second by the number found.
  int recalled = 0;
  int precise = 0;
  for (const QRect& t : truth)
    recalled += std::any_of(found.begin(), found.end(), [&](const QRect& f) { return iou(t, f) >= 0.7; });
  for (const QRect& f : found)
    precise += std::any_of(truth.begin(), truth.end(), [&](const QRect& t) { return iou(t, f) >= 0.7; });
  return {recalled, precise};
}

// The reading order of the found blocks against the truth's: for each truth
// block the index of the found block that best covers it; exact when every
// block is found and the indices rise; Kendall's tau over the found ones.
std::pair<bool, double> orderScore(const std::vector<QRect>& truth, const std::vector<QRect>& found) {
  std::vector<int> index;
  bool all = true;
  for (const QRect& t : truth) {
    int best = -1;
    // Matching is looser here than for recall, since the order can be judged even where a block's
    // outline is off. The overlap must exceed 0.3, and among equal overlaps the first found block
    // wins.
    double bestIou = 0.3;
    for (std::size_t i = 0; i < found.size(); ++i)
      if (const double v = iou(t, found[i]); v > bestIou) {
        bestIou = v;
        best = static_cast<int>(i);
      }
    // A missed block spoils the exact order but is left out of the index list, so tau judges only
    // the blocks that were found. A page on which one block or none is found therefore has a tau
    // of 1 while exact is false.
    if (best < 0) {
      all = false;
      continue;
    }
    index.push_back(best);
  }
  // Every pair of truth blocks is checked for whether the found ones come in the same order.
  // Indices 0, 2, 1 have two pairs in order and one reversed, so tau is (2 - 1) / 3, or 0.33. Two
  // truth blocks covered by the same found block have equal indices and count on neither side.
  long concordant = 0;
  long discordant = 0;
  for (std::size_t i = 0; i < index.size(); ++i)
    for (std::size_t j = i + 1; j < index.size(); ++j) {
      if (index[i] < index[j]) ++concordant;
      if (index[i] > index[j]) ++discordant;
    }
  const long pairs = concordant + discordant;
  const double tau = pairs == 0 ? 1.0 : static_cast<double>(concordant - discordant) / static_cast<double>(pairs);
  // Without a reversed pair the indices never fall, so equal ones must be neighbours, and
  // adjacent_find is enough to discover them. That rules out a found block that covers two truth
  // blocks: 0, 1, 1 has a tau of 1 but is not an exact order.
  return {all && discordant == 0 && std::adjacent_find(index.begin(), index.end()) == index.end(), tau};
}

// The blocks in the order they are read.  The renderer lists horizontal
// blocks in reading order; a vertical page is read heading first, then tier
// by tier, and what lies outside the tiers (captions, notes) after them.
std::vector<testpages::BlockTruth> readingOrder(const RenderedPage& page, bool vertical) {
  std::vector<testpages::BlockTruth> blocks = page.blocks;
  if (!vertical) return blocks;
  // A heading ranks 0, tier 0 ranks 1, tier 1 ranks 2 and so on; what belongs to no tier ranks
  // 100. The sort is stable, so blocks of the same tier keep the order in which they were drawn,
  // and only those of rank 100 are arranged from top to bottom. Tiers must stay below 99 for the
  // ranks to remain apart.
  auto rank = [](const testpages::BlockTruth& b) { return b.heading ? 0 : b.tier >= 0 ? 1 + b.tier : 100; };
  std::stable_sort(blocks.begin(), blocks.end(), [&](const auto& x, const auto& y) {
    if (rank(x) != rank(y)) return rank(x) < rank(y);
    return rank(x) == 100 ? x.rect.top() < y.rect.top() : false;
  });
  return blocks;
}

// Runs one page through GetLayout and adds the text fields and their lines to the answer. The
// direction is 0 for horizontal, 1 for vertical and 2 for mixed pages. It leaves the other members
// of the answer alone, so ours() can call it last.
void runGetLayout(RenderedPage& page, Answer* a, int direction) {
  // The fields are read from the library's shared state after the call, so whatever an earlier
  // page left there is released first. The rule fields are emptied for the same reason.
  free_fld_list(&layout::layoutState().Sfld);
  free_fld_list(&layout::layoutState().ruleFields);
  ParamBlock params;
  params.setByte(ParamBlock::kLanguageAuto, 1);
  params.setByte(ParamBlock::kHorizontalRules, 1);
  params.setByte(ParamBlock::kVerticalRules, 1);
  params.setByte(ParamBlock::kDirection, static_cast<std::uint8_t>(direction));
  userfld* list = nullptr;
  int window = 0;
  const auto start = std::chrono::steady_clock::now();
  // The interface takes the size as short. The largest page here, 297 mm at 400 dpi, is 4752 px
  // high and fits easily; a side beyond 32767 px would not. Only the call itself lies between the
  // two clock readings, so releasing and collecting fields do not count as layout time.
  GetLayout(&window, &params, page.bits.data(), &list, static_cast<short>(page.width), static_cast<short>(page.height),
            static_cast<std::uint16_t>(page.dpi), nullptr, -1);
  a->fieldMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // The answer is taken from Sfld and not from the returned list, so the list can be released
  // before the fields are read. If Sfld is null, the answer stays empty and the page is scored as
  // nothing found.
  free_userfld_ring(&list);
  const userfld* sfld = layout::layoutState().Sfld;
  if (sfld == nullptr) return;
  for (const userfld* f = sfld->next; f != sfld; f = f->next) {
    // Kinds 13 and 11 are the fields with text; oursOnTablePage() tells them apart, taking 11 as a
    // table cell and 10 as a picture. Other kinds are skipped so that a picture does not count
    // against the precision of the text blocks. The output order is kept, since orderScore()
    // compares positions in this list.
    if (f->params.byte(ParamBlock::kFieldKind) != 13 && f->params.byte(ParamBlock::kFieldKind) != 11) continue;
    a->fieldBlocks.emplace_back(QPoint(f->left, f->top), QPoint(f->right, f->bottom));
    if (f->lines != nullptr)
      for (const line_record* l = f->lines->next; l != f->lines; l = l->next)
        a->fieldLines.emplace_back(QPoint(l->left, l->top), QPoint(l->right, l->bottom));
  }
}

// The direction and the character height come from the measuring step of
// an automatic area; the language and the line fields from the pipeline of
// the page's true direction (the vertical pipeline's steps come later, and
// a wrong direction would hide the line fields).
Answer ours(RenderedPage& page, bool vertical, bool mixed) {
  // The area starts with direction 3, which leaves the decision to the measuring step. Further
  // down the same parameters are used again with the direction fixed, so language and rule
  // settings are equal in both runs.
  ParamBlock params;
  params.setByte(ParamBlock::kDirection, 3);
  params.setByte(ParamBlock::kLanguageAuto, 1);
  params.setByte(ParamBlock::kHorizontalRules, 1);
  params.setByte(ParamBlock::kVerticalRules, 1);
  Answer a;
  const auto start = std::chrono::steady_clock::now();
  {
    // The braces end the first run's lifetime before the second begins. What is needed from it,
    // the decided direction and the measured height, is copied out inside them. The run's own
    // parameters hold the decision afterwards: anything but 0 counts as vertical.
    layouttest::RegionRun run;
    layouttest::runRegion(run, page, params, nullptr, {false, false, nullptr});
    a.vertical = run.ctx.params.byte(ParamBlock::kDirection) != 0;
    a.charHeight = run.ctx.charHeight;
  }
  params.setByte(ParamBlock::kDirection, vertical ? 1 : 0);
  layouttest::RegionRun run;
  g_lines.clear();
  g_blocks = 0;
  // The callback is passed for horizontal pages only, because whole lines and block counts are
  // scored only there. On vertical pages the lists just cleared stay empty, and main does not look
  // at them.
  layouttest::runRegion(run, page, params, nullptr, {true, true, vertical ? nullptr : keepLines});
  a.lines = g_lines;
  a.blocks = g_blocks;
  // This time covers both runs above, the measuring one and the full pipeline. The GetLayout call
  // at the end is timed separately in fieldMs, so the two tables report different work.
  a.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  a.latin = run.ctx.params.word(ParamBlock::kLanguageWord) == 1;
  std::vector<userfld> fields;
  // The records are copied out of the ring so that any_of can run over a plain vector. Pointers
  // inside the copies still belong to the run's result; only the coordinates are read, and only
  // while the run is alive.
  if (run.result.ruleFields != nullptr)
    for (userfld* f = run.result.ruleFields->next; f != run.result.ruleFields; f = f->next) fields.push_back(*f);
  auto found = [&](const QRect& r, bool horizontal) {
    return std::any_of(fields.begin(), fields.end(), [&](const userfld& f) { return fieldNear(f, r, horizontal); });
  };
  // Counted from the side of the drawn rules: each contributes at most one, however many fields
  // lie near it, so rulesFound cannot exceed the number drawn. Surplus fields that match no rule
  // are not penalised.
  for (const auto& rule : page.rules) a.rulesFound += found(rule.rect, rule.horizontal) ? 1 : 0;
  for (const auto& d : page.dotted) a.rulesFound += found(d.rect, d.horizontal) ? 1 : 0;
  runGetLayout(page, &a, mixed ? 2 : vertical ? 1 : 0);
  return a;
}

// Tesseract's answers for the same page.
class Tesseract {
 public:
  // Two engines are needed because orientation and script detection works with the older
  // recogniser's osd data, while the layout analysis is started with the Japanese LSTM model. The
  // data folder comes from TESSDATA_PREFIX if it is set. If either fails, main stops with code 2,
  // since every mode compares against Tesseract.
  bool start() {
    const char* folder = std::getenv("TESSDATA_PREFIX");
    const std::string data = folder != nullptr ? std::string(folder) : "/usr/share/tesseract-ocr/5/tessdata";
    if (layout_.Init(data.c_str(), "jpn", tesseract::OEM_LSTM_ONLY) != 0) return false;
    if (osd_.Init(data.c_str(), "osd", tesseract::OEM_TESSERACT_ONLY) != 0) return false;
    layout_.SetPageSegMode(tesseract::PSM_AUTO);
    osd_.SetPageSegMode(tesseract::PSM_OSD_ONLY);
    return true;
  }
  ~Tesseract() {
    layout_.End();
    osd_.End();
  }

  Answer answer(const RenderedPage& page) {
    Answer a;
    // The image is made before the clock starts, so the conversion does not count as Tesseract's
    // time. It is owned here and has to outlive both engines' work on it, which is why it is
    // destroyed only after both have been cleared.
    Pix* pix = PixOfPage(page);

    const auto start = std::chrono::steady_clock::now();
    layout_.SetImage(pix);
    layout_.SetSourceResolution(page.dpi);
    // The caller owns the iterator, and it is null when the analysis yields nothing. It reads from
    // the engine's page results, so it must not be used once layout_.Clear() has run. The four
    // passes below all walk the same analysis, each starting over with Begin().
    std::unique_ptr<tesseract::PageIterator> it(layout_.AnalyseLayout());
    double verticalArea = 0;
    double horizontalArea = 0;
    std::vector<int> heights;
    if (it) {
      do {
        if (!tesseract::PTIsTextType(it->BlockType())) continue;
        int l, t, r, b;
        it->BoundingBox(tesseract::RIL_BLOCK, &l, &t, &r, &b);
        tesseract::Orientation o;
        tesseract::WritingDirection wd;
        tesseract::TextlineOrder order;
        float deskew;
        it->Orientation(&o, &wd, &order, &deskew);
        // Weighting by area keeps a few small blocks from outvoting the body: on a page with a
        // vertical body and a short title the body decides. Text lying on its side counts as
        // vertical too, because that is another way a column can be reported.
        const double area = static_cast<double>(r - l) * (b - t);
        const bool vertical = wd == tesseract::WRITING_DIRECTION_TOP_TO_BOTTOM ||
                              it->BlockType() == tesseract::PT_VERTICAL_TEXT || o == tesseract::ORIENTATION_PAGE_RIGHT ||
                              o == tesseract::ORIENTATION_PAGE_LEFT;
        (vertical ? verticalArea : horizontalArea) += area;
      } while (it->Next(tesseract::RIL_BLOCK));
      it->Begin();
      do {
        int l, t, r, b;
        // Tesseract's right and bottom edges lie just outside the box, so b - t is the height
        // without adding one. The symbols are taken from every block the iterator visits, whereas
        // the passes for direction, blocks and lines look at text blocks only.
        if (it->BoundingBox(tesseract::RIL_SYMBOL, &l, &t, &r, &b)) heights.push_back(b - t);
      } while (it->Next(tesseract::RIL_SYMBOL));
      it->Begin();
      do {
        if (!tesseract::PTIsTextType(it->BlockType())) continue;
        ++a.blocks;
        // One is taken off the right and bottom edges because a QRect built from corner points
        // includes both corners. Without that each box would be a pixel too large in both
        // directions, which matters for thin lines at a fixed IoU.
        if (int l, t, r, b; it->BoundingBox(tesseract::RIL_BLOCK, &l, &t, &r, &b))
          a.fieldBlocks.emplace_back(QPoint(l, t), QPoint(r - 1, b - 1));
      } while (it->Next(tesseract::RIL_BLOCK));
      it->Begin();
      do {
        int l, t, r, b;
        if (tesseract::PTIsTextType(it->BlockType()) && it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b))
          a.lines.emplace_back(QPoint(l, t), QPoint(r - 1, b - 1));
      } while (it->Next(tesseract::RIL_TEXTLINE));
      a.fieldLines = a.lines;
    }
    // A tie, including a page without any text block, comes out as horizontal. A vertical page on
    // which nothing is found therefore counts as a wrong direction, a horizontal one as right.
    a.vertical = verticalArea > horizontalArea;
    std::sort(heights.begin(), heights.end());
    a.charHeight = heights.empty() ? 0 : heights[heights.size() / 2];

    osd_.SetImage(pix);
    osd_.SetSourceResolution(page.dpi);
    int degrees = 0;
    float orientationConfidence = 0;
    const char* script = nullptr;
    float scriptConfidence = 0;
    // Detection can fail, for example on a page with too little text. The answer then keeps latin
    // at false and is scored as Japanese, as is every script reported under a name other than
    // "Latin".
    if (osd_.DetectOrientationScript(&degrees, &orientationConfidence, &script, &scriptConfidence) &&
        script != nullptr) {
      a.latin = std::strcmp(script, "Latin") == 0;
    }
    a.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Clearing drops the image and the page results but keeps the loaded models, so the next page
    // does not pay for starting the engines again.
    layout_.Clear();
    osd_.Clear();
    pixDestroy(&pix);
    return a;
  }

 private:
  tesseract::TessBaseAPI layout_;
  tesseract::TessBaseAPI osd_;
};

// Holds plain sums and counts; percentages and means are formed only when a row is printed. Sums
// of tallies therefore stay correctly weighted: a kind with 40 lines weighs more in the line score
// of the total than one with 10, where averaging finished percentages would treat them alike.
struct Tally {
  int pages = 0;
  int directionOurs = 0, directionTess = 0;
  int languageOurs = 0, languageTess = 0;
  int sized = 0;
  double heightErrOurs = 0, heightErrTess = 0;  // sum of |error| in percent
  int heightWithin15Ours = 0, heightWithin15Tess = 0;
  int rules = 0, rulesFound = 0;
  int lines = 0, linesOurs = 0, linesTess = 0;
  int blockPages = 0, blocksOurs = 0, blocksTess = 0;
  double msOurs = 0, msTess = 0;
  // Fields of GetLayout beside Tesseract's lines and blocks.
  int fieldPages = 0;
  int truthLineCount = 0, foundLinesOurs = 0, foundLinesTess = 0;
  int recallOurs = 0, recallTess = 0, preciseOurs = 0, preciseTess = 0;
  int truthBlocks = 0, blockRecallOurs = 0, blockRecallTess = 0;
  int exactOurs = 0, exactTess = 0;
  double tauOurs = 0, tauTess = 0;
  double fieldMs = 0;
  double fieldMsTess = 0;

  // A counter added to the struct must be added here as well. If it is forgotten, the rows of
  // single kinds look right while the totals stay at zero.
  void add(const Tally& t) {
    fieldMsTess += t.fieldMsTess;
    fieldPages += t.fieldPages;
    truthLineCount += t.truthLineCount;
    foundLinesOurs += t.foundLinesOurs;
    foundLinesTess += t.foundLinesTess;
    recallOurs += t.recallOurs;
    recallTess += t.recallTess;
    preciseOurs += t.preciseOurs;
    preciseTess += t.preciseTess;
    truthBlocks += t.truthBlocks;
    blockRecallOurs += t.blockRecallOurs;
    blockRecallTess += t.blockRecallTess;
    exactOurs += t.exactOurs;
    exactTess += t.exactTess;
    tauOurs += t.tauOurs;
    tauTess += t.tauTess;
    fieldMs += t.fieldMs;
    pages += t.pages;
    directionOurs += t.directionOurs;
    directionTess += t.directionTess;
    languageOurs += t.languageOurs;
    languageTess += t.languageTess;
    sized += t.sized;
    heightErrOurs += t.heightErrOurs;
    heightErrTess += t.heightErrTess;
    heightWithin15Ours += t.heightWithin15Ours;
    heightWithin15Tess += t.heightWithin15Tess;
    rules += t.rules;
    rulesFound += t.rulesFound;
    lines += t.lines;
    linesOurs += t.linesOurs;
    linesTess += t.linesTess;
    blockPages += t.blockPages;
    blocksOurs += t.blocksOurs;
    blocksTess += t.blocksTess;
    msOurs += t.msOurs;
    msTess += t.msTess;
  }
};

void printRow(const std::string& name, const Tally& t) {
  // Rates with nothing to divide by print as 0 here. For heights, rules and lines the rows avoid
  // that reading by printing a dash when the kind had nothing to measure, padded so that the
  // columns after it stay roughly in place.
  auto pct = [](int n, int d) { return d == 0 ? 0.0 : 100.0 * n / d; };
  std::printf("%-24s %3d | dir %5.1f%% %5.1f%% | lang %5.1f%% %5.1f%% | ", name.c_str(), t.pages,
              pct(t.directionOurs, t.pages), pct(t.directionTess, t.pages), pct(t.languageOurs, t.pages),
              pct(t.languageTess, t.pages));
  if (t.sized > 0) {
    std::printf("height err %5.1f%% %5.1f%% within15 %5.1f%% %5.1f%% | ", t.heightErrOurs / t.sized,
                t.heightErrTess / t.sized, pct(t.heightWithin15Ours, t.sized), pct(t.heightWithin15Tess, t.sized));
  } else {
    std::printf("%-48s | ", "height -");
  }
  if (t.rules > 0) {
    std::printf("rules %3d/%-3d | ", t.rulesFound, t.rules);
  } else {
    std::printf("%-13s | ", "rules -");
  }
  if (t.lines > 0) {
    std::printf("lines %5.1f%% %5.1f%% blocks %5.1f%% %5.1f%% | ", pct(t.linesOurs, t.lines), pct(t.linesTess, t.lines),
                pct(t.blocksOurs, t.blockPages), pct(t.blocksTess, t.blockPages));
  } else {
    std::printf("%-39s | ", "lines -");
  }
  std::printf("ms %7.1f %7.1f\n", t.msOurs / std::max(1, t.pages), t.msTess / std::max(1, t.pages));
}

void printFieldRow(const std::string& name, const Tally& t) {
  // A tally without pages prints no row at all. The check also protects the divisions below, which
  // use fieldPages directly. Recall divides by the truth's count and precision by each reader's
  // own count of found lines, so a reader that splits lines loses on both.
  if (t.fieldPages == 0) return;
  auto pct = [](int n, int d) { return d == 0 ? 0.0 : 100.0 * n / d; };
  std::printf("%-24s %3d | line recall %5.1f%% %5.1f%% | precision %5.1f%% %5.1f%% | block recall %5.1f%% %5.1f%% | "
              "exact order %5.1f%% %5.1f%% | tau %5.2f %5.2f | ms %7.1f %7.1f\n",
              name.c_str(), t.fieldPages, pct(t.recallOurs, t.truthLineCount), pct(t.recallTess, t.truthLineCount),
              pct(t.preciseOurs, t.foundLinesOurs), pct(t.preciseTess, t.foundLinesTess),
              pct(t.blockRecallOurs, t.truthBlocks), pct(t.blockRecallTess, t.truthBlocks), pct(t.exactOurs, t.fieldPages),
              pct(t.exactTess, t.fieldPages), t.tauOurs / t.fieldPages, t.tauTess / t.fieldPages, t.fieldMs / t.fieldPages,
              t.fieldMsTess / t.fieldPages);
}


// ------------------------------------------------------------- skewed pages

// Text lines of skewed scans as the program's OCR road finds them (GetLines,
// then GetLayout with the control's default settings) beside Tesseract's
// layout analysis of the same page: the share of drawn lines matched by a
// found line, both as the box around the skewed line, at IoU >= 0.6.
void runSkewedPages(bool quick) {
  // Both signs are tried because a page leaning left and one leaning right need not be treated
  // alike. The quick list keeps each size of skew once, with alternating signs.
  std::vector<double> skews = {0, 0.5, -0.5, 1.5, -1.5, 3, -3, 6, -6};
  if (quick) skews = {0, 0.5, -1.5, 3, -6};
  const char* folder = std::getenv("TESSDATA_PREFIX");
  const std::string data = folder != nullptr ? std::string(folder) : "/usr/share/tesseract-ocr/5/tessdata";
  std::printf("\nSkewed pages: text lines found (IoU >= 0.6 of the boxes), ours vs Tesseract\n");
  for (const bool english : {false, true}) {
    tesseract::TessBaseAPI api;
    // A language whose model is missing is skipped without stopping the run, so one half of this
    // table can be absent. The engine lives inside the loop and is started once per language, not
    // once per skew.
    if (api.Init(data.c_str(), english ? "eng" : "jpn", tesseract::OEM_LSTM_ONLY) != 0) continue;
    for (const double skew : skews) {
      constexpr int kDpi = 300;
      const int mm = kDpi * 4 / 100;
      PageBuilder builder(180 * mm, 150 * mm, kDpi);
      if (english)
        builder.addText({15 * mm, 15 * mm},
                        QStringLiteral("The quick brown fox jumps over the lazy dog while the committee reviews its budget. "),
                        10, 64, 9, false, 1.4, kLatinSerif);
      else
        builder.addText({15 * mm, 15 * mm}, kJapanese[2], 10.5, 32, 10);
      // The same builder is rendered at each angle, so the text is constant and the skew is the
      // only difference between the rows of one language. The truth is taken from the lines'
      // rectangles on the skewed page, not from the unrotated ink.
      RenderedPage page = builder.render(skew);
      std::vector<QRect> truth;
      for (const auto& block : page.blocks)
        for (const auto& line : block.lines) truth.push_back(line.rect);
      // Ours.
      free_fld_list(&layout::layoutState().Sfld);
      ParamBlock params = layouttest::programRoadParams();
      int window = 0;
      std::uint16_t h = 0, v = 0;
      const auto w = static_cast<short>(page.width);
      const auto ht = static_cast<short>(page.height);
      // GetLines goes before GetLayout, as in the program's own sequence that this table measures.
      // Calling GetLayout alone would test a different road.
      GetLines(&window, page.bits.data(), w, ht, kDpi, &h, &v);
      userfld* list = nullptr;
      GetLayout(&window, &params, page.bits.data(), &list, w, ht, kDpi, nullptr, -1);
      std::vector<QRect> ours;
      if (userfld* sfld = layout::layoutState().Sfld; sfld != nullptr)
        for (userfld* f = sfld->next; f != sfld; f = f->next)
          if (f->lines != nullptr)
            for (line_record* l = f->lines->next; l != f->lines; l = l->next)
              ours.emplace_back(QPoint(l->left, l->top), QPoint(l->right, l->bottom));
      // The lines have been copied into plain rectangles by now, so the fields can be released.
      // The next round starts with its own clean-up of Sfld and builds its own list.
      free_Sfld_all(&list);
      // Tesseract's layout analysis.
      Pix* pix = PixOfPage(page);
      api.SetImage(pix);
      api.SetSourceResolution(kDpi);
      std::vector<QRect> theirs;
      if (tesseract::PageIterator* it = api.AnalyseLayout(); it != nullptr) {
        do {
          int l, t, r, b;
          if (it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b))
            theirs.emplace_back(QPoint(l, t), QPoint(r - 1, b - 1));
        } while (it->Next(tesseract::RIL_TEXTLINE));
        // The iterator was handed over by AnalyseLayout and refers to the engine's results, so it
        // is deleted before Clear() discards them.
        delete it;
      }
      api.Clear();
      pixDestroy(&pix);
      auto found = [&](const std::vector<QRect>& lines) {
        int n = 0;
        // The count runs over the drawn lines, so the figure cannot exceed the number drawn. The
        // number of lines each reader returned is printed beside it, which shows splitting or
        // surplus lines. The limit is 0.6 because a tilted line's box is tall: a 1400 px line at 6
        // degrees gains about 146 px in height.
        for (const QRect& t : truth)
          n += std::any_of(lines.begin(), lines.end(), [&](const QRect& f) { return iou(t, f) >= 0.6; });
        return n;
      };
      std::printf("  %s skewed %5.1f: %2zu lines drawn | ours %2d found (%2zu lines) | tess %2d found (%2zu lines)\n",
                  english ? "en" : "jp", skew, truth.size(), found(ours), ours.size(), found(theirs), theirs.size());
    }
    api.End();
  }
}

// Vertical pages with a ruled table, a picture and headings of two
// characters (tests/support/vertical_table_page.h), in two font families,
// through GetLines and GetLayout as the OCR control runs them (the page's
// direction given), beside Tesseract's layout analysis with jpn_vert:
//   cells     table cells whose text a cell field (ours) or a text line
//             (Tesseract) covers at IoU >= 0.5
//   in order  pages whose found cells come in the truth's order (column by
//             column from the right, each from the top)
//   picture   pages whose picture is one figure field (an image block) at
//             IoU >= 0.7 and lies under no text field (text line)
//   headings  headings found as a column (text line) at IoU >= 0.7
//   columns   all drawn columns found at IoU >= 0.7
struct TablePageTally {
  // Cells, headings and columns are counted one by one and have their own totals. Order and
  // picture are judged once per page, so their denominator is pages.
  int pages = 0;
  int cells = 0, cellsOurs = 0, cellsTess = 0;
  int orderOurs = 0, orderTess = 0;
  int pictureOurs = 0, pictureTess = 0;
  int headings = 0, headingsOurs = 0, headingsTess = 0;
  int columns = 0, columnsOurs = 0, columnsTess = 0;
  double msOurs = 0, msTess = 0;

  void add(const TablePageTally& t) {
    pages += t.pages;
    cells += t.cells;
    cellsOurs += t.cellsOurs;
    cellsTess += t.cellsTess;
    orderOurs += t.orderOurs;
    orderTess += t.orderTess;
    pictureOurs += t.pictureOurs;
    pictureTess += t.pictureTess;
    headings += t.headings;
    headingsOurs += t.headingsOurs;
    headingsTess += t.headingsTess;
    columns += t.columns;
    columnsOurs += t.columnsOurs;
    columnsTess += t.columnsTess;
    msOurs += t.msOurs;
    msTess += t.msTess;
  }
};

// What one reader made of a page: text regions with their kind, lines, and
// pictures, in output order.
struct TablePageAnswer {
  std::vector<QRect> cells;     // ours: cell fields; Tesseract: text lines
  std::vector<QRect> lines;     // columns of text
  std::vector<QRect> texts;     // text fields or text blocks
  std::vector<QRect> pictures;  // figure fields or image blocks
  double ms = 0;
};

// The field's edges belong to the field, and QRect's corner points do too, so no pixel is added or
// taken off.
QRect rectOfField(const userfld& f) { return QRect(QPoint(f.left, f.top), QPoint(f.right, f.bottom)); }

TablePageAnswer oursOnTablePage(RenderedPage& page) {
  TablePageAnswer a;
  free_fld_list(&layout::layoutState().Sfld);
  free_fld_list(&layout::layoutState().ruleFields);
  ParamBlock params;
  params.setByte(ParamBlock::kHorizontalRules, 1);
  params.setByte(ParamBlock::kVerticalRules, 1);
  // The vertical direction is given, so these pages test how the table, picture and headings are
  // taken apart and not the decision on the direction. Unlike runGetLayout(), this function leaves
  // the automatic language setting alone.
  params.setByte(ParamBlock::kDirection, 1);
  userfld* list = nullptr;
  int window = 0;
  const auto start = std::chrono::steady_clock::now();
  // The clock covers GetLines and GetLayout together, since both belong to the road measured here.
  // The two output pointers for the counts are null because nothing below needs them.
  GetLines(&window, page.bits.data(), static_cast<short>(page.width), static_cast<short>(page.height),
           static_cast<std::uint16_t>(page.dpi), nullptr, nullptr);
  GetLayout(&window, &params, page.bits.data(), &list, static_cast<short>(page.width), static_cast<short>(page.height),
            static_cast<std::uint16_t>(page.dpi), nullptr, -1);
  a.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  free_userfld_ring(&list);
  const userfld* sfld = layout::layoutState().Sfld;
  if (sfld == nullptr) return a;
  for (const userfld* f = sfld->next; f != sfld; f = f->next) {
    // Kind 10 is taken as a picture, 11 as a table cell and 13 as other text. A cell is entered in
    // texts as well as in cells, so a cell field lying over the picture also spoils the picture's
    // score.
    const int kind = f->params.byte(ParamBlock::kFieldKind);
    if (kind == 10) a.pictures.push_back(rectOfField(*f));
    if (kind != 13 && kind != 11) continue;
    a.texts.push_back(rectOfField(*f));
    if (kind == 11) a.cells.push_back(rectOfField(*f));
    if (f->lines != nullptr)
      for (const line_record* l = f->lines->next; l != f->lines; l = l->next)
        a.lines.emplace_back(QPoint(l->left, l->top), QPoint(l->right, l->bottom));
  }
  return a;
}

TablePageAnswer tesseractOnTablePage(tesseract::TessBaseAPI& api, const RenderedPage& page) {
  TablePageAnswer a;
  Pix* pix = PixOfPage(page);
  const auto start = std::chrono::steady_clock::now();
  api.SetPageSegMode(tesseract::PSM_AUTO);
  api.SetImage(pix);
  api.SetSourceResolution(page.dpi);
  std::unique_ptr<tesseract::PageIterator> it(api.AnalyseLayout());
  if (it) {
    do {
      int l, t, r, b;
      if (!it->BoundingBox(tesseract::RIL_BLOCK, &l, &t, &r, &b)) continue;
      const QRect box(QPoint(l, t), QPoint(r - 1, b - 1));
      // A block can be image, text or neither; separators, for example, enter no list. The mode is
      // set to PSM_AUTO beforehand so that the analysis separates such blocks in the first place.
      if (tesseract::PTIsImageType(it->BlockType())) a.pictures.push_back(box);
      if (tesseract::PTIsTextType(it->BlockType())) a.texts.push_back(box);
    } while (it->Next(tesseract::RIL_BLOCK));
    it->Begin();
    do {
      int l, t, r, b;
      if (tesseract::PTIsTextType(it->BlockType()) && it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &t, &r, &b))
        a.lines.emplace_back(QPoint(l, t), QPoint(r - 1, b - 1));
    } while (it->Next(tesseract::RIL_TEXTLINE));
    // Tesseract's layout result here offers text lines but no table cells, so its lines stand in
    // for them. Its cells are then scored in the order in which the lines come.
    a.cells = a.lines;
  }
  a.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  api.Clear();
  pixDestroy(&pix);
  return a;
}

// Adds one page's results to the counters passed in. Taking pointers lets the caller use the same
// rules for both readers and simply hand over different members of the tally; nothing is reset
// here.
void scoreTablePage(const RenderedPage& page, const testpages::VerticalTablePage& layout, const TablePageAnswer& a,
                    int* cells, int* inOrder, int* picture, int* headings, int* columns) {
  auto bestMatch = [](const QRect& truth, const std::vector<QRect>& found, double least) {
    int best = -1;
    for (std::size_t i = 0; i < found.size(); ++i)
      if (const double v = iou(truth, found[i]); v >= least) {
        least = v;
        best = static_cast<int>(i);
      }
    return best;
  };
  std::vector<int> order;
  // A page counts as in order only if every cell was found, the indices never fall and none is
  // used twice. 0, 1, 2 passes; 0, 2, 1 fails, and so does 0, 1, 1, where one found cell covers
  // two drawn ones. Cells found on a page that fails are still counted.
  bool all = true;
  for (const testpages::BlockTruth* cell : testpages::cellBlocks(page, layout)) {
    const int i = bestMatch(inkOf(*cell), a.cells, 0.5);
    if (i < 0) {
      all = false;
      continue;
    }
    ++*cells;
    order.push_back(i);
  }
  *inOrder += all && std::is_sorted(order.begin(), order.end()) &&
              std::adjacent_find(order.begin(), order.end()) == order.end();
  bool covered = false;
  for (const QRect& t : a.texts) {
    const QRect common = t.intersected(layout.picture);
    // A text field spoils the picture when the common part is at least half its width and half its
    // height. A 100 x 40 px text overlapping by 50 x 20 px does, while one that only brushes the
    // picture's edge does not. Measuring against the text's size lets a small label read inside
    // the picture count fully.
    covered = covered || (!common.isEmpty() && common.width() * 2 >= t.width() && common.height() * 2 >= t.height());
  }
  *picture += !covered && bestMatch(layout.picture, a.pictures, 0.7) >= 0;
  for (const auto& block : page.blocks) {
    for (const auto& line : block.lines) {
      // A heading is also one of the page's columns, so a found heading raises both counters. The
      // caller builds the two totals in the same way, and the limits must stay in step with it.
      const bool found = bestMatch(inkOf(line), a.lines, 0.7) >= 0;
      *columns += found;
      if (block.heading) *headings += found;
    }
  }
}

void evaluateVerticalTablePages(const std::vector<int>& dpis) {
  tesseract::TessBaseAPI vertical;
  const char* folder = std::getenv("TESSDATA_PREFIX");
  const std::string data = folder != nullptr ? std::string(folder) : "/usr/share/tesseract-ocr/5/tessdata";
  // This reader needs its own engine, since the Tesseract class holds the horizontal Japanese
  // model. If the vertical model is missing, only this table is dropped; the caller carries on and
  // still ends normally.
  if (vertical.Init(data.c_str(), "jpn_vert", tesseract::OEM_LSTM_ONLY) != 0) {
    std::fprintf(stderr, "layout_eval: Tesseract (jpn_vert) could not be started\n");
    return;
  }
  std::printf("\nVertical pages with a ruled table, a picture and two-character headings (GetLines + GetLayout, "
              "direction given; Tesseract jpn_vert), ours vs tess:\n");
  std::printf("%-24s %3s | %-15s | %-11s | %-11s | %-15s | %-15s | %s\n", "font", "n", "cells", "in order", "picture",
              "headings", "columns", "ms/page");
  auto print = [](const std::string& name, const TablePageTally& t) {
    std::printf("%-24s %3d | %3d %3d of %3d | %2d %2d of %2d | %2d %2d of %2d | %3d %3d of %3d | %4d %4d of %4d | %7.1f %7.1f\n",
                name.c_str(), t.pages, t.cellsOurs, t.cellsTess, t.cells, t.orderOurs, t.orderTess, t.pages,
                t.pictureOurs, t.pictureTess, t.pages, t.headingsOurs, t.headingsTess, t.headings, t.columnsOurs,
                t.columnsTess, t.columns, t.msOurs / std::max(1, t.pages), t.msTess / std::max(1, t.pages));
  };
  TablePageTally all;
  for (const QString& family : {kSans, kSerif}) {
    TablePageTally t;
    // The variant starts at 0 for each family, so both faces are tested on the same series of
    // layouts and their rows can be compared directly. With three resolutions a family gets nine
    // pages, variants 0 to 8; a quick run gets three.
    int variant = 0;
    for (const int dpi : dpis) {
      for (int v = 0; v < 3; ++v) {
        const int mm = dpi * 4 / 100;
        PageBuilder builder(210 * mm, 297 * mm, dpi);
        const testpages::VerticalTablePage layout = testpages::addVerticalTablePage(builder, mm, 210, variant++, family);
        RenderedPage page = builder.render();
        const TablePageAnswer ours = oursOnTablePage(page);
        const TablePageAnswer tess = tesseractOnTablePage(vertical, page);
        ++t.pages;
        // The totals come from the truth and are added once per page, outside the scoring. Both
        // readers are thus measured against the same denominators.
        t.cells += static_cast<int>(testpages::cellBlocks(page, layout).size());
        for (const auto& block : page.blocks) {
          t.columns += static_cast<int>(block.lines.size());
          if (block.heading) t.headings += static_cast<int>(block.lines.size());
        }
        // Only the presence of the variable matters, not its value. The dump gives corner
        // coordinates including both corners, so ours, Tesseract's and the drawn table and picture
        // can be compared line by line.
        if (std::getenv("LAYOUT_EVAL_DUMP") != nullptr) {
          auto dump = [](const char* who, const char* what, const std::vector<QRect>& rs) {
            for (const QRect& r : rs) std::printf("  %s %s %d,%d-%d,%d\n", who, what, r.left(), r.top(), r.right(), r.bottom());
          };
          dump("ours", "cell", ours.cells);
          dump("ours", "picture", ours.pictures);
          dump("tess", "line", tess.lines);
          dump("tess", "text", tess.texts);
          dump("tess", "picture", tess.pictures);
          std::printf("  table %d,%d-%d,%d picture %d,%d-%d,%d\n", layout.table.left(), layout.table.top(),
                      layout.table.right(), layout.table.bottom(), layout.picture.left(), layout.picture.top(),
                      layout.picture.right(), layout.picture.bottom());
        }
        scoreTablePage(page, layout, ours, &t.cellsOurs, &t.orderOurs, &t.pictureOurs, &t.headingsOurs, &t.columnsOurs);
        scoreTablePage(page, layout, tess, &t.cellsTess, &t.orderTess, &t.pictureTess, &t.headingsTess, &t.columnsTess);
        t.msOurs += ours.ms;
        t.msTess += tess.ms;
      }
    }
    print(family.toStdString(), t);
    all.add(t);
  }
  print("all", all);
  vertical.End();
}



// ------------------------------------------------------------ road pages

// The pages of bench/road_pages.h (not the turned ones) through GetLayout
// with the control's default settings (the direction left to the analysis):
// columns or lines and blocks at IoU >= 0.7 and the blocks' reading order
// (a vertical page: title, then tier by tier, then captions and passages),
// beside Tesseract's layout analysis.
void runRoadPages(Tesseract& tesseract, bool check, const std::vector<QString>& faces,
                  const std::vector<QString>& minchos, const std::vector<QString>& installed) {
  std::printf("\nProgram's road, %s set:\n", check ? "check" : "tuning");
  Tally all;
  for (const benchpages::RoadKind& kind : benchpages::roadKinds(check)) {
    if (kind.quarterTurns != 0) continue;
    // A kind may name the faces it has to be drawn in. Those are narrowed to the installed ones,
    // and if none is left the kind is skipped instead of being drawn in another face, which would
    // change what it tests. A kind that names no faces takes the general list.
    std::vector<QString> kindFaces;
    for (const QString& f : kind.faces)
      if (std::find(installed.begin(), installed.end(), f) != installed.end()) kindFaces.push_back(f);
    if (!kind.faces.empty() && kindFaces.empty()) continue;
    Tally t;
    for (const benchpages::RoadStyle& style :
         benchpages::roadStyles(check, kindFaces.empty() ? faces : kindFaces, minchos, 2)) {
      constexpr int kDpi = 300;
      const int mm = kDpi * 4 / 100;
      PageBuilder builder(kind.widthMm * mm, kind.heightMm * mm, kDpi);
      kind.draw(builder, mm, style);
      // One drawing is rendered at each of the kind's angles, so every angle adds a page to the
      // row while text and layout stay the same.
      for (const double skew : kind.skews) {
        RenderedPage page = builder.render(skew);
        Answer a;
        free_fld_list(&layout::layoutState().Sfld);
        free_fld_list(&layout::layoutState().ruleFields);
        ParamBlock params;
        // Direction 3 leaves the decision to the analysis, so a wrong direction shows up here as
        // lost columns and blocks. English kinds have their language set outright, and the
        // automatic language setting is not switched on for any kind.
        params.setByte(ParamBlock::kDirection, 3);
        params.setByte(ParamBlock::kNoVerticalMargin, 1);
        params.setByte(ParamBlock::kNoHorizontalMargin, 1);
        params.setByte(ParamBlock::kLineEnds, 1);
        if (kind.english) params.setWord(ParamBlock::kLanguageWord, 1);
        userfld* list = nullptr;
        int window = 0;
        const auto start = std::chrono::steady_clock::now();
        std::uint16_t h = 0, v = 0;
        GetLines(&window, page.bits.data(), static_cast<short>(page.width), static_cast<short>(page.height),
                 static_cast<std::uint16_t>(page.dpi), &h, &v);
        GetLayout(&window, &params, page.bits.data(), &list, static_cast<short>(page.width),
                  static_cast<short>(page.height), static_cast<std::uint16_t>(page.dpi), nullptr, -1);
        a.fieldMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        free_userfld_ring(&list);
        // A page on which the library leaves no field list still goes through the scoring with
        // empty lists. It therefore lowers recall and exact order instead of dropping out of the
        // average.
        if (const userfld* sfld = layout::layoutState().Sfld; sfld != nullptr)
          for (const userfld* f = sfld->next; f != sfld; f = f->next) {
            if (f->params.byte(ParamBlock::kFieldKind) != 13 && f->params.byte(ParamBlock::kFieldKind) != 11) continue;
            a.fieldBlocks.emplace_back(QPoint(f->left, f->top), QPoint(f->right, f->bottom));
            if (f->lines != nullptr)
              for (const line_record* l = f->lines->next; l != f->lines; l = l->next)
                a.fieldLines.emplace_back(QPoint(l->left, l->top), QPoint(l->right, l->bottom));
          }
        const Answer b = tesseract.answer(page);
        std::vector<QRect> truthLines, truthBlocks;
        // The truth is brought into reading order first, because orderScore() takes the position
        // in truthBlocks as the order wanted. The lines are gathered in the same loop, but for
        // them only the matching counts.
        for (const auto& blk : readingOrder(page, kind.vertical)) {
          truthBlocks.push_back(inkOf(blk));
          for (const auto& l : blk.lines) truthLines.push_back(inkOf(l));
        }
        ++t.fieldPages;
        t.truthLineCount += static_cast<int>(truthLines.size());
        t.foundLinesOurs += static_cast<int>(a.fieldLines.size());
        t.foundLinesTess += static_cast<int>(b.fieldLines.size());
        const auto [ro, po] = matchedAt07(truthLines, a.fieldLines);
        const auto [rt, pt] = matchedAt07(truthLines, b.fieldLines);
        t.recallOurs += ro;
        t.preciseOurs += po;
        t.recallTess += rt;
        t.preciseTess += pt;
        t.truthBlocks += static_cast<int>(truthBlocks.size());
        t.blockRecallOurs += matchedAt07(truthBlocks, a.fieldBlocks).first;
        t.blockRecallTess += matchedAt07(truthBlocks, b.fieldBlocks).first;
        const auto [eo, to] = orderScore(truthBlocks, a.fieldBlocks);
        const auto [et, tt] = orderScore(truthBlocks, b.fieldBlocks);
        // LAYOUT_EVAL_ROAD holds a part of a kind's name. Pages of the check set are never listed,
        // in keeping with its use for accepting changes only. The page number restarts with each
        // kind and also names the picture in /tmp, so a text that fits a single kind keeps its
        // pictures apart.
        if (const char* only = std::getenv("LAYOUT_EVAL_ROAD"); !check && only != nullptr &&
                                                                kind.name.find(only) != std::string::npos) {
          // The tuning pages of the kinds named: truth and found blocks, and the page.
          const int n = t.fieldPages;
          std::printf("  %s page %d (%s, variant %d, skew %.1f): %d of %zu blocks\n", kind.name.c_str(), n,
                      style.face.toStdString().c_str(), style.variant, skew,
                      matchedAt07(truthBlocks, a.fieldBlocks).first, truthBlocks.size());
          for (const QRect& r : truthBlocks)
            std::printf("    truth %d,%d-%d,%d\n", r.left(), r.top(), r.right(), r.bottom());
          for (const QRect& r : a.fieldBlocks)
            std::printf("    ours  %d,%d-%d,%d\n", r.left(), r.top(), r.right(), r.bottom());
          page.savePng(QStringLiteral("/tmp/layout_eval_road_%1.png").arg(n));
        }
        t.exactOurs += eo;
        t.exactTess += et;
        t.tauOurs += to;
        t.tauTess += tt;
        t.fieldMs += a.fieldMs;
        t.fieldMsTess += b.ms;
      }
    }
    printFieldRow(kind.name, t);
    all.add(t);
  }
  printFieldRow(check ? "road all, check set" : "road all, tuning set", all);
}

}  // namespace

int main(int argc, char** argv) {
  // The final 0 leaves a value already in the environment untouched. Both must be set before
  // anything reads them: Qt chooses its platform when the application object is built, and
  // offscreen lets the pages be drawn without a display. One OpenMP thread keeps Tesseract's times
  // from depending on the number of cores.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("OMP_THREAD_LIMIT", "1", 0);
  QGuiApplication app(argc, argv);
  // --quick is recognised only as the first argument, while the other switches are looked for
  // anywhere. To combine them, --quick has to come first.
  const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
  const auto flag = [&](const char* name) {
    return std::any_of(argv + 1, argv + argc, [name](const char* a) { return std::strcmp(a, name) == 0; });
  };
  const std::vector<int> dpis = quick ? std::vector<int>{300} : std::vector<int>{200, 300, 400};

  Tesseract tesseract;
  if (!tesseract.start()) {
    std::fprintf(stderr, "layout_eval: Tesseract (jpn, osd) could not be started\n");
    return 2;
  }
  // The library has to be started before any layout call, and 1 is the value that means success.
  // The modes below each end with CloseAlloc() as its counterpart, so a new mode that returns
  // early needs that call too.
  if (InitLayout("/nowhere", "/nowhere", 0) != 1) return 2;
  // This mode comes before the font registration because its pages use only the two standard
  // families. It therefore runs without the further fonts.
  if (std::any_of(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--vertical-table") == 0; })) {
    evaluateVerticalTablePages(dpis);
    CloseAlloc();
    return 0;
  }
  const std::vector<QString> fontFamilies = registerEvalFonts();
  // Missing families produce a notice, not an error: the run goes on with fewer page kinds.
  // Results of two runs should be compared only if this line agrees.
  if (fontFamilies.size() < evalFonts().size())
    std::printf("(%zu of %zu further font families found: run setup.sh to unpack them)\n", fontFamilies.size(),
                evalFonts().size());
  if (flag("--check")) {
    const std::vector<QString> faces = registerEvalFonts(checkFonts());
    if (faces.empty()) {
      std::fprintf(stderr, "layout_eval: the check set's faces are missing: run setup.sh to unpack them\n");
      return 2;
    }
    // The last face of the set serves as the mincho. Calling back() is allowed here because an
    // empty list has already ended the program above.
    runRoadPages(tesseract, true, faces, {faces.back()}, roadKindFaces(faces));
    CloseAlloc();
    return 0;
  }
  std::vector<QString> roadFaces = {kSans}, roadMinchos = {kSerif};
  // The first further family, if there is one, joins both lists, so the tuning set covers more
  // than the standard faces. Without it the road pages still run on those alone.
  if (!fontFamilies.empty()) {
    roadFaces.push_back(fontFamilies.front());
    roadMinchos.push_back(fontFamilies.front());
  }
  const std::vector<QString> roadInstalled = roadKindFaces(fontFamilies);
  if (flag("--road")) {
    runRoadPages(tesseract, false, roadFaces, roadMinchos, roadInstalled);
    CloseAlloc();
    return 0;
  }

  std::printf("%-24s %3s | %-17s | %-17s | %-48s | %-13s | %-39s | %s\n", "kind", "n", "direction ours tess",
              "language ours tess", "char height: mean |error|, share within 15 %, ours tess", "rules found",
              "text lines found whole, block count right", "ms/page ours tess");
  Tally total;
  Tally horizontal, vertical, mixed;
  std::vector<std::pair<std::string, Tally>> fieldRows;
  // One counter runs through all kinds and resolutions. In a full run the first kind gets variants
  // 0, 1, 2 and the second 3, 4, 5; in a quick run they get 0 and 1. A kind's 300 dpi page can
  // thus differ between the two modes, and inserting a kind changes the variants of all that
  // follow it.
  int variant = 0;
  for (const PageKind& kind : kinds(fontFamilies)) {
    Tally t;
    for (int dpi : dpis) {
      // Whole pixels per millimetre: 8, 12 and 16 at 200, 300 and 400 dpi. The page is 2520 x 3564
      // px at 300 dpi. Because it is an integer, every coordinate in the page kinds lands on a
      // pixel without rounding.
      const int mm = dpi * 4 / 100;
      PageBuilder builder(210 * mm, 297 * mm, dpi);
      kind.draw(builder, mm, variant++);
      RenderedPage page = builder.render();
      const Answer a = ours(page, kind.vertical, kind.mixed);
      const Answer b = tesseract.answer(page);
      ++t.pages;
      t.directionOurs += a.vertical == kind.vertical;
      t.directionTess += b.vertical == kind.vertical;
      t.languageOurs += a.latin == kind.latin;
      t.languageTess += b.latin == kind.latin;
      if (const int truth = medianGlyphHeight(page); truth > 0) {
        ++t.sized;
        // The error is relative to the truth: 44 px measured against 40 px is 10 % and falls
        // within the 15 % limit. A reader that measured nothing reports 0 and gets an error of 100
        // %. The sums are divided by sized, not by pages, when printed.
        const double errOurs = 100.0 * std::abs(a.charHeight - truth) / truth;
        const double errTess = 100.0 * std::abs(b.charHeight - truth) / truth;
        t.heightErrOurs += errOurs;
        t.heightErrTess += errTess;
        t.heightWithin15Ours += errOurs <= 15;
        t.heightWithin15Tess += errTess <= 15;
      }
      t.rules += static_cast<int>(page.rules.size() + page.dotted.size());
      t.rulesFound += a.rulesFound;
      // Whole lines and block counts apply to horizontal pages, as ours() collects them only
      // there. Vertical and mixed pages are judged by the GetLayout fields below, so their row in
      // the first table shows a dash.
      if (!kind.vertical) {
        t.lines += truthLines(page);
        t.linesOurs += linesFoundWhole(page, a.lines);
        t.linesTess += linesFoundWhole(page, b.lines);
        ++t.blockPages;
        t.blocksOurs += a.blocks == static_cast<int>(page.blocks.size());
        t.blocksTess += b.blocks == static_cast<int>(page.blocks.size());
      }
      {
        std::vector<QRect> truthLineRects;
        std::vector<QRect> truthBlockRects;
        for (const auto& blk : readingOrder(page, kind.vertical)) {
          truthBlockRects.push_back(inkOf(blk));
          for (const auto& l : blk.lines) truthLineRects.push_back(inkOf(l));
        }
        ++t.fieldPages;
        t.truthLineCount += static_cast<int>(truthLineRects.size());
        t.foundLinesOurs += static_cast<int>(a.fieldLines.size());
        t.foundLinesTess += static_cast<int>(b.fieldLines.size());
        const auto [ro, po] = matchedAt07(truthLineRects, a.fieldLines);
        const auto [rt, pt] = matchedAt07(truthLineRects, b.fieldLines);
        t.recallOurs += ro;
        t.preciseOurs += po;
        t.recallTess += rt;
        t.preciseTess += pt;
        t.truthBlocks += static_cast<int>(truthBlockRects.size());
        t.blockRecallOurs += matchedAt07(truthBlockRects, a.fieldBlocks).first;
        t.blockRecallTess += matchedAt07(truthBlockRects, b.fieldBlocks).first;
        const auto [eo, to] = orderScore(truthBlockRects, a.fieldBlocks);
        const auto [et, tt] = orderScore(truthBlockRects, b.fieldBlocks);
        if (!eo && std::getenv("LAYOUT_EVAL_ORDER") != nullptr) {
          std::printf("order off: %s, %d dpi\n  truth:", kind.name.c_str(), dpi);
          for (const QRect& r : truthBlockRects) std::printf(" (%d,%d %dx%d)", r.x(), r.y(), r.width(), r.height());
          std::printf("\n  found:");
          for (const QRect& r : a.fieldBlocks) std::printf(" (%d,%d %dx%d)", r.x(), r.y(), r.width(), r.height());
          std::printf("\n");
        }
        t.exactOurs += eo;
        t.exactTess += et;
        t.tauOurs += to;
        t.tauTess += tt;
        t.fieldMs += a.fieldMs;
        // Tesseract is run once per page, so the same time appears in both tables. It includes the
        // script detection, whereas our fieldMs covers only the GetLayout call.
        t.fieldMsTess += b.ms;
      }
      t.msOurs += a.ms;
      t.msTess += b.ms;
    }
    printRow(kind.name, t);
    // In the grouping that follows, mixed is tested first because the mixed kinds are marked
    // vertical too; otherwise they would disappear into the vertical group. Each kind enters
    // exactly one of the three groups as well as the total.
    total.add(t);
    (kind.mixed ? mixed : kind.vertical ? vertical : horizontal).add(t);
    fieldRows.emplace_back(kind.name, t);
  }
  printRow("all", total);
  std::printf("\nFields of GetLayout, ours vs Tesseract, IoU >= 0.7 (lines: text lines, or columns of vertical "
              "text):\n");
  // The rows were kept until now so that the second table prints as one piece after the first. The
  // group rows come from tallies of raw counts, and a group without pages prints nothing.
  for (const auto& [name, t] : fieldRows) printFieldRow(name, t);
  printFieldRow("all horizontal", horizontal);
  printFieldRow("all vertical", vertical);
  printFieldRow("all mixed", mixed);
  runSkewedPages(quick);
  runRoadPages(tesseract, false, roadFaces, roadMinchos, roadInstalled);
  evaluateVerticalTablePages(dpis);
  CloseAlloc();
  return 0;
}
