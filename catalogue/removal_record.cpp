/*
 * Keeps a record in a folder while documents are being deleted or moved out of it, so that an
 * interrupted removal can be settled later. The record is a run of NUL-ended fields naming the
 * kind of removal, the target, the entry and each document with its text extension. The repair
 * reads it back, compares it with the rows that still exist or with what reached the target, then
 * finishes the removal or leaves the documents in place. A separate mark in the target folder of a
 * move holds the path of the source.
 */
#include "catalogue/removal_record.h"

#include "catalogue/file_utilities.h"
#include "catalogue/record_fields.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

#include <cstdint>
#include <span>

namespace removalrecord {

namespace {

constexpr const char* kRecordName = ".removal.pending";
constexpr const char* kArrivalMarkName = ".arrival.pending";
// Names of a stack's pages, each ended by a NUL (which no file name holds).
constexpr std::size_t kRecordMaxBytes = 4 << 20;

// These letters are what parse accepts; it refuses the '?' fallback along with any other letter.
constexpr char kindLetter(Removal::Kind kind) {
  switch (kind) {
    case Removal::Kind::DeleteForGood: return 'D';
    case Removal::Kind::DeleteToTrash: return 'T';
    case Removal::Kind::MoveOut: return 'M';
  }
  return '?';
}

// Nine digits at most keep the result within a 32-bit int, since 999999999 is below 2147483647. A
// sign or an empty field is refused.
bool toNumber(const std::string& text, int& number) {
  if (text.empty() || text.size() > 9) return false;
  number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  return true;
}

// The record as it was written; false for anything else.
bool parse(const std::string& bytes, Removal& removal) {
  const std::vector<std::string> fields = recordfields::SplitAtNul(bytes);
  // Four leading fields are followed by pairs, so one document makes six fields and two make
  // eight; an odd remainder means a cut or foreign record.
  if (fields.size() < 4 || fields[0].size() != 1 || (fields.size() - 4) % 2 != 0) return false;
  switch (fields[0][0]) {
    case 'D': removal.kind = Removal::Kind::DeleteForGood; break;
    case 'T': removal.kind = Removal::Kind::DeleteToTrash; break;
    case 'M': removal.kind = Removal::Kind::MoveOut; break;
    default: return false;
  }
  removal.targetFolder = fields[1];
  if (!toNumber(fields[2], removal.entryKind) || !toNumber(fields[3], removal.entryNo)) return false;
  if (removal.kind == Removal::Kind::MoveOut && removal.targetFolder.empty()) return false;
  for (std::size_t i = 4; i < fields.size(); i += 2) {
    const std::string& name = fields[i];
    const std::string& textExt = fields[i + 1];
    // Both parts end up in a path that is deleted, so a text extension holding a slash, which
    // could lead out of the folder, rejects the whole record.
    if (!recordfields::PlainName(name) || textExt.find('/') != std::string::npos) return false;
    removal.documents.emplace_back(name, textExt);
  }
  return !removal.documents.empty();
}

// The document's file and its attached text go.
void removeFiles(const std::string& folder, const std::pair<std::string, std::string>& document, bool toTrash) {
  // The text file's name is the full document name plus its extension: "a.tif" with "txt" gives
  // "a.tif.txt".
  std::vector<std::string> paths{platform::joinPath(folder, document.first)};
  if (!document.second.empty()) paths.push_back(paths.front() + "." + document.second);
  for (const std::string& path : paths) {
    // Files already gone are skipped, which lets a repair that was itself interrupted run again.
    if (!platform::nameTaken(path)) continue;
    if (toTrash)
      ShellDelete(path, false);
    else
      DeleteFileForce(path);
  }
}

}  // namespace

std::string RecordPath(const std::string& folder) { return platform::joinPath(folder, kRecordName); }

bool Write(const std::string& folder, const Removal& removal) {
  std::string bytes;
  auto field = [&](const std::string& text) {
    bytes += text;
    bytes += '\0';
  };
  field(std::string(1, kindLetter(removal.kind)));
  field(removal.targetFolder);
  field(std::to_string(removal.entryKind));
  field(std::to_string(removal.entryNo));
  // An empty text extension is still written as a field, because parse expects pairs.
  for (const auto& [name, textExt] : removal.documents) {
    field(name);
    field(textExt);
  }
  const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return platform::writeFileReplacing(RecordPath(folder), view) == platform::ReplaceStage::Done;
}

void Remove(const std::string& folder) { DeleteFileForce(RecordPath(folder)); }

bool WriteArrivalMark(const std::string& target, const std::string& source) {
  const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(source.data()), source.size());
  return platform::writeFileReplacing(platform::joinPath(target, kArrivalMarkName), view) ==
         platform::ReplaceStage::Done;
}

void RemoveArrivalMark(const std::string& target) { DeleteFileForce(platform::joinPath(target, kArrivalMarkName)); }

std::string ArrivalMarkSource(const std::string& target) {
  const std::string path = platform::joinPath(target, kArrivalMarkName);
  if (!platform::nameTaken(path)) return {};
  std::string source;
  // The mark must hold an absolute path of limited length; one that cannot be read or fails this
  // is deleted and reported as no source.
  if (platform::readFileCapped(path, 4096, &source) != 0 || source.empty() || source.front() != '/') {
    DeleteFileForce(path);
    return {};
  }
  return source;
}

// The record is kept only while a move's target cannot be judged; every other outcome removes it.
// The call rowNamed must be supplied, whereas the other two are tested before use.
Repair RepairInterrupted(const std::string& folder, const RepairCalls& calls) {
  const std::string path = RecordPath(folder);
  if (!platform::nameTaken(path)) return Repair::None;
  std::string bytes;
  Removal removal;
  if (platform::readFileCapped(path, kRecordMaxBytes, &bytes) != 0 || !parse(bytes, removal)) {
    Remove(folder);
    return Repair::LeftAlone;
  }
  Repair repair = Repair::Undone;
  if (removal.kind == Removal::Kind::MoveOut) {
    std::vector<std::string> names;
    for (const auto& document : removal.documents) names.push_back(document.first);
    bool arrived = false;
    // Undecided while the target cannot be read: the record waits.
    if (!calls.targetHolds || !calls.targetHolds(removal.targetFolder, names, arrived)) return Repair::LeftAlone;
    if (arrived) {
      // Rows go first, and a file is then deleted only if its row is really gone, so no remaining
      // row loses its file. The originals are deleted outright even though this is a move, as the
      // target already holds the documents.
      if (calls.unregister) calls.unregister(removal.entryKind, removal.entryNo, names);
      for (const auto& document : removal.documents)
        if (!calls.rowNamed(document.first)) removeFiles(folder, document, false);
      repair = Repair::Finished;
    }
  } else {
    // Each document whose row went is deleted; one whose row stayed was
    // never deleted.
    for (const auto& document : removal.documents) {
      if (calls.rowNamed(document.first)) continue;
      removeFiles(folder, document, removal.kind == Removal::Kind::DeleteToTrash);
      repair = Repair::Finished;
    }
  }
  // Comes last, so that a repair stopped halfway still finds the record next time.
  Remove(folder);
  return repair;
}

}  // namespace removalrecord
