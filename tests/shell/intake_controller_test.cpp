// The migration and list import requests as the main window runs them:
// where the new folders go when no folder is open yet, what the tree is
// asked to show, and that a declined choice makes nothing.

#include "shell/intake_controller.h"

#include "document/fd3_doc.h"
#include "platform/profile.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "document/folder_intake.h"
#include "frame/frame_view.h"
#include "document/kankyo_settings.h"
#include "dialogs/main_window.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QMainWindow>

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::writeFile;

// The browser view as the window's central widget: records what it is asked.
class RecordingView : public QWidget, public FrameView {
 public:
  void BuildFolderTreeForDesktop(const std::string&) override {}
  int SelectFolderInTree(const std::string& folderPath) override {
    selected.push_back(folderPath);
    return 1;
  }
  void RefreshSelectedFolder() override { ++refreshed; }
  std::string SelectedFolder() const override { return current; }
  std::string current;  // the folder selected in the tree
  std::vector<std::string> selected;
  int refreshed = 0;
};

class IntakeControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::ensureProgramFolder());
    desktop = dir.path() + "/デスクトップ";
    QDir().mkpath(QString::fromStdString(desktop));
    view = new RecordingView;
    window.setCentralWidget(view);
    SetMainWindow(&window);
    CFD3Doc::SetFatalExitHandler([](int code) { FAIL() << "program would end with " << code; });
    intake.SetDocument(&doc);
  }
  void TearDown() override { doc.CloseFolderDatabase(); }

  // An earlier product's folder (marked by its two files) with one
  // document, named in a request file.
  std::string migrationRequest() {
    const std::string earlier = dir.path() + "/旧データ";
    QDir().mkpath(QString::fromStdString(earlier));
    for (const char* name : {"info.idd", "info.sig"}) EXPECT_TRUE(writeFile(earlier + "/" + name, ""));
    EXPECT_TRUE(writeFile(earlier + "/メモ.TXT", "memo"));
    const std::string ini = dir.path() + "/du2.ini";
    platform::writeProfileString(ini, "OCRFD", "RegFolder", earlier + ";");
    return ini;
  }

  testsupport::TempDir dir;
  std::string desktop;
  platform::RecordingUserInteraction boxes;
  QMainWindow window;
  RecordingView* view = nullptr;  // owned by window
  CFD3Doc doc;
  KankyoSettings settings;
  int activations = 0;
  IntakeController intake{window, settings, [this] { return QString::fromStdString(desktop) + "/"; },
                          [this] { ++activations; }};
};

TEST_F(IntakeControllerTest, MigrationBeforeAFolderIsOpenGoesBelowTheDesktopAndOpensTheNewFolder) {
  const std::string ini = migrationRequest();
  std::vector<std::string> offered;
  intake.SetMigrationChooser([&offered](std::vector<std::string>& folders) {
    offered = folders;
    return true;
  });

  intake.MigrateEarlierProduct(QString::fromStdString("/DU2.Import \"" + ini + "\""));

  EXPECT_EQ(offered, std::vector<std::string>{dir.path() + "/旧データ"});
  const std::string made = desktop + "/" + kMigrationFolderName;
  EXPECT_TRUE(QDir(QString::fromStdString(made)).exists());
  EXPECT_EQ(view->refreshed, 1);
  EXPECT_EQ(view->selected, std::vector<std::string>{made});
  EXPECT_EQ(activations, 2);  // before the progress window and after it
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(IntakeControllerTest, ADeclinedChoiceOrAMissingRequestMakesNothing) {
  const std::string ini = migrationRequest();
  intake.SetMigrationChooser([](std::vector<std::string>&) { return false; });
  intake.MigrateEarlierProduct(QString::fromStdString("/DU2.Import " + ini));
  EXPECT_TRUE(boxes.shown().empty());

  intake.MigrateEarlierProduct(QStringLiteral("/DU2.Import"));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"移行するデータがありません。"});

  EXPECT_FALSE(QDir(QString::fromStdString(desktop + "/" + kMigrationFolderName)).exists());
  EXPECT_TRUE(view->selected.empty());
  EXPECT_EQ(activations, 0);
}

// A folder selected in the tree that holds no catalogue is open to no
// document: the new folder still goes inside it, and the tree, refreshed
// there, selects it.
TEST_F(IntakeControllerTest, TheNewFolderGoesInsideTheSelectedFolderThatHasNoCatalogue) {
  const std::string chosen = desktop + "/書類";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(chosen)));
  view->current = chosen + "/";
  intake.SetMigrationChooser([](std::vector<std::string>&) { return true; });
  const std::string ini = migrationRequest();
  // A list import of one document, handed over in the program's drop folder.
  const std::string drop = platform::workFolder(platform::workfolder::kImport);
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(drop)));
  ASSERT_TRUE(writeFile(drop + "/a.txt", "a"));
  const std::string request = drop + "/request.ini";
  platform::writeProfileString(request, "Command", "ImportObjCount", "1");
  platform::writeProfileString(request, "ImportObj1", "ItemCount", "1");
  platform::writeProfileString(request, "ImportObj1", "ItemTitle1", "a");
  platform::writeProfileString(request, "ImportObj1", "ItemExt1", "txt");
  struct Case {
    const char* name;
    std::function<void()> run;
    std::string folderName;
  } cases[] = {
      {"migration", [&] { intake.MigrateEarlierProduct(QString::fromStdString("/DU2.Import " + ini)); },
       kMigrationFolderName},
      {"list import", [&] { intake.ImportList(QStringLiteral("/Import request.ini")); }, kListImportFolderName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->selected.clear();
    view->refreshed = 0;
    // As at a start with that folder selected: no folder open.
    CFD3Doc fresh;
    intake.SetDocument(&fresh);
    c.run();
    fresh.CloseFolderDatabase();
    const std::string made = chosen + "/" + c.folderName;
    EXPECT_TRUE(QDir(QString::fromStdString(made)).exists());
    EXPECT_FALSE(QDir(QString::fromStdString(desktop + "/" + c.folderName)).exists());
    EXPECT_EQ(view->refreshed, 1);
    EXPECT_EQ(view->selected, std::vector<std::string>{made});
  }
  intake.SetDocument(&doc);
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
}

// A list import that could not register everything says so once its
// progress display has gone (the window is enabled again) and the tree
// shows the folder made, never over the progress display.
TEST_F(IntakeControllerTest, AListImportTellsWhatItKeptOnceItsProgressHasClosed) {
  const std::string chosen = desktop + "/書類";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(chosen)));
  view->current = chosen + "/";
  const std::string drop = platform::workFolder(platform::workfolder::kImport);
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(drop)));
  ASSERT_TRUE(writeFile(drop + "/a.txt", "a"));
  ASSERT_TRUE(writeFile(drop + "/info.mdb", "no paper"));
  const std::string request = drop + "/request.ini";
  platform::writeProfileString(request, "Command", "ImportObjCount", "1");
  for (const auto& [key, value] : {std::pair{"ItemCount", "2"}, {"ItemTitle1", "a"}, {"ItemExt1", "txt"},
                                   {"ItemTitle2", "info"}, {"ItemExt2", "mdb"}})
    platform::writeProfileString(request, "ImportObj1", key, value);
  struct Seen {
    std::string text;
    bool windowEnabled;
    std::size_t selected;
  };
  std::vector<Seen> seen;
  boxes.whileShown = [&](const platform::RecordingUserInteraction::Shown& box) {
    seen.push_back({box.text, window.isEnabled(), view->selected.size()});
  };

  intake.ImportList(QStringLiteral("/Import request.ini"));
  boxes.whileShown = nullptr;

  ASSERT_EQ(seen.size(), 2u) << ::testing::PrintToString(boxes.texts());
  EXPECT_TRUE(seen[0].text.starts_with("このファイルはインポートできません。")) << seen[0].text;
  EXPECT_FALSE(seen[0].windowEnabled);  // told during the run, over its progress
  EXPECT_EQ(seen[1].text, "インポートできなかったファイルがあります。\nインポート用のフォルダはそのまま残しました。\n" + drop);
  EXPECT_TRUE(seen[1].windowEnabled);
  EXPECT_EQ(seen[1].selected, 1u);
  EXPECT_EQ(view->selected, std::vector<std::string>{chosen + "/" + kListImportFolderName});
}

}  // namespace
