#include "formats/compatibility_fold.h"

#include "platform/sjis_codec.h"

#include <QString>

#include <unordered_map>

namespace mime {
namespace {

// Ranges whose characters are never folded: ASCII, kana, the unified
// ideographs and the half- and full-width forms.
bool passesUnfolded(char32_t c) {
  return c < 0x80 || (c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

bool isCompatibilityIdeograph(char32_t c) {
  return (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x2F800 && c <= 0x2FA1F);
}

std::string utf8Of(char32_t c) { return QString::fromUcs4(&c, 1).toStdString(); }

// The replacement of one character, or empty to keep it.
std::string decideFold(char32_t c) {
  const QString one = QString::fromUcs4(&c, 1);
  const QString folded = one.normalized(QString::NormalizationForm_KC);
  if (folded == one) return {};
  const std::string replacement = folded.toStdString();
  if (!platform::toCp932(replacement)) return {};
  if (isCompatibilityIdeograph(c)) return replacement;
  return platform::toCp932(utf8Of(c)) ? std::string() : replacement;
}

const std::string& foldOf(char32_t c) {
  thread_local std::unordered_map<char32_t, std::string> decided;
  auto found = decided.find(c);
  if (found == decided.end()) found = decided.emplace(c, decideFold(c)).first;
  return found->second;
}

// The code point of the valid sequence of n bytes at s.
char32_t codePointAt(const unsigned char* s, std::size_t n) {
  if (n == 2) return (char32_t(s[0] & 0x1F) << 6) | (s[1] & 0x3F);
  if (n == 3) return (char32_t(s[0] & 0x0F) << 12) | (char32_t(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
  return (char32_t(s[0] & 0x07) << 18) | (char32_t(s[1] & 0x3F) << 12) | (char32_t(s[2] & 0x3F) << 6) |
         (s[3] & 0x3F);
}

}  // namespace

std::string foldCompatibilityForms(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n = platform::utf8SequenceLength(bytes[i]);
    bool valid = n > 1 && i + n <= utf8.size();
    for (std::size_t k = 1; valid && k < n; ++k) valid = (bytes[i + k] & 0xC0) == 0x80;
    if (!valid) {
      // ASCII and broken bytes go through as they are.
      out += utf8[i++];
      continue;
    }
    const char32_t c = codePointAt(bytes + i, n);
    const std::string* replacement = passesUnfolded(c) ? nullptr : &foldOf(c);
    if (replacement != nullptr && !replacement->empty()) out += *replacement;
    else out.append(utf8.substr(i, n));
    i += n;
  }
  return out;
}

std::string toSearchableShiftJis(std::string_view utf8) {
  return platform::toCp932Lossy(foldCompatibilityForms(utf8));
}

}  // namespace mime
