/*
 * Drives the document class against real catalogue folders in a temporary directory and checks
 * what it shows, stores, asks and announces. Rows are written straight into a folder's catalogue,
 * the document then opens or loads that folder, and the outcome is read from the entry list, the
 * database, the files on disk and the recorded notifications and boxes. Several seams are
 * process-wide: the exit handler, the engine maker, the folder write check and SQLite's system
 * calls. A test that replaces one has to put it back before the locals its replacement refers to
 * are gone.
 */
#include "catalogue/catalogue_records.h"
#include "catalogue/file_utilities.h"
#include "catalogue/catalogue_engine.h"
#include "document/document_views.h"
#include "document/fd3_doc.h"
#include "document/image_engine.h"
#include "document/image_engine_startup.h"
#include "document/page_edits.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/file_seam.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/support/recording_job_delegate.h"
#include "tests/support/test_env.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <sqlite3.h>

#include <cerrno>

using cataloguetest::CatalogueRows;
using cataloguetest::ItemRow;
using platform::Answer;
using platform::joinPath;

namespace {

// Records every notification the document sends, in order, as text.
class RecordingObserver : public DocumentObserver, public DocumentViews {
 public:
  // Tests clear this log just before the step they watch and compare it whole, so an extra or
  // misplaced notification fails a test as surely as a missing one.
  std::vector<std::string> calls;
  // The answer ViewerShown gives; a test sets it directly, and doing so sends no notification.
  bool viewerShown = false;

  // Joins the names of the set flags in the order of the table below, not the order in which they
  // were combined: Folder together with Entries comes out as "entries|folder". A flag without a
  // row in the table would leave no trace in the text, so a new flag needs a row here before a
  // test can see it.
  static std::string flags(DocumentChanges changes) {
    std::string text;
    const std::pair<DocumentChange, const char*> names[] = {
        {DocumentChange::Entries, "entries"},     {DocumentChange::Positions, "positions"},
        {DocumentChange::Selection, "selection"}, {DocumentChange::Folder, "folder"},
        {DocumentChange::CatalogueReopened, "reopened"}, {DocumentChange::Editing, "editing"},
        {DocumentChange::ScrollReset, "reset"}, {DocumentChange::Cell, "cell"},
        {DocumentChange::EditEnded, "edit ended"}};
    for (const auto& [flag, name] : names)
      if (changes.testFlag(flag)) text += std::string(text.empty() ? "" : "|") + name;
    return text;
  }

  void EntriesCleared(DocumentChanges changes) override { calls.push_back("cleared " + flags(changes)); }
  // The records are tested for null and not read. A stack with its page gives "add 0 stack+page",
  // a single item "add 1 item+page", and an entry appended with neither record "add 2 item".
  void EntryAdded(int index, const StackInfo* stack, const ItemInfo* item) override {
    calls.push_back("add " + std::to_string(index) + (stack ? " stack" : " item") + (item ? "+page" : ""));
  }
  void EntryRemoved(int index) override { calls.push_back("removed " + std::to_string(index)); }
  void EntryChanged(int index, DocumentChanges changes) override {
    calls.push_back("entry " + std::to_string(index) + " " + flags(changes));
  }
  void DocumentChanged(DocumentChanges changes) override { calls.push_back("changed " + flags(changes)); }

  bool ViewerShown() const override { return viewerShown; }
};

// Keeps what the document showed of its progress: one line per display
// begun, and the last detail line of each.
class RecordingProgressSink : public ProgressSink {
 public:
  // What remains of one progress display after its reporter is gone; open turns false when the
  // document destroys the reporter.
  struct Shown {
    std::string title, message, lastDetail;
    bool open = true;
  };
  std::vector<Shown> shown;

  // The document owns the returned reporter and ends the display by destroying it. The reporter
  // writes back into this sink, so the sink has to outlive it.
  std::unique_ptr<JobDelegate> BeginProgress(const std::string& title, const std::string& message) override {
    shown.push_back({title, message, {}});
    // The reporter keeps an index and not a pointer, because a later push_back may move the
    // elements of the vector.
    return std::make_unique<Reporter>(*this, shown.size() - 1);
  }

 private:
  class Reporter : public JobDelegate {
   public:
    Reporter(RecordingProgressSink& sink, std::size_t index) : sink_(sink), index_(index) {}
    ~Reporter() override { sink_.shown[index_].open = false; }
    // Reports no wish to cancel, so the loads under test run to their end.
    bool PumpAndCheckCancel() override { return false; }
    void SetProgressDetail(const std::string& text) override { sink_.shown[index_].lastDetail = text; }

   private:
    RecordingProgressSink& sink_;
    std::size_t index_;
  };
};

// Stores a thumbnail whose size is real to the catalogue but whose data is just the three bytes
// "GIF", which no decoder could read. That is enough for tests of cell sizes, which rest on the
// stored width and height.
void storeThumbSize(CatalogueRows& rows, int itemNo, int width, int height) {
  rows.db().execute(
      "INSERT INTO ThumbMST (ItemNo, ThumbDateTime, ThumbSizeX, ThumbSizeY, ThumbData) VALUES (?, ?, ?, ?, ?)",
      itemNo, QDateTime::currentDateTime(), width, height, DbBytes{'G', 'I', 'F'});
}

// The common ground of the document tests: an empty catalogue folder with a non-ASCII name, and a
// document wired to recording views and a recording progress sink.
class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = joinPath(dir.path(), "請求書");
    cataloguetest::makeCatalogueFolder(folder);
    ASSERT_TRUE(platform::ensureProgramFolder());  // the empty catalogue a damaged one is replaced by
    // The same object serves twice: as views it answers whether the viewer is shown, as observer
    // it receives the notifications. The two are registered separately, and a document given just
    // one of them works as well.
    doc.SetViews(&views);
    doc.SetProgressSink(&progress);
    doc.AddObserver(&views);
    // A fatal exit would end the whole test program, so it is turned into a test failure. The
    // handler belongs to the class and not to one document, so tests that expect an exit set their
    // own and put this one back.
    CFD3Doc::SetFatalExitHandler([](int code) { FAIL() << "program would end with " << code; });
  }

  // Members are destroyed in reverse order: the document goes first, while the views and the sink
  // it points to still live, and the directory goes last, after the catalogue in it has been
  // closed.
  testsupport::TempDir dir;
  std::string folder;
  RecordingObserver views;
  RecordingProgressSink progress;
  CFD3Doc doc;
};

}  // namespace

// A plain load with stored thumbnails: which entries appear, how large their cells are and in
// which order the observers hear of it.
TEST_F(DocumentTest, LoadFolderFillsEntriesAndDrivesThePaneInOrder) {
  {
    CatalogueRows rows(folder);
    rows.addStackWithPages(1, 1, 2);  // items 1, 2
    rows.addItem({.itemNo = 3, .title = "見積書", .ext = "doc", .date = 20261201});
    rows.addItem({.itemNo = 4, .title = "memo", .ext = "txt"});
    // The sizes cover the three cases of the cell rule: the stack's pages 40x30 and 120x90 give
    // 120x90, the item of 103x103 keeps its size, and the one of 32x32 is raised to 77.
    storeThumbSize(rows, 1, 40, 30);
    storeThumbSize(rows, 2, 120, 90);
    storeThumbSize(rows, 3, 103, 103);
    storeThumbSize(rows, 4, 32, 32);
  }
  platform::RecordingUserInteraction recorder;
  // The path is passed with a trailing slash, and GetFolderPath gives it back without one. The
  // second argument of 1 is what puts "reset" into the notifications; loads with 0 lack it.
  doc.LoadFolder(folder + "/", 1);

  ASSERT_EQ(doc.EntryList().GetCount(), 3);
  const DisplayEntry* stack = doc.EntryList().GetAt(0);
  EXPECT_EQ(stack->kind, 1);
  EXPECT_EQ(stack->number, 1);
  EXPECT_EQ(stack->cellWidth, 120) << "the stack's cell is its largest page thumbnail";
  EXPECT_EQ(stack->cellHeight, 90);
  const DisplayEntry* item = doc.EntryList().GetAt(1);
  EXPECT_EQ(item->kind, 0);
  EXPECT_EQ(item->title, "見積書.doc");
  EXPECT_EQ(item->officialDate, 20261201);
  EXPECT_EQ(item->cellWidth, 103);
  EXPECT_EQ(doc.EntryList().GetAt(2)->cellWidth, 77) << "cells are never below 77 pixels";
  EXPECT_EQ(doc.EntryList().GetFolderPath(), folder);
  // The engine is made on demand, so its absence shows that no page file was opened; none of these
  // files exists on disk.
  EXPECT_EQ(doc.imageEngine(), nullptr) << "stored thumbnails need no decoding of pages";
  EXPECT_TRUE(recorder.shown().empty());
  // The clearing comes before the first entry and the closing change after the last, so a view can
  // drop its tiles, collect the new ones and lay them out once.
  EXPECT_EQ(views.calls,
            (std::vector<std::string>{"cleared entries|folder|reset", "add 0 stack+page", "add 1 item+page",
                                      "add 2 item+page", "changed entries|folder|reopened|reset"}));
}

TEST_F(DocumentTest, AFolderWithOneBrokenStackLoadsEveryOtherStack) {
  {
    // Four stacks of two pages each, items 1 to 8, and a single item 9. The damaged stacks 2 and 4
    // lie between and after whole ones, so a load that stopped at the first damage would miss
    // stack 3 and item 9.
    CatalogueRows rows(folder);
    rows.addStackWithPages(1, 1, 2);
    rows.addStackWithPages(2, 3, 2);
    rows.addStackWithPages(3, 5, 2);
    rows.addStackWithPages(4, 7, 2);
    rows.addItem({.itemNo = 9, .title = "memo", .ext = "txt"});
    // Two stacks whose current page is not one of their pages.
    rows.db().execute("UPDATE StackMST SET CurPageNo = 60 WHERE StackNo IN (2, 4)");
  }
  platform::RecordingUserInteraction recorder;
  doc.LoadFolder(folder + "/", 0);

  std::vector<std::pair<int, int>> loaded;
  for (int i = 0; i < doc.EntryList().GetCount(); ++i)
    loaded.emplace_back(doc.EntryList().GetAt(i)->kind, doc.EntryList().GetAt(i)->number);
  // Pairs of kind and number: stacks 1 and 3, then item 9. The two broken stacks are left out and
  // share one box.
  EXPECT_EQ(loaded, (std::vector<std::pair<int, int>>{{1, 1}, {1, 3}, {0, 9}}));
  ASSERT_EQ(recorder.shown().size(), 1u) << "the damage is told once";
  EXPECT_EQ(recorder.shown()[0].text, "DBが壊れています。");
}

// Every road out of a load ends with one DocumentChanged that carries the
// load's flags and what it met on its way; views lay themselves out there.
TEST_F(DocumentTest, EveryLoadIsBracketedForTheObservers) {
  {
    // One item is enough, as the steps below are about the notifications around the entries and
    // not about the entries themselves.
    CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "a", .ext = "doc"});
  }
  const std::string other = joinPath(dir.path(), "other");
  cataloguetest::makeCatalogueFolder(other);
  platform::RecordingUserInteraction recorder;
  // The steps run in order on one document, and each starts from the folder the step before left
  // open. Reordering them changes the expected flags: "folder" appears when the load changes the
  // folder, and the plain reload lacks it because the folder is already the open one.
  struct Step {
    const char* name;
    std::function<void()> run;
    std::vector<std::string> calls;
  } steps[] = {
      {"first load of a folder", [&] { doc.LoadFolder(folder + "/", 1); },
       {"cleared entries|folder|reset", "add 0 item+page", "changed entries|folder|reopened|reset"}},
      {"reload of the open folder", [&] { doc.LoadFolder(folder + "/", 0); },
       {"cleared entries", "add 0 item+page", "changed entries"}},
      {"reload after a reopen was asked for",
       [&] {
         // The request turns the next load of the same folder into a real reopen, which shows as
         // "reopened" in the closing change.
         doc.RequestReopen();
         doc.LoadFolder(folder + "/", 0);
       },
       {"cleared entries", "add 0 item+page", "changed entries|reopened"}},
      {"no folder", [&] { doc.LoadFolder("", 0); }, {"cleared entries|folder", "changed entries|folder"}},
      {"a folder that is gone", [&] { doc.LoadFolder(joinPath(dir.path(), "gone") + "/", 0); },
       {"cleared entries|folder", "changed entries|folder"}},
      {"a folder without a catalogue", [&] { doc.LoadFolder(dir.path() + "/", 1); },
       {"cleared entries|folder|reset", "changed entries|folder|reset"}},
      {"renamed on disk, then reloaded",
       [&] {
         // Telling the document of the new path announces the folder by itself. The load that
         // follows finds the path unchanged, hence "cleared entries" without "folder", but the
         // catalogue had to be opened at its new place, hence "reopened".
         doc.SetFolderPath(other);
         doc.LoadFolder(other + "/", 0);
       },
       {"changed folder", "cleared entries", "changed entries|reopened"}},
  };
  for (Step& step : steps) {
    views.calls.clear();
    step.run();
    EXPECT_EQ(views.calls, step.calls) << step.name;
  }
  EXPECT_EQ(doc.EntryList().GetFolderPath(), other);
  // The texts of all seven steps together: one box, although two of the steps load a place that
  // has no catalogue to open.
  EXPECT_EQ(recorder.texts(), std::vector<std::string>{"指定されたフォルダにアクセスできませんでした。"});
}

// Both observers must hear the same lines in the same order. The indexes shift on the way: the
// appended entry gets index 2, the deletion of entry 0 moves it to 1, and so selecting kind 0,
// number 7 is announced for entry 1.
TEST_F(DocumentTest, EntryOperationsTellTheObservers) {
  {
    CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "a", .ext = "doc"});
    rows.addItem({.itemNo = 2, .title = "b", .ext = "doc"});
  }
  doc.LoadFolder(folder + "/", 0);
  RecordingObserver second;
  doc.AddObserver(&second);
  doc.AddObserver(&second);  // once is enough
  views.calls.clear();

  auto entry = std::make_unique<DisplayEntry>();
  entry->number = 7;
  EXPECT_EQ(doc.AppendEntry(std::move(entry), nullptr, nullptr), 2);
  doc.DeleteEntry(0);
  doc.DeleteEntry(5);  // no such entry: nothing
  doc.NotifyEntryChanged(1, DocumentChange::Positions);
  doc.SelectEntry(0, 7);
  doc.SelectEntry(0, 99);  // no such entry: nothing
  doc.NotifyChanged(DocumentChange::Entries);
  // Five lines for seven operations: deleting entry 5 and selecting number 99 name no entry and
  // leave none.
  const std::vector<std::string> expected{"add 2 item",       "removed 0",       "entry 1 positions",
                                          "entry 1 selection", "changed entries"};
  EXPECT_EQ(views.calls, expected);
  EXPECT_EQ(second.calls, expected);
  ASSERT_EQ(doc.EntryList().GetCount(), 2);
  EXPECT_EQ(doc.EntryList().GetAt(1)->number, 7);

  doc.RemoveObserver(&second);
  views.calls.clear();
  doc.NotifyChanged(DocumentChange::Positions);
  // The log of the removed observer keeps its five earlier lines and gains none, while the first
  // observer still gets its line.
  EXPECT_EQ(second.calls.size(), expected.size());
  EXPECT_EQ(views.calls, std::vector<std::string>{"changed positions"});
}

// An observer that leaves in the middle of a notification is not called
// again, and one registered after it still is.
TEST_F(DocumentTest, AnObserverMayLeaveInsideACallback) {
  // Changes the observer list while the document is walking through it. The base class is called
  // first, so that the callback is counted before the observer takes itself out.
  struct Leaving : RecordingObserver {
    CFD3Doc* doc = nullptr;
    DocumentObserver* alsoRemove = nullptr;
    void DocumentChanged(DocumentChanges changes) override {
      RecordingObserver::DocumentChanged(changes);
      doc->RemoveObserver(this);
      // The other observer stands later in the list and has not been called yet in this round;
      // once removed, it must be skipped and not reached through a stale pointer.
      doc->RemoveObserver(alsoRemove);
    }
  };
  Leaving leaving;
  RecordingObserver removed, after;
  leaving.doc = &doc;
  leaving.alsoRemove = &removed;
  doc.AddObserver(&leaving);
  doc.AddObserver(&removed);
  doc.AddObserver(&after);
  // Two rounds tell the cases apart: the leaving observer counts one call, the one it removed
  // none, and the one behind both counts two, so the removals made the walk skip nobody else.
  doc.NotifyChanged(DocumentChange::Folder);
  doc.NotifyChanged(DocumentChange::Folder);
  EXPECT_EQ(leaving.calls.size(), 1u);
  EXPECT_TRUE(removed.calls.empty());
  EXPECT_EQ(after.calls.size(), 2u);
}

// The shortcuts in force: the viewer's while it is shown, none of the
// browser's while an in-place editor is open.
TEST_F(DocumentTest, EditorsAndTheViewerChooseTheAcceleratorTable) {
  using Table = CFD3Doc::AcceleratorTable;
  EXPECT_EQ(doc.GetDefaultAccelerator(), Table::Browser);
  doc.SetTitleEditing(true);
  doc.SetTitleEditing(true);  // no change: no notification
  EXPECT_EQ(doc.GetDefaultAccelerator(), Table::TitleEditing);
  // The title editor is still open here, so this line shows that the viewer takes precedence over
  // it. The state is asked of the views at the time of the call and not remembered.
  views.viewerShown = true;
  EXPECT_EQ(doc.GetDefaultAccelerator(), Table::Viewer);
  views.viewerShown = false;
  doc.SetTitleEditing(false);
  EXPECT_EQ(doc.GetDefaultAccelerator(), Table::Browser);
  // Four changes of state and one repeated call give two lines: the editor opening and closing.
  // The viewer's state reaches the document by asking, so it adds no line.
  EXPECT_EQ(views.calls, (std::vector<std::string>{"changed editing", "changed editing"}));
}

TEST_F(DocumentTest, MoreThanAHundredEntriesShowTheLoadingProgress) {
  {
    // Exactly at the limit: 100 entries show nothing, and the one added later makes 101 and brings
    // up the display.
    CatalogueRows rows(folder);
    for (int i = 1; i <= 100; ++i) rows.addItem({.itemNo = i, .title = "p" + std::to_string(i), .ext = "doc"});
  }
  doc.LoadFolder(folder + "/", 0);
  EXPECT_TRUE(progress.shown.empty()) << "100 entries load without a progress display";
  // The document lets go of the catalogue so that the fixture can write one more row into it, and
  // so that the next load opens it again.
  doc.CloseFolderDatabase();
  {
    CatalogueRows rows(folder);
    rows.addItem({.itemNo = 101, .title = "p101", .ext = "doc"});
  }
  doc.LoadFolder(folder + "/", 0);
  EXPECT_EQ(doc.EntryList().GetCount(), 101);
  ASSERT_EQ(progress.shown.size(), 1u);
  EXPECT_EQ(progress.shown[0].title, "表示");
  EXPECT_EQ(progress.shown[0].message, "アイテムの表示中...");
  // The detail may be refreshed less often than once per entry, but the last one shown must not
  // stop short of the total.
  EXPECT_EQ(progress.shown[0].lastDetail, "101 件中 101 件目") << "the count reaches the last entry";
  EXPECT_FALSE(progress.shown[0].open) << "the display is gone when the load ends";
}

TEST_F(DocumentTest, ImageWithoutStoredThumbnailIsThumbnailedOnce) {
  // The picture is 400 by 300 and has no stored thumbnail, so the load has to decode the file,
  // scale it and store the result as a GIF.
  QImage page(400, 300, QImage::Format_RGB32);
  page.fill(Qt::white);
  ASSERT_TRUE(page.save(QString::fromStdString(joinPath(folder, "scan.bmp"))));
  {
    CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "scan", .ext = "bmp"});
    rows.db().execute("UPDATE ItemMST SET ImageLevel = 1");
  }
  doc.LoadFolder(folder + "/", 0);
  ASSERT_EQ(doc.EntryList().GetCount(), 1);
  ThumbInfo thumb;
  int found = 0;
  ASSERT_EQ(doc.Database().GetThumbInfo(1, thumb, found), 0);
  ASSERT_EQ(found, 1);
  EXPECT_EQ(std::string(thumb.ThumbData.begin(), thumb.ThumbData.begin() + 3), "GIF");
  EXPECT_GT(thumb.ThumbSizeX, 0);
  // The cell follows the thumbnail stored in the catalogue, with the same lower bound of 77 in
  // both directions as for thumbnails that were there before.
  EXPECT_EQ(doc.EntryList().GetAt(0)->cellWidth, std::max(thumb.ThumbSizeX, 77)) << "the cell is the thumbnail's";
  EXPECT_EQ(doc.EntryList().GetAt(0)->cellHeight, std::max(thumb.ThumbSizeY, 77));
  QImage gif;
  ASSERT_TRUE(gif.loadFromData(thumb.ThumbData.data(), static_cast<int>(thumb.ThumbData.size()), "GIF"));
  EXPECT_EQ(gif.width(), thumb.ThumbSizeX);

  doc.CloseFolderDatabase();
  // The first load left an engine behind. It is destroyed so that a null engine after the second
  // load proves that none was needed.
  doc.DestroyImageEngine();
  doc.LoadFolder(folder + "/", 0);
  EXPECT_EQ(doc.imageEngine(), nullptr) << "the second load uses the stored thumbnail";
}

TEST_F(DocumentTest, SameFolderIsNotCompactedAgainUnlessReopenIsRequested) {
  {
    CatalogueRows rows(folder);
    // The number 5 leaves a gap on purpose: compaction numbers the items anew from 1, so finding
    // item 1 shows that it ran.
    rows.addItem({.itemNo = 5, .title = "a", .ext = "doc"});
  }
  ASSERT_TRUE(doc.OpenFolderDatabase(folder));
  ItemInfo info;
  ASSERT_EQ(doc.Database().GetItemInfo(1, info), 0) << "compaction renumbered 5 to 1";
  // Opening the folder that is already open succeeds and leaves the database open.
  ASSERT_TRUE(doc.OpenFolderDatabase(folder));
  EXPECT_TRUE(doc.Database().IsOpen());
  // Compaction writes info.bk, so an unchanged modification time is the sign that the requested
  // reopen did without it.
  const auto backupTime = QFileInfo(QString::fromStdString(joinPath(folder, "info.bk"))).lastModified();
  doc.RequestReopen();
  ASSERT_TRUE(doc.OpenFolderDatabase(folder));
  EXPECT_FALSE(doc.ReopenRequested());
  EXPECT_EQ(QFileInfo(QString::fromStdString(joinPath(folder, "info.bk"))).lastModified(), backupTime)
      << "a reopen of the same folder does not compact";
}

TEST_F(DocumentTest, LeavingAnEmptyFolderDeletesItsCatalogue) {
  const std::string other = joinPath(dir.path(), "other");
  cataloguetest::makeCatalogueFolder(other);
  ASSERT_TRUE(doc.OpenFolderDatabase(folder));
  // The backup must exist at this point, or its absence at the end would prove nothing.
  ASSERT_TRUE(testsupport::fileExists(joinPath(folder, "info.bk")));
  // Opening another folder is what leaves the first one. Its catalogue holds no rows, so both the
  // catalogue and its backup are removed.
  ASSERT_TRUE(doc.OpenFolderDatabase(other));
  EXPECT_FALSE(testsupport::fileExists(joinPath(folder, "info.mdb")));
  EXPECT_FALSE(testsupport::fileExists(joinPath(folder, "info.bk")));
}

TEST_F(DocumentTest, DamagedCatalogueIsRestoredFromItsBackupAfterYes) {
  {
    CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "大事な書類", .ext = "doc"});
  }
  ASSERT_TRUE(doc.OpenFolderDatabase(folder));  // compaction leaves a good info.bk
  // The database is closed before the file under it is overwritten, so that no open handle still
  // holds the good contents.
  doc.Database().CloseFolder();
  ASSERT_TRUE(testsupport::writeFile(joinPath(folder, "info.mdb"), "this is not a catalogue"));
  // A new document has not opened the folder before, so its load goes through the full check of
  // the catalogue.
  CFD3Doc fresh;
  fresh.AddObserver(&views);
  platform::RecordingUserInteraction recorder;
  // The first answer closes the box with the error, the second agrees to use the backup. The order
  // of the answers has to match the order of the boxes.
  recorder.script({Answer::Ok, Answer::Yes});
  fresh.LoadFolder(folder + "/", 0);
  ASSERT_GE(recorder.shown().size(), 2u);
  EXPECT_EQ(recorder.shown()[1].text, "データベースが壊れています。\nバックアップを使用しますか？");
  ASSERT_EQ(fresh.EntryList().GetCount(), 1);
  EXPECT_EQ(fresh.EntryList().GetAt(0)->title, "大事な書類.doc");
}

// A whole header over damaged pages used to open as an empty folder that
// took new rows into broken pages: it is damage, and the backup is offered.
TEST_F(DocumentTest, ACatalogueDamagedInsideIsRestoredFromItsBackupAndKept) {
  {
    // Thirty rows, so that the final count shows a full restoration and not just a catalogue that
    // opens.
    CatalogueRows rows(folder);
    for (int no = 1; no <= 30; ++no)
      rows.addItem({.itemNo = no, .title = "書類" + std::to_string(no), .ext = "doc"});
  }
  ASSERT_TRUE(doc.OpenFolderDatabase(folder));  // compaction leaves a good info.bk
  doc.Database().CloseFolder();
  cataloguetest::damageTableInside(folder, "ItemMST");
  // The damaged bytes are read before the restoration, to be compared with the file that is kept
  // aside afterwards.
  const std::string damaged = testsupport::readFile(joinPath(folder, "info.mdb"));

  CFD3Doc fresh;
  fresh.AddObserver(&views);
  platform::RecordingUserInteraction recorder;
  recorder.script({Answer::Ok, Answer::Yes});
  fresh.LoadFolder(folder + "/", 0);
  // Three boxes: what went wrong, the question about the backup, and the notice of where the
  // damaged file went.
  ASSERT_EQ(recorder.shown().size(), 3u) << recorder.shown().back().text;
  EXPECT_NE(recorder.shown()[0].text.find("エラー内容"), std::string::npos);
  EXPECT_EQ(recorder.shown()[1].text, "データベースが壊れています。\nバックアップを使用しますか？");
  EXPECT_EQ(recorder.shown()[2].text, "バックアップからデータベースを元に戻しました。\n"
                                      "壊れたデータベースは次の名前で残しました:\n" +
                                          joinPath(folder, "info.mdb.damaged"))
      << "the user learns where the damaged catalogue went";
  EXPECT_EQ(fresh.EntryList().GetCount(), 30);
  EXPECT_EQ(testsupport::readFile(joinPath(folder, "info.mdb.damaged")), damaged)
      << "the damaged catalogue is kept beside the restored one";
}

// The compaction meets damage the engine reports: the folder is not opened
// for new rows, and the user is told instead of shown an empty folder.
TEST_F(DocumentTest, DamageFoundByTheCompactionIsToldAndNotOpened) {
  {
    // No document opens this folder before the damage, so there is no backup, and the compaction
    // is the first to read the broken pages.
    CatalogueRows rows(folder);
    for (int no = 1; no <= 30; ++no)
      rows.addItem({.itemNo = no, .title = "書類" + std::to_string(no), .ext = "doc"});
  }
  cataloguetest::damageTableInside(folder, "ItemMST");
  platform::RecordingUserInteraction recorder;
  // OpenFolderDatabase is called without CheckFolderDatabase, so nothing but the compaction can
  // find the damage. It reports one box and leaves the database closed.
  EXPECT_FALSE(doc.OpenFolderDatabase(folder));
  ASSERT_EQ(recorder.texts().size(), 1u);
  EXPECT_EQ(recorder.texts()[0].find("CompactFolder"), std::string::npos) << "no operation names shown";
  EXPECT_FALSE(doc.Database().IsOpen());
}

TEST_F(DocumentTest, DamagedCatalogueWithoutBackupIsKeptAsideBeforeReinitialising) {
  // The folder was never compacted, so there is no info.bk and agreeing to the backup leads to the
  // fresh start instead.
  ASSERT_TRUE(testsupport::writeFile(joinPath(folder, "info.mdb"), "damaged bytes"));
  platform::RecordingUserInteraction recorder;
  recorder.script({Answer::Ok, Answer::Yes, Answer::Ok});
  // Starts at 0, so that the 1 checked below must have been written by the call: after the fresh
  // start the folder has a catalogue again.
  int exists = 0;
  EXPECT_EQ(doc.CheckFolderDatabase(folder, exists), 0);
  EXPECT_EQ(exists, 1);
  EXPECT_EQ(testsupport::readFile(joinPath(folder, "info.mdb.damaged")), "damaged bytes");
  ASSERT_EQ(recorder.shown().size(), 3u);
  // One box carries both facts: that the backup could not be used and where the damaged file is
  // kept.
  EXPECT_NE(recorder.shown()[2].text.find("バックアップが使用できません\n初期化します。"), std::string::npos);
  EXPECT_NE(recorder.shown()[2].text.find("info.mdb.damaged"), std::string::npos);
  EXPECT_TRUE(doc.OpenFolderDatabase(folder)) << "the folder works again, empty";
}

// Whether a backup replaces it or the folder starts afresh, a damaged
// catalogue that cannot be moved aside is the only copy of what it holds:
// the folder stays closed and the file untouched.
TEST_F(DocumentTest, ADamagedCatalogueThatCannotBeMovedAsideIsNotReplaced) {
  // Both ways of replacing a damaged catalogue begin with moving it aside, so both are tried with
  // that move refused.
  for (const bool withBackup : {true, false}) {
    SCOPED_TRACE(withBackup ? "with a backup" : "without a backup");
    const std::string place = joinPath(dir.path(), withBackup ? "backed" : "bare");
    cataloguetest::makeCatalogueFolder(place);
    if (withBackup) {
      {
        CatalogueRows rows(place);
        rows.addItem({.itemNo = 1, .title = "大事な書類", .ext = "doc"});
      }
      // The compacting document lives in this block alone, so its hold on the catalogue has ended
      // when the damaged bytes are written.
      CFD3Doc compacting;
      ASSERT_TRUE(compacting.OpenFolderDatabase(place));  // leaves a good info.bk
    }
    const std::string catalogue = joinPath(place, "info.mdb");
    ASSERT_TRUE(testsupport::writeFile(catalogue, "damaged bytes"));
    // Refuses just the rename whose source is the catalogue itself. A result of 0 lets the other
    // file operations through, so the failure is met at the one step under test.
    platform::ScopedFileFaults refuse([&](const platform::FileOpCall& call) {
      return call.op == platform::FileOp::Rename && call.path == catalogue ? EACCES : 0;
    });
    platform::RecordingUserInteraction recorder;
    recorder.script({Answer::Ok, Answer::Yes, Answer::Ok});
    CFD3Doc fresh;
    int exists = 1;
    EXPECT_NE(fresh.CheckFolderDatabase(place, exists), 0);
    EXPECT_EQ(exists, 0);
    EXPECT_EQ(testsupport::readFile(catalogue), "damaged bytes");
    EXPECT_FALSE(testsupport::fileExists(catalogue + ".damaged"));
    ASSERT_EQ(recorder.shown().size(), 3u);
    // The last box names the catalogue's path, so the user can find the file that stands in the
    // way.
    EXPECT_NE(recorder.shown()[2].text.find(catalogue), std::string::npos);
  }
}

TEST_F(DocumentTest, NoAnswerKeepsTheDamagedCatalogue) {
  ASSERT_TRUE(testsupport::writeFile(joinPath(folder, "info.mdb"), "damaged bytes"));
  platform::RecordingUserInteraction recorder;
  // The first answer closes the error box, the second refuses the backup. The check then fails,
  // and the file keeps its bytes because nothing was agreed to.
  recorder.script({Answer::Ok, Answer::No});
  int exists = 0;
  EXPECT_NE(doc.CheckFolderDatabase(folder, exists), 0);
  EXPECT_EQ(testsupport::readFile(joinPath(folder, "info.mdb")), "damaged bytes");
}

TEST_F(DocumentTest, CatalogueOfAnotherVersionIsRefused) {
  {
    CatalogueRows rows(folder);
    rows.db().execute("UPDATE SysEnv SET DatabaseVersion = 20000");
  }
  platform::RecordingUserInteraction recorder;
  // Starts at 1, so the 0 checked below has to come from the call: a catalogue of another version
  // counts as none that can be used.
  int exists = 1;
  EXPECT_EQ(doc.CheckFolderDatabase(folder, exists), CFD3Doc::kWrongVersion);
  EXPECT_EQ(exists, 0);
  ASSERT_EQ(recorder.shown().size(), 1u);
  EXPECT_EQ(recorder.shown()[0].text, "データベースのバージョンが違います。\n処理を中断します。");
}

TEST_F(DocumentTest, MissingFolderIsNotACatalogue) {
  int exists = 1;
  // The code 10 tells a missing folder from a folder that is there but has no catalogue; the
  // latter gives 0, likewise with exists at 0.
  EXPECT_EQ(doc.CheckFolderDatabase(joinPath(dir.path(), "none"), exists), 10);
  EXPECT_EQ(exists, 0);
}

// Opened without the check, a folder whose catalogue name is taken by a
// folder says so once, not once for the compaction and again for the open.
TEST_F(DocumentTest, AnOpenOfACatalogueThatIsNoFileSaysWhyOnce) {
  const std::string place = joinPath(dir.path(), "catdir");
  // Makes a directory at the very path where the catalogue file would be, so that both the
  // compaction and the open would fail on it.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(FolderDatabase::CataloguePath(place))));
  platform::RecordingUserInteraction recorder;
  EXPECT_FALSE(doc.OpenFolderDatabase(place));
  EXPECT_EQ(recorder.texts(), std::vector<std::string>{CatalogueNotAFileMessage(place)});
}

// A folder whose name is bytes that are no UTF-8 (a Shift-JIS name from an
// old archive) cannot be filed: no document in it could be named back. The
// user is told which folder and why, in one box, and nothing is written there.
TEST_F(DocumentTest, AFolderWhoseNameIsNoUtf8IsRefusedWithWhy) {
  const std::string sjis = joinPath(dir.path(), "\x8F\x91\x97\xDE");  // 書類 in Shift-JIS
  // The folder is made with the system call, as a QString cannot carry these bytes: decoding them
  // as UTF-8 would replace them, and a folder of another name would appear.
  ASSERT_EQ(::mkdir(sjis.c_str(), 0700), 0);
  platform::RecordingUserInteraction recorder;
  doc.LoadFolder(sjis + "/", 0);
  ASSERT_EQ(recorder.texts().size(), 1u) << recorder.texts().back();
  EXPECT_EQ(recorder.texts()[0], FolderNameNotUtf8Message(sjis));
  // The message writes the bytes that cannot be shown as \x escapes, so that the user can still
  // recognise the folder by its parent and its form.
  EXPECT_EQ(FolderNameNotUtf8Message(sjis), "フォルダの名前が UTF-8 の文字ではないため、このフォルダは使えません。"
                                            "フォルダの名前を変えてください。\n" + dir.path() + "/\\x8F\\x91\\x97\\xDE");
  int exists = 1;
  // The check refuses the folder by itself as well, with its own code, so callers that do not load
  // it learn the reason.
  EXPECT_EQ(doc.CheckFolderDatabase(sjis, exists), CFD3Doc::kFolderUnusable);
  EXPECT_EQ(exists, 0);
  EXPECT_FALSE(platform::pathExists(FolderDatabase::CataloguePath(sjis)));
}

TEST_F(DocumentTest, GetEntryRecordsReadsTheStackAndItsCurrentPage) {
  {
    CatalogueRows rows(folder);
    rows.addStackWithPages(1, 1, 3);
    rows.addItem({.itemNo = 4, .title = "x", .ext = "doc"});
  }
  doc.LoadFolder(folder + "/", 0);
  StackInfo stack;
  ItemInfo item;
  // For a stack entry both records are filled: the stack, and as the item the page that is current
  // in it.
  ASSERT_TRUE(doc.GetEntryRecords(*doc.EntryList().GetAt(0), stack, item));
  EXPECT_EQ(stack.PageCount, 3);
  EXPECT_EQ(item.StackNo, 1);
  EXPECT_EQ(item.PageNo, stack.CurPageNo);
}

// ---- the catalogue's life cycle through the document -------------------------

namespace {

// The titles in list order, so that one comparison checks order, number and names of the entries.
std::vector<std::string> entryTitles(const CFD3Doc& doc) {
  std::vector<std::string> titles;
  for (int i = 0; i < doc.EntryList().GetCount(); ++i) titles.push_back(doc.EntryList().GetAt(i)->title);
  return titles;
}

// Numbers the items from 1 in the order given: {"a", "b"} becomes item 1 "a" and item 2 "b", which
// load as "a.doc" and "b.doc". The catalogue needs no files on disk for this.
void addDocItems(const std::string& folder, std::initializer_list<const char*> titles) {
  CatalogueRows rows(folder);
  int no = 0;
  for (const char* title : titles) rows.addItem({.itemNo = ++no, .title = title, .ext = "doc"});
}

// The engine's writes fail as on a full disk while armed.
class FullDisk {
 public:
  // Replaces the write calls in the system call table of SQLite's default VFS. The table is shared
  // by the whole process, so connections that are already open fail too, and the object should
  // live just as long as the step that is to fail.
  FullDisk() {
    // The default VFS is registered by the initialisation, so looking it up before that could give
    // null.
    sqlite3_initialize();
    vfs_ = sqlite3_vfs_find(nullptr);
    const std::pair<const char*, sqlite3_syscall_ptr> refusals[] = {
        {"write", reinterpret_cast<sqlite3_syscall_ptr>(&refuseWrite)},
        {"pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&refusePwrite)},
        {"pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&refusePwrite)}};
    for (const auto& [name, refusal] : refusals) {
      sqlite3_syscall_ptr original = vfs_->xGetSystemCall(vfs_, name);
      // Which of these calls exist depends on how SQLite was built; a missing one is skipped, so
      // it is not put back later either.
      if (!original) continue;
      replaced_.emplace_back(name, original);
      vfs_->xSetSystemCall(vfs_, name, refusal);
    }
  }
  ~FullDisk() {
    for (const auto& [name, original] : replaced_) vfs_->xSetSystemCall(vfs_, name, original);
  }
  // A copy would put the original calls back when it is destroyed, while the first object is still
  // meant to refuse them.
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  static ssize_t refuseWrite(int, const void*, size_t) {
    // SQLite reads errno after a result of -1, and ENOSPC is what makes it report a full disk and
    // not a general write error.
    errno = ENOSPC;
    return -1;
  }
  static ssize_t refusePwrite(int, const void*, size_t, off_t) {
    errno = ENOSPC;
    return -1;
  }
  sqlite3_vfs* vfs_ = nullptr;
  std::vector<std::pair<const char*, sqlite3_syscall_ptr>> replaced_;
};

}  // namespace

// A full disk is told as a full disk, whether the compaction at the open
// or a change of a row meets it, not in the engine's words for the step.
TEST_F(DocumentTest, AFullDiskIsToldAsAFullDisk) {
  addDocItems(folder, {"a", "b"});
  platform::RecordingUserInteraction recorder;
  {
    FullDisk full;
    // The compaction fails, yet the open succeeds: the original catalogue is still whole and can
    // be read without writing.
    EXPECT_TRUE(doc.OpenFolderDatabase(folder));
  }
  EXPECT_EQ(recorder.texts(), (std::vector<std::string>{"空き容量が不足しています。"}));
  EXPECT_TRUE(testsupport::fileExists(joinPath(folder, "info.mdb")));
  recorder.clear();
  ItemInfo item;
  ASSERT_EQ(doc.Database().GetItemInfo(1, item), 0);
  item.Title = "changed";
  {
    FullDisk full;
    // ShowLastDbError is handed a result code and no database, so the document's database is made
    // the active one first.
    SetActiveFolderDatabase(&doc.Database());
    EXPECT_NE(ShowLastDbError(doc.Database().SetItemInfo(item, fieldmask::kItemTitle), false), 0);
  }
  EXPECT_EQ(recorder.texts(), (std::vector<std::string>{"空き容量が不足しています。"}));
  // Read again after the disk has room, to show that the failed change left the stored title as it
  // was.
  ASSERT_EQ(doc.Database().GetItemInfo(1, item), 0);
  EXPECT_EQ(item.Title, "a");
}

// A folder that takes no new files cannot have its catalogue compacted: it
// is opened all the same, and the user hears so once, not at every open.
TEST_F(DocumentTest, AReadOnlyFolderIsOpenedUncompactedAndSaidOnce) {
  {
    CatalogueRows rows(folder);
    rows.addItem({.itemNo = 5, .title = "a", .ext = "doc"});
  }
  const std::string other = joinPath(dir.path(), "other");
  cataloguetest::makeCatalogueFolder(other);
  addDocItems(other, {"b"});
  // Declares one folder unwritable and the rest writable. This works where the tests run as a user
  // whom file permissions would not stop.
  platform::setFolderWriteCheckForTests([this](const std::string& path) { return path != folder; });
  platform::RecordingUserInteraction recorder;
  // The two folders alternate because opening a folder that is already open does not try to
  // compact it. The read-only folder is thus opened anew four times, with one box in all.
  for (int open = 0; open < 3; ++open) {
    EXPECT_TRUE(doc.OpenFolderDatabase(folder));
    EXPECT_TRUE(doc.OpenFolderDatabase(other));
  }
  EXPECT_TRUE(doc.OpenFolderDatabase(folder));
  // The check is process-wide and the lambda holds this fixture, so it is removed before the test
  // ends.
  platform::setFolderWriteCheckForTests({});
  EXPECT_EQ(recorder.texts(),
            (std::vector<std::string>{"このフォルダは読み取り専用のため、データベースを最適化できません。\n" + folder}));
  EXPECT_FALSE(testsupport::fileExists(joinPath(folder, "info.bk")));
  ItemInfo item;
  // Item 5 is still found under its old number, which a compaction would have changed to 1.
  EXPECT_EQ(doc.Database().GetItemInfo(5, item), 0) << "not renumbered";
}

// Another holder of the catalogue makes it busy, not damaged: the folder is
// not accessible now, and nothing is restored over the holder's file.
TEST_F(DocumentTest, ACatalogueHeldElsewhereIsInUseNotDamaged) {
  addDocItems(folder, {"a"});
  ASSERT_TRUE(doc.OpenFolderDatabase(folder));  // leaves a backup
  // The document gives up its own hold, so that the one who holds the catalogue in the next step
  // is somebody else.
  doc.CloseFolderDatabase();
  FolderDatabase holder;
  ASSERT_EQ(holder.OpenFolder(folder, false), 0);

  platform::RecordingUserInteraction recorder;
  // The scripted Yes would agree to a restoration if one were offered, so a mistaken offer would
  // do its harm and show itself.
  recorder.script({Answer::Ok, Answer::Yes, Answer::Ok, Answer::Ok});
  int exists = 1;
  EXPECT_EQ(doc.CheckFolderDatabase(folder, exists), 120);
  EXPECT_EQ(exists, 0);
  // The check reports the busy catalogue through its result alone; the box comes from the load
  // below, so the user hears of it once.
  EXPECT_TRUE(recorder.shown().empty()) << recorder.shown().front().text;
  doc.LoadFolder(folder + "/", 0);
  ASSERT_EQ(recorder.texts().size(), 1u);
  EXPECT_EQ(recorder.texts()[0],
            "指定されたフォルダは他のプログラムで使用中のため、開けませんでした。\n"
            "そのプログラムを終了してから、もう一度開いてください。");
  EXPECT_EQ(doc.EntryList().GetCount(), 0);

  // The holder writes after the failed load and reads the text back through a fresh open. Had its
  // file been replaced meanwhile, the comment would be lost.
  ASSERT_EQ(holder.SetComment(1, "written by the holder"), 0);
  ASSERT_EQ(holder.CloseFolder(), 0);
  std::string comment;
  ASSERT_EQ(holder.OpenFolder(folder, false), 0);
  ASSERT_EQ(holder.GetAttribute(1, comment, "Comment"), 0);
  EXPECT_EQ(comment, "written by the holder");
}

// A compaction cut short between its renames leaves info.bk alone. The
// folder opens with every entry, and the user hears what happened.
TEST_F(DocumentTest, AFolderLeftByACutCompactionOpensWithEveryEntry) {
  addDocItems(folder, {"a", "b", "c"});
  ASSERT_TRUE(doc.OpenFolderDatabase(folder));
  doc.CloseFolderDatabase();
  // Removing info.mdb while info.bk stays gives the state between the two renames of a compaction:
  // the old catalogue is already set aside and the new one not yet in place.
  ASSERT_EQ(::unlink(joinPath(folder, "info.mdb").c_str()), 0);

  platform::RecordingUserInteraction recorder;
  CFD3Doc fresh;
  fresh.SetViews(&views);
  fresh.LoadFolder(folder + "/", 0);
  EXPECT_EQ(entryTitles(fresh), (std::vector<std::string>{"a.doc", "b.doc", "c.doc"}));
  ASSERT_EQ(recorder.shown().size(), 1u);
  EXPECT_NE(recorder.shown()[0].text.find("バックアップ"), std::string::npos) << recorder.shown()[0].text;
  // The backup was copied and not moved back, so a second interruption would still find it.
  EXPECT_TRUE(testsupport::fileExists(joinPath(folder, "info.bk")));
}

// Entries on screen carry catalogue numbers; a reopen of their folder (after
// a rename closed it) must not renumber under them.
TEST_F(DocumentTest, AReopenUnderLiveEntriesDoesNotRenumber) {
  addDocItems(folder, {"t1", "t2", "t3", "t4"});
  platform::RecordingUserInteraction recorder;
  doc.LoadFolder(folder + "/", 0);
  ASSERT_EQ(doc.EntryList().GetCount(), 4);
  DissolvedStack dissolved;
  // Item 2 leaves the catalogue and its entry leaves the list, so the entries left carry the
  // numbers 1, 3 and 4. A compaction at the reopen would turn 3 and 4 into 2 and 3, and the entry
  // of t3 would then read the record of t4.
  ASSERT_EQ(doc.Database().UnregisterItem(2, dissolved), 0);
  doc.DeleteEntry(1);
  doc.CloseFolderDatabase();  // as renaming the folder does

  ASSERT_TRUE(doc.OpenFolderDatabase(folder));
  for (int i = 0; i < doc.EntryList().GetCount(); ++i) {
    StackInfo stack;
    ItemInfo item;
    ASSERT_TRUE(doc.GetEntryRecords(*doc.EntryList().GetAt(i), stack, item));
    EXPECT_EQ(FileNameOf(item), doc.EntryList().GetAt(i)->title);
  }
  EXPECT_TRUE(recorder.shown().empty()) << recorder.shown().front().text;

  // Loading the folder afresh may compact: its entries are made after.
  doc.CloseFolderDatabase();
  doc.LoadFolder(folder + "/", 0);
  EXPECT_EQ(entryTitles(doc), (std::vector<std::string>{"t1.doc", "t3.doc", "t4.doc"}));
  EXPECT_EQ(doc.EntryList().GetAt(2)->number, 3) << "renumbered when loaded afresh";
}

// Rows that are neither single items nor stacks (pages of a stack that is
// missing) are not an empty folder: the catalogue is reported, not deleted.
TEST_F(DocumentTest, LeavingAnInconsistentCatalogueKeepsIt) {
  {
    CatalogueRows rows(folder);
    // Names stack 5, which has no row. The item is thus neither a single item nor a page of a
    // known stack, though the catalogue does hold a row.
    rows.addItem({.itemNo = 1, .title = "page of a lost stack", .stackNo = 5, .pageNo = 1});
  }
  const std::string other = joinPath(dir.path(), "other");
  cataloguetest::makeCatalogueFolder(other);
  platform::RecordingUserInteraction recorder;
  ASSERT_TRUE(doc.OpenFolderDatabase(folder));
  // Leaving the folder is the moment when an empty catalogue would be deleted; here the document
  // has to notice the row and keep both files.
  ASSERT_TRUE(doc.OpenFolderDatabase(other));
  EXPECT_TRUE(testsupport::fileExists(joinPath(folder, "info.mdb")));
  EXPECT_TRUE(testsupport::fileExists(joinPath(folder, "info.bk")));
  EXPECT_EQ(recorder.texts(), (std::vector<std::string>{"データベース壊れました。"}));
}

// A catalogue that cannot store thumbnails (a read-only folder) says so once
// per load, not once per image; the cells still come from the images.
TEST_F(DocumentTest, AFailureToStoreThumbnailsIsReportedOncePerLoad) {
  QImage page(400, 300, QImage::Format_RGB32);
  page.fill(Qt::white);
  {
    CatalogueRows rows(folder);
    for (int n = 1; n <= 5; ++n) {
      const std::string title = "scan" + std::to_string(n);
      ASSERT_TRUE(page.save(QString::fromStdString(joinPath(folder, title + ".bmp"))));
      rows.addItem({.itemNo = n, .title = title, .ext = "bmp"});
    }
    rows.db().execute("UPDATE ItemMST SET ImageLevel = 1");
  }
  ASSERT_TRUE(doc.OpenFolderDatabase(folder));
  // With query_only on, SQLite refuses changes on this connection but still reads. It is set after
  // the open, which compacts and has to write, and it lasts through the loads because they reuse
  // the connection of the open folder.
  CatalogueEngine(doc.Database()).executeScript("PRAGMA query_only = ON;");
  platform::RecordingUserInteraction recorder;
  // The cell sizes in list order, to compare loads that could not store thumbnails with one that
  // could.
  auto cells = [&] {
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < doc.EntryList().GetCount(); ++i)
      sizes.emplace_back(doc.EntryList().GetAt(i)->cellWidth, doc.EntryList().GetAt(i)->cellHeight);
    return sizes;
  };
  std::vector<std::pair<int, int>> unstored;
  // Two loads show that the report is limited per load and not per document: five images give one
  // box, and the next load gives one again.
  for (int load = 0; load < 2; ++load) {
    recorder.clear();
    doc.LoadFolder(folder + "/", 0);
    ASSERT_EQ(doc.EntryList().GetCount(), 5);
    EXPECT_EQ(recorder.shown().size(), 1u) << "load " << load;
    unstored = cells();
  }
  // Where thumbnails can be stored, the cells come out the same.
  CatalogueEngine(doc.Database()).executeScript("PRAGMA query_only = OFF;");
  recorder.clear();
  doc.LoadFolder(folder + "/", 0);
  EXPECT_TRUE(recorder.shown().empty());
  EXPECT_EQ(cells(), unstored);
  ThumbInfo thumb;
  int found = 0;
  // The last of the five images is looked up, so the storing went on to the end once writing was
  // allowed.
  ASSERT_EQ(doc.Database().GetThumbInfo(5, thumb, found), 0);
  EXPECT_EQ(found, 1);
}

// Folders whose names differ only in case are different folders.
TEST_F(DocumentTest, TheOpenFolderIsComparedExactly) {
  platform::RecordingUserInteraction recorder;
  // The test needs a file system that tells "Docs" from "docs"; where case is ignored both names
  // would lead to the one catalogue.
  const std::string upper = joinPath(dir.path(), "Docs");
  const std::string lower = joinPath(dir.path(), "docs");
  cataloguetest::makeCatalogueFolder(upper);
  addDocItems(upper, {"kept"});
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(lower)));
  // With Docs open, a comparison that ignored case would take docs for the open folder and report
  // a catalogue it does not have.
  ASSERT_TRUE(doc.OpenFolderDatabase(upper));
  int exists = 1;
  EXPECT_EQ(doc.CheckFolderDatabase(lower, exists), 0);
  EXPECT_EQ(exists, 0) << "docs has no catalogue";
  EXPECT_EQ(doc.CheckFolderDatabase(upper, exists), 0);
  EXPECT_EQ(exists, 1);
}

// The document's engine: one that cannot be made tells the user and ends the
// program with exit code 1; an exception while it is made says so in its own
// words.
TEST(DocumentImageEngine, TheProgramEndsWhenTheEngineCannotBeMade) {
  // One way for the making of the engine to fail, with the text the user must see: a null result
  // gives the first message, an exception of either type the second.
  struct Case {
    const char* name;
    std::function<std::unique_ptr<ImageEngine>()> maker;
    const char* message;
  };
  const Case cases[] = {
      {"no engine", [] { return std::unique_ptr<ImageEngine>(); }, kImagingInitFailedMessage},
      {"out of memory", []() -> std::unique_ptr<ImageEngine> { throw std::bad_alloc(); },
       kImagingInitExceptionMessage},
      {"the engine fails inside", []() -> std::unique_ptr<ImageEngine> { throw std::runtime_error("engine failed"); },
       kImagingInitExceptionMessage},
  };
  std::vector<int> exitCodes;
  CFD3Doc::SetFatalExitHandler([&exitCodes](int code) { exitCodes.push_back(code); });
  for (const Case& c : cases) {
    platform::RecordingUserInteraction boxes;
    exitCodes.clear();
    CFD3Doc doc;
    SetImageEngineMaker(c.maker);
    doc.CreateImageEngine(true);
    // An empty maker brings back the normal one, on which the last part of this test relies. It is
    // reset before the checks, so a failing case does not affect the next.
    SetImageEngineMaker({});
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{c.message}) << c.name;
    EXPECT_EQ(exitCodes, std::vector<int>{1}) << c.name;
    EXPECT_EQ(doc.imageEngine(), nullptr) << c.name;
  }
  // The handler refers to the local list of exit codes and would outlive it, so it is taken out
  // here.
  CFD3Doc::SetFatalExitHandler(nullptr);
  platform::RecordingUserInteraction boxes;
  CFD3Doc doc;
  doc.CreateImageEngine(false);
  EXPECT_NE(doc.imageEngine(), nullptr);
  EXPECT_TRUE(boxes.shown().empty());
}

// What the document asks and tells while it opens, loads and starts its
// engine goes to its delegate, with the texts, icons and order of its boxes,
// and no box is shown beside it.
TEST_F(DocumentTest, QuestionsAndErrorsGoThroughTheDocumentsDelegate) {
  // The recording delegate writes the kind of box, the caption in brackets and the text into one
  // line; this is the part between kind and text.
  const std::string caption = std::string(" [") + platform::kDefaultCaption + "] ";
  const std::string damagedQuestion =
      "? question" + caption + "データベースが壊れています。\nバックアップを使用しますか？";
  // One situation: the answers for the questions, the act that brings it about, and the beginnings
  // of the lines the delegate must receive.
  struct Case {
    const char* name;
    std::vector<Answer> answers;
    // Readies the folder, then does what the user did to it.
    std::function<void(CFD3Doc&, const std::string& place)> act;
    std::vector<std::string> said;  // each line starts so
  };
  // Prepares a folder with one item and a good info.bk. The compacting document ends with the
  // lambda, so the catalogue is free again for the case that follows.
  const auto compacted = [](const std::string& place) {
    addDocItems(place, {"a"});
    CFD3Doc compacting;
    ASSERT_TRUE(compacting.OpenFolderDatabase(place));  // leaves a backup
  };
  const Case cases[] = {
      {"a damaged catalogue without a backup, restored",
       {Answer::Yes},
       [](CFD3Doc& d, const std::string& place) {
         ASSERT_TRUE(testsupport::writeFile(joinPath(place, "info.mdb"), "damaged bytes"));
         int exists = 0;
         EXPECT_EQ(d.CheckFolderDatabase(place, exists), 0);
       },
       {"error" + caption + "DAO エラー コード", damagedQuestion,
        "warning" + caption + "バックアップが使用できません\n初期化します。\n壊れたデータベースは次の名前で残しました"}},
      {"a damaged catalogue, the backup refused",
       {Answer::No},
       [](CFD3Doc& d, const std::string& place) {
         ASSERT_TRUE(testsupport::writeFile(joinPath(place, "info.mdb"), "damaged bytes"));
         int exists = 0;
         EXPECT_NE(d.CheckFolderDatabase(place, exists), 0);
       },
       {"error" + caption + "DAO エラー コード", damagedQuestion}},
      {"a catalogue of another version",
       {},
       [](CFD3Doc& d, const std::string& place) {
         CatalogueRows(place).db().execute("UPDATE SysEnv SET DatabaseVersion = 20000");
         d.LoadFolder(place + "/", 0);
       },
       {"error" + caption + "データベースのバージョンが違います。\n処理を中断します。",
        "warning" + caption + "指定されたフォルダにアクセスできませんでした。"}},
      {"a catalogue held elsewhere",
       {},
       [&](CFD3Doc& d, const std::string& place) {
         compacted(place);
         // Lives until the act returns, so it holds the catalogue during the whole load.
         FolderDatabase holder;
         ASSERT_EQ(holder.OpenFolder(place, false), 0);
         d.LoadFolder(place + "/", 0);
       },
       {"warning" + caption + "指定されたフォルダは他のプログラムで使用中のため、開けませんでした。"}},
      {"a read-only folder",
       {},
       [](CFD3Doc& d, const std::string& place) {
         addDocItems(place, {"a"});
         platform::setFolderWriteCheckForTests([&](const std::string& path) { return path != place; });
         EXPECT_TRUE(d.OpenFolderDatabase(place));
         // Reset inside the act, because the check refers to the path passed in and would also
         // apply to the next cases.
         platform::setFolderWriteCheckForTests({});
       },
       {"information" + caption + "このフォルダは読み取り専用のため、データベースを最適化できません。"}},
      {"a compaction cut short",
       {},
       [&](CFD3Doc& d, const std::string& place) {
         compacted(place);
         ASSERT_EQ(::unlink(joinPath(place, "info.mdb").c_str()), 0);
         d.LoadFolder(place + "/", 0);
       },
       {"information" + caption + "前回のデータベースの最適化が中断されていました。"}},
      {"a full disk at the compaction",
       {},
       [](CFD3Doc& d, const std::string& place) {
         addDocItems(place, {"a"});
         FullDisk full;
         EXPECT_TRUE(d.OpenFolderDatabase(place));
       },
       {"warning" + caption + "空き容量が不足しています。"}},
      {"no image engine",
       {},
       [](CFD3Doc& d, const std::string&) {
         int exitCode = 0;
         CFD3Doc::SetFatalExitHandler([&exitCode](int code) { exitCode = code; });
         SetImageEngineMaker([] { return std::unique_ptr<ImageEngine>(); });
         d.CreateImageEngine(true);
         SetImageEngineMaker({});
         // The handler above refers to a local variable, so the fixture's own is put back before
         // the act returns.
         CFD3Doc::SetFatalExitHandler([](int code) { FAIL() << "program would end with " << code; });
         EXPECT_EQ(exitCode, 1);
       },
       {"error" + caption + kImagingInitFailedMessage}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder for each case, "case1", "case2" and so on, so that files left by one case do
    // not reach the next.
    const std::string place = joinPath(dir.path(), "case" + std::to_string(++n));
    cataloguetest::makeCatalogueFolder(place);
    // Declared outside the block of the document, so the delegate outlives it and also hears what
    // might be said while the document is destroyed.
    testsupport::RecordingJobDelegate sayings;
    sayings.answers.assign(c.answers.begin(), c.answers.end());
    platform::RecordingUserInteraction boxes;
    {
      CFD3Doc d;
      d.SetJobDelegate(&sayings);
      c.act(d, place);
    }
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text;
    // The number of lines is compared first, so that the loop below cannot run past what was said
    // and an extra line does not go unseen.
    ASSERT_EQ(sayings.said.size(), c.said.size()) << ::testing::PrintToString(sayings.said);
    // Beginnings are compared, since some texts go on with error details or paths that vary with
    // the case.
    for (std::size_t i = 0; i < c.said.size(); ++i)
      EXPECT_TRUE(sayings.said[i].starts_with(c.said[i])) << sayings.said[i];
  }
}

// Work running off the document's thread does not call its delegate, which
// belongs to the document's thread: it shows the program's box, which the
// off-thread runner relays.
TEST_F(DocumentTest, TheDelegateIsNotAskedOffTheDocumentsThread) {
  testsupport::RecordingJobDelegate sayings;
  doc.SetJobDelegate(&sayings);
  platform::RecordingUserInteraction boxes;
  int exitCode = 0;
  CFD3Doc::SetFatalExitHandler([&exitCode](int code) { exitCode = code; });
  SetImageEngineMaker([] { return std::unique_ptr<ImageEngine>(); });
  // Joining before the checks makes it sound to read the plain exit code and the recorders here,
  // as the other thread has ended.
  std::thread([this] { doc.CreateImageEngine(true); }).join();
  SetImageEngineMaker({});
  CFD3Doc::SetFatalExitHandler([](int code) { FAIL() << "program would end with " << code; });
  EXPECT_EQ(exitCode, 1);
  EXPECT_TRUE(sayings.said.empty());
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{kImagingInitFailedMessage});
  // The delegate is a local and the document belongs to the fixture, which outlives it, so the
  // pointer is taken back before the test returns.
  doc.SetJobDelegate(nullptr);
}

TEST_F(DocumentTest, EditsOfAStackChangeTheEntriesInPlaceAndAnnounceItWithoutABox) {
  {
    CatalogueRows rows(folder);
    rows.addStackWithPages(1, 1, 3);
    rows.addItem({.itemNo = 4, .title = "memo", .ext = "txt"});
  }
  doc.LoadFolder(folder + "/", 0);
  ASSERT_TRUE(doc.OpenFolderDatabase(folder));
  ASSERT_EQ(doc.EntryList().GetCount(), 2);
  platform::RecordingUserInteraction recorder;

  // The current page out: a new entry, and the stack's own entry rebuilt.
  views.calls.clear();
  // Takes page 1 out of the stack of three. The page becomes a single item at the end of the list,
  // index 2, and the stack keeps its place with two pages.
  const EditResult out = doc.Edits().UnstackOne(0, false);
  EXPECT_TRUE(out.done());
  EXPECT_TRUE(out.failures.empty());
  ASSERT_EQ(doc.EntryList().GetCount(), 3);
  EXPECT_EQ(out.index, 2);
  EXPECT_EQ(doc.EntryList().GetAt(2)->title, "s1p1.bmp");
  EXPECT_EQ(views.calls, (std::vector<std::string>{"add 2 item+page", "entry 0 cell", "changed edit ended"}));

  // The single items stacked again under the first one's title, the title
  // made free of the stack that bears it.
  views.calls.clear();
  // Stacks entries 1 and 2, "memo" and the page taken out above. The entries are removed from the
  // higher index down, so removing 2 does not shift 1, and the new stack takes the place of the
  // first.
  const EditResult stacked = doc.Edits().Stack({1, 2}, 1, 5, 6);
  ASSERT_TRUE(stacked.done());
  ASSERT_EQ(doc.EntryList().GetCount(), 2);
  const DisplayEntry* made = doc.EntryList().GetAt(stacked.index);
  EXPECT_TRUE(made->isStack());
  EXPECT_EQ(made->title, "memo");
  EXPECT_EQ(views.calls, (std::vector<std::string>{"removed 2", "removed 1", "add 1 stack", "changed edit ended"}));

  // A new title stored: the entry bears it, and it is announced.
  StackInfo record;
  // The record is read from the database and then changed, so the fields other than the title go
  // back as they were stored.
  ASSERT_EQ(doc.Database().GetStackInfo(made->number, record), 0);
  record.Title = "見積";
  std::vector<ItemInfo> pages;
  views.calls.clear();
  EXPECT_TRUE(doc.Edits().RetitleStack(stacked.index, record, pages, {}).done());
  EXPECT_EQ(doc.EntryList().GetAt(stacked.index)->title, "見積");
  // A new title changes one cell in place and leaves the list as it is, so no "edit ended"
  // follows.
  EXPECT_EQ(views.calls, (std::vector<std::string>{"entry 1 cell"}));

  // Not a stack: nothing done, nothing said.
  views.calls.clear();
  EXPECT_FALSE(doc.Edits().UnstackAll(99, false).done());
  EXPECT_TRUE(views.calls.empty());
  EXPECT_TRUE(recorder.shown().empty()) << ::testing::PrintToString(recorder.texts());
}


// The viewer's renames: refused without a box and without moving anything
// when the folder's file rules say no; done, the files move with the row and
// the entry on show takes the new title, the board told of that one entry.
TEST_F(DocumentTest, PageEditsRenameByTheFileRulesAndAnnounceTheEntryShowingIt) {
  {
    CatalogueRows rows(folder);
    rows.addStackWithPages(1, 1, 2);
    rows.addItem({.itemNo = 3, .title = "memo", .ext = "txt"});
    rows.addItem({.itemNo = 4, .title = "案内", .ext = "txt"});
    // The attached text of item 3 is named by the full file name plus this extension,
    // memo.txt.TXT, and must follow the item through a rename.
    rows.db().execute("UPDATE ItemMST SET TextExt = 'TXT' WHERE ItemNo = 3");
  }
  // Each file holds its own name, so its contents later tell which file was moved where. The last
  // two belong to no row and are there to be collided with.
  for (const char* name : {"memo.txt", "memo.txt.TXT", "案内.txt", "s1p1.bmp", "outside.txt", "taken.txt.TXT"})
    ASSERT_TRUE(testsupport::writeFile(joinPath(folder, name), name));
  doc.LoadFolder(folder + "/", 0);
  ASSERT_TRUE(doc.OpenFolderDatabase(folder));
  ASSERT_EQ(doc.EntryList().GetCount(), 3);
  const int memoEntry = doc.EntryList().Find(0, 3);
  const int stackEntry = doc.EntryList().Find(1, 1);
  platform::RecordingUserInteraction recorder;
  PageEdits edits(doc);
  ItemInfo memo;
  ASSERT_EQ(doc.Database().GetItemInfo(3, memo), 0);

  using Status = PageEditResult::Status;
  // The title asked for and both parts of the answer: the status of the edit, and the finding of
  // the file rules.
  struct Refusal {
    const char* title;
    Status status;
    DocumentRename files;
  };
  // The files part stays at Done where the title is refused without the file rules. "OUTSIDE"
  // collides with outside.txt because the comparison ignores case, and "taken" would be free
  // itself, but its text would become taken.txt.TXT, which exists.
  const Refusal refusals[] = {
      {"memo", Status::Unchanged, DocumentRename::Done},
      {"", Status::InvalidTitle, DocumentRename::Done},
      {"案内", Status::TitleTaken, DocumentRename::Done},           // another page's title
      {"OUTSIDE", Status::TitleTaken, DocumentRename::NameTaken},        // a file the catalogue does not know
      {"taken", Status::FilesRefused, DocumentRename::TextNameTaken},  // the attached text's new name
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.title);
    views.calls.clear();
    ItemInfo renamed;
    const PageEditResult result = edits.RenamePage(memo, r.title, renamed);
    EXPECT_EQ(result.status, r.status);
    EXPECT_EQ(result.files, r.files);
    // The output record is filled on a refusal too, with the old title, so a caller can go on
    // showing it.
    EXPECT_EQ(renamed.Title, "memo");
    EXPECT_EQ(testsupport::readFile(joinPath(folder, "memo.txt")), "memo.txt");
    EXPECT_EQ(testsupport::readFile(joinPath(folder, "memo.txt.TXT")), "memo.txt.TXT");
    ItemInfo row;
    ASSERT_EQ(doc.Database().GetItemInfo(3, row), 0);
    EXPECT_EQ(row.Title, "memo");
    EXPECT_EQ(doc.EntryList().GetAt(memoEntry)->title, "memo.txt");
    EXPECT_TRUE(views.calls.empty());
  }

  views.calls.clear();
  ItemInfo renamed;
  ASSERT_TRUE(edits.RenamePage(memo, "メモ", renamed).done());
  EXPECT_EQ(renamed.Title, "メモ");
  EXPECT_EQ(renamed.LastModifiedDate, platform::todayYmd());
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(joinPath(folder, "memo.txt"))));
  // The contents still read "memo.txt", so the file was moved and not written anew.
  EXPECT_EQ(testsupport::readFile(joinPath(folder, "メモ.txt")), "memo.txt");
  EXPECT_EQ(testsupport::readFile(joinPath(folder, "メモ.txt.TXT")), "memo.txt.TXT");
  ItemInfo row;
  ASSERT_EQ(doc.Database().GetItemInfo(3, row), 0);
  EXPECT_EQ(row.Title, "メモ");
  EXPECT_EQ(row.LastAccessedDate, platform::todayYmd());
  EXPECT_EQ(doc.EntryList().GetAt(memoEntry)->title, "メモ.txt");
  EXPECT_EQ(doc.EntryList().GetAt(memoEntry)->lastModifiedDate, platform::todayYmd());
  EXPECT_EQ(views.calls, (std::vector<std::string>{"entry " + std::to_string(memoEntry) + " cell"}));

  // A stacked page's rename is told as its stack's.
  ItemInfo page;
  // Page 1 of stack 1. It has no entry of its own in the list, so the change has to be announced
  // for the stack's entry.
  ASSERT_EQ(doc.Database().Stack2Item(1, 1, page), 0);
  views.calls.clear();
  ASSERT_TRUE(edits.RenamePage(page, "表紙", renamed).done());
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(joinPath(folder, "表紙.bmp"))));
  EXPECT_EQ(views.calls, (std::vector<std::string>{"entry " + std::to_string(stackEntry) + " cell"}));

  // The stack: a free title is stored and shown, its own again is nothing.
  views.calls.clear();
  ASSERT_TRUE(edits.RenameStack(1, "請求書一式").done());
  EXPECT_EQ(edits.StackTitle(1), "請求書一式");
  EXPECT_EQ(doc.EntryList().GetAt(stackEntry)->title, "請求書一式");
  EXPECT_EQ(views.calls, (std::vector<std::string>{"entry " + std::to_string(stackEntry) + " cell"}));
  views.calls.clear();
  EXPECT_EQ(edits.RenameStack(1, "請求書一式").status, Status::Unchanged);
  // A stack without a row fails at the row and not as a refused title, and nothing is announced.
  EXPECT_EQ(edits.RenameStack(99, "x").status, Status::RowFailed);
  EXPECT_TRUE(views.calls.empty());
  EXPECT_TRUE(recorder.shown().empty()) << ::testing::PrintToString(recorder.texts());
}

// What the viewer stores when it leaves a page: the registration's texts,
// the dates (the modified date only when something was saved), the
// annotations and a thumbnail made again, each told to the entry's tile.
TEST_F(DocumentTest, PageEditsStoreWhatTheViewerSavesAndTellTheTile) {
  {
    CatalogueRows rows(folder);
    rows.addItem({.itemNo = 1, .title = "memo", .ext = "bmp", .date = 20200101});
  }
  doc.LoadFolder(folder + "/", 0);
  ASSERT_TRUE(doc.OpenFolderDatabase(folder));
  // The line expected for each change: one notification for this item's tile, with no reload of
  // the list.
  const std::string tell = "entry " + std::to_string(doc.EntryList().Find(0, 1)) + " cell";
  platform::RecordingUserInteraction recorder;
  PageEdits edits(doc);
  FolderDatabase& db = doc.Database();
  ItemInfo item;
  ASSERT_EQ(db.GetItemInfo(1, item), 0);
  const int today = platform::todayYmd();

  views.calls.clear();
  // The first record is the page as it was shown, the second as it is now; here they are equal and
  // nothing was saved, so the access date alone becomes today.
  ItemInfo shown = item;
  ASSERT_EQ(edits.RecordPageLeft(shown, item, false), 0);
  ItemInfo row;
  ASSERT_EQ(db.GetItemInfo(1, row), 0);
  EXPECT_EQ(row.LastAccessedDate, today);
  EXPECT_NE(row.LastModifiedDate, today);
  shown = item;
  item.OfficialDate = 20261111;
  ASSERT_EQ(edits.RecordPageLeft(shown, item, true), 0);
  ASSERT_EQ(db.GetItemInfo(1, row), 0);
  EXPECT_EQ(row.LastModifiedDate, today);
  EXPECT_EQ(row.OfficialDate, 20261111);
  // Both departures are told to the tile, even the one that changed just the access date.
  EXPECT_EQ(views.calls, (std::vector<std::string>{tell, tell}));

  ASSERT_EQ(edits.SaveAttributes(1, "山田", "請求", "済"), 0);
  std::string creator;
  db.GetAttribute(1, creator, "Creator");
  EXPECT_EQ(creator, "山田");

  AnnBox box;
  box.ItemNo = 1;
  box.BoxLeft = 10;
  box.BoxTop = 20;
  box.BoxRight = 110;
  box.BoxBottom = 80;
  box.BoxString = "確認済";
  // The same box twice gives two stored annotations, so equal boxes are not merged.
  ASSERT_EQ(edits.SaveAnnotations(1, {box, box}), 0);
  ASSERT_EQ(edits.PageAnnotations(1).size(), 2u);
  EXPECT_EQ(edits.PageAnnotations(1)[0].BoxString, "確認済");
  // Saving replaces the page's whole set, so an empty list removes the annotations that were
  // there.
  ASSERT_EQ(edits.SaveAnnotations(1, {}), 0);
  EXPECT_TRUE(edits.PageAnnotations(1).empty());

  doc.CreateImageEngine(false);
  ASSERT_NE(doc.imageEngine(), nullptr);
  const std::string picture = joinPath(folder, "page.png");
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  ASSERT_TRUE(image.save(QString::fromStdString(picture)));
  // The thumbnail is made from what the engine has loaded, which here is page.png and not the
  // item's own file; the item just says where to store it.
  ASSERT_EQ(doc.imageEngine()->LoadFile(picture, 0, 1, 1), 0);
  views.calls.clear();
  ASSERT_EQ(edits.StoreThumbnail(item, doc.imageEngine()), 0);
  ThumbInfo thumb;
  ASSERT_EQ(db.GetThumbInfoFromItemNo(1, row, thumb), 0);
  EXPECT_GT(thumb.ThumbData.size(), 0u);
  // A page that could not be read keeps no stale picture.
  edits.StoreThumbnail(item, nullptr);
  // Emptied before the read, as the call may find no thumbnail and leave the old bytes standing.
  thumb = ThumbInfo{};
  db.GetThumbInfoFromItemNo(1, row, thumb);
  EXPECT_TRUE(thumb.ThumbData.empty());
  // Two lines for two calls: clearing the picture is told to the tile just like storing one.
  EXPECT_EQ(views.calls, (std::vector<std::string>{tell, tell}));
  EXPECT_TRUE(recorder.shown().empty()) << ::testing::PrintToString(recorder.texts());
}
