// The dialog that registers applications for the application bar.

#include "shell/app_bar_dlg.h"

#include "platform/profile.h"
#include "platform/user_interaction.h"
#include "tests/support/test_env.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The ini section with the numbered keys of the registrations, one number for each slot, such as
// DropImage13.
const std::string kAppBarSection = "ブリンデル";

// Without an AppReg.dat the desktop's installed applications are offered:
// named in Japanese where they can be, hidden ones and ones whose program is
// missing left out, and none twice.
TEST(AppRegistrationDialog, TheDesktopsInstalledApplicationsAreOffered) {
  testsupport::TempDir dir;
  const std::string apps = dir.file("applications");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(apps)));
  // Writes the lines common to the entries, so that each call below shows just what sets its entry
  // apart.
  const auto entry = [&](const char* file, const std::string& body) {
    ASSERT_TRUE(testsupport::writeFile(apps + "/" + file, "[Desktop Entry]\nType=Application\n" + body));
  };
  // Two things are tried at once: Name[ja] is preferred to Name, and %f, which stands for a single
  // file, selects start mode 1. The %F of the next entry takes a list of files and selects mode 2.
  entry("viewer.desktop", "Name=Image Viewer\nName[ja]=画像ビューアー\nExec=sh %f\n");
  entry("editor.desktop", "Name=Editor\nExec=sh %F\n");
  entry("hidden.desktop", "Name=Hidden\nNoDisplay=true\nExec=sh\n");
  entry("gone.desktop", "Name=Gone\nExec=/nonexistent/program %F\n");
  // Repeats the name "Editor" and is offered once. The viewer runs sh as well and stays, so a
  // shared program alone does not make a duplicate.
  entry("again.desktop", "Name=Editor\nExec=sh\n");
  // AppReg.dat is named but never written, which makes the dialog turn to the folders in the last
  // argument; the test's own folder keeps the result independent of the machine.
  AppRegistrationDlg dialog(dir.file("brindel.ini"), QString::fromStdString(dir.file("AppReg.dat")), nullptr,
                            {QString::fromStdString(apps)});
  ASSERT_EQ(dialog.CandidateList()->count(), 2);
  EXPECT_EQ(dialog.CandidateList()->item(0)->text(), QStringLiteral("Editor"));
  EXPECT_EQ(dialog.CandidateList()->item(1)->text(), QStringLiteral("画像ビューアー"));
  dialog.CandidateList()->setCurrentRow(1);
  // Where sh lies differs between systems, so the expected path is looked up in the same way.
  EXPECT_EQ(dialog.ProgramEdit()->text(), FindProgram(QStringLiteral("sh")));
  EXPECT_EQ(dialog.ModeGroup()->checkedId(), 1);  // one start per file
  dialog.CandidateList()->setCurrentRow(0);
  EXPECT_EQ(dialog.ModeGroup()->checkedId(), 2);  // all files at once
}

// One dialog is carried through all the steps, and each step builds on the entries left by the one
// before: 1 after the candidate, 14 at the limit, 13 after the deletion.
TEST(AppRegistrationDialog, RegistrationRulesAndStore) {
  testsupport::TempDir dir;
  const std::string ini = dir.file("brindel.ini");
  const QString appReg = QString::fromStdString(dir.file("AppReg.dat"));
  {
    // The inner block closes the file, so its text is on disk before the dialog reads it. A line
    // holds the name, the program and the code.
    QFile f(appReg);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Shell,sh,1001\r\nOwn,own,-10\r\n");
  }
  platform::RecordingUserInteraction boxes;
  AppRegistrationDlg dialog(ini, appReg, nullptr, QStringList());
  EXPECT_EQ(dialog.CandidateList()->count(), 2);
  EXPECT_FALSE(dialog.AddButton()->isEnabled());

  // A candidate: its code on the radios (preparation 1 is BMP).
  dialog.CandidateList()->setCurrentRow(0);
  EXPECT_TRUE(dialog.AddButton()->isEnabled());
  EXPECT_EQ(dialog.ModeGroup()->checkedId(), 1);
  EXPECT_EQ(dialog.PreparationGroup()->checkedId(), 1);
  // The code changes from 1001 to 1003: the thousands keep the start mode 1, while preparation
  // button 2 counts as 3. The button ids are therefore not the digits of the code.
  dialog.PreparationGroup()->button(2)->setChecked(true);  // "白黒BMP画像にする"
  dialog.OnAdd();
  ASSERT_EQ(dialog.Registered().size(), 1u);
  EXPECT_EQ(dialog.Registered()[0].code, 1003);
  EXPECT_EQ(dialog.Registered()[0].programPath, FindProgram(QStringLiteral("sh")));
  // A registered candidate leaves the list of candidates, so 2 become 1.
  EXPECT_EQ(dialog.CandidateList()->count(), 1);

  // Typed texts: the same name, a missing program.
  dialog.RegisteredList()->setCurrentRow(-1);
  struct Row {
    const char* menu;
    const char* program;
    const char* message;
  };
  // Each row gets past the checks of the rows above it and fails at the next: no name, a name in
  // use, no program, a program that is not found. None of them may change the list.
  const Row rows[] = {{"", "sh", "文字が入力されていません。"},
                      {"Shell", "sh", "同名の項目が登録されています。"},
                      {"Other", "", "ファイル名が入力されていません。"},
                      {"Other", "no-such-program-xyz", "ファイルが見つかりません。\nno-such-program-xyz"}};
  for (const Row& row : rows) {
    boxes.clear();
    dialog.MenuEdit()->setText(QString::fromUtf8(row.menu));
    dialog.ProgramEdit()->setText(QString::fromUtf8(row.program));
    dialog.OnAdd();
    ASSERT_EQ(boxes.shown().size(), 1u) << row.menu;
    EXPECT_EQ(boxes.shown()[0].text, row.message);
    EXPECT_EQ(boxes.shown()[0].caption, "アプリケーションの登録");
    EXPECT_EQ(dialog.Registered().size(), 1u);
  }

  // Fourteen entries: the fifteenth is refused before any other check.
  for (int i = 1; i < 14; ++i) {
    // Thirteen more entries join "Shell" to make 14. They all start sh, so the name has to be
    // unique but the program need not be.
    dialog.MenuEdit()->setText(QStringLiteral("app%1").arg(i));
    dialog.ProgramEdit()->setText(QStringLiteral("sh"));
    dialog.OnAdd();
  }
  ASSERT_EQ(dialog.Registered().size(), 14u);
  boxes.clear();
  // An empty name would bring its own message; getting the one about the limit shows which check
  // comes first.
  dialog.MenuEdit()->setText(QString());
  dialog.OnAdd();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"登録可能数を超えます。\n登録をキャンセルします。"});

  // Delete asks first; Cancel keeps the entry.
  dialog.RegisteredList()->setCurrentRow(13);
  // The answers are used up in order: the first OnDelete() meets Cancel and leaves 14 entries, the
  // second meets Ok and leaves 13.
  boxes.script({platform::Answer::Cancel, platform::Answer::Ok});
  dialog.OnDelete();
  EXPECT_EQ(dialog.Registered().size(), 14u);
  dialog.OnDelete();
  EXPECT_EQ(dialog.Registered().size(), 13u);
  dialog.accept();
  EXPECT_EQ(ReadRegistrations(ini).size(), 13u);
  // With 13 entries the slots 0 to 12 are taken; slot 13 is the first free one and is written as
  // -100.
  EXPECT_EQ(platform::getProfileString(ini, kAppBarSection, "DropImage13", ""), "-100");
}

}  // namespace
