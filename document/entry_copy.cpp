/*
 * Carries one entry, a single item or a stack, from one folder to another, both its files and its
 * catalogue rows. CheckEntryCopy finds out beforehand what stands in the way and changes nothing;
 * TransferEntry does the work without calling it, and has CopyEntryDocuments copy the files. Files
 * come first, then the target's rows, and for a move the source's rows and files go last, so that
 * a failure can be answered by taking back what was added. While a move is under way, a record
 * lies in the source folder and a mark in the target folder. Both catalogues must be open
 * throughout.
 */
#include "document/entry_copy.h"

#include "catalogue/catalogue_records.h"
#include "catalogue/file_utilities.h"
#include "catalogue/folder_database.h"
#include "catalogue/removal_record.h"
#include "document/document_file_copy.h"
#include "document/document_selection.h"
#include "platform/sjis_codec.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cerrno>

namespace entrycopy {

namespace {

std::string join(const std::string& folder, const std::string& name) { return folder + "/" + name; }

bool isFile(const std::string& path) { return QFileInfo(QString::fromStdString(path)).isFile(); }

// Goes on past a file that cannot be deleted and reports nothing.
void removeAll(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) DeleteFileForce(path);
}

}  // namespace

// The document's file comes first and the attached text second, as the second name is built from
// the first: scan.pdf, then scan.pdf.txt.
std::vector<std::string> FileNamesOf(const ItemInfo& item) {
  std::vector<std::string> names{FileNameOf(item)};
  if (!item.TextExt.empty()) names.push_back(names.front() + "." + item.TextExt);
  return names;
}

// The exact name is tried first, which saves listing the folder. Otherwise "Plan.DOC" is found for
// "plan.doc", with case ignored for ASCII letters alone. Folders count as well as files, and
// QDir::System brings in broken links, which exists() reports as absent.
bool FileExistsCaseBlind(const std::string& folder, const std::string& name) {
  if (QFileInfo::exists(QString::fromStdString(join(folder, name)))) return true;
  const QStringList entries =
      QDir(QString::fromStdString(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& entry : entries)
    if (platform::asciiEqualsIgnoreCase(entry.toStdString(), name)) return true;
  return false;
}

// Returns the first obstacle met. conflictName is also written on the way through pages that pass,
// so it has a meaning only when the result is a conflict.
int CheckEntryCopy(FolderDatabase& source, int kind, int number, FolderDatabase& target, std::string& conflictName,
                   const std::string& sourceFolder, const std::string& targetFolder) {
  std::vector<ItemInfo> pages;
  if (kind != 0) {
    StackInfo stack;
    const int code = source.GetStackInfo(number, stack);
    ShowDbError(code, source, false);
    if (code != 0) return kUnreadable;
    int found = 0, stackNo = 0;
    ShowDbError(target.FindStack(stack.Title, found, stackNo), target, false);
    if (found) {
      conflictName = stack.Title;
      return kStackExists;
    }
  }
  if (!ReadEntryPages(source, kind, number, pages)) return kUnreadable;
  for (const ItemInfo& page : pages) {
    int found = 0, itemNo = 0;
    ShowDbError(target.FindItem(page.Title, page.Ext, found, itemNo), target, false);
    conflictName = FileNameOf(page);
    if (found) return kItemExists;
    // Lengths are in bytes: a folder of 20, a title of 10 and an extension of 3 come to 39 with
    // the 6 added, which must stay below kMaxPath.
    if (targetFolder.size() + page.Title.size() + page.Ext.size() + 6 >= static_cast<std::size_t>(kMaxPath))
      return kPathTooLong;
  }
  // A second pass, so that a clash of rows on any page is reported before a file problem on an
  // earlier one.
  for (const ItemInfo& page : pages) {
    for (const std::string& name : FileNamesOf(page)) {
      conflictName = name;
      if (!isFile(join(sourceFolder, name))) return kFileMissing;
      if (FileExistsCaseBlind(targetFolder, name)) return kFileExists;
    }
  }
  return kCanCopy;
}

// All files or none: 0 when each was copied, otherwise an errno-style code with failedName set,
// except when the pages could not be read, which gives EIO and no name.
int CopyEntryDocuments(FolderDatabase& source, int kind, int number, const std::string& sourceFolder,
                       const std::string& targetFolder, std::vector<std::string>& copied, std::string& failedName,
                       std::vector<std::string>& partials) {
  copied.clear();
  partials.clear();
  std::vector<ItemInfo> pages;
  if (!ReadEntryPages(source, kind, number, pages)) return EIO;
  for (const ItemInfo& page : pages) {
    for (const std::string& name : FileNamesOf(page)) {
      const std::string to = join(targetFolder, name);
      std::string partial;
      const int error = CopyFileNoReplace(join(sourceFolder, name), to, partial);
      if (error != 0) {
        failedName = name;
        // Takes back the files of earlier pages, so a stack that fails at its third page leaves
        // none of the first two.
        documentcopy::DropCopies(copied, partials);
        return error;
      }
      copied.push_back(to);
      // Entry n of partials belongs to entry n of copied. The caller must either drop both lists
      // or release the partials once the rows are written.
      partials.push_back(partial);
    }
  }
  return 0;
}

TransferResult TransferEntry(FolderDatabase& source, int kind, int number, FolderDatabase& target,
                             const std::string& sourceFolder, const std::string& targetFolder, bool copy) {
  TransferResult result;
  // Hands the code back, so a call can be wrapped and its result still tested. Success adds
  // nothing to the list.
  const auto noted = [&](FolderDatabase& failed, int code) {
    if (code != 0) result.catalogueFailures.push_back({code, DbFailureForUser(code, failed)});
    return code;
  };
  std::vector<ItemInfo> pages;
  if (!ReadEntryPages(source, kind, number, pages)) {
    result.outcome = Outcome::RowsFailed;
    result.error = -1;
    return result;
  }
  std::vector<std::string> copied;
  std::vector<std::string> partials;
  result.error =
      CopyEntryDocuments(source, kind, number, sourceFolder, targetFolder, copied, result.failedName, partials);
  if (result.error != 0) {
    result.outcome = Outcome::FilesFailed;
    return result;
  }
  // A move is recorded in the source before the target's rows are
  // committed: a process killed after that commit (the document in both
  // folders) or after the source's (its files there without rows) has the
  // move finished by the next open of either folder, and one killed before
  // it has the source kept whole.
  if (!copy) {
    removalrecord::Removal pending;
    pending.kind = removalrecord::Removal::Kind::MoveOut;
    pending.targetFolder = targetFolder;
    pending.entryKind = kind;
    pending.entryNo = number;
    for (const ItemInfo& page : pages) pending.documents.emplace_back(FileNameOf(page), page.TextExt);
    // The record is written before the mark. If either fails, the record and the copies are
    // removed, and the source has not been touched.
    if (!removalrecord::Write(sourceFolder, pending) || !removalrecord::WriteArrivalMark(targetFolder, sourceFolder)) {
      removalrecord::Remove(sourceFolder);
      documentcopy::DropCopies(copied, partials);
      result.outcome = Outcome::FilesFailed;
      result.error = EIO;
      // Names the record's path and not a document, since the record is what could not be written.
      result.failedName = removalrecord::RecordPath(sourceFolder);
      return result;
    }
  }
  // The rows follow the files: a committed row always names a file that is there.
  // The copy's failure is recorded by the catalogue it is asked of.
  int code = noted(source, source.DupTo(kind, number, target, result.target));
  if (code != 0) {
    documentcopy::DropCopies(copied, partials);
    if (!copy) {
      removalrecord::Remove(sourceFolder);
      removalrecord::RemoveArrivalMark(targetFolder);
    }
    result.outcome = Outcome::RowsFailed;
    result.error = code;
    return result;
  }
  // Recorded: the copies are the folder's documents now.
  documentcopy::ReleasePartialCopies(partials);
  if (result.target.Kind == EntryRef::kStack) {
    StackInfo stack;
    stack.StackNo = result.target.No;
    // Writes the position of a fresh record to the new row. A failure is noted but does not undo
    // the transfer, as the document has already arrived.
    noted(target, target.SetStackInfo(stack, fieldmask::kStackPosition));
  } else {
    ItemInfo item;
    item.ItemNo = result.target.No;
    noted(target, target.SetItemInfo(item, fieldmask::kItemPosition));
  }
  // A copy is finished here; what follows takes the entry out of the source and belongs to a move.
  if (copy) return result;

  DissolvedStack dissolved;
  code = noted(source, kind != 0 ? source.UnregisterStack(number) : source.UnregisterItem(number, dissolved));
  if (code != 0) {
    // The source stays whole: the target's copy is taken back.
    const int undo = result.target.Kind == EntryRef::kStack ? target.UnregisterStack(result.target.No)
                                                            : target.UnregisterItem(result.target.No, dissolved);
    noted(target, undo);
    // The copied files go only when the target's rows are gone; otherwise those rows would name
    // files that no longer exist.
    if (undo == 0) removeAll(copied);
    removalrecord::Remove(sourceFolder);
    removalrecord::RemoveArrivalMark(targetFolder);
    result.outcome = Outcome::SourceKept;
    result.error = code;
    return result;
  }
  for (const ItemInfo& page : pages)
    for (const std::string& name : FileNamesOf(page)) {
      // The source's rows are already gone, so a file that will not be deleted does not fail the
      // move; its name is handed to the caller.
      if (DeleteFileForce(join(sourceFolder, name)) != 0) result.sourceFilesLeft.push_back(name);
    }
  // Removed last: until the source's files have been dealt with, the record is what lets an
  // interrupted move be finished.
  removalrecord::Remove(sourceFolder);
  removalrecord::RemoveArrivalMark(targetFolder);
  return result;
}

}  // namespace entrycopy
