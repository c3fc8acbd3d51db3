// Scanning: the page file writer, the title of a scan, the registration of
// the page files, and whole scans through the frame with the in-process
// scanner and with SANE's "test" backend.

#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "document/app_profile.h"
#include "document/fd3_doc.h"
#include "document/import_file.h"
#include "platform/clock.h"
#include "platform/file_seam.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/scanner.h"
#include "platform/user_interaction.h"
#include "dialogs/busy_flag.h"
#include "dialogs/command_ids.h"
#include "document/kankyo_settings.h"
#include "shell/main_frame.h"
#include "dialogs/main_window.h"
#include "shell/posted_message.h"
#include "shell/scan_controller.h"
#include "shell/scan_page_writer.h"
#include "document/scan_registration.h"
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/document/scan_fixture.h"
#include "tests/shell/fresh_environment.h"
#include "tests/shell/wait_until.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>

using testsupport::readFile;

namespace {

// The copy by memcpy allows any offset, aligned or not, such as 2 for the file size in a bitmap.
// The bytes are taken in the host's order, which matches the file's little-endian fields on a
// little-endian machine. Nothing checks the range, so the caller must know that four bytes follow
// `at`.
std::uint32_t get32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

// ---- the page file -----------------------------------------------------------

std::vector<std::uint8_t> header(int width, int height, int bits, std::uint32_t stated = 0, std::uint32_t used = 0) {
  // Builds the 40-byte info header alone; a test appends the palette and pixels its case needs.
  // Every field not set below stays zero.
  std::vector<std::uint8_t> h(40, 0);
  // Offsets count from the start of the info header. A negative height passes through the unsigned
  // cast with its bits unchanged, so -4 is stored as 0xFFFFFFFC and reads back as -4.
  const auto put = [&](std::size_t at, std::uint32_t v) { std::memcpy(h.data() + at, &v, 4); };
  put(0, 40);
  put(4, static_cast<std::uint32_t>(width));
  put(8, static_cast<std::uint32_t>(height));
  // Planes and depth are 16-bit fields. Writing the low byte is enough for values under 256, as
  // the high byte is already zero.
  h[12] = 1;
  h[14] = static_cast<std::uint8_t>(bits);
  // The stated image size; 0 leaves it open, and the reader has to work out the row length another
  // way.
  put(20, stated);
  // The number of palette entries; 0 leaves it to the depth, so 8 bits then means 256 entries.
  put(32, used);
  return h;
}

class PageWriterTest : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return dir.file(name); }
  // A free-space probe answering 2^40 bytes, so that space never decides the result in tests about
  // something else.
  static std::optional<std::uint64_t> plenty(const std::string&) { return std::uint64_t{1} << 40; }
  testsupport::TempDir dir;
};

// Covers how long a source row is taken to be: 78 stated bytes over 2 rows gives 39 in the first
// block, while the flag `true` makes the second block's rows 40 bytes long as they stand.
TEST_F(PageWriterTest, RowsArePaddedToFourBytesAndTheHeadersAgree) {
  // 13 pixels of 24 bits: 39 bytes of pixels in rows of 40; the source rows
  // are 39 bytes long (the stated size over the height).
  std::vector<std::uint8_t> block = header(13, 2, 24, 78);
  // Source byte k holds k + 1, so a value tells where it came from, and none is zero, so a padding
  // byte cannot be mistaken for a pixel.
  for (int i = 0; i < 78; ++i) block.push_back(static_cast<std::uint8_t>(i + 1));
  ASSERT_EQ(WriteScannedPage(block, path("1.bmp"), false, plenty), ScanPageResult::Written);
  const std::string file = readFile(path("1.bmp"));
  // 54 is the 14-byte file header plus the 40-byte info header; 80 is two rows of 40.
  ASSERT_EQ(file.size(), 54u + 80u);
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(get32(file, 2), file.size());
  EXPECT_EQ(get32(file, 10), 54u);
  EXPECT_EQ(get32(file, 34), 80u);  // the image size of the written rows
  EXPECT_EQ(file[54 + 38], 39);     // last pixel byte of row 1
  EXPECT_EQ(file[54 + 39], 0);      // its padding
  EXPECT_EQ(file[54 + 40], 40);     // row 2 starts with source byte 40

  // NewTWAIN: the source rows are the padded length already.
  std::vector<std::uint8_t> padded = header(13, 2, 24);
  padded.resize(40 + 80, 7);
  ASSERT_EQ(WriteScannedPage(padded, path("2.bmp"), true, plenty), ScanPageResult::Written);
  // All 80 bytes are 7, the padding included: rows that are already padded are copied whole.
  EXPECT_EQ(readFile(path("2.bmp")).substr(54), std::string(80, '\7'));

  // A 1-bit page carries two palette entries; the pixels follow them.
  std::vector<std::uint8_t> mono = header(9, 1, 1);
  // The first eight bytes are two palette entries of four bytes, black and white. Nine pixels of
  // one bit take two bytes, AB and CD, and two zeros pad the row to four.
  for (std::uint8_t b : {0, 0, 0, 0, 255, 255, 255, 0, 0xAB, 0xCD, 0, 0}) mono.push_back(b);
  ASSERT_EQ(WriteScannedPage(mono, path("3.bmp"), false, plenty), ScanPageResult::Written);
  const std::string m = readFile(path("3.bmp"));
  // 62 is 14 + 40 + 8, the two headers and the palette.
  EXPECT_EQ(get32(m, 10), 62u);
  EXPECT_EQ(static_cast<unsigned char>(m[62]), 0xAB);
  // Loading the file with Qt checks the headers against a reader that shares no code with the
  // writer.
  EXPECT_TRUE(QImage(QString::fromStdString(path("3.bmp"))).width() == 9);
}

TEST_F(PageWriterTest, ABadHeaderIsRefusedAndAShortBlockIsNeverReadPastItsEnd) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> block;
  } cases[] = {
      {"shorter than a header", std::vector<std::uint8_t>(20, 0)},
      {"no width", header(0, 4, 8)},
      {"no height", header(4, 0, 8)},
      {"top-down height", header(4, -4, 8)},
      {"odd depth", header(4, 4, 3)},
      {"palette past the block", header(4, 4, 8)},  // 256 entries are not there
      {"too many colours", header(4, 4, 24, 0, 300)},
  };
  // The result alone is not enough: a refused block must also leave no file behind, so the header
  // has to be judged before the file is created.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WriteScannedPage(c.block, path("bad.bmp"), false, plenty), ScanPageResult::BadHeader);
    EXPECT_FALSE(testsupport::fileExists(path("bad.bmp")));
  }
  // The header states 100 rows of 12 bytes; the block holds one and a half.
  std::vector<std::uint8_t> shortBlock = header(4, 100, 24, 1200);
  // A row is 4 pixels of 3 bytes, 12 in all, and needs no padding. 18 bytes are therefore one row
  // and a half, against the 1200 the header promises.
  shortBlock.resize(40 + 18, 0x55);
  ASSERT_EQ(WriteScannedPage(shortBlock, path("short.bmp"), false, plenty), ScanPageResult::Written);
  const std::string file = readFile(path("short.bmp"));
  ASSERT_EQ(file.size(), 54u + 1200u);
  EXPECT_EQ(file.substr(54, 18), std::string(18, '\x55'));
  // The file keeps the full size its header states, and the 1182 bytes the block could not supply
  // are zero.
  EXPECT_EQ(file.substr(54 + 18), std::string(1200 - 18, '\0'));
}

TEST_F(PageWriterTest, TwoMebibytesMustStayFreeBesideThePage) {
  std::vector<std::uint8_t> block = header(8, 8, 8);
  // An 8-bit page without a stated colour count carries 256 palette entries, 1024 bytes, followed
  // by 8 rows of 8 pixels.
  block.resize(40 + 1024 + 64, 1);
  // The limit is the size of the block plus the reserve. The cases below sit on both sides of it:
  // exactly `need` is enough, one byte less is not.
  const std::uint64_t need = block.size() + kScanSpaceReserve;
  // Makes a probe with a fixed answer. An empty optional stands for a drive that cannot be asked,
  // which has its own result apart from a lack of space.
  const auto free = [](std::optional<std::uint64_t> bytes) {
    return [bytes](const std::string&) { return bytes; };
  };
  EXPECT_EQ(WriteScannedPage(block, path("1.bmp"), false, free(need)), ScanPageResult::Written);
  EXPECT_EQ(WriteScannedPage(block, path("2.bmp"), false, free(need - 1)), ScanPageResult::NoSpace);
  EXPECT_EQ(WriteScannedPage(block, path("3.bmp"), false, free(std::nullopt)), ScanPageResult::NoDriveInfo);
  EXPECT_FALSE(testsupport::fileExists(path("2.bmp")));
  // There is room enough here, so the refusal comes from the folder `gone`, which was never made.
  EXPECT_EQ(WriteScannedPage(block, path("gone/4.bmp"), false, free(need)), ScanPageResult::CannotCreate);
}

// ---- the scanner driver ------------------------------------------------------

TEST(ScannerDriver, PagesReachTheHandlerInOrderOnTheUserInterfaceThread) {
  platform::FakeScannerSource::Options options;
  options.pages = 4;
  platform::CNewScanner scanner(std::make_unique<platform::FakeScannerSource>(options));
  std::vector<int> heights;
  bool onUiThread = true;
  scanner.SetPageHandler([&](int kind, platform::GlobalHandle block) {
    EXPECT_EQ(kind, 1);
    // Gathered over all pages: once one page arrives on another thread, the flag stays false.
    onUiThread = onUiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    std::int32_t h = 0;
    // The height is at offset 8 of the info header, where the block begins.
    std::memcpy(&h, platform::globalLock(block) + 8, 4);
    heights.push_back(h);
    // The handler owns the block it is given and has to free it, also for the page on which it
    // cancels.
    EXPECT_TRUE(platform::globalFree(block));
    if (heights.size() == 2) scanner.Cancel();  // mid-feeder: page 3 is never read
  });
  // A cancelled scan still returns true, while the device error below returns false. Callers need
  // LastStatus to tell a cancelled scan from a finished one.
  EXPECT_TRUE(scanner.Scan());
  EXPECT_EQ(scanner.LastStatus(), platform::ScanStatus::Cancelled);
  EXPECT_EQ(heights, (std::vector<int>{48, 48}));
  EXPECT_TRUE(onUiThread);

  // The other options are kept, so four pages are still on offer and the error comes after the
  // first has been delivered.
  options.failAfter = 1;
  platform::CNewScanner failing(std::make_unique<platform::FakeScannerSource>(options));
  int pages = 0;
  failing.SetPageHandler([&](int, platform::GlobalHandle block) {
    ++pages;
    platform::globalFree(block);
  });
  EXPECT_FALSE(failing.Scan());
  EXPECT_EQ(failing.LastStatus(), platform::ScanStatus::DeviceError);
  EXPECT_EQ(pages, 1);
}

// A driver whose read waits after the first page until it is interrupted.
class InterruptedAfterFirstPage final : public platform::ScannerSource {
 public:
  std::vector<platform::ScannerDeviceInfo> devices() override { return {}; }
  platform::ScanStatus acquire(const platform::ScanSettings&, const platform::PageSink& sink,
                               const std::atomic<bool>&) override {
    // The block is all zeros; the test's handler frees it without reading it.
    std::vector<std::uint8_t> page(40 + 8 + 4, 0);
    sink(std::move(page));
    std::unique_lock lock(mutex_);
    // The predicate is checked under the mutex before sleeping, so an interrupt that comes before
    // the wait begins is not lost. Without an interrupt this never returns, and the test hangs
    // instead of passing by luck.
    woken_.wait(lock, [&] { return interrupted_; });
    return platform::ScanStatus::Cancelled;
  }
  void interrupt() override {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
    woken_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  // Never set back to false, so one instance serves one scan; a second would no longer wait.
  bool interrupted_ = false;
};

// The handler leaves two things behind while the driver still waits: a queued call and a request
// to exit. The exit must interrupt the driver and end the scan, and the queued call must stay in
// the queue until the session's own loop runs.
TEST(ScannerDriver, ASessionEndingMidScanCancelsItWithoutServingOtherEvents) {
  platform::CNewScanner scanner(std::make_unique<InterruptedAfterFirstPage>());
  QObject other;
  bool otherServed = false;
  scanner.SetPageHandler([&](int, platform::GlobalHandle block) {
    platform::globalFree(block);
    // A queued call to an object on this thread runs as soon as a loop here serves ordinary
    // events, which makes it a probe for such a loop inside Scan.
    QMetaObject::invokeMethod(&other, [&] { otherServed = true; }, Qt::QueuedConnection);
    QCoreApplication::exit(0);
  });
  EXPECT_TRUE(scanner.Scan());
  EXPECT_EQ(scanner.LastStatus(), platform::ScanStatus::Cancelled);
  EXPECT_FALSE(otherServed) << "an event was served inside the scan";
  EXPECT_FALSE(scanner.Scanning());
  // The session's own loop serves what waited, and lets later loops run again.
  QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
  QCoreApplication::exec();
  EXPECT_TRUE(otherServed);
}

TEST(ScannerDriver, TheRegistrationsProgressIsDrawnWithoutServingOtherEvents) {
  QWidget window;
  window.show();
  SetMainWindow(&window);
  QObject other;
  bool otherServed = false;
  QMetaObject::invokeMethod(&other, [&] { otherServed = true; }, Qt::QueuedConnection);
  // The progress object is held in a local, so it is still there when the flag is checked. The
  // call queued before it would have run had the drawing processed the event queue.
  const auto progress = ScanDisplayOnMainWindow().progress(3);
  ASSERT_NE(progress, nullptr);
  EXPECT_FALSE(otherServed);
  // The window is a local of this test, so the global pointer to it is cleared before it goes.
  SetMainWindow(nullptr);
  QCoreApplication::processEvents();
  EXPECT_TRUE(otherServed);
}

// ---- whole scans through the frame ------------------------------------------

// The frame on a document whose folder is open; pages go to the program's
// scan folder.
class FrameScanTest : public ScannedPagesFixture {
 protected:
  void SetUp() override {
    // A plain widget serves as the main window while the fixture and the frame are set up; the
    // frame takes its place below, after it has been created.
    SetMainWindow(&window);
    ScannedPagesFixture::SetUp();
    scanFolder = platform::workFolder(platform::workfolder::kScanOut);
    InitModuleFolder();
    frame = std::make_unique<CMainFrame>();
    frame->PreCreateWindow();
    bool restored = false;
    QObject::connect(frame.get(), &CMainFrame::restoredAfterStart, [&restored] { restored = true; });
    ASSERT_TRUE(frame->OnCreate());
    frame->SetDocument(&doc);
    SetMainWindow(frame.get());
    // The work after the start ends in the event loop. A scan asked for earlier could meet the
    // busy flag and be left waiting, so every test begins once the restore is reported and the
    // flag is clear.
    ASSERT_TRUE(waitUntil([&] { return restored && !IsBusy(); }));
  }
  void TearDown() override {
    // The frame was given the address of the fixture's document, so it goes before the fixture is
    // taken down.
    frame.reset();
    ScannedPagesFixture::TearDown();
  }
  // A `failAfter` of -1 means no failure. The source moves into the controller, so the returned
  // reference is good only while the controller keeps that source.
  platform::FakeScannerSource& useFake(int pages, int failAfter = -1) {
    platform::FakeScannerSource::Options options;
    options.pages = pages;
    options.failAfter = failAfter;
    auto fake = std::make_unique<platform::FakeScannerSource>(options);
    auto& ref = *fake;
    frame->Scanning().SetScannerSource(std::move(fake));
    return ref;
  }
  QWidget window;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(FrameScanTest, CancelMidFeederKeepsThePagesAlreadyWritten) {
  useFake(6);
  QObject::connect(&frame->Scanning(), &ScanController::scannedPageWritten, [this](int n) {
    // The count starts at 1, so the cancel comes when the second page is on disk, with four still
    // in the feeder.
    if (n == 2) frame->Scanning().Scanner().Cancel();
  });
  frame->RunCommand(cmd::kScan);
  EXPECT_FALSE(IsBusy());
  EXPECT_TRUE(frame->Scanning().ScanIdle());
  EXPECT_TRUE(frame->isEnabled());
  const auto& result = frame->Scanning().LastScanRegistration();
  EXPECT_EQ(result.pages, 2);
  // Two or more pages are registered as a stack; a scan of one page becomes a plain item, as the
  // flatbed test expects.
  ASSERT_EQ(result.entry.Kind, EntryRef::kStack);
  EXPECT_EQ(cataloguetest::itemTitles(doc.Database()).size(), 2u);
  EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(FrameScanTest, AFailureMidScanStopsWithAMessageAndRegistersWhatCame) {
  struct Case {
    const char* what;
    int failAfter;
    FreeSpaceProbe freeSpace;
    const char* message;
  } cases[] = {
      {"device fails after two pages", 2, {}, "スキャン中にエラーが発生しました。"},
      {"no room after two pages", -1,
       [n = std::make_shared<int>(0)](const std::string&) -> std::optional<std::uint64_t> {
         // The probe is copied out of the case into the controller, and the shared counter keeps
         // the count common to its copies. Two calls answer 2^40 bytes and the third 1000, which
         // is below the reserve, so the scan stops at page 3 with one call made for each page.
         return ++*n <= 2 ? std::optional<std::uint64_t>(1ull << 40) : std::optional<std::uint64_t>(1000);
       },
       "tmpの空き容量が不足しています。\n画像を保存できません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both cases run on the same frame, so the box of the first must not be counted in the second.
    boxes.clear();
    useFake(5, c.failAfter);
    frame->Scanning().SetFreeSpaceProbe(c.freeSpace);
    frame->RunCommand(cmd::kScan);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, c.message);
    EXPECT_EQ(frame->Scanning().LastScanRegistration().pages, 2);
    EXPECT_EQ(frame->Scanning().LastScanRegistration().entry.Kind, EntryRef::kStack);
  }
}

// Pages an earlier registration could not move out of the scan folder are
// never written over by the next scan: they are set aside first, and when
// they cannot be, nothing is scanned.
TEST_F(FrameScanTest, PagesWaitingInTheScanFolderOutliveTheNextScan) {
  for (const bool movable : {true, false}) {
    SCOPED_TRACE(movable);
    page("1.bmp", 90);
    page("2.bmp", 90);
    const std::string waiting = testsupport::readFile(scanFolder + "/1.bmp");
    const std::string second = scanFolder + "/2.bmp";
    // The first pass adds an item to the same database, so each pass compares with its own
    // starting count.
    const std::size_t itemsBefore = cataloguetest::itemTitles(doc.Database()).size();
    boxes.clear();
    useFake(1);
    {
      platform::ScopedFileFaults refuse(movable ? platform::FileFaults()
                                                : platform::FileFaults([second](const platform::FileOpCall& call) {
                                                    // Only the rename of 2.bmp fails, with the error for
                                                    // a move between file systems. Page 1 can be moved,
                                                    // and yet both pages must be found together in the
                                                    // scan folder afterwards: a half-finished move has
                                                    // to be undone.
                                                    return call.op == platform::FileOp::Rename && call.path == second
                                                               ? EXDEV
                                                               : 0;
                                                  }));
      frame->RunCommand(cmd::kScan);
    }
    EXPECT_TRUE(frame->Scanning().ScanIdle());
    ASSERT_EQ(boxes.shown().size(), 1u);
    const std::string& told = boxes.shown()[0].text;
    // The message ends with the folder that holds the pages, on a line of its own, so the text
    // after the last line break is the path.
    const std::string where = told.substr(told.rfind('\n') + 1);
    EXPECT_EQ(QDir(QString::fromStdString(where)).entryList(QDir::Files), (QStringList{"1.bmp", "2.bmp"}));
    // The new scan also writes a 1.bmp, so equal bytes show that the waiting page was not replaced
    // by it.
    EXPECT_EQ(testsupport::readFile(where + "/1.bmp"), waiting);
    if (movable) {
      EXPECT_NE(where, scanFolder);
      EXPECT_EQ(frame->Scanning().LastScanRegistration().pages, 1);
      EXPECT_EQ(cataloguetest::itemTitles(doc.Database()).size(), itemsBefore + 1);
    } else {
      EXPECT_EQ(where, scanFolder);
      EXPECT_EQ(cataloguetest::itemTitles(doc.Database()).size(), itemsBefore);
    }
  }
}

// Pages registered before the folder filled up leave the scan folder also
// when the rest cannot be moved out of it: the next scan sets aside only
// the pages that were never registered, and counts only those.
TEST_F(FrameScanTest, PagesRegisteredBeforeAStopAreNotSetAsideAgain) {
  // Page 1 is registered and pages 2 and 3 are left over. The refused rename of 3.bmp then keeps
  // both of those in the scan folder.
  frame->Settings().KankyoShowFolderMax2000 = 1;  // full after page 1
  const std::string third = scanFolder + "/3.bmp";
  useFake(3);
  {
    platform::ScopedFileFaults refuse([third](const platform::FileOpCall& call) {
      return call.op == platform::FileOp::Rename && call.path == third ? EXDEV : 0;
    });
    frame->RunCommand(cmd::kScan);
  }
  EXPECT_EQ(cataloguetest::itemTitles(doc.Database()).size(), 1u);
  EXPECT_EQ(frame->Scanning().LastScanRegistration().keptFolder, scanFolder);
  // The registered 1.bmp is gone, although moving the others failed.
  EXPECT_EQ(QDir(QString::fromStdString(scanFolder)).entryList(QDir::Files), (QStringList{"2.bmp", "3.bmp"}));

  // With room in the folder again, the second scan's own page can be registered, which brings the
  // items to 1 + 1.
  frame->Settings().KankyoShowFolderMax2000 = 2000;
  boxes.clear();
  useFake(1);
  frame->RunCommand(cmd::kScan);
  ASSERT_EQ(boxes.shown().size(), 1u);
  const std::string& told = boxes.shown()[0].text;
  // The first line of the message gives the number of pages set aside: 2, without the page
  // registered in the first run.
  EXPECT_EQ(told.substr(0, told.find('\n')), "スキャンした 2 ページを登録できませんでした。");
  const std::string where = told.substr(told.rfind('\n') + 1);
  EXPECT_NE(where, scanFolder);
  EXPECT_EQ(QDir(QString::fromStdString(where)).entryList(QDir::Files), (QStringList{"2.bmp", "3.bmp"}));
  EXPECT_EQ(cataloguetest::itemTitles(doc.Database()).size(), 2u);
}

TEST_F(FrameScanTest, ScanRequestsAreServedOnceAndDroppedOverTheViewer) {
  useFake(1);
  int scans = 0;
  QObject::connect(&frame->Scanning(), &ScanController::scanFinished, [&scans] { ++scans; });
  // With the busy flag set, both posted requests have to wait, and the two become one scan when
  // the pending work runs.
  SetBusy(true);
  PostMessage(frame.get(), kScanRequestMessage);
  PostMessage(frame.get(), kScanRequestMessage);
  QCoreApplication::processEvents();
  EXPECT_EQ(scans, 0);
  frame->RunPendingWork();
  EXPECT_EQ(scans, 1);
  EXPECT_EQ(frame->Scanning().LastScanRegistration().entry.Kind, EntryRef::kItem);

  // With the viewer's return in place, the request is dropped at once instead of kept, so the
  // count stays at 1 with nothing left to run later.
  frame->SetBrowserReturn([] { return true; }, [](bool) { return 0; });
  PostMessage(frame.get(), kScanRequestMessage);
  QCoreApplication::processEvents();
  EXPECT_EQ(scans, 1);
}

TEST_F(FrameScanTest, SelectingAScannerIsRememberedForTheNextScan) {
  platform::FakeScannerSource::Options options;
  options.devices = {{"fake:0", "A", "One", "flatbed"}, {"fake:1", "B", "Two", "sheetfed"}};
  auto fake = std::make_unique<platform::FakeScannerSource>(options);
  // Taken before the move, after which `fake` is null; the settings of the last scan are read
  // through it below.
  auto& source = *fake;
  frame->Scanning().SetScannerSource(std::move(fake));
  frame->Scanning().SetScannerChooser([](const std::vector<platform::ScannerDeviceInfo>& devices) {
    EXPECT_EQ(devices.size(), 2u);
    // The chooser answers with the device's name, not its position, and that name is what the next
    // scan passes to the source.
    return devices[1].name;
  });
  frame->RunCommand(cmd::kSelectScanner);
  EXPECT_FALSE(IsBusy());
  frame->RunCommand(cmd::kScan);
  EXPECT_EQ(source.lastSettings().device, "fake:1");
  EXPECT_EQ(source.lastSettings().resolution, 300);
}

// ---- through SANE's test backend ---------------------------------------------

class SaneScanTest : public FrameScanTest {
 protected:
  void SetUp() override {
    FrameScanTest::SetUp();
    // FreshEnvironment points SANE at a configuration naming only "test".
    const auto devices = platform::makeSaneSource()->devices();
    // Skipping in SetUp keeps the test body from running, and TearDown still takes the frame down.
    if (devices.empty()) GTEST_SKIP() << "SANE's test backend is not installed (libsane1)";
    // These values go into the profile, from which the frame's scan takes its settings; the tests
    // that call the frame add the source they need.
    OpenAppProfile()->setValue(BrowserKey("ScanResolution"), 75);
    OpenAppProfile()->setValue(BrowserKey("ScanMode"), "Gray");
    OpenAppProfile()->setValue(BrowserKey("ScanDepth"), 1);
    frame->Scanning().SetScannerSource(platform::makeSaneSource());
  }
};

TEST_F(SaneScanTest, AFeederOfThreePagesBecomesAStackTitledFromTheClock) {
  OpenAppProfile()->setValue(BrowserKey("ScanSource"), "Automatic Document Feeder");
  QObject::connect(&frame->Scanning(), &ScanController::scannedPageWritten, [this](int n) {
    if (n == 3) frame->Scanning().Scanner().Cancel();  // the test feeder holds ten
  });
  frame->RunCommand(cmd::kScan);
  const auto& result = frame->Scanning().LastScanRegistration();
  EXPECT_EQ(result.pages, 3);
  ASSERT_EQ(result.entry.Kind, EntryRef::kStack);
  // The title is a date and time, so this equality needs a clock that stands still at that moment.
  EXPECT_EQ(cataloguetest::stackTitle(doc.Database(), result.entry.No), "2004年5月3日／午後3時7分");
  EXPECT_EQ(cataloguetest::itemTitles(doc.Database()).size(), 3u);
  EXPECT_TRUE(boxes.shown().empty());
}

// The program's own SIGTERM handler (the session end that saves the settings)
// stays in force while a backend reads: SANE's test backend sets the
// process's SIGTERM back to the default from its reader thread, after which a
// session ending mid-scan killed the program.
TEST_F(SaneScanTest, TheSessionEndHandlerStaysWhileAPageIsRead) {
  // The source is called directly here, without the frame, so that the handler in force can be
  // looked at from within the page callback, while the backend is still at work.
  struct sigaction ours = {};
  // A lambda without captures converts to a plain function pointer. It does nothing; its address
  // is what the checks compare.
  ours.sa_handler = [](int) {};
  sigemptyset(&ours.sa_mask);
  struct sigaction before = {};
  ASSERT_EQ(::sigaction(SIGTERM, &ours, &before), 0);
  platform::ScanSettings settings;
  settings.source = "Flatbed";
  settings.mode = "Gray";
  settings.depth = 8;
  settings.resolution = 75;
  std::vector<bool> handlerKept;
  const std::atomic<bool> cancelled{false};
  const auto status = platform::makeSaneSource()->acquire(
      settings,
      [&](std::vector<std::uint8_t>&&) {
        struct sigaction now = {};
        ::sigaction(SIGTERM, nullptr, &now);
        // Passing a null new action makes sigaction report the handler without changing it.
        handlerKept.push_back(now.sa_handler == ours.sa_handler);
        return true;
      },
      cancelled);
  // One call puts the earlier handler back and reports the one it replaces, so the state after the
  // scan is read before it is lost.
  struct sigaction after = {};
  ::sigaction(SIGTERM, &before, &after);
  EXPECT_EQ(status, platform::ScanStatus::Done);
  // Comparing the whole vector also shows that the callback ran exactly once, so the check cannot
  // pass for want of a page.
  EXPECT_EQ(handlerKept, std::vector<bool>{true});
  EXPECT_EQ(after.sa_handler, ours.sa_handler);
}

TEST_F(SaneScanTest, AFlatbedPageBecomesASingleItem) {
  OpenAppProfile()->setValue(BrowserKey("ScanSource"), "Flatbed");
  frame->RunCommand(cmd::kScan);
  const auto& result = frame->Scanning().LastScanRegistration();
  EXPECT_EQ(result.pages, 1);
  EXPECT_EQ(result.entry.Kind, EntryRef::kItem);
  // One page gives one item, which carries the clock's title itself, where a stack would carry it
  // for several pages.
  EXPECT_EQ(cataloguetest::itemTitles(doc.Database()), std::vector<std::string>{"2004年5月3日／午後3時7分"});
}

}  // namespace
