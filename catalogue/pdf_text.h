#pragma once
// The text of a PDF document, read in the process with poppler's C++
// library, for the full-text search.
//
//   PdfText   the text of every page in reading order, as UTF-8
//
// Method: the document is loaded once and each page's text is taken in the
// reading order pdftotext gives by default (neither raw nor physical
// layout), pages separated by a form feed. Limits: a document stops being
// read past kMaxPdfTextBytes of text, and one that takes more than the
// given time gives no text (the time is looked at between pages). Loading
// and closing run on any number of threads at once, each document on one:
// poppler guards its library-wide state, which one small document kept for
// the program's life spares setting up for every document. Poppler's own
// complaints about damaged files are silenced: a document that cannot be
// read gives a reason.

#include <optional>
#include <string>

namespace pdftext {

inline constexpr std::size_t kMaxPdfTextBytes = 64u << 20;
// The reason given for a document that took longer than allowed.
inline constexpr const char* kTooLong = "the PDF document took too long to read";

// Nothing, with reason set, for a file that is no readable PDF, is
// encrypted, or took longer than timeoutMs.
std::optional<std::string> PdfText(const std::string& path, int timeoutMs, std::string& reason);

}  // namespace pdftext
