#include "shell/help_pages.h"

#include "platform/program_folder.h"
#include "platform/user_interaction.h"

#include <QDesktopServices>
#include <QFile>

namespace {
bool openInDesktop(const QUrl& url) { return QDesktopServices::openUrl(url); }
}  // namespace

HelpPages::HelpPages(UrlOpener opener, QString helpIndex) : helpIndex_(std::move(helpIndex)) {
  SetUrlOpener(std::move(opener));
}

void HelpPages::SetUrlOpener(UrlOpener opener) { opener_ = opener ? std::move(opener) : UrlOpener(openInDesktop); }

void HelpPages::OpenHomePage() const {
  if (!opener_(QUrl(QString::fromUtf8(kHomePageUrl))))
    platform::messageBox("Webページが開けませんでした。\nWebブラウザがインストールされているか確認してください。",
                         platform::Buttons::Ok, platform::Icon::Error);
}

void HelpPages::OpenHelp() const {
  // The HTML help beside the program, when it was installed.
  const QString index = !helpIndex_.isEmpty()
                            ? helpIndex_
                            : QString::fromStdString(platform::resourceFolder()) + QStringLiteral("/help/index.html");
  if (!QFile::exists(index) || !opener_(QUrl::fromLocalFile(index)))
    platform::messageBox("ヘルプがインストールされていません。", platform::Buttons::Ok, platform::Icon::Warning);
}
