#include "shell/request_pump.h"

#include "catalogue/folder_settings.h"
#include "catalogue/job_thread.h"
#include "dialogs/busy_flag.h"
#include "platform/user_interaction.h"
#include "shell/posted_message.h"
#include "shell/shell_log.h"

#include <QAbstractEventDispatcher>

RequestPump::RequestPump(Server serve, StoredCommandLine stored, HoldProbe hold)
    : serve_(std::move(serve)), stored_(std::move(stored)), hold_(std::move(hold)) {
  if (!stored_) stored_ = [] { return QString::fromStdString(GetCmdLineSetting()); };
  if (!hold_) hold_ = [] { return IsBusy() || JobTracker::Instance().Running() ? Hold::Busy : Hold::None; };
  // What waited for a job alone is served once the last job has ended and
  // its caller is back in the window's loop.
  connect(&JobTracker::Instance(), &JobTracker::jobsEnded, this, &RequestPump::serveIfFree, Qt::QueuedConnection);
  // What waited for a box, a dialog, a menu, the viewer or an editor is
  // served once the window's loop has nothing left to handle and nothing
  // holds the window: the ends of those holds need no call of their own.
  if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance(thread()))
    connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, &RequestPump::RetryWhenFree);
}

bool RequestPump::Pending() const {
  return scanRequested_ || earlierImportRequested_ || listImportRequested_ || leftoversRequested_;
}

namespace {
constexpr RequestPump::Request kRequests[] = {RequestPump::Request::Scan, RequestPump::Request::EarlierImport,
                                              RequestPump::Request::ListImport,
                                              RequestPump::Request::DropFolderLeftovers};
}  // namespace

QEvent::Type RequestPump::MessageOf(Request request) {
  switch (request) {
    case Request::Scan: return kScanRequestMessage;
    case Request::EarlierImport: return kEarlierImportMessage;
    case Request::ListImport: return kListImportMessage;
    case Request::DropFolderLeftovers: return kDropFolderLeftoversMessage;
  }
  return QEvent::None;
}

std::optional<RequestPump::Request> RequestPump::RequestOf(QEvent::Type message) {
  for (Request request : kRequests)
    if (MessageOf(request) == message) return request;
  return std::nullopt;
}

// The name a request is logged by: its message's registered name. The
// leftovers of a list import cross no process, so their message has none.
static QString requestName(RequestPump::Request request) {
  if (request == RequestPump::Request::DropFolderLeftovers) return QStringLiteral("leftovers");
  return RegisteredMessageName(RequestPump::MessageOf(request));
}

void RequestPump::Receive(Request request, std::intptr_t wParam) {
  qCInfo(lcRequests).nospace().noquote() << "received " << requestName(request) << " wParam=" << wParam;
  emit requestReceived(request, wParam);
  // The pump that runs serves what arrives meanwhile before it stops.
  const Hold hold = serving_ ? Hold::Busy : hold_();
  switch (request) {
    case Request::Scan:
      // A scan over the viewer or in the middle of a modal operation is not
      // wanted: it would put pages behind what the user is doing.
      if (hold == Hold::Viewer || hold == Hold::Modal) {
        qCInfo(lcRequests) << "scan request dropped";
        return;
      }
      scanRequested_ = true;
      break;
    case Request::EarlierImport:
      if (wParam) commandLine_ = stored_();
      earlierImportRequested_ = true;
      break;
    case Request::ListImport:
      if (wParam) commandLine_ = stored_();
      listImportRequested_ = true;
      break;
    case Request::DropFolderLeftovers:
      leftoversRequested_ = true;
      break;
  }
  if (hold == Hold::None) serve();
}

void RequestPump::Run() {
  // Inside the pump's own service the flag is the pump's.
  if (serving_) return;
  // The viewer holds the flag from its opening until the way back, which
  // runs the pump again: work that opened it (a search hit shown there) or
  // that ends under it leaves the flag set.
  if (hold_() == Hold::Viewer) return;
  SetBusy(false);
  if (Pending() && hold_() == Hold::None) serve();
}

void RequestPump::RetryWhenFree() {
  if (retryQueued_ || serving_ || !Pending() || hold_() != Hold::None) return;
  // Queued: the loop that is about to wait serves it as its next event,
  // after whatever was posted before it.
  retryQueued_ = true;
  QMetaObject::invokeMethod(this, [this] {
    retryQueued_ = false;
    serveIfFree();
  }, Qt::QueuedConnection);
}

void RequestPump::serveIfFree() {
  if (!serving_ && Pending() && hold_() == Hold::None) serve();
}

void RequestPump::serve() {
  serving_ = true;
  SetBusy(true);
  for (;;) {
    // A session that ended during the last request (inside its box, say)
    // starts nothing more: the user who asked is gone.
    if (platform::sessionEnding()) {
      qCInfo(lcRequests) << "the session ends: what waited is not served";
      break;
    }
    if (scanRequested_) {
      scanRequested_ = false;
      serve_(Request::Scan);
    } else if (earlierImportRequested_) {
      earlierImportRequested_ = false;
      serve_(Request::EarlierImport);
    } else if (listImportRequested_) {
      listImportRequested_ = false;
      serve_(Request::ListImport);
    } else if (leftoversRequested_) {
      leftoversRequested_ = false;
      serve_(Request::DropFolderLeftovers);
    } else {
      break;
    }
  }
  SetBusy(false);
  serving_ = false;
}
