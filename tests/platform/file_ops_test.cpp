#include "platform/file_ops.h"
#include "platform/file_seam.h"
#include "platform/paths.h"

#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

#include <QDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

TEST(RenameNoReplace, NeverReplacesAnExistingTarget) {
  TempDir dir;
  writeFile(dir.file("a"), "A");
  writeFile(dir.file("b"), "B");
  EXPECT_EQ(platform::renameNoReplace(dir.file("a"), dir.file("b")), EEXIST);
  EXPECT_EQ(readFile(dir.file("a")), "A");
  EXPECT_EQ(readFile(dir.file("b")), "B");
  // Names that differ only in case are different files here.
  EXPECT_EQ(platform::renameNoReplace(dir.file("a"), dir.file("A")), 0);
  EXPECT_EQ(readFile(dir.file("A")), "A");
  EXPECT_FALSE(testsupport::fileExists(dir.file("a")));
  EXPECT_EQ(platform::renameNoReplace(dir.file("missing"), dir.file("c")), ENOENT);
}

// File systems that refuse the no-replace flag, hard links, or both: the
// system's calls with some of them answering, through the file seam, as
// such a file system does.
class RenameFallback : public ::testing::Test {
 protected:
  void refuseFlag() { flagRefused = true; }
  void refuseLinks(int error) { linkError = error; }

  bool flagRefused = false;
  int linkError = 0;
  int renameError = 0;
  std::function<int(const std::string& path)> unlinkError = [](const std::string&) { return 0; };
  std::vector<std::string> used;
  TempDir dir;
  platform::ScopedFileFaults faults{[this](const platform::FileOpCall& call) {
    switch (call.op) {
      case platform::FileOp::Rename:
        used.push_back(call.noReplace ? "renameat2" : "rename");
        return call.noReplace ? (flagRefused ? EINVAL : 0) : renameError;
      case platform::FileOp::Link: {
        if (linkError) used.push_back("link");
        return linkError;
      }
      case platform::FileOp::Unlink: return unlinkError(call.path);
      default: return 0;
    }
  }};
};

TEST_F(RenameFallback, WithoutTheFlagAHardLinkTakesItsPlace) {
  refuseFlag();
  writeFile(dir.file("a"), "A");
  writeFile(dir.file("b"), "B");
  EXPECT_EQ(platform::renameNoReplace(dir.file("a"), dir.file("b")), EEXIST);
  EXPECT_EQ(readFile(dir.file("b")), "B");
  EXPECT_EQ(platform::renameNoReplace(dir.file("a"), dir.file("c")), 0);
  EXPECT_EQ(readFile(dir.file("c")), "A");
  EXPECT_FALSE(testsupport::fileExists(dir.file("a")));
  EXPECT_EQ(used, (std::vector<std::string>{"renameat2", "renameat2"})) << "no plain rename was needed";
}

TEST_F(RenameFallback, AFolderRenamesWhereTheFlagIsRefused) {
  // A real hard link of a folder is refused (EPERM) on every file system.
  refuseFlag();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.file("folder"))));
  writeFile(dir.file("folder/inside"), "x");
  EXPECT_EQ(platform::renameNoReplace(dir.file("folder"), dir.file("renamed")), 0);
  EXPECT_EQ(readFile(dir.file("renamed/inside")), "x");
  EXPECT_EQ(used, (std::vector<std::string>{"renameat2", "rename"}));
}

TEST_F(RenameFallback, WithoutHardLinksTheTargetIsCheckedThenRenamed) {
  for (int linkError : {EPERM, EOPNOTSUPP, ENOSYS}) {
    SCOPED_TRACE(linkError);
    refuseFlag();
    refuseLinks(linkError);
      used.clear();
    writeFile(dir.file("a"), "A");
    writeFile(dir.file("b"), "B");
    EXPECT_EQ(platform::renameNoReplace(dir.file("a"), dir.file("b")), EEXIST);
    EXPECT_EQ(readFile(dir.file("a")), "A");
    EXPECT_EQ(readFile(dir.file("b")), "B");
    EXPECT_EQ(platform::renameNoReplace(dir.file("a"), dir.file("c")), 0);
    EXPECT_EQ(readFile(dir.file("c")), "A");
    EXPECT_EQ(platform::renameNoReplace(dir.file("missing"), dir.file("d")), ENOENT);
    EXPECT_EQ(used, (std::vector<std::string>{"renameat2", "link", "renameat2", "link", "rename",
                                              "renameat2", "link", "rename"}));
    ::unlink(dir.file("b").c_str());
    ::unlink(dir.file("c").c_str());
  }
}

TEST_F(RenameFallback, OtherFailuresAreReportedAsTheyCome) {
  writeFile(dir.file("a"), "A");
  // The flag refused, the link failing for want of room: no further try.
  refuseFlag();
  refuseLinks(ENOSPC);
  EXPECT_EQ(platform::renameNoReplace(dir.file("a"), dir.file("c")), ENOSPC);
  EXPECT_EQ(used, (std::vector<std::string>{"renameat2", "link"}));
  // The old name cannot go after the link: the link is taken back.
  linkError = 0;
  unlinkError = [](const std::string& path) { return path.ends_with("/a") ? EACCES : 0; };
  EXPECT_EQ(platform::renameNoReplace(dir.file("a"), dir.file("c")), EACCES);
  EXPECT_EQ(readFile(dir.file("a")), "A");
  EXPECT_FALSE(testsupport::fileExists(dir.file("c")));
}

// The replacing writers rename their temporary over the target through the
// same calls: a rename the file system refuses leaves the old target whole
// and no temporary behind.
TEST_F(RenameFallback, AReplacingWriteWhoseRenameFailsKeepsTheOldTarget) {
  writeFile(dir.file("source"), "new");
  writeFile(dir.file("target"), "old");
  renameError = EIO;
  EXPECT_EQ(platform::copyFileReplacing(dir.file("source"), dir.file("target")), EIO);
  EXPECT_EQ(platform::copyFileReplacingAsPrivate(dir.file("source"), dir.file("target")), EIO);
  const std::string bytes = "new";
  const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(platform::writeFileReplacing(dir.file("target"), view), platform::ReplaceStage::Finish);
  EXPECT_EQ(platform::renameReplacing(dir.file("source"), dir.file("target")), EIO);
  EXPECT_EQ(used.size(), 4u);
  EXPECT_EQ(readFile(dir.file("target")), "old");
  EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// Whichever step of a replacing writer fails, the target stays the old file,
// no temporary is left, and the writer tells the step (the binary formats'
// callers tell a file that could not be made from one not written or not
// finished) or the copy's errno.
TEST(FileSeam, AFailedStepOfAReplacingWriterKeepsTheOldTarget) {
  using platform::FileOp;
  using platform::ReplaceStage;
  const std::pair<FileOp, ReplaceStage> steps[] = {{FileOp::OpenForWrite, ReplaceStage::Create},
                                                   {FileOp::Write, ReplaceStage::Write},
                                                   {FileOp::Sync, ReplaceStage::Finish},
                                                   {FileOp::Rename, ReplaceStage::Finish}};
  TempDir dir;
  writeFile(dir.file("source"), "new");
  writeFile(dir.file("target"), "old");
  const std::string bytes = "new";
  const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  for (const auto& [op, stage] : steps) {
    SCOPED_TRACE(static_cast<int>(op));
    platform::ScopedFileFaults faults(platform::failFileOpsOf(op, ENOSPC));
    EXPECT_EQ(platform::writeFileReplacing(dir.file("target"), view), stage);
    if (op != FileOp::OpenForWrite && op != FileOp::Write) {
      EXPECT_EQ(platform::copyFileReplacing(dir.file("source"), dir.file("target")), ENOSPC);
    }
    EXPECT_EQ(readFile(dir.file("target")), "old");
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden).size(), 2);
  }
  // The n-th operation of any kind: the copy's own (1), its flush (2), its rename (3).
  for (int n = 1; n <= 3; ++n) {
    platform::ScopedFileFaults faults(platform::failNthFileOp(n, EIO));
    EXPECT_EQ(platform::copyFileReplacing(dir.file("source"), dir.file("target")), EIO) << n;
    EXPECT_EQ(readFile(dir.file("target")), "old");
  }
  EXPECT_EQ(platform::copyFileReplacing(dir.file("source"), dir.file("target")), 0) << "no fault outside the scope";
  EXPECT_EQ(readFile(dir.file("target")), "new");
}

// leftovers; a user's file never is.
// The plain changes pass the seam, so that a test can fail or stop the
// program at each of them; a failed step is reported and leaves its item.
TEST(FileSeam, ThePlainChangesOfFilesAndFoldersPassIt) {
  TempDir dir;
  std::set<platform::FileOp> seen;
  {
    platform::ScopedFileFaults record([&seen](const platform::FileOpCall& call) {
      seen.insert(call.op);
      return 0;
    });
    EXPECT_EQ(platform::makeFolders(dir.file("a/b")), 0);
    EXPECT_EQ(platform::makeFolders(dir.file("a/b")), 0);
    ASSERT_TRUE(writeFile(dir.file("a/b/f"), "f"));
    EXPECT_EQ(platform::makeFolders(dir.file("a/b/f")), ENOTDIR);
    EXPECT_EQ(platform::copyToNewFile(dir.file("a/b/f"), dir.file("a/g")), 0);
    EXPECT_EQ(platform::copyToNewFile(dir.file("a/b/f"), dir.file("a/g")), EEXIST);
    EXPECT_EQ(platform::removeFile(dir.file("a/g")), 0);
    EXPECT_EQ(platform::removeFile(dir.file("a/g")), ENOENT);
  }
  for (const platform::FileOp op : {platform::FileOp::MakeFolder, platform::FileOp::Copy, platform::FileOp::Unlink})
    EXPECT_TRUE(seen.count(op)) << static_cast<int>(op);
  {
    platform::ScopedFileFaults refuse(platform::failFileOpsOf(platform::FileOp::RemoveFolder, EACCES));
    EXPECT_EQ(platform::removeTree(dir.file("a")), EACCES);
  }
  EXPECT_TRUE(std::filesystem::exists(dir.file("a/b")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("a/b/f")));
  EXPECT_EQ(platform::removeTree(dir.file("a")), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("a")));
  EXPECT_EQ(platform::removeTree(dir.file("a")), 0);
}

TEST(PartialCopy, OnlyItsOwnPatternNamesALeftover) {
  const std::pair<const char*, bool> names[] = {
      {".x.doc.part.a1B2c3", true},
      {".請求書.pdf.part.Zz09aa", true},
      {".a.doc.TXT.part.AAAAAA", true},
      {"x.doc.part.a1B2c3", false},   // not hidden
      {".x.doc.part.a1B2c", false},   // five characters
      {".x.doc.part.a1B2c!", false},  // not of mkostemp's alphabet
      {".x.doc.part.a1B2c3.bak", false},
      {".part.a1B2c3", false},
      {"..part.a1B2c3", false},
      {".bashrc", false},
      {"report.part", false},
      {".x.doc.XXXXXX", false},
  };
  for (const auto& [name, ours] : names) EXPECT_EQ(platform::isTemporaryName(name), ours) << name;
}

// Every writer's temporary bears the one pattern, fits beside a name as
// long as the file system allows, and the clean-up takes exactly those (and
// a copy placed under one that no record names).
TEST(Temporaries, OnePatternThatFitsAndIsCleanedUp) {
  TempDir dir;
  std::string longName;
  for (int i = 0; i < 83; ++i) longName += "あ";
  longName += ".txt";  // 253 bytes
  const std::string pattern = platform::temporaryPatternFor(dir.file(longName));
  EXPECT_LE(platform::fileNameOf(pattern).size(), 255u);
  EXPECT_TRUE(platform::isTemporaryName(platform::fileNameOf(pattern)));
  writeFile(dir.file("source"), "paper");
  EXPECT_EQ(platform::copyFileReplacing(dir.file("source"), dir.file(longName)), 0);
  const std::string bytes = "new";
  EXPECT_EQ(platform::writeFileReplacing(dir.file(longName),
                                         std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())),
            platform::ReplaceStage::Done);
  EXPECT_EQ(readFile(dir.file(longName)), "new");

  // What killed writers leave: a temporary, a copy placed and unrecorded, a
  // copy placed and recorded; and the user's own files beside them.
  writeFile(dir.file(".info.mdb.part.a1B2c3"), "half");
  std::string unrecorded, recorded;
  ASSERT_EQ(platform::makePartialCopy(dir.file("source"), dir.file("placed.doc"), unrecorded), 0);
  ASSERT_EQ(platform::placePartialCopy(unrecorded, dir.file("placed.doc")), 0);
  ASSERT_EQ(platform::makePartialCopy(dir.file("source"), dir.file("kept.doc"), recorded), 0);
  ASSERT_EQ(platform::placePartialCopy(recorded, dir.file("kept.doc")), 0);
  ASSERT_EQ(::link(dir.file("source").c_str(), dir.file("users-link").c_str()), 0);
  writeFile(dir.file(".bashrc"), "user's");
  EXPECT_EQ(platform::removeLeftoverTemporaries(dir.path(), [](const std::string& name) { return name == "kept.doc"; }),
            4);
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{".bashrc", "kept.doc", longName, "source", "users-link"}));
}

// Only a temporary that no writer holds and that was last changed before
// this process began is stale: a save of another process under way in the
// same folder keeps its file.
TEST(Temporaries, OnlyStaleTemporariesAreRemovedFromASharedFolder) {
  TempDir dir;
  auto oldFile = [&](const std::string& name) {
    writeFile(dir.file(name), "half");
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    EXPECT_EQ(::utimensat(AT_FDCWD, dir.file(name).c_str(), times, 0), 0);
  };
  oldFile(".template.tnm.part.a1B2c3");  // left by a killed save
  oldFile(".template.tbl.part.d4E5f6");  // old, but its writer holds it
  writeFile(dir.file(".template.tnm.part.g7H8i9"), "just made");
  oldFile(".template.tnm.x1Y2z3");       // no name of the pattern
  oldFile("template.tnm");
  const int held = ::open(dir.file(".template.tbl.part.d4E5f6").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  EXPECT_EQ(platform::removeStaleTemporaries(dir.path()), 1);
  ::close(held);
  std::set<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{".template.tbl.part.d4E5f6", ".template.tnm.part.g7H8i9", ".template.tnm.x1Y2z3",
                                         "template.tnm"}));
}

// A file the program makes for the user's papers is the user's alone; one it
// replaces keeps its permissions.
TEST(Temporaries, NewFilesArePrivateAndReplacedOnesKeepTheirMode) {
  TempDir dir;
  const mode_t mask = ::umask(022);
  const std::string bytes = "text";
  const std::span view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  writeFile(dir.file("shared"), "old");
  ::chmod(dir.file("shared").c_str(), 0640);
  writeFile(dir.file("empty"), "");
  std::string partial;
  ASSERT_EQ(platform::makePartialFile(dir.file("filled"), partial), 0);
  std::string replacing;  // to be filled and renamed over a file the user shares
  ASSERT_EQ(platform::makePartialFile(dir.file("shared"), replacing), 0);
  const std::pair<std::string, mode_t> cases[] = {{dir.file("new"), 0600},
                                                  {dir.file("shared"), 0640},
                                                  {dir.file("catalogue"), 0600},
                                                  {partial, 0600},
                                                  {replacing, 0640}};
  EXPECT_EQ(platform::writeFileReplacing(dir.file("new"), view), platform::ReplaceStage::Done);
  EXPECT_EQ(platform::writeFileReplacing(dir.file("shared"), view), platform::ReplaceStage::Done);
  EXPECT_EQ(platform::copyFileReplacingAsPrivate(dir.file("empty"), dir.file("catalogue")), 0);
  for (const auto& [path, mode] : cases) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode) << path;
  }
  ::umask(mask);
}

// A copy is never readable by more people than its source.
TEST(Temporaries, ACopyKeepsAPrivateSourcePrivate) {
  TempDir dir;
  writeFile(dir.file("private"), "mine");
  ::chmod(dir.file("private").c_str(), 0600);
  ASSERT_EQ(platform::copyFileReplacing(dir.file("private"), dir.file("copy")), 0);
  std::string partial;
  ASSERT_EQ(platform::makePartialCopy(dir.file("private"), dir.file("placed"), partial), 0);
  for (const std::string& path : {dir.file("copy"), partial}) {
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
  }
}

TEST_F(RenameFallback, APlacedCopyStaysLinkedToItsPartialNameUntilReleased) {
  writeFile(dir.file("from"), "content");
  std::string partial;
  ASSERT_EQ(platform::makePartialCopy(dir.file("from"), dir.file("to.doc"), partial), 0);
  EXPECT_TRUE(platform::isTemporaryName(platform::fileNameOf(partial)));
  writeFile(dir.file("taken"), "user's");
  EXPECT_EQ(platform::placePartialCopy(partial, dir.file("taken")), EEXIST);
  EXPECT_EQ(readFile(dir.file("taken")), "user's");
  ASSERT_EQ(platform::placePartialCopy(partial, dir.file("to.doc")), 0);
  struct stat placed {}, kept {};
  ASSERT_EQ(::stat(dir.file("to.doc").c_str(), &placed), 0);
  ASSERT_EQ(::stat(partial.c_str(), &kept), 0);
  EXPECT_EQ(placed.st_ino, kept.st_ino);
  platform::releasePartialCopy(partial);
  EXPECT_FALSE(testsupport::fileExists(partial));
  EXPECT_EQ(readFile(dir.file("to.doc")), "content");
  // Without hard links the partial copy is renamed into place.
  refuseLinks(EPERM);
  ASSERT_EQ(platform::makePartialCopy(dir.file("from"), dir.file("other.doc"), partial), 0);
  ASSERT_EQ(platform::placePartialCopy(partial, dir.file("other.doc")), 0);
  EXPECT_FALSE(testsupport::fileExists(partial));
  EXPECT_EQ(readFile(dir.file("other.doc")), "content");
}

TEST(CopyFileReplacing, ReplacesWholeWithNewFilePermissions) {
  TempDir dir;
  writeFile(dir.file("source"), std::string(200000, 's'));
  ::chmod(dir.file("source").c_str(), 0444);
  writeFile(dir.file("target"), "old");
  EXPECT_EQ(platform::copyFileReplacing(dir.file("source"), dir.file("target")), 0);
  EXPECT_EQ(readFile(dir.file("target")), std::string(200000, 's'));
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("target").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR) << "the copy took the source's read-only mode";
  EXPECT_EQ(platform::copyFileReplacing(dir.file("missing"), dir.file("target")), ENOENT);
  EXPECT_EQ(readFile(dir.file("target")), std::string(200000, 's'));
}

}  // namespace

namespace {

// Whatever lies under a file's name, the guarded reader returns at once:
// a FIFO with no writer, a device without end, a folder; a regular file is
// read whole within its cap, or its head.
TEST(GuardedReader, ReadsOnlyRegularFilesAndNeverWaits) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("plain"), "0123456789"));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(dir.file("fifo").c_str(), dir.file("link-to-fifo").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.file("zero").c_str()), 0);
  struct Case {
    const char* name;
    std::string path;
    int whole;  // readFileCapped with a cap of 8 bytes
    int head;   // readFileHead of 4 bytes
  };
  const Case cases[] = {
      {"a regular file over the cap", dir.file("plain"), EFBIG, 0},
      {"a FIFO", dir.file("fifo"), EISDIR, EISDIR},
      {"a link to a FIFO", dir.file("link-to-fifo"), EISDIR, EISDIR},
      {"a device without end", dir.file("zero"), EISDIR, EISDIR},
      {"a folder", dir.path(), EISDIR, EISDIR},
      {"nothing", dir.file("missing"), ENOENT, ENOENT},
  };
  for (const Case& c : cases) {
    const auto end = testsupport::runInChild([&] {
      std::string whole, head;
      std::vector<std::uint8_t> bytes;
      return platform::readFileCapped(c.path, 8, &whole) == c.whole &&
             platform::readFileCapped(c.path, 8, &bytes) == c.whole &&
             platform::readFileHead(c.path, 4, &head) == c.head && (c.head != 0 || head == "0123");
    });
    EXPECT_EQ(end, testsupport::ChildEnd::True) << c.name;
  }
  std::string bytes;
  EXPECT_EQ(platform::readFileCapped(dir.file("plain"), 10, &bytes), 0);
  EXPECT_EQ(bytes, "0123456789");
  EXPECT_FALSE(platform::isRegularFile(dir.file("fifo")));
  EXPECT_TRUE(platform::isRegularFile(dir.file("plain")));
}

// A folder's listing names its regular files alone; a name it gave that is
// since a FIFO, or a link to one or to a device, is refused at once.
TEST(GuardedReader, ListedNamesAreReadAsRegularFilesOnly) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("plain"), "0123456789"));
  ASSERT_TRUE(writeFile(dir.file("later-fifo"), "x"));
  ASSERT_TRUE(writeFile(dir.file("later-link"), "x"));
  ASSERT_TRUE(writeFile(dir.file("later-device"), "x"));
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(dir.file("plain").c_str(), dir.file("link").c_str()), 0);
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.file("sub"))));
  const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  const auto listed = platform::listedRegularFilesAt(folder);
  EXPECT_EQ(listed, (std::unordered_set<std::string>{"plain", "later-fifo", "later-link", "later-device"}));
  ::unlink(dir.file("later-fifo").c_str());
  ASSERT_EQ(::mkfifo(dir.file("later-fifo").c_str(), 0600), 0);
  ::unlink(dir.file("later-link").c_str());
  ASSERT_EQ(::symlink(dir.file("fifo").c_str(), dir.file("later-link").c_str()), 0);
  ::unlink(dir.file("later-device").c_str());
  ASSERT_EQ(::symlink("/dev/zero", dir.file("later-device").c_str()), 0);
  const auto end = testsupport::runInChild([&] {
    std::string bytes;
    return platform::readListedFileCappedAt(folder, "later-fifo", 8, &bytes) == EISDIR &&
           platform::readListedFileCappedAt(folder, "later-link", 8, &bytes) == EISDIR &&
           platform::readListedFileCappedAt(folder, "later-device", 8, &bytes) == EISDIR &&
           platform::readListedFileCappedAt(folder, "gone", 8, &bytes) == ENOENT &&
           platform::readListedFileCappedAt(folder, "plain", 8, &bytes) == EFBIG &&
           platform::readListedFileCappedAt(folder, "plain", 10, &bytes) == 0 && bytes == "0123456789";
  });
  EXPECT_EQ(end, testsupport::ChildEnd::True);
  ::close(folder);
}

// A copy into a folder takes only a regular file: a FIFO would hold it, a
// device would fill the disk.
TEST(GuardedReader, ACopyRefusesWhatIsNoRegularFile) {
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  const auto end = testsupport::runInChild([&] {
    return platform::copyFileReplacing(dir.file("fifo"), dir.file("a")) == EISDIR &&
           platform::copyFileReplacing("/dev/zero", dir.file("b")) == EISDIR;
  });
  EXPECT_EQ(end, testsupport::ChildEnd::True);
  EXPECT_FALSE(testsupport::fileExists(dir.file("a")));
  EXPECT_FALSE(testsupport::fileExists(dir.file("b")));
}

}  // namespace
