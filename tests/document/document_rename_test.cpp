// Renaming a document's file with its attached text, on a real folder:
// both are renamed or neither, and nothing is overwritten.

#include "document/document_rename.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

struct RenameCase {
  const char* name;
  std::string from, to;
  DocumentRename result;
  std::vector<std::string> files;  // the folder afterwards, sorted
  std::string textExt = "TXT";
};

std::ostream& operator<<(std::ostream& out, const RenameCase& c) { return out << c.name; }

// The folder: a.bmp with its text a.bmp.TXT, b.bmp without one, another
// program's Taken.BMP and c.bmp.txt.
class RenameFiles : public ::testing::TestWithParam<RenameCase> {
 protected:
  void SetUp() override {
    for (const char* name : {"a.bmp", "a.bmp.TXT", "b.bmp", "Taken.BMP", "c.bmp.txt"})
      ASSERT_TRUE(testsupport::writeFile(dir.file(name), name));
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  testsupport::TempDir dir;
};

TEST_P(RenameFiles, RenamesBothOrNeither) {
  const RenameCase& c = GetParam();
  EXPECT_EQ(RenameDocumentFiles(dir.path(), c.from, c.to, c.textExt), c.result);
  EXPECT_EQ(files(), c.files);
  EXPECT_EQ(testsupport::readFile(dir.file("Taken.BMP")), "Taken.BMP") << "never overwritten";
  EXPECT_EQ(testsupport::readFile(dir.file("c.bmp.txt")), "c.bmp.txt");
}

INSTANTIATE_TEST_SUITE_P(
    Names, RenameFiles,
    ::testing::Values(
        RenameCase{"TheFileAndItsText", "a.bmp", "x.bmp", DocumentRename::Done,
                   {"Taken.BMP", "b.bmp", "c.bmp.txt", "x.bmp", "x.bmp.TXT"}},
        RenameCase{"OnlyTheCaseChanges", "a.bmp", "A.bmp", DocumentRename::Done,
                   {"A.bmp", "A.bmp.TXT", "Taken.BMP", "b.bmp", "c.bmp.txt"}},
        RenameCase{"AFileWithoutText", "b.bmp", "y.bmp", DocumentRename::Done,
                   {"Taken.BMP", "a.bmp", "a.bmp.TXT", "c.bmp.txt", "y.bmp"}},
        RenameCase{"NoFileIsNothingToRename", "missing.bmp", "x.bmp", DocumentRename::Done,
                   {"Taken.BMP", "a.bmp", "a.bmp.TXT", "b.bmp", "c.bmp.txt"}},
        RenameCase{"ANameTakenInAnotherCase", "a.bmp", "taken.bmp", DocumentRename::NameTaken,
                   {"Taken.BMP", "a.bmp", "a.bmp.TXT", "b.bmp", "c.bmp.txt"}},
        RenameCase{"TheTextsNameTakenInAnotherCase", "a.bmp", "c.bmp", DocumentRename::TextNameTaken,
                   {"Taken.BMP", "a.bmp", "a.bmp.TXT", "b.bmp", "c.bmp.txt"}},
        RenameCase{"TheTextsNameTakenCountsOnlyWithAText", "b.bmp", "c.bmp", DocumentRename::Done,
                   {"Taken.BMP", "a.bmp", "a.bmp.TXT", "c.bmp", "c.bmp.txt"}},
        RenameCase{"ARenameThatFailsChangesNothing", "a.bmp", "no-folder/x.bmp", DocumentRename::Failed,
                   {"Taken.BMP", "a.bmp", "a.bmp.TXT", "b.bmp", "c.bmp.txt"}}),
    [](const ::testing::TestParamInfo<RenameCase>& info) { return std::string(info.param.name); });

// The row follows the files; a row that cannot be written gives the files
// their old names back, and no record of the rename stays in the folder.
TEST_F(RenameFiles, TheRowIsWrittenAfterTheFilesOrTheFilesGoBack) {
  const std::vector<std::string> before = files();
  std::vector<std::string> seen;
  auto refuse = [&] {
    seen = files();
    return false;
  };
  EXPECT_EQ(RenameDocumentFiles(dir.path(), "a.bmp", "x.bmp", "TXT", refuse), DocumentRename::RowFailed);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "x.bmp.TXT"), seen.end()) << "the row came before the files";
  EXPECT_NE(std::find(seen.begin(), seen.end(), ".rename.pending"), seen.end()) << "no record while the row is written";
  EXPECT_EQ(files(), before);
  EXPECT_EQ(RenameDocumentFiles(dir.path(), "a.bmp", "x.bmp", "TXT", [] { return true; }), DocumentRename::Done);
  EXPECT_EQ(files(), (std::vector<std::string>{"Taken.BMP", "b.bmp", "c.bmp.txt", "x.bmp", "x.bmp.TXT"}));
}

// A document whose file went outside the program: its attached text still
// follows the title, and the title still may not take a stranger's file.
TEST_F(RenameFiles, AVanishedDocumentsTextFollowsAndItsNewNameMustBeFree) {
  ASSERT_TRUE(testsupport::writeFile(dir.file("gone.bmp.TXT"), "what was read"));
  EXPECT_EQ(RenameDocumentFiles(dir.path(), "gone.bmp", "z.bmp", "TXT", [] { return true; }), DocumentRename::Done);
  EXPECT_EQ(testsupport::readFile(dir.file("z.bmp.TXT")), "what was read");
  EXPECT_FALSE(fs::exists(dir.file("gone.bmp.TXT")));
  EXPECT_FALSE(fs::exists(dir.file(".rename.pending")));

  // Without a file of its own it still may not be named like another's.
  const std::vector<std::string> before = files();
  EXPECT_EQ(RenameDocumentFiles(dir.path(), "z.bmp", "taken.bmp", "TXT", [] { return true; }),
            DocumentRename::NameTaken);
  EXPECT_EQ(RenameDocumentFiles(dir.path(), "missing.bmp", "b.bmp", "TXT", [] { return true; }),
            DocumentRename::NameTaken);
  EXPECT_EQ(files(), before);

  // A row that cannot be written gives the text its old name back.
  EXPECT_EQ(RenameDocumentFiles(dir.path(), "z.bmp", "w.bmp", "TXT", [] { return false; }), DocumentRename::RowFailed);
  EXPECT_EQ(files(), before);
}

TEST(FileNameTaken, IgnoresCaseAndTheFileItself) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::writeFile(dir.file("Memo.BMP"), "x"));
  EXPECT_TRUE(FileNameTakenCaseBlind(dir.path(), "memo.bmp"));
  EXPECT_FALSE(FileNameTakenCaseBlind(dir.path(), "memo.bmp", "Memo.BMP"));
  EXPECT_FALSE(FileNameTakenCaseBlind(dir.path(), "other.bmp"));
}

}  // namespace
