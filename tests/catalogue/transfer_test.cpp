// Copying and moving entries between catalogues, and duplicating an item
// within one.

#include "catalogue/folder_database.h"
#include "catalogue/catalogue_engine.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cataloguetest::CatalogueRows;
using cataloguetest::ItemRow;

// One item's rows as text: item fields, stack, attributes, boxes, thumbnail.
std::string describeItem(SqliteDatabase& db, int itemNo) {
  // ItemNo and StackNo stay out of the text, so an item and its copy under another number compare
  // equal. Joining NULL with || gives NULL for the whole text in SQLite, hence IFNULL around every
  // part that may be absent. Boxes are read by ID, so a copy that changed their order would
  // differ.
  Statement s(db,
              "SELECT ItemTitle || ',' || ItemExt || ',' || IFNULL(TextExt, '') || ',' || "
              "ImageLevel || ',' || OLELevel || ',' || FullTextLevel || ',' || OfficialDate || "
              "',' || LastModifiedDate || ',' || LastAccessedDate || ',' || SingleItemPosX || ',' "
              "|| SingleItemPosY || ',' || IFNULL(PageNo, '-') "
              "|| ',' || IFNULL((SELECT Comment FROM CommentMST c WHERE c.ItemNo = i.ItemNo), '-') "
              "|| ',' || IFNULL((SELECT Keyword FROM KeywordMST k WHERE k.ItemNo = i.ItemNo), '-') "
              "|| ',' || IFNULL((SELECT Creator FROM CreatorMST r WHERE r.ItemNo = i.ItemNo), '-') "
              "|| ',' || IFNULL((SELECT group_concat(BoxString || '/' || AnnType || '/' || "
              "FontItalic || '/' || FontName, ';') FROM (SELECT * FROM AnnBoxMST b WHERE "
              "b.ItemNo = i.ItemNo ORDER BY ID)), '-') "
              "|| ',' || IFNULL((SELECT hex(ThumbData) || '/' || ThumbSizeX || '/' || "
              "ThumbDateTime FROM ThumbMST t WHERE t.ItemNo = i.ItemNo), '-') "
              "FROM ItemMST i WHERE ItemNo = ?");
  s.bindAll(itemNo);
  return s.step() ? s.textAt(0) : "missing";
}

// Returns the first column of the first row, which need not be a count: one test reads a StackNo
// with it. No row gives -1, which no real count can equal.
int count(SqliteDatabase& db, const std::string& sql) {
  Statement s(db, sql);
  return s.step() ? s.intAt(0) : -1;
}

// The source holds items 4, 9, 11, 12 and 13 and stack 6; the target starts empty. Expected
// numbers such as 14 for the next source item follow from these rows, so changing them changes the
// tests. Both databases are left closed, so a test can add rows or triggers first and choose the
// open mode itself.
class TransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cataloguetest::makeCatalogueFolder(sourceFolder);
    cataloguetest::makeCatalogueFolder(targetFolder);
    CatalogueRows rows(sourceFolder);
    auto& db = rows.db();
    // One transaction around all the inserts; without it SQLite would commit every statement
    // separately.
    db.executeScript("BEGIN;");
    // Single item 4 with everything; single item 9 with nothing; stack 6
    // of pages 11, 12, 13 whose current page is 2.
    rows.addItem(ItemRow{4, "four", "bmp"});
    rows.addItem(ItemRow{9, "nine", "doc"});
    rows.addStack(6, "six", 2);
    for (int page = 1; page <= 3; ++page)
      rows.addItem(ItemRow{10 + page, "six" + std::to_string(page), "tif", 6, page});
    for (int no : {4, 11, 12, 13}) {
      const std::string tag = std::to_string(no);
      // The control characters in the comment and in the font name below must arrive unchanged,
      // since describeItem compares both texts.
      db.execute("INSERT INTO CommentMST(ItemNo, Comment) VALUES(?, ?)", no, "it\x01s " + tag);
      db.execute("INSERT INTO KeywordMST(ItemNo, Keyword) VALUES(?, ?)", no, "k" + tag);
      db.execute("INSERT INTO CreatorMST(ItemNo, Creator) VALUES(?, ?)", no, "c" + tag);
      for (const char* box : {"first", "second"})
        db.execute(
            "INSERT INTO AnnBoxMST(ItemNo, AnnType, FontItalic, FontName, BoxString) "
            "VALUES(?, 2, 1, 'F\x02', ?)",
            no, box + tag);
      // The zero byte inside the blob shows up a copy that treats it as text ending there. The
      // last byte is the item number, so item 13 has 01 02 00 0D, the value on which the
      // failing-copy test sets its trigger.
      db.execute(
          "INSERT INTO ThumbMST(ItemNo, ThumbDateTime, ThumbSizeX, ThumbSizeY, ThumbData) "
          "VALUES(?, '2026-12-10 09:08:07', 77, 99, ?)",
          no, DbBytes{1, 2, 0, static_cast<std::uint8_t>(no)});
    }
    db.executeScript("COMMIT;");
  }
  // The second argument is the read-only flag: false opens for changes, true leads to the refusals
  // with code 50.
  void openBoth() {
    ASSERT_EQ(source.OpenFolder(sourceFolder, false), 0);
    ASSERT_EQ(target.OpenFolder(targetFolder, false), 0);
  }

  // Members are initialised in this order, and the two folder names are built from temp, so it has
  // to come first. The databases come last and are therefore destroyed before the temporary
  // folder.
  testsupport::TempDir temp;
  std::string sourceFolder = temp.file("source");
  std::string targetFolder = temp.file("target");
  FolderDatabase source, target;
};

TEST_F(TransferTest, AStackCopiedIntoAnEmptyCatalogueGetsNumberOneAndItsPages) {
  openBoth();
  EntryRef made;
  // The first argument selects the kind: 1 means the number is a stack's, 0 means it is an item's.
  ASSERT_EQ(source.DupTo(1, 6, target, made), 0) << source.GetDbLastError().message;
  EXPECT_EQ(made.Kind, EntryRef::kStack);
  EXPECT_EQ(made.No, 1);
  auto& to = CatalogueEngine(target);
  EXPECT_EQ(count(to, "SELECT count(*) FROM StackMST WHERE StackNo = 1 AND StackTitle = 'six' "
                      "AND CurPageNo = 2"),
            1);
  for (int page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(count(to, "SELECT StackNo FROM ItemMST WHERE ItemNo = " + std::to_string(page)), 1);
    // Page 1 is compared with item 11, page 2 with 12 and page 3 with 13. PageNo is part of the
    // text, so the order of the pages is checked too.
    EXPECT_EQ(describeItem(to, page), describeItem(CatalogueEngine(source), 10 + page));
  }
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(target));
  // The source keeps its stack.
  EXPECT_EQ(count(CatalogueEngine(source), "SELECT count(*) FROM ItemMST WHERE StackNo = 6"), 3);
}

TEST_F(TransferTest, ItemsTakeTheNextNumbersAndOnlyTheRowsTheyHave) {
  {
    // The inner block ends the life of rows before openBoth opens the same folder.
    CatalogueRows rows(targetFolder);
    rows.addItem(ItemRow{7, "existing"});
    rows.addStack(3, "three", 1);
    rows.addItem(ItemRow{8, "p1", "bmp", 3, 1});
    rows.addItem(ItemRow{20, "p2", "bmp", 3, 2});
  }
  openBoth();
  EntryRef made;
  ASSERT_EQ(source.DupTo(0, 4, target, made), 0);
  EXPECT_EQ(made.Kind, EntryRef::kItem);
  // New numbers follow the highest one in use: the target holds items 7, 8 and 20, so the copy
  // becomes 21 and the gaps stay unused. Item 9 then becomes 22, the stack becomes 4 after stack
  // 3, and its pages start at 23.
  EXPECT_EQ(made.No, 21);
  EXPECT_EQ(describeItem(CatalogueEngine(target), 21), describeItem(CatalogueEngine(source), 4));
  EXPECT_EQ(count(CatalogueEngine(target), "SELECT count(*) FROM ItemMST WHERE ItemNo = 21 AND StackNo IS NULL"), 1);

  ASSERT_EQ(source.DupTo(0, 9, target, made), 0);
  EXPECT_EQ(made.No, 22);
  EXPECT_EQ(describeItem(CatalogueEngine(target), 22), describeItem(CatalogueEngine(source), 9));
  // describeItem writes '-' both for a missing row and for a NULL value, so equal texts do not
  // prove that no row was made. Counting does.
  for (const char* table : {"CommentMST", "KeywordMST", "CreatorMST", "AnnBoxMST", "ThumbMST"})
    EXPECT_EQ(count(CatalogueEngine(target), std::string("SELECT count(*) FROM ") + table + " WHERE ItemNo = 22"), 0)
        << table;

  ASSERT_EQ(source.DupTo(1, 6, target, made), 0);
  EXPECT_EQ(made.No, 4);
  EXPECT_EQ(count(CatalogueEngine(target), "SELECT min(ItemNo) FROM ItemMST WHERE StackNo = 4"), 23);
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(target));
}

TEST_F(TransferTest, RefusalsChangeNothing) {
  // The values 9, 9 are a marker: made.Kind must still be 9 after all the refusals.
  EntryRef made{9, 9};
  // Neither database is open here, and the error speaks of the source, so the source is checked
  // before the target.
  EXPECT_EQ(source.DupTo(0, 4, target, made), 40);
  EXPECT_EQ(source.GetDbLastError().message, "DBがオープンされていません。: DupTo");
  ASSERT_EQ(source.OpenFolder(sourceFolder, false), 0);
  EXPECT_EQ(source.DupTo(0, 4, source, made), 20);
  EXPECT_EQ(source.GetDbLastError().message, "同一Folderが指定されました。: DupTo");
  EXPECT_EQ(source.DupTo(0, 4, target, made), 20);
  EXPECT_EQ(source.GetDbLastError().message, "移動先のDBがオープンされていません。: DupTo");
  ASSERT_EQ(target.OpenFolder(targetFolder, true), 0);
  EXPECT_EQ(source.DupTo(0, 4, target, made), 50);
  EXPECT_EQ(source.GetDbLastError().message, "移動先がリードオンリーです。: DupTo");
  // The target is reopened for changes because its own guards come before the search for the
  // entry; while it is read-only, a missing number would be answered with 50 instead of 10.
  ASSERT_EQ(target.CloseFolder(), 0);
  ASSERT_EQ(target.OpenFolder(targetFolder, false), 0);

  EXPECT_EQ(source.DupTo(0, 99, target, made), 10);
  EXPECT_EQ(source.GetDbLastError().message, "指定されたItemNo(99)が存在しません。: MoveTo");
  EXPECT_EQ(source.DupTo(1, 98, target, made), 10);
  EXPECT_EQ(source.GetDbLastError().message, "指定されたStackNo(98)が存在しません。: MoveTo");
  EXPECT_EQ(made.Kind, 9);
  EXPECT_EQ(count(CatalogueEngine(target), "SELECT count(*) FROM ItemMST"), 0);
}

TEST_F(TransferTest, AFailedCopyLeavesTheTargetAsItWas) {
  {
    // Only the thumbnail of item 13, the last page, matches the trigger, so the refusal strikes
    // one page of a stack of three. Zero rows in every table afterwards means that whatever the
    // copy had already written was undone.
    CatalogueRows rows(targetFolder);
    rows.db().executeScript(
        "CREATE TRIGGER refuse BEFORE INSERT ON ThumbMST WHEN hex(NEW.ThumbData) = '0102000D' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  }
  openBoth();
  EntryRef made;
  EXPECT_EQ(source.DupTo(1, 6, target, made), 120);
  EXPECT_EQ(source.GetDbLastError().message, "DAOエラーです。: DupTo");
  for (const char* table : {"StackMST", "ItemMST", "CommentMST", "AnnBoxMST", "ThumbMST"})
    EXPECT_EQ(count(CatalogueEngine(target), std::string("SELECT count(*) FROM ") + table), 0) << table;
}

TEST_F(TransferTest, DupToThisItemMakesASingleItemOfAPage) {
  ASSERT_EQ(source.OpenFolder(sourceFolder, false), 0);
  int newNo = 0;
  ASSERT_EQ(source.DupToThisItem(12, "copy of six2", "tif", newNo), 0)
      << source.GetDbLastError().message;
  // The highest item number in the source is 13, so the duplicate gets 14.
  EXPECT_EQ(newNo, 14);
  auto& db = CatalogueEngine(source);
  std::string expected = describeItem(db, 12);
  expected.replace(0, std::string("six2.tif").size(), "copy of six2.tif");
  // The search includes the start of the comment, "it", because ",2," alone could match an earlier
  // field. Only the two characters ",2" are replaced, giving the '-' that describeItem writes for
  // a NULL PageNo.
  expected.replace(expected.find(",2,it"), 2, ",-");  // no page number
  EXPECT_EQ(describeItem(db, 14), expected);
  EXPECT_EQ(count(db, "SELECT count(*) FROM ItemMST WHERE ItemNo = 14 AND StackNo IS NULL"), 1);
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(source));

  EXPECT_EQ(source.DupToThisItem(99, "x", "bmp", newNo), 10);
  EXPECT_EQ(source.GetDbLastError().message, "指定されたItemNoが存在しません。: DupToThisItem");
  // Five items from the fixture and the one duplicate; the refused call added none.
  EXPECT_EQ(count(db, "SELECT count(*) FROM ItemMST"), 6);
}

// Item 4 exists throughout, so each refusal comes from the state of the database and not from the
// number.
TEST_F(TransferTest, DupToThisItemHasTheGuardsOfTheOtherChanges) {
  int newNo = 0;
  EXPECT_EQ(source.DupToThisItem(4, "x", "bmp", newNo), 40);
  EXPECT_EQ(source.GetDbLastError().message, "DBがオープンされていません。: DupToThisItem");
  ASSERT_EQ(source.OpenFolder(sourceFolder, true), 0);
  EXPECT_EQ(source.DupToThisItem(4, "x", "bmp", newNo), 50);
  EXPECT_EQ(source.GetDbLastError().message, "リードオンリーです。: DupToThisItem");
  ASSERT_EQ(source.CloseFolder(), 0);
  ASSERT_EQ(source.OpenFolder(sourceFolder, false), 0);
  // GetFirstSingleItem starts a loop, and changes are refused with 20 until PostSingleItem ends
  // it.
  ASSERT_EQ(source.GetFirstSingleItem(), 0);
  EXPECT_EQ(source.DupToThisItem(4, "x", "bmp", newNo), 20);
  EXPECT_EQ(source.GetDbLastError().message, "GetFirst..(),GetNext..()のループ中です。: DupToThisItem");
  ASSERT_EQ(source.PostSingleItem(), 0);
  EXPECT_EQ(count(CatalogueEngine(source), "SELECT count(*) FROM ItemMST"), 5);
}

TEST_F(TransferTest, MoveToRemovesTheEntryOnlyAfterTheCopy) {
  openBoth();
  EntryRef made;
  ASSERT_EQ(source.MoveTo(1, 6, target, made), 0) << source.GetDbLastError().message;
  // The pages were the only items above 10. Their annotation boxes must go with them, or rows
  // would remain that belong to no item.
  EXPECT_EQ(count(CatalogueEngine(source), "SELECT count(*) FROM ItemMST WHERE ItemNo > 10"), 0);
  EXPECT_EQ(count(CatalogueEngine(source), "SELECT count(*) FROM StackMST"), 0);
  EXPECT_EQ(count(CatalogueEngine(source), "SELECT count(*) FROM AnnBoxMST WHERE ItemNo > 10"), 0);
  EXPECT_EQ(count(CatalogueEngine(target), "SELECT count(*) FROM ItemMST WHERE StackNo = 1"), 3);
  ASSERT_EQ(source.MoveTo(0, 4, target, made), 0);
  // The three pages moved before took 1 to 3 in the target. In the source only item 9 is left, and
  // the target now has four items.
  EXPECT_EQ(made.No, 4);
  EXPECT_EQ(count(CatalogueEngine(source), "SELECT count(*) FROM ItemMST"), 1);
  EXPECT_EQ(count(CatalogueEngine(target), "SELECT count(*) FROM ItemMST"), 4);
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(source));
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(target));

  // A failed copy: nothing moves, and the text says where.
  EXPECT_EQ(source.MoveTo(0, 4, target, made), 10);
  // The same kind of failure through DupTo ends in a single MoveTo; here the name of the calling
  // method is added once more.
  EXPECT_EQ(source.GetDbLastError().message, "指定されたItemNo(4)が存在しません。: MoveTo:MoveTo");
}

// A page moves out as a single item; the stack it leaves closes the gap,
// and a stack left with one page is dissolved.
TEST_F(TransferTest, MovingAPageKeepsTheStackItLeavesWhole) {
  openBoth();
  // Lists the pages of stack 6 as item@page in page order. group_concat over no rows still yields
  // one row, holding NULL, so step() alone cannot tell that the stack is empty.
  auto pages = [&] {
    Statement s(CatalogueEngine(source),
                "SELECT group_concat(ItemNo || '@' || PageNo) FROM (SELECT ItemNo, PageNo FROM ItemMST "
                "WHERE StackNo = 6 ORDER BY PageNo)");
    return s.step() && !s.isNull(0) ? s.textAt(0) : std::string("none");
  };
  EntryRef made;
  ASSERT_EQ(source.MoveTo(0, 11, target, made), 0) << source.GetDbLastError().message;
  EXPECT_EQ(made.Kind, EntryRef::kItem);
  // Item 11 was page 1, so items 12 and 13 each move up by one page number.
  EXPECT_EQ(pages(), "12@1,13@2");
  EXPECT_EQ(count(CatalogueEngine(target), "SELECT count(*) FROM ItemMST WHERE StackNo IS NULL"), 1);
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(source));
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(target));

  ASSERT_EQ(source.MoveTo(0, 13, target, made), 0) << source.GetDbLastError().message;
  EXPECT_EQ(pages(), "none");
  // With item 13 gone, only item 12 would be left in the stack. It stays in the catalogue as a
  // single item with no StackNo.
  EXPECT_EQ(count(CatalogueEngine(source), "SELECT count(*) FROM ItemMST WHERE ItemNo = 12 AND StackNo IS NULL"), 1);
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(source));
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(target));
}

TEST_F(TransferTest, MoveToReportsAFailedRemovalAndKeepsBothCopies) {
  {
    // The trigger blocks deletion in the source only, so the copy succeeds and the removal fails.
    // The call reports 120, yet the entry is then in both catalogues: the copy is not taken back.
    CatalogueRows rows(sourceFolder);
    rows.db().executeScript(
        "CREATE TRIGGER refuse BEFORE DELETE ON ItemMST BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  }
  openBoth();
  EntryRef made;
  EXPECT_EQ(source.MoveTo(0, 4, target, made), 120);
  EXPECT_EQ(count(CatalogueEngine(source), "SELECT count(*) FROM ItemMST WHERE ItemNo = 4"), 1);
  EXPECT_EQ(describeItem(CatalogueEngine(target), 1), describeItem(CatalogueEngine(source), 4));
}

TEST_F(TransferTest, MoveToRefusesAReadOnlyOrLoopingSource) {
  // The target is open for changes from the start, so the first refusals can only come from the
  // source.
  ASSERT_EQ(target.OpenFolder(targetFolder, false), 0);
  EntryRef made;
  EXPECT_EQ(source.MoveTo(0, 4, target, made), 40);
  EXPECT_EQ(source.GetDbLastError().message, "DBがオープンされていません。: MoveTo");
  ASSERT_EQ(source.OpenFolder(sourceFolder, true), 0);
  EXPECT_EQ(source.MoveTo(0, 4, target, made), 50);
  EXPECT_EQ(source.GetDbLastError().message, "リードオンリーです。: MoveTo");
  // A read-only source may still be copied from.
  EXPECT_EQ(source.DupTo(0, 4, target, made), 0);
  ASSERT_EQ(source.CloseFolder(), 0);
  ASSERT_EQ(source.OpenFolder(sourceFolder, false), 0);
  // A loop over stacks blocks the move of a single item as well.
  ASSERT_EQ(source.GetFirstStack(), 0);
  EXPECT_EQ(source.MoveTo(0, 4, target, made), 20);
  ASSERT_EQ(source.PostStack(), 0);
  ASSERT_EQ(target.GetFirstSingleItem(), 0);
  EXPECT_EQ(source.DupTo(0, 4, target, made), 20);
  EXPECT_EQ(source.GetDbLastError().message, "移動先がGetFirst..(),GetNext..()のループ中です。: DupTo");
  // The one item is the copy made from the read-only source; none of the refused calls added a
  // row.
  EXPECT_EQ(count(CatalogueEngine(target), "SELECT count(*) FROM ItemMST"), 1);
}

}  // namespace
