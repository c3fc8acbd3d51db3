/*
 * Starts the profile's mail command with the documents as attachments. A failure known at once
 * goes to the delegate, one learnt after the call has returned to a message box. SendMailFiles
 * looks the command up itself, so it does not depend on an earlier IsMailAvailable.
 */
#include "document/mail_documents.h"

#include "document/app_profile.h"
#include "document/app_registration.h"
#include "document/launch_program.h"

#include "platform/user_interaction.h"

#include <QCoreApplication>
#include <QDir>

namespace {

constexpr const char* kMailCaption = "メールの送信";

}  // namespace

QString MailCommand() {
  const QString command = OpenAppProfile()->value(BrowserKey(QStringLiteral("MailCommand"))).toString().trimmed();
  return command.isEmpty() ? QStringLiteral("xdg-email") : command;
}

bool IsMailAvailable(JobDelegate& delegate) {
  if (!FindProgram(MailCommand()).isEmpty()) return true;
  delegate.ReportError(QStringLiteral("メール送信コマンド「%1」が見つかりません。").arg(MailCommand()).toStdString(),
                       kMailCaption);
  return false;
}

bool SendMailFiles(const QStringList& paths, JobDelegate& delegate) {
  const QString program = FindProgram(MailCommand());
  if (program.isEmpty()) {
    delegate.ReportError("ﾒｰﾙの送信に失敗しました。", kMailCaption);
    return false;
  }
  QStringList arguments;
  // Two files a and b give four arguments: --attach, a, --attach, b. Each path is an argument of
  // its own, so blanks in it need no quoting.
  for (const QString& path : paths) arguments << QStringLiteral("--attach") << path;
  // The mail command ends once the mail program took the message, or with
  // an error when there is none; a failure is told when it comes.
  const bool started = StartProgramTelling(
      program, arguments, QDir::homePath(), QCoreApplication::instance(), [](const QString& detail) {
        // `delegate` is not used here: this can run after SendMailFiles has returned, when that
        // reference may no longer be valid.
        platform::messageBox("ﾒｰﾙの送信に失敗しました。" + (detail.isEmpty() ? std::string() : "\n" + detail.toStdString()),
                             platform::Buttons::Ok, platform::Icon::Error, kMailCaption);
      });
  if (started) return true;
  delegate.ReportError("ﾒｰﾙの送信に失敗しました。", kMailCaption);
  return false;
}
