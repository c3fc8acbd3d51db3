// The joined enumerations and lookups that fill the browser's views.

#include "catalogue/folder_database.h"
#include "catalogue/sqlite_database.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using cataloguetest::CatalogueRows;
using cataloguetest::ItemRow;

// GoogleTest builds a new fixture object for each test, so a test that breaks a stack on purpose
// leaves the others their whole catalogue.
class ExtendedEnumTest : public ::testing::Test {
 protected:
  // The writing connection in rows is a local, so it is gone before the test body opens the same
  // folder through db.
  void SetUp() override {
    cataloguetest::makeCatalogueFolder(folder);
    CatalogueRows rows(folder);
    // The rows go in as one transaction. SQLite rolls back a transaction still open when its
    // connection closes, so without the COMMIT at the end the tests would find no rows.
    rows.db().executeScript("BEGIN;");
    // Stack 2: pages 1..3 are items 9, 8, 7 (page order against number
    // order), current page 2, thumbnails on two pages. Stack 5: items 3 and
    // 4, no thumbnails. Single items 1 (thumbnail) and 6 (none).
    rows.addStack(2, "two", 2);
    rows.addItem(ItemRow{9, "two-1", "bmp", 2, 1});
    rows.addItem(ItemRow{8, "two-2", "tif", 2, 2});
    rows.addItem(ItemRow{7, "two-3", "bmp", 2, 3});
    rows.addStack(5, "five", 1);
    rows.addItem(ItemRow{3, "five-1", "bmp", 5, 1});
    rows.addItem(ItemRow{4, "five-2", "bmp", 5, 2});
    rows.addItem(ItemRow{1, "single.one", "jpg"});
    rows.addItem(ItemRow{6, "single-six", "doc"});
    // The two thumbnails of stack 2 are chosen so that neither is the larger in both directions:
    // 80x60 is taller, 100x50 is wider.
    addThumb(rows, 9, 80, 60);
    addThumb(rows, 8, 100, 50);
    addThumb(rows, 1, 70, 90);
    rows.db().executeScript("COMMIT;");
  }
  // The item number is the last byte of the data, so a test can tell from the bytes alone whose
  // thumbnail it was given; item 8 gets 7, 7, 8. The cast is needed because a braced list accepts
  // no narrowing from int.
  static void addThumb(CatalogueRows& rows, int itemNo, int x, int y) {
    rows.db().execute(
        "INSERT INTO ThumbMST(ItemNo, ThumbDateTime, ThumbSizeX, ThumbSizeY, ThumbData) "
        "VALUES(?, '2026-12-10 11:12:13', ?, ?, ?)",
        itemNo, x, y, DbBytes{7, 7, static_cast<std::uint8_t>(itemNo)});
  }

  // The order of these members matters: folder is built from temp, and db, declared last, is
  // destroyed first, before the temporary folder goes.
  testsupport::TempDir temp;
  std::string folder = temp.file("folder");
  FolderDatabase db;
};

TEST_F(ExtendedEnumTest, StacksComeWithCoverPageCountAndLargestThumbnail) {
  ASSERT_EQ(db.OpenFolder(folder, true), 0);
  StackInfo stack;
  ItemInfo cover;
  // The outputs start at -1, a value no result has, so a 0 found later was really written by the
  // call.
  int x = -1, y = -1, end = -1;
  // Asking for the next stack before the first-operation has run gives 40, even though the folder
  // is open.
  EXPECT_EQ(db.GetStackNextInfoEx(stack, cover, x, y, end), 40);
  ASSERT_EQ(db.GetStackFirstInfoEx(), 0);

  ASSERT_EQ(db.GetStackNextInfoEx(stack, cover, x, y, end), 0);
  EXPECT_EQ(end, 0);
  EXPECT_EQ(stack.StackNo, 2);
  EXPECT_EQ(stack.Title, "two");
  EXPECT_EQ(stack.PageCount, 3);
  EXPECT_EQ(stack.CurPageNo, 2);
  // The date is one decimal number, year * 10000 + month * 100 + day: 20260000 + 1200 + 10 =
  // 20261210.
  EXPECT_EQ(stack.OfficialDate, 20261210);
  // The cover is the item on the current page, 2. Taking the first page would give item 9, taking
  // the lowest number item 7.
  EXPECT_EQ(cover.ItemNo, 8);
  EXPECT_EQ(cover.Title, "two-2");
  EXPECT_EQ(cover.Ext, "tif");
  EXPECT_EQ(cover.Stacked, 1);
  EXPECT_EQ(cover.StackNo, 2);
  EXPECT_EQ(cover.PageNo, 2);
  // Width and height are maxima taken separately over the stack's pages: max(80, 100) = 100 and
  // max(60, 50) = 60. No single thumbnail measures 100x60.
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 60);

  ASSERT_EQ(db.GetStackNextInfoEx(stack, cover, x, y, end), 0);
  EXPECT_EQ(stack.StackNo, 5);
  EXPECT_EQ(stack.PageCount, 2);
  EXPECT_EQ(cover.ItemNo, 3);
  // Without thumbnails the size is written as 0x0; x and y still held 100 and 60 from the stack
  // before.
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  // The end can be read repeatedly: a further call succeeds again, with end set and the stack
  // cleared.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(db.GetStackNextInfoEx(stack, cover, x, y, end), 0);
    EXPECT_EQ(end, 1);
    EXPECT_EQ(stack.StackNo, 0);
  }
  // A repeated first call starts again.
  ASSERT_EQ(db.GetStackFirstInfoEx(), 0);
  ASSERT_EQ(db.GetStackNextInfoEx(stack, cover, x, y, end), 0);
  EXPECT_EQ(stack.StackNo, 2);
  // The post-operation ends the enumeration, so the next call fails with 40 as it did before the
  // first-operation.
  EXPECT_EQ(db.GetStackPostInfoEx(), 0);
  EXPECT_EQ(db.GetStackNextInfoEx(stack, cover, x, y, end), 40);
  EXPECT_EQ(db.GetDbLastError().message,
            "DBがオープンされていないか、FirstStackを呼び出していません。: GetStackNextInfoEx");
}

TEST_F(ExtendedEnumTest, AStackWhoseCurrentPageIsMissingIsReportedOnceAndSkipped) {
  {
    CatalogueRows rows(folder);
    // Stack 2 has pages 1 to 3, so no item matches page 4 and the stack has no cover. The block
    // closes this connection before db opens the folder.
    rows.db().execute("UPDATE StackMST SET CurPageNo = 4 WHERE StackNo = 2");
  }
  ASSERT_EQ(db.OpenFolder(folder, false), 0);
  ASSERT_EQ(db.GetStackFirstInfoEx(), 0);
  StackInfo stack;
  ItemInfo cover;
  int x = 0, y = 0, end = 0;
  EXPECT_EQ(db.GetStackNextInfoEx(stack, cover, x, y, end), 60);
  EXPECT_EQ(db.GetDbLastError().message, "DBが壊れています。: GetStackNextInfoEx");
  // The walk goes on with the next stack, in step with its counts.
  ASSERT_EQ(db.GetStackNextInfoEx(stack, cover, x, y, end), 0);
  EXPECT_EQ(end, 0);
  EXPECT_EQ(stack.StackNo, 5);
  // Stack 5 has 2 pages. A count of 3 here would be the skipped stack's, handed out one stack
  // late.
  EXPECT_EQ(stack.PageCount, 2);
  EXPECT_EQ(cover.ItemNo, 3);
  ASSERT_EQ(db.GetStackNextInfoEx(stack, cover, x, y, end), 0);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(db.CloseFolder(), 0);
}

TEST_F(ExtendedEnumTest, ABrokenLastStackIsReportedBeforeTheEnd) {
  {
    CatalogueRows rows(folder);
    // Pages count from 1, so page 0 matches no item.
    rows.db().execute("UPDATE StackMST SET CurPageNo = 0 WHERE StackNo = 5");
  }
  ASSERT_EQ(db.OpenFolder(folder, false), 0);
  ASSERT_EQ(db.GetStackFirstInfoEx(), 0);
  StackInfo stack;
  ItemInfo cover;
  int x = 0, y = 0, end = 0;
  ASSERT_EQ(db.GetStackNextInfoEx(stack, cover, x, y, end), 0);
  EXPECT_EQ(stack.StackNo, 2);
  // The broken stack is the last one, so the error has to come before the end is told; otherwise a
  // caller would see a complete list with one stack missing.
  EXPECT_EQ(db.GetStackNextInfoEx(stack, cover, x, y, end), 60);
  ASSERT_EQ(db.GetStackNextInfoEx(stack, cover, x, y, end), 0);
  EXPECT_EQ(end, 1);
}

TEST_F(ExtendedEnumTest, SingleItemsComeWithThumbnailDateAndSize) {
  ASSERT_EQ(db.OpenFolder(folder, false), 0);
  ASSERT_EQ(db.GetSingleItemFirstInfoEx(), 0);
  // Keyed by item number, so the comparison does not depend on the order in which the items come.
  std::map<int, std::tuple<std::string, std::string, bool, int, int>> seen;
  for (;;) {
    ItemInfo item;
    QDateTime made;
    // Declared inside the loop, so values left by the item before cannot pass for this one's.
    int x = -1, y = -1, end = -1;
    ASSERT_EQ(db.GetSingleItemNextInfoEx(item, made, x, y, end), 0);
    if (end) {
      EXPECT_EQ(item.ItemNo, 0);
      break;
    }
    EXPECT_EQ(item.Stacked, 0);
    seen[item.ItemNo] = {item.Title, item.Ext, made.isValid(), x, y};
  }
  EXPECT_EQ(db.GetSingleItemPostInfoEx(), 0);
  using Row = std::tuple<std::string, std::string, bool, int, int>;
  // Only items 1 and 6 are outside the stacks. Item 6 has no thumbnail and comes with an invalid
  // date and size 0x0 instead of being left out.
  EXPECT_EQ(seen, (std::map<int, Row>{{1, Row{"single.one", "jpg", true, 70, 90}},
                                      {6, Row{"single-six", "doc", false, 0, 0}}}));
}

TEST_F(ExtendedEnumTest, LookupsGiveTheItemWithItsThumbnail) {
  ASSERT_EQ(db.OpenFolder(folder, false), 0);
  ItemInfo item;
  ThumbInfo thumb;
  ASSERT_EQ(db.GetThumbInfoFromStackNo(2, item, thumb), 0);
  EXPECT_EQ(item.ItemNo, 8);
  EXPECT_EQ(item.PageNo, 2);
  EXPECT_EQ(thumb.ItemNo, 8);
  EXPECT_EQ(thumb.ThumbSizeX, 100);
  EXPECT_EQ(thumb.ThumbData, (DbBytes{7, 7, 8}));
  EXPECT_EQ(thumb.ThumbDateTime.toString("yyyy-MM-dd HH:mm:ss"), "2026-12-10 11:12:13");

  // A missing thumbnail is no failure. The same thumb object still holds item 8's size and bytes,
  // so this also shows that the lookup clears them while setting the item number.
  ASSERT_EQ(db.GetThumbInfoFromStackNo(5, item, thumb), 0);
  EXPECT_EQ(item.ItemNo, 3);
  EXPECT_EQ(thumb.ItemNo, 3);
  EXPECT_EQ(thumb.ThumbSizeX, 0);
  EXPECT_TRUE(thumb.ThumbData.empty());

  ASSERT_EQ(db.GetThumbInfoFromItemNo(1, item, thumb), 0);
  EXPECT_EQ(item.Title, "single.one");
  EXPECT_EQ(item.Stacked, 0);
  EXPECT_EQ(thumb.ThumbSizeY, 90);
  ASSERT_EQ(db.GetThumbInfoFromItemNo(7, item, thumb), 0);
  EXPECT_EQ(item.Stacked, 1);
  EXPECT_EQ(item.PageNo, 3);
  EXPECT_EQ(thumb.ThumbSizeX, 0);

  // Stack and item numbers are separate: 3 is an item but no stack, and 2 is a stack but no item.
  EXPECT_EQ(db.GetThumbInfoFromStackNo(3, item, thumb), 10);
  EXPECT_EQ(db.GetDbLastError().message, "指定されたStackNo(3)がありません: GetThumbInfoFromStackNo");
  EXPECT_EQ(db.GetThumbInfoFromItemNo(2, item, thumb), 10);
  EXPECT_EQ(db.GetDbLastError().message, "指定されたItemNo(2)がありません: GetThumbInfoFromItemNo");
}

TEST_F(ExtendedEnumTest, TheItemEnumerationOverAllItemsOrOneStacksPages) {
  // Reads on to the end without posting, so the next first-operation meets an enumeration that was
  // never closed. The lambda returns a value, which rules out the ASSERT macros inside it.
  auto walk = [&] {
    std::vector<int> numbers;
    for (;;) {
      ItemInfo item;
      int end = 0;
      EXPECT_EQ(db.GetSingleItemNextInfo(item, end), 0);
      if (end) break;
      numbers.push_back(item.ItemNo);
    }
    return numbers;
  };
  EXPECT_EQ(db.GetFirstItem(), 40);
  // The message names GetFirstSingleItem although GetFirstItem was called.
  EXPECT_EQ(db.GetDbLastError().message, "DBがオープンされていません。: GetFirstSingleItem");
  ASSERT_EQ(db.OpenFolder(folder, false), 0);
  ASSERT_EQ(db.GetFirstItem(), 0);
  auto all = walk();
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<int>{1, 3, 4, 6, 7, 8, 9}));
  // Another stack's pages while the enumeration still runs: those pages.
  ASSERT_EQ(db.GetFirstStackPage(2), 0);
  // Compared unsorted on purpose: the pages must come in page order, which for stack 2 runs
  // against the item numbers.
  EXPECT_EQ(walk(), (std::vector<int>{9, 8, 7}));
  ASSERT_EQ(db.GetFirstStackPage(5), 0);
  EXPECT_EQ(walk(), (std::vector<int>{3, 4}));
  EXPECT_EQ(db.PostSingleItem(), 0);
}

// Every first-operation opens its statement afresh: a restart never hands
// out the rows of the statement that ran before it on the same reader.
TEST_F(ExtendedEnumTest, EveryFirstOperationReopensItsEnumeration) {
  ASSERT_EQ(db.OpenFolder(folder, false), 0);
  auto walkItems = [&] {
    std::vector<int> numbers;
    ItemInfo item;
    for (int end = 0; db.GetSingleItemNextInfo(item, end) == 0 && !end;) numbers.push_back(item.ItemNo);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
  };
  ASSERT_EQ(db.GetFirstStackPage(2), 0);
  ItemInfo first;
  int end = 0;
  // One row is taken and items 8 and 7 are still to come, so a statement wrongly kept open would
  // show up in the next walk.
  ASSERT_EQ(db.GetSingleItemNextInfo(first, end), 0);
  // Not posted: the single items come next, not the stack's pages.
  ASSERT_EQ(db.GetFirstSingleItem(), 0);
  EXPECT_EQ(walkItems(), (std::vector<int>{1, 6}));
  ASSERT_EQ(db.GetFirstSingleItem(), 0);
  EXPECT_EQ(walkItems(), (std::vector<int>{1, 6}));
  ASSERT_EQ(db.GetFirstItem(), 0);
  EXPECT_EQ(walkItems(), (std::vector<int>{1, 3, 4, 6, 7, 8, 9}));
  EXPECT_EQ(db.PostSingleItem(), 0);
}

}  // namespace
