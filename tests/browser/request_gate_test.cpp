// A request handed over by a second start while the user is in the middle of
// something waits until the window is free: not inside a box, a dialog, a
// menu or the viewer, not while a title is typed in place or tiles are
// dragged. What the interrupted operation was about (the entries chosen, the
// stack in a dialog, the folder in a box) stays what it acts on, and the
// request is served as soon as the window's loop is back at its own level
// with nothing held.
//
// A box's or dialog's own loop is what delivers the request: the tests post
// it and run such a loop where the user would have the box open.

#include "browser/board_menus.h"
#include "browser/folder_tree.h"
#include "browser/list_pane.h"
#include "browser/title_change_dlg.h"
#include "browser/title_edit.h"
#include "dialogs/busy_flag.h"
#include "dialogs/command_ids.h"
#include "dialogs/page_select_dlg.h"
#include "shell/app_bar_dlg.h"
#include "shell/posted_message.h"
#include "tests/browser/view_fixture.h"
#include "tests/support/modal_dialogs.h"

#include <QAbstractEventDispatcher>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using Request = CMainFrame::Request;

class RequestGateTest : public BrowserViewFixture {
 protected:
  void TearDown() override {
    boxes.whileShown = nullptr;
    BrowserViewFixture::TearDown();
    SetBusy(false);
  }

  // The folder holds one.png and two.png.
  void twoPictures() {
    {
      cataloguetest::CatalogueRows rows(folder);
      rows.addItem({.itemNo = 1, .title = "one", .ext = "png"});
      rows.addItem({.itemNo = 2, .title = "two", .ext = "png"});
    }
    touch("one.png");
    touch("two.png");
  }
  // The folder holds the stack 束 of p1.bmp and p2.bmp alone (stack 1, as
  // the list import's first stack will be).
  void oneStack() {
    {
      cataloguetest::CatalogueRows rows(folder);
      rows.addStack(1, "束", 1);
      rows.addItem({.itemNo = 1, .title = "p1", .stackNo = 1, .pageNo = 1});
      rows.addItem({.itemNo = 2, .title = "p2", .stackNo = 1, .pageNo = 2});
    }
    touch("p1.bmp");
    touch("p2.bmp");
  }

  // The list import of memo2.txt and memo3.txt as the stack "inbox" that a
  // second start hands over ("/Import req.ini"), in the frame.
  void frameWithListImport() {
    ASSERT_NO_FATAL_FAILURE(showInFrame());
    const std::string drop = platform::workFolder("import");
    QDir().mkpath(QString::fromStdString(drop));
    ASSERT_TRUE(testsupport::writeFile(drop + "/req.ini",
                                       "[Command]\nImportObjCount=1\nImportItemTotal=2\n[ImportObj1]\nItemCount=2\n"
                                       "StackTitle=inbox\nItemTitle1=memo2\nItemExt1=txt\nItemTitle2=memo3\n"
                                       "ItemExt2=txt\n"));
    ASSERT_TRUE(testsupport::writeFile(drop + "/memo2.txt", "handed over"));
    ASSERT_TRUE(testsupport::writeFile(drop + "/memo3.txt", "handed over"));
    frame->SetCommandLine(QStringLiteral("/Import req.ini"));
    QObject::connect(frame.get(), &CMainFrame::pendingWorkServed, [this](Request request) { served.push_back(request); });
  }

  // A second start hands a request over while a box, a dialog or a menu is
  // up: the box's own loop delivers it.
  void handOverInsideLoop(QEvent::Type message = kListImportMessage) {
    PostMessage(frame.get(), message, 0);
    QEventLoop loop;
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    loop.exec();
  }
  // A second start hands a request over while the window's own loop runs.
  void handOver(QEvent::Type message = kListImportMessage) {
    PostMessage(frame.get(), message, 0);
    QCoreApplication::sendPostedEvents();
  }
  // Runs act once, while the box whose text begins with start is up.
  void whileBoxShown(const std::string& start, std::function<void()> act) {
    boxes.whileShown = [start, act, done = false](const platform::RecordingUserInteraction::Shown& box) mutable {
      if (done || box.text.rfind(start, 0) != 0) return;
      done = true;
      act();
    };
  }
  // The window's loop has handled everything and is about to wait.
  static void idle() {
    emit QAbstractEventDispatcher::instance()->aboutToBlock();
    QCoreApplication::sendPostedEvents();
  }

  // The window's loop goes idle with nothing held: the list import that
  // waited is served, into the open folder.
  void expectImportServedOnceIdle() {
    idle();
    EXPECT_EQ(served, std::vector<Request>{Request::ListImport});
    EXPECT_TRUE(present(imported("memo2.txt")));
  }
  std::string imported(const std::string& name) const { return folder + "/KPXからのインポート/" + name; }
  static bool present(const std::string& path) { return fs::exists(fs::u8path(path)); }
  // A stack of a folder as its catalogue holds it (the folder is opened).
  StackInfo stackOf(const std::string& dir, int stackNo) {
    document.LoadFolder(dir + "/", 0);
    StackInfo info;
    EXPECT_EQ(document.Database().GetStackInfo(stackNo, info), 0) << dir;
    return info;
  }

  std::vector<Request> served;
};

// ---- 1. the delete confirmation -----------------------------------------------

struct DeletePane {
  const char* name;
  bool list;
  bool forGood;
};

class DeleteConfirmation : public RequestGateTest, public ::testing::WithParamInterface<DeletePane> {};

// one selected, (Shift+)Delete; while the question is up a list import is
// handed over. OK deletes one.png, and the import is served once the box
// has gone; memo2.txt stays.
TEST_P(DeleteConfirmation, ALisImportHandedOverWhileItIsUpWaitsAndOkDeletesTheChosenDocument) {
  twoPictures();
  ASSERT_NO_FATAL_FAILURE(frameWithListImport());
  const int one = entryOf(0, itemNo("one", "png"));
  std::size_t servedWhileUp = 99;
  whileBoxShown("文書", [&] {
    handOverInsideLoop();
    servedWhileUp = served.size();
  });
  const Qt::KeyboardModifiers keys = GetParam().forGood ? Qt::ShiftModifier : Qt::NoModifier;
  if (GetParam().list) {
    framed->OnViewList();
    CListPane* list = framed->GetListPane();
    list->SelectOnlyRow(one);
    QTest::keyClick(list, Qt::Key_Delete, keys);
    QCoreApplication::sendPostedEvents(list);
  } else {
    board->SelectOnly(one);
    QTest::keyClick(board, Qt::Key_Delete, keys);
  }

  EXPECT_EQ(servedWhileUp, 0u);
  EXPECT_FALSE(exists("one.png"));
  EXPECT_TRUE(exists("two.png"));
  expectImportServedOnceIdle();
  EXPECT_TRUE(present(imported("memo3.txt")));
}

INSTANTIATE_TEST_SUITE_P(Panes, DeleteConfirmation,
                         ::testing::Values(DeletePane{"BoardForGood", false, true}, DeletePane{"BoardToTrash", false, false},
                                           DeletePane{"ListForGood", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- 2. the viewer -------------------------------------------------------------

// Opening a document into the viewer holds the program busy; a list import
// handed over meanwhile waits for the way back.
TEST_F(RequestGateTest, AListImportHandedOverOverTheViewerWaitsForTheWayBack) {
  twoPictures();
  ASSERT_NO_FATAL_FAILURE(frameWithListImport());
  framed->AttachViewerToFrame();
  framed->SetViewerOpener([this](int entry, int page) {
    framed->SwitchToViewerMode(entry, page);
    return framed->viewerShown();
  });
  emit board->openRequested(entryOf(0, itemNo("one", "png")));
  ASSERT_TRUE(framed->viewerShown());
  EXPECT_TRUE(IsBusy());

  handOver();
  idle();
  EXPECT_TRUE(served.empty());
  EXPECT_EQ(document.FolderPath(), folder);

  frame->RunCommand(cmd::kViewerBack);
  EXPECT_FALSE(framed->viewerShown());
  EXPECT_EQ(served, std::vector<Request>{Request::ListImport});
  EXPECT_TRUE(present(imported("memo2.txt")));
  EXPECT_FALSE(IsBusy());
}

// ---- 3. the folder delete confirmation ---------------------------------------------

// A list import handed over while the folder's delete question is up lands
// after the folder has gone, in a folder that stays.
TEST_F(RequestGateTest, AListImportHandedOverWhileAFolderDeleteIsAskedLandsOutsideTheFolder) {
  const std::string a = root + "A";
  cataloguetest::makeCatalogueFolder(a);
  ASSERT_NO_FATAL_FAILURE(frameWithListImport());
  FolderTree* tree = framed->GetFolderTree();
  ASSERT_EQ(framed->SelectFolderInTree(a), 1);
  std::size_t servedWhileUp = 99;
  whileBoxShown("フォルダ 'A'", [&] {
    handOverInsideLoop();
    servedWhileUp = served.size();
  });
  tree->SetContextItem(tree->currentItem());
  tree->RunCommand(FolderTree::kCmdDeleteFolder);
  EXPECT_EQ(servedWhileUp, 0u);
  EXPECT_FALSE(present(a));

  idle();
  EXPECT_EQ(served, std::vector<Request>{Request::ListImport});
  bool found = false;
  for (const auto& entry : fs::recursive_directory_iterator(fs::u8path(root)))
    found = found || entry.path().filename() == "memo2.txt";
  EXPECT_TRUE(found) << "the import went with the folder";
  for (const std::string& text : boxes.texts()) EXPECT_EQ(text.find("フォルダの作成に失敗しました"), std::string::npos);
}

// ---- 4. the stack title dialog --------------------------------------------------------

TEST_F(RequestGateTest, TheStackTitleDialogRenamesItsOwnStackWhateverIsHandedOverMeanwhile) {
  oneStack();
  ASSERT_NO_FATAL_FAILURE(frameWithListImport());
  std::size_t servedWhileUp = 99;
  ops->titleDialogRunner = [&](TitleChangeDlg& dialog) {
    handOverInsideLoop();
    servedWhileUp = served.size();
    dialog.stackTitleEdit()->setText(QStringLiteral("新束"));
    dialog.accept();
    return dialog.result();
  };
  ops->ChangeTitle(entryOf(1, 1));
  EXPECT_EQ(servedWhileUp, 0u);
  EXPECT_EQ(stackOf(folder, 1).Title, "新束");
  idle();
  ASSERT_EQ(served, std::vector<Request>{Request::ListImport});
  EXPECT_EQ(stackOf(folder + "/KPXからのインポート", 1).Title, "inbox");
}

// ---- 5. the page select dialog ----------------------------------------------------------

TEST_F(RequestGateTest, ThePageChosenInTheDialogGoesToItsOwnStack) {
  oneStack();
  ASSERT_NO_FATAL_FAILURE(frameWithListImport());
  board->ArrangeItems(0, 1, 0);
  std::size_t servedWhileUp = 99;
  board->pageDialogRunner = [&](PageSelectDlg& dialog) {
    handOverInsideLoop();
    servedWhileUp = served.size();
    dialog.list()->setCurrentItem(dialog.list()->topLevelItem(1));
    dialog.accept();
    return dialog.result();
  };
  const int tile = entryOf(1, 1);
  const QRect counter = board->Tile(tile)->pageCounter().rect;
  const board::Point s = board->scrollPosition();
  QTest::mouseClick(board->viewport(), Qt::LeftButton, {}, counter.center() - QPoint(s.x, s.y));
  EXPECT_EQ(servedWhileUp, 0u);
  EXPECT_EQ(stackOf(folder, 1).CurPageNo, 2);
  EXPECT_EQ(board->Tile(entryOf(1, 1))->pageCounter().currentPage(), 2);
  idle();
  ASSERT_EQ(served, std::vector<Request>{Request::ListImport});
  EXPECT_EQ(stackOf(folder + "/KPXからのインポート", 1).CurPageNo, 1);
}

// ---- 6. menus, the settings of applications, editors in place, dragging -------------------

// The tile's menu: its delete takes the tile the menu was opened on.
TEST_F(RequestGateTest, TheTileMenusCommandRunsOnItsOwnTile) {
  twoPictures();
  ASSERT_NO_FATAL_FAILURE(frameWithListImport());
  std::size_t servedWhileUp = 99;
  board->menuRunner = [&](QMenu& menu, QPoint) {
    handOverInsideLoop();
    servedWhileUp = served.size();
    return MenuAction(menu, tilecmd::kDelete);
  };
  const int one = entryOf(0, itemNo("one", "png"));
  board->SelectOnly(one);
  const QPoint at = board->Tile(one)->PictureRect().center();
  QTest::mousePress(board->viewport(), Qt::RightButton, {}, at);
  QTest::mouseRelease(board->viewport(), Qt::RightButton, {}, at);
  EXPECT_EQ(servedWhileUp, 0u);
  EXPECT_FALSE(exists("one.png"));
  EXPECT_TRUE(exists("two.png"));
  expectImportServedOnceIdle();
}

// The list's menu is a popup of its own loop.
TEST_F(RequestGateTest, AListImportWaitsForTheListsMenuToClose) {
  twoPictures();
  ASSERT_NO_FATAL_FAILURE(frameWithListImport());
  framed->OnViewList();
  CListPane* list = framed->GetListPane();
  list->SelectOnlyRow(entryOf(0, itemNo("one", "png")));
  std::size_t servedWhileUp = 99;
  QTimer::singleShot(0, [&] {
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr);
    handOverInsideLoop();
    servedWhileUp = served.size();
    menu->close();
  });
  const QRect row = list->visualItemRect(list->topLevelItem(list->RowOfEntry(entryOf(0, itemNo("one", "png")))));
  QContextMenuEvent event(QContextMenuEvent::Mouse, row.center(), list->viewport()->mapToGlobal(row.center()));
  QCoreApplication::sendEvent(list->viewport(), &event);
  EXPECT_EQ(servedWhileUp, 0u);
  idle();
  EXPECT_EQ(served, std::vector<Request>{Request::ListImport});
}

// The settings of registered applications hold the program busy.
TEST_F(RequestGateTest, AListImportWaitsForTheApplicationSettingsDialog) {
  ASSERT_NO_FATAL_FAILURE(frameWithListImport());
  std::size_t servedWhileUp = 99;
  bool busyWhileUp = false;
  frame->SetAppRegistrationRunner([&](AppRegistrationDlg&) {
    busyWhileUp = IsBusy();
    handOverInsideLoop();
    servedWhileUp = served.size();
    return int(QDialog::Rejected);
  });
  frame->RunCommand(cmd::kApplicationSettings);
  EXPECT_TRUE(busyWhileUp);
  EXPECT_EQ(servedWhileUp, 0u);
  EXPECT_EQ(served, std::vector<Request>{Request::ListImport}) << "served when the dialog ended";
  EXPECT_FALSE(IsBusy());
}

// A title typed in place is not lost to a request: the tile takes it, and
// the request is served after the editor has closed.
TEST_F(RequestGateTest, AListImportWaitsForTheTitleTypedInPlace) {
  twoPictures();
  ASSERT_NO_FATAL_FAILURE(frameWithListImport());
  const int one = entryOf(0, itemNo("one", "png"));
  board->SelectOnly(one);
  board->BeginTitleEdit(one, ThumbnailPaneWnd::kLowerCaption);
  TitleEdit* editor = board->openTitleEdit();
  ASSERT_NE(editor, nullptr);
  handOver();
  idle();
  EXPECT_TRUE(served.empty());
  editor->setText(QStringLiteral("壱"));
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(exists("壱.png"));
  expectImportServedOnceIdle();
}

// Tiles dragged by the pointer: the request waits for the drop.
TEST_F(RequestGateTest, AListImportWaitsForTheTilesDragged) {
  twoPictures();
  ASSERT_NO_FATAL_FAILURE(frameWithListImport());
  board->ArrangeItems(0, 1, 0);
  const int one = entryOf(0, itemNo("one", "png"));
  const board::Point s = board->scrollPosition();
  const QPoint from = board->Tile(one)->PictureRect().center() - QPoint(s.x, s.y);
  QTest::mousePress(board->viewport(), Qt::LeftButton, {}, from);
  QMouseEvent moved(QEvent::MouseMove, QPointF(from + QPoint(30, 30)), QPointF(board->viewport()->mapToGlobal(from)),
                    Qt::NoButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(board->viewport(), &moved);
  handOver();
  idle();
  EXPECT_TRUE(served.empty());
  QTest::mouseRelease(board->viewport(), Qt::LeftButton, {}, from + QPoint(30, 30));
  idle();
  EXPECT_EQ(served, std::vector<Request>{Request::ListImport});
}

// ---- 7. a hot scan inside a modal box --------------------------------------------------

// "/Scanning" while the About box is up does nothing: no scan, no box, and
// nothing left to run once the box has closed.
TEST_F(RequestGateTest, AScanRequestedWhileTheAboutBoxIsUpIsDropped) {
  ASSERT_NO_FATAL_FAILURE(frameWithListImport());
  bool upWhileHandedOver = false;
  testsupport::onNextModal([&](QWidget* about) {
    upWhileHandedOver = about->isVisible();
    PostMessage(frame.get(), kScanRequestMessage, 0);
    QMetaObject::invokeMethod(about, [about] { about->close(); }, Qt::QueuedConnection);
  });
  frame->RunCommand(cmd::kAbout);
  EXPECT_TRUE(upWhileHandedOver);
  idle();
  EXPECT_TRUE(served.empty());
  EXPECT_TRUE(boxes.shown().empty()) << ::testing::PrintToString(boxes.texts());
}

// ---- 8. files dragged from another program ----------------------------------------------

// Files of a file manager dragged over the window, as the platform hands the
// drag to it: at a point of the window, which routes it to the pane there.
class OutsideDragTest : public RequestGateTest {
 protected:
  void SetUp() override {
    RequestGateTest::SetUp();
    // Below the folder shown in the tree: a folder made in that one would
    // push its row down.
    aimed = root + "保存";
    cataloguetest::makeCatalogueFolder(aimed);
    ASSERT_NO_FATAL_FAILURE(frameWithListImport());
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    idle();
    const std::string file = home.file("dragged.txt");
    ASSERT_TRUE(testsupport::writeFile(file, "dragged"));
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
  }
  // point of widget in the window's coordinates.
  QPoint inWindow(QWidget* widget, QPoint point) const { return widget->mapTo(frame.get(), point); }
  QPoint rowOfAimedFolder() const {
    FolderTree* tree = framed->GetFolderTree();
    const QList<QTreeWidgetItem*> rows = tree->findItems(QStringLiteral("保存"), Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_EQ(rows.size(), 1);
    return rows.isEmpty() ? QPoint() : inWindow(tree->viewport(), tree->visualItemRect(rows.front()).center());
  }
  void dragEnters(QPoint at) {
    QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->windowHandle(), &enter);
    dragMoves(at);
  }
  void dragMoves(QPoint at) {
    QDragMoveEvent move(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->windowHandle(), &move);
  }
  void dropped(QPoint at) {
    QDropEvent drop(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->windowHandle(), &drop);
  }
  void dragLeaves() {
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(frame->windowHandle(), &leave);
  }

  std::string aimed;
  QMimeData files;
};

struct DropPane {
  const char* name;
  enum { Board, List, Tree } pane;
};

class FilesDraggedOver : public OutsideDragTest, public ::testing::WithParamInterface<DropPane> {};

// A list import handed over while the files hover over a pane waits for the
// drop: the files are filed where the user aimed (the folder shown, or the
// tree's row), and the import after them, in a folder of its own.
TEST_P(FilesDraggedOver, AListImportHandedOverWaitsForTheDropWhichFilesWhereAimed) {
  QPoint at;
  std::string filedIn = folder;
  switch (GetParam().pane) {
    case DropPane::Board: at = inWindow(board->viewport(), board->viewport()->rect().center()); break;
    case DropPane::List:
      framed->OnViewList();
      at = inWindow(framed->GetListPane()->viewport(), framed->GetListPane()->viewport()->rect().center());
      break;
    case DropPane::Tree:
      at = rowOfAimedFolder();
      filedIn = aimed;
      break;
  }
  dragEnters(at);
  handOver();
  dragMoves(at + QPoint(2, 1));
  idle();
  EXPECT_TRUE(served.empty());
  EXPECT_FALSE(present(imported("memo2.txt")));

  dropped(at + QPoint(2, 1));
  EXPECT_TRUE(present(filedIn + "/dragged.txt"));
  // The drop's import served what waited as it ended.
  expectImportServedOnceIdle();
  EXPECT_FALSE(present(folder + "/KPXからのインポート/dragged.txt"));
  EXPECT_FALSE(present(aimed + "/KPXからのインポート"));
}

INSTANTIATE_TEST_SUITE_P(Panes, FilesDraggedOver,
                         ::testing::Values(DropPane{"Board", DropPane::Board}, DropPane{"List", DropPane::List},
                                           DropPane{"Tree", DropPane::Tree}),
                         [](const auto& info) { return std::string(info.param.name); });

// On its way from the tree to the board the drag crosses the pane separator,
// which takes no drop: the window is still held. It is free once the drag
// has left it, nothing dropped.
TEST_F(OutsideDragTest, TheWindowIsHeldFromTheDragsEnteringItToItsLeaving) {
  dragEnters(rowOfAimedFolder());
  FolderTree* tree = framed->GetFolderTree();
  const QPoint separator = inWindow(framed, QPoint(tree->geometry().right() + 2, tree->geometry().center().y()));
  QWidget* under = frame->childAt(separator);
  ASSERT_TRUE(under == framed) << (under ? under->metaObject()->className() : "nothing");
  dragMoves(separator);
  handOver();
  idle();
  EXPECT_TRUE(served.empty());
  dragMoves(inWindow(board->viewport(), board->viewport()->rect().center()));
  idle();
  EXPECT_TRUE(served.empty());

  dragLeaves();
  expectImportServedOnceIdle();
  EXPECT_FALSE(present(folder + "/dragged.txt"));
}

}  // namespace
