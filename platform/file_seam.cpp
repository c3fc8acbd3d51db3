/*
 * Keeps one process-wide decider with its counters; each operation asked about is numbered, then
 * passed to the decider, whose answer goes back unchanged.
 */
#include "platform/file_seam.h"

#include <array>
#include <utility>

namespace platform {

namespace {

struct FaultState {
  FileFaults decider;
  int count = 0;
  // Lookup has value 9, giving ten slots; a kind added after it would index past the end.
  std::array<int, static_cast<std::size_t>(FileOp::Lookup) + 1> countOfKind{};
};

FaultState& faultState() {
  static FaultState state;
  return state;
}

}  // namespace

int fileOpFault(FileOp op, const std::string& path, const std::string& to, bool noReplace) {
  FaultState& state = faultState();
  // Without a decider nothing is counted.
  if (!state.decider) return 0;
  const int ofKind = ++state.countOfKind[static_cast<std::size_t>(op)];
  return state.decider(FileOpCall{op, path, to, noReplace, ++state.count, ofKind});
}

FileFaults setFileFaults(FileFaults faults) {
  FaultState& state = faultState();
  FileFaults previous = std::exchange(state.decider, std::move(faults));
  state.count = 0;
  state.countOfKind.fill(0);
  return previous;
}

ScopedFileFaults::ScopedFileFaults(FileFaults faults) : previous_(setFileFaults(std::move(faults))) {}

// Restoring also zeroes the counters, so an outer decider counts from 1 again.
ScopedFileFaults::~ScopedFileFaults() { setFileFaults(std::move(previous_)); }

FileFaults failNthFileOp(int n, int error) {
  return [n, error](const FileOpCall& call) { return call.number == n ? error : 0; };
}

FileFaults failFileOpsOf(FileOp op, int error, int nth) {
  return [op, error, nth](const FileOpCall& call) {
    // With nth 2 and Write, the second write fails even as fifth operation overall.
    return call.op == op && (nth == 0 || call.numberOfKind == nth) ? error : 0;
  };
}

}  // namespace platform
