#pragma once
// DocumentEdits: the document's changes to the open folder's stacks and
// pages. Each operation writes the catalogue, brings the entry list into
// line in place (the folder is not reloaded) and announces what changed
// through the document's observers, so the panes follow by themselves. None
// shows a window: a catalogue failure met on the way is handed back, in the
// words the user is shown, for the caller to show.
//
//   MergeInto         entries dropped on another entry become one stack
//   Stack             entries stacked under a leader's title at a place
//   UnstackOne        a stack's current page out beside it
//   UnstackAll        a stack split into its pages
//   ReorderPages      a stack's pages in a new order (ReorderStackPagesIn
//                     for any folder's catalogue)
//   StackRetitled     the entry of a stack whose titles were changed reads
//                     its title again
//   EntryRecordsChanged  the same for any entry, by kind and number (the
//                     viewer's renames and saves, page_edits.h)
//
// Reached through CFD3Doc::Edits(); the folder's catalogue must be open.

#include "catalogue/catalogue_records.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class CFD3Doc;
class FolderDatabase;
struct DisplayEntry;

// A catalogue failure in the words the user is shown.
struct EditFailure {
  int code = 0;
  std::string message;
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

  bool done() const { return status == Status::Done; }
};

// Shows a stack's pages and gives the former indices in their new order, or
// nothing for Cancel.
using PageOrderDialog = std::function<std::optional<std::vector<int>>(const std::vector<ItemInfo>& pages)>;

// The reorder of stack stackNo in db (any folder's catalogue): true when a
// new order was stored, with the stack's dates. failures receives the
// catalogue failures met, with db's message.
bool ReorderStackPagesIn(FolderDatabase& db, int stackNo, const PageOrderDialog& dialog,
                         std::vector<EditFailure>& failures);

class DocumentEdits {
 public:
  static constexpr int kTitleSuffixLimit = 10000;  // "(%d)" tried up to this number
  static constexpr int kUnstackStep = 20;  // pixels right and down of the stack for a page taken out

  explicit DocumentEdits(CFD3Doc& document) : document_(document) {}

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
  // Stack entry's title read again from the catalogue (after the title
  // dialog stored new titles).
  EditResult StackRetitled(int entry);
  // The entry of kind and number (1 stack, 0 single item) reads its title
  // and dates again after its records were changed behind it; nothing when
  // no entry shows it.
  EditResult EntryRecordsChanged(int kind, int number);

 private:
  EditResult merge(const std::vector<int>& indices, const std::vector<MergeElement>& elements, StackInfo record,
                   bool titleFromItem, int cellWidth, int cellHeight);
  EditResult split(int entry, bool dissolveTwoPages, bool arranged);
  DisplayEntry* entryAt(int index);
  int appendItemEntry(const ItemInfo& item);
  void remakeStackCell(int entry);
  // Keeps a failure of code (nothing for 0); code.
  int note(EditResult& result, int code);

  CFD3Doc& document_;
};
