#pragma once
// File operations that Linux lacks in the form the program needs.
//
//   renameNoReplace     rename that never replaces an existing target
//   renameReplacing     rename over an existing target, in one step
//   lookUp              whether anything lies at a path, or why it cannot be told
//   removeFile, makeFolder, makeFolders, removeEmptyFolder, removeTree,
//   copyToNewFile
//                       the plain changes, each through the seam
//   copyFileReplacing, copyFileReplacingAsPrivate
//                       copy that replaces the target only when complete
//   makePartialCopy, makePrivatePartialCopy, makePartialFile, placePartialCopy,
//   releasePartialCopy
//                       copies that never replace, with recognisable leftovers
//   temporaryPatternFor, isTemporaryName, removeLeftoverTemporaries,
//   removeStaleTemporaries
//                       the one name every temporary file of the program bears
//   writeFileReplacing  bytes that replace the target only when complete
//   readFileCapped      a whole regular file, refused above a size (At: below
//                       an open folder)
//   readFileHead        the first bytes of a regular file
//   isRegularFile       a regular file (links followed)
//   pathExists          anything at a path (links followed)
//   nameTaken           an entry bearing a name, a dangling link included
//   freeDiskBytes       bytes free for the user on the file system of a path
//   folderTakesWrites   whether new files can be made in a folder
//
// Failures come back as errno values (0 = done). Every change to a file and
// the look-ups the renames make pass the file seam (file_seam.h) first.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace platform {

// The errno of a system call that answers 0 when done and -1 otherwise.
inline int errnoOf(int result) { return result == 0 ? 0 : errno; }
// Writes all of size bytes to fd, again after an interrupted call: 0, or
// the errno of the write that failed.
int writeAll(int fd, const void* data, std::size_t size);

// EEXIST when the target exists. Where the file system knows the no-replace
// flag, the check and the rename are one step; where it refuses the flag, a
// hard link (which fails on an existing target just as atomically) and the
// removal of the old name take its place; where it has no hard links either
// (folders, network shares, FAT media), the target is checked to be absent
// and the source renamed: the only way left there, with a short window in
// which another program could create the target.
int renameNoReplace(const std::string& from, const std::string& to);
// rename(2): the target, when it exists, is replaced in one step.
int renameReplacing(const std::string& from, const std::string& to);
// 0 when something lies at path (a dangling link included), else the errno
// of the look.
int lookUp(const std::string& path);

// The plain changes to files and folders, each through the seam, each 0 or
// the errno. removeFile: unlink(2) (ENOENT when nothing is there).
// makeFolder: one folder, EEXIST when anything lies there. makeFolders:
// the folder and every missing one above it (0 when it is a folder
// already). removeEmptyFolder: rmdir(2). removeTree: a file, a link (never
// followed) or a folder with everything in it; 0 when nothing is left
// there, else the first error (what could go goes).
int removeFile(const std::string& path);
int makeFolder(const std::string& path, unsigned mode = 0777);
int makeFolders(const std::string& path, unsigned mode = 0777);
int removeEmptyFolder(const std::string& path);
int removeTree(const std::string& path);
// A copy under a new name, flushed, never over anything (EEXIST): made
// whole under a hidden name first (makePartialCopy), then placed.
int copyToNewFile(const std::string& from, const std::string& to);

// Every temporary file the program writes beside a file lies under one name
// pattern, ".<name>.part.XXXXXX" (the name cut to fit the file system's
// longest name), so that what a killed process left is told from the
// user's files and removed. temporaryPatternFor gives the mkostemp pattern
// for a target; isTemporaryName tells a name of that pattern.
std::string temporaryPatternFor(const std::string& target);
bool isTemporaryName(const std::string& fileName);
// Removes the temporaries a killed process left in folder, and any file
// still linked to one (a copy placed under its name whose record was never
// made) unless keepPlaced(name) says a record names it. The number of
// files removed.
int removeLeftoverTemporaries(const std::string& folder,
                              const std::function<bool(const std::string& name)>& keepPlaced = {});

// Removes, from a folder that other processes of the program may write to
// at the same time (the template folder), the temporaries that no one
// writes any more: names of exactly the pattern, last changed before this
// process began and not locked by a writer. The number removed.
int removeStaleTemporaries(const std::string& folder);
// The same for the files of another pattern that the program (or a
// library it drives) writes and renames into place there: isLeftover tells
// the names. The same tests make one stale.
int removeStaleTemporaries(const std::string& folder, const std::function<bool(const std::string& name)>& isLeftover);
// Whether what lies at path (not followed) was last changed before this
// process began: then no writer of this process has it in hand.
bool changedBeforeThisProcess(const std::string& path);

// Writes a temporary file beside the target and renames it over the target
// at the end, so the target is either the old file or the whole copy. The
// copy's permissions are the source's, never wider than a new file's and
// always the owner's to read and write (the source may be a read-only
// installed template, or a private paper).
int copyFileReplacing(const std::string& from, const std::string& to);
// The same for a file the program makes for the user's papers out of one of
// its own (a new catalogue from the empty one): a new target is the
// user's alone (0600), a replaced one keeps its mode.
int copyFileReplacingAsPrivate(const std::string& from, const std::string& to);

// Copies that must never replace a file, and whose leftovers a later look
// at the folder can tell from the user's files.
//
// makePartialCopy copies from into a new hidden file beside to, named by
// temporaryPatternFor, flushed to disk; partial gets its path.
// makePartialFile makes such a file empty, for a writer that fills it: the user's alone (0600) for a new target, with the
// mode of the file it is to replace otherwise. placePartialCopy gives the copy the name to
// (EEXIST when it exists): as a hard link where the file system has them,
// so that until releasePartialCopy drops the partial name, the placed file
// is known as this program's copy (same inode) should the process die
// before the copy is recorded. Without hard links the partial file is
// renamed and nothing is left to release.
int makePartialCopy(const std::string& from, const std::string& to, std::string& partial);
// makePartialCopy for a new file the program makes for the user's papers out
// of one of its own (a work catalogue from the empty one): the user's alone.
int makePrivatePartialCopy(const std::string& from, const std::string& to, std::string& partial);
int makePartialFile(const std::string& to, std::string& partial);
int placePartialCopy(const std::string& partial, const std::string& to);
void releasePartialCopy(const std::string& partial);

// Writes the bytes to a temporary file beside the target and renames it over
// the target, so the target is the old file or the new one whole. A new
// target is the user's alone (0600); a replaced one keeps its mode. Which step
// failed matters to the binary formats' callers, whose statuses tell a file
// that could not be made from one that could not be written or finished.
enum class ReplaceStage { Done, Create, Write, Finish };
ReplaceStage writeFileReplacing(const std::string& path, std::span<const std::uint8_t> bytes);

// The guarded reader: every file that the program reads because of where
// it lies (INI files, attached texts, request files, pages and their
// pictures) is read through it. Only a regular file is opened, without
// waiting, so that a FIFO, a device or a socket under a file's name can
// neither block the program nor feed it without end; EISDIR for anything
// that is not a regular file.
//
// Reads a whole regular file into *out: 0, an errno, or EFBIG when it is
// larger than maxBytes (nothing of it is read then).
int readFileCapped(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>* out);
int readFileCapped(const std::string& path, std::size_t maxBytes, std::string* out);
// The same for a path relative to an open folder (many files of one folder
// are read without looking its path up each time).
int readFileCappedAt(int dirFd, const std::string& path, std::size_t maxBytes, std::string* out);
// The names that the listing of the open folder dirFd gives as regular
// files (a link, or an entry whose kind the listing does not tell, is not
// among them).
std::unordered_set<std::string> listedRegularFilesAt(int dirFd);
// readFileCappedAt for a name that listedRegularFilesAt gave: opened
// without looking at it again first (it is checked once open), and
// without touching its access time where the owner may ask so.
int readListedFileCappedAt(int dirFd, const std::string& name, std::size_t maxBytes, std::string* out);
// At most the first maxBytes of a regular file, whatever its size.
int readFileHead(const std::string& path, std::size_t maxBytes, std::string* out);
int readFileHead(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>* out);
bool isRegularFile(const std::string& path);
bool pathExists(const std::string& path);
// What a new file may not be named: even a link to nothing holds its name.
bool nameTaken(const std::string& path);

std::optional<std::uint64_t> freeDiskBytes(const std::string& path);

// False on a file system mounted read-only and for a folder the process
// may not write (access(2): the super-user may write any folder of a
// writable file system). Tests replace the check to play such folders.
bool folderTakesWrites(const std::string& folder);
void setFolderWriteCheckForTests(std::function<bool(const std::string&)> check);

}  // namespace platform
