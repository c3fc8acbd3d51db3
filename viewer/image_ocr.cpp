// The viewer's OCR of a region: the region's image goes to the OCR work
// file as a black-and-white BMP, the OCR settings dialog reads it, and its
// text goes to the attached text or the comment.

#include "viewer/image_view.h"

#include "document/app_profile.h"
#include "platform/file_ops.h"
#include "platform/imaging/image.h"
#include "platform/program_folder.h"
#include "dialogs/image_ctrl.h"
#include "dialogs/ocr_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <leptonica/allheaders.h>

namespace img = platform::imaging;

namespace {

constexpr const char* kOutputToKey = "OcrParamOutputTo";

}  // namespace

// Returns true only when the dialog was accepted with a recognised text and the signal has gone
// out. An empty region or a missing image ends it before any prompt is shown.
bool ImageView::RecogniseRegion(const QRect& requested) {
  const QRect region = requested.normalized().intersected(QRect(QPoint(0, 0), imageSize()));
  const std::shared_ptr<img::Image> held = img::findImage(ctrl_->GetImageHandle());
  if (region.isEmpty() || !held || !held->pix()) return false;
  emit prompt(QStringLiteral("画像を処理しています"));
  BOX* box = boxCreate(region.x(), region.y(), region.width(), region.height());
  img::PixPtr part(pixClipRectangle(held->pix(), box, nullptr));
  boxDestroy(&box);
  // Deeper images are thresholded at 128, so the work file is 1-bit whatever the page's depth.
  if (part && pixGetDepth(part.get()) != 1) part.reset(pixConvertTo1(part.get(), 128));
  const std::string folder = workFolder_.empty() ? platform::workFolder(platform::workfolder::kTmp) : workFolder_;
  platform::makeFolders(folder);
  const std::string work = folder + "/OCR.BMP";
  if (!part) {
    emit prompt(QString());
    return false;
  }
  // The page's resolution goes onto the crop before writing, so that the BMP carries it.
  pixSetResolution(part.get(), held->xResolution(), held->yResolution());
  const bool written = pixWrite(work.c_str(), part.get(), IFF_BMP) == 0;
  // The dialog works from the file, so the pixels need not stay in memory while it is open.
  part.reset();
  bool stored = false;
  if (written) {
    const auto profile = OpenAppProfile();
    OcrParams params = ReadOcrParams();
    const int target = profile->value(BrowserKey(QString::fromLatin1(kOutputToKey)), 0).toInt();
    OcrSettingsDlg dialog(platform::workFolder(platform::workfolder::kOcrOcx) + "/", work, xResolution(), this);
    dialog.SetParams(params, target);
    emit prompt(QStringLiteral("OCR起動中"));
    const int answer = ocrDialogRunner_ ? ocrDialogRunner_(dialog) : dialog.exec();
    // Settings and output target are stored whatever the answer, so a cancelled dialog still keeps
    // them.
    SaveOcrParams(dialog.controls().Get());
    profile->setValue(BrowserKey(QString::fromLatin1(kOutputToKey)), dialog.outputTarget());
    if (answer == QDialog::Accepted && dialog.succeeded()) {
      emit ocrTextRecognised(QString::fromStdString(dialog.resultText()), dialog.outputTarget());
      stored = true;
    }
  }
  // Removal waits until the dialog has finished with the file; a failed write comes through here
  // too.
  platform::removeFile(work);
  emit prompt(QString());
  viewport()->update();
  return stored;
}
