// The desktops of the main window without the window's other parts: which
// desktop becomes current from the stored list, what is written back, what
// the bar shows after a registration, and how the medium's kind is kept.

#include "shell/desktop_bar_controller.h"

#include "document/app_profile.h"
#include "platform/user_interaction.h"
#include "shell/desktop_register_dlg.h"
#include "frame/frame_view.h"
#include "tests/shell/fresh_environment.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QPushButton>
#include <QToolBar>

#include <gtest/gtest.h>

#include <map>

namespace {

// The browser view as the window's central widget: records the trees it is
// asked to show and the folders it is asked to open.
class RecordingView : public QWidget, public FrameView {
 public:
  void BuildFolderTreeForDesktop(const std::string& desktopRoot) override { built.push_back(desktopRoot); }
  int SelectFolderInTree(const std::string& folderPath) override {
    selected.push_back(folderPath);
    return 1;
  }
  std::vector<std::string> built, selected;
};

class DesktopBarControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view = new RecordingView;
    window.setCentralWidget(view);
    desktops.SetDriveProbe([this](const std::string& path) {
      auto it = kinds.find(path);
      return DesktopDrive{it == kinds.end() ? DriveKind::Fixed : it->second, path};
    });
    profile = OpenAppProfile();
  }
  std::string folder(const char* name) {
    const std::string path = env.path(name);
    QDir().mkpath(QString::fromStdString(path));
    return path;
  }
  void store(const QString& key, const QVariant& value) { profile->setValue(BrowserKey(key), value); }
  QVariant stored(const QString& key) const { return profile->value(BrowserKey(key)); }
  QStringList shown() const {
    QStringList items;
    for (int i = 0; i < desktops.Combo()->count(); ++i) items << desktops.Combo()->itemText(i);
    return items;
  }

  FreshEnvironment env;
  platform::RecordingUserInteraction boxes;
  std::unique_ptr<QSettings> profile;
  QMainWindow window;
  RecordingView* view = nullptr;  // owned by window
  std::map<std::string, DriveKind> kinds;
  DesktopBarController desktops{window};
};

TEST_F(DesktopBarControllerTest, RestoreChoosesTheCurrentDesktopAndItsLastFolder) {
  const QString a = QString::fromStdString(folder("a"));
  const QString b = QString::fromStdString(folder("b"));
  const QString inB = QString::fromStdString(folder("b/書類"));
  struct Case {
    const char* name;
    QStringList history;  // DesktopHistory0.., an empty entry ends the list
    int index;
    QString folderPath;
    bool openFolder;
    QStringList shown;
    QString current;
    QString selected;
  } cases[] = {
      {"one spelling with one separator; the list ends at a gap", {a, b + "//", "", a}, 1, inB, true,
       {a + "/", b + "/"}, b + "/", inB},
      {"an index beyond the list: the first", {a + "/", b}, 7, {}, true, {a + "/", b + "/"}, a + "/", a + "/"},
      {"a negative index: the first", {a, b}, -1, {}, true, {a + "/", b + "/"}, a + "/", a + "/"},
      {"the folder is not reopened without the setting", {b}, 0, inB, false, {b + "/"}, b + "/", b + "/"},
      {"a folder gone since the last run: the desktop", {b}, 0, b + "/gone", true, {b + "/"}, b + "/", b + "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < kDesktopHistorySize; ++i)
      store(QStringLiteral("DesktopHistory%1").arg(i), i < c.history.size() ? c.history[i] : QString());
    store(QStringLiteral("CurrentDesktopIndex"), c.index);
    store(QStringLiteral("CurrentFolderPath"), c.folderPath);
    view->built.clear();
    view->selected.clear();

    desktops.Restore(*profile, c.openFolder);

    EXPECT_EQ(shown(), c.shown);
    EXPECT_EQ(desktops.CurrentDesktop(), c.current);
    EXPECT_EQ(view->built, std::vector<std::string>{c.current.toStdString()});
    EXPECT_EQ(view->selected, std::vector<std::string>{c.selected.toStdString()});
    // Without a document the stored folder is what is written back, even
    // one that was not reopened.
    EXPECT_EQ(desktops.OpenFolderPath(), c.folderPath);
  }
  EXPECT_TRUE(boxes.shown().empty());
}

// A desktop removed or renamed since the last run is not shown as an empty
// tree: the start says so and the default desktop takes its place, without
// opening the folder kept from the last run.
TEST_F(DesktopBarControllerTest, ADesktopGoneSinceTheLastRunGivesWayToTheDefaultAtTheStart) {
  const QString a = QString::fromStdString(folder("a"));
  const QString gone = QString::fromStdString(env.path("gone"));
  const QString sample = QString::fromStdString(env.samplesFolder() + "/");
  store(QStringLiteral("DesktopHistory0"), a);
  store(QStringLiteral("DesktopHistory1"), gone);
  store(QStringLiteral("CurrentDesktopIndex"), 1);
  store(QStringLiteral("CurrentFolderPath"), a);

  desktops.Restore(*profile, true);

  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "パスを発見できませんでした。\nデスクトップをデフォルトに変更します。");
  EXPECT_EQ(boxes.shown()[0].caption, "デスクトップの変更");
  EXPECT_EQ(shown(), (QStringList{a + "/", gone + "/", sample}));
  EXPECT_EQ(desktops.CurrentDesktop(), sample);
  EXPECT_EQ(view->built, std::vector<std::string>{sample.toStdString()});
  EXPECT_EQ(view->selected, std::vector<std::string>{sample.toStdString()});
  EXPECT_TRUE(QFileInfo(sample).isDir());
}

// The sample desktop the program makes is the user's alone; one that is
// there already (a desktop shared with a group) keeps its mode at each start.
TEST_F(DesktopBarControllerTest, TheSampleDesktopIsMadePrivateOnlyWhenTheStartMakesIt) {
  const QString sample = QString::fromStdString(env.samplesFolder());
  const auto ownerAll = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  const auto groupAll = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup;
  struct Case {
    const char* name;
    bool there;
    QFileDevice::Permissions before, after;
  } cases[] = {
      {"missing: made the user's alone", false, {}, ownerAll},
      {"shared with a group: kept", true, ownerAll | groupAll, ownerAll | groupAll},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(sample).removeRecursively();
    if (c.there) {
      ASSERT_TRUE(QDir().mkpath(sample));
      ASSERT_TRUE(QFile::setPermissions(sample, c.before));
    }
    for (int i = 0; i < kDesktopHistorySize; ++i) store(QStringLiteral("DesktopHistory%1").arg(i), QString());

    desktops.Restore(*profile, true);

    EXPECT_EQ(desktops.CurrentDesktop(), sample + "/");
    EXPECT_EQ(QFileInfo(sample).permissions() & (ownerAll | groupAll), c.after);
  }
}

TEST_F(DesktopBarControllerTest, SaveWritesTheListTheCurrentIndexAndTheFolderKeptFromTheStart) {
  const QString a = QString::fromStdString(folder("a"));
  for (int i = 0; i < kDesktopHistorySize; ++i) store(QStringLiteral("DesktopHistory%1").arg(i), "/old/" + QString::number(i));
  store(QStringLiteral("DesktopHistory0"), a);
  store(QStringLiteral("DesktopHistory1"), "");
  store(QStringLiteral("CurrentFolderPath"), a + "/gone/");
  desktops.Restore(*profile, true);
  desktops.Combo()->addItem("/x");  // an entry of another spelling than the list's
  desktops.Combo()->setCurrentIndex(1);

  desktops.Save(*profile);

  EXPECT_EQ(stored("DesktopHistory0").toString(), a + "/");
  EXPECT_EQ(stored("DesktopHistory1").toString(), "/x/");
  for (int i = 2; i < kDesktopHistorySize; ++i) EXPECT_EQ(stored(QStringLiteral("DesktopHistory%1").arg(i)).toString(), "") << i;
  EXPECT_EQ(stored("CurrentDesktopIndex").toInt(), 1);
  EXPECT_EQ(stored("CurrentFolderPath").toString(), a + "/gone/");
}

TEST_F(DesktopBarControllerTest, ARegistrationKeepsTheCurrentDesktopOrShowsTheFirstLeft) {
  const QString a = QString::fromStdString(folder("a"));
  const QString b = QString::fromStdString(folder("b"));
  const QString c = QString::fromStdString(folder("c"));
  kinds[c.toStdString()] = DriveKind::Removable;
  store(QStringLiteral("DesktopHistory0"), a);
  store(QStringLiteral("DesktopHistory1"), b);
  desktops.Restore(*profile, false);
  std::vector<bool> removable;
  QObject::connect(&desktops, &DesktopBarController::removableChanged, [&](bool on) { removable.push_back(on); });
  auto registerAs = [this](QStringList list, int result) {
    desktops.SetDialogRunner([list, result](DesktopRegisterDlg& dialog) {
      dialog.desktops = list;
      return result;
    });
    view->built.clear();
    desktops.AddRemove();
  };

  // The current desktop, registered again in another spelling and place, stays current.
  registerAs({c, a + "//", b}, QDialog::Accepted);
  EXPECT_EQ(shown(), (QStringList{c + "/", a + "/", b + "/"}));
  EXPECT_EQ(desktops.CurrentDesktop(), a + "/");
  EXPECT_TRUE(view->built.empty());
  EXPECT_TRUE(removable.empty());

  // Cancel leaves the bar as it was.
  registerAs({b}, QDialog::Rejected);
  EXPECT_EQ(shown(), (QStringList{c + "/", a + "/", b + "/"}));

  // Without the current desktop the first one left is shown, and its medium told.
  registerAs({c, b}, QDialog::Accepted);
  EXPECT_EQ(shown(), (QStringList{c + "/", b + "/"}));
  EXPECT_EQ(desktops.CurrentDesktop(), c + "/");
  EXPECT_EQ(view->built, std::vector<std::string>{(c + "/").toStdString()});
  EXPECT_EQ(removable, std::vector<bool>{true});
  EXPECT_TRUE(desktops.Bar()->findChild<QPushButton*>("ctl10013")->isEnabled());
  EXPECT_TRUE(boxes.shown().empty());
}

// A medium that cannot be told (unknown, read-only) keeps what was known of
// the one before: the media exchange stays as it was.
TEST_F(DesktopBarControllerTest, AMediumThatCannotBeToldKeepsTheRemovableFlag) {
  const struct {
    const char* folder;
    DriveKind kind;
    bool removable;
  } steps[] = {{"usb", DriveKind::Removable, true},   {"cdrom", DriveKind::ReadOnly, true},
               {"odd", DriveKind::Unknown, true},     {"disk", DriveKind::Fixed, false},
               {"cdrom", DriveKind::ReadOnly, false}, {"usb", DriveKind::Removable, true}};
  QStringList list;
  for (const auto& step : steps) {
    const std::string path = folder(step.folder);
    kinds[path] = step.kind;
    if (!list.contains(QString::fromStdString(path) + "/")) list << QString::fromStdString(path) + "/";
  }
  desktops.SetDialogRunner([list](DesktopRegisterDlg& dialog) {
    dialog.desktops = list;
    return int(QDialog::Accepted);
  });
  desktops.AddRemove();
  auto* media = desktops.Bar()->findChild<QPushButton*>("ctl10013");
  for (const auto& step : steps) {
    SCOPED_TRACE(step.folder);
    desktops.Combo()->setCurrentIndex(desktops.Combo()->findText(QString::fromStdString(env.path(step.folder)) + "/"));
    desktops.SwitchToChosen();
    EXPECT_EQ(desktops.IsRemovableDesktop(), step.removable);
    EXPECT_EQ(media->isEnabled(), step.removable);
  }
  EXPECT_TRUE(boxes.shown().empty());
}

}  // namespace
