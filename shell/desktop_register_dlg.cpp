/*
 * Edits a working copy of the registered desktops in a list widget. The first show copies
 * `desktops` into the list, adding and deleting touch only the widgets, and accept copies the rows
 * back, so a cancelled dialog leaves `desktops` as it was. A path from the edit field or the
 * folder chooser joins the list only after Refusal has found no objection, which involves the
 * text, the disk, the drive probe and the present rows. The owner therefore sets `desktops` before
 * the first show.
 */
#include "shell/desktop_register_dlg.h"

#include "platform/control_name.h"
#include "dialogs/file_dialogs.h"

#include "catalogue/file_utilities.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kListId = 10021;
constexpr int kEditId = 10022;
constexpr int kAddId = 10023;
constexpr int kDeleteId = 10024;
constexpr int kBrowseId = 10025;

using platform::controlName;

void tell(const char* text) { platform::messageBox(text, platform::Buttons::Ok, platform::Icon::Warning); }

// The folder a desktop text names: without its trailing "/" (the root stays "/").
QString withoutTrailingSlash(const QString& text) {
  return QString::fromStdString(platform::withoutTrailingSlash(text.toStdString()));
}

// The form two desktops are compared in: the real path of the folder, links
// and ".." resolved; empty when the folder cannot be reached.
QString normalised(const QString& text) {
  // A relative text would be resolved against the working directory, so it gets the empty form
  // instead. Without links, "/data/desk/" and "/data/x/../desk" both become "/data/desk".
  if (!text.startsWith(QLatin1Char('/'))) return {};
  return QFileInfo(withoutTrailingSlash(text)).canonicalFilePath();
}

QString defaultFolderChooser(QWidget* parent, const QString& title) {
  return ChooseFolder(parent, title, FileDialogPurpose::Desktop);
}

}  // namespace

DesktopRegisterDlg::DesktopRegisterDlg(QWidget* parent)
    : QDialog(parent), driveProbe_(ProbeDesktopDrive), folderChooser_(defaultFolderChooser) {
  setObjectName(QStringLiteral("dlg%1").arg(kDialogId));
  setWindowTitle(QStringLiteral("デスクトップの追加／削除"));

  list_ = new QListWidget(this);
  list_->setObjectName(controlName(kListId));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setMinimumSize(360, 170);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(controlName(kEditId));
  add_ = new QPushButton(QStringLiteral("追加"), this);
  add_->setObjectName(controlName(kAddId));
  delete_ = new QPushButton(QStringLiteral("削除"), this);
  delete_->setObjectName(controlName(kDeleteId));
  browse_ = new QPushButton(QStringLiteral("参照"), this);
  browse_->setObjectName(controlName(kBrowseId));
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("IDOK"));
  auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
  cancel->setObjectName(QStringLiteral("IDCANCEL"));
  // Enter in the path edit must not close the dialog.
  for (QPushButton* b : {add_, delete_, browse_, ok, cancel}) b->setAutoDefault(false);

  auto* grid = new QGridLayout(this);
  grid->addWidget(list_, 0, 0);
  auto* listButtons = new QVBoxLayout;
  listButtons->addWidget(delete_);
  listButtons->addStretch(1);
  grid->addLayout(listButtons, 0, 1);
  grid->addWidget(edit_, 1, 0);
  auto* editButtons = new QHBoxLayout;
  editButtons->addWidget(browse_);
  editButtons->addWidget(add_);
  grid->addLayout(editButtons, 1, 1);
  auto* closing = new QHBoxLayout;
  closing->addStretch(1);
  closing->addWidget(ok);
  closing->addWidget(cancel);
  grid->addLayout(closing, 2, 0, 1, 2);

  add_->setEnabled(false);
  delete_->setEnabled(false);
  // Only emptiness counts here: a text of blanks enables the button and is turned down later by
  // Refusal.
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) { add_->setEnabled(!text.isEmpty()); });
  connect(list_, &QListWidget::itemSelectionChanged, this,
          [this] { delete_->setEnabled(!list_->selectedItems().isEmpty()); });
  connect(add_, &QPushButton::clicked, this, &DesktopRegisterDlg::OnAdd);
  connect(delete_, &QPushButton::clicked, this, &DesktopRegisterDlg::OnDelete);
  connect(browse_, &QPushButton::clicked, this, &DesktopRegisterDlg::OnBrowse);
  connect(ok, &QPushButton::clicked, this, &DesktopRegisterDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &DesktopRegisterDlg::reject);
}

DesktopRegisterDlg::~DesktopRegisterDlg() = default;

void DesktopRegisterDlg::showEvent(QShowEvent* event) {
  // A dialog can be shown more than once; filling the list again would throw away the edits made
  // so far.
  if (!initialised_) OnInitDialog();
  QDialog::showEvent(event);
}

void DesktopRegisterDlg::OnInitDialog() {
  initialised_ = true;
  list_->clear();
  list_->addItems(desktops);
  edit_->setFocus();
}

void DesktopRegisterDlg::OnBrowse() {
  const QString chosen = folderChooser_(this, QStringLiteral("新しいデスクトップフォルダを選択してください。"));
  // Setting the text fires textChanged, which enables the add button; the folder is not checked
  // until OnAdd. A cancelled choice keeps the text already typed.
  if (!chosen.isEmpty()) edit_->setText(chosen);
}

void DesktopRegisterDlg::OnDelete() {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  if (selected.isEmpty()) {
    tell("削除出来ません。");
    return;
  }
  // takeItem hands the item over to the caller, so it must be deleted here. Only the row goes; the
  // folder on disk stays.
  delete list_->takeItem(list_->row(selected.front()));
  // Qt may pass the selection to a neighbouring row; clearing it makes the next deletion need a
  // new choice.
  list_->clearSelection();
  delete_->setEnabled(false);
}

void DesktopRegisterDlg::OnAdd() {
  const QString text = edit_->text();
  const QString refusal = Refusal(text);
  if (!refusal.isEmpty()) {
    // The temporary UTF-8 bytes live until the end of this statement, long enough for the modal
    // message.
    tell(refusal.toUtf8().constData());
    edit_->setFocus();
    return;
  }
  list_->addItem(text);
}

void DesktopRegisterDlg::accept() {
  if (list_->count() == 0) {
    tell("デスクトップが登録されていません。");
    return;
  }
  // Reached only with at least one row, so a refused OK leaves the owner's list untouched.
  desktops.clear();
  for (int i = 0; i < list_->count(); ++i) desktops.push_back(list_->item(i)->text());
  QDialog::accept();
}

// The first check that fails supplies the message. With ten rows, 10 >= 10 turns down any text,
// even one already listed.
QString DesktopRegisterDlg::Refusal(const QString& text) const {
  if (list_->count() >= kMaxDesktops) return QStringLiteral("これ以上登録できません。");
  // Trimming serves this test alone: " /data" passes it but fails the next one, because its first
  // character is a blank.
  if (text.trimmed().isEmpty()) return QStringLiteral("パスが入力されていません。");
  if (!text.startsWith(QLatin1Char('/'))) return QStringLiteral("フルパスで入力してください。");
  if (IsReservedForDocuments(text.toStdString()))
    return QStringLiteral("このディレクトリはデスクトップとして登録できません。");
  const QString folder = withoutTrailingSlash(text);
  const QFileInfo info(folder);
  if (!info.exists()) return QStringLiteral("パスが存在しません。");
  if (!info.isDir()) return QStringLiteral("ディレクトリではありません。");
  if (const QString refusal = DriveRefusal(folder); !refusal.isEmpty()) return refusal;
  // Compares the spelling only. With "/data/desk" listed, "/data/desk/" gets past this and is
  // caught by the real path below.
  if (IsListedAsTyped(text)) return QStringLiteral("すでに登録済みです。");
  const QString real = normalised(text);
  // Must come before the next check: unreachable rows also normalise to an empty string, so an
  // empty path would match them as duplicates.
  if (real.isEmpty()) return QStringLiteral("パスが無効です。");
  if (IsListedAsReal(real)) return QStringLiteral("すでに登録済みです。");
  return {};
}

// An empty result means the medium is acceptable. With a removable disk mounted at "/media/stick",
// that folder passes and "/media/stick/papers" is refused.
QString DesktopRegisterDlg::DriveRefusal(const QString& folder) const {
  const DesktopDrive drive = driveProbe_(folder.toStdString());
  switch (drive.kind) {
    case DriveKind::Fixed:
      return {};
    case DriveKind::Removable:
      // A medium is exchanged as a whole: only its root can be a desktop.
      if (QFileInfo(folder).canonicalFilePath() == QString::fromStdString(drive.mountRoot)) return {};
      return QStringLiteral("リムーバブルメディアは、ルートディレクトリのみ登録できます。");
    case DriveKind::ReadOnly:
    case DriveKind::Unknown:
      break;
  }
  return QStringLiteral("パスが無効です。");
}

bool DesktopRegisterDlg::IsListedAsTyped(const QString& text) const {
  for (int i = 0; i < list_->count(); ++i)
    if (list_->item(i)->text() == text) return true;
  return false;
}

// Resolves each row anew on every call, so a link changed since the row was added is followed to
// its present target.
bool DesktopRegisterDlg::IsListedAsReal(const QString& real) const {
  // An entry whose folder cannot be reached now is not compared.
  for (int i = 0; i < list_->count(); ++i)
    if (normalised(list_->item(i)->text()) == real) return true;
  return false;
}
