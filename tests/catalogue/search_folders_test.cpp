// The search folder collector: order, what is left out, the filters.

#include "catalogue/search_folders.h"

#include "catalogue/file_utilities.h"
#include "catalogue/folder_settings.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cstdlib>

namespace {

// Begin delivers the first folder and Next each later one through f, as long as they return 1. Any
// other result ends the loop, so a walk without a match gives an empty vector.
std::vector<std::string> walk(SearchFolders& c, const std::string& root, bool sub) {
  std::vector<std::string> out;
  std::string f;
  for (int more = c.Begin(&root, sub, f); more == 1; more = c.Next(f)) out.push_back(f);
  return out;
}

class Collector : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir.path() + "/Desk";
    // Folders named as catalogue files are no folders of documents.
    for (const char* sub : {"beta", "Alpha", "Alpha/zeta", "Alpha/Mid", "gamma", ".hidden",
                            "Program", "Program/db", "gamma/info.mdb", "gamma/Info.Bk/inner"})
      QDir().mkpath(QString::fromStdString(root + "/" + sub));
    // The link's target lies outside the root, so a walk that followed links would list an extra
    // folder.
    QDir().mkpath(QString::fromStdString(dir.path() + "/outside"));
    ::symlink((dir.path() + "/outside").c_str(), (root + "/link").c_str());
    const char* old = std::getenv("BRINDEL_HOME");
    if (old) savedHome = old;
    // The desktop holds the program folder, which the walk never enters.
    ::setenv("BRINDEL_HOME", (root + "/Program").c_str(), 1);
    InitModuleFolder();
  }
  void TearDown() override {
    ::setenv("BRINDEL_HOME", savedHome.c_str(), 1);
    // The environment belongs to the whole process, so the variable is put back first and the
    // module folder set up again for later tests.
    InitModuleFolder();
  }
  testsupport::TempDir dir;
  std::string root;
  std::string savedHome;
};

TEST_F(Collector, DepthFirstSortedSiblingsNamesAsListed) {
  SearchFolders c;
  // A parent comes before its children, and Alpha's subtree is finished before beta starts.
  const std::vector<std::string> expected = {root, root + "/Alpha", root + "/Alpha/Mid",
                                             root + "/Alpha/zeta", root + "/beta", root + "/gamma"};
  EXPECT_EQ(walk(c, root, true), expected);
  // A trailing slash on the root must not show up in the listed paths.
  EXPECT_EQ(walk(c, root + "/", true), expected);
  EXPECT_EQ(walk(c, root, false), std::vector<std::string>{root});
}

TEST_F(Collector, FiltersByCleanUpMarkAndColour) {
  // Bit 0 holds the mark and the colour starts at bit 8, so Alpha gets 1 + 768 = 769 and beta 768.
  WriteFolderIni(root + "/Alpha/info.ini", std::to_string(0x1 | (3 << 8)));
  WriteFolderIni(root + "/beta/info.ini", std::to_string(3 << 8));
  SearchFolders c;
  c.SetRange(1, -1);
  EXPECT_EQ(walk(c, root, true), std::vector<std::string>{root + "/Alpha"});
  // A first argument of 0 doesn't demand an unmarked folder: Alpha is marked and still passes.
  c.SetRange(0, 3);
  EXPECT_EQ(walk(c, root, true), (std::vector<std::string>{root + "/Alpha", root + "/beta"}));
  // Alpha would match both filters, but without subfolders only the root is tested, and it was
  // given no info.ini.
  c.SetRange(1, 3);
  EXPECT_EQ(walk(c, root, false), std::vector<std::string>{});
}

TEST_F(Collector, NullRootWalksThePreviousListAgain) {
  SearchFolders c;
  std::string f;
  ASSERT_EQ(c.Begin(&root, true, f), 1);
  ASSERT_EQ(c.Next(f), 1);
  EXPECT_EQ(f, root + "/Alpha");
  // The walk already stood at Alpha; a null root starts again from the first folder.
  EXPECT_EQ(c.Begin(nullptr, true, f), 1);
  EXPECT_EQ(f, root);
}

}  // namespace
