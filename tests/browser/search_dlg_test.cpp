// The search dialog: its condition checks and date periods, the history
// lists, and searching a generated desktop through the real engine with the
// hits on the hit board.

#include "browser/board_export.h"
#include "browser/board_menus.h"
#include "browser/board_properties.h"
#include "browser/page_print.h"
#include "browser/search_conditions.h"
#include "browser/search_dlg.h"
#include "browser/search_related_dlg.h"
#include "browser/thumbnail_item_wnd.h"
#include "browser/thumbnail_pane_wnd.h"
#include "browser/title_change_dlg.h"
#include "catalogue/folder_database.h"
#include "catalogue/catalogue_engine.h"
#include "dialogs/export_dlg.h"
#include "document/launch_program.h"
#include "dialogs/image_ctrl.h"
#include "dialogs/import_dialogs.h"
#include "dialogs/registration_info_dlg.h"

#include "document/app_profile.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"
#include "dialogs/busy_flag.h"
#include "tests/browser/export_answers.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/support/pdf_output.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QToolTip>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

namespace {

// The hit board as drawn: each tile's picture area filled (the page or the
// document's icon on grey), not left as the board's white.
QImage expectTilesDrawn(ThumbnailPaneWnd& board) {
  // Works on one grab of the viewport. Tile rectangles are in board coordinates, so the scroll
  // position is subtracted before they are used on the picture. A tile passes when more than half
  // of its picture area differs from white: a 100 by 80 picture needs over 4000 such pixels.
  const QImage shot = board.viewport()->grab().toImage();
  const board::Point s = board.scrollPosition();
  for (int i = 0; i < board.tileCount(); ++i) {
    const QRect picture = board.Tile(i)->PictureRect().translated(-s.x, -s.y);
    EXPECT_GT(testsupport::inkPixels(shot, picture, Qt::white, 8), picture.width() * picture.height() / 2)
        << "tile " << i;
  }
  // Handed back so that a caller can test more on the very pixels checked here, as the duplication
  // test does when it looks for the red selection frame.
  return shot;
}

using testsupport::writeFile;

// Year, month and day packed into one decimal number. It must stay the same day as the fixed clock
// in SearchDialog::SetUp, because the tests on hits compare dates written by the dialog with it.
constexpr int kSearchToday = 20260331;

// For checks that need no catalogue: a bare desktop folder with one subfolder. The subfolder "sub"
// has to exist for the row that expects it to be accepted, while "none" must stay absent for the
// row about a missing folder.
class Conditions : public ::testing::Test {
 protected:
  void SetUp() override {
    root = dir.path() + "/desk";
    QDir().mkpath(QString::fromStdString(root + "/sub"));
  }
  testsupport::TempDir dir;
  std::string root;
};

TEST_F(Conditions, ValidationTableGivesEachMessageAndItsPage) {
  struct Case {
    const char* name;
    // Turns a valid set of conditions into the case's one. The row "valid" changes nothing and so
    // proves the starting point; without it a fault in the defaults could hide behind the other
    // rows.
    std::function<void(SearchConditions&)> change;
    // The dialog page that holds the faulty field, counted from 0, or -1 when the conditions pass.
    // The dialog brings this page to the front, as the test of a faulty condition shows with page
    // 2 for a date.
    int page;
    std::string message;
  };
  // Shared tail of the messages. The similarity message goes without it, so it is added row by row
  // and not in the loop.
  const std::string retype = "\n入力し直してください。";
  const std::vector<Case> cases = {
      {"valid", [](SearchConditions&) {}, -1, ""},
      {"no field", [](SearchConditions& c) { c.words = "a"; c.fullText = c.title = c.creator = c.keyword = c.comment = false; },
       0, "検索語の対象項目が指定されていません。" + retype},
      {"forbidden", [](SearchConditions& c) { c.words = "a?b"; }, 0,
       "検索文字列中に使用できない文字  '*?][#|)(\"  が存在します。" + retype},
      {"wide asterisk", [](SearchConditions& c) { c.words = "a＊b"; }, 0,
       "検索文字列中に使用できない文字  ＊  が存在します。" + retype},
      {"many characters", [](SearchConditions& c) { c.words = std::string(65, 'a'); }, 0,
       "検索文字列が長すぎます。(全角半角あわせて64文字まで)" + retype},
      {"many", [](SearchConditions& c) {
         // Builds "w0," to "w30,", 31 words against a limit of 30. The joined text has 114
         // characters, far more than the 64 the row above may not exceed, yet the message expected
         // is the one about the count. A length check on the whole text ahead of the count would
         // break this row.
         c.words.clear();
         for (int i = 0; i < 31; ++i) c.words += "w" + std::to_string(i) + ",";
       }, 0, "検索文字列が多すぎます。(30個まで)" + retype},
      {"space", [](SearchConditions& c) { c.words = "a b"; }, 0, "検索文字列にスペースは使えません。" + retype},
      {"full-width space", [](SearchConditions& c) { c.words = "議事録　2024"; }, 0,
       "検索文字列にスペースは使えません。" + retype},
      {"full-width spaces around", [](SearchConditions& c) { c.words = "　議事録　,　メモ"; }, -1, ""},
      {"only commas", [](SearchConditions& c) { c.words = ",,"; }, 0, "検索文字列中に有効な文字がありません。" + retype},
      {"similarity", [](SearchConditions& c) { c.similarity = 49; }, 0, "類似度は 50 ～ 100 の間で入力してください。"},
      {"similarity unused", [](SearchConditions& c) { c.similarity = 49; c.fullText = false; }, -1, ""},
      {"folder outside", [](SearchConditions& c) { c.folder = "/tmp"; }, 1, "検索対象フォルダが不正です。" + retype},
      {"folder escapes", [](SearchConditions& c) { c.folder = "デスクトップ/../.."; }, 1,
       "検索対象フォルダが不正です。" + retype},
      {"folder missing", [](SearchConditions& c) { c.folder = "デスクトップ/none"; }, 1,
       "検索対象フォルダを発見出来ませんでした。" + retype},
      {"sub folder", [](SearchConditions& c) { c.folder = "デスクトップ\\sub\\"; }, -1, ""},
      {"no extension", [](SearchConditions& c) { c.fileKind = 3; c.extensions = "  "; }, 1,
       "対象ファイル項目で指定された拡張子が不正です。" + retype},
      {"bad extension char", [](SearchConditions& c) { c.fileKind = 3; c.extensions = "a/b"; }, 1,
       "対象ファイル項目で指定された拡張子中に使用できない文字  '?][#|\"\\/:<>  が存在します。" + retype},
      {"star star", [](SearchConditions& c) { c.fileKind = 3; c.extensions = "*.*"; }, 1, "拡張子が不正です。" + retype},
      {"long extension", [](SearchConditions& c) { c.fileKind = 3; c.extensions = "abcdefghi"; }, 1,
       "拡張子が長すぎます。(半角8文字まで)" + retype},
      {"no date", [](SearchConditions& c) { c.dateKind = 1; }, 2, "検索日付が不正です。" + retype},
      {"month without day", [](SearchConditions& c) { c.dateKind = 1; c.startMonth = "3"; c.endDay = "1"; }, 2,
       "検索日付が不正です。" + retype},
      {"30 February", [](SearchConditions& c) { c.dateKind = 2; c.startYear = "2026"; c.startMonth = "2"; c.startDay = "30"; },
       2, "検索日付が不正です。" + retype},
      {"reversed", [](SearchConditions& c) {
         // The smallest reversal, the 5th against the 4th of the same month. Both days exist, so
         // it is the order check that must refuse them and not the check of the calendar.
         c.dateKind = 3;
         c.startYear = "2026"; c.startMonth = "3"; c.startDay = "5";
         c.endYear = "2026"; c.endMonth = "3"; c.endDay = "4";
       }, 2, "検索開始日が検索終了日よりも新しくなっています。" + retype},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // New for each row, since the check writes completed dates back into the conditions it is
    // given and one row would otherwise colour the next.
    SearchConditions c;
    // Set before the row's change is applied, so that the rows about folders can replace it and
    // the others start from a folder that exists.
    c.folder = kDesktopName;
    k.change(c);
    std::string message;
    EXPECT_EQ(CheckSearchConditions(c, root, kSearchToday, message), k.page);
    // The text is compared for refused conditions alone; what the check leaves in message when the
    // conditions pass is not laid down here.
    if (k.page >= 0) {
      EXPECT_EQ(message, k.message);
    }
  }
}

// The check fills in missing parts of a date in the caller's conditions and judges the result
// afterwards. The completed values stay there even when it returns a refusal, which is why they
// can be read below the failing call.
TEST_F(Conditions, DatesAreCompletedBeforeTheyAreChecked) {
  SearchConditions c;
  c.folder = kDesktopName;
  c.dateKind = 1;
  c.startDay = "5";  // day only: this year and month
  c.endYear = "98";
  c.endMonth = "12";
  c.endDay = "31";
  std::string message;
  // 1998 lies before the completed start: the order check catches it.
  EXPECT_EQ(CheckSearchConditions(c, root, kSearchToday, message), 2);
  // With a day of 5 alone, year and month come from the given today, 20260331. The month is
  // written as "3", without a leading zero.
  EXPECT_EQ(c.startYear, "2026");
  EXPECT_EQ(c.startMonth, "3");
  EXPECT_EQ(c.endYear, "1998");
  // Two-digit years turn at 50: 49 becomes 2049 and 50 becomes 1950, so the "98" above ended up as
  // 1998.
  EXPECT_EQ(CompleteYear(49), 2049);
  EXPECT_EQ(CompleteYear(50), 1950);
  EXPECT_EQ(c.DatePeriodStart(), 20260305);
}

TEST(DateRanges, RelativePeriodsFromAFixedToday) {
  struct Case {
    // The rows show the step behind each number: 1 goes back three days (2 March to 27 February),
    // 2 seven days, 3 one month, 4 three months, 5 six months, 6 a year, and 0 sets no range.
    // Where the target month is too short, its last day is taken.
    int period;
    // False gives the period from the computed day up to today. True gives what lies before: the
    // computed day becomes the end and the start stays 0, that is, open. Seven days back from
    // 20260105 thus yields 0 and 20251229.
    bool before;
    int today;
    int start;
    int end;
  };
  const Case cases[] = {
      {3, false, 20260331, 20260228, 20260331},  // one month back from the 31st of March
      {3, false, 20240331, 20240229, 20240331},  // a leap year's February
      {6, false, 20240229, 20230228, 20240229},  // a year back from the 29th of February
      {1, false, 20260302, 20260227, 20260302},
      {2, true, 20260105, 0, 20251229},
      {4, false, 20260115, 20251015, 20260115},
      {5, true, 20260831, 0, 20260228},
      {0, false, 20260831, 0, 0},
  };
  for (const Case& k : cases) {
    const DateRange r = GetDateRange(k.period, k.before, k.today);
    // Packs the three parts into one number so that one comparison covers the date. A side without
    // a limit has zeros in its three parts and so packs to 0.
    EXPECT_EQ(r.startYear * 10000 + r.startMonth * 100 + r.startDay, k.start) << k.period << " " << k.today;
    EXPECT_EQ(r.endYear * 10000 + r.endMonth * 100 + r.endDay, k.end) << k.period << " " << k.today;
  }
}

// A return of 0 means accepted, anything else refused with the reason in message. Each form of
// input, bare, with a dot or with a star, comes out as "*.ext" in the order typed.
TEST(Extensions, ListIsWrittenAsPatternsAndStarStarRefused) {
  std::vector<std::string> patterns;
  std::string message;
  ASSERT_EQ(NormalizeExtensions("jpg, .bmp, *.tif", patterns, message), 0) << message;
  EXPECT_EQ(patterns, (std::vector<std::string>{"*.jpg", "*.bmp", "*.tif"}));
  EXPECT_NE(NormalizeExtensions("*.*", patterns, message), 0);
  EXPECT_EQ(message, "拡張子が不正です。\n入力し直してください。");
  std::string many;
  // Seventeen extensions, one over the limit of 16. Each is short and well formed, so that the
  // count is what gets refused.
  for (int i = 0; i < 17; ++i) many += "e" + std::to_string(i) + ",";
  EXPECT_NE(NormalizeExtensions(many, patterns, message), 0);
  EXPECT_EQ(message, "拡張子が多すぎます。(16個まで)\n入力し直してください。");
}

// Twelve pushes into a list of ten drop the two oldest, w0 and w1, and leave w11 to w2. Pushing w5
// again must move the entry rather than add a second one, so the size stays at 10. An empty text
// is not taken in.
TEST(History, AtMostTenNewestFirstAndARepeatMovesToTheTop) {
  std::vector<std::string> list;
  for (int i = 0; i < 12; ++i) PushHistory(list, "w" + std::to_string(i));
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list.front(), "w11");
  EXPECT_EQ(list.back(), "w2");
  PushHistory(list, "w5");
  EXPECT_EQ(list.size(), 10u);
  EXPECT_EQ(list.front(), "w5");
  EXPECT_EQ(std::count(list.begin(), list.end(), "w5"), 1);
  PushHistory(list, "");
  EXPECT_EQ(list.front(), "w5");
}

// The desktop's path is replaced by its display name and the rest is kept. The last line guards
// against a bare prefix comparison: "/d/desktop2" begins with "/d/desk" but is not below it, so
// the desktop itself is named.
TEST(FolderText, CurrentFolderBelowTheDesktop) {
  EXPECT_EQ(FolderTextFor("/d/desk", "/d/desk/a/b"), "デスクトップ/a/b");
  EXPECT_EQ(FolderTextFor("/d/desk", "/d/desk"), "デスクトップ");
  EXPECT_EQ(FolderTextFor("/d/desk", "/d/desktop2"), "デスクトップ");
}

// ---- the dialog over a generated desktop ----------------------------------

class SearchDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fixes today for the date conditions and for the dates the dialog writes into catalogues. It
    // has to happen before a dialog is opened.
    platform::setFixedNowForTests(QDateTime(QDate(2026, 3, 31), QTime(10, 0)));
    root = dir.path() + "/desk";
    QDir().mkpath(QString::fromStdString(root));
    // The program folder as a start leaves it, with the empty work catalogue.
    ASSERT_TRUE(platform::ensureProgramFolder());
    // The dialog keeps its histories in this profile, so entries saved by an earlier test would
    // turn up in the word and extension lists of the next.
    OpenAppProfile()->clear();
    // These calls give the counts used below. A holds report0, 2, 4, 6 and four memos, A/inner
    // report100 and 102 with two memos, B report200 and 202 with memo201: 8 reports and 7 memos.
    // Adding a document here changes the expected numbers of many tests.
    Folder("A", 0, 8);
    Folder("A/inner", 100, 4);
    Folder("B", 200, 3);
  }
  // The fixed time is shared by the whole process; left in place it would reach the tests that run
  // after this one.
  void TearDown() override { platform::setFixedNowForTests(std::nullopt); }

  // count single items, titles "report<n>" (even n) or "memo<n>".
  void Folder(const std::string& name, int first, int count) {
    const std::string folder = root + "/" + name;
    cataloguetest::makeCatalogueFolder(folder);
    cataloguetest::CatalogueRows c(folder);
    for (int n = first; n < first + count; ++n) {
      const std::string title = (n % 2 == 0 ? "report" : "memo") + std::to_string(n);
      // Item numbers start at 1 in each folder, so report100 is item 1 of A/inner just as report0
      // is item 1 of A. An item number alone therefore does not identify a hit; its folder is
      // needed too.
      c.db().execute(
          "INSERT INTO ItemMST (ItemNo, ItemTitle, ItemExt, ImageLevel, OLELevel, FullTextLevel, "
          "TextExt, OfficialDate, LastModifiedDate, LastAccessedDate, SingleItemPosX, SingleItemPosY) "
          "VALUES (?, ?, 'pdf', 0, 0, 0, '', 20260101, 20260101, 20260101, 0, 0)",
          n - first + 1, title);
      writeFile(folder + "/" + title + ".pdf", "document");
    }
  }

  // Returns a dialog ready for conditions but not yet shown. The hits are kept in the desktop's
  // work catalogue, so a second dialog opened in the same test starts from the result of the
  // first, and a fresh search then needs OnNewSearch.
  std::unique_ptr<CSearchDlg> Open(int hitMax = 100, bool tidyUp = false) {
    CSearchDlg::Setup setup;
    setup.desktopRoot = root;
    setup.currentFolder = root;
    setup.searchHitMax = hitMax;
    setup.tidyUp = tidyUp;
    auto dlg = std::make_unique<CSearchDlg>(setup);
    EXPECT_TRUE(dlg->OpenSearchDatabase()) << dlg->database().LastError();
    dlg->ResetConditions();
    return dlg;
  }

  // Turns the full text off, so the words are looked for in the other fields, such as the title,
  // and the similarity value is left out of the check. LoadPages then puts the conditions into the
  // controls; call it again after changing Conditions() further.
  void Type(CSearchDlg& dlg, const char* words) {
    dlg.Conditions().words = words;
    dlg.Conditions().fullText = false;
    dlg.LoadPages();
  }

  testsupport::TempDir dir;
  std::string root;
  // Collects the messages and gives the answers queued with script(). Tests read its list both
  // ways: empty when a search should stay silent, or exactly the texts that were due.
  platform::RecordingUserInteraction boxes;
};

TEST_F(SearchDialog, SearchThenNarrowThenClearWithCaptionsAndEnabling) {
  auto dlg = Open();
  dlg->show();
  // The hits are kept in the desktop's own work catalogue.
  EXPECT_TRUE(testsupport::fileExists(root + "/infos.mdb"));
  EXPECT_EQ(dlg->searchButton()->text(), "新規検索(&S)");
  Type(*dlg, "report");
  dlg->OnSearch();
  // The text after << is evaluated on failure alone, when the list has at least one entry; calling
  // front() on the empty list of a passing run would be undefined.
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
  EXPECT_EQ(dlg->hitCount(), 8);  // 4 + 2 + 2 even-numbered reports
  EXPECT_EQ(dlg->hitPane()->tileCount(), 8);
  // With hits on the board the next search narrows them, and the button's caption says so.
  // OnNewSearch brings the first caption back.
  EXPECT_EQ(dlg->searchButton()->text(), "絞り込み検索(&S)");
  EXPECT_TRUE(dlg->searchButton()->isEnabled());

  // Narrowing keeps only hits of the first search that also match.
  Type(*dlg, "report10");
  dlg->OnSearch();
  EXPECT_EQ(dlg->hitCount(), 2);  // report100 and report102
  EXPECT_EQ(dlg->hitPane()->tileCount(), dlg->hitCount());

  // A narrowing without hits leaves the search button disabled until a clear.
  Type(*dlg, "memo");
  // Looks among report100 and report102 alone, so the seven memos of the desktop are not found.
  // After the clear below, the same word finds them without being typed again, which shows that
  // OnNewSearch keeps the conditions.
  dlg->OnSearch();
  EXPECT_EQ(dlg->hitCount(), 0);
  EXPECT_FALSE(dlg->searchButton()->isEnabled());
  dlg->OnNewSearch();
  EXPECT_EQ(dlg->searchButton()->text(), "新規検索(&S)");
  EXPECT_TRUE(dlg->searchButton()->isEnabled());
  dlg->OnSearch();
  EXPECT_EQ(dlg->hitCount(), 7);  // memo1..7 odd in A (4), 101, 103 (2), 201 (1)
}
// While a search runs the window stays live: the program is busy for its
// length (a scan or an import asked for meanwhile waits), a second search
// is refused, and a hold the caller had (the tidy-up's)
// outlasts the search.
TEST_F(SearchDialog, WhileASearchRunsTheProgramIsBusyAndASecondSearchIsRefused) {
  // Run with and without an earlier hold, because a search that simply cleared the busy flag at
  // its end would pass the first round and take the caller's hold away in the second.
  for (const bool heldBefore : {false, true}) {
    SCOPED_TRACE(heldBefore ? "busy held by the caller" : "idle before");
    auto dlg = Open();
    dlg->show();
    dlg->OnNewSearch();  // not a narrowing of the hits the last dialog kept
    Type(*dlg, "report");
    SetBusy(heldBefore);
    bool pressed = false, busyMeanwhile = false, stillNew = false;
    // A timer of zero length fires only when events are handled, here from within the search
    // started below. Its handler thus calls OnSearch while the outer call is still on the stack.
    // It captures locals by reference, so it must run before the round ends.
    QTimer::singleShot(0, dlg.get(), [&] {
      busyMeanwhile = IsBusy();
      dlg->OnSearch();  // the search button or Enter in the words
      // Still true means that the inner call did not complete a search of its own, which would
      // have turned the dialog to narrowing.
      stillNew = dlg->newSearch();
      pressed = true;
    });
    dlg->OnSearch();
    ASSERT_TRUE(pressed) << "the press came after the search";
    EXPECT_TRUE(busyMeanwhile);
    EXPECT_TRUE(stillNew) << "a second search ran inside the first";
    EXPECT_EQ(dlg->hitCount(), 8);
    EXPECT_EQ(dlg->hitPane()->tileCount(), 8);
    // The search must restore the state it found, not a fixed one.
    EXPECT_EQ(IsBusy(), heldBefore);
    EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
    // The flag is global to the program and the second round set it, so it is put down here for
    // the next test.
    SetBusy(false);
  }
}

TEST_F(SearchDialog, AFolderShownOnTheBoardIsSearchedAgainAfterAClear) {
  cataloguetest::makeCatalogueFolder(root + "/P");
  {
    // The inner block destroys the rows object before the dialog is opened. The board needs a
    // catalogue to itself, as the test with a second reader shows, so the object must not outlive
    // the setup.
    cataloguetest::CatalogueRows c(root + "/P");
    int no = 0;
    for (const char* title : {"佐藤", "山田太郎"}) {
      c.db().execute(
          "INSERT INTO ItemMST (ItemNo, ItemTitle, ItemExt, ImageLevel, OLELevel, FullTextLevel, TextExt, "
          "OfficialDate, LastModifiedDate, LastAccessedDate, SingleItemPosX, SingleItemPosY) "
          "VALUES (?, ?, 'pdf', 0, 0, 0, '', 20260101, 20260101, 20260101, 0, 0)",
          ++no, std::string(title) + ".pdf");
      writeFile(root + "/P/" + title + ".pdf", "document");
    }
  }
  auto dlg = Open();
  dlg->show();
  Type(*dlg, "佐藤");
  dlg->OnSearch();
  EXPECT_EQ(dlg->hitCount(), 1);
  // The board draws its tile from the hit's folder.
  dlg->grab();
  // By now the board has drawn from P, the folder the second search must read again. That search
  // uses a different word, so its single hit cannot be the one left from the first.
  dlg->OnNewSearch();
  Type(*dlg, "山田太郎");
  dlg->OnSearch();
  EXPECT_EQ(dlg->hitCount(), 1);
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
}

// A search as the user types it: full-width spaces around a word are
// trimmed as half-width ones are, and the listed extensions, written as
// the dialog writes them ("*.pdf"), find the documents stored as "pdf".
TEST_F(SearchDialog, TypedWordsAndListedExtensionsFindWhatTheyName) {
  auto dlg = Open();
  dlg->show();
  Type(*dlg, "　report　");
  dlg->Conditions().title = true;
  dlg->Conditions().fileKind = 3;
  // Two ways of writing an extension in one list; they are brought to "*.pdf" and "*.txt" before
  // the search.
  dlg->Conditions().extensions = "pdf, .txt";
  dlg->LoadPages();
  dlg->OnSearch();
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
  EXPECT_EQ(dlg->hitCount(), 8);
  dlg->OnNewSearch();
  // The word is still the one that found eight documents, so the 0 below comes from the extension
  // and proves that the list is really applied.
  dlg->Conditions().extensions = "*.jpg";
  dlg->LoadPages();
  dlg->OnSearch();
  EXPECT_EQ(dlg->hitCount(), 0);
  // A full-width space inside the words is refused as a half-width one is.
  dlg->OnNewSearch();
  Type(*dlg, "report　memo");
  dlg->OnSearch();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"検索文字列にスペースは使えません。\n入力し直してください。"});
}

// Hits of several folders: the one under the mouse names its folder in the
// status line and in its tooltip.
TEST_F(SearchDialog, TheHitUnderTheMouseNamesItsFolder) {
  auto dlg = Open();
  dlg->resize(640, 620);
  dlg->show();
  Type(*dlg, "report100");
  dlg->OnSearch();
  ASSERT_EQ(dlg->hitCount(), 1);
  QCoreApplication::processEvents();
  ThumbnailPaneWnd* board = dlg->hitPane();
  const ThumbnailItemWnd* tile = board->Tile(0);
  ASSERT_NE(tile, nullptr);
  const board::Point s = board->scrollPosition();
  // Caption rectangles are in board coordinates while mouse events take the viewport's, hence the
  // scroll position is subtracted. The events are sent straight to the viewport, so the real
  // pointer plays no part.
  const QPoint over = tile->lowerCaption().rect().center() - QPoint(s.x, s.y);
  QMouseEvent move(QEvent::MouseMove, over, board->viewport()->mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(board->viewport(), &move);
  EXPECT_EQ(dlg->statusLine()->toolTip(), "デスクトップ/A/inner");
  EXPECT_EQ(dlg->statusLine()->text(), "デスクトップ/A/inner");
  QHelpEvent help(QEvent::ToolTip, over, board->viewport()->mapToGlobal(over));
  QCoreApplication::sendEvent(board->viewport(), &help);
  EXPECT_EQ(QToolTip::text(), "report100.pdf\nデスクトップ/A/inner");
  QToolTip::hideText();
  EXPECT_TRUE(dlg->grab().save(testsupport::shotPath(QStringLiteral("search_dialog_hit_folder.png"))));
  // The background colour is read from the line's own corner, so the count does not depend on the
  // palette in use.
  const QImage status = dlg->statusLine()->grab().toImage();
  EXPECT_GT(testsupport::inkPixels(status, status.rect(), status.pixelColor(0, 0)), 40) << "the folder's name is shown";
  expectTilesDrawn(*board);
  // Off the tiles the line is empty again.
  QMouseEvent away(QEvent::MouseMove, QPoint(2, 2), board->viewport()->mapToGlobal(QPoint(2, 2)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(board->viewport(), &away);
  EXPECT_EQ(dlg->statusLine()->text(), "");
}

TEST_F(SearchDialog, FoldersThatCannotBeReadAreNamed) {
  // A folder whose catalogue is 4096 bytes of plain text. The file report9.pdf beside it would
  // match the word, but the count must stay at 8: documents are found through the catalogue, not
  // by their file names.
  QDir().mkpath(QString::fromStdString(root + "/broken"));
  writeFile(root + "/broken/info.mdb", std::string(4096, 'x'));
  writeFile(root + "/broken/report9.pdf", "document");
  auto dlg = Open();
  dlg->show();
  Type(*dlg, "report");
  dlg->OnSearch();
  EXPECT_EQ(dlg->hitCount(), 8);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts().front(), "1個のフォルダは読み込めなかったため検索していません。\n" + root + "/broken");
}

// Another program reads B's catalogue while the hits are shown: the search
// could read it, the board cannot open it. Its hits leave the count as
// they leave the board, and the folder is named.
TEST_F(SearchDialog, HitsOfAFolderTheBoardCannotOpenLeaveTheCountAndAreNamed) {
  // In SQLite a plain BEGIN takes no lock yet; the SELECT further down does and keeps it until
  // COMMIT. That is why the script has to run before the search and stay uncommitted through it.
  SqliteDatabase reader;
  reader.openShared(root + "/B/info.mdb");
  auto dlg = Open();
  dlg->show();
  Type(*dlg, "report");
  // Readers share the file; the board's catalogue object wants it whole.
  reader.executeScript("BEGIN; SELECT count(*) FROM ItemMST;");
  dlg->OnSearch();
  // Six of the eight reports, as report200 and report202 are in B.
  EXPECT_EQ(dlg->hitPane()->tileCount(), 6);
  EXPECT_EQ(dlg->hitCount(), 6);
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts().front(), "1個のフォルダは開けなかったため、その検索結果を表示していません。\n" + root + "/B");
  dlg->SaveHistory(CSearchDlg::kEnded);
  // With the lock released B could be opened again. That the reopened dialog still shows 6 proves
  // that the two hits were taken out of the kept result and not merely hidden.
  reader.executeScript("COMMIT;");
  // Reopened, the result is what the board showed.
  auto again = Open();
  again->show();
  EXPECT_EQ(again->hitPane()->tileCount(), 6);
  EXPECT_EQ(again->hitCount(), 6);
}

TEST_F(SearchDialog, TypedWordsAreNeverCompletedFromTheHistory) {
  // The history is read when the dialog is built, so the entries must be in the profile before
  // Open().
  OpenAppProfile()->setValue(BrowserKey(QStringLiteral("SearchWordHistory0")), QStringLiteral("report100"));
  OpenAppProfile()->setValue(BrowserKey(QStringLiteral("SearchExtentHistory0")), QStringLiteral("pdf,jpg"));
  auto dlg = Open();
  dlg->show();
  QComboBox* words = dlg->wordCombo();
  ASSERT_EQ(words->itemText(0), "report100");
  dlg->activateWindow();
  // Keyboard focus needs an active window; without the wait the hasFocus() check below could fail
  // on a slow desktop.
  ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  words->setEditText(QString());
  words->lineEdit()->setFocus();
  ASSERT_TRUE(words->lineEdit()->hasFocus());
  // An editable QComboBox completes inline by default and would turn "report1" into the stored
  // "report100". The search would then find one document where the typed text finds two.
  QTest::keyClicks(words->lineEdit(), "report1");
  EXPECT_EQ(words->currentText(), "report1");
  // Enter searches what was typed: report100 and report102 of A/inner.
  QTest::keyClick(words->lineEdit(), Qt::Key_Return);
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(words->currentText(), "report1");
  EXPECT_EQ(dlg->hitCount(), 2);
  EXPECT_EQ(words->itemText(0), "report1");
  EXPECT_EQ(words->itemText(1), "report100");
  EXPECT_EQ(words->count(), 2);
  // The extension box takes input only with this kind of file chosen, hence the reload of the
  // pages before it is looked up.
  dlg->Conditions().fileKind = 3;
  dlg->LoadPages();
  auto* extensions = dlg->findChild<QComboBox*>(QStringLiteral("ctl10339"));
  ASSERT_NE(extensions, nullptr);
  ASSERT_TRUE(extensions->isEnabled());
  extensions->setEditText(QString());
  QTest::keyClicks(extensions->lineEdit(), "pd");
  EXPECT_EQ(extensions->currentText(), "pd");
}

// A search its checks refuse ("*.*" is no extension) leaves the history as
// it was, while the box keeps what was typed; the search that passes them
// puts its words and extensions on top.
TEST_F(SearchDialog, ARefusedSearchIsNotKeptInTheHistory) {
  OpenAppProfile()->setValue(BrowserKey(QStringLiteral("SearchExtentHistory0")), QStringLiteral("pdf,jpg"));
  auto dlg = Open();
  dlg->show();
  Type(*dlg, "report");
  dlg->Conditions().fileKind = 3;
  dlg->LoadPages();
  auto* extensions = dlg->findChild<QComboBox*>(QStringLiteral("ctl10339"));
  ASSERT_NE(extensions, nullptr);
  // Types key by key, as a user would, so that a completion would show itself; setting the text in
  // one go would pass it by.
  const auto typeExtensions = [&](const char* text) {
    extensions->setEditText(QString());
    QTest::keyClicks(extensions->lineEdit(), text);
  };
  const auto items = [](const QComboBox* box) {
    std::vector<std::string> texts;
    for (int i = 0; i < box->count(); ++i) texts.push_back(box->itemText(i).toStdString());
    return texts;
  };
  // Reads the profile and not the box. Slot 0 is the newest entry, and a slot that was never
  // written comes back as an empty text.
  const auto stored = [](int index) {
    return OpenAppProfile()->value(BrowserKey(QStringLiteral("SearchExtentHistory%1").arg(index))).toString().toStdString();
  };
  using Texts = std::vector<std::string>;
  typeExtensions("*.*");
  QTest::mouseClick(dlg->searchButton(), Qt::LeftButton);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"拡張子が不正です。\n入力し直してください。"});
  EXPECT_EQ(extensions->currentText().toStdString(), "*.*");
  // The refused "*.*" stands in the edit field but has not become an item of the list.
  EXPECT_EQ(items(extensions), Texts{"pdf,jpg"});
  EXPECT_EQ(items(dlg->wordCombo()), Texts{""});

  boxes.clear();
  typeExtensions("pdf");
  QTest::mouseClick(dlg->searchButton(), Qt::LeftButton);
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
  EXPECT_EQ(dlg->hitCount(), 8);
  EXPECT_EQ(items(extensions), (Texts{"pdf", "pdf,jpg"}));
  EXPECT_EQ(items(dlg->wordCombo()), Texts{"report"});
  // Writes the lists to the profile; the slots read below are filled by this call, with the
  // accepted "pdf" ahead of the older entry.
  dlg->SaveHistory(CSearchDlg::kEnded);
  EXPECT_EQ((Texts{stored(0), stored(1), stored(2)}), (Texts{"pdf", "pdf,jpg", ""}));
}

TEST_F(SearchDialog, HitMaxCapsTheTilesAndReopeningShowsTheSameHits) {
  {
    // The dialog of this block is gone before the second one opens, so what the second shows comes
    // from the work catalogue and the profile, not from shared memory.
    auto dlg = Open(3);
    dlg->show();
    Type(*dlg, "report");
    dlg->OnSearch();
    EXPECT_EQ(dlg->hitPane()->tileCount(), 3);
    EXPECT_EQ(dlg->hitCount(), 8);  // the total, not the tiles
    dlg->SaveHistory(CSearchDlg::kEnded);
  }
  auto again = Open(3);
  again->show();
  EXPECT_EQ(again->hitPane()->tileCount(), 3);
  EXPECT_EQ(again->hitCount(), 8);
  EXPECT_EQ(again->searchButton()->text(), "絞り込み検索(&S)");
  EXPECT_FALSE(again->newSearch());
  EXPECT_EQ(again->wordCombo()->itemText(0), "report");  // history kept
}

TEST_F(SearchDialog, HitMaxOver1000IsRefusedAndAnEmptyOneStopsTheSearch) {
  auto dlg = Open(100);
  dlg->show();
  QLineEdit* edit = dlg->hitMaxEdit();
  edit->setFocus();
  // Puts the cursor behind "100" without selecting it. The digit typed next would make 1001, one
  // over the limit, and is refused, so the field keeps its text.
  edit->end(false);
  QTest::keyClicks(edit, "1");
  EXPECT_EQ(edit->text(), "100");
  edit->clear();
  dlg->OnSearch();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"最大表示数が未入力です。"});
}

TEST_F(SearchDialog, FaultyConditionShowsItsMessageAndActivatesItsPage) {
  auto dlg = Open();
  dlg->show();
  // A kind of date period is chosen but no date given, the same fault as the row "no date" of the
  // validation table. Nothing is searched, so the board stays empty.
  dlg->Conditions().dateKind = 1;
  dlg->LoadPages();
  dlg->OnSearch();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"検索日付が不正です。\n入力し直してください。"});
  EXPECT_EQ(dlg->pages()->currentIndex(), 2);
  EXPECT_EQ(dlg->hitPane()->tileCount(), 0);
}

TEST_F(SearchDialog, TidyUpWithNothingInRangeTellsAndClosesItself) {
  auto dlg = Open(100, true);
  dlg->show();
  EXPECT_EQ(dlg->windowTitle(), "文書整理");
  // The dialog searches and closes by itself once events are handled. The loop is bounded, so a
  // dialog that stays open makes the test fail and not hang.
  for (int i = 0; i < 5 && dlg->isVisible(); ++i) QCoreApplication::processEvents();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"整理対象の文書はありませんでした。"});
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(dlg->result(), CSearchDlg::kEnded);
}

TEST_F(SearchDialog, Screenshot) {
  auto dlg = Open();
  dlg->resize(640, 620);
  dlg->show();
  Type(*dlg, "report");
  dlg->OnSearch();
  QCoreApplication::processEvents();
  EXPECT_TRUE(dlg->grab().save(testsupport::shotPath(QStringLiteral("search_dialog.png"))));
  ASSERT_EQ(dlg->hitPane()->tileCount(), 8);
  expectTilesDrawn(*dlg->hitPane());
}

// ---- page-level dialogs and printing ---------------------------------------

TEST_F(SearchDialog, RelatedWordsAndExtensionDialogsFillTheirFields) {
  auto dlg = Open();
  dlg->show();
  Type(*dlg, "a, b");
  // Stands in for showing the dialog modally, which would block the test. The comma-separated
  // words arrive as rows and go back joined with ", " when the dialog is accepted: two rows and
  // the added c give "a, b, c".
  dlg->relatedRunner = [](RelatedWordsDlg& related) {
    EXPECT_EQ(related.searchList()->count(), 2);
    related.searchList()->addItem(QStringLiteral("c"));
    related.accept();
    return related.result();
  };
  dlg->relatedButton()->click();
  EXPECT_EQ(dlg->wordCombo()->currentText(), "a, b, c");
  dlg->Conditions().fileKind = 3;
  dlg->Conditions().extensions = "*.bmp";
  dlg->LoadPages();
  // The box opens with the pattern already in the field as its one chosen entry. The second
  // candidate is "*.tif", and it is appended behind what was there.
  dlg->extensionRunner = [](ExtensionFilterDlg& filter) {
    EXPECT_EQ(filter.chosen()->count(), 1);
    filter.candidates()->setCurrentRow(1);
    filter.OnAdd();
    filter.accept();
    return filter.result();
  };
  dlg->extensionButton()->click();
  EXPECT_EQ(dlg->extensionCombo()->currentText(), "*.bmp, *.tif");
}

using testsupport::pdfPages;
using testsupport::pdfPrinter;

class HitPrinting : public SearchDialog {
 protected:
  // A stack of three image pages and a listed document, in folder "S".
  void SetUp() override {
    // First, because the base creates the root and clears the profile; the folder made here lies
    // beside A and B, whose titles do not contain "scan".
    SearchDialog::SetUp();
    const std::string folder = root + "/S";
    cataloguetest::makeCatalogueFolder(folder);
    cataloguetest::CatalogueRows c(folder);
    c.addStack(1, "scan", 1);
    for (int page = 1; page <= 3; ++page) {
      const std::string title = "scan" + std::to_string(page);
      // Item number and page number run together: pages 1 to 3 are items 1 to 3 of stack 1. The
      // letter below takes item number 4 and belongs to no stack, so tests find it as item 4.
      c.db().execute(
          "INSERT INTO ItemMST (ItemNo, ItemTitle, ItemExt, ImageLevel, OLELevel, FullTextLevel, TextExt, "
          "OfficialDate, LastModifiedDate, LastAccessedDate, StackNo, PageNo, SingleItemPosX, SingleItemPosY) "
          "VALUES (?, ?, 'png', 1, 0, 0, '', 20260101, 20260101, 20260101, 1, ?, 0, 0)",
          page, title, page);
      // The pages are 400, 500 and 600 pixels wide, so they differ in shape from one another.
      QImage image(300 + 100 * page, 200, QImage::Format_RGB32);
      image.fill(Qt::white);
      image.setDotsPerMeterX(0);  // no resolution stated: printed at the default
      image.setDotsPerMeterY(0);
      ASSERT_TRUE(image.save(QString::fromStdString(folder + "/" + title + ".png")));
    }
    c.db().execute(
        "INSERT INTO ItemMST (ItemNo, ItemTitle, ItemExt, ImageLevel, OLELevel, FullTextLevel, TextExt, "
        "OfficialDate, LastModifiedDate, LastAccessedDate, SingleItemPosX, SingleItemPosY) "
        "VALUES (4, 'scanletter', 'doc', 0, 0, 0, '', 20260101, 20260101, 20260101, 0, 0)");
    writeFile(folder + "/scanletter.doc", "letter");
  }

  std::unique_ptr<CSearchDlg> Searched(const PagePrintSettings& print) {
    CSearchDlg::Setup setup;
    setup.desktopRoot = root;
    setup.currentFolder = root;
    setup.print = print;
    auto dlg = std::make_unique<CSearchDlg>(setup);
    EXPECT_TRUE(dlg->OpenSearchDatabase());
    dlg->ResetConditions();
    dlg->show();
    Type(*dlg, "scan");
    dlg->OnSearch();
    // Two and not four: the stack counts as one hit whichever of its pages match, and the letter,
    // whose title also begins with "scan", is the other.
    EXPECT_EQ(dlg->hitCount(), 2);
    // Takes the place of starting a program. The command line is kept for the test to compare, and
    // true reports that it was started.
    dlg->printCommand = [this](const QString& program, const QStringList& arguments, const QString&) {
      commands << program + " " + arguments.join(u' ');
      return true;
    };
    return dlg;
  }
  QStringList commands;
};

TEST_F(HitPrinting, AStackOfThreeImagePagesPrintsThreeSheets) {
  PagePrintSettings print;
  auto dlg = Searched(print);
  const std::string pdf = dir.path() + "/hits.pdf";
  // Called before printing, with the page range already set to the number of sheets. Sending the
  // printer to a PDF file here lets the test count the pages that really came out.
  dlg->printSetup = [&](QPrinter& printer) {
    EXPECT_EQ(printer.toPage(), 3);
    pdfPrinter(printer, pdf);
    return true;
  };
  // Find takes a kind, 1 for a stack and 0 for a single document, and the number within its
  // folder. It gives the index on the board, negative if there is none, so the result is checked
  // before use.
  const int stack = dlg->hits().Find(1, 1);
  ASSERT_GE(stack, 0);
  dlg->hitPane()->SelectOnly(stack);
  dlg->OnPrint();
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
  EXPECT_EQ(dlg->printedSheets(), 3);
  EXPECT_EQ(pdfPages(pdf), 3);
  EXPECT_TRUE(commands.isEmpty());
}

TEST_F(HitPrinting, WithOnlyListedFilesTheDocumentGoesToThePrintCommandAndImagesAreSkipped) {
  PagePrintSettings print;
  print.printImages = false;
  print.printListed = true;
  // In capitals on purpose: the pattern has to match scanletter.doc whatever its case.
  print.patterns = {QStringLiteral("*.DOC")};
  auto dlg = Searched(print);
  bool setUp = false;
  dlg->printSetup = [&](QPrinter& printer) {
    setUp = true;
    pdfPrinter(printer, dir.path() + "/none.pdf");
    return true;
  };
  // The stack alone holds nothing printable under these settings.
  dlg->hitPane()->SelectOnly(dlg->hits().Find(1, 1));
  EXPECT_FALSE(dlg->HasPrintableSelection(false, true));
  dlg->OnPrint();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"文書を選択してください"});
  // With nothing to print the user is told so before any printer is asked for.
  EXPECT_FALSE(setUp);
  dlg->hitPane()->OnSelectAll();
  dlg->OnPrint();
  // Sheets count pages drawn by the program itself. The letter goes to the external command and
  // adds none, and the selected stack is passed over because images are switched off.
  EXPECT_EQ(dlg->printedSheets(), 0);
  ASSERT_EQ(commands.size(), 1);
  EXPECT_EQ(commands.front(), "lp " + QString::fromStdString(root) + "/S/scanletter.doc");
}

TEST_F(HitPrinting, AReversedRangeIsWalkedDownwardsAndUnreadablePagesAreSkipped) {
  const std::string folder = root + "/S/";
  PagePrintSettings print;
  print.printListed = true;
  print.patterns = {QStringLiteral("*.doc")};
  // The flag marks an image, which is drawn by the program; the others go to the print command if
  // a pattern lists them.
  std::vector<PrintListEntry> pages = {{folder + "scan1.png", true},
                                     {folder + "scanletter.doc", false},
                                     {folder + "gone.png", true},
                                     {folder + "scan3.png", true},
                                     {folder + "other.txt", false}};
  QStringList order;
  const PrintCommandRunner run = [&](const QString&, const QStringList& arguments, const QString&) {
    order << QFileInfo(arguments.front()).fileName();
    return false;  // no command takes it: the user is told, and the walk goes on
  };
  QPrinter printer(QPrinter::HighResolution);
  const std::string pdf = dir.path() + "/range.pdf";
  pdfPrinter(printer, pdf);
  CImageCtrl ctrl;
  // Captured by reference in the hook, so flipping it further down changes what the lookup answers
  // without setting a new hook.
  bool lpInstalled = true;
  const LauncherLookupHook lookup = SetLauncherLookupHook([&](const QString&) { return lpInstalled; });
  // The range counts from 1 and includes both ends. From 5 down to 1 it passes over other.txt,
  // prints scan3, skips the absent gone.png, offers the letter to the command and prints scan1:
  // two sheets.
  EXPECT_EQ(PrintPageRange(printer, pages, 5, 1, print, ctrl, run), 2);
  EXPECT_EQ(pdfPages(pdf), 2);
  EXPECT_EQ(order, QStringList{"scanletter.doc"});  // other.txt is not listed
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{
                               "このファイルはアプリケーションに関連付けられていないので印刷できません\n" + folder +
                               "scanletter.doc"});
  // Without the print command the message names it instead of the file.
  lpInstalled = false;
  boxes.clear();
  ShellPrintFile(folder + "scanletter.doc", print.patterns, run);
  // The hook refers to a local variable, so the earlier one has to be back in place before this
  // test returns.
  SetLauncherLookupHook(lookup);
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"印刷できません。\n「lp」が見つかりません。\ncups-client をインストールしてください。"});
}

TEST_F(HitPrinting, TileMenuShowsTheHitInTheViewerOrItsFolder) {
  auto dlg = Searched(PagePrintSettings());
  const int stack = dlg->hits().Find(1, 1);
  auto menu = dlg->hitPane()->BuildTileMenu(stack);
  ASSERT_TRUE(menu);
  ASSERT_NE(MenuAction(*menu, tilecmd::kOcr), nullptr);
  // Recognition is offered in the menu but disabled for a hit.
  EXPECT_FALSE(MenuAction(*menu, tilecmd::kOcr)->isEnabled());
  dlg->hitPane()->OnTileCommand(tilecmd::kShowInViewer, stack);
  // The command ends the dialog with a result code of its own. The caller then learns from
  // chosen() where to go: the folder, without a slash at its end, and the kind and number of the
  // entry in it.
  EXPECT_EQ(dlg->result(), CSearchDlg::kShowInViewer);
  EXPECT_EQ(dlg->chosen().folder, root + "/S");
  EXPECT_EQ(dlg->chosen().kind, 1);
  EXPECT_EQ(dlg->chosen().number, 1);
  EXPECT_FALSE(dlg->isVisible());
}

TEST_F(HitPrinting, PropertiesOfAHitAreReadAndWrittenThroughItsFolder) {
  auto dlg = Searched(PagePrintSettings());
  const int letter = dlg->hits().Find(0, 4);
  ASSERT_GE(letter, 0);
  dlg->hitPane()->SelectOnly(letter);
  auto menu = dlg->hitPane()->BuildTileMenu(letter);
  EXPECT_TRUE(MenuAction(*menu, tilecmd::kProperties)->isEnabled());
  QString shownPath;
  SetPropertyDialogRunner([&](QDialog& dialog) {
    // The cast to a reference throws if a dialog of another type comes up, so a stack's properties
    // shown by mistake could not pass unnoticed.
    auto& item = dynamic_cast<ItemPropertyDlg&>(dialog);
    shownPath = item.filePath;
    item.creator = QStringLiteral("作成者A");
    return int(QDialog::Accepted);
  });
  dlg->hitPane()->OnTileCommand(tilecmd::kProperties, letter);
  // The runner is global and refers to locals of this test. It is removed before the first ASSERT
  // that follows, because a failing ASSERT leaves the test at once.
  SetPropertyDialogRunner(nullptr);
  EXPECT_EQ(shownPath.toStdString(), root + "/S/scanletter.doc");
  // A hit keeps the number of its folder in flags, and the search database reaches the folder's
  // catalogue through that number.
  const int folderNo = dlg->hits().GetAt(letter)->flags;
  std::string creator;
  ASSERT_TRUE(dlg->database().GetFolderCreator(folderNo, 4, creator));
  EXPECT_EQ(creator, "作成者A");
  ItemInfo item;
  ASSERT_TRUE(dlg->database().GetFolderItemInfo(folderNo, 4, item));
  // The row was created with 20260101, so today's date shows that the change was stamped. The
  // entry on the board must carry the new date as well, or it would go stale beside the catalogue.
  EXPECT_EQ(item.LastAccessedDate, kSearchToday);
  EXPECT_EQ(item.LastModifiedDate, kSearchToday);
  EXPECT_EQ(dlg->hits().GetAt(letter)->lastModifiedDate, kSearchToday);
}

TEST_F(HitPrinting, AHitStacksTitleIsChangedInItsOwnFolder) {
  auto dlg = Searched(PagePrintSettings());
  const int stack = dlg->hits().Find(1, 1);
  ASSERT_GE(stack, 0);
  dlg->hitPane()->SelectOnly(stack);
  auto menu = dlg->hitPane()->BuildTileMenu(stack);
  EXPECT_TRUE(MenuAction(*menu, tilecmd::kRenameDialog)->isEnabled());
  dlg->titleRunner = [](TitleChangeDlg& dialog) {
    EXPECT_TRUE(dialog.loaded());
    // Answers the question for a base title with "B", from which the pages get their names, the
    // first becoming "Bの1頁目". The stack's own title is set apart from this, so the two changes can
    // be told from each other.
    dialog.baseTitleRunner = [](int) { return std::optional<std::string>("B"); };
    dialog.OnBulkChange();
    dialog.stackTitleEdit()->setText(QStringLiteral("束"));
    dialog.accept();
    return dialog.result();
  };
  dlg->hitPane()->OnTileCommand(tilecmd::kRenameDialog, stack);
  const int folderNo = dlg->hits().GetAt(stack)->flags;
  StackInfo info;
  ASSERT_TRUE(dlg->database().GetFolderStackInfo(folderNo, 1, info));
  EXPECT_EQ(info.Title, "束");
  EXPECT_EQ(dlg->hits().GetAt(stack)->title, "束");
  EXPECT_TRUE(QFile::exists(QString::fromStdString(root + "/S/Bの1頁目.png")));
  // The old name must be gone: the file is renamed along with the catalogue, not copied.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(root + "/S/scan1.png")));
}

TEST_F(HitPrinting, AHitStacksPagesAreReorderedInItsOwnFolder) {
  auto dlg = Searched(PagePrintSettings());
  const int stack = dlg->hits().Find(1, 1);
  ASSERT_GE(stack, 0);
  dlg->hitPane()->SelectOnly(stack);
  auto menu = dlg->hitPane()->BuildTileMenu(stack);
  EXPECT_TRUE(MenuAction(*menu, tilecmd::kReorderPages)->isEnabled());
  std::vector<std::string> offered;
  dlg->reorderRunner = [&](const std::vector<ItemInfo>& pages) -> std::optional<std::vector<int>> {
    for (const ItemInfo& page : pages) offered.push_back(page.Title);
    // For each new position, the old index counted from 0: page 1 takes the former third page, and
    // so on, giving scan3, scan1, scan2. Read the other way round, as the target of each page, it
    // would give scan2, scan3, scan1, so this order tells the two meanings apart.
    return std::vector<int>{2, 0, 1};
  };
  dlg->hitPane()->OnTileCommand(tilecmd::kReorderPages, stack);
  EXPECT_EQ(offered, (std::vector<std::string>{"scan1", "scan2", "scan3"}));
  const int folderNo = dlg->hits().GetAt(stack)->flags;
  std::vector<std::string> titles;
  for (int page = 1; page <= 3; ++page) {
    ItemInfo item;
    ASSERT_TRUE(dlg->database().FolderStack2Item(folderNo, 1, page, item));
    titles.push_back(item.Title);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"scan3", "scan1", "scan2"}));
  StackInfo info;
  ASSERT_TRUE(dlg->database().GetFolderStackInfo(folderNo, 1, info));
  EXPECT_EQ(info.LastModifiedDate, kSearchToday);
}

TEST_F(HitPrinting, SelectedHitsAreExportedFromTheirOwnFolder) {
  auto dlg = Searched(PagePrintSettings());
  testsupport::TempDir out;
  std::vector<std::string> proposed;
  SetExportDialogRunner(ExportUnconvertedInto(out.path(), proposed));
  const int letter = dlg->hits().Find(0, 4);
  ASSERT_GE(letter, 0);
  dlg->hitPane()->SelectOnly(letter);
  dlg->hitPane()->OnTileCommand(tilecmd::kExport, letter);
  // Taken away before the checks, since the runner is global and writes into a vector of this
  // test.
  SetExportDialogRunner(nullptr);
  ASSERT_EQ(proposed.size(), 1u);
  EXPECT_EQ(testsupport::readFile(out.path() + "/scanletter.doc"), "letter");
}

// The copy commands of the hit board copy into the hit's own folder (the
// browser has none open here) and show the copies on the board.
TEST_F(HitPrinting, HitsAreDuplicatedInTheirOwnFolderAndShownOnTheBoard) {
  auto dlg = Searched(PagePrintSettings());
  const std::string folder = root + "/S/";
  const int stack = dlg->hits().Find(1, 1);
  const int letter = dlg->hits().Find(0, 4);
  ASSERT_GE(stack, 0);
  ASSERT_GE(letter, 0);
  const int folderNo = dlg->hits().GetAt(stack)->flags;

  dlg->hitPane()->SelectOnly(stack);
  auto menu = dlg->hitPane()->BuildTileMenu(stack);
  for (int command : {tilecmd::kDuplicateAllPages, tilecmd::kDuplicatePage})
    EXPECT_TRUE(MenuAction(*menu, command)->isEnabled()) << command;
  // Copies the stack's current page as a document of its own, hence kind 0 below. The copy is
  // appended to the hits, so the indexes found earlier stay valid for the commands that follow.
  dlg->hitPane()->OnTileCommand(tilecmd::kDuplicatePage, stack);
  ASSERT_EQ(dlg->hits().GetCount(), 3);
  // The count shown beside the board counts the copies as hits.
  EXPECT_EQ(dlg->hitCount(), 3);
  const DisplayEntry* page = dlg->hits().GetAt(2);
  EXPECT_EQ(page->kind, 0);
  EXPECT_EQ(page->flags, folderNo);
  EXPECT_EQ(page->title, "scan1のコピー.png");
  EXPECT_TRUE(QFile::exists(QString::fromStdString(folder + "scan1のコピー.png")));

  // Comes after the single copy on purpose: "scan1のコピー" is taken by then, so the first page gets
  // "その2" added while the other two get the plain name. Swapping the commands would change the
  // names expected below.
  dlg->hitPane()->OnTileCommand(tilecmd::kDuplicateAllPages, stack);
  ASSERT_EQ(dlg->hits().GetCount(), 4);
  EXPECT_EQ(dlg->hitCount(), 4);
  const DisplayEntry* copiedStack = dlg->hits().GetAt(3);
  EXPECT_EQ(copiedStack->kind, 1);
  EXPECT_EQ(copiedStack->title, "scanのコピー");
  StackInfo info;
  ASSERT_TRUE(dlg->database().GetFolderStackInfo(folderNo, copiedStack->number, info));
  EXPECT_EQ(info.PageCount, 3);
  for (const char* file : {"scan1のコピーその2.png", "scan2のコピー.png", "scan3のコピー.png"})
    EXPECT_TRUE(QFile::exists(QString::fromStdString(folder + file))) << file;

  dlg->hitPane()->SelectOnly(letter);
  dlg->hitPane()->OnTileCommand(tilecmd::kDuplicate, letter);
  ASSERT_EQ(dlg->hits().GetCount(), 5);
  EXPECT_EQ(dlg->hits().GetAt(4)->title, "scanletterのコピー.doc");
  EXPECT_EQ(testsupport::readFile(folder + "scanletterのコピー.doc"), "letter");
  EXPECT_EQ(dlg->hitPane()->tileCount(), 5);
  EXPECT_EQ(dlg->hitCount(), 5);
  EXPECT_TRUE(boxes.texts().empty());
  dlg->resize(640, 620);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_TRUE(dlg->grab().save(testsupport::shotPath(QStringLiteral("hit_board_copies.png"))));
  {
    // The selected tile, and it alone, is framed in red.
    const QImage shot = expectTilesDrawn(*dlg->hitPane());
    const board::Point s = dlg->hitPane()->scrollPosition();
    for (int i = 0; i < dlg->hitPane()->tileCount(); ++i) {
      // The frame lies around the picture, so the area is widened by 3 pixels on each side before
      // red is counted. A selected tile must show more than twice the picture's width in red, an
      // unselected one none.
      const QRect picture = dlg->hitPane()->Tile(i)->PictureRect().translated(-s.x, -s.y).adjusted(-3, -3, 3, 3);
      const int red = testsupport::pixelsNear(shot, picture, ThumbnailItemWnd::kSelectedFrame, 40);
      if (dlg->hitPane()->Tile(i)->IsSelected())
        EXPECT_GT(red, picture.width() * 2) << "tile " << i;
      else
        EXPECT_EQ(red, 0) << "tile " << i;
    }
  }
  // Titles wider than their pictures are shown whole, and the tiles, as wide
  // as their titles, stand apart.
  const ThumbnailPaneWnd& board = *dlg->hitPane();
  // Gives the area a tile takes up with its caption: centred on the anchor sideways and reaching
  // down from it. Each pair of tiles is then tested once, and no two areas may overlap.
  const auto boxOf = [](const ThumbnailItemWnd& tile) {
    const board::Size box = tile.GetCaptionRect();
    return QRect(tile.anchor().x - box.w / 2, tile.anchor().y, box.w, box.h);
  };
  for (int a = 0; a < board.tileCount(); ++a) {
    const ThumbnailItemWnd& tile = *board.Tile(a);
    EXPECT_FALSE(tile.lowerCaption().elided()) << tile.lowerCaption().text().toStdString();
    for (int b = a + 1; b < board.tileCount(); ++b) EXPECT_FALSE(boxOf(tile).intersects(boxOf(*board.Tile(b))));
  }
  const ThumbnailItemWnd& copiedLetter = *board.Tile(4);
  // Makes sure that there is a title wider than its picture, without which the two checks above
  // would prove little.
  EXPECT_GT(copiedLetter.lowerCaption().rect().width(), copiedLetter.PictureRect().width());

  // Deleting a copy and a hit: count and tiles still agree.
  boxes.script({platform::Answer::Ok});
  dlg->hitPane()->SelectOnly(4);
  // Added to the selection directly, because another SelectOnly would drop the copy selected just
  // before. Two of the five hits are deleted, which leaves three.
  dlg->hitPane()->Tile(letter)->SetSelected(true);
  dlg->OnHitDelete(true);
  EXPECT_EQ(dlg->hitPane()->tileCount(), 3);
  EXPECT_EQ(dlg->hitCount(), 3);
}

// The hit board's delete asks as the folder's panes do and deletes each
// hit's document from its own folder, its tile from the board.
TEST_F(HitPrinting, HitsAreDeletedFromTheirOwnFolder) {
  auto dlg = Searched(PagePrintSettings());
  const std::string folder = root + "/S/";
  const int letter = dlg->hits().Find(0, 4);
  ASSERT_GE(letter, 0);
  // Read while the hit exists; after the delete there is no entry left to ask for its folder.
  const int folderNo = dlg->hits().GetAt(letter)->flags;

  // The menu's delete reaches the question; Cancel keeps everything.
  boxes.script({platform::Answer::Cancel});
  dlg->hitPane()->SelectOnly(letter);
  dlg->hitPane()->OnTileCommand(tilecmd::kDelete, letter);
  // The menu's delete asks about the trash. OnHitDelete(true) below asks about deleting for good,
  // and the different question shows which way was taken.
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"文書をごみ箱に移動します。\nよろしいですか？"});
  EXPECT_EQ(dlg->hits().GetCount(), 2);

  boxes.clear();
  boxes.script({platform::Answer::Ok});
  dlg->hitPane()->OnSelectAll();
  dlg->OnHitDelete(true);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"文書を削除します。\nよろしいですか？"});
  EXPECT_EQ(dlg->hits().GetCount(), 0);
  EXPECT_EQ(dlg->hitPane()->tileCount(), 0);
  EXPECT_EQ(dlg->hitCount(), 0);
  // Deleting the stack's one tile takes the files of its three pages with it.
  for (const char* file : {"scan1.png", "scan2.png", "scan3.png", "scanletter.doc"})
    EXPECT_FALSE(QFile::exists(QString::fromStdString(folder + file))) << file;
  ItemInfo item;
  StackInfo stack;
  EXPECT_FALSE(dlg->database().GetFolderItemInfo(folderNo, 4, item));
  EXPECT_FALSE(dlg->database().GetFolderStackInfo(folderNo, 1, stack));
}

// A hit's catalogue that refuses the change says why, as the board's does,
// and the hit stays with its file.
TEST_F(HitPrinting, AHitsCatalogueThatRefusesTheDeleteSaysWhy) {
  auto dlg = Searched(PagePrintSettings());
  const int letter = dlg->hits().Find(0, 4);
  ASSERT_GE(letter, 0);
  FolderDatabase* folder = dlg->database().FolderByNo(dlg->hits().GetAt(letter)->flags);
  ASSERT_NE(folder, nullptr);
  // A temporary trigger exists only on the connection that made it. It is therefore created
  // through the folder object the dialog itself uses; from a connection of its own the test could
  // not make the delete fail.
  CatalogueEngine(*folder).executeScript(
      "CREATE TEMP TRIGGER refused BEFORE DELETE ON ItemMST BEGIN SELECT RAISE(ABORT, 'refused'); END;");

  boxes.script({platform::Answer::Ok});
  dlg->hitPane()->SelectOnly(letter);
  dlg->OnHitDelete(true);
  ASSERT_EQ(boxes.texts().size(), 2u);
  EXPECT_EQ(boxes.texts()[0], "文書を削除します。\nよろしいですか？");
  EXPECT_FALSE(boxes.texts()[1].empty());
  // The reason shown must be the folder's last database error in its form for the user, not a
  // general message.
  EXPECT_EQ(boxes.texts()[1], DbMessageForUser(folder->GetDbLastError().message));
  EXPECT_EQ(dlg->hits().GetCount(), 2);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(root + "/S/scanletter.doc")));
}

// A folder at its limit takes no copy, and says so.
TEST_F(HitPrinting, AFullFolderRefusesTheHitsCopy) {
  CSearchDlg::Setup setup;
  setup.desktopRoot = root;
  setup.currentFolder = root;
  // Folder S already has four documents, the three pages and the letter, so pages inside a stack
  // count towards the limit. The dialog is set up by hand because Searched() offers no way to pass
  // a limit.
  setup.folderMax = 4;
  CSearchDlg dlg(setup);
  ASSERT_TRUE(dlg.OpenSearchDatabase());
  dlg.ResetConditions();
  dlg.show();
  Type(dlg, "scan");
  dlg.OnSearch();
  const int letter = dlg.hits().Find(0, 4);
  ASSERT_GE(letter, 0);
  dlg.hitPane()->SelectOnly(letter);
  dlg.hitPane()->OnTileCommand(tilecmd::kDuplicate, letter);
  EXPECT_EQ(dlg.hits().GetCount(), 2);
  // The refusal has to come before the file is copied, or a document unknown to the catalogue
  // would be left in the folder.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(root + "/S/scanletterのコピー.doc")));
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"データの登録は、各フォルダ 4 件までです"}));
}

}  // namespace
