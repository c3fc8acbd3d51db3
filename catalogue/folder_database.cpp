#include "catalogue/folder_database.h"

#include "catalogue/catalogue_engine.h"

#include "catalogue/folder_annotations.h"
#include "catalogue/folder_attributes.h"
#include "catalogue/folder_compaction.h"
#include "catalogue/folder_connection.h"
#include "catalogue/folder_enumeration.h"
#include "catalogue/folder_fields.h"
#include "catalogue/folder_items.h"
#include "catalogue/folder_lookups.h"
#include "catalogue/folder_stacks.h"
#include "catalogue/folder_thumbnails.h"
#include "catalogue/folder_transfer.h"
#include "catalogue/job_delegate.h"
#include "catalogue/recordsets.h"
#include "catalogue/sqlite_database.h"
#include "catalogue/removal_record.h"
#include "catalogue/rename_record.h"

#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"

#include <sqlite3.h>

#include <dirent.h>
#include <sys/stat.h>

#include <QLoggingCategory>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcCatalogue, "brindel.catalogue")

const FolderDatabase* gActiveDatabase = nullptr;

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A catalogue whose header is whole may still be damaged inside (a torn
// write, a disk error): read as it is, it would show an empty or partial
// folder and take new rows into broken pages. The quick check reads every
// page once, which a compaction does anyway, and skips only the index-to-
// table cross checks.
void checkIntegrity(SqliteDatabase& db) {
  Statement check(db, "PRAGMA quick_check(1)");
  if (!check.step()) throw DbException(SQLITE_CORRUPT, "quick_check gave no answer");
  const std::string verdict = check.textAt(0);
  if (verdict != "ok") throw DbException(SQLITE_CORRUPT, verdict);
}

// The columns the program reads and writes, table by table: a catalogue
// that lacks one is not one the program can use.
void checkSchema(SqliteDatabase& db) {
  static const std::vector<std::pair<const char*, std::vector<const char*>>> kColumns = {
      {"ItemMST",
       {"ItemNo", "ItemTitle", "ItemExt", "ImageLevel", "OLELevel", "FullTextLevel", "TextExt", "OfficialDate",
        "LastModifiedDate", "LastAccessedDate", "StackNo", "PageNo", "SingleItemPosX", "SingleItemPosY",
        "SearchHit"}},
      {"StackMST",
       {"StackNo", "StackTitle", "OfficialDate", "LastModifiedDate", "LastAccessedDate", "CurPageNo",
        "StackPosX", "StackPosY", "SearchHit"}},
      {"ThumbMST", {"ItemNo", "ThumbDateTime", "ThumbSizeX", "ThumbSizeY", "ThumbData"}},
      {"AnnBoxMST",
       {"ID", "ItemNo", "AnnType", "BoxTop", "BoxLeft", "BoxBottom", "BoxRight", "FontName", "FontSize",
        "FontBold", "FontItalic", "FontUnderline", "FontStrikeOut", "FontCharSet", "FontFamily", "AnnParam1",
        "AnnParam2", "AnnParam3", "ForeColor", "BackColor", "BoxString"}},
      {"CommentMST", {"ItemNo", "Comment"}},
      {"KeywordMST", {"ItemNo", "Keyword"}},
      {"CreatorMST", {"ItemNo", "Creator"}},
      {"ItemTRN", {"ItemNo", "StackNo"}},
      {"SortTRN", {"ItemNo", "StackNo", "Title", "OfficialDate", "LastModifiedDate", "LastAccessedDate"}},
      {"SysEnv", {"DatabaseVersion", "ApplicationVersion"}},
  };
  std::set<std::string> present;
  Statement columns(db,
                    "SELECT m.name || '.' || lower(c.name) FROM sqlite_master AS m, pragma_table_info(m.name) AS c "
                    "WHERE m.type = 'table'");
  while (columns.step()) present.insert(columns.textAt(0));
  for (const auto& [table, names] : kColumns)
    for (const char* name : names) {
      const std::string wanted = std::string(table) + "." + QString::fromLatin1(name).toLower().toStdString();
      if (!present.count(wanted))
        throw DbException(SQLITE_CORRUPT, "the catalogue has no column " + std::string(table) + "." + name);
    }
}

// One trailing slash goes, as the catalogue's folder paths are kept.
std::string withoutOneTrailingSlash(const std::string& folder) {
  if (folder.size() > 1 && folder.back() == '/') return folder.substr(0, folder.size() - 1);
  return folder;
}

}  // namespace

struct FolderDatabase::Parts {
  explicit Parts(FolderConnection& owned) : connection(owned) {}
  // The connection, its folder and the last failure, shared with the parts.
  FolderConnection& connection;
  // The parts, each over connection.
  FolderAttributes attributes{connection};
  FolderCompaction compaction{connection};
  FolderItems items{connection};
  FolderStacks stacks{connection};
  FolderFields fields{connection};
  FolderThumbnails thumbnails{connection};
  FolderTransfer transfer{connection, items};
  // The caller's transactions, innermost last.
  std::vector<std::unique_ptr<Transaction>> callerTransactions;
  // Partial names of placed copies whose rows are not committed yet.
  std::vector<std::string> heldPartials;
  // The connection's loan to the thread that borrows the catalogue.
  std::optional<ThreadLoan> loan;
};

static_assert(std::string_view(FolderDatabase::kBackupFileName) == FolderCompaction::kBackupFileName);

FolderConnectionOwner::FolderConnectionOwner() : connection_(std::make_unique<FolderConnection>()) {}

FolderConnectionOwner::~FolderConnectionOwner() = default;

FolderDatabase::FolderDatabase()
    : FolderLookups(ownedConnection()),
      FolderEnumeration(ownedConnection()),
      FolderAnnotations(ownedConnection()),
      d_(std::make_unique<Parts>(ownedConnection())) {
  d_->connection.setEnumerationProbe([this] { return EnumerationRunning(); });
}

FolderDatabase::~FolderDatabase() {
  if (IsOpen()) CloseFolder();
  if (gActiveDatabase == this) gActiveDatabase = nullptr;
}

std::string FolderDatabase::CataloguePath(const std::string& folder) {
  return platform::joinPath(withoutOneTrailingSlash(folder), kCatalogueFileName);
}

bool FolderDatabase::CatalogueIsNotAFile(const std::string& folder) {
  struct stat st {};
  return ::stat(CataloguePath(folder).c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string CatalogueNotAFileMessage(const std::string& folder) {
  return "このフォルダのデータベースはファイルではないため、フォルダを使えません。\n" +
         FolderDatabase::CataloguePath(folder);
}

// ---- DoesFolderExist ------------------------------------------------------

int FolderDatabase::DoesFolderExist(const std::string& folder, int& isCatalogue, int& version) {
  isCatalogue = 0;
  if (IsOpen())
    return SetError(dbresult::kAlreadyOpen, "すでにデータベースがオープンされています。:DoesFolderExist");
  if (folder.empty()) return SetError(dbresult::kBadArgument, "文字列が、空文字列です。:DoesFolderExist");
  if (!isDirectory(folder))
    return SetError(dbresult::kBadArgument, "指定されたディレクトリが在りません。:DoesFolderExist");
  if (const int recovered = d_->compaction.RecoverInterruptedCompaction(folder); recovered != dbresult::kOk)
    return SetError(recovered, d_->connection.lastError().message + ":DoesFolderExist");
  const std::string path = CataloguePath(folder);
  if (!platform::isRegularFile(path)) {
    // A catalogue whose making was cut short leaves only its temporary copy:
    // no row can name anything here, and no one else holds a catalogue to
    // write through, so every temporary of the program goes.
    if (const int removed = platform::removeLeftoverTemporaries(withoutOneTrailingSlash(folder), {}); removed > 0)
      qCInfo(lcCatalogue).noquote() << "removed" << removed << "files a killed write left in"
                                    << QString::fromStdString(folder);
    return dbresult::kOk;
  }

  // The database is closed again on every path, failures included, so that
  // a caller can repair the folder and test it again.
  const int result = d_->connection.guard("DAOのエラーです。:DoesFolderExist", "MemoryException :DoesFolderExist", [&] {
    d_->connection.db().openExclusive(path, false);
    checkIntegrity(d_->connection.db());
    VersionRecordset versionRows(d_->connection.db());
    versionRows.open(OpenType::Snapshot, "SELECT * FROM SysEnv");
    if (versionRows.isEOF()) {
      versionRows.close();
      d_->connection.db().close();
      return SetError(dbresult::kBadArgument, "FDDBのデータベースではありません。:DoesFolderExist");
    }
    checkSchema(d_->connection.db());
    version = versionRows->DatabaseVersion;
    if (versionRows->ApplicationVersion == "1.0") {
      // The first format kept no full-text level for web pages and mails.
      Transaction upgrade(d_->connection.db());
      d_->connection.db().execute(
          "UPDATE ItemMST SET FullTextLevel = 1 WHERE ItemExt IN('html','htm','mht','mhtml','eml')");
      d_->connection.db().execute("UPDATE SysEnv SET ApplicationVersion = ?", "3.0");
      upgrade.commit();
    }
    versionRows.close();
    d_->connection.db().close();
    isCatalogue = 1;
    return dbresult::kOk;
  });
  d_->connection.db().close();
  return result;
}

// ---- InitFolder -----------------------------------------------------------

int FolderDatabase::InitFolder(const std::string& source, const std::string& target) {
  if (source.empty() || target.empty() || source == target ||
      withoutOneTrailingSlash(source) == withoutOneTrailingSlash(target))
    return SetError(dbresult::kBadArgument,
                    "指定されたFolderが空文字列か、または一致しています:InitFolder");
  int exists = 0, version = 0;
  const int tested = DoesFolderExist(source, exists, version);
  if (tested != dbresult::kOk) return SetError(tested, d_->connection.lastError().message + ":InitFolder");
  if (!exists)
    return SetError(dbresult::kBadArgument, "コピー元 (" + source + ") が在りません:InitFolder");
  if (!isDirectory(target))
    return SetError(dbresult::kBadArgument, "コピー先 (" + target + ") が在りません: InitFolder");
  // What the user keeps under the catalogue's name is neither replaced nor
  // mistaken for a copy that failed.
  if (CatalogueIsNotAFile(target))
    return SetError(dbresult::kBadArgument, CatalogueNotAFileMessage(target) + ":InitFolder");

  const std::string to = CataloguePath(target);
  // A catalogue that someone holds open is not replaced under them: their
  // later changes would go to a file that no longer has a name.
  if (FolderConnection::IsHeldOpen(to)) {
    d_->connection.lastError().systemError = EBUSY;
    return SetError(dbresult::kCopyFailed, "コピーに失敗");
  }
  // The catalogue is the user's papers' record, whatever the empty one's mode.
  const int error = platform::copyFileReplacingAsPrivate(CataloguePath(source), to);
  if (error != 0) {
    d_->connection.lastError().systemError = static_cast<std::uint32_t>(error);
    return SetError(dbresult::kCopyFailed, "コピーに失敗");
  }
  return dbresult::kOk;
}

bool FolderDatabase::IsInUse(const DbLastError& error) {
  const int code = error.daoErrorCode & 0xFF;
  return error.code == dbresult::kEngine && (code == SQLITE_BUSY || code == SQLITE_LOCKED);
}

bool FolderDatabase::IsHeldOpen(const std::string& folder) {
  return FolderConnection::IsHeldOpen(CataloguePath(folder));
}

bool FolderDatabase::IsDamaged(const DbLastError& error) {
  const int code = error.daoErrorCode & 0xFF;
  return error.code == dbresult::kEngine && (code == SQLITE_CORRUPT || code == SQLITE_NOTADB);
}

bool FolderDatabase::IsDiskFull(const DbLastError& error) {
  if (error.code == dbresult::kEngine) return (error.daoErrorCode & 0xFF) == SQLITE_FULL;
  // A file step's system error: a copy's, or a compaction's (whose file
  // errors share the inconsistent catalogue's code).
  return (error.code == dbresult::kCopyFailed || error.code == dbresult::kInconsistent) &&
         error.systemError == ENOSPC;
}

// ---- OpenFolder / CloseFolder ---------------------------------------------

int FolderDatabase::OpenFolder(const std::string& folder, bool readOnly) {
  if (folder.empty()) return SetError(dbresult::kBadArgument, "空文字列が指定されました :OpenFolder");
  if (IsOpen()) return SetError(dbresult::kAlreadyOpen, "すでにDBがオープンされています。:OpenFolder");
  d_->connection.setFolderPath(withoutOneTrailingSlash(folder));
  const std::string& folderPath = d_->connection.folderPath();
  if (const int recovered = d_->compaction.RecoverInterruptedCompaction(folderPath); recovered != dbresult::kOk)
    return SetError(recovered, d_->connection.lastError().message + ":OpenFolder");
  if (CatalogueIsNotAFile(folderPath))
    return SetError(dbresult::kBadArgument, CatalogueNotAFileMessage(folderPath) + ":OpenFolder");
  // Before this catalogue is held: the source reads it to decide.
  if (!readOnly) FinishMoveIntoThisFolder();
  const int opened = d_->connection.guard("DAOのエラーです。:OpenFolder", "MemoryException :OpenFolder", [&] {
    d_->connection.db().openExclusive(CataloguePath(folderPath), readOnly);
    try {
      // Held exclusively now: no rename or copy in this folder is under way.
      if (!readOnly) {
        FinishInterruptedRename();
        RemoveLeftoverCopies();
      }
    } catch (...) {
      d_->connection.db().close();
      throw;
    }
    return dbresult::kOk;
  });
  // After the guard: the repair goes through the catalogue's own removals.
  if (opened == dbresult::kOk && !readOnly) FinishInterruptedRemoval();
  return opened;
}

namespace {

// The row whose document file is ?1 (ItemTitle holds the file name; a
// title without extension ends in its point there).
constexpr const char* kRowNamingFile = "SELECT 1 FROM ItemMST WHERE ItemTitle IN (?1, ?2)";

// Whether the catalogue of folder holds a row naming each file; false when
// it cannot be read (held by another, missing, damaged).
bool catalogueNamesAll(const std::string& folder, const std::vector<std::string>& names, bool& holdsAll) {
  // A folder that lost its catalogue (not one whose compaction was cut
  // short: its open puts the backup back) holds nothing.
  if (!platform::nameTaken(FolderDatabase::CataloguePath(folder)) &&
      !platform::nameTaken(platform::joinPath(folder, FolderDatabase::kBackupFileName))) {
    holdsAll = false;
    return true;
  }
  try {
    SqliteDatabase target;
    target.openShared(FolderDatabase::CataloguePath(folder));
    holdsAll = true;
    for (const std::string& name : names) {
      Statement row(target, kRowNamingFile);
      row.bind(1, name);
      row.bind(2, name + ".");
      if (!row.step()) holdsAll = false;
    }
    return true;
  } catch (const DbException&) {
    return false;
  }
}

}  // namespace

void FolderDatabase::FinishMoveIntoThisFolder() {
  static thread_local bool finishing = false;  // a source that is a target in turn waits
  const std::string folderPath = d_->connection.folderPath();
  const std::string source = removalrecord::ArrivalMarkSource(folderPath);
  if (source.empty() || finishing) return;
  if (source != folderPath && platform::nameTaken(removalrecord::RecordPath(source))) {
    finishing = true;
    FolderDatabase from;
    if (from.OpenFolder(source, false) == dbresult::kOk) from.CloseFolder();
    finishing = false;
  }
  // Kept while the source could not decide.
  if (source == folderPath || !platform::nameTaken(removalrecord::RecordPath(source)))
    removalrecord::RemoveArrivalMark(folderPath);
}

void FolderDatabase::FinishInterruptedRemoval() {
  const std::string& folderPath = d_->connection.folderPath();
  removalrecord::RepairCalls calls;
  calls.rowNamed = [&](const std::string& name) {
    try {
      Statement row(d_->connection.db(), kRowNamingFile);
      row.bind(1, name);
      row.bind(2, name + ".");
      return row.step();
    } catch (const DbException&) {
      return true;  // not known to be gone: the file stays
    }
  };
  calls.targetHolds = catalogueNamesAll;
  calls.unregister = [&](int entryKind, int entryNo, const std::vector<std::string>& names) {
    // Only the entry the record names, with the very files it names.
    std::vector<std::string> held;
    try {
      Statement rows(d_->connection.db(), entryKind != 0
                                              ? "SELECT ItemTitle FROM ItemMST WHERE StackNo = ? ORDER BY PageNo"
                                              : "SELECT ItemTitle FROM ItemMST WHERE ItemNo = ?");
      rows.bind(1, entryNo);
      while (rows.step()) {
        std::string title = rows.textAt(0);
        if (!title.empty() && title.back() == '.') title.pop_back();  // the file of a title without extension
        held.push_back(std::move(title));
      }
    } catch (const DbException&) {
      return;
    }
    std::vector<std::string> named = names;
    std::sort(held.begin(), held.end());
    std::sort(named.begin(), named.end());
    if (held != named) return;
    DissolvedStack dissolved;
    if (entryKind != 0)
      UnregisterStack(entryNo);
    else
      UnregisterItem(entryNo, dissolved);
  };
  const removalrecord::Repair repair = removalrecord::RepairInterrupted(folderPath, calls);
  if (repair != removalrecord::Repair::None)
    qCInfo(lcCatalogue).noquote() << "an interrupted removal in" << QString::fromStdString(folderPath)
                                  << (repair == removalrecord::Repair::Finished ? "finished"
                                      : repair == removalrecord::Repair::Undone ? "undone"
                                                                                : "left alone");
}

void FolderDatabase::RemoveLeftoverCopies() {
  const std::string& folderPath = d_->connection.folderPath();
  // The files the rows name, whatever their case, are kept whoever made
  // them; the rows are read only when a placed copy asks.
  std::optional<std::set<std::string>> named;
  auto isNamed = [&](const std::string& name) {
    if (!named) {
      named.emplace();
      Statement rows(d_->connection.db(), "SELECT ItemTitle, TextExt FROM ItemMST");
      while (rows.step()) {
        // ItemTitle holds the file name; the attached text adds TextExt to
        // it. (Adding the extension again would take "a.txt.TXT", a text
        // that no row names, for the file of the document "a.txt".)
        const std::string name = rows.textAt(0);
        named->insert(platform::asciiUpper(name));
        if (!rows.textAt(1).empty()) named->insert(platform::asciiUpper(name + "." + rows.textAt(1)));
      }
    }
    return named->count(platform::asciiUpper(name)) != 0;
  };
  if (const int removed = platform::removeLeftoverTemporaries(folderPath, isNamed); removed > 0)
    qCInfo(lcCatalogue).noquote() << "removed" << removed << "files a killed write left in"
                                  << QString::fromStdString(folderPath);
}

void FolderDatabase::FinishInterruptedRename() {
  const std::string& folderPath = d_->connection.folderPath();
  auto rowNamed = [&](const std::string& name) {
    // ItemTitle holds the file name (a title without extension ends in its
    // point there); exactly, as the disk compares.
    Statement rows(d_->connection.db(), "SELECT ItemTitle FROM ItemMST");
    while (rows.step())
      if (const std::string stored = rows.textAt(0); stored == name || stored == name + ".") return true;
    return false;
  };
  const renamerecord::Repair repair = renamerecord::RepairInterrupted(folderPath, rowNamed);
  if (repair != renamerecord::Repair::None)
    qCInfo(lcCatalogue).noquote() << "an interrupted rename in" << QString::fromStdString(folderPath)
                                  << (repair == renamerecord::Repair::Finished ? "finished"
                                      : repair == renamerecord::Repair::Undone ? "undone"
                                                                               : "left alone");
}

void FolderDatabase::HoldPartialCopyUntilCommit(const std::string& partial) {
  if (partial.empty()) return;
  if (d_->callerTransactions.empty()) {
    platform::releasePartialCopy(partial);
    return;
  }
  d_->heldPartials.push_back(partial);
}

void FolderDatabase::EndHeldPartials(bool committed) {
  if (!d_->callerTransactions.empty() || d_->heldPartials.empty()) return;
  if (committed) {
    for (const std::string& partial : d_->heldPartials) platform::releasePartialCopy(partial);
  } else {
    RemoveLeftoverCopies();
  }
  d_->heldPartials.clear();
}

int FolderDatabase::CloseFolder() {
  if (!IsOpen()) return SetError(dbresult::kNotOpen, "すでにDBがクローズされています: CloseFolder");
  return d_->connection.guard("DAOのエラーです。: CloseFolder", "MemoryException: CloseFolder", [&] {
    if (const int ended = EndRunningEnumerations(); ended != dbresult::kOk) return ended;
    // What the caller began and never committed is undone, innermost first.
    while (!d_->callerTransactions.empty()) d_->callerTransactions.pop_back();
    EndHeldPartials(false);
    d_->connection.db().close();
    d_->connection.setFolderPath({});
    return dbresult::kOk;
  });
}

// ---- the caller's transactions -------------------------------------------

int FolderDatabase::BeginTransaction() {
  if (!IsOpen()) return SetError(dbresult::kNotOpen, "DBがオープンされていません。: BeginTransaction");
  return d_->connection.guard("DAOのエラーです。: BeginTransaction", "MemoryException : BeginTransaction", [&] {
    d_->callerTransactions.push_back(std::make_unique<Transaction>(d_->connection.db()));
    return dbresult::kOk;
  });
}

int FolderDatabase::CommitTransaction() { return EndTransaction(true, "CommitTransaction"); }

int FolderDatabase::RollbackTransaction() { return EndTransaction(false, "RollbackTransaction"); }

int FolderDatabase::EndTransaction(bool commit, const std::string& operation) {
  if (d_->callerTransactions.empty())
    return SetError(dbresult::kBadArgument, "トランザクションが開始されていません。: " + operation);
  // The transaction leaves the list whatever the outcome: a failed commit
  // rolls it back as it is destroyed.
  std::unique_ptr<Transaction> transaction = std::move(d_->callerTransactions.back());
  d_->callerTransactions.pop_back();
  const int code =
      d_->connection.guard(("DAOのエラーです。: " + operation).c_str(), ("MemoryException : " + operation).c_str(), [&] {
        if (commit)
          transaction->commit();
        else
          transaction->rollback();
        return dbresult::kOk;
      });
  transaction.reset();
  // Copies placed for rows that are durable now lose their partial names;
  // those whose rows were rolled back go.
  try {
    EndHeldPartials(commit && code == dbresult::kOk);
  } catch (...) {
    // Left for the next open, which removes what no row names.
    d_->heldPartials.clear();
  }
  return code;
}

int FolderDatabase::EndRunningEnumerations() {
  // The readers hold no engine state, so ending one cannot fail.
  stopAll();
  stop();
  return dbresult::kOk;
}

// ---- the operations each part answers ----------------------------------

bool FolderDatabase::EnumerationRunning() const { return running(); }

bool FolderDatabase::IsOpen() const { return d_->connection.isOpen(); }
bool FolderDatabase::CanUpdate() const { return d_->connection.canUpdate(); }
const std::string& FolderDatabase::FolderPath() const { return d_->connection.folderPath(); }
DbLastError FolderDatabase::GetDbLastError() const { return d_->connection.lastError(); }
SqliteDatabase& CatalogueEngineAccess::Of(FolderDatabase& database) { return database.d_->connection.db(); }
void FolderDatabase::LendToThisThread() { d_->loan.emplace(d_->connection.db()); }
void FolderDatabase::EndLoan() { d_->loan.reset(); }
bool FolderDatabase::LentToThisThread() const { return d_->connection.db().lentToThisThread(); }
int FolderDatabase::TransactionDepth() const { return static_cast<int>(d_->callerTransactions.size()); }
int FolderDatabase::CompactFolder(const std::string& folder) {
  return d_->compaction.CompactFolder(*this, folder);
}
int FolderDatabase::RestoreFromBackup(const std::string& folder) {
  return d_->compaction.RestoreFromBackup(folder);
}
bool FolderDatabase::TakeRecoveryNotice() { return d_->compaction.TakeRecoveryNotice(); }
int FolderDatabase::DupTo(int kind, int no, FolderDatabase& target, EntryRef& result) {
  return d_->transfer.DupTo(kind, no, target.d_->connection, result);
}
int FolderDatabase::MoveTo(int kind, int no, FolderDatabase& target, EntryRef& result) {
  return d_->transfer.MoveTo(kind, no, target.d_->connection, result);
}
int FolderDatabase::DupToThisItem(int itemNo, const std::string& title, const std::string& ext, int& newItemNo) {
  return d_->transfer.DupToThisItem(itemNo, title, ext, newItemNo);
}
int FolderDatabase::SetError(int code, std::string message) {
  return d_->connection.fail(code, std::move(message));
}
int FolderDatabase::RegisterItem(ItemInfo& info) { return d_->items.RegisterItem(info); }
int FolderDatabase::UnregisterItem(int itemNo, DissolvedStack& dissolved) {
  return d_->items.UnregisterItem(itemNo, dissolved);
}
int FolderDatabase::UnregisterStack(int stackNo) { return d_->items.UnregisterStack(stackNo); }
int FolderDatabase::UnstackAll(int stackNo) { return d_->stacks.UnstackAll(stackNo); }
int FolderDatabase::Unstack1(int stackNo, DissolvedStack& dissolved) {
  return d_->stacks.Unstack1(stackNo, dissolved);
}
int FolderDatabase::MergeN(StackInfo& info, std::span<const MergeElement> elements) {
  return d_->stacks.MergeN(info, elements);
}
int FolderDatabase::ReorderAll(int stackNo, std::span<const std::int32_t> order) {
  return d_->stacks.ReorderAll(stackNo, order);
}
int FolderDatabase::SetComment(int itemNo, const std::string& text) {
  return d_->attributes.SetComment(itemNo, text);
}
int FolderDatabase::SetKeyword(int itemNo, const std::string& text) {
  return d_->attributes.SetKeyword(itemNo, text);
}
int FolderDatabase::SetCreator(int itemNo, const std::string& text) {
  return d_->attributes.SetCreator(itemNo, text);
}
int FolderDatabase::SetAttribute(int itemNo, const std::string& text, const std::string& kind) {
  return d_->attributes.SetAttribute(itemNo, text, kind);
}
int FolderDatabase::GetAttribute(int itemNo, std::string& text, const std::string& kind) {
  return d_->attributes.GetAttribute(itemNo, text, kind);
}
int FolderDatabase::SetItemInfo(const ItemInfo& info, std::uint32_t mask) {
  return d_->fields.SetItemInfo(info, mask);
}
int FolderDatabase::SetStackInfo(const StackInfo& info, std::uint32_t mask) {
  return d_->fields.SetStackInfo(info, mask);
}
int FolderDatabase::SetItemInfos(std::span<const ItemInfo> infos, std::uint32_t mask) {
  return d_->fields.SetItemInfos(infos, mask);
}
int FolderDatabase::SetStackInfos(std::span<const StackInfo> infos, std::uint32_t mask) {
  return d_->fields.SetStackInfos(infos, mask);
}
int FolderDatabase::GetThumbInfo(int itemNo, ThumbInfo& thumb, int& found) {
  return d_->thumbnails.GetThumbInfo(itemNo, thumb, found);
}
int FolderDatabase::SetThumbInfo(const ThumbInfo& thumb) { return d_->thumbnails.SetThumbInfo(thumb); }
int FolderDatabase::UnregisterThumb(int itemNo) { return d_->thumbnails.UnregisterThumb(itemNo); }
int FolderDatabase::GetThumbSizeDate(int itemNo, int& sizeX, int& sizeY, QDateTime& made, int& found) {
  return d_->thumbnails.GetThumbSizeDate(itemNo, sizeX, sizeY, made, found);
}

// ---- the reporter ---------------------------------------------------------

void SetActiveFolderDatabase(const FolderDatabase* database) { gActiveDatabase = database; }

namespace {
constexpr const char* kDiskFullMessage = "空き容量が不足しています。";
}  // namespace

std::string DbFailureForUser(int code, const FolderDatabase& database) {
  const DbLastError error = database.GetDbLastError();
  qCWarning(lcCatalogue).noquote() << "catalogue error" << code << QString::fromStdString(error.message);
  // The engine's words for a full disk name the step, not the cause,
  // which is all the user can act on.
  return FolderDatabase::IsDiskFull(error) ? std::string(kDiskFullMessage) : DbMessageForUser(error.message);
}

int ShowDbError(int code, const FolderDatabase& failed, bool silentNegative) {
  if (code == 0) return 0;
  if (silentNegative && code < 0) return code;
  MessageBoxDelegate().ReportError(DbFailureForUser(code, failed), platform::kDefaultCaption);
  return code;
}

int ShowLastDbError(int code, bool silentNegative) {
  // Always the message of the document's own catalogue, also when the
  // failing object was another one: callers with another instance report
  // through ShowDbError.
  if (gActiveDatabase) ShowDbError(code, *gActiveDatabase, silentNegative);
  return code;
}

namespace {

bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
bool isCapitalChar(char c) { return c >= 'A' && c <= 'Z'; }

// Where the operation name that ends at `end` starts, or `end` when none
// ends there. A name is an ASCII identifier, possessive or not, followed by
// words in capitals, each after one blank: "CompactFolder",
// "SetItemInfo MASK", "SetItemInfo's MASK".
std::size_t operationNameStart(const std::string& message, std::size_t end) {
  std::size_t at = end;
  for (;;) {
    std::size_t word = at;
    while (word > 0 && isCapitalChar(message[word - 1])) --word;
    if (word == at || word < 2 || message[word - 1] != ' ' || !isNameChar(message[word - 2])) break;
    at = word - 1;
  }
  std::size_t start = at;
  while (start > 0 && isNameChar(message[start - 1])) --start;
  if (at - start == 1 && message[start] == 's' && start > 0 && message[start - 1] == '\'') {
    --start;
    while (start > 0 && isNameChar(message[start - 1])) --start;
  }
  // An identifier does not start with a digit.
  if (start == at || !isNameChar(message[start]) || (message[start] >= '0' && message[start] <= '9')) return end;
  return start;
}

}  // namespace

std::string DbMessageForUser(const std::string& message) {
  // Operation names are joined with a colon as the failure passed up
  // through them; nothing else in a message ends so.
  std::size_t end = message.size();
  for (;;) {
    std::size_t at = end;
    while (at > 0 && isBlankChar(message[at - 1])) --at;
    const std::size_t nameEnd = at;
    at = operationNameStart(message, nameEnd);
    if (at == nameEnd) break;
    while (at > 0 && isBlankChar(message[at - 1])) --at;
    if (at == 0 || message[at - 1] != ':') break;
    --at;
    while (at > 0 && isBlankChar(message[at - 1])) --at;
    end = at;
  }
  return end == 0 ? message : message.substr(0, end);
}
