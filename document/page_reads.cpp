/*
 * Turns the catalogue's status codes into plain values: a lookup that does not return kOk becomes
 * nullopt, so callers get a row or nothing and never see the code.
 */
#include "document/page_reads.h"

#include "catalogue/folder_database.h"

std::vector<std::pair<int, int>> PageReads::SortedDocuments(std::uint32_t mask) const {
  std::vector<std::pair<int, int>> documents;
  if (db_.SortFirst(mask) != dbresult::kOk) return documents;
  SortEntry entry;
  int end = 0;
  // A failed step ends the walk just as the end flag does, and the entries read so far are
  // returned.
  while (db_.SortNext(entry, end) == dbresult::kOk && end == 0)
    documents.emplace_back(entry.Kind == SortEntry::kStack ? 1 : 0, entry.No);
  // Runs after a finished and a failed walk alike, but not when SortFirst itself fails.
  db_.SortPost();
  return documents;
}

std::optional<StackInfo> PageReads::Stack(int stackNo) const {
  StackInfo info;
  if (db_.GetStackInfo(stackNo, info) != dbresult::kOk) return std::nullopt;
  return info;
}

std::optional<ItemInfo> PageReads::Item(int itemNo) const {
  ItemInfo info;
  if (db_.GetItemInfo(itemNo, info) != dbresult::kOk) return std::nullopt;
  return info;
}

std::optional<ItemInfo> PageReads::StackPage(int stackNo, int page) const {
  ItemInfo info;
  if (db_.Stack2Item(stackNo, page, info) != dbresult::kOk) return std::nullopt;
  return info;
}

PageAttributes PageReads::Attributes(int itemNo) const {
  PageAttributes attributes;
  // The codes are ignored, so one failed lookup does not keep the other texts from being read.
  db_.GetAttribute(itemNo, attributes.creator, "Creator");
  db_.GetAttribute(itemNo, attributes.keyword, "Keyword");
  db_.GetAttribute(itemNo, attributes.comment, "Comment");
  return attributes;
}
