/*
 * Passes the rows of moved tiles to the document's database with a position mask and hands back
 * its code unchanged.
 */
#include "document/board_rows.h"

#include "catalogue/folder_database.h"
#include "document/fd3_doc.h"

int BoardRows::StoreItemPositions(const std::vector<ItemInfo>& items) {
  return document_.Database().SetItemInfos(items, fieldmask::kItemPosition);
}

int BoardRows::StoreStackPositions(const std::vector<StackInfo>& stacks) {
  return document_.Database().SetStackInfos(stacks, fieldmask::kStackPosition);
}
