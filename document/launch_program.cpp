/*
 * Starts other programs, either detached with only the start known, or watched until they end so
 * that a failure can be told. Two hooks shared by the whole process, one for starts and one for
 * launcher look-ups, take the place of the real calls while they are set. RecordedProgramStarts
 * uses the first to note starts without running anything. Each setter returns the hook it
 * replaced, and the caller hands that back to restore it.
 */
#include "document/launch_program.h"

#include "platform/clock.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace {

ProgramStartHook& hook() {
  // A static inside the function is built at first use, so a hook can be set even while other
  // globals are still being initialised.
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
  // An empty name makes MissingLauncherText leave out its line about installing.
  return {};
}

}  // namespace

QString MissingLauncherText(const QString& program) {
  // An empty result means the launcher was found. A missing "lp" gives two lines, the second
  // naming cups-client.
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
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setWorkingDirectory(workingFolder);
  process.setProcessEnvironment(platform::otherProgramsEnvironment());
  // The detached program runs on after the local QProcess is gone. True says only that it started,
  // not how it ended.
  return process.startDetached();
}

void StartProgramWatched(const QString& program, const QStringList& arguments, const QString& workingFolder,
                         QObject* context, StartOutcome outcome) {
  if (hook()) {
    // With a hook set, the outcome arrives before this function returns; StartProgramTelling
    // depends on telling that case from a later answer.
    outcome(hook()({program, arguments, workingFolder}), {});
    return;
  }
  // Not owned by the context: the launcher may outlive the window that
  // asked for it, and a process deleted while it runs would be killed.
  auto* process = new QProcess;
  process->setProgram(program);
  process->setArguments(arguments);
  process->setWorkingDirectory(workingFolder);
  // The program's own time zone is no business of the applications the
  // launcher starts, which show and stamp times for the user.
  process->setProcessEnvironment(platform::otherProgramsEnvironment());
  // Nothing of ours stays open in the application the launcher starts, which
  // inherits these: a pipe closed under it would end it at its next write.
  process->setStandardInputFile(QProcess::nullDevice());
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  // deleteLater waits for the event loop, so the handler connected next can still read the
  // program's name from the process.
  QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
  // Bound to context: once that object is destroyed the outcome is no longer called, while the
  // process still removes itself through the connection above.
  QObject::connect(process, &QProcess::finished, context,
                   [process, outcome](int exitCode, QProcess::ExitStatus status) {
                     if (status == QProcess::NormalExit && exitCode == 0) {
                       outcome(true, {});
                       return;
                     }
                     const QString name = QFileInfo(process->program()).fileName();
                     outcome(false, status == QProcess::NormalExit
                                        ? QStringLiteral("「%1」が終了コード %2 で終わりました。").arg(name).arg(exitCode)
                                        : QStringLiteral("「%1」が異常終了しました。").arg(name));
                   });
  QObject::connect(process, &QProcess::errorOccurred, context, [process, outcome](QProcess::ProcessError error) {
    // A crash raises this signal too, but finished follows and reports it. Letting it through here
    // would call outcome twice.
    if (error != QProcess::FailedToStart) return;
    outcome(false, QStringLiteral("「%1」を起動できません。").arg(QFileInfo(process->program()).fileName()));
  });
  // A process that failed to start never emits finished, so it needs its own clean-up. Using the
  // process as receiver keeps this working after context is gone.
  QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) process->deleteLater();
  });
  // Comes after all the connections, so that a failure signalled during the call is not missed.
  process->start();
}

bool StartProgramTelling(const QString& program, const QStringList& arguments, const QString& workingFolder,
                         QObject* context, std::function<void(const QString& detail)> failedLater) {
  struct Answer {
    bool later = false;
    // Starts as true: when no answer has come by the time the call returns, the program counts as
    // started.
    bool ok = true;
  };
  // Shared with the callback, which may run long after this function has returned.
  const auto answer = std::make_shared<Answer>();
  StartProgramWatched(program, arguments, workingFolder, context,
                      [answer, failedLater = std::move(failedLater)](bool ok, const QString& detail) {
                        // Answers during the call become the return value, later failures go to
                        // failedLater, and a later success is dropped. A hook returning false
                        // makes this function return false without calling failedLater; a program
                        // that ends with code 3 after a while gave true first and is then told
                        // through failedLater.
                        if (!answer->later) answer->ok = ok;
                        else if (!ok) failedLater(detail);
                      });
  answer->later = true;
  return answer->ok;
}

bool IsProgramFile(const QString& path) {
  static const char* const kProgramTypes[] = {
      "application/x-executable",       "application/x-sharedlib",  "application/x-shellscript",
      "application/x-desktop",          "application/x-ms-dos-executable", "application/x-msdownload",
      "application/vnd.microsoft.portable-executable", "application/x-perl", "application/x-python-code",
      "text/x-python",                  "application/x-ruby",       "application/x-java-archive"};
  // The type comes from the file's name and content. The test below uses inherits, so types
  // derived from a listed one count as programs too.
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
        // The hook keeps a pointer to this object, which must therefore stay in place until its
        // destructor puts the previous hook back. succeed is read at each start, so changing it
        // affects the starts that follow.
        starts_.push_back(start);
        return succeed;
      })) {}

// Nested recorders must end in reverse order of creation, or a hook pointing to a destroyed
// recorder would be put back.
RecordedProgramStarts::~RecordedProgramStarts() { SetProgramStartHook(std::move(previous_)); }
