#pragma once
// Gathering the images of an OCR run and converting them into the "ocrin"
// work folder in the form the recogniser reads.
//
//   CollectOcrPages       the image pages of a selection, stamped as accessed
//   PrepareOcrFolder      "ocrin", emptied
//   PrepareImagesForOcr   each image converted; one that cannot be loaded
//                         leaves the run
//   PrepareSelectionForOcr  the three for the selected entries of a document

#include "document/ocr_page.h"

#include <functional>
#include <limits>
#include <string>
#include <vector>

class ImageEngine;
class CFD3Doc;
class DocumentSelection;

// The image pages (ImageLevel 1) of the selected documents, a stack's in
// page order. Collecting stops once more than `limit` are taken, so that
// the caller sees that the selection was larger. The documents that gave
// an image are stamped as accessed today. False after a catalogue error.
bool CollectOcrPages(DocumentSelection& selection, std::vector<OcrPage>& out,
                     std::size_t limit = std::numeric_limits<std::size_t>::max());

// The work folder, created anew and empty; its path with a trailing slash
// (empty when it cannot be made).
std::string PrepareOcrFolder();

// Converts every page into ocrIn and sets its prepared path and resolution
// (the image's, clamped to 200..400 dpi; a BMP that states none and reads
// as 150 dpi takes bmpResolution). keepGrey false reduces every image to
// black and white; keepColour false keeps no colour (else 24-bit images go
// as JPEG). A page that cannot be loaded is dropped from the list, so
// nothing is ever written under its name. onImage(i) runs before image i
// (0-based) and may pump events; when it answers false the conversion stops
// there, pages holds those converted so far, and the answer is false.
bool PrepareImagesForOcr(ImageEngine& engine, std::vector<OcrPage>& pages, const std::string& ocrIn, bool keepGrey,
                         bool keepColour, int bmpResolution, const std::function<bool(int)>& onImage = {});

// The selected entries' image pages for an OCR run: "ocrin" emptied, the
// pages collected (stamped as accessed) and, unless limitOn and there are
// more than limit, converted into it by the document's engine. The number of
// pages collected; 0 with no entries or when the catalogue cannot be opened.
int PrepareSelectionForOcr(CFD3Doc& document, const std::vector<int>& selectedEntries, std::vector<OcrPage>& pages,
                           bool keepGrey, bool keepColour, int limit, bool limitOn);
