/*
 * Lays out one label and one launch button in a non-modal dialog; a click on the button ends it
 * with the accepted result.
 */
#include "shell/confirm_launch_dlg.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConfirmLaunchDlg::ConfirmLaunchDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlg%1").arg(kDialogId));
  setWindowTitle(QStringLiteral("外部プログラム起動確認ダイアログ"));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  // The sentence starts with a particle, so it needs a file name in front.
  auto* text = new QLabel(QStringLiteral("は、Viewerでは表示できないファイル形式です。"), this);
  text->setObjectName(QStringLiteral("fileKindText"));
  layout->addWidget(text);
  auto* launch = new QPushButton(QStringLiteral("外部プログラムを起動"), this);
  launch->setObjectName(QStringLiteral("launchButton"));
  connect(launch, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(launch);
  hide();
}
