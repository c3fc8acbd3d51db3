#pragma once
// The one way the program starts another program: detached, with an
// argument list (never a command line for a shell), in a working folder,
// in the time zone the program was started in (not the program's own).
// The board, the list, the application bar, the hand-offs and mail all start
// through StartProgram, so that a test records every start in one place.
//
//   StartProgram           a detached start; false when it failed
//   StartProgramWatched    a start whose exit status is learnt, later
//   StartProgramTelling    the same, a failure at once answered, a later one told
//   IsProgramFile          a file that is itself a program or a launcher
//   SetProgramStartHook    replaces the start (tests)
//   RecordedProgramStarts  a hook that keeps the starts for a scope
//   MissingLauncherText    names a desktop launcher (xdg-open, lp) that is
//                          not installed, and the package that brings it
//   SetLauncherLookupHook  replaces the look-up on PATH (tests)

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct ProgramStart {
  QString program;
  QStringList arguments;
  QString workingFolder;
};

using ProgramStartHook = std::function<bool(const ProgramStart& start)>;

bool StartProgram(const QString& program, const QStringList& arguments, const QString& workingFolder = {});

// A launcher (xdg-open, xdg-email) hands a file to an application and ends;
// only its exit status tells whether one took the file: a desktop without
// a browser or mail program still starts the launcher. So the launcher runs
// as a process of ours, with an argument list, and `outcome` learns how it
// ended (ok, or a line that tells its exit code) once it has, without
// blocking: on the thread of `context` and never after
// `context` is gone. A start hook installed for tests answers at once.
using StartOutcome = std::function<void(bool ok, const QString& detail)>;
void StartProgramWatched(const QString& program, const QStringList& arguments, const QString& workingFolder,
                         QObject* context, StartOutcome outcome);
// The same for a caller that tells a failure itself when it comes at once:
// false then; a failure learnt later goes to `failedLater` (with the detail).
bool StartProgramTelling(const QString& program, const QStringList& arguments, const QString& workingFolder,
                         QObject* context, std::function<void(const QString& detail)> failedLater);

// Programs and launchers are never started as documents: a document that is
// one is refused like a file without an application.
bool IsProgramFile(const QString& path);

// Installs a hook in place of the real start; an empty hook restores it.
// Returns the previous hook.
ProgramStartHook SetProgramStartHook(ProgramStartHook hook);

// The desktop's launchers that the program calls: xdg-open (documents, web
// pages, the help), xdg-email (mail) and lp (printing). A start through one
// that is not installed fails without a word from the system, so the user is
// told which one is missing rather than that the file or the browser failed.
// Empty when `program` is found on PATH.
QString MissingLauncherText(const QString& program);
// Whether a program is found on PATH; an empty hook restores the real look-up.
using LauncherLookupHook = std::function<bool(const QString& program)>;
LauncherLookupHook SetLauncherLookupHook(LauncherLookupHook hook);

// Records the starts for its lifetime; succeed says what a start answers.
class RecordedProgramStarts {
 public:
  RecordedProgramStarts();
  ~RecordedProgramStarts();
  RecordedProgramStarts(const RecordedProgramStarts&) = delete;
  RecordedProgramStarts& operator=(const RecordedProgramStarts&) = delete;

  const std::vector<ProgramStart>& starts() const { return starts_; }
  void clear() { starts_.clear(); }
  bool succeed = true;

 private:
  std::vector<ProgramStart> starts_;
  ProgramStartHook previous_;
};
