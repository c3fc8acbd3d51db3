// The full-text wrapper: which file of an item is searched, web pages and
// mails in their text, the extraction programs, and what is deleted after.

#include "catalogue/fulltext_search.h"

#include "catalogue/office_archive_text.h"

#include "platform/sjis_codec.h"
#include "tests/support/sjis_bytes.h"
#include "tests/support/test_env.h"
#include "tests/formats/charset_fixtures.h"
#include "tests/formats/real_world_mails.h"

#include <QFont>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>
#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace {

using testsupport::fileExists;
using testsupport::writeFile;

using testsupport::sjis;
std::size_t officeMemberLimit() { return officetext::kMaxMemberBytes; }

ItemInfo item(const std::string& title, const std::string& ext, int imageLevel, int fullTextLevel,
              const std::string& textExt = {}) {
  ItemInfo i;
  i.ItemNo = 1;
  i.Title = title;
  i.Ext = ext;
  i.ImageLevel = imageLevel;
  i.FullTextLevel = fullTextLevel;
  i.TextExt = textExt;
  return i;
}

class Fulltext : public ::testing::Test {
 protected:
  void SetUp() override {
    search.SetTextCacheFolder(dir.file("textcache"));
    ASSERT_TRUE(search.Init(dir.path()));
  }
  int Hit(const ItemInfo& i) {
    int hit = -1;
    EXPECT_TRUE(search.SearchItemFile(dir.path(), i, hit)) << search.LastError();
    return hit;
  }
  testsupport::TempDir dir;
  FulltextSearch search;
};

TEST(JoinWords, ByMode) {
  const std::vector<std::string> w = {"abc", "de"};
  EXPECT_EQ(FulltextSearch::JoinWords(w, fulltextmode::kContains), "*abc* #or# *de*");
  EXPECT_EQ(FulltextSearch::JoinWords(w, fulltextmode::kExact), "\"abc\" #or# \"de\"");
  EXPECT_EQ(FulltextSearch::JoinWords(w, fulltextmode::kPrefix), "abc* #or# de*");
  EXPECT_EQ(FulltextSearch::JoinWords(w, fulltextmode::kSuffix), "*abc #or# *de");
  EXPECT_EQ(FulltextSearch::JoinWords(w, 99), " #or# ");
  EXPECT_EQ(FulltextSearch::JoinWords({}, 0), "");
  EXPECT_EQ(FulltextSearch::JoinWords({"say \"hi\""}, 0), "\"say \"\"hi\"\"\"");
}

TEST(FulltextInit, RefusesAnEmptyOrTooLongLibraryFolder) {
  FulltextSearch s;
  EXPECT_FALSE(s.Init(""));
  EXPECT_EQ(s.LastError(), "DllPathが長すぎます。");
  EXPECT_FALSE(s.Init("/" + std::string(260, 'x')));
  EXPECT_EQ(s.LastError(), "DllPathが長すぎます。");
  EXPECT_TRUE(s.Init("/" + std::string(259, 'x')));
}

TEST_F(Fulltext, AttachedTextOfAnImageIsSearchedAndKept) {
  writeFile(dir.file("p.bmp.TXT"), sjis("請求書の金額"));
  ASSERT_TRUE(search.RegisterString({"金額"}, fulltextmode::kContains));
  EXPECT_EQ(Hit(item("p", "bmp", 1, 1, "TXT")), 1);
  EXPECT_TRUE(fileExists(dir.file("p.bmp.TXT")));
  ASSERT_TRUE(search.RegisterString({"住所"}, fulltextmode::kContains));
  EXPECT_EQ(Hit(item("p", "bmp", 1, 1, "TXT")), 0);
}

TEST_F(Fulltext, ImageWithoutTextIsNeverAHit) {
  writeFile(dir.file("p.bmp"), "金額");
  ASSERT_TRUE(search.RegisterString({"a"}, fulltextmode::kContains));
  EXPECT_EQ(Hit(item("p", "bmp", 1, 0)), 0);
}

TEST_F(Fulltext, DocumentItselfAtLevelThree) {
  writeFile(dir.file("memo.txt"), sjis("会議の議事録"));
  ASSERT_TRUE(search.RegisterString({"議事録"}, fulltextmode::kContains));
  EXPECT_EQ(Hit(item("memo", "txt", 0, 3)), 1);
  EXPECT_TRUE(fileExists(dir.file("memo.txt")));
}

// Short EUC-JP texts that start with half-width katakana, whose two-byte
// form reads as Shift-JIS kanji, are still read as EUC-JP.
TEST_F(Fulltext, EucJpTextWithHalfWidthKatakanaIsFound) {
  for (const char* text : {"ｱｲｳｴｵ見積書", "ﾒﾓ 会議", "ﾃﾞｰﾀの一覧"}) {
    SCOPED_TRACE(text);
    writeFile(dir.file("memo.txt"), testsupport::iconvText(text, "EUC-JP"));
    for (const std::string& word : {std::string(text).substr(0, 6), std::string(text).substr(std::string(text).size() - 6)}) {
      ASSERT_TRUE(search.RegisterString({word}, fulltextmode::kContains));
      EXPECT_EQ(Hit(item("memo", "txt", 0, 3)), 1) << word;
    }
  }
}

TEST_F(Fulltext, WebPageIsSearchedInItsTextWithoutTags) {
  writeFile(dir.file("page.HTM"),
            "<html><head><meta charset=\"utf-8\"></head><body>見積<b>書</b> <a href=\"x\">link</a>"
            "</body></html>");
  ASSERT_TRUE(search.RegisterString({"見積書"}, fulltextmode::kContains));
  EXPECT_EQ(Hit(item("page", "HTM", 0, 1)), 1);
  ASSERT_TRUE(search.RegisterString({"href"}, fulltextmode::kContains));
  EXPECT_EQ(Hit(item("page", "HTM", 0, 1)), 0);
  EXPECT_FALSE(fileExists(search.WorkTextPath()));
}

const char* kMail =
    "From: a@example.com\r\n"
    "Subject: test\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/alternative; boundary=\"b1\"\r\n"
    "\r\n"
    "--b1\r\n"
    "Content-Type: text/plain; charset=\"utf-8\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "5pys5paH44Gu44OG44Kt44K544OI\r\n"  // 本文のテキスト
    "--b1\r\n"
    "Content-Type: text/html; charset=\"iso-2022-jp\"\r\n"
    "\r\n"
    "<p>\x1b$B;qNA\x1b(B</p>\r\n"  // 資料
    "--b1--\r\n";

// Mails as they come: what a mail program shows of each is searched, none
// is taken for a damaged one.
TEST_F(Fulltext, RealWorldMailsAreSearchedInWhatTheyShow) {
  for (const auto& mail : mailfixtures::realWorldMails()) {
    SCOPED_TRACE(mail.name);
    writeFile(dir.file("m.eml"), mail.bytes);
    ASSERT_TRUE(search.RegisterString({mail.shownWord}, fulltextmode::kContains));
    EXPECT_EQ(Hit(item("m", "eml", 2, 1)), 1);
  }
  writeFile(dir.file("m.eml"), mailfixtures::attachmentOnlyMail());
  EXPECT_EQ(Hit(item("m", "eml", 2, 1)), 0);
  EXPECT_EQ(search.NoTextCount(), 0) << search.LastNoTextReason();
}

TEST_F(Fulltext, MailAndMimeHtmlAreSearchedInEveryTextPart) {
  writeFile(dir.file("m.eml"), kMail);
  writeFile(dir.file("m.mht"), kMail);
  for (const char* ext : {"eml", "mht"}) {
    ASSERT_TRUE(search.RegisterString({"テキスト"}, fulltextmode::kContains));
    EXPECT_EQ(Hit(item("m", ext, 0, 1)), 1) << ext;
    ASSERT_TRUE(search.RegisterString({"資料"}, fulltextmode::kContains));
    EXPECT_EQ(Hit(item("m", ext, 0, 1)), 1) << ext;
    ASSERT_TRUE(search.RegisterString({"p"}, fulltextmode::kExact));
    EXPECT_EQ(Hit(item("m", ext, 0, 1)), 0) << ext;
  }
}

TEST_F(Fulltext, ExtractorOutputIsSearched) {
  const std::string fake = dir.file("fake-catdoc");
  writeFile(fake, "#!/bin/sh\n[ \"$1\" = -d ] || exit 3\nprintf '契約書の本文'\n");
  ::chmod(fake.c_str(), 0755);
  search.SetExtractorPrograms(fake, fake);
  writeFile(dir.file("c.doc"), "binary");
  ASSERT_TRUE(search.RegisterString({"契約書"}, fulltextmode::kContains));
  EXPECT_EQ(Hit(item("c", "doc", 0, 1)), 1);
  EXPECT_EQ(search.NoTextCount(), 0);
  EXPECT_TRUE(fileExists(dir.file("c.doc")));
  EXPECT_FALSE(fileExists(search.WorkTextPath()));
}

TEST_F(Fulltext, NoExtractorMeansNoTextReportedNeverAHit) {
  search.SetExtractorPrograms(dir.file("no-such-catdoc"), dir.file("no-such-xls2csv"));
  writeFile(dir.file("c.doc"), "契約書");
  writeFile(dir.file("s.xls"), "契約書");
  writeFile(dir.file("p.pdf"), "契約書");
  ASSERT_TRUE(search.RegisterString({"契約書"}, fulltextmode::kContains));
  EXPECT_EQ(Hit(item("c", "doc", 0, 1)), 0);
  EXPECT_EQ(Hit(item("s", "xls", 0, 1)), 0);
  EXPECT_EQ(Hit(item("p", "pdf", 0, 1)), 0);
  EXPECT_EQ(search.NoTextCount(), 3);
  EXPECT_NE(search.LastNoTextReason().find("p.pdf"), std::string::npos);
}

void agePast(const std::string& path) {
  const timespec old[2] = {{1600000000, 0}, {1600000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
}

void writePdf(const std::string& path, const QString& text) {
  QPdfWriter pdf(QString::fromStdString(path));
  QPainter painter(&pdf);
  painter.setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 14));
  painter.drawText(QPointF(200, 400), text);
}

// The extractor runs once for a document; a later search (of this search
// object or a later one) reads the kept text, until the document changes.
// What a failing run said is kept as well; a missing program is not.
TEST_F(Fulltext, ExtractedTextIsKeptUntilTheDocumentChanges) {
  const std::string runs = dir.file("runs");
  const std::string fake = dir.file("fake-catdoc");
  // -d utf-8 <document>
  writeFile(fake, "#!/bin/sh\necho run >> '" + runs + "'\ncase \"$3\" in *bad*) exit 1;; esac\ncat \"$3\"\n");
  ::chmod(fake.c_str(), 0755);
  search.SetExtractorPrograms(fake, fake);
  const std::string doc = dir.file("a.doc");
  const auto runCount = [&] { return static_cast<int>(testsupport::readFile(runs).size() / 4); };
  writeFile(doc, "旧版の見積書");
  agePast(doc);
  ASSERT_TRUE(search.RegisterString({"旧版"}, fulltextmode::kContains));
  EXPECT_EQ(Hit(item("a", "doc", 0, 1)), 1);
  EXPECT_EQ(Hit(item("a", "doc", 0, 1)), 1);
  EXPECT_EQ(runCount(), 1);
  // The same size, written just now.
  writeFile(doc, "新版の見積書");
  EXPECT_EQ(Hit(item("a", "doc", 0, 1)), 0);
  ASSERT_TRUE(search.RegisterString({"新版"}, fulltextmode::kContains));
  EXPECT_EQ(Hit(item("a", "doc", 0, 1)), 1);
  EXPECT_EQ(runCount(), 3);
  // The old modification time put back: still another state of the file.
  agePast(doc);
  EXPECT_EQ(Hit(item("a", "doc", 0, 1)), 1);
  FulltextSearch later;
  later.SetTextCacheFolder(dir.file("textcache"));
  later.SetExtractorPrograms(fake, fake);
  ASSERT_TRUE(later.Init(dir.path()));
  ASSERT_TRUE(later.RegisterString({"新版"}, fulltextmode::kContains));
  int hit = -1;
  ASSERT_TRUE(later.SearchItemFile(dir.path(), item("a", "doc", 0, 1), hit));
  EXPECT_EQ(hit, 1);
  EXPECT_EQ(runCount(), 4);
  // A document that fails is no text each time, from one run.
  writeFile(dir.file("bad.doc"), "新版");
  agePast(dir.file("bad.doc"));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Hit(item("bad", "doc", 0, 1)), 0);
  EXPECT_EQ(runCount(), 5);
  EXPECT_EQ(search.NoTextCount(), 2);
  EXPECT_NE(search.LastNoTextReason().find("failed with exit code 1"), std::string::npos);
  // Without the program there is no text, and none is kept for later.
  search.SetExtractorPrograms(dir.file("no-such-catdoc"), fake);
  writeFile(dir.file("b.doc"), "新版");
  agePast(dir.file("b.doc"));
  EXPECT_EQ(Hit(item("b", "doc", 0, 1)), 0);
  search.SetExtractorPrograms(fake, fake);
  EXPECT_EQ(Hit(item("b", "doc", 0, 1)), 1);
}

// A desktop whose texts pass the cache's bound: the first search keeps what
// fits, and the next finds those texts there and extracts only the rest,
// search after search.
TEST_F(Fulltext, TextsPastTheCacheBoundKeepWhatFits) {
  const std::string runs = dir.file("runs");
  const std::string fake = dir.file("fake-catdoc");
  writeFile(fake, "#!/bin/sh\necho run >> '" + runs + "'\ncat \"$3\"\n");
  ::chmod(fake.c_str(), 0755);
  const auto runCount = [&] { return static_cast<int>(testsupport::readFile(runs).size() / 4); };
  const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f"};
  for (const std::string& name : names) {
    writeFile(dir.file(name + ".doc"), "見積書" + std::string(1000, 'x'));
    agePast(dir.file(name + ".doc"));
  }
  // Room for three texts.
  FulltextSearch bounded;
  bounded.SetTextCacheFolder(dir.file("small-cache"), 3500);
  bounded.SetExtractorPrograms(fake, fake);
  for (int pass = 1; pass <= 3; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_TRUE(bounded.Init(dir.path()));
    ASSERT_TRUE(bounded.RegisterString({"見積書"}, fulltextmode::kContains));
    const int before = runCount();
    for (const std::string& name : names) {
      int hit = -1;
      ASSERT_TRUE(bounded.SearchItemFile(dir.path(), item(name, "doc", 0, 1), hit));
      EXPECT_EQ(hit, 1) << name;
    }
    EXPECT_EQ(runCount() - before, pass == 1 ? 6 : 3);
  }
}

// A PDF edited and searched again at once is searched in its new text.
TEST_F(Fulltext, AnEditedPdfIsSearchedInItsNewText) {
  const std::string pdf = dir.file("p.pdf");
  writePdf(pdf, QStringLiteral("旧版の見積書"));
  agePast(pdf);
  ASSERT_TRUE(search.RegisterString({"旧版"}, fulltextmode::kContains));
  EXPECT_EQ(Hit(item("p", "pdf", 0, 1)), 1);
  EXPECT_EQ(Hit(item("p", "pdf", 0, 1)), 1);
  writePdf(pdf, QStringLiteral("新版の見積書"));
  EXPECT_EQ(Hit(item("p", "pdf", 0, 1)), 0);
  ASSERT_TRUE(search.RegisterString({"新版"}, fulltextmode::kContains));
  EXPECT_EQ(Hit(item("p", "pdf", 0, 1)), 1);
  EXPECT_EQ(search.NoTextCount(), 0) << search.LastNoTextReason();
}

TEST_F(Fulltext, FailingExtractorIsNoText) {
  const std::string fake = dir.file("failing");
  writeFile(fake, "#!/bin/sh\necho 契約書\nexit 1\n");
  ::chmod(fake.c_str(), 0755);
  search.SetExtractorPrograms(fake, fake);
  writeFile(dir.file("c.doc"), "x");
  ASSERT_TRUE(search.RegisterString({"契約書"}, fulltextmode::kContains));
  EXPECT_EQ(Hit(item("c", "doc", 0, 1)), 0);
  EXPECT_EQ(search.NoTextCount(), 1);
}

// A zip archive of the given members, made with libzip.
void writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& [name, body] : members) {
    zip_source_t* source = zip_source_buffer(archive, body.data(), body.size(), 0);
    ASSERT_NE(source, nullptr);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

const char* kW = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
const char* kA =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";
const char* kText = "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"";

struct OfficeCase {
  const char* name;
  const char* ext;
  std::vector<std::pair<std::string, std::string>> members;
  std::vector<std::string> found;     // each a hit
  std::vector<std::string> notFound;  // each no hit
};

class OfficeArchive : public Fulltext, public ::testing::WithParamInterface<OfficeCase> {};

TEST_P(OfficeArchive, TextOfTheDocumentIsSearched) {
  const OfficeCase& c = GetParam();
  writeZip(dir.file(std::string("d.") + c.ext), c.members);
  for (const std::string& word : c.found) {
    ASSERT_TRUE(search.RegisterString({word}, fulltextmode::kContains));
    EXPECT_EQ(Hit(item("d", c.ext, 0, 1)), 1) << word;
  }
  for (const std::string& word : c.notFound) {
    ASSERT_TRUE(search.RegisterString({word}, fulltextmode::kContains));
    EXPECT_EQ(Hit(item("d", c.ext, 0, 1)), 0) << word;
  }
  EXPECT_EQ(search.NoTextCount(), 0) << search.LastNoTextReason();
  EXPECT_FALSE(fileExists(search.WorkTextPath()));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, OfficeArchive,
    ::testing::Values(
        OfficeCase{"Docx",
                   "docx",
                   {{"[Content_Types].xml", "<Types/>"},
                    {"word/document.xml",
                     std::string("<w:document ") + kW +
                         "><w:body><w:p><w:r><w:t>契約</w:t></w:r><w:r><w:t xml:space=\"preserve\">書の"
                         "</w:t></w:r><w:r><w:delText>削除済み</w:delText></w:r></w:p>"
                         "<w:p><w:r><w:t>本文</w:t></w:r></w:p></w:body></w:document>"},
                    {"word/footer1.xml", std::string("<w:ftr ") + kW + "><w:p><w:r><w:t>社外秘</w:t></w:r></w:p></w:ftr>"}},
                   {"契約書の", "本文", "社外秘"},
                   {"削除済み", "w:t"}},
        OfficeCase{"Xlsx",
                   "xlsx",
                   {{"xl/sharedStrings.xml",
                     "<sst><si><t>見積書</t><rPh sb=\"0\" eb=\"3\"><t>ミツモリショ</t></rPh></si>"
                     "<si><r><t>合計</t></r><r><t>金額</t></r></si></sst>"},
                    {"xl/worksheets/sheet1.xml",
                     "<worksheet><sheetData><row><c t=\"s\"><v>1</v></c><c><v>98765</v></c>"
                     "<c t=\"inlineStr\"><is><t>備考欄</t></is></c></row></sheetData></worksheet>"}},
                   {"見積書", "合計金額", "98765", "備考欄"},
                   {"ミツモリ", "98765備考"}},
        OfficeCase{"Pptx",
                   "pptx",
                   {{"ppt/slides/slide10.xml", std::string("<p:sld ") + kA + "><a:p><a:r><a:t>最後</a:t></a:r></a:p></p:sld>"},
                    {"ppt/slides/slide2.xml", std::string("<p:sld ") + kA + "><a:p><a:r><a:t>二枚目</a:t></a:r></a:p></p:sld>"},
                    {"ppt/slides/_rels/slide2.xml.rels", "<Relationships>関係</Relationships>"}},
                   {"二枚目", "最後"},
                   {"関係"}},
        OfficeCase{"OpenDocument",
                   "odt",
                   {{"mimetype", "application/vnd.oasis.opendocument.text"},
                    {"content.xml",
                     std::string("<office:document-content ") + kText +
                         " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\">"
                         "<office:body><office:text><text:h>議事録</text:h>"
                         "<text:p>出席<text:s text:c=\"2\"/>者</text:p></office:text></office:body>"
                         "</office:document-content>"},
                    {"styles.xml", "<styles>様式</styles>"}},
                   {"議事録", "出席"},
                   {"出席者", "様式"}}),
    [](const ::testing::TestParamInfo<OfficeCase>& info) { return std::string(info.param.name); });

TEST_F(Fulltext, DamagedOrOversizedArchiveIsNoText) {
  writeFile(dir.file("broken.docx"), "PK\x03\x04 not really a zip");
  writeZip(dir.file("bad.xlsx"), {{"xl/sharedStrings.xml", "<sst><si><t>見積書</t></sst>"}});
  writeZip(dir.file("empty.pptx"), {{"docProps/app.xml", "<Properties/>"}});
  // Inflates past the limit from a few kilobytes.
  writeZip(dir.file("bomb.odt"), {{"content.xml", "<a>" + std::string(officeMemberLimit() + 1, ' ') + "見積書</a>"}});
  ASSERT_TRUE(search.RegisterString({"見積書"}, fulltextmode::kContains));
  for (const auto& [title, ext] : std::vector<std::pair<std::string, std::string>>{
           {"broken", "docx"}, {"bad", "xlsx"}, {"empty", "pptx"}, {"bomb", "odt"}}) {
    search.ResetNoTextCount();
    EXPECT_EQ(Hit(item(title, ext, 0, 1)), 0) << title;
    EXPECT_EQ(search.NoTextCount(), 1) << title;
    EXPECT_NE(search.LastNoTextReason().find(title + "." + ext), std::string::npos) << search.LastNoTextReason();
  }
}

// PDFs are read on several threads at once; the hits come in item order,
// as one thread gives them.
TEST_F(Fulltext, ManyPdfsOnManyThreadsGiveWhatOneThreadGives) {
  std::vector<ItemInfo> items;
  std::vector<int> expected;
  for (int i = 0; i < 24; ++i) {
    const std::string title = "p" + std::to_string(i);
    writePdf(dir.file(title + ".pdf"), i % 3 == 0 ? QStringLiteral("月次の納品書") : QStringLiteral("月次の請求書"));
    items.push_back(item(title, "pdf", 0, 1));
    expected.push_back(i % 3 == 0 ? 1 : 0);
  }
  items.push_back(item("none", "pdf", 0, 1));  // missing: no text
  expected.push_back(0);
  search.SetTextCacheFolder({});
  ASSERT_TRUE(search.RegisterString({"納品書"}, fulltextmode::kContains));
  for (const unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(threads);
    search.SetThreadLimit(threads);
    search.ResetNoTextCount();
    std::vector<int> hits;
    ASSERT_TRUE(search.SearchItems(dir.path(), items, [&](std::size_t index, int hit) {
      EXPECT_EQ(index, hits.size());
      hits.push_back(hit);
      return true;
    }));
    EXPECT_EQ(hits, expected);
    EXPECT_EQ(search.NoTextCount(), 1);
  }
}

// The pages of a PDF are parted by a form feed, which a word running from
// one page to the next passes over as it passes over a line end.
TEST_F(Fulltext, AWordOverAPageBreakIsFound) {
  {
    QPdfWriter pdf(QString::fromStdString(dir.file("two.pdf")));
    QPainter painter(&pdf);
    painter.setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 14));
    painter.drawText(QPointF(200, 400), QStringLiteral("先月の見積"));
    pdf.newPage();
    painter.drawText(QPointF(200, 400), QStringLiteral("書を送ります"));
  }
  ASSERT_TRUE(search.RegisterString({"見積書"}, fulltextmode::kContains));
  EXPECT_EQ(Hit(item("two", "pdf", 0, 1)), 1) << search.LastNoTextReason();
  ASSERT_TRUE(search.RegisterString({"見積書を送"}, fulltextmode::kContains));
  EXPECT_EQ(Hit(item("two", "pdf", 0, 1)), 1);
}

TEST_F(Fulltext, PdfTextIsReadInTheProgram) {
  writePdf(dir.file("-p.pdf"), QStringLiteral("納品書の控え"));
  ASSERT_TRUE(search.RegisterString({"納品書"}, fulltextmode::kContains));
  // A name that reads like an option is still the document.
  EXPECT_EQ(Hit(item("-p", "pdf", 0, 1)), 1) << search.LastNoTextReason();
  ASSERT_TRUE(search.RegisterString({"請求書"}, fulltextmode::kContains));
  EXPECT_EQ(Hit(item("-p", "pdf", 0, 1)), 0);
  EXPECT_EQ(search.NoTextCount(), 0);
  EXPECT_TRUE(fileExists(dir.file("-p.pdf")));
  EXPECT_FALSE(fileExists(search.WorkTextPath()));
  // What is no PDF gives no text, with its reason.
  writeFile(dir.file("fake.pdf"), "請求書");
  EXPECT_EQ(Hit(item("fake", "pdf", 0, 1)), 0);
  EXPECT_EQ(search.NoTextCount(), 1);
  EXPECT_NE(search.LastNoTextReason().find("fake.pdf: the PDF document cannot be read"), std::string::npos)
      << search.LastNoTextReason();
}

TEST_F(Fulltext, WordWithoutShiftJisFormIsRefused) {
  EXPECT_FALSE(search.RegisterString({"😀"}, fulltextmode::kContains));
  EXPECT_EQ(search.LastError(), "RegisterSearchStringでのエラー");
}

}  // namespace
