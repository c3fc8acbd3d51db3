#pragma once
// Copies of document files that never replace a file, and whose leftovers
// after a crash are known as this program's.
//
//   CopyFileNoReplace     one file, made under a hidden partial name and then
//                         given its own name
//   ReleasePartialCopies  the copies recorded: their partial names dropped
//   DropCopies            the copies not recorded: removed, then their
//                         partial names
//   PendingCopies         the copies one record is made for: kept once the
//                         record is committed, else removed
//
// A copy stays linked to its partial name until the catalogue row that
// names it is committed. Should the process die in between, the folder's
// next opening finds the partial name still linked to the copy and removes
// both (FolderDatabase::OpenFolder); a recorded copy is never touched there.
// Failures come back as errno values (0 = done). Every change to a file
// passes the platform's file seam, where the crash tests stop the process.

#include <string>
#include <vector>

namespace documentcopy {

// Copies one file without ever replacing the target: 0 or an errno (EEXIST
// when the target exists). partial: the hidden name still linked to the
// copy (empty where the file system has no hard links).
int CopyFileNoReplace(const std::string& from, const std::string& to, std::string& partial);

// The partial names of copies whose rows are committed: the copies are the
// folder's documents now. partials is emptied.
void ReleasePartialCopies(std::vector<std::string>& partials);

// Copies whose rows were never written: the copies go before their partial
// names, so that a kill in between leaves only partial names, never a copy
// that is no longer known as ours. Both lists are emptied.
void DropCopies(std::vector<std::string>& copied, std::vector<std::string>& partials);

// The files copied for one catalogue record, each still linked to its
// partial name. Unless Keep is called once the record is committed, they
// are removed again (at the latest when the scope ends), so that neither a
// row without its file nor a stray copy remains.
class PendingCopies {
 public:
  PendingCopies() = default;
  PendingCopies(const PendingCopies&) = delete;
  PendingCopies& operator=(const PendingCopies&) = delete;
  ~PendingCopies() { Drop(); }

  // CopyFileNoReplace's result; a failed copy leaves nothing of itself.
  int Copy(const std::string& from, const std::string& to);
  // The record is committed: the copies stay, their partial names go.
  void Keep();
  // The copies and their partial names go.
  void Drop() { DropCopies(copied_, partials_); }

 private:
  std::vector<std::string> copied_;
  std::vector<std::string> partials_;
};

}  // namespace documentcopy
