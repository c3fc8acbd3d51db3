#include "shell/desktop_bar_controller.h"

#include "catalogue/file_utilities.h"
#include "document/app_profile.h"
#include "document/fd3_doc.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "dialogs/command_ids.h"
#include "shell/desktop_register_dlg.h"
#include "frame/frame_view.h"
#include "shell/shell_log.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QToolBar>

#include <algorithm>

namespace {

// The sample desktop is where a new user files the first papers: made the
// user's alone, as the program folder is. One that is there already keeps
// its mode (a desktop shared with a group stays shared).
bool makeSampleDesktop(const QString& sample) {
  const std::string folder = platform::withoutTrailingSlash(sample.toStdString());
  if (QFileInfo(QString::fromStdString(folder)).isDir()) return true;
  return platform::makePrivateFolder(folder);
}

// What the settings keep for one desktop entry: the path with one trailing
// separator. Nothing is created on disk.
QString desktopHistoryValue(const QString& entry) {
  if (entry.isEmpty()) return {};
  return QString::fromStdString(platform::withTrailingSlash(platform::withoutTrailingSlash(entry.toStdString())));
}

// Desktop paths compare with one trailing separator.
QString asDesktopFolder(const QString& path) {
  return QString::fromStdString(platform::withTrailingSlash(path.toStdString()));
}

bool isFolder(const QString& path) {
  return !path.isEmpty() && QFileInfo(QString::fromStdString(platform::withoutTrailingSlash(path.toStdString()))).isDir();
}

void tellDesktopMissing() {
  platform::messageBox("パスを発見できませんでした。\nデスクトップをデフォルトに変更します。", platform::Buttons::Ok,
                       platform::Icon::Warning, "デスクトップの変更");
}

QString historyKey(int i) { return BrowserKey(QStringLiteral("DesktopHistory%1").arg(i)); }

}  // namespace

DesktopBarController::DesktopBarController(QMainWindow& window)
    : window_(window),
      driveProbe_(ProbeDesktopDrive),
      dialogRunner_([](DesktopRegisterDlg& dialog) { return dialog.exec(); }) {
  bar_ = new QToolBar(QStringLiteral("デスクトップ"), &window_);
  bar_->setObjectName(IdObjectName("bar", bar::kDesktopBar));
  auto* panel = new QWidget(bar_);
  panel->setObjectName(QStringLiteral("dlg10010"));
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(4, 2, 4, 2);
  row->addWidget(new QLabel(QStringLiteral("デスクトップ"), panel));
  combo_ = new QComboBox(panel);
  combo_->setObjectName(QStringLiteral("ctl10011"));
  combo_->setMinimumWidth(320);
  combo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  row->addWidget(combo_, 1);
  auto* addRemove = new QPushButton(QStringLiteral("追加／削除 ..."), panel);
  addRemove->setObjectName(QStringLiteral("ctl10012"));
  mediaButton_ = new QPushButton(QStringLiteral("メディア入替"), panel);
  mediaButton_->setObjectName(QStringLiteral("ctl10013"));
  mediaButton_->setEnabled(false);  // until the desktop is known to be on a removable medium
  row->addWidget(addRemove);
  row->addWidget(mediaButton_);
  connect(addRemove, &QPushButton::clicked, this, &DesktopBarController::addRemoveClicked);
  connect(mediaButton_, &QPushButton::clicked, this, &DesktopBarController::mediaExchangeClicked);
  // A choice of the user's, not a change made by the program.
  connect(combo_, &QComboBox::activated, this, [this] { SwitchToChosen(); });
  bar_->addWidget(panel);
}

DesktopBarController::~DesktopBarController() = default;

void DesktopBarController::SetDocument(CFD3Doc* document) { document_ = document; }

QString DesktopBarController::CurrentDesktop() const { return combo_->currentText(); }

void DesktopBarController::Restore(QSettings& profile, bool openFolder) {
  combo_->clear();
  for (int i = 0; i < kDesktopHistorySize; ++i) {
    const QString path = profile.value(historyKey(i)).toString();
    if (path.isEmpty()) break;
    combo_->addItem(desktopHistoryValue(path));
  }
  const QString sample = QString::fromStdString(GetSamplesFolder());
  if (combo_->count() == 0) {
    profile.setValue(historyKey(0), desktopHistoryValue(sample));
    combo_->addItem(desktopHistoryValue(sample));
  }
  const int index = profile.value(BrowserKey(QStringLiteral("CurrentDesktopIndex")), 0).toInt();
  combo_->setCurrentIndex(index >= 0 && index < combo_->count() ? index : 0);
  QString desktop = combo_->currentText();
  // The sample desktop is ours: a new user finds it ready to file into.
  if (asDesktopFolder(desktop) == sample && !makeSampleDesktop(sample))
    qCWarning(lcStartup) << "cannot create the sample desktop" << sample;
  storedFolderPath_ = profile.value(BrowserKey(QStringLiteral("CurrentFolderPath"))).toString();
  // A desktop removed or renamed since the last run would show an empty
  // tree with nowhere to file: as when it is chosen, the default steps in.
  if (!isFolder(desktop)) {
    tellDesktopMissing();
    desktop = SelectDefaultDesktop();
    openFolder = false;
  }
  NoteDrive(desktop);
  ShowTree(desktop, storedFolderPath_, openFolder);
}

void DesktopBarController::Save(QSettings& profile) const {
  for (int i = 0; i < kDesktopHistorySize; ++i)
    profile.setValue(historyKey(i), i < combo_->count() ? desktopHistoryValue(combo_->itemText(i)) : QString());
  profile.setValue(BrowserKey(QStringLiteral("CurrentDesktopIndex")), std::max(0, combo_->currentIndex()));
  profile.setValue(BrowserKey(QStringLiteral("CurrentFolderPath")), OpenFolderPath());
}

QString DesktopBarController::OpenFolderPath() const {
  // The folder the window shows, also one without a catalogue: the user
  // finds at the next start the folder left, not the last one that held
  // documents. Before a folder is shown the stored value is kept as it was.
  if (document_ && !document_->EntryList().GetFolderPath().empty())
    return QString::fromStdString(document_->EntryList().GetFolderPath());
  return storedFolderPath_;
}

void DesktopBarController::AddRemove() {
  DesktopRegisterDlg dialog(&window_);
  dialog.SetDriveProbe(driveProbe_);
  for (int i = 0; i < combo_->count(); ++i) dialog.desktops.push_back(combo_->itemText(i));
  if (dialogRunner_(dialog) == QDialog::Accepted) Refill(dialog.desktops);
}

void DesktopBarController::Refill(const QStringList& desktops) {
  const QString current = combo_->currentText();
  combo_->clear();
  // One spelling of each desktop: with one trailing separator.
  for (const QString& desktop : desktops) combo_->addItem(desktopHistoryValue(desktop));
  const int kept = combo_->findText(desktopHistoryValue(current));
  combo_->setCurrentIndex(std::max(kept, 0));
  // The tree must not go on showing a desktop that is no longer registered.
  if (kept < 0 && combo_->count() > 0) SwitchToChosen();
}

void DesktopBarController::SwitchToChosen() {
  QString desktop = combo_->currentText();
  ReleaseOpenFolder();
  if (!isFolder(desktop)) {
    tellDesktopMissing();
    desktop = SelectDefaultDesktop();
  }
  NoteDrive(desktop);
  ShowTree(desktop, {}, false);
}

QString DesktopBarController::SelectDefaultDesktop() {
  const QString sample = QString::fromStdString(GetSamplesFolder());
  if (!makeSampleDesktop(sample)) qCWarning(lcStartup) << "cannot create the sample desktop" << sample;
  int index = -1;
  for (int i = 0; i < combo_->count() && index < 0; ++i)
    if (asDesktopFolder(combo_->itemText(i)) == sample) index = i;
  if (index < 0 && combo_->count() < kDesktopHistorySize) {
    combo_->addItem(desktopHistoryValue(sample));
    index = combo_->count() - 1;
  } else if (index < 0) {
    // A full list: the default takes the place of the entry that was not found.
    index = std::max(combo_->currentIndex(), 0);
    combo_->setItemText(index, desktopHistoryValue(sample));
  }
  combo_->setCurrentIndex(index);
  return sample;
}

void DesktopBarController::NoteDrive(const QString& desktop) {
  // Media that cannot be told (unknown, read-only) leave the flag as it was.
  switch (driveProbe_(platform::withoutTrailingSlash(desktop.toStdString())).kind) {
    case DriveKind::Removable:
      removable_ = true;
      break;
    case DriveKind::Fixed:
      removable_ = false;
      break;
    case DriveKind::ReadOnly:
    case DriveKind::Unknown:
      break;
  }
  mediaButton_->setEnabled(removable_);
  emit removableChanged(removable_);
}

void DesktopBarController::ExchangeMedium() {
  if (!removable_) return;
  const QString reopen = OpenFolderPath();
  ReleaseOpenFolder();
  platform::messageBox("メディアの交換ができます。\n交換後、「ＯＫ」をクリックして下さい。", platform::Buttons::Ok,
                       platform::Icon::Information, "メディアの交換");
  ShowTree(combo_->currentText(), reopen, true);
}

void DesktopBarController::ShowTree(const QString& desktop, const QString& folderPath, bool openFolder) {
  auto* view = dynamic_cast<FrameView*>(window_.centralWidget());
  if (!view) return;
  view->BuildFolderTreeForDesktop(desktop.toStdString());
  // A folder that is gone since the last run is not opened (the document
  // would stop the start with a message about it); the desktop is instead.
  if (desktop.isEmpty() || !QDir(desktop).exists()) return;
  const bool folderThere = openFolder && !folderPath.isEmpty() && QDir(folderPath).exists();
  view->SelectFolderInTree(folderThere ? folderPath.toStdString() : desktop.toStdString());
}

void DesktopBarController::ReleaseOpenFolder() {
  if (!document_) return;
  document_->CloseFolderDatabase();
  document_->LoadFolder({}, 1);
}
