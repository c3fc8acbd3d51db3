#pragma once
// One folder's catalogue: the file info.mdb in the folder directory.
//
//   FolderDatabase   opens one folder's catalogue at a time, exclusively;
//                    every operation returns a result code (dbresult::) and
//                    keeps the last failure in a DbLastError record (both in
//                    catalogue_result.h)
//   ShowLastDbError  shows the message of the active document's catalogue
//   ShowDbError      shows the message of the catalogue that failed
//   SetActiveFolderDatabase  tells the reporter which catalogue that is
//
// FolderDatabase itself keeps the life cycle, the caller's transactions and
// the tidying of a folder at open. Counts and lookups (FolderLookups), the
// First/Next/Post enumerations (FolderEnumeration) and the annotation boxes
// (FolderAnnotations) are its public bases, declared in their own headers;
// every other operation forwards to a part over the one shared connection
// (FolderItems, FolderStacks, FolderAttributes, FolderFields,
// FolderThumbnails, FolderTransfer, FolderCompaction).
//
// Life cycle: closed → OpenFolder → open → CloseFolder (or destructor) →
// closed. DoesFolderExist and InitFolder work on a closed object only.
// While open, the owned recordsets exist; an enumeration runs while its
// recordset is open.
//
// Exclusive use: the catalogue file stays locked while it is open, so a
// second FolderDatabase of this or another process cannot open it (120).
// A read-only open refuses every change with 50.

#include "catalogue/ann_box.h"
#include "catalogue/catalogue_records.h"
#include "catalogue/catalogue_result.h"
#include "catalogue/folder_annotations.h"
#include "catalogue/folder_enumeration.h"
#include "catalogue/folder_lookups.h"

#include <QDateTime>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class FolderConnection;

// The catalogue version that SysEnv.DatabaseVersion holds in every catalogue
// this program makes.
inline constexpr int kCatalogueDatabaseVersion = 10000;

// Makes the connection before the parts that work on it: bases are made
// before members.
class FolderConnectionOwner {
 protected:
  FolderConnectionOwner();
  ~FolderConnectionOwner();
  FolderConnection& ownedConnection() { return *connection_; }

 private:
  std::unique_ptr<FolderConnection> connection_;
};

class FolderDatabase : private FolderConnectionOwner,
                       public FolderLookups,
                       public FolderEnumeration,
                       public FolderAnnotations {
 public:
  static constexpr const char* kCatalogueFileName = "info.mdb";

  FolderDatabase();
  ~FolderDatabase();
  FolderDatabase(const FolderDatabase&) = delete;
  FolderDatabase& operator=(const FolderDatabase&) = delete;

  // Tests whether the directory folder holds a catalogue of this system and
  // upgrades one of the first format. isCatalogue is 0 first, 1 when valid
  // (version then holds SysEnv.DatabaseVersion). Leaves the object closed.
  int DoesFolderExist(const std::string& folder, int& isCatalogue, int& version);
  // Gives target a catalogue by copying source's (the "db" folder holds the
  // empty template) over it.
  int InitFolder(const std::string& source, const std::string& target);
  int OpenFolder(const std::string& folder, bool readOnly);
  int CloseFolder();

  bool IsOpen() const;
  // The engine's own can-update property of the open catalogue.
  bool CanUpdate() const;
  // Without trailing slash; empty when closed (and after a failed open,
  // the folder that was asked for).
  const std::string& FolderPath() const;
  DbLastError GetDbLastError() const;
  // The failure was the engine finding the catalogue held by another
  // connection (of this or another process): the catalogue is in use, not
  // damaged.
  static bool IsInUse(const DbLastError& error);
  // Another connection (of this or another process) holds the folder's
  // catalogue open now.
  static bool IsHeldOpen(const std::string& folder);
  // The failure was the engine finding the catalogue file damaged.
  static bool IsDamaged(const DbLastError& error);
  // The failure was the disk filling up: the engine's or a file step's.
  static bool IsDiskFull(const DbLastError& error);

  // The path of a folder's catalogue: one trailing slash dropped, "info.mdb"
  // appended.
  static std::string CataloguePath(const std::string& folder);
  // The catalogue's name is taken by something that is no file (a folder, a
  // FIFO, a device): no catalogue can be made or opened there, and what
  // lies there is the user's, never replaced.
  static bool CatalogueIsNotAFile(const std::string& folder);

  // ---- lending to one thread ------------------------------------------------
 public:
  // Lends the catalogue to the calling thread until EndLoan (CatalogueLoan
  // does both for one scope): any other thread that reaches it meanwhile
  // fails with the catalogue's code for the engine's misuse instead of
  // racing the borrower. Loans do not nest.
  void LendToThisThread();
  void EndLoan();
  // The catalogue is lent to the calling thread now.
  bool LentToThisThread() const;

  // ---- the caller's transactions -------------------------------------------
 public:
  // Groups the operations that follow into one transaction of the caller's
  // (an import of many files waits for the disk once, at the commit). Each
  // operation inside still runs in a transaction of its own nested in it: a
  // failing one undoes only itself, and the caller decides whether the rest
  // is kept. Transactions nest; they end in the reverse order of their
  // start. CloseFolder rolls back those still open.
  // 40 when closed, 120 from the engine.
  int BeginTransaction();
  // 10 without a transaction of the caller's; 120 from the engine (the
  // transaction is then rolled back).
  int CommitTransaction();
  int RollbackTransaction();
  // Transactions begun and not yet ended.
  int TransactionDepth() const;
  // A document file placed into the folder while still linked to its hidden
  // partial name (platform::placePartialCopy), whose row the caller writes
  // inside the running transaction: the partial name is dropped once the
  // outermost transaction commits, so that a process killed before that
  // leaves a copy the next open knows as unrecorded and removes. A rollback
  // of the outermost transaction removes such copies at once. Outside a
  // transaction the partial name is dropped now.
  void HoldPartialCopyUntilCommit(const std::string& partial);

 private:
  int EndTransaction(bool commit, const std::string& operation);

  // ---- compaction, backup and restore (FolderCompaction) -------------------
 public:
  static constexpr const char* kBackupFileName = "info.bk";
  // Renumbers items and stacks from 1 without gaps, keeps that catalogue as
  // info.bk and puts a compacted copy in its place as info.mdb. The object
  // must be closed; it is closed again on return, failures included. At no
  // moment is there neither a whole info.mdb nor a whole info.bk.
  int CompactFolder(const std::string& folder);
  // Puts info.bk back as info.mdb (no open catalogue needed). 0 also when
  // there is no backup; 140 with the system error when the copy fails, and
  // with EBUSY, copying nothing, while someone holds the catalogue open.
  int RestoreFromBackup(const std::string& folder);
  // True once after DoesFolderExist, OpenFolder or CompactFolder found the
  // folder as a compaction cut short leaves it (info.bk without info.mdb)
  // and put the backup back; the caller tells the user.
  bool TakeRecoveryNotice();

 private:
  // Removes what a write into this folder that was killed left: hidden
  // temporaries and partial copies, and a copy placed under a partial name
  // that no row records (platform::placePartialCopy tells it from the
  // user's files).
  void RemoveLeftoverCopies();
  // Puts the files of a document rename that a killed process left half
  // done where the row says (see rename_record.h).
  void FinishInterruptedRename();
  // Finishes or undoes a delete or a move out of this folder that a killed
  // process left between its commit and its files (see removal_record.h).
  void FinishInterruptedRemoval();
  // Opens the source of a move into this folder that a killed process left
  // under way, so that its record is acted on (see removal_record.h).
  void FinishMoveIntoThisFolder();

  // ---- copying entries between catalogues (FolderTransfer) -----------------
 public:
  // Copies an entry (kind 0: single item, else stack with all its pages)
  // with its attributes, boxes and thumbnails into target under new numbers;
  // result gets the new entry's kind (0 item, 1 stack) and number.
  int DupTo(int kind, int no, FolderDatabase& target, EntryRef& result);
  // DupTo, then removes the entry here. The copy is committed before the
  // removal starts, so a failure leaves the entry in both, never in none.
  int MoveTo(int kind, int no, FolderDatabase& target, EntryRef& result);
  // Copies one item within this catalogue as a single item named
  // title.ext; newItemNo gets its number.
  int DupToThisItem(int itemNo, const std::string& title, const std::string& ext, int& newItemNo);

 private:
  // Records a failure and returns its code.
  int SetError(int code, std::string message);
  // Ends every running enumeration in the order CloseFolder gives.
  int EndRunningEnumerations();
  // An item or stack enumeration is running (changes are refused with 20).
  bool EnumerationRunning() const;
  void EndHeldPartials(bool committed);

  // The connection with its folder and last failure, the parts over it, and
  // the caller's transactions: kept out of this header so that code using a
  // catalogue does not compile against the engine.
  struct Parts;
  std::unique_ptr<Parts> d_;
  // The connection for the search database and for tests that look at rows
  // directly (catalogue_engine.h); catalogue changes go through the
  // operations.
  friend struct CatalogueEngineAccess;

  // ---- catalogue operations: registration, stacking, attributes, field
  // updates, thumbnails -------------------------------------------------------
 public:
  // Registration and removal (FolderItems).
  // Adds one single item; info.ItemNo becomes its number. -20 (no message)
  // when an item of that file name exists, ASCII case ignored.
  int RegisterItem(ItemInfo& info);
  // Removes an item with its thumbnail, boxes and attributes; closes the gap
  // in its stack, dissolving a stack left with one page.
  int UnregisterItem(int itemNo, DissolvedStack& dissolved);
  int UnregisterStack(int stackNo);

  // Stacking (FolderStacks).
  int UnstackAll(int stackNo);
  // Takes the current page out of the stack as a single item.
  int Unstack1(int stackNo, DissolvedStack& dissolved);
  // One new stack of the given items and stacks, pages in element order.
  int MergeN(StackInfo& info, std::span<const MergeElement> elements);
  // order[i] is the new page number of the page now numbered i + 1.
  int ReorderAll(int stackNo, std::span<const std::int32_t> order);

  // Comments, keywords and creators (FolderAttributes).
  int SetComment(int itemNo, const std::string& text);
  int SetKeyword(int itemNo, const std::string& text);
  int SetCreator(int itemNo, const std::string& text);
  // kind: "Comment", "Keyword" or "Creator".
  int SetAttribute(int itemNo, const std::string& text, const std::string& kind);
  int GetAttribute(int itemNo, std::string& text, const std::string& kind);

  // Writes the fields that mask selects (fieldmask::) of one or many rows
  // (FolderFields).
  int SetItemInfo(const ItemInfo& info, std::uint32_t mask);
  int SetStackInfo(const StackInfo& info, std::uint32_t mask);
  int SetItemInfos(std::span<const ItemInfo> infos, std::uint32_t mask);
  int SetStackInfos(std::span<const StackInfo> infos, std::uint32_t mask);

  // An item's thumbnail row (FolderThumbnails).
  int GetThumbInfo(int itemNo, ThumbInfo& thumb, int& found);
  int SetThumbInfo(const ThumbInfo& thumb);
  int UnregisterThumb(int itemNo);
  int GetThumbSizeDate(int itemNo, int& sizeX, int& sizeY, QDateTime& made, int& found);
};

// A transaction of the caller's on a FolderDatabase for one scope: rolled
// back when the scope is left without Commit.
class CatalogueTransaction {
 public:
  explicit CatalogueTransaction(FolderDatabase& database)
      : database_(database), result_(database.BeginTransaction()) {}
  ~CatalogueTransaction() {
    if (result_ == dbresult::kOk && !ended_) database_.RollbackTransaction();
  }
  CatalogueTransaction(const CatalogueTransaction&) = delete;
  CatalogueTransaction& operator=(const CatalogueTransaction&) = delete;
  // BeginTransaction's code.
  int result() const { return result_; }
  int Commit() {
    ended_ = true;
    return database_.CommitTransaction();
  }

 private:
  FolderDatabase& database_;
  int result_;
  bool ended_ = false;
};

// The catalogue lent to the calling thread for one scope.
class CatalogueLoan {
 public:
  explicit CatalogueLoan(FolderDatabase& database) : database_(database) { database_.LendToThisThread(); }
  ~CatalogueLoan() { database_.EndLoan(); }
  CatalogueLoan(const CatalogueLoan&) = delete;
  CatalogueLoan& operator=(const CatalogueLoan&) = delete;

 private:
  FolderDatabase& database_;
};

// The reporter: 0 shows nothing; a negative code with silentNegative shows
// nothing; otherwise shows the last message of the active document's
// catalogue in an OK message box. Returns code. The whole message goes to
// the log; the box leaves out the names of the operations it carries.
int ShowLastDbError(int code, bool silentNegative);
// The same for a code of the catalogue `failed`, with that catalogue's own
// message, whichever the document holds.
int ShowDbError(int code, const FolderDatabase& failed, bool silentNegative);
// The text ShowLastDbError would show for code, failed in database (the
// failure goes to the log), for a caller that shows it later.
std::string DbFailureForUser(int code, const FolderDatabase& database);
// What the user is told of a folder whose catalogue is no file
// (FolderDatabase::CatalogueIsNotAFile): the catalogue's path, and why.
std::string CatalogueNotAFileMessage(const std::string& folder);
// message without the trailing operation names (": CompactFolder",
// ":OpenFolder:CompactFolder", ": SetItemInfo's MASK"), which say nothing
// to the user.
std::string DbMessageForUser(const std::string& message);
// The catalogue whose message ShowLastDbError shows (the document's own);
// nullptr when no document holds one. Not owned.
void SetActiveFolderDatabase(const FolderDatabase* database);
