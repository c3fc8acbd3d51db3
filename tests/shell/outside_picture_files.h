#pragma once
// Pictures in shapes that other programs write and other readers take,
// made in the test: RLE8 bitmaps (as ImageMagick writes them, and with runs
// that pass the row's end) and GIFs whose LZW codes start wider than their
// palette needs.

#include "tests/support/test_env.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace outsidepictures {

inline void putLe(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// "BM", its file header and an info header of `infoSize` bytes (40, or 124
// for a V5 header) for a bitmap of `bits` bits; `compression` 0 none, 1
// RLE8, 3 bit fields (with the V5 header's masks of 8-bit red, green, blue
// and alpha), `colours` palette entries, `data` bytes of pixels.
inline std::string bmpHeaders(int width, int height, int bits, int compression, int infoSize, int colours,
                       std::size_t data) {
  std::string out = "BM";
  const std::size_t offset = 14 + static_cast<std::size_t>(infoSize) + 4 * static_cast<std::size_t>(colours);
  putLe(out, static_cast<std::uint32_t>(offset + data), 4);
  putLe(out, 0, 4);
  putLe(out, static_cast<std::uint32_t>(offset), 4);
  putLe(out, static_cast<std::uint32_t>(infoSize), 4);
  putLe(out, static_cast<std::uint32_t>(width), 4);
  putLe(out, static_cast<std::uint32_t>(height), 4);
  putLe(out, 1, 2);
  putLe(out, static_cast<std::uint32_t>(bits), 2);
  putLe(out, static_cast<std::uint32_t>(compression), 4);
  putLe(out, static_cast<std::uint32_t>(data), 4);
  putLe(out, 3780, 4);  // 96 dpi
  putLe(out, 3780, 4);
  putLe(out, static_cast<std::uint32_t>(colours), 4);
  putLe(out, 0, 4);
  if (infoSize == 124) {
    for (const std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) putLe(out, mask, 4);
    putLe(out, 0x73524742, 4);  // "sRGB"
    out += std::string(124 - 60, '\0');
  }
  return out;
}

// The colour of what an RLE8 bitmap's runs carry past the row's end: in no
// picture of the tests, so that any of it shown is seen.
inline constexpr QRgb kBeyondTheRow = 0xFF00FF00;  // pure green

// `picture` (of at most 255 colours) as an RLE8 bitmap. With `overflow` 0,
// as ImageMagick writes one: each row's runs cover the row padded to four
// bytes (index 0 beyond the picture), so a row whose width is no multiple
// of four runs past the picture's edge. With `overflow` n, each row's runs
// cover the row and then carry n more pixels of kBeyondTheRow, half in an
// encoded run and the rest in an absolute one, before the end of line, as
// some writers leave them; readers clip them at the row's end.
inline bool writeRle8(const std::string& path, const QImage& picture, int overflow = 0) {
  std::vector<QRgb> palette;
  if (overflow > 0) palette.push_back(kBeyondTheRow);
  const int w = picture.width(), h = picture.height();
  const int covered = overflow > 0 ? w : (w + 3) / 4 * 4;
  std::string data;
  for (int y = h - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(static_cast<std::size_t>(covered), 0);
    for (int x = 0; x < w; ++x) {
      const QRgb c = picture.pixel(x, y);
      auto at = std::find(palette.begin(), palette.end(), c);
      if (at == palette.end()) at = palette.insert(palette.end(), c);
      row[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(at - palette.begin());
    }
    for (std::size_t x = 0, n = 0; x < row.size(); x += n) {
      for (n = 1; x + n < row.size() && n < 255 && row[x + n] == row[x]; ++n) {
      }
      data += {static_cast<char>(n), static_cast<char>(row[x])};
    }
    if (overflow > 0) {
      const int encoded = std::max(1, overflow / 2);
      const int absolute = std::max(3, overflow - encoded);  // absolute runs hold at least 3
      data += {static_cast<char>(encoded), '\0'};
      data += {'\0', static_cast<char>(absolute)};
      data += std::string(static_cast<std::size_t>(absolute), '\0');
      if (absolute % 2 != 0) data += '\0';  // an absolute run ends on a word
    }
    data += std::string("\0\0", 2);  // end of line
  }
  data += std::string("\0\x01", 2);  // end of bitmap
  std::string out = bmpHeaders(w, h, 8, 1, 40, static_cast<int>(palette.size()), data.size());
  for (const QRgb c : palette)
    out += {static_cast<char>(qBlue(c)), static_cast<char>(qGreen(c)), static_cast<char>(qRed(c)), '\0'};
  return testsupport::writeFile(path, out + data);
}

// `picture` (of at most 256 colours) as a GIF of one frame whose LZW codes
// start at `codeSize` + 1 bits. A code size over 8 is outside the format's
// rule (a palette of 256 colours needs 8), but writers that take one width
// for every code write it, and other readers take it.
inline std::string gifOf(const QImage& picture, int codeSize) {
  const int w = picture.width(), h = picture.height();
  std::vector<QRgb> palette;
  std::vector<int> indices;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const QRgb c = picture.pixel(x, y) | 0xFF000000u;
      auto at = std::find(palette.begin(), palette.end(), c);
      if (at == palette.end()) at = palette.insert(palette.end(), c);
      indices.push_back(static_cast<int>(at - palette.begin()));
    }
  std::string out = "GIF89a";
  putLe(out, static_cast<std::uint32_t>(w), 2);
  putLe(out, static_cast<std::uint32_t>(h), 2);
  out += {static_cast<char>(0xF7), '\0', '\0'};  // a global table of 256 entries
  for (int i = 0; i < 256; ++i) {
    const QRgb c = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : 0;
    out += {static_cast<char>(qRed(c)), static_cast<char>(qGreen(c)), static_cast<char>(qBlue(c))};
  }
  out += ',';
  putLe(out, 0, 4);
  putLe(out, static_cast<std::uint32_t>(w), 2);
  putLe(out, static_cast<std::uint32_t>(h), 2);
  out += '\0';
  out += static_cast<char>(codeSize);

  // LZW as giflib writes it: one bit wider once the next code needs it, a
  // clear code when the table of 4096 codes is full.
  const int clear = 1 << codeSize;
  int width = codeSize + 1;
  int next = clear + 2;
  std::map<std::pair<int, int>, int> table;
  std::string data;
  std::uint32_t bits = 0;
  int held = 0;
  const auto putCode = [&](int code) {
    bits |= static_cast<std::uint32_t>(code) << held;
    for (held += width; held >= 8; held -= 8, bits >>= 8) data += static_cast<char>(bits & 0xFF);
  };
  putCode(clear);
  int prefix = indices.front();
  for (std::size_t i = 1; i < indices.size(); ++i) {
    const auto known = table.find({prefix, indices[i]});
    if (known != table.end()) {
      prefix = known->second;
      continue;
    }
    putCode(prefix);
    table[{prefix, indices[i]}] = next++;
    if (next > (1 << width) && width < 12) ++width;
    if (next == 4096) {
      putCode(clear);
      table.clear();
      next = clear + 2;
      width = codeSize + 1;
    }
    prefix = indices[i];
  }
  putCode(prefix);
  putCode(clear + 1);
  if (held > 0) data += static_cast<char>(bits & 0xFF);
  for (std::size_t at = 0; at < data.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - at);
    out += static_cast<char>(n);
    out += data.substr(at, n);
  }
  out += '\0';
  out += ';';
  return out;
}

}  // namespace outsidepictures
