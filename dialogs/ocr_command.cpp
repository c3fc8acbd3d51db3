#include "dialogs/ocr_command.h"

#include "catalogue/job_thread.h"
#include "dialogs/progress_dialogs.h"
#include "document/sibling_applications.h"
#include "document/kankyo_settings.h"
#include "dialogs/ocr_control_host.h"
#include "dialogs/ocr_dialogs.h"
#include "dialogs/ocr_interactive_dlg.h"
#include "dialogs/ocr_sibling.h"

OcrRunSettings OcrRunSettingsOf(const KankyoSettings& kankyo) {
  OcrRunSettings settings;
  settings.ocrLevel = FindOcrApplication();
  settings.ocrProgram = kankyo.KankyoOCRProgram;
  settings.language = kankyo.KankyoOCRLanguage;
  settings.stringType = kankyo.KankyoOCRStringType;
  settings.bmpResolution = kankyo.KankyoBmpRes;
  return settings;
}

namespace {

// The road's dialogs: a progress dialog while the pages are prepared, then
// the batch's progress dialog or the interactive OCR dialog.
class OcrDialogDelegate final : public OcrRunDelegate {
 public:
  OcrDialogDelegate(QWidget* parent, const OcrRunHooks& hooks) : parent_(parent), hooks_(hooks) {}

  bool PumpAndCheckCancel() override { return preparation_ && preparation_->PumpAndCheckCancel(); }
  // The preparation runs as a job: its display takes the dialog's request.
  bool TakeCancelRequest() override { return preparation_ && preparation_->TakeCancelRequest(); }
  void SetProgressText(const std::string& text) override {
    if (preparation_) preparation_->SetProgressText(text);
  }
  void SetProgressDetail(const std::string& text) override {
    if (preparation_) preparation_->SetProgressDetail(text);
  }
  void PreparationStarted() override {
    preparation_ = std::make_unique<GeneralProgressDlg>();
    preparation_->setWindowTitle(QStringLiteral("OCR"));
    preparation_->Create(parent_);
  }
  // Off the window's thread: fifty images take seconds to convert.
  void RunPreparation(const std::function<void(JobDelegate&)>& work) override { RunJobOffGuiThread(*this, work); }
  void PreparationEnded() override {
    if (preparation_) preparation_->Close();
    preparation_.reset();
  }
  bool ReadPages(std::vector<OcrPage>& pages, OcrReading reading, const OcrRunSettings& settings,
                 const OcrRunFlags& flags, OcrRunResult& result) override {
    return reading == OcrReading::Batch ? readBatch(pages, flags, settings, result)
                                        : readInteractively(pages, settings, result);
  }

 private:
  // The batch: every page recognised in turn under the progress dialog; what
  // was read before a stop is kept. False when no recogniser could be made.
  bool readBatch(std::vector<OcrPage>& pages, const OcrRunFlags& flags, const OcrRunSettings& settings,
                 OcrRunResult& result) {
    OcrParams params = ReadOcrParams();
    if (settings.language != 2) params.language = static_cast<short>(settings.language);
    if (settings.stringType != 2) params.halfWidth = static_cast<short>(settings.stringType);
    std::unique_ptr<CZeqOcr3> control;
    std::unique_ptr<PageRecogniser> recogniser;
    if (hooks_.makeRecogniser) {
      recogniser = hooks_.makeRecogniser();
    } else if (flags.useSibling) {
      recogniser = std::make_unique<LumoraPageRecogniser>(params);
    } else {
      control = CreateOcrControl();
      if (!control) return false;
      recogniser = std::make_unique<ControlRecogniser>(*control, OcrDictionaryOf(settings), params);
    }
    result.givenUp = false;
    // The control reads without its window, off the dialog's thread.
    OcrProgressDlg dialog(*recogniser, pages, parent_);
    if (hooks_.onProgressDialog) hooks_.onProgressDialog(dialog);
    result.ranToEnd = dialog.exec() == 1;
    return true;
  }

  // The interactive dialog: the user reads and corrects the pages; true when
  // it ended with OK, so that its texts are kept.
  bool readInteractively(std::vector<OcrPage>& pages, const OcrRunSettings& settings, OcrRunResult& result) {
    std::unique_ptr<CZeqOcr3> control = CreateOcrControl();
    if (!control) return false;
    result.givenUp = false;
    OcrDlg dialog(*control, OcrDictionaryOf(settings), pages, settings.language, settings.stringType, parent_);
    if (hooks_.onDialog) hooks_.onDialog(dialog);
    return dialog.exec() == QDialog::Accepted;
  }

  QWidget* parent_;
  const OcrRunHooks& hooks_;
  std::unique_ptr<GeneralProgressDlg> preparation_;
};

}  // namespace

OcrRunResult RunOcr(DocumentSelection& selection, OcrTextStore& store, CFD3Doc& document,
                    const OcrRunSettings& settings, OcrReading reading, QWidget* parent, const OcrRunHooks& hooks) {
  OcrDialogDelegate delegate(parent, hooks);
  return RunOcrRoad(selection, store, document, settings, reading, delegate);
}
