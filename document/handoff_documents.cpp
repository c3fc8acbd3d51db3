/*
 * Hands page images to one of three other applications. Each Send function first makes sure its
 * target exists, then has the images converted into a work folder, writes the copies' paths to a
 * list file and starts a launcher with "@" and that list's path. The list must be complete before
 * the launcher starts, because the path is all the launcher is given. Images that cannot be
 * converted are missing from the list without stopping the hand-off.
 */
#include "document/handoff_documents.h"

#include "catalogue/file_utilities.h"
#include "catalogue/job_delegate.h"
#include "document/fd3_doc.h"
#include "document/image_engine.h"
#include "document/image_utilities.h"
#include "document/launch_program.h"
#include "document/ocr_batch.h"
#include "document/sibling_applications.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/sjis_codec.h"
#include "platform/user_interaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr short kFormatBmp = 6;
constexpr short kFormatTiff = 28;

std::string withSlash(const std::string& folder) {
  return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

// The list file's name: the given one, or a numbered one when that exists.
std::string freeName(const std::string& path) { return platform::pathExists(path) ? MakeUniqueFileName(path) : path; }

void reportNotFound(HandOffTarget target, JobDelegate& delegate) {
  delegate.ReportError(std::string(HandOffName(target)) + " を発見できませんでした。", platform::kDefaultCaption);
}

// One message covers both causes of failure, a path that CP932 cannot express and a file that
// could not be written. Callers just return false afterwards.
bool writeListOrTell(const std::string& path, const std::vector<std::string>& lines, JobDelegate& delegate) {
  if (WriteHandOffList(path, lines)) return true;
  delegate.ReportError("受け渡し用のリストファイル「" + path + "」を書き込めませんでした。\n処理を中断します。",
                       platform::kDefaultCaption);
  return false;
}

// The result can be null, and both users cope: blackWhiteCopies returns an empty list and
// SendToLumora skips its loop.
ImageEngine* imagingControl(CFD3Doc& document) {
  document.CreateImageEngine(false);
  return document.imageEngine();
}

// Deletion comes first and creation last, so call this before converting anything; a second call
// during a hand-off could take away copies the list already names.
std::string workFolderOf(CFD3Doc& document) {
  document.DeleteTempFolder();
  const std::string folder = document.GetWorkFolder();
  platform::makeFolders(folder);
  return withSlash(folder);
}

// Black-and-white copies of the images; unreadable ones are left out silently.
std::vector<std::string> blackWhiteCopies(ImageEngine* ctrl, const std::vector<std::string>& paths, const std::string& folder,
                                          const std::string& extension, short format) {
  std::vector<std::string> converted;
  if (!ctrl) return converted;
  for (const std::string& path : paths) {
    const std::string target = ConvertImageToBmp(*ctrl, path, folder, true, nullptr, extension, format);
    if (!target.empty()) converted.push_back(target);
  }
  return converted;
}

bool startLauncher(const std::string& folder, const char* launcher, const std::string& listPath) {
  const QString dir = QString::fromStdString(platform::withoutTrailingSlash(folder));
  return StartProgram(dir + QLatin1Char('/') + QString::fromUtf8(launcher),
                      {QStringLiteral("@") + QString::fromStdString(listPath)}, dir);
}

}  // namespace

int HandOffLimit(int ocrLevel) { return OcrRunLimit(ocrLevel); }

// Only Lumora's limit depends on ocrLevel. Penwise yields 0, the same number as a value outside
// the enumeration.
int HandOffLimitOf(HandOffTarget target, int ocrLevel) {
  switch (target) {
    case HandOffTarget::Lumora: return HandOffLimit(ocrLevel);
    case HandOffTarget::Cardello: return 100;
    case HandOffTarget::Penwise: return 0;
  }
  return 0;
}

const char* HandOffName(HandOffTarget target) {
  switch (target) {
    case HandOffTarget::Lumora: return "Lumora";
    case HandOffTarget::Cardello: return "Cardello";
    case HandOffTarget::Penwise: return "Penwise";
  }
  return "";
}

// Every line is encoded before the file is touched, so one that CP932 cannot hold returns false
// and leaves an existing list as it was. Lines "a" and "b" become the six bytes of "a\r\nb\r\n";
// no lines give an empty file.
bool WriteHandOffList(const std::string& path, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    const std::optional<std::string> sjis = platform::toCp932(line);
    if (!sjis) return false;
    bytes += *sjis + "\r\n";
  }
  // The view only points into bytes, which must stay alive and unchanged until the write returns.
  const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return platform::writeFileReplacing(path, view) == platform::ReplaceStage::Done;
}

// Returns the path of the copy, or an empty string on failure, which callers test to leave the
// image out. The output follows format and extension, so it need not be a BMP. A null brokenTo
// makes failures silent.
std::string ConvertImageToBmp(ImageEngine& ctrl, const std::string& source, const std::string& folder, bool blackWhite,
                              JobDelegate* brokenTo, const std::string& extension, short format) {
  const auto broken = [&] {
    if (brokenTo)
      brokenTo->ReportError("エラーが発生しました。\nファイル「" + source + "」は壊れています。", platform::kDefaultCaption);
    return std::string();
  };
  if (!blackWhite) {
    if (ctrl.GetFileInfo(source, 1, 0) != 0) return broken();
    // A BMP wanted as BMP is copied without being decoded. A BMP wanted in another format goes on
    // to the load and save below, as does any black-and-white request.
    if (ctrl.GetInfoFormat() == kFormatBmp && format == kFormatBmp) {
      const std::string target = ConvertedCopyName(source, folder, extension);
      return platform::copyToNewFile(source, target) == 0 ? target : broken();
    }
  }
  if (ctrl.LoadFile(source, 0, 1, 1) != 0) return broken();
  short bits = 1;
  if (blackWhite) {
    // The two entries must be set before ReduceColors, which is told to use the user palette:
    // index 0 is black and index 1 white.
    ctrl.SetPaletteEntry(0, 0x000000);
    ctrl.SetPaletteEntry(1, 0xFFFFFF);
    if (ctrl.ReduceColors(1, ImageEngine::kPaletteModeUser, 0, 2) != 0) {
      // The same engine serves the next image of the batch, so its handle is reset on this early
      // exit just as after a save.
      ctrl.SetImageHandle(0);
      return broken();
    }
  } else {
    bits = ctrl.GetImageBitsPerPixel();
    // Keeps the listed depths and turns others into 8: 24 stays 24, while 2 or 12 becomes 8.
    // Black-and-white copies keep the initial 1.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) bits = 8;
  }
  const std::string target = ConvertedCopyName(source, folder, extension);
  const short saved = ctrl.SaveFile(target, format, bits, 0, 0);
  // Done before saved is examined, so a failed save leaves the engine in the same state as a good
  // one.
  ctrl.SetImageHandle(0);
  return saved == 0 ? target : broken();
}

// The application is looked up before the work folder is reset, so a missing one costs nothing but
// a message.
bool SendToCardello(CFD3Doc& document, const std::vector<std::string>& paths, JobDelegate& delegate) {
  std::string appFolder;
  const int level = FindCardApplication(&appFolder);
  if (level == 0) {
    reportNotFound(HandOffTarget::Cardello, delegate);
    return false;
  }
  const std::string work = workFolderOf(document);
  // Level 1 gets BMP copies and level 2 or higher TIFF. Extension and format have to change
  // together, since one names the file and the other decides its contents.
  const std::vector<std::string> converted = level >= 2
                                                 ? blackWhiteCopies(imagingControl(document), paths, work, ".TIF", kFormatTiff)
                                                 : blackWhiteCopies(imagingControl(document), paths, work, ".BMP", kFormatBmp);
  // Chosen after the copies are written, so the list cannot replace one of them.
  const std::string list = freeName(work + "CarFile.nam");
  if (!writeListOrTell(list, converted, delegate)) return false;
  return startLauncher(appFolder, kCardLauncher, list);
}

bool SendToLumora(CFD3Doc& document, const std::vector<std::string>& paths, JobDelegate& delegate) {
  std::string instPath;
  if (FindOcrApplication(&instPath) == 0) {
    reportNotFound(HandOffTarget::Lumora, delegate);
    return false;
  }
  // The OCR application reads the images prepared in "ocrin", emptied first.
  const std::string ocrIn = withSlash(platform::workFolder(platform::workfolder::kOcrIn));
  DeleteFolderTree(ocrIn);
  // Made again after the deletion because both the copies and the list are written into it.
  platform::makeFolders(ocrIn);
  std::vector<std::string> converted;
  if (ImageEngine* ctrl = imagingControl(document)) {
    for (const std::string& path : paths) {
      // Unlike for the other two targets, colours are kept. An unreadable image is skipped
      // silently, so five paths with one bad file give four lines.
      const std::string target = ConvertImageToBmp(*ctrl, path, ocrIn, false, nullptr);
      if (!target.empty()) converted.push_back(target);
    }
  }
  const std::string list = freeName(ocrIn + "LumFile.nam");
  if (!writeListOrTell(list, converted, delegate)) return false;
  // This launcher is started from the program's own folder, while the other two are started from
  // the target application's.
  return startLauncher(platform::programFolder(), kOcrLauncher, list);
}

bool SendToPenwise(CFD3Doc& document, const std::vector<std::string>& paths, const std::string& programPath,
                   JobDelegate& delegate) {
  // The caller supplies the path, so it is checked here; a folder of that name is refused as well
  // as a missing file.
  if (programPath.empty() || !QFileInfo(QString::fromStdString(programPath)).isFile()) {
    reportNotFound(HandOffTarget::Penwise, delegate);
    return false;
  }
  const std::string appFolder = withSlash(QFileInfo(QString::fromStdString(programPath)).absolutePath().toStdString());
  // The launcher has to lie beside the target program, where it is started below. One already
  // there is kept and not replaced.
  if (!platform::pathExists(appFolder + kHandwritingLauncher))
    platform::copyToNewFile(platform::joinPath(platform::programFolder(), kHandwritingLauncher),
                            appFolder + kHandwritingLauncher);
  const std::string work = workFolderOf(document);
  const std::vector<std::string> converted = blackWhiteCopies(imagingControl(document), paths, work, ".BMP", kFormatBmp);
  const std::string list = freeName(work + "PNWFile.nam");
  if (!writeListOrTell(list, converted, delegate)) return false;
  return startLauncher(appFolder, kHandwritingLauncher, list);
}
