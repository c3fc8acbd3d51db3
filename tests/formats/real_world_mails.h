#pragma once
// Mails as they come from the world rather than from tidy writers, each
// with a word that a mail program shows of it: the obsolete header syntax
// RFC 2822 still reads (its own example), a delivery report, a text without
// any header, multiparts whose parts cannot be told apart, and a mail that
// carries only an attachment.

#include <string>
#include <vector>

namespace mailfixtures {

struct RealWorldMail {
  const char* name;
  std::string bytes;
  std::string shownWord;  // UTF-8; shown by a mail program, so searched and drawn
};

inline std::vector<RealWorldMail> realWorldMails() {
  return {
      {"obsolete syntax",
       "From  : John Doe <jdoe@machine(comment).  example>\r\n"
       "To    : Mary Smith\r\n"
       "  \r\n"
       "          <mary@example.net>\r\n"
       "Subject     : Saying Hello\r\n"
       "Date  : Fri, 21 Nov 1997 09(comment):   55  :  06 -0600\r\n"
       "Message-ID  : <1234   @   local(blah)  .machine .example>\r\n"
       "\r\n"
       "This is a message just to say hello.\r\n"
       "So, \"Hello\".\r\n",
       "hello"},
      {"delivery report",
       "From: MAILER-DAEMON@example.jp\r\n"
       "Subject: Undelivered Mail Returned to Sender\r\n"
       "MIME-Version: 1.0\r\n"
       "Content-Type: multipart/report; report-type=delivery-status; boundary=\"rpt\"\r\n"
       "\r\n"
       "--rpt\r\n"
       "Content-Description: Notification\r\n"
       "Content-Type: text/plain; charset=us-ascii\r\n"
       "\r\n"
       "\r\n"
       "--rpt\r\n"
       "Content-Type: message/delivery-status\r\n"
       "\r\n"
       "Reporting-MTA: dns; mail.example.jp\r\n"
       "\r\n"
       "Final-Recipient: rfc822; nobody@example.jp\r\n"
       "Action: failed\r\n"
       "Status: 5.1.1\r\n"
       "Diagnostic-Code: smtp; 550 5.1.1 mailbox unavailable\r\n"
       "\r\n"
       "--rpt\r\n"
       "Content-Type: text/rfc822-headers\r\n"
       "\r\n"
       "From: sato@example.jp\r\n"
       "Subject: meeting\r\n"
       "\r\n"
       "--rpt--\r\n",
       "unavailable"},
      {"no header", "hello Mary,\r\nthe minutes are attached.\r\n", "minutes"},
      {"multipart without boundary",
       "From: sato@example.jp\r\nContent-Type: multipart/mixed\r\n\r\n--x\r\nthe agenda follows\r\n", "agenda"},
      {"boundary never found",
       "From: sato@example.jp\r\nContent-Type: multipart/mixed; boundary=\"zz\"\r\n\r\n--z\r\nthe budget draft\r\n",
       "budget"},
  };
}

// A mail whose only part is an attachment: a mail program shows its sender,
// its subject and the attachment's name.
inline std::string attachmentOnlyMail() {
  return "From: sato@example.jp\r\n"
         "Subject: quotation\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"att\"\r\n"
         "\r\n"
         "--att\r\n"
         "Content-Type: application/pdf; name=\"estimate.pdf\"\r\n"
         "Content-Disposition: attachment; filename=\"estimate.pdf\"\r\n"
         "Content-Transfer-Encoding: base64\r\n"
         "\r\n"
         "JVBERi0xLjQK\r\n"
         "--att--\r\n";
}

}  // namespace mailfixtures
