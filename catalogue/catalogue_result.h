#pragma once
// What every catalogue operation answers, apart from the engine itself:
//
//   dbresult      the result codes of every catalogue operation
//   DbLastError   the last failure: code, message, the engine's fields

#include <cstdint>
#include <string>

// Result codes of every catalogue operation.
namespace dbresult {
inline constexpr int kOk = 0;
inline constexpr int kBadArgument = 10;      // or record not found
inline constexpr int kEnumeration = 20;      // enumeration running / not started
inline constexpr int kAlreadyOpen = 30;
inline constexpr int kNotOpen = 40;
inline constexpr int kReadOnly = 50;
inline constexpr int kInconsistent = 60;      // or a file error while compacting
inline constexpr int kOutOfMemory = 100;
inline constexpr int kEngine = 120;
inline constexpr int kCopyFailed = 140;
inline constexpr int kDuplicateItem = -20;   // silent: callers pick another title
}  // namespace dbresult

struct DbLastError {
  std::int32_t code = 0;
  std::string message;
  // The engine's fields; set with code 120 only.
  std::int32_t daoErrorCode = 0;
  std::string source;
  std::string description;
  std::string helpFile;
  std::int32_t helpContext = 0;
  // errno of a failed template copy; set with code 140 only.
  std::uint32_t systemError = 0;
};
