// A failure in the middle of a changing operation leaves the catalogue file
// byte for byte as it was, and the operation succeeds once the cause is gone.
// The failure is a temporary trigger of the test's own connection that
// aborts one statement late in the operation.

#include "catalogue/catalogue_engine.h"
#include "tests/catalogue/catalogue_ops_fixture.h"

#include <functional>

using namespace cataloguetest;

namespace {

// A changing operation together with the statement in it that is made to fail.
struct Injection {
  const char* name;
  const char* trigger;  // "BEFORE ... ON table [WHEN ...]"
  // Takes the database as a parameter because the cases are built before a fixture exists. Each
  // test calls it twice, once failing and once succeeding, so it must build its arguments afresh.
  std::function<int(FolderDatabase&)> operation;
};

class InjectedFailure : public CatalogueOpsTest, public ::testing::WithParamInterface<Injection> {
 protected:
  void SetUp() override {
    // The base class creates the folder that seedAndOpen() writes to, so it has to run first.
    CatalogueOpsTest::SetUp();
    seedAndOpen([](CatalogueRows& rows) {
      rows.addStackWithPages(1, 1, 3);  // items 1..3, current page 3
      rows.db().execute("UPDATE StackMST SET CurPageNo = 3 WHERE StackNo = 1");
      rows.addStackWithPages(2, 4, 2);  // items 4, 5
      rows.addItem({.itemNo = 6, .title = "six"});
      rows.addItem({.itemNo = 7, .title = "seven"});
      // Gives dependent rows to one page of each stack and to one single item, so that the
      // rollback has more than the item and stack tables to restore.
      for (int no : {1, 4, 6}) {
        rows.db().execute("INSERT INTO CommentMST(ItemNo,Comment) VALUES(?,'c')", no);
        rows.db().execute("INSERT INTO ThumbMST(ItemNo,ThumbSizeX,ThumbSizeY,ThumbData) "
                          "VALUES(?,10,10,x'00ff00')",
                          no);
        rows.db().execute("INSERT INTO AnnBoxMST(ItemNo,AnnType) VALUES(?,1)", no);
      }
      // A row already in the sort table has to be there again after a failed SortFirst, as the
      // dumps are compared across all tables.
      rows.db().execute("INSERT INTO SortTRN(ItemNo,Title) VALUES(99,'left over')");
    });
  }
};

TEST_P(InjectedFailure, RollsEverythingBack) {
  ASSERT_EQ(db.CloseFolder(), 0);
  // The bytes are read while the folder is closed, both here and at the end, so the two readings
  // compare the file in the same state.
  const std::string fileBefore = testsupport::readFile(FolderDatabase::CataloguePath(folder));
  // Two empty texts would compare equal and prove nothing.
  ASSERT_FALSE(fileBefore.empty());
  ASSERT_EQ(db.OpenFolder(folder, false), 0);
  const std::string before = dump();

  // A temporary trigger belongs to the connection and is not written to the catalogue file, so it
  // has to be created after the reopening. RAISE(ABORT) takes back only the statement that fired
  // it and leaves the transaction open; undoing the earlier statements is up to the operation
  // itself.
  CatalogueEngine(db).executeScript(std::string("CREATE TEMP TRIGGER injected ") + GetParam().trigger +
                            " BEGIN SELECT RAISE(ABORT, 'injected failure'); END;");
  EXPECT_EQ(GetParam().operation(db), 120);
  // rfind with position 0 tests for a prefix. The text of the trigger arrives in the description,
  // which proves that the injected failure was hit and not some other error.
  EXPECT_EQ(db.GetDbLastError().message.rfind("DAOエラー", 0), 0u) << db.GetDbLastError().message;
  EXPECT_EQ(db.GetDbLastError().description, "injected failure");
  EXPECT_EQ(dump(), before);

  CatalogueEngine(db).executeScript("DROP TRIGGER temp.injected;");
  ASSERT_EQ(db.CloseFolder(), 0);
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both binary files on a mismatch.
  EXPECT_TRUE(testsupport::readFile(FolderDatabase::CataloguePath(folder)) == fileBefore)
      << "the catalogue file changed";

  ASSERT_EQ(db.OpenFolder(folder, false), 0);
  // The same call now succeeds and changes the dump. This rules out an operation that passed the
  // first half only because it had nothing to do.
  EXPECT_EQ(GetParam().operation(db), 0) << db.GetDbLastError().message;
  EXPECT_NE(dump(), before);
  EXPECT_TRUE(sound());
}

// Inside a transaction of the caller's, a failing operation undoes only its
// own changes: what the caller did before it stays, and the batch commits.
TEST_P(InjectedFailure, InsideACallersTransactionOnlyItselfIsUndone) {
  const std::string before = dump();
  ASSERT_EQ(db.BeginTransaction(), 0);
  // Item 7 is removed by none of the operations, so its creator row can still be read at the end
  // of every case.
  ASSERT_EQ(db.SetCreator(7, "set by the caller"), 0) << db.GetDbLastError().message;
  const std::string withCallersChange = dump();

  CatalogueEngine(db).executeScript(std::string("CREATE TEMP TRIGGER injected ") + GetParam().trigger +
                            " BEGIN SELECT RAISE(ABORT, 'injected failure'); END;");
  EXPECT_EQ(GetParam().operation(db), 120);
  // Compared with the state after the caller's change, not with "before": rolling back the whole
  // transaction would lose the creator and fail here.
  EXPECT_EQ(dump(), withCallersChange);
  // The caller's transaction must still be open, or the repeated operation and the commit below
  // would not belong to it.
  EXPECT_EQ(db.TransactionDepth(), 1);
  CatalogueEngine(db).executeScript("DROP TRIGGER temp.injected;");
  EXPECT_EQ(GetParam().operation(db), 0) << db.GetDbLastError().message;
  ASSERT_EQ(db.CommitTransaction(), 0) << db.GetDbLastError().message;

  // Reading through a new connection shows that the commit reached the file.
  reopen();
  EXPECT_EQ(query("SELECT Creator FROM CreatorMST WHERE ItemNo = 7"), "set by the caller");
  EXPECT_NE(dump(), withCallersChange) << "the repeated operation was kept";
  EXPECT_NE(dump(), before);
  EXPECT_TRUE(sound());
}

// itemNo is 0 for a record still to be registered, and the number of an existing item for an
// update.
ItemInfo record(int itemNo, const char* title) {
  ItemInfo info;
  info.ItemNo = itemNo;
  info.Title = title;
  info.Ext = "bmp";
  info.LastAccessedDate = 20300101;
  return info;
}

INSTANTIATE_TEST_SUITE_P(
    Operations, InjectedFailure,
    ::testing::Values(
        Injection{"RegisterItem", "BEFORE INSERT ON ItemMST",
                  [](FolderDatabase& db) {
                    ItemInfo info = record(0, "new");
                    return db.RegisterItem(info);
                  }},
        Injection{"UnregisterItemDissolvingItsStack", "BEFORE DELETE ON ItemMST",
                  [](FolderDatabase& db) {
                    DissolvedStack dissolved;
                    // Item 4 is one of only two pages in stack 2, so its removal also dissolves
                    // the stack.
                    return db.UnregisterItem(4, dissolved);
                  }},
        Injection{"UnregisterItemClosingTheGap", "BEFORE DELETE ON ItemMST",
                  [](FolderDatabase& db) {
                    DissolvedStack dissolved;
                    // Item 2 is the middle page of three, so the stack stays and the page behind
                    // it has to move up.
                    return db.UnregisterItem(2, dissolved);
                  }},
        Injection{"UnregisterStack", "BEFORE DELETE ON StackMST",
                  [](FolderDatabase& db) { return db.UnregisterStack(1); }},
        Injection{"UnstackAll", "BEFORE DELETE ON StackMST",
                  [](FolderDatabase& db) { return db.UnstackAll(1); }},
        Injection{"Unstack1", "BEFORE UPDATE ON StackMST",
                  [](FolderDatabase& db) {
                    DissolvedStack dissolved;
                    // Stack 1 stands on page 3 and keeps two pages after losing it. Its row is
                    // therefore updated rather than deleted, which is what the trigger waits for.
                    return db.Unstack1(1, dissolved);
                  }},
        Injection{"MergeN", "BEFORE INSERT ON StackMST",
                  [](FolderDatabase& db) {
                    StackInfo info;
                    info.Title = "merged";
                    // Mixes single items with a stack, so the undoing has to restore a stack that
                    // was merged as well as two single items.
                    const MergeElement elements[] = {{0, 6}, {MergeElement::kStack, 1}, {0, 7}};
                    return db.MergeN(info, elements);
                  }},
        Injection{"ReorderAll", "BEFORE UPDATE ON ItemMST WHEN OLD.PageNo < 0",
                  [](FolderDatabase& db) {
                    // The trigger fires only on a row whose page number is already negative.
                    // ReorderAll gives pages such numbers on the way to the new order, so the
                    // failure comes when part of the renumbering is done.
                    const std::int32_t order[] = {3, 1, 2};
                    return db.ReorderAll(1, order);
                  }},
        Injection{"SetComment", "BEFORE INSERT ON CommentMST",
                  [](FolderDatabase& db) { return db.SetComment(6, "replaced"); }},
        Injection{"SetItemInfos", "BEFORE UPDATE ON ItemMST WHEN OLD.ItemNo = 1",
                  [](FolderDatabase& db) {
                    // The trigger aborts on item 1, which stands last. With the records taken in
                    // order, items 6 and 7 are already changed by then and must be restored too.
                    const ItemInfo infos[] = {record(6, "a"), record(7, "b"), record(1, "c")};
                    return db.SetItemInfos(infos, 0x201);
                  }},
        Injection{"SetStackInfos", "BEFORE UPDATE ON StackMST WHEN OLD.StackNo = 2",
                  [](FolderDatabase& db) {
                    StackInfo infos[2];
                    infos[0].StackNo = 1;
                    infos[1].StackNo = 2;
                    // Both stacks get the same title, and the repeated call still has to return 0.
                    infos[0].Title = infos[1].Title = "renamed";
                    return db.SetStackInfos(infos, 0x400);
                  }},
        Injection{"SortFirst", "BEFORE INSERT ON SortTRN WHEN NEW.ItemNo IS NOT NULL",
                  [](FolderDatabase& db) { return db.SortFirst(0x100); }},
        Injection{"SetThumbInfo", "BEFORE INSERT ON ThumbMST",
                  [](FolderDatabase& db) {
                    ThumbInfo thumb;
                    // Item 7 has no thumbnail in the seed, so this adds a row where the other
                    // items would have one replaced.
                    thumb.ItemNo = 7;
                    thumb.ThumbData = {1, 2, 3};
                    return db.SetThumbInfo(thumb);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
