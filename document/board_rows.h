#pragma once
// BoardRows: the rows the folder board writes as it stands, in the
// document's open folder, the entries' own copies already changed by the
// board. Each gives the catalogue's code.
//
//   StoreItemPositions, StoreStackPositions   tiles moved; told to no one,
//                                 the board announces the move once
//   StoreStackRow, StoreItemRow   the fields of mask; the entry is announced
//                                 when written
//   UnregisterEntry               the entry's row (a stack's with its pages)
//                                 out of the catalogue; the entry stays until
//                                 it is removed

#include "catalogue/catalogue_records.h"

#include <cstdint>
#include <vector>

class CFD3Doc;

class BoardRows {
 public:
  explicit BoardRows(CFD3Doc& document) : document_(document) {}

  int StoreItemPositions(const std::vector<ItemInfo>& items);
  int StoreStackPositions(const std::vector<StackInfo>& stacks);
  int StoreStackRow(int entry, const StackInfo& stack, std::uint32_t mask);
  int StoreItemRow(int entry, const ItemInfo& item, std::uint32_t mask);
  int UnregisterEntry(int entry);

 private:
  CFD3Doc& document_;
};
