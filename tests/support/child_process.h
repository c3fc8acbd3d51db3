#pragma once
// Running a call in a child process, for calls that, when broken, never
// return (a read that waits on a FIFO) or eat the memory (a read of
// /dev/zero); and running a helper program of the tests to its end, for the
// crash tests, whose children stop themselves with SIGKILL.

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace testsupport {

// The alarm is no measure of time, only what ends a hang so that the run
// goes on: a call that returns at once is far inside it on any machine.
// Hung: ended by a signal (the alarm of a hang, or a crash).
enum class ChildEnd { True, False, Hung };
ChildEnd runInChild(const std::function<bool()>& work, unsigned safetySeconds = 30);

struct ProgramRun {
  bool killed = false;  // ended by a signal
  bool hung = false;    // still running after the safety time (then ended)
  int exitCode = -1;
  std::string output;   // its standard output
};
// Runs program with arguments and waits for its end; preload, when given,
// is put into LD_PRELOAD for it. The safety time only ends a hang.
ProgramRun runProgram(const QString& program, const QStringList& arguments, const QString& preload = {},
                      int safetyMs = 120000);

}  // namespace testsupport
