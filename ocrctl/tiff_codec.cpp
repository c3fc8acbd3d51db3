/*
 * Reads and writes TIFF files strip by strip, with rows stored plain, as PackBits or as Modified
 * Huffman codes, and loads a one-bit picture into a global memory block. For writing, create and
 * init come first, then the public fields are set, writeIfd lays down a directory with zero strip
 * offsets and byte counts, and writeRows appends the rows and patches those values. For reading,
 * open, init and readIfd fill the fields that readRows works from. Both directions share the tag
 * table entries_, sorted by tag, whose value field stays in the file's byte order while tag, type
 * and count are in host order.
 */
#include "ocrctl/tiff_codec.h"

#include "ocrctl/result_codes.h"
#include "platform/file_seam.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <new>
#include <sstream>

namespace ocrctl::tiff {

namespace {

// The code tables of ITU-T T.4, one-dimensional coding, as bit strings.
// Terminating codes for runs 0..63, make-up codes for 64..1728 by 64, and
// the make-up codes shared by both colours for 1792..2560.
constexpr const char* kWhiteTerminating =
    "00110101 000111 0111 1000 1011 1100 1110 1111 10011 10100 00111 01000 001000 000011 110100 110101 "
    "101010 101011 0100111 0001100 0001000 0010111 0000011 0000100 0101000 0101011 0010011 0100100 "
    "0011000 00000010 00000011 00011010 00011011 00010010 00010011 00010100 00010101 00010110 00010111 "
    "00101000 00101001 00101010 00101011 00101100 00101101 00000100 00000101 00001010 00001011 01010010 "
    "01010011 01010100 01010101 00100100 00100101 01011000 01011001 01011010 01011011 01001010 01001011 "
    "00110010 00110011 00110100";
constexpr const char* kWhiteMakeup =
    "11011 10010 010111 0110111 00110110 00110111 01100100 01100101 01101000 01100111 011001100 011001101 "
    "011010010 011010011 011010100 011010101 011010110 011010111 011011000 011011001 011011010 011011011 "
    "010011000 010011001 010011010 011000 010011011";
constexpr const char* kBlackTerminating =
    "0000110111 010 11 10 011 0011 0010 00011 000101 000100 0000100 0000101 0000111 00000100 00000111 "
    "000011000 0000010111 0000011000 0000001000 00001100111 00001101000 00001101100 00000110111 "
    "00000101000 00000010111 00000011000 000011001010 000011001011 000011001100 000011001101 "
    "000001101000 000001101001 000001101010 000001101011 000011010010 000011010011 000011010100 "
    "000011010101 000011010110 000011010111 000001101100 000001101101 000011011010 000011011011 "
    "000001010100 000001010101 000001010110 000001010111 000001100100 000001100101 000001010010 "
    "000001010011 000000100100 000000110111 000000111000 000000100111 000000101000 000001011000 "
    "000001011001 000000101011 000000101100 000001011010 000001100110 000001100111";
constexpr const char* kBlackMakeup =
    "0000001111 000011001000 000011001001 000001011011 000000110011 000000110100 000000110101 "
    "0000001101100 0000001101101 0000001001010 0000001001011 0000001001100 0000001001101 0000001110010 "
    "0000001110011 0000001110100 0000001110101 0000001110110 0000001110111 0000001010010 0000001010011 "
    "0000001010100 0000001010101 0000001011010 0000001011011 0000001100100 0000001100101";
constexpr const char* kExtendedMakeup =
    "00000001000 00000001100 00000001101 000000010010 000000010011 000000010100 000000010101 "
    "000000010110 000000010111 000000011100 000000011101 000000011110 000000011111";

// The code sits right-aligned in bits, so its leading zeros are lost there; length is needed to
// restore them. White 0111, 00111 and 000111 all give bits 7 but stand for runs of 2, 10 and 1.
struct Code {
  std::uint16_t bits = 0;
  std::uint8_t length = 0;
};

// The first index is the colour, 0 white and 1 black. The extended make-up codes are stored once
// and entered in both decode maps.
struct Tables {
  std::array<Code, 64> terminating[2];
  std::array<Code, 27> makeup[2];
  std::array<Code, 13> extended;
  // (length << 16 | bits) -> run, per colour (0 white, 1 black).
  std::map<std::uint32_t, int> decode[2];
};

// The position of a word in the text is its index in the array, so the order of the words in the
// strings carries the run lengths. Entries without a word keep length 0.
template <std::size_t N>
void parse(const char* text, std::array<Code, N>& out) {
  std::istringstream in(text);
  std::string word;
  for (std::size_t i = 0; i < N && in >> word; ++i) {
    Code c;
    for (char ch : word) c.bits = static_cast<std::uint16_t>((c.bits << 1) | (ch == '1'));
    c.length = static_cast<std::uint8_t>(word.size());
    out[i] = c;
  }
}

// Built on the first call and shared after that. The code arrays must be parsed before the decode
// maps are filled from them.
const Tables& tables() {
  static const Tables t = [] {
    Tables t;
    parse(kWhiteTerminating, t.terminating[0]);
    parse(kBlackTerminating, t.terminating[1]);
    parse(kWhiteMakeup, t.makeup[0]);
    parse(kBlackMakeup, t.makeup[1]);
    parse(kExtendedMakeup, t.extended);
    for (int colour = 0; colour < 2; ++colour) {
      // With the length in the upper half, codes with equal bits but different lengths get
      // different keys: 0111 becomes 0x40007 and 00111 becomes 0x50007.
      auto key = [](const Code& c) { return (static_cast<std::uint32_t>(c.length) << 16) | c.bits; };
      for (int run = 0; run < 64; ++run) t.decode[colour][key(t.terminating[colour][run])] = run;
      // The make-up codes start at 64, so index 0 is a run of 64 and index 26 is 1728; the
      // extended ones go on from 1792 at index 0 to 2560 at index 12.
      for (int k = 0; k < 27; ++k) t.decode[colour][key(t.makeup[colour][k])] = 64 * (k + 1);
      for (int k = 0; k < 13; ++k) t.decode[colour][key(t.extended[k])] = 1792 + 64 * k;
    }
    return t;
  }();
  return t;
}

// Packs codes into bytes with the first bit of a code in the highest free bit. current_ holds the
// used_ bits not yet pushed to out_.
class BitWriter {
 public:
  void put(const Code& c) {
    for (int i = c.length - 1; i >= 0; --i) {
      current_ = static_cast<std::uint8_t>((current_ << 1) | ((c.bits >> i) & 1));
      if (++used_ == 8) flush();
    }
  }
  // Fills the last partial byte with zero bits on its low side, so a row's codes end on a byte
  // boundary as mhDecodeRow expects. The buffer is moved out, so the writer is done after this
  // call.
  std::vector<std::uint8_t> finish() {
    if (used_ > 0) {
      current_ = static_cast<std::uint8_t>(current_ << (8 - used_));
      flush();
    }
    return std::move(out_);
  }

 private:
  void flush() {
    out_.push_back(current_);
    current_ = 0;
    used_ = 0;
  }
  std::vector<std::uint8_t> out_;
  std::uint8_t current_ = 0;
  int used_ = 0;
};

// Codes a run as make-up codes followed by exactly one terminating code. For example, 2000 becomes
// the extended code for 1984 (index 3) and the terminating code for 16.
void putRun(BitWriter& w, int colour, int run) {
  const Tables& t = tables();
  // Stops as soon as one make-up code can cover the rest, which holds up to 2623 (2560 + 63). A
  // run of 5200 takes 2560 twice and leaves 80, coded as 64 + 16.
  while (run >= 2560 + 64) {
    w.put(t.extended[12]);
    run -= 2560;
  }
  if (run >= 64) {
    const int makeup = run / 64 * 64;
    w.put(makeup >= 1792 ? t.extended[static_cast<std::size_t>((makeup - 1792) / 64)]
                         : t.makeup[colour][static_cast<std::size_t>(makeup / 64 - 1)]);
    run -= makeup;
  }
  // Written even when the remainder is 0, because the decoder reads on until it meets a part below
  // 64.
  w.put(t.terminating[colour][static_cast<std::size_t>(run)]);
}

// Bytes per value; 0 marks a type the codec does not handle, and fieldValue and setTagArray refuse
// such a type.
std::size_t typeSize(std::uint16_t type) {
  switch (type) {
    case kByte:
    case kAscii: return 1;
    case kShort: return 2;
    case kLong: return 4;
    case kRational: return 8;
    default: return 0;
  }
}

constexpr std::size_t kEntryBytes = 12;
// Bounds the walk along the directory links, so that a chain that loops back on itself still ends.
constexpr int kMaxDirectories = 4096;
// Upper limit of 256 MiB for one strip, coded or decoded. readRows checks it before it allocates,
// since both sizes come from numbers in the file.
constexpr std::size_t kMaxStripBytes = 256u << 20;

// FillOrder 2 stores each byte of a strip with its bits the other way round:
// the leftmost pixel (or the first bit of a code) in the lowest bit.  The
// strip's bytes are turned as they are written and read, whatever their
// compression, as libtiff turns them.
constexpr std::array<std::uint8_t, 256> kReversedBits = [] {
  std::array<std::uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    // Bit i moves to bit 7 - i, so 0x01 becomes 0x80 and 0xC0 becomes 0x03.
    int r = 0;
    for (int i = 0; i < 8; ++i)
      if ((b & (1 << i)) != 0) r |= 0x80 >> i;
    table[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(r);
  }
  return table;
}();

// Turning twice restores the bytes, so the same function serves writeRows after encoding and
// readRows before decoding.
void reverseBits(std::uint8_t* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) bytes[i] = kReversedBits[bytes[i]];
}

}  // namespace

// Codes one row as packets of a repeated byte or of literal bytes, each covering at most 128
// bytes. AA AA AA 01 02 becomes FE AA (three times AA) and 01 01 02 (two literals).
std::vector<std::uint8_t> packBitsEncodeRow(const std::uint8_t* row, std::size_t length) {
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  while (i < length) {
    std::size_t run = 1;
    while (i + run < length && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      // A repeat is stored as 1 - run in a signed byte: a run of 2 gives -1 (0xFF) and a run of
      // 128 gives -127 (0x81). The value -128 is thus not produced.
      out.push_back(static_cast<std::uint8_t>(1 - static_cast<int>(run)));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    // The literal stretch ends just before a byte that equals its successor, so that the pair
    // starts a repeat packet in the next round.
    const std::size_t start = i;
    while (i < length && i - start < 128 && !(i + 1 < length && row[i + 1] == row[i])) ++i;
    if (i == start) ++i;  // cannot happen: a lone byte ends the loop above
    out.push_back(static_cast<std::uint8_t>(i - start - 1));
    out.insert(out.end(), row + start, row + i);
  }
  return out;
}

// Decodes one row and leaves data just behind it, so the caller can decode the next row from
// there. A packet that would run past the row's end or past the input makes it return false, with
// part of the row possibly filled already.
bool packBitsDecodeRow(const std::uint8_t*& data, const std::uint8_t* end, std::uint8_t* row, std::size_t length) {
  std::size_t at = 0;
  while (at < length) {
    if (data >= end) return false;
    const auto n = static_cast<std::int8_t>(*data++);
    if (n >= 0) {
      const std::size_t count = static_cast<std::size_t>(n) + 1;
      if (static_cast<std::size_t>(end - data) < count || length - at < count) return false;
      std::memcpy(row + at, data, count);
      data += count;
      // A count of -128 falls through both branches: its byte is consumed, nothing is written and
      // the loop reads the next packet.
      at += count;
    } else if (n != -128) {
      const std::size_t count = static_cast<std::size_t>(1 - n);
      if (data >= end || length - at < count) return false;
      std::memset(row + at, *data++, count);
      at += count;
    }
  }
  return true;
}

// Codes a row as alternating white and black runs, where a set bit is black. With width 8, the
// byte F0 gives white 0, black 4, white 4: 00110101 011 1011 and one padding bit, that is 35 76.
std::vector<std::uint8_t> mhEncodeRow(const std::uint8_t* row, int width) {
  BitWriter w;
  auto black = [&](int x) { return (row[x / 8] & (0x80 >> (x % 8))) != 0; };
  int x = 0;
  // The decoder also starts with white, so a row that begins with black gets a white run of length
  // 0 first.
  int colour = 0;
  while (x < width) {
    int run = 0;
    while (x + run < width && black(x + run) == (colour == 1)) ++run;
    putRun(w, colour, run);
    x += run;
    colour ^= 1;
  }
  if (width == 0) putRun(w, 0, 0);
  return w.finish();
}

// Decodes one row of width pixels and moves data to the first byte of the next row. It returns
// false on an unknown code, on too little data or on a run that would leave the row.
bool mhDecodeRow(const std::uint8_t*& data, const std::uint8_t* end, std::uint8_t* row, int width) {
  const Tables& t = tables();
  // The row is cleared first, so white runs only move x and only black runs have to set bits.
  std::memset(row, 0x00, static_cast<std::size_t>((width + 7) / 8));
  int bit = 0;
  auto nextBit = [&](int* out) {
    if (data >= end) return false;
    *out = (*data >> (7 - bit)) & 1;
    if (++bit == 8) {
      bit = 0;
      ++data;
    }
    return true;
  };
  // One code of the colour: its run, or -1 when the data holds none.
  auto nextCode = [&](int colour) {
    std::uint32_t bits = 0;
    // Codes are prefix-free, so the first match while lengthening the code is the right one. No
    // code in the tables is longer than 13 bits.
    for (int length = 1; length <= 13; ++length) {
      int b = 0;
      if (!nextBit(&b)) return -1;
      bits = (bits << 1) | static_cast<std::uint32_t>(b);
      auto it = t.decode[colour].find((static_cast<std::uint32_t>(length) << 16) | bits);
      if (it != t.decode[colour].end()) return it->second;
    }
    return -1;
  };
  int x = 0;
  int colour = 0;
  while (x < width) {
    // A run is its make-up codes and the terminating code that ends it,
    // which follows even when the make-up codes alone reach the row's end
    // (a white row of a fax page, 1728 = 27 x 64).
    int run = 0;
    for (;;) {
      const int part = nextCode(colour);
      // The check on the remaining width covers the sum of all parts of the run, which keeps the
      // bit-setting loop below inside the row.
      if (part < 0 || part > width - x - run) return false;
      run += part;
      if (part < 64) break;
    }
    if (colour == 1) {
      for (int i = x; i < x + run; ++i) row[i / 8] = static_cast<std::uint8_t>(row[i / 8] | (0x80 >> (i % 8)));
    }
    x += run;
    colour ^= 1;
  }
  if (bit != 0) ++data;  // rows end on a byte boundary
  return true;
}

TiffFile::~TiffFile() { close(); }

void TiffFile::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

// Converts between file and host order; swapping is its own inverse, so reads and writes use the
// same call. The host is taken to be little-endian, so only Motorola files are swapped.
std::uint16_t TiffFile::order16(std::uint16_t v) const {
  return order_ == kMotorola ? static_cast<std::uint16_t>((v >> 8) | (v << 8)) : v;
}
std::uint32_t TiffFile::order32(std::uint32_t v) const {
  return order_ == kMotorola ? __builtin_bswap32(v) : v;
}

// Seeks before the transfer, as writeAt does; a C stream opened for update needs a positioning
// call between reading and writing. A short read counts as failure.
bool TiffFile::readAt(std::uint64_t offset, void* data, std::size_t size) {
  if (file_ == nullptr || offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
  if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  return std::fread(data, 1, size, file_) == size;
}

bool TiffFile::writeAt(std::uint64_t offset, const void* data, std::size_t size) {
  if (file_ == nullptr) return false;
  if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
  // The flush makes a full disk or similar error show up at the write that caused it instead of at
  // close.
  return std::fwrite(data, 1, size, file_) == size && std::fflush(file_) == 0;
}

// Returns 0 on failure as well as for an empty file. It leaves the stream at the end, which does
// no harm because readAt and writeAt seek for themselves.
std::uint64_t TiffFile::fileSize() {
  if (file_ == nullptr || fseeko(file_, 0, SEEK_END) != 0) return 0;
  const off_t end = ftello(file_);
  return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

short TiffFile::create(const std::string& path, std::uint16_t byteOrder) {
  close();
  // Asked before fopen, because mode w+b would already have emptied an existing file.
  if (platform::fileOpFault(platform::FileOp::OpenForWrite, path) != 0) return kCannotCreate;
  file_ = std::fopen(path.c_str(), "w+b");
  if (file_ == nullptr) return kCannotCreate;
  order_ = byteOrder == kMotorola ? kMotorola : kIntel;
  // The byte order mark, the number 42 in that byte order, and a zero link to the first directory.
  // writeIfd later puts the directory's offset into these last four bytes.
  const std::uint8_t header[8] = {static_cast<std::uint8_t>(order_ & 0xFF), static_cast<std::uint8_t>(order_ >> 8),
                                  static_cast<std::uint8_t>(order_ == kIntel ? 42 : 0),
                                  static_cast<std::uint8_t>(order_ == kIntel ? 0 : 42), 0, 0, 0, 0};
  if (!writeAt(0, header, sizeof header)) {
    close();
    return kWrite;
  }
  return kOk;
}

short TiffFile::open(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ == nullptr) return kCannotOpen;
  std::uint8_t header[4];
  if (!readAt(0, header, sizeof header) || !((header[0] == 'I' && header[1] == 'I') || (header[0] == 'M' && header[1] == 'M'))) {
    close();
    return kNotTiff;
  }
  // order_ has to be set before the version is checked, since order16 depends on it.
  order_ = header[0] == 'I' ? kIntel : kMotorola;
  std::uint16_t version = 0;
  std::memcpy(&version, header + 2, 2);
  if (order16(version) != 42) {
    close();
    return kNotTiff;
  }
  return kOk;
}

// Sets the table's capacity in entries, 4096 bytes giving 341, and the field defaults. It must run
// before readIfd or the tag setters, which are held to that capacity; readIfd also keeps the
// bitsPerSample set here when the file has no tag 258.
void TiffFile::init(std::size_t tableBytes) {
  capacity_ = tableBytes / kEntryBytes;
  entries_.clear();
  width = height = 0;
  // -1 means one strip for the whole picture: stripRows then returns the height. writeIfd stores
  // it as 0xFFFFFFFF, which readIfd turns back into the height.
  rowsPerStrip = -1;
  newSubfileType = 0;
  samplesPerPixel = 1;
  std::fill(std::begin(bitsPerSample), std::end(bitsPerSample), 1);
  compression = 1;
  photometric = 0;
  fillOrder = 1;
  planar = 1;
  xResolution[0] = yResolution[0] = 300;
  xResolution[1] = yResolution[1] = 1;
  resolutionUnit = 2;
}

bool TiffFile::codesItsRows() const {
  // Modified Huffman codes runs of black and white: one sample of one bit.
  return compression != 2 || (samplesPerPixel == 1 && bitsPerSample[0] == 1);
}

int TiffFile::bitsPerPixel() const {
  // With separate planes a row holds one sample per pixel, so three samples of 8 bits give 8 here
  // and 24 when they are interleaved.
  if (planar != 1) return bitsPerSample[0];
  int sum = 0;
  for (int i = 0; i < std::clamp(samplesPerPixel, 1, 10); ++i) sum += bitsPerSample[i];
  return sum;
}

// Returns value number index in host order, or 0 with *ok false for an unknown type, an index out
// of range or a failed read. Of a rational it returns the numerator only.
std::uint32_t TiffFile::fieldValue(const Entry& e, std::uint32_t index, bool* ok) {
  const std::size_t unit = typeSize(e.type);
  if (unit == 0 || index >= e.count) {
    *ok = false;
    return 0;
  }
  std::uint8_t raw[8] = {};
  // Values of up to four bytes in total stand in the entry itself; otherwise the entry holds their
  // file offset. Two shorts fit, three do not. The 64-bit product keeps a huge count from wrapping
  // into the small case.
  if (static_cast<std::uint64_t>(e.count) * unit <= 4) {
    std::memcpy(raw, reinterpret_cast<const std::uint8_t*>(&e.value) + index * unit, std::min<std::size_t>(unit, 4));
  } else if (!readAt(static_cast<std::uint64_t>(order32(e.value)) + static_cast<std::uint64_t>(index) * unit, raw,
                     unit)) {
    *ok = false;
    return 0;
  }
  std::uint16_t s = 0;
  std::uint32_t l = 0;
  switch (e.type) {
    case kShort: std::memcpy(&s, raw, 2); return order16(s);
    case kLong:
    case kRational: std::memcpy(&l, raw, 4); return order32(l);
    default: return raw[0];
  }
}

// A negative count means all values from first on; a larger count than the tag has is cut. The
// type and total are set before the values are read, so they are filled even when a value read
// fails.
short TiffFile::getTag(std::uint16_t tag, std::uint32_t first, std::int64_t count, std::uint16_t* type,
                       std::uint32_t* total, std::vector<std::uint32_t>* out) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.tag == tag; });
  if (it == entries_.end()) return kNoTag;
  if (first >= it->count) return kSeekRead;
  const std::uint32_t n = count < 0 ? it->count - first
                                    : static_cast<std::uint32_t>(std::min<std::int64_t>(count, it->count - first));
  if (type != nullptr) *type = it->type;
  if (total != nullptr) *total = it->count;
  if (out != nullptr) {
    out->clear();
    for (std::uint32_t i = 0; i < n; ++i) {
      bool ok = true;
      out->push_back(fieldValue(*it, first + i, &ok));
      if (!ok) return kSeekRead;
    }
  }
  return kOk;
}

short TiffFile::setTag(std::uint16_t tag, std::uint16_t type, std::uint32_t value, std::uint32_t count) {
  Entry e;
  e.tag = tag;
  e.type = type;
  e.count = count;
  // Left-justified in file order.
  if (type == kShort) {
    // A short takes the first two bytes of the field, whatever the byte order. In a Motorola file
    // the value 2 must stand as 00 02 in front, where order32 would put it in the last two bytes.
    const std::uint16_t v = order16(static_cast<std::uint16_t>(value));
    std::memcpy(&e.value, &v, 2);
  } else if (type == kByte || type == kAscii) {
    e.value = value & 0xFF;
  } else {
    e.value = order32(value);
  }
  return putEntry(e);
}

// Keeps entries_ sorted by tag and replaces an entry with the same tag. Replacing works in a full
// table too; only a new tag can be refused.
short TiffFile::putEntry(const Entry& e) {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), e.tag,
                             [](const Entry& a, std::uint16_t t) { return a.tag < t; });
  if (it != entries_.end() && it->tag == e.tag) {
    *it = e;
    return kOk;
  }
  if (entries_.size() >= capacity_) return kNoFileOrFull;
  entries_.insert(it, e);
  return kOk;
}

// Takes values in host order. Up to four bytes go into the entry; longer arrays are appended to
// the file at once and the entry gets their offset, so the file must be open for writing by then.
short TiffFile::setTagArray(std::uint16_t tag, std::uint16_t type, const void* values, std::uint32_t count) {
  const std::size_t unit = typeSize(type);
  if (unit == 0) return kNotTiff;
  const auto* in = static_cast<const std::uint8_t*>(values);
  // An ASCII count of 0 asks for the length of the string, with its closing zero included.
  if (type == kAscii && count == 0) count = static_cast<std::uint32_t>(std::strlen(reinterpret_cast<const char*>(in)) + 1);
  // The values in file order.
  std::vector<std::uint8_t> bytes(unit * count);
  if (unit == 1) {
    if (count > 0) std::memcpy(bytes.data(), in, count);
  } else {
    // A rational is two 32-bit numbers, so it is swapped in steps of four bytes, numerator and
    // denominator each on its own.
    for (std::size_t i = 0; i < bytes.size(); i += unit == 2 ? 2 : 4) {
      if (unit == 2) {
        std::uint16_t v = 0;
        std::memcpy(&v, in + i, 2);
        v = order16(v);
        std::memcpy(bytes.data() + i, &v, 2);
      } else {
        std::uint32_t v = 0;
        std::memcpy(&v, in + i, 4);
        v = order32(v);
        std::memcpy(bytes.data() + i, &v, 4);
      }
    }
  }
  Entry e;
  e.tag = tag;
  e.type = type;
  e.count = count;
  if (bytes.size() <= 4) {
    std::memcpy(&e.value, bytes.data(), bytes.size());
    return putEntry(e);
  }
  // Room in the table first, so that a full table leaves the file as it was.
  const bool present = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& x) { return x.tag == tag; });
  if (file_ == nullptr || (!present && entries_.size() >= capacity_)) return kNoFileOrFull;
  // The padding byte is not part of the entry's count, which was taken before.
  if (type == kAscii && bytes.size() % 2 != 0) bytes.push_back(0);
  std::uint64_t at = fileSize();
  // Offsets in a TIFF file are to be even, so an odd file end is padded first.
  if (at % 2 != 0) {
    const std::uint8_t pad = 0;
    if (!writeAt(at++, &pad, 1)) return kWrite;
  }
  if (at > UINT32_MAX || !writeAt(at, bytes.data(), bytes.size())) return kWrite;
  e.value = order32(static_cast<std::uint32_t>(at));
  return putEntry(e);
}

void TiffFile::deleteTag(std::uint16_t tag) {
  std::erase_if(entries_, [&](const Entry& e) { return e.tag == tag; });
}

std::vector<std::uint32_t> TiffFile::stripValues(std::uint16_t tag, bool* ok) {
  std::vector<std::uint32_t> values;
  *ok = getTag(tag, 0, -1, nullptr, nullptr, &values) == kOk;
  return values;
}

// Loads directory number index, counted from 0, into the tag table and the public fields. Until
// the directory's bytes have been read the old table stays; a later failure over a missing or
// unusable size leaves the new one in place.
short TiffFile::readIfd(int index) {
  if (file_ == nullptr) return kNoFileOrFull;
  const std::uint64_t size = fileSize();
  std::uint32_t raw = 0;
  if (!readAt(4, &raw, 4)) return kSeekRead;
  std::uint64_t offset = order32(raw);
  for (int i = 0;; ++i) {
    if (offset == 0 || offset + 2 > size || i > kMaxDirectories) return kNotTiff;
    if (i == index) break;
    std::uint16_t n = 0;
    if (!readAt(offset, &n, 2)) return kSeekRead;
    // The link to the next directory follows the entry count and the 12-byte entries.
    if (!readAt(offset + 2 + kEntryBytes * order16(n), &raw, 4)) return kSeekRead;
    offset = order32(raw);
  }
  std::uint16_t n = 0;
  if (!readAt(offset, &n, 2)) return kSeekRead;
  n = order16(n);
  if (n > capacity_) return kNoFileOrFull;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n) * kEntryBytes);
  if (!bytes.empty() && !readAt(offset + 2, bytes.data(), bytes.size())) return kSeekRead;
  entries_.clear();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* p = bytes.data() + i * kEntryBytes;
    Entry e;
    std::uint16_t s = 0;
    std::memcpy(&s, p, 2);
    e.tag = order16(s);
    std::memcpy(&s, p + 2, 2);
    e.type = order16(s);
    std::memcpy(&e.count, p + 4, 4);
    e.count = order32(e.count);
    // Copied without swapping: whether these bytes are shorts, a long or an offset depends on type
    // and count, which fieldValue sorts out.
    std::memcpy(&e.value, p + 8, 4);
    entries_.push_back(e);
  }
  // putEntry's binary search needs sorted entries. The stable sort keeps repeated tags in file
  // order, so getTag finds the first of them.
  std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });

  // First value of a tag, or the fallback when it is missing or unreadable; ok is cleared only for
  // a required tag.
  auto one = [&](std::uint16_t tag, std::uint32_t fallback, bool required, bool* ok) -> std::uint32_t {
    std::vector<std::uint32_t> v;
    if (getTag(tag, 0, 1, nullptr, nullptr, &v) != kOk || v.empty()) {
      if (required) *ok = false;
      return fallback;
    }
    return v[0];
  };
  bool ok = true;
  const std::uint32_t w = one(256, 0, true, &ok);
  const std::uint32_t h = one(257, 0, true, &ok);
  // Only the presence of the strip offsets is checked here; readRows fetches the values.
  one(273, 0, true, &ok);
  if (!ok || w == 0 || h == 0 || w > 65535 || h > 65535) return kNotTiff;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  newSubfileType = one(254, 0, false, &ok);
  compression = static_cast<int>(one(259, 1, false, &ok));
  photometric = static_cast<int>(one(262, 0, false, &ok));
  fillOrder = one(266, 1, false, &ok) == 2 ? 2 : 1;
  samplesPerPixel = static_cast<int>(std::clamp<std::uint32_t>(one(277, 1, false, &ok), 1, 10));
  std::vector<std::uint32_t> bps;
  if (getTag(258, 0, 10, nullptr, nullptr, &bps) == kOk)
    for (std::size_t i = 0; i < bps.size() && i < 10; ++i) bitsPerSample[i] = static_cast<std::uint16_t>(std::min<std::uint32_t>(bps[i], 32));
  const std::uint32_t rps = one(278, h, false, &ok);
  // A strip height of 0 or beyond the picture, such as 0xFFFFFFFF, means one strip of the full
  // height.
  rowsPerStrip = rps == 0 || rps > h ? static_cast<std::int32_t>(h) : static_cast<std::int32_t>(rps);
  planar = static_cast<int>(one(284, 1, false, &ok));
  resolutionUnit = static_cast<int>(one(296, 2, false, &ok));
  return kOk;
}

int TiffFile::stripRows() const {
  return rowsPerStrip > 0 && rowsPerStrip < height ? rowsPerStrip : std::max(height, 1);
}

// Rounds up, so 100 rows in strips of 32 give (100 + 31) / 32 = 4 strips, the last with 4 rows.
int TiffFile::stripsPerPlane() const { return (std::max(height, 1) + stripRows() - 1) / stripRows(); }

// Appends a directory built from the public fields and links it at the end of the chain. It must
// precede writeRows, which needs the strip field positions found here, and the fields that shape
// strips and rows must not change in between.
short TiffFile::writeIfd() {
  if (file_ == nullptr) return kNoFileOrFull;
  if (!codesItsRows()) return kCompression;
  // SubfileType 2 or 3 becomes its NewSubfileType bit.
  std::vector<std::uint32_t> old;
  if (getTag(255, 0, 1, nullptr, nullptr, &old) == kOk && !old.empty() && (old[0] == 2 || old[0] == 3))
    newSubfileType = 1u << (old[0] - 1);
  deleteTag(255);
  if ((stripOffsetsType != kShort && stripOffsetsType != kLong) ||
      (stripByteCountsType != kShort && stripByteCountsType != kLong))
    return kNotTiff;
  const std::uint16_t dimensionType = width > 65535 || height > 65535 ? kLong : kShort;
  const int samples = std::clamp(samplesPerPixel, 1, 10);
  // One placeholder per strip; each is filled in as its strip is written.
  const auto strips = static_cast<std::uint32_t>(stripsPerPlane() * planes());
  const std::vector<std::uint32_t> zeros(strips, 0);
  short status = kOk;
  // After the first failure the remaining calls do nothing, so status keeps that first code.
  auto set = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
    if (status == kOk) status = setTag(tag, type, value);
  };
  auto setArray = [&](std::uint16_t tag, std::uint16_t type, const void* values, std::uint32_t count) {
    if (status == kOk) status = setTagArray(tag, type, values, count);
  };
  set(254, kLong, newSubfileType);
  set(256, dimensionType, static_cast<std::uint32_t>(width));
  set(257, dimensionType, static_cast<std::uint32_t>(height));
  setArray(258, kShort, bitsPerSample, static_cast<std::uint32_t>(samples));
  set(259, kShort, static_cast<std::uint32_t>(compression));
  set(262, kShort, static_cast<std::uint32_t>(photometric));
  // The tag says how the strips' bits stand: it goes with the data.
  if (fillOrder == 2) set(266, kShort, 2);
  else deleteTag(266);
  setArray(273, stripOffsetsType, zeros.data(), strips);
  set(277, kShort, static_cast<std::uint32_t>(samplesPerPixel));
  set(278, kLong, static_cast<std::uint32_t>(rowsPerStrip));
  setArray(279, stripByteCountsType, zeros.data(), strips);
  setArray(282, kRational, xResolution, 1);
  setArray(283, kRational, yResolution, 1);
  if (samplesPerPixel > 1) set(284, kShort, static_cast<std::uint32_t>(planar));
  set(296, kShort, static_cast<std::uint32_t>(resolutionUnit));
  if (status != kOk) return status;

  std::uint64_t at = fileSize();
  if (at % 2 != 0) {
    const std::uint8_t pad = 0;
    if (!writeAt(at++, &pad, 1)) return kWrite;
  }
  // The four bytes after the entries stay zero: the link that ends the chain.
  std::vector<std::uint8_t> dir(2 + kEntryBytes * entries_.size() + 4, 0);
  const std::uint16_t n = order16(static_cast<std::uint16_t>(entries_.size()));
  std::memcpy(dir.data(), &n, 2);
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = entries_[i];
    std::uint8_t* p = dir.data() + 2 + i * kEntryBytes;
    const std::uint16_t tag = order16(e.tag);
    const std::uint16_t type = order16(e.type);
    const std::uint32_t count = order32(e.count);
    std::memcpy(p, &tag, 2);
    std::memcpy(p + 2, &type, 2);
    std::memcpy(p + 4, &count, 4);
    std::memcpy(p + 8, &e.value, 4);
    // The strip values stand in the entry when they fit, else at its offset.
    if (e.tag == 273 || e.tag == 279) {
      // Notes where the values lie in the file, so writeRows can patch them in place. One long
      // offset stands in entry i, at at + 2 + 12 * i + 8; two longs take 8 bytes and lie at the
      // entry's offset.
      const std::uint64_t field = e.count * typeSize(e.type) <= 4 ? at + 2 + i * kEntryBytes + 8 : order32(e.value);
      (e.tag == 273 ? stripOffsetField_ : stripCountField_) = field;
    }
  }
  openStrip_ = -1;
  // The directory is written before the chain points to it, so a failure here leaves the existing
  // chain as it was.
  if (!writeAt(at, dir.data(), dir.size())) return kWrite;
  // The chain's last zero link now names the new directory.
  std::uint64_t link = 4;
  for (int i = 0; i < kMaxDirectories; ++i) {
    std::uint32_t raw = 0;
    if (!readAt(link, &raw, 4)) return kWrite;
    const std::uint32_t next = order32(raw);
    if (next == 0 || next == at) break;
    std::uint16_t count = 0;
    if (!readAt(next, &count, 2)) return kWrite;
    // link is the file position of a link, not its value: first the header's bytes 4 to 7, then
    // the four bytes after the entries of each directory passed.
    link = next + 2 + kEntryBytes * order16(count);
  }
  const std::uint32_t offset = order32(static_cast<std::uint32_t>(at));
  return writeAt(link, &offset, 4) ? kOk : kWrite;
}

// Overwrites one placeholder of the array at base. A value too large for the chosen type is
// refused, so with short offsets a strip cannot start beyond byte 65535.
bool TiffFile::patchStripValue(std::uint64_t base, std::uint16_t type, int strip, std::uint64_t value) {
  if (type == kShort) {
    if (value > UINT16_MAX) return false;
    const std::uint16_t v = order16(static_cast<std::uint16_t>(value));
    return writeAt(base + 2 * static_cast<std::uint64_t>(strip), &v, 2);
  }
  if (value > UINT32_MAX) return false;
  const std::uint32_t v = order32(static_cast<std::uint32_t>(value));
  return writeAt(base + 4 * static_cast<std::uint64_t>(strip), &v, 4);
}

// Appends rows at the end of the file. The open strip and next row are kept between calls, so a
// strip may come in several calls, but its rows must come in order and nothing else may be
// appended to the file until it is complete.
short TiffFile::writeRows(int plane, int firstRow, int rows, const std::uint8_t* data, std::size_t stride) {
  if (file_ == nullptr || stripOffsetField_ == 0) return kNoFileOrFull;
  if (compression != 1 && compression != 2 && compression != 32773) return kCompression;
  if (!codesItsRows()) return kCompression;
  if (firstRow < 0 || rows < 0 || firstRow + rows > height || plane < 0 || plane >= planes()) return kSeekRead;
  const int rps = stripRows();
  std::uint64_t end = fileSize();
  const auto bpr = static_cast<std::size_t>(bytesPerRow());
  for (int r = 0; r < rows; ++r) {
    const int row = firstRow + r;
    const int strip = plane * stripsPerPlane() + row / rps;
    // A strip's data is one run of bytes: a strip starts only when none is
    // open, and an open one goes on only with its next row.
    if (row % rps == 0 && openStrip_ < 0) {
      if (!patchStripValue(stripOffsetField_, stripOffsetsType, strip, end)) return kWrite;
      openStrip_ = strip;
      openStripStart_ = end;
    } else if (openStrip_ != strip || row != nextRow_) {
      return kSeekRead;
    }
    const std::uint8_t* in = data + stride * static_cast<std::size_t>(r);
    std::vector<std::uint8_t> encoded;
    if (compression == 1) encoded.assign(in, in + bpr);
    else if (compression == 2) encoded = mhEncodeRow(in, width);
    else encoded = packBitsEncodeRow(in, bpr);
    if (fillOrder == 2) reverseBits(encoded.data(), encoded.size());
    if (!writeAt(end, encoded.data(), encoded.size())) return kWrite;
    end += encoded.size();
    nextRow_ = row + 1;
    // A strip closes after its last row or after the picture's last row. With 100 rows in strips
    // of 32 this happens after rows 32, 64, 96 and 100, and only then is the byte count known.
    if (nextRow_ % rps == 0 || nextRow_ == height) {
      if (!patchStripValue(stripCountField_, stripByteCountsType, strip, end - openStripStart_)) return kWrite;
      openStrip_ = -1;
    }
  }
  return kOk;
}

// Copies rows into buffer, stride bytes apart. Plain rows are read directly by position;
// compressed strips are decoded from their first row, since nothing in the file tells where a
// later row starts.
short TiffFile::readRows(int plane, int firstRow, int rows, std::uint8_t* buffer, std::size_t stride) {
  if (file_ == nullptr) return kNoFileOrFull;
  if (compression != 1 && compression != 2 && compression != 32773) return kCompression;
  if (!codesItsRows()) return kCompression;
  if (firstRow < 0 || rows < 0 || firstRow + rows > height || plane < 0 || plane >= planes()) return kSeekRead;
  bool ok = true;
  const std::vector<std::uint32_t> offsets = stripValues(273, &ok);
  if (!ok) return kSeekRead;
  // Byte counts may be missing: ok is then false and a compressed strip is taken to reach at most
  // to the end of the file.
  std::vector<std::uint32_t> counts = stripValues(279, &ok);
  const std::uint64_t size = fileSize();
  // A directory whose samples have no bits describes no picture to read.
  if (bytesPerRow() <= 0) return kSeekRead;
  const auto bpr = static_cast<std::size_t>(bytesPerRow());
  const int rps = rowsPerStrip > 0 ? rowsPerStrip : height;
  const int planeStrips = (height + rps - 1) / rps;
  int strip = -1;
  // Lives for one call only, so asking for a compressed strip row by row in separate calls would
  // decode it again each time.
  std::vector<std::uint8_t> decoded;  // rows of the current strip
  for (int r = firstRow; r < firstRow + rows; ++r) {
    std::uint8_t* out = buffer + stride * static_cast<std::size_t>(r - firstRow);
    const int s = plane * planeStrips + r / rps;
    if (static_cast<std::size_t>(s) >= offsets.size()) return kSeekRead;
    if (compression == 1) {
      if (!readAt(static_cast<std::uint64_t>(offsets[static_cast<std::size_t>(s)]) + static_cast<std::uint64_t>(r % rps) * bpr, out, bpr))
        return kSeekRead;
      if (fillOrder == 2) reverseBits(out, bpr);
      continue;
    }
    if (s != strip) {
      strip = s;
      const std::uint64_t start = offsets[static_cast<std::size_t>(s)];
      if (start >= size) return kSeekRead;
      std::uint64_t length = size - start;
      if (ok && static_cast<std::size_t>(s) < counts.size()) length = std::min<std::uint64_t>(length, counts[static_cast<std::size_t>(s)]);
      if (length > kMaxStripBytes) return kSeekRead;
      std::vector<std::uint8_t> raw(static_cast<std::size_t>(length));
      if (!readAt(start, raw.data(), raw.size())) return kSeekRead;
      if (fillOrder == 2) reverseBits(raw.data(), raw.size());
      // The last strip may be shorter: with height 100 and strips of 32, row 97 lies in a strip of
      // 100 - 96 = 4 rows.
      const int rowsInStrip = std::min(rps, height - (r / rps) * rps);
      if (bpr * static_cast<std::size_t>(rowsInStrip) > kMaxStripBytes) return kSeekRead;
      decoded.assign(bpr * static_cast<std::size_t>(rowsInStrip), 0);
      const std::uint8_t* p = raw.data();
      const std::uint8_t* e = raw.data() + raw.size();
      for (int i = 0; i < rowsInStrip; ++i) {
        std::uint8_t* row = decoded.data() + bpr * static_cast<std::size_t>(i);
        const bool rowOk = compression == 2 ? mhDecodeRow(p, e, row, width) : packBitsDecodeRow(p, e, row, bpr);
        if (!rowOk) return kSeekRead;
      }
    }
    std::memcpy(out, decoded.data() + bpr * static_cast<std::size_t>(r % rps), bpr);
  }
  return kOk;
}

// Loads the first directory as a bitmap with set bits for black, both sides rounded up to
// multiples of 64. On success the caller owns the new block; width and height are written only
// then, and are the rounded sizes. The block passed in through handle is freed on the way, except
// when the name is empty.
short loadTiffBilevel(const std::string& name, platform::GlobalHandle* handle, int* width, int* height) {
  if (name.empty()) return code::kReaderRefused;
  auto dropCallers = [&] {
    if (handle != nullptr && *handle != 0) platform::globalFree(*handle);
    if (handle != nullptr) *handle = 0;
  };
  TiffFile file;
  if (file.open(name) != kOk) {
    dropCallers();
    return code::kOpenFailed;
  }
  file.init(4096);
  // Takes only pictures of one sample with one bit per pixel.
  if (file.readIfd(0) != kOk || file.bitsPerPixel() != 1 || file.samplesPerPixel != 1) {
    dropCallers();
    return code::kReadFailed;
  }
  // A picture of 1700 x 2200 becomes 1728 x 2240, with 216 bytes per row.
  const int w = (file.width + 63) / 64 * 64;
  const int h = (file.height + 63) / 64 * 64;
  // The caller's block goes before the new one is allocated, so a failure from here on leaves
  // *handle at 0.
  dropCallers();
  const platform::GlobalHandle block = platform::globalAlloc(static_cast<std::size_t>(w / 8) * h);
  if (block == 0) return code::kNoMemory;
  std::uint8_t* out = platform::globalLock(block);
  const auto imageRow = static_cast<std::size_t>(file.bytesPerRow());
  // A compressed strip is decoded whole, so it is read a strip at a time.
  const int rowsPerRead = file.compression == 1 || file.rowsPerStrip <= 0 ? 1 : file.rowsPerStrip;
  std::vector<std::uint8_t> chunk;
  try {
    // The chunk's size comes from the file, so a failed allocation is reported as a result code,
    // after the new block is released.
    chunk.resize(imageRow * static_cast<std::size_t>(rowsPerRead));
  } catch (const std::bad_alloc&) {
    platform::globalFree(block);
    return code::kNoMemory;
  }
  const std::size_t copy = std::min<std::size_t>(static_cast<std::size_t>(w / 8), imageRow);
  // Keeps the pixels of the last byte and clears its padding: width 1700 leaves 4 pixels there, so
  // the mask is F0.
  const auto lastMask = static_cast<std::uint8_t>(file.width % 8 == 0 ? 0xFF : 0xFF << (8 - file.width % 8));
  for (int first = 0; first < file.height; first += rowsPerRead) {
    const int rows = std::min(rowsPerRead, file.height - first);
    if (file.readRows(0, first, rows, chunk.data(), imageRow) != kOk) {
      platform::globalFree(block);
      return code::kReadFailed;
    }
    for (int r = 0; r < rows; ++r) {
      const std::uint8_t* row = chunk.data() + imageRow * static_cast<std::size_t>(r);
      std::uint8_t* to = out + static_cast<std::size_t>(w / 8) * static_cast<std::size_t>(first + r);
      // Photometric 1 stores black as 0, so its bits are inverted to make ink 1; other values are
      // copied unchanged.
      for (std::size_t i = 0; i < copy; ++i) to[i] = file.photometric == 1 ? static_cast<std::uint8_t>(~row[i]) : row[i];
      // Inverted padding bits of the last byte would be ink.
      to[imageRow - 1] &= lastMask;
    }
  }
  *handle = block;
  *width = w;
  *height = h;
  return 0;
}

}  // namespace ocrctl::tiff
