/*
 * Prints a list of pages: images are drawn into one print job, other files go singly to a print
 * command. PrintList prepares the printer and the range, and PrintPageRange walks it, sharing one
 * painter and one image control between the pages. The painter begins only when an image needs its
 * first sheet, so a list without printable images opens no job.
 */
#include "browser/page_print.h"

#include "document/image_utilities.h"
#include "document/launch_program.h"
#include "platform/imaging/image.h"
#include "platform/user_interaction.h"
#include "dialogs/image_ctrl.h"
#include "document/kankyo_settings.h"
#include "dialogs/lead.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QStandardPaths>

namespace {

// Used for an image that states no resolution at all.
constexpr int kFallbackDpi = 150;

// Gives the extension without its dot, "/a/b.tar.gz" giving "gz". A dot in a folder name does not
// count: "/a.b/c" gives a null string, which ShellPrintFile tests for.
QString extensionOf(const std::string& path) {
  const QString p = QString::fromStdString(path);
  const int slash = p.lastIndexOf(u'/');
  const int dot = p.lastIndexOf(u'.');
  if (slash < 0 || dot < slash) return {};
  return p.mid(dot + 1);
}

// Patterns have the form "*.txt": the first two characters are dropped and the rest is compared
// without regard to case.
bool listed(const QString& ext, const QStringList& patterns) {
  for (const QString& pattern : patterns)
    if (pattern.mid(2).toUpper() == ext.toUpper()) return true;
  return false;
}

void printError() {
  platform::messageBox("印刷中にエラーが発生しました。", platform::Buttons::Ok, platform::Icon::Warning, "印刷");
}

}  // namespace

// The two print switches accept any nonzero value, but rotation only 1. turnWheneverCrosswise is
// not set from the settings here.
PagePrintSettings PrintSettingsFrom(const KankyoSettings& settings) {
  PagePrintSettings print;
  print.printImages = settings.KankyoPrintImage != 0;
  print.printListed = settings.KankyoPrintUserSelect != 0;
  print.patterns = settings.printPatterns;
  print.rotateToPaper = settings.KankyoPrintRotate == 1;
  print.bmpResolution = settings.KankyoBmpRes;
  print.marginXMm = settings.KankyoPrintSpaceX;
  print.marginYMm = settings.KankyoPrintSpaceY;
  return print;
}

// For an image the extension and patterns play no part; for other files ext must come without its
// dot, as listed expects.
bool IsPagePrintable(bool image, const std::string& ext, const PagePrintSettings& settings) {
  if (image) return settings.printImages;
  return settings.printListed && listed(QString::fromStdString(ext), settings.patterns);
}

// The runner returns false both when the program is not found and when it fails to start;
// ShellPrintFile then shows its message.
PrintCommandRunner DefaultPrintCommand() {
  return [](const QString& program, const QStringList& arguments, const QString& folder) {
    const QString found = QStandardPaths::findExecutable(program);
    return !found.isEmpty() && StartProgram(found, arguments, folder);
  };
}

void ShellPrintFile(const std::string& path, const QStringList& patterns, const PrintCommandRunner& run) {
  const QString ext = extensionOf(path);
  // A file of an unlisted type is passed over without a message.
  if (ext.isNull() || !listed(ext, patterns)) return;
  const QFileInfo file(QString::fromStdString(path));
  // The path is absolute, so no file name is ever read as an option.
  if (run && run(QStringLiteral("lp"), {file.absoluteFilePath()}, file.absolutePath())) return;
  // Without the print command nothing can be printed, whatever the file.
  const QString launcher = MissingLauncherText(QStringLiteral("lp"));
  platform::messageBox(launcher.isEmpty() ? "このファイルはアプリケーションに関連付けられていないので印刷できません\n" + path
                                          : "印刷できません。\n" + launcher.toStdString(),
                       platform::Buttons::Ok, platform::Icon::Warning, "印刷");
}

// A missing or unreadable file returns false before startSheet is called, so it uses no sheet.
bool PrintImagePage(QPrinter& printer, QPainter& painter, CLead& ctrl, const std::string& path,
                    const PagePrintSettings& settings, const std::function<bool()>& startSheet) {
  ctrl.SetImageHandle(0);
  if (!QFileInfo::exists(QString::fromStdString(path)) || ctrl.LoadFile(path, 0, 1, 1) != 0) return false;
  // The default resolution alone does not show whether the BMP stated it, so the file itself is
  // asked too; a BMP that really states that value keeps it.
  if (ctrl.GetInfoFormat() == platform::imaging::format::kBmp && ctrl.GetXResolution() == platform::imaging::kDefaultDpi &&
      GetBmpResolution(path) == 0) {
    ctrl.SetXResolution(static_cast<short>(settings.bmpResolution));
    ctrl.SetYResolution(static_cast<short>(settings.bmpResolution));
  }
  const int fallback = settings.bmpResolution > 0 ? settings.bmpResolution : kFallbackDpi;
  const int xDpi = ctrl.GetXResolution() > 0 ? ctrl.GetXResolution() : fallback;
  const int yDpi = ctrl.GetYResolution() > 0 ? ctrl.GetYResolution() : fallback;
  const int printerDpi = printer.resolution();
  // Pixels over image dpi give inches, times printer dpi gives dots: 1500 pixels at 150 dpi become
  // 6000 dots at 600 dpi.
  int width = static_cast<int>(ctrl.GetImageWidth() * printerDpi / xDpi + 0.5);
  int height = static_cast<int>(ctrl.GetImageHeight() * printerDpi / yDpi + 0.5);
  const QRect page = printer.pageLayout().fullRectPixels(printerDpi);
  // The order matters: startSheet may be what begins the painter, so isActive is tested after it,
  // and an empty page starts no sheet.
  if (page.isEmpty() || !startSheet() || !painter.isActive()) {
    printError();
    ctrl.SetImageHandle(0);
    return false;
  }
  // Turned to the paper when it lies the other way (hits: only when it does
  // not fit across).
  const bool landscapeImage = width > height, landscapePage = page.width() > page.height();
  const int shortSide = std::min(page.width(), page.height());
  // On a 4000 x 6000 page, a 5000 x 3000 image is too wide and fits once turned. One of 3500 x
  // 3000 fits already, and one of 5000 x 4500 would not fit either way, so neither counts. The
  // margins are left out of this test.
  const bool tooWide = std::min(width, height) <= shortSide && (landscapeImage ? width : height) > shortSide;
  if (settings.rotateToPaper && landscapeImage != landscapePage && (settings.turnWheneverCrosswise || tooWide) &&
      ctrl.RotateDegrees(90) == 0)
    std::swap(width, height);
  // Millimetres to dots: 10 mm at 600 dpi is about 236. The margins shift the image but do not
  // shrink it.
  const float left = static_cast<float>(settings.marginXMm * printerDpi / 25.4);
  const float top = static_cast<float>(settings.marginYMm * printerDpi / 25.4);
  const bool ok =
      ctrl.PrintImage(&painter, left, top, static_cast<float>(width), static_cast<float>(height)) == 0;
  ctrl.SetImageHandle(0);
  return ok;
}

int PrintPageRange(QPrinter& printer, const std::vector<PrintListEntry>& pages, int fromPage, int toPage,
                   const PagePrintSettings& settings, CLead& ctrl, const PrintCommandRunner& run) {
  const int count = static_cast<int>(pages.size());
  if (count == 0) return 0;
  fromPage = std::clamp(fromPage, 1, count);
  toPage = std::clamp(toPage, 1, count);
  // A reversed range prints backwards: 5 to 2 gives pages 5, 4, 3, 2.
  const int step = fromPage <= toPage ? 1 : -1;
  QPainter painter;
  int sheets = 0;
  // The end is tested after the page is handled, so toPage is included and a single-page range
  // runs once.
  for (int page = fromPage;; page += step) {
    const PrintListEntry& p = pages[static_cast<std::size_t>(page - 1)];
    if (p.image && settings.printImages) {
      // The first image opens the job on its first sheet; later ones add a page to it.
      const auto startSheet = [&] { return painter.isActive() ? printer.newPage() : painter.begin(&printer); };
      // Only images that were drawn are counted, not files given to the print command.
      if (PrintImagePage(printer, painter, ctrl, p.path, settings, startSheet)) ++sheets;
    } else if (!p.image && settings.printListed) {
      ShellPrintFile(p.path, settings.patterns, run);
    }
    if (page == toPage) break;
  }
  if (painter.isActive()) painter.end();
  return sheets;
}

int PrintList(const std::vector<PrintListEntry>& pages, const PagePrintSettings& settings,
              const std::function<bool(QPrinter&)>& setup, const PrintCommandRunner& run) {
  if (pages.empty()) return 0;
  QPrinter printer(QPrinter::HighResolution);
  // Set before setup runs, so that it starts from the full range of the list.
  printer.setFromTo(1, static_cast<int>(pages.size()));
  if (!setup || !setup(printer)) return 0;
  int from = 1, to = static_cast<int>(pages.size());
  // A from page of 0 means the whole list, and a to page of 0 means up to the last page.
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    from = printer.fromPage();
    to = printer.toPage() > 0 ? printer.toPage() : to;
  }
  CImageCtrl ctrl;
  return PrintPageRange(printer, pages, from, to, settings, ctrl, run);
}
