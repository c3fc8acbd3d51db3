// Export, properties and in-place format conversion of board documents: a
// real document over a real folder, the dialogs answered by scripts.

#include "browser/board_export.h"
#include "browser/board_properties.h"
#include "browser/fd3_view.h"
#include "browser/format_conversion.h"
#include "browser/thumbnail_item_wnd.h"
#include "browser/thumbnail_pane_wnd.h"
#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "catalogue/sqlite_database.h"
#include "document/fd3_doc.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "dialogs/busy_flag.h"
#include "dialogs/command_ids.h"
#include "dialogs/convert_dlg.h"
#include "dialogs/export_dlg.h"
#include "dialogs/image_ctrl.h"
#include "shell/main_frame.h"
#include "dialogs/main_window.h"
#include "dialogs/registration_info_dlg.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/document/document_work_fixture.h"
#include "tests/shell/fresh_environment.h"
#include "tests/shell/wait_until.h"
#include "tests/support/test_env.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QMainWindow>
#include <QAction>
#include <QStandardPaths>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using cataloguetest::CatalogueRows;
using cataloguetest::ItemRow;
using documentwork::colourPage;
using documentwork::monoPage;
using documentwork::pageBits;

namespace {

// Dates as the catalogue stores them, year, month and day in one number: 20261224 is 24 December
// 2026. Rows are given kOld, so a date that a command wrote reads differently from one it left
// alone.
constexpr int kToday = 20261224;
constexpr int kOld = 20261210;

// The document's work fixture with a main window and the commands' dialogs.
class BoardDocumentsTest : public documentwork::DocumentWorkTest {
 protected:
  void SetUp() override {
    DocumentWorkTest::SetUp();
    SetMainWindow(&window);
    // The last export path outlives a test; without this reset the first dialog could start in the
    // folder of an earlier one.
    SetLastExportPath("");
  }
  void TearDown() override {
    // The runners are held outside the fixture and may capture it or a test's locals, so they have
    // to be gone before the next test.
    SetExportDialogRunner(nullptr);
    SetPropertyDialogRunner(nullptr);
    SetConvertDialogRunner(nullptr);
    DocumentWorkTest::TearDown();
  }
  // The BMP writer always states a resolution; a scanner's BMP often states none.
  void clearBmpResolution(const std::string& name) {
    std::string bytes = testsupport::readFile(file(name));
    ASSERT_GT(bytes.size(), 46u);
    // Bytes 38 to 45 are the two four-byte fields for pixels per metre, across and down: 14 bytes
    // of file header and 24 into the header after it. Zero there means that no resolution is
    // stated. The size check above keeps the fill inside the string.
    std::fill(bytes.begin() + 38, bytes.begin() + 46, '\0');
    ASSERT_TRUE(testsupport::writeFile(file(name), bytes));
  }
  StackInfo stack(int stackNo) {
    StackInfo info;
    // Reads the stored row and not the entry list. EXPECT rather than ASSERT, because a fatal
    // assertion cannot stand in a function that returns a value.
    EXPECT_EQ(doc.Database().GetStackInfo(stackNo, info), 0);
    return info;
  }
  std::string attribute(int itemNo, const char* kind) {
    std::string text;
    EXPECT_EQ(doc.Database().GetAttribute(itemNo, text, kind), 0);
    return text;
  }

  testsupport::TempDir out;
  QMainWindow window;
};

// ---- export ------------------------------------------------------------------------

class ExportTest : public BoardDocumentsTest {
 protected:
  // What each dialog was shown with.
  struct Seen {
    // Recorded before the answer touches the dialog, so the fields tell what the export proposed.
    // skipAllowed is 1 while another file follows and 0 at the last one.
    QString folder;
    QString name;
    int skipAllowed;
    bool multiPageShown;
  };
  // Each answer gets the dialog and returns its result.
  using Answer = std::function<int(CDlgExport2&)>;

  void answer(std::vector<Answer> answers) {
    answers_ = std::move(answers);
    // The n-th dialog gets the n-th answer. A dialog beyond the list is recorded and then
    // cancelled, so one dialog too many ends the export and shows in the size of seen instead of
    // waiting for a user.
    SetExportDialogRunner([this](CDlgExport2& dialog) {
      // isHidden is asked because the dialog is not on the screen here: isVisible would be false
      // for the multi-page box in either case.
      seen.push_back({dialog.directory().absolutePath(), dialog.fileNameEdit()->text(), dialog.skipAllowed,
                      !dialog.multiPageBox()->isHidden()});
      const size_t at = seen.size() - 1;
      return at < answers_.size() ? answers_[at](dialog) : int(QDialog::Rejected);
    });
  }
  // Saves under the proposed name in `out`, in format `code` (0: copy).
  Answer saveAs(int code, bool multiPage = false, int bits = -1) {
    // The format is chosen before the name is read, and the name then gets `out` put before it:
    // page s1p1.bmp saved with code 3 ends up as s1p1.tif there. Bits of -1 leave the depth to the
    // dialog.
    return [this, code, multiPage, bits](CDlgExport2& dialog) {
      dialog.formatList()->setCurrentIndex(dialog.formatList()->findData(code));
      dialog.fileNameEdit()->setText(QString::fromStdString(out.path()) + "/" + dialog.fileNameEdit()->text());
      dialog.multiPageBox()->setChecked(multiPage);
      dialog.accept();
      // Comes after accept(), so that it has the last word over what the dialog took from its
      // list.
      if (bits >= 0) dialog.colourBits = bits;  // the depth the dialog's list does not offer
      return dialog.result();
    };
  }
  static int cancel(CDlgExport2&) { return QDialog::Rejected; }

  void makeStackOfThreeMonoPages() {
    {
      // Stack 1 with three pages, items 1 to 3, whose files are named s1p1.bmp to s1p3.bmp.
      CatalogueRows rows(folder);
      rows.addStackWithPages(1, 1, 3);
    }
    // The widths are 120, 140 and 160, so no page can pass for another when files are compared.
    for (int p = 1; p <= 3; ++p) savePage("s1p" + std::to_string(p) + ".bmp", monoPage(100 + 20 * p, 80));
    load();
  }

  std::vector<Seen> seen;

 private:
  std::vector<Answer> answers_;
};

TEST_F(ExportTest, AStackAsMultiPageTiffIsOneFileOfThreePages) {
  makeStackOfThreeMonoPages();
  // A single answer is enough: were a dialog shown for page 2, it would be cancelled and seen
  // would hold two.
  answer({saveAs(3, true, 0)});
  ExportEntries(doc, {entryOf(1, 1)}, &window);
  ASSERT_EQ(seen.size(), 1u) << "later pages go into the first page's file without a dialog";
  EXPECT_TRUE(seen[0].multiPageShown);
  EXPECT_EQ(seen[0].skipAllowed, 1);
  const std::string tif = platform::joinPath(out.path(), "s1p1.tif");
  EXPECT_EQ(pageBits(tif), (std::vector<int>{1, 1, 1})) << "three pages, each kept at 1 bit by depth 0";
  // The mask can be read only by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(tif.c_str(), &st), 0);
  // With a mask of 022, for example, the file must have mode 0644.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "a new file of the user's, not a private temporary one";
  EXPECT_EQ(fs::directory_iterator(out.path()) == fs::directory_iterator(), false);
  // One file in the folder: neither single pages nor a temporary file lie beside the TIFF.
  EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 1);
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(LastExportPath(), tif);
}

TEST_F(ExportTest, TheCopyChoiceGivesOneFilePerPage) {
  makeStackOfThreeMonoPages();
  // The first answer ticks the multi-page box, but a plain copy cannot join files, so the tick has
  // no effect and the later pages still get their dialogs.
  answer({saveAs(0, true), saveAs(0), saveAs(0)});
  ExportEntries(doc, {entryOf(1, 1)}, &window);
  ASSERT_EQ(seen.size(), 3u);
  for (int p = 1; p <= 3; ++p) {
    const std::string name = "s1p" + std::to_string(p) + ".bmp";
    // Compared byte for byte: a copy must not be decoded and written anew.
    EXPECT_EQ(testsupport::readFile(platform::joinPath(out.path(), name)), testsupport::readFile(file(name))) << name;
  }
  EXPECT_EQ(seen[2].skipAllowed, 0) << "nothing follows the last page";
  EXPECT_EQ(seen[1].folder, QString::fromStdString(out.path())) << "the next file starts where the last went";
}

TEST_F(ExportTest, WithoutMultiPageEachPageHasItsDialog) {
  makeStackOfThreeMonoPages();
  answer({saveAs(3, false, 0), saveAs(3, false, 0), saveAs(3, false, 0)});
  ExportEntries(doc, {entryOf(1, 1)}, &window);
  ASSERT_EQ(seen.size(), 3u);
  // Page 2 is s1p2.bmp on disk; the .tif comes from the format chosen for page 1.
  EXPECT_EQ(seen[1].name, QStringLiteral("s1p2.tif")) << "the chosen format's extension is proposed";
  for (int p = 1; p <= 3; ++p)
    EXPECT_EQ(pageBits(platform::joinPath(out.path(), "s1p" + std::to_string(p) + ".tif")), std::vector<int>{1});
}

TEST_F(ExportTest, FirstExportStartsOnTheDesktopAndCancelKeepsWhatWasWritten) {
  {
    CatalogueRows rows(folder);
    for (int i = 1; i <= 3; ++i) rows.addItem({.itemNo = i, .title = "d" + std::to_string(i), .ext = "bmp"});
  }
  for (int i = 1; i <= 3; ++i) savePage("d" + std::to_string(i) + ".bmp", colourPage(40, 30));
  load();
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  // The desktop of the test's environment need not exist yet; the dialog has to have a real
  // directory to start in.
  ASSERT_TRUE(QDir().mkpath(desktop));
  // Two answers for three documents: the cancel in the second dialog must also keep the third from
  // being asked about.
  answer({saveAs(0), cancel});
  ExportEntries(doc, {entryOf(0, 1), entryOf(0, 2), entryOf(0, 3)}, &window);
  ASSERT_EQ(seen.size(), 2u) << "cancel ends the export";
  EXPECT_EQ(seen[0].folder, QDir(desktop).absolutePath());
  EXPECT_EQ(seen[0].name, QStringLiteral("d1.bmp"));
  EXPECT_TRUE(fs::exists(platform::joinPath(out.path(), "d1.bmp")));
  EXPECT_FALSE(fs::exists(platform::joinPath(out.path(), "d2.bmp")));
  EXPECT_EQ(LastExportPath(), platform::joinPath(out.path(), "d1.bmp")) << "kept after a cancel";
}

TEST_F(ExportTest, OnlyTheLastFileOfTheLastDocumentIsToldNothingFollows) {
  {
    CatalogueRows rows(folder);
    rows.addStackWithPages(1, 1, 2);
    rows.addItem({.itemNo = 3, .title = "single", .ext = "bmp"});
    rows.addItem({.itemNo = 4, .title = "missing", .ext = "bmp"});
  }
  // The row "missing" gets no file on purpose.
  for (const char* name : {"s1p1.bmp", "s1p2.bmp", "single.bmp"}) savePage(name, colourPage(30, 30));
  load();
  answer({saveAs(0), saveAs(0), saveAs(0)});
  // The missing file is left out silently: the single item is the last file.
  ExportEntries(doc, {entryOf(1, 1), entryOf(0, 3), entryOf(0, 4)}, &window);
  ASSERT_EQ(seen.size(), 3u);
  // The flags are 1, 1, 0: page 2 ends its stack but single.bmp follows, and after single.bmp
  // comes an entry without a file. The export therefore has to know which files exist before it
  // shows a dialog; counting the chosen entries would give 1 for the last one as well.
  EXPECT_EQ(seen[0].skipAllowed, 1);
  EXPECT_EQ(seen[1].skipAllowed, 1);
  EXPECT_EQ(seen[2].skipAllowed, 0);
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ExportTest, SkipLeavesOneFileOutAndGoesOn) {
  {
    CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "one", .ext = "bmp"});
    rows.addItem({.itemNo = 2, .title = "two", .ext = "bmp"});
  }
  savePage("one.bmp", colourPage(20, 20));
  savePage("two.bmp", colourPage(20, 20));
  load();
  answer({[](CDlgExport2& dialog) {
            // The skip button closes the dialog with a result that the export must tell from a
            // cancel, or the second dialog would not come.
            dialog.skipButton()->click();
            return dialog.result();
          },
          saveAs(0)});
  ExportEntries(doc, {entryOf(0, 1), entryOf(0, 2)}, &window);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FALSE(fs::exists(platform::joinPath(out.path(), "one.bmp")));
  EXPECT_TRUE(fs::exists(platform::joinPath(out.path(), "two.bmp")));
}

TEST_F(ExportTest, ABrokenPageIsReportedAndSkipped) {
  {
    CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "broken", .ext = "bmp"});
  }
  // It begins with the two letters of a BMP, but no picture can be read from the rest.
  ASSERT_TRUE(testsupport::writeFile(file("broken.bmp"), "BM not a picture"));
  load();
  answer({saveAs(3)});
  ExportEntries(doc, {entryOf(0, 1)}, &window);
  // The report is the one box, and it names the source file with its full path, not the file that
  // was to be written.
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "エラーが発生しました。\nファイル「" + file("broken.bmp") + "」は壊れています。");
  EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 0) << "no stray file";
}

// ---- properties ----------------------------------------------------------------------

class PropertiesTest : public BoardDocumentsTest {
 protected:
  void SetUp() override {
    BoardDocumentsTest::SetUp();
    {
      CatalogueRows rows(folder);
      // The old date makes a written date visible: a row that the command touched reads kToday
      // instead.
      rows.addItem({.itemNo = 1, .title = "見積", .ext = "bmp", .date = kOld});
      rows.addStackWithPages(1, 2, 3);  // items 2, 3, 4
    }
    savePage("見積.bmp", colourPage(64, 48));
    // Done before the folder is loaded, so nothing has read the file with its resolution still in
    // it.
    clearBmpResolution("見積.bmp");
    load();
    // Goes through the document's database, which is open only after load().
    ASSERT_EQ(doc.Database().SetKeyword(1, "旧"), 0);
  }
  void answer(std::function<int(QDialog&)> answer) { SetPropertyDialogRunner(std::move(answer)); }
};

TEST_F(PropertiesTest, CancelChangesOnlyTheAccessedDate) {
  // The whole row is kept, the one field expected to change is set by hand, and the rows are
  // compared as a whole. A change in another field fails the test without being named in it.
  ItemInfo before = item(1);
  answer([](QDialog& dialog) {
    EXPECT_NE(qobject_cast<ItemPropertyDlg*>(&dialog), nullptr);
    return int(QDialog::Rejected);
  });
  ShowEntryProperties(doc, {entryOf(0, 1)}, &window);
  before.LastAccessedDate = kToday;
  EXPECT_EQ(item(1), before);
  EXPECT_EQ(attribute(1, "Keyword"), "旧");

  StackInfo stackBefore = stack(1);
  const ItemInfo pageBefore = item(3);
  answer([](QDialog&) { return int(QDialog::Rejected); });
  ShowEntryProperties(doc, {entryOf(1, 1)}, &window);
  stackBefore.LastAccessedDate = kToday;
  EXPECT_EQ(stack(1), stackBefore);
  // The stack's own row bears the date; looking at its properties leaves the row of page 2 as it
  // was.
  EXPECT_EQ(item(3), pageBefore);
}

TEST_F(PropertiesTest, OkWithoutChangesWritesNoModification) {
  ItemInfo before = item(1);
  ImageFacts shown;
  answer([&](QDialog& dialog) {
    auto& d = dynamic_cast<ItemPropertyDlg&>(dialog);
    // Copied out, since the dialog does not outlive the call that shows it.
    shown = d.facts;
    d.accept();
    return d.result();
  });
  ShowEntryProperties(doc, {entryOf(0, 1)}, &window);
  // OK alone must count as a look and not as a modification: LastModifiedDate stays as the row had
  // it.
  before.LastAccessedDate = kToday;
  EXPECT_EQ(item(1), before);
  EXPECT_EQ(shown.size, QStringLiteral("幅 64 ピクセル x 高さ 48 ピクセル"));
  EXPECT_EQ(shown.xResolution, QStringLiteral("400")) << "a BMP without resolution takes the BMP setting";
}

// Records which entries the document announced as changed in place.
struct CellChanges : DocumentObserver {
  void EntryChanged(int index, DocumentChanges changes) override {
    if (changes.testFlag(DocumentChange::Cell)) entries.push_back(index);
  }
  std::vector<int> entries;
};

TEST_F(PropertiesTest, AChangedAttributeIsAModificationTheEntryShows) {
  CellChanges heard;
  doc.AddObserver(&heard);
  answer([](QDialog& dialog) {
    // The edit is found by its object name; what is typed there is stored as the attribute
    // "Keyword", checked below.
    dialog.findChild<QLineEdit*>(QStringLiteral("ctl10283"))->setText(QStringLiteral("新"));
    dialog.accept();
    return dialog.result();
  });
  const int index = entryOf(0, 1);
  ShowEntryProperties(doc, {index}, &window);
  // heard is a local of this test, so the document has to forget it before it goes out of scope.
  doc.RemoveObserver(&heard);
  EXPECT_EQ(attribute(1, "Keyword"), "新");
  EXPECT_EQ(item(1).LastModifiedDate, kToday);
  EXPECT_EQ(item(1).LastAccessedDate, kToday);
  // The panes follow the announcement: the entry bears the stored dates.
  EXPECT_EQ(heard.entries, std::vector<int>{index});
  EXPECT_EQ(doc.EntryList().GetAt(index)->lastModifiedDate, kToday);
  EXPECT_EQ(doc.EntryList().GetAt(index)->lastAccessedDate, kToday);
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(PropertiesTest, OnlyTheChangedPageOfAStackIsWritten) {
  // The stack's pages are items 2, 3 and 4. The outer two are kept whole to show that the change
  // to the middle one leaves them alone.
  const ItemInfo page1 = item(2), page3 = item(4);
  answer([](QDialog& dialog) {
    auto& d = dynamic_cast<DocumentPropertyDlg&>(dialog);
    // The chooser counts from 0: index 1 is page 2, item 3.
    d.pageChooser()->setCurrentIndex(1);
    d.findChild<QLineEdit*>(QStringLiteral("ctl10283"))->setText(QStringLiteral("二頁"));
    d.accept();
    return d.result();
  });
  ShowEntryProperties(doc, {entryOf(1, 1)}, &window);
  // A change to one page is a modification of its stack too, so both rows and the stack's entry
  // get today's date.
  EXPECT_EQ(stack(1).LastModifiedDate, kToday);
  EXPECT_EQ(stack(1).LastAccessedDate, kToday);
  EXPECT_EQ(doc.EntryList().GetAt(entryOf(1, 1))->lastModifiedDate, kToday);
  EXPECT_EQ(attribute(3, "Keyword"), "二頁");
  EXPECT_EQ(item(3).LastModifiedDate, kToday);
  EXPECT_EQ(item(3).LastAccessedDate, kToday);
  EXPECT_EQ(item(2), page1);
  EXPECT_EQ(item(4), page3);
}

TEST_F(PropertiesTest, AnImageThatCannotBeExaminedReadsUnknown) {
  // The row stays as it was; the file behind it is spoiled after the load, so the facts have to be
  // gathered when the dialog is made.
  ASSERT_TRUE(testsupport::writeFile(file("見積.bmp"), "garbage"));
  ImageFacts shown;
  answer([&](QDialog& dialog) {
    shown = dynamic_cast<ItemPropertyDlg&>(dialog).facts;
    return int(QDialog::Rejected);
  });
  ShowEntryProperties(doc, {entryOf(0, 1)}, &window);
  EXPECT_EQ(shown.format, QStringLiteral("不明"));
  EXPECT_EQ(shown.colours, QStringLiteral("不明"));
  // The resolution is left blank and does not fall back on the setting, as it does for a readable
  // BMP that states none.
  EXPECT_TRUE(shown.xResolution.isEmpty());
}

// ---- format conversion ---------------------------------------------------------------

class ConversionTest : public BoardDocumentsTest {
 protected:
  void SetUp() override {
    BoardDocumentsTest::SetUp();
    {
      CatalogueRows rows(folder);
      rows.addItem({.itemNo = 1, .title = "page", .ext = "bmp"});
      // The row names the extension of the document's text file, which lies beside the page under
      // the full file name: page.bmp.TXT.
      rows.db().execute("UPDATE ItemMST SET TextExt = 'TXT' WHERE ItemNo = 1");
    }
    savePage("page.bmp", monoPage(120, 90));
    ASSERT_TRUE(testsupport::writeFile(file("page.bmp.TXT"), "本文"));
    load();
  }
  // Chooses format `code`; bits >= 0 stands for what the list gives.
  void choose(int code, int bits = -1) {
    SetConvertDialogRunner([this, code, bits](ConvertDlg& dialog) {
      // Taken before the choice is made: these are the format and the depth that the dialog opened
      // with.
      presetFormat = dialog.formatCode;
      presetBits = dialog.colourBits;
      dialog.formatList()->setCurrentIndex(dialog.formatList()->findData(code));
      dialog.accept();
      // After accept(), so that the dialog's own list does not have the last word.
      if (bits >= 0) dialog.colourBits = bits;
      return dialog.result();
    });
  }
  bool thumbnailStored() {
    ThumbInfo thumb;
    int found = 0;
    // A failed query and a thumbnail that is not there are different things: the first fails the
    // expectation, the second gives found 0.
    EXPECT_EQ(doc.Database().GetThumbInfo(1, thumb, found), 0);
    return found != 0;
  }
  // -1 stays when no dialog was run.
  int presetFormat = -1;
  int presetBits = -1;
};

TEST_F(ConversionTest, ANewFormatRenamesFileTextRowAndThumbnailTogether) {
  choose(29);
  ASSERT_TRUE(ConvertEntryFormat(doc, {entryOf(0, 1)}, &window));
  EXPECT_EQ(presetFormat, 6) << "the dialog opens on the file's own format";
  EXPECT_EQ(presetBits, 1);
  EXPECT_FALSE(fs::exists(file("page.bmp")));
  EXPECT_FALSE(fs::exists(file("page.bmp.TXT")));
  // The text file follows the page's new name, page.bmp.TXT to page.tif.TXT, with its content
  // untouched.
  EXPECT_EQ(testsupport::readFile(file("page.tif.TXT")), "本文");
  EXPECT_EQ(pageBits(file("page.tif")), std::vector<int>{1});
  // The extension alone changes in the row, and the entry's title, which includes it, has to
  // follow.
  EXPECT_EQ(item(1).Ext, "tif");
  EXPECT_EQ(item(1).Title, "page");
  EXPECT_EQ(doc.EntryList().GetAt(entryOf(0, 1))->title, "page.tif");
  EXPECT_TRUE(thumbnailStored());
  EXPECT_TRUE(boxes.shown().empty());
  for (const auto& e : fs::directory_iterator(folder))
    EXPECT_NE(e.path().filename().string().front(), '.') << "no temporary file stays behind";
}

TEST_F(ConversionTest, DepthZeroKeepsTheSourcesDepth) {
  choose(3, 0);
  ASSERT_TRUE(ConvertEntryFormat(doc, {entryOf(0, 1)}, &window));
  EXPECT_EQ(pageBits(file("page.tif")), std::vector<int>{1}) << "never forced to 8 bits";
}

TEST_F(ConversionTest, TheSameFormatKeepsTheName) {
  // 6 is the code that the dialog opens with for a BMP, so the target name is the source's own and
  // must not be refused as taken.
  choose(6, 24);
  ASSERT_TRUE(ConvertEntryFormat(doc, {entryOf(0, 1)}, &window));
  EXPECT_EQ(item(1).Ext, "bmp");
  EXPECT_TRUE(fs::exists(file("page.bmp.TXT")));
  const std::string bmp = testsupport::readFile(file("page.bmp"));
  ASSERT_GT(bmp.size(), 30u);
  // Byte 28 is the low byte of the bits-per-pixel field, 14 bytes into the header that follows the
  // 14-byte file header. The source had 1 bit, so 24 shows that the file was written anew.
  EXPECT_EQ(static_cast<unsigned char>(bmp[28]), 24) << "the header's bits per pixel";
}

TEST_F(ConversionTest, ATakenNameRefusesTheConversionAndChangesNothing) {
  // The new name would be page.tif. The file in the way differs in case, so the check for a taken
  // name has to ignore case even where the file system keeps both names apart.
  ASSERT_TRUE(testsupport::writeFile(file("PAGE.TIF"), "someone else's"));
  const std::string before = testsupport::readFile(file("page.bmp"));
  choose(3);
  EXPECT_FALSE(ConvertEntryFormat(doc, {entryOf(0, 1)}, &window));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "ファイル「page.tif」がすでに存在するため、変換できません。");
  // The refusal comes before anything is written or renamed: page, text file, row and the other
  // file are as before.
  EXPECT_EQ(testsupport::readFile(file("page.bmp")), before);
  EXPECT_EQ(testsupport::readFile(file("PAGE.TIF")), "someone else's");
  EXPECT_TRUE(fs::exists(file("page.bmp.TXT")));
  EXPECT_EQ(item(1).Ext, "bmp");
}

TEST_F(ConversionTest, EveryPageOfAMultiPageFileIsConvertedOrTheConversionRefused) {
  // The document lets go of the folder while rows and a file are added behind its back; load()
  // takes it up again below.
  doc.LoadFolder("", 0);
  doc.CloseFolderDatabase();
  {
    CatalogueRows rows(folder);
    rows.addItem({.itemNo = 2, .title = "fax", .ext = "tif"});
  }
  {
    CImageCtrl ctrl;
    for (int page = 0; page < 2; ++page) {
      ASSERT_EQ(ctrl.LoadFile(file("page.bmp"), 0, 1, 1), 0);
      // The last argument is the page being written: 0 starts the file and 1 adds a second page to
      // it, as the count below confirms.
      ASSERT_EQ(ctrl.SaveToFile(file("fax.tif"), 3, 0, 0, page), 0);
    }
  }
  ASSERT_EQ(pageBits(file("fax.tif")).size(), 2u);
  load();
  // The format with code 10 cannot take two pages. Writing the first alone would lose the other,
  // so the conversion is refused and the file left with both.
  choose(10);
  EXPECT_FALSE(ConvertEntryFormat(doc, {entryOf(0, 2)}, &window));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "ファイル「" + file("fax.tif") + "」は複数の頁を持つため、この形式には変換できません。");
  EXPECT_EQ(pageBits(file("fax.tif")).size(), 2u);

  // Code 29 gives a .tif as well, so the result takes the source's own name; that fax.tif exists
  // already is no conflict here.
  choose(29);
  ASSERT_TRUE(ConvertEntryFormat(doc, {entryOf(0, 2)}, &window));
  EXPECT_EQ(pageBits(file("fax.tif")), (std::vector<int>{1, 1})) << "both pages, in the file's own name";
}

TEST_F(ConversionTest, ABrokenFileIsReportedBeforeTheDialog) {
  // Spoiled after the load: the conversion has to examine the file itself and cannot rely on the
  // row.
  ASSERT_TRUE(testsupport::writeFile(file("page.bmp"), "not a picture"));
  bool asked = false;
  SetConvertDialogRunner([&](ConvertDlg&) {
    asked = true;
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(ConvertEntryFormat(doc, {entryOf(0, 1)}, &window));
  EXPECT_FALSE(asked);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "エラーが発生しました。\nファイル「" + file("page.bmp") + "」は壊れています。");
}

// ---- the commands in the frame --------------------------------------------------------

TEST(BoardCommandsInTheFrame, PropertiesAndConversionWorkOnTheSelectedTile) {
  FreshEnvironment env;
  ASSERT_TRUE(platform::ensureProgramFolder());
  InitModuleFolder();
  platform::RecordingUserInteraction boxes;
  // The fixed day is kToday. The clock is shared by the whole test program, so it is released
  // again at the end.
  platform::setFixedNowForTests(QDateTime(QDate(2026, 12, 24), QTime(10, 0)));
  testsupport::TempDir desktop;
  const std::string folder = platform::joinPath(desktop.path(), "書類");
  cataloguetest::makeCatalogueFolder(folder);
  {
    CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "見積", .ext = "bmp", .date = kOld});
  }
  ASSERT_TRUE(monoPage(90, 60).save(QString::fromStdString(platform::joinPath(folder, "見積.bmp")), "BMP"));

  CFD3Doc document;
  auto frame = std::make_unique<CMainFrame>();
  frame->PreCreateWindow();
  ASSERT_TRUE(frame->OnCreate());
  // The frame is the view's parent and deletes it, hence the plain pointer.
  auto* view = new CFD3View(frame.get());
  frame->SetDocument(&document);
  view->AttachDocument(&document);
  view->AttachToFrame(frame.get());
  view->OnInitialUpdate();
  bool restored = false;
  // Connected before show(), so the signal cannot come unheard.
  QObject::connect(frame.get(), &CMainFrame::restoredAfterStart, [&restored] { restored = true; });
  frame->show();
  // The frame restores its state after the start. The test's own tree is built once that is over,
  // or the restore could still change the folder under it.
  ASSERT_TRUE(waitUntil([&] { return restored && !IsBusy(); }));
  view->BuildFolderTreeForDesktop(desktop.path() + "/");
  ASSERT_EQ(view->SelectFolderInTree(folder), 1);
  ThumbnailPaneWnd* board = view->GetThumbnailPane();
  ASSERT_EQ(board->tileCount(), 1);
  // The folder is open but no tile is selected yet, so the commands that need a document are off
  // until SelectOnly below.
  EXPECT_FALSE(frame->Action(cmd::kProperties)->isEnabled());
  EXPECT_FALSE(frame->Action(cmd::kExport)->isEnabled());
  board->SelectOnly(0);
  EXPECT_TRUE(frame->Action(cmd::kProperties)->isEnabled());
  EXPECT_TRUE(frame->Action(cmd::kExport)->isEnabled());
  EXPECT_TRUE(view->CommandEnabled(cmd::kConvertImageFormat));

  SetPropertyDialogRunner([](QDialog&) { return int(QDialog::Rejected); });
  frame->RunCommand(cmd::kProperties);
  // A command that leaves the busy flag set would block what follows it, even when its dialog was
  // cancelled.
  EXPECT_FALSE(IsBusy());
  ItemInfo item;
  ASSERT_EQ(document.Database().GetItemInfo(1, item), 0);
  EXPECT_EQ(item.LastAccessedDate, kToday);
  // The cancelled dialog counts as a look: the accessed date moves to today and the modified date
  // stays.
  EXPECT_EQ(item.LastModifiedDate, kOld);

  SetConvertDialogRunner([](ConvertDlg& dialog) {
    dialog.formatList()->setCurrentIndex(dialog.formatList()->findData(29));
    dialog.accept();
    return dialog.result();
  });
  frame->RunCommand(cmd::kConvertImageFormat);
  EXPECT_FALSE(IsBusy());
  ASSERT_EQ(document.Database().GetItemInfo(1, item), 0);
  EXPECT_EQ(item.Ext, "tif");
  EXPECT_TRUE(fs::exists(platform::joinPath(folder, "見積.tif")));
  // The tile still stands for entry 0: the conversion renews the document in place and does not
  // take it out and add it again.
  EXPECT_EQ(board->Tile(0)->GetIndex(), 0);
  EXPECT_EQ(document.EntryList().GetAt(0)->cellWidth, 0) << "the tile's cell is measured again from the new picture";
  EXPECT_TRUE(boxes.shown().empty());

  SetPropertyDialogRunner(nullptr);
  SetConvertDialogRunner(nullptr);
  platform::setFixedNowForTests(std::nullopt);
  // The frame and its view are attached to the document, so they go before its database is closed.
  frame->close();
  frame.reset();
  document.CloseFolderDatabase();
}

}  // namespace
