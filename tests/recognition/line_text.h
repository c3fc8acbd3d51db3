#pragma once
// The text a line reading shows: each symbol's best code, as UTF-8.

#include <string>
#include <vector>

#include "recognition/character_codes.h"
#include "recognition/recognition_engine.h"

namespace recogtest {

inline std::string textOf(const std::vector<recognition::RecognizedChar>& line) {
  std::string out;
  for (const recognition::RecognizedChar& r : line) out += recognition::utf8OfCode(r.result.best());
  return out;
}

}  // namespace recogtest
