// Counts, lookups and reads of one entry, on the connection that
// FolderDatabase owns.
//
//   GetSingleItemCount, GetStackCount, GetTotalItemCount  the counts
//   IsEmptyCatalogue                                      whether any row is left
//   FindStack, FindItem                                   lookups by title
//   GetStackInfo, GetItemInfo, Stack2Item                 reads of one row
//   GetThumbInfoFromStackNo, GetThumbInfoFromItemNo       an item with its thumbnail
//   StackListCPStackInfo                                  a stack row to its record

#include "catalogue/folder_lookups.h"

#include "catalogue/folder_connection.h"
#include "catalogue/recordsets.h"

#include "catalogue/catalogue_text.h"
#include "catalogue/item_row_copy.h"
#include "platform/sjis_codec.h"

#include <string>

using catalogue::itemSelect;
using catalogue::stackSelect;

namespace {

// The inner join keeps just the item whose PageNo equals the stack's CurPageNo, so one stack
// number leads to its current page. The left join keeps that item even when ThumbMST has no row
// for it. If CurPageNo is 3 and the pages are 1 and 2, no row comes back, although the stack
// exists.
constexpr const char* kItemAndThumbByStack =
    "SELECT StackMST.StackNo AS No, ItemMST.*, ThumbMST.* FROM (StackMST INNER JOIN ItemMST ON "
    "(StackMST.CurPageNo = ItemMST.PageNo) AND (StackMST.StackNo = ItemMST.StackNo)) LEFT JOIN "
    "ThumbMST ON ItemMST.ItemNo = ThumbMST.ItemNo WHERE StackMST.StackNo = ?";
// Selects the same columns under the same alias No as the stack query, so one recordset type can
// read both results.
constexpr const char* kItemAndThumbByItem =
    "SELECT ItemMST.ItemNo AS No, ItemMST.*, ThumbMST.* FROM ItemMST LEFT JOIN ThumbMST ON "
    "ItemMST.ItemNo = ThumbMST.ItemNo WHERE ItemMST.ItemNo = ?";

// The item and its thumbnail (sizes 0 and no picture when it has none).
void fillItemAndThumb(const ItemInfoAndThumbInfoFromNoRecordset& reader, ItemInfo& info,
                      ThumbInfo& thumb) {
  const auto& row = *reader;
  // Whether StackNo is null goes along as a separate flag, because a null there is what marks a
  // single item as opposed to a page of a stack.
  catalogue::copyItemRow(row.item, !reader.isFieldNull(ItemMSTColumns::stackNoField(true)), info);
  // Cleared first, so that a record the caller reuses keeps no picture of an earlier entry when
  // the return below is taken. The number comes from the item's row, since the thumbnail's own
  // ItemNo is null when the join found nothing.
  thumb = ThumbInfo{};
  thumb.ItemNo = row.item.ItemNo;
  // ItemNo is the column the left join compares, so it is null exactly when no thumbnail row
  // matched.
  if (reader.isFieldNull("ThumbMST.ItemNo")) return;
  thumb.ThumbDateTime = row.ThumbDateTime;
  thumb.ThumbSizeX = row.ThumbSizeX;
  thumb.ThumbSizeY = row.ThumbSizeY;
  thumb.ThumbData = row.ThumbData;
}

}  // namespace

// ---- row copies -----------------------------------------------------------

int FolderLookups::StackListCPStackInfo(const StackListRecordset& reader, StackInfo& info) {
  const StackListFields& row = reader.current();
  // The number of pages is counted for the row's stack number and handed over beside the row. The
  // record is filled before the check below, so after a failure it holds the row's values with
  // PageCount 0.
  catalogue::copyStackRow(row, connection_.countPages(row.StackNo), info);
  if (info.PageCount == 0)
    return connection_.fail(dbresult::kInconsistent,
                            "データベースが壊れています。Itemの登録されていないStack: StackListCPStackInfo");
  return dbresult::kOk;
}

// ---- counts ---------------------------------------------------------------

int FolderLookups::ReadCount(const std::string& operation, const char* sql, int& count) {
  if (!connection_.isOpen())
    return connection_.fail(dbresult::kNotOpen, "DBがオープンされていません。: " + operation);
  // Both texts are kept in named strings because guard receives bare pointers into them, which
  // must stay valid until it returns.
  const std::string daoMessage = "DAOエラーです。: " + operation;
  const std::string memoryMessage = "MemoryException: " + operation;
  return connection_.guard(daoMessage.c_str(), memoryMessage.c_str(), [&] {
    CountRecordset rows(connection_.db());
    rows.open(OpenType::Snapshot, sql);
    // A Count(*) without grouping yields one row even for an empty table, so the 0 for EOF is only
    // a fallback. The assignment comes after the query has opened; a call refused earlier leaves
    // the caller's value as it was.
    count = rows.isEOF() ? 0 : rows->Count;
    return dbresult::kOk;
  });
}

// A null StackNo is the mark of a single item. Pages of stacks are left out here and appear only
// in the total.
int FolderLookups::GetSingleItemCount(int& count) {
  return ReadCount("GetSingleItemCount",
                   "SELECT Count(*) AS Count FROM ItemMST WHERE StackNo IS NULL", count);
}

int FolderLookups::GetStackCount(int& count) {
  return ReadCount("GetStackCount", "SELECT Count(*) AS Count FROM StackMST", count);
}

// Counts single items and pages alike, so a stack of four pages adds four, not one.
int FolderLookups::GetTotalItemCount(int& count) {
  return ReadCount("GetTotalItemCount", "SELECT Count(*) AS Count FROM ItemMST", count);
}

int FolderLookups::IsEmptyCatalogue(int& empty) {
  // Set before anything can fail, so that an error is not mistaken for an empty catalogue.
  empty = 0;
  int rows = 0;
  // One statement adds up the seven tables. Counts are not negative, so a sum of 0 proves that
  // each table is empty. A table added to the catalogue must be added here too, or its rows would
  // go unnoticed.
  const int counted = ReadCount("IsEmptyCatalogue",
                                "SELECT (SELECT Count(*) FROM ItemMST) + (SELECT Count(*) FROM StackMST) + "
                                "(SELECT Count(*) FROM ThumbMST) + (SELECT Count(*) FROM AnnBoxMST) + "
                                "(SELECT Count(*) FROM CommentMST) + (SELECT Count(*) FROM KeywordMST) + "
                                "(SELECT Count(*) FROM CreatorMST) AS Count",
                                rows);
  if (counted != dbresult::kOk) return counted;
  if (rows == 0) {
    empty = 1;
    return dbresult::kOk;
  }
  // Rows exist, so there must be an entry they can belong to. Three keyword rows with no items and
  // no stacks give a sum of 3 but 0 singles and 0 stacks, and that is reported as inconsistent.
  int singles = 0, stacks = 0;
  if (const int code = GetSingleItemCount(singles); code != dbresult::kOk) return code;
  if (const int code = GetStackCount(stacks); code != dbresult::kOk) return code;
  if (singles == 0 && stacks == 0)
    return connection_.fail(dbresult::kInconsistent, "データベース壊れました。: IsEmptyCatalogue");
  return dbresult::kOk;
}

// ---- lookups --------------------------------------------------------------

int FolderLookups::FindStack(const std::string& title, int& found, int& stackNo) {
  if (!connection_.isOpen())
    return connection_.fail(dbresult::kNotOpen, "DBがオープンされていません。: FindStack");
  if (!catalogue::isValidTitle(title))
    return connection_.fail(dbresult::kBadArgument,
                            catalogue::invalidTitleMessage("StackTitle", title, "FindStack"));
  return connection_.guard("DAOエラー : FindStack", "MemoryException : FindStack", [&] {
    // The column compares case-blind; a stack title must match exactly.
    StackListRecordset rows(connection_.db());
    rows.open(OpenType::Snapshot, stackSelect(" WHERE StackTitle = ?"), title);
    // The outputs are written only from here on: after a refused argument or a failed query they
    // keep the caller's values, so the return code has to be tested before found. Without a match
    // stackNo stays untouched, whereas FindItem sets its number to 0.
    found = 0;
    // The first row need not be the right one: a search for "album" may meet "Album" first, so the
    // loop goes on until the bytes agree. Finding nothing is no error; the answer is kOk with
    // found 0.
    for (; !rows.isEOF(); rows.moveNext()) {
      if (rows->StackTitle == title) {
        found = 1;
        stackNo = rows->StackNo;
        break;
      }
    }
    return dbresult::kOk;
  });
}

int FolderLookups::FindItem(const std::string& title, const std::string& ext, int& found, int& itemNo) {
  if (!connection_.isOpen())
    return connection_.fail(dbresult::kNotOpen, "DBがオープンされていません。: FindItem");
  if (!catalogue::isValidTitle(title))
    return connection_.fail(dbresult::kBadArgument,
                            catalogue::invalidTitleMessage("ItemTitle", title, "FindItem"));
  if (!catalogue::isValidExtension(ext))
    return connection_.fail(dbresult::kBadArgument, catalogue::invalidTitleMessage("ItemTitle", ext, "FindItem"));
  return connection_.guard("DAOエラーです。: FindItem", "MemoryException : FindItem", [&] {
    // The searched name is folded once here and each stored title is folded in the loop, so "Cat"
    // and "cat" both compare as "CAT". Only ASCII letters are folded; other characters must agree
    // exactly.
    const std::string name = platform::asciiUpper(CatalogueItemTitleOf(title, ext));
    ItemListRecordset rows(connection_.db());
    rows.open(OpenType::Snapshot, itemSelect(" WHERE ItemTitle = ?"), name);
    found = 0;
    itemNo = 0;
    for (; !rows.isEOF(); rows.moveNext()) {
      if (platform::asciiUpper(rows->ItemTitle) == name) {
        found = 1;
        itemNo = rows->ItemNo;
        break;
      }
    }
    return dbresult::kOk;
  });
}

// ---- reads of one row -----------------------------------------------------

int FolderLookups::GetStackInfo(int stackNo, StackInfo& info) {
  if (!connection_.isOpen())
    return connection_.fail(dbresult::kNotOpen, "DBがオープンされていません。: GetStackInfo");
  return connection_.guard("DAOエラーです。: GetStackInfo", "MemoryException: GetStackInfo", [&] {
    StackListRecordset rows(connection_.db());
    rows.open(OpenType::Snapshot, stackSelect(" WHERE StackNo = ?"), stackNo);
    if (rows.isEOF())
      return connection_.fail(dbresult::kBadArgument, "指定されたStackNo(" + std::to_string(stackNo) +
                                                          ")のStackが存在しません。: GetStackInfo");
    // The copy has already recorded its own message, so this extends that text with the
    // operation's name instead of replacing it. kInconsistent is the one failure code the copy
    // returns, so nothing is lost by naming it again.
    if (StackListCPStackInfo(rows, info) != dbresult::kOk)
      return connection_.fail(dbresult::kInconsistent, connection_.lastError().message + ": GetStackInfo");
    // A current page outside 1..n cannot be shown.
    if (info.CurPageNo < 1 || info.CurPageNo > info.PageCount)
      return connection_.fail(dbresult::kInconsistent, "データベース壊れました。: GetStackInfo");
    // Reached only when the stack has at least one page and its current page lies in range: with
    // three pages, CurPageNo 1 to 3 passes and 0 or 4 does not.
    return dbresult::kOk;
  });
}

int FolderLookups::GetItemInfo(int itemNo, ItemInfo& info) {
  if (!connection_.isOpen())
    return connection_.fail(dbresult::kNotOpen, "DBがオープンされていません。: GetItemInfo");
  return connection_.guard("DAOエラーです。: GetItemInfo", "MemoryException : GetItemInfo", [&] {
    ItemListRecordset rows(connection_.db());
    // StackNo plays no part in the condition, so a page inside a stack is found by its item number
    // just as a single item is.
    rows.open(OpenType::Snapshot, itemSelect(" WHERE ItemNo = ?"), itemNo);
    if (rows.isEOF())
      return connection_.fail(dbresult::kBadArgument,
                              "指定されたItemNo(" + std::to_string(itemNo) + ")が存在しません。: GetItemInfo");
    catalogue::copyItemListRow(rows, info);
    return dbresult::kOk;
  });
}

int FolderLookups::Stack2Item(int stackNo, int pageNo, ItemInfo& info) {
  if (!connection_.isOpen())
    return connection_.fail(dbresult::kNotOpen, "DBがオープンされていません。: Stack2Item");
  return connection_.guard("DAOエラーです: Stack2Item", "MemoryException: Stack2Item", [&] {
    ItemListRecordset rows(connection_.db());
    // Only ItemMST is asked, by stack and page together. Page 5 of a three-page stack and any page
    // of an unknown stack therefore end in the same kBadArgument below.
    rows.open(OpenType::Snapshot, itemSelect(" WHERE StackNo = ? AND PageNo = ?"), stackNo, pageNo);
    if (rows.isEOF())
      return connection_.fail(dbresult::kBadArgument, "指定されたStackNo(" + std::to_string(stackNo) +
                                                          ")のページ数(" + std::to_string(pageNo) +
                                                          ")が存在しません: Stack2Item");
    catalogue::copyItemListRow(rows, info);
    return dbresult::kOk;
  });
}

// ---- an item with its thumbnail ------------------------------------------

int FolderLookups::ReadItemAndThumb(const char* sql, int no, const std::string& operation,
                                    const std::string& notFound, ItemInfo& info, ThumbInfo& thumb) {
  if (!connection_.isOpen())
    return connection_.fail(dbresult::kNotOpen, "DBがオープンされていません。: " + operation);
  const std::string daoMessage = "DAOエラーです。: " + operation;
  const std::string memoryMessage = "MemoryException: " + operation;
  return connection_.guard(daoMessage.c_str(), memoryMessage.c_str(), [&] {
    ItemInfoAndThumbInfoFromNoRecordset reader(connection_.db());
    reader.open(OpenType::Snapshot, sql, no);
    // The caller supplies the text because only it knows which kind of number it passed. In the
    // stack case this also answers for a stack whose current page has no item.
    if (reader.isEOF()) return connection_.fail(dbresult::kBadArgument, notFound);
    // Both records are filled only once a row is there, so a number that is not found leaves them
    // unchanged.
    fillItemAndThumb(reader, info, thumb);
    return dbresult::kOk;
  });
}

// The item returned depends on the stack's CurPageNo at the time of the call, so a change of the
// current page changes the result for the same stackNo.
int FolderLookups::GetThumbInfoFromStackNo(int stackNo, ItemInfo& info, ThumbInfo& thumb) {
  return ReadItemAndThumb(kItemAndThumbByStack, stackNo, "GetThumbInfoFromStackNo",
                          "指定されたStackNo(" + std::to_string(stackNo) + ")がありません: GetThumbInfoFromStackNo",
                          info, thumb);
}

int FolderLookups::GetThumbInfoFromItemNo(int itemNo, ItemInfo& info, ThumbInfo& thumb) {
  return ReadItemAndThumb(kItemAndThumbByItem, itemNo, "GetThumbInfoFromItemNo",
                          "指定されたItemNo(" + std::to_string(itemNo) + ")がありません: GetThumbInfoFromItemNo",
                          info, thumb);
}
