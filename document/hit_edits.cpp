/*
 * Changes the records of documents found by a search, in whichever folder they lie. Each edit
 * turns the hit's folder number into an open catalogue through folderOf, hands that catalogue to
 * the editing functions shared with the open folder, and passes the hit to announce if the
 * listeners must follow. A catalogue that cannot be had ends the call early with a failure, an
 * empty result or nullopt. The dialog edits work later: they return objects whose stored callbacks
 * run the same store and announce steps.
 */
#include "document/hit_edits.h"

#include "catalogue/folder_database.h"
#include "catalogue/search_database.h"
#include "document/document_edits.h"
#include "document/entry_properties.h"
#include "document/entry_holder.h"
#include "document/fd3_doc.h"
#include "document/stack_titles.h"

#include "platform/clock.h"

#include <algorithm>

namespace {

// db is null when the folder itself did not open; callers then pass code 1, as no row operation
// ran that could supply a code.
PageEditResult hitRowFailed(int code, FolderDatabase* db, SearchDatabase& search) {
  PageEditResult result;
  result.status = PageEditResult::Status::RowFailed;
  result.dbCode = code;
  // A folder that would not open has only the search's word for it.
  result.failure = db ? DbFailureForUser(code, *db) : DbMessageForUser(search.LastError());
  return result;
}

}  // namespace

// announce and UnregisterEntry recognise the open folder by comparing catalogue addresses, so they
// depend on the search handing back this very object for that folder.
void LendOpenFolder(SearchDatabase& search, CFD3Doc* document) {
  search.SetOpenFolder(document && !document->FolderPath().empty() ? &document->Database() : nullptr);
}

// Null comes from either step: a number without a known path, or a path whose catalogue does not
// open. Callers must test the pointer before they use path.
FolderDatabase* HitEdits::folderOf(int folderNo, std::string& path) {
  return database_.GetFolderPath(folderNo, path) ? database_.FolderByNo(folderNo) : nullptr;
}

EditResult HitEdits::folderNotOpen() const {
  EditResult result;
  result.failures.push_back({1, DbMessageForUser(database_.LastError())});
  return result;
}

std::string HitEdits::LastFailure(int folderNo) {
  const FolderDatabase* folder = database_.FolderByNo(folderNo);
  return DbMessageForUser(folder ? folder->GetDbLastError().message : database_.LastError());
}

// The document is told before the announcement callback. The callback is tested first because
// calling an empty std::function throws.
void HitEdits::announce(const HitKey& hit, FolderDatabase& db) {
  // The open folder's hits are read through the browser's own catalogue.
  if (open_ && &db == &open_->Database()) open_->Edits().EntryRecordsChanged(hit.kind, hit.number);
  if (announcement_) announcement_(hit);
}

PageEditResult HitEdits::RenameStack(const HitKey& hit, const std::string& title) {
  std::string folder;
  FolderDatabase* db = hit.isStack() ? folderOf(hit.folderNo, folder) : nullptr;
  // Two refusals differ here: a stack whose folder will not open reports a failed row, while a hit
  // that is no stack gets a default result with no message.
  if (!db) return hit.isStack() ? hitRowFailed(1, nullptr, database_) : PageEditResult{};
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
  if (hit.isStack()) {
    code = db->GetStackInfo(hit.number, stack);
    // A stack record whose current page is 0 is read as page 1; a stored 3 stays 3.
    if (code == 0) code = db->Stack2Item(hit.number, std::max(1, stack.CurPageNo), item);
  } else {
    code = db->GetItemInfo(hit.number, item);
  }
  if (code != 0) return hitRowFailed(code, db, database_);
  PageEditResult result = RenameDocumentIn(*db, folder, item, hit.isStack() ? &stack : nullptr, title);
  if (result.done()) announce(hit, *db);
  return result;
}

EditResult HitEdits::StoreOcrText(int folderNo, const ItemInfo& item, int today) {
  std::string folder;
  FolderDatabase* db = folderOf(folderNo, folder);
  // The text lies beside its page already: a hit whose folder would not
  // open must say that it was not recorded.
  if (!db) return folderNotOpen();
  bool recorded = false;
  EditResult result = StoreOcrTextIn(*db, item, today, recorded);
  // The announcement follows recorded, not the result's status. An item 40 in stack 12 is
  // announced as stack 12, since the stack is what the hit list shows; with StackNo 0 it is
  // announced as item 40.
  if (recorded)
    announce(item.StackNo != 0 ? HitKey{folderNo, 1, item.StackNo} : HitKey{folderNo, 0, item.ItemNo}, *db);
  return result;
}

std::optional<StackTitleEdit> HitEdits::StackTitles(const HitKey& hit) {
  std::string folder;
  FolderDatabase* db = hit.isStack() ? folderOf(hit.folderNo, folder) : nullptr;
  if (!db) return std::nullopt;
  // The callback runs after this method has returned. It copies the hit and the folder path but
  // keeps this and db as pointers, so this object and the folder's catalogue must outlive the
  // returned edit.
  return StackTitleEdit(*db, folder, hit.number,
                        [this, hit, db, folder](const StackInfo& stack, std::vector<ItemInfo>& pages,
                                                const std::vector<std::string>& titles) {
                          EditResult result = StoreStackTitlesIn(*db, folder, stack, pages, titles);
                          if (result.done()) announce(hit, *db);
                          return result;
                        });
}

// Both callbacks hold this and db as pointers, with the same lifetime rule as in StackTitles.
std::optional<PropertyEdit> HitEdits::Properties(const HitKey& hit) {
  std::string folder;
  FolderDatabase* db = folderOf(hit.folderNo, folder);
  if (!db) return std::nullopt;
  // Opening the dialog dates the hit whatever the user does, so every store
  // is told.
  return PropertyEdit(
      *db, folder,
      [this, hit, db](ItemInfo& item, const ItemPropertyChange& change) {
        EditResult result = StoreItemPropertiesIn(*db, item, change);
        announce(hit, *db);
        return result;
      },
      [this, hit, db](StackInfo& stack, const StackPropertyChange& change) {
        EditResult result = StoreStackPropertiesIn(*db, stack, change);
        announce(hit, *db);
        return result;
      });
}

EditResult HitEdits::SetCurrentPage(const HitKey& hit, int page) {
  std::string folder;
  FolderDatabase* db = hit.isStack() ? folderOf(hit.folderNo, folder) : nullptr;
  if (!db) return hit.isStack() ? folderNotOpen() : EditResult{};
  EditResult result = StoreCurrentPageIn(*db, hit.number, page);
  if (result.done()) announce(hit, *db);
  return result;
}

EditResult HitEdits::RecordOpened(const HitKey& hit, int itemNo) {
  std::string folder;
  FolderDatabase* db = folderOf(hit.folderNo, folder);
  if (!db) return folderNotOpen();
  // Stack number 0 marks a single item; itemNo then names the document alone.
  EditResult result = StoreOpenedIn(*db, hit.isStack() ? hit.number : 0, itemNo, platform::todayYmd());
  announce(hit, *db);
  return result;
}

EditResult HitEdits::UnregisterEntry(const HitKey& hit, const removalrecord::Removal* pending) {
  std::string folder;
  FolderDatabase* db = folderOf(hit.folderNo, folder);
  if (!db) return folderNotOpen();
  EditResult result = UnregisterEntryIn(*db, hit.isStack(), hit.number, pending);
  // The open folder's panes would go on showing a document that is gone.
  if (result.done() && open_ && db == &open_->Database()) {
    // The entry is looked up by kind and number because its place in the open list has nothing to
    // do with the hit. A negative index means that the list does not show it.
    const int shown = open_->EntryList().Find(hit.kind, hit.number);
    if (shown >= 0) open_->DeleteEntry(shown);
  }
  return result;
}

std::optional<PageEdits> HitEdits::FolderEdits(int folderNo) {
  std::string folder;
  FolderDatabase* db = folderOf(folderNo, folder);
  if (!db) return std::nullopt;
  return PageEdits(*db, folder);
}

EditResult HitEdits::ReorderPages(const HitKey& hit, const PageOrderDialog& dialog) {
  std::string folder;
  FolderDatabase* db = hit.isStack() ? folderOf(hit.folderNo, folder) : nullptr;
  if (!db) return {};
  EditResult result;
  // On false the status keeps its default, and whatever failures were collected go back to the
  // caller.
  if (!ReorderStackPagesIn(*db, hit.number, dialog, result.failures)) return result;
  result.status = EditResult::Status::Done;
  announce(hit, *db);
  return result;
}

void HitEdits::RecordsChanged(const HitKey& hit) {
  std::string folder;
  if (FolderDatabase* db = folderOf(hit.folderNo, folder)) announce(hit, *db);
}
