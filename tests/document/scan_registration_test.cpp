#include "document/scan_registration.h"

#include "catalogue/folder_database.h"
#include "document/fd3_doc.h"
#include "document/kankyo_settings.h"
#include "platform/clock.h"
#include "platform/file_seam.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/document/scan_fixture.h"
#include "tests/support/recording_job_delegate.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

TEST(ScanTitle, FollowsTheNamingSettings) {
  struct Case {
    const char* base;
    int date, time;
    QTime at;
    const char* title;
  } cases[] = {
      {"", 1, 2, QTime(15, 7), "2004年5月3日／午後3時7分"},
      {"見積", 2, 1, QTime(15, 7), "見積／5月3日／15時7分"},
      {"", 1, 2, QTime(12, 5), "2004年5月3日／午後0時5分"},
      {"", 1, 2, QTime(0, 0), "2004年5月3日／午前0時0分"},
      {"", 0, 2, QTime(9, 30), "午前9時30分"},  // no separator before the first part
      {"見積", 0, 0, QTime(9, 30), "見積"},
      {"", 0, 0, QTime(9, 30), "スキャン"},  // nothing at all: the fallback
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(MakeScanTitle({QString::fromUtf8(c.base), c.date, c.time}, QDateTime(ScannedPagesFixture::scanMoment().date(), c.at)),
              QString::fromUtf8(c.title));
  }
}

// Pages registered from a scan folder of the test's own.
class ScanRegistrationTest : public ScannedPagesFixture {
 protected:
  void SetUp() override {
    ScannedPagesFixture::SetUp();
    scanFolder = env.path("scan");
    keepRoot = env.path("scankeep");
  }
  ScanRegistrationResult registerPages() { return ImportScannedPages(doc, settings, scanFolder, keepRoot); }

  std::string keepRoot;
};

TEST_F(ScanRegistrationTest, PagesBecomeOneStackInNumberOrderAndGapsLoseNothing) {
  for (const char* name : {"1.BMP", "2.bmp", "4.bmp", "10.bmp"}) page(name);
  page("notes.bmp");  // not a page file
  const auto result = registerPages();
  EXPECT_EQ(result.pages, 4);
  ASSERT_TRUE(result.registered);
  ASSERT_EQ(result.entry.Kind, EntryRef::kStack);
  EXPECT_EQ(cataloguetest::stackTitle(doc.Database(), result.entry.No), "2004年5月3日／午後3時7分");
  EXPECT_EQ(cataloguetest::itemTitles(doc.Database()),
            (std::vector<std::string>{"2004年5月3日／午後3時7分の1頁目", "2004年5月3日／午後3時7分の2頁目",
                                      "2004年5月3日／午後3時7分の3頁目", "2004年5月3日／午後3時7分の4頁目"}));
  EXPECT_FALSE(QDir(QString::fromStdString(scanFolder)).exists());
  EXPECT_TRUE(result.keptFolder.empty());
  EXPECT_TRUE(boxes.shown().empty());

  // The same minute again: the stack title is taken.
  page("1.bmp");
  page("2.bmp");
  const auto again = registerPages();
  ASSERT_EQ(again.entry.Kind, EntryRef::kStack);
  EXPECT_EQ(cataloguetest::stackTitle(doc.Database(), again.entry.No), "2004年5月3日／午後3時7分その2");
}

TEST_F(ScanRegistrationTest, OnePageIsASingleItemAndNoPageRegistersNothing) {
  settings.KankyoScanNameDate = 0;
  settings.KankyoScanNameTime = 0;
  page("1.bmp");
  const auto one = registerPages();
  ASSERT_TRUE(one.registered);
  EXPECT_EQ(one.entry.Kind, EntryRef::kItem);
  EXPECT_EQ(cataloguetest::itemTitles(doc.Database()), std::vector<std::string>{"スキャン"});

  QDir().mkpath(QString::fromStdString(scanFolder));
  const auto none = registerPages();
  EXPECT_EQ(none.pages, 0);
  EXPECT_FALSE(none.registered);
  EXPECT_FALSE(QDir(QString::fromStdString(scanFolder)).exists());
}

TEST_F(ScanRegistrationTest, CorrectionsAreAppliedToEachPage) {
  settings.KankyoScanSpin = 1;
  settings.KankyoScanSpinR = 1;  // a quarter turn
  page("1.bmp", 200);
  page("2.bmp", 200);
  ASSERT_TRUE(registerPages().registered);
  const QStringList files = QDir(QString::fromStdString(folder)).entryList({"*の1頁目*"}, QDir::Files);
  ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
  const QImage stored(QDir(QString::fromStdString(folder)).filePath(files[0]));
  EXPECT_EQ(stored.size(), QSize(30, 40));  // 40 x 30 turned
}

TEST_F(ScanRegistrationTest, PagesThatCannotBeRegisteredAreKeptAndTheUserIsTold) {
  for (const char* name : {"1.bmp", "2.bmp", "3.bmp"}) page(name);
  settings.KankyoShowFolderMax2000 = 1;  // the folder is full after page 1
  const auto result = registerPages();
  // Page 1 is in the folder; pages 2 and 3 wait in a folder of their own.
  EXPECT_EQ(cataloguetest::itemTitles(doc.Database()).size(), 1u);
  ASSERT_FALSE(result.keptFolder.empty());
  EXPECT_EQ(QDir(QString::fromStdString(result.keptFolder)).entryList(QDir::Files),
            (QStringList{"2.bmp", "3.bmp"}));
  ASSERT_FALSE(boxes.shown().empty());
  EXPECT_NE(boxes.shown().back().text.find(result.keptFolder), std::string::npos);

  // No open folder: every page is kept.
  doc.CloseFolderDatabase();
  doc.LoadFolder({}, 1);
  page("1.bmp");
  const auto homeless = registerPages();
  EXPECT_FALSE(homeless.registered);
  EXPECT_NE(homeless.keptFolder, result.keptFolder);
  EXPECT_EQ(QDir(QString::fromStdString(homeless.keptFolder)).entryList(QDir::Files), QStringList{"1.bmp"});
}

// A page the registration refuses is told of, kept beside the pages that
// could not be registered, and never deleted with the scan folder; the
// pages it takes become the entry as usual.
TEST_F(ScanRegistrationTest, PagesTheRegistrationRefusesAreKept) {
  struct Case {
    const char* what;
    std::string base;
    int pages;
    std::vector<std::string> registered;  // item titles in page order
    QStringList kept;
    const char* refusal;  // how the refusal begins
  };
  // 193 bytes and "の9頁目" make the longest title; "の10頁目" is a byte more.
  const std::string longBase(193, 'a');
  const Case cases[] = {
      {"a character no title may hold", "見積#3", 2, {}, {"1.bmp", "2.bmp"}, "文書名に  "},
      {"the tenth page's title one byte too long", longBase, 10,
       {longBase + "の1頁目", longBase + "の2頁目", longBase + "の3頁目", longBase + "の4頁目", longBase + "の5頁目",
        longBase + "の6頁目", longBase + "の7頁目", longBase + "の8頁目", longBase + "の9頁目"},
       {"10.bmp"}, "ファイル名が長すぎます。"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string caseFolder = env.path("case" + std::to_string(++n));
    QDir().mkpath(QString::fromStdString(caseFolder));
    doc.LoadFolder(caseFolder + "/", 0);
    boxes.clear();
    settings.KankyoScanNameBase = QString::fromStdString(c.base);
    settings.KankyoScanNameDate = 0;
    settings.KankyoScanNameTime = 0;
    for (int i = 1; i <= c.pages; ++i) page(std::to_string(i) + ".bmp");
    const auto result = registerPages();
    EXPECT_EQ(result.registered, !c.registered.empty());
    EXPECT_EQ(cataloguetest::itemTitles(doc.Database()), c.registered);
    if (!c.registered.empty()) {
      EXPECT_EQ(result.entry.Kind, EntryRef::kStack);
    }
    ASSERT_FALSE(result.keptFolder.empty());
    EXPECT_NE(result.keptFolder, scanFolder);
    EXPECT_EQ(QDir(QString::fromStdString(result.keptFolder)).entryList(QDir::Files, QDir::Name), c.kept);
    EXPECT_FALSE(QDir(QString::fromStdString(scanFolder)).exists());
    // Each refused page is told, then where they all wait.
    ASSERT_EQ(boxes.shown().size(), static_cast<std::size_t>(c.kept.size()) + 1);
    for (int i = 0; i < c.kept.size(); ++i)
      EXPECT_TRUE(boxes.shown()[static_cast<std::size_t>(i)].text.starts_with(c.refusal)) << boxes.shown()[0].text;
    EXPECT_NE(boxes.shown().back().text.find(result.keptFolder), std::string::npos) << boxes.shown().back().text;
  }
}

// A page that cannot be moved out of the scan folder stays there with the
// folder, the pages moved with it come back, and the user is sent to it;
// the page registered leaves it.
TEST_F(ScanRegistrationTest, APageThatCannotBeMovedStaysInTheScanFolder) {
  for (const char* name : {"1.bmp", "2.bmp", "3.bmp"}) page(name);
  settings.KankyoShowFolderMax2000 = 1;  // pages 2 and 3 are to be kept
  const std::string third = scanFolder + "/3.bmp";
  platform::ScopedFileFaults refuse([&](const platform::FileOpCall& call) {
    return call.op == platform::FileOp::Rename && call.path == third ? EXDEV : 0;
  });
  const auto result = registerPages();
  EXPECT_EQ(result.keptFolder, scanFolder);
  EXPECT_EQ(QDir(QString::fromStdString(scanFolder)).entryList(QDir::Files), (QStringList{"2.bmp", "3.bmp"}));
  EXPECT_TRUE(QDir(QString::fromStdString(keepRoot)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  ASSERT_FALSE(boxes.shown().empty());
  EXPECT_NE(boxes.shown().back().text.find(scanFolder), std::string::npos);
}


// The registration tells of the pages it keeps through the display's
// delegate, after the document has asked through its own about the folder's
// catalogue; no box is shown beside them. Clearing the scan folder tells
// through the delegate it is given.
TEST_F(ScanRegistrationTest, KeptPagesAreToldThroughTheDelegateAfterTheDocumentsQuestion) {
  for (const char* name : {"1.bmp", "2.bmp"}) page(name);
  ASSERT_TRUE(testsupport::writeFile(platform::joinPath(folder, "info.mdb"), "damaged bytes"));
  testsupport::RecordingJobDelegate documentSaid, scanSaid;
  documentSaid.answers = {platform::Answer::No};
  doc.SetJobDelegate(&documentSaid);
  ScanRegistrationDisplay display;
  display.delegate = &scanSaid;
  const auto result = ImportScannedPages(doc, settings, scanFolder, keepRoot, display);
  EXPECT_FALSE(result.registered);
  ASSERT_FALSE(result.keptFolder.empty());
  ASSERT_EQ(documentSaid.said.size(), 2u);
  EXPECT_TRUE(documentSaid.said[0].starts_with("error [ブリンデル] DAO エラー コード")) << documentSaid.said[0];
  EXPECT_EQ(documentSaid.said[1], "? question [ブリンデル] データベースが壊れています。\nバックアップを使用しますか？");
  EXPECT_EQ(scanSaid.said, std::vector<std::string>{"warning [スキャン] スキャンした 2 ページを登録できませんでした。\n"
                                                    "画像は次のフォルダに残してあります:\n" + result.keptFolder});
  EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text;

  // Pages left waiting in the scan folder are moved out before a new scan.
  page("1.bmp");
  testsupport::RecordingJobDelegate clearSaid;
  ASSERT_TRUE(ClearScanFolder(scanFolder, keepRoot, clearSaid));
  ASSERT_EQ(clearSaid.said.size(), 1u);
  EXPECT_TRUE(clearSaid.said[0].starts_with("warning [スキャン] スキャンした 1 ページを登録できませんでした。"))
      << clearSaid.said[0];
  EXPECT_TRUE(boxes.shown().empty());
  doc.SetJobDelegate(nullptr);
}


// A new catalogue that cannot be made is told in its own words, not in the
// last words of some other catalogue (or not at all), before the pages are
// kept.
TEST_F(ScanRegistrationTest, ACatalogueThatCannotBeMadeIsToldInItsOwnWords) {
  page("1.bmp");
  testsupport::RecordingJobDelegate documentSaid, scanSaid;
  doc.SetJobDelegate(&documentSaid);
  ScanRegistrationDisplay display;
  display.delegate = &scanSaid;
  ScanRegistrationResult result;
  {
    platform::ScopedFileFaults refuse(
        [](const platform::FileOpCall& call) { return call.op == platform::FileOp::Copy ? EIO : 0; });
    result = ImportScannedPages(doc, settings, scanFolder, keepRoot, display);
  }
  EXPECT_FALSE(result.registered);
  ASSERT_FALSE(scanSaid.said.empty());
  EXPECT_EQ(scanSaid.said.front(), "warning [ブリンデル] コピーに失敗");
  EXPECT_TRUE(scanSaid.said.back().starts_with("warning [スキャン] スキャンした 1 ページを登録できませんでした。"))
      << scanSaid.said.back();
  EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text;
  doc.SetJobDelegate(nullptr);
}

}  // namespace
