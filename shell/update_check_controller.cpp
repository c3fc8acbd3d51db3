/*
 * Leads the user through an update: consent, the information file, the version comparison, a
 * second consent, and the download into the program's Updater folder. Run starts the chain and
 * returns; each transfer runs on worker_ through runBeside, and its follow-up step is posted back
 * to this object's thread, where all dialogs are handled. cancel_ is the one flag shared with the
 * running transfer, and results travel in shared blocks read after the worker has been joined.
 * Once Run has returned true, every step that stops the chain goes through end(), which emits
 * finished().
 */
#include "shell/update_check_controller.h"

#include "document/app_profile.h"
#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "platform/timer_source.h"
#include "platform/user_interaction.h"
#include "dialogs/busy_flag.h"
#include "dialogs/paint_now.h"
#include "dialogs/progress_dialogs.h"
#include "shell/update_check.h"

#include <QDir>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace {

using platform::Buttons;
using platform::Icon;

constexpr const char* kManualUpdate =
    "お急ぎの場合はお手数ですがヴェルノアホームページより手動でアップデータをダウンロードして適用してください。";

// How often the dialog's Cancel is looked at while a transfer runs.
constexpr int kCancelLookMs = 50;

void tellDownloadFailed() {
  platform::messageBox(std::string("アップデータのダウンロードに失敗しました。\n\n") + kManualUpdate, Buttons::Ok,
                       Icon::Error);
}

}  // namespace

UpdateCheckController::UpdateCheckController(UrlOpener opener) : opener_(std::move(opener)) {}

UpdateCheckController::~UpdateCheckController() {
  // A transfer still running is cancelled; what it would have posted is
  // dropped with this object.
  cancel_ = true;
  // The join is required: destroying a std::thread that is still joinable ends the program, and
  // the worker uses cancel_ and this object until it returns.
  if (worker_.joinable()) worker_.join();
}

// Runs work on a second thread and then on this object's thread. The dialog is held by reference,
// so it must live until then is called, and work must not touch widgets.
void UpdateCheckController::runBeside(ProgressDialog& dialog, std::function<void()> work, std::function<void()> then) {
  // The window's own loop keeps the dialog live (it repaints, moves and
  // takes its Cancel); the transfer looks at cancel_ while it connects.
  cancel_ = false;
  cancelLook_ = platform::createTimer(
      [this, &dialog] {
        if (dialog.TakeCancelRequest()) cancel_ = true;
      },
      true);
  cancelLook_->start(kCancelLookMs);
  worker_ = std::thread([this, work = std::move(work), then = std::move(then)] {
    work();
    QMetaObject::invokeMethod(
        this,
        [this, then] {
          // The join and the timer's removal come before then(), which may start the next transfer
          // through runBeside: assigning to a worker_ that is still joinable would end the
          // program. The timer also refers to the dialog that then() destroys.
          worker_.join();
          cancelLook_.reset();
          then();
        },
        Qt::QueuedConnection);
  });
}

bool UpdateCheckController::Run() {
  // One update at a time: wait_, download_ and worker_ exist once each.
  if (running_) return false;
  if (platform::messageBox("インターネットに接続し、アップデート情報を取得します。\n接続には現在のインターネット設定が使用されます。\n\n"
                           "自動アップデートを開始するには[OK]ボタンをクリックしてください。",
                           Buttons::OkCancel, Icon::Information) != platform::Answer::Ok)
    return false;
  const std::string server =
      OpenAppProfile()->value(BrowserKey(QStringLiteral("UpdateServer"))).toString().trimmed().toStdString();
  if (server.empty()) {
    platform::messageBox("アップデートサーバが設定されていません。", Buttons::Ok, Icon::Information);
    return false;
  }
  SetBusy(true);
  running_ = true;
  // The information file is small: a wait dialog while the server answers,
  // whose Cancel ends the wait.
  wait_ = std::make_unique<WaitDialog>(QStringLiteral("サーバに接続中です。"), QString(), true);
  wait_->Create();
  // Shared by both functions, because Run returns long before either has finished. It needs no
  // lock: the worker writes it, and the follow-up reads it after the join.
  auto result = std::make_shared<std::pair<update::Result, std::string>>(update::Result::Unreachable, std::string());
  // A setting without a scheme is refused by IsAllowedUrl, which the user sees as the message that
  // the server could not be reached.
  const std::string url = server + "/download/archive/online/vu3rorizi.ziz";
  runBeside(
      *wait_, [this, result, url] { result->first = update::FetchText(url, result->second, 30, &cancel_); },
      [this, result] { informationFetched(result->first, result->second); });
  return true;
}

void UpdateCheckController::informationFetched(update::Result fetched, const std::string& body) {
  // The wait dialog goes first, so none of the message boxes below opens over it.
  wait_->Close();
  wait_.reset();
  if (fetched == update::Result::Cancelled) return end();
  // A fetched file that does not parse leaves info empty too and gets the second message, as do
  // ServerError and TooLarge.
  const auto info = fetched == update::Result::Ok ? update::ParseUpdateInfo(body) : std::nullopt;
  if (!info) {
    const std::string first =
        fetched == update::Result::Unreachable || fetched == update::Result::NotAllowed
            ? "ヴェルノアサーバーに接続できませんでした。しばらく経った後に再度自動アップデートを行ってください。\n\n"
            : "アップデート情報が取得できませんでした。\n\n";
    platform::messageBox(first + kManualUpdate, Buttons::Ok, Icon::Warning);
    return end();
  }
  // The running build comes first, the published one second; equal versions count as up to date.
  if (!update::IsNewer(kSpecialBuild, info->publishedVersion)) {
    platform::messageBox(QStringLiteral("現在のバージョン(%1)は最新です。アップデータはありません。")
                             .arg(QString::fromUtf8(kSpecialBuild)).toStdString(),
                         Buttons::Ok, Icon::Information);
    return end();
  }
  if (platform::messageBox(QStringLiteral("最新アップデータ(%1)が公開されています。アップデートを行いますか？")
                               .arg(QString::fromStdString(info->publishedVersion)).toStdString(),
                           Buttons::OkCancel, Icon::Question) != platform::Answer::Ok)
    return end();
  downloadUpdater(info->publishedVersion, info->updaterUrl);
}

void UpdateCheckController::downloadUpdater(const std::string& publishedVersion, const std::string& url) {
  const QString folder = QString::fromStdString(platform::programFolder()) + QStringLiteral("/Updater");
  const std::string name = update::FileNameOfUrl(url);
  // The user has agreed: an updater that will not be fetched is told, before
  // any folder is made for it.
  if (!update::IsAllowedUrl(url)) {
    platform::messageBox(QStringLiteral("アップデータのダウンロードに失敗しました。\nアップデータのURL(%1)は"
                                        "安全な接続(https)ではないため、ダウンロードしません。\n\n")
                                 .arg(QString::fromStdString(url))
                                 .toStdString() +
                             kManualUpdate,
                         Buttons::Ok, Icon::Error);
    return end();
  }
  // Without a file name the destination would be the folder itself.
  if (name.empty()) {
    tellDownloadFailed();
    return end();
  }
  if (platform::makeFolders(folder.toStdString()) != 0) return end();
  const std::string destination = (folder + QLatin1Char('/')).toStdString() + name;
  download_ = std::make_unique<DownloadProgressDlg>();
  download_->setWindowTitle(QStringLiteral("自動アップデート"));
  download_->Create();
  download_->SetText(QStringLiteral("サーバ接続中..."));
  PaintNow(download_.get());
  const QString downloading =
      QStringLiteral("アップデータ(%1)のダウンロード中...").arg(QString::fromStdString(publishedVersion));
  // Starts as a failure, so just a finished DownloadFile can turn it into Ok.
  auto got = std::make_shared<update::Result>(update::Result::Unreachable);
  runBeside(
      *download_,
      [this, got, url, destination, downloading] {
        *got = update::DownloadFile(url, destination, &cancel_, [this, downloading](int percent) {
          // Reaches the dialog through this object's thread; a percent still
          // on its way once the dialog has gone is dropped.
          QMetaObject::invokeMethod(
              this,
              [this, downloading, percent] {
                if (!download_) return;
                download_->SetText(downloading);
                download_->SetPosition(percent);
              },
              Qt::QueuedConnection);
        });
      },
      [this, got, publishedVersion, destination, folder] {
        updaterDownloaded(*got, publishedVersion, destination, folder);
      });
}

void UpdateCheckController::updaterDownloaded(update::Result got, const std::string& publishedVersion,
                                              const std::string& destination, const QString& folder) {
  download_->Close();
  download_.reset();
  // A cancel gets no message, as the user asked for it.
  if (got == update::Result::ServerError)
    platform::messageBox(std::string("サーバ側でエラーが発生しました。しばらく経った後に再度自動アップデートを行ってください。\n\n") +
                             kManualUpdate,
                         Buttons::Ok, Icon::Error);
  else if (got == update::Result::ShortBody || got == update::Result::WriteFailed || got == update::Result::Unreachable ||
           got == update::Result::TooLarge || got == update::Result::NotAllowed)
    tellDownloadFailed();
  // A failed or cancelled download leaves no file, nor the folder made for it.
  if (got != update::Result::Ok) platform::removeEmptyFolder(folder.toStdString());
  if (got == update::Result::Ok) {
    // The user starts the updater from its folder after closing the program.
    opener_(QUrl::fromLocalFile(folder));
    // Shown after the folder has been opened; the text names the full path of the updater for the
    // user to start.
    platform::messageBox(QStringLiteral("アップデータ(%1)をダウンロードしました。\nブリンデルを終了して、%2 を実行してください。")
                             .arg(QString::fromStdString(publishedVersion), QString::fromStdString(destination))
                             .toStdString(),
                         Buttons::Ok, Icon::Information);
  }
  end();
}

void UpdateCheckController::end() {
  // Cleared before the signal, so a slot connected to finished() can call Run again.
  running_ = false;
  emit finished();
}
