/*
 * Runs the modal search dialog with settings copied from the frame, then shows the chosen hit in
 * the folder tree, on the board and, if asked, in the viewer. A second command runs the
 * related-word maintenance dialog while the busy flag is held.
 */
#include "browser/search_command.h"

#include "browser/fd3_view.h"
#include "browser/page_print.h"
#include "browser/pending_work_scope.h"
#include "browser/search_dlg.h"
#include "browser/search_related_dlg.h"
#include "browser/thumbnail_pane_wnd.h"
#include "catalogue/related_word_dictionary.h"
#include "document/fd3_doc.h"
#include "platform/user_interaction.h"
#include "document/kankyo_settings.h"
#include "frame/frame_services.h"
#include "dialogs/ocr_command.h"

#include <QMainWindow>
#include <QComboBox>
#include <QDir>

int RunSearchCommand(FrameServices& frame, CFD3Doc* document, bool tidyUp) {
  CSearchDlg::Setup setup;
  setup.desktopRoot = QDir::cleanPath(frame.DesktopCombo()->currentText()).toStdString();
  // The folder the user sees, which may hold no catalogue of its own.
  setup.currentFolder = document ? document->EntryList().GetFolderPath() : std::string();
  setup.tidyUp = tidyUp;
  setup.fontSize = frame.Settings().KankyoShowFontSize;
  setup.tidyDateType = frame.Settings().KankyoToriaezuDateType;
  setup.tidyDateRange = frame.Settings().KankyoToriaezuDateRange;
  setup.searchHitMax = frame.SearchHitMax();
  setup.folderMax = frame.Settings().KankyoShowFolderMax2000;
  const KankyoSettings& settings = frame.Settings();
  setup.print = PrintSettingsFrom(settings);
  // Hits print from the sheet's corner, with no margins.
  setup.print.marginXMm = setup.print.marginYMm = 0;
  setup.applications = frame.RegisteredApplications();
  setup.showExtension = settings.KankyoShowExtMode != 0;
  // Holding the frame by reference is sound here because the dialog is a local that ends before
  // this function does.
  setup.applicationButtonAt = [&frame](QPoint global) { return ApplicationButtonAt(&frame, global); };
  setup.document = document;
  setup.ocr = OcrRunSettingsOf(settings);
  CSearchDlg dialog(setup, frame.Window());
  // The database has to be open before exec: the dialog's first show lists the hits still held in
  // it.
  dialog.OpenSearchDatabase();
  dialog.ResetConditions();
  dialog.exec();
  // The hit limit goes back to the frame whatever the result, also when no hit was chosen.
  frame.SetSearchHitMax(dialog.searchHitMax());
  const int result = dialog.result();
  if (result == CSearchDlg::kEnded || dialog.chosen().folder.empty()) return result;
  auto* view = dynamic_cast<CFD3View*>(frame.Window()->centralWidget());
  if (!view) return result;
  const CSearchDlg::ChosenHit& hit = dialog.chosen();
  // The folder is selected first because the lookups below go by kind and number alone, which name
  // a document only within its folder.
  if (view->SelectFolderInTree(hit.folder) < 0) {
    platform::messageBox("選択された文書を発見できませんでした。", platform::Buttons::Ok, platform::Icon::Warning);
    return result;
  }
  // The hit's document is shown on the board, and in the viewer when asked.
  if (ThumbnailPaneWnd* board = view->GetThumbnailPane()) board->SelectItemById(hit.kind, hit.number);
  if (result == CSearchDlg::kShowInViewer && document) {
    const int index = document->EntryList().Find(hit.kind, hit.number);
    if (index >= 0) view->SwitchToViewerMode(index);
  }
  return result;
}

void RunRelatedWordMaintenance(FrameServices& frame) {
  // Declared before the dialog so that it is destroyed last: the pending work starts after the
  // dialog is gone and the first-run value is stored.
  PendingWorkScope busy(frame.Window());
  RelatedWordMaintDlg dialog(RelatedWordLogFile(), RelatedWordArchivePath(), frame.FirstRun() != 0, frame.Window());
  dialog.exec();
  frame.SetFirstRun(dialog.firstRun() ? 1 : 0);
}
