/*
 * Lets a tile board work on one document's folder without knowing the document class. The source
 * owns neither the entries nor the catalogue; it keeps a reference and passes each request on. The
 * view fills in the hooks after construction, and until then the notices they serve are dropped.
 */
#pragma once
// The folder board's source: the document's entry list and the open
// folder's catalogue, as ThumbnailBoardSource. The status bar and the
// browser's keys are reached through the hooks the view sets.

#include "browser/thumbnail_board_source.h"

#include <functional>

// A forward declaration is enough, since only references and pointers to the document appear here.
class CFD3Doc;

class FolderBoardSource : public ThumbnailBoardSource {
 public:
  explicit FolderBoardSource(CFD3Doc& document) : document_(document) {}

  // Called with the number or index the board passed, unchanged.
  std::function<void(int)> onShowDocumentCount;
  std::function<void(int)> onShowItemInfo;
  std::function<void(bool)> onTitleEditing;

  int EntryCount() const override;
  const DisplayEntry* Entry(int index) const override;
  void UpdateEntry(int index, const EntryUpdate& update) override;
  void SetEntryCell(int index, int width, int height) override;
  std::string EntryFolder(int index) const override;
  void ReorderEntries(const std::vector<int>& newOrder) override;
  bool OpenEntryFolder(int index) override;
  bool ReadRecords(int index, StackInfo& stack, ItemInfo& item) override;
  // Look at found only after a true return; a document without thumbnail data is no error.
  bool ReadThumbnail(int index, ItemInfo& item, ThumbInfo& thumb, bool& found) override;
  bool ReadsWait() const override;
  bool HasAnnotations(int index, int itemNo) override;
  QSize StackCell(int index) override;
  bool ReadStackPages(int index, std::vector<ItemInfo>& pages) override;
  void WritePositions(const std::vector<ItemInfo>& items, const std::vector<StackInfo>& stacks) override;
  // The index is ignored here and in FindItem: the search covers the open folder, whichever entry
  // is named.
  int FindStack(int index, const std::string& title, int& found, int& stackNo) override;
  int FindItem(int index, const std::string& title, const std::string& ext, int& found, int& itemNo) override;
  EditResult DeleteRecords(int index, const removalrecord::Removal& pending) override;
  void RemoveEntry(int index) override;
  CFD3Doc* ShownDocument() override { return &document_; }
  DocumentEdits* Edits() override;
  EditResult SetCurrentPage(int index, int page) override;
  EditResult RecordOpened(int index, int itemNo) override;
  // Empty when the folder cannot be opened; otherwise a new object for each call.
  std::optional<PageEdits> FolderEdits(int index) override;
  int AddEntry(int origin, std::unique_ptr<DisplayEntry> entry, const StackInfo* stack, const ItemInfo* item) override;
  bool MakeThumbnail(int origin, const ItemInfo& item, int& width, int& height) override;
  std::unique_ptr<DocumentSelection> Selection(std::vector<int> indices) override;
  std::unique_ptr<OcrTextStore> OcrStore() override;
  // False for keys without a catalogue sort, in which case the order is left as it was.
  bool SortedOrder(int key, std::vector<board::EntryKey>& order) override;
  ImageEngine* ImagingControl() override;
  void ReportDbError(int code) override;
  void SetTitleEditing(bool editing) override;
  void ShowDocumentCount(int count) override;
  void ShowItemInfo(int index) override;

 private:
  // The entry list's folder, opened (kept when already open).
  bool openFolder();

  // Not owned. The document must outlive this source, and the selections and text stores made here
  // are built on it too.
  CFD3Doc& document_;
};
