#pragma once
// The OCR commands' dialogs around the document's OCR road
// (document/ocr_run.h): the preparation's progress dialog, the batch's
// progress dialog with the OCR control, the sibling application or a given
// recogniser, and the interactive OCR dialog.

#include "document/ocr_run.h"

#include <functional>
#include <memory>

class OcrDlg;
class OcrProgressDlg;
class QWidget;
struct KankyoSettings;

// The run's settings from the program's: the sibling application's level
// as its lookup finds it, and the OCR and BMP settings.
OcrRunSettings OcrRunSettingsOf(const KankyoSettings& kankyo);

// Hooks for tests and the benchmark: the recogniser to use instead of the
// control's, and a look at the progress or interactive dialog before it
// runs.
struct OcrRunHooks {
  std::function<std::unique_ptr<PageRecogniser>()> makeRecogniser;
  std::function<void(OcrProgressDlg&)> onProgressDialog;
  std::function<void(OcrDlg&)> onDialog;
};

// RunOcrRoad with the dialogs over parent.
OcrRunResult RunOcr(DocumentSelection& selection, OcrTextStore& store, CFD3Doc& document,
                    const OcrRunSettings& settings, OcrReading reading, QWidget* parent,
                    const OcrRunHooks& hooks = {});
