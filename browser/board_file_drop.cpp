/*
 * Turns files dropped on the board into an import into the folder it shows. OnDropFiles first
 * makes sure of a folder and disk space and applies the import settings, then gives ImportFileLoop
 * a position for each name and a callback. Through that callback AdmitDroppedName refuses missing
 * files and folders, telling the user.
 */
#include "browser/board_file_drop.h"

#include "browser/board_geometry.h"
#include "browser/pending_work_scope.h"
#include "browser/thumbnail_pane_wnd.h"
#include "catalogue/file_utilities.h"
#include "document/fd3_doc.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"
#include "document/import_loop.h"
#include "dialogs/progress_dialogs.h"
#include "dialogs/main_window.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr const char* kDropCaption = "インポート";

}  // namespace

BoardFileDrop::BoardFileDrop(ThumbnailPaneWnd* board, CFD3Doc& doc, SettingsSource settings)
    : LocalFileDrop(board, std::move(settings)), board_(board), doc_(doc) {
  setObjectName(QStringLiteral("BoardFileDrop"));
}

bool BoardFileDrop::AdmitDroppedName(CFD3Doc& doc, const std::string& path, bool& folderTold) {
  const QFileInfo info(QString::fromStdString(path));
  // exists() follows links, so a link whose target is gone reports false; isSymLink() lets it
  // through to the import.
  if (!info.exists() && !info.isSymLink()) {
    if (QWidget* main = MainWindow()) main->raise();
    platform::messageBox("「 " + path + " 」をインポートしようとしましたが、発見できませんでした。",
                         platform::Buttons::Ok, platform::Icon::Warning, kDropCaption);
    return false;
  }
  // This follows links as well: a link to a folder is refused like the folder.
  if (info.isDir()) {
    // One word about folders is enough for a drop.
    if (!folderTold)
      platform::messageBox("「 " + path + " 」をインポートしようとしました。\nフォルダはインポートできません。",
                           platform::Buttons::Ok, platform::Icon::Warning, kDropCaption);
    folderTold = true;
    return false;
  }
  return true;
}

// A drop at (100, 200) puts index 0 at (100, 160) and index 2 at (140, 200). With a drop at y = 30
// the first would be at -10 and is raised to 0.
QPoint BoardFileDrop::PositionFor(QPoint boardPoint, int index) {
  const int x = boardPoint.x() + kStep * index;
  const int y = boardPoint.y() + kStep * index - kAnchorAbove;
  return {std::clamp(x, 0, board::kMaxBoardHeight), std::clamp(y, 0, board::kMaxBoardHeight)};
}

void BoardFileDrop::OnDropFiles(QPoint clientPoint, const std::vector<std::string>& names) {
  // An import: requests that arrive meanwhile wait for its end.
  PendingWorkScope busy(board_);
  const std::string folder = doc_.EntryList().GetFolderPath();
  if (folder.empty()) {
    platform::messageBox("インポート先のフォルダを発見できませんでした。\n処理を中断します。", platform::Buttons::Ok,
                         platform::Icon::Warning, kDropCaption);
    return;
  }
  // True means stop: nothing has been imported or changed yet.
  if (CheckDiskFree(folder)) return;
  UseImportSettings(doc_);
  const board::Point scroll = board_->scrollPosition();
  // Client to board coordinates: a drop at y = 50 on a board scrolled by 300 lands at 350.
  const QPoint boardPoint(clientPoint.x() + scroll.x, clientPoint.y() + scroll.y);
  // Positions are fixed before names are admitted, so a refused name leaves its step empty.
  std::vector<ImportLoopFile> files;
  for (std::size_t i = 0; i < names.size(); ++i)
    files.push_back({names[i], PositionFor(boardPoint, static_cast<int>(i))});
  // Lives for one drop. The callback holds it by reference and must not be kept beyond this call.
  bool folderTold = false;
  auto admit = [&](const std::string& path) { return AdmitDroppedName(doc_, path, folderTold); };
  ImportFileLoop(doc_, folder, files, ImportDisplayOn(board_->window()), admit);
}
