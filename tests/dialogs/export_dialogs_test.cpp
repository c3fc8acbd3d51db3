// The export, file conversion and registration-information dialogs, driven
// offscreen without running them modally.

#include "platform/user_interaction.h"
#include "dialogs/convert_dlg.h"
#include "dialogs/export_dlg.h"
#include "dialogs/file_dialogs.h"
#include "dialogs/image_format_lists.h"
#include "dialogs/import_dialogs.h"
#include "dialogs/qt_translations.h"
#include "dialogs/registration_info_dlg.h"
#include "tests/shell/wait_until.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_env.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// An entry without data would give 0 from toInt(), so the -1 of the empty entries has to be set on
// purpose.
std::vector<std::pair<QString, int>> entriesOf(const QComboBox* box) {
  std::vector<std::pair<QString, int>> out;
  for (int i = 0; i < box->count(); ++i) out.emplace_back(box->itemText(i), box->itemData(i).toInt());
  return out;
}

// findData returns -1 for a code that is not in the list. The assertion then leaves this helper
// before the selection is cleared.
void chooseFormat(CDlgExport2& dialog, int code) {
  const int row = dialog.formatList()->findData(code);
  ASSERT_GE(row, 0) << code;
  dialog.formatList()->setCurrentIndex(row);
}

// The dialogs are never run modally: tests set the fields, call OnInitDialog() and then accept()
// directly. Messages go to boxes, where a test can read their text and caption instead of waiting
// for a user.
class ExportDialogTest : public ::testing::Test {
 protected:
  std::unique_ptr<CDlgExport2> make(const QString& name, int format = -1) {
    auto dialog = std::make_unique<CDlgExport2>(q(dir.path()), name);
    // The presets have to be in place before OnInitDialog(), which fills the lists from them. With
    // the default of -1 the first format, code 0, is selected.
    dialog->formatCode = format;
    dialog->sourceExtension = QStringLiteral("bmp");
    dialog->OnInitDialog();
    return dialog;
  }

  testsupport::TempDir dir;
  platform::RecordingUserInteraction boxes;
};

}  // namespace

// CheckTarget returns the text of the first objection, or an empty text if the path can be used. A
// path ending in "/" names a folder but no file, so it gets the same message as an empty field.
TEST_F(ExportDialogTest, TargetChecksInTheirOrder) {
  ASSERT_TRUE(testsupport::writeFile(dir.file("taken.tif"), "x"));
  const struct {
    const char* name;
    QString path;
    const char* message;
  } cases[] = {
      {"empty", QString(), "ファイル名を入力して下さい。"},
      {"relative", QStringLiteral("page.tif"), "ファイル名はフルパスで入力して下さい。"},
      {"missing folder", q(dir.file("none/page.tif")), "入力されたパスが存在しません。\n入力し直して下さい。"},
      {"folder only", q(dir.path()) + "/", "ファイル名を入力して下さい。"},
      {"catalogue file", q(dir.file("INFO.MDB")), "このファイル名は使用できません。"},
      {"dot dot", q(dir.path()) + "/..", "ファイル名が不正です。"},
      {"too long", q(dir.path()) + "/" + QString(300, QLatin1Char('a')), "ファイル名が不正です。"},
      {"existing", q(dir.file("taken.tif")), "入力されたファイル名はすでに存在します。\n入力し直して下さい。"},
      {"free", q(dir.file("free.tif")), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CDlgExport2::CheckTarget(c.path).toStdString(), c.message);
  }
}

TEST_F(ExportDialogTest, ANameWithoutExtensionIsCheckedAgainWithTheFormatsExtension) {
  ASSERT_TRUE(testsupport::writeFile(dir.file("scan.tif"), "old"));
  auto dialog = make(QStringLiteral("scan"));
  chooseFormat(*dialog, 3);
  // Sets the bare name after the format has been chosen, since choosing one also rewrites the
  // extension in the field. accept() must then complete "scan" to "scan.tif" by itself and check
  // that name.
  dialog->fileNameEdit()->setText(QStringLiteral("scan"));
  dialog->accept();
  EXPECT_NE(dialog->result(), QDialog::Accepted) << "scan.tif exists: never overwritten";
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].caption, "エクスポート");
  EXPECT_EQ(boxes.shown()[0].text, "入力されたファイル名はすでに存在します。\n入力し直して下さい。");
  // The completed name stays in the field, so the user sees which file the message is about.
  EXPECT_EQ(dialog->fileNameEdit()->text(), QStringLiteral("scan.tif"));
  EXPECT_EQ(testsupport::readFile(dir.file("scan.tif")), "old");

  // The same dialog can be accepted after a refusal. "scan2" becomes "scan2.tif", and fileName
  // holds the full path in the dialog's folder although only a name was typed.
  dialog->fileNameEdit()->setText(QStringLiteral("scan2"));
  dialog->accept();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(dialog->fileName, q(dir.file("scan2.tif")));
  EXPECT_EQ(dialog->formatCode, 3);
}

TEST_F(ExportDialogTest, ListsFollowTheChosenFormat) {
  auto dialog = make(QStringLiteral("page.bmp"));
  // "(同一形式)" first: one empty colour entry, no compression.
  EXPECT_EQ(dialog->formatList()->currentData().toInt(), 0);
  EXPECT_EQ(dialog->formatList()->currentText(), QStringLiteral("(同一形式)"));
  EXPECT_EQ(entriesOf(dialog->colourList()), (std::vector<std::pair<QString, int>>{{QString(), -1}}));
  EXPECT_EQ(entriesOf(dialog->compressionList()), (std::vector<std::pair<QString, int>>{{QString(), -1}}));

  // Each choice of format refills the colour and compression lists and replaces the extension:
  // page.bmp becomes page.jpg, then page.tif.
  chooseFormat(*dialog, 10);  // JPEG: three compressions, the low one preselected
  EXPECT_EQ(entriesOf(dialog->compressionList()),
            (std::vector<std::pair<QString, int>>{{QStringLiteral("高圧縮"), 255}, {QStringLiteral("中圧縮"), 120},
                                                  {QStringLiteral("低圧縮"), 2}}));
  EXPECT_EQ(dialog->compressionList()->currentData().toInt(), 2);
  EXPECT_EQ(dialog->colourList()->currentText(), QStringLiteral("24bit カラー"));
  EXPECT_EQ(dialog->fileNameEdit()->text(), QStringLiteral("page.jpg"));
  EXPECT_FALSE(dialog->multiPageBox()->isEnabled());

  chooseFormat(*dialog, 3);
  EXPECT_EQ(dialog->colourList()->currentText(), QStringLiteral("256色"));
  EXPECT_EQ(dialog->colourList()->count(), 10);
  EXPECT_TRUE(dialog->multiPageBox()->isEnabled());
  EXPECT_EQ(dialog->fileNameEdit()->text(), QStringLiteral("page.tif"));

  // Code 0 keeps the source's format, so the name takes its extension from sourceExtension, which
  // make() set to bmp.
  chooseFormat(*dialog, 0);
  EXPECT_EQ(dialog->fileNameEdit()->text(), QStringLiteral("page.bmp")) << "the source's extension comes back";
}

TEST_F(ExportDialogTest, PresetsSkipAndMultiPage) {
  auto dialog = std::make_unique<CDlgExport2>(q(dir.path()), QStringLiteral("p.tif"));
  // The lists must honour presets: format 3 offers ten colour entries, and colourBits picks the
  // one whose data is 1 instead of the usual 256 colours.
  dialog->formatCode = 3;
  dialog->colourBits = 1;
  dialog->skipAllowed = 0;
  dialog->OnInitDialog();
  EXPECT_EQ(dialog->colourList()->currentData().toInt(), 1);
  // isHidden() is asked because the dialog itself is never shown; isVisible() would be false for
  // every child and prove nothing.
  EXPECT_TRUE(dialog->skipButton()->isHidden());
  EXPECT_TRUE(dialog->multiPageBox()->isHidden());
  // Ticks the box from code although the user cannot see it, to show that accept() looks at
  // whether the box is hidden and not just at its tick.
  dialog->multiPageBox()->setChecked(true);
  dialog->accept();
  EXPECT_EQ(dialog->multiPage, 0) << "a hidden check box counts as unchecked";

  auto stackPage = std::make_unique<CDlgExport2>(q(dir.path()), QStringLiteral("p.tif"));
  stackPage->multiPageMode = CDlgExport2::kShowMultiPage;
  stackPage->formatCode = 29;
  stackPage->OnInitDialog();
  EXPECT_FALSE(stackPage->skipButton()->isHidden());
  EXPECT_FALSE(stackPage->multiPageBox()->isHidden());
  stackPage->multiPageBox()->setChecked(true);
  stackPage->accept();
  EXPECT_EQ(stackPage->multiPage, 1);
  // No colour was preset here; the value comes from the entry that format 29 selected.
  EXPECT_EQ(stackPage->colourBits, 1);
}

TEST(ImageFormatLists, OnlyWritableFormatsAreOffered) {
  const std::vector<int> codes = imageformat::ExportFormatCodes(false);
  // Code 0, the entry for keeping the same format, has to stay in front, because the first entry
  // is the default choice.
  EXPECT_EQ(codes.front(), 0);
  // The vendor's own formats, FlashPix and the proprietary fax kinds stay out.
  for (int unwritable : {5, 20, 26, 53, 54, 69, 70, 71, 80})
    EXPECT_EQ(std::count(codes.begin(), codes.end(), unwritable), 0) << unwritable;
  for (int writable : {10, 2, 75, 6, 15, 3, 29, 1, 4, 16, 50, 51, 52, 55, 56, 66, 67, 68, 76})
    EXPECT_EQ(std::count(codes.begin(), codes.end(), writable), 1) << writable;
  // With true, keeping the source's format is the only choice left.
  EXPECT_EQ(imageformat::ExportFormatCodes(true), std::vector<int>{0});
  // The order counts as well as the contents: 10 comes first and is the fallback for a preset that
  // is not offered.
  EXPECT_EQ(imageformat::ConvertFormatCodes(), (std::vector<int>{10, 6, 3, 27, 29}));
}

TEST(ConvertDialog, PresetsAndTheirFallbacks) {
  ConvertDlg dialog;
  dialog.formatCode = 29;
  dialog.colourBits = 1;
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.formatList()->currentData().toInt(), 29);
  EXPECT_EQ(entriesOf(dialog.colourList()), (std::vector<std::pair<QString, int>>{{QStringLiteral("白黒"), 1}}));
  dialog.accept();
  EXPECT_EQ(dialog.formatCode, 29);
  EXPECT_EQ(dialog.colourBits, 1);
  // After format 29 is accepted, quality is -1, so no compression value from another format is
  // carried along.
  EXPECT_EQ(dialog.quality, -1);

  ConvertDlg png;
  png.formatCode = 75;  // not offered: the first format, JPEG
  png.colourBits = 8;
  png.OnInitDialog();
  EXPECT_EQ(png.formatList()->currentData().toInt(), 10);
  EXPECT_EQ(png.windowTitle(), QStringLiteral("ファイルコンバート"));
  EXPECT_EQ(png.objectName(), QStringLiteral("dlg10533"));
}

// ---- registration information --------------------------------------------------------

namespace {

// Controls are found by the number in their object name, at any depth below the dialog. findChild
// returns null if the name is missing or belongs to another widget type, so a changed number or
// class shows up here.
QLineEdit* edit(QWidget& dialog, int id) { return dialog.findChild<QLineEdit*>(QStringLiteral("ctl%1").arg(id)); }
QLabel* label(QWidget& dialog, int id) { return dialog.findChild<QLabel*>(QStringLiteral("ctl%1").arg(id)); }

}  // namespace

// The three fields are joined as year * 10000 + month * 100 + day: 2026, 12, 24 give 20261224, and
// 100, 1, 1 give 1000101. Year 99 is refused while 100 is accepted. Three empty fields mean no
// date and give 0, but a single empty one is an error.
TEST(PropertyDialogs, TheIssueDateMustBeADate) {
  const struct {
    const char *y, *m, *d;
    bool accepted;
    int ymd;
  } cases[] = {{"2026", "12", "24", true, 20261224}, {"2026", "13", "1", false, 0},  {"2026", "4", "31", false, 0},
               {"99", "1", "1", false, 0},           {"100", "1", "1", true, 1000101}, {"2024", "2", "29", true, 20240229},
               {"", "", "", true, 0},                {"2026", "", "1", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.y) + "-" + c.m + "-" + c.d);
    // A new recorder for each case, so the number of messages below counts this case alone.
    platform::RecordingUserInteraction boxes;
    ItemPropertyDlg dialog;
    // Starts from a different valid date, so an accepted result must come from the fields. The
    // case with empty fields has to turn it into 0.
    dialog.officialDate = 20200101;
    dialog.OnInitDialog();
    edit(dialog, 10285)->setText(QString::fromUtf8(c.y));
    edit(dialog, 10286)->setText(QString::fromUtf8(c.m));
    edit(dialog, 10287)->setText(QString::fromUtf8(c.d));
    dialog.accept();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(dialog.officialDate, c.ymd);
      EXPECT_TRUE(boxes.shown().empty());
    } else {
      ASSERT_EQ(boxes.shown().size(), 1u);
      EXPECT_EQ(boxes.shown()[0].text, "日付が無効です。\n入力し直して下さい。");
      EXPECT_EQ(boxes.shown()[0].caption, "登録情報の変更");
    }
  }
}

TEST(PropertyDialogs, ItemDialogShowsItsFields) {
  ItemPropertyDlg dialog;
  dialog.filePath = QStringLiteral("/d/見積.bmp");
  dialog.creator = QStringLiteral("山田");
  // Dates are stored as one number and shown without leading zeros: 20261201 appears as
  // 2026年12月1日.
  dialog.modifiedDate = 20261201;
  dialog.accessedDate = 20261224;
  dialog.facts.size = QStringLiteral("不明");
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.findChild<QTextEdit*>(QStringLiteral("ctl10295"))->toPlainText(), QStringLiteral("/d/見積.bmp"));
  EXPECT_EQ(edit(dialog, 10282)->text(), QStringLiteral("山田"));
  EXPECT_EQ(label(dialog, 10290)->text(), QStringLiteral("2026年12月1日"));
  EXPECT_EQ(label(dialog, 10291)->text(), QStringLiteral("2026年12月24日"));
  EXPECT_EQ(label(dialog, 10292)->text(), QStringLiteral("不明"));
  // 50 bytes of Shift-JIS: 25 kanji fit, the 26th does not.
  edit(dialog, 10282)->clear();
  // setText() does not consult the validator, so the loop asks it first, as typing would. Each
  // kanji takes two bytes: 25 make exactly 50, and the 26th attempt is rejected and leaves the
  // text as it was.
  for (int i = 0; i < 26; ++i) {
    QString text = edit(dialog, 10282)->text() + QStringLiteral("漢");
    int pos = 0;
    if (edit(dialog, 10282)->validator()->validate(text, pos) == QValidator::Acceptable)
      edit(dialog, 10282)->setText(text);
  }
  EXPECT_EQ(edit(dialog, 10282)->text().size(), 25);
}

// A path longer than the dialog is wide is shown whole, over several lines,
// with the dates under the words the list and the menus use.
TEST(PropertyDialogs, ALongPathIsShownWhole) {
  ItemPropertyDlg dialog;
  dialog.filePath = QStringLiteral("/home/利用者/デスクトップ/二〇二六年度/経理部/請求書と見積書の控え/"
                                   "株式会社ベルノア御中の請求書・見積書・納品書一式.tif");
  dialog.OnInitDialog();
  // The sizes compared below exist only after the dialog has been shown and its events have been
  // handled, because that is when the layout is worked out.
  dialog.show();
  QCoreApplication::processEvents();
  auto* path = dialog.findChild<QTextEdit*>(QStringLiteral("ctl10295"));
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->toPlainText(), dialog.filePath);
  EXPECT_EQ(path->toolTip(), dialog.filePath);
  EXPECT_TRUE(path->isReadOnly());
  // Guards the test itself: if the path fitted on one line, the checks on wrapping and height
  // would pass without testing anything.
  EXPECT_LT(path->width(), path->fontMetrics().horizontalAdvance(dialog.filePath)) << "the test needs a long path";
  // Every line shows: the view is as high as the wrapped text, scrolled nowhere.
  EXPECT_GE(path->viewport()->height() + 1, static_cast<int>(path->document()->size().height()));
  EXPECT_EQ(path->verticalScrollBar()->value(), 0);
  // A maximum of 0 means there is nothing to scroll sideways, so no part of a line is cut off at
  // the right edge.
  EXPECT_EQ(path->horizontalScrollBar()->maximum(), 0);
  // Gathers the text of every label, so the wording is checked without depending on control
  // numbers.
  QStringList rows;
  for (const QLabel* l : dialog.findChildren<QLabel*>()) rows << l->text();
  for (const char* word : {"正式発行日", "最終更新日", "最終参照日"}) EXPECT_TRUE(rows.contains(QString::fromUtf8(word))) << word;
  for (const char* word : {"公式発行日", "最終アクセス日"}) EXPECT_FALSE(rows.contains(QString::fromUtf8(word))) << word;
  EXPECT_TRUE(dialog.grab().save(testsupport::shotPath(QStringLiteral("item_properties_long_path.png"))));
}

TEST(PropertyDialogs, StackPagesKeepWhatWasTypedAndOnlyChangedPagesAreMarked) {
  DocumentPropertyDlg dialog;
  for (int i = 1; i <= 3; ++i) {
    DocumentPropertyDlg::Page page;
    page.info.ItemNo = i;
    page.info.OfficialDate = 20260101;
    page.filePath = QStringLiteral("/d/p%1.bmp").arg(i);
    page.keyword = QStringLiteral("k%1").arg(i);
    page.state = DocumentPropertyDlg::kRead;
    dialog.pages.push_back(page);
  }
  // currentPage counts from 1, while the chooser and the pages vector count from 0: page 2 is
  // index 1 and pages[1].
  dialog.currentPage = 2;
  dialog.stackOfficialDate = 20260101;
  int examined = 0;
  // Called each time a page is shown. The test shows pages 2, 1 and 2 again, hence the 3 expected
  // at the end; page 3 is not examined.
  dialog.examine = [&](const ItemInfo&) {
    ++examined;
    return ImageFacts{};
  };
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.shownPage(), 2);
  EXPECT_EQ(dialog.pageChooser()->count(), 3);
  EXPECT_EQ(dialog.pageChooser()->itemText(0), QStringLiteral("/d/p1.bmp"));
  EXPECT_EQ(edit(dialog, 10283)->text(), QStringLiteral("k2"));
  edit(dialog, 10283)->setText(QStringLiteral("typed"));
  // Leaving page 2 must store the typed keyword in the dialog's own data, as the same edit box now
  // serves page 1.
  dialog.pageChooser()->setCurrentIndex(0);
  EXPECT_EQ(edit(dialog, 10283)->text(), QStringLiteral("k1"));
  dialog.pageChooser()->setCurrentIndex(1);
  EXPECT_EQ(edit(dialog, 10283)->text(), QStringLiteral("typed")) << "what was typed, not what is stored";
  dialog.accept();
  ASSERT_EQ(dialog.result(), QDialog::Accepted);
  // Page 1 was displayed but not edited. Displaying a page must not mark it as changed.
  EXPECT_EQ(dialog.pages[0].state, DocumentPropertyDlg::kRead);
  EXPECT_EQ(dialog.pages[1].state, DocumentPropertyDlg::kChanged);
  EXPECT_EQ(dialog.pages[1].keyword, QStringLiteral("typed"));
  EXPECT_EQ(dialog.pages[2].state, DocumentPropertyDlg::kRead) << "never shown, never written";
  EXPECT_EQ(examined, 3);
}

TEST_F(ExportDialogTest, Screenshots) {
  auto dialog = make(QStringLiteral("見積.bmp"));
  // make() has already initialised the dialog without this mode, so OnInitDialog() has to run a
  // second time for it to take effect.
  dialog->multiPageMode = CDlgExport2::kShowMultiPage;
  dialog->OnInitDialog();
  chooseFormat(*dialog, 3);
  dialog->resize(760, 520);
  dialog->show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialog->grab().save(testsupport::shotPath(QStringLiteral("export_dialog.png"))));
  // Each box shows its value and no more: the file's name with the chosen
  // format's extension, the format and its colours, an empty compression.
  const auto expectShown = [](QWidget& w, bool shows, const QString& value) {
    // Measures what is drawn and not what text() returns, so a box whose value is set but clipped
    // or covered fails. An empty box must draw nothing at all.
    if (shows)
      EXPECT_GT(testsupport::shownInk(w), 40) << value.toStdString();
    else
      EXPECT_EQ(testsupport::shownInk(w), 0) << w.objectName().toStdString();
  };
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), QStringLiteral("見積.tif"));
  expectShown(*name, true, name->text());
  int combos = 0;
  for (QComboBox* box : dialog->findChildren<QComboBox*>()) {
    // fileTypeCombo and lookInCombo are the names Qt's own file dialog gives its boxes. Leaving
    // them out, with the hidden and editable ones, keeps just the format, colour and compression
    // lists.
    if (!box->isVisible() || box->isEditable() || box->objectName() == QStringLiteral("fileTypeCombo")) continue;
    if (box->objectName() == QStringLiteral("lookInCombo")) continue;
    expectShown(*box, !box->currentText().isEmpty(), box->currentText());
    ++combos;
  }
  // Without this count the loop could pass after checking nothing, for instance if the boxes were
  // hidden.
  EXPECT_EQ(combos, 3);

  DocumentPropertyDlg properties;
  DocumentPropertyDlg::Page page;
  page.info.OfficialDate = 20261201;
  page.info.LastModifiedDate = 20261210;
  page.info.LastAccessedDate = 20261224;
  page.filePath = QStringLiteral("/home/user/書類/見積.bmp");
  page.creator = QStringLiteral("山田");
  page.state = DocumentPropertyDlg::kRead;
  properties.pages = {page, page};
  properties.stackTitle = QStringLiteral("見積一式");
  properties.stackOfficialDate = 20261201;
  // Fixed facts take the place of reading an image file, so the paths above need not exist and the
  // picture does not depend on one.
  properties.examine = [](const ItemInfo&) {
    return ImageFacts{QStringLiteral("400"), QStringLiteral("400"), QStringLiteral("幅 1700 ピクセル x 高さ 2200 ピクセル"),
                      QStringLiteral("TIFF G4圧縮"), QStringLiteral("白黒")};
  };
  properties.OnInitDialog();
  properties.show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(properties.grab().save(testsupport::shotPath(QStringLiteral("document_property_dialog.png"))));
  // Every filled box and label shows its text, every empty one shows none.
  int filled = 0, empty = 0;
  for (QLineEdit* box : properties.findChildren<QLineEdit*>()) {
    // Hidden edit boxes draw nothing even when they hold text, so they would fail the check for
    // filled ones.
    if (!box->isVisible()) continue;
    if (box->text().isEmpty()) {
      EXPECT_EQ(testsupport::shownInk(*box), 0) << box->objectName().toStdString();
      ++empty;
    } else {
      EXPECT_GT(testsupport::shownInk(*box), 20) << box->text().toStdString();
      ++filled;
    }
  }
  for (QLabel* label : properties.findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text().isEmpty()) continue;
    EXPECT_GT(testsupport::shownInk(*label), 5) << label->text().toStdString();
  }
  // The counts keep the loop from passing on too few boxes. The number of empty ones is exact, so
  // setting another field of the page above changes it.
  EXPECT_GE(filled, 8);
  EXPECT_EQ(empty, 2);
}

// The import dialog as a Japanese user meets it: Qt's texts in Japanese
// (a folder's type too), opened in the documents folder or the folder last
// used, its columns wide enough for what they show.
TEST(FileDialogs, JapaneseTextsTheRightFolderAndWholeColumns) {
  // Has to come before the dialog is built, so that the dialog takes its texts from the
  // translations.
  ASSERT_TRUE(InstallQtTranslations());
  testsupport::TempDir dir;
  ASSERT_TRUE(QDir().mkpath(q(dir.path() + "/請求書")));
  ASSERT_TRUE(testsupport::writeFile(dir.path() + "/見積書.txt", "x"));
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The documents folder need not exist on the machine running the test, so the expected value
  // follows the same rule as the code: documents if it is a folder, otherwise the home directory.
  EXPECT_EQ(StartFolder(FileDialogPurpose::Desktop), QFileInfo(documents).isDir() ? documents : QDir::homePath());

  // Must be called before the dialog is constructed, which is when the starting folder is looked
  // up.
  RememberFolder(FileDialogPurpose::Import, q(dir.path()));
  CDlgImport dialog(nullptr, 10);
  EXPECT_EQ(dialog.directory().absolutePath(), q(dir.path()));
  // The detail view is the one with columns; treeView is the object name Qt gives it.
  dialog.setViewMode(QFileDialog::Detail);
  dialog.show();
  auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(details, nullptr);
  QAbstractItemModel* model = details->model();
  // Searches the rows of the open folder by displayed name. An invalid index means the name is not
  // listed yet, which the wait below relies on.
  const auto rowOf = [&](const QString& name) {
    const QModelIndex root = details->rootIndex();
    for (int r = 0; r < model->rowCount(root); ++r)
      if (model->index(r, 0, root).data().toString() == name) return model->index(r, 0, root);
    return QModelIndex();
  };
  // Qt's file system model reads the folder in the background, so the rows can be missing just
  // after show().
  ASSERT_TRUE(waitUntil([&] { return rowOf(QStringLiteral("請求書")).isValid() && rowOf(QStringLiteral("見積書.txt")).isValid(); }));
  const QModelIndex folder = rowOf(QStringLiteral("請求書"));
  EXPECT_EQ(folder.siblingAtColumn(2).data().toString(), QStringLiteral("フォルダー"));
  const QModelIndex file = rowOf(QStringLiteral("見積書.txt"));
  const QFontMetrics metrics = details->fontMetrics();
  const auto* delegate = qobject_cast<const QStyledItemDelegate*>(details->itemDelegate());
  ASSERT_NE(delegate, nullptr);
  for (int column = 1; column <= 3; ++column) {
    SCOPED_TRACE(column);
    // data() may hold a date and not a text. The delegate turns it into the string that is really
    // painted, in the view's locale, and that string's width is what must fit.
    const QString shown = delegate->displayText(file.siblingAtColumn(column).data(), details->locale());
    // Strictly greater, because a cell needs some margin beside its text. The column must also be
    // wider than its own heading, which can be longer than the value.
    EXPECT_GT(details->header()->sectionSize(column), metrics.horizontalAdvance(shown)) << shown.toStdString();
    EXPECT_GT(details->header()->sectionSize(column),
              metrics.horizontalAdvance(model->headerData(column, Qt::Horizontal).toString()));
  }
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("名前"));
  QCoreApplication::processEvents();
  EXPECT_TRUE(dialog.grab().save(testsupport::shotPath(QStringLiteral("import_dialog.png"))));
  dialog.reject();
}
