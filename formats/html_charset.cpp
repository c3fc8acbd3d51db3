/*
 * Brings pages, mail parts and plain texts of many charsets to Shift-JIS, and for pages also
 * strips the markup. The charset comes from a declared name when that name is known, otherwise
 * from the bytes themselves. ISO-2022-JP and EUC-JP are recoded directly by table arithmetic,
 * while the other charsets pass through UTF-8. For a page the recoding comes before the tags are
 * removed, because in ISO-2022-JP the bytes of "<" and "&" can be halves of a kanji.
 */
#include "formats/html_charset.h"

#include "formats/charset_guess.h"
#include "formats/compatibility_fold.h"
#include "formats/file_bytes.h"
#include "platform/sjis_codec.h"

#include <QStringDecoder>

#include <array>
#include <cctype>
#include <optional>

namespace mime {
namespace {

constexpr char kEsc = '\x1B';
// Stands in for one character that has no Shift-JIS code, and for a broken byte, so that the text
// around it survives.
constexpr char kUnmappable = '?';
// Larger HTML files are not pages a user imports; they are refused, not read.
constexpr std::uint64_t kMaxHtmlBytes = 256ull << 20;

// Independent of the locale, and bytes from 0x80 up come back unchanged, so it can run over text
// that is not yet decoded.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// JIS X 0208 row/cell bytes (0x21-0x7E each) to their Shift-JIS pair; a
// cell that JIS X 0208 leaves empty (JIS X 0213 fills many) has no
// Shift-JIS code and becomes kUnmappable.
void appendJisAsShiftJis(std::string& out, unsigned char c1, unsigned char c2) {
  // The table counts rows and cells from 1, the bytes from 0x21, hence the 0x20.
  if (!isJisX0208Cell(c1 - 0x20, c2 - 0x20)) {
    out += kUnmappable;
    return;
  }
  // Two JIS rows share one lead byte. Rows up to 0x5E give leads 0x81-0x9F, later ones start at
  // 0xE0, which jumps over the single-byte katakana at 0xA1-0xDF. Example: 0x30 0x21 gives 0x31 >>
  // 1 = 0x18, plus 0x70 = 0x88.
  unsigned s1 = ((c1 + 1u) >> 1) + (c1 <= 0x5E ? 0x70u : 0xB0u);
  // An odd row takes the lower half of the trail bytes, an even row the upper half from 0x9F. In
  // the odd case the offset grows by one at 0x60 because 0x7F is no trail byte: 0x5F becomes 0x7E,
  // 0x60 becomes 0x80. The even row 0x30 with 0x21 gives 0x9F, so the pair is 0x88 0x9F.
  unsigned s2 = c2 + ((c1 & 1u) ? (c2 < 0x60 ? 0x1Fu : 0x20u) : 0x7Eu);
  out += static_cast<char>(s1);
  out += static_cast<char>(s2);
}

bool isJisByte(unsigned char c) { return c >= 0x21 && c <= 0x7E; }

template <std::size_t N>
bool containsAny(std::string_view text, const std::array<std::string_view, N>& names) {
  for (auto name : names)
    if (containsIgnoreCase(text, name)) return true;
  return false;
}

// These lists are searched as substrings, so "x-euc" also finds "x-euc-jp" and "iso-8859" finds
// each of its numbered parts.
constexpr std::array<std::string_view, 2> kEucNames{"euc-jp", "x-euc"};
constexpr std::array<std::string_view, 1> kJisNames{"iso-2022-jp"};
constexpr std::array<std::string_view, 1> kLatinNames{"iso-8859"};
constexpr std::array<std::string_view, 7> kSjisNames{"shift_jis", "shift-jis", "x-sjis", "sjis",
                                                     "x-ms-cp932", "cp932", "windows-31j"};
constexpr std::array<std::string_view, 2> kUtf8Names{"utf-8", "utf8"};

// Looks for a name anywhere in the text, unlike charsetOfName, which wants the bare name. When a
// line holds several, the order of the tests decides, not their order in the line.
HtmlCharset charsetInText(std::string_view text) {
  if (containsAny(text, kEucNames)) return kCharsetEucJp;
  if (containsAny(text, kJisNames)) return kCharsetIso2022Jp;
  if (containsAny(text, kLatinNames)) return kCharsetIso8859;
  if (containsAny(text, kSjisNames)) return kCharsetShiftJis;
  if (containsAny(text, kUtf8Names)) return kCharsetUtf8;
  return kCharsetNone;
}

// The charset name that follows "charset" (after blanks, "=" and a quote)
// at `pos`; empty when none does.
std::string charsetNameAt(std::string_view text, std::size_t pos) {
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  // Without "=" the word "charset" was ordinary text, and the empty result says that no name
  // follows.
  if (pos >= text.size() || text[pos] != '=') return {};
  ++pos;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '"' || text[pos] == '\''))
    ++pos;
  std::string name;
  // The limit of 40 characters bounds the name when no delimiter follows. The first character that
  // cannot belong to a name ends it, so ="EUC-JP"> yields "euc-jp".
  while (pos < text.size() && name.size() < 40) {
    const char c = text[pos++];
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':')) break;
    name += lowerAscii(c);
  }
  return name;
}

// Hands over each line with its "\n", and a last line without one as it is, so the pieces put
// together give the text again. Empty text gives no call.
template <typename LineFn>
void forEachLine(std::string_view text, LineFn&& fn) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    fn(text.substr(start, next - start));
    start = next;
  }
}

}  // namespace

// Folds ASCII letters only. The result is an offset from the start of haystack, not from `from`;
// an empty needle matches at `from` itself as long as that lies within the text.
std::size_t findIgnoreCase(std::string_view haystack, std::string_view needle, std::size_t from) {
  if (needle.empty()) return from <= haystack.size() ? from : std::string_view::npos;
  // Adding on the left avoids a subtraction that would wrap when the needle is longer than the
  // haystack.
  for (std::size_t i = from; i + needle.size() <= haystack.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && lowerAscii(haystack[i + k]) == lowerAscii(needle[k])) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// Expects the bare name and compares it whole, apart from the numbered ISO-8859 family, where the
// prefix is enough. An unknown or empty name gives kCharsetNone, which callers take as leave to
// try a converter or guess.
HtmlCharset charsetOfName(std::string_view name) {
  std::string lower;
  for (char c : name) lower += lowerAscii(c);
  if (lower == "euc-jp" || lower == "x-euc" || lower == "x-euc-jp" || lower == "eucjp") return kCharsetEucJp;
  if (lower == "iso-2022-jp") return kCharsetIso2022Jp;
  if (lower.starts_with("iso-8859")) return kCharsetIso8859;
  for (auto sjis : kSjisNames)
    if (lower == sjis) return kCharsetShiftJis;
  if (lower == "utf-8" || lower == "utf8") return kCharsetUtf8;
  return kCharsetNone;
}

std::string declaredCharsetName(std::string_view html) {
  // What the reader of MIME files wrote from the part's own header decides,
  // as mail programs let the header win over the page's meta line.
  const std::string_view mimeComment = "<!-- MIME charset=";
  // The offset is that of the "=" at the end of the marker, where charsetNameAt expects to start.
  // This result is final, even when it is empty.
  if (html.starts_with(mimeComment)) return charsetNameAt(html, mimeComment.size() - 1);
  std::string declared;
  bool stop = false;
  forEachLine(html, [&](std::string_view line) {
    // forEachLine has no way to break off, so the remaining lines are passed over here.
    if (stop) return;
    if ((containsIgnoreCase(line, "<meta") || containsIgnoreCase(line, "<!--")) &&
        containsIgnoreCase(line, "charset")) {
      // 7 is the length of "charset". The condition above has found the word in this line, so the
      // search cannot return npos here.
      std::string name = charsetNameAt(line, findIgnoreCase(line, "charset") + 7);
      HtmlCharset c = charsetOfName(name);
      if (c == kCharsetNone) c = charsetInText(line);  // a name in a spelling of its own
      // EUC-JP and ISO-2022-JP end the search at their first mention and are returned in one fixed
      // spelling. With other names the search goes on, so a later declaration replaces an earlier
      // one.
      if (c == kCharsetEucJp || c == kCharsetIso2022Jp) {
        declared = c == kCharsetEucJp ? "euc-jp" : "iso-2022-jp";
        stop = true;
      } else if (!name.empty()) {
        declared = name;
      }
    }
  });
  return declared;
}

// A known declared name wins without a look at the bytes. The result can still be kCharsetNone,
// for 7-bit text that declares nothing known.
HtmlCharset detectHtmlCharset(std::string_view html) {
  const std::string declared = declaredCharsetName(html);
  HtmlCharset c = charsetOfName(declared);
  if (c != kCharsetNone) return c;
  // Nothing declared that we know: let the bytes speak.
  return guessCharsetOfBytes(html);
}

std::string iso2022JpToShiftJis(std::string_view text) {
  enum class Mode { Ascii, Jis0208, Katakana, Jis0212 };
  Mode mode = Mode::Ascii;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < text.size()) {
    unsigned char c = at(i);
    if (c == static_cast<unsigned char>(kEsc)) {
      // May be shorter than three bytes at the end of the text; starts_with then fails and the
      // cut-off escape is copied like an unknown one.
      std::string_view seq = text.substr(i + 1, 3);
      if (seq.starts_with("$B") || seq.starts_with("$@")) { mode = Mode::Jis0208; i += 3; continue; }
      // JIS X 0212 and the second plane of JIS X 0213 have no Shift-JIS codes;
      // the first plane of JIS X 0213 holds JIS X 0208 at its own places.
      if (seq.starts_with("$(D") || seq.starts_with("$(P")) { mode = Mode::Jis0212; i += 4; continue; }
      // The escapes with "(" are four bytes long including ESC, the others three; a wrong step
      // would leave a letter of the escape in the text or swallow one of the text.
      if (seq.starts_with("$(B") || seq.starts_with("$(O") || seq.starts_with("$(Q")) {
        mode = Mode::Jis0208;
        i += 4;
        continue;
      }
      // The Roman set of "(J" is treated as ASCII, its bytes copied without change.
      if (seq.starts_with("(B") || seq.starts_with("(J")) { mode = Mode::Ascii; i += 3; continue; }
      if (seq.starts_with("(I")) { mode = Mode::Katakana; i += 3; continue; }
      out += static_cast<char>(c);  // an unknown escape stays as it is
      ++i;
      continue;
    }
    if (c == 0x0E) { mode = Mode::Katakana; ++i; continue; }  // SO
    if (c == 0x0F) { mode = Mode::Ascii; ++i; continue; }     // SI
    if (c >= 0x80) {
      out += kUnmappable;  // no such byte in a 7-bit code
      ++i;
      continue;
    }
    // Such bytes do not change the mode: kanji that go on after a line end are still read as
    // kanji.
    if (!isJisByte(c) || mode == Mode::Ascii) {
      out += static_cast<char>(c);  // controls and line ends pass in every mode
      ++i;
      continue;
    }
    if (mode == Mode::Katakana) {
      // Shift-JIS has the same katakana 0x80 higher, so 0x31 becomes 0xB1. The set ends at 0x5F,
      // which maps to 0xDF.
      out += c <= 0x5F ? static_cast<char>(c + 0x80) : kUnmappable;
      ++i;
      continue;
    }
    // Only the first byte is consumed, so an ESC or line end in second place still gets its own
    // treatment in the next round.
    if (i + 1 >= text.size() || !isJisByte(at(i + 1))) {
      out += kUnmappable;  // half a character
      ++i;
      continue;
    }
    if (mode == Mode::Jis0208) appendJisAsShiftJis(out, c, at(i + 1));
    else out += kUnmappable;  // JIS X 0212 has no Shift-JIS code
    // Both bytes go in either mode, so a character of JIS X 0212 leaves one "?" and not two.
    i += 2;
  }
  return out;
}

// Recodes without state: each lead byte tells how long its character is. A broken sequence costs
// one "?" and one byte, after which reading resumes at the next byte.
std::string eucJpToShiftJis(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  auto isEucByte = [](unsigned char b) { return b >= 0xA1 && b <= 0xFE; };
  while (i < text.size()) {
    unsigned char c = at(i);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (c == 0x8E) {  // SS2: half-width katakana
      if (i + 1 < text.size() && at(i + 1) >= 0xA1 && at(i + 1) <= 0xDF) {
        // The byte after SS2 is already the Shift-JIS code of the katakana, so only the prefix is
        // dropped.
        out += static_cast<char>(at(i + 1));
        i += 2;
      } else {
        out += kUnmappable;
        ++i;
      }
    } else if (c == 0x8F) {  // SS3: JIS X 0212, not in Shift-JIS
      out += kUnmappable;
      // A complete three-byte character gives a single "?"; if it is cut short, only the SS3 is
      // skipped and what follows is read afresh.
      i += (i + 2 < text.size() && isEucByte(at(i + 1)) && isEucByte(at(i + 2))) ? 3 : 1;
    } else if (isEucByte(c) && i + 1 < text.size() && isEucByte(at(i + 1))) {
      // EUC-JP is the JIS pair with the high bit set in both bytes: 0xB0 0xA1 becomes 0x30 0x21,
      // which ends as 0x88 0x9F.
      appendJisAsShiftJis(out, static_cast<unsigned char>(c - 0x80),
                          static_cast<unsigned char>(at(i + 1) - 0x80));
      i += 2;
    } else {
      out += kUnmappable;
      ++i;
    }
  }
  return out;
}

std::string toShiftJis(std::string_view text, HtmlCharset charset) {
  switch (charset) {
    case kCharsetIso2022Jp: return iso2022JpToShiftJis(text);
    case kCharsetEucJp: return eucJpToShiftJis(text);
    case kCharsetUtf8: return toSearchableShiftJis(text);
    case kCharsetShiftJis: return validShiftJis(text);
    case kCharsetIso8859: return singleByteToShiftJis(text, "ISO-8859-1");
    // With no charset known, textToShiftJis guesses one. It calls back here only with a code other
    // than kCharsetNone, so the two do not call each other endlessly.
    default: return textToShiftJis(text, {});
  }
}

std::string validShiftJis(std::string_view text) {
  // Decoding and encoding again leaves only codes that the encoder itself writes. The
  // compatibility fold is left out here, unlike in the UTF-8 case.
  return platform::toCp932Lossy(platform::fromCp932(text));
}

// Takes each byte as the code point of the same number, so 0x80-0x9F stay controls here, while
// singleByteToShiftJis reads them as Windows characters. Example: 0xE9 becomes 0xC3 0xA9.
std::string latin1ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string singleByteToShiftJis(std::string_view text, std::string_view charset) {
  // ISO-8859-1 as mail programs read it: as Windows' superset, whose extra
  // characters (quotes, dashes) fill codes ISO-8859-1 leaves to controls.
  if (platform::asciiEqualsIgnoreCase(charset, "ISO-8859-1") || platform::asciiEqualsIgnoreCase(charset, "latin1"))
    charset = "WINDOWS-1252";
  auto utf8 = platform::charsetToUtf8(text, charset);
  // A charset name the converter does not accept falls back to Windows-1252 rather than losing the
  // text.
  if (!utf8) utf8 = platform::charsetToUtf8(text, "WINDOWS-1252");
  return toSearchableShiftJis(*utf8);
}

std::string textToShiftJis(std::string_view text, std::string_view charsetName) {
  const std::string name = [&] {
    std::string lower;
    for (char c : charsetName) lower += lowerAscii(c);
    return lower;
  }();
  HtmlCharset code = charsetOfName(name);
  // A part labelled ASCII that holds 8-bit bytes was labelled by a program
  // that did not know: its bytes tell.
  const bool ascii = name == "us-ascii" || name == "ascii" || name == "ansi_x3.4-1968" || name == "iso646-us";
  // A name outside the known families, such as that of another country's charset, goes to the
  // general converter. If that gives nothing, the name is ignored and the bytes are guessed below.
  if (code == kCharsetNone && !name.empty() && !ascii) {
    if (auto utf8 = platform::charsetToUtf8(text, name)) return toSearchableShiftJis(*utf8);
  }
  // The bare family name has no part number for the converter, so part 1 is taken; a numbered name
  // is passed on as it is.
  if (code == kCharsetIso8859) return singleByteToShiftJis(text, name == "iso-8859" ? "ISO-8859-1" : name);
  if (code == kCharsetNone) {
    code = guessCharsetOfBytes(text);
    if (code == kCharsetNone) return validShiftJis(text);  // 7-bit: as it is, controls and all
    if (code == kCharsetIso8859) return singleByteToShiftJis(text, "WINDOWS-1252");
  }
  return toShiftJis(text, code);
}

// Changes at most one name in a line, and only in lines holding both "<meta" and "charset"; all
// others are copied byte for byte. Names of charsets other than EUC-JP and ISO-2022-JP stay as
// they are.
std::string replaceMetaCharset(std::string_view html) {
  // The first name in the line; of names starting there the longest, so
  // "x-euc-jp" does not become "x-shift_jis-jp".
  constexpr std::array<std::string_view, 4> kNames{"iso-2022-jp", "x-euc-jp", "x-euc", "euc-jp"};
  std::string out;
  out.reserve(html.size());
  forEachLine(html, [&](std::string_view line) {
    if (containsIgnoreCase(line, "<meta") && containsIgnoreCase(line, "charset")) {
      std::size_t best = std::string_view::npos;
      std::size_t bestLength = 0;
      for (auto name : kNames) {
        std::size_t pos = findIgnoreCase(line, name);
        // For "x-euc-jp" the names "x-euc-jp" and "x-euc" both start at the same place and
        // "euc-jp" two later; the first wins with length 8, so the whole name is replaced.
        if (pos < best || (pos == best && pos != std::string_view::npos && name.size() > bestLength)) {
          best = pos;
          bestLength = name.size();
        }
      }
      if (best != std::string_view::npos) {
        out.append(line.substr(0, best));
        out += "shift_jis";
        out.append(line.substr(best + bestLength));
        return;
      }
    }
    out.append(line);
  });
  return out;
}

namespace {

bool startsWithIgnoreCase(std::string_view text, std::size_t at, std::string_view prefix) {
  return at + prefix.size() <= text.size() && platform::asciiEqualsIgnoreCase(text.substr(at, prefix.size()), prefix);
}

// The character an entity reference names ("amp", "#38", "#x26"), in
// UTF-8; nothing for a name this reader does not know.
std::optional<std::string> entityText(std::string_view name) {
  static constexpr std::pair<std::string_view, char32_t> kNamed[] = {
      {"amp", U'&'},       {"lt", U'<'},        {"gt", U'>'},        {"quot", U'"'},      {"apos", U'\''},
      {"nbsp", U' '},      {"copy", U'\u00A9'}, {"reg", U'\u00AE'},  {"yen", U'\u00A5'},  {"sect", U'\u00A7'},
      {"deg", U'\u00B0'},  {"plusmn", U'\u00B1'}, {"times", U'\u00D7'}, {"divide", U'\u00F7'},
      {"middot", U'\u30FB'}, {"hellip", U'\u2026'}, {"mdash", U'\u2014'}, {"ndash", U'\u2013'},
      {"lsquo", U'\u2018'}, {"rsquo", U'\u2019'}, {"ldquo", U'\u201C'}, {"rdquo", U'\u201D'},
      {"laquo", U'\u00AB'}, {"raquo", U'\u00BB'}, {"trade", U'\u2122'}, {"larr", U'\u2190'},
      {"rarr", U'\u2192'}, {"uarr", U'\u2191'}, {"darr", U'\u2193'}, {"bull", U'\u2022'},
  };
  // 0 doubles as "not found" for the named entities, none of which stands for U+0000.
  char32_t code = 0;
  if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    // Seven digits are enough for the highest code point, 1114111, and keep the sum within 32 bits
    // even in hex: 0xFFFFFFF is the most it can reach.
    if (digits.empty() || digits.size() > 7) return std::nullopt;
    for (char c : digits) {
      const int v = std::isdigit(static_cast<unsigned char>(c))             ? c - '0'
                    : hex && std::isxdigit(static_cast<unsigned char>(c)) ? (lowerAscii(c) - 'a' + 10)
                                                                           : -1;
      // No value means that this is no reference and the caller keeps the "&" as text; an empty
      // string, by contrast, makes the reference vanish from the output.
      if (v < 0) return std::nullopt;
      code = code * (hex ? 16 : 10) + static_cast<char32_t>(v);
    }
    // Controls, surrogates and what lies past Unicode stand for nothing.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
        (code < 0x20 && code != '\t' && code != '\n' && code != '\r'))
      return std::string();
  } else {
    for (const auto& [entity, c] : kNamed)
      if (entity == name) code = c;
    if (code == 0) return std::nullopt;
  }
  std::string utf8;
  if (code < 0x80) {
    utf8 += static_cast<char>(code);
  } else if (code < 0x800) {
    utf8 += static_cast<char>(0xC0 | (code >> 6));
    utf8 += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // Three bytes carry 4, 6 and 6 bits: U+20AC becomes 0xE2 0x82 0xAC.
    utf8 += static_cast<char>(0xE0 | (code >> 12));
    utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    utf8 += static_cast<char>(0xF0 | (code >> 18));
    utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (code & 0x3F));
  }
  return utf8;
}

// What a browser shows of a page already in Shift-JIS: tags, comments and
// the bodies of script and style elements go; entity references become
// their characters. "<", ">" and "&" are never trail bytes, so the walk
// needs no lead-byte rule to find them, and copies double-byte characters
// whole.
std::string visibleHtmlText(std::string_view sjis) {
  // Room for the longest number accepted, "#x" and seven digits, which makes 9. The limit also
  // keeps a lone "&" from pairing with a semicolon far away.
  constexpr std::size_t kLongestEntity = 10;
  std::string out;
  out.reserve(sjis.size());
  std::size_t i = 0;
  const auto skipPast = [&](std::string_view end) {
    const std::size_t at = findIgnoreCase(sjis, end, i);
    // When the end mark is missing, the rest of the page counts as hidden; i always moves forward
    // or to the end, so the walk finishes.
    i = at == std::string_view::npos ? sjis.size() : at + end.size();
  };
  while (i < sjis.size()) {
    const char c = sjis[i];
    const unsigned char next = i + 1 < sjis.size() ? static_cast<unsigned char>(sjis[i + 1]) : 0;
    // "<" before a space or digit is text, as a browser shows it.
    if (c == '<' && (std::isalpha(next) || next == '/' || next == '!' || next == '?')) {
      if (sjis.substr(i, 4) == "<!--") {
        i += 4;
        skipPast("-->");
        continue;
      }
      const bool hidden = startsWithIgnoreCase(sjis, i, "<script") || startsWithIgnoreCase(sjis, i, "<style");
      const bool script = hidden && startsWithIgnoreCase(sjis, i, "<script");
      const std::size_t nameEnd = i + (script ? 7 : 6);
      // The name must end here: "<scripts>" is an ordinary tag whose content stays visible.
      const bool whole = hidden && (nameEnd >= sjis.size() || !std::isalnum(static_cast<unsigned char>(sjis[nameEnd])));
      skipPast(">");
      if (whole) {
        // Everything up to the end tag is skipped unread, so a "<" or "&" inside a script is not
        // taken for markup.
        skipPast(script ? "</script" : "</style");
        skipPast(">");
      }
      continue;
    }
    if (c == '&') {
      const std::size_t semicolon = sjis.find(';', i + 1);
      if (semicolon != std::string_view::npos && semicolon - i - 1 <= kLongestEntity) {
        if (const auto text = entityText(sjis.substr(i + 1, semicolon - i - 1))) {
          // The result goes straight to the output and is not scanned again, so "&amp;lt;" shows
          // as "&lt;" and not as "<".
          out += toSearchableShiftJis(*text);
          i = semicolon + 1;
          continue;
        }
      }
      out += c;
      ++i;
      continue;
    }
    const bool pair = platform::isSjisLeadByte(static_cast<unsigned char>(c)) && i + 1 < sjis.size();
    out.append(sjis.substr(i, pair ? 2 : 1));
    i += pair ? 2 : 1;
  }
  return out;
}

}  // namespace

std::string htmlTextToShiftJis(std::string_view html) {
  // Asked first because in UTF-16 a zero byte stands beside every ASCII letter, which hides
  // "charset" from the search for a declaration.
  if (const auto utf8 = utf16WithByteOrderMarkToUtf8(html)) return visibleHtmlText(toSearchableShiftJis(*utf8));
  return visibleHtmlText(textToShiftJis(html, declaredCharsetName(html)));
}

// Returns false with sjis untouched for 7-bit text and for what is taken as Shift-JIS; the caller
// then still has the bytes as they came. Tags and entities are not interpreted.
bool plainTextToShiftJis(std::string_view bytes, std::string& sjis) {
  if (const auto utf8 = utf16WithByteOrderMarkToUtf8(bytes)) {
    sjis = toSearchableShiftJis(*utf8);
    return true;
  }
  switch (guessJapaneseCharset(bytes, nullptr)) {
    case kCharsetUtf8:
      // The mark is no part of the text and would otherwise be converted as its first character.
      if (bytes.starts_with(kUtf8ByteOrderMark)) bytes.remove_prefix(kUtf8ByteOrderMark.size());
      sjis = toSearchableShiftJis(bytes);
      return true;
    case kCharsetEucJp:
      sjis = eucJpToShiftJis(bytes);
      return true;
    case kCharsetIso2022Jp:
      sjis = iso2022JpToShiftJis(bytes);
      return true;
    default:
      return false;
  }
}

// Gives no value without a byte order mark, since UTF-16 is not guessed from its content. The mark
// picks the byte order and is cut off before decoding.
std::optional<std::string> utf16WithByteOrderMarkToUtf8(std::string_view bytes) {
  const bool little = bytes.starts_with("\xFF\xFE");
  if (!little && !bytes.starts_with("\xFE\xFF")) return std::nullopt;
  bytes.remove_prefix(2);
  QStringDecoder decoder(little ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
  const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return text.toStdString();
}

}  // namespace mime

bool ConvertFileToShiftJis(const std::string& inputPath, const std::string& outputPath) {
  auto input = fileio::readFileBytes(inputPath, mime::kMaxHtmlBytes);
  if (!input) return false;
  // The input is wholly in memory before the output is opened and truncated. What is written is
  // the visible text, not a page with its tags.
  return fileio::writeFileBytes(outputPath, mime::htmlTextToShiftJis(input.bytes));
}
