#pragma once
// A folder open in a document at a fixed moment, in a fresh environment, and
// a scan folder (chosen by the test) to fill with pages; message boxes are
// recorded.

#include "document/fd3_doc.h"
#include "document/kankyo_settings.h"
#include "platform/clock.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "tests/shell/fresh_environment.h"
#include "tests/support/test_env.h"

#include <QDateTime>
#include <QDir>

#include <gtest/gtest.h>

#include <optional>
#include <string>

class ScannedPagesFixture : public ::testing::Test {
 public:
  // The moment every scan of these tests is made at.
  static QDateTime scanMoment() { return QDateTime(QDate(2004, 5, 3), QTime(15, 7)); }

 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::ensureProgramFolder());  // the empty catalogue a new folder starts from
    platform::setFixedNowForTests(scanMoment());
    folder = env.path("書類");
    QDir().mkpath(QString::fromStdString(folder));
    CFD3Doc::SetFatalExitHandler([](int code) { FAIL() << "program would end with " << code; });
    doc.LoadFolder(folder + "/", 0);
  }
  void TearDown() override {
    doc.CloseFolderDatabase();
    platform::setFixedNowForTests(std::nullopt);
  }
  void page(const std::string& name, int shade = 0) {
    ASSERT_TRUE(testsupport::writeGreyPage(scanFolder, name, shade));
  }

  FreshEnvironment env;
  platform::RecordingUserInteraction boxes;
  CFD3Doc doc;
  KankyoSettings settings;
  std::string folder;
  std::string scanFolder;  // set by the test's own set-up
};
