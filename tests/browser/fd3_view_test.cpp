#include "browser/fd3_view.h"

#include "browser/folder_tree.h"
#include "browser/list_pane.h"
#include "browser/pending_work_scope.h"
#include "browser/thumbnail_item_wnd.h"
#include "browser/thumbnail_pane_wnd.h"
#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "catalogue/folder_settings.h"
#include "document/app_profile.h"
#include "document/fd3_doc.h"
#include "document/rescan_folder.h"
#include "platform/file_seam.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "dialogs/busy_flag.h"
#include "dialogs/command_ids.h"
#include "frame/frame_services.h"
#include "shell/main_frame.h"
#include "shell/posted_message.h"
#include "dialogs/main_window.h"
#include "dialogs/progress_dialogs.h"
#include "tests/browser/fake_document.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/shell/fresh_environment.h"
#include "tests/shell/wait_until.h"
#include "tests/support/screenshots.h"
#include "tests/support/test_env.h"

#include <QDir>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <thread>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class BrowserViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ensureProgramFolder();
    InitModuleFolder();
    root = desktop.path() + "/";
    view = std::make_unique<CFD3View>();
    view->SetDocument(&doc);
  }
  void store(const QString& key, const QVariant& value) { OpenAppProfile()->setValue(BrowserKey(key), value); }
  QVariant stored(const QString& key) { return OpenAppProfile()->value(BrowserKey(key)); }
  void showAt(int width, int height) {
    view->resize(width, height);
    view->show();
    QCoreApplication::processEvents();
  }
  // The view shown with the desktop's folder tree.
  void showDesktop() {
    showAt(800, 600);
    view->OnInitialUpdate();
    view->BuildFolderTreeForDesktop(root);
  }

  FreshEnvironment env;
  platform::RecordingUserInteraction boxes;
  testsupport::TempDir desktop;
  std::string root;
  FakeDocument doc;
  std::unique_ptr<CFD3View> view;
};

TEST_F(BrowserViewTest, PanesKeepTheirPlacesAroundTheSeparator) {
  struct Case {
    int width, height, separatorIn, separatorOut;
  } cases[] = {{800, 600, 230, 230}, {800, 600, 700, 624}, {800, 600, 20, 176}, {300, 200, 230, 176}};
  showAt(800, 600);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width + c.separatorIn);
    view->resize(c.width, c.height);
    store(QStringLiteral("SeparatePos"), c.separatorIn);
    view->OnInitialUpdate();
    const int p = c.separatorOut;
    EXPECT_EQ(view->separatorPosition(), p);
    EXPECT_EQ(view->GetFolderTree()->geometry(), QRect(8, 8, p - 12, c.height - 16));
    EXPECT_EQ(view->GetThumbnailPane()->geometry(), QRect(p + 4, 8, c.width - p - 12, c.height - 16));
    EXPECT_EQ(view->GetListPane()->geometry(), view->GetThumbnailPane()->geometry());
    EXPECT_EQ(view->GetViewerContainer()->geometry(), QRect(0, 0, c.width, c.height));
  }
  EXPECT_FALSE(view->GetViewerContainer()->isVisible());
}

TEST_F(BrowserViewTest, DraggingTheSeparator) {
  showAt(800, 600);
  view->OnInitialUpdate();
  const int p = view->separatorPosition();
  // The grip zone: from 4 left of the separator to just before 4 right of
  // it, 8 pixels clear of the top and bottom edges.
  struct Press {
    QPoint at;
    bool drags;
  } presses[] = {{{p - 4, 100}, true}, {{p + 3, 100}, true}, {{p + 4, 100}, false},
                 {{p, 7}, false},      {{p, 592}, true},    {{p, 593}, false}};
  for (const Press& press : presses) {
    SCOPED_TRACE(press.at.x() * 1000 + press.at.y());
    QTest::mousePress(view.get(), Qt::LeftButton, {}, press.at);
    EXPECT_EQ(view->isDraggingSeparator(), press.drags);
    QTest::mouseRelease(view.get(), Qt::LeftButton, {}, press.at);
    EXPECT_EQ(view->separatorPosition(), press.drags ? press.at.x() : p);
    view->LayoutPanes(800, 600);
    if (press.drags) {
      store(QStringLiteral("SeparatePos"), p);
      view->OnInitialUpdate();
    }
  }

  QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(p, 300));
  QTest::mouseMove(view.get(), QPoint(400, 300));
  EXPECT_EQ(view->trackX(), 400);
  QTest::mouseMove(view.get(), QPoint(790, 300));
  EXPECT_EQ(view->trackX(), 800 - 176);
  QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(790, 300));
  EXPECT_EQ(view->separatorPosition(), 624);
  EXPECT_EQ(view->GetFolderTree()->width(), 612);

  // On a narrow view the drag is held at 124, and the layout at 176.
  view->resize(300, 200);
  QCoreApplication::processEvents();
  EXPECT_EQ(view->separatorPosition(), 176);
  QTest::mousePress(view.get(), Qt::LeftButton, {}, QPoint(176, 100));
  ASSERT_TRUE(view->isDraggingSeparator());
  QTest::mouseMove(view.get(), QPoint(250, 100));
  EXPECT_EQ(view->trackX(), 124);
  QTest::mouseRelease(view.get(), Qt::LeftButton, {}, QPoint(250, 100));
  EXPECT_EQ(view->separatorPosition(), 176);
}

TEST_F(BrowserViewTest, LayoutSettingsAreKept) {
  struct Case {
    QVariant storedMode;
    int mode;
  } cases[] = {{2, 2}, {1, 1}, {0, 1}, {3, 1}, {QVariant(), 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedMode.toString().toStdString());
    store(QStringLiteral("SeparatePos"), 300);
    if (c.storedMode.isValid())
      store(QStringLiteral("RightMode"), c.storedMode);
    else
      OpenAppProfile()->remove(BrowserKey(QStringLiteral("RightMode")));
    auto v = std::make_unique<CFD3View>();
    FakeDocument d;
    v->SetDocument(&d);
    v->resize(800, 600);
    v->show();
    v->OnInitialUpdate();
    EXPECT_EQ(d.mode, c.mode);
    EXPECT_EQ(v->GetListPane()->isVisible(), c.mode == 2);
    EXPECT_EQ(v->GetThumbnailPane()->isVisible(), c.mode == 1);
    EXPECT_EQ(v->separatorPosition(), 300);
    v->LayoutPanes(800, 600);
    v.reset();  // writes both back
    EXPECT_EQ(stored(QStringLiteral("RightMode")).toInt(), c.mode);
    EXPECT_EQ(stored(QStringLiteral("SeparatePos")).toInt(), 300);
  }
  // Defaults when nothing is stored.
  QFile::remove(AppProfilePath());
  showAt(800, 600);
  view->OnInitialUpdate();
  EXPECT_EQ(view->separatorPosition(), 230);
  EXPECT_EQ(doc.mode, 1);
}

TEST_F(BrowserViewTest, SwitchingThePaneReloadsTheFolder) {
  fs::create_directories(root + "書類");
  showDesktop();
  EXPECT_EQ(view->SelectFolderInTree(root + "書類"), 1);
  EXPECT_EQ(doc.lastLoad(), root + "書類/");
  doc.loads.clear();

  view->OnViewList();
  EXPECT_EQ(doc.mode, 2);
  EXPECT_TRUE(view->GetListPane()->isVisible());
  EXPECT_FALSE(view->GetThumbnailPane()->isVisible());
  ASSERT_EQ(doc.loads.size(), 1u);
  EXPECT_EQ(doc.loads[0], std::make_pair(root + "書類/", 1));
  view->OnViewList();  // already there: nothing
  EXPECT_EQ(doc.loads.size(), 1u);
  view->OnViewThumbnail();
  EXPECT_EQ(doc.mode, 1);
  EXPECT_TRUE(view->GetThumbnailPane()->isVisible());
  EXPECT_EQ(doc.loads.size(), 2u);
}

TEST_F(BrowserViewTest, NewFolderCommandWorksOnTheSelectedFolder) {
  fs::create_directories(root + "書類");
  showDesktop();
  view->SelectFolderInTree(root + "書類");
  view->OnFileNewFolder();
  EXPECT_TRUE(waitUntil([&] { return fs::is_directory(root + "書類/新しいフォルダ"); }));
  EXPECT_TRUE(waitUntil([&] { return view->GetFolderTree()->isEditingLabel(); }));
}

TEST_F(BrowserViewTest, RefreshOfAVanishedFolderChangesNothing) {
  fs::create_directories(root + "gone");
  fs::create_directories(root + "here");
  showAt(800, 600);
  view->BuildFolderTreeForDesktop(root);
  view->SelectFolderInTree(root + "gone");
  fs::remove(root + "gone");
  doc.loads.clear();
  view->OnViewRefresh();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"フォルダを発見できませんでした。\n処理を中断します。"});
  EXPECT_TRUE(doc.loads.empty());
  EXPECT_FALSE(IsBusy());

  fs::create_directories(root + "here/new");
  EXPECT_EQ(view->SelectFolderInTree(root + "here"), 1);
  doc.loads.clear();
  view->OnViewRefresh();
  EXPECT_EQ(doc.rescans, 1);
  EXPECT_EQ(doc.loads, (std::vector<std::pair<std::string, int>>{{root + "here/", 1}}));
  EXPECT_EQ(view->GetFolderTree()->rootItem()->childCount(), 1);  // "gone" left the tree
  EXPECT_EQ(view->GetFolderTree()->currentItem()->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  EXPECT_FALSE(IsBusy());
}

// A second view, on the program's own document.
class BrowserOnDocumentTest : public BrowserViewTest {
 protected:
  void TearDown() override {
    docView.reset();
    document.CloseFolderDatabase();
  }
  // Shows the view with the desktop's tree and `folder` selected.
  void showFolder(const std::string& folder) {
    docView = std::make_unique<CFD3View>();
    docView->AttachDocument(&document);
    docView->resize(800, 600);
    docView->show();
    docView->OnInitialUpdate();
    docView->BuildFolderTreeForDesktop(root);
    // The desktop itself is its tree's top.
    ASSERT_EQ(docView->SelectFolderInTree(folder), folder == root ? 0 : 1);
  }

  CFD3Doc document;
  std::unique_ptr<CFD3View> docView;
};

// With the program's document: selecting opens the folder's catalogue, and
// renaming a folder above it moves the open folder with it.
TEST_F(BrowserOnDocumentTest, TheDocumentOpensTheSelectedFolderAndFollowsItsRename) {
  const std::string folder = root + "書類/請求書";
  cataloguetest::makeCatalogueFolder(folder);
  {
    cataloguetest::CatalogueRows rows(folder);
    rows.addItem(cataloguetest::ItemRow{.itemNo = 1, .title = "見積"});
  }
  QImage page(40, 30, QImage::Format_RGB32);
  page.fill(Qt::white);
  ASSERT_TRUE(page.save(QString::fromStdString(folder + "/見積.bmp")));

  ASSERT_NO_FATAL_FAILURE(showFolder(folder));
  EXPECT_EQ(document.FolderPath(), folder);
  EXPECT_TRUE(document.Database().IsOpen());
  EXPECT_EQ(document.EntryList().GetCount(), 1);
  EXPECT_EQ(docView->GetThumbnailPane()->tileCount(), 1);

  FolderTree* tree = docView->GetFolderTree();
  EXPECT_TRUE(tree->EndLabelEdit(tree->rootItem()->child(0), QStringLiteral("文書")));
  const std::string moved = root + "文書/請求書";
  EXPECT_EQ(document.EntryList().GetFolderPath(), moved);
  EXPECT_EQ(document.FolderPath(), moved);
  EXPECT_TRUE(document.Database().IsOpen());
  EXPECT_EQ(document.EntryList().GetCount(), 1);
  EXPECT_EQ(tree->GetCurrentPath(), moved + "/");
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();

  // The view shows the document's changes in the active pane only.
  docView->OnViewList();
  EXPECT_EQ(docView->GetListPane()->rowCount(), 1);
  EXPECT_EQ(docView->GetThumbnailPane()->tileCount(), 0);
  document.LoadFolder("", 0);
  EXPECT_EQ(docView->GetListPane()->rowCount(), 0);
  EXPECT_EQ(tree->currentItem(), nullptr) << "no folder shown: none selected";
}

// Web pages and mails put into a folder from outside: F5 registers them and
// draws each for its thumbnail, as an import does; one that cannot be drawn
// is shown as a plain document rather than waiting for a picture for ever.
TEST_F(BrowserOnDocumentTest, RefreshDrawsTheWebPagesAndMailsItFinds) {
  const std::string folder = root + "書類/web";
  cataloguetest::makeCatalogueFolder(folder);
  QImage picture(60, 40, QImage::Format_RGB32);
  picture.fill(QColor(200, 40, 40));
  ASSERT_TRUE(picture.save(QString::fromStdString(folder + "/red.png")));
  ASSERT_TRUE(testsupport::writeFile(folder + "/look.css", "h1 { color: #2040c0; }"));
  ASSERT_TRUE(testsupport::writeFile(folder + "/page.html",
                                     "<html><head><meta charset=\"utf-8\"><link rel=\"stylesheet\" href=\"look.css\">"
                                     "</head><body><h1>お知らせ</h1><img src=\"red.png\"></body></html>"));
  ASSERT_TRUE(testsupport::writeFile(folder + "/mail.eml",
                                     "From: sato@example.jp\r\nSubject: test\r\nMIME-Version: 1.0\r\n"
                                     "Content-Type: text/plain; charset=utf-8\r\n\r\n見積書を送ります。\r\n"));
  // A mail with no text to show is drawn as a mail program shows it, with
  // its sender; an empty file shows nothing.
  ASSERT_TRUE(testsupport::writeFile(folder + "/bare.eml",
                                     "From: sato@example.jp\r\nMIME-Version: 1.0\r\n"
                                     "Content-Type: application/octet-stream\r\n\r\nxyz\r\n"));
  ASSERT_TRUE(testsupport::writeFile(folder + "/empty.eml", ""));

  ASSERT_NO_FATAL_FAILURE(showFolder(folder));
  docView->OnViewRefresh();
  ASSERT_TRUE(document.Database().IsOpen());

  struct Case {
    const char* title;
    const char* ext;
    int imageLevel;
    bool thumbnail;
  } cases[] = {{"page", "html", 2, true}, {"mail", "eml", 2, true}, {"bare", "eml", 2, true}, {"empty", "eml", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    FolderDatabase& db = document.Database();
    int found = 0, itemNo = 0;
    ASSERT_EQ(db.FindItem(c.title, c.ext, found, itemNo), 0);
    ASSERT_EQ(found, 1);
    ItemInfo item;
    ASSERT_EQ(db.GetItemInfo(itemNo, item), 0);
    EXPECT_EQ(item.ImageLevel, c.imageLevel);
    ThumbInfo thumb;
    int thumbFound = 0;
    ASSERT_EQ(db.GetThumbInfo(itemNo, thumb, thumbFound), 0);
    EXPECT_EQ(thumbFound == 1 && !thumb.ThumbData.empty(), c.thumbnail);
  }
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();

  // The walk runs off the GUI thread, and a second refresh shows the same tiles.
  const int tiles = docView->GetThumbnailPane()->tileCount();
  std::vector<std::thread::id> lookedFrom;
  {
    platform::ScopedFileFaults looks([&](const platform::FileOpCall& call) {
      if (call.op == platform::FileOp::Lookup) lookedFrom.push_back(std::this_thread::get_id());
      return 0;
    });
    docView->OnViewRefresh();
  }
  ASSERT_EQ(lookedFrom.size(), static_cast<std::size_t>(tiles));
  for (const std::thread::id& thread : lookedFrom) EXPECT_NE(thread, std::this_thread::get_id());
  EXPECT_EQ(docView->GetThumbnailPane()->tileCount(), tiles);
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
  // The tiles come after the walk has given the catalogue back: each shown
  // one has read its picture, none is left waiting.
  ThumbnailPaneWnd* board = docView->GetThumbnailPane();
  board->viewport()->grab();
  ASSERT_EQ(board->verticalScrollBar()->value(), 0);
  for (int i = 0; i < board->tileCount(); ++i) {
    const ThumbnailItemWnd* tile = board->Tile(i);
    const bool shown = tile->Bounds().intersects(board->viewport()->rect());
    EXPECT_TRUE(!shown || tile->pictureTried) << i;
  }
}

// F5 over a desktop whose folder holds a damaged catalogue: it is set aside
// under a free name, which the box names, and the folder gets a new one. The
// copy (and one set aside before it) is the only rescue of what the old
// catalogue held: never a document of the folder, so never a tile whose
// delete would send it to the trash.
TEST_F(BrowserOnDocumentTest, ACatalogueSetAsideByARefreshIsNoDocument) {
  const std::string folder = root + "G";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  ASSERT_TRUE(testsupport::writeFile(folder + "/ok.txt", "x"));
  ASSERT_TRUE(testsupport::writeFile(folder + "/info.mdb.damaged", "set aside before"));
  const std::string garbage(65536, 'Z');
  ASSERT_TRUE(testsupport::writeFile(folder + "/info.mdb", garbage));
  ASSERT_NO_FATAL_FAILURE(showFolder(root));
  boxes.script({platform::Answer::Ok, platform::Answer::Yes, platform::Answer::Ok});
  docView->OnViewRefresh();

  const std::string keptAs = folder + "/info.mdb.damaged2";
  EXPECT_EQ(testsupport::readFile(keptAs), garbage);
  const std::vector<std::string> texts = boxes.texts();
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
    return text.starts_with("バックアップが使用できません\n初期化します。") && text.find(keptAs) != std::string::npos;
  })) << "the box names where the damaged catalogue went";
  ASSERT_EQ(docView->SelectFolderInTree(folder), 1);
  std::vector<std::string> titles;
  for (int i = 0; i < document.EntryList().GetCount(); ++i) titles.push_back(document.EntryList().GetAt(i)->title);
  EXPECT_EQ(titles, std::vector<std::string>{"ok.txt"});
}

// A folder whose catalogue name is taken by a folder can never be used: F5
// names it once, in its report, instead of a box for each step that fails
// there, and so does selecting it; what the user keeps under that name stays,
// is not shown in the tree as a folder of its own, and gets no catalogue.
TEST_F(BrowserOnDocumentTest, AFolderWhoseCatalogueIsNoFileIsNamedOnceWithWhy) {
  const std::string folder = root + "catdir";
  const std::string catalogue = folder + "/info.mdb";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(catalogue + "/keep")));
  ASSERT_TRUE(testsupport::writeFile(folder + "/memo.txt", "x"));
  for (const std::string& kept : {catalogue + "/paper.txt", catalogue + "/keep/paper.txt"})
    ASSERT_TRUE(testsupport::writeFile(kept, "kept"));
  ASSERT_NO_FATAL_FAILURE(showFolder(root));
  docView->OnViewRefresh();
  ASSERT_EQ(boxes.texts().size(), 1u) << boxes.texts().back();
  EXPECT_EQ(boxes.texts()[0], "1個のフォルダはデータベースがファイルではないため、使えません。\n" + catalogue);
  for (const std::string& inside : {catalogue, catalogue + "/keep"})
    EXPECT_FALSE(testsupport::fileExists(FolderDatabase::CataloguePath(inside))) << inside;
  EXPECT_EQ(docView->SelectFolderInTree(catalogue), -1) << "the tree does not show it";

  boxes.clear();
  ASSERT_EQ(docView->SelectFolderInTree(folder), 1);
  ASSERT_EQ(boxes.texts().size(), 1u) << boxes.texts().back();
  EXPECT_EQ(boxes.texts()[0], "このフォルダのデータベースはファイルではないため、フォルダを使えません。\n" + catalogue);
  EXPECT_EQ(document.EntryList().GetCount(), 0);
  EXPECT_TRUE(QFileInfo(QString::fromStdString(catalogue + "/keep")).isDir());
}

// F5 over a desktop holding folders whose names are no UTF-8 (and a file
// of such a name): none can be filed, and the report names each and says
// why instead of passing over the folder in silence, its bytes escaped so
// that two such folders read apart; nothing is written into them, nor into
// their subfolders.
TEST_F(BrowserOnDocumentTest, ARefreshNamesFoldersAndFilesWhoseNamesAreNoUtf8) {
  const std::string sjis = root + "\x8F\x91\x97\xDE";   // 書類 in Shift-JIS
  const std::string other = root + "\x8E\x86\x97\xDE";  // 紙類 in Shift-JIS
  for (const std::string& folder : {sjis, other, sjis + "/sub"}) ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  for (const std::string& file : {sjis + "/in.txt", sjis + "/sub/deeper.txt", other + "/in.txt", root + "bad\x82name.txt"})
    std::ofstream(file) << "x";
  ASSERT_TRUE(testsupport::writeFile(root + "ok.txt", "x"));
  ASSERT_NO_FATAL_FAILURE(showFolder(root));
  docView->OnViewRefresh();
  ASSERT_EQ(boxes.texts().size(), 1u) << boxes.texts().back();
  const std::string report = boxes.texts()[0];
  EXPECT_NE(report.find("次のファイルは名前のため登録しませんでした。\n" + root + "bad\\x82name.txt"), std::string::npos)
      << report;
  const std::string reason = "2個のフォルダは名前が UTF-8 の文字ではないため、使えません。";
  for (const std::string& shown : {root + "\\x8F\\x91\\x97\\xDE", root + "\\x8E\\x86\\x97\\xDE"}) {
    // a line of its own, after the reason
    const std::size_t at = (report + "\n").find("\n" + shown + "\n");
    EXPECT_NE(at, std::string::npos) << report;
    EXPECT_LT(report.find(reason), at) << report;
  }
  for (const std::string& folder : {sjis, sjis + "/sub", other})
    EXPECT_FALSE(testsupport::fileExists(FolderDatabase::CataloguePath(folder))) << folder;
  EXPECT_EQ(document.EntryList().GetCount(), 1) << "ok.txt";
}

// The browser as the frame's central widget: the frame's restore builds the
// tree for the stored desktop and opens the stored folder.
class BrowserInFrameTest : public BrowserViewTest {
 protected:
  void TearDown() override {
    if (frame) frame->close();
    frame.reset();
    document.CloseFolderDatabase();
  }
  // With onDocument, the program's document is the frame's and the view's;
  // otherwise the view works on the recording fake.
  void startFrame(bool onDocument = false) {
    frame = std::make_unique<CMainFrame>();
    frame->PreCreateWindow();
    EXPECT_TRUE(frame->OnCreate());
    auto* v = new CFD3View(frame.get());
    if (onDocument) {
      frame->SetDocument(&document);
      v->AttachDocument(&document);
    } else {
      v->SetDocument(&doc);
    }
    v->AttachToFrame(frame.get());
    v->OnInitialUpdate();
    bool restored = false;
    QObject::connect(frame.get(), &CMainFrame::restoredAfterStart, [&restored] { restored = true; });
    frame->show();
    EXPECT_TRUE(waitUntil([&] { return restored && !IsBusy(); }));
    frameView = qobject_cast<CFD3View*>(frame->centralWidget());
    ASSERT_NE(frameView, nullptr);
  }
  // Activates the frame and gives the folder tree the keyboard focus.
  bool focusTree() {
    FolderTree* tree = frameView->GetFolderTree();
    frame->activateWindow();
    tree->setFocus();
    return waitUntil([&] { return QApplication::activeWindow() == frame.get() && tree->hasFocus(); });
  }
  // An earlier product's import asked for while the program is busy: it
  // waits for the pump, which notes it in served (and declines it).
  void requestWorkThatWaits() {
    QObject::connect(frame.get(), &CMainFrame::pendingWorkServed,
                     [this](CMainFrame::Request request, const QString&) { served.push_back(request); });
    frame->Intake().SetMigrationChooser([](std::vector<std::string>&) { return false; });
    PostMessage(frame.get(), kEarlierImportMessage, 0);
    QCoreApplication::processEvents();
  }

  CFD3Doc document;
  std::unique_ptr<CMainFrame> frame;
  CFD3View* frameView = nullptr;
  std::vector<CMainFrame::Request> served;
};

TEST_F(BrowserInFrameTest, RestoreOpensTheStoredFolderAndCommandsReachTheView) {
  fs::create_directories(root + "書類/請求書");
  store(QStringLiteral("DesktopHistory0"), QString::fromStdString(root));
  store(QStringLiteral("CurrentFolderPath"), QString::fromStdString(root + "書類/請求書/"));
  store(QStringLiteral("RightMode"), 1);
  ASSERT_NO_FATAL_FAILURE(startFrame());
  EXPECT_EQ(frameView->GetFolderTree()->GetCurrentPath(), root + "書類/請求書/");
  EXPECT_EQ(doc.lastLoad(), root + "書類/請求書/");

  auto* arrange = frame->findChild<QMenu*>(QStringLiteral("arrangeMenu"));
  ASSERT_NE(arrange, nullptr);
  EXPECT_TRUE(arrange->menuAction()->isEnabled());
  frame->RunCommand(cmd::kViewList);
  EXPECT_EQ(doc.mode, 2);
  EXPECT_FALSE(arrange->menuAction()->isEnabled());
  EXPECT_TRUE(frame->Action(cmd::kViewList)->isChecked());
  EXPECT_FALSE(frame->Action(cmd::kViewThumbnail)->isChecked());
  frame->close();
  frame.reset();
  EXPECT_EQ(stored(QStringLiteral("RightMode")).toInt(), 2);
}

// A dialog the frame owns finds the frame as the board does (the search
// dialog's hit properties read the user's settings through it), and a hold
// taken from it (the search dialog's while it searches) keeps scans and
// imports back for its length; the frame runs what waited when it ends.
TEST_F(BrowserInFrameTest, WorkHeldFromADialogOfTheFrameRunsWhatWaitedAtItsEnd) {
  ASSERT_NO_FATAL_FAILURE(startFrame());
  FrameServices* services = frame.get();
  QDialog dialog(frame.get());
  QWidget inDialog(&dialog);
  QWidget alone;
  EXPECT_EQ(FrameServices::Of(&dialog), services);
  EXPECT_EQ(FrameServices::Of(&inDialog), services);
  EXPECT_EQ(FrameServices::Of(frameView), services);
  EXPECT_EQ(FrameServices::Of(&alone), nullptr);

  {
    PendingWorkScope hold(&dialog);
    requestWorkThatWaits();
    EXPECT_TRUE(served.empty());
  }
  EXPECT_EQ(served, std::vector<CMainFrame::Request>{CMainFrame::Request::EarlierImport});
  EXPECT_FALSE(IsBusy());
}

// A refresh inside a longer hold (the tidy-up's) leaves that hold set: the
// scans and imports that wait run at its end, not in the middle of it.
TEST_F(BrowserInFrameTest, ARefreshInsideALongerHoldLeavesTheWaitingWorkToIt) {
  fs::create_directories(root + "書類");
  store(QStringLiteral("DesktopHistory0"), QString::fromStdString(root));
  store(QStringLiteral("CurrentFolderPath"), QString::fromStdString(root + "書類/"));
  ASSERT_NO_FATAL_FAILURE(startFrame());
  SetBusy(true);
  requestWorkThatWaits();
  const int before = doc.rescans;
  frame->RunCommand(cmd::kViewRefresh);
  EXPECT_EQ(doc.rescans, before + 1);
  EXPECT_TRUE(served.empty());
  EXPECT_TRUE(IsBusy());
  frame->RunPendingWork();  // the longer hold ends
  EXPECT_EQ(served, std::vector<CMainFrame::Request>{CMainFrame::Request::EarlierImport});
  EXPECT_FALSE(IsBusy());
}

// Files added from outside while the user was in another program appear
// when they come back: the open folder is refreshed when its modification
// stamp changed meanwhile, and not otherwise, nor while other work runs.
// F5 refreshes at any time.
TEST_F(BrowserInFrameTest, ComingBackToAFolderChangedOnDiskRefreshesIt) {
  fs::create_directories(root + "書類");
  store(QStringLiteral("DesktopHistory0"), QString::fromStdString(root));
  store(QStringLiteral("CurrentFolderPath"), QString::fromStdString(root + "書類/"));
  ASSERT_NO_FATAL_FAILURE(startFrame());
  ASSERT_EQ(frameView->GetFolderTree()->GetCurrentPath(), root + "書類/");
  std::int64_t stamp = 1;
  frameView->SetFolderStamp([&](const std::string& folder) {
    EXPECT_EQ(folder, root + "書類");
    return std::optional<std::int64_t>(stamp);
  });
  const int before = doc.rescans;
  const auto leaveAndComeBack = [&](bool change) {
    frameView->OnApplicationStateChanged(Qt::ApplicationInactive);
    if (change) ++stamp;
    frameView->OnApplicationStateChanged(Qt::ApplicationActive);
  };
  leaveAndComeBack(false);
  EXPECT_EQ(doc.rescans, before);
  leaveAndComeBack(true);
  EXPECT_EQ(doc.rescans, before + 1);
  EXPECT_EQ(doc.lastLoad(), root + "書類/");
  EXPECT_FALSE(IsBusy());
  SetBusy(true);
  leaveAndComeBack(true);
  EXPECT_EQ(doc.rescans, before + 1);
  SetBusy(false);

  ASSERT_TRUE(focusTree());
  QTest::keyClick(frameView->GetFolderTree(), Qt::Key_F5);
  EXPECT_EQ(doc.rescans, before + 2);
}

// While a folder name is edited, the browser's keys reach the editor: Ctrl+N
// makes no folder, and Ctrl+Shift+Alt+C copies from the editor. The keys are
// back once the editor closes.
TEST_F(BrowserInFrameTest, AnOpenLabelEditorSuspendsTheBrowserShortcuts) {
  fs::create_directories(root + "書類");
  store(QStringLiteral("DesktopHistory0"), QString::fromStdString(root));
  ASSERT_NO_FATAL_FAILURE(startFrame(true));
  FolderTree* tree = frameView->GetFolderTree();
  ASSERT_EQ(frameView->SelectFolderInTree(root + "書類"), 1);
  ASSERT_TRUE(focusTree());
  QAction* newFolder = frame->Action(cmd::kFileNewFolder);
  EXPECT_EQ(newFolder->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));

  tree->editItem(tree->currentItem());
  auto* editor = tree->findChild<QLineEdit*>(QStringLiteral("folderTreeEdit"));
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(waitUntil([&] { return editor->hasFocus(); }));
  EXPECT_TRUE(document.TitleEditing());
  EXPECT_EQ(frame->accelerators(), CFD3Doc::AcceleratorTable::TitleEditing);
  EXPECT_TRUE(newFolder->shortcut().isEmpty());
  QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier);
  QCoreApplication::processEvents();  // a command would have been queued
  EXPECT_FALSE(fs::exists(root + "書類/新しいフォルダ"));
  EXPECT_TRUE(tree->isEditingLabel());
  editor->setText(QStringLiteral("請求書"));
  editor->selectAll();
  QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("請求書"));

  QTest::keyClick(editor, Qt::Key_Escape);
  EXPECT_FALSE(tree->isEditingLabel());
  EXPECT_FALSE(document.TitleEditing());
  EXPECT_EQ(newFolder->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
  QTest::keyClick(tree, Qt::Key_N, Qt::ControlModifier);
  EXPECT_TRUE(waitUntil([&] { return fs::is_directory(root + "書類/新しいフォルダ"); }));
}

// A folder of more than 100 entries loads under a progress dialog, which
// disables the window; afterwards the keys go to the tree again, not to the
// desktop combo (where Down would switch the desktop).
TEST_F(BrowserInFrameTest, TheTreeKeepsTheFocusAcrossALoadWithItsProgressDialog) {
  const std::string folder = root + "大量";
  cataloguetest::makeCatalogueFolder(folder);
  {
    cataloguetest::CatalogueRows rows(folder);
    for (int i = 1; i <= 101; ++i) rows.addItem({.itemNo = i, .title = "p" + std::to_string(i), .ext = "doc"});
  }
  store(QStringLiteral("DesktopHistory0"), QString::fromStdString(root));
  ASSERT_NO_FATAL_FAILURE(startFrame(true));
  SetMainWindow(frame.get());
  FolderTree* tree = frameView->GetFolderTree();
  ASSERT_TRUE(focusTree());
  QTest::keyClick(tree, Qt::Key_Down);  // onto "大量": the load runs here
  ASSERT_EQ(document.EntryList().GetCount(), 101);
  EXPECT_TRUE(frame->isEnabled());
  EXPECT_TRUE(waitUntil([&] { return tree->hasFocus(); }))
      << "focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
  EXPECT_FALSE(frame->DesktopCombo()->hasFocus());
  SetMainWindow(nullptr);
}

// The count pane of the status bar tells how many documents are left after
// a delete, on the board and in the list alike.
TEST_F(BrowserInFrameTest, TheCountPaneFollowsADelete) {
  const std::string folder = root + "書類";
  cataloguetest::makeCatalogueFolder(folder);
  {
    cataloguetest::CatalogueRows rows(folder);
    for (int i = 1; i <= 6; ++i) rows.addItem({.itemNo = i, .title = "d" + std::to_string(i), .ext = "doc"});
  }
  for (int i = 1; i <= 6; ++i) ASSERT_TRUE(testsupport::writeFile(folder + "/d" + std::to_string(i) + ".doc", "x"));
  store(QStringLiteral("DesktopHistory0"), QString::fromStdString(root));
  ASSERT_NO_FATAL_FAILURE(startFrame(true));
  ASSERT_EQ(frameView->SelectFolderInTree(folder), 1);
  const auto count = [&] { return frame->StatusPaneText(pane::kDocumentCount); };
  ASSERT_EQ(count(), "6 個の文書");
  for (const int mode : {cmd::kViewThumbnail, cmd::kViewList}) {
    SCOPED_TRACE(mode);
    frame->RunCommand(mode);
    const int left = document.EntryList().GetCount();
    ASSERT_EQ(count(), QStringLiteral("%1 個の文書").arg(left));
    if (mode == cmd::kViewList)
      frameView->GetListPane()->SelectOnlyRow(0);
    else
      frameView->GetThumbnailPane()->SelectOnly(0);
    boxes.script({platform::Answer::Ok});
    frame->RunCommand(cmd::kDelete);
    ASSERT_EQ(document.EntryList().GetCount(), left - 1);
    EXPECT_EQ(count(), QStringLiteral("%1 個の文書").arg(left - 1));
  }
}

// Writes the browser with a three-level tree of Japanese folder names.
TEST_F(BrowserInFrameTest, ScreenshotOfTheBrowser) {
  for (const char* folder : {"経理/請求書/2024年度", "経理/請求書/2025年度", "経理/領収書", "人事/社員名簿",
                             "営業/見積書", "営業/契約書/締結済み"})
    fs::create_directories(root + folder);
  WriteFolderIni(root + "経理/info.ini", std::to_string(2 << 8 | 1));
  WriteFolderIni(root + "営業/info.ini", std::to_string(5 << 8));
  WriteFolderIni(root + "経理/領収書/info.ini", "1");
  store(QStringLiteral("DesktopHistory0"), QString::fromStdString(root));
  store(QStringLiteral("CurrentFolderPath"), QString::fromStdString(root + "経理/請求書/2024年度/"));
  ASSERT_NO_FATAL_FAILURE(startFrame());
  frame->resize(1000, 640);
  frameView->SelectFolderInTree(root + "営業/契約書");
  frameView->SelectFolderInTree(root + "経理/請求書/2024年度");
  QCoreApplication::processEvents();
  const QImage shot = frame->grab().toImage();
  ASSERT_FALSE(shot.isNull());
  EXPECT_TRUE(shot.save(testsupport::shotPath(QStringLiteral("browser_tree.png"))));
  // Every shown row has its name; the chosen folder's row, and it alone, is
  // in the highlight colour, two levels down the opened branch.
  FolderTree* folders = frameView->GetFolderTree();
  const QTreeWidgetItem* current = folders->currentItem();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->text(0), "2024年度");
  const QImage view = folders->viewport()->grab().toImage();
  const QColor highlight = folders->palette().color(QPalette::Highlight);
  int rows = 0;
  for (QTreeWidgetItem* item = folders->topLevelItem(0); item; item = folders->itemBelow(item), ++rows) {
    SCOPED_TRACE(item->text(0).toStdString());
    const QRect row = folders->visualItemRect(item);
    const int lit = testsupport::pixelsNear(view, row, highlight, 8);
    if (item == current) {
      EXPECT_GT(lit, row.height() * 40);
      EXPECT_GT(testsupport::inkPixels(view, row, highlight), 40);
    } else {
      EXPECT_EQ(lit, 0);
      EXPECT_GT(testsupport::inkPixels(view, row, Qt::white), 40);
    }
  }
  EXPECT_EQ(rows, 10);
}

}  // namespace
