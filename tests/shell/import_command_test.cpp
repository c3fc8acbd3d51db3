// The import command's own part: the loop over the chosen files under the
// import progress dialog, and the import's small dialogs. The import of one
// file is the document's (tests/document/import_file_test.cpp).

#include "document/document_views.h"
#include "document/fd3_doc.h"
#include "document/import_file.h"
#include "platform/file_ops.h"
#include "platform/file_seam.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "document/import_loop.h"
#include "dialogs/import_command.h"
#include "dialogs/import_dialogs.h"
#include "dialogs/progress_dialogs.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/support/recording_import_progress.h"
#include "tests/shell/import_fixtures.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>

#include <sys/stat.h>

#include <atomic>
#include <map>

#include <gtest/gtest.h>

namespace {

// A folder with a catalogue, and files to import into it made beside it.
class ImportLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::ensureProgramFolder());
    QDir().mkpath(QString::fromStdString(source));
    cataloguetest::makeCatalogueFolder(folder);
  }
  void TearDown() override {
    platform::setFileFaults({});
    doc.CloseFolderDatabase();
  }
  // The files, each holding its own name, as the loop takes them.
  std::vector<ImportLoopFile> files(std::initializer_list<const char*> names) {
    std::vector<ImportLoopFile> out;
    for (const char* name : names) {
      EXPECT_TRUE(testsupport::writeFile(source + "/" + name, name));
      out.push_back({source + "/" + name, std::nullopt});
    }
    return out;
  }
  bool registered(const std::string& title, const std::string& ext) {
    int found = 0, no = 0;
    return doc.Database().FindItem(title, ext, found, no) == 0 && found == 1;
  }

  platform::RecordingUserInteraction boxes;
  testsupport::TempDir dir;
  const std::string folder = dir.path() + "/書類";
  const std::string source = dir.path() + "/持ち込み";
  QWidget window;
  CFD3Doc doc;
};

// The loop's files share a few commits; a file that fails undoes only itself
// and what came before it is kept, on disk and in the catalogue.
TEST_F(ImportLoopTest, TheImportLoopKeepsTheFilesBeforeAFailure) {
  ASSERT_TRUE(doc.OpenFolderDatabase(folder));
  int copies = 0;
  platform::setFileFaults([&](const platform::FileOpCall& call) {
    if (call.op != platform::FileOp::Copy || !call.path.starts_with(source)) return 0;
    return ++copies == 2 ? EIO : 0;
  });
  EXPECT_EQ(ImportFileLoop(doc, folder, files({"a.txt", "b.txt", "c.txt"}), ImportDisplayOn(&window)), 1);
  // The failure is told by the import; the loop names the files it left out.
  ASSERT_EQ(boxes.texts().size(), 2u);
  EXPECT_EQ(boxes.texts()[1],
            "次のファイルはインポートされませんでした。\n" + source + "/b.txt\n" + source + "/c.txt");
  EXPECT_EQ(doc.Database().TransactionDepth(), 0);
  doc.CloseFolderDatabase();
  ASSERT_TRUE(doc.OpenFolderDatabase(folder));
  int count = 0;
  ASSERT_EQ(doc.Database().GetTotalItemCount(count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(registered("a", "txt"));
  EXPECT_TRUE(testsupport::fileExists(folder + "/a.txt"));
  EXPECT_FALSE(testsupport::fileExists(folder + "/b.txt"));
  EXPECT_FALSE(testsupport::fileExists(folder + "/c.txt"));
}

// Files the loop meets in the user's folders: a FIFO under a document's
// name is refused at once (the open of one would wait for a writer for
// good), a name as long as the file system allows is imported, and a
// private paper stays private in the folder.
TEST(ImportCommand, TheLoopRefusesAFifoImportsALongNameAndKeepsAPrivateFilePrivate) {
  ASSERT_TRUE(platform::ensureProgramFolder());
  platform::RecordingUserInteraction boxes;
  testsupport::TempDir dir;
  const std::string folder = dir.path() + "/書類";
  const std::string source = dir.path() + "/持ち込み";
  QDir().mkpath(QString::fromStdString(source));
  QWidget window;
  CFD3Doc doc;
  cataloguetest::makeCatalogueFolder(folder);
  std::string longStem;
  for (int i = 0; i < 83; ++i) longStem += "あ";
  const std::string longName = longStem + ".txt";  // 253 bytes
  ASSERT_EQ(::mkfifo((source + "/fifo.tif").c_str(), 0600), 0);
  ASSERT_TRUE(testsupport::writeFile(source + "/" + longName, "long"));
  ASSERT_TRUE(testsupport::writeFile(source + "/private.txt", "mine"));
  ASSERT_EQ(::chmod((source + "/private.txt").c_str(), 0600), 0);
  // The refusal raises the main window first, on the window's own thread.
  struct RaisedOn : DocumentViews {
    bool ViewerShown() const override { return false; }
    void BringMainWindowForward() override { threads.push_back(QThread::currentThread()); }
    std::vector<QThread*> threads;
  } views;
  doc.SetViews(&views);
  std::vector<ImportLoopFile> files;
  for (const std::string& name : {std::string("fifo.tif"), longName, std::string("private.txt")})
    files.push_back({source + "/" + name, std::nullopt});
  EXPECT_EQ(ImportFileLoop(doc, folder, files, ImportDisplayOn(&window)), 2);
  EXPECT_EQ(views.threads, std::vector<QThread*>{qApp->thread()});
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_NE(boxes.shown()[0].text.find("fifo.tif"), std::string::npos);
  ASSERT_TRUE(doc.Database().IsOpen());
  int found = 0, no = 0;
  ASSERT_EQ(doc.Database().FindItem(longStem, "txt", found, no), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(testsupport::readFile(folder + "/" + longName), "long");
  struct stat st {};
  ASSERT_EQ(::stat((folder + "/private.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing but the documents and the catalogue's files is left.
  for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden))
    EXPECT_TRUE(name == longName.c_str() || name == "private.txt" || name.startsWith("info."))
        << name.toStdString();
  doc.CloseFolderDatabase();
}

// A cancel is the user's own stop: the files after it are not imported and
// nothing is told about them.
TEST_F(ImportLoopTest, ACancelStopsTheLoopWithoutAWord) {
  // The user presses Cancel while the first file is copied. The copy runs
  // off the window's thread: the press is made on the window's thread, and
  // a question from the import then waits there, so the request is taken
  // before the import goes on.
  bool pressed = false;
  platform::setFileFaults([&](const platform::FileOpCall& call) {
    if (call.op != platform::FileOp::Copy || pressed) return 0;
    pressed = true;
    QMetaObject::invokeMethod(
        qApp,
        [] {
          for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<ImportProgressDlg*>(top)) static_cast<QDialog*>(progress)->reject();
        },
        Qt::BlockingQueuedConnection);
    platform::messageBox("probe", platform::Buttons::Ok, platform::Icon::Information, "probe");
    return 0;
  });
  EXPECT_EQ(ImportFileLoop(doc, folder, files({"a.txt", "b.txt", "c.txt"}), ImportDisplayOn(&window)), 1);
  EXPECT_TRUE(pressed);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"probe"});
  EXPECT_TRUE(testsupport::fileExists(folder + "/a.txt"));
  EXPECT_FALSE(testsupport::fileExists(folder + "/b.txt"));
  EXPECT_FALSE(testsupport::fileExists(folder + "/c.txt"));
}

// Under its progress dialog the loop imports off the window's thread; the
// result is the one an import on the window's thread gives (the loop with no
// display runs there): the same entries in the same order, the same files
// with the same contents.
TEST_F(ImportLoopTest, OffTheWindowsThreadTheImportGivesTheSameFolder) {
  std::vector<ImportLoopFile> chosen = files({"b.txt", "a.txt", "c.txt"});
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ASSERT_TRUE(picture.save(QString::fromStdString(source + "/写真.png")));
  chosen.push_back({source + "/写真.png", std::nullopt});
  const std::string other = dir.path() + "/控え";
  cataloguetest::makeCatalogueFolder(other);

  std::atomic<bool> copiedOffGuiThread = false;
  platform::setFileFaults([&](const platform::FileOpCall& call) {
    if (call.op == platform::FileOp::Copy && QThread::currentThread() != qApp->thread()) copiedOffGuiThread = true;
    return 0;
  });
  ASSERT_EQ(ImportFileLoop(doc, folder, chosen, ImportDisplayOn(&window)), 4);
  EXPECT_TRUE(copiedOffGuiThread);
  const auto entriesShown = [&] {
    std::vector<std::string> titles;
    for (int i = 0; i < doc.EntryList().GetCount(); ++i) titles.push_back(doc.EntryList().GetAt(i)->title);
    return titles;
  };
  const std::vector<std::string> offThread = entriesShown();

  copiedOffGuiThread = false;
  ASSERT_EQ(ImportFileLoop(doc, other, chosen, {}), 4);
  EXPECT_FALSE(copiedOffGuiThread);
  EXPECT_EQ(entriesShown(), offThread);
  EXPECT_EQ(offThread.size(), 4u);
  EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();

  const auto documents = [](const std::string& at) {
    std::map<QString, QByteArray> out;
    for (const QString& name : QDir(QString::fromStdString(at)).entryList(QDir::Files | QDir::Hidden)) {
      if (name.startsWith("info.")) continue;
      QFile file(QString::fromStdString(at) + "/" + name);
      EXPECT_TRUE(file.open(QIODevice::ReadOnly));
      out[name] = file.readAll();
    }
    return out;
  };
  const auto ours = documents(folder);
  EXPECT_EQ(ours.size(), 4u);
  EXPECT_EQ(ours, documents(other));
}

// Names as a Linux desktop gives them: the wave dash of the input methods
// (U+301C) is taken as the one Shift-JIS keeps (U+FF5E), as the title
// editor takes it; only the listed characters are refused as such, and a
// refusal among many files names the file it is about.
TEST_F(ImportLoopTest, NamesAreTakenAsTitlesKeepThemAndRefusalsNameTheFile) {
  EXPECT_EQ(ImportFileLoop(doc, folder, files({"見積書〜12月分.txt", "a#b.txt", "서류.txt", "請求書−控.txt"}), ImportDisplayOn(&window)),
            2);
  EXPECT_EQ(boxes.texts(),
            (std::vector<std::string>{
                "文書名に  '*?][#|\"\\/:<>  は使えません。\nこのファイルはインポートできません。\n" + source + "/a#b.txt",
                "文書名に、このプログラムでは保存できない文字（ハングル、絵文字など）が含まれています。\n"
                "このファイルはインポートできません。\n" + source + "/서류.txt"}));
  for (const char* title : {"見積書～12月分", "請求書－控"}) {
    EXPECT_TRUE(registered(title, "txt")) << title;
    EXPECT_TRUE(testsupport::fileExists(folder + "/" + title + ".txt")) << title;
  }
}

// An import display that keeps what the import told and asked the user,
// the threads it was called on and the moves of its bar, handed out when
// the import lets it go.
class RecordingImportDisplay : public testsupport::RecordingImportProgress {
 public:
  RecordingImportDisplay(std::vector<std::string>& said, std::vector<QThread*>& threads,
                         std::vector<BarMove>* moved = nullptr)
      : said_(said), threads_(threads), moved_(moved) {}
  ~RecordingImportDisplay() override {
    said_.insert(said_.end(), said.begin(), said.end());
    if (moved_) *moved_ = moves;
  }
  platform::Answer Ask(const std::string& text, platform::Buttons buttons, platform::Icon icon,
                       const std::string& caption) override {
    threads_.push_back(QThread::currentThread());
    return RecordingJobDelegate::Ask(text, buttons, icon, caption);
  }
  void Tell(const std::string& text, platform::Icon icon, const std::string& caption) override {
    threads_.push_back(QThread::currentThread());
    RecordingJobDelegate::Tell(text, icon, caption);
  }

 private:
  std::vector<std::string>& said_;
  std::vector<QThread*>& threads_;
  std::vector<BarMove>* moved_;
};

// The bar of an import of several files, a file of several pages among
// them, only moves on while it shows one line: each file and each page
// starts at 0 and never goes back.
TEST_F(ImportLoopTest, TheImportBarNeverStepsBackWithinAFileOrPage) {
  std::vector<ImportLoopFile> chosen = files({"a.txt"});
  ASSERT_TRUE(importtest::writeG4Tiff(source + "/束.tif", 2, 300, 400));
  chosen.push_back({source + "/束.tif", std::nullopt});
  chosen.push_back(files({"b.txt"}).front());
  std::vector<std::string> said;
  std::vector<QThread*> threads;
  std::vector<testsupport::RecordingImportProgress::BarMove> moves;
  ASSERT_EQ(ImportFileLoop(doc, folder, chosen, [&]() -> std::unique_ptr<ImportProgress> {
              return std::make_unique<RecordingImportDisplay>(said, threads, &moves);
            }),
            3);
  EXPECT_TRUE(said.empty()) << said.front();
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < moves.size(); ++i) {
    if (lines.empty() || lines.back() != moves[i].line) {
      lines.push_back(moves[i].line);
      continue;
    }
    EXPECT_GE(moves[i].position, moves[i - 1].position) << moves[i].line << " at move " << i;
  }
  // The window shows the latest line when it gets to it: on a busy machine
  // a line may be passed over, but none comes back nor comes out of turn.
  const std::vector<std::string> order = {"a.txt 1/3", "束.tif 2/3", "束の1頁目.tif をインポート中です。",
                                          "束の2頁目.tif をインポート中です。", "b.txt 3/3"};
  ASSERT_FALSE(lines.empty());
  auto next = order.begin();
  for (const std::string& line : lines) {
    next = std::find(next, order.end(), line);
    ASSERT_NE(next, order.end()) << line << " out of turn or unknown";
    ++next;
  }
}

// What goes wrong in an import is told, never asked: a file's own failure
// through the import's display on the window's thread while the work runs
// off it, the files left out through the document's delegate once the
// display has gone. No message box of the program's is shown.
TEST_F(ImportLoopTest, AnImportsFailuresAreToldThroughItsDisplayAndTheDocument) {
  const std::string stopped = "warning [インポート] 次のファイルはインポートされませんでした。";
  struct Case {
    const char* what;
    std::function<int(const platform::FileOpCall&)> copy;  // the second file's copy
    std::vector<std::string> shown;                          // by the display
    bool leftOut;                                            // b.txt and c.txt told
  };
  const Case cases[] = {
      {"a refused name", nullptr,
       {"warning [ブリンデル] 文書名に  '*?][#|\"\\/:<>  は使えません。\nこのファイルはインポートできません。\n" + source +
        "/b#.txt"},
       false},
      {"a copy that fails", [](const platform::FileOpCall&) { return EIO; },
       {"warning [ブリンデル] エラーが発生しました。\n処理を中断します。"}, true},
      {"a full disk", [](const platform::FileOpCall&) { return ENOSPC; },
       {"warning [ブリンデル] 空き容量が不足しています。"}, true},
      {"an import that throws", [](const platform::FileOpCall&) -> int { throw std::bad_alloc(); },
       {"warning [インポート] インポート中にエラーが発生しました。\n処理を中断します。"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir target;
    const std::string into = target.path() + "/書類";
    cataloguetest::makeCatalogueFolder(into);
    std::vector<ImportLoopFile> chosen = files({"a.txt", c.copy ? "b.txt" : "b#.txt", "c.txt"});
    platform::ScopedFileFaults faults([&](const platform::FileOpCall& call) {
      const bool second = call.op == platform::FileOp::Copy && call.path == chosen[1].path;
      return second && c.copy ? c.copy(call) : 0;
    });
    std::vector<std::string> shown;
    std::vector<QThread*> threads;
    testsupport::RecordingJobDelegate document;
    doc.SetJobDelegate(&document);
    ImportFileLoop(doc, into, chosen, [&]() -> std::unique_ptr<ImportProgress> {
      return std::make_unique<RecordingImportDisplay>(shown, threads);
    });
    doc.SetJobDelegate(nullptr);
    doc.CloseFolderDatabase();
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(threads, std::vector<QThread*>(c.shown.size(), qApp->thread()));
    if (c.leftOut) {
      ASSERT_EQ(document.said.size(), 1u);
      EXPECT_EQ(document.said[0], stopped + "\n" + chosen[1].path + "\n" + chosen[2].path);
    } else {
      EXPECT_TRUE(document.said.empty()) << document.said.front();
    }
    EXPECT_TRUE(boxes.shown().empty()) << boxes.texts().front();
  }
}

TEST(ImportDialogs, TheImportDialogRefusesMoreFilesThanTheFolderTakes) {
  platform::RecordingUserInteraction boxes;
  CDlgImport dialog(nullptr, 2);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ファイルのインポート"));
  EXPECT_TRUE(dialog.CheckSelection({"/a", "/b"}));
  EXPECT_TRUE(dialog.CheckSelection({"/a"}));
  EXPECT_TRUE(boxes.shown().empty());
  EXPECT_FALSE(dialog.CheckSelection({"/a", "/b", "/c"}));
  ASSERT_EQ(boxes.shown().size(), 1u);
  EXPECT_EQ(boxes.shown()[0].text,
            "インポートできるファイル数を超えています。\nこのフォルダにインポートできるファイル数は 2件です。");
  EXPECT_EQ(boxes.shown()[0].caption, "インポート");
}

TEST(ImportDialogs, TheExtensionFilterAddsDeletesAndJoinsPatterns) {
  ExtensionFilterDlg dialog(nullptr, 1);
  EXPECT_EQ(dialog.objectName(), QStringLiteral("dlg10110"));
  ASSERT_EQ(dialog.candidates()->count(), 8);
  dialog.SetResult(QStringLiteral("*.bmp, *.tif"));
  EXPECT_EQ(dialog.chosen()->count(), 2);
  EXPECT_FALSE(dialog.deleteButton()->isEnabled());
  dialog.candidates()->setCurrentRow(6);  // the word processor's five patterns in one row
  dialog.OnAdd();
  EXPECT_TRUE(dialog.deleteButton()->isEnabled());
  EXPECT_EQ(dialog.chosen()->currentItem()->text(), QStringLiteral("*.jsw, *.jaw, *.jbw, *.jfw, *.jtd"));
  dialog.chosen()->setCurrentRow(2);
  dialog.OnDelete();  // the last: the one before takes its place
  EXPECT_EQ(dialog.chosen()->currentRow(), 1);
  dialog.accept();
  EXPECT_EQ(dialog.Result(), QStringLiteral("*.bmp, *.tif"));
  for (int i = 0; i < 2; ++i) {
    dialog.chosen()->setCurrentRow(0);
    dialog.OnDelete();
  }
  EXPECT_FALSE(dialog.deleteButton()->isEnabled());
  dialog.accept();
  EXPECT_EQ(dialog.Result(), QString());
}

}  // namespace
