/*
 * Carries documents between folders through the clipboard: copying encodes each selected entry's
 * folder, kind, title and extension into one block under the program's own MIME type, and pasting
 * decodes that block and hands the entries to the document's edits. Only this description travels,
 * no file contents, so the source must still be there when pasting.
 */
#include "browser/entry_paste.h"

#include "browser/board_operations.h"
#include "catalogue/catalogue_records.h"
#include "document/entry_holder.h"
#include "document/fd3_doc.h"
#include "document/kankyo_settings.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>

// The folder's database has to open before any record is read; if it does not, the clipboard keeps
// what it held. Entries without readable records are skipped.
void EntryClipboardCommands::Copy(const std::vector<int>& indices) {
  const std::string folder = document_.EntryList().GetFolderPath();
  if (!document_.OpenFolderDatabase(folder)) {
    platform::messageBox("パスが不正です。(VMEC:01)");
    return;
  }
  std::vector<ClipboardEntry> entries;
  for (int index : indices) {
    const DisplayEntry* entry = document_.EntryList().GetAt(index);
    if (!entry) continue;
    StackInfo stack;
    ItemInfo item;
    if (!document_.GetEntryRecords(*entry, stack, item)) continue;
    ClipboardEntry e;
    e.folder = platform::withTrailingSlash(folder);
    // Any kind other than 0 is written as 1, a stack, which has a title but no extension.
    e.kind = entry->kind != 0 ? 1 : 0;
    e.title = e.kind ? stack.Title : item.Title;
    e.ext = e.kind ? std::string() : item.Ext;
    entries.push_back(std::move(e));
  }
  // The count is that of the selection, not of the entries read: with three selected and one
  // unreadable, two entries go in with a count of 3.
  const std::string block = EncodeEntryBlock(entries, indices.size());
  auto data = std::make_unique<QMimeData>();
  data->setData(QString::fromLatin1(kEntryClipboardMime), QByteArray(block.data(), static_cast<qsizetype>(block.size())));
  QGuiApplication::clipboard()->setMimeData(data.release());  // the clipboard owns it
}

bool EntryClipboardCommands::ClipboardHoldsEntries() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasFormat(QString::fromLatin1(kEntryClipboardMime));
}

void EntryClipboardCommands::Paste() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data || !data->hasFormat(QString::fromLatin1(kEntryClipboardMime))) return;
  const QByteArray bytes = data->data(QString::fromLatin1(kEntryClipboardMime));  // a copy of our own
  // The view points into bytes, which therefore has to live until PasteBlock returns.
  PasteBlock(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void EntryClipboardCommands::PasteBlock(std::string_view block) {
  std::vector<ClipboardEntry> decoded;
  // A block that cannot be decoded ends the paste without a message.
  if (!DecodeEntryBlock(block, decoded)) return;
  std::vector<PastedEntry> entries;
  for (const ClipboardEntry& entry : decoded) entries.push_back({entry.folder, entry.kind, entry.title, entry.ext});
  EntryPaste paste;
  paste.folderLimit = folderLimit ? folderLimit() : kDefaultFolderMax;
  paste.ask = [](const std::string& text, const std::string& caption) {
    return platform::messageBox(text, platform::Buttons::YesNo, platform::Icon::Question, caption) ==
           platform::Answer::Yes;
  };
  paste.duplicate = duplicate;
  // The panes follow the folder's load; what was refused is told as it is
  // met.
  DocumentEdits& edits = document_.Edits();
  // Set for this paste only and cleared right after it, so that later edits do not tell their
  // failures through it.
  edits.SetFailureDisplay(&BoardOperations::ShowFailures);
  const EditResult result = edits.PasteEntries(entries, paste);
  edits.SetFailureDisplay({});
  BoardOperations::ShowFailures(result.failuresLeft());
}
