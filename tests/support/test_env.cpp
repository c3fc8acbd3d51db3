/*
 * Gives a test process its own home, runtime and SANE folders, and runs work in forked children or
 * separate programs so that a caller can tell a normal end from a hang. The process's own
 * environment is changed with setenv, which children started later inherit; programEnvironment
 * builds a separate one for a single child and leaves the process's own alone. Both get their
 * scanner configuration from writeSaneTestConfig, which goes through writeFile.
 */
#include "tests/support/test_env.h"
#include "tests/support/child_process.h"

#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace testsupport {
namespace {
// Null until the environment is installed, so it also serves as the "already done" mark. The
// folder is deleted when this static is destroyed at normal exit.
std::unique_ptr<QTemporaryDir> gRoot;
}

void installPrivateEnvironment() {
  if (gRoot) return;
  gRoot = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/brindel-test-XXXXXX");
  const std::string root = gRoot->path().toStdString();
  for (const char* sub : {"home", "home/.config", "home/.local/share", "program"})
    QDir().mkpath(QString::fromStdString(platform::joinPath(root, sub)));
  setenv("HOME", platform::joinPath(root, "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", platform::joinPath(root, "home/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", platform::joinPath(root, "home/.local/share").c_str(), 1);
  setenv("BRINDEL_HOME", platform::joinPath(root, "program").c_str(), 1);
  const std::string runtime = platform::joinPath(root, "runtime");
  QDir().mkpath(QString::fromStdString(runtime));
  QFile::setPermissions(QString::fromStdString(runtime), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // POSIX zone strings count westward, so "JST-9" is nine hours ahead of UTC. Local times then
  // come out the same on every machine once tzset has read it.
  setenv("TZ", "JST-9", 1);
  tzset();
  // SANE reads its configuration folder once per process: one for all tests.
  setenv("SANE_CONFIG_DIR", writeSaneTestConfig(platform::joinPath(root, "sane")).c_str(), 1);
}

std::string privateRoot() { return gRoot ? gRoot->path().toStdString() : std::string(); }

TempDir::TempDir() : dir_(QDir::tempPath() + "/brindel-tmp-XXXXXX") {
  path_ = dir_.path().toStdString();
}

std::string TempDir::file(std::string_view name) const { return platform::joinPath(path_, name); }

// Starts from the current environment, so HOME and TZ set by installPrivateEnvironment carry over
// unless replaced below. The folders vanish with `dir`, which must outlive the child.
QProcessEnvironment programEnvironment(const TempDir& dir, const QString& loggingRules) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* sub : {"program", "config", "runtime"}) QDir().mkpath(QString::fromStdString(dir.file(sub)));
  QFile::setPermissions(QString::fromStdString(dir.file("runtime")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  env.insert("BRINDEL_HOME", QString::fromStdString(dir.file("program")));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.file("config")));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.file("runtime")));
  // Only names the folder; it is not created here, unlike the three above.
  env.insert("BRINDEL_SAMPLES", QString::fromStdString(dir.file("samples")));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("QT_LOGGING_RULES", loggingRules);
  env.insert("SANE_CONFIG_DIR", QString::fromStdString(writeSaneTestConfig(dir.file("sane"))));
  return env;
}

std::string writeSaneTestConfig(const std::string& folder) {
  QDir().mkpath(QString::fromStdString(folder));
  writeFile(folder + "/dll.conf", "test\n");
  writeFile(folder + "/test.conf",
            "number_of_devices 1\nmode Gray\ndepth 1\nresolution 50\nbr_x 20.0\nbr_y 20.0\n"
            "test-picture \"Grid\"\n");
  return folder;
}

bool writeFile(const std::string& path, std::string_view bytes) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
         static_cast<qint64>(bytes.size());
}

// An unreadable file and an empty one both give an empty string; fileExists tells a missing file
// apart.
std::string readFile(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QByteArray data = f.readAll();
  return std::string(data.constData(), static_cast<size_t>(data.size()));
}

bool fileExists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

bool writeGreyPage(const std::string& folder, const std::string& name, int shade) {
  QDir().mkpath(QString::fromStdString(folder));
  QImage image(40, 30, QImage::Format_Grayscale8);
  image.fill(shade);
  // The format is given outright, so the file is a BMP whatever the ending of `name`.
  return image.save(QString::fromStdString(folder + "/" + name), "BMP");
}

ChildEnd runInChild(const std::function<bool()>& work, unsigned safetySeconds) {
  // Output still buffered at the fork would be copied into the child and written twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return ChildEnd::Hung;
  if (child == 0) {
    ::alarm(safetySeconds);
    // The alarm's signal ends a child that overruns, so it does not exit normally and the parent
    // returns Hung. A crash by signal gives the same result.
    const bool ok = work();
    // _exit flushes no stdio buffers, hence the flush here. It also skips static destructors, so
    // the child does not delete the temporary root its parent still uses.
    std::fflush(nullptr);
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  // A signal arriving in the parent can interrupt the wait, which is then taken up again.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? ChildEnd::True : ChildEnd::False;
  return ChildEnd::Hung;
}

ProgramRun runProgram(const QString& program, const QStringList& arguments, const QString& preload, int safetyMs) {
  QProcess child;
  if (!preload.isEmpty()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), preload);
    child.setProcessEnvironment(env);
  }
  // What it says on its error channel shows in the test's log.
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(program, arguments);
  ProgramRun run;
  // The wait also fails when the program could not be started, so that case is reported as hung
  // too.
  if (!child.waitForFinished(safetyMs)) {
    // A hang is neither a kill nor an end: both checks of the caller fail.
    child.kill();
    child.waitForFinished();
    run.hung = true;
    return run;
  }
  // After a crash the exit code means nothing, so look at `killed` before `exitCode`.
  run.killed = child.exitStatus() == QProcess::CrashExit;
  run.exitCode = child.exitCode();
  run.output = child.readAllStandardOutput().toStdString();
  return run;
}

}  // namespace testsupport
