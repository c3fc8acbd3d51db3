#pragma once
// The one place where the program's file operations can be made to fail.
//
//   FileOp, FileOpCall  what is about to be done to a file
//   fileOpFault         asked by each operation before it runs: 0 to run it,
//                       else the errno it fails with
//   setFileFaults, ScopedFileFaults
//                       what decides (tests), for the process or a scope
//   failNthFileOp, failFileOpsOf
//                       the usual decisions: the n-th operation, or those of
//                       one kind
//
// Tests play a disk that fills up, a file system that refuses an operation,
// or a process killed between two steps, without touching the code under
// test: the decider sees every operation in the order the program makes
// them, numbered, and may act there (stop the process, put a stray file in
// the way) before it answers. With no decider installed an operation costs
// one test of a pointer.

#include <functional>
#include <string>

namespace platform {

enum class FileOp {
  OpenForWrite,  // a new file made to be written
  Write,
  Sync,  // the data of a file or the entries of a folder flushed to disk
  Rename,
  Link,
  Unlink,
  Copy,  // a whole file copied into a new one
  MakeFolder,
  RemoveFolder,  // an empty folder removed
  Lookup,        // whether something lies at a path (the last kind)
};

struct FileOpCall {
  FileOp op;
  const std::string& path;  // the file acted on (a rename's or a link's source)
  const std::string& to;    // a rename's, link's or copy's target, else empty
  bool noReplace;           // a rename that must not replace its target
  int number;               // 1, 2, ... over every operation since the decider was installed
  int numberOfKind;         // 1, 2, ... over the operations of this kind
};

// 0, or the errno the decider has this operation fail with.
using FileFaults = std::function<int(const FileOpCall&)>;

int fileOpFault(FileOp op, const std::string& path, const std::string& to = {}, bool noReplace = false);

// Installs the decider (an empty one: none) and starts the numbering anew;
// gives back the one it replaces.
FileFaults setFileFaults(FileFaults faults);

// The decider for the life of a scope; the one before comes back at its end.
class ScopedFileFaults {
 public:
  explicit ScopedFileFaults(FileFaults faults);
  ~ScopedFileFaults();
  ScopedFileFaults(const ScopedFileFaults&) = delete;
  ScopedFileFaults& operator=(const ScopedFileFaults&) = delete;

 private:
  FileFaults previous_;
};

// Fails the n-th operation of any kind with error.
FileFaults failNthFileOp(int n, int error);
// Fails the operations of one kind with error: all of them (nth 0) or the
// nth of that kind.
FileFaults failFileOpsOf(FileOp op, int error, int nth = 0);

}  // namespace platform
