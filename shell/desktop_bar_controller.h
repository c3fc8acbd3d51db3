#pragma once
// DesktopBarController: the desktops of the main window. It owns the desktop
// bar (the combo box of registered desktops, "追加／削除 ..." and
// "メディア入替"), keeps the list of desktops in the settings file, shows the
// folder tree of the current desktop in the window's view, and knows whether
// that desktop lies on a removable medium.
//
//   Restore          the stored desktops, the current one and its last folder
//   Save             the desktops, the current index and the open folder
//   AddRemove        the registration dialog; OK refills the combo box
//   SwitchToChosen   the desktop chosen in the combo box (or the default)
//   ExchangeMedium   closes the folder while the user changes the medium
//
// The window keeps the commands, the busy flag and the pump of pending
// work around these; this class only handles the desktops.

#include "shell/desktop_drive.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class CFD3Doc;
class DesktopRegisterDlg;
class QComboBox;
class QMainWindow;
class QPushButton;
class QSettings;
class QToolBar;

// The number of desktops the list keeps (the settings' DesktopHistory0..9).
inline constexpr int kDesktopHistorySize = 10;

class DesktopBarController : public QObject {
  Q_OBJECT

 public:
  // Runs the desktop registration dialog modally; its result code.
  using DialogRunner = std::function<int(DesktopRegisterDlg& dialog)>;

  // window parents the bar and the dialog and holds the view that shows the
  // folder tree; it outlives the controller.
  explicit DesktopBarController(QMainWindow& window);
  ~DesktopBarController() override;

  // The bar, a child of the window; the window places it.
  QToolBar* Bar() const { return bar_; }
  QComboBox* Combo() const { return combo_; }
  // The desktop shown (the combo box's current entry).
  QString CurrentDesktop() const;
  bool IsRemovableDesktop() const { return removable_; }

  // The document whose folder is closed and reopened around a switch (not owned).
  void SetDocument(CFD3Doc* document);
  // Tests put a medium of their own under a desktop, and answer the dialog.
  void SetDriveProbe(DriveProbe probe) { driveProbe_ = std::move(probe); }
  void SetDialogRunner(DialogRunner runner) { dialogRunner_ = std::move(runner); }

  // Fills the combo box from the settings (the sample desktop, stored at
  // once, when none is registered), selects the stored current desktop and
  // shows its tree; openFolder reopens the folder that was open last.
  void Restore(QSettings& profile, bool openFolder);
  void Save(QSettings& profile) const;
  // The folder the window shows; before one is shown, the stored one.
  QString OpenFolderPath() const;

  void AddRemove();
  // One that cannot be found gives way to the default desktop (the sample folder).
  void SwitchToChosen();
  // Does nothing unless the current desktop is on a removable medium.
  void ExchangeMedium();

 signals:
  // The bar's buttons: the window routes them as its commands.
  void addRemoveClicked();
  void mediaExchangeClicked();
  // Whether the current desktop is on a removable medium, after each check.
  void removableChanged(bool removable);

 private:
  void Refill(const QStringList& desktops);
  // The default desktop, made when missing and selected in the combo box.
  QString SelectDefaultDesktop();
  void NoteDrive(const QString& desktop);
  void ShowTree(const QString& desktop, const QString& folderPath, bool openFolder);
  // Closes the open folder and empties the panes, before another tree is shown.
  void ReleaseOpenFolder();

  QMainWindow& window_;
  QToolBar* bar_ = nullptr;
  QComboBox* combo_ = nullptr;
  QPushButton* mediaButton_ = nullptr;
  QPointer<CFD3Doc> document_;
  DriveProbe driveProbe_;
  DialogRunner dialogRunner_;
  bool removable_ = false;
  QString storedFolderPath_;  // kept for Save until the document opens a folder
};
