/*
 * Keeps a pattern file, the two learning files on disk and the engine's merged patterns in step.
 * Loading unpacks the index and data streams into the learning folder and can then have the engine
 * merge them. Saving goes the other way and packs the learning files into the pattern file, with
 * either a new image section or the one already there. open sets the paths the other operations
 * rely on. Stores of one process that share a learning folder are counted under a mutex, and the
 * last one to leave deletes the files.
 */
#include "ocrctl/pattern_store.h"

#include "layout/vurcgj30.h"
#include "ocrctl/compound_file.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace ocrctl {

namespace {

constexpr const char* kFlatSignature = "usrPattenV30";
constexpr std::size_t kFlatHeader = 22;
constexpr std::size_t kFlatRecord = 728;
constexpr std::size_t kFlatValid = 0;
constexpr std::size_t kFlatCode = 112;
// The image takes 512 bytes from offset 214 and ends at 726, inside the 728-byte record.
constexpr std::size_t kFlatImage = 214;

// Learning folders in use by live stores of this process: the files are
// deleted when the last store that loaded them goes, never under another
// control's feet.
std::mutex claimsMutex;
// Number of claiming stores by learning folder. Callers hold claimsMutex while they use the map.
std::map<std::string, int>& claims() {
  static std::map<std::string, int> map;
  return map;
}

// Holds an exclusive flock for as long as the object lives; closing the descriptor gives the lock
// up.
class FileLock {
 public:
  // Locks an existing file; fails when it is missing or someone holds it.
  explicit FileLock(const std::string& path) {
    // Without O_CREAT a missing file is not made here, and an exclusive flock needs no write
    // access to the file.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd_);
      // -1 stands for both a missing file and one locked elsewhere; callers see only that held()
      // is false.
      fd_ = -1;
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return fd_ >= 0; }
  bool readAll(std::vector<std::uint8_t>& out) const {
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_size < 0) return false;
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(done));
      // The end of the file before the size fstat gave counts as a failure, so a file that shrinks
      // meanwhile is not taken as whole.
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  int fd_ = -1;
};

bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// An empty file succeeds with no bytes. After a read error `out` may hold the part read so far, so
// callers go by the result.
bool readPlainFile(const std::string& path, std::vector<std::uint8_t>& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  out.clear();
  std::uint8_t buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

// Written beside the target and renamed into place, so a crash leaves the
// old file or the new one, never half of one.
bool writeFileReplacing(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The temporary name lies in the target's own folder, which keeps the rename within one file
  // system. mkstemp fills in the six X characters.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) ok = false;
    else done += static_cast<std::size_t>(n);
  }
  // mkstemp creates the file for its owner only, hence the fchmod. With `&& ok` last, each of
  // these calls runs even after an earlier failure, so the descriptor is closed in every case. The
  // fsync comes before the rename so that the new name does not point to bytes not yet on disk.
  ok = ::fchmod(fd, 0644) == 0 && ok;
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok) ok = platform::renameReplacing(temp, path) == 0;
  if (!ok) platform::removeFile(temp);
  return ok;
}

// The streams of a pattern file this process holds the lock of.
bool readStreams(const FileLock& file, Streams& out) {
  std::vector<std::uint8_t> bytes;
  return file.held() && file.readAll(bytes) && readCompound(bytes, out);
}

// A pattern file of the three streams, in their order, put in place.
bool writeStreams(const std::string& path, std::vector<std::uint8_t> index, std::vector<std::uint8_t> data,
                  std::vector<std::uint8_t> image) {
  const OrderedStreams out = {{kStreamIndex, std::move(index)}, {kStreamData, std::move(data)},
                              {kStreamImage, std::move(image)}};
  std::vector<std::uint8_t> written;
  return writeCompound(out, written) && writeFileReplacing(path, written);
}

std::string joinName(const std::string& folder, const char* name) { return platform::joinPath(folder, name); }

// Signed on purpose: FF FF gives -1, which a count check can reject.
std::int16_t le16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

PatternImage cutPattern(const BitImage& image, int left, int top, int right, int bottom) {
  PatternImage pattern{};
  // The edges are inclusive, so the largest valid ones are width - 1 and height - 1. A rectangle
  // wholly outside the image ends up with right < left or bottom < top and yields a blank pattern.
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, image.width - 1);
  bottom = std::min(bottom, image.height - 1);
  if (image.empty() || right < left || bottom < top) return pattern;
  const int w = right - left + 1;
  const int h = bottom - top + 1;
  // Both sides must fit. A 65 x 10 rectangle is stretched to 64 x 64 in both directions, not just
  // narrowed.
  const bool fits = w <= kPatternSide && h <= kPatternSide;
  const int outW = fits ? w : kPatternSide;
  const int outH = fits ? h : kPatternSide;
  for (int y = 0; y < outH; ++y) {
    for (int x = 0; x < outW; ++x) {
      // Scaling picks one source pixel and rounds down: for w = 128, x = 10 reads column 20 and x
      // = 63 reads 126. As x stays below 64, the offset stays below w.
      const int sx = left + (fits ? x : x * w / kPatternSide);
      const int sy = top + (fits ? y : y * h / kPatternSide);
      // Eight bytes a row, leftmost pixel in the highest bit: x = 10, y = 2 sets bit 0x20 of byte
      // 17.
      if (image.pixel(sx, sy)) pattern[static_cast<std::size_t>(y * 8 + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return pattern;
}

// codeLeadFirst has the lead byte in its low half, so 0xA082 is stored as 82 A0. Byte 5 stays
// zero, which makes the flag 1 as a low-byte-first number.
std::array<std::uint8_t, kPatternRecordBytes> patternRecord(std::int16_t number, std::uint16_t codeLeadFirst,
                                                            const PatternImage& image) {
  std::array<std::uint8_t, kPatternRecordBytes> record{};
  record[0] = static_cast<std::uint8_t>(number);
  record[1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(number) >> 8);
  record[2] = static_cast<std::uint8_t>(codeLeadFirst & 0xFF);  // lead byte first
  record[3] = static_cast<std::uint8_t>(codeLeadFirst >> 8);
  record[4] = 1;
  std::memcpy(record.data() + 6, image.data(), image.size());
  return record;
}

// Builds the whole section in `out` and moves it over only at the end, so the caller's section is
// unchanged on failure. Each pattern is registered anew, and its record carries the number the
// engine gives back, not one from the old file.
bool convertFlatPatterns(const std::vector<std::uint8_t>& file, RegisterFn registerWithEngine, void* context,
                         std::vector<std::uint8_t>& section) {
  if (file.size() < kFlatHeader) return false;
  // The signature is a text: the bytes after its NUL are not looked at.
  const std::size_t signatureLength = std::strlen(kFlatSignature);
  // The comparison takes in the NUL, so a longer text that merely begins with the signature is
  // refused.
  if (std::memcmp(file.data(), kFlatSignature, signatureLength + 1) != 0) return false;
  const int count = le16(file.data() + 20);
  if (count < 1) return false;
  // The header check above keeps this subtraction from wrapping. Rounding down leaves out a
  // partial record: two patterns need 22 + 2 * 728 = 1478 bytes.
  if ((file.size() - kFlatHeader) / kFlatRecord < static_cast<std::size_t>(count)) return false;
  std::vector<std::uint8_t> out(2 + static_cast<std::size_t>(kPatternRecordBytes) * count, 0);
  out[0] = static_cast<std::uint8_t>(count);
  out[1] = static_cast<std::uint8_t>(count >> 8);
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* old = file.data() + kFlatHeader + kFlatRecord * static_cast<std::size_t>(i);
    PatternImage image{};
    std::memcpy(image.data(), old + kFlatImage, kPatternImageBytes);
    // The engine is given the box around the black pixels. left starts past the grid and right
    // before it, so the first black pixel replaces both; top is set once, and bottom moves down
    // with each row that has one.
    int top = -1, bottom = -1, left = kPatternSide, right = -1;
    for (int y = 0; y < kPatternSide; ++y) {
      for (int x = 0; x < kPatternSide; ++x) {
        if ((image[static_cast<std::size_t>(y * 8 + x / 8)] & (0x80 >> (x % 8))) == 0) continue;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    if (top < 0) return false;  // a blank pattern
    const std::int32_t rect[4] = {left, top, right, bottom};
    // The flat file stores the lead byte first while the engine takes it in the high half: 82 A0
    // becomes 0x82A0.
    const auto code = static_cast<std::uint16_t>((old[kFlatCode] << 8) | old[kFlatCode + 1]);
    std::int16_t number = 0;
    if (!registerWithEngine(context, code, image, rect, &number)) return false;
    std::uint8_t* record = out.data() + 2 + static_cast<std::size_t>(kPatternRecordBytes) * i;
    record[0] = static_cast<std::uint8_t>(number);
    record[1] = static_cast<std::uint8_t>(number >> 8);
    record[2] = old[kFlatCode];
    record[3] = old[kFlatCode + 1];
    record[4] = old[kFlatValid];
    record[5] = old[kFlatValid + 1];
    std::memcpy(record + 6, image.data(), kPatternImageBytes);
  }
  section = std::move(out);
  return true;
}

PatternStore::~PatternStore() { deleteLearningFiles(); }

// One store counts once however often it loads. Without a learning folder there is nothing to
// claim.
void PatternStore::claimLearningFolder() {
  if (claimed_ || learningFolder_.empty()) return;
  std::lock_guard lock(claimsMutex);
  ++claims()[learningFolder_];
  claimed_ = true;
}

// Clearing claimed_ first makes a second call do nothing, such as the destructor's after an
// explicit call.
void PatternStore::deleteLearningFiles() {
  if (!claimed_) return;
  claimed_ = false;
  {
    std::lock_guard lock(claimsMutex);
    auto it = claims().find(learningFolder_);
    // With two stores on a folder, the first to leave brings the count from 2 to 1 and returns.
    // The second brings it to 0, drops the entry and goes on to delete the files.
    if (it != claims().end() && --it->second > 0) return;
    if (it != claims().end()) claims().erase(it);
  }
  for (const char* name : {kLearningIndexFile, kLearningDataFile}) {
    const std::string path = joinName(learningFolder_, name);
    if (fileExists(path)) platform::removeFile(path);
  }
}

bool PatternStore::open(const std::string& fileName, const std::string& patternFolder,
                        const std::string& learningFolder, const std::string& dictionaryFolder) {
  // The old claim has to go before learningFolder_ is overwritten, because the release looks up
  // its folder there.
  if (claimed_ && learningFolder != learningFolder_) deleteLearningFiles();
  patternPath_ = platform::joinPath(patternFolder, fileName);
  learningFolder_ = learningFolder;
  dictionaryFolder_ = dictionaryFolder;
  return loadPatternFile(nullptr, true);
}

bool PatternStore::createPatternFile() {
  // The two zero bytes are an image section with a count of 0.
  return writeStreams(patternPath_, {}, {}, {0, 0});
}

bool PatternStore::loadPatternFile(std::vector<std::uint8_t>* section, bool merge) {
  if (patternPath_.empty()) return false;
  if (!fileExists(patternPath_) && !createPatternFile()) return false;
  Streams streams;
  // The lock object is a temporary and lives only to the end of this test; from here on the
  // streams are in memory and the file is free again.
  if (!readStreams(FileLock(patternPath_), streams)) return false;
  const auto stream = [&](const char* name) -> const std::vector<std::uint8_t>* {
    auto it = streams.find(name);
    return it == streams.end() ? nullptr : &it->second;
  };
  const auto* image = stream(kStreamImage);
  const auto* index = stream(kStreamIndex);
  const auto* data = stream(kStreamData);
  // The image stream is required only when the caller asks for it.
  if (index == nullptr || data == nullptr || (section != nullptr && image == nullptr)) return false;
  if (section != nullptr) *section = *image;
  // Claimed before the first write, so that the files are cleaned up even when only one of them
  // gets written.
  claimLearningFolder();
  if (!writeFileReplacing(joinName(learningFolder_, kLearningIndexFile), *index) ||
      !writeFileReplacing(joinName(learningFolder_, kLearningDataFile), *data))
    return false;
  // The merge is handed the names of both learning files, so it comes after both are in place.
  if (merge) {
    VuMergeLearning(joinName(dictionaryFolder_, kBaseIndexFile).c_str(),
                    joinName(learningFolder_, kLearningIndexFile).c_str(),
                    joinName(learningFolder_, kLearningDataFile).c_str());
  }
  return true;
}

namespace {
bool engineRegister(void*, std::uint16_t code, const PatternImage& image, const std::int32_t rect[4],
                    std::int16_t* number) {
  // The pattern as a 64-pixel-wide image: rows of 8 bytes, already 16-bit padded.
  return VuRegisterPattern(number, &code, image.data(), kPatternSide, kPatternSide, rect) != 0;
}
}  // namespace

bool PatternStore::readPatternImages(std::vector<std::uint8_t>& section) {
  if (patternPath_.empty()) return false;
  std::vector<std::uint8_t> bytes;
  {
    FileLock file(patternPath_);
    // A readable file that is not a compound one leaves its content in `bytes` for the conversion
    // below.
    if (file.held() && file.readAll(bytes) && isCompoundFile(bytes)) {
      Streams streams;
      if (!readCompound(bytes, streams)) return false;
      auto it = streams.find(kStreamImage);
      if (it == streams.end()) return false;
      section = it->second;
      return true;
    }
  }
  // `bytes` is still empty when the lock was not obtained. The file is then read without it, and a
  // compound file read this way is turned down by the signature check.
  if (bytes.empty() && !readPlainFile(patternPath_, bytes)) return false;
  std::vector<std::uint8_t> converted;
  if (!convertFlatPatterns(bytes, engineRegister, nullptr, converted)) return false;
  // The old file stays beside the new one, its extension replaced by "UPB".
  if (patternPath_.size() < 3) return false;
  // "user.upt" is kept as "user.UPB".
  const std::string kept = patternPath_.substr(0, patternPath_.size() - 3) + "UPB";
  // The old file must be out of the way first: savePatternFile then finds nothing at the path and
  // creates a new file, whereas it would refuse the flat one.
  if (platform::renameReplacing(patternPath_, kept) != 0) return false;
  if (!savePatternFile(&converted)) return false;
  section = std::move(converted);
  return true;
}

bool PatternStore::savePatternFile(const std::vector<std::uint8_t>* section) {
  if (patternPath_.empty()) return false;
  if (!fileExists(patternPath_) && !createPatternFile()) return false;
  FileLock file(patternPath_);
  Streams streams;
  // A file that cannot be opened as a pattern file is never replaced: it
  // may be the user's, or another process's, still in use.
  if (!readStreams(file, streams)) return false;
  // The index and data come from the learning folder, not from the file's own streams, so the file
  // receives the learning files as they now stand.
  std::vector<std::uint8_t> index, data;
  if (!readPlainFile(joinName(learningFolder_, kLearningIndexFile), index) ||
      !readPlainFile(joinName(learningFolder_, kLearningDataFile), data))
    return false;
  std::vector<std::uint8_t> image = streams.count(kStreamImage) != 0 ? streams[kStreamImage] : std::vector<std::uint8_t>{0, 0};
  // A null or empty section keeps the images the file has. A two-byte section with count 0 does
  // replace them.
  if (section != nullptr && !section->empty()) image = *section;
  return writeStreams(patternPath_, std::move(index), std::move(data), std::move(image));
}

bool PatternStore::appendRecord(const std::array<std::uint8_t, kPatternRecordBytes>& record) {
  if (patternPath_.empty()) return false;
  if (!fileExists(patternPath_) && !createPatternFile()) return false;
  FileLock file(patternPath_);
  Streams streams;
  if (!readStreams(file, streams)) return false;
  // Unlike savePatternFile, this takes the index and data from the file itself and leaves the
  // learning files alone. A missing image stream comes out empty here and gets a zero count next.
  std::vector<std::uint8_t> image = streams[kStreamImage];
  if (image.size() < 2) image.assign(2, 0);
  const int count = le16(image.data()) + 1;
  // The count is read back as a signed 16-bit number, so 32767 is the last one that fits.
  if (count > INT16_MAX) return false;
  image[0] = static_cast<std::uint8_t>(count);
  image[1] = static_cast<std::uint8_t>(count >> 8);
  // The record goes at its place by the count, whatever lay behind it.
  image.resize(2 + static_cast<std::size_t>(kPatternRecordBytes) * count, 0);
  // With two records present the section grows to 2 + 3 * 518 = 1556 bytes, and the new record
  // starts at 1038.
  std::memcpy(image.data() + 2 + static_cast<std::size_t>(kPatternRecordBytes) * (count - 1), record.data(),
              record.size());
  return writeStreams(patternPath_, streams[kStreamIndex], streams[kStreamData], std::move(image));
}

int PatternStore::registerPattern(std::uint16_t codeLeadFirst, const BitImage& image, const std::int32_t rect[4],
                                  const PatternImage& pattern) {
  if (image.empty()) return -1;
  // The engine wants the lead byte high and the record wants it low, so the halves are swapped for
  // this call only: 0xA082 becomes 0x82A0.
  const auto leadHigh = static_cast<std::uint16_t>(((codeLeadFirst & 0xFF) << 8) | (codeLeadFirst >> 8));
  std::int16_t number = 0;
  if (VuRegisterPattern(&number, &leadHigh, image.bits.data(), static_cast<std::uint16_t>(image.width),
                        static_cast<std::uint16_t>(image.height), rect) == 0)
    return -1;
  // The record needs the number the engine has just given, so registration comes first; -1 means
  // that either step failed.
  return appendRecord(patternRecord(number, codeLeadFirst, pattern)) ? number : -1;
}

}  // namespace ocrctl
