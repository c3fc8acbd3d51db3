/*
 * Converts single symbols between UTF-8 and 16-bit Shift-JIS codes through code page 932, and
 * sorts codes by numeric range. On the way in a symbol may first be widened, and must then convert
 * to exactly one character, or the answer is 0. The kind and kana lookups work on the code alone.
 */
#include "recognition/character_codes.h"

#include "platform/sjis_codec.h"

namespace recognition {
namespace {

// U+0021..U+007E → U+FF01..U+FF5E, space → U+3000, ¥ → ￥ (code page 932
// has the yen sign only as the backslash's byte).
std::string widened(std::string_view utf8) {
  if (utf8 == "\u00A5") return "\uFFE5";
  if (utf8.size() != 1) return std::string(utf8);
  const unsigned char c = static_cast<unsigned char>(utf8[0]);
  char32_t wide = 0;
  if (c == ' ') wide = 0x3000;
  else if (c >= 0x21 && c <= 0x7E) wide = 0xFF01 + (c - 0x21);
  else return std::string(utf8);
  std::string out;
  // Every value that gets here lies between U+0800 and U+FFFF, so it takes exactly three UTF-8
  // bytes: A becomes U+FF21, written EF BC A1.
  out.push_back(static_cast<char>(0xE0 | (wide >> 12)));
  out.push_back(static_cast<char>(0x80 | ((wide >> 6) & 0x3F)));
  out.push_back(static_cast<char>(0x80 | (wide & 0x3F)));
  return out;
}

}  // namespace

std::uint16_t sjisCode(std::string_view utf8Symbol, bool fullWidth) {
  if (utf8Symbol.empty()) return 0;
  const std::string text = fullWidth ? widened(utf8Symbol) : std::string(utf8Symbol);
  const auto sjis = platform::toCp932(text);
  if (!sjis) return 0;
  const auto& s = *sjis;
  if (s.size() == 1 && !platform::isSjisLeadByte(static_cast<unsigned char>(s[0])))
    return static_cast<unsigned char>(s[0]);
  // Two single-byte characters also make two bytes; the lead-byte test is what tells them from one
  // double-byte character.
  if (s.size() == 2 && platform::isSjisLeadByte(static_cast<unsigned char>(s[0])))
    return static_cast<std::uint16_t>((static_cast<unsigned char>(s[0]) << 8) |
                                      static_cast<unsigned char>(s[1]));
  return 0;
}

std::string utf8OfCode(std::uint16_t code) {
  std::string sjis;
  if (code > 0xFF) sjis.push_back(static_cast<char>(code >> 8));
  sjis.push_back(static_cast<char>(code & 0xFF));
  return platform::fromCp932(sjis);
}

std::uint16_t kindOfCode(std::uint16_t code) {
  if (code >= 0x824F && code <= 0x8258) return kKindDigit;
  if (code >= 0x8260 && code <= 0x829A) return kKindLatin;
  if (code < 0x80) {
    if (code >= '0' && code <= '9') return kKindDigit;
    if ((code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z')) return kKindLatin;
    return kKindSymbol;
  }
  if (code >= 0x829F && code <= 0x82F1) return kKindHiragana;
  if ((code >= 0x8340 && code <= 0x8396) || code == 0x815B) return kKindKatakana;  // ー goes with kana
  if (code == 0x8158 || code >= 0x889F) return kKindKanji;                      // 々 repeats a kanji
  // Half-width katakana, such as 0xB1, match no range above and so count as symbols.
  return kKindSymbol;
}

KanaForms kanaForms(std::uint16_t code) {
  struct Run {
    std::uint16_t first, last;
    int forms;
  };
  // か-ぢ, つ-ど, は-ぽ; カ-ヂ, ツ-ド, ハ-ポ.
  static constexpr Run kRuns[] = {{0x82A9, 0x82C0, 2}, {0x82C2, 0x82C7, 2}, {0x82CD, 0x82DB, 3},
                                  {0x834A, 0x8361, 2}, {0x8363, 0x8368, 2}, {0x836E, 0x837C, 3}};
  // Each run starts on a plain kana and stops before the small っ or ッ, which would shift the
  // pairing. For が, 0x82AA, the offset 1 % 2 is 1, giving か, 0x82A9.
  for (const Run& run : kRuns)
    if (code >= run.first && code <= run.last)
      return {static_cast<std::uint16_t>(code - (code - run.first) % run.forms), run.forms};
  return {};
}

}  // namespace recognition
