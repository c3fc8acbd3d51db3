#include "platform/file_ops.h"

#include "platform/file_seam.h"
#include "platform/paths.h"
#include "platform/sjis_codec.h"

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace platform {

namespace {

// The flag or the call itself is not there.
bool refusesNoReplace(int error) { return error == EINVAL || error == ENOSYS; }

// The file system cannot make a hard link of this: a folder (EPERM), or no
// hard links at all (EPERM on FAT, EOPNOTSUPP on many network shares).
bool refusesHardLink(int error) {
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

}  // namespace

namespace {

// The system calls the renames are made of, each giving 0 or an errno, each
// through the seam so that tests can play file systems that refuse one.
int renameWithoutReplacing(const std::string& from, const std::string& to) {
  if (const int fault = fileOpFault(FileOp::Rename, from, to, true)) return fault;
  return errnoOf(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
}

int hardLink(const std::string& from, const std::string& to) {
  if (const int fault = fileOpFault(FileOp::Link, from, to)) return fault;
  return errnoOf(::link(from.c_str(), to.c_str()));
}

int unlinkFile(const std::string& path) {
  if (const int fault = fileOpFault(FileOp::Unlink, path)) return fault;
  return errnoOf(::unlink(path.c_str()));
}

}  // namespace

int removeFile(const std::string& path) { return unlinkFile(path); }

int writeAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  for (std::size_t done = 0; done < size;) {
    const ssize_t put = ::write(fd, bytes + done, size - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

int makeFolder(const std::string& path, unsigned mode) {
  if (const int fault = fileOpFault(FileOp::MakeFolder, path)) return fault;
  return errnoOf(::mkdir(path.c_str(), static_cast<mode_t>(mode)));
}

int makeFolders(const std::string& path, unsigned mode) {
  if (path.empty()) return ENOENT;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string partial = path.substr(0, slash);
    start = slash + 1;
    if (partial.empty() || (::stat(partial.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) continue;
    const int error = makeFolder(partial, mode);
    // Another process may make the same folder at the same time.
    if (error != 0 && !(error == EEXIST && ::stat(partial.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) return error;
  }
  return 0;
}

int removeEmptyFolder(const std::string& path) {
  if (const int fault = fileOpFault(FileOp::RemoveFolder, path)) return fault;
  return errnoOf(::rmdir(path.c_str()));
}

int removeTree(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  if (!S_ISDIR(st.st_mode)) return removeFile(path);
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
  }
  int first = 0;
  for (const std::string& name : names) {
    const int error = removeTree(joinPath(path, name));
    if (first == 0) first = error;
  }
  const int error = removeEmptyFolder(path);
  return first != 0 ? first : error;
}

int lookUp(const std::string& path) {
  if (const int fault = fileOpFault(FileOp::Lookup, path)) return fault;
  struct stat st {};
  return errnoOf(::lstat(path.c_str(), &st));
}

int renameReplacing(const std::string& from, const std::string& to) {
  if (const int fault = fileOpFault(FileOp::Rename, from, to)) return fault;
  return errnoOf(::rename(from.c_str(), to.c_str()));
}

int renameNoReplace(const std::string& from, const std::string& to) {
  int error = renameWithoutReplacing(from, to);
  if (!refusesNoReplace(error)) return error;
  error = hardLink(from, to);
  if (error == 0) {
    if (const int unlinkError = unlinkFile(from); unlinkError != 0) {
      unlinkFile(to);
      return unlinkError;
    }
    return 0;
  }
  if (!refusesHardLink(error)) return error;
  // Last resort: the target must be absent just before the rename.
  const int present = lookUp(to);
  if (present == 0) return EEXIST;
  if (present != ENOENT) return present;
  // A missing source gives its own error here, as it would above.
  return renameReplacing(from, to);
}

namespace {

// Opens path for reading when it is a regular file: the name is looked at
// before the open, so that a device is never opened (opening some has
// effects of its own), and the open does not wait, so that a FIFO put in
// the file's place meanwhile cannot hold the program; what was opened is
// checked again. -1 with the errno in *error otherwise.
// listed: the folder's listing has just given the name as a regular file,
// which stands for the look before the open; a link put in its place since
// is not followed but looked at as any other name is.
int openRegular(int dirFd, const std::string& path, int* error, struct stat* st, bool listed = false) {
  if (!listed && ::fstatat(dirFd, path.c_str(), st, 0) != 0) {
    *error = errno;
    return -1;
  }
  if (!listed && !S_ISREG(st->st_mode)) {
    *error = EISDIR;
    return -1;
  }
  // A listed file is read by a search through a whole folder: its access
  // time is left alone where the owner may ask so, as reading every text
  // of a desktop would otherwise write to every one of them.
  int fd = ::openat(dirFd, path.c_str(),
                    O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (listed ? O_NOFOLLOW | O_NOATIME : 0));
  if (fd < 0 && listed && errno == EPERM)
    fd = ::openat(dirFd, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) {
    if (listed && errno == ELOOP) return openRegular(dirFd, path, error, st, false);
    *error = errno;
    return -1;
  }
  if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    *error = S_ISREG(st->st_mode) ? errno : EISDIR;
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads up to `want` bytes; stops early at the end of a file that shrank.
template <typename Buffer>
int readInto(int fd, std::size_t want, Buffer* bytes) {
  bytes->resize(want);
  std::size_t done = 0;
  while (done < want) {
    const ssize_t got = ::read(fd, bytes->data() + done, want - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  bytes->resize(done);
  return 0;
}

template <typename Buffer>
int readGuarded(int dirFd, const std::string& path, std::size_t maxBytes, bool refuseLarger, Buffer* out,
                bool listed = false) {
  int error = 0;
  struct stat st {};
  const int fd = openRegular(dirFd, path, &error, &st, listed);
  if (fd < 0) return error;
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (refuseLarger && size > maxBytes) {
    ::close(fd);
    return EFBIG;
  }
  // Reads to the size found (a file that grows meanwhile is cut there).
  // An empty buffer is read into directly, so that its capacity serves
  // again; one that holds something keeps it unless the read succeeds.
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size, maxBytes));
  if (out->empty()) {
    error = readInto(fd, want, out);
    ::close(fd);
    if (error) out->clear();
    return error;
  }
  Buffer bytes;
  error = readInto(fd, want, &bytes);
  ::close(fd);
  if (!error) *out = std::move(bytes);
  return error;
}

// The permission bits a copy of a file of mode `source` gets: never wider
// than the source's nor than a new file's, and always the owner's to read
// and write (the program replaces and renames what it copied).
mode_t copyMode(mode_t source) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return ((source & 0666) & ~mask) | S_IRUSR | S_IWUSR;
}

// What a file the program makes for the user's papers is: the user's alone.
constexpr mode_t kPrivateFileMode = S_IRUSR | S_IWUSR;

// Copies from into a new file made from the mkostemp pattern temp (which
// gets the file's path), flushed to disk, for the file target; nothing is
// left on failure. Only a regular file is copied: a device or a FIFO would
// never end. The copy's mode is mode, or the source's by copyMode.
int copyIntoNewFile(const std::string& from, const std::string& target, std::string& temp,
                    std::optional<mode_t> mode = std::nullopt) {
  if (const int fault = fileOpFault(FileOp::Copy, from, target)) return fault;
  int openError = 0;
  struct stat st {};
  const int in = openRegular(AT_FDCWD, from, &openError, &st);
  if (in < 0) return openError;
  const int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    return error;
  }
  // Locked while it is written: another process clearing stale temporaries
  // leaves it alone.
  ::flock(out, LOCK_EX | LOCK_NB);
  // A private paper stays private in its copy.
  ::fchmod(out, mode ? *mode : copyMode(st.st_mode));

  int error = 0;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if ((error = writeAll(out, buffer, static_cast<std::size_t>(got))) != 0) break;
  }
  if (!error) error = fileOpFault(FileOp::Sync, temp);
  if (!error && ::fsync(out) != 0) error = errno;
  if (::close(out) != 0 && !error) error = errno;
  ::close(in);
  if (error) unlinkFile(temp);
  return error;
}

constexpr std::string_view kTemporaryInfix = ".part.";
constexpr std::size_t kRandomPart = 6;  // mkostemp's XXXXXX
// A file name's longest length on the file systems the program writes to.
constexpr std::size_t kNameMax = 255;

}  // namespace

std::string temporaryPatternFor(const std::string& target) {
  // The target's name is cut, never a character in half, so that a name as
  // long as the file system allows still has a temporary beside it.
  const std::size_t room = kNameMax - 1 - kTemporaryInfix.size() - kRandomPart;
  const std::string name = utf8Truncate(fileNameOf(target), room);
  return joinPath(parentPath(target), "." + name + std::string(kTemporaryInfix) + std::string(kRandomPart, 'X'));
}

bool isTemporaryName(const std::string& fileName) {
  const std::size_t tail = kTemporaryInfix.size() + kRandomPart;
  if (fileName.size() <= 1 + tail || fileName.front() != '.') return false;
  const std::size_t infix = fileName.size() - tail;
  if (fileName.compare(infix, kTemporaryInfix.size(), kTemporaryInfix) != 0) return false;
  for (std::size_t i = fileName.size() - kRandomPart; i < fileName.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(fileName[i]))) return false;
  const std::string target = fileName.substr(1, infix - 1);
  return !target.empty() && target != "." && target != "..";
}

namespace {

// When this process began: a temporary last changed before then was left
// by another process.
const struct timespec kProcessStart = [] {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}();

bool changedBefore(const struct timespec& changed, const struct timespec& moment) {
  return changed.tv_sec < moment.tv_sec || (changed.tv_sec == moment.tv_sec && changed.tv_nsec < moment.tv_nsec);
}

}  // namespace

bool changedBeforeThisProcess(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && changedBefore(st.st_mtim, kProcessStart);
}

int removeStaleTemporaries(const std::string& folder) { return removeStaleTemporaries(folder, isTemporaryName); }

int removeStaleTemporaries(const std::string& folder, const std::function<bool(const std::string& name)>& isLeftover) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir))
      if (isLeftover(entry->d_name)) names.emplace_back(entry->d_name);
    ::closedir(dir);
  }
  int removed = 0;
  for (const std::string& name : names) {
    const std::string path = joinPath(folder, name);
    // A writer of this process made its file after the process began: not
    // opened at all (closing a descriptor of a file would drop the
    // process's own record locks on it).
    if (!changedBeforeThisProcess(path)) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // A writer holds its temporary locked until the rename; one that took
    // no lock yet made its file only an instant ago, after this process
    // began. Either is still being written.
    const bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                       changedBefore(st.st_mtim, kProcessStart) && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (stale && removeFile(path) == 0) ++removed;
    ::close(fd);
  }
  return removed;
}

int copyFileReplacing(const std::string& from, const std::string& to) {
  std::string temp = temporaryPatternFor(to);
  int error = copyIntoNewFile(from, to, temp);
  if (!error && (error = renameReplacing(temp, to)) != 0) unlinkFile(temp);
  return error;
}

int copyFileReplacingAsPrivate(const std::string& from, const std::string& to) {
  struct stat old {};
  const mode_t mode = ::stat(to.c_str(), &old) == 0 ? ((old.st_mode & 07777) | S_IRUSR | S_IWUSR) : kPrivateFileMode;
  std::string temp = temporaryPatternFor(to);
  int error = copyIntoNewFile(from, to, temp, mode);
  if (!error && (error = renameReplacing(temp, to)) != 0) unlinkFile(temp);
  return error;
}

int makePartialCopy(const std::string& from, const std::string& to, std::string& partial) {
  partial = temporaryPatternFor(to);
  const int error = copyIntoNewFile(from, to, partial);
  if (error) partial.clear();
  return error;
}

int copyToNewFile(const std::string& from, const std::string& to) {
  std::string partial;
  int error = makePartialCopy(from, to, partial);
  if (error == 0) {
    error = placePartialCopy(partial, to);
    releasePartialCopy(partial);
  }
  return error;
}

int makePrivatePartialCopy(const std::string& from, const std::string& to, std::string& partial) {
  partial = temporaryPatternFor(to);
  const int error = copyIntoNewFile(from, to, partial, kPrivateFileMode);
  if (error) partial.clear();
  return error;
}

int makePartialFile(const std::string& to, std::string& partial) {
  partial.clear();
  if (const int fault = fileOpFault(FileOp::OpenForWrite, to)) return fault;
  partial = temporaryPatternFor(to);
  const int fd = ::mkostemp(partial.data(), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    partial.clear();
    return error;
  }
  // Filled to replace a file, it takes that file's mode when renamed over
  // it; a new file is the user's alone.
  struct stat old {};
  ::fchmod(fd, ::stat(to.c_str(), &old) == 0 ? ((old.st_mode & 07777) | S_IRUSR | S_IWUSR) : kPrivateFileMode);
  ::close(fd);
  return 0;
}

int placePartialCopy(const std::string& partial, const std::string& to) {
  const int error = hardLink(partial, to);
  if (error == 0 || !refusesHardLink(error)) return error;
  return renameNoReplace(partial, to);
}

void releasePartialCopy(const std::string& partial) {
  if (!partial.empty()) unlinkFile(partial);
}

int removeLeftoverTemporaries(const std::string& folder,
                              const std::function<bool(const std::string& name)>& keepPlaced) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
  }
  int removed = 0;
  for (const std::string& name : names) {
    if (!isTemporaryName(name)) continue;
    const std::string path = joinPath(folder, name);
    struct stat partial {};
    if (::lstat(path.c_str(), &partial) != 0 || !S_ISREG(partial.st_mode)) continue;
    // Still linked to a temporary name, a placed file is a copy whose
    // record was never made, unless the record names it after all.
    if (partial.st_nlink > 1) {
      for (const std::string& other : names) {
        if (other == name || isTemporaryName(other)) continue;
        const std::string otherPath = joinPath(folder, other);
        struct stat placed {};
        if (::lstat(otherPath.c_str(), &placed) == 0 && S_ISREG(placed.st_mode) &&
            placed.st_dev == partial.st_dev && placed.st_ino == partial.st_ino &&
            !(keepPlaced && keepPlaced(other)) && unlinkFile(otherPath) == 0)
          ++removed;
      }
    }
    if (unlinkFile(path) == 0) ++removed;
  }
  return removed;
}

ReplaceStage writeFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes) {
  if (fileOpFault(FileOp::OpenForWrite, path) != 0) return ReplaceStage::Create;
  std::string temp = temporaryPatternFor(path);
  const int out = ::mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) return ReplaceStage::Create;
  // Locked until it has the target's name: another process clearing stale
  // temporaries leaves it alone.
  ::flock(out, LOCK_EX | LOCK_NB);
  // A file that is replaced keeps its mode; a new one is the user's alone.
  struct stat old {};
  ::fchmod(out, ::stat(path.c_str(), &old) == 0 ? ((old.st_mode & 07777) | S_IRUSR | S_IWUSR) : kPrivateFileMode);
  ReplaceStage stage = fileOpFault(FileOp::Write, temp) == 0 && writeAll(out, bytes.data(), bytes.size()) == 0
                           ? ReplaceStage::Done
                           : ReplaceStage::Write;
  if (stage == ReplaceStage::Done && (fileOpFault(FileOp::Sync, temp) != 0 || ::fsync(out) != 0))
    stage = ReplaceStage::Finish;
  if (stage == ReplaceStage::Done && renameReplacing(temp, path) != 0) stage = ReplaceStage::Finish;
  if (stage != ReplaceStage::Done) unlinkFile(temp);
  // Flushed before the rename, so closing can lose nothing that counts.
  ::close(out);
  return stage;
}

int readFileCapped(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>* out) {
  return readGuarded(AT_FDCWD, path, maxBytes, true, out);
}

int readFileCapped(const std::string& path, std::size_t maxBytes, std::string* out) {
  return readGuarded(AT_FDCWD, path, maxBytes, true, out);
}

int readFileCappedAt(int dirFd, const std::string& path, std::size_t maxBytes, std::string* out) {
  return readGuarded(dirFd, path, maxBytes, true, out);
}

std::unordered_set<std::string> listedRegularFilesAt(int dirFd) {
  std::unordered_set<std::string> names;
  const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return names;
  }
  while (const dirent* entry = ::readdir(dir))
    if (entry->d_type == DT_REG) names.emplace(entry->d_name);
  ::closedir(dir);
  return names;
}

int readListedFileCappedAt(int dirFd, const std::string& name, std::size_t maxBytes, std::string* out) {
  return readGuarded(dirFd, name, maxBytes, true, out, true);
}

int readFileHead(const std::string& path, std::size_t maxBytes, std::string* out) {
  return readGuarded(AT_FDCWD, path, maxBytes, false, out);
}

int readFileHead(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>* out) {
  return readGuarded(AT_FDCWD, path, maxBytes, false, out);
}

bool isRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool pathExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool nameTaken(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::uint64_t> freeDiskBytes(const std::string& path) {
  struct statvfs vfs {};
  if (::statvfs(path.c_str(), &vfs) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
}

namespace {
std::function<bool(const std::string&)>& folderWriteCheck() {
  static std::function<bool(const std::string&)> check;
  return check;
}
}  // namespace

bool folderTakesWrites(const std::string& folder) {
  if (folderWriteCheck()) return folderWriteCheck()(folder);
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0) return false;
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

void setFolderWriteCheckForTests(std::function<bool(const std::string&)> check) {
  folderWriteCheck() = std::move(check);
}

}  // namespace platform
