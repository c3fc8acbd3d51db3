#pragma once
// FolderReads: what the browser's panes read of the open folder's catalogue,
// without a handle that could change it. The document hands it out
// (CFD3Doc::Reads); its codes are the catalogue's (dbresult), for the
// caller to report as it always has.
//
//   Item, Stack, StackPage      one row
//   Thumbnail                   an entry's page row with its stored thumbnail
//   HasAnnotations              whether a page carries boxes
//   FindStack, FindItem         a title's row, if any
//   StackPages                  a stack's pages in page order
//   SortedDocuments             every document in a sort order of the catalogue

#include "catalogue/catalogue_records.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class FolderDatabase;

class FolderReads {
 public:
  explicit FolderReads(FolderDatabase& db) : db_(db) {}

  int Item(int itemNo, ItemInfo& item) const;
  int Stack(int stackNo, StackInfo& stack) const;
  // page is 1-based.
  int StackPage(int stackNo, int page, ItemInfo& item) const;
  // The page a single item (stack false) or a stack shows, with its
  // thumbnail (empty when none is stored).
  int Thumbnail(bool stack, int number, ItemInfo& item, ThumbInfo& thumb) const;
  // False as well when it cannot be read.
  bool HasAnnotations(int itemNo) const;
  int FindStack(const std::string& title, int& found, int& stackNo) const;
  int FindItem(const std::string& title, const std::string& ext, int& found, int& itemNo) const;
  // Stack stackNo's pages appended to pages in page order; the code of the
  // first row that could not be read, and nothing after it.
  int StackPages(int stackNo, std::vector<ItemInfo>& pages) const;
  // At most limit documents in the order of the catalogue's sort mask,
  // appended to order. Every failing code goes to failed as it happens; a
  // failure to start the sort is returned (order untouched), one later ends
  // the list where it is and the sort is still closed.
  int SortedDocuments(std::uint32_t mask, int limit, std::vector<SortEntry>& order,
                      const std::function<void(int code)>& failed) const;

 private:
  FolderDatabase& db_;
};
