#include "shell/help_pages.h"

#include "document/launch_program.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"

#include <QDesktopServices>
#include <QFile>
#include <QTextBrowser>

namespace {

constexpr QSize kHelpWindowSize(820, 640);

bool openInDesktop(const QUrl& url) { return QDesktopServices::openUrl(url); }

}  // namespace

HelpPages::HelpPages(UrlOpener opener, QString helpIndex, QWidget* windowParent)
    : helpIndex_(std::move(helpIndex)), windowParent_(windowParent) {
  SetUrlOpener(std::move(opener));
}

HelpPages::~HelpPages() { delete window_.data(); }

void HelpPages::SetUrlOpener(UrlOpener opener) { opener_ = opener ? std::move(opener) : UrlOpener(openInDesktop); }

void HelpPages::OpenHomePage() const {
  if (opener_(QUrl(QString::fromUtf8(kHomePageUrl)))) return;
  // Without the desktop's launcher no browser can start, whether one is
  // installed or not: that is what the user has to mend.
  const QString launcher = MissingLauncherText(QStringLiteral("xdg-open"));
  const std::string text = launcher.isEmpty()
                               ? std::string("Webページが開けませんでした。\nWebブラウザがインストールされているか確認してください。")
                               : "Webページが開けませんでした。\n" + launcher.toStdString();
  platform::messageBox(text, platform::Buttons::Ok, platform::Icon::Error);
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
  if (!opener_(QUrl::fromLocalFile(index))) ShowHelpWindow(index);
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
