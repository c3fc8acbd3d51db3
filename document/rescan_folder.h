#pragma once
// The rescan of a folder tree: brings each folder's catalogue into line with
// the disk. Items whose files are gone are unregistered, a folder without a
// catalogue gets one, files the catalogue does not know are registered in
// place (web pages and mails drawn for their thumbnails as the import draws
// them), ".TXT" files are joined to the documents they belong to, and
// "$$ZRV Uni" files are imported.
//
//   RescanFolderTree   the folder and its subfolders, depth first
//   RescanFolder       one folder
//   RegisterFoundFiles the registration step over names in a given order
//
// Files are registered in title order, so that a folder that reaches its
// limit holds the first titles, and the rest are named in the report.
//
// Names are compared exactly (the file system tells case apart) while the
// catalogue is case-blind: a file whose name differs from a registered one
// only in case is kept on disk, not registered, and reported. Files whose
// names break the title rules (or have no Shift-JIS form) are reported too.
// An item is unregistered only when its file is really gone (ENOENT), never
// on a transient error such as a file that cannot be read.

#include <cstddef>
#include <string>
#include <vector>

class CFD3Doc;
class JobDelegate;

struct RescanReport {
  std::vector<std::string> skipped;  // paths of files left unregistered for their names
  // A folder that reached its limit, with the names left out (title order).
  struct FullFolder {
    std::string path;
    std::vector<std::string> leftOut;
  };
  std::vector<FullFolder> full;
  // Folders passed over: nothing can be written there, or another program
  // holds their catalogue.
  std::vector<std::string> readOnly;
  std::vector<std::string> inUse;
  // Catalogue paths taken by no file (a folder, a FIFO): their folders can
  // have no catalogue.
  std::vector<std::string> notAFile;
  // Folders whose names are no UTF-8 (nothing below them is walked).
  std::vector<std::string> notUtf8;
  int registered = 0;
  int unregistered = 0;
  int attached = 0;  // texts joined to their documents
};

// path ends with a slash; folderMax is the most items a folder may hold.
// true when the user cancelled (the walk stops; what was done stays). Each
// folder (by device and inode) is rescanned once, whatever links lead to it.
// A folder link is walked only when it leads to a folder inside desktopRoot
// (empty: path itself), so nothing is written outside the desktop; links
// to files are not registered (DesktopBounds, file_utilities.h).
bool RescanFolderTree(CFD3Doc& doc, JobDelegate* progress, const std::string& path, int folderMax,
                      RescanReport& report, const std::string& desktopRoot = {});
bool RescanFolder(CFD3Doc& doc, JobDelegate* progress, const std::string& path, int folderMax,
                  RescanReport& report);
// Step of RescanFolder over names (in this order) of the folder at path,
// whose catalogue doc holds open.
bool RegisterFoundFiles(CFD3Doc& doc, JobDelegate* progress, const std::string& path,
                        const std::vector<std::string>& names, int folderMax, RescanReport& report);

// The message listing the files the rescan left out for their names, the
// folders that reached their limit (the first few names left out and how
// many) and the folders it passed over; empty when there are none.
std::string RescanReportMessage(const RescanReport& report);
inline constexpr std::size_t kNamedLeftOutFiles = 5;
