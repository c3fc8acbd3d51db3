#pragma once
// Copying entries, with the rows that hang on their items, between two
// folders' catalogues and within one, on the connection that FolderDatabase
// owns (folder_transfer.cpp tells why a move never loses an entry).

#include "catalogue/ann_box.h"  // EntryRef
#include "catalogue/catalogue_records.h"
#include "catalogue/folder_connection.h"
#include "catalogue/folder_items.h"

#include <string>

class FolderTransfer {
 public:
  // items removes the entry here once a move has copied it.
  FolderTransfer(FolderConnection& connection, FolderItems& items) : connection_(connection), items_(items) {}

  // Copies an entry (kind 0: single item, else stack with all its pages)
  // into the catalogue of target under new numbers; result gets the new
  // entry's kind (0 item, 1 stack) and number.
  int DupTo(int kind, int no, FolderConnection& target, EntryRef& result);
  // DupTo, then removes the entry here.
  int MoveTo(int kind, int no, FolderConnection& target, EntryRef& result);
  // Copies one item within this catalogue as a single item named title.ext.
  int DupToThisItem(int itemNo, const std::string& title, const std::string& ext, int& newItemNo);

 private:
  FolderConnection& connection_;
  FolderItems& items_;
};
