// Writers whose files lie outside the document folders, killed before each
// change they make to a file: the settings saved at the close, the single
// instance's socket, the search's store of extracted texts. The next start
// or use removes what the kill left (names of exactly the writer's own
// pattern, nothing else), a stale lock of the settings no longer holds the
// next save, and what is written then is whole.

#include "platform/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

#include <QByteArray>
#include <QDir>
#include <QSettings>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

// Writes kept as kill points, as in the document's kill tests; every other
// change always is one.
std::size_t leftoverWritesKept() {
  bool ok = false;
  const int n = qgetenv("BRINDEL_KILL_STEP_WRITES").toInt(&ok);
  return ok && n > 0 ? static_cast<std::size_t>(n) : 60;
}

testsupport::ProgramRun runChild(const QStringList& arguments) {
  return testsupport::runProgram(QStringLiteral(LEFTOVER_KILL_CHILD), arguments, QStringLiteral(KILL_STEP_SHIM));
}

std::vector<long> killPoints(const std::string& kinds) {
  std::vector<long> writes, points;
  long n = 0;
  for (const char kind : kinds) {
    if (kind == '\n') continue;
    ++n;
    (kind == 'w' ? writes : points).push_back(n);
  }
  const std::size_t stride = std::max<std::size_t>(1, writes.size() / leftoverWritesKept());
  for (std::size_t i = 0; i < writes.size(); i += stride) points.push_back(writes[i]);
  std::sort(points.begin(), points.end());
  return points;
}

QStringList entriesOf(const std::string& folder) {
  return QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                        QDir::Name);
}

// Makes the files of a folder a minute old.
void ageEntries(const std::string& folder) {
  const timespec past[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
  for (const QString& name : entriesOf(folder))
    ::utimensat(AT_FDCWD, platform::joinPath(folder, name.toStdString()).c_str(), past, AT_SYMLINK_NOFOLLOW);
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class LeftoverKillTest : public ::testing::Test {
 protected:
  // Runs the writer whole, then killed before each of its changes, each
  // time from the starting files; after each kill afterKill looks at the
  // next run. The number of kill points.
  std::size_t killAtEveryStep(const std::function<QStringList(long)>& args, const std::function<void()>& restore,
                              const std::function<void()>& afterKill) {
    restore();
    const testsupport::ProgramRun whole = runChild(args(0));
    EXPECT_FALSE(whole.killed);
    EXPECT_EQ(whole.exitCode, 0);
    const std::vector<long> points = killPoints(whole.output);
    EXPECT_GE(points.size(), 2u) << whole.output;
    for (const long killAt : points) {
      SCOPED_TRACE("killed before change " + std::to_string(killAt));
      restore();
      const testsupport::ProgramRun run = runChild(args(killAt));
      EXPECT_TRUE(run.killed) << "ended before change " << killAt << " with " << run.exitCode;
      if (!run.killed) break;
      afterKill();
      if (HasFatalFailure()) break;
    }
    return points.size();
  }

  testsupport::TempDir temp;
};

TEST_F(LeftoverKillTest, ASettingsSaveKilledAtAnyStepLeavesNothingTheNextUseKeepsOrWaitsFor) {
  const std::string config = temp.file("config");
  const std::string velnor = platform::joinPath(config, "Velnor");
  const std::string settings = platform::joinPath(velnor, "ブリンデル.ini");
  // Someone else's files of a like name stay.
  const QStringList others{"brindel.ini", "ブリンデル.ini.bak", "ブリンデル.ini.lock2", "ブリンデル.ini.abc12"};
  const auto restore = [&] {
    QDir(QString::fromStdString(config)).removeRecursively();
    QDir().mkpath(QString::fromStdString(velnor));
    ASSERT_TRUE(testsupport::writeFile(settings, "[Browser]\nMainFrameWidth=640\n"));
    ::chmod(settings.c_str(), 0644);
    for (const QString& other : others) ASSERT_TRUE(testsupport::writeFile(velnor + "/" + other.toStdString(), "x"));
  };
  const auto args = [&](long killAt) {
    return QStringList{"settings", QString::fromStdString(config), QString::number(killAt)};
  };
  QStringList expected = others;
  expected << "ブリンデル.ini";
  expected.sort();
  const std::size_t points = killAtEveryStep(args, restore, [&] {
    // The next use clears what the kill left: no lock for the next save to
    // wait for, no second copy.
    const testsupport::ProgramRun use = runChild({"settings", QString::fromStdString(config), "open"});
    ASSERT_FALSE(use.killed);
    ASSERT_EQ(use.exitCode, 0);
    EXPECT_EQ(entriesOf(velnor), expected);
    const testsupport::ProgramRun next = runChild(args(0));
    ASSERT_FALSE(next.killed);
    ASSERT_EQ(next.exitCode, 0);
    EXPECT_EQ(entriesOf(velnor), expected);
    QSettings saved(QString::fromStdString(settings), QSettings::IniFormat);
    EXPECT_EQ(saved.value("Browser/MainFrameWidth").toInt(), 800);
    EXPECT_EQ(modeOf(settings), 0600u);
  });
  std::printf("settings save: %zu kill points, nothing left behind after the next save\n", points);
}

TEST_F(LeftoverKillTest, AnInstanceKilledAtAnyStepOfItsListeningLeavesNoFolderInTheRuntimeFolder) {
  const std::string runtime = temp.file("runtime");
  const auto restore = [&] {
    QDir(QString::fromStdString(runtime)).removeRecursively();
    QDir().mkpath(QString::fromStdString(runtime));
    ::chmod(runtime.c_str(), 0700);
    // Another program's hidden folder of a like name, with a file in it.
    QDir().mkpath(QString::fromStdString(runtime + "/.other1"));
    ASSERT_TRUE(testsupport::writeFile(runtime + "/.other1/s", "x"));
  };
  const auto args = [&](long killAt) {
    return QStringList{"instance", QString::fromStdString(runtime), QString::number(killAt)};
  };
  const std::size_t points = killAtEveryStep(args, restore, [&] {
    const testsupport::ProgramRun next = runChild(args(0));
    ASSERT_FALSE(next.killed);
    ASSERT_EQ(next.exitCode, 0);
    // The lock file stays; the socket goes with the process that listened.
    const QStringList left = entriesOf(runtime);
    EXPECT_EQ(left.size(), 2) << left.join(' ').toStdString();
    for (const QString& name : left) EXPECT_TRUE(name == ".other1" || name.endsWith(".lock")) << name.toStdString();
  });
  std::printf("instance listening: %zu kill points, no folder left in the runtime folder\n", points);
}

TEST_F(LeftoverKillTest, AStoreOfExtractedTextsKilledAtAnyStepLeavesNoTemporaryAfterTheNextStore) {
  const std::string files = temp.file("files");
  QDir().mkpath(QString::fromStdString(files));
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
    ASSERT_TRUE(testsupport::writeFile(platform::joinPath(files, name), name));
  // Out of the window in which a file is too fresh to be told from its next write.
  ageEntries(files);
  const std::string cache = temp.file("textcache");
  const auto restore = [&] {
    QDir(QString::fromStdString(cache)).removeRecursively();
    QDir().mkpath(QString::fromStdString(cache));
    ASSERT_TRUE(testsupport::writeFile(cache + "/notes.txt.abcdef", "someone else's"));
  };
  const auto args = [&](long killAt) {
    return QStringList{"texts", QString::fromStdString(cache), QString::fromStdString(files), QString::number(killAt)};
  };
  const std::size_t points = killAtEveryStep(args, restore, [&] {
    const testsupport::ProgramRun next = runChild(args(0));
    ASSERT_FALSE(next.killed);
    ASSERT_EQ(next.exitCode, 0);
    const QStringList left = entriesOf(cache);
    EXPECT_EQ(left.size(), 4) << left.join(' ').toStdString();
    for (const QString& name : left)
      EXPECT_TRUE(name == "notes.txt.abcdef" || (name.size() == 20 && name.endsWith(".txt"))) << name.toStdString();
  });
  std::printf("text cache store: %zu kill points, no temporary left after the next store\n", points);
}

}  // namespace
