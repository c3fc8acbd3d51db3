#include "shell/request_pump.h"

#include "catalogue/folder_settings.h"
#include "catalogue/job_thread.h"
#include "dialogs/busy_flag.h"
#include "shell/posted_message.h"
#include "shell/shell_log.h"

RequestPump::RequestPump(Server serve, StoredCommandLine stored)
    : serve_(std::move(serve)), stored_(std::move(stored)) {
  if (!stored_) stored_ = [] { return QString::fromStdString(GetCmdLineSetting()); };
  // What waited for a job alone is served once the last job has ended and
  // its caller is back in the window's loop.
  connect(&JobTracker::Instance(), &JobTracker::jobsEnded, this, [this] {
    if (Pending() && !IsBusy() && !JobTracker::Instance().Running()) Run();
  }, Qt::QueuedConnection);
}

bool RequestPump::Pending() const { return scanRequested_ || earlierImportRequested_ || listImportRequested_; }

namespace {
constexpr RequestPump::Request kRequests[] = {RequestPump::Request::Scan, RequestPump::Request::EarlierImport,
                                              RequestPump::Request::ListImport};
}  // namespace

QEvent::Type RequestPump::MessageOf(Request request) {
  switch (request) {
    case Request::Scan: return kScanRequestMessage;
    case Request::EarlierImport: return kEarlierImportMessage;
    case Request::ListImport: return kListImportMessage;
  }
  return QEvent::None;
}

std::optional<RequestPump::Request> RequestPump::RequestOf(QEvent::Type message) {
  for (Request request : kRequests)
    if (MessageOf(request) == message) return request;
  return std::nullopt;
}

void RequestPump::Receive(Request request, std::intptr_t wParam) {
  qCInfo(lcRequests).nospace().noquote() << "received " << RegisteredMessageName(MessageOf(request))
                                        << " wParam=" << wParam;
  emit requestReceived(request, wParam);
  switch (request) {
    case Request::Scan:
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
  }
  // A job holds the document: what it asks for waits for the job's end,
  // whoever started the job.
  if (!IsBusy() && !JobTracker::Instance().Running()) Run();
}

void RequestPump::Run() {
  SetBusy(true);
  for (;;) {
    if (scanRequested_) {
      scanRequested_ = false;
      serve_(Request::Scan);
    } else if (earlierImportRequested_) {
      earlierImportRequested_ = false;
      serve_(Request::EarlierImport);
    } else if (listImportRequested_) {
      listImportRequested_ = false;
      serve_(Request::ListImport);
    } else {
      break;
    }
  }
  SetBusy(false);
}
