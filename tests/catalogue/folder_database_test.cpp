/*
 * Takes a FolderDatabase through its life: testing a folder with DoesFolderExist, making a
 * catalogue with InitFolder, opening, closing, and turning the last error into a message. Most
 * tests check three things together, the returned code, the recorded message and what is left on
 * disk. An open catalogue is held exclusively, even against a second object in the same process,
 * so helpers that write rows directly must be closed before the object under test opens the
 * folder. That is why so many of them live in a block of their own or as a temporary.
 */
#include "catalogue/catalogue_engine.h"
#include "catalogue/folder_database.h"

#include "catalogue/recordsets.h"
#include "platform/file_seam.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

using namespace cataloguetest;
using testsupport::TempDir;

namespace {

// The folder comes from a macro set by the build, so the fixtures are found whatever the working
// folder is.
std::string sourceFile(const char* name) {
  return platform::joinPath(BRINDEL_CATALOGUE_TEST_DIR, name);
}

// Builds a catalogue file from a schema script, as an older release left it.
void buildFromScript(const std::string& script, const std::string& catalogue) {
  // Uses plain SQLite so that the file holds what the script says and nothing the program's own
  // classes might add or upgrade.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(catalogue.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr),
            SQLITE_OK);
  char* error = nullptr;
  // The script's statements run in one call. A failure is reported with the engine's text but does
  // not return early, so the message and the connection are still released.
  const int rc = sqlite3_exec(db, testsupport::readFile(script).c_str(), nullptr, nullptr, &error);
  EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// Provides a ready catalogue in folder. Tests that need a target, an empty or a missing folder
// make it beside that one, under the same temporary folder.
class FolderDatabaseTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string folder = dir.file("folder");
  void SetUp() override { makeCatalogueFolder(folder); }
};

// ---- DoesFolderExist ------------------------------------------------------

// A FIFO, a device or a folder where the catalogue lies fails at once,
// saying what it is, instead of holding the program on its first read or
// failing in the engine's words; nothing is put over it.
TEST(FolderDatabaseOutsideFiles, WhatIsNoFileInTheCataloguesPlaceFailsAtOnceAndStays) {
  TempDir dir;
  // Opening a FIFO for reading normally blocks until someone writes to it, so a missing check
  // would show as a program that hangs rather than as an error.
  const std::string fifo = dir.file("fifo");
  const std::string folder = dir.file("folder");
  for (const std::string& place : {fifo, folder}) ASSERT_TRUE(QDir().mkpath(QString::fromStdString(place)));
  ASSERT_EQ(::mkfifo(FolderDatabase::CataloguePath(fifo).c_str(), 0600), 0);
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(FolderDatabase::CataloguePath(folder))));
  for (const std::string& place : {fifo, folder}) {
    SCOPED_TRACE(place);
    // The calls run in a child process and are folded into one bool, since an expectation that
    // failed in another process would not reach this one's results.
    const auto end = testsupport::runInChild([&] {
      FolderDatabase db;
      int exists = -1, version = 0;
      const std::string told = CatalogueNotAFileMessage(place);
      // Testing such a folder is no error: it returns 0 and says that no catalogue exists. Opening
      // and initialising are what refuse it.
      const bool tested = db.DoesFolderExist(place, exists, version) == 0 && exists == 0;
      FolderDatabase writer, reader, maker;
      // The && chain fixes the order, so GetDbLastError is read after the call whose message it is
      // compared with.
      return tested && writer.OpenFolder(place, false) == dbresult::kBadArgument &&
             writer.GetDbLastError().message == told + ":OpenFolder" &&
             reader.OpenFolder(place, true) == dbresult::kBadArgument &&
             maker.InitFolder(templateDbFolder(), place) == dbresult::kBadArgument &&
             maker.GetDbLastError().message == told + ":InitFolder" &&
             DbMessageForUser(maker.GetDbLastError().message) == told;
    });
    EXPECT_EQ(end, testsupport::ChildEnd::True);
    EXPECT_TRUE(FolderDatabase::CatalogueIsNotAFile(place));
  }
  EXPECT_EQ(CatalogueNotAFileMessage(folder),
            "このフォルダのデータベースはファイルではないため、フォルダを使えません。\n" + folder + "/info.mdb");
}

TEST_F(FolderDatabaseTest, DoesFolderExistAcceptsTheTemplateCopy) {
  FolderDatabase db;
  int exists = -1, version = 0;
  EXPECT_EQ(db.DoesFolderExist(folder, exists, version), 0);
  EXPECT_EQ(exists, 1);
  EXPECT_EQ(version, kCatalogueDatabaseVersion);
  // Testing opens the catalogue to look inside and closes it again, so the object is not left
  // open.
  EXPECT_FALSE(db.IsOpen());
  // Closed again: the same object can open it now, and so can another.
  EXPECT_EQ(db.OpenFolder(folder, false), 0);
}

// One row of the table below. The name becomes part of the test's name, so GoogleTest needs it
// unique and made of letters, digits or underscores.
struct NoCatalogueCase {
  const char* name;
  const char* setup;  // what folder holds
  int result;
  const char* message;  // expected last message, or "" when the record stays empty
};

class DoesFolderExistCases : public ::testing::TestWithParam<NoCatalogueCase> {};

// Builds the folder that the setup text describes, then tests it. A text that no branch knows,
// such as "plain folder", leaves an empty folder, so a misspelt setup would quietly test that
// instead.
TEST_P(DoesFolderExistCases, ReportsWhatTheFolderHolds) {
  const NoCatalogueCase& c = GetParam();
  TempDir dir;
  std::string folder = dir.file("f");
  const std::string setup = c.setup;
  if (setup == "empty path") folder.clear();
  if (setup != "missing folder" && setup != "empty path") QDir().mkpath(QString::fromStdString(folder));
  // The line above has just made the folder, so it has to go before a file can take its name.
  if (setup == "file instead of folder") {
    QDir().rmdir(QString::fromStdString(folder));
    testsupport::writeFile(folder, "x");
  }
  if (setup == "info.mdb is a folder") QDir().mkpath(QString::fromStdString(folder + "/info.mdb"));
  // 4096 bytes without SQLite's header: the file is there, but the engine refuses it as soon as it
  // reads.
  if (setup == "not a database") testsupport::writeFile(folder + "/info.mdb", std::string(4096, 'x'));
  if (setup == "empty SysEnv") {
    makeCatalogueFolder(folder);
    // The temporary CatalogueRows is destroyed at the end of this statement, which frees the
    // catalogue for the test below.
    CatalogueRows(folder).db().execute("DELETE FROM SysEnv");
  }
  if (setup == "damaged inside") {
    makeCatalogueFolder(folder);
    {
      CatalogueRows rows(folder);
      // The table gets rows first so that there is content to damage, and the block closes the
      // connection before the file is changed behind the engine's back.
      for (int no = 1; no <= 20; ++no) rows.addItem({.itemNo = no, .title = "書類" + std::to_string(no)});
    }
    damageTableInside(folder, "ItemMST");
  }
  if (setup == "column missing") {
    makeCatalogueFolder(folder);
    CatalogueRows(folder).db().execute("ALTER TABLE ItemMST DROP COLUMN SearchHit");
  }
  if (setup == "table missing") {
    makeCatalogueFolder(folder);
    CatalogueRows(folder).db().execute("DROP TABLE AnnBoxMST");
  }

  FolderDatabase db;
  // Starts at -1 so that the 0 expected below proves that exists is written on the failing paths
  // too.
  int exists = -1, version = 0;
  EXPECT_EQ(db.DoesFolderExist(folder, exists, version), c.result);
  EXPECT_EQ(exists, 0);
  EXPECT_EQ(db.GetDbLastError().message, c.message);
  // The recorded code equals the returned one. For the cases that return 0 the record stays empty.
  EXPECT_EQ(db.GetDbLastError().code, c.result);
  EXPECT_FALSE(db.IsOpen());
}

// Three outcomes are told apart: 0 for a folder that just has no catalogue, 10 for a bad argument
// or a database that is not this program's, and 120 for an error from the engine. Mixing up the
// first and the last would make a damaged catalogue look like an empty folder.
INSTANTIATE_TEST_SUITE_P(
    Folders, DoesFolderExistCases,
    ::testing::Values(
        NoCatalogueCase{"EmptyPath", "empty path", 10, "文字列が、空文字列です。:DoesFolderExist"},
        NoCatalogueCase{"MissingFolder", "missing folder", 10,
                        "指定されたディレクトリが在りません。:DoesFolderExist"},
        NoCatalogueCase{"FileInsteadOfFolder", "file instead of folder", 10,
                        "指定されたディレクトリが在りません。:DoesFolderExist"},
        NoCatalogueCase{"FolderWithoutCatalogue", "plain folder", 0, ""},
        NoCatalogueCase{"CatalogueNameIsAFolder", "info.mdb is a folder", 0, ""},
        NoCatalogueCase{"EmptySysEnv", "empty SysEnv", 10,
                        "FDDBのデータベースではありません。:DoesFolderExist"},
        NoCatalogueCase{"NotADatabase", "not a database", 120,
                        "DAOのエラーです。:DoesFolderExist"},
        // A whole header over broken pages or a schema the program cannot
        // use is damage, not an empty folder.
        NoCatalogueCase{"DamagedInside", "damaged inside", 120, "DAOのエラーです。:DoesFolderExist"},
        NoCatalogueCase{"ColumnMissing", "column missing", 120, "DAOのエラーです。:DoesFolderExist"},
        NoCatalogueCase{"TableMissing", "table missing", 120, "DAOのエラーです。:DoesFolderExist"}),
    [](const auto& info) { return info.param.name; });

TEST(FolderDatabaseUpgrade, FirstFormatIsUpgradedOnceOnFirstTest) {
  TempDir dir;
  const std::string folder = dir.path();
  buildFromScript(sourceFile("fixtures/first_format_catalogue.sql"),
                  FolderDatabase::CataloguePath(folder));
  // Returns the full-text levels as one digit per item in ItemNo order, then the version. The
  // connection is local to the lambda, so it is closed again before DoesFolderExist needs the
  // file.
  auto levels = [&] {
    SqliteDatabase raw;
    raw.openShared(FolderDatabase::CataloguePath(folder));
    ItemListRecordset items(raw);
    items.open(OpenType::Snapshot, "SELECT * FROM ItemMST ORDER BY ItemNo");
    std::string out;
    for (; !items.isEOF(); items.moveNext()) out += std::to_string(items->FullTextLevel);
    VersionRecordset version(raw);
    version.open(OpenType::Snapshot, "SELECT * FROM SysEnv");
    return out + " " + version->ApplicationVersion;
  };
  ASSERT_EQ(levels(), "00000000 1.0");

  FolderDatabase db;
  int exists = 0, version = 0;
  // Testing alone upgrades the old catalogue; it is never opened with OpenFolder here.
  ASSERT_EQ(db.DoesFolderExist(folder, exists, version), 0);
  EXPECT_EQ(exists, 1);
  EXPECT_EQ(version, 10000);
  // html, htm, mht, mhtml and eml gain the full-text level; the rest keep theirs.
  EXPECT_EQ(levels(), "11111000 3.0");

  // A second test finds a current catalogue and changes nothing.
  CatalogueRows(folder).db().execute("UPDATE ItemMST SET FullTextLevel = 0 WHERE ItemNo = 1");
  ASSERT_EQ(db.DoesFolderExist(folder, exists, version), 0);
  // Item 1 keeps the 0 set by hand. Had the upgrade run again, its level would be back at 1.
  EXPECT_EQ(levels(), "01111000 3.0");
}

TEST_F(FolderDatabaseTest, DoesFolderExistRefusesAnOpenObject) {
  FolderDatabase db;
  ASSERT_EQ(db.OpenFolder(folder, false), 0);
  int exists = -1, version = 0;
  // The refusal still writes 0 to exists and leaves the open catalogue open.
  EXPECT_EQ(db.DoesFolderExist(folder, exists, version), 30);
  EXPECT_EQ(exists, 0);
  EXPECT_EQ(db.GetDbLastError().message, "すでにデータベースがオープンされています。:DoesFolderExist");
  EXPECT_TRUE(db.IsOpen());
}

// ---- InitFolder -----------------------------------------------------------

TEST_F(FolderDatabaseTest, InitFolderCopiesTheTemplateAndReplacesACatalogue) {
  const std::string target = dir.file("target");
  QDir().mkpath(QString::fromStdString(target));
  testsupport::writeFile(FolderDatabase::CataloguePath(target), "damaged");
  FolderDatabase db;
  // The target is given with a closing slash, and its old info.mdb is no database at all, so
  // replacing it cannot depend on reading it.
  ASSERT_EQ(db.InitFolder(templateDbFolder(), target + "/"), 0);
  int exists = 0, version = 0;
  EXPECT_EQ(db.DoesFolderExist(target, exists, version), 0);
  EXPECT_EQ(exists, 1);
  // No temporary file is left beside it.
  EXPECT_EQ(QDir(QString::fromStdString(target)).entryList(QDir::AllEntries | QDir::Hidden |
                                                             QDir::NoDotAndDotDot),
            QStringList{"info.mdb"});
  // A replaced catalogue keeps its permissions; a new one is the user's alone.
  const mode_t mask = ::umask(022);
  ::chmod(FolderDatabase::CataloguePath(target).c_str(), 0640);
  ASSERT_EQ(db.InitFolder(templateDbFolder(), target), 0);
  struct stat st {};
  ASSERT_EQ(::stat(FolderDatabase::CataloguePath(target).c_str(), &st), 0);
  // 0640 differs both from the 0600 of a new catalogue and from the 0644 that umask 022 gives an
  // ordinary file, so it can only have come from the replaced one.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  const std::string fresh = dir.file("fresh");
  QDir().mkpath(QString::fromStdString(fresh));
  ASSERT_EQ(db.InitFolder(templateDbFolder(), fresh), 0);
  ASSERT_EQ(::stat(FolderDatabase::CataloguePath(fresh).c_str(), &st), 0);
  // With umask 022 an ordinary new file would get 0644, so 0600 is set on purpose and does not
  // come from the mask.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ::umask(mask);
}

TEST_F(FolderDatabaseTest, InitFolderRefusesBadArguments) {
  const std::string missing = dir.file("missing");
  const std::string plain = dir.file("plain");
  QDir().mkpath(QString::fromStdString(plain));
  // Source and target count as the same folder when they differ by a closing slash. The two bad
  // sources fail differently: plain exists without a catalogue, while missing is refused by the
  // inner DoesFolderExist, whose name stays in the message before :InitFolder is added.
  struct Case {
    std::string source, target;
    int code;
    std::string message;
  } cases[] = {
      {"", folder, 10, "指定されたFolderが空文字列か、または一致しています:InitFolder"},
      {folder, "", 10, "指定されたFolderが空文字列か、または一致しています:InitFolder"},
      {folder, folder, 10, "指定されたFolderが空文字列か、または一致しています:InitFolder"},
      {folder, folder + "/", 10, "指定されたFolderが空文字列か、または一致しています:InitFolder"},
      {plain, folder, 10, "コピー元 (" + plain + ") が在りません:InitFolder"},
      {missing, folder, 10, "指定されたディレクトリが在りません。:DoesFolderExist:InitFolder"},
      {folder, missing, 10, "コピー先 (" + missing + ") が在りません: InitFolder"},
  };
  for (const Case& c : cases) {
    FolderDatabase db;
    EXPECT_EQ(db.InitFolder(c.source, c.target), c.code) << c.source << " → " << c.target;
    EXPECT_EQ(db.GetDbLastError().message, c.message);
  }
  // The refused target was not created on the way.
  EXPECT_FALSE(testsupport::fileExists(FolderDatabase::CataloguePath(missing)));
}

TEST_F(FolderDatabaseTest, InitFolderDoesNotReplaceACatalogueThatIsOpen) {
  const std::string target = dir.file("target");
  makeCatalogueFolder(target);
  // This row marks the catalogue, so the count below can tell it from a fresh template copy.
  CatalogueRows(target).addItem(ItemRow{.itemNo = 1});
  FolderDatabase holder;
  ASSERT_EQ(holder.OpenFolder(target, false), 0);

  FolderDatabase db;
  EXPECT_EQ(db.InitFolder(templateDbFolder(), target), 140);
  EXPECT_EQ(db.GetDbLastError().message, "コピーに失敗");
  // The system error is EBUSY, which tells a caller that the catalogue is in use rather than that
  // the copy itself broke.
  EXPECT_EQ(db.GetDbLastError().systemError, static_cast<std::uint32_t>(EBUSY));
  // Reads through the holder's own connection, because a second one would be refused while the
  // catalogue is open.
  CountRecordset count(CatalogueEngine(holder));
  count.open(OpenType::Snapshot, "SELECT Count(*) AS Count FROM ItemMST");
  EXPECT_EQ(count->Count, 1);
}

TEST_F(FolderDatabaseTest, InitFolderReportsAFailedCopyWithTheSystemError) {
  const std::string target = dir.file("target");
  QDir().mkpath(QString::fromStdString(target));
  FolderDatabase db;
  {
    // While this object lives, copying fails with ENOSPC, as on a full disk. The block ends the
    // fault before the checks.
    platform::ScopedFileFaults full(platform::failFileOpsOf(platform::FileOp::Copy, ENOSPC));
    EXPECT_EQ(db.InitFolder(templateDbFolder(), target), 140);
  }
  EXPECT_EQ(db.GetDbLastError().message, "コピーに失敗");
  EXPECT_EQ(db.GetDbLastError().systemError, static_cast<std::uint32_t>(ENOSPC));
  // A copy that failed leaves the target empty, hidden files included, so the folder still counts
  // as one without a catalogue.
  EXPECT_TRUE(QDir(QString::fromStdString(target)).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// ---- OpenFolder / CloseFolder ---------------------------------------------

TEST_F(FolderDatabaseTest, OpenAndCloseFollowTheLifeCycle) {
  FolderDatabase db;
  EXPECT_EQ(db.OpenFolder("", false), 10);
  EXPECT_EQ(db.GetDbLastError().message, "空文字列が指定されました :OpenFolder");
  // The path is given with a closing slash; FolderPath then returns it without one.
  ASSERT_EQ(db.OpenFolder(folder + "/", false), 0);
  EXPECT_EQ(db.FolderPath(), folder);
  EXPECT_TRUE(db.CanUpdate());
  // One object holds one folder at a time: a second open gives 30 even for the same path, and the
  // first stays in place to be closed below.
  EXPECT_EQ(db.OpenFolder(folder, false), 30);
  EXPECT_EQ(db.GetDbLastError().message, "すでにDBがオープンされています。:OpenFolder");
  EXPECT_EQ(db.CloseFolder(), 0);
  EXPECT_EQ(db.FolderPath(), "");
  // Closing twice is an error with its own code, 40, the one also given for enumerating without an
  // open folder.
  EXPECT_EQ(db.CloseFolder(), 40);
  EXPECT_EQ(db.GetDbLastError().message, "すでにDBがクローズされています: CloseFolder");
  // Only the catalogue is left in the folder: no lock or journal file.
  EXPECT_EQ(QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::Hidden |
                                                             QDir::NoDotAndDotDot),
            QStringList{"info.mdb"});
}

TEST_F(FolderDatabaseTest, AFailedOpenKeepsTheEngineFieldsAndThePath) {
  const std::string empty = dir.file("empty");
  QDir().mkpath(QString::fromStdString(empty));
  FolderDatabase db;
  // The folder exists but holds no catalogue. Opening reports the engine's error 120, where
  // DoesFolderExist would return 0 and exists 0.
  EXPECT_EQ(db.OpenFolder(empty, false), 120);
  const DbLastError error = db.GetDbLastError();
  EXPECT_EQ(error.message, "DAOのエラーです。:OpenFolder");
  EXPECT_NE(error.daoErrorCode, 0);
  EXPECT_EQ(error.source, "SQLite");
  EXPECT_FALSE(error.description.empty());
  EXPECT_FALSE(db.IsOpen());
  // After a failed open the path is kept although nothing is open, so IsOpen, not FolderPath,
  // tells whether there is a catalogue. CloseFolder, by contrast, empties the path.
  EXPECT_EQ(db.FolderPath(), empty);
  // The engine never makes a catalogue of its own.
  EXPECT_FALSE(testsupport::fileExists(FolderDatabase::CataloguePath(empty)));
}

TEST_F(FolderDatabaseTest, ASecondOpenOfTheSameCatalogueFails) {
  // Runs through 2 * 2 * 2 = 8 combinations of read-only flags and spellings of the path. Two
  // readers exclude each other as well, and a closing slash does not get past the lock. At the end
  // of a pass first is destroyed, which frees the catalogue for the next.
  for (bool firstReadOnly : {false, true}) {
    FolderDatabase first;
    ASSERT_EQ(first.OpenFolder(folder, firstReadOnly), 0);
    for (const std::string& path : {folder, folder + "/"}) {
      for (bool secondReadOnly : {false, true}) {
        FolderDatabase second;
        EXPECT_EQ(second.OpenFolder(path, secondReadOnly), 120)
            << firstReadOnly << secondReadOnly << path;
        EXPECT_EQ(second.GetDbLastError().message, "DAOのエラーです。:OpenFolder");
        int exists = -1, version = 0;
        EXPECT_EQ(second.DoesFolderExist(path, exists, version), 120);
      }
    }
  }
  // Once the holder is gone the catalogue opens again.
  FolderDatabase later;
  EXPECT_EQ(later.OpenFolder(folder, false), 0);
}

TEST_F(FolderDatabaseTest, AnotherProcessCannotOpenAnOpenCatalogue) {
  FolderDatabase db;
  ASSERT_EQ(db.OpenFolder(folder, true), 0);
  const std::string path = FolderDatabase::CataloguePath(folder);
  // The child reads the catalogue with plain SQLite, as any other program
  // would; exit status 0 means it could read.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child leaves with _exit, so it runs no destructors for the inherited db and does not go on
  // through the remaining tests.
  if (child == 0) {
    sqlite3* other = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &other, SQLITE_OPEN_READONLY, nullptr);
    // Opening is not enough to prove anything, as SQLite reads the file and takes its lock with
    // the first statement.
    if (rc == SQLITE_OK) rc = sqlite3_exec(other, "SELECT * FROM SysEnv", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    _exit(rc == SQLITE_OK ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit status, so this is settled before the status is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "another process read an open catalogue";
}

TEST_F(FolderDatabaseTest, AReadOnlyOpenRefusesChanges) {
  FolderDatabase db;
  ASSERT_EQ(db.OpenFolder(folder, true), 0);
  EXPECT_FALSE(db.CanUpdate());
  // The refusal comes from the engine as an exception, not as a result code, so code that writes
  // through CatalogueEngine should ask CanUpdate first.
  EXPECT_THROW(CatalogueEngine(db).execute("UPDATE SysEnv SET Platform = 'x'"), DbException);
  VersionRecordset version(CatalogueEngine(db));
  version.open(OpenType::Snapshot, "SELECT * FROM SysEnv");
  EXPECT_EQ(version->ApplicationVersion, "3.0");
}

TEST_F(FolderDatabaseTest, TheDestructorClosesAnOpenCatalogue) {
  {
    FolderDatabase db;
    ASSERT_EQ(db.OpenFolder(folder, false), 0);
  }
  FolderDatabase again;
  // This would return 120 if the object above still held the catalogue.
  EXPECT_EQ(again.OpenFolder(folder, false), 0);
}

// ---- what a killed copy into the folder left -------------------------------

// A copy into the folder killed before its rows were committed left its
// hidden partial copy and, placed under its name, a copy without a row that
// made a retry fail. Opening the folder removes exactly those: files still
// linked to a partial copy that no row names. A user's file of the same name
// and a copy whose row was committed stay.
TEST_F(FolderDatabaseTest, OpeningRemovesWhatAKilledCopyLeftAndNothingElse) {
  // Title and extension together name the document's file, here recorded.doc, and that is how a
  // file in the folder is matched to its row.
  CatalogueRows(folder).addItem({.itemNo = 1, .title = "recorded", .ext = "doc"});
  // Sets up the state between placing a copy and removing its partial name: two hard links to one
  // file, .stray.doc.part.Ab12Cd and stray.doc for example.
  auto placeLinked = [&](const std::string& name) {
    testsupport::writeFile(platform::joinPath(folder, "." + name + ".part.Ab12Cd"), name);
    ASSERT_EQ(::link(platform::joinPath(folder, "." + name + ".part.Ab12Cd").c_str(),
                     platform::joinPath(folder, name).c_str()),
              0);
  };
  placeLinked("stray.doc");     // placed, no row: the killed copy's
  placeLinked("recorded.doc");  // placed and recorded: the folder's document
  // The names fit together, but these are two separate files and not links to one. The partial
  // copy goes and mine.doc stays, although no row names it.
  testsupport::writeFile(platform::joinPath(folder, ".mine.doc.part.Zz99zz"), "partial");
  testsupport::writeFile(platform::joinPath(folder, "mine.doc"), "the user's own file");
  // A partial copy that was never placed, so there is no second file to consider.
  testsupport::writeFile(platform::joinPath(folder, ".lost.doc.part.Qq11qq"), "half a copy");
  // The name ends in .part but lacks the leading point and the closing letters of a partial copy,
  // so it is left alone.
  testsupport::writeFile(platform::joinPath(folder, "notes.part"), "the user's");

  FolderDatabase readOnly;
  // Opened read-only first, while everything is still there, and closed again because the writable
  // open below would otherwise be refused.
  ASSERT_EQ(readOnly.OpenFolder(folder, true), 0);
  ASSERT_EQ(readOnly.CloseFolder(), 0);
  EXPECT_TRUE(testsupport::fileExists(platform::joinPath(folder, "stray.doc"))) << "a read-only open changes nothing";

  FolderDatabase db;
  ASSERT_EQ(db.OpenFolder(folder, false), 0);
  std::vector<std::string> left;
  for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name))
    left.push_back(name.toStdString());
  // Hidden files are listed too, so the four partial copies are shown to be gone along with
  // stray.doc. recorded.doc lost its partial name but keeps its content through the other link.
  EXPECT_EQ(left, (std::vector<std::string>{"info.mdb", "mine.doc", "notes.part", "recorded.doc"}));
  EXPECT_EQ(testsupport::readFile(platform::joinPath(folder, "mine.doc")), "the user's own file");
}

// ---- ShowLastDbError ------------------------------------------------------

TEST_F(FolderDatabaseTest, ShowLastDbErrorShowsTheDocumentCatalogueMessage) {
  platform::RecordingUserInteraction boxes;
  FolderDatabase document, other;
  // Registers the address of a local object, which is why the test sets it back to nullptr before
  // document is destroyed.
  SetActiveFolderDatabase(&document);
  document.CloseFolder();  // "すでにDBがクローズされています: CloseFolder"
  // Fails for another reason than document, so the text in a box tells whose error was shown.
  other.OpenFolder("", false);

  // The code is handed back unchanged whether or not a box appears. 0 shows nothing, a negative
  // code is silent when the flag is true, and a positive one is shown even then, so of these four
  // calls the last two open a box.
  EXPECT_EQ(ShowLastDbError(0, false), 0);
  EXPECT_EQ(ShowLastDbError(-20, true), -20);
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(ShowLastDbError(-20, false), -20);
  EXPECT_EQ(ShowLastDbError(10, true), 10);
  ASSERT_EQ(boxes.shown().size(), 2u);
  // Always the document's own message, whichever object failed, without
  // the operation's name.
  EXPECT_EQ(boxes.shown()[1].text, "すでにDBがクローズされています");
  EXPECT_EQ(boxes.shown()[1].buttons, platform::Buttons::Ok);

  // A caller holding the failed catalogue shows that one's own message.
  boxes.clear();
  // The same rules with the catalogue named by the caller: 0 and the flagged -20 stay silent, and
  // only 10 opens a box.
  EXPECT_EQ(ShowDbError(0, other, false), 0);
  EXPECT_EQ(ShowDbError(-20, other, true), -20);
  EXPECT_EQ(ShowDbError(10, other, false), 10);
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, DbMessageForUser(other.GetDbLastError().message));
  EXPECT_NE(boxes.shown()[0].text, "すでにDBがクローズされています");
  SetActiveFolderDatabase(nullptr);
}

TEST(DbMessageForUser, LeavesOutTheOperationNames) {
  // Pairs of recorded message and shown text. Names are cut from the end, several in a row if need
  // be: ":OpenFolder:CompactFolder" goes entirely. The colon in /home/a:b stays, because what
  // follows it is not just an operation's name.
  const std::pair<const char*, const char*> cases[] = {
      {"データベースファイルのコピーまたは削除に失敗しました。 : CompactFolder",
       "データベースファイルのコピーまたは削除に失敗しました。"},
      {"DAOのエラーです。:OpenFolder:CompactFolder", "DAOのエラーです。"},
      {"リードオンリーです。 : RegisterItem", "リードオンリーです。"},
      {"GetFirst..(),GetNext..()のループ中です。: RegisterItem", "GetFirst..(),GetNext..()のループ中です。"},
      {"コピー先 (/home/a:b) が在りません: InitFolder", "コピー先 (/home/a:b) が在りません"},
      {"コピーに失敗", "コピーに失敗"},
      {"DAOエラーです。: SetItemInfo MASK", "DAOエラーです。"},
      {"リードオンリーです。: SetStackInfo's MASK", "リードオンリーです。"},
      {"MemoryException : SetItemInfo's MASK", "MemoryException"},
      // Words after a colon that are no operation's name stay.
      {"cannot copy a to b: No such file or directory", "cannot copy a to b: No such file or directory"},
      {"読めません: 2 MASK", "読めません: 2 MASK"},
      // Nothing but a name: better the name than an empty box.
      {": CloseFolder", ": CloseFolder"},
  };
  for (const auto& [message, shown] : cases) EXPECT_EQ(DbMessageForUser(message), shown) << message;
}

TEST(FolderDatabaseTemplate, HoldsTheTenTablesAndOneCurrentSysEnvRow) {
  SqliteDatabase raw;
  raw.openShared(platform::joinPath(templateDbFolder(), "info.mdb"));
  // The names are joined in sorted order and compared as one text, so a table too many fails just
  // like one that is missing.
  Statement tables(raw, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  std::string names;
  while (tables.step()) names += tables.textAt(0) + " ";
  EXPECT_EQ(names,
            "AnnBoxMST CommentMST CreatorMST ItemMST ItemTRN KeywordMST SortTRN StackMST SysEnv "
            "ThumbMST ");
  VersionRecordset version(raw);
  version.open(OpenType::Snapshot, "SELECT * FROM SysEnv");
  // Asserted rather than expected, because the fields read next need a row to be there.
  ASSERT_EQ(version.recordCount(), 1u);
  EXPECT_EQ(version->ApplicationVersion, "3.0");
  EXPECT_EQ(version->DatabaseVersion, 10000);
}

}  // namespace
