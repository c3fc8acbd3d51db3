#include "document/import_loop.h"

#include "catalogue/folder_database.h"
#include "catalogue/job_delegate.h"
#include "document/fd3_doc.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {
constexpr const char* kImportLoopCaption = "インポート";

// The import's display as a job sees it, and back. Off the GUI thread the
// job's progress reaches the display through the runner's relay, which knows
// the item at hand, a detail and a count: the file is the item, a stage's
// text the detail, and the count carries the file's number and the position
// within it (kSteps a file), so the display's bar and lines follow in order.
constexpr int kSteps = 101;  // positions 0..100

class ImportProgressOverJob final : public ImportProgress {
 public:
  explicit ImportProgressOverJob(JobDelegate& job) : job_(job) {}
  bool PumpAndCheckCancel() override { return job_.PumpAndCheckCancel(); }
  bool TakeCancelRequest() override { return job_.TakeCancelRequest(); }
  platform::Answer Ask(const std::string& text, platform::Buttons buttons, platform::Icon icon,
                       const std::string& caption) override {
    return job_.Ask(text, buttons, icon, caption);
  }
  void ReportError(const std::string& text, const std::string& caption) override { job_.ReportError(text, caption); }
  void Tell(const std::string& text, platform::Icon icon, const std::string& caption) override {
    job_.Tell(text, icon, caption);
  }
  void ShowFile(const std::string& name, int current, int total) override {
    current_ = std::max(1, current);
    total_ = std::max(1, total);
    // A new file starts at its beginning: the bar never shows it done
    // before it went back to 0.
    position_ = 0;
    job_.SetProgressTexts(name, {});
    sendCount();
  }
  void ShowFileStage(const std::string& name, const std::string& suffix) override {
    job_.SetProgressTexts(name, suffix);
  }
  int StepTo(int position) override {
    const int previous = std::exchange(position_, position);
    sendCount();
    return previous;
  }

 private:
  void sendCount() {
    job_.SetProgressCount((current_ - 1) * kSteps + std::clamp(position_, 0, kSteps - 1), total_ * kSteps);
  }
  JobDelegate& job_;
  int current_ = 1;
  int total_ = 1;
  int position_ = 0;
};

class ImportDisplayAsJob final : public JobDelegate {
 public:
  explicit ImportDisplayAsJob(ImportProgress& display) : display_(display) {}
  bool PumpAndCheckCancel() override { return display_.PumpAndCheckCancel(); }
  bool TakeCancelRequest() override { return display_.TakeCancelRequest(); }
  platform::Answer Ask(const std::string& text, platform::Buttons buttons, platform::Icon icon,
                       const std::string& caption) override {
    return display_.Ask(text, buttons, icon, caption);
  }
  void ReportError(const std::string& text, const std::string& caption) override {
    display_.ReportError(text, caption);
  }
  void Tell(const std::string& text, platform::Icon icon, const std::string& caption) override {
    display_.Tell(text, icon, caption);
  }
  void SetProgressText(const std::string& text) override { SetProgressTexts(text, {}); }
  void SetProgressTexts(const std::string& name, const std::string& stage) override {
    name_ = name;
    stage_ = stage;
    showTexts();
  }
  void SetProgressCount(int done, int total) override {
    const int current = done / kSteps + 1;
    const int files = std::max(1, total / kSteps);
    if (current != current_ || files != total_) {
      // The display's own count moves with its file line.
      current_ = current;
      total_ = files;
      display_.ShowFile(name_, current_, total_);
      if (!stage_.empty()) display_.ShowFileStage(name_, stage_);
    }
    display_.StepTo(done % kSteps);
  }

 private:
  void showTexts() {
    if (stage_.empty())
      display_.ShowFile(name_, current_, total_);
    else
      display_.ShowFileStage(name_, stage_);
  }
  ImportProgress& display_;
  std::string name_;
  std::string stage_;
  int current_ = 1;
  int total_ = 1;
};

// The caller's admission of a file runs where the caller is: it may raise a
// window or tell the user.
bool admitOnCallersThread(const std::function<bool(const std::string&)>& admit, const std::string& path) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) return admit(path);
  bool admitted = false;
  QMetaObject::invokeMethod(app, [&] { admitted = admit(path); }, Qt::BlockingQueuedConnection);
  return admitted;
}

constexpr std::size_t kMostNamesTold = 20;

// After a stop the files from the one that stopped it on were not imported:
// the user is told which, so that none is missed without a word.
void tellLeftOut(JobDelegate& delegate, const std::vector<ImportLoopFile>& files, std::size_t from) {
  std::string text = "次のファイルはインポートされませんでした。";
  for (std::size_t i = from; i < files.size() && i < from + kMostNamesTold; ++i) text += "\n" + files[i].path;
  if (files.size() - from > kMostNamesTold)
    text += "\nほか " + std::to_string(files.size() - from - kMostNamesTold) + " 件";
  delegate.ReportError(text, kImportLoopCaption);
}
}  // namespace

int ImportRoomLeft(CFD3Doc& doc) {
  const int limit = doc.importSettings().folderMax;
  int count = 0;
  if (doc.Database().IsOpen() && doc.Database().GetTotalItemCount(count) != 0) count = 0;
  return std::max(0, limit - count);
}

int ImportFileLoop(CFD3Doc& doc, const std::string& folder, const std::vector<ImportLoopFile>& files,
                   const ImportDisplay& display, const std::function<bool(const std::string& path)>& admit,
                   AfterImportLoop after) {
  const std::string folderWithSlash = platform::withTrailingSlash(folder);
  int registered = 0;
  std::optional<std::size_t> stoppedAt;
  {
    std::unique_ptr<ImportProgress> shown = display ? display() : std::make_unique<SilentImportProgress>();
    ImportDisplayAsJob shownAsJob(*shown);
    const auto importAll = [&](JobDelegate& job) {
      ImportProgressOverJob progress(job);
      ImportBatch batch(doc);
      const int total = static_cast<int>(files.size());
      for (int i = 0; i < total; ++i) {
        const ImportLoopFile& file = files[static_cast<std::size_t>(i)];
        progress.ShowFile(platform::fileNameOf(file.path), i + 1, total);
        progress.StepTo(0);
        if (admit && !admitOnCallersThread(admit, file.path)) continue;
        batch.BeforeFile(folderWithSlash);
        int code = -1;
        bool cancelled = false;
        try {
          code = doc.ImportFile(&progress, nullptr, file.path, folderWithSlash, nullptr, file.position, false,
                                true, &cancelled);
        } catch (...) {
          progress.ReportError("インポート中にエラーが発生しました。\n処理を中断します。", kImportLoopCaption);
        }
        batch.AfterFile();
        // Between two files the catalogue is at rest: a pane that had to
        // wait for it reads now.
        doc.LetWaitingReadsIn();
        if (code == 1) ++registered;
        // -2: the folder is full, and the import has said so; nothing more fits.
        if (code == -1 || code == -2) {
          // A cancel is the user's own stop.
          if (!cancelled) stoppedAt = static_cast<std::size_t>(i);
          break;
        }
      }
      batch.Commit();
    };
    // Off the GUI thread under a display: the window repaints and the
    // dialog's Cancel works while the files are copied and converted. The
    // catalogue is the import's meanwhile: its transaction stays open from
    // file to file, and a pane that reopened the shown folder under it
    // would roll the pending files back.
    if (display)
      doc.RunOffGuiThread(shownAsJob, importAll);
    else
      importAll(shownAsJob);
  }
  if (stoppedAt) tellLeftOut(doc.ImportDelegate(), files, *stoppedAt);
  if (after == AfterImportLoop::ShowFolder) doc.LoadFolder(folderWithSlash, 0);
  return registered;
}
