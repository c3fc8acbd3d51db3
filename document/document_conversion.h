#pragma once
// DocumentConversion: the in-place conversion of one document's image file
// into another image format (the file of a single item; of a stack, its
// current page), without the dialog that asks for the format. The command
// (format_conversion.h) runs it in three steps, asking the user between
// the first two:
//
//   Examine   reads the entry's records and its file's format, depth and
//             pages (the dialog's presets)
//   Check     whether the user's choice can be carried out
//   Write     the conversion: file, attached text, catalogue row, thumbnail
//   ExtensionDenotesFormat   whether a file's extension already names a format
//
// A file never holds one format under another's extension: when the new
// format's extension differs, the document's file, its attached text, its
// catalogue row and its thumbnail change together (the new file is put in
// place first, the row written last, the old file removed after it), or
// the conversion is refused and nothing changes. Depth 0 keeps the page's
// own depth (for the grey-or-colour formats it is their grey), never a
// forced 8 bits. Every page of a multi-page file is converted; a format
// that holds one page only refuses such a file. Every refusal and failure
// is told through the message-box service before the step returns false.
//
// The imaging goes through the document's imaging control; the folder's
// catalogue and the thumbnail through the document.

#include "catalogue/catalogue_records.h"

#include <string>

class CFD3Doc;
class ImageEngine;
class FileWorkWindow;

// What Examine found in the file.
struct ConversionSource {
  int format = 0;
  int bits = 0;
  int pages = 1;
};

// What the user chose (ConvertDlg's numbers; a negative depth or
// compression stands for 0).
struct ConversionOptions {
  int format = 0;
  int bits = 0;
  int quality = 0;
};

bool ExtensionDenotesFormat(const std::string& extension, int formatCode);

class DocumentConversion {
 public:
  // window: brought forward before the message about a damaged file.
  DocumentConversion(CFD3Doc& doc, FileWorkWindow& window) : doc_(doc), window_(window) {}

  // False when entryIndex is not an image file of the open folder (nothing
  // told) or the file cannot be read (told).
  bool Examine(int entryIndex);
  const ConversionSource& source() const { return source_; }
  // After Examine: false (told) when the choice cannot be carried out here.
  bool Check(const ConversionOptions& options);
  // After Check: true when the file was converted.
  bool Write();

 private:
  // The document's control made afresh: one made earlier may have gone
  // while the user chose.
  ImageEngine* freshControl();
  bool writeInPlace(ImageEngine& ctrl);
  bool writeUnderNewName(ImageEngine& ctrl);

  CFD3Doc& doc_;
  FileWorkWindow& window_;
  int index_ = -1;
  std::string folder_;
  ItemInfo item_;
  std::string path_;
  ConversionSource source_;
  ConversionOptions chosen_;
  // Set by Check.
  bool keepName_ = true;
  std::string newExt_;
  std::string newName_;
  std::string newPath_;
  bool hasText_ = false;
  std::string oldText_;
  std::string newText_;
};
