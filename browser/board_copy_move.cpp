#include "browser/board_copy_move.h"

#include "browser/board_operations.h"
#include "browser/thumbnail_pane_wnd.h"
#include "document/entry_holder.h"
#include "document/fd3_doc.h"
#include "document/kankyo_settings.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"

namespace {

// The board's window updates held off (or let through, for a box shown
// meanwhile) for a scope, set back on every way out.
class RedrawScope {
 public:
  RedrawScope(ThumbnailPaneWnd& board, bool redraw) : board_(board), redraw_(redraw) { board_.SetRedraw(redraw_); }
  ~RedrawScope() { board_.SetRedraw(!redraw_); }
  RedrawScope(const RedrawScope&) = delete;
  RedrawScope& operator=(const RedrawScope&) = delete;

 private:
  ThumbnailPaneWnd& board_;
  bool redraw_;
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
  if (platform::messageBox("選択した文書を「 " + targetText + " 」に" + verb + "します。\nよろしいですか？",
                           platform::Buttons::OkCancel, platform::Icon::Question, caption) != platform::Answer::Ok)
    return;
  FolderCarry carry;
  carry.targetFolder = targetFolder;
  carry.targetText = targetText;
  carry.copy = copy;
  carry.folderLimit = folderLimit ? folderLimit() : kDefaultFolderMax;
  carry.sourceTag = sourceTag;
  RedrawScope held(board_, false);
  carry.ask = [this](const std::string& text, const std::string& boxCaption) {
    RedrawScope shown(board_, true);
    return platform::messageBox(text, platform::Buttons::YesNo, platform::Icon::Question, boxCaption) ==
           platform::Answer::Yes;
  };
  // The board follows the document's announcement of a move; what was
  // refused is told as it is met.
  DocumentEdits& edits = document_.Edits();
  edits.SetFailureDisplay([this](const std::vector<EditFailure>& failures) {
    RedrawScope shown(board_, true);
    BoardOperations::ShowFailures(failures);
  });
  const EditResult result = edits.CarryToFolder(entryIndices, carry);
  edits.SetFailureDisplay({});
  BoardOperations::ShowFailures(result.failuresLeft());
}
