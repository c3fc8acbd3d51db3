// The folder board as a user sees it: a folder with a stack, pictures,
// office files and Japanese titles, opened from the tree, one tile selected.

#include "browser/fd3_view.h"

#include "browser/board_operations.h"
#include "browser/thumbnail_pane_wnd.h"
#include "browser/title_edit.h"
#include "catalogue/catalogue_records.h"
#include "catalogue/file_utilities.h"
#include "catalogue/sjis_text.h"
#include "catalogue/sqlite_database.h"
#include "document/fd3_doc.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/shell/fresh_environment.h"
#include "tests/shell/thumbnail_fixture.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A thumbnail as the document stores it: an 8-bit GIF of a drawn page.
DbBytes gifThumbnail(const std::string& work, QColor ink, int width, int height) {
  QImage page(width, height, QImage::Format_RGB32);
  page.fill(Qt::white);
  QPainter painter(&page);
  painter.fillRect(6, 6, width - 12, 12, ink);
  painter.setPen(ink.darker());
  for (int y = 26; y < height - 8; y += 7) painter.drawLine(8, y, width - 8 - (y % 23), y);
  painter.end();
  return thumbnailtest::gifThumbnail(page, work);
}

TEST(BoardScreenshot, StacksPicturesFileIconsAndJapaneseCaptions) {
  FreshEnvironment env;
  platform::RecordingUserInteraction boxes;
  platform::ensureProgramFolder();
  InitModuleFolder();
  testsupport::TempDir desktop;
  const std::string folder = desktop.path() + "/経理";
  cataloguetest::makeCatalogueFolder(folder);
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addStack(1, "請求書 2026年12月", 2);
    const char* pages[] = {"請求書_表紙", "請求書_明細", "請求書_控え"};
    for (int p = 1; p <= 3; ++p)
      rows.addItem({.itemNo = p, .title = pages[p - 1], .ext = "bmp", .stackNo = 1, .pageNo = p});
    rows.addItem({.itemNo = 4, .title = "見積書", .ext = "bmp"});
    rows.addItem({.itemNo = 5, .title = "納品書（控）", .ext = "bmp"});
    rows.addItem({.itemNo = 6, .title = "領収書", .ext = "bmp"});
    rows.addItem({.itemNo = 7, .title = "会議議事録", .ext = "docx"});
    rows.addItem({.itemNo = 8, .title = "売上集計表", .ext = "xlsx"});
    rows.addItem({.itemNo = 9, .title = "社内報 第十二号", .ext = "pdf"});
    rows.db().execute("UPDATE ItemMST SET ImageLevel = 0 WHERE ItemNo >= 7");
    rows.db().execute("UPDATE ItemMST SET TextExt = 'TXT' WHERE ItemNo = 5");
    const QColor inks[] = {QColor(30, 90, 200), QColor(200, 60, 40), QColor(40, 150, 60), QColor(120, 60, 160),
                           QColor(230, 140, 0), QColor(0, 130, 140)};
    const int sizes[][2] = {{96, 128}, {96, 128}, {96, 128}, {128, 96}, {96, 128}, {80, 110}};
    for (int i = 1; i <= 6; ++i)
      rows.db().execute(
          "INSERT INTO ThumbMST(ItemNo, ThumbDateTime, ThumbSizeX, ThumbSizeY, ThumbData) "
          "VALUES(?, '2099-12-10 10:00:00', ?, ?, ?)",
          i, sizes[i - 1][0], sizes[i - 1][1],
          gifThumbnail(desktop.path(), inks[i - 1], sizes[i - 1][0], sizes[i - 1][1]));
  }
  for (const char* name : {"請求書_表紙.bmp", "請求書_明細.bmp", "請求書_控え.bmp", "見積書.bmp", "納品書（控）.bmp",
                           "領収書.bmp", "会議議事録.docx", "売上集計表.xlsx", "社内報 第十二号.pdf"})
    ASSERT_TRUE(testsupport::writeFile(folder + "/" + name, "x"));

  CFD3Doc document;
  auto view = std::make_unique<CFD3View>();
  view->AttachDocument(&document);
  view->resize(900, 520);
  view->show();
  view->OnInitialUpdate();
  view->BuildFolderTreeForDesktop(desktop.path() + "/");
  ASSERT_EQ(view->SelectFolderInTree(folder), 1);
  ThumbnailPaneWnd* board = view->GetThumbnailPane();
  ASSERT_EQ(board->tileCount(), 7);
  board->SelectOnly(2);
  QCoreApplication::processEvents();

  const QImage shot = board->grab().toImage();
  QDir().mkpath(BRINDEL_SCREENSHOT_DIR);
  EXPECT_TRUE(shot.save(QStringLiteral(BRINDEL_SCREENSHOT_DIR "/thumbnail_board.png")));
  // Every tile has its picture (a thumbnail or a file icon) and a place.
  for (int i = 0; i < board->tileCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(board->Tile(i)->picture().IsHeld());
    EXPECT_TRUE(board->Tile(i)->placed());
  }
  EXPECT_TRUE(board->Tile(0)->isStack());
  EXPECT_EQ(board->Tile(0)->pageCounter().currentPage(), 2);
  EXPECT_EQ(board->Tile(0)->lowerCaption().text(), QStringLiteral("請求書_明細"));
  EXPECT_EQ(board->Tile(2)->lowerCaption().style(), ThumbnailCaptionWnd::kUnderlined);
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();

  // The catalogue's title order reaches tiles and entries alike, and the
  // arrangement's places are stored.
  board->ArrangeItems(ThumbnailPaneWnd::kSortTitle, 1, 0);
  std::vector<std::string> titles;
  for (int i = 0; i < board->tileCount(); ++i) {
    EXPECT_EQ(board->Tile(i)->GetIndex(), i);
    titles.push_back(document.EntryList().GetAt(i)->title);
  }
  EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end(),
                             [](const std::string& a, const std::string& b) { return CompareTitles(a, b) < 0; }));
  const int single = document.EntryList().GetAt(0)->isStack() ? 1 : 0;
  ItemInfo stored;
  ASSERT_EQ(document.Database().GetItemInfo(document.EntryList().GetAt(single)->number, stored), 0);
  EXPECT_EQ((board::Point{stored.SingleItemPosX, stored.SingleItemPosY}), board->Tile(single)->anchor());
  view.reset();
  document.CloseFolderDatabase();
}

// Boxes of tiles where they stand, in board coordinates.
QRect boxOf(const ThumbnailItemWnd& tile) {
  const board::Size box = tile.GetCaptionRect();
  return QRect(tile.anchor().x - box.w / 2, tile.anchor().y, box.w, box.h);
}

void expectNoTileCoversAnother(const ThumbnailPaneWnd& board) {
  for (int a = 0; a < board.tileCount(); ++a)
    for (int b = a + 1; b < board.tileCount(); ++b)
      EXPECT_FALSE(boxOf(*board.Tile(a)).intersects(boxOf(*board.Tile(b))))
          << board.Tile(a)->lowerCaption().text().toStdString() << " / "
          << board.Tile(b)->lowerCaption().text().toStdString();
}

// Dark (text) pixels in a caption's strip beyond its tile's picture, in a
// shot of the board: the title is drawn past the picture's edges.
int inkBesidePicture(const QImage& shot, const ThumbnailItemWnd& tile, QPoint scroll) {
  const QRect caption = tile.lowerCaption().rect().translated(-scroll);
  const QRect picture = tile.PictureRect().translated(-scroll);
  int ink = 0;
  for (int y = caption.top(); y <= caption.bottom(); ++y)
    for (int x = caption.left(); x <= caption.right(); ++x)
      if ((x < picture.left() || x > picture.right()) && qGray(shot.pixel(x, y)) < 100) ++ink;
  return ink;
}

// The board of a user who files by hand: a title up to 210 pixels is shown
// whole and widens its tile (a longer one is cut with an ellipsis, the
// tooltip shows it); a stack whose current page turns out landscape, and a
// title renamed longer, make their neighbours step aside instead of lying
// over them; the title editor is as wide as the title typed.
TEST(BoardScreenshot, WholeTitlesWideTilesAndNeighboursThatStepAside) {
  FreshEnvironment env;
  platform::RecordingUserInteraction boxes;
  platform::ensureProgramFolder();
  InitModuleFolder();
  testsupport::TempDir desktop;
  const std::string folder = desktop.path() + "/営業";
  const std::string longTitle = "二〇二六年度 第三四半期 営業部 売上報告書 最終版 取引先別の明細と請求書控えの一覧";
  const std::string scanTitle = "2026年12月12日／午後7時26分";
  cataloguetest::makeCatalogueFolder(folder);
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addStack(1, "打合せ資料", 2);
    for (int p = 1; p <= 3; ++p)
      rows.addItem({.itemNo = p, .title = "資料" + std::to_string(p), .ext = "bmp", .stackNo = 1, .pageNo = p});
    for (int n = 1; n <= 6; ++n)
      rows.addItem({.itemNo = 3 + n, .title = "会議議事録_0" + std::to_string(n), .ext = "docx"});
    rows.addItem({.itemNo = 10, .title = longTitle, .ext = "xlsx"});
    rows.addItem({.itemNo = 11, .title = scanTitle, .ext = "pdf"});
    rows.addItem({.itemNo = 12, .title = "見積書", .ext = "docx"});
    rows.db().execute("UPDATE ItemMST SET ImageLevel = 0 WHERE ItemNo >= 4");
    // Portrait thumbnails; page 2's file was turned to landscape after its
    // thumbnail was made.
    for (int p = 1; p <= 3; ++p)
      rows.db().execute(
          "INSERT INTO ThumbMST(ItemNo, ThumbDateTime, ThumbSizeX, ThumbSizeY, ThumbData) VALUES(?, ?, 96, 128, ?)",
          p, p == 2 ? "2000-01-01 00:00:00" : "2099-12-10 10:00:00",
          gifThumbnail(desktop.path(), QColor(30, 90, 200), 96, 128));
  }
  for (int p : {1, 3}) ASSERT_TRUE(testsupport::writeFile(folder + "/資料" + std::to_string(p) + ".bmp", "x"));
  QImage landscape(1200, 800, QImage::Format_RGB32);
  landscape.fill(Qt::white);
  QPainter ink(&landscape);
  ink.fillRect(60, 60, 1080, 80, QColor(200, 60, 40));
  ink.end();
  ASSERT_TRUE(landscape.save(QString::fromStdString(folder + "/資料2.bmp"), "BMP"));
  for (int n = 1; n <= 6; ++n)
    ASSERT_TRUE(testsupport::writeFile(folder + "/会議議事録_0" + std::to_string(n) + ".docx", "x"));
  for (const std::string& name : {longTitle + ".xlsx", scanTitle + ".pdf", std::string("見積書.docx")})
    ASSERT_TRUE(testsupport::writeFile(folder + "/" + name, "x"));

  CFD3Doc document;
  auto view = std::make_unique<CFD3View>();
  view->AttachDocument(&document);
  view->resize(1000, 560);
  view->show();
  view->OnInitialUpdate();
  view->BuildFolderTreeForDesktop(desktop.path() + "/");
  ASSERT_EQ(view->SelectFolderInTree(folder), 1);
  ThumbnailPaneWnd* board = view->GetThumbnailPane();
  ASSERT_FALSE(board->ArrangesAutomatically());
  ASSERT_EQ(board->tileCount(), 10);
  const auto tileOf = [&](int kind, int number) { return document.EntryList().Find(kind, number); };
  const ThumbnailItemWnd* stack = board->Tile(tileOf(1, 1));
  const int stackWidthAtLoad = stack->GetCaptionRect().w;
  // The pictures come with the first paint; the tiles they widen make room.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  ASSERT_TRUE(stack->picture().IsHeld());
  EXPECT_GT(stack->GetCaptionRect().w, stackWidthAtLoad) << "the landscape page widens the stack";
  expectNoTileCoversAnother(*board);
  FolderDatabase& db = document.Database();
  for (int i = 0; i < board->tileCount(); ++i) {
    const DisplayEntry* e = document.EntryList().GetAt(i);
    StackInfo s;
    ItemInfo item;
    ASSERT_TRUE(document.GetEntryRecords(*e, s, item));
    const board::Point stored = e->isStack() ? board::Point{s.StackPosX, s.StackPosY}
                                             : board::Point{item.SingleItemPosX, item.SingleItemPosY};
    EXPECT_EQ(stored, board->Tile(i)->anchor()) << e->title;
  }

  // Titles up to 210 pixels are whole, wider than their pictures; a longer
  // one is cut to a 214-pixel caption.
  const board::Point s = board->scrollPosition();
  const QImage shot = board->grab().toImage();
  QDir().mkpath(BRINDEL_SCREENSHOT_DIR);
  EXPECT_TRUE(shot.save(QStringLiteral(BRINDEL_SCREENSHOT_DIR "/board_long_titles.png")));
  for (int n = 1; n <= 6; ++n) {
    const ThumbnailItemWnd* minutes = board->Tile(tileOf(0, 3 + n));
    SCOPED_TRACE(minutes->lowerCaption().text().toStdString());
    EXPECT_FALSE(minutes->lowerCaption().elided());
    EXPECT_GT(minutes->lowerCaption().rect().width(), minutes->PictureRect().width());
    EXPECT_EQ(minutes->GetCaptionRect().w, minutes->lowerCaption().rect().width());
    if (QRect(QPoint(), shot.size()).contains(minutes->lowerCaption().rect().translated(-s.x, -s.y))) {
      EXPECT_GT(inkBesidePicture(shot, *minutes, QPoint(s.x, s.y)), 0);
    }
  }
  // The scan's title: the date whole, at least.
  const ThumbnailCaptionWnd& scan = board->Tile(tileOf(0, 11))->lowerCaption();
  EXPECT_EQ(scan.rect().width(), ThumbnailCaptionWnd::kMaxTextWidth + 4);
  EXPECT_TRUE(QFontMetrics(CaptionFonts(120).normal)
                  .elidedText(scan.text(), Qt::ElideRight, ThumbnailCaptionWnd::kMaxTextWidth)
                  .startsWith(QStringLiteral("2026年12月12日／午後")));
  const ThumbnailItemWnd* longTile = board->Tile(tileOf(0, 10));
  EXPECT_TRUE(longTile->lowerCaption().elided());
  EXPECT_EQ(longTile->lowerCaption().rect().width(), ThumbnailCaptionWnd::kMaxTextWidth + 4);

  // The whole title over the cut caption, nothing over a caption that fits.
  const QPoint over = longTile->lowerCaption().rect().center() - QPoint(s.x, s.y);
  QHelpEvent help(QEvent::ToolTip, over, board->viewport()->mapToGlobal(over));
  QCoreApplication::sendEvent(board->viewport(), &help);
  EXPECT_EQ(QToolTip::text(), QString::fromStdString(longTitle));
  QToolTip::hideText();

  // A title renamed longer widens its tile; its neighbours step aside.
  board->BeginTitleEdit(tileOf(0, 4), ThumbnailPaneWnd::kLowerCaption);
  ASSERT_NE(board->openTitleEdit(), nullptr);
  board->openTitleEdit()->setText(QStringLiteral("会議議事録_01 営業部定例 第十二回"));
  QTest::keyClick(board->openTitleEdit(), Qt::Key_Return);
  QCoreApplication::processEvents();  // the editor's end
  QCoreApplication::processEvents();  // the room made after it
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
  EXPECT_EQ(board->Tile(tileOf(0, 4))->lowerCaption().text(), QStringLiteral("会議議事録_01 営業部定例 第十二回"));
  expectNoTileCoversAnother(*board);

  board->BeginTitleEdit(tileOf(0, 12), ThumbnailPaneWnd::kLowerCaption);
  QLineEdit* editor = board->openTitleEdit();
  ASSERT_NE(editor, nullptr);
  const int narrow = editor->width();
  editor->setText(QString::fromStdString(longTitle));
  EXPECT_GT(editor->width(), narrow);
  EXPECT_GE(editor->width(), editor->fontMetrics().horizontalAdvance(editor->text()));
  EXPECT_TRUE(board->viewport()->rect().contains(editor->geometry()));
  QCoreApplication::processEvents();
  EXPECT_TRUE(board->grab().toImage().save(QStringLiteral(BRINDEL_SCREENSHOT_DIR "/board_title_editor.png")));
  // The wave dash an input method gives (U+301C) is taken as the one
  // Shift-JIS stores (U+FF5E): the title is accepted and reads back as shown.
  editor->setText(QStringLiteral("見積書"));
  editor->end(false);
  QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("〜"));
  QCoreApplication::sendEvent(editor, &typed);
  EXPECT_EQ(editor->text(), QStringLiteral("見積書～"));
  QTest::keyClick(editor, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
  ItemInfo renamed;
  ASSERT_EQ(db.GetItemInfo(12, renamed), 0);
  EXPECT_EQ(renamed.Title, "見積書～");
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "/見積書～.docx")));
  view.reset();
  document.CloseFolderDatabase();
}

}  // namespace
