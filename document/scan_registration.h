#pragma once
// Registration of scanned pages: the numbered page files of the scan folder
// become entries of the folder open in the browser. One page becomes a
// single item, two or more one new stack whose pages follow the numbers.
//
//   ScanNaming           the scan-name settings (base, date, time)
//   MakeScanTitle        the entry title from the moment of the scan
//   CollectScannedPages  the page files ("<n>.bmp", any case) in number order
//   ImportScannedPages   registers them and empties the scan folder
//   ClearScanFolder      readies the scan folder for a new scan
//
// No page is dropped: pages after a gap in the numbering are registered in
// order with the rest, and whatever cannot be registered (no open folder,
// a catalogue that will not open, a page the registration refuses, a batch
// that stops) is moved out of the scan folder into a folder of its own that
// the next scan does not empty, and the user is told where it is. Pages
// that cannot be moved wait in the scan folder, and no scan writes there
// until they have been moved out.

#include "catalogue/ann_box.h"
#include "document/document_progress.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CFD3Doc;
struct KankyoSettings;

struct ScanNaming {
  QString base;  // KankyoScanNameBase
  int date = 1;  // KankyoScanNameDate: 1 year, month and day; 2 month and day; else none
  int time = 2;  // KankyoScanNameTime: 1 24-hour; 2 12-hour with 午前/午後; else none
};
ScanNaming ScanNamingOf(const KankyoSettings& settings);

// The title used when base, date and time are all empty.
inline constexpr const char* kScanFallbackTitle = "スキャン";
QString MakeScanTitle(const ScanNaming& naming, const QDateTime& when);

// The file names (without folder) of the pages, by number.
std::vector<std::string> CollectScannedPages(const std::string& scanFolder);

struct ScanRegistrationResult {
  int pages = 0;             // page files found
  bool registered = false;   // an entry was made (entry says which)
  EntryRef entry;
  std::string keptFolder;    // where unregistered pages were put; empty when none
};

// What a registration shows, any part may be empty: the progress display
// opened for the import of the pages (closed when dropped), the window that
// takes the pages, brought to the front before and after, and where the
// registration's own errors go (not owned; the program's message boxes
// when null). The document's own questions go through its delegate.
struct ScanRegistrationDisplay {
  std::function<std::unique_ptr<ImportProgress>(int pages)> progress;
  std::function<void()> bringForward;
  JobDelegate* delegate = nullptr;
};

// Registers the pages of scanFolder in the open folder of doc, with the
// title of the clock's moment, the corrections of settings applied to every
// page; then deletes the scan folder. keepRoot is the folder under which
// pages that could not be registered are kept.
ScanRegistrationResult ImportScannedPages(CFD3Doc& doc, const KankyoSettings& settings, const std::string& scanFolder,
                                          const std::string& keepRoot, const ScanRegistrationDisplay& display = {});

// Empties the scan folder for a new scan. Pages still waiting there (a
// registration could not move them out) go into a folder of their own under
// keepRoot first, and the user is told where. False, with every page where
// it was, only when they cannot all be moved: a new scan's pages would take
// their names.
bool ClearScanFolder(const std::string& scanFolder, const std::string& keepRoot,
                     JobDelegate& delegate = MessageBoxDelegate());
