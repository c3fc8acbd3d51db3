#pragma once
// Handing the selected documents of a pane to an application: the
// registered applications (started with the documents' files), the
// program's own actions behind negative codes (print, mail, OCR and the
// hand-offs to the sibling applications), and mail. The folder board, the
// list and the search dialog's hit board all come here, each with a
// DocumentSelection of its own.
//
//   DocumentSelection, FolderSelection, HitSelection   the selected documents
//                                        of a pane (the document's, included here)
//   LaunchApplication                    a registered application on the selection
//   RunBuiltInApplication                the negative codes
//   MailSelection                        the documents and their attached texts by mail
//   HandOffSelection                     images to Lumora, Cardello or Penwise
//
// Dates of last access are stamped only after the start, the mail or the
// hand-off went out.

#include "catalogue/catalogue_records.h"
#include "catalogue/job_delegate.h"
#include "document/app_registration.h"
#include "document/document_selection.h"
#include "document/handoff_documents.h"

#include <functional>
#include <string>
#include <vector>

class CFD3Doc;

// What the pane lends to the program's own actions.
struct LaunchServices {
  CFD3Doc* document = nullptr;  // work folder and imaging control
  // The print settings: images, and the other files of the chosen kinds.
  bool printImages = false;
  bool printOthers = false;
  std::function<void()> print;         // the view's print command
  std::function<void()> ocrSelection;  // the view's OCR of the selected images
  // Recognises the images into their attached texts before a start (pages
  // of the OCR-text preparation that have no text yet, one document each,
  // with its folder); true when that failed. Without it such a launch is
  // refused.
  std::function<bool(const std::vector<SelectedDocument>& pages)> recognise;
  // Where the road's questions and errors go; the program's message boxes
  // when null.
  JobDelegate* delegate = nullptr;
  // Opens the documents' folder before their files are gathered; when it
  // will not, folderNotOpen is told and nothing is started. Null: the
  // selection opens its folders as it reads.
  std::function<bool()> openFolder;
  std::string folderNotOpen;
};

void LaunchApplication(const AppRegistration& application, DocumentSelection& selection,
                       const LaunchServices& services);
void RunBuiltInApplication(int code, const QString& programPath, DocumentSelection& selection,
                           const LaunchServices& services);
// True when the mail program was started.
bool MailSelection(DocumentSelection& selection, CFD3Doc& document, JobDelegate& delegate = MessageBoxDelegate());
// True when the launcher was started.
bool HandOffSelection(HandOffTarget target, DocumentSelection& selection, CFD3Doc& document,
                      const QString& programPath = {}, JobDelegate& delegate = MessageBoxDelegate());
