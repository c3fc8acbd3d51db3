#pragma once
// A trashing stopped where a kill stops it just before its item moves: the
// description written and flushed, the item where it was, and what the
// program recorded of the trashing still there. The trashing runs with its
// item's move failing; the files it had made by then, as they were, are put
// back once the failure has cleaned them up.

#include "platform/file_seam.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

template <typename Trashing>
void cutShortBeforeTheMove(const std::string& item, Trashing&& trashing) {
  std::vector<std::string> made;
  std::vector<std::pair<std::string, std::string>> lying;
  {
    platform::ScopedFileFaults stop([&](const platform::FileOpCall& call) {
      if (call.op == platform::FileOp::OpenForWrite) made.push_back(call.path);
      if (call.op != platform::FileOp::Rename || call.path != item) return 0;
      for (const std::string& path : made) {
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        lying.emplace_back(path, bytes.str());
      }
      return EIO;
    });
    trashing();
  }
  for (const auto& [path, bytes] : lying) std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace testsupport
