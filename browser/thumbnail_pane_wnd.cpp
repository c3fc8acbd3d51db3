/*
 * Keeps the tiles of the board, paints them, and turns mouse, wheel, key and menu input into moves
 * of tiles or signals to the owner. Tile i shows entry i of source_, so a change of order or
 * number has to reach both. Tiles lie in board coordinates; client points are shifted by
 * scrollPosition before they are compared. Pictures are read on painting, which may grow a tile;
 * noteGrowth then posts settleGrownTiles to make room. Menus and dialogs run event loops in which
 * tiles may change, so entries are looked up again afterwards.
 */
#include "browser/thumbnail_pane_wnd.h"

#include "browser/board_menus.h"
#include "browser/entry_commands.h"
#include "browser/thumbnail_board_source.h"
#include "browser/thumbnail_picture.h"
#include "browser/title_edit.h"
#include "catalogue/catalogue_records.h"
#include "catalogue/sjis_text.h"
#include "document/entry_holder.h"
#include "document/image_utilities.h"
#include "platform/clock.h"
#include "platform/user_interaction.h"
#include "dialogs/command_ids.h"
#include "dialogs/page_select_dlg.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// Red is in the lowest byte: 0x0080FF gives red 255, green 128, blue 0.
QColor fromColorRef(int value) {
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// Switches the board's own drawing off for a scope and gives back the state
// it had. A board whose drawing is off only because its window's is (the
// frame holds its drawing while the view changes faces) must not stay off
// for good: reading updatesEnabled() there says "off", and setting that back
// would switch the board off by itself, so that it never paints again.
class BoardUpdatesLock {
 public:
  explicit BoardUpdatesLock(QWidget* widget)
      : widget_(widget), wasOffItself_(widget->testAttribute(Qt::WA_ForceUpdatesDisabled)) {
    widget_->setUpdatesEnabled(false);
  }
  ~BoardUpdatesLock() {
    // Locks may be nested: the inner one finds the widget switched off and leaves it so, and the
    // outermost one switches it on.
    if (!wasOffItself_) widget_->setUpdatesEnabled(true);
  }
  BoardUpdatesLock(const BoardUpdatesLock&) = delete;
  BoardUpdatesLock& operator=(const BoardUpdatesLock&) = delete;

 private:
  QWidget* widget_;
  bool wasOffItself_;
};

}  // namespace

ThumbnailPaneWnd::ThumbnailPaneWnd(QWidget* parent, int mode)
    : QAbstractScrollArea(parent), mode_(mode), fonts_(std::make_unique<CaptionFonts>()) {
  setObjectName(QStringLiteral("ctl%1").arg(kControlId));
  setFrameShape(QFrame::StyledPanel);
  // Both bars start hidden; UpdateScrollBars decides when they show, not the scroll area's own
  // policy.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  horizontalScrollBar()->setSingleStep(kScrollLine);
  verticalScrollBar()->setSingleStep(kScrollLine);
  // Moves without a button are needed for the status information of the tile under the pointer.
  viewport()->setMouseTracking(true);
  // paintBoard fills the exposed rectangle itself, so Qt need not clear it first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  tiles_.reserve(50);
  pool_.reserve(50);
  autoArrange_ = mode_ == kHitBoard;
}

ThumbnailPaneWnd::~ThumbnailPaneWnd() {
  // The editor is a child of the viewport; its end must not reach a board
  // half destroyed.
  if (titleEdit_) titleEdit_->disconnect(this);
}

void ThumbnailPaneWnd::ApplySettings(const BoardSettings& settings) {
  settings_ = settings;
  // The flag alone moves no tile. It takes effect at the next resize, growth or drop, unless the
  // caller arranges the board.
  autoArrange_ = mode_ == kHitBoard || settings.autoSort != 0;
  SetFontSize(settings.fontSize);
}

int ThumbnailPaneWnd::scrollBarExtent() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent); }

board::Point ThumbnailPaneWnd::scrollPosition() const {
  return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

ThumbnailItemWnd* ThumbnailPaneWnd::Tile(int index) const {
  // Null for an index off the board, so callers may pass -1, as SetDropTarget does when there is
  // no target.
  return index >= 0 && index < tileCount() ? tiles_[static_cast<size_t>(index)].get() : nullptr;
}

int ThumbnailPaneWnd::SelectedCount() const {
  return static_cast<int>(std::count_if(tiles_.begin(), tiles_.end(), [](const auto& t) { return t->IsSelected(); }));
}

std::vector<int> ThumbnailPaneWnd::SelectedEntryIndices() const {
  std::vector<int> indices;
  for (const auto& tile : tiles_)
    if (tile->IsSelected()) indices.push_back(tile->GetIndex());
  return indices;
}

// ---- tiles ---------------------------------------------------------------------

QString ThumbnailPaneWnd::documentTitle(const ItemInfo& item) const {
  return QString::fromStdString(settings_.showExtension ? FileNameOf(item) : item.Title);
}

// Records handed in are used as they are, and what is missing is read. The entry, when there is
// one, decides whether this is a stack, not the pointer passed. If the read fails, the entry's own
// title stands in and the stored place stays (0, 0), which means not placed.
TileContent ThumbnailPaneWnd::contentFor(int index, const StackInfo* stack, const ItemInfo* item) {
  const DisplayEntry* entry = source_ ? source_->Entry(index) : nullptr;
  StackInfo readStack;
  ItemInfo readItem;
  const bool isStack = entry ? entry->isStack() : stack != nullptr;
  if (source_ && (!item || (isStack && !stack)) && source_->ReadRecords(index, readStack, readItem)) {
    // A stack handed in is kept even when the item had to be read, so the caller's page number is
    // not replaced by the stored one.
    if (!stack && isStack) stack = &readStack;
    if (!item) item = &readItem;
  }
  TileContent content;
  content.stack = isStack;
  if (item) {
    content.documentTitle = documentTitle(*item);
    content.hasAttachedText = !item->TextExt.empty();
  } else if (entry) {
    content.documentTitle = QString::fromStdString(entry->title);
  }
  if (isStack && stack) {
    content.stackTitle = QString::fromStdString(stack->Title);
    content.pageCount = stack->PageCount;
    content.currentPage = stack->CurPageNo;
    content.storedAnchor = {stack->StackPosX, stack->StackPosY};
  } else if (item) {
    content.storedAnchor = {item->SingleItemPosX, item->SingleItemPosY};
  }
  // Without an entry the cell stays an invalid QSize, which Rebuild raises to the minimum.
  if (entry) content.cell = QSize(entry->cellWidth, entry->cellHeight);
  return content;
}

void ThumbnailPaneWnd::rebuildTile(ThumbnailItemWnd& tile, int index, const StackInfo* stack, const ItemInfo* item) {
  tile.Rebuild(index, contentFor(index, stack, item), *fonts_);
}

// pool_ has at least as many slots as tiles_. The slots below tiles_.size() are empty while their
// tiles are on the board, and the others hold spare tiles: with 3 tiles shown, pool_[3] is taken,
// or made first. The new tile goes last, so index has to be the present tile count, or
// RenumberTiles has to follow.
int ThumbnailPaneWnd::AddTile(int index, const StackInfo* stack, const ItemInfo* item) {
  const size_t slot = tiles_.size();
  if (slot >= pool_.size()) pool_.push_back(std::make_unique<ThumbnailItemWnd>(mode_));
  std::unique_ptr<ThumbnailItemWnd> tile = std::move(pool_[slot]);
  rebuildTile(*tile, index, stack, item);
  tile->ShowChildren(true);
  // The end of zOrder_ is the front: painted last, hit first.
  zOrder_.push_back(tile.get());
  tiles_.push_back(std::move(tile));
  return static_cast<int>(slot);
}

void ThumbnailPaneWnd::pushTile(ThumbnailItemWnd& tile, int) {
  // Index -1 marks a tile that is off the board. Paint, settleGrownTiles and the mouse release
  // test for it, because they may still hold a pointer to a tile that has gone back to the pool.
  tile.SetIndex(-1);
  tile.SetSelected(false);
  tile.ShowChildren(false);
  if (&tile == focused_) focused_ = nullptr;
  // An editor left open would name a tile that no longer shows its entry.
  if (&tile == titleEditTile_) closeTitleEdit();
  zOrder_.erase(std::remove(zOrder_.begin(), zOrder_.end(), &tile), zOrder_.end());
}

void ThumbnailPaneWnd::RemoveAllItems() {
  {
    BoardUpdatesLock lock(viewport());
    for (size_t i = 0; i < tiles_.size(); ++i) {
      pushTile(*tiles_[i], static_cast<int>(i));
      // Slot i gave out tile i or was emptied for it, so there is room; the tile objects live on
      // and pointers to them stay valid.
      pool_[i] = std::move(tiles_[i]);
    }
    tiles_.clear();
    zOrder_.clear();
    dropTarget_ = -1;
    // Differs from -1, which stands for free space, so the next move reports to the owner even if
    // it is over nothing.
    hoverIndex_ = -2;
    press_ = {};
    grown_.clear();
  }
  viewport()->update();
  emit selectionChanged();
}

int ThumbnailPaneWnd::RemoveItemAt(int index) {
  if (index < 0 || index >= tileCount()) return 0;
  const size_t last = tiles_.size() - 1;
  pushTile(*tiles_[static_cast<size_t>(index)], index);
  invalidateTile(*tiles_[static_cast<size_t>(index)]);
  // The board gets one tile shorter, so the last slot in use is the one to fill: of 5 tiles, a
  // removed tile 1 goes to pool_[4], where the next AddTile finds it.
  pool_[last] = std::move(tiles_[static_cast<size_t>(index)]);
  tiles_.erase(tiles_.begin() + index);
  // pushTile has set the index to -1, which tells that the pressed tile is the one removed. A
  // later release must not act on it.
  if (press_.tile && press_.tile->GetIndex() < 0) press_ = {};
  // Tile i shows entry i: the tiles after it move up with their entries.
  RenumberTiles();
  if (dropTarget_ == index) dropTarget_ = -1;
  emit selectionChanged();
  return 1;
}

void ThumbnailPaneWnd::BringToFront(ThumbnailItemWnd* tile) {
  auto it = std::find(zOrder_.begin(), zOrder_.end(), tile);
  if (it == zOrder_.end()) return;
  zOrder_.erase(it);
  zOrder_.push_back(tile);
  invalidateTile(*tile);
}

ThumbnailItemWnd* ThumbnailPaneWnd::TileAt(QPoint client, ThumbnailItemWnd::Zone* zone) const {
  const board::Point s = scrollPosition();
  const QPoint p = client + QPoint(s.x, s.y);
  // From front to back, the reverse of painting, so that the tile seen on top gets the mouse.
  for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
    const ThumbnailItemWnd::Zone z = (*it)->HitTest(p);
    if (z != ThumbnailItemWnd::Zone::None) {
      if (zone) *zone = z;
      return *it;
    }
  }
  if (zone) *zone = ThumbnailItemWnd::Zone::None;
  return nullptr;
}

void ThumbnailPaneWnd::invalidateTile(const ThumbnailItemWnd& tile) {
  const board::Point s = scrollPosition();
  viewport()->update(tile.Bounds().translated(-s.x, -s.y));
}

void ThumbnailPaneWnd::SetDropTarget(int index) {
  if (index == dropTarget_) return;
  if (ThumbnailItemWnd* old = Tile(dropTarget_)) invalidateTile(*old);
  dropTarget_ = index;
  if (ThumbnailItemWnd* tile = Tile(index)) invalidateTile(*tile);
}

// An index of -1 fits no tile on the board and so clears the selection. The signal is sent even
// when nothing changed.
void ThumbnailPaneWnd::SelectOnly(int index) {
  for (const auto& tile : tiles_)
    if (tile->SetSelected(tile->GetIndex() == index)) invalidateTile(*tile);
  emit selectionChanged();
}

void ThumbnailPaneWnd::ScrollEntryIntoView(int index) {
  ThumbnailItemWnd* tile = Tile(index);
  if (!tile) return;
  // Per bar: a box off the near side, or wider than the client, comes to 10
  // pixels from the near side; one past the far side to 10 from the far side.
  constexpr int kMargin = 10;
  const board::Size box = tile->GetCaptionRect();
  const board::Point s = scrollPosition();
  // a is the box's start in the client, w its size, r the client's size. In a client of 400 at
  // position 200, a box at 350 of size 100 ends at 450, so the position becomes 200 + 450 - 390 =
  // 260 and the box ends at 390. A box at -30 gives 160 and then starts at 10.
  const auto bring = [](int a, int w, int r, int position) {
    if (a < 0 || r < w) return position + a - kMargin;
    if (r < a + w) return position + (a + w) - (r - kMargin);
    return position;
  };
  inScrollUpdate_ = true;
  if (horizontalShown_)
    horizontalScrollBar()->setValue(bring(tile->anchor().x - box.w / 2 - s.x, box.w, viewport()->width(), s.x));
  if (verticalShown_)
    verticalScrollBar()->setValue(bring(tile->anchor().y - s.y, box.h, viewport()->height(), s.y));
  inScrollUpdate_ = false;
}

void ThumbnailPaneWnd::SelectItemById(int kind, int number) {
  // Nothing happens when no entry has this kind and number; the selection stays.
  if (mode_ != kFolderBoard || !source_) return;
  for (int i = 0; i < tileCount(); ++i) {
    const DisplayEntry* entry = source_->Entry(i);
    if (!entry || entry->kind != kind || entry->number != number) continue;
    ScrollEntryIntoView(i);
    SelectOnly(i);
    return;
  }
}

// ---- pictures ------------------------------------------------------------------

void ThumbnailPaneWnd::EnsurePicture(ThumbnailItemWnd& tile) {
  // A tile is asked for once per binding; a held picture of kind kPictureRenew is the exception
  // and is made again.
  if (tile.pictureTried && tile.picture().GetKind() != kPictureRenew) return;
  // Set before the reads, so that a failed one is not repeated at each paint. Only records that
  // are busy elsewhere clear it again below.
  tile.pictureTried = true;
  if (!source_) return;
  // Taken before captions and cell change; noteGrowth compares against it at the end.
  const board::Rect before = boxOf(tile);
  const int index = tile.GetIndex();
  const DisplayEntry* entry = source_->Entry(index);
  if (!entry) return;
  ItemInfo item;
  ThumbInfo thumb;
  bool found = false;
  if (!source_->ReadThumbnail(index, item, thumb, found)) {
    // Tried again when the records can be read, never shown as missing.
    if (source_->ReadsWait()) tile.pictureTried = false;
    return;
  }

  // Set by RefreshThumbnail through SetOptionFlag. The lower caption is forced because its font
  // may have changed with an equal text.
  if (tile.captionsStale()) {
    tile.ClearCaptionsStale();
    StackInfo stack;
    ItemInfo current;
    if (source_->ReadRecords(index, stack, current) && tile.isStack())
      tile.upperCaption().SetCaptionText(QString::fromStdString(stack.Title), false, *fonts_);
    tile.lowerCaption().SetCaptionText(documentTitle(item), true, *fonts_);
  }
  // RefreshThumbnail leaves the style undecided until the record is read. The text is then
  // measured again, as the underlined font has its own metrics.
  if (!tile.lowerCaption().styleDecided()) {
    tile.lowerCaption().SetMode(ThumbnailCaptionWnd::kDocumentTitle,
                                item.TextExt.empty() ? ThumbnailCaptionWnd::kPlain : ThumbnailCaptionWnd::kUnderlined);
    tile.lowerCaption().SetCaptionText(tile.lowerCaption().text(), true, *fonts_);
  }

  PictureRequest request;
  request.path = source_->EntryFolder(index) + "/" + FileNameOf(item.Title, item.Ext);
  request.imageItem = item.IsImage();
  request.folderBoard = mode_ == kFolderBoard;
  // Null tells MakeTilePicture that there is no stored thumbnail. The pointer is to a local, valid
  // for this call.
  request.thumbnail = found ? &thumb : nullptr;
  // The annotations are looked up for image items alone; for others the answer is false without a
  // call.
  request.annotations = request.imageItem && source_->HasAnnotations(index, item.ItemNo);
  request.bmpResolution = settings_.bmpResolution;
  MakeTilePicture(request, source_->ImagingControl(), tile.picture());

  // The cell: a stack's is the largest thumbnail over its pages, so that
  // paging never changes the tile's size; a single item's grows to its
  // picture.
  if (tile.isStack()) {
    // Width 0 means not measured. The result goes back through SetEntryCell, so the pages of a
    // stack are gone through once and not at each rebuild.
    if (entry->cellWidth == 0) {
      const QSize cell = source_->StackCell(index);
      tile.SetCell(QSize(std::max(cell.width(), DisplayEntry::kMinCell), std::max(cell.height(), DisplayEntry::kMinCell)));
    }
    // A stack's cell grows for a bitmap alone, a single item's for whatever picture is held.
    if (tile.picture().HoldsBitmap())
      tile.AdjustCell(QSize(tile.picture().GetWidth(), tile.picture().GetHeight()));
  } else {
    // Back to the minimum first, because AdjustCell can only grow: otherwise a cell of 160 would
    // stay for a new picture of 90.
    if (entry->cellWidth == 0) tile.SetCell(QSize(DisplayEntry::kMinCell, DisplayEntry::kMinCell));
    if (tile.picture().IsHeld()) tile.AdjustCell(QSize(tile.picture().GetWidth(), tile.picture().GetHeight()));
  }
  source_->SetEntryCell(index, tile.cell().width(), tile.cell().height());
  noteGrowth(tile, before);
}

void ThumbnailPaneWnd::RefreshThumbnail(int kind, int number) {
  if (!source_) return;
  for (const auto& tile : tiles_) {
    const DisplayEntry* entry = source_->Entry(tile->GetIndex());
    if (!entry || entry->kind != kind || entry->number != number) continue;
    // Nothing is read here. The marks set on the tile make the next paint read picture, titles and
    // caption style again; the 0 x 0 cell has the size measured anew, so it may also shrink.
    tile->lowerCaption().SetMode(ThumbnailCaptionWnd::kDocumentTitle, ThumbnailCaptionWnd::kUndecided);
    tile->picture().Free();
    source_->SetEntryCell(tile->GetIndex(), 0, 0);
    tile->pictureTried = false;
    tile->SetOptionFlag();
    invalidateTile(*tile);
    return;
  }
}

// Goes on with pictures left unread because the records were busy. Tiles out of view are passed
// over, since painting asks for theirs when they scroll in.
void ThumbnailPaneWnd::ReadWaitingPictures() {
  if (!source_) return;
  const board::Point s = scrollPosition();
  const QRect shown = viewport()->rect().translated(s.x, s.y);
  for (ThumbnailItemWnd* tile : zOrder_) {
    if (tile->pictureTried || !tile->Bounds().intersects(shown)) continue;
    const QRect before = tile->Bounds();
    EnsurePicture(*tile);
    // Still untried means that the records are still busy: no repaint then, and the tile waits for
    // the next call.
    if (tile->pictureTried) viewport()->update((before | tile->Bounds()).translated(-s.x, -s.y));
  }
}

// ---- painting ------------------------------------------------------------------

bool ThumbnailPaneWnd::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Paint) {
    paintBoard(static_cast<QPaintEvent*>(event));
    return true;
  }
  if (event->type() == QEvent::ToolTip) {
    // A title cut short to its tile is shown whole over its caption.
    const auto* help = static_cast<QHelpEvent*>(event);
    ThumbnailItemWnd::Zone zone;
    const ThumbnailItemWnd* tile = TileAt(help->pos(), &zone);
    const ThumbnailCaptionWnd* caption = !tile                                              ? nullptr
                                         : zone == ThumbnailItemWnd::Zone::LowerCaption ? &tile->lowerCaption()
                                         : zone == ThumbnailItemWnd::Zone::UpperCaption ? &tile->upperCaption()
                                                                                         : nullptr;
    // The owner's own text for a tile goes before the cut title.
    const QString own = tile && tileToolTip ? tileToolTip(tile->GetIndex()) : QString();
    if (!own.isEmpty())
      QToolTip::showText(help->globalPos(), own, viewport());
    else if (caption && caption->elided())
      QToolTip::showText(help->globalPos(), caption->text(), viewport());
    else
      QToolTip::hideText();
    // Reported as handled in each case, so the base class does not show a tooltip of its own.
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void ThumbnailPaneWnd::paintBoard(QPaintEvent* event) {
  const board::Point s = scrollPosition();
  const QRect exposed = event->rect().translated(s.x, s.y);
  // Pictures first: a new picture may grow its tile.
  for (ThumbnailItemWnd* tile : zOrder_) {
    if (tile->pictureTried || !tile->Bounds().intersects(exposed)) continue;
    const QRect before = tile->Bounds();
    EnsurePicture(*tile);
    // The grown part may lie outside the rectangle being painted, where this paint cannot draw, so
    // another one is asked for.
    if (tile->Bounds() != before) viewport()->update((before | tile->Bounds()).translated(-s.x, -s.y));
  }
  QPainter painter(viewport());
  // A negative item colour means the palette's button colour.
  const TileColours colours{fromColorRef(settings_.backColor),
                            settings_.itemColor < 0 ? palette().color(QPalette::Button)
                                                    : fromColorRef(settings_.itemColor)};
  painter.fillRect(event->rect(), colours.background);
  const QPoint offset(-s.x, -s.y);
  for (ThumbnailItemWnd* tile : zOrder_)
    if (tile->Bounds().intersects(exposed))
      tile->Paint(painter, offset, colours, *fonts_, tile->GetIndex() == dropTarget_);
  // The band and the dragged pictures' outlines, over the tiles.
  if (band_ || !dragRects_.empty()) {
    // White in this raster mode inverts what lies below, so the outlines can be seen on dark and
    // light pictures alike. Band and outlines are kept in client coordinates and need no offset.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setBrush(Qt::NoBrush);
    if (band_) {
      painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
      painter.drawRect(bandRect_);
    }
    painter.setPen(QPen(Qt::white, 2));
    // Pulled in by one pixel because the pen is two wide; the outline then stays within the
    // picture it stands for.
    if (dragBegun_)
      for (const QRect& r : dragRects_) painter.drawRect(r.adjusted(1, 1, -1, -1));
  }
}

// Moves the pixels already drawn, so that just the uncovered strip has to be painted.
void ThumbnailPaneWnd::scrollContentsBy(int dx, int dy) { viewport()->scroll(dx, dy); }

void ThumbnailPaneWnd::SetRedraw(bool on) {
  viewport()->setUpdatesEnabled(on);
  if (on) viewport()->update();
}

void ThumbnailPaneWnd::RedrawNow() {
  viewport()->update();
  viewport()->repaint();
}

void ThumbnailPaneWnd::SetFontSize(int tenthsOfPoint) {
  // The captions hold rectangles measured in the old fonts, so each text is set again by force,
  // though it is the same.
  fonts_ = std::make_unique<CaptionFonts>(tenthsOfPoint);
  settings_.fontSize = tenthsOfPoint;
  for (const auto& tile : tiles_) {
    const board::Rect before = boxOf(*tile);
    tile->upperCaption().SetCaptionText(tile->upperCaption().text(), true, *fonts_);
    tile->lowerCaption().SetCaptionText(tile->lowerCaption().text(), true, *fonts_);
    // Larger captions can widen a tile's box; its neighbours then make room as they do after a new
    // picture.
    noteGrowth(*tile, before);
  }
  viewport()->update();
}

// ---- orders and rows -----------------------------------------------------------

void ThumbnailPaneWnd::sortEntriesOfHits(int key, std::vector<int>& order) const {
  // order[k] is the present index of the tile that will be tile k, the form that applyOrder and
  // ReorderEntries take.
  order.resize(tiles_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  const auto entry = [this](int i) { return source_->Entry(i); };
  const auto date = [key](const DisplayEntry* e) {
    switch (key) {
      case kSortIssueDate: return e->officialDate;
      case kSortModified: return e->lastModifiedDate;
      default: return e->lastAccessedDate;
    }
  };
  // Stable, so entries with equal titles or dates keep their present order.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const DisplayEntry* ea = entry(a);
    const DisplayEntry* eb = entry(b);
    // A tile without an entry sorts after those that have one, and two such tiles count as equal,
    // which keeps the comparison consistent for the sort.
    if (!ea || !eb) return ea != nullptr && eb == nullptr;
    if (key == kSortTitle) return CompareTitles(ea->title, eb->title) < 0;
    return date(ea) < date(eb);
  });
}

// order has to name each tile exactly once. With {2, 0, 1} the old tile 2 becomes tile 0. An index
// left out would destroy its tile while zOrder_ still points to it, and one named twice would
// leave an empty slot.
void ThumbnailPaneWnd::applyOrder(const std::vector<int>& order) {
  std::vector<std::unique_ptr<ThumbnailItemWnd>> sorted;
  sorted.reserve(order.size());
  for (int from : order) sorted.push_back(std::move(tiles_[static_cast<size_t>(from)]));
  tiles_ = std::move(sorted);
  for (size_t i = 0; i < tiles_.size(); ++i) tiles_[i]->SetIndex(static_cast<int>(i));
  // The owner's list takes the same order, so that tile i shows entry i again.
  if (source_) source_->ReorderEntries(order);
}

int ThumbnailPaneWnd::SortItems(int key) {
  if (tiles_.size() < 2) return 1;
  std::vector<int> order;
  // The visual order comes from the anchors alone and needs no source.
  if (key == kSortVisual) {
    std::vector<board::Point> anchors;
    anchors.reserve(tiles_.size());
    for (const auto& tile : tiles_) anchors.push_back(tile->anchor());
    order = board::VisualOrder(anchors);
  } else {
    if (!source_) return 1;
    std::vector<board::EntryKey> sorted;
    // If the owner has no order of its own (false), the board sorts by the entries' fields.
    if (mode_ == kFolderBoard && source_->SortedOrder(key, sorted)) {
      std::vector<board::EntryKey> keys;
      keys.reserve(tiles_.size());
      for (int i = 0; i < tileCount(); ++i) {
        const DisplayEntry* e = source_->Entry(i);
        // A missing entry still gets a key, so that positions in keys remain tile indices.
        keys.emplace_back(e ? e->kind : -1, e ? e->number : 0);
      }
      order = board::OrderFromEnumeration(keys, sorted);
    } else {
      sortEntriesOfHits(key, order);
    }
  }
  applyOrder(order);
  return 1;
}

void ThumbnailPaneWnd::ArrangeItems(int key, int resetScroll, int showCount) {
  if (tiles_.empty()) {
    UpdateScrollExtent(resetScroll, showCount);
    return;
  }
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // Before the boxes are collected: boxes[i] and result.anchors[i] belong to tile i of the new
  // order.
  if (key != kSortNone) SortItems(key);
  const int bar = scrollBarExtent();
  // The bars now showing are added back, so the arrangement starts from the whole pane and does
  // not depend on them: a viewport of 583 beside a bar of 17 counts as 600.
  const int width = viewport()->width() + (verticalShown_ ? bar : 0);
  const int height = viewport()->height() + (horizontalShown_ ? bar : 0);
  std::optional<BoardUpdatesLock> lock(std::in_place, viewport());

  std::vector<board::Size> boxes;
  boxes.reserve(tiles_.size());
  for (const auto& tile : tiles_) boxes.push_back(tile->GetCaptionRect());
  const board::ArrangeResult result = board::ArrangeTiles(boxes, width, height, bar, bar);
  std::vector<ThumbnailItemWnd*> moved;
  for (size_t i = 0; i < tiles_.size(); ++i) {
    ThumbnailItemWnd& tile = *tiles_[i];
    // A tile already in its place is left out, so its position is not written again. An unplaced
    // one is kept even if the anchor is equal, because its place is not stored yet.
    if (tile.anchor() == result.anchors[i] && tile.placed()) continue;
    tile.Layout(result.anchors[i]);
    tile.SetPlaced(true);
    moved.push_back(&tile);
  }
  UpdateScrollBars(resetScroll, board::BoardExtent(result.anchors, boxes), showCount);
  // Drawing goes on before update(), which has no effect while updates are off. The positions are
  // written after that.
  lock.reset();
  viewport()->update();
  if (mode_ == kFolderBoard) writeMovedPositions(moved);
  QGuiApplication::restoreOverrideCursor();
}

void ThumbnailPaneWnd::UpdateScrollExtent(int resetScroll, int showCount) {
  std::vector<board::Point> anchors;
  std::vector<board::Size> boxes;
  for (const auto& tile : tiles_) {
    anchors.push_back(tile->anchor());
    boxes.push_back(tile->GetCaptionRect());
  }
  // The tiles stay where they are; just the bars follow their boxes.
  UpdateScrollBars(resetScroll, board::BoardExtent(anchors, boxes), showCount);
}

void ThumbnailPaneWnd::UpdateScrollBars(int resetScroll, board::Size extent, int showCount) {
  // Showing or hiding a bar resizes the viewport. Without this flag resizeEvent would arrange the
  // board or come back here in the middle of the change.
  inScrollUpdate_ = true;
  const int bar = scrollBarExtent();
  const board::ScrollBarDecision bars = board::DecideScrollBars(
      extent, {viewport()->width(), viewport()->height()}, verticalShown_, horizontalShown_, bar, bar);
  // Without a reset the present position is kept as far as the new extent allows.
  const board::Point position =
      resetScroll ? board::Point{} : board::ClampScrollPosition(scrollPosition(), extent, bars);
  verticalShown_ = bars.vertical;
  horizontalShown_ = bars.horizontal;
  setHorizontalScrollBarPolicy(bars.horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(bars.vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // A bar's range ends where its page shows the extent's end plus the gap.
  const auto setBar = [](QScrollBar* scrollBar, bool needed, int extentSide, int page, int value) {
    if (!needed) {
      // A range of 0..0 also brings the value to 0, so a hidden bar adds no offset to
      // scrollPosition.
      scrollBar->setRange(0, 0);
      scrollBar->setPageStep(0);
      return;
    }
    // For an extent of 900 and a page of 400 the maximum is 501 + kGap. The range is set before
    // the value, which the bar limits to its range.
    scrollBar->setRange(0, std::max(0, extentSide + board::kGap - page + 1));
    scrollBar->setPageStep(page);
    scrollBar->setValue(value);
  };
  setBar(horizontalScrollBar(), bars.horizontal, extent.w, bars.usableWidth, position.x);
  setBar(verticalScrollBar(), bars.vertical, extent.h, bars.usableHeight, position.y);
  extent_ = extent;
  inScrollUpdate_ = false;
  if (mode_ == kFolderBoard && showCount && source_) source_->ShowDocumentCount(tileCount());
}

void ThumbnailPaneWnd::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (inScrollUpdate_) return;
  // ArrangeItems has a lock of its own, which finds drawing off and leaves it off. When this outer
  // lock ends, Qt repaints the viewport as updates are enabled again.
  BoardUpdatesLock lock(viewport());
  if (autoArrange_)
    ArrangeItems(kSortVisual, 0, 0);
  else
    UpdateScrollExtent(0, 0);
}

// ---- positions -----------------------------------------------------------------

void ThumbnailPaneWnd::writeMovedPositions(const std::vector<ThumbnailItemWnd*>& moved) {
  // One pass splits the moved tiles by kind for a single call. The records carry just the number
  // and the position; their other fields are defaults and say nothing about the entry.
  if (!source_ || moved.empty()) return;
  std::vector<ItemInfo> items;
  std::vector<StackInfo> stacks;
  for (const ThumbnailItemWnd* tile : moved) {
    const DisplayEntry* entry = source_->Entry(tile->GetIndex());
    if (!entry) continue;
    if (entry->isStack()) {
      StackInfo stack;
      stack.StackNo = entry->number;
      stack.StackPosX = tile->anchor().x;
      stack.StackPosY = tile->anchor().y;
      stacks.push_back(stack);
    } else {
      ItemInfo item;
      item.ItemNo = entry->number;
      item.SingleItemPosX = tile->anchor().x;
      item.SingleItemPosY = tile->anchor().y;
      items.push_back(item);
    }
  }
  source_->WritePositions(items, stacks);
}

void ThumbnailPaneWnd::PlaceNewItems() {
  if (mode_ != kFolderBoard || tiles_.empty()) return;
  int lowest = 0;
  std::vector<ThumbnailItemWnd*> unplaced;
  std::vector<board::Size> boxes;
  for (const auto& tile : tiles_) {
    const board::Size box = tile->GetCaptionRect();
    if (tile->placed()) {
      // The lowest edge of the placed tiles: with tiles ending at 300 and 420 the new ones are
      // placed from 420 on.
      lowest = std::max(lowest, tile->anchor().y + box.h);
    } else {
      unplaced.push_back(tile.get());
      boxes.push_back(box);
    }
  }
  if (unplaced.empty()) return;
  // A vertical bar shown later must not cover the last column.
  const int rowWidth = viewport()->width() - (verticalShown_ ? 0 : scrollBarExtent());
  // The anchors come back in the order of boxes, which is that of unplaced. The scroll extent is
  // not brought up to date here; it counts the new places after UpdateScrollExtent or
  // ArrangeItems.
  const board::PlacementResult placement = board::PlaceUnplacedTiles(boxes, lowest, rowWidth);
  {
    BoardUpdatesLock lock(viewport());
    for (size_t i = 0; i < unplaced.size(); ++i) {
      unplaced[i]->Layout(placement.anchors[i]);
      unplaced[i]->SetPlaced(true);
    }
    writeMovedPositions(unplaced);
  }
  viewport()->update();
}

// The box in board coordinates, right and bottom exclusive: anchor (200, 10) with a box of 88 x
// 148 gives 156, 10, 244, 158.
board::Rect ThumbnailPaneWnd::boxOf(const ThumbnailItemWnd& tile) {
  const board::Size box = tile.GetCaptionRect();
  const int left = tile.anchor().x - box.w / 2;
  return {left, tile.anchor().y, left + box.w, tile.anchor().y + box.h};
}

void ThumbnailPaneWnd::noteGrowth(ThumbnailItemWnd& tile, board::Rect before) {
  const board::Rect now = boxOf(tile);
  // A box that stayed within its old limits disturbs no neighbour.
  if (now.left >= before.left && now.right <= before.right && now.top >= before.top && now.bottom <= before.bottom)
    return;
  if (!tile.placed()) return;  // placed later with its grown box
  grown_.emplace_back(&tile, before);
  // One posted call serves the growths of a whole paint.
  if (settlePosted_) return;
  settlePosted_ = true;
  // Not now: a picture grows its tile while the board paints.
  QMetaObject::invokeMethod(this, [this] { settleGrownTiles(); }, Qt::QueuedConnection);
}

void ThumbnailPaneWnd::settleGrownTiles() {
  // Cleared first, so that a growth noted from here on posts a new call.
  settlePosted_ = false;
  std::vector<std::pair<ThumbnailItemWnd*, board::Rect>> grown;
  // The list is taken over as a whole; growth noted later starts a new one.
  grown.swap(grown_);
  // The pointers are valid, as removed tiles live on in the pool, but such a tile has index -1 and
  // drops out here.
  const auto onBoard = [this](const ThumbnailItemWnd* tile) {
    return tile->GetIndex() >= 0 && Tile(tile->GetIndex()) == tile;
  };
  grown.erase(std::remove_if(grown.begin(), grown.end(), [&](const auto& g) { return !onBoard(g.first); }),
              grown.end());
  if (grown.empty()) return;
  // Arranging gives each box its own room, so the old boxes are not needed.
  if (autoArrange_) {
    ArrangeItems(kSortVisual, 0, 0);
    return;
  }
  std::vector<board::Rect> boxes;
  for (const auto& tile : tiles_) boxes.push_back(boxOf(*tile));
  // The boxes before the growth; for tiles that did not grow they equal the present ones. The loop
  // below runs from the newest note to the oldest, so the oldest one is written last and stays.
  std::vector<board::Rect> was = boxes;
  // A tile that grew twice stood, before, where it stood the first time.
  for (auto it = grown.rbegin(); it != grown.rend(); ++it) was[static_cast<size_t>(it->first->GetIndex())] = it->second;
  const std::vector<board::Rect> cleared = board::MakeRoom(boxes, was);
  std::vector<ThumbnailItemWnd*> moved;
  for (size_t i = 0; i < tiles_.size(); ++i) {
    // The shift of the box is applied to the anchor: a box moved from left 244 to 260 moves its
    // anchor 16 to the right.
    const int dx = cleared[i].left - boxes[i].left;
    const int dy = cleared[i].top - boxes[i].top;
    if (dx == 0 && dy == 0) continue;
    tiles_[i]->Layout({tiles_[i]->anchor().x + dx, tiles_[i]->anchor().y + dy});
    moved.push_back(tiles_[i].get());
  }
  if (moved.empty()) return;
  if (mode_ == kFolderBoard) writeMovedPositions(moved);
  UpdateScrollExtent(0, 0);
  viewport()->update();
}

void ThumbnailPaneWnd::SavePositions() {
  const board::Point s = scrollPosition();
  std::vector<ThumbnailItemWnd*> moved;
  size_t k = 0;
  for (const auto& tile : tiles_) {
    if (!tile->IsSelected()) continue;
    if (k >= dragRects_.size()) break;
    // Outline k belongs to the k-th selected tile, as BeginItemDrag stored them. The selection
    // therefore has to stay unchanged from there to the drop.
    const QRect drag = dragRects_[k++];
    const QPoint picture = tile->PictureRect().topLeft() - QPoint(s.x, s.y);
    const board::Point anchorClient{tile->anchor().x - s.x, tile->anchor().y - s.y};
    // Anchor, picture corner and dropped outline are passed in client coordinates, together with
    // the scroll position.
    tile->Layout(board::DraggedAnchor(anchorClient, {picture.x(), picture.y()}, {drag.left(), drag.top()}, s,
                                      tile->GetCaptionRect().w));
    tile->SetPlaced(true);
    moved.push_back(tile.get());
  }
  viewport()->update();
  writeMovedPositions(moved);
}

// ---- mouse ---------------------------------------------------------------------

namespace {
// Set by the first move of at most one pixel after a drag began: one value
// for the program, since only one drag can run at a time.
bool smallMoveLatch = false;
}  // namespace

void ThumbnailPaneWnd::mousePressEvent(QMouseEvent* event) {
  // A click anywhere else on the board ends the title edit and applies it.
  if (titleEdit_ && titleEdit_->isVisible()) {
    // The click is used up by this; it selects nothing.
    titleEdit_->End(false);
    return;
  }
  const QPoint pos = event->position().toPoint();
  ThumbnailItemWnd::Zone zone;
  ThumbnailItemWnd* tile = TileAt(pos, &zone);
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool shift = mods & Qt::ShiftModifier;
  const bool ctrl = mods & Qt::ControlModifier;
  const bool left = event->button() == Qt::LeftButton;
  const bool right = event->button() == Qt::RightButton;
  setFocus(Qt::MouseFocusReason);
  if (!tile) {
    if (left) {
      // A rubber band starts from here.
      SelectOnly(-1);
      // The band is kept in client coordinates; bandMove corrects its start when the board
      // scrolls.
      band_ = true;
      bandAnchor_ = pos;
      bandRect_ = QRect(pos, QSize(0, 0));
    } else if (right && !(event->buttons() & Qt::LeftButton)) {
      SelectOnly(-1);
      // The menu opens on the release, see mouseReleaseEvent.
      rightOnBackground_ = true;
    }
    return;
  }
  // Both modifiers together select nothing; they belong to the gesture in mouseDoubleClickEvent.
  if (shift && ctrl) return;
  switch (zone) {
    case ThumbnailItemWnd::Zone::PageCounter: {
      if (!left) return;
      SelectOnly(tile->GetIndex());
      BringToFront(tile);
      focused_ = tile;
      const board::Point s = scrollPosition();
      // From the client to the board, then relative to the counter, whose zones are measured from
      // its own left edge.
      const QPoint local = pos + QPoint(s.x, s.y) - tile->pageCounter().rect.topLeft();
      if (tile->pageCounter().Press(local.x()) == PageNumberWnd::kNone) {
        QApplication::beep();
        return;
      }
      // Recorded for an accepted press alone, so after a refused one the release finds no press
      // and turns no page.
      press_ = {tile, zone, false, true, Qt::LeftButton};
      invalidateTile(*tile);
      return;
    }
    case ThumbnailItemWnd::Zone::UpperCaption:
    case ThumbnailItemWnd::Zone::LowerCaption: {
      const int which = zone == ThumbnailItemWnd::Zone::UpperCaption ? kUpperCaption : kLowerCaption;
      // The first left click on a caption adds the tile to the selection, and a click on the
      // caption of a selected tile edits its title. No press is recorded for captions, so they
      // start neither a drag nor a menu.
      if (left && tile->IsSelected()) {
        BeginTitleEdit(tile->GetIndex(), which);
      } else if (left) {
        tile->SetSelected(true);
      } else if (right) {
        tile->SetSelected(!tile->IsSelected());
      }
      invalidateTile(*tile);
      emit selectionChanged();
      return;
    }
    default:
      break;
  }
  if (!left && !right) return;
  // One button at a time on a tile.
  if (press_.tile && press_.button != event->button()) return;
  // The selection state is noted before it changes below. With Ctrl on a selected tile, the tile
  // stays selected for a possible drag and the release takes it out; on an unselected one, the
  // press selects it and the release changes nothing.
  press_ = {tile, zone, shift || ctrl, tile->IsSelected(), event->button()};
  if (left && mode_ == kFolderBoard) {
    SetDropTarget(-1);
    lastDragPoint_ = pos;
    dragBegun_ = false;
    dragging_ = false;
  }
  // A press on a selected tile keeps the selection, so that all selected
  // tiles can be dragged from any of them.
  if (!(shift || ctrl) && !tile->IsSelected()) SelectOnly(tile->GetIndex());
  tile->SetSelected(true);
  // Brought to the front so that it is not covered by overlapping tiles.
  BringToFront(tile);
  focused_ = tile;
  invalidateTile(*tile);
  emit selectionChanged();
}

void ThumbnailPaneWnd::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // The order of the cases matters: a counter press and a band take the move for themselves, then
  // comes the drag, and the hover information is left for moves without a button.
  if (press_.tile && press_.zone == ThumbnailItemWnd::Zone::PageCounter) {
    const board::Point s = scrollPosition();
    const QPoint local = pos + QPoint(s.x, s.y) - press_.tile->pageCounter().rect.topLeft();
    press_.tile->pageCounter().Track(local.x(), local.y());
    invalidateTile(*press_.tile);
    return;
  }
  if (band_) {
    bandMove(pos);
    return;
  }
  if (press_.tile && press_.button == Qt::LeftButton && mode_ == kFolderBoard) {
    if (!dragBegun_) {
      // The first move just records the outlines; its distance is not applied.
      BeginItemDrag();
    } else {
      DragItems(event->modifiers() & Qt::ControlModifier, pos - lastDragPoint_, event->globalPosition().toPoint());
    }
    // Kept at each move, so DragItems gets the distance since the last one and not since the
    // press.
    lastDragPoint_ = pos;
    return;
  }
  if ((mode_ != kFolderBoard && mode_ != kHitBoard) || !source_ || event->buttons() != Qt::NoButton) return;
  ThumbnailItemWnd::Zone zone;
  ThumbnailItemWnd* tile = TileAt(pos, &zone);
  // Over a page counter, or over free space, the status information is cleared.
  const int index = tile && zone != ThumbnailItemWnd::Zone::PageCounter ? tile->GetIndex() : -1;
  // The owner is told of a change alone, not of each pixel moved on the same tile.
  if (index == hoverIndex_) return;
  hoverIndex_ = index;
  source_->ShowItemInfo(index);
}

void ThumbnailPaneWnd::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (band_ && event->button() == Qt::LeftButton) {
    bandEnd();
    return;
  }
  if (rightOnBackground_ && event->button() == Qt::RightButton) {
    rightOnBackground_ = false;
    runMenu(BuildPaneMenu(), event->globalPosition().toPoint(), -1);
    return;
  }
  if (!press_.tile || event->button() != press_.button) return;
  // Copied and cleared first: the menu and the signals below may run other events, which must not
  // find an old press.
  const Press press = press_;
  press_ = {};
  if (press.zone == ThumbnailItemWnd::Zone::PageCounter) {
    const int step = press.tile->pageCounter().Release();
    invalidateTile(*press.tile);
    if (step != PageNumberWnd::kNone) OnPageStep(press.tile->GetIndex(), step);
    return;
  }
  if (press.button == Qt::RightButton) {
    // The menu opens when the button comes up over the tile it went down on; elsewhere the press
    // is dropped.
    if (TileAt(pos) == press.tile) runMenu(BuildTileMenu(press.tile->GetIndex()), event->globalPosition().toPoint(),
                                           press.tile->GetIndex());
    return;
  }
  bool dragged = false;
  if (dragBegun_) dragged = DropItems(event->modifiers() & Qt::ControlModifier, pos, event->globalPosition().toPoint());
  dragBegun_ = false;
  SetDropTarget(-1);
  // After a drag the selection stays as it was.
  if (dragged || press.tile->GetIndex() < 0) return;
  // The reduction to one tile waits until here, because at the press it was not known whether
  // several tiles were to be dragged.
  if (!press.modifiers)
    SelectOnly(press.tile->GetIndex());
  else if (press.tile->SetSelected(!press.selectedBefore))
    invalidateTile(*press.tile);
  emit selectionChanged();
}

void ThumbnailPaneWnd::mouseDoubleClickEvent(QMouseEvent* event) {
  ThumbnailItemWnd::Zone zone;
  const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier;
  ThumbnailItemWnd* tile = TileAt(event->position().toPoint(), &zone);
  if (tile && event->button() == Qt::LeftButton && zone == ThumbnailItemWnd::Zone::Picture) {
    emit openRequested(tile->GetIndex());
  } else if (tile && event->button() == Qt::RightButton && (event->buttons() & Qt::LeftButton) &&
             (event->modifiers() & all) == all) {
    // The maintenance gesture: one document's file format.
    tile->SetSelected(true);
    invalidateTile(*tile);
    emit selectionChanged();
    // The menu is for one document, so nothing opens when other tiles are selected too.
    if (mode_ == kFolderBoard && SelectedCount() == 1)
      runMenu(BuildMaintenanceMenu(), event->globalPosition().toPoint(), tile->GetIndex());
  } else {
    // Qt sends the second of two quick presses as a double click. Passing it on as a press lets
    // fast clicks on a page counter turn a page each time.
    mousePressEvent(event);
  }
}

// ---- rubber band ---------------------------------------------------------------

void ThumbnailPaneWnd::bandMove(QPoint client) {
  // Past an edge the board scrolls toward the pointer, one line per move,
  // and the anchor moves with the content.
  const QRect area = viewport()->rect();
  // In a viewport whose last column is 399, a pointer at 410 gives + kScrollLine, one at -5 gives
  // - kScrollLine, and one inside gives 0.
  const auto step = [](int p, int low, int high) { return p > high ? kScrollLine : p < low ? -kScrollLine : 0; };
  const board::Point before = scrollPosition();
  if (horizontalShown_) {
    QScrollBar* bar = horizontalScrollBar();
    bar->setValue(std::clamp(before.x + step(client.x(), 0, area.right()), bar->minimum(), bar->maximum()));
  }
  if (verticalShown_) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(std::clamp(before.y + step(client.y(), 0, area.bottom()), bar->minimum(), bar->maximum()));
  }
  const board::Point after = scrollPosition();
  // When the content moves up by one line the start moves up as well, so the band still begins at
  // the same spot of the board.
  bandAnchor_ -= QPoint(after.x - before.x, after.y - before.y);
  const QRect band = QRect(bandAnchor_, client).normalized();
  if (band == bandRect_ && after == before) return;
  // One pixel more on each side takes in the outline, which is drawn on the edge. The old band has
  // to be repainted as well as the new one.
  viewport()->update(bandRect_.adjusted(-1, -1, 1, 1));
  bandRect_ = band;
  viewport()->update(bandRect_.adjusted(-1, -1, 1, 1));
}

void ThumbnailPaneWnd::bandEnd() {
  band_ = false;
  const board::Point s = scrollPosition();
  // The tiles' zones are in board coordinates. A click without a move leaves a band of 0 x 0,
  // which intersects nothing.
  const QRect band = bandRect_.translated(s.x, s.y);
  viewport()->update(bandRect_.adjusted(-1, -1, 1, 1));
  bandRect_ = QRect();
  for (const auto& tile : tiles_) {
    // A stack's counter, both captions and picture; a single item's lower
    // caption and picture.
    std::vector<QRect> zones{tile->lowerCaption().rect(), tile->PictureRect()};
    if (tile->isStack()) {
      zones.push_back(tile->upperCaption().rect());
      zones.push_back(tile->pageCounter().rect);
    }
    // Touching one zone is enough. The band can only add tiles; the press that began it has
    // cleared the selection.
    const bool hit = std::any_of(zones.begin(), zones.end(), [&](const QRect& r) { return r.intersects(band); });
    if (hit && tile->SetSelected(true)) invalidateTile(*tile);
  }
  emit selectionChanged();
}

// ---- dragging tiles ------------------------------------------------------------

int ThumbnailPaneWnd::BeginItemDrag() {
  outside_ = {};
  dragRects_.clear();
  const board::Point s = scrollPosition();
  for (const auto& tile : tiles_) {
    if (!tile->IsSelected()) continue;
    const QRect picture = tile->PictureRect();
    // The front sheet's outline in client coordinates, one per selected tile in the order of
    // tiles_, on which SavePositions relies.
    dragRects_.push_back(QRect(picture.topLeft(), tile->GetImageRect().size()).translated(-s.x, -s.y));
  }
  dragBegun_ = true;
  dragging_ = false;
  smallMoveLatch = false;
  viewport()->update();
  return static_cast<int>(dragRects_.size());
}

ThumbnailPaneWnd::DragState ThumbnailPaneWnd::dragStateAt(QPoint globalPos, OutsideTarget& outside) const {
  // Targets outside the board are asked for first and win over the board's own area. Without the
  // callback there are none.
  outside = findOutsideTarget ? findOutsideTarget(globalPos) : OutsideTarget{};
  if (outside.kind == OutsideTarget::Application) return DragState::Application;
  if (outside.kind == OutsideTarget::Tree) return DragState::Tree;
  return viewport()->rect().contains(viewport()->mapFromGlobal(globalPos)) ? DragState::Board : DragState::Outside;
}

void ThumbnailPaneWnd::setDragCursor(DragState state, bool copy) {
  switch (state) {
    case DragState::Outside: viewport()->setCursor(Qt::ForbiddenCursor); break;
    case DragState::Board: viewport()->setCursor(Qt::DragMoveCursor); break;
    case DragState::Tree: viewport()->setCursor(copy ? Qt::DragCopyCursor : Qt::DragMoveCursor); break;
    case DragState::Application: viewport()->setCursor(Qt::DragLinkCursor); break;
  }
}

void ThumbnailPaneWnd::DragItems(bool copy, QPoint movement, QPoint globalPos) {
  // The first move after the press only begins the drag; a further move of
  // two pixels or more makes it real, or else the one after that.
  if (!dragging_) {
    // A move of 1 pixel sets the latch, and the next move, however small, makes the drag real; a
    // first move of 2 pixels does so at once.
    if (smallMoveLatch || std::abs(movement.x()) > 1 || std::abs(movement.y()) > 1)
      dragging_ = true;
    else
      smallMoveLatch = true;
  }
  OutsideTarget outside;
  dragState_ = dragStateAt(globalPos, outside);
  int target = -1;
  // Tiles are targets while the pointer is over the board; elsewhere the mark is taken away.
  if (dragState_ == DragState::Board) target = HitTestDropTarget(viewport()->mapFromGlobal(globalPos));
  SetDropTarget(target);
  outside_ = outside;
  for (QRect& r : dragRects_) r.translate(movement);
  viewport()->update();
  setDragCursor(dragState_, copy);
}

bool ThumbnailPaneWnd::DropItems(bool copy, QPoint client, QPoint globalPos) {
  // Kept because dragging_ is cleared before the return, and the caller needs to know whether this
  // was a drag or a click.
  const bool dragged = dragging_;
  OutsideTarget outside;
  const DragState state = dragStateAt(globalPos, outside);
  const int target = state == DragState::Board && dragged ? HitTestDropTarget(client) : -1;
  viewport()->unsetCursor();
  viewport()->update();
  if (state == DragState::Application && outside.button >= 0) {
    emit applicationDropRequested(outside.button);
  } else if (state == DragState::Tree) {
    emit folderDropRequested(outside.folder, copy);
  } else if (state == DragState::Board && dragged) {
    // Dropped on another tile the selection is to be merged with it and its places are not saved;
    // dropped on free space the tiles move to their outlines.
    if (target >= 0)
      emit mergeRequested(target);
    else
      SavePositions();
    tidyAfterChange();
  }
  // Not before this point: SavePositions reads the outlines.
  dragRects_.clear();
  dragBegun_ = false;
  dragging_ = false;
  outside_ = {};
  // Leaves the tree state, so that the Ctrl key no longer changes the cursor.
  dragState_ = DragState::Outside;
  SetDropTarget(-1);
  return dragged;
}

int ThumbnailPaneWnd::HitTestDropTarget(QPoint client) const {
  const board::Point s = scrollPosition();
  const QPoint p = client + QPoint(s.x, s.y);
  // The selected tiles are the ones being dragged and cannot be their own target. Where tiles
  // overlap, the one with the lowest index is taken, whatever lies in front.
  for (const auto& tile : tiles_) {
    if (tile->IsSelected()) continue;
    const bool stack = tile->isStack();
    if (tile->PictureRect().contains(p) || (stack && tile->upperCaption().rect().contains(p)) ||
        tile->lowerCaption().rect().contains(p) || (stack && tile->pageCounter().rect.contains(p)))
      return tile->GetIndex();
  }
  return -1;
}

void ThumbnailPaneWnd::tidyAfterChange() {
  if (autoArrange_) {
    ArrangeItems(kSortVisual, 0, 1);
  } else {
    {
      // Covers just the change of the bars; the update follows when drawing is on again.
      BoardUpdatesLock lock(viewport());
      UpdateScrollExtent(0, 1);
    }
    viewport()->update();
  }
}

// ---- wheel, scrolling and keys ---------------------------------------------------

int ThumbnailPaneWnd::NewScrollPosition(int code, int position, int minimum, int lastPosition, int page, int amount) {
  // Steps are limited on the side they move toward: position 90 with the last position 100 and a
  // wheel amount of 120 gives 100. Code 5 returns the amount unlimited, and the scroll bar limits
  // it in setValue.
  switch (code) {
    case 0: return std::max(position - kScrollLine, minimum);
    case 1: return std::min(position + kScrollLine, lastPosition);
    case 2: return std::max(position - page, minimum);
    case 3: return std::min(position + page, lastPosition);
    case 4: return std::min(amount, lastPosition);
    case 5: return amount;
    case 6: return minimum;
    case 7: return lastPosition;
    case kWheelUp: return std::max(position - amount, minimum);
    case kWheelDown: return std::min(position + amount, lastPosition);
    default: return position;
  }
}

void ThumbnailPaneWnd::scrollBy(QScrollBar* bar, bool shown, int code, int amount) {
  // A bar that is hidden or has no range goes back to the start whatever the code.
  if (!shown || bar->maximum() < 1) {
    bar->setValue(0);
    return;
  }
  bar->setValue(NewScrollPosition(code, bar->value(), bar->minimum(), bar->maximum(), bar->pageStep(), amount));
}

void ThumbnailPaneWnd::OnHScroll(int code, int amount) { scrollBy(horizontalScrollBar(), horizontalShown_, code, amount); }

void ThumbnailPaneWnd::OnVScroll(int code, int amount) { scrollBy(verticalScrollBar(), verticalShown_, code, amount); }

void ThumbnailPaneWnd::wheelEvent(QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  // Accepted even if nothing can scroll, so that the wheel does not move a parent instead.
  event->accept();
  if (delta == 0) return;
  const int code = delta > 0 ? kWheelUp : kWheelDown;
  // The delta is used as pixels: one notch of an ordinary wheel, 120, moves the board by 120. The
  // horizontal bar takes its turn when the vertical one has nothing to scroll.
  const int amount = std::abs(delta);
  // Posted, as a scroll bar's own request would be.
  if (verticalShown_ && verticalScrollBar()->maximum() >= 1) {
    emit scrollRequested(Qt::Vertical, code, amount);
    QMetaObject::invokeMethod(this, [this, code, amount] { OnVScroll(code, amount); }, Qt::QueuedConnection);
  } else if (horizontalShown_ && horizontalScrollBar()->maximum() >= 1) {
    emit scrollRequested(Qt::Horizontal, code, amount);
    QMetaObject::invokeMethod(this, [this, code, amount] { OnHScroll(code, amount); }, Qt::QueuedConnection);
  }
}

void ThumbnailPaneWnd::keyPressEvent(QKeyEvent* event) {
  // While the drag is over the folder tree, the cursor shows copy as soon as Ctrl goes down,
  // without waiting for a move.
  if (event->key() == Qt::Key_Control && !event->isAutoRepeat() && dragState_ == DragState::Tree) {
    setDragCursor(dragState_, true);
    return;
  }
  // A Delete that a shortcut took never reaches the board: only one that
  // went down here deletes when it comes up.
  if (event->key() == Qt::Key_Delete && !event->isAutoRepeat()) {
    deletePressed_ = true;
    return;
  }
  QAbstractScrollArea::keyPressEvent(event);
}

void ThumbnailPaneWnd::keyReleaseEvent(QKeyEvent* event) {
  if (event->isAutoRepeat()) return;
  if (event->key() == Qt::Key_Control && dragState_ == DragState::Tree) {
    setDragCursor(dragState_, false);
    return;
  }
  if (event->key() == Qt::Key_Delete) {
    const bool pressedHere = deletePressed_;
    deletePressed_ = false;
    // Nothing is deleted while a drag, a band or a press is under way; those still work on the
    // tiles.
    if (pressedHere && !dragBegun_ && !band_ && !press_.tile) emit deleteRequested(event->modifiers() & Qt::ShiftModifier);
    return;
  }
  QAbstractScrollArea::keyReleaseEvent(event);
}

// ---- menus and commands ----------------------------------------------------------

void ThumbnailPaneWnd::OnSelectAll() {
  for (const auto& tile : tiles_)
    if (tile->SetSelected(true)) invalidateTile(*tile);
  emit selectionChanged();
}

void ThumbnailPaneWnd::RenumberTiles() {
  // To be called after tiles_ has changed in number or order, once the owner's list has the same
  // order.
  for (size_t i = 0; i < tiles_.size(); ++i) tiles_[i]->SetIndex(static_cast<int>(i));
}

bool ThumbnailPaneWnd::anySelectedImage() {
  if (!source_) return false;
  for (const auto& tile : tiles_) {
    if (!tile->IsSelected()) continue;
    StackInfo stack;
    ItemInfo item;
    // Stops at the first image, so a large selection is read through just when it holds none.
    if (source_->ReadRecords(tile->GetIndex(), stack, item) && item.IsImage()) return true;
  }
  return false;
}

std::unique_ptr<QMenu> ThumbnailPaneWnd::BuildPaneMenu() {
  PaneMenuState state;
  state.folderBoard = mode_ == kFolderBoard;
  state.tileCount = tileCount();
  state.autoArrange = autoArrange_;
  // Without the owner's callback, pasting counts as not possible.
  state.clipboardHoldsEntries = commandAvailable ? commandAvailable(cmd::kPaste) : false;
  // The global function of the same name; without the colons the name would mean this member.
  return ::BuildPaneMenu(state);
}

std::unique_ptr<QMenu> ThumbnailPaneWnd::BuildTileMenu(int tileIndex) {
  ThumbnailItemWnd* tile = Tile(tileIndex);
  if (!tile) return nullptr;
  TileMenuState state;
  state.folderBoard = mode_ == kFolderBoard;
  state.stack = tile->isStack();
  // The counts and the image test cover the whole selection, while the stack state is that of the
  // clicked tile.
  state.selectedCount = SelectedCount();
  state.anyImageSelected = anySelectedImage();
  if (applicationNames) state.applications = applicationNames();
  state.copyAvailable = available(cmd::kCopy);
  state.ocrAvailable = available(cmd::kOcr);
  state.rotateAvailable = available(cmd::kRotateRight);
  state.duplicateAvailable = available(cmd::kDuplicate);
  state.duplicatePageAvailable = available(kDuplicatePageCommand);
  state.stackAvailable = available(cmd::kStack);
  state.reorderAvailable = available(cmd::kReorderPages);
  state.stackRenameAvailable = available(kStackRenameCommand);
  state.exportAvailable = available(cmd::kExport);
  state.propertiesAvailable = available(cmd::kProperties);
  state.applicationsAvailable = available(cmd::kFirstApplicationMenuEntry);
  return ::BuildTileMenu(state);
}

std::unique_ptr<QMenu> ThumbnailPaneWnd::BuildMaintenanceMenu() {
  return ::BuildMaintenanceMenu(anySelectedImage(), available(tilecmd::kConvertFormat));
}

void ThumbnailPaneWnd::runMenu(std::unique_ptr<QMenu> menu, QPoint globalPos, int tileIndex) {
  if (!menu) return;
  // The menu's loop may reload the board: a tile's command goes to the
  // document it was opened on, wherever its tile is now, or nowhere.
  std::optional<ChosenEntries> tileChosen;
  // The entry is noted before the menu runs, because tileIndex may name another one afterwards.
  if (tileIndex >= 0 && source_) tileChosen.emplace(*source_, std::vector<int>{tileIndex});
  // A runner set by the owner takes the place of the menu's own loop.
  QAction* chosen = menuRunner ? menuRunner(*menu, globalPos) : menu->exec(globalPos);
  if (!chosen) return;
  const int id = chosen->data().toInt();
  // The pane's menu is opened with -1 and its commands need no tile.
  if (tileIndex < 0) {
    OnPaneCommand(id);
    return;
  }
  // Nothing could be noted, for instance without a source: the index is used as it is.
  if (!tileChosen || tileChosen->size() == 0) {
    OnTileCommand(id, tileIndex);
    return;
  }
  const std::vector<int> now = tileChosen->Now(*source_);
  // No index means that the entry is gone, and the command is dropped with it.
  if (!now.empty()) OnTileCommand(id, now.front());
}

void ThumbnailPaneWnd::OnPaneCommand(int commandId) {
  switch (commandId) {
    // The sorts go back to the start of the board, since the tiles in view are others afterwards.
    case cmd::kSortTitle: ArrangeItems(kSortTitle, 1, 0); break;
    case cmd::kSortIssueDate: ArrangeItems(kSortIssueDate, 1, 0); break;
    case cmd::kSortModified: ArrangeItems(kSortModified, 1, 0); break;
    case cmd::kSortAccessed: ArrangeItems(kSortAccessed, 1, 0); break;
    case cmd::kArrangeEvenly: ArrangeItems(kSortVisual, 1, 0); break;
    case cmd::kAutoArrange:
      // The owner keeps the setting; switched on, the board is arranged.
      if (mode_ == kFolderBoard) emit viewCommandRequested(cmd::kAutoArrange);
      break;
    case panecmd::kSelectAll: OnSelectAll(); break;
    case cmd::kPaste:
      if (mode_ == kFolderBoard) emit viewCommandRequested(cmd::kPaste);
      break;
    default: break;
  }
}

void ThumbnailPaneWnd::OnTileCommand(int commandId, int tileIndex) {
  ThumbnailItemWnd* tile = Tile(tileIndex);
  const bool folderBoard = mode_ == kFolderBoard;
  // The ids of 14 applications are passed on unchanged, on both boards, before the single commands
  // are told apart.
  if (commandId >= tilecmd::kFirstApplication && commandId < tilecmd::kFirstApplication + 14) {
    emit viewCommandRequested(commandId);
    return;
  }
  switch (commandId) {
    case tilecmd::kCopy:
      // Commands tied to folderBoard are ignored on the hit board, even if its menu should send
      // them.
      if (folderBoard) emit viewCommandRequested(cmd::kCopy);
      break;
    // Shift is read from the keyboard when the command runs, as the menu passes on nothing but the
    // id.
    case tilecmd::kDelete: emit deleteRequested(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier); break;
    case tilecmd::kRename:
    case tilecmd::kRenameDialog:
      // A single item is renamed in its caption, a stack through the owner's command.
      if (!tile) break;
      if (!tile->isStack())
        BeginTitleEdit(tileIndex, kLowerCaption);
      else
        emit viewCommandRequested(kStackRenameCommand);
      break;
    case tilecmd::kOcr: emit viewCommandRequested(cmd::kOcr); break;
    case tilecmd::kRotateLeft:
      if (folderBoard) emit viewCommandRequested(cmd::kRotateLeft);
      break;
    case tilecmd::kRotateRight:
      if (folderBoard) emit viewCommandRequested(cmd::kRotateRight);
      break;
    case tilecmd::kRotate180:
      if (folderBoard) emit viewCommandRequested(cmd::kRotate180);
      break;
    case tilecmd::kDuplicate:
    case tilecmd::kDuplicateAllPages: emit viewCommandRequested(cmd::kDuplicate); break;
    case tilecmd::kDuplicatePage: emit viewCommandRequested(kDuplicatePageCommand); break;
    case tilecmd::kStack:
      if (folderBoard) emit viewCommandRequested(cmd::kStack);
      break;
    case tilecmd::kReorderPages: emit viewCommandRequested(cmd::kReorderPages); break;
    case tilecmd::kUnstackOne: emit unstackRequested(tileIndex, false); break;
    case tilecmd::kUnstackAll: emit unstackRequested(tileIndex, true); break;
    case tilecmd::kExport: emit viewCommandRequested(cmd::kExport); break;
    case tilecmd::kProperties: emit viewCommandRequested(cmd::kProperties); break;
    case tilecmd::kConvertFormat: emit viewCommandRequested(tilecmd::kConvertFormat); break;
    case tilecmd::kShowInViewer:
      if (!folderBoard) emit hitChosen(tileIndex, 2);
      break;
    case tilecmd::kShowFolder:
      if (!folderBoard) emit hitChosen(tileIndex, 3);
      break;
    default: break;
  }
}

// ---- pages ---------------------------------------------------------------------

void ThumbnailPaneWnd::OnPageStep(int tileIndex, int step) {
  ThumbnailItemWnd* tile = Tile(tileIndex);
  if (!tile || !source_ || !tile->isStack()) return;
  StackInfo stack;
  ItemInfo item;
  if (!source_->ReadRecords(tileIndex, stack, item)) return;
  if (step == PageNumberWnd::kPrevious) {
    // Tested again on the record just read; the counter may still show an older page or count.
    if (stack.CurPageNo < 2) return;
    --stack.CurPageNo;
  } else if (step == PageNumberWnd::kNext) {
    if (stack.CurPageNo >= stack.PageCount) return;
    ++stack.CurPageNo;
  } else {
    std::vector<ItemInfo> pages;
    if (!source_->ReadStackPages(tileIndex, pages) || pages.empty()) return;
    std::vector<PageSelectDlg::Page> rows;
    for (const ItemInfo& page : pages)
      rows.push_back({QString::fromStdString(page.Title), QString::fromStdString(page.Ext),
                      page.IsImage() ? 0 : 1});
    // The dialog's loop may reload the board: the page goes to the stack
    // the user chose, wherever its tile is now, or nowhere.
    const ChosenEntries chosen(*source_, {tileIndex});
    // The dialog counts rows from 0 and the stack counts pages from 1: page 3 is row 2, and a
    // chosen row 2 becomes page 3 again.
    PageSelectDlg dialog(rows, stack.CurPageNo - 1, settings_.showExtension, this);
    const int result = pageDialogRunner ? pageDialogRunner(dialog) : dialog.exec();
    if (result != QDialog::Accepted || dialog.selectedPage() < 0) return;
    const std::vector<int> now = chosen.Now(*source_);
    // The tile is looked up anew, because the old pointer may show another entry by now.
    if (now.empty() || !(tile = Tile(now.front()))) return;
    tileIndex = now.front();
    stack.CurPageNo = dialog.selectedPage() + 1;
  }
  // The hit board keeps the stack where it stands.
  stack.StackPosX = tile->anchor().x;
  stack.StackPosY = tile->anchor().y;
  // The page is stored first. If that fails the tile keeps showing the old page.
  const EditResult shown = source_->SetCurrentPage(tileIndex, stack.CurPageNo);
  EntryCommands::ShowFailures(shown);
  if (!shown.done()) return;
  // Rebuild clears the selection and takes cell and place from the records, so they are kept here
  // and put back afterwards; the tile then changes its page but neither its size nor its spot.
  const board::Point anchor = tile->anchor();
  const bool placed = tile->placed();
  const QSize cell = tile->cell();
  const QRect before = tile->Bounds();
  const board::Rect box = boxOf(*tile);
  ItemInfo page;
  StackInfo reread;
  const ItemInfo* pagePtr = source_->ReadRecords(tileIndex, reread, page) ? &page : nullptr;
  // stack carries the new page number and the tile's present place; from the reread records just
  // the item is used, for the title.
  rebuildTile(*tile, tileIndex, &stack, pagePtr);
  tile->SetCell(cell);
  tile->Layout(anchor);
  tile->SetPlaced(placed);
  tile->ShowChildren(true);
  tile->SetSelected(true);
  const board::Point s = scrollPosition();
  viewport()->update((before | tile->Bounds()).translated(-s.x, -s.y));
  noteGrowth(*tile, box);
}

void ThumbnailPaneWnd::RebuildTile(int tileIndex) {
  ThumbnailItemWnd* tile = Tile(tileIndex);
  if (!tile) return;
  const board::Point anchor = tile->anchor();
  const bool placed = tile->placed();
  const QRect before = tile->Bounds();
  const board::Rect box = boxOf(*tile);
  // Built again where it stands, it stays chosen: a property change must not
  // take the selection away from under the next command.
  const bool selected = tile->IsSelected();
  // No records are passed, so contentFor reads them anew and the tile shows the stored titles.
  rebuildTile(*tile, tileIndex, nullptr, nullptr);
  // Rebuild has laid it out at the stored place, or at (0, 0) if there is none; it goes back to
  // where it stood.
  tile->Layout(anchor);
  tile->SetPlaced(placed);
  if (selected) tile->SetSelected(true);
  // The entry may have changed between stack and single item, and this sets which zones are
  // visible.
  tile->ShowChildren(true);
  const board::Point s = scrollPosition();
  viewport()->update((before | tile->Bounds()).translated(-s.x, -s.y));
  noteGrowth(*tile, box);
}

// ---- titles --------------------------------------------------------------------

void ThumbnailPaneWnd::BeginTitleEdit(int tileIndex, int which) {
  ThumbnailItemWnd* tile = Tile(tileIndex);
  if (!tile || !source_ || (which == kUpperCaption && !tile->isStack())) return;
  // An editor still open is closed without applying its text.
  closeTitleEdit();
  StackInfo stack;
  ItemInfo item;
  if (!source_->ReadRecords(tileIndex, stack, item)) return;
  const ThumbnailCaptionWnd& caption = which == kUpperCaption ? tile->upperCaption() : tile->lowerCaption();
  // The title from the record, not the caption's text, which may have the extension added.
  const QString text = QString::fromStdString(which == kUpperCaption ? stack.Title : item.Title);
  auto* edit = new TitleEdit(which == kUpperCaption ? TitleEdit::kUpperCaptionId : TitleEdit::kLowerCaptionId, text,
                             viewport());
  const board::Point s = scrollPosition();
  const QRect r = caption.rect().translated(-s.x, -s.y);
  edit->setFont(caption.Font(*fonts_));
  // The editor shows the whole title as it is typed: as wide as the text
  // (never narrower than the caption), centred on it, kept in the pane.
  const auto fit = [this, edit, r] {
    const int room = std::max(1, viewport()->width() - 2);
    const int wanted = edit->fontMetrics().horizontalAdvance(edit->text()) + kTitleEditSlack;
    const int width = std::min(std::max(wanted, r.width() + 20), room);
    // Kept inside the pane: a width of 160 centred on x 60 would start at -20 and starts at 0
    // instead. The outer limits are held at 0 and 1 or more, so a very narrow pane gives no
    // reversed range.
    const int left = std::clamp(r.center().x() - width / 2, 0, std::max(0, viewport()->width() - width));
    edit->setGeometry(left, r.top(), width, r.height());
  };
  fit();
  // Tied to the editor itself, so the connection ends with it. The caption's rectangle was
  // captured once, at the start of the edit.
  connect(edit, &QLineEdit::textChanged, edit, fit);
  titleEdit_ = edit;
  titleEditTile_ = tile;
  titleEditWhich_ = which;
  // The end is handled after the event that ended the edit has finished.
  connect(edit, &TitleEdit::editEnded, this, &ThumbnailPaneWnd::OnTitleEditEnd, Qt::QueuedConnection);
  edit->show();
  edit->setFocus(Qt::OtherFocusReason);
  edit->selectAll();
  source_->SetTitleEditing(true);
}

void ThumbnailPaneWnd::closeTitleEdit() {
  if (titleEdit_) {
    // Disconnected before it is hidden: hiding takes the focus away, and an end reported for that
    // must not reach the board.
    titleEdit_->disconnect(this);
    titleEdit_->hide();
    // Deleted later, because the call may come from within an event of the editor.
    titleEdit_->deleteLater();
  }
  titleEdit_ = nullptr;
  titleEditTile_ = nullptr;
}

void ThumbnailPaneWnd::OnTitleEditEnd(int, bool cancelled) {
  // The signal is queued, so the editor may have been closed before it arrives.
  if (!titleEdit_ || !titleEditTile_) return;
  if (source_) source_->SetTitleEditing(false);
  // Text, tile and caption are taken out before closeTitleEdit clears them.
  const std::string title = titleEdit_->text().toStdString();
  const bool unchanged = titleEdit_->text().trimmed() == titleEdit_->startingText();
  ThumbnailItemWnd* tile = titleEditTile_;
  const int which = titleEditWhich_;
  // Closed before the rename, whose message box or announcement may change the board.
  closeTitleEdit();
  setFocus(Qt::OtherFocusReason);
  focused_ = tile;
  // Surrounding blanks do not count as a change, so adding a space renames nothing.
  if (cancelled || unchanged || !source_) return;
  EntryCommands commands(*source_);
  showRenameResult(*tile, which,
                   which == kUpperCaption ? commands.RenameStack(tile->GetIndex(), title)
                                          : commands.RenameDocument(tile->GetIndex(), title));
}

// A renamed tile is built again from its owner's announcement (the
// document's, or the hit board's), not here.
void ThumbnailPaneWnd::showRenameResult(ThumbnailItemWnd& tile, int which, const CommandResult& result) {
  // Taken before the message box, whose loop runs other events.
  const int index = tile.GetIndex();
  if (!result.message.empty())
    platform::messageBox(result.message, platform::Buttons::Ok, platform::Icon::Warning, EntryCommands::kRenameCaption);
  // A title that may be corrected is edited again; nothing else is.
  if (result.status == CommandStatus::Refused) BeginTitleEdit(index, which);
}
