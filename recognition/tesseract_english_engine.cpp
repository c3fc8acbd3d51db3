/*
 * Turns symbols read by a Tesseract reader into Shift-JIS characters with boxes on the page, or
 * into a mean confidence for an area. A crop of the page is read, stray "@" signs among digits are
 * mended, and the boxes are mapped back from crop to page. From there the symbols become either
 * one line of characters with blanks between words, or byte entries in arrays the caller owns. The
 * reader is shared state: it must have been opened by start before the other calls give a result.
 */
#include <cctype>
#include <cmath>
#include "recognition/tesseract_english_engine.h"

#include <algorithm>
#include <cstdlib>

#include "platform/paths.h"
#include "recognition/blank_insertion.h"
#include "recognition/cell_image.h"
#include "recognition/character_codes.h"
#include "recognition/lattice_path.h"
#include "recognition/tesseract_japanese_engine.h"

namespace recognition {
namespace {

// Margin asked of greyCrop around a line or field; toPage in readOnPage takes it off again.
constexpr int kBorder = 8;

// Fills the caller's text and rectangle arrays. The request's textFree and rectFree hold the room
// on entry and the number of entries used once finish has run, so the room is copied at
// construction.
class EntryWriter {
 public:
  explicit EntryWriter(EnglishRequest& r) : r_(r), textRoom_(r.textFree), rectRoom_(r.rectFree) {}

  // False once the arrays are full; nothing more is written then.
  bool character(std::uint16_t code, const CharRect& rect) {
    // Both arrays are checked before either is written, so a rectangle never lacks its text entry.
    // Two text entries stay spare: with room for 10, the last is written when 7 are used, which
    // makes 8.
    if (full_ || textUsed_ + 3 > textRoom_ || rectUsed_ + 1 > rectRoom_) return stop();
    std::int32_t* re = r_.rectEntries + 4 * rectUsed_;
    re[0] = rect.left;
    re[1] = rect.top;
    re[2] = rect.right;
    re[3] = rect.bottom;
    ++rectUsed_;
    // Counted after the increment, so indices start at one past charactersSoFar: with 20 so far,
    // the first rectangle is 21. Control entries carry 0 instead.
    const int index = r_.charactersSoFar + rectUsed_;
    put(static_cast<std::uint8_t>(code >> 8), static_cast<std::uint8_t>(code & 0xFF), index);
    return true;
  }
  bool control(std::uint8_t code) {
    if (full_ || textUsed_ + 3 > textRoom_) return stop();
    put(0, code, 0);
    return true;
  }
  void finish() {
    r_.textFree = static_cast<std::uint16_t>(textUsed_);
    r_.rectFree = static_cast<std::uint16_t>(rectUsed_);
  }

 private:
  bool stop() {
    // Latched, because a character can fail for want of a rectangle while a control code would
    // still fit; nothing may follow a lost character.
    full_ = true;
    return false;
  }
  void put(std::uint8_t lead, std::uint8_t trail, int index) {
    // Six bytes an entry: the code high byte first, the index low byte first, then two zeros.
    std::uint8_t* e = r_.textEntries + 6 * textUsed_;
    e[0] = lead;
    e[1] = trail;
    e[2] = static_cast<std::uint8_t>(index & 0xFF);
    e[3] = static_cast<std::uint8_t>((index >> 8) & 0xFF);
    e[4] = 0;
    e[5] = 0;
    ++textUsed_;
  }

  EnglishRequest& r_;
  int textRoom_, rectRoom_;
  int textUsed_ = 0, rectUsed_ = 0;
  bool full_ = false;
};

}  // namespace

namespace {

bool isAsciiDigit(const SymbolReading& s) {
  return s.choices.size() > 0 && s.choices.front().size() == 1 && s.choices.front()[0] >= '0' &&
         s.choices.front()[0] <= '9';
}

bool isAsciiLetterOrDigit(const SymbolReading& s) {
  if (s.choices.empty() || s.choices.front().size() != 1) return false;
  const char c = s.choices.front()[0];
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool startsAWord(const SymbolReading& s) { return s.startsWord || s.startsLine; }

// Whether the letters and digits of the word next to symbols[at], on the
// side `step` goes, are one or more digits alone.
bool digitsAlone(const std::vector<SymbolReading>& symbols, std::size_t at, int step) {
  // Stays 0 when the neighbour is a sign or another word, and then the answer is false.
  int digits = 0;
  for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(at) + step;
       i >= 0 && i < static_cast<std::ptrdiff_t>(symbols.size()); i += step) {
    const SymbolReading& s = symbols[static_cast<std::size_t>(i)];
    // A word starts at a symbol: going back, the one that starts it is its last.
    if (step > 0 && startsAWord(s)) break;
    // A sign ends the run without spoiling it: going back from the "@" in "$41@" gives two digits
    // and true, while "a41@" meets the letter and gives false.
    if (!isAsciiLetterOrDigit(s)) break;
    if (!isAsciiDigit(s)) return false;
    ++digits;
    if (step < 0 && startsAWord(s)) break;
  }
  return digits > 0;
}

}  // namespace

// Ends because a further pass needs a change, and each change turns one "@" into "0" for good.
// "@@41" becomes "@041", then "0041".
void read_at_signs_among_digits_as_zeroes(std::vector<SymbolReading>& symbols) {
  // Again until none changes: in "@@41" the second one is a zero first,
  // and then the digits after the first are.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      SymbolReading& s = symbols[i];
      if (s.choices.empty() || s.choices.front() != "@") continue;
      const bool afterDigits = !startsAWord(s) && digitsAlone(symbols, i, -1);
      // A letter or digit just before rules this case out, so "user@41" keeps its sign.
      const bool startsDigits = (startsAWord(s) || i == 0 || !isAsciiLetterOrDigit(symbols[i - 1])) &&
                                digitsAlone(symbols, i, +1);
      if (afterDigits || startsDigits) {
        s.choices.front() = "0";
        changed = true;
      }
    }
  }
}

// May be called again: an open reader is kept and the folder is not looked at.
std::int16_t TesseractEnglishEngine::start(const std::string& dictionaryFolder) {
  if (reader_.isOpen()) return kEngineDone;
  const std::string preferred =
      dictionaryFolder.empty() ? std::string() : platform::joinPath(dictionaryFolder, "tessdata");
  const std::string folder = findLanguageData(preferred, "eng", search_ == DataSearch::DictionaryFolderOnly);
  if (folder.empty() || !reader_.open(folder, "eng")) return kEngineRefused;
  return kEngineDone;
}

// Mean confidence of the ASCII letters and digits in the area, or -1 when nothing can be judged,
// which callers must keep apart from a low mean.
int TesseractEnglishEngine::readingConfidence(const EngineImage& image, const CharRect& area) {
  // Fewer letters than a short line's say nothing about the way up.
  constexpr int kLeastLetters = 12;
  if (!reader_.isOpen() || image.bits == nullptr || area.empty()) return -1;
  const GreyPiece piece = greyCrop(image, area, 8, 1);
  if (!piece.pix) return -1;
  reader_.forgetReadings();
  double sum = 0;
  int letters = 0;
  for (const SymbolReading& symbol : reader_.read(piece.pix.get(), Segmentation::SingleBlock, image.dpi)) {
    if (symbol.choices.empty() || symbol.choices.front().size() != 1) continue;
    // isalnum is undefined for negative values, which a plain char holding a UTF-8 byte can have.
    const unsigned char c = static_cast<unsigned char>(symbol.choices.front()[0]);
    if (!std::isalnum(c)) continue;
    sum += symbol.confidence;
    ++letters;
  }
  // The count is tested first, which also keeps the division from meeting zero letters.
  return letters < kLeastLetters ? -1 : static_cast<int>(std::lround(sum / letters));
}

std::vector<TesseractEnglishEngine::PageSymbol> TesseractEnglishEngine::readOnPage(const EngineImage& image,
                                                                                 const CharRect& area,
                                                                                 bool wholeField) {
  // The clipped corner, not the one asked for, is the origin the boxes are mapped back from.
  const CharRect rect = clipToImage(image, area);
  if (rect.empty()) return {};
  const GreyPiece piece =
      greyCrop(image, rect, kBorder, wholeField ? 1 : enlargementFor(rect.height(), kLineCrossPixels));
  if (!piece.pix) return {};
  // Undoes the enlargement first and the border second, as the border counts in page pixels. With
  // origin 100, scale 2 and border 8, column 56 maps to 100 + 28 - 8 = 120.
  const auto toPage = [&](int v, int origin) {
    return static_cast<std::int16_t>(origin + v / piece.scale - piece.border);
  };
  std::vector<PageSymbol> out;
  // The resolution grows with the enlargement, so letters keep their true size for the reader.
  std::vector<SymbolReading> symbols =
      reader_.read(piece.pix.get(), wholeField ? Segmentation::SingleBlock : Segmentation::SingleLine,
                   image.dpi * piece.scale);
  read_at_signs_among_digits_as_zeroes(symbols);
  for (SymbolReading& s : symbols) {
    const CharRect r{toPage(s.left, rect.left), toPage(s.top, rect.top), toPage(s.right, rect.left),
                     toPage(s.bottom, rect.top)};
    out.push_back(PageSymbol{r, std::move(s)});
  }
  return out;
}

std::vector<RecognizedChar> TesseractEnglishEngine::readLine(const EngineImage& image, const CharRect& line) {
  std::vector<RecognizedChar> out;
  if (!reader_.isOpen() || image.bits == nullptr) return out;
  reader_.pieceOfPage(image.bits, image.bytesPerRow, image.height);
  const auto character = [](const CharRect& rect, std::uint16_t code, std::int16_t distance) {
    RecognizedChar c;
    c.rect = rect;
    c.result.candidates[0] = code;
    c.result.count = 1;
    c.result.distance = distance;
    c.result.certainty = distance < kRejectLimit ? 1 : 2;
    return c;
  };
  for (const PageSymbol& symbol : readOnPage(image, line, false)) {
    const std::uint16_t code = symbol.reading.choices.empty() ? 0 : sjisCode(symbol.reading.choices.front(), true);
    if (code == 0) continue;
    const CharRect& r = symbol.rect;
    if (symbol.reading.startsWord && !out.empty()) {
      const CharRect& previous = out.back().rect;
      // The blank fills the columns between the two symbols: 41 to 49 for a right edge of 40 and a
      // left edge of 50. Where they touch or overlap, max keeps it one column wide instead of
      // inverted.
      const CharRect gap{static_cast<std::int16_t>(previous.right + 1), r.top,
                         static_cast<std::int16_t>(std::max<int>(previous.right + 1, r.left - 1)), r.bottom};
      out.push_back(makeBlank(gap));
    }
    out.push_back(character(r, code, distanceFromConfidence(symbol.reading.confidence)));
  }
  return out;
}

std::int16_t TesseractEnglishEngine::recognizeFields(std::span<const EnglishField> fields,
                                                     EnglishRequest& request) {
  if (!reader_.isOpen() || !request.image.bits || !request.textEntries || !request.rectEntries) {
    // The counts still hold the room here; left alone, they would pass for entries written.
    request.textFree = 0;
    request.rectFree = 0;
    return kEngineStop;
  }
  const EngineImage& image = request.image;
  EntryWriter out(request);
  // Pieces are remembered within one call: this engine is not told where a
  // page begins.
  reader_.forgetReadings();
  for (const EnglishField& field : fields) {
    std::vector<CharRect> lines = field.lines;
    // A field without lines is read as one block, and line breaks then come from startsLine.
    const bool wholeField = lines.empty();
    if (wholeField) lines.push_back(field.rect);
    bool fieldHasText = false;
    bool full = false;
    for (const CharRect& lineRect : lines) {
      if (full) continue;
      CharRect previous;
      bool lineStarted = false;
      for (const PageSymbol& symbol : readOnPage(image, lineRect, wholeField)) {
        const SymbolReading& s = symbol.reading;
        const std::uint16_t code = s.choices.empty() ? 0 : sjisCode(s.choices.front(), false);
        if (code == 0) continue;
        const CharRect& r = symbol.rect;
        bool ok = true;
        // The separator waits for the next line's first usable symbol, so a field never opens with
        // one and an empty line adds none. It has no rectangle, unlike the blank between words,
        // which counts as a character.
        if (fieldHasText && (!lineStarted || s.startsLine)) {
          ok = out.control(field.lineEnds ? 10 : ' ');
        } else if (lineStarted && s.startsWord) {
          const CharRect gap{static_cast<std::int16_t>(previous.right + 1), r.top,
                             static_cast<std::int16_t>(std::max<int>(previous.right + 1, r.left - 1)),
                             r.bottom};
          ok = out.character(' ', gap);
        }
        if (!ok || !out.character(code, r)) {
          full = true;
          break;
        }
        previous = r;
        lineStarted = true;
        fieldHasText = true;
      }
    }
    // Written for a field without text too, so fields can still be counted. Once the arrays are
    // full it fails as well, and that ends the loop over the fields.
    if (!out.control(request.fieldTerminator)) break;
  }
  // Also reached when the arrays filled up early; the entries that fitted are reported and the
  // return value is the same.
  out.finish();
  return kEnglishGoOn;
}

}  // namespace recognition
