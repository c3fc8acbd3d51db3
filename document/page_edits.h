#pragma once
// PageEdits: the viewer's changes to the pages and documents of one folder.
// Each applies the folder's one set of file rules (a page's file and its
// attached text are renamed by the board's own rename, RenameDocumentFiles),
// hands back what happened instead of showing a box, and, when it works on
// the document's open folder, announces the changed entry so that the board
// and the list follow (DocumentEdits::EntryRecordsChanged).
//
//   RenamePage        a page's title, its file and attached text
//   RenameStack       a stack's title
//   SaveAttributes    the registration pane's creator, keyword and comment
//   RecordPageLeft    a page's dates when the viewer leaves it
//   PageAnnotations, SaveAnnotations   the page's annotation boxes
//   StoreThumbnail    the page's thumbnail made again from its image
//   SaveAttachedText  the page's attached text written, or removed when empty
//   ReplacePageFile   the page's image file replaced by a new one whole
//   DuplicateItem, DuplicateStack   the entry commands' copies in the folder
//                     (document_duplicate.h)
//   ExportDocument    an entry's files as a document to export
//   TurnPageRecords   a page turned on disk: its boxes and thumbnail follow
//   DateTurned        the documents turned on disk dated today
//   Reads             what the viewer reads of the folder (PageReads)

#include "catalogue/ann_box.h"
#include "catalogue/catalogue_records.h"
#include "document/document_duplicate.h"
#include "document/document_edits.h"
#include "document/document_export.h"
#include "document/document_rename.h"
#include "document/page_reads.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CFD3Doc;
class FolderDatabase;
class ImageEngine;
class QSize;
struct DisplayEntry;

struct PageEditResult {
  enum class Status {
    Done,
    Unchanged,     // the same title again: nothing to do
    InvalidTitle,  // titleCheck says why (CheckTitle's code)
    TitleTaken,    // another page or stack of the folder has the title
    FilesRefused,  // files says what kept the files from their new names
    RowFailed,     // the catalogue refused (dbCode, in the user's words in
                   // failure); the files have their old names
  };
  Status status = Status::Unchanged;
  int titleCheck = 0;
  DocumentRename files = DocumentRename::Done;
  int dbCode = 0;
  std::string failure;

  bool done() const { return status == Status::Done; }
};

// What became of a file the viewer writes beside a page.
struct PageFileResult {
  enum class Status {
    Done,
    NotWritten,  // the new contents could not be written whole
    NotPlaced,   // written, but the rename over the old file failed
    NotRemoved,  // the file to remove is still there
  };
  Status status = Status::Done;
  int error = 0;  // errno, when one is known

  bool done() const { return status == Status::Done; }
};

class PageEdits {
 public:
  // The document's open folder: changes are announced to its observers.
  explicit PageEdits(CFD3Doc& document);
  // A catalogue whose entries nothing shows; folder without trailing slash.
  PageEdits(FolderDatabase& db, std::string folder);

  // page's title (and its file's and attached text's names) made title,
  // with today as its modified and accessed date; renamed receives the
  // page as stored (left as page unless Done).
  PageEditResult RenamePage(const ItemInfo& page, const std::string& title, ItemInfo& renamed);
  // Stack stackNo's title as stored; nothing when it cannot be read.
  std::optional<std::string> StackTitle(int stackNo);
  // Stack stackNo's title made title, with today's dates.
  PageEditResult RenameStack(int stackNo, const std::string& title);
  // The catalogue's code of the first write that failed (0: all written).
  int SaveAttributes(int itemNo, const std::string& creator, const std::string& keyword, const std::string& comment);
  // page's accessed date becomes today, and its modified date too when
  // saved (with its text extension and official date); page follows.
  // shown is the page's row as read to show it: the row is written, and
  // the entry told, only when page differs from it in what is stored.
  int RecordPageLeft(const ItemInfo& shown, ItemInfo& page, bool saved);
  std::vector<AnnBox> PageAnnotations(int itemNo);
  // Replaces every box of the page in one transaction; the catalogue's code.
  int SaveAnnotations(int itemNo, const std::vector<AnnBox>& boxes);
  // The page's stored thumbnail replaced by one of the image engine holds
  // (none is kept when it cannot be made, or engine is null because the
  // page could not be read); the catalogue's code.
  int StoreThumbnail(const ItemInfo& page, ImageEngine* engine);

  // The attached text at path made sjis (its bytes as stored), or removed
  // when sjis is empty; page's TextExt becomes textExt, or empty once the
  // file is gone, and is left as it was on any failure. The row follows
  // when the page is left (RecordPageLeft), which tells the board.
  PageFileResult SaveAttachedText(ItemInfo& page, const std::string& path, const std::string& textExt,
                                  const std::string& sjis);
  // The image file at path replaced by the one write puts at the temporary
  // path it is given (true: written and checked). Until the last step the
  // old file stays as it was, and nothing of the new one is left behind.
  PageFileResult ReplacePageFile(const std::string& path, const std::function<bool(const std::string& temporary)>& write);

  // duplicate::DuplicateItem and DuplicateStack in this folder; whoever
  // shows the copies adds their entries.
  duplicate::ItemCopy DuplicateItem(const ItemInfo& source, int x, int y, int placement, int folderMax,
                                    JobDelegate* progress);
  duplicate::StackCopy DuplicateStack(int stackNo, int placement, int folderMax, JobDelegate* progress);
  // CollectExportDocument for entry of this folder.
  EditResult ExportDocument(const DisplayEntry& entry, std::vector<::ExportDocument>& out);
  // page's file was turned by degrees (its first page of size before, now
  // after): its stored boxes turn with it, and its stored thumbnail when it
  // has one that can be read. Both are tried; the catalogue's failures in
  // order.
  EditResult TurnPageRecords(const ItemInfo& page, int degrees, const QSize& before, const QSize& after);
  // The stacks (or the single items) numbers, turned on disk, last modified
  // and accessed today. Whoever shows them rebuilds their pictures.
  EditResult DateTurned(const std::set<int>& numbers, bool stacks);

  const PageReads& Reads() const { return reads_; }
  // A code the folder's catalogue gave, in the words the user is shown.
  std::string FailureForUser(int code) const;

 private:
  // The entry that shows page (its stack's, when stacked) changed.
  void announcePage(const ItemInfo& page);
  void announce(int kind, int number);
  PageEditResult rowFailed(int code) const;

  CFD3Doc* document_ = nullptr;
  FolderDatabase& db_;
  std::string folder_;
  PageReads reads_;
};
