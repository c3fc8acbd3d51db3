/*
 * Carries annotation rectangles along when a page is turned. One function maps a single box from
 * the old page to the new canvas; the other reads an item's stored boxes, maps them in memory and
 * hands them back in one save. Nothing is saved unless the whole reading succeeded.
 */
#include "document/annotation_turn.h"

#include "catalogue/folder_database.h"

#include <QPointF>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <vector>

void TurnAnnotationBox(AnnBox& box, double degrees, const QSize& before, const QSize& after) {
  const double radians = degrees * M_PI / 180.0;
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  // A point p lands at R(p - old centre) + new centre.
  const QPointF from(before.width() / 2.0, before.height() / 2.0);
  const QPointF to(after.width() / 2.0, after.height() / 2.0);
  const auto turn = [&](QPointF p) {
    const QPointF d = p - from;
    return QPointF(d.x() * c - d.y() * s, d.x() * s + d.y() * c) + to;
  };
  const QRect r = QRect(QPoint(box.BoxLeft, box.BoxTop), QPoint(box.BoxRight, box.BoxBottom)).normalized();
  // Pixel edges, not pixel centres: a rectangle covers right + 1 and bottom + 1.
  const QPointF topLeft(r.left(), r.top());
  const QPointF bottomRight(r.right() + 1, r.bottom() + 1);
  QRect moved;
  // Rounded to hundredths of a degree, so 90.001 still takes the exact path; 0 and negative
  // quarter turns do too.
  if (std::llround(degrees * 100) % 9000 == 0) {
    const QPointF p = turn(topLeft);
    const QPointF q = turn(bottomRight);
    const QPoint one(static_cast<int>(std::lround(std::min(p.x(), q.x()))),
                     static_cast<int>(std::lround(std::min(p.y(), q.y()))));
    const QPoint two(static_cast<int>(std::lround(std::max(p.x(), q.x()))),
                     static_cast<int>(std::lround(std::max(p.y(), q.y()))));
    // Back to QRect's inclusive corners. A box 10,20 to 19,39 on a 100 x 200 page, turned 90
    // degrees onto 200 x 100, has its edges at 160,10 and 180,20 and so becomes 160,10 to 179,19.
    moved = QRect(one, two - QPoint(1, 1));
    if (box.AnnType == 3) {
      // The tip's corner: 1 upper left, 2 upper right, 3 lower left, 4 lower right.
      const int corner = box.AnnParam1;
      const QPointF tip(corner == 1 || corner == 3 ? r.left() : r.right() + 1,
                        corner == 1 || corner == 2 ? r.top() : r.bottom() + 1);
      const QPointF t = turn(tip);
      const QPointF centre = (QPointF(one) + QPointF(two)) / 2.0;
      // In the example above tip 1 moves from 10,20 to 180,10, right of and above the centre
      // 170,15, and becomes 2.
      box.AnnParam1 = t.y() < centre.y() ? (t.x() < centre.x() ? 1 : 2) : (t.x() < centre.x() ? 3 : 4);
    }
  } else {
    const QPointF centre = turn((topLeft + bottomRight) / 2.0);
    moved = QRect(QPoint(0, 0), r.size());
    moved.moveCenter(QPoint(static_cast<int>(std::lround(centre.x())), static_cast<int>(std::lround(centre.y()))));
    // The inner max keeps the upper bound from falling below 0, which std::clamp requires; a box
    // larger than the canvas starts at 0.
    moved.moveLeft(std::clamp(moved.left(), 0, std::max(0, after.width() - moved.width())));
    moved.moveTop(std::clamp(moved.top(), 0, std::max(0, after.height() - moved.height())));
  }
  box.BoxLeft = moved.left();
  box.BoxTop = moved.top();
  box.BoxRight = moved.right();
  box.BoxBottom = moved.bottom();
}

int TurnStoredAnnotations(FolderDatabase& db, int itemNo, double degrees, const QSize& before, const QSize& after) {
  std::vector<AnnBox> boxes;
  if (const int code = db.GetAnnBoxFirst(itemNo); code != 0) return code;
  for (;;) {
    AnnBox box;
    const int code = db.GetAnnBoxNext(box);
    if (code != 0) {
      db.GetAnnBoxPost();
      return code;
    }
    // A row with item number 0 marks the end of the reading, not a box.
    if (box.ItemNo == 0) break;
    boxes.push_back(box);
  }
  db.GetAnnBoxPost();
  if (boxes.empty()) return 0;
  for (AnnBox& box : boxes) TurnAnnotationBox(box, degrees, before, after);
  return db.SaveAnnBoxes(itemNo, boxes);
}
