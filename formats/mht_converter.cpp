/*
 * Packs an HTML page and the local files it displays into one MIME multipart file. Convert drives
 * an explicit stack of paths; WritePart turns one path into a base64 part, appends it to the
 * output and returns the further paths that part shows, which go back on the stack. Two scans
 * serve different ends: findHtmlResources and findCssResources choose what to pack, while
 * findHtmlReferences finds the href and src values to rewrite as character references. written_
 * stops a file from being packed twice and ends reference cycles, and outputBytes_ and tooLarge_
 * carry the size cap from part to part.
 */
#include "formats/mht_converter.h"

#include "formats/file_bytes.h"
#include "formats/html_charset.h"
#include "formats/mime_codecs.h"
#include "platform/paths.h"
#include "platform/sjis_codec.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

namespace mime {
namespace {

// Two dashes followed by the boundary that kMessageHeader declares; the two constants must change
// together or readers find no parts.
constexpr std::string_view kSeparator = "------=_NextPart_000\r\n";
constexpr std::string_view kMessageHeader =
    "From: <Brindel html2mht proc.>\r\n"
    "Subject: \r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/related;\r\n"
    "\tboundary=\"----=_NextPart_000\";\r\n"
    "\ttype=\"text/html\"\r\n"
    "\r\n"
    "This is a multi-part message in MIME format.\r\n"
    "\r\n";
// Used only for its length, 18, when encodedLocation sizes the first line. WritePart writes the
// same text itself, so both must stay alike.
constexpr std::string_view kLocationHeader = "Content-Location: ";
// RFC 2047: an encoded word is at most 75 characters, a line that holds
// encoded words at most 76.
constexpr std::size_t kMaxEncodedWord = 75;
constexpr std::size_t kMaxHeaderLine = 76;
// A page with its files larger than this is not what the import is for.
constexpr std::uint64_t kMaxMhtBytes = 512ull << 20;

struct ContentType {
  std::string_view type;
  bool html;
};

// Goes by the file name's extension alone, ignoring case, and never looks at the content. The
// fallback "none/none" fits no ResourceKind in isPackedKind, so only the page itself can be stored
// under it.
ContentType classify(const std::string& path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes{{
      {"html", "text/html"}, {"htm", "text/html"}, {"asp", "text/html"},
      {"css", "text/css"}, {"gif", "image/gif"}, {"jpeg", "image/jpeg"},
      {"jpg", "image/jpeg"}, {"png", "image/png"}, {"bmp", "image/bmp"},
      {"au", "audio/au"}, {"wav", "audio/wav"}, {"js", "application/x-javascript"},
  }};
  std::string ext = platform::extensionOf(platform::fileNameOf(path));
  for (auto [e, type] : kTypes)
    if (platform::asciiEqualsIgnoreCase(ext, e)) return {type, type == "text/html"};
  return {"none/none", false};
}

// The quotes are here for attributes written without a blank between them, as in alt="x"src="y".
bool isAttributeNameBoundary(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '<' || c == '"' ||
         c == '\'' || c == '/';
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// "http:", "mailto:", "C:"... ; "file:" is told apart by the caller.
bool hasScheme(std::string_view ref) {
  // Each character before the colon must be one a scheme may hold, so "img/a:b.png" is no scheme
  // because of its slash and stays a relative path.
  std::size_t colon = ref.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!isAlpha(ref[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    char c = ref[i];
    if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// Decodes once and copies malformed escapes through: "a%20b" becomes "a b", "%zz" stays, and
// "%2541" becomes "%41". "%00" does yield a zero byte, which localPathOfReference rejects.
std::string percentDecode(std::string_view text) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The page's bytes of one reference in UTF-8.
std::string referenceToUtf8(std::string_view ref, HtmlCharset pageCharset) {
  // The default case is meant for Shift-JIS: WritePart has converted ISO-2022-JP and EUC-JP pages
  // before it calls this.
  switch (pageCharset) {
    case kCharsetUtf8: return std::string(ref);
    case kCharsetIso8859: return latin1ToUtf8(ref);
    default: return platform::fromCp932(ref);
  }
}

// "&#" code ";" for every non-ASCII character of a UTF-8 text.
std::string asCharacterReferences(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += utf8[i++];
      continue;
    }
    int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    // The lead byte gives the first bits and each further byte adds six: E3 81 82 starts at 3,
    // goes to 193, then to 12354, written as "&#12354;". A byte that cannot start a character
    // becomes 65533.
    std::uint32_t cp = len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : len == 4 ? c & 0x07 : 0xFFFD;
    int k = 1;
    for (; k < len && i + k < utf8.size(); ++k) {
      auto t = static_cast<unsigned char>(utf8[i + k]);
      if ((t & 0xC0) != 0x80) break;
      cp = (cp << 6) | (t & 0x3F);
    }
    // A sequence cut short also becomes 65533. k counts only the bytes that belonged to it, so the
    // byte that broke it is read again as a new start.
    if (k < len) cp = 0xFFFD;
    out += "&#" + std::to_string(cp) + ";";
    i += static_cast<std::size_t>(k);
  }
  return out;
}

// Works on the text of the path: "/a/b/../c.png" becomes "/a/c.png" without following links or
// needing the file to exist.
std::string lexicallyAbsolute(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) p = path;
  return p.lexically_normal().string();
}

// The identity of a file for written_ and the folder checks: two names that reach one file through
// links give the same key. A path that cannot be resolved, such as a missing file, falls back to
// its lexical form.
std::string canonicalKey(const std::string& path) {
  std::error_code ec;
  auto canonical = std::filesystem::canonical(path, ec);
  return ec ? lexicallyAbsolute(path) : canonical.string();
}

// True when the canonical path lies inside the canonical folder.
bool isInsideFolder(const std::string& canonicalPath, const std::string& canonicalFolder) {
  // The root already ends in the slash that the general test looks for after the folder. That test
  // is what keeps "/home/ab/x" out of "/home/a"; the folder itself does not count as inside.
  if (canonicalFolder == "/") return canonicalPath.starts_with('/');
  return canonicalPath.size() > canonicalFolder.size() && canonicalPath.starts_with(canonicalFolder) &&
         canonicalPath[canonicalFolder.size()] == '/';
}

}  // namespace

// Scans plain text for the two names rather than parsing tags, so comments and script text are
// searched too. The ranges come out ascending and without overlap, which WritePart needs to splice
// replacements in one pass.
std::vector<HtmlReference> findHtmlReferences(std::string_view html) {
  std::vector<HtmlReference> refs;
  std::size_t pos = 0;
  // Each name's next occurrence is kept until passed, so the page is read once.
  std::size_t hrefAt = 0, srcAt = 0;
  bool first = true;
  while (pos < html.size()) {
    if (first || (hrefAt != std::string_view::npos && hrefAt < pos)) hrefAt = findIgnoreCase(html, "href", pos);
    if (first || (srcAt != std::string_view::npos && srcAt < pos)) srcAt = findIgnoreCase(html, "src", pos);
    first = false;
    std::size_t at = std::min(hrefAt, srcAt);
    if (at == std::string_view::npos) break;
    std::size_t nameEnd = at + (at == hrefAt ? 4 : 3);
    // Moving on before the checks lets each continue below resume after the name, so the loop
    // cannot stall on a rejected match.
    pos = nameEnd;
    if (at > 0 && !isAttributeNameBoundary(html[at - 1])) continue;  // "data-src", "xhref"
    std::size_t i = nameEnd;
    while (i < html.size() && isBlank(html[i])) ++i;
    if (i >= html.size() || html[i] != '=') continue;
    ++i;
    while (i < html.size() && isBlank(html[i])) ++i;
    if (i >= html.size()) break;
    HtmlReference ref;
    if (html[i] == '"' || html[i] == '\'') {
      char quote = html[i];
      std::size_t close = html.find(quote, i + 1);
      if (close == std::string_view::npos) break;  // an unclosed value ends the page
      ref = {i + 1, close};
      pos = close + 1;
    } else {
      std::size_t end = i;
      while (end < html.size() && !isBlank(html[end]) && html[end] != '>') ++end;
      ref = {i, end};
      pos = end;
    }
    refs.push_back(ref);
  }
  return refs;
}

namespace {

bool isTagNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// A space-separated token list ("alternate stylesheet") holds the token.
bool hasToken(std::string_view list, std::string_view token) {
  // Only the list is lowered, so the token must be passed in lower case. Whole tokens are
  // compared: "stylesheets" does not match "stylesheet".
  std::size_t pos = 0;
  while (pos < list.size()) {
    while (pos < list.size() && isBlank(list[pos])) ++pos;
    std::size_t end = pos;
    while (end < list.size() && !isBlank(list[end])) ++end;
    if (end > pos && lowerAscii(list.substr(pos, end - pos)) == token) return true;
    pos = end;
  }
  return false;
}

// The offsets count from the start of the whole page, not of the tag. An attribute without a value
// has begin equal to end.
struct Attribute {
  std::string name;  // lower case
  std::size_t begin = 0, end = 0;  // the value's bytes
};

// The attributes of the tag whose name ends at pos; *tagEnd is past its '>'.
std::vector<Attribute> readAttributes(std::string_view html, std::size_t pos, std::size_t* tagEnd) {
  std::vector<Attribute> attributes;
  while (pos < html.size()) {
    while (pos < html.size() && (isBlank(html[pos]) || html[pos] == '/')) ++pos;
    if (pos >= html.size()) break;
    if (html[pos] == '>') {
      ++pos;
      break;
    }
    std::size_t nameEnd = pos;
    while (nameEnd < html.size() && !isBlank(html[nameEnd]) && html[nameEnd] != '=' && html[nameEnd] != '>' &&
           html[nameEnd] != '/')
      ++nameEnd;
    // Guarantees progress: with an '=' at pos the name would be empty and the outer loop would
    // never move on.
    if (nameEnd == pos) ++nameEnd;  // a stray quote or '=': step over it
    Attribute attribute{lowerAscii(html.substr(pos, nameEnd - pos)), nameEnd, nameEnd};
    // If no '=' follows, the scan resumes right after the name, so in "<img ismap src=a>" looking
    // past the blank does not swallow src.
    pos = nameEnd;
    std::size_t i = pos;
    while (i < html.size() && isBlank(html[i])) ++i;
    if (i < html.size() && html[i] == '=') {
      ++i;
      while (i < html.size() && isBlank(html[i])) ++i;
      if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
        const std::size_t close = html.find(html[i], i + 1);
        attribute.begin = i + 1;
        // An unclosed quote takes the rest of the page as its value and puts the tag's end there
        // too, which also ends the scan in findHtmlResources. A '>' inside closed quotes does not
        // end the tag.
        attribute.end = close == std::string_view::npos ? html.size() : close;
        pos = close == std::string_view::npos ? html.size() : close + 1;
      } else {
        std::size_t end = i;
        while (end < html.size() && !isBlank(html[end]) && html[end] != '>') ++end;
        attribute.begin = i;
        attribute.end = end;
        pos = end;
      }
    }
    attributes.push_back(std::move(attribute));
  }
  *tagEnd = pos;
  return attributes;
}

// findCssResources counts from the start of the slice it is given, so its offsets are shifted back
// to page offsets.
void addCssResources(std::string_view html, std::size_t begin, std::size_t end, std::vector<HtmlResource>& out) {
  for (HtmlResource r : findCssResources(html.substr(begin, end - begin))) {
    r.begin += begin;
    r.end += begin;
    out.push_back(r);
  }
}

}  // namespace

std::vector<HtmlResource> findHtmlResources(std::string_view html) {
  std::vector<HtmlResource> resources;
  std::size_t pos = 0;
  while ((pos = html.find('<', pos)) != std::string_view::npos) {
    if (html.substr(pos, 4) == "<!--") {
      const std::size_t close = html.find("-->", pos + 4);
      pos = close == std::string_view::npos ? html.size() : close + 3;
      continue;
    }
    std::size_t nameEnd = pos + 1;
    while (nameEnd < html.size() && isTagNameCharacter(html[nameEnd])) ++nameEnd;
    // Steps a single character, so the search for the next '<' goes on inside what was not
    // recognised as a start tag.
    if (nameEnd == pos + 1) {  // "</x>", "<!DOCTYPE>", "<?xml>", a lone "<"
      ++pos;
      continue;
    }
    const std::string tag = lowerAscii(html.substr(pos + 1, nameEnd - pos - 1));
    std::size_t tagEnd = nameEnd;
    const std::vector<Attribute> attributes = readAttributes(html, nameEnd, &tagEnd);
    // The first attribute of a name wins when a tag repeats it, as in HTML parsers.
    auto value = [&](std::string_view name) -> const Attribute* {
      for (const Attribute& a : attributes)
        if (a.name == name) return &a;
      return nullptr;
    };
    auto add = [&](std::string_view name, ResourceKind kind) {
      if (const Attribute* a = value(name); a && a->end > a->begin) resources.push_back({a->begin, a->end, kind});
    };
    if (tag == "img") {
      add("src", ResourceKind::Picture);
    } else if (tag == "link") {
      const Attribute* rel = value("rel");
      if (rel && hasToken(html.substr(rel->begin, rel->end - rel->begin), "stylesheet"))
        add("href", ResourceKind::StyleSheet);
    } else if (tag == "script") {
      add("src", ResourceKind::Script);
    } else if (tag == "frame" || tag == "iframe") {
      add("src", ResourceKind::FramePage);
    }
    // Checked on every tag, since body, table and cell elements can all carry a background.
    add("background", ResourceKind::Picture);
    if (const Attribute* style = value("style")) addCssResources(html, style->begin, style->end, resources);
    pos = tagEnd;
    // The text of a script or a style element is no markup.
    if (tag == "script" || tag == "style") {
      // Skipping to the end tag keeps markup quoted in a script, such as "<img src=x>" in a
      // string, from being taken as a resource. An element that is never closed runs to the end of
      // the page.
      const std::size_t close = findIgnoreCase(html, "</" + tag, pos);
      const std::size_t end = close == std::string_view::npos ? html.size() : close;
      if (tag == "style") addCssResources(html, pos, end, resources);
      pos = end;
    }
  }
  return resources;
}

std::vector<HtmlResource> findCssResources(std::string_view css) {
  std::vector<HtmlResource> resources;
  std::size_t pos = 0;
  bool importing = false;  // the url() that follows "@import" names a sheet
  while (pos < css.size()) {
    if (css.substr(pos, 2) == "/*") {
      const std::size_t close = css.find("*/", pos + 2);
      pos = close == std::string_view::npos ? css.size() : close + 2;
      continue;
    }
    // The slice is cut to the length of the word, so findIgnoreCase tests for a prefix here
    // instead of searching the rest of the sheet at every byte.
    const bool isUrl = pos + 4 <= css.size() && findIgnoreCase(css.substr(pos, 4), "url(") == 0;
    const bool isImport = !isUrl && css[pos] == '@' && findIgnoreCase(css.substr(pos, 7), "@import") == 0;
    if (!isUrl && !isImport) {
      ++pos;
      continue;
    }
    // For "@import url(a.css)" the first round only sets importing and stops at the 'u'; the
    // second sees "url(" and records a.css as a StyleSheet, not a CssUrl.
    const ResourceKind kind = isImport || importing ? ResourceKind::StyleSheet : ResourceKind::CssUrl;
    importing = false;
    std::size_t i = pos + (isUrl ? 4 : 7);
    while (i < css.size() && isBlank(css[i])) ++i;
    if (isImport && (i >= css.size() || (css[i] != '"' && css[i] != '\''))) {
      importing = true;  // "@import url(...)": the url is read next
      pos = i;
      continue;
    }
    if (i < css.size() && (css[i] == '"' || css[i] == '\'')) {
      const std::size_t close = css.find(css[i], i + 1);
      if (close == std::string_view::npos) break;
      // An empty quoted value is recorded as an empty range; localPathOfReference returns an empty
      // path for it, so WritePart packs nothing. The ')' after a quoted url is passed over as
      // ordinary text.
      resources.push_back({i + 1, close, kind});
      pos = close + 1;
    } else {
      std::size_t close = css.find(')', i);
      if (close == std::string_view::npos) break;
      // Unquoted values may have blanks before the ')'. They are trimmed, and "url( )" leaves
      // nothing to record.
      std::size_t end = close;
      while (end > i && isBlank(css[end - 1])) --end;
      if (end > i) resources.push_back({i, end, kind});
      pos = close + 1;
    }
  }
  return resources;
}

// Compares what the reference expects with the type from classify, so an img whose src names an
// .html or .txt file is not packed.
bool isPackedKind(ResourceKind kind, std::string_view contentType) {
  const bool picture = contentType.starts_with("image/");
  switch (kind) {
    case ResourceKind::Picture: return picture;
    case ResourceKind::StyleSheet: return contentType == "text/css";
    case ResourceKind::Script: return contentType == "application/x-javascript";
    case ResourceKind::FramePage: return contentType == "text/html";
    case ResourceKind::CssUrl: return picture || contentType == "text/css";
  }
  return false;
}

std::string canonicalPath(const std::string& path) { return canonicalKey(path); }

bool isPageResourcePath(const std::string& pageFolder, const std::string& pageTree, const std::string& path,
                        const std::string& canonical) {
  // Inside the page's folder tree, symbolic links followed.
  if (!isInsideFolder(canonical, pageTree)) return false;
  // No hidden file or folder on the way, by the name the page uses nor by
  // where a link leads (".ssh", ".gnupg", ".config"...).
  auto hidden = [](const std::string& full, const std::string& folder) {
    // Only names below the folder are judged, so a page that itself lives under a hidden folder
    // can still pack its files. A path outside the folder as named is left to the canonical test.
    if (!isInsideFolder(full, folder)) return false;
    std::string_view rest = std::string_view(full).substr(folder == "/" ? 1 : folder.size() + 1);
    // Walks the components: in "a/.b/c.png" the second starts at 2 with a dot and makes the path
    // hidden. The last component sets start past the end, which stops the loop.
    for (std::size_t start = 0; start <= rest.size();) {
      std::size_t slash = rest.find('/', start);
      if (slash == std::string_view::npos) slash = rest.size();
      if (slash > start && rest[start] == '.') return true;
      start = slash + 1;
    }
    return false;
  };
  // Both forms are needed: a visible name can link into a hidden folder, and a hidden name can
  // link to a visible file.
  return !hidden(canonical, pageTree) && !hidden(lexicallyAbsolute(path), lexicallyAbsolute(pageFolder));
}

std::string localPathOfReference(std::string_view utf8Ref, const std::string& pageFolder) {
  std::string_view ref = utf8Ref;
  while (!ref.empty() && isBlank(ref.front())) ref.remove_prefix(1);
  while (!ref.empty() && isBlank(ref.back())) ref.remove_suffix(1);
  // Cut before percent-decoding, so an escaped '#' stays in the name: "a%23b.png#top" gives
  // "a#b.png". When neither mark occurs, min yields npos and the whole text is kept.
  ref = ref.substr(0, std::min(ref.find('#'), ref.find('?')));
  if (ref.empty() || ref.starts_with("//")) return {};
  std::string path;
  if (findIgnoreCase(ref, "file:") == 0) {
    std::string_view rest = ref.substr(5);
    if (rest.starts_with("//")) rest.remove_prefix(2);
    if (findIgnoreCase(rest, "localhost/") == 0) rest.remove_prefix(9);
    path = percentDecode(rest);
    if (!path.starts_with('/')) path.insert(path.begin(), '/');
  } else if (hasScheme(ref)) {
    return {};
  } else {
    path = percentDecode(ref);
    if (!path.starts_with('/')) path = platform::joinPath(pageFolder, path);
  }
  // System calls end a path at a zero byte, so the file opened would not be the one whose name was
  // checked.
  if (path.find('\0') != std::string::npos) return {};
  // Resolves ".." parts, so the result may lie outside pageFolder; whether it may be packed is
  // decided later by isPageResourcePath.
  return lexicallyAbsolute(path);
}

std::string encodedLocation(const std::string& path) {
  // The path goes in without percent escapes; the base64 of the encoded words carries blanks and
  // non-ASCII bytes.
  const std::string url = "file://" + (path.starts_with('/') ? path : "/" + path);
  const auto sjis = platform::toCp932(url);
  const std::string bytes = sjis ? *sjis : url;
  const std::string open = "=?" + std::string(sjis ? "shift_jis" : "utf-8") + "?B?";
  constexpr std::string_view kClose = "?=";
  // The bytes of one character: a word never splits one, since a reader
  // may decode every word alone.
  auto characterAt = [&](std::size_t at) -> std::size_t {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    const std::size_t length = sjis ? (platform::isSjisLeadByte(lead) ? 2 : 1) : platform::utf8SequenceLength(lead);
    // At least 1, so the loop below always advances, and never past the end of bytes when the last
    // character is cut short.
    return std::min(std::max<std::size_t>(length, 1), bytes.size() - at);
  };
  // The most bytes whose base64 fits a word on a line with `used` characters
  // before it, keeping one for the blank after the last word.
  auto roomFor = [&](std::size_t used) {
    // First line with Shift-JIS: min(75, 76 - 18 - 1) is 57, less 14 for open and 2 for kClose
    // leaves 41, which is 10 base64 groups or 30 bytes. Later lines have one character used, which
    // gives 42 bytes.
    const std::size_t word = std::min(kMaxEncodedWord, kMaxHeaderLine - used - 1);
    return (word - open.size() - kClose.size()) / 4 * 3;
  };
  std::string out;
  std::size_t at = 0;
  bool first = true;
  while (first || at < bytes.size()) {
    const std::size_t room = roomFor(first ? kLocationHeader.size() : 1);  // later lines open with a tab
    // end grows by whole characters while they fit. room is far larger than one character, so no
    // word comes out empty.
    std::size_t end = at;
    while (end < bytes.size() && end + characterAt(end) - at <= room) end += characterAt(end);
    if (!first) out += "\r\n\t";
    out += open;
    out += base64Encode(std::string_view(bytes).substr(at, end - at));
    out += kClose;
    at = end;
    first = false;
  }
  out += ' ';
  return out;
}

}  // namespace mime

// Relies on pageFolder_ and pageTree_, which Convert sets before the first part.
bool MhtConverter::MayPack(const std::string& path, const std::string& canonical) const {
  return mime::isPageResourcePath(pageFolder_, pageTree_, path, canonical);
}

bool MhtConverter::WritePart(const std::string& path, bool isPage, std::string& out,
                             std::vector<std::string>& links) {
  using namespace mime;
  // Convert pushes links even after a false return, so those of the previous part must be gone
  // before any early exit.
  links.clear();
  std::string key = canonicalKey(path);
  if (std::find(written_.begin(), written_.end(), key) != written_.end()) return false;
  // The page was named by the caller and is exempt; the folder and hidden-name rules apply to what
  // it references.
  if (!isPage && !MayPack(path, key)) return false;
  // Opens key, the resolved path that MayPack has judged, rather than the name used in the
  // reference.
  auto file = fileio::readFileBytes(key, kMaxMhtBytes);
  // Base64 turns 3 bytes into 4, so a 3 MB file counts as 4 MB on top of what is written. Going
  // over the cap ends the whole conversion through tooLarge_, whereas an unreadable file is merely
  // left out.
  if (file.error == fileio::ReadError::TooLarge ||
      (file && outputBytes_ + file.bytes.size() * 4 / 3 > kMaxMhtBytes)) {
    tooLarge_ = true;
    return false;
  }
  if (!file) return false;
  ContentType type = classify(path);

  std::string body = std::move(file.bytes);
  // References resolve against the folder of the part that holds them: "../img/a.png" in
  // css/main.css means img/a.png beside the page.
  const std::string partFolder = platform::parentPath(lexicallyAbsolute(path));
  // The files this part shows, as far as their names allow them to be packed.
  auto collect = [&](std::string_view text, const std::vector<HtmlResource>& resources, HtmlCharset charset) {
    for (const HtmlResource& r : resources) {
      const std::string local =
          localPathOfReference(referenceToUtf8(text.substr(r.begin, r.end - r.begin), charset), partFolder);
      // Duplicates may enter links; the written_ check drops them when their turn comes.
      if (!local.empty() && isPackedKind(r.kind, classify(local).type)) links.push_back(local);
    }
  };
  if (type.html) {
    HtmlCharset charset = detectHtmlCharset(body);
    // Must come before the scans below, because their offsets point into body and conversion
    // changes its length.
    if (charset == kCharsetIso2022Jp || charset == kCharsetEucJp) {
      body = replaceMetaCharset(toShiftJis(body, charset));
      charset = kCharsetShiftJis;
    }
    // Collected before the rewriting, while the offsets still fit and the references are still in
    // the page's own charset.
    collect(body, findHtmlResources(body), charset);
    std::string rewritten;
    std::size_t copied = 0;
    for (const HtmlReference& ref : findHtmlReferences(body)) {
      std::string utf8 = referenceToUtf8(std::string_view(body).substr(ref.begin, ref.end - ref.begin), charset);
      // Copies the text between the last value and this one, then the value in ASCII form; the
      // append after the loop adds the tail.
      rewritten.append(body, copied, ref.begin - copied);
      rewritten += asCharacterReferences(utf8);
      copied = ref.end;
    }
    rewritten.append(body, copied);
    body = std::move(rewritten);
  } else if (type.type == "text/css") {
    // The sheet's charset is judged from its bytes: valid UTF-8 is read as such, anything else as
    // Shift-JIS. The sheet itself is stored unchanged.
    collect(body, findCssResources(body), platform::utf8IsValid(body) ? kCharsetUtf8 : kCharsetShiftJis);
  }

  out += "Content-Type: ";
  out += type.type;
  out += "\r\nContent-Transfer-Encoding: base64\r\nContent-Location: ";
  out += encodedLocation(lexicallyAbsolute(path));
  out += "\r\n\r\n";
  // Recorded only once the file has been read, so written_ lists just the files that have a part.
  written_.push_back(key);
  out += base64EncodeLines(body);
  out += "\r\n";
  out += kSeparator;
  outputBytes_ = out.size();
  return true;
}

bool MhtConverter::Convert(const std::string& htmlPath, const std::string& outputPath) {
  // Kept in both forms because isPageResourcePath tests names against the first and resolved paths
  // against the second.
  pageFolder_ = platform::parentPath(mime::lexicallyAbsolute(htmlPath));
  pageTree_ = platform::parentPath(mime::canonicalKey(htmlPath));
  written_.clear();
  outputBytes_ = 0;
  tooLarge_ = false;
  std::string out(mime::kMessageHeader);
  out += mime::kSeparator;

  // Depth first in the order of the references, as a recursive walk would
  // go, but with an explicit stack: a chain of frame pages is unbounded.
  std::vector<std::string> stack{htmlPath};
  std::vector<std::string> links;
  bool pageWritten = false;
  bool first = true;
  while (!stack.empty() && !tooLarge_) {
    std::string path = std::move(stack.back());
    stack.pop_back();
    bool wrote = WritePart(path, first, out, links);
    // Only the page's own result decides success; a later file that yields no part does not fail
    // the conversion.
    if (first) pageWritten = wrote;
    first = false;
    // Pushed in reverse so the first reference is popped first: links a, b, c are packed in that
    // order, with a's own files before b.
    stack.insert(stack.end(), links.rbegin(), links.rend());
  }
  written_.clear();
  // Nothing has been written to outputPath yet, so a failure here leaves an existing file there as
  // it was.
  if (!pageWritten || tooLarge_) return false;
  return fileio::writeFileAtomic(outputPath, out);
}
