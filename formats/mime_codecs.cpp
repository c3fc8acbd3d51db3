/*
 * Encodes bytes as base64 and decodes base64 and quoted-printable text. One alphabet serves both
 * directions of base64: the encoder indexes it, and the decoder looks characters up in a reverse
 * table built from it at compile time. The functions keep no state between calls. hexValue
 * supplies the digits from which a quoted-printable escape is put together.
 */
#include "formats/mime_codecs.h"

#include <array>
#include <cstdint>

namespace mime {
namespace {

constexpr char kAlphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineChars = 76;

// -1 marks a character outside the alphabet. "=" is one of these too, so base64Decode has to test
// for padding before it looks a character up.
constexpr std::array<std::int8_t, 256> makeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  for (auto& v : table) v = -1;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr auto kDecode = makeDecodeTable();

}  // namespace

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) |
                      (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                      static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One byte left over gives two characters and two "=", two bytes give three and one: "M"
    // (0x4D) becomes "TQ==".
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string base64EncodeLines(std::string_view bytes) {
  std::string flat = base64Encode(bytes);
  std::string out;
  out.reserve(flat.size() + flat.size() / kLineChars * 2 + 2);
  for (std::size_t pos = 0; pos < flat.size(); pos += kLineChars) {
    out.append(flat, pos, kLineChars);
    out += "\r\n";
  }
  return out;
}

std::string base64Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;  // padding ends the data
    int v = kDecode[static_cast<unsigned char>(c)];
    if (v < 0) continue;
    // Old bits shift out at the top, which an unsigned value allows: at most 12 bits are pending,
    // and 0, 2 or 4 remain after a byte is taken. Bits left at the end are dropped.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

std::string quotedPrintableDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '=') {
      out += c;
      continue;
    }
    // Soft line break: "=" then optional blanks and a line end.
    std::size_t j = i + 1;
    while (j < text.size() && (text[j] == ' ' || text[j] == '\t')) ++j;
    if (j < text.size() && (text[j] == '\r' || text[j] == '\n')) {
      if (text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n') ++j;
      // i now stands on the last character of the break; the loop's own step moves past it.
      i = j;
      continue;
    }
    if (j == text.size()) {  // "=" at the very end: a soft break without its line end
      i = j;
      continue;
    }
    if (i + 2 < text.size()) {
      int hi = hexValue(text[i + 1]);
      int lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // "=3D" gives 3 * 16 + 13 = 61, the code of "=" itself.
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += c;  // a lone "=" is kept, as mail readers do
  }
  return out;
}

}  // namespace mime
