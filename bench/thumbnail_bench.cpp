// The stored thumbnail of an A4 page at 300 dpi, as the document makes it:
// load, cell size, (1-bit: shrink to four cells and turn grey), resample to
// the cell, save as 8-bit GIF into memory.
// Goals: a CCITT G4 page within 10 ms, a colour JPEG within 20 ms, one core.

#include "document/image_utilities.h"
#include "platform/global_memory.h"
#include "dialogs/image_ctrl.h"
#include "tests/platform/japanese_page.h"

#include <QApplication>
#include <QFileInfo>
#include <QLinearGradient>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// 210 mm x 297 mm at 300 dpi: 210 / 25.4 * 300 gives 2480 pixels, 297 / 25.4 * 300 gives 3508,
// both rounded.
constexpr int kA4Width = 2480;
constexpr int kA4Height = 3508;

// The three sample files live in dir, which is removed with the struct, so the paths hold for as
// long as the Pages instance does.
struct Pages {
  QTemporaryDir dir;
  std::string g4;
  std::string jpeg;
  std::string jpegMedium;
  Pages() {
    QImage text = imagingtest::renderJapanesePage(false, 0, 1000, kA4Width, kA4Height);
    CImageCtrl ctrl;
    ctrl.CreateBlank(kA4Width, kA4Height, 24);
    QPainter* painter = ctrl.BeginDraw();
    QLinearGradient wash(0, 0, kA4Width, kA4Height);
    wash.setColorAt(0, QColor(250, 240, 210));
    wash.setColorAt(1, QColor(180, 210, 250));
    painter->fillRect(QRect(0, 0, kA4Width, kA4Height), wash);
    painter->fillRect(QRect(200, 300, 900, 700), QColor(200, 40, 40));
    // Multiply keeps the wash where the text image is white and darkens it where there is ink; an
    // opaque image drawn in the default mode would cover the colours.
    painter->setCompositionMode(QPainter::CompositionMode_Multiply);
    painter->drawImage(0, 0, text);
    ctrl.EndDraw();
    ctrl.SetXResolution(300);
    ctrl.SetYResolution(300);
    jpeg = (dir.path() + "/page.jpg").toStdString();
    ctrl.SaveToFile(jpeg, 21, 24, 2, 0);  // the import's quality, "低圧縮"
    // Same pixels as page.jpg, so the two JPEG benchmarks differ by the compression alone.
    jpegMedium = (dir.path() + "/medium.jpg").toStdString();
    ctrl.SaveToFile(jpegMedium, 21, 24, 120, 0);  // "中圧縮"

    ctrl.SetImageHandle(0);
    ctrl.CreateBlank(kA4Width, kA4Height, 24);
    painter = ctrl.BeginDraw();
    painter->drawImage(0, 0, text);
    ctrl.EndDraw();
    ctrl.SetXResolution(300);
    ctrl.SetYResolution(300);
    g4 = (dir.path() + "/page.tif").toStdString();
    // Drawn in 24 bits, brought down to 1 bit by the save.
    ctrl.SaveToFile(g4, 29, 1, 0, 0);
  }
};

// Built on the first call and kept until the program exits; main makes that call ahead of the
// benchmarks.
Pages& pages() {
  static Pages instance;
  return instance;
}

// One control serves all iterations, and each iteration runs the whole way from file to GIF. The
// byte count reported is that of the last iteration that finished.
void storedThumbnail(benchmark::State& state, const std::string& path) {
  CImageCtrl ctrl;
  std::int64_t bytes = 0;
  for (auto _ : state) {
    if (ctrl.LoadFile(path, 0, 1, 1) != 0) {
      state.SkipWithError("load failed");
      // SkipWithError does not leave the loop by itself, hence the break.
      break;
    }
    int cellW = 0, cellH = 0;
    // The cell comes from the page's own size and resolution, so it is computed before any resize
    // changes them.
    ComputeThumbnailCell(static_cast<int>(ctrl.GetImageWidth()), static_cast<int>(ctrl.GetImageHeight()), cellW,
                         cellH, ctrl.GetXResolution(), ctrl.GetYResolution());
    // The first shrink leaves the later steps few pixels: a cell 100 wide would take the page from
    // 2480 to 400 across. Turning grey before the last resample gives that step grey levels to
    // work with.
    if (ctrl.GetImageBitsPerPixel() == 1) {
      ctrl.ResizeImage(static_cast<float>(cellW * 4), static_cast<float>(cellH * 4), 0);
      ctrl.ConvertToGrey(8);
    }
    ctrl.ResizeImage(static_cast<float>(cellW), static_cast<float>(cellH), 2);
    std::int32_t handle = 0, size = 0;
    if (ctrl.SaveToMemory(&handle, 2, 8, 0, &size) != 0) {
      state.SkipWithError("save failed");
      break;
    }
    bytes = size;
    // The GIF's memory belongs to this loop; without the release each iteration would leave one
    // more block behind.
    platform::globalFree(handle);
    ctrl.SetImageHandle(0);
  }
  state.counters["gif_bytes"] = static_cast<double>(bytes);
  state.counters["file_bytes"] = static_cast<double>(QFileInfo(QString::fromStdString(path)).size());
}

void BM_ThumbnailOfG4Page(benchmark::State& state) { storedThumbnail(state, pages().g4); }
void BM_ThumbnailOfColourJpeg(benchmark::State& state) { storedThumbnail(state, pages().jpeg); }
void BM_ThumbnailOfColourJpegMediumCompression(benchmark::State& state) { storedThumbnail(state, pages().jpegMedium); }

BENCHMARK(BM_ThumbnailOfG4Page)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailOfColourJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailOfColourJpegMediumCompression)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication, which picks its platform when constructed. The 0 keeps a platform
  // already chosen in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Needs the application, since text is drawn, and comes before the run so that writing the files
  // is not timed.
  pages();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
