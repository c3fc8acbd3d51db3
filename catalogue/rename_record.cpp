/*
 * Keeps a small file of three NUL-ended fields in the folder and uses it to settle a rename that
 * was cut short. Write stores the old name, the new name and the text extension; RepairInterrupted
 * reads them back, asks its caller which of the two names a row holds, and moves the files to that
 * name. Files move only when exactly one of the names has a row. A record that was found is
 * removed whatever came of it.
 */
#include "catalogue/rename_record.h"

#include "catalogue/record_fields.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

#include <unistd.h>

#include <cstdint>
#include <span>
#include <vector>

namespace renamerecord {

namespace {

constexpr const char* kRecordName = ".rename.pending";
// Three names, each ended by a NUL (which no file name holds).
constexpr std::size_t kRecordMaxBytes = 4096;

// Moves folder/from to folder/to when from is there and to is free.
void moveWhereFree(const std::string& folder, const std::string& from, const std::string& to) {
  const std::string fromPath = platform::joinPath(folder, from);
  const std::string toPath = platform::joinPath(folder, to);
  // A file that was already moved is passed over, so the repair can run over a half-done rename.
  if (platform::nameTaken(fromPath) && !platform::nameTaken(toPath)) platform::renameNoReplace(fromPath, toPath);
}

}  // namespace

std::string RecordPath(const std::string& folder) { return platform::joinPath(folder, kRecordName); }

bool Write(const std::string& folder, const std::string& oldName, const std::string& newName,
           const std::string& textExt) {
  std::string bytes = oldName;
  bytes += '\0';
  bytes += newName;
  bytes += '\0';
  bytes += textExt;
  bytes += '\0';
  const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return platform::writeFileReplacing(RecordPath(folder), view) == platform::ReplaceStage::Done;
}

void Remove(const std::string& folder) { platform::removeFile(RecordPath(folder)); }

Repair RepairInterrupted(const std::string& folder, const std::function<bool(const std::string& name)>& rowNamed) {
  const std::string path = RecordPath(folder);
  if (!platform::nameTaken(path)) return Repair::None;
  std::string bytes;
  const int read = platform::readFileCapped(path, kRecordMaxBytes, &bytes);
  // An unreadable record gives no fields and ends as LeftAlone.
  const std::vector<std::string> fields = read == 0 ? recordfields::SplitAtNul(bytes) : std::vector<std::string>{};
  Repair repair = Repair::LeftAlone;
  if (fields.size() == 3 && recordfields::PlainName(fields[0]) && recordfields::PlainName(fields[1])) {
    const std::string& oldName = fields[0];
    const std::string& newName = fields[1];
    const std::string& textExt = fields[2];
    const bool oldRow = rowNamed(oldName);
    const bool newRow = rowNamed(newName);
    // A row for both names, or for neither, does not tell where the files belong.
    if (oldRow != newRow) {
      // The row decides: what it names is where the files belong.
      const std::string& from = newRow ? oldName : newName;
      const std::string& to = newRow ? newName : oldName;
      moveWhereFree(folder, from, to);
      // With a.doc renamed to b.doc, extension txt and the row on b.doc, a.doc.txt becomes
      // b.doc.txt.
      if (!textExt.empty() && textExt.find('/') == std::string::npos)
        moveWhereFree(folder, from + "." + textExt, to + "." + textExt);
      repair = newRow ? Repair::Finished : Repair::Undone;
    }
  }
  Remove(folder);
  return repair;
}

}  // namespace renamerecord
