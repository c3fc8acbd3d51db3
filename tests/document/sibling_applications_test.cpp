#include "document/sibling_applications.h"

#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/program_folder.h"
#include "tests/document/sibling_window_stand_in.h"
#include "tests/shell/fresh_environment.h"
#include "tests/support/test_env.h"

#include <QDir>

#include <gtest/gtest.h>

#include <utility>

namespace {

using testsupport::writeFile;

TEST(SiblingApplicationsTest, AreFoundThroughTheirIniFiles) {
  FreshEnvironment env;
  platform::ensureProgramFolder();
  const std::string config = platform::configFolder();
  const std::string card = env.path("card"), ocr = env.path("ocr");
  QDir().mkpath(QString::fromStdString(card));
  QDir().mkpath(QString::fromStdString(ocr));
  writeFile(platform::joinPath(env.programFolder(), "runhostcdl.exe"), "launcher");
  const std::string cardIni = platform::joinPath(config, "Cardello.ini");
  const std::string ocrIni = platform::joinPath(config, "Lumora.ini");

  std::string folder = "untouched";
  EXPECT_EQ(FindCardApplication(&folder), 0);  // no INI file
  platform::writeProfileString(cardIni, "Cardello", "DICPATH", card + "/dic");
  EXPECT_EQ(FindCardApplication(&folder), 0);  // no Cardello.exe
  EXPECT_EQ(folder, "untouched");
  writeFile(platform::joinPath(card, "Cardello.exe"), "");
  writeFile(platform::joinPath(card, "filecopy.avi"), "theirs");
  EXPECT_EQ(FindCardApplication(&folder), 1);  // VERSION missing
  EXPECT_EQ(folder, card + "/");
  EXPECT_EQ(testsupport::readFile(platform::joinPath(card, "runhostcdl.exe")), "launcher");
  EXPECT_EQ(testsupport::readFile(platform::joinPath(card, "filecopy.avi")), "theirs");  // never overwritten
  platform::writeProfileString(cardIni, "Cardello", "VERSION", "2.0");
  EXPECT_EQ(FindCardApplication(), 2);
  platform::writeProfileString(cardIni, "Cardello", "DICPATH", "nodir");
  EXPECT_EQ(FindCardApplication(), 0);

  std::string path;
  platform::writeProfileString(ocrIni, "LUMORA", "INSTPATH", ocr);
  EXPECT_EQ(FindOcrApplication(&path), 0);  // no lumora.exe
  writeFile(platform::joinPath(ocr, "lumora.exe"), "");
  for (const auto& [version, level] : {std::pair{"", 1}, std::pair{"3.9", 1}, std::pair{"4.0", 4},
                                       std::pair{"5.5", 5}, std::pair{"6", 6}, std::pair{"7.01", 7},
                                       std::pair{"10", 7}}) {
    platform::writeProfileString(ocrIni, "LUMORA", "VERSION", version);
    EXPECT_EQ(FindOcrApplication(&path), level) << version;
  }
  EXPECT_EQ(path, ocr);
}

TEST(SiblingApplicationsTest, ARunningSiblingIsSeenByItsWindowMark) {
  FreshEnvironment env;
  EXPECT_EQ(SiblingWindowMark(kOcrApplicationWindowClass).rfind(env.runtimeFolder() + "/LumoraClass-", 0), 0u);
  EXPECT_FALSE(SiblingWindowExists(kOcrApplicationWindowClass));  // none
  {
    SiblingWindowStandIn lumora(kOcrApplicationWindowClass);
    ASSERT_TRUE(lumora.Listening());
    EXPECT_TRUE(SiblingWindowExists(kOcrApplicationWindowClass));
    EXPECT_FALSE(SiblingWindowExists("CardelloClass"));  // another class is another window
    // Asking twice is no harm to the sibling: it still listens.
    EXPECT_TRUE(SiblingWindowExists(kOcrApplicationWindowClass));
    // A sibling that was killed leaves its socket file: nobody listens.
    lumora.Close();
    EXPECT_TRUE(testsupport::fileExists(lumora.Path()));
    EXPECT_FALSE(SiblingWindowExists(kOcrApplicationWindowClass));
  }
  // A runtime folder so deep that no socket can be named there.
  env.set("XDG_RUNTIME_DIR", env.path(std::string(120, 'r')));
  QDir().mkpath(QString::fromStdString(env.path(std::string(120, 'r'))));
  EXPECT_FALSE(SiblingWindowExists(kOcrApplicationWindowClass));
}

}  // namespace
