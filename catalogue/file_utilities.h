#pragma once
// File, folder and path utilities that the rest of the program uses.
//
//   DeleteFolderTree, DeleteFileForce, ShellDelete     deleting
//   TakeBackInterruptedFolderTrashing                  what a start does after a
//                                                      folder's trashing was killed
//   MakeUniqueFileName, SplitFileTitle, ResolveLongPath  names and paths
//   InitModuleFolder, GetModuleFolder, GetSamplesFolder,
//   ClassifyReservedPath, IsReservedForDocuments       the program's own folders
//   DesktopBounds                                      the folders a walk of a desktop may enter
//   CheckDiskFree, CheckTargetFolder                   checks with a message
//   ReadOnlyFolderMessage, AppendFolderList, DisplayPath, FolderNameNotUtf8Message
//                                                      what the user is told of folders
//   IsDatabaseFileName, DamagedCatalogueName           the catalogue's own files
//   CanDrawTextInRect                                  a text-drawing guard
//
// Paths are POSIX paths in UTF-8. The checks tell the user through the
// job delegate they are given (the program's message boxes by default).

#include "catalogue/job_delegate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Deletes every file and subfolder below folder, but not folder itself.
// Names keep their case (the file system tells names apart by case).
// Symbolic links are deleted, never followed. True when the folder could be
// listed and every subfolder was emptied.
bool DeleteFolderTree(const std::string& folder);

// 0 when deleted or when nothing was there; -1 for a folder (nothing is
// deleted); otherwise the errno of the failed deletion.
int DeleteFileForce(const std::string& path);

// Deletes a file or folder without asking: into the user's trash, or for
// good. 0 on success, else an errno value (ENOENT when nothing is there).
// A folder's trashing is recorded in the program folder while it runs: no
// catalogue row records a folder, as the document deletes' records do.
int ShellDelete(const std::string& path, bool deleteForGood);

// At start: takes back the trash entry that a folder's trashing killed
// before its folder moved left (the folder is still where it was, and the
// trash would list it without its folder). True when one was taken back.
bool TakeBackInterruptedFolderTrashing();

// The path with a counter between title and extension (photo.jpg →
// photo2.jpg, photo3.jpg, ...) that names no existing file; empty when all
// counters below 100003 are taken. The given path itself is not tried.
std::string MakeUniqueFileName(const std::string& path);

// The path without its extension (a point after the last slash), + suffix.
std::string SplitFileTitle(const std::string& path, const std::string& suffix);

// Replaces each component of an absolute path by the name the file system
// stores: the name itself when it exists, else the entry whose name matches
// it case-insensitively. 0 on success; 1 when the path is not absolute,
// ends with a slash or is the root, has an empty component, a component is
// missing, or the result would not fit in bufferSize bytes (with its
// terminator). Creates nothing; path is changed only on success.
int ResolveLongPath(std::string& path, std::size_t bufferSize);

// The program folder string: the per-user program folder with a trailing
// slash, empty until InitModuleFolder runs at start-up.
void InitModuleFolder();
const std::string& GetModuleFolder();
// The folder a first start offers as its desktop, with a trailing slash: a
// folder the user sees among their documents (platform::samplesFolder).
std::string GetSamplesFolder();

// How a path relates to the folders the program must not file documents
// in, the first that holds, checked for the program folder and then for the
// installation folder (the folder of the running executable), and last for
// the config folder (the INI files). Unknown: a path too long or no config
// folder.
enum class ReservedRelation : int {
  Unknown = -1,
  None = 0,
  IsProgramFolder = 1,
  HoldsProgramFolder = 2,
  InsideProgramFolder = 3,
  IsConfigFolder = 4,
  HoldsConfigFolder = 5,
  InsideConfigFolder = 6,
};
ReservedRelation ClassifyReservedPath(const std::string& path);

// True when no document may be filed at a path of this relation: it is a
// reserved folder, lies inside one, or could not be told apart from one.
// A folder that merely holds a reserved folder is still the user's own.
bool IsReservedForDocuments(ReservedRelation relation);
inline bool IsReservedForDocuments(const std::string& path) {
  return IsReservedForDocuments(ClassifyReservedPath(path));
}

// The folders that the walks of one desktop (the refresh, the folder tree,
// the search) may enter. A folder link (a symbolic link to a folder) may
// lead anywhere, the home folder or /etc included, and the refresh writes a
// catalogue into every folder it walks: a folder is held only when its real
// path, every link resolved, lies in the desktop's real path. A link back
// up the tree is held too; the walks keep their own guard against loops.
class DesktopBounds {
 public:
  explicit DesktopBounds(const std::string& desktopRoot);
  // Whether folder (a path that may pass through links) lies inside the
  // desktop; false when it cannot be resolved.
  bool Holds(const std::string& folder) const;
  // Holds for a subfolder entry of a walk: only a link needs resolving.
  bool HoldsEntry(const std::string& path) const;

 private:
  std::string root_;  // the desktop's real path; empty when it has none
};

inline constexpr std::uint64_t kMinDiskFreeBytes = 16ull * 1024 * 1024;

// True (after a message) when nothing can be written to the folder root (a
// read-only folder or file system: said as such, whatever space it shows),
// or its file system has less than 16 MiB free for the user, or its free
// space cannot be read; false when there is enough.
bool CheckDiskFree(const std::string& root, JobDelegate& delegate = MessageBoxDelegate());
// "このフォルダは読み取り専用のため、<action>できません。" and the folder, on a
// line of its own.
std::string ReadOnlyFolderMessage(const std::string& action, const std::string& folder);
inline constexpr const char* kRegisterAction = "ファイルを登録";
// Adds to message (on a line of its own) how many folders were left for one
// reason, the reason, and the first ten of them, a line each.
void AppendFolderList(std::string& message, const std::vector<std::string>& folders, const std::string& reason);
// The same rule for a measured amount (nullopt: could not be read).
bool CheckDiskFreeBytes(std::optional<std::uint64_t> freeBytes, JobDelegate& delegate = MessageBoxDelegate());
// A path as it can be shown: each byte that begins no UTF-8 character (a
// name made under another encoding, such as Shift-JIS) is written as \x and
// its two hexadecimal digits ("\x8F").
std::string DisplayPath(const std::string& path);
// Why a folder whose name is no UTF-8 cannot be filed (no document in it
// could be named back), and the folder, shown by DisplayPath, on a line of
// its own.
std::string FolderNameNotUtf8Message(const std::string& folder);

// True (after a message naming label) when the folder (with a trailing
// slash) is missing, is not a folder, or is hidden; false when usable.
bool CheckTargetFolder(const std::string& folder, const std::string& label,
                       JobDelegate& delegate = MessageBoxDelegate());

// True for the catalogue's own files, ASCII case ignored: info.mdb,
// info.ldb, info.bk, infos.mdb, infos.ldb, search.mdb, search.ldb, info.ini,
// the engine's journals info.mdb-journal and infos.mdb-journal, and the
// damaged catalogues set aside (DamagedCatalogueName) with their journals.
bool IsDatabaseFileName(std::string_view name);

// The name under which a folder's damaged catalogue is set aside when the
// folder gets another: "info.mdb.damaged" for n = 1, then
// "info.mdb.damaged2", ... A rescue copy for the user, never a document.
std::string DamagedCatalogueName(int n);

// False only when format holds both word-break (0x10) and edit-control
// (0x2000) and the rectangle is narrower than 30.
bool CanDrawTextInRect(int left, int top, int right, int bottom, unsigned format);
