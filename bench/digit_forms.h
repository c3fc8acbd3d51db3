#pragma once
// Road kinds of forms that are mostly numbers, drawn from random values
// (bench/road_pages.h): an invoice (a date, the amount billed, a ruled table
// of items with quantities of one and two digits, unit prices and amounts in
// digit groups, the subtotal, tax and total, the total closed by a dash as
// "¥1,500-"), and a form of dates, counts, amounts and slip numbers beside
// their labels, on underlines or unruled. Each page draws its own values,
// so a misread digit (5 as 3, 33 as うう) shows in the figures and not only
// in one fixed string. The faces are the set's own and the faces of
// digitFonts() (digitCheckFonts() for the check set, whose words, seeds and
// skews are its own too).

#include "bench/eval_fonts.h"
#include "bench/road_pages.h"
#include "tests/support/page_renderer.h"

#include <QRect>
#include <QString>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace benchpages {

struct DigitFormWords {
  const QString* titles;   // 2
  const QString* header;   // 5: number, item, quantity, unit price, amount
  const QString* items;    // 10
  const QString* totals;   // 3: subtotal, tax, total
  const QString* billed;   // 1
  const QString* labels;   // 8: 3 dates, 2 counts, an amount, a slip number, a name
  const QString* names;    // 4
};

inline const QString kDigitTitles[] = {QStringLiteral("御請求書"), QStringLiteral("納品書")};
inline const QString kDigitHeader[] = {QStringLiteral("No."), QStringLiteral("品名"), QStringLiteral("数量"),
                                       QStringLiteral("単価"), QStringLiteral("金額")};
inline const QString kDigitItems[] = {QStringLiteral("用紙"),       QStringLiteral("封筒"),   QStringLiteral("印刷代"),
                                      QStringLiteral("配送料"),     QStringLiteral("保守点検"), QStringLiteral("ボールペン"),
                                      QStringLiteral("クリアファイル"), QStringLiteral("トナー"), QStringLiteral("名刺印刷"),
                                      QStringLiteral("梱包材")};
inline const QString kDigitTotals[] = {QStringLiteral("小計"), QStringLiteral("消費税"), QStringLiteral("合計")};
inline const QString kDigitBilled[] = {QStringLiteral("ご請求金額")};
inline const QString kDigitLabels[] = {QStringLiteral("発行日"),   QStringLiteral("納品日"),   QStringLiteral("支払期限"),
                                       QStringLiteral("数量"),     QStringLiteral("点数"),     QStringLiteral("請求金額"),
                                       QStringLiteral("伝票番号"), QStringLiteral("担当者")};
inline const QString kDigitNames[] = {QStringLiteral("山本"), QStringLiteral("高橋"), QStringLiteral("中村"),
                                      QStringLiteral("小林")};

// The check set's words: never drawn on a tuning page.
inline const QString kCheckDigitTitles[] = {QStringLiteral("見積書"), QStringLiteral("請求明細書")};
inline const QString kCheckDigitHeader[] = {QStringLiteral("番号"), QStringLiteral("品目"), QStringLiteral("個数"),
                                            QStringLiteral("単価"), QStringLiteral("金額")};
inline const QString kCheckDigitItems[] = {QStringLiteral("会議室使用料"), QStringLiteral("交通費"), QStringLiteral("コピー用紙"),
                                           QStringLiteral("ラベル"),       QStringLiteral("電池"),   QStringLiteral("設置作業"),
                                           QStringLiteral("出張費"),       QStringLiteral("ケーブル"), QStringLiteral("ノート"),
                                           QStringLiteral("消耗品")};
inline const QString kCheckDigitTotals[] = {QStringLiteral("税抜合計"), QStringLiteral("消費税額"), QStringLiteral("総合計")};
inline const QString kCheckDigitBilled[] = {QStringLiteral("お見積金額")};
inline const QString kCheckDigitLabels[] = {QStringLiteral("受付日"),   QStringLiteral("発送日"), QStringLiteral("有効期限"),
                                            QStringLiteral("個数"),     QStringLiteral("件数"),   QStringLiteral("合計金額"),
                                            QStringLiteral("注文番号"), QStringLiteral("氏名")};
inline const QString kCheckDigitNames[] = {QStringLiteral("佐々木"), QStringLiteral("伊藤"), QStringLiteral("渡辺"),
                                           QStringLiteral("加藤")};

inline DigitFormWords digitFormWords(bool check) {
  return check ? DigitFormWords{kCheckDigitTitles, kCheckDigitHeader, kCheckDigitItems, kCheckDigitTotals,
                                kCheckDigitBilled, kCheckDigitLabels, kCheckDigitNames}
               : DigitFormWords{kDigitTitles, kDigitHeader, kDigitItems, kDigitTotals, kDigitBilled, kDigitLabels,
                                kDigitNames};
}

// A number with its digit groups, as an invoice prints it.
inline QString withDigitGroups(long value) {
  const QString digits = QString::number(value);
  QString out;
  for (int i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += QLatin1Char(',');
    out += digits[i];
  }
  return out;
}

// The values of one page: drawn from the face, the variant and the kind, so
// every page has its own and the check set's (variants from 2) are never a
// tuning page's.
class DigitDraw {
 public:
  DigitDraw(int kind, const RoadStyle& s) {
    std::seed_seq seed{kind, s.faceIndex, s.variant, 1789};
    rng_.seed(seed);
  }
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  // One or two digits; two equal digits now and then (11, 33), as quantities are.
  int quantity() {
    const int k = between(0, 9);
    return k < 4 ? between(1, 9) : k < 6 ? 11 * between(1, 9) : between(10, 99);
  }
  // Round hundreds most often, then tens, then any price of three to five digits.
  long price() {
    const int k = between(0, 9);
    if (k < 4) return 100L * between(1, 999);
    if (k < 7) return 10L * between(10, 9999);
    return between(100, 99999);
  }
  // A date of the era or of the Western calendar.
  QString date() {
    const int month = between(1, 12), day = between(1, 28);
    if (between(0, 1) == 0) return QStringLiteral("令和%1年%2月%3日").arg(between(1, 9)).arg(month).arg(day);
    return QStringLiteral("%1年%2月%3日").arg(between(2019, 2027)).arg(month).arg(day);
  }

 private:
  std::mt19937 rng_;
};

// Pixels a line of `text` takes at most at `points` (an inch counted as 25
// mm): Latin letters, digits and signs 0.6 of a square (half in most
// faces, more in proportional ones), the rest a square.
inline int digitLineWidth(const QString& text, double points, int mm) {
  const double square = points * mm * 25 / 72;
  double width = 0;
  for (const QChar c : text) width += c.unicode() < 0x2000 ? square * 0.6 : square;
  return static_cast<int>(width);
}

// `text` in one shaped line whose character cells start `top` pixels down,
// from `left`, or ending at `right` when `right` is above 0.
inline void addDigitCell(testpages::PageBuilder& b, int left, int right, int top, const QString& text, double points,
                         int mm, const QString& face) {
  const int square = static_cast<int>(points * mm * 25 / 72);
  const int x = right > 0 ? right - digitLineWidth(text, points, mm) : left;
  b.addShapedLine({x, top + square * 88 / 100}, text, points, false, face);
}

inline void addDigitInvoice(testpages::PageBuilder& b, int mm, const RoadStyle& s, const DigitFormWords& w) {
  DigitDraw draw(1, s);
  const double pt = 10.5;
  const int rows = draw.between(6, 10), rowH = (9 + draw.between(0, 2)) * mm;
  const int left = 12 * mm, top = 48 * mm;
  const int edges[] = {0, 12 * mm, 70 * mm, 88 * mm, 123 * mm, 166 * mm};
  const QString& title = w.titles[draw.between(0, 1)];
  addDigitCell(b, 12 * mm, 0, 10 * mm, title, 16, mm, s.face);
  addDigitCell(b, 0, 178 * mm, 12 * mm, draw.date(), pt, mm, s.face);
  long subtotal = 0;
  std::vector<std::vector<QString>> cells;
  for (int r = 0; r < rows; ++r) {
    const int quantity = draw.quantity();
    const long price = draw.price();
    subtotal += quantity * price;
    cells.push_back({QString::number(r + 1), w.items[draw.between(0, 9)], QString::number(quantity),
                     withDigitGroups(price), withDigitGroups(quantity * price)});
  }
  const long tax = subtotal / 10, total = subtotal + tax;
  const QString closed = QStringLiteral("¥") + withDigitGroups(total) + QStringLiteral("-");
  addDigitCell(b, 12 * mm, 0, 30 * mm, w.billed[0] + QStringLiteral("　") + closed, 12, mm, s.face);
  const int lines = rows + 1 + 3;  // the header, the items, three totals
  for (int r = 0; r <= lines; ++r) b.addRule(QRect(left, top + r * rowH, edges[5] + 2, 2), true);
  for (const int x : edges) {
    // The totals span the first three columns.
    const bool spans = x == edges[1] || x == edges[2];
    b.addRule(QRect(left + x, top, 2, (spans ? rows + 1 : lines) * rowH + 2), false);
  }
  const int pad = 2 * mm, inset = rowH / 2 - static_cast<int>(pt * mm * 25 / 72) / 2;
  for (int c = 0; c < 5; ++c) addDigitCell(b, left + edges[c] + pad, 0, top + inset, w.header[c], pt, mm, s.face);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 5; ++c) {
      // Names from the left, numbers to the right of their cells.
      const bool number = c >= 2;
      addDigitCell(b, left + edges[c] + pad, number ? left + edges[c + 1] - pad : 0, top + (r + 1) * rowH + inset,
                   cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)], pt, mm, s.face);
    }
  const QString totals[] = {withDigitGroups(subtotal), withDigitGroups(tax), closed};
  for (int k = 0; k < 3; ++k) {
    const int y = top + (rows + 1 + k) * rowH + inset;
    addDigitCell(b, left + edges[3] + pad, 0, y, w.totals[k], pt, mm, s.face);
    addDigitCell(b, 0, left + edges[5] - pad, y, totals[k], pt, mm, s.face);
  }
}

inline void addDigitDatesForm(testpages::PageBuilder& b, int mm, const RoadStyle& s, const DigitFormWords& w,
                              bool underlined) {
  DigitDraw draw(2, s);
  const double pt = 10.5;
  const int pitch = (10 + draw.between(0, 2)) * mm, left = 20 * mm, top = 30 * mm;
  const int valueX = (60 + 10 * draw.between(0, 2)) * mm;
  addDigitCell(b, 20 * mm, 0, 12 * mm, w.titles[draw.between(0, 1)], 14, mm, s.face);
  for (int r = 0; r < 8; ++r) {
    const int y = top + r * pitch;
    const QString& label = w.labels[r];
    QString value;
    switch (r) {
      case 0: case 1: case 2: value = draw.date(); break;
      case 3: case 4: value = QString::number(draw.quantity()); break;
      case 5:
        value = draw.between(0, 1) == 0 ? QStringLiteral("¥") + withDigitGroups(draw.price() * draw.quantity()) +
                                              QStringLiteral("-")
                                        : withDigitGroups(draw.price() * draw.quantity()) + QStringLiteral("円");
        break;
      case 6: value = QString::number(draw.between(10000, 999999)); break;
      default: value = w.names[draw.between(0, 3)]; break;
    }
    addDigitCell(b, left, 0, y, label, pt, mm, s.face);
    if (underlined) b.addRule(QRect(valueX - mm, y + 6 * mm, 60 * mm, 2), true);
    addDigitCell(b, valueX, 0, y, value, pt, mm, s.face);
  }
}

// The invoice, and the form of dates and counts (unruled and on underlines),
// in the set's digit faces and its own faces (`faces`).
inline void addDigitFormKinds(std::vector<RoadKind>& kinds, bool check, const std::vector<QString>& faces) {
  const DigitFormWords words = digitFormWords(check);
  RoadKind invoice{"road digit invoice", 190, 210, false, false,
                   [words](testpages::PageBuilder& b, int mm, const RoadStyle& s) { addDigitInvoice(b, mm, s, words); },
                   check ? std::vector<double>{0, 1.2} : std::vector<double>{0, -1.0}};
  invoice.faces = faces;
  kinds.push_back(invoice);
  for (const bool underlined : {false, true}) {
    RoadKind dates{underlined ? "road digit dates and counts, underlined" : "road digit dates and counts", 160, 140,
                   false, false,
                   [words, underlined](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                     addDigitDatesForm(b, mm, s, words, underlined);
                   },
                   check ? std::vector<double>{-0.8} : std::vector<double>{0.8}};
    dates.faces = faces;
    kinds.push_back(dates);
  }
}

}  // namespace benchpages
