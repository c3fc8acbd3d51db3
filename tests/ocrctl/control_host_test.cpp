// The OCR control as the application drives it: registered, created by its
// ProgID through the component registry, driven by dispatch ids.
#include "ocrctl/control_identity.h"
#include "ocrctl/ocr_control.h"
#include "ocrctl/ocr_dispatch.h"
#include "ocrctl/ocr_dispatch_ids.h"
#include "platform/component_registry.h"
#include "ocrctl/pattern_store.h"
#include "platform/global_memory.h"
#include "tests/ocrctl/pattern_fixtures.h"
#include "tests/support/edit_distance.h"
#include "tests/support/page_renderer.h"
#include "tests/support/paragraph_columns.h"
#include "tests/support/test_env.h"
#include "tests/support/vertical_table_page.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <functional>
#include <thread>
#include <vector>

using platform::DispatchKind;
using platform::Variant;

namespace {

enum Id : int {
  DrawWidth = 1, DrawHeight = 2, DispScale = 4, Form = 5, LetterDirection = 7, CharAttr = 10, ActiveId = 11,
  RcgNum = 12, RcgLeft = 13, RcgTop = 14, Version = 26, UsrPatName = 29,
  InitOcr = 60, LoadImageFile = 61, SetImageHandle = 62, Rotate = 64, DoLayout = 65, DoRecognize = 67,
  GetOcrResult = 68, DeleteRcgRect = 70, GetResultRect = 77, RegistPat = 78, DeletePat = 80, SavePatFile = 81, LoadPatImageSection = 82,
  UnloadPatImageSection = 83, GetPatInfo = 85, GetImageHandle = 90, PatNum = 30,
};

using testsupport::editDistance;

class RecordingSink : public platform::EventSink {
 public:
  void fire(int dispid, std::span<const Variant>) override { fired.push_back(dispid); }
  std::vector<int> fired;
};

class ControlHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    void* library = dlopen(ZEQOCR30_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(library, nullptr) << dlerror();
    auto registerServer = reinterpret_cast<int (*)()>(dlsym(library, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), 0);
    dlclose(library);
  }

  platform::ComponentPtr create() {
    platform::ComponentPtr control;
    std::string error;
    EXPECT_EQ(platform::createComponent(ocrctl::kControlProgId, &control, &error), 0) << error;
    return control;
  }

  static Variant call(platform::DispatchObject& c, int id, std::vector<Variant> args = {}) {
    Variant result;
    EXPECT_EQ(c.invoke(id, DispatchKind::Method, args, &result), platform::kDispOk) << id;
    return result;
  }
  static std::int32_t number(const Variant& v) {
    std::int32_t n = -99999;
    EXPECT_TRUE(v.toLong(&n));
    return n;
  }
  static std::int32_t get(platform::DispatchObject& c, int id) {
    Variant result;
    EXPECT_EQ(c.invoke(id, DispatchKind::PropertyGet, {}, &result), platform::kDispOk) << id;
    return number(result);
  }
  static void put(platform::DispatchObject& c, int id, std::int16_t value) {
    const Variant arg(value);
    EXPECT_EQ(c.invoke(id, DispatchKind::PropertyPut, {&arg, 1}, nullptr), platform::kDispOk) << id;
  }
  std::vector<std::uint8_t> imageBytes(platform::DispatchObject& c) {
    const auto handle = static_cast<platform::GlobalHandle>(number(call(c, GetImageHandle)));
    if (handle == 0) return {};
    const std::uint8_t* p = platform::globalLock(handle);
    std::vector<std::uint8_t> bytes(p, p + platform::globalSize(handle));
    platform::globalFree(handle);
    return bytes;
  }

  // A rendered page of horizontal Japanese written as `format` (Leptonica's IFF_*),
  // skewed and turned as a scanner may give it.
  std::string writePage(int format, const char* name, double skew = 0, int quarterTurns = 0) {
    testpages::PageBuilder builder(1200, 800, 300);
    builder.addText({100, 100}, QStringLiteral("日本語の文書を読み取ります。"), 12, 14, 4);
    page_ = builder.render(skew, quarterTurns);
    return writeRendered(format, name);
  }
  // A page of four lines of `line` (14 characters) from `topLeft`, as writePage's.
  std::string writeLinesPage(const char* name, const QString& line, QPoint topLeft) {
    testpages::PageBuilder builder(1200, 800, 300);
    builder.addText(topLeft, line, 12, 14, 4);
    page_ = builder.render();
    return writeRendered(IFF_PNG, name);
  }
  // A page of prose, Japanese or English, as a scanner gives it.
  std::string writeProsePage(const char* name, bool english, double skew, int quarterTurns) {
    testpages::PageBuilder builder(2000, 1400, 300);
    if (english)
      builder.addText({100, 100},
                      QStringLiteral("The quick brown fox jumps over the lazy dog while the committee reviews its budget. "),
                      10, 60, 12, false, 1.4, QStringLiteral("DejaVu Serif"));
    else
      builder.addText({100, 100}, QStringLiteral("会議の議事録は三日以内に提出してください。添付資料の番号と日付を確認のうえ保存します。"),
                      10.5, 30, 10);
    page_ = builder.render(skew, quarterTurns);
    return writeRendered(IFF_PNG, name);
  }
  static std::vector<std::uint8_t> handleBytes(platform::GlobalHandle handle) {
    if (handle == 0) return {};
    const std::uint8_t* p = platform::globalLock(handle);
    std::vector<std::uint8_t> bytes(p, p + platform::globalSize(handle));
    platform::globalUnlock(handle);
    platform::globalFree(handle);
    return bytes;
  }
  std::string writeRendered(int format, const char* name) {
    PIX* pix = pixCreate(page_.width, page_.height, 1);
    for (int y = 0; y < page_.height; ++y)
      for (int x = 0; x < page_.width; ++x)
        if (page_.pixel(x, y)) pixSetPixel(pix, x, y, 1);
    pixSetResolution(pix, 300, 300);
    const std::string path = dir_.file(name);
    EXPECT_EQ(pixWrite(path.c_str(), pix, format), 0);
    pixDestroy(&pix);
    return path;
  }

  std::string writeRendered(const testpages::RenderedPage& page, const char* name) {
    PIX* pix = pixCreate(page.width, page.height, 1);
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        if (page.pixel(x, y)) pixSetPixel(pix, x, y, 1);
    pixSetResolution(pix, page.dpi, page.dpi);
    const std::string path = dir_.file(name);
    EXPECT_EQ(pixWrite(path.c_str(), pix, IFF_PNG), 0);
    pixDestroy(&pix);
    return path;
  }

  testsupport::TempDir dir_;
  testpages::RenderedPage page_;
};

QString flattened(const QString& text) {
  QString flat = text.normalized(QString::NormalizationForm_KC);
  flat.remove(QRegularExpression(QStringLiteral("\\s")));
  return flat;
}

// The end of the first piece of `text`, starting at or after `from`, that
// `pattern` matches with at most `limit` edits; -1 when there is none.
int firstMatchFrom(const QString& text, const QString& pattern, int from, int limit) {
  const int n = static_cast<int>(text.size());
  const int m = static_cast<int>(pattern.size());
  std::vector<int> previous(static_cast<std::size_t>(m) + 1), current(previous.size());
  for (int j = 0; j <= m; ++j) previous[static_cast<std::size_t>(j)] = j;
  for (int i = from; i < n; ++i) {
    current[0] = 0;  // a match may start anywhere
    for (int j = 1; j <= m; ++j)
      current[static_cast<std::size_t>(j)] =
          std::min({previous[static_cast<std::size_t>(j)] + 1, current[static_cast<std::size_t>(j) - 1] + 1,
                    previous[static_cast<std::size_t>(j) - 1] + (text[i] == pattern[j - 1] ? 0 : 1)});
    if (current[static_cast<std::size_t>(m)] <= limit) return i + 1;
    std::swap(previous, current);
  }
  return -1;
}

}  // namespace

TEST_F(ControlHost, RegistryNamesTheLibraryByClassIdAndProgId) {
  platform::ComponentEntry entry;
  ASSERT_TRUE(platform::findComponent(ocrctl::kControlProgId, &entry));
  EXPECT_EQ(entry.clsid, ocrctl::kControlClassId);
  EXPECT_EQ(entry.typeName, "ZEQOcr Control 3.0");
  platform::ComponentPtr byClassId;
  EXPECT_EQ(platform::createComponent(ocrctl::kControlClassId, &byClassId), 0);
  platform::ComponentPtr unknown;
  EXPECT_EQ(platform::createComponent("ZEQOCR.Nothing.1", &unknown), platform::kComponentNotRegistered);
  EXPECT_EQ(unknown, nullptr);
}

TEST_F(ControlHost, ReadsEachImageFormatThroughLayoutAndRecognition) {
  auto control = create();
  ASSERT_NE(control, nullptr);
  RecordingSink sink;
  control->setEventSink(&sink);
  QWidget host;
  control->window()->setParent(&host);
  EXPECT_EQ(number(call(*control, DoRecognize)), -1002);  // no image yet
  EXPECT_EQ(number(call(*control, InitOcr, {Variant(dir_.path())})), 0);
  EXPECT_EQ(call(*control, GetOcrResult).text()->size(), 0u);

  const struct {
    int format;
    const char* name;
  } formats[] = {{IFF_TIFF_G4, "page.tif"}, {IFF_BMP, "page.bmp"}, {IFF_PNG, "page.png"}};
  std::vector<std::uint8_t> first;
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    const std::string path = writePage(f.format, f.name);
    ASSERT_EQ(number(call(*control, LoadImageFile, {Variant(path)})), 0);
    EXPECT_EQ(get(*control, DrawWidth), 1216);  // rounded up to 32
    EXPECT_EQ(get(*control, DrawHeight), 800);
    const auto bytes = imageBytes(*control);
    if (first.empty()) first = bytes;
    EXPECT_EQ(bytes, first) << "every format gives the same working image";
    ASSERT_EQ(number(call(*control, DoLayout)), 0);
    EXPECT_GT(get(*control, RcgNum), 0);
    ASSERT_EQ(number(call(*control, DoRecognize)), 0);
    EXPECT_EQ(get(*control, RcgNum), 0) << "areas go after recognition";
  }

  // Positions of the text's characters lie inside the page, in reading order.
  const std::string text = *call(*control, GetOcrResult).text();
  const QString read = QString::fromStdString(text);
  // A clean page of printed Japanese: at most 1.5 % of its characters wrong.
  QString truth;
  for (int line = 0; line < 4; ++line) truth += QStringLiteral("日本語の文書を読み取ります。");
  QString flat = read.normalized(QString::NormalizationForm_KC);
  flat.remove(QRegularExpression(QStringLiteral("\\s")));
  const int errors = editDistance(truth.normalized(QString::NormalizationForm_KC), flat);
  EXPECT_LE(errors * 1000, truth.size() * 15) << errors << " errors in " << truth.size() << ": " << text;
  int lastTop = -1;
  for (int position = 1; position <= read.size(); ++position) {
    std::int16_t l = 0, t = 0, r = 0, b = 0;
    const Variant args[] = {Variant(static_cast<std::int16_t>(position)), Variant(&l), Variant(&t), Variant(&r),
                            Variant(&b)};
    Variant result;
    ASSERT_EQ(control->invoke(GetResultRect, DispatchKind::Method, args, &result), 0);
    if (number(result) != 0) continue;
    EXPECT_TRUE(l >= 0 && t >= 0 && r < 1216 && b < 800 && l <= r && t <= b) << position;
    EXPECT_GE(t + 5, lastTop) << "reading order";
    lastTop = t;
  }
}

TEST_F(ControlHost, RecognitionReportsEachLineAndStopsWhenTheControlIsAskedTo) {
  ocrctl::OcrControl control;
  ASSERT_EQ(control.InitOcr(dir_.path()), 0);
  ASSERT_EQ(control.LoadImageFile(writePage(IFF_PNG, "lines.png")), 0);
  std::vector<std::array<int, 4>> frames;
  std::vector<std::uint32_t> colours;
  std::vector<int> dialog;
  bool stopAtFirstLine = false;
  control.setStopDialog([&](int visible) { dialog.push_back(visible); });
  control.setRecognitionProgress([&](int l, int t, int r, int b, std::uint32_t colour) {
    frames.push_back({l, t, r, b});
    colours.push_back(colour);
    if (stopAtFirstLine) control.requestStop();
  });

  // A whole run: one frame per line, in the window's scale, in the control's frame colour.
  ASSERT_EQ(control.DoRecognize(), 0);
  EXPECT_FALSE(control.GetOcrResult().empty());
  EXPECT_GE(frames.size(), 4u) << "four lines of text";
  const int scale = control.dispScale();
  for (const auto& f : frames) {
    EXPECT_TRUE(f[0] >= 0 && f[1] >= 0 && f[0] < f[2] && f[1] < f[3] && f[2] <= 1216 / scale + 1 && f[3] <= 800 / scale + 1);
  }
  for (std::uint32_t c : colours) EXPECT_EQ(c, static_cast<std::uint32_t>(control.rcgEngColor));
  EXPECT_EQ(dialog, (std::vector<int>{1, -1}));

  // A stop asked while the first line is reported ends the run there, and
  // the control takes input again.
  frames.clear();
  dialog.clear();
  stopAtFirstLine = true;
  EXPECT_EQ(control.DoRecognize(), ocrctl::code::kStopped);
  EXPECT_EQ(frames.size(), 1u);
  EXPECT_EQ(dialog, (std::vector<int>{1, -1}));
  EXPECT_EQ(control.state(), ocrctl::State::Layout);

  // After a stop the next run reads the page again (it used to read nothing
  // and answer 0); with no stop dialog the library neither reports lines
  // nor asks to stop.
  frames.clear();
  dialog.clear();
  stopAtFirstLine = false;
  control.showCancel = -1;
  ASSERT_EQ(control.DoRecognize(), 0);
  EXPECT_TRUE(frames.empty());
  EXPECT_TRUE(dialog.empty());
  EXPECT_FALSE(control.GetOcrResult().empty());
}

// Between the lines the host's window is live (the line pump), so a second
// command can arrive in the middle of a run: it is refused, and the run
// reads on as if nothing had come. That holds for the area edits and the
// parameter puts too: the library walks the area ring and reads the
// parameter blocks while it runs, so an area freed or added under it would
// crash the run, and a parameter changed halfway would read half the page
// one way and half the other; and for the user patterns the engine matches
// and the control's dialogs that change them.
TEST_F(ControlHost, ACommandArrivingMidRunIsRefusedAndTheRunReadsOn) {
  ocrctl::OcrDispatch dispatch;
  ocrctl::OcrControl& control = dispatch.control();
  bool dialogRan = false;
  dispatch.setDialogRunner([&](QDialog& dialog) {
    dialogRan = true;
    dialog.reject();
    return static_cast<int>(QDialog::Rejected);
  });
  const auto dialogAnswer = [&](int id) {
    Variant result;
    EXPECT_EQ(dispatch.invoke(id, DispatchKind::Method, {}, &result), platform::kDispOk);
    return static_cast<short>(number(result));
  };
  ASSERT_EQ(control.InitOcr(dir_.path()), 0);
  const std::string page = writePage(IFF_PNG, "lines.png");
  ASSERT_EQ(control.LoadImageFile(page), 0);
  control.setStopDialog([](int) {});
  ASSERT_EQ(control.DoRecognize(), 0);
  const std::string alone = control.GetOcrResult();
  ASSERT_FALSE(alone.empty());

  std::vector<short> answers;
  struct Seen {
    short areas = 0;
    std::array<short, 4> first{};
    short language = 0, form = 0, direction = 0, charAttr = 0, lineEnds = 0, blanks = 0, specNum = 0;
    bool operator==(const Seen&) const = default;
  };
  const auto look = [&] {
    Seen seen{control.rcgNum(),       {},
              control.language(),     control.form(),         control.letterDirection(), control.charAttr(),
              control.insertCrMode(), control.blancOutMode(), control.specNum()};
    control.GetRcgRect(1, &seen.first[0], &seen.first[1], &seen.first[2], &seen.first[3]);
    return seen;
  };
  Seen before, after;
  control.setLinePump([&] {
    if (!answers.empty()) return;
    before = look();
    answers = {control.DoRecognize(),     control.DoLayout(),          control.Rotate(90),
               control.SkewAuto(),        control.LoadImageFile(page), control.SetRcgRect(10, 10, 300, 300),
               control.ModifyRcgRect(1, 10, 10, 300, 300), control.DeleteRcgRect(1), control.DeleteAllRcgRect(),
               control.RegistPat('A', 100, 100, 140, 140), control.UpdatePat(1, 0), control.DeletePat(1),
               dialogAnswer(ocrctl::dispid::kUserPatMant), dialogAnswer(ocrctl::dispid::kShowParamSet)};
    control.setUsrPatName(dir_.file("other.upt"));
    control.setLanguage(1);
    control.setForm(1);
    control.setLetterDirection(3);
    control.setCharAttr(1);
    control.setInsertCrMode(1);
    control.setBlancOutMode(1);
    control.setSpecNum(5);
    after = look();
  });
  ASSERT_EQ(control.DoRecognize(), 0);
  EXPECT_EQ(answers, std::vector<short>(14, ocrctl::code::kNotReady));
  EXPECT_FALSE(dialogRan);
  EXPECT_EQ(control.patNum(), 0);
  EXPECT_NE(control.usrPatName(), dir_.file("other.upt"));
  EXPECT_GT(before.areas, 0) << "the run reads the laid-out fields";
  EXPECT_TRUE(after == before) << "no area and no parameter changed under the run";
  EXPECT_EQ(control.GetOcrResult(), alone);
  control.setLinePump({});

  // After the run the same calls are served again.
  EXPECT_EQ(control.SetRcgRect(10, 10, 300, 300), 1);
  control.setLanguage(1);
  EXPECT_EQ(control.language(), 1);
}

TEST_F(ControlHost, TheStopWindowShowsWhileJapaneseIsReadAndItsButtonStops) {
  ocrctl::OcrDispatch dispatch;
  QWidget* window = dispatch.window();
  window->resize(400, 300);
  window->show();
  ocrctl::OcrControl& control = dispatch.control();
  ASSERT_EQ(control.InitOcr(dir_.path()), 0);
  ASSERT_EQ(control.LoadImageFile(writePage(IFF_PNG, "stop.png")), 0);
  // Left alone, the run marks each line it read on the control's window in
  // its progress colour, over the paper; once the run is over the page is
  // shown alone again, without a mark.
  auto* view = static_cast<ocrctl::OcrControlWindow*>(window);
  control.rcgEngColor = 0x00FF00;  // green: no pixel of a black and white page
  const auto greenPixels = [&] {
    const QImage shot = view->viewport()->grab().toImage();
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x) count += shot.pixel(x, y) == qRgb(0, 255, 0) ? 1 : 0;
    return count;
  };
  std::size_t marksSeen = 0;
  int greenSeen = 0;
  QTimer during;  // fires in the library's message pumps between the lines
  QObject::connect(&during, &QTimer::timeout, [&] {
    if (view->lineFrames().size() <= marksSeen) return;
    marksSeen = view->lineFrames().size();
    greenSeen = std::max(greenSeen, greenPixels());
  });
  during.start(0);
  ASSERT_EQ(control.DoRecognize(), 0);
  during.stop();
  EXPECT_GE(marksSeen, 3u);
  EXPECT_GT(greenSeen, 0) << "the lines read are marked in the run's colour";
  QCoreApplication::processEvents();
  EXPECT_EQ(greenPixels(), 0) << "the marks of the run outlive it";
  ASSERT_EQ(control.DoLayout(), 0);
  auto stopWindow = [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QStringLiteral("stopMojiBox")) return w;
    return static_cast<QWidget*>(nullptr);
  };
  bool seen = false;
  control.setRecognitionProgress([&](int, int, int, int, std::uint32_t) {
    QWidget* box = stopWindow();
    if (seen || box == nullptr) return;
    seen = true;
    EXPECT_TRUE(box->isVisible());
    auto* label = box->findChildren<QLabel*>().value(1);
    EXPECT_TRUE(label != nullptr && label->text() == QStringLiteral("日本語認識中..."));
    box->findChild<QPushButton*>(QStringLiteral("IDOK"))->click();
  });
  EXPECT_EQ(control.DoRecognize(), ocrctl::code::kStopped);
  EXPECT_TRUE(seen);
  EXPECT_EQ(stopWindow(), nullptr);  // closed with the run
}

// A host may read pages on a thread of its own: the control's recognition
// core gives the same text there, and the window made on the GUI thread is
// not drawn on from the reading's thread.
TEST_F(ControlHost, ARunOffTheWindowsThreadGivesTheSameTextAndLeavesTheWindowAlone) {
  auto control = create();
  ASSERT_NE(control, nullptr);
  QWidget host;
  control->window()->setParent(&host);
  host.resize(400, 300);
  host.show();
  auto* view = static_cast<ocrctl::OcrControlWindow*>(control->window());
  ASSERT_EQ(number(call(*control, InitOcr, {Variant(dir_.path())})), 0);
  const std::string path = writePage(IFF_PNG, "thread.png");
  const auto read = [&] {
    EXPECT_EQ(number(call(*control, LoadImageFile, {Variant(path)})), 0);
    EXPECT_EQ(number(call(*control, DoRecognize)), 0);
    return *call(*control, GetOcrResult).text();
  };
  // Paints of the window: a run on its own thread draws the page afresh.
  class PaintCounter : public QObject {
   public:
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++paints;
      return false;
    }
    int paints = 0;
  } counter;
  view->viewport()->installEventFilter(&counter);
  const std::string here = read();
  QCoreApplication::processEvents();
  EXPECT_GT(counter.paints, 0);
  counter.paints = 0;
  std::string there;
  std::thread worker([&] { there = read(); });
  worker.join();
  QCoreApplication::processEvents();
  EXPECT_FALSE(there.empty());
  EXPECT_EQ(there, here) << "the same text, byte for byte";
  EXPECT_EQ(counter.paints, 0) << "the reading's thread leaves the window alone";
}

TEST_F(ControlHost, UnreadableFilesGiveTheirCodes) {
  auto control = create();
  ASSERT_EQ(number(call(*control, InitOcr, {Variant(dir_.path())})), 0);
  EXPECT_EQ(number(call(*control, LoadImageFile, {Variant(dir_.file("missing.tif"))})), -1102);
  testsupport::writeFile(dir_.file("text.tif"), "not an image at all");
  EXPECT_EQ(number(call(*control, LoadImageFile, {Variant(dir_.file("text.tif"))})), -1111);
  // Two pages: the control reads one page at a time.
  PIX* pix = pixCreate(64, 64, 1);
  const std::string twoPages = dir_.file("two.tif");
  pixWriteTiff(twoPages.c_str(), pix, IFF_TIFF_G4, "w");
  pixWriteTiff(twoPages.c_str(), pix, IFF_TIFF_G4, "a");
  pixDestroy(&pix);
  EXPECT_EQ(number(call(*control, LoadImageFile, {Variant(twoPages)})), -1111);
  EXPECT_EQ(number(call(*control, SetImageHandle, {Variant(std::int32_t{0})})), -132);
  EXPECT_EQ(number(call(*control, DoLayout)), -1002);
}

TEST_F(ControlHost, PropertiesKeepTheirEdgeCases) {
  auto control = create();
  put(*control, CharAttr, 63);
  EXPECT_EQ(get(*control, CharAttr), 63);
  put(*control, CharAttr, 0);
  EXPECT_EQ(get(*control, CharAttr), 63);
  put(*control, CharAttr, 9);
  EXPECT_EQ(get(*control, CharAttr), 9);
  put(*control, LetterDirection, 7);
  EXPECT_EQ(get(*control, LetterDirection), 0);
  put(*control, LetterDirection, 3);
  EXPECT_EQ(get(*control, LetterDirection), 3);
  put(*control, Form, 2);
  EXPECT_EQ(get(*control, Form), 2);
  put(*control, Form, 3);
  EXPECT_EQ(get(*control, Form), 0);
  // No active area: the edges say so, the top with -1 of its own.
  EXPECT_EQ(get(*control, ActiveId), 0);
  EXPECT_EQ(get(*control, RcgLeft), -1201);
  EXPECT_EQ(get(*control, RcgTop), -1);
  // Read-only properties ignore a set.
  put(*control, Version, 1);
  EXPECT_EQ(get(*control, Version), 8208);
  put(*control, RcgNum, 5);
  EXPECT_EQ(get(*control, RcgNum), 0);

  Variant result;
  EXPECT_EQ(control->invoke(999, DispatchKind::Method, {}, &result), platform::kDispUnknownName);
  const Variant text("x");
  EXPECT_EQ(control->invoke(Rotate, DispatchKind::Method, {&text, 1}, &result), platform::kDispTypeMismatch);
  EXPECT_EQ(control->invoke(Rotate, DispatchKind::Method, {}, &result), platform::kDispBadParamCount);
}

TEST_F(ControlHost, ImageHandleIsStableAndQuarterTurnsUndoEachOther) {
  auto control = create();
  ASSERT_EQ(number(call(*control, InitOcr, {Variant(dir_.path())})), 0);
  ASSERT_EQ(number(call(*control, LoadImageFile, {Variant(writePage(IFF_PNG, "p.png"))})), 0);
  const auto before = imageBytes(*control);
  EXPECT_EQ(imageBytes(*control), before);
  ASSERT_EQ(number(call(*control, Rotate, {Variant(std::int16_t{90})})), 0);
  EXPECT_EQ(get(*control, DrawWidth), 800);
  EXPECT_EQ(get(*control, DrawHeight), 1216);
  EXPECT_NE(imageBytes(*control), before);
  ASSERT_EQ(number(call(*control, Rotate, {Variant(std::int16_t{270})})), 0);
  EXPECT_EQ(imageBytes(*control), before);
  EXPECT_EQ(number(call(*control, Rotate, {Variant(std::int16_t{45})})), -1);
  // The handle round-trips through SetImageHandle unchanged.
  const auto handle = static_cast<platform::GlobalHandle>(number(call(*control, GetImageHandle)));
  ASSERT_EQ(number(call(*control, SetImageHandle, {Variant(handle)})), 0);
  platform::globalFree(handle);
  EXPECT_EQ(imageBytes(*control), before);
}

TEST_F(ControlHost, TwoControlsSideBySideAndOneGoes) {
  auto first = create();
  auto second = create();
  const std::string page = writePage(IFF_PNG, "p.png");
  for (auto* c : {first.get(), second.get()}) {
    ASSERT_EQ(number(call(*c, InitOcr, {Variant(dir_.path())})), 0);
    ASSERT_EQ(number(call(*c, LoadImageFile, {Variant(page)})), 0);
  }
  ASSERT_EQ(number(call(*first, DoLayout)), 0);
  ASSERT_EQ(number(call(*second, DoLayout)), 0);
  first.reset();
  // The survivor's areas, library and learning files are its own.
  EXPECT_GT(get(*second, RcgNum), 0);
  EXPECT_TRUE(testsupport::fileExists(dir_.file("nimba10lrn.lin")));
  EXPECT_EQ(number(call(*second, DoRecognize)), 0);
  ASSERT_EQ(number(call(*second, DoLayout)), 0);
  EXPECT_GT(get(*second, RcgNum), 0);
  second.reset();
  EXPECT_FALSE(testsupport::fileExists(dir_.file("nimba10lrn.lin"))) << "the last control takes them away";
}

// Two controls in one process, each with a page of its own, lay out and read
// in turn: each reads its own page's fields, whichever laid out last, and an
// area deleted on one leaves the other's fields alone.
TEST_F(ControlHost, TwoControlsLayOutAndReadTheirOwnPagesInTurn) {
  const QString lineA = QStringLiteral("日本語の文書を読み取ります。");
  const QString lineB = QStringLiteral("添付資料の番号と日付を確認。");
  const std::string pageA = writeLinesPage("a.png", lineA, {100, 100});
  const std::string pageB = writeLinesPage("b.png", lineB, {300, 450});
  auto a = create();
  auto b = create();
  for (auto* c : {a.get(), b.get()}) ASSERT_EQ(number(call(*c, InitOcr, {Variant(dir_.path())})), 0);
  ASSERT_EQ(number(call(*a, LoadImageFile, {Variant(pageA)})), 0);
  ASSERT_EQ(number(call(*b, LoadImageFile, {Variant(pageB)})), 0);
  const auto expectReads = [&](platform::DispatchObject& c, const QString& line, const QString& other) {
    ASSERT_EQ(number(call(c, DoRecognize)), 0);
    const QString read = flattened(QString::fromStdString(*call(c, GetOcrResult).text()));
    const QString truth = flattened(line + line + line + line);
    // The page's own text, once, and nothing of the other page's.
    EXPECT_LE(editDistance(truth, read) * 100, truth.size() * 10) << read.toStdString();
    EXPECT_LT(read.size(), truth.size() + 8) << read.toStdString();
    EXPECT_EQ(firstMatchFrom(read, flattened(other).left(6), 0, 1), -1) << read.toStdString();
  };
  const auto layOutBoth = [&] {
    ASSERT_EQ(number(call(*a, DoLayout)), 0);
    ASSERT_EQ(number(call(*b, DoLayout)), 0);
    ASSERT_GT(get(*a, RcgNum), 0);
    ASSERT_GT(get(*b, RcgNum), 0);
  };
  {
    SCOPED_TRACE("A, then B, after both laid out");
    ASSERT_NO_FATAL_FAILURE(layOutBoth());
    expectReads(*a, lineA, lineB);
    expectReads(*b, lineB, lineA);
  }
  {
    SCOPED_TRACE("A after B deleted its first area");
    ASSERT_NO_FATAL_FAILURE(layOutBoth());
    const std::int32_t areasA = get(*a, RcgNum);
    ASSERT_EQ(number(call(*b, DeleteRcgRect, {Variant(std::int16_t{1})})), 0);
    EXPECT_EQ(get(*a, RcgNum), areasA);
    expectReads(*a, lineA, lineB);
  }
  {
    SCOPED_TRACE("B on A's page after A has gone");
    a.reset();
    ASSERT_EQ(number(call(*b, LoadImageFile, {Variant(pageA)})), 0);
    expectReads(*b, lineA, lineB);
  }
}

// While one control reads (its window runs between the lines), another
// control's page cannot come into the library under the reading: its calls
// are refused as not ready, and the reading control's text is whole.
TEST_F(ControlHost, AnotherControlWaitsWhileOneReads) {
  ocrctl::OcrControl reading, other;
  ASSERT_EQ(reading.InitOcr(dir_.path()), 0);
  ASSERT_EQ(other.InitOcr(dir_.path()), 0);
  const std::string page = writeLinesPage("a.png", QStringLiteral("日本語の文書を読み取ります。"), {100, 100});
  ASSERT_EQ(reading.LoadImageFile(page), 0);
  ASSERT_EQ(reading.DoRecognize(), 0);
  const std::string alone = reading.GetOcrResult();
  ASSERT_FALSE(alone.empty());
  ASSERT_EQ(reading.LoadImageFile(page), 0);
  std::vector<short> answers;
  reading.setLinePump([&] {
    if (!answers.empty()) return;
    answers = {other.LoadImageFile(page), other.DoLayout(), other.DoRecognize()};
  });
  ASSERT_EQ(reading.DoRecognize(), 0);
  reading.setLinePump({});
  EXPECT_EQ(answers, std::vector<short>(3, ocrctl::code::kNotReady));
  EXPECT_EQ(reading.GetOcrResult(), alone);
  // Once the reading is over, the other control is served.
  ASSERT_EQ(other.LoadImageFile(page), 0);
  ASSERT_EQ(other.DoRecognize(), 0);
  EXPECT_EQ(other.GetOcrResult(), alone);
}

TEST_F(ControlHost, PatternFileIsCreatedEmptyOnFirstStart) {
  auto control = create();
  ASSERT_EQ(number(call(*control, InitOcr, {Variant(dir_.path())})), 0);
  Variant name;
  ASSERT_EQ(control->invoke(UsrPatName, DispatchKind::PropertyGet, {}, &name), 0);
  EXPECT_EQ(*name.text(), dir_.file("ZeqOcr20.upt"));
  EXPECT_TRUE(testsupport::fileExists(dir_.file("ZeqOcr20.upt")));
  EXPECT_EQ(number(call(*control, LoadPatImageSection)), 0);
}

// Patterns registered while the pattern images are loaded: the loaded images
// show them, and every save of the loaded images keeps them, so the file's
// images and the engine's learning hold the same patterns.
TEST_F(ControlHost, PatternsRegisteredWhileTheImagesAreLoadedStayInThePatternFile) {
  auto control = create();
  ASSERT_EQ(number(call(*control, InitOcr, {Variant(dir_.path())})), 0);
  const platform::GlobalHandle page = ocrtest::pageWithInkBlock();
  ASSERT_EQ(number(call(*control, SetImageHandle, {Variant(static_cast<std::int32_t>(page))})), 0);
  platform::globalFree(page);
  const auto regist = [&] {
    return number(call(*control, RegistPat,
                       {Variant(std::int16_t{'A'}), Variant(std::int16_t{10}), Variant(std::int16_t{10}),
                        Variant(std::int16_t{29}), Variant(std::int16_t{39})}));
  };
  const auto numbersInFile = [&] {
    const auto image = ocrtest::patternStreamOf(dir_.file("ZeqOcr20.upt"), ocrctl::kStreamImage);
    std::vector<int> numbers;
    for (std::size_t at = 2; at + ocrctl::kPatternRecordBytes <= image.size(); at += ocrctl::kPatternRecordBytes)
      numbers.push_back(static_cast<std::int16_t>(image[at] | (image[at + 1] << 8)));
    EXPECT_EQ(image.size(), 2 + numbers.size() * ocrctl::kPatternRecordBytes);
    return numbers;
  };
  const auto numbersListed = [&] {
    std::vector<int> numbers;
    for (std::int16_t i = 1; i <= get(*control, PatNum); ++i) {
      std::int16_t character = 0, flag = 0, patternNumber = 0;
      const Variant args[] = {Variant(i), Variant(&character), Variant(&flag), Variant(&patternNumber)};
      Variant result;
      EXPECT_EQ(control->invoke(GetPatInfo, DispatchKind::Method, args, &result), 0);
      EXPECT_EQ(number(result), 0) << i;
      numbers.push_back(patternNumber);
    }
    return numbers;
  };
  ASSERT_EQ(regist(), 1);
  ASSERT_EQ(regist(), 2);
  ASSERT_EQ(number(call(*control, LoadPatImageSection)), 2);
  ASSERT_EQ(regist(), 3);
  ASSERT_EQ(regist(), 4);
  EXPECT_EQ(numbersListed(), (std::vector<int>{1, 2, 3, 4}));
  ASSERT_EQ(number(call(*control, SavePatFile)), 0);
  EXPECT_EQ(numbersInFile(), (std::vector<int>{1, 2, 3, 4}));
  ASSERT_EQ(number(call(*control, UnloadPatImageSection)), 0);
  ASSERT_EQ(number(call(*control, LoadPatImageSection)), 4);
  EXPECT_EQ(numbersListed(), (std::vector<int>{1, 2, 3, 4}));

  // A deletion not yet saved goes to the file with the next registration,
  // whose save ends the section's changes, and is not undone by the unload.
  ASSERT_EQ(number(call(*control, DeletePat, {Variant(std::int16_t{2})})), 0);
  ASSERT_EQ(regist(), 5);
  EXPECT_EQ(numbersInFile(), (std::vector<int>{1, 3, 4, 5}));
  ASSERT_EQ(number(call(*control, UnloadPatImageSection)), 0);
  control.reset();
  EXPECT_EQ(numbersInFile(), (std::vector<int>{1, 3, 4, 5}));
}

TEST_F(ControlHost, UprightPageIsNotTurned) {
  auto control = create();
  ASSERT_EQ(number(call(*control, InitOcr, {Variant(dir_.path())})), 0);
  ASSERT_EQ(number(call(*control, LoadImageFile, {Variant(writePage(IFF_PNG, "upright.png"))})), 0);
  ASSERT_EQ(number(call(*control, DoLayout)), 0);
  const auto upright = imageBytes(*control);
  const auto areas = get(*control, RcgNum);
  EXPECT_EQ(number(call(*control, Rotate, {Variant(std::int16_t{0})})), -1);
  EXPECT_EQ(imageBytes(*control), upright);
  EXPECT_EQ(get(*control, RcgNum), areas) << "nothing turned, so the areas stay";
}

// Every scan is skewed a little.  The control reads a skewed page as it
// stands (the user's image is never deskewed behind their back) as well as
// a level one, and reports areas and character positions on that image.
TEST_F(ControlHost, SkewedPagesReadAsWellAsLevelOnesOnTheUsersOwnImage) {
  ocrctl::OcrControl control;
  ASSERT_EQ(control.InitOcr(dir_.path()), 0);
  QString truth;
  for (int line = 0; line < 4; ++line) truth += QStringLiteral("日本語の文書を読み取ります。");
  truth = truth.normalized(QString::NormalizationForm_KC);
  for (const double skew : {0.5, -1.5, 3.0, -6.0}) {
    SCOPED_TRACE(skew);
    ASSERT_EQ(control.LoadImageFile(writePage(IFF_PNG, "skewed.png", skew)), 0);
    const std::vector<std::uint8_t> before = handleBytes(control.GetImageHandle());
    ASSERT_EQ(control.DoLayout(), 0);
    // The areas lie on the page as the user sees it: together they hold its ink.
    long ink = 0, covered = 0;
    for (int y = 0; y < page_.height; ++y)
      for (int x = 0; x < page_.width; ++x) {
        if (!page_.pixel(x, y)) continue;
        ++ink;
        for (short n = 1; n <= control.rcgNum(); ++n) {
          short l = 0, t = 0, r = 0, b = 0;
          ASSERT_EQ(control.GetRcgRect(n, &l, &t, &r, &b), 0);
          if (l <= x && x <= r && t <= y && y <= b) {
            ++covered;
            break;
          }
        }
      }
    EXPECT_GE(covered * 100, ink * 99) << covered << " of " << ink << " ink pixels inside the areas";
    ASSERT_EQ(control.DoRecognize(), 0);
    EXPECT_EQ(handleBytes(control.GetImageHandle()), before) << "the user's image stays as it was";
    const QString read = QString::fromStdString(control.GetOcrResult());
    QString flat = read.normalized(QString::NormalizationForm_KC);
    flat.remove(QRegularExpression(QStringLiteral("\\s")));
    const int errors = editDistance(truth, flat);
    EXPECT_LE(errors * 1000, truth.size() * 15) << errors << " errors: " << read.toStdString();
    // Each character's rectangle sits on its ink in the user's image.
    int onInk = 0, rects = 0;
    for (int position = 1; position <= read.size(); ++position) {
      short l = 0, t = 0, r = 0, b = 0;
      if (control.GetResultRect(static_cast<short>(position), &l, &t, &r, &b) != 0 || r - l < 8) continue;
      ++rects;
      bool hit = false;
      for (int y = std::max<int>(t, 0); y <= b && y < page_.height && !hit; ++y)
        for (int x = std::max<int>(l, 0); x <= r && x < page_.width && !hit; ++x) hit = page_.pixel(x, y);
      onInk += hit ? 1 : 0;
    }
    EXPECT_GE(rects, 40);
    EXPECT_EQ(onInk, rects);
  }
}

// Rotate(0) answers the turn that puts the page upright, or no turn when it
// cannot tell: a wrong quarter turn would put the user's page on its side.
TEST_F(ControlHost, TheWayUpIsFoundOrLeftAloneButNeverGuessed) {
  ocrctl::OcrControl control;
  ASSERT_EQ(control.InitOcr(dir_.path()), 0);
  const struct {
    const char* name;
    bool english;
    double skew;
    int quarterTurns;  // clockwise, as scanned
    int expected;      // the answer, or -1 for no turn
  } cases[] = {
      {"upright, skewed -3", false, -3.0, 0, -1},
      {"upright, skewed 0.5", false, 0.5, 0, -1},
      {"turned a quarter", false, 0, 1, 90},
      {"upside down, skewed 1.5", false, 1.5, 2, 180},
      {"turned three quarters", false, 0, 3, 270},
      {"English upright", true, 0, 0, -1},
      {"English upside down", true, 0, 2, 180},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(control.LoadImageFile(writeProsePage("wayup.png", c.english, c.skew, c.quarterTurns)), 0);
    EXPECT_EQ(control.Rotate(0), c.expected);
  }
}

// Pages at 300 dpi, turned by a half turn as a scanner may give them and
// upright: two columns of prose, forms of a few short labels beside amounts,
// dates and words, and a centred English title over its text. Rotate(0) finds the half turn, and leaves the
// upright page alone, at the control's default DrawDpi (400) and at the
// page's own.
TEST_F(ControlHost, AHalfTurnIsFoundAndAnUprightPageLeftAloneAtEitherResolution) {
  const int mm = 300 * 4 / 100;
  const QString prose = QStringLiteral("会議の議事録は三日以内に提出してください。添付資料の番号と日付を確認のうえ保存します。");
  const auto twoColumns = [&](testpages::PageBuilder& b, const QString& family, int) {
    b.addText({12 * mm, 15 * mm}, prose, 10.5, 18, 12, false, 1.6, family);
    b.addText({100 * mm, 15 * mm}, prose.mid(20) + prose, 10.5, 18, 12, false, 1.6, family);
  };
  const auto form = [&](testpages::PageBuilder& b, const QString& family, int variant) {
    static const QString labels[] = {QStringLiteral("氏名"), QStringLiteral("納品日"), QStringLiteral("数量"),
                                     QStringLiteral("所属"), QStringLiteral("単価"),   QStringLiteral("備考")};
    const int rows = 5 + variant, rowH = 12 * mm, left = 15 * mm, top = 28 * mm, split = 45 * mm;
    b.addText({15 * mm, 12 * mm}, QStringLiteral("物品購入申請書"), 12, 7, 1, false, 1.6, family);
    for (int r = 0; r <= rows; ++r) b.addRule(QRect(left, top + r * rowH, 150 * mm, 2), true);
    for (const int x : {left, left + split, left + 150 * mm}) b.addRule(QRect(x, top, 2, rows * rowH + 2), false);
    for (int r = 0; r < rows; ++r) {
      const QString& label = labels[(r + variant) % 6];
      const QString value = r % 3 == 0   ? QStringLiteral("%1年%2月%3日").arg(2020 + r).arg(1 + r).arg(3 + 2 * r)
                            : r % 3 == 1 ? QStringLiteral("営業部")
                                         : QString::number(250 + 173 * (r + 1) * (variant + 2));
      b.addText({left + 3 * mm, top + r * rowH + 4 * mm}, label, 10.5, label.size(), 1, false, 1.6, family);
      b.addText({left + split + 3 * mm, top + r * rowH + 4 * mm}, value, 10.5, value.size(), 1, false, 1.6, family);
    }
  };
  // A short form whose values are mostly amounts: read one by one, a
  // full-width digit passes for a kana (２ reads う upright and と upside
  // down, nearly as well), and the digits outnumber the labels' kanji.
  const auto amounts = [&](testpages::PageBuilder& b, const QString& family, int) {
    static const QString labels[] = {QStringLiteral("所属"),     QStringLiteral("郵便番号"), QStringLiteral("申請者"),
                                     QStringLiteral("備考"),     QStringLiteral("電話番号"), QStringLiteral("提出先"),
                                     QStringLiteral("件名")};
    static const QString values[] = {QStringLiteral("見積書"), QStringLiteral("1288"), QStringLiteral("1807"),
                                     QStringLiteral("2023年4月9日"), QStringLiteral("東京本社"),
                                     QStringLiteral("3364"), QStringLiteral("3883")};
    const int rows = 7, rowH = 13 * mm, left = 15 * mm, top = 28 * mm, split = 50 * mm;
    b.addText({15 * mm, 12 * mm}, QStringLiteral("納品書"), 14, 3, 1, false, 1.6, family);
    for (int r = 0; r <= rows; ++r) b.addRule(QRect(left, top + r * rowH, 150 * mm, 2), true);
    for (const int x : {left, left + split, left + 150 * mm}) b.addRule(QRect(x, top, 2, rows * rowH + 2), false);
    for (int r = 0; r < rows; ++r) {
      const int y = top + r * rowH + rowH / 2 - 2 * mm;
      b.addText({left + 3 * mm, y}, labels[r], 10.5, labels[r].size(), 1, false, 1.6, family);
      b.addText({left + split + 3 * mm, y}, values[r], 10.5, values[r].size(), 1, false, 1.6, family);
    }
  };
  // A centred English title over its text: its letters turned on their side
  // read to the Japanese engine as kana.
  // Turned by a half turn, most of its letters read to the Japanese engine
  // as kana as the page stands, and a quarter turn may win their vote.
  const auto english = [&](testpages::PageBuilder& b, const QString& family, int variant) {
    if (variant == 0) {
      b.addShapedLine({45 * mm, 16 * mm}, QStringLiteral("Storage Budgets and Retention"), 16, false, family);
      b.addShapedLine({52 * mm, 25 * mm}, QStringLiteral("in Small Office Archives"), 16, false, family);
    } else {
      const QString lines[] = {QStringLiteral("Adaptive Layout Analysis"),
                               QStringLiteral("for Mixed Japanese and English Documents")};
      for (int i = 0; i < 2; ++i) {
        const int width = static_cast<int>(lines[i].size() * 16 * 0.55 * 300 / 72);
        b.addShapedLine({90 * mm - width / 2, (16 + 9 * i) * mm}, lines[i], 16, false, family);
      }
    }
    b.addText({15 * mm, 35 * mm},
              variant == 0
                  ? QStringLiteral("Layout analysis finds the blocks, lines and characters of a scanned page before recognition. ")
                  : QStringLiteral("Records are kept for seven years and destroyed after review by the office manager in charge. "),
              10, 62, 5, false, 1.4, QStringLiteral("DejaVu Serif"));
  };
  const struct {
    const char* name;
    std::function<void(testpages::PageBuilder&, const QString&, int)> draw;
    QString family;
    int variant;
    int heightMm = 150;
  } pages[] = {
      {"two columns", twoColumns, QStringLiteral("Noto Sans CJK JP"), 0},
      {"form", form, QStringLiteral("Noto Sans CJK JP"), 0},
      {"form", form, QStringLiteral("Noto Serif CJK JP"), 1},
      {"form", form, QStringLiteral("Noto Sans CJK JP"), 2},
      {"form", form, QStringLiteral("Noto Serif CJK JP"), 3},
      {"form of amounts", amounts, QStringLiteral("Noto Sans CJK JP"), 0},
      {"form of amounts", amounts, QStringLiteral("Noto Serif CJK JP"), 0},
      {"English title and text", english, QStringLiteral("DejaVu Sans"), 0},
      {"English title and text", english, QStringLiteral("DejaVu Sans"), 1, 120},
  };
  ocrctl::OcrControl control;
  ASSERT_EQ(control.InitOcr(dir_.path()), 0);
  for (const auto& p : pages) {
    testpages::PageBuilder builder(180 * mm, p.heightMm * mm, 300);
    p.draw(builder, p.family, p.variant);
    // The same page upright is left as it is.
    for (const int quarterTurns : {2, 0}) {
      page_ = builder.render(0, quarterTurns);
      const std::string file = writeRendered(IFF_PNG, "halfturn.png");
      for (const short dpi : {400, 300}) {
        SCOPED_TRACE(std::string(p.name) + " " + p.family.toStdString() + " " + std::to_string(p.variant) + ", " +
                     std::to_string(quarterTurns) + " quarter turns, at " + std::to_string(dpi) + " dpi");
        control.setDrawDpi(dpi);
        ASSERT_EQ(control.LoadImageFile(file), 0);
        EXPECT_EQ(control.Rotate(0), quarterTurns == 2 ? 180 : -1);
      }
    }
  }
}

// Pages turned by each quarter turn as a scanner may give them, whose way
// up Rotate(0) finds at the page's resolution: a short note of two vertical
// columns set solid (no space between the characters), whose few samples
// split their votes though their summed readings name the way up; and
// English pages, whose letters on their side read to the Japanese engine as
// kana, better than upright, so that their vote names a turn a quarter off.
// Where the English engine reads a page nearly as well upside down, it may
// leave the page as it stands, but never turns it wrong.  (English pages
// turned by a half turn are the test above's.)
TEST_F(ControlHost, TheWayUpOfAShortVerticalNoteAndOfAnEnglishPageOnItsSideIsFound) {
  const auto note = [](testpages::PageBuilder& b, int mm, const QString& family) {
    b.addVerticalTiers({140 * mm, 15 * mm},
                       QStringLiteral("文書の管理と画像の解析のために、日本語の文章を用意しました。"), 10.5, 8, 2, 1, 0,
                       1.6, family, 0);
  };
  const auto licence = [](testpages::PageBuilder& b, int mm, const QString& family) {
    b.addText({15 * mm, 15 * mm},
              QStringLiteral("You may run the program, study how it works and change it, and you may hand on copies "
                             "of it to others, with or without changes, on the same terms. Each copy must carry this "
                             "notice in full. "),
              10, 60, 10, false, 1.4, family);
  };
  const struct {
    const char* name;
    std::function<void(testpages::PageBuilder&, int, const QString&)> draw;
    QString family;
    int dpi;
    std::vector<int> quarterTurns;
    bool mayStandAsItIs = false;
  } pages[] = {
      {"vertical note", note, QStringLiteral("Noto Serif CJK JP"), 300, {0, 1, 2, 3}},
      {"vertical note", note, QStringLiteral("Noto Sans CJK JP"), 300, {0, 1, 2, 3}},
      {"English page", licence, QStringLiteral("DejaVu Sans"), 400, {0, 1, 3}},
      {"English page", licence, QStringLiteral("DejaVu Sans Mono"), 300, {0, 1, 3}, true},
  };
  ocrctl::OcrControl control;
  ASSERT_EQ(control.InitOcr(dir_.path()), 0);
  for (const auto& p : pages) {
    const int mm = p.dpi * 4 / 100;
    testpages::PageBuilder builder(180 * mm, 150 * mm, p.dpi);
    p.draw(builder, mm, p.family);
    control.setDrawDpi(static_cast<short>(p.dpi));
    for (const int quarterTurns : p.quarterTurns) {
      SCOPED_TRACE(std::string(p.name) + " " + p.family.toStdString() + ", " + std::to_string(quarterTurns) +
                   " quarter turns");
      page_ = builder.render(0, quarterTurns);
      ASSERT_EQ(control.LoadImageFile(writeRendered(IFF_PNG, "turned.png")), 0);
      const short answer = control.Rotate(0);
      if (p.mayStandAsItIs && answer == -1) continue;
      EXPECT_EQ(answer, quarterTurns == 0 ? -1 : quarterTurns * 90);
    }
  }
}

TEST_F(ControlHost, EveryColumnOfAVerticalPageIsReadWholeAndInItsPlace) {
  // Pages on which the model, left to find the lines of a column itself,
  // once cut a column into pieces and gave them back to front.
  const struct {
    int variant;
    QString family;
  } pages[] = {{0, QStringLiteral("Noto Sans CJK JP")}, {1, QStringLiteral("Noto Serif CJK JP")}};
  auto control = create();
  ASSERT_NE(control, nullptr);
  QWidget host;
  control->window()->setParent(&host);
  ASSERT_EQ(number(call(*control, InitOcr, {Variant(dir_.path())})), 0);
  for (const auto& p : pages) {
    SCOPED_TRACE(p.family.toStdString());
    const int mm = 300 * 4 / 100;
    testpages::PageBuilder builder(150 * mm, 150 * mm, 300);
    testpages::addVerticalTablePage(builder, mm, 150, p.variant, p.family);
    const testpages::RenderedPage page = builder.render();
    ASSERT_EQ(number(call(*control, LoadImageFile, {Variant(writeRendered(page, "vertical.png"))})), 0);
    ASSERT_EQ(number(call(*control, DoLayout)), 0);
    ASSERT_EQ(number(call(*control, DoRecognize)), 0);
    const QString read = flattened(QString::fromStdString(*call(*control, GetOcrResult).text()));

    // The passages' columns, in their order: each found with at most two
    // characters misread, after the one before.
    int from = 0;
    for (const auto& block : page.blocks) {
      if (block.lines.size() < 2) continue;  // headings and table cells
      for (const auto& line : block.lines) {
        QString column;
        for (const auto& g : line.glyphs) column += g.ch;
        const int end = firstMatchFrom(read, flattened(column), from, 2);
        EXPECT_GE(end, 0) << column.toStdString() << " in " << read.toStdString();
        if (end >= 0) from = end;
      }
    }
  }
}

namespace {

constexpr int kMm = 300 * 4 / 100;  // pixels a millimetre at 300 dpi

// A page of two tiers of vertical Noto Sans prose at 300 dpi: `text` set as
// paragraphs (`paragraphColumns` of `rows` characters), `columns` columns to
// a tier, the tiers `band` pixels apart.
testpages::RenderedPage twoTiersOfParagraphs(const QString& text, int rows, int paragraphColumns, int columns,
                                             int band) {
  testpages::PageBuilder builder(150 * kMm, 180 * kMm, 300);
  builder.addVerticalTiers({140 * kMm, 12 * kMm}, testpages::paragraphColumns(text, rows, paragraphColumns), 10.5,
                           rows, columns, 2, band, 1.6, QStringLiteral("Noto Sans CJK JP"));
  return builder.render();
}

}  // namespace

// Two tiers of vertical prose set as paragraphs, whose columns line up
// across a band between the tiers narrower than a character: a column that
// ends its paragraph in the upper tier stands over the band and the column
// below it.  The upper tier is read whole before the lower one, each column
// after the one before, and the characters' rectangles follow that order.
TEST_F(ControlHost, TwoTiersANarrowBandApartAreReadTierByTier) {
  const QString text = QStringLiteral(
      "文書の管理と画像の解析のために、日本語の文章を用意しました。段落の文字の大きさを測ります。"
      "会議の議事録は三日以内に提出してください。添付資料の番号と日付を確認のうえ保存します。");
  ocrctl::OcrControl control;
  ASSERT_EQ(control.InitOcr(dir_.path()), 0);
  const testpages::RenderedPage page = twoTiersOfParagraphs(text, 16, 26, 13, 5 * kMm / 2);
  ASSERT_EQ(page.blocks.size(), 2u);
  ASSERT_EQ(control.LoadImageFile(writeRendered(page, "tiers.png")), 0);
  ASSERT_EQ(control.DoLayout(), 0);
  ASSERT_EQ(control.DoRecognize(), 0);
  const QString read = QString::fromStdString(control.GetOcrResult());
  const QString flat = flattened(read);

  int from = 0;
  for (const auto& block : page.blocks) {
    for (const auto& line : block.lines) {
      QString column;
      for (const auto& g : line.glyphs) column += g.ch;
      column = flattened(column);
      if (column.size() < 3) continue;  // a lone stop is no landmark
      const int end = firstMatchFrom(flat, column, from, 2);
      EXPECT_GE(end, 0) << column.toStdString() << " after " << from << " in " << flat.toStdString();
      if (end >= 0) from = end;
    }
  }

  // Once the reading has reached the lower tier it never goes back up.
  const int between = (page.blocks[0].rect.bottom() + page.blocks[1].rect.top()) / 2;
  int firstLower = 0, upperAfter = 0;
  for (int position = 1; position <= read.size(); ++position) {
    short l = 0, t = 0, r = 0, b = 0;
    if (control.GetResultRect(static_cast<short>(position), &l, &t, &r, &b) != 0 || r <= l) continue;
    if (t > between) {
      if (firstLower == 0) firstLower = position;
    } else if (b < between && firstLower != 0) {
      ++upperAfter;
    }
  }
  EXPECT_GT(firstLower, 0);
  EXPECT_EQ(upperAfter, 0) << "upper-tier characters read after the lower tier began at " << firstLower;
}

// A paragraph that ends a character into a column leaves that column blank
// but for its hung stop, so the columns either side of it stand a column
// apart.  Each tier is still laid out as one area, the band between the
// tiers keeping them apart.
TEST_F(ControlHost, ATierWhoseParagraphsEndAStopIntoAColumnIsOneArea) {
  const QString text = QStringLiteral(
      "やうやう白くなりゆく山ぎは、少しあかりて、紫だちたる雲の細くたなびきたる。"
      "夏は夜。月のころはさらなり、やみもなほ、蛍の多く飛びちがひたる。春はあけぼの。");
  ocrctl::OcrControl control;
  ASSERT_EQ(control.InitOcr(dir_.path()), 0);
  const testpages::RenderedPage page = twoTiersOfParagraphs(text, 14, 24, 12, 8 * kMm);
  ASSERT_EQ(page.blocks.size(), 2u);
  ASSERT_EQ(control.LoadImageFile(writeRendered(page, "tiers.png")), 0);
  ASSERT_EQ(control.DoLayout(), 0);

  std::vector<QRect> areas;
  for (int i = 0; i < control.areas().count(); ++i) {
    const userfld& a = *control.areas().at(i);
    if (!ocrctl::AreaList::isFigure(a)) areas.emplace_back(QPoint(a.left, a.top), QPoint(a.right, a.bottom));
  }
  EXPECT_EQ(areas.size(), 2u);
  for (const auto& tier : page.blocks) {
    QRect ink;
    for (const auto& line : tier.lines)
      for (const auto& g : line.glyphs) ink = ink.united(g.rect);
    const auto whole = std::find_if(areas.begin(), areas.end(), [&](const QRect& a) {
      return a.contains(ink.adjusted(8, 8, -8, -8)) && ink.adjusted(-8, -8, 8, 8).contains(a);
    });
    EXPECT_TRUE(whole != areas.end()) << "no area holds the tier at " << ink.left() << "," << ink.top() << "-"
                                  << ink.right() << "," << ink.bottom();
  }
}


// English read in the control's default language, Japanese: a page of
// English, and a Japanese page that carries an address line, a product line
// and a paragraph of English between its paragraphs. The Japanese model,
// cutting English into square cells, lost the thin letters and the straight
// quotes (3 to 5 % of the letters); the English lines now read as the
// English engine reads them, and the Japanese lines as before.
TEST_F(ControlHost, EnglishLinesReadInTheDefaultLanguageKeepTheirThinLettersAndQuotes) {
  const QString english = QStringLiteral(
      "If you have any questions about this \"final\" invoice, please write to the billing office; we reply "
      "within two working days. Thank you for your business, fifty firms trust it. ");
  const QString address = QStringLiteral("Office: 3-1-12 Tenjin, Chuo-ku, Fukuoka 810-0001");
  const QString japanese =
      QStringLiteral("会議の議事録は三日以内に提出してください。添付資料の番号と日付を確認のうえ保存します。");
  const QString latinFace = QStringLiteral("DejaVu Serif");
  ocrctl::OcrControl control;
  ASSERT_EQ(control.InitOcr(dir_.path()), 0);
  ASSERT_EQ(control.language(), 0);
  const int mm = 300 * 4 / 100;
  for (const bool mixed : {false, true}) {
    SCOPED_TRACE(mixed ? "Japanese page with English lines" : "English page");
    testpages::PageBuilder builder(180 * mm, 130 * mm, 300);
    if (mixed) {
      builder.addText({15 * mm, 12 * mm}, japanese, 10.5, 30, 2);
      builder.addText({15 * mm, 30 * mm}, address, 10, static_cast<int>(address.size()), 1, false, 1.4, latinFace);
      builder.addText({15 * mm, 42 * mm}, english, 10, 58, 3, false, 1.4, latinFace);
      builder.addText({15 * mm, 66 * mm}, japanese.mid(30), 10.5, 30, 1);
    } else {
      builder.addText({15 * mm, 15 * mm}, english, 10, 60, 10, false, 1.4, latinFace);
    }
    const testpages::RenderedPage page = builder.render();
    ASSERT_EQ(control.LoadImageFile(writeRendered(page, "english.png")), 0);
    ASSERT_EQ(control.DoLayout(), 0);
    ASSERT_EQ(control.DoRecognize(), 0);
    const QString read = flattened(QString::fromStdString(control.GetOcrResult()));

    // Each line of the page in its place, with one character wrong at most.
    int from = 0;
    for (const auto& block : page.blocks) {
      for (const auto& line : block.lines) {
        QString truth;
        for (const auto& g : line.glyphs) truth += g.ch;
        truth = flattened(truth);
        const int end = firstMatchFrom(read, truth, from, 1);
        EXPECT_GE(end, 0) << truth.toStdString() << " after " << from << " in " << read.toStdString();
        if (end >= 0) from = end;
      }
    }
  }
}
