// Copy and paste of documents through the entry clipboard on real folders.

#include "browser/entry_paste.h"
#include "browser/fd3_view.h"
#include "browser/thumbnail_item_wnd.h"
#include "browser/thumbnail_pane_wnd.h"
#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "catalogue/sqlite_database.h"
#include "document/document_observer.h"
#include "document/fd3_doc.h"
#include "platform/file_seam.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/shell/fresh_environment.h"
#include "tests/support/recording_job_delegate.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Source folder 元: items a.doc, x.bmp, k.TXT titled "q.r"; stack 束 of
// p1.bmp, p2.bmp. Target folder 先 (open in the view) holds two items.
class EntryPasteTest : public ::testing::Test {
 protected:
  // The order matters: both folders and their catalogues are on disk before the view builds its
  // tree and selects the target. Each CatalogueRows lives in its own block, so it is gone before
  // the view opens the folder.
  void SetUp() override {
    platform::ensureProgramFolder();
    InitModuleFolder();
    env.set("HOME", home.path());
    root = desktop.path() + "/";
    source = root + "元";
    target = root + "先";
    cataloguetest::makeCatalogueFolder(source);
    cataloguetest::makeCatalogueFolder(target);
    {
      cataloguetest::CatalogueRows rows(source);
      rows.addItem({.itemNo = 1, .title = "a", .ext = "doc"});
      rows.addItem({.itemNo = 2, .title = "x", .ext = "bmp"});
      rows.addItem({.itemNo = 3, .title = "q.r", .ext = "TXT"});
      rows.addStack(10, "束", 1);
      rows.addItem({.itemNo = 4, .title = "p1", .ext = "bmp", .stackNo = 10, .pageNo = 1});
      rows.addItem({.itemNo = 5, .title = "p2", .ext = "bmp", .stackNo = 10, .pageNo = 2});
    }
    {
      cataloguetest::CatalogueRows rows(target);
      // The dotted titles set up clashes across the title and extension split. Here the title
      // x.bmp equals the whole file name of the source's x plus bmp, and below, q plus r spells
      // q.r, the title of the source's q.r.TXT.
      rows.addItem({.itemNo = 1, .title = "x.bmp", .ext = "TXT"});
      rows.addItem({.itemNo = 2, .title = "q", .ext = "r"});
    }
    // Each file holds its own name as content. The names must match title plus extension of the
    // rows above, since a paste needs both the row and the file.
    for (const char* f : {"a.doc", "x.bmp", "q.r.TXT", "p1.bmp", "p2.bmp"}) std::ofstream(source + "/" + f) << f;
    for (const char* f : {"x.bmp.TXT", "q.r"}) std::ofstream(target + "/" + f) << f;
    view = std::make_unique<CFD3View>();
    view->AttachDocument(&document);
    view->resize(900, 600);
    view->show();
    view->OnInitialUpdate();
    view->BuildFolderTreeForDesktop(root);
    // A fatal failure here keeps the test body from running, so no test uses paste while it is
    // still null.
    ASSERT_EQ(view->SelectFolderInTree(target), 1);
    paste = view->entryClipboard();
  }
  // The view goes first because it is attached to the document. After this paste dangles, as it
  // points at commands obtained from the view.
  void TearDown() override {
    view.reset();
    document.CloseFolderDatabase();
  }
  std::string block(std::initializer_list<ClipboardEntry> entries) {
    return EncodeEntryBlock(std::vector<ClipboardEntry>(entries), entries.size());
  }
  // Sorted, so that the expectations do not depend on the order in which the entry list holds the
  // documents.
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (int i = 0; i < document.EntryList().GetCount(); ++i) out.push_back(document.EntryList().GetAt(i)->title);
    std::sort(out.begin(), out.end());
    return out;
  }

  FreshEnvironment env;
  testsupport::TempDir home;
  testsupport::TempDir desktop;
  platform::RecordingUserInteraction boxes;
  std::string root, source, target;
  CFD3Doc document;
  std::unique_ptr<CFD3View> view;
  EntryClipboardCommands* paste = nullptr;
};

TEST_F(EntryPasteTest, PasteRulesRefuseClashesAndMissingDocumentsWithTheirMessages) {
  const std::string from = source + "/";
  // An entry is folder, kind, title and extension. Kind 0 is a single item, kind 1 a stack, which
  // has no extension.
  paste->PasteBlock(block({{from, 0, "x", "bmp"},     // clashes with x.bmp.TXT
                           {from, 0, "q.r", "TXT"},   // clashes with q.r
                           {from, 0, "gone", "doc"},  // not in the catalogue
                           {root + "無い/", 1, "束", ""},
                           {from, 0, "a", "doc"}}));
  // One message per refused entry, in block order. A clash names the document being pasted, not
  // the one already there: x.bmp is reported, although the target holds x.bmp.TXT. The fifth entry
  // must still arrive after four refusals.
  const std::vector<std::string> expected{
      "フォルダ「 先 」内に同名の文書「 x.bmp 」が存在します。\n貼り付けを中止します。",
      "フォルダ「 先 」内に同名の文書「 q.r.TXT 」が存在します。\n貼り付けを中止します。",
      "文書「 gone.doc 」を貼り付けようとしましたが、コピーした文書を発見できませんでした。",
      "文書「 束 」を貼り付けようとしましたが、コピーした文書を発見できませんでした。",
  };
  EXPECT_EQ(boxes.texts(), expected);
  EXPECT_EQ(titles(), (std::vector<std::string>{"a.doc", "q.r", "x.bmp.TXT"}));
  EXPECT_TRUE(fs::exists(target + "/a.doc"));
  EXPECT_TRUE(fs::exists(source + "/a.doc"));
}

TEST_F(EntryPasteTest, AStackWithAMissingPageIsSkippedWhole) {
  // Only the file goes; the catalogue row of p2 stays. The missing page therefore has to be
  // noticed on disk, and before p1.bmp is copied.
  fs::remove(source + "/p2.bmp");
  paste->PasteBlock(block({{source + "/", 1, "束", ""}}));
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "文書「 束 」を貼り付けようとしましたが、コピーした文書を発見できませんでした。");
  EXPECT_FALSE(fs::exists(target + "/p1.bmp"));
  EXPECT_EQ(document.EntryList().GetCount(), 2);
}

TEST_F(EntryPasteTest, AtTheLimitOneItemPastesAndATwoPageStackEndsThePaste) {
  // The target holds 2: with a limit of 3 one item still fits (1999 + 1 of 2000).
  paste->folderLimit = [] { return 3; };
  // Traced: 2 entries plus a.doc make 3, which fits; the stack's two pages would make 5. The x.bmp
  // entry would bring a clash message if it were reached, so the single box below shows that the
  // paste ended at the stack.
  paste->PasteBlock(block({{source + "/", 0, "a", "doc"}, {source + "/", 1, "束", ""}, {source + "/", 0, "x", "bmp"}}));
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "データの登録は、各フォルダ 3 件までです");
  EXPECT_EQ(titles(), (std::vector<std::string>{"a.doc", "q.r", "x.bmp.TXT"}));
  EXPECT_FALSE(fs::exists(target + "/p1.bmp"));
}

TEST_F(EntryPasteTest, CopyWritesTheSelectionAndPasteIntoTheSameFolderDuplicates) {
  view->GetThumbnailPane()->OnSelectAll();
  paste->Copy(view->GetThumbnailPane()->SelectedEntryIndices());
  ASSERT_TRUE(EntryClipboardCommands::ClipboardHoldsEntries());
  std::vector<std::pair<int, int>> duplicated;
  // Answers false after noting the call, and two calls are still expected: one document that is
  // not duplicated must not keep the next from being tried.
  paste->duplicate = [&](int kind, int number) {
    duplicated.emplace_back(kind, number);
    return false;
  };
  paste->Paste();
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_EQ(duplicated.size(), 2u);
}

TEST_F(EntryPasteTest, AStackWhosePageCannotBeCopiedStaysInItsFolderAndEndsThePaste) {
  // Only the copy that writes p2.bmp fails, with EIO; the 0 lets other file operations through.
  // The stack's first page is thus already copied when the error comes.
  platform::ScopedFileFaults faults([](const platform::FileOpCall& call) {
    return call.op == platform::FileOp::Copy && call.to.ends_with("/p2.bmp") ? EIO : 0;
  });
  struct : DocumentObserver {
    // Adds 1 for a notification that carries the Entries flag and 0 for others, so heard counts
    // reloads of the entry list.
    void DocumentChanged(DocumentChanges changes) override { heard += changes.testFlag(DocumentChange::Entries); }
    int heard = 0;
  } loads;
  document.AddObserver(&loads);
  const std::string copied = block({{source + "/", 0, "a", "doc"}, {source + "/", 1, "束", ""}, {source + "/", 0, "x", "bmp"}});
  auto data = std::make_unique<QMimeData>();
  // The size is given explicitly, so the block is taken whole even if it contains a zero byte.
  data->setData(QString::fromLatin1(kEntryClipboardMime), QByteArray(copied.data(), static_cast<qsizetype>(copied.size())));
  // The clipboard takes ownership of the data, hence the release.
  QGuiApplication::clipboard()->setMimeData(data.release());
  paste->Paste();
  // The observer is a local object and has to be unregistered before it goes out of scope.
  document.RemoveObserver(&loads);

  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text, "ファイルの複製中にエラーが発生しました。\n処理を中断します。");
  EXPECT_EQ(boxes.shown()[0].caption, "文書の貼り付け");
  EXPECT_EQ(titles(), (std::vector<std::string>{"a.doc", "q.r", "x.bmp.TXT"}));
  // The list is announced once for the whole paste, even though it ended in an error after a.doc
  // had gone in.
  EXPECT_EQ(loads.heard, 1);
  // The stack's first page, copied before the failure, is gone again; the
  // source keeps every file.
  EXPECT_FALSE(fs::exists(target + "/p1.bmp"));
  for (const char* file : {"a.doc", "x.bmp", "p1.bmp", "p2.bmp"}) EXPECT_TRUE(fs::exists(source + "/" + file)) << file;
  EXPECT_TRUE(cataloguetest::catalogueInvariantsHold(document.Database()));
}

// The open folder's catalogue refuses a pasted document's rows: the copy is
// taken back, the user is told in the words of the catalogue that failed
// (the source's, which carries the rows over), and the paste goes on.
TEST_F(EntryPasteTest, RowsTheCatalogueRefusesAreToldInItsWordsAndThePasteGoesOn) {
  document.CloseFolderDatabase();
  // The trigger aborts every insert into ItemMST, so a.doc fails at its row and not at its file.
  // The temporary CatalogueRows is destroyed at the end of this statement, before the paste
  // starts.
  cataloguetest::CatalogueRows(target).db().execute(
      "CREATE TRIGGER refuse BEFORE INSERT ON ItemMST "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  testsupport::RecordingJobDelegate program;
  ScopedProgramJobDelegate installed(&program);
  paste->PasteBlock(block({{source + "/", 0, "a", "doc"}, {source + "/", 0, "x", "bmp"}}));

  ASSERT_EQ(boxes.shown().size(), 2u) << ::testing::PrintToString(titles());
  EXPECT_EQ(boxes.shown()[0].text, "DAOエラーです。");
  EXPECT_EQ(boxes.shown()[0].icon, platform::Icon::Warning);
  // This clash belongs to the second entry, which shows that the paste went on after the first was
  // refused.
  EXPECT_EQ(boxes.shown()[1].text, "フォルダ「 先 」内に同名の文書「 x.bmp 」が存在します。\n貼り付けを中止します。");
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(program.said.empty()) << program.said.front();
  EXPECT_FALSE(fs::exists(target + "/a.doc"));
  EXPECT_EQ(titles(), (std::vector<std::string>{"q.r", "x.bmp.TXT"}));
}

}  // namespace
