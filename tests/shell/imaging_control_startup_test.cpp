// Start-up of imaging-control instances, and the edit field that hands Tab
// on to its pane.

#include "dialogs/imaging_control_startup.h"

#include "platform/user_interaction.h"
#include "dialogs/image_ctrl.h"
#include "shell/key_forward_wnd.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>


namespace {

TEST(ImagingControlStartup, CreatesAHiddenChildOfThirtyTwoPixels) {
  platform::RecordingUserInteraction boxes;
  QWidget frame;
  auto* ctrl = new CImageCtrl;  // owned by the frame once created
  // Zero means success, and the id 2000 comes back in the object name as ctl2000.
  ASSERT_EQ(CreateImagingControl(&frame, ctrl, 2000), 0);
  EXPECT_EQ(ctrl->parentWidget(), &frame);
  EXPECT_EQ(ctrl->objectName(), "ctl2000");
  EXPECT_EQ(ctrl->size(), QSize(32, 32));
  EXPECT_TRUE(ctrl->isHidden());
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(ApplyImagingControlSettings(ctrl), 0) << "the second entry, on an instance that exists";
}

TEST(ImagingControlStartup, FailureIsToldAndReported) {
  platform::RecordingUserInteraction boxes;
  QWidget frame;
  // With a null control the call returns 1, and exactly one message must reach the recorder.
  EXPECT_EQ(CreateImagingControl(&frame, nullptr, 2000), 1);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "初期化に失敗しました。\nプログラムを終了します。");
}

TEST(ImagingControlStartup, TheControlIsMadeFromItsClassRecord) {
  // newInstance finds only constructors marked Q_INVOKABLE and matches the argument by its type
  // name, otherwise it returns null.
  QObject* made = CLead::staticMetaObject.newInstance(Q_ARG(QWidget*, nullptr));
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->metaObject()->className(), "CLead");
  // Made without a parent, so the test has to delete it.
  delete made;
}

TEST(KeyForwardWnd, TabMovesToTheNextOrPreviousField) {
  QWidget pane;
  auto* field = new KeyForwardWnd(&pane);
  auto* other = new KeyForwardWnd(&pane);
  pane.show();
  QSignalSpy moves(field, &KeyForwardWnd::moveToField);
  QSignalSpy current(other, &KeyForwardWnd::becameCurrentField);
  field->setPlainText("題名");
  // With everything selected, a tab typed as text would replace the title, and the check for a
  // cleared selection has something to clear.
  field->selectAll();

  QTest::keyClick(field, Qt::Key_Tab);
  ASSERT_EQ(moves.count(), 1);
  // The signal's second argument is the direction: false for Tab, true for Shift+Tab, which Qt
  // delivers as Key_Backtab.
  EXPECT_FALSE(moves[0][1].toBool());
  EXPECT_FALSE(field->textCursor().hasSelection());
  EXPECT_EQ(field->toPlainText(), "題名") << "no tab typed";

  QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_EQ(moves.count(), 2);
  EXPECT_TRUE(moves[1][1].toBool());

  // The letter lands after the title only if the selection is gone and the cursor stands at the
  // end.
  QTest::keyClick(field, Qt::Key_A);
  EXPECT_EQ(field->toPlainText(), "題名a") << "other keys as usual";

  other->setFocus();
  // setFocus brings a focus event only in an active window, so one is sent by hand; both may
  // arrive, hence at least one signal.
  QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
  QCoreApplication::sendEvent(other, &focus);
  EXPECT_GE(current.count(), 1);
}

}  // namespace
