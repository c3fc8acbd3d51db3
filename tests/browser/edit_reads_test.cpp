// What the window reads of the selection while the document is in the middle
// of its own edit of several entries (a copy or move into another folder, a
// delete, a paste, stacking, unstacking): the board, the list and the search
// hits lose their entries one by one while the catalogue has already lost
// their rows, and the status bar's image information of what is left
// selected waits for the edit's end. No box names a document the edit took
// away, and the status bar then shows the selection as it stands.
//
// The window is the program's: the frame shown, the panes driven by the
// pointer, the keys and the frame's commands, every question answered OK.

#include "browser/board_menus.h"
#include "browser/folder_tree.h"
#include "browser/list_pane.h"
#include "browser/search_dlg.h"
#include "browser/thumbnail_item_wnd.h"
#include "dialogs/command_ids.h"
#include "tests/browser/view_fixture.h"

#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidgetItem>

namespace fs = std::filesystem;

namespace {

class EditReadsTest : public BrowserViewFixture {
 protected:
  void SetUp() override {
    BrowserViewFixture::SetUp();
    target = root + "B";
    fs::create_directories(fs::u8path(target));
    {
      cataloguetest::CatalogueRows rows(folder);
      for (int n = 1; n <= 3; ++n) rows.addItem({.itemNo = n, .title = "pic" + std::to_string(n), .ext = "png"});
      for (int s = 1; s <= 2; ++s) {
        rows.addStack(s, "束" + std::to_string(s), 1);
        for (int p = 1; p <= 2; ++p)
          rows.addItem({.itemNo = 2 + 2 * s + p, .title = "s" + std::to_string(s) + "p" + std::to_string(p),
                        .stackNo = s, .pageNo = p});
      }
    }
    for (int n = 1; n <= 3; ++n) picture("pic" + std::to_string(n) + ".png", 40 + n, 30);
    for (const char* page : {"s1p1.bmp", "s1p2.bmp", "s2p1.bmp", "s2p2.bmp"}) picture(page, 20, 10);
    ASSERT_NO_FATAL_FAILURE(showInFrame());
    frame->resize(1000, 700);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    board->ArrangeItems(0, 1, 0);
    list = framed->GetListPane();
  }
  void picture(const std::string& name, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(QString::fromStdString(folder + "/" + name)));
  }

  int picEntry(int n) { return entryOf(0, itemNo("pic" + std::to_string(n), "png")); }
  int stackEntry(int s) { return entryOf(1, stackNo("束" + std::to_string(s))); }

  // Only these entries selected in the pane shown.
  void select(const std::vector<int>& entries) {
    if (framed->GetListPane()->isVisible()) {
      list->clearSelection();
      for (int e : entries) list->topLevelItem(list->RowOfEntry(e))->setSelected(true);
      return;
    }
    board->SelectOnly(-1);
    for (int e : entries) board->Tile(e)->SetSelected(true);
    emit board->selectionChanged();
  }

  // The folder's row in the tree, in global coordinates.
  QPoint folderRowAt(const std::string& name) {
    FolderTree* tree = framed->GetFolderTree();
    for (QTreeWidgetItem* item : tree->findItems(QString::fromStdString(name), Qt::MatchExactly | Qt::MatchRecursive))
      return tree->viewport()->mapToGlobal(tree->visualItemRect(item).center());
    ADD_FAILURE() << name << " is not in the tree";
    return {};
  }

  // The pointer presses on from (in viewport), moves away, then onto the
  // folder's row of the tree and is released there.
  void dragOntoFolder(QWidget* viewport, QPoint from, const std::string& name, bool copy) {
    const Qt::KeyboardModifiers keys = copy ? Qt::ControlModifier : Qt::NoModifier;
    const QPoint onto = viewport->mapFromGlobal(folderRowAt(name));
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    for (const QPoint& at : {from + QPoint(20, 20), from + QPoint(40, 40), onto}) {
      QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::NoButton,
                       Qt::LeftButton, keys);
      QCoreApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, keys, onto);
  }
  QPoint tileAt(int entry) {
    const board::Point s = board->scrollPosition();
    return board->Tile(entry)->PictureRect().center() - QPoint(s.x, s.y);
  }
  QPoint rowAt(int entry) { return list->visualItemRect(list->topLevelItem(list->RowOfEntry(entry))).center(); }

  // The image information the status bar shows: size, format and depth.
  std::vector<QString> imageInfo() const {
    return {frame->StatusPaneText(pane::kPane2400), frame->StatusPaneText(pane::kPane2401),
            frame->StatusPaneText(pane::kPane2402)};
  }
  static std::vector<QString> noInfo() { return {QString(), QString(), QString()}; }

  std::string target;
  CListPane* list = nullptr;
};

// ---- the road ------------------------------------------------------------------

// Two tiles Ctrl+clicked and dragged onto another folder of the tree: the
// documents move, and the status bar, which showed the first one's image,
// shows nothing once both have left the board.
TEST_F(EditReadsTest, TwoTilesDraggedOntoAFolderMoveWithoutABoxNamingThem) {
  const int first = picEntry(1);
  const int second = picEntry(2);
  QTest::mouseClick(board->viewport(), Qt::LeftButton, {}, tileAt(first));
  ASSERT_EQ(imageInfo().front(), QStringLiteral("41 x 30"));
  QTest::mouseClick(board->viewport(), Qt::LeftButton, Qt::ControlModifier, tileAt(second));
  ASSERT_EQ(board->SelectedCount(), 2);

  dragOntoFolder(board->viewport(), tileAt(second), "B", false);

  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"選択した文書を「 B 」に移動します。\nよろしいですか？"});
  EXPECT_TRUE(fs::exists(fs::u8path(target + "/pic1.png")));
  EXPECT_TRUE(fs::exists(fs::u8path(target + "/pic2.png")));
  EXPECT_FALSE(exists("pic1.png"));
  EXPECT_EQ(board->tileCount(), 3);
  EXPECT_EQ(imageInfo(), noInfo());
}

// ---- every edit of several entries, from the board, the list and the hits -----------------

enum class Edit { MoveOntoFolder, CopyOntoFolder, Delete, CopyAndPaste, Stack, StackByDragging, Unstack, HitsDelete };

struct EditCase {
  const char* name;
  bool list;  // the list shows the folder, else the board
  Edit edit;
  std::vector<std::string> boxes;  // the questions, answered OK
  QString sizeAfter;               // the status bar's image size after the edit
};

class EditsOfSeveralEntries : public EditReadsTest, public ::testing::WithParamInterface<EditCase> {
 protected:
  // The hits of "pic" in the search dialog over the window's document, pic1
  // and pic2 selected.
  std::unique_ptr<CSearchDlg> twoPictureHits() {
    CSearchDlg::Setup setup;
    setup.desktopRoot = root;
    setup.currentFolder = folder;
    setup.document = &document;
    auto dialog = std::make_unique<CSearchDlg>(setup);
    EXPECT_TRUE(dialog->OpenSearchDatabase());
    dialog->ResetConditions();
    dialog->Conditions().words = "pic";
    dialog->Conditions().fullText = false;
    dialog->LoadPages();
    dialog->show();
    dialog->OnSearch();
    ThumbnailPaneWnd* hits = dialog->hitPane();
    hits->SelectOnly(-1);
    for (int i = 0; i < dialog->hits().GetCount(); ++i) {
      const std::string title = dialog->hits().GetAt(i)->title;
      if (title.starts_with("pic1") || title.starts_with("pic2")) hits->Tile(i)->SetSelected(true);
    }
    EXPECT_EQ(hits->SelectedCount(), 2);
    return dialog;
  }
  // The tiles selected are dragged from from onto the tile of entry onto.
  void dragOntoTile(int from, int onto) {
    const QPoint start = tileAt(from);
    const QPoint end = tileAt(onto);
    QTest::mousePress(board->viewport(), Qt::LeftButton, {}, start);
    for (const QPoint& at : {start + QPoint(20, 20), end}) {
      QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(board->viewport()->mapToGlobal(at)), Qt::NoButton,
                       Qt::LeftButton, {});
      QCoreApplication::sendEvent(board->viewport(), &move);
    }
    QTest::mouseRelease(board->viewport(), Qt::LeftButton, {}, end);
  }
  QWidget* pane() { return framed->GetListPane()->isVisible() ? static_cast<QWidget*>(list) : board; }
  QPoint pointOf(int entry) { return framed->GetListPane()->isVisible() ? rowAt(entry) : tileAt(entry); }
  QWidget* paneViewport() { return framed->GetListPane()->isVisible() ? list->viewport() : board->viewport(); }

  void run(Edit edit) {
    switch (edit) {
      case Edit::MoveOntoFolder:
      case Edit::CopyOntoFolder:
        dragOntoFolder(paneViewport(), pointOf(picEntry(2)), "B", edit == Edit::CopyOntoFolder);
        break;
      case Edit::Delete:
        QTest::keyClick(pane(), Qt::Key_Delete, Qt::ShiftModifier);
        break;
      case Edit::CopyAndPaste:
        frame->RunCommand(cmd::kCopy);
        frame->RunCommand(cmd::kPaste);
        break;
      case Edit::Stack:
        select({stackEntry(1), stackEntry(2), picEntry(1)});
        frame->RunCommand(cmd::kStack);
        break;
      case Edit::StackByDragging:
        select({stackEntry(2), picEntry(1)});
        dragOntoTile(picEntry(1), stackEntry(1));
        break;
      case Edit::Unstack:
        select({stackEntry(1)});
        frame->RunCommand(cmd::kUnstackAll);
        break;
      case Edit::HitsDelete:
        twoPictureHits()->OnHitDelete(true);
        break;
    }
    QCoreApplication::sendPostedEvents();
  }
};

const std::string kMoveToB = "選択した文書を「 B 」に移動します。\nよろしいですか？";
const std::string kCopyToB = "選択した文書を「 B 」にコピーします。\nよろしいですか？";
const std::string kDeleteForGood = "文書を削除します。\nよろしいですか？";

// pic1 and pic2 selected (the stacks with pic1 for stacking, a stack for
// unstacking), the edit started as the user starts it. Whatever rows it
// took away while their entries still stood in the pane, no box names one,
// and the status bar shows the selection as the edit left it.
TEST_P(EditsOfSeveralEntries, NoBoxNamesADocumentTheEditTookAway) {
  const EditCase& c = GetParam();
  if (c.list) framed->OnViewList();
  select({picEntry(1), picEntry(2)});
  run(c.edit);
  EXPECT_EQ(boxes.texts(), c.boxes);
  EXPECT_EQ(imageInfo().front(), c.sizeAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Panes, EditsOfSeveralEntries,
    ::testing::Values(EditCase{"BoardMoveOntoAFolder", false, Edit::MoveOntoFolder, {kMoveToB}, {}},
                      EditCase{"BoardCopyOntoAFolder", false, Edit::CopyOntoFolder, {kCopyToB}, {}},
                      EditCase{"BoardDelete", false, Edit::Delete, {kDeleteForGood}, {}},
                      EditCase{"BoardPaste", false, Edit::CopyAndPaste, {}, {}},
                      EditCase{"BoardStack", false, Edit::Stack, {}, QStringLiteral("20 x 10")},
                      EditCase{"BoardStackByDragging", false, Edit::StackByDragging, {}, QStringLiteral("20 x 10")},
                      EditCase{"BoardUnstack", false, Edit::Unstack, {}, {}},
                      EditCase{"ListMoveOntoAFolder", true, Edit::MoveOntoFolder, {kMoveToB}, {}},
                      EditCase{"ListCopyOntoAFolder", true, Edit::CopyOntoFolder, {kCopyToB}, {}},
                      EditCase{"ListDelete", true, Edit::Delete, {kDeleteForGood}, {}},
                      EditCase{"ListPaste", true, Edit::CopyAndPaste, {}, {}},
                      EditCase{"HitsDelete", false, Edit::HitsDelete, {kDeleteForGood}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
