#pragma once
// ExtractedTextCache: the text once extracted from a document (a PDF, an
// office file), kept until the document changes, so that a search does not
// run the extractor again for a document it has read before.
//
//   IdentityOf   what names one state of a file: device, inode, size,
//                modification time and status change time (to the
//                nanosecond), with the kind of extraction
//   Find, Store  one entry; any thread
//
// An entry is a file of the cache folder (the program folder's "textcache")
// named by a hash of the identity, which it also holds whole: an entry is
// used only when the whole identity matches. Whatever changes a file gives
// it another identity (a write changes its modification time, a
// replacement its inode, and a program that puts the old modification time
// back after a write still changes the status change time, which no
// program can set), so a changed document is never read through an old
// entry. A file modified within the last kRacySeconds is neither stored
// nor looked up: a second write within the same clock tick of a coarse file
// system could keep its identity.
//
// An entry holds either the Shift-JIS text or the reason there was none (a
// damaged document gives no text however often it is read). The folder is
// bounded: past kDefaultMaxBytes the entries used longest ago go (a hit
// refreshes an entry's time), down to three quarters of the bound. Entries
// used since the current pass began (a search: BeginPass) never go to make
// room for another of the same pass; when nothing else can go, the new
// entry is not kept. So a search over more text than the bound keeps what
// fits and finds it again next time, where dropping the oldest would drop,
// pass after pass, just what the next pass reads first.
// Writes go to a temporary name and are renamed into place, so a reader
// never sees half an entry; an entry that cannot be read is no entry.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class ExtractedTextCache {
 public:
  static constexpr std::uint64_t kDefaultMaxBytes = 256ull << 20;
  static constexpr int kRacySeconds = 2;

  struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    std::string kind;  // the extraction: extension and extractor
    std::string Key() const;
  };
  struct Entry {
    bool hasText = false;
    std::string text;    // Shift-JIS, when hasText
    std::string reason;  // why there is none, otherwise
  };

  // Nothing for a file that cannot be stat'ed, is no regular file, or was
  // modified too recently to be told from its next write.
  static std::optional<Identity> IdentityOf(const std::string& path, std::string_view kind);

  explicit ExtractedTextCache(std::string folder, std::uint64_t maxBytes = kDefaultMaxBytes);

  // From now on, what is used belongs to a new pass.
  void BeginPass();
  std::optional<Entry> Find(const Identity& identity);
  void Store(const Identity& identity, const Entry& entry);
  const std::string& Folder() const { return folder_; }

 private:
  std::string PathOf(const Identity& identity) const;
  // False when the bound is kept only by dropping `newest` itself.
  bool Trim(const std::string& newest);

  std::string folder_;
  std::uint64_t maxBytes_;
  std::mutex mutex_;
  bool sized_ = false;
  std::uint64_t totalBytes_ = 0;
  std::int64_t passStartNs_ = 0;
};
