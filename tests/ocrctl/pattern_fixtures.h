#pragma once
// Fixtures of the user-pattern tests: a small page to cut patterns from, and
// a pattern file's streams as they lie on disk.
#include "ocrctl/compound_file.h"
#include "platform/global_memory.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ocrtest {

// A 64 x 64 page with a filled 20 x 30 block at (10, 10), as a packed 1-bit
// DIB (colour 0 white, colour 1 black); the caller frees the block.
inline platform::GlobalHandle pageWithInkBlock() {
  std::vector<std::uint8_t> dib(40 + 8 + 64 * 4 * 64, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(dib.data() + at, &v, 4); };
  put32(0, 40);
  put32(4, 64);
  put32(8, 64);
  dib[12] = 1;
  dib[14] = 1;
  put32(40, 0xFFFFFF);  // entry 0 white, entry 1 black: a set bit is ink
  for (int y = 10; y < 40; ++y)
    for (int x = 10; x < 30; ++x) dib[48 + static_cast<std::size_t>(63 - y) * 8 + x / 8] |= 0x80 >> (x % 8);
  return platform::globalAllocCopy(dib);
}

// One stream of the compound file at `path` (empty when it has none).
inline std::vector<std::uint8_t> patternStreamOf(const std::string& path, const char* name) {
  const std::string bytes = testsupport::readFile(path);
  ocrctl::Streams streams;
  EXPECT_TRUE(ocrctl::readCompound({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, streams))
      << path;
  return streams[name];
}

}  // namespace ocrtest
