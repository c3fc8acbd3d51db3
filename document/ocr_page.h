#pragma once
// One image of an OCR run, from the selection that gave it to the text
// stored for it. The preparation fills it (ocr_preparation); the OCR dialogs'
// batch and the recognisers read it.

#include "catalogue/catalogue_records.h"

#include <string>

struct OcrPage {
  std::string folder;  // the document's folder, without trailing slash
  int folderNo = 0;    // the search database's folder number (hits only)
  ItemInfo item;       // the page's record as read
  std::string source;  // the document's file: folder/Title.Ext
  std::string prepared;  // the converted copy in "ocrin"; empty until prepared
  int resolution = 0;    // dpi of the prepared copy, 200..400
};
