/*
 * Runs the OCR control over one bitonal page, from loading it to answering questions about the
 * text read. A page enters through takePicture and preparePage, DoLayout has the library fill the
 * ring of areas, and DoRecognize reads them into a block of six-byte entries and a block of
 * rectangles. The result methods all work on those two blocks. state_ follows this path and turns
 * away commands that would change the page, the areas or the patterns during a run. User patterns
 * live in a section in memory that mirrors the pattern file and is written back on request or on
 * unloading.
 */
#include "ocrctl/ocr_control.h"

#include "layout/vulay30.h"
#include "layout/vurcgj30.h"
#include "platform/imaging/image.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_ops.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/program_folder.h"
#include "platform/sjis_codec.h"

#include <QString>
#include <leptonica/allheaders.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <tuple>

namespace ocrctl {

namespace {

// An entry starts with a two-byte Shift-JIS character, lead byte first, or with 0 and a
// single-byte code. A signed rectangle index follows in bytes 2 and 3, low byte first.
constexpr int kEntryBytes = 6;
// A character that no recognised-character record stands for (English
// fields are read whole by their engine) gets this middle distance.
constexpr int kUnknownDistance = 1000;

// Markers are entries that put nothing into the text, so each walk that counts characters has to
// skip them.
bool isMarker(const std::uint8_t* e) { return e[0] == 0 && (e[1] == 1 || e[1] == 2); }
// Tabs and line ends do take a place in the text, but they have no confidence value and no
// rectangle in the handed-out list.
bool isTabOrLineEnd(const std::uint8_t* e) { return e[0] == 0 && (e[1] == 9 || e[1] == 10); }
// The sign is kept: lookups use the absolute value, while GetResultRectHandle passes the sign on
// to its caller.
std::int16_t rectIndexOf(const std::uint8_t* e) { return static_cast<std::int16_t>(e[2] | (e[3] << 8)); }

// The gap between the two ranges holds the half-width kana, 0xA1 to 0xDF, which are single bytes.
bool isLeadByte(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The full-width form of a single-byte Shift-JIS character, lead byte in the
// low half of the result (as the pattern methods take a code); 0 when none.
std::uint16_t fullWidthOf(unsigned single) {
  std::string utf8;
  if (single == 0x20) {
    utf8 = "\u3000";
  } else if (single >= 0x21 && single <= 0x7E) {
    // The full-width forms run parallel to ASCII from U+FF01: 'A' is 0x41, 0x20 past 0x21, and so
    // becomes U+FF21.
    const char32_t wide = U'\uFF01' + (single - 0x21);
    utf8 = QString::fromUcs4(&wide, 1).toStdString();
  } else if (single >= 0xA1 && single <= 0xDF) {
    // One kana for each code from 0xA1 on, in code order: 0xB1 picks index 16, which is ア. Moving
    // an entry would shift the ones behind it.
    static const char32_t kana[] = U"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
    utf8 = QString::fromUcs4(&kana[single - 0xA1], 1).toStdString();
  } else {
    return 0;
  }
  const auto sjis = platform::toCp932(utf8);
  if (!sjis || sjis->size() != 2) return 0;
  // Full-width Ａ is 82 60 in Shift-JIS and comes out as 0x6082.
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>((*sjis)[0]) |
                                    (static_cast<std::uint8_t>((*sjis)[1]) << 8));
}

// Reads the whole file. The separate opened flag lets the caller tell a file that could not be
// opened from one that failed while being read.
bool readFileBytes(const std::string& path, std::vector<std::uint8_t>& out, bool* opened) {
  std::ifstream in(path, std::ios::binary);
  *opened = in.is_open();
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool isFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Grades a recognition distance from 8 (best) to 1, one level per hundred. The first bound is
// inclusive and the others are not: 900 gives 8, 901 gives 7, and 1000 gives 6, which is therefore
// the level of a character with kUnknownDistance.
short confidenceLevel(int d) {
  if (d <= 900) return 8;
  if (d < 1000) return 7;
  if (d < 1100) return 6;
  if (d < 1200) return 5;
  if (d < 1300) return 4;
  if (d < 1400) return 3;
  if (d < 1500) return 2;
  return 1;
}

// This block serves the properties while no area is active, and it is also the one handed to
// layout and recognition. Read back through the properties, direction 3 is letter direction 0 and
// line ends 1 is insert mode 0.
OcrControl::OcrControl() {
  defaults_.setByte(ParamBlock::kDirection, 3);
  defaults_.setByte(ParamBlock::kNoVerticalMargin, 1);
  defaults_.setByte(ParamBlock::kNoHorizontalMargin, 1);
  defaults_.setByte(ParamBlock::kLineEnds, 1);
  loadPersisted();
}

OcrControl::~OcrControl() {
  savePersisted();
  // A pending pattern change is written while the section is still in memory and the library
  // reference is still held.
  if (sectionLoaded_ && patternsChanged_) SavePatFile();
  // The areas and the library's page of them go back to the library's pools
  // before it is closed; another control's page stays.
  areas_.release();
  // Gives back the one reference InitOcr took; a control that never got that far has none to
  // return.
  if (libraryReference_) CloseAlloc();
  store_.deleteLearningFiles();
}

// These values stand whenever the settings file is missing, has another version or lacks a key,
// because loadPersisted sets them before it reads.
void OcrControl::resetState() {
  activeColor = 0x0000FF;
  rcgFieldColor = 0xFF0000;
  createColor = 0x7F7F7F;
  activePensize = rcgFieldPensize = createPensize = 1;
  rcgJpnColor = 0x7F7FFF;
  rcgEngColor = 0xFF7F7F;
}

// Persisted properties ------------------------------------------------------

namespace {

constexpr const char* kSettingsSection = "ZeqOcr3";
constexpr int kPersistenceVersion = 0x30000;
// The order is shared with persistedValues() and with the indices in loadPersisted: place 3 is
// ActivePensize in all three. A new setting has to take the same place in each, or values end up
// under the wrong name.
constexpr const char* kPersistedNames[] = {"ActiveColor",   "RcgFieldColor",   "CreateColor",
                                           "ActivePensize", "RcgFieldPensize", "CreatePensize",
                                           "RcgJpnColor",   "RcgEngColor"};

}  // namespace

std::string OcrControl::settingsPath() { return platform::joinPath(platform::configFolder(), "ZEQOCR30.ini"); }

std::array<std::int32_t, 8> OcrControl::persistedValues() const {
  return {activeColor, rcgFieldColor, createColor, activePensize, rcgFieldPensize, createPensize,
          rcgJpnColor, rcgEngColor};
}

void OcrControl::loadPersisted() {
  resetState();
  const std::string path = settingsPath();
  // A file with another version is ignored as a whole. With the right version, a missing key keeps
  // its default, because the present value is passed along as the fallback.
  if (platform::getProfileInt(path, kSettingsSection, "Version", 0) == kPersistenceVersion) {
    std::array<std::int32_t, 8> v = persistedValues();
    for (std::size_t i = 0; i < v.size(); ++i)
      v[i] = platform::getProfileInt(path, kSettingsSection, kPersistedNames[i], v[i]);
    // Colours are cut to their low 24 bits, so -1 in the file becomes 0xFFFFFF.
    activeColor = v[0] & 0xFFFFFF;
    rcgFieldColor = v[1] & 0xFFFFFF;
    createColor = v[2] & 0xFFFFFF;
    // The file is outside text: a width is kept to what a frame can be.
    const auto pen = [](std::int32_t w) { return static_cast<short>(std::clamp(w, 0, 255)); };
    activePensize = pen(v[3]);
    rcgFieldPensize = pen(v[4]);
    createPensize = pen(v[5]);
    rcgJpnColor = v[6] & 0xFFFFFF;
    rcgEngColor = v[7] & 0xFFFFFF;
  }
  // Taken after masking and clamping, so savePersisted compares with the values in use. A pen
  // width of 300 that was clamped to 255 does not count as a change.
  persistedAsRead_ = persistedValues();
}

// Writes the settings only if one of them differs from what was last read or written. A control
// whose settings were never touched therefore leaves no file behind.
bool OcrControl::savePersisted() {
  const std::array<std::int32_t, 8> v = persistedValues();
  if (v == persistedAsRead_) return true;
  const std::string path = settingsPath();
  std::error_code ec;
  // The error-code form is used because this also runs in the destructor, where an exception would
  // end the program.
  std::filesystem::create_directories(platform::configFolder(), ec);
  bool written = platform::writeProfileString(path, kSettingsSection, "Version", std::to_string(kPersistenceVersion));
  for (std::size_t i = 0; i < v.size() && written; ++i)
    written = platform::writeProfileString(path, kSettingsSection, kPersistedNames[i], std::to_string(v[i]));
  // After a failed write the old values stay on record, so the next call still sees a difference
  // and tries again.
  if (written) persistedAsRead_ = v;
  return written;
}

// Properties ----------------------------------------------------------------

ParamBlock& OcrControl::activeBlock() {
  // With an active area the properties act on that area's own block, without one on the defaults.
  // The same setter can therefore change one area or the block that SetRcgRect passes along for
  // new areas.
  userfld* area = activeArea();
  return area != nullptr ? area->params : defaults_;
}
const ParamBlock& OcrControl::activeBlock() const {
  userfld* area = activeArea();
  return area != nullptr ? area->params : defaults_;
}

void OcrControl::setDrawDpi(short dpi) {
  dpi_ = dpi;
  modified_ = true;
}

// Accepts 1, 2, 4, 8 and 16 and silently ignores other values, a missing image and the scale
// already in use. The reduced picture is built before any member changes, so a failure leaves the
// view as it was.
void OcrControl::setDispScale(short scale) {
  if (scale != 1 && scale != 2 && scale != 4 && scale != 8 && scale != 16) return;
  if (image_.empty() || scale == scale_) return;
  DisplayImage display = displayImage(image_, scale);
  // At scale 1 an empty display picture is no failure; at the other scales it is.
  if (scale != 1 && display.bits.empty()) return;
  // The view keeps showing the same part of the page.
  scrollX_ = scale_ * scrollX_ / scale;
  // Going from scale 2 to 4, an offset of 100 becomes 2 * 100 / 4 = 50. Both offsets need the old
  // scale_, so it is replaced only afterwards.
  scrollY_ = scale_ * scrollY_ / scale;
  display_ = std::move(display);
  scale_ = scale;
  repaint();
}

// The stored byte and the property use different numbers: 255 is answered as 1, 1 as 2, and the
// rest as 0. setForm applies the same mapping backwards.
short OcrControl::form() const {
  const std::uint8_t b = activeBlock().byte(ParamBlock::kForm);
  return b == 255 ? 1 : b == 1 ? 2 : 0;
}
void OcrControl::setForm(short value) {
  if (recognising()) return;  // the run reads this block
  activeBlock().setByte(ParamBlock::kForm, value == 1 ? 255 : value == 2 ? 1 : 0);
  modified_ = true;
}

// The automatic flag outranks the language word, so -1 is answered whatever the word holds.
short OcrControl::language() const {
  const ParamBlock& b = activeBlock();
  if (b.byte(ParamBlock::kLanguageAuto) == 1) return -1;
  return b.word(ParamBlock::kLanguageWord) == 1 ? 1 : 0;
}
void OcrControl::setLanguage(short value) {
  if (recognising()) return;  // the run reads this block
  ParamBlock& b = activeBlock();
  b.setByte(ParamBlock::kLanguageAuto, value == -1 ? 1 : 0);
  b.setWord(ParamBlock::kLanguageWord, value == 1 ? 1 : 0);
  modified_ = true;
}

// The direction byte chooses the pair and the tier count the member of it: direction 0 gives 1
// with a tier count of one and 2 otherwise, direction 1 gives 3 or 4 in the same way. Other
// directions give 0.
short OcrControl::letterDirection() const {
  const ParamBlock& b = activeBlock();
  const bool tiers = b.word(ParamBlock::kTierCount) == 1;
  switch (b.byte(ParamBlock::kDirection)) {
    case 0: return tiers ? 1 : 2;
    case 1: return tiers ? 3 : 4;
    default: return 0;
  }
}
void OcrControl::setLetterDirection(short value) {
  if (recognising()) return;  // the run reads this block
  ParamBlock& b = activeBlock();
  // These starting values are what a number outside 1 to 4 stores. They also clear the tier count
  // and the single-block flag for 2 and 4, so nothing remains of an earlier 1 or 3.
  std::uint8_t direction = 3;
  std::int16_t tiers = 0;
  std::uint8_t single = 0;
  switch (value) {
    case 1: direction = 0; tiers = 1; single = 1; break;
    case 2: direction = 0; break;
    case 3: direction = 1; tiers = 1; single = 1; break;
    case 4: direction = 1; break;
    default: break;
  }
  b.setByte(ParamBlock::kDirection, direction);
  b.setWord(ParamBlock::kTierCount, tiers);
  b.setByte(ParamBlock::kSingleBlock, single);
  modified_ = true;
}

// The stored byte has the opposite sense to the property: 1 is mode 0, and anything else is mode
// 1.
short OcrControl::insertCrMode() const { return activeBlock().byte(ParamBlock::kLineEnds) != 1 ? 1 : 0; }
void OcrControl::setInsertCrMode(short value) {
  if (recognising()) return;  // the run reads this block
  activeBlock().setByte(ParamBlock::kLineEnds, value == 0 ? 1 : 0);
  modified_ = true;
}

short OcrControl::blancOutMode() const { return activeBlock().byte(ParamBlock::kBlankOutput) == 1 ? 1 : 0; }
void OcrControl::setBlancOutMode(short value) {
  if (recognising()) return;  // the run reads this block
  activeBlock().setByte(ParamBlock::kBlankOutput, value == 1 ? 1 : 0);
  modified_ = true;
}

// A stored mask of 0 stands for no restriction and is answered as 63, the sum of the six kind
// bits. setCharAttr stores 63 as 0 in turn, so setting 0 also reads back as 63.
short OcrControl::charAttr() const {
  const std::int16_t mask = activeBlock().word(ParamBlock::kCharKindMask);
  return mask == 0 ? 63 : mask;
}
void OcrControl::setCharAttr(short value) {
  if (recognising()) return;  // the run reads this block
  activeBlock().setWord(ParamBlock::kCharKindMask, value == 63 ? 0 : value);
  modified_ = true;
}

// Without an active area the edges answer -1201, and the top -1.
short OcrControl::rcgLeft() const {
  const userfld* a = activeArea();
  return a != nullptr ? a->left : code::kAreaFailed;
}
short OcrControl::rcgTop() const {
  const userfld* a = activeArea();
  return a != nullptr ? a->top : code::kNothing;
}
short OcrControl::rcgRight() const {
  const userfld* a = activeArea();
  return a != nullptr ? a->right : code::kAreaFailed;
}
short OcrControl::rcgBottom() const {
  const userfld* a = activeArea();
  return a != nullptr ? a->bottom : code::kAreaFailed;
}

short OcrControl::specNum() const { return activeBlock().word(ParamBlock::kSpecWord); }
// Negative numbers are stored as 0.
void OcrControl::setSpecNum(short value) {
  if (recognising()) return;  // the run reads this block
  activeBlock().setWord(ParamBlock::kSpecWord, value < 0 ? 0 : value);
  modified_ = true;
}

void OcrControl::setPatTempDir(const std::string& folder) {
  // The engine finds the folder through the library's own copy of the
  // path (InitLayout); the block's pointer bytes stay 0 in this build.
  patTempDir_ = folder;
}

void OcrControl::setUsrPatName(const std::string& name) {
  if (recognising()) return;  // the engine reads the patterns
  // Before InitOcr the name is only remembered, and InitOcr opens it. Afterwards the file is
  // loaded at once, and the property takes the new name only if that worked.
  if (!initialised_) {
    usrPatName_ = name;
    return;
  }
  if (name == usrPatName_) return;
  store_.setPatternPath(name);
  std::vector<std::uint8_t> section;
  if (!store_.loadPatternFile(&section, true)) {
    // The store keeps working on the file the property names.
    store_.setPatternPath(usrPatName_);
    return;
  }
  usrPatName_ = name;
  // A section loaded from the old file follows the new one, so PatNum and
  // the records it counts always agree.
  if (sectionLoaded_) {
    section_ = section;
    // A section opens with a two-byte record count. Two zero bytes make a valid empty section, so
    // later accesses to bytes 0 and 1 stay in range.
    if (section_.size() < 2) section_.assign(2, 0);
    patternsChanged_ = false;
  }
  patNum_ = section.size() >= 2 ? static_cast<short>(section[0] | (section[1] << 8)) : 0;
  if (sectionLoaded_) {
    // Only whole records behind the two count bytes are counted, which keeps patNum_ from reaching
    // past the section.
    const auto records = static_cast<short>((section_.size() - 2) / kPatternRecordBytes);
    patNum_ = std::clamp<short>(patNum_, 0, records);
  }
}

// Writes a pending change to the file but keeps the section loaded, unlike UnloadPatImageSection.
void OcrControl::flushPatternSection() {
  if (sectionLoaded_ && patternsChanged_) SavePatFile();
}

// Brings the control into line with the file its store now holds: path, pattern count and, when
// one is loaded, the section. A section that cannot be read or is too short counts as empty.
void OcrControl::followPatternStore() {
  if (!initialised_ || store_.patternPath().empty()) return;
  usrPatName_ = store_.patternPath();
  std::vector<std::uint8_t> section;
  if (!store_.readPatternImages(section) || section.size() < 2) section.assign(2, 0);
  // The count is read as signed, so FF FF is -1 and is clamped to 0 below.
  const int stated = static_cast<std::int16_t>(section[0] | (section[1] << 8));
  const int present = static_cast<int>((section.size() - 2) / kPatternRecordBytes);
  patNum_ = static_cast<short>(std::clamp(stated, 0, present));
  if (sectionLoaded_) {
    section_ = std::move(section);
    patternsChanged_ = false;
  }
}

// Methods -------------------------------------------------------------------

short OcrControl::InitOcr(const std::string& folder) {
  // A control that is already set up answers kOk and ignores the new folder.
  if (initialised_) return code::kOk;
  resultCount_ = 0;
  dictionaryFolder_ = folder;
  if (patTempDir_.empty()) setPatTempDir(folder);
  // Checked before the library is touched, so a wrong folder takes no reference.
  if (!isFolder(patTempDir_)) return code::kNoFolder;
  // One library reference per control, also when a first InitOcr failed
  // after taking it (the pattern file) and the host tries again.
  if (!libraryReference_) {
    if (InitLayout(folder.c_str(), patTempDir_.c_str(), 1) == 0) return code::kInitFailed;
    libraryReference_ = true;
  }
  // Without a pattern name the default file in the dictionary folder is used. A name set
  // beforehand is split into its folder and file parts, since the store takes them separately.
  std::string fileName = kDefaultPatternFile;
  std::string patternFolder = folder;
  if (!usrPatName_.empty()) {
    patternFolder = platform::withoutTrailingSlash(platform::parentPath(usrPatName_));
    fileName = platform::fileNameOf(usrPatName_);
  }
  if (!store_.open(fileName, patternFolder, patTempDir_, folder)) return code::kInitFailed;
  // From here on the property shows the path the store really uses, also when no name had been
  // set.
  usrPatName_ = store_.patternPath();
  initialised_ = true;
  return code::kOk;
}

// Replaces the page only after the conversion has succeeded; a failure leaves the old one in
// place. The reduced picture belonged to the old page and is dropped, and preparePage makes the
// new one.
short OcrControl::takePicture(const std::uint8_t* rows, std::size_t stride, int width, int height) {
  BitImage taken;
  if (!takeBitonal(rows, stride, width, height, taken)) return code::kNoMemory;
  image_ = std::move(taken);
  display_ = {};
  sourceWidth_ = width;
  sourceHeight_ = height;
  return code::kOk;
}

// The common last step after a page was loaded or turned. It removes the old page's areas and
// highlight, sets the state back to Image so that a new layout is needed, and has the library
// examine the new bits.
short OcrControl::preparePage() {
  if (!areas_.selectOwnPage()) return code::kNotReady;
  // DeleteAllRcgRect refuses during a run; the public methods that lead here have ruled that out
  // at their start.
  if (areas_.count() > 0) DeleteAllRcgRect();
  // A negative first value means that nothing is highlighted; highlight() tests just this one.
  highlight_[0] = -1;
  state_ = State::Image;
  std::uint16_t horizontal = 0;
  std::uint16_t vertical = 0;
  if (GetLines(window_, image_.bits.data(), static_cast<short>(image_.width), static_cast<short>(image_.height),
               static_cast<std::uint16_t>(dpi_), &horizontal, &vertical) == 0)
    return code::kPrepareFailed;
  display_ = displayImage(image_, scale_);
  if (scale_ != 1 && display_.bits.empty()) return code::kPrepareFailed;
  if (repaint_) repaint_();
  return code::kOk;
}

// Reads, decodes and converts into local data first, so the present page survives a file that
// cannot be opened, decoded or converted. Only takePicture replaces it.
short OcrControl::LoadImageFile(const std::string& path) {
  if (state_ == State::Recognising) return code::kNotReady;  // see DoRecognize
  // While the library reads another control's page, no page is prepared.
  if (!areas_.selectOwnPage()) return code::kNotReady;
  namespace img = platform::imaging;
  std::vector<std::uint8_t> bytes;
  bool opened = false;
  if (!readFileBytes(path, bytes, &opened)) return opened ? code::kReadFailed : code::kOpenFailed;
  img::FileInfo info;
  const short examined = img::examineImage(bytes, 1, info);
  if (examined == img::kErrorNoMemory) return code::kNoMemory;
  if (examined == img::kErrorFormat) return code::kUnsupported;
  if (examined != img::kOk) return code::kReadFailed;
  // One page at a time: a multi-page TIFF is not a page.
  if (img::format::isTiff(info.format) && info.pageCount > 1) return code::kUnsupported;
  img::PixPtr pix = img::decodeImage(bytes, 1, info.format, 1);
  if (!pix) return code::kReadFailed;
  // A picture that already has one bit per pixel is taken as it is, and a deeper one is reduced.
  // Either way the page has depth 1 from here on.
  img::PixPtr bitonal = pixGetDepth(pix.get()) == 1 ? std::move(pix) : img::convertToBits(pix.get(), 1, false);
  if (!bitonal || pixGetDepth(bitonal.get()) != 1) return code::kNoMemory;
  // A palette that maps 0 to black is folded into the bits first.
  if (pixGetColormap(bitonal.get()) != nullptr) {
    img::PixPtr plain(pixRemoveColormap(bitonal.get(), REMOVE_CMAP_TO_BINARY));
    if (!plain) return code::kNoMemory;
    bitonal = std::move(plain);
  }
  const int w = static_cast<int>(pixGetWidth(bitonal.get()));
  const int h = static_cast<int>(pixGetHeight(bitonal.get()));
  const int wpl = pixGetWpl(bitonal.get());
  const l_uint32* data = pixGetData(bitonal.get());
  // Leptonica keeps 32-bit words with the leftmost pixel in the top bit.
  const std::size_t stride = static_cast<std::size_t>(wpl) * 4;
  std::vector<std::uint8_t> rows;
  try {
    // The size follows from the picture's dimensions and can be large, so running out of memory is
    // answered with a code instead of an exception.
    rows.resize(stride * static_cast<std::size_t>(h));
  } catch (const std::bad_alloc&) {
    return code::kNoMemory;
  }
  // Shifting makes the result independent of the machine's byte order: the word 0x80000001 becomes
  // 80 00 00 01, with the leftmost pixel in the top bit of the first byte.
  for (std::size_t i = 0; i < static_cast<std::size_t>(wpl) * h; ++i) {
    const l_uint32 word = data[i];
    rows[4 * i] = static_cast<std::uint8_t>(word >> 24);
    rows[4 * i + 1] = static_cast<std::uint8_t>(word >> 16);
    rows[4 * i + 2] = static_cast<std::uint8_t>(word >> 8);
    rows[4 * i + 3] = static_cast<std::uint8_t>(word);
  }
  sourceDepth_ = info.bitsPerPixel;
  // takePicture has one failure code for whatever went wrong. The sides are looked at again here,
  // so that a page beyond kMaxPageSide is reported as unsupported and not as a lack of memory.
  if (const short taken = takePicture(rows.data(), stride, w, h); taken != code::kOk)
    return w > kMaxPageSide || h > kMaxPageSide ? code::kUnsupported : taken;
  return preparePage();
}

// Takes a page from a global memory block holding a DIB. The block is only locked for reading and
// is not freed here, so it stays with the caller.
short OcrControl::SetImageHandle(platform::GlobalHandle dib) {
  if (state_ == State::Recognising) return code::kNotReady;  // see DoRecognize
  if (!areas_.selectOwnPage()) return code::kNotReady;  // see LoadImageFile
  if (dib == 0) return code::kNoDib;
  const std::uint8_t* bytes = platform::globalLock(dib);
  if (bytes == nullptr) return code::kNoDib;
  Bitonal picture;
  const short converted = dibToBitonal({bytes, platform::globalSize(dib)}, picture);
  // Unlocked before the result is tested, so the failing path releases the lock too.
  platform::globalUnlock(dib);
  if (converted != code::kOk) return converted;
  sourceDepth_ = picture.sourceDepth;
  if (const short taken = takePicture(picture.rows.data(), picture.stride, picture.width, picture.height);
      taken != code::kOk)
    return taken;
  return preparePage();
}

// Maps the library's answer to a deskew onto the control's codes. Values not listed, 2 among them,
// become kOk, and skewResult takes kOk as the sign that the page was turned.
short skewStatusCode(short status) {
  switch (status) {
    case -1: return code::kNoMemory;
    case 0:
    case 1: return code::kSkewNotDone;
    case 3: return code::kSkewStatus3;
    case -2: return code::kNoSkewImage;
    // Beyond the limit nothing was turned: the page and its areas stay.
    case 4: return code::kSkewTooLarge;
    default: return code::kOk;
  }
}

// Only a turned page is prepared again, which removes its areas; with any other answer the areas
// and the state stay as they are.
short OcrControl::skewResult(short status) {
  const short mapped = skewStatusCode(status);
  return mapped != code::kOk ? mapped : preparePage();
}

short OcrControl::SkewAuto() {
  if (state_ == State::Recognising) return code::kNotReady;  // see DoRecognize
  if (!areas_.selectOwnPage()) return code::kNotReady;  // see LoadImageFile
  if (image_.empty()) return code::kNoSkewImage;
  return skewResult(AutoRotate(image_.bits.data(), 0, static_cast<short>(image_.width),
                               static_cast<short>(image_.height), &defaults_, 0, nullptr));
}

short OcrControl::SkewAutoEx(short* angle, short* centreX, short* centreY) {
  if (state_ == State::Recognising) return code::kNotReady;  // see DoRecognize
  if (!areas_.selectOwnPage()) return code::kNotReady;  // see LoadImageFile
  if (image_.empty()) return code::kNoSkewImage;
  short a = 0, x = 0, y = 0;
  const short status = AutoRotateEx(image_.bits.data(), 0, static_cast<short>(image_.width),
                                    static_cast<short>(image_.height), &defaults_, 0, nullptr, &a, &x, &y);
  // The measured values are handed out whatever the status says, so a caller can see the angle of
  // a refused turn as well. A null pointer skips its value; the early returns above write none.
  if (angle != nullptr) *angle = a;
  if (centreX != nullptr) *centreX = x;
  if (centreY != nullptr) *centreY = y;
  return skewResult(status);
}

short OcrControl::Rotate(short angle) {
  if (state_ == State::Recognising) return code::kNotReady;  // see DoRecognize
  if (!areas_.selectOwnPage()) return code::kNotReady;  // see LoadImageFile
  if (image_.empty()) return code::kNoSkewImage;
  short turn = angle;
  // Angle 0 asks the library for the page's orientation. An answer other than a quarter, half or
  // three-quarter turn counts as 0 and ends below with nothing turned.
  if (angle == 0) {
    const short found = AutoRotatePaper(image_.bits.data(), static_cast<short>(image_.width),
                                        static_cast<std::uint16_t>(image_.height), static_cast<std::uint16_t>(dpi_));
    turn = found == 90 || found == 180 || found == 270 ? found : 0;
  }
  if (turn != 90 && turn != 180 && turn != 270) return code::kNothing;
  if (!turnImage(image_, turn)) return code::kNothing;
  std::swap(sourceWidth_, sourceHeight_);
  if (const short prepared = preparePage(); prepared != code::kOk) return prepared;
  // The automatic form answers the turn it made, the explicit form just success: Rotate(0) that
  // found 90 returns 90, while Rotate(90) returns kOk.
  return angle == 0 ? turn : code::kOk;
}

// Has the library divide the page into areas and moves the state to Layout, which DoRecognize
// requires. On failure the state stays as it was.
short OcrControl::DoLayout() {
  if (state_ == State::Recognising) return code::kNotReady;  // see DoRecognize
  if (image_.empty() || state_ == State::NoImage) return code::kNotReady;
  // The library keeps each control's page apart: this control's page (its
  // ruled lines, its fields) is made the library's own for the call.
  if (!areas_.selectOwnPage()) return code::kNotReady;
  if (GetLayout(window_, &defaults_, image_.bits.data(), areas_.ring(), static_cast<short>(image_.width),
                static_cast<short>(image_.height), static_cast<std::uint16_t>(dpi_), nullptr, -1) == 0)
    return code::kLayoutFailed;
  state_ = State::Layout;
  // The library has written the ring directly, past the list's own methods, so the list has to be
  // told before it is used again.
  areas_.ringReplaced();
  repaint();
  return code::kOk;
}

short OcrControl::DeleteAllRcgRect() {
  if (recognising()) return code::kNotReady;  // see DoRecognize
  if (!areas_.clear()) return code::kAreaFailed;
  repaint();
  return code::kOk;
}

short OcrControl::SetRcgRect(short left, short top, short right, short bottom) {
  if (recognising()) return code::kNotReady;  // see DoRecognize
  // The list answers the new area's number, which starts at 1. Zero and negative answers are
  // passed on as failures without repainting.
  const short number = areas_.add(left, top, right, bottom, defaults_);
  if (number > 0) repaint();
  return number;
}

short OcrControl::DeleteRcgRect(short number) {
  if (recognising()) return code::kNotReady;  // see DoRecognize
  // Area numbers start at 1 for the host and at 0 in the list, hence the subtraction below.
  if (number <= 0) return code::kNothing;
  if (!areas_.remove(number - 1)) return code::kAreaFailed;
  repaint();
  return code::kOk;
}

short OcrControl::ModifyRcgRect(short number, short left, short top, short right, short bottom) {
  if (recognising()) return code::kNotReady;  // see DoRecognize
  if (number <= 0) return code::kNoSuchArea;
  // A QRect built from two points counts both corners as inside: from 10 to 20 its right() is 20
  // and its width() 11. The edges therefore go through unchanged.
  if (!areas_.setRect(number - 1, QRect(QPoint(left, top), QPoint(right, bottom)))) return code::kAreaFailed;
  repaint();
  return code::kOk;
}

// Reading is allowed during a run, unlike the methods that change areas. A null pointer skips that
// edge.
short OcrControl::GetRcgRect(short number, short* left, short* top, short* right, short* bottom) const {
  const userfld* area = areas_.at(number - 1);
  if (area == nullptr) return code::kNoSuchArea;
  if (left != nullptr) *left = area->left;
  if (top != nullptr) *top = area->top;
  if (right != nullptr) *right = area->right;
  if (bottom != nullptr) *bottom = area->bottom;
  return code::kOk;
}

// Only moves the choice from one area to another: with no active area, or with a number out of
// range, the call has no effect.
void OcrControl::setActiveId(short number) {
  if (number <= 0 || number > areas_.count() || areas_.active() < 0 || number == activeId()) return;
  areas_.setActive(number - 1);
  modified_ = true;
  repaint();
}

void OcrControl::setRcgEdge(int edge, short value) {
  const userfld* area = activeArea();
  if (area == nullptr) return;
  // The whole rectangle is fetched and put back with one edge changed. QRect's edge setters leave
  // the opposite edge where it is, so the area is resized and not moved.
  QRect r = AreaList::rectOf(*area);
  switch (edge) {
    case 0: r.setLeft(value); break;
    case 1: r.setTop(value); break;
    case 2: r.setRight(value); break;
    default: r.setBottom(value); break;
  }
  if (areas_.setRect(areas_.active(), r)) modified_ = true;
  repaint();
}

QRect OcrControl::highlight() const {
  if (highlight_[0] < 0) return {};
  return QRect(QPoint(highlight_[0], highlight_[1]), QPoint(highlight_[2], highlight_[3]));
}

short OcrControl::DoRecognize() {
  // Between the lines of a run the host's window is live (the line pump),
  // so a second command can arrive here: the running read owns the image,
  // the areas and the library's one set of callbacks.
  if (state_ == State::Recognising) return code::kNotReady;
  // A finished run leaves the state Recognised and no areas, so the page is laid out again before
  // it is read. The check below then wants the state Layout.
  DoLayout();
  if (!initialised_ || image_.empty() || state_ != State::Layout) return code::kNotReady;
  if (!areas_.selectOwnPage()) return code::kNotReady;
  try {
    // Both blocks get their full size up front, because the library writes into them through plain
    // pointers and is told only their capacity. A rectangle takes four integers.
    codes_.assign(static_cast<std::size_t>(kResultCapacity) * kEntryBytes, 0);
    rects_.assign(static_cast<std::size_t>(kResultCapacity) * 4, 0);
  } catch (const std::bad_alloc&) {
    codes_.clear();
    rects_.clear();
    haveResultBlocks_ = false;
    return code::kResultMemory;
  }
  haveResultBlocks_ = true;
  resultCount_ = 0;
  VuRecgResult record{};
  // Tab between cells, line feed after a field: the values the control has
  // always handed over (any but 0 and 1 keeps the tab, any but 0-2 a line feed).
  record.cellSeparator = 9;
  record.fieldTerminator = 10;
  record.text = codes_.data();
  record.textCapacity = kResultCapacity;
  record.rects = rects_.data();
  record.rectCapacity = kResultCapacity;
  VuRecgDisplay display{};
  display.scale = static_cast<std::uint16_t>(scale_);
  display.xOffset = static_cast<std::int16_t>(scrollX_);
  display.yOffset = static_cast<std::int16_t>(scrollY_);
  display.stopMode = showCancel;
  display.unusedColour = static_cast<std::uint32_t>(rcgJpnColor);
  display.frameColour = static_cast<std::uint32_t>(rcgEngColor);
  // From here on, commands that arrive through the line pump are turned away, so the buffers
  // handed to the library keep their contents and addresses until it returns.
  state_ = State::Recognising;
  // Cleared before and after the call, so a stop asked for outside a run cannot end the next one.
  stopRequested_ = false;
  // However the run ends, the window is drawn afresh: the marks of the lines
  // read belong to the run and go with it.
  struct RunEnd {
    const std::function<void()>& repaint;
    ~RunEnd() {
      if (repaint) repaint();
    }
  } runEnd{repaint_};
  // The library runs in the caller's thread and keeps one set of callbacks:
  // they name this control for the length of the call only.
  VuRecgCallbacks callbacks{};
  // The callbacks are plain function pointers and can capture nothing, so the control travels
  // along as the context and each callback casts it back.
  callbacks.context = this;
  callbacks.stopDialog = [](void* c, int visible) {
    auto* self = static_cast<OcrControl*>(c);
    if (self->stopDialog_) self->stopDialog_(visible);
  };
  // The host handles its input first and the flag is read afterwards, so a stop requested during
  // this very pump already takes effect.
  callbacks.pump = [](void* c) -> int {
    auto* self = static_cast<OcrControl*>(c);
    if (self->linePump_) self->linePump_();
    return self->stopRequested_ ? 1 : 0;
  };
  callbacks.lineDone = [](void* c, const VuRect* r, std::uint32_t colour) {
    auto* self = static_cast<OcrControl*>(c);
    if (self->progress_ && r != nullptr) self->progress_(r->left, r->top, r->right, r->bottom, colour);
  };
  SetRecgCallbacks(&callbacks);
  const short status = GetRecg(window_, &defaults_, image_.bits.data(), areas_.ring(), static_cast<short>(image_.width),
                               static_cast<short>(image_.height), static_cast<std::uint16_t>(dpi_), &record,
                               &display);
  // Taken back at once, since the callbacks structure lives on this stack frame.
  SetRecgCallbacks(nullptr);
  stopRequested_ = false;
  if (status < 0) {
    // The view must take input again whatever the library answered.
    state_ = State::Layout;
    // A stop leaves the library without result fields: the areas go as after
    // a finished run, so the next DoRecognize lays the page out afresh
    // instead of reading nothing and answering 0.
    if (status == -1) DeleteAllRcgRect();
    return status == -1 ? code::kStopped : status;
  }
  // A positive status counts fields the engine could not read: what it did
  // read is taken, and the count is handed on.
  resultCount_ = static_cast<short>(std::min<int>(record.textUsed, kResultCapacity));
  // The status can still be replaced below: a full result block matters more to the caller than
  // the count of unread fields.
  short result = status;
  // The distances come from records the library keeps of its result, so they are gathered right
  // after the run and before the areas are cleared.
  collectConfidences();
  // A block filled to its last or last but one entry may have been cut short. The text is kept all
  // the same and only the answer changes.
  if (resultCount_ > kResultCapacity - 2) result = code::kResultFull;
  // Has to come before DeleteAllRcgRect, which refuses as long as the state is Recognising.
  state_ = State::Recognised;
  DeleteAllRcgRect();
  return result;
}

void OcrControl::collectConfidences() {
  // One value per character the text shows (every entry but the markers,
  // tabs and line ends), in text order, so that GetConfLevel's positions
  // and the text agree also where no character record stands behind a
  // character (English fields, inserted blanks).
  std::multimap<std::tuple<int, int, int, int>, std::int16_t> distances;
  // Fields, lines and characters are rings with a head record that is itself no element, so each
  // walk starts at head->next and ends on reaching the head again. The distances are filed under
  // the character's four edges, the one thing a text entry and a record have in common.
  userfld* head = nullptr;
  if (getRcgS_fld(&head) != 0 && head != nullptr) {
    for (userfld* f = head->next; f != head; f = f->next) {
      if (f->lines == nullptr) continue;
      for (line_record* l = f->lines->next; l != f->lines; l = l->next) {
        if (l->chars == nullptr) continue;
        for (recg* c = l->chars->next; c != l->chars; c = c->next)
          distances.emplace(std::make_tuple(c->left, c->top, c->right, c->bottom), c->distance);
      }
    }
  }
  confidences_.clear();
  for (int i = 0; i < resultCount_; ++i) {
    const std::uint8_t* e = codes_.data() + static_cast<std::size_t>(i) * kEntryBytes;
    if (isMarker(e) || isTabOrLineEnd(e)) continue;
    int distance = kUnknownDistance;
    const int index = std::abs(rectIndexOf(e));
    // Index 0 means that the entry has no rectangle, and an index beyond the block is not
    // followed. Both keep the unknown distance.
    if (index > 0 && index < kResultCapacity) {
      const std::int32_t* r = rects_.data() + static_cast<std::size_t>(index) * 4;
      auto it = distances.find(std::make_tuple(r[0], r[1], r[2], r[3]));
      if (it != distances.end()) {
        distance = it->second;
        // A record is used up by its match, so two characters with the same rectangle take two
        // different records.
        distances.erase(it);
      }
    }
    confidences_.push_back(static_cast<std::int16_t>(distance));
  }
  confidenceCount_ = static_cast<short>(confidences_.size());
}

// Puts a given result in the place of one from a run. Both blocks are brought to full capacity,
// filled with zeros where short, because the result methods check indices against kResultCapacity
// and not against the block's size.
void OcrControl::adoptResult(std::vector<std::uint8_t> codes, std::vector<std::int32_t> rects, int count) {
  codes.resize(static_cast<std::size_t>(kResultCapacity) * kEntryBytes, 0);
  rects.resize(static_cast<std::size_t>(kResultCapacity) * 4, 0);
  codes_ = std::move(codes);
  rects_ = std::move(rects);
  haveResultBlocks_ = true;
  resultCount_ = static_cast<short>(std::clamp(count, 0, kResultCapacity));
  collectConfidences();
}

// Collects the text as Shift-JIS and converts it in one piece at the end. A line end becomes two
// characters, CR and LF, and entryAtPosition has to count in the same way.
std::string OcrControl::GetOcrResult() const {
  if (resultCount_ == 0) return {};
  std::string sjis;
  for (int i = 0; i < resultCount_; ++i) {
    const std::uint8_t* e = codes_.data() + static_cast<std::size_t>(i) * kEntryBytes;
    // A first byte other than 0 is a lead byte, so the entry gives two bytes; otherwise the second
    // byte stands alone.
    if (e[0] != 0) {
      sjis.push_back(static_cast<char>(e[0]));
      sjis.push_back(static_cast<char>(e[1]));
    } else if (e[1] == 1 || e[1] == 2) {
      continue;
    } else if (e[1] == 10) {
      sjis += "\r\n";
    } else {
      sjis.push_back(static_cast<char>(e[1]));
    }
  }
  return platform::fromCp932(sjis);
}

// Finds the entry behind a character position in the text, counted from 1. With あ, a line end and
// い, position 1 is entry 0, position 3 (the LF) entry 1 and position 4 entry 2. Position 2, the
// CR, falls inside an entry and gives -1, as do positions below 1 or past the end.
int OcrControl::entryAtPosition(int position) const {
  int count = 0;
  for (int i = 0; i < resultCount_; ++i) {
    const std::uint8_t* e = codes_.data() + static_cast<std::size_t>(i) * kEntryBytes;
    if (isMarker(e)) continue;
    count += e[0] == 0 && e[1] == 10 ? 2 : 1;
    if (count == position) return i;
    if (count > position) return -1;
  }
  return -1;
}

short OcrControl::GetResultRect(short position, short* left, short* top, short* right, short* bottom) const {
  if (!haveResultBlocks_) return code::kNoResult;
  const int entry = entryAtPosition(position);
  if (entry < 0) return code::kNothing;
  const int index = std::abs(rectIndexOf(codes_.data() + static_cast<std::size_t>(entry) * kEntryBytes));
  // Index 0 is the mark for no rectangle, so slot 0 of the block is not answered here.
  if (index == 0 || index >= kResultCapacity) return code::kNothing;
  const std::int32_t* r = rects_.data() + static_cast<std::size_t>(index) * 4;
  if (left != nullptr) *left = static_cast<short>(r[0]);
  if (top != nullptr) *top = static_cast<short>(r[1]);
  if (right != nullptr) *right = static_cast<short>(r[2]);
  if (bottom != nullptr) *bottom = static_cast<short>(r[3]);
  return code::kOk;
}

// Packs four 32-bit integers per character in text order. It passes over the same entries as
// collectConfidences, so the n-th rectangle belongs to the n-th confidence value.
platform::GlobalHandle OcrControl::GetResultRectHandle(short* count) const {
  if (!haveResultBlocks_) return 0;
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(resultCount_) * 16);
  short copies = 0;
  for (int i = 0; i < resultCount_; ++i) {
    const std::uint8_t* e = codes_.data() + static_cast<std::size_t>(i) * kEntryBytes;
    if (isMarker(e) || isTabOrLineEnd(e)) continue;
    const std::int16_t stored = rectIndexOf(e);
    const int index = std::abs(stored);
    std::int32_t r[4] = {0, 0, 0, 0};
    if (index < kResultCapacity) std::memcpy(r, rects_.data() + static_cast<std::size_t>(index) * 4, sizeof r);
    // The sign of the index reaches the caller through the left and right edges: (10, 20, 30, 40)
    // under index -5 goes out as (-10, 20, -30, 40).
    if (stored <= 0) {
      r[0] = -r[0];
      r[2] = -r[2];
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(r);
    out.insert(out.end(), bytes, bytes + sizeof r);
    ++copies;
  }
  // An empty list still gets a block of one rectangle's size. The caller can then tell a result
  // without characters, with count 0, from the handle 0 that stands for failure.
  const platform::GlobalHandle handle =
      out.empty() ? platform::globalAlloc(16) : platform::globalAllocCopy(out);
  if (handle != 0 && count != nullptr) *count = copies;
  return handle;
}

// Has the library read one character's rectangle again and answers up to eight alternatives as a
// string. As a side effect that character becomes the highlighted one, even when no candidate
// comes back.
std::string OcrControl::GetRcgCandidate(short position) {
  if (!haveResultBlocks_ || image_.empty()) return {};
  const int entry = entryAtPosition(position);
  if (entry < 0) return {};
  const int index = std::abs(rectIndexOf(codes_.data() + static_cast<std::size_t>(entry) * kEntryBytes));
  if (index == 0 || index >= kResultCapacity) return {};
  const std::int32_t* r = rects_.data() + static_cast<std::size_t>(index) * 4;
  std::uint16_t out[8] = {};
  const short n = VuCandidates(image_.bits.data(), static_cast<std::uint16_t>(image_.width),
                               static_cast<std::uint16_t>(image_.height), r, out, 8);
  std::memcpy(highlight_, r, sizeof highlight_);
  if (highlightShown_) highlightShown_();
  repaint();
  std::string sjis;
  for (int i = 0; i < n; ++i) {
    // The candidates carry the lead byte in the high half, the other way round from the pattern
    // codes: 0x82A0 gives the bytes 82 A0, which is あ.
    sjis.push_back(static_cast<char>(out[i] >> 8));
    sjis.push_back(static_cast<char>(out[i] & 0xFF));
  }
  return platform::fromCp932(sjis);
}

short OcrControl::SetSyncPos(short position) {
  if (!haveResultBlocks_) return code::kNothing;
  short l = 0, t = 0, r = 0, b = 0;
  // A position without a rectangle leaves the earlier highlight standing.
  if (GetResultRect(position, &l, &t, &r, &b) != code::kOk) return code::kNothing;
  highlight_[0] = l;
  highlight_[1] = t;
  highlight_[2] = r;
  highlight_[3] = b;
  if (highlightShown_) highlightShown_();
  repaint();
  return code::kOk;
}

// Gives each character two bytes, the level and a zero: distances of 850 and 1250 become 08 00 04
// 00. Without characters the block still exists, and count says 0.
platform::GlobalHandle OcrControl::GetConfLevelHandle(short* count) const {
  if (count != nullptr) *count = confidenceCount_;
  std::vector<std::uint8_t> out;
  for (std::int16_t d : confidences_) {
    const short level = confidenceLevel(d);
    out.push_back(static_cast<std::uint8_t>(level));
    out.push_back(0);
  }
  return out.empty() ? platform::globalAlloc(2) : platform::globalAllocCopy(out);
}

// Mode 0 takes a position in the text, the other modes an index into the confidence values. Unlike
// in GetResultRect, the position starts at 0 and a line end counts once. With あ, a tab and い,
// position 2 leads to value 1; position 1, the tab, also leads there, to the character that
// follows it.
short OcrControl::GetConfLevel(short position, short mode) const {
  int index = position;
  if (mode == 0) {
    index = -1;
    int number = 0;
    int before = 0;
    for (int i = 0; i < resultCount_; ++i) {
      const std::uint8_t* e = codes_.data() + static_cast<std::size_t>(i) * kEntryBytes;
      if (isMarker(e)) continue;
      if (number == position) {
        index = before;
        break;
      }
      // Only real characters advance the index into the confidences, while tabs and line ends
      // advance the position alone.
      if (!isTabOrLineEnd(e)) ++before;
      ++number;
    }
    if (index < 0) return code::kNothing;
  }
  if (index < 0 || index >= confidenceCount_) return code::kNothing;
  return confidenceLevel(confidences_[static_cast<std::size_t>(index)]);
}

platform::GlobalHandle OcrControl::GetImageHandle() const {
  if (image_.empty()) return 0;
  const std::vector<std::uint8_t> dib = packDib(image_, dpi_);
  return platform::globalAllocCopy(dib);
}

// User patterns ---------------------------------------------------------------

short OcrControl::RegistPat(short character, short left, short top, short right, short bottom) {
  if (recognising()) return code::kNotReady;  // the engine reads the patterns
  const auto raw = static_cast<std::uint16_t>(character);
  const unsigned low = raw & 0xFF;
  std::uint16_t leadFirst = 0;  // lead byte in the low half, as stored
  // A two-byte code arrives with its lead byte in the low half, as the records store it, and is
  // taken unchanged. A single-byte one is widened first, so 'A' is registered as 0x6082.
  if (isLeadByte(low)) {
    leadFirst = raw;
  } else if ((low >= 0x20 && low <= 0x7E) || (low >= 0xA1 && low <= 0xDF)) {
    leadFirst = fullWidthOf(low);
    if (leadFirst == 0) return code::kNotWhole;
  } else {
    return code::kNotWhole;
  }
  // The corners may come in any order; they are sorted before the test for an empty rectangle.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (left == right || top == bottom) return code::kEmptyRect;
  if (image_.empty()) return code::kNoMemory;
  const PatternImage pattern = cutPattern(image_, left, top, right, bottom);
  const std::int32_t rect[4] = {left, top, right, bottom};
  // The store answers the new pattern's number. A refusal is negative and comes before the section
  // is touched, so memory and file still agree.
  const int number = store_.registerPattern(leadFirst, image_, rect, pattern);
  if (number < 0) return code::kEngineRefused;
  // A loaded section takes the new record as the file did: every save of
  // the section writes it, so no registered pattern is dropped from the
  // file while the engine's learning keeps it, and the save here (which
  // ends the section's changes) writes the section as it stands.
  std::vector<std::uint8_t> section;
  if (sectionLoaded_) {
    const auto record = patternRecord(static_cast<std::int16_t>(number), leadFirst, pattern);
    // Cut to the counted records first, so that the new one lands directly behind them even if the
    // section carried surplus bytes.
    section_.resize(2 + static_cast<std::size_t>(kPatternRecordBytes) * patNum_);
    section_.insert(section_.end(), record.begin(), record.end());
    ++patNum_;
    section = sectionToSave();
  }
  if (!store_.savePatternFile(sectionLoaded_ ? &section : nullptr)) return code::kPatternWrite;
  patternsChanged_ = false;
  return static_cast<short>(number);
}

// Writes the current count into the section's first two bytes, low byte first, and returns a copy
// with exactly that many records. A count of 258 is stored as 02 01. The section has to be loaded,
// or there are no two bytes to write to.
std::vector<std::uint8_t> OcrControl::sectionToSave() {
  section_[0] = static_cast<std::uint8_t>(patNum_);
  section_[1] = static_cast<std::uint8_t>(patNum_ >> 8);
  return {section_.begin(), section_.begin() + 2 + static_cast<std::ptrdiff_t>(kPatternRecordBytes) * patNum_};
}

// Gives the place of a record counted from 0. The pointer leads into section_ itself, so it is
// good only until the section is next resized or replaced.
bool OcrControl::sectionRecord(int index, const std::uint8_t** record) const {
  if (!sectionLoaded_ || index < 0 || index >= patNum_) return false;
  const std::size_t at = 2 + static_cast<std::size_t>(kPatternRecordBytes) * index;
  if (at + kPatternRecordBytes > section_.size()) return false;
  *record = section_.data() + at;
  return true;
}

// Looks a pattern up by its number and not by its place, because places shift when a record is
// deleted. Without a loaded section nothing is found.
int OcrControl::findPattern(short number) const {
  for (int i = 0; i < patNum_; ++i) {
    const std::uint8_t* r = nullptr;
    if (!sectionRecord(i, &r)) return -1;
    if (static_cast<std::int16_t>(r[0] | (r[1] << 8)) == number) return i;
  }
  return -1;
}

short OcrControl::LoadPatImageSection() {
  // Unloading first saves pending changes, so the file is read back with them in it.
  if (sectionLoaded_) UnloadPatImageSection();
  patternsChanged_ = false;
  std::vector<std::uint8_t> section;
  if (!store_.loadPatternFile(&section, false)) return code::kPatternLoad;
  if (section.size() < 2) section.assign(2, 0);
  section_ = std::move(section);
  sectionLoaded_ = true;
  const int stated = static_cast<std::int16_t>(section_[0] | (section_[1] << 8));
  // A count beyond the records really present is not believed.
  const int present = static_cast<int>((section_.size() - 2) / kPatternRecordBytes);
  patNum_ = static_cast<short>(std::clamp(stated, 0, present));
  return patNum_;
}

short OcrControl::UnloadPatImageSection() {
  // Has to come before the section is cleared: SavePatFile writes the section only while it counts
  // as loaded.
  if (patternsChanged_) SavePatFile();
  if (!sectionLoaded_) return code::kNoPatterns;
  section_.clear();
  sectionLoaded_ = false;
  patNum_ = 0;
  return code::kOk;
}

short OcrControl::SavePatFile() {
  // Without a loaded section the store gets a null pointer in place of section bytes.
  if (!sectionLoaded_) return store_.savePatternFile(nullptr) ? code::kOk : code::kPatternWrite;
  const std::vector<std::uint8_t> section = sectionToSave();
  if (!store_.savePatternFile(&section)) return code::kPatternWrite;
  // Cleared only after a successful write, so a failed save stays pending and is tried again on
  // unloading or destruction.
  patternsChanged_ = false;
  return code::kOk;
}

// The index counts places from 1, while the number handed out is the one UpdatePat and DeletePat
// expect. A record holds number, character and flag in two bytes each, low byte first, and then
// the image.
short OcrControl::GetPatInfo(short index, short* character, short* flag, short* number) const {
  const std::uint8_t* r = nullptr;
  if (index < 1 || !sectionRecord(index - 1, &r)) return code::kNoSuchPattern;
  if (character != nullptr) *character = static_cast<short>(r[2] | (r[3] << 8));
  if (flag != nullptr) *flag = static_cast<short>(r[4] | (r[5] << 8));
  if (number != nullptr) *number = static_cast<short>(r[0] | (r[1] << 8));
  return code::kOk;
}

platform::GlobalHandle OcrControl::GetPatImage(short index) const {
  const std::uint8_t* r = nullptr;
  if (index < 1 || !sectionRecord(index - 1, &r)) return 0;
  // The image starts behind the six bytes of number, character and flag, and the caller gets a
  // copy of it.
  return platform::globalAllocCopy({r + 6, static_cast<std::size_t>(kPatternImageBytes)});
}

short OcrControl::UpdatePat(short number, short flag) {
  if (recognising()) return code::kNotReady;  // the engine reads the patterns
  const int i = findPattern(number);
  if (i < 0) return code::kNoSuchPattern;
  std::uint8_t* r = section_.data() + 2 + static_cast<std::size_t>(kPatternRecordBytes) * i;
  const std::uint8_t old[2] = {r[4], r[5]};
  // The record keeps the flag the engine was given; a refusal leaves it as it was.
  r[4] = static_cast<std::uint8_t>(flag);
  r[5] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(flag) >> 8);
  if (VuSetPatternValid(number, static_cast<std::uint16_t>(flag)) == 0) {
    r[4] = old[0];
    r[5] = old[1];
    return code::kEngineChange;
  }
  // Only the engine and the section have changed so far; the file follows with the next save.
  patternsChanged_ = true;
  return code::kOk;
}

short OcrControl::DeletePat(short number) {
  if (recognising()) return code::kNotReady;  // the engine reads the patterns
  const int i = findPattern(number);
  if (i < 0) return code::kNoSuchPattern;
  // The engine is asked first, so a refusal leaves the section and its count untouched.
  if (VuDeletePattern(number) == 0) return code::kEngineDelete;
  const auto at = section_.begin() + 2 + static_cast<std::ptrdiff_t>(kPatternRecordBytes) * i;
  // The records behind close the gap: their index for GetPatInfo drops by one while their numbers
  // stay. The count has to fall along with it, as sectionToSave copies exactly patNum_ records.
  section_.erase(at, at + kPatternRecordBytes);
  --patNum_;
  patternsChanged_ = true;
  return code::kOk;
}

}  // namespace ocrctl
