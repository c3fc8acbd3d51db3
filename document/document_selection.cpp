/*
 * Turns the picked entries of a pane into documents with their pages, and later writes today's
 * date of last access to their rows and to the shown entries. ReadEntryPages walks one open
 * catalogue and serves the copying of entries as well. The open folder's selection gives up at the
 * first failed read, while the search hits leave out what cannot be read and go on. Stamping works
 * from the documents that Read filled: their folder, stack and item numbers lead back to the rows
 * and to the entries on screen. The open folder's stamping does not open the catalogue itself, so
 * it must still be open from the reading.
 */
#include "document/document_selection.h"

#include "catalogue/folder_database.h"
#include "catalogue/job_delegate.h"
#include "catalogue/search_database.h"
#include "document/entry_holder.h"
#include "document/fd3_doc.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"

#include <set>

std::string DocumentFileOf(const std::string& folder, const ItemInfo& item) {
  return platform::joinPath(folder, FileNameOf(item));
}

std::string AttachedTextOf(const std::string& folder, const ItemInfo& item) {
  if (item.TextExt.empty()) return {};
  // For title "plan", extension "doc" and text extension "txt" this is folder/plan.doc.txt: the
  // text extension is added to the whole name and does not replace "doc".
  return DocumentFileOf(folder, item) + "." + item.TextExt;
}

// The walk through a stack keeps its place inside source, so nothing else may walk the same
// catalogue until it is over. On false, pages may hold those read before the failure.
bool ReadEntryPages(FolderDatabase& source, int kind, int number, std::vector<ItemInfo>& pages) {
  pages.clear();
  if (kind == 0) {
    ItemInfo item;
    const int code = source.GetItemInfo(number, item);
    ShowDbError(code, source, false);
    if (code != 0) return false;
    pages.push_back(item);
    return true;
  }
  // The record itself is not used; reading it shows that the stack exists before its pages are
  // walked.
  StackInfo stack;
  int code = source.GetStackInfo(number, stack);
  ShowDbError(code, source, false);
  if (code != 0) return false;
  code = source.GetFirstStackPage(number);
  ShowDbError(code, source, false);
  if (code != 0) return false;
  bool ok = true;
  for (;;) {
    ItemInfo page;
    int end = 0;
    code = source.GetSingleItemNextInfo(page, end);
    if (code != 0) {
      ShowDbError(code, source, false);
      ok = false;
      // Leaves the loop and not the function, so that PostSingleItem still ends the walk after an
      // error.
      break;
    }
    // Tested before the page is kept: the call that reports the end brings no page.
    if (end) break;
    pages.push_back(page);
  }
  source.PostSingleItem();
  // A stack without pages counts as unreadable, though no catalogue error is reported for it.
  return ok && !pages.empty();
}

// ---- the folder's selection --------------------------------------------------

bool FolderSelection::Read(std::vector<SelectedDocument>& out) {
  out.clear();
  const std::string folder = document_.EntryList().GetFolderPath();
  if (folder.empty() || !document_.OpenFolderDatabase(folder)) return false;
  FolderDatabase& db = document_.Database();
  for (int index : entries_) {
    const DisplayEntry* entry = document_.EntryList().GetAt(index);
    // An index that no longer has an entry is passed over, so out may be shorter than Count().
    if (!entry) continue;
    SelectedDocument document;
    document.folder = platform::withoutTrailingSlash(folder);
    if (entry->isStack()) {
      StackInfo stack;
      const int code = db.GetStackInfo(entry->number, stack);
      if (code != 0) {
        ShowDbError(code, db, false);
        return false;
      }
      document.stackNo = stack.StackNo;
      document.currentPage = stack.CurPageNo;
    }
    // One unreadable entry fails the whole reading; out then still holds the documents before it
    // and should not be used.
    if (!ReadEntryPages(db, entry->isStack() ? 1 : 0, entry->number, document.pages)) return false;
    out.push_back(std::move(document));
  }
  return true;
}

void FolderSelection::StampAccessed(const std::vector<SelectedDocument>& documents) {
  const int today = platform::todayYmd();
  std::vector<StackInfo> stacks;
  std::vector<ItemInfo> items;
  for (const SelectedDocument& document : documents) {
    if (document.stackNo != 0) {
      // Just the number and the date are filled in. The mask passed with the records names the
      // date as the field to write.
      StackInfo stack;
      stack.StackNo = document.stackNo;
      stack.LastAccessedDate = today;
      stacks.push_back(stack);
    }
    for (const ItemInfo& page : document.pages) {
      ItemInfo item;
      item.ItemNo = page.ItemNo;
      item.LastAccessedDate = today;
      items.push_back(item);
    }
  }
  FolderDatabase& db = document_.Database();
  if (!stacks.empty()) ShowDbError(db.SetStackInfos(stacks, fieldmask::kStackLastAccessedDate), db, false);
  if (!items.empty()) ShowDbError(db.SetItemInfos(items, fieldmask::kItemLastAccessedDate), db, false);
  // The shown entries follow.
  for (int index : entries_) {
    DisplayEntry* entry = document_.entries.MutableAt(index);
    if (!entry) continue;
    for (const SelectedDocument& document : documents) {
      // Stacks and single items are numbered apart, so the kinds must agree before the numbers are
      // compared. Item entry 5 matches neither stack 5 nor a stack whose first page is item 5.
      const bool same = entry->isStack() ? document.stackNo == entry->number
                                         : document.stackNo == 0 && !document.pages.empty() &&
                                               document.pages.front().ItemNo == entry->number;
      if (same) entry->lastAccessedDate = today;
    }
  }
}

// ---- the search dialog's hits -------------------------------------------------------

bool HitSelection::Read(std::vector<SelectedDocument>& out) {
  out.clear();
  std::set<int> toldFolders;
  for (int index : indices_) {
    const DisplayEntry* hit = hits_.GetAt(index);
    if (!hit) continue;
    SelectedDocument document;
    document.folderNo = hit->flags;
    if (!database_.GetFolderPath(document.folderNo, document.folder)) continue;
    if (!database_.FolderByNo(document.folderNo)) {
      // The hits of a folder that will not open are left out, but not in
      // silence: the user would take them for done. Once per folder; the
      // other hits go on.
      if (toldFolders.insert(document.folderNo).second)
        MessageBoxDelegate().ReportError(DbMessageForUser(database_.LastError()), platform::kDefaultCaption);
      continue;
    }
    document.folder = platform::withoutTrailingSlash(document.folder);
    if (hit->isStack()) {
      StackInfo stack;
      if (!database_.GetFolderStackInfo(document.folderNo, hit->number, stack)) continue;
      document.stackNo = stack.StackNo;
      document.currentPage = stack.CurPageNo;
      // Starts the walk that PostFolderSingleItem ends below; a stack whose first page cannot be
      // reached is left out before a walk begins.
      if (!database_.GetFolderFirstStackPage(document.folderNo, hit->number)) continue;
      for (;;) {
        ItemInfo page;
        int atEnd = 0;
        if (!database_.GetFolderSingleItemNextInfo(page, atEnd) || atEnd) break;
        document.pages.push_back(page);
      }
      database_.PostFolderSingleItem();
    } else {
      ItemInfo item;
      if (!database_.GetFolderItemInfo(document.folderNo, hit->number, item)) continue;
      document.pages.push_back(item);
    }
    out.push_back(std::move(document));
  }
  return true;
}

// Rows are written one at a time with their folder number, since the hits may come from many
// folders.
void HitSelection::StampAccessed(const std::vector<SelectedDocument>& documents) {
  const int today = platform::todayYmd();
  for (const SelectedDocument& document : documents) {
    if (document.stackNo != 0) {
      StackInfo stack;
      stack.StackNo = document.stackNo;
      stack.LastAccessedDate = today;
      database_.SetFolderStackInfo(document.folderNo, stack, fieldmask::kStackLastAccessedDate);
    }
    // Taken by value, so the caller's documents keep the date they were read with.
    for (ItemInfo page : document.pages) {
      page.LastAccessedDate = today;
      database_.SetFolderItemInfo(document.folderNo, page, fieldmask::kItemLastAccessedDate);
    }
  }
  // The folder number is compared too: item 7 of folder 2 and item 7 of folder 3 are different
  // documents with the same number.
  for (int index : indices_)
    if (DisplayEntry* hit = hits_.MutableAt(index))
      for (const SelectedDocument& document : documents)
        if (document.folderNo == hit->flags &&
            (hit->isStack() ? document.stackNo == hit->number
                            : document.stackNo == 0 && document.pages.front().ItemNo == hit->number))
          hit->lastAccessedDate = today;
}
