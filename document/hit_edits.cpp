#include "document/hit_edits.h"

#include "catalogue/folder_database.h"
#include "catalogue/search_database.h"
#include "document/document_edits.h"
#include "document/fd3_doc.h"

#include <algorithm>

namespace {

PageEditResult hitRowFailed(int code, FolderDatabase* db, SearchDatabase& search) {
  PageEditResult result;
  result.status = PageEditResult::Status::RowFailed;
  result.dbCode = code;
  // A folder that would not open has only the search's word for it.
  result.failure = db ? DbFailureForUser(code, *db) : DbMessageForUser(search.LastError());
  return result;
}

}  // namespace

FolderDatabase* HitEdits::folderOf(int folderNo, std::string& path) {
  return database_.GetFolderPath(folderNo, path) ? database_.FolderByNo(folderNo) : nullptr;
}

void HitEdits::announce(const HitKey& hit, FolderDatabase& db) {
  // The open folder's hits are read through the browser's own catalogue.
  if (open_ && &db == &open_->Database()) open_->Edits().EntryRecordsChanged(hit.kind, hit.number);
  if (announcement_) announcement_(hit);
}

PageEditResult HitEdits::RenameStack(const HitKey& hit, const std::string& title) {
  std::string folder;
  FolderDatabase* db = hit.kind == 1 ? folderOf(hit.folderNo, folder) : nullptr;
  if (!db) return hit.kind == 1 ? hitRowFailed(1, nullptr, database_) : PageEditResult{};
  PageEditResult result = PageEdits(*db, folder).RenameStack(hit.number, title);
  if (result.done()) announce(hit, *db);
  return result;
}

PageEditResult HitEdits::RenameDocument(const HitKey& hit, const std::string& title) {
  std::string folder;
  FolderDatabase* db = folderOf(hit.folderNo, folder);
  if (!db) return hitRowFailed(1, nullptr, database_);
  StackInfo stack;
  ItemInfo item;
  int code = 0;
  if (hit.kind == 1) {
    code = db->GetStackInfo(hit.number, stack);
    if (code == 0) code = db->Stack2Item(hit.number, std::max(1, stack.CurPageNo), item);
  } else {
    code = db->GetItemInfo(hit.number, item);
  }
  if (code != 0) return hitRowFailed(code, db, database_);
  PageEditResult result = RenameDocumentIn(*db, folder, item, hit.kind == 1 ? &stack : nullptr, title);
  if (result.done()) announce(hit, *db);
  return result;
}

EditResult HitEdits::StoreOcrText(int folderNo, const ItemInfo& item, int today) {
  std::string folder;
  FolderDatabase* db = folderOf(folderNo, folder);
  if (!db) return {};
  bool recorded = false;
  EditResult result = StoreOcrTextIn(*db, item, today, recorded);
  if (recorded)
    announce(item.StackNo != 0 ? HitKey{folderNo, 1, item.StackNo} : HitKey{folderNo, 0, item.ItemNo}, *db);
  return result;
}

void HitEdits::RecordsChanged(const HitKey& hit) {
  std::string folder;
  if (FolderDatabase* db = folderOf(hit.folderNo, folder)) announce(hit, *db);
}
