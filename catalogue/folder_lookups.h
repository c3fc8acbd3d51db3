#pragma once
// Counts, lookups by title and reads of one entry of a folder's catalogue,
// on the connection that FolderDatabase owns. Nothing here changes a row.
//
//   GetSingleItemCount, GetStackCount, GetTotalItemCount, IsEmptyCatalogue
//   FindStack, FindItem                           lookups by title
//   GetStackInfo, GetItemInfo, Stack2Item         reads of one row
//   GetThumbInfoFromStackNo, GetThumbInfoFromItemNo   an entry's item with
//                                                 its thumbnail row
//   StackListCPStackInfo                          a stack row with its pages
//                                                 counted

#include "catalogue/catalogue_records.h"

#include <string>

class FolderConnection;
class StackListRecordset;

class FolderLookups {
 public:
  explicit FolderLookups(FolderConnection& connection) : connection_(connection) {}

  int GetSingleItemCount(int& count);
  int GetStackCount(int& count);
  int GetTotalItemCount(int& count);
  // empty = 1 when the catalogue holds no row of an entry, an attribute, a
  // thumbnail or a box; 0 otherwise. 60 when it holds rows but neither a
  // single item nor a stack (pages of a stack that is missing): such a
  // catalogue is inconsistent, not empty.
  int IsEmptyCatalogue(int& empty);

  // Stack titles compare exactly; item file names ignore the case of ASCII
  // letters.
  int FindStack(const std::string& title, int& found, int& stackNo);
  int FindItem(const std::string& title, const std::string& ext, int& found, int& itemNo);
  int GetStackInfo(int stackNo, StackInfo& info);
  int GetItemInfo(int itemNo, ItemInfo& info);
  int Stack2Item(int stackNo, int pageNo, ItemInfo& info);

  // A stack's cover page, or an item, with its thumbnail row (sizes 0 and no
  // picture when it has none).
  int GetThumbInfoFromStackNo(int stackNo, ItemInfo& info, ThumbInfo& thumb);
  int GetThumbInfoFromItemNo(int itemNo, ItemInfo& info, ThumbInfo& thumb);

  // 60 for a stack row without pages.
  int StackListCPStackInfo(const StackListRecordset& reader, StackInfo& info);

 private:
  int ReadCount(const std::string& operation, const char* sql, int& count);
  int ReadItemAndThumb(const char* sql, int no, const std::string& operation, const std::string& notFound,
                       ItemInfo& info, ThumbInfo& thumb);

  FolderConnection& connection_;
};
