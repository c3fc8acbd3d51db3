/*
 * Carries out one conversion in strict order: examine the entry's file, offer its format and depth
 * in a dialog, check the choice, then write. A step that fails, or a dialog not accepted, ends the
 * command with false before the next step runs.
 */
#include "browser/format_conversion.h"

#include "browser/main_window_forward.h"
#include "browser/pending_work_scope.h"
#include "document/fd3_doc.h"
#include "platform/wait_cursor.h"
#include "dialogs/convert_dlg.h"

#include <QGuiApplication>

namespace {

ConvertDialogRunner gConvertRunner;

using platform::WaitCursor;

}  // namespace

void SetConvertDialogRunner(ConvertDialogRunner runner) { gConvertRunner = std::move(runner); }

bool ConvertEntryFormat(CFD3Doc& doc, const std::vector<int>& entryIndices, QWidget* parent) {
  if (entryIndices.size() != 1) return false;
  const int index = entryIndices.front();
  if (!doc.EntryList().GetAt(index)) return false;
  PendingWorkScope busy(parent);
  MainWindowForward window(doc);
  DocumentConversion conversion(doc, window);
  if (!conversion.Examine(index)) return false;
  ConvertDlg dialog(parent);
  dialog.formatCode = conversion.source().format;
  dialog.colourBits = conversion.source().bits;
  dialog.quality = 0;
  dialog.OnInitDialog();
  // An installed runner answers in place of the modal run; either way the choice is read back from
  // the dialog's fields.
  if ((gConvertRunner ? gConvertRunner(dialog) : dialog.exec()) != QDialog::Accepted) return false;
  if (!conversion.Check({dialog.formatCode, dialog.colourBits, dialog.quality})) return false;
  WaitCursor wait;
  return conversion.Write();
}
