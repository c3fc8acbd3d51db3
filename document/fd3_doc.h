#pragma once
// CFD3Doc: the application's one document. While a folder is shown it owns
// that folder's open catalogue, the entry list the panes show, and its own
// image engine. The views never hold a catalogue of the current folder: they
// ask the document. It opens no window: its questions and errors go through
// its JobDelegate (the message-box service when none is set), progress
// through ImportProgress and ProgressSink (document_progress.h), and what it
// needs of the views through DocumentViews (document_views.h). Its state is its own: the views change it
// only through the operations below, and learn of every change through
// DocumentObserver (document_observer.h), each the same way.
//
//   AddObserver, RemoveObserver        who is told of changes
//   CheckFolderDatabase, OpenFolderDatabase, CloseFolderDatabase   the catalogue
//   LoadFolder                    rebuilds the entry list (observers see
//                                 EntriesCleared, EntryAdded..., DocumentChanged)
//   EntryList, AppendEntry, DeleteEntry, ReorderEntries, SetFolderPath   the entry list
//   GetEntryRecords, SelectEntry  entries for the views
//   EditScope, EditUnderway       the document's own edit of its entries
//   Reads                         what the panes read of the catalogue
//                                 (folder_reads.h)
//   Edits                         stacking, unstacking, page order, titles and properties
//                                 (document_edits.h)
//   NotifyEntryChanged, NotifyChanged   for code that changed the catalogue
//                                 behind an entry (a title, stored positions)
//   SetTitleEditing, GetDefaultAccelerator   in-place editors and shortcuts
//   MakeThumbnail, MakeStackCell, StoreThumbnail   thumbnails and cell sizes
//   CreateImageEngine, DestroyImageEngine          the document's image engine
//   GetWorkFolder, DeleteTempFolder                the "tmp" work folder
//   RunOffGuiThread               long work with the document lent to it
//
// Observers are not owned; one that goes away first removes itself.

#include "catalogue/ann_box.h"
#include "catalogue/catalogue_records.h"
#include "document/document_edits.h"
#include "document/document_observer.h"
#include "document/document_progress.h"
#include "document/entry_holder.h"
#include "document/folder_reads.h"
#include "document/import_file.h"

#include <QObject>
#include <QPoint>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class DocumentViews;
class FolderDatabase;
class ImageEngine;
class JobDelegate;

class CFD3Doc : public QObject {
  Q_OBJECT
 public:
  static constexpr int kThumbnailMode = 1;
  static constexpr int kCatalogueVersion = 10000;
  static constexpr int kWrongVersion = -30;
  // CheckFolderDatabase: the folder can hold no catalogue (its catalogue's
  // name is taken by no file, or its name is no UTF-8); the user was told.
  static constexpr int kFolderUnusable = -31;
  static constexpr int kProgressThreshold = 100;  // entries loaded without a dialog

  // The keyboard shortcuts in force in the main window.
  enum class AcceleratorTable {
    Browser = 100,       // the browser's own keys (Ctrl+N, Ctrl+C, ...)
    TitleEditing = 101,  // an in-place editor is open: plain keys reach it
    Viewer = 102,        // the viewer's keys
  };

  CFD3Doc();
  ~CFD3Doc() override;

  // The view side; not owned. May be null (nothing is shown then).
  void SetViews(DocumentViews* views) { views_ = views; }
  // What shows the progress of a large folder's load; not owned. May be
  // null (nothing is shown then).
  void SetProgressSink(ProgressSink* sink) { progressSink_ = sink; }
  // Where the document's own questions and errors go (opening and loading a
  // folder, the image engine, the catalogue's failures); not owned. Null
  // shows them as the program's message boxes. It is asked on the
  // document's thread only: work running off it shows its boxes through the
  // message-box service, which the off-thread runner relays.
  void SetJobDelegate(JobDelegate* delegate) { delegate_ = delegate; }
  // The delegate set, on the document's thread; elsewhere, or with none
  // set, the program's. The document's roads tell and ask through it.
  JobDelegate& Delegate() const;
  // Where an import tells and asks the user: its display, or the document's
  // delegate when it shows none (null).
  JobDelegate& ImportDelegate(ImportProgress* progress = nullptr) const;
  void AddObserver(DocumentObserver* observer);
  void RemoveObserver(DocumentObserver* observer);
  // The resolution given to a BMP file that carries none (the BMP setting).
  void SetBmpResolution(int dpi) { bmpResolution_ = dpi; }
  int BmpResolution() const { return bmpResolution_; }
  // What ends the program when the image engine cannot be made; tests
  // replace it. The default ends the process with the given code.
  static void SetFatalExitHandler(std::function<void(int)> handler);

  int CheckFolderDatabase(const std::string& path, int& exists);
  bool OpenFolderDatabase(const std::string& path);
  // An empty catalogue made for the folder at path, which has none; the
  // catalogue's code.
  int InitFolderDatabase(const std::string& path);
  void CloseFolderDatabase();
  void LoadFolder(const std::string& pathWithTrailingSlash, int layoutFlag);

  // Runs work off the GUI thread (catalogue/job_thread.h) with the document
  // lent to it: its catalogue connection is the work's alone until it ends.
  // The work has an open folder and an image engine of its own: what it
  // opens and makes there, the window never sees; FolderPath and
  // imageEngine on the window's thread stay as they were. At its end the
  // catalogue comes back open on the window's folder (when it was). Meanwhile OpenFolderDatabase refuses quietly, and
  // CloseFolderDatabase and LoadFolder do nothing, on any other thread, so a
  // pane that repaints keeps what it shows rather than reading the catalogue
  // under the work; the catalogue itself refuses a read that gets past them.
  void RunOffGuiThread(JobDelegate& display, const std::function<void(JobDelegate&)>& work);
  // Lent to work on another thread than the caller's.
  bool LentElsewhere() const;
  // A read of the document's thread was refused, or its catalogue is only
  // read for a moment (LetWaitingReadsIn): what could not be read waits for
  // that moment or for the reload after the work, and is not taken as
  // missing.
  bool ReadsWait() const { return LentElsewhere() || readsLetIn_; }
  // Called by the borrowing work where its catalogue is at rest (between two
  // files of an import): when a read of the document's thread was refused
  // since the last time, the views are told on theirs (CatalogueReadable)
  // and may read the open folder's catalogue, not open another nor close
  // it, until they return. Nothing happens elsewhere.
  void LetWaitingReadsIn();

  // The open folder's catalogue, for operations on the entries' records.
  // A change made through it is announced with NotifyEntryChanged or
  // NotifyChanged.
  FolderDatabase& Database() { return db; }
  // The open folder's catalogue as the panes read it (folder_reads.h).
  const FolderReads& Reads() const { return reads_; }
  // The open catalogue's last message for a failed code, told as the
  // document tells its own failures (nothing for 0).
  void ShowCatalogueError(int code) const { reportDb(code); }
  // The document's edits of the open folder's stacks and pages.
  DocumentEdits& Edits() { return edits_; }
  // The folder whose catalogue is open, or was open last (without trailing
  // slash). Not the folder the window shows, which may hold no catalogue or
  // have been left for work elsewhere: that is EntryList().GetFolderPath().
  // Work the document is lent to sees its own (RunOffGuiThread).
  const std::string& FolderPath() const { return openFolder(); }
  // The folders at or below under (with a trailing slash) are gone from the
  // disk: an open folder among them is open no longer (FolderPath empty).
  void ForgetFoldersUnder(const std::string& under);
  // The next OpenFolderDatabase of the same folder closes and reopens it.
  void RequestReopen() { reopenRequested = 1; }
  bool ReopenRequested() const { return reopenRequested != 0; }
  // 1 (kThumbnailMode) the board, anything else the list; the browser view
  // sets it.
  int PaneMode() const { return paneMode; }
  void SetPaneMode(int mode) { paneMode = mode; }

  const CEntryHolder& EntryList() const { return entries; }
  // Appends an entry (observers: EntryAdded with the given records); its index.
  int AppendEntry(std::unique_ptr<DisplayEntry> entry, const StackInfo* stack, const ItemInfo* item);
  // Removes entry i (observers: EntryRemoved).
  void DeleteEntry(int i);
  // Puts the entries in a new order: newOrder[k] is the old index of the
  // entry that becomes entry k (a permutation; anything else is refused).
  // Only the pane that sorted asks for it, its tiles already in that order:
  // observers see DocumentChanged with Positions.
  bool ReorderEntries(const std::vector<int>& newOrder);
  // The folder the entries belong to (no trailing slash), as when it was
  // renamed on disk (observers: DocumentChanged with Folder).
  void SetFolderPath(const std::string& path);
  // The cell the board measured for entry index's tile, kept with the entry
  // for the next layout; told to no one, as the board itself set it.
  void SetEntryCell(int index, int width, int height);
  // Entry index's copy of its row after a command wrote the row; told to no
  // one, the command's pane shows it.
  void UpdateEntry(int index, const EntryUpdate& update);
  void NotifyEntryChanged(int index, DocumentChanges changes);
  void NotifyChanged(DocumentChanges changes);

  bool GetEntryRecords(const DisplayEntry& entry, StackInfo& stack, ItemInfo& item);

  // The document's own edit of its entries (a copy or move into another
  // folder, a delete, a paste, stacking, unstacking) for as long as the
  // scope lives; scopes nest. Until the outermost ends, the entry list and
  // the catalogue need not agree: an entry may still stand for rows the
  // edit has taken away, and what a view reads of its own accord meanwhile
  // (what the selection shows, as a tile leaves it) would be told as
  // missing. Views put such reads off while EditUnderway and make them
  // when observers hear DocumentChanged with EditEnded, at the outermost
  // scope's end. A scope made without a document holds nothing.
  class EditScope {
   public:
    EditScope() = default;
    explicit EditScope(CFD3Doc& document) : document_(&document) { ++document.editDepth_; }
    EditScope(EditScope&& other) noexcept : document_(std::exchange(other.document_, nullptr)) {}
    EditScope& operator=(EditScope&&) = delete;
    ~EditScope() {
      if (document_) document_->endEdit();
    }

   private:
    CFD3Doc* document_ = nullptr;
  };
  bool EditUnderway() const { return editDepth_ > 0; }
  // Selects one entry and brings it into view (observers: EntryChanged with
  // Selection); nothing when no entry has that kind and number.
  void SelectEntry(int kind, int number);

  // Set by the views while an in-place editor is open (observers:
  // DocumentChanged with Editing when it changes).
  void SetTitleEditing(bool editing);
  bool TitleEditing() const { return titleEditing != 0; }
  AcceleratorTable GetDefaultAccelerator() const;

  void MakeThumbnail(const std::string& folderWithSlash, const ItemInfo& item, int& width, int& height);
  void MakeStackCell(const DisplayEntry& stackEntry, const std::string& folder, int& width, int& height);
  // Makes and stores the thumbnail of the image now held by engine.
  // progress may be null.
  void StoreThumbnail(ImportProgress* progress, ImageEngine* engine, const ItemInfo& item);

  // The document's own image engine, for the document's work and for the
  // views' (conversion, export, tiles, hand-offs). recreate: a fresh engine
  // even when there is one. An engine that cannot be made ends the program
  // (after telling the user).
  void CreateImageEngine(bool recreate);
  void DestroyImageEngine();
  ImageEngine* imageEngine() const { return engineSlot().get(); }

  std::string GetWorkFolder();
  void DeleteTempFolder();
  // Set once at start-up: the next DeleteTempFolder clears the work folder.
  static void SetWorkFolderFlag();

  // ---- import of files (import_file.cpp) ---------------------------------
  // Registers one file of the disk as an item or a stack of pages in
  // destFolder's catalogue and puts its document files into the folder.
  // 1 registered (result set); 0 refused (the caller goes on); -1 failed or
  // cancelled; -2 the folder's item limit would be passed. cancelled (may
  // be null) is set when the import stopped at the user's cancel.
  int ImportFile(ImportProgress* progress, EntryRef* result, const std::string& sourcePath,
                 const std::string& destFolder, const std::string* title, std::optional<QPoint> position,
                 bool adjustImage, bool showMessages, bool* cancelled = nullptr);
  // Registers names (inside sourceFolder) as pages of one new stack titled
  // stackTitle (a free variant of it); 1 done, -1 when a file failed.
  // unregistered (may be null) receives the indices, in order, of the
  // names that did not become entries: those refused on the way, and from
  // the one the batch stopped at, every name it did not reach. textsLeft
  // (may be null) receives the indices of registered names whose attached
  // text was not put beside the document: a file of several pages became
  // a stack with no one document to take it, or a file held the text's name.
  int ImportFileBatch(ImportProgress& progress, const std::string& stackTitle, const std::string& sourceFolder,
                      const std::vector<std::string>& names, const std::vector<std::string>& attachedFiles,
                      const std::string& destFolder, const std::vector<std::string>& titles, EntryRef* result,
                      std::optional<QPoint> position, bool adjustImage, bool showMessages,
                      std::vector<std::size_t>* unregistered = nullptr, std::vector<std::size_t>* textsLeft = nullptr);
  // Puts the document file of an imported item into the folder; true when
  // it failed (the target is gone again, the user was told).
  bool StoreImportedFile(ImportProgress* progress, std::uint32_t classWord, const std::string& destFolder,
                         const std::string& title, const std::string& extension, int format, int bitsPerPixel,
                         int quality, const std::string& sourcePath, bool copyUnchanged);
  void SetImportSettings(const ImportSettings& settings);
  const ImportSettings& importSettings() const { return importSettings_; }

 private:
  // One run of ImportFile, a step per responsibility (import_file.cpp).
  class FileImport;
  std::string uniqueImportTitle(const std::string& folderWithSlash, const std::string& base, std::string& suffix,
                                const std::string& ext, int& counter, bool withCatalogue);
  bool storageSourceIsTemporary(std::uint32_t kind) const;
  int reportDbCode(int code) const;
  ImportSettings importSettings_;
  // ---- end of import -----------------------------------------------------

 private:
  void reportDb(int code) const;
  // Tells the user when the catalogue was put back from its backup after a
  // compaction that was cut short.
  void tellRecovery();
  // Entries of that folder are on show (their numbers must not change).
  bool ShowsEntriesOf(const std::string& path) const;
  void bringMainWindowForward();
  // Loads page 1 of file into the document's control and stores its
  // thumbnail; the image's size, or 77 x 77 when it cannot be loaded.
  void thumbnailFromFile(const std::string& file, const ItemInfo& item, int& width, int& height);
  // Calls f on every observer; an observer removed meanwhile is skipped.
  template <typename F>
  void notify(F&& f);
  // Changes found while a load runs are told with the load's end.
  void changed(DocumentChanges changes);
  // An EditScope ends; the outermost tells the observers.
  void endEdit();
  // The calling thread is the one of work the document is lent to.
  bool onJobThread() const;
  // The open folder and the image engine as the calling thread has them.
  std::string& openFolder() { return onJobThread() ? jobFolderPath_ : folderPath; }
  const std::string& openFolder() const { return onJobThread() ? jobFolderPath_ : folderPath; }
  std::unique_ptr<ImageEngine>& engineSlot() { return onJobThread() ? jobImageEngine_ : imageEngine_; }
  const std::unique_ptr<ImageEngine>& engineSlot() const { return onJobThread() ? jobImageEngine_ : imageEngine_; }
  // After lent work: its engine goes, and the catalogue is open on the
  // window's folder again when it was before (closed when it was not).
  void takeBackFromWork(const std::string& windowFolder, bool windowFolderOpen);

  // The document's own work that changes entries in place and tells the
  // observers itself.
  friend class DocumentEdits;
  friend class DocumentConversion;
  friend class FolderSelection;
  CEntryHolder entries;
  // Held apart, so that what includes the document does not compile
  // against the catalogue's declarations.
  std::unique_ptr<FolderDatabase> ownDb_;
  FolderDatabase& db;
  FolderReads reads_{db};
  DocumentEdits edits_{*this};
  // Folders whose catalogue could not be compacted for want of write
  // access, and the user was told so.
  std::set<std::string> readOnlyFoldersTold_;
  int paneMode = kThumbnailMode;
  std::string folderPath;  // without trailing slash
  int reopenRequested = 0;
  int titleEditing = 0;
  std::atomic<int> editDepth_{0};  // EditScopes alive

  DocumentViews* views_ = nullptr;
  ProgressSink* progressSink_ = nullptr;
  JobDelegate* delegate_ = nullptr;
  std::vector<DocumentObserver*> observers_;
  bool loading_ = false;
  DocumentChanges changesDuringLoad_;
  std::unique_ptr<ImageEngine> imageEngine_;
  int bmpResolution_ = 400;
  std::string workFolder_;
  bool loadingFolder_ = false;
  bool thumbFailureReported_ = false;
  // Lent to work off the GUI thread; the work's thread borrows the
  // catalogue itself once it has started.
  std::atomic<bool> lent_{false};
  // A read of the document's thread was refused while lent.
  std::atomic<bool> readsWaiting_{false};
  // The views read the lent catalogue now (LetWaitingReadsIn).
  std::atomic<bool> readsLetIn_{false};
  // The open folder and image engine of the work lent the document, and
  // the work's thread.
  std::string jobFolderPath_;
  std::unique_ptr<ImageEngine> jobImageEngine_;
  std::atomic<std::thread::id> jobThread_{};
  // The work's hold on the connection, put down while the views read.
  std::function<void(const std::function<void()>&)> putDownLoan_;
};
