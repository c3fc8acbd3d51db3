/*
 * Follows the directory chain of a little-endian TIFF in memory and sets the first orientation
 * entry it meets to 1, in place. It returns 0 when set, 1 when there is no buffer or the data ends
 * too early, 2 for a form it does not take, and 3 when the chain ends without such an entry.
 */
#include "document/tiff_orientation.h"

#include "platform/byte_order.h"

#include <unordered_set>

namespace {

constexpr std::uint16_t kOrientationTag = 274;
constexpr std::uint16_t kTypeShort = 3;

}  // namespace

int ResetTiffOrientation(std::uint8_t* buffer, std::size_t length) {
  if (buffer == nullptr || length < 8) return 1;
  if (buffer[0] != 0x49 || buffer[1] != 0x49 || platform::loadLe16(buffer + 2) != 42) return 2;
  std::uint64_t offset = platform::loadLe32(buffer + 4);
  std::unordered_set<std::uint64_t> seen;
  while (offset + 2 <= length) {
    if (!seen.insert(offset).second) return 2;  // directories in a circle
    const std::uint16_t count = platform::loadLe16(buffer + offset);
    if (count == 0) return 2;
    for (std::uint32_t i = 0; i < count; ++i) {
      // Twelve-byte entries follow the two-byte count: in a directory at 8, entry 1 starts at 22.
      const std::uint64_t entry = offset + 2 + 12ull * i;
      if (entry + 12 > length) return 1;
      if (platform::loadLe16(buffer + entry) != kOrientationTag) continue;
      if (platform::loadLe16(buffer + entry + 2) != kTypeShort || platform::loadLe32(buffer + entry + 4) != 1) return 2;
      // A single short lies in the first two bytes of the value field, low byte first.
      buffer[entry + 8] = 1;
      buffer[entry + 9] = 0;
      buffer[entry + 10] = 0;
      buffer[entry + 11] = 0;
      return 0;
    }
    const std::uint64_t next = offset + 2 + 12ull * count;
    if (next + 4 > length) return 1;
    offset = platform::loadLe32(buffer + next);
    if (offset == 0) return 3;
  }
  return 1;
}
