#pragma once
// What the views ask of the program's frame: its settings block, its bars and
// status panes, the commands' actions and handlers, the pump of waiting work
// and the viewer's face. The views hold the frame through this alone, so they
// compile without the frame's parts (its controllers, dialogs and pumps).

#include "document/app_registration.h"
#include "document/kankyo_settings.h"
#include "frame/viewer_face.h"

#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QDialog;
class QMainWindow;
class QMenu;
class QObject;
class QString;
class QToolBar;
class QWidget;

class FrameServices {
 public:
  static constexpr int kMaxRegisteredApplications = ::kMaxRegisteredApplications;

  // The frame of the window a widget sits in, also when that window is a
  // dialog the frame owns; null outside the frame (a window of its own, a
  // test's bare widget).
  static FrameServices* Of(QWidget* widget);

  // The frame's window: the owner of the views' dialogs.
  virtual QMainWindow* Window() = 0;
  virtual KankyoSettings& Settings() = 0;
  virtual const std::vector<AppRegistration>& RegisteredApplications() const = 0;

  virtual QToolBar* GetMainToolBar() const = 0;
  virtual QToolBar* GetApplicationBar() const = 0;
  virtual QToolBar* GetDesktopBar() const = 0;
  virtual QComboBox* DesktopCombo() const = 0;
  virtual QToolBar* GetViewerToolBar() const = 0;
  virtual QToolBar* GetImageToolBar() const = 0;
  virtual void SetStatusPaneText(int paneId, const QString& text) = 0;
  virtual void ShowDocumentCount(int count) = 0;
  virtual void ShowApplicationHint(int index) = 0;

  virtual QAction* Action(int commandId) const = 0;
  virtual void SetCommandHandler(int commandId, std::function<void()> handler) = 0;
  virtual void RunCommand(int commandId) = 0;
  virtual void RunPendingWork() = 0;

  // The central widget slot: the browser view.
  virtual void SetView(QWidget* view) = 0;
  virtual void OpenViewer(const ViewerRequest& request) = 0;
  virtual bool CloseViewer(bool offerCancel) = 0;
  virtual void SetBrowserReturn(std::function<bool()> viewerShown, std::function<int(bool offerCancel)> toBrowser) = 0;
  virtual void ShowViewerMenus(bool viewer) = 0;
  // How the frame learns that the pointer is in the middle of a gesture on
  // the browser (tiles dragged, a band drawn): requests wait for its end.
  virtual void SetGestureProbe(std::function<bool()> underway) = 0;
  // An action for a command of the viewer's menus and bars (made once).
  virtual QAction* AddCommand(int commandId, const QString& text) = 0;
  // A menu of the viewer's face; hidden until the viewer's menus are shown.
  virtual void AddViewerMenu(QMenu* menu) = 0;
  // The hidden modeless confirmation before an outside program is started
  // for a file the viewer cannot show.
  virtual QDialog* ConfirmLaunchDialog() const = 0;

  virtual int SearchHitMax() const = 0;
  virtual void SetSearchHitMax(int count) = 0;
  virtual int FirstRun() const = 0;
  virtual void SetFirstRun(int value) = 0;

  // Calls `handler` while `context` lives: after the settings block changed,
  // and when a registered application is to be started for the selection.
  virtual void OnSettingsApplied(QObject* context, std::function<void()> handler) = 0;
  virtual void OnApplicationLaunchRequested(QObject* context, std::function<void(int index)> handler) = 0;

 protected:
  ~FrameServices() = default;
};
