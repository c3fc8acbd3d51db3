#pragma once
// The registration information of one document from the board or the
// list: the property dialog of a single item (ItemPropertyDlg) or of a
// stack (DocumentPropertyDlg) filled from the catalogue, and what the user
// changed written back. Opening the dialog always counts as an access: the
// last accessed date becomes today also when the dialog is cancelled; a
// change of the issue date or of an attribute makes it a modification too.
//
//   ShowEntryProperties        the command (one selected entry)
//   ShowProperties             the same over any folder's PropertyEdit (a
//                              hit of the search dialog)
//   SetPropertyDialogRunner    how the dialogs run (tests answer them)

#include <functional>
#include <string>
#include <vector>

class CFD3Doc;
class ImageEngine;
class PropertyEdit;
struct DisplayEntry;
class QDialog;
class QWidget;

// The dialog's result (QDialog::Accepted or Rejected).
using PropertyDialogRunner = std::function<int(QDialog& dialog)>;
// nullptr puts back the modal run.
void SetPropertyDialogRunner(PropertyDialogRunner runner);

// The list's words when the folder of its rows will not open.
inline constexpr const char* kListPropertiesFolderNotOpen = "パスが不正です。(LPMLP:01)";

// Works on the only entry of entryIndices; nothing for none or several.
// When the entries' folder will not open, folderNotOpen is told (null:
// nothing).
void ShowEntryProperties(CFD3Doc& doc, const std::vector<int>& entryIndices, QWidget* parent,
                         const char* folderNotOpen = nullptr);

// The dialog of entry over edit (the document's reads and stores of the
// entry's folder); imagingControl gives the control that examines the
// files (null: none). A failure is shown in the catalogue's words.
void ShowProperties(const PropertyEdit& edit, const DisplayEntry& entry, const std::function<ImageEngine*()>& imagingControl,
                    QWidget* parent);
