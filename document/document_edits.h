#pragma once
// DocumentEdits: the document's changes to the open folder's stacks and
// pages. Each operation writes the catalogue, brings the entry list into
// line in place (the folder is not reloaded) and announces what changed
// through the document's observers, so the panes follow by themselves.
// Those that take entries out or put them in (stacking, unstacking, a carry,
// a paste) run inside the document's edit (CFD3Doc::EditScope): the panes
// read what the selection shows once the entries and the catalogue agree
// again. None shows a window: a catalogue failure met on the way is handed
// back, in the words the user is shown, for the caller to show.
//
//   MergeInto         entries dropped on another entry become one stack
//   Stack             entries stacked under a leader's title at a place
//   UnstackOne        a stack's current page out beside it
//   UnstackAll        a stack split into its pages
//   ReorderPages      a stack's pages in a new order (ReorderStackPagesIn
//                     for any folder's catalogue)
//   RetitleStack      a stack's title and its pages' titles stored, the
//                     pages' files renamed first (StoreStackTitlesIn for
//                     any folder's catalogue); StackTitles hands its
//                     dialog the stack's reads with this store
//   ItemProperties    a single item's attributes and dates from its
//                     property dialog (StoreItemPropertiesIn)
//   StackProperties   a stack's and its pages' attributes and dates from
//                     the stack's property dialog (StoreStackPropertiesIn);
//                     Properties hands the dialog the entry's reads with
//                     these stores
//   RenameStack, RenameDocument  the in-place title edit of a stack, or of
//                     a document with its files (the viewer's rules,
//                     page_edits.h)
//   StoreOcrText      a document's recognised text recorded as attached
//   CarryToFolder     entries copied or moved into another folder, files
//                     and rows (entry_copy.h); a move takes out of the
//                     open folder only what arrived there
//   PasteEntries      documents copied from any folder pasted into the
//                     open folder, which is loaded again
//   SetCurrentPage    the page a stack shows (StoreCurrentPageIn)
//   RecordOpened      a document opened: accessed today (StoreOpenedIn)
//   UnregisterEntry   an entry's rows out of the catalogue, before its files
//                     go (UnregisterEntryIn)
//   EntryRecordsChanged  an entry reads its title and dates again after
//                     its records were changed behind it (the viewer's
//                     renames and saves, page_edits.h)
//
// Reached through CFD3Doc::Edits(); the folder's catalogue must be open.

#include "catalogue/catalogue_records.h"
#include "catalogue/job_delegate.h"
#include "catalogue/removal_record.h"
#include "platform/user_interaction.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CFD3Doc;
class FolderDatabase;
class PropertyEdit;
class StackTitleEdit;
struct DisplayEntry;
struct PageEditResult;

// The document an edit was asked for is no longer in the open folder (the
// folder changed while the user was asked).
inline constexpr const char* kChosenDocumentGone = "選択された文書を発見できませんでした。";

// A failure in the words the user is shown: a catalogue's (a warning in
// the program's own box), or a refusal an edit states in its own box.
struct EditFailure {
  int code = 0;
  std::string message;
  platform::Icon icon = platform::Icon::Warning;
  std::string caption = platform::kDefaultCaption;
};

struct EditResult {
  enum class Status {
    Done,
    // Nothing to do (no such entry, not a stack, too few entries, a cancelled
    // dialog) or the catalogue refused: nothing changed.
    NotDone,
  };
  Status status = Status::NotDone;
  // The entry made or taken out (the one to select); -1 for none.
  int index = -1;
  // Every entry added, in order.
  std::vector<int> added;
  // Catalogue failures in the order met (some steps go on after one).
  std::vector<EditFailure> failures;
  // How many of failures the failure display showed already (see
  // DocumentEdits::SetFailureDisplay).
  std::size_t failuresShown = 0;
  // The file names of documents left as they were because their files could
  // not be renamed.
  std::vector<std::string> notRenamed;

  // The failures still to be shown.
  std::vector<EditFailure> failuresLeft() const {
    return {failures.begin() + static_cast<std::ptrdiff_t>(std::min(failuresShown, failures.size())), failures.end()};
  }

  bool done() const { return status == Status::Done; }
};

// A catalogue failure (code 0 is none) noted in the user's words; gives the
// code back, so that a step can note and test it at once.
int NoteDbFailure(std::vector<EditFailure>& failures, FolderDatabase& db, int code);

// The delegate for a lower step's checks (free space, the target folder):
// what they tell is noted as failures, in the words, icon and caption given,
// for the edit's caller to show.
class FailureNotes final : public NullJobDelegate {
 public:
  explicit FailureNotes(std::vector<EditFailure>& failures) : failures_(failures) {}
  void Tell(const std::string& text, platform::Icon icon, const std::string& caption) override {
    failures_.push_back({0, text, icon, caption});
  }

 private:
  std::vector<EditFailure>& failures_;
};

// Shows a stack's pages and gives the former indices in their new order, or
// nothing for Cancel.
using PageOrderDialog = std::function<std::optional<std::vector<int>>(const std::vector<ItemInfo>& pages)>;

// The reorder of stack stackNo in db (any folder's catalogue): true when a
// new order was stored, with the stack's dates. failures receives the
// catalogue failures met, with db's message.
bool ReorderStackPagesIn(FolderDatabase& db, int stackNo, const PageOrderDialog& dialog,
                         std::vector<EditFailure>& failures);

// The titles of stack stack.StackNo in db (any folder's catalogue; folder
// without a trailing slash): the stack's title, and each page's whose title
// differs from pages[i].Title, its files renamed first and its row written
// once they bear the new name. pages receives the titles stored. Always
// done: each title is stored or refused on its own (failures, notRenamed).
EditResult StoreStackTitlesIn(FolderDatabase& db, const std::string& folder, const StackInfo& stack,
                              std::vector<ItemInfo>& pages, const std::vector<std::string>& titles);

// The document item of db's folder (folder without a trailing slash; a
// single item, or the current page of stack, which is given then) renamed
// by the folder's one set of file rules (PageEdits::RenamePage); a stack is
// dated with its page. A failure to date the stack leaves the rename done,
// with the failure. Nothing is announced: the caller tells whoever shows it.
PageEditResult RenameDocumentIn(FolderDatabase& db, const std::string& folder, const ItemInfo& item,
                                StackInfo* stack, const std::string& title);

// item of db's folder has an attached text now ("TXT"), its (and its
// stack's) modified date today. Done when both rows took it; recorded
// tells whether the item's row did (whoever shows it is then to be told).
EditResult StoreOcrTextIn(FolderDatabase& db, const ItemInfo& item, int today, bool& recorded);

// Stack stackNo of db shows page (1-based) now. Done when its row took it.
EditResult StoreCurrentPageIn(FolderDatabase& db, int stackNo, int page);
// Item itemNo of db, and stack stackNo with it unless 0, last accessed
// today. Both rows are tried; done when both took it.
EditResult StoreOpenedIn(FolderDatabase& db, int stackNo, int itemNo, int today);
// The rows of the document number (a stack with its pages, or a single
// item) out of db. The files are the caller's; pending, when given, is
// recorded in db's folder before the rows go (and dropped when they stay),
// so that a process killed before the files go has them finished by the
// folder's next open. The caller removes it once the files are gone.
EditResult UnregisterEntryIn(FolderDatabase& db, bool stack, int number,
                             const removalrecord::Removal* pending = nullptr);

// A document's attributes as its property dialog shows them.
struct DocumentAttributes {
  std::string creator;
  std::string keyword;
  std::string comment;
  bool operator==(const DocumentAttributes&) const = default;
};

// Opening a property dialog always counts as an access: the last accessed
// date becomes today also when the dialog is cancelled. After OK the issue
// date and the attributes are stored, and a change of either makes it a
// modification too.
struct ItemPropertyChange {
  bool accepted = false;
  int officialDate = 0;
  DocumentAttributes before;  // as read when the dialog opened
  DocumentAttributes after;
};

struct StackPropertyChange {
  struct Page {
    ItemInfo info;  // with the issue date the user gave it
    DocumentAttributes attributes;
  };
  bool accepted = false;
  int officialDate = 0;
  // The pages the user changed.
  std::vector<Page> changedPages;
};

// item (as read from db) stored with change; item receives the dates stored.
// Done when its row took the dates.
EditResult StoreItemPropertiesIn(FolderDatabase& db, ItemInfo& item, const ItemPropertyChange& change);
// The same for a stack and the pages the user changed; the pages are written
// only once the stack's row took its dates.
EditResult StoreStackPropertiesIn(FolderDatabase& db, StackInfo& stack, const StackPropertyChange& change);

// A yes/no question an edit meets on the way (text, caption); true: yes.
using EditQuestion = std::function<bool(const std::string& text, const std::string& caption)>;

// Another folder's catalogue readied for opening, as copy, move and paste
// find it: a damaged one is restored from its backup when ask(question)
// agrees (unset: no), and one still damaged, or none at all, is made anew
// from the program's empty catalogue. failures receives what the user is
// told on the way (caption: the edit's).
struct FolderCatalogueCheck {
  bool declined = false;  // damaged and the backup not wanted: nothing changed
  bool made = true;       // false: a new catalogue could not be made
  int version = 0;        // the catalogue's (a new one's is the program's)
};
FolderCatalogueCheck ReadyFolderCatalogue(FolderDatabase& db, const std::string& folder, const std::string& question,
                                          const std::string& caption, const EditQuestion& ask,
                                          std::vector<EditFailure>& failures);

// A copy or move of entries of the open folder into another folder.
struct FolderCarry {
  std::string targetFolder;  // the folder's full path
  std::string targetText;    // its name as the user sees it
  bool copy = false;         // else move
  int folderLimit = 2000;    // documents per folder, pages counted
  // With a tag, a source catalogue that will not open is told as
  // "パスが不正です。(<tag>:01)" for a copy, ":02" for a move.
  const char* sourceTag = nullptr;
  // A yes/no question met on the way (the target's catalogue is damaged:
  // use its backup?); unset: no.
  EditQuestion ask;
};

// A document to paste: where it was copied and what it is.
struct PastedEntry {
  std::string folder;  // its folder then (a trailing slash or not)
  int kind = 0;        // 1 stack, 0 single item
  std::string title;
  std::string ext;     // a single item's
};

struct EntryPaste {
  int folderLimit = 2000;  // documents per folder, pages counted
  // A yes/no question met on the way (a source catalogue is damaged: use
  // its backup?); unset: no.
  EditQuestion ask;
  // A document pasted into the folder it came from is duplicated by this
  // (the entry's kind and number); true ends the paste. Unset: skipped.
  std::function<bool(int kind, int number)> duplicate;
};

class DocumentEdits {
 public:
  static constexpr int kTitleSuffixLimit = 10000;  // "(%d)" tried up to this number
  static constexpr int kUnstackStep = 20;  // pixels right and down of the stack for a page taken out

  explicit DocumentEdits(CFD3Doc& document) : document_(document) {}

  // Shows the failures an edit met before it changes the entry list, there
  // and then, so that the user reads them beside the entries as they stood;
  // the result still holds them (failuresShown counts them). Without a
  // display every failure is only handed back.
  using FailureDisplay = std::function<void(const std::vector<EditFailure>& failures)>;
  void SetFailureDisplay(FailureDisplay display) { display_ = std::move(display); }

  // The entries selected (other than target) merged with target into one
  // stack: a stack target keeps its title and place; a single item target
  // gives its place, and the title of the first dragged stack or else its
  // own, made unique. index: the new stack's entry.
  EditResult MergeInto(int target, const std::vector<int>& selected);
  // The entries (two or more) stacked under leader's title at (x, y).
  EditResult Stack(const std::vector<int>& entries, int leader, int x, int y);
  // The current page of stack entry out beside the stack (one pixel right
  // of it when the board arranges itself, so that the visual order puts the
  // page right after the stack); a stack of two pages is split. index: the
  // page's entry.
  EditResult UnstackOne(int entry, bool arranged);
  // Every page of stack entry a single item, in a diagonal row (a row when
  // arranged). added: the pages' entries in page order.
  EditResult UnstackAll(int entry, bool arranged);
  // The page order dialog for stack entry; the new order is stored on OK.
  EditResult ReorderPages(int entry, const PageOrderDialog& dialog);
  // StoreStackTitlesIn for stack entry of the open folder; its entry then
  // bears the title stored.
  EditResult RetitleStack(int entry, const StackInfo& stack, std::vector<ItemInfo>& pages,
                          const std::vector<std::string>& titles);
  // The title change of stack entry for its dialog (stack_titles.h), which
  // stores through RetitleStack; nothing when entry is not a stack.
  std::optional<StackTitleEdit> StackTitles(int entry);
  // StoreItemPropertiesIn and StoreStackPropertiesIn for entry of the open
  // folder (a single item or a stack); its entry then bears the dates stored.
  EditResult ItemProperties(int entry, ItemInfo item, const ItemPropertyChange& change);
  EditResult StackProperties(int entry, StackInfo stack, const StackPropertyChange& change);
  // The property dialog's reads of entry (entry_properties.h), stored
  // through ItemProperties or StackProperties for that entry.
  PropertyEdit Properties(int entry);
  // Stack entry's title, or the document of entry (a single item, or a
  // stack's current page, whose stack is then dated today too) with its
  // file and attached text renamed first, by the folder's one set of file
  // rules. Done: the entry reads its records again and is announced; a
  // failure to date the stack leaves the rename done, with the failure.
  PageEditResult RenameStack(int entry, const std::string& title);
  PageEditResult RenameDocument(int entry, const std::string& title);
  // item of the open folder has an attached text now ("TXT"), its (and
  // its stack's) modified date today; the entry that shows it is announced.
  EditResult StoreOcrText(const ItemInfo& item, int today);
  // StoreCurrentPageIn for stack entry; the entry is announced.
  EditResult SetCurrentPage(int entry, int page);
  // StoreOpenedIn for entry's document (itemNo: the item opened, a stack's
  // current page); the entry shows the date and is announced.
  EditResult RecordOpened(int entry, int itemNo);
  // UnregisterEntryIn for entry; the entry stays until it is removed
  // (CFD3Doc::DeleteEntry).
  EditResult UnregisterEntry(int entry, const removalrecord::Removal* pending = nullptr);
  // The entry of kind and number (1 stack, 0 single item) reads its title
  // and dates again after its records were changed behind it; nothing when
  // no entry shows it.
  EditResult EntryRecordsChanged(int kind, int number);
  // The entries (in their order) copied or moved into carry.targetFolder,
  // each whole or not at all; the target's catalogue is made or restored on
  // the way. A refused entry is a failure and the next is tried; the folder
  // limit or a failed copy of an entry's files ends the carry, and what
  // arrived before stays. A move takes the entries that arrived out of the
  // entry list and announces the change once. Done when any entry arrived.
  // Nothing for the shown folder.
  EditResult CarryToFolder(const std::vector<int>& entries, const FolderCarry& carry);
  // The entries (in their order) pasted into the open folder, each whole or
  // not at all; a refused one is a failure and the next is tried, the folder
  // limit or a failed copy ends the paste. The folder is then loaded again
  // (its one announcement). Done when any entry was copied in.
  EditResult PasteEntries(const std::vector<PastedEntry>& entries, const EntryPaste& paste);

 private:
  EditResult merge(EditResult result, const std::vector<int>& indices, const std::vector<MergeElement>& elements, StackInfo record,
                   bool titleFromItem, int cellWidth, int cellHeight);
  EditResult split(int entry, bool dissolveTwoPages, bool arranged);
  DisplayEntry* entryAt(int index);
  int appendItemEntry(const ItemInfo& item);
  void remakeStackCell(int entry);
  // The entry's dates as stored, announced.
  void datesStored(int entry, int officialDate, int lastModifiedDate, int lastAccessedDate);
  // The failures met so far to the failure display, before the entry list
  // changes.
  void beforeEntriesChange(EditResult& result);
  // Keeps a failure of code (nothing for 0); code.
  int note(EditResult& result, int code);

  CFD3Doc& document_;
  FailureDisplay display_;
};
