#pragma once
// Vertical prose in long columns, ragged at their feet, with blanks inside
// them, for the evaluations: the pieces of a column cut at a blank must be
// read in their column's place.

#include <QString>

#include <iterator>

namespace benchpages {

// Long columns of prose with blanks in them, ragged at their feet: a blank
// cell after a 、, and the one column that runs to the last cell, its last
// character alone there below a blank run.  The blanks belong to the column:
// its pieces are read in its place.
inline const QString kLongColumns[] = {
    QStringLiteral("春はあけぼの。やうやう白くなりゆく山ぎは、少しあかりて、紫だちたる雲の細くたなびきたる。夏は夜。"),
    QStringLiteral("月のころはさらなり、　やみもなほ、蛍の多く飛びちがひたる。また、ただ一つ二つなど、ほのかに"),
    QStringLiteral("うち光りて行くもをかし。雨など降るもをかし。秋は夕暮れ。夕日のさして山の端いと近うなりたるに、　"),
    QStringLiteral("烏の寝どころへ行くとて、三つ四つ、二つ三つなど、飛びいそぐさへあはれなり。まいて雁などの、　　　こ"),
    QStringLiteral("つらねたるが、　いと小さく見ゆるは、いとをかし。日入りはてて、風の音、虫の音など、はたいふべき"),
    QStringLiteral("にあらず。冬はつとめて。雪の降りたるはいふべきにもあらず、　霜のいと白きも、またさらでもいと寒"),
};

// The columns of kLongColumns, starting at `first`, each filled with blank
// cells to `length` characters (the lone character stays at the foot).
inline QString longColumnText(int first, int length) {
  QString text;
  const int count = static_cast<int>(std::size(kLongColumns));
  for (int c = 0; c < count; ++c) {
    QString column = kLongColumns[(first + c) % count];
    const QChar last = column.back();
    const bool lone = column.size() >= 2 && column.at(column.size() - 2) == QChar(0x3000) && last != QChar(0x3000);
    if (lone) column.chop(1);
    while (column.size() < length - (lone ? 1 : 0)) column.append(QChar(0x3000));
    if (lone) column.append(last);
    text += column.left(length);
  }
  return text;
}

}  // namespace benchpages
