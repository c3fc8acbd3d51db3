#pragma once
// The selected documents of a pane as the roads that hand them on read
// them: the launch of applications, mail, the hand-offs and the OCR. The
// folder board and the list select entries of the open folder; the search
// dialog's hit board selects hits of many folders.
//
//   SelectedDocument                   one document with its pages
//   DocumentFileOf, AttachedTextOf     a page's files
//   ReadEntryPages                     an entry's pages from its catalogue
//   DocumentSelection                  what a road reads and stamps
//   FolderSelection, HitSelection      the open folder's entries, the hits
//
// Reading never changes the catalogue; the dates of last access are
// stamped only when a road says its documents went out.

#include "catalogue/catalogue_records.h"

#include <string>
#include <vector>

class CEntryHolder;
class CFD3Doc;
class FolderDatabase;
class SearchDatabase;

// One selected document: a single item (stackNo 0, one page) or a stack
// with its pages in page order.
struct SelectedDocument {
  std::string folder;  // without trailing slash
  int folderNo = 0;    // the search database's folder number (hits only)
  int stackNo = 0;
  int currentPage = 0;  // the stack's current page number
  std::vector<ItemInfo> pages;
};

// The document file of a page: folder/title.ext.
std::string DocumentFileOf(const std::string& folder, const ItemInfo& item);
// Its attached text file: the document file's whole name, a point and the
// text extension; empty when the page has none.
std::string AttachedTextOf(const std::string& folder, const ItemInfo& item);

// The pages of an entry (kind 0 a single item, 1 a stack) in page order,
// one for a single item; false when they cannot be read (reported).
bool ReadEntryPages(FolderDatabase& source, int kind, int number, std::vector<ItemInfo>& pages);

class DocumentSelection {
 public:
  virtual ~DocumentSelection() = default;
  virtual int Count() const = 0;
  // The documents in the pane's order; false after a catalogue error (told).
  virtual bool Read(std::vector<SelectedDocument>& out) = 0;
  // Stamps the given pages (and their stacks) as accessed today.
  virtual void StampAccessed(const std::vector<SelectedDocument>& documents) = 0;
};

// The selected entries of the open folder (the folder board and the list).
class FolderSelection final : public DocumentSelection {
 public:
  FolderSelection(CFD3Doc& document, std::vector<int> entryIndices)
      : document_(document), entries_(std::move(entryIndices)) {}
  int Count() const override { return static_cast<int>(entries_.size()); }
  bool Read(std::vector<SelectedDocument>& out) override;
  void StampAccessed(const std::vector<SelectedDocument>& documents) override;

 private:
  CFD3Doc& document_;
  std::vector<int> entries_;
};

// The selected hits of the search dialog's board: each hit read from its
// own folder through the cross-folder search database (a hit entry's flags
// hold its folder number). Hits that cannot be read are left out; a folder
// whose catalogue will not open is told, once, with the catalogue's word.
class HitSelection final : public DocumentSelection {
 public:
  HitSelection(SearchDatabase& database, CEntryHolder& hits, std::vector<int> hitIndices)
      : database_(database), hits_(hits), indices_(std::move(hitIndices)) {}
  int Count() const override { return static_cast<int>(indices_.size()); }
  bool Read(std::vector<SelectedDocument>& out) override;
  void StampAccessed(const std::vector<SelectedDocument>& documents) override;

 private:
  SearchDatabase& database_;
  CEntryHolder& hits_;
  std::vector<int> indices_;
};
