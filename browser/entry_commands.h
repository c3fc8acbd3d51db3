#pragma once
// EntryCommands: what the user does to documents from the folder board,
// the list and the search dialog's hit board, in one place. The panes turn
// their selection into entry indices, call a command and show its result;
// the command reads and writes the catalogue through the panes' EntrySource
// and leaves the files to the document's file operations; a rename goes
// through the document's edits (EntrySource::RenameStack, RenameDocument).
//
//   RenameStack, RenameDocument   a new title from an in-place edit
//   ConfirmDelete, DeleteEntries, DeleteEntry   documents to the trash or for good
//   Duplicate      copies in the documents' own folders, shown as new entries
//   Export         the documents' files written where the user says
//   Ocr            the documents' images read into their attached texts
//   Launch, Mail   the documents handed to a registered application, or mailed
//   Open           a page image in the viewer, another file in its application
//   Rotate         the documents' image pages turned on disk
//   ShowResult, ShowFailures   a result's message, as every pane shows it
//
// Every command answers with a CommandResult: done, cancelled (nothing to
// do, or the user said no), refused (the user's input is wrong and may be
// corrected: a pane that edits in place opens the edit again) or failed (a
// file or the catalogue would not; correcting the input would not help).
// A result's message is what the pane shows (empty when nothing is to be
// shown, or when a catalogue failure has been shown already); the
// catalogue failures a command met on the way, which did not stop it or
// are its reason, come with it and are shown first.

#include "catalogue/job_delegate.h"
#include "document/document_duplicate.h"
#include "document/document_edits.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CFD3Doc;
class EntrySource;
class QWidget;
struct AppRegistration;
struct LaunchServices;
struct OcrRunResult;
struct OcrRunSettings;
struct ItemInfo;
struct StackInfo;

enum class CommandStatus { Done, Cancelled, Refused, Failed };

struct CommandResult {
  CommandStatus status = CommandStatus::Done;
  std::string message;
  // The entries the command changed (by index, as the source had them).
  std::vector<int> changed;
  // The catalogue's failures in the order met.
  std::vector<EditFailure> failures;

  bool done() const { return status == CommandStatus::Done; }
  static CommandResult Done(std::vector<int> changed) { return {CommandStatus::Done, {}, std::move(changed), {}}; }
  static CommandResult Cancelled() { return {CommandStatus::Cancelled, {}, {}, {}}; }
  static CommandResult Refused(std::string message) { return {CommandStatus::Refused, std::move(message), {}, {}}; }
  static CommandResult Failed(std::string message = {}) { return {CommandStatus::Failed, std::move(message), {}, {}}; }
};

// What a command says where the panes' own words differ: the list's rows
// and the board's tiles (the folder's and the search dialog's) run the same
// commands but tell some of their refusals apart.
struct EntryCommandWords {
  // The message of a refused title (FindInvalidTitleChar, CheckTitle);
  // stack: a stack's title.
  const char* (*titleCheck)(int check, bool stack) = nullptr;
  // The entries' folder would not open, per command; empty: the command
  // fails without a word of its own (the catalogue's message, if any, has
  // been shown).
  std::string renameFolderNotOpen;
  std::string deleteFolderNotOpen;
  std::string exportFolderNotOpen;
  std::string launchFolderNotOpen;

  // The list pane's words.
  static EntryCommandWords List();
  // The board's: its in-place title editor's words.
  static EntryCommandWords Board();
};

class EntryCommands {
 public:
  // The captions of the commands' messages.
  static constexpr const char* kRenameCaption = "タイトルの変更";
  static constexpr const char* kDeleteCaption = "文書の削除";
  static constexpr const char* kLaunchCaption = "アプリケーションの起動";

  explicit EntryCommands(EntrySource& source, EntryCommandWords words = EntryCommandWords::Board())
      : source_(source), words_(words) {}

  // The stack of entry index takes the typed title (white space around it
  // dropped); its dates become today. Cancelled when the title is the one
  // it has. Whoever shows the entry follows the edit's announcement.
  CommandResult RenameStack(int index, const std::string& typed);
  // The document of entry index (a single item, or a stack's current page)
  // takes the typed title and keeps its extension. Its file and attached
  // text take the new name first, both or neither; the catalogue row follows
  // and, when it cannot be written, the files get their old names back. A
  // stack's dates become today with its page's. Cancelled when unchanged.
  CommandResult RenameDocument(int index, const std::string& typed);

  // The question before a delete of the given entries: with none, a notice
  // and nothing; else, when the user wants them gone (forGood: past the
  // trash), the indices those documents have once the question is answered
  // (see ChosenEntries).
  std::optional<std::vector<int>> ConfirmDelete(const std::vector<int>& indices, bool forGood);
  // The documents of the given entries, from the last index down so that
  // the indices still to come stay put. Done (or failed, naming the files
  // that stayed) lists the entries deleted.
  CommandResult DeleteEntries(std::vector<int> indices, bool toTrash);
  // One entry's document: its records are read first (a document that
  // cannot be read is left whole), its catalogue rows go before its files,
  // so that a row never names a missing file, and the entry leaves the list.
  // A file that cannot be deleted stays, named in the failure's message.
  CommandResult DeleteEntry(int index, bool toTrash);

  // Where a copy lands: unplaced (the list's copies, placed when the board
  // shows them), at the source's X + 1 (a board that arranges itself), or
  // 20 pixels right of and below the source.
  static constexpr int kCopyUnplaced = duplicate::kUnplaced;
  static constexpr int kCopyBesideAuto = duplicate::kBesideAuto;
  static constexpr int kCopyOffset = duplicate::kOffset;
  struct DuplicateRequest {
    int placement = kCopyUnplaced;
    // A stack's current page is copied as a single item (else every page,
    // stacked again).
    bool currentPageOnly = false;
    // The copies join the list as entries of their own (a paste reloads the
    // folder instead).
    bool addEntries = true;
    int folderMax = 2000;  // the most items a folder may hold
  };
  // Copies of the given entries in their own folders, in the given order,
  // under free copy titles; a stack's pages are stacked again under a free
  // stack title. Ends at the first entry not copied: refused (the folder is
  // full), failed (its message) or cancelled through progress (the pages
  // of a stack copied before are stacked all the same). Done, failed or
  // cancelled lists the new entries.
  CommandResult Duplicate(const std::vector<int>& indices, const DuplicateRequest& request,
                          JobDelegate* progress = nullptr);

  // The export dialog for each file of the given entries (a stack: its
  // pages in order), each document read from its own folder. A document
  // that cannot be read ends the command before any dialog (failed). The
  // lender lends its imaging control; parent owns the dialogs.
  CommandResult Export(const std::vector<int>& indices, CFD3Doc& lender, QWidget* parent);

  // The image pages of the given entries read into their attached texts,
  // each recorded in its own folder: the sibling application reads them as
  // a batch, else the user reads them in the interactive OCR dialog. Done
  // lists the entries when a text was stored (their pictures show it);
  // run, when given, gets the OCR road's own result.
  CommandResult Ocr(const std::vector<int>& indices, CFD3Doc& lender, const OcrRunSettings& settings,
                    QWidget* parent, OcrRunResult* run = nullptr);

  // Registered application on the given entries, each document read from
  // its own folder. services brings the pane's own print and OCR commands
  // and its print flags; the command lends the lender and, unless the pane
  // brings its own, reads the images that the application wants as text
  // first (without asking), each recorded in its own folder. Done lists
  // the entries (their access dates may have changed).
  CommandResult Launch(const AppRegistration& application, const std::vector<int>& indices, CFD3Doc& lender,
                       LaunchServices services, const OcrRunSettings& ocr, QWidget* parent,
                       OcrRunResult* run = nullptr);
  // The entries' documents and attached texts attached to a new message;
  // cancelled with nothing selected, failed when no mail program started.
  CommandResult Mail(const std::vector<int>& indices, CFD3Doc& lender);

  // Opens entry index's document: a page image (a stack: its current page)
  // in the viewer through openInViewer (entry, page from 1), any other file
  // in the desktop's application for it, after which its (and its stack's)
  // access date is today. A missing file, a program (never started from
  // here) or a start that fails is refused with its message.
  using ViewerOpener = std::function<bool(int index, int page)>;
  CommandResult Open(int index, const ViewerOpener& openInViewer);

  // Every image page of the given entries (a stack: each of its pages)
  // turned clockwise by 90, 180 or 270 degrees (other angles: cancelled),
  // with its stored thumbnail; the rotated documents' dates become today.
  // Pages that are missing, read-only or cannot be written are told and
  // passed over. Done (or cancelled through progress, after the pages
  // before) lists the entries whose pictures are stale: single items, and
  // stacks whose current page turned.
  CommandResult Rotate(const std::vector<int>& indices, int degrees, int bmpResolution,
                       JobDelegate* progress = nullptr);

  // Shows a result's catalogue failures, then its message (nothing when it
  // has neither).
  static void ShowResult(const CommandResult& result, const std::string& caption);
  // Shows the failures an edit of the document handed back and did not show.
  static void ShowFailures(const EditResult& result);

  EntrySource& source() const { return source_; }

 private:
  // refusal: the catalogue's code when it refused the entry's rows;
  // folderClosed: the entry's folder would not open.
  CommandResult deleteEntry(int index, bool toTrash, int& refusal, bool& folderClosed);
  CommandResult renameResultOf(const PageEditResult& result, bool stack, int index, const std::string& name,
                               const std::string& textExt) const;
  CommandResult duplicateItem(int index, const DuplicateRequest& request, JobDelegate* progress);
  CommandResult duplicateStack(int index, const DuplicateRequest& request, JobDelegate* progress);

  EntrySource& source_;
  EntryCommandWords words_;
};
