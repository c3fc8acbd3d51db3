#pragma once
// The entries that the entry commands work on and the catalogue rows behind
// them. The folder's panes hold the open folder's entries (FolderBoardSource
// over the document); the search dialog's hit board holds hits from many
// folders, so every call names the entry it is about and the owner picks
// the folder (and the catalogue) that entry lives in.
//
//   entries   EntryCount, Entry, UpdateEntry, EntryFolder, OpenEntryFolder
//   records   ReadRecords, ReadStackPages, FindStack, FindItem
//   removal   DeleteRecords, RemoveEntry, ShownDocument
//   edits     Edits (the open folder's), RenameStack, RenameDocument,
//             SetCurrentPage, RecordOpened
//   folder    FolderEdits (copies, export, rotation in the entry's folder)
//   new ones  AddEntry, MakeThumbnail
//   handing   Selection, OcrStore (the launch, mail and OCR roads)
//   errors    ReportDbError

#include "document/document_edits.h"
#include "document/entry_holder.h"
#include "document/launch_documents.h"
#include "document/ocr_run.h"
#include "document/page_edits.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CFD3Doc;
class DocumentEdits;
struct ItemInfo;
struct StackInfo;

class EntrySource {
 public:
  virtual ~EntrySource() = default;

  virtual int EntryCount() const = 0;
  virtual const DisplayEntry* Entry(int index) const = 0;
  // Brings entry index's copy of its row in line after a command wrote the
  // row; whoever shows the entry is told by the command's result.
  virtual void UpdateEntry(int index, const EntryUpdate& update) = 0;
  // The folder that holds entry index's files, without a trailing slash.
  virtual std::string EntryFolder(int index) const = 0;

  // Opens the catalogue of entry index's folder for the commands that must
  // tell a folder that will not open from a record that cannot be read.
  // Owners that open a folder with each record they read have nothing to
  // open ahead (true).
  virtual bool OpenEntryFolder(int /*index*/) { return true; }

  // The stack record (stacks only) and the item record: the single item or
  // the stack's current page. False when they could not be read.
  virtual bool ReadRecords(int index, StackInfo& stack, ItemInfo& item) = 0;
  // The item records of a stack's pages in page order. False when they
  // could not be read (or the owner cannot list pages).
  virtual bool ReadStackPages(int /*index*/, std::vector<ItemInfo>& /*pages*/) { return false; }
  // The catalogue's codes: 0 success. The entry tells the owner which
  // folder (and, on the hit board, which record kind) is meant.
  virtual int FindStack(int index, const std::string& title, int& found, int& stackNo) = 0;
  virtual int FindItem(int index, const std::string& title, const std::string& ext, int& found, int& itemNo) = 0;
  // The catalogue rows of entry index (a stack with its pages) taken out by
  // the document's edits of its folder, with the files' removal recorded
  // there first (UnregisterEntryIn); the files are the caller's.
  virtual EditResult DeleteRecords(int index, const removalrecord::Removal& pending) = 0;
  // Entry index leaves the list (and every pane that shows it); the
  // entries after it move up by one.
  virtual void RemoveEntry(int index) = 0;
  // The document whose entry list a removal changes: the open folder's
  // entries are its own, and a hit of the folder it holds open leaves it
  // too. Null for none. A command that removes several entries holds it in
  // its edit (CFD3Doc::EditScope) until the last is gone.
  virtual CFD3Doc* ShownDocument() { return nullptr; }

  // The document's own edits when the entries are the open folder's (the
  // in-place rename then goes through them and is announced); null for
  // entries of other folders.
  virtual DocumentEdits* Edits() { return nullptr; }
  // The in-place rename of entry index's stack title or of its document
  // (a single item, or a stack's current page) through the document's
  // edits, which apply the folder's one set of file rules and announce the
  // change to whoever shows the entry: by default the open folder's
  // (Edits); the hit board renames through its hits' edits. Without edits
  // nothing is renamed.
  virtual PageEditResult RenameStack(int index, const std::string& title);
  virtual PageEditResult RenameDocument(int index, const std::string& title);
  // The stack of entry index shows page (1-based) now; its document was
  // opened (itemNo: the item opened, a stack's current page), accessed
  // today. Both go through the document's edits of the entry's folder,
  // which announce the entry.
  virtual EditResult SetCurrentPage(int index, int page) = 0;
  virtual EditResult RecordOpened(int index, int itemNo) = 0;

  // The document's edits of entry index's folder, its catalogue open;
  // nothing when it cannot be opened. The commands that copy, export or
  // turn documents work through them.
  virtual std::optional<PageEdits> FolderEdits(int /*index*/) { return std::nullopt; }
  // A document made from entry origin in origin's folder joins the list
  // behind the others (and every pane that shows it); its index, or -1.
  virtual int AddEntry(int /*origin*/, std::unique_ptr<DisplayEntry> /*entry*/, const StackInfo* /*stack*/,
                       const ItemInfo* /*item*/) {
    return -1;
  }
  // Makes the stored thumbnail of a new single item in origin's folder and
  // gives its cell; false when the owner makes none (the new entry keeps
  // origin's cell).
  virtual bool MakeThumbnail(int /*origin*/, const ItemInfo& /*item*/, int& /*width*/, int& /*height*/) {
    return false;
  }

  // The given entries as the documents that the launch, mail and OCR roads
  // read and stamp; null when the owner cannot hand them on.
  virtual std::unique_ptr<DocumentSelection> Selection(std::vector<int> /*indices*/) { return nullptr; }
  // Where the OCR's texts of these entries are recorded; null: nowhere.
  virtual std::unique_ptr<OcrTextStore> OcrStore() { return nullptr; }

  // Shows the message of a catalogue code that is not 0 (the owner knows
  // which catalogue's message it is).
  virtual void ReportDbError(int code) = 0;
};

// The entries a command was asked for, known by their folder and record
// rather than by their index while the user is asked: what the question's
// loop let in may have reloaded the list or opened another folder, and the
// command must act on the documents the user chose, or on none.
class ChosenEntries {
 public:
  ChosenEntries(const EntrySource& source, const std::vector<int>& indices);
  // The indices the chosen entries have in source now, in the order they
  // were chosen; those no longer there are left out.
  std::vector<int> Now(const EntrySource& source) const;
  std::size_t size() const { return chosen_.size(); }

 private:
  struct Key {
    std::string folder;
    int kind = 0;
    int number = 0;
    auto operator<=>(const Key&) const = default;
  };
  // Each entry's index when chosen, and what it was.
  std::vector<std::pair<int, Key>> chosen_;
};
