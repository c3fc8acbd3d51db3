/*
 * Turns a selection into pages a recogniser can read: image pages are collected with their source
 * paths, the work folder is emptied, and each image is loaded, adjusted and saved there as BMP or
 * JPEG. The page list is shared by the steps: collecting fills it, and converting replaces it by
 * the pages that succeeded. The folder has to be emptied before the conversion, since emptying it
 * later would delete the copies.
 */
#include "document/ocr_preparation.h"

#include "catalogue/file_utilities.h"
#include "catalogue/job_delegate.h"
#include "document/document_selection.h"
#include "document/fd3_doc.h"
#include "document/image_engine.h"
#include "document/image_utilities.h"
#include "platform/file_ops.h"
#include "platform/imaging/image.h"
#include "platform/program_folder.h"

#include <QDir>

#include <algorithm>

namespace {

constexpr short kFormatJpeg = 10;
constexpr int kBmpUnstatedDpi = 150;  // what a BMP without a resolution reads as
constexpr int kLowestDpi = 200;
constexpr int kHighestDpi = 400;

}  // namespace

bool CollectOcrPages(DocumentSelection& selection, std::vector<OcrPage>& out, std::size_t limit) {
  out.clear();
  std::vector<SelectedDocument> documents;
  if (!selection.Read(documents)) return false;
  std::vector<SelectedDocument> taken;
  for (const SelectedDocument& document : documents) {
    // Tested with > and not >=, so that one page too many is taken: limit 50 stops at 51 pages,
    // which the caller can tell from exactly 50.
    if (out.size() > limit) break;
    SelectedDocument used = document;
    // Only collected pages go back in, so the stamp below gets neither pages that are no images
    // nor those past the limit.
    used.pages.clear();
    for (const ItemInfo& page : document.pages) {
      if (out.size() > limit) break;
      if (!page.IsImage()) continue;
      OcrPage ocr;
      ocr.folder = document.folder;
      ocr.folderNo = document.folderNo;
      ocr.item = page;
      ocr.source = DocumentFileOf(document.folder, page);
      out.push_back(std::move(ocr));
      used.pages.push_back(page);
    }
    if (!used.pages.empty()) taken.push_back(std::move(used));
  }
  if (!taken.empty()) selection.StampAccessed(taken);
  return true;
}

std::string PrepareOcrFolder() {
  std::string folder = platform::workFolder(platform::workfolder::kOcrIn);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  DeleteFolderTree(folder);
  return platform::makeFolders(folder) == 0 ? folder : std::string();
}

bool PrepareImagesForOcr(ImageEngine& engine, std::vector<OcrPage>& pages, const std::string& ocrIn, bool keepGrey,
                         bool keepColour, int bmpResolution, const std::function<bool(int)>& onImage) {
  std::vector<OcrPage> prepared;
  prepared.reserve(pages.size());
  bool whole = true;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (onImage && !onImage(static_cast<int>(i))) {
      whole = false;
      break;
    }
    OcrPage page = std::move(pages[i]);
    if (engine.LoadFile(page.source, 0, 1, 1) != 0) continue;
    // The engine's 150 dpi can also be a stated value, so the file itself is asked as well. With
    // bmpResolution 300 a BMP that states none goes as 300 dpi, while one that does state 150 is
    // raised to 200 below.
    if (engine.GetInfoFormat() == platform::imaging::format::kBmp && engine.GetXResolution() == kBmpUnstatedDpi &&
        GetBmpResolution(page.source) == 0 && bmpResolution > 0) {
      engine.SetXResolution(static_cast<short>(bmpResolution));
      engine.SetYResolution(static_cast<short>(bmpResolution));
    }
    page.resolution = std::clamp<int>(engine.GetXResolution(), kLowestDpi, kHighestDpi);
    if (!keepGrey) {
      engine.SetPaletteEntry(0, 0x000000);
      engine.SetPaletteEntry(1, 0xFFFFFF);
      engine.ReduceColors(1, ImageEngine::kPaletteModeUser, 0, 2);
    }
    short bits = engine.GetImageBitsPerPixel();
    // With keepColour a 32-bit image becomes 24 and goes as JPEG; an 8-bit one stays 8 and goes as
    // BMP. A depth not named here falls back to 8.
    if (bits == 16 || bits == 24 || bits == 32) {
      if (keepColour) bits = 24;
    } else if (bits != 1 && bits != 4 && bits != 8) {
      bits = 8;
    }
    const bool jpeg = keepColour && bits == 24;
    const std::string target = ConvertedCopyName(page.source, ocrIn, jpeg ? ".JPG" : ".BMP");
    const short saved = jpeg ? engine.SaveFile(target, kFormatJpeg, 24, 2, 0) : engine.SaveFile(target, platform::imaging::format::kBmp, bits, 0, 0);
    engine.SetImageHandle(0);
    if (saved != 0) continue;
    page.prepared = target;
    prepared.push_back(std::move(page));
  }
  // The entries were moved out of `pages` one by one, so the list is replaced after a stop as
  // well: stopped before image 3, it holds at most images 0 to 2.
  pages = std::move(prepared);
  return whole;
}

int PrepareSelectionForOcr(CFD3Doc& document, const std::vector<int>& selectedEntries, std::vector<OcrPage>& pages,
                           bool keepGrey, bool keepColour, int limit, bool limitOn) {
  pages.clear();
  if (document.EntryList().GetCount() == 0) return 0;
  document.CreateImageEngine(true);
  const std::string folder = document.EntryList().GetFolderPath();
  if (folder.empty() || !document.OpenFolderDatabase(folder)) {
    document.Delegate().Tell("パスが不正です。(DSOPB:01)", platform::Icon::Warning, platform::kDefaultCaption);
    return 0;
  }
  const std::string ocrIn = PrepareOcrFolder();
  FolderSelection selection(document, selectedEntries);
  CollectOcrPages(selection, pages, limitOn ? static_cast<std::size_t>(std::max(limit, 0)) : pages.max_size());
  // Counted before the conversion, which can shorten `pages`: 10 collected with 2 that cannot be
  // loaded answers 10 and leaves 8. With limitOn and limit 50 a larger selection answers 51 and
  // nothing is converted.
  const int collected = static_cast<int>(pages.size());
  if ((!limitOn || collected <= limit) && document.imageEngine() && !ocrIn.empty())
    PrepareImagesForOcr(*document.imageEngine(), pages, ocrIn, keepGrey, keepColour, document.BmpResolution());
  return collected;
}
