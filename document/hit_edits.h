#pragma once
// HitEdits: the document's changes to the search dialog's hits, documents
// of any folder the search database reaches. Each goes through the code of
// the open folder's own edits (DocumentEdits, PageEdits: one set of file
// rules), hands back a typed result instead of showing a box, and announces
// the changed hit once: the hit board follows the announcement, and when
// the hit lies in the folder the browser holds open, the document announces
// the entry that shows it as well, so that the folder's panes follow too.
//
//   RenameStack, RenameDocument   the hit board's in-place title edit
//   StoreOcrText                  a hit's recognised text recorded as attached
//   StackTitles                   a stack hit's title change for its dialog
//   ReorderPages                  a stack hit's pages in a new order
//   Properties                    a hit's property dialog's reads and stores
//   SetCurrentPage                the page a stack hit shows
//   RecordOpened                  a hit's document opened: accessed today
//   UnregisterEntry               a hit's rows out of its folder's catalogue
//   FolderEdits                   the entry commands' work in a hit's folder
//   RecordsChanged                a hit's records were changed behind it
//                                 (the dialogs that write its folder's rows)
//
// A hit names its folder by the search database's folder number.

#include "document/document_edits.h"
#include "document/page_edits.h"

#include <functional>
#include <optional>
#include <string>

class CFD3Doc;
class FolderDatabase;
class PropertyEdit;
class SearchDatabase;
class StackTitleEdit;

struct HitKey {
  int folderNo = 0;
  int kind = 0;  // 1 stack, 0 single item
  int number = 0;
  bool isStack() const { return kind == 1; }
  bool operator==(const HitKey&) const = default;
};

// The search reads the folder the browser holds open through the browser's
// own catalogue, which HitEdits then recognises as the open folder's;
// nothing is lent without a document or with no folder open.
void LendOpenFolder(SearchDatabase& search, CFD3Doc* document);

class HitEdits {
 public:
  // openDocument: the browser's document, whose folder may hold hits; null
  // when there is none.
  HitEdits(SearchDatabase& database, CFD3Doc* openDocument) : database_(database), open_(openDocument) {}

  using Announcement = std::function<void(const HitKey& hit)>;
  void SetAnnouncement(Announcement announcement) { announcement_ = std::move(announcement); }

  // The stack hit's title, with today's dates (PageEdits::RenameStack).
  PageEditResult RenameStack(const HitKey& hit, const std::string& title);
  // The document of the hit (a single item, or a stack's current page, the
  // stack then dated too) with its file and attached text
  // (RenameDocumentIn).
  PageEditResult RenameDocument(const HitKey& hit, const std::string& title);
  // item of folder folderNo has an attached text now (StoreOcrTextIn); the
  // hit that shows it (its stack's, when stacked) is announced. A folder
  // that cannot be opened is a failure, with the search's word for it.
  EditResult StoreOcrText(int folderNo, const ItemInfo& item, int today);
  // The stack hit's title change (stack_titles.h), stored into its folder
  // (StoreStackTitlesIn) and announced; nothing when the hit is no stack or
  // its folder cannot be opened.
  std::optional<StackTitleEdit> StackTitles(const HitKey& hit);
  // ReorderStackPagesIn for the stack hit, announced when a new order was
  // stored (done).
  EditResult ReorderPages(const HitKey& hit, const PageOrderDialog& dialog);
  // The hit's property dialog's reads (entry_properties.h), stored into
  // its folder (StoreItemPropertiesIn, StoreStackPropertiesIn), the hit
  // announced once a store ran; nothing when its folder cannot be opened.
  std::optional<PropertyEdit> Properties(const HitKey& hit);
  // StoreCurrentPageIn for the stack hit, announced when stored.
  EditResult SetCurrentPage(const HitKey& hit, int page);
  // StoreOpenedIn for the hit's document (itemNo: the item opened),
  // announced.
  EditResult RecordOpened(const HitKey& hit, int itemNo);
  // UnregisterEntryIn for the hit. Nothing is announced: the hit leaves the
  // list; when it lies in the open folder, the entry that shows it there
  // leaves the document's list too.
  EditResult UnregisterEntry(const HitKey& hit, const removalrecord::Removal* pending = nullptr);
  // The edits of folder folderNo's documents (page_edits.h), which nothing
  // of the open folder's hears of; nothing when it cannot be opened.
  std::optional<PageEdits> FolderEdits(int folderNo);
  // Announces the hit after its rows were written by others.
  void RecordsChanged(const HitKey& hit);
  // What folder folderNo's catalogue said last, in the user's words; the
  // search's own word when that folder would not open.
  std::string LastFailure(int folderNo);

  SearchDatabase& Database() { return database_; }

 private:
  // The hit's folder's catalogue, open, and its path; null when it cannot
  // be opened.
  FolderDatabase* folderOf(int folderNo, std::string& path);
  // The search's own word for a folder that would not open.
  EditResult folderNotOpen() const;
  void announce(const HitKey& hit, FolderDatabase& db);

  SearchDatabase& database_;
  CFD3Doc* open_;
  Announcement announcement_;
};
