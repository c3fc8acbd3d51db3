/*
 * Changes one folder's pages and stacks, on disk and in its catalogue, and hands each outcome back
 * as a status or a catalogue code. The renames check the title, ask the catalogue who holds it and
 * only then write; a page's row is written from inside the move of its files. Saving an attached
 * text alters the file and the caller's ItemInfo, and the row catches up when RecordPageLeft is
 * called with saved set. Built on a document, the object reports changed entries to that
 * document's edits; built on a bare catalogue, it reports nothing.
 */
#include "document/page_edits.h"

#include "catalogue/folder_database.h"
#include "document/annotation_turn.h"
#include "document/fd3_doc.h"
#include "document/image_utilities.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/file_seam.h"
#include "platform/paths.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_ops.h"

#include <QSize>

#include <filesystem>
#include <span>

#include <utility>

namespace {

// The title is not in this mask, so leaving a page writes no title from the caller's copy of the
// row.
constexpr std::uint32_t kPageSavedMask = fieldmask::kItemTextExt | fieldmask::kItemOfficialDate |
                                         fieldmask::kItemLastModifiedDate | fieldmask::kItemLastAccessedDate;
constexpr std::uint32_t kPageVisitedMask = fieldmask::kItemLastAccessedDate;

// Compares just the fields that the matching mask writes: without a save, a differing text
// extension or official date counts for nothing, because kPageVisitedMask would not store it. Keep
// this in step with the two masks.
bool pageLeftChanges(const ItemInfo& shown, const ItemInfo& left, bool saved) {
  if (shown.LastAccessedDate != left.LastAccessedDate) return true;
  return saved && (shown.LastModifiedDate != left.LastModifiedDate || shown.OfficialDate != left.OfficialDate ||
                   shown.TextExt != left.TextExt);
}

// The stored thumbnail turned as its page was; false when there is none or
// it cannot be read.
bool turnThumbnail(ThumbInfo& thumb, int degrees) {
  namespace img = platform::imaging;
  if (thumb.ThumbData.empty()) return false;
  img::FileInfo info;
  if (img::examineImage(thumb.ThumbData, 1, info) != img::kOk) return false;
  img::PixPtr pix = img::decodeImage(thumb.ThumbData, 1, info.format, 1);
  if (!pix) return false;
  // The angle goes in as hundredths of a degree: a turn of 90 is passed as 9000.
  img::PixPtr turned = img::rotateImage(pix.get(), degrees * 100, true, 0xFFFFFF);
  if (!turned) return false;
  std::vector<std::uint8_t> bytes;
  // Encoded in the format and depth it was read in. Up to here thumb is untouched, so any failure
  // above leaves the caller's record as it was read.
  if (img::encodeImage(turned.get(), info.format, info.bitsPerPixel, 0, {}, bytes) != img::kOk || bytes.empty())
    return false;
  thumb.ThumbData.assign(bytes.begin(), bytes.end());
  // A quarter turn exchanges the sides, so 120 by 90 becomes 90 by 120, while a half turn keeps
  // them. Every value but 180 swaps, so degrees has to be a quarter or half turn.
  if (degrees != 180) std::swap(thumb.ThumbSizeX, thumb.ThumbSizeY);
  thumb.ThumbDateTime = platform::now();
  return true;
}

// Records of the given numbers whose last modified and accessed dates are today.
template <typename Record>
std::vector<Record> datedToday(const std::set<int>& numbers, std::int32_t Record::*key, int today) {
  std::vector<Record> records;
  for (int number : numbers) {
    Record r;
    // The key is a pointer to member, which lets one template number both stacks and items. All
    // else in the record but the two dates keeps its default, so the caller's mask must name those
    // dates alone; a wider one would store defaults over real data.
    r.*key = number;
    r.LastModifiedDate = r.LastAccessedDate = today;
    records.push_back(r);
  }
  return records;
}

}  // namespace

// The folder path is copied now and the catalogue held by reference: the object does not follow a
// later change of the document's path, and the catalogue must outlive it. reads_ is built from
// db_, so db_ has to stay declared before it.
PageEdits::PageEdits(CFD3Doc& document)
    : document_(&document), db_(document.Database()), folder_(document.FolderPath()), reads_(db_) {}

PageEdits::PageEdits(FolderDatabase& db, std::string folder) : db_(db), folder_(std::move(folder)), reads_(db_) {}

// kind is 1 for a stack and 0 for a single item.
void PageEdits::announce(int kind, int number) {
  if (document_ != nullptr) document_->Edits().EntryRecordsChanged(kind, number);
}

void PageEdits::announcePage(const ItemInfo& page) {
  // StackNo 0 marks a page outside any stack. Page 12 in stack 7 is announced as (1, 7), and as
  // (0, 12) when it stands alone.
  if (page.StackNo != 0)
    announce(1, page.StackNo);
  else
    announce(0, page.ItemNo);
}

std::string PageEdits::FailureForUser(int code) const { return DbFailureForUser(code, db_); }

PageEditResult PageEdits::rowFailed(int code) const {
  PageEditResult result;
  result.status = PageEditResult::Status::RowFailed;
  result.dbCode = code;
  result.failure = DbFailureForUser(code, db_);
  return result;
}

// The files take the new title first, both or neither, never over another
// file; the row follows only once they bear their new names, and gives them
// back when it will not.
PageEditResult PageEdits::RenamePage(const ItemInfo& page, const std::string& title, ItemInfo& renamed) {
  renamed = page;
  PageEditResult result;
  // The comparison is exact, so a change of letter case alone goes on as a real rename. The
  // untouched result says Unchanged.
  if (title == page.Title) return result;
  if (const int check = CheckTitle(title, page.Ext, folder_); check != kTitleValid) {
    result.status = PageEditResult::Status::InvalidTitle;
    result.titleCheck = check;
    return result;
  }
  int found = 0;
  int itemNo = 0;
  // A lookup that fails cannot say the title is free.
  if (const int code = db_.FindItem(title, page.Ext, found, itemNo); code != 0) return rowFailed(code);
  // The lookup may find the page itself, which is no obstacle; only another item's number means
  // the title is taken.
  if (found != 0 && itemNo != page.ItemNo) {
    result.status = PageEditResult::Status::TitleTaken;
    return result;
  }
  ItemInfo row = page;
  const int today = platform::todayYmd();
  row.Title = title;
  row.LastModifiedDate = today;
  row.LastAccessedDate = today;
  // Called back by RenameDocumentFiles once the files are moved; returning false makes it undo the
  // move. The code is left in result.dbCode because the rename's own return value says only
  // RowFailed.
  auto recordRow = [&] {
    result.dbCode = db_.SetItemInfo(
        row, fieldmask::kItemTitle | fieldmask::kItemLastModifiedDate | fieldmask::kItemLastAccessedDate);
    return result.dbCode == 0;
  };
  const DocumentRename files =
      RenameDocumentFiles(folder_, FileNameOf(page), FileNameOf(title, page.Ext), page.TextExt, recordRow);
  if (files == DocumentRename::RowFailed) return rowFailed(result.dbCode);
  // The catalogue knew of no other holder by now, so NameTaken means a file on disk bears the
  // name. The user gets the same TitleTaken, and files keeps the exact reason.
  if (files != DocumentRename::Done) {
    result.status =
        files == DocumentRename::NameTaken ? PageEditResult::Status::TitleTaken : PageEditResult::Status::FilesRefused;
    result.files = files;
    return result;
  }
  renamed = row;
  result.status = PageEditResult::Status::Done;
  announcePage(row);
  return result;
}

std::optional<std::string> PageEdits::StackTitle(int stackNo) {
  const std::optional<StackInfo> stack = reads_.Stack(stackNo);
  if (!stack) return std::nullopt;
  return stack->Title;
}

// A stack's title names no file here, so only its characters are checked and only the row is
// written.
PageEditResult PageEdits::RenameStack(int stackNo, const std::string& title) {
  PageEditResult result;
  StackInfo stack;
  if (const int code = db_.GetStackInfo(stackNo, stack); code != 0) return rowFailed(code);
  if (title == stack.Title) return result;
  if (const int check = FindInvalidTitleChar(title); check != kTitleValid) {
    result.status = PageEditResult::Status::InvalidTitle;
    result.titleCheck = check;
    return result;
  }
  int found = 0;
  int other = 0;
  if (const int code = db_.FindStack(title, found, other); code != 0) return rowFailed(code);
  // The catalogue compares titles case-blind: the stack's own title in
  // other letters is no other stack's.
  if (found != 0 && other != stackNo) {
    result.status = PageEditResult::Status::TitleTaken;
    return result;
  }
  const int today = platform::todayYmd();
  stack.Title = title;
  stack.LastModifiedDate = today;
  stack.LastAccessedDate = today;
  if (const int code = db_.SetStackInfo(
          stack, fieldmask::kStackTitle | fieldmask::kStackLastModifiedDate | fieldmask::kStackLastAccessedDate);
      code != 0)
    return rowFailed(code);
  result.status = PageEditResult::Status::Done;
  announce(1, stackNo);
  return result;
}

int PageEdits::SaveAttributes(int itemNo, const std::string& creator, const std::string& keyword,
                              const std::string& comment) {
  // All three writes are tried even after one fails, and none is taken back here. Codes of 0, 5
  // and 7 give 5, the first failure in order.
  int first = db_.SetCreator(itemNo, creator);
  const int second = db_.SetKeyword(itemNo, keyword);
  const int third = db_.SetComment(itemNo, comment);
  if (first == 0) first = second;
  if (first == 0) first = third;
  return first;
}

int PageEdits::RecordPageLeft(const ItemInfo& shown, ItemInfo& page, bool saved) {
  const int today = platform::todayYmd();
  if (saved) page.LastModifiedDate = today;
  page.LastAccessedDate = today;
  // Most leaves change nothing (the page was seen today already and nothing
  // was saved); telling the board then would only rebuild its tile.
  if (!pageLeftChanges(shown, page, saved)) return 0;
  // page already carries the new dates at this point and keeps them if the write fails; the
  // returned code is the sign that the row did not follow.
  const int code = db_.SetItemInfo(page, saved ? kPageSavedMask : kPageVisitedMask);
  if (code == 0) announcePage(page);
  return code;
}

std::vector<AnnBox> PageEdits::PageAnnotations(int itemNo) {
  std::vector<AnnBox> boxes;
  // GetAnnBoxPost closes a walk that GetAnnBoxFirst opened, so it is skipped when the start fails
  // and the list comes back empty.
  if (db_.GetAnnBoxFirst(itemNo) != 0) return boxes;
  for (;;) {
    AnnBox box;
    // A box with ItemNo 0 marks the end of the walk and is not part of the list.
    if (db_.GetAnnBoxNext(box) != 0 || box.ItemNo == 0) break;
    boxes.push_back(std::move(box));
  }
  db_.GetAnnBoxPost();
  return boxes;
}

int PageEdits::SaveAnnotations(int itemNo, const std::vector<AnnBox>& boxes) {
  return db_.SaveAnnBoxes(itemNo, boxes);
}

int PageEdits::StoreThumbnail(const ItemInfo& page, ImageEngine* engine) {
  // The old thumbnail goes first, so a picture that no longer matches the page is not kept when no
  // new one can be made. In that case the code returned is that of this removal; otherwise the
  // code of SetThumbInfo replaces it.
  int code = db_.UnregisterThumb(page.ItemNo);
  ThumbInfo thumb;
  thumb.ItemNo = page.ItemNo;
  if (engine != nullptr && ScaleToThumbnail(*engine, thumb)) code = db_.SetThumbInfo(thumb);
  announcePage(page);
  return code;
}

PageFileResult PageEdits::SaveAttachedText(ItemInfo& page, const std::string& path, const std::string& textExt,
                                           const std::string& sjis) {
  PageFileResult result;
  if (!sjis.empty()) {
    // Replaced whole, through a temporary that the folder's next open
    // knows as the program's and removes should the save be cut short.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(sjis.data()), sjis.size());
    if (platform::writeFileReplacing(path, bytes) != platform::ReplaceStage::Done) {
      result.status = PageFileResult::Status::NotWritten;
      return result;
    }
    // A page that already has a text keeps its extension; textExt serves only a page that had
    // none.
    if (page.TextExt.empty()) page.TextExt = textExt;
    return result;
  }
  // With no text recorded there is nothing to remove: the result is Done and path is not touched.
  if (page.TextExt.empty()) return result;
  if (platform::lookUp(path) == 0) {
    const int error = platform::removeFile(path);
    // ENOENT means the file vanished between the look and the removal, which is the state wanted,
    // so it counts as success.
    if (error != 0 && error != ENOENT) {
      result.status = PageFileResult::Status::NotRemoved;
      result.error = error;
      return result;
    }
  }
  page.TextExt.clear();
  return result;
}

PageFileResult PageEdits::ReplacePageFile(const std::string& path,
                                          const std::function<bool(const std::string& temporary)>& write) {
  PageFileResult result;
  // The temporary bears the program's one temporary name, so that what a
  // killed save leaves is removed when the folder is next opened.
  std::string temporary;
  if (const int error = platform::makePartialFile(path, temporary); error != 0) {
    result.status = PageFileResult::Status::NotWritten;
    result.error = error;
    return result;
  }
  // A refusal by write carries no errno, so error stays 0.
  if (!write(temporary)) {
    result.status = PageFileResult::Status::NotWritten;
  } else if (const int error = platform::renameReplacing(temporary, path); error != 0) {
    result.status = PageFileResult::Status::NotPlaced;
    result.error = error;
  }
  // After a successful rename the temporary name is gone, so only a failed run has something to
  // release.
  if (!result.done()) platform::releasePartialCopy(temporary);
  return result;
}

// ---- the entry commands' work in the folder ------------------------------------

duplicate::ItemCopy PageEdits::DuplicateItem(const ItemInfo& source, int x, int y, int placement, int folderMax,
                                             JobDelegate* progress) {
  // The duplicating functions are given the folder with its trailing slash, which folder_ is kept
  // without.
  return duplicate::DuplicateItem(db_, platform::withTrailingSlash(folder_), source, x, y, placement, folderMax,
                                  progress);
}

duplicate::StackCopy PageEdits::DuplicateStack(int stackNo, int placement, int folderMax, JobDelegate* progress) {
  return duplicate::DuplicateStack(db_, platform::withTrailingSlash(folder_), stackNo, placement, folderMax, progress);
}

// The leading :: in the vector's type is needed because inside the class this method's name hides
// the type of the same name.
EditResult PageEdits::ExportDocument(const DisplayEntry& entry, std::vector<::ExportDocument>& out) {
  return CollectExportDocument(db_, folder_, entry, out);
}

EditResult PageEdits::TurnPageRecords(const ItemInfo& page, int degrees, const QSize& before, const QSize& after) {
  EditResult result;
  NoteDbFailure(result.failures, db_, TurnStoredAnnotations(db_, page.ItemNo, degrees, before, after));
  ThumbInfo thumb;
  int found = 0;
  // A thumbnail that is absent or cannot be read or turned is passed over without a failure, so
  // the result can still be Done. Only a refused write of the turned one is noted.
  if (db_.GetThumbInfo(page.ItemNo, thumb, found) == 0 && found && turnThumbnail(thumb, degrees))
    NoteDbFailure(result.failures, db_, db_.SetThumbInfo(thumb));
  if (result.failures.empty()) result.status = EditResult::Status::Done;
  return result;
}

EditResult PageEdits::DateTurned(const std::set<int>& numbers, bool stacks) {
  const int today = platform::todayYmd();
  // The whole set goes to the catalogue in one call, so there is a single code to report for all
  // the numbers.
  const int code =
      stacks ? db_.SetStackInfos(datedToday(numbers, &StackInfo::StackNo, today),
                                 fieldmask::kStackLastModifiedDate | fieldmask::kStackLastAccessedDate)
             : db_.SetItemInfos(datedToday(numbers, &ItemInfo::ItemNo, today),
                                fieldmask::kItemLastModifiedDate | fieldmask::kItemLastAccessedDate);
  EditResult result;
  if (NoteDbFailure(result.failures, db_, code) == 0) result.status = EditResult::Status::Done;
  return result;
}
