#pragma once
// PropertyEdit: one document's registration information for its property
// dialog, read from its folder's catalogue and stored back through whoever
// owns the folder's entries: DocumentEdits::Properties for the open folder
// (the entry then shows the dates stored), HitEdits::Properties for a
// search hit (the hit is announced). Reads hand back the catalogue's
// failure in the user's words instead of showing it.

#include "catalogue/catalogue_records.h"
#include "document/document_edits.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class FolderDatabase;

// A single item as its dialog shows it.
struct ItemProperties {
  ItemInfo item;
  DocumentAttributes attributes;
};

// A stack as its dialog shows it, with its pages in page order.
struct StackProperties {
  struct Page {
    ItemInfo info;
    DocumentAttributes attributes;
  };
  StackInfo stack;
  std::vector<Page> pages;
};

class PropertyEdit {
 public:
  using ItemStore = std::function<EditResult(ItemInfo& item, const ItemPropertyChange& change)>;
  using StackStore = std::function<EditResult(StackInfo& stack, const StackPropertyChange& change)>;

  // folder without a trailing slash; db holds the folder's catalogue open
  // for as long as the edit lives.
  PropertyEdit(FolderDatabase& db, std::string folder, ItemStore storeItem, StackStore storeStack)
      : db_(db), folder_(std::move(folder)), storeItem_(std::move(storeItem)), storeStack_(std::move(storeStack)) {}

  const std::string& Folder() const { return folder_; }

  // Done when the rows and attributes were read; else the first failure.
  EditResult ReadItem(int itemNo, ItemProperties& read) const;
  EditResult ReadStack(int stackNo, StackProperties& read) const;

  // StoreItemPropertiesIn / StoreStackPropertiesIn through the owner.
  EditResult StoreItem(ItemInfo& item, const ItemPropertyChange& change) const { return storeItem_(item, change); }
  EditResult StoreStack(StackInfo& stack, const StackPropertyChange& change) const {
    return storeStack_(stack, change);
  }

 private:
  // Keeps the failure of a code that is not 0; code.
  int note(EditResult& result, int code) const;
  int readAttributes(int itemNo, DocumentAttributes& attributes, EditResult& result) const;

  FolderDatabase& db_;
  std::string folder_;
  ItemStore storeItem_;
  StackStore storeStack_;
};
