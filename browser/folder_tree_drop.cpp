#include "browser/folder_tree_drop.h"

#include "browser/board_file_drop.h"
#include "browser/folder_tree.h"
#include "browser/pending_work_scope.h"
#include "catalogue/file_utilities.h"
#include "document/fd3_doc.h"
#include "platform/paths.h"
#include "document/import_loop.h"
#include "dialogs/progress_dialogs.h"

#include <QTreeWidgetItem>

#include <utility>

FolderTreeDrop::FolderTreeDrop(FolderTree* tree, CFD3Doc& doc, SettingsSource settings)
    : LocalFileDrop(tree, std::move(settings)), tree_(tree), doc_(doc) {}

void FolderTreeDrop::OnDropFiles(QPoint clientPoint, const std::vector<std::string>& names) {
  // An import: requests that arrive meanwhile wait for its end.
  PendingWorkScope busy(tree_);
  QTreeWidgetItem* item = tree_->itemAt(clientPoint);
  if (!item) item = tree_->currentItem();
  if (!item) return;
  const std::string folder = platform::withoutTrailingSlash(tree_->GetItemPath(item));
  if (folder.empty() || CheckDiskFree(platform::withTrailingSlash(folder))) return;
  UseImportSettings(doc_);
  std::vector<ImportLoopFile> files;
  for (const std::string& name : names) files.push_back({name, std::nullopt});
  bool folderTold = false;
  // The selected folder is shown again with what came in; a drop on another
  // folder leaves the window as it was: its open folder is still the one the
  // user chose, where the next command (or a list import handed over
  // meanwhile) works.
  const AfterImportLoop after =
      item == tree_->currentItem() ? AfterImportLoop::ShowFolder : AfterImportLoop::KeepShown;
  ImportFileLoop(
      doc_, folder, files, ImportDisplayOn(tree_->window()),
      [&](const std::string& path) { return BoardFileDrop::AdmitDroppedName(doc_, path, folderTold); }, after);
}
