#pragma once
// PageReads: what the viewer reads of one folder's documents and pages,
// without a handle on the catalogue that could change them. PageEdits hands
// it out beside its changes, over the same catalogue.
//
//   SortedDocuments   the folder's documents in a sort order of the catalogue
//   Stack, Item       a stack's or a single page's row
//   StackPage         the page at a place in a stack
//   Attributes        a page's creator, keyword and comment

#include "catalogue/catalogue_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class FolderDatabase;

struct PageAttributes {
  std::string creator;
  std::string keyword;
  std::string comment;
};

class PageReads {
 public:
  explicit PageReads(FolderDatabase& db) : db_(db) {}

  // (1 for a stack or 0, number) of every document in the order of the
  // catalogue's sort mask; nothing when the catalogue cannot sort.
  std::vector<std::pair<int, int>> SortedDocuments(std::uint32_t mask) const;
  std::optional<StackInfo> Stack(int stackNo) const;
  std::optional<ItemInfo> Item(int itemNo) const;
  // page is 1-based.
  std::optional<ItemInfo> StackPage(int stackNo, int page) const;
  // Empty texts for what is not stored.
  PageAttributes Attributes(int itemNo) const;

 private:
  FolderDatabase& db_;
};
