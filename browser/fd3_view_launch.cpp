// The browser view's launching: registered applications and the program's
// own actions on the selected documents of the active pane, mail, and the
// list pane's opening, row drags and dropped files.

#include "browser/board_copy_move.h"
#include "browser/board_operations.h"
#include "browser/entry_commands.h"
#include "browser/fd3_view.h"
#include "browser/folder_board_source.h"
#include "browser/folder_tree.h"
#include "browser/list_drag.h"
#include "browser/list_pane.h"
#include "document/fd3_doc.h"
#include "document/launch_documents.h"
#include "platform/paths.h"
#include "dialogs/command_ids.h"
#include "frame/frame_services.h"
#include "dialogs/ocr_command.h"

#include <QApplication>
#include <QToolBar>
#include <QToolButton>

// Sends the documents selected in the active pane, board or list, to a registered application, to
// mail or to a folder of the tree. Button presses, menu entries and drops on a button all end in
// OnLaunchApplication with a zero-based index, and the selection is read there rather than carried
// by the drag. Drop targets come from the widget under the global point, the application bar
// before the folder tree; a target left as constructed means there is nothing to drop on.
// attachListLaunching wires the list's drags to a document, attachLaunchCommands the frame's
// commands and the board's drops.
ThumbnailPaneWnd::OutsideTarget ApplicationButtonAt(FrameServices* frame, QPoint global) {
  ThumbnailPaneWnd::OutsideTarget target;
  QWidget* under = QApplication::widgetAt(global);
  QToolBar* applications = frame ? frame->GetApplicationBar() : nullptr;
  if (!under || !applications || !applications->isAncestorOf(under)) return target;
  auto* button = qobject_cast<QToolButton*>(under);
  const int id = button && button->defaultAction() ? button->defaultAction()->data().toInt() : -1;
  // The range is half open: kFirstApplicationButton + 2 gives button 2, while
  // kFirstApplicationButton + kMaxRegisteredApplications is already outside.
  if (id >= cmd::kFirstApplicationButton && id < cmd::kFirstApplicationButton + FrameServices::kMaxRegisteredApplications) {
    target.kind = ThumbnailPaneWnd::OutsideTarget::Application;
    target.button = id - cmd::kFirstApplicationButton;
  }
  return target;
}

ThumbnailPaneWnd::OutsideTarget CFD3View::outsideTargetAt(QPoint global) const {
  ThumbnailPaneWnd::OutsideTarget target;
  QWidget* under = QApplication::widgetAt(global);
  if (!under) return target;
  QToolBar* applications = frame_ ? frame_->GetApplicationBar() : nullptr;
  // A point on the bar is settled here even between buttons, so the tree is not tried for it.
  if (applications && applications->isAncestorOf(under)) return ApplicationButtonAt(frame_, global);
  // itemAt expects viewport coordinates, so the point is mapped to the viewport and not to the
  // tree widget. Empty space below the last item yields no item and so no target.
  QWidget* treeArea = tree_->viewport();
  if (under == treeArea || treeArea->isAncestorOf(under)) {
    if (QTreeWidgetItem* item = tree_->itemAt(treeArea->mapFromGlobal(global))) {
      target.kind = ThumbnailPaneWnd::OutsideTarget::Tree;
      target.folder = tree_->GetItemPath(item);
    }
  }
  return target;
}

std::vector<int> CFD3View::activeSelection() const {
  return paneMode() == kThumbnailMode ? board_->SelectedEntryIndices() : list_->SelectedEntryIndices();
}

EntryCommandWords CFD3View::activeWords() const {
  return paneMode() == kThumbnailMode ? EntryCommandWords::Board() : EntryCommandWords::List();
}

void CFD3View::OnLaunchApplication(int index) {
  if (!frame_ || !attachedDocument_ || !boardSource_ || viewerShown_) return;
  // The button's hint was for pointing at it; once documents are dropped or
  // it is pressed, the launch's own questions and progress follow, and the
  // window's idle text comes back after them.
  frame_->ShowApplicationHint(-1);
  // The destructor resets the hint on every way out, including the early return for an index
  // without an application.
  struct HintReset {
    FrameServices* frame;
    ~HintReset() { frame->ShowApplicationHint(-1); }
  } hintReset{frame_};
  const auto& applications = frame_->RegisteredApplications();
  // Menu entries have handlers for all possible slots, so with three applications registered an
  // index of 3 can arrive and stops here. The sign is tested before the cast, which would turn -1
  // into a huge value.
  if (index < 0 || static_cast<std::size_t>(index) >= applications.size()) return;
  LaunchServices services;
  services.printImages = frame_->Settings().KankyoPrintImage != 0;
  services.printOthers = frame_->Settings().KankyoPrintUserSelect != 0;
  services.print = [frame = frame_] { frame->RunCommand(cmd::kPrint); };
  services.ocrSelection = [frame = frame_] { frame->RunCommand(cmd::kOcr); };
  OcrRunResult run;
  EntryCommands(*boardSource_, activeWords())
      .Launch(applications[static_cast<std::size_t>(index)], activeSelection(), *attachedDocument_, services,
              OcrRunSettingsOf(frame_->Settings()), window(), &run);
  // Launch reports through run; storing the choice in the frame's settings lets the next launch
  // build its OCR settings from it.
  if (run.programSetToOne) frame_->Settings().KankyoOCRProgram = 1;
}

void CFD3View::OnSendMail() {
  if (attachedDocument_ && boardSource_) EntryCommands(*boardSource_).Mail(activeSelection(), *attachedDocument_);
}

void CFD3View::attachListLaunching(CFD3Doc& document) {
  list_->openEntry = [this](int entryIndex) {
    if (operations_) operations_->OpenItem(entryIndex);
  };
  // Asks the board at each call, so names supplied to the board later reach the list too.
  list_->applicationNames = [this] { return board_->applicationNames ? board_->applicationNames() : QStringList(); };
  auto* drag = new ListRowDrag(list_);
  drag->findTarget = [this](QPoint global) { return outsideTargetAt(global); };
  connect(drag, &ListRowDrag::applicationDropRequested, this, &CFD3View::OnLaunchApplication);
  connect(drag, &ListRowDrag::folderDropRequested, this, [this](const std::string& folder, bool copy) {
    // The slash is removed first so that the last path component is the folder's name:
    // /data/scans/ gives scans.
    if (copyMove_)
      copyMove_->CopyMoveEntries(list_->SelectedEntryIndices(), folder,
                                 platform::fileNameOf(platform::withoutTrailingSlash(folder)), copy);
  });
  connect(drag, &ListRowDrag::targetChanged, this, [this](const ThumbnailPaneWnd::OutsideTarget& target) {
    // Over a tree folder or no target, -1 takes the previous button's hint away.
    if (frame_) frame_->ShowApplicationHint(target.kind == ThumbnailPaneWnd::OutsideTarget::Application ? target.button : -1);
  });
  new ListFileDrop(list_, document, frameSettings());
}

// Every menu slot gets its handler at once, whatever is registered now; OnLaunchApplication checks
// the index when the entry is chosen.
void CFD3View::attachLaunchCommands(FrameServices& frame) {
  frame.OnApplicationLaunchRequested(this, [this](int index) { OnLaunchApplication(index); });
  connect(board_, &ThumbnailPaneWnd::applicationDropRequested, this, &CFD3View::OnLaunchApplication);
  // The context menus' application entries come as the frame's commands.
  for (int i = 0; i < FrameServices::kMaxRegisteredApplications; ++i)
    frame.SetCommandHandler(cmd::kFirstApplicationMenuEntry + i, [this, i] { OnLaunchApplication(i); });
  frame.SetCommandHandler(cmd::kSendMail, [this] { OnSendMail(); });
  handledCommands_.push_back(cmd::kSendMail);
}
