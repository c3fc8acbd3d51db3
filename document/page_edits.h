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
//
// Reading the folder's documents stays with the catalogue's queries.

#include "catalogue/ann_box.h"
#include "catalogue/catalogue_records.h"
#include "document/document_rename.h"

#include <optional>
#include <string>
#include <vector>

class CFD3Doc;
class FolderDatabase;
class ImageEngine;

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
  // saved (with its text extension and official date); page follows. The
  // entry is told only when this changes the stored row.
  int RecordPageLeft(ItemInfo& page, bool saved);
  std::vector<AnnBox> PageAnnotations(int itemNo);
  // Replaces every box of the page in one transaction; the catalogue's code.
  int SaveAnnotations(int itemNo, const std::vector<AnnBox>& boxes);
  // The page's stored thumbnail replaced by one of the image engine holds
  // (none is kept when it cannot be made, or engine is null because the
  // page could not be read); the catalogue's code.
  int StoreThumbnail(const ItemInfo& page, ImageEngine* engine);

 private:
  // The entry that shows page (its stack's, when stacked) changed.
  void announcePage(const ItemInfo& page);
  void announce(int kind, int number);
  PageEditResult rowFailed(int code) const;

  CFD3Doc* document_ = nullptr;
  FolderDatabase& db_;
  std::string folder_;
};
