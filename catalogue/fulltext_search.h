#pragma once
// FulltextSearch: whether one catalogue item contains the search words.
// The item is turned into Shift-JIS text (its attached OCR text, the
// document itself, the text of a web page or mail, or the text an outside
// program extracts) and the full-text engine scans it.
//
//   Init, Post               one search database's life
//   RegisterString, JoinWords  the words as one expression
//   SetParameter             width and case variants, similarity
//   SearchItemFile           one item
//   SetExtractorPrograms     the programs of the text-extraction adapter
//
// Text extraction: ".doc" through catdoc, ".xls" through xls2csv, started
// with an argument list and an absolute path and stopped after
// kExtractorTimeoutMs; ".pdf" through poppler's library in the process
// (pdf_text.h), given up after the same time; the office formats that are
// zip archives of XML (".docx", ".xlsx", ".pptx", OpenDocument) are read in
// the process (office_archive_text.h). The UTF-8 text becomes Shift-JIS (with
// compatibility characters folded, compatibility_fold.h) and is searched
// in memory. What a document gave (its text, or the reason it has none) is
// kept in the program folder's text cache (extracted_text_cache.h) until
// the document changes, so a later search reads it from there. A missing
// program, a failed run or a format without an extractor yields no text:
// the item is no hit and is counted in NoTextCount with its reason.
// Web pages (".htm", ".html") and MIME HTML archives and mails (".mht",
// ".mhtml", ".eml") are searched in the text a browser shows. A plain text
// (a document of level 3, an attached text) in UTF-16 with its byte order
// mark, UTF-8 or EUC-JP is read as such; the charset of a text that names
// none is told by one rule for texts, pages and mail parts
// (mime::plainTextToShiftJis). No document or attached text is ever
// written or deleted.
//
// Speed: texts, pages, mails and extracted texts are read whole and scanned
// in memory, and SearchItems spreads the items of a folder over the
// machine's cores (documents that need an extractor one at a time each)
// while the caller receives the results in item order on its own thread;
// the threads are started at the first folder and serve every later one.

#include "catalogue/catalogue_records.h"
#include "catalogue/fulltext_engine.h"

class ExtractedTextCache;
class WorkerPool;

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace fulltextmode {
inline constexpr int kExact = 0;
inline constexpr int kPrefix = 10;
inline constexpr int kSuffix = 20;
inline constexpr int kContains = 30;
}  // namespace fulltextmode

class FulltextSearch {
 public:
  static constexpr const char* kWorkFileName = "swork.TXT";
  static constexpr std::size_t kMaxLibraryFolderBytes = 260;
  static constexpr int kExtractorTimeoutMs = 120000;
  static constexpr const char* kTextCacheFolder = "textcache";

  FulltextSearch();
  ~FulltextSearch();
  FulltextSearch(const FulltextSearch&) = delete;
  FulltextSearch& operator=(const FulltextSearch&) = delete;

  bool Init(const std::string& libraryFolder);
  bool Post();
  // The words (UTF-8) joined by mode and registered; false when a word has
  // no Shift-JIS form or the expression does not parse.
  bool RegisterString(const std::vector<std::string>& words, int mode);
  // "abc", "de" → mode 0: "abc" #or# "de"; 10: abc* #or# de*; 20: *abc
  // #or# *de; 30: *abc* #or# *de*. A quotation mark inside a word of mode 0
  // is doubled, so the phrase stays one term.
  static std::string JoinWords(const std::vector<std::string>& words, int mode);
  // widthVariants, caseFolding, similarity (percent).
  bool SetParameter(int a, int widthVariants, int caseFolding, int similarity);
  // hit = 1 when the item contains the expression. False only on an engine
  // error, with LastError set.
  bool SearchItemFile(const std::string& folderPath, const ItemInfo& item, int& hit);

  // Searches the items in parallel; onResult(index, hit) runs on the
  // calling thread in item order and returns false to stop (a cancel).
  // False only on an engine error, with LastError set.
  bool SearchItems(const std::string& folderPath, const std::vector<ItemInfo>& items,
                   const std::function<bool(std::size_t index, int hit)>& onResult);
  // The most threads SearchItems uses; 0 means the machine's cores.
  void SetThreadLimit(unsigned limit) { threadLimit_ = limit; }

  // Where extracted texts are kept between searches (empty: nowhere), and
  // how many bytes at most; by default the program folder's
  // kTextCacheFolder and ExtractedTextCache's default bound.
  void SetTextCacheFolder(const std::string& folder, std::uint64_t maxBytes = 0);
  // Whether the item's text comes from an extractor.
  static bool NeedsExtractor(const ItemInfo& item);

  void SetExtractorPrograms(std::string catdoc, std::string xls2csv);
  const std::string& LastError() const { return lastError_; }
  // Items that had no text to search (and why, for the last one).
  int NoTextCount() const { return noTextCount_; }
  const std::string& LastNoTextReason() const { return lastNoTextReason_; }
  void ResetNoTextCount() {
    noTextCount_ = 0;
    lastNoTextReason_.clear();
  }
  const std::string& WorkTextPath() const { return workTextPath_; }
  fulltext::FulltextEngine& Engine() { return engine_; }

 private:
  // What an item gives to search, found without touching shared state.
  struct ItemText {
    enum Kind { kNone, kText, kNoText, kOnCallerThread } kind = kNone;
    std::string bytes;   // Shift-JIS text (kText)
    std::string path;    // the file (kNoText, kOnCallerThread)
    std::string reason;  // kNoText
  };
  // The folder opened (fd -1 when it could not be), below which its texts
  // are opened, and the names its listing gives as regular files.
  struct OpenFolder {
    int fd = -1;
    std::unordered_set<std::string> regularFiles;
  };
  // scratch: a buffer whose capacity a plain text is read into.
  ItemText ReadItemText(const std::string& folderPath, const OpenFolder& folder, const ItemInfo& item,
                        std::string& scratch) const;
  // Searches what ReadItemText gave, on the caller's thread.
  bool Finish(const ItemText& text, int& hit);
  bool Scan(const std::string& path, bool isWorkFile, int& hit);
  void NoText(const std::string& path, const std::string& reason);
  // The UTF-8 text of a document, or why there is none; lasting when the
  // outcome is the document's own (not a missing program or a timeout).
  struct Extracted {
    std::optional<std::string> utf8;
    std::string reason;
    bool lasting = false;
  };
  // Any thread.
  void ExtractText(const std::string& ext, const std::string& path, Extracted& x) const;
  // Runs an extractor with arguments before the document's absolute path
  // (and after it, when the program wants an output there).
  void RunExtractor(const std::string& program, const std::string& name, const std::string& document,
                    const QStringList& before, const QStringList& after, Extracted& x) const;
  // What tells one extractor's texts from another's in the cache.
  std::string ExtractorOf(const std::string& ext) const;

  std::string libraryFolder_;
  std::string workTextPath_;
  std::string workFolder_;
  std::string lastError_;
  std::string catdoc_ = "catdoc";
  std::string xls2csv_ = "xls2csv";
  unsigned threadLimit_ = 0;
  int noTextCount_ = 0;
  std::string lastNoTextReason_;
  bool initialised_ = false;
  bool cacheChosen_ = false;
  std::unique_ptr<ExtractedTextCache> cache_;
  fulltext::FulltextEngine engine_;
  // Declared last, so that its threads end before what they read goes.
  std::unique_ptr<WorkerPool> workers_;
};
