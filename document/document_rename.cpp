#include "document/document_rename.h"

#include "catalogue/rename_record.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/sjis_codec.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace {

bool isReadOnly(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

}  // namespace

bool FileNameTakenCaseBlind(const std::string& folder, const std::string& name, const std::string& own) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return platform::nameTaken(platform::joinPath(folder, name)) && name != own;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string found = entry->d_name;
    if (found != own && platform::asciiEqualsIgnoreCase(found, name)) return true;
  }
  return false;
}

DocumentRename RenameDocumentFiles(const std::string& folder, const std::string& oldName,
                                   const std::string& newName, const std::string& textExt,
                                   const std::function<bool()>& recordRow) {
  const std::string oldPath = platform::joinPath(folder, oldName);
  const bool hasFile = platform::nameTaken(oldPath);
  if (hasFile && isReadOnly(oldPath)) return DocumentRename::ReadOnly;
  const std::string newPath = platform::joinPath(folder, newName);
  const std::string oldTextName = oldName + "." + textExt;
  const std::string newTextName = newName + "." + textExt;
  const std::string oldTextPath = platform::joinPath(folder, oldTextName);
  const std::string newTextPath = platform::joinPath(folder, newTextName);
  // The text follows the title even where the document's file has gone
  // outside the program: it may be all that is left of the document.
  const bool hasText = !textExt.empty() && platform::nameTaken(oldTextPath);

  // The row will name newName: a file of someone else's under that name
  // would become the document's (and go with it when it is deleted).
  if (FileNameTakenCaseBlind(folder, newName, oldName)) return DocumentRename::NameTaken;
  if (hasText && FileNameTakenCaseBlind(folder, newTextName, oldTextName)) return DocumentRename::TextNameTaken;
  const bool renames = hasFile || hasText;
  if (renames && recordRow && !renamerecord::Write(folder, oldName, newName, hasText ? textExt : std::string()))
    return DocumentRename::Failed;
  if (hasFile && platform::renameNoReplace(oldPath, newPath) != 0) {
    renamerecord::Remove(folder);
    return DocumentRename::Failed;
  }
  if (hasText && platform::renameNoReplace(oldTextPath, newTextPath) != 0) {
    if (hasFile) platform::renameNoReplace(newPath, oldPath);
    if (renames) renamerecord::Remove(folder);
    return DocumentRename::TextFailed;
  }
  if (!recordRow) return DocumentRename::Done;
  if (!recordRow()) {
    // The catalogue still names the old file: give it back its name.
    if (hasText) platform::renameNoReplace(newTextPath, oldTextPath);
    if (hasFile) platform::renameNoReplace(newPath, oldPath);
    if (renames) renamerecord::Remove(folder);
    return DocumentRename::RowFailed;
  }
  if (renames) renamerecord::Remove(folder);
  return DocumentRename::Done;
}
