#include "browser/document_duplicate.h"

#include "browser/file_work_progress.h"
#include "catalogue/catalogue_records.h"
#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "platform/user_interaction.h"
#include "shell/image_utilities.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace duplicate {

namespace {

namespace fs = std::filesystem;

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

constexpr const char* kDuplicateFailed = "複製に失敗しました。";
constexpr const char* kDuplicateNameTooLong = "複製するにはファイル名が長すぎます。";
constexpr const char* kDuplicateStackTitleTooLong = "複製するにはスタックタイトル名が長すぎます。";

std::string fileNameOf(const ItemInfo& item) { return item.Ext.empty() ? item.Title : item.Title + "." + item.Ext; }

void reportOf(FolderDatabase& db, int code) {
  SetActiveFolderDatabase(&db);
  ShowLastDbError(code, false);
}

void tell(const std::string& text) { platform::messageBox(text, platform::Buttons::Ok, platform::Icon::Warning); }

// The message of a copy that was not made; the catalogue's own failures
// were reported when they happened.
void tellResult(Result result) {
  switch (result) {
    case Result::NameTooLong: tell(kDuplicateNameTooLong); break;
    case Result::NoFreeTitle:
    case Result::FileCopyFailed: tell(kDuplicateFailed); break;
    default: break;
  }
}

void placeOf(int placement, int x, int y, int& outX, int& outY) {
  if (placement == kPlaceUnplaced) {
    outX = outY = 0;
  } else if (placement == kPlaceBesideAuto) {
    outX = x + 1;
    outY = y;
  } else {
    outX = x + kOffsetStep;
    outY = y + kOffsetStep;
  }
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
    if (itemFound(db, candidate + "." + source.Ext, "TXT")) continue;
    if (equalsTxt(source.Ext)) {
      const std::size_t point = source.Title.rfind('.');
      if (point != std::string::npos &&
          itemFound(db, source.Title.substr(0, point), source.Title.substr(point + 1) + CopySuffix(n)))
        continue;
    }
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
  copy = source;
  copy.ItemNo = newItemNo;
  copy.Title = title;
  copy.SingleItemPosX = posX;
  copy.SingleItemPosY = posY;
  copy.Stacked = copy.StackNo = copy.PageNo = 0;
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

bool RoomForCopies(FolderDatabase& db, const std::string& folderWithSlash, int count, int folderMax) {
  int total = 0;
  const int code = db.GetTotalItemCount(total);
  reportOf(db, code);
  if (code != 0) return false;
  if (total + count > folderMax) {
    tell("データの登録は、各フォルダ " + std::to_string(folderMax) + " 件までです");
    return false;
  }
  return !CheckDiskFree(folderWithSlash);
}

int CopyItem(FolderDatabase& db, const std::string& folderWithSlash, const ItemInfo& source, int x, int y,
             int placement, ItemInfo& copy) {
  int posX = 0, posY = 0;
  placeOf(placement, x, y, posX, posY);
  int dbCode = 0;
  const Result result = DuplicateItemRecord(db, folderWithSlash, source, posX, posY, copy, dbCode);
  if (result == Result::CatalogueFailed) reportOf(db, dbCode);
  if (result != Result::Done) {
    tellResult(result);
    return 1;
  }
  return 0;
}

StackCopy CopyStackPages(FolderDatabase& db, const std::string& folderWithSlash, const StackInfo& stack,
                         int placement, FileWorkProgress* progress) {
  const std::string& dir = folderWithSlash;
  const auto report = [&db](int code) { reportOf(db, code); };
  int code = 0;
  std::vector<MergeElement> elements;
  std::vector<ItemInfo> copies;
  bool failed = false;
  bool cancelled = false;
  for (int p = 1; p <= stack.PageCount; ++p) {
    ItemInfo page;
    code = db.Stack2Item(stack.StackNo, p, page);
    report(code);
    if (code != 0) {
      failed = true;
      break;
    }
    if (progress) {
      progress->SetTexts(fileNameOf(page), "文書「 " + stack.Title + " 」：全 " + std::to_string(stack.PageCount) +
                                               " ファイル中 " + std::to_string(p) + " ファイル目");
      // A cancel keeps the pages copied so far; they are stacked below.
      if (progress->PumpAndCheckCancel()) {
        cancelled = true;
        break;
      }
    }
    ItemInfo copy;
    int dbCode = 0;
    const Result result = DuplicateItemRecord(db, dir, page, 0, 0, copy, dbCode);
    if (result == Result::CatalogueFailed) report(dbCode);
    if (result != Result::Done) {
      tellResult(result);
      failed = true;
      break;
    }
    MergeElement element;
    element.Kind = 0;
    element.No = copy.ItemNo;
    elements.push_back(element);
    copies.push_back(copy);
  }
  bool stacked = false;
  StackInfo record = stack;
  if (elements.size() >= 2) {
    if (progress) progress->SetTexts(stack.Title, "スタック処理中");
    bool titleFound = false;
    for (int n = 1; n <= kMaxAttempts; ++n) {
      const std::string candidate = stack.Title + CopySuffix(n);
      int found = 0, stackNo = 0;
      report(db.FindStack(candidate, found, stackNo));
      if (found) continue;
      const int check = FindInvalidTitleChar(candidate);
      if (check == kTitleTooLong) {
        tell(kDuplicateStackTitleTooLong);
        failed = true;
        break;
      }
      if (check == kTitleValid) {
        record.Title = candidate;
        titleFound = true;
        break;
      }
    }
    if (!titleFound && !failed) {
      tell(kDuplicateFailed);
      failed = true;
    }
    if (titleFound) {
      placeOf(placement, stack.StackPosX, stack.StackPosY, record.StackPosX, record.StackPosY);
      code = db.MergeN(record, elements);
      report(code);
      if (code == 0) {
        record.CurPageNo = std::min(static_cast<int>(elements.size()), std::max(stack.CurPageNo, 1));
        report(db.SetStackInfo(record, fieldmask::kStackCurPageNo));
        StackInfo stored;
        if (db.GetStackInfo(record.StackNo, stored) == 0) record = stored;
        stacked = true;
      } else {
        failed = true;
      }
    }
  }
  StackCopy made;
  made.stacked = stacked;
  made.failed = failed;
  made.cancelled = cancelled;
  made.record = record;
  made.copies = std::move(copies);
  return made;
}

}  // namespace duplicate
