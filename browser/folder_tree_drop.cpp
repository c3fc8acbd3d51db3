#include "browser/folder_tree_drop.h"

#include "browser/board_file_drop.h"
#include "browser/folder_tree.h"
#include "browser/pending_work_scope.h"
#include "catalogue/file_utilities.h"
#include "document/entry_holder.h"
#include "document/fd3_doc.h"
#include "platform/paths.h"
#include "document/import_loop.h"
#include "dialogs/progress_dialogs.h"

#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidgetItem>
#include <QUrl>

FolderTreeDrop::FolderTreeDrop(FolderTree* tree, CFD3Doc& doc) : LocalFileDrop(tree), tree_(tree), doc_(doc) {}

void FolderTreeDrop::OnDropFiles(QPoint clientPoint, const std::vector<std::string>& names) {
  // An import: requests that arrive meanwhile wait for its end.
  PendingWorkScope busy(tree_);
  QTreeWidgetItem* item = tree_->itemAt(clientPoint);
  if (!item) item = tree_->currentItem();
  if (!item) return;
  const std::string folder = platform::withoutTrailingSlash(tree_->GetItemPath(item));
  const std::string shown = platform::withoutTrailingSlash(doc_.EntryList().GetFolderPath());
  if (folder.empty() || CheckDiskFree(platform::withTrailingSlash(folder))) return;
  std::vector<ImportLoopFile> files;
  for (const std::string& name : names) files.push_back({name, std::nullopt});
  bool folderTold = false;
  ImportFileLoop(doc_, folder, files, ImportDisplayOn(tree_->window()),
                 [&](const std::string& path) { return BoardFileDrop::AdmitDroppedName(doc_, path, folderTold); });
  // The import shows the folder it filled; the board goes back to the
  // folder selected in the tree.
  if (folder != shown && !shown.empty()) doc_.LoadFolder(platform::withTrailingSlash(shown), 0);
}
