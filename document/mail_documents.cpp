#include "document/mail_documents.h"

#include "document/app_profile.h"
#include "document/app_registration.h"
#include "document/launch_program.h"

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
  QStringList arguments;
  for (const QString& path : paths) arguments << QStringLiteral("--attach") << path;
  if (!program.isEmpty() && StartProgram(program, arguments, QDir::homePath())) return true;
  delegate.ReportError("ﾒｰﾙの送信に失敗しました。", kMailCaption);
  return false;
}
