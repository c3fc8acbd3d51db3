/*
 * Keeps the program to one instance per user with a file lock, and lets a later process hand its
 * request to the first over a local socket. TakeMutex decides who is first and must succeed before
 * MarkMainWindow, which clears old sockets and starts to listen. The other side connects, sends
 * text lines and calls Finish; readRequests turns each valid line into a signal.
 */
#include "shell/single_instance.h"

#include "shell/posted_message.h"

#include "platform/file_ops.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace {
constexpr int kConnectTimeoutMs = 2000;

QString userName() {
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
  return QString::number(::getuid());
}

// Lock and socket both live here, so two processes find each other only if they arrive at the same
// folder.
QString instanceFolder() {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return runtime;
  return QDir::tempPath();
}
// Qt makes a listening socket private by binding it as "s" in a new hidden
// folder beside it (a point and six letters or digits), renaming it to the
// server's name and removing the folder. A process killed in between leaves
// the folder. One of ours, no newer than this process, holding nothing but
// a socket "s" is such a leftover: no listener has its socket there longer
// than an instant.
bool isSocketFolderName(std::string_view name) {
  constexpr std::size_t kRandomPart = 6;
  if (name.size() != 1 + kRandomPart || name.front() != '.') return false;
  return std::all_of(name.begin() + 1, name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// An empty folder also passes, which covers a process that ended before it bound its socket. lstat
// keeps a symbolic link named "s" from counting as a socket.
bool holdsOnlyASocket(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  bool only = true;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (name != "s" || ::lstat(platform::joinPath(folder, "s").c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) only = false;
  }
  ::closedir(dir);
  return only;
}

void removeLeftoverSocketFolders(const std::string& folder) {
  // Paths are collected first and removed later, so the folder does not change while it is being
  // read.
  std::vector<std::string> found;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir))
      if (isSocketFolderName(entry->d_name)) found.push_back(platform::joinPath(folder, entry->d_name));
    ::closedir(dir);
  }
  for (const std::string& path : found) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        !platform::changedBeforeThisProcess(path) || !holdsOnlyASocket(path))
      continue;
    // The socket goes first because only an empty folder can be removed.
    platform::removeFile(platform::joinPath(path, "s"));
    platform::removeEmptyFolder(path);
  }
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() {
  // The server closes before the lock is released, so a successor cannot take the lock while this
  // one still listens.
  if (server_) server_->close();
  if (lockFd_ >= 0) ::close(lockFd_);
}

QString SingleInstance::BaseName() { return QStringLiteral("hPrevZRVVaziriInst-") + userName(); }

QString SingleInstance::LockPath() { return instanceFolder() + QLatin1Char('/') + BaseName() + QStringLiteral(".lock"); }

QString SingleInstance::ServerPath() { return instanceFolder() + QLatin1Char('/') + BaseName(); }

bool SingleInstance::TakeMutex() {
  if (lockFd_ >= 0) return true;
  const QByteArray path = QFile::encodeName(LockPath());
  // O_CLOEXEC keeps programs started from here from inheriting the descriptor and holding the lock
  // after this process ends. The file may stay on disk, since the lock and not the file is what
  // counts.
  const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // Without a lock file there is no way to tell; run rather than refuse.
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  lockFd_ = fd;
  return true;
}

bool SingleInstance::MarkMainWindow() {
  if (server_) return true;
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(QLocalServer::UserAccessOption);
  // We hold the lock, so a socket left behind belongs to a process that is gone.
  QLocalServer::removeServer(ServerPath());
  removeLeftoverSocketFolders(QFile::encodeName(instanceFolder()).toStdString());
  // server_ is set only after listening succeeds, so a failed call can be repeated.
  if (!server->listen(ServerPath())) return false;
  connect(server.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequests(socket); });
      connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
        // Picks up lines that arrived together with the disconnect.
        readRequests(socket);
        socket->deleteLater();
      });
      // Data may have arrived before readyRead was connected, and no further signal would announce
      // it.
      readRequests(socket);
    }
  });
  server_ = std::move(server);
  return true;
}

void SingleInstance::readRequests(QLocalSocket* socket) {
  // An incomplete line stays in the socket until its end arrives. Lines that fit neither form are
  // skipped.
  while (socket->canReadLine()) {
    const QList<QByteArray> parts = socket->readLine().trimmed().split(' ');
    if (parts.value(0) == "ACTIVATE") {
      emit activateRequested();
    } else if (parts.value(0) == "POST" && parts.size() == 3) {
      const QEvent::Type message = RegisteredMessageByName(QString::fromLatin1(parts[1]));
      bool ok = false;
      const qlonglong wParam = parts[2].toLongLong(&ok);
      if (message != QEvent::None && ok) emit messageReceived(message, static_cast<std::intptr_t>(wParam));
    }
  }
}

FirstInstanceConnection::FirstInstanceConnection() = default;
FirstInstanceConnection::~FirstInstanceConnection() = default;

bool FirstInstanceConnection::Connect() {
  socket_ = std::make_unique<QLocalSocket>();
  socket_->connectToServer(SingleInstance::ServerPath());
  return socket_->waitForConnected(kConnectTimeoutMs);
}

bool FirstInstanceConnection::send(const QByteArray& line) {
  if (!socket_ || socket_->state() != QLocalSocket::ConnectedState) return false;
  if (socket_->write(line + '\n') < 0) return false;
  // flush returns false when it wrote nothing, so the wait gives the data a second chance.
  return socket_->flush() || socket_->waitForBytesWritten(kConnectTimeoutMs);
}

bool FirstInstanceConnection::Activate() { return send("ACTIVATE"); }

bool FirstInstanceConnection::Post(QEvent::Type message, std::intptr_t wParam) {
  // The message travels by name and the receiver looks the name up for itself, so the event
  // numbers of the two processes need not agree.
  return send("POST " + RegisteredMessageName(message).toLatin1() + ' ' + QByteArray::number(static_cast<qlonglong>(wParam)));
}

void FirstInstanceConnection::Finish() {
  if (!socket_) return;
  if (socket_->state() == QLocalSocket::ConnectedState) {
    socket_->waitForBytesWritten(kConnectTimeoutMs);
    socket_->disconnectFromServer();
    // Disconnecting may complete at once, so the wait is made only if the socket is still closing.
    if (socket_->state() != QLocalSocket::UnconnectedState) socket_->waitForDisconnected(kConnectTimeoutMs);
  }
  socket_.reset();
}
