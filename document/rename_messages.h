#pragma once
// What the user is told when a document's new title is refused or its files
// keep their names: the same words from the board, the list, the hit board
// and the viewer, which all rename through RenameDocumentFiles.

#include "document/document_rename.h"

#include <string>

// The message of a title check's code (FindInvalidTitleChar, CheckTitle),
// in the list's and the dialogs' words.
const char* TitleCheckMessage(int check);
// The same in the words of the board's in-place title editor, which says
// them apart for a stack's title and a document's (stack: the stack's).
const char* TileTitleCheckMessage(int check, bool stack);

// The message of a rename of a document's files that did not happen (empty
// for Done). newName: the document's new file name; textExt: its text
// extension, which names the attached text whose name may be taken.
std::string DocumentRenameMessage(DocumentRename result, const std::string& newName, const std::string& textExt);

// Whether the user may correct the title and try again (the new name is
// taken), rather than a file that would not be renamed.
bool DocumentRenameRefused(DocumentRename result);
