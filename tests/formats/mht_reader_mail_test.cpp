// Mails as people send them, through the reader and the text extraction
// that the full-text search uses: every text a mail carries must come out
// in valid Shift-JIS, and nothing else (headers, garbage) must.

#include "formats/charset_guess.h"
#include "formats/html_charset.h"
#include "formats/mht_reader.h"

#include "platform/sjis_codec.h"
#include "tests/formats/charset_fixtures.h"
#include "tests/formats/real_world_mails.h"
#include "tests/support/sjis_bytes.h"
#include "tests/support/test_env.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace {

using testsupport::iconvText;

using testsupport::sjis;
// QByteArray writes base64 as one unbroken line, so an encoded mail body here is a single long
// line however large the input is.
std::string b64(std::string_view bytes) {
  return QByteArray::fromStdString(std::string(bytes)).toBase64().toStdString();
}

// Valid Shift-JIS: iconv's strict CP932 reads every byte of it.
bool isValidShiftJis(const std::string& text) {
  // The converted text is thrown away. Only whether iconvText throws matters: one byte sequence
  // that CP932 cannot read makes the whole text invalid.
  try {
    iconvText(text, "UTF-8", "CP932");
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// One mail and what its extracted text must and must not hold. The expectations are written in
// UTF-8 and pass through sjis() before the search, because the extracted text is Shift-JIS.
struct MailCase {
  const char* name;
  std::string mail;
  std::vector<std::string> found;    // UTF-8 texts the extracted text holds
  std::vector<std::string> missing;  // UTF-8 texts it must not hold
};

std::vector<MailCase> mails() {
  // These headers end with a line break but no blank line, so each case can add its own
  // Content-Type and decide how, or whether, the header block is closed.
  const std::string simpleHeaders = "From: a@example.com\r\nTo: b@example.com\r\nSubject: test\r\nMIME-Version: 1.0\r\n";
  // A complete mail to be carried inside another one. Its subject and sender serve as texts that
  // must not be found, which shows that the headers of an attached message are dropped while both
  // of its bodies are kept.
  const std::string attached =
      "From: c@example.com\r\nSubject: inner subject\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/alternative; boundary=\"inner\"\r\n\r\n"
      "--inner\r\nContent-Type: text/plain; charset=iso-2022-jp\r\n\r\n" +
      iconvText("添付されたメールの本文", "ISO-2022-JP") +
      "\r\n--inner\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>inner html</p>\r\n--inner--\r\n";
  // The RFC 2231 cases check decoded boundaries: abc%2Ddef%3D stands for abc-def=, and the pieces
  // "first-" and second%21 join to first-second!. If decoding failed, no delimiter line would
  // match. With the reused boundary, the first --same-- closes only the inner multipart, so the
  // part after it must still be read. In the cases without a blank line, the first body line has
  // no colon that could make it a header field. Text wrongly declared as base64 must come out as
  // it stands, and a plain footer after real base64 must survive beside the decoded text.
  return {
      {"attached message",
       simpleHeaders + "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n--outer\r\n"
           "Content-Type: text/plain; charset=us-ascii\r\n\r\nouter text\r\n--outer\r\n"
           "Content-Type: message/rfc822\r\n\r\n" + attached + "\r\n--outer--\r\n",
       {"outer text", "添付されたメールの本文", "inner html"},
       {"inner subject", "c@example.com"}},
      {"attached message in base64",
       simpleHeaders + "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n--outer\r\n"
           "Content-Type: message/rfc822\r\nContent-Transfer-Encoding: base64\r\n\r\n" + b64(attached) +
           "\r\n--outer--\r\n",
       {"添付されたメールの本文"},
       {"inner subject"}},
      {"digest of messages without their own type",
       simpleHeaders + "Content-Type: multipart/digest; boundary=\"d\"\r\n\r\n--d\r\n\r\n"
           "From: one@example.com\r\nSubject: digest one\r\n\r\nbody of the first\r\n--d\r\n\r\n"
           "From: two@example.com\r\nSubject: digest two\r\nContent-Type: text/plain; charset=euc-jp\r\n\r\n" +
           iconvText("二通目の本文", "EUC-JP") + "\r\n--d--\r\n",
       {"body of the first", "二通目の本文"},
       {"digest one", "two@example.com"}},
      {"nested multipart reusing its parent's boundary",
       simpleHeaders + "Content-Type: multipart/mixed; boundary=\"same\"\r\n\r\n--same\r\n"
           "Content-Type: multipart/alternative; boundary=\"same\"\r\n\r\n--same\r\n"
           "Content-Type: text/plain\r\n\r\nalternative plain\r\n--same\r\n"
           "Content-Type: text/html\r\n\r\n<b>alternative html</b>\r\n--same--\r\n--same\r\n"
           "Content-Type: text/plain\r\n\r\nafter the inner one\r\n--same--\r\n",
       {"alternative plain", "alternative html", "after the inner one"},
       {}},
      {"boundary as RFC 2231 writes it",
       simpleHeaders + "Content-Type: multipart/mixed; boundary*=us-ascii'en'abc%2Ddef%3D\r\n\r\n--abc-def=\r\n"
           "Content-Type: text/plain\r\n\r\nextended boundary\r\n--abc-def=--\r\n",
       {"extended boundary"},
       {"--abc"}},
      {"boundary in RFC 2231 pieces",
       simpleHeaders + "Content-Type: multipart/mixed;\r\n boundary*0=\"first-\";\r\n boundary*1*=second%21\r\n\r\n"
           "--first-second!\r\nContent-Type: text/plain\r\n\r\npieced boundary\r\n--first-second!--\r\n",
       {"pieced boundary"},
       {"first-second"}},
      {"mbox From line before the headers",
       "From a@example.com Mon Jan  1 09:00:00 2024\r\n" + simpleHeaders +
           "Content-Type: text/plain; charset=utf-8\r\n\r\nメールボックスの一通\r\n",
       {"メールボックスの一通"},
       {}},
      {"type without subtype",
       simpleHeaders + "Content-Type: text; charset=utf-8\r\n\r\n副型のない本文\r\n",
       {"副型のない本文"},
       {}},
      {"no blank line after the headers",
       simpleHeaders + "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n空行のない部分\r\n--b--\r\n",
       {"空行のない部分"},
       {}},
      {"no blank line after the message headers",
       simpleHeaders + "Content-Type: text/plain; charset=utf-8\r\n見出しに続く本文\r\n",
       {"見出しに続く本文"},
       {}},
      {"base64 declared, plain text given",
       simpleHeaders + "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
           "Plain words, never encoded: 平文です。\r\n",
       {"Plain words, never encoded: 平文です。"},
       {}},
      {"base64 with a mailing-list footer",
       simpleHeaders + "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           b64("符号化された本文") + "\r\n_______________\r\nlist footer\r\n",
       {"符号化された本文", "list footer"},
       {}},
  };
}

// Reads the mail as the full-text search does: parts into files, each file
// into Shift-JIS text.
std::string extractedText(const std::string& mail, bool& ok) {
  // The mail, the extracted parts and the converted text share this folder, which lives only as
  // long as the call. The result is therefore returned as a string and not as paths.
  testsupport::TempDir dir;
  EXPECT_TRUE(testsupport::writeFile(dir.file("mail.eml"), mail));
  std::vector<std::string> parts;
  // The result goes out through ok because gtest's fatal assertions can only be used in functions
  // that return void. The caller decides how hard to fail.
  ok = ExtractMhtParts(dir.file("mail.eml"), dir.path(), parts);
  std::string text;
  for (const std::string& part : parts) {
    EXPECT_TRUE(ConvertFileToShiftJis(part, dir.file("t.txt")));
    // t.txt is overwritten for each part, so it is read before the next round. The line break
    // keeps the end of one part and the start of the next from forming a match that neither part
    // holds.
    text += testsupport::readFile(dir.file("t.txt")) + "\n";
  }
  return text;
}

TEST(MailReader, ReadsWhatMailsCarry) {
  for (const MailCase& c : mails()) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    const std::string text = extractedText(c.mail, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(isValidShiftJis(text));
    // The search runs over all parts joined together, so a case says nothing about which part a
    // text came from or in what order the parts were read.
    for (const std::string& f : c.found) EXPECT_NE(text.find(sjis(f)), std::string::npos) << f;
    for (const std::string& m : c.missing) EXPECT_EQ(text.find(sjis(m)), std::string::npos) << m;
  }
}

// What a mail program shows of a mail is its text here too: each word
// shown is in the text parts; a mail of an attachment alone has none and is
// no damaged mail.
TEST(MailReader, ReadsWhatAMailProgramShows) {
  // This test calls the parser directly, without files or Shift-JIS conversion, so the shown word
  // is compared with the part bodies as the parser hands them over.
  for (const auto& mail : mailfixtures::realWorldMails()) {
    SCOPED_TRACE(mail.name);
    std::string text;
    const bool parsed = mime::parseMhtTextParts(mail.bytes, [&](const mime::MhtTextPart& part) {
      EXPECT_EQ(part.contentType, "text/plain");
      text += part.body + "\n";
      return true;
    });
    EXPECT_TRUE(parsed);
    EXPECT_NE(text.find(mail.shownWord), std::string::npos) << text;
  }
  int parts = 0;
  // Success and the number of parts are separate answers: the parse must return true although the
  // callback is never called.
  EXPECT_TRUE(mime::parseMhtTextParts(mailfixtures::attachmentOnlyMail(), [&](const mime::MhtTextPart&) {
    ++parts;
    return true;
  }));
  EXPECT_EQ(parts, 0);
  // The header's own fields, the blanks before their colons gone.
  const auto fields = mime::messageHeaderFields(mailfixtures::realWorldMails()[0].bytes);
  // This has to be a fatal check, since the lines below index up to fields[2] and would read past
  // the end of a shorter list.
  ASSERT_GE(fields.size(), 3u);
  // Field names are compared in lower case, while the value of the subject keeps its capitals.
  EXPECT_EQ(fields[0].first, "from");
  EXPECT_EQ(fields[2].first, "subject");
  EXPECT_EQ(fields[2].second, "Saying Hello");
}

// ---------------------------------------------------------------- charsets

struct CharsetCase {
  const char* name;
  std::string declared;  // the part's charset parameter, "" for none
  std::string bytes;     // the part's body
  std::string expected;  // UTF-8 of what the Shift-JIS text says
};

// Three kinds of label are covered: a correct one, a wrong one such as us-ascii over UTF-8 bytes,
// and none or an unknown name, where the charset has to come from the bytes alone.
std::vector<CharsetCase> charsetCases() {
  const std::string japanese = "日本語の文書、カタカナ。";
  return {
      {"ISO-8859-1: what Shift-JIS lacks is ?", "iso-8859-1", iconvText("Café crème", "ISO-8859-1"), "Caf? cr?me"},
      {"ISO-8859-1 read as Windows does: its quotes", "ISO-8859-1", "\x93quoted\x94", "“quoted”"},
      {"ISO-8859-5: Cyrillic has Shift-JIS codes", "iso-8859-5", iconvText("Привет", "ISO-8859-5"), "Привет"},
      {"windows-1252", "windows-1252", iconvText("‘single’ – dash", "WINDOWS-1252"), "‘single’ ? dash"},
      {"KOI8-R", "koi8-r", iconvText("Мир", "KOI8-R"), "Мир"},
      {"labelled us-ascii, holding UTF-8", "us-ascii", japanese, japanese},
      {"labelled us-ascii, holding Latin-1", "us-ascii", iconvText("naïve café", "ISO-8859-1"), "na?ve caf?"},
      {"undeclared EUC-JP", "", iconvText(japanese, "EUC-JP"), japanese},
      {"undeclared Shift-JIS", "", sjis(japanese), japanese},
      {"undeclared ISO-2022-JP", "", iconvText(japanese, "ISO-2022-JP"), japanese},
      {"EUC-JP with cells only JIS X 0213 fills", "euc-jp", iconvText("漢", "EUC-JP") + "\xA9\xA1\xAD\xA1\xA2\xAF",
       "漢???"},
      {"ISO-2022-JP-2004 plane 1: JIS X 0208 cells and others", "iso-2022-jp",
       "\x1B$(Q\x34\x41\x29\x21\x1B(B", "漢?"},
      {"Shift-JIS with a broken pair", "shift_jis", sjis("前") + "\x85\x20" + sjis("後") + "\xFF", "前? 後?"},
      {"ISO-2022-JP with stray 8-bit bytes", "iso-2022-jp", "a\xE9" "b", "a?b"},
      {"an unknown charset name: the bytes tell", "x-unheard-of", iconvText(japanese, "EUC-JP"), japanese},
  };
}

TEST(MailReader, TextInAnyCharsetBecomesValidShiftJis) {
  for (const CharsetCase& c : charsetCases()) {
    SCOPED_TRACE(c.name);
    // An undeclared charset leaves out the whole parameter instead of writing an empty one. The
    // 8bit encoding lets the body bytes reach the charset conversion without any transfer
    // decoding.
    std::string mail = "Subject: x\r\nContent-Type: text/plain" +
                       (c.declared.empty() ? std::string() : "; charset=" + c.declared) +
                       "\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + c.bytes + "\r\n";
    bool ok = false;
    const std::string text = extractedText(mail, ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(isValidShiftJis(text));
    // Line breaks surround the text, from the end of the mail and from extractedText. Only CR and
    // LF are trimmed, so a lost or added space would still show in the comparison.
    const std::size_t first = text.find_first_not_of("\r\n");
    const std::size_t last = text.find_last_not_of("\r\n");
    // A text with nothing but line breaks gives npos here, and substr would throw on it.
    ASSERT_NE(first, std::string::npos);
    // The length counts both ends: with first 2 and last 4 it is 3. Comparing the whole text, not
    // searching in it, also catches leftover headers or charset comments.
    EXPECT_EQ(text.substr(first, last + 1 - first), sjis(c.expected));
  }
}

// The table of JIS X 0208 cells agrees with glibc's EUC-JP, cell by cell.
TEST(CharsetGuess, JisX0208CellsAreThoseOfEucJp) {
  int agreed = 0;
  for (int row = 1; row <= 94; ++row)
    for (int cell = 1; cell <= 94; ++cell) {
      // EUC-JP stores a cell as row and cell number, each raised by 0xA0: row 16, cell 1 is B0 A1.
      // The range 1 to 94 thus covers the bytes A1 to FE.
      const std::string euc{static_cast<char>(row + 0xA0), static_cast<char>(cell + 0xA0)};
      bool known = true;
      try {
        iconvText(euc, "UTF-8", "EUC-JP");
      } catch (const std::exception&) {
        known = false;
      }
      EXPECT_EQ(mime::isJisX0208Cell(row, cell), known) << row << "-" << cell;
      // This counts the cells that iconv can read, whatever isJisX0208Cell answered for them.
      agreed += known ? 1 : 0;
    }
  // The total pins the reference itself: of the 94 x 94 = 8836 cells tried, iconv must know
  // exactly this many.
  EXPECT_EQ(agreed, 6879);
}

TEST(CharsetGuess, TellsJapaneseCharsetsApartFromTheBytes) {
  // The samples include half-width katakana, which are single bytes in Shift-JIS, and a text of
  // two characters, where the guess has only four bytes to go by in EUC-JP or Shift-JIS.
  const std::string texts[] = {
      "日本語の文書です。",
      "カタカナとひらがな、漢字の混じった文。",
      "ｶﾀｶﾅ半角と全角の混在した本文",
      "短い",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(mime::guessCharsetOfBytes(iconvText(text, "EUC-JP")), mime::kCharsetEucJp);
    EXPECT_EQ(mime::guessCharsetOfBytes(sjis(text)), mime::kCharsetShiftJis);
    EXPECT_EQ(mime::guessCharsetOfBytes(text), mime::kCharsetUtf8);
    // (ISO-2022-JP has no half-width katakana)
    if (text.find("ｶ") == std::string::npos) {
      EXPECT_EQ(mime::guessCharsetOfBytes(iconvText(text, "ISO-2022-JP")), mime::kCharsetIso2022Jp);
    }
  }
  // Pure ASCII holds nothing that tells one charset from another, so the answer is kCharsetNone
  // and not a guess.
  EXPECT_EQ(mime::guessCharsetOfBytes("plain ASCII"), mime::kCharsetNone);
  EXPECT_EQ(mime::guessCharsetOfBytes(iconvText("Crème brûlée, s'il vous plaît", "ISO-8859-1")),
            mime::kCharsetIso8859);
  // A byte order mark says UTF-8, even before a broken sequence.
  EXPECT_EQ(mime::guessCharsetOfBytes("\xEF\xBB\xBF" + sjis("日本語")), mime::kCharsetUtf8);
}

// Plain texts: what is not Shift-JIS is converted; Shift-JIS, ASCII and
// what no Japanese charset reads are searched as they stand.
TEST(CharsetGuess, PlainTextsAreConvertedOnlyWhenTheyAreNotShiftJis) {
  const std::string text = "日本語の文書です。";
  std::string out;
  // All four inputs must give the same bytes, so the byte order mark of the second one must leave
  // no trace in the output.
  for (const std::string& other : {text, "\xEF\xBB\xBF" + text, iconvText(text, "EUC-JP"),
                                   iconvText(text, "ISO-2022-JP")}) {
    // The string is shared by all rounds. Emptying it keeps the result of one round from passing
    // for that of the next.
    out.clear();
    EXPECT_TRUE(mime::plainTextToShiftJis(other, out));
    EXPECT_EQ(out, sjis(text));
  }
  // The third text ends in two stray bytes after its half-width katakana. They must not tip the
  // decision towards converting it.
  for (const std::string& same : {sjis(text), std::string("plain ASCII"), sjis("ｶﾀｶﾅばかり") + "\xFF\xFE",
                                  iconvText("Crème brûlée", "ISO-8859-1")})
    EXPECT_FALSE(mime::plainTextToShiftJis(same, out));
}

}  // namespace
