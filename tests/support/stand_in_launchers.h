#pragma once
// Stand-ins for the desktop's launchers (xdg-open, xdg-email): shell
// scripts in a folder put first on PATH for the lifetime of the object,
// which also takes away any recording start hook meanwhile, so that the
// program really runs them and learns how they ended.
//
//   StandInLaunchers launchers({{"xdg-open", "echo 'no browser' >&2; exit 3"}});
//   waitUntil(condition)   lets events run until the condition holds

#include "document/launch_program.h"
#include "tests/support/test_env.h"


#include <sys/stat.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <utility>

namespace testsupport {

class StandInLaunchers {
 public:
  explicit StandInLaunchers(std::initializer_list<std::pair<std::string, std::string>> programs)
      : oldPath_(qgetenv("PATH")), previousHook_(SetProgramStartHook({})) {
    for (const auto& [name, body] : programs) {
      const std::string path = dir_.file(name);
      writeFile(path, "#!/bin/sh\n" + body + "\n");
      ::chmod(path.c_str(), 0755);
    }
    qputenv("PATH", QByteArray::fromStdString(dir_.path()) + ":" + oldPath_);
  }
  ~StandInLaunchers() {
    qputenv("PATH", oldPath_);
    SetProgramStartHook(std::move(previousHook_));
  }
  StandInLaunchers(const StandInLaunchers&) = delete;
  StandInLaunchers& operator=(const StandInLaunchers&) = delete;

  std::string file(const std::string& name) const { return dir_.file(name); }

 private:
  TempDir dir_;
  QByteArray oldPath_;
  ProgramStartHook previousHook_;
};

}  // namespace testsupport
