#include "shell/fd3_app.h"

#include "catalogue/file_utilities.h"
#include "dialogs/busy_flag.h"
#include "catalogue/related_word_dictionary.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "platform/program_folder.h"
#include "platform/trash.h"
#include "platform/user_interaction.h"
#include "shell/main_frame.h"
#include "shell/single_instance.h"
#include "tests/shell/fresh_environment.h"
#include "tests/shell/wait_until.h"
#include "tests/support/trashing_cut_short.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QLocalServer>
#include <QLocalSocket>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using testsupport::fileExists;
using testsupport::writeFile;

std::string ini(const std::string& key) {
  return platform::getProfileString(platform::programIniPath(), "ブリンデル", key, "<none>");
}

// The permission bits of a path.
int modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The process's mask for new files, put back at the end of a scope.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(old_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

// What the frame did, in order.
struct FrameLog {
  std::vector<std::string> events;
  void attach(CMainFrame* frame) {
    QObject::connect(frame, &CMainFrame::restoredAfterStart, [this] { events.push_back("restored"); });
    QObject::connect(frame, &CMainFrame::pendingWorkServed, [this](CMainFrame::Request r, const QString& line) {
      const char* name = r == CMainFrame::Request::Scan            ? "scan"
                         : r == CMainFrame::Request::EarlierImport ? "earlier import"
                         : r == CMainFrame::Request::ListImport    ? "list import"
                                                                   : "leftovers";
      events.push_back(std::string(name) + ": " + line.toStdString());
    });
  }
};

class StartupTest : public ::testing::Test {
 protected:
  FreshEnvironment env;
  platform::RecordingUserInteraction recorder;
};

TEST_F(StartupTest, FirstStartPreparesEverythingAndServesItsOwnSwitchesAfterTheRestore) {
  const std::string importFolder = platform::workFolder("import");
  QDir().mkpath(QString::fromStdString(importFolder));
  writeFile(platform::joinPath(importFolder, "x.ini"),
            "[Command]\nImportObjCount=1\n[ImportObj1]\nItemCount=1\nItemTitle1=memo\nItemExt1=txt\n");
  writeFile(platform::joinPath(importFolder, "memo.txt"), "handed over");
  // A private paper, under the usual mask for new files.
  QFile::setPermissions(QString::fromStdString(platform::joinPath(importFolder, "memo.txt")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  const ScopedUmask usual(022);

  CFD3App app;
  ASSERT_TRUE(app.InitInstance({"/Scanning", "/Import", "x.ini"}));
  FrameLog log;
  log.attach(app.Frame());
  ASSERT_TRUE(app.Frame()->isVisible());
  EXPECT_EQ(app.Frame()->windowTitle(), "ブリンデル3");
  EXPECT_TRUE(RelatedWordDictionaryOpened());
  EXPECT_TRUE(fileExists(platform::joinPath(env.programFolder(), "Synonym.jf1")));
  EXPECT_EQ(ini("VERSION"), "3.0");
  EXPECT_EQ(ini("INSTPATH"), platform::parentPath(env.programFolder()));
  EXPECT_EQ(app.Frame()->CommandLine(), "/Scanning /Import x.ini");
  EXPECT_TRUE(fileExists(importFolder));  // kept for the list import
  EXPECT_TRUE(log.events.empty());        // requests are posted, not run

  ASSERT_TRUE(waitUntil([&] { return log.events.size() == 3; }));
  EXPECT_EQ(log.events, (std::vector<std::string>{"restored", "scan: /Scanning /Import x.ini",
                                                   "list import: /Scanning /Import x.ini"}));
  // The list import registered the handed-over file in a new folder below
  // the open folder, opened that folder and emptied the drop folder.
  const std::string open = app.Frame()->Document()->FolderPath();
  EXPECT_EQ(platform::fileNameOf(open), "KPXからのインポート");
  EXPECT_EQ(platform::parentPath(open), platform::withoutTrailingSlash(app.Frame()->DesktopCombo()->currentText().toStdString()));
  EXPECT_TRUE(fileExists(platform::joinPath(open, "memo.txt")));
  EXPECT_EQ(app.Frame()->Document()->EntryList().GetCount(), 1);
  EXPECT_FALSE(fileExists(importFolder));
  // The papers' folders and catalogues that the start made are the user's
  // alone, and the private paper stayed private.
  const std::string desktop = platform::parentPath(open);
  EXPECT_EQ(modeOf(desktop), 0700);
  EXPECT_EQ(modeOf(open), 0700);
  for (const std::string& folder : {desktop, open}) {
    if (fileExists(platform::joinPath(folder, "info.mdb"))) {
      EXPECT_EQ(modeOf(platform::joinPath(folder, "info.mdb")), 0600) << folder;
    }
  }
  EXPECT_TRUE(fileExists(platform::joinPath(open, "info.mdb")));
  EXPECT_EQ(modeOf(platform::joinPath(open, "info.bk")), 0600);
  EXPECT_EQ(modeOf(platform::joinPath(open, "memo.txt")), 0600);
  FirstInstanceConnection connection;
  EXPECT_TRUE(connection.Connect());  // the window is marked
  connection.Finish();
  EXPECT_EQ(app.ExitInstance(0), 0);
  EXPECT_FALSE(RelatedWordDictionaryOpened());
  EXPECT_TRUE(recorder.shown().empty());
}

// Qt's own buttons read Japanese once the program has started, as every
// other text of it does.
TEST_F(StartupTest, QtsStandardButtonsSpeakJapanese) {
  if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ja.qm")))
    GTEST_SKIP() << "Qt's Japanese translations are not installed";
  CFD3App app;
  ASSERT_TRUE(app.InitInstance({}));
  QMessageBox box;
  box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("はい(&Y)"));
  EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("いいえ(&N)"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("キャンセル"));
  app.ExitInstance(0);
}

TEST_F(StartupTest, WithoutImportAnEmptyImportFolderGoesAndStoredValuesStay) {
  platform::ensureProgramFolder();
  platform::writeProfileString(platform::programIniPath(), "ブリンデル", "VERSION", "2.0");
  platform::writeProfileString(platform::programIniPath(), "ブリンデル", "INSTPATH", "/stale/place");
  const std::string importFolder = platform::workFolder("import");
  QDir().mkpath(QString::fromStdString(importFolder + "/sub"));

  CFD3App app;
  ASSERT_TRUE(app.InitInstance({}));
  EXPECT_FALSE(fileExists(importFolder));
  EXPECT_TRUE(recorder.shown().empty());
  EXPECT_EQ(ini("VERSION"), "2.0");
  EXPECT_EQ(ini("INSTPATH"), "/stale/place");
  app.ExitInstance(0);
}

// A list import whose request names no file tells the user, as a missing
// request file does; the drop folder stays for that start and goes at the
// next start without a list import.
TEST_F(StartupTest, ListImportWithoutARequestFileNameSaysSoAndTheDropFolderGoesNextStart) {
  const std::vector<QStringList> commandLines = {{"/Import", ""}, {"/Import"}};
  for (const QStringList& arguments : commandLines) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    platform::ensureProgramFolder();
    const std::string importFolder = platform::workFolder("import");
    QDir().mkpath(QString::fromStdString(importFolder));
    recorder.clear();
    {
      CFD3App app;
      ASSERT_TRUE(app.InitInstance(arguments));
      ASSERT_TRUE(waitUntil([&] { return !recorder.shown().empty(); }));
      EXPECT_EQ(recorder.texts(), std::vector<std::string>{"インポート情報がありません。"});
      EXPECT_TRUE(fileExists(importFolder));
      app.ExitInstance(0);
    }
    recorder.clear();
    {
      CFD3App app;
      ASSERT_TRUE(app.InitInstance({}));
      EXPECT_FALSE(fileExists(importFolder));
      EXPECT_TRUE(recorder.shown().empty());
      app.ExitInstance(0);
    }
  }
}

// What a list import cut short by a kill left in the drop folder without a
// row was named at every start until the user removed it by hand: the
// start files it, once the window is free, in a list-import folder of its
// own below the folder the window shows, says where once, and the next
// start finds nothing left and says nothing.
TEST_F(StartupTest, WhatAKilledListImportLeftIsFiledOnceTheWindowIsFreeAndToldOnce) {
  platform::ensureProgramFolder();
  const std::string importFolder = platform::workFolder("import");
  QDir().mkpath(QString::fromStdString(importFolder));
  writeFile(platform::joinPath(importFolder, "x.ini"),
            "[Command]\nImportObjCount=1\n[ImportObj1]\nItemCount=1\nItemTitle1=memo\nItemExt1=txt\n");
  writeFile(platform::joinPath(importFolder, "memo.txt"), "handed over");
  {
    CFD3App app;
    ASSERT_TRUE(app.InitInstance({}));
    FrameLog log;
    log.attach(app.Frame());
    EXPECT_TRUE(recorder.shown().empty()) << recorder.texts().front();  // nothing during the start itself
    ASSERT_TRUE(waitUntil([&] { return log.events.size() == 2; }));
    EXPECT_EQ(log.events, (std::vector<std::string>{"restored", "leftovers: "}));
    const std::string shown = app.Frame()->Document()->FolderPath();
    EXPECT_EQ(platform::fileNameOf(shown), "KPXからのインポート");
    EXPECT_EQ(platform::parentPath(shown),
              platform::withoutTrailingSlash(app.Frame()->DesktopCombo()->currentText().toStdString()));
    EXPECT_EQ(testsupport::readFile(platform::joinPath(shown, "memo.txt")), "handed over");
    EXPECT_EQ(app.Frame()->Document()->EntryList().GetCount(), 1);
    EXPECT_FALSE(fileExists(importFolder));
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{"前回のリスト インポートで渡されたまま登録されていなかった"
                                                         "ファイルを、次のフォルダに登録しました。\n" +
                                                         shown + "\n\nmemo.txt"});
    app.ExitInstance(0);
  }
  recorder.clear();
  {
    CFD3App app;
    ASSERT_TRUE(app.InitInstance({}));
    FrameLog log;
    log.attach(app.Frame());
    ASSERT_TRUE(waitUntil([&] { return !log.events.empty() && !IsBusy(); }));
    EXPECT_EQ(log.events, std::vector<std::string>{"restored"});
    EXPECT_TRUE(recorder.shown().empty()) << recorder.texts().front();
    app.ExitInstance(0);
  }
}

// On a machine whose time is not Japan's, the program's own dates are Japan
// time while a trash entry, which the desktop's file manager reads, tells
// the machine's time: a document deleted at 05:00 on 1 May in Japan was
// deleted at 20:00 on 30 April on a UTC machine.
TEST_F(StartupTest, TheProgramsDatesAreJapansAndTrashEntriesTheMachines) {
  env.set("TZ", "UTC0");
  struct Restore {
    ~Restore() {
      platform::setFixedNowForTests(std::nullopt);
      setenv("TZ", "JST-9", 1);
      platform::useProgramTimeZone();  // the zone the other tests start with
    }
  } restore;
  CFD3App app;
  ASSERT_TRUE(app.InitInstance({}));
  platform::setFixedNowForTests(QDateTime(QDate(2026, 5, 1), QTime(5, 0)));
  EXPECT_EQ(platform::todayYmd(), 20260501);

  const std::string memo = env.path("memo.txt");
  ASSERT_TRUE(writeFile(memo, "memo"));
  ASSERT_EQ(ShellDelete(memo, false), 0);
  const std::optional<platform::TrashPlace> trash = platform::trashPlaceFor(memo);
  ASSERT_TRUE(trash.has_value());
  const std::string entry = testsupport::readFile(trash->folder + "/info/memo.txt.trashinfo");
  EXPECT_NE(entry.find("\nDeletionDate=2026-04-30T20:00:00\n"), std::string::npos) << entry;
  app.ExitInstance(0);
}

// A folder's delete to the trash killed before the folder moved left an
// entry that lists it in the trash while it is still here: the next start
// takes the entry back, and the folder stays as it was.
TEST_F(StartupTest, AFoldersTrashEntryCutShortIsTakenBackAtTheNextStart) {
  platform::ensureProgramFolder();
  const std::string folder = env.path("書類");
  QDir().mkpath(QString::fromStdString(folder));
  ASSERT_TRUE(writeFile(folder + "/memo.txt", "memo"));
  const std::optional<platform::TrashPlace> trash = platform::trashPlaceFor(folder);
  ASSERT_TRUE(trash.has_value());
  const std::string entry = trash->folder + "/info/書類.trashinfo";
  QFile::remove(QString::fromStdString(entry));
  testsupport::cutShortBeforeTheMove(folder, [&] { EXPECT_NE(ShellDelete(folder, false), 0); });
  ASSERT_TRUE(fileExists(entry));

  CFD3App app;
  ASSERT_TRUE(app.InitInstance({}));
  EXPECT_FALSE(fileExists(entry));
  EXPECT_EQ(testsupport::readFile(folder + "/memo.txt"), "memo");
  EXPECT_TRUE(recorder.shown().empty());
  app.ExitInstance(0);
}

// A request that hands nothing (its only object has no items) while a
// picture lies in the drop folder: the picture is filed in a list-import
// folder of its own, which the window shows, the user is told once where,
// and the next start finds nothing left and says nothing.
TEST_F(StartupTest, APictureARequestDidNotHandIsFiledAndToldOnce) {
  platform::ensureProgramFolder();
  const std::string importFolder = platform::workFolder("import");
  QDir().mkpath(QString::fromStdString(importFolder));
  writeFile(platform::joinPath(importFolder, "x.ini"), "[Command]\nImportObjCount=1\n[ImportObj1]\nItemCount=0\n");
  QImage picture(300, 200, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  ASSERT_TRUE(picture.save(QString::fromStdString(platform::joinPath(importFolder, "写真.png"))));
  {
    CFD3App app;
    ASSERT_TRUE(app.InitInstance({"/Import", "x.ini"}));
    FrameLog log;
    log.attach(app.Frame());
    ASSERT_TRUE(waitUntil([&] { return log.events.size() == 2; }));
    const std::string shown = app.Frame()->Document()->FolderPath();
    EXPECT_EQ(platform::fileNameOf(shown), "KPXからのインポート");
    EXPECT_EQ(app.Frame()->Document()->EntryList().GetCount(), 1);
    EXPECT_EQ(QDir(QString::fromStdString(shown)).entryList({QStringLiteral("写真.*")}, QDir::Files),
              QStringList{QStringLiteral("写真.jpg")});
    EXPECT_FALSE(fileExists(importFolder));
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{"インポートの依頼で登録されなかったファイルがインポート用の"
                                                         "フォルダにあったため、次のフォルダに登録しました。\n" +
                                                         shown + "\n\n写真.png"});
    app.ExitInstance(0);
  }
  recorder.clear();
  {
    CFD3App app;
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_TRUE(recorder.shown().empty()) << recorder.texts().front();
    app.ExitInstance(0);
  }
}

TEST_F(StartupTest, DictionaryThatCannotBeOpenedEndsTheStartBeforeTheIniFile) {
  struct Case {
    const char* name;
    std::function<void(FreshEnvironment&)> prepare;
    const char* message;
  };
  const Case cases[] = {
      {"missing",
       [](FreshEnvironment& e) { e.set("BRINDEL_SHARE", e.path("empty-share")); },
       "警告：関連語辞書が見つかりません"},
      {"damaged",
       [](FreshEnvironment& e) {
         platform::ensureProgramFolder();
         writeFile(platform::joinPath(e.programFolder(), "synonym.bdy"), "xy");
       },
       "警告：関連語辞書を開けません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshEnvironment fresh;
    c.prepare(fresh);
    recorder.clear();
    CFD3App app;
    EXPECT_FALSE(app.InitInstance({"/Scanning"}));
    EXPECT_EQ(app.ExitCode(), 1);
    EXPECT_EQ(app.Frame(), nullptr);
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(ini("VERSION"), "<none>");
    FirstInstanceConnection connection;
    EXPECT_FALSE(connection.Connect());  // never marked
    EXPECT_EQ(app.ExitInstance(app.ExitCode()), 1);
  }
}

TEST_F(StartupTest, WorkLogHeldElsewhereWarnsAndStarts) {
  platform::ensureProgramFolder();
  const std::string jf1 = platform::joinPath(env.programFolder(), "Synonym.jf1");
  writeFile(jf1, "");
  const int fd = ::open(jf1.c_str(), O_RDWR);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  CFD3App app;
  EXPECT_TRUE(app.InitInstance({}));
  ::close(fd);
  EXPECT_EQ(recorder.texts(), std::vector<std::string>{"エラー：関連語バックアップ用のファイルを作成できません\n"
                                                       "辞書編集に関する作業記録の保管は行いません"});
  EXPECT_EQ(ini("VERSION"), "3.0");
  app.ExitInstance(0);
}

TEST_F(StartupTest, RepeatedStartForwardsOrEndsSilently) {
  CFD3App first;
  ASSERT_TRUE(first.InitInstance({}));
  FrameLog log;
  log.attach(first.Frame());
  ASSERT_TRUE(waitUntil([&] { return log.events.size() == 1; }));  // restored

  CFD3App second;
  EXPECT_FALSE(second.InitInstance({"/DU2.Import", "c:/req.ini"}));
  EXPECT_EQ(second.ExitCode(), 0);
  EXPECT_EQ(second.Frame(), nullptr);
  EXPECT_EQ(ini("CmdLine"), "/DU2.Import c:/req.ini");
  ASSERT_TRUE(waitUntil([&] { return log.events.size() == 2; }));
  EXPECT_EQ(log.events[1], "earlier import: /DU2.Import c:/req.ini");
  first.ExitInstance(0);
}

// The command line cannot be stored: the running instance is brought to the
// front, but the request is not forwarded. The test plays the running
// instance and reads all that the repeated start sends, to its end.
TEST_F(StartupTest, RequestThatCannotBeStoredIsNotForwarded) {
  SingleInstance running;
  ASSERT_TRUE(running.TakeMutex());
  QLocalServer::removeServer(SingleInstance::ServerPath());
  QLocalServer server;
  ASSERT_TRUE(server.listen(SingleInstance::ServerPath()));
  const QString iniPath = QString::fromStdString(platform::programIniPath());
  QFile::remove(iniPath);
  QDir().mkpath(iniPath);
  for (const auto& [args, message] : {std::pair{QStringList{"/DU2.Import", "a"}, "コンバートに失敗しました。"},
                                      std::pair{QStringList{"/Import", "b"}, "インポートに失敗しました。"}}) {
    recorder.clear();
    CFD3App again;
    EXPECT_FALSE(again.InitInstance(args));
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{message});
    ASSERT_TRUE(server.waitForNewConnection(5000));
    std::unique_ptr<QLocalSocket> connection(server.nextPendingConnection());
    QByteArray sent = connection->readAll();
    while (connection->state() == QLocalSocket::ConnectedState && connection->waitForReadyRead(5000))
      sent += connection->readAll();
    sent += connection->readAll();
    EXPECT_EQ(sent, "ACTIVATE\n") << args.join(' ').toStdString();
  }
}

// A request path may hold the text of a switch; only whole arguments are
// switches, at the first start and in a repeated start's hand-over.
TEST_F(StartupTest, PathsThatHoldASwitchAreNoSwitches) {
  const std::string importFolder = platform::workFolder("import");
  QDir().mkpath(QString::fromStdString(importFolder));
  CFD3App first;
  ASSERT_TRUE(first.InitInstance({"/DU2.Import", "/home/u/Imports/req.ini"}));
  FrameLog log;
  log.attach(first.Frame());
  EXPECT_FALSE(fileExists(importFolder)) << "no list import was asked for";
  ASSERT_TRUE(waitUntil([&] { return log.events.size() == 2; }));
  EXPECT_EQ(log.events[1], "earlier import: /DU2.Import /home/u/Imports/req.ini");

  CFD3App second;
  EXPECT_FALSE(second.InitInstance({"/DU2.Import", "/mnt/Scanning/Imports/b.ini"}));
  ASSERT_TRUE(waitUntil([&] { return log.events.size() == 3; }));
  EXPECT_EQ(log.events[2], "earlier import: /DU2.Import /mnt/Scanning/Imports/b.ini");
  EXPECT_EQ(ini("CmdLine"), "/DU2.Import /mnt/Scanning/Imports/b.ini");
  // A request of another kind after them shows that nothing else was queued.
  CFD3App third;
  EXPECT_FALSE(third.InitInstance({"/Scanning"}));
  ASSERT_TRUE(waitUntil([&] { return log.events.size() == 4; }));
  EXPECT_EQ(log.events[3].rfind("scan: ", 0), 0u) << log.events[3];
  first.ExitInstance(0);
}

TEST_F(StartupTest, RepeatedStartBeforeTheWindowIsMarkedEndsWithoutAWord) {
  SingleInstance starting;  // a first instance that holds the lock, no window yet
  ASSERT_TRUE(starting.TakeMutex());
  CFD3App app;
  EXPECT_FALSE(app.InitInstance({"/Scanning"}));
  EXPECT_EQ(app.ExitCode(), 0);
  EXPECT_TRUE(recorder.shown().empty());
}

TEST_F(StartupTest, LeftOverSocketFileDoesNotBlockTheStart) {
  writeFile(SingleInstance::ServerPath().toStdString(), "stale");
  CFD3App app;
  ASSERT_TRUE(app.InitInstance({}));
  FirstInstanceConnection connection;
  EXPECT_TRUE(connection.Connect());
  connection.Finish();
  app.ExitInstance(0);
}

}  // namespace

