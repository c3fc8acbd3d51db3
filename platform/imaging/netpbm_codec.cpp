#include "platform/imaging/netpbm_codec.h"

#include "platform/byte_order.h"

#include <leptonica/allheaders.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace platform::imaging {
namespace {

// Only the system's own program folders: a program of the same name found
// earlier on a user's PATH is not run in its place.
const QStringList kProgramFolders = {QStringLiteral("/usr/bin"), QStringLiteral("/bin"),
                                     QStringLiteral("/usr/local/bin")};
// A page of a few megapixels takes these programs well under a second; a run
// that takes this long has hung.
constexpr int kRunLimitMs = 60000;
constexpr std::size_t kMacPaintHeader = 512;
constexpr std::size_t kMacBinaryHeader = 128;

NetpbmRunner& installedRunner() {
  static NetpbmRunner runner;
  return runner;
}

// A MacPaint file as such, or after a MacBinary header that names its type.
std::size_t macPaintStart(std::span<const std::uint8_t> b) {
  if (b.size() > kMacBinaryHeader + kMacPaintHeader && b[0] == 0 && b[74] == 0 && b[82] == 0 &&
      std::equal(b.begin() + 65, b.begin() + 69, "PNTG"))
    return kMacBinaryHeader;
  return 0;
}

// The PackBits rows of the page decode to exactly 720 rows of 72 bytes; the
// offset after them, or 0 when they do not.
std::size_t macPaintRowsEnd(std::span<const std::uint8_t> b, std::size_t at) {
  constexpr std::size_t kRowBytes = kMacPaintWidth / 8;
  for (int row = 0; row < kMacPaintHeight; ++row) {
    std::size_t filled = 0;
    while (filled < kRowBytes) {
      if (at >= b.size()) return 0;
      const auto n = static_cast<std::int8_t>(b[at++]);
      if (n >= 0) {
        filled += static_cast<std::size_t>(n) + 1;
        at += static_cast<std::size_t>(n) + 1;
      } else if (n != -128) {
        filled += static_cast<std::size_t>(1 - n);
        ++at;
      }
      if (at > b.size()) return 0;
    }
    // pbmtomacp and the original program pack each row on its own.
    if (filled != kRowBytes) return 0;
  }
  return at;
}

// The page as a plain bitmap (1 = black), scaled down whole when it does not
// fit the format's page.
PixPtr bilevelFor(Pix* pix, int formatCode) {
  PixPtr out(pixGetDepth(pix) == 1 && pixGetColormap(pix) == nullptr ? pixClone(pix) : pixConvertTo1(pix, 128));
  if (!out || formatCode != format::kMacPaint) return out;
  const int w = pixGetWidth(out.get()), h = pixGetHeight(out.get());
  if (w <= kMacPaintWidth && h <= kMacPaintHeight) return out;
  const float scale = std::min(static_cast<float>(kMacPaintWidth) / w, static_cast<float>(kMacPaintHeight) / h);
  PixPtr grey(pixConvertTo8(out.get(), 0));
  if (!grey) return nullptr;
  PixPtr smaller(pixScale(grey.get(), scale, scale));
  if (!smaller) return nullptr;
  return PixPtr(pixConvertTo1(smaller.get(), 128));
}

}  // namespace

bool isNetpbmFormat(int code) { return code == format::kMacPaint || code == format::kGemImage; }

short examineMacPaint(std::span<const std::uint8_t> b, FileInfo& info) {
  const std::size_t start = macPaintStart(b);
  if (b.size() < start + kMacPaintHeader + 2 * kMacPaintHeight) return kErrorFormat;
  const std::uint32_t version = platform::loadBe32(b.data() + start);
  if (version > 3) return kErrorFormat;
  // The page ends the file (or the MacBinary data fork), but for the padding
  // of its last block.
  std::size_t end = b.size();
  if (start == kMacBinaryHeader) {
    const std::uint64_t dataFork = platform::loadBe32(b.data() + 83);
    if (kMacBinaryHeader + dataFork > b.size()) return kErrorFormat;
    end = static_cast<std::size_t>(kMacBinaryHeader + dataFork);
  }
  const std::size_t rowsEnd = macPaintRowsEnd(b.first(end), start + kMacPaintHeader);
  if (rowsEnd == 0 || end - rowsEnd >= kMacPaintHeader) return kErrorFormat;
  info.format = format::kMacPaint;
  info.width = kMacPaintWidth;
  info.height = kMacPaintHeight;
  info.bitsPerPixel = 1;
  info.xResolution = info.yResolution = 72;
  info.pageCount = 1;
  info.compression = "PackBits";
  return kOk;
}

short examineGem(std::span<const std::uint8_t> b, FileInfo& info) {
  if (b.size() < 16) return kErrorFormat;
  const std::uint32_t version = platform::loadBe16(b.data()), headerWords = platform::loadBe16(b.data() + 2);
  const std::uint32_t planes = platform::loadBe16(b.data() + 4), patternBytes = platform::loadBe16(b.data() + 6);
  const std::uint32_t micronsX = platform::loadBe16(b.data() + 8), micronsY = platform::loadBe16(b.data() + 10);
  const std::uint32_t w = platform::loadBe16(b.data() + 12), h = platform::loadBe16(b.data() + 14);
  if (version != 1 || headerWords < 8 || headerWords > 64 || b.size() <= headerWords * 2u) return kErrorFormat;
  if (planes < 1 || planes > 8 || patternBytes < 1 || patternBytes > 8 || w == 0 || h == 0) return kErrorFormat;
  info.format = format::kGemImage;
  info.width = static_cast<int>(w);
  info.height = static_cast<int>(h);
  info.bitsPerPixel = planes == 1 ? 1 : 24;
  // The header states the size of a pixel in micrometres.
  if (micronsX > 0 && micronsY > 0) {
    int x = 0, y = 0;
    if (takeStatedDpi(25400.0 / micronsX, 25400.0 / micronsY, x, y)) {
      info.xResolution = x;
      info.yResolution = y;
    }
  }
  info.pageCount = 1;
  info.compression = "RLE";
  return kOk;
}

short runNetpbm(const std::string& program, std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output) {
  if (installedRunner()) return installedRunner()(program, input, output);
  const QString path = QStandardPaths::findExecutable(QString::fromStdString(program), kProgramFolders);
  if (path.isEmpty()) return kErrorNoHelper;
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(path, QStringList{});
  if (!process.waitForStarted(kRunLimitMs)) return kErrorNoHelper;
  process.write(reinterpret_cast<const char*>(input.data()), static_cast<qint64>(input.size()));
  process.closeWriteChannel();
  if (!process.waitForFinished(kRunLimitMs)) {
    process.kill();
    process.waitForFinished();
    return kErrorCorrupt;
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return kErrorCorrupt;
  const QByteArray bytes = process.readAllStandardOutput();
  if (bytes.isEmpty()) return kErrorCorrupt;
  output.assign(bytes.begin(), bytes.end());
  return kOk;
}

NetpbmRunner setNetpbmRunnerForTests(NetpbmRunner runner) {
  NetpbmRunner previous = std::move(installedRunner());
  installedRunner() = std::move(runner);
  return previous;
}

PixPtr decodeWithNetpbm(std::span<const std::uint8_t> bytes, int formatCode) {
  FileInfo info;
  const short examined = formatCode == format::kMacPaint ? examineMacPaint(bytes, info) : examineGem(bytes, info);
  if (examined != kOk || static_cast<std::uint64_t>(info.width) * info.height > kMaxPixels) return nullptr;
  std::vector<std::uint8_t> pnm;
  if (runNetpbm(formatCode == format::kMacPaint ? "macptopbm" : "gemtopnm", bytes, pnm) != kOk) return nullptr;
  PixPtr pix(pixReadMemPnm(pnm.data(), pnm.size()));
  if (!pix || pixGetWidth(pix.get()) != info.width || pixGetHeight(pix.get()) != info.height) return nullptr;
  // Held as examining reported it: a bitmap, or colour.
  if (info.bitsPerPixel == 1 && pixGetDepth(pix.get()) != 1) return nullptr;
  if (info.bitsPerPixel != 1 && pixGetDepth(pix.get()) != 32) {
    pix.reset(pixConvertTo32(pix.get()));
    if (!pix) return nullptr;
  }
  if (pixGetDepth(pix.get()) == 32) pixSetSpp(pix.get(), 3);
  pixSetResolution(pix.get(), info.xResolution, info.yResolution);
  return pix;
}

short encodeWithNetpbm(Pix* pix, int formatCode, std::vector<std::uint8_t>& out) {
  if (!isNetpbmFormat(formatCode)) return kErrorWriteFormat;
  if (pix == nullptr) return kErrorNoImage;
  PixPtr bits = bilevelFor(pix, formatCode);
  if (!bits) return kErrorNoMemory;
  l_uint8* data = nullptr;
  size_t size = 0;
  if (pixWriteMemPnm(&data, &size, bits.get()) != 0 || data == nullptr) {
    lept_free(data);
    return kErrorNoMemory;
  }
  const std::vector<std::uint8_t> pbm(data, data + size);
  lept_free(data);
  const short rc = runNetpbm(formatCode == format::kMacPaint ? "pbmtomacp" : "pbmtogem", pbm, out);
  return rc == kErrorCorrupt ? kErrorFileWrite : rc;
}

}  // namespace platform::imaging
