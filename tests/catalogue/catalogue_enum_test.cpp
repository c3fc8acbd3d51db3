// Enumeration, counts, lookups and reads of one row.

#include "catalogue/sqlite_database.h"
#include "tests/catalogue/catalogue_ops_fixture.h"

#include <set>

using namespace cataloguetest;

namespace {

// Adds nothing to CatalogueOpsTest but a suite name. Tests work on its db, which open() or
// seedAndOpen() must open first, and compare plain result codes, where 0 means success.
class EnumerationTest : public CatalogueOpsTest {};

TEST_F(EnumerationTest, EmptyCatalogueEndsAtOnceAndCountsZero) {
  open();
  ASSERT_EQ(db.GetFirstStack(), 0);
  StackInfo stack;
  // A leftover value, so that the read at the end has to be seen clearing the record and not just
  // setting end.
  stack.StackNo = 99;
  int end = 0;
  ASSERT_EQ(db.GetNextStack(stack, end), 0);
  EXPECT_EQ(end, 1);
  EXPECT_EQ(stack.StackNo, 0);
  EXPECT_EQ(db.PostStack(), 0);
  // Starting at -1 makes a counter that a call leaves untouched show up in the sum below.
  int singles = -1, stacks = -1, total = -1;
  EXPECT_EQ(db.GetSingleItemCount(singles), 0);
  EXPECT_EQ(db.GetStackCount(stacks), 0);
  EXPECT_EQ(db.GetTotalItemCount(total), 0);
  EXPECT_EQ(singles + stacks + total, 0);
}

TEST_F(EnumerationTest, ListsStacksWithPageCountsAndOnlyUnstackedItems) {
  seedAndOpen([](CatalogueRows& rows) {
    rows.addStackWithPages(1, 1, 3);
    // Stack 1 takes items 1 to 3 and stack 2 takes items 4 and 5, so the two single items start at
    // 6.
    rows.addStackWithPages(2, 4, 2);
    rows.addItem({.itemNo = 6, .title = "single", .ext = "doc"});
    rows.addItem({.itemNo = 7, .title = "another.part", .ext = "TIF"});
  });
  ASSERT_EQ(db.GetFirstStack(), 0);
  // A set, because the test makes no claim about the order in which stacks arrive.
  std::set<std::pair<int, int>> stacks;  // (number, pages)
  for (int end = 0;;) {
    StackInfo info;
    ASSERT_EQ(db.GetNextStack(info, end), 0);
    // The end is no error: the call still returns 0, and only this flag tells that info holds no
    // stack.
    if (end) break;
    stacks.insert({info.StackNo, info.PageCount});
    EXPECT_EQ(info.Title, "stack" + std::to_string(info.StackNo));
  }
  EXPECT_EQ(stacks, (std::set<std::pair<int, int>>{{1, 3}, {2, 2}}));
  ASSERT_EQ(db.PostStack(), 0);

  ASSERT_EQ(db.GetFirstSingleItem(), 0);
  std::set<std::string> names;
  for (int end = 0;;) {
    ItemInfo info;
    ASSERT_EQ(db.GetSingleItemNextInfo(info, end), 0);
    if (end) {
      EXPECT_EQ(info.ItemNo, 0);
      break;
    }
    // addItem() stores NULL in StackNo and PageNo for a single item, and the read gives both back
    // as 0.
    EXPECT_EQ(info.Stacked, 0);
    EXPECT_EQ(info.StackNo, 0);
    EXPECT_EQ(info.PageNo, 0);
    names.insert(info.Title + "|" + info.Ext);
  }
  // The title is the stored name up to its last point.
  EXPECT_EQ(names, (std::set<std::string>{"single|doc", "another.part|TIF"}));
  ASSERT_EQ(db.PostSingleItem(), 0);

  int singles = 0, stackCount = 0, total = 0;
  db.GetSingleItemCount(singles);
  db.GetStackCount(stackCount);
  db.GetTotalItemCount(total);
  EXPECT_EQ(singles, 2);
  EXPECT_EQ(stackCount, 2);
  // The total counts pages too: 3 + 2 pages and 2 single items make 7, whereas the single count
  // leaves the five pages out.
  EXPECT_EQ(total, 7);
}

TEST_F(EnumerationTest, RepeatedFirstRestartsAndChangesWaitForPost) {
  seedAndOpen([](CatalogueRows& rows) {
    rows.addItem({.itemNo = 1, .title = "a"});
    rows.addItem({.itemNo = 2, .title = "b"});
  });
  ASSERT_EQ(db.GetFirstSingleItem(), 0);
  ItemInfo info;
  int end = 0;
  // Two reads use up both rows. If the second GetFirstSingleItem() did not restart, the loop below
  // would count 0 and not 2.
  db.GetSingleItemNextInfo(info, end);
  db.GetSingleItemNextInfo(info, end);
  ASSERT_EQ(db.GetFirstSingleItem(), 0);
  int seen = 0;
  for (db.GetSingleItemNextInfo(info, end); !end; db.GetSingleItemNextInfo(info, end)) ++seen;
  EXPECT_EQ(seen, 2);

  ItemInfo fresh = item("fresh");
  // The loop has already reached the end, yet the change is still refused with 20. Only
  // PostSingleItem() finishes the enumeration, after which the same record registers.
  EXPECT_EQ(db.RegisterItem(fresh), 20);
  EXPECT_EQ(db.GetDbLastError().message, "GetFirst..(),GetNext..()のループ中です。: RegisterItem");
  ASSERT_EQ(db.PostSingleItem(), 0);
  EXPECT_EQ(db.RegisterItem(fresh), 0);
}

TEST_F(EnumerationTest, CallsOutOfOrderAreRefused) {
  open();
  StackInfo stack;
  ItemInfo item;
  int end = 0;
  // The calls run while the array is being built, and a braced list is evaluated from left to
  // right. The last error afterwards is therefore the one from PostSingleItem(). The message
  // member is printed only when a code differs.
  struct Case {
    int expected;
    int actual;
    const char* message;
  } cases[] = {
      {40, db.GetNextStack(stack, end), "DBがオープンされていないか、FirstStackを呼び出していません。: GetNextStack"},
      {20, db.PostStack(), "DBがオープンされていません。: PostStack"},
      {20, db.GetSingleItemNextInfo(item, end), "DBがオープンされていません。: GetSingleItemNextInfo"},
      {20, db.PostSingleItem(), "DBがオープンされていません。: PostSingleItem"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.message;
  EXPECT_EQ(db.GetDbLastError().message, "DBがオープンされていません。: PostSingleItem");

  // With the folder closed, GetFirstStack() and GetStackCount() answer 40, unlike the 20 that
  // three of the calls above get while the catalogue is open.
  ASSERT_EQ(db.CloseFolder(), 0);
  int count = 0;
  EXPECT_EQ(db.GetFirstStack(), 40);
  EXPECT_EQ(db.GetStackCount(count), 40);
  EXPECT_EQ(db.GetDbLastError().message, "DBがオープンされていません。: GetStackCount");
}

// ---- lookups --------------------------------------------------------------

TEST_F(EnumerationTest, FindItemIgnoresAsciiCaseFindStackDoesNot) {
  seedAndOpen([](CatalogueRows& rows) {
    rows.addItem({.itemNo = 3, .title = "Report", .ext = "Doc"});
    rows.addItem({.itemNo = 4, .title = "ａ報告", .ext = "txt"});
    rows.addStack(5, "Minutes", 1);
  });
  struct Case {
    const char* title;
    const char* ext;
    int found;
    int itemNo;
  } items[] = {
      {"Report", "Doc", 1, 3}, {"REPORT", "doc", 1, 3}, {"report", "DOC", 1, 3},
      // Full-width letters are not ASCII: their case counts.
      {"Ａ報告", "txt", 0, 0}, {"ａ報告", "TXT", 1, 4}, {"Report", "docx", 0, 0},
  };
  for (const Case& c : items) {
    // Both start at -1 because a miss must write 0 to each of them; the lookup itself still
    // returns 0.
    int found = -1, itemNo = -1;
    ASSERT_EQ(db.FindItem(c.title, c.ext, found, itemNo), 0) << c.title;
    EXPECT_EQ(found, c.found) << c.title << "." << c.ext;
    EXPECT_EQ(itemNo, c.itemNo) << c.title << "." << c.ext;
  }
  int found = -1, stackNo = 0;
  ASSERT_EQ(db.FindStack("Minutes", found, stackNo), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(stackNo, 5);
  // Differs from the stored "Minutes" in case only, which FindItem() would accept for an item
  // title.
  ASSERT_EQ(db.FindStack("MINUTES", found, stackNo), 0);
  EXPECT_EQ(found, 0);
}

TEST_F(EnumerationTest, LookupsRefuseBadTitlesWithoutRunningAStatement) {
  open();
  const std::string longTitle(201, 'x');
  // Covers the empty title, one character over the 200-byte limit, two characters from the
  // forbidden set, and an emoji, which Shift-JIS cannot represent.
  for (const std::string& bad : {std::string(), longTitle, std::string("it's"), std::string("a|b"),
                                 std::string("😀")}) {
    int found = -1, number = -1;
    EXPECT_EQ(db.FindStack(bad, found, number), 10) << bad;
    // Still -1: a refused title leaves the output alone, unlike a miss, which sets it to 0.
    EXPECT_EQ(found, -1);
    EXPECT_EQ(db.FindItem(bad, "bmp", found, number), 10) << bad;
  }
  int found = 0, number = 0;
  // The title is fine here and the extension is at fault. The message quotes the extension but
  // keeps the ItemTitle wording.
  EXPECT_EQ(db.FindItem("ok", "b|mp", found, number), 10);
  EXPECT_EQ(db.GetDbLastError().message,
            "指定されたItemTitle(b|mp)に \"\\/:<>'*?][#| が含まれているか、空文字列か文字列が長すぎます。: FindItem");
}

// ---- reads of one row -----------------------------------------------------

TEST_F(EnumerationTest, ReadsAStackAnItemAndAPage) {
  seedAndOpen([](CatalogueRows& rows) {
    rows.addStackWithPages(2, 10, 3);
    rows.addItem({.itemNo = 20, .title = "single", .ext = "jpg", .fullTextLevel = 2});
  });
  StackInfo stack;
  ASSERT_EQ(db.GetStackInfo(2, stack), 0);
  EXPECT_EQ(stack.PageCount, 3);
  EXPECT_EQ(stack.CurPageNo, 1);
  EXPECT_EQ(stack.Title, "stack2");

  ItemInfo page;
  ASSERT_EQ(db.Stack2Item(2, 3, page), 0);
  // The pages of stack 2 are items 10, 11 and 12, so page 3 is item 12, titled "s2p3".
  EXPECT_EQ(page.ItemNo, 12);
  EXPECT_EQ(page.Stacked, 1);
  EXPECT_EQ(page.StackNo, 2);
  EXPECT_EQ(page.PageNo, 3);
  EXPECT_EQ(page.Title, "s2p3");

  ItemInfo single;
  ASSERT_EQ(db.GetItemInfo(20, single), 0);
  EXPECT_EQ(single.FullTextLevel, 2);
  EXPECT_EQ(single.Ext, "jpg");
  EXPECT_EQ(single.Stacked, 0);

  // The numbers just outside 1..3 on both sides. Page 4 comes last, so it is the one named in the
  // message below.
  for (int pageNo : {0, 4}) {
    EXPECT_EQ(db.Stack2Item(2, pageNo, page), 10);
  }
  EXPECT_EQ(db.GetDbLastError().message, "指定されたStackNo(2)のページ数(4)が存在しません: Stack2Item");
  EXPECT_EQ(db.GetItemInfo(21, single), 10);
  EXPECT_EQ(db.GetDbLastError().message, "指定されたItemNo(21)が存在しません。: GetItemInfo");
  EXPECT_EQ(db.GetStackInfo(3, stack), 10);
  EXPECT_EQ(db.GetDbLastError().message, "指定されたStackNo(3)のStackが存在しません。: GetStackInfo");
}

TEST_F(EnumerationTest, InconsistentStacksReadAsSixty) {
  // Direct SQL is used to reach states that SetStackInfo() refuses: stack 1 has two pages but
  // current page 3, stack 2 has no pages, and stack 3 has current page 0.
  seedAndOpen([](CatalogueRows& rows) {
    rows.addStackWithPages(1, 1, 2);
    rows.db().execute("UPDATE StackMST SET CurPageNo = 3 WHERE StackNo = 1");
    rows.addStack(2, "empty", 1);
    rows.addStackWithPages(3, 5, 2);
    rows.db().execute("UPDATE StackMST SET CurPageNo = 0 WHERE StackNo = 3");
  });
  StackInfo stack;
  EXPECT_EQ(db.GetStackInfo(1, stack), 60);
  EXPECT_EQ(db.GetDbLastError().message, "データベース壊れました。: GetStackInfo");
  // A stack without pages gets a message of its own, though the code is 60 as for a bad current
  // page.
  EXPECT_EQ(db.GetStackInfo(2, stack), 60);
  EXPECT_EQ(db.GetDbLastError().message,
            "データベースが壊れています。Itemの登録されていないStack: StackListCPStackInfo: GetStackInfo");
  EXPECT_EQ(db.GetStackInfo(3, stack), 60);
  // The enumeration lists them all the same, with their counts.
  ASSERT_EQ(db.GetFirstStack(), 0);
  int end = 0, listed = 0;
  for (db.GetNextStack(stack, end); !end; db.GetNextStack(stack, end)) ++listed;
  EXPECT_EQ(listed, 3);
}

TEST_F(EnumerationTest, LongStoredTextsAreCutWithoutSplittingACharacter) {
  // 100 two-byte characters fill 200 Shift-JIS bytes; the 101st is cut.
  std::string title;
  // One character more than fits, so the cut falls on a character boundary in Shift-JIS.
  for (int i = 0; i < 101; ++i) title += "字";
  seedAndOpen([&](CatalogueRows& rows) {
    rows.addItem({.itemNo = 1, .title = title, .ext = "jpegfile2"});
  });
  ItemInfo info;
  ASSERT_EQ(db.GetItemInfo(1, info), 0);
  // The result is UTF-8, where this character takes three bytes: 300 of the 303 bytes remain.
  EXPECT_EQ(info.Title, title.substr(0, 100 * 3));
  // Nine characters were stored and eight come back.
  EXPECT_EQ(info.Ext, "jpegfile");
}

}  // namespace
