#pragma once
// The fields of the small records a folder keeps of its work under way
// (rename_record.h, removal_record.h): names, each ended by a NUL, which no
// file name holds.

#include <string>
#include <vector>

namespace recordfields {

inline std::vector<std::string> SplitAtNul(const std::string& bytes) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
    fields.push_back(bytes.substr(start, end - start));
  return fields;
}

// A name of a file right in the folder, nothing that leads elsewhere.
inline bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace recordfields
