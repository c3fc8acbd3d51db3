/*
 * Reads pages from a scanner on a worker thread and passes each one, as a packed bitmap, to a
 * handler on the user-interface thread. CNewScanner::Scan starts the worker and runs a local event
 * loop; the source's acquire builds each page with PackDibPage and gives it to the sink, which
 * copies it into a global-memory block and waits in PageHandOver until the handler has returned.
 * The two threads share the cancel flag, the page slot and, for SANE, the open handle, the last
 * two under a mutex. Cancelling sets the flag first and then interrupts a read that may be
 * waiting.
 */
#include "platform/scanner.h"

#include "platform/byte_order.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QMetaObject>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <thread>

#include <csignal>
#include <signal.h>

namespace platform {

namespace {

Q_LOGGING_CATEGORY(lcScanner, "brindel.scanner")


bool lowerContains(std::string text, const char* word) {
  // Only the text is lowered, so word must be given in lower case. The unsigned char parameter
  // keeps bytes above 127 from reaching tolower as negative values.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.find(word) != std::string::npos;
}

// A feeder keeps delivering pages; a flatbed gives one per scan.
bool isFeeder(const std::string& source) {
  // An empty name, as from a device without a source option, counts as a flatbed and so gives one
  // page.
  return lowerContains(source, "feeder") || lowerContains(source, "adf") || lowerContains(source, "duplex");
}

// ---- SANE --------------------------------------------------------------

// Backends may set process-wide signal dispositions for their reader
// threads or processes; the program's own handlers (the session end on
// SIGTERM) are put back when the session is over. SANE's test backend
// even sets SIGTERM back to the default from its reader thread while a page
// is read: the session-end signals get their handlers back after each step
// that may start such a reader, so that a session ending mid-scan still
// ends the program as usual.
class SaneSession {
 public:
  // The handlers are saved before sane_init, since a backend may replace them from that call on.
  SaneSession() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], nullptr, &saved_[i]);
    SANE_Int version = 0;
    ok_ = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
  }
  // sane_exit comes first: a backend that touches signals while it shuts down would otherwise undo
  // the restoring.
  ~SaneSession() {
    if (ok_) sane_exit();
    for (std::size_t i = 0; i < std::size(kSignals); ++i) ::sigaction(kSignals[i], &saved_[i], nullptr);
  }
  SaneSession(const SaneSession&) = delete;
  SaneSession& operator=(const SaneSession&) = delete;
  bool ok() const { return ok_; }
  // Only the two session-end signals are put back in mid-scan; the others stay as the backend set
  // them until the destructor runs.
  void keepSessionEndHandlers() const {
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
      if (kSignals[i] == SIGTERM || kSignals[i] == SIGHUP) ::sigaction(kSignals[i], &saved_[i], nullptr);
  }

 private:
  // saved_ runs parallel to this list: saved_[i] belongs to kSignals[i].
  static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE, SIGCHLD};
  struct sigaction saved_[std::size(kSignals)] {};
  bool ok_ = false;
};

// Option 0 holds the number of options, itself included, so the search starts at 1. An option that
// is inactive or cannot be set is reported as absent (-1); a result of 0 or more therefore has a
// descriptor, which the callers use without a null check.
int findOption(SANE_Handle h, const char* name) {
  SANE_Int count = 0;
  if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return -1;
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
    if (d && d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap) &&
        SANE_OPTION_IS_SETTABLE(d->cap))
      return i;
  }
  return -1;
}

void setStringOption(SANE_Handle h, const char* name, const std::string& wanted) {
  if (wanted.empty()) return;
  const int i = findOption(h, name);
  if (i < 0) return;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
  if (d->type != SANE_TYPE_STRING) return;
  std::string value = wanted;
  // The device's own spelling of the same word.
  if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
    // A wanted "gray" becomes "Gray" if the device lists it so. Without a match the wanted text
    // goes out unchanged and the device decides.
    for (const SANE_String_Const* s = d->constraint.string_list; s && *s; ++s)
      if (strcasecmp(*s, wanted.c_str()) == 0) value = *s;
  }
  // The backend may read or write back up to d->size bytes, so the buffer is at least that long,
  // and the zero filling ends the string. With size 16 and "Gray" it has 16 + 4 + 1 = 21 bytes.
  std::vector<char> buffer(static_cast<std::size_t>(std::max<SANE_Int>(d->size, 1)) + value.size() + 1, 0);
  std::memcpy(buffer.data(), value.c_str(), value.size());
  if (sane_control_option(h, i, SANE_ACTION_SET_VALUE, buffer.data(), nullptr) != SANE_STATUS_GOOD)
    qCWarning(lcScanner) << "the device refused" << name << "=" << value.c_str();
}

void setNumberOption(SANE_Handle h, const char* name, double wanted) {
  if (wanted <= 0) return;
  const int i = findOption(h, name);
  if (i < 0) return;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
  SANE_Word value = 0;
  if (d->type == SANE_TYPE_INT) {
    value = static_cast<SANE_Word>(std::lround(wanted));
  } else if (d->type == SANE_TYPE_FIXED) {
    // Fixed-point words carry 16 fraction bits: 210 mm becomes 210 * 65536 = 13762560.
    value = SANE_FIX(wanted);
  } else {
    return;
  }
  if (d->size != static_cast<SANE_Int>(sizeof(SANE_Word))) return;  // arrays are not ours to set
  if (sane_control_option(h, i, SANE_ACTION_SET_VALUE, &value, nullptr) != SANE_STATUS_GOOD)
    qCWarning(lcScanner) << "the device refused" << name << "=" << wanted;
}

// Unlike findOption this does not ask for a settable option, so a source that the device merely
// reports is found too. A failure gives an empty string.
std::string stringOption(SANE_Handle h, const char* name) {
  SANE_Int count = 0;
  if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return {};
  for (SANE_Int i = 1; i < count; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
    if (!d || !d->name || std::strcmp(d->name, name) != 0 || d->type != SANE_TYPE_STRING) continue;
    std::vector<char> buffer(static_cast<std::size_t>(std::max<SANE_Int>(d->size, 1)) + 1, 0);
    if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) != SANE_STATUS_GOOD) return {};
    return buffer.data();
  }
  return {};
}

// Reads back the value in force, which may differ from the one asked for if the device rounded or
// refused it. 0 means unknown and ends up as 0 in the bitmap header.
int resolutionOf(SANE_Handle h) {
  const int i = findOption(h, SANE_NAME_SCAN_RESOLUTION);
  if (i < 0) return 0;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(h, i);
  SANE_Word value = 0;
  if (d->size != static_cast<SANE_Int>(sizeof(SANE_Word)) ||
      sane_control_option(h, i, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD)
    return 0;
  return d->type == SANE_TYPE_FIXED ? static_cast<int>(std::lround(SANE_UNFIX(value))) : value;
}

// One frame's bytes as a packed bitmap; empty when the format is not one we
// take (three-pass colour, odd depths).
std::vector<std::uint8_t> toDib(const SANE_Parameters& p, const std::vector<std::uint8_t>& data, int dpi) {
  if (p.bytes_per_line <= 0 || p.pixels_per_line <= 0) return {};
  const std::size_t srcRow = static_cast<std::size_t>(p.bytes_per_line);
  // The height comes from the bytes received, because SANE may announce -1 lines when the length
  // is not known beforehand. An incomplete last row is dropped: 1000 bytes at 300 per line make 3
  // rows.
  const int lines = static_cast<int>(data.size() / srcRow);
  if (lines <= 0) return {};
  const int width = p.pixels_per_line;
  if (p.format == SANE_FRAME_GRAY && (p.depth == 1 || p.depth == 8))
    return PackDibPage(width, lines, p.depth, dpi, data.data(), srcRow);
  if (p.format == SANE_FRAME_GRAY && p.depth == 16) {
    std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * static_cast<std::size_t>(lines));
    for (int y = 0; y < lines; ++y)
      for (int x = 0; x < width; ++x)  // the high byte, in the machine's order as SANE gives it
        grey[static_cast<std::size_t>(y) * width + x] =
            static_cast<std::uint8_t>(reinterpret_cast<const std::uint16_t*>(data.data() + y * srcRow)[x] >> 8);
    return PackDibPage(width, lines, 8, dpi, grey.data(), static_cast<std::size_t>(width));
  }
  if (p.format == SANE_FRAME_RGB && (p.depth == 8 || p.depth == 16)) {
    // Bytes per sample. At 16 bits, green (c = 1) of pixel 2 starts at byte (2 * 3 + 1) * 2 = 14
    // of the row.
    const int step = p.depth / 8;
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * 3 * static_cast<std::size_t>(lines));
    for (int y = 0; y < lines; ++y) {
      const std::uint8_t* row = data.data() + y * srcRow;
      std::uint8_t* out = bgr.data() + static_cast<std::size_t>(y) * width * 3;
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c) {
          const std::uint8_t* sample = row + (x * 3 + c) * step;
          std::uint8_t v = sample[0];
          if (step == 2) v = static_cast<std::uint8_t>(*reinterpret_cast<const std::uint16_t*>(sample) >> 8);
          // SANE gives red, green, blue and the bitmap wants blue first, so c = 0 goes to offset 2
          // and c = 2 to offset 0.
          out[x * 3 + (2 - c)] = v;
        }
      }
    }
    return PackDibPage(width, lines, 24, dpi, bgr.data(), static_cast<std::size_t>(width) * 3);
  }
  // acquire takes the empty result as a device error.
  return {};
}

class SaneSource : public ScannerSource {
 public:
  std::vector<ScannerDeviceInfo> devices() override {
    SaneSession session;
    std::vector<ScannerDeviceInfo> result;
    if (!session.ok()) return result;
    const SANE_Device** list = nullptr;
    // SANE_TRUE limits the search to devices attached to this machine. The list belongs to SANE,
    // so its strings are copied while the session is still open.
    if (sane_get_devices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list) return result;
    for (; *list; ++list)
      result.push_back({(*list)->name ? (*list)->name : "", (*list)->vendor ? (*list)->vendor : "",
                        (*list)->model ? (*list)->model : "", (*list)->type ? (*list)->type : ""});
    return result;
  }

  // The session is declared first and so ends last: each way out after a successful open passes
  // sane_cancel and sane_close below before sane_exit runs. Ways out before that have no handle to
  // close.
  ScanStatus acquire(const ScanSettings& settings, const PageSink& sink, const std::atomic<bool>& cancelled) override {
    SaneSession session;
    if (!session.ok()) return ScanStatus::NoDevice;
    std::string name = settings.device;
    if (name.empty()) {
      const SANE_Device** list = nullptr;
      if (sane_get_devices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list || !list[0]) return ScanStatus::NoDevice;
      name = list[0]->name;
    }
    SANE_Handle h = nullptr;
    const SANE_Status opened = sane_open(name.c_str(), &h);
    if (opened != SANE_STATUS_GOOD) {
      qCWarning(lcScanner) << "cannot open" << name.c_str() << sane_strstatus(opened);
      // SANE answers INVAL for a name it does not know, which means that the chosen device is
      // gone.
      return opened == SANE_STATUS_INVAL ? ScanStatus::NoDevice : ScanStatus::OpenFailed;
    }
    // The source and the mode go first, since setting them can change which other options are
    // active, and findOption passes over inactive ones. The depth, for instance, may exist only in
    // some modes.
    setStringOption(h, SANE_NAME_SCAN_SOURCE, settings.source);
    setStringOption(h, SANE_NAME_SCAN_MODE, settings.mode);
    setNumberOption(h, SANE_NAME_BIT_DEPTH, settings.depth);
    setNumberOption(h, SANE_NAME_SCAN_RESOLUTION, settings.resolution);
    setNumberOption(h, SANE_NAME_SCAN_BR_X, settings.widthMm);
    setNumberOption(h, SANE_NAME_SCAN_BR_Y, settings.heightMm);
    // Asks the device rather than the settings, so that an empty or refused source is judged by
    // what is really in force.
    const bool feeder = isFeeder(stringOption(h, SANE_NAME_SCAN_SOURCE));
    const int dpi = resolutionOf(h);
    {
      // From here on interrupt can reach the device. A cancel that came earlier found no handle,
      // but its flag is seen at the top of the loop.
      std::lock_guard lock(mutex_);
      handle_ = h;
    }
    ScanStatus status = ScanStatus::Done;
    for (int page = 0;; ++page) {
      if (cancelled) {
        status = ScanStatus::Cancelled;
        break;
      }
      const SANE_Status started = sane_start(h);
      session.keepSessionEndHandlers();
      // On page 0 an empty feeder is not a normal end: it falls through to the device error below.
      if (started == SANE_STATUS_NO_DOCS && page > 0) break;  // the feeder ran empty
      if (started == SANE_STATUS_CANCELLED) {
        status = ScanStatus::Cancelled;
        break;
      }
      if (started != SANE_STATUS_GOOD) {
        qCWarning(lcScanner) << "sane_start:" << sane_strstatus(started);
        status = ScanStatus::DeviceError;
        break;
      }
      SANE_Parameters p{};
      // A frame that is not the last one belongs to a three-pass colour scan, which toDib cannot
      // put together.
      if (sane_get_parameters(h, &p) != SANE_STATUS_GOOD || !p.last_frame) {
        status = ScanStatus::DeviceError;
        break;
      }
      std::vector<std::uint8_t> data;
      // Just saves regrowing; with an unknown line count the vector grows as the data comes.
      if (p.lines > 0 && p.bytes_per_line > 0)
        data.reserve(static_cast<std::size_t>(p.lines) * static_cast<std::size_t>(p.bytes_per_line));
      std::vector<SANE_Byte> buffer(256 * 1024);
      SANE_Status read = SANE_STATUS_GOOD;
      // A full page ends with SANE_STATUS_EOF. The flag is tested between blocks of at most 256
      // KiB, so a cancel need not wait for the whole page.
      while (!cancelled) {
        SANE_Int got = 0;
        read = sane_read(h, buffer.data(), static_cast<SANE_Int>(buffer.size()), &got);
        session.keepSessionEndHandlers();
        if (read != SANE_STATUS_GOOD) break;
        data.insert(data.end(), buffer.begin(), buffer.begin() + got);
      }
      // Comes before the EOF test, so a page cut short is dropped rather than handed on with rows
      // lacking.
      if (cancelled || read == SANE_STATUS_CANCELLED) {
        status = ScanStatus::Cancelled;
        break;
      }
      if (read != SANE_STATUS_EOF) {
        qCWarning(lcScanner) << "sane_read:" << sane_strstatus(read);
        status = ScanStatus::DeviceError;
        break;
      }
      std::vector<std::uint8_t> dib = toDib(p, data, dpi);
      if (dib.empty()) {
        status = ScanStatus::DeviceError;
        break;
      }
      // Returns only when the handler is through with the page, which holds back the next
      // sane_start.
      if (!sink(std::move(dib))) {
        status = ScanStatus::Cancelled;
        break;
      }
      // A flatbed has no way to run empty: without this the same sheet would be scanned over and
      // over.
      if (!feeder) break;
    }
    // Needed after a normal end as well, as SANE takes the scan for finished only after
    // sane_cancel.
    sane_cancel(h);
    {
      // Clearing the handle under the lock before sane_close waits for an interrupt in progress
      // and keeps a later one from using a closed handle.
      std::lock_guard lock(mutex_);
      handle_ = nullptr;
    }
    sane_close(h);
    return status;
  }

  void interrupt() override {
    // sane_cancel may be called from another thread while a read waits.
    std::lock_guard lock(mutex_);
    if (handle_) sane_cancel(handle_);
  }

 private:
  std::mutex mutex_;
  SANE_Handle handle_ = nullptr;
};

}  // namespace

std::unique_ptr<ScannerSource> makeSaneSource() { return std::make_unique<SaneSource>(); }

// The buffer starts zeroed, so fields not written here, such as the compression, and the row
// padding are 0. A page 10 pixels wide and 3 high at 1 bit takes 40 + 8 + 3 * 4 = 60 bytes.
std::vector<std::uint8_t> PackDibPage(int width, int height, int bitCount, int dpi, const std::uint8_t* topDownRows,
                                      std::size_t rowBytes) {
  const int palette = bitCount == 1 ? 2 : bitCount == 8 ? 256 : 0;
  // Rounds the row up to whole 32-bit units: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 =
  // 8 units, 32 bytes.
  const std::size_t outRow = ((static_cast<std::size_t>(width) * bitCount + 31) / 32) * 4;
  const std::size_t header = 40 + 4 * static_cast<std::size_t>(palette);
  std::vector<std::uint8_t> dib(header + outRow * static_cast<std::size_t>(height), 0);
  std::uint8_t* h = dib.data();
  platform::storeLe32(h, 40);
  platform::storeLe32(h + 4, static_cast<std::uint32_t>(width));
  platform::storeLe32(h + 8, static_cast<std::uint32_t>(height));
  platform::storeLe16(h + 12, 1);
  platform::storeLe16(h + 14, static_cast<std::uint16_t>(bitCount));
  platform::storeLe32(h + 20, static_cast<std::uint32_t>(outRow * static_cast<std::size_t>(height)));
  // The header counts pixels per metre, and an inch is 0.0254 m: 300 dpi gives 11811.
  const auto ppm = static_cast<std::uint32_t>(std::lround(dpi / 0.0254));
  platform::storeLe32(h + 24, ppm);
  platform::storeLe32(h + 28, ppm);
  platform::storeLe32(h + 32, static_cast<std::uint32_t>(palette));
  std::uint8_t* pal = h + 40;
  for (int i = 0; i < palette; ++i) {
    // Two entries give 0 and 255, 256 entries give each index its own grey. The fourth byte of an
    // entry stays 0.
    const auto v = static_cast<std::uint8_t>(palette == 2 ? i * 255 : i);
    pal[i * 4] = pal[i * 4 + 1] = pal[i * 4 + 2] = v;
  }
  // The source rows may be padded differently from the bitmap's, so the shorter length is copied
  // and neither buffer is overrun.
  const std::size_t copy = std::min(rowBytes, outRow);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src = topDownRows + static_cast<std::size_t>(y) * rowBytes;
    // Turns the page over: with height 3, source row 0 goes to row 2 of the bitmap and row 2 to
    // row 0.
    std::uint8_t* dst = h + header + static_cast<std::size_t>(height - 1 - y) * outRow;
    std::memcpy(dst, src, copy);
    // Scanners mark black with a set bit; palette entry 0 is black here.
    if (bitCount == 1)
      for (std::size_t i = 0; i < copy; ++i) dst[i] = static_cast<std::uint8_t>(~dst[i]);
  }
  return dib;
}

// ---- the fake ------------------------------------------------------------

ScanStatus FakeScannerSource::acquire(const ScanSettings& settings, const PageSink& sink,
                                      const std::atomic<bool>& cancelled) {
  {
    std::lock_guard lock(mutex_);
    // Stored before the device check, so lastSettings shows the settings of a refused scan too.
    last_ = settings;
  }
  if (options_.devices.empty()) return ScanStatus::NoDevice;
  const std::size_t rowBytes = (static_cast<std::size_t>(options_.width) * options_.bitCount + 7) / 8;
  std::vector<std::uint8_t> rows(rowBytes * static_cast<std::size_t>(options_.height));
  // With 2 pages the pattern repeats every 3 rows: page 0 fills rows 0, 3, 6 and so on, page 1
  // rows 1, 4, 7.
  for (int page = 0; page < options_.pages; ++page) {
    if (cancelled) return ScanStatus::Cancelled;
    if (page == options_.failAfter) return ScanStatus::DeviceError;
    // Each page differs: a band whose place follows the page number.
    for (std::size_t i = 0; i < rows.size(); ++i)
      rows[i] = static_cast<std::uint8_t>((i / rowBytes) % static_cast<std::size_t>(options_.pages + 1) ==
                                                  static_cast<std::size_t>(page)
                                              ? 0xFF
                                              : 0x00);
    if (!sink(PackDibPage(options_.width, options_.height, options_.bitCount, options_.dpi, rows.data(), rowBytes)))
      return ScanStatus::Cancelled;
  }
  // The loop never reaches page == pages, so a failure set right after the last page is reported
  // here: with 2 pages, failAfter 2 delivers both and then fails, while 3 ends as Done.
  return options_.failAfter >= 0 && options_.failAfter <= options_.pages ? ScanStatus::DeviceError
                                                                        : ScanStatus::Done;
}

ScanSettings FakeScannerSource::lastSettings() const {
  // acquire may be writing last_ on the worker thread meanwhile.
  std::lock_guard lock(mutex_);
  return last_;
}

// ---- the driver ----------------------------------------------------------

CNewScanner::CNewScanner(std::unique_ptr<ScannerSource> source, QObject* parent)
    : QObject(parent), source_(std::move(source)) {}

CNewScanner::~CNewScanner() = default;

int CNewScanner::Startup() { return source_ ? 0 : -1; }

int CNewScanner::SetScanFolder(const std::string& path) {
  scanFolder_ = path;
  return 0;
}

std::vector<ScannerDeviceInfo> CNewScanner::Devices() { return source_ ? source_->devices() : std::vector<ScannerDeviceInfo>{}; }

// Without a chooser, or with an empty answer, the device in the settings stays.
int CNewScanner::SelectSource(const std::function<std::string(const std::vector<ScannerDeviceInfo>&)>& chooser) {
  const std::string chosen = chooser ? chooser(Devices()) : std::string();
  if (!chosen.empty()) settings_.device = chosen;
  return 0;
}

// The flag is set before the interrupt, so that the worker, once its read returns, already finds
// it. Outside a scan this does nothing, and Scan clears the flag when it starts.
void CNewScanner::Cancel() {
  if (!scanning_) return;
  cancelled_ = true;
  if (source_) source_->interrupt();
}

namespace {

// The page the worker hands to the user-interface thread, and the wait for
// its handler: the next page is read only once the handler is through.
class PageHandOver {
 public:
  // Worker: hands the block over, wakes the user-interface thread and waits
  // until the block has been served.
  void handOver(GlobalHandle block, const std::function<void()>& wake) {
    {
      // The page is in place before wake is called, so the call that wake posts finds it. The
      // notification serves the other case, where the user-interface thread waits in
      // serveUntilFinished.
      std::lock_guard lock(mutex_);
      page_ = block;
      changed_.notify_all();
    }
    wake();
    std::unique_lock lock(mutex_);
    // The condition also holds at once if the page was served before this wait began.
    changed_.wait(lock, [&] { return !page_; });
  }
  // Worker: the acquisition is over.
  void finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
  }
  bool finished() {
    std::lock_guard lock(mutex_);
    return finished_;
  }
  // User-interface thread: runs serve on the page waiting, if one is.
  void serveWaiting(const std::function<void(GlobalHandle)>& serve) {
    // An empty slot is normal: a posted call may arrive after its page was served.
    std::optional<GlobalHandle> page;
    {
      std::lock_guard lock(mutex_);
      page = page_;
    }
    if (!page) return;
    // Runs without the lock, as the handler may take long. page_ stays set meanwhile and keeps the
    // worker waiting; only the reset below lets it go on.
    serve(*page);
    std::lock_guard lock(mutex_);
    page_.reset();
    changed_.notify_all();
  }
  // User-interface thread: serves each page still coming, without taking any
  // other event, until the worker is through.
  void serveUntilFinished(const std::function<void(GlobalHandle)>& serve) {
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return page_ || finished_; });
        // A page still waiting goes before the end, so no block is left unserved.
        if (!page_ && finished_) return;
      }
      serveWaiting(serve);
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<GlobalHandle> page_;
  bool finished_ = false;
};

}  // namespace

bool CNewScanner::Scan() {
  // The event loop below lets the user ask for another scan during this one; that request is
  // refused here.
  if (!source_ || scanning_) return false;
  scanning_ = true;
  cancelled_ = false;
  PageHandOver handOver;
  // The handler takes over the block and frees it; without a handler it is freed here so that it
  // does not leak.
  const auto serve = [this](GlobalHandle block) {
    if (pageHandler_) {
      pageHandler_(1, block);
    } else {
      globalFree(block);
    }
  };
  ScanStatus status = ScanStatus::Done;
  // The worker gets its own copy, so SetSettings from a slot during the scan does not touch what
  // it reads.
  const ScanSettings settings = settings_;
  {
    // The worker's wake-ups go to home; what is still posted once the scan
    // is over is dropped with it.
    QObject home;
    QEventLoop loop;
    std::thread worker([&] {
      const PageSink sink = [&](std::vector<std::uint8_t>&& dib) {
        if (cancelled_) return false;
        const GlobalHandle block = globalAllocCopy(dib);
        // Gives back the page's vector before the wait, so that the page is not held twice while
        // the handler works.
        dib.clear();
        dib.shrink_to_fit();
        if (block == 0) return false;
        // The handler runs on the user-interface thread.
        handOver.handOver(block, [&] {
          // home lives on the thread that called Scan, so the queued call runs there and not on
          // the worker.
          QMetaObject::invokeMethod(&home, [&] { handOver.serveWaiting(serve); }, Qt::QueuedConnection);
        });
        // Read again after the wait, because the handler itself may have called Cancel.
        return !cancelled_.load();
      };
      status = source_->acquire(settings, sink, cancelled_);
      // Must come before the quit: Scan tells a normal end from a loop ended from outside by
      // finished(). The quit is posted, so it also works if the worker is done before exec starts.
      handOver.finish();
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    if (!handOver.finished()) {
      // The loop was ended from outside (the session ends): the scan is
      // cancelled. A page on its way waits for its handler, so pages are
      // still served here until the worker is through, but nothing else.
      Cancel();
      handOver.serveUntilFinished(serve);
    }
    // After the join, status can be read without a lock, and handOver, home and loop, which the
    // worker refers to, may be destroyed.
    worker.join();
  }
  // A cancel that came after the last page still ends the scan as cancelled.
  if (status == ScanStatus::Done && cancelled_) status = ScanStatus::Cancelled;
  lastStatus_ = status;
  scanning_ = false;
  qCInfo(lcScanner) << "scan over, status" << static_cast<int>(status);
  return status == ScanStatus::Done || status == ScanStatus::Cancelled;
}

}  // namespace platform
