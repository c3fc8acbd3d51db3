/*
 * Looks up groups of related Shift_JIS words in two files: a body of scrambled word records and an
 * index that lists, for each double-byte character, the groups containing it. A lookup intersects
 * those lists as bitmaps, then reads the surviving groups from the body to compare whole words.
 * Adding extends the lists and appends a record, while deleting only marks the record. One
 * process-wide state is shared by all functions, so calls must come one at a time: load first,
 * then look up, then walk the words of a found group. Opening and closing also manage a locked
 * work log, whose records move to an archive.
 */
#include "catalogue/related_word_dictionary.h"

#include "catalogue/full_width.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/sjis_codec.h"
#include "platform/unique_handles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <vector>

using namespace relatedword;

namespace {

constexpr const char* kMsgNoMemory = "警告：関連語辞書を使用するためのメモリが足りません";
constexpr const char* kMsgNotFound = "警告：関連語辞書が見つかりません";
constexpr const char* kMsgCannotOpen = "警告：関連語辞書を開けません";
constexpr const char* kMsgLogNotCreated =
    "エラー：関連語バックアップ用のファイルを作成できません\n辞書編集に関する作業記録の保管は行いません";
constexpr const char* kMsgLogNotSaved = "エラー：関連語辞書編集に関する作業記録を保存できませんでした";

// "ー": adds no condition to a lookup and gets no postings.
constexpr std::uint8_t kLongSoundLead = 0x81, kLongSoundTrail = 0x5B;
constexpr int kMaxDistinctCharacters = 128;
// The bitmap size computed in LoadRelatedWordDictionary must stay below this, which admits
// capacities up to 147455: (147455 / 8) / 1024 is 17, and (17 + 2) * 1024 gives 19456.
constexpr int kMaxBitmapBytes = 20480;

using platform::FileCloser;
using File = std::unique_ptr<std::FILE, FileCloser>;

File openFile(const std::string& path, const char* mode) { return File(std::fopen(path.c_str(), mode)); }

bool seek(std::FILE* f, long offset) { return std::fseek(f, offset, SEEK_SET) == 0; }

// Assembles the value lowest byte first, whatever the byte order of the machine. The file position
// ends just after the four bytes, so consecutive calls walk through consecutive fields; a short
// read leaves value untouched.
bool readInt32(std::FILE* f, std::int32_t& value) {
  unsigned char b[4];
  if (std::fread(b, 1, 4, f) != 4) return false;
  value = static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                                    (static_cast<std::uint32_t>(b[2]) << 16) |
                                    (static_cast<std::uint32_t>(b[3]) << 24));
  return true;
}

bool readInt32At(std::FILE* f, long offset, std::int32_t& value) { return seek(f, offset) && readInt32(f, value); }

// The sign matters here: DeleteRelatedGroup stores a record's length negated, and readers
// recognise a deleted record by that.
bool readInt16(std::FILE* f, std::int16_t& value) {
  unsigned char b[2];
  if (std::fread(b, 1, 2, f) != 2) return false;
  value = static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
  return true;
}

void appendInt32(std::string& out, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Writes left before one fails, for tests; negative: none fails.
int gWritesBeforeFailure = -1;

// Body and index writes pass through here, so the test counter covers them all. Once the counter
// reaches 0 it stays there, and each later write fails until FailWritesAfter sets it again.
bool writeBytes(std::FILE* f, const std::string& bytes) {
  if (gWritesBeforeFailure == 0) return false;
  if (gWritesBeforeFailure > 0) --gWritesBeforeFailure;
  return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

// Writes at the current position; addPosting relies on this to fill the field right after the one
// it has just written.
bool writeInt32(std::FILE* f, std::int32_t value) {
  std::string bytes;
  appendInt32(bytes, value);
  return writeBytes(f, bytes);
}

// The seek is also what C requires between reading and writing on a stream opened for update.
bool writeInt32At(std::FILE* f, long offset, std::int32_t value) {
  std::string bytes;
  appendInt32(bytes, value);
  return seek(f, offset) && writeBytes(f, bytes);
}

// XOR with a repeating key undoes itself, so the same call serves reading and writing. The key
// restarts at the first byte of each record's text, which lets a record be decoded without its
// neighbours.
void scramble(std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    text[i] = static_cast<char>(static_cast<std::uint8_t>(text[i]) ^ kScrambleKey[i % kScrambleKey.size()]);
}

bool validEndOfData(std::int32_t end) { return end >= 1 && end <= kMaxEndOfData; }

// The slot table follows the index header, four bytes a slot; each slot holds the file offset of
// that character's posting block, or 0 when it has none.
long slotOffset(int slot) { return kIndexHeaderBytes + 4L * slot; }

// The one process-wide dictionary.
struct Dictionary {
  bool loaded = false;
  std::string bodyPath, indexPath;
  // The two end values copy the first integer of each file, the offset where new data is appended.
  // AddRelatedGroup reads them afresh before it writes.
  std::int32_t capacity = 0, groupCount = 0, bodyEnd = 0, indexEnd = 0;
  std::vector<std::uint8_t> result, work;  // one bit per group
  int wildcardMode = 0;
  std::string headword;
  // Group numbers matched by the last lookup, in ascending order; callers name a group by its
  // index here, not by its number.
  std::int32_t found[kMaxFound] = {};
  // -1 until the first lookup after loading. Code that uses the results tests for less than 1, so
  // -1 and 0 both mean nothing to return.
  int foundCount = -1;
  std::vector<std::string> group;  // the current group's words, "$$" kept
  int currentIndex = -1;
  // Index in group of the word that GetNextRelatedWord returns next.
  int cursor = 0;

  bool opened = false;  // the dictionary-opened flag
  int logFd = -1;
  File log;
  std::string logPath, archivePath;

  // The highest bit of a byte stands for the lowest group number: group 10 is byte 1, mask 0x20.
  // There is no range check, so the caller must keep g within the bitmap.
  void setBit(std::vector<std::uint8_t>& map, std::int32_t g) {
    map[static_cast<std::size_t>(g / 8)] |= static_cast<std::uint8_t>(0x80 >> (g % 8));
  }
};

Dictionary& dict() {
  static Dictionary d;
  return d;
}

std::string folderFile(const std::string& folder, const char* name) {
  return platform::joinPath(folder, name);
}

// Loads group g into the current group. False for a missing, deleted or damaged record.
bool ReadRelatedGroupRecord(std::FILE* body, std::int32_t g) {
  Dictionary& d = dict();
  d.group.clear();
  // The offset table has entries for groups 0 to capacity inclusive, hence the comparison with >
  // and not >=.
  if (g < 0 || g > d.capacity) return false;
  std::int32_t offset = 0, end = 0;
  if (!readInt32At(body, 0, end) || !readInt32At(body, 4 + 4L * g, offset)) return false;
  // A group that was never written points into the header: not a record.
  if (offset < 4 + 4 * d.capacity || offset >= end) return false;
  std::int16_t length = 0;
  if (!seek(body, offset) || !readInt16(body, length)) return false;
  // A deleted record has a negative length and is refused here, as is a length beyond what a
  // record may hold.
  if (length < 1 || length > kMaxRecordLength) return false;
  std::string text(static_cast<std::size_t>(length), '\0');
  if (std::fread(text.data(), 1, text.size(), body) != text.size()) return false;
  scramble(text);

  std::string word;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    const bool marker = b == '$' && i + 1 < text.size() && text[i + 1] == '$';
    // Double-byte characters and the "$$" marker are taken two bytes at a time, so a trail byte is
    // never examined as if it were a character of its own. Single bytes other than the comma are
    // dropped.
    if ((platform::isSjisLeadByte(b) && i + 1 < text.size()) || marker) {
      // A word that is too long is cut between pairs, never inside a character.
      if (word.size() < static_cast<std::size_t>(kMaxWordBytes)) word.append(text, i, 2);
      i += 2;
    } else if (b == ',') {
      if (!word.empty()) {
        d.group.push_back(std::move(word));
        word.clear();
        if (static_cast<int>(d.group.size()) == kMaxWords) return true;
      }
      ++i;
    } else {
      ++i;
    }
  }
  // The last word has no comma after it and is stored here.
  if (!word.empty()) d.group.push_back(std::move(word));
  return true;
}

// Word i of the current group in the headword's wildcard form.
std::int16_t wordOut(const std::string& stored, std::uint8_t& plainFlag, std::string& word) {
  // The "$$" marker is taken off and reported as plainFlag 0. Stars are put back where the
  // headword had them: after a lookup of a word with only a trailing star (mode 1), each word
  // comes back with a trailing star too.
  std::string plain = stored;
  plainFlag = 1;
  if (plain.size() >= 2 && plain[0] == '$' && plain[1] == '$') {
    plain.erase(0, 2);
    plainFlag = 0;
  }
  if (plain.empty()) return kFailed;
  const int mode = dict().wildcardMode;
  word = (mode == 2 || mode == 3 ? "*" : "") + plain + (mode == 1 || mode == 3 ? "*" : "");
  return kDone;
}

// The distinct double-byte characters of text, in order, at most 128;
// the "$$" marker is not a character.
std::vector<std::pair<std::uint8_t, std::uint8_t>> distinctCharacters(
    const std::vector<std::string>& words) {
  std::vector<std::pair<std::uint8_t, std::uint8_t>> out;
  for (const std::string& w : words) {
    for (std::size_t i = 0; i < w.size();) {
      const auto b = static_cast<std::uint8_t>(w[i]);
      if (platform::isSjisLeadByte(b) && i + 1 < w.size()) {
        const std::pair<std::uint8_t, std::uint8_t> c{b, static_cast<std::uint8_t>(w[i + 1])};
        // A linear search is enough, since the list is capped at 128 characters.
        if (std::find(out.begin(), out.end(), c) == out.end()) {
          out.push_back(c);
          if (static_cast<int>(out.size()) == kMaxDistinctCharacters) return out;
        }
        i += 2;
      } else if (b == '$' && i + 1 < w.size() && w[i + 1] == '$') {
        i += 2;
      } else {
        ++i;
      }
    }
  }
  return out;
}

bool isLongSound(const std::pair<std::uint8_t, std::uint8_t>& c) {
  return c.first == kLongSoundLead && c.second == kLongSoundTrail;
}

// Adds group g to the posting list of one character slot.
bool addPosting(std::FILE* index, int slot, std::int32_t g) {
  // A posting block is three integers, namely capacity, free entries and used entries, followed by
  // room for capacity group numbers starting at block + 12. A block with free room is extended in
  // place; a missing or full one is written anew at the end of the index.
  Dictionary& d = dict();
  std::int32_t block = 0;
  if (!readInt32At(index, slotOffset(slot), block)) return false;
  std::int32_t c = 0, f = 0, n = 0;
  // A slot still at 0 has no block yet, so the code below builds its first one with 30 entries.
  const bool exists = block >= 1 && block < kMaxEndOfData;
  if (exists) {
    if (!readInt32At(index, block, c) || !readInt32(index, f) || !readInt32(index, n)) return false;
    if (c < 0 || n < 0 || n > c || f < 0) return false;  // a damaged block is not extended
    // The entry first, then the counts that take it in: a failed write
    // leaves the block as it was.
    if (f > 0 && n < c) {
      // Writing the free count at block + 4 leaves the position at block + 8, where the used count
      // belongs, so the last write needs no seek.
      return writeInt32At(index, block + 12 + 4L * n, g) && writeInt32At(index, block + 4, f - 1) &&
             writeInt32(index, n + 1);
    }
  }
  std::vector<std::int32_t> entries;
  std::int32_t capacity = 30;
  if (exists) {
    entries.resize(static_cast<std::size_t>(n));
    if (!seek(index, block + 12)) return false;
    for (auto& e : entries)
      if (!readInt32(index, e)) return false;
    // A full block grows by half, to at least 20 entries, and keeps at least 10 free after the new
    // one. A full block of 30 becomes 45 with 14 free; a full block of 20 would become 30 with
    // only 9 free, so it gets 31.
    capacity = std::max(c * 3 / 2, 20);
    if (capacity - (n + 1) < 11) capacity = n + 11;
  }
  entries.push_back(g);
  const auto count = static_cast<std::int32_t>(entries.size());
  std::string bytes;
  appendInt32(bytes, capacity);
  appendInt32(bytes, capacity - count);
  appendInt32(bytes, count);
  // Unused entries are written as zeros so that the block takes up its whole capacity in the file;
  // later additions in place then cannot run into the next block.
  for (std::int32_t i = 0; i < capacity; ++i) appendInt32(bytes, i < count ? entries[static_cast<std::size_t>(i)] : 0);
  // The new block goes to the end of data, the end of data moves past it,
  // and only then does the slot point at it: after a failed write the slot
  // still names a block that the next add will not overwrite.
  const std::int32_t at = d.indexEnd;
  // Added in 64 bits, so that the sum cannot overflow before it is compared with the limit.
  const auto newEnd = static_cast<std::int64_t>(at) + static_cast<std::int64_t>(bytes.size());
  if (newEnd > kMaxEndOfData) return false;
  if (!seek(index, at) || !writeBytes(index, bytes)) return false;
  if (!writeInt32At(index, 0, static_cast<std::int32_t>(newEnd))) return false;
  // Updated at once, because the next character of the same group may need a new block too and
  // must be placed after this one.
  d.indexEnd = static_cast<std::int32_t>(newEnd);
  return writeInt32At(index, slotOffset(slot), at);
}

}  // namespace

void relatedword::FailWritesAfter(int writes) { gWritesBeforeFailure = writes; }

// Maps a double-byte character to its place in the slot table. Each of the four accepted high
// nibbles of the lead byte owns 4096 slots: 0x83 0x41 gives 3 * 256 + 65 + 0 = 833, and 0xE0 0x40
// gives 0 * 256 + 64 + 8192 = 8256.
int relatedword::CharacterSlot(std::uint8_t lead, std::uint8_t trail) {
  int base = 0;
  switch (lead & 0xF0) {
    case 0x80: base = 0; break;
    case 0x90: base = 4096; break;
    case 0xE0: base = 8192; break;
    case 0xF0: base = 12288; break;
    default: return kNoSlot;
  }
  // The switch looks only at the high nibble, so bytes in those rows that are no lead bytes still
  // have to be turned away.
  if (!platform::isSjisLeadByte(lead)) return kNoSlot;
  return (lead & 0x0F) * 256 + trail + base;
}

std::int16_t LoadRelatedWordDictionary(const std::string& folder) {
  Dictionary& d = dict();
  // A loaded dictionary is kept as it is, even when another folder is passed; it must be released
  // before a different one can be loaded.
  if (d.loaded) return kDone;
  try {
    d.bodyPath = folderFile(folder, kBodyFile);
    d.indexPath = folderFile(folder, kIndexFile);
  } catch (const std::bad_alloc&) {
    return kFailed;
  }
  // Each failure after the paths are set releases the state, so a failed load leaves no paths or
  // bitmaps behind, while the code tells which step failed.
  auto fail = [](std::int16_t code) {
    ReleaseRelatedWordDictionary();
    return code;
  };
  // The files are opened here only to check their headers and close again on return. Later
  // operations reopen them by path.
  File body = openFile(d.bodyPath, "rb");
  if (!body) return fail(kBodyNotFound);
  std::int32_t bodyEnd = 0;
  if (!readInt32(body.get(), bodyEnd)) return fail(kBodyEndUnreadable);
  if (!validEndOfData(bodyEnd)) return fail(kBodyEndInvalid);

  File index = openFile(d.indexPath, "rb");
  if (!index) return fail(kIndexNotFound);
  std::int32_t indexEnd = 0, reserved = 0, capacity = 0, count = 0;
  if (!readInt32(index.get(), indexEnd)) return fail(kIndexEndUnreadable);
  if (!validEndOfData(indexEnd)) return fail(kIndexEndInvalid);
  if (!readInt32(index.get(), reserved)) return fail(kIndexReservedUnreadable);
  if (!readInt32(index.get(), capacity)) return fail(kIndexCapacityUnreadable);
  if (!readInt32(index.get(), count)) return fail(kIndexCountUnreadable);
  // Since count must be at least 0 and below capacity, this also guarantees a capacity of at least
  // 1.
  if (count < 0 || count >= capacity) return fail(kIndexCountInvalid);

  // One bit per group, rounded up to whole kilobytes with room to spare: capacity 10000 needs 1250
  // bytes and gets (1 + 2) * 1024 = 3072.
  const std::int32_t bitmapBytes = ((capacity / 8) / 1024 + 2) * 1024;
  if (bitmapBytes >= kMaxBitmapBytes) return fail(kIndexCountInvalid);
  try {
    d.result.assign(static_cast<std::size_t>(bitmapBytes), 0);
  } catch (const std::bad_alloc&) {
    return fail(kNoMemoryForResults);
  }
  try {
    d.work.assign(static_cast<std::size_t>(bitmapBytes), 0);
  } catch (const std::bad_alloc&) {
    return fail(kNoMemoryForWork);
  }
  d.capacity = capacity;
  d.groupCount = count;
  d.bodyEnd = bodyEnd;
  d.indexEnd = indexEnd;
  // Results of an earlier dictionary would name groups of the wrong file, so they are dropped
  // before the new one counts as loaded.
  d.headword.clear();
  d.foundCount = -1;
  d.currentIndex = -1;
  d.group.clear();
  d.loaded = true;
  return kDone;
}

// Drops the dictionary but leaves the work log and the opened flag alone;
// CloseRelatedWordDictionary deals with those.
void ReleaseRelatedWordDictionary() {
  Dictionary& d = dict();
  d.result = {};
  d.work = {};
  d.bodyPath.clear();
  d.indexPath.clear();
  d.group.clear();
  d.foundCount = -1;
  d.currentIndex = -1;
  d.loaded = false;
}

namespace {

// Opens the work log for this run: created empty, locked against other
// processes. A log that a crashed run left behind goes to the archive first,
// so its records survive; when that fails the old log is kept and this run
// goes without one.
bool openWorkLog(Dictionary& d) {
  // Opened without truncation, because the file may still hold the records of a crashed run.
  const int fd = ::open(d.logPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The lock does not wait: when another process holds the log, this run goes without one. It
  // lasts as long as the descriptor stays open, which is until d.log is reset.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  // On success the stream owns the descriptor, so later returns must not close fd themselves; only
  // when fdopen fails does it still have to be closed by hand.
  File log(::fdopen(fd, "r+b"));
  if (!log) {
    ::close(fd);
    return false;
  }
  if (std::fseek(log.get(), 0, SEEK_END) != 0) return false;
  if (std::ftell(log.get()) > 0) {
    File archive = openFile(d.archivePath, "ab");
    if (!archive || AppendFileData(archive.get(), log.get()) != kDone) return false;
    // The archive must reach the disk before the log is emptied, or a crash in between could lose
    // the records from both.
    if (std::fflush(archive.get()) != 0 || ::fsync(::fileno(archive.get())) != 0) return false;
  }
  // Truncating does not move the file position; without the seek, the next write would land at the
  // old end and leave a run of zero bytes before it.
  if (::ftruncate(fd, 0) != 0 || !seek(log.get(), 0)) return false;
  d.log = std::move(log);
  return true;
}

}  // namespace

std::int16_t OpenRelatedWordDictionary(const std::string& programFolder, JobDelegate& delegate) {
  Dictionary& d = dict();
  d.opened = false;
  const std::int16_t loaded = LoadRelatedWordDictionary(programFolder);
  if (loaded != kDone) {
    const char* text = loaded == kFailed ? kMsgNoMemory : loaded == kBodyNotFound ? kMsgNotFound : kMsgCannotOpen;
    delegate.ReportError(text, platform::kDefaultCaption);
    return loaded;
  }
  // Set before the log is tried, since the dictionary is usable without one. With no log open, a
  // later call tries to open it again.
  d.opened = true;
  if (d.log) return kDone;  // opened before: the log of this run is open already
  d.logPath = folderFile(programFolder, kLogFile);
  d.archivePath = folderFile(programFolder, kArchiveFile);
  if (!openWorkLog(d)) {
    delegate.Tell(kMsgLogNotCreated, platform::Icon::Error, platform::kDefaultCaption);
    return kLoadedWithoutLog;
  }
  return kDone;
}

std::int16_t CloseRelatedWordDictionary(JobDelegate& delegate) {
  Dictionary& d = dict();
  std::int16_t result = kDone;
  if (d.log) {
    std::FILE* log = d.log.get();
    std::fflush(log);
    const bool hasRecords = std::fseek(log, 0, SEEK_END) == 0 && std::ftell(log) > 0;
    if (hasRecords) {
      File archive = openFile(d.archivePath, "ab");
      if (!archive) {
        delegate.Tell(kMsgLogNotCreated, platform::Icon::Error, platform::kDefaultCaption);
        result = kArchiveNotOpened;
      } else {
        // Flushed and synced before the log is cut to nothing. If any part fails, the log keeps
        // its records and the next openWorkLog tries to archive them.
        const bool appended = AppendFileData(archive.get(), log) == kDone &&
                              std::fflush(archive.get()) == 0 && ::fsync(::fileno(archive.get())) == 0;
        archive.reset();
        if (!appended) {
          delegate.Tell(kMsgLogNotSaved, platform::Icon::Error, platform::kDefaultCaption);
          result = kLogNotArchived;
        } else if (::ftruncate(::fileno(log), 0) != 0) {
          // The records are safe in the archive; a log that cannot be emptied
          // would be archived twice by the next start, so say so.
          delegate.Tell(kMsgLogNotSaved, platform::Icon::Error, platform::kDefaultCaption);
          result = kLogNotArchived;
        }
      }
    }
    // Closing the stream also gives up the lock on the log.
    d.log.reset();
  }
  // The dictionary is closed whatever became of the log; the result reports only whether archiving
  // worked.
  d.opened = false;
  ReleaseRelatedWordDictionary();
  return result;
}

// Appends the whole of source to target in blocks. The data may still sit in the target's buffer
// on return, so callers flush and sync before relying on it.
int AppendFileData(std::FILE* target, std::FILE* source) {
  if (std::fseek(target, 0, SEEK_END) != 0) return kFailed;
  if (std::fseek(source, 0, SEEK_END) != 0) return kFailed;
  const long length = std::ftell(source);
  if (length < 0 || std::fseek(source, 0, SEEK_SET) != 0) return kFailed;
  std::size_t size = length < 32 ? static_cast<std::size_t>(length)
                                  : std::min<std::size_t>(32768, static_cast<std::size_t>(length));
  std::unique_ptr<char[]> buffer;
  while (!buffer) {
    buffer.reset(new (std::nothrow) char[std::max<std::size_t>(size, 1)]);
    if (!buffer) {
      // When memory is short, half the size is tried, down to 32 bytes. A source shorter than 32
      // bytes therefore gets a single attempt.
      size /= 2;
      if (size < 32) return kFailed;
    }
  }
  for (;;) {
    const std::size_t n = std::fread(buffer.get(), 1, size, source);
    if (n > 0 && std::fwrite(buffer.get(), 1, n, target) != n) return kFailed;
    // A short read means the end or an error, which ferror tells apart below. A source of 100000
    // bytes takes three full blocks of 32768 and a last one of 1696.
    if (n < size) break;
  }
  return std::ferror(source) ? kFailed : kDone;
}

std::int16_t LookupRelatedWords(std::string_view headword) {
  Dictionary& d = dict();
  if (!d.loaded) return 0;
  d.wildcardMode = 0;
  // Earlier results are dropped before the headword is examined, so a refused headword leaves none
  // to fetch.
  d.foundCount = 0;
  if (headword.empty() || headword.size() > static_cast<std::size_t>(kMaxHeadwordBytes) ||
      headword == "*" || headword == "**")
    return 0;
  const bool front = headword.front() == '*', back = headword.back() == '*';
  // The stars do not widen the search: they are removed here, and the mode only makes wordOut put
  // them back on the words returned.
  d.wildcardMode = back && !front ? 1 : front && !back ? 2 : front && back ? 3 : 0;
  if (front) headword.remove_prefix(1);
  if (back) headword.remove_suffix(1);
  d.headword = ToFullWidth(headword);

  File body = openFile(d.bodyPath, "rb");
  File index = openFile(d.indexPath, "rb");
  if (!body || !index) return 0;

  const auto characters = distinctCharacters({d.headword});
  std::fill(d.result.begin(), d.result.end(), 0);
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (isLongSound(characters[i])) continue;
    const int slot = relatedword::CharacterSlot(characters[i].first, characters[i].second);
    std::int32_t block = 0, c = 0, f = 0, n = 0;
    if (slot < 0 || !readInt32At(index.get(), slotOffset(slot), block)) return 0;
    // A character without a block occurs in no group, so no group can hold the whole headword.
    if (block < 1 || block >= kMaxEndOfData) return 0;
    if (!readInt32At(index.get(), block, c) || !readInt32(index.get(), f) || !readInt32(index.get(), n))
      return 0;
    if (n < 0 || n > c) return 0;
    std::fill(d.work.begin(), d.work.end(), 0);
    for (std::int32_t k = 0; k < n; ++k) {
      std::int32_t g = 0;
      if (!readInt32(index.get(), g)) return 0;
      // A number outside the dictionary would set a bit beyond the groups, or beyond the bitmap
      // itself, and is ignored.
      if (g >= 0 && g < d.capacity) d.setBit(d.work, g);
    }
    // The first character fills the result and each later one narrows it: lists {1, 4, 7} and {4,
    // 7, 9} leave groups 4 and 7.
    if (i == 0) {
      d.result = d.work;
    } else {
      for (std::size_t k = 0; k < d.result.size(); ++k) d.result[k] &= d.work[k];
    }
  }
  // A headword that starts with "ー" has no condition and finds nothing.
  if (characters.empty() || isLongSound(characters.front())) return 0;

  for (std::size_t byte = 0; byte < d.result.size() && d.foundCount < kMaxFound; ++byte) {
    if (d.result[byte] == 0) continue;
    for (int bit = 0; bit < 8 && d.foundCount < kMaxFound; ++bit) {
      if (!(d.result[byte] & (0x80 >> bit))) continue;
      const auto g = static_cast<std::int32_t>(byte * 8 + static_cast<std::size_t>(bit));
      // Deleted groups still have their postings and are weeded out here, because their record no
      // longer reads.
      if (!ReadRelatedGroupRecord(body.get(), g)) continue;
      // The postings tell only that the characters occur somewhere in the group, perhaps spread
      // over several words, so the words are compared whole, with or without their "$$" marker.
      const bool match = std::any_of(d.group.begin(), d.group.end(), [&d](const std::string& w) {
        return w == d.headword || (w.size() > 2 && w.compare(0, 2, "$$") == 0 && w.substr(2) == d.headword);
      });
      if (match) d.found[d.foundCount++] = g;
    }
  }
  // Leaves no words of the last group examined for GetNextRelatedWord to return by mistake.
  d.group.clear();
  return static_cast<std::int16_t>(d.foundCount);
}

std::int16_t GetRelatedGroup(int index, std::uint8_t& plainFlag, std::string& word) {
  Dictionary& d = dict();
  word.clear();
  if (!d.loaded || d.foundCount < 1 || index < 0 || index >= d.foundCount) return kFailed;
  File body = openFile(d.bodyPath, "rb");
  if (!body) return kFailed;
  d.currentIndex = index;
  if (!ReadRelatedGroupRecord(body.get(), d.found[index])) return kFailed;
  // Word 0 is returned by this call, so the walk goes on from word 1.
  d.cursor = 1;
  if (d.group.empty()) return kFailed;
  return wordOut(d.group[0], plainFlag, word);
}

// Continues through the group that GetRelatedGroup loaded, without touching the files; kFailed
// marks the end. A lookup or an added group clears those words and so ends the walk.
std::int16_t GetNextRelatedWord(std::uint8_t& plainFlag, std::string& word) {
  Dictionary& d = dict();
  word.clear();
  if (!d.loaded || d.cursor >= static_cast<int>(d.group.size())) return kFailed;
  return wordOut(d.group[static_cast<std::size_t>(d.cursor++)], plainFlag, word);
}

namespace {

// The word's last character when it is a katakana, else empty.
std::string lastKatakana(const std::string& word) {
  if (word.size() < 2) return {};
  const auto lead = static_cast<std::uint8_t>(word[word.size() - 2]);
  if (lead != 0x83 || !platform::isSjisLeadByte(lead)) return {};
  // The word holds whole characters (pairs and "$$"), so the last two bytes are one.
  return word.substr(word.size() - 2);
}

// Splits a group text into converted words; empty when the text is refused.
std::optional<std::vector<std::string>> splitGroupText(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  int width = 0;
  auto store = [&word](const std::string& bytes) {
    if (word.size() + bytes.size() <= static_cast<std::size_t>(kMaxWordBytes)) word += bytes;
  };
  // Empty words are skipped, so doubled or trailing commas add nothing. The explicit clear is
  // needed because a moved-from string has no specified content.
  auto close = [&]() {
    if (!word.empty()) words.push_back(std::move(word));
    word.clear();
    width = 0;
  };
  for (std::size_t i = 0; i < text.size() && static_cast<int>(words.size()) < kMaxWords;) {
    if (width > kMaxWordWidth) return std::nullopt;
    const auto b = static_cast<std::uint8_t>(text[i]);
    const bool hasNext = i + 1 < text.size();
    // Zero stands for no next byte, so the comparisons with next below simply fail at the end of
    // the text.
    const auto next = hasNext ? static_cast<std::uint8_t>(text[i + 1]) : 0;
    if (b == '$' && next == '$') {
      store("$$");
      i += 2;
    } else if (b == ',') {
      close();
      ++i;
    } else if (platform::isSjisLeadByte(b)) {
      if (!hasNext) break;  // a cut character is not stored
      // The full-width space (0x81 0x40) is left out of the word but still counts towards its
      // width.
      if (!(b == 0x81 && next == 0x40)) store(std::string(text.substr(i, 2)));
      width += 2;
      i += 2;
    } else if (b < 0x21) {
      ++i;
    } else if (next == 0xDE || next == 0xDF) {
      // 0xDE and 0xDF are the half-width voicing marks. They are converted together with the
      // character before them, so that a pair such as "ｶﾞ" can become the single character "ガ".
      store(ToFullWidth(text.substr(i, 2)));
      width += 2;
      i += 2;
    } else {
      // Converted alone, a hyphen would lose the katakana before it and
      // become "－", so "ｶ-" would never match a lookup of "ｶ-": look at the
      // word's last character as the conversion itself does.
      store(ToFullWidth(lastKatakana(word) + std::string(1, static_cast<char>(b))).substr(lastKatakana(word).size()));
      width += 1;
      ++i;
    }
  }
  close();
  return words;
}

}  // namespace

std::int16_t AddRelatedGroup(std::string_view text) {
  Dictionary& d = dict();
  if (!d.loaded) return kFailed;
  // One number is kept spare: with capacity 100, groups 0 to 98 can be added and the next is
  // refused. The stored count thus stays below capacity, as loading demands.
  if (d.groupCount >= d.capacity - 1) return kDictionaryFull;
  d.group.clear();
  if (text.empty() || text.size() > static_cast<std::size_t>(kMaxRecordLength)) return kFailed;
  const auto words = splitGroupText(text);
  // A group relates words to each other, so fewer than two are refused.
  if (!words || words->size() < 2) return kFailed;

  File body = openFile(d.bodyPath, "r+b");
  File index = openFile(d.indexPath, "r+b");
  if (!body || !index) return kFailed;
  std::int32_t indexEnd = 0, bodyEnd = 0;
  if (!readInt32At(index.get(), 0, indexEnd) || !validEndOfData(indexEnd)) return kFailed;
  if (!readInt32At(body.get(), 0, bodyEnd) || !validEndOfData(bodyEnd)) return kFailed;
  d.indexEnd = indexEnd;
  d.bodyEnd = bodyEnd;

  const std::int32_t g = d.groupCount;
  // Postings go in before the record. If a later step fails, they name a group without a readable
  // record, which lookups skip. The count is not raised either, so the next add takes the same
  // number, and a repeated posting merely sets the same bit twice.
  for (const auto& c : distinctCharacters(*words)) {
    if (isLongSound(c)) continue;
    const int slot = relatedword::CharacterSlot(c.first, c.second);
    if (slot < 0 || !addPosting(index.get(), slot, g)) return kFailed;
  }

  std::string joined;
  std::size_t textBytes = 0;
  for (const std::string& w : *words) {
    // Once a word does not fit, it and those after it are left out. Commas are not counted here;
    // the check after the loop includes them.
    if (textBytes + w.size() > static_cast<std::size_t>(kMaxRecordLength)) break;
    if (!joined.empty()) joined += ',';
    joined += w;
    textBytes += w.size();
  }
  if (joined.size() > static_cast<std::size_t>(kMaxRecordLength)) return kFailed;
  const auto length = static_cast<std::int32_t>(joined.size());
  if (static_cast<std::int64_t>(bodyEnd) + 2 + length > kMaxEndOfData) return kFailed;
  scramble(joined);
  std::string record;
  record += static_cast<char>(length & 0xFF);
  record += static_cast<char>((length >> 8) & 0xFF);
  record += joined;
  // The offset and the record are written before the end of data moves past them. Until that last
  // write, ReadRelatedGroupRecord refuses the group because its offset is not below the end.
  if (!writeInt32At(body.get(), 4 + 4L * g, bodyEnd)) return kFailed;
  if (!seek(body.get(), bodyEnd) || !writeBytes(body.get(), record)) return kFailed;
  if (!writeInt32At(body.get(), 0, bodyEnd + 2 + length)) return kFailed;
  if (std::fflush(body.get()) != 0) return kFailed;
  d.bodyEnd = bodyEnd + 2 + length;

  // Offset 12 is the group count in the index header. It is raised only after the body has been
  // flushed, so a counted group has its record written out first.
  if (!writeInt32At(index.get(), 12, g + 1) || std::fflush(index.get()) != 0) return kFailed;
  d.groupCount = g + 1;
  return kDone;
}

// Marks the record as deleted by negating its length in place; text, postings and group number
// stay and are not reused. The index refers to the last lookup's results, which keep the entry,
// but fetching it then fails.
std::int16_t DeleteRelatedGroup(int index) {
  Dictionary& d = dict();
  if (!d.loaded || d.foundCount < 1 || index < 0 || index >= d.foundCount) return kFailed;
  const std::int32_t g = d.found[index];
  if (g < 0 || g > d.capacity - 1) return kFailed;
  File body = openFile(d.bodyPath, "r+b");
  File idx = openFile(d.indexPath, "r+b");
  if (!body || !idx) return kFailed;
  std::int32_t offset = 0;
  std::int16_t length = 0;
  if (!readInt32At(body.get(), 4 + 4L * g, offset) || offset < 4 + 4 * d.capacity) return kFailed;
  if (!seek(body.get(), offset) || !readInt16(body.get(), length)) return kFailed;
  // A record already deleted has a negative length and fails here, so a second delete cannot turn
  // it back into a live one.
  if (length < 1 || length > kMaxRecordLength) return kFailed;
  // Length 12 becomes 0xFFF4, stored as the bytes F4 FF.
  const auto negated = static_cast<std::uint16_t>(-length);
  const std::string bytes{static_cast<char>(negated & 0xFF), static_cast<char>(negated >> 8)};
  if (!seek(body.get(), offset) || !writeBytes(body.get(), bytes)) return kFailed;
  return std::fflush(body.get()) == 0 ? kDone : kFailed;
}

bool RelatedWordDictionaryOpened() { return dict().opened; }
// Null when this run has no log. The stream remains owned by the dictionary and must not be closed
// by the caller.
std::FILE* RelatedWordLogFile() { return dict().log.get(); }
const std::string& RelatedWordArchivePath() { return dict().archivePath; }

bool CreateEmptyRelatedWordDictionary(const std::string& folder, int capacity) {
  // Record offsets for groups 0 to capacity, all zero: no group written yet.
  const std::int32_t bodyEnd = 4 + 4 * (capacity + 1);
  std::string body;
  appendInt32(body, bodyEnd);
  body.resize(static_cast<std::size_t>(bodyEnd), '\0');
  std::string index;
  // Header fields in the order LoadRelatedWordDictionary reads them: end of data, reserved,
  // capacity, group count. The zeroed slot table follows, and the first posting block will go
  // right after it.
  appendInt32(index, kIndexHeaderBytes + 4 * kSlotCount);
  appendInt32(index, 1);
  appendInt32(index, capacity);
  appendInt32(index, 0);
  index.resize(static_cast<std::size_t>(kIndexHeaderBytes + 4 * kSlotCount), '\0');
  for (const auto& [name, bytes] : {std::pair{kBodyFile, &body}, std::pair{kIndexFile, &index}}) {
    const std::string path = folderFile(folder, name);
    const std::string part = path + ".part";
    File f = openFile(part, "wb");
    // Buffered data may fail to be written only on closing, so the result of fclose counts too;
    // release keeps the stream from being closed a second time.
    if (!f || !writeBytes(f.get(), *bytes) || std::fclose(f.release()) != 0) return false;
    // Each file is completed under a temporary name first, so a failed write never leaves a
    // half-written file under the real name.
    if (platform::renameReplacing(part, path) != 0) return false;
  }
  return true;
}
