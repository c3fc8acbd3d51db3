#pragma once
// The record of a document rename under way in a folder. A document's file
// and its attached text are renamed before the row that names them; a
// process killed between those steps would leave a row naming a file that
// is gone. The record is written before the first rename and removed once
// the row is written; the folder's next open (FolderDatabase::OpenFolder)
// finds it and puts the files where the row says: under the new names when
// the row has its new title, back under the old ones when it has not.

#include <functional>
#include <string>

namespace renamerecord {

// The record's path in folder.
std::string RecordPath(const std::string& folder);

// Writes the record whole (it replaces any earlier one). False when it
// could not be written; nothing is renamed then.
bool Write(const std::string& folder, const std::string& oldName, const std::string& newName,
           const std::string& textExt);
void Remove(const std::string& folder);

// What the open does with a record it finds. rowNamed(name) tells whether a
// row names the document file `name` exactly. The files are renamed only
// onto names that are free; the record is removed.
enum class Repair { None, Finished, Undone, LeftAlone };
Repair RepairInterrupted(const std::string& folder, const std::function<bool(const std::string& name)>& rowNamed);

}  // namespace renamerecord
