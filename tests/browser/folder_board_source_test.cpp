// What the folder board reads of a real catalogue through its source: the
// catalogue's sort orders the board arranges by, and a stack's pages.

#include "browser/folder_board_source.h"
#include "catalogue/catalogue_records.h"
#include "document/entry_holder.h"
#include "document/fd3_doc.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/shell/fresh_environment.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using cataloguetest::CatalogueRows;

namespace {

// "charlie" (item 1, dated 20261220), the stack "bravo" (dated 20261210) of
// three pages stored out of page order, "alpha" (item 2, dated 20261201), and
// the stack "delta" (dated 20261215) whose page 2 is missing.
class FolderBoardReadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::ensureProgramFolder());
    folder = platform::joinPath(dir.path(), "reads");
    cataloguetest::makeCatalogueFolder(folder);
    {
      CatalogueRows rows(folder);
      rows.addItem({.itemNo = 1, .title = "charlie", .date = 20261220});
      rows.addStack(1, "bravo", 1);
      rows.addItem({.itemNo = 5, .title = "b3", .stackNo = 1, .pageNo = 3});
      rows.addItem({.itemNo = 3, .title = "b1", .stackNo = 1, .pageNo = 1});
      rows.addItem({.itemNo = 4, .title = "b2", .stackNo = 1, .pageNo = 2});
      rows.addItem({.itemNo = 2, .title = "alpha", .date = 20261201});
      rows.addStack(2, "delta", 1);
      rows.addItem({.itemNo = 6, .title = "d1", .stackNo = 2, .pageNo = 1});
      rows.addItem({.itemNo = 7, .title = "d3", .stackNo = 2, .pageNo = 3});
      rows.db().execute("UPDATE StackMST SET OfficialDate = 20261215 WHERE StackNo = 2");
    }
    doc.LoadFolder(folder + "/", 1);
    ASSERT_EQ(doc.EntryList().GetCount(), 4);
  }
  void TearDown() override { doc.CloseFolderDatabase(); }
  int entryOf(int kind, int number) const { return doc.EntryList().Find(kind, number); }

  FreshEnvironment env;
  testsupport::TempDir dir;
  std::string folder;
  platform::RecordingUserInteraction boxes;
  CFD3Doc doc;
  FolderBoardSource source{doc};
};

}  // namespace

TEST_F(FolderBoardReadsTest, SortsByTheCataloguesKeys) {
  using Order = std::vector<board::EntryKey>;
  const std::pair<int, Order> cases[] = {
      {1, {{0, 2}, {1, 1}, {0, 1}, {1, 2}}},  // title
      {7, {{0, 2}, {1, 1}, {1, 2}, {0, 1}}},  // official date
  };
  for (const auto& [key, expected] : cases) {
    Order order;
    ASSERT_TRUE(source.SortedOrder(key, order)) << key;
    EXPECT_EQ(order, expected) << "key " << key;
  }
  Order none;
  EXPECT_FALSE(source.SortedOrder(3, none));  // a key the catalogue does not sort by
  EXPECT_TRUE(none.empty());
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FolderBoardReadsTest, AStacksPagesComeInPageOrderAndAMissingPageIsReported) {
  std::vector<ItemInfo> pages;
  ASSERT_TRUE(source.ReadStackPages(entryOf(1, 1), pages));
  std::vector<std::string> titles;
  for (const ItemInfo& page : pages) titles.push_back(page.Title);
  EXPECT_EQ(titles, (std::vector<std::string>{"b1", "b2", "b3"}));
  EXPECT_TRUE(boxes.shown().empty());

  pages.clear();
  EXPECT_FALSE(source.ReadStackPages(entryOf(1, 2), pages));
  EXPECT_EQ(boxes.shown().size(), 1u);

  pages.clear();
  EXPECT_FALSE(source.ReadStackPages(entryOf(0, 1), pages));  // not a stack
  EXPECT_TRUE(pages.empty());
}
