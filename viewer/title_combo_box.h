#pragma once
// TitleComboBox: the viewer tool bar's document and page lists. A title
// longer than the box is shown with "…" at its end instead of being cut
// through a character at the box's edge; the whole title is the box's tool
// tip, and the opened list is wide enough for the longest title.

#include <QComboBox>

class TitleComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit TitleComboBox(QWidget* parent = nullptr);

  // What the closed box shows of the current title.
  QString shownText() const;

  void showPopup() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect textRect() const;
};
