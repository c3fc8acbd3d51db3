#include "shell/help_pages.h"

#include "platform/user_interaction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

struct HelpRow {
  const char* name;
  bool installed;
  bool browserOpens;
  bool warned;
};

void PrintTo(const HelpRow& row, std::ostream* os) { *os << row.name; }

class HelpPagesHelp : public ::testing::TestWithParam<HelpRow> {};

// The index page is handed to the browser only when it is there; a missing
// help and a browser that fails both end in the same warning.
TEST_P(HelpPagesHelp, OpensTheIndexOrWarns) {
  const HelpRow& row = GetParam();
  QTemporaryDir dir;
  const QString index = dir.filePath(QStringLiteral("help/index.html"));
  if (row.installed) {
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("help"))));
    QFile page(index);
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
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
    EXPECT_TRUE(recorder.shown().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpPagesHelp,
                         ::testing::Values(HelpRow{"installed", true, true, false},
                                           HelpRow{"not_installed", false, true, true},
                                           HelpRow{"browser_fails", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
