/*
 * Finds the card and OCR applications through the paths and versions in their INI files, and tests
 * whether a sibling's window stands by connecting to its local socket. Both finders take an
 * application as installed only when its executable is a regular file under the recorded path, and
 * write the caller's output only then. The socket path is built from runtime folder, window class
 * and user, so the sibling must derive the same name to be found.
 */
#include "document/sibling_applications.h"

#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/program_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <charconv>
#include <cstring>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The leading decimal number of a version text ("4.10a" is 4.1), 0 when it has none.
double siblingVersionValue(const std::string& text) {
  double value = 0;
  // A text that does not begin with a number leaves value at 0; a leading space or plus sign
  // counts as no number.
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

bool siblingFileExists(const std::string& path) { return QFileInfo(QString::fromStdString(path)).isFile(); }

std::string siblingUserName() {
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) return pw->pw_name;
  return std::to_string(::getuid());
}

std::string siblingRuntimeFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return runtime.toStdString();
  return QDir::tempPath().toStdString();
}

}  // namespace

int FindCardApplication(std::string* folder) {
  const std::string ini = platform::joinPath(platform::configFolder(), "Cardello.ini");
  const std::string dicPath = platform::getProfileString(ini, "Cardello", "DICPATH", "", 260);
  const auto slash = dicPath.rfind('/');
  if (dicPath.empty() || slash == std::string::npos) return 0;
  // Keeps the slash: "/a/b/x.dic" gives "/a/b/".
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
  // Highest level first: 5.5 fails 7 and 6 and gives 5, while 9.0 gives 7.
  for (int level = 7; level >= 4; --level)
    if (version >= level) return level;
  return 1;
}

std::string SiblingWindowMark(const std::string& windowClass) {
  return platform::joinPath(siblingRuntimeFolder(), windowClass + "-" + siblingUserName());
}

bool SiblingWindowExists(const std::string& windowClass) {
  const std::string path = SiblingWindowMark(windowClass);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Equal length is refused too, as the terminating zero needs a byte.
  if (path.size() >= sizeof address.sun_path) return false;  // no socket can have that name
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Connecting asks nothing of the sibling: it sees a connection that closes
  // at once. A full backlog (EAGAIN) is a sibling that listens all the same.
  const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // errno is read before close, which may change it. A socket file without a listener refuses the
  // connection and gives false.
  const bool listening = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
  ::close(fd);
  return listening;
}
