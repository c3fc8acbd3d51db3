// The process that the leftover tests kill: it runs one writer whose
// leftovers lie outside the document folders, with the kill-step shim
// preloaded (tests/document/kill_step_shim.cpp), which stops it with SIGKILL
// just before its n-th change to a file; KILL_AT 0 runs it whole and writes
// one line per change, its kind.
//
//   leftover_kill_child settings CONFIG KILL_AT   the settings are opened
//                                                (first use) and saved as at
//                                                the close, below CONFIG
//   leftover_kill_child settings CONFIG open      only opened
//   leftover_kill_child instance RUNTIME KILL_AT  the single-instance lock is
//                                                taken and the instance
//                                                listens, in RUNTIME
//   leftover_kill_child texts CACHE FILES KILL_AT the extracted texts of the
//                                                files of FILES are stored in
//                                                the cache folder CACHE
//
// Counting starts before the first use of what is tested, so a kill also
// falls in the clearing of what an earlier kill left.

#include "catalogue/extracted_text_cache.h"
#include "document/app_profile.h"
#include "shell/single_instance.h"

#include <QCoreApplication>
#include <QDir>

#include <dlfcn.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace {

using ArmCall = void (*)(long);

bool arm(long killAt) {
  auto call = reinterpret_cast<ArmCall>(::dlsym(RTLD_DEFAULT, "kill_step_shim_arm"));
  if (!call) return false;
  call(killAt);
  return true;
}

int saveSettings(const std::string& config, const std::string& killAt) {
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  if (killAt == "open") return OpenAppProfile() ? 0 : 4;
  if (!arm(std::atol(killAt.c_str()))) return 2;
  auto profile = OpenAppProfile();
  // What the close writes: the window and the desktops.
  profile->setValue(BrowserKey(QStringLiteral("MainFrameWidth")), 800);
  profile->setValue(BrowserKey(QStringLiteral("MainFrameHeight")), 600);
  profile->setValue(BrowserKey(QStringLiteral("DesktopHistory0")), QStringLiteral("/home/a/書類/"));
  profile->sync();
  return profile->status() == QSettings::NoError ? 0 : 4;
}

int listen(const std::string& runtime, long killAt) {
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  SingleInstance instance;
  if (!instance.TakeMutex()) return 3;
  if (!arm(killAt)) return 2;
  return instance.MarkMainWindow() ? 0 : 4;
}

int storeTexts(const std::string& cache, const std::string& files, long killAt) {
  ExtractedTextCache texts(cache);
  std::vector<ExtractedTextCache::Identity> identities;
  for (const QString& name : QDir(QString::fromStdString(files)).entryList(QDir::Files, QDir::Name)) {
    const auto identity = ExtractedTextCache::IdentityOf(files + "/" + name.toStdString(), "txt");
    if (!identity) return 3;
    identities.push_back(*identity);
  }
  if (!arm(killAt)) return 2;
  for (const auto& identity : identities) texts.Store(identity, {true, "text of " + identity.Key(), {}});
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "settings") return saveSettings(args[1], args[2]);
  if (args.size() == 3 && args[0] == "instance") return listen(args[1], std::atol(args[2].c_str()));
  if (args.size() == 4 && args[0] == "texts") return storeTexts(args[1], args[2], std::atol(args[3].c_str()));
  return 1;
}
