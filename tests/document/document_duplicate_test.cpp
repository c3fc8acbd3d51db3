// Copies of documents in their own folder, on a real folder catalogue, with
// no board and no dialog: the copy titles, the places, the refusals that
// leave nothing behind, and a stack copied page by page and stacked again.

#include "document/document_duplicate.h"
#include "tests/document/document_work_fixture.h"

#include <filesystem>

namespace {

using documentwork::DocumentWorkTest;

// Records what a copy shows and stops it at the stopAt-th copy (1-based).
class RecordingProgress final : public duplicate::DuplicateProgress {
 public:
  bool CopyingItem(const ItemInfo& item) override {
    calls.push_back("item " + item.Title);
    return stop();
  }
  bool CopyingPage(const StackInfo& stack, const ItemInfo& page, int pageNo) override {
    calls.push_back(stack.Title + " " + std::to_string(pageNo) + " " + page.Title);
    return stop();
  }
  void Stacking(const StackInfo& stack) override { calls.push_back("stacking " + stack.Title); }

  int stopAt = 0;
  std::vector<std::string> calls;

 private:
  bool stop() { return ++copies_ == stopAt; }
  int copies_ = 0;
};

class DocumentDuplicate : public DocumentWorkTest {
 protected:
  void open() {
    load();
    ASSERT_TRUE(doc.OpenFolderDatabase(folder));
  }
  FolderDatabase& db() { return doc.Database(); }
  std::string dir() const { return folder + "/"; }
  int itemNo(const std::string& title, const std::string& ext = "bmp") {
    int found = 0, number = 0;
    EXPECT_EQ(db().FindItem(title, ext, found, number), 0);
    return number;
  }
  int stackNo(const std::string& title) {
    int found = 0, number = 0;
    EXPECT_EQ(db().FindStack(title, found, number), 0);
    return number;
  }
  int itemCount() {
    int total = 0;
    EXPECT_EQ(db().GetTotalItemCount(total), 0);
    return total;
  }
  std::vector<std::string> pageTitles(int stack) {
    StackInfo info;
    EXPECT_EQ(db().GetStackInfo(stack, info), 0);
    std::vector<std::string> titles;
    for (int p = 1; p <= info.PageCount; ++p) {
      ItemInfo page;
      EXPECT_EQ(db().Stack2Item(stack, p, page), 0);
      titles.push_back(page.Title);
    }
    return titles;
  }
  void giveText(int item) {
    ItemInfo info = this->item(item);
    info.TextExt = "TXT";
    ASSERT_EQ(db().SetItemInfo(info, fieldmask::kItemTextExt), 0);
  }
  // A stack of three image pages p1..p3 on page 2.
  void stackOfThree(const std::string& title) {
    {
      cataloguetest::CatalogueRows rows(folder);
      rows.addStack(10, title, 2);
      for (int p = 1; p <= 3; ++p)
        rows.addItem({.itemNo = p, .title = "p" + std::to_string(p), .stackNo = 10, .pageNo = p});
    }
    for (int p = 1; p <= 3; ++p) savePage("p" + std::to_string(p) + ".bmp", documentwork::monoPage(40, 30));
    open();
  }
};

TEST(CopySuffix, FirstThenNumberedFromTwo) {
  EXPECT_EQ(duplicate::CopySuffix(1), "のコピー");
  EXPECT_EQ(duplicate::CopySuffix(2), "のコピーその2");
  EXPECT_EQ(duplicate::CopySuffix(999), "のコピーその999");
}

// Each copy takes the next free title, its attached text goes with it, and
// each placement puts it where its board wants it.
TEST_F(DocumentDuplicate, ItemCopiesAreNumberedCarryTheirTextAndArePlaced) {
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "memo", .ext = "jpg"});
  }
  savePage("memo.jpg", documentwork::monoPage(40, 30));
  ASSERT_TRUE(testsupport::writeFile(file("memo.jpg.TXT"), "text"));
  ASSERT_TRUE(testsupport::writeFile(file("memoのコピーその2.jpg"), "someone else's"));
  open();
  giveText(itemNo("memo", "jpg"));
  const ItemInfo memo = item(itemNo("memo", "jpg"));
  struct Placed {
    int placement;
    std::string title;
    int x, y;
  };
  for (const Placed& p : {Placed{duplicate::kUnplaced, "memoのコピー", 0, 0},
                          Placed{duplicate::kBesideAuto, "memoのコピーその3", 101, 50},
                          Placed{duplicate::kOffset, "memoのコピーその4", 120, 70}}) {
    RecordingProgress progress;
    const duplicate::ItemCopy made = duplicate::DuplicateItem(db(), dir(), memo, 100, 50, p.placement, 2000, &progress);
    ASSERT_EQ(made.result, duplicate::Result::Done) << p.title;
    EXPECT_EQ(progress.calls, std::vector<std::string>{"item memo"});
    EXPECT_EQ(made.copy.Title, p.title);
    const ItemInfo stored = item(itemNo(p.title, "jpg"));
    EXPECT_EQ(stored.TextExt, "TXT");
    EXPECT_EQ(stored.SingleItemPosX, p.x) << p.title;
    EXPECT_EQ(stored.SingleItemPosY, p.y) << p.title;
    EXPECT_EQ(testsupport::readFile(file(p.title + ".jpg.TXT")), "text");
  }
  EXPECT_EQ(testsupport::readFile(file("memoのコピーその2.jpg")), "someone else's");
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(db()));
}

struct RefusedItem {
  const char* name;
  std::string title;
  bool textMissing;
  int folderMax;
  int stopAt;
  duplicate::Result result;
};

class RefusedItemCopy : public DocumentDuplicate, public ::testing::WithParamInterface<RefusedItem> {};

// A copy that cannot be made whole leaves no row and no file behind.
TEST_P(RefusedItemCopy, LeavesNothingBehind) {
  const RefusedItem& c = GetParam();
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = c.title});
  }
  savePage(c.title + ".bmp", documentwork::monoPage(40, 30));
  open();
  if (c.textMissing) giveText(itemNo(c.title));
  const std::vector<std::string> before = documentFiles();
  RecordingProgress progress;
  progress.stopAt = c.stopAt;
  const duplicate::ItemCopy made =
      duplicate::DuplicateItem(db(), dir(), item(itemNo(c.title)), 0, 0, duplicate::kOffset, c.folderMax, &progress);
  EXPECT_EQ(made.result, c.result);
  EXPECT_EQ(itemCount(), 1);
  EXPECT_EQ(documentFiles(), before);
  EXPECT_TRUE(boxes.shown().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedItemCopy,
    ::testing::Values(RefusedItem{"FolderFull", "memo", false, 1, 0, duplicate::Result::FolderFull},
                      RefusedItem{"AttachedTextMissing", "memo", true, 2000, 0, duplicate::Result::FileCopyFailed},
                      RefusedItem{"CopyTitleTooLong", std::string(196, 'a'), false, 2000, 0,
                                  duplicate::Result::NameTooLong},
                      RefusedItem{"Stopped", "memo", false, 2000, 1, duplicate::Result::Cancelled}),
    [](const ::testing::TestParamInfo<RefusedItem>& info) { return std::string(info.param.name); });

struct StackCase {
  const char* name;
  std::string title;
  int folderMax;
  int stopAt;
  duplicate::Result result;
  bool stacked;
  std::vector<std::string> copies;  // the copied pages' titles
  std::vector<std::string> shown;   // the progress calls
  int told = 0;                     // message boxes: the catalogue's own refusals
};

class StackDuplicate : public DocumentDuplicate, public ::testing::WithParamInterface<StackCase> {};

// The pages copied before a stop or a refusal stay: stacked again when
// there are two or more, else single items.
TEST_P(StackDuplicate, CopiesPageByPageAndStacksWhatWasCopied) {
  const StackCase& c = GetParam();
  stackOfThree(c.title);
  RecordingProgress progress;
  progress.stopAt = c.stopAt;
  const duplicate::StackCopy made =
      duplicate::DuplicateStack(db(), dir(), stackNo(c.title), duplicate::kUnplaced, c.folderMax, &progress);
  EXPECT_EQ(made.result, c.result);
  EXPECT_EQ(made.stacked, c.stacked);
  EXPECT_EQ(progress.calls, c.shown);
  std::vector<std::string> copies;
  for (const ItemInfo& page : made.pages) {
    copies.push_back(page.Title);
    EXPECT_TRUE(std::filesystem::exists(file(page.Title + ".bmp"))) << page.Title;
    EXPECT_EQ(item(page.ItemNo).Stacked != 0, c.stacked) << page.Title;
  }
  EXPECT_EQ(copies, c.copies);
  EXPECT_EQ(itemCount(), 3 + static_cast<int>(c.copies.size()));
  if (c.stacked) {
    EXPECT_EQ(made.stack.Title, c.title + "のコピー");
    EXPECT_EQ(made.stack.StackNo, stackNo(c.title + "のコピー"));
    EXPECT_EQ(pageTitles(made.stack.StackNo), c.copies);
    EXPECT_EQ(made.stack.CurPageNo, 2) << "the source's page, or the last copied";
  }
  EXPECT_EQ(static_cast<int>(boxes.shown().size()), c.told);
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(db()));
}

// Room for the stack's own title, none for the copy suffix. The catalogue
// refuses to look the too-long copy title up and says so, before the title
// rule refuses it.
const std::string kLongStackTitle(196, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, StackDuplicate,
    ::testing::Values(
        StackCase{"Whole", "束", 2000, 0, duplicate::Result::Done, true,
                  {"p1のコピー", "p2のコピー", "p3のコピー"},
                  {"束 1 p1", "束 2 p2", "束 3 p3", "stacking 束"}},
        StackCase{"StoppedAfterTwoPages", "束", 2000, 3, duplicate::Result::Cancelled, true,
                  {"p1のコピー", "p2のコピー"},
                  {"束 1 p1", "束 2 p2", "束 3 p3", "stacking 束"}},
        StackCase{"StoppedAfterOnePage", "束", 2000, 2, duplicate::Result::Cancelled, false, {"p1のコピー"},
                  {"束 1 p1", "束 2 p2"}},
        StackCase{"FolderFull", "束", 5, 0, duplicate::Result::FolderFull, false, {}, {}},
        StackCase{"StackTitleTooLong", kLongStackTitle, 2000, 0, duplicate::Result::StackTitleTooLong, false,
                  {"p1のコピー", "p2のコピー", "p3のコピー"},
                  {kLongStackTitle + " 1 p1", kLongStackTitle + " 2 p2", kLongStackTitle + " 3 p3",
                   "stacking " + kLongStackTitle},
                  1}),
    [](const ::testing::TestParamInfo<StackCase>& info) { return std::string(info.param.name); });

}  // namespace
