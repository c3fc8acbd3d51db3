// Drawing a web page, a MIME HTML archive or a mail into the thumbnail's
// image: what the page may show (its own pictures and style sheets, the
// parts of an archive or a mail), what it may not (anything else on the
// machine, devices, FIFOs), and the time limit of the whole drawing.

#include "document/html_page_drawing.h"
#include "document/image_engine.h"
#include "formats/html_page_document.h"
#include "formats/mht_converter.h"
#include "formats/mime_codecs.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/sjis_codec.h"
#include "tests/formats/real_world_mails.h"
#include "tests/shell/import_fixtures.h"
#include "tests/support/child_process.h"
#include "tests/support/test_env.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <future>
#include <vector>

namespace {

using testsupport::writeFile;

bool writeSquare(const std::string& path, QColor colour, int side = 60) {
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(colour);
  return image.save(QString::fromStdString(path), "PNG");
}

std::string squareBytes(QColor colour) {
  QImage image(60, 60, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// Pixels of about this colour in the drawing.
int pixelsOf(const QImage& image, QColor colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - colour.red()) < 30 && std::abs(c.green() - colour.green()) < 30 &&
          std::abs(c.blue() - colour.blue()) < 30)
        ++count;
    }
  return count;
}

struct Drawn {
  bool drawn = false;
  int loaded = 0;
  int refused = 0;
  QImage image;
};

Drawn draw(const std::string& path, const PageLimits& limits = PageLimits{}) {
  ImageEngine ctrl;
  HtmlPageDrawing drawing;
  drawing.SetLimits(limits);
  Drawn drawn;
  drawn.drawn = drawing.Draw(ctrl, path);
  drawn.loaded = drawing.loadedResources();
  drawn.refused = drawing.refusedResources();
  drawn.image = ctrl.heldImage();
  return drawn;
}

const QColor kRed(220, 20, 20);
const QColor kBlue(20, 20, 220);
const QColor kGreen(20, 200, 20);
const QColor kYellow(230, 230, 20);

// Dark pixels: text drawn on the page.
int inkOf(const QImage& image) {
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) ++ink;
  return ink;
}

// A mail is drawn as a mail program shows it: the words of a report's every
// part, a mail without header or with parts that cannot be told apart as
// its text, and a mail of an attachment alone by its sender, subject and
// the attachment's name, never as a blank page or none.
TEST(HtmlPageDrawing, AMailShowsWhatAMailProgramShows) {
  testsupport::TempDir dir;
  auto mails = mailfixtures::realWorldMails();
  mails.push_back({"attachment only", mailfixtures::attachmentOnlyMail(), "estimate.pdf"});
  for (const auto& mail : mails) {
    SCOPED_TRACE(mail.name);
    const std::string path = dir.file("mail.eml");
    ASSERT_TRUE(writeFile(path, mail.bytes));
    PageSource source;
    ASSERT_TRUE(readPageSource(path, PageLimits{}, source));
    EXPECT_TRUE(QTextDocumentFragment::fromHtml(source.html).toPlainText().contains(QString::fromStdString(mail.shownWord)))
        << source.html.toStdString();
    const Drawn drawn = draw(path);
    ASSERT_TRUE(drawn.drawn);
    EXPECT_GT(inkOf(drawn.image), 50);
  }
}

// Pictures named by a page come only from its own folder, only as regular
// files: /dev/zero grew the memory without end and a FIFO held the drawing
// for ever. The drawing runs in a child, where a hang ends in an alarm.
TEST(HtmlPageDrawing, APageShowsOnlyRegularFilesOfItsOwnFolder) {
  testsupport::TempDir dir;
  const std::string site = dir.file("site");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(site + "/.hidden")));
  ASSERT_TRUE(writeSquare(dir.file("outside.png"), kRed));
  ASSERT_TRUE(writeSquare(site + "/.hidden/green.png", kGreen));
  ASSERT_TRUE(writeSquare(site + "/blue.png", kBlue));
  ASSERT_EQ(::mkfifo((site + "/fifo.png").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(dir.file("outside.png").c_str(), (site + "/link.png").c_str()), 0);
  ASSERT_TRUE(writeFile(site + "/page.htm",
                        "<p>見出し</p><img src=\"file:///dev/zero\"><img src=\"fifo.png\"><img src=\"../outside.png\">"
                        "<img src=\"link.png\"><img src=\"" + dir.file("outside.png") + "\">"
                        "<img src=\".hidden/green.png\"><img src=\"blue.png\"><img src=\"http://example.com/x.png\">"));
  const auto end = testsupport::runInChild([&] {
    const Drawn drawn = draw(site + "/page.htm");
    return drawn.drawn && drawn.loaded == 1 && pixelsOf(drawn.image, kBlue) > 1000 &&
           pixelsOf(drawn.image, kRed) == 0 && pixelsOf(drawn.image, kGreen) == 0;
  });
  EXPECT_EQ(end, testsupport::ChildEnd::True);
}

// A picture whose header claims more pixels than any reader decodes is
// refused unread, even with Qt's readers unlimited; and drawing a page
// leaves their allocation limit, a setting of the whole process, as the
// program set it.
TEST(HtmlPageDrawing, APictureClaimingTooManyPixelsIsRefusedAndTheReadersLimitIsLeftAlone) {
  testsupport::TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("bomb.png"), importtest::pngOfZeros(16400, 16400)));
  ASSERT_TRUE(writeSquare(dir.file("blue.png"), kBlue));
  ASSERT_TRUE(writeFile(dir.file("page.htm"), "<p>見出し</p><img src=\"bomb.png\"><img src=\"blue.png\">"));
  for (const int limit : {QImageReader::allocationLimit(), 0}) {
    SCOPED_TRACE("reader limit " + std::to_string(limit) + " MB");
    const auto end = testsupport::runInChild([&] {
      QImageReader::setAllocationLimit(limit);
      const Drawn drawn = draw(dir.file("page.htm"));
      return drawn.drawn && drawn.loaded == 1 && drawn.refused == 1 && pixelsOf(drawn.image, kBlue) > 1000 &&
             QImageReader::allocationLimit() == limit;
    });
    EXPECT_EQ(end, testsupport::ChildEnd::True);
  }
}

// A received mail names the same: its pictures come from its own parts,
// by Content-ID and by Content-Location, and from nowhere else.
TEST(HtmlPageDrawing, AMailShowsThePicturesItHolds) {
  testsupport::TempDir dir;
  const std::string mail =
      "From: sato@example.jp\r\nSubject: =?utf-8?B?" + mime::base64Encode("お知らせ") +
      "?=\r\nMIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b1\"\r\n\r\n"
      "--b1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
      "<p>お知らせ</p><img src=\"cid:red@mail\"><img src=\"blue.png\"><img src=\"file:///dev/zero\">"
      "<img src=\"" + dir.file("green.png") + "\">\r\n"
      "--b1\r\nContent-Type: image/png\r\nContent-ID: <red@mail>\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
      mime::base64EncodeLines(squareBytes(kRed)) +
      "--b1\r\nContent-Type: image/png\r\nContent-Location: blue.png\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
      mime::base64EncodeLines(squareBytes(kBlue)) + "--b1--\r\n";
  ASSERT_TRUE(writeFile(dir.file("mail.eml"), mail));
  ASSERT_TRUE(writeSquare(dir.file("green.png"), kGreen));
  const auto end = testsupport::runInChild([&] {
    const Drawn drawn = draw(dir.file("mail.eml"));
    return drawn.drawn && drawn.loaded == 2 && pixelsOf(drawn.image, kRed) > 1000 &&
           pixelsOf(drawn.image, kBlue) > 1000 && pixelsOf(drawn.image, kGreen) == 0;
  });
  EXPECT_EQ(end, testsupport::ChildEnd::True);
}

// A page kept as MIME HTML is drawn from the archive alone, with its style
// sheet and the pictures it names, after the page's folder is gone.
TEST(HtmlPageDrawing, AnArchiveIsDrawnWithItsStyleSheetAndPictures) {
  testsupport::TempDir dir;
  const std::string site = dir.file("サイト");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(site + "/ページ_files")));
  ASSERT_TRUE(writeSquare(site + "/ページ_files/赤.png", kRed));
  ASSERT_TRUE(writeSquare(site + "/ページ_files/tile.png", kBlue, 8));
  ASSERT_TRUE(writeFile(site + "/ページ_files/様式.css",
                        "body { background-color: #14c814 }\nh1 { color: #1414dc }\n"
                        "td { background-image: url(tile.png) }\n"));
  ASSERT_TRUE(writeFile(site + "/ページ.htm",
                        "<html><head><meta charset=utf-8><link rel=stylesheet href=\"ページ_files/様式.css\"></head>"
                        "<body><h1>見出し</h1><img src=\"ページ_files/赤.png\">"
                        "<table><tr><td>表の中身は背景の画像の上に書かれます。表の中身は背景の画像の上に書かれます。</td></tr></table>"
                        "</body></html>"));
  ASSERT_TRUE(MhtConverter().Convert(site + "/ページ.htm", dir.file("kept.mht")));
  ASSERT_TRUE(QDir(QString::fromStdString(site)).removeRecursively());

  const Drawn drawn = draw(dir.file("kept.mht"));
  ASSERT_TRUE(drawn.drawn);
  EXPECT_EQ(drawn.loaded, 3) << "style sheet, picture and the sheet's tile";
  EXPECT_GT(pixelsOf(drawn.image, kGreen), 100000) << "the style sheet's background";
  EXPECT_GT(pixelsOf(drawn.image, kRed), 3000) << "the picture inside the archive";
  EXPECT_GT(pixelsOf(drawn.image, kBlue), 1000) << "the sheet's picture";
}

// An archive finds its parts by their locations wherever the page was:
// at every length of the folders before it, with ASCII and Japanese names,
// every place of a double-byte character against a fold of the header is met.
TEST(HtmlPageDrawing, AnArchiveFindsItsPartsAtEveryFolderLength) {
  testsupport::TempDir dir;
  ASSERT_TRUE(writeSquare(dir.file("赤.png"), kRed, 4));
  ASSERT_TRUE(writeFile(dir.file("様式.css"), "td { background-image: url(tile.png) }\n"));
  for (const std::string unit : {"a", "あ"}) {
    for (int length = 1; length <= 60; ++length) {
      std::string padding;
      for (int i = 0; i < length; ++i) padding += unit;
      const std::string site = dir.file(padding) + "/サイト";
      const std::string files = site + "/ページ_files";
      ASSERT_TRUE(QDir().mkpath(QString::fromStdString(files)));
      ASSERT_TRUE(QFile::copy(QString::fromStdString(dir.file("赤.png")), QString::fromStdString(files + "/赤.png")));
      ASSERT_TRUE(QFile::copy(QString::fromStdString(dir.file("赤.png")), QString::fromStdString(files + "/tile.png")));
      ASSERT_TRUE(QFile::copy(QString::fromStdString(dir.file("様式.css")), QString::fromStdString(files + "/様式.css")));
      ASSERT_TRUE(writeFile(site + "/ページ.htm",
                            "<html><head><link rel=stylesheet href=\"ページ_files/様式.css\"></head>"
                            "<body><img src=\"ページ_files/赤.png\"><table><tr><td>表</td></tr></table></body></html>"));
      const std::string archive = dir.file(std::to_string(length) + ".mht");
      ASSERT_TRUE(MhtConverter().Convert(site + "/ページ.htm", archive));
      PageSource source;
      ASSERT_TRUE(readPageSource(archive, PageLimits{}, source));
      std::vector<QUrl> locations;
      for (const PagePart& part : source.parts) locations.push_back(part.location);
      const std::vector<QUrl> expected = {
          QUrl::fromLocalFile(QString::fromStdString(site + "/ページ.htm")),
          QUrl::fromLocalFile(QString::fromStdString(files + "/様式.css")),
          QUrl::fromLocalFile(QString::fromStdString(files + "/tile.png")),
          QUrl::fromLocalFile(QString::fromStdString(files + "/赤.png"))};
      EXPECT_EQ(locations, expected) << site;
      HtmlPageDocument page(source, PageLimits{}, platform::monotonicMs());
      page.setPage(source.html);
      page.setTextWidth(200);
      page.size();  // lays the page out: its pictures are read
      EXPECT_EQ(page.loaded(), 3) << site;
      ASSERT_TRUE(QDir(QString::fromStdString(dir.file(padding))).removeRecursively());
    }
  }
}

// The drawing has a time limit of its own: once it is spent no further
// picture is read and the page is drawn as far as it came. The clock is the
// test's: every look at it moves it on by two seconds (two looks before the
// page is parsed, one for each picture).
TEST(HtmlPageDrawing, ThePageIsDrawnAsFarAsItCameWithinTheTimeLimit) {
  testsupport::TempDir dir;
  const QColor colours[] = {kRed, kBlue, kGreen, kYellow};
  std::string html = "<p>四枚の画像</p>";
  for (int i = 0; i < 4; ++i) {
    const std::string name = std::to_string(i) + ".png";
    ASSERT_TRUE(writeSquare(dir.file(name), colours[i]));
    html += "<img src=\"" + name + "\">";
  }
  ASSERT_TRUE(writeFile(dir.file("page.html"), html));
  std::int64_t now = 0;
  platform::setMonotonicClockForTests([&now] { return now += 2000; });
  PageLimits limits;
  limits.timeMs = 7000;
  const Drawn drawn = draw(dir.file("page.html"), limits);
  platform::setMonotonicClockForTests({});
  ASSERT_TRUE(drawn.drawn);
  EXPECT_EQ(drawn.loaded, 2);
  EXPECT_GE(drawn.refused, 2);
  EXPECT_GT(pixelsOf(drawn.image, kRed), 3000);
  EXPECT_GT(pixelsOf(drawn.image, kBlue), 3000);
  EXPECT_EQ(pixelsOf(drawn.image, kGreen), 0);
  EXPECT_EQ(pixelsOf(drawn.image, kYellow), 0);
}

// Qt's rich-text layout goes on by a timer of the thread it runs on, which
// only a thread Qt started has: drawn elsewhere, Qt warned and a long page's
// layout stopped after its first pass, leaving the lower part of the
// thumbnail blank.
TEST(HtmlPageDrawing, ALongPageIsLaidOutAndDrawnWhole) {
  testsupport::TempDir dir;
  std::string html;
  for (int i = 0; i < 400; ++i)
    html += "<p>" + std::to_string(i) + " 行目：長いページの本文がここまで続きます。"
            "Long pages are laid out in several passes.</p>";
  ASSERT_TRUE(writeFile(dir.file("long.htm"), html));
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
    warnings << text;
  });
  const Drawn drawn = draw(dir.file("long.htm"));
  qInstallMessageHandler(previous);
  ASSERT_TRUE(drawn.drawn);
  EXPECT_TRUE(warnings.filter(QStringLiteral("QBasicTimer")).isEmpty()) << warnings.join('\n').toStdString();
  const QImage bottom = drawn.image.copy(0, HtmlPageDrawing::kSide * 3 / 4, HtmlPageDrawing::kSide, HtmlPageDrawing::kSide / 4);
  EXPECT_GT(pixelsOf(bottom, QColor(0, 0, 0)), 200);
}

// Blocks nested deeper than the cap lose their tags and keep their text;
// what closes itself is no nesting, and a script's text is no markup.
// Tables inside more tables than their own cap lose their table tags.
TEST(HtmlPageDrawing, MarkupNestedTooDeeplyIsUnwrapped) {
  const std::pair<QString, QString> cases[] = {
      {"<div><div><div>x</div></div></div>", "<div><div>x</div></div>"},
      {"<div><p>a<p>b<p>c</div>", "<div><p>a<p>b<p>c</div>"},
      {"<div><span title='>'><b>x</b></span></div>", "<div><span title='>'>x</span></div>"},
      {"<div><br/><img src=a><i>x</i></div>", "<div><br/><img src=a><i>x</i></div>"},
      {"<div><script>if (a<b) c();</script><em>x</em></div>", "<div><script>if (a<b) c();</script><em>x</em></div>"},
      {"<!-- <div><div><div> --><u>x</u>", "<!-- <div><div><div> --><u>x</u>"},
      {"<table><tr><td><table><tr><td>x</td></tr></table></td><td>y</td></tr></table>",
       "<table><tr><td>x</td><td>y</td></tr></table>"},
      {"<table><tr><td>a<table><tr><td>x</table>b</td><td>y</td></table>",
       "<table><tr><td>a" "x" "b</td><td>y</td></table>"},
      {"<table><tbody><tr><th>a</th></tr></tbody></table><table><tr><td>b</td></tr></table>",
       "<table><tbody><tr><th>a</th></tr></tbody></table><table><tr><td>b</td></tr></table>"},
  };
  for (const auto& [html, capped] : cases) EXPECT_EQ(capMarkupNesting(html, 2, 1), capped) << html.toStdString();
}

// A page of 200 000 nested blocks (2.2 MB) held the import's drawing of its
// thumbnail for minutes; the drawing runs in a child, where a hang ends in
// an alarm.
TEST(HtmlPageDrawing, APageOfDeeplyNestedBlocksIsDrawn) {
  testsupport::TempDir dir;
  std::string html;
  for (int i = 0; i < 200000; ++i) html += "<div>";
  html += "<p>奥</p>";
  for (int i = 0; i < 200000; ++i) html += "</div>";
  ASSERT_TRUE(writeFile(dir.file("deep.htm"), html));
  const auto end = testsupport::runInChild([&] { return draw(dir.file("deep.htm")).drawn; });
  EXPECT_EQ(end, testsupport::ChildEnd::True);
}

// Each table is laid out again for every table around it: 22 nested tables
// (727 bytes) held the drawing for over half a minute, 128 for good.
TEST(HtmlPageDrawing, APageOfDeeplyNestedTablesIsDrawn) {
  testsupport::TempDir dir;
  std::string html;
  for (int i = 0; i < 128; ++i) html += "<table border=1><tr><td>表";
  for (int i = 0; i < 128; ++i) html += "</td></tr></table>";
  ASSERT_TRUE(writeFile(dir.file("tables.htm"), html));
  const auto end = testsupport::runInChild([&] { return draw(dir.file("tables.htm")).drawn; });
  EXPECT_EQ(end, testsupport::ChildEnd::True);
}

// The parse, the layout and the drawing share the time limit: a page whose
// parse is still going on when it is spent is not drawn, and the import
// goes on without waiting for it. The test holds the parse until the
// drawing has answered; the next page is drawn once the held one is done.
TEST(HtmlPageDrawing, APageWhoseParseOutlastsTheTimeLimitIsNotDrawn) {
  testsupport::TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("page.htm"), "<p>遅いページ</p>"));
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  ImageEngine ctrl;
  HtmlPageDrawing held;
  PageLimits limits;
  limits.timeMs = 50;
  held.SetLimits(limits);
  held.SetBeforeParseForTests([released] { released.wait(); });
  EXPECT_FALSE(held.Draw(ctrl, dir.file("page.htm")));
  release.set_value();
  const Drawn next = draw(dir.file("page.htm"));
  EXPECT_TRUE(next.drawn);
  EXPECT_GT(pixelsOf(next.image, QColor(0, 0, 0)), 20);
}

TEST(HtmlPageDrawing, EncodedWordsOfALocationAreDecoded) {
  const std::string sjisUrl = *platform::toCp932("file:///写真.png");
  const std::pair<std::string, std::string> cases[] = {
      {"=?shift_jis?B?" + mime::base64Encode(sjisUrl) + "?= ", "file:///写真.png "},
      // Archives written before, folded inside a character (写 is split).
      {"=?shift_jis?B?" + mime::base64Encode(sjisUrl.substr(0, 9)) + "?=\r\n\t=?shift_jis?B?" +
           mime::base64Encode(sjisUrl.substr(9)) + "?= ",
       "file:///写真.png "},
      {"=?SHIFT_JIS?B?" + mime::base64Encode(sjisUrl.substr(0, 9)) + "?= =?shift_jis?B?" +
           mime::base64Encode(sjisUrl.substr(9)) + "?= x =?utf-8?B?" + mime::base64Encode("表") + "?=",
       "file:///写真.png x 表"},
      {"=?utf-8?B?" + mime::base64Encode("file:///a/") + "?=\r\n\t=?utf-8?B?" + mime::base64Encode("b.png") + "?=",
       "file:///a/b.png"},
      {"=?iso-8859-1?Q?caf=E9_x?=", "café x"},
      {"plain.png", "plain.png"},
      {"=?broken", "=?broken"},
  };
  for (const auto& [encoded, text] : cases) EXPECT_EQ(decodeEncodedWords(encoded), text) << encoded;
}

}  // namespace
