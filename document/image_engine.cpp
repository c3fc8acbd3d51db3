/*
 * Holds one image and loads, converts, draws on, prints and saves it. An operation builds a new
 * Pix from the held one and passes it to replaceImage, which leads to takeImage, where the display
 * cache, resolution and rectangles are renewed and the listener is told. Loading examines the
 * bytes before it decodes them; saving encodes into memory before the target is written. Drawing
 * works on a separate copy between BeginDraw and EndDraw, and the copy becomes the held image only
 * at the end.
 */
#include "document/image_engine.h"

#include "document/tiff_orientation.h"

#include "platform/file_ops.h"
#include "platform/global_memory.h"
#include "platform/imaging/bmp_codec.h"
#include "platform/imaging/image_codec.h"
#include "platform/imaging/image_ops.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace img = platform::imaging;

namespace {

// 2 GiB. readFileBytes also takes this value as the sign that the whole file is wanted; a smaller
// limit reads just the head.
constexpr std::size_t kWholeFileLimit = std::size_t{1} << 31;

// 0x00BBGGRR -> 0x00RRGGBB
std::uint32_t rgbFromColorRef(std::int32_t colour) {
  // The cast to unsigned keeps the shifts free of sign bits, and the masks drop the top byte. For
  // example 0x00123456 becomes 0x00563412.
  auto c = static_cast<std::uint32_t>(colour);
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The whole file, or its first `limit` bytes, through the guarded reader:
// a document's name may stand for a FIFO or a device.
short readFileBytes(const std::string& path, std::shared_ptr<std::vector<std::uint8_t>>& out,
                    std::size_t limit = kWholeFileLimit) {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  const int error = limit >= kWholeFileLimit ? platform::readFileCapped(path, kWholeFileLimit, bytes.get())
                                             : platform::readFileHead(path, limit, bytes.get());
  // A missing file or a path through something that is no directory counts as not found; every
  // other error is a read error. out is assigned only on success.
  if (error == ENOENT || error == ENOTDIR) return img::kErrorFileNotFound;
  if (error != 0) return img::kErrorFileRead;
  out = std::move(bytes);
  return img::kOk;
}

short readWholeFile(const std::string& path, std::shared_ptr<std::vector<std::uint8_t>>& out) {
  return readFileBytes(path, out);
}

// Examining needs the headers only, except for TIFF and GIF, whose pages
// are counted through the whole file: a large file that is no image (every
// import asks) costs one read of its head.
constexpr qint64 kHeadBytes = 64 * 1024;

}  // namespace

ImageEngine::ImageEngine() = default;

// A drawing may still be under way, and the painter must let go of drawTarget_ before that image
// is destroyed, whatever the order of the members.
ImageEngine::~ImageEngine() {
  if (drawPainter_) drawPainter_->end();
}

void ImageEngine::notifyChanged() const {
  if (changed_) changed_();
}

// ---------------------------------------------------------------- properties

std::int32_t ImageEngine::GetImageHandle() { return img::registerImage(image_); }

// A handle for which no image is found leaves the engine empty, which is how HtmlPageDrawing
// clears it with 0.
void ImageEngine::SetImageHandle(std::int32_t handle) { takeImage(img::findImage(handle)); }

float ImageEngine::GetImageWidth() const { return image_ ? static_cast<float>(image_->width()) : 0.0f; }
float ImageEngine::GetImageHeight() const { return image_ ? static_cast<float>(image_->height()) : 0.0f; }
short ImageEngine::GetImageBitsPerPixel() const { return image_ ? static_cast<short>(image_->bitsPerPixel()) : 0; }
short ImageEngine::GetImageIsGrey() const { return image_ && image_->isGrey() ? 1 : 0; }

// The value is kept even without an image. With one, image_ is exchanged directly and not through
// takeImage: the pixels are the same, so the display cache and the rectangles stay valid and
// nobody is notified.
void ImageEngine::SetXResolution(short dpi) {
  xRes_ = dpi;
  if (image_ && image_->xResolution() != dpi) image_ = image_->withResolution(dpi, image_->yResolution());
}
void ImageEngine::SetYResolution(short dpi) {
  yRes_ = dpi;
  if (image_ && image_->yResolution() != dpi) image_ = image_->withResolution(image_->xResolution(), dpi);
}

// An index outside 0 to 255 is ignored. The entries take effect only in ReduceColors with palette
// mode 16.
void ImageEngine::SetPaletteEntry(short index, std::int32_t colour) {
  if (index >= 0 && index < 256) palette_[static_cast<std::size_t>(index)] = rgbFromColorRef(colour);
}

// ---------------------------------------------------------------- held image

Pix* ImageEngine::heldPix() const { return image_ ? image_->pix() : nullptr; }

// The one place where a new image comes in. All dependent state is set before the notification, so
// a listener that reads back sees the new image's values: an 800 x 600 image gives both rectangles
// as (0, 0, 800, 600). Without an image the last resolution stays in xRes_ and yRes_.
void ImageEngine::takeImage(std::shared_ptr<img::Image> image) {
  image_ = std::move(image);
  displayCache_ = QImage();
  if (image_) {
    xRes_ = image_->xResolution();
    yRes_ = image_->yResolution();
    source_ = dest_ = QRectF(0, 0, image_->width(), image_->height());
  } else {
    source_ = dest_ = QRectF();
  }
  notifyChanged();
}

// Operations pass their result here unchecked: a null Pix becomes kErrorNoMemory and the held
// image stays as it was.
short ImageEngine::replaceImage(img::PixPtr pix) {
  if (!pix) return img::kErrorNoMemory;
  takeImage(img::Image::fromPix(std::move(pix)));
  return img::kOk;
}

QImage ImageEngine::heldImage() const {
  if (!image_) return {};
  // Converted once and kept until takeImage clears the cache, so repeated painting does not
  // convert again.
  if (displayCache_.isNull()) displayCache_ = img::toQImage(image_->pix());
  return displayCache_;
}

// ---------------------------------------------------------------- methods

short ImageEngine::Despeckle() {
  Pix* pix = heldPix();
  if (pix == nullptr) return img::kErrorNoImage;
  return replaceImage(img::despeckle(pix, image_->xResolution()));
}

short ImageEngine::ConvertToGrey(short bits) {
  Pix* pix = heldPix();
  if (pix == nullptr) return img::kErrorNoImage;
  if (bits != 8) return img::kErrorBadArgument;
  return replaceImage(img::toGrey8(pix));
}

short ImageEngine::Invert() {
  Pix* pix = heldPix();
  if (pix == nullptr) return img::kErrorNoImage;
  return replaceImage(img::invertImage(pix));
}

// Turns a requested depth into a real one. A positive depth passes through; 0 stays 0 for formats
// in which it names a grey depth; otherwise 0 and -1 mean the held image's depth, so -1 with a
// held image reported as 24 bits gives 24. Without an image the request comes back unchanged.
short ImageEngine::ResolveSaveBits(short format, short bits) const {
  if (bits > 0) return bits;
  if (bits == 0 && img::format::namesGreyDepthZero(format)) return 0;
  Pix* pix = heldPix();
  return pix ? static_cast<short>(img::reportedBits(pix)) : bits;
}

short ImageEngine::encodeHeld(short format, short bits, short quality, std::span<const std::uint8_t> existing,
                        std::vector<std::uint8_t>& out) {
  if (!image_) return img::kErrorNoImage;
  if (!img::canWriteFormat(format)) return img::kErrorWriteFormat;
  Pix* pix = heldPix();
  if (pix == nullptr) return img::kErrorCorrupt;
  // The range is checked before the depth is resolved, because -1 is a valid request only until
  // then.
  if (bits < -1 || bits > 32) return img::kErrorBadArgument;
  bits = ResolveSaveBits(format, bits);
  img::PixPtr converted;
  const int held = img::reportedBits(pix);
  // A 32-bit Pix goes to the encoder unconverted for 16, 24 or more bits; the encoder is told the
  // depth through bits. Asked for 8 bits, the same Pix is converted here first. Depth 0 is
  // converted in every case.
  if (bits == 0 || (bits != held && !(pixGetDepth(pix) == 32 && (bits == 16 || bits >= 24)))) {
    converted = img::convertToBits(pix, bits, false);
  } else {
    converted = img::clonePix(pix);
  }
  if (!converted) return img::kErrorNoMemory;
  // The resolution is taken from image_, as a converted Pix is a new one and need not carry it.
  pixSetResolution(converted.get(), image_->xResolution(), image_->yResolution());
  return img::encodeImage(converted.get(), format, bits, quality, existing, out);
}

short ImageEngine::SaveFile(const std::string& path, short format, short bits, short quality, short multiPage) {
  std::vector<std::uint8_t> existing;
  // Adding a page matters only for a TIFF target that exists; in any other case existing stays
  // empty and the file is written afresh.
  if (multiPage != 0 && img::format::isTiff(format) && QFile::exists(QString::fromStdString(path))) {
    std::shared_ptr<std::vector<std::uint8_t>> bytes;
    if (short rc = readWholeFile(path, bytes); rc != img::kOk) return rc;
    img::FileInfo info;
    if (img::examineImage(*bytes, 1, info) != img::kOk || !img::format::isTiff(info.format))
      return img::kErrorFormat;  // pages are only added to a TIFF file
    // The old file's bytes go into the encoder and the complete new file comes out, so adding a
    // page also replaces the file as a whole.
    existing = std::move(*bytes);
  }
  std::vector<std::uint8_t> out;
  if (short rc = encodeHeld(format, bits, quality, existing, out); rc != img::kOk) return rc;
  // Written beside the target and renamed, so a failed save leaves the old file.
  return platform::writeFileReplacing(path, out) == platform::ReplaceStage::Done ? img::kOk
                                                                                : img::kErrorFileWrite;
}

short ImageEngine::Rotate(std::int32_t hundredths, short flags, std::int32_t fillColour) {
  Pix* pix = heldPix();
  if (pix == nullptr) return img::kErrorNoImage;
  // The angle is in hundredths of a degree, so 9000 is a quarter turn. Only the lowest bit of
  // flags is looked at, and the fill colour changes its byte order on the way.
  return replaceImage(img::rotateImage(pix, hundredths, (flags & 1) != 0, rgbFromColorRef(fillColour)));
}

short ImageEngine::Deskew() {
  Pix* pix = heldPix();
  if (pix == nullptr) return img::kErrorNoImage;
  return replaceImage(img::deskew(pix));
}

short ImageEngine::CreateBlank(float width, float height, short bits) {
  img::PixPtr pix = img::createBlank(static_cast<int>(width), static_cast<int>(height), bits);
  // The sizes were cut to whole pixels, so a width of 0.9 asks for 0. A null result is blamed on
  // the arguments if a side is below 1, otherwise on memory.
  if (!pix) return width < 1 || height < 1 ? img::kErrorBadArgument : img::kErrorNoMemory;
  pixSetResolution(pix.get(), img::kDefaultDpi, img::kDefaultDpi);
  return replaceImage(std::move(pix));
}

// The whole held image is stretched into the given rectangle; source_ and dest_ play no part. save
// and restore keep the smoothing hint from leaking into the caller's later painting.
short ImageEngine::PrintImage(QPainter* painter, float left, float top, float width, float height) {
  if (painter == nullptr || !painter->isActive()) return img::kErrorBadArgument;
  if (!image_) return img::kErrorNoImage;
  const QImage shown = heldImage();
  if (shown.isNull()) return img::kErrorNoMemory;
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter->drawImage(QRectF(left, top, width, height), shown);
  painter->restore();
  return img::kOk;
}

QPainter* ImageEngine::BeginDraw() {
  // A second call during a drawing returns the painter already in use, so the strokes made so far
  // are kept. Without an image the result is null.
  if (!image_ || drawPainter_) return drawPainter_.get();
  drawTarget_ = heldImage().convertToFormat(QImage::Format_RGB32);
  if (drawTarget_.isNull()) return nullptr;
  drawPainter_ = std::make_unique<QPainter>(&drawTarget_);
  return drawPainter_.get();
}

short ImageEngine::EndDraw() {
  if (!drawPainter_) return img::kErrorBadArgument;
  // The painter must end and be destroyed before drawTarget_ is read and then cleared, since it
  // paints directly on that image.
  drawPainter_->end();
  drawPainter_.reset();
  img::PixPtr pix = img::fromQImage(drawTarget_);
  drawTarget_ = QImage();
  if (!pix) return img::kErrorNoMemory;
  // The drawn image keeps the held image's resolution, whatever file was
  // examined meanwhile.
  if (image_) pixSetResolution(pix.get(), image_->xResolution(), image_->yResolution());
  else pixSetResolution(pix.get(), xRes_, yRes_);
  return replaceImage(std::move(pix));
}

short ImageEngine::ConvertToBits(short bits, std::int32_t /*colour*/) {
  Pix* pix = heldPix();
  if (pix == nullptr) return img::kErrorNoImage;
  return replaceImage(img::convertToBits(pix, bits, false));
}

short ImageEngine::ResizeImage(float width, float height, short flags) {
  Pix* pix = nullptr;
  if (!image_) return img::kErrorNoImage;
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  if (w < 1 || h < 1) return img::kErrorBadArgument;
  // Asks for a source suited to the target size instead of the full Pix: a JPEG that is still
  // encoded can then be decoded at a reduced scale.
  img::PixPtr source = image_->pixForReduction(w, h);
  pix = source.get();
  if (pix == nullptr) return img::kErrorCorrupt;
  img::PixPtr out = img::resizeImage(pix, w, h, flags != 0);
  // The source's resolution is carried over, so a smaller image at the same dpi also prints
  // smaller. A null out goes on to replaceImage, which reports it.
  if (out) pixSetResolution(out.get(), image_->xResolution(), image_->yResolution());
  return replaceImage(std::move(out));
}

short ImageEngine::loadBytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes, short bits, int page) {
  if (page < 1) page = 1;
  img::FileInfo info;
  short rc = img::examineImage(*bytes, page, info);
  if (rc != img::kOk) return rc;
  // Checked from the header's width and height, before any pixels are decoded, so that an
  // oversized image costs no memory.
  if (!img::fitsDecodeBudget(info.width, info.height)) return img::kErrorNoMemory;
  // From here info_ describes these bytes, even when the decoding below fails and the earlier
  // image stays held.
  info_ = info;
  infoBits_ = info.bitsPerPixel;
  // Only a load that keeps the file's own depth can wait; a requested depth needs the pixels now
  // for the conversion.
  if (img::format::isJpeg(info.format) && bits == 0) {
    // Decoded when first needed, at a reduced scale when only made smaller.
    std::shared_ptr<img::Image> image = img::Image::fromEncoded(std::move(bytes), page, info);
    if (!image) return img::kErrorCorrupt;
    takeImage(std::move(image));
    return img::kOk;
  }
  img::PixPtr pix = img::decodeImage(*bytes, page, info.format, 1);
  if (!pix) return img::kErrorCorrupt;
  if (bits != 0) {
    pix = img::convertToBits(pix.get(), bits, false);
    if (!pix) return img::kErrorNoMemory;
  }
  pixSetResolution(pix.get(), info.xResolution, info.yResolution);
  return replaceImage(std::move(pix));
}

short ImageEngine::LoadFile(const std::string& path, short bits, std::int32_t page, std::int32_t /*pageCount*/) {
  std::shared_ptr<std::vector<std::uint8_t>> bytes;
  if (short rc = readWholeFile(path, bytes); rc != img::kOk) return rc;
  return loadBytes(std::move(bytes), bits, page);
}

std::int32_t ImageEngine::GetDibHandle() {
  Pix* pix = heldPix();
  if (pix == nullptr) return 0;
  std::vector<std::uint8_t> dib;
  // The DIB is built in a local buffer and handed out as a copy in global memory, so later changes
  // to the held image do not reach it. 0 means no image or a failed conversion.
  if (img::writeBmp(pix, image_->bitsPerPixel(), false, false, dib) != img::kOk) return 0;
  return platform::globalAllocCopy(dib);
}

short ImageEngine::ReduceColors(short bits, short paletteMode, short ditherMode, short /*colours*/) {
  Pix* pix = heldPix();
  if (pix == nullptr) return img::kErrorNoImage;
  // Unlike the saves, this takes no 0 or -1: the depth must be resolved beforehand, as
  // reduceForPaletteFormat does.
  if (bits < 1 || bits > 32) return img::kErrorBadArgument;
  const bool dither = ditherMode != 0;
  // Palette mode 16 takes the palette of SetPaletteEntry; others make one.
  img::PixPtr out = paletteMode == 16 ? img::reduceWithPalette(pix, bits, palette_, dither)
                                      : img::convertToBits(pix, bits, dither);
  return replaceImage(std::move(out));
}

short ImageEngine::SetSourceRect(float left, float top, float width, float height) {
  // The rectangle is stored as given, without clipping to the image, and lasts until takeImage
  // sets it back to the full image.
  source_ = QRectF(left, top, width, height);
  notifyChanged();
  return img::kOk;
}

short ImageEngine::SetDisplayRect(float left, float top, float width, float height) {
  dest_ = QRectF(left, top, width, height);
  notifyChanged();
  return img::kOk;
}

short ImageEngine::GetFileInfo(const std::string& path, std::int32_t page, std::int32_t /*flags*/) {
  std::shared_ptr<std::vector<std::uint8_t>> bytes;
  if (short rc = readFileBytes(path, bytes, static_cast<std::size_t>(kHeadBytes)); rc != img::kOk) return rc;
  img::FileInfo info;
  short rc = img::examineImage(*bytes, page < 1 ? 1 : page, info);
  // A recognised TIFF or GIF needs all its pages. An error other than an unknown format may come
  // from the head being cut off, so it also earns a second look; an unknown format does not.
  const bool wholeNeeded = rc == img::kOk ? img::format::isTiff(info.format) || info.format == img::format::kGif
                                          : rc != img::kErrorFormat;
  // Fewer than 65536 bytes means the head already was the whole file: a 20 KB TIFF is read once, a
  // 5 MB one a second time in full.
  if (wholeNeeded && bytes->size() == static_cast<std::size_t>(kHeadBytes)) {
    if (rc = readWholeFile(path, bytes); rc != img::kOk) return rc;
    rc = img::examineImage(*bytes, page < 1 ? 1 : page, info);
  }
  if (rc != img::kOk) return rc;
  // The held image is untouched, but xRes_ and yRes_ now report the examined file's resolution.
  info_ = info;
  infoBits_ = info.bitsPerPixel;
  xRes_ = info.xResolution;
  yRes_ = info.yResolution;
  return img::kOk;
}

short ImageEngine::SaveMemory(std::int32_t* handle, short format, short bits, short quality, std::int32_t* size) {
  // Once both pointers are accepted the outputs are zeroed, so a save that fails later leaves
  // handle 0 and size 0 and not old values.
  if (handle == nullptr || size == nullptr) return img::kErrorBadArgument;
  *handle = 0;
  *size = 0;
  std::vector<std::uint8_t> out;
  if (short rc = encodeHeld(format, bits, quality, {}, out); rc != img::kOk) return rc;
  const platform::GlobalHandle block = platform::globalAllocCopy(out);
  if (block == 0) return img::kErrorNoMemory;
  *handle = block;
  *size = static_cast<std::int32_t>(out.size());
  return img::kOk;
}

short ImageEngine::LoadMemory(std::int32_t handle, short bits, std::int32_t page, std::int32_t /*pageCount*/,
                        std::int32_t size) {
  const std::uint8_t* data = platform::globalLock(handle);
  if (data == nullptr || size <= 0) return img::kErrorBadArgument;
  // The caller's size is capped by the block's real size: 5000 claimed for a block of 4096 bytes
  // reads 4096.
  const std::size_t length = std::min(static_cast<std::size_t>(size), platform::globalSize(handle));
  // The bytes are copied because a JPEG may be decoded long after this call, when the block is
  // unlocked and perhaps freed.
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(data, data + length);
  platform::globalUnlock(handle);
  return loadBytes(std::move(bytes), bits, page);
}

short ImageEngine::RotateDegrees(short degrees) {
  // Whole degrees become hundredths, 90 giving 9000; the fill is white.
  return Rotate(static_cast<std::int32_t>(degrees) * 100, 1, 0xFFFFFF);
}


// ---------------------------------------------------------------- saves of the hosted controls

namespace {

constexpr short kPaletteFormat = img::format::kGif;
// The Orientation tag is in the first directory, which our writer puts at
// the head of the file.
constexpr std::size_t kRepairWindow = 1024;

// The three fax compressions are the formats whose Orientation tag the saves below reset after
// writing.
bool isFaxTiff(short format) {
  return format == img::format::kTiffG3OneD || format == img::format::kTiffG3TwoD || format == img::format::kTiffG4;
}

}  // namespace

short ImageEngine::reduceForPaletteFormat(short bits) {
  // 0 and -1 keep the held depth where the palette format holds it (1 to 8
  // bits); a deeper image comes down to the format's 8.
  const short resolved = ResolveSaveBits(kPaletteFormat, bits);
  // Depths 1 to 8 are kept; anything else becomes 8, so -1 on a 24-bit image gives 8 and a request
  // for 4 stays 4. The reduction replaces the held image itself, so the engine goes on holding the
  // reduced one after the save.
  return ReduceColors(resolved >= 1 && resolved <= 8 ? resolved : 8, 1, 0, 0);
}

short ImageEngine::SaveToFile(const std::string& path, short format, short bits, short quality, short multiPage) {
  if (format == kPaletteFormat) {
    if (short rc = reduceForPaletteFormat(bits); rc != 0) return rc;
  }
  const short rc = SaveFile(path, format, bits, quality, multiPage);
  // Only a fax TIFF that was written successfully goes on to the repair.
  if (rc != 0 || !isFaxTiff(format)) return rc;
  const QString name = QString::fromStdString(path);
  QFileInfo status(name);
  if (!status.exists()) return 1;
  // The repair never fails the save: any file error keeps what was written.
  QFile file(name);
  if (!file.open(QIODevice::ReadWrite)) return 0;
  // At most the first 1024 bytes are read, or the whole file when it is shorter.
  const qint64 length = std::min<qint64>(status.size(), static_cast<qint64>(kRepairWindow));
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::max<qint64>(length, 0)));
  if (file.read(reinterpret_cast<char*>(head.data()), length) != length) return 0;
  // Reading moved the position to the end of the head, so it goes back to 0 first. The same number
  // of bytes is written over the old ones, and the file keeps its length.
  if (ResetTiffOrientation(head.data(), head.size()) == 0 && file.seek(0))
    file.write(reinterpret_cast<const char*>(head.data()), length);
  return 0;
}

short ImageEngine::SaveToMemory(std::int32_t* handle, short format, short bits, short quality, std::int32_t* size) {
  if (format == kPaletteFormat) {
    if (short rc = reduceForPaletteFormat(bits); rc != 0) return rc;
  }
  const short rc = SaveMemory(handle, format, bits, quality, size);
  if (rc != 0 || !isFaxTiff(format)) return rc;
  // The tag is changed inside the block just allocated, so the handle and size already given to
  // the caller stay right. If the block cannot be locked, the save still counts as done.
  if (std::uint8_t* block = platform::globalLock(*handle); block != nullptr) {
    ResetTiffOrientation(block, platform::globalSize(*handle));
    platform::globalUnlock(*handle);
  }
  return rc;
}
