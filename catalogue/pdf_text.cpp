#include "catalogue/pdf_text.h"

#include "platform/file_ops.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace pdftext {
namespace {

std::mutex& lifeMutex() {
  static std::mutex mutex;
  return mutex;
}

void quiet(const std::string&, void*) {}

struct DocumentCloser {
  void operator()(poppler::document* d) const {
    std::lock_guard lock(lifeMutex());
    delete d;
  }
};

}  // namespace

std::optional<std::string> PdfText(const std::string& path, int timeoutMs, std::string& reason) {
  const auto start = std::chrono::steady_clock::now();
  // A FIFO or a device under a document's name is never opened.
  if (!platform::isRegularFile(path)) {
    reason = "the document cannot be read";
    return std::nullopt;
  }
  std::unique_ptr<poppler::document, DocumentCloser> document;
  {
    std::lock_guard lock(lifeMutex());
    static const bool silenced = [] {
      poppler::set_debug_error_function(quiet, nullptr);
      return true;
    }();
    (void)silenced;
    document.reset(poppler::document::load_from_file(path));
  }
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
