#include "formats/mht_converter.h"

#include "formats/mht_reader.h"
#include "platform/paths.h"
#include "platform/sjis_codec.h"
#include "tests/formats/charset_fixtures.h"
#include "tests/formats/mht_test_support.h"
#include "tests/support/sjis_bytes.h"
#include "tests/support/test_env.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::readFile;
using testsupport::writeFile;

using testsupport::sjis;

// The non-ASCII characters of a text as numeric character references.
std::string ncr(std::string_view utf8) {
  std::string out;
  for (char32_t c : QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toUcs4()) {
    if (c < 0x80) out += static_cast<char>(c);
    else out += "&#" + std::to_string(static_cast<unsigned>(c)) + ";";
  }
  return out;
}

// One part as the format prescribes, built with Qt's base64; the folding
// of the location is checked on its own (LocationsAreWholeEncodedWords...).
std::string expectedPart(std::string_view type, const std::string& path, std::string_view body) {
  std::string part = "Content-Type: " + std::string(type) +
                     "\r\nContent-Transfer-Encoding: base64\r\nContent-Location: " + mime::encodedLocation(path) +
                     "\r\n\r\n";
  std::string b64 = QByteArray::fromStdString(std::string(body)).toBase64().toStdString();
  for (std::size_t i = 0; i < b64.size(); i += 76) part += b64.substr(i, 76) + "\r\n";
  return part + "\r\n------=_NextPart_000\r\n";
}

constexpr std::string_view kMessageHeader =
    "From: <Brindel html2mht proc.>\r\nSubject: \r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/related;\r\n\tboundary=\"----=_NextPart_000\";\r\n"
    "\ttype=\"text/html\"\r\n\r\nThis is a multi-part message in MIME format.\r\n\r\n"
    "------=_NextPart_000\r\n";

// A Shift-JIS page in a folder with a long Japanese name, two images (one
// linked twice, once as "./"), an absolute file: link into the page's folder
// and one out of it, a remote link, a fragment and a missing file.
class MhtConverterPage : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = platform::joinPath(dir.path(), "サイトの保存フォルダ", "二階層目のフォルダ");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder + "/img")));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder + "/css")));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dir.file("other"))));
    page = platform::joinPath(folder, "ページ.htm");
    gif = platform::joinPath(folder, "img/a.gif");
    png = platform::joinPath(folder, "写真.png");
    css = platform::joinPath(folder, "css/様式.css");
    ASSERT_TRUE(writeFile(dir.file("other/秘密.txt"), "not to be packed"));
    gifBytes = std::string("GIF89a\x01\x00\x01\x00\x00\xFF\x00", 13);
    pngBytes = std::string("\x89PNG\r\n\x1A\n\0\0\0", 11);
    ASSERT_TRUE(writeFile(gif, gifBytes));
    ASSERT_TRUE(writeFile(png, pngBytes));
    ASSERT_TRUE(writeFile(css, "p { color: red }\n"));
    std::string cssLink = "file://" + css;
    std::string outsideLink = "file://" + dir.file("other/秘密.txt");
    std::string html =
        "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=shift_jis\">\r\n"
        "<link rel=stylesheet href=\"" + cssLink + "\"><link rel=help href=\"" + outsideLink + "\"></head>\r\n"
        "<body><h1>見出し</h1><img src=\"img/a.gif\"><a href='./img/a.gif#x'>同じ画像</a>\r\n"
        "<img SRC = \"写真.png\"><a href=\"http://example.com/x.gif\">外部</a>"
        "<a href=#top>上へ</a><img data-src=\"img/a.gif\"><img src=\"ない.gif\">\r\n</body></html>\r\n";
    ASSERT_TRUE(writeFile(page, sjis(html)));
    // What the page part holds: references with character references.
    storedPage = sjis(html);
    for (std::string ref : {cssLink, outsideLink, std::string("写真.png"), std::string("ない.gif")}) {
      std::string raw = sjis(ref);
      storedPage.replace(storedPage.find(raw), raw.size(), ncr(ref));
    }
  }

  testsupport::TempDir dir;
  std::string folder, page, gif, png, css, gifBytes, pngBytes, storedPage;
};

TEST_F(MhtConverterPage, WritesTheFormatByteForByte) {
  std::string out = dir.file("page.mht");
  ASSERT_TRUE(MhtConverter().Convert(page, out));
  std::string expected = std::string(kMessageHeader) + expectedPart("text/html", page, storedPage) +
                         expectedPart("text/css", css, "p { color: red }\n") +
                         expectedPart("image/gif", gif, gifBytes) +
                         expectedPart("image/png", png, pngBytes);
  EXPECT_EQ(readFile(out), expected);
  EXPECT_NE(expected.find("?=\r\n\t=?shift_jis?B?"), std::string::npos) << "location not folded";
}

// The header of a location as RFC 2047 has it, at every length of the
// folders before the page (ASCII and Japanese names, so that every place of
// a double-byte character against a fold is met): no line over 76
// characters, no word over 75, each word whole characters on its own, and
// the words together the file's URL.
TEST(MhtConverter, LocationsAreWholeEncodedWordsAtEveryPathLength) {
  for (const std::string unit : {"a", "あ"}) {
    for (int length = 0; length < 60; ++length) {
      std::string padding;
      for (int i = 0; i < length; ++i) padding += unit;
      const std::string path = "/保存/" + padding + "/サイト/ページ_files/様式.css";
      const std::string header = "Content-Location: " + mime::encodedLocation(path);
      SCOPED_TRACE(header);
      std::string joined;
      std::size_t lineStart = 0;
      for (;;) {
        const std::size_t lineEnd = header.find("\r\n", lineStart);
        const std::string line = header.substr(lineStart, lineEnd - lineStart);
        EXPECT_LE(line.size(), 76u);
        const std::size_t open = line.find("=?shift_jis?B?");
        const std::size_t close = line.rfind("?=");
        ASSERT_NE(open, std::string::npos);
        ASSERT_NE(close, std::string::npos);
        EXPECT_LE(close + 2 - open, 75u);
        const std::string bytes =
            QByteArray::fromBase64(QByteArray::fromStdString(line.substr(open + 14, close - open - 14))).toStdString();
        const std::string text = platform::fromCp932(bytes);
        EXPECT_EQ(sjis(text), bytes) << "a character cut between words";
        joined += text;
        if (lineEnd == std::string::npos) break;
        lineStart = lineEnd + 2;
        EXPECT_EQ(header[lineStart], '\t');
      }
      EXPECT_EQ(joined, "file://" + path);
    }
  }
}

TEST_F(MhtConverterPage, PythonEmailReadsEveryPart) {
  std::string out = dir.file("page.mht");
  ASSERT_TRUE(MhtConverter().Convert(page, out));
  auto parsed = testsupport::parseWithPythonEmail(out);
  ASSERT_TRUE(parsed.ok);
  ASSERT_EQ(parsed.parts.size(), 4u);
  const std::tuple<const char*, std::string, std::string> expected[] = {
      {"text/html", page, storedPage}, {"text/css", css, "p { color: red }\n"},
      {"image/gif", gif, gifBytes}, {"image/png", png, pngBytes}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(parsed.parts[i].type, std::get<0>(expected[i]));
    EXPECT_EQ(parsed.parts[i].location, "file://" + std::get<1>(expected[i]));
    EXPECT_EQ(parsed.parts[i].body, std::get<2>(expected[i]));
  }
}

TEST_F(MhtConverterPage, ReadsBackIntoThePageText) {
  std::string out = dir.file("page.mht");
  ASSERT_TRUE(MhtConverter().Convert(page, out));
  testsupport::TempDir work;
  std::vector<std::string> parts;
  ASSERT_TRUE(ExtractMhtParts(out, work.path(), parts));
  ASSERT_EQ(parts, std::vector<std::string>{work.file("1.htm")});
  EXPECT_EQ(readFile(parts[0]), storedPage);
}

TEST_F(MhtConverterPage, FramePagesArePackedOnceDepthFirst) {
  std::string second = platform::joinPath(folder, "b.htm");
  ASSERT_TRUE(writeFile(second, "<frame src=\"ページ.htm\"><img src=\"img/a.gif\"><img src=\"c.bmp\">"));
  ASSERT_TRUE(writeFile(platform::joinPath(folder, "c.bmp"), "BM"));
  ASSERT_TRUE(writeFile(page, "<meta charset=utf-8><iframe src=\"b.htm\">b</iframe><img src=\"写真.png\">"));
  std::string out = dir.file("page.mht");
  ASSERT_TRUE(MhtConverter().Convert(page, out));
  auto parsed = testsupport::parseWithPythonEmail(out);
  ASSERT_TRUE(parsed.ok);
  std::vector<std::string> order;
  for (const auto& part : parsed.parts) order.push_back(platform::fileNameOf(part.location));
  EXPECT_EQ(order, (std::vector<std::string>{"ページ.htm", "b.htm", "a.gif", "c.bmp", "写真.png"}));
  // A UTF-8 page keeps its charset; its reference is stored as a character reference.
  EXPECT_EQ(parsed.parts[0].body, "<meta charset=utf-8><iframe src=\"b.htm\">b</iframe><img src=\"" + ncr("写真.png") + "\">");
}

TEST(MhtConverter, EucPageIsStoredInShiftJisAndSaysSo) {
  testsupport::TempDir dir;
  std::string utf8 = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=x-euc-jp\">\n<p>日本語の頁</p>\n";
  ASSERT_TRUE(writeFile(dir.file("euc.htm"), testsupport::iconvText(utf8, "EUC-JP")));
  ASSERT_TRUE(writeFile(dir.file("jis.html"), testsupport::iconvText(
      "<meta charset=\"iso-2022-jp\">\n<p>日本語の頁</p>\n", "ISO-2022-JP")));
  const std::pair<std::string, std::string> cases[] = {
      {"euc.htm", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=shift_jis\">\n<p>日本語の頁</p>\n"},
      {"jis.html", "<meta charset=\"shift_jis\">\n<p>日本語の頁</p>\n"},
  };
  for (const auto& [name, stored] : cases) {
    ASSERT_TRUE(MhtConverter().Convert(dir.file(name), dir.file("out.mht")));
    auto parsed = testsupport::parseWithPythonEmail(dir.file("out.mht"));
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(parsed.parts.size(), 1u);
    EXPECT_EQ(parsed.parts[0].body, sjis(stored)) << name;
  }
  EXPECT_FALSE(testsupport::fileExists(dir.file("euc.tmp"))) << "no work file beside the page";
}

TEST(MhtConverter, FailsWithoutThePageAndLeavesNoOutput) {
  testsupport::TempDir dir;
  EXPECT_FALSE(MhtConverter().Convert(dir.file("missing.htm"), dir.file("out.mht")));
  EXPECT_FALSE(MhtConverter().Convert(dir.path(), dir.file("out.mht")));
  EXPECT_FALSE(testsupport::fileExists(dir.file("out.mht")));
  ASSERT_TRUE(writeFile(dir.file("p.htm"), "<p>x</p>"));
  EXPECT_FALSE(MhtConverter().Convert(dir.file("p.htm"), dir.file("no/folder/out.mht")));
  // The unreadable output left the folder as it was.
  EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(MhtConverter, FileNameCaseMattersOnLinux) {
  testsupport::TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("a.gif"), "lower"));
  ASSERT_TRUE(writeFile(dir.file("A.gif"), "upper"));
  ASSERT_TRUE(writeFile(dir.file("p.htm"), "<img src=a.gif><img src=A.gif>"));
  ASSERT_TRUE(MhtConverter().Convert(dir.file("p.htm"), dir.file("p.mht")));
  auto parsed = testsupport::parseWithPythonEmail(dir.file("p.mht"));
  ASSERT_TRUE(parsed.ok);
  ASSERT_EQ(parsed.parts.size(), 3u);
  EXPECT_EQ(parsed.parts[1].body, "lower");
  EXPECT_EQ(parsed.parts[2].body, "upper");
}

TEST(MhtConverter, OnlyRegularFilesArePacked) {
  testsupport::TempDir dir;
  ASSERT_EQ(::mkfifo(dir.file("pipe.gif").c_str(), 0600), 0);
  ASSERT_TRUE(writeFile(dir.file("p.htm"), "<img src=pipe.gif><img src=file:///dev/zero><a href=.>x</a>"));
  ASSERT_TRUE(MhtConverter().Convert(dir.file("p.htm"), dir.file("p.mht")));
  auto parsed = testsupport::parseWithPythonEmail(dir.file("p.mht"));
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.parts.size(), 1u);
}

// Only regular files inside the page's folder tree are packed; every other
// local file stays a link in the page, whichever way it is named.
TEST(MhtConverter, FilesOutsideThePageFolderAreNotPacked) {
  testsupport::TempDir dir;
  const std::string site = dir.file("site");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(site + "/sub")));
  ASSERT_TRUE(writeFile(dir.file("id_key"), "private key"));
  ASSERT_TRUE(writeFile(site + "/in.gif", "inside"));
  ASSERT_TRUE(writeFile(site + "/sub/deep.gif", "deeper"));
  ASSERT_EQ(::symlink(dir.file("id_key").c_str(), (site + "/key.gif").c_str()), 0);
  ASSERT_EQ(::symlink((site + "/in.gif").c_str(), (site + "/sub/alias.gif").c_str()), 0);
  ASSERT_EQ(::symlink(dir.path().c_str(), (site + "/up").c_str()), 0);
  // A page in a subfolder may reach back up, as long as it stays in the tree.
  ASSERT_TRUE(writeFile(site + "/sub/b.htm", "<img src=\"../in.gif\"><img src=\"../../id_key\">"));
  const std::string html = "<iframe src=\"sub/b.htm\"></iframe>"
                           "<img src=\"file://" + dir.file("id_key") + "\">"
                           "<img src=\"" + dir.file("id_key") + "\">"
                           "<img src=\"../id_key\">"
                           "<img src=\"sub/../../id_key\">"
                           "<img src=\"key.gif\">"
                           "<img src=\"up/id_key\">"
                           "<img src=\"sub/alias.gif\">"
                           "<img src=\"file://" + site + "/sub/deep.gif\">"
                           "<img src=\"file:///etc/passwd\">";
  ASSERT_TRUE(writeFile(site + "/p.htm", html));
  ASSERT_TRUE(MhtConverter().Convert(site + "/p.htm", dir.file("p.mht")));
  auto parsed = testsupport::parseWithPythonEmail(dir.file("p.mht"));
  ASSERT_TRUE(parsed.ok);
  std::vector<std::string> packed;
  for (const auto& part : parsed.parts) {
    packed.push_back(part.body);
    EXPECT_EQ(part.body.find("private key"), std::string::npos) << part.location;
    EXPECT_EQ(part.body.find("root:"), std::string::npos) << part.location;
  }
  EXPECT_EQ(packed, (std::vector<std::string>{html, "<img src=\"../in.gif\"><img src=\"../../id_key\">", "inside",
                                              "deeper"}));
}

// A page saved in a home folder or in Downloads names what lies around it:
// only what the page shows is packed, never a hidden file or folder, never
// what a plain link points to, never a document of another kind.
TEST(MhtConverter, APageInAHomeFolderPacksNoPrivateFile) {
  testsupport::TempDir home;
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home.file(".ssh"))));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home.file("Documents"))));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home.file("Downloads/page_files"))));
  ASSERT_TRUE(writeFile(home.file(".ssh/id_rsa"), "-----BEGIN OPENSSH PRIVATE KEY-----"));
  ASSERT_TRUE(writeFile(home.file("Documents/secret.txt"), "my secret"));
  ASSERT_TRUE(writeFile(home.file("Downloads/bank.pdf"), "%PDF bank statement"));
  ASSERT_TRUE(writeFile(home.file("Downloads/page_files/logo.png"), "logo"));
  ASSERT_EQ(::symlink(home.file(".ssh").c_str(), home.file("Downloads/page_files/keys").c_str()), 0);
  const std::string homePage = "<img src=\".ssh/id_rsa\"><a href=\"Documents/secret.txt\">text</a>";
  ASSERT_TRUE(writeFile(home.file("page.html"), homePage));
  const std::string downloadsPage =
      "<a href=\"bank.pdf\">statement</a><img src=\"bank.pdf\"><iframe src=\"bank.pdf\"></iframe>"
      "<img src=\"page_files/logo.png\"><img src=\"page_files/keys/id_rsa\"><a href=\"page_files/logo.png\">x</a>";
  ASSERT_TRUE(writeFile(home.file("Downloads/page.html"), downloadsPage));
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {home.file("page.html"), {homePage}},
      {home.file("Downloads/page.html"), {downloadsPage, "logo"}},
  };
  for (const auto& [pagePath, bodies] : cases) {
    ASSERT_TRUE(MhtConverter().Convert(pagePath, home.file("out.mht")));
    auto parsed = testsupport::parseWithPythonEmail(home.file("out.mht"));
    ASSERT_TRUE(parsed.ok);
    std::vector<std::string> packed;
    for (const auto& part : parsed.parts) packed.push_back(part.body);
    EXPECT_EQ(packed, bodies) << pagePath;
  }
}

// What the page shows, by the element and by the kind its name gives.
TEST(MhtConverter, PacksWhatThePageShowsByElementAndKind) {
  testsupport::TempDir dir;
  for (const char* name : {"a.gif", "b.png", "c.jpg", "d.css", "e.js", "f.htm", "g.gif", "h.png", "i.bmp",
                           "j.css", "k.gif", "l.wav", "m.txt", "n.png", "o.gif", "p.png", "q.gif"})
    ASSERT_TRUE(writeFile(dir.file(name), std::string("<") + name + ">"));
  ASSERT_TRUE(writeFile(dir.file("d.css"), "@import \"j.css\"; body { background: url( 'k.gif' ) } /* url(q.gif) */"));
  const std::string html =
      "<body background=\"a.gif\"><img src=b.png><table><td background='c.jpg'></table>"
      "<link rel=\"alternate StyleSheet\" href=\"d.css\"><link rel=icon href=\"n.png\">"
      "<script src=\"e.js\">document.write('<img src=\"o.gif\">')</script><iframe src=\"f.htm\"></iframe>"
      "<p style=\"background-image:url(g.gif)\">x</p><style>p { background: url(\"h.png\") }</style>"
      "<!-- <img src=\"p.png\"> --><a href=\"i.bmp\">i</a><img src=\"l.wav\"><img src=\"m.txt\">"
      "<link rel=stylesheet href=\"i.bmp\">";
  ASSERT_TRUE(writeFile(dir.file("page.htm"), html));
  ASSERT_TRUE(MhtConverter().Convert(dir.file("page.htm"), dir.file("out.mht")));
  auto parsed = testsupport::parseWithPythonEmail(dir.file("out.mht"));
  ASSERT_TRUE(parsed.ok);
  std::vector<std::string> packed;
  for (const auto& part : parsed.parts) packed.push_back(platform::fileNameOf(part.location));
  EXPECT_EQ(packed, (std::vector<std::string>{"page.htm", "a.gif", "b.png", "c.jpg", "d.css", "j.css", "k.gif",
                                              "e.js", "f.htm", "g.gif", "h.png"}));
}

TEST(MhtConverter, ReferencesResolveLikeABrowserWould) {
  const std::string folder = "/data/site";
  const std::pair<std::string, std::string> cases[] = {
      {"img/a.gif", "/data/site/img/a.gif"},
      {"../up.css?v=2#x", "/data/up.css"},
      {"/abs/b.png", "/abs/b.png"},
      {"file:///abs/c.png", "/abs/c.png"},
      {"FILE://localhost/abs/d.png", "/abs/d.png"},
      {"file://abs/e.png", "/abs/e.png"},
      {"with%20blank.gif", "/data/site/with blank.gif"},
      {"http://host/x.gif", ""}, {"https://host/x.gif", ""}, {"ftp:x", ""},
      {"mailto:a@b", ""}, {"javascript:void(0)", ""}, {"//host/x.gif", ""},
      {"#top", ""}, {"", ""}, {"a%00b", ""},
  };
  for (const auto& [ref, path] : cases) EXPECT_EQ(mime::localPathOfReference(ref, folder), path) << ref;
}

}  // namespace
