#include "shell/help_pages.h"

#include "document/launch_program.h"
#include "platform/user_interaction.h"
#include "tests/shell/wait_until.h"
#include "tests/support/stand_in_launchers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

struct HelpRow {
  const char* name;
  bool installed;
  bool browserOpens;
  bool warned;
  bool ownWindow;  // the program shows the help itself
};

void PrintTo(const HelpRow& row, std::ostream* os) { *os << row.name; }

class HelpPagesHelp : public ::testing::TestWithParam<HelpRow> {};

// The index page is handed to the browser only when it is there; a missing
// help is warned of, and help that no browser opens is shown in a window of
// the program (it is installed, so saying otherwise would mislead).
TEST_P(HelpPagesHelp, OpensTheIndexOrWarns) {
  const HelpRow& row = GetParam();
  QTemporaryDir dir;
  const QString index = dir.filePath(QStringLiteral("help/index.html"));
  if (row.installed) {
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("help"))));
    QFile page(index);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>ガイド</title></head><body><h1 id=\"top\">使い方</h1></body></html>");
  }
  std::vector<QUrl> asked;
  HelpPages pages(
      [&](const QUrl& url) {
        asked.push_back(url);
        return row.browserOpens;
      },
      index);
  platform::RecordingUserInteraction recorder;
  pages.OpenHelp();
  EXPECT_EQ(asked, row.installed ? std::vector<QUrl>{QUrl::fromLocalFile(index)} : std::vector<QUrl>{});
  if (row.warned) {
    ASSERT_EQ(recorder.shown().size(), 1u);
    EXPECT_EQ(recorder.shown()[0].text, "ヘルプがインストールされていません。");
    EXPECT_EQ(recorder.shown()[0].icon, platform::Icon::Warning);
  } else {
    EXPECT_TRUE(recorder.shown().empty()) << recorder.texts().front();
  }
  QTextBrowser* window = pages.HelpWindow();
  ASSERT_EQ(window != nullptr, row.ownWindow);
  if (!window) return;
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("ガイド"));
  EXPECT_TRUE(window->toPlainText().contains(QStringLiteral("使い方")));
  // Asked again, the same window comes forward.
  pages.OpenHelp();
  EXPECT_EQ(pages.HelpWindow(), window);
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpPagesHelp,
                         ::testing::Values(HelpRow{"installed", true, true, false, false},
                                           HelpRow{"not_installed", false, true, true, false},
                                           HelpRow{"browser_fails", true, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The home page without a browser: the message says to check the browser,
// or names the missing launcher when that is the cause.
TEST(HelpPagesHome, NamesTheMissingLauncher) {
  struct {
    bool launcherInstalled;
    const char* text;
  } rows[] = {{true, "Webページが開けませんでした。\nWebブラウザがインストールされているか確認してください。"},
              {false, "Webページが開けませんでした。\n「xdg-open」が見つかりません。\nxdg-utils をインストールしてください。"}};
  for (const auto& row : rows) {
    const LauncherLookupHook previous =
        SetLauncherLookupHook([&](const QString& program) { return row.launcherInstalled || program != "xdg-open"; });
    HelpPages pages([](const QUrl&) { return false; });
    platform::RecordingUserInteraction recorder;
    pages.OpenHomePage();
    SetLauncherLookupHook(previous);
    ASSERT_EQ(recorder.shown().size(), 1u);
    EXPECT_EQ(recorder.shown()[0].text, row.text);
    EXPECT_EQ(recorder.shown()[0].icon, platform::Icon::Error);
  }
}

// The desktop's launcher is there but no browser takes the page: the
// launcher starts, then ends with an error. F1 shows the help in the
// program's own window then, and the home page's failure is told.
TEST(HelpPagesLauncher, ItsFailureIsLearntFromItsExitStatus) {
  QTemporaryDir folder;
  const QString index = folder.filePath(QStringLiteral("index.html"));
  QFile file(index);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<html><head><title>ブリンデル ヘルプ</title></head><body><h1>目次</h1></body></html>");
  file.close();
  testsupport::StandInLaunchers launchers(
      {{"xdg-open", "echo \"$1\" > \"$(dirname \"$0\")/asked\"; echo 'xdg-open: no method available' >&2; exit 3"}});
  platform::RecordingUserInteraction recorder;
  HelpPages pages({}, index);
  pages.OpenHelp();
  ASSERT_TRUE(waitUntil([&] { return pages.HelpWindow() != nullptr; }, 20000));
  EXPECT_TRUE(pages.HelpWindow()->isVisible());
  EXPECT_EQ(pages.HelpWindow()->windowTitle(), QStringLiteral("ブリンデル ヘルプ"));
  EXPECT_TRUE(pages.HelpWindow()->toPlainText().contains(QStringLiteral("目次")));
  EXPECT_EQ(testsupport::readFile(launchers.file("asked")), index.toStdString() + "\n") << "the path as one argument";
  EXPECT_TRUE(recorder.shown().empty());

  pages.OpenHomePage();
  ASSERT_TRUE(waitUntil([&] { return !recorder.shown().empty(); }, 20000));
  EXPECT_EQ(recorder.shown()[0].text,
            "Webページが開けませんでした。\nWebブラウザがインストールされているか確認してください。");
}

}  // namespace
