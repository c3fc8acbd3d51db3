/*
 * Carries whole files between disk and memory, reporting failure through the return value. Both
 * writers send their bytes through writeAll and then close the descriptor explicitly, because an
 * error at close also means a failed write. Fd holds the descriptor until that point.
 */
#include "formats/file_bytes.h"

#include "platform/file_ops.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

}  // namespace

ReadResult readFileBytes(const std::string& path, std::uint64_t maxBytes) {
  ReadResult result;
  // Clamped where size_t has 32 bits: a plain cast would turn a cap of 2^32 into 0.
  const std::size_t cap = maxBytes > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(maxBytes);
  const int error = platform::readFileCapped(path, cap, &result.bytes);
  if (error == EFBIG) result.error = ReadError::TooLarge;
  else if (error != 0) result.error = ReadError::CannotOpen;
  return result;
}

namespace {

bool writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // A signal came before any byte was taken, so the same rest is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool writeFileBytes(const std::string& path, std::string_view bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) return false;
  bool ok = writeAll(fd.get(), bytes);
  // release() keeps ~Fd from closing the number twice. Close stands first so that it runs even
  // after a failed write.
  return ::close(fd.release()) == 0 && ok;
}

bool writeFileAtomic(const std::string& path, std::string_view bytes) {
  std::string dir = platform::parentPath(path);
  // Same folder as the target, since a rename cannot cross file systems.
  std::string pattern = platform::joinPath(dir.empty() ? "." : dir, ".brindel-XXXXXX");
  Fd fd(::mkostemp(pattern.data(), O_CLOEXEC));
  if (fd.get() < 0) return false;
  bool ok = writeAll(fd.get(), bytes);
  // Files written here are documents of the user: the usual 0644, not mkstemp's 0600.
  ok = ok && ::fchmod(fd.get(), 0644) == 0 && ::fsync(fd.get()) == 0;
  ok = ::close(fd.release()) == 0 && ok;
  if (ok && platform::renameReplacing(pattern, path) == 0) return true;
  platform::removeFile(pattern);
  return false;
}

}  // namespace fileio
