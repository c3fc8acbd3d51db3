// The viewer face of the main window: the document order, navigation and
// its buttons, the save question with the catalogue masks, the settings,
// the switch between browser and viewer, and a screenshot of a Japanese
// page with its registration and attached text.

#include "viewer/viewer_frame.h"

#include "browser/fd3_view.h"
#include "browser/folder_tree.h"
#include "browser/list_pane.h"
#include "browser/thumbnail_pane_wnd.h"
#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "catalogue/catalogue_engine.h"
#include "document/app_profile.h"
#include "document/fd3_doc.h"
#include "document/page_edits.h"
#include "document/launch_program.h"
#include "ocrctl/control_identity.h"
#include "platform/clock.h"
#include "platform/component_registry.h"
#include "platform/file_ops.h"
#include "platform/file_seam.h"
#include "platform/program_folder.h"
#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"
#include "shell/accelerator_tables.h"
#include "dialogs/busy_flag.h"
#include "dialogs/command_ids.h"
#include "dialogs/image_ctrl.h"
#include "shell/main_frame.h"
#include "dialogs/ocr_dialogs.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/shell/fresh_environment.h"
#include "tests/shell/wait_until.h"
#include "tests/support/test_env.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/attached_text_pane.h"
#include "viewer/image_view.h"
#include "viewer/info_pane.h"
#include "viewer/title_combo_box.h"
#include "viewer/viewer_commands.h"
#include "viewer/viewer_pane_wnd.h"

#include <QAction>
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPushButton>
#include <QDialog>
#include <QScreen>
#include <QScrollBar>
#include <QDir>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTimer>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QToolBar>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/stat.h>


namespace {

using viewertest::typeText;

constexpr int kToday = 20261211;

class ViewerFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setFixedNowForTests(QDateTime(QDate(2026, 12, 11), QTime(10, 0)));
    platform::ensureProgramFolder();
    InitModuleFolder();
    folder = desktop.path() + "/請求";
    cataloguetest::makeCatalogueFolder(folder);
    {
      cataloguetest::CatalogueRows rows(folder);
      rows.addStackWithPages(1, 1, 3);
      rows.db().execute("UPDATE StackMST SET StackTitle = '請求書', CurPageNo = 1");
      rows.addItem({.itemNo = 4, .title = "見積書", .ext = "tif", .date = 20260301});
      rows.addItem({.itemNo = 5, .title = "案内", .ext = "tif", .date = 20250101});
      rows.addItem({.itemNo = 6, .title = "議事録", .ext = "docx", .date = 20240101});
      rows.db().execute("UPDATE ItemMST SET ImageLevel = 0 WHERE ItemNo = 6");
      rows.db().execute("UPDATE StackMST SET OfficialDate = 20270101");
      // One tile far down, so that the board scrolls.
      rows.db().execute("UPDATE ItemMST SET SingleItemPosX = 80, SingleItemPosY = 1500 WHERE ItemNo = 5");
      rows.db().execute("UPDATE ItemMST SET ItemTitle = 'p' || ItemNo || '.tif', ItemExt = 'tif' WHERE StackNo = 1");
    }
    const QImage page = viewertest::japanesePage(400, 560);
    for (const char* name : {"p1", "p2", "p3", "見積書", "案内"})
      ASSERT_TRUE(viewertest::writeTiff({page}, folder + "/" + name + ".tif", 200, true));
    ASSERT_TRUE(testsupport::writeFile(folder + "/議事録.docx", "x"));
    ASSERT_EQ(db.OpenFolder(folder, false), 0);

    frame = std::make_unique<CMainFrame>();
    frame->PreCreateWindow();
    ASSERT_TRUE(frame->OnCreate());
    host = new QWidget(frame.get());
    frame->SetView(host);
    viewer = new ViewerFrame(frame.get(), host);
    frame->SetViewerFace(viewer);
    viewer->SetRefreshThumbnail([this](int kind, int number) { refreshed.emplace_back(kind, number); });
    frame->resize(1000, 700);
    frame->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    viewer = nullptr;
    frame.reset();
    db.CloseFolder();
    platform::setFixedNowForTests(std::nullopt);
  }
  ViewerRequest request(int kind, int number, int sortKey = 1) {
    ViewerRequest r;
    r.database = &db;
    r.folderPath = folder + "/";
    r.kind = kind;
    r.number = number;
    r.sortKey = sortKey;
    return r;
  }
  std::vector<std::pair<int, int>> order(int sortKey, std::vector<ViewerRequest::BoardEntry> board = {}) {
    ViewerRequest r = request(1, 1, sortKey);
    r.boardEntries = std::move(board);
    viewer->FillViewerLists(r);
    return viewer->documents();
  }
  ItemInfo stored(int itemNo) {
    ItemInfo info;
    db.GetItemInfo(itemNo, info);
    return info;
  }
  bool enabled(int id) { return frame->Action(id)->isEnabled(); }

  FreshEnvironment env;
  platform::RecordingUserInteraction boxes;
  testsupport::TempDir desktop;
  std::string folder;
  FolderDatabase db;
  std::unique_ptr<CMainFrame> frame;
  QWidget* host = nullptr;
  ViewerFrame* viewer = nullptr;
  std::vector<std::pair<int, int>> refreshed;
};

// Ctrl+Down walks the documents one by one where the keys land: past a
// document the viewer cannot show (its launch confirmation comes and goes
// without holding the keyboard) and on to the images behind it; Ctrl+Up
// walks back the same way.
TEST_F(ViewerFrameTest, CtrlArrowsWalkPastADocumentTheViewerCannotShow) {
  frame->ShowViewerMenus(true);  // the viewer's keys, as when the view switches
  frame->activateWindow();
  ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == frame.get(); }));
  viewer->OpenViewer(request(0, 5, 1));  // 案内, then 議事録.docx, 見積書, 請求書
  ASSERT_EQ(viewer->documentIndex(), 0);
  const auto press = [&](Qt::Key key) {
    QCoreApplication::processEvents();
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key, Qt::ControlModifier);
    QCoreApplication::processEvents();
  };
  press(Qt::Key_Down);
  ASSERT_EQ(viewer->documentIndex(), 1);
  EXPECT_TRUE(frame->ConfirmLaunchDialog()->isVisible());
  press(Qt::Key_Down);
  EXPECT_EQ(viewer->documentIndex(), 2);
  EXPECT_FALSE(frame->ConfirmLaunchDialog()->isVisible());
  press(Qt::Key_Down);
  EXPECT_EQ(viewer->documentIndex(), 3);
  press(Qt::Key_Up);
  press(Qt::Key_Up);
  EXPECT_EQ(viewer->documentIndex(), 1);
  EXPECT_TRUE(frame->ConfirmLaunchDialog()->isVisible());
  // Even with the confirmation clicked into, the keys still walk on.
  frame->ConfirmLaunchDialog()->activateWindow();
  waitUntil([&] { return QApplication::activeWindow() == frame->ConfirmLaunchDialog(); });
  press(Qt::Key_Up);
  EXPECT_EQ(viewer->documentIndex(), 0);
  EXPECT_FALSE(frame->ConfirmLaunchDialog()->isVisible());
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
}

TEST_F(ViewerFrameTest, DocumentOrderFollowsTheBrowsersSortKey) {
  using Order = std::vector<std::pair<int, int>>;
  // Titles: 案内 < 議事録 < 見積書 < 請求書 in Shift-JIS order.
  EXPECT_EQ(order(1), (Order{{0, 5}, {0, 6}, {0, 4}, {1, 1}}));
  EXPECT_EQ(order(2), (Order{{1, 1}, {0, 4}, {0, 6}, {0, 5}}));
  EXPECT_EQ(order(7), (Order{{0, 6}, {0, 5}, {0, 4}, {1, 1}}));
  EXPECT_EQ(order(8), (Order{{1, 1}, {0, 4}, {0, 5}, {0, 6}}));
  // The board: rows from the top (positions 16 pixels apart are one row),
  // left to right within a row.
  EXPECT_EQ(order(13, {{1, 1, 300, 110}, {0, 4, 100, 100}, {0, 5, 200, 300}, {0, 6, 50, 290}}),
            (Order{{0, 4}, {1, 1}, {0, 6}, {0, 5}}));
  EXPECT_EQ(viewer->documentCombo()->itemText(0), QStringLiteral("見積書.tif"));
  EXPECT_EQ(viewer->documentCombo()->itemText(1), QStringLiteral("請求書"));
}

// The tool bar's title block: the two labels, the document list with its
// rename button above the page list between "<" and ">" with its own.
TEST_F(ViewerFrameTest, TheToolBarLabelsItsListsAndShowsThePageButtonsAsArrows) {
  viewer->OpenViewer(request(1, 1, 1));
  QCoreApplication::processEvents();
  QToolBar* bar = frame->GetViewerToolBar();
  ASSERT_TRUE(bar->isVisible());
  const QImage shot = bar->grab().toImage();
  EXPECT_TRUE(shot.save(QStringLiteral(BRINDEL_SCREENSHOT_DIR "/viewer_tool_bar.png")));

  QStringList labels;
  for (const QLabel* label : bar->findChildren<QLabel*>())
    if (label->isVisible()) labels << label->text();
  EXPECT_EQ(labels, (QStringList{QStringLiteral("文書タイトル"), QStringLiteral("頁タイトル")}));
  const auto control = [bar](int id) { return bar->findChild<QWidget*>(QStringLiteral("ctl%1").arg(id)); };
  const auto text = [&](int id) {
    const auto* button = qobject_cast<QAbstractButton*>(control(id));
    return button ? button->text() : QString();
  };
  EXPECT_EQ(text(0x84), QStringLiteral("<"));
  EXPECT_EQ(text(0x85), QStringLiteral(">"));
  EXPECT_EQ(text(0x81), QStringLiteral("変更"));
  EXPECT_EQ(text(0x82), QStringLiteral("変更"));
  // Where each stands: a label before each list, the document list above
  // the page list, the page list between its arrows, "変更" after each.
  const auto at = [&](int id) {
    QWidget* w = control(id);
    return w && w->isVisible() ? QRect(w->mapTo(bar, QPoint(0, 0)), w->size()) : QRect();
  };
  const QRect documents = at(0x83), pages = at(0x80), previous = at(0x84), next = at(0x85);
  ASSERT_TRUE(documents.isValid() && pages.isValid() && previous.isValid() && next.isValid());
  EXPECT_LE(documents.bottom(), pages.top());
  EXPECT_LT(previous.right(), pages.left());
  EXPECT_LT(pages.right(), next.left());
  EXPECT_LT(documents.right(), at(0x81).left());
  EXPECT_LT(next.right(), at(0x82).left());
  EXPECT_GT(at(0x82).top(), at(0x81).bottom());
  for (const QLabel* label : bar->findChildren<QLabel*>()) {
    const QRect place(label->mapTo(bar, QPoint(0, 0)), label->size());
    EXPECT_LT(place.right(), documents.left()) << label->text().toStdString();
  }
  // The buttons follow their commands: page 1 of 3.
  EXPECT_FALSE(control(0x84)->isEnabled());
  EXPECT_TRUE(control(0x85)->isEnabled());
  // Something is drawn in the labels' place (the text is not clipped away).
  const QRect firstLabel(bar->findChildren<QLabel*>().front()->mapTo(bar, QPoint(0, 0)),
                         bar->findChildren<QLabel*>().front()->size());
  int dark = 0;
  for (int y = firstLabel.top(); y <= firstLabel.bottom(); ++y)
    for (int x = firstLabel.left(); x <= firstLabel.right(); ++x)
      if (qGray(shot.pixel(x * shot.width() / bar->width(), y * shot.height() / bar->height())) < 100) ++dark;
  EXPECT_GT(dark, 30);
}

TEST_F(ViewerFrameTest, PageAndDocumentButtonsAtTheEnds) {
  viewer->OpenViewer(request(1, 1, 1));  // 請求書 is last in title order
  ASSERT_TRUE(viewer->isOpen());
  EXPECT_EQ(viewer->documentIndex(), 3);
  EXPECT_EQ(viewer->pageNumber(), 1);  // the stack's current page
  EXPECT_EQ(viewer->pageCount(), 3);
  EXPECT_FALSE(enabled(vcmd::kPreviousPage));
  EXPECT_TRUE(enabled(vcmd::kNextPage));
  EXPECT_TRUE(enabled(vcmd::kPreviousDocument));
  EXPECT_FALSE(enabled(vcmd::kNextDocument));
  frame->RunCommand(vcmd::kNextPage);
  frame->RunCommand(vcmd::kNextPage);
  EXPECT_EQ(viewer->pageNumber(), 3);
  EXPECT_EQ(viewer->currentItem().ItemNo, 3);
  EXPECT_FALSE(enabled(vcmd::kNextPage));
  EXPECT_TRUE(enabled(vcmd::kPreviousPage));
  EXPECT_EQ(viewer->pageCombo()->currentIndex(), 2);
  EXPECT_TRUE(enabled(vcmd::kRenamePageButton));

  // A single item: both page buttons off, and the page title's "変更" beside
  // them (the document title's renames the one page); the menu keeps both
  // renames.
  frame->RunCommand(vcmd::kPreviousDocument);
  EXPECT_EQ(viewer->documentIndex(), 2);
  EXPECT_EQ(viewer->currentItem().ItemNo, 4);
  EXPECT_EQ(refreshed.back(), (std::pair<int, int>{1, 1}));  // the stack's tile is read afresh
  EXPECT_FALSE(enabled(vcmd::kPreviousPage));
  EXPECT_FALSE(enabled(vcmd::kNextPage));
  EXPECT_FALSE(enabled(vcmd::kRenamePageButton));
  for (const int id : {vcmd::kRenameDocumentButton, vcmd::kRenameDocument, vcmd::kRenamePage})
    EXPECT_TRUE(enabled(id)) << id;
  EXPECT_TRUE(viewer->container()->imageView()->isVisible());
  // 議事録.docx is no image: the panes go, the launch confirmation comes.
  frame->RunCommand(vcmd::kPreviousDocument);
  EXPECT_EQ(viewer->currentItem().ItemNo, 6);
  EXPECT_FALSE(viewer->container()->imageView()->isVisible());
  EXPECT_TRUE(frame->ConfirmLaunchDialog()->isVisible());
  EXPECT_FALSE(enabled(vcmd::kFitWhole));
  frame->RunCommand(vcmd::kPreviousDocument);
  EXPECT_EQ(viewer->documentIndex(), 0);
  EXPECT_FALSE(frame->ConfirmLaunchDialog()->isVisible());
  EXPECT_FALSE(enabled(vcmd::kPreviousDocument));
  frame->RunCommand(vcmd::kPreviousDocument);  // does nothing
  EXPECT_EQ(viewer->documentIndex(), 0);
  EXPECT_EQ(frame->StatusPaneText(2400), QStringLiteral("400 x 560"));
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
}

TEST_F(ViewerFrameTest, TheSaveQuestionAndWhatItWrites) {
  viewer->OpenViewer(request(0, 4));
  InfoPane* info = viewer->container()->infoPane();
  AttachedTextPane* text = viewer->container()->textPane();
  const ItemInfo before = stored(4);

  // An unchanged page, when left, only gets its last-accessed date.
  viewer->OnNextDocument();
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_EQ(stored(4).LastAccessedDate, kToday);
  EXPECT_EQ(stored(4).LastModifiedDate, before.LastModifiedDate);

  // No: nothing is written, not even the last-accessed date.
  viewer->OnPreviousDocument();
  db.SetItemInfo([&] { ItemInfo i = stored(4); i.LastAccessedDate = 20200101; return i; }(), 0x200);
  info->creatorEdit()->setText(QStringLiteral("営業部"));
  info->creatorEdit()->setModified(true);
  boxes.script({platform::Answer::No});
  viewer->OnNextDocument();
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "文書が変更されています。\n保存しますか？");
  EXPECT_EQ(boxes.shown()[0].buttons, platform::Buttons::YesNo);
  std::string creator;
  db.GetAttribute(4, creator, "Creator");
  EXPECT_EQ(creator, "");
  EXPECT_EQ(stored(4).LastAccessedDate, 20200101);

  // Yes: the texts, the attached text file and mask 0x3A0.
  boxes.clear();
  viewer->OnPreviousDocument();
  info->creatorEdit()->setText(QStringLiteral("営業部"));
  info->creatorEdit()->setModified(true);
  text->setFocus();
  typeText(text, QStringLiteral("見積の控え"));
  boxes.script({platform::Answer::Yes});
  viewer->OnNextDocument();
  ASSERT_EQ(boxes.shown().size(), 1u);
  db.GetAttribute(4, creator, "Creator");
  EXPECT_EQ(creator, "営業部");
  const ItemInfo after = stored(4);
  EXPECT_EQ(after.TextExt, "TXT");
  EXPECT_EQ(after.LastModifiedDate, kToday);
  EXPECT_EQ(after.LastAccessedDate, kToday);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "/見積書.tif.TXT")));

  // Cancel on closing keeps the viewer, the page and its edits.
  boxes.clear();
  viewer->OnPreviousDocument();
  EXPECT_EQ(text->toPlainText(), QStringLiteral("見積の控え"));
  info->keywordEdit()->setText(QStringLiteral("控え"));
  info->keywordEdit()->setModified(true);
  boxes.script({platform::Answer::Cancel});
  EXPECT_FALSE(frame->CloseViewer(true));
  EXPECT_EQ(boxes.shown().back().buttons, platform::Buttons::YesNoCancel);
  EXPECT_TRUE(viewer->isOpen());
  EXPECT_TRUE(info->IsModified());
  EXPECT_TRUE(viewer->container()->imageView()->isVisible());
  boxes.script({platform::Answer::No});
  EXPECT_TRUE(frame->CloseViewer(true));
  EXPECT_FALSE(viewer->isOpen());
}

TEST_F(ViewerFrameTest, SettingsAreReadOnOpeningAndWrittenOnClosing) {
  auto profile = OpenAppProfile();
  profile->remove(BrowserKey(QStringLiteral("ViewerFrameMode")));
  profile->sync();
  viewer->OpenViewer(request(0, 4));
  EXPECT_EQ(viewer->container()->mode(), ViewerPaneWnd::kLayoutTile);
  EXPECT_TRUE(frame->GetViewerToolBar()->isVisible());
  frame->RunCommand(vcmd::kLayoutText);
  EXPECT_EQ(viewer->container()->mode(), ViewerPaneWnd::kLayoutText);
  EXPECT_TRUE(frame->Action(vcmd::kLayoutText)->isChecked());
  EXPECT_FALSE(enabled(vcmd::kFitWhole));  // no image pane in this layout
  frame->RunCommand(vcmd::kViewerToolBarToggle);
  EXPECT_TRUE(frame->CloseViewer(false));
  EXPECT_FALSE(frame->GetViewerToolBar()->isVisible());
  profile = OpenAppProfile();
  EXPECT_EQ(profile->value(BrowserKey(QStringLiteral("ViewerFrameMode"))).toInt(), 2);
  EXPECT_EQ(profile->value(BrowserKey(QStringLiteral("ViewerActiveFrame"))).toInt(), 3);
  EXPECT_EQ(profile->value(BrowserKey(QStringLiteral("ViewerToolBarShow"))).toInt(), 0);
  EXPECT_EQ(profile->value(BrowserKey(QStringLiteral("ViewerImageViewGrayScaling"))).toInt(), 2);
  viewer->OpenViewer(request(0, 4));
  EXPECT_EQ(viewer->container()->mode(), ViewerPaneWnd::kLayoutText);
  EXPECT_FALSE(frame->GetViewerToolBar()->isVisible());
}

TEST_F(ViewerFrameTest, ImageAndAnnotationMenusAndTheImageToolBarServeAnImagePage) {
  viewer->OpenViewer(request(0, 4));
  ImageView* image = viewer->container()->imageView();
  // The image tool bar holds the commands in their order, separators between groups.
  std::vector<int> ids;
  for (QAction* action : frame->GetImageToolBar()->actions())
    ids.push_back(action->isSeparator() ? 0 : action->objectName().mid(3).toInt(nullptr, 16));
  EXPECT_EQ(ids, (std::vector<int>{0xbc2, 0xbc6, 0xbcd, 0xbc3, 0xbc4, 0xbc5, 0, 0xbc8, 0xbc7, 0xbca, 0xbcb, 0xbcc, 0,
                                   0xbc9, 0, 0xbda, 0xbd9, 0xbd7, 0xbd8, 0xbd6, 0xbdb}));
  // The menu bar's fourth and fifth viewer menus.
  frame->ShowViewerMenus(true);
  std::vector<QString> titles;
  for (QAction* entry : frame->menuBar()->actions())
    if (entry->isVisible()) titles.push_back(entry->text());
  ASSERT_GE(titles.size(), 5u);
  EXPECT_EQ(titles[3], QStringLiteral("画像(&I)"));
  EXPECT_EQ(titles[4], QStringLiteral("注釈(&A)"));
  EXPECT_TRUE(viewer->imageMenu()->isEnabled());
  EXPECT_TRUE(viewer->annotationMenu()->isEnabled());

  // A button and its menu item are one tool: pressing one checks both.
  frame->Action(vcmd::kTrimButton)->trigger();
  EXPECT_EQ(image->tool(), ImageView::kToolTrim);
  EXPECT_TRUE(frame->Action(vcmd::kTrim)->isChecked());
  frame->Action(vcmd::kHighlightTool)->trigger();
  EXPECT_TRUE(frame->Action(vcmd::kHighlightButton)->isChecked());
  EXPECT_FALSE(frame->Action(vcmd::kTrimButton)->isChecked());
  EXPECT_EQ(frame->statusBar()->currentMessage(), QStringLiteral("領域を選択してください。"));
  EXPECT_TRUE(enabled(vcmd::kOcr));  // a region's text can be read
  // A trim done, the tool before it comes back, and the buttons show it at once.
  frame->Action(vcmd::kTrimButton)->trigger();
  image->SetTrimConfirmation([](std::int32_t) { return true; });
  ASSERT_TRUE(image->RegionToolCommand(ImageView::kToolTrim, QRect(0, 0, 300, 300)));
  EXPECT_FALSE(frame->Action(vcmd::kTrimButton)->isChecked());
  EXPECT_FALSE(frame->Action(vcmd::kTrim)->isChecked());
  EXPECT_TRUE(frame->Action(vcmd::kHighlightButton)->isChecked());
  // Undone once, the image's undo is offered as redo.
  ASSERT_TRUE(image->RotateBy(90));
  frame->RunCommand(vcmd::kEditUndo);
  viewer->UpdateCommandStates();
  EXPECT_EQ(frame->Action(vcmd::kEditUndo)->text(), QStringLiteral("やり直し(&U)"));
  EXPECT_TRUE(enabled(vcmd::kEditUndo));
  // An image command's progress ends in the window's own idle text, 。 and all.
  frame->Action(vcmd::kDespeckle)->trigger();
  EXPECT_TRUE(frame->statusBar()->currentMessage().isEmpty()) << frame->statusBar()->currentMessage().toStdString();
  EXPECT_EQ(frame->StatusPaneText(0), QString::fromUtf8(kDefaultPrompt));

  // The text layout and a page that is no image grey both menus.
  frame->RunCommand(vcmd::kLayoutText);
  EXPECT_FALSE(viewer->imageMenu()->isEnabled());
  EXPECT_FALSE(enabled(vcmd::kFitWhole));
  frame->RunCommand(vcmd::kLayoutTile);
  EXPECT_TRUE(viewer->annotationMenu()->isEnabled());
  viewer->OnSelChangeDocument(1);  // 議事録.docx in title order
  ASSERT_EQ(viewer->currentItem().ItemNo, 6);
  EXPECT_FALSE(viewer->imageMenu()->isEnabled());
  EXPECT_FALSE(viewer->annotationMenu()->isEnabled());
  EXPECT_FALSE(enabled(vcmd::kPrint));
}

TEST_F(ViewerFrameTest, ThePrintCommandPrintsTheShownPageAtItsPhysicalSize) {
  viewer->OpenViewer(request(0, 4));  // 400 x 560 at 200 dpi: 2 x 2.8 inches
  const std::string pdf = desktop.file("page.pdf");
  bool asked = false;
  viewer->SetPrinterSetup([&](QPrinter& printer) {
    asked = true;
    return false;  // cancelled
  });
  frame->RunCommand(vcmd::kPrint);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(pdf)));
  viewer->SetPrinterSetup([&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  frame->RunCommand(vcmd::kPrint);
  QFile file(QString::fromStdString(pdf));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_TRUE(file.readAll().startsWith("%PDF"));
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(ViewerFrameTest, RenamingThePageMovesItsFilesAndRenamingTheStackItsTitle) {
  ASSERT_TRUE(testsupport::writeFile(folder + "/見積書.tif.TXT", "memo"));
  ItemInfo withText = stored(4);
  withText.TextExt = "TXT";
  ASSERT_EQ(db.SetItemInfo(withText, fieldmask::kItemTextExt), 0);
  viewer->OpenViewer(request(0, 4));
  std::vector<std::string> answers;
  std::vector<QString> captions;
  viewer->SetTitleAsker([&](const std::string&, const QString& caption) -> std::optional<std::string> {
    captions.push_back(caption);
    if (answers.empty()) return std::nullopt;
    const std::string next = answers.front();
    answers.erase(answers.begin());
    return next;
  });
  // A title already in the folder is refused; the files stay.
  answers = {"案内"};
  frame->RunCommand(vcmd::kRenamePage);
  EXPECT_EQ(captions.back(), QStringLiteral("頁タイトルの変更"));
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_NE(boxes.texts()[0].find("同名のタイトル"), std::string::npos);
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "/見積書.tif")));

  answers = {"見積書2"};
  frame->RunCommand(vcmd::kRenameDocument);  // a single item: its page
  EXPECT_EQ(captions.back(), QStringLiteral("文書タイトルの変更"));
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "/見積書.tif")));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "/見積書2.tif")));
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(folder + "/見積書2.tif.TXT")));
  EXPECT_EQ(stored(4).Title, "見積書2");
  EXPECT_EQ(stored(4).LastModifiedDate, kToday);
  EXPECT_EQ(stored(4).LastAccessedDate, kToday);
  EXPECT_EQ(viewer->documentCombo()->currentText(), QStringLiteral("見積書2.tif"));
  // The panes follow the file: a typed text is saved beside the new name.
  viewer->container()->textPane()->setPlainText(QStringLiteral("新しいメモ"));
  viewer->container()->textPane()->document()->setModified(true);
  boxes.script({platform::Answer::Yes});
  viewer->OnNextDocument();
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "/見積書.tif.TXT")));
  QFile saved(QString::fromStdString(folder + "/見積書2.tif.TXT"));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(platform::qFromCp932(saved.readAll().toStdString()), QStringLiteral("新しいメモ"));

  viewer->OnSelChangeDocument(viewer->documents().size() - 1);  // the stack
  ASSERT_EQ(viewer->documents()[static_cast<std::size_t>(viewer->documentIndex())].first, 1);
  answers = {"請求書（控）"};
  frame->RunCommand(vcmd::kRenameDocument);
  StackInfo stack;
  db.GetStackInfo(1, stack);
  EXPECT_EQ(stack.Title, "請求書（控）");
  EXPECT_EQ(stack.LastModifiedDate, kToday);
  EXPECT_EQ(viewer->documentCombo()->currentText(), QStringLiteral("請求書（控）"));
}

// A title that Shift-JIS cannot hold is refused with words that say so.
TEST_F(ViewerFrameTest, ATitleShiftJisCannotHoldIsToldAsSuch) {
  viewer->OpenViewer(request(0, 4));
  viewer->SetTitleAsker([](const std::string&, const QString&) -> std::optional<std::string> { return "서류"; });
  for (const int command : {vcmd::kRenamePage, vcmd::kRenameDocument}) {
    boxes.clear();
    frame->RunCommand(command);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{
                                 "文書名に、このプログラムでは保存できない文字（ハングル、絵文字など）が含まれています。"});
  }
  EXPECT_EQ(stored(4).Title, "見積書");
}

// The viewer renames through the document's rename, as the board does: a
// name taken on disk in any case, by the page or by its attached text, is
// refused with the board's words, and nothing moves or is overwritten.
TEST_F(ViewerFrameTest, RenamingThePageNeverTakesAnotherFilesName) {
  ASSERT_TRUE(testsupport::writeFile(folder + "/見積書.tif.TXT", "memo"));
  ItemInfo withText = stored(4);
  withText.TextExt = "TXT";
  ASSERT_EQ(db.SetItemInfo(withText, fieldmask::kItemTextExt), 0);
  viewer->OpenViewer(request(0, 4));
  viewer->SetTitleAsker([](const std::string&, const QString&) -> std::optional<std::string> { return "見積書2"; });
  struct Case {
    const char* taken;    // what already stands in the folder
    bool directory;       // a folder of that name rather than a file
    const char* message;  // part of the refusal
  };
  const Case cases[] = {
      {"見積書2.tif.TXT", false, "「 見積書2.tif.TXT 」"},  // another's text would be overwritten
      {"見積書2.TIF", false, "同名のタイトル、または同名のファイル"},  // a case twin of the page
      {"見積書2.TIF.txt", false, "「 見積書2.tif.TXT 」"},  // a case twin of the text
      {"見積書2.tif.TXT", true, "「 見積書2.tif.TXT 」"},  // the text could not follow the page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.taken);
    const QString taken = QString::fromStdString(folder + "/" + c.taken);
    if (c.directory) {
      ASSERT_TRUE(QDir().mkdir(taken));
    } else {
      ASSERT_TRUE(testsupport::writeFile(taken.toStdString(), "another's"));
    }
    const QDir dir(QString::fromStdString(folder));
    const QStringList before = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    boxes.clear();
    frame->RunCommand(vcmd::kRenamePage);
    ASSERT_EQ(boxes.texts().size(), 1u);
    EXPECT_NE(boxes.texts()[0].find(c.message), std::string::npos) << boxes.texts()[0];
    EXPECT_EQ(boxes.shown()[0].caption, "頁タイトルの変更");
    EXPECT_EQ(testsupport::readFile(folder + "/見積書.tif.TXT"), "memo");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(folder + "/見積書.tif")).isFile());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "/見積書2.tif")));
    if (!c.directory) {
      EXPECT_EQ(testsupport::readFile(taken.toStdString()), "another's");
    }
    EXPECT_EQ(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_EQ(stored(4).Title, "見積書");
    EXPECT_EQ(viewer->documentCombo()->currentText(), QStringLiteral("見積書.tif"));
    ASSERT_TRUE(c.directory ? QDir().rmdir(taken) : QFile::remove(taken));
  }
}

// ---- the browser and the viewer in the main window ----------------------------

class ViewerInWindowTest : public ViewerFrameTest {
 protected:
  void SetUp() override {
    ViewerFrameTest::SetUp();
    db.CloseFolder();
    frame.reset();
    frame = std::make_unique<CMainFrame>();
    frame->PreCreateWindow();
    ASSERT_TRUE(frame->OnCreate());
    frame->SetDocument(&document);
    view = new CFD3View(frame.get());
    view->AttachDocument(&document);
    view->AttachToFrame(frame.get());
    view->OnInitialUpdate();
    viewer = new ViewerFrame(frame.get(), view->GetViewerContainer());
    frame->SetViewerFace(viewer);
    viewer->SetRefreshThumbnail([this](int kind, int number) { view->RefreshThumbnail(kind, number); });
    view->AttachViewerToFrame();
    view->SetViewerOpener([this](int entryIndex, int page) {
      view->SwitchToViewerMode(entryIndex, page);
      return view->viewerShown();
    });
    bool restored = false;
    QObject::connect(frame.get(), &CMainFrame::restoredAfterStart, [&restored] { restored = true; });
    frame->resize(1100, 760);
    frame->show();
    ASSERT_TRUE(waitUntil([&] { return restored && !IsBusy(); }));
    view->BuildFolderTreeForDesktop(desktop.path() + "/");
    ASSERT_EQ(view->SelectFolderInTree(folder), 1);
    ASSERT_EQ(document.EntryList().GetCount(), 4);
  }
  void TearDown() override {
    viewer = nullptr;
    frame.reset();
    document.CloseFolderDatabase();
    platform::setFixedNowForTests(std::nullopt);
  }
  int entryOf(int kind, int number) { return document.EntryList().Find(kind, number); }
  // A Japanese page at 300 dpi shown whole, with the OCR control registered
  // and the region tool set to recognition.
  ImageView* showPageForRegionOcr() {
    EXPECT_TRUE(platform::registerComponent(
        {ocrctl::kControlClassId, ocrctl::kControlProgId, ocrctl::kControlTypeName, ZEQOCR30_PATH}));
    const QImage page = viewertest::japanesePage(2480, 3508);
    EXPECT_TRUE(viewertest::writeTiff({page}, folder + "/見積書.tif", 300, true));
    EXPECT_TRUE(view->OpenInViewer(entryOf(0, 4), 0));
    ImageView* image = viewer->container()->imageView();
    image->OnCommand(vcmd::kFitWhole);
    frame->RunCommand(vcmd::kOcrButton);
    return image;
  }

  CFD3Doc document;
  CFD3View* view = nullptr;
};

// At the size of a first start, no text of the viewer is cut: the
// registration pane's dates stand whole (on lines of their own when the row
// is too narrow), and a title longer than its box ends in "…" and shows
// whole as the box's tip.
TEST_F(ViewerInWindowTest, AtTheFirstStartSizeNoTextIsCutOff) {
  frame->resize(1024, 720);  // a first start's placement
  ASSERT_TRUE(view->OpenInViewer(entryOf(1, 1), 1));
  const std::string longPage = "株式会社ベルノア御中二〇二六年十二月分請求書明細";
  const std::string longStack = "株式会社ベルノア御中二〇二六年十二月分請求書一式（控）";
  std::vector<std::string> answers = {longPage, longStack};
  viewer->SetTitleAsker([&](const std::string&, const QString&) -> std::optional<std::string> {
    const std::string next = answers.front();
    answers.erase(answers.begin());
    return next;
  });
  frame->RunCommand(vcmd::kRenamePage);
  frame->RunCommand(vcmd::kRenameDocument);
  ASSERT_TRUE(boxes.shown().empty()) << boxes.texts().front();
  QCoreApplication::processEvents();
  QDir().mkpath(BRINDEL_SCREENSHOT_DIR);
  EXPECT_TRUE(frame->grab().save(QStringLiteral(BRINDEL_SCREENSHOT_DIR "/viewer_first_start_size.png")));

  InfoPane* info = viewer->container()->infoPane();
  ASSERT_TRUE(info->isVisible());
  QStringList shown;
  for (const QLabel* label : info->findChildren<QLabel*>()) {
    if (!label->isVisible() || label->text().isEmpty()) continue;
    shown << label->text();
    for (const QString& line : label->text().split(QLatin1Char('\n')))
      EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->width()) << line.toStdString();
  }
  const QString dates = shown.join(QLatin1Char(' '));
  EXPECT_TRUE(dates.contains(QStringLiteral("更新日: "))) << dates.toStdString();
  EXPECT_TRUE(dates.contains(QStringLiteral("参照日: "))) << dates.toStdString();

  for (auto* combo : {static_cast<TitleComboBox*>(viewer->pageCombo()), static_cast<TitleComboBox*>(viewer->documentCombo())}) {
    ASSERT_TRUE(combo->isVisible());
    const QString whole = combo->currentText();
    EXPECT_EQ(combo->toolTip(), whole);
    const QString part = combo->shownText();
    ASSERT_NE(part, whole) << "the test needs a title longer than its box";
    ASSERT_TRUE(part.endsWith(QChar(0x2026))) << part.toStdString();
    EXPECT_TRUE(whole.startsWith(part.chopped(1)));
    EXPECT_GE(part.size(), 6) << "the box shows a useful part of the title";
  }
  EXPECT_EQ(viewer->pageCombo()->currentText(), QString::fromStdString(longPage) + QStringLiteral(".tif"));
}

// A rename in the viewer reaches the browser through the document: back on
// the board, the renamed page's and stack's entries carry their new titles
// without the folder being read again.
TEST_F(ViewerInWindowTest, ARenameInTheViewerIsWhatTheBoardShowsAfterwards) {
  ASSERT_TRUE(view->OpenInViewer(entryOf(0, 4), 0));
  std::vector<std::string> answers = {"見積書（改）"};
  viewer->SetTitleAsker([&](const std::string&, const QString&) -> std::optional<std::string> {
    if (answers.empty()) return std::nullopt;
    const std::string next = answers.front();
    answers.erase(answers.begin());
    return next;
  });
  frame->RunCommand(vcmd::kRenamePage);
  const auto& order = viewer->documents();
  viewer->OnSelChangeDocument(static_cast<int>(
      std::find(order.begin(), order.end(), std::pair<int, int>(1, 1)) - order.begin()));
  answers = {"請求書（控）"};
  frame->RunCommand(vcmd::kRenameDocument);
  ASSERT_EQ(view->SwitchToBrowserMode(false), 0);
  ASSERT_TRUE(boxes.shown().empty()) << boxes.texts().front();
  EXPECT_EQ(document.EntryList().GetAt(entryOf(0, 4))->title, "見積書（改）.tif");
  EXPECT_EQ(document.EntryList().GetAt(entryOf(0, 4))->lastModifiedDate, kToday);
  EXPECT_EQ(document.EntryList().GetAt(entryOf(1, 1))->title, "請求書（控）");
}

// Leaving a page tells the board of its entry only when the page's record
// changed: the first visit of the day moves its last-accessed date, a
// second leave of the same untouched page changes nothing, and the board
// keeps its tile instead of building it again.
TEST_F(ViewerInWindowTest, LeavingAPageTellsTheBoardOnlyOfARecordThatChanged) {
  struct EntryChangeLog : DocumentObserver {
    std::vector<int> entries;
    void EntryChanged(int index, DocumentChanges) override { entries.push_back(index); }
  } log;
  const auto stored = [this](int itemNo) {
    ItemInfo info;
    document.Database().GetItemInfo(itemNo, info);
    return info;
  };
  ASSERT_TRUE(view->OpenInViewer(entryOf(0, 4), 0));
  ASSERT_NE(stored(4).LastAccessedDate, kToday);
  document.AddObserver(&log);
  using Entries = std::vector<int>;
  // The document before is the stack (the board's order).
  viewer->OnPreviousDocument();
  EXPECT_EQ(log.entries, Entries{entryOf(0, 4)});
  EXPECT_EQ(stored(4).LastAccessedDate, kToday);
  log.entries.clear();
  viewer->OnNextDocument();
  EXPECT_EQ(log.entries, Entries{entryOf(1, 1)});
  log.entries.clear();
  viewer->OnPreviousDocument();
  EXPECT_EQ(log.entries, Entries{});

  // A saved edit is a change again, even on a page already visited today.
  viewer->OnNextDocument();
  log.entries.clear();
  InfoPane* info = viewer->container()->infoPane();
  info->keywordEdit()->setText(QStringLiteral("控え"));
  info->keywordEdit()->setModified(true);
  boxes.script({platform::Answer::Yes});
  viewer->OnPreviousDocument();
  EXPECT_EQ(log.entries, Entries{entryOf(0, 4)});
  EXPECT_EQ(stored(4).LastModifiedDate, kToday);
  document.RemoveObserver(&log);
}

// The files a save writes beside the page: the image file replaced through
// a temporary renamed over it, the attached text written or removed. A
// failed step keeps the old file, leaves no temporary and says so; a save
// that works tells the board of the page's entry.
TEST_F(ViewerInWindowTest, SavingThePagesFilesKeepsTheOldFileWhenAStepFails) {
  struct EntryChangeLog : DocumentObserver {
    std::vector<int> entries;
    void EntryChanged(int index, DocumentChanges) override { entries.push_back(index); }
  } log;
  const std::string page = folder + "/見積書.tif";
  const std::string text = folder + "/見積書.tif.TXT";
  const auto temporaries = [&] {
    int count = 0;
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden))
      if (platform::isTemporaryName(name.toStdString())) ++count;
    return count;
  };
  const auto storedTextExt = [&] {
    ItemInfo info;
    document.Database().GetItemInfo(4, info);
    return info.TextExt;
  };
  const auto pageSize = [&] {
    CImageCtrl reread;
    return reread.LoadFile(page, 0, 1, 1) == 0 ? QSize(static_cast<int>(reread.GetImageWidth()),
                                                       static_cast<int>(reread.GetImageHeight()))
                                               : QSize();
  };
  ASSERT_TRUE(testsupport::writeFile(text, "old"));
  {
    ItemInfo info;
    ASSERT_EQ(document.Database().GetItemInfo(4, info), 0);
    info.TextExt = "TXT";
    ASSERT_EQ(document.Database().SetItemInfo(info, fieldmask::kItemTextExt), 0);
  }
  const std::string pageBefore = testsupport::readFile(page);
  ASSERT_TRUE(view->OpenInViewer(entryOf(0, 4), 0));
  ImageView* image = viewer->container()->imageView();
  AttachedTextPane* pane = viewer->container()->textPane();
  ASSERT_EQ(pane->toPlainText(), QStringLiteral("old"));

  // Each step that can fail, failed in turn through the file seam: the
  // rename over the page and the attached text's temporary; and a text
  // that Shift-JIS cannot hold. What could not be written is kept: the
  // viewer stays on the page with it.
  struct Case {
    const char* what;
    platform::FileFaults faults;
    bool turnsImage;
    const char* typed;
    const char* box;
    const char* textAfter;
    bool imageKept;  // the unsaved image is kept on the screen
    bool textKept;   // the typed text is kept on the screen
  };
  const Case cases[] = {
      {"the text's write",
       [text](const platform::FileOpCall& call) {
         return call.op == platform::FileOp::OpenForWrite && call.path == text ? ENOSPC : 0;
       },
       true, "new", "付属テキストファイルに書き込めませんでした。\n付属テキストは保存されていません。", "old", false, true},
      {"the rename over the page",
       [page](const platform::FileOpCall& call) {
         return call.op == platform::FileOp::Rename && call.to == page ? EIO : 0;
       },
       true, "new", "画像ファイルに書き込めませんでした。\n画像は保存されていません。", "new", true, false},
      {"a character without a Shift-JIS code", {}, false, "new \U0001F600",
       "付属テキストにShift-JISで保存できない文字があります。\n付属テキストは保存されていません。", "new", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int here = viewer->documentIndex();
    if (c.turnsImage) {
      ASSERT_TRUE(image->RotateBy(90));
    }
    pane->setPlainText(QString::fromUtf8(c.typed));
    pane->document()->setModified(true);
    boxes.clear();
    boxes.script({platform::Answer::Yes});
    {
      platform::ScopedFileFaults faults(c.faults);
      viewer->OnPreviousDocument();
    }
    const std::vector<std::string> shown = boxes.texts();
    EXPECT_NE(std::find(shown.begin(), shown.end(), c.box), shown.end());
    EXPECT_EQ(testsupport::readFile(text), c.textAfter);
    EXPECT_EQ(temporaries(), 0);
    EXPECT_EQ(image->imageChanged(), c.imageKept);
    const bool stays = c.imageKept || c.textKept;
    EXPECT_EQ(viewer->documentIndex() == here, stays);
    if (c.textKept) {
      EXPECT_EQ(pane->toPlainText(), QString::fromUtf8(c.typed));
      EXPECT_TRUE(pane->IsModified());
    }
    if (stays) {
      boxes.script({platform::Answer::No});  // left unsaved after all
      viewer->OnPreviousDocument();
    }
    viewer->OnNextDocument();
  }
  // The first case wrote the image and the second the text: both as saved.
  EXPECT_EQ(pageSize(), QSize(560, 400));
  EXPECT_EQ(storedTextExt(), "TXT");

  // A save that works replaces the page whole, with the mode the page had,
  // and tells the board.
  ASSERT_EQ(::chmod(page.c_str(), 0644), 0);
  ASSERT_TRUE(image->RotateBy(90));
  document.AddObserver(&log);
  boxes.clear();
  boxes.script({platform::Answer::Yes});
  viewer->OnPreviousDocument();
  EXPECT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(pageSize(), QSize(400, 560));
  EXPECT_NE(testsupport::readFile(page), pageBefore);
  struct stat replaced {};
  ASSERT_EQ(::stat(page.c_str(), &replaced), 0);
  EXPECT_EQ(replaced.st_mode & 07777, 0644u);
  EXPECT_NE(std::find(log.entries.begin(), log.entries.end(), entryOf(0, 4)), log.entries.end());

  // An emptied text removes its file; a removal that fails keeps it and the
  // record's extension.
  viewer->OnNextDocument();
  for (const bool refused : {true, false}) {
    SCOPED_TRACE(refused);
    pane->clear();
    pane->document()->setModified(true);
    log.entries.clear();
    boxes.clear();
    boxes.script({platform::Answer::Yes});
    {
      platform::ScopedFileFaults faults(refused ? platform::failFileOpsOf(platform::FileOp::Unlink, EACCES)
                                                : platform::FileFaults());
      viewer->OnPreviousDocument();
    }
    EXPECT_EQ(QFileInfo::exists(QString::fromStdString(text)), refused);
    EXPECT_EQ(storedTextExt(), refused ? "TXT" : "");
    EXPECT_EQ(boxes.texts().size(), refused ? 2u : 1u);
    if (!refused) {
      EXPECT_NE(std::find(log.entries.begin(), log.entries.end(), entryOf(0, 4)), log.entries.end());
    }
    viewer->OnNextDocument();
  }
  document.RemoveObserver(&log);
}

// An edited image that cannot be written is not lost when the page is
// left: whether the user pages on or goes back to the board, the viewer
// stays on the page with the edit, and a second try writes it.
TEST_F(ViewerInWindowTest, AnImageThatCannotBeSavedKeepsTheViewerOnItsPage) {
  const std::string page = folder + "/見積書.tif";
  const auto pageSize = [&] {
    CImageCtrl reread;
    return reread.LoadFile(page, 0, 1, 1) == 0 ? QSize(static_cast<int>(reread.GetImageWidth()),
                                                       static_cast<int>(reread.GetImageHeight()))
                                               : QSize();
  };
  const std::function<void()> leaves[] = {[&] { viewer->OnPreviousDocument(); },
                                          [&] { view->SwitchToBrowserMode(false); }};
  for (const auto& leave : leaves) {
    ASSERT_TRUE(view->OpenInViewer(entryOf(0, 4), 0));
    const int here = viewer->documentIndex();
    ImageView* image = viewer->container()->imageView();
    const QSize before = pageSize();
    ASSERT_TRUE(image->RotateBy(90));
    const QSize edited = image->imageSize();
    ASSERT_NE(edited, before);
    boxes.clear();
    boxes.script({platform::Answer::Yes});
    {
      platform::ScopedFileFaults faults([page](const platform::FileOpCall& call) {
        return call.op == platform::FileOp::Rename && call.to == page ? EIO : 0;
      });
      leave();
    }
    EXPECT_EQ(boxes.texts().back(), "画像ファイルに書き込めませんでした。\n画像は保存されていません。");
    EXPECT_TRUE(view->viewerShown());
    EXPECT_EQ(viewer->documentIndex(), here);
    EXPECT_TRUE(image->imageChanged());
    EXPECT_EQ(image->imageSize(), edited);
    EXPECT_EQ(pageSize(), before);

    boxes.script({platform::Answer::Yes});
    leave();
    EXPECT_EQ(pageSize(), edited);
    EXPECT_FALSE(image->imageChanged());
    if (view->viewerShown()) {
      EXPECT_NE(viewer->documentIndex(), here);
      ASSERT_EQ(view->SwitchToBrowserMode(false), 0);
    }
  }
}

// What the catalogue refuses to store is not dropped when the page is left
// either: the registration pane's texts, the annotations and the page's row
// (here a new attached text's extension). The refusal is told, the viewer
// stays on the page with the edit, and a second try stores it.
TEST_F(ViewerInWindowTest, WhatTheCatalogueRefusesKeepsTheViewerOnThePage) {
  const auto creator = [&] {
    std::string text;
    document.Database().GetAttribute(4, text, "Creator");
    return text;
  };
  const auto annotations = [&] { return PageEdits(document).PageAnnotations(4).size(); };
  const auto textExt = [&] {
    ItemInfo info;
    document.Database().GetItemInfo(4, info);
    return info.TextExt;
  };
  struct Case {
    const char* what;
    const char* refusal;  // the trigger's table and event
    std::function<void()> edit;
    std::function<bool()> stored;
    const char* box;  // nullptr: the catalogue's own words
  };
  const Case cases[] = {
      {"the creator", "BEFORE INSERT ON CreatorMST",
       [&] {
         viewer->container()->infoPane()->creatorEdit()->setText(QStringLiteral("営業部"));
         viewer->container()->infoPane()->creatorEdit()->setModified(true);
       },
       [&] { return creator() == "営業部"; }, nullptr},
      {"an annotation", "BEFORE INSERT ON AnnBoxMST",
       [&] { viewer->container()->imageView()->AddAnnotation(viewertest::annBox(1, QRect(40, 40, 120, 80))); },
       [&] { return annotations() == 1; }, "注釈を保存できませんでした。"},
      {"the row", "BEFORE UPDATE ON ItemMST",
       [&] {
         AttachedTextPane* text = viewer->container()->textPane();
         text->setPlainText(QStringLiteral("控え"));
         text->document()->setModified(true);
       },
       [&] { return textExt() == "TXT"; }, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(view->OpenInViewer(entryOf(0, 4), 0));
    const int here = viewer->documentIndex();
    c.edit();
    CatalogueEngine(document.Database()).executeScript(std::string("CREATE TRIGGER refuse ") + c.refusal +
                                               " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    boxes.clear();
    boxes.script({platform::Answer::Yes});
    viewer->OnNextDocument();
    ASSERT_EQ(boxes.shown().size(), 2u) << ::testing::PrintToString(boxes.texts());
    EXPECT_EQ(boxes.shown()[1].icon, platform::Icon::Warning);
    if (c.box) {
      EXPECT_EQ(boxes.shown()[1].text, c.box);
    }
    EXPECT_FALSE(c.stored());
    EXPECT_EQ(viewer->documentIndex(), here);

    // Asked again on the next leave, and stored once the catalogue takes it.
    CatalogueEngine(document.Database()).executeScript("DROP TRIGGER refuse;");
    boxes.clear();
    boxes.script({platform::Answer::Yes});
    viewer->OnNextDocument();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"文書が変更されています。\n保存しますか？"});
    EXPECT_TRUE(c.stored());
    EXPECT_NE(viewer->documentIndex(), here);
    ASSERT_EQ(view->SwitchToBrowserMode(false), 0);
  }
}

TEST_F(ViewerInWindowTest, SwitchingFacesHidesAndRestoresBarsMenusAndScrolling) {
  EXPECT_FALSE(view->OpenInViewer(-1, 0));
  QToolBar* main = frame->GetMainToolBar();
  frame->GetDesktopBar()->hide();
  ASSERT_TRUE(main->isVisible());
  QAbstractScrollArea* board = view->GetThumbnailPane();
  ASSERT_GT(board->verticalScrollBar()->maximum(), 40);
  board->verticalScrollBar()->setValue(40);
  const int scrolled = board->verticalScrollBar()->value();

  ASSERT_TRUE(view->OpenInViewer(entryOf(0, 4), 0));
  EXPECT_TRUE(view->viewerShown());
  EXPECT_TRUE(view->GetViewerContainer()->isVisible());
  EXPECT_FALSE(main->isVisible());
  EXPECT_TRUE(frame->ViewerMenusShown());
  EXPECT_TRUE(frame->GetViewerToolBar()->isVisible());
  EXPECT_EQ(viewer->currentItem().ItemNo, 4);
  EXPECT_TRUE(viewer->container()->imageView()->hasImage());

  frame->RunCommand(cmd::kViewerBack);
  EXPECT_FALSE(view->viewerShown());
  EXPECT_FALSE(view->GetViewerContainer()->isVisible());
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(frame->GetDesktopBar()->isVisible());  // hidden before, hidden after
  EXPECT_FALSE(frame->GetViewerToolBar()->isVisible());
  EXPECT_FALSE(frame->ViewerMenusShown());
  EXPECT_EQ(board->verticalScrollBar()->value(), scrolled);
  EXPECT_EQ(frame->StatusPaneText(2403), QStringLiteral("4 個の文書"));
  ItemInfo info;
  document.Database().GetItemInfo(4, info);
  EXPECT_EQ(info.LastAccessedDate, kToday);
}

// Back from the viewer the window shows the board's tiles again, not the
// viewer's last page, and a click on the board draws it anew.
TEST_F(ViewerInWindowTest, TheBoardIsDrawnAgainAfterTheViewer) {
  ThumbnailPaneWnd* board = view->GetThumbnailPane();
  const auto windowShot = [&] {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    // What the window holds on screen, not a fresh rendering of its widgets.
    return frame->windowHandle()->screen()->grabWindow(frame->winId()).toImage();
  };
  // The outer frame line of every tile's picture in view, as the window shows it.
  const auto framesShown = [&](const QImage& shot) {
    int shown = 0, seen = 0;
    const board::Point s = board->scrollPosition();
    for (int i = 0; i < board->tileCount(); ++i) {
      const QRect picture = board->Tile(i)->PictureRect().translated(-s.x, -s.y);
      const QPoint edge(picture.left(), picture.center().y());
      if (!board->viewport()->rect().contains(edge)) continue;
      ++seen;
      const QColor pixel = shot.pixelColor(board->viewport()->mapTo(frame.get(), edge) * shot.devicePixelRatio());
      if (pixel == ThumbnailItemWnd::kNormalOuter || pixel == ThumbnailItemWnd::kSelectedFrame) ++shown;
    }
    return std::make_pair(shown, seen);
  };
  // The folder's tiles lie low on the board.
  board->verticalScrollBar()->setValue(board->verticalScrollBar()->maximum());
  const auto before = framesShown(windowShot());
  ASSERT_GT(before.second, 0);
  ASSERT_EQ(before.first, before.second);

  ASSERT_TRUE(view->OpenInViewer(entryOf(0, 4), 0));
  viewer->container()->imageView()->OnCommand(vcmd::kFitWhole);
  windowShot();
  frame->RunCommand(cmd::kViewerBack);
  ASSERT_FALSE(view->viewerShown());
  EXPECT_TRUE(board->viewport()->updatesEnabled());
  const QImage back = windowShot();
  QDir().mkpath(BRINDEL_SCREENSHOT_DIR);
  EXPECT_TRUE(back.save(QStringLiteral(BRINDEL_SCREENSHOT_DIR "/board_after_viewer.png")));
  const auto after = framesShown(back);
  EXPECT_EQ(after.first, after.second) << "tiles drawn";

  // A click on the free board deselects and repaints.
  QTest::mouseClick(board->viewport(), Qt::LeftButton, {}, QPoint(board->viewport()->width() - 3, 3));
  const auto clicked = framesShown(windowShot());
  EXPECT_EQ(clicked.first, clicked.second);
}

TEST_F(ViewerInWindowTest, TheListHandsOnItsSortAndGetsItsScrollPositionBack) {
  frame->RunCommand(cmd::kViewList);
  CListPane* list = view->GetListPane();
  ASSERT_EQ(view->paneMode(), CFD3View::kListMode);
  list->Fill(3, 0);  // official date, ascending
  list->Fill(3, 0);  // descending
  list->setColumnWidth(0, 2000);  // wide enough to scroll sideways
  QCoreApplication::processEvents();
  ASSERT_GT(list->horizontalScrollBar()->maximum(), 30);
  list->horizontalScrollBar()->setValue(30);
  ASSERT_TRUE(view->OpenInViewer(entryOf(0, 4), 0));
  using Order = std::vector<std::pair<int, int>>;
  EXPECT_EQ(viewer->documents(), (Order{{1, 1}, {0, 4}, {0, 5}, {0, 6}}));
  EXPECT_EQ(viewer->documentIndex(), 1);
  list->horizontalScrollBar()->setValue(0);
  frame->RunCommand(cmd::kViewerBack);
  EXPECT_FALSE(view->viewerShown());
  EXPECT_EQ(list->horizontalScrollBar()->value(), 30);
}

TEST_F(ViewerInWindowTest, ClosingTheWindowAndEndingTheSessionAskTheViewer) {
  ASSERT_TRUE(view->OpenInViewer(entryOf(0, 5), 0));
  viewer->container()->infoPane()->keywordEdit()->setText(QStringLiteral("案内"));
  viewer->container()->infoPane()->keywordEdit()->setModified(true);
  boxes.script({platform::Answer::Cancel});
  EXPECT_FALSE(frame->close());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(view->viewerShown());
  boxes.script({platform::Answer::Cancel});
  EXPECT_FALSE(frame->QueryEndSession());
  EXPECT_TRUE(view->viewerShown());
  boxes.script({platform::Answer::Yes});
  EXPECT_TRUE(frame->QueryEndSession());
  EXPECT_FALSE(view->viewerShown());
  // The session's end closed the folder; its catalogue holds the keyword.
  FolderDatabase reopened;
  ASSERT_EQ(reopened.OpenFolder(folder, true), 0);
  std::string keyword;
  reopened.GetAttribute(5, keyword, "Keyword");
  EXPECT_EQ(keyword, "案内");
}

TEST_F(ViewerInWindowTest, ScreenshotOfAJapanesePageWithItsRegistrationAndText) {
  const QImage page = viewertest::japanesePage(2480 / 3, 3508 / 3);
  ASSERT_TRUE(viewertest::writeTiff({page}, folder + "/見積書.tif", 100, true));
  ASSERT_TRUE(testsupport::writeFile(folder + "/見積書.tif.TXT",
                                     *platform::toCp932("御請求書\r\n株式会社ヴェルノール 御中\r\n"
                                                        "件名：文書管理システム導入費用\r\n合計金額 154,000円")));
  {
    ItemInfo info;
    document.Database().GetItemInfo(4, info);
    info.TextExt = "TXT";
    info.OfficialDate = 20261205;
    document.Database().SetItemInfo(info, 0x20 | 0x80);
    document.Database().SetCreator(4, "経理部 山田");
    document.Database().SetKeyword(4, "請求書 / 2026年12月");
    document.Database().SetComment(4, "１２月分の導入費用。\n支払期限は１月末。");
  }
  ASSERT_TRUE(view->OpenInViewer(entryOf(0, 4), 0));
  viewer->container()->imageView()->OnCommand(vcmd::kFitWhole);
  QCoreApplication::processEvents();
  const QImage shot = frame->grab().toImage();
  QDir().mkpath(BRINDEL_SCREENSHOT_DIR);
  EXPECT_TRUE(shot.save(QStringLiteral(BRINDEL_SCREENSHOT_DIR "/viewer.png")));
  EXPECT_EQ(viewer->container()->textPane()->toPlainText().left(4), QStringLiteral("御請求書"));
  EXPECT_EQ(viewer->container()->infoPane()->creatorEdit()->text(), QStringLiteral("経理部 山田"));
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
}

// A region of the page read by the OCR control: its text goes to the
// attached text pane beside the page (or to the comment when so chosen).
TEST_F(ViewerInWindowTest, ARegionsRecognisedTextGoesBesideItsPage) {
  ImageView* image = showPageForRegionOcr();
  EXPECT_EQ(image->tool(), ImageView::kToolOcr);
  EXPECT_TRUE(frame->Action(vcmd::kOcr)->isChecked());
  int dialogs = 0;
  image->SetOcrDialogRunner([&](QDialog& dialog) {
    ++dialogs;
    EXPECT_EQ(dialog.objectName(), QStringLiteral("dlg10470"));
    dialog.accept();
    return dialog.result();
  });
  // The lines below the heading: the addressee, the request and the subject.
  const int unit = 2480 / 40;
  ASSERT_TRUE(image->RegionToolCommand(ImageView::kToolOcr, QRect(unit * 2, unit * 6, 2480 - unit * 4, unit * 6)));
  EXPECT_EQ(dialogs, 1);
  const QString text = viewer->container()->textPane()->toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral("文書管理システム"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("請求"))) << text.toStdString();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(platform::workFolder(platform::workfolder::kTmp) + "/OCR.BMP")));
  QCoreApplication::processEvents();
  QDir().mkpath(BRINDEL_SCREENSHOT_DIR);
  EXPECT_TRUE(frame->grab().toImage().save(QStringLiteral(BRINDEL_SCREENSHOT_DIR "/viewer_ocr.png")));
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
}

// A long read of a region can be stopped from the stop window the control
// shows over the settings dialog: meanwhile the dialog's own buttons wait,
// and a stopped read stores nothing and tells of no error.
TEST_F(ViewerInWindowTest, ARegionsReadCanBeStoppedAndStoresNothing) {
  ImageView* image = showPageForRegionOcr();
  const auto shownWindow = [](const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == name && w->isVisible()) return w;
    return static_cast<QWidget*>(nullptr);
  };
  // The dialog runs as the viewer runs it; its 実行 is pressed once it shows.
  QTimer press;
  QObject::connect(&press, &QTimer::timeout, [&] {
    if (QWidget* dialog = shownWindow(QStringLiteral("dlg10470"))) {
      press.stop();
      dialog->findChild<QPushButton*>(QStringLiteral("ctl1"))->click();
    }
  });
  struct AtStop {
    bool seen = false;
    bool stopEnabled = false;
    bool runEnabled = true;
  } atStop;
  QTimer during;  // fires between the lines the control reads
  QObject::connect(&during, &QTimer::timeout, [&] {
    QWidget* stopWindow = shownWindow(QStringLiteral("stopMojiBox"));
    QWidget* dialog = shownWindow(QStringLiteral("dlg10470"));
    if (atStop.seen || !stopWindow || !dialog) return;
    atStop.seen = true;
    auto* stop = stopWindow->findChild<QPushButton*>(QStringLiteral("IDOK"));
    atStop.stopEnabled = stop->isEnabled();
    atStop.runEnabled = dialog->findChild<QPushButton*>(QStringLiteral("ctl1"))->isEnabled();
    stop->click();
  });
  press.start(0);
  during.start(0);
  const int unit = 2480 / 40;
  EXPECT_FALSE(image->RegionToolCommand(ImageView::kToolOcr, QRect(unit * 2, unit * 6, 2480 - unit * 4, unit * 20)));
  during.stop();
  ASSERT_TRUE(atStop.seen);
  EXPECT_TRUE(atStop.stopEnabled);
  EXPECT_FALSE(atStop.runEnabled) << "the dialog's own buttons wait for the read";
  AttachedTextPane* text = viewer->container()->textPane();
  EXPECT_TRUE(text->toPlainText().isEmpty());
  EXPECT_FALSE(text->IsModified());
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
}

// The file menu's mail sends the shown page with its attached text; the
// launch confirmation's button opens a page the viewer cannot show in its
// own folder.
TEST_F(ViewerFrameTest, MailAndTheLaunchButtonStartTheShownPagesFile) {
  RecordedProgramStarts starts;
  const std::string mailer = desktop.path() + "/bin/mailer";
  QDir().mkpath(QString::fromStdString(desktop.path() + "/bin"));
  ASSERT_TRUE(testsupport::writeFile(mailer, "#!/bin/sh\nexit 0\n"));
  QFile::setPermissions(QString::fromStdString(mailer), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  OpenAppProfile()->setValue(BrowserKey(QStringLiteral("MailCommand")), QString::fromStdString(mailer));
  ItemInfo item;
  ASSERT_EQ(db.GetItemInfo(4, item), 0);
  item.TextExt = "TXT";
  ASSERT_EQ(db.SetItemInfo(item, fieldmask::kItemTextExt), 0);
  ASSERT_TRUE(testsupport::writeFile(folder + "/見積書.tif.TXT", "text"));
  viewer->OpenViewer(request(0, 4));
  QAction* mail = frame->Action(vcmd::kMail);
  ASSERT_NE(mail, nullptr);
  EXPECT_TRUE(mail->isEnabled());
  mail->trigger();
  ASSERT_EQ(starts.starts().size(), 1u);
  EXPECT_EQ(starts.starts()[0].program, QString::fromStdString(mailer));
  EXPECT_EQ(starts.starts()[0].arguments,
            (QStringList{"--attach", QString::fromStdString(folder + "/見積書.tif"), "--attach",
                         QString::fromStdString(folder + "/見積書.tif.TXT")}));
  // The page's file gone: told, nothing sent.
  ASSERT_TRUE(QFile::remove(QString::fromStdString(folder + "/見積書.tif")));
  mail->trigger();
  EXPECT_EQ(starts.starts().size(), 1u);
  ASSERT_FALSE(boxes.texts().empty());
  EXPECT_EQ(boxes.texts().back(), "ファイルが存在していません。");

  starts.clear();
  viewer->OpenViewer(request(0, 6));
  ASSERT_TRUE(frame->ConfirmLaunchDialog()->isVisible());
  auto* launch = frame->ConfirmLaunchDialog()->findChild<QPushButton*>(QStringLiteral("launchButton"));
  ASSERT_NE(launch, nullptr);
  QTest::mouseClick(launch, Qt::LeftButton);
  ASSERT_EQ(starts.starts().size(), 1u);
  EXPECT_EQ(starts.starts()[0].arguments, QStringList{QString::fromStdString(folder + "/議事録.docx")});
  EXPECT_EQ(starts.starts()[0].workingFolder, QString::fromStdString(folder));

  // Failures are told in the confirmation's own words and caption; without
  // the desktop's launcher no file has an application, and the box says
  // which launcher is missing.
  const auto launchFails = [&](const char* why) -> std::string {
    SCOPED_TRACE(why);
    boxes.clear();
    viewer->OpenViewer(request(0, 6));
    QTest::mouseClick(launch, Qt::LeftButton);
    EXPECT_FALSE(frame->ConfirmLaunchDialog()->isVisible());
    EXPECT_EQ(boxes.shown().size(), 1u);
    if (boxes.shown().empty()) return {};
    EXPECT_EQ(boxes.shown()[0].caption, "外部プログラム起動確認ダイアログ");
    return boxes.shown()[0].text;
  };
  starts.succeed = false;
  const LauncherLookupHook lookup = SetLauncherLookupHook([](const QString&) { return true; });
  EXPECT_EQ(launchFails("the start refused"), "原因不明のエラーです。");
  SetLauncherLookupHook([](const QString& program) { return program != "xdg-open"; });
  EXPECT_EQ(launchFails("no launcher"), "割り当てられているアプリケーションがありません。\n「xdg-open」が見つかりません。\n"
                                        "xdg-utils をインストールしてください。");
  SetLauncherLookupHook(lookup);
  starts.succeed = true;
  starts.clear();
  ASSERT_TRUE(QFile::remove(QString::fromStdString(folder + "/議事録.docx")));
  EXPECT_EQ(launchFails("the file gone"), "原因不明のエラーです。");
  EXPECT_TRUE(starts.starts().empty());
}

}  // namespace

// Every key of every accelerator table, pressed where its table holds,
// reaches its own command and nothing else: the browser's keys on the
// tree, the board and the list, the title editor's while an editor is
// open, the viewer's while a page is shown.
TEST_F(ViewerInWindowTest, EveryKeyOfTheAcceleratorTablesReachesItsCommand) {
  std::vector<int> fired;
  for (const AcceleratorRow& row : AcceleratorRows())
    frame->SetCommandHandler(row.command, [&fired, id = row.command] { fired.push_back(id); });
  frame->activateWindow();
  ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == frame.get(); }));
  const auto pressAll = [&](CFD3Doc::AcceleratorTable table, QWidget* target, const char* where) {
    ASSERT_EQ(frame->accelerators(), table) << where;
    int rows = 0;
    for (const AcceleratorRow& row : AcceleratorRows()) {
      if (row.table != table) continue;
      ++rows;
      fired.clear();
      // The binding is tested here, not when each command may run.
      frame->Action(row.command)->setEnabled(true);
      QTest::keyClick(target, row.key.key(), row.key.keyboardModifiers());
      EXPECT_EQ(fired, std::vector<int>{row.command})
          << where << ": " << QKeySequence(row.key).toString().toStdString();
    }
    EXPECT_GT(rows, 0) << where;
  };

  view->GetFolderTree()->setFocus();
  pressAll(CFD3Doc::AcceleratorTable::Browser, view->GetFolderTree(), "tree");
  view->GetThumbnailPane()->setFocus();
  pressAll(CFD3Doc::AcceleratorTable::Browser, view->GetThumbnailPane(), "board");
  frame->RunCommand(cmd::kViewList);
  ASSERT_TRUE(view->GetListPane()->isVisible());
  view->GetListPane()->setFocus();
  pressAll(CFD3Doc::AcceleratorTable::Browser, view->GetListPane(), "list");

  QLineEdit editor(view);
  editor.show();
  editor.setFocus();
  document.SetTitleEditing(true);
  pressAll(CFD3Doc::AcceleratorTable::TitleEditing, &editor, "title editor");
  document.SetTitleEditing(false);
  editor.hide();

  frame->RunCommand(cmd::kViewThumbnail);
  ASSERT_TRUE(view->OpenInViewer(entryOf(1, 1), 2));
  ImageView* image = viewer->container()->imageView();
  image->setFocus();
  pressAll(CFD3Doc::AcceleratorTable::Viewer, image, "viewer");
  // The browser's keys that the viewer has none of stay quiet there.
  fired.clear();
  QTest::keyClick(image, Qt::Key_N, Qt::ControlModifier);
  QTest::keyClick(image, Qt::Key_F5);
  EXPECT_TRUE(fired.empty());
}

// The status bar's image information follows the image: a rotation on the
// board, a trim in the viewer, a change of selection, an empty selection in
// the list, and a turn in the viewer left unsaved.
TEST_F(ViewerInWindowTest, TheStatusBarsImageInformationFollowsTheImage) {
  const auto size = [&] { return frame->StatusPaneText(pane::kPane2400); };
  ThumbnailPaneWnd* board = view->GetThumbnailPane();
  board->SelectOnly(entryOf(0, 4));
  EXPECT_EQ(size(), QStringLiteral("400 x 560"));
  frame->RunCommand(cmd::kRotateRight);
  EXPECT_EQ(size(), QStringLiteral("560 x 400"));
  board->SelectOnly(entryOf(0, 6));  // not an image
  EXPECT_EQ(size(), QString());
  board->SelectOnly(entryOf(0, 5));
  EXPECT_EQ(size(), QStringLiteral("400 x 560"));

  frame->RunCommand(cmd::kViewList);
  CListPane* list = view->GetListPane();
  list->SelectOnlyRow(entryOf(0, 4));
  EXPECT_EQ(size(), QStringLiteral("560 x 400"));
  list->clearSelection();
  EXPECT_EQ(size(), QString());
  for (int pane : {pane::kPane2401, pane::kPane2402}) EXPECT_EQ(frame->StatusPaneText(pane), QString());

  frame->RunCommand(cmd::kViewThumbnail);
  ASSERT_EQ(board->SelectedCount(), 0);
  ASSERT_TRUE(view->OpenInViewer(entryOf(0, 5), 0));
  EXPECT_EQ(size(), QStringLiteral("400 x 560"));
  ImageView* image = viewer->container()->imageView();
  ASSERT_TRUE(image->Trim(QRect(10, 20, 200, 150)));
  EXPECT_EQ(size(), QStringLiteral("200 x 150"));
  ASSERT_TRUE(image->Undo());
  EXPECT_EQ(size(), QStringLiteral("400 x 560"));

  // A turn given up with "いいえ" leaves with the viewer: back on the board
  // the status bar shows the selected tile's image as stored, and no image
  // with no tile selected.
  for (const bool selected : {false, true}) {
    SCOPED_TRACE(selected);
    if (selected) {
      board->SelectOnly(entryOf(0, 5));
      ASSERT_TRUE(view->OpenInViewer(entryOf(0, 5), 0));
    }
    ASSERT_TRUE(image->RotateBy(90));
    EXPECT_EQ(size(), QStringLiteral("560 x 400"));
    boxes.clear();
    boxes.script({platform::Answer::No});
    ASSERT_EQ(view->SwitchToBrowserMode(false), 0);
    ASSERT_EQ(boxes.texts(), std::vector<std::string>{"文書が変更されています。\n保存しますか？"});
    EXPECT_EQ(size(), selected ? QStringLiteral("400 x 560") : QString());
  }
}
