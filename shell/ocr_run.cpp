/*
 * Runs OCR on the selected pages and attaches the resulting texts to their documents. RunOcr
 * collects the pages, cuts them to the limit, converts their images into a working folder, has
 * them read in a batch or in the interactive dialog, and finally lets storeTexts install and
 * record the text files. The stages share one vector of pages, and the prepared path of a page
 * leads to its text. The two stores differ in where they look up and record a document: the open
 * folder's database, or the search database by folder number.
 */
#include "shell/ocr_run.h"

#include "catalogue/search_database.h"
#include "document/fd3_doc.h"
#include "document/image_engine.h"
#include "document/ocr_preparation.h"
#include "document/sibling_applications.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/program_folder.h"
#include "platform/user_interaction.h"
#include "document/kankyo_settings.h"
#include "shell/ocr_control_host.h"
#include "shell/ocr_dialogs.h"
#include "shell/ocr_interactive_dlg.h"
#include "shell/ocr_sibling.h"
#include "dialogs/progress_dialogs.h"

#include <QFileInfo>

namespace {

constexpr const char* kOcrCaption = "OCR";

}  // namespace

// The level is looked up on each call rather than taken from the stored settings. Fields not
// assigned here, such as dictionaryFolder, keep their defaults.
OcrRunSettings OcrRunSettingsOf(const KankyoSettings& kankyo) {
  OcrRunSettings settings;
  settings.ocrLevel = FindOcrApplication();
  settings.ocrProgram = kankyo.KankyoOCRProgram;
  settings.language = kankyo.KankyoOCRLanguage;
  settings.stringType = kankyo.KankyoOCRStringType;
  settings.bmpResolution = kankyo.KankyoBmpRes;
  return settings;
}

bool FolderOcrStore::Open() {
  const std::string folder = document_.EntryList().GetFolderPath();
  if (!folder.empty() && document_.OpenFolderDatabase(folder)) return true;
  platform::messageBox("パスが不正です。(VOS:01)", platform::Buttons::Ok, platform::Icon::Warning, kOcrCaption);
  return false;
}

// An empty entry list is refused silently; only a folder that cannot be opened brings a message.
bool FolderOcrStore::ReadyForDialog() {
  if (document_.EntryList().GetCount() == 0) return false;
  const std::string folder = document_.EntryList().GetFolderPath();
  if (!folder.empty() && document_.OpenFolderDatabase(folder)) return true;
  platform::messageBox("パスが不正です。(DSOPB:01)", platform::Buttons::Ok, platform::Icon::Warning);
  return false;
}

bool FolderOcrStore::DocumentNamed(const OcrPage&, const std::string& fileName) {
  // The last point divides the name, so "a.TIF.TXT" is looked up as "a.TIF" with the extension
  // "TXT". FindItem reports success as 0, and the document exists only if found is set as well.
  const std::size_t point = fileName.rfind('.');
  int found = 0, itemNo = 0;
  return point != std::string::npos &&
         document_.Database().FindItem(fileName.substr(0, point), fileName.substr(point + 1), found, itemNo) == 0 &&
         found != 0;
}

bool FolderOcrStore::Record(const OcrPage& page, int today) {
  return StoreFolderOcrText(document_.Database(), page.item, today);
}

// Hits can lie in different folders, so the page's own folder number takes part in the lookup.
// FindFolderItem reports success as true, unlike FindItem.
bool HitOcrStore::DocumentNamed(const OcrPage& page, const std::string& fileName) {
  const std::size_t point = fileName.rfind('.');
  int found = 0;
  ItemInfo info;
  return point != std::string::npos &&
         database_.FindFolderItem(page.folderNo, fileName.substr(0, point), fileName.substr(point + 1), found, info) &&
         found != 0;
}

bool HitOcrStore::Record(const OcrPage& page, int today) {
  return StoreHitOcrText(database_, page.folderNo, page.item, today);
}

namespace {

// More pages than a run takes: asks whether to read the first `limit`;
// false when the user would rather not.
bool cutToLimit(std::vector<OcrPage>& pages, int limit) {
  if (pages.size() <= static_cast<std::size_t>(limit)) return true;
  const std::string count = std::to_string(limit);
  if (platform::messageBox("一度には " + count + "画像までしかOCRできません。\n" + count + "画像だけOCRしますか？",
                           platform::Buttons::OkCancel, platform::Icon::Question, kOcrCaption) != platform::Answer::Ok)
    return false;
  pages.resize(static_cast<std::size_t>(limit));
  return true;
}

// The default folder gets a closing slash here; a folder from the settings is passed on exactly as
// given.
std::string dictionaryOf(const OcrRunSettings& settings) {
  return settings.dictionaryFolder.empty() ? platform::workFolder(platform::workfolder::kOcrOcx) + "/"
                                           : settings.dictionaryFolder;
}

// The texts read into "ocrin" become the pages' attached texts.
int storeTexts(const std::vector<OcrPage>& pages, OcrTextStore& store, bool ask) {
  int stored = 0;
  bool opened = false;
  // Taken once, so all texts of a run carry the same date even when it passes midnight.
  const int today = platform::todayYmd();
  for (const OcrPage& page : pages) {
    const std::string text = OcrTextPathOf(page.prepared);
    // A page without a text file was not read, for example after a stop, and keeps what it had.
    if (!platform::pathExists(text)) continue;
    // The store is opened at the first text found, so a run that read nothing neither opens a
    // database nor reports a bad path.
    if (!opened) {
      if (!store.Open()) return stored;
      opened = true;
    }
    // Declining skips this document only; the loop goes on with the next page.
    if (ask && !page.item.TextExt.empty() &&
        platform::messageBox("すでに 文書「 " + FileNameOf(page.item) +
                                 " 」にはテキストファイルが存在します。\n上書きしてもよろしいですか？",
                             platform::Buttons::OkCancel, platform::Icon::Question, kOcrCaption) != platform::Answer::Ok)
      continue;
    const std::string target = AttachedOcrTextOf(page.folder, page.item);
    const std::string targetName = FileNameOf(page.item) + ".TXT";
    // The text's name may already be that of a document of its own, which must not be overwritten;
    // the store is asked about it before the file is installed.
    switch (InstallAttachedText(text, target, store.DocumentNamed(page, targetName))) {
      case InstallResult::Installed:
        // A text counts as stored only when the database has recorded it too, not when just the
        // file is in place.
        if (store.Record(page, today)) ++stored;
        break;
      case InstallResult::BelongsToOtherDocument:
        platform::messageBox("文書「 " + targetName + " 」があるため、文書「 " + FileNameOf(page.item) +
                                 " 」のテキストファイルを作成できません。",
                             platform::Buttons::Ok, platform::Icon::Warning, kOcrCaption);
        break;
      case InstallResult::Failed:
        platform::messageBox("テキストファイル「" + target + "」を書き込めませんでした。", platform::Buttons::Ok,
                             platform::Icon::Warning, kOcrCaption);
        break;
    }
  }
  return stored;
}

// The pages converted into "ocrin"; a batch shows how far it got.
bool prepare(std::vector<OcrPage>& pages, CFD3Doc& document, const OcrRunFlags& flags, const OcrRunSettings& settings,
             OcrReading reading, QWidget* parent) {
  const std::string ocrIn = PrepareOcrFolder();
  document.CreateImageEngine(true);
  ImageEngine* engine = document.imageEngine();
  if (ocrIn.empty() || !engine) return false;
  if (reading == OcrReading::Interactive) {
    PrepareImagesForOcr(*engine, pages, ocrIn, flags.keepGrey, flags.keepColour, settings.bmpResolution);
    return true;
  }
  GeneralProgressDlg progress;
  progress.setWindowTitle(QString::fromUtf8(kOcrCaption));
  progress.Create(parent);
  progress.SetMessage(QStringLiteral("OCR準備中..."));
  // The callback's index starts at 0, so the first page is shown as 1.
  PrepareImagesForOcr(*engine, pages, ocrIn, flags.keepGrey, flags.keepColour, settings.bmpResolution, [&](int i) {
    progress.SetSubMessage(QStringLiteral("%1 件目").arg(i + 1));
    progress.PumpAndCheckCancel();
  });
  progress.Close();
  return true;
}

// The batch: every page recognised in turn under the progress dialog; what
// was read before a stop is kept. False when no recogniser could be made.
bool readBatch(std::vector<OcrPage>& pages, const OcrRunFlags& flags, const OcrRunSettings& settings,
               QWidget* parent, const OcrRunHooks& hooks, OcrRunResult& result) {
  OcrParams params = ReadOcrParams();
  // The value 2 keeps what ReadOcrParams returned; any other value replaces it. The string type
  // below follows the same rule.
  if (settings.language != 2) params.language = static_cast<short>(settings.language);
  if (settings.stringType != 2) params.halfWidth = static_cast<short>(settings.stringType);
  // Declared before the recogniser and the dialog, so it is destroyed after both; the recogniser
  // is built on a reference to it.
  std::unique_ptr<CZeqOcr3> control;
  std::unique_ptr<PageRecogniser> recogniser;
  // A recogniser from the hook goes first, then the sibling application. Only the last choice
  // creates a control, so control stays null in the other two.
  if (hooks.makeRecogniser) {
    recogniser = hooks.makeRecogniser();
  } else if (flags.useSibling) {
    recogniser = std::make_unique<LumoraPageRecogniser>(params);
  } else {
    control = CreateOcrControl();
    if (!control) return false;
    recogniser = std::make_unique<ControlRecogniser>(*control, dictionaryOf(settings), params);
  }
  // Reached only with a recogniser in hand; the return above leaves givenUp true.
  result.givenUp = false;
  OcrProgressDlg dialog(*recogniser, pages, parent);
  if (control) {
    // The control's window stays inside the dialog, out of sight.
    control->window()->setParent(&dialog);
    control->window()->setObjectName(QStringLiteral("ctl10213"));
    control->window()->hide();
  }
  if (hooks.onProgressDialog) hooks.onProgressDialog(dialog);
  result.ranToEnd = dialog.exec() == 1;
  // A Qt parent deletes its children, so the window must leave the dialog before the dialog is
  // destroyed at the end of this function.
  if (control) control->window()->setParent(nullptr);
  return true;
}

// The interactive dialog: the user reads and corrects the pages; true when
// it ended with OK, so that its texts are kept.
bool readInteractively(std::vector<OcrPage>& pages, const OcrRunSettings& settings, QWidget* parent,
                       const OcrRunHooks& hooks, OcrRunResult& result) {
  std::unique_ptr<CZeqOcr3> control = CreateOcrControl();
  if (!control) return false;
  result.givenUp = false;
  // Language and string type go in unchanged; the batch's rule for the value 2 is not applied
  // here.
  OcrDlg dialog(*control, dictionaryOf(settings), pages, settings.language, settings.stringType, parent);
  if (hooks.onDialog) hooks.onDialog(dialog);
  // Closing the dialog any other way leaves the texts unstored, although the run does not count as
  // given up.
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace

OcrRunResult RunOcr(DocumentSelection& selection, OcrTextStore& store, CFD3Doc& document,
                    const OcrRunSettings& settings, OcrReading reading, QWidget* parent, const OcrRunHooks& hooks) {
  OcrRunResult result;
  // Every early return below reports a run given up; only the reading functions clear this, once
  // they have their recogniser or control.
  result.givenUp = true;
  const OcrRunFlags flags = OcrRunFlagsOf(settings.ocrLevel, settings.ocrProgram);
  // Set ahead of the first return, so the caller learns of it even when the run is given up. Level
  // 4 with program -1 gives true, level 3 gives false.
  result.programSetToOne = settings.ocrLevel >= 4 && settings.ocrProgram == -1;
  // Only the interactive run checks the store before any page is collected; a batch first opens it
  // in storeTexts.
  if (reading == OcrReading::Interactive && !store.ReadyForDialog()) return result;

  std::vector<OcrPage> pages;
  if (!CollectOcrPages(selection, pages, static_cast<std::size_t>(flags.limit))) return result;
  if (pages.empty()) {
    platform::messageBox("画像データが選択されていません。", platform::Buttons::Ok, platform::Icon::Warning, kOcrCaption);
    return result;
  }
  if (!cutToLimit(pages, flags.limit)) return result;
  // Preparation receives the vector itself and may leave it empty, so it is tested again before
  // any dialog opens.
  if (!prepare(pages, document, flags, settings, reading, parent) || pages.empty()) return result;

  const bool keep = reading == OcrReading::Batch ? readBatch(pages, flags, settings, parent, hooks, result)
                                                 : readInteractively(pages, settings, parent, hooks, result);
  if (keep) result.stored = storeTexts(pages, store, settings.askBeforeReplacing);
  return result;
}
