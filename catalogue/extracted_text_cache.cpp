#include "catalogue/extracted_text_cache.h"

#include "platform/file_ops.h"
#include "platform/file_seam.h"
#include "platform/program_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kMagic = "brindel extracted text 1\n";
constexpr std::string_view kEntrySuffix = ".txt";
// Larger extracted texts are not kept (nor read back).
constexpr std::size_t kMaxEntryBytes = 64u << 20;

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

std::int64_t nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// An entry being written: the entry's name, a point and mkstemp's six
// letters or digits. One left by a killed search is removed at the first
// store of a later run.
constexpr std::size_t kRandomPart = 6;
bool isEntryTemporary(const std::string& name) {
  constexpr std::size_t kHashDigits = 16;
  const std::size_t suffixEnd = kHashDigits + kEntrySuffix.size();
  if (name.size() != suffixEnd + 1 + kRandomPart || name.compare(kHashDigits, kEntrySuffix.size(), kEntrySuffix) != 0 ||
      name[suffixEnd] != '.')
    return false;
  for (std::size_t i = 0; i < kHashDigits; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  for (std::size_t i = suffixEnd + 1; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string ExtractedTextCache::Identity::Key() const {
  return std::to_string(device) + ":" + std::to_string(inode) + ":" + std::to_string(size) + ":" +
         std::to_string(modifiedNs) + ":" + std::to_string(changedNs) + ":" + kind;
}

std::optional<ExtractedTextCache::Identity> ExtractedTextCache::IdentityOf(const std::string& path,
                                                                           std::string_view kind) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t modified = nanoseconds(st.st_mtim);
  if (nanoseconds(now) - modified < std::int64_t{kRacySeconds} * 1000000000) return std::nullopt;
  Identity id;
  id.device = static_cast<std::uint64_t>(st.st_dev);
  id.inode = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::uint64_t>(st.st_size);
  id.modifiedNs = modified;
  id.changedNs = nanoseconds(st.st_ctim);
  id.kind = std::string(kind);
  return id;
}

ExtractedTextCache::ExtractedTextCache(std::string folder, std::uint64_t maxBytes)
    : folder_(std::move(folder)), maxBytes_(maxBytes) {
  BeginPass();
}

void ExtractedTextCache::BeginPass() {
  // The clock the kernel stamps files with, so that an entry used a moment
  // after this reads as used in the pass.
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  std::lock_guard lock(mutex_);
  passStartNs_ = nanoseconds(now);
}

std::string ExtractedTextCache::PathOf(const Identity& identity) const {
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(fnv1a(identity.Key())));
  return folder_ + "/" + name + std::string(kEntrySuffix);
}

std::optional<ExtractedTextCache::Entry> ExtractedTextCache::Find(const Identity& identity) {
  const std::string path = PathOf(identity);
  std::string bytes;
  if (platform::readFileCapped(path, kMaxEntryBytes + 4096, &bytes) != 0) return std::nullopt;
  const std::string key = identity.Key();
  std::string_view rest = bytes;
  if (!rest.starts_with(kMagic)) return std::nullopt;
  rest.remove_prefix(kMagic.size());
  // The key line (a hash names the file, the key proves it is this one).
  if (!rest.starts_with(key) || rest.size() <= key.size() || rest[key.size()] != '\n') return std::nullopt;
  rest.remove_prefix(key.size() + 1);
  const std::size_t lineEnd = rest.find('\n');
  if (lineEnd == std::string_view::npos || lineEnd == 0) return std::nullopt;
  Entry entry;
  entry.hasText = rest[0] == 'T';
  if (!entry.hasText && rest[0] != 'N') return std::nullopt;
  if (entry.hasText) {
    // The text stays in the buffer it was read into: a text is held once.
    bytes.erase(0, bytes.size() - (rest.size() - lineEnd - 1));
    entry.text = std::move(bytes);
  } else {
    entry.reason.assign(rest.substr(1, lineEnd - 1));
  }
  // Used now: the last to go when the folder is trimmed.
  ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
  return entry;
}

void ExtractedTextCache::Store(const Identity& identity, const Entry& entry) {
  if (entry.text.size() > kMaxEntryBytes || entry.reason.find('\n') != std::string::npos) return;
  // The text is written after its header, not copied behind it.
  std::string header(kMagic);
  header += identity.Key();
  header += '\n';
  header += entry.hasText ? "T" : "N" + entry.reason;
  header += '\n';
  const std::uint64_t entryBytes = header.size() + entry.text.size();
  {
    std::lock_guard lock(mutex_);
    if (!sized_) {
      if (!platform::makePrivateFolder(folder_)) return;
      platform::removeStaleTemporaries(folder_, isEntryTemporary);
      sized_ = true;
      totalBytes_ = 0;
      if (DIR* dir = ::opendir(folder_.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
          struct stat st {};
          if (::stat((folder_ + "/" + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            totalBytes_ += static_cast<std::uint64_t>(st.st_size);
        }
        ::closedir(dir);
      }
    }
  }
  const std::string path = PathOf(identity);
  if (platform::fileOpFault(platform::FileOp::OpenForWrite, path) != 0) return;
  std::string temporary = path + "." + std::string(kRandomPart, 'X');
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return;
  // Locked until renamed: a search of another process that clears what
  // killed ones left leaves it alone.
  ::flock(fd, LOCK_EX | LOCK_NB);
  const bool written = platform::fileOpFault(platform::FileOp::Write, temporary) == 0 &&
                       writeAll(fd, header) && writeAll(fd, entry.text);
  const bool placed = written && platform::renameReplacing(temporary, path) == 0;
  ::close(fd);
  if (!placed) {
    platform::removeFile(temporary);
    return;
  }
  std::lock_guard lock(mutex_);
  totalBytes_ += entryBytes;
  if (totalBytes_ > maxBytes_ && !Trim(path)) {
    // Nothing of an earlier pass was left to make room: this one is not kept.
    if (platform::removeFile(path) == 0) totalBytes_ = totalBytes_ > entryBytes ? totalBytes_ - entryBytes : 0;
  }
}

bool ExtractedTextCache::Trim(const std::string& newest) {
  struct Item {
    std::int64_t used;
    std::string path;
    std::uint64_t size;
  };
  std::vector<Item> items;
  std::uint64_t total = 0;
  if (DIR* dir = ::opendir(folder_.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string path = folder_ + "/" + e->d_name;
      struct stat st {};
      if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      items.push_back({nanoseconds(st.st_mtim), path, static_cast<std::uint64_t>(st.st_size)});
      total += static_cast<std::uint64_t>(st.st_size);
    }
    ::closedir(dir);
  }
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.used < b.used; });
  const std::uint64_t goal = maxBytes_ / 4 * 3;
  for (const Item& item : items) {
    if (total <= goal) break;
    if (item.used >= passStartNs_ || item.path == newest) continue;
    if (platform::removeFile(item.path) == 0) total -= item.size;
  }
  totalBytes_ = total;
  return total <= maxBytes_;
}
