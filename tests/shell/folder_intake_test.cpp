// Documents handed over in bulk: the list import of a sibling recognition
// application (request INI + drop folder) and the migration of the earlier
// product's folders, through the document's own registration, with the
// folder limit, cleaned names, failures that must keep what was handed
// over, and the migration dialog's folder list.

#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "document/fd3_doc.h"
#include "document/image_engine.h"
#include "document/import_file.h"
#include "platform/file_seam.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "shell/file_drop_list_box.h"
#include "document/folder_intake.h"
#include "dialogs/main_window.h"
#include "shell/migration_dlg.h"
#include "dialogs/progress_dialogs.h"
#include "tests/shell/import_fixtures.h"
#include "tests/shell/outside_picture_files.h"
#include "tests/support/recording_import_progress.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::fileExists;
using testsupport::writeFile;

namespace {

constexpr const char* kRenameMessage =
    "ファイル名にブリンデルでは扱えない文字が使われています。\nファイル名を変更します。";

TEST(IntakeNames, RequestFileComesFromTheSwitchWord) {
  struct Case {
    const char* commandLine;
    const char* switchName;
    const char* expected;
  } cases[] = {
      {"brindel /Import req.ini", "/Import", "req.ini"},
      {"brindel /Import \"my req.ini\" /x", "/Import", "my req.ini"},
      {"brindel /Import req.ini /Scanning", "/Import", "req.ini"},
      {"brindel /DU2.Import /tmp/a.ini", "/Import", ""},
      {"brindel /DU2.Import /tmp/a.ini", "/DU2.Import", "/tmp/a.ini"},
      {"brindel /x/Imports/y /Import r.ini", "/Import", "r.ini"},
      {"brindel /Import", "/Import", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RequestFileOfCommandLine(c.commandLine, c.switchName), c.expected) << c.commandLine;
}

TEST(IntakeNames, CleaningReplacesBracketsDropsMarksAndTellsOnce) {
  platform::RecordingUserInteraction boxes;
  bool pending = true;
  std::string name = "a[1]'#.bmp";
  EXPECT_TRUE(CleanImportName(name, pending));
  EXPECT_EQ(name, "a(1).bmp");
  std::string marks = "#''";
  EXPECT_TRUE(CleanImportName(marks, pending));
  EXPECT_EQ(marks, "NonTitle");
  std::string plain = "請求[書].txt";
  CleanImportName(plain, pending);
  EXPECT_EQ(plain, "請求(書).txt");
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{kRenameMessage});
}

TEST(IntakeNames, RecordFileNamesSplitIntoBaseStemAndExtension) {
  struct Case {
    const char* name;
    int result;
    const char* base;
    const char* stem;
    const char* extension;
  } cases[] = {
      {"請求001.TXT", 0, "請求", "請求001", "TXT"},
      {"memo12.txt.wrd", 0, "memo", "memo12", "txt.wrd"},
      {"001.TXT", 0, "", "001", "TXT"},
      {"メモ.TXT", 0, "メモ", "メモ", "TXT"},
      {"scan.BMP", 1, "-", "-", "-"},
      {"a.TXT.BAK", 1, "-", "-", "-"},
  };
  for (const Case& c : cases) {
    std::string base = "-", stem = "-", extension = "-";
    EXPECT_EQ(SplitEarlierName(c.name, base, stem, extension), c.result) << c.name;
    EXPECT_EQ(base, c.base) << c.name;
    EXPECT_EQ(stem, c.stem) << c.name;
    EXPECT_EQ(extension, c.extension) << c.name;
  }
}

class IntakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::ensureProgramFolder());
    open = dir.path() + "/書類";
    drop = dir.path() + "/import";
    QDir().mkpath(QString::fromStdString(open));
    QDir().mkpath(QString::fromStdString(drop));
    SetMainWindow(&window);
    CFD3Doc::SetFatalExitHandler([](int code) { FAIL() << "program would end with " << code; });
  }
  void TearDown() override {
    platform::setFileFaults({});
    doc.CloseFolderDatabase();
  }

  // The open folder and the drop folder made anew, empty.
  void emptyFolders() {
    for (const std::string& folder : {open, drop}) {
      QDir(QString::fromStdString(folder)).removeRecursively();
      QDir().mkpath(QString::fromStdString(folder));
    }
  }

  IntakeRun run(const char* targetName, int limit) {
    ImportSettings settings;
    settings.folderMax = limit;
    doc.SetImportSettings(settings);
    return IntakeRun(doc, progress, open, targetName, "パスが不正です。(MWIO:01)", limit);
  }

  // Stack titles with their page counts, and the number of single items.
  struct Contents {
    std::map<std::string, int> stacks;
    int items = 0;
    int singles = 0;
  };
  Contents contentsOf(const std::string& folder) {
    Contents c;
    int exists = 0;
    if (doc.CheckFolderDatabase(folder, exists) != 0 || !exists || !doc.OpenFolderDatabase(folder)) return c;
    FolderDatabase& db = doc.Database();
    db.GetTotalItemCount(c.items);
    if (db.GetFirstStack() == 0) {
      for (;;) {
        StackInfo stack;
        int end = 0;
        if (db.GetNextStack(stack, end) != 0 || end) break;
        c.stacks[stack.Title] = stack.PageCount;
      }
      db.PostStack();
    }
    int stacked = 0;
    for (const auto& [title, pages] : c.stacks) stacked += pages;
    c.singles = c.items - stacked;
    doc.CloseFolderDatabase();
    return c;
  }

  std::string request(const std::vector<std::vector<std::string>>& objects, const std::string& stackTitle = "綴り") {
    const std::string ini = drop + "/req.ini";
    platform::writeProfileString(ini, "Command", "ImportObjCount", std::to_string(objects.size()));
    int n = 0;
    for (const auto& names : objects) {
      const std::string section = "ImportObj" + std::to_string(++n);
      platform::writeProfileString(ini, section, "ItemCount", std::to_string(names.size()));
      platform::writeProfileString(ini, section, "StackTitle", stackTitle);
      for (std::size_t k = 0; k < names.size(); ++k) {
        const std::string number = std::to_string(k + 1);
        platform::writeProfileString(ini, section, "ItemTitle" + number, platform::stemOf(names[k]));
        platform::writeProfileString(ini, section, "ItemExt" + number, platform::extensionOf(names[k]));
      }
    }
    return ini;
  }

  testsupport::TempDir dir;
  std::string open;
  std::string drop;
  platform::RecordingUserInteraction boxes;
  QMainWindow window;
  CFD3Doc doc;
  ImportProgressDlg progress;
};

TEST_F(IntakeTest, ObjectLargerThanTheFolderLimitSpreadsOverNumberedFolders) {
  std::vector<std::string> names;
  for (int i = 1; i <= 25; ++i) {
    names.push_back("p" + std::to_string(100 + i) + ".txt");
    ASSERT_TRUE(writeFile(drop + "/" + names.back(), "page " + std::to_string(i)));
  }
  const std::string ini = request({names});
  IntakeRun r = run(kListImportFolderName, 10);
  const ListImportOutcome outcome = RunListImport(r, drop, ini);

  EXPECT_TRUE(outcome.complete);
  EXPECT_TRUE(outcome.dropFolderDeleted);
  EXPECT_FALSE(fileExists(drop));
  const std::string first = open + "/KPXからのインポート";
  EXPECT_EQ(r.firstFolder, first);
  EXPECT_EQ(r.registered, 25);
  const int expected[] = {10, 10, 5};
  const std::string folders[] = {first, first + "2", first + "3"};
  for (int i = 0; i < 3; ++i) {
    const Contents c = contentsOf(folders[i]);
    EXPECT_EQ(c.items, expected[i]) << folders[i];
    ASSERT_EQ(c.stacks.size(), 1u) << folders[i];
    EXPECT_EQ(c.stacks.begin()->first, "綴り") << folders[i];
  }
  EXPECT_FALSE(fileExists(first + "4"));
  EXPECT_TRUE(fileExists(folders[2] + "/info.bk"));
}

TEST_F(IntakeTest, NameThatNeedsCleaningIsFoundAndRegisteredUnderTheCleanedTitle) {
  ASSERT_TRUE(writeFile(drop + "/a[1]'.txt", "first"));
  ASSERT_TRUE(writeFile(drop + "/b#.txt", "second"));
  const std::string ini = request({{"a[1]'.txt", "b#.txt"}});
  IntakeRun r = run(kListImportFolderName, 2000);
  const ListImportOutcome outcome = RunListImport(r, drop, ini);

  EXPECT_TRUE(outcome.complete);
  const std::string target = open + "/KPXからのインポート";
  EXPECT_TRUE(fileExists(target + "/a(1).txt"));
  EXPECT_TRUE(fileExists(target + "/b.txt"));
  const std::vector<std::string> texts = boxes.texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), kRenameMessage), 1);
}

// The request is Shift-JIS, whose one wave dash reads as ～ (U+FF5E); the
// file handed over may hold 〜 (U+301C), as names typed on Linux do.
TEST_F(IntakeTest, AFileNamedWithTheOtherWaveDashIsFound) {
  ASSERT_TRUE(writeFile(drop + "/日程〜案.txt", "first"));
  ASSERT_TRUE(writeFile(drop + "/日程～表.txt", "second"));
  const std::string ini = request({{"日程～案.txt", "日程～表.txt"}});
  IntakeRun r = run(kListImportFolderName, 2000);
  const ListImportOutcome outcome = RunListImport(r, drop, ini);

  EXPECT_TRUE(outcome.complete) << (boxes.texts().empty() ? "" : boxes.texts().front());
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(r.registered, 2);
  const std::string target = open + "/KPXからのインポート";
  EXPECT_TRUE(fileExists(target + "/日程～案.txt"));
  EXPECT_TRUE(fileExists(target + "/日程～表.txt"));
  EXPECT_TRUE(outcome.dropFolderDeleted);
}

// An object's pages become one stack whatever its stack title holds: a
// title the catalogue would refuse is made one it takes, never leaving the
// pages as loose items.
TEST_F(IntakeTest, AStackTitleNoStackCouldBearStillMakesTheStack) {
  struct Case {
    const char* what;
    std::string given;
    std::string stored;
    bool told;  // the renaming message
  };
  const Case cases[] = {
      {"empty", "", "NonTitle", false},
      {"brackets and marks", "見積[3]#1'", "見積(3)1", true},
      {"what no Windows name held", "2026/12/13 請求書?*", "2026／12／13 請求書？＊", true},
      {"longer than any title", std::string(230, 'x'), std::string(200, 'x'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emptyFolders();
    boxes.clear();
    ASSERT_TRUE(writeFile(drop + "/p1.txt", "one"));
    ASSERT_TRUE(writeFile(drop + "/p2.txt", "two"));
    const std::string ini = request({{"p1.txt", "p2.txt"}}, c.given);
    IntakeRun r = run(kListImportFolderName, 2000);
    EXPECT_TRUE(RunListImport(r, drop, ini).complete);
    const Contents made = contentsOf(open + "/KPXからのインポート");
    EXPECT_EQ(made.stacks, (std::map<std::string, int>{{c.stored, 2}}));
    EXPECT_EQ(made.singles, 0);
    EXPECT_EQ(boxes.texts(), c.told ? std::vector<std::string>{kRenameMessage} : std::vector<std::string>{});
  }
}

// Requests share the drop folder: a request imported whole takes away its
// own files only, never those of the next request, dropped beside them
// while it ran, which its own import then registers.
TEST_F(IntakeTest, AWholeImportLeavesTheNextRequestsFilesInTheDropFolder) {
  ASSERT_TRUE(writeFile(drop + "/a1.txt", "a1"));
  ASSERT_TRUE(writeFile(drop + "/a2.txt", "a2"));
  const std::string first = request({{"a1.txt", "a2.txt"}}, "最初");
  ASSERT_TRUE(writeFile(drop + "/b1.txt", "b1"));
  ASSERT_TRUE(writeFile(drop + "/b1.txt.ocr", "b1 read"));
  const std::string second = drop + "/next.ini";
  platform::writeProfileString(second, "Command", "ImportObjCount", "1");
  platform::writeProfileString(second, "ImportObj1", "ItemCount", "1");
  platform::writeProfileString(second, "ImportObj1", "ItemTitle1", "b1");
  platform::writeProfileString(second, "ImportObj1", "ItemExt1", "txt");
  platform::writeProfileString(second, "ImportObj1", "ItemAttachedExt1", "ocr");

  IntakeRun r = run(kListImportFolderName, 2000);
  const ListImportOutcome firstDone = RunListImport(r, drop, first);
  EXPECT_TRUE(firstDone.complete);
  EXPECT_FALSE(firstDone.dropFolderDeleted);
  EXPECT_EQ(QDir(QString::fromStdString(drop)).entryList(QDir::Files, QDir::Name),
            (QStringList{"b1.txt", "b1.txt.ocr", "next.ini"}));
  EXPECT_EQ(contentsOf(open + "/KPXからのインポート").stacks, (std::map<std::string, int>{{"最初", 2}}));

  IntakeRun again = run(kListImportFolderName, 2000);
  const ListImportOutcome secondDone = RunListImport(again, drop, second);
  EXPECT_TRUE(secondDone.complete);
  EXPECT_TRUE(secondDone.dropFolderDeleted);
  EXPECT_FALSE(fileExists(drop));
  EXPECT_EQ(contentsOf(open + "/KPXからのインポート2").items, 1);
  EXPECT_TRUE(fileExists(open + "/KPXからのインポート2/b1.txt.ocr"));
  EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text;
}

TEST_F(IntakeTest, FailuresKeepTheDropFolderAndWhatWasRegisteredStays) {
  struct Case {
    const char* name;
    std::function<std::vector<std::vector<std::string>>()> prepare;
    int registered;
  };
  auto files = [this](std::initializer_list<const char*> names) {
    for (const char* name : names) EXPECT_TRUE(writeFile(drop + "/" + name, name));
  };
  const Case cases[] = {
      {"a file of the list is missing",
       [&] {
         files({"x1.txt", "x3.txt"});
         return std::vector<std::vector<std::string>>{{"x1.txt", "x2.txt", "x3.txt"}};
       },
       2},
      {"the copy into the folder fails",
       [&] {
         files({"y1.txt", "y2.txt"});
         platform::setFileFaults([this](const platform::FileOpCall& call) {
           return call.op == platform::FileOp::Copy && call.path.starts_with(drop) ? EIO : 0;
         });
         return std::vector<std::vector<std::string>>{{"y1.txt", "y2.txt"}};
       },
       0},
      {"a name reaches outside the drop folder",
       [&] {
         files({"z1.txt"});
         EXPECT_TRUE(writeFile(dir.path() + "/secret.txt", "outside"));
         return std::vector<std::vector<std::string>>{{"z1.txt", "../secret.txt"}};
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emptyFolders();
    const std::string ini = request(c.prepare());
    IntakeRun r = run(kListImportFolderName, 2000);
    const ListImportOutcome outcome = RunListImport(r, drop, ini);
    platform::setFileFaults({});
    EXPECT_FALSE(outcome.complete);
    EXPECT_FALSE(outcome.dropFolderDeleted);
    EXPECT_TRUE(fileExists(ini));
    EXPECT_EQ(r.registered, c.registered);
    EXPECT_EQ(contentsOf(open + "/KPXからのインポート").items, c.registered);
    EXPECT_FALSE(fileExists(open + "/KPXからのインポート/secret.txt"));
  }
}

// Pictures in shapes that other readers take, handed over in one request
// with a FIFO and a link to a device: each picture becomes a page that
// shows it, the run goes on past what it refuses, and what is no regular
// file is said to be that, not to be in use.
TEST_F(IntakeTest, PicturesOtherReadersTakeArePagesAndWhatIsNoFileIsSaidToBeNone) {
  QImage picture(37, 23, QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    QPainter painter(&picture);
    painter.fillRect(0, 3, 37, 5, QColor(200, 40, 40));
    painter.fillRect(30, 10, 7, 9, Qt::black);
    painter.fillRect(2, 15, 12, 6, QColor(40, 40, 200));
  }
  // The runs of each row carry pixels past its end; the LZW codes start at
  // 12 bits.
  ASSERT_TRUE(outsidepictures::writeRle8(drop + "/overflow.bmp", picture, 40));
  ASSERT_TRUE(writeFile(drop + "/wide.gif", outsidepictures::gifOf(picture, 11)));
  ASSERT_EQ(::mkfifo((drop + "/pipe.txt").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", (drop + "/zero.txt").c_str()), 0);
  ASSERT_TRUE(writeFile(drop + "/last.txt", "last"));
  const std::string ini = request({{"overflow.bmp", "pipe.txt", "wide.gif", "zero.txt", "last.txt"}});
  testsupport::RecordingImportProgress told;
  IntakeRun r(doc, told, open, kListImportFolderName, "パスが不正です。(MWIO:01)", 2000);
  RunListImport(r, drop, ini);

  const std::string caption = std::string("warning [") + platform::kDefaultCaption + "] ";
  const std::string notAFile = "ファイルを開けませんでした。\nこのファイルは通常のファイルではありません。\n";
  EXPECT_EQ(told.said, (std::vector<std::string>{caption + notAFile + drop + "/pipe.txt",
                                                  caption + notAFile + drop + "/zero.txt"}));
  EXPECT_EQ(r.registered, 3);
  const std::string target = open + "/KPXからのインポート";
  ASSERT_TRUE(doc.OpenFolderDatabase(target));
  FolderDatabase& db = doc.Database();
  std::vector<ItemInfo> pictures;
  ASSERT_EQ(db.GetFirstItem(), 0);
  for (;;) {
    ItemInfo item;
    int end = 0;
    if (db.GetSingleItemNextInfo(item, end) != 0 || end) break;
    if (item.IsImage()) pictures.push_back(item);
  }
  db.PostSingleItem();
  ASSERT_EQ(pictures.size(), 2u);
  for (const ItemInfo& item : pictures) {
    SCOPED_TRACE(FileNameOf(item));
    ImageEngine engine;
    ASSERT_EQ(engine.LoadFile(target + "/" + FileNameOf(item), 0, 1, 1), 0);
    const QImage page = engine.heldImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(page.size(), picture.size());
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) wrong += page.pixel(x, y) != picture.pixel(x, y);
    EXPECT_EQ(wrong, 0);
  }
}

// What a run refuses is told through its progress display, in order, and no
// box is shown beside it; that the drop folder was kept is told once the
// display has gone (TellListImportOutcome).
TEST_F(IntakeTest, ARunTellsWhatItRefusesThroughItsProgressDisplay) {
  const std::string caption = std::string("warning [") + platform::kDefaultCaption + "] ";
  struct Case {
    const char* name;
    bool withOpenFolder;
    std::vector<std::string> said;  // each line starts so
  };
  const Case cases[] = {
      {"a name to clean and a name outside the drop folder",
       true,
       {caption + kRenameMessage, caption + "ファイル名が不正です。\n"}},
      {"no folder to register below",
       false,
       {caption + kRenameMessage, caption + "ファイル名が不正です。\n",
        caption + "処理中に予期しないエラーが発生しました。(7)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(QString::fromStdString(open)).removeRecursively();
    QDir().mkpath(QString::fromStdString(open));
    ASSERT_TRUE(writeFile(drop + "/a[1].txt", "a"));
    ASSERT_TRUE(writeFile(dir.path() + "/secret.txt", "outside"));
    const std::string ini = request({{"a[1].txt", "../secret.txt"}});
    testsupport::RecordingImportProgress told;
    IntakeRun r(doc, told, c.withOpenFolder ? open : std::string(), kListImportFolderName,
                "パスが不正です。(MWIO:01)", 2000);
    EXPECT_FALSE(RunListImport(r, drop, ini).complete);
    ASSERT_EQ(told.said.size(), c.said.size()) << ::testing::PrintToString(told.said);
    for (std::size_t i = 0; i < c.said.size(); ++i)
      EXPECT_TRUE(told.said[i].starts_with(c.said[i])) << told.said[i];
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text;
  }
}

// An object without items is where a request ends. The files of the drop
// folder that the request did not register (those it named after the end,
// and those it never named) are filed each as a document in a list-import
// folder of their own, the user is told once where, and the drop folder
// goes: nothing waits unseen in it, and the next start says nothing.
TEST_F(IntakeTest, WhatARequestDoesNotRegisterIsFiledInAFolderOfItsOwnAndToldOnce) {
  const std::string first = open + "/KPXからのインポート";
  const std::string second = first + "2";
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> objects;  // an empty one has ItemCount=0
    bool itemCountMissing;                          // the first object lacks ItemCount
    std::map<std::string, std::string> filed;       // file -> the folder it lies in then
    std::vector<std::string> strays;                // named in the box, in order
    std::string strayFolder;
  };
  const Case cases[] = {
      {"the second object has none", {{"q1.png", "q2.txt"}, {}}, false,
       {{"q1.tif", first}, {"q2.txt", first}}, {}, ""},
      {"the first object lacks ItemCount", {{"q1.png"}, {"q2.txt"}}, true,
       {{"q1.tif", first}, {"q2.txt", first}}, {"q1.png", "q2.txt"}, first},
      {"the only object has none", {{}}, false, {{"q1.tif", first}, {"q2.txt", first}}, {"q1.png", "q2.txt"}, first},
      {"a file beside what the request names", {{"q2.txt"}}, false,
       {{"q2.txt", first}, {"q1.tif", second}}, {"q1.png"}, second},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emptyFolders();
    boxes.clear();
    ASSERT_TRUE(importtest::page(400, 300, Qt::black)
                    .convertToFormat(QImage::Format_Mono)
                    .save(QString::fromStdString(drop + "/q1.png"), "PNG"));
    ASSERT_TRUE(writeFile(drop + "/q2.txt", "two"));
    const std::string ini = request(c.objects);
    if (c.itemCountMissing) platform::writeProfileString(ini, "ImportObj1", "ItemCount", "");
    IntakeRun r = run(kListImportFolderName, 2000);
    const ListImportOutcome outcome = RunListImport(r, drop, ini);

    EXPECT_TRUE(outcome.complete);
    EXPECT_TRUE(outcome.dropFolderDeleted);
    EXPECT_FALSE(fileExists(drop));
    EXPECT_EQ(r.registered, 2);
    EXPECT_EQ(r.firstFolder, first);
    for (const auto& [file, folder] : c.filed) EXPECT_TRUE(fileExists(folder + "/" + file)) << file;
    EXPECT_EQ(contentsOf(first).items + contentsOf(second).items, 2);
    EXPECT_TRUE(contentsOf(first).stacks.empty() || c.strays.empty());  // strays are no stack

    // Told once the progress display has gone, and only then.
    EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
    TellListImportOutcome(outcome, drop);
    std::string names;
    for (const std::string& stray : c.strays) names += "\n" + stray;
    EXPECT_EQ(boxes.texts(), c.strays.empty() ? std::vector<std::string>{}
                                              : std::vector<std::string>{
                                                    "インポートの依頼で登録されなかったファイルがインポート用の"
                                                    "フォルダにあったため、次のフォルダに登録しました。\n" +
                                                    c.strayFolder + "\n" + names});
    boxes.clear();
    EXPECT_TRUE(TidyListImportDropFolder(drop).empty());
    EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
  }
}

// Files dropped while a request is imported belong to a request that may
// follow: they are not taken for the running one's strays.
TEST_F(IntakeTest, FilesDroppedWhileARequestRunsWaitForTheirOwn) {
  struct DroppedMeanwhile : testsupport::RecordingImportProgress {
    std::string drop;
    void ShowFile(const std::string& name, int current, int total) override {
      RecordingImportProgress::ShowFile(name, current, total);
      writeFile(drop + "/later.txt", "later");
    }
  } dropping;
  dropping.drop = drop;
  ASSERT_TRUE(writeFile(drop + "/a1.txt", "a1"));
  const std::string ini = request({{"a1.txt"}});
  IntakeRun r(doc, dropping, open, kListImportFolderName, "パスが不正です。(MWIO:01)", 2000);
  const ListImportOutcome outcome = RunListImport(r, drop, ini);
  EXPECT_TRUE(outcome.complete);
  EXPECT_TRUE(outcome.filedStrays.empty());
  EXPECT_FALSE(outcome.dropFolderDeleted);
  EXPECT_EQ(QDir(QString::fromStdString(drop)).entryList(QDir::Files), QStringList{"later.txt"});
}

// A paper dropped while a request ran, named like one the request filed
// (a1.png beside the a1.txt it registered), is still unregistered when the
// next start comes before its own request: the finished request's folders
// are no record that it was filed, and the start leaves it to be filed.
TEST_F(IntakeTest, APaperLeftByAFinishedRequestIsNotTakenForOneItFiled) {
  struct DroppedMeanwhile : testsupport::RecordingImportProgress {
    std::string drop;
    void ShowFile(const std::string& name, int current, int total) override {
      RecordingImportProgress::ShowFile(name, current, total);
      writeFile(drop + "/a1.png", "a picture of its own");
    }
  } dropping;
  dropping.drop = drop;
  ASSERT_TRUE(writeFile(drop + "/a1.txt", "a1"));
  const std::string ini = request({{"a1.txt"}});
  IntakeRun r(doc, dropping, open, kListImportFolderName, "パスが不正です。(MWIO:01)", 2000);
  ASSERT_TRUE(RunListImport(r, drop, ini).complete);

  EXPECT_EQ(TidyListImportDropFolder(drop).papers, std::vector<std::string>{"a1.png"});
  EXPECT_TRUE(fileExists(drop + "/a1.png"));
}

// A run that could not register everything keeps the drop folder; at the
// next start the files that were registered, a picture stored converted
// and its attached text under the converted name included, go as
// registered: only the one refused is left, and the start says nothing.
TEST_F(IntakeTest, AHandedPictureStoredConvertedCountsAsRegisteredAtTheNextStart) {
  ASSERT_TRUE(importtest::page(400, 300, Qt::black)
                  .convertToFormat(QImage::Format_Mono)
                  .save(QString::fromStdString(drop + "/q1.png"), "PNG"));
  ASSERT_TRUE(writeFile(drop + "/q1.png.txt", "read"));
  ASSERT_TRUE(writeFile(drop + "/info.mdb", "no paper"));
  const std::string ini = request({{"q1.png", "info.mdb"}});
  platform::writeProfileString(ini, "ImportObj1", "ItemAttachedExt1", "txt");
  IntakeRun r = run(kListImportFolderName, 2000);
  EXPECT_FALSE(RunListImport(r, drop, ini).complete);
  EXPECT_EQ(r.registered, 1);
  EXPECT_TRUE(fileExists(open + "/KPXからのインポート/q1.tif"));
  EXPECT_TRUE(fileExists(open + "/KPXからのインポート/q1.tif.txt"));

  boxes.clear();
  EXPECT_EQ(TidyListImportDropFolder(drop).papers, std::vector<std::string>{"info.mdb"});
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
  EXPECT_EQ(QDir(QString::fromStdString(drop)).entryList(QDir::Files),
            (QStringList{QStringLiteral("info.mdb"), QString::fromStdString(platform::fileNameOf(ini))}));
}

// A handed file of several pages becomes a stack of its pages, titled
// "<title>の<n>頁目" (the stack of a second such title numbered "その2"):
// a file beside them that was refused keeps the drop folder however many
// pages the stacks took, and at the next start only it is left.
TEST_F(IntakeTest, AHandedFileOfSeveralPagesCountsAsRegisteredAtTheNextStart) {
  ASSERT_TRUE(importtest::writeG4Tiff(drop + "/scan.tif", 3, 400, 300));
  ASSERT_TRUE(importtest::writeG4Tiff(drop + "/scan.tiff", 2, 400, 300));
  ASSERT_TRUE(writeFile(drop + "/info.mdb", "no paper"));
  ASSERT_TRUE(writeFile(drop + "/memo.txt", "memo"));
  const std::string ini = request({{"scan.tif", "scan.tiff", "info.mdb", "memo.txt"}});
  IntakeRun r = run(kListImportFolderName, 2000);
  EXPECT_FALSE(RunListImport(r, drop, ini).complete);
  EXPECT_TRUE(fileExists(drop + "/info.mdb"));
  const Contents made = contentsOf(open + "/KPXからのインポート");
  EXPECT_EQ(made.stacks, (std::map<std::string, int>{{"scan", 3}, {"scanその2", 2}}));
  EXPECT_EQ(made.singles, 1);

  boxes.clear();
  EXPECT_EQ(TidyListImportDropFolder(drop).papers, std::vector<std::string>{"info.mdb"});
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
}

// The text handed with a file of several pages has no one document to go
// with: it is not lost with the drop folder, which the run keeps; the next
// start files it as a document of its own in a list-import folder of its
// own, says where once, and leaves the drop folder empty and gone.
TEST_F(IntakeTest, TheTextOfAFileOfSeveralPagesIsKeptInTheDropFolder) {
  ASSERT_TRUE(importtest::writeG4Tiff(drop + "/scan.tif", 2, 400, 300));
  ASSERT_TRUE(writeFile(drop + "/scan.tif.txt", "read"));
  ASSERT_TRUE(writeFile(drop + "/memo.txt", "memo"));
  const std::string ini = request({{"scan.tif", "memo.txt"}});
  platform::writeProfileString(ini, "ImportObj1", "ItemAttachedExt1", "txt");
  IntakeRun r = run(kListImportFolderName, 2000);
  EXPECT_FALSE(RunListImport(r, drop, ini).complete);
  EXPECT_TRUE(fileExists(drop + "/scan.tif.txt"));
  EXPECT_EQ(contentsOf(open + "/KPXからのインポート").stacks, (std::map<std::string, int>{{"scan", 2}}));

  boxes.clear();
  const DropFolderLeftovers leftovers = TidyListImportDropFolder(drop);
  EXPECT_EQ(leftovers.papers, std::vector<std::string>{"scan.tif.txt"});
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
  IntakeRun next = run(kListImportFolderName, 2000);
  const ListImportOutcome outcome = FileListImportLeftovers(next, drop, leftovers);
  EXPECT_TRUE(outcome.complete);
  EXPECT_FALSE(fileExists(drop));
  const std::string filed = open + "/KPXからのインポート2";
  EXPECT_EQ(testsupport::readFile(filed + "/scan.tif.txt"), "read");
  EXPECT_EQ(contentsOf(filed).singles, 1);
  TellListImportOutcome(outcome, drop);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"前回のリスト インポートで渡されたまま登録されていなかったファイルを、"
                                                    "次のフォルダに登録しました。\n" + filed + "\n\nscan.tif.txt"});
  boxes.clear();
  EXPECT_TRUE(TidyListImportDropFolder(drop).empty());
  EXPECT_TRUE(boxes.shown().empty());
}

// What folders inside the drop folder hold only the filing of leftovers
// registers. One it registered before a kill cut it short of deleting the
// paper is deleted at the next start, not filed twice; and a row of the
// request's, whose paper the start before deleted, claims no paper of the
// same name inside.
TEST_F(IntakeTest, APaperInAFolderInsideFiledBeforeAKillIsFiledOnce) {
  ASSERT_TRUE(writeFile(drop + "/a.txt", "the request's"));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(drop + "/sub")));
  ASSERT_TRUE(writeFile(drop + "/sub/a.txt", "another a"));
  ASSERT_TRUE(writeFile(drop + "/sub/b.txt", "b"));
  ASSERT_TRUE(writeFile(dir.path() + "/x.txt", "outside"));
  // The name outside keeps the request's record and the paper it registered.
  const std::string ini = request({{"a.txt", "../x.txt"}});
  IntakeRun r = run(kListImportFolderName, 2000);
  ASSERT_FALSE(RunListImport(r, drop, ini).complete);
  const std::string first = open + "/KPXからのインポート";
  const std::string second = first + "2";
  ASSERT_EQ(contentsOf(first).items, 1);

  const std::vector<std::string> inside{"sub/a.txt", "sub/b.txt"};
  EXPECT_EQ(TidyListImportDropFolder(drop).papers, inside);
  EXPECT_FALSE(fileExists(drop + "/a.txt"));
  // Killed before the filing began: the next start finds the same.
  const DropFolderLeftovers leftovers = TidyListImportDropFolder(drop);
  ASSERT_EQ(leftovers.papers, inside);
  EXPECT_EQ(testsupport::readFile(drop + "/sub/a.txt"), "another a");
  // Killed once the filing had registered both, before any deletion.
  platform::setFileFaults([this](const platform::FileOpCall& call) {
    return call.op == platform::FileOp::Unlink && call.path.starts_with(drop) ? EIO : 0;
  });
  IntakeRun filing = run(kListImportFolderName, 2000);
  FileListImportLeftovers(filing, drop, leftovers);
  platform::setFileFaults({});
  ASSERT_EQ(contentsOf(second).items, 2);
  ASSERT_TRUE(fileExists(drop + "/sub/b.txt"));

  const DropFolderLeftovers next = TidyListImportDropFolder(drop);
  EXPECT_EQ(next.papers, std::vector<std::string>{});
  if (!next.empty()) {
    IntakeRun again = run(kListImportFolderName, 2000);
    FileListImportLeftovers(again, drop, next);
  }
  EXPECT_FALSE(fileExists(drop));
  EXPECT_EQ(contentsOf(second).items, 2);
  EXPECT_FALSE(fileExists(first + "3"));
}

// A paper the import refuses stays in the drop folder for the start after,
// which tries again and tells the user again; neither the request nor any
// start leaves a folder behind for it.
TEST_F(IntakeTest, APaperTheImportRefusesLeavesNoFolderAtAnyStart) {
  ASSERT_TRUE(writeFile(drop + "/info.mdb", "no paper"));
  const std::string kept =
      "インポートできなかったファイルがあります。\nインポート用のフォルダはそのまま残しました。\n" + drop;
  auto nothingMade = [this] {
    return QDir(QString::fromStdString(open))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
        .join(QLatin1Char(' '))
        .toStdString();
  };
  const std::string ini = request({{"info.mdb"}});
  testsupport::RecordingImportProgress told;
  IntakeRun r(doc, told, open, kListImportFolderName, "パスが不正です。(MWIO:01)", 2000);
  EXPECT_FALSE(RunListImport(r, drop, ini).complete);
  EXPECT_EQ(nothingMade(), "");
  EXPECT_EQ(r.firstFolder, "");

  for (const int start : {1, 2}) {
    SCOPED_TRACE("start " + std::to_string(start));
    boxes.clear();
    const DropFolderLeftovers leftovers = TidyListImportDropFolder(drop);
    ASSERT_EQ(leftovers.papers, std::vector<std::string>{"info.mdb"});
    testsupport::RecordingImportProgress refused;
    IntakeRun filing(doc, refused, open, kListImportFolderName, "パスが不正です。(MWIO:01)", 2000);
    const ListImportOutcome outcome = FileListImportLeftovers(filing, drop, leftovers);
    EXPECT_FALSE(outcome.complete);
    EXPECT_EQ(nothingMade(), "");
    EXPECT_EQ(filing.firstFolder, "");
    EXPECT_EQ(testsupport::readFile(drop + "/info.mdb"), "no paper");
    ASSERT_EQ(refused.said.size(), 1u) << ::testing::PrintToString(refused.said);
    EXPECT_NE(refused.said[0].find(drop + "/info.mdb"), std::string::npos) << refused.said[0];
    TellListImportOutcome(outcome, drop);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{kept});
  }
}

// The folder made for a request whose paper was refused went again, and
// the next request made one of the same name, recorded a second time. Its
// rows still stand for one paper each: a paper inside named like one it
// registered is not taken for registered.
TEST_F(IntakeTest, AFolderNameRecordedTwiceClaimsEachPaperOnce) {
  ASSERT_TRUE(writeFile(drop + "/info.mdb", "no paper"));
  IntakeRun r = run(kListImportFolderName, 2000);
  ASSERT_FALSE(RunListImport(r, drop, request({{"info.mdb"}})).complete);
  ASSERT_TRUE(writeFile(drop + "/a.txt", "a"));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(drop + "/sub")));
  ASSERT_TRUE(writeFile(drop + "/sub/a.txt", "another a"));
  ASSERT_TRUE(writeFile(dir.path() + "/x.txt", "outside"));
  const std::string next = drop + "/next.ini";
  platform::writeProfileString(next, "Command", "ImportObjCount", "1");
  platform::writeProfileString(next, "ImportObj1", "ItemCount", "2");
  platform::writeProfileString(next, "ImportObj1", "ItemTitle1", "a");
  platform::writeProfileString(next, "ImportObj1", "ItemExt1", "txt");
  platform::writeProfileString(next, "ImportObj1", "ItemTitle2", "../x");
  platform::writeProfileString(next, "ImportObj1", "ItemExt2", "txt");
  IntakeRun again = run(kListImportFolderName, 2000);
  ASSERT_FALSE(RunListImport(again, drop, next).complete);
  ASSERT_EQ(again.firstFolder, open + "/KPXからのインポート");

  EXPECT_EQ(TidyListImportDropFolder(drop).papers, (std::vector<std::string>{"info.mdb", "sub/a.txt"}));
  EXPECT_EQ(testsupport::readFile(drop + "/sub/a.txt"), "another a");
}

// A run may carry two requests in turn: the second is judged by what it
// registers alone, into a folder of its own that the run then shows.
TEST_F(IntakeTest, ASecondRequestOfOneRunIsJudgedByItsOwnPapers) {
  ASSERT_TRUE(writeFile(drop + "/a.txt", "a"));
  ASSERT_TRUE(writeFile(dir.path() + "/x.txt", "outside"));
  IntakeRun r = run(kListImportFolderName, 2000);
  ASSERT_FALSE(RunListImport(r, drop, request({{"a.txt", "../x.txt"}})).complete);
  ASSERT_TRUE(writeFile(drop + "/b.txt", "b"));
  const std::string next = drop + "/next.ini";
  platform::writeProfileString(next, "Command", "ImportObjCount", "1");
  platform::writeProfileString(next, "ImportObj1", "ItemCount", "1");
  platform::writeProfileString(next, "ImportObj1", "ItemTitle1", "b");
  platform::writeProfileString(next, "ImportObj1", "ItemExt1", "txt");
  const ListImportOutcome outcome = RunListImport(r, drop, next);
  EXPECT_TRUE(outcome.complete);
  EXPECT_EQ(r.firstFolder, open + "/KPXからのインポート2");
  EXPECT_EQ(contentsOf(open + "/KPXからのインポート2").items, 1);
  EXPECT_EQ(QDir(QString::fromStdString(drop)).entryList(QDir::Files, QDir::Name).join(QLatin1Char(' ')).toStdString(),
            "a.txt req.ini");
}

TEST_F(IntakeTest, WithoutAFolderToRegisterBelowNothingIsMadeAndTheDropStays) {
  ASSERT_TRUE(writeFile(drop + "/m.txt", "m"));
  const std::string ini = request({{"m.txt"}});
  IntakeRun r = run(kListImportFolderName, 2000);
  r.openFolder.clear();
  const ListImportOutcome outcome = RunListImport(r, drop, ini);
  EXPECT_FALSE(outcome.complete);
  EXPECT_TRUE(fileExists(drop + "/m.txt"));
  EXPECT_FALSE(QDir(QStringLiteral("KPXからのインポート")).exists());
}

TEST_F(IntakeTest, MissingRequestIsReported) {
  EXPECT_FALSE(CheckListImportRequest(drop + "/none.ini"));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"インポート情報がありません。"});
}

TEST_F(IntakeTest, EarlierFolderBecomesStacksByBaseAndItemsInTheMigrationFolder) {
  const std::string earlier = dir.path() + "/旧データ";
  const std::string unmarked = dir.path() + "/印なし";
  QDir().mkpath(QString::fromStdString(earlier));
  QDir().mkpath(QString::fromStdString(unmarked));
  for (const char* name : {"info.idd", "info.sig"}) ASSERT_TRUE(writeFile(earlier + "/" + name, ""));
  ASSERT_TRUE(writeFile(unmarked + "/info.idd", ""));
  for (const char* name : {"請求001.TXT", "請求002.TXT", "メモ.TXT", "写真.BMP"})
    ASSERT_TRUE(writeFile(earlier + "/" + name, name));

  const std::string ini = dir.path() + "/du2.ini";
  platform::writeProfileString(ini, "OCRFD", "RegFolder", earlier + ";");
  platform::writeProfileString(ini, "OCRFD", "FolderList", ";" + unmarked);
  platform::writeProfileString(ini, "OCRFD", "SubFolders", dir.path() + "/ない");
  const std::vector<std::string> candidates = ReadMigrationCandidates(ini);
  EXPECT_EQ(candidates, (std::vector<std::string>{earlier, unmarked, dir.path() + "/ない"}));
  const std::vector<std::string> kept = KeepEarlierProductFolders(candidates);
  EXPECT_EQ(kept, std::vector<std::string>{earlier});
  EXPECT_EQ(boxes.texts().size(), 1u);  // the missing folder is named, the unmarked one passed over

  IntakeRun r = run(kMigrationFolderName, 2000);
  EXPECT_EQ(RunEarlierMigration(r, kept), intake::kDone);
  const Contents c = contentsOf(open + "/DU2からのデータ移行");
  EXPECT_EQ(c.items, 3);
  EXPECT_EQ(c.stacks, (std::map<std::string, int>{{"請求", 2}}));
  EXPECT_EQ(c.singles, 1);
  // The earlier product's files stay as they were.
  for (const char* name : {"請求001.TXT", "請求002.TXT", "メモ.TXT", "写真.BMP", "info.idd", "info.sig"})
    EXPECT_TRUE(fileExists(earlier + "/" + name)) << name;
  EXPECT_TRUE(fileExists(open + "/DU2からのデータ移行/info.bk"));
}

TEST_F(IntakeTest, TakenTargetNameIsNumbered) {
  QDir().mkpath(QString::fromStdString(open + "/DU2からのデータ移行"));
  std::string path = open + "/DU2からのデータ移行";
  EXPECT_EQ(CreateImportFolder(path), 0);
  EXPECT_EQ(path, open + "/DU2からのデータ移行2");
  EXPECT_TRUE(QDir(QString::fromStdString(path)).exists());
}

TEST(MigrationDialog, ListsEachFolderOnceAndNeedsOneForOk) {
  testsupport::TempDir dir;
  const std::string folder = dir.path() + "/Data";
  QDir().mkpath(QString::fromStdString(folder));
  ASSERT_TRUE(writeFile(folder + "/a.TXT", "x"));
  MigrationDlg dialog;
  dialog.SetFolders({folder + "/", dir.path() + "/DATA"});
  EXPECT_EQ(dialog.List()->count(), 1);  // a trailing slash and ASCII case make no second folder

  dialog.List()->DropUrls({QUrl::fromLocalFile(QString::fromStdString(folder)),
                           QUrl::fromLocalFile(QString::fromStdString(folder + "/a.TXT")),
                           QUrl::fromLocalFile(QString::fromStdString(dir.path() + "/missing"))});
  EXPECT_EQ(dialog.List()->count(), 1);
  dialog.AddFolder(dir.path());
  EXPECT_EQ(dialog.List()->count(), 2);
  EXPECT_TRUE(dialog.OkButton()->isEnabled());

  dialog.List()->setCurrentRow(1);
  dialog.OnDelete();
  dialog.List()->setCurrentRow(0);
  dialog.OnDelete();
  EXPECT_EQ(dialog.List()->count(), 0);
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  EXPECT_FALSE(dialog.DeleteButton()->isEnabled());

  dialog.SetFolderChooser([&](QWidget*, const QString&) { return QString::fromStdString(folder); });
  dialog.OnBrowse();
  dialog.accept();
  EXPECT_EQ(dialog.GetFolders(), std::vector<std::string>{folder});
}

}  // namespace
