// Work that holds the document, as the window meets it: what arrives while a
// drop's import or a refresh runs (a list import that a second start hands
// over, a posted command, the user's drop, a change of the folder tree, a
// close of the window) waits, is refused or ends the work; the progress
// dialog's Cancel still works; and the window's open folder stays the one it
// chose, whatever folders the work opened.

#include "browser/folder_tree.h"
#include "catalogue/job_thread.h"
#include "dialogs/command_ids.h"
#include "dialogs/progress_dialogs.h"
#include "platform/file_seam.h"
#include "shell/posted_message.h"
#include "tests/browser/view_fixture.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace {

class JobHoldTest : public BrowserViewFixture {
 protected:
  void SetUp() override {
    BrowserViewFixture::SetUp();
    outside = desktop.path() + "/../" + platform::fileNameOf(desktop.path()) + "-外";
    outside = platform::withoutTrailingSlash(QDir::cleanPath(QString::fromStdString(outside)).toStdString());
    QDir().mkpath(QString::fromStdString(outside));
  }
  void TearDown() override {
    BrowserViewFixture::TearDown();
    QDir(QString::fromStdString(outside)).removeRecursively();
  }

  // The list import of the sibling application, handed over as a second
  // start hands it: its request and file in the program's import folder.
  void handOverListImport() {
    const std::string importFolder = platform::workFolder("import");
    QDir().mkpath(QString::fromStdString(importFolder));
    ASSERT_TRUE(testsupport::writeFile(importFolder + "/req.ini",
                                       "[Command]\nImportObjCount=1\n[ImportObj1]\nItemCount=1\nItemTitle1=memo\n"
                                       "ItemExt1=txt\n"));
    ASSERT_TRUE(testsupport::writeFile(importFolder + "/memo.txt", "handed over"));
    frame->SetCommandLine(QStringLiteral("/Import req.ini"));
    QObject::connect(frame.get(), &CMainFrame::pendingWorkServed, [this] {
      servedWhileHeld.push_back(document.LentElsewhere() || JobTracker::Instance().Running());
    });
  }

  // Files dropped on the board by another program.
  void dropOnBoard(const std::vector<std::string>& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
    data->setUrls(urls);
    const QPoint at(100, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(board->viewport(), &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(board->viewport(), &dropped);
  }

  // Runs during on the window's thread, once, at the first file operation of
  // the work's thread on a path below one of unders; the work waits
  // meanwhile.
  std::unique_ptr<platform::ScopedFileFaults> whileWorkIsAt(std::vector<std::string> unders,
                                                            std::function<void()> during) {
    return std::make_unique<platform::ScopedFileFaults>([unders, during, done = false](
                                                            const platform::FileOpCall& call) mutable {
      if (done || QThread::currentThread() == qApp->thread()) return 0;
      const auto below = [&](const std::string& under) {
        return call.path.starts_with(under) || call.to.starts_with(under);
      };
      if (std::none_of(unders.begin(), unders.end(), below)) return 0;
      done = true;
      QMetaObject::invokeMethod(qApp, during, Qt::BlockingQueuedConnection);
      return 0;
    });
  }

  std::string outside;  // a folder of another program, beside the desktop
  std::vector<bool> servedWhileHeld;
};


// A second start hands over "/Import req.ini" while files dropped on the
// board are imported: the request waits for the import's end, and no
// catalogue is ever taken for damaged (the import's is lent to it).
TEST_F(JobHoldTest, AListImportHandedOverDuringADropWaitsForTheImportsEnd) {
  ASSERT_NO_FATAL_FAILURE(showInFrame());
  ASSERT_NO_FATAL_FAILURE(handOverListImport());
  ASSERT_TRUE(testsupport::writeFile(outside + "/a.txt", "a"));
  ASSERT_TRUE(testsupport::writeFile(outside + "/b.txt", "b"));
  const auto handOver = whileWorkIsAt({outside}, [this] {
    PostMessage(frame.get(), kListImportMessage, 0);
    // The request is in the window's queue before the import goes on.
    QCoreApplication::sendPostedEvents(frame.get());
  });
  dropOnBoard({outside + "/a.txt", outside + "/b.txt"});
  QCoreApplication::sendPostedEvents();

  EXPECT_EQ(servedWhileHeld, std::vector<bool>{false});
  EXPECT_TRUE(boxes.shown().empty()) << ::testing::PrintToString(boxes.texts());
  EXPECT_TRUE(exists("a.txt"));
  EXPECT_TRUE(exists("b.txt"));
  EXPECT_TRUE(exists("KPXからのインポート/memo.txt"));
  EXPECT_FALSE(exists("KPXからのインポート2"));
  EXPECT_FALSE(exists("info.mdb.damaged"));
  // The drop's files are in the dropped folder's catalogue.
  document.LoadFolder(folder + "/", 0);
  EXPECT_NE(itemNo("a", "txt"), 0);
  EXPECT_NE(itemNo("b", "txt"), 0);
}

// The search dialog holds the program busy while it is open: a list import
// handed over meanwhile runs after it has closed.
TEST_F(JobHoldTest, AListImportHandedOverWhileTheSearchDialogIsOpenWaitsForItToClose) {
  ASSERT_NO_FATAL_FAILURE(showInFrame());
  ASSERT_NO_FATAL_FAILURE(handOverListImport());
  std::size_t servedWhileOpen = 99;
  QTimer::singleShot(0, frame.get(), [&] {
    PostMessage(frame.get(), kListImportMessage, 0);
    QTimer::singleShot(0, frame.get(), [&] {
      servedWhileOpen = servedWhileHeld.size();
      if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
    });
  });
  frame->RunCommand(cmd::kSearch);
  EXPECT_EQ(servedWhileOpen, 0u);
  EXPECT_EQ(servedWhileHeld, std::vector<bool>{false});
  EXPECT_TRUE(exists("KPXからのインポート/memo.txt"));
}

// With the desktop selected, F5 walks every folder of the desktop. The
// folders it opens are its own: meanwhile and after it the window's open
// folder and image engine are those it had, never the last folder walked.
TEST_F(JobHoldTest, TheRefreshsFoldersAreItsOwnAndTheWindowKeepsItsOpenFolder) {
  for (const char* name : {"A", "B", "C"}) {
    QDir().mkpath(QString::fromStdString(root + name));
    ASSERT_TRUE(testsupport::writeFile(root + name + "/memo.txt", name));
  }
  ASSERT_NO_FATAL_FAILURE(showInFrame());
  ASSERT_EQ(framed->SelectFolderInTree(desktop.path()), 0);
  const std::string before = document.FolderPath();
  const ImageEngine* engineBefore = document.imageEngine();

  std::string seenDuring = "(never)";
  const ImageEngine* engineDuring = nullptr;
  const auto watch = whileWorkIsAt({root + "C/"}, [&] {
    seenDuring = document.FolderPath();
    engineDuring = document.imageEngine();
  });
  frame->RunCommand(cmd::kViewRefresh);

  EXPECT_EQ(seenDuring, before);
  EXPECT_EQ(engineDuring, engineBefore);
  EXPECT_TRUE(testsupport::fileExists(root + "C/info.mdb"));
  const std::string after = document.FolderPath();
  EXPECT_TRUE(after == before || after == platform::withoutTrailingSlash(root)) << after;
  EXPECT_EQ(document.EntryList().GetFolderPath(), platform::withoutTrailingSlash(root));
}

// The window's × during F5: the close waits, the refresh stops at its next
// cancel point (folders it had not reached stay as they were) and the
// program ends, its state saved once the refresh has returned.
TEST_F(JobHoldTest, ClosingTheWindowDuringARefreshCancelsItAndEndsTheProgram) {
  for (const char* name : {"A", "B", "C"}) {
    QDir().mkpath(QString::fromStdString(root + name));
    ASSERT_TRUE(testsupport::writeFile(root + name + "/memo.txt", name));
  }
  ASSERT_NO_FATAL_FAILURE(showInFrame());
  frame->show();
  ASSERT_EQ(framed->SelectFolderInTree(desktop.path()), 0);
  int ends = 0;
  frame->SetEndProgramDuringWork([&] { ++ends; });
  bool shownAfterClose = false;
  const auto closeMidway = whileWorkIsAt({root + "A/", root + "B/", root + "C/"}, [&] {
    frame->close();
    shownAfterClose = frame->isVisible();
  });
  frame->RunCommand(cmd::kViewRefresh);

  EXPECT_TRUE(shownAfterClose);
  EXPECT_EQ(ends, 1);
  // The walk went no further than the folder at hand (whose new catalogue,
  // empty, goes with it).
  int walked = 0;
  for (const char* name : {"A", "B", "C"}) walked += testsupport::fileExists(root + name + "/info.mdb") ? 1 : 0;
  EXPECT_LE(walked, 1);
  EXPECT_FALSE(JobTracker::Instance().CancelRequested());
  // What the application's end does once the loops have returned.
  EXPECT_TRUE(frame->close());
  EXPECT_FALSE(frame->isVisible());
}

// While a drop's import runs, nothing reaches the document but the progress
// dialog's Cancel: a second drop on the board, a command posted meanwhile
// and a new folder in the tree are refused; the Cancel stops the import.
TEST_F(JobHoldTest, WhileAnImportRunsOnlyItsCancelReachesTheDocument) {
  ASSERT_NO_FATAL_FAILURE(showInFrame());
  for (const char* name : {"a.txt", "b.txt", "c.txt", "later.txt"})
    ASSERT_TRUE(testsupport::writeFile(outside + "/" + name, name));
  std::vector<bool> commandWhileHeld;
  frame->SetCommandHandler(cmd::kViewRefresh, [&] { commandWhileHeld.push_back(document.LentElsewhere()); });
  FolderTree* tree = framed->GetFolderTree();
  const auto meddle = whileWorkIsAt({outside + "/a.txt"}, [&] {
    dropOnBoard({outside + "/later.txt"});
    PostCommand(frame.get(), cmd::kViewRefresh);
    QCoreApplication::sendPostedEvents(frame.get());
    tree->SetContextItem(tree->currentItem());
    tree->RunCommand(FolderTree::kCmdNewFolder);
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* progress = qobject_cast<ImportProgressDlg*>(window); progress && progress->isVisible())
        QTest::mouseClick(progress->findChild<QPushButton*>(QStringLiteral("ctl2")), Qt::LeftButton);
  });
  dropOnBoard({outside + "/a.txt", outside + "/b.txt", outside + "/c.txt"});
  QCoreApplication::sendPostedEvents();

  EXPECT_TRUE(commandWhileHeld.empty());
  EXPECT_FALSE(exists("b.txt"));
  EXPECT_FALSE(exists("c.txt"));
  EXPECT_FALSE(exists("later.txt"));
  EXPECT_TRUE(QDir(QString::fromStdString(folder)).entryList({QStringLiteral("新しいフォルダ*")}, QDir::Dirs).isEmpty());
}

}  // namespace
