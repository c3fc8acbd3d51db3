#include "shell/help_pages.h"

#include "document/launch_program.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"

#include <QDir>
#include <QFile>
#include <QTextBrowser>

namespace {

constexpr QSize kHelpWindowSize(820, 640);
constexpr const char* kDesktopOpener = "xdg-open";

}  // namespace

HelpPages::HelpPages(UrlOpener opener, QString helpIndex, QWidget* windowParent)
    : opener_(std::move(opener)),
      launches_(std::make_unique<QObject>()),
      helpIndex_(std::move(helpIndex)),
      windowParent_(windowParent) {}

HelpPages::~HelpPages() { delete window_.data(); }

void HelpPages::SetUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }

void HelpPages::Launch(const QUrl& url, std::function<void(bool opened, const QString& detail)> done) const {
  if (opener_) {
    done(opener_(url), {});
    return;
  }
  // Without the desktop's launcher no browser can start, whether one is
  // installed or not: that is what the user has to mend.
  const QString launcher = MissingLauncherText(QString::fromLatin1(kDesktopOpener));
  if (!launcher.isEmpty()) {
    done(false, launcher);
    return;
  }
  // A local file by its absolute path, which no launcher reads as an option.
  const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
  StartProgramWatched(QString::fromLatin1(kDesktopOpener), {target}, QDir::homePath(), launches_.get(),
                      std::move(done));
}

bool HelpPages::OpenUrl(const QUrl& url) const {
  // An answer that comes at once is the caller's to tell; one that comes
  // later is told here.
  struct Answer {
    bool later = false;
    bool opened = true;
  };
  const auto answer = std::make_shared<Answer>();
  Launch(url, [answer, url](bool opened, const QString& detail) {
    if (!answer->later) {
      answer->opened = opened;
      return;
    }
    if (opened) return;
    platform::messageBox(
        QStringLiteral("「%1」を開けませんでした。\n%2").arg(url.toDisplayString(), detail).toStdString(),
        platform::Buttons::Ok, platform::Icon::Error);
  });
  answer->later = true;
  return answer->opened;
}

void HelpPages::OpenHomePage() const {
  Launch(QUrl(QString::fromUtf8(kHomePageUrl)), [](bool opened, const QString&) {
    if (opened) return;
    const QString launcher = MissingLauncherText(QString::fromLatin1(kDesktopOpener));
    const std::string text = launcher.isEmpty()
                                 ? std::string("Webページが開けませんでした。\nWebブラウザがインストールされているか確認してください。")
                                 : "Webページが開けませんでした。\n" + launcher.toStdString();
    platform::messageBox(text, platform::Buttons::Ok, platform::Icon::Error);
  });
}

void HelpPages::OpenHelp() {
  // The HTML help beside the program, when it was installed.
  const QString index = !helpIndex_.isEmpty()
                            ? helpIndex_
                            : QString::fromStdString(platform::resourceFolder()) + QStringLiteral("/help/index.html");
  if (!QFile::exists(index)) {
    platform::messageBox("ヘルプがインストールされていません。", platform::Buttons::Ok, platform::Icon::Warning);
    return;
  }
  // The help is there even when no browser opens it: the program shows it.
  Launch(QUrl::fromLocalFile(index), [this, index](bool opened, const QString&) {
    if (!opened) ShowHelpWindow(index);
  });
}

void HelpPages::ShowHelpWindow(const QString& index) {
  if (!window_) {
    window_ = new QTextBrowser(windowParent_);
    window_->setObjectName(QStringLiteral("helpWindow"));
    window_->setWindowFlag(Qt::Window);
    window_->setOpenExternalLinks(true);
    window_->resize(kHelpWindowSize);
  }
  window_->setSource(QUrl::fromLocalFile(index));
  window_->setWindowTitle(window_->documentTitle());
  window_->show();
  window_->raise();
  window_->activateWindow();
}
