// EntryCommands::Duplicate: copies of documents in their own folders. The
// copy itself (room, free copy titles, rows and files, a stack's pages
// stacked again) is the document duplicate's; this file reads the entries'
// records, turns its result into the command's
// and gives the copies entries.

#include "browser/entry_commands.h"
#include "browser/entry_source.h"
#include "catalogue/catalogue_records.h"
#include "document/document_duplicate.h"
#include "document/entry_holder.h"
#include "platform/paths.h"
#include "platform/user_interaction.h"

#include <algorithm>
#include <memory>

namespace {

constexpr const char* kDuplicateFailed = "複製に失敗しました。";
constexpr const char* kDuplicateNameTooLong = "複製するにはファイル名が長すぎます。";
constexpr const char* kDuplicateStackTitleTooLong = "複製するにはスタックタイトル名が長すぎます。";
// The code at the end tells the copy paths apart: DDI comes from duplicateItem, DDS from
// duplicateStack.
constexpr const char* kItemFolderNotOpen = "パスが不正です。(DDI:01)";
constexpr const char* kStackFolderNotOpen = "パスが不正です。(DDS:01)";

// The command's answer to a copy's result; a full disk was told when it
// happened, the catalogue's failures come with the answer.
CommandResult answerOf(duplicate::Result result, int folderMax) {
  // Every answer but Done and Cancelled is a failure, and the two without a text rely on the
  // failures that resultOf adds.
  switch (result) {
    case duplicate::Result::Done: return CommandResult::Done({});
    case duplicate::Result::Cancelled: return CommandResult::Cancelled();
    case duplicate::Result::NameTooLong: return CommandResult::Failed(kDuplicateNameTooLong);
    case duplicate::Result::StackTitleTooLong: return CommandResult::Failed(kDuplicateStackTitleTooLong);
    case duplicate::Result::NoFreeTitle:
    case duplicate::Result::FileCopyFailed: return CommandResult::Failed(kDuplicateFailed);
    case duplicate::Result::FolderFull:
      return CommandResult::Failed("データの登録は、各フォルダ " + std::to_string(folderMax) + " 件までです");
    case duplicate::Result::CatalogueFailed:
    case duplicate::Result::NoDiskRoom: return CommandResult::Failed();
  }
  // Reached only by a value none of the cases names; it counts as a failure, so that an unknown
  // outcome is not taken for a finished copy.
  return CommandResult::Failed();
}

// The failures go along whatever the result is, so even a copy that is Done can carry some to
// show.
CommandResult resultOf(duplicate::Result result, int folderMax, std::vector<EditFailure> failures) {
  CommandResult answer = answerOf(result, folderMax);
  answer.failures = std::move(failures);
  return answer;
}

// The callers pass kind 0 for a single item and 1 for a stack, and number is then the ItemNo or
// the StackNo. A side smaller than kMinCell is raised to it, so a width of 0 still gives a visible
// cell.
std::unique_ptr<DisplayEntry> entryOf(int kind, int number, const std::string& title, int width, int height,
                                      int officialDate, int modified, int accessed) {
  auto e = std::make_unique<DisplayEntry>();
  e->kind = kind;
  e->number = number;
  e->cellWidth = std::max(width, DisplayEntry::kMinCell);
  e->cellHeight = std::max(height, DisplayEntry::kMinCell);
  e->title = title;
  e->officialDate = officialDate;
  e->lastModifiedDate = modified;
  e->lastAccessedDate = accessed;
  return e;
}

}  // namespace

// Copies the entries one after another and stops at the first that is not done; what was copied
// before stays. With three indices of which the second fails, changed still holds the first copy's
// entry, the status and message are the second's, and the third is not tried. A stack goes through
// duplicateItem when only its current page is wanted.
CommandResult EntryCommands::Duplicate(const std::vector<int>& indices, const DuplicateRequest& request,
                                       JobDelegate* progress) {
  CommandResult all = CommandResult::Done({});
  // New entries go behind the list, so the indices still to come stay put.
  for (int index : indices) {
    const DisplayEntry* e = source_.Entry(index);
    // A missing entry ends the run without changing the status, so the answer stays Done with the
    // copies made so far.
    if (!e) break;
    const CommandResult one = e->isStack() && !request.currentPageOnly ? duplicateStack(index, request, progress)
                                                                        : duplicateItem(index, request, progress);
    // Gathered before the status is checked, because duplicateStack can add entries and still
    // answer with a failure.
    all.changed.insert(all.changed.end(), one.changed.begin(), one.changed.end());
    all.failures.insert(all.failures.end(), one.failures.begin(), one.failures.end());
    if (!one.done()) {
      all.status = one.status;
      all.message = one.message;
      break;
    }
  }
  return all;
}

// Copies one page record, that of a single item or the one ReadRecords gives for a stack, and adds
// an entry for it only when the copy is done.
CommandResult EntryCommands::duplicateItem(int index, const DuplicateRequest& request, JobDelegate* progress) {
  const DisplayEntry* e = source_.Entry(index);
  std::optional<PageEdits> folder = source_.FolderEdits(index);
  if (!folder) return CommandResult::Failed(kItemFolderNotOpen);
  StackInfo stack;
  ItemInfo original;
  // An ItemNo of 0 means that no page record was found, so there is nothing to copy.
  if (!source_.ReadRecords(index, stack, original) || original.ItemNo == 0) return CommandResult::Failed();
  // A page of a stack lies on the board where its stack does, so the stack's position is the one
  // handed on.
  const int x = e->isStack() ? stack.StackPosX : original.SingleItemPosX;
  const int y = e->isStack() ? stack.StackPosY : original.SingleItemPosY;
  const duplicate::ItemCopy made = folder->DuplicateItem(original, x, y, request.placement, request.folderMax, progress);
  CommandResult done = resultOf(made.result, request.folderMax, made.failures);
  // Without addEntries the copy is made all the same, but changed stays empty.
  if (!done.done() || !request.addEntries) return done;
  const ItemInfo& copy = made.copy;
  // A stack's page has no picture of its own on the board yet.
  int width = e->cellWidth, height = e->cellHeight;
  if (e->isStack()) source_.MakeThumbnail(index, copy, width, height);
  const int added = source_.AddEntry(index,
                                     entryOf(0, copy.ItemNo, FileNameOf(copy), width, height, copy.OfficialDate,
                                             copy.LastModifiedDate, copy.LastAccessedDate),
                                     nullptr, &copy);
  // A negative index means that no entry was added; the copy itself still counts as done.
  if (added >= 0) done.changed.push_back(added);
  return done;
}

// Unlike duplicateItem, this does not stop at a failed result: whatever made holds gets its
// entries, and end keeps the status of the copy. If three pages come back and stacked is false,
// three single entries are added; if it is true, one stack entry is.
CommandResult EntryCommands::duplicateStack(int index, const DuplicateRequest& request, JobDelegate* progress) {
  const DisplayEntry* origin = source_.Entry(index);
  std::optional<PageEdits> folder = source_.FolderEdits(index);
  if (!folder) return CommandResult::Failed(kStackFolderNotOpen);
  duplicate::StackCopy made = folder->DuplicateStack(origin->number, request.placement, request.folderMax, progress);
  // Only the failures are moved out of made; its stack and pages are still read below.
  CommandResult end = resultOf(made.result, request.folderMax, std::move(made.failures));
  if (!request.addEntries) return end;
  if (progress) progress->SetProgressTexts("", "表示更新処理中");
  if (made.stacked) {
    const StackInfo& record = made.stack;
    // The stack's copy takes over the original's cell size, and its record goes in the first of
    // the two record arguments; single items use the second.
    const int added = source_.AddEntry(
        index,
        entryOf(1, record.StackNo, record.Title, origin->cellWidth, origin->cellHeight, record.OfficialDate,
                record.LastModifiedDate, record.LastAccessedDate),
        &record, nullptr);
    if (added >= 0) end.changed.push_back(added);
    return end;
  }
  // Copied pages left as single items get entries of their own.
  for (const ItemInfo& copy : made.pages) {
    // Set anew for each page, so that one page's size does not carry over to the next. origin is
    // read here after earlier AddEntry calls, so its entry has to stay in place while others are
    // added.
    int width = origin->cellWidth, height = origin->cellHeight;
    source_.MakeThumbnail(index, copy, width, height);
    const int added = source_.AddEntry(index,
                                       entryOf(0, copy.ItemNo, FileNameOf(copy), width, height, copy.OfficialDate,
                                               copy.LastModifiedDate, copy.LastAccessedDate),
                                       nullptr, &copy);
    if (added >= 0) end.changed.push_back(added);
  }
  return end;
}

// Tells each failure under its own caption and icon first, then the message under the caller's
// caption. A result with neither, such as a plain cancel, shows nothing.
void EntryCommands::ShowResult(const CommandResult& result, const std::string& caption) {
  for (const EditFailure& failure : result.failures)
    platform::messageBox(failure.message, platform::Buttons::Ok, failure.icon, failure.caption);
  if (!result.message.empty())
    platform::messageBox(result.message, platform::Buttons::Ok, platform::Icon::Warning, caption);
}

// Asks for failuresLeft(), not for all failures of the result, and needs no caption because each
// failure brings its own.
void EntryCommands::ShowFailures(const EditResult& result) {
  for (const EditFailure& failure : result.failuresLeft())
    platform::messageBox(failure.message, platform::Buttons::Ok, failure.icon, failure.caption);
}
