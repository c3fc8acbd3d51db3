/*
 * Takes pages from the scanner driver to the open folder. Scan() has the scan folder cleared, runs
 * the driver, which hands each page to OnScannerPage() to be written as a numbered BMP file, and
 * then passes the folder to the registration. These steps share scanFolder_ and nextPageNumber_,
 * so clearing must come before the driver runs and registration after it returns. The device
 * choice travels through the settings file: SelectScanner() stores it and the next scan reads it
 * back.
 */
#include "shell/scan_controller.h"

#include "document/app_profile.h"
#include "document/fd3_doc.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "document/kankyo_settings.h"
#include "dialogs/main_window.h"
#include "dialogs/paint_now.h"
#include "dialogs/progress_dialogs.h"
#include "shell/shell_log.h"

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QMainWindow>
#include <QStringList>

#include <span>

namespace {

// Under the work folder: where pages that could not be registered are kept.
constexpr const char* kScanKeepFolder = "scankeep";

// The scanner-start window; closing it (Escape, the close button) stops
// the scan after the page in hand.
class ScanWaitDlg : public ScannerStartDlg {
 public:
  explicit ScanWaitDlg(std::function<void()> cancel) : cancel_(std::move(cancel)) {}

 protected:
  void onCancel() override {
    ScannerStartDlg::onCancel();
    if (cancel_) cancel_();
  }

 private:
  std::function<void()> cancel_;
};

std::string chooseScannerInDialog(QWidget* parent, const std::vector<platform::ScannerDeviceInfo>& devices) {
  if (devices.empty()) {
    platform::messageBox("スキャナが見つかりませんでした。", platform::Buttons::Ok, platform::Icon::Warning);
    return {};
  }
  QStringList names;
  // The device name is part of the label, so two scanners of the same vendor and model can be told
  // apart. The three-argument arg() fills its places in one pass, so a %1 inside a vendor or model
  // name is not replaced again.
  for (const auto& d : devices)
    names << QStringLiteral("%1 %2 (%3)").arg(QString::fromStdString(d.vendor), QString::fromStdString(d.model),
                                            QString::fromStdString(d.name));
  bool ok = false;
  const QString chosen = QInputDialog::getItem(parent, QStringLiteral("スキャナの選択"), QStringLiteral("スキャナ:"),
                                               names, 0, false, &ok);
  if (!ok) return {};
  const auto at = names.indexOf(chosen);
  return at >= 0 ? devices[static_cast<std::size_t>(at)].name : std::string();
}

}  // namespace

ScanRegistrationDisplay ScanDisplayOnMainWindow() {
  ScanRegistrationDisplay display;
  display.progress = [](int pages) -> std::unique_ptr<ImportProgress> {
    auto dialog = std::make_unique<ImportProgressDlg>();
    dialog->Create(MainWindow());
    dialog->SetRange(0, pages);
    // Shown before the registration holds the thread.
    PaintNow(dialog.get());
    return dialog;
  };
  display.bringForward = [] {
    if (QWidget* window = MainWindow()) {
      window->raise();
      window->activateWindow();
    }
  };
  return display;
}

ScanController::ScanController(QMainWindow& window, const KankyoSettings& settings)
    : window_(window), settings_(settings) {}

ScanController::~ScanController() = default;

void ScanController::SetDocument(CFD3Doc* document) { document_ = document; }

platform::CNewScanner& ScanController::Scanner() {
  if (!scanner_) scanner_ = std::make_unique<platform::CNewScanner>(platform::makeSaneSource());
  return *scanner_;
}

void ScanController::SetScannerSource(std::unique_ptr<platform::ScannerSource> source) {
  // Copied before scanner_ is replaced, since the old driver is destroyed there. Only the folder
  // carries over, as RunScan() sets the settings and the page handler for each scan. No scan may
  // be running here: RunScan() holds a reference to the driver.
  const std::string folder = scanner_ ? scanner_->ScanFolder() : std::string();
  scanner_ = std::make_unique<platform::CNewScanner>(std::move(source));
  scanner_->SetScanFolder(folder);
}

void ScanController::Startup(const std::string& workFolder) {
  // The whole tree goes, without the setting aside that Scan() does first, so pages still wanted
  // must not be in workFolder.
  platform::removeTree(platform::withoutTrailingSlash(workFolder));
  Scanner().Startup();
  Scanner().SetScanFolder(workFolder);
}

platform::ScanSettings ScanController::ReadScanSettings() const {
  auto profile = OpenAppProfile();
  const auto text = [&](const char* key) {
    return profile->value(BrowserKey(QString::fromLatin1(key))).toString().toStdString();
  };
  platform::ScanSettings s;
  s.device = text("ScannerDevice");
  s.source = text("ScanSource");
  s.mode = text("ScanMode");
  s.depth = profile->value(BrowserKey(QStringLiteral("ScanDepth")), 0).toInt();
  // 300 applies only when the key is missing; a stored value that is not a number reads as 0.
  s.resolution = profile->value(BrowserKey(QStringLiteral("ScanResolution")), 300).toInt();
  s.widthMm = profile->value(BrowserKey(QStringLiteral("ScanWidthMm")), 0).toDouble();
  s.heightMm = profile->value(BrowserKey(QStringLiteral("ScanHeightMm")), 0).toDouble();
  return s;
}

void ScanController::SelectScanner() {
  Scanner().SetSettings(ReadScanSettings());
  Scanner().SelectSource([this](const std::vector<platform::ScannerDeviceInfo>& devices) {
    return scannerChooser_ ? scannerChooser_(devices) : chooseScannerInDialog(&window_, devices);
  });
  // Read back from the driver after the choice; an empty name is not stored, so it cannot wipe the
  // remembered device.
  const std::string chosen = Scanner().Settings().device;
  if (!chosen.empty()) {
    auto profile = OpenAppProfile();
    profile->setValue(BrowserKey(QStringLiteral("ScannerDevice")), QString::fromStdString(chosen));
  }
}

void ScanController::Scan(bool hot) {
  scanIdle_ = false;
  if (ClearScanFolderForScan()) {
    // The result is not looked at: pages written before a failure still go on to registration.
    RunScan(hot);
    if (!hot) BringWindowForward();
    RegisterScannedPages();
  }
  // Set before the signal, so a slot of scanFinished() already finds ScanIdle() true. Both steps
  // also run when the folder could not be cleared and nothing was scanned.
  scanIdle_ = true;
  emit scanFinished();
}

// Pages of an earlier scan that could not be moved out of the scan folder
// are the user's only copies: no scan starts over them.
bool ScanController::ClearScanFolderForScan() {
  scanFolder_ = platform::workFolder(platform::workfolder::kScanOut);
  if (ClearScanFolder(scanFolder_, platform::workFolder(kScanKeepFolder))) return true;
  BringWindowForward();
  const std::string text = "スキャンフォルダに登録されていない画像が残っているため、スキャンできません。\n"
                           "画像を次のフォルダから移してください:\n" + scanFolder_;
  platform::messageBox(text, platform::Buttons::Ok, platform::Icon::Warning, "スキャン");
  return false;
}

void ScanController::BringWindowForward() {
  window_.raise();
  window_.activateWindow();
}

bool ScanController::RunScan(bool hot) {
  platform::CNewScanner& scanner = Scanner();
  scanner.SetScanFolder(scanFolder_);
  scanner.SetSettings(ReadScanSettings());
  scanner.SetPageHandler([this](int kind, platform::GlobalHandle block) { OnScannerPage(kind, block); });
  // Counting can restart because the folder was just cleared; otherwise a new 1.bmp would
  // overwrite an earlier page.
  nextPageNumber_ = 1;
  bool ok = false;
  {
    // The window lives only in this block, so it is gone before the error box below opens.
    ScanWaitDlg wait([&scanner] { scanner.Cancel(); });
    wait.Create(&window_);
    ok = hot ? scanner.ScanHot() : scanner.Scan();
    wait.Close();
  }
  // Painted at once, not queued, since a message box or the registration comes next.
  window_.repaint();
  if (ok) return true;
  const char* text = "スキャン中にエラーが発生しました。";
  switch (scanner.LastStatus()) {
    case platform::ScanStatus::NoDevice: text = "スキャナが見つかりませんでした。"; break;
    case platform::ScanStatus::OpenFailed: text = "スキャナを開けませんでした。"; break;
    default: break;
  }
  BringWindowForward();
  platform::messageBox(text, platform::Buttons::Ok, platform::Icon::Warning, "スキャン");
  return false;
}

void ScanController::OnScannerPage(int kind, platform::GlobalHandle block) {
  // The block is this method's to free on every path, also for a kind it does not handle.
  if (kind != 1 || block == 0) {
    platform::globalFree(block);
    return;
  }
  const std::span<const std::uint8_t> bytes(platform::globalLock(block), platform::globalSize(block));
  const std::string path = platform::joinPath(scanFolder_, std::to_string(nextPageNumber_) + ".bmp");
  const bool newTwain = platform::getProfileInt(platform::programIniPath(), "ブリンデル", "NewTWAIN", 0) != 0;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const ScanPageResult written = WriteScannedPage(bytes, path, newTwain, freeSpace_);
  // Override cursors stack, so each one set needs its restore. It comes before the message box
  // below, which would otherwise show the wait cursor.
  QApplication::restoreOverrideCursor();
  platform::globalUnlock(block);
  platform::globalFree(block);
  if (written == ScanPageResult::Written) {
    // The number moves on only after a whole page: the first emits 1 and the next becomes 2.bmp. A
    // failed page leaves its number free, so the files have no gaps.
    emit scannedPageWritten(nextPageNumber_++);
    return;
  }
  // The pages so far stay and are registered when the scan returns.
  std::string text;
  switch (written) {
    case ScanPageResult::NoDriveInfo: text = "ﾄﾞﾗｲﾌﾞ情報が取得できませんでした。"; break;
    case ScanPageResult::NoSpace: text = "tmpの空き容量が不足しています。\n画像を保存できません。"; break;
    case ScanPageResult::CannotCreate: text = "スキャンした画像を保存できませんでした。\n" + path; break;
    default: text = "スキャナから受け取った画像を読めませんでした。"; break;
  }
  Scanner().Cancel();
  BringWindowForward();
  platform::messageBox(text, platform::Buttons::Ok, platform::Icon::Warning);
}

void ScanController::RegisterScannedPages() {
  // Being a QPointer, document_ is also null once the document was deleted. LastScanRegistration()
  // then still gives the result of an earlier registration.
  if (!document_) {
    qCWarning(lcRequests) << "no document: the scanned pages stay in" << scanFolder_.c_str();
    return;
  }
  lastScanRegistration_ =
      ImportScannedPages(*document_, settings_, scanFolder_, platform::workFolder(kScanKeepFolder), ScanDisplayOnMainWindow());
  qCInfo(lcRequests) << "scanned pages:" << lastScanRegistration_.pages
                     << "registered:" << lastScanRegistration_.registered;
  if (QWidget* view = window_.centralWidget()) view->update();
}
