#include "browser/board_copy_move.h"

#include "browser/board_operations.h"
#include "browser/thumbnail_pane_wnd.h"
#include "document/entry_holder.h"
#include "document/fd3_doc.h"
#include "document/kankyo_settings.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"

#include <cstdio>

namespace {

std::string formatMessage(const char* pattern, const std::string& a, const std::string& b = {},
                          const std::string& c = {}, const std::string& d = {}) {
  char text[2048];
  std::snprintf(text, sizeof text, pattern, a.c_str(), b.c_str(), c.c_str(), d.c_str());
  return text;
}

// Window updates of the board held off while the documents are carried over,
// released on every way out.
class RedrawLock {
 public:
  explicit RedrawLock(ThumbnailPaneWnd& board) : board_(board) { board_.SetRedraw(false); }
  ~RedrawLock() { board_.SetRedraw(true); }
  RedrawLock(const RedrawLock&) = delete;
  RedrawLock& operator=(const RedrawLock&) = delete;

 private:
  ThumbnailPaneWnd& board_;
};

// Window updates of the board let through while a box is shown.
class RedrawReleased {
 public:
  explicit RedrawReleased(ThumbnailPaneWnd& board) : board_(board) { board_.SetRedraw(true); }
  ~RedrawReleased() { board_.SetRedraw(false); }
  RedrawReleased(const RedrawReleased&) = delete;
  RedrawReleased& operator=(const RedrawReleased&) = delete;

 private:
  ThumbnailPaneWnd& board_;
};

}  // namespace

void BoardCopyMove::CopyMoveToFolder(const std::string& targetFolder, const std::string& targetText, bool copy) {
  CopyMoveEntries(board_.SelectedEntryIndices(), targetFolder, targetText, copy);
}

void BoardCopyMove::CopyMoveEntries(const std::vector<int>& entryIndices, const std::string& targetFolder,
                                    const std::string& targetText, bool copy, const char* sourceTag) {
  const std::string caption = copy ? "文書のコピー" : "文書の移動";
  const std::string verb = copy ? "コピー" : "移動";
  // The folder the board shows: nothing to do, and no question.
  if (platform::withoutTrailingSlash(targetFolder) ==
      platform::withoutTrailingSlash(document_.EntryList().GetFolderPath()))
    return;
  if (platform::messageBox(formatMessage("選択した文書を「 %s 」に%sします。\nよろしいですか？", targetText, verb),
                           platform::Buttons::OkCancel, platform::Icon::Question, caption) != platform::Answer::Ok)
    return;
  FolderCarry carry;
  carry.targetFolder = targetFolder;
  carry.targetText = targetText;
  carry.copy = copy;
  carry.folderLimit = folderLimit ? folderLimit() : kDefaultFolderMax;
  carry.sourceTag = sourceTag;
  RedrawLock lock(board_);
  carry.ask = [this](const std::string& text, const std::string& boxCaption) {
    RedrawReleased shown(board_);
    return platform::messageBox(text, platform::Buttons::YesNo, platform::Icon::Question, boxCaption) ==
           platform::Answer::Yes;
  };
  // The board follows the document's announcement of a move; what was
  // refused is told as it is met.
  DocumentEdits& edits = document_.Edits();
  edits.SetFailureDisplay([this](const std::vector<EditFailure>& failures) {
    RedrawReleased shown(board_);
    BoardOperations::ShowFailures(failures);
  });
  const EditResult result = edits.CarryToFolder(entryIndices, carry);
  edits.SetFailureDisplay({});
  BoardOperations::ShowFailures(result.failuresLeft());
}
