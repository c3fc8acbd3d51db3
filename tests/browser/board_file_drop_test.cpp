// Files dropped on the thumbnail board from another program: imported into
// the open folder near the drop point, names that are missing or folders
// told and skipped, the folder reloaded; and the board after an import of
// every kind of file, as a screenshot.

#include "browser/board_file_drop.h"
#include "browser/fd3_view.h"
#include "browser/thumbnail_pane_wnd.h"
#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "document/fd3_doc.h"
#include "platform/file_seam.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "dialogs/command_ids.h"
#include "document/import_loop.h"
#include "dialogs/progress_dialogs.h"
#include "shell/main_frame.h"
#include "dialogs/main_window.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/shell/fresh_environment.h"
#include "tests/shell/import_fixtures.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDropEvent>
#include <QMimeData>
#include <QAction>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

class BoardDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ensureProgramFolder();
    InitModuleFolder();
    folder = desktop.path() + "/受信";
    source = desktop.path() + "/外";
    cataloguetest::makeCatalogueFolder(folder);
    QDir().mkpath(QString::fromStdString(source));
    CFD3Doc::SetFatalExitHandler([](int code) { FAIL() << "program would end with " << code; });
    view = std::make_unique<CFD3View>();
    view->AttachDocument(&document);
    SetMainWindow(view.get());
    view->resize(900, 600);
    view->show();
    view->OnInitialUpdate();
    view->BuildFolderTreeForDesktop(desktop.path() + "/");
    ASSERT_EQ(view->SelectFolderInTree(folder), 1);
    board = view->GetThumbnailPane();
  }
  void TearDown() override {
    view.reset();
    document.CloseFolderDatabase();
  }

  // Drops the files on the board's viewport at a point of its own.
  void drop(QPoint at, const std::vector<std::string>& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
    data->setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(board->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(board->viewport(), &dropped);
    EXPECT_TRUE(dropped.isAccepted());
  }

  // title.ext -> stored position of every single item.
  std::map<std::string, QPoint> positions() {
    std::map<std::string, QPoint> found;
    FolderDatabase& db = document.Database();
    if (db.GetFirstSingleItem() != 0) return found;
    for (;;) {
      ItemInfo info;
      int end = 0;
      if (db.GetSingleItemNextInfo(info, end) != 0 || end) break;
      found[FileNameOf(info)] = QPoint(info.SingleItemPosX, info.SingleItemPosY);
    }
    db.PostSingleItem();
    return found;
  }

  FreshEnvironment env;
  platform::RecordingUserInteraction boxes;
  testsupport::TempDir desktop;
  std::string folder;
  std::string source;
  CFD3Doc document;
  std::unique_ptr<CFD3View> view;
  ThumbnailPaneWnd* board = nullptr;
};

TEST(BoardFileDropPositions, EachNameStepsTwentyPixelsFromAnAnchorAboveThePoint) {
  // A drop at (300, 200) on a board scrolled to (0, 100).
  const QPoint boardPoint(300, 300);
  EXPECT_EQ(BoardFileDrop::PositionFor(boardPoint, 0), QPoint(300, 260));
  EXPECT_EQ(BoardFileDrop::PositionFor(boardPoint, 1), QPoint(320, 280));
  EXPECT_EQ(BoardFileDrop::PositionFor(boardPoint, 2), QPoint(340, 300));
  // Near the top edge the anchor stays on the board.
  EXPECT_EQ(BoardFileDrop::PositionFor(QPoint(5, 10), 0), QPoint(5, 0));
  EXPECT_EQ(BoardFileDrop::PositionFor(QPoint(5, 10), 1), QPoint(25, 0));
}

// Every dropped file keeps its own step from the drop point, even where the
// steps lay the tiles over each other (as a fanned pile), and the tiles
// stand where their positions were stored.
TEST_F(BoardDropTest, DroppedFilesAreImportedTwentyPixelsApartFromTheDropPoint) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
    ASSERT_TRUE(testsupport::writeFile(source + "/" + name, name));
  drop(QPoint(300, 200), {source + "/a.txt", source + "/b.txt", source + "/c.txt", source + "/d.txt"});
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
  QCoreApplication::processEvents();
  const auto placed = positions();
  const std::map<std::string, QPoint> expected = {
      {"a.txt", {300, 160}}, {"b.txt", {320, 180}}, {"c.txt", {340, 200}}, {"d.txt", {360, 220}}};
  EXPECT_EQ(placed, expected);
  ASSERT_EQ(board->tileCount(), 4);
  for (int i = 0; i < board->tileCount(); ++i) {
    const ThumbnailItemWnd* tile = board->Tile(i);
    const std::string name = document.EntryList().GetAt(i)->title;
    EXPECT_EQ(QPoint(tile->anchor().x, tile->anchor().y), expected.at(name)) << name;
  }
  // Near the top edge the anchor stays on the board.
  ASSERT_TRUE(testsupport::writeFile(source + "/e.txt", "e"));
  drop(QPoint(500, 10), {source + "/e.txt"});
  EXPECT_EQ(positions().at("e.txt"), QPoint(500, 0));
}

TEST_F(BoardDropTest, FoldersAndMissingNamesAreToldAndSkipped) {
  QDir().mkpath(QString::fromStdString(source + "/f1"));
  QDir().mkpath(QString::fromStdString(source + "/f2"));
  ASSERT_TRUE(testsupport::writeFile(source + "/x.txt", "x"));
  drop(QPoint(100, 100), {source + "/f1", source + "/gone.txt", source + "/f2", source + "/x.txt"});
  const std::vector<std::string> told = boxes.texts();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0], "「 " + source + "/f1 」をインポートしようとしました。\nフォルダはインポートできません。");
  EXPECT_EQ(told[1], "「 " + source + "/gone.txt 」をインポートしようとしましたが、発見できませんでした。");
  const auto placed = positions();
  ASSERT_EQ(placed.size(), 1u);
  // The fourth name keeps the fourth place, whatever was skipped before it.
  EXPECT_EQ(placed.at("x.txt"), QPoint(160, 120));
}

// A Photoshop file in indexed colours, as earlier versions exported at 256
// colours: examined as a picture, yet no reader here takes its pixels.
std::string indexedPhotoshop() {
  std::string psd("8BPS\0\1\0\0\0\0\0\0\0\1", 14);
  psd += std::string("\0\0\0\x0A\0\0\0\x14\0\x08\0\x02", 12);  // 10 x 20, 8 bits, indexed
  psd += std::string("\0\0\x03\0", 4) + std::string(768, '\x7F');
  psd += std::string(8, '\0') + std::string(2, '\0') + std::string(200, '\1');
  return psd;
}

// One file that fails stops the drop (the import says why); the user learns
// which files were left out, that one and every one after it.
TEST_F(BoardDropTest, AStopNamesTheFilesLeftOut) {
  std::vector<std::string> names;
  for (int i = 1; i <= 11; ++i) {
    const std::string name = source + "/" + std::to_string(i) + (i == 5 ? ".psd" : ".txt");
    ASSERT_TRUE(testsupport::writeFile(name, i == 5 ? indexedPhotoshop() : std::to_string(i)));
    names.push_back(name);
  }
  drop(QPoint(100, 100), names);
  ASSERT_EQ(boxes.texts().size(), 2u) << boxes.texts().front();
  EXPECT_EQ(boxes.texts()[0], "エラーが発生しました。\n処理を中断します。\n" + names[4]);
  std::string leftOut = "次のファイルはインポートされませんでした。";
  for (int i = 5; i <= 11; ++i) leftOut += "\n" + names[static_cast<std::size_t>(i - 1)];
  EXPECT_EQ(boxes.texts()[1], leftOut);
  EXPECT_EQ(boxes.shown()[1].caption, "インポート");
  EXPECT_EQ(positions().size(), 4u);
  EXPECT_EQ(board->tileCount(), 4);
}

TEST_F(BoardDropTest, ADropWithoutAnOpenFolderIsRefused) {
  ASSERT_TRUE(testsupport::writeFile(source + "/x.txt", "x"));
  document.LoadFolder("", 0);
  BoardFileDrop* handler = board->findChild<BoardFileDrop*>();
  ASSERT_NE(handler, nullptr);
  handler->OnDropFiles(QPoint(10, 10), {source + "/x.txt"});
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "インポート先のフォルダを発見できませんでした。\n処理を中断します。");
}

TEST_F(BoardDropTest, TheBoardAfterImportingEveryKindOfFile) {
  ASSERT_TRUE(importtest::writeG4Tiff(source + "/契約書.tif", 3, 850, 1100, 100));
  ASSERT_TRUE(importtest::writeImage(source + "/写真.jpg", "JPG", QColor(30, 90, 200)));
  ASSERT_TRUE(importtest::writeImage(source + "/グラフ.png", "PNG", QColor(200, 60, 40)));
  ASSERT_TRUE(importtest::writeImage(source + "/図面.bmp", "BMP", QColor(40, 150, 60)));
  ASSERT_TRUE(importtest::writeHtmlPage(source, "お知らせ.htm"));
  ASSERT_TRUE(importtest::writeMail(source + "/見積の件.eml"));
  ASSERT_TRUE(importtest::writeCompoundDoc(source + "/議事録.doc"));
  ASSERT_TRUE(testsupport::writeFile(source + "/メモ.txt", "覚え書き"));
  ASSERT_TRUE(testsupport::writeFile(source + "/data.xyz", "?"));
  std::vector<ImportLoopFile> files;
  for (const char* name : {"契約書.tif", "写真.jpg", "グラフ.png", "図面.bmp", "お知らせ.htm", "見積の件.eml",
                           "議事録.doc", "メモ.txt", "data.xyz"})
    files.push_back({source + "/" + name, std::nullopt});
  EXPECT_EQ(ImportFileLoop(document, folder, files, ImportDisplayOn(view.get())), 9);
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
  ASSERT_EQ(board->tileCount(), 9);
  board->ArrangeItems(ThumbnailPaneWnd::kSortVisual, 1, 0);
  QCoreApplication::processEvents();
  const QImage shot = board->grab().toImage();
  QDir().mkpath(BRINDEL_SCREENSHOT_DIR);
  EXPECT_TRUE(shot.save(QStringLiteral(BRINDEL_SCREENSHOT_DIR "/import_board.png")));
  for (int i = 0; i < board->tileCount(); ++i) EXPECT_TRUE(board->Tile(i)->picture().IsHeld()) << i;
}

// The board repaints while a drop is imported on another thread, which holds
// the catalogue with its batch open. A tile whose picture must be read again
// then waits without a word instead of reading the catalogue under the
// import (the catalogue refuses a read from the window's thread meanwhile),
// and after the import every tile reads its picture.
TEST_F(BoardDropTest, TheBoardRepaintsDuringAnImportWithoutTouchingTheCatalogue) {
  ASSERT_TRUE(importtest::writeImage(source + "/写真.png", "PNG", QColor(30, 90, 200)));
  drop(QPoint(100, 100), {source + "/写真.png"});
  ASSERT_EQ(board->tileCount(), 1);
  const DisplayEntry picture = *document.EntryList().GetAt(0);
  ASSERT_TRUE(testsupport::writeFile(source + "/a.txt", "a"));

  bool paintedDuringImport = false;
  int readDuringImport = 0;
  platform::ScopedFileFaults duringCopy([&](const platform::FileOpCall& call) {
    if (call.op != platform::FileOp::Copy || paintedDuringImport) return 0;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          board->RefreshThumbnail(picture.kind, picture.number);
          board->viewport()->grab();
          paintedDuringImport = true;
          ItemInfo item;
          ThumbInfo thumb;
          readDuringImport = document.Reads().Thumbnail(false, picture.number, item, thumb);
        },
        Qt::BlockingQueuedConnection);
    return 0;
  });
  drop(QPoint(300, 100), {source + "/a.txt"});
  ASSERT_TRUE(paintedDuringImport);
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
  EXPECT_NE(readDuringImport, 0);

  ASSERT_EQ(board->tileCount(), 2);
  board->viewport()->grab();
  const int at = document.EntryList().Find(picture.kind, picture.number);
  ASSERT_GE(at, 0);
  EXPECT_TRUE(board->Tile(at)->picture().HoldsBitmap());
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
}

// A tile that must read its picture again while a drop of several files is
// imported waits, and has its picture once the import is between two
// files, long before the import ends; meanwhile it is never shown as a
// document without a picture.
TEST_F(BoardDropTest, ATileReadAgainDuringAnImportHasItsPictureBeforeTheImportEnds) {
  ASSERT_TRUE(importtest::writeImage(source + "/写真.png", "PNG", QColor(30, 90, 200)));
  drop(QPoint(100, 100), {source + "/写真.png"});
  ASSERT_EQ(board->tileCount(), 1);
  const DisplayEntry picture = *document.EntryList().GetAt(0);
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) ASSERT_TRUE(testsupport::writeFile(source + "/" + name, name));

  struct Seen {
    bool tried = false;
    bool held = false;
  };
  std::vector<Seen> seen;  // at the copy of each file, as the window shows it
  platform::ScopedFileFaults duringCopy([&](const platform::FileOpCall& call) {
    if (call.op != platform::FileOp::Copy || !call.path.starts_with(source)) return 0;
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          if (seen.empty()) board->RefreshThumbnail(picture.kind, picture.number);
          board->viewport()->grab();
          const int at = document.EntryList().Find(picture.kind, picture.number);
          const ThumbnailItemWnd* tile = at >= 0 ? board->Tile(at) : nullptr;
          seen.push_back({tile && tile->pictureTried, tile && tile->picture().HoldsBitmap()});
        },
        Qt::BlockingQueuedConnection);
    return 0;
  });
  drop(QPoint(300, 100), {source + "/a.txt", source + "/b.txt", source + "/c.txt"});
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
  ASSERT_EQ(seen.size(), 3u);
  // The first file's copy: the picture waits, and is not said to be missing.
  EXPECT_FALSE(seen[0].tried);
  EXPECT_FALSE(seen[0].held);
  // After the first file: read.
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_TRUE(seen[i].tried) << i;
    EXPECT_TRUE(seen[i].held) << i;
  }
  ASSERT_EQ(board->tileCount(), 4);
}

// The main frame with the browser on the program's document, and a folder
// with a catalogue on the desktop, not yet open.
class ImportCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ensureProgramFolder();
    folder = desktop.path() + "/棚";
    cataloguetest::makeCatalogueFolder(folder);
    frame = std::make_unique<CMainFrame>();
    frame->PreCreateWindow();
    ASSERT_TRUE(frame->OnCreate());
    auto* view = new CFD3View(frame.get());
    frame->SetDocument(&document);
    view->AttachDocument(&document);
    view->AttachToFrame(frame.get());
  }
  void TearDown() override { document.CloseFolderDatabase(); }

  FreshEnvironment env;
  platform::RecordingUserInteraction boxes;
  testsupport::TempDir desktop;
  std::string folder;
  CFD3Doc document;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(ImportCommandTest, IsEnabledWhileAFolderIsOpen) {
  QAction* import = frame->Action(cmd::kImport);
  ASSERT_NE(import, nullptr);
  EXPECT_EQ(import->text(), QStringLiteral("インポート(&I)..."));
  EXPECT_FALSE(import->isEnabled());
  document.LoadFolder(folder + "/", 0);
  EXPECT_TRUE(import->isEnabled());
  document.LoadFolder("", 0);
  EXPECT_FALSE(import->isEnabled());
}

// The import command makes sure of the open folder's catalogue before the
// file dialog opens: a failure is told with the number of the step that
// failed, the checking (1) or the making of a new catalogue (2).
TEST_F(ImportCommandTest, AFolderWhoseCatalogueCannotBePreparedIsToldByItsStep) {
  document.LoadFolder(folder + "/", 0);
  ASSERT_TRUE(frame->Action(cmd::kImport)->isEnabled());

  document.CloseFolderDatabase();
  QFile::remove(QString::fromStdString(FolderDatabase::CataloguePath(folder)));
  ASSERT_FALSE(QFile::exists(QString::fromStdString(FolderDatabase::CataloguePath(folder))));
  ASSERT_TRUE(QFile::remove(QString::fromStdString(
      FolderDatabase::CataloguePath(platform::workFolder(platform::workfolder::kDb)))));
  frame->RunCommand(cmd::kImport);
  ASSERT_FALSE(boxes.texts().empty());
  EXPECT_EQ(boxes.texts().back(), "フォルダの初期化に失敗しました。(2)");

  document.CloseFolderDatabase();
  QDir(QString::fromStdString(folder)).removeRecursively();
  boxes.clear();
  frame->RunCommand(cmd::kImport);
  ASSERT_FALSE(boxes.texts().empty());
  EXPECT_EQ(boxes.texts().back(), "フォルダの初期化に失敗しました。(1)");
}

}  // namespace
