/*
 * Changes stacks, page order, titles, properties and recognised texts in the catalogue, and then
 * makes the document's entry list match. The free functions that take a FolderDatabase touch the
 * catalogue without the list; the DocumentEdits methods check an entry index through entryAt, call
 * such a function or the database, and afterwards update, append or delete entries. Catalogue
 * failures gather in the order met in the result, and where a display is set, several methods show
 * them before they touch the entries. Merging and splitting delete entries, so an index taken
 * before them may name another entry afterwards.
 */
#include "document/document_edits.h"

#include "catalogue/catalogue_text.h"
#include "catalogue/folder_database.h"
#include "document/entry_holder.h"
#include "document/entry_properties.h"
#include "document/fd3_doc.h"
#include "document/image_utilities.h"
#include "document/page_edits.h"
#include "document/stack_titles.h"
#include "platform/clock.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstdint>
#include <memory>

// Returns code unchanged so that a call can be wrapped in a condition. The user's words are made
// here, before a further call is made on db.
int NoteDbFailure(std::vector<EditFailure>& failures, FolderDatabase& db, int code) {
  if (code != 0) failures.push_back({code, DbFailureForUser(code, db)});
  return code;
}

// False covers both a catalogue failure, which is then in failures, and an absent, cancelled or
// inconsistent answer from the dialog, which adds nothing there.
bool ReorderStackPagesIn(FolderDatabase& db, int stackNo, const PageOrderDialog& dialog,
                         std::vector<EditFailure>& failures) {
  const auto note = [&](int code) {
    NoteDbFailure(failures, db, code);
    return code;
  };
  StackInfo stack;
  if (note(db.GetStackInfo(stackNo, stack)) != 0) return false;
  std::vector<ItemInfo> pages;
  for (int p = 1; p <= stack.PageCount; ++p) {
    ItemInfo page;
    if (note(db.Stack2Item(stack.StackNo, p, page)) != 0) return false;
    pages.push_back(page);
  }
  if (!dialog) return false;
  const std::optional<std::vector<int>> rows = dialog(pages);
  if (!rows) return false;
  // rows[r] is the former index of the page left in row r; the catalogue
  // wants, for each page in its former order, its new page number.
  std::vector<std::int32_t> order(pages.size(), 0);
  bool whole = rows->size() == pages.size();
  // With three pages and rows {2, 0, 1}, the page formerly at index 2 gets number 1, index 0 gets
  // 2 and index 1 gets 3, so order becomes {2, 3, 1}.
  for (std::size_t r = 0; whole && r < rows->size(); ++r) {
    const int former = (*rows)[r];
    // Page numbers start at 1, so a 0 in order means "not placed yet". Equal sizes, indices in
    // range and no page placed twice together prove that each page occurs exactly once.
    if (former < 0 || former >= static_cast<int>(pages.size()) || order[static_cast<std::size_t>(former)] != 0)
      whole = false;
    else
      order[static_cast<std::size_t>(former)] = static_cast<std::int32_t>(r + 1);
  }
  if (!whole) return false;
  // A refused order changed nothing: the dates stay as they were.
  if (note(db.ReorderAll(stack.StackNo, order)) != 0) return false;
  stack.LastModifiedDate = stack.LastAccessedDate = platform::todayYmd();
  // A failure here is noted but does not turn the result to false, because the new order is
  // already stored.
  note(db.SetStackInfo(stack, fieldmask::kStackLastModifiedDate | fieldmask::kStackLastAccessedDate));
  return true;
}

// stack is null for a single item. For a page it is the page's stack, which is given the page's
// new modification date, so that both rows bear the same day.
PageEditResult RenameDocumentIn(FolderDatabase& db, const std::string& folder, const ItemInfo& item,
                                StackInfo* stack, const std::string& title) {
  ItemInfo renamed;
  PageEditResult result = PageEdits(db, folder).RenamePage(item, title, renamed);
  if (!result.done() || !stack) return result;
  stack->LastModifiedDate = stack->LastAccessedDate = renamed.LastModifiedDate;
  if (const int code = db.SetStackInfo(*stack, fieldmask::kStackLastModifiedDate | fieldmask::kStackLastAccessedDate);
      code != 0) {
    // The rename is stored by now; the stack's refusal is added to the result without taking the
    // new title back.
    result.dbCode = code;
    result.failure = DbFailureForUser(code, db);
  }
  return result;
}

// recorded and the status answer different questions: recorded says that the item's row was
// written, while Done also needs the stack's date, if the item is a page.
EditResult StoreOcrTextIn(FolderDatabase& db, const ItemInfo& item, int today, bool& recorded) {
  EditResult result;
  recorded = false;
  ItemInfo record = item;
  record.TextExt = "TXT";
  record.LastModifiedDate = today;
  if (const int code = db.SetItemInfo(record, fieldmask::kItemTextExt | fieldmask::kItemLastModifiedDate); code != 0) {
    NoteDbFailure(result.failures, db, code);
    return result;
  }
  recorded = true;
  result.status = EditResult::Status::Done;
  if (item.StackNo != 0) {
    // Only the number and the date are set in this record; the mask confines the write to the
    // date, so the blank fields do not reach the row.
    StackInfo stack;
    stack.StackNo = item.StackNo;
    stack.LastModifiedDate = today;
    if (const int code = db.SetStackInfo(stack, fieldmask::kStackLastModifiedDate); code != 0) {
      NoteDbFailure(result.failures, db, code);
      // recorded stays true here, and StoreOcrText therefore still refreshes the entry although
      // the result is not Done.
      result.status = EditResult::Status::NotDone;
    }
  }
  return result;
}

// Gives null for an index outside the list, including a negative one from a Find without a match,
// so callers test the pointer and not the index. The pointer must not be used after that entry is
// deleted.
DisplayEntry* DocumentEdits::entryAt(int index) {
  // An index the caller did not check is no fault of the entry list.
  return index >= 0 && index < document_.entries.GetCount() ? document_.entries.MutableAt(index) : nullptr;
}

// failuresShown counts how many failures have been displayed, so a second call passes on just the
// later ones. Without a display the count stays put, and the caller can still tell that they are
// waiting.
void DocumentEdits::beforeEntriesChange(EditResult& result) {
  if (!display_ || result.failuresShown >= result.failures.size()) return;
  display_(result.failuresLeft());
  result.failuresShown = result.failures.size();
}

int DocumentEdits::note(EditResult& result, int code) {
  NoteDbFailure(result.failures, document_.db, code);
  return code;
}

int DocumentEdits::appendItemEntry(const ItemInfo& item) {
  auto e = std::make_unique<DisplayEntry>();
  e->kind = 0;
  e->number = item.ItemNo;
  int width = 0, height = 0;
  // The thumbnail comes before the cell size because it yields width and height; if it yields
  // nothing they stay 0 and kMinCell takes over.
  document_.MakeThumbnail(platform::withTrailingSlash(document_.entries.GetFolderPath()), item, width, height);
  e->cellWidth = std::max(width, DisplayEntry::kMinCell);
  e->cellHeight = std::max(height, DisplayEntry::kMinCell);
  e->title = FileNameOf(item);
  e->officialDate = item.OfficialDate;
  e->lastModifiedDate = item.LastModifiedDate;
  e->lastAccessedDate = item.LastAccessedDate;
  return document_.AppendEntry(std::move(e), nullptr, &item);
}

// Redraws the stack's picture and takes over its size but sends no notification; UnstackOne and
// ReorderPages do that themselves afterwards.
void DocumentEdits::remakeStackCell(int entry) {
  DisplayEntry* stackEntry = entryAt(entry);
  if (!stackEntry) return;
  int width = 0, height = 0;
  document_.MakeStackCell(*stackEntry, document_.entries.GetFolderPath(), width, height);
  stackEntry->cellWidth = std::max(width, DisplayEntry::kMinCell);
  stackEntry->cellHeight = std::max(height, DisplayEntry::kMinCell);
}

// ---- stacking --------------------------------------------------------------------

EditResult DocumentEdits::merge(EditResult result, const std::vector<int>& indices,
                                const std::vector<MergeElement>& elements, StackInfo record, bool titleFromItem,
                                int cellWidth, int cellHeight) {
  const CFD3Doc::EditScope edit(document_);
  FolderDatabase& db = document_.db;
  if (titleFromItem) {
    // A stack of that title exists: the first free "title(n)" from 2 on,
    // the title cut where the number would take it past the longest title.
    const std::string base = record.Title;
    // Each round looks up the title set by the round before. If "A" is taken the next try is
    // "A(2)", then "A(3)"; building from base keeps the numbers from piling up as "A(2)(3)". A
    // failed lookup ends the search with the title reached, and MergeN decides.
    for (int n = 2; n < kTitleSuffixLimit; ++n) {
      int found = 0, stackNo = 0;
      const int code = note(result, db.FindStack(record.Title, found, stackNo));
      if (code != 0 || !found) break;
      record.Title = catalogue::withSuffixWithin(base, "(" + std::to_string(n) + ")");
    }
  }
  // A refused merge changed no row: the entries stay as they are.
  if (note(result, db.MergeN(record, elements)) != 0) return result;
  // MergeN has put the new stack's number into record by now, and the calls below depend on it.
  // The new stack opens at its first page.
  record.CurPageNo = 1;
  note(result, db.SetStackInfo(record, fieldmask::kStackCurPageNo));
  StackInfo stored;
  // Not noted as a failure: the stack exists, and record as built here can still fill the entry.
  if (db.GetStackInfo(record.StackNo, stored) == 0) record = stored;

  beforeEntriesChange(result);
  std::vector<int> gone = indices;
  // Highest index first, because deleting an entry moves those behind it. For {1, 4, 2} the order
  // is 4, 2, 1, and the indices still to come remain right.
  std::sort(gone.rbegin(), gone.rend());
  for (int index : gone) document_.DeleteEntry(index);
  auto e = std::make_unique<DisplayEntry>();
  e->kind = 1;
  e->number = record.StackNo;
  e->cellWidth = std::max(cellWidth, DisplayEntry::kMinCell);
  e->cellHeight = std::max(cellHeight, DisplayEntry::kMinCell);
  e->title = record.Title;
  e->officialDate = record.OfficialDate;
  e->lastModifiedDate = record.LastModifiedDate;
  e->lastAccessedDate = record.LastAccessedDate;
  result.index = document_.AppendEntry(std::move(e), &record, nullptr);
  result.added = {result.index};
  result.status = EditResult::Status::Done;
  return result;
}

EditResult DocumentEdits::MergeInto(int targetIndex, const std::vector<int>& selected) {
  const DisplayEntry* target = entryAt(targetIndex);
  if (!target) return {};
  StackInfo stack;
  ItemInfo item;
  if (!document_.GetEntryRecords(*target, stack, item)) return {};
  // Collects failures met while the selection is read; merge continues the same result, so their
  // order is kept.
  EditResult early;
  StackInfo record;
  const bool targetIsStack = target->isStack();
  // A target stack passes on its title, place and official date. A single item does the same, but
  // its title may already belong to a stack, which is why titleFromItem then makes merge look for
  // a free one.
  if (targetIsStack) {
    record.Title = stack.Title;
    record.StackPosX = stack.StackPosX;
    record.StackPosY = stack.StackPosY;
    record.OfficialDate = stack.OfficialDate;
  } else {
    record.Title = item.Title;
    record.StackPosX = item.SingleItemPosX;
    record.StackPosY = item.SingleItemPosY;
    record.OfficialDate = item.OfficialDate;
  }
  record.LastModifiedDate = record.LastAccessedDate = platform::todayYmd();
  bool titleFromItem = !targetIsStack;
  int width = target->cellWidth;
  int height = target->cellHeight;
  std::vector<MergeElement> elements;
  std::vector<int> indices;
  for (int i : selected) {
    const DisplayEntry* e = entryAt(i);
    // The target may be part of the selection; it is skipped here and added once after the loop,
    // or it would be merged with itself.
    if (!e || i == targetIndex) continue;
    elements.push_back({e->kind, e->number});
    indices.push_back(i);
    width = std::max(width, e->cellWidth);
    height = std::max(height, e->cellHeight);
    // Onto a single item, the first dragged stack names the new stack.
    if (!targetIsStack && titleFromItem && e->isStack()) {
      StackInfo dragged;
      // If this stack cannot be read, titleFromItem stays true and the next dragged stack may give
      // the name.
      if (note(early, document_.db.GetStackInfo(e->number, dragged)) == 0) {
        record.Title = dragged.Title;
        record.OfficialDate = dragged.OfficialDate;
        titleFromItem = false;
      }
    }
  }
  if (elements.empty()) return early;
  // The target goes in last, behind the dragged documents, and its index joins the entries that
  // merge deletes.
  elements.push_back({target->kind, target->number});
  indices.push_back(targetIndex);
  return merge(std::move(early), indices, elements, record, titleFromItem, width, height);
}

// Unlike MergeInto, this takes the position from the caller and sets the official date to today.
// The leader supplies the title alone: it is not added to the elements unless entries lists it
// too.
EditResult DocumentEdits::Stack(const std::vector<int>& entries, int leader, int x, int y) {
  std::vector<MergeElement> elements;
  std::vector<int> indices;
  int width = 0, height = 0;
  for (int i : entries) {
    const DisplayEntry* e = entryAt(i);
    if (!e) continue;
    elements.push_back({e->kind, e->number});
    indices.push_back(i);
    width = std::max(width, e->cellWidth);
    height = std::max(height, e->cellHeight);
  }
  const DisplayEntry* l = entryAt(leader);
  // Invalid indices were dropped above, so two usable entries are needed here, not merely two
  // indices.
  if (elements.size() < 2 || !l) return {};
  StackInfo stack;
  ItemInfo item;
  if (!document_.GetEntryRecords(*l, stack, item)) return {};
  StackInfo record;
  record.Title = l->isStack() ? stack.Title : item.Title;
  record.StackPosX = x;
  record.StackPosY = y;
  record.OfficialDate = record.LastModifiedDate = record.LastAccessedDate = platform::todayYmd();
  return merge({}, indices, elements, record, !l->isStack(), width, height);
}

// ---- unstacking --------------------------------------------------------------------

EditResult DocumentEdits::UnstackOne(int entry, bool arranged) {
  const DisplayEntry* e = entryAt(entry);
  if (!e || !e->isStack()) return {};
  StackInfo stack;
  ItemInfo page;
  if (!document_.GetEntryRecords(*e, stack, page)) return {};
  // Taking one page from a stack of two would leave a stack of one, so the stack is dissolved
  // instead.
  if (stack.PageCount == 2) return split(entry, true, arranged);
  const CFD3Doc::EditScope edit(document_);
  EditResult result;
  FolderDatabase& db = document_.db;
  DissolvedStack dissolved;
  if (note(result, db.Unstack1(stack.StackNo, dissolved)) != 0) return result;
  stack.LastModifiedDate = stack.LastAccessedDate = platform::todayYmd();
  // stack still holds what was read before the page left; the mask limits the write to the two
  // dates, so the outdated fields are not stored.
  note(result, db.SetStackInfo(stack, fieldmask::kStackLastModifiedDate | fieldmask::kStackLastAccessedDate));
  // The page lands beside the stack: from (10, 20) at (11, 20) when arranged, otherwise
  // kUnstackStep further right and down.
  page.SingleItemPosX = stack.StackPosX + (arranged ? 1 : kUnstackStep);
  page.SingleItemPosY = stack.StackPosY + (arranged ? 0 : kUnstackStep);
  note(result, db.SetItemInfo(page, fieldmask::kItemPosition));
  beforeEntriesChange(result);
  result.index = appendItemEntry(page);
  result.added = {result.index};
  result.status = EditResult::Status::Done;

  // The stack shows its new current page.
  if (note(result, db.GetStackInfo(stack.StackNo, stack)) == 0 && entryAt(entry)) {
    remakeStackCell(entry);
    document_.NotifyEntryChanged(entry, DocumentChange::Cell);
  }
  return result;
}

EditResult DocumentEdits::UnstackAll(int entry, bool arranged) { return split(entry, false, arranged); }

// Serves both ways of dissolving a stack: dissolveTwoPages moves only the current page off the
// stack's place, as if it alone had been taken out, while the other way fans out the pages from
// that place.
EditResult DocumentEdits::split(int entry, bool dissolveTwoPages, bool arranged) {
  const DisplayEntry* e = entryAt(entry);
  if (!e || !e->isStack()) return {};
  const CFD3Doc::EditScope edit(document_);
  EditResult result;
  FolderDatabase& db = document_.db;
  StackInfo stack;
  if (note(result, db.GetStackInfo(e->number, stack)) != 0) return result;
  // Every page is read before anything changes.
  std::vector<ItemInfo> pages;
  // Once UnstackAll has run, the stack can no longer be asked for its pages; a read that fails
  // here still finds it whole.
  for (int p = 1; p <= stack.PageCount; ++p) {
    ItemInfo page;
    if (note(result, db.Stack2Item(stack.StackNo, p, page)) != 0) return result;
    pages.push_back(page);
  }
  if (note(result, db.UnstackAll(stack.StackNo)) != 0) return result;

  const int x = stack.StackPosX;
  const int y = stack.StackPosY;
  for (int p = 1; p <= static_cast<int>(pages.size()); ++p) {
    ItemInfo& page = pages[static_cast<size_t>(p - 1)];
    if (dissolveTwoPages) {
      const bool current = p == stack.CurPageNo;
      page.SingleItemPosX = current ? x + (arranged ? 1 : kUnstackStep) : x;
      page.SingleItemPosY = current && !arranged ? y + kUnstackStep : y;
    } else {
      // For a stack at (10, 20), arranged pages 1 to 3 go to x 10, 11 and 12 with y 20; otherwise
      // page 3 lies two steps right of and two below the stack.
      page.SingleItemPosX = x + (arranged ? p - 1 : kUnstackStep * (p - 1));
      page.SingleItemPosY = y + (arranged ? 0 : kUnstackStep * (p - 1));
    }
    // A refused position does not stop the loop: the stack is already dissolved, and the remaining
    // pages still need their places and entries.
    note(result, db.SetItemInfo(page, fieldmask::kItemPosition));
  }
  beforeEntriesChange(result);
  document_.DeleteEntry(entry);
  // The indices are gathered after the deletion, so they are valid in the list as it stands at the
  // end.
  for (const ItemInfo& page : pages) result.added.push_back(appendItemEntry(page));
  if (!result.added.empty()) {
    // Bounds the stored page number before it becomes an index: with three pages, 0 gives index 0
    // and 5 gives index 2.
    const int current = std::clamp(stack.CurPageNo, 1, static_cast<int>(result.added.size())) - 1;
    result.index = result.added[static_cast<size_t>(current)];
  }
  result.status = EditResult::Status::Done;
  return result;
}

// ---- pages and titles -------------------------------------------------------------

EditResult DocumentEdits::ReorderPages(int entry, const PageOrderDialog& dialog) {
  const DisplayEntry* e = entryAt(entry);
  if (!e || !e->isStack()) return {};
  EditResult result;
  // A cancelled dialog ends here as well; the result is then not Done and holds no failure, so
  // there is nothing to tell.
  if (!ReorderStackPagesIn(document_.db, e->number, dialog, result.failures)) return result;
  beforeEntriesChange(result);
  if (DisplayEntry* stackEntry = entryAt(entry)) {
    stackEntry->lastModifiedDate = stackEntry->lastAccessedDate = platform::todayYmd();
    remakeStackCell(entry);
  }
  result.index = entry;
  result.status = EditResult::Status::Done;
  document_.NotifyEntryChanged(entry, DocumentChange::Cell);
  return result;
}

EditResult DocumentEdits::RetitleStack(int entry, const StackInfo& stack, std::vector<ItemInfo>& pages,
                                       const std::vector<std::string>& titles) {
  const DisplayEntry* e = entryAt(entry);
  // The index alone is not enough: the entry there must still be the stack whose titles were
  // edited.
  if (!e || !e->isStack() || e->number != stack.StackNo) return {};
  EditResult result = StoreStackTitlesIn(document_.db, document_.entries.GetFolderPath(), stack, pages, titles);
  if (!result.done()) return result;
  beforeEntriesChange(result);
  StackInfo stored;
  // The title is read back and not taken from the request, because it may have been refused while
  // page titles were stored.
  if (note(result, document_.db.GetStackInfo(stack.StackNo, stored)) == 0)
    if (DisplayEntry* stackEntry = entryAt(entry)) stackEntry->title = stored.Title;
  result.index = entry;
  document_.NotifyEntryChanged(entry, DocumentChange::Cell);
  return result;
}

std::optional<StackTitleEdit> DocumentEdits::StackTitles(int entry) {
  const DisplayEntry* e = entryAt(entry);
  if (!e || !e->isStack()) return std::nullopt;
  const std::string folder = document_.entries.GetFolderPath();
  const int kind = e->kind;
  const int stackNo = e->number;
  // The callback holds folder, kind and number by value and finds the index when it is called,
  // since entries may have moved meanwhile. It also holds this, so the DocumentEdits object must
  // outlive the returned edit.
  return StackTitleEdit(document_.db, folder, stackNo,
                        [this, folder, kind, stackNo](const StackInfo& stack, std::vector<ItemInfo>& pages,
                                                      const std::vector<std::string>& titles) {
                          // The dialog may outlast the folder it was opened
                          // over: its titles go to the stack it showed, or
                          // nowhere, and the user is told.
                          const int now = document_.entries.GetFolderPath() == folder
                                              ? document_.entries.Find(kind, stackNo)
                                              : -1;
                          if (now < 0) {
                            EditResult gone;
                            // Code 0 marks a failure that did not come from the catalogue; the
                            // text alone carries the message.
                            gone.failures.push_back({0, kChosenDocumentGone});
                            return gone;
                          }
                          return RetitleStack(now, stack, pages, titles);
                        });
}

EditResult StoreStackTitlesIn(FolderDatabase& db, const std::string& folder, const StackInfo& stack,
                              std::vector<ItemInfo>& pages, const std::vector<std::string>& titles) {
  EditResult result;
  const int code = stacktitles::StoreTitles(db, folder, stack, pages, titles, result.notRenamed);
  NoteDbFailure(result.failures, db, code);
  // Done also after a refusal: each title is stored or left on its own, so
  // whoever shows the stack reads what it bears now.
  result.status = EditResult::Status::Done;
  return result;
}

// ---- properties -------------------------------------------------------------------

namespace {

// The three values are written separately, and a refusal of one is noted without keeping the
// others from being written.
void writeAttributesOf(FolderDatabase& db, int itemNo, const DocumentAttributes& attributes,
                       std::vector<EditFailure>& failures) {
  NoteDbFailure(failures, db, db.SetCreator(itemNo, attributes.creator));
  NoteDbFailure(failures, db, db.SetKeyword(itemNo, attributes.keyword));
  NoteDbFailure(failures, db, db.SetComment(itemNo, attributes.comment));
}

}  // namespace

// The access date is stored even when the dialog was not accepted, since the properties were
// looked at. item is overwritten only after the row is accepted, so a caller's record does not run
// ahead of the catalogue.
EditResult StoreItemPropertiesIn(FolderDatabase& db, ItemInfo& item, const ItemPropertyChange& change) {
  EditResult result;
  const int today = platform::todayYmd();
  ItemInfo record = item;
  std::uint32_t mask = fieldmask::kItemLastAccessedDate;
  record.LastAccessedDate = today;
  if (change.accepted) {
    writeAttributesOf(db, record.ItemNo, change.after, result.failures);
    // Must be worked out before the next line overwrites the old official date. Accepting without
    // a change writes the same official date again but leaves the modification date alone.
    const bool changed = !(change.after == change.before) || change.officialDate != record.OfficialDate;
    record.OfficialDate = change.officialDate;
    mask |= fieldmask::kItemOfficialDate;
    if (changed) {
      record.LastModifiedDate = today;
      mask |= fieldmask::kItemLastModifiedDate;
    }
  }
  const int code = db.SetItemInfo(record, mask);
  NoteDbFailure(result.failures, db, code);
  if (code != 0) return result;
  item = record;
  result.status = EditResult::Status::Done;
  return result;
}

// The stack's row goes first: if it is refused, no page is touched. After that the result is Done,
// and a page that fails is noted while the rest go on.
EditResult StoreStackPropertiesIn(FolderDatabase& db, StackInfo& stack, const StackPropertyChange& change) {
  EditResult result;
  const int today = platform::todayYmd();
  StackInfo record = stack;
  std::uint32_t mask = fieldmask::kStackLastAccessedDate;
  record.LastAccessedDate = today;
  // A change to a page also counts as a change of the stack, so it moves the stack's modification
  // date even when its own official date is the same.
  const bool pagesChanged = change.accepted && !change.changedPages.empty();
  if (change.accepted) {
    const bool changed = pagesChanged || change.officialDate != record.OfficialDate;
    record.OfficialDate = change.officialDate;
    mask |= fieldmask::kStackOfficialDate;
    if (changed) {
      record.LastModifiedDate = today;
      mask |= fieldmask::kStackLastModifiedDate;
    }
  }
  const int code = db.SetStackInfo(record, mask);
  NoteDbFailure(result.failures, db, code);
  if (code != 0) return result;
  stack = record;
  result.status = EditResult::Status::Done;
  if (!pagesChanged) return result;
  for (const StackPropertyChange::Page& page : change.changedPages) {
    writeAttributesOf(db, page.info.ItemNo, page.attributes, result.failures);
    ItemInfo info = page.info;
    // These pages were reported as changed, so both dates become today; the official date is
    // written as it stands in page.info.
    info.LastModifiedDate = info.LastAccessedDate = today;
    NoteDbFailure(result.failures, db,
                db.SetItemInfo(info, fieldmask::kItemOfficialDate | fieldmask::kItemLastModifiedDate |
                                         fieldmask::kItemLastAccessedDate));
  }
  return result;
}

// Copies dates already stored in the catalogue into the entry and announces it; an entry that is
// gone is passed over, since the rows are right without it.
void DocumentEdits::datesStored(int entry, int officialDate, int lastModifiedDate, int lastAccessedDate) {
  if (DisplayEntry* e = entryAt(entry)) {
    e->officialDate = officialDate;
    e->lastModifiedDate = lastModifiedDate;
    e->lastAccessedDate = lastAccessedDate;
    document_.NotifyEntryChanged(entry, DocumentChange::Cell);
  }
}

// item is a copy that StoreItemPropertiesIn updates, so the dates handed on below are those just
// stored. The number check refuses an index that has come to mean another document.
EditResult DocumentEdits::ItemProperties(int entry, ItemInfo item, const ItemPropertyChange& change) {
  const DisplayEntry* e = entryAt(entry);
  if (!e || e->isStack() || e->number != item.ItemNo) return {};
  EditResult result = StoreItemPropertiesIn(document_.db, item, change);
  if (!result.done()) return result;
  beforeEntriesChange(result);
  result.index = entry;
  datesStored(entry, item.OfficialDate, item.LastModifiedDate, item.LastAccessedDate);
  return result;
}

EditResult DocumentEdits::StackProperties(int entry, StackInfo stack, const StackPropertyChange& change) {
  const DisplayEntry* e = entryAt(entry);
  if (!e || !e->isStack() || e->number != stack.StackNo) return {};
  EditResult result = StoreStackPropertiesIn(document_.db, stack, change);
  if (!result.done()) return result;
  beforeEntriesChange(result);
  result.index = entry;
  datesStored(entry, stack.OfficialDate, stack.LastModifiedDate, stack.LastAccessedDate);
  return result;
}

// ---- in-place titles and recognised texts --------------------------------------------

PropertyEdit DocumentEdits::Properties(int entry) {
  // The callbacks keep the entry's index, not its number. ItemProperties and StackProperties
  // compare the record's number with the entry found there, so an index that has shifted stores
  // nothing. They also keep this, which must live as long as the returned edit.
  return PropertyEdit(
      document_.db, document_.entries.GetFolderPath(),
      [this, entry](ItemInfo& item, const ItemPropertyChange& change) { return ItemProperties(entry, item, change); },
      [this, entry](StackInfo& stack, const StackPropertyChange& change) {
        return StackProperties(entry, stack, change);
      });
}

PageEditResult DocumentEdits::RenameStack(int entry, const std::string& title) {
  const DisplayEntry* e = entryAt(entry);
  if (!e || !e->isStack()) return {};
  const int stackNo = e->number;
  PageEditResult result = PageEdits(document_.db, document_.entries.GetFolderPath()).RenameStack(stackNo, title);
  // What the refresh returns is left aside: the title is stored, and a failed reading of the row
  // does not change the result of the rename.
  if (result.done()) EntryRecordsChanged(1, stackNo);
  return result;
}

PageEditResult DocumentEdits::RenameDocument(int entry, const std::string& title) {
  const DisplayEntry* e = entryAt(entry);
  StackInfo stack;
  ItemInfo item;
  if (!e || !document_.GetEntryRecords(*e, stack, item)) return {};
  // Kept because the entry is found again by kind and number after the rename, whatever its index
  // is then.
  const int kind = e->kind;
  const int number = e->number;
  PageEditResult result =
      RenameDocumentIn(document_.db, document_.entries.GetFolderPath(), item, e->isStack() ? &stack : nullptr, title);
  if (result.done()) EntryRecordsChanged(kind, number);
  return result;
}

EditResult DocumentEdits::StoreOcrText(const ItemInfo& item, int today) {
  bool recorded = false;
  EditResult result = StoreOcrTextIn(document_.db, item, today, recorded);
  if (!recorded) return result;
  // A page has no entry of its own, so the refresh goes to its stack, kind 1; a single item is
  // kind 0. Only the index is taken from the refresh.
  const EditResult shown = item.StackNo != 0 ? EntryRecordsChanged(1, item.StackNo) : EntryRecordsChanged(0, item.ItemNo);
  result.index = shown.index;
  return result;
}

// Finds the entry by kind and number, so it works after the list has shifted, and returns an empty
// result when the entry is not listed. Title and dates are refreshed but the cell picture is not
// made again. Failures are handed back without being displayed here.
EditResult DocumentEdits::EntryRecordsChanged(int kind, int number) {
  const int entry = document_.entries.Find(kind, number);
  DisplayEntry* e = entryAt(entry);
  if (!e) return {};
  EditResult result;
  FolderDatabase& db = document_.db;
  if (e->isStack()) {
    StackInfo stack;
    // Read into a local record first, so that a failed read leaves the entry showing what it
    // showed before.
    if (note(result, db.GetStackInfo(number, stack)) != 0) return result;
    e->title = stack.Title;
    e->officialDate = stack.OfficialDate;
    e->lastModifiedDate = stack.LastModifiedDate;
    e->lastAccessedDate = stack.LastAccessedDate;
  } else {
    ItemInfo item;
    if (note(result, db.GetItemInfo(number, item)) != 0) return result;
    // An item's entry is titled with its file name, extension included, where a stack's bears the
    // bare stack title.
    e->title = FileNameOf(item);
    e->officialDate = item.OfficialDate;
    e->lastModifiedDate = item.LastModifiedDate;
    e->lastAccessedDate = item.LastAccessedDate;
  }
  result.index = entry;
  result.status = EditResult::Status::Done;
  document_.NotifyEntryChanged(entry, DocumentChange::Cell);
  return result;
}
