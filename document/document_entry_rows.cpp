// DocumentEdits' one-row changes that the panes make as the user works
// through the folder: the page a stack shows, a document opened, and an
// entry's rows taken out before its files go.

#include "document/document_edits.h"

#include "catalogue/folder_database.h"
#include "catalogue/removal_record.h"
#include "document/entry_holder.h"
#include "document/fd3_doc.h"
#include "platform/clock.h"

#include <initializer_list>

namespace {

// Done is set when NoteDbFailure has added nothing for the codes given; with one entry in failures
// the status stays at its default, even if the other writes went through.
EditResult rowResult(FolderDatabase& db, std::initializer_list<int> codes) {
  EditResult result;
  for (int code : codes) NoteDbFailure(result.failures, db, code);
  if (result.failures.empty()) result.status = EditResult::Status::Done;
  return result;
}

}  // namespace

// The mask names the one field filled in here; the rest of stack holds defaults, so a wider mask
// would hand those to the stack's row as well.
EditResult StoreCurrentPageIn(FolderDatabase& db, int stackNo, int page) {
  StackInfo stack;
  stack.StackNo = stackNo;
  stack.CurPageNo = page;
  return rowResult(db, {db.SetStackInfo(stack, fieldmask::kStackCurPageNo)});
}

EditResult StoreOpenedIn(FolderDatabase& db, int stackNo, int itemNo, int today) {
  int stackCode = 0;
  // Stack number 0 stands for an entry that is a single item: stackCode stays 0 and just the
  // item's row is written. For a stack, a failed first write does not hold back the second; both
  // codes are judged together at the end.
  if (stackNo != 0) {
    StackInfo stack;
    stack.StackNo = stackNo;
    stack.LastAccessedDate = today;
    stackCode = db.SetStackInfo(stack, fieldmask::kStackLastAccessedDate);
  }
  ItemInfo item;
  item.ItemNo = itemNo;
  item.LastAccessedDate = today;
  return rowResult(db, {stackCode, db.SetItemInfo(item, fieldmask::kItemLastAccessedDate)});
}

EditResult UnregisterEntryIn(FolderDatabase& db, bool stack, int number, const removalrecord::Removal* pending) {
  // Written while the catalogue is held: no open of the folder can take it
  // for a leftover before the rows go.
  if (pending && !removalrecord::Write(db.FolderPath(), *pending)) {
    EditResult refused;
    refused.failures.push_back({0, "次のファイルを削除できませんでした。\n" + removalrecord::RecordPath(db.FolderPath())});
    return refused;
  }
  EditResult result;
  if (stack) {
    result = rowResult(db, {db.UnregisterStack(number)});
  } else {
    DissolvedStack dissolved;
    result = rowResult(db, {db.UnregisterItem(number, dissolved)});
  }
  // The rows are still there, so the record must not go on announcing a removal that did not
  // happen. After a success it stays, as the files go later than the rows.
  if (pending && !result.done()) removalrecord::Remove(db.FolderPath());
  return result;
}

EditResult DocumentEdits::SetCurrentPage(int entry, int page) {
  const DisplayEntry* e = entryAt(entry);
  if (!e || !e->isStack()) return {};
  EditResult result = StoreCurrentPageIn(document_.db, e->number, page);
  if (result.done()) document_.NotifyEntryChanged(entry, DocumentChange::Entries);
  return result;
}

EditResult DocumentEdits::RecordOpened(int entry, int itemNo) {
  DisplayEntry* e = entryAt(entry);
  if (!e) return {};
  const int today = platform::todayYmd();
  EditResult result = StoreOpenedIn(document_.db, e->isStack() ? e->number : 0, itemNo, today);
  e->lastAccessedDate = today;
  result.index = entry;
  document_.NotifyEntryChanged(entry, DocumentChange::Entries);
  return result;
}

// Touches the catalogue alone: the entry stays in the list and no observer is told.
EditResult DocumentEdits::UnregisterEntry(int entry, const removalrecord::Removal* pending) {
  const DisplayEntry* e = entryAt(entry);
  if (!e) return {};
  return UnregisterEntryIn(document_.db, e->isStack(), e->number, pending);
}
