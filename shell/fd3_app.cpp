#include "shell/fd3_app.h"

#include "document/folder_intake.h"

#include "document/fd3_doc.h"
#include "dialogs/main_window.h"
#include "dialogs/progress_dialogs.h"

#include "catalogue/file_utilities.h"
#include "catalogue/folder_settings.h"
#include "catalogue/related_word_dictionary.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "shell/main_frame.h"
#include "shell/posted_message.h"
#include "dialogs/qt_translations.h"
#include "shell/shell_log.h"
#include "shell/single_instance.h"
#include "shell/splash_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QDir>
#include <QSocketNotifier>
#include <QThread>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr const char* kScanSwitch = "/Scanning";
constexpr const char* kEarlierImportSwitch = "/DU2.Import";
constexpr const char* kListImportSwitch = "/Import";
constexpr std::size_t kIniBuffer = 261;
int gTerminationPipe[2] = {-1, -1};

// A switch is a whole argument, as written: a request path such as
// ".../Imports/req.ini" holds "/Import" but is no switch.
bool hasSwitch(const QStringList& arguments, const char* name) {
  return arguments.contains(QLatin1String(name), Qt::CaseSensitive);
}

// The key CmdLine of the program's INI file carries a repeated start's
// command line to the first instance.
bool storeCommandLine(const QString& commandLine) { return SetCmdLineSetting(commandLine.toStdString()) == 0; }

}  // namespace

CFD3App::CFD3App() = default;

CFD3App::~CFD3App() = default;

QString CFD3App::JoinCommandLine(const QStringList& arguments) {
  QStringList parts;
  for (const QString& a : arguments)
    parts << (a.contains(QLatin1Char(' ')) ? QLatin1Char('"') + a + QLatin1Char('"') : a);
  return parts.join(QLatin1Char(' '));
}

bool CFD3App::InitInstance(const QStringList& arguments) {
  exitCode_ = 0;
  commandLine_ = JoinCommandLine(arguments);
  // Before the first message box, which a repeated start may show too.
  if (!InstallQtTranslations()) qCWarning(lcStartup) << "Qt's Japanese translations are not installed";
  arguments_ = arguments;
  instance_ = std::make_unique<SingleInstance>();
  if (!instance_->TakeMutex()) return RepeatedStart();
  // From here on the start may ask or tell the user something; a session
  // that ends meanwhile closes the program as the close button does.
  InstallTerminationHandler();

  // Every local time and date of the program is Japan time; what other
  // programs read keeps the zone the process started with.
  platform::useProgramTimeZone();

  // There is no automation server on Linux: such a start has nothing to do.
  for (const QString& a : arguments) {
    const QString s = a.mid(1);
    if ((a.startsWith(QLatin1Char('/')) || a.startsWith(QLatin1Char('-'))) &&
        (s.compare(QLatin1String("Embedding"), Qt::CaseInsensitive) == 0 ||
         s.compare(QLatin1String("Automation"), Qt::CaseInsensitive) == 0))
      return false;
  }

  CSplashWnd::EnableSplashScreen(true);

  std::string error;
  if (!platform::ensureProgramFolder(&error)) {
    platform::messageBox("初期化に失敗しました。\nプログラムを終了します。\n" + error, platform::Buttons::Ok,
                         platform::Icon::Error);
    exitCode_ = 1;
    return false;
  }
  InitModuleFolder();
  // A folder's trashing killed before the folder moved left an entry in the
  // trash that lists the folder, which is still here.
  if (TakeBackInterruptedFolderTrashing()) qCInfo(lcStartup) << "took back a folder's trash entry cut short";
  programFolder_ = QString::fromStdString(platform::withoutTrailingSlash(platform::programFolder()));

  document_ = std::make_unique<CFD3Doc>();
  frame_ = std::make_unique<CMainFrame>();
  frame_->SetDocument(document_.get());
  // A close of the window while work runs ends the program as the end of
  // the session does: the work stops at its next cancel point, and the
  // frame saves its state once the work has returned.
  frame_->SetEndProgramDuringWork([] { EndSession(); });
  SetMainWindow(frame_.get());
  progressSink_ = std::make_unique<DialogProgressSink>(frame_.get());
  document_->SetProgressSink(progressSink_.get());
  frame_->PreCreateWindow();
  if (!frame_->OnCreate()) {
    frame_.reset();
    exitCode_ = 1;
    return false;
  }
  document_->SetBmpResolution(frame_->Settings().KankyoBmpRes);
  frame_->show();
  qCInfo(lcStartup) << "main window shown";
  if (viewMaker_) viewMaker_(*this);

  OpenRelatedWordDictionary(programFolder_.toStdString());
  if (!RelatedWordDictionaryOpened()) {
    frame_.reset();
    exitCode_ = 1;
    return false;
  }

  DeleteDocumentTempFolder();

  const std::string ini = platform::programIniPath();
  if (platform::getProfileString(ini, kProductSection, "VERSION", "", kIniBuffer).empty())
    platform::writeProfileString(ini, kProductSection, "VERSION", kProgramVersion);
  if (platform::getProfileString(ini, kProductSection, "INSTPATH", "", kIniBuffer).empty())
    platform::writeProfileString(ini, kProductSection, "INSTPATH",
                                 platform::parentPath(programFolder_.toStdString()));

  MarkMainWindow();
  // The application's loop runs once the start returns; a deeper loop is a
  // box's, a dialog's, a menu's or a drag's, where requests wait.
  frame_->SetMainLoopLevel(QThread::currentThread()->loopLevel() + 1);
  frame_->SetCommandLine(commandLine_);
  if (hasSwitch(arguments_, kScanSwitch)) PostMessage(frame_.get(), kScanRequestMessage);
  if (hasSwitch(arguments_, kEarlierImportSwitch)) PostMessage(frame_.get(), kEarlierImportMessage);
  // The folder holds the request files and documents of a list import.
  const std::string dropFolder = platform::workFolder(platform::workfolder::kImport);
  if (hasSwitch(arguments_, kListImportSwitch)) {
    FinishListImportCompletion(dropFolder);
    PostMessage(frame_.get(), kListImportMessage);
  } else if (DropFolderLeftovers leftovers = TidyListImportDropFolder(dropFolder); !leftovers.empty()) {
    // Filed below the folder the window shows once it has been restored,
    // under a progress display, when the window is first free.
    frame_->Intake().SetDropFolderLeftovers(std::move(leftovers));
    PostMessage(frame_.get(), kDropFolderLeftoversMessage);
  }
  // A desktop session that ends asks the program to keep its state.
  connect(qApp, &QGuiApplication::commitDataRequest, frame_.get(), [this](QSessionManager& manager) {
    if (!frame_->QueryEndSession()) manager.cancel();
  });
  return true;
}

void CFD3App::DeleteDocumentTempFolder() {
  CFD3Doc::SetWorkFolderFlag();
  document_->DeleteTempFolder();
}

void CFD3App::MarkMainWindow() {
  connect(instance_.get(), &SingleInstance::activateRequested, frame_.get(),
          &CMainFrame::ActivateFromOtherInstance);
  connect(instance_.get(), &SingleInstance::messageReceived, frame_.get(),
          [frame = frame_.get()](QEvent::Type message, std::intptr_t wParam) { PostMessage(frame, message, wParam); });
  if (instance_->MarkMainWindow())
    qCInfo(lcStartup) << "main window marked";
  else
    qCWarning(lcStartup) << "cannot listen for further starts at" << SingleInstance::ServerPath();
}

bool CFD3App::RepeatedStart() {
  FirstInstanceConnection first;
  if (!first.Connect()) return false;  // the first instance is still starting
  first.Activate();
  if (hasSwitch(arguments_, kScanSwitch)) first.Post(kScanRequestMessage, 0);
  if (hasSwitch(arguments_, kEarlierImportSwitch)) {
    if (!storeCommandLine(commandLine_)) {
      platform::messageBox("コンバートに失敗しました。", platform::Buttons::Ok, platform::Icon::Error);
      first.Finish();
      return false;
    }
    first.Post(kEarlierImportMessage, 1);
  }
  if (hasSwitch(arguments_, kListImportSwitch)) {
    if (!storeCommandLine(commandLine_)) {
      platform::messageBox("インポートに失敗しました。", platform::Buttons::Ok, platform::Icon::Error);
      first.Finish();
      return false;
    }
    first.Post(kListImportMessage, 1);
  }
  first.Finish();
  return false;
}

// SIGTERM and SIGHUP end the session from any state: every event loop ends
// (modal boxes and dialogs included, which count as closed without a
// choice), no further box waits for an answer, and work that looks for a
// cancel is cancelled. Once the stack has unwound, ExitInstance closes the
// frame as usual, which saves its state. Asking the windows to close here
// instead would let any dialog that refuses to close (a progress dialog, a
// question without Cancel) keep the program up.
void CFD3App::InstallTerminationHandler() {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gTerminationPipe) != 0) return;
  terminationNotifier_ = std::make_unique<QSocketNotifier>(gTerminationPipe[1], QSocketNotifier::Read);
  connect(terminationNotifier_.get(), &QSocketNotifier::activated, this, [] {
    char byte;
    if (::read(gTerminationPipe[1], &byte, 1) < 0) return;
    qCInfo(lcStartup) << "session ends";
    EndSession();
  });
  struct sigaction action = {};
  action.sa_handler = [](int) {
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(gTerminationPipe[0], &byte, 1);
  };
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGHUP, &action, nullptr);
}

void CFD3App::EndSession() {
  platform::setSessionEnding(true);
  QCoreApplication::exit(0);
  // Before the main loop has started, exit() has no loop to end: the loop
  // ends as soon as it runs.
  QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

int CFD3App::ExitInstance(int exitCode) {
  if (platform::sessionEnding() && frame_ && frame_->isVisible()) {
    frame_->close();
    // A viewer that would not give way still leaves the settings written.
    if (frame_->isVisible()) frame_->SaveState();
  }
  if (terminationNotifier_) {
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    terminationNotifier_.reset();
    ::close(gTerminationPipe[0]);
    ::close(gTerminationPipe[1]);
  }
  if (frame_) frame_.reset();
  if (RelatedWordDictionaryOpened()) CloseRelatedWordDictionary();
  instance_.reset();
  return exitCode;
}
