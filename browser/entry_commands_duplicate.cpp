// EntryCommands::Duplicate: copies of documents in their own folders. The
// copy itself (free copy title, row and files together) is the document
// duplicate's; this file checks the folder's room first, places the copies,
// stacks a stack's copied pages again and gives the copies entries.

#include "browser/document_duplicate.h"
#include "browser/entry_commands.h"
#include "browser/entry_source.h"
#include "catalogue/catalogue_records.h"
#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "document/entry_holder.h"
#include "document/image_utilities.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kCopyStep = 20;  // pixels right and down of the source for a placed copy
constexpr const char* kDuplicateFailed = "複製に失敗しました。";
constexpr const char* kDuplicateNameTooLong = "複製するにはファイル名が長すぎます。";
constexpr const char* kDuplicateStackTitleTooLong = "複製するにはスタックタイトル名が長すぎます。";
constexpr const char* kItemFolderNotOpen = "パスが不正です。(DDI:01)";
constexpr const char* kStackFolderNotOpen = "パスが不正です。(DDS:01)";

std::string fileNameOf(const ItemInfo& item) { return item.Ext.empty() ? item.Title : item.Title + "." + item.Ext; }

void reportOf(FolderDatabase& db, int code) {
  SetActiveFolderDatabase(&db);
  ShowLastDbError(code, false);
}

void placeOf(int placement, int x, int y, int& outX, int& outY) {
  if (placement == EntryCommands::kCopyUnplaced) {
    outX = outY = 0;
  } else if (placement == EntryCommands::kCopyBesideAuto) {
    outX = x + 1;
    outY = y;
  } else {
    outX = x + kCopyStep;
    outY = y + kCopyStep;
  }
}

// The message of a copy that was not made; the catalogue's own failures
// were shown when they happened.
std::string messageOf(duplicate::Result result) {
  switch (result) {
    case duplicate::Result::NameTooLong: return kDuplicateNameTooLong;
    case duplicate::Result::NoFreeTitle:
    case duplicate::Result::FileCopyFailed: return kDuplicateFailed;
    default: return {};
  }
}

// Whether count more items fit into db's folder: its limit and the disk
// (whose check tells the user itself). Failed with the message when not.
bool roomForCopies(FolderDatabase& db, const std::string& folderWithSlash, int count, int folderMax,
                   CommandResult& refusal) {
  int total = 0;
  const int code = db.GetTotalItemCount(total);
  reportOf(db, code);
  if (code != 0) {
    refusal = CommandResult::Failed();
    return false;
  }
  if (total + count > folderMax) {
    refusal = CommandResult::Failed("データの登録は、各フォルダ " + std::to_string(folderMax) + " 件までです");
    return false;
  }
  if (CheckDiskFree(folderWithSlash)) {
    refusal = CommandResult::Failed();
    return false;
  }
  return true;
}

// One document (a single item or a stack's page) copied in db's folder as
// a single item at (posX, posY).
duplicate::Result copyItem(FolderDatabase& db, const std::string& folderWithSlash, const ItemInfo& source, int posX,
                           int posY, ItemInfo& copy) {
  int dbCode = 0;
  const duplicate::Result result =
      duplicate::DuplicateItemRecord(db, folderWithSlash, source, posX, posY, copy, dbCode);
  if (result == duplicate::Result::CatalogueFailed) reportOf(db, dbCode);
  return result;
}

std::unique_ptr<DisplayEntry> entryOf(int kind, int number, const std::string& title, int width, int height,
                                      int officialDate, int modified, int accessed) {
  auto e = std::make_unique<DisplayEntry>();
  e->kind = kind;
  e->number = number;
  e->cellWidth = std::max(width, DisplayEntry::kMinCell);
  e->cellHeight = std::max(height, DisplayEntry::kMinCell);
  e->title = title;
  e->officialDate = officialDate;
  e->lastModifiedDate = modified;
  e->lastAccessedDate = accessed;
  return e;
}

}  // namespace

CommandResult EntryCommands::Duplicate(const std::vector<int>& indices, const DuplicateRequest& request,
                                       CommandProgress* progress) {
  CommandResult all = CommandResult::Done({});
  // New entries go behind the list, so the indices still to come stay put.
  for (int index : indices) {
    const DisplayEntry* e = source_.Entry(index);
    if (!e) break;
    const CommandResult one = e->isStack() && !request.currentPageOnly ? duplicateStack(index, request, progress)
                                                                        : duplicateItem(index, request, progress);
    all.changed.insert(all.changed.end(), one.changed.begin(), one.changed.end());
    if (!one.done()) {
      all.status = one.status;
      all.message = one.message;
      break;
    }
  }
  return all;
}

CommandResult EntryCommands::duplicateItem(int index, const DuplicateRequest& request, CommandProgress* progress) {
  const DisplayEntry* e = source_.Entry(index);
  FolderDatabase* db = source_.EntryDatabase(index);
  if (!db) return CommandResult::Failed(kItemFolderNotOpen);
  StackInfo stack;
  ItemInfo original;
  if (!source_.ReadRecords(index, stack, original) || original.ItemNo == 0) return CommandResult::Failed();
  const int x = e->isStack() ? stack.StackPosX : original.SingleItemPosX;
  const int y = e->isStack() ? stack.StackPosY : original.SingleItemPosY;
  const std::string dir = platform::withTrailingSlash(source_.EntryFolder(index));
  CommandResult refusal;
  if (!roomForCopies(*db, dir, 1, request.folderMax, refusal)) return refusal;
  if (progress) {
    progress->SetTexts(fileNameOf(original), "");
    if (progress->PumpAndCheckCancel()) return CommandResult::Cancelled();
  }
  int posX = 0, posY = 0;
  placeOf(request.placement, x, y, posX, posY);
  ItemInfo copy;
  if (const duplicate::Result made = copyItem(*db, dir, original, posX, posY, copy); made != duplicate::Result::Done)
    return CommandResult::Failed(messageOf(made));
  if (!request.addEntries) return CommandResult::Done({});
  // A stack's page has no picture of its own on the board yet.
  int width = e->cellWidth, height = e->cellHeight;
  if (e->isStack()) source_.MakeThumbnail(index, copy, width, height);
  const int added = source_.AddEntry(index,
                                     entryOf(0, copy.ItemNo, fileNameOf(copy), width, height, copy.OfficialDate,
                                             copy.LastModifiedDate, copy.LastAccessedDate),
                                     nullptr, &copy);
  return CommandResult::Done(added >= 0 ? std::vector<int>{added} : std::vector<int>{});
}

CommandResult EntryCommands::duplicateStack(int index, const DuplicateRequest& request, CommandProgress* progress) {
  const DisplayEntry* origin = source_.Entry(index);
  FolderDatabase* db = source_.EntryDatabase(index);
  if (!db) return CommandResult::Failed(kStackFolderNotOpen);
  FolderDatabase& folderDb = *db;
  const auto report = [&folderDb](int code) { reportOf(folderDb, code); };
  StackInfo stack;
  int code = folderDb.GetStackInfo(origin->number, stack);
  report(code);
  if (code != 0) return CommandResult::Failed();
  const std::string dir = platform::withTrailingSlash(source_.EntryFolder(index));
  CommandResult refusal;
  if (!roomForCopies(folderDb, dir, stack.PageCount, request.folderMax, refusal)) return refusal;

  CommandResult end = CommandResult::Done({});
  std::vector<MergeElement> elements;
  std::vector<ItemInfo> copies;
  for (int p = 1; p <= stack.PageCount; ++p) {
    ItemInfo page;
    code = folderDb.Stack2Item(stack.StackNo, p, page);
    report(code);
    if (code != 0) {
      end = CommandResult::Failed();
      break;
    }
    if (progress) {
      progress->SetTexts(fileNameOf(page), "文書「 " + stack.Title + " 」：全 " + std::to_string(stack.PageCount) +
                                               " ファイル中 " + std::to_string(p) + " ファイル目");
      // A cancel keeps the pages copied so far; they are stacked below.
      if (progress->PumpAndCheckCancel()) {
        end = CommandResult::Cancelled();
        break;
      }
    }
    ItemInfo copy;
    if (const duplicate::Result made = copyItem(folderDb, dir, page, 0, 0, copy); made != duplicate::Result::Done) {
      end = CommandResult::Failed(messageOf(made));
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
    bool refused = false;
    for (int n = 1; n <= duplicate::kMaxAttempts; ++n) {
      const std::string candidate = stack.Title + duplicate::CopySuffix(n);
      int found = 0, stackNo = 0;
      report(folderDb.FindStack(candidate, found, stackNo));
      if (found) continue;
      const int check = FindInvalidTitleChar(candidate);
      if (check == kTitleTooLong) {
        end = CommandResult::Failed(kDuplicateStackTitleTooLong);
        refused = true;
        break;
      }
      if (check == kTitleValid) {
        record.Title = candidate;
        titleFound = true;
        break;
      }
    }
    if (!titleFound && !refused && end.status != CommandStatus::Failed) end = CommandResult::Failed(kDuplicateFailed);
    if (titleFound) {
      placeOf(request.placement, stack.StackPosX, stack.StackPosY, record.StackPosX, record.StackPosY);
      code = folderDb.MergeN(record, elements);
      report(code);
      if (code == 0) {
        record.CurPageNo = std::min(static_cast<int>(elements.size()), std::max(stack.CurPageNo, 1));
        report(folderDb.SetStackInfo(record, fieldmask::kStackCurPageNo));
        StackInfo stored;
        if (folderDb.GetStackInfo(record.StackNo, stored) == 0) record = stored;
        stacked = true;
      } else if (end.done()) {
        end = CommandResult::Failed();
      }
    }
  }
  if (!request.addEntries) return end;
  if (progress) progress->SetTexts("", "表示更新処理中");
  if (stacked) {
    const int added = source_.AddEntry(
        index,
        entryOf(1, record.StackNo, record.Title, origin->cellWidth, origin->cellHeight, record.OfficialDate,
                record.LastModifiedDate, record.LastAccessedDate),
        &record, nullptr);
    if (added >= 0) end.changed.push_back(added);
    return end;
  }
  // Copied pages left as single items get entries of their own.
  for (const ItemInfo& copy : copies) {
    int width = origin->cellWidth, height = origin->cellHeight;
    source_.MakeThumbnail(index, copy, width, height);
    const int added = source_.AddEntry(index,
                                       entryOf(0, copy.ItemNo, fileNameOf(copy), width, height, copy.OfficialDate,
                                               copy.LastModifiedDate, copy.LastAccessedDate),
                                       nullptr, &copy);
    if (added >= 0) end.changed.push_back(added);
  }
  return end;
}

void EntryCommands::ShowResult(const CommandResult& result, const std::string& caption) {
  if (!result.message.empty())
    platform::messageBox(result.message, platform::Buttons::Ok, platform::Icon::Warning, caption);
}
