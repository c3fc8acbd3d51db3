#pragma once
// The export commands: the board and the list export their selected
// entries, the search dialog its hits. DocumentExport (document_export.h)
// does the work; this side holds the busy flag and answers its questions
// with the export dialog (CDlgExport2), one dialog per file.
//
//   ExportEntries          the command over a document's entries
//   ExportDocuments        the export of documents collected elsewhere
//   SetExportDialogRunner  how the dialog runs (tests answer it)
//
// The dialog refuses a name that a file bears; "スキップ" leaves the file
// out, Cancel ends the export.

#include "document/document_export.h"

#include <functional>
#include <vector>

class CDlgExport2;
class QWidget;

// The dialog's result: QDialog::Accepted, QDialog::Rejected (the export
// ends) or CDlgExport2::kSkipped (this file is left out).
using ExportDialogRunner = std::function<int(CDlgExport2& dialog)>;
// nullptr puts back the modal run.
void SetExportDialogRunner(ExportDialogRunner runner);

void ExportEntries(CFD3Doc& doc, const std::vector<int>& entryIndices, QWidget* parent);
// doc lends its imaging control and main window.
void ExportDocuments(CFD3Doc& doc, const std::vector<ExportDocument>& documents, QWidget* parent);
