// EntryCommands that hand documents on: the export writes their files
// outside the folders, the OCR reads their images into attached texts, the
// launch hands them to a registered application, the mail to a new message.
// Every document is read from its own folder through the source, so the
// folder's panes and the search dialog's hit board run the same command.

#include "browser/board_export.h"
#include "browser/entry_commands.h"
#include "browser/entry_source.h"
#include "shell/entry_holder.h"
#include "shell/launch_documents.h"
#include "shell/ocr_run.h"

CommandResult EntryCommands::Export(const std::vector<int>& indices, CFD3Doc& lender, QWidget* parent) {
  std::vector<ExportDocument> documents;
  for (int index : indices) {
    const DisplayEntry* entry = source_.Entry(index);
    if (!entry) continue;
    FolderDatabase* db = source_.EntryDatabase(index);
    // No dialog opens for a selection that cannot be read whole.
    if (!db || !CollectExportDocument(*db, source_.EntryFolder(index), *entry, documents))
      return CommandResult::Failed();
  }
  if (documents.empty()) return CommandResult::Cancelled();
  ExportDocuments(lender, documents, parent);
  return CommandResult::Done({});
}

CommandResult EntryCommands::Ocr(const std::vector<int>& indices, CFD3Doc& lender, const OcrRunSettings& settings,
                                 QWidget* parent, OcrRunResult* run) {
  std::unique_ptr<DocumentSelection> selection = source_.Selection(indices);
  std::unique_ptr<OcrTextStore> store = source_.OcrStore();
  if (!selection || !store) return CommandResult::Failed();
  // The sibling application reads the whole batch by itself; else the user
  // reads the pages in the OCR dialog.
  const OcrReading reading =
      OcrRunFlagsOf(settings.ocrLevel, settings.ocrProgram).useSibling ? OcrReading::Batch : OcrReading::Interactive;
  const OcrRunResult result = RunOcr(*selection, *store, lender, settings, reading, parent);
  if (run) *run = result;
  if (result.givenUp) return CommandResult::Cancelled();
  return CommandResult::Done(result.stored > 0 ? indices : std::vector<int>{});
}

CommandResult EntryCommands::Launch(const AppRegistration& application, const std::vector<int>& indices,
                                    CFD3Doc& lender, LaunchServices services, const OcrRunSettings& ocr,
                                    QWidget* parent, OcrRunResult* run) {
  std::unique_ptr<DocumentSelection> selection = source_.Selection(indices);
  if (!selection) return CommandResult::Failed();
  services.document = &lender;
  if (!services.recognise) {
    services.recognise = [this, &lender, ocr, parent, run](const std::vector<SelectedDocument>& pages) {
      std::unique_ptr<OcrTextStore> store = source_.OcrStore();
      if (!store) return true;
      OcrPagesSelection images(pages);
      OcrRunSettings settings = ocr;
      settings.askBeforeReplacing = false;
      const OcrRunResult result = RunOcr(images, *store, lender, settings, OcrReading::Batch, parent);
      if (run) *run = result;
      return result.givenUp;
    };
  }
  LaunchApplication(application, *selection, services);
  return CommandResult::Done(indices);
}

CommandResult EntryCommands::Mail(const std::vector<int>& indices, CFD3Doc& lender) {
  std::unique_ptr<DocumentSelection> selection = source_.Selection(indices);
  if (!selection || selection->Count() == 0) return CommandResult::Cancelled();
  return MailSelection(*selection, lender) ? CommandResult::Done(indices) : CommandResult::Failed();
}
