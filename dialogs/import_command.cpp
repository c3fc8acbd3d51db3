/*
 * Runs the import command as a chain of checks, each of which ends it with a message before the
 * user has chosen any file. The import settings go into the document first, then the folder's
 * catalogue is made ready, then the remaining room is worked out. That room limits the file
 * dialog, and the accepted paths go to the shared import loop.
 */
#include "dialogs/import_command.h"

#include "catalogue/file_utilities.h"
#include "document/fd3_doc.h"
#include "document/import_loop.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "dialogs/import_dialogs.h"
#include "document/kankyo_settings.h"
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
  // A non-zero result means the check itself failed. A missing catalogue is no failure: it leaves
  // exists at 0 and leads to the making step.
  if (doc.CheckFolderDatabase(folder, exists) != 0) return 1;
  if (exists == 0) {
    const int code = doc.InitFolderDatabase(folder);
    if (code != 0) return 2;
  }
  return doc.OpenFolderDatabase(folder) ? 0 : 3;
}

}  // namespace

void RunImportCommand(CFD3Doc& doc, QWidget* owner, const KankyoSettings& settings) {
  doc.SetImportSettings(ImportSettingsOf(settings));
  const std::string folder = doc.EntryList().GetFolderPath();
  if (folder.empty()) {
    platform::messageBox("インポート先のフォルダを発見できませんでした。\n処理を中断します。", platform::Buttons::Ok,
                         platform::Icon::Warning, kImportCaption);
    return;
  }
  // The step number is shown in the message, so a report of (2) points to the making of the
  // catalogue.
  if (const int failed = prepareImportCatalogue(doc, platform::withoutTrailingSlash(folder))) {
    platform::messageBox("フォルダの初期化に失敗しました。(" + std::to_string(failed) + ")", platform::Buttons::Ok,
                         platform::Icon::Warning, kImportCaption);
    return;
  }
  const int room = ImportRoomLeft(doc);
  if (room <= 0) {
    char text[256];
    // The limit shown is the one set from the settings at the top of this function.
    std::snprintf(text, sizeof text, "このフォルダは登録上限(%d件)を超えました。\n追加登録できません。",
                  doc.importSettings().folderMax);
    platform::messageBox(text, platform::Buttons::Ok, platform::Icon::Warning, kImportCaption);
    return;
  }
  CDlgImport dialog(owner, room);
  // A cancelled dialog ends the command without a message; the catalogue made or opened above
  // stays as it is.
  if (dialog.exec() != QDialog::Accepted) return;
  std::vector<ImportLoopFile> files;
  for (const QString& path : dialog.selectedFiles()) files.push_back({path.toStdString(), std::nullopt});
  ImportFileLoop(doc, folder, files, ImportDisplayOn(owner));
}
