/*
 * Builds the whole dialog in its constructor as one column of picture, version line and OK button,
 * all owned through Qt's parent chain.
 */
#include "shell/about_dlg.h"

#include "shell/splash_window.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kPictureWidthPx = 320;
}  // namespace

AboutDlg::AboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlg%1").arg(kDialogId));
  setWindowTitle(QStringLiteral("ブリンデル3のバージョン情報"));
  auto* layout = new QVBoxLayout(this);
  auto* picture = new QLabel(this);
  // Only the width is fixed; the height follows the picture's proportions.
  picture->setPixmap(DrawSplashPicture().scaledToWidth(kPictureWidthPx, Qt::SmoothTransformation));
  layout->addWidget(picture);
  layout->addWidget(new QLabel(QStringLiteral("ブリンデル  バージョン 3.0"), this));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  // The button box merely emits accepted, so this connection closes the dialog.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}
