// A process killed before any change it makes to a file, whichever part of
// the program makes it, leaves nothing half done: the next open of the
// folder by the document's own road puts every document file and its row
// together again, leaves no temporary file behind, and the same command
// tried again ends as an uninterrupted one would.
//
// The child (document_crash_child) runs with the kill-step shim preloaded,
// which counts every change to a file through the C library and kills the
// child before the n-th; a first run lists the changes, then each round
// restores the starting files and kills before one of them.

#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "catalogue/sqlite_database.h"
#include "document/fd3_doc.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/program_folder.h"
#include "platform/trash.h"
#include "platform/user_interaction.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/shell/import_fixtures.h"
#include "document/folder_intake.h"
#include "tests/support/child_process.h"
#include "tests/support/recording_import_progress.h"
#include "tests/support/test_env.h"

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using cataloguetest::CatalogueRows;
using cataloguetest::ItemRow;

// Writes kept as kill points; every other change always is one. A write
// only adds bytes to a file whose creation and renames are kill points of
// their own, so a quick run (BRINDEL_KILL_STEP_WRITES=n, as test.sh sets
// under CI) may keep fewer of them.
std::size_t writesKept() {
  const QByteArray kept = qgetenv("BRINDEL_KILL_STEP_WRITES");
  bool ok = false;
  const int n = kept.toInt(&ok);
  return ok && n > 0 ? static_cast<std::size_t>(n) : 60;
}

using KilledRun = testsupport::ProgramRun;

KilledRun runUnderShim(const QStringList& arguments) {
  return testsupport::runProgram(QStringLiteral(DOCUMENT_CRASH_CHILD), arguments, QStringLiteral(KILL_STEP_SHIM));
}

// Every change that is not a write, and writes spread evenly.
std::vector<long> everyStep(const std::string& kinds) {
  std::vector<long> writes, points;
  long n = 0;
  for (const char kind : kinds) {
    if (kind == '\n') continue;
    ++n;
    (kind == 'w' ? writes : points).push_back(n);
  }
  const std::size_t stride = std::max<std::size_t>(1, writes.size() / writesKept());
  for (std::size_t i = 0; i < writes.size(); i += stride) points.push_back(writes[i]);
  std::sort(points.begin(), points.end());
  return points;
}

void copyFolder(const std::string& from, const std::string& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

// Opens the folder as the program does after a start; false (with the
// box it showed) when the open failed or said anything but that a
// compaction cut short was undone from the backup.
::testing::AssertionResult openByTheDocument(const std::string& folder) {
  platform::RecordingUserInteraction answers;
  CFD3Doc doc;
  doc.LoadFolder(folder + "/", 0);
  for (const std::string& text : answers.texts())
    if (text.find("バックアップからデータベースを元に戻しました") == std::string::npos)
      return ::testing::AssertionFailure() << "the open said: " << text;
  if (!doc.Database().IsOpen()) return ::testing::AssertionFailure() << "the folder did not open";
  if (auto sound = cataloguetest::catalogueInvariantsHold(doc.Database()); !sound) return sound;
  return ::testing::AssertionSuccess();
}

struct Row {
  int itemNo;
  std::string file;  // ItemTitle: the document file's name
  std::string textExt;
  int stackNo;
};

std::vector<Row> rowsOf(const std::string& folder) {
  std::vector<Row> rows;
  SqliteDatabase db;
  db.openShared(FolderDatabase::CataloguePath(folder));
  Statement items(db, "SELECT ItemNo, ItemTitle, IFNULL(TextExt, ''), IFNULL(StackNo, 0) FROM ItemMST");
  while (items.step()) rows.push_back({items.intAt(0), items.textAt(1), items.textAt(2), items.intAt(3)});
  return rows;
}

// Each row's file (and attached text) is there, each file of the folder is
// a row's, and nothing hidden of the program's is left.
::testing::AssertionResult filesMatchRows(const std::string& folder) {
  std::set<std::string> named;
  for (const Row& row : rowsOf(folder)) {
    named.insert(row.file);
    if (!fs::exists(fs::u8path(platform::joinPath(folder, row.file))))
      return ::testing::AssertionFailure() << "a row without its file: " << row.file;
    if (!row.textExt.empty()) {
      named.insert(row.file + "." + row.textExt);
      if (!fs::exists(fs::u8path(platform::joinPath(folder, row.file + "." + row.textExt))))
        return ::testing::AssertionFailure() << "a row without its text: " << row.file;
    }
  }
  for (const auto& entry : fs::directory_iterator(fs::u8path(folder))) {
    const std::string name = entry.path().filename().string();
    if (name == "info.mdb" || name == "info.bk" || name == "info.ini") continue;
    if (name.front() == '.')
      return ::testing::AssertionFailure() << "left behind: " << name;
    if (!named.count(name)) return ::testing::AssertionFailure() << "a file without its row: " << name;
  }
  return ::testing::AssertionSuccess();
}

class KillStepTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(platform::ensureProgramFolder()); }

  // Runs the child whole from the starting files (restore), then once killed
  // before each of its changes, each time from the starting files again.
  // checkWhole looks at what the whole run made, checkKilled at what each
  // killed run left (the folder is not yet opened again). Returns the kill
  // points; a fatal failure ends the rounds.
  void expectImportKilledAtAnyStepLeavesNoFileWithoutItsEntry(const char* command);

  std::vector<long> killBeforeEveryChange(const std::function<QStringList(long killAt)>& args,
                                          const std::function<void()>& restore,
                                          const std::function<void()>& checkWhole,
                                          const std::function<void()>& checkKilled, std::size_t fewestPoints = 11) {
    restore();
    const KilledRun whole = runUnderShim(args(0));
    EXPECT_FALSE(whole.killed);
    EXPECT_EQ(whole.exitCode, 0);
    if (whole.killed || whole.exitCode != 0) return {};
    checkWhole();
    if (HasFatalFailure()) return {};
    const std::vector<long> points = everyStep(whole.output);
    EXPECT_GE(points.size(), fewestPoints) << whole.output;
    if (points.size() < fewestPoints) return points;
    for (const long killAt : points) {
      SCOPED_TRACE("killed before change " + std::to_string(killAt));
      restore();
      const KilledRun run = runUnderShim(args(killAt));
      EXPECT_TRUE(run.killed) << "the child ended before change " << killAt << " with " << run.exitCode;
      if (!run.killed) return points;
      checkKilled();
      if (HasFatalFailure()) return points;
    }
    return points;
  }

  testsupport::TempDir temp;
};

TEST_F(KillStepTest, ARenameKilledAtAnyStepIsFinishedOrUndoneByTheNextOpen) {
  // A single document, one with its attached text, and a stack.
  const std::string start = temp.file("start");
  cataloguetest::makeCatalogueFolder(start);
  {
    CatalogueRows rows(start);
    rows.addItem(ItemRow{1, "memo1", "txt"});
    rows.addItem(ItemRow{2, "report", "doc"});
    rows.addStack(1, "束", 1);
    rows.addItem(ItemRow{3, "p1", "bmp", 1, 1});
    rows.addItem(ItemRow{4, "p2", "bmp", 1, 2});
    rows.db().execute("UPDATE ItemMST SET TextExt = 'TXT' WHERE ItemNo = 2");
    for (int no = 1; no <= 4; ++no)
      rows.db().execute("INSERT INTO CommentMST(ItemNo, Comment) VALUES(?, ?)", no, "c" + std::to_string(no));
  }
  for (const char* name : {"memo1.txt", "report.doc", "report.doc.TXT", "p1.bmp", "p2.bmp"})
    ASSERT_TRUE(testsupport::writeFile(platform::joinPath(start, name), name));
  const std::string folder = temp.file("folder");
  const auto args = [&](long killAt) {
    return QStringList{QStringLiteral("rename"), QString::fromStdString(folder), QString::number(killAt)};
  };
  const std::set<std::string> renamed{"memo1_改.txt", "report_改.doc", "p1_改.bmp", "p2.bmp"};
  auto filesOfRows = [&] {
    std::set<std::string> files;
    for (const Row& row : rowsOf(folder)) files.insert(row.file);
    return files;
  };
  const std::vector<long> points = killBeforeEveryChange(args, [&] { copyFolder(start, folder); }, [&] {
    ASSERT_EQ(filesOfRows(), renamed);
    ASSERT_TRUE(filesMatchRows(folder));
  }, [&] {
    ASSERT_TRUE(openByTheDocument(folder));
    EXPECT_TRUE(filesMatchRows(folder));
    // Every row keeps its number, so its comments and its stack stay.
    const std::vector<Row> rows = rowsOf(folder);
    ASSERT_EQ(rows.size(), 4u);
    for (const Row& row : rows) EXPECT_EQ(row.stackNo, row.itemNo >= 3 ? 1 : 0) << row.file;
    // The rename tried again ends as one never interrupted.
    const KilledRun retry = runUnderShim(args(0));
    ASSERT_FALSE(retry.killed);
    EXPECT_EQ(retry.exitCode, 0);
    EXPECT_EQ(filesOfRows(), renamed);
    EXPECT_TRUE(filesMatchRows(folder));
  });
  std::printf("rename: %zu kill points, none left a row without its file\n", points.size());
}

// A folder of documents, each with a comment ("c " and its file name) and
// an annotation: a single item with its attached text, two more single
// items and a stack of two pages.
struct Papers {
  std::vector<std::string> files;  // every document file and attached text
};

Papers writePapers(const std::string& folder, const std::string& prefix) {
  cataloguetest::makeCatalogueFolder(folder);
  Papers papers;
  CatalogueRows rows(folder);
  rows.addItem(ItemRow{1, prefix + "keep", "txt"});
  rows.addItem(ItemRow{2, prefix + "report", "doc"});
  rows.addItem(ItemRow{3, prefix + "memo", "txt"});
  rows.addStack(1, prefix + "束", 1);
  rows.addItem(ItemRow{4, prefix + "p1", "bmp", 1, 1});
  rows.addItem(ItemRow{5, prefix + "p2", "bmp", 1, 2});
  rows.db().execute("UPDATE ItemMST SET TextExt = 'TXT' WHERE ItemNo = 2");
  for (int no = 1; no <= 5; ++no) {
    Statement title(rows.db(), "SELECT ItemTitle FROM ItemMST WHERE ItemNo = ?");
    title.bind(1, no);
    EXPECT_TRUE(title.step());
    const std::string file = title.textAt(0);
    rows.db().execute("INSERT INTO CommentMST(ItemNo, Comment) VALUES(?, ?)", no, "c " + file);
    rows.db().execute("INSERT INTO AnnBoxMST(ItemNo, AnnType, BoxString) VALUES(?, 1, ?)", no, "a " + file);
    papers.files.push_back(file);
    if (no == 2) papers.files.push_back(file + ".TXT");
  }
  for (const std::string& name : papers.files) EXPECT_TRUE(testsupport::writeFile(platform::joinPath(folder, name), name));
  return papers;
}

// Each row of the folder keeps its comment and its annotation, and the
// pages of a stack stay together: "<file>|<stack title>|<page>".
::testing::AssertionResult documentsKeepWhatHangsOnThem(const std::string& folder,
                                                        std::multiset<std::string>* documents = nullptr) {
  SqliteDatabase db;
  db.openShared(FolderDatabase::CataloguePath(folder));
  Statement items(db,
                  "SELECT ItemTitle, IFNULL(StackTitle, ''), IFNULL(PageNo, 0), "
                  "(SELECT group_concat(Comment) FROM CommentMST AS c WHERE c.ItemNo = i.ItemNo), "
                  "(SELECT group_concat(BoxString) FROM AnnBoxMST AS a WHERE a.ItemNo = i.ItemNo) "
                  "FROM ItemMST AS i LEFT JOIN StackMST USING (StackNo)");
  while (items.step()) {
    const std::string file = items.textAt(0);
    if (items.textAt(3) != "c " + file) return ::testing::AssertionFailure() << file << " lost its comment";
    if (items.textAt(4) != "a " + file) return ::testing::AssertionFailure() << file << " lost its annotation";
    if (documents) documents->insert(file + "|" + items.textAt(1) + "|" + std::to_string(items.intAt(2)));
  }
  return ::testing::AssertionSuccess();
}

std::string trashFiles() { return platform::joinPath(qEnvironmentVariable("XDG_DATA_HOME").toStdString(), "Trash/files"); }

// Each entry of the trash is whole, as any trash tool must find it to
// restore it: each description names an absolute path and has its file,
// and each file has its description.
::testing::AssertionResult trashIsWhole() {
  const fs::path trash = fs::u8path(trashFiles()).parent_path();
  std::set<std::string> files, described;
  if (fs::exists(trash / "files"))
    for (const auto& entry : fs::directory_iterator(trash / "files")) files.insert(entry.path().filename().string());
  if (fs::exists(trash / "info")) {
    for (const auto& entry : fs::directory_iterator(trash / "info")) {
      const std::string name = entry.path().filename().string();
      const std::string file = name.substr(0, name.size() - std::string(".trashinfo").size());
      const std::optional<std::string> path = platform::trashInfoPath(testsupport::readFile(entry.path().string()));
      if (!name.ends_with(".trashinfo") || !path || !path->starts_with('/'))
        return ::testing::AssertionFailure() << "a description no trash tool can restore from: " << name;
      if (!files.count(file)) return ::testing::AssertionFailure() << "a description without its file: " << name;
      described.insert(file);
    }
  }
  for (const std::string& file : files)
    if (!described.count(file)) return ::testing::AssertionFailure() << "a file in the trash without its description: " << file;
  return ::testing::AssertionSuccess();
}

TEST_F(KillStepTest, ADeleteKilledAtAnyStepIsFinishedOrUndoneByTheNextOpenAndLosesNothing) {
  const std::string start = temp.file("start");
  const Papers papers = writePapers(start, "");
  const std::string folder = temp.file("folder");
  const auto args = [&](long killAt) {
    return QStringList{QStringLiteral("delete"), QString::fromStdString(folder), QString::number(killAt)};
  };
  const auto restore = [&] {
    copyFolder(start, folder);
    fs::remove_all(fs::u8path(trashFiles()).parent_path());
  };
  const std::multiset<std::string> kept{"keep.txt||0"};
  // Every file of the papers (each holds its own name) lies once: in the
  // folder with its row, or in the trash under whatever name it took there.
  auto eachFileOnce = [&] {
    std::multiset<std::string> found;
    for (const std::string& in : {folder, trashFiles()}) {
      if (!fs::exists(fs::u8path(in))) continue;
      for (const auto& entry : fs::directory_iterator(fs::u8path(in)))
        if (entry.is_regular_file()) found.insert(testsupport::readFile(entry.path().string()));
    }
    for (const std::string& name : papers.files)
      if (found.count(name) != 1) return ::testing::AssertionFailure() << name << " lies " << found.count(name) << " times";
    return ::testing::AssertionSuccess();
  };
  const std::vector<long> points = killBeforeEveryChange(args, restore, [&] {
    std::multiset<std::string> documents;
    ASSERT_TRUE(documentsKeepWhatHangsOnThem(folder, &documents));
    ASSERT_EQ(documents, kept);
    ASSERT_TRUE(filesMatchRows(folder));
    ASSERT_TRUE(eachFileOnce());
    ASSERT_TRUE(trashIsWhole());
  }, [&] {
    ASSERT_TRUE(openByTheDocument(folder));
    EXPECT_TRUE(filesMatchRows(folder));
    EXPECT_TRUE(eachFileOnce());
    // What the trashing cut short left is put right by the open.
    EXPECT_TRUE(trashIsWhole());
    std::multiset<std::string> documents;
    EXPECT_TRUE(documentsKeepWhatHangsOnThem(folder, &documents));
    // A stack goes whole or stays whole.
    const auto pages = std::count_if(documents.begin(), documents.end(),
                                     [](const std::string& d) { return d.find("|束|") != std::string::npos; });
    EXPECT_TRUE(pages == 0 || pages == 2) << pages;
    // The delete tried again ends as one never interrupted.
    const KilledRun retry = runUnderShim(args(0));
    ASSERT_FALSE(retry.killed);
    EXPECT_EQ(retry.exitCode, 0) << retry.output;
    documents.clear();
    EXPECT_TRUE(documentsKeepWhatHangsOnThem(folder, &documents));
    EXPECT_EQ(documents, kept);
    EXPECT_TRUE(filesMatchRows(folder));
    EXPECT_TRUE(eachFileOnce());
    EXPECT_TRUE(trashIsWhole());
  });
  std::printf("delete: %zu kill points, none lost a document or left a file without its row\n", points.size());
}

// Every file below a folder, each holding its own path below it.
std::map<std::string, std::string> filesBelow(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(fs::u8path(folder)))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), fs::u8path(folder)).string()] = testsupport::readFile(entry.path().string());
  return files;
}

// The folder tree's delete of a folder to the trash, killed at any step:
// the next start leaves the trash whole (no entry without its folder), the
// folder whole in one place (where it was or in the trash), and the delete
// tried again ends as an uninterrupted one would.
TEST_F(KillStepTest, ATreeFolderDeleteKilledAtAnyStepLeavesTheTrashWholeAfterTheNextStart) {
  const std::string start = temp.file("start");
  writePapers(start, "");
  fs::create_directories(fs::u8path(start + "/中"));
  ASSERT_TRUE(testsupport::writeFile(start + "/中/memo.txt", "中/memo.txt"));
  const std::map<std::string, std::string> papers = filesBelow(start);
  const std::string desk = temp.file("desk");
  const std::string folder = desk + "/書類";
  const std::string trashed = trashFiles() + "/書類";
  const auto args = [&](long killAt) {
    return QStringList{QStringLiteral("treedelete"), QString::fromStdString(folder), QString::number(killAt)};
  };
  const auto restore = [&] {
    fs::remove_all(fs::u8path(desk));
    fs::create_directories(fs::u8path(desk));
    copyFolder(start, folder);
    fs::remove_all(fs::u8path(trashFiles()).parent_path());
  };
  // The folder lies whole in one place.
  auto inOnePlace = [&] {
    const bool here = fs::exists(fs::u8path(folder));
    const bool inTrash = fs::exists(fs::u8path(trashed));
    if (here == inTrash) return ::testing::AssertionFailure() << "here " << here << ", in the trash " << inTrash;
    if (filesBelow(here ? folder : trashed) != papers) return ::testing::AssertionFailure() << "not whole";
    return ::testing::AssertionSuccess();
  };
  const std::vector<long> points = killBeforeEveryChange(args, restore, [&] {
    ASSERT_FALSE(fs::exists(fs::u8path(folder)));
    ASSERT_TRUE(inOnePlace());
    ASSERT_TRUE(trashIsWhole());
  }, [&] {
    // The next start.
    TakeBackInterruptedFolderTrashing();
    EXPECT_TRUE(trashIsWhole());
    EXPECT_TRUE(inOnePlace());
    if (!fs::exists(fs::u8path(folder))) return;
    // The delete tried again takes it.
    const KilledRun retry = runUnderShim(args(0));
    ASSERT_FALSE(retry.killed);
    EXPECT_EQ(retry.exitCode, 0) << retry.output;
    EXPECT_FALSE(fs::exists(fs::u8path(folder)));
    EXPECT_TRUE(inOnePlace());
    EXPECT_TRUE(trashIsWhole());
  }, 5);
  std::printf("tree folder delete: %zu kill points, the trash whole after each next start\n", points.size());
}

// Every document of a folder (a single item with its attached text, two
// more and a stack) moved into a folder that holds documents of its own,
// killed at any step: each folder's next open, in either order, leaves
// every document in exactly one folder with its comment and annotation,
// and the move tried again carries over the rest.
TEST_F(KillStepTest, AMoveKilledAtAnyStepLeavesEachDocumentInOneFolderAfterTheNextOpen) {
  const std::string sourceStart = temp.file("sourceStart");
  const std::string targetStart = temp.file("targetStart");
  writePapers(sourceStart, "");
  writePapers(targetStart, "t_");
  const std::string source = temp.file("source");
  const std::string target = temp.file("target");
  const auto args = [&](long killAt) {
    return QStringList{QStringLiteral("transfer"), QString::fromStdString(source), QString::fromStdString(target),
                       QString::number(killAt)};
  };
  const auto restore = [&] {
    copyFolder(sourceStart, source);
    copyFolder(targetStart, target);
  };
  // Every document of both folders, each once.
  std::multiset<std::string> all;
  auto both = [&] {
    std::multiset<std::string> documents;
    EXPECT_TRUE(documentsKeepWhatHangsOnThem(source, &documents));
    EXPECT_TRUE(documentsKeepWhatHangsOnThem(target, &documents));
    return documents;
  };
  int round = 0;
  const std::vector<long> points = killBeforeEveryChange(args, restore, [&] {
    all = both();
    ASSERT_EQ(all.size(), 10u);
    ASSERT_TRUE(rowsOf(source).empty());
    ASSERT_TRUE(filesMatchRows(target));
  }, [&] {
    // Either folder may be opened first; its open alone leaves each
    // document in one folder.
    const bool sourceFirst = ++round % 2 == 0;
    ASSERT_TRUE(openByTheDocument(sourceFirst ? source : target));
    EXPECT_EQ(both(), all);
    ASSERT_TRUE(openByTheDocument(sourceFirst ? target : source));
    EXPECT_TRUE(filesMatchRows(source));
    EXPECT_TRUE(filesMatchRows(target));
    EXPECT_EQ(both(), all);
    const KilledRun retry = runUnderShim(args(0));
    ASSERT_FALSE(retry.killed);
    EXPECT_EQ(retry.exitCode, 0) << "the retry of the move failed";
    EXPECT_TRUE(rowsOf(source).empty());
    EXPECT_TRUE(filesMatchRows(source));
    EXPECT_TRUE(filesMatchRows(target));
    EXPECT_EQ(both(), all);
  });
  std::printf("move: %zu kill points, each document in one folder after the next open\n", points.size());
}

// The import command, a drop on the board and a drop on a folder of the
// tree put files in place by one road; each is killed at every step of its
// own, the folder opened again, and what has no entry imported again.
void KillStepTest::expectImportKilledAtAnyStepLeavesNoFileWithoutItsEntry(const char* command) {
  const std::string start = temp.file("start");
  cataloguetest::makeCatalogueFolder(start);
  const std::string incoming = temp.file("incoming");
  fs::create_directories(incoming);
  const std::vector<std::string> names{"memo1.txt", "memo2.txt", "report.doc", "scan.tif"};
  for (const std::string& name : names) {
    if (name == "scan.tif")
      ASSERT_TRUE(importtest::writeG4Tiff(platform::joinPath(incoming, name), 2, 200, 200));
    else
      ASSERT_TRUE(testsupport::writeFile(platform::joinPath(incoming, name), name));
  }
  const std::string folder = temp.file("folder");
  const std::string retryFrom = temp.file("retry");
  auto args = [&](const std::string& from, long killAt) {
    return QStringList{command, QString::fromStdString(from), QString::fromStdString(folder), QString::number(killAt)};
  };
  const std::set<std::string> imported{"memo1.txt", "memo2.txt", "report.doc", "scanの1頁目.tif", "scanの2頁目.tif"};
  auto filesOfRows = [&] {
    std::multiset<std::string> files;
    for (const Row& row : rowsOf(folder)) files.insert(row.file);
    return files;
  };
  const std::vector<long> points = killBeforeEveryChange(
      [&](long killAt) { return args(incoming, killAt); }, [&] { copyFolder(start, folder); },
      [&] { ASSERT_EQ(filesOfRows(), std::multiset<std::string>(imported.begin(), imported.end())); }, [&] {
    ASSERT_TRUE(openByTheDocument(folder));
    EXPECT_TRUE(filesMatchRows(folder));
    // The user imports again what has no entry: each document once.
    fs::remove_all(retryFrom);
    fs::create_directories(retryFrom);
    const std::multiset<std::string> before = filesOfRows();
    for (const std::string& name : names) {
      const bool registered = name == "scan.tif" ? before.count("scanの1頁目.tif") != 0 : before.count(name) != 0;
      if (!registered) fs::copy_file(platform::joinPath(incoming, name), platform::joinPath(retryFrom, name));
    }
    const KilledRun retry = runUnderShim(args(retryFrom, 0));
    ASSERT_FALSE(retry.killed);
    EXPECT_EQ(retry.exitCode, 0);
    EXPECT_EQ(filesOfRows(), std::multiset<std::string>(imported.begin(), imported.end()));
    EXPECT_TRUE(filesMatchRows(folder));
  });
  std::printf("%s: %zu kill points, none left a file without its entry\n", command, points.size());
}

TEST_F(KillStepTest, AnImportKilledAtAnyStepLeavesNoFileWithoutItsEntryAndTheRetryMakesNoSecondCopy) {
  expectImportKilledAtAnyStepLeavesNoFileWithoutItsEntry("import");
}

TEST_F(KillStepTest, ADropOnTheBoardKilledAtAnyStepLeavesNoFileWithoutItsEntry) {
  expectImportKilledAtAnyStepLeavesNoFileWithoutItsEntry("drop");
}

TEST_F(KillStepTest, ADropOnAFolderOfTheTreeKilledAtAnyStepLeavesNoFileWithoutItsEntry) {
  expectImportKilledAtAnyStepLeavesNoFileWithoutItsEntry("treedrop");
}

TEST_F(KillStepTest, AListImportKilledAtAnyStepLeavesNoFileOrTextWithoutItsEntry) {
  const std::string start = temp.file("start");
  cataloguetest::makeCatalogueFolder(start);
  const std::string handed = temp.file("handed");
  fs::create_directories(handed);
  for (const char* name : {"a.txt", "b.doc", "b.doc.TXT", "c.txt", "c.txt.TXT"})
    ASSERT_TRUE(testsupport::writeFile(platform::joinPath(handed, name), name));
  const std::string folder = temp.file("folder");
  const std::string retryFrom = temp.file("retry");
  auto args = [&](const std::string& from, long killAt) {
    return QStringList{"batch", QString::fromStdString(from), QString::fromStdString(folder), QString::number(killAt)};
  };
  // Each document once, each with its text.
  auto documents = [&] {
    std::multiset<std::string> found;
    for (const Row& row : rowsOf(folder)) found.insert(row.file + (row.textExt.empty() ? "" : " + " + row.textExt));
    return found;
  };
  const std::multiset<std::string> expected{"a.txt", "b.doc + TXT", "c.txt + TXT"};
  const std::vector<long> points = killBeforeEveryChange(
      [&](long killAt) { return args(handed, killAt); }, [&] { copyFolder(start, folder); },
      [&] { ASSERT_EQ(documents(), expected); }, [&] {
    ASSERT_TRUE(openByTheDocument(folder));
    EXPECT_TRUE(filesMatchRows(folder));
    // What has no entry is handed over again.
    fs::remove_all(retryFrom);
    fs::create_directories(retryFrom);
    std::set<std::string> registered;
    for (const Row& row : rowsOf(folder)) registered.insert(row.file);
    for (const char* name : {"a.txt", "b.doc", "c.txt"}) {
      if (registered.count(name)) continue;
      fs::copy_file(platform::joinPath(handed, name), platform::joinPath(retryFrom, name));
      if (fs::exists(platform::joinPath(handed, std::string(name) + ".TXT")))
        fs::copy_file(platform::joinPath(handed, std::string(name) + ".TXT"),
                      platform::joinPath(retryFrom, std::string(name) + ".TXT"));
    }
    if (registered.size() < 3) {
      const KilledRun retry = runUnderShim(args(retryFrom, 0));
      ASSERT_FALSE(retry.killed);
      EXPECT_EQ(retry.exitCode, 0);
    }
    EXPECT_EQ(documents(), expected);
    EXPECT_TRUE(filesMatchRows(folder));
  });
  std::printf("list import: %zu kill points, none left a file without its entry\n", points.size());
}

TEST_F(KillStepTest, AfterAListImportKilledAtAnyStepTheNextStartFilesWhatHasNoRowAndLosesNothing) {
  // Six documents, one with its text, four to a folder: two folders; a
  // file the request does not name, filed in a third; a paper in a folder
  // inside, which only the next start files; and another request's file,
  // dropped beside them for an import still to come.
  const std::string start = temp.file("handed");
  fs::create_directories(start);
  const std::vector<std::string> documents{"a.txt", "b.txt", "c.doc", "d[1].txt", "e.txt", "f.txt"};
  const std::string request = platform::joinPath(start, "request.ini");
  ASSERT_TRUE(platform::writeProfileString(request, "Command", "ImportObjCount", "1"));
  ASSERT_TRUE(platform::writeProfileString(request, "ImportObj1", "ItemCount", std::to_string(documents.size())));
  ASSERT_TRUE(platform::writeProfileString(request, "ImportObj1", "StackTitle", "束"));
  for (std::size_t k = 0; k < documents.size(); ++k) {
    const std::string number = std::to_string(k + 1);
    ASSERT_TRUE(testsupport::writeFile(platform::joinPath(start, documents[k]), documents[k]));
    ASSERT_TRUE(platform::writeProfileString(request, "ImportObj1", "ItemTitle" + number, platform::stemOf(documents[k])));
    ASSERT_TRUE(platform::writeProfileString(request, "ImportObj1", "ItemExt" + number, platform::extensionOf(documents[k])));
  }
  ASSERT_TRUE(platform::writeProfileString(request, "ImportObj1", "ItemAttachedExt3", "TXT"));
  ASSERT_TRUE(testsupport::writeFile(platform::joinPath(start, "c.doc.TXT"), "text of c"));
  ASSERT_TRUE(testsupport::writeFile(platform::joinPath(start, "z.txt"), "z.txt"));
  fs::create_directories(fs::u8path(platform::joinPath(start, "sub")));
  ASSERT_TRUE(testsupport::writeFile(platform::joinPath(start, "sub/y.txt"), "y.txt"));
  const std::string other = platform::joinPath(start, "other.ini");
  ASSERT_TRUE(platform::writeProfileString(other, "Command", "ImportObjCount", "1"));
  ASSERT_TRUE(platform::writeProfileString(other, "ImportObj1", "ItemCount", "1"));
  ASSERT_TRUE(platform::writeProfileString(other, "ImportObj1", "ItemTitle1", "q"));
  ASSERT_TRUE(platform::writeProfileString(other, "ImportObj1", "ItemExt1", "txt"));
  ASSERT_TRUE(testsupport::writeFile(platform::joinPath(start, "q.txt"), "q.txt"));
  // The drop folder lies in a folder of its own, with what is kept beside it.
  const std::string work = temp.file("work");
  const std::string drop = platform::joinPath(work, "import");
  const std::string open = temp.file("open");
  auto restore = [&] {
    fs::remove_all(work);
    fs::remove_all(open);
    fs::create_directories(work);
    fs::create_directories(open);
    copyFolder(start, drop);
  };
  auto args = [&](long killAt) {
    return QStringList{"list", QString::fromStdString(drop), QString::fromStdString(open), QString::number(killAt)};
  };
  // The papers the rows of the import's folders stand for: each document
  // file by its name, and its text by the text's name.
  auto papersOfRows = [&] {
    std::multiset<std::string> papers;
    for (const auto& entry : fs::directory_iterator(fs::u8path(open))) {
      const std::string folder = entry.path().string();
      if (!fs::exists(fs::u8path(FolderDatabase::CataloguePath(folder)))) continue;
      for (const Row& row : rowsOf(folder)) {
        papers.insert(row.file);
        if (!row.textExt.empty()) papers.insert(row.file + "." + row.textExt);
      }
    }
    return papers;
  };
  // The drop folder's papers that have no row (their cleaned titles are
  // the rows' names), as paths inside it.
  auto withoutRows = [&] {
    const std::multiset<std::string> rows = papersOfRows();
    std::set<std::string> left;
    if (!fs::exists(fs::u8path(drop))) return left;
    for (const auto& entry : fs::recursive_directory_iterator(fs::u8path(drop))) {
      if (entry.is_directory()) continue;
      const std::string name = entry.path().filename().string();
      if (name == "request.ini" || name == "other.ini") continue;
      if (!rows.count(name == "d[1].txt" ? "d(1).txt" : name))
        left.insert(fs::relative(entry.path(), fs::u8path(drop)).string());
    }
    return left;
  };
  const std::multiset<std::string> everyPaper{"a.txt", "b.txt", "c.doc", "c.doc.TXT", "d(1).txt",
                                              "e.txt", "f.txt", "z.txt", "q.txt", "y.txt"};

  int partly = 0;
  const std::vector<long> points = killBeforeEveryChange(args, restore, [&] {
    ASSERT_EQ(papersOfRows(), (std::multiset<std::string>{"a.txt", "b.txt", "c.doc", "c.doc.TXT", "d(1).txt",
                                                          "e.txt", "f.txt", "z.txt"}));
    // The other request's papers wait for its own import.
    std::set<std::string> waiting;
    for (const auto& entry : fs::directory_iterator(fs::u8path(drop))) waiting.insert(entry.path().filename().string());
    ASSERT_EQ(waiting, (std::set<std::string>{"other.ini", "q.txt", "sub"}));
  }, [&] {
    const std::set<std::string> expected = withoutRows();
    // The paper inside is left after every kill; the request's tell.
    const std::size_t ofRequest = expected.size() - expected.count("sub/y.txt");
    if (ofRequest > 1 && ofRequest < everyPaper.size() - 1) ++partly;
    // The next start, without a list import of its own: it keeps what has
    // no row, and files it once the window is free.
    platform::RecordingUserInteraction answers;
    const DropFolderLeftovers leftovers = TidyListImportDropFolder(drop);
    EXPECT_TRUE(answers.texts().empty());
    EXPECT_EQ(std::set<std::string>(leftovers.papers.begin(), leftovers.papers.end()), expected);
    CFD3Doc doc;
    testsupport::RecordingImportProgress progress;
    IntakeRun run(doc, progress, open, kListImportFolderName, "パスが不正です。(MWIO:01)", 2000);
    const ListImportOutcome outcome = FileListImportLeftovers(run, drop, leftovers);
    EXPECT_TRUE(outcome.complete);
    TellListImportOutcome(outcome, drop);
    // Nothing lost, nothing twice, and nothing left in the drop folder.
    EXPECT_EQ(papersOfRows(), everyPaper);
    EXPECT_FALSE(fs::exists(fs::u8path(drop)));
    EXPECT_FALSE(fs::exists(fs::u8path(drop + ".done")));
    EXPECT_FALSE(fs::exists(fs::u8path(drop + ".targets")));
    // Told once: the sentence, the folder the papers went to, their names.
    const std::vector<std::string> texts = answers.texts();
    ASSERT_EQ(texts.size(), 1u);
    std::vector<std::string> lines;
    for (std::size_t from = 0; from <= texts[0].size();) {
      std::size_t end = texts[0].find('\n', from);
      if (end == std::string::npos) end = texts[0].size();
      lines.push_back(texts[0].substr(from, end - from));
      from = end + 1;
    }
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "前回のリスト インポートで渡されたまま登録されていなかったファイルを、次のフォルダに登録しました。");
    EXPECT_EQ(platform::parentPath(lines[1]), open);
    EXPECT_EQ(std::set<std::string>(lines.begin() + 3, lines.end()), expected);
    // A start after that finds nothing.
    EXPECT_TRUE(TidyListImportDropFolder(drop).empty());
  });
  // Some kills fell between the two folders' commits, where the whole
  // folder was once named.
  EXPECT_GT(partly, 0);
  std::printf("list import: %zu kill points, each next start filed only the files without rows\n", points.size());
}

TEST_F(KillStepTest, AnAttachedTextSaveKilledAtAnyStepLeavesTheOldOrTheNewTextAndNoOtherFile) {
  const std::string start = temp.file("start");
  cataloguetest::makeCatalogueFolder(start);
  {
    CatalogueRows rows(start);
    rows.addItem(ItemRow{1, "report", "doc"});
    rows.db().execute("UPDATE ItemMST SET TextExt = 'TXT' WHERE ItemNo = 1");
  }
  ASSERT_TRUE(testsupport::writeFile(platform::joinPath(start, "report.doc"), "report"));
  const std::string text = platform::joinPath(start, "report.doc.TXT");
  ASSERT_TRUE(testsupport::writeFile(text, "first line"));
  const std::string folder = temp.file("folder");
  const std::string saved = platform::joinPath(folder, "report.doc.TXT");
  const auto args = [&](long killAt) {
    return QStringList{"text", QString::fromStdString(folder), QString::number(killAt)};
  };
  std::string edited;
  const std::vector<long> points = killBeforeEveryChange(
      args, [&] { copyFolder(start, folder); },
      [&] {
        edited = testsupport::readFile(saved);
        ASSERT_NE(edited, "first line");
      },
      [&] {
    ASSERT_TRUE(openByTheDocument(folder));
    // Nothing the next refresh could take for a document of the user's.
    EXPECT_TRUE(filesMatchRows(folder));
    const std::string now = testsupport::readFile(saved);
    EXPECT_TRUE(now == "first line" || now == edited) << now;
  }, 2);
  std::printf("attached text save: %zu kill points, none left a file beside the text\n", points.size());
}

// The migration registers an earlier product's folder into new folders
// below the open one, two documents a folder. Killed at any step, every
// folder it made opens with each file and its row together; the earlier
// folder is never touched, and the migration tried again registers every
// document once in folders of its own.
TEST_F(KillStepTest, AMigrationKilledAtAnyStepLeavesNoFileWithoutItsEntry) {
  const std::string earlier = temp.file("旧データ");
  fs::create_directories(fs::u8path(earlier));
  // Three pages of one stack, a text, and a picture with its recognised text.
  const std::vector<std::string> earlierFiles{"info.idd", "info.sig", "請求001.TXT", "請求002.TXT",
                                              "請求003.TXT", "メモ.TXT", "写真.TXT", "写真.TXT.WRD"};
  for (const std::string& name : earlierFiles)
    ASSERT_TRUE(testsupport::writeFile(platform::joinPath(earlier, name), name));
  ASSERT_TRUE(importtest::writeImage(platform::joinPath(earlier, "写真.BMP"), "BMP", Qt::darkBlue));
  const std::string open = temp.file("desk");
  auto args = [&](long killAt) {
    return QStringList{"migrate", QString::fromStdString(earlier), QString::fromStdString(open),
                       QString::number(killAt)};
  };
  auto targets = [&] {
    std::set<std::string> folders;
    if (fs::exists(fs::u8path(open)))
      for (const auto& entry : fs::directory_iterator(fs::u8path(open)))
        if (entry.is_directory()) folders.insert(entry.path().string());
    return folders;
  };
  // The titles of the documents in the folders, each with its stack.
  auto documentsIn = [&](const std::set<std::string>& folders) {
    std::multiset<std::string> found;
    for (const std::string& folder : folders) {
      SqliteDatabase db;
      db.openShared(FolderDatabase::CataloguePath(folder));
      Statement items(db,
                      "SELECT ItemTitle || '.' || ItemExt || '|' || IFNULL(StackTitle, '') || '|' || "
                      "IFNULL(TextExt, '') FROM ItemMST "
                      "LEFT JOIN StackMST USING (StackNo)");
      while (items.step()) found.insert(items.textAt(0));
    }
    return found;
  };
  const auto restore = [&] {
    fs::remove_all(fs::u8path(open));
    fs::create_directories(fs::u8path(open));
  };
  std::multiset<std::string> migrated;
  const std::vector<long> points = killBeforeEveryChange(args, restore, [&] {
    const std::set<std::string> firstRun = targets();
    ASSERT_GE(firstRun.size(), 2u);
    migrated = documentsIn(firstRun);
    ASSERT_EQ(migrated.size(), 5u);
  }, [&] {
    const std::set<std::string> made = targets();
    for (const std::string& folder : made) {
      const ::testing::AssertionResult opened = openByTheDocument(folder);
      // Killed before its catalogue was made, a folder holds nothing.
      if (!fs::exists(fs::u8path(FolderDatabase::CataloguePath(folder)))) {
        std::string held;
        for (const auto& entry : fs::directory_iterator(fs::u8path(folder))) held += " " + entry.path().filename().string();
        EXPECT_EQ(held, "") << folder;
        continue;
      }
      ASSERT_TRUE(opened) << folder;
      EXPECT_TRUE(filesMatchRows(folder)) << folder;
    }
    const KilledRun retry = runUnderShim(args(0));
    ASSERT_FALSE(retry.killed);
    EXPECT_EQ(retry.exitCode, 0);
    std::set<std::string> madeAgain;
    for (const std::string& folder : targets())
      if (!made.count(folder)) madeAgain.insert(folder);
    EXPECT_EQ(documentsIn(madeAgain), migrated);
    for (const std::string& folder : madeAgain) EXPECT_TRUE(filesMatchRows(folder)) << folder;
  });
  for (const std::string& name : earlierFiles)
    EXPECT_EQ(testsupport::readFile(platform::joinPath(earlier, name)), name);
  std::printf("migration: %zu kill points, none left a file without its entry\n", points.size());
}

}  // namespace
