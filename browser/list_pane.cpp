/*
 * Shows the document's entries as a sortable table and runs opening, renaming, deleting and the
 * context menus on them. A row's place changes with sorting, so each row carries its entry's index
 * in column 0 and rowOfEntry_ leads back from index to row; both must change together. Deletes and
 * renames go through EntryCommands to the document, and the rows follow from its notices by way of
 * UpdateEntry and DeleteRow. Other work is handed to the owner through optional callbacks. A
 * document must be set before rows can be filled.
 */
#include "browser/list_pane.h"

#include "browser/entry_commands.h"
#include "browser/folder_board_source.h"
#include "document/app_profile.h"
#include "document/entry_holder.h"
#include "document/fd3_doc.h"
#include "document/image_utilities.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"
#include "dialogs/command_ids.h"
#include "dialogs/cp932_typing.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

using namespace listpane;

namespace {

// Holds the entry index, on column 0 only. It is an index into the document's entry list, not a
// row number.
constexpr int kEntryRole = Qt::UserRole;
constexpr int kImageLevelOther = 2;
constexpr int kFullTextLevelText = 3;
constexpr int kIconWidth = 19;  // the first column's text starts after the icon
// Limits the application submenu, so its command ids run from kFirstApplicationMenuEntry to that
// value plus 13.
constexpr int kMaxApplicationEntries = 14;

QString widthKey(int column) { return BrowserKey(QStringLiteral("ListPaneWidth%1").arg(column)); }

// Icons: 0 stack, 1 embedded object, 2 image, 3 text, 4 other file, 5 other image.
QIcon rowIcon(int image) {
  // Codes 2 and 5 share one picture, so the two kinds of image look alike in the pane.
  QStyle* style = QApplication::style();
  switch (image) {
    case 0: return style->standardIcon(QStyle::SP_DirIcon);
    case 1: return style->standardIcon(QStyle::SP_FileLinkIcon);
    case 2:
    case 5: return style->standardIcon(QStyle::SP_DesktopIcon);
    case 3: return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    default: return style->standardIcon(QStyle::SP_FileIcon);
  }
}

}  // namespace

// A row sorts by the pane's prepared key of its entry.
class ListRowItem : public QTreeWidgetItem {
 public:
  explicit ListRowItem(CListPane* pane) : QTreeWidgetItem(UserType), pane_(pane) {}
  // Looks up both keys by entry index, since rows move during the sort while their entry indices
  // stay. Fill must have prepared the keys for the column being sorted.
  bool operator<(const QTreeWidgetItem& other) const override {
    const auto& keys = pane_->keys_;
    const auto a = static_cast<std::size_t>(data(0, kEntryRole).toInt());
    const auto b = static_cast<std::size_t>(other.data(0, kEntryRole).toInt());
    // Outside Fill the key list is empty, so rows compare by entry index: entry 2 comes before
    // entry 5. A negative index becomes a huge unsigned value and takes this way too.
    if (a >= keys.size() || b >= keys.size()) return a < b;
    return CompareSortKeys(keys[a], keys[b]) < 0;
  }

 private:
  CListPane* pane_;
};

namespace {

// Draws each cell cut with "..." at a whole character, and runs the title
// edit through the pane's rename.
class ListRowDelegate : public QStyledItemDelegate {
 public:
  explicit ListRowDelegate(CListPane* pane) : QStyledItemDelegate(pane), pane_(pane) {}

  // Paints the whole cell itself instead of calling the base class, so background, icon, text and
  // focus frame all have to be drawn here. save and restore keep the pen and font from leaking
  // into the next cell.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    painter->save();
    painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
    painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
    QRect text = option.rect.adjusted(2, 1, 0, 0);
    if (index.column() == 0) {
      const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
      icon.paint(painter, QRect(option.rect.left(), option.rect.top(), 16, 16),
                 Qt::AlignCenter, selected ? QIcon::Selected : QIcon::Normal);
      text.setLeft(option.rect.left() + kIconWidth + 2);
    }
    const QFontMetrics metrics(option.font);
    // Must agree with the text offsets above. A cell 100 pixels wide leaves 96 for text, or 77 in
    // the first column after the 19 for the icon; the text has to be narrower than that, not
    // equal.
    const int room = option.rect.width() - 4 - (index.column() == 0 ? kIconWidth : 0);
    const std::string cell = index.data(Qt::DisplayRole).toString().toStdString();
    const std::string shown = ElideCellText(
        cell, [&](const std::string& t) { return metrics.horizontalAdvance(QString::fromStdString(t)) < room; });
    painter->setFont(option.font);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QString::fromStdString(shown));
    if (option.state & QStyle::State_HasFocus && index.column() == 0) {
      painter->setPen(QPen(palette.text().color(), 1, Qt::DotLine));
      // A one-pixel outline reaches a pixel past its rectangle on the right and bottom, hence the
      // -1s that hold it inside the cell.
      painter->drawRect(option.rect.adjusted(kIconWidth, 0, -1, -1));
    }
    painter->restore();
  }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("ListPaneEdit"));
    KeepCp932FormsWhileTyping(edit);
    return edit;
  }
  // Offers the text that EditText prepares, which can be shorter than the cell: a shown extension
  // is left out of the edit.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    std::string text;
    pane_->EditText(index.row(), text);
    static_cast<QLineEdit*>(editor)->setText(QString::fromStdString(text));
  }
  // Leaves the model alone and queues the rename instead. The typed text is copied here because
  // the editor may be gone when the queued call runs.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    const int row = index.row();
    const std::string text = static_cast<QLineEdit*>(editor)->text().toStdString();
    // The rename rewrites the cells itself; after the edit has closed.
    QMetaObject::invokeMethod(pane_, [pane = pane_, row, text] { pane->EndLabelEdit(row, text); },
                              Qt::QueuedConnection);
  }
  // Runs for an accepted and a cancelled edit alike, so the owner hears the end of an edit in both
  // cases.
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    if (pane_->onLabelEditing) pane_->onLabelEditing(false);
    QStyledItemDelegate::destroyEditor(editor, index);
  }

 private:
  CListPane* pane_;
};

}  // namespace

CListPane::CListPane(QWidget* parent) : QTreeWidget(parent) {
  setObjectName(QStringLiteral("ctl%1").arg(kControlId));
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // Double click is not among the triggers because it opens the entry.
  setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  setItemDelegate(new ListRowDelegate(this));
  setHeaderLabels({QStringLiteral("タイトル"), QStringLiteral("表示頁のタイトル"), QStringLiteral("頁数"),
                   QStringLiteral("正式発行日"), QStringLiteral("最終更新日"), QStringLiteral("最終参照日")});
  header()->setSectionsClickable(true);
  header()->setSectionsMovable(false);
  header()->setStretchLastSection(false);
  auto profile = OpenAppProfile();
  // A stored width wins over the default. The labels must be set before this, because
  // DefaultColumnWidth measures the heading texts.
  for (int c = 0; c < kColumnCount; ++c) setColumnWidth(c, profile->value(widthKey(c), DefaultColumnWidth(c)).toInt());
  // A click on the current sort column turns the order round; a click on another starts it
  // ascending.
  connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { Fill(column, 0); });
  Fill(kTitle, 0);
}

// Drops the -1 that EntryOfRow gives for a row that does not exist, so callers can pass its result
// on unchecked.
void CListPane::OpenEntry(int entryIndex) {
  if (entryIndex >= 0 && openEntry) openEntry(entryIndex);
}

// A double click on a row opens its entry; on the empty area it does nothing.
void CListPane::mouseDoubleClickEvent(QMouseEvent* event) {
  // The base class is not called, so a double click has no other effect in the list, whatever the
  // button.
  QTreeWidgetItem* item = event->button() == Qt::LeftButton ? itemAt(event->position().toPoint()) : nullptr;
  if (!item) return;
  OpenEntry(EntryOfRow(indexOfTopLevelItem(item)));
}

// Enter opens the current row's entry (not while a title is edited).
void CListPane::keyPressEvent(QKeyEvent* event) {
  // The key is used up even when there is no current row. During an edit it goes on to the base
  // class.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !IsEditing()) {
    if (QTreeWidgetItem* item = currentItem()) OpenEntry(EntryOfRow(indexOfTopLevelItem(item)));
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

// The widths are read from the header, so they are saved here, while the tree widget still exists.
CListPane::~CListPane() { SaveColumnWidths(); }

// entries_ wraps the document for EntryCommands and is replaced with it. With a null document it
// is null too, which OnDelete and EndLabelEdit test before they work. Rows already shown are not
// touched.
void CListPane::SetDocument(CFD3Doc* document) {
  document_ = document;
  entries_ = document ? std::make_unique<FolderBoardSource>(*document) : nullptr;
}

int CListPane::DefaultColumnWidth(int column) const {
  if (column < 0 || column >= kColumnCount) return 0;
  // The widths were chosen for a narrower face than the Japanese one the
  // program draws with: a heading, and a whole date in the date columns,
  // must fit without being cut.
  constexpr int kMargins = 16;  // pixels of the header's and the cell's padding
  // The heading with its padding can only widen the column: a heading of 70 pixels asks for 86,
  // and a larger default stays.
  int width = std::max(kDefaultWidths[column],
                       header()->fontMetrics().horizontalAdvance(headerItem()->text(column)) + kMargins);
  // Relies on the date columns being the last ones, from kIssueDate on. The date is only a sample
  // with two-digit month and day, used for its width.
  if (column >= kIssueDate)
    width = std::max(width, fontMetrics().horizontalAdvance(QString::fromStdString(FormatListDate(20261231))) + kMargins);
  return width;
}

void CListPane::SaveColumnWidths() const {
  auto profile = OpenAppProfile();
  for (int c = 0; c < kColumnCount; ++c) profile->setValue(widthKey(c), columnWidth(c));
  profile->sync();
}

int CListPane::EntryOfRow(int row) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->data(0, kEntryRole).toInt() : -1;
}

// Gives -1 for an index out of range and for a slot whose row has not been made yet.
int CListPane::RowOfEntry(int entryIndex) const {
  if (entryIndex < 0 || entryIndex >= static_cast<int>(rowOfEntry_.size()) || !rowOfEntry_[entryIndex]) return -1;
  return indexOfTopLevelItem(rowOfEntry_[entryIndex]);
}

std::string CListPane::CellText(int row, int column) const {
  const QTreeWidgetItem* item = topLevelItem(row);
  return item ? item->text(column).toStdString() : std::string();
}

// clear() deletes the row items, so the pointers to them have to be dropped as well.
void CListPane::DeleteAllRows() {
  clear();
  rowOfEntry_.clear();
}

void CListPane::UpdateEntry(int index, const StackInfo* stack, const ItemInfo* item) { setEntryRow(index, stack, item); }

// Takes an entry index, not a row number, and expects the document's list to have closed the gap
// likewise. With five entries, deleting index 2 makes the former 3 and 4 into 2 and 3, both in
// rowOfEntry_ and in the rows' own data.
void CListPane::DeleteRow(int index) {
  if (index < 0 || index >= static_cast<int>(rowOfEntry_.size())) return;
  std::unique_ptr<QTreeWidgetItem> row(rowOfEntry_[index]);
  rowOfEntry_.erase(rowOfEntry_.begin() + index);
  for (std::size_t i = index; i < rowOfEntry_.size(); ++i)
    if (rowOfEntry_[i]) rowOfEntry_[i]->setData(0, kEntryRole, static_cast<int>(i));
  // The row goes last: the selection it leaves is told at once, and whoever
  // reads it then finds the rows after it naming their entries as they now
  // stand.
  row.reset();
}

// Creates or rewrites the row of one entry. Records passed in are used as they are and null ones
// are read from the document. Where that read fails for a document, or for a stack given without
// its record, the method returns before touching the table, so an old row keeps its text and no
// new one appears.
void CListPane::setEntryRow(int index, const StackInfo* givenStack, const ItemInfo* givenItem) {
  if (!document_ || index < 0) return;
  const DisplayEntry* entry = document_->EntryList().GetAt(index);
  if (!entry) return;
  StackInfo stack;
  ItemInfo item;
  bool pageRead = true;
  if (!entry->isStack()) {
    if (givenItem)
      item = *givenItem;
    else if (!document_->GetEntryRecords(*entry, stack, item))
      return;
  } else if (!givenStack) {
    if (!document_->GetEntryRecords(*entry, stack, item)) return;
  } else {
    stack = *givenStack;
    if (givenItem) {
      item = *givenItem;
    } else {
      // Only the current page is missing here. A failed read is reported but does not stop the
      // row, because the stack's own title, page count and dates are known.
      const int code = document_->Reads().StackPage(stack.StackNo, stack.CurPageNo, item);
      if (code != 0) {
        document_->ShowCatalogueError(code);
        pageRead = false;
      }
    }
  }
  // Indices may arrive with gaps: entry 5 with three slots present grows the list to six and
  // leaves slots 3 and 4 null. Code that walks rowOfEntry_ therefore has to test for null.
  if (index >= static_cast<int>(rowOfEntry_.size())) rowOfEntry_.resize(static_cast<std::size_t>(index) + 1, nullptr);
  QTreeWidgetItem* row = rowOfEntry_[index];
  if (!row) {
    row = new ListRowItem(this);
    // The row goes to the end whatever the sort order; the next Fill puts it in its place.
    addTopLevelItem(row);
    rowOfEntry_[index] = row;
  }
  const bool extensions = extensionsShown();
  // With extensions shown, a document appears under its file name, otherwise under its title.
  // EditText depends on the same setting to know whether there is an extension to cut.
  const auto shownTitle = [extensions](const ItemInfo& i) {
    return QString::fromStdString(extensions ? FileNameOf(i) : i.Title);
  };
  const auto date = [](int ymd) { return QString::fromStdString(FormatListDate(ymd)); };
  int image = 0;
  if (entry->isStack()) {
    row->setText(kTitle, QString::fromStdString(stack.Title));
    // A page that cannot be read leaves its title empty.
    row->setText(kPageTitle, pageRead ? shownTitle(item) : QString());
    row->setText(kPages, QString::number(stack.PageCount));
    row->setText(kIssueDate, date(stack.OfficialDate));
    row->setText(kModifiedDate, date(stack.LastModifiedDate));
    row->setText(kAccessedDate, date(stack.LastAccessedDate));
  } else {
    // The first match wins, so an item with an embedded object gets icon 1 even if it is also an
    // image. Stacks skip this and keep 0.
    image = item.OLELevel != 0                      ? 1
            : item.IsImage()   ? 2
            : item.ImageLevel == kImageLevelOther   ? 5
            : item.FullTextLevel == kFullTextLevelText ? 3
                                                    : 4;
    row->setText(kTitle, shownTitle(item));
    // Emptied explicitly because an existing row may be rewritten, and only stacks have these two
    // values.
    row->setText(kPageTitle, QString());
    row->setText(kPages, QString());
    row->setText(kIssueDate, date(item.OfficialDate));
    row->setText(kModifiedDate, date(item.LastModifiedDate));
    row->setText(kAccessedDate, date(item.LastAccessedDate));
  }
  row->setIcon(kTitle, rowIcon(image));
  // Without this flag Qt opens no editor on the row, not even for BeginRename.
  row->setFlags(row->flags() | Qt::ItemIsEditable);
  row->setData(0, kEntryRole, index);
}

// Sorts the rows. Column -1 repeats the last sort in the same direction, for use after rows have
// changed; any other value is treated as a click on that heading. From a different column, title
// gives ascending, title again descending, then page count ascending.
void CListPane::Fill(int column, int showCount) {
  if (column != -1) {
    // Has to come before sortColumn_ is set, as it compares the new column with the old one.
    descending_ = column == sortColumn_ ? !descending_ : false;
    sortColumn_ = column;
  }
  if (sortColumn_ >= 0 && sortColumn_ < kColumnCount) {
    // One key per entry, in entry order, made once from the cell text so that comparisons during
    // the sort need not prepare it again. Null slots keep an empty key, which no row asks for.
    keys_.assign(rowOfEntry_.size(), {});
    for (std::size_t i = 0; i < rowOfEntry_.size(); ++i)
      if (rowOfEntry_[i])
        keys_[i] = PrepareSortKey(ListSortKey(sortColumn_, rowOfEntry_[i]->text(sortColumn_).toStdString()));
    sortItems(sortColumn_, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The keys fit only this column and these texts, so they are not kept for later comparisons.
    keys_.clear();
  }
  // Only the value 1 reports the count; a heading click passes 0.
  if (showCount == 1 && onShowDocumentCount) onShowDocumentCount(rowCount());
}

// Takes an entry index and does nothing when it has no row. The old selection is cleared first, so
// exactly this row ends up selected.
void CListPane::SelectOnlyRow(int index) {
  const int row = RowOfEntry(index);
  if (row < 0) return;
  QTreeWidgetItem* item = topLevelItem(row);
  scrollToItem(item);
  clearSelection();
  setCurrentItem(item);
  item->setSelected(true);
}

void CListPane::SelectItemById(int kind, int number) {
  if (!document_) return;
  const int index = document_->EntryList().Find(kind, number);
  if (index >= 0) SelectOnlyRow(index);
}

// Walks the rows from top to bottom, so the entry indices come in display order, not in rising
// order: after a sort the result may be 4, 0, 2.
std::vector<int> CListPane::SelectedEntryIndices() const {
  std::vector<int> indices;
  for (int row = 0; row < rowCount(); ++row)
    if (topLevelItem(row)->isSelected()) indices.push_back(EntryOfRow(row));
  return indices;
}

// ---- deleting ----------------------------------------------------------------------

void CListPane::OnDelete(bool forGood) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Puts the cursor back on every way out, the early returns included.
  struct Restore {
    ~Restore() { QApplication::restoreOverrideCursor(); }
  } restore;
  if (!entries_) return;
  EntryCommands commands(*entries_, EntryCommandWords::List());
  // No value means that the deletion is not to go ahead; nothing has been removed by then.
  const std::optional<std::vector<int>> chosen = commands.ConfirmDelete(SelectedEntryIndices(), forGood);
  if (!chosen) return;
  // The rows go with their entries, through the document's notice.
  const int rowsBefore = rowCount();
  // Painting is held back while the rows vanish one after another, and the list is drawn once at
  // the end.
  setUpdatesEnabled(false);
  const CommandResult result = commands.DeleteEntries(*chosen, !forGood);
  setUpdatesEnabled(true);
  // The count pane tells what is left, as the board's does after its delete;
  // a delete that took nothing (the folder would not open) leaves it, and
  // the command states with it, as they were.
  if (rowCount() != rowsBefore && onShowDocumentCount) onShowDocumentCount(rowCount());
  if (!result.message.empty())
    platform::messageBox(result.message, platform::Buttons::Ok, platform::Icon::Warning,
                         EntryCommands::kDeleteCaption);
}

void CListPane::keyReleaseEvent(QKeyEvent* event) {
  // Acts on the release and skips auto-repeat, so holding the key down deletes once. Shift is read
  // now, and the deletion itself is queued so that it runs after this handler has returned.
  if (event->key() == Qt::Key_Delete && !event->isAutoRepeat()) {
    const bool forGood = event->modifiers() & Qt::ShiftModifier;
    QMetaObject::invokeMethod(this, [this, forGood] { OnDelete(forGood); }, Qt::QueuedConnection);
    return;
  }
  QTreeWidget::keyReleaseEvent(event);
}

// ---- renaming ----------------------------------------------------------------------

bool CListPane::EditText(int row, std::string& text) const {
  // Gives the text to put in the title editor and tells whether the row may be edited. With
  // extensions shown, a document's last extension is cut: "a.b.txt" is edited as "a.b", and a name
  // without a point is refused. Stacks, and documents whose extension is hidden, keep the whole
  // text.
  text = CellText(row, kTitle);
  const DisplayEntry* entry = document_ ? document_->EntryList().GetAt(EntryOfRow(row)) : nullptr;
  if (!entry || entry->isStack() || !extensionsShown()) return entry != nullptr;
  const std::size_t point = text.rfind('.');
  if (point == std::string::npos) return false;
  text.erase(point);
  return true;
}

bool CListPane::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // Qt also calls this with NoEditTriggers to pass events along; those calls, and calls during an
  // open edit, go to the base class unchanged.
  if (trigger != QAbstractItemView::NoEditTriggers && state() != EditingState) {
    if (index.column() != kTitle) {
      // Only titles can be edited, so a click or the edit key on another column is passed on as an
      // edit of the same row's title.
      if (trigger & (SelectedClicked | EditKeyPressed))
        return QTreeWidget::edit(model()->index(index.row(), kTitle), trigger, event);
      return false;
    }
    std::string text;
    if (!EditText(index.row(), text)) return false;
    const bool opened = QTreeWidget::edit(index, trigger, event);
    // Told only when an editor really opened, so that the false sent by destroyEditor has a true
    // before it.
    if (opened && onLabelEditing) onLabelEditing(true);
    return opened;
  }
  return QTreeWidget::edit(index, trigger, event);
}

bool CListPane::BeginRename(int row) {
  QTreeWidgetItem* item = topLevelItem(row);
  if (!item) return false;
  setFocus();
  setCurrentItem(item);
  // AllEditTriggers makes Qt open the editor whichever triggers are set in the constructor. The
  // call still passes through edit(), so a row that EditText refuses stays closed.
  return edit(indexFromItem(item, kTitle), AllEditTriggers, nullptr);
}

void CListPane::OnRenameItem() {
  const std::vector<int> selected = SelectedEntryIndices();
  // With several rows selected, the topmost one is renamed.
  if (!selected.empty()) BeginRename(RowOfEntry(selected.front()));
}

// Finishes a title edit, called from the delegate's queued call once the editor has closed. The
// row is turned into its entry only now, and a row or document that is gone ends it with false.
// True means that the rename was done.
bool CListPane::EndLabelEdit(int row, const std::string& text) {
  const int entryIndex = EntryOfRow(row);
  const DisplayEntry* entry = document_ ? document_->EntryList().GetAt(entryIndex) : nullptr;
  if (!entry || !entries_) return false;
  EntryCommands commands(*entries_, EntryCommandWords::List());
  const CommandResult result =
      entry->isStack() ? commands.RenameStack(entryIndex, text) : commands.RenameDocument(entryIndex, text);
  if (!result.message.empty())
    platform::messageBox(result.message, platform::Buttons::Ok, platform::Icon::Warning,
                         EntryCommands::kRenameCaption);
  // After any failure the row's edit opens again, so the user may try
  // another title or put the old one back (the board's editor keeps its own
  // rule: not after a file that would not be renamed).
  if (result.status == CommandStatus::Refused || result.status == CommandStatus::Failed)
    QMetaObject::invokeMethod(this, [this, row] { BeginRename(row); }, Qt::QueuedConnection);
  // The row shows the new title and dates from the document's announcement.
  return result.done();
}

// ---- context menus -------------------------------------------------------------------

void CListPane::MoveOrCopyToFolder(const std::string& folder, bool copy) {
  if (carryToFolder) carryToFolder(SelectedEntryIndices(), folder, copy);
}

// Builds the menu for a row, or for the empty area when row is negative. Each action carries its
// command id and reports it through runCommand. The caller must delete the menu if it gives no
// parent.
QMenu* CListPane::BuildContextMenu(int row, QWidget* parent) {
  auto* menu = new QMenu(parent);
  const auto add = [this, menu](const char* text, int id, bool enabled) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setData(id);
    // commandAvailable can only take a command away: one disabled by the pane's own condition
    // stays disabled.
    action->setEnabled(enabled && (!commandAvailable || commandAvailable(id)));
    connect(action, &QAction::triggered, this, [this, id] {
      if (runCommand) runCommand(id);
    });
  };
  if (row < 0) {
    menu->setObjectName(QStringLiteral("ListRightClick View"));
    const bool sortable = rowCount() >= 2;
    add("タイトル順", cmd::kSortTitle, sortable);
    add("正式発行日順", cmd::kSortIssueDate, sortable);
    add("最終更新日順", cmd::kSortModified, sortable);
    add("最終参照日順", cmd::kSortAccessed, sortable);
    menu->addSeparator();
    add("全てを選択", cmd::kSelectAll, rowCount() > 0);
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    // Paste is offered only when the clipboard holds data in this one format; plain text or files
    // from elsewhere leave it grey.
    add("貼り付け", cmd::kPaste, clip && clip->hasFormat(QStringLiteral("application/x-ZRVVaziri3CBFormat")));
    return menu;
  }
  // The row that was clicked decides between the stack and the document menu, whatever else is
  // selected.
  const DisplayEntry* entry = document_ ? document_->EntryList().GetAt(EntryOfRow(row)) : nullptr;
  // Properties, page order and title work on a single entry, so they are grey when several rows
  // are selected.
  const bool one = SelectedCount() == 1;
  const bool stack = entry && entry->isStack();
  menu->setObjectName(stack ? QStringLiteral("ListRightClick Stack") : QStringLiteral("ListRightClick SingleItem"));
  add("OCR ...", cmd::kOcr, true);
  QMenu* launch = menu->addMenu(QStringLiteral("アプリケーションの起動"));
  launch->setObjectName(QStringLiteral("applicationMenu"));
  const QStringList applications = applicationNames ? applicationNames() : QStringList();
  for (int i = 0; i < applications.size() && i < kMaxApplicationEntries; ++i) {
    QAction* action = launch->addAction(applications[i]);
    // The id follows the name's position, so the third application gets the first id plus 2. The
    // owner has to read the names in the same order to start the right one.
    const int id = cmd::kFirstApplicationMenuEntry + i;
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] {
      if (runCommand) runCommand(id);
    });
  }
  launch->menuAction()->setEnabled(!applications.isEmpty());
  add("削除", cmd::kDelete, true);
  add("全てを選択", cmd::kSelectAll, true);
  add("エクスポート...", cmd::kExport, true);
  add(stack ? "全頁複製" : "複製", cmd::kDuplicate, true);
  add("プロパティ", cmd::kProperties, one);
  if (stack) {
    add("頁並べ替え ...", cmd::kReorderPages, one);
    add("タイトルの変更 ...", kStackTitleCommand, one);
  } else {
    add("タイトルの変更", cmd::kRename, one);
  }
  add("コピー", cmd::kCopy, true);
  return menu;
}

void CListPane::contextMenuEvent(QContextMenuEvent* event) {
  // itemAt expects viewport coordinates, so the global point is converted first. Without an item,
  // row stays -1 and selects the menu of the empty area.
  QTreeWidgetItem* item = itemAt(viewport()->mapFromGlobal(event->globalPos()));
  int row = -1;
  if (item) {
    row = indexOfTopLevelItem(item);
    if (!item->isSelected()) {
      clearSelection();
      item->setSelected(true);
    }
    setCurrentItem(item);
    // A folder that cannot be opened shows no menu.
    if (!document_ || !document_->OpenFolderDatabase(document_->EntryList().GetFolderPath())) return;
  }
  // The menu has no parent, so this pointer deletes it after exec; the chosen command has already
  // been reported by then.
  std::unique_ptr<QMenu> menu(BuildContextMenu(row, nullptr));
  menu->exec(event->globalPos());
}
