#include "document/app_profile.h"

#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/program_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <mutex>
#include <set>

namespace {

// What a process killed while it wrote the settings leaves beside them:
// Qt's whole copy under the settings' name, a point and six letters or
// digits (named just before it is renamed over the settings), and the
// lock of the write ("<name>.lock"), which may hold no owner yet and then
// makes the next writer wait until it is old. Neither is touched while a
// live writer holds it.
bool isSettingsLeftover(const std::string& name, const std::string& settings) {
  if (name == settings + ".lock") return true;
  constexpr std::size_t kRandomPart = 6;
  if (name.size() != settings.size() + 1 + kRandomPart || !name.starts_with(settings + ".")) return false;
  for (std::size_t i = settings.size() + 1; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// The settings name desktops and folders: the user's alone, as the
// program's own INI file is. Qt writes a settings file that is there with
// its mode, a new one under the umask: the file is made first.
void makeSettingsPrivate(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT && platform::makePrivateFolder(platform::parentPath(path)))
      platform::writeFileReplacing(path, {});
    return;
  }
  if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0)
    ::chmod(path.c_str(), st.st_mode & 0700);
}

// Once a process for each settings file (tests move the configuration
// folder between cases).
void prepareAppProfile(const std::string& path) {
  static std::mutex mutex;
  static std::set<std::string> prepared;
  std::lock_guard lock(mutex);
  if (!prepared.insert(path).second) return;
  const std::string name = platform::fileNameOf(path);
  platform::removeStaleTemporaries(platform::parentPath(path),
                                   [&name](const std::string& entry) { return isSettingsLeftover(entry, name); });
  makeSettingsPrivate(path);
}

}  // namespace

QString AppProfilePath() {
  return QString::fromStdString(platform::joinPath(platform::configFolder(), "ブリンデル.ini"));
}

std::unique_ptr<QSettings> OpenAppProfile() {
  const QString path = AppProfilePath();
  prepareAppProfile(path.toStdString());
  return std::make_unique<QSettings>(path, QSettings::IniFormat);
}

QString BrowserKey(const QString& key) { return QLatin1String(kBrowserSection) + QLatin1Char('/') + key; }
