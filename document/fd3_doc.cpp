#include "document/fd3_doc.h"

#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "catalogue/job_thread.h"
#include "document/document_views.h"
#include "document/image_engine.h"
#include "document/image_engine_startup.h"
#include "document/image_utilities.h"
#include "platform/file_ops.h"
#include "platform/global_memory.h"
#include "platform/imaging/image.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"

#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace {

constexpr int kImageLevelDocument = 2;
constexpr int kDocumentCell = 103;
constexpr int kOtherCell = 32;
constexpr int kBmpDefaultDpi = 150;
constexpr int kProgressRedrawMs = 100;
constexpr const char* kBackupName = "info.bk";
constexpr const char* kRecoveredMessage =
    "前回のデータベースの最適化が中断されていました。\nバックアップからデータベースを元に戻しました。";
constexpr const char* kCatalogueName = "info.mdb";
constexpr const char* kDamagedCatalogueStaysMessage =
    "壊れたデータベースを別の名前で残せないため、フォルダを開けませんでした。\n"
    "データベースはそのまま残してあります:\n";
constexpr const char* kDamagedCatalogueKeptAs = "壊れたデータベースは次の名前で残しました:\n";
constexpr const char* kFolderInUseMessage =
    "指定されたフォルダは他のプログラムで使用中のため、開けませんでした。\n"
    "そのプログラムを終了してから、もう一度開いてください。";

std::function<void(int)>& fatalExit() {
  static std::function<void(int)> handler = [](int code) { std::exit(code); };
  return handler;
}

bool gWorkFolderFlag = false;


void raiseToCell(int& width, int& height) {
  width = std::max(width, DisplayEntry::kMinCell);
  height = std::max(height, DisplayEntry::kMinCell);
}

// Moves a damaged catalogue out of the way under a name that is free, so
// that reinitialising the folder never destroys what may still be rescued.
std::string keepDamagedCatalogue(const std::string& folder) {
  const std::string source = platform::joinPath(folder, kCatalogueName);
  if (!platform::pathExists(source)) return {};
  std::string target = platform::joinPath(folder, DamagedCatalogueName(1));
  for (int n = 2; platform::pathExists(target) || platform::pathExists(target + "-journal"); ++n)
    target = platform::joinPath(folder, DamagedCatalogueName(n));
  if (platform::renameNoReplace(source, target) != 0) return {};
  // A journal left beside it belongs to it, not to what takes its name.
  if (platform::pathExists(source + "-journal")) platform::renameNoReplace(source + "-journal", target + "-journal");
  return target;
}

// A damaged catalogue that could not be moved aside is left as it is: what
// replaces it would destroy the only copy of what it still holds. True when
// that is so (the user was told).
bool damagedCatalogueStays(const std::string& folder, JobDelegate& delegate) {
  const std::string catalogue = platform::joinPath(folder, kCatalogueName);
  if (!platform::pathExists(catalogue)) return false;
  delegate.Tell(kDamagedCatalogueStaysMessage + catalogue, platform::Icon::Error, platform::kDefaultCaption);
  return true;
}

}  // namespace

void CFD3Doc::SetFatalExitHandler(std::function<void(int)> handler) {
  fatalExit() = handler ? std::move(handler) : [](int code) { std::exit(code); };
}

void CFD3Doc::SetWorkFolderFlag() { gWorkFolderFlag = true; }

CFD3Doc::CFD3Doc() : ownDb_(std::make_unique<FolderDatabase>()), db(*ownDb_) {}

CFD3Doc::~CFD3Doc() {
  DestroyImageEngine();
  SetActiveFolderDatabase(nullptr);
}

// ------------------------------------------------------------------ observers

void CFD3Doc::AddObserver(DocumentObserver* observer) {
  if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
    observers_.push_back(observer);
}

void CFD3Doc::RemoveObserver(DocumentObserver* observer) { std::erase(observers_, observer); }

template <typename F>
void CFD3Doc::notify(F&& f) {
  // Work running off the GUI thread (a rescan) tells the views on theirs, and
  // goes on once they have seen it, as it would on the GUI thread.
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(this, [this, &f] { notify(f); }, Qt::BlockingQueuedConnection);
    return;
  }
  // An observer may remove itself (or another) from inside a callback.
  const std::vector<DocumentObserver*> observers = observers_;
  for (DocumentObserver* observer : observers)
    if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) f(*observer);
}

void CFD3Doc::changed(DocumentChanges changes) {
  if (loading_) {
    changesDuringLoad_ |= changes;
    return;
  }
  notify([changes](DocumentObserver& o) { o.DocumentChanged(changes); });
}

void CFD3Doc::NotifyChanged(DocumentChanges changes) { changed(changes); }

void CFD3Doc::endEdit() {
  if (--editDepth_ == 0) notify([](DocumentObserver& o) { o.DocumentChanged(DocumentChange::EditEnded); });
}

void CFD3Doc::NotifyEntryChanged(int index, DocumentChanges changes) {
  notify([index, changes](DocumentObserver& o) { o.EntryChanged(index, changes); });
}

// ------------------------------------------------------------------ lent to work

void CFD3Doc::RunOffGuiThread(JobDelegate& display, const std::function<void(JobDelegate&)>& work) {
  // Lent before the loop runs: until the work has started, no thread may
  // take the catalogue.
  lent_ = true;
  // The work starts on the window's catalogue, and opens what it needs in
  // a folder path of its own.
  jobFolderPath_ = folderPath;
  struct Return {
    CFD3Doc& doc;
    std::string windowFolder;
    bool windowFolderOpen;
    ~Return() {
      doc.lent_ = false;
      doc.takeBackFromWork(windowFolder, windowFolderOpen);
    }
  } giveBack{*this, folderPath, db.IsOpen()};
  RunJobOffGuiThread(display, [&](JobDelegate& job) {
    jobThread_ = std::this_thread::get_id();
    const CatalogueLoan connection(db);
    putDownLoan_ = [&](const std::function<void()>& meanwhile) {
      db.EndLoan();
      meanwhile();
      db.LendToThisThread();
    };
    struct Forget {
      CFD3Doc& doc;
      ~Forget() {
        doc.putDownLoan_ = nullptr;
        doc.readsWaiting_ = false;
        doc.jobThread_ = std::thread::id();
      }
    } forget{*this};
    work(job);
  });
}

bool CFD3Doc::onJobThread() const { return lent_ && jobThread_.load() == std::this_thread::get_id(); }

void CFD3Doc::takeBackFromWork(const std::string& windowFolder, bool windowFolderOpen) {
  jobImageEngine_.reset();
  if (jobFolderPath_ == windowFolder && db.IsOpen() == windowFolderOpen) return;
  // The work's last folder is left as the document leaves any folder.
  folderPath = jobFolderPath_;
  CloseFolderDatabase();
  folderPath = windowFolder;
  // The work may have left the window's folder too, and a folder left with
  // nothing in it keeps no catalogue: there is none to open again then.
  if (windowFolderOpen && platform::isRegularFile(FolderDatabase::CataloguePath(windowFolder)))
    OpenFolderDatabase(windowFolder);
}

bool CFD3Doc::LentElsewhere() const { return lent_ && !db.LentToThisThread(); }

void CFD3Doc::LetWaitingReadsIn() {
  if (!lent_ || !db.LentToThisThread() || !putDownLoan_) return;
  if (!readsWaiting_.exchange(false)) return;
  putDownLoan_([&] {
    QMetaObject::invokeMethod(
        this,
        [&] {
          readsLetIn_ = true;
          {
            const CatalogueLoan reads(db);
            notify([](DocumentObserver& o) { o.DocumentChanged(DocumentChange::CatalogueReadable); });
          }
          readsLetIn_ = false;
        },
        Qt::BlockingQueuedConnection);
  });
}

// ------------------------------------------------------------------ entry list

int CFD3Doc::AppendEntry(std::unique_ptr<DisplayEntry> entry, const StackInfo* stack, const ItemInfo* item) {
  const int index = entries.Add(std::move(entry));
  notify([&](DocumentObserver& o) { o.EntryAdded(index, stack, item); });
  return index;
}

void CFD3Doc::DeleteEntry(int i) {
  if (i < 0 || i >= entries.GetCount()) return;
  entries.DeleteAt(i);
  notify([i](DocumentObserver& o) { o.EntryRemoved(i); });
}

bool CFD3Doc::ReorderEntries(const std::vector<int>& newOrder) {
  const int count = entries.GetCount();
  if (static_cast<int>(newOrder.size()) != count) return false;
  std::vector<bool> seen(static_cast<size_t>(count), false);
  for (int from : newOrder) {
    if (from < 0 || from >= count || seen[static_cast<size_t>(from)]) return false;
    seen[static_cast<size_t>(from)] = true;
  }
  std::vector<std::unique_ptr<DisplayEntry>> taken(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) taken[static_cast<size_t>(i)] = std::move(*entries.ElementAt(i));
  for (int k = 0; k < count; ++k)
    *entries.ElementAt(k) = std::move(taken[static_cast<size_t>(newOrder[static_cast<size_t>(k)])]);
  changed(DocumentChange::Positions);
  return true;
}

void CFD3Doc::SetEntryCell(int index, int width, int height) {
  if (index < 0 || index >= entries.GetCount()) return;
  DisplayEntry* entry = entries.MutableAt(index);
  entry->cellWidth = width;
  entry->cellHeight = height;
}

void CFD3Doc::UpdateEntry(int index, const EntryUpdate& update) {
  if (index < 0 || index >= entries.GetCount()) return;
  update.applyTo(*entries.MutableAt(index));
}

void CFD3Doc::SetFolderPath(const std::string& path) {
  if (path == entries.GetFolderPath()) return;
  entries.SetFolderPath(path);
  changed(DocumentChange::Folder);
}

// ------------------------------------------------------------------ editors and keys

void CFD3Doc::SetTitleEditing(bool editing) {
  if (TitleEditing() == editing) return;
  titleEditing = editing ? 1 : 0;
  changed(DocumentChange::Editing);
}

CFD3Doc::AcceleratorTable CFD3Doc::GetDefaultAccelerator() const {
  if (views_ && views_->ViewerShown()) return AcceleratorTable::Viewer;
  if (titleEditing != 0) return AcceleratorTable::TitleEditing;
  return AcceleratorTable::Browser;
}

int CFD3Doc::InitFolderDatabase(const std::string& path) {
  return db.InitFolder(platform::workFolder(platform::workfolder::kDb), path);
}

void CFD3Doc::reportDb(int code) const {
  SetActiveFolderDatabase(&db);
  if (code != 0) Delegate().ReportError(DbFailureForUser(code, db), platform::kDefaultCaption);
}

JobDelegate& CFD3Doc::Delegate() const {
  return delegate_ && QThread::currentThread() == thread() ? *delegate_ : MessageBoxDelegate();
}

void CFD3Doc::bringMainWindowForward() {
  if (!views_) return;
  // Work off the GUI thread (an import) raises the window on the window's.
  if (QThread::currentThread() != thread()) {
    QMetaObject::invokeMethod(this, [this] { bringMainWindowForward(); }, Qt::BlockingQueuedConnection);
    return;
  }
  views_->BringMainWindowForward();
}

// ------------------------------------------------------------------ catalogue

int CFD3Doc::CheckFolderDatabase(const std::string& path, int& existsOut) {
  // Lent to work on another thread: the catalogue is that work's, in use
  // and never damaged, and this thread may neither close nor test it.
  if (LentElsewhere()) {
    existsOut = 0;
    return dbresult::kAlreadyOpen;
  }
  if (db.IsOpen()) {
    // Exactly: Docs and docs are two folders on this file system.
    if (path == openFolder()) {
      existsOut = 1;
      return 0;
    }
    CloseFolderDatabase();
  }
  const std::string work = path;
  // No document of a folder so named could be named back.
  if (!platform::utf8IsValid(work)) {
    existsOut = 0;
    bringMainWindowForward();
    Delegate().ReportError(FolderNameNotUtf8Message(work), platform::kDefaultCaption);
    return kFolderUnusable;
  }
  if (work != "/" && !QFileInfo(QString::fromStdString(work)).isDir()) {
    existsOut = 0;
    return dbresult::kBadArgument;
  }

  // No catalogue can ever be made there: said once, by the check that every
  // road into a folder takes first, so that none goes on to fail at each step.
  if (FolderDatabase::CatalogueIsNotAFile(work)) {
    existsOut = 0;
    bringMainWindowForward();
    Delegate().ReportError(CatalogueNotAFileMessage(work), platform::kDefaultCaption);
    return kFolderUnusable;
  }
  int version = 0;
  int code = db.DoesFolderExist(work, existsOut, version);
  tellRecovery();
  // A catalogue that someone else holds open is in use, not damaged: no
  // backup is offered, and nothing is put over the holder's file. So is
  // one that this document could not close (its views read it), and one
  // that another connection holds while this one found it unreadable.
  if (code != 0 && (code == dbresult::kAlreadyOpen || FolderDatabase::IsInUse(db.GetDbLastError()) ||
                    FolderDatabase::IsHeldOpen(work))) {
    existsOut = 0;
    return code;
  }
  if (code != 0) {
    const DbLastError error = db.GetDbLastError();
    char text[1024];
    std::snprintf(text, sizeof text, "DAO エラー コード  %d\nエラー内容         %s\n", error.daoErrorCode,
                  error.description.c_str());
    Delegate().Tell(text, platform::Icon::Error, platform::kDefaultCaption);
    if (Delegate().Ask("データベースが壊れています。\nバックアップを使用しますか？", platform::Buttons::YesNo,
                       platform::Icon::Question, platform::kDefaultCaption) != platform::Answer::Yes)
      return code;
    // The damaged file is kept beside the backup that replaces it: what it
    // still holds may be rescued by hand.
    std::string keptBeforeRestore;
    if (platform::pathExists(platform::joinPath(work, kBackupName))) {
      keptBeforeRestore = keepDamagedCatalogue(work);
      if (keptBeforeRestore.empty() && damagedCatalogueStays(work, Delegate())) {
        existsOut = 0;
        return code;
      }
    }
    if (db.RestoreFromBackup(work) != 0 && !keptBeforeRestore.empty()) {
      // No copy of the backup took its place: the damaged file is all the
      // folder has, and it goes back under its name.
      platform::renameNoReplace(keptBeforeRestore, platform::joinPath(work, kCatalogueName));
      keptBeforeRestore.clear();
    }
    code = db.DoesFolderExist(work, existsOut, version);
    if (code == 0 && !keptBeforeRestore.empty())
      Delegate().Tell(std::string("バックアップからデータベースを元に戻しました。\n") + kDamagedCatalogueKeptAs +
                          keptBeforeRestore,
                      platform::Icon::Information, platform::kDefaultCaption);
    if (code != 0) {
      // A backup as damaged as the catalogue is still info.bk: its copy is
      // not kept twice.
      const std::string kept = keptBeforeRestore.empty() ? keepDamagedCatalogue(work) : keptBeforeRestore;
      if (kept.empty() && damagedCatalogueStays(work, Delegate())) {
        existsOut = 0;
        return code;
      }
      std::string message = "バックアップが使用できません\n初期化します。";
      if (!kept.empty()) message += std::string("\n") + kDamagedCatalogueKeptAs + kept;
      Delegate().ReportError(message, platform::kDefaultCaption);
      existsOut = 1;
      reportDb(db.InitFolder(platform::workFolder(platform::workfolder::kDb), work));
      return 0;
    }
  }
  if (existsOut == 1 && version != kCatalogueVersion) {
    bringMainWindowForward();
    Delegate().Tell("データベースのバージョンが違います。\n処理を中断します。", platform::Icon::Error,
                    platform::kDefaultCaption);
    existsOut = 0;
    return kWrongVersion;
  }
  return 0;
}

void CFD3Doc::ForgetFoldersUnder(const std::string& under) {
  if (LentElsewhere() || openFolder().empty() || !(openFolder() + "/").starts_with(under)) return;
  CloseFolderDatabase();
  openFolder().clear();
}

bool CFD3Doc::OpenFolderDatabase(const std::string& path) {
  if (LentElsewhere()) {
    if (QThread::currentThread() == thread()) readsWaiting_ = true;
    return false;
  }
  if (readsLetIn_) return db.IsOpen() && path == openFolder() && reopenRequested == 0;
  bool compact = true;
  if (db.IsOpen()) {
    if (path == openFolder() && reopenRequested == 0) return true;
    compact = path != openFolder();
    CloseFolderDatabase();
  }
  openFolder() = path;
  reopenRequested = 0;
  if (compact && !ShowsEntriesOf(path) && !platform::folderTakesWrites(path)) {
    // Compaction makes files beside the catalogue: in a folder that takes
    // none it fails at every open. The folder is still read; said once.
    compact = false;
    if (readOnlyFoldersTold_.insert(path).second)
      Delegate().Tell(ReadOnlyFolderMessage("データベースを最適化", path), platform::Icon::Information,
                      platform::kDefaultCaption);
  }
  // Compaction renumbers items and stacks, so it waits for a load that makes
  // the entries afresh; entries of this folder that are shown keep their
  // numbers (a reopen after a rename closed the folder). What is no file
  // under the catalogue's name is told by the open alone.
  if (compact && !ShowsEntriesOf(path) && !FolderDatabase::CatalogueIsNotAFile(path)) {
    const int code = db.CompactFolder(path);
    // A catalogue held elsewhere fails the open below as well, which tells
    // the user; any other failure of the engine is news.
    if (code != dbresult::kEngine || !FolderDatabase::IsInUse(db.GetDbLastError())) reportDb(code);
    tellRecovery();
    // Damage the engine found while compacting is not opened for writing:
    // new rows would go into broken pages and the folder would look empty.
    if (code == dbresult::kEngine && FolderDatabase::IsDamaged(db.GetDbLastError())) return false;
  }
  // A compaction that failed between its renames is put right by the open,
  // which brings the backup back.
  const int code = db.OpenFolder(path, false);
  tellRecovery();
  reportDb(code);
  SetActiveFolderDatabase(&db);
  changed(DocumentChange::CatalogueReopened);
  return code == 0;
}

bool CFD3Doc::ShowsEntriesOf(const std::string& path) const {
  return entries.GetCount() > 0 && entries.GetFolderPath() == path;
}

void CFD3Doc::tellRecovery() {
  if (!db.TakeRecoveryNotice()) return;
  Delegate().Tell(kRecoveredMessage, platform::Icon::Information, platform::kDefaultCaption);
}

void CFD3Doc::CloseFolderDatabase() {
  if (LentElsewhere() || readsLetIn_ || !db.IsOpen()) return;
  int stacks = -1;
  int items = -1;
  int stackCode = db.GetStackCount(stacks);
  reportDb(stackCode);
  int itemCode = 0;
  if (stackCode == 0 && stacks == 0) {
    itemCode = db.GetSingleItemCount(items);
    reportDb(itemCode);
  }
  // Only counts that were read may remove the catalogue: a failed count
  // says nothing about whether the folder is empty. Rows that are neither
  // items nor stacks make the catalogue inconsistent, not empty: it is
  // reported and kept.
  int empty = 0;
  if (stackCode == 0 && itemCode == 0 && stacks == 0 && items == 0) reportDb(db.IsEmptyCatalogue(empty));
  reportDb(db.CloseFolder());
  if (empty == 1) {
    DeleteFileForce(platform::joinPath(openFolder(), kBackupName));
    DeleteFileForce(platform::joinPath(openFolder(), kCatalogueName));
  }
}

// ------------------------------------------------------------------ loading

void CFD3Doc::LoadFolder(const std::string& pathWithTrailingSlash, int layoutFlag) {
  if (LentElsewhere() || readsLetIn_) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  struct LoadScope {
    CFD3Doc& doc;
    explicit LoadScope(CFD3Doc& d) : doc(d) {
      doc.loadingFolder_ = true;
      doc.thumbFailureReported_ = false;
    }
    ~LoadScope() {
      doc.loadingFolder_ = false;
      QGuiApplication::restoreOverrideCursor();
    }
  } scope(*this);

  // Observers see the rebuild bracketed: cleared now, one DocumentChanged at
  // the end of every road out of here, with what the load met on its way.
  const std::string folder =
      pathWithTrailingSlash.empty() ? std::string() : platform::withoutTrailingSlash(pathWithTrailingSlash);
  DocumentChanges changes = DocumentChange::Entries;
  if (layoutFlag != 0) changes |= DocumentChange::ScrollReset;
  if (folder != entries.GetFolderPath()) changes |= DocumentChange::Folder;
  entries.DeleteAll();
  entries.SetFolderPath(folder);
  loading_ = true;
  changesDuringLoad_ = {};
  struct LoadEnd {
    CFD3Doc& doc;
    DocumentChanges changes;
    ~LoadEnd() {
      doc.loading_ = false;
      doc.changed(changes | std::exchange(doc.changesDuringLoad_, {}));
    }
  } loadEnd{*this, changes};
  notify([changes](DocumentObserver& o) { o.EntriesCleared(changes); });
  if (folder.empty()) return;

  int catalogueExists = 0;
  if (const int checked = CheckFolderDatabase(folder, catalogueExists); checked != 0) {
    if (checked == kFolderUnusable) return;
    bringMainWindowForward();
    // A catalogue held by another program (or another user) is no fault of
    // the folder's: the user learns to close it there and try again.
    Delegate().ReportError(FolderDatabase::IsInUse(db.GetDbLastError()) ? kFolderInUseMessage
                                                                         : "指定されたフォルダにアクセスできませんでした。",
                           platform::kDefaultCaption);
    return;
  }
  if (catalogueExists == 0) return;
  if (!OpenFolderDatabase(folder)) {
    Delegate().ReportError("パスが不正です。(DMLFTV:01)", platform::kDefaultCaption);
    return;
  }

  int stackCount = 0;
  int itemCount = 0;
  reportDb(db.GetStackCount(stackCount));
  reportDb(db.GetSingleItemCount(itemCount));
  const int total = stackCount + itemCount;
  std::unique_ptr<JobDelegate> progress;
  if (total > kProgressThreshold && progressSink_) progress = progressSink_->BeginProgress("表示", "アイテムの表示中...");
  int done = 0;
  QElapsedTimer sinceShown;
  sinceShown.start();
  auto step = [&] {
    ++done;
    // Drawing the count for every entry would cost more than loading it:
    // the count moves on a few times a second, and at the last entry.
    if (!progress || (sinceShown.elapsed() < kProgressRedrawMs && done != total)) return;
    progress->SetProgressDetail(std::to_string(total) + " 件中 " + std::to_string(done) + " 件目");
    progress->PumpAndCheckCancel();
    sinceShown.restart();
  };

  reportDb(db.GetStackFirstInfoEx());
  bool brokenStackReported = false;
  for (;;) {
    StackInfo stack;
    ItemInfo cover;
    int thumbX = 0, thumbY = 0, end = 0;
    const int code = db.GetStackNextInfoEx(stack, cover, thumbX, thumbY, end);
    if (code == dbresult::kInconsistent) {
      // The enumeration has stepped past a stack it cannot read: one damaged
      // stack must not hide the others. Told once per load.
      if (!brokenStackReported) reportDb(code);
      brokenStackReported = true;
      continue;
    }
    reportDb(code);
    if (code != 0 || end) break;
    step();
    auto entry = std::make_unique<DisplayEntry>();
    entry->kind = 1;
    entry->number = stack.StackNo;
    entry->cellWidth = thumbX;
    entry->cellHeight = thumbY;
    raiseToCell(entry->cellWidth, entry->cellHeight);
    entry->title = stack.Title;
    entry->officialDate = stack.OfficialDate;
    entry->lastModifiedDate = stack.LastModifiedDate;
    entry->lastAccessedDate = stack.LastAccessedDate;
    AppendEntry(std::move(entry), &stack, &cover);
  }
  reportDb(db.GetStackPostInfoEx());

  reportDb(db.GetSingleItemFirstInfoEx());
  for (;;) {
    ItemInfo item;
    QDateTime thumbDate;
    int thumbX = 0, thumbY = 0, end = 0;
    const int code = db.GetSingleItemNextInfoEx(item, thumbDate, thumbX, thumbY, end);
    reportDb(code);
    if (code != 0 || end) break;
    step();
    auto entry = std::make_unique<DisplayEntry>();
    entry->kind = 0;
    entry->number = item.ItemNo;
    entry->title = FileNameOf(item);
    entry->officialDate = item.OfficialDate;
    entry->lastModifiedDate = item.LastModifiedDate;
    entry->lastAccessedDate = item.LastAccessedDate;
    entry->cellWidth = thumbX;
    entry->cellHeight = thumbY;
    if (thumbX == 0 && item.IsImage())
      MakeThumbnail(platform::withTrailingSlash(folder), item, entry->cellWidth, entry->cellHeight);
    raiseToCell(entry->cellWidth, entry->cellHeight);
    AppendEntry(std::move(entry), nullptr, &item);
  }
  reportDb(db.GetSingleItemPostInfoEx());
}

bool CFD3Doc::GetEntryRecords(const DisplayEntry& entry, StackInfo& stack, ItemInfo& item) {
  stack = StackInfo{};
  item = ItemInfo{};
  if (entry.isStack()) {
    const int code = db.GetStackInfo(entry.number, stack);
    if (code != 0) {
      reportDb(code);
      return false;
    }
    reportDb(db.Stack2Item(entry.number, stack.CurPageNo, item));
    return true;
  }
  const int code = db.GetItemInfo(entry.number, item);
  reportDb(code);
  return code == 0;
}

void CFD3Doc::SelectEntry(int kind, int number) {
  const int index = entries.Find(kind, number);
  if (index >= 0) NotifyEntryChanged(index, DocumentChange::Selection);
}

// ------------------------------------------------------------------ thumbnails

void CFD3Doc::thumbnailFromFile(const std::string& file, const ItemInfo& item, int& width, int& height) {
  CreateImageEngine(true);
  ImageEngine* engine = imageEngine();
  if (!engine || engine->LoadFile(file, 0, 1, 1) != 0) {
    width = height = DisplayEntry::kMinCell;
    return;
  }
  // The load examined the file already: no second read for its format.
  if (engine->GetInfoFormat() == platform::imaging::format::kBmp &&
      engine->GetXResolution() == kBmpDefaultDpi && GetBmpResolution(file) == 0) {
    engine->SetXResolution(static_cast<short>(bmpResolution_));
    engine->SetYResolution(static_cast<short>(bmpResolution_));
  }
  StoreThumbnail(nullptr, engine, item);
  const int w = static_cast<int>(engine->GetImageWidth());
  const int h = static_cast<int>(engine->GetImageHeight());
  if (w > 0) width = w;
  if (h > 0) height = h;
  engine->SetImageHandle(0);
}

void CFD3Doc::MakeThumbnail(const std::string& folderWithSlash, const ItemInfo& item, int& width,
                            int& height) {
  width = height = 0;
  if (item.ImageLevel == kImageLevelDocument) {
    width = height = kDocumentCell;
    return;
  }
  if (!item.IsImage()) {
    width = height = kOtherCell;
    return;
  }
  int sizeX = 0, sizeY = 0, found = 0;
  QDateTime made;
  reportDb(db.GetThumbSizeDate(item.ItemNo, sizeX, sizeY, made, found));
  if (found) {
    if (sizeX > 0) width = sizeX;
    if (sizeY > 0) height = sizeY;
    return;
  }
  const std::string file = folderWithSlash + FileNameOf(item);
  if (platform::pathExists(file)) thumbnailFromFile(file, item, width, height);
}

void CFD3Doc::MakeStackCell(const DisplayEntry& stackEntry, const std::string& folder, int& width,
                            int& height) {
  width = height = 0;
  const std::string folderWithSlash = platform::withTrailingSlash(folder);
  reportDb(db.GetFirstStackPage(stackEntry.number));
  for (;;) {
    ItemInfo page;
    int end = 0;
    const int code = db.GetSingleItemNextInfo(page, end);
    if (code != 0 || end) break;
    int w = 0, h = 0;
    if (page.IsImage()) {
      MakeThumbnail(folderWithSlash, page, w, h);
      if (w == 0 && h == 0) w = h = DisplayEntry::kMinCell;
    } else if (page.ImageLevel == kImageLevelDocument) {
      w = h = kDocumentCell;
    } else {
      w = h = kOtherCell;
    }
    width = std::max(width, w);
    height = std::max(height, h);
  }
  db.PostSingleItem();
}

void CFD3Doc::StoreThumbnail(ImportProgress* progress, ImageEngine* engine, const ItemInfo& item) {
  if (!engine) return;
  ThumbInfo thumb;
  thumb.ItemNo = item.ItemNo;
  const bool made = ScaleToThumbnail(*engine, thumb, [progress](int from, int) {
    if (progress) progress->StepTo(from);
  });
  if (progress) progress->StepTo(99);
  if (!made) return;
  const int code = db.SetThumbInfo(thumb);
  // A catalogue that refuses thumbnails (a read-only folder) refuses every
  // one: a load says so once.
  if (code != 0 && loadingFolder_) {
    if (thumbFailureReported_) return;
    thumbFailureReported_ = true;
  }
  reportDb(code);
}

// ------------------------------------------------------------------ image engine

void CFD3Doc::CreateImageEngine(bool recreate) {
  if (engineSlot() && !recreate) return;
  try {
    DestroyImageEngine();
    std::unique_ptr<ImageEngine> engine = MakeImageEngine();
    if (!engine) {
      Delegate().Tell(kImagingInitFailedMessage, platform::Icon::Error, platform::kDefaultCaption);
      fatalExit()(1);
      return;
    }
    engineSlot() = std::move(engine);
  } catch (...) {
    // Out of memory or a failure inside the engine: the program cannot go on.
    Delegate().Tell(kImagingInitExceptionMessage, platform::Icon::Error, platform::kDefaultCaption);
    fatalExit()(1);
  }
}

void CFD3Doc::DestroyImageEngine() { engineSlot().reset(); }

// ------------------------------------------------------------------ work folder

std::string CFD3Doc::GetWorkFolder() {
  if (workFolder_.empty()) workFolder_ = platform::workFolder(platform::workfolder::kTmp);
  return workFolder_;
}

void CFD3Doc::DeleteTempFolder() {
  if (!gWorkFolderFlag) return;
  DeleteFolderTree(GetWorkFolder());
  gWorkFolderFlag = false;
}
