/*
 * Drives the progress dialogs, the wait dialog and a few small widgets with real Qt windows,
 * clicks and keys. Create() disables the owner window, and Close() or the destructor enables it
 * again, so many tests follow that state along with the dialog's own texts. Dialogs created
 * without an owner take the window given to SetMainWindow(), which is shared by the whole process;
 * the tests that set it put nullptr back before their window goes. Buttons and labels are found by
 * object name, such as "ctl2" for the cancel button. The timing tests replace the clock, so no
 * delay is really waited for.
 */
#include "platform/timer_source.h"
#include "platform/user_interaction.h"
#include "dialogs/centered_text_label.h"
#include "dialogs/main_window.h"
#include "dialogs/no_select_all_edit.h"
#include "dialogs/page_select_dlg.h"
#include "dialogs/progress_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>

#include <gtest/gtest.h>

TEST(ProgressDialogs, OwnerIsDisabledWhileShownAndEnabledAfterClose) {
  QMainWindow owner;
  owner.show();
  {
    ImportProgressDlg dlg;
    ASSERT_TRUE(dlg.Create(&owner));
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_TRUE(dlg.isEnabled()) << "the dialog must stay usable while its owner is disabled";
    EXPECT_TRUE(dlg.isVisible());
    dlg.Close();
    EXPECT_TRUE(owner.isEnabled());
  }
  {
    // There is no Close() in this block, so the destructor alone has to enable the owner that the
    // check after the block reads.
    CopyProgressDlg dlg(CopyProgressDlg::Copy);
    ASSERT_TRUE(dlg.Create(&owner));
    EXPECT_FALSE(owner.isEnabled());
  }  // destruction enables too
  EXPECT_TRUE(owner.isEnabled());
}

// Disabling the owner takes the keyboard focus from the widget that had it;
// without giving it back, the window's first control (in the program the
// desktop combo, where the next Down key switches the desktop) would get it.
TEST(ProgressDialogs, FocusReturnsToTheWidgetThatHadIt) {
  QMainWindow owner;
  auto* bar = owner.addToolBar(QStringLiteral("bar"));
  auto* combo = new QComboBox;
  combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
  bar->addWidget(combo);
  auto* tree = new QTreeWidget;
  owner.setCentralWidget(tree);
  owner.show();
  owner.activateWindow();
  tree->setFocus();
  // hasFocus() is true only inside the active window; until then setFocus() is merely remembered.
  // Without this wait the later focus checks could fail for reasons that have nothing to do with
  // the dialogs.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
  ASSERT_TRUE(tree->hasFocus());

  // Runs one way of ending a dialog. The tree takes the focus first, so every way starts alike,
  // and the return is waited for because window activation arrives through events after the dialog
  // is gone.
  const auto closes = [&](const char* name, const std::function<void()>& run) {
    tree->setFocus();
    run();
    EXPECT_TRUE(owner.isEnabled()) << name;
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree->hasFocus(); })) << name << ": focus went to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
  };
  closes("closed", [&] {
    GeneralProgressDlg dlg;
    ASSERT_TRUE(dlg.Create(&owner));
    EXPECT_FALSE(tree->hasFocus());
    dlg.PumpAndCheckCancel();
    dlg.Close();
  });
  closes("destroyed", [&] {
    ImportProgressDlg dlg;
    // The parent passed here is a child widget, not the window, yet the window must still be
    // enabled and the tree focused again afterwards.
    ASSERT_TRUE(dlg.Create(tree));
    dlg.PumpAndCheckCancel();
  });
  // WaitDialog::Create() takes no owner, so the window to disable and to give the focus back to
  // has to be registered first.
  SetMainWindow(&owner);
  closes("wait dialog", [&] {
    WaitDialog wait;
    ASSERT_TRUE(wait.Create());
    wait.PumpAndCheckCancel();
  });
  SetMainWindow(nullptr);
}

// The document reports through its interfaces; the dialogs show what it
// reports and go away with the reporter.
TEST(ProgressDialogs, DialogsShowWhatTheDocumentReports) {
  QMainWindow owner;
  owner.show();
  DialogProgressSink sink(&owner);
  {
    std::unique_ptr<JobDelegate> progress = sink.BeginProgress("表示", "アイテムの表示中...");
    ASSERT_NE(progress, nullptr);
    // The delegate handed out is the dialog itself, which lets the test look at the widgets behind
    // the interface. The unique_ptr owns it, so the end of the block closes the dialog and enables
    // the owner.
    auto* dlg = dynamic_cast<GeneralProgressDlg*>(progress.get());
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("表示"));
    EXPECT_FALSE(owner.isEnabled());
    progress->SetProgressDetail("101 件中 7 件目");
    // The message given to BeginProgress() lands in ctl1204 and the detail set later in ctl1205;
    // changing the detail leaves the message standing.
    auto* main = dlg->findChild<CenteredTextLabel*>("ctl1204");
    auto* sub = dlg->findChild<CenteredTextLabel*>("ctl1205");
    ASSERT_TRUE(main && sub);
    EXPECT_EQ(main->text(), QStringLiteral("アイテムの表示中..."));
    EXPECT_EQ(sub->text(), QStringLiteral("101 件中 7 件目"));
  }
  EXPECT_TRUE(owner.isEnabled());

  ImportProgressDlg dlg;
  ASSERT_TRUE(dlg.Create(&owner));
  ImportProgress& import = dlg;
  import.ShowFile("a.tif", 2, 3);
  // With file 2 of 3 a line with the count stands before this text, so the check looks for a part
  // and not for the whole.
  EXPECT_TRUE(dlg.fileText().contains(QStringLiteral("a.tif をインポート中です。"))) << dlg.fileText().toStdString();
  import.ShowFileStage("b.zrv", " の変換中です。");
  EXPECT_EQ(dlg.fileText(), QStringLiteral("b.zrv の変換中です。"));
  import.StepTo(50);
  EXPECT_EQ(dlg.position(), 50);
}

TEST(ProgressDialogs, AlreadyDisabledOwnerStaysDisabled) {
  QMainWindow owner;
  owner.show();
  owner.setEnabled(false);
  SearchProgressDlg dlg;
  ASSERT_TRUE(dlg.Create(&owner));
  // The dialog remembers whether it was the one that disabled the owner, and Close() enables it
  // only then. Otherwise a dialog opened while another holds the window disabled would free the
  // window too early.
  EXPECT_FALSE(dlg.ownerDisabledByUs());
  dlg.Close();
  EXPECT_FALSE(owner.isEnabled());
}

TEST(ProgressDialogs, CancelIsReportedOnceWhenRead) {
  QMainWindow owner;
  owner.show();
  CopyProgressDlg dlg(CopyProgressDlg::Rotate);
  ASSERT_TRUE(dlg.Create(&owner));
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("回転"));
  EXPECT_FALSE(dlg.PumpAndCheckCancel());
  auto* cancel = dlg.findChild<QPushButton*>("ctl2");
  ASSERT_NE(cancel, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  // Reading the cancel also clears it: the first call returns true, the next false. A caller must
  // therefore act on the first true; asking again loses the answer. DownloadProgressDlg below
  // behaves differently.
  EXPECT_TRUE(dlg.PumpAndCheckCancel());
  EXPECT_FALSE(dlg.PumpAndCheckCancel());
}

struct StepCase {
  const char* name;
  int position;
  const char* shown;
};

// GoogleTest finds this by argument type and prints the case's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class ImportStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(ImportStep, ShowsPercentage) {
  ImportProgressDlg dlg;
  ASSERT_TRUE(dlg.Create(nullptr));
  // The text before any step is " 0 %" with spaces, unlike the "0%" that StepTo(0) writes, so the
  // Zero case also shows that a step to the same position renews the text.
  EXPECT_EQ(dlg.percentText(), QStringLiteral(" 0 %"));
  EXPECT_EQ(dlg.StepTo(GetParam().position), 0) << "returns the previous position";
  EXPECT_EQ(dlg.percentText(), QString::fromUtf8(GetParam().shown));
  // The value returned is the position as it was passed, not the wrapped one: after StepTo(150)
  // the text reads 50% but this call returns 150.
  EXPECT_EQ(dlg.StepTo(7), GetParam().position);
}

// Above 100 the text shows the remainder: 150 gives 50% and 200 gives 0%. Exactly 100 is kept as
// 100% and does not become 0%.
INSTANTIATE_TEST_SUITE_P(Positions, ImportStep,
                         ::testing::Values(StepCase{"Zero", 0, "0%"}, StepCase{"Half", 50, "50%"},
                                           StepCase{"Full", 100, "100%"},
                                           StepCase{"BeyondWrapsModulo100", 150, "50%"},
                                           StepCase{"TwoHundredIsZero", 200, "0%"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProgressDialogs, ImportFileTextLeavesOutCountForOneFile) {
  ImportProgressDlg dlg;
  // The texts can be set and read without Create(). A call without numbers reads like file 1 of 1:
  // no count line.
  dlg.SetFile(QStringLiteral("請求書.pdf"));
  EXPECT_EQ(dlg.fileText(), QStringLiteral("請求書.pdf をインポート中です。"));
  dlg.SetFile(QStringLiteral("a.doc"), 2, 5);
  // The arguments are index then total, but the text names the total first: 2, 5 becomes "5 files,
  // the 2nd".
  EXPECT_EQ(dlg.fileText(), QStringLiteral("5ファイル中の2ファイル目\na.doc をインポート中です。"));
  dlg.SetFileWithSuffix(QStringLiteral("b"), QStringLiteral("(1頁)"), 1, 1);
  EXPECT_EQ(dlg.fileText(), QStringLiteral("b(1頁) をインポート中です。"));
}

// Files of one import share the bar: it runs once from empty to full over
// the whole import, never back, while the text counts the files.
TEST(ProgressDialogs, ImportOfManyFilesFillsTheBarOnceOverTheWholeImport) {
  ImportProgressDlg dlg;
  ASSERT_TRUE(dlg.Create(nullptr));
  const int files = 4;
  // Lies below the bar's first value, so the first comparison holds even when the bar stands at 0.
  int last = -1;
  std::vector<QString> shown;
  for (int file = 1; file <= files; ++file) {
    dlg.SetFile(QStringLiteral("p%1.png").arg(file), file, files);
    // Position 100 of one file and 0 of the next are the same point of the whole, which is why the
    // check allows equal values.
    for (int position : {0, 50, 84, 100}) {
      dlg.StepTo(position);
      EXPECT_GE(dlg.barValue(), last) << "file " << file << " at " << position;
      last = dlg.barValue();
      shown.push_back(dlg.percentText());
    }
  }
  EXPECT_EQ(last, dlg.barMaximum());
  // Four texts are stored per file, so index 4 * (file - 1) + step finds them. Index 1 is 50 / 4 =
  // 12.5, cut to 12; index 4 is (100 + 0) / 4 = 25; index 14 is (300 + 84) / 4 = 96.
  EXPECT_EQ(shown[1], QStringLiteral("12%"));   // half of the first file
  EXPECT_EQ(shown[4], QStringLiteral("25%"));   // the second file begins
  EXPECT_EQ(shown[14], QStringLiteral("96%"));  // the last file at 84
  EXPECT_EQ(shown.back(), QStringLiteral("100%"));
  EXPECT_EQ(dlg.fileText(), QStringLiteral("4ファイル中の4ファイル目\np4.png をインポート中です。"));
}

TEST(ProgressDialogs, SearchCountTexts) {
  SearchProgressDlg dlg;
  EXPECT_EQ(dlg.objectName(), QStringLiteral("dlg10270"));
  dlg.SetFound(12);
  EXPECT_EQ(dlg.countText(), QStringLiteral("12件発見"));
  // Both setters write the same text, so the progress replaces the number found.
  dlg.SetProgress(3, 40);
  EXPECT_EQ(dlg.countText(), QStringLiteral("3 / 40"));
}

// Time moves by hand: the operation of 200 ms and the delay of 500 ms are
// steps of the test.
TEST(WaitDialog, DelayLongerThanTheOperationNeverShows) {
  // The dialogs are not handed this clock; it takes effect by existing. It is declared before them
  // and so outlives them, which their timers need.
  platform::ManualTimerSource clock;
  QMainWindow main;
  main.show();
  SetMainWindow(&main);
  {
    WaitDialog wait(QStringLiteral("処理中"), {}, false, 500);
    ASSERT_TRUE(wait.Create());
    // The owner is disabled at Create(), not when the dialog appears, so the user cannot start
    // something else during the delay.
    EXPECT_FALSE(main.isEnabled());
    clock.advance(200);
    EXPECT_FALSE(wait.isVisible());
    EXPECT_FALSE(wait.animating());
  }
  EXPECT_TRUE(main.isEnabled());
  EXPECT_EQ(clock.activeTimers(), 0) << "the delay ends with its dialog";
  {
    WaitDialog wait(QStringLiteral("処理中"), {}, false, 500);
    ASSERT_TRUE(wait.Create());
    // One millisecond short of the delay. Close() must also stop the pending timer, or the advance
    // by 1000 would bring up a dialog that has already ended.
    clock.advance(499);
    EXPECT_FALSE(wait.isVisible());
    wait.Close();
    clock.advance(1000);
    EXPECT_FALSE(wait.isVisible()) << "a dialog closed before its delay never appears";
    EXPECT_FALSE(wait.animating());
    EXPECT_TRUE(main.isEnabled());
  }
  {
    WaitDialog wait(QStringLiteral("処理中"), {}, true, 50);
    ASSERT_TRUE(wait.Create());
    // 49 + 1 reaches the delay exactly, and the dialog is due at that moment, not one tick later.
    clock.advance(49);
    EXPECT_FALSE(wait.isVisible());
    clock.advance(1);
    EXPECT_TRUE(wait.isVisible());
    EXPECT_TRUE(wait.animating());
    QTest::mouseClick(wait.findChild<QPushButton*>("ctl2"), Qt::LeftButton);
    EXPECT_TRUE(wait.PumpAndCheckCancel());
    // After the click the dialog stays open while the work winds down: the text says that
    // cancelling is under way, and the disabled button takes no second click.
    EXPECT_EQ(wait.findChild<QLabel*>("ctl10572")->text(), QStringLiteral("キャンセル処理中です。"));
    EXPECT_FALSE(wait.findChild<QPushButton*>("ctl2")->isEnabled());
  }
  SetMainWindow(nullptr);
}

TEST(DownloadProgress, CancelEndsTheDialogAndStaysReported) {
  QMainWindow main;
  main.show();
  SetMainWindow(&main);
  DownloadProgressDlg dlg;
  ASSERT_TRUE(dlg.Create());
  EXPECT_FALSE(main.isEnabled());
  QTest::mouseClick(dlg.findChild<QPushButton*>("ctl2"), Qt::LeftButton);
  // The click itself hides this dialog, unlike WaitDialog, and the cancel is not cleared by
  // reading it.
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_TRUE(dlg.PumpAndCheckCancel());
  EXPECT_TRUE(dlg.PumpAndCheckCancel()) << "a cancelled download must not read as going on";
  dlg.Close();
  EXPECT_TRUE(main.isEnabled());
  SetMainWindow(nullptr);
}

TEST(CenteredTextLabel, BreaksAtLineFeedsAndWidthKeepingCharactersWhole) {
  CenteredTextLabel label;
  // Room for four full-width characters and one pixel, so the fifth has to wrap. The "\r\n" counts
  // as one break and adds no empty line.
  label.resize(label.fontMetrics().horizontalAdvance(QStringLiteral("ああああ")) + 1, 100);
  label.setText(QStringLiteral("あいうえおか\r\nab"));
  EXPECT_EQ(label.layoutLines(), (QStringList{QStringLiteral("あいうえ"), QStringLiteral("おか"),
                                              QStringLiteral("ab")}));
  QString longText(400, QChar('x'));
  label.resize(10000, 100);
  label.setText(longText);
  // Joining the lines makes the count independent of where they wrap.
  EXPECT_EQ(label.layoutLines().join(QString()).size(), 310) << "only the first 310 bytes are drawn";
  label.setText(QString(200, QChar(0x3042)));  // 400 bytes in Shift-JIS
  // The limit counts bytes, not characters: at two bytes each, 310 / 2 = 155 characters remain.
  EXPECT_EQ(label.layoutLines().join(QString()).size(), 155);
}

TEST(PageSelectDlg, RowsShowExtensionsAndOkNeedsASelection) {
  std::vector<PageSelectDlg::Page> pages = {{QStringLiteral("見積の1頁目"), "bmp", 1},
                                            {QStringLiteral("見積の2頁目"), "tif", 2}};
  {
    PageSelectDlg dlg(pages, 1, true);
    EXPECT_EQ(dlg.list()->topLevelItem(0)->text(0), QStringLiteral("見積の1頁目.bmp"));
    dlg.accept();
    EXPECT_EQ(dlg.selectedPage(), 1);
  }
  {
    // While it lives, message boxes are recorded instead of shown; a real modal box would block
    // accept() and the test.
    platform::RecordingUserInteraction recorder;
    PageSelectDlg dlg(pages, -1, false);
    EXPECT_EQ(dlg.list()->topLevelItem(0)->text(0), QStringLiteral("見積の1頁目"));
    dlg.accept();
    // -1 means that no page is selected. accept() then gives one warning and leaves the selection
    // as it was.
    EXPECT_EQ(dlg.selectedPage(), -1);
    ASSERT_EQ(recorder.shown().size(), 1u);
    EXPECT_EQ(recorder.shown()[0].text, "ページが選択されていません。");
    EXPECT_EQ(recorder.shown()[0].caption, "表示頁の選択");
  }
}

TEST(NoSelectAllEdit, CtrlADoesNotReachTheWindowNorSelect) {
  QMainWindow window;
  auto* edit = new NoSelectAllEdit(QStringLiteral("題名"), &window);
  window.setCentralWidget(edit);
  QAction selectAll(QStringLiteral("全てを選択(&A)"), &window);
  // The window offers the same key as a shortcut. The edit has to consume the key, or this action
  // would fire and the spy would count it.
  selectAll.setShortcut(QKeySequence::SelectAll);
  window.addAction(&selectAll);
  QSignalSpy fired(&selectAll, &QAction::triggered);
  window.show();
  window.activateWindow();
  edit->setFocus();
  // Begins without a selection, so one found after the key press can only come from the key.
  edit->deselect();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(fired.count(), 0);
  EXPECT_FALSE(edit->hasSelectedText());
}
