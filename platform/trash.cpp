#include "platform/trash.h"

#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/file_seam.h"
#include "platform/paths.h"
#include "platform/sjis_codec.h"

#include <QByteArray>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace platform {

namespace {

constexpr std::string_view kInfoSuffix = ".trashinfo";
constexpr std::string_view kInfoGroup = "[Trash Info]";
constexpr std::string_view kPathKey = "Path=";
// Names tried for one item before the trash counts as full.
constexpr int kMostAttempts = 1 << 16;
// A description is a few lines; anything larger is no description of ours.
constexpr std::size_t kInfoMaxBytes = 64 * 1024;

// The nearest folder at or above path that exists.
std::string nearestExisting(std::string path) {
  struct stat st {};
  while (!path.empty() && path != "/" && ::stat(path.c_str(), &st) != 0) path = parentPath(path);
  return path.empty() ? std::string("/") : path;
}

// The highest folder above folder (itself included) on the same device.
std::string mountTopOf(const std::string& folder, dev_t device) {
  std::string top = folder;
  while (top != "/") {
    std::string parent = parentPath(top);
    if (parent.empty()) parent = "/";
    struct stat st {};
    if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device) break;
    top = parent;
  }
  return top;
}

bool isOwnFolder(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// The trash folder with its files/ and info/, made the user's alone where new.
int makeTrashFolders(const std::string& folder) {
  if (const int error = makeFolders(parentPath(folder))) return error;
  for (const char* part : {"files", "info"})
    if (const int error = makeFolders(joinPath(folder, part), 0700)) return error;
  return 0;
}

int syncFolder(const std::string& folder) {
  if (const int fault = fileOpFault(FileOp::Sync, folder)) return fault;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = errnoOf(::fsync(fd));
  ::close(fd);
  return error;
}

// A new description, locked while it is made: -1 with the errno in *error
// otherwise (EEXIST when the name is taken).
int createDescription(const std::string& info, int* error) {
  if ((*error = fileOpFault(FileOp::OpenForWrite, info)) != 0) return -1;
  const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  // Held until the item lies beside it. A lock taken first by another
  // process means that one is taking the empty file over: the name is its.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    *error = EEXIST;
    return -1;
  }
  return fd;
}

int writeWhole(int fd, const std::string& path, const std::string& bytes) {
  if (const int fault = fileOpFault(FileOp::Write, path)) return fault;
  if (const int error = writeAll(fd, bytes.data(), bytes.size())) return error;
  if (const int fault = fileOpFault(FileOp::Sync, path)) return fault;
  return errnoOf(::fsync(fd));
}

// Removes the description info when it is what an earlier trashing of the
// item at stored left when it was cut short: its file is not in the trash,
// no writer holds it, and it names stored or holds nothing at all (cut
// before its first byte). True when it is gone.
bool takeOverHalfMade(const std::string& info, const std::string& file, const std::string& stored) {
  if (lookUp(file) != ENOENT) return false;
  const int fd = ::open(info.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= kInfoMaxBytes &&
              ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (ours && st.st_size > 0) {
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    ours = trashInfoPath(text) == stored;
  }
  // Removed while still locked: no one else takes it over meanwhile.
  const bool removed = ours && removeFile(info) == 0;
  ::close(fd);
  return removed;
}

std::string relativeTo(const std::string& path, const std::string& topdir) {
  return topdir == "/" ? path.substr(1) : path.substr(topdir.size() + 1);
}

}  // namespace

std::string trashEntryName(const std::string& name, int attempt) {
  const std::size_t room = kMaxNameBytes - kInfoSuffix.size();
  std::string stem = name;
  std::string tail = attempt > 1 ? "." + std::to_string(attempt) : std::string();
  const std::size_t point = name.rfind('.');
  // The extension stays last, so that the entry still opens as what it is.
  if (point != std::string::npos && point > 0 && name.size() - point + tail.size() <= room / 2) {
    stem = name.substr(0, point);
    tail += name.substr(point);
  }
  return utf8Truncate(stem, room - tail.size()) + tail;
}

std::string trashInfoText(const std::string& path, const QDateTime& deleted) {
  const QByteArray encoded = QByteArray::fromStdString(path).toPercentEncoding("/");
  return std::string(kInfoGroup) + "\n" + std::string(kPathKey) + encoded.toStdString() + "\nDeletionDate=" +
         deleted.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toStdString() + "\n";
}

std::optional<std::string> trashInfoPath(const std::string& text) {
  bool inGroup = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      inGroup = line == kInfoGroup;
      continue;
    }
    if (inGroup && line.starts_with(kPathKey)) {
      line.remove_prefix(kPathKey.size());
      return QByteArray::fromPercentEncoding(QByteArray(line.data(), static_cast<qsizetype>(line.size())))
          .toStdString();
    }
  }
  return std::nullopt;
}

std::optional<std::string> topdirTrashFolder(const std::string& topdir) {
  const std::string uid = std::to_string(::getuid());
  // A .Trash an administrator made for every user: sticky, and no link.
  const std::string shared = joinPath(topdir, ".Trash");
  struct stat st {};
  if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0) {
    const std::string mine = joinPath(shared, uid);
    if (makeTrashFolders(mine) == 0 && isOwnFolder(mine)) return mine;
  }
  const std::string own = joinPath(topdir, ".Trash-" + uid);
  if (::lstat(own.c_str(), &st) == 0 && !isOwnFolder(own)) return std::nullopt;
  if (makeTrashFolders(own) == 0 && isOwnFolder(own)) return own;
  return std::nullopt;
}

std::optional<TrashPlace> trashPlaceFor(const std::string& path, int* error) {
  int ignored = 0;
  if (!error) error = &ignored;
  std::string parent = parentPath(path);
  if (parent.empty()) parent = "/";
  struct stat item {};
  if (::stat(parent.c_str(), &item) != 0) {
    *error = errno;
    return std::nullopt;
  }
  const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!dataHome.isEmpty()) {
    const std::string home = joinPath(dataHome.toStdString(), "Trash");
    struct stat st {};
    if (::stat(nearestExisting(home).c_str(), &st) == 0 && st.st_dev == item.st_dev) {
      if ((*error = makeTrashFolders(home)) != 0) return std::nullopt;
      return TrashPlace{home, {}};
    }
  }
  const std::string top = mountTopOf(parent, item.st_dev);
  if (std::optional<std::string> folder = topdirTrashFolder(top)) return TrashPlace{*folder, top};
  // No trash on the item's file system, and a rename cannot leave it.
  *error = EXDEV;
  return std::nullopt;
}

int moveToTrash(const std::string& path, const TrashPlace& place) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno;
  const std::string stored = place.topdir.empty() ? path : relativeTo(path, place.topdir);
  // Other programs read the date in the system's time, not the program's.
  const std::string text = trashInfoText(stored, systemLocalTime(now()));
  const std::string infoFolder = joinPath(place.folder, "info");
  const std::string filesFolder = joinPath(place.folder, "files");
  const std::string name = fileNameOf(path);
  for (int attempt = 1; attempt <= kMostAttempts; ++attempt) {
    const std::string entry = trashEntryName(name, attempt);
    const std::string info = joinPath(infoFolder, entry + std::string(kInfoSuffix));
    const std::string file = joinPath(filesFolder, entry);
    int error = 0;
    int fd = createDescription(info, &error);
    if (fd < 0 && error == EEXIST && takeOverHalfMade(info, file, stored)) fd = createDescription(info, &error);
    if (fd < 0) {
      if (error == EEXIST) continue;
      return error;
    }
    // A file under the name without a description is not ours to replace.
    if (lookUp(file) != ENOENT) {
      removeFile(info);
      ::close(fd);
      continue;
    }
    error = writeWhole(fd, info, text);
    if (error == 0) error = syncFolder(infoFolder);
    if (error == 0) error = renameNoReplace(path, file);
    if (error != 0) removeFile(info);
    ::close(fd);
    if (error == EEXIST) continue;
    return error;
  }
  return EEXIST;
}

namespace {

// The absolute path of the item at path (not followed when a link) and the
// trash it goes to: 0, or the errno that refuses the trashing.
int placeOfItem(const std::string& path, std::string& absolute, TrashPlace& place) {
  if (path.empty()) return ENOENT;
  absolute = withoutTrailingSlash(path);
  if (absolute.empty()) absolute = "/";
  if (absolute.front() != '/') {
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd)) return errno;
    absolute = joinPath(cwd, absolute);
  }
  struct stat st {};
  if (::lstat(absolute.c_str(), &st) != 0) return errno;
  int error = 0;
  const std::optional<TrashPlace> found = trashPlaceFor(absolute, &error);
  if (!found) return error != 0 ? error : EXDEV;
  place = *found;
  return 0;
}

// A record: the trash folder, the path its description names and the
// item's name, each ended by a NUL (which no path holds).
constexpr std::size_t kRecordMaxBytes = 3 * 4096 + 3;

std::string recordText(const TrashPlace& place, const std::string& stored, const std::string& name) {
  std::string bytes;
  for (const std::string* field : {&place.folder, &stored, &name}) {
    bytes += *field;
    bytes += '\0';
  }
  return bytes;
}

}  // namespace

int moveToTrash(const std::string& path) {
  std::string absolute;
  TrashPlace place;
  if (const int error = placeOfItem(path, absolute, place)) return error;
  return moveToTrash(absolute, place);
}

int moveToTrashRecorded(const std::string& path, const std::string& record) {
  std::string absolute;
  TrashPlace place;
  if (const int error = placeOfItem(path, absolute, place)) return error;
  const std::string stored = place.topdir.empty() ? absolute : relativeTo(absolute, place.topdir);
  const std::string bytes = recordText(place, stored, fileNameOf(absolute));
  const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (writeFileReplacing(record, view) != ReplaceStage::Done) return EIO;
  const int error = moveToTrash(absolute, place);
  removeFile(record);
  return error;
}

bool takeBackInterruptedTrashing(const std::string& record) {
  // A kill while the record was written left its temporary beside it.
  removeStaleTemporaries(parentPath(record));
  std::string bytes;
  if (readFileCapped(record, kRecordMaxBytes, &bytes) != 0) {
    if (lookUp(record) != ENOENT) removeFile(record);
    return false;
  }
  std::vector<std::string> fields;
  for (std::size_t from = 0; from < bytes.size();) {
    const std::size_t end = bytes.find('\0', from);
    if (end == std::string::npos) break;
    fields.push_back(bytes.substr(from, end - from));
    from = end + 1;
  }
  bool taken = false;
  if (fields.size() == 3 && !fields[0].empty() && !fields[1].empty() && !fields[2].empty()) {
    const std::string& name = fields[2];
    const std::string& stored = fields[1];
    const std::string infoFolder = joinPath(fields[0], "info");
    const std::string filesFolder = joinPath(fields[0], "files");
    // The names in the order the trashing tried them: its description lies
    // at or before the first name that neither a description nor a file
    // takes.
    for (int attempt = 1; attempt <= kMostAttempts && !taken; ++attempt) {
      const std::string entry = trashEntryName(name, attempt);
      const std::string info = joinPath(infoFolder, entry + std::string(kInfoSuffix));
      const std::string file = joinPath(filesFolder, entry);
      if (lookUp(info) == ENOENT) {
        if (lookUp(file) == ENOENT) break;
        continue;
      }
      taken = takeOverHalfMade(info, file, stored);
    }
  }
  removeFile(record);
  return taken;
}

}  // namespace platform
