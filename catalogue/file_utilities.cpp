/*
 * Deletes files and folder trees, builds and resolves path names, and decides whether a folder may
 * be used, reporting refusals through a JobDelegate. ShellDelete chooses between the trash and
 * final removal, which for a folder runs through DeleteFolderTree and DeleteFileForce. Paths are
 * judged in two ways: ClassifyReservedPath compares one with the program and config folders, while
 * DesktopBounds tests whether its real location lies under a root. The module folder is kept in a
 * file-level variable that InitModuleFolder has to fill before GetModuleFolder is of use. The
 * Check functions return true when they have reported an error.
 */
#include "catalogue/file_utilities.h"

#include "platform/file_ops.h"
#include "platform/file_seam.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/sjis_codec.h"
#include "platform/trash.h"
#include "platform/unique_handles.h"
#include "platform/user_interaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

std::string gModuleFolder;

// Looks at the entry itself, not at what a link points to, so a dangling link still counts as
// existing.
bool lstatOf(const std::string& path, struct stat& st) { return ::lstat(path.c_str(), &st) == 0; }

using platform::DirCloser;
using DirHandle = std::unique_ptr<DIR, DirCloser>;

std::string currentDirectory() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// Compares device and inode, so two spellings of one folder, or a path through a link, still
// match. A path that cannot be examined matches nothing, which also covers the empty string
// currentDirectory gives on failure.
bool samePlace(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

// ---- deleting -------------------------------------------------------------

int DeleteFileForce(const std::string& path) {
  struct stat st {};
  // A file that is already gone counts as deleted. The same holds below when it disappears between
  // this look and the removal.
  if (!lstatOf(path, st)) return 0;
  // -1 cannot be mistaken for an errno value, as those are positive.
  if (S_ISDIR(st.st_mode)) return -1;
  // Unlike a read-only attribute, a file's own permissions never stop its
  // deletion here, so no attribute is changed first.
  const int error = platform::removeFile(path);
  return error == ENOENT ? 0 : error;
}

// Empties the folder but leaves the folder itself to the caller. False means that it or some
// folder below it could not be opened; a file that resists deletion does not change the result,
// but stays behind in its folder.
bool DeleteFolderTree(const std::string& folder) {
  std::vector<std::string> files, folders;
  {
    // The names are collected first and the handle is closed at the end of this block, so nothing
    // is deleted while the listing is being read and the recursion does not hold one open
    // directory per level.
    DirHandle dir(::opendir(folder.c_str()));
    if (!dir) return false;
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct stat st {};
      const std::string path = platform::joinPath(folder, name);
      // A link to a folder is deleted as a file: its target is not ours.
      if (lstatOf(path, st) && S_ISDIR(st.st_mode)) folders.push_back(path);
      else files.push_back(path);
    }
  }
  for (const std::string& file : files) DeleteFileForce(file);
  bool allEmptied = true;
  for (const std::string& sub : folders) {
    if (!DeleteFolderTree(sub)) {
      // The remaining subfolders are still emptied; only this one is left in place, because it
      // still has content.
      allEmptied = false;
      continue;
    }
    // The process must not keep the folder it removes as its working folder.
    if (samePlace(currentDirectory(), sub) && ::chdir(folder.c_str()) != 0) {
    }
    platform::removeEmptyFolder(sub);
  }
  return allEmptied;
}

namespace {

// ShellDelete and TakeBackInterruptedFolderTrashing must name the same record, or an interrupted
// trashing would not be found again.
std::string folderTrashingRecord() { return platform::joinPath(platform::programFolder(), ".folder-trashing.pending"); }

}  // namespace

// Returns 0 or an error number. A link to a folder takes the file branches throughout, because the
// type comes from the link itself, so the folder it points to keeps its content.
int ShellDelete(const std::string& path, bool deleteForGood) {
  struct stat st {};
  if (path.empty() || !lstatOf(path, st)) return ENOENT;
  if (!deleteForGood)
    return S_ISDIR(st.st_mode) ? platform::moveToTrashRecorded(path, folderTrashingRecord())
                               : platform::moveToTrash(path);
  if (!S_ISDIR(st.st_mode)) return platform::removeFile(path);
  // DeleteFolderTree tells only that something failed, not why, so a general input/output error
  // stands for it.
  if (!DeleteFolderTree(path)) return EIO;
  return platform::removeEmptyFolder(path);
}

bool TakeBackInterruptedFolderTrashing() { return platform::takeBackInterruptedTrashing(folderTrashingRecord()); }

// ---- names and paths ------------------------------------------------------

std::string MakeUniqueFileName(const std::string& path) {
  // A point counts as the start of an extension only after the last slash: "/a/b.txt" gives
  // "/a/b2.txt", while "/a.d/b" gives "/a.d/b2".
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string title = hasExtension ? path.substr(0, dot) : path;
  const std::string extension = hasExtension ? path.substr(dot) : std::string();
  // The path as given is not tried; numbering starts at 2 and ends at 100002, after which the
  // result is empty. Nothing is created, so a name is free only at the moment of the look.
  for (int counter = 2; counter < 100003; ++counter) {
    std::string candidate = title + std::to_string(counter) + extension;
    struct stat st {};
    if (!lstatOf(candidate, st)) return candidate;
  }
  return {};
}

// Replaces the extension, point included: "/a/b.txt" with ".bk" gives "/a/b.bk". Without an
// extension in the last component the suffix is appended, so "/a.d/b" gives "/a.d/b.bk".
std::string SplitFileTitle(const std::string& path, const std::string& suffix) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + suffix;
  return path.substr(0, dot) + suffix;
}

namespace {

// The stored name of one entry of dir: name itself when it exists, else the
// first (in byte order) whose name equals it ignoring case.
std::optional<std::string> storedName(const std::string& dir, const std::string& name) {
  const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  std::vector<std::string> caseBlind;
  bool exact = false;
  if (DirHandle handle{::opendir(dir.c_str())}) {
    while (const dirent* entry = ::readdir(handle.get())) {
      const std::string candidate = entry->d_name;
      if (candidate == name) {
        exact = true;
        break;
      }
      if (QString::compare(QString::fromUtf8(candidate.data(),
                                              static_cast<qsizetype>(candidate.size())),
                           wanted, Qt::CaseInsensitive) == 0)
        caseBlind.push_back(candidate);
    }
  }
  struct stat st {};
  // The name may exist without having been listed, for example in a folder that can be entered but
  // not read. It is then taken as it was given.
  if (exact || (caseBlind.empty() && lstatOf(platform::joinPath(dir, name), st))) return name;
  if (caseBlind.empty()) return std::nullopt;
  // Directory order is not fixed, so the smallest name is chosen to give the same answer on each
  // call.
  return *std::min_element(caseBlind.begin(), caseBlind.end());
}

}  // namespace

// Rewrites an absolute path with the names as they are stored, one component at a time:
// "/Docs/A.TXT" becomes "/docs/a.txt" if the disk has it so. Returns 0 on success and 1 otherwise,
// and path is changed only on success.
int ResolveLongPath(std::string& path, std::size_t bufferSize) {
  if (path.size() < 2 || path.front() != '/' || path.back() == '/') return 1;
  std::string result = "/";
  std::size_t start = 1;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    const std::string component =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // Two slashes in a row end up here and are refused.
    if (component.empty()) return 1;
    const auto name = storedName(result, component);
    if (!name) return 1;
    result += *name;
    if (slash == std::string::npos) break;
    result += '/';
    // The size must stay below bufferSize, which leaves room for a terminating null: the 11 bytes
    // of "/docs/a.txt" need a bufferSize of 12.
    if (result.size() >= bufferSize) return 1;
    start = slash + 1;
  }
  if (result.size() >= bufferSize) return 1;
  path = result;
  return 0;
}

// ---- the program's own folders --------------------------------------------

void InitModuleFolder() { gModuleFolder = platform::withTrailingSlash(platform::programFolder()); }

// Empty until InitModuleFolder has run; ClassifyReservedPath then leaves this folder out of its
// comparison.
const std::string& GetModuleFolder() { return gModuleFolder; }

std::string GetSamplesFolder() { return platform::withTrailingSlash(platform::samplesFolder()); }

namespace {

// The form paths are compared in: absolute, cleaned, links resolved where
// the path exists, with a trailing slash. nullopt when too long.
std::optional<std::string> comparableForm(const std::string& path) {
  if (path.empty() || path.size() > platform::kMaxPathBytes) return std::nullopt;
  const QString qpath = QString::fromStdString(path);
  QString form = QFileInfo(qpath).canonicalFilePath();
  // canonicalFilePath is empty for a path that does not exist, so such a path is only made
  // absolute and cleaned as text, with its links unresolved.
  if (form.isEmpty()) form = QDir::cleanPath(QFileInfo(qpath).absoluteFilePath());
  std::string out = platform::withTrailingSlash(form.toStdString());
  // The one byte more allows for the trailing slash just added.
  if (out.size() > platform::kMaxPathBytes + 1) return std::nullopt;
  return out;
}

bool isInside(const std::string& inner, const std::string& outer) {
  // Both arguments must end in a slash, as comparableForm leaves them; otherwise "/a/bc" would
  // pass as lying inside "/a/b".
  return inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0;
}

// How path relates to one reserved folder, as the program folder's answers.
ReservedRelation relation(const std::string& path, const std::string& reserved) {
  if (path == reserved) return ReservedRelation::IsProgramFolder;
  if (isInside(reserved, path)) return ReservedRelation::HoldsProgramFolder;
  if (isInside(path, reserved)) return ReservedRelation::InsideProgramFolder;
  return ReservedRelation::None;
}

// The same relation to the config folder.
ReservedRelation asConfigRelation(ReservedRelation r) {
  switch (r) {
    case ReservedRelation::IsProgramFolder: return ReservedRelation::IsConfigFolder;
    case ReservedRelation::HoldsProgramFolder: return ReservedRelation::HoldsConfigFolder;
    case ReservedRelation::InsideProgramFolder: return ReservedRelation::InsideConfigFolder;
    default: return r;
  }
}

}  // namespace

ReservedRelation ClassifyReservedPath(const std::string& path) {
  // The first relation found wins, in the order module folder, folder of the executable, config
  // folder. A path or folder without a comparable form gives Unknown, not None, and
  // IsReservedForDocuments treats that as reserved.
  const auto a = comparableForm(path);
  if (!a) return ReservedRelation::Unknown;
  std::vector<std::string> programFolders;
  if (!gModuleFolder.empty()) programFolders.push_back(gModuleFolder);
  // Qt can tell the executable's folder only once an application object exists.
  if (QCoreApplication::instance())
    programFolders.push_back(QCoreApplication::applicationDirPath().toStdString());
  for (const std::string& folder : programFolders) {
    const auto b = comparableForm(folder);
    if (!b) return ReservedRelation::Unknown;
    if (const ReservedRelation r = relation(*a, *b); r != ReservedRelation::None) return r;
  }
  const auto c = comparableForm(platform::configFolder());
  if (!c) return ReservedRelation::Unknown;
  return asConfigRelation(relation(*a, *c));
}

namespace {

std::string realPathOf(const std::string& path) {
  // With a null buffer realpath allocates the result itself, and it has to be released with free.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

// The root is resolved once, here. If that fails it stays empty and Holds refuses every folder.
DesktopBounds::DesktopBounds(const std::string& desktopRoot) : root_(realPathOf(desktopRoot)) {}

bool DesktopBounds::Holds(const std::string& folder) const {
  if (root_.empty()) return false;
  const std::string real = realPathOf(folder);
  if (real.empty()) return false;
  // The root "/" needs its own case, because the test below expects a slash right after the root's
  // text.
  if (root_ == "/" || real == root_) return true;
  // The slash keeps a root "/u/Desk" from holding "/u/Desktop".
  return real.size() > root_.size() && real.starts_with(root_) && real[root_.size()] == '/';
}

bool DesktopBounds::HoldsEntry(const std::string& path) const {
  struct stat st {};
  // The trailing slash has to go, since lstat would otherwise follow a link to a folder.
  if (::lstat(platform::withoutTrailingSlash(path).c_str(), &st) != 0) return false;
  // An entry that is no link passes without being compared with the root, so the folder containing
  // it has to be judged separately with Holds.
  return !S_ISLNK(st.st_mode) || Holds(path);
}

// A folder that merely contains the program or config folder may hold documents. The default
// refuses the rest, Unknown included.
bool IsReservedForDocuments(ReservedRelation r) {
  switch (r) {
    case ReservedRelation::None:
    case ReservedRelation::HoldsProgramFolder:
    case ReservedRelation::HoldsConfigFolder:
      return false;
    default:
      return true;
  }
}

// ---- checks with a message ------------------------------------------------

bool CheckDiskFreeBytes(std::optional<std::uint64_t> freeBytes, JobDelegate& delegate) {
  if (!freeBytes) {
    delegate.ReportError("ドライブ情報が取得できませんでした。", platform::kDefaultCaption);
    return true;
  }
  // Exactly kMinDiskFreeBytes is still enough.
  if (*freeBytes < kMinDiskFreeBytes) {
    delegate.ReportError("空き容量が不足しています。", platform::kDefaultCaption);
    return true;
  }
  return false;
}

bool CheckDiskFree(const std::string& root, JobDelegate& delegate) {
  // A read-only file system may show no free space at all: the cause the
  // user can act on is that it takes no writes.
  struct stat st {};
  // A root that is missing or no folder skips this test and is left to the free space check.
  if (::stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && !platform::folderTakesWrites(root)) {
    delegate.ReportError(ReadOnlyFolderMessage(kRegisterAction, platform::withoutTrailingSlash(root)),
                         platform::kDefaultCaption);
    return true;
  }
  return CheckDiskFreeBytes(platform::freeDiskBytes(root), delegate);
}

std::string ReadOnlyFolderMessage(const std::string& action, const std::string& folder) {
  return "このフォルダは読み取り専用のため、" + action + "できません。\n" + folder;
}

void AppendFolderList(std::string& message, const std::vector<std::string>& folders, const std::string& reason) {
  constexpr std::size_t kListed = 10;
  if (folders.empty()) return;
  if (!message.empty()) message += "\n";
  message += std::to_string(folders.size()) + reason;
  // Twelve folders give the count 12 with the reason, ten paths and a line of three points.
  for (std::size_t i = 0; i < folders.size() && i < kListed; ++i) message += "\n" + folders[i];
  if (folders.size() > kListed) message += "\n...";
}

std::string DisplayPath(const std::string& path) {
  std::string shown;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t n = platform::utf8SequenceLength(static_cast<unsigned char>(path[i]));
    // A sequence cut off by the end of the path is treated like an invalid one.
    if (i + n <= path.size() && platform::utf8IsValid(std::string_view(path).substr(i, n))) {
      shown.append(path, i, n);
      i += n;
    } else {
      // Escaped, not replaced: two names that differ only in such bytes
      // must read apart.
      static constexpr char kHex[] = "0123456789ABCDEF";
      const auto byte = static_cast<unsigned char>(path[i]);
      shown += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
      // Only one byte is consumed, so the scan can pick up a valid character right behind it: the
      // bytes 0xE3 0x41 are shown as \xE3A.
      ++i;
    }
  }
  return shown;
}

std::string FolderNameNotUtf8Message(const std::string& folder) {
  return "フォルダの名前が UTF-8 の文字ではないため、このフォルダは使えません。フォルダの名前を変えてください。\n" +
         DisplayPath(folder);
}

bool CheckTargetFolder(const std::string& folder, const std::string& label, JobDelegate& delegate) {
  if (folder.size() <= 1) return false;  // the root always passes
  const std::string path = platform::withoutTrailingSlash(folder);
  struct stat st {};
  // stat follows links, so a link to an existing folder is accepted.
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    delegate.ReportError(label + "先のフォルダを発見できませんでした。\n処理を中断します。", platform::kDefaultCaption);
    return true;
  }
  // Only the last component is tested; a hidden folder further up does not matter.
  if (platform::fileNameOf(path).starts_with('.')) {
    delegate.ReportError(label + "先のフォルダは扱えません。\n処理を中断します。", platform::kDefaultCaption);
    return true;
  }
  return false;
}

namespace {

constexpr std::string_view kDamagedCatalogueStem = "info.mdb.damaged";
constexpr std::string_view kJournalSuffix = "-journal";

// DamagedCatalogueName of some n, or such a name with its journal's suffix.
bool isDamagedCatalogueName(std::string_view name) {
  if (name.size() > kJournalSuffix.size() &&
      platform::asciiEqualsIgnoreCase(name.substr(name.size() - kJournalSuffix.size()), kJournalSuffix))
    name.remove_suffix(kJournalSuffix.size());
  if (name.size() < kDamagedCatalogueStem.size() ||
      !platform::asciiEqualsIgnoreCase(name.substr(0, kDamagedCatalogueStem.size()), kDamagedCatalogueStem))
    return false;
  const std::string_view number = name.substr(kDamagedCatalogueStem.size());
  // No digits at all passes too, which covers the first name DamagedCatalogueName gives.
  // "info.mdb.damaged2-journal" gets here as "2".
  return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool IsDatabaseFileName(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "info.mdb",  "info.ldb",   "info.bk",    "infos.mdb",        "infos.ldb",
      "search.mdb", "search.ldb", "info.ini", "info.mdb-journal", "infos.mdb-journal"};
  return std::any_of(std::begin(kNames), std::end(kNames),
                     [&](std::string_view n) { return platform::asciiEqualsIgnoreCase(name, n); }) ||
         isDamagedCatalogueName(name);
}

std::string DamagedCatalogueName(int n) {
  // 1 gives "info.mdb.damaged" and 2 gives "info.mdb.damaged2". isDamagedCatalogueName has to
  // recognise whatever form is built here.
  return std::string(kDamagedCatalogueStem) + (n > 1 ? std::to_string(n) : std::string());
}

bool CanDrawTextInRect(int left, int top, int right, int bottom, unsigned format) {
  constexpr unsigned kWordBreak = 0x10, kEditControl = 0x2000;
  // False only when both flags are set and the width is under 30: from 10 to 39 is refused, from
  // 10 to 40 is accepted.
  return !((format & kWordBreak) && (format & kEditControl) && right - left < 30);
}
