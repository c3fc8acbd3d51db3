#include "document/html_page_drawing.h"

#include "document/image_engine.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// Text at the size a browser gives it on a page 800 pixels wide.
constexpr int kBrowserTextPixels = 16;

// One drawing, shared by the caller and the thread that makes it, so that
// a caller that stops waiting can leave it to the thread.
struct PageWork {
  PageSource source;
  PageLimits limits;
  std::int64_t start = 0;
  std::function<void()> beforeParse;
  std::atomic<bool> abandoned{false};

  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  QImage image;  // null when abandoned
  int loaded = 0;
  int refused = 0;
};

// The rich-text engine is no widget: the document, its fonts and a painter
// on a QImage may all live on a thread of their own. An abandoned drawing
// stops after its parse; its pictures are refused once the time is spent.
void drawPage(PageWork& work) {
  HtmlPageDocument document(work.source, work.limits, work.start);
  QFont font = document.defaultFont();
  font.setPixelSize(kBrowserTextPixels);
  document.setDefaultFont(font);
  if (work.beforeParse) work.beforeParse();
  document.setPage(work.source.html);
  QImage image;
  if (!work.abandoned) document.setTextWidth(HtmlPageDrawing::kSide);
  if (!work.abandoned) {
    image = QImage(HtmlPageDrawing::kSide, HtmlPageDrawing::kSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setClipRect(QRect(0, 0, HtmlPageDrawing::kSide, HtmlPageDrawing::kSide));
    document.drawContents(&painter, QRectF(0, 0, HtmlPageDrawing::kSide, HtmlPageDrawing::kSide));
  }
  const std::lock_guard lock(work.mutex);
  work.image = std::move(image);
  work.loaded = document.loaded();
  work.refused = document.refused();
  work.done = true;
  work.finished.notify_all();
}

using Deadline = std::chrono::steady_clock::time_point;

// Waits for the work until the deadline; true when it is done.
bool waitFor(PageWork& work, Deadline deadline) {
  std::unique_lock lock(work.mutex);
  return work.finished.wait_until(lock, deadline, [&work] { return work.done; });
}

// The one thread that draws pages. A drawing left behind holds it until its
// parse ends (the markup caps keep that short), so abandoned drawings never
// pile up; the thread is joined before the application's fonts go. It is a
// QThread: the rich-text layout goes on by a timer of its thread, which
// Qt gives only to threads it started (elsewhere it warns, and a long
// page's layout stops after its first pass).
class PageThread {
 public:
  static PageThread& instance() {
    // Never destroyed: a thread still running at exit is no reason to abort.
    static PageThread* const thread = new PageThread;
    return *thread;
  }

  // Starts work once the last drawing has ended, waiting for it until the
  // deadline; false when it is still going on.
  bool start(const std::shared_ptr<PageWork>& work, Deadline deadline) {
    const std::lock_guard lock(mutex_);
    if (last_ && !waitFor(*last_, deadline)) return false;
    join();
    last_ = work;
    thread_.reset(QThread::create([work] { drawPage(*work); }));
    thread_->start();
    registerJoinAtExit();
    return true;
  }

 private:
  // The drawing's end is awaited through its own lock before the thread's:
  // QThread::wait orders what the drawing did only through Qt's futexes,
  // which the thread checks of the test builds cannot see.
  void join() {
    if (last_) {
      std::unique_lock lock(last_->mutex);
      last_->finished.wait(lock, [this] { return last_->done; });
    }
    if (thread_) thread_->wait();
    thread_.reset();
  }
  static void joinAtExit() {
    PageThread& self = instance();
    const std::lock_guard lock(self.mutex_);
    self.join();
  }
  void registerJoinAtExit() {
    if (!joinRegistered_ && QCoreApplication::instance()) {
      qAddPostRoutine(&PageThread::joinAtExit);
      joinRegistered_ = true;
    }
  }

  std::mutex mutex_;
  std::unique_ptr<QThread> thread_;
  std::shared_ptr<PageWork> last_;
  bool joinRegistered_ = false;
};

}  // namespace

bool HtmlPageDrawing::Draw(ImageEngine& engine, const std::string& htmlPath) {
  loaded_ = refused_ = 0;
  auto work = std::make_shared<PageWork>();
  work->start = platform::monotonicMs();
  work->limits = limits_;
  work->beforeParse = beforeParse_;
  if (!readPageSource(htmlPath, limits_, work->source)) return false;
  // A thumbnail shows the top of the page: the rest is not laid out.
  if (static_cast<std::size_t>(work->source.html.size()) > limits_.drawnTextChars)
    work->source.html.truncate(static_cast<qsizetype>(limits_.drawnTextChars));
  // The parse, the layout and the drawing all fall within the time limit:
  // a page whose parse outlasts it is left to its thread and not drawn.
  // The clock is read here once more and not while the thread runs, which
  // reads it for the pictures.
  const std::int64_t remainingMs = limits_.timeMs - (platform::monotonicMs() - work->start);
  if (remainingMs <= 0) return false;
  const Deadline deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(remainingMs);
  if (!PageThread::instance().start(work, deadline)) return false;
  if (!waitFor(*work, deadline)) {
    work->abandoned = true;
    return false;
  }
  if (work->image.isNull()) return false;
  engine.SetImageHandle(0);
  if (engine.CreateBlank(kSide, kSide, 24) != 0) return false;
  QPainter* painter = engine.BeginDraw();
  if (!painter) return false;
  painter->drawImage(0, 0, work->image);
  engine.EndDraw();
  loaded_ = work->loaded;
  refused_ = work->refused;
  return true;
}
