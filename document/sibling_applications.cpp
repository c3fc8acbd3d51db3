#include "document/sibling_applications.h"

#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/program_folder.h"

#include <QFile>
#include <QFileInfo>

#include <charconv>

namespace {

// The leading decimal number of a version text ("4.10a" is 4.1), 0 when it has none.
double siblingVersionValue(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

bool siblingFileExists(const std::string& path) { return QFileInfo(QString::fromStdString(path)).isFile(); }

}  // namespace

int FindCardApplication(std::string* folder) {
  const std::string ini = platform::joinPath(platform::configFolder(), "Cardello.ini");
  const std::string dicPath = platform::getProfileString(ini, "Cardello", "DICPATH", "", 260);
  const auto slash = dicPath.rfind('/');
  if (dicPath.empty() || slash == std::string::npos) return 0;
  const std::string found = dicPath.substr(0, slash + 1);
  if (!siblingFileExists(found + "Cardello.exe")) return 0;
  for (const char* name : {"runhostcdl.exe", "filecopy.avi"}) {
    const std::string target = found + name;
    if (!siblingFileExists(target))
      platform::copyToNewFile(platform::joinPath(platform::programFolder(), name), target);
  }
  if (folder) *folder = found;
  const std::string version = platform::getProfileString(ini, "Cardello", "VERSION", "0");
  return !version.empty() && siblingVersionValue(version) >= 2.0 ? 2 : 1;
}

int FindOcrApplication(std::string* path) {
  const std::string ini = platform::joinPath(platform::configFolder(), "Lumora.ini");
  const std::string instPath = platform::getProfileString(ini, "LUMORA", "INSTPATH", "", 260);
  if (instPath.empty() || !siblingFileExists(platform::joinPath(instPath, "lumora.exe"))) return 0;
  if (path) *path = instPath;
  const double version = siblingVersionValue(platform::getProfileString(ini, "LUMORA", "VERSION", "0"));
  for (int level = 7; level >= 4; --level)
    if (version >= level) return level;
  return 1;
}
