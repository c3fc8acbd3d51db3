// Registration and removal of items and stacks.

#include "catalogue/catalogue_records.h"
#include "catalogue/catalogue_text.h"
#include "catalogue/sqlite_database.h"
#include "tests/catalogue/catalogue_ops_fixture.h"

using namespace cataloguetest;

namespace {

class RegistrationTest : public CatalogueOpsTest {};

// Numbers start at 1 in an empty catalogue, so the second registration gets 2. The record is then
// checked three ways: as written back to the caller, as the raw row, and as read again through
// GetItemInfo.
TEST_F(RegistrationTest, NumbersFollowTheLargestAndTheRowHoldsTheRecord) {
  open();
  EXPECT_EQ(add("first"), 1);
  ItemInfo info = item("見積書", "xls");
  // Neighbouring levels and positions differ, so a value stored in the wrong column shows up in
  // the row below.
  info.ImageLevel = 0;
  info.OLELevel = 2;
  info.FullTextLevel = 1;
  info.TextExt = "TXT";
  info.OfficialDate = 20260401;
  info.SingleItemPosX = 30;
  info.SingleItemPosY = 40;
  info.StackNo = 9;  // ignored for a single item
  ASSERT_EQ(db.RegisterItem(info), 0);
  EXPECT_EQ(info.ItemNo, 2);
  // RegisterItem puts the 9 back to 0 in the caller's record, which matches the row, where StackNo
  // is NULL.
  EXPECT_EQ(info.StackNo, 0);
  // The title is stored with its extension, and the extension again in its own column. query()
  // prints NULL as "-", so the two dashes show that a single item has neither a stack nor a page
  // number.
  EXPECT_EQ(query("SELECT ItemTitle,ItemExt,ImageLevel,OLELevel,FullTextLevel,TextExt,"
                  "OfficialDate,StackNo,PageNo,SingleItemPosX,SingleItemPosY FROM ItemMST "
                  "WHERE ItemNo = 2"),
            "見積書.xls,xls,0,2,1,TXT,20260401,-,-,30,40");
  ItemInfo back;
  ASSERT_EQ(db.GetItemInfo(2, back), 0);
  EXPECT_EQ(back, info);
  EXPECT_TRUE(sound());
}

TEST_F(RegistrationTest, NumberAfterGapsIsTheLargestPlusOne) {
  // With 1, 2 and 5 taken, the next number is 6: neither the free 3 nor the row count plus one, 4.
  seedAndOpen([](CatalogueRows& rows) {
    for (int no : {1, 2, 5}) rows.addItem({.itemNo = no, .title = "t" + std::to_string(no)});
  });
  EXPECT_EQ(add("next"), 6);
}

TEST_F(RegistrationTest, DuplicateFileNamesAreRefusedCaseBlindAndSilently) {
  open();
  add("Report", "doc");
  // This refusal with 10 leaves a known last error behind. The duplicates below must answer -20
  // without replacing it, which is what the comparison with "before" proves.
  ItemInfo earlier = item("x", "b|mp");
  ASSERT_EQ(db.RegisterItem(earlier), 10);
  const DbLastError before = db.GetDbLastError();
  for (auto [title, ext] : {std::pair{"Report", "doc"}, {"REPORT", "DOC"}, {"report", "Doc"}}) {
    ItemInfo twin = item(title, ext);
    EXPECT_EQ(db.RegisterItem(twin), -20) << title << "." << ext;
    // A refused record keeps ItemNo 0, so a caller cannot take it for a registered one.
    EXPECT_EQ(twin.ItemNo, 0);
  }
  EXPECT_EQ(db.GetDbLastError().code, before.code);
  EXPECT_EQ(db.GetDbLastError().message, before.message);
  EXPECT_EQ(query("SELECT count(*) FROM ItemMST"), "1");
  // Another extension, or a full-width letter, is another name.
  EXPECT_GT(add("Report", "docx"), 0);
  EXPECT_GT(add("Ｒeport", "doc"), 0);
  EXPECT_TRUE(sound());
}

// One title and extension with the code that RegisterItem must return for them: 0 for accepted, 10
// for refused.
struct TitleCase {
  // Becomes the suffix of the test name, where GoogleTest takes only letters, digits and
  // underscores, so each name must also be unique within the suite.
  const char* name;
  std::string title;
  std::string ext;
  int expected;
};

// Repeats a whole UTF-8 sequence, which the fill constructor of std::string cannot do, as it
// repeats a single byte. A piece of three bytes taken 100 times gives 300 bytes here, though the
// rule counts it as 200.
std::string repeat(const char* piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

class RegisterTitleRule : public CatalogueOpsTest,
                          public ::testing::WithParamInterface<TitleCase> {};

TEST_P(RegisterTitleRule, AcceptsOrRefuses) {
  open();
  ItemInfo info = item(GetParam().title, GetParam().ext);
  EXPECT_EQ(db.RegisterItem(info), GetParam().expected) << db.GetDbLastError().message;
  // The row count backs up the return code: a refusal must leave no row behind, and an acceptance
  // exactly one.
  EXPECT_EQ(query("SELECT count(*) FROM ItemMST"), GetParam().expected == 0 ? "1" : "0");
}

// Lengths count Shift-JIS bytes: a kanji is two bytes there (three in UTF-8),
// a half-width katakana one.
INSTANTIATE_TEST_SUITE_P(
    Titles, RegisterTitleRule,
    ::testing::Values(
        TitleCase{"Ascii200", std::string(200, 'a'), "bmp", 0},
        TitleCase{"Ascii201", std::string(201, 'a'), "bmp", 10},
        TitleCase{"Kanji100Is200Bytes", repeat("書", 100), "bmp", 0},
        TitleCase{"Kanji100AndOneAscii", repeat("書", 100) + "a", "bmp", 10},
        TitleCase{"Kanji99AndTwoAscii", repeat("書", 99) + "ab", "bmp", 0},
        TitleCase{"HalfWidthKana200", repeat("ｱ", 200), "bmp", 0},
        TitleCase{"HalfWidthKana201", repeat("ｱ", 201), "bmp", 10},
        TitleCase{"Empty", "", "bmp", 10},
        TitleCase{"Apostrophe", "it's", "bmp", 10},
        TitleCase{"NumberSign", "#1", "bmp", 10},
        TitleCase{"Colon", "a:b", "bmp", 10},
        TitleCase{"NoShiftJisCode", "😀", "bmp", 10},
        TitleCase{"Extension8", "t", "abcdefgh", 0},
        TitleCase{"Extension9", "t", "abcdefghi", 10},
        TitleCase{"ExtensionEmpty", "t", "", 10},
        TitleCase{"ExtensionQuote", "t", "b'); DROP TABLE ItemMST; --", 10},
        TitleCase{"ExtensionSlash", "t", "a/b", 10},
        TitleCase{"ExtensionKanji4", "t", "画像形式", 0},
        // The rule looks at the Shift-JIS form: ¥ is written 0x5C, a backslash.
        TitleCase{"YenSignIsABackslashInShiftJis", "a¥b", "bmp", 10},
        TitleCase{"Tab", "a\tb", "bmp", 10},
        TitleCase{"LineFeed", "a\nb", "bmp", 10},
        TitleCase{"Nul", std::string("a\0b", 3), "bmp", 10},
        TitleCase{"PointInTitle", "a.b", "bmp", 0},
        TitleCase{"PointInExtension", "t", "tar.gz", 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistrationTest, RefusalsAndTheirMessages) {
  open();
  // The title and extension are acceptable here, so the refusal comes from the Stacked flag alone.
  ItemInfo stacked = item("page");
  stacked.Stacked = 1;
  EXPECT_EQ(db.RegisterItem(stacked), 10);
  EXPECT_EQ(db.GetDbLastError().message,
            "指定されたItemがStackに積まれた設定になっています。: RegisterItem");
  ItemInfo bad = item("a*b");
  EXPECT_EQ(db.RegisterItem(bad), 10);
  EXPECT_EQ(db.GetDbLastError().message,
            "指定されたItemTitle(a*b)に \"\\/:<>'*?][#| が含まれているか、空文字列か文字列が長すぎます。: RegisterItem");
  EXPECT_EQ(query("SELECT count(*) FROM ItemMST"), "0");

  reopen(true);
  // This record is valid, so 50 and then 40 can only come from the state of the database: first
  // open read-only, then closed. The same record serves for both because neither call may register
  // it.
  ItemInfo fine = item("fine");
  EXPECT_EQ(db.RegisterItem(fine), 50);
  EXPECT_EQ(db.GetDbLastError().message, "リードオンリーです。 : RegisterItem");
  ASSERT_EQ(db.CloseFolder(), 0);
  EXPECT_EQ(db.RegisterItem(fine), 40);
  // The last error can still be read after the folder is closed, and this call has replaced the
  // read-only message.
  EXPECT_EQ(db.GetDbLastError().message, "DBがオープンされていません。 : RegisterItem");
}

// ---- removal --------------------------------------------------------------

class RemovalTest : public CatalogueOpsTest {
 protected:
  // Attribute, thumbnail and box rows for an item.
  static void hang(CatalogueRows& rows, int itemNo) {
    // Six rows are written for each item, one in each of four tables and two in AnnBoxMST, so that
    // a removal which deletes only one box row is noticed.
    rows.db().execute("INSERT INTO CommentMST(ItemNo,Comment) VALUES(?,'c')", itemNo);
    rows.db().execute("INSERT INTO KeywordMST(ItemNo,Keyword) VALUES(?,'k')", itemNo);
    rows.db().execute("INSERT INTO CreatorMST(ItemNo,Creator) VALUES(?,'w')", itemNo);
    rows.db().execute("INSERT INTO ThumbMST(ItemNo,ThumbSizeX,ThumbSizeY) VALUES(?,1,1)", itemNo);
    rows.db().execute("INSERT INTO AnnBoxMST(ItemNo,AnnType) VALUES(?,1)", itemNo);
    rows.db().execute("INSERT INTO AnnBoxMST(ItemNo,AnnType) VALUES(?,2)", itemNo);
  }
  // Gives one item number per dependent row, sorted. UNION ALL keeps the repeats, so an item
  // seeded by hang() appears six times, and a single row lost or left over changes the text. With
  // no rows at all group_concat gives NULL, which query() prints as "-".
  std::string dependentRows() {
    return query(
        "SELECT group_concat(ItemNo) FROM (SELECT ItemNo FROM CommentMST UNION ALL SELECT ItemNo "
        "FROM KeywordMST UNION ALL SELECT ItemNo FROM CreatorMST UNION ALL SELECT ItemNo FROM "
        "ThumbMST UNION ALL SELECT ItemNo FROM AnnBoxMST ORDER BY 1)");
  }
};

TEST_F(RemovalTest, RemovingAnItemTakesItsRowsAndNothingElse) {
  seedAndOpen([](CatalogueRows& rows) {
    rows.addItem({.itemNo = 1, .title = "a"});
    rows.addItem({.itemNo = 2, .title = "b"});
    hang(rows, 1);
    hang(rows, 2);
  });
  // Filled with 7s beforehand, so the 0 expected below proves that UnregisterItem sets the result
  // itself even when no stack is involved.
  DissolvedStack dissolved{7, 7};
  ASSERT_EQ(db.UnregisterItem(1, dissolved), 0);
  EXPECT_EQ(dissolved.Dissolved, 0);
  EXPECT_EQ(query("SELECT ItemNo FROM ItemMST"), "2");
  // All six rows of item 2 are still there and none of item 1.
  EXPECT_EQ(dependentRows(), "2,2,2,2,2,2");
  EXPECT_TRUE(sound());
  // The same number a second time is a missing item and answers 10.
  EXPECT_EQ(db.UnregisterItem(1, dissolved), 10);
  EXPECT_EQ(db.GetDbLastError().message, "指定されたItemNo(1)が存在しません。: UnregisterItem");
}

// A stack of a given size, its current page and the page to remove, with the state expected
// afterwards.
struct PageRemoval {
  const char* name;
  int pages;
  int curPage;
  int removedPage;
  std::string pagesAfter;  // item numbers in page order
  // Empty when the stack is dissolved, because a query that finds no StackMST row returns an empty
  // text. pagesAfter is "-" in that case, since its group_concat always returns one row, holding
  // NULL.
  std::string curPageAfter;
  int dissolved;
};

class RemovePage : public RemovalTest, public ::testing::WithParamInterface<PageRemoval> {};

TEST_P(RemovePage, ClosesTheGap) {
  const PageRemoval& c = GetParam();
  seedAndOpen([&](CatalogueRows& rows) {
    // Items are numbered from 1 in page order, so page n is item n. That is why removedPage can be
    // passed on as an item number below.
    rows.addStackWithPages(4, 1, c.pages);  // items 1..pages
    // No WHERE is needed, as stack 4 is the only one in this catalogue.
    rows.db().execute("UPDATE StackMST SET CurPageNo = ?", c.curPage);
    // Only the removed page gets dependent rows, so afterwards none may be left at all.
    hang(rows, c.removedPage);
  });
  DissolvedStack dissolved;
  ASSERT_EQ(db.UnregisterItem(c.removedPage, dissolved), 0);
  EXPECT_EQ(dissolved.Dissolved, c.dissolved);
  // The stack number is reported only for a dissolved stack and is 0 otherwise.
  EXPECT_EQ(dissolved.StackNo, c.dissolved ? 4 : 0);
  EXPECT_EQ(pagesOf(4), c.pagesAfter);
  EXPECT_EQ(query("SELECT CurPageNo FROM StackMST"), c.curPageAfter);
  EXPECT_EQ(dependentRows(), "-");
  EXPECT_TRUE(sound());
}

// The current page number follows the page it stood on. With three pages and page 3 current,
// removing page 2 moves item 3 to page 2, and the current page becomes 2. Removing the current
// first page leaves the number at 1, which is now item 2. Removing page 4 behind current page 2
// changes nothing, and a stack left with one page is dissolved.
INSTANTIATE_TEST_SUITE_P(
    Pages, RemovePage,
    ::testing::Values(
        PageRemoval{"MiddleOfThreeCurrentLast", 3, 3, 2, "1,3", "2", 0},
        PageRemoval{"FirstOfThreeCurrentFirst", 3, 1, 1, "2,3", "1", 0},
        PageRemoval{"LastOfFourCurrentSecond", 4, 2, 4, "1,2,3", "2", 0},
        PageRemoval{"OneOfTwoDissolves", 2, 1, 1, "-", "", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemovalTest, DissolvedStackLeavesItsOtherPageSingle) {
  seedAndOpen([](CatalogueRows& rows) { rows.addStackWithPages(4, 1, 2); });
  DissolvedStack dissolved;
  ASSERT_EQ(db.UnregisterItem(2, dissolved), 0);
  // Item 1 stays in the catalogue, but both its stack and page number are cleared. Clearing only
  // one of them would leave a page without a stack or the reverse.
  EXPECT_EQ(query("SELECT ItemNo,StackNo,PageNo FROM ItemMST"), "1,-,-");
  EXPECT_EQ(query("SELECT count(*) FROM StackMST"), "0");
}

TEST_F(RemovalTest, RemovingAStackTakesItsPagesAndTheirRows) {
  seedAndOpen([](CatalogueRows& rows) {
    rows.addStackWithPages(1, 1, 3);
    rows.addStackWithPages(2, 4, 2);
    // Items 1 and 3 are pages of the stack to be removed, and item 4 is a page of the other one.
    // Only the six rows of item 4 may remain.
    for (int no : {1, 3, 4}) hang(rows, no);
  });
  ASSERT_EQ(db.UnregisterStack(1), 0);
  EXPECT_EQ(query("SELECT group_concat(ItemNo) FROM ItemMST"), "4,5");
  EXPECT_EQ(query("SELECT StackNo FROM StackMST"), "2");
  EXPECT_EQ(dependentRows(), "4,4,4,4,4,4");
  EXPECT_TRUE(sound());
}

// A missing stack answers 20, not the 10 of a missing item.
TEST_F(RemovalTest, MissingStackAnswers20AndChangesNothing) {
  seedAndOpen([](CatalogueRows& rows) { rows.addStackWithPages(1, 1, 2); });
  // The full dump covers every table, so a partial change outside the stack tables would show as
  // well.
  const std::string before = dump();
  EXPECT_EQ(db.UnregisterStack(9), 20);
  EXPECT_EQ(db.GetDbLastError().message, "指定されたStackNo(9)が存在しません。: UnregisterStack");
  EXPECT_EQ(dump(), before);
}

TEST_F(RemovalTest, GuardsComeFirst) {
  seedAndOpen([](CatalogueRows& rows) { rows.addStackWithPages(1, 1, 2); });
  DissolvedStack dissolved;
  // Starts a read loop and leaves it unfinished. While it runs, both removals must be refused,
  // though item 1 and stack 1 exist.
  ASSERT_EQ(db.GetFirstStack(), 0);
  EXPECT_EQ(db.UnregisterItem(1, dissolved), 20);
  EXPECT_EQ(db.UnregisterStack(1), 20);
  // The message matters here: UnregisterStack also answers 20 for a missing stack, so the code
  // alone would not tell the two refusals apart.
  EXPECT_EQ(db.GetDbLastError().message, "GetFirst..(),GetNext..()のループ中です。: UnregisterStack");
  // Reopened read-only, the same removal answers 50, and 40 once the folder is closed.
  reopen(true);
  EXPECT_EQ(db.UnregisterItem(1, dissolved), 50);
  EXPECT_EQ(db.GetDbLastError().message, "リードオンリーです。: UnregisterItem");
  ASSERT_EQ(db.CloseFolder(), 0);
  EXPECT_EQ(db.UnregisterStack(1), 40);
  EXPECT_EQ(db.GetDbLastError().message, "DBがオープンされていません。: UnregisterStack");
}

// A document's file in its folder is its title and extension joined by a
// point, and its title alone when it has no extension (never with a point
// at the end: no file of that name would be found). The catalogue's
// ItemTitle keeps the point, so that cutting at the last point gives the
// title back even when the title holds a point of its own.
TEST(DocumentFileName, TitleAndExtensionMakeTheFileNameAndTheStoredTitle) {
  struct Case {
    const char* title;
    const char* ext;
    const char* fileName;
    const char* storedTitle;
  };
  // The second and third cases show why the stored title ends in a point when there is no
  // extension: "a.b." cut at its last point gives "a.b", while a stored "a.b" would give back only
  // "a".
  for (const Case& c : {Case{"memo", "txt", "memo.txt", "memo.txt"}, Case{"memo", "", "memo", "memo."},
                        Case{"a.b", "", "a.b", "a.b."}, Case{"a.b", "c", "a.b.c", "a.b.c"},
                        Case{"見積書", "pdf", "見積書.pdf", "見積書.pdf"}}) {
    // Names the case in the output of a failing check, which the loop would otherwise leave
    // unclear.
    SCOPED_TRACE(std::string(c.title) + " / " + c.ext);
    ItemInfo item;
    item.Title = c.title;
    item.Ext = c.ext;
    // Both forms of FileNameOf, from a record and from its two parts, must give the same name.
    EXPECT_EQ(FileNameOf(item), c.fileName);
    EXPECT_EQ(FileNameOf(c.title, c.ext), c.fileName);
    EXPECT_EQ(CatalogueItemTitleOf(item), c.storedTitle);
    EXPECT_EQ(catalogue::titleOfFileName(c.storedTitle), c.title);
  }
}

}  // namespace
