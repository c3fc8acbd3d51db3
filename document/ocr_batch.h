#pragma once
// The OCR road's core: which recogniser a run goes to and how many images
// it takes, the pages of a run, and how a recognised text becomes the
// attached text file of its document. The recognisers of the dialogs
// library (ocr_control_host, ocr_sibling) and its OCR dialogs build on
// it, over the pages that ocr_preparation prepares.
//
//   OcrRunFlags, OcrRunFlagsOf, OcrRunLimit      the road and its limit
//   OcrPage (document/ocr_page.h)                one image of a run
//   OcrTextPathOf                                where a prepared image's text goes
//   EncodeOcrText, WriteOcrText                  the recogniser's text as a file
//   ToHalfWidth                                  the half-width output mode
//   TrimSiblingText                              the sibling's list-road text
//   AttachedOcrTextOf, InstallAttachedText       the document's attached text
//   PageRecogniser, RunOcrPages                  the batch over the prepared pages
//   OcrBatchSteps                                the same batch one step at a time
//   RunOcrPagesOffGuiThread                      the batch on a thread of its own

#include "catalogue/catalogue_records.h"
#include "document/ocr_page.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class JobDelegate;

// Images in one run of the OCR control.
inline constexpr int kControlRunLimit = 50;

struct OcrRunFlags {
  bool useSibling = false;  // the sibling OCR application reads the run
  bool keepGrey = true;     // grey and colour images are not reduced to black and white
  bool keepColour = true;   // colour images stay colour (as JPEG)
  int limit = kControlRunLimit;  // images in one run
};

// ocrLevel: what the sibling's lookup found (0 none, 1 too old, 4 to 7);
// ocrProgram: the setting KankyoOCRProgram (0 always the control). The
// limit is the sibling's (OcrRunLimit) only when the run goes to it.
OcrRunFlags OcrRunFlagsOf(int ocrLevel, int ocrProgram);
// What the sibling application of ocrLevel takes in one run or hand-off:
// 100 images from level 7, else 50.
int OcrRunLimit(int ocrLevel);

// The file a recogniser writes a prepared image's text to: its whole name
// with ".TXT" added.
std::string OcrTextPathOf(const std::string& preparedPath);

// The recogniser's text (UTF-8) as the bytes of an attached text: Shift-JIS
// with CR LF line ends. Characters without a Shift-JIS code become "?".
std::string EncodeOcrText(std::string_view utf8);
// Writes the encoded text to path (replaced only once the new text is
// whole). False when it could not.
bool WriteOcrText(const std::string& path, std::string_view utf8);

// Full-width katakana, letters, digits and the usual marks to their
// half-width forms; everything else as it was.
std::string ToHalfWidth(std::string_view utf8);

// The text of one page as the sibling application's list road hands it
// over: only a trailing NUL, CR or LF is dropped, never a character.
std::string TrimSiblingText(std::string text);

// The attached text file of a page: folder/Title.Ext.TXT.
std::string AttachedOcrTextOf(const std::string& folder, const ItemInfo& item);

enum class InstallResult { Installed, BelongsToOtherDocument, Failed };
// Puts the text file `textFile` in place as the page's attached text. The
// old text is replaced only once the new one is whole (written beside it
// and renamed over it). A file of that name that is itself a document of
// the folder (Title "a.bmp", Ext "TXT") is never touched:
// otherDocumentNamed tells whether one is.
InstallResult InstallAttachedText(const std::string& textFile, const std::string& target,
                                  bool otherDocumentNamed);

// The batch's recogniser of one page.
class PageRecogniser {
 public:
  virtual ~PageRecogniser() = default;
  // Before the first page; false ends the batch (the recogniser told why).
  virtual bool Start() = 0;
  virtual bool Load(const std::string& path) = 0;
  // The page's text (UTF-8, half-width applied); false when it failed.
  virtual bool Recognise(int resolution, std::string* text) = 0;
  virtual void Finish() {}
  // False for a recogniser whose calls must stay on the GUI thread (one that
  // drives another application and its windows).
  virtual bool MayRunOffGuiThread() const { return true; }
};

// Runs the batch: each prepared page loaded and recognised; a text that is
// not empty goes to OcrTextPathOf(prepared). pump() runs between the steps
// and answers whether to stop; onPage(i) runs as page i (0-based) begins.
enum class OcrBatchOutcome { Done, Stopped, Failed, NotStarted };
OcrBatchOutcome RunOcrPages(PageRecogniser& recogniser, const std::vector<OcrPage>& pages,
                            const std::function<bool()>& pump, const std::function<void(int)>& onPage);

// The batch of RunOcrPages one step at a time (the recogniser's start, then
// each page's load and its reading), so that a caller on the GUI thread can
// return to its event loop between the steps instead of pumping events
// inside them. stop is asked where RunOcrPages asks its pump, and onPage
// runs as a page begins. Step gives the outcome once the batch is over (the
// recogniser then finished), and nothing while it goes on.
class OcrBatchSteps {
 public:
  OcrBatchSteps(PageRecogniser& recogniser, const std::vector<OcrPage>& pages)
      : recogniser_(recogniser), pages_(pages) {}
  std::optional<OcrBatchOutcome> Step(const std::function<bool()>& stop, const std::function<void(int)>& onPage);

 private:
  enum class Next { Start, Load, Recognise };
  OcrBatchOutcome finish(OcrBatchOutcome outcome);

  PageRecogniser& recogniser_;
  const std::vector<OcrPage>& pages_;
  Next next_ = Next::Start;
  std::size_t page_ = 0;
  bool loaded_ = false;
  std::optional<OcrBatchOutcome> over_;
};

// RunOcrPages on a thread of its own while the calling thread's event loop
// runs (RunJobOffGuiThread), so the window stays live while pages are read.
// Each page start (onPage) and each cancel point (display's
// TakeCancelRequest) is answered on the calling thread while the reading
// waits, so a stop given as a page starts is seen before that page is read,
// and what the user sees comes in page order. Boxes the recogniser shows go
// to display. A recogniser that must stay on the GUI thread reads in place,
// its cancel points pumping through display.
OcrBatchOutcome RunOcrPagesOffGuiThread(PageRecogniser& recogniser, const std::vector<OcrPage>& pages,
                                        JobDelegate& display, const std::function<void(int)>& onPage);
