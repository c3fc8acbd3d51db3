/*
 * Carries an OCR run from the selection to the stored texts: pages are collected, held against the
 * limit, converted into the work folder, read by the delegate, and their texts installed as
 * attached texts. RunOcrRoad keeps that order, and a step that fails or is declined ends the run.
 * The store stands for where the pages come from, an open folder or search hits: it looks up
 * document names and records each new text. Installing and recording come last, so a run that ends
 * before them has replaced no attached text here.
 */
#include "document/ocr_run.h"

#include "catalogue/folder_database.h"
#include "catalogue/search_database.h"
#include "document/document_edits.h"
#include "document/fd3_doc.h"
#include "document/hit_edits.h"
#include "document/image_engine.h"
#include "document/image_engine_startup.h"
#include "document/ocr_preparation.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"

namespace {

constexpr const char* kOcrCaption = "OCR";

}  // namespace

bool FolderOcrStore::Open(JobDelegate& job) {
  const std::string folder = document_.EntryList().GetFolderPath();
  if (!folder.empty() && document_.OpenFolderDatabase(folder)) return true;
  job.ReportError("パスが不正です。(VOS:01)", kOcrCaption);
  return false;
}

// An empty list answers false without a message; a folder that cannot be opened is reported.
bool FolderOcrStore::ReadyForDialog(JobDelegate& job) {
  if (document_.EntryList().GetCount() == 0) return false;
  const std::string folder = document_.EntryList().GetFolderPath();
  if (!folder.empty() && document_.OpenFolderDatabase(folder)) return true;
  job.ReportError("パスが不正です。(DSOPB:01)", platform::kDefaultCaption);
  return false;
}

bool FolderOcrStore::DocumentNamed(const OcrPage&, const std::string& fileName) {
  // Split at the last point, as a title may hold points itself: a.bmp.TXT is looked up as title
  // a.bmp with extension TXT.
  const std::size_t point = fileName.rfind('.');
  int found = 0, itemNo = 0;
  return point != std::string::npos &&
         document_.Database().FindItem(fileName.substr(0, point), fileName.substr(point + 1), found, itemNo) == 0 &&
         found != 0;
}

bool FolderOcrStore::Record(const OcrPage& page, int today, JobDelegate& job) {
  const EditResult result = document_.Edits().StoreOcrText(page.item, today);
  for (const EditFailure& failure : result.failures) job.ReportError(failure.message, platform::kDefaultCaption);
  return result.done();
}

std::string OcrTextStore::OverLimitRefusal(int limit) const {
  return "一度には " + std::to_string(limit) + "画像までしかOCRできません。";
}

std::string HitOcrStore::OverLimitRefusal(int limit) const {
  return std::to_string(limit) + "画像までしか渡せません。";
}

bool HitOcrStore::DocumentNamed(const OcrPage& page, const std::string& fileName) {
  const std::size_t point = fileName.rfind('.');
  int found = 0;
  ItemInfo info;
  // The folder number is taken from the page, since the hits of one run can lie in different
  // folders.
  return point != std::string::npos &&
         edits_.Database().FindFolderItem(page.folderNo, fileName.substr(0, point), fileName.substr(point + 1), found, info) &&
         found != 0;
}

bool HitOcrStore::Record(const OcrPage& page, int today, JobDelegate& job) {
  const EditResult result = edits_.StoreOcrText(page.folderNo, page.item, today);
  for (const EditFailure& failure : result.failures) job.ReportError(failure.message, platform::kDefaultCaption);
  return result.done();
}

std::string OcrDictionaryOf(const OcrRunSettings& settings) {
  // Only the default gets a slash added; a folder from the settings is used exactly as given.
  return settings.dictionaryFolder.empty() ? platform::workFolder(platform::workfolder::kOcrOcx) + "/"
                                           : settings.dictionaryFolder;
}

namespace {

// More pages than a run takes: asks whether to read the first `limit`;
// false when the user would rather not.
bool cutToLimit(std::vector<OcrPage>& pages, int limit, JobDelegate& job) {
  const std::string count = std::to_string(limit);
  if (job.Ask("一度には " + count + "画像までしかOCRできません。\n" + count + "画像だけOCRしますか？",
              platform::Buttons::OkCancel, platform::Icon::Question, kOcrCaption) != platform::Answer::Ok)
    return false;
  // This only shortens the list: the caller comes here with more than `limit` pages, and
  // collecting stopped at limit + 1, so 51 become 50.
  pages.resize(static_cast<std::size_t>(limit));
  return true;
}

// The texts read into "ocrin" become the pages' attached texts.
int storeTexts(const std::vector<OcrPage>& pages, OcrTextStore& store, bool ask, JobDelegate& job) {
  int stored = 0;
  bool opened = false;
  const int today = platform::todayYmd();
  for (const OcrPage& page : pages) {
    const std::string text = OcrTextPathOf(page.prepared);
    // The work folder was emptied before the conversion, so a text found here belongs to this run.
    // A page without one is passed over and keeps the attached text it had.
    if (!platform::pathExists(text)) continue;
    if (!opened) {
      // Opened at the first text found, so a run without any does not open the store. A failure
      // here answers 0, as nothing is stored yet.
      if (!store.Open(job)) return stored;
      opened = true;
    }
    // Declining skips this page only; the later ones are still handled.
    if (ask && !page.item.TextExt.empty() &&
        job.Ask("すでに 文書「 " + FileNameOf(page.item) + " 」にはテキストファイルが存在します。\n上書きしてもよろしいですか？",
                platform::Buttons::OkCancel, platform::Icon::Question, kOcrCaption) != platform::Answer::Ok)
      continue;
    const std::string target = AttachedOcrTextOf(page.folder, page.item);
    const std::string targetName = FileNameOf(page.item) + ".TXT";
    switch (InstallAttachedText(text, target, store.DocumentNamed(page, targetName))) {
      case InstallResult::Installed:
        // The file is in place before the record is made; a page counts only when both worked.
        if (store.Record(page, today, job)) ++stored;
        break;
      case InstallResult::BelongsToOtherDocument:
        job.ReportError("文書「 " + targetName + " 」があるため、文書「 " + FileNameOf(page.item) +
                            " 」のテキストファイルを作成できません。",
                        kOcrCaption);
        break;
      case InstallResult::Failed:
        job.ReportError("テキストファイル「" + target + "」を書き込めませんでした。", kOcrCaption);
        break;
    }
  }
  return stored;
}

// The pages converted into "ocrin" under the preparation's progress, as a
// job with an engine of its own, which the dialogs run off the window's
// thread: fifty pages take seconds, in which the window repaints. False
// when nothing is to be read: no folder or engine, or a stop asked for.
bool prepare(std::vector<OcrPage>& pages, const OcrRunFlags& flags, const OcrRunSettings& settings,
             OcrRunDelegate& delegate) {
  const std::string ocrIn = PrepareOcrFolder();
  if (ocrIn.empty()) return false;
  delegate.PreparationStarted();
  delegate.SetProgressText("OCR準備中...");
  // Stays false when no engine can be made, so the run then ends as a stopped one does.
  bool whole = false;
  delegate.RunPreparation([&](JobDelegate& job) {
    const std::unique_ptr<ImageEngine> engine = MakeImageEngine();
    if (!engine) return;
    // A stop asked for while the pages are converted ends the run before
    // any page is read: only copies in "ocrin" were made, so nothing is lost.
    whole = PrepareImagesForOcr(*engine, pages, ocrIn, flags.keepGrey, flags.keepColour, settings.bmpResolution,
                                [&](int i) {
                                  job.SetProgressDetail(std::to_string(i + 1) + " 件目");
                                  return !job.PumpAndCheckCancel();
                                });
  });
  delegate.PreparationEnded();
  return whole;
}

}  // namespace

OcrRunResult RunOcrRoad(DocumentSelection& selection, OcrTextStore& store, CFD3Doc& document,
                        const OcrRunSettings& settings, OcrReading reading, OcrRunDelegate& delegate) {
  OcrRunResult result;
  // Set first, so that each early return below answers a run given up.
  result.givenUp = true;
  const OcrRunFlags flags = OcrRunFlagsOf(settings.ocrLevel, settings.ocrProgram);
  // A setting of -1 already sends this run to the sibling, because OcrRunFlagsOf compares the
  // setting only with 0; the flag marks just that case.
  result.programSetToOne = settings.ocrLevel >= 4 && settings.ocrProgram == -1;
  if (reading == OcrReading::Interactive && !store.ReadyForDialog(delegate)) return result;

  // flags.limit is 100 for a sibling from level 7, otherwise 50. Where a larger selection is
  // refused, the store gives the figure to hold it against.
  const int limit = settings.refuseOverLimit ? store.RefusalLimit(flags.limit) : flags.limit;
  std::vector<OcrPage> pages;
  if (!CollectOcrPages(selection, pages, static_cast<std::size_t>(limit))) return result;
  if (pages.empty()) {
    delegate.ReportError("画像データが選択されていません。", kOcrCaption);
    return result;
  }
  if (pages.size() > static_cast<std::size_t>(limit)) {
    if (settings.refuseOverLimit) {
      delegate.ReportError(store.OverLimitRefusal(limit), kOcrCaption);
      return result;
    }
    if (!cutToLimit(pages, limit, delegate)) return result;
  }
  // Pages that could not be converted have left the list, so it can be empty even after a
  // preparation that ran to its end.
  if (!prepare(pages, flags, settings, delegate) || pages.empty()) return result;

  // The texts wait in the work folder until the reading is over; when it answers false, none is
  // installed.
  if (delegate.ReadPages(pages, reading, settings, flags, result))
    result.stored = storeTexts(pages, store, settings.askBeforeReplacing, delegate);
  return result;
}
