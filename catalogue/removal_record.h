#pragma once
// The record of documents being taken out of a folder: deleted (to the
// trash or for good), or moved into another folder. The rows go in one
// commit and the files after it; a process killed between the two would
// leave files without rows, which the next refresh would register as new
// documents (without their comments and annotations), or a moved document
// in both folders.
//
//   Write, Remove          the record, written before the rows' commit and
//                          removed once the files are gone
//   RepairInterrupted      what the folder's next open does with a record
//                          (FolderDatabase::OpenFolder)
//
// A delete is finished for each document whose row is gone, and left alone
// where the row is still there (the commit never came). A move is finished
// when the target's catalogue holds the documents (its commit came: the
// source's rows and files go) and rolled back when it does not (the source
// is whole; the target's uncommitted copies go at the target's own open).

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace removalrecord {

struct Removal {
  enum class Kind { DeleteForGood, DeleteToTrash, MoveOut };
  Kind kind = Kind::DeleteForGood;
  // MoveOut: the target folder, and the entry whose rows leave the source
  // (entryKind 0 a single item, else a stack).
  std::string targetFolder;
  int entryKind = 0;
  int entryNo = 0;
  // Each document's file name (as its row's ItemTitle holds it) and the
  // extension of its attached text (empty: none).
  std::vector<std::pair<std::string, std::string>> documents;
};

// The record's path in folder.
std::string RecordPath(const std::string& folder);

// Writes the record whole (it replaces any earlier one). False when it
// could not be written: nothing may be removed then.
bool Write(const std::string& folder, const Removal& removal);
void Remove(const std::string& folder);

// What the open needs to decide.
struct RepairCalls {
  // Whether a row of the folder names the document file `name` exactly.
  std::function<bool(const std::string& name)> rowNamed;
  // MoveOut: whether the target's catalogue holds a row naming each file;
  // false when it cannot be read (the record is then kept for a later open).
  std::function<bool(const std::string& targetFolder, const std::vector<std::string>& names, bool& holdsAll)>
      targetHolds;
  // MoveOut, the target holding the documents: takes the entry's rows out
  // of this folder's catalogue when they are still there.
  std::function<void(int entryKind, int entryNo, const std::vector<std::string>& names)> unregister;
};

enum class Repair { None, Finished, Undone, LeftAlone };
Repair RepairInterrupted(const std::string& folder, const RepairCalls& calls);

// The mark a move leaves in its target folder while it is under way: the
// source folder, whose record decides the move. The target's next open
// opens the source first (FolderDatabase::OpenFolder), so that opening
// either folder finishes or undoes the move.
bool WriteArrivalMark(const std::string& target, const std::string& source);
void RemoveArrivalMark(const std::string& target);
// The source a mark names; empty when there is none (or it is unreadable).
std::string ArrivalMarkSource(const std::string& target);

}  // namespace removalrecord
