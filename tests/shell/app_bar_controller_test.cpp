// The application bar without the main window: what the bar and the Tools
// menu show after a registration and after each rebuild, the limit of
// fourteen, and the hints of the buttons.

#include "shell/app_bar_controller.h"

#include "platform/profile.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "shell/app_bar_dlg.h"
#include "dialogs/command_ids.h"
#include "tests/shell/fresh_environment.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The menu starts with one entry of its own, so the tests can see that a rebuild replaces what the
// controller put there and leaves that entry alone.
class AppBarControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ensureProgramFolder();
    menu.addAction(QStringLiteral("環境設定(&S)..."));
    applications.SetToolsMenu(&menu);
  }
  // A separator is written as "-", so one comparison checks the texts, their order and the place
  // of the separator.
  QStringList menuTexts() const {
    QStringList texts;
    for (const QAction* a : menu.actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
  }
  QStringList buttonTexts() const {
    QStringList texts;
    for (const QAction* a : applications.Bar()->actions()) texts << a->text();
    return texts;
  }

  FreshEnvironment env;
  platform::RecordingUserInteraction boxes;
  QWidget window;
  QMenu menu;
  // Declared last because it is given window and &menu: members are destroyed in reverse order, so
  // both outlive the controller, and env outlives them all.
  AppBarController applications{window};
};

TEST_F(AppBarControllerTest, ARegistrationBecomesAButtonAndAMenuEntry) {
  applications.Build();
  EXPECT_TRUE(buttonTexts().isEmpty());
  EXPECT_EQ(menuTexts(), QStringList{"環境設定(&S)..."});  // no separator without applications

  // The runner takes the place of showing the dialog: it fills in the fields and returns the
  // result itself. OnAdd() puts the entry into the dialog's list and accept() stores it, so the
  // ini checks below depend on both calls.
  applications.SetRegistrationRunner([](AppRegistrationDlg& dialog) {
    dialog.ProgramEdit()->setText(QStringLiteral("/bin/sh"));
    dialog.MenuEdit()->setText(QStringLiteral("シェル"));
    dialog.ModeGroup()->button(1)->setChecked(true);  // one start per file
    dialog.OnAdd();
    dialog.accept();
    return int(QDialog::Accepted);
  });
  applications.EditRegistrations();

  EXPECT_EQ(buttonTexts(), QStringList{"シェル"});
  const QAction* button = applications.Bar()->actions().at(0);
  // The command number is the first of its range plus the position in the list, here 0. Buttons
  // and menu entries count from different constants.
  EXPECT_EQ(button->data().toInt(), cmd::kFirstApplicationButton);
  EXPECT_EQ(button->toolTip(), "シェル");
  EXPECT_FALSE(button->icon().isNull());
  EXPECT_EQ(menuTexts(), (QStringList{"環境設定(&S)...", "-", "シェル"}));
  EXPECT_EQ(menu.actions().back()->data().toInt(), cmd::kFirstApplicationMenuEntry);
  const std::string ini = platform::programIniPath();
  EXPECT_EQ(platform::getProfileString(ini, "ブリンデル", "MenuString0", ""), "シェル");
  // Start mode 1 counts as 1000 and no preparation was chosen, so nothing is added to it.
  EXPECT_EQ(platform::getProfileInt(ini, "ブリンデル", "DropImage0", 0), 1000);

  // A dialog closed without its "終了" writes nothing; the bar is read again as it was.
  applications.SetRegistrationRunner([](AppRegistrationDlg&) { return int(QDialog::Rejected); });
  applications.EditRegistrations();
  EXPECT_EQ(buttonTexts(), QStringList{"シェル"});
  EXPECT_EQ(menuTexts(), (QStringList{"環境設定(&S)...", "-", "シェル"}));
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(AppBarControllerTest, EachBuildReplacesTheEntriesAndKeepsFourteen) {
  std::vector<AppRegistration> many;
  for (int i = 0; i < 15; ++i) many.push_back({QStringLiteral("app%1").arg(i), QStringLiteral("/bin/true"), 2000});
  applications.SetApplications(many);
  // The same list again: if the second call added instead of replacing, the bar would hold 28
  // buttons. Of app0 to app14 the last one is dropped, which leaves app13 at the end.
  applications.SetApplications(many);
  ASSERT_EQ(applications.Applications().size(), 14u);
  EXPECT_EQ(applications.Bar()->actions().size(), 14);
  EXPECT_EQ(applications.Bar()->actions().back()->data().toInt(), cmd::kFirstApplicationButton + 13);
  EXPECT_EQ(menu.actions().size(), 1 + 1 + 14);  // its own entry, one separator, the applications
  EXPECT_EQ(menuTexts().back(), "app13");

  // An empty list takes the separator away together with the applications.
  applications.SetApplications({});
  EXPECT_TRUE(applications.Bar()->actions().isEmpty());
  EXPECT_EQ(menuTexts(), QStringList{"環境設定(&S)..."});
}

TEST_F(AppBarControllerTest, AButtonAsksForItsLaunchAndShowsItsHint) {
  applications.SetApplications({{"表計算", "/bin/true", 0}, {"お絵かき", "/bin/true", 1000}});
  std::vector<int> launched;
  QStringList hints;
  QObject::connect(&applications, &AppBarController::launchRequested, [&](int i) { launched.push_back(i); });
  QObject::connect(&applications, &AppBarController::hintChanged, [&](const QString& text) { hints << text; });

  // Position 1 is the second application: hover() gives its hint, trigger() asks for launch 1 and
  // adds no hint.
  applications.Bar()->actions().at(1)->hover();
  applications.Bar()->actions().at(1)->trigger();
  menu.actions().at(2)->trigger();  // the first application's menu entry
  // The event is sent by hand, as no mouse leaves the bar here; it clears the hint. ShowHint(2)
  // lies past the last index, 1, and gives an empty hint too, hence the two empty texts at the
  // end.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(applications.Bar(), &leave);
  applications.ShowHint(2);

  EXPECT_EQ(launched, (std::vector<int>{1, 0}));
  EXPECT_EQ(hints, (QStringList{"お絵かき", "", ""}));
}

}  // namespace
