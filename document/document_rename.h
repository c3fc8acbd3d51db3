#pragma once
// Renaming a document's file together with its attached text file
// (<file name>.<TextExt>), as the in-place title edit does. Both are renamed
// or neither: both new names are checked free first, case-blind (the board
// compares titles case-blind while the disk does not), and a second rename
// that fails puts the first back. Nothing is ever deleted or overwritten.
// A document whose file has gone outside the program still takes its new
// name only where no file bears it, and its attached text follows it.
//
// The row that names the files is written by recordRow, after both files
// bear their new names; a record of the rename lies in the folder until the
// row is written, so that the folder's next open finishes or undoes a
// rename that a killed process left half done (see rename_record.h).

#include <functional>
#include <string>

enum class DocumentRename {
  Done,          // renamed, or there was no file to rename
  ReadOnly,      // the document's file may not be written
  NameTaken,     // another file already bears the new name
  TextNameTaken, // another file already bears the new attached text's name
  Failed,        // the document's file could not be renamed; nothing changed
  TextFailed,    // the attached text could not be renamed; the document kept its name
  RowFailed,     // recordRow failed; the files have their old names again
};

// folder: without a trailing slash; names: title + "." + extension;
// textExt: the document's text extension (empty: no attached text);
// recordRow: writes the row's new title, true when it is written (none: the
// caller writes the row afterwards, unguarded against a kill).
DocumentRename RenameDocumentFiles(const std::string& folder, const std::string& oldName,
                                   const std::string& newName, const std::string& textExt,
                                   const std::function<bool()>& recordRow = {});

// Whether an entry of folder other than `own` is named `name`, ASCII case
// ignored: a new name of a document's file must be free so.
bool FileNameTakenCaseBlind(const std::string& folder, const std::string& name, const std::string& own = {});
