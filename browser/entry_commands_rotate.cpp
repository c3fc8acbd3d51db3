// EntryCommands::Rotate: the image pages of entries turned on disk, in
// their formats, with their stored thumbnails and dates.
#include "browser/entry_commands.h"

#include "browser/entry_source.h"
#include "catalogue/catalogue_records.h"
#include "document/entry_holder.h"
#include "document/image_utilities.h"
#include "document/page_edits.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"
#include "dialogs/image_ctrl.h"

#include <QFile>
#include <QFileInfo>
#include <QSize>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace {

constexpr const char* kRotateCaption = "回転";
constexpr std::int32_t kWhite = 0xFFFFFF;

void tellRotate(const char* format, const ItemInfo& page) {
  char text[1024];
  std::snprintf(text, sizeof text, format, page.Title.c_str(), page.Ext.c_str());
  platform::messageBox(text, platform::Buttons::Ok, platform::Icon::Warning, kRotateCaption);
}

QSize heldSize(CImageCtrl& ctrl) {
  return QSize(static_cast<int>(ctrl.GetImageWidth()), static_cast<int>(ctrl.GetImageHeight()));
}

// Rotates every page of the image file at path in place, keeping its format
// and a depth that format takes; false when the file is left as it was. A
// file of several pages is written beside it and renamed over it, so that
// no page is lost: under the program's own temporary name, which no file of
// the user's bears and which the folder's next open clears should the
// rotation be cut short. before and after: the first page's size, which the
// item's annotations lie on.
bool rotateFile(CImageCtrl& ctrl, const std::string& path, int degrees, int bmpResolution, QSize& before,
                QSize& after) {
  ctrl.SetImageHandle(0);
  if (ctrl.GetFileInfo(path, 1, 0) != 0) return false;
  const int pages = std::max(1, static_cast<int>(ctrl.GetInfoPageCount()));
  std::string target = path;
  if (pages > 1 && platform::makePartialFile(path, target) != 0) return false;
  bool ok = true;
  for (int page = 1; ok && page <= pages; ++page) {
    ok = ctrl.LoadFile(path, 0, page, 1) == 0;
    int format = 0, bits = 0, quality = 0;
    std::string otherExtension;
    bool keepSource = true;
    if (ok) GetSaveFormatRules(ctrl.engine(), path, format, bits, quality, &otherExtension, keepSource, bmpResolution);
    // A format the file cannot be written back in would put another
    // format under the file's own extension.
    if (ok && page == 1) before = heldSize(ctrl);
    ok = ok && otherExtension.empty() && ctrl.Rotate(degrees * 100, 1, kWhite) == 0;
    if (ok && page == 1) after = heldSize(ctrl);
    ok = ok && ctrl.SaveToFile(target, static_cast<short>(format), static_cast<short>(bits), static_cast<short>(quality),
                         page > 1 ? 1 : 0) == 0;
    ctrl.SetImageHandle(0);
  }
  if (pages > 1) {
    if (ok) ok = platform::renameReplacing(target, path) == 0;
    if (!ok) std::remove(target.c_str());
  }
  return ok;
}

}  // namespace

CommandResult EntryCommands::Rotate(const std::vector<int>& indices, int degrees, int bmpResolution,
                                    JobDelegate* progress) {
  if (degrees != 90 && degrees != 180 && degrees != 270) return CommandResult::Cancelled();
  // A control of the rotation's own: a pane refreshing a picture remakes the
  // document's control, which would pull it from under the loop.
  CImageCtrl ctrl;
  // The rotated documents by folder, whose dates become today at the end.
  struct Turned {
    PageEdits edits;
    std::set<int> items, stacks;
  };
  std::map<std::string, Turned> turned;
  CommandResult end = CommandResult::Done({});
  bool cancelled = false;
  for (int index : indices) {
    const DisplayEntry* e = source_.Entry(index);
    std::optional<PageEdits> folder = e ? source_.FolderEdits(index) : std::nullopt;
    if (!folder) continue;
    StackInfo stack;
    ItemInfo item;
    if (!source_.ReadRecords(index, stack, item)) continue;
    std::vector<ItemInfo> pages;
    if (e->isStack()) {
      source_.ReadStackPages(index, pages);
    } else {
      pages.push_back(item);
    }
    const std::string dir = source_.EntryFolder(index);
    bool rotated = false, currentRotated = false;
    for (const ItemInfo& page : pages) {
      if (!page.IsImage()) continue;
      if (progress) {
        progress->SetProgressTexts(FileNameOf(page), "");
        if (progress->PumpAndCheckCancel()) {
          cancelled = true;
          break;
        }
      }
      const std::string path = platform::joinPath(dir, FileNameOf(page));
      const QFileInfo file(QString::fromStdString(path));
      if (!file.exists()) {
        tellRotate("ファイル %s.%s を発見できませんでした。", page);
        continue;
      }
      if (!(file.permissions() & QFileDevice::WriteOwner)) {
        tellRotate("ファイル %s.%s は書込み禁止になっていますので、回転できません。", page);
        continue;
      }
      QSize before, after;
      if (!rotateFile(ctrl, path, degrees, bmpResolution, before, after)) {
        tellRotate("ファイル %s.%s を回転できませんでした。", page);
        continue;
      }
      // The annotations and the thumbnail turn with the page, as in the viewer.
      ShowFailures(folder->TurnPageRecords(page, degrees, before, after));
      rotated = true;
      if (e->isStack() && page.PageNo == stack.CurPageNo) currentRotated = true;
    }
    if (rotated) {
      Turned& inFolder = turned.try_emplace(dir, Turned{*folder, {}, {}}).first->second;
      (e->isStack() ? inFolder.stacks : inFolder.items).insert(e->number);
      // A stack shows its current page: only then is its picture stale.
      if (!e->isStack() || currentRotated) end.changed.push_back(index);
    }
    if (cancelled) break;
  }
  if (progress) progress->SetProgressTexts("", "表示更新処理中");
  for (auto& [dir, inFolder] : turned)
    if (!inFolder.stacks.empty()) ShowFailures(inFolder.edits.DateTurned(inFolder.stacks, true));
  for (auto& [dir, inFolder] : turned)
    if (!inFolder.items.empty()) ShowFailures(inFolder.edits.DateTurned(inFolder.items, false));
  if (cancelled) end.status = CommandStatus::Cancelled;
  return end;
}
