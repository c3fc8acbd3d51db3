#include "document/import_loop.h"

#include "catalogue/folder_database.h"
#include "document/fd3_doc.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {
constexpr const char* kImportLoopCaption = "インポート";

constexpr std::size_t kMostNamesTold = 20;

// After a stop the files from the one that stopped it on were not imported:
// the user is told which, so that none is missed without a word.
void tellLeftOut(const std::vector<ImportLoopFile>& files, std::size_t from) {
  std::string text = "次のファイルはインポートされませんでした。";
  for (std::size_t i = from; i < files.size() && i < from + kMostNamesTold; ++i) text += "\n" + files[i].path;
  if (files.size() - from > kMostNamesTold)
    text += "\nほか " + std::to_string(files.size() - from - kMostNamesTold) + " 件";
  platform::messageBox(text, platform::Buttons::Ok, platform::Icon::Warning, kImportLoopCaption);
}
}  // namespace

int ImportRoomLeft(CFD3Doc& doc) {
  const int limit = doc.importSettings().folderMax;
  int count = 0;
  if (doc.Database().IsOpen() && doc.Database().GetTotalItemCount(count) != 0) count = 0;
  return std::max(0, limit - count);
}

int ImportFileLoop(CFD3Doc& doc, const std::string& folder, const std::vector<ImportLoopFile>& files,
                   const ImportDisplay& display, const std::function<bool(const std::string& path)>& admit) {
  const std::string folderWithSlash = platform::withTrailingSlash(folder);
  int registered = 0;
  std::optional<std::size_t> stoppedAt;
  {
    std::unique_ptr<ImportProgress> progress = display ? display() : std::make_unique<SilentImportProgress>();
    ImportBatch batch(doc);
    const int total = static_cast<int>(files.size());
    for (int i = 0; i < total; ++i) {
      const ImportLoopFile& file = files[static_cast<std::size_t>(i)];
      progress->ShowFile(platform::fileNameOf(file.path), i + 1, total);
      progress->StepTo(0);
      if (admit && !admit(file.path)) continue;
      batch.BeforeFile(folderWithSlash);
      int code = -1;
      bool cancelled = false;
      try {
        code = doc.ImportFile(progress.get(), nullptr, file.path, folderWithSlash, nullptr, file.position, false,
                              true, &cancelled);
      } catch (...) {
        platform::messageBox("インポート中にエラーが発生しました。\n処理を中断します。", platform::Buttons::Ok,
                             platform::Icon::Warning, kImportLoopCaption);
      }
      batch.AfterFile();
      if (code == 1) ++registered;
      // -2: the folder is full, and the import has said so; nothing more fits.
      if (code == -1 || code == -2) {
        // A cancel is the user's own stop.
        if (!cancelled) stoppedAt = static_cast<std::size_t>(i);
        break;
      }
    }
    batch.Commit();
  }
  if (stoppedAt) tellLeftOut(files, *stoppedAt);
  doc.LoadFolder(folderWithSlash, 0);
  return registered;
}
