#pragma once
// The command "画像フォーマットの変換..." (0x809d): the file of the one
// selected entry (a stack: its current page) is examined, the user chooses
// format, depth and compression in ConvertDlg, and DocumentConversion
// (document_conversion.h) rewrites the file. This side holds the dialog,
// the wait cursor and the busy flag; the work and its rules are there.
//
//   ConvertEntryFormat       the command
//   SetConvertDialogRunner   how the dialog runs (tests answer it)

#include "document/document_conversion.h"

#include <functional>
#include <vector>

class ConvertDlg;
class QWidget;

// The dialog's result (QDialog::Accepted or Rejected).
using ConvertDialogRunner = std::function<int(ConvertDlg& dialog)>;
// nullptr puts back the modal run.
void SetConvertDialogRunner(ConvertDialogRunner runner);

// True when the file was converted.
bool ConvertEntryFormat(CFD3Doc& doc, const std::vector<int>& entryIndices, QWidget* parent);
