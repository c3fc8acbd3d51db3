// The duplicate work run alone on a real folder catalogue, without a view
// or a document: copies of items and of stacks, their titles, places and
// files, and what a cancel or a failure leaves.

#include "browser/document_duplicate.h"

#include "tests/browser/document_work_fixture.h"

namespace {

namespace fs = std::filesystem;
using cataloguetest::CatalogueRows;
using documentwork::RecordingProgress;

// The folder: stack 1 "stack1" of three pages (items 1-3, s1p1.bmp ...,
// at 100, 50), the single item memo.bmp (4, at 30, 40) with its text
// memo.bmp.TXT.
class DuplicateWork : public ::testing::Test {
 protected:
  // The rows are written through a CatalogueRows that ends with its block, before OpenFolder opens
  // the same folder. The files must exist as well, since the duplicate work copies both the
  // catalogue row and the file on disk.
  void SetUp() override {
    ASSERT_TRUE(platform::ensureProgramFolder());
    folder = platform::joinPath(dir.path(), "書類");
    cataloguetest::makeCatalogueFolder(folder);
    {
      CatalogueRows rows(folder);
      rows.addStackWithPages(1, 1, 3);
      rows.addItem({.itemNo = 4, .title = "memo", .ext = "bmp"});
      // The current page is the last of the three, so a copy that stops after two pages cannot
      // simply take the number over.
      rows.db().execute("UPDATE StackMST SET StackPosX = 100, StackPosY = 50, CurPageNo = 3 WHERE StackNo = 1");
      rows.db().execute("UPDATE ItemMST SET TextExt = 'TXT', SingleItemPosX = 30, SingleItemPosY = 40 "
                        "WHERE ItemNo = 4");
    }
    // Each file holds its own name as its content, so a test can tell from the bytes which source
    // a copy was made from.
    for (const char* name : {"s1p1.bmp", "s1p2.bmp", "s1p3.bmp", "memo.bmp", "memo.bmp.TXT"})
      ASSERT_TRUE(testsupport::writeFile(file(name), name));
    ASSERT_EQ(db.OpenFolder(folder, false), 0);
  }
  void TearDown() override { db.CloseFolder(); }
  std::string file(const std::string& name) const { return platform::joinPath(folder, name); }
  std::string withSlash() const { return platform::withTrailingSlash(folder); }
  StackInfo stack(int stackNo) {
    StackInfo info;
    EXPECT_EQ(db.GetStackInfo(stackNo, info), 0);
    return info;
  }
  // Pages of stacks count one by one here, so the folder starts at 4: three pages and the memo.
  int itemCount() {
    int total = 0;
    EXPECT_EQ(db.GetTotalItemCount(total), 0);
    return total;
  }

  testsupport::TempDir dir;
  std::string folder;
  FolderDatabase db;
  platform::RecordingUserInteraction boxes;
};

// One way of placing the copy, with the place expected for a source standing at 30, 40.
struct PlacementCase {
  const char* name;
  int placement;
  int x, y;  // the copy's place
};

class ItemCopy : public DuplicateWork, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(ItemCopy, CopiesRowFileAndTextBesideTheSource) {
  ItemInfo source, copy;
  ASSERT_EQ(db.GetItemInfo(4, source), 0);
  // The source's place is handed over as 30, 40 beside the record, and the placement turns it into
  // the copy's place.
  ASSERT_EQ(duplicate::CopyItem(db, withSlash(), source, 30, 40, GetParam().placement, copy), 0);
  EXPECT_EQ(copy.Title, "memoのコピー");
  EXPECT_EQ(testsupport::readFile(file("memoのコピー.bmp")), "memo.bmp");
  EXPECT_EQ(testsupport::readFile(file("memoのコピー.bmp.TXT")), "memo.bmp.TXT");
  ItemInfo stored;
  // The row is read again from the catalogue, so the checks below see what was stored and not only
  // what CopyItem filled in.
  ASSERT_EQ(db.GetItemInfo(copy.ItemNo, stored), 0);
  EXPECT_EQ(stored.Title, copy.Title);
  EXPECT_EQ(stored.SingleItemPosX, GetParam().x);
  EXPECT_EQ(stored.SingleItemPosY, GetParam().y);
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(db));
}

// Unplaced stores 0, 0. Beside moves one to the right only, 30 to 31, with y still 40. Offset adds
// 20 both ways, giving 50, 60.
INSTANTIATE_TEST_SUITE_P(
    Placements, ItemCopy,
    ::testing::Values(PlacementCase{"Unplaced", duplicate::kPlaceUnplaced, 0, 0},
                      PlacementCase{"BesideInAnArrangedBoard", duplicate::kPlaceBesideAuto, 31, 40},
                      PlacementCase{"OffsetDownAndRight", duplicate::kPlaceOffset, 50, 60}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DuplicateWork, AnItemCopyWhoseFileCannotBeCopiedLeavesNoRow) {
  // The row still says TXT while the text file is gone, so the copy of memo.bmp succeeds and the
  // copy of its text then fails.
  ASSERT_TRUE(fs::remove(file("memo.bmp.TXT")));
  ItemInfo source, copy;
  ASSERT_EQ(db.GetItemInfo(4, source), 0);
  const int before = itemCount();
  EXPECT_EQ(duplicate::CopyItem(db, withSlash(), source, 30, 40, duplicate::kPlaceOffset, copy), 1);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"複製に失敗しました。"});
  EXPECT_EQ(itemCount(), before);
  EXPECT_FALSE(fs::exists(file("memoのコピー.bmp"))) << "the file copied first goes again";
}

TEST_F(DuplicateWork, RoomForCopiesCountsTheFolderLimit) {
  // The folder holds 4 items: 4 + 3 = 7 just fits the limit of 7, while 4 + 4 = 8 goes over it and
  // brings up the box.
  EXPECT_TRUE(duplicate::RoomForCopies(db, withSlash(), 3, 7));
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_FALSE(duplicate::RoomForCopies(db, withSlash(), 4, 7));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"データの登録は、各フォルダ 7 件までです"});
}

// One run of the stack copy: what is changed before it, how it ends, and which copies it leaves.
// An empty string or a zero means that step is left out.
struct StackCase {
  const char* name;
  int cancelAt;           // the pump that cancels (0 none)
  std::string missing;    // a page file removed first
  std::string taken;      // a stack title taken first
  std::string longTitle;  // the stack's title replaced first
  bool stacked, failed, cancelled;
  std::vector<std::string> copies;  // the copied pages' titles
  std::string title;                // the new stack's, when stacked
  std::string message;              // the last box shown ("" none)
};

// Lets GoogleTest print a failing case by its name instead of by its raw bytes.
std::ostream& operator<<(std::ostream& out, const StackCase& c) { return out << c.name; }

class StackCopy : public DuplicateWork, public ::testing::WithParamInterface<StackCase> {};

TEST_P(StackCopy, CopiesThePagesAndStacksThemAgain) {
  const StackCase& c = GetParam();
  if (!c.missing.empty()) {
    ASSERT_TRUE(fs::remove(file(c.missing)));
  }
  if (!c.taken.empty()) {
    // The folder is closed while the extra stack is written straight into its catalogue, then
    // opened again so that db reads the new rows.
    db.CloseFolder();
    {
      CatalogueRows rows(folder);
      // Stack 2 takes items 5 and 6, clear of the items 1 to 4 already there. Its title is then
      // set to the one the copy would want first.
      rows.addStackWithPages(2, 5, 2);
      rows.db().execute("UPDATE StackMST SET StackTitle = ? WHERE StackNo = 2", c.taken);
    }
    ASSERT_EQ(db.OpenFolder(folder, false), 0);
  }
  StackInfo source = stack(1);
  // Only the record handed to the copy gets the long title; the stored row of stack 1 keeps its
  // own.
  if (!c.longTitle.empty()) source.Title = c.longTitle;
  // Counted after the extra stack is added, so its two pages are not mistaken for copies.
  const int before = itemCount();
  RecordingProgress progress(c.cancelAt);

  const duplicate::StackCopy made =
      duplicate::CopyStackPages(db, withSlash(), source, duplicate::kPlaceOffset, &progress);

  EXPECT_EQ(made.stacked, c.stacked);
  EXPECT_EQ(made.failed, c.failed);
  EXPECT_EQ(made.cancelled, c.cancelled);
  std::vector<std::string> titles;
  for (const ItemInfo& copy : made.copies) {
    titles.push_back(copy.Title);
    EXPECT_TRUE(fs::exists(file(copy.Title + "." + copy.Ext))) << copy.Title;
  }
  EXPECT_EQ(titles, c.copies);
  // Holds for runs cut short too: a cancel with two pages copied must leave 4 + 2 = 6 items.
  EXPECT_EQ(itemCount(), before + static_cast<int>(c.copies.size())) << "no row without its file";
  // The new stack's record is looked at only when stacking succeeded; otherwise there is no stack
  // number to look up.
  if (c.stacked) {
    const StackInfo stored = stack(made.record.StackNo);
    EXPECT_EQ(stored.Title, c.title);
    EXPECT_EQ(stored.PageCount, static_cast<int>(c.copies.size()));
    // Three copies keep page 3. With two copies min(3, 2) gives page 2, so the current page stays
    // within the stack.
    EXPECT_EQ(stored.CurPageNo, std::min(3, stored.PageCount)) << "the source's page, or the last copied";
    // The offset placement adds 20 to the source's 100, 50.
    EXPECT_EQ(stored.StackPosX, 120);
    EXPECT_EQ(stored.StackPosY, 70);
  }
  if (c.message.empty()) {
    EXPECT_TRUE(boxes.shown().empty());
  } else {
    // The last box: a title too long for the suffix gets the catalogue's
    // own complaint about it first.
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.shown().back().text, c.message);
  }
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(db));
}

// Also expected where the stacking itself fails, because by then all three pages have been copied.
const std::vector<std::string> kThreeCopies = {"s1p1のコピー", "s1p2のコピー", "s1p3のコピー"};

// A cancel and a failure are told apart, and both keep the pages finished before them. One copied
// page alone is not made into a stack. The 195 letters leave too little room for the copy suffix,
// which shows only at the stacking, so the three copies stay as single items.
INSTANTIATE_TEST_SUITE_P(
    Stacks, StackCopy,
    ::testing::Values(
        StackCase{"ThreePagesUnderTheFirstFreeCopyTitle", 0, "", "", "", true, false, false, kThreeCopies,
                  "stack1のコピー", ""},
        StackCase{"ATakenCopyTitleGivesTheNext", 0, "", "stack1のコピー", "", true, false, false, kThreeCopies,
                  "stack1のコピーその2", ""},
        StackCase{"ACancelBeforeTheThirdPageStacksTheTwoCopied", 3, "", "", "", true, false, true,
                  {"s1p1のコピー", "s1p2のコピー"}, "stack1のコピー", ""},
        StackCase{"ACancelBeforeTheSecondPageLeavesOneSingleItem", 2, "", "", "", false, false, true,
                  {"s1p1のコピー"}, "", ""},
        StackCase{"APageThatCannotBeCopiedStopsTheCopy", 0, "s1p2.bmp", "", "", false, true, false,
                  {"s1p1のコピー"}, "", "複製に失敗しました。"},
        StackCase{"AStackTitleTooLongForTheSuffixLeavesSingleItems", 0, "", "", std::string(195, 'a'), false, true,
                  false, kThreeCopies, "", "複製するにはスタックタイトル名が長すぎます。"}),
    [](const ::testing::TestParamInfo<StackCase>& info) { return std::string(info.param.name); });

TEST_F(DuplicateWork, TheProgressNamesEachPageThenTheStacking) {
  RecordingProgress progress(0);
  duplicate::CopyStackPages(db, withSlash(), stack(1), duplicate::kPlaceOffset, &progress);
  // Three pages give four steps: one for each file with its position in the whole, and a last one
  // under the stack's title.
  EXPECT_EQ(progress.texts, (std::vector<std::string>{"s1p1.bmp|文書「 stack1 」：全 3 ファイル中 1 ファイル目",
                                                      "s1p2.bmp|文書「 stack1 」：全 3 ファイル中 2 ファイル目",
                                                      "s1p3.bmp|文書「 stack1 」：全 3 ファイル中 3 ファイル目",
                                                      "stack1|スタック処理中"}));
}

}  // namespace
