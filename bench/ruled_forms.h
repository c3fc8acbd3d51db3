#pragma once
// Road kinds of ruled tables of amounts and labels (bench/road_pages.h):
// a title, a header row and eight to thirteen rows, 6 to 8 mm high, of a label, a quantity,
// a unit price and an amount in a full grid of thin rules, skewed 1.5 to 3
// degrees as a sheet lies on a scanner; and the same table degraded as a
// scan or a fax gives it: rules of three to five pixels, broken by gaps of
// a few pixels, salt on the ink's edges and dust over the page (RoadKind::
// degraded), level and skewed a little. A skewed scan leaves a thin rule
// stepped, and the straightened copy leaves it wavy; a broken rule is
// pieces. Drawn in faces of a tuning group and, apart, a check group (its
// words, seeds and skews its own), both outside the set's usual faces.

#include "bench/digit_forms.h"
#include "bench/eval_fonts.h"
#include "bench/road_pages.h"
#include "tests/support/page_renderer.h"

#include <QRect>
#include <QString>

#include <string>
#include <vector>

namespace benchpages {

// Faces of the ruled tables: the tuning group, and the check group that no
// change is tuned on.
inline std::vector<QString> ruledTableFaces(bool check) {
  if (check)
    return {QStringLiteral("eval MMCedar"), QStringLiteral("eval Ume Gothic"), QStringLiteral("eval IPAex Mincho"),
            QStringLiteral("eval BIZ UDPMincho")};
  return {QStringLiteral("eval Hanazono Mincho A"), QStringLiteral("eval VL Gothic"),
          QStringLiteral("eval Oradano Mincho"), QStringLiteral("eval Sawarabi Mincho")};
}

// One rule of `thickness` pixels; a broken rule leaves a gap of 2 to 6
// pixels every 12 to 40 mm of its length.
inline void addRuleOfTable(testpages::PageBuilder& b, QRect along, bool horizontal, int thickness, bool broken,
                           DigitDraw& draw, int mm) {
  if (horizontal) along.setHeight(thickness);
  else along.setWidth(thickness);
  const int length = horizontal ? along.width() : along.height();
  int at = 0;
  while (at < length) {
    const int piece = broken ? std::min(draw.between(12, 40) * mm, length - at) : length - at;
    const QRect r = horizontal ? QRect(along.left() + at, along.top(), piece, thickness)
                               : QRect(along.left(), along.top() + at, thickness, piece);
    b.addRule(r, horizontal);
    at += piece + (broken ? draw.between(2, 6) : 0);
  }
}

inline void addRuledTable(testpages::PageBuilder& b, int mm, const RoadStyle& s, const DigitFormWords& w,
                          bool degraded) {
  DigitDraw draw(degraded ? 4 : 3, s);
  const double pt = 10.5;
  // Rows of 6 to 8 mm across 180 mm: at 2 degrees a rule climbs more than
  // a row over the table's width.
  const int rows = draw.between(8, 13), rowH = (6 + draw.between(0, 2)) * mm;
  const int left = 10 * mm, top = 28 * mm;
  const int edges[] = {0, 62 * mm, 82 * mm, 122 * mm, 180 * mm};
  const QString& title = w.titles[draw.between(0, 1)];
  addDigitCell(b, 12 * mm, 0, 10 * mm, title, 14, mm, s.face);
  const auto thickness = [&] { return degraded ? draw.between(3, 5) : draw.between(1, 2); };
  for (int r = 0; r <= rows + 1; ++r)
    addRuleOfTable(b, QRect(left, top + r * rowH, edges[4] + 2, 2), true, thickness(), degraded, draw, mm);
  for (const int x : edges)
    addRuleOfTable(b, QRect(left + x, top, 2, (rows + 1) * rowH + 2), false, thickness(), degraded, draw, mm);
  const int pad = 2 * mm, inset = rowH / 2 - static_cast<int>(pt * mm * 25 / 72) / 2;
  for (int c = 0; c < 4; ++c) addDigitCell(b, left + edges[c] + pad, 0, top + inset, w.header[c + 1], pt, mm, s.face);
  for (int r = 1; r <= rows; ++r) {
    const int quantity = draw.quantity();
    const long price = draw.price();
    const QString cells[] = {w.items[draw.between(0, 9)], QString::number(quantity), withDigitGroups(price),
                             withDigitGroups(quantity * price)};
    for (int c = 0; c < 4; ++c) {
      const bool number = c >= 1;
      addDigitCell(b, left + edges[c] + pad, number ? left + edges[c + 1] - pad : 0, top + r * rowH + inset,
                   cells[c], pt, mm, s.face);
    }
  }
}

inline void addRuledTableKinds(std::vector<RoadKind>& kinds, bool check) {
  const DigitFormWords words = digitFormWords(check);
  for (const bool degraded : {false, true}) {
    RoadKind k{degraded ? "road ruled table degraded" : "road ruled table skewed", 200, 200, false, false,
               [words, degraded](testpages::PageBuilder& b, int mm, const RoadStyle& s) {
                 addRuledTable(b, mm, s, words, degraded);
               }};
    if (degraded) k.skews = check ? std::vector<double>{0, -2.0} : std::vector<double>{0, 1.5};
    else k.skews = check ? std::vector<double>{-1.5, 2.5, -3.0} : std::vector<double>{2.0, -2.5, 3.0};
    k.faces = ruledTableFaces(check);
    k.degraded = degraded;
    k.steppedSkew = true;
    kinds.push_back(k);
  }
}

}  // namespace benchpages
