/*
 * Handles catalogue text at byte level and keeps no state between calls. The Shift-JIS scans start
 * at the first byte and step by whole characters, because the role of a byte depends on what
 * stands before it. Title comparison builds on them: it converts both UTF-8 texts, folds ASCII
 * case, compares, and settles ties with the unfolded texts. The list parsers read UTF-8 directly
 * and report their outcome through the return value; a token's Shift-JIS form is only measured,
 * never stored.
 */
#include "catalogue/sjis_text.h"

#include "platform/sjis_codec.h"

std::string GetLastChar(std::string_view sjis) {
  if (sjis.empty()) return {};
  std::size_t last = 0;
  for (std::size_t i = 0; i < sjis.size();) {
    // Looking back from the end would not work: in the bytes 41 83 5C the final one looks like a
    // backslash, but the walk ends with last = 1 and returns 83 5C.
    last = i;
    i += platform::isSjisLeadByte(static_cast<unsigned char>(sjis[i])) ? 2 : 1;
  }
  const bool lead = platform::isSjisLeadByte(static_cast<unsigned char>(sjis[last]));
  return std::string(sjis.substr(last, lead ? 2 : 1));
}

std::string MakeUpperSjis(std::string_view sjis) {
  std::string out(sjis);
  for (std::size_t i = 0; i < out.size();) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (platform::isSjisLeadByte(c)) {
      // A trail byte can lie in a-z: changing the 61 of the pair 83 61 to 41 would make it a
      // different character.
      i += 2;
      continue;
    }
    if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 0x20);
    ++i;
  }
  return out;
}

int CompareMultibyte(std::string_view a, std::string_view b) {
  const auto next = [](std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i++]);
    // The pair 82 A0 becomes 0x82A0. The size test lets a lone lead byte at the end count as
    // itself instead of reading past the text.
    if (platform::isSjisLeadByte(c) && i < s.size()) return c << 8 | static_cast<unsigned char>(s[i++]);
    return static_cast<int>(c);
  };
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const int ca = next(a, i);
    const int cb = next(b, j);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

int CompareTitles(std::string_view utf8A, std::string_view utf8B) {
  const std::string a = platform::toCp932Lossy(utf8A);
  const std::string b = platform::toCp932Lossy(utf8B);
  const int upper = CompareMultibyte(MakeUpperSjis(a), MakeUpperSjis(b));
  // For "abc" and "ABC" upper is 0, then 0x61 against 0x41 gives 1, so titles that differ only in
  // case keep a fixed order.
  return upper != 0 ? upper : CompareMultibyte(a, b);
}

namespace {

bool isTrailingSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes and characters of a token as its Shift-JIS form counts them; a
// character without a Shift-JIS code counts its UTF-8 bytes.
std::size_t sjisBytes(std::string_view utf8) {
  const int length = platform::cp932Length(utf8);
  return length >= 0 ? static_cast<std::size_t>(length) : utf8.size();
}

std::size_t characterCount(std::string_view utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

int ParseTokenList(std::string_view source, int& count, std::vector<std::string>* tokens,
                   int slotCount, int slotWidth, int charLimit, unsigned flags) {
  using namespace tokenlist;
  count = 0;
  // Done before the empty-source return, so tokens of an earlier call do not survive in the slots.
  if (tokens) tokens->assign(static_cast<std::size_t>(std::max(slotCount, 0)), std::string());
  if (source.empty()) return kOk;
  const std::size_t n = source.size();
  std::size_t p = 0;
  auto skipSpaces = [&] {
    while (p < n && source[p] == ' ') ++p;
  };
  for (;;) {
    skipSpaces();
    std::string_view token;
    if (p >= n || source[p] != '"') {
      const std::size_t comma = source.find(',', p);
      const std::size_t end = comma == std::string_view::npos ? n : comma;
      token = source.substr(std::min(p, n), end - std::min(p, n));
      p = comma == std::string_view::npos ? n : comma + 1;
      skipSpaces();
      while (!token.empty() && isTrailingSpace(token.back())) token.remove_suffix(1);
    } else {
      const std::size_t close = source.find('"', p + 1);
      // An unclosed quote takes the whole rest as one token, commas and trailing spaces included.
      if (close == std::string_view::npos) {
        token = source.substr(p + 1);
        p = n;
      } else {
        token = source.substr(p + 1, close - p - 1);
        p = close + 1;
        skipSpaces();
        if (p < n) {
          if (source[p] != ',') return kMisplacedQuote;
          ++p;
        }
      }
    }
    // With charLimit 10 a token fails above 20 bytes or above 10 characters, whichever comes
    // first.
    if (charLimit != 0 && (sjisBytes(token) > 2 * static_cast<std::size_t>(charLimit) ||
                           characterCount(token) > static_cast<std::size_t>(charLimit)))
      return kOverCharacterLimit;
    if (slotWidth > 0 && sjisBytes(token) > static_cast<std::size_t>(slotWidth - 1))
      return kTooLongForSlot;
    if ((flags & kNoSpaces) && token.find(' ') != std::string_view::npos) return kSpaceInToken;
    if (!token.empty()) {
      // The slot limit also holds when tokens is null and the call only counts.
      if (count >= slotCount) return kTooManyTokens;
      if (token.find('"') != std::string_view::npos) return kMisplacedQuote;
      if (tokens) (*tokens)[static_cast<std::size_t>(count)] = std::string(token);
      ++count;
    }
    if (p >= n) return kOk;
  }
}

int CountKeywords(std::string_view list) {
  if (list.empty()) return 0;
  int hits = 0;
  for (std::size_t i = 0; i + kKeywordSeparator.size() <= list.size();) {
    if (list.substr(i, kKeywordSeparator.size()) == kKeywordSeparator) {
      ++hits;
      // Skips the whole separator so that matches never overlap, which keeps the count in step
      // with the search in SplitKeywords.
      i += kKeywordSeparator.size();
    } else {
      ++i;
    }
  }
  return hits + 1;
}

int SplitKeywords(std::string_view list, std::string& out, int index) {
  if (list.empty() || index < 0) return 0;
  std::size_t start = 0;
  for (int n = 0; n < index; ++n) {
    const std::size_t separator = list.find(kKeywordSeparator, start);
    if (separator == std::string_view::npos) return 0;
    start = separator + kKeywordSeparator.size();
  }
  const std::size_t end = list.find(kKeywordSeparator, start);
  out.append(list.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
  return 1;
}
