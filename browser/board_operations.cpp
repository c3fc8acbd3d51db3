/*
 * Carries out the folder board's commands by passing entry indices to the document's edits or to
 * EntryCommands, then bringing the selection, stacking order and layout of the tiles into line
 * with the result. Tile i and entry i share an index, so indices from the board go to the document
 * unchanged, and indices in a result address tiles again. The edits on stacks first open the
 * folder's database, and those that merge or split stacks hold back drawing until the new
 * selection is set. Layout comes last, since it works on the tiles as the edit left them.
 */
#include "browser/board_operations.h"

#include "browser/entry_commands.h"
#include "browser/thumbnail_board_source.h"

#include "browser/thumbnail_pane_wnd.h"
#include "browser/thumbnail_picture.h"
#include "browser/title_change_dlg.h"
#include "catalogue/catalogue_records.h"
#include "catalogue/file_utilities.h"
#include "document/entry_holder.h"
#include "document/fd3_doc.h"
#include "document/image_utilities.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"
#include "platform/wait_cursor.h"
#include "dialogs/main_window.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

namespace {

using platform::WaitCursor;

// For the span of one of the board's edits, catalogue failures met before
// the entry list changes are shown there and then, while the board still
// shows the entries as they stood.
class FailuresShownAtOnce {
 public:
  // The edits keep this display until the destructor clears it. The destructor sets an empty one
  // instead of restoring a former one, so two of these must not overlap on the same edits.
  explicit FailuresShownAtOnce(DocumentEdits& edits) : edits_(edits) {
    edits_.SetFailureDisplay(&BoardOperations::ShowFailures);
  }
  ~FailuresShownAtOnce() { edits_.SetFailureDisplay({}); }
  FailuresShownAtOnce(const FailuresShownAtOnce&) = delete;
  FailuresShownAtOnce& operator=(const FailuresShownAtOnce&) = delete;

 private:
  DocumentEdits& edits_;
};

}  // namespace

bool BoardOperations::openFolder() { return document_.OpenFolderDatabase(folder()); }

std::string BoardOperations::folder() const { return document_.EntryList().GetFolderPath(); }

// Gives null for an index outside the list, -1 included, so callers can pass a tile index
// unchecked and test the result. The entry stays the list's own.
const DisplayEntry* BoardOperations::entry(int index) const {
  return index >= 0 && index < document_.EntryList().GetCount() ? document_.EntryList().GetAt(index) : nullptr;
}

// With automatic arrangement the tiles are laid out again in the order they appear on the board.
// Otherwise they stay where the user put them and just the scroll extent is brought up to date.
void BoardOperations::tidy() {
  if (board_.ArrangesAutomatically())
    board_.ArrangeItems(ThumbnailPaneWnd::kSortVisual, 0, 1);
  else
    board_.UpdateScrollExtent(0, 1);
}

void BoardOperations::ShowFailures(const std::vector<EditFailure>& failures) {
  for (const EditFailure& failure : failures)
    platform::messageBox(failure.message, platform::Buttons::Ok, failure.icon, failure.caption);
}

// ---- stacking --------------------------------------------------------------------

void BoardOperations::showMerged(const EditResult& result) {
  // Turns drawing back on whether or not the merge succeeded, which pairs with the
  // SetRedraw(false) of its callers. A caller that turns drawing off must therefore reach this
  // call.
  ShowFailures(result.failuresLeft());
  if (result.done()) board_.SelectOnly(result.index);
  board_.SetRedraw(true);
}

void BoardOperations::MergeIntoStack(int targetTile) {
  if (!entry(targetTile) || !openFolder()) return;
  // Declared before the edit runs and alive until the method returns, so failures met during the
  // merge can be shown at once.
  FailuresShownAtOnce early(document_.Edits());
  board_.SetRedraw(false);
  showMerged(document_.Edits().MergeInto(targetTile, board_.SelectedEntryIndices()));
}

void BoardOperations::StackSelection() {
  WaitCursor wait;
  if (!openFolder()) {
    platform::messageBox("パスが不正です。(VMS:01)", platform::Buttons::Ok);
    return;
  }
  std::vector<int> indices;
  int leader = -1;
  constexpr int kRowTolerance = 16;  // pixels: tops this close count as one row
  for (int i : board_.SelectedEntryIndices()) {
    const DisplayEntry* e = entry(i);
    ThumbnailItemWnd* tile = board_.Tile(i);
    // An index without an entry or a tile is left out, so it neither counts towards the two needed
    // nor becomes leader.
    if (!e || !tile) continue;
    indices.push_back(i);
    if (leader < 0) {
      leader = i;
      continue;
    }
    // Fetched anew on each round, because the leader may have changed since the last one.
    const DisplayEntry* l = entry(leader);
    // With the leader's top at 100, a tile of the same rank at 80 takes over whatever its x, since
    // 80 < 84. A tile at 90 is in the same row and takes over if it lies further left; so does one
    // at 110.
    const board::Point a = tile->anchor();
    const board::Point b = board_.Tile(leader)->anchor();
    // Stacks lead before single items; within a rank the upper, then the
    // left one.
    if (e->isStack() != l->isStack()) {
      if (e->isStack()) leader = i;
    } else if (a.y < b.y - kRowTolerance || (std::abs(a.y - b.y) <= kRowTolerance && a.x < b.x)) {
      leader = i;
    }
  }
  // Checked after the unusable indices are dropped, so a selection of two with one missing tile
  // ends here, before drawing is turned off.
  if (indices.size() < 2) return;
  // Read before the edit, because the tiles follow the entry list and the leader's index may mean
  // another tile afterwards.
  const board::Point at = board_.Tile(leader)->anchor();
  FailuresShownAtOnce early(document_.Edits());
  board_.SetRedraw(false);
  const EditResult result = document_.Edits().Stack(indices, leader, at.x, at.y);
  showMerged(result);
  // An edit that neither succeeded nor reported a failure skips the layout. After a reported
  // failure the board is still laid out.
  if (!result.done() && result.failures.empty()) return;
  board_.PlaceNewItems();
  tidy();
}

// ---- unstacking --------------------------------------------------------------------

void BoardOperations::UnstackOne(int tileIndex) {
  const DisplayEntry* e = entry(tileIndex);
  if (!e || !e->isStack() || !openFolder()) return;
  FailuresShownAtOnce early(document_.Edits());
  board_.SetRedraw(false);
  // The result tells the two outcomes apart by the number of entries added: one means the page
  // left the stack, any other number is handled as a stack of two that dissolved.
  const EditResult result = document_.Edits().UnstackOne(tileIndex, board_.ArrangesAutomatically());
  ShowFailures(result.failuresLeft());
  if (result.done())
    showTakenOut(result, result.added.size() == 1 ? TakenOut::OnePage : TakenOut::TwoPagesDissolved);
  board_.SetRedraw(true);
  // Runs after drawing is back on, and is skipped when nothing was taken out, so a failed edit
  // leaves the layout alone.
  if (result.done()) tidy();
}

void BoardOperations::UnstackAll(int tileIndex) {
  const DisplayEntry* e = entry(tileIndex);
  if (!e || !e->isStack() || !openFolder()) return;
  FailuresShownAtOnce early(document_.Edits());
  board_.SetRedraw(false);
  const EditResult result = document_.Edits().UnstackAll(tileIndex, board_.ArrangesAutomatically());
  ShowFailures(result.failuresLeft());
  if (result.done()) showTakenOut(result, TakenOut::AllPages);
  board_.SetRedraw(true);
  if (result.done()) tidy();
}

void BoardOperations::showTakenOut(const EditResult& result, TakenOut how) {
  if (how == TakenOut::OnePage) {
    // The tile is looked up by its index after the edit and may be null; selecting goes by index
    // and doesn't need it.
    if (ThumbnailItemWnd* tile = board_.Tile(result.index)) board_.BringToFront(tile);
    board_.SelectOnly(result.index);
    return;
  }
  // No entry has index -1, so this clears the selection before the pages are selected below.
  board_.SelectOnly(-1);
  if (how == TakenOut::TwoPagesDissolved && result.index >= 0) {
    // Both on top, the current page last and selected.
    for (int added : result.added)
      if (added != result.index) board_.BringToFront(board_.Tile(added));
    board_.BringToFront(board_.Tile(result.index));
    board_.SelectOnly(result.index);
    return;
  }
  // Every page selected, page 1 on top.
  for (auto it = result.added.rbegin(); it != result.added.rend(); ++it) {
    // Going backwards leaves the first page on top: for added tiles 4, 5, 6 the order of raising
    // is 6, 5, 4.
    ThumbnailItemWnd* tile = board_.Tile(*it);
    if (!tile) continue;
    board_.BringToFront(tile);
    tile->SetSelected(true);
  }
  // The tiles were selected one by one on the tiles themselves, so the change is announced once
  // here for the whole group.
  emit board_.selectionChanged();
}

// ---- deleting ------------------------------------------------------------------------

void BoardOperations::DeleteSelected(bool forGood) {
  WaitCursor wait;
  if (!board_.source()) return;
  EntryCommands commands(*board_.source());
  // No value means the deletion was not confirmed. It is asked before drawing is turned off, so
  // returning here leaves nothing to undo.
  const std::optional<std::vector<int>> chosen = commands.ConfirmDelete(board_.SelectedEntryIndices(), forGood);
  if (!chosen) return;
  board_.SetRedraw(false);
  // The flag is inverted on the way: DeleteSelected takes "for good", while this call takes the
  // opposite.
  const CommandResult result = commands.DeleteEntries(*chosen, !forGood);
  board_.SetRedraw(true);
  if (!result.message.empty())
    platform::messageBox(result.message, platform::Buttons::Ok, platform::Icon::Warning, EntryCommands::kDeleteCaption);
  tidy();
}

// ---- opening -------------------------------------------------------------------------

void BoardOperations::OpenItem(int tileIndex) {
  if (!board_.source()) return;
  EntryCommands::ShowResult(EntryCommands(*board_.source()).Open(tileIndex, openInViewer), EntryCommands::kLaunchCaption);
}

// ---- rotation -----------------------------------------------------------------

void BoardOperations::RotateSelection(int degrees) {
  if (degrees != 90 && degrees != 180 && degrees != 270) return;
  if (QWidget* window = MainWindow()) {
    window->raise();
    window->activateWindow();
  }
  if (!board_.source() || !openFolder()) return;
  // Stays null when no factory is set, and the rotation then runs without a display.
  const std::unique_ptr<Progress> progress = makeProgress ? makeProgress(ProgressKind::Rotate) : nullptr;
  const CommandResult result =
      EntryCommands(*board_.source()).Rotate(board_.SelectedEntryIndices(), degrees, bmpResolution, progress.get());
  // Goes by the entries reported as changed, whatever the status, so images turned before a
  // failure get fresh thumbnails too.
  for (int index : result.changed)
    if (const DisplayEntry* e = entry(index)) board_.RefreshThumbnail(e->kind, e->number);
  // After a cancel the folder is read again, so the board shows what is on disk.
  if (result.status == CommandStatus::Cancelled) document_.LoadFolder(platform::withTrailingSlash(folder()), 0);
}

// ---- duplicates ---------------------------------------------------------------

namespace {

void tellOperation(const std::string& text) { platform::messageBox(text, platform::Buttons::Ok, platform::Icon::Warning); }

}  // namespace

// In an automatic layout a copy goes beside its source; in a free layout it is offset from it.
int BoardOperations::positionMode() const {
  return board_.ArrangesAutomatically() ? kDuplicateBesideAuto : kDuplicateOffset;
}

// The shared path of the duplicate methods, which differ in the flags they pass. Returns 0 when
// the copy was done and 1 otherwise, also when the board has no source. With relayout the board is
// laid out even after a failure, since some copies may already exist.
int BoardOperations::duplicate(const std::vector<int>& indices, int mode, bool currentPageOnly, bool addEntries,
                               bool relayout, Progress* progress) {
  if (!board_.source()) return 1;
  EntryCommands::DuplicateRequest request;
  request.placement = mode;
  request.currentPageOnly = currentPageOnly;
  request.addEntries = addEntries;
  request.folderMax = folderMax;
  const CommandResult result = EntryCommands(*board_.source()).Duplicate(indices, request, progress);
  EntryCommands::ShowResult(result, platform::kDefaultCaption);
  if (relayout) {
    board_.PlaceNewItems();
    tidy();
  }
  return result.done() ? 0 : 1;
}

// DuplicateEntries asks for no relayout, so the board is tidied here.
void BoardOperations::DuplicateSelected() {
  DuplicateEntries(board_.SelectedEntryIndices(), positionMode());
  tidy();
}

void BoardOperations::DuplicateEntries(const std::vector<int>& indices, int mode) {
  const std::unique_ptr<Progress> progress = makeProgress ? makeProgress(ProgressKind::Copy) : nullptr;
  duplicate(indices, mode, false, true, false, progress.get());
}

// Shares its path with DuplicateStack; the true passed for currentPageOnly is the difference,
// limiting a stack to its current page.
int BoardOperations::DuplicateItem(int entryIndex, int mode, bool addEntry, bool relayout, Progress* progress) {
  return duplicate({entryIndex}, mode, true, addEntry, relayout, progress);
}

int BoardOperations::DuplicateStack(int entryIndex, int mode, bool addEntry, bool relayout, Progress* progress) {
  return duplicate({entryIndex}, mode, false, addEntry, relayout, progress);
}

// ---- page order ---------------------------------------------------------------

void BoardOperations::ReorderStackPages(int entryIndex) {
  const DisplayEntry* e = entry(entryIndex);
  if (!e || !e->isStack()) return;
  if (!openFolder()) {
    tellOperation("パスが不正です。(DRS:01)");
    return;
  }
  FailuresShownAtOnce early(document_.Edits());
  // An empty reorderDialog is passed on as it is; the choice of dialog is left to the edit.
  const EditResult result = document_.Edits().ReorderPages(entryIndex, reorderDialog);
  ShowFailures(result.failuresLeft());
  if (result.done()) board_.SelectOnly(entryIndex);
}

// ---- titles -------------------------------------------------------------------

void BoardOperations::ChangeTitle(int entryIndex) {
  const DisplayEntry* e = entry(entryIndex);
  if (!e || !e->isStack()) return;
  if (!openFolder()) {
    tellOperation("パスが不正です。(DReS:01)");
    return;
  }
  // Stays in force while the dialog runs, because the dialog holds the edit and may meet failures
  // before it closes.
  FailuresShownAtOnce early(document_.Edits());
  std::optional<StackTitleEdit> edit = document_.Edits().StackTitles(entryIndex);
  if (!edit) return;
  // The edit is moved into the dialog, so the local value must not be used after this.
  TitleChangeDlg dialog(std::move(*edit), board_.window());
  const int result = titleDialogRunner ? titleDialogRunner(dialog) : dialog.exec();
  if (result != QDialog::Accepted) return;
  board_.SelectOnly(entryIndex);
}
