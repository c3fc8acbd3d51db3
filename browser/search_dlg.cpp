/*
 * Searches documents by the conditions on three tab pages and shows the hits on a thumbnail board
 * whose commands work on each hit in its own folder. OnSearch reads the controls, has the
 * conditions checked and calls runSearch, which fills the database's hit tables off the GUI thread
 * and then the hit list and board. SearchHitSource serves the board from that shared list and
 * database, passing edits on and refreshing entries and tiles when a hit is announced as changed.
 * The closing paths meet in SaveHistory, which closes the database and stores the dialog's state.
 */
#include "browser/search_dlg.h"

#include "catalogue/file_utilities.h"

#include "browser/entry_commands.h"

#include "browser/page_reorder_dlg.h"

#include "browser/board_export.h"

#include "browser/board_properties.h"
#include "browser/search_related_dlg.h"
#include "browser/thumbnail_board_source.h"
#include "browser/thumbnail_pane_wnd.h"
#include "browser/title_change_dlg.h"
#include "catalogue/job_thread.h"
#include "catalogue/search_folders.h"
#include "catalogue/sjis_text.h"
#include "document/app_profile.h"
#include "document/fd3_doc.h"
#include "document/entry_properties.h"
#include "document/hit_edits.h"
#include "document/launch_documents.h"
#include "platform/clock.h"
#include "platform/control_name.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"
#include "dialogs/color_choice_dlg.h"
#include "dialogs/command_ids.h"
#include "dialogs/image_ctrl.h"
#include "dialogs/import_dialogs.h"
#include "dialogs/progress_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>


namespace {

using platform::controlName;

// A history box offers its entries in the drop-down list only: what the
// user types is searched as typed, never completed from the history, and
// Enter adds nothing to the list (the search keeps the history itself).
void keepTypedText(QComboBox* box) {
  box->setCompleter(nullptr);
  box->setInsertPolicy(QComboBox::NoInsert);
}
std::string text(const QString& s) { return s.toStdString(); }

void tellSearch(const std::string& message, const std::string& caption) {
  platform::messageBox(message, platform::Buttons::Ok, platform::Icon::Warning, caption);
}

// Shows the folders being searched and the found count, and asks for cancel.
// The search runs off the GUI thread, whose own loop keeps the window alive;
// the relay asks for the cancel request as the search goes.
class ProgressForSearch : public JobDelegate {
 public:
  explicit ProgressForSearch(SearchProgressDlg& dialog) : dialog_(dialog) {}
  bool PumpAndCheckCancel() override { return dialog_.PumpAndCheckCancel(); }
  bool TakeCancelRequest() override { return dialog_.TakeCancelRequest(); }
  // The second number is dropped; while the search runs, the dialog shows only how many were
  // found.
  void SetProgressCount(int found, int) override { dialog_.SetFound(found); }
  void SetProgressText(const std::string& folder) override { dialog_.SetFolder(QString::fromStdString(folder)); }

 private:
  SearchProgressDlg& dialog_;
};

}  // namespace

// The hit board's entries and records: every entry names its folder by the
// search database's folder number (kept in the entry's flags).
class SearchHitSource : public ThumbnailBoardSource {
 public:
  // openDocument: the browser's document, whose panes follow a change of a
  // hit in its folder; null for none.
  SearchHitSource(CEntryHolder& hits, SearchDatabase& db, CFD3Doc* openDocument)
      : hits_(hits), db_(db), openDocument_(openDocument), edits_(db, openDocument) {
    // The callback holds this, so the source must not be copied or moved; the dialog keeps it
    // behind a unique_ptr.
    edits_.SetAnnouncement([this](const HitKey& hit) { hitChanged(hit); });
  }

  int EntryCount() const override { return hits_.GetCount(); }
  const DisplayEntry* Entry(int index) const override { return hits_.GetAt(index); }
  void UpdateEntry(int index, const EntryUpdate& update) override {
    if (DisplayEntry* e = hits_.MutableAt(index)) update.applyTo(*e);
  }
  void SetEntryCell(int index, int width, int height) override {
    if (DisplayEntry* e = hits_.MutableAt(index)) {
      e->cellWidth = width;
      e->cellHeight = height;
    }
  }
  // An empty string means no such entry or no known folder; HitFolderText passes that on as no
  // text.
  std::string EntryFolder(int index) const override {
    std::string path;
    if (const DisplayEntry* e = hits_.GetAt(index)) db_.GetFolderPath(e->flags, path);
    return path;
  }
  void ReorderEntries(const std::vector<int>& newOrder) override {
    // The entries are all moved out first and then put back, so newOrder must name each index
    // exactly once; one left out would leave an empty slot. Order {2, 0, 1} turns a, b, c into c,
    // a, b.
    std::vector<std::unique_ptr<DisplayEntry>> taken;
    for (int i = 0; i < hits_.GetCount(); ++i) taken.push_back(std::move(*hits_.ElementAt(i)));
    for (int i = 0; i < static_cast<int>(newOrder.size()); ++i)
      *hits_.ElementAt(i) = std::move(taken[newOrder[i]]);
  }
  bool ReadRecords(int index, StackInfo& stack, ItemInfo& item) override {
    const DisplayEntry* e = hits_.GetAt(index);
    if (!e) return false;
    // A stack also needs the item of its current page, which supplies the thumbnail. Pages count
    // from 1, so a stored page of 0 is read as page 1. For a single document, stack is left
    // untouched.
    if (e->isStack())
      return db_.GetFolderStackInfo(e->flags, e->number, stack) &&
             db_.FolderStack2Item(e->flags, e->number, std::max(1, stack.CurPageNo), item);
    return db_.GetFolderItemInfo(e->flags, e->number, item);
  }
  // The return value and found answer different questions: false means the records could not be
  // read, while true with found false means they were read and hold no thumbnail.
  bool ReadThumbnail(int index, ItemInfo& item, ThumbInfo& thumb, bool& found) override {
    StackInfo stack;
    if (!ReadRecords(index, stack, item)) return false;
    int has = 0;
    if (!db_.GetFolderThumbInfo(hits_.GetAt(index)->flags, item.ItemNo, thumb, has)) return false;
    found = has != 0 && !thumb.ThumbData.empty();
    return true;
  }
  bool HasAnnotations(int index, int itemNo) override {
    int has = 0;
    const DisplayEntry* e = hits_.GetAt(index);
    return e && db_.HasFolderAnnBoxes(e->flags, itemNo, has) && has != 0;
  }
  QSize StackCell(int index) override {
    const DisplayEntry* e = hits_.GetAt(index);
    return e ? QSize(e->cellWidth, e->cellHeight) : QSize();
  }
  bool ReadStackPages(int index, std::vector<ItemInfo>& pages) override {
    const DisplayEntry* e = hits_.GetAt(index);
    StackInfo stack;
    if (!e || !e->isStack() || !db_.GetFolderStackInfo(e->flags, e->number, stack)) return false;
    // Pages are appended to what the caller passed. One unreadable page fails the whole call and
    // leaves the earlier pages in the vector, so the result counts only when this returns true.
    for (int page = 1; page <= stack.PageCount; ++page) {
      ItemInfo item;
      if (!db_.FolderStack2Item(e->flags, e->number, page, item)) return false;
      pages.push_back(item);
    }
    return true;
  }
  // Tile positions on the hit board are not written to the hits' folders, so arranging hits leaves
  // the folders' own boards as they were.
  void WritePositions(const std::vector<ItemInfo>&, const std::vector<StackInfo>&) override {}
  EditResult DeleteRecords(int index, const removalrecord::Removal& pending) override {
    const DisplayEntry* e = hits_.GetAt(index);
    return e ? edits_.UnregisterEntry(keyOf(*e), &pending) : EditResult{};
  }
  // A hit of the folder the browser holds open leaves its entries too.
  CFD3Doc* ShownDocument() override { return openDocument_; }
  // The hit leaves the list and its tile the board.
  std::function<void(int index)> onRemoved;
  void RemoveEntry(int index) override {
    if (index < 0 || index >= hits_.GetCount()) return;
    // The list drops the entry before the board drops its tile. Both go by the same index, so
    // leaving out either step would make later tiles stand for the wrong entries.
    hits_.DeleteAt(index);
    if (onRemoved) onRemoved(index);
  }
  // A hit's folder that will not open says why, as the open folder's board
  // does: the commands that need it (export, rotation, duplicate) would
  // otherwise end in silence.
  std::optional<PageEdits> FolderEdits(int index) override {
    const DisplayEntry* e = hits_.GetAt(index);
    if (!e) return std::nullopt;
    // The edits open the hit's folder by the number in flags. On failure the reason is kept and
    // shown at once, and the caller gets nullopt and must give up the command.
    std::optional<PageEdits> edits = edits_.FolderEdits(e->flags);
    if (!edits) {
      failure_ = edits_.LastFailure(e->flags);
      ReportDbError(1);
    }
    return edits;
  }
  // A copy is a hit in its source's folder; it joins the list and its tile
  // the board.
  std::function<void(int index, const StackInfo* stack, const ItemInfo* item)> onAdded;
  int AddEntry(int origin, std::unique_ptr<DisplayEntry> entry, const StackInfo* stack,
               const ItemInfo* item) override {
    const DisplayEntry* source = hits_.GetAt(origin);
    if (!source) return -1;
    // The copy takes its source's folder number before it is added, because the callback builds a
    // tile whose lookups need it. An origin that is gone gives -1, and the new entry is dropped.
    entry->flags = source->flags;
    const int index = hits_.Add(std::move(entry));
    if (onAdded) onAdded(index, stack, item);
    return index;
  }
  std::unique_ptr<DocumentSelection> Selection(std::vector<int> indices) override {
    return std::make_unique<HitSelection>(db_, hits_, std::move(indices));
  }
  std::unique_ptr<OcrTextStore> OcrStore() override { return std::make_unique<HitOcrStore>(edits_); }
  int FindStack(int index, const std::string& title, int& found, int& stackNo) override {
    StackInfo info;
    const DisplayEntry* e = hits_.GetAt(index);
    // The return value only tells whether the lookup went through; whether the title exists is in
    // found. A failed lookup keeps its message for ReportDbError and leaves stackNo as it was.
    if (outcome(e, e && db_.FindFolderStack(e->flags, title, found, info)) != 0) return 1;
    stackNo = info.StackNo;
    return 0;
  }
  int FindItem(int index, const std::string& title, const std::string& ext, int& found,
               int& itemNo) override {
    ItemInfo info;
    const DisplayEntry* e = hits_.GetAt(index);
    // Works as FindStack does, but a document is matched by title and extension together.
    if (outcome(e, e && db_.FindFolderItem(e->flags, title, ext, found, info)) != 0) return 1;
    itemNo = info.ItemNo;
    return 0;
  }
  PageEditResult RenameStack(int index, const std::string& title) override {
    const DisplayEntry* e = hits_.GetAt(index);
    return e ? edits_.RenameStack(keyOf(*e), title) : PageEditResult{};
  }
  PageEditResult RenameDocument(int index, const std::string& title) override {
    const DisplayEntry* e = hits_.GetAt(index);
    return e ? edits_.RenameDocument(keyOf(*e), title) : PageEditResult{};
  }
  std::optional<PropertyEdit> Properties(int index) {
    const DisplayEntry* e = hits_.GetAt(index);
    return e ? edits_.Properties(keyOf(*e)) : std::nullopt;
  }
  EditResult ReorderPages(int index, const PageOrderDialog& dialog) {
    const DisplayEntry* e = hits_.GetAt(index);
    return e ? edits_.ReorderPages(keyOf(*e), dialog) : EditResult{};
  }
  std::optional<StackTitleEdit> StackTitles(int index) {
    const DisplayEntry* e = hits_.GetAt(index);
    return e ? edits_.StackTitles(keyOf(*e)) : std::nullopt;
  }
  // A hit's tile is built again after its entry read its records again.
  std::function<void(int index)> onChanged;
  // Entry index's rows were written by one of its folder's dialogs: the
  // hit is announced as the hits' edits announce theirs.
  void RecordsChanged(int index) {
    // For callers that wrote the rows themselves: the announcement comes back through hitChanged,
    // which refreshes the entry and its tile.
    if (const DisplayEntry* e = hits_.GetAt(index)) edits_.RecordsChanged(keyOf(*e));
  }
  EditResult SetCurrentPage(int index, int page) override {
    const DisplayEntry* e = hits_.GetAt(index);
    return e ? edits_.SetCurrentPage(keyOf(*e), page) : EditResult{};
  }
  EditResult RecordOpened(int index, int itemNo) override {
    const DisplayEntry* e = hits_.GetAt(index);
    return e ? edits_.RecordOpened(keyOf(*e), itemNo) : EditResult{};
  }
  bool SortedOrder(int, std::vector<board::EntryKey>&) override { return false; }
  ImageEngine* ImagingControl() override { return nullptr; }
  // The board's way: the catalogue's own message, in a warning box.
  void ReportDbError(int code) override {
    // Shows a kept message once and then forgets it, so a later call without a new failure stays
    // silent.
    if (code == 0 || failure_.empty()) return;
    platform::messageBox(failure_, platform::Buttons::Ok, platform::Icon::Warning);
    failure_.clear();
  }
  void SetTitleEditing(bool) override {}
  void ShowDocumentCount(int) override {}
  // The hit under the mouse (-1: none), for the dialog's status line.
  std::function<void(int index)> onShowItemInfo;
  void ShowItemInfo(int index) override {
    if (onShowItemInfo) onShowItemInfo(index);
  }

 private:
  // All three parts are needed: numbers are given per folder, and a stack and a document are
  // numbered separately, as the kind tells.
  static HitKey keyOf(const DisplayEntry& e) { return {e.flags, e.kind, e.number}; }
  // Every entry of the changed hit reads its title and dates again.
  void hitChanged(const HitKey& hit) {
    for (int index = 0; index < hits_.GetCount(); ++index) {
      DisplayEntry* e = hits_.MutableAt(index);
      // The same document can only be recognised by its full key, and the loop goes on after a
      // match so that a repeated entry is refreshed too.
      if (!e || !(keyOf(*e) == hit)) continue;
      StackInfo stack;
      ItemInfo item;
      if (e->isStack()) {
        // A record that cannot be read leaves the entry and its tile showing the old values.
        if (!db_.GetFolderStackInfo(hit.folderNo, hit.number, stack)) continue;
        e->title = stack.Title;
        e->officialDate = stack.OfficialDate;
        e->lastModifiedDate = stack.LastModifiedDate;
        e->lastAccessedDate = stack.LastAccessedDate;
      } else {
        if (!db_.GetFolderItemInfo(hit.folderNo, hit.number, item)) continue;
        // A document is titled by its file name, a stack by its plain title, the same choice
        // addHit makes when the entry is first built.
        e->title = FileNameOf(item);
        e->officialDate = item.OfficialDate;
        e->lastModifiedDate = item.LastModifiedDate;
        e->lastAccessedDate = item.LastAccessedDate;
      }
      if (onChanged) onChanged(index);
    }
  }

  // 0 for a call that went through; else 1, keeping what the catalogue said
  // of it for ReportDbError: the hit's folder's own message, or the
  // search's when that folder would not open.
  int outcome(const DisplayEntry* e, bool ok) {
    // An older message must not be shown for this call, so it goes first even when the call
    // succeeded.
    failure_.clear();
    if (ok) return 0;
    if (e) failure_ = edits_.LastFailure(e->flags);
    return 1;
  }

  // The list, the database and the open document belong to others and must outlive this source.
  CEntryHolder& hits_;
  SearchDatabase& db_;
  CFD3Doc* openDocument_;
  HitEdits edits_;
  // The last failure's text, waiting for ReportDbError; empty when there is nothing to tell.
  std::string failure_;
};

CSearchDlg::CSearchDlg(const Setup& setup, QWidget* parent)
    : QDialog(parent), setup_(setup), searchHitMax_(setup.searchHitMax) {
  setObjectName(QStringLiteral("dlgSearch"));
  setWindowTitle(QStringLiteral("検索"));
  // Only references are taken here. The database is still closed at this point and is opened later
  // by OpenSearchDatabase.
  source_ = std::make_unique<SearchHitSource>(hitList_, database_, setup_.document);
  // The modal runs are held in callables, so that another way of running a dialog can be put in
  // their place without changing the handlers.
  relatedRunner = [](RelatedWordsDlg& dialog) { return dialog.exec(); };
  printSetup = [this](QPrinter& printer) {
    QPrintDialog dialog(&printer, this);
    return dialog.exec() == QDialog::Accepted;
  };
  extensionRunner = [](ExtensionFilterDlg& dialog) { return dialog.exec(); };

  tabs_ = new QTabWidget(this);
  tabs_->addTab(buildWordPage(), QStringLiteral("文字列"));
  tabs_->addTab(buildFilePage(), QStringLiteral("ファイル"));
  tabs_->addTab(buildDatePage(), QStringLiteral("日付"));
  tabs_->adjustSize();
  // Taken once, after the three pages exist. The buttons, the board and the minimum size are all
  // placed from this height.
  pageHeight_ = tabs_->sizeHint().height();

  QFont small(QStringLiteral("ＭＳ Ｐゴシック"), 9);
  const auto button = [&](int id, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(controlName(id));
    b->setFont(small);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a text field
    // would then click one of them.
    b->setAutoDefault(false);
    return b;
  };
  searchButton_ = button(kSearchButton, "新規検索(&S)");
  endButton_ = button(kEndButton, "検索終了(&E)");
  clearButton_ = button(kClearButton, "新規クリア(&C)");
  connect(searchButton_, &QPushButton::clicked, this, &CSearchDlg::OnSearch);
  connect(endButton_, &QPushButton::clicked, this, [this] { SaveHistory(kEnded); });
  connect(clearButton_, &QPushButton::clicked, this, &CSearchDlg::OnNewSearch);

  hitMax_ = new QLineEdit(QString::number(searchHitMax_), this);
  hitMax_->setObjectName(controlName(kHitMaxEdit));
  hitMax_->setFont(small);
  hitMax_->setMaxLength(4);
  hitMax_->setValidator(new QIntValidator(0, 9999, hitMax_));
  previousHitMax_ = hitMax_->text();
  // textEdited fires for typing only, so the handler can put the old text back with setText
  // without calling itself.
  connect(hitMax_, &QLineEdit::textEdited, this, &CSearchDlg::onHitMaxEdited);

  pane_ = new ThumbnailPaneWnd(this, ThumbnailPaneWnd::kHitBoard);
  pane_->setObjectName(controlName(kHitPane));
  pane_->SetSource(source_.get());
  BoardSettings board;
  board.fontSize = setup_.fontSize;
  pane_->ApplySettings(board);
  connect(pane_, &ThumbnailPaneWnd::openRequested, this,
          [this](int tile) { ChooseHitAndClose(tile, kOpened); });
  // Hits of many folders look alike on the board: the tooltip and the
  // status line name the folder of the hit under the mouse.
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("searchStatus"));
  status_->setFont(small);
  source_->onShowItemInfo = [this](int index) { ShowHitFolder(index); };
  // The title and folder go on two lines. A hit whose folder is unknown gets no tooltip at all.
  pane_->tileToolTip = [this](int index) {
    const DisplayEntry* entry = hitList_.GetAt(index);
    const QString folder = HitFolderText(index);
    if (!entry || folder.isEmpty()) return QString();
    return QString::fromStdString(entry->title) + QLatin1Char('\n') + folder;
  };
  // These three keep the board in step with the list. The source changes hitList_ first and then
  // calls with the entry's index, so the pane finds the list already up to date.
  source_->onRemoved = [this](int index) { pane_->RemoveItemAt(index); };
  source_->onChanged = [this](int index) { pane_->RebuildTile(index); };
  source_->onAdded = [this](int index, const StackInfo* stack, const ItemInfo* item) {
    pane_->AddItem(index, stack, item);
  };
  connect(pane_, &ThumbnailPaneWnd::deleteRequested, this, &CSearchDlg::OnHitDelete);
  connect(pane_, &ThumbnailPaneWnd::hitChosen, this, [this](int tile, int result) { ChooseHitAndClose(tile, result); });
  connect(pane_, &ThumbnailPaneWnd::viewCommandRequested, this, [this](int command) {
    if (command == kPrintCommand) OnPrint();
    if (command == cmd::kProperties) OnHitProperties();
    // A menu entry's distance from the first application command is the index of the application,
    // so first + 2 starts the third one. OnLaunchApplication checks the index against the real
    // list, which may be shorter than the range.
    if (command >= cmd::kFirstApplicationMenuEntry && command < cmd::kFirstApplicationMenuEntry + kMaxRegisteredApplications)
      OnLaunchApplication(command - cmd::kFirstApplicationMenuEntry);
    if (command == ThumbnailPaneWnd::kStackRenameCommand) OnHitStackTitle();
    if (command == cmd::kReorderPages) OnHitReorderPages();
    if (command == cmd::kExport) OnHitExport();
    if (command == cmd::kOcr) OcrSelectedHits();
    if (command == cmd::kDuplicate) OnHitDuplicate(false);
    if (command == ThumbnailPaneWnd::kDuplicatePageCommand) OnHitDuplicate(true);
  });
  // Without this callback there are no outside drop targets, and the drop signal is left
  // unconnected.
  if (setup_.applicationButtonAt) {
    pane_->findOutsideTarget = setup_.applicationButtonAt;
    connect(pane_, &ThumbnailPaneWnd::applicationDropRequested, this, &CSearchDlg::OnLaunchApplication);
  }
  pane_->applicationNames = [this] {
    QStringList names;
    for (const AppRegistration& application : setup_.applications) names << application.menuText;
    return names;
  };
  // What the hit board offers beyond opening: printing, properties, stack
  // titles, page order, copies and export (each through the hit's own
  // folder), OCR of the hits' images and the registered applications.
  pane_->commandAvailable = [this](int command) {
    // Copying just the current page needs exactly one selected hit, the same condition
    // OnHitDuplicate tests before it acts.
    return command == kPrintCommand || command == cmd::kProperties || command == ThumbnailPaneWnd::kStackRenameCommand ||
           command == cmd::kReorderPages || command == cmd::kExport || command == cmd::kOcr ||
           command == cmd::kDuplicate ||
           (command == ThumbnailPaneWnd::kDuplicatePageCommand && pane_->SelectedCount() == 1) ||
           (command == cmd::kFirstApplicationMenuEntry && !setup_.applications.empty());
  };

  const int width = std::max(tabs_->sizeHint().width() + 14, 420);
  // layoutBelowPages keeps 59 pixels below the tabs for buttons and status, so the minimum leaves
  // the board 120 pixels and the first size 415 - 59 = 356.
  setMinimumSize(width, pageHeight_ + 59 + 120);
  resize(width, pageHeight_ + 415);
  layoutBelowPages();
  // Comes last because loading the conditions writes to controls on all three pages.
  ResetConditions();
}

CSearchDlg::~CSearchDlg() {
  // Covers a dialog destroyed without having been ended; SaveHistory clears the flag when it
  // closes the database itself.
  if (databaseOpen_) database_.Close();
}

// ---- pages ----------------------------------------------------------------

QWidget* CSearchDlg::buildWordPage() {
  // Made without a parent: addTab takes the page over, and the layouts give the page its controls.
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("dlg10310"));
  auto* grid = new QGridLayout(page);
  grid->addWidget(new QLabel(QStringLiteral("検索語")), 0, 0);
  words_ = new QComboBox;
  words_->setObjectName(controlName(0x2847));
  words_->setEditable(true);
  keepTypedText(words_);
  words_->setMinimumWidth(260);
  grid->addWidget(words_, 0, 1, 1, 3);
  matchMode_ = new QComboBox;
  matchMode_->setObjectName(controlName(0x2848));
  // The order is part of the data: the index is stored as matchMode and picks the mode in
  // runSearch.
  matchMode_->addItems({QStringLiteral("と完全に一致する"), QStringLiteral("で始まる"),
                        QStringLiteral("で終わる"), QStringLiteral("を含む")});
  grid->addWidget(matchMode_, 1, 1);
  exclude_ = new QCheckBox(QStringLiteral("を除く"));
  exclude_->setObjectName(controlName(0x2849));
  grid->addWidget(exclude_, 1, 2);
  related_ = new QPushButton(QStringLiteral("関連語の追加・削除"));
  related_->setObjectName(controlName(0x284a));
  related_->setAutoDefault(false);
  grid->addWidget(related_, 1, 3);
  auto* fieldRow = new QHBoxLayout;
  // The position in this list is the index in fields_ that LoadPages and StorePages use. Index 0,
  // the full text, also switches the comparison group on and off.
  const char* names[] = {"テキスト本文", "タイトル", "作成者", "キーワード", "コメント"};
  for (int i = 0; i < 5; ++i) {
    fields_[i] = new QCheckBox(QString::fromUtf8(names[i]));
    fields_[i]->setObjectName(controlName(0x284b + i));
    fieldRow->addWidget(fields_[i]);
  }
  grid->addLayout(fieldRow, 2, 0, 1, 4);
  auto* group = new QGroupBox(QStringLiteral("テキスト比較条件"));
  group->setObjectName(controlName(0x2854));
  textGroup_ = group;
  auto* g = new QHBoxLayout(group);
  caseSensitive_ = new QCheckBox(QStringLiteral("大文字と小文字を区別"));
  caseSensitive_->setObjectName(controlName(0x2850));
  widthSensitive_ = new QCheckBox(QStringLiteral("全角と半角を区別"));
  widthSensitive_->setObjectName(controlName(0x2851));
  auto* label = new QLabel(QStringLiteral("類似度"));
  label->setObjectName(controlName(0x2855));
  similarity_ = new QSpinBox;
  similarity_->setObjectName(controlName(0x2852));
  // Wider than the 50 to 100 that is allowed, so that a wrong number stays visible and the check
  // can refuse it with a message instead of the box changing it unseen.
  similarity_->setRange(0, 999);
  similarityBar_ = new QSlider(Qt::Horizontal);
  similarityBar_->setObjectName(controlName(0x2853));
  similarityBar_->setRange(50, 100);
  similarityBar_->setTickInterval(10);
  similarityBar_->setTickPosition(QSlider::TicksBelow);
  similarityBar_->setSingleStep(1);
  similarityBar_->setPageStep(10);
  auto* percent = new QLabel(QStringLiteral("％"));
  percent->setObjectName(controlName(0x2856));
  for (QWidget* w : std::initializer_list<QWidget*>{caseSensitive_, widthSensitive_, label, similarity_, percent,
                                                    similarityBar_})
    g->addWidget(w);
  grid->addWidget(group, 3, 0, 1, 4);
  connect(similarity_, &QSpinBox::valueChanged, this, [this](int v) {
    // Values outside the slider's range must not reach it. Typing 75 passes through 7, which the
    // slider would clamp to 50 and write back over the typing. Within the range the two settle at
    // once, because setting an equal value sends no signal.
    if (v >= 50 && v <= 100) similarityBar_->setValue(v);
  });
  connect(similarityBar_, &QSlider::valueChanged, this, [this](int v) { similarity_->setValue(v); });
  connect(fields_[0], &QCheckBox::toggled, this, [this] { updateEnabling(); });
  connect(words_, &QComboBox::editTextChanged, this, [this] { updateEnabling(); });
  connect(related_, &QPushButton::clicked, this, [this] {
    RelatedWordsDlg dialog(words_->currentText(), this);
    // Only an accepted dialog replaces the words; Cancel leaves the typed text alone.
    if (relatedRunner(dialog) == QDialog::Accepted) words_->setEditText(dialog.SearchWords());
  });
  // Enter in the words runs the search, as the search button does.
  connect(words_->lineEdit(), &QLineEdit::returnPressed, this,
          [this] { QTimer::singleShot(0, this, &CSearchDlg::OnSearch); });
  return page;
}

QWidget* CSearchDlg::buildFilePage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("dlg10330"));
  auto* grid = new QGridLayout(page);
  grid->addWidget(new QLabel(QStringLiteral("対象フォルダ")), 0, 0);
  folder_ = new QComboBox;
  folder_->setObjectName(controlName(0x285b));
  folder_->setEditable(true);
  keepTypedText(folder_);
  folder_->setMinimumWidth(240);
  grid->addWidget(folder_, 0, 1, 1, 2);
  auto* browse = new QPushButton(QStringLiteral("参照..."));
  browse->setObjectName(controlName(0x285c));
  browse->setAutoDefault(false);
  grid->addWidget(browse, 0, 3);
  auto* desktop = new QPushButton(QStringLiteral("デスクトップ"));
  desktop->setObjectName(controlName(0x285d));
  desktop->setAutoDefault(false);
  grid->addWidget(desktop, 0, 4);
  subfolders_ = new QCheckBox(QStringLiteral("サブフォルダも検索"));
  subfolders_->setObjectName(controlName(0x285e));
  grid->addWidget(subfolders_, 1, 1);
  useColor_ = new QCheckBox(QStringLiteral("対象フォルダの色を指定"));
  useColor_->setObjectName(controlName(0x438));
  grid->addWidget(useColor_, 1, 2);
  swatch_ = new QLabel;
  swatch_->setObjectName(controlName(0x43a));
  swatch_->setFixedSize(24, 16);
  // The label paints its palette's Window colour, and that is how the chosen folder colour is
  // shown.
  swatch_->setAutoFillBackground(true);
  grid->addWidget(swatch_, 1, 3);
  chooseColor_ = new QPushButton(QStringLiteral("色の選択"));
  chooseColor_->setObjectName(controlName(0x439));
  chooseColor_->setAutoDefault(false);
  grid->addWidget(chooseColor_, 1, 4);
  const char* kinds[] = {"登録ファイルすべて", "画像ファイルのみ", "画像ファイル以外", "指定ファイルのみ"};
  for (int i = 0; i < 4; ++i) {
    fileKind_[i] = new QRadioButton(QString::fromUtf8(kinds[i]));
    fileKind_[i]->setObjectName(controlName(0x285f + i));
    // Fills two rows of two: indices 0 and 1 go to row 2, and 2 and 3 to row 3. The index is the
    // stored fileKind, and 3 is the one that enables the extension box.
    grid->addWidget(fileKind_[i], 2 + i / 2, 1 + i % 2);
    connect(fileKind_[i], &QRadioButton::toggled, this, [this] { updateEnabling(); });
  }
  extensions_ = new QComboBox;
  extensions_->setObjectName(controlName(0x2863));
  extensions_->setEditable(true);
  keepTypedText(extensions_);
  grid->addWidget(extensions_, 4, 1, 1, 2);
  extensionButton_ = new QPushButton(QStringLiteral("参照 ..."));
  extensionButton_->setObjectName(controlName(0x2864));
  extensionButton_->setAutoDefault(false);
  grid->addWidget(extensionButton_, 4, 3);
  connect(useColor_, &QCheckBox::toggled, this, [this] { updateEnabling(); });
  connect(extensionButton_, &QPushButton::clicked, this, [this] {
    ExtensionFilterDlg dialog(this);
    dialog.SetResult(extensions_->currentText());
    if (extensionRunner(dialog) == QDialog::Accepted) extensions_->setEditText(dialog.Result());
  });
  connect(desktop, &QPushButton::clicked, this, [this] { folder_->setEditText(QString::fromUtf8(kDesktopName)); });
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString root = QString::fromStdString(setup_.desktopRoot);
    // Cancel gives an empty name and changes nothing. FolderTextFor turns a folder below the root
    // into its desktop path; for other folders it gives the desktop itself.
    const QString chosen = QFileDialog::getExistingDirectory(
        this, QStringLiteral("検索の対象となるフォルダを選択してください。"), root);
    if (!chosen.isEmpty())
      folder_->setEditText(QString::fromStdString(FolderTextFor(setup_.desktopRoot, text(chosen))));
  });
  connect(chooseColor_, &QPushButton::clicked, this, [this] {
    ColorChoiceDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    // Written straight into the conditions, since no control holds the index. StorePages therefore
    // leaves colorIndex alone.
    conditions_.colorIndex = dialog.chosenIndex();
    QPalette palette = swatch_->palette();
    palette.setColor(QPalette::Window, FolderColour(conditions_.colorIndex));
    swatch_->setPalette(palette);
  });
  return page;
}

QWidget* CSearchDlg::buildDatePage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("dlg10350"));
  auto* grid = new QGridLayout(page);
  const char* kinds[] = {"指定なし", "正式発行日", "最終更新日", "最終参照日"};
  for (int i = 0; i < 4; ++i) {
    dateKind_[i] = new QRadioButton(QString::fromUtf8(kinds[i]));
    dateKind_[i]->setObjectName(controlName(0x286f + i));
    grid->addWidget(dateKind_[i], 0, i);
    connect(dateKind_[i], &QRadioButton::toggled, this, [this] { updateEnabling(); });
  }
  grid->addWidget(new QLabel(QStringLiteral("対象期間")), 1, 0);
  period_ = new QComboBox;
  period_->setObjectName(controlName(0x2873));
  // The index is the period number GetDateRange expects, from 0 for the user's own dates to 6 for
  // one year.
  period_->addItems({QStringLiteral("ﾕｰｻﾞｰ指定"), QStringLiteral("過去３日"), QStringLiteral("過去１週間"),
                     QStringLiteral("過去１ヶ月"), QStringLiteral("過去３ヶ月"), QStringLiteral("過去６ヶ月"),
                     QStringLiteral("過去１年")});
  grid->addWidget(period_, 1, 1);
  // Radio buttons exclude each other within one parent. Without a widget of their own, choosing
  // one of these two would clear the date kind buttons above.
  auto* withinGroup = new QWidget;
  auto* wl = new QHBoxLayout(withinGroup);
  wl->setContentsMargins(0, 0, 0, 0);
  within_ = new QRadioButton(QStringLiteral("以内"));
  within_->setObjectName(controlName(0x406));
  before_ = new QRadioButton(QStringLiteral("以前"));
  before_->setObjectName(controlName(0x407));
  wl->addWidget(within_);
  wl->addWidget(before_);
  grid->addWidget(withinGroup, 1, 2, 1, 2);
  const char* units[] = {"年", "月", "日"};
  for (int row = 0; row < 2; ++row) {
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(row == 0 ? QStringLiteral("開始") : QStringLiteral("終了")));
    for (int k = 0; k < 3; ++k) {
      auto* edit = new QLineEdit;
      edit->setObjectName(controlName(0x2874 + row * 3 + k));
      edit->setMaxLength(k == 0 ? 4 : 2);
      edit->setValidator(new QIntValidator(0, 9999, edit));
      edit->setFixedWidth(k == 0 ? 48 : 32);
      // Indices 0 to 2 are the start's year, month and day, and 3 to 5 the end's. fillDates,
      // LoadPages and StorePages use the same order.
      dateFields_[row * 3 + k] = edit;
      line->addWidget(edit);
      line->addWidget(new QLabel(QString::fromUtf8(units[k])));
      // A date typed by hand is the user's own range.
      connect(edit, &QLineEdit::textChanged, this, [this] {
        // Texts set by the program must not count as typing, or filling in a relative period would
        // switch the period back to the user's own dates.
        if (filling_) return;
        period_->setCurrentIndex(0);
        updateEnabling();
      });
    }
    line->addStretch();
    grid->addLayout(line, 2 + row, 0, 1, 4);
  }
  // activated and clicked come from the user only, so LoadPages can set these controls without the
  // stored dates being computed again.
  connect(period_, &QComboBox::activated, this, [this] { fillDates(); });
  connect(within_, &QRadioButton::clicked, this, [this] { fillDates(); });
  connect(before_, &QRadioButton::clicked, this, [this] { fillDates(); });
  return page;
}

void CSearchDlg::fillDates() {
  // On 10 March 2024, one week within gives 3 March to 10 March. One week before leaves the start
  // blank and ends on 3 March.
  const DateRange r = GetDateRange(period_->currentIndex(), before_->isChecked(), platform::todayYmd());
  const int values[] = {r.startYear, r.startMonth, r.startDay, r.endYear, r.endMonth, r.endDay};
  filling_ = true;
  for (int i = 0; i < 6; ++i)
    dateFields_[i]->setText(before_->isChecked() && i < 3 ? QString() : QString::number(values[i]));
  filling_ = false;
  updateEnabling();
}

void CSearchDlg::updateEnabling() {
  related_->setEnabled(!words_->currentText().isEmpty());
  textGroup_->setEnabled(fields_[0]->isChecked());
  chooseColor_->setEnabled(useColor_->isChecked());
  swatch_->setEnabled(useColor_->isChecked());
  const bool listed = fileKind_[3]->isChecked();
  extensions_->setEnabled(listed);
  extensionButton_->setEnabled(listed);
  const bool dated = !dateKind_[0]->isChecked();
  period_->setEnabled(dated);
  for (QLineEdit* e : dateFields_) e->setEnabled(dated);
  // Within and before mean something only for a relative period; with the user's own dates both
  // are disabled.
  within_->setEnabled(dated && period_->currentIndex() != 0);
  before_->setEnabled(dated && period_->currentIndex() != 0);
}

void CSearchDlg::LoadPages() {
  SearchConditions& c = conditions_;
  words_->setEditText(QString::fromStdString(c.words));
  matchMode_->setCurrentIndex(c.matchMode);
  exclude_->setChecked(c.exclude);
  const bool fields[] = {c.fullText, c.title, c.creator, c.keyword, c.comment};
  for (int i = 0; i < 5; ++i) fields_[i]->setChecked(fields[i]);
  caseSensitive_->setChecked(c.caseSensitive);
  widthSensitive_->setChecked(c.widthSensitive);
  similarity_->setValue(c.similarity);
  folder_->setEditText(QString::fromStdString(c.folder));
  subfolders_->setChecked(c.subfolders);
  useColor_->setChecked(c.useColor);
  // The index is clamped because it selects an element of a four-button array.
  fileKind_[std::clamp(c.fileKind, 0, 3)]->setChecked(true);
  extensions_->setEditText(QString::fromStdString(c.extensions));
  dateKind_[std::clamp(c.dateKind, 0, 3)]->setChecked(true);
  period_->setCurrentIndex(c.period);
  (c.before ? before_ : within_)->setChecked(true);
  const std::string* dates[] = {&c.startYear, &c.startMonth, &c.startDay, &c.endYear, &c.endMonth, &c.endDay};
  // The period was set just above, and each setText without this flag would put it back to 0.
  filling_ = true;
  for (int i = 0; i < 6; ++i) dateFields_[i]->setText(QString::fromStdString(*dates[i]));
  filling_ = false;
  QPalette palette = swatch_->palette();
  palette.setColor(QPalette::Window, FolderColour(c.colorIndex));
  swatch_->setPalette(palette);
  // The signals sent while loading may have run this with only part of the pages filled; this last
  // call settles the enabled states.
  updateEnabling();
}

// The reverse of LoadPages. It has to run before the conditions are checked, because the check and
// the search read conditions_ and not the controls.
void CSearchDlg::StorePages() {
  SearchConditions& c = conditions_;
  c.words = text(words_->currentText());
  c.matchMode = matchMode_->currentIndex();
  c.exclude = exclude_->isChecked();
  bool* fields[] = {&c.fullText, &c.title, &c.creator, &c.keyword, &c.comment};
  for (int i = 0; i < 5; ++i) *fields[i] = fields_[i]->isChecked();
  c.caseSensitive = caseSensitive_->isChecked();
  c.widthSensitive = widthSensitive_->isChecked();
  c.similarity = similarity_->value();
  c.folder = text(folder_->currentText());
  c.subfolders = subfolders_->isChecked();
  c.useColor = useColor_->isChecked();
  for (int i = 0; i < 4; ++i)
    if (fileKind_[i]->isChecked()) c.fileKind = i;
  c.extensions = text(extensions_->currentText());
  for (int i = 0; i < 4; ++i)
    if (dateKind_[i]->isChecked()) c.dateKind = i;
  c.period = period_->currentIndex();
  c.before = before_->isChecked() ? 1 : 0;
  std::string* dates[] = {&c.startYear, &c.startMonth, &c.startDay, &c.endYear, &c.endMonth, &c.endDay};
  for (int i = 0; i < 6; ++i) *dates[i] = text(dateFields_[i]->text());
}

// ---- opening --------------------------------------------------------------

bool CSearchDlg::OpenSearchDatabase() {
  // The hit tables live in the desktop root's infos.mdb (the program
  // folder's, when the root cannot keep one).
  databaseOpen_ = database_.OpenWorkCatalogue(setup_.desktopRoot);
  // The dialog can still be shown without a database: redisplay, clearing and closing each test
  // databaseOpen_ first.
  if (!databaseOpen_) return false;
  LendOpenFolder(database_, setup_.document);
  return true;
}

void CSearchDlg::ResetConditions() {
  ResetSearchConditions(conditions_, FolderTextFor(setup_.desktopRoot, setup_.currentFolder), setup_.tidyUp,
                        setup_.tidyDateType, setup_.tidyDateRange, platform::todayYmd());
  LoadPages();
}

int CSearchDlg::CheckConditions(std::string& message) {
  // Reads and changes conditions_ only. StorePages must have run before, or the reload below would
  // replace the user's typing with the former values.
  const int page = CheckSearchConditions(conditions_, setup_.desktopRoot, platform::todayYmd(), message);
  // The completed dates are shown as they will be searched.
  LoadPages();
  return page;
}

void CSearchDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  static bool placing = false;
  // The property limits the setup to this dialog's first show, and the static flag stops it from
  // being entered again while it is still running.
  if (placing || property("placed").toBool()) return;
  placing = true;
  setProperty("placed", true);
  loadHistory(words_, "SearchWordHistory%1");
  loadHistory(folder_, "SearchFolderHistory%1");
  loadHistory(extensions_, "SearchExtentHistory%1");
  // Adding items to an empty box selects the first one, so the histories have overwritten the
  // texts; this puts the conditions back.
  LoadPages();
  placeWindow();
  placing = false;
  if (setup_.tidyUp) {
    setWindowTitle(QStringLiteral("文書整理"));
    // Deferred to the event loop, so that the dialog has finished showing before the search starts
    // and opens its progress window.
    QTimer::singleShot(0, this, &CSearchDlg::OnSearch);
  } else {
    // SaveHistory closes the database without clearing its hit tables, so the hits of an earlier
    // session can be listed again here.
    RedisplayHits();
  }
}

void CSearchDlg::placeWindow() {
  auto profile = OpenAppProfile();
  int left = profile->value(BrowserKey(QStringLiteral("SearchDlgLeft")), 0).toInt();
  int top = profile->value(BrowserKey(QStringLiteral("SearchDlgTop")), 0).toInt();
  int width = profile->value(BrowserKey(QStringLiteral("SearchDlgWidth")), 0).toInt();
  int height = profile->value(BrowserKey(QStringLiteral("SearchDlgHeight")), 0).toInt();
  // A 0 stands for a value not stored yet and falls back to the window's present one.
  if (left == 0) left = x();
  if (top == 0) top = y();
  if (width == 0) width = this->width();
  if (height == 0) height = this->height();
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (width > area.width()) {
    width = area.width();
    left = 0;
  }
  if (height > area.height()) {
    height = area.height();
    top = 0;
  }
  // The size was cut to the screen above, so moving the window back cannot make the position
  // negative. On a screen 1920 wide, left 1700 with width 600 becomes 1320.
  if (left + width > area.width()) left = area.width() - width;
  if (top + height > area.height()) top = area.height() - height;
  setGeometry(left, top, std::max(width, minimumWidth()), std::max(height, minimumHeight()));
}

void CSearchDlg::loadHistory(QComboBox* box, const char* format) {
  auto profile = OpenAppProfile();
  box->clear();
  // The keys are numbered 0 to 9 and hold the newest text first. Blank ones are skipped, and a box
  // left without entries gets one empty item, which pushHistory later drops.
  for (int i = 0; i < kHistoryMax; ++i) {
    const QString value = profile->value(BrowserKey(QString::fromUtf8(format).arg(i))).toString();
    if (!value.isEmpty()) box->addItem(value);
  }
  if (box->count() == 0) box->addItem(QString());
}

void CSearchDlg::saveHistory(QComboBox* box, const char* format) {
  auto profile = OpenAppProfile();
  // All ten keys are written, blank past the end of the list, so that older entries do not come
  // back at the next load.
  for (int i = 0; i < kHistoryMax; ++i)
    profile->setValue(BrowserKey(QString::fromUtf8(format).arg(i)), i < box->count() ? box->itemText(i) : QString());
}

void CSearchDlg::pushHistory(QComboBox* box) {
  // Read before the box is cleared, which would lose it. Typing a over the list b, a gives a, b.
  const QString current = box->currentText();
  if (current.isEmpty()) return;
  std::vector<std::string> list;
  for (int i = 0; i < box->count(); ++i)
    if (!box->itemText(i).isEmpty()) list.push_back(text(box->itemText(i)));
  PushHistory(list, text(current));
  box->clear();
  for (const std::string& entry : list) box->addItem(QString::fromStdString(entry));
  box->setCurrentIndex(0);
  box->setEditText(current);
}

// ---- hits -----------------------------------------------------------------

void CSearchDlg::addHit(const SearchHit& hit) {
  auto entry = std::make_unique<DisplayEntry>();
  entry->kind = hit.IsStack ? 1 : 0;
  entry->number = hit.IsStack ? hit.Stack.StackNo : hit.Item.ItemNo;
  int w = hit.ThumbSizeX, h = hit.ThumbSizeY;
  // A document without a thumbnail gets a cell of 32 by 32. The smallest cell size then applies to
  // both sides, for stacks as well.
  if (!hit.IsStack && hit.Thumb.ThumbData.empty()) w = h = 32;
  entry->cellWidth = std::max(w, DisplayEntry::kMinCell);
  entry->cellHeight = std::max(h, DisplayEntry::kMinCell);
  entry->flags = hit.FolderNo;
  if (hit.IsStack) {
    entry->title = hit.Stack.Title;
    entry->officialDate = hit.Stack.OfficialDate;
    entry->lastModifiedDate = hit.Stack.LastModifiedDate;
    entry->lastAccessedDate = hit.Stack.LastAccessedDate;
  } else {
    entry->title = FileNameOf(hit.Item);
    entry->officialDate = hit.Item.OfficialDate;
    entry->lastModifiedDate = hit.Item.LastModifiedDate;
    entry->lastAccessedDate = hit.Item.LastAccessedDate;
  }
  // The entry goes into the list first, since the new tile refers to it by the index returned
  // here.
  const int index = hitList_.Add(std::move(entry));
  pane_->AddItem(index, hit.IsStack ? &hit.Stack : nullptr, &hit.Item);
}

void CSearchDlg::RedisplayHits() {
  std::unique_ptr<QLabel> wait;
  if (searchHitMax_ > 99) {
    wait = std::make_unique<QLabel>(QStringLiteral("検索結果の再表示処理中..."), this, Qt::Tool);
    wait->setWindowTitle(QStringLiteral("検索"));
    wait->show();
  }
  // Drawing stays off while tiles are added and must be turned on again below before the board is
  // arranged.
  pane_->SetRedraw(false);
  int shown = 0;
  bool more = false;
  if (databaseOpen_ && database_.GetFirstHit()) {
    SearchHit hit;
    int atEnd = 0;
    while (database_.GetNextHit(hit, atEnd) && atEnd == 0) {
      // One hit beyond the limit is read but not shown: with a limit of 50, reading a 51st proves
      // there are more, and the count shown is then no longer the total.
      if (shown >= searchHitMax_) {
        more = true;
        break;
      }
      addHit(hit);
      ++shown;
    }
    // Ends the reading that GetFirstHit began, also after the loop broke off early.
    database_.PostHit();
  }
  if (!more) {
    hitCount_ = shown;
  } else if (!database_.UnopenedFolders().empty()) {
    // The stored total still holds the hits of a folder that is gone from
    // the result; how many they were is not known here.
    hitCount_ = -1;
  } else {
    // The total comes from the last time the dialog ended. A stored total below the number just
    // shown cannot be right, so the count becomes unknown: 80 stored with 100 shown gives -1.
    const int stored = OpenAppProfile()->value(BrowserKey(QStringLiteral("SearchDlgCount")), -1).toInt();
    hitCount_ = stored < shown ? -1 : stored;
  }
  // With hits on the board the next search narrows them; with none it starts afresh.
  newSearch_ = shown == 0;
  searchButton_->setText(newSearch_ ? QStringLiteral("新規検索(&S)") : QStringLiteral("絞り込み検索(&S)"));
  searchButton_->setEnabled(true);
  pane_->SetRedraw(true);
  pane_->ArrangeItems(ThumbnailPaneWnd::kSortNone, 1, 0);
  showCount();
  if (databaseOpen_) tellSkippedFolders({}, database_.UnopenedFolders());
}

void CSearchDlg::onHitMaxEdited(const QString& value) {
  if (!value.isEmpty() && value.toInt() > kHitMaxLimit) {
    // The refused character is already in the text and the caret behind it; one step back puts the
    // caret where it was before the key.
    const int caret = hitMax_->cursorPosition();
    hitMax_->setText(previousHitMax_);
    hitMax_->setCursorPosition(std::max(0, caret - 1));
    QApplication::beep();
    return;
  }
  previousHitMax_ = value;
}

void CSearchDlg::OnSearch() {
  // The progress dialog handles events while the search runs, so Enter or the button could
  // otherwise start a second search inside the first.
  if (searchWork_) return;
  if (hitMax_->text().isEmpty()) {
    tellSearch("最大表示数が未入力です。", "検索");
    return;
  }
  searchHitMax_ = hitMax_->text().toInt();
  StorePages();
  std::string message;
  const int page = CheckConditions(message);
  if (page >= 0) {
    tellSearch(message, platform::kDefaultCaption);
    // The check's result is the tab index of the page with the fault, and -1 means there was none.
    tabs_->setCurrentIndex(page);
    return;
  }
  // Only conditions the checks let through are offered again: the boxes
  // keep a refused text as typed, for the user to mend.
  pushHistory(words_);
  pushHistory(folder_);
  pushHistory(extensions_);
  runSearch();
}

bool CSearchDlg::runSearch() {
  const SearchConditions& c = conditions_;
  // Words.
  const unsigned mask = c.FieldMask();
  std::vector<std::string> words;
  if (mask != 0) {
    int count = 0;
    if (ParseTokenList(WordListText(c.words), count, &words, 30, 129, 64, tokenlist::kNoSpaces) != 0 ||
        count == 0) {
      tellSearch("検索文字が不正です。\n処理を中断します。", "Code 001");
      return false;
    }
    words.resize(count);
  }
  // The tables translate the controls' indices into the database's own constants, so their order
  // must follow the order of the items on the pages.
  static constexpr int kModes[] = {searchmode::kExact, searchmode::kPrefix, searchmode::kSuffix,
                                   searchmode::kContains};
  static constexpr int kDateKinds[] = {searchdate::kNone, searchdate::kOfficial, searchdate::kLastModified,
                                       searchdate::kLastAccessed};
  static constexpr int kFileKinds[] = {searchfile::kAny, searchfile::kImages, searchfile::kNotImages,
                                       searchfile::kExtensions};
  // The dates are read from the fields that the check completed; a blank side becomes the far past
  // or the far future.
  database_.SetDateFilter(kDateKinds[std::clamp(c.dateKind, 0, 3)], c.DatePeriodStart(), c.DatePeriodEnd());
  // The flags are turned round: the boxes ask to keep a difference, while the parameter is 1 when
  // that box is not ticked.
  database_.SetFulltextParameter(c.widthSensitive ? 0 : 1, c.caseSensitive ? 0 : 1, c.similarity);
  if (!database_.SetWordFilter(mask, words, kModes[std::clamp(c.matchMode, 0, 3)], c.exclude)) {
    tellSearch("検索文字が不正です。\n処理を中断します。", "Code 001");
    return false;
  }
  std::vector<std::string> extensions;
  if (c.fileKind == 3) {
    std::string message;
    if (NormalizeExtensions(c.extensions, extensions, message) != 0) {
      tellSearch("対象拡張子が不正です。\n処理を中断します。", "Code 002");
      return false;
    }
  }
  database_.SetFileFilter(kFileKinds[std::clamp(c.fileKind, 0, 3)], extensions);
  if (!ResolveTargetFolder(c.folder, setup_.desktopRoot, targetPath_)) {
    tellSearch("検索対象フォルダが不正です。\n処理を中断します。", "Code 003");
    return false;
  }
  // A colour of -1 means the folders are not limited by colour.
  GlobalSearchFolders().SetRange(setup_.tidyUp ? 1 : 0, c.useColor ? c.colorIndex : -1);

  // The frame is reached through the window that owns the dialog.
  searchWork_.emplace(this);
  // Declared before the progress dialog, so the hold ends after that dialog is gone, and it ends
  // however the function is left.
  const auto release = qScopeGuard([this] { searchWork_.reset(); });
  QApplication::setOverrideCursor(Qt::WaitCursor);
  SearchProgressDlg progress;
  progress.Create(this);
  progress.SetFound(0);
  ProgressForSearch reporter(progress);
  pane_->SetRedraw(false);
  // The tiles go before the entries they stand for, so the board never refers to a deleted one.
  pane_->RemoveAllItems();
  hitList_.DeleteAll();
  // Kept aside because newSearch_ is reset before the tidy-up test at the end needs it.
  const bool wasNew = newSearch_;
  bool ok = false;
  // The call has to last until the job is done: the lambda writes to ok and uses other locals by
  // reference, and ok is read right after.
  RunJobOffGuiThread(reporter, [&](JobDelegate& job) {
    database_.SetProgress(&job);
    // A narrowing search looks only among the hits already held, so the hit tables must not be
    // cleared between the two searches.
    ok = newSearch_ ? database_.Search(targetPath_, c.subfolders) : database_.NarrowSearch(targetPath_, c.subfolders);
    database_.SetProgress(nullptr);
  });
  // The hits are read on the GUI thread, so the reporter now serves the database directly; it is
  // taken away again before the progress dialog closes.
  database_.SetProgress(&reporter);
  progress.SetFolder(QStringLiteral("表示中..."));
  if (ok && database_.GetFirstHit()) {
    SearchHit hit;
    int atEnd = 0;
    const int total = database_.GetHitCount();
    int shown = 0;
    // The limit is tested first, so no hit is read that will not be shown. A cancel here only
    // stops the listing; the hits stay in the database and in its count.
    while (shown < searchHitMax_ && !progress.PumpAndCheckCancel() && database_.GetNextHit(hit, atEnd) &&
           atEnd == 0) {
      addHit(hit);
      progress.SetProgress(++shown, total);
    }
    database_.PostHit();
  }
  database_.SetProgress(nullptr);
  // Counts the hits found and not the tiles: 250 hits under a limit of 100 give 100 tiles and the
  // number 250. A failed search has no known count, which is -1.
  hitCount_ = ok ? std::max(-1, database_.GetHitCount()) : -1;
  progress.Close();
  QApplication::restoreOverrideCursor();
  activateWindow();
  searchButton_->setText(QStringLiteral("絞り込み検索(&S)"));
  // A result of 0 leaves nothing to narrow, so the button stays off until the user clears the
  // result. An unknown count leaves it on.
  searchButton_->setEnabled(hitCount_ != 0);
  pane_->SetRedraw(true);
  pane_->ArrangeItems(ThumbnailPaneWnd::kSortNone, 1, 0);
  showCount();
  if (!ok) tellSearch(database_.LastError(), "検索");
  else tellSkippedFolders(database_.SkippedFolders(), database_.UnopenedFolders());
  newSearch_ = false;
  // Only the first tidy-up search closes the dialog when it finds nothing; narrowing down to 0
  // hits does not. The closing waits for the event loop, so that this function has returned and
  // its hold is released.
  if (setup_.tidyUp && wasNew && hitCount_ == 0) {
    tellSearch("整理対象の文書はありませんでした。", "文書整理");
    QTimer::singleShot(0, this, [this] { SaveHistory(kEnded); });
  }
  return ok;
}

// A folder that could not be read is never left out silently: the user
// learns how many and which (the first ten of each kind): those the search
// could not read, and those whose hits could not be shown because their
// catalogue would not open for the board.
void CSearchDlg::tellSkippedFolders(const std::vector<std::string>& unsearched,
                                    const std::vector<std::string>& unshown) {
  std::string message;
  AppendFolderList(message, unsearched, "個のフォルダは読み込めなかったため検索していません。");
  AppendFolderList(message, unshown, "個のフォルダは開けなかったため、その検索結果を表示していません。");
  if (!message.empty()) tellSearch(message, "検索");
}

void CSearchDlg::OnNewSearch() {
  pane_->SetRedraw(false);
  pane_->RemoveAllItems();
  pane_->SetRedraw(true);
  hitList_.DeleteAll();
  // Clears the stored hits too, or the next narrowing search and the next opening would find them
  // again. The conditions on the pages are kept.
  if (databaseOpen_) database_.ClearWorkTables();
  newSearch_ = true;
  searchButton_->setText(QStringLiteral("新規検索(&S)"));
  searchButton_->setEnabled(true);
  hitCount_ = 0;
  setWindowTitle(QStringLiteral("検索"));
  pane_->UpdateScrollExtent(1, 0);
  showCount();
}

void CSearchDlg::ChooseHitAndClose(int hitIndex, int result) {
  // The choice has to be complete before SaveHistory, which closes the database and empties the
  // list the entry comes from.
  const DisplayEntry* entry = hitList_.GetAt(hitIndex);
  if (!entry) return;
  chosen_ = ChosenHit();
  database_.GetFolderPath(entry->flags, chosen_.folder);
  chosen_.kind = entry->kind;
  if (entry->isStack()) {
    StackInfo stack;
    // Read again from the folder rather than taken from the entry; a record that can no longer be
    // read gives number 0.
    chosen_.number = database_.GetFolderStackInfo(entry->flags, entry->number, stack) ? stack.StackNo : 0;
  } else {
    ItemInfo item;
    chosen_.number = database_.GetFolderItemInfo(entry->flags, entry->number, item) ? item.ItemNo : 0;
  }
  SaveHistory(result);
}

void CSearchDlg::SaveHistory(int result) {
  // Several closing paths lead here, and only the first call counts. A later one from reject or
  // the close event neither stores again nor replaces the result.
  if (ended_) return;
  ended_ = true;
  result_ = result;
  if (databaseOpen_) {
    database_.Close();
    databaseOpen_ = false;
  }
  pane_->SetRedraw(false);
  pane_->RemoveAllItems();
  hitList_.DeleteAll();
  saveHistory(words_, "SearchWordHistory%1");
  saveHistory(folder_, "SearchFolderHistory%1");
  saveHistory(extensions_, "SearchExtentHistory%1");
  // An emptied field keeps the former limit instead of storing 0.
  if (!hitMax_->text().isEmpty()) searchHitMax_ = hitMax_->text().toInt();
  auto profile = OpenAppProfile();
  profile->setValue(BrowserKey(QStringLiteral("SearchDlgLeft")), x());
  profile->setValue(BrowserKey(QStringLiteral("SearchDlgTop")), y());
  profile->setValue(BrowserKey(QStringLiteral("SearchDlgWidth")), width());
  profile->setValue(BrowserKey(QStringLiteral("SearchDlgHeight")), height());
  // Read back by RedisplayHits as the total when the hits outnumber the limit.
  profile->setValue(BrowserKey(QStringLiteral("SearchDlgCount")), hitCount_);
  done(result);
}

void CSearchDlg::closeEvent(QCloseEvent* event) {
  SaveHistory(kEnded);
  // The event is accepted here without the base class, whose handler would go through reject; the
  // dialog has already been ended above.
  event->accept();
}

// Escape comes through here, so it also stores the state and ends with kEnded.
void CSearchDlg::reject() { SaveHistory(kEnded); }

void CSearchDlg::OnLaunchApplication(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= setup_.applications.size()) return;
  LaunchServices services;
  services.printImages = setup_.print.printImages;
  services.printOthers = setup_.print.printListed;
  // The print and OCR codes reach the hit board's own commands.
  services.print = [this] { OnPrint(); };
  services.ocrSelection = [this] { OcrSelectedHits(); };
  EntryCommands(*source_).Launch(setup_.applications[static_cast<std::size_t>(index)], pane_->SelectedEntryIndices(),
                                 lender(), services, setup_.ocr, this);
}

void CSearchDlg::OcrSelectedHits() {
  // The hits that got a text are built again from the hits' announcement.
  EntryCommands(*source_).Ocr(pane_->SelectedEntryIndices(), lender(), setup_.ocr, this);
}

CFD3Doc& CSearchDlg::lender() {
  // Without a document of the browser, one is created at the first need and kept for later
  // commands. The reference stays good as long as the dialog lives.
  if (!setup_.document && !ownDocument_) ownDocument_ = std::make_unique<CFD3Doc>();
  return setup_.document ? *setup_.document : *ownDocument_;
}

void CSearchDlg::OnHitProperties() {
  const std::vector<int> selected = pane_->SelectedEntryIndices();
  // Properties are shown for exactly one hit; with none or several selected the command does
  // nothing.
  if (selected.size() != 1) return;
  const DisplayEntry* entry = hitList_.GetAt(selected.front());
  // Its stores announce the hit: opening the dialog dates it whatever the
  // user does.
  std::optional<PropertyEdit> edit = entry ? source_->Properties(selected.front()) : std::nullopt;
  if (!edit) return;
  // Created at the first use and kept, so opening properties again uses the same control.
  if (!imagingControl_) imagingControl_ = std::make_unique<CImageCtrl>();
  ShowProperties(*edit, *entry, [this]() -> ImageEngine* { return &imagingControl_->engine(); }, this);
}

void CSearchDlg::OnHitStackTitle() {
  const std::vector<int> selected = pane_->SelectedEntryIndices();
  if (selected.size() != 1) return;
  const DisplayEntry* entry = hitList_.GetAt(selected.front());
  if (!entry || !entry->isStack()) return;
  // The store announces the hit (and the open folder's entry that shows it).
  std::optional<StackTitleEdit> edit = source_->StackTitles(selected.front());
  if (!edit) return;
  TitleChangeDlg dialog(std::move(*edit), this);
  // titleRunner, when set, takes the place of the modal run.
  titleRunner ? titleRunner(dialog) : dialog.exec();
}

void CSearchDlg::OnHitReorderPages() {
  const std::vector<int> selected = pane_->SelectedEntryIndices();
  if (selected.size() != 1) return;
  const DisplayEntry* entry = hitList_.GetAt(selected.front());
  if (!entry || !entry->isStack()) return;
  const BoardOperations::ReorderDialog dialog =
      reorderRunner ? reorderRunner : [this](const std::vector<ItemInfo>& pages) -> std::optional<std::vector<int>> {
    PageReorderDlg reorder(pages, setup_.showExtension, this);
    if (reorder.exec() != QDialog::Accepted) return std::nullopt;
    return reorder.ResultOrder();
  };
  // A new order is announced for the hit (and the open folder's entry).
  BoardOperations::ShowFailures(source_->ReorderPages(selected.front(), dialog).failures);
}

void CSearchDlg::OnHitDelete(bool forGood) {
  EntryCommands commands(*source_);
  const std::optional<std::vector<int>> chosen = commands.ConfirmDelete(pane_->SelectedEntryIndices(), forGood);
  if (!chosen) return;
  // Taken before deleting, because the source removes tiles one by one as the records go and the
  // count is corrected by the difference.
  const int tilesBefore = pane_->tileCount();
  pane_->SetRedraw(false);
  const CommandResult result = commands.DeleteEntries(*chosen, !forGood);
  pane_->SetRedraw(true);
  pane_->ArrangeItems(ThumbnailPaneWnd::kVisualOrder, 0, 1);
  // Counts what really left the board: if 1 of 5 deletions fails, the tiles fall by 4 and a count
  // of 120 becomes 116.
  followTileCount(tilesBefore);
  if (!result.message.empty())
    platform::messageBox(result.message, platform::Buttons::Ok, platform::Icon::Warning,
                         EntryCommands::kDeleteCaption);
}

void CSearchDlg::OnHitDuplicate(bool currentPageOnly) {
  const std::vector<int> selected = pane_->SelectedEntryIndices();
  // The request is checked here as well as in the menu's availability test, since the command
  // arrives by signal.
  if (selected.empty() || (currentPageOnly && selected.size() != 1)) return;
  EntryCommands::DuplicateRequest request;
  // Copies land beside their source in the hit's own folder.
  request.placement = EntryCommands::kCopyOffset;
  request.currentPageOnly = currentPageOnly;
  request.folderMax = setup_.folderMax;
  const int tilesBefore = pane_->tileCount();
  const CommandResult result = EntryCommands(*source_).Duplicate(selected, request);
  // The copies join the board behind the hits, and count as hits.
  if (pane_->tileCount() != tilesBefore) {
    pane_->ArrangeItems(ThumbnailPaneWnd::kSortNone, 1, 0);
    // Each copy added a tile through onAdded, so the hit count rises by the number of copies that
    // were made.
    followTileCount(tilesBefore);
  }
  EntryCommands::ShowResult(result, platform::kDefaultCaption);
}

void CSearchDlg::OnHitExport() {
  EntryCommands::ShowResult(EntryCommands(*source_).Export(pane_->SelectedEntryIndices(), lender(), this),
                            platform::kDefaultCaption);
}

// ---- printing -------------------------------------------------------------

bool CSearchDlg::IsHitPrintable(int hitIndex, bool images, bool listed) {
  const DisplayEntry* entry = hitList_.GetAt(hitIndex);
  if (!entry) return false;
  // A copy of the print settings: the two switches are replaced for this question, while the
  // extension patterns stay as set.
  PagePrintSettings settings = setup_.print;
  settings.printImages = images;
  settings.printListed = listed;
  const auto printable = [&](const ItemInfo& item) {
    return IsPagePrintable(item.IsImage(), item.Ext, settings);
  };
  if (!entry->isStack()) {
    ItemInfo item;
    return database_.GetFolderItemInfo(entry->flags, entry->number, item) && printable(item);
  }
  StackInfo stack;
  if (!database_.GetFolderStackInfo(entry->flags, entry->number, stack)) return false;
  for (int page = 1; page <= stack.PageCount; ++page) {
    ItemInfo item;
    // One printable page is enough for a stack, and a page that cannot be read is passed over.
    if (database_.FolderStack2Item(entry->flags, entry->number, page, item) && printable(item)) return true;
  }
  return false;
}

bool CSearchDlg::HasPrintableSelection(bool images, bool listed) {
  for (int index : pane_->SelectedEntryIndices())
    if (IsHitPrintable(index, images, listed)) return true;
  return false;
}

std::vector<PrintListEntry> CSearchDlg::CollectPrintPages() {
  std::vector<PrintListEntry> pages;
  // Collects every readable page of the selection, including those that will not print; the walk
  // in PrintPageRange sorts them out. The dialog's page numbers therefore count all of them: a
  // document followed by a stack of 3 gives pages 1 and 2 to 4.
  for (int index : pane_->SelectedEntryIndices()) {
    const DisplayEntry* entry = hitList_.GetAt(index);
    std::string folder;
    if (!entry || !database_.GetFolderPath(entry->flags, folder)) continue;
    const auto add = [&](const ItemInfo& item) {
      pages.push_back({folder + "/" + FileNameOf(item), item.IsImage()});
    };
    if (!entry->isStack()) {
      ItemInfo item;
      if (database_.GetFolderItemInfo(entry->flags, entry->number, item)) add(item);
      continue;
    }
    StackInfo stack;
    if (!database_.GetFolderStackInfo(entry->flags, entry->number, stack)) continue;
    for (int page = 1; page <= stack.PageCount; ++page) {
      ItemInfo item;
      if (database_.FolderStack2Item(entry->flags, entry->number, page, item)) add(item);
    }
  }
  return pages;
}

void CSearchDlg::OnPrint() {
  // Reset first, so that a refused print does not leave the number of the last one.
  printedSheets_ = 0;
  const PagePrintSettings& settings = setup_.print;
  // Checked before the pages are collected, so that the print dialog does not open for a selection
  // of which nothing would print.
  if ((!settings.printImages && !settings.printListed) ||
      !HasPrintableSelection(settings.printImages, settings.printListed)) {
    tellSearch("文書を選択してください", "印刷");
    return;
  }
  printedSheets_ = PrintList(CollectPrintPages(), settings, printSetup, printCommand);
}

// ---- drawing and sizing ---------------------------------------------------

void CSearchDlg::showCount() { update(); }

void CSearchDlg::followTileCount(int tilesBefore) {
  // An unknown total (-1) stays unknown; a known one moves with the tiles.
  if (hitCount_ >= 0) hitCount_ = std::max(0, hitCount_ + pane_->tileCount() - tilesBefore);
  showCount();
}

void CSearchDlg::layoutBelowPages() {
  const int top = pageHeight_;
  tabs_->setGeometry(0, 0, width(), top);
  searchButton_->setGeometry(7, top + 2, 120, 25);
  clearButton_->setGeometry(131, top + 2, 120, 25);
  endButton_->setGeometry(255, top + 2, 120, 25);
  // The 59 pixels are 31 above the board for the buttons and 28 below it for the bottom line. The
  // board is never made less than 40 high.
  pane_->setGeometry(9, top + 31, width() - 18, std::max(40, height() - top - 59));
  hitMax_->setGeometry(109, height() - 21, 56, 16);
  if (status_) {
    status_->setGeometry(415, height() - 21, std::max(0, width() - 415 - 7), 16);
    // Shortened afresh from the full text at each new width, so widening the window brings back
    // what was cut off.
    status_->setText(status_->fontMetrics().elidedText(statusText_, Qt::ElideLeft, status_->width()));
  }
}

QString CSearchDlg::HitFolderText(int hitIndex) const {
  const std::string folder = source_->EntryFolder(hitIndex);
  return folder.empty() ? QString() : QString::fromStdString(FolderTextFor(setup_.desktopRoot, folder));
}

void CSearchDlg::ShowHitFolder(int hitIndex) {
  // An index of -1, with no hit under the mouse, empties the line and its tooltip.
  statusText_ = hitIndex >= 0 ? HitFolderText(hitIndex) : QString();
  // A long path keeps its end, where the folder's own name is.
  status_->setText(status_->fontMetrics().elidedText(statusText_, Qt::ElideLeft, status_->width()));
  status_->setToolTip(statusText_);
}

void CSearchDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The controls below the tabs are placed by hand, so they have to follow each change of size.
  layoutBelowPages();
}

void CSearchDlg::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  painter.setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
  const int baseline = height() - 8;
  painter.drawText(7, baseline, QStringLiteral("最大表示数"));
  painter.drawText(247, baseline, QStringLiteral("ヒット件数"));
  // An unknown count of -1 leaves the caption without a number.
  if (hitCount_ >= 0) painter.drawText(327, baseline, QStringLiteral("%1件").arg(hitCount_));
  painter.setPen(QColor(0xA0, 0xA0, 0xA0));
  // The frames are drawn on the dialog just outside the child widgets, which would cover anything
  // inside their area. The field at 109, 56 wide, gets its lines at 108 and 165.
  painter.drawRect(pane_->geometry().adjusted(-1, -1, 0, 0));
  painter.drawRect(hitMax_->geometry().adjusted(-1, -1, 0, 0));
}

