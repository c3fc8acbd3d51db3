/*
 * Runs the viewer: it keeps the list of documents, the place in it and the shown page, and moves
 * user commands, edits and stored rows between the panes and the catalogue. OpenViewer fills the
 * lists, restores the saved settings and shows a page. Each later move goes through
 * QuerySaveDocument first and changes the position only when that returns true, then
 * ShowViewerPage loads the panes. The document list, index_ and page_ must stay in step with the
 * two combo boxes, whose rows stand for them. UpdateCommandStates derives the state of the actions
 * from this shared state and runs after changes to it.
 */
#include "viewer/viewer_frame.h"

#include "document/app_profile.h"
#include "document/fd3_doc.h"
#include "document/image_utilities.h"
#include "document/page_edits.h"
#include "platform/clock.h"
#include "platform/user_interaction.h"
#include "dialogs/command_ids.h"
#include "frame/frame_services.h"
#include "viewer/attached_text_pane.h"
#include "viewer/image_view.h"
#include "viewer/info_pane.h"
#include "viewer/viewer_commands.h"
#include "viewer/title_combo_box.h"
#include "viewer/viewer_pane_wnd.h"
#include "viewer/viewer_tool_bar_controls.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kDefaultLayout = ViewerPaneWnd::kLayoutTile;

QString key(const char* name) { return BrowserKey(QString::fromLatin1(name)); }

// The catalogue's sort mask of a browser sort key, or 0 for the board order.
std::uint32_t sortMaskOf(int sortKey) {
  // Of the keys handled, the odd ones sort upwards and the even ones downwards. Other keys give 0,
  // which FillViewerLists takes as the order on the board.
  switch (sortKey) {
    case 1: return sortmask::kTitle;
    case 2: return sortmask::kTitle | sortmask::kDescending;
    case 7: return sortmask::kOfficialDate;
    case 8: return sortmask::kOfficialDate | sortmask::kDescending;
    case 9: return sortmask::kLastModifiedDate;
    case 10: return sortmask::kLastModifiedDate | sortmask::kDescending;
    case 11: return sortmask::kLastAccessedDate;
    case 12: return sortmask::kLastAccessedDate | sortmask::kDescending;
    default: return 0;
  }
}

// Every id of the image commands, tools and annotation tools (bars and menus).
constexpr int kFirstImageCommand = 0xBC2;
// UpdateCommandStates walks this whole range. Ids without an action are passed over there, and the
// edit commands are left out because they follow the active pane instead.
constexpr int kLastImageCommand = 0xBFC;

// Tells which image commands get a checkable action. Commands that merely run once, such as
// rotation or resolution, are not among them. The last line tests two ranges, so the annotation
// ids must stay consecutive from pointer to link in both the button and the menu set.
bool IsToolCommand(int id) {
  switch (id) {
    case vcmd::kToolDrag: case vcmd::kToolDragButton: case vcmd::kToolZoom: case vcmd::kToolZoomButton:
    case vcmd::kTrim: case vcmd::kTrimButton: case vcmd::kInvert: case vcmd::kInvertButton:
    case vcmd::kFillWhite: case vcmd::kFillWhiteButton: case vcmd::kFillBlack: case vcmd::kFillBlackButton:
    case vcmd::kOcr: case vcmd::kOcrButton: case vcmd::kGrayDisplay:
      return true;
    default:
      return (id >= vcmd::kPointerButton && id <= vcmd::kLinkButton) || (id >= vcmd::kPointerTool && id <= vcmd::kLinkTool);
  }
}

// The same form is used in both lists and in the confirmation text. A row with neither title nor
// extension still gives ".", so a list line is never empty through it.
QString itemLine(const ItemInfo& item) {
  return QString::fromStdString(item.Title) + QLatin1Char('.') + QString::fromStdString(item.Ext);
}

}  // namespace

ViewerFrame::ViewerFrame(FrameServices* frame, QWidget* host) : QObject(frame->Window()), frame_(frame) {
  panes_ = new ViewerPaneWnd(host);
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panes_);
  // Every image command and its undo end with this signal: size, format and
  // depth in the status bar follow the image.
  connect(panes_->imageView(), &ImageView::toolChanged, this, [this] { UpdateCommandStates(); });
  connect(panes_->imageView(), &ImageView::zoomChanged, this, [this] {
    UpdateCommandStates();
    // OpenViewer clears pageShown_ first, so zoom changes before a page is up do not write to the
    // status bar.
    if (pageShown_) ShowViewerImageInfo();
  });
  createCommands();
  // The frame may have no confirmation dialog; each use of it tests for null.
  if (QDialog* confirm = frame_->ConfirmLaunchDialog()) {
    if (auto* launch = confirm->findChild<QPushButton*>(QStringLiteral("launchButton")))
      connect(launch, &QPushButton::clicked, this, [this] { OnLaunchShownFile(); });
    // The confirmation stands over a page the viewer cannot show; the keys
    // that leave that page, and the help, work from it as from the viewer.
    for (int id : {vcmd::kPreviousPage, vcmd::kNextPage, vcmd::kPreviousDocument, vcmd::kNextDocument, cmd::kViewerHelp})
      if (QAction* action = frame_->Action(id)) confirm->addAction(action);
    // Showing the dialog should not take the activation. showConfirmation still checks afterwards
    // and takes it back if needed.
    confirm->setAttribute(Qt::WA_ShowWithoutActivating);
  }
}

ViewerFrame::~ViewerFrame() = default;

// ---- commands, menus and bars ---------------------------------------------

void ViewerFrame::createCommands() {
  QToolBar* bar = frame_->GetViewerToolBar();
  // Creates an action and its handler under one id and returns the action, so the caller can put
  // it into a menu or bar. Later code finds it again through frame_->Action(id).
  const auto command = [this](int id, const char* text, std::function<void()> handler) {
    QAction* action = frame_->AddCommand(id, QString::fromUtf8(text));
    frame_->SetCommandHandler(id, std::move(handler));
    return action;
  };
  // Must be registered before the file menu is built, which fetches this action by its id.
  command(vcmd::kBackToBrowser, "ブラウザに戻る(&C)", [this] { frame_->RunCommand(cmd::kViewerBack); });
  // The id is counted from the layout number: layout 1 gives 0x2938 and layout 4 gives 0x293B. The
  // four layout ids and the layout numbers must both stay consecutive.
  for (int layout = ViewerPaneWnd::kLayoutImage; layout <= ViewerPaneWnd::kLayoutTile; ++layout) {
    QAction* action = frame_->AddCommand(vcmd::kLayoutImage + layout - 1, {});
    action->setCheckable(true);
    frame_->SetCommandHandler(vcmd::kLayoutImage + layout - 1, [this, layout] {
      SetViewerFrameMode(layout);
      UpdateCommandStates();
    });
  }
  // The document commands have keys (Ctrl+Up, Ctrl+Down) and no button: the
  // window itself holds them.
  frame_->Window()->addAction(command(vcmd::kPreviousDocument, "前の文書", [this] { OnPreviousDocument(); }));
  frame_->Window()->addAction(command(vcmd::kNextDocument, "次の文書", [this] { OnNextDocument(); }));
  ViewerToolBarControls::Actions buttons;
  buttons.previousPage = command(vcmd::kPreviousPage, "<", [this] { OnPreviousPage(); });
  buttons.nextPage = command(vcmd::kNextPage, ">", [this] { OnNextPage(); });
  buttons.previousPage->setToolTip(QStringLiteral("前の頁"));
  buttons.nextPage->setToolTip(QStringLiteral("次の頁"));
  buttons.renameDocument = command(vcmd::kRenameDocumentButton, "変更", [this] { OnRenameDocumentCommand(); });
  buttons.renamePage = command(vcmd::kRenamePageButton, "変更", [this] { OnRenamePageCommand(); });
  if (bar) {
    bar->addSeparator();
    auto* controls = new ViewerToolBarControls(buttons, bar);
    bar->addWidget(controls);
    documentCombo_ = controls->documentCombo();
    pageCombo_ = controls->pageCombo();
    // activated is emitted for a choice by the user and not for setCurrentIndex, so the code below
    // can move both lists without starting another page change.
    connect(documentCombo_, &QComboBox::activated, this, [this](int line) { OnSelChangeDocument(line); });
    connect(pageCombo_, &QComboBox::activated, this, [this](int line) { OnSelChangePage(line); });
  }

  auto* file = new QMenu(QStringLiteral("ファイル(&F)"), frame_->Window());
  file->addAction(command(vcmd::kRenameDocument, "文書タイトルの変更(&S)...", [this] { OnRenameDocumentCommand(); }));
  file->addAction(command(vcmd::kRenamePage, "頁タイトルの変更(&R)...", [this] { OnRenamePageCommand(); }));
  file->addSeparator();
  file->addAction(command(vcmd::kMail, "メール送信(&M)...", [this] { OnMail(); }));
  file->addAction(command(vcmd::kPrint, "印刷(&P)...", [this] { OnPrint(); }));
  file->addSeparator();
  file->addAction(frame_->Action(vcmd::kBackToBrowser));
  auto* edit = new QMenu(QStringLiteral("編集(&E)"), frame_->Window());
  const std::pair<int, const char*> edits[] = {{vcmd::kEditUndo, "元に戻す(&U)"},
                                               {vcmd::kEditCut, "切り取り(&T)"},
                                               {vcmd::kEditCopy, "コピー(&C)"},
                                               {vcmd::kEditPaste, "貼り付け(&P)"},
                                               {vcmd::kEditDelete, "削除(&D)"},
                                               {vcmd::kEditSelectAll, "全てを選択(&A)"}};
  // The init capture copies the id into the handler, which outlives the loop variable.
  for (const auto& [id, text] : edits) edit->addAction(command(id, text, [this, id = id] { OnEditCommand(id); }));
  // Focus, selection and clipboard can change without any viewer command, so the states are worked
  // out again each time the menu opens.
  connect(edit, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
  auto* view = new QMenu(QStringLiteral("表示(&V)"), frame_->Window());
  // The three bar toggles flip the bar's real visibility; the check mark is then set from that
  // visibility by UpdateCommandStates, not by the click.
  QAction* viewerBar = command(vcmd::kViewerToolBarToggle, "メインツールバー(&M)", [this] {
    frame_->GetViewerToolBar()->setVisible(!frame_->GetViewerToolBar()->isVisible());
    UpdateCommandStates();
  });
  QAction* imageBar = command(vcmd::kImageToolBarToggle, "画像ツールバー(&I)", [this] {
    frame_->GetImageToolBar()->setVisible(!frame_->GetImageToolBar()->isVisible());
    UpdateCommandStates();
  });
  QAction* statusBar = command(vcmd::kStatusBarToggle, "ステータスバー(&S)", [this] {
    frame_->Window()->statusBar()->setVisible(!frame_->Window()->statusBar()->isVisible());
    UpdateCommandStates();
  });
  for (QAction* toggle : {viewerBar, imageBar, statusBar}) {
    toggle->setCheckable(true);
    view->addAction(toggle);
  }
  view->addSeparator();
  const std::pair<int, const char*> images[] = {{vcmd::kToolDrag, "ドラッグ(&D)"},
                                                {vcmd::kToolZoom, "拡大/縮小(&Z)"},
                                                {vcmd::kFitWhole, "全体表示(&W)"},
                                                {vcmd::kFitWidth, "幅に合わせる(&H)"},
                                                {vcmd::kFitHeight, "高さに合わせる(&V)"},
                                                {vcmd::kGrayDisplay, "グレースケール表示(&G)"}};
  for (const auto& [id, text] : images) {
    QAction* action = command(id, text, [this, id = id] {
      panes_->imageView()->OnCommand(id);
      UpdateCommandStates();
    });
    // Only these three have a lasting state to show; the fit commands act once and stay without a
    // check mark.
    action->setCheckable(id == vcmd::kToolDrag || id == vcmd::kToolZoom || id == vcmd::kGrayDisplay);
    view->addAction(action);
  }
  connect(view, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });

  // The inner handler captures this and the id by value. The reference to command is used only
  // while the menus are being built, so it does not outlive this function.
  const auto imageCommand = [this, &command](int id, const char* text) {
    QAction* action = command(id, text, [this, id] {
      panes_->imageView()->OnCommand(id);
      UpdateCommandStates();
    });
    action->setCheckable(IsToolCommand(id));
    return action;
  };
  imageMenu_ = new QMenu(QStringLiteral("画像(&I)"), frame_->Window());
  const std::pair<int, const char*> imageItems[] = {
      {vcmd::kResolution, "解像度の変更(&R)..."}, {vcmd::kRotate, "回転(&O)..."},
      {vcmd::kBinarise, "白黒２値化(&B)"},        {vcmd::kGreyScale, "グレースケール化(&G)"},
      {vcmd::kDespeckle, "ノイズ除去(&N)"},       {0, nullptr},
      {vcmd::kTrim, "トリミング(&T)"},            {vcmd::kInvert, "白黒反転(&I)"},
      {vcmd::kFillWhite, "白塗りつぶし(&W)"},     {vcmd::kFillBlack, "黒塗りつぶし(&K)"},
      {0, nullptr},                               {vcmd::kOcr, "OCR(&C)"}};
  for (const auto& [id, text] : imageItems) {
    // An id of 0 marks a separator in these tables.
    if (id == 0)
      imageMenu_->addSeparator();
    else
      imageMenu_->addAction(imageCommand(id, text));
  }
  // Deskew has no item of its own; the rotation dialog offers it.
  command(vcmd::kDeskew, "傾き補正", [this] {
    panes_->imageView()->OnCommand(vcmd::kDeskew);
    UpdateCommandStates();
  });
  annotationMenu_ = new QMenu(QStringLiteral("注釈(&A)"), frame_->Window());
  const std::pair<int, const char*> annotationItems[] = {
      {vcmd::kSelectAnnotationsTool, "注釈の選択(&S)"}, {vcmd::kTextBoxTool, "メモ(&M)"},
      {vcmd::kHighlightTool, "マーカー(&H)"},           {vcmd::kRedactionTool, "塗りつぶし(&F)"},
      {vcmd::kPointerTool, "矢印(&A)"},                 {vcmd::kLinkTool, "URL(&U)"}};
  for (const auto& [id, text] : annotationItems) annotationMenu_->addAction(imageCommand(id, text));
  for (QMenu* menu : {imageMenu_, annotationMenu_})
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
  for (QMenu* menu : {file, edit, view, imageMenu_, annotationMenu_}) frame_->AddViewerMenu(menu);

  // The image tool bar, in its order; its buttons share the commands' handlers.
  if (QToolBar* images = frame_->GetImageToolBar()) {
    // The buttons have ids of their own, apart from the menu's: dragging is 0xBC2 here and 0xBE6
    // in the view menu. Each id goes to ImageView::OnCommand as it is, so a command added to both
    // places needs both ids handled there and in IsToolCommand.
    const std::pair<int, const char*> buttons[] = {
        {vcmd::kToolDragButton, "ドラッグ"},          {vcmd::kToolZoomButton, "拡大/縮小"},
        {vcmd::kRotateButton, "回転"},                {vcmd::kFitWholeButton, "全体表示"},
        {vcmd::kFitWidthButton, "幅に合わせる"},      {vcmd::kFitHeightButton, "高さに合わせる"},
        {0, nullptr},                                 {vcmd::kResolutionButton, "解像度の変更"},
        {vcmd::kTrimButton, "トリミング"},            {vcmd::kFillBlackButton, "黒塗りつぶし"},
        {vcmd::kFillWhiteButton, "白塗りつぶし"},     {vcmd::kInvertButton, "白黒反転"},
        {0, nullptr},                                 {vcmd::kOcrButton, "OCR"},
        {0, nullptr},                                 {vcmd::kSelectAnnotationsButton, "注釈の選択"},
        {vcmd::kTextBoxButton, "メモ"},               {vcmd::kHighlightButton, "マーカー"},
        {vcmd::kRedactionButton, "塗りつぶし"},       {vcmd::kPointerButton, "矢印"},
        {vcmd::kLinkButton, "URL"}};
    for (const auto& [id, text] : buttons) {
      if (id == 0)
        images->addSeparator();
      else
        images->addAction(imageCommand(id, text));
    }
  }
  // A region's recognised text goes to the attached text or the comment.
  connect(panes_->imageView(), &ImageView::ocrTextRecognised, this, [this](const QString& text, int target) {
    // Target 1 is the comment in the information pane; any other value goes to the attached text.
    if (target == 1)
      panes_->infoPane()->AppendComment(text.toStdString());
    else
      panes_->textPane()->AppendText(text.toStdString());
  });
  connect(panes_->imageView(), &ImageView::prompt, this, [this](const QString& text) {
    // An empty prompt takes the previous one away.
    if (text.isEmpty())
      frame_->Window()->statusBar()->clearMessage();
    else
      frame_->Window()->statusBar()->showMessage(text);
  });
}

// True only when the image commands have something to act on: a page is up, it is an image and the
// layout includes the image pane. The state of the image tool bar counts as the user's own choice
// only then.
bool ViewerFrame::pageShowsImagePane() const {
  const int layout = panes_->mode();
  return pageShown_ && item_.IsImage() &&
         (layout == ViewerPaneWnd::kLayoutImage || layout == ViewerPaneWnd::kLayoutTile);
}

void ViewerFrame::UpdateCommandStates() {
  const auto set = [this](int id, bool enabled, bool checked = false) {
    // Ids without an action are skipped. A checkable action is unchecked when the caller gives no
    // third argument, so each checkable id must pass its state here.
    if (QAction* action = frame_->Action(id)) {
      action->setEnabled(enabled);
      if (action->isCheckable()) action->setChecked(checked);
    }
  };
  // page_ counts from 1 and index_ from 0, hence the different limits: on page 4 of 4 "next" is
  // off, and so it is at index 3 of 4 documents.
  const int pages = pageCount();
  set(vcmd::kPreviousPage, open_ && page_ > 1);
  set(vcmd::kNextPage, open_ && page_ < pages);
  set(vcmd::kPreviousDocument, open_ && index_ > 0);
  set(vcmd::kNextDocument, open_ && index_ < static_cast<int>(documents_.size()) - 1);
  for (int layout = ViewerPaneWnd::kLayoutImage; layout <= ViewerPaneWnd::kLayoutTile; ++layout)
    set(vcmd::kLayoutImage + layout - 1, true, panes_->mode() == layout);
  for (int id = vcmd::kEditUndo; id <= vcmd::kEditSelectAll; ++id) set(id, open_ && EditCommandEnabled(id));
  // The text changes with the state, so one menu entry serves both directions. While an annotation
  // is being edited, the entry belongs to that editor and stays "undo".
  if (QAction* undo = frame_->Action(vcmd::kEditUndo)) {
    // The image's one step of undo, once taken back, is offered again as redo.
    const bool redo = panes_->activePane() == ViewerPaneWnd::kPaneImage && panes_->imageView()->editingAnnotation() == nullptr &&
                      panes_->imageView()->undoState() == ImageView::kCanRedo;
    undo->setText(redo ? QStringLiteral("やり直し(&U)") : QStringLiteral("元に戻す(&U)"));
  }
  ImageView* image = panes_->imageView();
  const bool imageCommands = pageShowsImagePane();
  for (int id = kFirstImageCommand; id <= kLastImageCommand; ++id)
    if (id < vcmd::kEditUndo || id > vcmd::kEditSelectAll) set(id, imageCommands && image->CommandEnabled(id), image->CommandChecked(id));
  set(vcmd::kPrint, open_ && imageCommands && image->hasImage());
  set(vcmd::kMail, open_ && pageShown_);
  // first is 1 for a stack and 0 for a single item. The test for an empty list must come before
  // the indexing, because this function also runs when no document is loaded.
  const bool single = !documents_.empty() && documents_[static_cast<std::size_t>(index_)].first == 0;
  set(vcmd::kRenameDocument, open_ && pageShown_);
  set(vcmd::kRenamePage, open_ && pageShown_);
  // The button is looked up apart from the menu entry because it follows a different rule: it is
  // off for a single item, while the entry only needs a shown page.
  if (QAction* button = frame_->Action(vcmd::kRenamePageButton)) button->setEnabled(open_ && !single);
  set(vcmd::kViewerToolBarToggle, true, frame_->GetViewerToolBar()->isVisible());
  set(vcmd::kImageToolBarToggle, imageCommands, frame_->GetImageToolBar()->isVisible());
  set(vcmd::kStatusBarToggle, true, frame_->Window()->statusBar()->isVisible());
}

void ViewerFrame::OnEditCommand(int commandId) {
  // The switch must match the one in EditCommandEnabled, or a command would be enabled for one
  // pane and carried out in another. A pane value that is neither information nor text counts as
  // the image.
  switch (panes_->activePane()) {
    case ViewerPaneWnd::kPaneInfo: panes_->infoPane()->EditCommand(commandId); break;
    case ViewerPaneWnd::kPaneText: panes_->textPane()->EditCommand(commandId); break;
    default: panes_->imageView()->EditCommand(commandId); break;
  }
}

bool ViewerFrame::EditCommandEnabled(int commandId) const {
  switch (panes_->activePane()) {
    case ViewerPaneWnd::kPaneInfo: return panes_->infoPane()->EditCommandEnabled(commandId);
    case ViewerPaneWnd::kPaneText: return panes_->textPane()->EditCommandEnabled(commandId);
    default: return panes_->imageView()->EditCommandEnabled(commandId);
  }
}

// ---- opening and closing ------------------------------------------------------

bool ViewerFrame::CompareBoardPositions(const ViewerRequest::BoardEntry& a, const ViewerRequest::BoardEntry& b) {
  // Entries whose heights differ by no more than the tolerance count as one row and go left to
  // right; otherwise the smaller y comes first. With a tolerance t, heights 0 and t share a row,
  // as do t and 2t, but 0 and 2t do not.
  if (std::abs(a.y - b.y) > kBoardRowTolerance) return a.y < b.y;
  return a.x < b.x;
}

void ViewerFrame::attach(const ViewerRequest& request) {
  // Trailing slashes are removed, though a lone "/" stays: "/data/box//" becomes "/data/box".
  folder_ = request.folderPath;
  while (folder_.size() > 1 && folder_.back() == '/') folder_.pop_back();
  // An open document is preferred to a bare database. With neither, edits_ is null, and the
  // functions that read or save pages return early or leave their lines empty.
  if (request.document != nullptr)
    edits_ = std::make_unique<PageEdits>(*request.document);
  else if (request.database != nullptr)
    edits_ = std::make_unique<PageEdits>(*request.database, folder_);
  else
    edits_.reset();
  // The image view only borrows the pointer, so it has to be given the new one, or null, each time
  // edits_ is replaced.
  panes_->imageView()->SetPageEdits(edits_.get());
}

void ViewerFrame::FillViewerLists(const ViewerRequest& request) {
  attach(request);
  // Makes OnSelChangeDocument ignore the list while it is being rebuilt and its rows do not yet
  // match.
  filling_ = true;
  documents_.clear();
  documentCombo_->clear();
  // A sorted list comes from the catalogue and needs edits_; without it the board entries of the
  // request are used even when a sort key is set.
  if (const std::uint32_t mask = sortMaskOf(request.sortKey); mask != 0 && edits_ != nullptr) {
    documents_ = edits_->Reads().SortedDocuments(mask);
  } else {
    std::vector<ViewerRequest::BoardEntry> entries = request.boardEntries;
    // Rows are not a strict order (a chain of near rows), so the sort is a
    // stable pass in board order of the rows' own sequence.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return CompareBoardPositions(a, b); });
    // Any kind other than 0 becomes 1, the same form that the search for the requested document
    // and ShowViewerPage use.
    for (const auto& e : entries) documents_.emplace_back(e.kind != 0 ? 1 : 0, e.number);
  }
  // Stays 0, the first document, when the requested one is not in the list. If it is listed twice,
  // the later place wins.
  index_ = 0;
  for (std::size_t i = 0; i < documents_.size(); ++i) {
    const auto [stack, number] = documents_[i];
    // A document whose row cannot be read still adds a line, an empty one. Skipping it would shift
    // the lines after it away from their places in documents_.
    QString line;
    if (edits_ != nullptr) {
      const PageReads& reads = edits_->Reads();
      if (stack) {
        if (const auto info = reads.Stack(number)) line = QString::fromStdString(info->Title);
      } else if (const auto info = reads.Item(number)) {
        line = itemLine(*info);
      }
    }
    documentCombo_->addItem(line);
    if (stack == (request.kind != 0 ? 1 : 0) && number == request.number) index_ = static_cast<int>(i);
  }
  documentCombo_->setCurrentIndex(index_);
  filling_ = false;
}

// The page count is not stored anywhere else: it is the number of rows in the page list.
// fillPageCombo must therefore have run for the current document before any test of page limits.
int ViewerFrame::pageCount() const { return pageCombo_ ? pageCombo_->count() : 0; }

void ViewerFrame::fillPageCombo() {
  // Cleared before the early return, so that without documents the page count is 0 and the paging
  // commands go off.
  pageCombo_->clear();
  if (documents_.empty() || edits_ == nullptr) return;
  const PageReads& reads = edits_->Reads();
  const auto [stack, number] = documents_[static_cast<std::size_t>(index_)];
  if (stack) {
    const int pages = reads.Stack(number).value_or(StackInfo{}).PageCount;
    // One row for each page, even when a page cannot be read, as row n - 1 stands for page n.
    for (int page = 1; page <= pages; ++page)
      pageCombo_->addItem(itemLine(reads.StackPage(number, page).value_or(ItemInfo{})));
  } else {
    pageCombo_->addItem(itemLine(reads.Item(number).value_or(ItemInfo{})));
  }
}

void ViewerFrame::OpenViewer(const ViewerRequest& request) {
  // Cleared until ShowViewerPage has loaded the new page, so nothing treats the previous page as
  // shown in the meantime.
  pageShown_ = false;
  FillViewerLists(request);
  fillPageCombo();
  page_ = 1;
  // A page named by the request comes first, then the stack's own current page, then page 1.
  if (request.page > 0) {
    page_ = request.page;
  } else if (request.kind != 0 && edits_ != nullptr) {
    if (const auto info = edits_->Reads().Stack(request.number)) page_ = info->CurPageNo;
  }
  // The stored or requested number may no longer exist: page 9 of 4 becomes 4. With no pages the
  // upper limit is still 1, which keeps the range valid for clamp.
  page_ = std::clamp(page_, 1, std::max(1, pageCount()));
  pageCombo_->setCurrentIndex(page_ - 1);

  auto profile = OpenAppProfile();
  const int layout = profile->value(key("ViewerFrameMode"), kDefaultLayout).toInt();
  panes_->SetSplitPositions(profile->value(key("ViewerFrameBarPosX"), 500).toInt(),
                            profile->value(key("ViewerFrameBarPosY"), 500).toInt());
  panes_->SetActivePane(profile->value(key("ViewerActiveFrame"), ViewerPaneWnd::kPaneImage).toInt());
  panes_->imageView()->SetGrayScaling(static_cast<short>(profile->value(key("ViewerImageViewGrayScaling"), 2).toInt()));
  frame_->GetViewerToolBar()->setVisible(profile->value(key("ViewerToolBarShow"), 1).toInt() != 0);
  // Holds the user's wish for the image tool bar, apart from its visibility at the moment, since
  // the bar is also hidden for pages and layouts without an image.
  imageToolBarVisible_ = profile->value(key("ViewerImageToolBarShow"), 1).toInt() != 0;
  // Must be set before the two calls below: the tool bar, the menus and the command states all
  // test it.
  open_ = true;
  // A stored layout outside 1 to 4 falls back to the tiled one.
  SetViewerFrameMode(layout >= 1 && layout <= 4 ? layout : kDefaultLayout);
  ShowViewerPage();
}

bool ViewerFrame::CloseViewer(bool offerCancel) {
  // Nothing has been touched at this point, so a refusal leaves the viewer open as it was.
  if (!QuerySaveDocument(offerCancel)) return false;
  // Has to come before documents_ is cleared, as it reports the entry at index_.
  leaveDocument();
  panes_->ShowPanes(false);
  if (QDialog* confirm = frame_->ConfirmLaunchDialog()) hideConfirmation(*confirm);
  // The settings are read from the live bars and panes, so this and the writes below come before
  // the bars are hidden; otherwise both would be stored as switched off.
  rememberImageToolBar();
  auto profile = OpenAppProfile();
  profile->setValue(key("ViewerFrameMode"), panes_->mode());
  profile->setValue(key("ViewerActiveFrame"), panes_->activePane());
  profile->setValue(key("ViewerFrameBarPosX"), panes_->splitX());
  profile->setValue(key("ViewerFrameBarPosY"), panes_->splitY());
  profile->setValue(key("ViewerImageViewGrayScaling"), panes_->imageView()->grayScaling());
  profile->setValue(key("ViewerToolBarShow"), frame_->GetViewerToolBar()->isVisible() ? 1 : 0);
  profile->setValue(key("ViewerImageToolBarShow"), imageToolBarVisible_ ? 1 : 0);
  profile->sync();
  frame_->GetViewerToolBar()->hide();
  frame_->GetImageToolBar()->hide();
  panes_->imageView()->Clear();
  // The image's size, format and depth leave with it: an edit given up
  // ("いいえ") must not stay in the status bar.
  ShowViewerImageInfo();
  panes_->infoPane()->Clear();
  panes_->textPane()->Clear();
  documents_.clear();
  documentCombo_->clear();
  pageCombo_->clear();
  pageShown_ = false;
  open_ = false;
  return true;
}

// ---- saving ---------------------------------------------------------------------

bool ViewerFrame::QuerySaveDocument(bool offerCancel) {
  // Other pages have no editable panes loaded, so there is nothing to ask or write for them.
  if (!open_ || !pageShown_ || !item_.IsImage() || edits_ == nullptr) return true;
  ImageView* image = panes_->imageView();
  InfoPane* info = panes_->infoPane();
  AttachedTextPane* text = panes_->textPane();
  // rowUnsaved_ counts as a change although no pane shows one, so a row that failed earlier brings
  // the question up again.
  const bool changed = rowUnsaved_ || text->IsModified() || info->IsModified() || image->annotationChanged() ||
                       image->imageChanged();
  if (changed) {
    const auto answer = platform::messageBox("文書が変更されています。\n保存しますか？",
                                             offerCancel ? platform::Buttons::YesNoCancel : platform::Buttons::YesNo,
                                             platform::Icon::Question);
    if (answer == platform::Answer::No) return true;
    if (answer == platform::Answer::Cancel) return false;
  }
  frame_->Window()->statusBar()->showMessage(QStringLiteral("データを保存中です。"));
  // There is no return between here and restoreOverrideCursor, which must be reached once for this
  // call.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto tellCatalogueFailure = [this](int code) {
    platform::messageBox(edits_->FailureForUser(code), platform::Buttons::Ok, platform::Icon::Warning);
  };
  // The panes write into a copy; item_ takes it over at the end, and storedRow_ is compared with
  // it.
  ItemInfo item = item_;
  // A page row that could not be written before is written now.
  bool saved = rowUnsaved_;
  bool attributesKept = true;
  if (info->Save(item, creator_, keyword_, comment_)) {
    // A code other than 0 means failure. MarkSaved is called only on success, so after a failure
    // the texts still count as changed and are offered again.
    if (const int code = edits_->SaveAttributes(item.ItemNo, creator_, keyword_, comment_); code != 0) {
      tellCatalogueFailure(code);
      attributesKept = false;
    } else {
      info->MarkSaved();
      saved = true;
    }
  }
  if (image->Save()) saved = true;
  // Runs before RecordPageLeft because it may change the row, and the row is to be written with
  // that change.
  if (text->Save(item, *edits_)) saved = true;
  // Compared with the row as stored, so that what a failed write left out
  // (an issue date, a new attached text's extension) is written next time.
  if (const int code = edits_->RecordPageLeft(storedRow_, item, saved); code == 0) {
    // When nothing was saved, only the last-accessed date was taken over, so the stored copy must
    // not pick up other fields.
    if (saved)
      storedRow_ = item;
    else
      storedRow_.LastAccessedDate = item.LastAccessedDate;
    rowUnsaved_ = false;
  } else if (saved) {
    // Only a last-accessed date is not worth a box on every page turn.
    if (attributesKept) tellCatalogueFailure(code);
    // saved started as rowUnsaved_, so the flag survives a second failure. A failure with nothing
    // saved leaves it false and the page can be left.
    rowUnsaved_ = true;
  }
  // Taken over even after a failure: item_ carries the new values to the next attempt, while
  // storedRow_ still shows what the catalogue holds.
  item_ = item;
  frame_->Window()->statusBar()->clearMessage();
  QApplication::restoreOverrideCursor();
  // What could not be written exists only on the screen: the viewer stays
  // on the page (a box has told why), so the user can save again or leave
  // it unsaved by answering No. An emptied text whose file could not be
  // removed holds nothing to lose: the file keeps its text, and the page is
  // left.
  const bool typedTextKept = text->IsModified() && !text->toPlainText().isEmpty();
  return attributesKept && !rowUnsaved_ && !image->imageChanged() && !image->annotationChanged() && !typedTextKept;
}

// ---- showing a page -----------------------------------------------------------

void ViewerFrame::SetViewerFrameMode(int layout) {
  // Read before SetMode, because the code below needs the layout being left.
  const int before = panes_->mode();
  const bool imageLayout = layout == ViewerPaneWnd::kLayoutImage || layout == ViewerPaneWnd::kLayoutTile;
  if (imageLayout) {
    frame_->GetImageToolBar()->setVisible(open_ && item_.IsImage() && imageToolBarVisible_);
  } else {
    // Only on the way out of an image layout is the visibility the user's choice. Going from text
    // to information, the bar is already hidden, and recording that would lose the wish to see it.
    if ((before == ViewerPaneWnd::kLayoutImage || before == ViewerPaneWnd::kLayoutTile) && pageShown_ &&
        item_.IsImage())
      imageToolBarVisible_ = frame_->GetImageToolBar()->isVisible();
    frame_->GetImageToolBar()->hide();
  }
  // Must precede UpdateCommandStates, which reads the new layout back from the panes.
  panes_->SetMode(layout);
  // The 画像 and 注釈 menus serve only an image page in a layout with the image.
  const bool images = imageLayout && open_ && pageShown_ && item_.IsImage();
  if (imageMenu_) imageMenu_->setEnabled(images);
  if (annotationMenu_) annotationMenu_->setEnabled(images);
  UpdateCommandStates();
}

void ViewerFrame::rememberImageToolBar() {
  // Callers run this before ShowViewerPage, while item_ is still the page being left. On a page
  // without an image the bar was hidden by the viewer itself, so its state is not recorded.
  if (pageShowsImagePane()) imageToolBarVisible_ = frame_->GetImageToolBar()->isVisible();
}

void ViewerFrame::ShowViewerPage() {
  // With no documents or no catalogue access the panes are left as they are.
  if (documents_.empty() || edits_ == nullptr) return;
  const PageReads& reads = edits_->Reads();
  const auto [stack, number] = documents_[static_cast<std::size_t>(index_)];
  // page_ matters only for a stack. A row that cannot be read becomes a default ItemInfo, and the
  // code goes on with that.
  item_ = (stack ? reads.StackPage(number, page_) : reads.Item(number)).value_or(ItemInfo{});
  // The copy as read is the base that QuerySaveDocument compares with; it moves on only after a
  // successful write.
  storedRow_ = item_;
  rowUnsaved_ = false;
  QDialog* confirm = frame_->ConfirmLaunchDialog();
  if (item_.IsImage()) {
    if (confirm) hideConfirmation(*confirm);
    panes_->ShowPanes(true);
    PageAttributes attributes = reads.Attributes(item_.ItemNo);
    creator_ = std::move(attributes.creator);
    keyword_ = std::move(attributes.keyword);
    comment_ = std::move(attributes.comment);
    // Set before the layout is applied, because the image and annotation menus are enabled only
    // for a shown page.
    pageShown_ = true;
    // Applied again with the same layout, since a page without an image may have hidden the tool
    // bar and disabled the menus.
    SetViewerFrameMode(panes_->mode());
    panes_->imageView()->LoadImage(folder_, item_);
    panes_->infoPane()->Fill(item_, creator_, keyword_, comment_);
    panes_->textPane()->Load(folder_, item_);
    // After LoadImage, as size, format and depth are asked of the loaded image.
    ShowViewerImageInfo();
  } else {
    // Such a page counts as shown too: mail and the rename commands work on it, and saving is
    // skipped by the IsImage test.
    pageShown_ = true;
    panes_->ShowPanes(false);
    frame_->GetImageToolBar()->hide();
    if (imageMenu_) imageMenu_->setEnabled(false);
    if (annotationMenu_) annotationMenu_->setEnabled(false);
    if (confirm) {
      if (auto* name = confirm->findChild<QLabel*>(QStringLiteral("fileKindText")))
        name->setText(itemLine(item_) + QStringLiteral("は、Viewerでは表示できないファイル形式です。"));
      showConfirmation(*confirm);
    }
    // Blanked directly. The image view is not cleared here, so ShowViewerImageInfo could still
    // report the image of the page before.
    for (int pane : {pane::kPane2400, pane::kPane2401, pane::kPane2402}) frame_->SetStatusPaneText(pane, {});
  }
  UpdateCommandStates();
}

// The confirmation is shown over the view without taking the keyboard: the
// user pages on with Ctrl+arrows past a document the viewer cannot show.
void ViewerFrame::showConfirmation(QDialog& confirm) {
  // Noted before show, to tell afterwards whether the dialog took the activation from the viewer.
  // If another window was active, the viewer does not push itself forward.
  const bool frameActive = frame_->Window()->isActiveWindow();
  // The text has just changed, so the size must be settled before it is used for centring. With
  // the view's centre at 600, 400 and a dialog of 300 x 120, the corner goes to 450, 340.
  confirm.adjustSize();
  QWidget* view = panes_->parentWidget() ? panes_->parentWidget() : frame_->Window();
  const QPoint centre = view->mapToGlobal(view->rect().center());
  confirm.move(centre - QPoint(confirm.width() / 2, confirm.height() / 2));
  confirm.show();
  if (frameActive && !frame_->Window()->isActiveWindow()) frame_->Window()->activateWindow();
}

// The keyboard goes back to the window when the confirmation had it.
void ViewerFrame::hideConfirmation(QDialog& confirm) {
  // Asked before hide, since a hidden dialog is no longer active. Without the test, each page
  // change would activate the main window.
  const bool hadKeyboard = confirm.isVisible() && confirm.isActiveWindow();
  confirm.hide();
  if (hadKeyboard) frame_->Window()->activateWindow();
}

void ViewerFrame::ShowViewerImageInfo() {
  // The values come from the image in the view and not from the catalogue row, so they include
  // edits that are not saved yet.
  ImageView* image = panes_->imageView();
  if (!image->hasImage()) {
    for (int pane : {pane::kPane2400, pane::kPane2401, pane::kPane2402}) frame_->SetStatusPaneText(pane, {});
    return;
  }
  frame_->SetStatusPaneText(pane::kPane2400,
                            QStringLiteral("%1 x %2").arg(image->imageSize().width()).arg(image->imageSize().height()));
  frame_->SetStatusPaneText(pane::kPane2401, QString::fromStdString(GetImageFormatName(image->formatCode())));
  frame_->SetStatusPaneText(pane::kPane2402,
                            QString::fromStdString(GetColorDepthName(image->formatCode(), image->bitsPerPixel())));
}

// ---- navigation -------------------------------------------------------------------

void ViewerFrame::OnPreviousPage() {
  // The limits are tested before the save question, so at the first page the command does nothing
  // and asks nothing. No cancel is offered, but a failed save still keeps the page.
  if (!open_ || page_ <= 1 || !QuerySaveDocument(false)) return;
  rememberImageToolBar();
  --page_;
  pageCombo_->setCurrentIndex(page_ - 1);
  ShowViewerPage();
}

void ViewerFrame::OnNextPage() {
  // The tests work as in OnPreviousPage, with the last page as the limit.
  if (!open_ || page_ >= pageCount() || !QuerySaveDocument(false)) return;
  rememberImageToolBar();
  ++page_;
  pageCombo_->setCurrentIndex(page_ - 1);
  ShowViewerPage();
}

void ViewerFrame::OnSelChangePage(int line) {
  if (!open_ || line < 0 || line >= pageCount()) return;
  if (!QuerySaveDocument(false)) {
    // The list already shows the line the user picked, so it is set back to the page that stays
    // open.
    pageCombo_->setCurrentIndex(page_ - 1);
    return;
  }
  rememberImageToolBar();
  // Lines count from 0 and pages from 1. Picking the page already shown is not filtered out: it is
  // saved if needed and loaded again.
  page_ = line + 1;
  pageCombo_->setCurrentIndex(line);
  ShowViewerPage();
}

// Tells the callback, if one is set, which document is being left. It reads index_, so it must run
// before the index moves or the list is emptied. Turning pages within a document does not call it.
void ViewerFrame::leaveDocument() {
  if (refresh_ && !documents_.empty()) {
    const auto [stack, number] = documents_[static_cast<std::size_t>(index_)];
    refresh_(stack, number);
  }
}

void ViewerFrame::switchDocument(int index) {
  if (!open_ || index < 0 || index >= static_cast<int>(documents_.size())) return;
  // The save comes before the callback, so that whoever is told finds the changes already written.
  if (!QuerySaveDocument(false)) {
    documentCombo_->setCurrentIndex(index_);
    return;
  }
  leaveDocument();
  rememberImageToolBar();
  index_ = index;
  documentCombo_->setCurrentIndex(index_);
  // Fills the list for the new index_, so it follows the assignment; page and row are then set to
  // the first.
  fillPageCombo();
  // Moving between documents starts at page 1; the stack's stored current page is used only by
  // OpenViewer.
  page_ = 1;
  pageCombo_->setCurrentIndex(0);
  ShowViewerPage();
  documentCombo_->setFocus();
}

void ViewerFrame::OnPreviousDocument() {
  if (index_ > 0) switchDocument(index_ - 1);
}

void ViewerFrame::OnNextDocument() {
  // The size is turned into an int before 1 is taken off: for an empty list that gives -1 and the
  // test fails, where the unsigned value would wrap to a huge number.
  if (index_ < static_cast<int>(documents_.size()) - 1) switchDocument(index_ + 1);
}

void ViewerFrame::OnSelChangeDocument(int line) {
  // Choosing the document already shown neither asks to save nor loads anything, unlike the page
  // list.
  if (filling_ || line == index_) return;
  switchDocument(line);
}
