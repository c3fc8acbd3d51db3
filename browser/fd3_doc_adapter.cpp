/*
 * Forwards the browser's requests to the document, changing names where the two differ, and runs
 * the folder rescan on a worker thread when there is a dialog to show for it.
 */
#include "browser/fd3_doc_adapter.h"

#include <QWidget>  // before fd3_doc.h: its QPointer<QWidget> needs the whole class

#include "catalogue/job_thread.h"
#include "document/fd3_doc.h"
#include "document/rescan_folder.h"
#include "dialogs/progress_dialogs.h"

void Fd3DocAdapter::LoadFolder(const std::string& pathWithTrailingSlash, int layoutFlag) {
  document_.LoadFolder(pathWithTrailingSlash, layoutFlag);
}

void Fd3DocAdapter::CloseFolderDatabase() { document_.CloseFolderDatabase(); }

void Fd3DocAdapter::SetReopenRequested() { document_.RequestReopen(); }

void Fd3DocAdapter::FoldersGone(const std::string& under) { document_.ForgetFoldersUnder(under); }

// Held either while the document is lent out, as during a rescan off the GUI thread, or while the
// job tracker reports a running job.
bool Fd3DocAdapter::HeldByWork() const { return document_.LentElsewhere() || JobTracker::Instance().Running(); }

int Fd3DocAdapter::paneMode() const { return document_.PaneMode(); }

void Fd3DocAdapter::setPaneMode(int mode) { document_.SetPaneMode(mode); }

std::string Fd3DocAdapter::GetFolderPath() const { return document_.EntryList().GetFolderPath(); }

void Fd3DocAdapter::SetFolderPath(const std::string& path) { document_.SetFolderPath(path); }

void Fd3DocAdapter::SetLabelEditing(bool editing) { document_.SetTitleEditing(editing); }

std::string Fd3DocAdapter::RescanFolderTree(RefreshProgressDlg* dialog, const std::string& path,
                                            const std::string& desktopRoot) {
  RescanReport report;
  // Read before the walk starts. The lambda below refers to this local and to the report, so both
  // must stay alive until the walk has ended.
  const int folderMax = document_.importSettings().folderMax;
  // Off the GUI thread: the window repaints while the tree is walked, and
  // the document is the walk's until it ends.
  const auto rescan = [&](JobDelegate& job) {
    ::RescanFolderTree(document_, &job, path, folderMax, report, desktopRoot);
  };
  // Without a dialog the walk runs on the caller's thread with no job.
  if (dialog)
    document_.RunOffGuiThread(*dialog, rescan);
  else
    ::RescanFolderTree(document_, nullptr, path, folderMax, report, desktopRoot);
  return RescanReportMessage(report);
}
