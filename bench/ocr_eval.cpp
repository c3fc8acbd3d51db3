// ocr_eval: the text of GetLayout + GetRecg on rendered pages against the
// renderer's truth, beside the line reading alone and Tesseract's own page
// reading of the same pages.
//
// Page kinds: horizontal Japanese in one and in two columns, Japanese with
// katakana long vowel marks at 200 dpi, a ruled form with a table of labels
// and numbers, English, a degraded page (pixel noise and dust specks),
// vertical Japanese (one and two tiers, headings, small kana, brackets and
// long vowel marks in their vertical forms, 9 to 12 points) and mixed pages
// (a horizontal title and captions over a vertical body in tiers, a
// figure).  Vertical and mixed pages are analysed with their writing
// direction given (mixed: vertical with the per-field pass) and read by
// Tesseract with jpn_vert. Then forms (labels beside their values, two pairs
// a row, a ruled summary table with one-digit quantities), invoices (a ruled
// table of amounts in digit groups, the total with a yen sign and a closing
// dash) in the default face and in each further font family, English in two
// columns and a sans serif letter, and horizontal and vertical Japanese in
// each further font family of eval_fonts.h, with long vertical columns ragged
// at their feet and blanks inside them (bench/long_columns.h) in the default
// face and in each family. The invoices count their wrong
// digits apart: the edit distance of the digits alone, a wrong amount being
// worse than any other error.
// For each kind it reports the character error rate (NFKC, whitespace
// removed, reading order; Levenshtein distance over the truth's length) of
//   ours   GetRecg's text (cells, lattice, blanks, English fields through the
//          English engine)
//   line   the same GetLayout lines read whole, one by one, the way the
//          engine's line-context mode reads them (the line cut with a white
//          border, enlarged to about 36 pixels high, Tesseract jpn, or eng
//          for Latin fields, single-line mode): the line reading without
//          the cell decisions
//   tess   Tesseract on the whole page as a user would run it (jpn, eng
//          for English pages, jpn_vert for vertical and mixed pages,
//          automatic page segmentation)
// (and the same without the order: characters missing or extra as
// multisets, which separates reading errors from a different reading order
// of table cells), and the CPU seconds per page of ours (GetLayout + GetRecg),
// of the line reading alone and of Tesseract's page reading, with the ratio
// ours/tess. At the end: InitLayout's CPU (the models load at their first
// reading, on the first page that needs them) beside the loading of
// Tesseract's models, the ratio over all pages with loading included, and
// the median and slowest page of ours.
//
// Scanned pages (Japanese, English and vertical Japanese prose, a ruled
// form of labels and numbers, and unruled labels beside their values two
// pairs a row) go the program's own road: GetLines,
// GetLayout and GetRecg with the OCR control's default settings, on pages
// skewed by 0, ±0.5, ±1.5, ±3 and ±6 degrees (turned with Leptonica, grey
// area mapping, then thresholded), and on pages turned 90, 180 and 270
// degrees that first go through the control's way-up turn (AutoRotatePaper,
// then the quarter turn it answers).  Tesseract reads the same skewed or turned pages as they are
// (for turned pages after its own orientation detection). Each skewed page
// is also read after the viewer's 傾き補正 (the image engine's deskew) has
// straightened it ("viewer-deskewed" rows), the same two ways; the totals
// set the program's reading after the viewer's deskew beside its reading of
// the skewed page, which the library straightens itself.  The Japanese
// scanned kinds come again in each further family, skewed by 1.5 and -3
// degrees.
// Last, katakana dense with voiced and semi-voiced marks ("voiced marks"),
// horizontal and vertical, in every face, upright and skewed by ±1.5
// degrees, through the same road; their marked kana are counted apart.
//
// With --road, only the pages of bench/road_pages.h on the program's road:
// two-tier vertical pages whose columns line up across the tiers (with and
// without a horizontal title, a rule, a figure and its caption; skewed),
// landscape mixed pages, vertical columns at several character spacings,
// forms and two-column pages turned by a half turn whose way up is asked at
// 300 and at 400 dpi (the control's default DrawDpi) on a 300 dpi page, forms
// skewed a little, vertical prose set solid and English prose turned by
// each quarter turn on pages scanned at 300 and 400 dpi (their way up asked
// at the page's resolution), a centred two-line English title, and vertical
// prose dense with 、 。 「」 and small kana in faces of its own (its stops
// also set upright as in a row), and dense with 、 。 in further faces, its
// stops where each face sets them and nearer the middle of the column (these
// and the punctuation kinds count their wrong 、 and 。 apart), and Japanese
// pages carrying English lines and whole English pages read in the control's
// default language (Japanese), whose Latin characters' error is also counted
// apart, and vertical prose whose paragraph ends in a short column tail (alone,
// beside a figure, before a tier break)., and forms of numbers
// drawn from random values in faces whose digits differ (bench/digit_forms.h),
// and ruled tables of amounts skewed 1.5 to 3 degrees and degraded as a scan
// or a fax gives them (bench/ruled_forms.h). OCR_EVAL_SAVE=DIR keeps each
// road page as it is read, as a PNG in DIR. The way up is asked
// too on every page that is not turned, at 300 and at 400 dpi, as the
// control's Rotate(0) would be, and counted per kind and over the set (any
// turn answered there is wrong), beside Tesseract's OSD; the turned kinds'
// pages are asked so as drawn, before they are turned. With --check, the
// same kinds drawn from the check set: faces, texts and variants that no
// change is tuned on, run only to accept a change. Every road kind whose
// truth holds numbers counts its wrong digits (the edit distance of the
// digits alone: a digit read as anything else, or read where the truth has
// none) and its numbers not read whole, ours and Tesseract's; -v gives them
// per page too. With --pages DIR, only the page images of a folder with their
// true texts, on the same road beside Tesseract, with their wrong 、 。 and
// digits counted apart. With --page, one page image from a file (a scan the
// harness did not draw) goes the same road, beside Tesseract, and with --truth
// its true text gives the same counts.
//
//   ocr_eval [--quick] [--only NAME] [-v] [--no-scans | --scans-only] [--road] [--check]
//            [--pages DIR] [--page IMAGE [--truth TEXT]]
//     --quick: one page per kind; --only: kinds whose name holds NAME;
//     -v: the texts (OCR_EVAL_FIELDS=1 also lists the fields of GetLayout, =2 their lines)
#include "bench/eval_fonts.h"
#include "bench/long_columns.h"
#include "bench/moved_pages.h"
#include "bench/page_pix.h"
#include "bench/road_pages.h"
#include "layout/field_rings.h"
#include "layout/library_state.h"
#include "layout/skew_estimate.h"
#include "layout/vulay30.h"
#include "platform/imaging/image_ops.h"
#include "recognition/cell_image.h"
#include "recognition/character_codes.h"
#include "recognition/tesseract_reader.h"
#include "tests/layout/program_road.h"
#include "tests/recognition/line_driver.h"
#include "tests/support/page_renderer.h"
#include "tests/support/vertical_table_page.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using testpages::PageBuilder;
using testpages::RenderedPage;

const QString kSerif = QStringLiteral("Noto Serif CJK JP");
const QString kLatinSerif = QStringLiteral("DejaVu Serif");
const QString kJapanese[] = {
    QStringLiteral("文書の管理と画像の解析のために、日本語の文章を用意しました。段落の文字の大きさを測ります。"),
    QStringLiteral("会議の議事録は三日以内に提出してください。添付資料の番号と日付を確認のうえ保存します。"),
    QStringLiteral("春はあけぼの。やうやう白くなりゆく山ぎは、少しあかりて、紫だちたる雲の細くたなびきたる。"),
};
const QString kKatakana = QStringLiteral("コンピューターのデータをサーバーへコピーして、メールでユーザーに送ります。");
const QString kEnglish[] = {
    QStringLiteral("Layout analysis finds the blocks, lines and characters of a scanned page before recognition. "),
    QStringLiteral("The quick brown fox jumps over the lazy dog while the committee reviews its budget for 2024. "),
};
const QString kLabels[] = {QStringLiteral("請求金額"), QStringLiteral("支払期日"), QStringLiteral("担当部署"),
                           QStringLiteral("登録番号")};

enum class Writing { Automatic, Vertical, Mixed };

struct PageKind {
  std::string name;
  bool english;
  int dpi;
  std::function<void(PageBuilder&, int mm, int variant)> draw;
  bool degraded = false;
  Writing writing = Writing::Automatic;
  int widthMm = 180, heightMm = 90;
};

const QString kVerticalForms =
    QStringLiteral("「ちょっと待って」と言った。コーヒーを一杯、ゆっくり飲みましょう。（三十分ほど）ジャーナルの締め切りは来週です。");

PageKind verticalKind(std::string name, std::function<void(PageBuilder&, int mm, int variant)> draw,
                      Writing writing = Writing::Vertical) {
  PageKind k{std::move(name), false, 300, std::move(draw)};
  k.writing = writing;
  k.widthMm = 150;
  k.heightMm = 150;
  return k;
}

std::vector<PageKind> baseKinds() {
  return {
      {"jp-h one column", false, 300,
       [](PageBuilder& b, int mm, int v) { b.addText({10 * mm, 10 * mm}, kJapanese[v % 3], 10.5, 30, 6); }},
      {"jp-h two columns", false, 300,
       [](PageBuilder& b, int mm, int v) {
         b.addText({10 * mm, 10 * mm}, kJapanese[v % 3], 10.5, 15, 6);
         b.addText({95 * mm, 10 * mm}, kJapanese[(v + 1) % 3], 10.5, 15, 6);
       }},
      {"jp-h long vowels 200dpi", false, 200,
       [](PageBuilder& b, int mm, int v) { b.addText({10 * mm, 10 * mm}, kKatakana, 10.5 + v, 28, 5, false, 1.6, kSerif); }},
      {"form with table", false, 300,
       [](PageBuilder& b, int mm, int v) {
         const int left = 10 * mm, top = 10 * mm, w = 150 * mm, rowH = 12 * mm, rows = 4, split = 60 * mm;
         for (int r = 0; r <= rows; ++r) b.addRule(QRect(left, top + r * rowH, w + 2, 2), true);
         for (const int x : {left, left + split, left + w}) b.addRule(QRect(x, top, 2, rows * rowH + 2), false);
         for (int r = 0; r < rows; ++r) {
           b.addText({left + 3 * mm, top + r * rowH + 3 * mm}, kLabels[(r + v) % 4], 10.5, 4, 1);
           b.addText({left + split + 3 * mm, top + r * rowH + 3 * mm}, QString::number(1000 + 137 * (r + 1) * (v + 1)),
                     10.5, 4, 1);
         }
       }},
      {"english", true, 300,
       [](PageBuilder& b, int mm, int v) {
         b.addText({10 * mm, 10 * mm}, kEnglish[v % 2], 10, 60, 6, false, 1.4, kLatinSerif);
       }},
      {"degraded jp-h", false, 300,
       [](PageBuilder& b, int mm, int v) { b.addText({10 * mm, 10 * mm}, kJapanese[(v + 2) % 3], 10.5, 30, 6); },
       true},
      // Vertical pages: 7 kinds of 3 pages.
      verticalKind("jp-v one tier",
                   [](PageBuilder& b, int mm, int v) {
                     b.addVerticalTiers({140 * mm, 10 * mm}, kJapanese[v % 3], 10.5, 30, 12, 1, 0);
                   }),
      verticalKind("jp-v 12pt serif",
                   [](PageBuilder& b, int mm, int v) {
                     b.addVerticalTiers({140 * mm, 10 * mm}, kJapanese[(v + 1) % 3], 12, 26, 10, 1, 0, 1.6, kSerif);
                   }),
      verticalKind("jp-v 9pt",
                   [](PageBuilder& b, int mm, int v) {
                     b.addVerticalTiers({140 * mm, 10 * mm}, kJapanese[(v + 2) % 3], 9, 34, 14, 1, 0);
                   }),
      verticalKind("jp-v two tiers",
                   [](PageBuilder& b, int mm, int v) {
                     b.addVerticalTiers({140 * mm, 10 * mm}, kJapanese[v % 3], 10.5, 14, 12, 2, 10 * mm);
                   }),
      verticalKind("jp-v heading, one tier",
                   [](PageBuilder& b, int mm, int v) {
                     b.addHeading({133 * mm, 10 * mm}, QStringLiteral("縦書き見出しの例"), 16, true);
                     b.addVerticalTiers({126 * mm, 10 * mm}, kJapanese[(v + 1) % 3], 10.5, 30, 10, 1, 0);
                   }),
      verticalKind("jp-v heading, two tiers",
                   [](PageBuilder& b, int mm, int v) {
                     b.addHeading({133 * mm, 10 * mm}, QStringLiteral("段組みの見出し"), 16, true);
                     b.addVerticalTiers({126 * mm, 10 * mm}, kJapanese[(v + 2) % 3], 10.5, 14, 10, 2, 10 * mm);
                   }),
      verticalKind("jp-v kana, brackets, marks",
                   [](PageBuilder& b, int mm, int v) {
                     b.addVerticalTiers({140 * mm, 10 * mm}, kVerticalForms, 10.5 + v, 28, 10, 1, 0);
                   }),
      // Mixed pages: 4 kinds of 3 pages; the truth reads title, body, caption.
      verticalKind("mixed: title, body, figure, caption",
                   [](PageBuilder& b, int mm, int v) {
                     b.addHeading({10 * mm, 8 * mm}, QStringLiteral("横書きの表題と縦書きの本文"), 14, false);
                     b.addVerticalTiers({140 * mm, 22 * mm}, kJapanese[v % 3], 10.5, 16, 9, 1, 0);
                     b.addFigure(QRect(10 * mm, 95 * mm, 60 * mm, 35 * mm), testpages::FigureKind::Photo);
                     b.addText({10 * mm, 134 * mm}, QStringLiteral("図１　写真の説明文です"), 9, 11, 1);
                   },
                   Writing::Mixed),
      verticalKind("mixed: title, two tiers",
                   [](PageBuilder& b, int mm, int v) {
                     b.addHeading({10 * mm, 8 * mm}, QStringLiteral("横書きの表題"), 14, false);
                     b.addVerticalTiers({140 * mm, 22 * mm}, kJapanese[(v + 1) % 3], 10.5, 14, 16, 2, 10 * mm);
                   },
                   Writing::Mixed),
      verticalKind("mixed: title, tiers, caption",
                   [](PageBuilder& b, int mm, int v) {
                     b.addHeading({10 * mm, 8 * mm}, QStringLiteral("表題と二段の本文"), 14, false);
                     b.addVerticalTiers({140 * mm, 22 * mm}, kJapanese[(v + 2) % 3], 10.5, 13, 16, 2, 8 * mm);
                     b.addText({10 * mm, 138 * mm}, QStringLiteral("注：本文は縦書き、注記は横書きです"), 9, 17, 1);
                   },
                   Writing::Mixed),
      verticalKind("mixed: title, body, English note",
                   [](PageBuilder& b, int mm, int v) {
                     b.addHeading({10 * mm, 8 * mm}, QStringLiteral("縦書き本文の頁"), 14, false);
                     b.addVerticalTiers({140 * mm, 22 * mm}, kJapanese[v % 3], 10.5, 24, 16, 1, 0);
                     b.addText({10 * mm, 136 * mm}, kEnglish[v % 2], 9, 60, 1, false, 1.4, kLatinSerif);
                   },
                   Writing::Mixed),
  };
}

// Forms as offices fill them: labels with their values beside them, unruled
// and in two pairs a row, and a ruled summary table with a header, single
// digit quantities and a total. The truth reads row by row, cell by cell,
// each label before its value.
const QString kPairLabels[] = {QStringLiteral("氏名"), QStringLiteral("住所"), QStringLiteral("電話番号"),
                               QStringLiteral("申込日"), QStringLiteral("会員番号")};
const QString kPairValues[][5] = {
    {QStringLiteral("山田太郎"), QStringLiteral("東京都千代田区一番町"), QStringLiteral("03-1234-5678"),
     QStringLiteral("2024年4月1日"), QStringLiteral("A-20931")},
    {QStringLiteral("佐藤花子"), QStringLiteral("大阪府大阪市北区梅田"), QStringLiteral("06-9876-5432"),
     QStringLiteral("2023年12月24日"), QStringLiteral("B-11408")},
    {QStringLiteral("鈴木一郎"), QStringLiteral("福岡県福岡市中央区天神"), QStringLiteral("092-555-0147"),
     QStringLiteral("2025年7月7日"), QStringLiteral("C-73015")},
};
const QString kItems[] = {QStringLiteral("用紙"), QStringLiteral("封筒"), QStringLiteral("印刷"), QStringLiteral("配送"),
                          QStringLiteral("保管")};

// A cell's text as print sets it: shaped, so digits and Latin letters take
// their own (half) widths; `at` is the top left of the first character.
void addCell(PageBuilder& b, QPoint at, const QString& text, double points = 10.5) {
  const int cell = static_cast<int>(points * 300 / 72);
  b.addShapedLine({at.x(), at.y() + cell * 88 / 100}, text, points, false);
}

std::vector<PageKind> formKinds() {
  return {
      {"form: label-value pairs", false, 300,
       [](PageBuilder& b, int mm, int v) {
         for (int r = 0; r < 5; ++r) {
           addCell(b, {10 * mm, (10 + 10 * r) * mm}, kPairLabels[r]);
           addCell(b, {45 * mm, (10 + 10 * r) * mm}, kPairValues[v % 3][r]);
         }
       }},
      {"form: two pairs a row", false, 300,
       [](PageBuilder& b, int mm, int v) {
         for (int r = 0; r < 2; ++r)
           for (int c = 0; c < 2; ++c) {
             const int k = 2 * r + c;
             addCell(b, {(10 + 85 * c) * mm, (12 + 14 * r) * mm}, kPairLabels[k]);
             addCell(b, {(35 + 85 * c) * mm, (12 + 14 * r) * mm}, kPairValues[v % 3][k]);
           }
       }},
      {"form: summary table", false, 300,
       [](PageBuilder& b, int mm, int v) {
         const int left = 10 * mm, top = 8 * mm, rowH = 11 * mm, rows = 6;
         const int edges[] = {0, 50 * mm, 75 * mm, 110 * mm, 155 * mm};
         for (int r = 0; r <= rows; ++r) b.addRule(QRect(left, top + r * rowH, edges[4] + 2, 2), true);
         for (const int x : edges) b.addRule(QRect(left + x, top, 2, rows * rowH + 2), false);
         const QString header[] = {QStringLiteral("品名"), QStringLiteral("数量"), QStringLiteral("単価"),
                                   QStringLiteral("金額")};
         for (int c = 0; c < 4; ++c) addCell(b, {left + edges[c] + 3 * mm, top + 3 * mm}, header[c]);
         int total = 0;
         for (int r = 1; r < rows - 1; ++r) {
           const int quantity = 1 + (r * 3 + v * 2) % 9;  // one digit alone in its cell
           const int price = 120 + 35 * ((r + v) % 5);
           total += quantity * price;
           const QString cells[] = {kItems[(r + v) % 5], QString::number(quantity), QString::number(price),
                                    QString::number(quantity * price)};
           for (int c = 0; c < 4; ++c) addCell(b, {left + edges[c] + 3 * mm, top + r * rowH + 3 * mm}, cells[c]);
         }
         addCell(b, {left + 3 * mm, top + (rows - 1) * rowH + 3 * mm}, QStringLiteral("合計"));
         addCell(b, {left + edges[3] + 3 * mm, top + (rows - 1) * rowH + 3 * mm}, QString::number(total));
       }},
  };
}

// English pages beyond the one-paragraph kind: two columns, a sans serif
// letter with a heading.
const QString kLatinSans = QStringLiteral("DejaVu Sans");
const QString kEnglishMore[] = {
    QStringLiteral("Please find enclosed the signed contract and the invoice for the first quarter of the year. "),
    QStringLiteral("Records are kept for seven years and destroyed after review by the office manager in charge. "),
};

std::vector<PageKind> englishKinds() {
  return {
      {"english two columns", true, 300,
       [](PageBuilder& b, int mm, int v) {
         b.addText({10 * mm, 10 * mm}, kEnglishMore[v % 2], 10, 28, 6, false, 1.4, kLatinSerif);
         b.addText({95 * mm, 10 * mm}, kEnglishMore[(v + 1) % 2], 10, 28, 6, false, 1.4, kLatinSerif);
       }},
      {"english letter, sans", true, 300,
       [](PageBuilder& b, int mm, int v) {
         b.addText({10 * mm, 8 * mm}, QStringLiteral("Notice of Annual Review"), 14, 23, 1, false, 1.4, kLatinSans);
         b.addText({10 * mm, 20 * mm}, kEnglishMore[v % 2], 10.5, 62, 5, false, 1.4, kLatinSans);
       }},
  };
}

PageKind longColumnKind(std::string name, const QString& family) {
  PageKind k = verticalKind(std::move(name), [family](PageBuilder& b, int mm, int v) {
    b.addVerticalTiers({140 * mm, 10 * mm}, benchpages::longColumnText(v, 50), 10.5, 50, 6, 1, 0, 1.6,
                       family.isEmpty() ? testpages::kCjkFamily : family);
  });
  k.heightMm = 230;
  return k;
}

// The horizontal and vertical Japanese pages drawn with other families.
std::vector<PageKind> fontKinds(const std::vector<QString>& families) {
  std::vector<PageKind> out;
  out.push_back(longColumnKind("jp-v long columns, blanks", QString()));
  for (const QString& family : families) {
    const std::string name = "font " + family.mid(5).toStdString();
    out.push_back({name + ", horizontal", false, 300, [family](PageBuilder& b, int mm, int v) {
                     b.addText({10 * mm, 10 * mm}, kJapanese[v % 3], 10.5, 30, 6, false, 1.6, family);
                   }});
    out.push_back(verticalKind(name + ", vertical", [family](PageBuilder& b, int mm, int v) {
      b.addVerticalTiers({140 * mm, 10 * mm}, kJapanese[(v + 1) % 3], 10.5, 30, 10, 1, 0, 1.6, family);
    }));
    out.push_back(longColumnKind(name + ", long columns", family));
  }
  return out;
}

// An invoice as offices print them: a ruled table of items, quantities,
// unit prices and amounts with digit groups, and the total with the yen sign
// before it and a dash after it; in the default face and in each further
// family (Mincho faces set their digits unlike Gothic ones).
QString groupedNumber(long value) {
  QString digits = QString::number(value), out;
  for (int i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += QLatin1Char(',');
    out += digits[i];
  }
  return out;
}

std::vector<PageKind> invoiceKinds(const std::vector<QString>& families) {
  std::vector<QString> faces = {testpages::kCjkFamily};
  faces.insert(faces.end(), families.begin(), families.end());
  std::vector<PageKind> out;
  for (const QString& family : faces) {
    const std::string name =
        "invoice " + (family.startsWith(QStringLiteral("eval ")) ? family.mid(5) : QStringLiteral("default")).toStdString();
    out.push_back({name, false, 300, [family](PageBuilder& b, int mm, int v) {
                     const int cell = static_cast<int>(10.5 * 300 / 72);
                     auto put = [&](int x, int y, const QString& text) {
                       b.addShapedLine({x, y + cell * 88 / 100}, text, 10.5, false, family);
                     };
                     const int left = 10 * mm, top = 8 * mm, rowH = 10 * mm, rows = 5;
                     const int edges[] = {0, 45 * mm, 65 * mm, 100 * mm, 150 * mm};
                     for (int r = 0; r <= rows; ++r) b.addRule(QRect(left, top + r * rowH, edges[4] + 2, 2), true);
                     for (const int x : edges) b.addRule(QRect(left + x, top, 2, rows * rowH + 2), false);
                     const QString header[] = {QStringLiteral("品名"), QStringLiteral("数量"), QStringLiteral("単価"),
                                               QStringLiteral("金額")};
                     for (int c = 0; c < 4; ++c) put(left + edges[c] + 3 * mm, top + 3 * mm, header[c]);
                     static const long kPrices[] = {5300, 170800, 33900, 1693890, 48300, 2375, 863000, 13390};
                     static const int kQuantities[] = {3, 12, 8, 1, 25, 4, 9, 6};
                     long total = 0;
                     for (int r = 1; r < rows; ++r) {
                       const int k = (r - 1 + 3 * v) % 8;
                       const long amount = kPrices[k] * kQuantities[k];
                       total += amount;
                       const QString cells[] = {kItems[(r + v) % 5], QString::number(kQuantities[k]),
                                                groupedNumber(kPrices[k]), groupedNumber(amount)};
                       for (int c = 0; c < 4; ++c) put(left + edges[c] + 3 * mm, top + r * rowH + 3 * mm, cells[c]);
                     }
                     put(left + 3 * mm, top + rows * rowH + 6 * mm,
                         QStringLiteral("合計金額 ¥") + groupedNumber(total) + QStringLiteral("－"));
                   }});
  }
  return out;
}

std::vector<PageKind> kinds(const std::vector<QString>& fontFamilies) {
  std::vector<PageKind> all = baseKinds();
  for (auto more : {formKinds(), invoiceKinds(fontFamilies), englishKinds(), fontKinds(fontFamilies)})
    all.insert(all.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  return all;
}

// Salt noise on the ink's edges and dust specks of 2-4 pixels over the page.
void degrade(RenderedPage& page, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> xs(0, page.width - 1), ys(0, page.height - 1), size(2, 4);
  auto set = [&](int x, int y, bool ink) {
    if (x < 0 || y < 0 || x >= page.width || y >= page.height) return;
    auto& byte = page.bits[static_cast<std::size_t>(y) * page.bytesPerRow + x / 8];
    const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
    byte = ink ? (byte | bit) : (byte & ~bit);
  };
  const long flips = static_cast<long>(page.width) * page.height / 400;
  for (long i = 0; i < flips; ++i) set(xs(rng), ys(rng), (rng() & 1) != 0);
  for (int i = 0; i < 60; ++i) {
    const int x = xs(rng), y = ys(rng), s = size(rng);
    for (int dy = 0; dy < s; ++dy)
      for (int dx = 0; dx < s; ++dx) set(x + dx, y + dy, true);
  }
}

// Whether --only asks for the kind `name`: a part of its name, or, after
// "=", the whole of it (kinds whose names begin alike run apart).
bool wantedKind(const std::string& name, const std::string& only) {
  if (only.empty()) return true;
  if (only[0] == '=') return name == only.substr(1);
  return name.find(only) != std::string::npos;
}

// The noise of a degraded road page: its own for each face and variant (the
// check set's variants are never a tuning page's).
unsigned roadDegradeSeed(const benchpages::RoadStyle& style) {
  return 4099u + 31u * static_cast<unsigned>(style.faceIndex) + static_cast<unsigned>(style.variant);
}

std::u32string normalized(const QString& text) {
  std::u32string out;
  for (const char32_t c : text.normalized(QString::NormalizationForm_KC).toStdU32String())
    if (!QChar::isSpace(c)) out.push_back(c);
  return out;
}

// Errors when the order of the text is not counted: the characters of the
// longer text that the other lacks (as multisets).
int bagDistance(std::u32string a, std::u32string b) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  std::u32string common;
  std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
  return static_cast<int>(std::max(a.size(), b.size()) - common.size());
}

// The edit distance of the line tests (NFKC again is harmless).
int editDistance(const std::u32string& a, const std::u32string& b) {
  return recogtest::characterErrors(QString::fromStdU32String(a).toStdString(), QString::fromStdU32String(b).toStdString())
      .errors;
}

// The 、 and 。 of a text, in order.
std::u32string stopsOf(const std::u32string& text) {
  std::u32string out;
  for (const char32_t c : text)
    if (c == U'、' || c == U'。') out.push_back(c);
  return out;
}

// The digits of a text, in order: a number read wrong shows as their edit
// distance, apart from every other character.
std::u32string digitsOf(const std::u32string& text) {
  std::u32string out;
  for (const char32_t c : text)
    if (c >= U'0' && c <= U'9') out.push_back(c);
  return out;
}

// The Latin characters of a text (ASCII letters, digits and signs after
// NFKC), in order: the English lines of a Japanese page read apart.
std::u32string latinOf(const std::u32string& text) {
  std::u32string out;
  for (const char32_t c : text)
    if (c > U' ' && c < 0x7F) out.push_back(c);
  return out;
}

// The numbers of a text (digits with single separators between them), as
// a multiset: a number of the truth that the reading lacks is one wrong
// amount, however many of its digits went wrong.
std::multiset<std::u32string> numbersOf(const std::u32string& text) {
  std::multiset<std::u32string> out;
  const auto digit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
  for (std::size_t i = 0; i < text.size();) {
    if (!digit(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() &&
           (digit(text[end]) || ((text[end] == U',' || text[end] == U'.') && end + 1 < text.size() && digit(text[end + 1]))))
      ++end;
    out.insert(text.substr(i, end - i));
    i = end;
  }
  return out;
}

// NFKC, each run of white space one blank: the numbers of two cells stay
// apart. A blank after a digit group's separator goes (Tesseract writes
// 30, 500 for 30,500).
std::u32string spaced(const QString& text) {
  std::u32string out;
  for (const char32_t c : text.normalized(QString::NormalizationForm_KC).toStdU32String()) {
    if (!QChar::isSpace(c)) out.push_back(c);
    else if (!out.empty() && out.back() != U' ' && out.back() != U',' && out.back() != U'.') out.push_back(U' ');
  }
  return out;
}

// The numbers of `truth` that `read` lacks.
long wrongNumbers(const std::u32string& truth, const std::u32string& read) {
  std::multiset<std::u32string> left = numbersOf(read);
  long wrong = 0;
  for (const std::u32string& n : numbersOf(truth)) {
    const auto it = left.find(n);
    if (it == left.end()) ++wrong;
    else left.erase(it);
  }
  return wrong;
}

QString truthText(const RenderedPage& page) {
  QString s;
  for (const auto& block : page.blocks)
    for (const auto& line : block.lines)
      for (const auto& g : line.glyphs) s += g.ch;
  return s;
}

// The same, each line on a line of its own.
QString truthLines(const RenderedPage& page) {
  QString s;
  for (const auto& block : page.blocks)
    for (const auto& line : block.lines) {
      for (const auto& g : line.glyphs) s += g.ch;
      s += QLatin1Char('\n');
    }
  return s;
}

double cpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }



std::string tessText(tesseract::TessBaseAPI& api) {
  std::unique_ptr<char[]> text(api.GetUTF8Text());
  return text ? std::string(text.get()) : std::string();
}

struct Readers {
  tesseract::TessBaseAPI jpn, eng, jpnVert;
  recognition::TesseractReader jpnLine, engLine, jpnVertLine;
  double loadCpu = 0;  // Tesseract's own three models
  bool start() {
    const char* folder = std::getenv("TESSDATA_PREFIX");
    const std::string data = folder != nullptr ? std::string(folder) : "/usr/share/tesseract-ocr/5/tessdata";
    const double loadStart = cpuSeconds();
    const bool loaded = jpn.Init(data.c_str(), "jpn", tesseract::OEM_LSTM_ONLY) == 0 &&
                        eng.Init(data.c_str(), "eng", tesseract::OEM_LSTM_ONLY) == 0 &&
                        jpnVert.Init(data.c_str(), "jpn_vert", tesseract::OEM_LSTM_ONLY) == 0;
    loadCpu = cpuSeconds() - loadStart;
    return loaded &&
           jpnLine.open(recognition::findLanguageData("", "jpn"), "jpn") &&
           engLine.open(recognition::findLanguageData("", "eng"), "eng") &&
           jpnVertLine.open(recognition::findLanguageData("", "jpn_vert"), "jpn_vert");
  }
  ~Readers() {
    jpn.End();
    eng.End();
    jpnVert.End();
  }
};

struct Result {
  QString ours, line, tess;
  double oursCpu = 0, lineCpu = 0, tessCpu = 0;
};

// GetRecg's text entries as UTF-8 (markers and controls as white space).
QString entriesText(const std::vector<std::uint8_t>& text, int used) {
  std::string out;
  for (int i = 0; i < used; ++i) {
    const std::uint8_t* e = text.data() + static_cast<std::size_t>(i) * 6;
    if (e[0] != 0) out += recognition::utf8OfCode(static_cast<std::uint16_t>((e[0] << 8) | e[1]));
    else if (e[1] == 1 || e[1] == 2) continue;  // a line, cell or field marker
    else if (e[2] != 0 || e[3] != 0) out += recognition::utf8OfCode(e[1]);
    else out += ' ';
  }
  return QString::fromStdString(out);
}

Result run(RenderedPage& page, bool english, Writing writing, Readers& readers) {
  Result r;
  Pix* pix = PixOfPage(page);
  // Ours: GetLayout, then the line reading of its lines, then GetRecg.
  const double start = cpuSeconds();
  free_fld_list(&layout::layoutState().Sfld);
  ParamBlock params;
  // As a user sets the control: the page's language (Japanese, or English
  // for English pages), the writing direction decided by the analysis.
  params.setByte(ParamBlock::kDirection, writing == Writing::Vertical ? 1 : writing == Writing::Mixed ? 2 : 3);
  if (english) params.setWord(ParamBlock::kLanguageWord, 1);
  params.setByte(ParamBlock::kHorizontalRules, 1);
  params.setByte(ParamBlock::kVerticalRules, 1);
  params.setByte(ParamBlock::kLineEnds, 1);
  userfld* list = nullptr;
  int window = 0;
  // The control finds the page's ruled lines when it loads the image.
  GetLines(&window, page.bits.data(), static_cast<short>(page.width), static_cast<short>(page.height),
           static_cast<std::uint16_t>(page.dpi), nullptr, nullptr);
  GetLayout(&window, &params, page.bits.data(), &list, static_cast<short>(page.width), static_cast<short>(page.height),
            static_cast<std::uint16_t>(page.dpi), nullptr, -1);
  const double layoutCpu = cpuSeconds() - start;
  free_userfld_ring(&list);
  const double lineStart = cpuSeconds();
  if (userfld* sfld = layout::layoutState().Sfld; sfld != nullptr) {
    for (userfld* f = sfld->next; f != sfld; f = f->next) {
      if (std::getenv("OCR_EVAL_FIELDS") != nullptr)
        std::printf("  field %d,%d-%d,%d form %d kind %d language %d direction %d\n", f->left, f->top, f->right,
                    f->bottom, f->params.signedByte(ParamBlock::kForm), f->params.byte(ParamBlock::kFieldKind),
                    f->params.word(ParamBlock::kLanguageWord), f->params.byte(ParamBlock::kDirection));
      if (f->lines == nullptr) continue;
      if (const char* e = std::getenv("OCR_EVAL_FIELDS"); e != nullptr && std::strcmp(e, "2") == 0)
        for (line_record* l = f->lines->next; l != f->lines; l = l->next) {
          int boxes = 0;
          if (l->boxes != nullptr)
            for (recg* b = l->boxes->next; b != l->boxes; b = b->next) ++boxes;
          std::printf("    line %d,%d-%d,%d boxes %d\n", l->left, l->top, l->right, l->bottom, boxes);
        }
      const bool verticalField = f->params.byte(ParamBlock::kDirection) != 0;
      auto& reader = f->params.word(ParamBlock::kLanguageWord) == 1 ? readers.engLine
                     : verticalField                               ? readers.jpnVertLine
                                                                   : readers.jpnLine;
      const recognition::EngineImage image{page.bits.data(), static_cast<std::uint16_t>(page.bytesPerRow),
                                           static_cast<std::uint16_t>(page.height), static_cast<std::uint16_t>(page.dpi)};
      for (line_record* l = f->lines->next; l != f->lines; l = l->next) {
        const recognition::CharRect rect{l->left, l->top, l->right, l->bottom};
        const recognition::GreyPiece piece = recognition::greyCrop(
            image, rect, 8, recognition::enlargementFor(verticalField ? rect.width() : rect.height(), 36));
        if (!piece.pix) continue;
        for (const auto& symbol : reader.read(piece.pix.get(),
                                              verticalField ? recognition::Segmentation::VerticalLine
                                                            : recognition::Segmentation::SingleLine,
                                              page.dpi * piece.scale))
          r.line += QString::fromStdString(symbol.choices.empty() ? std::string() : symbol.choices.front());
        r.line += QLatin1Char('\n');
      }
    }
  }
  r.lineCpu = cpuSeconds() - lineStart;
  std::vector<std::uint8_t> text(10000 * 6);
  std::vector<std::int32_t> rects(10000 * 4);
  VuRecgResult result{};
  result.text = text.data();
  result.textCapacity = 10000;
  result.rects = rects.data();
  result.rectCapacity = 10000;
  result.cellSeparator = 9;
  result.fieldTerminator = 10;
  VuRecgDisplay display{};
  display.scale = 1;
  display.stopMode = -1;
  const double recgStart = cpuSeconds();
  const short status = GetRecg(&window, &params, page.bits.data(), &list, static_cast<short>(page.width),
                               static_cast<short>(page.height), static_cast<std::uint16_t>(page.dpi), &result, &display);
  r.oursCpu = layoutCpu + (cpuSeconds() - recgStart);
  if (status != 0) std::fprintf(stderr, "GetRecg: %d\n", status);
  r.ours = entriesText(text, result.textUsed);
  // Tesseract alone on the page.
  auto& api = english ? readers.eng : writing != Writing::Automatic ? readers.jpnVert : readers.jpn;
  const double tessStart = cpuSeconds();
  api.SetPageSegMode(tesseract::PSM_AUTO);
  api.SetImage(pix);
  api.SetSourceResolution(page.dpi);
  r.tess = QString::fromStdString(tessText(api));
  r.tessCpu = cpuSeconds() - tessStart;
  pixDestroy(&pix);
  return r;
}

struct Tally {
  int pages = 0;
  long truth = 0, ours = 0, line = 0, tess = 0;
  long digits = 0, oursDigits = 0, tessDigits = 0;  // digits of the truth, and wrong ones (edit distance)
  // 、 and 。 of the truth, and the wrong ones: missing or extra, order-free
  // (a column read out of its place is counted by the CER).
  long stops = 0, oursStops = 0, tessStops = 0;
  long numbers = 0, oursNumbers = 0, tessNumbers = 0;  // numbers of the truth, and the ones not read whole
  long oursBag = 0, lineBag = 0, tessBag = 0;
  double oursCpu = 0, lineCpu = 0, tessCpu = 0;
  std::vector<double> oursPages;  // CPU seconds of each page
  void add(const Tally& t) {
    oursPages.insert(oursPages.end(), t.oursPages.begin(), t.oursPages.end());
    pages += t.pages;
    truth += t.truth;
    digits += t.digits;
    oursDigits += t.oursDigits;
    tessDigits += t.tessDigits;
    stops += t.stops;
    oursStops += t.oursStops;
    tessStops += t.tessStops;
    numbers += t.numbers;
    oursNumbers += t.oursNumbers;
    tessNumbers += t.tessNumbers;
    ours += t.ours;
    line += t.line;
    tess += t.tess;
    oursBag += t.oursBag;
    lineBag += t.lineBag;
    tessBag += t.tessBag;
    oursCpu += t.oursCpu;
    lineCpu += t.lineCpu;
    tessCpu += t.tessCpu;
  }
};

void printRow(const std::string& name, const Tally& t) {
  const auto pct = [&](long e) { return t.truth == 0 ? 0.0 : 100.0 * static_cast<double>(e) / static_cast<double>(t.truth); };
  const double n = std::max(1, t.pages);
  std::printf("%-24s %3d %6ld | %6.2f %6.2f %6.2f | %6.2f %6.2f %6.2f | %6.2f %6.2f %6.2f %5.2f\n", name.c_str(), t.pages,
              t.truth, pct(t.ours), pct(t.line), pct(t.tess), pct(t.oursBag), pct(t.lineBag), pct(t.tessBag),
              t.oursCpu / n, t.lineCpu / n, t.tessCpu / n, t.tessCpu > 0 ? t.oursCpu / t.tessCpu : 0.0);
  if (t.digits > 0 && t.numbers == 0 && name.rfind("invoice", 0) == 0)
    std::printf("%-24s     %6ld digits, wrong: ours %ld tess %ld\n", "", t.digits, t.oursDigits, t.tessDigits);
  if (t.stops > 0)
    std::printf("%-24s     %6ld 、 and 。, wrong: ours %ld tess %ld\n", "", t.stops, t.oursStops, t.tessStops);
  if (t.numbers > 0)
    std::printf("%-24s     %6ld digits, wrong: ours %ld tess %ld | %ld numbers, wrong: ours %ld tess %ld\n", "",
                t.digits, t.oursDigits, t.tessDigits, t.numbers, t.oursNumbers, t.tessNumbers);
}

// The digits and numbers of one page: its truth (each line apart), and the
// wrong ones of ours and of Tesseract's reading.
void tallyDigits(Tally& t, const QString& truth, const QString& ours, const QString& tess) {
  const std::u32string digits = digitsOf(normalized(truth));
  t.digits += static_cast<long>(digits.size());
  t.oursDigits += editDistance(digits, digitsOf(normalized(ours)));
  t.tessDigits += editDistance(digits, digitsOf(normalized(tess)));
  const std::u32string lines = spaced(truth);
  t.numbers += static_cast<long>(numbersOf(lines).size());
  t.oursNumbers += wrongNumbers(lines, spaced(ours));
  t.tessNumbers += wrongNumbers(lines, spaced(tess));
}

// Counts the 、 and 。 of `truth` that `ours` and `tess` miss or add.
void tallyStops(Tally& t, const std::u32string& truth, const std::u32string& ours, const std::u32string& tess) {
  t.stops += static_cast<long>(stopsOf(truth).size());
  t.oursStops += bagDistance(stopsOf(truth), stopsOf(ours));
  t.tessStops += bagDistance(stopsOf(truth), stopsOf(tess));
}

// ------------------------------------------------------------- scanned pages

struct ScanPage {
  std::vector<std::uint8_t> bits;  // rows padded to 16 bits, 1 is ink
  int width = 0, height = 0, dpi = 0;
};

ScanPage scanPageOf(Pix* pix) {
  ScanPage page;
  page.width = static_cast<int>(pixGetWidth(pix));
  page.height = static_cast<int>(pixGetHeight(pix));
  page.dpi = pixGetXRes(pix) > 0 ? static_cast<int>(pixGetXRes(pix)) : 300;
  page.bits = LibraryBitsOfPix(pix);
  return page;
}

// A page as a scanner gives it: turned by `degrees` (clockwise) in grey and
// thresholded, then `quarterTurns` clockwise quarter turns.
Pix* scannedPix(const RenderedPage& page, double degrees, int quarterTurns, bool stepped = false) {
  Pix* bin = PixOfPage(page);
  if (stepped && degrees != 0) {
    // A scanner or fax that turns the 1-bit page itself: each pixel taken
    // from its nearest, so a thin rule comes out in steps.
    Pix* turned = pixRotate(bin, static_cast<float>(degrees * M_PI / 180.0), L_ROTATE_SAMPLING, L_BRING_IN_WHITE, 0, 0);
    pixDestroy(&bin);
    bin = turned;
    degrees = 0;
  }
  Pix* grey = pixConvert1To8(nullptr, bin, 255, 0);
  pixDestroy(&bin);
  Pix* turned = degrees == 0 ? pixClone(grey)
                             : pixRotate(grey, static_cast<float>(degrees * M_PI / 180.0), L_ROTATE_AREA_MAP,
                                         L_BRING_IN_WHITE, 0, 0);
  pixDestroy(&grey);
  Pix* binary = pixThresholdToBinary(turned, 128);
  pixDestroy(&turned);
  if (quarterTurns % 4 != 0) {
    Pix* q = pixRotateOrth(binary, quarterTurns % 4);
    pixDestroy(&binary);
    binary = q;
  }
  pixSetResolution(binary, page.dpi, page.dpi);
  return binary;
}

// The program's OCR road on one page: GetLines, GetLayout and GetRecg with
// the control's default settings (and the language a user sets for an
// English page).
QString programText(ScanPage& page, bool english, double* cpu) {
  const double start = cpuSeconds();
  free_fld_list(&layout::layoutState().Sfld);
  ParamBlock params = layouttest::programRoadParams();
  if (english) params.setWord(ParamBlock::kLanguageWord, 1);
  int window = 0;
  std::uint16_t h = 0, v = 0;
  const auto w = static_cast<short>(page.width);
  const auto ht = static_cast<short>(page.height);
  const auto dpi = static_cast<std::uint16_t>(page.dpi);
  GetLines(&window, page.bits.data(), w, ht, dpi, &h, &v);
  userfld* list = nullptr;
  GetLayout(&window, &params, page.bits.data(), &list, w, ht, dpi, nullptr, -1);
  if (const char* e = std::getenv("OCR_EVAL_FIELDS"); e != nullptr && layout::layoutState().Sfld != nullptr) {
    const userfld* sfld = layout::layoutState().Sfld;
    for (const userfld* f = sfld->next; f != sfld; f = f->next) {
      std::printf("  field %d,%d-%d,%d form %d kind %d language %d direction %d\n", f->left, f->top, f->right, f->bottom,
                  f->params.signedByte(ParamBlock::kForm), f->params.byte(ParamBlock::kFieldKind),
                  f->params.word(ParamBlock::kLanguageWord), f->params.byte(ParamBlock::kDirection));
      if (std::strcmp(e, "2") == 0 && f->lines != nullptr)
        for (const line_record* l = f->lines->next; l != f->lines; l = l->next)
          std::printf("    line %d,%d-%d,%d\n", l->left, l->top, l->right, l->bottom);
    }
  }
  std::vector<std::uint8_t> text(10000 * 6);
  std::vector<std::int32_t> rects(10000 * 4);
  VuRecgResult result{};
  result.text = text.data();
  result.textCapacity = 10000;
  result.rects = rects.data();
  result.rectCapacity = 10000;
  result.cellSeparator = 9;
  result.fieldTerminator = 10;
  VuRecgDisplay display{};
  display.scale = 1;
  display.stopMode = -1;
  GetRecg(&window, &params, page.bits.data(), &list, w, ht, dpi, &result, &display);
  free_Sfld_all(&list);
  *cpu = cpuSeconds() - start;
  return entriesText(text, result.textUsed);
}

struct ScanKind {
  std::string name;
  bool english;
  std::function<void(PageBuilder&, int mm, int variant)> draw;
  bool vertical = false;
};

// The scanned kinds drawn in `family` (the default face when empty).
std::vector<ScanKind> scanKinds(const QString& family) {
  const QString face = family.isEmpty() ? testpages::kCjkFamily : family;
  return {
      {"jp", false,
       [face](PageBuilder& b, int mm, int v) {
         b.addText({15 * mm, 15 * mm}, kJapanese[v % 3], 10.5, 32, 10, false, 1.6, face);
       }},
      {"en", true,
       [](PageBuilder& b, int mm, int v) {
         b.addText({15 * mm, 15 * mm}, kEnglish[v % 2], 10, 64, 9, false, 1.4, kLatinSerif);
       }},
      {"jp-v", false,
       [face](PageBuilder& b, int mm, int v) {
         b.addVerticalTiers({160 * mm, 15 * mm}, kJapanese[(v + 1) % 3], 10.5, 30, 14, 1, 0, 1.6, face);
       },
       true},
      {"form", false,
       [face](PageBuilder& b, int mm, int v) {
         const int left = 15 * mm, top = 30 * mm, w = 150 * mm, rowH = 12 * mm, rows = 8, split = 60 * mm;
         b.addText({15 * mm, 15 * mm}, kJapanese[v % 3].left(20), 12, 20, 1, false, 1.6, face);
         for (int r = 0; r <= rows; ++r) b.addRule(QRect(left, top + r * rowH, w + 2, 2), true);
         for (const int x : {left, left + split, left + w}) b.addRule(QRect(x, top, 2, rows * rowH + 2), false);
         for (int r = 0; r < rows; ++r) {
           b.addText({left + 3 * mm, top + r * rowH + 3 * mm}, kLabels[(r + v) % 4], 10.5, 4, 1, false, 1.6, face);
           b.addText({left + split + 3 * mm, top + r * rowH + 3 * mm}, QString::number(1000 + 137 * (r + 1) * (v + 1)),
                     10.5, 6, 1, false, 1.6, face);
         }
       }},
      // Labels beside their values, two pairs a row, unruled: each value
      // must stay beside its label.
      {"pairs", false,
       [face](PageBuilder& b, int mm, int v) {
         const int cell = static_cast<int>(10.5 * 300 / 72);
         for (int r = 0; r < 5; ++r)
           for (int c = 0; c < 2; ++c) {
             const int k = (2 * r + c) % 5;
             const int y = (20 + 14 * r) * mm + cell * 88 / 100;
             b.addShapedLine({(15 + 80 * c) * mm, y}, kPairLabels[k], 10.5, false, face);
             b.addShapedLine({(40 + 80 * c) * mm, y}, kPairValues[(v + r) % 3][k], 10.5, false, face);
           }
       }},
  };
}

struct WayUp {
  int right = 0, abstained = 0, wrong = 0;
};

// Skewed and turned pages beside Tesseract: CER per kind (in reading order
// and order-free), and the way-up answers of ours and of Tesseract's OSD.
// The Japanese kinds come again in each further family, skewed by 1.5 and
// 3 degrees only (a face the models were not made on, as a user scans it).
void runScannedPages(Readers& readers, bool quick, const std::string& only, bool verbose,
                     const std::vector<QString>& families) {
  const std::vector<double> allSkews =
      quick ? std::vector<double>{0, 0.5, -1.5, 3, -6} : std::vector<double>{0, 0.5, -0.5, 1.5, -1.5, 3, -3, 6, -6};
  const std::vector<double> faceSkews = quick ? std::vector<double>{1.5} : std::vector<double>{1.5, -3};
  const int variants = quick ? 1 : 3;
  tesseract::TessBaseAPI osd;
  const char* folder = std::getenv("TESSDATA_PREFIX");
  const std::string data = folder != nullptr ? std::string(folder) : "/usr/share/tesseract-ocr/5/tessdata";
  const bool haveOsd = osd.Init(data.c_str(), "osd", tesseract::OEM_TESSERACT_ONLY) == 0;
  if (haveOsd) osd.SetPageSegMode(tesseract::PSM_OSD_ONLY);
  Tally all, furtherFaces, skewedByLibrary, deskewedByViewer;
  std::map<std::string, WayUp> oursUp, tessUp;
  std::vector<QString> faces = {QString()};
  faces.insert(faces.end(), families.begin(), families.end());
  for (const QString& face : faces)
  for (ScanKind kind : scanKinds(face)) {
    if (!face.isEmpty() && kind.english) continue;
    if (!face.isEmpty()) kind.name += " " + face.mid(5).toStdString();
    const std::vector<double>& skews = face.isEmpty() ? allSkews : faceSkews;
    std::map<std::string, Tally> rows;
    std::vector<std::string> order;
    auto addRow = [&](const std::string& name, const Tally& t) {
      if (rows.find(name) == rows.end()) order.push_back(name);
      rows[name].add(t);
    };
    for (int v = 0; v < variants; ++v) {
      constexpr int kDpi = 300;
      const int mm = kDpi * 4 / 100;
      PageBuilder builder(180 * mm, 150 * mm, kDpi);
      kind.draw(builder, mm, v);
      const RenderedPage rendered = builder.render();
      const std::u32string truth = normalized(truthText(rendered));
      auto measure = [&](const QString& ours, const QString& tess, double oursCpu, double tessCpu) {
        Tally t;
        t.pages = 1;
        t.truth = static_cast<long>(truth.size());
        t.ours = editDistance(truth, normalized(ours));
        t.tess = editDistance(truth, normalized(tess));
        t.line = t.ours;
        t.oursBag = bagDistance(truth, normalized(ours));
        t.tessBag = bagDistance(truth, normalized(tess));
        t.lineBag = t.oursBag;
        t.oursCpu = oursCpu;
        t.tessCpu = tessCpu;
        return t;
      };
      auto& api = kind.english ? readers.eng : kind.vertical ? readers.jpnVert : readers.jpn;
      auto tessRead = [&](Pix* pix, double* cpu) {
        const double start = cpuSeconds();
        api.SetPageSegMode(tesseract::PSM_AUTO);
        api.SetImage(pix);
        api.SetSourceResolution(kDpi);
        const QString text = QString::fromStdString(tessText(api));
        *cpu = cpuSeconds() - start;
        return text;
      };
      for (const double skew : skews) {
        char name[64];
        std::snprintf(name, sizeof name, "skewed %s %s%.1f", kind.name.c_str(), skew == 0 ? "" : "±", std::fabs(skew));
        char straightName[64];
        std::snprintf(straightName, sizeof straightName, "viewer-deskewed %s ±%.1f", kind.name.c_str(), std::fabs(skew));
        // --only may name the deskewed row alone: its page is still the skewed one.
        const bool skewedWanted = only.empty() || std::string(name).find(only) != std::string::npos;
        const bool straightWanted =
            skew != 0 && (only.empty() || std::string(straightName).find(only) != std::string::npos);
        if (!skewedWanted && !straightWanted) continue;
        Pix* pix = scannedPix(rendered, skew, 0);
        if (skewedWanted) {
          ScanPage page = scanPageOf(pix);
          double oursCpu = 0, tessCpu = 0;
          const QString ours = programText(page, kind.english, &oursCpu);
          const QString tess = tessRead(pix, &tessCpu);
          const Tally skewedRow = measure(ours, tess, oursCpu, tessCpu);
          addRow(name, skewedRow);
          if (skew != 0) skewedByLibrary.add(skewedRow);
          if (verbose)
            std::printf("  %s\n  truth %s\n  ours  %s\n  tess  %s\n", name, truthText(rendered).toStdString().c_str(),
                        ours.toStdString().c_str(), tess.toStdString().c_str());
        }
        if (straightWanted) {
          // The same page after the viewer's deskew (the image engine's), read
          // the same ways: beside the library's own correction above.
          platform::imaging::PixPtr straight = platform::imaging::deskew(pix);
          ScanPage straightPage = scanPageOf(straight.get());
          double straightCpu = 0, straightTessCpu = 0;
          const QString afterViewer = programText(straightPage, kind.english, &straightCpu);
          const QString tessAfterViewer = tessRead(straight.get(), &straightTessCpu);
          const Tally deskewedRow = measure(afterViewer, tessAfterViewer, straightCpu, straightTessCpu);
          addRow(straightName, deskewedRow);
          deskewedByViewer.add(deskewedRow);
          if (verbose)
            std::printf("  %s\n  truth %s\n  ours  %s\n  tess  %s\n", straightName, truthText(rendered).toStdString().c_str(),
                        afterViewer.toStdString().c_str(),
                        tessAfterViewer.toStdString().c_str());
        }
        pixDestroy(&pix);
      }
      for (int turns = 1; turns < 4 && face.isEmpty(); ++turns) {
        const std::string name = "turned " + kind.name + " " + std::to_string(turns * 90);
        if (!only.empty() && name.find(only) == std::string::npos) continue;
        // Degraded a little as a scan is: one degree of skew.
        Pix* pix = scannedPix(rendered, v % 2 == 0 ? 0.0 : 1.0, turns);
        ScanPage page = scanPageOf(pix);
        const double start = cpuSeconds();
        const short answer = AutoRotatePaper(page.bits.data(), static_cast<short>(page.width),
                                             static_cast<std::uint16_t>(page.height),
                                             static_cast<std::uint16_t>(page.dpi));
        const double upCpu = cpuSeconds() - start;
        const bool turnAnswer = answer == 90 || answer == 180 || answer == 270;
        WayUp& mine = oursUp[kind.name];
        if (!turnAnswer) ++mine.abstained;
        else if (answer == turns * 90) ++mine.right;
        else ++mine.wrong;
        // The control turns the page counter-clockwise by the answer.
        Pix* upright = turnAnswer ? pixRotateOrth(pix, (4 - answer / 90) % 4) : pixClone(pix);
        ScanPage uprightPage = scanPageOf(upright);
        double oursCpu = 0, tessCpu = 0;
        const QString ours = programText(uprightPage, kind.english, &oursCpu);
        pixDestroy(&upright);
        // Tesseract turns the page by its own orientation detection.
        int tessTurn = -1;
        if (haveOsd) {
          const double osdStart = cpuSeconds();
          osd.SetImage(pix);
          osd.SetSourceResolution(kDpi);
          float confidence = 0, scriptConfidence = 0;
          const char* script = nullptr;
          if (!osd.DetectOrientationScript(&tessTurn, &confidence, &script, &scriptConfidence)) tessTurn = -1;
          osd.Clear();
          tessCpu += cpuSeconds() - osdStart;
        }
        WayUp& theirs = tessUp[kind.name];
        if (tessTurn <= 0) ++theirs.abstained;
        else if (tessTurn == turns * 90) ++theirs.right;
        else ++theirs.wrong;
        Pix* tessUpright = tessTurn > 0 ? pixRotateOrth(pix, (4 - tessTurn / 90) % 4) : pixClone(pix);
        double readCpu = 0;
        const QString tess = tessRead(tessUpright, &readCpu);
        pixDestroy(&tessUpright);
        pixDestroy(&pix);
        addRow(name, measure(ours, tess, oursCpu + upCpu, tessCpu + readCpu));
        if (verbose)
          std::printf("  %s: ours %d, osd %d\n  ours  %s\n  tess  %s\n", name.c_str(), answer, tessTurn,
                      ours.toStdString().c_str(), tess.toStdString().c_str());
      }
    }
    for (const std::string& name : order) {
      printRow(name, rows[name]);
      (face.isEmpty() ? all : furtherFaces).add(rows[name]);
    }
  }
  printRow("all scanned pages", all);
  if (furtherFaces.pages > 0) printRow("skewed, further faces", furtherFaces);
  // The skewed pages (skew not 0): the library correcting them itself, and
  // the viewer's deskew before the same reading.
  printRow("skewed, library deskew", skewedByLibrary);
  printRow("skewed, viewer deskew", deskewedByViewer);
  for (const auto& [name, up] : oursUp) {
    const WayUp& t = tessUp[name];
    std::printf("way up %-4s ours right %d abstained %d wrong %d | Tesseract OSD right %d abstained %d wrong %d\n",
                name.c_str(), up.right, up.abstained, up.wrong, t.right, t.abstained, t.wrong);
  }
  if (haveOsd) osd.End();
}

// Vertical pages with a ruled table, a picture and headings of two
// characters (tests/support/vertical_table_page.h), in two font families:
// beside the character error rates, how many headings are read exactly,
// how many table cells are read whole and in their order (each cell's text
// found after the previous cell's), and how many characters come from the
// picture (characters read beyond the truth, as a multiset).
struct TablePageTally {
  int pages = 0;
  long truth = 0, ours = 0, tess = 0, oursBag = 0, tessBag = 0;
  int headings = 0, headingsOurs = 0, headingsTess = 0;
  int cells = 0, cellsOurs = 0, cellsTess = 0;
  int orderedOurs = 0, orderedTess = 0;  // pages whose cells all come in order
  long extraOurs = 0, extraTess = 0;
  double oursCpu = 0, tessCpu = 0;
};

// Characters of `read` that the truth lacks (as multisets).
long extraCharacters(std::u32string truth, std::u32string read) {
  std::sort(truth.begin(), truth.end());
  std::sort(read.begin(), read.end());
  std::u32string common;
  std::set_intersection(truth.begin(), truth.end(), read.begin(), read.end(), std::back_inserter(common));
  return static_cast<long>(read.size() - common.size());
}

// Cells found whole, and whether each was found after the one before.
std::pair<int, bool> cellsInOrder(const std::u32string& read, const std::vector<std::u32string>& cells) {
  int found = 0;
  bool ordered = true;
  std::size_t from = 0;
  for (const auto& cell : cells) {
    const std::size_t at = read.find(cell, from);
    if (at != std::u32string::npos) {
      ++found;
      from = at + cell.size();
    } else if (read.find(cell) != std::u32string::npos) {
      ++found;
      ordered = false;
    } else {
      ordered = false;
    }
  }
  return {found, ordered};
}

void evaluateVerticalTablePages(Readers& readers, int variants, bool verbose) {
  const QString families[] = {QStringLiteral("Noto Sans CJK JP"), kSerif};
  std::printf("\nVertical pages with a ruled table, a picture and two-character headings (direction given; "
              "Tesseract jpn_vert), ours vs tess:\n");
  std::printf("%-28s %3s %6s | %-13s | %-13s | %-17s | %-17s | %-11s | %s\n", "font", "n", "chars", "CER %",
              "order-free %", "headings read", "cells read", "cells order", "chars from picture");
  TablePageTally all;
  auto print = [](const std::string& name, const TablePageTally& t) {
    const auto pct = [&](long e) { return t.truth == 0 ? 0.0 : 100.0 * static_cast<double>(e) / static_cast<double>(t.truth); };
    std::printf("%-28s %3d %6ld | %6.2f %6.2f | %6.2f %6.2f | %3d/%-3d %3d/%-3d | %3d/%-3d %3d/%-3d | %2d/%-2d %2d/%-2d | "
                "%4ld %4ld | CPU s/page %5.2f %5.2f\n",
                name.c_str(), t.pages, t.truth, pct(t.ours), pct(t.tess), pct(t.oursBag), pct(t.tessBag), t.headingsOurs,
                t.headings, t.headingsTess, t.headings, t.cellsOurs, t.cells, t.cellsTess, t.cells, t.orderedOurs, t.pages,
                t.orderedTess, t.pages, t.extraOurs, t.extraTess, t.oursCpu / std::max(1, t.pages),
                t.tessCpu / std::max(1, t.pages));
  };
  for (const QString& family : families) {
    TablePageTally t;
    for (int v = 0; v < variants; ++v) {
      const int dpi = 300;
      const int mm = dpi * 4 / 100;
      PageBuilder builder(150 * mm, 150 * mm, dpi);
      const testpages::VerticalTablePage layout = testpages::addVerticalTablePage(builder, mm, 150, v, family);
      RenderedPage page = builder.render();
      const Result r = run(page, false, Writing::Vertical, readers);
      const std::u32string truth = normalized(truthText(page));
      const std::u32string ours = normalized(r.ours);
      const std::u32string tess = normalized(r.tess);
      ++t.pages;
      t.truth += static_cast<long>(truth.size());
      t.ours += editDistance(truth, ours);
      t.tess += editDistance(truth, tess);
      t.oursBag += bagDistance(truth, ours);
      t.tessBag += bagDistance(truth, tess);
      t.extraOurs += extraCharacters(truth, ours);
      t.extraTess += extraCharacters(truth, tess);
      for (const QString& heading : layout.headings) {
        ++t.headings;
        t.headingsOurs += ours.find(normalized(heading)) != std::u32string::npos;
        t.headingsTess += tess.find(normalized(heading)) != std::u32string::npos;
      }
      std::vector<std::u32string> cells;
      for (const testpages::BlockTruth* block : testpages::cellBlocks(page, layout)) {
        QString text;
        for (const auto& line : block->lines)
          for (const auto& g : line.glyphs) text += g.ch;
        cells.push_back(normalized(text));
      }
      t.cells += static_cast<int>(cells.size());
      const auto [foundOurs, orderOurs] = cellsInOrder(ours, cells);
      const auto [foundTess, orderTess] = cellsInOrder(tess, cells);
      t.cellsOurs += foundOurs;
      t.cellsTess += foundTess;
      t.orderedOurs += orderOurs;
      t.orderedTess += orderTess;
      t.oursCpu += r.oursCpu;
      t.tessCpu += r.tessCpu;
      if (verbose) {
        std::printf("  truth %s\n  ours  %s\n  tess  %s\n", truthText(page).toStdString().c_str(),
                    r.ours.toStdString().c_str(), r.tess.toStdString().c_str());
      }
    }
    print(family.toStdString(), t);
    all.pages += t.pages;
    all.truth += t.truth;
    all.ours += t.ours;
    all.tess += t.tess;
    all.oursBag += t.oursBag;
    all.tessBag += t.tessBag;
    all.headings += t.headings;
    all.headingsOurs += t.headingsOurs;
    all.headingsTess += t.headingsTess;
    all.cells += t.cells;
    all.cellsOurs += t.cellsOurs;
    all.cellsTess += t.cellsTess;
    all.orderedOurs += t.orderedOurs;
    all.orderedTess += t.orderedTess;
    all.extraOurs += t.extraOurs;
    all.extraTess += t.extraTess;
    all.oursCpu += t.oursCpu;
    all.tessCpu += t.tessCpu;
  }
  print("all", all);
}


// The way-up answers on upright pages, where the only right answer is no
// turn: 0 counts right, a quarter turn wrong, anything else (a failure)
// abstained.  Ours answers 0 also when it cannot decide, so its abstentions
// hide among the right answers.
struct UprightWayUp {
  explicit UprightWayUp(int askedDpi = 0) : dpi(askedDpi) {}
  int dpi = 0;
  int pages = 0;
  WayUp answers;
  void tally(int turn) {
    ++pages;
    if (turn == 0) ++answers.right;
    else if (turn == 90 || turn == 180 || turn == 270) ++answers.wrong;
    else ++answers.abstained;
  }
  void add(const UprightWayUp& other) {
    pages += other.pages;
    answers.right += other.answers.right;
    answers.abstained += other.answers.abstained;
    answers.wrong += other.answers.wrong;
  }
};

// Tesseract's orientation detection on a page: the turn it finds, -1 when
// it fails.
int osdTurn(tesseract::TessBaseAPI& osd, Pix* pix, int dpi) {
  osd.SetImage(pix);
  osd.SetSourceResolution(dpi);
  int turn = -1;
  float confidence = 0, scriptConfidence = 0;
  const char* script = nullptr;
  if (!osd.DetectOrientationScript(&turn, &confidence, &script, &scriptConfidence)) turn = -1;
  osd.Clear();
  return turn;
}

void printUprightWayUp(const char* label, const UprightWayUp (&ours)[2], const UprightWayUp& tess, bool haveOsd) {
  std::printf("%-24s     way up upright (%d pages):", label, ours[0].pages);
  for (const UprightWayUp& asked : ours)
    std::printf(" ours at %ddpi right %d wrong %d |", asked.dpi, asked.answers.right, asked.answers.wrong);
  if (haveOsd)
    std::printf(" Tesseract OSD right %d abstained %d wrong %d", tess.answers.right, tess.answers.abstained,
                tess.answers.wrong);
  std::printf("\n");
}

// The styles a road kind is drawn in: `variants` variants in each of its
// own faces that are installed, or in each face of the set when it names
// none (none when it names faces of which none is installed).
std::vector<benchpages::RoadStyle> kindStyles(const benchpages::RoadKind& kind, bool check,
                                              const std::vector<QString>& faces, const std::vector<QString>& minchos,
                                              const std::vector<QString>& installed, int variants) {
  std::vector<QString> kindFaces;
  for (const QString& f : kind.faces)
    if (std::find(installed.begin(), installed.end(), f) != installed.end()) kindFaces.push_back(f);
  if (!kind.faces.empty() && kindFaces.empty()) return {};
  return benchpages::roadStyles(check, kindFaces.empty() ? faces : kindFaces, minchos, variants);
}

// The pages of bench/road_pages.h on the program's road, beside Tesseract on
// the same pages (jpn_vert for vertical kinds; on turned pages after its own
// orientation detection), and the way-up answers of the turned ones.
void runRoadPages(Readers& readers, bool quick, bool check, const std::string& only, bool verbose,
                  const std::vector<QString>& faces, const std::vector<QString>& minchos,
                  const std::vector<QString>& installed) {
  tesseract::TessBaseAPI osd;
  const char* folder = std::getenv("TESSDATA_PREFIX");
  const std::string data = folder != nullptr ? std::string(folder) : "/usr/share/tesseract-ocr/5/tessdata";
  const bool haveOsd = osd.Init(data.c_str(), "osd", tesseract::OEM_TESSERACT_ONLY) == 0;
  if (haveOsd) osd.SetPageSegMode(tesseract::PSM_OSD_ONLY);
  std::printf("\nProgram's road, %s set (faces:", check ? "check" : "tuning");
  for (const QString& f : faces) std::printf(" %s", f.toStdString().c_str());
  std::printf("):\n");
  Tally all;
  UprightWayUp allOursUpright[] = {UprightWayUp(300), UprightWayUp(400)};
  UprightWayUp allTessUpright;
  for (const benchpages::RoadKind& kind : benchpages::roadKinds(check)) {
    if (!wantedKind(kind.name, only)) continue;
    const std::vector<benchpages::RoadStyle> styles = kindStyles(kind, check, faces, minchos, installed, quick ? 1 : 2);
    if (styles.empty()) continue;
    const bool oursEnglish = kind.english && !kind.defaultLanguage;
    Tally t;
    long latinTruth = 0, latinOurs = 0, latinTess = 0;  // kinds that count their Latin characters apart
    const auto countLatin = [&](const std::u32string& truth, const QString& ours, const QString& tess) {
      if (!kind.latinApart) return;
      latinTruth += static_cast<long>(latinOf(truth).size());
      latinOurs += editDistance(latinOf(truth), latinOf(normalized(ours)));
      latinTess += editDistance(latinOf(truth), latinOf(normalized(tess)));
    };
    WayUp ours, theirs;
    UprightWayUp oursUpright[] = {UprightWayUp(300), UprightWayUp(400)};
    UprightWayUp tessUpright;
    std::map<QString, Tally> stopsByFace;  // the kinds that count their 、 and 。
    for (const benchpages::RoadStyle& style : styles) {
      const int kDpi = kind.pageDpi;
      const int mm = kDpi * 4 / 100;
      PageBuilder builder(kind.widthMm * mm, kind.heightMm * mm, kDpi);
      kind.draw(builder, mm, style);
      RenderedPage rendered = builder.render();
      if (kind.degraded) degrade(rendered, roadDegradeSeed(style));
      const std::u32string truth = normalized(truthText(rendered));
      for (const double skew : kind.skews) {
        // The control's Rotate(0) asked on the page upright, at the page's
        // resolution and at the default DrawDpi: any turn it answers puts
        // the user's page on its side.  Not counted in the reading's CPU.
        const auto askUpright = [&](Pix* upright, const ScanPage& page) {
          for (UprightWayUp& asked : oursUpright) {
            ScanPage copy = page;
            const short answer = AutoRotatePaper(copy.bits.data(), static_cast<short>(copy.width),
                                                 static_cast<std::uint16_t>(copy.height),
                                                 static_cast<std::uint16_t>(asked.dpi));
            asked.tally(answer == 0 ? 0 : answer == 90 || answer == 180 || answer == 270 ? answer : -1);
            if (verbose && answer != 0)
              std::printf("  %s %+.1f %s: upright page turned %d at %d dpi\n", kind.name.c_str(), skew,
                          style.face.toStdString().c_str(), answer, asked.dpi);
          }
          if (haveOsd) tessUpright.tally(osdTurn(osd, upright, kDpi));
        };
        Pix* pix = scannedPix(rendered, skew, kind.quarterTurns, kind.steppedSkew);
        // OCR_EVAL_SAVE=DIR keeps each page as it is read, to look at.
        if (const char* dir = std::getenv("OCR_EVAL_SAVE"); dir != nullptr && *dir != 0) {
          char file[512];
          std::snprintf(file, sizeof file, "%s/%s %s %d %+.1f.png", dir, kind.name.c_str(),
                        style.face.toStdString().c_str(), style.variant, skew);
          pixWrite(file, pix, IFF_PNG);
        }
        double upCpu = 0, tessUpCpu = 0;
        if (kind.quarterTurns != 0) {
          // The same page as drawn, upright, is only asked its way up.
          Pix* drawn = scannedPix(rendered, skew, 0);
          askUpright(drawn, scanPageOf(drawn));
          pixDestroy(&drawn);
          // The control's Rotate(0): the way-up call at its DrawDpi, then
          // the page turned back by the answer.
          ScanPage page = scanPageOf(pix);
          const double start = cpuSeconds();
          const short answer = AutoRotatePaper(page.bits.data(), static_cast<short>(page.width),
                                               static_cast<std::uint16_t>(page.height),
                                               static_cast<std::uint16_t>(kind.wayUpDpi));
          upCpu = cpuSeconds() - start;
          const bool turn = answer == 90 || answer == 180 || answer == 270;
          if (!turn) ++ours.abstained;
          else if (answer == kind.quarterTurns * 90) ++ours.right;
          else ++ours.wrong;
          int tessTurn = -1;
          if (haveOsd) {
            const double osdStart = cpuSeconds();
            tessTurn = osdTurn(osd, pix, kDpi);
            tessUpCpu = cpuSeconds() - osdStart;
          }
          if (tessTurn <= 0) ++theirs.abstained;
          else if (tessTurn == kind.quarterTurns * 90) ++theirs.right;
          else ++theirs.wrong;
          Pix* upright = turn ? pixRotateOrth(pix, (4 - answer / 90) % 4) : pixClone(pix);
          Pix* tessUpright = tessTurn > 0 ? pixRotateOrth(pix, (4 - tessTurn / 90) % 4) : pixClone(pix);
          pixDestroy(&pix);
          ScanPage ourPage = scanPageOf(upright);
          pixDestroy(&upright);
          double oursCpu = 0;
          const QString oursText = programText(ourPage, oursEnglish, &oursCpu);
          pix = tessUpright;
          auto& api = kind.english ? readers.eng : kind.vertical ? readers.jpnVert : readers.jpn;
          const double tessStart = cpuSeconds();
          api.SetPageSegMode(tesseract::PSM_AUTO);
          api.SetImage(pix);
          api.SetSourceResolution(kDpi);
          const QString tess = QString::fromStdString(tessText(api));
          const double tessCpu = cpuSeconds() - tessStart + tessUpCpu;
          pixDestroy(&pix);
          ++t.pages;
          t.truth += static_cast<long>(truth.size());
          t.ours += editDistance(truth, normalized(oursText));
          t.tess += editDistance(truth, normalized(tess));
          t.oursBag += bagDistance(truth, normalized(oursText));
          t.tessBag += bagDistance(truth, normalized(tess));
          countLatin(truth, oursText, tess);
          tallyDigits(t, truthLines(rendered), oursText, tess);
          t.oursCpu += oursCpu + upCpu;
          t.tessCpu += tessCpu;
          if (verbose)
            std::printf("  %s: ours %d\n  truth %s\n  ours  %s\n  tess  %s\n", kind.name.c_str(), answer,
                        truthText(rendered).toStdString().c_str(), oursText.toStdString().c_str(),
                        tess.toStdString().c_str());
          continue;
        }
        ScanPage page = scanPageOf(pix);
        askUpright(pix, page);
        double oursCpu = 0;
        const QString ours = programText(page, oursEnglish, &oursCpu);
        auto& api = kind.english ? readers.eng : kind.vertical ? readers.jpnVert : readers.jpn;
        const double tessStart = cpuSeconds();
        api.SetPageSegMode(tesseract::PSM_AUTO);
        api.SetImage(pix);
        api.SetSourceResolution(kDpi);
        const QString tess = QString::fromStdString(tessText(api));
        const double tessCpu = cpuSeconds() - tessStart;
        pixDestroy(&pix);
        ++t.pages;
        t.truth += static_cast<long>(truth.size());
        t.ours += editDistance(truth, normalized(ours));
        t.tess += editDistance(truth, normalized(tess));
        t.oursBag += bagDistance(truth, normalized(ours));
        t.tessBag += bagDistance(truth, normalized(tess));
        if (kind.countStops) {
          tallyStops(t, truth, normalized(ours), normalized(tess));
          tallyStops(stopsByFace[style.face], truth, normalized(ours), normalized(tess));
        }
        countLatin(truth, ours, tess);
        Tally numbers;
        tallyDigits(numbers, truthLines(rendered), ours, tess);
        t.add(numbers);
        t.oursCpu += oursCpu;
        t.tessCpu += tessCpu;
        if (verbose && numbers.digits > 0)
          std::printf("  %s %+.1f %s: wrong digits ours %ld tess %ld, wrong numbers ours %ld tess %ld of %ld\n",
                      kind.name.c_str(), skew, style.face.toStdString().c_str(), numbers.oursDigits,
                      numbers.tessDigits, numbers.oursNumbers, numbers.tessNumbers, numbers.numbers);
        if (verbose)
          std::printf("  %s %+.1f %s\n  truth %s\n  ours  %s\n  tess  %s\n", kind.name.c_str(), skew,
                      style.face.toStdString().c_str(), truthText(rendered).toStdString().c_str(),
                      ours.toStdString().c_str(), tess.toStdString().c_str());
      }
    }
    t.line = t.ours;
    t.lineBag = t.oursBag;
    printRow(kind.name, t);
    for (const auto& [face, f] : stopsByFace)
      std::printf("%-24s     %6ld 、 and 。 in %s, wrong: ours %ld tess %ld\n", "", f.stops, face.toStdString().c_str(),
                  f.oursStops, f.tessStops);
    if (latinTruth > 0)
      std::printf("%-24s     %6ld Latin characters, CER %%: ours %.2f tess %.2f\n", "", latinTruth,
                  100.0 * static_cast<double>(latinOurs) / static_cast<double>(latinTruth),
                  100.0 * static_cast<double>(latinTess) / static_cast<double>(latinTruth));
    if (kind.quarterTurns != 0)
      std::printf("%-24s     way up: ours right %d abstained %d wrong %d | Tesseract OSD right %d abstained %d wrong %d\n",
                  "", ours.right, ours.abstained, ours.wrong, theirs.right, theirs.abstained, theirs.wrong);
    if (oursUpright[0].pages > 0)
      printUprightWayUp("", oursUpright, tessUpright, haveOsd);
    for (std::size_t i = 0; i < std::size(oursUpright); ++i) allOursUpright[i].add(oursUpright[i]);
    allTessUpright.add(tessUpright);
    all.add(t);
  }
  if (all.pages > 0) printRow(check ? "road all, check set" : "road all, tuning set", all);
  if (allOursUpright[0].pages > 0)
    printUprightWayUp(check ? "upright, check set" : "upright, tuning set", allOursUpright, allTessUpright, haveOsd);
  if (haveOsd) osd.End();
}

// Page images of a folder (PNG, TIFF or PBM, 1 bit), each beside its true
// text (the same name with .txt), read on the program's road beside
// Tesseract (jpn_vert for a page whose name holds "vertical", else jpn). For
// pages that show a fault where a user met it; they are no evaluation set.
void runPageFiles(Readers& readers, const std::string& folder, bool verbose) {
  namespace fs = std::filesystem;
  std::vector<fs::path> images;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string ext = entry.path().extension().string();
    if ((ext == ".png" || ext == ".tif" || ext == ".tiff" || ext == ".pbm") &&
        fs::exists(fs::path(entry.path()).replace_extension(".txt")))
      images.push_back(entry.path());
  }
  std::sort(images.begin(), images.end());
  std::printf("\nPage files of %s:\n", folder.c_str());
  Tally all;
  for (const fs::path& image : images) {
    QFile file(QString::fromStdString(fs::path(image).replace_extension(".txt").string()));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const std::u32string truth = normalized(QString::fromUtf8(file.readAll()));
    Pix* pix = pixRead(image.c_str());
    if (pix == nullptr) continue;
    if (pixGetDepth(pix) != 1) {
      Pix* binary = pixConvertTo1(pix, 128);
      pixDestroy(&pix);
      pix = binary;
    }
    if (pixGetXRes(pix) <= 0) pixSetResolution(pix, 300, 300);
    ScanPage page = scanPageOf(pix);
    double oursCpu = 0;
    const std::u32string ours = normalized(programText(page, false, &oursCpu));
    const bool vertical = image.filename().string().find("vertical") != std::string::npos;
    auto& api = vertical ? readers.jpnVert : readers.jpn;
    const double tessStart = cpuSeconds();
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(pix);
    api.SetSourceResolution(page.dpi);
    const std::u32string tess = normalized(QString::fromStdString(tessText(api)));
    const double tessCpu = cpuSeconds() - tessStart;
    pixDestroy(&pix);
    Tally t;
    t.pages = 1;
    t.truth = static_cast<long>(truth.size());
    t.ours = editDistance(truth, ours);
    t.tess = editDistance(truth, tess);
    t.line = t.ours;
    t.oursBag = t.lineBag = bagDistance(truth, ours);
    t.tessBag = bagDistance(truth, tess);
    t.oursCpu = oursCpu;
    t.tessCpu = tessCpu;
    t.digits = static_cast<long>(digitsOf(truth).size());
    t.oursDigits = editDistance(digitsOf(truth), digitsOf(ours));
    t.tessDigits = editDistance(digitsOf(truth), digitsOf(tess));
    tallyStops(t, truth, ours, tess);
    printRow(image.filename().string(), t);
    // Each stop apart, read or not, as the reports count them.
    for (const char32_t stop : {U'、', U'。'}) {
      const auto count = [stop](const std::u32string& s) { return std::count(s.begin(), s.end(), stop); };
      if (count(truth) > 0)
        std::printf("%-24s     %s %ld: ours %ld tess %ld (read as many or more)\n", "",
                    QString::fromStdU32String(std::u32string(1, stop)).toStdString().c_str(), count(truth),
                    std::min(count(truth), count(ours)), std::min(count(truth), count(tess)));
    }
    if (t.digits > 0)
      std::printf("%-24s     %6ld digits, wrong: ours %ld tess %ld\n", "", t.digits, t.oursDigits, t.tessDigits);
    if (verbose)
      std::printf("  ours  %s\n  tess  %s\n", QString::fromStdU32String(ours).toStdString().c_str(),
                  QString::fromStdU32String(tess).toStdString().c_str());
    all.add(t);
  }
  if (all.pages > 0) printRow("page files all", all);
}

// The way up alone, asked of many more pages than the road reads: every
// road kind drawn in every face of the set (or of the kind's own faces) and
// in six variants, upright, turned by a half turn and by the kind's own
// turn, at 300 and at 400 dpi. A turn answered on an upright page is wrong;
// on a turned page an answer of no turn is an abstention. Nothing is read,
// so a vote can be judged over hundreds of pages in a few minutes.
// Moved copies (bench/moved_pages.h) of the upright and the half-turned
// pages are asked too: their way up at 300 and 400 dpi (one offset a page,
// in turn), and their skew at every offset as GetLayout and AutoRotateEx
// estimate it with the control's defaults, beside the skew of the page as
// drawn upright; level pages that the estimate would turn are counted there
// and on the pages as drawn.
void runWayUpPages(bool check, const std::string& only, bool verbose, const std::vector<QString>& faces,
                   const std::vector<QString>& minchos, const std::vector<QString>& installed) {
  constexpr int kVariants = 6;
  std::printf("\nWay up alone, %s set (%zu faces, %d variants):\n", check ? "check" : "tuning", faces.size(),
              kVariants);
  std::printf("%-60s %5s | %-24s | %-24s | %-24s | %-24s | %s\n", "kind", "pages", "upright 300 / 400 wrong",
              "half turn 300 right/abst/wrong", "half turn 400 right/abst/wrong", "quarter 300 right/abst/wrong",
              "quarter 400 right/abst/wrong");
  // By turn asked (upright, half, a quarter either way) and resolution.
  WayUp all[3][2];
  WayUp allMoved[2][2];  // upright and half turn, 300 and 400 dpi
  benchpages::MovedSkewTally allSkew;
  int allPages = 0;
  int offsetTurn = 0;
  std::set<std::size_t> seen;
  // The skew as GetLayout and AutoRotateEx estimate it with the control's
  // defaults (no table form: characters first; the writing direction voted).
  const auto skewOf = [](Pix* pix, double* angle) {
    ScanPage page = scanPageOf(pix);
    ImageDesc desc{page.bits.data(), static_cast<std::uint16_t>(paddedRowBytes(page.width)),
                   static_cast<std::uint16_t>(page.height), static_cast<std::uint16_t>(page.dpi)};
    *angle = 0;
    return estimate_skew(&desc, 1, angle, 1, 3);
  };
  const auto wayUpOf = [](Pix* pix, int dpi) {
    ScanPage page = scanPageOf(pix);
    return AutoRotatePaper(page.bits.data(), static_cast<short>(page.width), static_cast<std::uint16_t>(page.height),
                           static_cast<std::uint16_t>(dpi));
  };
  const auto tallyWayUp = [](WayUp& tally, short answer, int expected) {
    if (answer == expected)
      ++tally.right;
    else if (answer == 0)
      ++tally.abstained;
    else
      ++tally.wrong;
  };
  const auto printMoved = [](const WayUp (&t)[2][2], const benchpages::MovedSkewTally& skew) {
    std::printf("%-60s       | moved: upright 300 / 400 wrong %d / %d | half turn 300, 400 right/abst/wrong %d/%d/%d, "
                "%d/%d/%d | %s\n",
                "", t[0][0].wrong, t[0][1].wrong, t[1][0].right, t[1][0].abstained, t[1][0].wrong, t[1][1].right,
                t[1][1].abstained, t[1][1].wrong, skew.text().c_str());
  };
  const auto printTallies = [](const char* name, int pages, const WayUp (&t)[3][2]) {
    std::printf("%-60s %5d | %10d / %-11d", name, pages, t[0][0].wrong, t[0][1].wrong);
    for (int turn = 1; turn < 3; ++turn)
      for (int d = 0; d < 2; ++d) std::printf(" | %6d / %4d / %-10d", t[turn][d].right, t[turn][d].abstained, t[turn][d].wrong);
    std::printf("\n");
  };
  for (const benchpages::RoadKind& kind : benchpages::roadKinds(check)) {
    if (!only.empty() && kind.name.find(only) == std::string::npos) continue;
    WayUp tallies[3][2];
    WayUp moved[2][2];
    benchpages::MovedSkewTally skews;
    int pages = 0;
    for (const benchpages::RoadStyle& style : kindStyles(kind, check, faces, minchos, installed, kVariants)) {
      const int mm = kind.pageDpi * 4 / 100;
      PageBuilder builder(kind.widthMm * mm, kind.heightMm * mm, kind.pageDpi);
      kind.draw(builder, mm, style);
      RenderedPage rendered = builder.render();
      if (kind.degraded) degrade(rendered, roadDegradeSeed(style));
      // Kinds that differ only in how their pages are turned or asked, or
      // in the faces they are read in, draw the same pages: each page, skew
      // and turn is asked once, under the first kind that draws it.
      const std::string drawn(rendered.bits.begin(), rendered.bits.end());
      for (const double skew : kind.skews) {
        bool asked = false;
        short firstStatus = 0;
        double firstAngle = 0;
        for (const int quarterTurns : {0, 2, kind.quarterTurns}) {
          const std::string key = drawn + std::to_string(skew) + "/" + std::to_string(quarterTurns);
          if (!seen.insert(std::hash<std::string>{}(key)).second) continue;
          asked = true;
          Pix* pix = scannedPix(rendered, skew, quarterTurns);
          for (int d = 0; d < 2; ++d) {
            const int dpi = d == 0 ? 300 : 400;
            const short answer = wayUpOf(pix, dpi);
            tallyWayUp(tallies[quarterTurns == 0 ? 0 : quarterTurns == 2 ? 1 : 2][d], answer, quarterTurns * 90);
            if (verbose && answer != quarterTurns * 90)
              std::printf("  %s %s v%d %+.1f turned %d at %d dpi: answered %d\n", kind.name.c_str(),
                          style.face.toStdString().c_str(), style.variant, skew, quarterTurns * 90, dpi, answer);
          }
          if (quarterTurns == 0 || quarterTurns == 2) {
            double angle = 0;
            const short status = skewOf(pix, &angle);
            if (quarterTurns == 0) {
              firstStatus = status;
              firstAngle = angle;
            }
            skews.add(skew == 0, status, angle, firstStatus, firstAngle);
            for (std::size_t o = 0; o < std::size(benchpages::kMovedOffsets); ++o) {
              const auto [dx, dy] = benchpages::kMovedOffsets[o];
              Pix* movedCopy = benchpages::movedPix(pix, dx, dy);
              const short movedStatus = skewOf(movedCopy, &angle);
              skews.add(skew == 0, movedStatus, angle, firstStatus, firstAngle);
              if (verbose && (movedStatus != firstStatus || std::fabs(angle - firstAngle) > 0.01))
                std::printf("  %s %s v%d %+.1f turned %d moved %d,%d: skew %d %.2f, as drawn upright %d %.2f\n",
                            kind.name.c_str(), style.face.toStdString().c_str(), style.variant, skew,
                            quarterTurns * 90, dx, dy, movedStatus, angle, firstStatus, firstAngle);
              if (o == static_cast<std::size_t>(offsetTurn) % std::size(benchpages::kMovedOffsets)) {
                for (int d = 0; d < 2; ++d) {
                  const short answer = wayUpOf(movedCopy, d == 0 ? 300 : 400);
                  tallyWayUp(moved[quarterTurns / 2][d], answer, quarterTurns * 90);
                  if (verbose && answer != quarterTurns * 90)
                    std::printf("  %s %s v%d %+.1f turned %d moved %d,%d at %d dpi: answered %d\n", kind.name.c_str(),
                                style.face.toStdString().c_str(), style.variant, skew, quarterTurns * 90, dx, dy,
                                d == 0 ? 300 : 400, answer);
                }
              }
              pixDestroy(&movedCopy);
            }
            ++offsetTurn;
          }
          pixDestroy(&pix);
        }
        pages += asked ? 1 : 0;
      }
    }
    if (pages == 0) continue;
    printTallies(kind.name.c_str(), pages, tallies);
    printMoved(moved, skews);
    allPages += pages;
    for (int turn = 0; turn < 3; ++turn)
      for (int d = 0; d < 2; ++d) {
        all[turn][d].right += tallies[turn][d].right;
        all[turn][d].abstained += tallies[turn][d].abstained;
        all[turn][d].wrong += tallies[turn][d].wrong;
      }
    for (int turn = 0; turn < 2; ++turn)
      for (int d = 0; d < 2; ++d) {
        allMoved[turn][d].right += moved[turn][d].right;
        allMoved[turn][d].abstained += moved[turn][d].abstained;
        allMoved[turn][d].wrong += moved[turn][d].wrong;
      }
    allSkew.add(skews);
  }
  printTallies("all", allPages, all);
  printMoved(allMoved, allSkew);
}

}  // namespace

// Katakana dense with voiced and semi-voiced marks (バ/パ, ビ/ピ, ブ/プ, ベ/ペ,
// ボ/ポ and the rest), horizontal and vertical, in the default face and in
// each further family, upright and skewed by ±1.5 degrees, through the
// program's own road. Beside the CER, the marks are counted apart: the kana
// that carry a mark, as a multiset, missing or extra (ボ read ポ is one wrong
// mark, ブ read フ one lost; a line read out of its place is none).
const QString kMarkedWords[] = {
    QStringLiteral("ポンプとバッテリーを交換し、ボタンを押してパスポートをコピーします。ベッドの横のペンとビルの地図、"),
    QStringLiteral("ピアノの上のプリンターでブラウザの画面を印刷。ポケットのボールペン、バスとパンとビデオとピザ、"),
    QStringLiteral("ブーツでプールへ行き、ベルとペダルのバイクでパーティーへ。ビタミンとピンクのブログ、プロジェクトのベンチ、"),
    QStringLiteral("ペンギンのパズルとボーナスのポイント、バナナとパソコン、ブルーのボードとポストのプロペラ、ベビーのパジャマ。"),
};

bool carriesMark(char32_t c) {
  // Hiragana and katakana with the voiced or the semi-voiced mark composed.
  static const std::u32string kMarked =
      U"がぎぐげござじずぜぞだぢづでどばぱびぴぶぷべぺぼぽ"
      U"ガギグゲゴザジズゼゾダヂヅデドバパビピブプベペボポヴ";
  return kMarked.find(c) != std::u32string::npos;
}

std::u32string markedOf(const std::u32string& text) {
  std::u32string out;
  for (const char32_t c : text)
    if (carriesMark(c)) out.push_back(c);
  return out;
}

void evaluateSoundMarkPages(Readers& readers, const std::vector<QString>& families, bool quick,
                            const std::string& only, bool verbose) {
  std::vector<QString> faces = {testpages::kCjkFamily};
  faces.insert(faces.end(), families.begin(), families.end());
  const std::vector<double> skews = {0, 1.5, -1.5};
  const int variants = quick ? 1 : 2;
  constexpr int kDpi = 300;
  const int mm = kDpi * 4 / 100;
  Tally all;
  long marks = 0, oursMarks = 0, tessMarks = 0;
  for (const QString& face : faces) {
    const std::string faceName =
        face.startsWith(QStringLiteral("eval ")) ? face.mid(5).toStdString() : std::string("default");
    for (const bool vertical : {false, true}) {
      for (const double skew : skews) {
        char name[80];
        std::snprintf(name, sizeof name, "voiced marks %s %s %+.1f", vertical ? "v" : "h", faceName.c_str(), skew);
        if (!only.empty() && std::string(name).find(only) == std::string::npos) continue;
        Tally t;
        long rowMarks = 0, rowOurs = 0, rowTess = 0;
        for (int v = 0; v < variants; ++v) {
          PageBuilder builder(180 * mm, 150 * mm, kDpi);
          const QString text = kMarkedWords[(2 * v) % 4] + kMarkedWords[(2 * v + 1) % 4];
          if (vertical)
            builder.addVerticalTiers({165 * mm, 10 * mm}, text, 10.5, 30, 12, 1, 0, 1.6, face);
          else
            builder.addText({10 * mm, 10 * mm}, text, 10.5, 36, 8, false, 1.6, face);
          const RenderedPage rendered = builder.render();
          const std::u32string truth = normalized(truthText(rendered));
          Pix* pix = scannedPix(rendered, skew, 0);
          ScanPage page = scanPageOf(pix);
          double oursCpu = 0;
          const QString ours = programText(page, false, &oursCpu);
          auto& api = vertical ? readers.jpnVert : readers.jpn;
          const double tessStart = cpuSeconds();
          api.SetPageSegMode(tesseract::PSM_AUTO);
          api.SetImage(pix);
          api.SetSourceResolution(kDpi);
          const QString tess = QString::fromStdString(tessText(api));
          const double tessCpu = cpuSeconds() - tessStart;
          pixDestroy(&pix);
          ++t.pages;
          t.truth += static_cast<long>(truth.size());
          t.ours += editDistance(truth, normalized(ours));
          t.tess += editDistance(truth, normalized(tess));
          t.line = t.ours;
          t.oursBag += bagDistance(truth, normalized(ours));
          t.tessBag += bagDistance(truth, normalized(tess));
          t.lineBag = t.oursBag;
          t.oursCpu += oursCpu;
          t.tessCpu += tessCpu;
          rowMarks += static_cast<long>(markedOf(truth).size());
          // Order-free: a line read out of its place is counted by the CER.
          rowOurs += bagDistance(markedOf(truth), markedOf(normalized(ours)));
          rowTess += bagDistance(markedOf(truth), markedOf(normalized(tess)));
          if (verbose)
            std::printf("  %s\n  truth %s\n  ours  %s\n  tess  %s\n", name, truthText(rendered).toStdString().c_str(),
                        ours.toStdString().c_str(), tess.toStdString().c_str());
        }
        printRow(name, t);
        std::printf("%-24s     %6ld marked kana, wrong: ours %ld tess %ld\n", "", rowMarks, rowOurs, rowTess);
        all.add(t);
        marks += rowMarks;
        oursMarks += rowOurs;
        tessMarks += rowTess;
      }
    }
  }
  if (all.pages == 0) return;
  printRow("voiced marks all faces", all);
  std::printf("%-24s     %6ld marked kana, wrong: ours %ld tess %ld\n", "", marks, oursMarks, tessMarks);
}

// A page image from a file (a scan the harness did not draw, 1 bit or
// thresholded at half grey) on the program's road beside Tesseract's
// reading: the texts, and with the page's true text (`truthFile`, UTF-8)
// the CER and the wrong digits and numbers of both. Nothing is tuned on
// such a page: it shows where a fault is met.
int readPageFile(Readers& readers, const std::string& imageFile, const std::string& truthFile) {
  Pix* read = pixRead(imageFile.c_str());
  if (read == nullptr) {
    std::fprintf(stderr, "ocr_eval: %s: not an image\n", imageFile.c_str());
    return 2;
  }
  Pix* grey = pixConvertTo8(read, 0);
  pixDestroy(&read);
  Pix* pix = grey != nullptr ? pixThresholdToBinary(grey, 128) : nullptr;
  const int dpi = grey != nullptr && pixGetXRes(grey) > 0 ? static_cast<int>(pixGetXRes(grey)) : 300;
  pixDestroy(&grey);
  if (pix == nullptr) return 2;
  pixSetResolution(pix, dpi, dpi);
  ScanPage page = scanPageOf(pix);
  double oursCpu = 0;
  const QString ours = programText(page, false, &oursCpu);
  const double tessStart = cpuSeconds();
  readers.jpn.SetPageSegMode(tesseract::PSM_AUTO);
  readers.jpn.SetImage(pix);
  readers.jpn.SetSourceResolution(dpi);
  const QString tess = QString::fromStdString(tessText(readers.jpn));
  const double tessCpu = cpuSeconds() - tessStart;
  pixDestroy(&pix);
  std::printf("ours (%.2f s CPU):\n%s\ntess (%.2f s CPU):\n%s\n", oursCpu, ours.toStdString().c_str(), tessCpu,
              tess.toStdString().c_str());
  if (truthFile.empty()) return 0;
  QFile file(QString::fromStdString(truthFile));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "ocr_eval: %s: cannot be read\n", truthFile.c_str());
    return 2;
  }
  const QString truthText = QString::fromUtf8(file.readAll());
  const std::u32string truth = normalized(truthText);
  Tally t;
  t.pages = 1;
  t.truth = static_cast<long>(truth.size());
  t.ours = t.line = editDistance(truth, normalized(ours));
  t.tess = editDistance(truth, normalized(tess));
  t.oursBag = t.lineBag = bagDistance(truth, normalized(ours));
  t.tessBag = bagDistance(truth, normalized(tess));
  t.oursCpu = oursCpu;
  t.tessCpu = tessCpu;
  tallyDigits(t, truthText, ours, tess);
  printRow(QFileInfo(QString::fromStdString(imageFile)).fileName().toStdString(), t);
  return 0;
}

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("OMP_THREAD_LIMIT", "1", 0);
  QGuiApplication app(argc, argv);
  bool quick = false;
  bool verbose = false;
  bool scans = true, others = true;
  bool check = false, roadOnly = false, wayUpOnly = false, list = false;
  std::string only;  // --only NAME: the kinds whose name contains NAME
  std::string pageFolder;  // --pages DIR
  std::string pageFile, truthFile;  // --page IMAGE [--truth TEXT]
  // A mistyped flag must not start a run of half an hour.
  constexpr const char* kUsage =
      "usage: ocr_eval [--quick] [--only NAME] [-v] [--no-scans | --scans-only] [--road] [--check] [--list]\n"
      "                [--pages DIR]\n"
      "  --quick       one page per kind\n"
      "  --only NAME   the kinds whose name holds NAME (=NAME: the road kind named NAME alone)\n"
      "  -v            the texts (OCR_EVAL_FIELDS=1 also lists the fields of GetLayout, =2 their lines)\n"
      "  --no-scans    the rendered kinds only\n"
      "  --scans-only  the scanned kinds only\n"
      "  --road        the program's-road pages only (bench/road_pages.h)\n"
      "  --check       the road pages of the check set only: faces, texts and variants no change\n"
      "                is tuned on; run to accept a change, never to shape one\n"
      "  --wayup       only the way up, of the road kinds in every face of the set (with --check:\n"
      "                the check set's), upright, turned by a half turn and by the kind's own turn,\n"
      "                at 300 and 400 dpi, and moved copies of the upright and half-turned pages\n"
      "                (their way up, and whether their skew changed with the move)\n"
      "  --list        the names of the road kinds (with --check: the check set's), one a line,\n"
      "                to run them apart with --only\n"
      "  --pages DIR   only the page images of DIR (PNG, TIFF, PBM), each beside its true text\n"
      "                (NAME.txt), on the program's road beside Tesseract (jpn_vert when the name\n"
      "                holds \"vertical\"): pages that show a fault, not an evaluation set\n"
      "  --page IMAGE  only that page image on the program's road beside Tesseract\n"
      "  --truth TEXT  with --page: the page's true text, for its CER and wrong digits and numbers\n";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--quick") {
      quick = true;
    } else if (arg == "-v") {
      verbose = true;
    } else if (arg == "--no-scans") {
      scans = false;
    } else if (arg == "--scans-only") {
      others = false;
    } else if (arg == "--road") {
      roadOnly = true;
    } else if (arg == "--check") {
      check = true;
    } else if (arg == "--wayup") {
      wayUpOnly = true;
    } else if (arg == "--list") {
      list = true;
    } else if (arg == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (arg == "--pages" && i + 1 < argc) {
      pageFolder = argv[++i];
    } else if (arg == "--page" && i + 1 < argc) {
      pageFile = argv[++i];
    } else if (arg == "--truth" && i + 1 < argc) {
      truthFile = argv[++i];
    } else {
      std::fprintf(stderr, "ocr_eval: %s: %s\n%s",
                   arg == "--only" || arg == "--page" || arg == "--truth" ? "a name must follow"
                   : arg == "--pages"                                    ? "a folder must follow"
                                                                         : "unknown flag",
                   arg.c_str(), kUsage);
      return 2;
    }
  }
  if (!scans && !others) {
    std::fprintf(stderr, "ocr_eval: --no-scans and --scans-only leave nothing to run\n%s", kUsage);
    return 2;
  }
  if (list) {
    for (const benchpages::RoadKind& kind : benchpages::roadKinds(check)) std::printf("%s\n", kind.name.c_str());
    return 0;
  }
  const int variants = quick ? 1 : 3;
  Readers readers;
  if (!readers.start()) {
    std::fprintf(stderr, "ocr_eval: Tesseract (jpn, eng) could not be started\n");
    return 2;
  }
  QTemporaryDir learning;
  const std::string folder = learning.path().toStdString();
  const double initStart = cpuSeconds();
  if (InitLayout(folder.c_str(), folder.c_str(), 1) != 1) {
    std::fprintf(stderr, "ocr_eval: the recognition engines could not be started\n");
    return 2;
  }
  const double initCpu = cpuSeconds() - initStart;
  if (!pageFile.empty()) {
    const int status = readPageFile(readers, pageFile, truthFile);
    CloseAlloc();
    return status;
  }
  const std::vector<QString> fontFamilies = registerEvalFonts();
  if (fontFamilies.size() < evalFonts().size())
    std::printf("(%zu of %zu further font families found: run setup.sh to unpack them)\n", fontFamilies.size(),
                evalFonts().size());
  const std::vector<QString> installed = roadKindFaces(fontFamilies);
  if (!pageFolder.empty()) {
    runPageFiles(readers, pageFolder, verbose);
    CloseAlloc();
    return 0;
  }
  if (wayUpOnly) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // a kind's line as soon as it is counted
    std::vector<QString> faces = check ? registerEvalFonts(checkFonts()) : fontFamilies;
    if (!check) faces.insert(faces.begin(), testpages::kCjkFamily);
    const std::vector<QString> minchos = {check && !faces.empty() ? faces.back() : kSerif};
    runWayUpPages(check, only, verbose, faces, minchos, installed);
    CloseAlloc();
    return 0;
  }
  if (check || roadOnly) {
    std::vector<QString> faces = {testpages::kCjkFamily}, minchos = {kSerif};
    if (check) {
      faces = registerEvalFonts(checkFonts());
      if (faces.empty()) {
        std::fprintf(stderr, "ocr_eval: the check set's faces are missing: run setup.sh to unpack them\n");
        return 2;
      }
      minchos = {faces.back()};
    } else if (!fontFamilies.empty()) {
      faces.push_back(fontFamilies.front());  // a Mincho face beside the default Gothic one
      minchos.push_back(fontFamilies.front());
    }
    runRoadPages(readers, quick, check, only, verbose, faces, minchos, installed);
    CloseAlloc();
    return 0;
  }
  std::printf("%-24s %3s %6s | %-20s | %-20s | %s\n", "kind", "n", "chars", "CER % ours line tess",
              "order-free ours l t", "CPU s/page ours line tess ours/tess");
  Tally total, horizontal, vertical, mixed, invoices;
  for (const PageKind& kind : kinds(fontFamilies)) {
    if (!others) break;
    if (!only.empty() && kind.name.find(only) == std::string::npos) continue;
    Tally t;
    for (int v = 0; v < variants; ++v) {
      const int mm = kind.dpi * 4 / 100;
      PageBuilder builder(kind.widthMm * mm, kind.heightMm * mm, kind.dpi);
      kind.draw(builder, mm, v);
      RenderedPage page = builder.render();
      if (kind.degraded) degrade(page, 17u + static_cast<unsigned>(v));
      const Result r = run(page, kind.english, kind.writing, readers);
      const std::u32string truth = normalized(truthText(page));
      ++t.pages;
      t.truth += static_cast<long>(truth.size());
      t.ours += editDistance(truth, normalized(r.ours));
      t.line += editDistance(truth, normalized(r.line));
      t.tess += editDistance(truth, normalized(r.tess));
      t.digits += static_cast<long>(digitsOf(truth).size());
      t.oursDigits += editDistance(digitsOf(truth), digitsOf(normalized(r.ours)));
      t.tessDigits += editDistance(digitsOf(truth), digitsOf(normalized(r.tess)));
      t.oursBag += bagDistance(truth, normalized(r.ours));
      t.lineBag += bagDistance(truth, normalized(r.line));
      t.tessBag += bagDistance(truth, normalized(r.tess));
      t.oursCpu += r.oursCpu;
      t.oursPages.push_back(r.oursCpu);
      t.lineCpu += r.lineCpu;
      t.tessCpu += r.tessCpu;
      if (verbose) {
        std::printf("  truth %s\n  ours  %s\n  line  %s\n  tess  %s\n", truthText(page).toStdString().c_str(),
                    r.ours.toStdString().c_str(), r.line.toStdString().c_str(), r.tess.toStdString().c_str());
      }
    }
    printRow(kind.name, t);
    total.add(t);
    if (kind.name.rfind("invoice", 0) == 0) invoices.add(t);
    (kind.writing == Writing::Vertical ? vertical : kind.writing == Writing::Mixed ? mixed : horizontal).add(t);
  }
  printRow("invoice all faces", invoices);
  printRow("all horizontal", horizontal);
  printRow("all vertical", vertical);
  printRow("all mixed", mixed);
  printRow("all", total);
  // Loading: InitLayout names the models, each is loaded by its first
  // reading (inside the pages above); Tesseract loaded its three up front.
  std::printf("\nInitLayout %.3f s CPU; Tesseract's models %.3f s CPU\n", initCpu, readers.loadCpu);
  if (total.tessCpu > 0)
    std::printf("CPU over all pages, loading included: ours %.2f s, tess %.2f s, ours/tess %.2f\n",
                total.oursCpu + initCpu, total.tessCpu + readers.loadCpu,
                (total.oursCpu + initCpu) / (total.tessCpu + readers.loadCpu));
  if (!total.oursPages.empty()) {
    std::vector<double> pages = total.oursPages;
    std::sort(pages.begin(), pages.end());
    const double median = pages[pages.size() / 2];
    const long over = std::count_if(pages.begin(), pages.end(), [&](double c) { return c > 3 * median; });
    std::printf("ours per page: median %.2f s, slowest %.2f s (%.1f x median), pages over 3 x median: %ld\n", median,
                pages.back(), median > 0 ? pages.back() / median : 0.0, over);
  }
  if (scans) runScannedPages(readers, quick, only, verbose, fontFamilies);
  if (only.empty() || std::string("vertical table").find(only) != std::string::npos)
    evaluateVerticalTablePages(readers, variants, verbose);
  if (scans) evaluateSoundMarkPages(readers, fontFamilies, quick, only, verbose);
  CloseAlloc();
  return 0;
}
