/*
 * Tests the thumbnail board over a fake source that supplies the rows and records what the board
 * asks to have stored. A test fills the source, then makes the board, adds the tiles and lets it
 * arrange, place or sort them. Tile i and source row i belong together, and sorting has to keep it
 * so. The picture and icon tests work without a board, on image files and bytes they make
 * themselves. The renaming tests add a real catalogue and real files, since a rename has to carry
 * the disk, the catalogue and the caption along together.
 */
#include "browser/thumbnail_pane_wnd.h"

#include "browser/file_icon.h"
#include "browser/thumbnail_picture.h"
#include "browser/title_edit.h"
#include "catalogue/catalogue_records.h"
#include "document/image_engine.h"
#include "platform/clock.h"
#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"
#include "tests/browser/fake_board_source.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/support/test_env.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFocusEvent>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The outer and inner pixel of the frame around a tile that is neither selected nor a drop target.
const QColor kGrey(128, 128, 128);
const QColor kLightGrey(192, 192, 192);

// Tiles keep their rectangles in board coordinates, while mouse events and grabbed pixels use the
// viewport's. With the board scrolled down by 50, a point at height 120 is found at 70.
QPoint boardClient(const ThumbnailPaneWnd& board, QPoint boardPoint) {
  const board::Point s = board.scrollPosition();
  return boardPoint - QPoint(s.x, s.y);
}

class ThumbnailBoardTest : public ::testing::Test {
 protected:
  void SetUp() override { source.folder = folder.path(); }

  // The board keeps a pointer to the source, so it must not outlive the fixture. Events are
  // processed before it is returned so that the resize and show have taken effect when a test
  // starts measuring.
  std::unique_ptr<ThumbnailPaneWnd> makeBoard(int mode = ThumbnailPaneWnd::kFolderBoard, QSize size = {600, 400}) {
    auto b = std::make_unique<ThumbnailPaneWnd>(nullptr, mode);
    b->SetSource(&source);
    b->ApplySettings(BoardSettings{});
    b->resize(size);
    b->show();
    QCoreApplication::processEvents();
    return b;
  }
  // Goes by the entries present now, so rows have to be added to the source before this call.
  void addAllTiles(ThumbnailPaneWnd& b) {
    for (int i = 0; i < source.EntryCount(); ++i) b.AddTile(i, nullptr, nullptr);
  }
  std::string file(const std::string& name) const { return folder.file(name); }

  testsupport::TempDir folder;
  FakeBoardSource source;
  platform::RecordingUserInteraction boxes;
};

// ---- tiles -------------------------------------------------------------------------

TEST_F(ThumbnailBoardTest, TileZonesHangFromTheAnchor) {
  source.addItem(1, "見積書", "bmp");
  source.records[0].entry.cellWidth = 100;
  source.records[0].entry.cellHeight = 80;
  source.addStack(1, "請求書の束", 3, 1);
  auto board = makeBoard();
  addAllTiles(*board);

  ThumbnailItemWnd& single = *board->Tile(0);
  single.Layout({200, 100});
  // A single tile is 3 larger than its cell each way, so 100 x 80 gives 103 x 83 with its left
  // edge at 200 - 51 = 149. Two caption lines of 22 lie above it: the lower caption starts at 122
  // and the picture at 144. The room for the upper caption is kept although it is hidden.
  EXPECT_EQ(single.PictureRect(), QRect(200 - 103 / 2, 144, 103, 83));
  EXPECT_EQ(single.lowerCaption().GetAnchorPoint(), QPoint(200, 122));
  EXPECT_FALSE(single.upperCaption().visible);
  // As wide as the wider of picture and caption, and 44 + 83 = 127 high from the anchor down.
  EXPECT_EQ(single.GetCaptionRect(),
            (board::Size{std::max(103, single.lowerCaption().rect().width()), 44 + 83}));
  EXPECT_EQ(single.GetImageRect(), QRect(0, 0, 103, 83));

  ThumbnailItemWnd& stack = *board->Tile(1);
  stack.Layout({300, 50});
  // cell 77 + 7; the front sheet (80 wide) is centred on the anchor.
  EXPECT_EQ(stack.PictureRect(), QRect(300 - 40, 94, 84, 84));
  EXPECT_EQ(stack.GetImageRect(), QRect(0, 0, 80, 80));
  // The counter is 101 wide, centred on the anchor, and starts where the picture ends, at 94 + 84
  // = 178. Its 20 pixels are part of the tile's full height, which comes to 148.
  EXPECT_EQ(stack.pageCounter().rect, QRect(300 - 50, 94 + 84, 101, 20));
  EXPECT_EQ(stack.upperCaption().GetAnchorPoint(), QPoint(300, 50));
  EXPECT_EQ(stack.GetCaptionRect().h, 44 + 84 + 20);
  EXPECT_GE(stack.GetCaptionRect().w, 88);
}

TEST_F(ThumbnailBoardTest, ThePictureGrowsItsCellButNeverBelow77) {
  source.addItem(1, "a", "bmp");
  auto board = makeBoard();
  addAllTiles(*board);
  ThumbnailItemWnd& tile = *board->Tile(0);
  tile.Layout({200, 10});
  // The result tells whether the cell changed. 40 x 40 is raised to 77 x 77, which the cell
  // already is, so the answer is false; 300 x 60 becomes 300 x 77, each side being raised on its
  // own.
  EXPECT_FALSE(tile.AdjustCell({40, 40}));
  EXPECT_EQ(tile.cell(), QSize(77, 77));
  EXPECT_TRUE(tile.AdjustCell({300, 60}));
  EXPECT_EQ(tile.cell(), QSize(300, 77));
  // Laid out again at the same anchor.
  EXPECT_EQ(tile.anchor(), (board::Point{200, 10}));
  // The new size moves the left edge to 200 - 151 = 49, while the top stays at 10 + 44 = 54.
  EXPECT_EQ(tile.PictureRect(), QRect(200 - 303 / 2, 54, 303, 80));
}

TEST_F(ThumbnailBoardTest, CaptionsAreCutAt210PixelsOfText) {
  const CaptionFonts fonts(120);
  ThumbnailCaptionWnd caption(ThumbnailItemWnd::kLowerCaptionId);
  caption.MoveCenteredTo({500, 0});
  caption.SetCaptionText(QStringLiteral("令和六年度第三四半期の取引先別売上集計表と請求書控えの一覧"), true, fonts);
  // 210 pixels of text and 2 on either side make 214. The left edge follows from centring the text
  // on 500: 500 - 105 - 2 = 393.
  EXPECT_EQ(caption.rect().width(), 214);
  EXPECT_EQ(caption.rect().left(), 500 - 105 - 2);
  caption.SetCaptionText(QStringLiteral("見積"), true, fonts);
  // A short title is not padded to the limit; its rectangle shrinks to the text and the same
  // margins.
  EXPECT_EQ(caption.rect().width(), fonts.normalMetrics.horizontalAdvance(QStringLiteral("見積")) + 4);
  EXPECT_EQ(caption.rect().height(), fonts.normalMetrics.height() + 2);
}

TEST(PageNumberWnd, TheEndsRefuseToStepPast) {
  // The zone follows from x alone: 5 is on the previous side, 20 to 80 lies in the middle and 81
  // is already on the next side. The page then decides whether the step exists, so x = 5 gives
  // kPrevious on page 2 but kNone on page 1.
  struct Case {
    int count, current, x, zone;
  } cases[] = {{3, 1, 5, PageNumberWnd::kNone},     {3, 2, 5, PageNumberWnd::kPrevious},
               {3, 3, 90, PageNumberWnd::kNone},    {3, 2, 81, PageNumberWnd::kNext},
               {3, 1, 20, PageNumberWnd::kChoose},  {3, 3, 80, PageNumberWnd::kChoose},
               {1, 1, 100, PageNumberWnd::kNone}};
  for (const Case& c : cases) {
    // Gives each case a number of its own in a failure message, such as 502 for x = 5 on page 2.
    SCOPED_TRACE(c.x * 100 + c.current);
    PageNumberWnd counter;
    counter.SetPages(c.count, c.current);
    EXPECT_EQ(counter.Press(c.x), c.zone);
    EXPECT_EQ(counter.Release(), c.zone);
  }
  PageNumberWnd counter;
  counter.SetPages(3, 2);
  counter.Press(90);
  counter.Track(50, 10);  // moved onto the middle: released there, nothing happens
  EXPECT_EQ(counter.Release(), PageNumberWnd::kNone);
}

TEST_F(ThumbnailBoardTest, ThePageCounterStepsThroughTheStackAndBeepsAtTheEnds) {
  source.addStack(4, "束", 3, 1);
  auto board = makeBoard();
  addAllTiles(*board);
  board->ArrangeItems(0, 1, 0);
  // Copied before the clicks, so that the last check can compare it with the rectangle after
  // paging.
  const QRect counter = board->Tile(0)->pageCounter().rect;
  // Page 1 is in front, so the previous side has nowhere to go and the source must not be told of
  // any page.
  QTest::mouseClick(board->viewport(), Qt::LeftButton, {}, boardClient(*board, counter.topLeft() + QPoint(5, 10)));
  EXPECT_TRUE(source.currentPages.empty());
  // The next side goes from page 1 to 2. The source is told once, and the counter, the caption and
  // the selection follow.
  QTest::mouseClick(board->viewport(), Qt::LeftButton, {}, boardClient(*board, counter.topLeft() + QPoint(95, 10)));
  EXPECT_EQ(source.currentPages, std::vector<int>{2});
  EXPECT_EQ(board->Tile(0)->pageCounter().currentPage(), 2);
  EXPECT_EQ(board->Tile(0)->lowerCaption().text(), QStringLiteral("束の2頁"));
  EXPECT_TRUE(board->Tile(0)->IsSelected());
  EXPECT_EQ(board->Tile(0)->pageCounter().rect, counter) << "paging keeps the tile where it stands";
}

// Removing tiles only lowers the count in use; the objects stay in a pool and are handed out again
// by slot. Code that holds a tile pointer across a removal can therefore find it standing for
// another entry.
TEST_F(ThumbnailBoardTest, RemovedTilesAreReused) {
  for (int i = 1; i <= 3; ++i) source.addItem(i, "t" + std::to_string(i), "bmp");
  auto board = makeBoard();
  addAllTiles(*board);
  ThumbnailItemWnd* second = board->Tile(1);
  board->RemoveAllItems();
  EXPECT_EQ(board->tileCount(), 0);
  board->AddTile(0, nullptr, nullptr);
  board->AddTile(1, nullptr, nullptr);
  EXPECT_EQ(board->poolSize(), 3);
  EXPECT_EQ(board->Tile(1), second) << "slot i gives back tile i";
  EXPECT_EQ(board->RemoveItemAt(0), 1);
  // One tile is left at this point, so index 5 does not exist and 0 reports that nothing was
  // removed.
  EXPECT_EQ(board->RemoveItemAt(5), 0);
  board->AddTile(1, nullptr, nullptr);
  board->AddTile(2, nullptr, nullptr);
  // Slots 1 and 2 are filled again from the three existing objects, so the pool does not grow.
  EXPECT_EQ(board->poolSize(), 3);
  EXPECT_EQ(board->tileCount(), 3);
}

// ---- arrangement and positions -------------------------------------------------------

TEST_F(ThumbnailBoardTest, ArrangingWritesOnlyTheTilesThatMoved) {
  source.addItem(1, "a", "bmp");
  source.addStack(1, "束", 2, 1);
  source.addItem(2, "b", "bmp");
  source.addStack(2, "束二", 2, 1);
  auto board = makeBoard();
  addAllTiles(*board);
  board->ArrangeItems(0, 1, 0);
  ASSERT_EQ(source.positionWrites.size(), 1u);
  // One write carries both lists, single items in the first and stacks in the second. None of the
  // four tiles had a stored position yet, so all four are in it.
  EXPECT_EQ(source.positionWrites[0].first.size(), 2u);
  EXPECT_EQ(source.positionWrites[0].second.size(), 2u);
  EXPECT_EQ(source.positionWrites[0].first[0].SingleItemPosX, board->Tile(0)->anchor().x);
  EXPECT_EQ(source.positionWrites[0].first[0].SingleItemPosY, 10);

  // Two tiles, one of each kind, are pushed out of place. Arranging moves them back, and only
  // these two may appear in the next write.
  board->Tile(2)->Layout({400, 300});
  board->Tile(3)->Layout({50, 500});
  source.positionWrites.clear();
  board->ArrangeItems(0, 0, 0);
  ASSERT_EQ(source.positionWrites.size(), 1u) << "one write for both kinds";
  ASSERT_EQ(source.positionWrites[0].first.size(), 1u);
  EXPECT_EQ(source.positionWrites[0].first[0].ItemNo, 2);
  ASSERT_EQ(source.positionWrites[0].second.size(), 1u);
  EXPECT_EQ(source.positionWrites[0].second[0].StackNo, 2);

  source.positionWrites.clear();
  board->ArrangeItems(0, 0, 0);
  // Everything already stands where the arrangement puts it, so not even an empty write is made.
  EXPECT_TRUE(source.positionWrites.empty());
}

TEST_F(ThumbnailBoardTest, ATileWiderThanTheBoardStandsAloneAndBringsAHorizontalBar) {
  source.addItem(1, "a", "bmp");
  source.addItem(2, "b", "bmp");
  source.records[1].entry.cellWidth = 800;
  source.addItem(3, "c", "bmp");
  auto board = makeBoard();
  addAllTiles(*board);
  board->ArrangeItems(0, 1, 0);
  // The 800 wide cell gives a picture of 803 on a board of 600. The tile starts at the left margin
  // of 10, which puts its anchor at 10 + 401 = 411. It takes a row to itself, so the tiles before
  // and after it lie on other rows.
  EXPECT_EQ(board->Tile(1)->anchor().x, 10 + 803 / 2);
  EXPECT_GT(board->Tile(1)->anchor().y, 10);
  EXPECT_GT(board->Tile(2)->anchor().y, board->Tile(1)->anchor().y);
  EXPECT_EQ(board->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

TEST_F(ThumbnailBoardTest, NewTilesArePlacedBelowThePlacedOnes) {
  // The last argument is a stored position. The two rows after it have none, which is what makes
  // their tiles count as not placed.
  source.addItem(1, "placed", "bmp", {100, 300});
  source.addItem(2, "new1", "bmp");
  source.addStack(3, "new束", 2, 1);
  auto board = makeBoard();
  addAllTiles(*board);
  EXPECT_TRUE(board->Tile(0)->placed());
  EXPECT_FALSE(board->Tile(1)->placed());
  board->PlaceNewItems();
  // New tiles start 10 below the full height of the lowest placed tile, not just below its anchor
  // at 300.
  const int start = 300 + board->Tile(0)->GetCaptionRect().h + 10;
  // The anchor is the middle of the tile, so half the width plus the margin of 10 puts its left
  // edge at 10. The stack fits beside it and gets the same top.
  EXPECT_EQ(board->Tile(1)->anchor(), (board::Point{10 + board->Tile(1)->GetCaptionRect().w / 2, start}));
  EXPECT_EQ(board->Tile(2)->anchor().y, start);
  EXPECT_EQ(board->Tile(0)->anchor(), (board::Point{100, 300}));
  ASSERT_EQ(source.positionWrites.size(), 1u);
  // The placed tile was not moved and is not written again, leaving one item and one stack.
  EXPECT_EQ(source.positionWrites[0].first.size(), 1u);
  EXPECT_EQ(source.positionWrites[0].second.size(), 1u);
  EXPECT_TRUE(board->Tile(1)->placed());
  board->PlaceNewItems();
  EXPECT_EQ(source.positionWrites.size(), 1u) << "nothing left to place";
}

TEST_F(ThumbnailBoardTest, TheHitBoardPlacesNothing) {
  source.addItem(1, "hit", "bmp");
  auto board = makeBoard(ThumbnailPaneWnd::kHitBoard);
  addAllTiles(*board);
  // Hits are always arranged automatically on this board, so there is no position to choose or to
  // store.
  board->PlaceNewItems();
  EXPECT_TRUE(source.positionWrites.empty());
  EXPECT_TRUE(board->autoArrange());
}

TEST_F(ThumbnailBoardTest, DraggedTilesStayOnTheBoard) {
  source.addItem(1, "a", "bmp", {300, 200});
  source.addItem(2, "b", "bmp", {100, 100});
  auto board = makeBoard();
  addAllTiles(*board);
  board->SelectOnly(0);
  // Adds the second tile to the selection that SelectOnly has just reduced to the first.
  board->Tile(1)->SetSelected(true);
  const QRect pictureA = board->Tile(0)->PictureRect();
  // A far to the left and above the board, B 30 px to the right.
  const QRect pictureB = board->Tile(1)->PictureRect();
  // One picture rectangle per selected tile, in tile order. Tile 0 would land off the board, so it
  // is stopped at the edges: its anchor becomes half its width and 0, which puts its left edge at
  // 0. Tile 1 simply goes from 100 to 130.
  board->SetDragRectangles({QRect(-200, -200, 10, 10), pictureB.translated(30, 0)});
  board->SavePositions();
  EXPECT_EQ(board->Tile(0)->anchor(), (board::Point{board->Tile(0)->GetCaptionRect().w / 2, 0}));
  EXPECT_EQ(board->Tile(1)->anchor(), (board::Point{130, 100}));
  ASSERT_EQ(source.positionWrites.size(), 1u);
  EXPECT_EQ(source.positionWrites[0].first.size(), 2u);
  (void)pictureA;
}

TEST_F(ThumbnailBoardTest, SortOrdersKeepTilesAndEntriesInStep) {
  source.addItem(1, "b", "bmp", {300, 116});
  source.addItem(2, "a", "bmp", {100, 100});
  source.addItem(3, "c", "bmp", {200, 117});
  auto board = makeBoard();
  addAllTiles(*board);
  // Tops 16 apart share a row, 17 apart do not.
  board->SortItems(ThumbnailPaneWnd::kSortVisual);
  std::vector<int> numbers;
  for (int i = 0; i < 3; ++i) {
    numbers.push_back(source.records[static_cast<size_t>(i)].entry.number);
    // A tile whose index no longer matched its row would show and change another entry.
    EXPECT_EQ(board->Tile(i)->GetIndex(), i);
  }
  // Item 1 at 116 is 16 below item 2 at 100, so they share a row and go from left to right, x =
  // 100 before 300. Item 3 at 117 is 17 below and starts the next row, although its x of 200 lies
  // between the two.
  EXPECT_EQ(numbers, (std::vector<int>{2, 1, 3}));
  // Sorting changes the numbering only; the tiles keep their places on the board.
  EXPECT_EQ(board->Tile(0)->anchor(), (board::Point{100, 100}));

  // The catalogue's order leaves item 1 out: it is kept, at the end.
  source.catalogueOrder = {{0, 3}, {0, 2}};
  board->SortItems(ThumbnailPaneWnd::kSortTitle);
  numbers.clear();
  for (const auto& r : source.records) numbers.push_back(r.entry.number);
  // Items 3 and 2 come in the catalogue's order. Item 1, unknown to it, follows them and still
  // keeps its place.
  EXPECT_EQ(numbers, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(board->Tile(2)->anchor(), (board::Point{300, 116}));
}

TEST_F(ThumbnailBoardTest, TheHitBoardSortsTitlesUpperCasedInShiftJisOrder) {
  source.addItem(1, "b", "txt");
  source.addItem(2, "あ", "txt");
  source.addItem(3, "A", "txt");
  source.addItem(4, "ｱ", "txt");  // half-width katakana: one byte, before the double-byte あ
  auto board = makeBoard(ThumbnailPaneWnd::kHitBoard);
  addAllTiles(*board);
  board->SortItems(ThumbnailPaneWnd::kSortTitle);
  std::vector<int> numbers;
  for (const auto& r : source.records) numbers.push_back(r.entry.number);
  // Upper-casing puts A before B, whatever the case in the titles. The comparison goes by whole
  // characters: ｱ is 0xB1 and あ is 0x82A0, so ｱ comes first, while comparing single bytes would
  // have put the lead byte 0x82 ahead.
  EXPECT_EQ(numbers, (std::vector<int>{3, 1, 4, 2}));
}

// ---- painting ---------------------------------------------------------------------

TEST_F(ThumbnailBoardTest, FramesShowSelectionAndDropTarget) {
  source.addItem(1, "selected", "txt");
  source.addItem(2, "target", "txt");
  source.addItem(3, "normal", "txt");
  auto board = makeBoard();
  addAllTiles(*board);
  board->ArrangeItems(0, 1, 0);
  board->SelectOnly(0);
  board->SetDropTarget(1);
  // The grab covers just the visible part, so the helper below converts each tile's board position
  // before it reads a pixel.
  const QImage grab = board->viewport()->grab().toImage();
  const auto pixel = [&](int tile, QPoint inside) {
    return grab.pixelColor(boardClient(*board, board->Tile(tile)->PictureRect().topLeft() + inside));
  };
  // The frame is two pixels deep at the corner. Red for the selection and blue for the drop target
  // replace both of its grey tones.
  EXPECT_EQ(pixel(0, {0, 0}), QColor(Qt::red));
  EXPECT_EQ(pixel(0, {1, 1}), QColor(Qt::red));
  EXPECT_EQ(pixel(1, {0, 0}), QColor(Qt::blue));
  EXPECT_EQ(pixel(1, {1, 1}), QColor(Qt::blue));
  EXPECT_EQ(pixel(2, {0, 0}), kGrey);
  EXPECT_EQ(pixel(2, {1, 1}), kLightGrey);
}

TEST(ThumbnailPicture, StoredThumbnailsThatAreStaleOrSmallAreMadeAgain) {
  testsupport::TempDir dir;
  const std::string path = dir.file("page.bmp");
  ASSERT_TRUE(testsupport::writeFile(path, "x"));
  // The cases lie a minute on either side of the file's real time, so the precision of the file
  // system's clock cannot decide them.
  const QDateTime fileTime = QFileInfo(QString::fromStdString(path)).lastModified();
  // A stored thumbnail has to be newer than its file and reach 77 in at least one direction. 76 x
  // 76 fails in both, while 77 x 40 passes on its width alone, as a long narrow page must.
  struct Case {
    const char* name;
    int w, h;
    QDateTime made;
    bool usable;
  } cases[] = {{"fresh and large", 96, 128, fileTime.addSecs(60), true},
               {"older than the file", 96, 128, fileTime.addSecs(-60), false},
               {"small both ways", 76, 76, fileTime.addSecs(60), false},
               {"small one way only", 77, 40, fileTime.addSecs(60), true}};
  for (const Case& c : cases) {
    ThumbInfo thumb;
    thumb.ThumbSizeX = c.w;
    thumb.ThumbSizeY = c.h;
    thumb.ThumbDateTime = c.made;
    EXPECT_EQ(StoredThumbnailUsable(thumb, path), c.usable) << c.name;
  }
}

TEST(ThumbnailPicture, ABmpWithoutResolutionIsTakenAtTheBmpSetting) {
  testsupport::TempDir dir;
  QImage page(1000, 1400, QImage::Format_RGB32);
  page.fill(Qt::white);
  const std::string plain = dir.file("plain.bmp");
  ASSERT_TRUE(page.save(QString::fromStdString(plain), "BMP"));
  // Clear the header's resolution: the file says nothing about its dpi.
  std::string bytes = testsupport::readFile(plain);
  // Bytes 38 to 45 of a BMP file are the two 4-byte fields for pixels per metre, across and down.
  // Zero in both leaves only the setting passed in to give the page a size.
  for (size_t i = 38; i < 46; ++i) bytes[i] = 0;
  ASSERT_TRUE(testsupport::writeFile(plain, bytes));

  ImageEngine ctrl;
  // At 400 dpi the page is 2.5 x 3.5 inches: the smallest cell, 77 high.
  QImage picture = RenderThumbnailFromFile(ctrl, plain, 400);
  EXPECT_EQ(picture.height(), 77);
  EXPECT_EQ(picture.width(), 54);
  // At 150 dpi the same page is larger.
  picture = RenderThumbnailFromFile(ctrl, plain, 150);
  EXPECT_EQ(picture.size(), QSize(83, 116));
  // A file that is not there gives a null image, which callers have to test for before using the
  // size.
  EXPECT_TRUE(RenderThumbnailFromFile(ctrl, dir.file("missing.bmp"), 400).isNull());

  // The tile's picture: rendered from the file when no thumbnail is stored.
  FileIcon icon;
  PictureRequest request;
  request.path = plain;
  request.imageItem = true;
  MakeTilePicture(request, &ctrl, icon);
  EXPECT_TRUE(icon.HoldsBitmap());
  EXPECT_EQ(icon.GetHeight(), 77);
  request.path = dir.file("gone.bmp");
  MakeTilePicture(request, &ctrl, icon);
  // The icon still held the picture of the previous request, so this also checks that the old one
  // is let go.
  EXPECT_FALSE(icon.IsHeld()) << "a missing page file has no picture";
  request.imageItem = false;
  request.path = dir.file("report.xyz-unknown");
  MakeTilePicture(request, &ctrl, icon);
  // An entry that is not an image gets a file icon of the standard size, even though no such file
  // was ever written.
  EXPECT_EQ(icon.GetWidth(), FileIcon::kIconSize);
}

TEST(FileIcon, BitmapsKeepTheirPaletteRule) {
  // Expected number of palette entries: 2 for one bit per pixel, 256 for eight, and 0 for 24 bits,
  // where the pixels hold their colours themselves.
  struct Case {
    QImage::Format format;
    int entries;
  } cases[] = {{QImage::Format_Mono, 2}, {QImage::Format_Indexed8, 256}, {QImage::Format_RGB888, 0}};
  for (const Case& c : cases) {
    QImage image(20, 10, c.format);
    if (c.format == QImage::Format_Indexed8) {
      // An 8-bit image starts without a colour table, so its 256 entries are set before it is
      // filled and saved; here entry i is grey level i.
      image.setColorCount(256);
      for (int i = 0; i < 256; ++i) image.setColor(i, qRgb(i, i, i));
    } else if (c.format == QImage::Format_Mono) {
      image.setColorCount(2);
      image.setColor(0, qRgb(0, 0, 0));
      image.setColor(1, qRgb(255, 255, 255));
    }
    image.fill(0);
    // The bitmap is saved to memory as a whole BMP file, because the icon is loaded from bytes and
    // not from a path.
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "BMP"));
    FileIcon icon;
    ASSERT_TRUE(icon.LoadFromFile({reinterpret_cast<const std::uint8_t*>(bmp.data()), static_cast<size_t>(bmp.size())},
                                  true, {}));
    EXPECT_EQ(icon.PaletteEntryCount(), c.entries);
    QImage target(60, 60, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    EXPECT_EQ(icon.Draw(painter, 0, 0, 20, 10), 1) << "a 24-bit bitmap draws without a palette";
  }
  // An icon that was never loaded draws nothing, reports 0 and has no width, and loading from no
  // bytes fails instead of leaving half a picture.
  FileIcon empty;
  QImage target(10, 10, QImage::Format_RGB32);
  QPainter painter(&target);
  EXPECT_EQ(empty.Draw(painter, 0, 0, 10, 10), 0);
  EXPECT_EQ(empty.GetWidth(), 0);
  EXPECT_FALSE(empty.LoadFromFile({}, false, {}));
}

// ---- renaming in place -------------------------------------------------------------

class TitleEditTest : public ThumbnailBoardTest {
 protected:
  // Sets up the same three entries twice, in the fake source and in a real catalogue. Numbers,
  // titles and extensions have to agree on both sides, or a rename would act on another row than
  // the one shown.
  void SetUp() override {
    ThumbnailBoardTest::SetUp();
    // A title of 200 bytes must fit the 260-byte path limit whatever TMPDIR
    // is: the folder lies at a short path of its own.
    ASSERT_TRUE(shortFolder.isValid());
    source.folder = shortFolder.path().toStdString();
    source.addItem(1, "見積", "bmp");
    source.records[0].item.TextExt = "TXT";
    source.addStack(2, "請求", 2, 1);
    source.addStack(3, "納品", 2, 1);
    // The same rows in the folder's catalogue, which the renames write.
    cataloguetest::makeCatalogueFolder(source.folder);
    {
      cataloguetest::CatalogueRows rows(source.folder);
      rows.addItem({.itemNo = 1, .title = "見積", .ext = "bmp"});
      // The attached text's extension is set by hand to match the source row, so that the rename
      // finds a text to take along.
      rows.db().execute("UPDATE ItemMST SET TextExt = 'TXT' WHERE ItemNo = 1");
      // Item 1 is source row 0, so stack n is row n - 1. The pages get numbers 1002 and 1003,
      // which cannot clash with item 1.
      for (int stack : {2, 3}) {
        rows.addStack(stack, source.records[static_cast<size_t>(stack - 1)].stack.Title, 1);
        rows.addItem({.itemNo = 1000 + stack, .title = source.records[static_cast<size_t>(stack - 1)].item.Title,
                      .ext = "bmp", .stackNo = stack, .pageNo = 1});
      }
    }
    // Opened only after the block above has ended and the helper that wrote the rows is gone.
    openCatalogue();
    source.catalogue = &catalogue;
    ASSERT_TRUE(testsupport::writeFile(file("見積.bmp"), "picture"));
    ASSERT_TRUE(testsupport::writeFile(file("見積.bmp.TXT"), "text"));
    board = makeBoard();
    addAllTiles(*board);
    board->ArrangeItems(0, 1, 0);
    // Without this the tile would go on showing the old caption after a successful rename.
    source.onRenamed = [this](int index) { board->RebuildTile(index); };
  }
  // Closes the catalogue before the members go and the temporary folder is deleted with its files.
  void TearDown() override { catalogue.CloseFolder(); }
  void openCatalogue() { ASSERT_EQ(catalogue.OpenFolder(source.folder, false), 0); }
  // Reads the row back from the catalogue and not from the source, so the tests see what was
  // really stored.
  ItemInfo item(int number) {
    ItemInfo info;
    EXPECT_EQ(catalogue.GetItemInfo(number, info), 0);
    return info;
  }
  StackInfo stack(int number) {
    StackInfo info;
    EXPECT_EQ(catalogue.GetStackInfo(number, info), 0);
    return info;
  }
  // Returns null when no editor is open, so a test that goes on using the result should check it
  // first.
  TitleEdit* open(int tile, int which) {
    board->BeginTitleEdit(tile, which);
    return board->openTitleEdit();
  }
  // Events are processed after the key so that work posted by it is done before the caller checks.
  // The editor may be gone by then, and a test asks the board for the current one instead of
  // reusing this pointer.
  void enter(TitleEdit* edit, const QString& text) {
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
  }

  // Hides the base version, whose folder is not the one these tests rename in.
  std::string file(const std::string& name) const { return source.folder + "/" + name; }

  QTemporaryDir shortFolder{QStringLiteral("/tmp/te-XXXXXX")};
  FolderDatabase catalogue;
  std::unique_ptr<ThumbnailPaneWnd> board;
};

TEST_F(TitleEditTest, EnterRenamesTheFileItsTextAndTheCatalogue) {
  TitleEdit* edit = open(0, ThumbnailPaneWnd::kLowerCaption);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), QStringLiteral("見積"));
  // The editor opens with the title fully selected and without the file's extension, so typing
  // replaces the title but cannot change the type.
  EXPECT_EQ(edit->selectedText(), QStringLiteral("見積"));
  EXPECT_EQ(source.titleEditing, std::vector<bool>{true});
  enter(edit, QStringLiteral("  見積書  "));
  EXPECT_TRUE(fs::exists(file("見積書.bmp")));
  // The attached text is named after the whole file name with its own extension added, so it has
  // to be renamed whenever the picture is.
  EXPECT_TRUE(fs::exists(file("見積書.bmp.TXT")));
  EXPECT_FALSE(fs::exists(file("見積.bmp")));
  const ItemInfo renamed = item(1);
  EXPECT_EQ(renamed.Title, "見積書");
  EXPECT_EQ(renamed.LastModifiedDate, platform::todayYmd());
  EXPECT_EQ(renamed.LastAccessedDate, platform::todayYmd());
  EXPECT_EQ(board->Tile(0)->lowerCaption().text(), QStringLiteral("見積書"));
  // The source's entry holds the title with the extension, unlike the catalogue row.
  EXPECT_EQ(source.records[0].entry.title, "見積書.bmp");
  EXPECT_EQ(board->openTitleEdit(), nullptr);
  // Opening and closing the editor are each reported once.
  EXPECT_EQ(source.titleEditing, (std::vector<bool>{true, false}));
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(TitleEditTest, ATitleOf201BytesIsRefusedAndTheEditorOpensAgain) {
  TitleEdit* edit = open(0, ThumbnailPaneWnd::kLowerCaption);
  // Typing stops at 200 bytes.
  edit->clear();
  QTest::keyClicks(edit, QString(201, QLatin1Char('a')));
  EXPECT_EQ(edit->text().size(), 200);
  // 100 double-byte characters and one more byte.
  enter(edit, QString(100, QChar(0x3042)) + QLatin1Char('a'));
  // Setting the text directly gets past the limit on typing, so Enter has to check again. It
  // counts Shift-JIS bytes: 100 x 2 + 1 = 201, although the title has only 101 characters.
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"タイトルが長すぎます。"});
  EXPECT_EQ(boxes.shown()[0].caption, "タイトルの変更");
  TitleEdit* again = board->openTitleEdit();
  ASSERT_NE(again, nullptr);
  // The refusal closes the first editor and opens another that starts from the stored title, not
  // from the refused text.
  EXPECT_NE(again, edit);
  EXPECT_EQ(again->text(), QStringLiteral("見積"));
  EXPECT_EQ(item(1).Title, "見積");
  EXPECT_TRUE(fs::exists(file("見積.bmp")));
  // Exactly 200 bytes are taken (in ASCII: 200 double-byte characters
  // would pass the file system's 255-byte name limit in UTF-8).
  enter(again, QString(200, QLatin1Char('b')));
  EXPECT_EQ(item(1).Title, std::string(200, 'b'));
}

TEST_F(TitleEditTest, EscapeAndUnchangedTitlesChangeNothing) {
  TitleEdit* edit = open(0, ThumbnailPaneWnd::kLowerCaption);
  edit->setText(QStringLiteral("別名"));
  QTest::keyClick(edit, Qt::Key_Escape);
  QCoreApplication::processEvents();
  // After trimming this equals the stored title, so nothing is written and the date of the last
  // change stays as it was. The same holds for the stack below.
  enter(open(0, ThumbnailPaneWnd::kLowerCaption), QStringLiteral(" 見積 "));
  enter(open(1, ThumbnailPaneWnd::kUpperCaption), QStringLiteral("請求  "));
  EXPECT_EQ(item(1).Title, "見積");
  EXPECT_EQ(item(1).LastModifiedDate, 20261210);
  EXPECT_EQ(stack(2).Title, "請求");
  EXPECT_NE(stack(2).LastModifiedDate, platform::todayYmd());
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_TRUE(fs::exists(file("見積.bmp")));
  EXPECT_EQ(board->openTitleEdit(), nullptr);
}

TEST_F(TitleEditTest, LosingTheFocusOrAClickElsewhereApplies) {
  TitleEdit* edit = open(0, ThumbnailPaneWnd::kLowerCaption);
  edit->setText(QStringLiteral("見積二"));
  // The event is sent directly, so the test does not depend on the window system handing the focus
  // around.
  QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
  QCoreApplication::sendEvent(edit, &out);
  QCoreApplication::processEvents();
  EXPECT_TRUE(fs::exists(file("見積二.bmp")));

  edit = open(1, ThumbnailPaneWnd::kUpperCaption);
  edit->setText(QStringLiteral("請求まとめ"));
  // The bottom right corner of the 600 x 400 board is clear of the few tiles, so the click only
  // takes the user away from the editor.
  QTest::mouseClick(board->viewport(), Qt::LeftButton, {}, QPoint(590, 390));
  QCoreApplication::processEvents();
  EXPECT_EQ(stack(2).Title, "請求まとめ");
  EXPECT_EQ(stack(2).LastModifiedDate, platform::todayYmd());
  EXPECT_EQ(stack(2).LastAccessedDate, platform::todayYmd());
  EXPECT_EQ(board->Tile(1)->upperCaption().text(), QStringLiteral("請求まとめ"));
}

TEST_F(TitleEditTest, ADuplicateStackTitleIsRefused) {
  // Stack 3 already has this title in the same folder.
  enter(open(1, ThumbnailPaneWnd::kUpperCaption), QStringLiteral("納品"));
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"フォルダ内に同名のタイトル「 納品 」が存在します。\n別のタイトルを指定してください。"});
  EXPECT_EQ(stack(2).Title, "請求");
  // The user gets another try: the editor is open again with the old title in it.
  ASSERT_NE(board->openTitleEdit(), nullptr);
  EXPECT_EQ(board->openTitleEdit()->text(), QStringLiteral("請求"));
}

TEST_F(TitleEditTest, AnAttachedTextNameTakenOnDiskStopsBothRenames) {
  // Not the document's: a file that only matches the new text's name case-blind.
  ASSERT_TRUE(testsupport::writeFile(file("新.BMP.txt"), "someone else's"));
  enter(open(0, ThumbnailPaneWnd::kLowerCaption), QStringLiteral("新"));
  ASSERT_EQ(boxes.texts().size(), 1u);
  // The picture's own new name is free. The message therefore names the text file, and the picture
  // must not have been renamed before the clash was noticed.
  EXPECT_NE(boxes.texts()[0].find("新.bmp.TXT"), std::string::npos);
  EXPECT_TRUE(fs::exists(file("見積.bmp")));
  EXPECT_TRUE(fs::exists(file("見積.bmp.TXT")));
  EXPECT_EQ(testsupport::readFile(file("新.BMP.txt")), "someone else's");
  EXPECT_EQ(item(1).Title, "見積");
}

// The document's file was deleted outside the program: renaming the entry
// keeps its attached text with it, and a stranger's file under the new name
// is not taken over.
TEST_F(TitleEditTest, AnEntryWhoseFileVanishedKeepsItsTextAndTakesNoOtherFile) {
  fs::remove(file("見積.bmp"));
  ASSERT_TRUE(testsupport::writeFile(file("他.bmp"), "someone else's"));
  enter(open(0, ThumbnailPaneWnd::kLowerCaption), QStringLiteral("他"));
  // The entry has no file of its own left to rename, yet the new name is still checked against the
  // folder. Otherwise the entry would end up pointing at a file that belongs to something else.
  EXPECT_EQ(boxes.texts(),
            std::vector<std::string>{"フォルダ内に同名のファイル「 他.bmp 」が存在します。\n別のタイトルを指定してください。"});
  EXPECT_EQ(item(1).Title, "見積");
  EXPECT_EQ(testsupport::readFile(file("他.bmp")), "someone else's");

  boxes.clear();
  // The refusal left an editor open; it is cancelled so that the next rename starts from a new
  // one.
  if (board->openTitleEdit()) QTest::keyClick(board->openTitleEdit(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  enter(open(0, ThumbnailPaneWnd::kLowerCaption), QStringLiteral("新"));
  EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text;
  EXPECT_EQ(item(1).Title, "新");
  EXPECT_EQ(item(1).TextExt, "TXT");
  // The text moves to the new name even though there is no picture to move with it, so the
  // catalogue's TextExt still leads to a file.
  EXPECT_EQ(testsupport::readFile(file("新.bmp.TXT")), "text");
  EXPECT_FALSE(fs::exists(file("見積.bmp.TXT")));
}

TEST_F(TitleEditTest, AFailedCatalogueWriteGivesTheFilesTheirNamesBack) {
  // The catalogue is closed while the trigger is added through a connection of its own, then
  // opened again. From then on an update of ItemMST is aborted by the database.
  catalogue.CloseFolder();
  cataloguetest::CatalogueRows(source.folder)
      .db()
      .execute("CREATE TRIGGER refuse BEFORE UPDATE ON ItemMST BEGIN SELECT RAISE(ABORT, 'refused'); END");
  openCatalogue();
  enter(open(0, ThumbnailPaneWnd::kLowerCaption), QStringLiteral("新"));
  // The stored title cannot change, so both files have to be found under their old names, or the
  // entry would lose them.
  EXPECT_TRUE(fs::exists(file("見積.bmp")));
  EXPECT_TRUE(fs::exists(file("見積.bmp.TXT")));
  EXPECT_FALSE(fs::exists(file("新.bmp")));
  EXPECT_EQ(board->Tile(0)->lowerCaption().text(), QStringLiteral("見積"));
}

TEST_F(TitleEditTest, AReadOnlyFileIsNotRenamedAndTheEditorStaysClosed) {
  ::chmod(file("見積.bmp").c_str(), 0444);
  enter(open(0, ThumbnailPaneWnd::kLowerCaption), QStringLiteral("新"));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"このファイルは書き込み禁止です。"});
  // Unlike a title that is too long or taken, another title would not help here, so the editor is
  // not opened again.
  EXPECT_EQ(board->openTitleEdit(), nullptr);
  EXPECT_TRUE(fs::exists(file("見積.bmp")));
  EXPECT_EQ(item(1).Title, "見積");
}

TEST_F(TitleEditTest, AClickOnTheCaptionOfASelectedTileOpensTheEditor) {
  // Taken once for both clicks, as selecting the tile does not move its caption.
  const QPoint caption = boardClient(*board, board->Tile(0)->lowerCaption().rect().center());
  QTest::mouseClick(board->viewport(), Qt::LeftButton, {}, caption);
  EXPECT_TRUE(board->Tile(0)->IsSelected());
  EXPECT_EQ(board->openTitleEdit(), nullptr) << "the first click selects";
  QTest::mouseClick(board->viewport(), Qt::LeftButton, {}, caption);
  // The second click finds the tile already selected, and only then does the caption open for
  // editing.
  ASSERT_NE(board->openTitleEdit(), nullptr);
  EXPECT_EQ(board->openTitleEdit()->controlId(), TitleEdit::kLowerCaptionId);
}

}  // namespace
