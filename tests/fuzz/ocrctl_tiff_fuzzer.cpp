// libFuzzer target: the OCR control's own TIFF reader, through its bilevel
// loader and through the directory and row reader of any image it accepts.
// The codec reads files, so each input goes to a file of this process first.
#include "ocrctl/tiff_codec.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Pages beyond this are valid but only slow the search down.
constexpr std::size_t kMaxBytes = 16u << 20;

bool writeInput(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = "/tmp/ocrctl_tiff_fuzz_" + std::to_string(getpid()) + ".tif";
  if (!writeInput(path, data, size)) return 0;
  ocrctl::tiff::TiffFile file;
  if (file.open(path) != ocrctl::tiff::kOk) return 0;
  file.init(4096);
  if (file.readIfd(0) != ocrctl::tiff::kOk) return 0;
  const std::size_t bytes = static_cast<std::size_t>(file.bytesPerRow()) * static_cast<std::size_t>(file.height);
  if (bytes > kMaxBytes || static_cast<std::size_t>(file.width) * static_cast<std::size_t>(file.height) > 8 * kMaxBytes)
    return 0;
  std::vector<std::uint8_t> rows(bytes);
  file.readRows(0, 0, file.height, rows.data(), static_cast<std::size_t>(file.bytesPerRow()));
  file.close();

  platform::GlobalHandle block = 0;
  int width = 0;
  int height = 0;
  if (ocrctl::tiff::loadTiffBilevel(path, &block, &width, &height) == 0) {
    // The block holds the rounded page and nothing less.
    if (width % 64 != 0 || height % 64 != 0 ||
        platform::globalSize(block) != static_cast<std::size_t>(width / 8) * static_cast<std::size_t>(height))
      __builtin_trap();
    platform::globalFree(block);
  }
  return 0;
}
