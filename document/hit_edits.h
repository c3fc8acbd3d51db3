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
//   RecordsChanged                a hit's records were changed behind it
//                                 (the dialogs that write its folder's rows)
//
// A hit names its folder by the search database's folder number.

#include "document/document_edits.h"
#include "document/page_edits.h"

#include <functional>
#include <string>

class CFD3Doc;
class FolderDatabase;
class SearchDatabase;

struct HitKey {
  int folderNo = 0;
  int kind = 0;  // 1 stack, 0 single item
  int number = 0;
  bool operator==(const HitKey&) const = default;
};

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
  // hit that shows it (its stack's, when stacked) is announced.
  EditResult StoreOcrText(int folderNo, const ItemInfo& item, int today);
  // Announces the hit after its rows were written by others.
  void RecordsChanged(const HitKey& hit);

  SearchDatabase& Database() { return database_; }

 private:
  // The hit's folder's catalogue, open, and its path; null when it cannot
  // be opened.
  FolderDatabase* folderOf(int folderNo, std::string& path);
  void announce(const HitKey& hit, FolderDatabase& db);

  SearchDatabase& database_;
  CFD3Doc* open_;
  Announcement announcement_;
};
