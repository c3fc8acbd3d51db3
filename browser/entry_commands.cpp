#include "browser/entry_commands.h"

#include "browser/entry_source.h"
#include "catalogue/catalogue_records.h"
#include "catalogue/catalogue_result.h"
#include "catalogue/file_utilities.h"
#include "document/document_edits.h"
#include "document/document_rename.h"
#include "document/entry_holder.h"
#include "document/fd3_doc.h"
#include "document/image_utilities.h"
#include "document/page_edits.h"
#include "document/rename_messages.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"

#include <QString>

#include <algorithm>
#include <cerrno>

namespace {

constexpr const char* kRenameFolderNotOpen = "パスが不正です。(LPE:01)";

std::string titleTaken(const std::string& name) {
  return "フォルダ内に同名のタイトル「 " + name + " 」が存在します。\n別のタイトルを指定してください。";
}

// White space around a typed title is never meant (an input method leaves
// full-width spaces as easily as ASCII ones).
std::string trimmed(const std::string& text) { return QString::fromStdString(text).trimmed().toStdString(); }

const char* listTitleCheck(int check, bool) { return TitleCheckMessage(check); }

}  // namespace

EntryCommandWords EntryCommandWords::List() {
  EntryCommandWords words;
  words.titleCheck = listTitleCheck;
  words.renameFolderNotOpen = kRenameFolderNotOpen;
  words.deleteFolderNotOpen = "パスが不正です。(LPDLI:01)";
  words.exportFolderNotOpen = "パスが不正です。(LPMLE:01)";
  words.launchFolderNotOpen = "パスが不正です。(LPSA:01)";
  return words;
}

EntryCommandWords EntryCommandWords::Board() {
  EntryCommandWords words;
  words.titleCheck = TileTitleCheckMessage;
  words.renameFolderNotOpen = kRenameFolderNotOpen;
  return words;
}

// What the pane shows of a rename through the document's edits; name: the
// title the user sees taken (a document's with its extension).
CommandResult EntryCommands::renameResultOf(const PageEditResult& result, bool stack, int index,
                                            const std::string& name, const std::string& textExt) const {
  using Status = PageEditResult::Status;
  if (result.files != DocumentRename::Done) {
    std::string message = DocumentRenameMessage(result.files, name, textExt);
    return DocumentRenameRefused(result.files) ? CommandResult::Refused(std::move(message))
                                               : CommandResult::Failed(std::move(message));
  }
  switch (result.status) {
    case Status::Unchanged: return CommandResult::Cancelled();
    case Status::InvalidTitle: return CommandResult::Refused(words_.titleCheck(result.titleCheck, stack));
    case Status::TitleTaken: return CommandResult::Refused(titleTaken(name));
    case Status::FilesRefused:
    case Status::RowFailed: return CommandResult::Failed(result.failure);
    case Status::Done: break;
  }
  CommandResult done = CommandResult::Done({index});
  // Renamed, but its stack's dates were refused.
  done.message = result.failure;
  return done;
}

CommandResult EntryCommands::RenameStack(int index, const std::string& typed) {
  const DisplayEntry* entry = source_.Entry(index);
  StackInfo stack;
  ItemInfo item;
  if (!entry || !entry->isStack()) return CommandResult::Cancelled();
  if (!source_.ReadRecords(index, stack, item)) return CommandResult::Failed(words_.renameFolderNotOpen);
  const std::string title = trimmed(typed);
  if (title == stack.Title) return CommandResult::Cancelled();
  return renameResultOf(source_.RenameStack(index, title), true, index, title, {});
}

CommandResult EntryCommands::RenameDocument(int index, const std::string& typed) {
  const DisplayEntry* entry = source_.Entry(index);
  StackInfo stack;
  ItemInfo item;
  if (!entry) return CommandResult::Cancelled();
  if (!source_.ReadRecords(index, stack, item)) return CommandResult::Failed(words_.renameFolderNotOpen);
  const std::string title = trimmed(typed);
  if (title == item.Title) return CommandResult::Cancelled();
  return renameResultOf(source_.RenameDocument(index, title), false, index, FileNameOf(title, item.Ext),
                        item.TextExt);
}

// ---- deleting ------------------------------------------------------------------------

namespace {

constexpr const char* kNothingSelected = "文書が選択されていません。";
constexpr const char* kFilesStayed = "次のファイルを削除できませんでした。";

}  // namespace

std::optional<std::vector<int>> EntryCommands::ConfirmDelete(const std::vector<int>& indices, bool forGood) {
  if (indices.empty()) {
    platform::messageBox(kNothingSelected, platform::Buttons::Ok, platform::Icon::Information, kDeleteCaption);
    return std::nullopt;
  }
  const ChosenEntries chosen(source_, indices);
  const char* question =
      forGood ? "文書を削除します。\nよろしいですか？" : "文書をごみ箱に移動します。\nよろしいですか？";
  if (platform::messageBox(question, platform::Buttons::OkCancel, platform::Icon::Question, kDeleteCaption) !=
      platform::Answer::Ok)
    return std::nullopt;
  return chosen.Now(source_);
}

CommandResult EntryCommands::DeleteEntries(std::vector<int> indices, bool toTrash) {
  // The panes read what is left once the last is gone.
  CFD3Doc* shown = source_.ShownDocument();
  const CFD3Doc::EditScope edit = shown ? CFD3Doc::EditScope(*shown) : CFD3Doc::EditScope();
  std::sort(indices.rbegin(), indices.rend());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  CommandResult all = CommandResult::Done({});
  std::string stayed;
  for (int index : indices) {
    int refusal = 0;
    bool folderClosed = false;
    const CommandResult one = deleteEntry(index, toTrash, refusal, folderClosed);
    all.changed.insert(all.changed.end(), one.changed.begin(), one.changed.end());
    if (one.done()) continue;
    all.status = CommandStatus::Failed;
    // The folder of the entries stays shut for the rest alike.
    if (folderClosed) {
      if (!stayed.empty()) all.message = kFilesStayed + stayed + "\n";
      all.message += one.message;
      return all;
    }
    // A read-only catalogue refuses every row alike: it has been said once.
    if (refusal == dbresult::kReadOnly) break;
    // Each failure lists its files below the one heading.
    if (!one.message.empty()) stayed += one.message.substr(one.message.find('\n'));
  }
  if (!stayed.empty()) all.message = kFilesStayed + stayed;
  return all;
}

CommandResult EntryCommands::DeleteEntry(int index, bool toTrash) {
  int refusal = 0;
  bool folderClosed = false;
  return deleteEntry(index, toTrash, refusal, folderClosed);
}

CommandResult EntryCommands::deleteEntry(int index, bool toTrash, int& refusal, bool& folderClosed) {
  const DisplayEntry* entry = source_.Entry(index);
  if (!entry) return CommandResult::Failed();
  if (!words_.deleteFolderNotOpen.empty() && !source_.OpenEntryFolder(index)) {
    folderClosed = true;
    return CommandResult::Failed(words_.deleteFolderNotOpen);
  }
  // The records first: a document that cannot be read is left whole.
  std::vector<ItemInfo> items;
  if (entry->isStack()) {
    if (!source_.ReadStackPages(index, items)) return CommandResult::Failed();
  } else {
    StackInfo stack;
    ItemInfo item;
    if (!source_.ReadRecords(index, stack, item)) return CommandResult::Failed();
    items.push_back(item);
  }
  // The rows before the files: a row never names a file that is gone. The
  // files' removal is recorded first, so that a process killed between the
  // two has it finished by the folder's next open instead of leaving files
  // that the next refresh would register as new documents.
  removalrecord::Removal pending;
  pending.kind = toTrash ? removalrecord::Removal::Kind::DeleteToTrash : removalrecord::Removal::Kind::DeleteForGood;
  for (const ItemInfo& item : items) pending.documents.emplace_back(FileNameOf(item.Title, item.Ext), item.TextExt);
  const EditResult unregistered = source_.DeleteRecords(index, pending);
  EntryCommands::ShowFailures(unregistered);
  if (!unregistered.done()) {
    refusal = unregistered.failures.empty() ? 0 : unregistered.failures.front().code;
    return CommandResult::Failed();
  }

  const std::string dir = platform::withTrailingSlash(source_.EntryFolder(index));
  std::vector<std::string> stayed;
  for (const auto& [name, textExt] : pending.documents) {
    std::vector<std::string> files{dir + name};
    if (!textExt.empty()) files.push_back(files.front() + "." + textExt);
    for (const std::string& file : files) {
      const int error = ShellDelete(file, !toTrash);
      if (error != 0 && error != ENOENT) stayed.push_back(file);
    }
  }
  // The files that stayed were told; the next open need not try them again.
  removalrecord::Remove(platform::withoutTrailingSlash(dir));
  source_.RemoveEntry(index);
  if (stayed.empty()) return CommandResult::Done({index});
  // The document is gone from the catalogue; its file stays where it was.
  CommandResult result = CommandResult::Failed(kFilesStayed);
  for (const std::string& file : stayed) result.message += "\n" + file;
  result.changed = {index};
  return result;
}
