/*
 * Exports entries of the open folder, or documents already collected, asking the user about each
 * file through a dialog. ExportEntries reads the entries into a list and passes it to
 * ExportDocuments, which runs DocumentExport with a DialogExportFront. The export calls back into
 * that front, whose Ask turns a question into dialog fields and the dialog's result into an
 * answer.
 */
#include "browser/board_export.h"

#include "browser/entry_commands.h"
#include "browser/main_window_forward.h"
#include "browser/pending_work_scope.h"
#include "document/fd3_doc.h"
#include "dialogs/export_dlg.h"

#include <QWidget>

namespace {

// Shared by all exports; while it is empty the dialog runs through exec().
ExportDialogRunner gExportRunner;

// The questions answered by the export dialog over parent.
class DialogExportFront : public ExportFront {
 public:
  DialogExportFront(CFD3Doc& doc, QWidget* parent) : window_(doc), parent_(parent) {}

  // The question's fields are set before OnInitDialog, and that call comes before the choice of
  // runner, so a runner that skips exec() still gets a prepared dialog.
  ExportAnswer Ask(const ExportQuestion& question) override {
    CDlgExport2 dialog(QString::fromStdString(question.folder), QString::fromStdString(question.name), parent_);
    dialog.sameFormatOnly = question.image ? 0 : 1;
    dialog.multiPageMode = question.offerMultiPage ? CDlgExport2::kShowMultiPage : 0;
    dialog.formatCode = question.format;
    dialog.colourBits = question.bits;
    dialog.quality = question.quality;
    dialog.sourceExtension = QString::fromStdString(question.sourceExtension);
    dialog.skipAllowed = question.skipAllowed ? 1 : 0;
    dialog.OnInitDialog();
    const int result = gExportRunner ? gExportRunner(dialog) : dialog.exec();
    ExportAnswer answer;
    if (result != QDialog::Accepted) {
      // Any result other than Accepted and Rejected counts as a skip. The other answer fields then
      // keep their defaults.
      answer.reply = result == QDialog::Rejected ? ExportAnswer::Reply::Cancel : ExportAnswer::Reply::Skip;
      return answer;
    }
    answer.reply = ExportAnswer::Reply::Write;
    answer.path = dialog.fileName.toStdString();
    answer.format = dialog.formatCode;
    answer.bits = dialog.colourBits;
    answer.quality = dialog.quality;
    answer.multiPage = dialog.multiPage != 0;
    return answer;
  }

  void BringForward() override { window_.BringForward(); }

 private:
  MainWindowForward window_;
  QWidget* parent_;
};

}  // namespace

void SetExportDialogRunner(ExportDialogRunner runner) { gExportRunner = std::move(runner); }

void ExportEntries(CFD3Doc& doc, const std::vector<int>& entryIndices, QWidget* parent) {
  if (entryIndices.empty()) return;
  PendingWorkScope busy(parent);
  const std::string folder = doc.EntryList().GetFolderPath();
  if (!doc.OpenFolderDatabase(folder)) return;
  std::vector<ExportDocument> documents;
  // An index with no entry is passed over.
  for (int index : entryIndices) {
    const DisplayEntry* entry = doc.EntryList().GetAt(index);
    if (!entry) continue;
    // One failed read ends the command before a file is written: if the third of five entries
    // fails, the two already collected are not exported either.
    if (const EditResult read = CollectExportDocument(doc, *entry, documents); !read.done()) {
      EntryCommands::ShowFailures(read);
      return;
    }
  }
  // busy is still in scope, so it covers the dialogs and the writing too.
  ExportDocuments(doc, documents, parent);
}

void ExportDocuments(CFD3Doc& doc, const std::vector<ExportDocument>& documents, QWidget* parent) {
  DialogExportFront front(doc, parent);
  DocumentExport(doc, front).Run(documents);
}
