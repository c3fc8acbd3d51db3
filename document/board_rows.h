#pragma once
// BoardRows: the rows the folder board writes as it stands, in the
// document's open folder, the entries' own copies already changed by the
// board. Each gives the catalogue's code.
//
//   StoreItemPositions, StoreStackPositions   tiles moved; told to no one,
//                                 the board announces the move once

#include "catalogue/catalogue_records.h"

#include <vector>

class CFD3Doc;

class BoardRows {
 public:
  explicit BoardRows(CFD3Doc& document) : document_(document) {}

  int StoreItemPositions(const std::vector<ItemInfo>& items);
  int StoreStackPositions(const std::vector<StackInfo>& stacks);

 private:
  CFD3Doc& document_;
};
