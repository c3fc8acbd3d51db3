#pragma once
// CMainFrame: the program's one top-level window. It owns the tool bars, the
// status bar, the settings block and the commands' actions, and wires the
// small parts that do the work; it places itself from the stored geometry,
// restores the last desktop and folder once it is shown, and saves its state
// when it closes.
//
//   OnCreate            builds everything, in order; false: the program ends
//   OnRestoreAfterStart the private restore message (desktops, schedule, pending work)
//   SaveState           writes all frame state
//   RunPendingWork      the request pump: scan, earlier-product import and list import
//   Scanning            the scan controller (scanner, scans, page registration)
//   Desktops            the desktop bar's controller (desktops, their list, media)
//   Applications        the application bar's controller (registered applications)
//   SetStatusPaneText, ShowDocumentCount, ShowApplicationHint   status bar
//   Action              the QAction of a command identifier
//
// The parts it owns and wires:
//   RequestPump         requests of other parts and instances, served once the
//                       window is free (WindowHold)
//   WindowDragWatch     a drag over the window (files from a file manager)
//   SettingsCommand     the settings sheet's round trip
//   TidyUpScheduler     the daily tidy-up: due at start, offered, run
//   HelpPages           the help and the home page in the desktop's browser (the
//                       help in a window of its own without one)
//   BuildFrameMenus     the browser's menus; AboutDlg, ConfirmLaunchDlg its dialogs
//   AppBarController, DesktopBarController, ScanController,
//   UpdateCheckController, IntakeController   as above and their commands
//
// The document, the browser view and the imaging control arrive later; the
// frame reaches them only through the seams below (see "Seams"). The frame
// observes the document for one thing: which keyboard shortcuts are in force
// (an open in-place editor suspends the browser's, so that Ctrl+N or Ctrl+C
// reach the editor).

#include "document/document_observer.h"
#include "document/fd3_doc.h"
#include "shell/app_bar_controller.h"
#include "shell/confirm_launch_dlg.h"
#include "shell/desktop_bar_controller.h"
#include "frame/frame_services.h"
#include "shell/help_pages.h"
#include "shell/intake_controller.h"
#include "document/kankyo_settings.h"
#include "shell/request_pump.h"
#include "shell/scan_controller.h"
#include "shell/settings_command.h"
#include "frame/viewer_face.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <map>

class JobInputGate;
class TidyUpScheduler;
class WindowDragWatch;
class UpdateCheckController;
class QComboBox;
class QLabel;
class QMenu;
class QToolBar;

class CMainFrame : public QMainWindow, public DocumentObserver, public FrameServices {
  Q_OBJECT

 public:
  using Request = RequestPump::Request;
  using DesktopDialogRunner = DesktopBarController::DialogRunner;
  using SettingsSheetRunner = SettingsCommand::SheetRunner;
  using AppRegistrationRunner = AppBarController::RegistrationRunner;
  using UrlOpener = HelpPages::UrlOpener;

  explicit CMainFrame(QWidget* parent = nullptr);
  ~CMainFrame() override;

  // Places the window from the stored geometry (before it is shown).
  void PreCreateWindow();
  bool OnCreate();

  QToolBar* GetMainToolBar() const override { return mainToolBar_; }
  QToolBar* GetApplicationBar() const override { return applications_->Bar(); }
  QToolBar* GetDesktopBar() const override { return desktops_->Bar(); }
  QToolBar* GetViewerToolBar() const override { return viewerToolBar_; }
  QToolBar* GetImageToolBar() const override { return imageToolBar_; }
  QComboBox* DesktopCombo() const override { return desktops_->Combo(); }
  QAction* Action(int commandId) const override;
  // The hidden modeless confirmation before an outside program is started
  // for a file the viewer cannot show.
  ConfirmLaunchDlg* ConfirmLaunchDialog() const override { return confirmLaunchDialog_; }

  // One registered application of the application bar (up to 14).
  using RegisteredApplication = AppRegistration;
  static constexpr int kMaxRegisteredApplications = ::kMaxRegisteredApplications;
  // The application bar: its buttons, the Tools menu's entries of the
  // applications and the registrations dialog.
  AppBarController& Applications() { return *applications_; }
  // The first 14 become the application bar's buttons and the Tools menu's
  // entries; the rest are dropped.
  void SetRegisteredApplications(std::vector<RegisteredApplication> applications) {
    applications_->SetApplications(std::move(applications));
  }
  const std::vector<RegisteredApplication>& RegisteredApplications() const override { return applications_->Applications(); }

  void SetStatusPaneText(int paneId, const QString& text) override;
  void ShowDocumentCount(int count) override;
  // The menu text of registered application `index` in the first pane; the
  // default prompt for -1 (or an index without an application).
  void ShowApplicationHint(int index) override;
  QString StatusPaneText(int paneId) const;

  QMainWindow* Window() override { return this; }
  KankyoSettings& Settings() override { return settings_; }
  int SearchHitMax() const override { return searchHitMax_; }
  void SetSearchHitMax(int count) override { searchHitMax_ = count; }
  int FirstRun() const override { return firstRun_; }
  void SetFirstRun(int value) override { firstRun_ = value; }
  const QString& CommandLine() const { return requests_->CommandLine(); }
  void SetCommandLine(const QString& commandLine) { requests_->SetCommandLine(commandLine); }
  // The migration of the earlier product and the list import that requests
  // of other programs start.
  IntakeController& Intake() { return *intake_; }
  // The desktops: the desktop bar, the registered desktops and the medium
  // of the current one.
  DesktopBarController& Desktops() { return *desktops_; }
  bool IsRemovableDesktop() const { return desktops_->IsRemovableDesktop(); }
  // Tests put a medium of their own under a desktop, and answer the dialog.
  void SetDriveProbe(DriveProbe probe) { desktops_->SetDriveProbe(std::move(probe)); }
  void SetDesktopDialogRunner(DesktopDialogRunner runner) { desktops_->SetDialogRunner(std::move(runner)); }
  void SetSettingsSheetRunner(SettingsSheetRunner runner) { settingsCommand_->SetSheetRunner(std::move(runner)); }
  void SetUrlOpener(UrlOpener opener) { help_->SetUrlOpener(std::move(opener)); }
  HelpPages& Help() { return *help_; }
  void SetAppRegistrationRunner(AppRegistrationRunner runner) { applications_->SetRegistrationRunner(std::move(runner)); }
  // The registrations dialog; then the bar and the Tools menu are rebuilt.
  void OnApplicationSettings();
  // Starts the update check (UpdateCheckController); what waited is served
  // once it finishes.
  void OnUpdateCheck();

  // The settings sheet over the settings block (SettingsCommand), then the
  // pump of what waited.
  void OnSettings();

  // The central widget slot: the browser view, once it exists.
  void SetView(QWidget* view) override;
  void SetDocument(CFD3Doc* document);
  CFD3Doc* Document() const { return document_; }
  // Binds the keys of one table to their commands and unbinds the others.
  void ApplyAccelerators(CFD3Doc::AcceleratorTable table);
  CFD3Doc::AcceleratorTable accelerators() const { return accelerators_; }

  // DocumentObserver
  void DocumentChanged(DocumentChanges changes) override;

  // FrameServices: the frame's signals, for the views that hold it through that alone.
  void OnSettingsApplied(QObject* context, std::function<void()> handler) override;
  void OnApplicationLaunchRequested(QObject* context, std::function<void(int index)> handler) override;

  // A handler for a command; the command's action is enabled with it.
  void SetCommandHandler(int commandId, std::function<void()> handler) override;
  void RunCommand(int commandId) override;

  // ---- the viewer face ----------------------------------------------------
  // The viewer (not owned); without one OpenViewer does nothing and the
  // questions answer true.
  void SetViewerFace(ViewerFace* face) { viewerFace_ = face; }
  void OpenViewer(const ViewerRequest& request) override;
  bool CloseViewer(bool offerCancel) override;
  bool QuerySaveDocument(bool offerCancel);
  // How the frame learns whether the viewer covers the browser, and how it
  // returns to the browser (0: back, 1: the viewer stays open).
  void SetBrowserReturn(std::function<bool()> viewerShown, std::function<int(bool offerCancel)> toBrowser) override;
  // An action for a command of the viewer's menus and bars (made once).
  QAction* AddCommand(int commandId, const QString& text) override;
  // A menu of the viewer's face; hidden until the viewer's menus are shown.
  void AddViewerMenu(QMenu* menu) override;
  // The browser's menus (false) or the viewer's (true) in the menu bar.
  void ShowViewerMenus(bool viewer) override;
  bool ViewerMenusShown() const { return viewerMenusShown_; }

  void SaveState();
  // The desktop session ends: false refuses (the viewer stays open),
  // otherwise the state is saved.
  bool QueryEndSession();
  // The pump of the requests that waited (RequestPump).
  void RunPendingWork() override;
  // The depth of the application's own loop (QThread::loopLevel while it
  // runs): a loop deeper than it is a box's, a dialog's, a menu's or a
  // drag's. 0 until the application's loop is known (tests serve at 0).
  void SetMainLoopLevel(int level) { mainLoopLevel_ = level; }
  // What keeps the window from serving a request now.
  RequestPump::Hold WindowHold() const;
  // A box, a dialog, a menu or a drag is open, or a progress display has
  // disabled the window.
  bool InsideModalOperation() const;
  void SetGestureProbe(std::function<bool()> underway) override;

  // ---- scanning -------------------------------------------------------------
  // The scanner, its driver and the pages of a scan; the scan command
  // (0x8044) and the scanner selection (0x8043) run through it.
  ScanController& Scanning() { return *scanning_; }

  // Brings the window to the front, restoring it when minimised.
  void ActivateFromOtherInstance();

  // ---- work that holds the document (JobTracker) --------------------------
  // While a job runs, the user's input for the window is dropped
  // (JobInputGate), commands posted or run meanwhile are refused, and a
  // close cancels the job and ends the program through end: the
  // application's end of session. Without one, the window closes once the
  // job has ended.
  void SetEndProgramDuringWork(std::function<void()> end) { endDuringWork_ = std::move(end); }

 signals:
  // A request message arrived (before the pump decides to run or wait).
  void requestReceived(CMainFrame::Request request, std::intptr_t wParam);
  // The pump runs the operation of a request.
  void pendingWorkServed(CMainFrame::Request request, const QString& commandLine);
  void restoredAfterStart();
  // The settings block changed (the sheet's OK, or its colour preview and
  // the undoing of it): the views take the new values.
  void settingsApplied();
  // A registered application's button or menu entry: the active pane
  // prepares its selected documents and starts the application.
  void applicationLaunchRequested(int index);

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void OnRestoreAfterStart();
  void OnScheduledTidyUp();
  void OnAppAbout();
  // The desktop commands, under the busy flag and followed by the pump.
  void OnDesktopAddRemove();
  void OnMediaExchange();

  bool CreateMainToolBar();
  bool CreateStatusBar();
  bool CreateViewerToolBar();
  bool CreateImageToolBar();
  void CreateMenus();
  void BindCommands();
  QAction* MakeAction(int commandId, const QString& text, const QString& prompt = {});
  void CreateTitleEditingKeys();

  // Seams: the steps that need the imaging control, the document or the
  // viewer. Each does what it can without them.
  bool ProbeImagingControl();
  void CloseDocumentFolder();
  bool ViewerShown() const;
  bool SwitchViewerToBrowser();
  void ServeRequest(Request request);
  void RunHotScan();
  void ImportFromEarlierProduct();
  void ImportFromRecognitionApp();
  void FileDropFolderLeftovers();
  void OnScan();
  void OnSelectScanner();
  void RunTidyUp();

  KankyoSettings settings_;
  int searchHitMax_ = 100;
  int firstRun_ = 1;

  QToolBar* mainToolBar_ = nullptr;
  QToolBar* viewerToolBar_ = nullptr;
  QToolBar* imageToolBar_ = nullptr;
  ConfirmLaunchDlg* confirmLaunchDialog_ = nullptr;
  QLabel* promptPane_ = nullptr;
  std::map<int, QLabel*> panes_;
  std::map<int, QAction*> actions_;
  std::map<int, std::function<void()>> handlers_;
  CFD3Doc::AcceleratorTable accelerators_ = CFD3Doc::AcceleratorTable::Browser;
  QPointer<CFD3Doc> document_;
  ViewerFace* viewerFace_ = nullptr;
  std::function<bool()> viewerShown_;
  std::function<int(bool)> toBrowser_;
  std::function<bool()> gestureUnderway_;
  int mainLoopLevel_ = 0;
  std::vector<QMenu*> viewerMenus_;
  bool viewerMenusShown_ = false;
  // Last, so that they go before the bars and settings they use.
  std::unique_ptr<HelpPages> help_;
  std::unique_ptr<AppBarController> applications_;
  std::unique_ptr<DesktopBarController> desktops_;
  std::unique_ptr<ScanController> scanning_;
  std::unique_ptr<UpdateCheckController> updateCheck_;
  std::unique_ptr<IntakeController> intake_;
  std::unique_ptr<RequestPump> requests_;
  std::unique_ptr<SettingsCommand> settingsCommand_;
  std::unique_ptr<TidyUpScheduler> tidyUp_;
  std::unique_ptr<JobInputGate> inputGate_;
  std::unique_ptr<WindowDragWatch> dragWatch_;
  // A close came while a job ran (and no end was set).
  bool closeAfterWork_ = false;
  std::function<void()> endDuringWork_;
  void AfterWork();
};

// The default prompt of the first status pane.
inline constexpr const char* kDefaultPrompt = "ヘルプを表示するには[F1]を押してください。";
