#include "browser/board_operations.h"

#include "browser/entry_commands.h"
#include "browser/thumbnail_board_source.h"

#include "browser/thumbnail_pane_wnd.h"
#include "browser/thumbnail_picture.h"
#include "browser/title_change_dlg.h"
#include "catalogue/catalogue_records.h"
#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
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

constexpr int kUnstackStep = 20;  // pixels right and down of the stack for a page taken out

using platform::WaitCursor;

}  // namespace

bool BoardOperations::openFolder() { return document_.OpenFolderDatabase(folder()); }

std::string BoardOperations::folder() const { return document_.EntryList().GetFolderPath(); }

const DisplayEntry* BoardOperations::entry(int index) const {
  return index >= 0 && index < document_.EntryList().GetCount() ? document_.EntryList().GetAt(index) : nullptr;
}

void BoardOperations::report(int code) {
  SetActiveFolderDatabase(&document_.Database());
  ShowLastDbError(code, false);
}

void BoardOperations::tidy() {
  if (board_.ArrangesAutomatically())
    board_.ArrangeItems(ThumbnailPaneWnd::kSortVisual, 0, 1);
  else
    board_.UpdateScrollExtent(0, 1);
}

int BoardOperations::appendItemEntry(const ItemInfo& item) {
  auto e = std::make_unique<DisplayEntry>();
  e->kind = 0;
  e->number = item.ItemNo;
  int width = 0, height = 0;
  document_.MakeThumbnail(platform::withTrailingSlash(folder()), item, width, height);
  e->cellWidth = std::max(width, DisplayEntry::kMinCell);
  e->cellHeight = std::max(height, DisplayEntry::kMinCell);
  e->title = FileNameOf(item);
  e->officialDate = item.OfficialDate;
  e->lastModifiedDate = item.LastModifiedDate;
  e->lastAccessedDate = item.LastAccessedDate;
  return document_.AppendEntry(std::move(e), nullptr, &item);
}

// ---- stacking --------------------------------------------------------------------

void BoardOperations::mergeEntries(const std::vector<int>& indices, const std::vector<MergeElement>& elements,
                                   StackInfo record, bool titleFromItem, int cellWidth, int cellHeight) {
  FolderDatabase& db = document_.Database();
  if (titleFromItem) {
    // A stack of that title exists: the first free "title(n)" from 2 on.
    const std::string base = record.Title;
    for (int n = 2; n < kTitleSuffixLimit; ++n) {
      int found = 0, stackNo = 0;
      const int code = db.FindStack(record.Title, found, stackNo);
      report(code);
      if (code != 0 || !found) break;
      record.Title = base + "(" + std::to_string(n) + ")";
    }
  }
  int code = db.MergeN(record, elements);
  report(code);
  // A refused merge changed no row: the board stays as it is.
  if (code != 0) return;
  record.CurPageNo = 1;
  report(db.SetStackInfo(record, fieldmask::kStackCurPageNo));
  StackInfo stored;
  if (db.GetStackInfo(record.StackNo, stored) == 0) record = stored;

  board_.SetRedraw(false);
  std::vector<int> gone = indices;
  std::sort(gone.rbegin(), gone.rend());
  for (int index : gone) document_.DeleteEntry(index);
  auto e = std::make_unique<DisplayEntry>();
  e->kind = 1;
  e->number = record.StackNo;
  e->cellWidth = std::max(cellWidth, DisplayEntry::kMinCell);
  e->cellHeight = std::max(cellHeight, DisplayEntry::kMinCell);
  e->title = record.Title;
  e->officialDate = record.OfficialDate;
  e->lastModifiedDate = record.LastModifiedDate;
  e->lastAccessedDate = record.LastAccessedDate;
  const int index = document_.AppendEntry(std::move(e), &record, nullptr);
  board_.SelectOnly(index);
  board_.SetRedraw(true);
}

void BoardOperations::MergeIntoStack(int targetTile) {
  const DisplayEntry* target = entry(targetTile);
  if (!target || !openFolder()) return;
  StackInfo stack;
  ItemInfo item;
  if (!document_.GetEntryRecords(*target, stack, item)) return;
  StackInfo record;
  const bool targetIsStack = target->isStack();
  if (targetIsStack) {
    record.Title = stack.Title;
    record.StackPosX = stack.StackPosX;
    record.StackPosY = stack.StackPosY;
    record.OfficialDate = stack.OfficialDate;
  } else {
    record.Title = item.Title;
    record.StackPosX = item.SingleItemPosX;
    record.StackPosY = item.SingleItemPosY;
    record.OfficialDate = item.OfficialDate;
  }
  record.LastModifiedDate = record.LastAccessedDate = platform::todayYmd();
  bool titleFromItem = !targetIsStack;
  int width = target->cellWidth;
  int height = target->cellHeight;
  std::vector<MergeElement> elements;
  std::vector<int> indices;
  for (int i : board_.SelectedEntryIndices()) {
    const DisplayEntry* e = entry(i);
    if (!e || i == targetTile) continue;
    elements.push_back({e->kind, e->number});
    indices.push_back(i);
    width = std::max(width, e->cellWidth);
    height = std::max(height, e->cellHeight);
    // Onto a single item, the first dragged stack names the new stack.
    if (!targetIsStack && titleFromItem && e->isStack()) {
      StackInfo dragged;
      const int code = document_.Database().GetStackInfo(e->number, dragged);
      report(code);
      if (code == 0) {
        record.Title = dragged.Title;
        record.OfficialDate = dragged.OfficialDate;
        titleFromItem = false;
      }
    }
  }
  if (elements.empty()) return;
  elements.push_back({target->kind, target->number});
  indices.push_back(targetTile);
  mergeEntries(indices, elements, record, titleFromItem, width, height);
}

void BoardOperations::StackSelection() {
  WaitCursor wait;
  if (!openFolder()) {
    platform::messageBox("パスが不正です。(VMS:01)", platform::Buttons::Ok);
    return;
  }
  std::vector<MergeElement> elements;
  std::vector<int> indices;
  int width = 0, height = 0;
  int leader = -1;
  constexpr int kRowTolerance = 16;  // pixels: tops this close count as one row
  for (int i : board_.SelectedEntryIndices()) {
    const DisplayEntry* e = entry(i);
    ThumbnailItemWnd* tile = board_.Tile(i);
    if (!e || !tile) continue;
    elements.push_back({e->kind, e->number});
    indices.push_back(i);
    width = std::max(width, e->cellWidth);
    height = std::max(height, e->cellHeight);
    if (leader < 0) {
      leader = i;
      continue;
    }
    const DisplayEntry* l = entry(leader);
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
  if (elements.size() < 2) return;
  const DisplayEntry* l = entry(leader);
  StackInfo stack;
  ItemInfo item;
  if (!document_.GetEntryRecords(*l, stack, item)) return;
  StackInfo record;
  record.Title = l->isStack() ? stack.Title : item.Title;
  const board::Point at = board_.Tile(leader)->anchor();
  record.StackPosX = at.x;
  record.StackPosY = at.y;
  record.OfficialDate = record.LastModifiedDate = record.LastAccessedDate = platform::todayYmd();
  mergeEntries(indices, elements, record, !l->isStack(), width, height);
  board_.PlaceNewItems();
  tidy();
}

// ---- unstacking --------------------------------------------------------------------

void BoardOperations::UnstackOne(int tileIndex) {
  const DisplayEntry* e = entry(tileIndex);
  if (!e || !e->isStack() || !openFolder()) return;
  StackInfo stack;
  ItemInfo page;
  if (!document_.GetEntryRecords(*e, stack, page)) return;
  if (stack.PageCount == 2) {
    splitStack(tileIndex, true);
    return;
  }
  FolderDatabase& db = document_.Database();
  DissolvedStack dissolved;
  int code = db.Unstack1(stack.StackNo, dissolved);
  report(code);
  if (code != 0) return;
  stack.LastModifiedDate = stack.LastAccessedDate = platform::todayYmd();
  report(db.SetStackInfo(stack, fieldmask::kStackLastModifiedDate | fieldmask::kStackLastAccessedDate));
  // Beside the stack; with automatic arrangement one pixel right of it, so
  // that the visual order puts the page right after the stack.
  const bool arranged = board_.ArrangesAutomatically();
  page.SingleItemPosX = stack.StackPosX + (arranged ? 1 : kUnstackStep);
  page.SingleItemPosY = stack.StackPosY + (arranged ? 0 : kUnstackStep);
  report(db.SetItemInfo(page, fieldmask::kItemPosition));
  board_.SetRedraw(false);
  const int added = appendItemEntry(page);

  // The stack shows its new current page.
  code = db.GetStackInfo(stack.StackNo, stack);
  report(code);
  if (DisplayEntry* stackEntry = document_.EntryList().GetAt(tileIndex); stackEntry && code == 0) {
    int width = 0, height = 0;
    document_.MakeStackCell(*stackEntry, folder(), width, height);
    stackEntry->cellWidth = std::max(width, DisplayEntry::kMinCell);
    stackEntry->cellHeight = std::max(height, DisplayEntry::kMinCell);
    board_.RebuildTile(tileIndex);
  }
  if (ThumbnailItemWnd* tile = board_.Tile(added)) board_.BringToFront(tile);
  board_.SelectOnly(added);
  board_.SetRedraw(true);
  tidy();
}

void BoardOperations::UnstackAll(int tileIndex) { splitStack(tileIndex, false); }

void BoardOperations::splitStack(int tileIndex, bool dissolveTwoPages) {
  const DisplayEntry* e = entry(tileIndex);
  if (!e || !e->isStack() || !openFolder()) return;
  FolderDatabase& db = document_.Database();
  StackInfo stack;
  int code = db.GetStackInfo(e->number, stack);
  report(code);
  if (code != 0) return;
  // Every page is read before anything changes.
  std::vector<ItemInfo> pages;
  for (int p = 1; p <= stack.PageCount; ++p) {
    ItemInfo page;
    code = db.Stack2Item(stack.StackNo, p, page);
    report(code);
    if (code != 0) return;
    pages.push_back(page);
  }
  code = db.UnstackAll(stack.StackNo);
  report(code);
  if (code != 0) return;

  board_.SetRedraw(false);
  document_.DeleteEntry(tileIndex);
  const bool arranged = board_.ArrangesAutomatically();
  const int x = stack.StackPosX;
  const int y = stack.StackPosY;
  std::vector<int> added;
  for (int p = 1; p <= static_cast<int>(pages.size()); ++p) {
    ItemInfo& page = pages[static_cast<size_t>(p - 1)];
    if (dissolveTwoPages) {
      const bool current = p == stack.CurPageNo;
      page.SingleItemPosX = current ? x + (arranged ? 1 : kUnstackStep) : x;
      page.SingleItemPosY = current && !arranged ? y + kUnstackStep : y;
    } else {
      page.SingleItemPosX = x + (arranged ? p - 1 : kUnstackStep * (p - 1));
      page.SingleItemPosY = y + (arranged ? 0 : kUnstackStep * (p - 1));
    }
    report(db.SetItemInfo(page, fieldmask::kItemPosition));
    added.push_back(appendItemEntry(page));
  }
  board_.SelectOnly(-1);
  if (dissolveTwoPages) {
    // Both on top, the current page last and selected.
    const int current = std::clamp(stack.CurPageNo, 1, static_cast<int>(added.size())) - 1;
    for (size_t k = 0; k < added.size(); ++k)
      if (static_cast<int>(k) != current) board_.BringToFront(board_.Tile(added[k]));
    board_.BringToFront(board_.Tile(added[static_cast<size_t>(current)]));
    board_.SelectOnly(added[static_cast<size_t>(current)]);
  } else {
    // Every page selected, page 1 on top.
    for (auto it = added.rbegin(); it != added.rend(); ++it) {
      ThumbnailItemWnd* tile = board_.Tile(*it);
      if (!tile) continue;
      board_.BringToFront(tile);
      tile->SetSelected(true);
    }
    emit board_.selectionChanged();
  }
  board_.SetRedraw(true);
  tidy();
}

// ---- deleting ------------------------------------------------------------------------

void BoardOperations::DeleteSelected(bool forGood) {
  WaitCursor wait;
  const std::vector<int> selected = board_.SelectedEntryIndices();
  if (!board_.source() || !EntryCommands::ConfirmDelete(selected.size(), forGood)) return;
  board_.SetRedraw(false);
  const CommandResult result = EntryCommands(*board_.source()).DeleteEntries(selected, !forGood);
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
  const std::unique_ptr<Progress> progress = makeProgress ? makeProgress(ProgressKind::Rotate) : nullptr;
  const CommandResult result =
      EntryCommands(*board_.source()).Rotate(board_.SelectedEntryIndices(), degrees, bmpResolution, progress.get());
  for (int index : result.changed)
    if (const DisplayEntry* e = entry(index)) board_.RefreshThumbnail(e->kind, e->number);
  // After a cancel the folder is read again, so the board shows what is on disk.
  if (result.status == CommandStatus::Cancelled) document_.LoadFolder(platform::withTrailingSlash(folder()), 0);
}

// ---- duplicates ---------------------------------------------------------------

namespace {

void tellOperation(const std::string& text) { platform::messageBox(text, platform::Buttons::Ok, platform::Icon::Warning); }

}  // namespace

int BoardOperations::positionMode() const {
  return board_.ArrangesAutomatically() ? kDuplicateBesideAuto : kDuplicateOffset;
}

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

void BoardOperations::DuplicateSelected() {
  DuplicateEntries(board_.SelectedEntryIndices(), positionMode());
  tidy();
}

void BoardOperations::DuplicateEntries(const std::vector<int>& indices, int mode) {
  const std::unique_ptr<Progress> progress = makeProgress ? makeProgress(ProgressKind::Copy) : nullptr;
  duplicate(indices, mode, false, true, false, progress.get());
}

int BoardOperations::DuplicateItem(int entryIndex, int mode, bool addEntry, bool relayout, Progress* progress) {
  return duplicate({entryIndex}, mode, true, addEntry, relayout, progress);
}

int BoardOperations::DuplicateStack(int entryIndex, int mode, bool addEntry, bool relayout, Progress* progress) {
  return duplicate({entryIndex}, mode, false, addEntry, relayout, progress);
}

// ---- page order ---------------------------------------------------------------

bool BoardOperations::ReorderPagesOf(FolderDatabase& db, int stackNo, const ReorderDialog& dialog) {
  const auto report = [&db](int code) {
    SetActiveFolderDatabase(&db);
    ShowLastDbError(code, false);
  };
  StackInfo stack;
  int code = db.GetStackInfo(stackNo, stack);
  report(code);
  if (code != 0) return false;
  std::vector<ItemInfo> pages;
  for (int p = 1; p <= stack.PageCount; ++p) {
    ItemInfo page;
    code = db.Stack2Item(stack.StackNo, p, page);
    report(code);
    if (code != 0) return false;
    pages.push_back(page);
  }
  if (!dialog) return false;
  const std::optional<std::vector<int>> rows = dialog(pages);
  if (!rows) return false;
  // rows[r] is the former index of the page left in row r; the catalogue
  // wants, for each page in its former order, its new page number.
  std::vector<std::int32_t> order(pages.size(), 0);
  bool whole = rows->size() == pages.size();
  for (std::size_t r = 0; whole && r < rows->size(); ++r) {
    const int former = (*rows)[r];
    if (former < 0 || former >= static_cast<int>(pages.size()) || order[static_cast<std::size_t>(former)] != 0)
      whole = false;
    else
      order[static_cast<std::size_t>(former)] = static_cast<std::int32_t>(r + 1);
  }
  if (!whole) return false;
  code = db.ReorderAll(stack.StackNo, order);
  report(code);
  // A refused order changed nothing: the dates stay as they were.
  if (code != 0) return false;
  stack.LastModifiedDate = stack.LastAccessedDate = platform::todayYmd();
  report(db.SetStackInfo(stack, fieldmask::kStackLastModifiedDate | fieldmask::kStackLastAccessedDate));
  return true;
}

void BoardOperations::ReorderStackPages(int entryIndex) {
  const DisplayEntry* e = entry(entryIndex);
  if (!e || !e->isStack()) return;
  if (!openFolder()) {
    tellOperation("パスが不正です。(DRS:01)");
    return;
  }
  if (!ReorderPagesOf(document_.Database(), e->number, reorderDialog)) return;
  if (DisplayEntry* stackEntry = document_.EntryList().GetAt(entryIndex)) {
    stackEntry->lastModifiedDate = stackEntry->lastAccessedDate = platform::todayYmd();
    int width = 0, height = 0;
    document_.MakeStackCell(*stackEntry, folder(), width, height);
    stackEntry->cellWidth = std::max(width, DisplayEntry::kMinCell);
    stackEntry->cellHeight = std::max(height, DisplayEntry::kMinCell);
  }
  board_.RebuildTile(entryIndex);
  board_.SelectOnly(entryIndex);
}

// ---- titles -------------------------------------------------------------------

void BoardOperations::ChangeTitle(int entryIndex) {
  const DisplayEntry* e = entry(entryIndex);
  if (!e || !e->isStack()) return;
  if (!openFolder()) {
    tellOperation("パスが不正です。(DReS:01)");
    return;
  }
  TitleChangeDlg dialog(document_.Database(), folder(), e->number, board_.window());
  const int result = titleDialogRunner ? titleDialogRunner(dialog) : dialog.exec();
  if (result != QDialog::Accepted) return;
  StackInfo stack;
  const int code = document_.Database().GetStackInfo(e->number, stack);
  report(code);
  if (DisplayEntry* stackEntry = document_.EntryList().GetAt(entryIndex); stackEntry && code == 0)
    stackEntry->title = stack.Title;
  board_.RebuildTile(entryIndex);
  board_.SelectOnly(entryIndex);
}
