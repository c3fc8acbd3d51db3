#include "document/document_file_copy.h"

#include "catalogue/file_utilities.h"
#include "platform/file_ops.h"

#include <QFileInfo>
#include <QString>

#include <cerrno>

namespace documentcopy {

namespace {

bool isSourceFile(const std::string& path) { return QFileInfo(QString::fromStdString(path)).isFile(); }

}  // namespace

int CopyFileNoReplace(const std::string& from, const std::string& to, std::string& partial) {
  partial.clear();
  if (!isSourceFile(from)) return ENOENT;
  // The whole copy is made under a hidden name of its own and only then
  // given the target name, which fails rather than replace a file that
  // appeared since. The hidden name stays linked to the copy until its rows
  // are committed: a copy left without rows by a killed process is known as
  // ours when the folder is next opened, and removed there.
  int error = platform::makePartialCopy(from, to, partial);
  if (error == 0) error = platform::placePartialCopy(partial, to);
  if (error != 0) {
    platform::releasePartialCopy(partial);
    partial.clear();
  }
  return error;
}

void ReleasePartialCopies(std::vector<std::string>& partials) {
  for (const std::string& partial : partials) platform::releasePartialCopy(partial);
  partials.clear();
}

void DropCopies(std::vector<std::string>& copied, std::vector<std::string>& partials) {
  for (const std::string& path : copied) DeleteFileForce(path);
  copied.clear();
  ReleasePartialCopies(partials);
}

int PendingCopies::Copy(const std::string& from, const std::string& to) {
  std::string partial;
  const int error = CopyFileNoReplace(from, to, partial);
  if (error != 0) return error;
  copied_.push_back(to);
  partials_.push_back(partial);
  return 0;
}

void PendingCopies::Keep() {
  copied_.clear();
  ReleasePartialCopies(partials_);
}

}  // namespace documentcopy
