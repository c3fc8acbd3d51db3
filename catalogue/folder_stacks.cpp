// Stacking: the pages of a folder's stacks, on the connection that
// FolderDatabase owns.
//
//   UnstackAll  dissolves a stack: every page becomes a single item
//   Unstack1    takes the current page out as a single item
//   MergeN      one new stack of items and stacks, pages in element order
//   ReorderAll  renumbers a stack's pages by a permutation
//
// Each keeps the stack invariants (pages 1..n without gaps, at least two
// pages, CurPageNo in 1..n) and runs in one transaction.

#include "catalogue/catalogue_text.h"
#include "catalogue/folder_stacks.h"

#include <set>
#include <string>
#include <utility>

namespace {

// Supplies the text only; each operation picks its own result code to go with it.
std::string missingStack(int stackNo, const char* operation) {
  return "指定されたStackNo(" + std::to_string(stackNo) + ")が存在しません。: " + operation;
}

}  // namespace

// A missing stack answers 20 in the unstacking operations, as the removal
// of a stack answers it; the reorder's answers 10, as its array's faults do.
// No caller tells the two apart from other failures.

int FolderStacks::UnstackAll(int stackNo) {
  // Any non-zero answer ends the call before a transaction starts. The three texts cover a closed
  // database, a read-only one and an enumeration still in progress, whose rows a change could
  // disturb.
  if (const int refused = connection_.checkWritable("DBがオープンされていません。: UnstackAll",
                                                    "リードオンリーです。: UnstackAll",
                                                    "GetFirst..(),GetNext..()のループ中です。: UnstackAll"))
    return refused;
  return connection_.guard("DAOエラーです。: UnstackAll", "MemoryException: UnstackAll", [&] {
    // Opened inside the guard and ahead of the existence check, so the check and both changes
    // belong together. A return before commit() leaves nothing committed.
    Transaction transaction(connection_.db());
    if (!connection_.stackExists(stackNo))
      return connection_.fail(dbresult::kEnumeration, missingStack(stackNo, "UnstackAll"));
    // StackNo and PageNo are cleared together, since a null StackNo is what makes an item single.
    // Once the stack's row is deleted as well, no item refers to the removed number.
    connection_.db().execute("UPDATE ItemMST SET StackNo = NULL,PageNo = NULL WHERE StackNo = ?", stackNo);
    connection_.db().execute("DELETE FROM StackMST WHERE StackNo = ?", stackNo);
    transaction.commit();
    return dbresult::kOk;
  });
}

int FolderStacks::Unstack1(int stackNo, DissolvedStack& dissolved) {
  if (const int refused = connection_.checkWritable("DBがオープンされていません。: Unstack1",
                                                    "リードオンリーです。: Unstack1",
                                                    "GetFirst..(),GetNext..()のループ中です。: Unstack1"))
    return refused;
  return connection_.guard("DAOエラーです。: Unstack1", "MemoryException : Unstack1", [&] {
    Transaction transaction(connection_.db());
    int current = 0;
    {
      // The inner block ends this read before the updates below begin.
      Statement stack(connection_.db(), "SELECT CurPageNo FROM StackMST WHERE StackNo = ?");
      stack.bind(1, stackNo);
      if (!stack.step()) return connection_.fail(dbresult::kEnumeration, missingStack(stackNo, "Unstack1"));
      current = stack.intAt(0);
    }
    const int pageCount = connection_.countPages(stackNo);
    DissolvedStack result;
    // Taking one page from three or more leaves at least two, so the stack survives. With two, the
    // remaining page would be alone, so both become single items and the stack's row goes.
    if (pageCount > 2) {
      const int taken = connection_.db().execute(
          "UPDATE ItemMST SET StackNo = NULL,PageNo = NULL WHERE StackNo = ? AND PageNo = ?",
          stackNo, current);
      // Exactly one row must have changed. None means that CurPageNo names no page, more than one
      // that a page number is used twice; either way the call ends before the commit.
      if (taken != 1) return connection_.fail(dbresult::kInconsistent, "データベース壊れました。: Unstack1");
      // With four pages and page 2 taken, pages 3 and 4 become 2 and 3, and CurPageNo stays 2, now
      // showing the former page 3. With page 4 taken there is no gap to close, but CurPageNo would
      // point past the end, so it drops to 3.
      if (current < pageCount)
        connection_.db().execute("UPDATE ItemMST SET PageNo = PageNo -1 WHERE StackNo = ? AND PageNo > ?",
                                      stackNo, current);
      else
        connection_.db().execute("UPDATE StackMST SET CurPageNo = CurPageNo -1 WHERE StackNo = ?", stackNo);
    } else {
      result.Dissolved = 1;
      result.StackNo = stackNo;
      connection_.db().execute("UPDATE ItemMST SET StackNo = NULL,PageNo = NULL WHERE StackNo = ?", stackNo);
      connection_.db().execute("DELETE FROM StackMST WHERE StackNo = ?", stackNo);
    }
    transaction.commit();
    // Handed over only after the commit, so the caller does not hear of a dissolved stack that is
    // still stored. When the stack survives, this resets the caller's record to its defaults.
    dissolved = result;
    return dbresult::kOk;
  });
}

int FolderStacks::MergeN(StackInfo& info, std::span<const MergeElement> elements) {
  if (const int refused = connection_.checkWritable("DBがオープンされていません。: MergeN",
                                                    "リードオンリーです。: MergeN",
                                                    "GetFirst..(),GetNext..()のループ中です。: MergeN"))
    return refused;
  if (elements.size() < 2)
    return connection_.fail(dbresult::kBadArgument,
                            "指定された要素数(" + std::to_string(elements.size()) + ")が足りません。: MergeN");
  if (!catalogue::isValidTitle(info.Title))
    return connection_.fail(dbresult::kBadArgument,
                            catalogue::invalidTitleMessage("StackTitle", info.Title, "MergeN"));
  return connection_.guard("DAOエラーです。: MergeN", "MemoryException : MergeN", [&] {
    Transaction transaction(connection_.db());
    // Every element is checked before the first row changes.
    std::set<std::pair<bool, int>> seen;
    for (const MergeElement& element : elements) {
      const bool isStack = element.Kind == MergeElement::kStack;
      // The kind is part of the key because item 5 and stack 5 are different elements. An item
      // given twice would be numbered 1 and then 2, leaving page 1 without an item.
      if (!seen.insert({isStack, element.No}).second)
        return connection_.fail(dbresult::kBadArgument, "指定された要素(" + std::to_string(element.No) +
                                                                ")が重複しています。: MergeN");
      if (isStack) {
        if (!connection_.stackExists(element.No))
          return connection_.fail(dbresult::kBadArgument, missingStack(element.No, "MergeN"));
        continue;
      }
      Statement item(connection_.db(), "SELECT StackNo FROM ItemMST WHERE ItemNo = ?");
      item.bind(1, element.No);
      if (!item.step())
        return connection_.fail(dbresult::kBadArgument, "指定されたItemNo(" + std::to_string(element.No) +
                                                                ")が存在しません。: MergeN");
      // An item inside a stack is refused, because moving it away would leave a gap in that
      // stack's pages.
      if (!item.isNull(0))
        return connection_.fail(dbresult::kBadArgument, "指定されたItemNo(" + std::to_string(element.No) +
                                                                ")はStackに積まれています。: MergeN");
    }

    // One above the highest number in use, so stacks 3 and 7 lead to 8; Max over an empty table is
    // null and leaves 1. It has to be found before the loop deletes rows: otherwise it could equal
    // the number of a stack still to be merged, and their pages would mix.
    int newNo = 1;
    {
      Statement max(connection_.db(), "SELECT Max(StackNo) FROM StackMST");
      if (max.step() && !max.isNull(0)) newNo = max.intAt(0) + 1;
    }
    // Counts the pages placed so far and so serves as the offset for the next element. For an
    // item, a stack of three and another item, the first gets page 1, the stack's pages become 2
    // to 4 and the last item gets 5.
    int pages = 0;
    for (const MergeElement& element : elements) {
      if (element.Kind != MergeElement::kStack) {
        ++pages;
        connection_.db().execute("UPDATE ItemMST SET StackNo = ?, PageNo = ? WHERE ItemNo = ?", newNo,
                                      pages, element.No);
        continue;
      }
      int lastPage = 0;
      {
        // With pages running 1 to n, the highest number is also the count. It must be read before
        // the update below, after which no item carries the old stack number.
        Statement max(connection_.db(), "SELECT Max(PageNo) FROM ItemMST WHERE StackNo = ?");
        max.bind(1, element.No);
        if (max.step()) lastPage = max.intAt(0);
      }
      connection_.db().execute("UPDATE ItemMST SET StackNo = ?, PageNo = PageNo + ? WHERE StackNo = ?",
                                    newNo, pages, element.No);
      connection_.db().execute("DELETE FROM StackMST WHERE StackNo = ?", element.No);
      pages += lastPage;
    }
    // The new row comes last, once the merged stacks' rows are gone, so its
    // title may be the title of one of them.
    connection_.db().execute(
        "INSERT INTO StackMST(StackNo,StackTitle,OfficialDate,LastModifiedDate,LastAccessedDate,"
        "CurPageNo,StackPosX,StackPosY) VALUES(?,?,?,?,?,1,?,?)",
        newNo, info.Title, info.OfficialDate, info.LastModifiedDate, info.LastAccessedDate,
        info.StackPosX, info.StackPosY);
    transaction.commit();
    // The caller's record changes only after the commit. CurPageNo repeats the 1 written in the
    // INSERT; PageCount is not stored in the stack's row.
    info.StackNo = newNo;
    info.CurPageNo = 1;
    info.PageCount = pages;
    return dbresult::kOk;
  });
}

int FolderStacks::ReorderAll(int stackNo, std::span<const std::int32_t> order) {
  if (const int refused = connection_.checkWritable("DBがオープンされていません。: ReorderAll",
                                                    "リードオンリーです。: ReorderAll",
                                                    "GetFirst..(),GetNext..()のループ中です。: ReorderAll"))
    return refused;
  return connection_.guard("DAOエラーです。: ReorderAll", "MemoryException: ReorderAll", [&] {
    const int given = static_cast<int>(order.size());
    const int pageCount = connection_.countPages(stackNo);
    if (pageCount != given)
      return connection_.fail(dbresult::kBadArgument, "指定されたPageCount(" + std::to_string(given) +
                                                              ")が間違っています。: ReorderAll");
    // A missing stack counts 0 pages, so this is reached only with an empty order; a longer one
    // has already failed the size check above.
    if (pageCount == 0) return connection_.fail(dbresult::kBadArgument, missingStack(stackNo, "ReorderAll"));
    // The sizes are equal by now, so finding every page from 1 to n also rules out duplicates and
    // foreign numbers: {1,1,3} fails because 2 is absent.
    const std::set<std::int32_t> present(order.begin(), order.end());
    for (int page = 1; page <= pageCount; ++page)
      if (!present.count(page))
        return connection_.fail(dbresult::kBadArgument, "指定された配列にPage(" + std::to_string(page) +
                                                                ")が見つかりません。: ReorderAll");
    // Through negative numbers, so that no two pages ever share one.
    Transaction transaction(connection_.db());
    // order[i] is the new number of the page that was i + 1. With {3,1,2}, pages 1, 2 and 3 become
    // -3, -1 and -2. Written as a positive 3, the first page would be matched again when the old
    // page 3 has its turn.
    for (int i = 0; i < pageCount; ++i)
      connection_.db().execute("UPDATE ItemMST SET PageNo = ? WHERE StackNo = ? AND PageNo = ?", -order[i],
                                    stackNo, i + 1);
    // Turns the whole stack positive at once, giving 3, 1 and 2 in the example. CurPageNo is left
    // alone, so it keeps its position and may now show another item.
    connection_.db().execute("UPDATE ItemMST SET PageNo = -PageNo WHERE StackNo = ?", stackNo);
    transaction.commit();
    return dbresult::kOk;
  });
}
