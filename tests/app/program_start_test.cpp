// The program's start as main runs it, views and all, with a box shown
// before the window's first loop.

#include "app/program_views.h"
#include "browser/fd3_view.h"
#include "browser/folder_tree.h"
#include "dialogs/busy_flag.h"
#include "dialogs/command_ids.h"
#include "document/fd3_doc.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "shell/fd3_app.h"
#include "shell/main_frame.h"
#include "tests/shell/fresh_environment.h"
#include "tests/shell/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::writeFile;

// Answers every box with its first button, but only after the window's
// waiting events have been served, as they are while a modal box waits
// for the user.
class ModalBoxes final : public platform::UserInteraction {
 public:
  ModalBoxes() : previous_(platform::setUserInteraction(this)) {}
  ~ModalBoxes() override { platform::setUserInteraction(previous_); }
  platform::Answer messageBox(const std::string& text, const std::string&, platform::Buttons buttons,
                              platform::Icon) override {
    texts.push_back(text);
    QCoreApplication::processEvents();
    return platform::firstAnswerOf(buttons);
  }
  bool shown(const std::string& start) const {
    for (const std::string& t : texts)
      if (t.rfind(start, 0) == 0) return true;
    return false;
  }
  std::vector<std::string> texts;

 private:
  platform::UserInteraction* previous_;
};

// The program's start with its views, as main makes it.
bool startWithViews(CFD3App& app) {
  app.SetViewMaker(&AttachProgramViews);
  return app.InitInstance({});
}

// The dictionary the start opened is closed again whatever fails.
struct ExitWhenDone {
  CFD3App& app;
  ~ExitWhenDone() { app.ExitInstance(0); }
};

struct StartBox {
  const char* name;
  // Prepares what makes the start show its box; the result is undone after the start.
  std::function<std::function<void()>(FreshEnvironment&)> prepare;
  const char* boxStart;
};

class ProgramStartTest : public ::testing::TestWithParam<StartBox> {
 protected:
  FreshEnvironment env;
  ModalBoxes boxes;
};

// A box before the window's first loop (a dictionary work log another
// holds) left the folder tree empty: the frame's restore ran inside the
// box, before the view had joined.
TEST_P(ProgramStartTest, ABoxDuringTheStartLeavesTheFolderTreeRestored) {
  platform::ensureProgramFolder();
  const std::function<void()> undo = GetParam().prepare(env);
  CFD3App app;
  ASSERT_TRUE(startWithViews(app));
  const ExitWhenDone exit{app};
  undo();
  EXPECT_TRUE(boxes.shown(GetParam().boxStart));
  auto* view = qobject_cast<CFD3View*>(app.Frame()->centralWidget());
  ASSERT_NE(view, nullptr);
  FolderTree* tree = view->GetFolderTree();
  ASSERT_TRUE(waitUntil([&] { return tree->rootItem() != nullptr && !IsBusy(); }));
  EXPECT_FALSE(app.Document()->EntryList().GetFolderPath().empty()) << app.Document()->FolderPath();

  boxes.texts.clear();
  app.Frame()->RunCommand(cmd::kViewRefresh);
  ASSERT_TRUE(waitUntil([&] { return !IsBusy(); }));
  EXPECT_FALSE(boxes.shown("フォルダを発見できませんでした。"));
  EXPECT_NE(tree->rootItem(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ProgramStartTest,
    ::testing::Values(
        StartBox{"DictionaryWorkLogHeldElsewhere",
                 [](FreshEnvironment& e) {
                   const std::string log = platform::joinPath(e.programFolder(), "Synonym.jf1");
                   writeFile(log, "");
                   const int fd = ::open(log.c_str(), O_RDWR | O_CLOEXEC);
                   EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
                   return std::function<void()>([fd] { ::close(fd); });
                 },
                 "エラー：関連語バックアップ用のファイルを作成できません"}),
    [](const ::testing::TestParamInfo<StartBox>& info) { return std::string(info.param.name); });

// What a list import cut short left in the drop folder without a row is
// filed once the window is free, below the folder the window shows, and
// the tree shows the new folder with the paper in it; the box saying where
// comes once, after the start.
TEST(ProgramStartLeftovers, APaperAKilledListImportLeftIsFiledWhereTheTreeShowsIt) {
  FreshEnvironment env;
  ModalBoxes boxes;
  platform::ensureProgramFolder();
  const std::string importFolder = platform::workFolder("import");
  QDir().mkpath(QString::fromStdString(importFolder));
  writeFile(platform::joinPath(importFolder, "memo.txt"), "handed over");
  CFD3App app;
  ASSERT_TRUE(startWithViews(app));
  const ExitWhenDone exit{app};
  EXPECT_TRUE(boxes.texts.empty());
  ASSERT_TRUE(waitUntil([&] { return !boxes.texts.empty() && !IsBusy(); }));
  auto* view = qobject_cast<CFD3View*>(app.Frame()->centralWidget());
  ASSERT_NE(view, nullptr);
  const std::string shown = platform::withoutTrailingSlash(app.Document()->EntryList().GetFolderPath());
  EXPECT_EQ(platform::fileNameOf(shown), "KPXからのインポート");
  EXPECT_EQ(platform::withoutTrailingSlash(view->SelectedFolder()), shown);
  EXPECT_EQ(app.Document()->EntryList().GetCount(), 1);
  EXPECT_EQ(testsupport::readFile(platform::joinPath(shown, "memo.txt")), "handed over");
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(importFolder)));
  EXPECT_EQ(boxes.texts, std::vector<std::string>{"前回のリスト インポートで渡されたまま登録されていなかったファイルを、"
                                                  "次のフォルダに登録しました。\n" + shown + "\n\nmemo.txt"});
}

}  // namespace
