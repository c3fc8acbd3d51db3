/*
 * Runs the import of chosen files into the open folder, from the checks before the dialog to the
 * reload after the last file. The command stores the settings in the document, prepares the
 * folder's catalogue, works out how many files still fit and passes the choice to the loop. The
 * loop imports file by file through the document inside a commit batch, which has to be committed
 * before the folder is loaded again.
 */
#include "shell/import_command.h"

#include "catalogue/file_utilities.h"
#include "document/fd3_doc.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "dialogs/import_dialogs.h"
#include "shell/kankyo_settings.h"
#include "dialogs/main_window.h"
#include "dialogs/progress_dialogs.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {
constexpr const char* kImportCaption = "インポート";

// The folder's catalogue checked, made when it has none, and opened before
// the user chooses anything: 0, or the number of the step that failed
// (1 the check, 2 the making, 3 the opening).
int prepareImportCatalogue(CFD3Doc& doc, const std::string& folder) {
  int exists = 0;
  if (doc.CheckFolderDatabase(folder, exists) != 0) return 1;
  if (exists == 0) {
    const int code = doc.Database().InitFolder(platform::workFolder(platform::workfolder::kDb), folder);
    if (code != 0) return 2;
  }
  return doc.OpenFolderDatabase(folder) ? 0 : 3;
}

constexpr std::size_t kMostNamesTold = 20;

// After a stop the files from the one that stopped it on were not imported:
// the user is told which, so that none is missed without a word.
void tellLeftOut(const std::vector<ImportLoopFile>& files, std::size_t from) {
  // With 30 files and a stop at index 5, 25 were left out: 20 are named and the last line counts
  // the other 5.
  std::string text = "次のファイルはインポートされませんでした。";
  for (std::size_t i = from; i < files.size() && i < from + kMostNamesTold; ++i) text += "\n" + files[i].path;
  if (files.size() - from > kMostNamesTold)
    text += "\nほか " + std::to_string(files.size() - from - kMostNamesTold) + " 件";
  platform::messageBox(text, platform::Buttons::Ok, platform::Icon::Warning, kImportCaption);
}
}  // namespace

ImportSettings ImportSettingsOf(const KankyoSettings& k) {
  ImportSettings s;
  s.folderMax = k.KankyoShowFolderMax2000;
  s.storage.bmpResolution = k.KankyoBmpRes;
  s.storage.autoCompression[0] = k.KankyoAutoCmp1;
  s.storage.autoCompression[1] = k.KankyoAutoCmp2;
  s.storage.autoCompression[2] = k.KankyoAutoCmp3;
  s.storage.autoCompression[3] = k.KankyoAutoCmp4;
  s.corrections.spin = k.KankyoScanSpin;
  s.corrections.spinR = k.KankyoScanSpinR;
  s.corrections.invert = k.KankyoScanInvert;
  s.corrections.despeckle = k.KankyoScanDespeckle;
  s.corrections.deskew = k.KankyoScanDeskew;
  return s;
}

int ImportRoomLeft(CFD3Doc& doc) {
  const int limit = doc.importSettings().folderMax;
  int count = 0;
  // A closed catalogue, or a count that fails, is taken as an empty folder, so the full limit is
  // returned; the document's import of a file counts again before it registers anything.
  if (doc.Database().IsOpen() && doc.Database().GetTotalItemCount(count) != 0) count = 0;
  return std::max(0, limit - count);
}

void RunImportCommand(CFD3Doc& doc, QWidget* owner, const KankyoSettings& settings) {
  doc.SetImportSettings(ImportSettingsOf(settings));
  const std::string folder = doc.EntryList().GetFolderPath();
  if (folder.empty()) {
    platform::messageBox("インポート先のフォルダを発見できませんでした。\n処理を中断します。", platform::Buttons::Ok,
                         platform::Icon::Warning, kImportCaption);
    return;
  }
  if (const int failed = prepareImportCatalogue(doc, platform::withoutTrailingSlash(folder))) {
    platform::messageBox("フォルダの初期化に失敗しました。(" + std::to_string(failed) + ")", platform::Buttons::Ok,
                         platform::Icon::Warning, kImportCaption);
    return;
  }
  // Asked only after the catalogue was opened, since a closed one would count as empty.
  const int room = ImportRoomLeft(doc);
  if (room <= 0) {
    char text[256];
    std::snprintf(text, sizeof text, "このフォルダは登録上限(%d件)を超えました。\n追加登録できません。",
                  doc.importSettings().folderMax);
    platform::messageBox(text, platform::Buttons::Ok, platform::Icon::Warning, kImportCaption);
    return;
  }
  // The dialog gets the room so that it can refuse a larger selection before a file is touched. It
  // counts files; the pages of a file are measured against the limit by the import itself.
  CDlgImport dialog(owner, room);
  if (dialog.exec() != QDialog::Accepted) return;
  std::vector<ImportLoopFile> files;
  for (const QString& path : dialog.selectedFiles()) files.push_back({path.toStdString(), std::nullopt});
  ImportFileLoop(doc, folder, files, owner);
}

// Returns how many files were registered; a file of several pages counts once. An empty admit lets
// every file through, and a file it turns down is skipped without ending the loop.
int ImportFileLoop(CFD3Doc& doc, const std::string& folder, const std::vector<ImportLoopFile>& files,
                   QWidget* owner, const std::function<bool(const std::string& path)>& admit) {
  const std::string folderWithSlash = platform::withTrailingSlash(folder);
  int registered = 0;
  std::optional<std::size_t> stoppedAt;
  {
    auto progress = std::make_unique<ImportProgressDlg>();
    progress->Create(owner ? owner : MainWindow());
    ImportBatch batch(doc);
    const int total = static_cast<int>(files.size());
    for (int i = 0; i < total; ++i) {
      const ImportLoopFile& file = files[static_cast<std::size_t>(i)];
      progress->SetFile(QString::fromStdString(platform::fileNameOf(file.path)), i + 1, total);
      progress->StepTo(0);
      if (admit && !admit(file.path)) continue;
      batch.BeforeFile(folderWithSlash);
      // Stays -1 when the import throws, so that an exception ends the loop like a failure.
      int code = -1;
      try {
        code = doc.ImportFile(progress.get(), nullptr, file.path, folderWithSlash, nullptr, file.position, false,
                              true);
      } catch (...) {
        platform::messageBox("インポート中にエラーが発生しました。\n処理を中断します。", platform::Buttons::Ok,
                             platform::Icon::Warning, kImportCaption);
      }
      batch.AfterFile();
      // Code 0 is a file that was refused: it is not counted and the loop goes on with the next.
      if (code == 1) ++registered;
      // -2: the folder is full, and the import has said so; nothing more fits.
      if (code == -1 || code == -2) {
        // A cancel is the user's own stop.
        if (!progress->cancelSeen()) stoppedAt = static_cast<std::size_t>(i);
        break;
      }
    }
    // Commits the rows still pending, also after a stop, ahead of the reload below, as closing the
    // catalogue would roll them back.
    batch.Commit();
    progress->Close();
  }
  if (stoppedAt) tellLeftOut(files, *stoppedAt);
  doc.LoadFolder(folderWithSlash, 0);
  return registered;
}
