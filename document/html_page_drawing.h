#pragma once
// HtmlPageDrawing: draws a web page or a mail into the image an image
// engine holds, for the page's thumbnail. Nothing is shown: the drawing is
// made with QTextDocument (formats/html_page_document.h), a picture of the
// page's text, tables, style sheets and pictures 800 x 800 pixels large,
// the pictures and style sheets of a page from its own folder, those of an
// archive or a mail from its own parts; no scripts, nothing fetched from the
// network, every file read through the guarded reader, and the whole drawing
// within a time limit after which the page is drawn as far as it came.
// Since the drawing completes at once, the import waits for nothing.

#include "formats/html_page_document.h"

#include <string>

class ImageEngine;

class HtmlPageDrawing {
 public:
  static constexpr int kSide = 800;
  // The resolution a drawn page is given before its thumbnail is made.
  static constexpr short kThumbnailDpi = 97;

  void SetLimits(const PageLimits& limits) { limits_ = limits; }
  // True when the page at htmlPath was drawn into the engine's image (a new
  // 24-bit image of kSide x kSide); false when the page could not be read
  // or drawn (no message: the caller decides).
  bool Draw(ImageEngine& engine, const std::string& htmlPath);
  // Resources the last drawing read, and those it refused (out of reach,
  // too large, not a picture, or past the time limit).
  int loadedResources() const { return loaded_; }
  int refusedResources() const { return refused_; }

 private:
  PageLimits limits_;
  int loaded_ = 0;
  int refused_ = 0;
};
