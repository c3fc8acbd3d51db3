/*
 * Answers the board's questions and carries out its changes by passing them to one document. Calls
 * on the entry list go straight through, while reads such as ReadRecords and edits such as
 * SetCurrentPage first call openFolder and give up with an empty or failing result when that
 * fails. Since all entries lie in the list's one folder, the index or origin that some calls take
 * to tell folders apart is ignored. Catalogue errors are shown through the document, and notices
 * for the view go out through its hooks.
 */
#include "browser/folder_board_source.h"

#include "catalogue/catalogue_records.h"
#include "catalogue/catalogue_result.h"
#include "document/board_rows.h"
#include "document/document_edits.h"
#include "document/document_selection.h"
#include "document/entry_holder.h"
#include "document/fd3_doc.h"
#include "platform/paths.h"
#include "dialogs/image_ctrl.h"
#include "document/ocr_run.h"

#include <QWidget>

#include <memory>

namespace {

// Only these four ascending keys have a mask. Any other, such as the descending 8 or the board's
// own order 13, gives 0, which SortedOrder takes as a refusal.
std::uint32_t sortMaskOf(int key) {
  switch (key) {
    case 1: return sortmask::kTitle;
    case 7: return sortmask::kOfficialDate;
    case 9: return sortmask::kLastModifiedDate;
    case 11: return sortmask::kLastAccessedDate;
    default: return 0;
  }
}

}  // namespace

bool FolderBoardSource::openFolder() { return document_.OpenFolderDatabase(document_.EntryList().GetFolderPath()); }

int FolderBoardSource::EntryCount() const { return document_.EntryList().GetCount(); }

// An index out of range gives null, and the reading methods below test for that instead of
// checking the range themselves.
const DisplayEntry* FolderBoardSource::Entry(int index) const {
  return index >= 0 && index < document_.EntryList().GetCount() ? document_.EntryList().GetAt(index) : nullptr;
}

void FolderBoardSource::UpdateEntry(int index, const EntryUpdate& update) { document_.UpdateEntry(index, update); }

void FolderBoardSource::SetEntryCell(int index, int width, int height) { document_.SetEntryCell(index, width, height); }

std::string FolderBoardSource::EntryFolder(int) const { return document_.EntryList().GetFolderPath(); }

void FolderBoardSource::ReorderEntries(const std::vector<int>& newOrder) { document_.ReorderEntries(newOrder); }

bool FolderBoardSource::OpenEntryFolder(int) { return openFolder(); }

bool FolderBoardSource::ReadRecords(int index, StackInfo& stack, ItemInfo& item) {
  const DisplayEntry* entry = Entry(index);
  return entry && openFolder() && document_.GetEntryRecords(*entry, stack, item);
}

// The return value and found say different things: true with found false means the records were
// read but hold no thumbnail data. False means there is no such entry, the folder did not open or
// the read failed; only a code from the read is reported.
bool FolderBoardSource::ReadThumbnail(int index, ItemInfo& item, ThumbInfo& thumb, bool& found) {
  found = false;
  const DisplayEntry* entry = Entry(index);
  if (!entry || !openFolder()) return false;
  const int code = document_.Reads().Thumbnail(entry->isStack(), entry->number, item, thumb);
  ReportDbError(code);
  found = code == 0 && !thumb.ThumbData.empty();
  return code == 0;
}

bool FolderBoardSource::ReadsWait() const { return document_.ReadsWait(); }

bool FolderBoardSource::HasAnnotations(int, int itemNo) { return document_.Reads().HasAnnotations(itemNo); }

// The size stays 0 by 0 when the entry is missing or the folder cannot be opened.
QSize FolderBoardSource::StackCell(int index) {
  const DisplayEntry* entry = Entry(index);
  int width = 0;
  int height = 0;
  if (entry && openFolder()) document_.MakeStackCell(*entry, document_.EntryList().GetFolderPath(), width, height);
  return {width, height};
}

// An entry that is not a stack is refused before the catalogue is asked, so no error is shown for
// it.
bool FolderBoardSource::ReadStackPages(int index, std::vector<ItemInfo>& pages) {
  const DisplayEntry* entry = Entry(index);
  if (!entry || !entry->isStack() || !openFolder()) return false;
  const int code = document_.Reads().StackPages(entry->number, pages);
  ReportDbError(code);
  return code == 0;
}

// An empty list causes no write. The change is announced once, after both writes, so listeners
// find items and stacks stored together; a write that reported an error does not hold it back.
void FolderBoardSource::WritePositions(const std::vector<ItemInfo>& items, const std::vector<StackInfo>& stacks) {
  if (!openFolder()) return;
  if (!items.empty()) ReportDbError(BoardRows(document_).StoreItemPositions(items));
  if (!stacks.empty()) ReportDbError(BoardRows(document_).StoreStackPositions(stacks));
  document_.NotifyChanged(DocumentChange::Positions);
}

// The code is returned and not shown, unlike in ReadThumbnail. With kNotOpen, found and stackNo
// are left as the caller set them, so the code has to be tested first.
int FolderBoardSource::FindStack(int, const std::string& title, int& found, int& stackNo) {
  if (!openFolder()) return dbresult::kNotOpen;
  return document_.Reads().FindStack(title, found, stackNo);
}

int FolderBoardSource::FindItem(int, const std::string& title, const std::string& ext, int& found, int& itemNo) {
  if (!openFolder()) return dbresult::kNotOpen;
  return document_.Reads().FindItem(title, ext, found, itemNo);
}

// A folder that cannot be opened gives a default EditResult, as in the two edits that follow.
EditResult FolderBoardSource::DeleteRecords(int index, const removalrecord::Removal& pending) {
  return openFolder() ? document_.Edits().UnregisterEntry(index, &pending) : EditResult{};
}

EditResult FolderBoardSource::SetCurrentPage(int index, int page) {
  return openFolder() ? document_.Edits().SetCurrentPage(index, page) : EditResult{};
}

EditResult FolderBoardSource::RecordOpened(int index, int itemNo) {
  return openFolder() ? document_.Edits().RecordOpened(index, itemNo) : EditResult{};
}

void FolderBoardSource::RemoveEntry(int index) { document_.DeleteEntry(index); }

// The pointer refers to the document's own edits, so the caller must not delete it. It is null
// when the folder cannot be opened.
DocumentEdits* FolderBoardSource::Edits() { return openFolder() ? &document_.Edits() : nullptr; }

std::optional<PageEdits> FolderBoardSource::FolderEdits(int) {
  if (!openFolder()) return std::nullopt;
  return PageEdits(document_);
}

// Ownership of the entry moves to the document; the caller's pointer is empty afterwards.
int FolderBoardSource::AddEntry(int, std::unique_ptr<DisplayEntry> entry, const StackInfo* stack,
                                const ItemInfo* item) {
  return document_.AppendEntry(std::move(entry), stack, item);
}

// The caller owns the returned selection, which works on this source's document and takes over the
// list of indices.
std::unique_ptr<DocumentSelection> FolderBoardSource::Selection(std::vector<int> indices) {
  return std::make_unique<FolderSelection>(document_, std::move(indices));
}

std::unique_ptr<OcrTextStore> FolderBoardSource::OcrStore() { return std::make_unique<FolderOcrStore>(document_); }

bool FolderBoardSource::MakeThumbnail(int, const ItemInfo& item, int& width, int& height) {
  document_.MakeThumbnail(platform::withTrailingSlash(document_.EntryList().GetFolderPath()), item, width, height);
  return true;
}

// The keys are appended, so the caller passes an empty order. Results gather in a local list
// first, and a failure leaves order untouched. Key 7, for example, sorts by kOfficialDate.
bool FolderBoardSource::SortedOrder(int key, std::vector<board::EntryKey>& order) {
  const std::uint32_t mask = sortMaskOf(key);
  if (mask == 0 || !openFolder()) return false;
  std::vector<SortEntry> sorted;
  // Errors are shown through the callback during the read, so a failing code only ends the call
  // here.
  if (document_.Reads().SortedDocuments(mask, EntryCount(), sorted, [this](int code) { ReportDbError(code); }) != 0)
    return false;
  for (const SortEntry& entry : sorted) order.emplace_back(entry.Kind, entry.No);
  return true;
}

// The engine is requested before the pointer is fetched, so a caller need not have created it.
ImageEngine* FolderBoardSource::ImagingControl() {
  document_.CreateImageEngine(false);
  return document_.imageEngine();
}

void FolderBoardSource::ReportDbError(int code) { document_.ShowCatalogueError(code); }

// The hooks are optional: here and in the two notices below, an unset one makes the call do
// nothing.
void FolderBoardSource::SetTitleEditing(bool editing) {
  if (onTitleEditing) onTitleEditing(editing);
}

void FolderBoardSource::ShowDocumentCount(int count) {
  if (onShowDocumentCount) onShowDocumentCount(count);
}

void FolderBoardSource::ShowItemInfo(int index) {
  if (onShowItemInfo) onShowItemInfo(index);
}
