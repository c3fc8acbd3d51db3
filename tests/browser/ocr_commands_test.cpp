// The OCR commands of the browser: the board's tile menu and the frame's
// command, the list's menu, and the launch of an application that wants the
// images as text; the real OCR control reads rendered pages.

#include "bench/page_pix.h"
#include "browser/board_export.h"
#include "browser/board_menus.h"
#include "browser/list_pane.h"
#include "browser/search_dlg.h"
#include "catalogue/catalogue_engine.h"
#include "catalogue/sqlite_database.h"
#include "document/app_profile.h"
#include "document/launch_program.h"
#include "ocrctl/control_identity.h"
#include "platform/clock.h"
#include "platform/component_registry.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/program_folder.h"
#include "platform/sjis_codec.h"
#include "platform/timer_source.h"
#include "dialogs/command_ids.h"
#include "shell/main_frame.h"
#include "dialogs/export_dlg.h"
#include "dialogs/centered_text_label.h"
#include "dialogs/ocr_dialogs.h"
#include "document/image_engine.h"
#include "document/image_engine_startup.h"
#include "tests/browser/view_fixture.h"
#include "tests/support/page_renderer.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <leptonica/allheaders.h>

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The entries whose cell the document announced as changed.
struct CellChanges : DocumentObserver {
  void EntryChanged(int index, DocumentChanges changes) override {
    if (changes.testFlag(DocumentChange::Cell)) entries.push_back(index);
  }
  std::vector<int> entries;
};

QAction* menuAction(QMenu& menu, int id) {
  for (QAction* a : menu.actions())
    if (a->data().toInt() == id) return a;
  return nullptr;
}

class OcrCommands : public BrowserViewFixture {
 protected:
  void SetUp() override {
    BrowserViewFixture::SetUp();
    ASSERT_TRUE(platform::registerComponent(
        {ocrctl::kControlClassId, ocrctl::kControlProgId, ocrctl::kControlTypeName, ZEQOCR30_PATH}));
    {
      cataloguetest::CatalogueRows rows(folder);
      rows.addItem({.itemNo = 1, .title = "a", .ext = "bmp"});
      rows.addItem({.itemNo = 2, .title = "b", .ext = "bmp"});
      rows.addItem({.itemNo = 3, .title = "memo", .ext = "doc"});
      for (int i = 1; i <= extraImages(); ++i)
        rows.addItem({.itemNo = 10 + i, .title = "a" + std::to_string(i), .ext = "bmp"});
    }
    for (const char* name : {"a.bmp", "b.bmp"}) {
      testpages::PageBuilder builder(900, 200, 300);
      builder.addText({100, 60}, QStringLiteral("日本語の文書を読み取ります。"), 12, 14, 1);
      Pix* pix = PixOfPage(builder.render());
      ASSERT_EQ(pixWrite((folder + "/" + name).c_str(), pix, IFF_BMP), 0);
      pixDestroy(&pix);
    }
    touch("memo.doc");
    showInFrame();
    v = framed;
    ItemInfo memo;
    ASSERT_EQ(document.Database().GetItemInfo(3, memo), 0);
    memo.ImageLevel = 0;
    ASSERT_EQ(document.Database().SetItemInfo(memo, fieldmask::kItemImageLevel), 0);
  }
  int entry(const std::string& title) {
    for (int i = 0; i < document.EntryList().GetCount(); ++i)
      if (document.EntryList().GetAt(i)->title == title) return i;
    return -1;
  }
  // Runs the frame's command with the progress dialog's timer moved on and
  // the interactive OCR dialog answered by pressing `buttons` in turn.
  // `meanwhile` runs once the dialog shows, before its buttons are pressed.
  void runOcr(std::function<void()> command, QStringList buttons = {}, std::function<void()> meanwhile = {}) {
    QTimer pusher;
    QObject::connect(&pusher, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        if (w->objectName() == QStringLiteral("dlg10210")) timers.advance(500);
        if (w->objectName() == QStringLiteral("dlg10200")) {
          pusher.stop();  // the recognition lets events through
          if (meanwhile) meanwhile();
          for (const QString& id : buttons) w->findChild<QPushButton*>(id)->click();
          return;
        }
      }
    });
    pusher.start(0);
    command();
  }
  ItemInfo item(int n) {
    ItemInfo info;
    EXPECT_EQ(document.Database().GetItemInfo(n, info), 0);
    return info;
  }

  // Image rows a1, a2, ... beside a and b, without files.
  virtual int extraImages() const { return 0; }
  // Whether the interactive OCR dialog came up during command.
  bool dialogCameDuring(std::function<void()> command) {
    bool shown = false;
    runOcr(std::move(command), {QStringLiteral("cancel")}, [&] { shown = true; });
    return shown;
  }

  platform::ManualTimerSource timers;
  CFD3View* v = nullptr;
};

}  // namespace

TEST_F(OcrCommands, TheBoardsOcrReadsTheSelectedImagesOnly) {
  ThumbnailPaneWnd* b = v->GetThumbnailPane();
  b->SelectOnly(entry("memo.doc"));
  v->UpdateCommandStates();
  EXPECT_FALSE(frame->Action(cmd::kOcr)->isEnabled()) << "no image selected";
  b->Tile(entry("a.bmp"))->SetSelected(true);
  v->UpdateCommandStates();
  EXPECT_TRUE(frame->Action(cmd::kOcr)->isEnabled());
  auto menu = b->BuildTileMenu(entry("a.bmp"));
  ASSERT_TRUE(menu);
  ASSERT_NE(menuAction(*menu, tilecmd::kOcr), nullptr);
  EXPECT_TRUE(menuAction(*menu, tilecmd::kOcr)->isEnabled());

  // The interactive OCR dialog: Cancel leaves the documents as they were.
  runOcr([&] { frame->RunCommand(cmd::kOcr); }, {QStringLiteral("ctl10203"), QStringLiteral("cancel")});
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
  EXPECT_FALSE(exists("a.bmp.TXT"));
  EXPECT_EQ(item(1).TextExt, "");

  CellChanges heard;
  document.AddObserver(&heard);
  runOcr([&] { frame->RunCommand(cmd::kOcr); }, {QStringLiteral("ctl10203"), QStringLiteral("ctl10202")});
  document.RemoveObserver(&heard);
  // The panes show the text from the document's announcement of the one
  // document that got it.
  EXPECT_EQ(heard.entries, std::vector<int>{entry("a.bmp")});
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
  EXPECT_TRUE(exists("a.bmp.TXT"));
  EXPECT_FALSE(exists("b.bmp.TXT"));
  EXPECT_FALSE(exists("memo.doc.TXT"));
  EXPECT_NE(platform::fromCp932(readAll(folder + "/a.bmp.TXT")).find("文書"), std::string::npos);
  EXPECT_EQ(item(1).TextExt, "TXT");
  EXPECT_EQ(item(2).TextExt, "");
}

TEST_F(OcrCommands, TheListsMenuOffersOcrAndALaunchWantingTextReadsFirst) {
  frame->RunCommand(cmd::kViewList);
  CListPane* list = v->GetListPane();
  ASSERT_NE(list, nullptr);
  list->SelectOnlyRow(list->RowOfEntry(entry("b.bmp")));
  v->UpdateCommandStates();
  auto menu = std::unique_ptr<QMenu>(list->BuildContextMenu(list->RowOfEntry(entry("b.bmp")), nullptr));
  ASSERT_NE(menuAction(*menu, cmd::kOcr), nullptr);
  EXPECT_TRUE(menuAction(*menu, cmd::kOcr)->isEnabled());

  // An application whose kind asks for text: b has none, so it is read first
  // and its text goes to the application.
  RecordedProgramStarts starts;
  frame->SetRegisteredApplications({{"テキスト", QStringLiteral("/bin/true"), 2}});
  runOcr([&] { frame->RunCommand(cmd::kFirstApplicationMenuEntry); });
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
  ASSERT_EQ(starts.starts().size(), 1u);
  EXPECT_EQ(starts.starts().front().arguments, QStringList{QString::fromStdString(folder + "/b.bmp.TXT")});
  EXPECT_TRUE(exists("b.bmp.TXT"));
  EXPECT_EQ(item(2).TextExt, "TXT");
}

// Converting fifty images for the OCR held the window for seconds, the
// question just answered still drawn over it: the images are prepared off
// the window's thread, each with an engine of the preparation's own, while
// the window shows the preparation's progress.
TEST_F(OcrCommands, TheImagesArePreparedOffTheWindowsThreadUnderTheirProgress) {
  bool madeOffTheWindowsThread = false;
  QStringList shownMeanwhile;
  SetImageEngineMaker([&] {
    if (QThread::currentThread() != qApp->thread()) {
      madeOffTheWindowsThread = true;
      QMetaObject::invokeMethod(
          qApp,
          [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
              if (w->isVisible() && w->windowTitle() == QStringLiteral("OCR"))
                for (const CenteredTextLabel* label : w->findChildren<CenteredTextLabel*>()) shownMeanwhile << label->text();
          },
          Qt::BlockingQueuedConnection);
    }
    return std::make_unique<ImageEngine>();
  });
  v->GetThumbnailPane()->SelectOnly(entry("a.bmp"));
  const bool shown = dialogCameDuring([&] { frame->RunCommand(cmd::kOcr); });
  SetImageEngineMaker({});
  EXPECT_TRUE(shown);
  EXPECT_TRUE(madeOffTheWindowsThread);
  EXPECT_TRUE(shownMeanwhile.contains(QStringLiteral("OCR準備中..."))) << shownMeanwhile.join('|').toStdString();
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
}

// More images than one run takes.
class OcrOverTheLimit : public OcrCommands {
 protected:
  int extraImages() const override { return 50; }
};

// The board and the list refuse a selection of more images than a run
// takes, as they always did; asking whether to read the first fifty is the
// launch's way.
TEST_F(OcrOverTheLimit, TheBoardAndTheListRefuseMoreImagesThanARunTakes) {
  for (const int mode : {cmd::kViewThumbnail, cmd::kViewList}) {
    SCOPED_TRACE(mode == cmd::kViewList ? "list" : "board");
    frame->RunCommand(mode);
    v->OnEditSelectAll();
    boxes.clear();
    EXPECT_FALSE(dialogCameDuring([&] { frame->RunCommand(cmd::kOcr); }));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{"一度には 50画像までしかOCRできません。"});
    ASSERT_FALSE(boxes.shown().empty());
    EXPECT_EQ(boxes.shown()[0].caption, "OCR");
    EXPECT_FALSE(exists("a.bmp.TXT"));
  }
}

// The sibling application of level 7 takes 100 images a run, but only the
// runs that go to it: with every run sent to the control, 50 stay the limit.
TEST_F(OcrOverTheLimit, TheControlRoadTakesFiftyWhateverSiblingIsInstalled) {
  testsupport::TempDir apps;
  ASSERT_TRUE(testsupport::writeFile(apps.file("lumora.exe"), "stand-in"));
  const std::string ini = platform::joinPath(platform::configFolder(), "Lumora.ini");
  ASSERT_TRUE(platform::writeProfileString(ini, "LUMORA", "INSTPATH", apps.path()));
  ASSERT_TRUE(platform::writeProfileString(ini, "LUMORA", "VERSION", "7.0"));
  frame->Settings().KankyoOCRProgram = 0;
  v->OnEditSelectAll();
  EXPECT_FALSE(dialogCameDuring([&] { frame->RunCommand(cmd::kOcr); }));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"一度には 50画像までしかOCRできません。"});
}

// The search dialog with a.bmp (and the extra images) found and selected
// on its hit board.
class HitOcrCommands : public OcrCommands {
 protected:
  void SetUp() override {
    OcrCommands::SetUp();
    ASSERT_EQ(platform::copyFileReplacing(cataloguetest::templateDbFolder() + "/infos.mdb",
                                          platform::joinPath(platform::programFolder(), "infos.mdb")),
              0);
    OpenAppProfile()->clear();
    CSearchDlg::Setup setup;
    setup.desktopRoot = root;
    setup.currentFolder = folder;
    setup.document = &document;
    search = std::make_unique<CSearchDlg>(setup);
    CSearchDlg& dlg = *search;
    ASSERT_TRUE(dlg.OpenSearchDatabase());
    dlg.ResetConditions();
    dlg.Conditions().words = "a";
    dlg.Conditions().fullText = false;
    dlg.LoadPages();
    dlg.show();
    dlg.OnSearch();
    ASSERT_EQ(dlg.hits().GetCount(), 1 + extraImages());
    if (extraImages() > 0) return;
    ASSERT_EQ(dlg.hits().GetAt(0)->title, "a.bmp");
    dlg.hitPane()->SelectOnly(0);
  }
  void TearDown() override {
    search.reset();
    OcrCommands::TearDown();
  }
  // The browser lets the hit's folder go and another program reads its
  // catalogue: nothing of ours can open it until release().
  void holdFolderElsewhere() {
    document.CloseFolderDatabase();
    reader.openShared(folder + "/info.mdb");
    reader.executeScript("BEGIN; SELECT count(*) FROM ItemMST;");
  }
  void release() { reader.executeScript("COMMIT;"); }
  // The one box, a warning with the catalogue's word for why the folder
  // would not open.
  void expectToldWhyTheFolderWillNotOpen(std::size_t boxesShown = 1) {
    ASSERT_EQ(boxes.shown().size(), boxesShown) << boxes.texts().back();
    EXPECT_EQ(boxes.shown()[0].icon, platform::Icon::Warning);
    EXPECT_FALSE(boxes.shown()[0].text.empty());
    EXPECT_EQ(boxes.shown()[0].text, DbMessageForUser(search->database().LastError()));
  }
  std::unique_ptr<CSearchDlg> search;
  SqliteDatabase reader;
};

// The hit board's OCR records the text through the hits' edits: the hit
// reads its records again and, lying in the open folder, the folder's panes
// hear of the one document that got a text.
TEST_F(HitOcrCommands, TheHitBoardsOcrIsAnnouncedToTheHitAndTheFoldersPanes) {
  CSearchDlg& dlg = *search;
  CellChanges heard;
  document.AddObserver(&heard);
  runOcr([&] { dlg.OcrSelectedHits(); }, {QStringLiteral("ctl10203"), QStringLiteral("ctl10202")});
  document.RemoveObserver(&heard);
  EXPECT_TRUE(boxes.texts().empty()) << boxes.texts().front();
  EXPECT_TRUE(exists("a.bmp.TXT"));
  EXPECT_EQ(item(1).TextExt, "TXT");
  EXPECT_EQ(heard.entries, std::vector<int>{entry("a.bmp")});
  EXPECT_EQ(dlg.hits().GetAt(0)->lastModifiedDate, platform::todayYmd());
}

// A text the hit's catalogue refuses to record stays on disk beside its
// page, and the refusal is told rather than passed over.
TEST_F(HitOcrCommands, ATextTheHitsCatalogueRefusesIsTold) {
  CatalogueEngine(document.Database()).executeScript(
      "CREATE TRIGGER refuse BEFORE UPDATE ON ItemMST BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  runOcr([&] { search->OcrSelectedHits(); }, {QStringLiteral("ctl10203"), QStringLiteral("ctl10202")});
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].icon, platform::Icon::Warning);
  EXPECT_TRUE(exists("a.bmp.TXT"));
  EXPECT_EQ(item(1).TextExt, "");
}

// The hit's folder will not open when the OCR starts: the user is told so,
// with the catalogue's word for why, before the OCR finds no image to read.
TEST_F(HitOcrCommands, AHitWhoseFolderWillNotOpenIsToldBeforeReading) {
  holdFolderElsewhere();
  runOcr([&] { search->OcrSelectedHits(); }, {QStringLiteral("ctl10203"), QStringLiteral("ctl10202")});
  release();
  expectToldWhyTheFolderWillNotOpen(2);
  EXPECT_EQ(boxes.shown()[1].text, "画像データが選択されていません。");
  EXPECT_FALSE(exists("a.bmp.TXT"));
}

// The hit's folder goes out of reach while the hit is read: the text cannot
// be recorded, and the user is told so rather than finding a page without it.
TEST_F(HitOcrCommands, AHitWhoseFolderWillNotOpenIsTold) {
  runOcr([&] { search->OcrSelectedHits(); }, {QStringLiteral("ctl10203"), QStringLiteral("ctl10202")},
         [&] { holdFolderElsewhere(); });
  release();
  expectToldWhyTheFolderWillNotOpen();
  ASSERT_TRUE(document.OpenFolderDatabase(folder));
  EXPECT_EQ(item(1).TextExt, "");
}

// The hit's folder will not open when the hit is exported: the export says
// why instead of ending without a word, and asks nothing.
TEST_F(HitOcrCommands, AHitWhoseFolderWillNotOpenIsNotExportedInSilence) {
  holdFolderElsewhere();
  int asked = 0;
  SetExportDialogRunner([&](CDlgExport2&) {
    ++asked;
    return static_cast<int>(QDialog::Rejected);
  });
  search->OnHitExport();
  SetExportDialogRunner({});
  release();
  EXPECT_EQ(asked, 0);
  expectToldWhyTheFolderWillNotOpen();
}

class HitOcrOverTheLimit : public HitOcrCommands {
 protected:
  int extraImages() const override { return 50; }
};

// The hit board hands at most fifty images to the OCR: more are refused and
// nothing changes.
TEST_F(HitOcrOverTheLimit, TheHitBoardRefusesMoreThanFiftyImages) {
  CSearchDlg& dlg = *search;
  for (int i = 0; i < dlg.hits().GetCount(); ++i) dlg.hitPane()->Tile(i)->SetSelected(true);
  EXPECT_FALSE(dialogCameDuring([&] { dlg.OcrSelectedHits(); }));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"50画像までしか渡せません。"});
  EXPECT_FALSE(exists("a.bmp.TXT"));
}
