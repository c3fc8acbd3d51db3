/*
 * Runs the helpers that delete, name, resolve and classify files and folders, mostly on real files
 * below a TempDir. What a result means differs between them: DeleteFolderTree returns true when it
 * worked, DeleteFileForce, ShellDelete and ResolveLongPath return 0, and the disk and target
 * checks return true when the caller must stop. Message boxes are caught by a
 * RecordingUserInteraction, which has to exist before the check runs, or by a delegate passed to
 * the check. Some tests touch state outside their own folder, namely the process's working folder
 * and the user's trash.
 */
#include "catalogue/file_utilities.h"

#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "tests/support/recording_job_delegate.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

using testsupport::TempDir;
using testsupport::fileExists;

void mkpath(const std::string& path) { QDir().mkpath(QString::fromStdString(path)); }
// Makes the parent folders first, so a test can name a deep path in one call.
void touch(const std::string& path) {
  mkpath(platform::parentPath(path));
  testsupport::writeFile(path, "x");
}
// Hidden and System are included so that dot files and broken links count too; without them a
// folder could look empty while something was left in it.
QStringList entries(const std::string& folder) {
  return QDir(QString::fromStdString(folder))
      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// ---- deleting -------------------------------------------------------------

TEST(DeleteFolderTree, EmptiesTheFolderKeepingNamesAsStored) {
  TempDir dir;
  const std::string root = dir.file("Root");
  // Names that differ only in case are different folders here: an
  // upper-cased path would miss "Sub" and hit "SUB".
  touch(root + "/Sub/Inner/File.TXT");
  touch(root + "/SUB/other.bmp");
  touch(root + "/top.Doc");
  const std::string outside = dir.file("outside");
  touch(outside + "/keep.txt");
  // The link leads to a folder outside the tree. Deleting has to remove the link itself and leave
  // what it points to.
  ASSERT_EQ(::symlink(outside.c_str(), (root + "/Sub/link").c_str()), 0);
  ::chmod((root + "/top.Doc").c_str(), 0444);

  EXPECT_TRUE(DeleteFolderTree(root));
  EXPECT_TRUE(entries(root).isEmpty());
  EXPECT_TRUE(fileExists(outside + "/keep.txt")) << "followed a link out of the tree";
  // A folder that does not exist counts as a failure, unlike in DeleteFileForce, where nothing
  // there gives 0.
  EXPECT_FALSE(DeleteFolderTree(dir.file("missing")));
}

TEST(DeleteFolderTree, LeavesAFolderThatIsTheWorkingFolder) {
  TempDir dir;
  const std::string root = dir.file("root");
  touch(root + "/a/b/c.txt");
  const std::string saved = QDir::currentPath().toStdString();
  // The process now stands two levels inside the tree that is to be emptied.
  ASSERT_EQ(::chdir((root + "/a/b").c_str()), 0);
  EXPECT_TRUE(DeleteFolderTree(root));
  EXPECT_TRUE(entries(root).isEmpty());
  // The working folder has moved up to root, which is emptied but not removed itself.
  EXPECT_EQ(QDir::currentPath().toStdString(), root);
  // Goes back before dir is destroyed; the process would otherwise stay in a folder that no longer
  // exists, and later tests share that process.
  ASSERT_EQ(::chdir(saved.c_str()), 0);
}

TEST(DeleteFileForce, ReportsWhatWasThere) {
  TempDir dir;
  const std::string file = dir.file("ro.txt");
  touch(file);
  ::chmod(file.c_str(), 0444);
  EXPECT_EQ(DeleteFileForce(file), 0);
  EXPECT_FALSE(fileExists(file));
  EXPECT_EQ(DeleteFileForce(file), 0);  // nothing there
  mkpath(dir.file("folder"));
  // A folder is refused with -1 and stays where it is.
  EXPECT_EQ(DeleteFileForce(dir.file("folder")), -1);
  EXPECT_TRUE(QDir(QString::fromStdString(dir.file("folder"))).exists());
  // A missing parent folder counts as nothing there, just like a missing file.
  EXPECT_EQ(DeleteFileForce(dir.file("folder/missing/x")), 0);
}

TEST(ShellDelete, MovesToTheTrashOrDeletesForGood) {
  const QString trash =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
  QDir(trash).removeRecursively();  // a fresh account has no trash yet
  TempDir dir;
  const std::string file = dir.file("paper.pdf");
  touch(file);
  EXPECT_EQ(ShellDelete(file, false), 0);
  EXPECT_FALSE(fileExists(file));
  // The freedesktop.org trash keeps the file below files and its record, with .trashinfo added to
  // the name, below info. The exact name holds because the trash was emptied above; a paper.pdf
  // already there would have forced another one.
  EXPECT_TRUE(QFile::exists(trash + "/files/paper.pdf"));
  EXPECT_TRUE(QFile::exists(trash + "/info/paper.pdf.trashinfo"));

  const std::string folder = dir.file("folder");
  touch(folder + "/a/b.txt");
  EXPECT_EQ(ShellDelete(folder, true), 0);
  EXPECT_FALSE(fileExists(folder));
  EXPECT_FALSE(QFile::exists(trash + "/files/folder"));
  // A failure comes back as the errno value, the same for both ways of deleting.
  EXPECT_EQ(ShellDelete(folder, true), ENOENT);
  EXPECT_EQ(ShellDelete(folder, false), ENOENT);
}

// ---- names and paths ------------------------------------------------------

TEST(MakeUniqueFileName, PutsTheCounterBeforeTheExtension) {
  TempDir dir;
  touch(dir.file("photo.jpg"));
  touch(dir.file("photo2.jpg"));
  // photo.jpg and photo2.jpg are taken, so the counter goes on to 3.
  EXPECT_EQ(MakeUniqueFileName(dir.file("photo.jpg")), dir.file("photo3.jpg"));
  // The counter starts at 2 and is added even though new.jpg itself is free.
  EXPECT_EQ(MakeUniqueFileName(dir.file("new.jpg")), dir.file("new2.jpg"));
  // A point only in a folder name is no extension.
  EXPECT_EQ(MakeUniqueFileName("/a/b.c/name"), "/a/b.c/name2");
  // The last point starts the extension, so the counter goes between .tar and .gz.
  EXPECT_EQ(MakeUniqueFileName("/a/b.c/x.tar.gz"), "/a/b.c/x.tar2.gz");
}

TEST(SplitFileTitle, ReplacesTheExtension) {
  EXPECT_EQ(SplitFileTitle("/a/p.tif", ".BMP"), "/a/p.BMP");
  EXPECT_EQ(SplitFileTitle("/a/p", ".BMP"), "/a/p.BMP");
  EXPECT_EQ(SplitFileTitle("/a.b/p", ".JPG"), "/a.b/p.JPG");
  EXPECT_EQ(SplitFileTitle("/a/p.x.y", ".TIF"), "/a/p.x.TIF");
}

TEST(ResolveLongPath, GivesTheStoredNames) {
  TempDir dir;
  touch(dir.file("Data/Sub Folder/File.TXT"));
  const std::string base = dir.path();
  // The cases that are refused leave resolved empty, because the loop then compares with the path
  // as it was passed in.
  struct Case {
    std::string path;
    int result;
    std::string resolved;
  } cases[] = {
      {base + "/data/sub folder/file.txt", 0, base + "/Data/Sub Folder/File.TXT"},
      {base + "/Data/Sub Folder", 0, base + "/Data/Sub Folder"},
      {base + "/DATA", 0, base + "/Data"},
      {base + "/data/", 1, ""},
      {"/", 1, ""},
      {"", 1, ""},
      {"relative/path", 1, ""},
      {base + "//data", 1, ""},
      {base + "/data/missing", 1, ""},
  };
  for (const Case& c : cases) {
    // A copy, because ResolveLongPath rewrites its argument in place. On failure it must leave the
    // text untouched.
    std::string path = c.path;
    EXPECT_EQ(ResolveLongPath(path, 4096), c.result) << c.path;
    EXPECT_EQ(path, c.result == 0 ? c.resolved : c.path) << c.path;
  }
}

TEST(ResolveLongPath, PrefersTheExactNameAndCreatesNothing) {
  TempDir dir;
  mkpath(dir.file("abc"));
  mkpath(dir.file("ABC"));
  std::string path = dir.file("ABC");
  EXPECT_EQ(ResolveLongPath(path, 4096), 0);
  EXPECT_EQ(path, dir.file("ABC"));
  // aBc matches both folders when case is ignored. Upper-case A (0x41) comes before lower-case a
  // (0x61), so ABC is the answer.
  path = dir.file("aBc");
  EXPECT_EQ(ResolveLongPath(path, 4096), 0);
  EXPECT_EQ(path, dir.file("ABC"));  // the first in byte order
  EXPECT_EQ(entries(dir.path()).size(), 2);
}

TEST(ResolveLongPath, RefusesAResultThatDoesNotFit) {
  TempDir dir;
  touch(dir.file("Folder/Name"));
  const std::string resolved = dir.file("Folder/Name");
  std::string path = dir.file("folder/name");
  // The limit includes one place beyond the text, as a zero-terminated buffer needs: a name of n
  // bytes fails with limit n and fits with n + 1.
  EXPECT_EQ(ResolveLongPath(path, resolved.size()), 1);
  EXPECT_EQ(path, dir.file("folder/name"));
  EXPECT_EQ(ResolveLongPath(path, resolved.size() + 1), 0);
  EXPECT_EQ(path, resolved);
  // An inner folder with its slash must fit as well.
  path = dir.file("folder/name");
  EXPECT_EQ(ResolveLongPath(path, dir.file("Folder/").size()), 1);
}

// ---- the program's own folders --------------------------------------------

TEST(ReservedPath, ClassifiesTheProgramAndConfigFolders) {
  ASSERT_TRUE(platform::ensureProgramFolder());
  InitModuleFolder();
  const std::string program = platform::programFolder();
  const std::string config = platform::configFolder();
  ASSERT_EQ(GetModuleFolder(), program + "/");
  EXPECT_EQ(GetSamplesFolder(), platform::samplesFolder() + "/");
  const std::string bin = QCoreApplication::applicationDirPath().toStdString();
  TempDir other;
  using R = ReservedRelation;
  // Being inside or equal to one of the program's folders reserves a path; merely holding one does
  // not. A path that cannot be classified, like the 5000-byte name, is treated as reserved, so
  // doubt leads to a refusal. Paths that do not exist yet are classified as well, and tmp/../db
  // counts as db.
  struct Case {
    std::string path;
    R result;
    bool reservedForDocuments;
  } cases[] = {
      {program, R::IsProgramFolder, true},
      {program + "/", R::IsProgramFolder, true},
      {platform::parentPath(program), R::HoldsProgramFolder, false},
      {program + "/db", R::InsideProgramFolder, true},
      {program + "/not/made/yet", R::InsideProgramFolder, true},
      {program + "/tmp/../db", R::InsideProgramFolder, true},
      {bin, R::IsProgramFolder, true},
      {bin + "/sub", R::InsideProgramFolder, true},
      {config, R::IsConfigFolder, true},
      {platform::parentPath(config), R::HoldsConfigFolder, false},
      {config + "/x", R::InsideConfigFolder, true},
      {other.path(), R::None, false},
      {program + "x", R::None, false},  // a sibling whose name starts the same
      {"/" + std::string(5000, 'a'), R::Unknown, true},
  };
  for (const Case& c : cases) {
    // Compared as int so that a failure prints numbers, which a scoped enumeration does not do by
    // itself.
    EXPECT_EQ(static_cast<int>(ClassifyReservedPath(c.path)), static_cast<int>(c.result)) << c.path;
    EXPECT_EQ(IsReservedForDocuments(c.path), c.reservedForDocuments) << c.path;
  }
}

// ---- checks with a message ------------------------------------------------

TEST(CheckDiskFree, SixteenMebibytesIsStillEnough) {
  platform::RecordingUserInteraction boxes;
  // The bound is 16 * 1024 * 1024 = 16777216 bytes. Exactly that much passes without a box; one
  // byte less is refused.
  EXPECT_FALSE(CheckDiskFreeBytes(16777216));
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_TRUE(CheckDiskFreeBytes(16777215));
  // No value stands for a drive whose free space could not be read, which has its own message and
  // is refused too.
  EXPECT_TRUE(CheckDiskFreeBytes(std::nullopt));
  EXPECT_TRUE(CheckDiskFree("/no/such/folder"));
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"空き容量が不足しています。",
                                                     "ドライブ情報が取得できませんでした。",
                                                     "ドライブ情報が取得できませんでした。"}));
  EXPECT_EQ(boxes.shown()[0].buttons, platform::Buttons::Ok);
}

TEST(CheckTargetFolder, RefusesMissingAndHiddenFolders) {
  platform::RecordingUserInteraction boxes;
  TempDir dir;
  mkpath(dir.file("ok"));
  mkpath(dir.file(".hidden"));
  touch(dir.file("file"));
  // The second argument is the name of the operation and opens the message, so the same check
  // serves moving and copying.
  EXPECT_FALSE(CheckTargetFolder(dir.file("ok/"), "移動"));
  EXPECT_FALSE(CheckTargetFolder("/", "移動"));
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_TRUE(CheckTargetFolder(dir.file("missing/"), "移動"));
  EXPECT_TRUE(CheckTargetFolder(dir.file("file/"), "コピー"));
  EXPECT_TRUE(CheckTargetFolder(dir.file(".hidden/"), "移動"));
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{
                               "移動先のフォルダを発見できませんでした。\n処理を中断します。",
                               "コピー先のフォルダを発見できませんでした。\n処理を中断します。",
                               "移動先のフォルダは扱えません。\n処理を中断します。"}));
}

// A check given a delegate tells it, as a warning, and shows no box.
TEST(CheckTargetFolder, TheChecksTellTheDelegateTheyAreGiven) {
  platform::RecordingUserInteraction boxes;
  TempDir dir;
  testsupport::RecordingJobDelegate told;
  // With a delegate the verdict is the same, but the text goes to the delegate under the program's
  // title.
  EXPECT_TRUE(CheckTargetFolder(dir.file("missing/"), "移動", told));
  EXPECT_TRUE(CheckDiskFreeBytes(16777215, told));
  EXPECT_TRUE(CheckDiskFree("/no/such/folder", told));
  EXPECT_EQ(told.said, (std::vector<std::string>{
                           "warning [ブリンデル] 移動先のフォルダを発見できませんでした。\n処理を中断します。",
                           "warning [ブリンデル] 空き容量が不足しています。",
                           "warning [ブリンデル] ドライブ情報が取得できませんでした。"}));
  EXPECT_TRUE(boxes.shown().empty());
}

TEST(IsDatabaseFileName, KnowsTheCatalogueFiles) {
  // Case is ignored. After info.mdb.damaged there may be a number and then -journal, but nothing
  // else: damaged17 belongs to the catalogue, damagedx and damaged-2 do not.
  for (const char* name : {"info.mdb", "INFO.MDB", "Info.Ldb", "info.bk", "infos.mdb", "infos.ldb",
                           "search.mdb", "search.ldb", "info.ini", "info.mdb-journal",
                           // damaged catalogues set aside, and a journal that went with one
                           "info.mdb.damaged", "info.mdb.damaged2", "Info.Mdb.Damaged17", "info.mdb.damaged-journal",
                           "info.mdb.damaged3-journal"})
    EXPECT_TRUE(IsDatabaseFileName(name)) << name;
  for (const char* name : {"info.mdb.bak", "info", "myinfo.mdb", "info.txt", "", "info.mdb.damaged.txt",
                           "info.mdb.damagedx", "info.mdb.damaged-2", "my.info.mdb.damaged"})
    EXPECT_FALSE(IsDatabaseFileName(name)) << name;
}

TEST(CanDrawTextInRect, OnlyNarrowWrappedEditTextIsRefused) {
  // The width is right minus left, and below 30 it is refused, but only when both bits 0x2000 and
  // 0x10 are set. Further bits do not matter: 0x2011 with width 20 - 10 = 10 is refused as well.
  EXPECT_FALSE(CanDrawTextInRect(0, 0, 29, 10, 0x2010));
  EXPECT_TRUE(CanDrawTextInRect(0, 0, 30, 10, 0x2010));
  EXPECT_TRUE(CanDrawTextInRect(0, 0, 5, 10, 0x10));
  EXPECT_TRUE(CanDrawTextInRect(0, 0, 5, 10, 0x2000));
  EXPECT_FALSE(CanDrawTextInRect(10, 0, 20, 10, 0x2011));
}

}  // namespace
