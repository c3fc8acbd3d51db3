#pragma once
// UpdateCheckController: the "automatic update" command of the main window.
// It asks the user, fetches the information file from the update server
// (the setting "UpdateServer") under a live wait dialog, compares the
// published build with ours, and downloads a newer updater under a
// progress dialog. The updater is shown in its folder, never started:
// code fetched over the network is not run by the program.
//
//   Run       starts the check; true when it got past the first questions:
//             the busy flag is then set, the transfers go on while the
//             window's own loop runs, and finished comes at the end
//   Running   a check has started and not yet finished (a second is not started)

#include "shell/update_check.h"

#include <QObject>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// The build name that the update check compares with the published one.
inline constexpr const char* kSpecialBuild = "R1";

class ProgressDialog;
class DownloadProgressDlg;
class WaitDialog;

namespace platform {
class Timer;
}

class UpdateCheckController : public QObject {
  Q_OBJECT

 public:
  // Opens a URL (here: the updater's folder) in the desktop; false when that fails.
  using UrlOpener = std::function<bool(const QUrl& url)>;
  explicit UpdateCheckController(UrlOpener opener);
  ~UpdateCheckController() override;

  bool Run();
  bool Running() const { return running_; }

 signals:
  void finished();

 private:
  // Runs work on a thread of its own beside dialog, whose Cancel sets
  // cancel_; then runs on this object's thread once work is over.
  void runBeside(ProgressDialog& dialog, std::function<void()> work, std::function<void()> then);
  void informationFetched(update::Result fetched, const std::string& body);
  // The updater of the published version into the program's "Updater"
  // folder, with the user told how it went.
  void downloadUpdater(const std::string& publishedVersion, const std::string& url);
  void updaterDownloaded(update::Result got, const std::string& publishedVersion, const std::string& destination,
                         const QString& folder);
  void end();

  UrlOpener opener_;
  bool running_ = false;
  std::unique_ptr<WaitDialog> wait_;
  std::unique_ptr<DownloadProgressDlg> download_;
  std::unique_ptr<platform::Timer> cancelLook_;
  std::atomic<bool> cancel_{false};
  std::thread worker_;
};
