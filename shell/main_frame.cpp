/*
 * Runs the main window: it builds the bars and menus, finds a handler for each command by its id,
 * and leaves the larger work to controllers it owns. OnCreate makes the bars, then the menus, then
 * binds the handlers, and posts a message that restores the desktops once events are processed.
 * Menu items, bar buttons and posted commands meet in RunCommand, which refuses them while a job
 * runs. Handlers that set the busy flag finish with RunPendingWork, where waiting requests get
 * their turn, and WindowHold tells the request pump what stands in their way. Closing deals with a
 * running job or an open viewer before it saves the state.
 */
#include "shell/main_frame.h"

#include "document/app_profile.h"
#include "document/fd3_doc.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "shell/about_dlg.h"
#include "shell/accelerator_tables.h"
#include "shell/app_bar_controller.h"
#include "catalogue/job_thread.h"
#include "dialogs/busy_flag.h"
#include "dialogs/job_input_gate.h"
#include "dialogs/command_ids.h"
#include "shell/desktop_bar_controller.h"
#include "shell/frame_icons.h"
#include "shell/frame_menus.h"
#include "dialogs/imaging_control_startup.h"
#include "dialogs/paint_now.h"
#include "shell/intake_controller.h"
#include "dialogs/lead.h"
#include "shell/posted_message.h"
#include "shell/shell_log.h"
#include "shell/splash_window.h"
#include "shell/tidy_up_scheduler.h"
#include "shell/update_check_controller.h"
#include "shell/window_drag_watch.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QToolBar>

#include <algorithm>

namespace {

constexpr int kMainToolBarHeight = 47;
constexpr QSize kMinimumTrackSize(480, 380);
// Used when the profile holds no usable width and height, as on a first start.
constexpr QSize kSystemPlacedSize(1024, 720);
constexpr int kProbeControlId = 1;

}  // namespace

CMainFrame::CMainFrame(QWidget* parent)
    : QMainWindow(parent),
      help_(std::make_unique<HelpPages>()) {
  setObjectName(QStringLiteral("CMainFrame"));
  help_->SetWindowParent(this);
  setWindowTitle(QStringLiteral("ブリンデル3"));
  setMinimumSize(kMinimumTrackSize);
  setCentralWidget(new QWidget(this));
  centralWidget()->setObjectName(QStringLiteral("viewSlot"));
  applications_ = std::make_unique<AppBarController>(*this);
  connect(applications_.get(), &AppBarController::launchRequested, this, &CMainFrame::applicationLaunchRequested);
  // An empty hint means the pointer or selection has left, so the pane falls back to the default
  // prompt instead of going blank.
  connect(applications_.get(), &AppBarController::hintChanged, this, [this](const QString& text) {
    SetStatusPaneText(0, text.isEmpty() ? QString::fromUtf8(kDefaultPrompt) : text);
  });
  desktops_ = std::make_unique<DesktopBarController>(*this);
  // Both button signals go through RunCommand rather than straight to the handler, so the refusal
  // during a running job covers them too.
  connect(desktops_.get(), &DesktopBarController::addRemoveClicked, this, [this] { RunCommand(cmd::kDesktopButton); });
  connect(desktops_.get(), &DesktopBarController::mediaExchangeClicked, this, [this] { RunCommand(cmd::kMediaButton); });
  // The action is looked up at the time of the signal, because the menus are built later, in
  // OnCreate; a signal before that finds no action and changes nothing.
  connect(desktops_.get(), &DesktopBarController::removableChanged, this, [this](bool removable) {
    if (QAction* action = Action(cmd::kMediaExchange)) action->setEnabled(removable);
  });
  scanning_ = std::make_unique<ScanController>(*this, settings_);
  updateCheck_ = std::make_unique<UpdateCheckController>([this](const QUrl& url) { return help_->OpenUrl(url); });
  connect(updateCheck_.get(), &UpdateCheckController::finished, this, &CMainFrame::RunPendingWork);
  // The first lambda reads desktops_ when it is called, so the desktop bar controller has to exist
  // before anything makes the intake controller ask for the current desktop.
  intake_ = std::make_unique<IntakeController>(
      *this, settings_, [this] { return desktops_->CurrentDesktop(); }, [this] { ActivateFromOtherInstance(); });
  // The pump is given three things: the function that carries out a request, the stored command
  // line, and WindowHold as the test of whether the window is free.
  requests_ = std::make_unique<RequestPump>([this](Request request) { ServeRequest(request); },
                                            RequestPump::StoredCommandLine(), [this] { return WindowHold(); });
  connect(requests_.get(), &RequestPump::requestReceived, this, &CMainFrame::requestReceived);
  settingsCommand_ = std::make_unique<SettingsCommand>(settings_, *this);
  connect(settingsCommand_.get(), &SettingsCommand::settingsApplied, this, &CMainFrame::settingsApplied);
  tidyUp_ = std::make_unique<TidyUpScheduler>(settings_);
  inputGate_ = std::make_unique<JobInputGate>(this);
  dragWatch_ = std::make_unique<WindowDragWatch>();
  // Queued: what waited runs once the job's caller is back in a loop.
  connect(&JobTracker::Instance(), &JobTracker::jobsEnded, this, &CMainFrame::AfterWork, Qt::QueuedConnection);
}

void CMainFrame::AfterWork() {
  // The order of the two tests matters: while another job still runs, the flag is not touched and
  // the close stays pending. The exchange clears it, so a later jobsEnded does not close a second
  // time. The close() then passes through closeEvent again, now without a job, and saves the
  // state.
  if (!JobTracker::Instance().Running() && std::exchange(closeAfterWork_, false)) close();
}

CMainFrame::~CMainFrame() {
  // Without this the document would go on notifying a frame that no longer exists.
  if (document_) document_->RemoveObserver(this);
}

// Null is accepted and detaches the frame. The controllers are told in either case, so none of
// them keeps working on the previous document. The observer is removed from the old document
// before the pointer changes, as afterwards the old one could not be reached.
void CMainFrame::SetDocument(CFD3Doc* document) {
  if (document_) document_->RemoveObserver(this);
  document_ = document;
  desktops_->SetDocument(document);
  scanning_->SetDocument(document);
  intake_->SetDocument(document);
  settingsCommand_->SetDocument(document);
  if (document_) {
    document_->AddObserver(this);
    ApplyAccelerators(document_->GetDefaultAccelerator());
  }
}

void CMainFrame::DocumentChanged(DocumentChanges changes) {
  // The default accelerator table can depend on whether a title is being edited, so the keys are
  // chosen again on an Editing change; other changes leave them alone.
  if (changes.testFlag(DocumentChange::Editing) && document_) ApplyAccelerators(document_->GetDefaultAccelerator());
}

void CMainFrame::PreCreateWindow() {
  auto profile = OpenAppProfile();
  const int width = profile->value(BrowserKey(QStringLiteral("MainFrameWidth")), 0).toInt();
  const int height = profile->value(BrowserKey(QStringLiteral("MainFrameHeight")), 0).toInt();
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Width and height must both be stored and positive; a single missing value gives up the whole
  // stored rectangle, position included.
  if (width > 0 && height > 0 && screen) {
    const QSize area = screen->geometry().size();
    // The size is cut to the primary screen, and a missing position centres the window. On a
    // screen 1920 wide, a stored width of 1200 gives a default left of (1920 - 1200) / 2 = 360; a
    // stored 2500 becomes 1920 with a default left of 0. A stored position is used as it is.
    const int w = std::min(width, area.width());
    const int h = std::min(height, area.height());
    const int left = profile->value(BrowserKey(QStringLiteral("MainFrameLeft")), (area.width() - w) / 2).toInt();
    const int top = profile->value(BrowserKey(QStringLiteral("MainFrameTop")), (area.height() - h) / 2).toInt();
    setGeometry(left, top, w, h);
  } else {
    resize(kSystemPlacedSize);
  }
  // The rectangle above is the normal one; a window closed maximized opens
  // maximized over it, and goes back to it when restored.
  if (profile->value(BrowserKey(QStringLiteral("MainFrameMaximized")), 0).toInt() != 0)
    setWindowState(windowState() | Qt::WindowMaximized);
}

bool CMainFrame::OnCreate() {
  // The probe comes first, so that a failure ends the start before any bar or menu has been made.
  if (!ProbeImagingControl()) return false;
  if (!CreateMainToolBar() || !CreateStatusBar() ||
      !CreateViewerToolBar() || !CreateImageToolBar())
    return false;
  // The menus come before the handlers: SetCommandHandler enables an action only if it already
  // exists, and BindCommands uses some actions without testing for null.
  CreateMenus();
  BindCommands();

  // Docking: the desktop bar and the viewer tool bar top or bottom only.
  addToolBar(Qt::TopToolBarArea, mainToolBar_);
  addToolBar(Qt::TopToolBarArea, viewerToolBar_);
  // The break puts the desktop bar on a row of its own below the main and viewer bars.
  addToolBarBreak(Qt::TopToolBarArea);
  addToolBar(Qt::TopToolBarArea, desktops_->Bar());
  addToolBar(Qt::RightToolBarArea, applications_->Bar());
  addToolBar(Qt::LeftToolBarArea, imageToolBar_);
  desktops_->Bar()->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
  viewerToolBar_->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
  viewerToolBar_->hide();
  imageToolBar_->hide();

  auto profile = OpenAppProfile();
  // Qt matches the stored state to the bars by object name, so all bars must be named and added
  // before this call. With nothing stored the array is empty, restoreState refuses it, and the
  // layout above stays.
  restoreState(profile->value(BrowserKey(QStringLiteral("ToolBarState/State"))).toByteArray());
  // The viewer's bars belong to the viewer, whatever the stored state says.
  viewerToolBar_->hide();
  imageToolBar_->hide();

  CSplashWnd::ShowSplashScreen(this);
  applications_->Build();

  settings_.LoadSettings(*profile, SystemFaceColor());
  searchHitMax_ = profile->value(BrowserKey(QStringLiteral("SearchHitMax")), 100).toInt();
  firstRun_ = profile->value(BrowserKey(QStringLiteral("FirstRun")), 1).toInt();
  // Closes the settings object here; the later steps of the start open their own when they need
  // one.
  profile.reset();

  scanning_->Startup(platform::workFolder(platform::workfolder::kScanTmp));

  confirmLaunchDialog_ = new ConfirmLaunchDlg(this);
  // Posted, not called, so that OnCreate has returned before the desktops are restored; event()
  // passes the message to OnRestoreAfterStart.
  PostMessage(this, kRestoreAfterStartMessage);
  return true;
}

// ---- bars --------------------------------------------------------------

bool CMainFrame::CreateMainToolBar() {
  mainToolBar_ = new QToolBar(QStringLiteral("メインツールバー"), this);
  mainToolBar_->setObjectName(IdObjectName("bar", bar::kMainToolBar));
  mainToolBar_->setIconSize(QSize(32, 32));
  mainToolBar_->setMinimumHeight(kMainToolBarHeight);
  mainToolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  const int layout[] = {cmd::kScan, 0, cmd::kSearch, 0, cmd::kRotateRight, 0,
                        cmd::kStack, cmd::kUnstackAll, cmd::kUnstackOne, 0, cmd::kArrange};
  // A zero in the table stands for a separator, so no command on this bar may have the id 0.
  for (int id : layout) {
    if (id == 0) {
      mainToolBar_->addSeparator();
      continue;
    }
    // Apart from the arrange button, the actions are made with an empty text. A later MakeAction
    // call for the same id, such as one from the menu builder, fills in the text on the same
    // action.
    QAction* action = id == cmd::kArrange
                          ? MakeAction(id, QStringLiteral("等間隔に整列"),
                                       QStringLiteral("サムネイルを等間隔に整列表示します。"))
                          : MakeAction(id, QString());
    action->setIcon(FrameIcon(id));
    mainToolBar_->addAction(action);
  }
  return true;
}

bool CMainFrame::CreateStatusBar() {
  QStatusBar* status = statusBar();
  status->setObjectName(IdObjectName("bar", bar::kStatusBar));
  promptPane_ = new QLabel(QString::fromUtf8(kDefaultPrompt), status);
  // The stretch factor of 1 lets the prompt take the width that the permanent panes on the right
  // leave free.
  status->addWidget(promptPane_, 1);
  const std::pair<int, int> panes[] = {{pane::kPane2400, 85}, {pane::kPane2401, 115},
                                       {pane::kPane2402, 65}, {pane::kDocumentCount, 95}};
  for (const auto& [id, width] : panes) {
    auto* label = new QLabel(status);
    label->setObjectName(QStringLiteral("pane%1").arg(id));
    label->setMinimumWidth(width);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    status->addPermanentWidget(label);
    panes_[id] = label;
  }
  return true;
}

bool CMainFrame::CreateViewerToolBar() {
  viewerToolBar_ = new QToolBar(QStringLiteral("メインツールバー"), this);
  viewerToolBar_->setObjectName(IdObjectName("bar", bar::kViewerToolBar));
  viewerToolBar_->setIconSize(QSize(34, 34));
  struct Button {
    int id;
    const char* tip;
    const char* prompt;
  };
  const Button buttons[] = {{cmd::kViewerBack, "戻る", "ブラウザに戻ります。"},
                            {0, nullptr, nullptr},
                            {cmd::kViewerImage, "画像", "画像データを全体表示します。"},
                            {cmd::kViewerText, "テキスト", "テキストデータを全体表示します。"},
                            {cmd::kViewerInfo, "情報", "登録情報を全体表示します。"},
                            {cmd::kViewerTile, "タイル", "画像、テキスト、登録情報を３分割表示します。"}};
  for (const Button& b : buttons) {
    if (b.id == 0) {
      viewerToolBar_->addSeparator();
      continue;
    }
    QAction* action = MakeAction(b.id, QString::fromUtf8(b.tip), QString::fromUtf8(b.prompt));
    // The icon is requested at 34 pixels to match the icon size set on this bar.
    action->setIcon(FrameIcon(b.id, 34));
    viewerToolBar_->addAction(action);
  }
  return true;
}

bool CMainFrame::CreateImageToolBar() {
  imageToolBar_ = new QToolBar(QStringLiteral("画像ツールバー"), this);
  imageToolBar_->setObjectName(IdObjectName("bar", bar::kImageToolBar));
  return true;
}

// ---- menus and commands ------------------------------------------------

QAction* CMainFrame::MakeAction(int commandId, const QString& text, const QString& prompt) {
  // A command on both a bar and a menu is one action.
  if (QAction* existing = Action(commandId)) {
    // Empty arguments leave the existing text or prompt alone, so a second caller can add what the
    // first left out but cannot wipe it by accident.
    if (!text.isEmpty()) existing->setText(text);
    if (!prompt.isEmpty()) existing->setStatusTip(prompt);
    return existing;
  }
  auto* action = new QAction(text, this);
  action->setObjectName(IdObjectName("cmd", commandId));
  action->setData(commandId);
  action->setStatusTip(prompt);
  // An action starts disabled and is enabled by SetCommandHandler, so a command without a handler
  // appears greyed out instead of doing nothing when chosen.
  action->setEnabled(false);
  // The handler is looked up by id at each trigger, not stored in the connection, so it can be set
  // or replaced after the action was made.
  connect(action, &QAction::triggered, this, [this, commandId] { RunCommand(commandId); });
  actions_[commandId] = action;
  return action;
}

// Null when no bar, menu or AddCommand call has made an action for the id; a handler may exist
// without one.
QAction* CMainFrame::Action(int commandId) const {
  auto it = actions_.find(commandId);
  return it == actions_.end() ? nullptr : it->second;
}

// A second call for the same id replaces the earlier handler. It also enables the action again, so
// a command that should stay disabled must be disabled after this call, as BindCommands does.
void CMainFrame::SetCommandHandler(int commandId, std::function<void()> handler) {
  handlers_[commandId] = std::move(handler);
  if (QAction* action = Action(commandId)) action->setEnabled(true);
}

void CMainFrame::RunCommand(int commandId) {
  // A job holds the document: as in a modal wait, no command runs.
  if (JobTracker::Instance().Running()) {
    qCInfo(lcRequests) << "command" << commandId << "refused while a job runs";
    return;
  }
  // Only the handler table decides here, not the enabled state of the action. That is how the
  // posted tidy-up command runs although its menu item is disabled. An id without a handler is
  // ignored.
  auto it = handlers_.find(commandId);
  if (it != handlers_.end()) it->second();
}

void CMainFrame::CreateMenus() {
  const FrameMenus menus =
      BuildFrameMenus(*menuBar(), [this](int commandId, const QString& text) { return MakeAction(commandId, text); });
  applications_->SetToolsMenu(menus.tools);
  // Bars shown and hidden from the View menu, checked while visible.
  const std::pair<int, QWidget*> toggles[] = {{cmd::kViewToolBar, mainToolBar_},
                                              {cmd::kViewStatusBar, statusBar()},
                                              {cmd::kViewApplicationBar, applications_->Bar()},
                                              {cmd::kViewDesktopBar, desktops_->Bar()}};
  for (const auto& [id, widget] : toggles) {
    QAction* action = Action(id);
    action->setCheckable(true);
    // The lambdas outlive the local toggles table, so they hold their own copy of the widget
    // pointer.
    QWidget* target = widget;
    // The handler goes by the real visibility, not the check mark, because a bar can also be
    // hidden by other means. The check mark is brought up to date each time the View menu is about
    // to open.
    SetCommandHandler(id, [target] { target->setVisible(!target->isVisible()); });
    connect(menus.view, &QMenu::aboutToShow, action, [action, target] { action->setChecked(target->isVisible()); });
  }
}

// The frame's own commands; the others stay disabled until their handlers
// arrive with the document, the view and the viewer.
void CMainFrame::BindCommands() {
  // Must run before ApplyAccelerators, which gives keys only to actions that already exist;
  // otherwise copy, paste and the viewer's help would have none until the table is next applied.
  CreateTitleEditingKeys();
  ApplyAccelerators(document_ ? document_->GetDefaultAccelerator() : CFD3Doc::AcceleratorTable::Browser);
  SetCommandHandler(cmd::kAppExit, [this] { close(); });
  SetCommandHandler(cmd::kScan, [this] { OnScan(); });
  SetCommandHandler(cmd::kSelectScanner, [this] { OnSelectScanner(); });
  SetCommandHandler(cmd::kAbout, [this] { OnAppAbout(); });
  SetCommandHandler(cmd::kSettings, [this] { OnSettings(); });
  SetCommandHandler(cmd::kHomePage, [this] { help_->OpenHomePage(); });
  SetCommandHandler(cmd::kHelp, [this] { help_->OpenHelp(); });
  SetCommandHandler(cmd::kApplicationSettings, [this] { OnApplicationSettings(); });
  SetCommandHandler(cmd::kUpdateCheck, [this] { OnUpdateCheck(); });
  SetCommandHandler(cmd::kScheduledTidyUp, [this] { OnScheduledTidyUp(); });
  SetCommandHandler(cmd::kTidyUp, [this] { RunTidyUp(); });
  // Posted so that the work starts from the event queue, after the menu's trigger has returned;
  // the button's own command runs the same handler directly.
  SetCommandHandler(cmd::kDesktopAddRemove, [this] { PostCommand(this, cmd::kDesktopButton); });
  SetCommandHandler(cmd::kDesktopButton, [this] { OnDesktopAddRemove(); });
  SetCommandHandler(cmd::kMediaExchange, [this] { OnMediaExchange(); });
  SetCommandHandler(cmd::kMediaButton, [this] { OnMediaExchange(); });
  // Has to follow the SetCommandHandler call above, which enabled the action. From here on
  // removableChanged switches it with the current desktop.
  Action(cmd::kMediaExchange)->setEnabled(false);
  // The tidy-up runs from the schedule, but its dialog is not there yet.
  Action(cmd::kTidyUp)->setEnabled(false);
}

// While an in-place editor is open, plain Ctrl+C and Ctrl+V belong to it;
// the title-editing table's keys reach it through the frame's own copy and
// paste. The viewer's help key has no menu item of its own.
void CMainFrame::CreateTitleEditingKeys() {
  const auto focusedEdit = [] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); };
  // Adding the action to the frame itself makes its shortcut work even though no menu or bar shows
  // it.
  addAction(MakeAction(cmd::kEditCopy, QString()));
  SetCommandHandler(cmd::kEditCopy, [focusedEdit] {
    // The focus is read when the key is pressed; if it is not in a line edit, the command does
    // nothing.
    if (QLineEdit* edit = focusedEdit()) edit->copy();
  });
  addAction(MakeAction(cmd::kEditPaste, QString()));
  SetCommandHandler(cmd::kEditPaste, [focusedEdit] {
    if (QLineEdit* edit = focusedEdit()) edit->paste();
  });
  addAction(MakeAction(cmd::kViewerHelp, QStringLiteral("ヘルプ(&H)")));
  SetCommandHandler(cmd::kViewerHelp, [this] { help_->OpenHelp(); });
}

void CMainFrame::ApplyAccelerators(CFD3Doc::AcceleratorTable table) {
  // Two passes are needed because one command may have a row in several tables. For a command with
  // one key in the browser table and another in the viewer table, the first pass clears it through
  // the row not wanted and the second sets the wanted key. In a single pass, a later row of the
  // other table would clear the key just set.
  accelerators_ = table;
  for (const AcceleratorRow& row : AcceleratorRows())
    if (row.table != table)
      if (QAction* action = Action(row.command)) action->setShortcut(QKeySequence());
  for (const AcceleratorRow& row : AcceleratorRows())
    if (row.table == table)
      if (QAction* action = Action(row.command)) action->setShortcut(QKeySequence(row.key));
}

void CMainFrame::OnSettings() {
  SetBusy(true);
  settingsCommand_->Run();
  update();
  RunPendingWork();
}

void CMainFrame::OnApplicationSettings() {
  SetBusy(true);
  applications_->EditRegistrations();
  RunPendingWork();
}

void CMainFrame::OnUpdateCheck() {
  // A check that got going serves what waited once it finishes.
  updateCheck_->Run();
}

void CMainFrame::OnAppAbout() {
  AboutDlg dialog(this);
  dialog.exec();
}

// ---- status bar --------------------------------------------------------

void CMainFrame::SetStatusPaneText(int paneId, const QString& text) {
  // Pane 0 is the prompt label, which is not in the map; any other unknown id is ignored.
  if (auto it = panes_.find(paneId); it != panes_.end()) it->second->setText(text);
  else if (paneId == 0 && promptPane_) promptPane_->setText(text);
}

QString CMainFrame::StatusPaneText(int paneId) const {
  if (auto it = panes_.find(paneId); it != panes_.end()) return it->second->text();
  return paneId == 0 && promptPane_ ? promptPane_->text() : QString();
}

void CMainFrame::ShowDocumentCount(int count) {
  // A count of -1 blanks the pane, while 0 is a real count and is shown as such.
  SetStatusPaneText(pane::kDocumentCount, count == -1 ? QString() : QStringLiteral("%1 個の文書").arg(count));
}

void CMainFrame::ShowApplicationHint(int index) { applications_->ShowHint(index); }

void CMainFrame::SetView(QWidget* view) { setCentralWidget(view); }

// ---- messages ----------------------------------------------------------

bool CMainFrame::event(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == kRestoreAfterStartMessage) {
    OnRestoreAfterStart();
    return true;
  }
  // Request messages carry their kind in the event type; wParam is handed on to the pump
  // unchanged.
  if (const auto request = RequestPump::RequestOf(type)) {
    requests_->Receive(*request, static_cast<PostedMessage*>(event)->wParam());
    return true;
  }
  if (type == kSwitchDesktopMessage) {
    // A switch that arrives during a job is dropped, not kept for later, since the job holds the
    // document.
    if (!JobTracker::Instance().Running()) desktops_->SwitchToChosen();
    return true;
  }
  if (type == PostedCommand::kType) {
    RunCommand(static_cast<PostedCommand*>(event)->id());
    return true;
  }
  return QMainWindow::event(event);
}

// Handlers that call SetBusy(true) end here, directly or, for the tidy-up due at start, through
// the commands it posts. A new handler of that kind should follow the same pattern on every way
// out.
void CMainFrame::RunPendingWork() { requests_->Run(); }

// A request opens another folder in the document's one catalogue: it waits
// while anything of the user's holds what the window shows.
RequestPump::Hold CMainFrame::WindowHold() const {
  using Hold = RequestPump::Hold;
  // The session ends: no new work starts, whatever waited.
  if (platform::sessionEnding()) return Hold::Busy;
  // The first matching reason is the one returned, so an open viewer is reported as Viewer even
  // when a job is running as well.
  if (ViewerShown()) return Hold::Viewer;
  if (IsBusy() || JobTracker::Instance().Running()) return Hold::Busy;
  if (InsideModalOperation()) return Hold::Modal;
  // Files dragged over the window are dropped where the user aims, in the
  // folder shown or a row of the tree, which a request would change under
  // the pointer.
  if ((document_ && document_->TitleEditing()) || (gestureUnderway_ && gestureUnderway_()) || dragWatch_->DragOver())
    return Hold::Editing;
  return Hold::None;
}

void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The window's platform window exists once it is shown.
  dragWatch_->Watch(windowHandle());
}

// A box, a dialog, a menu or a drag runs a loop of its own inside the
// window's, with what it asked about held on the way; a progress display
// disables the window.
bool CMainFrame::InsideModalOperation() const {
  // The loop level catches nested loops that have neither a modal widget nor a popup. If the main
  // loop runs at level 1, a drag with its own loop raises the level to 2, and 2 > 1 counts as
  // modal.
  return QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr ||
         QThread::currentThread()->loopLevel() > mainLoopLevel_ || !isEnabled();
}

void CMainFrame::ActivateFromOtherInstance() {
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  // The modal dialog is raised after the frame, as the frame would otherwise cover the one window
  // that accepts input.
  if (QWidget* popup = QApplication::activeModalWidget()) {
    popup->raise();
    popup->activateWindow();
  }
}

void CMainFrame::OnRestoreAfterStart() {
  // Busy is set before the restore, so a request arriving meanwhile finds WindowHold answering
  // Busy.
  SetBusy(true);
  auto profile = OpenAppProfile();
  desktops_->Restore(*profile, settings_.KankyoShowExpand != 0);
  profile->sync();
  // The restored desktops are drawn before the pending work holds the thread.
  PaintNow(this);

  const bool due = tidyUp_->CheckAtStart(*profile);
  profile.reset();
  // Emitted after the desktops are back and before any waiting request or tidy-up, so its
  // listeners see the restored state first.
  emit restoredAfterStart();
  if (due) {
    // The busy flag stays set until the tidy-up ends.
    PostCommand(this, cmd::kScheduledTidyUp);
    return;
  }
  RunPendingWork();
}

// ---- desktops and media ---------------------------------------------------

void CMainFrame::OnDesktopAddRemove() {
  SetBusy(true);
  desktops_->AddRemove();
  RunPendingWork();
}

void CMainFrame::OnMediaExchange() {
  // Checked again here because the button's command does not depend on the menu action being
  // enabled. Leaving before SetBusy means the flag is not left set.
  if (!desktops_->IsRemovableDesktop()) return;
  SetBusy(true);
  desktops_->ExchangeMedium();
  RunPendingWork();
}

void CMainFrame::OnScheduledTidyUp() {
  // Accepting the offer posts the tidy-up, whose RunTidyUp serves the pending work at its end;
  // declining it serves that work at once.
  if (tidyUp_->Offer())
    PostCommand(this, cmd::kTidyUp);
  else
    RunPendingWork();
}

// ---- closing -----------------------------------------------------------

void CMainFrame::closeEvent(QCloseEvent* event) {
  // A job holds the document: it stops at its next cancel point, keeping
  // what it finished, and the program ends once it has returned, with the
  // state saved then. Closing now would leave the program running without a
  // window while the job's caller goes on.
  if (JobTracker::Instance().Running()) {
    event->ignore();
    qCInfo(lcStartup) << "closed during a job: the job is cancelled and the program ends";
    JobTracker::Instance().CancelAll();
    // If endDuringWork_ is set, it takes over ending the program; otherwise the flag makes
    // AfterWork repeat the close once the last job has ended.
    if (endDuringWork_)
      endDuringWork_();
    else
      closeAfterWork_ = true;
    return;
  }
  if (ViewerShown() && !SwitchViewerToBrowser()) {
    event->ignore();
    return;
  }
  SaveState();
  event->accept();
}

bool CMainFrame::QueryEndSession() {
  // False means that the user cancelled leaving the viewer; nothing has been saved in that case.
  if (ViewerShown() && !SwitchViewerToBrowser()) return false;
  SaveState();
  return true;
}

void CMainFrame::SaveState() {
  auto profile = OpenAppProfile();
  profile->setValue(BrowserKey(QStringLiteral("ToolBarState/State")), saveState());
  // For a maximized or minimized window the normal rectangle is stored, with the maximized state
  // kept apart. Storing the maximized size would leave PreCreateWindow with no smaller rectangle
  // to restore to.
  const QRect r = isMaximized() || isMinimized() ? normalGeometry() : geometry();
  profile->setValue(BrowserKey(QStringLiteral("MainFrameWidth")), r.width());
  profile->setValue(BrowserKey(QStringLiteral("MainFrameHeight")), r.height());
  profile->setValue(BrowserKey(QStringLiteral("MainFrameLeft")), r.left());
  profile->setValue(BrowserKey(QStringLiteral("MainFrameTop")), r.top());
  profile->setValue(BrowserKey(QStringLiteral("MainFrameMaximized")), isMaximized() ? 1 : 0);
  desktops_->Save(*profile);
  settings_.SaveSettings(*profile);
  profile->setValue(BrowserKey(QStringLiteral("SearchHitMax")), searchHitMax_);
  profile->setValue(BrowserKey(QStringLiteral("FirstRun")), firstRun_);
  // The write is forced here so that status() can report its failure. A failure is only logged and
  // does not stop the closing.
  profile->sync();
  if (profile->status() != QSettings::NoError)
    qCWarning(lcStartup) << "cannot write the settings file" << AppProfilePath();
  // The folder is closed last, after the desktop bar has written its state.
  CloseDocumentFolder();
}

// ---- seams ---------------------------------------------------------------

bool CMainFrame::ProbeImagingControl() {
  // A probe instance, destroyed again at once: a program whose imaging
  // control cannot be made ends here (the routine has told the user).
  CLead probe;
  // The routine returns 0 on success. The frame is passed as parent, but the probe lives on the
  // stack and its destructor removes it from the frame's children on return, so it is not deleted
  // twice.
  return CreateImagingControl(this, &probe, kProbeControlId) == 0;
}

void CMainFrame::CloseDocumentFolder() {
  if (document_) document_->CloseFolderDatabase();
}

// False until SetBrowserReturn has supplied the test, so the frame works as a plain browser window
// before a viewer is attached.
bool CMainFrame::ViewerShown() const { return viewerShown_ && viewerShown_(); }

// Closing the window or ending the session leaves the viewer first; the
// user's Cancel there keeps the viewer, and the window, open.
bool CMainFrame::SwitchViewerToBrowser() { return !toBrowser_ || toBrowser_(true) == 0; }

// ---- the viewer face ------------------------------------------------------

void CMainFrame::OpenViewer(const ViewerRequest& request) {
  if (viewerFace_) viewerFace_->OpenViewer(request);
}

// Without a viewer face nothing can object, so this and QuerySaveDocument answer true and the
// caller may go on.
bool CMainFrame::CloseViewer(bool offerCancel) { return !viewerFace_ || viewerFace_->CloseViewer(offerCancel); }

bool CMainFrame::QuerySaveDocument(bool offerCancel) {
  return !viewerFace_ || viewerFace_->QuerySaveDocument(offerCancel);
}

void CMainFrame::SetGestureProbe(std::function<bool()> underway) { gestureUnderway_ = std::move(underway); }

void CMainFrame::SetBrowserReturn(std::function<bool()> viewerShown, std::function<int(bool)> toBrowser) {
  viewerShown_ = std::move(viewerShown);
  toBrowser_ = std::move(toBrowser);
}

QAction* CMainFrame::AddCommand(int commandId, const QString& text) { return MakeAction(commandId, text); }

void CMainFrame::AddViewerMenu(QMenu* menu) {
  viewerMenus_.push_back(menu);
  menuBar()->addMenu(menu);
  // A menu added late takes the current mode, so it does not show up among the browser's menus.
  menu->menuAction()->setVisible(viewerMenusShown_);
}

void CMainFrame::ShowViewerMenus(bool viewer) {
  viewerMenusShown_ = viewer;
  for (QAction* entry : menuBar()->actions()) {
    const bool ofViewer = entry->menu() && std::find(viewerMenus_.begin(), viewerMenus_.end(), entry->menu()) !=
                                               viewerMenus_.end();
    // An entry is visible when its kind matches the mode. With the viewer open, a viewer menu
    // gives true == true and shows, while a browser menu gives false == true and hides; entries
    // without a menu count as the browser's.
    entry->setVisible(ofViewer == viewer);
  }
  // The keys change together with the menus; on the way back the document picks the table, and
  // without a document it is the browser's.
  ApplyAccelerators(viewer ? CFD3Doc::AcceleratorTable::Viewer
                           : (document_ ? document_->GetDefaultAccelerator() : CFD3Doc::AcceleratorTable::Browser));
}

void CMainFrame::ServeRequest(Request request) {
  switch (request) {
    case Request::Scan: RunHotScan(); break;
    case Request::EarlierImport: ImportFromEarlierProduct(); break;
    case Request::ListImport: ImportFromRecognitionApp(); break;
    case Request::DropFolderLeftovers: FileDropFolderLeftovers(); break;
  }
}

void CMainFrame::RunHotScan() {
  // Not over the viewer, and not inside another scan or modal operation.
  if (ViewerShown() || InsideModalOperation()) {
    qCInfo(lcRequests) << "scan request dropped";
    return;
  }
  qCInfo(lcRequests) << "serving scan request";
  // Sent before the folder test, so listeners learn that the request was taken up even when no
  // scan follows.
  emit pendingWorkServed(Request::Scan, CommandLine());
  // Pages need a folder to go into; without one a scan would only be kept.
  if (!document_ || document_->EntryList().GetFolderPath().empty()) {
    qCInfo(lcRequests) << "no folder is open: nothing scanned";
    return;
  }
  // True marks a scan started by a request; the user's own command in OnScan passes false.
  scanning_->Scan(true);
}

void CMainFrame::ImportFromEarlierProduct() {
  qCInfo(lcRequests).noquote() << "serving earlier-product import:" << CommandLine();
  // As in the other request handlers, the signal precedes the work: it says that the request was
  // taken up, not that it succeeded.
  emit pendingWorkServed(Request::EarlierImport, CommandLine());
  intake_->MigrateEarlierProduct(CommandLine());
}

void CMainFrame::ImportFromRecognitionApp() {
  qCInfo(lcRequests).noquote() << "serving list import:" << CommandLine();
  emit pendingWorkServed(Request::ListImport, CommandLine());
  intake_->ImportList(CommandLine());
}

void CMainFrame::FileDropFolderLeftovers() {
  qCInfo(lcRequests) << "filing what an earlier list import left";
  emit pendingWorkServed(Request::DropFolderLeftovers, CommandLine());
  intake_->FileDropFolderLeftovers();
}

void CMainFrame::RunTidyUp() {
  SetBusy(true);
  tidyUp_->Run();
  RunPendingWork();
}

// ---- scanning ----------------------------------------------------------------

void CMainFrame::OnSelectScanner() {
  SetBusy(true);
  scanning_->SelectScanner();
  RunPendingWork();
}

void CMainFrame::OnScan() {
  SetBusy(true);
  scanning_->Scan(false);
  RunPendingWork();
}

void CMainFrame::OnSettingsApplied(QObject* context, std::function<void()> handler) {
  // With a context object, Qt drops the connection when that object is destroyed, so the handler
  // may safely refer to it.
  connect(this, &CMainFrame::settingsApplied, context, std::move(handler));
}

void CMainFrame::OnApplicationLaunchRequested(QObject* context, std::function<void(int index)> handler) {
  connect(this, &CMainFrame::applicationLaunchRequested, context, std::move(handler));
}
