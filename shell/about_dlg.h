#pragma once
// AboutDlg (dialog 10532 "ブリンデル3のバージョン情報"): the splash picture
// and the program's version, closed with OK.

#include <QDialog>

class AboutDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 10532;

  explicit AboutDlg(QWidget* parent = nullptr);
};
