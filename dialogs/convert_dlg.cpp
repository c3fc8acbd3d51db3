/*
 * Lets the user pick a format, a colour depth and a compression from lists that ImageFormatChoices
 * fills and reads. The public numbers carry the presets in and the choices out: OnInitDialog
 * selects them in the lists, a format change refills the two dependent lists, and accept writes
 * the selection back. Cancel leaves the numbers as they were.
 */
#include "dialogs/convert_dlg.h"

#include "dialogs/image_format_lists.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

ConvertDlg::ConvertDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlg%1").arg(kDialogId));
  setWindowTitle(QStringLiteral("ファイルコンバート"));
  auto* grid = new QGridLayout(this);
  format_ = new QComboBox(this);
  format_->setObjectName(QStringLiteral("formatList"));
  colour_ = new QComboBox(this);
  colour_->setObjectName(QStringLiteral("colourList"));
  compression_ = new QComboBox(this);
  compression_->setObjectName(QStringLiteral("compressionList"));
  // The conversion renames the file to the new format's extension (a file
  // of one format under another's extension is what this dialog must never
  // leave behind), so the note says that instead of asking the user to
  // rename by hand.
  note_ = new QLabel(QStringLiteral("拡張子は変換後の形式に合わせて変更します。"), this);
  note_->setObjectName(QStringLiteral("noteLabel"));
  grid->addWidget(new QLabel(QStringLiteral("ファイル形式"), this), 0, 0);
  grid->addWidget(format_, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("色数"), this), 1, 0);
  grid->addWidget(colour_, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("圧縮率"), this), 2, 0);
  grid->addWidget(compression_, 2, 1);
  grid->addWidget(note_, 3, 0, 1, 2);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
  grid->addWidget(buttons, 4, 0, 1, 2);
  connect(buttons, &QDialogButtonBox::accepted, this, &ConvertDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &ConvertDlg::reject);
  choices_ = std::make_unique<ImageFormatChoices>(format_, colour_, compression_);
  // Filled before the signal is connected, so this sets off no refill.
  choices_->FillFormats(imageformat::ConvertFormatCodes());
  connect(format_, &QComboBox::currentIndexChanged, this, [this] {
    if (!initialising_) choices_->RefillForFormat();
  });
}

// Defined here, where ImageFormatChoices is a complete type, as the unique_ptr needs to delete it.
ConvertDlg::~ConvertDlg() = default;

void ConvertDlg::OnInitDialog() {
  // Holds back the refill on the index change; the explicit call below does it once, also when the
  // preset is already the current entry and no signal comes.
  initialising_ = true;
  ImageFormatChoices::SelectData(format_, formatCode);
  choices_->RefillForFormat();
  // Comes after the refill, which would otherwise replace the lists under these selections.
  if (formatCode != 0) {
    ImageFormatChoices::SelectData(colour_, colourBits);
    ImageFormatChoices::SelectData(compression_, quality);
  }
  initialising_ = false;
}

void ConvertDlg::accept() {
  formatCode = choices_->FormatCode();
  colourBits = choices_->ColourBits();
  quality = choices_->Quality();
  QDialog::accept();
}
