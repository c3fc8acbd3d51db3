/*
 * Runs the main view: a folder tree on the left, and on the right either the thumbnail board or
 * the list. Selecting a folder makes the document load it; the document then reports its entries
 * through the observer methods, which route each change to the pane that paneMode names.
 * AttachDocument wires the panes to the document and AttachToFrame installs the command handlers,
 * while CommandEnabled decides which commands the selection allows. The separator position and
 * pane mode come from the profile in OnInitialUpdate and go back in OnDestroy.
 */
#include "browser/fd3_view.h"

#include "browser/board_copy_move.h"
#include "browser/board_export.h"
#include "browser/board_file_drop.h"
#include "browser/board_operations.h"
#include "browser/board_properties.h"
#include "browser/browser_document.h"
#include "browser/entry_commands.h"
#include "browser/entry_paste.h"
#include "browser/fd3_doc_adapter.h"
#include "browser/folder_board_source.h"
#include "browser/folder_tree.h"
#include "browser/folder_tree_drop.h"
#include "browser/format_conversion.h"
#include "browser/list_pane.h"
#include "browser/page_reorder_dlg.h"
#include "browser/pending_work_scope.h"
#include "browser/search_command.h"
#include "browser/thumbnail_pane_wnd.h"
#include "catalogue/catalogue_records.h"
#include "catalogue/file_utilities.h"
#include "document/app_profile.h"
#include "document/entry_holder.h"
#include "document/fd3_doc.h"
#include "document/image_engine.h"
#include "document/image_utilities.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"
#include "dialogs/busy_flag.h"
#include "dialogs/command_ids.h"
#include "dialogs/import_command.h"
#include "frame/frame_services.h"
#include "dialogs/progress_dialogs.h"

#include <QMainWindow>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QMouseEvent>
#include <QPainter>

#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace {

constexpr int kTrackLineHalfWidth = 3;

const QString kSeparatePosKey = QStringLiteral("SeparatePos");
const QString kRightModeKey = QStringLiteral("RightMode");
const QString kAutoSortKey = QStringLiteral("AutoSort");
const char* const kUnknown = "不明";

BoardSettings boardSettingsOf(const KankyoSettings& kankyo) {
  BoardSettings settings;
  // Automatic arrangement comes from the profile and not from the frame's settings. OnArrange
  // writes the same key, so applying the settings again keeps the user's last choice.
  settings.autoSort = OpenAppProfile()->value(BrowserKey(kAutoSortKey), 0).toInt() != 0 ? 1 : 0;
  settings.fontSize = kankyo.KankyoShowFontSize;
  settings.backColor = kankyo.KankyoColorBackColor;
  settings.itemColor = kankyo.KankyoColorItemColor;
  settings.showExtension = kankyo.KankyoShowExtMode != 0;
  settings.bmpResolution = kankyo.KankyoBmpRes;
  return settings;
}

// Commands that the board serves: the sort keys of the arrangement.
int sortKeyOf(int commandId) {
  switch (commandId) {
    case cmd::kSortTitle: return ThumbnailPaneWnd::kSortTitle;
    case cmd::kSortIssueDate: return ThumbnailPaneWnd::kSortIssueDate;
    case cmd::kSortModified: return ThumbnailPaneWnd::kSortModified;
    case cmd::kSortAccessed: return ThumbnailPaneWnd::kSortAccessed;
    // Plain arranging, even arranging and automatic arranging have no key of their own and end up
    // here, in the visual order.
    default: return ThumbnailPaneWnd::kSortVisual;
  }
}

// The copy progress dialog (duplicate or rotate mode) as the board's operations see it.
class CopyProgress : public BoardOperations::Progress {
 public:
  CopyProgress(QWidget* owner, int mode) : dialog_(mode) { dialog_.Create(owner); }
  // Closing in the destructor takes the dialog down on whichever path the operation drops its
  // progress object.
  ~CopyProgress() override { dialog_.Close(); }
  CopyProgress(const CopyProgress&) = delete;
  CopyProgress& operator=(const CopyProgress&) = delete;
  void SetProgressTexts(const std::string& file, const std::string& text) override {
    dialog_.SetFileName(QString::fromStdString(file));
    dialog_.SetText(QString::fromStdString(text));
  }
  bool PumpAndCheckCancel() override { return dialog_.PumpAndCheckCancel(); }

 private:
  CopyProgressDlg dialog_;
};

}  // namespace

CFD3View::CFD3View(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("CFD3View"));
  // Without tracking, move events would arrive only while a button is down, and the resize cursor
  // over the separator could not appear on hovering.
  setMouseTracking(true);
  tree_ = new FolderTree(this);
  board_ = new ThumbnailPaneWnd(this);
  // Board and list both start hidden; showPanesForMode shows one of them once the mode is known.
  board_->hide();
  list_ = new CListPane(this);
  list_->hide();
  viewer_ = new QWidget(this);
  viewer_->setObjectName(QStringLiteral("ctl%1").arg(kViewerContainerId));
  viewer_->hide();
  // The line that follows the mouse while the separator is dragged. It is a child widget, so it
  // can be raised above the panes.
  trackLine_ = new QWidget(this);
  trackLine_->setObjectName(QStringLiteral("separatorTrack"));
  trackLine_->setAutoFillBackground(true);
  QPalette p = trackLine_->palette();
  p.setColor(QPalette::Window, QColor(128, 128, 128));
  trackLine_->setPalette(p);
  trackLine_->hide();
  installPrintDefaults();
  connect(tree_, &FolderTree::folderSelected, this, &CFD3View::OnFolderTreeSelChanged);
  connect(board_, &ThumbnailPaneWnd::selectionChanged, this, &CFD3View::UpdateCommandStates);
  connect(board_, &ThumbnailPaneWnd::selectionChanged, this, &CFD3View::ShowSelectionImageInfo);
  connectBoard();
}

void CFD3View::connectBoard() {
  // The board's requests of the view's own commands run here; the others go
  // to the frame, posted as a menu command would be.
  connect(board_, &ThumbnailPaneWnd::viewCommandRequested, this, [this](int id) {
    // Run at once, because OnArrange belongs to this view and needs no trip through the frame.
    if (id == cmd::kAutoArrange) {
      OnArrange(id);
      return;
    }
    if (id == ThumbnailPaneWnd::kStackRenameCommand) {
      // The availability is asked again here, since the request may come when the selection or the
      // mode no longer allows it.
      if (operations_ && frameCommandAvailable(id)) operations_->ChangeTitle(firstSelectedTile());
      return;
    }
    if (id == ThumbnailPaneWnd::kDuplicatePageCommand) {
      // The tile menu's one-page copy of a stack's current page.
      if (!operations_ || !frameCommandAvailable(id)) return;
      // The folder limit is a setting the user can change, so it is copied into the operations
      // just before the copy is made.
      operations_->folderMax = frame_->Settings().KankyoShowFolderMax2000;
      operations_->DuplicateItem(firstSelectedTile(),
                                   board_->ArrangesAutomatically() ? BoardOperations::kDuplicateBesideAuto
                                                                   : BoardOperations::kDuplicateOffset,
                                 true, true);
      return;
    }
    // Queued, so the command starts after the board has finished handling its own event. The frame
    // pointer is copied into the inner function, and the frame's window as context drops the call
    // if the window goes first.
    if (frame_) QMetaObject::invokeMethod(frame_->Window(), [frame = frame_, id] { frame->RunCommand(id); }, Qt::QueuedConnection);
  });
  board_->commandAvailable = [this](int id) { return frameCommandAvailable(id); };
  board_->applicationNames = [this] {
    QStringList names;
    if (frame_)
      for (const auto& application : frame_->RegisteredApplications()) names << application.menuText;
    return names;
  };
  board_->findOutsideTarget = [this](QPoint global) { return outsideTargetAt(global); };
}

// Hands out a function and not a pointer, because AttachDocument may run before AttachToFrame. The
// frame is looked up at the time of the call, and the answer is null until there is one.
std::function<const KankyoSettings*()> CFD3View::frameSettings() const {
  return [this]() -> const KankyoSettings* { return frame_ ? &frame_->Settings() : nullptr; };
}

// Answers for ids with a frame action and for those without one. The pane's own requests are
// tested first, since they have no action to ask; they borrow the rule of page reordering, which
// wants exactly one selected stack.
bool CFD3View::frameCommandAvailable(int commandId) const {
  if (!frame_) return false;
  if (commandId == CListPane::kStackTitleCommand)
    return paneMode() == kListMode && list_->SelectedCount() == 1 && CommandEnabled(cmd::kReorderPages);
  // The board's own requests that have no menu command of the frame.
  if (commandId == ThumbnailPaneWnd::kStackRenameCommand)
    return paneMode() == kThumbnailMode && board_->SelectedCount() == 1 && CommandEnabled(cmd::kReorderPages);
  if (commandId == ThumbnailPaneWnd::kDuplicatePageCommand)
    return paneMode() == kThumbnailMode && board_->SelectedCount() == 1 && CommandEnabled(cmd::kReorderPages);
  // An application entry is available when its position is below the number registered: with two
  // applications, first + 1 is available and first + 2 is not. The lower bound is tested first, so
  // the difference cannot be negative when it is cast.
  if (commandId >= cmd::kFirstApplicationMenuEntry &&
      commandId < cmd::kFirstApplicationMenuEntry + FrameServices::kMaxRegisteredApplications)
    return static_cast<std::size_t>(commandId - cmd::kFirstApplicationMenuEntry) < frame_->RegisteredApplications().size();
  const QAction* action = frame_->Action(commandId);
  return action && action->isEnabled();
}

int CFD3View::firstSelectedTile() const {
  const std::vector<int> selected = board_->SelectedEntryIndices();
  // -1 stands for an empty selection; most callers check the selected count beforehand.
  return selected.empty() ? -1 : selected.front();
}

// False as well when no opener has been installed.
bool CFD3View::OpenInViewer(int entryIndex, int page) { return viewerOpener_ && viewerOpener_(entryIndex, page); }

CFD3View::~CFD3View() {
  // Saves the settings while the document adapter is still there, because paneMode reads through
  // it. The view then leaves the document, which must still be alive at this point.
  OnDestroy();
  if (attachedDocument_) {
    attachedDocument_->RemoveObserver(this);
    attachedDocument_->SetViews(nullptr);
  }
}

void CFD3View::SetDocument(BrowserDocument* document) {
  document_ = document;
  tree_->SetDocument(document);
}

// Builds everything that needs a document: the adapter, the board's source, the operations, the
// clipboard and the copy and move commands. The pointer must not be null. It is meant for one call
// per view, since another would connect the signal handlers below a second time.
void CFD3View::AttachDocument(CFD3Doc* document) {
  attachedDocument_ = document;
  documentAdapter_ = std::make_unique<Fd3DocAdapter>(*document);
  SetDocument(documentAdapter_.get());
  boardSource_ = std::make_unique<FolderBoardSource>(*document);
  boardSource_->onShowItemInfo = [this](int index) { ShowImageInfoInStatusBar(index); };
  boardSource_->onShowDocumentCount = [this](int count) {
    if (frame_) frame_->ShowDocumentCount(count);
    UpdateCommandStates();
  };
  // Both panes report an open title editor to the document, and OnApplicationStateChanged asks the
  // document about it before it refreshes, so that returning to the program does not throw away a
  // half-typed title.
  boardSource_->onTitleEditing = [this](bool editing) {
    if (document_) document_->SetLabelEditing(editing);
  };
  board_->SetSource(boardSource_.get());
  operations_ = std::make_unique<BoardOperations>(*board_, *document);
  operations_->openInViewer = [this](int entryIndex, int page) { return OpenInViewer(entryIndex, page); };
  operations_->makeProgress = [this](BoardOperations::ProgressKind kind) -> std::unique_ptr<BoardOperations::Progress> {
    return std::make_unique<CopyProgress>(
        window(), kind == BoardOperations::ProgressKind::Rotate ? CopyProgressDlg::Rotate : CopyProgressDlg::Copy);
  };
  list_->SetDocument(document);
  list_->onLabelEditing = [this](bool editing) {
    if (document_) document_->SetLabelEditing(editing);
  };
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &CFD3View::UpdateCommandStates);
  connect(list_, &QTreeWidget::itemSelectionChanged, this, &CFD3View::ShowSelectionImageInfo);
  operations_->reorderDialog = [this](const std::vector<ItemInfo>& pages) -> std::optional<std::vector<int>> {
    PageReorderDlg dialog(pages, frame_ && frame_->Settings().KankyoShowExtMode != 0, window());
    // A cancelled dialog gives no order at all, which differs from an accepted one whose order is
    // unchanged.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.ResultOrder();
  };
  clipboard_ = std::make_unique<EntryClipboardCommands>(*document);
  // Asked at each paste, so a changed limit takes effect; until a frame is attached the default
  // limit stands in.
  clipboard_->folderLimit = [this] { return frame_ ? frame_->Settings().KankyoShowFolderMax2000 : kDefaultFolderMax; };
  // A document pasted into the folder it was copied from is duplicated,
  // unplaced and without an entry of its own: the paste reloads the folder.
  clipboard_->duplicate = [this](int kind, int number) {
    // The clipboard knows a document by kind and number, so its present index has to be looked up.
    // A document that has left the list makes the duplication fail.
    const int index = attachedDocument_->EntryList().Find(kind, number);
    if (index < 0) return false;
    operations_->folderMax = clipboard_->folderLimit();
    // A kind other than 0 is a stack, which is copied as a whole; kind 0 is a single item.
    const int result = kind != 0 ? operations_->DuplicateStack(index, BoardOperations::kDuplicateUnplaced, false, false)
                                 : operations_->DuplicateItem(index, BoardOperations::kDuplicateUnplaced, false, false);
    return result != 0;
  };
  copyMove_ = std::make_unique<BoardCopyMove>(*board_, *document);
  copyMove_->folderLimit = [this] { return frame_ ? frame_->Settings().KankyoShowFolderMax2000 : kDefaultFolderMax; };
  // Tiles dropped on a folder of the tree; the list pane's drops want the
  // same call with its selected rows.
  connect(board_, &ThumbnailPaneWnd::folderDropRequested, this, [this](const std::string& folder, bool copy) {
    // The target folder's own name goes along with its path. The trailing slash must come off
    // first, as the name is taken from the last part of the path.
    copyMove_->CopyMoveToFolder(folder, platform::fileNameOf(platform::withoutTrailingSlash(folder)), copy);
  });
  list_->carryToFolder = [this](const std::vector<int>& rows, const std::string& folder, bool copy) {
    copyMove_->CopyMoveEntries(rows, folder, platform::fileNameOf(platform::withoutTrailingSlash(folder)), copy,
                               "LPMTTVFL");
  };
  connect(board_, &ThumbnailPaneWnd::openRequested, this, [this](int tile) { operations_->OpenItem(tile); });
  connect(board_, &ThumbnailPaneWnd::deleteRequested, this, [this](bool forGood) { operations_->DeleteSelected(forGood); });
  connect(board_, &ThumbnailPaneWnd::mergeRequested, this, [this](int target) { operations_->MergeIntoStack(target); });
  connect(board_, &ThumbnailPaneWnd::unstackRequested, this, [this](int tile, bool all) {
    if (all)
      operations_->UnstackAll(tile);
    else
      operations_->UnstackOne(tile);
  });
  new FolderTreeDrop(tree_, *document, frameSettings());
  new BoardFileDrop(board_, *document, frameSettings());
  document->SetViews(this);
  // The view registers after the board's source, the operations and the list are set up, because a
  // reported change may reach them straight away.
  document->AddObserver(this);
  attachListLaunching(*document);
}

// Installs the view's command handlers in the frame and gives the list its callbacks. It ends with
// UpdateCommandStates, so the actions match the selection from the start.
void CFD3View::AttachToFrame(FrameServices* frame) {
  frame_ = frame;
  frame->SetView(this);
  frame->SetGestureProbe([this] { return board_->GestureUnderway(); });
  frame->SetCommandHandler(cmd::kViewThumbnail, [this] { OnViewThumbnail(); });
  frame->SetCommandHandler(cmd::kViewList, [this] { OnViewList(); });
  frame->SetCommandHandler(cmd::kFileNewFolder, [this] { OnFileNewFolder(); });
  frame->SetCommandHandler(cmd::kViewRefresh, [this] { OnViewRefresh(); });
  // The import and the search hold the busy flag for their length: requests
  // that arrive meanwhile wait for their end.
  frame->SetCommandHandler(cmd::kImport, [this] {
    PendingWorkScope busy(this);
    if (attachedDocument_) RunImportCommand(*attachedDocument_, frame_->Window(), frame_->Settings());
  });
  frame->SetCommandHandler(cmd::kSearch, [this] {
    PendingWorkScope busy(this);
    RunSearchCommand(*frame_, attachedDocument_, false);
  });
  // The tidy-up is the search dialog's date search over the clean-up folders;
  // the busy flag holds other work back until it ends.
  frame->SetCommandHandler(cmd::kTidyUp, [this] {
    SetBusy(true);
    RunSearchCommand(*frame_, attachedDocument_, true);
    frame_->RunPendingWork();
  });
  frame->SetCommandHandler(cmd::kDictionaryMaintenance, [this] { RunRelatedWordMaintenance(*frame_); });
  for (int id : {cmd::kViewThumbnail, cmd::kViewList, cmd::kAutoArrange})
    if (QAction* action = frame->Action(id)) action->setCheckable(true);
  board_->ApplySettings(boardSettingsOf(frame->Settings()));
  list_->onShowDocumentCount = [this](int count) {
    if (frame_) frame_->ShowDocumentCount(count);
    UpdateCommandStates();
  };
  // The list's requests go to the frame, queued so that the list finishes its event first. The
  // stack title is run here, as it is the list's own request.
  list_->runCommand = [this](int id) {
    if (id == CListPane::kStackTitleCommand) {
      OnListStackTitle();
      return;
    }
    if (frame_) QMetaObject::invokeMethod(frame_->Window(), [frame = frame_, id] { frame->RunCommand(id); }, Qt::QueuedConnection);
  };
  list_->commandAvailable = [this](int id) { return frameCommandAvailable(id); };
  list_->showExtension = [this] { return frame_ && frame_->Settings().KankyoShowExtMode != 0; };
  // Applied once above and again whenever the frame reports new settings; boardSettingsOf builds
  // the full set each time.
  frame->OnSettingsApplied(board_, [this, frame] { board_->ApplySettings(boardSettingsOf(frame->Settings())); });
  // These ids serve twice: the loop below installs their handlers, and UpdateCommandStates sets
  // their actions. An id added here also needs a case in CommandEnabled, or its action stays
  // disabled, and a case in the switch, or it runs as an arrangement command.
  handledCommands_ = {cmd::kSortTitle,   cmd::kSortIssueDate, cmd::kSortModified, cmd::kSortAccessed,
                      cmd::kArrangeEvenly, cmd::kArrange,     cmd::kAutoArrange,  cmd::kRename,
                      cmd::kDelete,      cmd::kSelectAll,   cmd::kStack,        cmd::kUnstackOne,
                      cmd::kUnstackAll,  cmd::kFileOpen,     cmd::kImport,
                      cmd::kDuplicate,   cmd::kReorderPages,
                      cmd::kRotateRight, cmd::kRotate180,   cmd::kRotateLeft,   cmd::kPrint};
  for (int id : handledCommands_) {
    switch (id) {
      // Needs this empty case, since the default would replace the import handler with OnArrange.
      case cmd::kImport: break;  // installed above
      case cmd::kRename: frame->SetCommandHandler(id, [this] { OnFileRename(); }); break;
      case cmd::kDelete: frame->SetCommandHandler(id, [this] { OnEditDelete(); }); break;
      case cmd::kSelectAll: frame->SetCommandHandler(id, [this] { OnEditSelectAll(); }); break;
      case cmd::kStack: frame->SetCommandHandler(id, [this] { OnEditStack(); }); break;
      case cmd::kUnstackOne: frame->SetCommandHandler(id, [this] { OnEditUnstackOne(); }); break;
      case cmd::kUnstackAll: frame->SetCommandHandler(id, [this] { OnEditUnstackAll(); }); break;
      case cmd::kFileOpen: frame->SetCommandHandler(id, [this] { OnFileOpen(); }); break;
      case cmd::kDuplicate: frame->SetCommandHandler(id, [this] { OnEditDuplicate(); }); break;
      case cmd::kReorderPages: frame->SetCommandHandler(id, [this] { OnEditReorderPages(); }); break;
      case cmd::kRotateRight: frame->SetCommandHandler(id, [this] { OnRotateRight(); }); break;
      case cmd::kRotate180: frame->SetCommandHandler(id, [this] { OnRotate180(); }); break;
      case cmd::kRotateLeft: frame->SetCommandHandler(id, [this] { OnRotateLeft(); }); break;
      case cmd::kPrint: frame->SetCommandHandler(id, [this] { OnFilePrint(); }); break;
      // What remains are the sort and arrangement commands, which OnArrange tells apart by id.
      default: frame->SetCommandHandler(id, [this, id] { OnArrange(id); }); break;
    }
  }
  // Properties and conversion work on the board's selected entries (the
  // list pane calls the same functions with its own).
  const auto onSelection = [this](auto command, bool inList) {
    // Wraps a function that takes the document, the entry indices and a parent window. With inList
    // false, the command does nothing while the list is shown; the selection is read when the
    // command runs, not here.
    return [this, command, inList] {
      if (!attachedDocument_) return;
      if (paneMode() == kThumbnailMode)
        command(*attachedDocument_, board_->SelectedEntryIndices(), window());
      else if (inList)
        command(*attachedDocument_, list_->SelectedEntryIndices(), window());
    };
  };
  frame->SetCommandHandler(cmd::kExport, [this] { OnExport(); });
  // Written out and not built with onSelection, because the list's call passes one argument more.
  frame->SetCommandHandler(cmd::kProperties, [this] {
    if (!attachedDocument_) return;
    if (paneMode() == kThumbnailMode)
      ShowEntryProperties(*attachedDocument_, board_->SelectedEntryIndices(), window());
    else
      ShowEntryProperties(*attachedDocument_, list_->SelectedEntryIndices(), window(), kListPropertiesFolderNotOpen);
  });
  frame->SetCommandHandler(cmd::kConvertImageFormat, onSelection(ConvertEntryFormat, false));
  handledCommands_.insert(handledCommands_.end(), {cmd::kExport, cmd::kProperties, cmd::kConvertImageFormat});
  // Copy and paste of documents through the entry clipboard (the list pane
  // hands its selected rows to the same Copy).
  frame->SetCommandHandler(cmd::kCopy, [this] {
    // Both panes give entry indices into the document, so one Copy serves either.
    if (clipboard_)
      clipboard_->Copy(paneMode() == kThumbnailMode ? board_->SelectedEntryIndices() : list_->SelectedEntryIndices());
  });
  frame->SetCommandHandler(cmd::kPaste, [this] {
    if (clipboard_) clipboard_->Paste();
  });
  handledCommands_.insert(handledCommands_.end(), {cmd::kCopy, cmd::kPaste});
  // Another program can change the clipboard, so Paste has to be enabled or disabled without
  // anything happening in this view.
  connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &CFD3View::UpdateCommandStates);
  attachLaunchCommands(*frame);
  frame->SetCommandHandler(cmd::kOcr, [this] { OcrSelectionToText(); });
  handledCommands_.push_back(cmd::kOcr);
  UpdateCommandStates();
}

// The document's mode counts once there is a document; until then the view's own copy answers.
int CFD3View::paneMode() const { return document_ ? document_->paneMode() : ownPaneMode_; }

void CFD3View::setPaneMode(int mode) {
  // Both places are written, so the view has a mode to go by even without a document.
  ownPaneMode_ = mode;
  if (document_) document_->setPaneMode(mode);
}

// ---- settings -----------------------------------------------------------------

void CFD3View::OnInitialUpdate() {
  auto profile = OpenAppProfile();
  separatorPos_ = profile->value(BrowserKey(kSeparatePosKey), kDefaultSeparatorPos).toInt();
  int mode = profile->value(BrowserKey(kRightModeKey), kThumbnailMode).toInt();
  // A stored value that names neither pane falls back to the thumbnails.
  if (mode != kThumbnailMode && mode != kListMode) mode = kThumbnailMode;
  setPaneMode(mode);
  showPanesForMode(mode);
  // A view not shown yet has no size of its own: laying it out now would
  // clamp the stored position to a size the user never saw. It is laid out
  // when it is shown.
  if (isVisible()) LayoutPanes(width(), height());
}

void CFD3View::OnDestroy() {
  // The destructor calls this too. The flag makes the first call the one that saves, so a later
  // call cannot write over its values.
  if (destroyed_) return;
  destroyed_ = true;
  auto profile = OpenAppProfile();
  profile->setValue(BrowserKey(kSeparatePosKey), separatorPos_);
  profile->setValue(BrowserKey(kRightModeKey), paneMode());
  profile->sync();
}

void CFD3View::showPanesForMode(int mode) {
  const bool list = mode == kListMode;
  board_->setVisible(!list);
  list_->setVisible(list);
  // Without a frame the panes still switch; only the menu and the check marks are skipped.
  if (!frame_) return;
  // The arrangement submenu only means something for the board.
  if (auto* arrange = frame_->Window()->findChild<QMenu*>(QStringLiteral("arrangeMenu")))
    arrange->menuAction()->setEnabled(!list);
  if (QAction* a = frame_->Action(cmd::kViewThumbnail)) a->setChecked(!list);
  if (QAction* a = frame_->Action(cmd::kViewList)) a->setChecked(list);
}

// ---- layout and the separator ---------------------------------------------------

void CFD3View::LayoutPanes(int width, int height) {
  // On a view narrower than two minimum panes the left minimum wins.
  int p = std::min(separatorPos_, width - kMinPaneWidth);
  // Applied last, so it overrides the line above. If the minimum were 100 and the view 150 wide, a
  // position of 200 would first become 50 and then 100.
  p = std::max(p, kMinPaneWidth);
  // The clamped value replaces the old one, so the grip zone matches what is on screen. A window
  // made narrower can thus move the separator for good, and OnDestroy saves the new place.
  separatorPos_ = p;
  // The tree ends half a gap before the separator and the right pane starts half a gap after it.
  // That strip is the grip zone, which the view itself must receive mouse events for, so no pane
  // may cover it.
  tree_->setGeometry(kMargin, kMargin, p - kHalfGap - kMargin, height - 2 * kMargin);
  const QRect right(p + kHalfGap, kMargin, width - p - kHalfGap - kMargin, height - 2 * kMargin);
  // Board and list share one rectangle, hidden or not, so switching the mode needs no new layout.
  board_->setGeometry(right);
  list_->setGeometry(right);
  viewer_->setGeometry(0, 0, width, height);
}

bool CFD3View::inGripZone(int x, int y) const {
  // The horizontal range leaves out its right end, so the zone is exactly two half gaps wide. If
  // the half gap were 3 and the separator at 200, it would cover 197 to 202.
  return x >= separatorPos_ - kHalfGap && x < separatorPos_ + kHalfGap && y >= kMargin && y <= height() - kMargin;
}

void CFD3View::moveTrackLine(int x) {
  // Kept because the release handler takes the new separator position from here and not from the
  // mouse.
  trackX_ = x;
  trackLine_->setGeometry(x - kTrackLineHalfWidth, kMargin + 1, 2 * kTrackLineHalfWidth,
                          height() - 2 * (kMargin + 1));
}

void CFD3View::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The panes cover the rest, so this shows in the margins and in the gap between the panes.
  painter.fillRect(rect(), palette().color(QPalette::Button));
}

void CFD3View::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutPanes(width(), height());
}

void CFD3View::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  // A press outside the grip, with another button or under the viewer goes on to QWidget and
  // starts no drag.
  if (event->button() != Qt::LeftButton || viewerShown_ || !inGripZone(pos.x(), pos.y())) {
    QWidget::mousePressEvent(event);
    return;
  }
  setCursor(Qt::SizeHorCursor);
  dragging_ = true;
  // Sets trackX_ to the pressed place, so a release without a move in between has a valid position
  // to use.
  moveTrackLine(pos.x());
  trackLine_->raise();
  trackLine_->show();
}

void CFD3View::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (dragging_) {
    // Here the right minimum wins on a narrow view.
    const int x = std::min(std::max(pos.x(), kMinPaneWidth), width() - kMinPaneWidth);
    if (x != trackX_) moveTrackLine(x);
    return;
  }
  if (!viewerShown_ && inGripZone(pos.x(), pos.y()))
    setCursor(Qt::SizeHorCursor);
  else
    unsetCursor();
  // The pointer is over the bare view and no longer over an entry, so the status bar's image
  // details are cleared.
  ShowImageInfoInStatusBar(-1);
}

void CFD3View::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  dragging_ = false;
  trackLine_->hide();
  // The panes stay put during the drag and are laid out once, here. LayoutPanes clamps the
  // position again before it is used.
  separatorPos_ = trackX_;
  LayoutPanes(width(), height());
}

// Shows the size, format and colour depth of an entry's image in three status panes; -1 clears
// them. The details are read from the file through the document's image engine, so repeated calls
// for one entry are cut short.
void CFD3View::ShowImageInfoInStatusBar(int entryIndex) {
  if (!frame_) return;
  const auto show = [this](const QString& size, const QString& format, const QString& depth) {
    frame_->SetStatusPaneText(pane::kPane2400, size);
    frame_->SetStatusPaneText(pane::kPane2401, format);
    frame_->SetStatusPaneText(pane::kPane2402, depth);
  };
  if (entryIndex == -1) {
    // Forgetting the last index lets the same entry be read again when the pointer comes back to
    // it.
    lastInfoIndex_ = -1;
    show({}, {}, {});
    return;
  }
  if (!attachedDocument_) return;
  // The entry may stand for rows the edit has taken away already.
  if (attachedDocument_->EditUnderway()) {
    // The request is put off, not dropped: when the edit ends, DocumentChanged sees this flag and
    // shows the details of the selection.
    infoWaitsForEdit_ = true;
    return;
  }
  // Pointer moves over one entry would otherwise open the catalogue and the file again and again.
  // A caller that wants fresh details resets lastInfoIndex_ first, as ShowSelectionImageInfo does.
  if (entryIndex == lastInfoIndex_) return;
  lastInfoIndex_ = entryIndex;
  CFD3Doc& doc = *attachedDocument_;
  const std::string folder = doc.EntryList().GetFolderPath();
  if (!doc.OpenFolderDatabase(folder)) return;
  // The index comes from a pane and is checked against the document's count before the entry is
  // fetched.
  const DisplayEntry* entry =
      entryIndex < doc.EntryList().GetCount() ? doc.EntryList().GetAt(entryIndex) : nullptr;
  StackInfo stack;
  ItemInfo item;
  // Entries without a readable record and documents that are not images get empty panes; an image
  // whose file cannot be read is marked as unknown further down.
  if (!entry || !doc.GetEntryRecords(*entry, stack, item) || !item.IsImage()) {
    show({}, {}, {});
    return;
  }
  doc.CreateImageEngine(false);
  // Fetched after CreateImageEngine and still checked for null, because there may be no engine to
  // use.
  ImageEngine* ctrl = doc.imageEngine();
  const std::string path = platform::joinPath(folder, FileNameOf(item));
  if (!ctrl || ctrl->GetFileInfo(path, 1, 0) != 0) {
    show(QString::fromUtf8(kUnknown), QString::fromUtf8(kUnknown), QString::fromUtf8(kUnknown));
    return;
  }
  show(QStringLiteral("%1 x %2").arg(static_cast<int>(ctrl->GetInfoWidth())).arg(static_cast<int>(ctrl->GetInfoHeight())),
       QString::fromStdString(GetImageFormatName(ctrl->GetInfoFormat())),
       QString::fromStdString(GetColorDepthName(ctrl->GetInfoFormat(), ctrl->GetBitsPerPixel())));
}

namespace {
std::optional<std::int64_t> modificationStamp(const std::string& folder) {
  struct stat st {};
  // No stamp when the folder cannot be examined, for instance because it is gone.
  if (::stat(folder.c_str(), &st) != 0) return std::nullopt;
  // Whole nanoseconds, so two changes within one second still differ: 2 s and 5 ns give
  // 2000000005. A folder's time changes when files in it are added, removed or renamed, not when a
  // file's contents are rewritten.
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
}
}  // namespace

void CFD3View::FollowApplicationState() {
  // Queued: the refresh runs after the activation has been handled.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, &CFD3View::OnApplicationStateChanged,
          Qt::QueuedConnection);
}

// Refreshes the folder if it changed while the user was in another program. Leaving notes the
// selected folder and its stamp; coming back compares them.
void CFD3View::OnApplicationStateChanged(Qt::ApplicationState state) {
  const std::string folder = platform::withoutTrailingSlash(tree_->GetCurrentPath());
  // folderStamp_, when set, takes the place of the file system's time. The reference keeps the
  // chosen function alive to the end of the method.
  const FolderStamp& stamp = folderStamp_ ? folderStamp_ : FolderStamp(modificationStamp);
  if (state != Qt::ApplicationActive) {
    leftFolder_ = folder;
    leftStamp_ = folder.empty() ? std::nullopt : stamp(folder);
    return;
  }
  // A refresh needs the same folder as on leaving, a stamp taken then and a different one now. A
  // folder deleted meanwhile has no stamp, which also counts as a change, and OnViewRefresh then
  // tells the user.
  const bool changed = !folder.empty() && folder == leftFolder_ && leftStamp_ && stamp(folder) != leftStamp_;
  // Cleared before the checks below, so one departure leads to one comparison, whether or not the
  // refresh goes ahead.
  leftFolder_.clear();
  leftStamp_.reset();
  // Not over the viewer, an open editor or other work: the user finds the
  // folder as they left it, and the next return checks again.
  if (!changed || viewerShown_ || IsBusy() || !frame_ || !frame_->Window()->isEnabled() || QApplication::activeModalWidget() ||
      (attachedDocument_ && attachedDocument_->TitleEditing()))
    return;
  OnViewRefresh();
}

void CFD3View::ShowSelectionImageInfo() {
  if (viewerShown_) return;
  const std::vector<int> selected =
      paneMode() == kThumbnailMode ? board_->SelectedEntryIndices() : list_->SelectedEntryIndices();
  // The details describe a single image, so an empty or multiple selection clears them.
  if (selected.size() != 1) {
    ShowImageInfoInStatusBar(-1);
    return;
  }
  // The same index may now stand for another document or a changed file, so the shortcut for
  // repeated calls must not apply.
  lastInfoIndex_ = -1;
  ShowImageInfoInStatusBar(selected.front());
}

void CFD3View::RefreshThumbnail(int kind, int number) {
  // The list shows no thumbnails, so there is nothing to draw again in that mode.
  if (paneMode() == kThumbnailMode) board_->RefreshThumbnail(kind, number);
}

// Holds the rules for enabling commands, worked out from the pane shown and its selection. It
// changes nothing, so it can be asked at any time; frameCommandAvailable uses it for requests that
// have no action.
bool CFD3View::CommandEnabled(int commandId) const {
  const bool thumbs = paneMode() == kThumbnailMode;
  const int tiles = board_->tileCount();
  const int selected = thumbs ? board_->SelectedCount() : list_->SelectedCount();
  // Looks at the first selected entry only. The cases below call it after testing for exactly one
  // selected entry, and the order of that test keeps the search from running needlessly.
  const auto onlySelectedIsStack = [this, thumbs] {
    if (!thumbs) {
      const std::vector<int> rows = list_->SelectedEntryIndices();
      const DisplayEntry* e = rows.empty() || !attachedDocument_ ? nullptr : attachedDocument_->EntryList().GetAt(rows.front());
      return e && e->isStack();
    }
    for (int i = 0; i < board_->tileCount(); ++i)
      if (board_->Tile(i)->IsSelected()) return board_->Tile(i)->isStack();
    return false;
  };
  switch (commandId) {
    case cmd::kSortTitle:
    case cmd::kSortIssueDate:
    case cmd::kSortModified:
    case cmd::kSortAccessed:
      // Sorting needs at least two entries to have an effect.
      return thumbs ? tiles >= 2 : list_->rowCount() >= 2;
    case cmd::kArrangeEvenly:
    case cmd::kArrange:
      return thumbs;
    case cmd::kAutoArrange:
    case cmd::kViewThumbnail:
    case cmd::kViewList:
    case cmd::kFileNewFolder:
    case cmd::kViewRefresh:
      return true;
    case cmd::kImport:
      // Imported documents need a folder to go to, so one must be open.
      return attachedDocument_ && !attachedDocument_->EntryList().GetFolderPath().empty();
    case cmd::kDelete:
    case cmd::kExport:
    case cmd::kSendMail:
    case cmd::kDuplicate:
    case cmd::kCopy:
      return selected > 0;
    case cmd::kPaste:
      // Depends on the clipboard and not on the selection, which is why the view listens for
      // clipboard changes.
      return clipboard_ && EntryClipboardCommands::ClipboardHoldsEntries();
    case cmd::kSelectAll:
      return thumbs ? tiles > 0 : list_->rowCount() > 0;
    case cmd::kStack:
      return thumbs && selected >= 2;
    case cmd::kUnstackOne:
    case cmd::kUnstackAll:
    case cmd::kReorderPages:
      // Enabled in the list as well, although the two unstack handlers act only on the board.
      return selected == 1 && onlySelectedIsStack();
    case cmd::kConvertImageFormat:
      return thumbs && selected == 1 && board_->mode() == ThumbnailPaneWnd::kFolderBoard;
    case cmd::kRename:
      return selected == 1;
    case cmd::kProperties:
    case cmd::kFileOpen:
      return selected == 1;
    case cmd::kRotateRight:
    case cmd::kRotate180:
    case cmd::kRotateLeft:
      return thumbs && AnySelectedPrintable(true, false);
    case cmd::kPrint: {
      // The print settings decide which kinds of document count, so changing them can change
      // whether Print is available for the same selection.
      const PagePrintSettings print = printSettings();
      return AnySelectedPrintable(print.printImages, print.printListed);
    }
    case cmd::kOcr:
      return AnySelectedPrintable(true, false);
    default:
      // An id without a case is disabled, so a new command has to be entered here before it can be
      // used.
      return false;
  }
}

void CFD3View::UpdateCommandStates() {
  if (!frame_) return;
  for (int id : handledCommands_)
    if (QAction* action = frame_->Action(id)) action->setEnabled(CommandEnabled(id));
  // Set from the board's state, because a checkable action flips its own mark when triggered and
  // could drift from what the board does.
  if (QAction* action = frame_->Action(cmd::kAutoArrange)) action->setChecked(board_->autoArrange());
}

void CFD3View::OnArrange(int commandId) {
  if (paneMode() != kThumbnailMode) {
    // In the list an arrangement command becomes a sort by column. Commands without a column, such
    // as even arranging, give -1 and do nothing.
    const int column = commandId == cmd::kSortTitle       ? listpane::kTitle
                       : commandId == cmd::kSortIssueDate ? listpane::kIssueDate
                       : commandId == cmd::kSortModified  ? listpane::kModifiedDate
                       : commandId == cmd::kSortAccessed  ? listpane::kAccessedDate
                                                          : -1;
    if (column != -1) list_->Fill(column, 0);
    return;
  }
  if (commandId == cmd::kAutoArrange) {
    const bool on = !board_->autoArrange();
    BoardSettings settings = board_->settings();
    settings.autoSort = on ? 1 : 0;
    // The new state has to reach the board before it is arranged below. Only switching on moves
    // the tiles; switching off leaves them where they are.
    board_->ApplySettings(settings);
    // Saved under the key that boardSettingsOf reads, so the choice survives both a restart and
    // the next change of settings.
    OpenAppProfile()->setValue(BrowserKey(kAutoSortKey), settings.autoSort);
    if (on) board_->ArrangeItems(ThumbnailPaneWnd::kSortVisual, 1, 0);
    UpdateCommandStates();
    return;
  }
  board_->ArrangeItems(sortKeyOf(commandId), 1, 0);
}

void CFD3View::OnFileRename() {
  if (paneMode() != kThumbnailMode) {
    if (list_->SelectedCount() == 1) list_->OnRenameItem();
    return;
  }
  if (board_->SelectedCount() != 1) return;
  for (int i = 0; i < board_->tileCount(); ++i) {
    ThumbnailItemWnd* tile = board_->Tile(i);
    if (!tile->IsSelected()) continue;
    // A stack's title and its pages' titles change in the title dialog.
    if (tile->isStack()) {
      if (operations_) operations_->ChangeTitle(i);
    } else {
      board_->BeginTitleEdit(i, ThumbnailPaneWnd::kLowerCaption);
    }
    // One tile is selected, so the search ends at the first one found.
    return;
  }
}

void CFD3View::OnEditDelete() {
  if (paneMode() != kThumbnailMode) {
    // Shift asks for deletion for good. The keyboard is queried directly, since the modifiers of
    // the last event may be out of date when the command runs.
    list_->OnDelete(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
    return;
  }
  if (!operations_) return;
  operations_->DeleteSelected(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
}

void CFD3View::OnEditSelectAll() {
  if (paneMode() == kThumbnailMode)
    board_->OnSelectAll();
  else
    list_->selectAll();
}

void CFD3View::OnEditStack() {
  // Stacking works on tiles, so it does nothing in the list; CommandEnabled disables it there too.
  if (paneMode() == kThumbnailMode && operations_) operations_->StackSelection();
}

void CFD3View::OnEditUnstackOne() {
  if (paneMode() == kThumbnailMode && operations_ && board_->SelectedCount() == 1)
    operations_->UnstackOne(firstSelectedTile());
}

void CFD3View::OnEditUnstackAll() {
  if (paneMode() == kThumbnailMode && operations_ && board_->SelectedCount() == 1)
    operations_->UnstackAll(firstSelectedTile());
}

void CFD3View::OnEditDuplicate() {
  if (!operations_) return;
  // The limit may have changed since the last copy, so it is renewed before either branch uses it.
  if (frame_) operations_->folderMax = frame_->Settings().KankyoShowFolderMax2000;
  if (paneMode() == kThumbnailMode) {
    operations_->DuplicateSelected();
    return;
  }
  // The list's copies have no place on a board; the rows are sorted again.
  operations_->DuplicateEntries(list_->SelectedEntryIndices(), BoardOperations::kDuplicateUnplaced);
  list_->Fill(-1, 1);
}

void CFD3View::OnEditReorderPages() {
  if (!operations_) return;
  if (paneMode() == kThumbnailMode) {
    if (board_->SelectedCount() != 1) return;
    // Marks the view busy while the dialog is open; an automatic refresh in that time would take
    // the entries away from under it.
    PendingWorkScope busy(this);
    operations_->ReorderStackPages(firstSelectedTile());
    return;
  }
  const std::vector<int> rows = list_->SelectedEntryIndices();
  if (rows.size() != 1) return;
  PendingWorkScope busy(this);
  operations_->ReorderStackPages(rows.front());
  // The board's operations do not write the list's row, so it is renewed here. Null records make
  // the list read them itself.
  list_->UpdateEntry(rows.front(), nullptr, nullptr);
}

void CFD3View::OnListStackTitle() {
  const std::vector<int> rows = list_->SelectedEntryIndices();
  if (!operations_ || paneMode() != kListMode || rows.size() != 1) return;
  operations_->ChangeTitle(rows.front());
  // The row is written again from the catalogue, whatever the dialog did.
  list_->UpdateEntry(rows.front(), nullptr, nullptr);
}

void CFD3View::OnExport() {
  // An empty selection is turned away before the busy scope begins.
  if (!attachedDocument_ || !boardSource_ || activeSelection().empty()) return;
  PendingWorkScope busy(this);
  EntryCommands::ShowResult(
      EntryCommands(*boardSource_, activeWords()).Export(activeSelection(), *attachedDocument_, window()),
      platform::kDefaultCaption);
}

void CFD3View::OnFileOpen() {
  if (paneMode() == kThumbnailMode && operations_ && board_->SelectedCount() == 1)
    operations_->OpenItem(firstSelectedTile());
  else if (paneMode() != kThumbnailMode && list_->SelectedCount() == 1)
    list_->OpenEntry(list_->SelectedEntryIndices().front());
}

// ---- commands ------------------------------------------------------------------

void CFD3View::OnFolderTreeSelChanged() {
  if (document_) document_->LoadFolder(tree_->GetCurrentPath(), 1);
}

void CFD3View::OnViewThumbnail() {
  if (paneMode() == kThumbnailMode) return;
  // The mode is changed before the folder is loaded, because the observer methods ask paneMode
  // where to put the entries. Loading first would fill the pane that is about to be hidden.
  setPaneMode(kThumbnailMode);
  showPanesForMode(kThumbnailMode);
  list_->DeleteAllRows();
  if (document_) document_->LoadFolder(tree_->GetCurrentPath(), 1);
}

void CFD3View::OnViewList() {
  if (paneMode() == kListMode) return;
  setPaneMode(kListMode);
  // Drawing is off while the tiles go, so the board does not repaint for each one removed.
  board_->SetRedraw(false);
  board_->RemoveAllItems();
  board_->SetRedraw(true);
  showPanesForMode(kListMode);
  UpdateCommandStates();
  if (document_) document_->LoadFolder(tree_->GetCurrentPath(), 1);
}

void CFD3View::OnFileNewFolder() {
  QTreeWidgetItem* item = tree_->currentItem();
  if (!item) return;
  tree_->SetContextItem(item);
  // Queued, so the tree asks for the new folder's name after the menu command has returned. The
  // context item set above tells it where the folder goes.
  QMetaObject::invokeMethod(tree_, [tree = tree_] { tree->RunCommand(FolderTree::kCmdNewFolder); },
                            Qt::QueuedConnection);
}

void CFD3View::OnViewRefresh() {
  PendingWorkScope busy(this);
  const std::string path = tree_->GetCurrentPath();
  struct stat st {};
  // The folder may have been removed by another program since it was selected. The panes are still
  // untouched here, so stopping leaves the view as it was.
  if (path.empty() || ::stat(platform::withoutTrailingSlash(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    platform::messageBox("フォルダを発見できませんでした。\n処理を中断します。", platform::Buttons::Ok);
    return;
  }
  // A folder that takes no writes is named in the rescan's report, and its
  // subfolders are still refreshed.
  if (platform::folderTakesWrites(path) && CheckDiskFree(path)) return;
  // Emptied before the rescan, so no tile or row stands for a record that the walk is changing or
  // removing.
  if (paneMode() == kThumbnailMode) {
    board_->SetRedraw(false);
    board_->RemoveAllItems();
    board_->SetRedraw(true);
    board_->RedrawNow();
  } else {
    list_->DeleteAllRows();
  }
  BringMainWindowForward();
  RefreshProgressDlg dialog;
  dialog.Create(window());
  // Walks the tree off the GUI thread while the dialog stays alive. The loading that follows has
  // to wait for its end, because the document belongs to the walk until then.
  const std::string report = document_ ? document_->RescanFolderTree(&dialog, path, tree_->desktopRoot()) : std::string();
  dialog.SetText(QStringLiteral("再表示処理中"));
  if (document_) document_->LoadFolder(path, 1);
  // Comes after the rescan, so that the tree shows the folders as they are now.
  tree_->Refresh();
  dialog.Close();
  BringMainWindowForward();
  // Told after the progress box is gone, so that nothing stands over its Cancel.
  if (!report.empty()) platform::messageBox(report, platform::Buttons::Ok, platform::Icon::Information);
}

// ---- interfaces ----------------------------------------------------------------

void CFD3View::BringMainWindowForward() {
  QWidget* top = window();
  top->raise();
  top->activateWindow();
}

// ---- the document's changes ---------------------------------------------------

void CFD3View::EntriesCleared(DocumentChanges) {
  if (paneMode() == kThumbnailMode) {
    // The emptied board is shown at once; the new tiles appear together.
    board_->SetRedraw(false);
    board_->RemoveAllItems();
    board_->SetRedraw(true);
    board_->RedrawNow();
    // Drawing stays off from here until DocumentChanged arrives with the Entries flag and turns it
    // on again. A load that clears the entries must therefore end with that change, or the board
    // would not repaint.
    board_->SetRedraw(false);
  } else {
    list_->DeleteAllRows();
  }
}

// Called per entry while a folder loads and when a new one joins the list. The records may be
// handed over with it, which saves reading them again.
void CFD3View::EntryAdded(int index, const StackInfo* stack, const ItemInfo* item) {
  if (paneMode() == kThumbnailMode)
    board_->AddItem(index, stack, item);
  else
    list_->UpdateEntry(index, stack, item);
}

// The entries behind this one move up by one, so the pane must drop the same index at once or its
// later indices would no longer match the document's.
void CFD3View::EntryRemoved(int index) {
  if (paneMode() == kThumbnailMode)
    board_->RemoveItemAt(index);
  else
    list_->DeleteRow(index);
}

// The flags can come together: the picture is renewed first, then the title and size, and the
// selection last, when the tile or row is in its final state.
void CFD3View::EntryChanged(int index, DocumentChanges changes) {
  // Its records changed (a converted file): the tile is drawn afresh.
  if (const DisplayEntry* entry = changes.testFlag(DocumentChange::Entries) && attachedDocument_
                                      ? attachedDocument_->EntryList().GetAt(index) : nullptr)
    RefreshThumbnail(entry->kind, entry->number);
  // Its title, dates or cell size changed: the tile is built again in place,
  // or the row shows them.
  if (changes.testFlag(DocumentChange::Cell)) {
    if (paneMode() == kThumbnailMode)
      board_->RebuildTile(index);
    else
      list_->UpdateEntry(index, nullptr, nullptr);
  }
  if (!changes.testFlag(DocumentChange::Selection)) return;
  if (paneMode() == kThumbnailMode) {
    // The tile is brought into view before it is selected, so the user sees the selection appear.
    board_->ScrollEntryIntoView(index);
    board_->SelectOnly(index);
  } else {
    list_->SelectOnlyRow(index);
  }
}

void CFD3View::DocumentChanged(DocumentChanges changes) {
  // This change and the end of an edit are handled alone: each returns without looking at the
  // other flags, so a sender cannot combine them with Entries.
  if (changes.testFlag(DocumentChange::CatalogueReadable)) {
    if (paneMode() == kThumbnailMode) board_->ReadWaitingPictures();
    return;
  }
  if (changes.testFlag(DocumentChange::EditEnded)) {
    // The flag is cleared before the details are shown, because that call may meet another edit
    // and set it again.
    if (std::exchange(infoWaitsForEdit_, false)) ShowSelectionImageInfo();
    return;
  }
  if (changes.testFlag(DocumentChange::Entries)) {
    const int resetScroll = changes.testFlag(DocumentChange::ScrollReset) ? 1 : 0;
    if (paneMode() == kThumbnailMode) {
      // New tiles need a place before they can be arranged or the scroll range measured. Drawing
      // comes back after both, so the finished board appears in one step.
      board_->PlaceNewItems();
      if (board_->ArrangesAutomatically())
        board_->ArrangeItems(ThumbnailPaneWnd::kVisualOrder, resetScroll, 1);
      else
        board_->UpdateScrollExtent(resetScroll, 1);
      board_->SetRedraw(true);
      board_->RedrawNow();
    } else {
      list_->Fill(-1, 1);
    }
  }
  // An empty path means no folder is open, so the tree must not go on showing one as selected.
  if (changes.testFlag(DocumentChange::Folder) && document_ && document_->GetFolderPath().empty())
    tree_->ClearSelection();
}

void CFD3View::BuildFolderTreeForDesktop(const std::string& desktopRoot) { tree_->BuildForDesktop(desktopRoot); }

int CFD3View::SelectFolderInTree(const std::string& folderPath) { return tree_->SelectFolder(folderPath); }

void CFD3View::RefreshSelectedFolder() { tree_->RefreshSelected(); }

// May end in a slash; the methods above remove it before they examine the folder.
std::string CFD3View::SelectedFolder() const { return tree_->GetCurrentPath(); }
