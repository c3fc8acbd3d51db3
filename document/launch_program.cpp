#include "document/launch_program.h"

#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace {

ProgramStartHook& hook() {
  static ProgramStartHook installed;
  return installed;
}

LauncherLookupHook& lookupHook() {
  static LauncherLookupHook installed;
  return installed;
}

// The Debian package of each launcher the program calls.
QString packageOf(const QString& program) {
  if (program == QLatin1String("lp")) return QStringLiteral("cups-client");
  if (program.startsWith(QLatin1String("xdg-"))) return QStringLiteral("xdg-utils");
  return {};
}

}  // namespace

QString MissingLauncherText(const QString& program) {
  const bool found =
      lookupHook() ? lookupHook()(program) : !QStandardPaths::findExecutable(program).isEmpty();
  if (found) return {};
  const QString package = packageOf(program);
  QString text = QStringLiteral("「%1」が見つかりません。").arg(program);
  if (!package.isEmpty()) text += QStringLiteral("\n%1 をインストールしてください。").arg(package);
  return text;
}

LauncherLookupHook SetLauncherLookupHook(LauncherLookupHook newHook) {
  LauncherLookupHook previous = std::move(lookupHook());
  lookupHook() = std::move(newHook);
  return previous;
}

bool StartProgram(const QString& program, const QStringList& arguments, const QString& workingFolder) {
  if (hook()) return hook()({program, arguments, workingFolder});
  return QProcess::startDetached(program, arguments, workingFolder);
}

bool IsProgramFile(const QString& path) {
  static const char* const kProgramTypes[] = {
      "application/x-executable",       "application/x-sharedlib",  "application/x-shellscript",
      "application/x-desktop",          "application/x-ms-dos-executable", "application/x-msdownload",
      "application/vnd.microsoft.portable-executable", "application/x-perl", "application/x-python-code",
      "text/x-python",                  "application/x-ruby",       "application/x-java-archive"};
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
  for (const char* name : kProgramTypes)
    if (type.inherits(QString::fromLatin1(name))) return true;
  return false;
}

ProgramStartHook SetProgramStartHook(ProgramStartHook newHook) {
  ProgramStartHook previous = std::move(hook());
  hook() = std::move(newHook);
  return previous;
}

RecordedProgramStarts::RecordedProgramStarts()
    : previous_(SetProgramStartHook([this](const ProgramStart& start) {
        starts_.push_back(start);
        return succeed;
      })) {}

RecordedProgramStarts::~RecordedProgramStarts() { SetProgramStartHook(std::move(previous_)); }
