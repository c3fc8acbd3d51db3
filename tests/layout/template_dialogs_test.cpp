// The template dialogs: registering in a fresh folder, stepping through the
// registered templates, deleting with the confirmation box, the error
// messages, the operation dialog's threshold and chain of dialogs, and the
// exports that open them.
#include "layout/char_block.h"
#include "layout/dialogs/char_class_dialogs.h"
#include "layout/dialogs/template_confirm_dialog.h"
#include "layout/dialogs/template_image_window.h"
#include "layout/dialogs/template_operation_dialog.h"
#include "layout/field_rings.h"
#include "layout/layout_messages.h"
#include "layout/library_state.h"
#include "layout/line_field_steps.h"
#include "layout/ring.h"
#include "layout/template_dialog_hooks.h"
#include "layout/template_session.h"
#include "layout/template_table.h"
#include "layout/vulay30.h"
#include "platform/global_memory.h"
#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"
#include "tests/layout/layout_fixture.h"
#include "tests/support/modal_dialogs.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace layout;
using layout::dialogs::TemplateConfirmDialog;

namespace {

// Finds a control by its object name, "ctl" followed by the number, at any depth below the dialog.
// Both the name and the class W have to match, otherwise the result is null, and most callers here
// dereference it without a check. Renumbering a control or changing its widget class therefore
// crashes the test instead of failing an expectation.
template <typename W>
W* control(QWidget* dialog, int id) {
  return dialog->findChild<W*>(QStringLiteral("ctl%1").arg(id));
}

using testsupport::onNextModal;

// Gives each test an empty template folder, one page to select fields on, and a record of the
// layout errors raised. The context, session and error observer live outside the fixture, so SetUp
// resets them and TearDown detaches what points back here.
class TemplateDialogs : public layouttest::LayoutLibraryTest {
 protected:
  void SetUp() override {
    LayoutLibraryTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.path().toStdString();
    // The whole context is replaced first, because this assignment would wipe the folder and table
    // path set below it. It also drops whatever current template number an earlier test left.
    templateContext() = TemplateContext{};
    templateContext().folder = folder_;
    templateContext().tablePath = template_table_path(folder_);
    templateSession() = TemplateSession{};
    auto& page = layoutState().images[0];
    // One bit per pixel: 2480 pixels make 310 bytes per row. The field coordinates in the tests
    // are pixels of this page.
    page.bytesPerRow = 2480 / 8;
    page.height = 3508;
    page.dpi = 400;
    // The lambda captures nothing, so it can be passed as a plain function pointer; the fixture
    // travels as the first argument and is cast back there.
    set_layout_error_observer([](void* self, void*, int number) { static_cast<TemplateDialogs*>(self)->errors_.push_back(number); },
                              this);
  }
  void TearDown() override {
    // The observer holds a pointer to this fixture, so it is removed before the fixture is
    // destroyed; a later error would otherwise write into a dead object.
    set_layout_error_observer(nullptr, nullptr);
    dialogs::set_char_kind_editor(nullptr);
    clear_working_template();
    LayoutLibraryTest::TearDown();
  }
  // A caller's field in the template field list.
  void callerField(int l, int t, int r, int b, int form) {
    // The ring's head is not a field itself, so the head's prev is the field just appended, and
    // that is where the form byte goes. The tests use form 1 for a text field and 0xFF for a table
    // or one of its cells.
    ASSERT_EQ(add_plain_fld(&layoutState().inputFields, l, t, r, b), 1);
    layoutState().inputFields->prev->params.setByte(ParamBlock::kForm, static_cast<std::uint8_t>(form));
  }
  // Registers `n` templates of the caller's fields through the dialog.
  void registerTemplates(int n) {
    // Every pass builds a new dialog and accepts it unseen, so the templates get the numbers 0 to
    // n-1 and all hold the same fields. At least one caller's field has to exist beforehand, since
    // accepting with none reports an error instead of registering.
    for (int i = 0; i < n; ++i) {
      TemplateConfirmDialog dialog(nullptr, kModeRegister, -1);
      ASSERT_TRUE(dialog.start());
      QMetaObject::invokeMethod(&dialog, "accept");
    }
    // The first registration in an empty folder reports that there is no template file yet;
    // clearing leaves a test with only the errors it causes itself.
    errors_.clear();
  }
  // Reads the table from disk again on each call, so it sees what was written and not what a
  // dialog holds in memory. The values are signed: 1 is a usable template, 0 one excluded from
  // matching, -2 a deleted one. Only the first count entries are returned.
  std::vector<std::int8_t> slotBytes() {
    TemplateTable table;
    EXPECT_EQ(open_template_table(template_table_path(folder_), &table), 1);
    return std::vector<std::int8_t>(table.slotBytes.begin(), table.slotBytes.begin() + table.count);
  }

  // Its folder is deleted with the fixture, so templates do not carry over to another test.
  QTemporaryDir dir_;
  std::string folder_;
  // Error numbers in the order they were reported.
  std::vector<int> errors_;
};

TEST_F(TemplateDialogs, RegisteringInAFreshFolderStartsFromTheCallersFields) {
  callerField(100, 100, 1500, 600, 1);
  callerField(100, 800, 3000, 2400, 0xFF);
  {
    TemplateConfirmDialog dialog(nullptr, kModeRegister, -1);
    ASSERT_TRUE(dialog.start());
    EXPECT_EQ(errors_, (std::vector<int>{kMsgNoTemplateFileYet}));
    EXPECT_EQ(control<QLineEdit>(&dialog, 1041)->text(), QStringLiteral("テンプレート 1"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("テンプレート登録 : ") + dir_.path());
    EXPECT_EQ(control<QPushButton>(&dialog, 1)->text(), QStringLiteral("登録"));
    // The dialog has not been shown yet, so isVisible would be false for every control; isHidden
    // is true only for one hidden explicitly.
    EXPECT_TRUE(control<QPushButton>(&dialog, 1002)->isHidden());
    EXPECT_EQ(control<QLabel>(&dialog, 1026)->text(), QStringLiteral("0"));
    EXPECT_EQ(control<QLabel>(&dialog, 1025)->text(), QStringLiteral("1"));
    EXPECT_EQ(control<QComboBox>(&dialog, 1042)->currentText(), QStringLiteral("文章"));

    // A click on the second field shows its settings; a change stays in the
    // working template (nothing is on disk yet).
    dialog.resize(760, 560);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The image window shows the page at one eighth, so the click at (125, 125) means page point
    // (1000, 1000). That is inside the second field, which spans 800 to 2400 downwards, and below
    // the first, which ends at 600.
    dialog.imageWindow()->selectAt(QPoint(1000 / 8, 1000 / 8));
    EXPECT_EQ(control<QLabel>(&dialog, 1025)->text(), QStringLiteral("2"));
    EXPECT_EQ(control<QComboBox>(&dialog, 1042)->currentText(), QStringLiteral("表"));
    control<QComboBox>(&dialog, 1013)->setCurrentIndex(3);
    // The list position is not the stored value: entry 3 of the direction list is kept as 1.
    EXPECT_EQ(working_field_at(2)->params.byte(ParamBlock::kDirection), 1);
    // Whether the field is analysed as one user region (byte 17).
    auto* oneRegion = control<QCheckBox>(&dialog, 1018);
    EXPECT_EQ(oneRegion->text(), QStringLiteral("一領域として解析"));
    EXPECT_FALSE(oneRegion->isChecked());
    oneRegion->click();
    EXPECT_EQ(working_field_at(2)->params.byte(ParamBlock::kCharBlocks), 1);
    // Page point (200, 200) lies in the first field. The box has to follow the selected field, so
    // it goes off here and comes back on when the second field is selected again.
    dialog.imageWindow()->selectAt(QPoint(200 / 8, 200 / 8));
    EXPECT_FALSE(oneRegion->isChecked());
    dialog.imageWindow()->selectAt(QPoint(1000 / 8, 1000 / 8));
    EXPECT_TRUE(oneRegion->isChecked());
    EXPECT_TRUE(errors_.size() == 1);
    // Saving an image does not create missing folders, so the folder is made first.
    QDir().mkpath(QStringLiteral(BRINDEL_SCREENSHOT_DIR));
    EXPECT_TRUE(dialog.grab().save(QStringLiteral(BRINDEL_SCREENSHOT_DIR "/template_register_dialog.png")));

    control<QLineEdit>(&dialog, 1041)->setText(QStringLiteral("請求書"));
    QTest::mouseClick(control<QPushButton>(&dialog, 1), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_EQ(templateContext().current, 0);
  EXPECT_EQ(slotBytes(), (std::vector<std::int8_t>{1}));
  std::string name;
  EXPECT_EQ(read_template_name(folder_, 0, &name), 0);
  // Names are stored as CP932, so the expected text is converted before comparing.
  EXPECT_EQ(name, *platform::toCp932("請求書"));
  // Read back, the template has the setting changed before registration.
  TemplateConfirmDialog reference(nullptr, kModeReference, 0);
  // Starting in reference mode fills the working template from template 0's files, so the checks
  // below read what registration wrote and not what the first dialog left in memory.
  ASSERT_TRUE(reference.start());
  EXPECT_EQ(working_field_at(2)->params.byte(ParamBlock::kDirection), 1);
  EXPECT_EQ(working_field_at(2)->params.byte(ParamBlock::kCharBlocks), 1);
  EXPECT_EQ(control<QLineEdit>(&reference, 1041)->text(), QStringLiteral("請求書"));
  EXPECT_FALSE(control<QComboBox>(&reference, 1042)->isEnabled());
}

TEST_F(TemplateDialogs, TheWorkingTemplateGoesWithTheLibraryState) {
  callerField(100, 100, 1500, 600, 1);
  ASSERT_EQ(load_working_template(kModeRegister), 1);
  ASSERT_FALSE(ringEmpty(templateSession().working));
  // Closing the library has to free the working ring and null its pointer; a pointer left behind
  // would dangle into the next InitLayout.
  CloseAlloc();
  EXPECT_EQ(templateSession().working, nullptr);
  ASSERT_EQ(InitLayout("/dict", "/learn", 0), 1);
  EXPECT_EQ(templateSession().working, nullptr);
}

// Saves killed in the template folder leave their temporaries; the dialog
// clears them when it opens, but not one that is being written now.
TEST_F(TemplateDialogs, OpeningTheDialogClearsTheTemporariesOfKilledSaves) {
  callerField(100, 100, 1500, 600, 1);
  registerTemplates(1);
  const std::string stale = folder_ + "/.template.tnm.part.a1B2c3";
  const std::string fresh = folder_ + "/.template.tbl.part.d4E5f6";
  ASSERT_TRUE(testsupport::writeFile(stale, "half"));
  // The first entry is the access time, left alone by UTIME_OMIT; the second sets the modification
  // time one hour back. The other temporary keeps the present time, and that difference in age
  // marks it as still being written.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, stale.c_str(), times, 0), 0);
  ASSERT_TRUE(testsupport::writeFile(fresh, "being written"));
  // Constructing the dialog is enough to trigger the clearing; it is neither shown nor run.
  dialogs::TemplateOperationDialog dialog(nullptr);
  EXPECT_FALSE(testsupport::fileExists(stale));
  EXPECT_TRUE(testsupport::fileExists(fresh));
  // The real table beside the temporaries must survive with its one template.
  EXPECT_EQ(slotBytes().size(), 1u);
}

TEST_F(TemplateDialogs, WithoutATableTheOtherModesCloseAtOnce) {
  for (const int mode : {kModeReference, kModeDelete, kModeModify}) {
    TemplateConfirmDialog dialog(nullptr, mode, 0);
    EXPECT_FALSE(dialog.start()) << mode;
  }
  EXPECT_EQ(templateContext().current, 0);
  // The function that runs the dialog has to return 0 by itself here: no handler is set up to
  // close a modal dialog, so one that opened would block the test.
  EXPECT_EQ(dialogs::run_confirm_dialog(nullptr, kModeReference, 0), 0);
}

TEST_F(TemplateDialogs, PreviousAndNextPassOverDeletedTemplates) {
  callerField(100, 100, 1500, 600, 1);
  registerTemplates(4);
  templateContext().current = 1;
  // The call acts on the current template, which is why current is set to 1 just before. The cast
  // turns -2 into the byte 254, which reads back as -2 in the signed slot values.
  ASSERT_EQ(set_template_eligibility(static_cast<std::uint8_t>(kSlotDeleted)), 1);
  ASSERT_EQ(slotBytes(), (std::vector<std::int8_t>{1, -2, 1, 1}));

  TemplateConfirmDialog dialog(nullptr, kModeModify, 0);
  ASSERT_TRUE(dialog.start());
  QLineEdit* number = control<QLineEdit>(&dialog, 1012);
  QPushButton* previous = control<QPushButton>(&dialog, 1002);
  QPushButton* next = control<QPushButton>(&dialog, 1003);
  struct Step {
    QPushButton* button;
    const char* shown;
  };
  // Templates 0, 2 and 3 remain. Previous at 0 stays at 0, next jumps over 1 to 2, then goes to 3
  // and stays there; going back gives 2 and, over the deleted one again, 0.
  const Step steps[] = {{previous, "0"}, {next, "2"}, {next, "3"}, {next, "3"}, {previous, "2"}, {previous, "0"}};
  EXPECT_EQ(number->text(), QStringLiteral("0"));
  for (const Step& s : steps) {
    QTest::mouseClick(s.button, Qt::LeftButton);
    EXPECT_EQ(number->text(), QString::fromLatin1(s.shown));
  }
  // Pressing a button at either end is not an error; the number just stays.
  EXPECT_TRUE(errors_.empty());
}

TEST_F(TemplateDialogs, DeletingAsksFirstAndMarksTheSlot) {
  callerField(100, 100, 1500, 600, 1);
  registerTemplates(3);
  struct Case {
    platform::Answer answer;
    std::vector<std::int8_t> slotValues;
  };
  // Cancel comes first because it must leave the table as it was; after OK slot 2 would already
  // hold -2 and the cancel case could not expect three usable slots.
  const Case cases[] = {{platform::Answer::Cancel, {1, 1, 1}}, {platform::Answer::Ok, {1, 1, -2}}};
  for (const Case& c : cases) {
    platform::RecordingUserInteraction boxes;
    boxes.script({c.answer});
    // The constructor is given 0, yet the dialog shows 2: deletion starts from the context's
    // current template. It is set again for each case so that neither depends on where the
    // previous dialog left it.
    templateContext().current = 2;
    TemplateConfirmDialog dialog(nullptr, kModeDelete, 0);
    ASSERT_TRUE(dialog.start());
    EXPECT_EQ(control<QLineEdit>(&dialog, 1012)->text(), QStringLiteral("2"));
    EXPECT_EQ(control<QPushButton>(&dialog, 1)->text(), QStringLiteral("削除"));
    QTest::mouseClick(control<QPushButton>(&dialog, 1), Qt::LeftButton);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "削除してよろしいですか?");
    EXPECT_EQ(boxes.shown()[0].caption, "ﾃﾝﾌﾟﾚｰﾄ削除");
    EXPECT_EQ(boxes.shown()[0].buttons, platform::Buttons::OkCancel);
    EXPECT_EQ(slotBytes(), c.slotValues);
  }
  // The deleted template is not offered again.
  std::vector<TemplateName> names;
  // Three were registered and one deleted, so two names are left even though the table still has
  // three slots.
  EXPECT_EQ(read_template_names(folder_, &names), 2);
}

TEST_F(TemplateDialogs, ExcludingFromMatchingIsWrittenAtOnceOutsideRegistration) {
  callerField(100, 100, 1500, 600, 1);
  registerTemplates(2);
  TemplateConfirmDialog dialog(nullptr, kModeModify, 1);
  ASSERT_TRUE(dialog.start());
  QTest::mouseClick(control<QCheckBox>(&dialog, 1027), Qt::LeftButton);
  // Ticking the box turns slot 1 from 1 to 0 without the dialog being accepted.
  EXPECT_EQ(slotBytes(), (std::vector<std::int8_t>{1, 0}));
  // A setting of a template on disk is written into its file at once.
  control<QComboBox>(&dialog, 1024)->setCurrentIndex(1);
  // The first dialog is still open and has not been accepted, so the second can find the changes
  // only if they already reached the disk.
  TemplateConfirmDialog again(nullptr, kModeReference, 1);
  ASSERT_TRUE(again.start());
  EXPECT_EQ(control<QComboBox>(&again, 1024)->currentText(), QStringLiteral("英語"));
  EXPECT_TRUE(control<QCheckBox>(&again, 1027)->isChecked());
}

TEST_F(TemplateDialogs, ErrorsReachTheHookWithTheirNumbers) {
  // Registering nothing: 2103.
  {
    TemplateConfirmDialog dialog(nullptr, kModeRegister, -1);
    ASSERT_TRUE(dialog.start());
    // No caller's field was added, so accepting adds the second error after the one raised on
    // starting in a folder without a table.
    QMetaObject::invokeMethod(&dialog, "accept");
  }
  EXPECT_EQ(errors_, (std::vector<int>{kMsgNoTemplateFileYet, kMsgNoFieldsToRegister}));
  // Looking through from a number past the last template: 2102.
  callerField(100, 100, 1500, 600, 1);
  registerTemplates(1);
  templateContext().current = 5;
  dialogs::TemplateOperationDialog operation(nullptr);
  // Set again after the operation dialog is built, so that the click starts from 5 whatever the
  // constructor left in the context.
  templateContext().current = 5;
  QTest::mouseClick(control<QPushButton>(&operation, 1036), Qt::LeftButton);
  EXPECT_EQ(errors_, (std::vector<int>{kMsgNoTemplateFromNumber}));

  // Every number has its own text for a host to show; the texts of those
  // met above are the program's own.
  std::vector<std::string> texts;
  for (int number = 2102; number <= 2116; ++number) texts.emplace_back(layout_message_text(number));
  EXPECT_TRUE(std::none_of(texts.begin(), texts.end(), [](const std::string& t) { return t.empty(); }));
  // std::unique only drops equal neighbours, so the texts are sorted first; it returns the end
  // iterator exactly when no two are the same.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
  EXPECT_STREQ(layout_message_text(kMsgNoTemplateFromNumber), "指定番号以降のテンプレートはありません");
  EXPECT_STREQ(layout_message_text(kMsgNoFieldsToRegister), "登録する領域がありません");
  EXPECT_STREQ(layout_message_text(kMsgNoTemplateFileYet),
               "現在のﾃﾞｨﾚｸﾄﾘにはﾃﾝﾌﾟﾚｰﾄﾌｧｲﾙがまだありません．\n登録するとﾃﾝﾌﾟﾚｰﾄﾌｧｲﾙが新規に作成されます．");
}

TEST_F(TemplateDialogs, TheThresholdStaysWithinItsRange) {
  dialogs::TemplateOperationDialog dialog(nullptr);
  QScrollBar* bar = control<QScrollBar>(&dialog, 1009);
  QLineEdit* shown = control<QLineEdit>(&dialog, 1005);
  EXPECT_EQ(shown->text(), QStringLiteral("70"));
  struct Move {
    QAbstractSlider::SliderAction action;
    int expected;
  };
  // Each move starts from where the last one ended: down to 1, a step below that stays at 1, a
  // page of 10 gives 11, then up to 99, where another page changes nothing. The box and the
  // session's threshold must agree after each.
  const Move moves[] = {{QAbstractSlider::SliderToMinimum, 1}, {QAbstractSlider::SliderSingleStepSub, 1},
                        {QAbstractSlider::SliderPageStepAdd, 11}, {QAbstractSlider::SliderToMaximum, 99},
                        {QAbstractSlider::SliderPageStepAdd, 99}};
  for (const Move& m : moves) {
    bar->triggerAction(m.action);
    EXPECT_EQ(shown->text(), QString::number(m.expected));
    EXPECT_EQ(templateSession().threshold, m.expected);
  }
  // Dragging the thumb changes nothing until it is let go.
  bar->setSliderDown(true);
  // While the slider is held down, the position moves to 40 but the value, and with it the
  // threshold, stays at 99. Releasing takes the position over as the value.
  bar->setSliderPosition(40);
  EXPECT_EQ(templateSession().threshold, 99);
  bar->setSliderDown(false);
  EXPECT_EQ(templateSession().threshold, 40);
}

// "変更..." opens the text-field dialog for a text field and the grid of
// its table for any cell of a table; what is chosen reaches the working template
// and, at registration, the template's files.
TEST_F(TemplateDialogs, ChangingKindsOpensTheDialogOfTheField) {
  dialogs::install_template_dialogs();
  callerField(100, 100, 1500, 600, 1);
  for (int r = 1; r <= 2; ++r) {
    for (int c = 1; c <= 2; ++c) {
      // Cells are 1100 by 700 with gaps of 100 between them. The loops add them row by row, so
      // they become fields 2 to 5 after the text field; row 2, column 1 covers 100 to 1200 across
      // and 1600 to 2300 down and is field 4.
      callerField(100 + (c - 1) * 1200, 800 + (r - 1) * 800, 1200 + (c - 1) * 1200, 1500 + (r - 1) * 800, 0xFF);
      userfld* cell = layoutState().inputFields->prev;
      cell->number = static_cast<std::int16_t>(r);
      cell->subNumber = static_cast<std::int16_t>(c);
      // Every cell starts with only the lowest class bit, so a change to one cell stands out from
      // the others.
      cell->params.setWord(ParamBlock::kCharKindMask, 1);
    }
  }
  TemplateConfirmDialog dialog(nullptr, kModeRegister, -1);
  ASSERT_TRUE(dialog.start());
  dialog.resize(760, 560);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* change = control<QPushButton>(&dialog, 1044);
  ASSERT_NE(change, nullptr);

  // The text field (selected first): all classes less hiragana.
  EXPECT_TRUE(change->isEnabled());
  QString opened;
  // The handler has to be set before the click, because the click runs a modal dialog and does not
  // return until that dialog is closed from inside the handler.
  onNextModal([&](QWidget* kinds) {
    opened = kinds->objectName();
    kinds->findChild<QCheckBox*>(QStringLiteral("ctl4097"))->click();
    control<QPushButton>(kinds, 1)->click();
  });
  change->click();
  EXPECT_EQ(opened, QStringLiteral("dlg107"));
  // The field starts with all eight class bits, 255; unticking hiragana removes bit value 1 and
  // leaves 254.
  EXPECT_EQ(working_field_at(1)->params.word(ParamBlock::kCharKindMask), 255 - 1);
  EXPECT_NE(control<QLineEdit>(&dialog, 1043)->text(), QString());

  // A cell inside the table (row 2, column 1) opens the whole table's grid;
  // katakana is added to that cell.
  dialog.imageWindow()->selectAt(QPoint(500 / 8, 1900 / 8));
  ASSERT_EQ(control<QLabel>(&dialog, 1025)->text(), QStringLiteral("4"));
  EXPECT_TRUE(change->isEnabled());
  opened.clear();
  onNextModal([&](QWidget* kinds) {
    opened = kinds->objectName();
    auto* grid = kinds->findChild<KindGridView*>(QStringLiteral("ctl1061"));
    ASSERT_NE(grid, nullptr);
    // Five pixels past the row labels is the first column, and 25 below the column labels is the
    // second row. The point depends on the height of a grid row and has to move if that changes.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(grid->labelWidth() + 5, grid->labelHeight() + 25));
    kinds->findChild<QCheckBox*>(QStringLiteral("ctl4098"))->click();
    control<QPushButton>(kinds, 1)->click();
  });
  change->click();
  EXPECT_EQ(opened, QStringLiteral("dlg106"));
  std::vector<int> masks;
  for (int i = 2; i <= 5; ++i) masks.push_back(working_field_at(i)->params.word(ParamBlock::kCharKindMask));
  // Only the third cell, field 4, changes: katakana is bit value 2, and added to 1 it gives 3.
  EXPECT_EQ(masks, (std::vector<int>{1, 1, 3, 1}));

  QTest::mouseClick(control<QPushButton>(&dialog, 1), Qt::LeftButton);
  platform::GlobalHandle block = 0;
  short rows = 0;
  short columns = 0;
  // Registration also writes the table's class masks to disk as one byte per cell, row after row,
  // which is why they compare equal to the list above. The block belongs to the caller, so its
  // bytes are copied into a vector before it is freed.
  ASSERT_EQ(read_char_block(folder_, 0, 0, &block, &rows, &columns), 1);
  const std::uint8_t* cells = platform::globalLock(block);
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ((std::vector<std::uint8_t>(cells, cells + static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns))), (std::vector<std::uint8_t>{1, 1, 3, 1}));
  platform::globalFree(block);
}

// RegstTemplate through its dialogs: the operation dialog, its register
// button, the confirmation dialog's OK, then OK.
TEST_F(TemplateDialogs, RegstTemplateRegistersTheCallersFieldsThroughItsDialogs) {
  dialogs::install_template_dialogs();
  // A blank page of 310 bytes by 3508 rows, as large as the width and height passed to
  // RegstTemplate say.
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(2480 / 8) * 3508);
  userfld* list = nullptr;
  ASSERT_NE(create_userfld(&list), nullptr);
  list->next->right = 1000;
  list->next->bottom = 500;
  bool sawRegister = false;
  onNextModal([&](QWidget* operation) {
    EXPECT_EQ(operation->objectName(), QStringLiteral("rgstTemp"));
    EXPECT_TRUE(control<QPushButton>(operation, 1007)->isEnabled());
    EXPECT_FALSE(control<QComboBox>(operation, 1066)->isEnabled());  // no templates yet
    // The handlers are nested: the one for the confirmation dialog is set inside the operation
    // dialog's handler, just before the click that opens it. That click returns once the
    // confirmation closes, so the template list can be checked right after it.
    onNextModal([&](QWidget* confirm) {
      sawRegister = confirm->objectName() == QStringLiteral("confTemp");
      QTest::mouseClick(control<QPushButton>(confirm, 1), Qt::LeftButton);
    });
    QTest::mouseClick(control<QPushButton>(operation, 1007), Qt::LeftButton);
    EXPECT_EQ(control<QComboBox>(operation, 1066)->count(), 1);
    QTest::mouseClick(control<QPushButton>(operation, 1), Qt::LeftButton);
  });
  std::string folder = folder_ + "/";
  int window = 0;
  EXPECT_EQ(RegstTemplate(&window, 0, bits.data(), &list, 2480, 3508, 400, 8, 0, 0, folder.data()), 1);
  EXPECT_TRUE(sawRegister);
  // The folder was passed with a trailing slash, and the context keeps it without.
  EXPECT_EQ(templateContext().folder, folder_);
  EXPECT_EQ(slotBytes().size(), 1u);
  // The fields handed over for the call are gone from the library's own list afterwards; the
  // caller's ring is still its own to free.
  EXPECT_TRUE(ringEmpty(layoutState().inputFields));
  free_userfld_ring(&list);
}

// A confirmation that cannot be shown is taken as OK: the caller goes on
// with the current template; only a cancel gives 0xFFFF.
TEST_F(TemplateDialogs, ConfTemplateWithoutItsWindowActsAsOk) {
  // The hooks are shared by the whole process, so they are saved here and put back before the
  // second half installs the real dialogs.
  const TemplateDialogHooks saved = templateDialogHooks();
  templateDialogHooks() = {};
  templateContext().current = 3;
  std::string folder = folder_;
  int window = 0;
  EXPECT_EQ(ConfTemplate(&window, 0, nullptr, 0, 0, 0, 400, 8, 0, 0, folder.data(), 3), 3);
  // A hook that returns -1 reports that its window could not be shown, and this has to give the
  // same result as having no hook at all.
  templateDialogHooks().confirm = [](void*, int, int) { return -1; };
  EXPECT_EQ(ConfTemplate(&window, 0, nullptr, 0, 0, 0, 400, 8, 0, 0, folder.data(), 3), 3);
  std::vector<std::uint8_t> bits(16);
  userfld* list = nullptr;
  // Registration has no such fallback: without its dialog it fails with -1. The 16 bytes are an
  // image 16 pixels wide, two bytes a row, and 8 rows high.
  EXPECT_EQ(RegstTemplate(&window, 0, bits.data(), &list, 16, 8, 400, 8, 0, 0, folder.data()), -1);
  templateDialogHooks() = saved;

  // With the dialogs, a confirmed template gives its number.
  dialogs::install_template_dialogs();
  callerField(100, 100, 1500, 600, 1);
  registerTemplates(2);
  onNextModal([](QWidget* confirm) { QTest::mouseClick(control<QPushButton>(confirm, 1), Qt::LeftButton); });
  EXPECT_EQ(ConfTemplate(&window, 0, nullptr, 0, 0, 0, 400, 8, 0, 0, folder.data(), 1), 1);
  onNextModal([](QWidget* confirm) { QTest::mouseClick(control<QPushButton>(confirm, 2), Qt::LeftButton); });
  // Button 2 cancels. Template 0 is a valid number, so a cancel needs a value outside the template
  // numbers to be told apart from confirming it.
  EXPECT_EQ(ConfTemplate(&window, 0, nullptr, 0, 0, 0, 400, 8, 0, 0, folder.data(), 0), 0xFFFF);
}

}  // namespace
