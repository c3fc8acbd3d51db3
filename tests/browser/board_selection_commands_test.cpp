// The browser view's commands on the whole selection: rotating the board's
// images and printing the selected documents.
#include "browser/page_print.h"
#include "catalogue/sqlite_database.h"
#include "platform/clock.h"
#include "platform/imaging/image.h"
#include "platform/file_ops.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_ops.h"
#include "dialogs/command_ids.h"
#include "tests/browser/view_fixture.h"
#include "tests/support/pdf_output.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPrinter>

namespace {

class SelectionCommands : public BrowserViewFixture {
 protected:
  // An item row with its image file of width x height (a white page with a
  // black bar along its top, so the turn can be seen in the pixels).
  void addImage(int itemNo, const std::string& title, int width, int height, int stackNo = 0, int pageNo = 0) {
    rows().db().execute(
        "INSERT INTO ItemMST (ItemNo, ItemTitle, ItemExt, ImageLevel, OLELevel, FullTextLevel, TextExt, "
        "OfficialDate, LastModifiedDate, LastAccessedDate, StackNo, PageNo, SingleItemPosX, SingleItemPosY) "
        "VALUES (?, ?, 'png', 1, 0, 0, '', 20260101, 20260101, 20260101, NULLIF(?, 0), NULLIF(?, 0), ?, 0)",
        itemNo, title, stackNo, pageNo, itemNo * 120);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < width; ++x) image.setPixel(x, 0, qRgb(0, 0, 0));
    ASSERT_TRUE(image.save(QString::fromStdString(folder + "/" + title + ".png")));
  }
  void addDocument(int itemNo, const std::string& title, const std::string& ext) {
    rows().db().execute(
        "INSERT INTO ItemMST (ItemNo, ItemTitle, ItemExt, ImageLevel, OLELevel, FullTextLevel, TextExt, "
        "OfficialDate, LastModifiedDate, LastAccessedDate, SingleItemPosX, SingleItemPosY) "
        "VALUES (?, ?, ?, 0, 0, 0, '', 20260101, 20260101, 20260101, ?, 0)",
        itemNo, title, ext, itemNo * 120);
    touch(title + "." + ext, "text");
  }
  cataloguetest::CatalogueRows& rows() {
    if (!rows_) rows_ = std::make_unique<cataloguetest::CatalogueRows>(folder);
    return *rows_;
  }
  void showBoard() {
    rows_.reset();
    show();
  }
  QSize sizeOf(const std::string& title) const { return QImage(QString::fromStdString(folder + "/" + title + ".png")).size(); }
  ItemInfo item(int itemNo) {
    ItemInfo info;
    EXPECT_EQ(document.Database().GetItemInfo(itemNo, info), 0);
    return info;
  }

  std::unique_ptr<cataloguetest::CatalogueRows> rows_;
};

TEST_F(SelectionCommands, RotatingTurnsEveryImagePageAndReportsAReadOnlyOneWhileTheOthersTurn) {
  addImage(1, "locked", 200, 100);
  addImage(2, "free", 200, 100);
  rows().addStack(10, "束", 2);
  addImage(3, "page1", 300, 100, 10, 1);
  addImage(4, "page2", 300, 100, 10, 2);
  addDocument(5, "memo", "txt");
  QFile::setPermissions(QString::fromStdString(folder + "/locked.png"), QFileDevice::ReadOwner);
  showBoard();
  ASSERT_EQ(board->tileCount(), 4);
  board->OnSelectAll();
  EXPECT_TRUE(view->CommandEnabled(cmd::kRotateRight));

  view->OnRotateRight();

  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts().front(), "ファイル locked.png は書込み禁止になっていますので、回転できません。");
  EXPECT_EQ(sizeOf("locked"), QSize(200, 100));
  EXPECT_EQ(sizeOf("free"), QSize(100, 200));
  EXPECT_EQ(sizeOf("page1"), QSize(100, 300));
  EXPECT_EQ(sizeOf("page2"), QSize(100, 300));
  // Clockwise: the bar along the top is now down the right-hand side.
  const QImage turned(QString::fromStdString(folder + "/free.png"));
  EXPECT_EQ(qGray(turned.pixel(99, 100)), 0);
  EXPECT_EQ(qGray(turned.pixel(0, 100)), 255);
  EXPECT_EQ(item(2).LastModifiedDate, platform::todayYmd());
  EXPECT_EQ(item(1).LastModifiedDate, 20260101);
  StackInfo stack;
  ASSERT_EQ(document.Database().GetStackInfo(stackNo("束"), stack), 0);
  EXPECT_EQ(stack.LastAccessedDate, platform::todayYmd());
}

TEST_F(SelectionCommands, RotatingTurnsTheStoredThumbnailWithItsPageAndKeepsEveryPageOfAMultiPageFile) {
  addImage(1, "free", 200, 100);
  showBoard();
  ThumbInfo thumb;
  thumb.ItemNo = 1;
  thumb.ThumbSizeX = 80;
  thumb.ThumbSizeY = 40;
  thumb.ThumbDateTime = platform::now();
  QImage small(80, 40, QImage::Format_Grayscale8);
  small.fill(255);
  std::vector<std::uint8_t> gif;
  {
    namespace img = platform::imaging;
    img::PixPtr pix = img::fromQImage(small);
    ASSERT_EQ(img::encodeImage(pix.get(), img::format::kGif, 8, 0, {}, gif), img::kOk);
  }
  thumb.ThumbData.assign(gif.begin(), gif.end());
  ASSERT_EQ(document.Database().SetThumbInfo(thumb), 0);
  board->OnSelectAll();

  view->OnRotateLeft();

  ThumbInfo stored;
  int found = 0;
  ASSERT_EQ(document.Database().GetThumbInfo(1, stored, found), 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(stored.ThumbSizeX, 40);
  EXPECT_EQ(stored.ThumbSizeY, 80);
  EXPECT_EQ(sizeOf("free"), QSize(100, 200));
}

// A file of several pages is turned in a work file beside it: every page
// turns, and a file of the user's that bears a name such work could take is
// left alone, as is no work file behind.
TEST_F(SelectionCommands, AMultiPageFileTurnsEveryPageAndLeavesTheFilesBesideItAlone) {
  namespace img = platform::imaging;
  rows().db().execute(
      "INSERT INTO ItemMST (ItemNo, ItemTitle, ItemExt, ImageLevel, OLELevel, FullTextLevel, TextExt, "
      "OfficialDate, LastModifiedDate, LastAccessedDate, SingleItemPosX, SingleItemPosY) "
      "VALUES (1, '束', 'tif', 1, 0, 0, '', 20260101, 20260101, 20260101, 0, 0)");
  const std::string path = folder + "/束.tif";
  std::vector<std::uint8_t> bytes;
  for (const QSize size : {QSize(200, 100), QSize(300, 120)}) {
    QImage page(size, QImage::Format_Grayscale8);
    page.fill(255);
    std::vector<std::uint8_t> grown;
    ASSERT_EQ(img::encodeImage(img::fromQImage(page).get(), img::format::kTiff, 8, 0, bytes, grown), img::kOk);
    bytes = std::move(grown);
  }
  ASSERT_TRUE(testsupport::writeFile(path, std::string(bytes.begin(), bytes.end())));
  touch("束.tif.rotating", "the user's");
  showBoard();
  board->OnSelectAll();

  view->OnRotateRight();

  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
  const std::string turned = testsupport::readFile(path);
  const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(turned.data()), turned.size());
  img::FileInfo first, second;
  ASSERT_EQ(img::examineImage(file, 1, first), img::kOk);
  ASSERT_EQ(img::examineImage(file, 2, second), img::kOk);
  EXPECT_EQ(first.pageCount, 2);
  EXPECT_EQ(QSize(first.width, first.height), QSize(100, 200));
  EXPECT_EQ(QSize(second.width, second.height), QSize(120, 300));
  EXPECT_EQ(testsupport::readFile(folder + "/束.tif.rotating"), "the user's");
  const QStringList left = QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden);
  for (const QString& name : left) EXPECT_FALSE(platform::isTemporaryName(name.toStdString())) << name.toStdString();
}

// The stored annotations turn with their page: a redaction still covers
// what it hid and a pointer still points from the same corner of what it
// marks, whichever way the board turns the page, as the viewer turns them.
TEST_F(SelectionCommands, RotatingTurnsTheStoredAnnotationsWithTheirPage) {
  addImage(1, "hidden", 200, 100);
  // A black block the redaction hides, with nothing else inked.
  QImage page(200, 100, QImage::Format_RGB32);
  page.fill(Qt::white);
  const QRect block(20, 10, 40, 20);
  for (int y = block.top(); y <= block.bottom(); ++y)
    for (int x = block.left(); x <= block.right(); ++x) page.setPixel(x, y, qRgb(0, 0, 0));
  ASSERT_TRUE(page.save(QString::fromStdString(folder + "/hidden.png")));
  showBoard();
  AnnBox redaction;
  redaction.AnnType = 2;
  redaction.BoxLeft = block.left();
  redaction.BoxTop = block.top();
  redaction.BoxRight = block.right();
  redaction.BoxBottom = block.bottom();
  AnnBox pointer;
  pointer.AnnType = 3;
  pointer.AnnParam1 = 1;  // the tip at the upper left
  pointer.BoxLeft = 120;
  pointer.BoxTop = 40;
  pointer.BoxRight = 159;
  pointer.BoxBottom = 79;
  const std::vector<AnnBox> stored{redaction, pointer};
  ASSERT_EQ(document.Database().SaveAnnBoxes(1, stored), 0);
  const auto annotations = [&] {
    std::vector<AnnBox> boxes;
    EXPECT_EQ(document.Database().GetAnnBoxFirst(1), 0);
    for (AnnBox box; document.Database().GetAnnBoxNext(box) == 0 && box.ItemNo != 0;) boxes.push_back(box);
    document.Database().GetAnnBoxPost();
    return boxes;
  };
  const auto inked = [&] {
    const QImage turned(QString::fromStdString(folder + "/hidden.png"));
    QRect ink;
    for (int y = 0; y < turned.height(); ++y)
      for (int x = 0; x < turned.width(); ++x)
        if (qGray(turned.pixel(x, y)) < 128) ink |= QRect(x, y, 1, 1);
    return ink;
  };
  struct Turn {
    void (CFD3View::*command)();
    int tipCorner;  // 1 upper left, 2 upper right, 3 lower left, 4 lower right
  };
  // One after another: a quarter right, a half, a quarter left.
  const Turn turns[] = {{&CFD3View::OnRotateRight, 2}, {&CFD3View::OnRotate180, 3}, {&CFD3View::OnRotateLeft, 4}};
  for (const Turn& turn : turns) {
    SCOPED_TRACE(turn.tipCorner);
    board->OnSelectAll();
    (view.get()->*turn.command)();
    ASSERT_TRUE(boxes.texts().empty()) << boxes.texts().front();
    const std::vector<AnnBox> now = annotations();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(QRect(QPoint(now[0].BoxLeft, now[0].BoxTop), QPoint(now[0].BoxRight, now[0].BoxBottom)), inked());
    EXPECT_EQ(now[1].AnnParam1, turn.tipCorner);
    EXPECT_EQ(now[1].BoxRight - now[1].BoxLeft, 39);
  }
}

// The picture a tile shows after its 1-bit page turned keeps a form's thin
// rules as lines: the page is reduced by averaging, not by picking pixels.
TEST_F(SelectionCommands, ATurnedBilevelFormKeepsItsRulesOnItsTile) {
  addImage(1, "form", 200, 100);
  // A 1-bit form of 200 dpi with rules two pixels thick, every 150 pixels.
  QImage page(1600, 2200, QImage::Format_Mono);
  page.fill(0);
  page.setColor(0, qRgb(255, 255, 255));
  page.setColor(1, qRgb(0, 0, 0));
  for (int rule = 0; rule < 12; ++rule)
    for (int y = 300 + rule * 150; y < 302 + rule * 150; ++y)
      for (int x = 100; x < 1500; ++x) page.setPixel(x, y, 1);
  page.setDotsPerMeterX(7874);
  page.setDotsPerMeterY(7874);
  ASSERT_TRUE(page.save(QString::fromStdString(folder + "/form.png")));
  showBoard();
  board->OnSelectAll();

  view->OnRotateRight();
  ASSERT_TRUE(boxes.texts().empty()) << boxes.texts().front();
  QCoreApplication::processEvents();

  ThumbnailItemWnd* tile = board->Tile(0);
  board->EnsurePicture(*tile);
  const QImage shot = board->grab().toImage();
  QDir().mkpath(BRINDEL_SCREENSHOT_DIR);
  shot.save(QStringLiteral(BRINDEL_SCREENSHOT_DIR "/turned_form_tile.png"));
  const QRect area = tile->PictureArea();
  ASSERT_GT(area.width(), 40);
  const QImage picture = shot.copy(area);
  // Turned clockwise the rules stand upright: each is a line darker than
  // the paper over its whole run, none a scatter of dots. A rule reduced
  // may fall across two columns of the tile, each lighter than one would
  // be; the tile's frame (two columns each side) is not a rule.
  auto darker = [&](int x, int y) { return qGray(picture.pixel(x, y)) < 240; };
  int rules = 0;
  bool inRule = false;
  for (int x = 2; x + 3 < picture.width(); ++x) {
    bool rule = true;
    for (int y = picture.height() / 10; rule && y < picture.height() * 6 / 10; ++y)
      rule = darker(x, y) || darker(x + 1, y);
    if (rule && !inRule) ++rules;
    inRule = rule;
  }
  EXPECT_EQ(rules, 12);
}

TEST_F(SelectionCommands, PrintingAThreePageStackGivesThreeSheets) {
  rows().addStack(10, "束", 1);
  for (int page = 1; page <= 3; ++page) addImage(page, "p" + std::to_string(page), 400, 300, 10, page);
  showBoard();
  board->OnSelectAll();
  ASSERT_TRUE(view->CommandEnabled(cmd::kPrint));
  const std::string pdf = home.path() + "/board.pdf";
  int lastPage = 0;
  view->printSetup = [&](QPrinter& printer) {
    lastPage = printer.toPage();
    testsupport::pdfPrinter(printer, pdf);
    return true;
  };
  view->OnFilePrint();
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
  EXPECT_EQ(lastPage, 3);
  EXPECT_EQ(testsupport::pdfPages(pdf), 3);
}

TEST_F(SelectionCommands, WhatPrintsFollowsTheTwoPrintSettings) {
  addImage(1, "pic", 400, 300);
  addDocument(2, "letter", "doc");
  showBoard();
  struct Case {
    const char* name;
    bool images, listed;
    int selectItem;  // the one selected document
    bool printable;
  } cases[] = {
      {"both off, an image", false, false, 1, false},
      {"both off, a listed document", false, false, 2, false},
      {"images only, an image", true, false, 1, true},
      {"images only, a listed document", true, false, 2, false},
      {"listed only, a listed document", false, true, 2, true},
      {"listed only, an image", false, true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->printSettings = [&] {
      PagePrintSettings print;
      print.printImages = c.images;
      print.printListed = c.listed;
      print.patterns = {QStringLiteral("*.doc"), QStringLiteral("*.xls")};
      return print;
    };
    board->SelectOnly(entryOf(0, c.selectItem));
    EXPECT_EQ(view->CommandEnabled(cmd::kPrint), c.printable);
    boxes.clear();
    bool dialogShown = false;
    view->printSetup = [&](QPrinter&) {
      dialogShown = true;
      return false;
    };
    view->OnFilePrint();
    EXPECT_EQ(dialogShown, c.printable);
    if (!c.printable) {
      ASSERT_EQ(boxes.texts().size(), 1u);
      EXPECT_EQ(boxes.texts().front(), "文書を選択してください。");
    }
  }
  // Rotation asks for images only, and only on the board.
  board->SelectOnly(entryOf(0, 2));
  EXPECT_FALSE(view->CommandEnabled(cmd::kRotateRight));
  board->SelectOnly(entryOf(0, 1));
  EXPECT_TRUE(view->CommandEnabled(cmd::kRotate180));
}

}  // namespace
