#include "recognition/tesseract_reader.h"

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

namespace recognition {

// Loaded models no reader holds, by data folder and language. Every reader
// shares the shelf: it is destroyed, ending the models on it, when both the
// process's own hold on it and the last reader have gone. An engine that
// outlives the process's hold (one kept in a library's static state, made
// before the first model was loaded and so destroyed after the shelf at
// exit) still hands its model back to a living shelf.
class ModelShelf {
 public:
  static std::shared_ptr<ModelShelf> instance() {
    static const std::shared_ptr<ModelShelf> shelf = std::make_shared<ModelShelf>();
    return shelf;
  }
  ~ModelShelf() {
    for (auto& [key, api] : idle_) api->End();
  }
  std::unique_ptr<tesseract::TessBaseAPI> take(const std::string& folder, const std::string& language) {
    std::lock_guard lock(mutex_);
    const auto it = idle_.find({folder, language});
    if (it == idle_.end()) return nullptr;
    auto api = std::move(it->second);
    idle_.erase(it);
    return api;
  }
  void put(const std::string& folder, const std::string& language, std::unique_ptr<tesseract::TessBaseAPI> api) {
    std::lock_guard lock(mutex_);
    auto& slot = idle_[{folder, language}];
    if (slot) api->End();  // one on the shelf is enough
    else slot = std::move(api);
  }

 private:
  std::mutex mutex_;
  std::map<std::pair<std::string, std::string>, std::unique_ptr<tesseract::TessBaseAPI>> idle_;
};

TesseractReader::TesseractReader() : shelf_(ModelShelf::instance()) {}
TesseractReader::~TesseractReader() { close(); }

bool TesseractReader::open(const std::string& dataFolder, const std::string& language) {
  close();
  std::error_code ec;
  const auto model = std::filesystem::path(dataFolder) / (language + ".traineddata");
  if (!std::filesystem::is_regular_file(model, ec) || std::filesystem::file_size(model, ec) == 0 || ec) return false;
  dataFolder_ = dataFolder;
  language_ = language;
  return true;
}

bool TesseractReader::load() {
  if (api_) return true;
  if (loadFailed_ || language_.empty()) return false;
  // Tesseract's OpenMP threads only cost time on the small images it gets
  // here, and make timings depend on the machine's load. OMP_THREAD_LIMIT is
  // read when the process starts, too early for a library to set it; no
  // active parallel levels has the same effect from now on.
  omp_set_max_active_levels(0);
  if (auto shelved = shelf_->take(dataFolder_, language_)) {
    api_ = std::move(shelved);
    choiceMode_ = -1;
    // A shelved model may still hold its last reader's restriction.
    api_->SetVariable("tessedit_char_whitelist", "");
    allowed_.clear();
    return true;
  }
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  // Tesseract reports missing data on stderr; keep its debug chatter out of
  // the host's streams otherwise.
  api->SetVariable("debug_file", "/dev/null");
  if (api->Init(dataFolder_.c_str(), language_.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
    api->End();
    loadFailed_ = true;
    return false;
  }
  // Our pieces are dark on light, and a light-on-dark one is turned by the
  // caller: Tesseract's inverted second reading of every line it is not
  // sure of would only double the network's work there.
  api->SetVariable("tessedit_do_invert", "0");
  // Each further round of choices decodes the line again (five by default,
  // more than the network's own reading costs); two rounds give the
  // alternatives that matter.
  api->SetVariable("lstm_choice_iterations", "2");
  api_ = std::move(api);
  return true;
}

void TesseractReader::close() {
  if (api_) shelf_->put(dataFolder_, language_, std::move(api_));
  api_.reset();
  forgetReadings();
  choiceMode_ = -1;
  allowed_.clear();
  dataFolder_.clear();
  language_.clear();
  loadFailed_ = false;
}

void TesseractReader::forgetReadings() {
  remembered_.clear();
  rememberedBytes_ = 0;
  pageBits_ = nullptr;
  pageBytesPerRow_ = 0;
  pageHeight_ = 0;
}

void TesseractReader::pieceOfPage(const void* bits, int bytesPerRow, int height) {
  if (bits == pageBits_ && bytesPerRow == pageBytesPerRow_ && height == pageHeight_) return;
  forgetReadings();
  pageBits_ = bits;
  pageBytesPerRow_ = bytesPerRow;
  pageHeight_ = height;
}

std::vector<SymbolReading> TesseractReader::read(Pix* image, Segmentation mode, int dpi, bool alternatives,
                                                 const std::string& allowed) {
  if (!image || !load()) return {};
  Remembered key;
  key.width = static_cast<int>(pixGetWidth(image));
  key.height = static_cast<int>(pixGetHeight(image));
  key.depth = static_cast<int>(pixGetDepth(image));
  key.dpi = dpi;
  key.mode = mode;
  key.alternatives = alternatives;
  key.allowed = allowed;
  const auto* words = reinterpret_cast<const std::uint32_t*>(pixGetData(image));
  const std::size_t count = static_cast<std::size_t>(pixGetWpl(image)) * static_cast<std::size_t>(key.height);
  if (words == nullptr) return {};
  const std::string_view bytes(reinterpret_cast<const char*>(words), count * sizeof(std::uint32_t));
  key.hash = std::hash<std::string_view>()(bytes);
  for (const Remembered& r : remembered_)
    if (r.hash == key.hash && r.width == key.width && r.height == key.height && r.depth == key.depth &&
        r.dpi == key.dpi && r.mode == key.mode && r.alternatives == key.alternatives && r.allowed == key.allowed &&
        r.data.size() == count &&
        std::equal(r.data.begin(), r.data.end(), words))
      return r.symbols;
  std::vector<SymbolReading> symbols = recognize(image, mode, dpi, alternatives, allowed);
  const std::size_t size = bytes.size();
  if (size > kRememberedBytes) return symbols;
  if (rememberedBytes_ + size > kRememberedBytes) {
    remembered_.clear();
    rememberedBytes_ = 0;
  }
  key.data.assign(words, words + count);
  key.symbols = symbols;
  remembered_.push_back(std::move(key));
  rememberedBytes_ += size;
  return symbols;
}

std::vector<SymbolReading> TesseractReader::recognize(Pix* image, Segmentation mode, int dpi, bool alternatives,
                                                      const std::string& allowed) {
  std::vector<SymbolReading> symbols;
  if (const int wanted = alternatives ? 2 : 0; wanted != choiceMode_) {
    api_->SetVariable("lstm_choice_mode", alternatives ? "2" : "0");
    choiceMode_ = wanted;
  }
  if (allowed != allowed_) {
    api_->SetVariable("tessedit_char_whitelist", allowed.c_str());
    allowed_ = allowed;
  }
  // A vertical line is read raw: the piece is the column, cut by the caller
  // with its border. Tesseract's own row, pitch and word finding in the
  // turned column read it worse, and its unsure symbols then cost second
  // readings. A horizontal line keeps that finding: a line of digits alone,
  // read raw, fills the model's height and its last digits come out wrong
  // (0 as 6).
  // A vertical line is turned a quarter to the left (its top to the left
  // edge) and read as one horizontal line by the vertical model, which is
  // what Tesseract does with each vertical line it finds itself.  Left to
  // find the lines of a single column, Tesseract's block mode now and then
  // cuts a long column into overlapping pieces and gives them in the wrong
  // order, and its symbol boxes then say nothing about where they lie.
  std::unique_ptr<Pix, void (*)(Pix*)> turned(nullptr, [](Pix* p) { pixDestroy(&p); });
  const int width = pixGetWidth(image);
  switch (mode) {
    case Segmentation::SingleChar: api_->SetPageSegMode(tesseract::PSM_SINGLE_CHAR); break;
    case Segmentation::SingleLine: api_->SetPageSegMode(tesseract::PSM_SINGLE_LINE); break;
    case Segmentation::RawLine: api_->SetPageSegMode(tesseract::PSM_RAW_LINE); break;
    case Segmentation::SingleBlock: api_->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK); break;
    case Segmentation::VerticalLine:
      turned.reset(pixRotateOrth(image, 3));
      if (!turned) return symbols;
      image = turned.get();
      api_->SetPageSegMode(tesseract::PSM_RAW_LINE);
      break;
  }
  api_->SetImage(image);
  api_->SetSourceResolution(dpi > 0 ? dpi : 300);
  if (api_->Recognize(nullptr) != 0) return symbols;
  std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
  if (!it) return symbols;
  constexpr auto kLevel = tesseract::RIL_SYMBOL;
  do {
    if (it->Empty(kLevel)) continue;
    std::unique_ptr<char[]> text(it->GetUTF8Text(kLevel));
    if (!text || !text[0]) continue;
    SymbolReading s;
    int l = 0, t = 0, r = 0, b = 0;
    it->BoundingBox(kLevel, &l, &t, &r, &b);
    if (turned) {
      // Back from the turned image: its columns are the line's rows, its
      // rows counted from the line's right edge.
      s.left = width - b;
      s.right = width - 1 - t;
      s.top = l;
      s.bottom = r - 1;
    } else {
      s.left = l;
      s.top = t;
      s.right = r - 1;
      s.bottom = b - 1;
    }
    s.confidence = it->Confidence(kLevel);
    s.startsWord = it->IsAtBeginningOf(tesseract::RIL_WORD);
    s.startsLine = it->IsAtBeginningOf(tesseract::RIL_TEXTLINE);
    s.choices.emplace_back(text.get());
    if (alternatives) {
      tesseract::ChoiceIterator choice(*it);
      do {
        const char* alt = choice.GetUTF8Text();
        if (alt && *alt && std::find(s.choices.begin(), s.choices.end(), alt) == s.choices.end())
          s.choices.emplace_back(alt);
      } while (choice.Next());
    }
    symbols.push_back(std::move(s));
  } while (it->Next(kLevel));
  return symbols;
}

std::string findLanguageData(const std::string& preferred, const std::string& language,
                             bool preferredOnly) {
  namespace fs = std::filesystem;
  const std::string file = language + ".traineddata";
  std::vector<std::string> folders;
  if (!preferred.empty()) folders.push_back(preferred);
  if (!preferredOnly) {
    if (const char* env = std::getenv("TESSDATA_PREFIX"); env && *env) {
      folders.emplace_back(env);
      folders.push_back(std::string(env) + "/tessdata");
    }
    folders.emplace_back("/usr/share/tesseract-ocr/5/tessdata");
    folders.emplace_back("/usr/share/tessdata");
    folders.emplace_back("/usr/local/share/tessdata");
  }
  std::error_code ec;
  for (const std::string& folder : folders)
    if (fs::is_regular_file(fs::path(folder) / file, ec)) return folder;
  return {};
}

}  // namespace recognition
