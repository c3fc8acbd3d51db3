// The trash: each entry described whole before its item moves, failures
// leaving nothing behind, an entry cut short taken over by the item's next
// trashing and no other, or taken back at the next start when the trashing
// was recorded, the deletion date in the system's time, and the trash
// folders of other file systems.

#include "platform/clock.h"
#include "platform/file_seam.h"
#include "platform/paths.h"
#include "platform/trash.h"

#include "tests/support/test_env.h"
#include "tests/support/trashing_cut_short.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// Byte names: a name need not be UTF-8, which Qt's files would not keep.
void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}
bool present(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}
std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  if (fs::exists(folder))
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class TrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setFixedNowForTests(QDateTime(QDate(2026, 12, 24), QTime(10, 5, 9)));
    fs::remove_all(trash);
  }
  void TearDown() override {
    platform::setFixedNowForTests(std::nullopt);
    fs::remove_all(trash);
  }
  std::string info(const std::string& entry) const { return trash + "/info/" + entry + ".trashinfo"; }
  std::string file(const std::string& entry) const { return trash + "/files/" + entry; }

  TempDir dir;
  const std::string trash =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() + "/Trash";
};

// The description is made, written and flushed before the item moves, so a
// process stopped at any step leaves no file in the trash that a trash tool
// could not restore. Its path is encoded byte by byte.
TEST_F(TrashTest, AnEntryIsDescribedWholeBeforeItsItemMoves) {
  const std::string name = "見積 100%\xFF.doc";
  const std::string item = platform::joinPath(dir.path(), name);
  put(item, "paper");
  struct Step {
    platform::FileOp op;
    std::string path;
  };
  std::vector<Step> steps;
  {
    platform::ScopedFileFaults watch([&](const platform::FileOpCall& call) {
      if (call.op != platform::FileOp::Lookup && call.op != platform::FileOp::MakeFolder)
        steps.push_back({call.op, call.path});
      return 0;
    });
    ASSERT_EQ(platform::moveToTrash(item), 0);
  }
  ASSERT_GE(steps.size(), 5u);
  const std::vector<platform::FileOp> order{platform::FileOp::OpenForWrite, platform::FileOp::Write,
                                            platform::FileOp::Sync, platform::FileOp::Sync,
                                            platform::FileOp::Rename};
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(steps[i].op, order[i]) << i;
  EXPECT_EQ(steps[0].path, info(name));
  EXPECT_EQ(steps[3].path, trash + "/info") << "the description's name is lasting before the move";
  EXPECT_EQ(steps[4].path, item);

  EXPECT_FALSE(present(item));
  EXPECT_EQ(bytesOf(file(name)), "paper");
  const std::string encoded = QByteArray::fromStdString(dir.path()).toPercentEncoding("/").toStdString() +
                              "/%E8%A6%8B%E7%A9%8D%20100%25%FF.doc";
  EXPECT_EQ(bytesOf(info(name)),
            "[Trash Info]\nPath=" + encoded + "\nDeletionDate=2026-12-24T10:05:09\n");
  EXPECT_EQ(platform::trashInfoPath(bytesOf(info(name))), item);

  // An item of the same name after it takes the next name, its extension last.
  put(item, "second");
  ASSERT_EQ(platform::moveToTrash(item), 0);
  const std::string second = "見積 100%\xFF.2.doc";
  EXPECT_EQ(bytesOf(file(second)), "second");
  EXPECT_EQ(platform::trashInfoPath(bytesOf(info(second))), item);
}

// A step that fails after the description was made takes the description
// away again: the item stays where it was, and the trash holds nothing of it.
TEST_F(TrashTest, AFailureAfterTheDescriptionLeavesNothingInTheTrash) {
  for (const auto& [op, error] : {std::pair{platform::FileOp::Write, ENOSPC}, std::pair{platform::FileOp::Sync, EIO},
                                  std::pair{platform::FileOp::Rename, EXDEV}}) {
    SCOPED_TRACE(static_cast<int>(op));
    const std::string item = dir.file("memo.txt");
    put(item, "memo");
    {
      platform::ScopedFileFaults fail(platform::failFileOpsOf(op, error, 1));
      EXPECT_EQ(platform::moveToTrash(item), error);
    }
    EXPECT_EQ(bytesOf(item), "memo");
    EXPECT_TRUE(namesIn(trash + "/info").empty());
    EXPECT_TRUE(namesIn(trash + "/files").empty());
  }
  EXPECT_EQ(platform::moveToTrash(dir.file("gone.txt")), ENOENT);
}

// What a trashing cut short left (a description naming this item, or an
// empty one, without its file) is taken over by the item's next trashing;
// the entries of other items, a file without a description and a
// description that a writer holds are left as they are.
TEST_F(TrashTest, AnEntryCutShortIsTakenOverByTheSameItemOnly) {
  const std::string item = dir.file("report.doc");
  const QDateTime earlier(QDate(2026, 12, 1), QTime(9, 0));
  struct Case {
    const char* what;
    std::function<void()> leave;  // what lies in the trash under "report.doc"
    bool takenOver;
  } cases[] = {
      {"a whole description of this item, without its file", [&] { put(info("report.doc"), platform::trashInfoText(item, earlier)); }, true},
      {"an empty description", [&] { put(info("report.doc"), ""); }, true},
      {"another item's description without its file",
       [&] { put(info("report.doc"), platform::trashInfoText(dir.file("other/report.doc"), earlier)); }, false},
      {"a file without a description", [&] { put(file("report.doc"), "someone's"); }, false},
      {"a whole entry of this item", [&] {
         put(info("report.doc"), platform::trashInfoText(item, earlier));
         put(file("report.doc"), "trashed before");
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(trash);
    fs::create_directories(trash + "/info");
    fs::create_directories(trash + "/files");
    c.leave();
    const std::string left = present(file("report.doc")) ? bytesOf(file("report.doc")) : std::string();
    put(item, "paper");
    ASSERT_EQ(platform::moveToTrash(item), 0);
    const std::string taken = c.takenOver ? "report.doc" : "report.2.doc";
    EXPECT_EQ(bytesOf(file(taken)), "paper");
    EXPECT_EQ(platform::trashInfoPath(bytesOf(info(taken))), item);
    EXPECT_EQ(namesIn(trash + "/info").size(), c.takenOver || c.what == std::string("a file without a description") ? 1u : 2u);
    if (!left.empty()) {
      EXPECT_EQ(bytesOf(file("report.doc")), left) << "what was there stays";
    }
  }

  // A description another trashing is still writing (it holds it locked).
  fs::remove_all(trash);
  fs::create_directories(trash + "/info");
  put(info("report.doc"), "");
  const int writer = ::open(info("report.doc").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
  put(item, "paper");
  ASSERT_EQ(platform::moveToTrash(item), 0);
  ::close(writer);
  EXPECT_TRUE(present(info("report.doc")));
  EXPECT_EQ(bytesOf(file("report.2.doc")), "paper");
}

// Trash tools read DeletionDate in the system's time: a program that runs
// in Japan time writes the moment as the system's zone shows it.
TEST_F(TrashTest, TheDeletionDateIsTheSystemsLocalTime) {
  struct Case {
    const char* zone;
    const char* written;
  } cases[] = {
      {"UTC", "2026-12-24T01:05:09"},
      {"America/New_York", "2026-12-23T20:05:09"},
      {"Asia/Tokyo", "2026-12-24T10:05:09"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    platform::setSystemTimeZoneForTests(QTimeZone(c.zone));
    fs::remove_all(trash);
    const std::string item = dir.file("memo.txt");
    put(item, "memo");
    ASSERT_EQ(platform::moveToTrash(item), 0);
    EXPECT_NE(bytesOf(info("memo.txt")).find(std::string("\nDeletionDate=") + c.written + "\n"), std::string::npos)
        << bytesOf(info("memo.txt"));
  }
  platform::setSystemTimeZoneForTests(std::nullopt);
}

// A recorded trashing killed before its item moved is taken back by the
// next start: the description it made goes, wherever the names before it
// led it, the item stays, and what lies beside it stays as it was. One
// killed after its item moved takes nothing back.
TEST_F(TrashTest, ARecordedTrashingCutShortIsTakenBackAndNothingElse) {
  const std::string item = dir.file("書類");
  const std::string record = dir.file("trashing.pending");
  const std::string elsewhere = dir.file("other/書類");
  struct Case {
    const char* what;
    std::function<void()> before;  // what lies in the trash first
    const char* ours;              // the entry name the trashing took
  } cases[] = {
      {"an empty trash", [] {}, "書類"},
      {"a whole entry of another folder of the name", [&] {
         put(info("書類"), platform::trashInfoText(elsewhere, QDateTime(QDate(2026, 12, 1), QTime(9, 0))));
         fs::create_directories(file("書類"));
       }, "書類.2"},
      {"another folder's entry cut short under the name", [&] {
         put(info("書類"), platform::trashInfoText(elsewhere, QDateTime(QDate(2026, 12, 1), QTime(9, 0))));
       }, "書類.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(trash);
    fs::create_directories(trash + "/info");
    fs::create_directories(trash + "/files");
    c.before();
    const std::set<std::string> lyingBefore = namesIn(trash + "/info");
    fs::create_directories(item);
    put(item + "/memo.txt", "memo");
    testsupport::cutShortBeforeTheMove(item, [&] { EXPECT_EQ(platform::moveToTrashRecorded(item, record), EIO); });
    ASSERT_TRUE(present(info(c.ours))) << "the kill left the description";
    ASSERT_TRUE(present(record));

    EXPECT_TRUE(platform::takeBackInterruptedTrashing(record));
    EXPECT_EQ(namesIn(trash + "/info"), lyingBefore);
    EXPECT_EQ(bytesOf(item + "/memo.txt"), "memo");
    EXPECT_FALSE(present(record));
  }

  // Killed once the folder lay in the trash, before the record went.
  {
    platform::ScopedFileFaults keepRecord([&](const platform::FileOpCall& call) {
      return call.op == platform::FileOp::Unlink && call.path == record ? EIO : 0;
    });
    ASSERT_EQ(platform::moveToTrashRecorded(item, record), 0);
  }
  ASSERT_TRUE(present(record));
  EXPECT_FALSE(platform::takeBackInterruptedTrashing(record));
  EXPECT_EQ(platform::trashInfoPath(bytesOf(info("書類.2"))), item);
  EXPECT_EQ(bytesOf(file("書類.2") + "/memo.txt"), "memo");
  EXPECT_FALSE(present(record));
}

// The trash at the top of another file system: an administrator's sticky
// .Trash gives each user a folder in it; otherwise each user has his own
// .Trash-$uid, which must be his and no link. Paths there are relative.
TEST_F(TrashTest, AnotherFileSystemsTrashFollowsItsRules) {
  const std::string uid = std::to_string(::getuid());
  struct Case {
    const char* what;
    std::function<void(const std::string& top)> make;
    std::string expected;  // relative to the top; empty: none may be used
  } cases[] = {
      {"nothing there yet", [](const std::string&) {}, ".Trash-" + uid},
      {"a sticky .Trash", [](const std::string& top) {
         fs::create_directory(top + "/.Trash");
         ::chmod((top + "/.Trash").c_str(), 01777);
       }, ".Trash/" + uid},
      {"a .Trash that is not sticky", [](const std::string& top) { fs::create_directory(top + "/.Trash"); },
       ".Trash-" + uid},
      {"a .Trash that is a link to a sticky folder", [](const std::string& top) {
         fs::create_directory(top + "/elsewhere");
         ::chmod((top + "/elsewhere").c_str(), 01777);
         fs::create_directory_symlink(top + "/elsewhere", top + "/.Trash");
       }, ".Trash-" + uid},
      {"a .Trash-$uid that is a link", [uid](const std::string& top) {
         fs::create_directory(top + "/elsewhere");
         fs::create_directory_symlink(top + "/elsewhere", top + "/.Trash-" + uid);
       }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir top;
    c.make(top.path());
    const std::optional<std::string> folder = platform::topdirTrashFolder(top.path());
    if (c.expected.empty()) {
      EXPECT_FALSE(folder.has_value()) << *folder;
      continue;
    }
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, top.path() + "/" + c.expected);
    struct stat st {};
    ASSERT_EQ(::stat((*folder + "/info").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }

  TempDir top;
  fs::create_directory(top.path() + "/書類");
  const std::string item = top.path() + "/書類/a.txt";
  put(item, "a");
  const std::optional<std::string> folder = platform::topdirTrashFolder(top.path());
  ASSERT_TRUE(folder.has_value());
  ASSERT_EQ(platform::moveToTrash(item, platform::TrashPlace{*folder, top.path()}), 0);
  EXPECT_EQ(bytesOf(*folder + "/files/a.txt"), "a");
  EXPECT_EQ(platform::trashInfoPath(bytesOf(*folder + "/info/a.txt.trashinfo")), "書類/a.txt");
}

TEST(TrashEntryName, KeepsTheExtensionAndFitsTheDescriptionsName) {
  EXPECT_EQ(platform::trashEntryName("a.doc", 1), "a.doc");
  EXPECT_EQ(platform::trashEntryName("a.doc", 3), "a.3.doc");
  EXPECT_EQ(platform::trashEntryName("folder", 2), "folder.2");
  EXPECT_EQ(platform::trashEntryName(".profile", 2), ".profile.2");
  for (const std::string& name : {std::string(300, 'n') + ".doc", std::string(240, 'n') + "あ.doc"}) {
    const std::string entry = platform::trashEntryName(name, 12);
    EXPECT_LE(entry.size() + std::string(".trashinfo").size(), platform::kMaxNameBytes) << entry;
    EXPECT_TRUE(entry.ends_with(".12.doc")) << entry;
  }
  EXPECT_EQ(platform::trashEntryName(std::string(239, 'n') + "あ.doc", 1), std::string(239, 'n') + ".doc");
}

}  // namespace
