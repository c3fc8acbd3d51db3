#pragma once
// Vertical prose set as paragraphs, for pages whose columns end ragged.

#include <QChar>
#include <QString>
#include <QStringList>

namespace testpages {

// `text` set as paragraphs in columns of `chars` cells, at least `columns`
// columns: every paragraph starts a column with a blank cell (its indent)
// and its last column is filled with blank cells, so the columns end ragged
// where paragraphs end.  The paragraphs are the sentences of `text` (ending
// in 。) in turn, every third one of two sentences.
inline QString paragraphColumns(const QString& text, int chars, int columns) {
  const QStringList sentences = text.split(QChar(0x3002), Qt::SkipEmptyParts);
  QString out;
  if (sentences.isEmpty() || chars < 1) return out;
  for (int k = 0; out.size() < chars * columns; ++k) {
    QString paragraph = QString(QChar(0x3000)) + sentences[k % sentences.size()] + QChar(0x3002);
    if (k % 3 == 1) paragraph += sentences[(k + 1) % sentences.size()] + QChar(0x3002);
    while (paragraph.size() % chars != 0) paragraph += QChar(0x3000);
    out += paragraph;
  }
  return out;
}

}  // namespace testpages
