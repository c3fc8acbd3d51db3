#pragma once
// A document that records what the browser asks of it.

#include "browser/browser_document.h"

#include <string>
#include <utility>
#include <vector>

// Stands in for the document behind the browser view: calls are counted or logged in public fields
// that a test reads, presets or clears, and no folder or database is opened.
class FakeDocument : public BrowserDocument {
 public:
  std::vector<std::pair<std::string, int>> loads;
  int closes = 0;
  int reopenRequests = 0;
  int rescans = 0;
  // 1 goes with the thumbnail pane, 2 with the list.
  int mode = 1;
  std::string folderPath;
  bool labelEditing = false;
  int labelEditStarts = 0;

  void LoadFolder(const std::string& path, int layoutFlag) override {
    loads.emplace_back(path, layoutFlag);
    // Drops the last character unchecked, so a path must end in a slash: "/a/b/" becomes "/a/b".
    // An empty path is logged but keeps the previous folder.
    if (!path.empty()) folderPath = path.substr(0, path.size() - 1);
  }
  void CloseFolderDatabase() override { ++closes; }
  void SetReopenRequested() override { ++reopenRequests; }
  int paneMode() const override { return mode; }
  void setPaneMode(int m) override { mode = m; }
  std::string GetFolderPath() const override { return folderPath; }
  void SetFolderPath(const std::string& path) override { folderPath = path; }
  std::string RescanFolderTree(RefreshProgressDlg*, const std::string&, const std::string&) override {
    ++rescans;
    return {};
  }
  void SetLabelEditing(bool editing) override {
    if (editing) ++labelEditStarts;
    labelEditing = editing;
  }
  // An empty result means either no load or a last load of "".
  std::string lastLoad() const { return loads.empty() ? std::string() : loads.back().first; }
};
