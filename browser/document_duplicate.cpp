/*
 * Picks an unused title for a copy, then makes the copy in steps that can be taken back.
 * DuplicateItemRecord runs FindCopyTitle first, adds the row, sets its position and copies one or
 * two files; a failure after the row was added unregisters that row again. The title search
 * reserves nothing, so the file copy itself still refuses a name taken in the meantime.
 */
#include "browser/document_duplicate.h"

#include "catalogue/catalogue_records.h"
#include "catalogue/folder_database.h"
#include "document/image_utilities.h"

#include <filesystem>
#include <system_error>

namespace duplicate {

namespace {

namespace fs = std::filesystem;

// The symlink test catches a dangling link, for which fs::exists gives false although the name is
// taken.
bool exists(const std::string& path) {
  std::error_code error;
  return fs::exists(fs::u8path(path), error) || fs::is_symlink(fs::u8path(path), error);
}

bool itemFound(FolderDatabase& db, const std::string& title, const std::string& ext) {
  int found = 0, itemNo = 0;
  db.FindItem(title, ext, found, itemNo);
  return found != 0;
}

// Copies from to a new file to; never replaces a file.
bool copyNew(const std::string& from, const std::string& to) {
  std::error_code error;
  return fs::copy_file(fs::u8path(from), fs::u8path(to), fs::copy_options::none, error) && !error;
}

void removeFile(const std::string& path) {
  std::error_code error;
  fs::remove(fs::u8path(path), error);
}

bool equalsTxt(const std::string& ext) {
  return ext.size() == 3 && (ext[0] | 0x20) == 't' && (ext[1] | 0x20) == 'x' && (ext[2] | 0x20) == 't';
}

}  // namespace

std::string CopySuffix(int n) { return n == 1 ? std::string("のコピー") : "のコピーその" + std::to_string(n); }

Result FindCopyTitle(FolderDatabase& db, const std::string& folder, const ItemInfo& source, std::string& title) {
  for (int n = 1; n <= kMaxAttempts; ++n) {
    const std::string candidate = source.Title + CopySuffix(n);
    const std::string file = folder + candidate + "." + source.Ext;
    if (exists(file)) continue;
    if (!source.TextExt.empty() && exists(file + "." + source.TextExt)) continue;
    if (itemFound(db, candidate, source.Ext)) continue;
    // For memo.jpg the first copy is memoのコピー.jpg; a catalogued TXT item titled memoのコピー.jpg would
    // own the file name of that copy's attached text.
    if (itemFound(db, candidate + "." + source.Ext, "TXT")) continue;
    if (equalsTxt(source.Ext)) {
      // The reverse case: a copy of memo.jpg.txt would be memo.jpgのコピー.txt, which is also the
      // attached text name of an item memo with extension jpgのコピー.
      const std::size_t point = source.Title.rfind('.');
      if (point != std::string::npos &&
          itemFound(db, source.Title.substr(0, point), source.Title.substr(point + 1) + CopySuffix(n)))
        continue;
    }
    // A higher number never shortens the suffix, so a title that is too long ends the search at
    // once; any other refusal moves on to the next number.
    const int check = CheckTitle(candidate, source.Ext, std::string());
    if (check == kTitleTooLong || check == kNameTooLongForPath) return Result::NameTooLong;
    if (check == kTitleValid) {
      title = candidate;
      return Result::Done;
    }
  }
  return Result::NoFreeTitle;
}

Result DuplicateItemRecord(FolderDatabase& db, const std::string& folder, const ItemInfo& source, int posX,
                           int posY, ItemInfo& copy, int& dbCode) {
  dbCode = 0;
  std::string title;
  if (const Result found = FindCopyTitle(db, folder, source, title); found != Result::Done) return found;
  int newItemNo = 0;
  dbCode = db.DupToThisItem(source.ItemNo, title, source.Ext, newItemNo);
  if (dbCode != 0) return Result::CatalogueFailed;
  // Filled before the remaining steps, so copy describes an existing row only when Done is
  // returned.
  copy = source;
  copy.ItemNo = newItemNo;
  copy.Title = title;
  copy.SingleItemPosX = posX;
  copy.SingleItemPosY = posY;
  copy.Stacked = copy.StackNo = copy.PageNo = 0;
  // The result of UnregisterItem is dropped, so dbCode keeps the code that caused the failure, or
  // 0 when a file copy failed.
  const auto undoRow = [&] {
    DissolvedStack dissolved;
    db.UnregisterItem(newItemNo, dissolved);
  };
  dbCode = db.SetItemInfo(copy, fieldmask::kItemPosition);
  if (dbCode != 0) {
    undoRow();
    return Result::CatalogueFailed;
  }
  const std::string from = folder + source.Title + "." + source.Ext;
  const std::string to = folder + title + "." + source.Ext;
  if (!copyNew(from, to)) {
    undoRow();
    return Result::FileCopyFailed;
  }
  if (!source.TextExt.empty() && !copyNew(from + "." + source.TextExt, to + "." + source.TextExt)) {
    removeFile(to);
    undoRow();
    return Result::FileCopyFailed;
  }
  return Result::Done;
}

}  // namespace duplicate
