/*
 * Two dialogs that collect text for their callers: file paths to import, and a comma-separated
 * list of file patterns. The import dialog overrides accept, so that a selection over the limit
 * keeps it open. The pattern dialog moves entries from a candidate list to a chosen list and
 * writes its result on OK; a cancel leaves the result as SetResult last put it. SetResult and
 * accept use the same comma format, so a result can be fed back in for further editing.
 */
#include "dialogs/import_dialogs.h"

#include "dialogs/file_dialogs.h"

#include "platform/paths.h"
#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

// ------------------------------------------------------------------ CDlgImport

CDlgImport::CDlgImport(QWidget* parent, int allowed) : QFileDialog(parent), allowed_(allowed) {
  setObjectName(QStringLiteral("CDlgImport"));
  setWindowTitle(QStringLiteral("ファイルのインポート"));
  setFileMode(QFileDialog::ExistingFiles);
  setAcceptMode(QFileDialog::AcceptOpen);
  // Our own dialog, so that the selection check runs before it closes.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setNameFilters(Filters());
  // The start folder is looked up under the same purpose that accept stores it under, so the two
  // must stay paired.
  setDirectory(StartFolder(FileDialogPurpose::Import));
  FitFileDialog(*this);
}

QStringList CDlgImport::Filters() {
  return {QStringLiteral("全て (*)"),
          QStringLiteral("画像のみ (*.bmp *.dib *.tif *.tiff *.jpg *.jpeg *.png *.gif *.pcx *.ras)"),
          QStringLiteral("テキスト (*.txt)"),
          QStringLiteral("Word (*.doc)"),
          QStringLiteral("Excel (*.xls)"),
          QStringLiteral("一太郎 (*.jsw *.jaw *.jbw *.jfw *.jtd)")};
}

bool CDlgImport::CheckSelection(const QStringList& files) const {
  // A single file is always allowed: the folder's own check refuses it
  // when it does not fit.
  const int count = files.size() > 1 ? static_cast<int>(files.size()) : 0;
  // With 3 allowed, three files pass and four are refused. One file counts as 0, so it passes even
  // when 0 are allowed.
  if (count <= allowed_) return true;
  char text[256];
  std::snprintf(text, sizeof text,
                "インポートできるファイル数を超えています。\nこのフォルダにインポートできるファイル数は %d件です。",
                allowed_);
  platform::messageBox(text, platform::Buttons::Ok, platform::Icon::Warning, "インポート");
  return false;
}

// The folder is remembered after the check, so a refused selection does not change where the next
// import starts.
void CDlgImport::accept() {
  if (!CheckSelection(selectedFiles())) return;
  RememberFolder(FileDialogPurpose::Import, directory().absolutePath());
  QFileDialog::accept();
}

// ------------------------------------------------------------------ ExtensionFilterDlg

const std::vector<ExtensionFilterDlg::Pattern>& ExtensionFilterDlg::PatternTable() {
  // Rows are addressed by index, so their order matters. The last three repeat rows 3 to 5 on
  // purpose: a first and last row can then pick out the text documents as one unbroken range.
  static const std::vector<Pattern> kTable = {
      {"ビットマップ (*.bmp)", "*.bmp"},
      {"TIFF (*.tif)", "*.tif"},
      {"JPEG (*.jpg)", "*.jpg"},
      {"テキスト (*.txt)", "*.txt"},
      {"Word (*.doc)", "*.doc"},
      {"Excel (*.xls)", "*.xls"},
      {"一太郎 (*.jsw, *.jaw, *.jbw, *.jfw, *.jtd)", "*.jsw, *.jaw, *.jbw, *.jfw, *.jtd"},
      {"HTML (*.html, *.htm, *.mht, *.mhtml, *.eml)", "*.html, *.htm, *.mht, *.mhtml, *.eml"},
      {"テキスト (*.txt)", "*.txt"},
      {"Word (*.doc)", "*.doc"},
      {"Excel (*.xls)", "*.xls"},
  };
  return kTable;
}

ExtensionFilterDlg::ExtensionFilterDlg(QWidget* parent, int mode, int firstRow, int lastRow)
    : QDialog(parent), mode_(mode) {
  setObjectName(QStringLiteral("dlg10110"));
  setWindowTitle(QStringLiteral("拡張子の指定"));
  candidates_ = new QListWidget(this);
  candidates_->setObjectName(QStringLiteral("candidates"));
  chosen_ = new QListWidget(this);
  chosen_->setObjectName(QStringLiteral("chosen"));
  add_ = new QPushButton(QStringLiteral("追加"), this);
  add_->setObjectName(QStringLiteral("add"));
  delete_ = new QPushButton(QStringLiteral("削除"), this);
  delete_->setObjectName(QStringLiteral("delete"));
  delete_->setEnabled(false);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(add_);
  buttons->addWidget(delete_);
  buttons->addStretch();
  auto* lists = new QHBoxLayout;
  lists->addWidget(candidates_);
  lists->addLayout(buttons);
  auto* right = new QVBoxLayout;
  right->addWidget(new QLabel(QStringLiteral("検索する拡張子"), this));
  right->addWidget(chosen_);
  lists->addLayout(right);
  auto* okRow = new QHBoxLayout;
  okRow->addStretch();
  okRow->addWidget(ok);
  okRow->addWidget(cancel);
  auto* all = new QVBoxLayout(this);
  all->addLayout(lists);
  all->addLayout(okRow);
  // In the other modes the candidate list starts empty, and the caller fills it through
  // candidates().
  if (mode_ == 1) {
    const auto& table = PatternTable();
    // Both ends are clamped to the table, so a range that is too wide is cut and a reversed one
    // gives no rows. The defaults 0 and 8 show rows 0 to 7.
    lastRow = std::min(lastRow, static_cast<int>(table.size()));
    for (int i = std::max(0, firstRow); i < lastRow; ++i) {
      auto* row = new QListWidgetItem(QString::fromUtf8(table[static_cast<std::size_t>(i)].label), candidates_);
      // The table index travels with the item, because the label shown differs from the pattern to
      // be added.
      row->setData(Qt::UserRole, i);
    }
  }
  connect(add_, &QPushButton::clicked, this, &ExtensionFilterDlg::OnAdd);
  connect(delete_, &QPushButton::clicked, this, &ExtensionFilterDlg::OnDelete);
  // The lambda drops the clicked item, as OnAdd works from the current one.
  connect(candidates_, &QListWidget::itemDoubleClicked, this, [this] { OnAdd(); });
  connect(chosen_, &QListWidget::currentRowChanged, this,
          [this](int row) { delete_->setEnabled(row >= 0 && chosen_->count() > 0); });
  connect(ok, &QPushButton::clicked, this, &ExtensionFilterDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &ExtensionFilterDlg::reject);
}

void ExtensionFilterDlg::SetResult(const QString& text) {
  result_ = text;
  fillChosen();
}

void ExtensionFilterDlg::fillChosen() {
  chosen_->clear();
  // Empty parts and blanks around a pattern are dropped, so "*.bmp, ,*.tif" gives two rows.
  for (const QString& part : result_.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString pattern = part.trimmed();
    if (!pattern.isEmpty()) chosen_->addItem(pattern);
  }
  // A refilled list has no current row, so there is nothing to delete yet.
  delete_->setEnabled(false);
}

// Duplicates are not filtered: adding the same candidate twice gives two rows.
void ExtensionFilterDlg::OnAdd() {
  QListWidgetItem* candidate = candidates_->currentItem();
  if (!candidate) return;
  QString pattern = candidate->text();
  if (mode_ == 1) {
    const int index = candidate->data(Qt::UserRole).toInt();
    const auto& table = PatternTable();
    if (index < 0 || index >= static_cast<int>(table.size())) return;
    // One row may hold several patterns. Row 6 adds its five as a single entry, which is deleted
    // as a whole; after OK and a new SetResult they come back as five separate entries.
    pattern = QString::fromUtf8(table[static_cast<std::size_t>(index)].pattern);
  }
  chosen_->addItem(pattern);
  chosen_->setCurrentRow(chosen_->count() - 1);
  delete_->setEnabled(true);
}

void ExtensionFilterDlg::OnDelete() {
  const int row = chosen_->currentRow();
  if (row < 0) return;
  // takeItem hands the item over to the caller, so it has to be deleted here.
  delete chosen_->takeItem(row);
  if (chosen_->count() == 0) {
    delete_->setEnabled(false);
    return;
  }
  // The entry that moved up into the gap is selected, or the new last one: deleting row 2 of three
  // selects row 1. Repeated clicks can thus empty the list.
  chosen_->setCurrentRow(std::min(row, chosen_->count() - 1));
  delete_->setEnabled(true);
}

void ExtensionFilterDlg::accept() {
  QStringList patterns;
  for (int i = 0; i < chosen_->count(); ++i) patterns << chosen_->item(i)->text();
  // The comma is what fillChosen splits at, and the blank after it is trimmed there. An empty list
  // gives an empty result.
  result_ = patterns.join(QStringLiteral(", "));
  QDialog::accept();
}
