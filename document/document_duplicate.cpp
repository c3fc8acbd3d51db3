/*
 * Copies catalogue items and stacks within one folder, working on the database and the disk and
 * leaving the displayed entries to the caller. DuplicateItem and DuplicateStack first ask
 * CheckRoom, then go through copyItem to DuplicateItemRecord, which finds a free title, copies the
 * files and writes the row. A stack's pages become single items first; their new numbers are
 * collected and merged into a new stack at the end. The outcome travels back as a Result, with the
 * catalogue's failures in a list beside it.
 */
#include "document/document_duplicate.h"

#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "document/document_file_copy.h"
#include "document/image_utilities.h"
#include "platform/file_ops.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace duplicate {

namespace {

namespace fs = std::filesystem;

bool itemFound(FolderDatabase& db, const std::string& title, const std::string& ext) {
  int found = 0, itemNo = 0;
  db.FindItem(title, ext, found, itemNo);
  return found != 0;
}

// From a source at (100, 40), kBesideAuto gives (101, 40) and the offset placement (120, 60);
// kUnplaced ignores the source and gives (0, 0).
void placeOf(int placement, int x, int y, int& outX, int& outY) {
  if (placement == kUnplaced) {
    outX = outY = 0;
  } else if (placement == kBesideAuto) {
    outX = x + 1;
    outY = y;
  } else {
    outX = x + kCopyStep;
    outY = y + kCopyStep;
  }
}

// The row of source's copy under title at (posX, posY), written whole or
// not at all; copy gets it when written. 0 or the catalogue's code.
int writeCopyRow(FolderDatabase& db, const ItemInfo& source, const std::string& title, int posX, int posY,
                 ItemInfo& copy) {
  // The returns before Commit leave the transaction uncommitted, so a new row whose position is
  // refused does not stay.
  CatalogueTransaction transaction(db);
  if (transaction.result() != 0) return transaction.result();
  ItemInfo made = source;
  // The new row's number is written into made.ItemNo, so the SetItemInfo below addresses the copy
  // and not the source.
  if (const int code = db.DupToThisItem(source.ItemNo, title, source.Ext, made.ItemNo); code != 0) return code;
  made.Title = title;
  made.SingleItemPosX = posX;
  made.SingleItemPosY = posY;
  // The source may be a page of a stack; with these cleared the copy's record describes a single
  // item.
  made.Stacked = made.StackNo = made.PageNo = 0;
  if (const int code = db.SetItemInfo(made, fieldmask::kItemPosition); code != 0) return code;
  if (const int code = transaction.Commit(); code != 0) return code;
  copy = made;
  return 0;
}

// DuplicateItemRecord with the catalogue's refusal noted.
Result copyItem(FolderDatabase& db, const std::string& folder, const ItemInfo& source, int posX, int posY,
                ItemInfo& copy, std::vector<EditFailure>& failures) {
  int dbCode = 0;
  const Result result = DuplicateItemRecord(db, folder, source, posX, posY, copy, dbCode);
  if (result == Result::CatalogueFailed) NoteDbFailure(failures, db, dbCode);
  return result;
}

// The stack's free copy title, or why there is none. A failure that ended
// the pages' copy stays the result unless the title is too long.
Result findStackTitle(FolderDatabase& db, const std::string& title, Result sofar, std::string& copyTitle,
                      std::vector<EditFailure>& failures) {
  for (int n = 1; n <= kMaxAttempts; ++n) {
    const std::string candidate = title + CopySuffix(n);
    // The catalogue would refuse to look a too-long title up with a failure
    // of its own; the refusal is the caller's to tell, once.
    if (FindInvalidTitleChar(candidate) == kTitleTooLong) return Result::StackTitleTooLong;
    int found = 0, stackNo = 0;
    NoteDbFailure(failures, db, db.FindStack(candidate, found, stackNo));
    if (found) continue;
    if (FindInvalidTitleChar(candidate) == kTitleValid) {
      copyTitle = candidate;
      // Handing back sofar keeps a Cancelled or failed page copy visible to the caller although a
      // title was found.
      return sofar;
    }
  }
  // A run that was going well or was merely stopped now fails for want of a title; an earlier
  // failure remains the reason given.
  return sofar == Result::Done || sofar == Result::Cancelled ? Result::NoFreeTitle : sofar;
}

// Setting bit 0x20 folds an ASCII capital to its small letter ('T' 0x54 becomes 't' 0x74), so
// "TXT", "Txt" and "txt" all match.
bool equalsTxt(const std::string& ext) {
  return ext.size() == 3 && (ext[0] | 0x20) == 't' && (ext[1] | 0x20) == 'x' && (ext[2] | 0x20) == 't';
}

}  // namespace

std::string CopySuffix(int n) { return n == 1 ? std::string("のコピー") : "のコピーその" + std::to_string(n); }

Result FindCopyTitle(FolderDatabase& db, const std::string& folder, const ItemInfo& source, std::string& title) {
  for (int n = 1; n <= kMaxAttempts; ++n) {
    const std::string candidate = source.Title + CopySuffix(n);
    const std::string file = folder + FileNameOf(candidate, source.Ext);
    // The disk is asked as well as the catalogue, since a file may lie in the folder without
    // having a row.
    if (platform::nameTaken(file)) continue;
    if (!source.TextExt.empty() && platform::nameTaken(file + "." + source.TextExt)) continue;
    if (itemFound(db, candidate, source.Ext)) continue;
    // For a copy "memoのコピー.jpg", an item titled "memoのコピー.jpg" with extension "TXT" would own the
    // very file name of the copy's attached text.
    if (itemFound(db, FileNameOf(candidate, source.Ext), "TXT")) continue;
    if (equalsTxt(source.Ext)) {
      // The reverse case: a text item titled "memo.jpg" gets the copy "memo.jpgのコピー.txt", which
      // would read as the attached text of an item "memo" with extension "jpgのコピー". The title is
      // split at its last point to look for that item.
      const std::size_t point = source.Title.rfind('.');
      if (point != std::string::npos &&
          itemFound(db, source.Title.substr(0, point), source.Title.substr(point + 1) + CopySuffix(n)))
        continue;
    }
    const int check = CheckTitle(candidate, source.Ext, std::string());
    // Later suffixes are no shorter, so the search ends here; a title refused for another reason
    // just moves on to the next number.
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
  // The files first, each whole under a hidden name before it takes its own;
  // the row only then, so that no committed row names a missing or
  // half-written file. What is copied goes again unless the row is written.
  documentcopy::PendingCopies copies;
  const std::string from = folder + FileNameOf(source);
  const std::string to = folder + FileNameOf(title, source.Ext);
  if (copies.Copy(from, to) != 0) return Result::FileCopyFailed;
  // A text named in the record belongs to the document: if it cannot be copied, the whole copy
  // fails and the image copy goes too.
  if (!source.TextExt.empty() && copies.Copy(from + "." + source.TextExt, to + "." + source.TextExt) != 0)
    return Result::FileCopyFailed;
  dbCode = writeCopyRow(db, source, title, posX, posY, copy);
  if (dbCode != 0) return Result::CatalogueFailed;
  // Reached after the row is committed; up to here, leaving the function gives the copied files
  // up.
  copies.Keep();
  return Result::Done;
}

Result CheckRoom(FolderDatabase& db, const std::string& folder, int count, int folderMax,
                 std::vector<EditFailure>& failures) {
  int total = 0;
  if (NoteDbFailure(failures, db, db.GetTotalItemCount(total)) != 0) return Result::CatalogueFailed;
  // The limit itself may be reached: with folderMax 1000 and 998 items, two more fit and three are
  // refused.
  if (total + count > folderMax) return Result::FolderFull;
  if (CheckDiskFree(folder)) return Result::NoDiskRoom;
  return Result::Done;
}

ItemCopy DuplicateItem(FolderDatabase& db, const std::string& folder, const ItemInfo& source, int x, int y,
                       int placement, int folderMax, JobDelegate* progress) {
  ItemCopy out;
  out.result = CheckRoom(db, folder, 1, folderMax, out.failures);
  if (out.result != Result::Done) return out;
  if (progress) progress->SetProgressTexts(FileNameOf(source), "");
  if (progress && progress->PumpAndCheckCancel()) {
    out.result = Result::Cancelled;
    return out;
  }
  int posX = 0, posY = 0;
  placeOf(placement, x, y, posX, posY);
  out.result = copyItem(db, folder, source, posX, posY, out.copy, out.failures);
  return out;
}

StackCopy DuplicateStack(FolderDatabase& db, const std::string& folder, int stackNo, int placement, int folderMax,
                         JobDelegate* progress) {
  StackCopy out;
  StackInfo stack;
  if (NoteDbFailure(out.failures, db, db.GetStackInfo(stackNo, stack)) != 0) {
    out.result = Result::CatalogueFailed;
    return out;
  }
  // Room is asked for the whole stack at once, so that a full folder is noticed before the first
  // page is copied.
  out.result = CheckRoom(db, folder, stack.PageCount, folderMax, out.failures);
  if (out.result != Result::Done) return out;

  std::vector<MergeElement> elements;
  for (int p = 1; p <= stack.PageCount; ++p) {
    ItemInfo page;
    if (NoteDbFailure(out.failures, db, db.Stack2Item(stack.StackNo, p, page)) != 0) {
      out.result = Result::CatalogueFailed;
      break;
    }
    // A stop keeps the pages copied so far; they are stacked below.
    if (progress)
      progress->SetProgressTexts(FileNameOf(page), "文書「 " + stack.Title + " 」：全 " + std::to_string(stack.PageCount) +
                                                       " ファイル中 " + std::to_string(p) + " ファイル目");
    if (progress && progress->PumpAndCheckCancel()) {
      out.result = Result::Cancelled;
      break;
    }
    ItemInfo copy;
    if (const Result made = copyItem(db, folder, page, 0, 0, copy, out.failures); made != Result::Done) {
      out.result = made;
      break;
    }
    MergeElement element;
    element.Kind = 0;
    element.No = copy.ItemNo;
    elements.push_back(element);
    out.pages.push_back(copy);
  }
  // A stack needs two members. With one copy or none the result so far stands, and a lone copy
  // remains a single item at (0, 0).
  if (elements.size() < 2) return out;

  if (progress) progress->SetProgressTexts(stack.Title, "スタック処理中");
  StackInfo record = stack;
  std::string title;
  out.result = findStackTitle(db, stack.Title, out.result, title, out.failures);
  if (title.empty()) return out;
  record.Title = title;
  placeOf(placement, stack.StackPosX, stack.StackPosY, record.StackPosX, record.StackPosY);
  if (NoteDbFailure(out.failures, db, db.MergeN(record, elements)) != 0) {
    // A reason from the page loop, such as Cancelled, is not overwritten; the refused merge is in
    // failures either way.
    if (out.result == Result::Done) out.result = Result::CatalogueFailed;
    return out;
  }
  // If the source shows page 5 but three pages were copied, this gives page 3; a current page
  // below 1 counts as 1.
  record.CurPageNo = std::min(static_cast<int>(elements.size()), std::max(stack.CurPageNo, 1));
  NoteDbFailure(out.failures, db, db.SetStackInfo(record, fieldmask::kStackCurPageNo));
  StackInfo stored;
  // The stored row is preferred because the catalogue may have filled in more than record holds;
  // if it cannot be read, record serves.
  if (db.GetStackInfo(record.StackNo, stored) == 0) record = stored;
  out.stacked = true;
  out.stack = record;
  return out;
}

}  // namespace duplicate
