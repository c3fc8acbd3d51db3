// The browser view's OCR of the selected documents: their images read in
// the interactive OCR dialog (or by the sibling application) into their
// attached texts.

#include "browser/entry_commands.h"
#include "browser/fd3_view.h"
#include "browser/folder_board_source.h"
#include "browser/list_pane.h"
#include "browser/pending_work_scope.h"
#include "browser/thumbnail_pane_wnd.h"
#include "document/fd3_doc.h"
#include "frame/frame_services.h"
#include "dialogs/ocr_command.h"

void CFD3View::OcrSelectionToText() {
  if (!attachedDocument_ || !boardSource_ || viewerShown_) return;
  PendingWorkScope pending(this);
  OcrRunResult run;
  // The tiles and rows of the documents that got a text are announced by
  // the document as each text is recorded.
  EntryCommands(*boardSource_)
      .Ocr(activeSelection(), *attachedDocument_, frame_ ? OcrRunSettingsOf(frame_->Settings()) : OcrRunSettings(),
           window(), &run);
  if (run.programSetToOne && frame_) frame_->Settings().KankyoOCRProgram = 1;
}
