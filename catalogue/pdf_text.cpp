#include "catalogue/pdf_text.h"

#include "platform/file_ops.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <chrono>
#include <memory>

namespace pdftext {
namespace {

void quiet(const std::string&, void*) {}

// Poppler sets its library-wide state up when the first document is made
// and tears it down when the last one goes (each under its own lock).
// One small document kept for the program's life keeps that state, so
// that documents read one after the other do not set it up each time.
void keepLibraryState() {
  static const std::unique_ptr<poppler::document> keeper = [] {
    poppler::set_debug_error_function(quiet, nullptr);
    static constexpr char kEmptyPdf[] =
        "%PDF-1.1\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\n"
        "trailer<</Root 1 0 R>>\n%%EOF\n";
    return std::unique_ptr<poppler::document>(
        poppler::document::load_from_raw_data(kEmptyPdf, static_cast<int>(sizeof kEmptyPdf - 1)));
  }();
  (void)keeper;
}

}  // namespace

std::optional<std::string> PdfText(const std::string& path, int timeoutMs, std::string& reason) {
  const auto start = std::chrono::steady_clock::now();
  // A FIFO or a device under a document's name is never opened.
  if (!platform::isRegularFile(path)) {
    reason = "the document cannot be read";
    return std::nullopt;
  }
  keepLibraryState();
  const std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
  if (!document) {
    reason = "the PDF document cannot be read";
    return std::nullopt;
  }
  if (document->is_locked()) {
    reason = "the PDF document is encrypted";
    return std::nullopt;
  }
  std::string text;
  const int pages = document->pages();
  for (int i = 0; i < pages && text.size() < kMaxPdfTextBytes; ++i) {
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs)) {
      reason = kTooLong;
      return std::nullopt;
    }
    const std::unique_ptr<poppler::page> page(document->create_page(i));
    if (!page) continue;
    const poppler::byte_array utf8 =
        page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
    text.append(utf8.data(), utf8.size());
    text += '\f';
  }
  return text;
}

}  // namespace pdftext
