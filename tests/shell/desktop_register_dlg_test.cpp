/*
 * Drives the dialog that edits the list of desktop folders, and at the end the probe that tells
 * the medium of a real folder. A test puts a list into dialog.desktops, lets OnInitDialog() or
 * show() bring it into the list widget, and then types, adds and deletes as a user would. A
 * successful accept() gives the edited list back in the same field. The dialog's questions about
 * the medium go to a probe with fixed answers, so no removable medium is needed, and its messages
 * are collected in boxes instead of being shown.
 */
#include "shell/desktop_register_dlg.h"

#include "catalogue/file_utilities.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "tests/shell/fresh_environment.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A folder tree to register from, with a removable medium mounted at
// "usb" and a read-only one at "cd" (the probe answers for them).
class DesktopRegisterDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ensureProgramFolder();
    InitModuleFolder();
    // "a" and "A" must be two folders, so the tests need a file system that tells upper from lower
    // case.
    for (const char* sub : {"a", "A", "b", "usb/sub", "cd/disc", "gone"}) QDir().mkpath(path(sub));
    testsupport::writeFile(dir.file("f.txt"), "x");
    QFile::link(path("a"), path("link-to-a"));
    dialog.SetDriveProbe([this](const std::string& p) { return probe(p); });
  }
  QString path(const char* sub) const { return QString::fromStdString(dir.file(sub)); }
  // Answers by the beginning of the path. For "usb" the mount root is the folder itself, so
  // "usb/sub" lies below the root while "usb/" is the root; "b" has no known medium and no root.
  DesktopDrive probe(const std::string& p) const {
    const QString q = QString::fromStdString(p);
    if (q.startsWith(path("usb"))) return {DriveKind::Removable, dir.file("usb")};
    if (q.startsWith(path("cd"))) return {DriveKind::ReadOnly, dir.file("cd")};
    if (q.startsWith(path("b"))) return {DriveKind::Unknown, {}};
    return {DriveKind::Fixed, "/"};
  }
  QStringList listed() const {
    QStringList out;
    for (int i = 0; i < dialog.List()->count(); ++i) out << dialog.List()->item(i)->text();
    return out;
  }
  // Types text and presses "追加"; the message shown, or "" when none.
  std::string add(const QString& text) {
    boxes.clear();
    dialog.PathEdit()->setText(text);
    // A click on a disabled button does nothing, and the button is disabled while the box is
    // empty. Calling OnAdd() directly still reaches the checks, which the case of the eleventh
    // entry with an empty text needs.
    if (dialog.AddButton()->isEnabled())
      QTest::mouseClick(dialog.AddButton(), Qt::LeftButton);
    else
      dialog.OnAdd();
    return boxes.shown().empty() ? std::string() : boxes.shown().back().text;
  }

  FreshEnvironment env;
  platform::RecordingUserInteraction boxes;
  testsupport::TempDir dir;
  // Declared after the members its probe and its messages rely on, so it is destroyed before them.
  DesktopRegisterDlg dialog;
};

TEST_F(DesktopRegisterDlgTest, ChecksANewDesktopInOrder) {
  // These folders and what lies inside them are refused, but the parent of the program folder is
  // accepted. That row's path ends in "/..", so the check has to go by where a path leads and not
  // by how its text begins.
  const QString program = QString::fromStdString(platform::programFolder());
  const QString config = QString::fromStdString(platform::configFolder());
  // Where a text could fail several checks, the message shows which comes first: with ten entries
  // listed, an empty text is answered with the limit and not with the missing path.
  struct Case {
    const char* name;
    QStringList before;
    QString typed;
    const char* message;  // "" when the text is added
  } cases[] = {
      {"eleventh entry, refused before the text is looked at",
       {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9", "/10"}, "", "これ以上登録できません。"},
      {"blanks only", {}, "   ", "パスが入力されていません。"},
      {"relative path", {}, "docs/a", "フルパスで入力してください。"},
      {"home shorthand", {}, "~/a", "フルパスで入力してください。"},
      {"the program folder", {}, program, "このディレクトリはデスクトップとして登録できません。"},
      {"inside the program folder", {}, program + "/db", "このディレクトリはデスクトップとして登録できません。"},
      {"inside the config folder", {}, config + "/x", "このディレクトリはデスクトップとして登録できません。"},
      {"holding the program folder", {}, QString::fromStdString(env.programFolder()) + "/..", ""},
      {"missing path", {}, path("nowhere"), "パスが存在しません。"},
      {"a file", {}, path("f.txt"), "ディレクトリではありません。"},
      {"below a removable mount root", {}, path("usb/sub"), "リムーバブルメディアは、ルートディレクトリのみ登録できます。"},
      {"a removable mount root", {}, path("usb") + "/", ""},
      {"read-only medium", {}, path("cd/disc"), "パスが無効です。"},
      {"medium that cannot be told", {}, path("b"), "パスが無効です。"},
      {"the same text", {path("a")}, path("a"), "すでに登録済みです。"},
      {"a trailing slash", {path("a")}, path("a") + "/", "すでに登録済みです。"},
      {"listed with a trailing slash", {path("a") + "/"}, path("a"), "すでに登録済みです。"},
      {"through a link", {path("a")}, path("link-to-a"), "すでに登録済みです。"},
      {"through dots", {path("a")}, path("A") + "/../a", "すでに登録済みです。"},
      {"another case is another folder", {path("a")}, path("A"), ""},
      {"an entry that vanished is not compared", {path("gone")}, path("a"), ""},
  };
  QDir(path("gone")).removeRecursively();  // after the list knew it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Refills the one dialog for each row, so nothing added by an earlier row is left. The entries
    // given here are not checked: "/1" to "/10" need not exist.
    dialog.desktops = c.before;
    dialog.OnInitDialog();
    EXPECT_EQ(add(c.typed), c.message);
    // A refused text leaves the list as it was. An accepted one goes to the end unchanged, so the
    // removable root keeps its trailing slash.
    QStringList expected = c.before;
    if (std::string(c.message).empty()) expected << c.typed;  // as typed
    EXPECT_EQ(listed(), expected);
  }
}

TEST_F(DesktopRegisterDlgTest, ButtonsFollowTheEditAndTheSelection) {
  dialog.desktops = {path("a"), path("b")};
  dialog.show();
  EXPECT_EQ(listed(), (QStringList{path("a"), path("b")}));
  EXPECT_FALSE(dialog.AddButton()->isEnabled());
  EXPECT_FALSE(dialog.DeleteButton()->isEnabled());
  dialog.PathEdit()->setText(" ");
  EXPECT_TRUE(dialog.AddButton()->isEnabled());  // any text, checked on the click
  dialog.PathEdit()->clear();
  EXPECT_FALSE(dialog.AddButton()->isEnabled());

  // The delete button is disabled without a selection, so this check in OnDelete() is reached here
  // by calling it directly.
  dialog.OnDelete();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"削除出来ません。"});
  dialog.List()->setCurrentRow(0);
  EXPECT_TRUE(dialog.DeleteButton()->isEnabled());
  QTest::mouseClick(dialog.DeleteButton(), Qt::LeftButton);
  EXPECT_EQ(listed(), QStringList{path("b")});
  // The row that moves up is not selected, so another click cannot delete it by accident.
  EXPECT_TRUE(dialog.List()->selectedItems().isEmpty());
  EXPECT_FALSE(dialog.DeleteButton()->isEnabled());

  // "参照": a chosen folder goes into the edit box; a cancel changes nothing.
  QString title;
  QString answer = path("usb");
  // The chooser holds title and answer by reference, so clearing answer later changes what the
  // next call returns. An empty path means the choice was cancelled.
  dialog.SetFolderChooser([&](QWidget*, const QString& t) {
    title = t;
    return answer;
  });
  dialog.OnBrowse();
  EXPECT_EQ(title, "新しいデスクトップフォルダを選択してください。");
  EXPECT_EQ(dialog.PathEdit()->text(), path("usb"));
  answer.clear();
  dialog.OnBrowse();
  EXPECT_EQ(dialog.PathEdit()->text(), path("usb"));
}

TEST_F(DesktopRegisterDlgTest, OkNeedsOneDesktopAndGivesTheListInOrder) {
  dialog.desktops = {path("a")};
  dialog.show();
  dialog.List()->setCurrentRow(0);
  // Takes out the only entry. accept() must then refuse, which leaves the dialog open and its
  // result unset.
  dialog.OnDelete();
  dialog.accept();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"デスクトップが登録されていません。"});
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_NE(dialog.result(), QDialog::Accepted);

  // add() clears the earlier messages first, so the empty text means that this addition raised
  // none.
  EXPECT_EQ(add(path("A")), "");
  EXPECT_EQ(add(path("usb")), "");
  dialog.accept();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.desktops, (QStringList{path("A"), path("usb")}));
}

// Writes the dialog as a picture to look at.
TEST_F(DesktopRegisterDlgTest, ScreenshotOfTheDialog) {
  dialog.desktops = {path("a") + "/", path("usb"), QStringLiteral("/home/yamada/ドキュメント/ブリンデル/")};
  dialog.show();
  dialog.List()->setCurrentRow(1);
  dialog.PathEdit()->setText(QStringLiteral("/media/yamada/USBメモリ"));
  // Lets the pending layout and paint events run before the picture is taken.
  QCoreApplication::processEvents();
  const QImage shot = dialog.grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(testsupport::shotPath(QStringLiteral("desktop_register_dlg.png"))));
  // Three rows with their paths, the current one (and it alone) in the
  // highlight colour; the typed path in its box.
  QListWidget* list = dialog.List();
  // visualItemRect() counts from the viewport's corner, so the viewport is grabbed and not the
  // whole list, whose frame would shift the rows.
  const QImage rows = list->viewport()->grab().toImage();
  const QColor highlight = list->palette().color(QPalette::Highlight);
  ASSERT_EQ(list->count(), 3);
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const QRect line = list->visualItemRect(list->item(row));
    // The text covers part of the highlight, so the current row needs just over half of its area
    // in that colour; the other rows may not have a single pixel of it.
    const int lit = testsupport::pixelsNear(rows, line, highlight, 8);
    if (row == 1)
      EXPECT_GT(lit, line.width() * line.height() / 2);
    else
      EXPECT_EQ(lit, 0);
    // Each row is measured against its own background, the highlight for row 1 and white for the
    // others.
    EXPECT_GT(testsupport::inkPixels(rows, line, row == 1 ? highlight : QColor(Qt::white)), 100);
  }
  EXPECT_GT(testsupport::shownInk(*dialog.PathEdit()), 100);
}

}  // namespace

namespace {

// The probe of the running system: a folder of ours lies on a writable
// medium below its mount root; a path that is not there cannot be told.
TEST(DesktopDrive, TellsTheMediumOfAFolder) {
  testsupport::TempDir here;
  const DesktopDrive drive = ProbeDesktopDrive(here.path());
  // The temporary folder may lie on either kind of medium, depending on the machine, so both are
  // accepted.
  EXPECT_TRUE(drive.kind == DriveKind::Fixed || drive.kind == DriveKind::Removable);
  ASSERT_FALSE(drive.mountRoot.empty());
  // The root has to be a leading part of the folder's path, as "/" or "/tmp" would be for a folder
  // in /tmp.
  EXPECT_TRUE(here.path().starts_with(drive.mountRoot)) << drive.mountRoot;
  EXPECT_EQ(ProbeDesktopDrive(here.file("not/there")).kind, DriveKind::Unknown);
}

}  // namespace
