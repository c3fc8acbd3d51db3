#pragma once
// RequestPump: the requests that other parts of the program and repeated
// starts post to the main window (a hot scan, the earlier product's
// migration, the list import of the recognition application), and the pump
// that serves them once the window is free. A request that arrives while
// the window is held is only marked; the pump serves it once the hold is
// over. Each kind is marked once however often it arrives, and the pump
// serves them in a fixed order: scan, earlier import, list import, the
// leftovers of an earlier list import, again until none is left.
//
// A served request opens folders in the document's one catalogue and
// selects them, so it may run only where nothing of the user's is under
// way: not during long work (the busy flag, a job), not over the viewer,
// not inside a modal box, dialog, menu or drag, not while a title is typed
// in place or the pointer drags tiles, or files of another program over the
// window. What holds the window is the
// window's to tell (HoldProbe). Requests that waited are served at the end
// of long work (Run), when the last job ends, and whenever the window's
// loop goes idle while nothing holds it.
//
//   RequestOf, MessageOf   a request and its posted message kind
//   Receive       marks a request; serves at once when nothing holds the
//                 window; a scan over the viewer or inside a modal
//                 operation is dropped
//   Run           the end of long work: clears the busy flag and serves
//                 what waited once the window is free; over the viewer
//                 the flag stays set until the viewer's way back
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
  // DropFolderLeftovers: the papers an earlier list import left unregistered,
  // filed after the other requests.
  enum class Request { Scan, EarlierImport, ListImport, DropFolderLeftovers };
  // What keeps the window from serving a request now, in the order asked.
  enum class Hold {
    None,
    Viewer,   // the viewer covers the browser
    Busy,     // long work: the busy flag, or a job
    Modal,    // a modal box or dialog, a menu or a drag: another loop runs
    Editing,  // a title typed in place, tiles or files dragged by the pointer
  };
  // Serves one request; the window does the operation.
  using Server = std::function<void(Request request)>;
  // The command line that a repeated start stored for us.
  using StoredCommandLine = std::function<QString()>;
  using HoldProbe = std::function<Hold()>;

  // Without stored, the CmdLine setting of the program's INI file is read;
  // without hold, only the busy flag and jobs hold the window.
  explicit RequestPump(Server serve, StoredCommandLine stored = {}, HoldProbe hold = {});

  // None for a message kind that is not a request.
  static std::optional<Request> RequestOf(QEvent::Type message);
  static QEvent::Type MessageOf(Request request);

  void Receive(Request request, std::intptr_t wParam);
  void Run();
  // Some request is marked and waits.
  bool Pending() const;
  // What waited is served on the next turn of the window's loop, if the
  // window is free now (the window's loop calls it when it goes idle).
  void RetryWhenFree();

  const QString& CommandLine() const { return commandLine_; }
  void SetCommandLine(const QString& commandLine) { commandLine_ = commandLine; }

 signals:
  // A request arrived (before the pump decides to run or wait).
  void requestReceived(RequestPump::Request request, std::intptr_t wParam);

 private:
  void serveIfFree();
  void serve();

  Server serve_;
  StoredCommandLine stored_;
  HoldProbe hold_;
  QString commandLine_;
  bool scanRequested_ = false;
  bool earlierImportRequested_ = false;
  bool listImportRequested_ = false;
  bool leftoversRequested_ = false;
  bool serving_ = false;
  bool retryQueued_ = false;
};
