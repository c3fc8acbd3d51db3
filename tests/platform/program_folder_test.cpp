/*
 * Checks where the program's folders lie and what ensureProgramFolder makes of them. Locations
 * come from environment variables, which belong to the whole process: a test that changes one has
 * to put it back, or later tests would look in a temporary folder that is gone. The private root
 * is shared in the same way, so files left in it would show in other tests.
 */
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "tests/support/test_env.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>

using namespace platform;

TEST(ProgramFolder, FoldersFollowTheEnvironment) {
  const std::string root = testsupport::privateRoot();
  EXPECT_EQ(programFolder(), joinPath(root, "program"));
  EXPECT_EQ(configFolder(), joinPath(root, "home/.config/Velnor"));
  EXPECT_EQ(programIniPath(), joinPath(root, "home/.config/Velnor/brindel.ini"));
  EXPECT_EQ(workFolder(workfolder::kOcrOcx), joinPath(root, "program/ocrocx"));
}

// The first desktop lies where the user keeps documents: the XDG documents
// folder when the user dirs name one, else ~/Documents; ours overrides both.
TEST(ProgramFolder, SamplesFolderIsAmongTheUsersDocuments) {
  const std::string root = testsupport::privateRoot();
  const std::string userDirs = joinPath(root, "home/.config/user-dirs.dirs");
  // The override wins over both other rules, so it has to be absent while those are tested.
  unsetenv("BRINDEL_SAMPLES");
  EXPECT_EQ(samplesFolder(), joinPath(root, "home/Documents/ブリンデル"));
  ASSERT_TRUE(testsupport::writeFile(userDirs, "XDG_DOCUMENTS_DIR=\"$HOME/書類\"\n"));
  EXPECT_EQ(samplesFolder(), joinPath(root, "home/書類/ブリンデル"));
  // With this file left in the shared root, the documents folder would stay 書類 for the tests that
  // follow.
  QFile::remove(QString::fromStdString(userDirs));
  // The trailing slash is dropped from the result, and no ブリンデル folder is added to a path the user
  // chose.
  setenv("BRINDEL_SAMPLES", "/elsewhere/desk/", 1);
  EXPECT_EQ(samplesFolder(), "/elsewhere/desk");
  unsetenv("BRINDEL_SAMPLES");
}

TEST(ProgramFolder, SeedsMissingResourcesAndKeepsExistingFiles) {
  testsupport::TempDir share;
  ASSERT_TRUE(testsupport::writeFile(share.file("synonym.idx"), "template"));
  // Only the share folder gets a db here; the home has none, so seeding has to create the
  // subfolder as well as copy the file.
  QDir().mkpath(QString::fromStdString(share.file("db")));
  ASSERT_TRUE(testsupport::writeFile(share.file("db/info.mdb"), "empty catalogue"));
  testsupport::TempDir home;
  setenv("BRINDEL_SHARE", share.path().c_str(), 1);
  setenv("BRINDEL_HOME", home.path().c_str(), 1);
  // Has to be there before ensureProgramFolder runs: the differing contents show whether the
  // template overwrote it.
  ASSERT_TRUE(testsupport::writeFile(home.file("synonym.idx"), "user's own"));

  std::string error;
  ASSERT_TRUE(ensureProgramFolder(&error)) << error;
  EXPECT_EQ(testsupport::readFile(home.file("synonym.idx")), "user's own");
  EXPECT_EQ(testsupport::readFile(home.file("db/info.mdb")), "empty catalogue");
  for (const char* sub : {"tmp", "scanout", "scantmp", "ocrin", "ocrocx", "textlib"})
    EXPECT_TRUE(testsupport::fileExists(home.file(sub))) << sub;
  ASSERT_TRUE(ensureProgramFolder(&error)) << "second run is harmless: " << error;
  // Back to the program folder under the private root, which FoldersFollowTheEnvironment expects.
  setenv("BRINDEL_HOME", joinPath(testsupport::privateRoot(), "program").c_str(), 1);
  unsetenv("BRINDEL_SHARE");
}

// Catalogues, settings and work files are the user's alone: the program
// folder and the settings folder are made 0700 whatever the umask, and one
// that an earlier version made under the umask is closed as well.
TEST(ProgramFolder, TheProgramAndSettingsFoldersArePrivate) {
  testsupport::TempDir root;
  const std::string program = root.file("data/brindel");
  const std::string configHome = root.file("config");
  // Null means the variable was unset, which differs from empty and decides at the end between
  // setenv and unsetenv. The text is copied at once because a later setenv may invalidate the
  // pointer.
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string savedConfig = oldConfig ? oldConfig : "";
  const std::string savedHome = std::getenv("BRINDEL_HOME");
  setenv("BRINDEL_HOME", program.c_str(), 1);
  setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
  // Under this mask a folder asked for with 0777 comes out as 0755, so a result of 0700 cannot be
  // owed to the umask. The chmod to 0755 below recreates such a folder.
  const mode_t oldMask = ::umask(022);
  // A folder that cannot be looked up gives -1, which equals no mode, so a missing folder fails
  // the comparison.
  auto modeOf = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  };
  std::string error;
  EXPECT_TRUE(ensureProgramFolder(&error)) << error;
  EXPECT_EQ(modeOf(program), 0700);
  EXPECT_EQ(modeOf(root.file("data")), 0700) << "a folder made on the way";
  EXPECT_EQ(modeOf(configFolder()), 0700);
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  EXPECT_TRUE(ensureProgramFolder(&error)) << error;
  EXPECT_EQ(modeOf(program), 0700);
  ::umask(oldMask);
  setenv("BRINDEL_HOME", savedHome.c_str(), 1);
  if (oldConfig) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
}
