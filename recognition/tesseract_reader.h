#pragma once
// One initialised Tesseract model and the readings it gives.
//
//   TesseractReader::open      name a language; its model (150-450 ms CPU to
//                              load) is loaded by the first reading, so a
//                              program that never reads with it never pays
//                              for it
//   TesseractReader::read      read a grey image in a page-segmentation mode,
//                              with or without the alternative choices
//   SymbolReading              one symbol: its box, confidence, choices in order
//   findLanguageData           the folder that holds a language's model
//
// Tesseract's LSTM models give a usable confidence only for the best choice;
// the later choices come back with confidences near 0 and only their order
// means something, and only when lstm_choice_mode is 2. Those choices cost
// further decodings of the line (about a quarter of the network's own
// pass), so a reading asks for them only when its caller looks at them. An
// empty result must not be asked for choices: building a choice iterator on
// it aborts.
//
// A reader remembers what it read until forgetReadings: the same piece read
// again in the same mode (a line that two fields share, a cell that the
// line cutter asks for once more) is answered from memory, as the model
// would answer it again, at no cost. The memory holds at most
// kRememberedBytes of pieces, and only those of one page: the caller names
// the page its pieces come from (pieceOfPage) and forgets when a page
// begins, so that a page read twice costs its readings twice.
//
// A loaded model outlives its reader: closing hands it to a process-wide
// shelf (one per data folder and language) that the next reader of the same
// model takes it from, so a second OCR run in a process does not load the
// models again. The shelf ends its models when the last reader and the
// process's own hold on it have gone, whichever is later.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Pix;
namespace tesseract { class TessBaseAPI; }

namespace recognition {

class ModelShelf;

struct SymbolReading {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive, image pixels
  float confidence = 0;                             // 0-100 of the best choice
  std::vector<std::string> choices;                 // UTF-8, best first, distinct
  bool startsWord = false;
  bool startsLine = false;
};

enum class Segmentation {
  SingleChar,    // the image is one character
  SingleLine,    // one horizontal line
  RawLine,       // one horizontal line as it is, without Tesseract's own word finding
  SingleBlock,   // one uniform block of horizontal lines
  VerticalLine,  // one vertical line, top to bottom (with the vertical model)
};

class TesseractReader {
 public:
  TesseractReader();
  ~TesseractReader();
  TesseractReader(const TesseractReader&) = delete;
  TesseractReader& operator=(const TesseractReader&) = delete;

  // Takes `language` from `dataFolder`; false when its model file is
  // missing or empty. A model that then does not initialise reads nothing.
  bool open(const std::string& dataFolder, const std::string& language);
  void close();
  bool isOpen() const { return !language_.empty(); }

  // Symbols in reading order. `image` is 8-bit grey (0 ink, 255 paper), dark
  // text on light paper: Tesseract's own second reading of each unsure line
  // inverted is off (the caller inverts a light-on-dark piece itself).
  // Without `alternatives` each symbol has its best choice only. `allowed`
  // (UTF-8; empty: every character of the model) are the only characters
  // the model may give: it then reads the ink as the likeliest string of
  // them, not as what the ink looks most like.
  std::vector<SymbolReading> read(Pix* image, Segmentation mode, int dpi, bool alternatives = false,
                                  const std::string& allowed = {});

  // Drops the remembered readings.
  void forgetReadings();
  // The page the next pieces are cut from: the readings of pieces of
  // another page are forgotten.
  void pieceOfPage(const void* bits, int bytesPerRow, int height);

 private:
  struct Remembered {
    std::size_t hash = 0;
    int width = 0, height = 0, depth = 0, dpi = 0;
    Segmentation mode = Segmentation::SingleLine;
    bool alternatives = false;
    std::string allowed;
    std::vector<std::uint32_t> data;
    std::vector<SymbolReading> symbols;
  };
  static constexpr std::size_t kRememberedBytes = std::size_t{32} << 20;

  bool load();
  std::vector<SymbolReading> recognize(Pix* image, Segmentation mode, int dpi, bool alternatives,
                                       const std::string& allowed);

  std::shared_ptr<ModelShelf> shelf_;  // declared first: outlives api_
  std::unique_ptr<tesseract::TessBaseAPI> api_;
  std::string dataFolder_, language_;
  bool loadFailed_ = false;
  int choiceMode_ = -1;  // lstm_choice_mode as last set on api_
  std::string allowed_;  // tessedit_char_whitelist as last set on api_
  std::vector<Remembered> remembered_;
  std::size_t rememberedBytes_ = 0;
  const void* pageBits_ = nullptr;
  int pageBytesPerRow_ = 0, pageHeight_ = 0;
};

// The folder holding `language`.traineddata: `preferred` (when not empty),
// then, unless `preferredOnly`, $TESSDATA_PREFIX (with or without a
// "tessdata" child) and the installed data folders. Empty when none has it.
std::string findLanguageData(const std::string& preferred, const std::string& language,
                             bool preferredOnly = false);

}  // namespace recognition
