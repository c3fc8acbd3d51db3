// The list pane over a real document: rows, sorting, column widths, rename
// and delete; and the list's texts without widgets.

#include "browser/list_pane.h"
#include "browser/list_rows.h"
#include "browser/thumbnail_pane_wnd.h"
#include "catalogue/folder_database.h"
#include "catalogue/sqlite_database.h"
#include "document/document_observer.h"
#include "document/entry_holder.h"
#include "document/fd3_doc.h"
#include "platform/clock.h"
#include "platform/file_seam.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "dialogs/command_ids.h"
#include "dialogs/main_window.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/shell/fresh_environment.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMainWindow>
#include <QTest>

#include <iconv.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;
using cataloguetest::CatalogueRows;
using namespace listpane;

namespace {

// The yyyymmdd form of the day SetUp fixes the clock to. The two must change together, because the
// rename test expects this number as the modified date in the catalogue and 2026/12/24 in the
// cell.
constexpr int kListToday = 20261224;

// Converts through the system's iconv instead of the program's own codec, so the expected sort
// order does not rest on the code being tested. The text must be representable in CP932.
std::string sjisByIconv(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  std::string in = utf8;
  std::string out(in.size() * 2 + 4, '\0');
  char* ip = in.data();
  char* op = out.data();
  size_t il = in.size(), ol = out.size();
  iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  // iconv leaves in ol the bytes it did not use. 見積 is 6 bytes of UTF-8, so the buffer is 16; 4
  // are written, ol ends at 12 and the result is cut to 4.
  out.resize(out.size() - ol);
  return out;
}

// The rows follow the document as the view makes them follow it.
class ListObserver : public DocumentObserver {
 public:
  // Keeps a reference and owns nothing, so the document must not announce anything to this
  // observer once the pane is gone.
  explicit ListObserver(CListPane& pane) : pane_(pane) {}
  void EntriesCleared(DocumentChanges) override { pane_.DeleteAllRows(); }
  void EntryAdded(int index, const StackInfo* stack, const ItemInfo* item) override {
    pane_.UpdateEntry(index, stack, item);
  }
  // The index is the document's entry index. Under a sort it usually differs from the visible row
  // number.
  void EntryRemoved(int index) override { pane_.DeleteRow(index); }
  // As the view: a changed title or date shows on the entry's row.
  void EntryChanged(int index, DocumentChanges changes) override {
    if (changes.testFlag(DocumentChange::Cell)) pane_.UpdateEntry(index, nullptr, nullptr);
  }
  void DocumentChanged(DocumentChanges changes) override {
    // Column -1 with 1 refills the list under the sorting already in force, so a change of entries
    // does not undo the user's chosen order.
    if (changes.testFlag(DocumentChange::Entries)) pane_.Fill(-1, 1);
  }

 private:
  CListPane& pane_;
};

// Joins a real document to a real pane: load() makes the document announce its entries, the
// observer turns each announcement into a row, and the tests read the cells back. Tests write
// catalogue rows before load(). Members are destroyed in reverse order, so the observer goes
// before the pane, and the pane before the document and the window.
class ListPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion in SetUp keeps the test body from running, so no test works on a
    // half-built environment.
    ASSERT_TRUE(platform::ensureProgramFolder());
    folder = platform::joinPath(dir.path(), "書類");
    cataloguetest::makeCatalogueFolder(folder);
    SetMainWindow(&window);
    // Turns a fatal exit of the document into a test failure. FAIL() returns from the handler
    // alone, so the caller carries on afterwards.
    CFD3Doc::SetFatalExitHandler([](int code) { FAIL() << "program would end with " << code; });
    platform::setFixedNowForTests(QDateTime(QDate(2026, 12, 24), QTime(10, 0)));
    pane = std::make_unique<CListPane>();
    pane->resize(600, 400);
    pane->SetDocument(&doc);
    // shownCount starts at -1, so a count that was never reported can be told from a reported
    // zero.
    pane->onShowDocumentCount = [this](int count) { shownCount = count; };
    observer = std::make_unique<ListObserver>(*pane);
    // Registered before any load(), so the pane hears of the entries as the document announces
    // them.
    doc.AddObserver(observer.get());
  }
  void TearDown() override {
    // Must come before the database is closed: nothing the closing might announce may reach the
    // pane, which the column width test has already destroyed.
    doc.RemoveObserver(observer.get());
    platform::setFixedNowForTests(std::nullopt);
    doc.CloseFolderDatabase();
  }
  void load() { doc.LoadFolder(folder + "/", 1); }
  // The content is of no matter, since the tests ask for existence and names. A failed assertion
  // leaves this helper, not the calling test.
  void touch(const std::string& name) { ASSERT_TRUE(testsupport::writeFile(platform::joinPath(folder, name), "x")); }
  // The texts come in display order, from the top row down, so comparing the result checks the
  // sorting too.
  std::vector<std::string> column(int c) const {
    std::vector<std::string> texts;
    for (int r = 0; r < pane->rowCount(); ++r) texts.push_back(pane->CellText(r, c));
    return texts;
  }
  // Every row names its own entry: the entry's title is the row's.
  void expectRowsMatchEntries() {
    // Goes from row to entry through EntryOfRow, so a stale mapping after sorting or deleting
    // shows up as a wrong title.
    for (int r = 0; r < pane->rowCount(); ++r) {
      const DisplayEntry* e = doc.EntryList().GetAt(pane->EntryOfRow(r));
      ASSERT_NE(e, nullptr);
      const std::string shown = pane->CellText(r, kTitle);
      // An item's entry title carries the extension that its cell leaves out: the cell "Alpha"
      // belongs to the entry "Alpha.bmp". The full stop in the prefix keeps "d1" from matching
      // "d10.bmp".
      EXPECT_TRUE(e->title == shown || e->title.rfind(shown + ".", 0) == 0) << e->title << " / " << shown;
    }
  }

  FreshEnvironment env;
  testsupport::TempDir dir;
  std::string folder;
  QMainWindow window;
  CFD3Doc doc;
  std::unique_ptr<CListPane> pane;
  std::unique_ptr<ListObserver> observer;
  platform::RecordingUserInteraction boxes;
  int shownCount = -1;
};

}  // namespace

// Keys are compared as text, so numbers are padded with zeros: unpadded, "12" would sort before
// "9" and "2026/10/1" before "2026/2/1". A two-digit year is padded, not given a century, and text
// that is no date stays as it is.
TEST(ListRows, SortKeysAndDates) {
  struct Case {
    int column;
    const char* text;
    const char* key;
  } cases[] = {
      {kPages, "", "000000"},          {kPages, "12", "000012"},
      {kIssueDate, "2026/1/5", "2026/01/05"}, {kIssueDate, "26/12/24", "0026/12/24"},
      {kIssueDate, "no date", "no date"},     {kTitle, "見積", "見積"},
  };
  for (const Case& c : cases) EXPECT_EQ(ListSortKey(c.column, c.text), c.key) << c.text;
  EXPECT_EQ(FormatListDate(20261224), "2026/12/24");
  // A date of zero is still written in the full pattern, not as an empty text.
  EXPECT_EQ(FormatListDate(0), "0000/00/00");
}

TEST(ListRows, TitlesOrderByTheirShiftJisBytesAsciiCaseBlind) {
  const std::vector<std::string> titles = {"見積", "abc", "ABD", "あいう", "アイウ", "zz", "Abc", "漢字", "1番"};
  std::vector<std::string> sorted = titles;
  std::stable_sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) {
    return CompareSortKeys(PrepareSortKey(a), PrepareSortKey(b)) < 0;
  });
  // The expected order from iconv's bytes: upper-cased ASCII first, then the bytes.
  std::vector<std::string> expected = titles;
  // Upper-cases ASCII letters but copies the byte after a lead byte untouched, since a second byte
  // can have a letter's value. Without that, ヂ (0x83 0x61) would turn into ア (0x83 0x41).
  const auto upper = [](std::string s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
      out += (c >= 'a' && c <= 'z') ? char(c - 32) : char(c);
      // The length check keeps a lead byte at the very end from reading past the string.
      if (lead && i + 1 < s.size()) out += s[++i];
    }
    return out;
  };
  std::sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
    const std::string sa = sjisByIconv(a), sb = sjisByIconv(b);
    const auto ua = upper(sa), ub = upper(sb);
    // Unsigned values put lead bytes, 0x81 and above, after all of ASCII.
    const auto bytes = [](const std::string& s) { return std::vector<unsigned char>(s.begin(), s.end()); };
    // Texts that differ in case alone tie once upper-cased, and their own bytes then decide: "Abc"
    // and "abc" both become "ABC", and 0x41 before 0x61 puts "Abc" first.
    return ua != ub ? bytes(ua) < bytes(ub) : bytes(sa) < bytes(sb);
  });
  // The order comes out as 1番, Abc, abc, ABD, zz, あいう, アイウ, 漢字, 見積.
  EXPECT_EQ(sorted, expected);
  const auto abc = std::find(sorted.begin(), sorted.end(), "Abc");
  ASSERT_NE(abc, sorted.end());
  EXPECT_EQ(*(abc + 1), "abc") << "case-only differences sit together, upper case first";
}

TEST(ListRows, ElidingNeverSplitsACharacter) {
  const std::string title = "日本語のとても長いタイトル";
  // The title is 13 characters of 3 bytes, 39 in all. Limits 0 to 38 therefore cut it at every
  // possible byte position, and 39 lets it through whole.
  for (std::size_t limit = 0; limit < 40; ++limit) {
    // The byte count stands in for a width measured in pixels, so the test needs no font.
    const std::string shown = ElideCellText(title, [limit](const std::string& t) { return t.size() <= limit; });
    // Broken UTF-8 would become replacement characters on the way through QString and come back as
    // different bytes.
    ASSERT_TRUE(QString::fromStdString(shown).toUtf8().toStdString() == shown);
    if (shown == title) continue;
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    const std::string kept = shown.substr(0, shown.size() - 3);
    // What is left before the dots must be the title's own beginning.
    EXPECT_EQ(title.compare(0, kept.size(), kept), 0);
    EXPECT_FALSE(QString::fromUtf8(kept.data(), kept.size()).contains(QChar::ReplacementCharacter)) << limit;
  }
}

TEST_F(ListPaneTest, RowsShowTitlesPagesAndDatesAndSortByAnyColumn) {
  {
    // The inner block ends the helper's life, and any hold it has on the catalogue, before load()
    // opens the same folder.
    CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "見積", .ext = "bmp", .date = 20261201});
    rows.addItem({.itemNo = 2, .title = "abc", .ext = "txt", .date = 20250105});
    rows.addStackWithPages(1, 3, 3);
    rows.db().execute("UPDATE StackMST SET StackTitle = 'Stack', OfficialDate = 20240303 WHERE StackNo = 1");
  }
  load();
  ASSERT_EQ(pane->rowCount(), 3);
  EXPECT_EQ(shownCount, 3);
  EXPECT_EQ(pane->sortColumn(), kTitle);
  EXPECT_FALSE(pane->descending());
  // Case-blind order: ABC comes before STACK, and 見積 follows as its first byte is above ASCII. The
  // row numbers used below rest on this order.
  EXPECT_EQ(column(kTitle), (std::vector<std::string>{"abc", "Stack", "見積"}));
  const int stackRow = 1;
  EXPECT_EQ(pane->CellText(stackRow, kPages), "3");
  EXPECT_FALSE(pane->CellText(stackRow, kPageTitle).empty());
  EXPECT_EQ(pane->CellText(stackRow, kIssueDate), "2024/03/03");
  EXPECT_EQ(pane->CellText(0, kPages), "");
  EXPECT_EQ(pane->CellText(0, kPageTitle), "");
  EXPECT_EQ(pane->CellText(0, kIssueDate), "2025/01/05");

  // Naming the column already sorted by turns the direction round, while naming another one starts
  // it ascending.
  pane->Fill(kTitle, 0);
  EXPECT_TRUE(pane->descending());
  EXPECT_EQ(column(kTitle), (std::vector<std::string>{"見積", "Stack", "abc"}));
  pane->Fill(kIssueDate, 0);
  EXPECT_FALSE(pane->descending()) << "another column starts ascending";
  EXPECT_EQ(column(kIssueDate), (std::vector<std::string>{"2024/03/03", "2025/01/05", "2026/12/01"}));
  pane->Fill(kPages, 0);
  // The two empty cells tie at 000000 and stand before the stack's 000003.
  EXPECT_EQ(column(kPages), (std::vector<std::string>{"", "", "3"})) << "single items' key is 000000";
  pane->Fill(-1, 1);
  EXPECT_EQ(column(kPages), (std::vector<std::string>{"", "", "3"})) << "-1 keeps column and direction";
  expectRowsMatchEntries();
}

TEST_F(ListPaneTest, DeletingMiddleRowsKeepsRowsOnTheirEntries) {
  {
    CatalogueRows rows(folder);
    for (int i = 1; i <= 5; ++i) rows.addItem({.itemNo = i, .title = "d" + std::to_string(i), .ext = "bmp"});
  }
  for (int i = 1; i <= 5; ++i) touch("d" + std::to_string(i) + ".bmp");
  load();
  ASSERT_EQ(pane->rowCount(), 5);
  // The title column is already the sorting column, so this call reverses it to d5, d4, d3, d2,
  // d1.
  pane->Fill(kTitle, 0);  // descending: rows and entries in other orders
  pane->clearSelection();
  // Rows 1 and 3 are d4 and d2. They are not neighbours, so removing the first shifts the index of
  // what remains, which a loop over stale indices would get wrong.
  for (int r : {1, 3}) pane->topLevelItem(r)->setSelected(true);
  // Read before the deletion, as the rows move up and these numbers then name other documents.
  const std::string gone1 = pane->CellText(1, kTitle), gone2 = pane->CellText(3, kTitle);
  boxes.script({platform::Answer::Ok});
  pane->OnDelete(true);
  ASSERT_EQ(pane->rowCount(), 3);
  EXPECT_EQ(doc.EntryList().GetCount(), 3);
  EXPECT_EQ(column(kTitle), (std::vector<std::string>{"d5", "d3", "d1"}));
  EXPECT_FALSE(fs::exists(platform::joinPath(folder, gone1 + ".bmp")));
  EXPECT_FALSE(fs::exists(platform::joinPath(folder, gone2 + ".bmp")));
  EXPECT_TRUE(fs::exists(platform::joinPath(folder, "d3.bmp")));
  expectRowsMatchEntries();
  // Two documents are deleted on a single question, and no other message appears.
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown().front().text, "文書を削除します。\nよろしいですか？");

  pane->clearSelection();
  boxes.clear();
  // With nothing selected there is one message and no question to confirm.
  pane->OnDelete(false);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown().front().text, "文書が選択されていません。");
}

// A row that goes takes its selection with it, which is told at once: what
// reads the selection then finds every selected row naming its entry as the
// list now stands, though the rows after it have moved up.
TEST_F(ListPaneTest, WhenASelectedRowGoesTheSelectionLeftNamesItsEntries) {
  {
    CatalogueRows rows(folder);
    for (int i = 1; i <= 3; ++i) rows.addItem({.itemNo = i, .title = "d" + std::to_string(i), .ext = "bmp"});
  }
  load();
  ASSERT_EQ(pane->rowCount(), 3);
  pane->clearSelection();
  // Picked by entry and translated to rows, so the test does not depend on the sort order.
  for (int entry : {1, 2}) pane->topLevelItem(pane->RowOfEntry(entry))->setSelected(true);
  // Copied beforehand: once entry 1 is gone, this document is entry 1 and index 2 no longer
  // exists.
  const std::string last = doc.EntryList().GetAt(2)->title;
  std::vector<std::vector<std::string>> told;
  QObject::connect(pane.get(), &QTreeWidget::itemSelectionChanged, [&] {
    std::vector<std::string> titles;
    for (int entry : pane->SelectedEntryIndices()) {
      // The bounds check turns a stale index into a readable text such as "entry 2", where GetAt
      // would be asked for an entry past the end.
      const DisplayEntry* e = entry < doc.EntryList().GetCount() ? doc.EntryList().GetAt(entry) : nullptr;
      titles.push_back(e ? e->title : "entry " + std::to_string(entry));
    }
    told.push_back(titles);
  });
  doc.DeleteEntry(1);
  // One notification, naming the one selected document that is left under its new index.
  EXPECT_EQ(told, std::vector<std::vector<std::string>>{{last}});
  expectRowsMatchEntries();
  EXPECT_TRUE(boxes.shown().empty()) << ::testing::PrintToString(boxes.texts());
}

TEST_F(ListPaneTest, RenameCodesShowTheirMessagesAndTheEditOpensAgain) {
  {
    CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "alpha", .ext = "bmp"});
    rows.addItem({.itemNo = 2, .title = "beta", .ext = "bmp"});
    // Gives alpha an attached text in the catalogue to match alpha.bmp.TXT on disk, so a rename
    // has two files to move.
    rows.db().execute("UPDATE ItemMST SET TextExt = 'TXT' WHERE ItemNo = 1");
  }
  touch("alpha.bmp");
  touch("alpha.bmp.TXT");
  touch("beta.bmp");
  load();
  // The window and the pane must be visible for the edit field to take the focus that the Escape
  // key presses rely on.
  window.show();
  pane->show();
  // "Beta" clashes with beta.bmp although the case differs, and the message quotes the title as
  // typed. A title of spaces counts as empty.
  struct Case {
    std::string text;
    const char* message;
  } refused[] = {
      {"Beta", "フォルダ内に同名のタイトル「 Beta.bmp 」が存在します。\n別のタイトルを指定してください。"},
      {"  ", "タイトルを入力して下さい。"},
      {"a:b", "タイトルには \"\\/:<>'*?][#| を含めないでください。"},
      {std::string(201, 'x'), "タイトルが長すぎます。"},
      {"서류", "文書名に、このプログラムでは保存できない文字（ハングル、絵文字など）が含まれています。"},
  };
  for (const Case& c : refused) {
    boxes.clear();
    const std::string text = c.text;
    EXPECT_FALSE(pane->EndLabelEdit(0, text)) << text;
    ASSERT_EQ(boxes.shown().size(), 1u) << text;
    EXPECT_EQ(boxes.shown().front().text, c.message);
    EXPECT_EQ(boxes.shown().front().caption, "タイトルの変更");
    // Lets queued events run first, since the edit may open again after EndLabelEdit has returned.
    QApplication::processEvents();
    EXPECT_TRUE(pane->IsEditing()) << "the edit opens again on the row";
    ASSERT_NE(pane->findChild<QLineEdit*>(QStringLiteral("ListPaneEdit")), nullptr);
    // Closes the reopened edit, so that the next case finds IsEditing() true through its own
    // failure and not through this one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
  }
  EXPECT_TRUE(fs::exists(platform::joinPath(folder, "alpha.bmp")));

  // A file in the way of the attached text: nothing is renamed, and another
  // title may avoid it.
  touch("gamma.bmp.TXT");
  boxes.clear();
  // No gamma.bmp exists, so the attached text's future name is the sole obstacle.
  EXPECT_FALSE(pane->EndLabelEdit(0, "gamma"));
  EXPECT_EQ(boxes.shown().front().text,
            "フォルダ内に同名のファイル「 gamma.bmp.TXT 」が存在します。\n別のタイトルを指定してください。");
  QApplication::processEvents();
  EXPECT_TRUE(pane->IsEditing());
  EXPECT_TRUE(fs::exists(platform::joinPath(folder, "alpha.bmp")));
  EXPECT_TRUE(fs::exists(platform::joinPath(folder, "alpha.bmp.TXT")));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QApplication::processEvents();

  // A read-only file, or a file or attached text that will not take its new
  // name, keeps its name and its row; the message is shown and the edit
  // opens again on the row, as after every failure.
  const std::string alpha = platform::joinPath(folder, "alpha.bmp");
  // Builds a fault that fails renames of paths ending in the given name with EIO and lets other
  // calls through with 0. The leading slash and the end match keep "/alpha.bmp" from also hitting
  // alpha.bmp.TXT. The name is kept as a pointer, so it must outlive the fault, as a literal does.
  const auto renameOf = [](const char* name) {
    return [name](const platform::FileOpCall& call) {
      return call.op == platform::FileOp::Rename && call.path.ends_with(name) ? EIO : 0;
    };
  };
  const struct {
    const char* name;
    bool readOnly;
    platform::FileFaults faults;
    const char* message;
  } failures[] = {
      {"read-only", true, {}, "このファイルは書き込み禁止です。"},
      {"file not renamed", false, renameOf("/alpha.bmp"), "ファイル「delta.bmp」に名前を変更できませんでした。"},
      {"text not renamed", false, renameOf("/alpha.bmp.TXT"), "アタッチテキストの名前の変更に失敗しました。"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    if (f.readOnly) ::chmod(alpha.c_str(), 0444);
    boxes.clear();
    {
      // The faults end with this block, so the checks and the next case work on an undisturbed
      // file system.
      const platform::ScopedFileFaults faults(f.faults);
      EXPECT_FALSE(pane->EndLabelEdit(0, "delta"));
    }
    ::chmod(alpha.c_str(), 0644);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown().front().text, f.message);
    EXPECT_EQ(boxes.shown().front().caption, "タイトルの変更");
    QApplication::processEvents();
    EXPECT_TRUE(pane->IsEditing()) << "the edit opens again on the row";
    // Holds for the failed text rename as well: the image must not be left under delta.bmp while
    // its text stays behind.
    EXPECT_TRUE(fs::exists(alpha));
    EXPECT_TRUE(fs::exists(platform::joinPath(folder, "alpha.bmp.TXT")));
    EXPECT_EQ(pane->CellText(0, kTitle), "alpha");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
  }

  // Only the case changes: still a rename; both files follow, the catalogue last.
  boxes.clear();
  // The title equals the entry's own name but for case, so the check that refused "Beta" must not
  // count the entry being renamed as a duplicate.
  EXPECT_TRUE(pane->EndLabelEdit(0, "Alpha"));
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(pane->CellText(0, kTitle), "Alpha");
  EXPECT_EQ(pane->CellText(0, kModifiedDate), "2026/12/24");
  EXPECT_TRUE(fs::exists(platform::joinPath(folder, "Alpha.bmp.TXT")));
  ItemInfo item;
  // Zero is success. The catalogue is read directly to show that the change was stored and not
  // merely displayed.
  ASSERT_EQ(doc.Database().GetItemInfo(1, item), 0);
  EXPECT_EQ(item.Title, "Alpha");
  EXPECT_EQ(item.LastModifiedDate, kListToday);
  EXPECT_EQ(doc.EntryList().GetAt(pane->EntryOfRow(0))->title, "Alpha.bmp");
}

TEST_F(ListPaneTest, ColumnWidthsAreKeptAcrossARestart) {
  pane->setColumnWidth(kTitle, 222);
  pane->setColumnWidth(kAccessedDate, 91);
  // Destroying the pane plays the part of closing the program, so the widths must have been stored
  // by the time it is gone. The observer still refers to it, so this test must not load or change
  // the document from here on.
  pane.reset();
  CListPane again;
  EXPECT_EQ(again.columnWidth(kTitle), 222);
  EXPECT_EQ(again.columnWidth(kAccessedDate), 91);
  // A column nobody resized still gets its default width.
  EXPECT_EQ(again.columnWidth(kPageTitle), again.DefaultColumnWidth(kPageTitle));
}

// Without stored widths every heading fits, and every date column shows a
// whole date in the Japanese face.
TEST_F(ListPaneTest, DefaultWidthsFitHeadingsAndWholeDates) {
  for (int c = 0; c < kColumnCount; ++c) {
    SCOPED_TRACE(c);
    EXPECT_GE(pane->columnWidth(c), CListPane::kDefaultWidths[c]);
    EXPECT_GT(pane->columnWidth(c), pane->header()->fontMetrics().horizontalAdvance(pane->headerItem()->text(c)));
    // Relies on the date columns being the last ones, from kIssueDate on. A column of another kind
    // added after it would be held to the date's width too.
    if (c >= kIssueDate) {
      EXPECT_GT(pane->columnWidth(c), pane->fontMetrics().horizontalAdvance(QStringLiteral("2026/12/31")) + 8);
    }
  }
}

TEST_F(ListPaneTest, Screenshot) {
  {
    CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "見積書_株式会社サンプル商事様_二〇二六年十二月分の請求明細", .ext = "bmp",
                  .date = 20261201});
    rows.addItem({.itemNo = 2, .title = "会議メモ", .ext = "txt", .fullTextLevel = 3, .date = 20261115});
    rows.addItem({.itemNo = 3, .title = "Report", .ext = "pdf", .date = 20250105});
    rows.addStackWithPages(1, 4, 3);
    rows.db().execute("UPDATE StackMST SET StackTitle = '領収書の束' WHERE StackNo = 1");
  }
  load();
  // Row 1 rather than row 0, so a highlight that merely falls on the first row would fail the
  // test.
  pane->topLevelItem(1)->setSelected(true);
  pane->show();
  QApplication::processEvents();
  ASSERT_TRUE(pane->grab().save(testsupport::shotPath(QStringLiteral("list_pane.png"))));
  // Four rows, each with its title and its date, the selected one (and it
  // alone) in the highlight colour.
  const QImage view = pane->viewport()->grab().toImage();
  const QColor highlight = pane->palette().color(QPalette::Highlight);
  ASSERT_EQ(pane->topLevelItemCount(), 4);
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    QTreeWidgetItem* item = pane->topLevelItem(row);
    const QRect line = pane->visualItemRect(item);
    const int lit = testsupport::pixelsNear(view, line, highlight, 8);
    // Half the line's area is enough, as the text drawn over the highlight takes some of its
    // pixels.
    if (row == 1)
      EXPECT_GT(lit, line.width() * line.height() / 2);
    else
      EXPECT_EQ(lit, 0);
    const QColor ground = row == 1 ? highlight : QColor(Qt::white);
    // The column's strip runs the full height, and intersecting it with the line leaves the single
    // cell.
    const QRect title = line.intersected(QRect(pane->columnViewportPosition(0), 0, pane->columnWidth(0), view.height()));
    const QRect date = line.intersected(QRect(pane->columnViewportPosition(kIssueDate), 0, pane->columnWidth(kIssueDate), view.height()));
    // Ink is counted against the cell's own background, so a selected row must show its text on
    // the highlight and not just the highlight.
    EXPECT_GT(testsupport::inkPixels(view, title, ground), 40);
    EXPECT_GT(testsupport::inkPixels(view, date, ground), 40);
  }
}

TEST_F(ListPaneTest, ContextMenusGreyWhatCannotRun) {
  {
    CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "one", .ext = "bmp"});
    rows.addStackWithPages(1, 2, 2);
  }
  load();
  // A missing entry is reported as a failure before false is returned. Otherwise a check that an
  // entry is greyed would pass when the entry is not there at all.
  const auto enabled = [](QMenu* menu, const char* text) {
    for (QAction* a : menu->actions())
      if (a->text() == QString::fromUtf8(text)) return a->isEnabled();
    ADD_FAILURE() << text;
    return false;
  };
  // Row -1 asks for the menu of the empty area. The menus are built without a parent, so the test
  // owns and deletes them.
  std::unique_ptr<QMenu> view(pane->BuildContextMenu(-1, nullptr));
  EXPECT_TRUE(enabled(view.get(), "タイトル順"));
  EXPECT_FALSE(enabled(view.get(), "貼り付け"));
  pane->selectAll();
  // With two rows in the list, 1 - itemRow is the stack's row whichever way the titles sort.
  const int itemRow = pane->CellText(0, kTitle) == "one" ? 0 : 1;
  std::unique_ptr<QMenu> item(pane->BuildContextMenu(itemRow, nullptr));
  EXPECT_EQ(item->objectName(), "ListRightClick SingleItem");
  EXPECT_FALSE(enabled(item.get(), "プロパティ")) << "two rows selected";
  pane->SelectOnlyRow(pane->EntryOfRow(1 - itemRow));
  std::unique_ptr<QMenu> stack(pane->BuildContextMenu(1 - itemRow, nullptr));
  EXPECT_EQ(stack->objectName(), "ListRightClick Stack");
  EXPECT_TRUE(enabled(stack.get(), "頁並べ替え ..."));
  int ran = 0;
  // Replaces the command's execution with a record of its id, so triggering the entry shows where
  // it leads without opening a dialog.
  pane->runCommand = [&ran](int id) { ran = id; };
  for (QAction* a : stack->actions())
    if (a->text() == QStringLiteral("プロパティ")) a->trigger();
  EXPECT_EQ(ran, cmd::kProperties);
}
