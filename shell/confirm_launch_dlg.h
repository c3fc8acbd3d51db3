#pragma once
// ConfirmLaunchDlg (dialog 10480 "外部プログラム起動確認ダイアログ"): the
// modeless confirmation that the viewer shows over a file it cannot show
// itself. The viewer fills in the file's line (fileKindText) and starts the
// outside program from the button (launchButton), which also closes the
// dialog. The main window makes it once, hidden.

#include <QDialog>

class ConfirmLaunchDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDialogId = 10480;

  explicit ConfirmLaunchDlg(QWidget* parent = nullptr);
};
