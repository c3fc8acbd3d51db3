#include "shell/intake_controller.h"

#include "document/fd3_doc.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "document/folder_intake.h"
#include "frame/frame_view.h"
#include "document/kankyo_settings.h"
#include "shell/migration_dlg.h"
#include "dialogs/progress_dialogs.h"

#include <QFileInfo>
#include <QMainWindow>

#include <memory>
#include <utility>

namespace {

void tellNothingToMigrate() {
  platform::messageBox("移行するデータがありません。", platform::Buttons::Ok, platform::Icon::Warning, "データ移行");
}

}  // namespace

IntakeController::IntakeController(QMainWindow& window, const KankyoSettings& settings, CurrentDesktop desktop,
                                   Activate activate)
    : window_(window), settings_(settings), currentDesktop_(std::move(desktop)), activate_(std::move(activate)) {}

IntakeController::~IntakeController() = default;

void IntakeController::SetDocument(CFD3Doc* document) { document_ = document; }

bool IntakeController::ChooseMigrationFolders(std::vector<std::string>& folders) {
  if (migrationChooser_) return migrationChooser_(folders);
  MigrationDlg dialog(&window_);
  dialog.SetFolders(folders);
  if (dialog.exec() != QDialog::Accepted) return false;
  folders = dialog.GetFolders();
  return true;
}

void IntakeController::MigrateEarlierProduct(const QString& commandLine) {
  const std::string request = RequestFileOfCommandLine(commandLine.toStdString(), "/DU2.Import");
  // A request that names no file is reported, never guessed at.
  if (request.empty() || !QFileInfo(QString::fromStdString(request)).isFile()) {
    tellNothingToMigrate();
    return;
  }
  std::vector<std::string> chosen = ReadMigrationCandidates(request);
  if (!ChooseMigrationFolders(chosen)) return;
  const std::vector<std::string> folders = KeepEarlierProductFolders(chosen);
  if (folders.empty()) {
    tellNothingToMigrate();
    return;
  }
  if (!document_) return;
  activate_();
  auto progress = std::make_unique<ImportProgressDlg>();
  progress->Create(&window_);
  IntakeRun run(*document_, *progress, ParentFolder(), kMigrationFolderName, "パスが不正です。(MMIO:01)",
                settings_.KankyoShowFolderMax2000);
  RunEarlierMigration(run, folders);
  activate_();
  progress->Close();
  ShowResult(run.firstFolder);
}

void IntakeController::ImportList(const QString& commandLine) {
  const std::string importFolder = platform::workFolder(platform::workfolder::kImport);
  // A request without a file name ("/Import" last, or followed by "") names
  // no request file either: the user is told so, like a missing one.
  const std::string name = RequestFileOfCommandLine(commandLine.toStdString(), "/Import");
  const std::string request = platform::joinPath(importFolder, platform::fileNameOf(name));
  if (!CheckListImportRequest(request) || !document_) return;
  RunListIntake(importFolder, [&](IntakeRun& run) { return RunListImport(run, importFolder, request); });
}

void IntakeController::RunListIntake(const std::string& importFolder,
                                     const std::function<ListImportOutcome(IntakeRun&)>& intake) {
  activate_();
  auto progress = std::make_unique<ImportProgressDlg>();
  progress->Create(&window_);
  IntakeRun run(*document_, *progress, ParentFolder(), kListImportFolderName, "パスが不正です。(MWIO:01)",
                settings_.KankyoShowFolderMax2000);
  const ListImportOutcome outcome = intake(run);
  activate_();
  progress->Close();
  ShowResult(run.firstFolder);
  // Over the window that shows what was registered, the progress gone.
  TellListImportOutcome(outcome, importFolder);
}

void IntakeController::FileDropFolderLeftovers() {
  const DropFolderLeftovers leftovers = std::exchange(leftovers_, {});
  if (leftovers.empty() || !document_) return;
  const std::string importFolder = platform::workFolder(platform::workfolder::kImport);
  RunListIntake(importFolder,
                [&](IntakeRun& run) { return FileListImportLeftovers(run, importFolder, leftovers); });
}

std::string IntakeController::ShownFolder() const {
  // The folder the window shows, also one without a catalogue: the
  // document's last open catalogue may be another folder's, one the window
  // showed before or one that other work opened.
  return document_ ? platform::withoutTrailingSlash(document_->EntryList().GetFolderPath()) : std::string();
}

std::string IntakeController::ParentFolder() const {
  if (const std::string shown = ShownFolder(); !shown.empty()) return shown;
  if (const auto* view = dynamic_cast<const FrameView*>(window_.centralWidget())) {
    const std::string selected = view->SelectedFolder();
    if (!selected.empty()) return platform::withoutTrailingSlash(selected);
  }
  return platform::withoutTrailingSlash(currentDesktop_().toStdString());
}

void IntakeController::ShowResult(const std::string& firstFolder) {
  auto* view = dynamic_cast<FrameView*>(window_.centralWidget());
  if (view) view->RefreshSelectedFolder();
  if (!firstFolder.empty() && view && view->SelectFolderInTree(firstFolder) == 1) return;
  if (!document_) return;
  // Without a tree the document opens the new folder itself; otherwise the
  // folder the window shows is shown again.
  const std::string folder = !firstFolder.empty() && !view ? firstFolder : ShownFolder();
  if (!folder.empty()) document_->LoadFolder(platform::withTrailingSlash(folder), 0);
}
