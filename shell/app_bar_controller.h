#pragma once
// AppBarController: the application bar of the main window. It owns the bar
// whose buttons are the registered applications (up to 14, kept in
// brindel.ini), adds the same applications as entries at the end of the
// Tools menu, shows an application's menu text as the hint while the pointer
// is on its button, and runs the registrations dialog.
//
//   SetApplications     the bar's buttons and the menu's entries
//   Build               the same from the registrations of brindel.ini
//   EditRegistrations   the registrations dialog, then Build
//   ShowHint            the hint of one application (or the default)
//
// Starting an application is not done here: a button asks for it by index
// (launchRequested) and the active pane prepares its documents and starts it.

#include "shell/app_bar.h"

#include <QAction>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class AppRegistrationDlg;
class QMenu;
class QToolBar;
class QWidget;

class AppBarController : public QObject {
  Q_OBJECT

 public:
  // Runs the registrations dialog modally; its result code.
  using RegistrationRunner = std::function<int(AppRegistrationDlg& dialog)>;

  // window parents the bar and the dialog; it outlives the controller.
  explicit AppBarController(QWidget& window);
  ~AppBarController() override;

  // The bar, a child of the window; the window places it.
  QToolBar* Bar() const { return bar_; }
  // The menu that takes an entry per application after its own (not owned).
  void SetToolsMenu(QMenu* menu);
  void SetRegistrationRunner(RegistrationRunner runner) { registrationRunner_ = std::move(runner); }

  // The first 14 become the buttons and the menu's entries; the rest are dropped.
  void SetApplications(std::vector<AppRegistration> applications);
  const std::vector<AppRegistration>& Applications() const { return applications_; }
  void Build();
  // The registrations dialog over brindel.ini; the bar is built again
  // after it closes, whatever its result.
  void EditRegistrations();
  // Announces the menu text of application `index` as the hint; an empty
  // hint (the window's default prompt) for -1 or an index without one.
  void ShowHint(int index);

 signals:
  // A button or menu entry of application `index`.
  void launchRequested(int index);
  // The text for the window's prompt pane; empty: the default prompt.
  void hintChanged(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  QToolBar* bar_ = nullptr;
  QPointer<QMenu> toolsMenu_;
  std::vector<QPointer<QAction>> menuEntries_;  // owned by the menu, taken out again at each build
  std::vector<AppRegistration> applications_;
  RegistrationRunner registrationRunner_;
};
