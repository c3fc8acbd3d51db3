#include "document/board_rows.h"

#include "catalogue/folder_database.h"
#include "document/entry_holder.h"
#include "document/fd3_doc.h"

int BoardRows::StoreItemPositions(const std::vector<ItemInfo>& items) {
  return document_.Database().SetItemInfos(items, fieldmask::kItemPosition);
}

int BoardRows::StoreStackPositions(const std::vector<StackInfo>& stacks) {
  return document_.Database().SetStackInfos(stacks, fieldmask::kStackPosition);
}

int BoardRows::StoreStackRow(int entry, const StackInfo& stack, std::uint32_t mask) {
  const int code = document_.Database().SetStackInfo(stack, mask);
  if (code == dbresult::kOk) document_.NotifyEntryChanged(entry, DocumentChange::Entries);
  return code;
}

int BoardRows::StoreItemRow(int entry, const ItemInfo& item, std::uint32_t mask) {
  const int code = document_.Database().SetItemInfo(item, mask);
  if (code == dbresult::kOk) document_.NotifyEntryChanged(entry, DocumentChange::Entries);
  return code;
}

int BoardRows::UnregisterEntry(int entry) {
  const DisplayEntry* e = document_.EntryList().GetAt(entry);
  if (!e) return dbresult::kNotOpen;
  if (e->isStack()) return document_.Database().UnregisterStack(e->number);
  DissolvedStack dissolved;
  return document_.Database().UnregisterItem(e->number, dissolved);
}
