/*
 * Answers each read request by forwarding it to the catalogue behind db_ and handing back that
 * catalogue's result code. Single rows take one call; stack pages and sorted lists are gathered by
 * loops that append to the caller's vector, so what it already held stays in front.
 */
#include "document/folder_reads.h"

#include "catalogue/folder_database.h"

int FolderReads::Item(int itemNo, ItemInfo& item) const { return db_.GetItemInfo(itemNo, item); }

int FolderReads::Stack(int stackNo, StackInfo& stack) const { return db_.GetStackInfo(stackNo, stack); }

int FolderReads::StackPage(int stackNo, int page, ItemInfo& item) const { return db_.Stack2Item(stackNo, page, item); }

int FolderReads::Thumbnail(bool stack, int number, ItemInfo& item, ThumbInfo& thumb) const {
  return stack ? db_.GetThumbInfoFromStackNo(number, item, thumb) : db_.GetThumbInfoFromItemNo(number, item, thumb);
}

bool FolderReads::HasAnnotations(int itemNo) const {
  int has = 0;
  return db_.HasAnnBoxes(itemNo, has) == dbresult::kOk && has != 0;
}

int FolderReads::FindStack(const std::string& title, int& found, int& stackNo) const {
  return db_.FindStack(title, found, stackNo);
}

int FolderReads::FindItem(const std::string& title, const std::string& ext, int& found, int& itemNo) const {
  return db_.FindItem(title, ext, found, itemNo);
}

int FolderReads::StackPages(int stackNo, std::vector<ItemInfo>& pages) const {
  StackInfo stack;
  if (const int code = db_.GetStackInfo(stackNo, stack); code != dbresult::kOk) return code;
  // Pages count from 1: a PageCount of 3 reads 1, 2 and 3, and 0 reads nothing and still returns
  // kOk. If page 3 fails, pages 1 and 2 stay appended.
  for (int page = 1; page <= stack.PageCount; ++page) {
    ItemInfo item;
    if (const int code = db_.Stack2Item(stackNo, page, item); code != dbresult::kOk) return code;
    pages.push_back(item);
  }
  return dbresult::kOk;
}

int FolderReads::SortedDocuments(std::uint32_t mask, int limit, std::vector<SortEntry>& order,
                                 const std::function<void(int code)>& failed) const {
  const auto noted = [&](int code) {
    if (code != dbresult::kOk && failed) failed(code);
    return code;
  };
  if (const int code = noted(db_.SortFirst(mask)); code != dbresult::kOk) return code;
  for (int i = 0; i < limit; ++i) {
    SortEntry entry;
    int end = 0;
    // Leaving before push_back keeps an unfilled entry out of order.
    if (noted(db_.SortNext(entry, end)) != dbresult::kOk || end) break;
    order.push_back(entry);
  }
  // Reached from every exit of the loop. The return stays kOk even after a failed SortNext or
  // SortPost, so only the failed callback tells of a list cut short.
  noted(db_.SortPost());
  return dbresult::kOk;
}
