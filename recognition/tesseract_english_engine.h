#pragma once
// The English engine over Tesseract's eng model.
//
// A group of fields is read line by line (each line as one text line; a
// field without lines as one block) and written straight into the caller's
// text and rectangle arrays: one entry per character, a single-byte blank
// between words (its rectangle the gap), a line feed between lines (a blank
// when the field's lines run on) and the field terminator after each field.
// Every written character, blanks included, takes the next rectangle.
// A single line of a Japanese field is read alike and handed back as
// characters (readLine).

#include "recognition/recognition_engine.h"
#include "recognition/tesseract_reader.h"

namespace recognition {

// The eng model reads the zero of some faces (a dot or a bar inside it) as
// "@". An "@" among digits is that zero: the letters and digits of its word
// just before it are digits, or it starts its word and digits follow.
// One after letters ("info@", "user42@") stays, as an address has it.
// `symbols` is one reading in order, each symbol's best choice first.
void read_at_signs_among_digits_as_zeroes(std::vector<SymbolReading>& symbols);

class TesseractEnglishEngine final : public EnglishEngine {
 public:
  explicit TesseractEnglishEngine(DataSearch search = DataSearch::DictionaryFolderThenInstalled)
      : search_(search) {}
  std::int16_t start(const std::string& dictionaryFolder) override;
  std::int16_t recognizeFields(std::span<const EnglishField> fields, EnglishRequest& request) override;
  int readingConfidence(const EngineImage& image, const CharRect& area) override;
  std::vector<RecognizedChar> readLine(const EngineImage& image, const CharRect& line) override;

 private:
  // A symbol read from a piece of the page, its box in page pixels.
  struct PageSymbol {
    CharRect rect;
    SymbolReading reading;
  };
  // `rect` of the page read as one text line, or as one block when
  // `wholeField`; nothing when it lies off the image.
  std::vector<PageSymbol> readOnPage(const EngineImage& image, const CharRect& rect, bool wholeField);

  DataSearch search_;
  TesseractReader reader_;
};

}  // namespace recognition
