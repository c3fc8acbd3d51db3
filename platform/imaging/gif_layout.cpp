// The walk follows the blocks as the format lays them out: a block that
// runs off the end ends the walk, and the frames whole before it stay.
// The LZW decoder is the format's own: codes of the minimum size plus one
// bit after each clear code, one bit more each time the table fills the
// codes of the current width, up to 12 bits, where the table stays full
// until the next clear code.

#include "platform/imaging/gif_layout.h"

#include "platform/byte_order.h"

namespace platform::imaging {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr int kLzwMostBits = 12;
constexpr int kLzwTableSize = 1 << kLzwMostBits;
constexpr int kMostCodeSize = kLzwMostBits - 1;
constexpr std::uint8_t kControlLabel = 0xF9;

// Skips a chain of data sub-blocks; false when it runs off the end.
bool skipGifSubBlocks(Bytes b, std::size_t& pos) {
  while (pos < b.size()) {
    const std::size_t n = b[pos++];
    if (n == 0) return true;
    if (n > b.size() - pos) return false;
    pos += n;
  }
  return false;
}

}  // namespace

bool walkGif(Bytes b, GifLayout& layout) {
  layout = GifLayout{};
  if (b.size() < 13) return false;
  layout.screenWidth = static_cast<int>(platform::loadLe16(b.data() + 6));
  layout.screenHeight = static_cast<int>(platform::loadLe16(b.data() + 8));
  layout.background = b[11];
  std::size_t pos = 13;
  if (b[10] & 0x80) {
    layout.globalBits = (b[10] & 7) + 1;
    pos += 3u * (1u << layout.globalBits);
  }
  int transparent = -1;
  while (pos < b.size()) {
    const std::uint8_t tag = b[pos++];
    if (tag == 0x3B) break;
    if (tag == 0x21) {
      if (pos >= b.size()) break;
      const std::uint8_t label = b[pos++];
      // A control block: its size (4), packed flags, delay, transparent index.
      if (label == kControlLabel && pos + 5 <= b.size() && b[pos] == 4)
        transparent = (b[pos + 1] & 1) ? b[pos + 4] : -1;
      if (!skipGifSubBlocks(b, pos)) break;
    } else if (tag == 0x2C) {
      if (pos + 9 > b.size()) break;
      GifFrame frame;
      frame.left = static_cast<int>(platform::loadLe16(b.data() + pos));
      frame.top = static_cast<int>(platform::loadLe16(b.data() + pos + 2));
      frame.width = static_cast<int>(platform::loadLe16(b.data() + pos + 4));
      frame.height = static_cast<int>(platform::loadLe16(b.data() + pos + 6));
      const std::uint8_t packed = b[pos + 8];
      frame.interlaced = (packed & 0x40) != 0;
      pos += 9;
      if (packed & 0x80) {
        frame.tableBits = (packed & 7) + 1;
        frame.tableAt = pos;
        pos += 3u * (1u << frame.tableBits);
      }
      if (pos >= b.size()) break;
      frame.codeSize = b[pos++];
      frame.dataAt = pos;
      if (!skipGifSubBlocks(b, pos)) break;
      frame.transparent = transparent;
      transparent = -1;  // a control block belongs to the one frame after it
      layout.frames.push_back(frame);
    } else {
      break;
    }
  }
  return true;
}

bool decodeGifFrame(Bytes b, const GifFrame& frame, std::vector<std::uint16_t>& indices) {
  const std::size_t want = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
  indices.clear();
  if (frame.codeSize < 2 || frame.codeSize > kMostCodeSize) return false;
  const int clear = 1 << frame.codeSize;
  const int end = clear + 1;
  std::vector<std::uint16_t> prefix(kLzwTableSize), suffix(kLzwTableSize), first(kLzwTableSize);
  for (int c = 0; c < clear; ++c) suffix[c] = first[c] = static_cast<std::uint16_t>(c);
  std::vector<std::uint16_t> string;
  indices.reserve(want);

  int width = frame.codeSize + 1;
  int next = clear + 2;
  int previous = -1;
  std::uint32_t bits = 0;
  int held = 0;
  std::size_t pos = frame.dataAt;
  std::size_t blockLeft = 0;
  auto readCode = [&](int& code) {
    while (held < width) {
      if (blockLeft == 0) {
        if (pos >= b.size() || b[pos] == 0) return false;
        blockLeft = b[pos++];
      }
      if (pos >= b.size()) return false;
      bits |= static_cast<std::uint32_t>(b[pos++]) << held;
      held += 8;
      --blockLeft;
    }
    code = static_cast<int>(bits & ((1u << width) - 1));
    bits >>= width;
    held -= width;
    return true;
  };
  while (indices.size() < want) {
    int code = 0;
    if (!readCode(code)) return false;
    if (code == clear) {
      width = frame.codeSize + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) return false;  // ended before the frame was filled
    if (previous < 0) {
      if (code >= clear) return false;
      indices.push_back(static_cast<std::uint16_t>(code));
      previous = code;
      continue;
    }
    if (code > next || (code == next && next >= kLzwTableSize)) return false;
    const bool known = code < next;
    if (next < kLzwTableSize) {
      prefix[next] = static_cast<std::uint16_t>(previous);
      suffix[next] = first[known ? code : previous];
      first[next] = first[previous];
      ++next;
      if (next == (1 << width) && width < kLzwMostBits) ++width;
    }
    string.clear();
    for (int c = code; c >= clear; c = prefix[c]) string.push_back(suffix[c]);
    string.push_back(static_cast<std::uint16_t>(first[code]));
    for (auto it = string.rbegin(); it != string.rend() && indices.size() < want; ++it) indices.push_back(*it);
    previous = code;
  }
  return true;
}

}  // namespace platform::imaging
