/*
 * Lets a thumbnail board run without a folder on disk. A test fills the records with addItem and
 * addStack, and the board reads them back by index, which is simply the position in the vector.
 * What the board writes either changes the record, as with cells and current pages, or is appended
 * to a public list for the test to check. Reordering and removing shift the indices, so an index
 * or entry pointer held across them no longer fits.
 */
#pragma once
// A board source that keeps its entries and records in memory and records
// what the board writes. Its in-place renames go through the document's
// rename over a real catalogue of the folder when a test gives one
// (catalogue), as the folder's own board does; the records follow and the
// test's onRenamed hears of it.

#include "browser/thumbnail_board_source.h"
#include "catalogue/catalogue_records.h"
#include "catalogue/folder_database.h"
#include "document/document_edits.h"
#include "document/entry_holder.h"
#include "platform/sjis_codec.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class FakeBoardSource : public ThumbnailBoardSource {
 public:
  // The three parts repeat number and title, so whatever renames or turns a page has to change
  // each of them that shows it.
  struct Record {
    DisplayEntry entry;
    StackInfo stack;
    ItemInfo item;  // the single item, or the stack's current page
    ThumbInfo thumb;
  };

  std::string folder;
  std::vector<Record> records;
  // One pair per call of WritePositions. The positions are not carried back into the records,
  // which keep those given when they were added.
  std::vector<std::pair<std::vector<ItemInfo>, std::vector<StackInfo>>> positionWrites;
  std::vector<int> currentPages;  // the pages the board made current
  std::vector<board::EntryKey> catalogueOrder;  // empty: no catalogue order
  std::vector<bool> titleEditing;
  std::vector<int> infoShown;

  // Returns the index of the new record. The entry shows the full file name while the item keeps
  // it in two parts: title a and ext doc give the entry title a.doc.
  int addItem(int number, const std::string& title, const std::string& ext, board::Point at = {}) {
    Record r;
    r.entry.kind = 0;
    r.entry.number = number;
    r.entry.title = title + "." + ext;
    r.entry.cellWidth = r.entry.cellHeight = 77;
    r.item.ItemNo = number;
    r.item.Title = title;
    r.item.Ext = ext;
    r.item.SingleItemPosX = at.x;
    r.item.SingleItemPosY = at.y;
    records.push_back(r);
    return static_cast<int>(records.size()) - 1;
  }
  int addStack(int number, const std::string& title, int pages, int current, board::Point at = {}) {
    Record r;
    r.entry.kind = 1;
    r.entry.number = number;
    r.entry.title = title;
    r.entry.cellWidth = r.entry.cellHeight = 77;
    r.stack.StackNo = number;
    r.stack.Title = title;
    r.stack.PageCount = pages;
    r.stack.CurPageNo = current;
    r.stack.StackPosX = at.x;
    r.stack.StackPosY = at.y;
    // Stack 10 gets a current page with item number 1010, which stays apart from single items as
    // long as their numbers are small.
    r.item.ItemNo = 1000 + number;
    r.item.Title = title + "の頁";
    r.item.Ext = "bmp";
    r.item.Stacked = 1;
    r.item.StackNo = number;
    r.item.PageNo = current;
    records.push_back(r);
    return static_cast<int>(records.size()) - 1;
  }

  int EntryCount() const override { return static_cast<int>(records.size()); }
  const DisplayEntry* Entry(int index) const override {
    return index >= 0 && index < EntryCount() ? &records[static_cast<size_t>(index)].entry : nullptr;
  }
  void UpdateEntry(int index, const EntryUpdate& update) override {
    if (index >= 0 && index < EntryCount()) update.applyTo(records[static_cast<size_t>(index)].entry);
  }
  void SetEntryCell(int index, int width, int height) override {
    if (index < 0 || index >= EntryCount()) return;
    records[static_cast<size_t>(index)].entry.cellWidth = width;
    records[static_cast<size_t>(index)].entry.cellHeight = height;
  }
  std::string EntryFolder(int) const override { return folder; }
  // The list names old indices in their new order: {2, 0, 1} puts the third record first. It must
  // name each index exactly once, as a record left out is lost and one named twice is doubled.
  void ReorderEntries(const std::vector<int>& order) override {
    std::vector<Record> sorted;
    for (int from : order) sorted.push_back(records[static_cast<size_t>(from)]);
    records = std::move(sorted);
  }
  bool ReadRecords(int index, StackInfo& stack, ItemInfo& item) override {
    if (!Entry(index)) return false;
    stack = records[static_cast<size_t>(index)].stack;
    item = records[static_cast<size_t>(index)].item;
    return true;
  }
  bool ReadThumbnail(int index, ItemInfo& item, ThumbInfo& thumb, bool& found) override {
    if (!Entry(index)) return false;
    item = records[static_cast<size_t>(index)].item;
    thumb = records[static_cast<size_t>(index)].thumb;
    // A record without thumbnail data is still a successful read; found tells the two apart. False
    // is returned only for an index out of range.
    found = !thumb.ThumbData.empty();
    return true;
  }
  bool HasAnnotations(int, int) override { return false; }
  QSize StackCell(int) override { return {77, 77}; }
  std::vector<ItemInfo> stackPages;  // the pages any stack lists
  bool ReadStackPages(int, std::vector<ItemInfo>& pages) override {
    pages = stackPages;
    return !pages.empty();
  }
  void WritePositions(const std::vector<ItemInfo>& items, const std::vector<StackInfo>& stacks) override {
    positionWrites.emplace_back(items, stacks);
  }
  // The return value is a status, 0 for success, and found carries the answer. Without a match
  // stackNo is left untouched; with several, the last one wins. Only ASCII letters are compared
  // without case.
  int FindStack(int, const std::string& title, int& found, int& stackNo) override {
    found = 0;
    for (const Record& r : records)
      if (r.entry.kind == 1 && platform::asciiEqualsIgnoreCase(r.stack.Title, title)) {
        found = 1;
        stackNo = r.stack.StackNo;
      }
    return 0;
  }
  int FindItem(int, const std::string& title, const std::string& ext, int& found, int& itemNo) override {
    found = 0;
    // Stack records are searched too, through their current page; their other pages are not found
    // here.
    for (const Record& r : records)
      if (platform::asciiEqualsIgnoreCase(r.item.Title, title) && platform::asciiEqualsIgnoreCase(r.item.Ext, ext)) {
        found = 1;
        itemNo = r.item.ItemNo;
      }
    return 0;
  }
  // Not owned. While it is null both renames return a default result, change no record and do not
  // call onRenamed.
  FolderDatabase* catalogue = nullptr;
  std::function<void(int index)> onRenamed;
  PageEditResult RenameStack(int index, const std::string& title) override {
    if (!catalogue || !Entry(index)) return {};
    Record& r = records[static_cast<size_t>(index)];
    PageEditResult result = PageEdits(*catalogue, folder).RenameStack(r.stack.StackNo, title);
    // The record follows only a rename that was done, and before onRenamed runs, so the callback
    // already sees the new title.
    if (result.done()) {
      r.stack.Title = r.entry.title = title;
      if (onRenamed) onRenamed(index);
    }
    return result;
  }
  PageEditResult RenameDocument(int index, const std::string& title) override {
    if (!catalogue || !Entry(index)) return {};
    Record& r = records[static_cast<size_t>(index)];
    ItemInfo item;
    StackInfo stack;
    // The row is read fresh by the record's item number, so that number must exist in the
    // catalogue, also for the page number that addStack makes up.
    if (catalogue->GetItemInfo(r.item.ItemNo, item) != 0) return {};
    const bool stacked = r.entry.kind == 1 && catalogue->GetStackInfo(r.stack.StackNo, stack) == 0;
    PageEditResult result = RenameDocumentIn(*catalogue, folder, item, stacked ? &stack : nullptr, title);
    if (result.done()) {
      // Read again, so that the record holds what the catalogue now has. A single item's entry
      // then takes the new file name, while a stack's entry keeps the stack's title, since only
      // its page was renamed.
      catalogue->GetItemInfo(r.item.ItemNo, r.item);
      if (r.entry.kind == 0) r.entry.title = FileNameOf(r.item);
      if (onRenamed) onRenamed(index);
    }
    return result;
  }
  static EditResult done() {
    EditResult result;
    result.status = EditResult::Status::Done;
    return result;
  }
  EditResult SetCurrentPage(int index, int page) override {
    currentPages.push_back(page);
    Record& r = records[static_cast<size_t>(index)];
    r.stack.CurPageNo = page;
    r.item.PageNo = page;
    // Gives each page a title of its own: page 2 of 束 becomes 束の2頁. The item number stays the
    // same.
    r.item.Title = r.stack.Title + "の" + std::to_string(page) + "頁";
    return done();
  }
  EditResult RecordOpened(int, int) override { return done(); }
  // Removal drops the record; what the catalogue would unregister is kept.
  std::vector<int> unregistered;
  // Leaves the record in place; RemoveEntry drops it. It has to be called first, while the index
  // still leads to the number to be noted.
  EditResult DeleteRecords(int index, const removalrecord::Removal&) override {
    unregistered.push_back(records[static_cast<size_t>(index)].entry.number);
    return done();
  }
  // Later records move down by one, so after removing index 0 the former index 1 is 0.
  void RemoveEntry(int index) override { records.erase(records.begin() + index); }
  bool SortedOrder(int, std::vector<board::EntryKey>& order) override {
    if (catalogueOrder.empty()) return false;
    order = catalogueOrder;
    return true;
  }
  ImageEngine* ImagingControl() override { return nullptr; }
  void ReportDbError(int) override {}
  void SetTitleEditing(bool editing) override { titleEditing.push_back(editing); }
  void ShowDocumentCount(int) override {}
  void ShowItemInfo(int index) override { infoShown.push_back(index); }
};
