#pragma once
// BoardCopyMove: the selected documents of the folder board carried into
// another folder, for tiles dropped on a folder of the tree (copy with Ctrl,
// else move).
//
// The list pane carries its selected rows the same way (CopyMoveEntries).
//
// The carry itself is the document's edit (DocumentEdits::CarryToFolder):
// each document goes whole or not at all, a refused or failed document keeps
// its tile and its entry, a move removes only the documents that arrived in
// the target, and the panes follow the document's announcement. Here: the
// question before, the boxes of what was refused.

#include <functional>
#include <string>
#include <vector>

class CFD3Doc;
class ThumbnailPaneWnd;

class BoardCopyMove {
 public:
  BoardCopyMove(ThumbnailPaneWnd& board, CFD3Doc& document) : board_(board), document_(document) {}

  // The folder limit of the settings (documents per folder, pages counted).
  std::function<int()> folderLimit;

  // targetFolder: the tree item's full path; targetText: its display text.
  void CopyMoveToFolder(const std::string& targetFolder, const std::string& targetText, bool copy);
  // The same for the given entries in their order (the list's selected
  // rows); a moved entry leaves the entry list, and its row or tile with it.
  // With sourceTag, a source folder whose catalogue will not open is told
  // as "パスが不正です。(<tag>:01)" for a copy, ":02" for a move.
  void CopyMoveEntries(const std::vector<int>& entryIndices, const std::string& targetFolder,
                       const std::string& targetText, bool copy, const char* sourceTag = nullptr);

 private:
  ThumbnailPaneWnd& board_;
  CFD3Doc& document_;
};
