#pragma once
// OCR of selected documents into their attached texts: the one road the
// folder board, the list, the search dialog's hits and the launch of an
// application that wants text all take.
//
//   OcrRunSettings      what the run reads of the program's settings
//   OcrTextStore        where the texts are recorded (folder or hits)
//   OcrPagesSelection   given pages, each with its folder, as a selection
//   OcrRunDelegate      what the user sees of a run: its questions, errors
//                       and progress, and the reading of the prepared pages
//   RunOcrRoad          collect, limit, prepare, read (through the
//                       delegate), store
//
// The OCR command gives the delegate its dialogs (dialogs/ocr_command.h).

#include "catalogue/job_delegate.h"
#include "document/document_selection.h"
#include "document/ocr_batch.h"

#include <functional>
#include <string>
#include <vector>

class CFD3Doc;
class HitEdits;
class SearchDatabase;

struct OcrRunSettings {
  int ocrLevel = 0;      // the sibling OCR application's level (0: not installed)
  int ocrProgram = -1;   // KankyoOCRProgram
  int language = 2;      // KankyoOCRLanguage (2: the OCR dialogs' own setting)
  int stringType = 2;    // KankyoOCRStringType (2: the OCR dialogs' own setting)
  int bmpResolution = 200;  // KankyoBmpRes
  // The program folder's "ocrocx" unless set.
  std::string dictionaryFolder;
  // Asks before an existing attached text is replaced (the views' and the
  // search dialog's OCR command); the launch's recognition does not.
  bool askBeforeReplacing = true;
  // A selection of more images than a run takes: the OCR commands of the
  // board, the list and the hit board refuse it, as their store says; the
  // launch's recognition asks whether to read the first ones.
  bool refuseOverLimit = false;
};

// Where the recognised texts of a selection are recorded.
class OcrTextStore {
 public:
  virtual ~OcrTextStore() = default;
  // False when the catalogue cannot be opened (told through job).
  virtual bool Open(JobDelegate& job) { return true; }
  // Whether the interactive dialog may run on a selection of these
  // documents (false: nothing to read, or told why not through job).
  virtual bool ReadyForDialog(JobDelegate& job) { return true; }
  // A command that refuses a selection over the limit (refuseOverLimit):
  // the most images it takes of a run that takes runLimit, and what it says
  // of more (caption "OCR").
  virtual int RefusalLimit(int runLimit) const { return runLimit; }
  virtual std::string OverLimitRefusal(int limit) const;
  // True when the folder holds a document whose own file is `fileName`.
  virtual bool DocumentNamed(const OcrPage& page, const std::string& fileName) = 0;
  // Records page's new text; a failure is told through job.
  virtual bool Record(const OcrPage& page, int today, JobDelegate& job) = 0;
};

// The open folder's catalogue, through the document.
class FolderOcrStore final : public OcrTextStore {
 public:
  explicit FolderOcrStore(CFD3Doc& document) : document_(document) {}
  bool Open(JobDelegate& job) override;
  // The open folder is checked before the selection is looked at: an empty
  // folder has nothing to say, one that will not open says so.
  bool ReadyForDialog(JobDelegate& job) override;
  bool DocumentNamed(const OcrPage& page, const std::string& fileName) override;
  bool Record(const OcrPage& page, int today, JobDelegate& job) override;

 private:
  CFD3Doc& document_;
};

// Search hits, each in its own folder, recorded through the hits' edits.
// The hit board hands at most 50 images to any road.
class HitOcrStore final : public OcrTextStore {
 public:
  static constexpr int kMostImages = 50;
  explicit HitOcrStore(HitEdits& edits) : edits_(edits) {}
  int RefusalLimit(int) const override { return kMostImages; }
  std::string OverLimitRefusal(int limit) const override;
  bool DocumentNamed(const OcrPage& page, const std::string& fileName) override;
  bool Record(const OcrPage& page, int today, JobDelegate& job) override;

 private:
  HitEdits& edits_;
};

struct OcrRunResult {
  bool givenUp = false;    // nothing was recognised (no images, refused, nothing prepared)
  int stored = 0;          // attached texts written
  bool ranToEnd = false;   // every page was read
  bool programSetToOne = false;  // KankyoOCRProgram -1 became 1 (the caller saves it)
};

// Given pages, each with its folder, as a selection (the launch's images
// that want text); they are stamped by the launch itself, not here.
class OcrPagesSelection final : public DocumentSelection {
 public:
  explicit OcrPagesSelection(std::vector<SelectedDocument> pages) : pages_(std::move(pages)) {}
  int Count() const override { return static_cast<int>(pages_.size()); }
  bool Read(std::vector<SelectedDocument>& out) override {
    out = pages_;
    return true;
  }
  void StampAccessed(const std::vector<SelectedDocument>&) override {}

 private:
  std::vector<SelectedDocument> pages_;
};

// How the pages of a run are read.
enum class OcrReading {
  // One after another under the progress dialog, by the OCR control, the
  // sibling application or a recogniser given by the caller; every text read is kept,
  // also those read before a stop.
  Batch,
  // In the interactive OCR dialog, where the user reads and corrects them;
  // its texts are kept only when it ends with OK. The store decides first
  // whether the dialog may run (the open folder's: an empty folder reads
  // nothing and says nothing).
  Interactive,
};

// What the user sees of a run. Questions and errors come through Ask and
// ReportError; the preparation shows its progress (the text "OCR準備中..."
// and the image at hand) between PreparationStarted and PreparationEnded;
// RunPreparation runs it; ReadPages has the prepared pages read.
class OcrRunDelegate : public JobDelegate {
 public:
  bool PumpAndCheckCancel() override { return false; }
  virtual void PreparationStarted() {}
  virtual void PreparationEnded() {}
  // Runs the preparation, which touches nothing of the window's and uses an
  // image engine of its own, and returns when it has ended: here in place,
  // the delegate showing its progress; the dialogs run it off the window's
  // thread (catalogue/job_thread.h).
  virtual void RunPreparation(const std::function<void(JobDelegate&)>& work) { work(*this); }
  // Reads the prepared pages (each text into OcrTextPathOf(prepared)); true
  // when the texts read are to be kept. Clears result.givenUp once a
  // recogniser or dialog could be made, and sets result.ranToEnd.
  virtual bool ReadPages(std::vector<OcrPage>& pages, OcrReading reading, const OcrRunSettings& settings,
                         const OcrRunFlags& flags, OcrRunResult& result) = 0;
};

// The one road of every OCR command: collects the selection's image pages
// (none: "画像データが選択されていません。"), refuses or asks when there are
// more than the limit (refuseOverLimit), converts them into "ocrin" off the
// window's thread, has them read (reading), and puts
// each text kept in place as the page's attached text file, recorded in
// the store's catalogue.
OcrRunResult RunOcrRoad(DocumentSelection& selection, OcrTextStore& store, CFD3Doc& document,
                        const OcrRunSettings& settings, OcrReading reading, OcrRunDelegate& delegate);

// The dictionary folder a run's recogniser reads.
std::string OcrDictionaryOf(const OcrRunSettings& settings);
