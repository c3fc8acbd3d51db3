#pragma once
// DocumentExport: documents written as files outside the folders, without
// the dialog that asks where. Each document's file (a stack: its pages in
// page order) is written where the user says for it, one file at a time,
// copied as it is or converted into an image format. The commands
// (board_export.h) collect the documents and answer the questions with the
// export dialog.
//
//   CollectExportDocument  a selected entry's files, as a document to export
//   DocumentExport::Run    the export of collected documents
//   ExportFront            what the export asks of the user, file by file
//   LastExportPath         the file last exported to (the next start folder)
//   WriteNewFile           a new file made through a temporary one beside it
//
// Later image pages of a stack are added to the first page's file only
// when the user chose a multi-page file, the format holds pages (TIFF) and
// the first page was written; otherwise each page gets its own question.
// Nothing existing is overwritten: each file is written beside its target
// and renamed into place without replacing. Cancel ends the export and
// keeps what was written before. Failures are told through the message-box
// service and the export goes on with the next file. A page that cannot be
// read is told and left out of its stack's file; a page that cannot be
// written (a full disk) drops the whole file, which is named only once all
// its pages are in it, so no shorter file passes for the document.
//
// The imaging goes through the document's imaging control.

#include "document/document_edits.h"
#include "document/file_work_window.h"

#include <functional>
#include <string>
#include <vector>

class CFD3Doc;
class ImageEngine;
class FolderDatabase;
struct DisplayEntry;

struct ExportFile {
  std::string source;
  bool image = false;
};

// One selected document: a single item (one file) or a stack's pages.
struct ExportDocument {
  bool stack = false;
  std::vector<ExportFile> files;
};

// The question for one file, with the answers of the file before as presets.
struct ExportQuestion {
  std::string folder;           // shown first
  std::string name;             // proposed
  bool image = false;           // else it is only copied as it is
  bool offerMultiPage = false;  // the first image page of a stack with more to follow
  int format = -1;              // presets: -1 none yet; format 0 copies as it is
  int bits = -1;
  int quality = -1;
  std::string sourceExtension;
  bool skipAllowed = false;     // more files follow
};

struct ExportAnswer {
  enum class Reply { Write, Skip, Cancel };
  Reply reply = Reply::Cancel;
  // With Write:
  std::string path;  // the full path, a name that no file bears
  int format = 0;
  int bits = -1;
  int quality = -1;
  bool multiPage = false;
};

// The window is brought forward before the message about a file that
// cannot be read.
class ExportFront : public FileWorkWindow {
 public:
  virtual ExportAnswer Ask(const ExportQuestion& question) = 0;
};

std::string LastExportPath();
void SetLastExportPath(const std::string& path);

// Appends the document of entry in folder (its files that exist, a stack's
// in page order) to out; not done after a catalogue failure, which comes
// back for the caller to show.
EditResult CollectExportDocument(FolderDatabase& db, const std::string& folder, const DisplayEntry& entry,
                                 std::vector<ExportDocument>& out);
// The same for entry of the document's open folder.
EditResult CollectExportDocument(CFD3Doc& doc, const DisplayEntry& entry, std::vector<ExportDocument>& out);

// Makes target, which must not exist, from a temporary file beside it that
// fill writes (given its path): renamed into place without replacing, so a
// file that appeared meanwhile is kept. 0, EEXIST, or another errno (EIO
// when fill failed); the temporary file never stays behind.
int WriteNewFile(const std::string& target, const std::function<bool(const std::string& temporary)>& fill);
// The two halves of WriteNewFile for a file filled in several steps: an
// empty file beside target (0, EEXIST when target exists, or errno), and
// its rename into place without replacing (0 or errno; the temporary file
// is gone either way).
int MakeTemporaryBeside(const std::string& target, std::string& temporary);
int PlaceTemporary(const std::string& temporary, const std::string& target);

class DocumentExport {
 public:
  // doc lends its imaging control.
  DocumentExport(CFD3Doc& doc, ExportFront& front);

  // Asks for each file in turn and writes it; the path last written is
  // remembered (LastExportPath), also after a cancel.
  void Run(const std::vector<ExportDocument>& documents);

 private:
  // One file through its question; written: a file was made.
  ExportAnswer::Reply exportOne(const ExportFile& file, bool moreFollow, bool offerMultiPage, bool& multiPage,
                                bool& written);
  bool copy(const std::string& source, const std::string& target);
  bool convert(const std::string& source, const std::string& target);
  // A stack's pages in one file: made whole under a temporary name beside
  // the target and given the target's name only after the last page.
  // startPages writes the first page (false, told, when it cannot);
  // addPage adds one; finishPages names the file, or drops it when a page
  // could not be written (that page's failure was told).
  bool startPages(const std::string& source, const std::string& target);
  void addPage(const std::string& source);
  void finishPages();
  enum class Save { NewFile, FirstPage, AddedPage };
  enum class Converted { Done, Broken, Failed };
  // source loaded and saved into path: as a new file (never over one), as
  // the first page of the file at path, or as a page added to it. Broken:
  // source could not be read; a failure is told naming `shown`.
  Converted convertInto(const std::string& source, const std::string& path, Save how, const std::string& shown);

  struct MultiPageFile {
    std::string target;     // empty: none in the making
    std::string temporary;  // beside target
    bool failed = false;    // a page could not be written
  };

  CFD3Doc& doc_;
  ExportFront& front_;
  // The choices carried from one file to the next.
  std::string path_;  // the file last written (or chosen)
  int format_ = -1;   // -1: not chosen yet; 0: copied as it is
  int bits_ = -1;
  int quality_ = -1;
  MultiPageFile pages_;
};
