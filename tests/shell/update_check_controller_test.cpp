// The update command's whole exchange against a small HTTP server on the
// loopback address: what the user is told, where the updater lands, and
// that it is only shown in its folder, never started.

#include "shell/update_check_controller.h"

#include "document/app_profile.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "dialogs/busy_flag.h"
#include "tests/shell/fresh_environment.h"
#include "tests/shell/wait_until.h"
#include "tests/support/loopback_server.h"

#include <QDir>
#include <QFile>

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

constexpr const char* kInfoPath = "/download/archive/online/vu3rorizi.ziz";

TEST(UpdateCheckController, ANewerBuildIsDownloadedAndOnlyShownInItsFolder) {
  struct Case {
    const char* name;
    const char* published;
    std::string updater;                       // the updater's response
    std::vector<platform::Answer> answers;     // start, then "update?"
    const char* lastMessageStart;
    bool downloaded;
    const char* updaterUrl = nullptr;  // the information file's third line (else the loopback server's)
  } cases[] = {
      {"same build", "R1", ok("x"), {platform::Answer::Ok}, "現在のバージョン(R1)は最新です。", false},
      {"newer build, accepted", "R10", ok(std::string(3000, 'u')), {platform::Answer::Ok, platform::Answer::Ok},
       "アップデータ(R10)をダウンロードしました。", true},
      {"newer build, declined", "R10", ok("x"), {platform::Answer::Ok, platform::Answer::Cancel},
       "最新アップデータ(R10)が公開されています。", false},
      {"updater fails on the server", "R2",
       "HTTP/1.1 500 Oops\r\nContent-Length: 4\r\nConnection: close\r\n\r\nfail", {}, "サーバ側でエラーが発生しました。",
       false},
      // Only HTTPS is followed outside the loopback address; the user who
      // agreed is told why nothing came.
      {"updater not over HTTPS", "R10", ok("x"), {platform::Answer::Ok, platform::Answer::Ok},
       "アップデータのダウンロードに失敗しました。\nアップデータのURL(http://updates.example/setup.bin)は",
       false, "http://updates.example/setup.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshEnvironment env;
    platform::ensureProgramFolder();
    platform::RecordingUserInteraction recorder;
    for (platform::Answer answer : c.answers) recorder.script({answer});
    LoopbackServer server(LoopbackServer::Routes{{"/files/setup.bin", c.updater}});
    // The information file's third line names the updater.
    const std::string updaterUrl = c.updaterUrl ? c.updaterUrl : server.root() + "/files/setup.bin";
    LoopbackServer info(LoopbackServer::Routes{{kInfoPath, ok(std::string(c.published) + "\r\n-\r\n" + updaterUrl + "\r\n")}});
    OpenAppProfile()->setValue(BrowserKey(QStringLiteral("UpdateServer")), QString::fromStdString(info.root()));
    std::vector<QUrl> opened;
    UpdateCheckController check([&opened](const QUrl& url) {
      opened.push_back(url);
      return true;
    });

    EXPECT_TRUE(check.Run());
    ASSERT_TRUE(waitUntil([&] { return !check.Running(); }));
    SetBusy(false);

    ASSERT_FALSE(recorder.shown().empty());
    EXPECT_EQ(recorder.shown().back().text.rfind(c.lastMessageStart, 0), 0u) << recorder.shown().back().text;
    const QString folder = QString::fromStdString(platform::programFolder()) + QStringLiteral("/Updater");
    const QString updater = folder + QStringLiteral("/setup.bin");
    EXPECT_EQ(QFile::exists(updater), c.downloaded);
    if (c.downloaded) {
      EXPECT_EQ(QFile(updater).size(), 3000);
      ASSERT_EQ(opened.size(), 1u);
      EXPECT_EQ(opened[0], QUrl::fromLocalFile(folder));  // the folder, never the program
    } else {
      EXPECT_TRUE(opened.empty());
      EXPECT_FALSE(QDir(folder).exists()) << "no empty folder is left behind";
    }
  }
}

}  // namespace
