#pragma once
// RequestPump: the requests that other parts of the program and repeated
// starts post to the main window (a hot scan, the earlier product's
// migration, the list import of the recognition application), and the pump
// that serves them once the program is not busy. A request that arrives
// while the program is busy is only marked; the next pump serves it. Each
// kind is marked once however often it arrives, and the pump serves them in
// a fixed order: scan, earlier import, list import, again until none is left.
//
//   RequestOf, MessageOf   a request and its posted message kind
//   Receive       marks a request; serves at once when the program is idle
//                 (not busy, and no job runs: JobTracker)
//   Run           the pump, under the busy flag
//   CommandLine   the command line the served operations read: this start's,
//                 or the one a repeated start stored (wParam non-zero)

#include <QEvent>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class RequestPump : public QObject {
  Q_OBJECT

 public:
  enum class Request { Scan, EarlierImport, ListImport };
  // Serves one request; the window does the operation.
  using Server = std::function<void(Request request)>;
  // The command line that a repeated start stored for us.
  using StoredCommandLine = std::function<QString()>;

  // Without stored, the CmdLine setting of the program's INI file is read.
  explicit RequestPump(Server serve, StoredCommandLine stored = {});

  // None for a message kind that is not a request.
  static std::optional<Request> RequestOf(QEvent::Type message);
  static QEvent::Type MessageOf(Request request);

  void Receive(Request request, std::intptr_t wParam);
  void Run();
  // Some request is marked and waits.
  bool Pending() const;

  const QString& CommandLine() const { return commandLine_; }
  void SetCommandLine(const QString& commandLine) { commandLine_ = commandLine; }

 signals:
  // A request arrived (before the pump decides to run or wait).
  void requestReceived(RequestPump::Request request, std::intptr_t wParam);

 private:
  Server serve_;
  StoredCommandLine stored_;
  QString commandLine_;
  bool scanRequested_ = false;
  bool earlierImportRequested_ = false;
  bool listImportRequested_ = false;
};
