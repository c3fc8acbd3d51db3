#pragma once
// HtmlPageDrawing: draws a web page or a mail into the image an image
// engine holds, for the page's thumbnail. Nothing is shown: the drawing is
// made with QTextDocument (formats/html_page_document.h), a picture of the
// page's text, tables, style sheets and pictures 800 x 800 pixels large,
// the pictures and style sheets of a page from its own folder, those of an
// archive or a mail from its own parts; no scripts, nothing fetched from the
// network, every file read through the guarded reader, and the whole drawing
// within a time limit: pictures not read by then are left out, and a page
// whose parse or layout outlasts it is not drawn at all (the drawing runs
// on a thread of its own, which is left to end by itself). The import waits
// no longer than the limit.

#include "formats/html_page_document.h"

#include <functional>
#include <string>

class ImageEngine;

class HtmlPageDrawing {
 public:
  static constexpr int kSide = 800;
  // The resolution a drawn page is given before its thumbnail is made.
  static constexpr short kThumbnailDpi = 97;

  void SetLimits(const PageLimits& limits) { limits_ = limits; }
  // Called on the drawing's thread just before the page is parsed: a test
  // holds the parse there to stand for one that takes too long.
  void SetBeforeParseForTests(std::function<void()> hook) { beforeParse_ = std::move(hook); }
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
  std::function<void()> beforeParse_;
  int loaded_ = 0;
  int refused_ = 0;
};
