/*
 * Paints the closed box itself so that a long title is shortened rather than clipped: paintEvent
 * draws the frame, then a label whose text shownText has cut to the width that textRect asks of
 * the style.
 */
#include "viewer/title_combo_box.h"

#include <QAbstractItemView>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

TitleComboBox::TitleComboBox(QWidget* parent) : QComboBox(parent) {
  connect(this, &QComboBox::currentTextChanged, this, [this](const QString& text) { setToolTip(text); });
}

QRect TitleComboBox::textRect() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  // The style draws the label one pixel in from each side of the edit field.
  return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).adjusted(1, 0, -1, 0);
}

QString TitleComboBox::shownText() const {
  // In a very narrow box the one-pixel margins can make the width negative, so it is held at 0 or
  // above.
  return fontMetrics().elidedText(currentText(), Qt::ElideRight, std::max(0, textRect().width()));
}

void TitleComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  // Only the painted copy is shortened; currentText() keeps the whole title.
  option.currentText = shownText();
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void TitleComboBox::showPopup() {
  int widest = 0;
  for (int i = 0; i < count(); ++i) widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
  // Room for the item's margins and a scroll bar.
  view()->setMinimumWidth(widest + 2 * style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  QComboBox::showPopup();
}
