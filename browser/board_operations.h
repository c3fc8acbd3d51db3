#pragma once
// BoardOperations: what the folder board's drops and commands do to the
// documents. Stacking, unstacking, page order and titles are the
// document's edits (DocumentEdits), which bring the entry list into line in
// place; the board follows the entry list as the document's observer, so
// tile i keeps showing entry i, and here only the selection, the tiles'
// order on top and the layout are seen to.
//
//   MergeIntoStack           selected tiles dropped on another tile
//   StackSelection           the view's stack command
//   UnstackOne, UnstackAll   a stack's current page out; the stack split
//   DeleteSelected           to the trash or for good (EntryCommands)
//   OpenItem                 the viewer for a page image, else the desktop's
//                            application for the file (EntryCommands::Open)
//   RotateSelection          the selected images turned on disk, with their
//                            stored thumbnails (EntryCommands::Rotate)
//   DuplicateSelected, ...   copies in the folder (EntryCommands::Duplicate)

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/entry_commands.h"
#include "catalogue/catalogue_records.h"
#include "document/document_edits.h"

class CFD3Doc;
class JobDelegate;
class ThumbnailPaneWnd;
class TitleChangeDlg;
struct DisplayEntry;
struct MergeElement;

class BoardOperations {
 public:

  BoardOperations(ThumbnailPaneWnd& board, CFD3Doc& document) : board_(board), document_(document) {}

  // Opens a page image in the viewer (entry index, page from 1); false when
  // none is there.
  std::function<bool(int entryIndex, int page)> openInViewer;

  void MergeIntoStack(int targetTile);
  void StackSelection();
  void UnstackOne(int tileIndex);
  void UnstackAll(int tileIndex);
  // The delete request on the selected tiles (EntryCommands::Delete); the
  // board is tidied after.
  void DeleteSelected(bool forGood);
  void OpenItem(int tileIndex);

  // The most items a folder may hold (the main window's setting).
  int folderMax = 2000;
  // Position of a duplicate (EntryCommands' placements).
  static constexpr int kDuplicateUnplaced = EntryCommands::kCopyUnplaced;
  static constexpr int kDuplicateBesideAuto = EntryCommands::kCopyBesideAuto;
  static constexpr int kDuplicateOffset = EntryCommands::kCopyOffset;
  // What a duplicate or a rotation shows while it runs.
  using Progress = JobDelegate;
  // Makes the progress display of a duplicate or rotation (none: no display).
  enum class ProgressKind { Copy, Rotate };
  std::function<std::unique_ptr<Progress>(ProgressKind)> makeProgress;

  // Every selected image page (a stack: each of its pages) turned clockwise
  // by 90, 180 or 270 degrees; other angles do nothing. Pages that are
  // missing, read-only or cannot be written are reported and passed over.
  void RotateSelection(int degrees);
  // Resolution given to bitmaps that state none (the frame's setting).
  int bmpResolution = 400;

  // The duplicate command: each selected document in tile order, a stack
  // with all its pages, stopping at the first one that is not copied
  // (EntryCommands::Duplicate).
  void DuplicateSelected();
  // The same for the given entries (the list's rows), the copies placed by
  // positionMode; the pane is laid out by the caller.
  void DuplicateEntries(const std::vector<int>& entryIndices, int positionMode);
  // One single item, or the current page of a stack; 0 copied, 1 not
  // (refused, failed or cancelled).
  int DuplicateItem(int entryIndex, int positionMode, bool addEntry, bool relayout, Progress* progress = nullptr);
  // Every page of a stack, stacked again under a free copy title; 0, or 1
  // when refused, failed or cancelled (the pages copied before a cancel are
  // stacked all the same).
  int DuplicateStack(int entryIndex, int positionMode, bool addEntry, bool relayout, Progress* progress = nullptr);
  // The page reorder dialog for a stack; the new order is stored on OK.
  // runDialog (tests) stands in for the dialog: it gets the page titles and
  // returns the former indices in their new order, or nothing for Cancel.
  using ReorderDialog = PageOrderDialog;
  ReorderDialog reorderDialog;
  void ReorderStackPages(int entryIndex);
  // The title change dialog for a stack; its tile is rebuilt after OK.
  // titleDialogRunner (tests) runs the dialog in place of exec().
  std::function<int(TitleChangeDlg&)> titleDialogRunner;
  void ChangeTitle(int entryIndex);
  // The catalogue failures an edit met, each in a warning box.
  static void ShowFailures(const std::vector<EditFailure>& failures);

 private:
  bool openFolder();
  std::string folder() const;
  const DisplayEntry* entry(int index) const;
  // The failures of a merge shown, the new stack selected, the board drawn.
  void showMerged(const EditResult& result);
  // The pages taken out of a stack brought to the top and selected: the one
  // page; both of a dissolved stack of two, the current one selected; all.
  enum class TakenOut { OnePage, TwoPagesDissolved, AllPages };
  void showTakenOut(const EditResult& result, TakenOut how);
  int positionMode() const;
  // Runs a duplicate of entries and shows the copies: placed beside their
  // sources when positionMode places them, the board laid out on relayout.
  int duplicate(const std::vector<int>& entryIndices, int positionMode, bool currentPageOnly, bool addEntries,
                bool relayout, Progress* progress);
  void tidy();

  ThumbnailPaneWnd& board_;
  CFD3Doc& document_;
};
