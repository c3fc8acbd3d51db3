/*
 * Shows a page's Shift-JIS text file in an editor and writes it back when it was changed. Load
 * decodes the file and turns CRLF into LF; Save does the reverse and hands the bytes to PageEdits.
 * The read-only state is the main guard: Load sets it when the file must not be rewritten, and
 * Save, AppendText and the edit commands consult it. The document's modified flag decides whether
 * Save has work to do, so it is reset after loading and after a successful save. Load must come
 * before Save, which relies on the folder it stored.
 */
#include "viewer/attached_text_pane.h"

#include "document/page_edits.h"
#include "platform/file_ops.h"
#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"
#include "viewer/viewer_commands.h"
#include "viewer/viewer_paths.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>

namespace {

constexpr const char* kTextLoadCaption = "付属テキストの読み込み";
constexpr const char* kTextSaveCaption = "付属テキストの保存";
constexpr const char* kTextExtension = "TXT";
// Far more text than a page holds; a larger file is no attached text.
constexpr std::size_t kMaxAttachedTextBytes = 64u << 20;

}  // namespace

AttachedTextPane::AttachedTextPane(QWidget* parent) : QPlainTextEdit(parent) {
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
}

// The text is left as it is, so a caller can still show a file that may not be edited.
void AttachedTextPane::loadFailed(const char* message) {
  platform::messageBox(message, platform::Buttons::Ok, platform::Icon::Warning, kTextLoadCaption);
  setReadOnly(true);
}

void AttachedTextPane::Load(const std::string& folder, const ItemInfo& item) {
  // Lifts the lock that a previous page's failure may have left behind.
  setReadOnly(false);
  clear();
  folder_ = folder;
  path_.clear();
  const std::string pageFile = folder + "/" + FileNameOf(item);
  // path_ stays empty here, but read-only keeps Save from making up a name and writing to it.
  if (!item.TextExt.empty() && !platform::asciiEqualsIgnoreCase(item.TextExt, kTextExtension)) {
    loadFailed("編集できないフォーマットがアタッチされています。\n付属テキストの編集は出来ません。");
  } else if (item.TextExt.empty()) {
    // The page has no text yet. Only the name is prepared; the file comes into being through Save.
    path_ = pageFile + "." + kTextExtension;
  } else {
    // The item's own spelling of the extension is kept, since "txt" and "TXT" can be different
    // files on disk.
    path_ = pageFile + "." + item.TextExt;
    // The lambda lets a failure return early and still reach the reset of the modified flag below.
    [&] {
      if (PagePathBytes(path_) > kMaxPagePathBytes)
        return loadFailed("付属テキストファイルのパスがが不正です。\n付属テキストが読み込めません。");
      const QString file = QString::fromStdString(path_);
      const QFileInfo info(file);
      // A missing file leaves the pane empty and editable.
      if (!info.exists()) return;
      // There is no return here: a protected file is still read and shown. The owner's write bit
      // is tested as well because isWritable alone can be true for a privileged process.
      if (!info.isWritable() || !info.permission(QFileDevice::WriteOwner))
        loadFailed("付属テキストファイルが書き込み禁止になっています。\n付属テキストの編集は出来ません。");
      // The text is found by its name beside the page: only a regular file
      // of a sane size is read (a FIFO there must not hold the viewer).
      std::string bytes;
      if (platform::readFileCapped(path_, kMaxAttachedTextBytes, &bytes) != 0)
        return loadFailed("付属テキストファイルがロックされています。\n付属テキストの編集は出来ません。");
      const std::string_view sjis(bytes);
      const std::string utf8 = platform::fromCp932(sjis);
      // A round trip that does not give the bytes back: the file is not
      // Shift-JIS (or holds bytes no character stands for).
      const auto back = platform::toCp932(utf8);
      QString text = QString::fromStdString(utf8);
      // Only the shown text is changed; the round trip check compares the raw bytes, so line ends
      // cannot make it fail.
      text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      setPlainText(text);
      // The text is already in the pane by now, so it can be read and copied but not saved.
      if (!back || *back != sjis)
        loadFailed("付属テキストがShift-JISのテキストではありません。\n付属テキストの編集は出来ません。");
    }();
  }
  document()->setModified(false);
}

// False means either nothing to save or a failure already told to the user; after a failure the
// document is still modified, so a later call tries again.
bool AttachedTextPane::Save(ItemInfo& item, PageEdits& edits) {
  if (isReadOnly() || !document()->isModified()) return false;
  // Clear empties the path but keeps folder_, so the name is rebuilt from the folder last loaded.
  if (path_.empty()) path_ = folder_ + "/" + FileNameOf(item) + "." + kTextExtension;
  QString lines = toPlainText();
  lines.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  // The whole text is converted before the file is touched, so one character without a Shift-JIS
  // code stops the save with the old file intact.
  const auto sjis = platform::toCp932(lines.toStdString());
  if (!sjis) {
    platform::messageBox("付属テキストにShift-JISで保存できない文字があります。\n付属テキストは保存されていません。",
                         platform::Buttons::Ok, platform::Icon::Warning, kTextSaveCaption);
    return false;
  }
  const PageFileResult saved = edits.SaveAttachedText(item, path_, kTextExtension, *sjis);
  if (saved.status == PageFileResult::Status::NotRemoved) {
    platform::messageBox("付属テキストファイルを削除できませんでした。", platform::Buttons::Ok, platform::Icon::Warning,
                         kTextSaveCaption);
    return false;
  }
  if (!saved.done()) {
    platform::messageBox("付属テキストファイルに書き込めませんでした。\n付属テキストは保存されていません。",
                         platform::Buttons::Ok, platform::Icon::Warning, kTextSaveCaption);
    return false;
  }
  document()->setModified(false);
  return true;
}

// The read-only state is not touched; the next Load resets it.
void AttachedTextPane::Clear() {
  clear();
  path_.clear();
  document()->setModified(false);
}

void AttachedTextPane::AppendText(const std::string& text) {
  // Qt's read-only mode stops the user's typing but not insertPlainText, so the test has to be
  // made here.
  if (isReadOnly()) {
    platform::messageBox("付属テキストは書き込み禁止になっています。。\nテキストの付加はできません。",
                         platform::Buttons::Ok, platform::Icon::Warning, "テキスト");
    return;
  }
  if (text.empty()) return;
  // Moving the cursor also drops the selection, which the insertion would otherwise replace.
  moveCursor(QTextCursor::End);
  insertPlainText(QString::fromStdString(text));
  document()->setModified(true);
}

bool AttachedTextPane::IsModified() const { return document()->isModified(); }

void AttachedTextPane::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  emit activated();
}

void AttachedTextPane::mouseReleaseEvent(QMouseEvent* event) {
  QPlainTextEdit::mouseReleaseEvent(event);
  if (event->button() == Qt::RightButton) {
    QMenu* menu = BuildEditMenu();
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(viewport()->mapToGlobal(event->position().toPoint()));
  }
}

// Copying needs only a selection and so works on read-only text; commands that change the text
// also need a writable pane.
bool AttachedTextPane::EditCommandEnabled(int commandId) const {
  switch (commandId) {
    case vcmd::kEditUndo: return document()->isUndoAvailable() && !isReadOnly();
    case vcmd::kEditCopy: return textCursor().hasSelection();
    case vcmd::kEditCut:
    case vcmd::kEditDelete: return textCursor().hasSelection() && !isReadOnly();
    case vcmd::kEditPaste: return !isReadOnly() && !QApplication::clipboard()->text().isEmpty();
    case vcmd::kEditSelectAll: return !document()->isEmpty();
    default: return false;
  }
}

void AttachedTextPane::EditCommand(int commandId) {
  switch (commandId) {
    case vcmd::kEditUndo: undo(); break;
    case vcmd::kEditCut: cut(); break;
    case vcmd::kEditCopy: copy(); break;
    case vcmd::kEditPaste: paste(); break;
    case vcmd::kEditDelete:
      // Removing through the cursor bypasses read-only mode, whereas Qt's own cut and paste
      // respect it.
      if (!isReadOnly()) textCursor().removeSelectedText();
      break;
    case vcmd::kEditSelectAll: selectAll(); break;
    default: break;
  }
}

// The enabled states are fixed when the menu is built, so it should be built anew each time it is
// shown.
QMenu* AttachedTextPane::BuildEditMenu() {
  auto* menu = new QMenu(QStringLiteral("編集(&E)"), this);
  const std::pair<int, const char*> entries[] = {{vcmd::kEditUndo, "元に戻す(&U)"},   {vcmd::kEditCut, "切り取り(&T)"},
                                                 {vcmd::kEditCopy, "コピー(&C)"},     {vcmd::kEditPaste, "貼り付け(&P)"},
                                                 {vcmd::kEditDelete, "削除(&D)"},     {vcmd::kEditSelectAll, "すべてを選択(&A)"}};
  for (const auto& [id, text] : entries) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    // The name carries the command id in hexadecimal: id 255 would give "cmdff".
    action->setObjectName(QStringLiteral("cmd%1").arg(id, 0, 16));
    action->setEnabled(EditCommandEnabled(id));
    // The id is copied into the lambda because the action fires after this method and its table
    // are gone.
    connect(action, &QAction::triggered, this, [this, id = id] { EditCommand(id); });
  }
  return menu;
}
