// The registered applications: their slots in brindel.ini, the offers of
// AppReg.dat, the launch codes and the starts.

#include "document/app_registration.h"

#include "platform/profile.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>

#include <gtest/gtest.h>

namespace {

const std::string kSection = "ブリンデル";

TEST(AppBar, SlotsStopAtTheFirstEmptyMenuTextAndWriteBackAllFourteen) {
  testsupport::TempDir dir;
  const std::string ini = dir.file("brindel.ini");
  // Slot 3 is left out on purpose. Reading ends there, so slot 4 is not returned although it is
  // filled.
  for (int n : {0, 1, 2, 4}) {
    platform::writeProfileString(ini, kSection, "MenuString" + std::to_string(n), "app" + std::to_string(n));
    platform::writeProfileString(ini, kSection, "AppName" + std::to_string(n), "/usr/bin/app" + std::to_string(n));
  }
  platform::writeProfileString(ini, kSection, "DropImage0", "1003");
  platform::writeProfileString(ini, kSection, "DropImage2", "-9001");
  auto entries = ReadRegistrations(ini);
  ASSERT_EQ(entries.size(), 3u);  // slot 4 lies after the empty slot 3
  EXPECT_EQ(entries[0].code, 1003);
  // A slot without a code still counts as registered and gets 2000.
  EXPECT_EQ(entries[1].code, 2000);  // no DropImage key
  EXPECT_EQ(entries[2].code, -9001);
  EXPECT_EQ(entries[1].programPath, "/usr/bin/app1");

  // The two entries left go to slots 0 and 1. Slots 2 to 13 must be overwritten with an empty text
  // and -100, or the old slot 4 could come back once slot 3 is filled. The default "x" tells a key
  // written empty from a missing one.
  entries.pop_back();
  ASSERT_TRUE(WriteRegistrations(ini, entries));
  for (int n = 2; n < 14; ++n) {
    EXPECT_EQ(platform::getProfileString(ini, kSection, "MenuString" + std::to_string(n), "x"), "") << n;
    EXPECT_EQ(platform::getProfileString(ini, kSection, "DropImage" + std::to_string(n), "x"), "-100") << n;
  }
  EXPECT_EQ(ReadRegistrations(ini).size(), 2u);
}

TEST(AppBar, LaunchCodesAndTheSwappedPreparationRadios) {
  // A launch code is mode * 1000 + preparation. The swap exchanges 2 and 3 and undoes itself:
  // radio 2 is stored as 1003, and 1003 leads back to radio 2.
  EXPECT_EQ(MakeLaunchCode(1, SwapPreparation(2)), 1003);  // radio "白黒BMP画像にする"
  EXPECT_EQ(MakeLaunchCode(1, SwapPreparation(3)), 1002);  // radio "OCR処理  テキストファイルにする"
  EXPECT_EQ(SwapPreparation(Preparation(1003)), 2);
  EXPECT_EQ(LaunchMode(2000), 2);
  EXPECT_EQ(Preparation(2000), 0);

  const QStringList files = {"/tmp/a b.bmp", "/tmp/c;rm -rf.txt"};
  // Each inner list is one start of the program. Mode 0 takes a single file, mode 1 makes one
  // start per file, and mode 2 passes all files to one start.
  EXPECT_TRUE(LaunchArgumentLists(0, files).empty());  // several files may not be handed
  EXPECT_EQ(LaunchArgumentLists(0, {files[0]}), std::vector<QStringList>{{files[0]}});
  EXPECT_EQ(LaunchArgumentLists(1001, files), (std::vector<QStringList>{{files[0]}, {files[1]}}));
  EXPECT_EQ(LaunchArgumentLists(2000, files), std::vector<QStringList>{files});
}

TEST(AppBar, StartsOnlyFoundProgramsOfTheUsersChoosingWithArgumentLists) {
  testsupport::TempDir dir;
  const QString program = QString::fromStdString(dir.file("viewer.sh"));
  {
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
  }
  std::vector<std::pair<QString, QStringList>> started;
  // Takes the place of the real process start: it notes program and arguments and reports success,
  // so nothing is run.
  const ProgramStarter record = [&](const QString& p, const QStringList& args) {
    started.emplace_back(p, args);
    return true;
  };
  const QStringList files = {"/tmp/x y.tif", "/tmp/$(z).tif"};
  // Not executable yet: not started.
  EXPECT_FALSE(StartRegisteredApplication({"v", program, 1000}, files, record));
  QFile(program).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  EXPECT_TRUE(StartRegisteredApplication({"v", program, 1000}, files, record));
  // Code 1000 is mode 1, so two files give two starts; the refused call before added none.
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[1].second, QStringList{files[1]});  // handed as one argument, untouched
  started.clear();
  // A negative code is not started here, even though the program exists and is executable.
  EXPECT_FALSE(StartRegisteredApplication({"own", program, -10}, files, record));
  EXPECT_FALSE(StartRegisteredApplication({"none", QStringLiteral("no-such-program-xyz"), 2000}, files, record));
  EXPECT_TRUE(started.empty());
  // A bare name is looked up on PATH, while the tests above give a full path.
  EXPECT_FALSE(FindProgram(QStringLiteral("sh")).isEmpty());  // on PATH
}

TEST(AppBar, CandidatesEndAtTheFirstBadLineAndSkipRegisteredNames) {
  testsupport::TempDir dir;
  const QString path = QString::fromStdString(dir.file("AppReg.dat"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Editor is offered. Painter is skipped because its menu text is registered, although path and
    // code differ. The third line lacks its fields and ends the reading, so the well-formed Late
    // is never reached.
    f.write("Editor,gedit,2000\r\nPainter,gimp,1001\r\nBroken line\r\nLate,late,0\r\n");
  }
  const auto candidates = ReadCandidates(path, {{"Painter", "/usr/bin/gimp", 2000}});
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0].menuText, "Editor");
  EXPECT_EQ(candidates[0].programPath, "gedit");
  EXPECT_EQ(candidates[0].code, 2000);
  // A missing file is no error; it simply offers nothing.
  EXPECT_TRUE(ReadCandidates(QString::fromStdString(dir.file("missing.dat")), {}).empty());
}

}  // namespace
