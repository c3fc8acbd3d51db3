#pragma once
// The loop that imports files one after the other into a folder, shared by
// the File menu's import and every drop of files: catalogue writes batched,
// the files left out named after a stop, the folder reloaded.
//
//   ImportRoomLeft         how many more items the open folder can take
//   SilentImportProgress   the display of an import that shows nothing
//   ImportFileLoop         the loop, under a display the caller opens

#include "document/document_progress.h"

#include <QPoint>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CFD3Doc;

// How many more items the folder whose catalogue the document has open can
// take (the whole limit when none is open).
int ImportRoomLeft(CFD3Doc& doc);

struct ImportLoopFile {
  std::string path;
  std::optional<QPoint> position;
};

// An import with nothing shown: it still counts its files and is never
// cancelled.
class SilentImportProgress : public ImportProgress {
 public:
  bool PumpAndCheckCancel() override { return false; }
  void ShowFile(const std::string&, int, int) override {}
  void ShowFileStage(const std::string&, const std::string&) override {}
  int StepTo(int position) override { return std::exchange(position_, position); }

 private:
  int position_ = 0;
};

// Opens the display the loop reports through; it is closed when the loop
// drops it, before the user is told of files left out.
using ImportDisplay = std::function<std::unique_ptr<ImportProgress>()>;

// What the window shows after the loop: the folder the files went into, or
// what it showed before (files dropped on a folder of the tree that the
// window does not show). Under a display the import opens its folders off
// the window's thread, so that with KeepShown the window's open folder is
// then the one it had.
enum class AfterImportLoop { ShowFolder, KeepShown };

// Imports files into folder (no trailing slash) one after the other and,
// with ShowFolder, reloads the folder whenever the loop ran. admit is asked
// first for each file (after the display names it) and may skip it after
// telling the user why. The loop stops at a failure, a cancel or the folder limit; after a
// failure or the limit it names the files left out (the one that stopped it
// and those after it). The number of files registered. Under a display the
// files are imported off the GUI thread with the document lent to the
// import (CFD3Doc::RunOffGuiThread), admit is asked on the caller's; without one the loop runs in place, unseen, and is
// never cancelled.
int ImportFileLoop(CFD3Doc& doc, const std::string& folder, const std::vector<ImportLoopFile>& files,
                   const ImportDisplay& display, const std::function<bool(const std::string& path)>& admit = {},
                   AfterImportLoop after = AfterImportLoop::ShowFolder);
