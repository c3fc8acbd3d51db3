#pragma once
// The thumbnail row of an item, on the connection that FolderDatabase owns.
// The picture bytes are kept as the thumbnail maker hands them over.

#include "catalogue/catalogue_records.h"
#include "catalogue/folder_connection.h"

#include <QDateTime>

class FolderThumbnails {
 public:
  explicit FolderThumbnails(FolderConnection& connection) : connection_(connection) {}

  // found = 0 and an empty row of itemNo when the item has none.
  int GetThumbInfo(int itemNo, ThumbInfo& thumb, int& found);
  // Writes the row, adding it when missing.
  int SetThumbInfo(const ThumbInfo& thumb);
  int UnregisterThumb(int itemNo);
  // Size and date without the picture.
  int GetThumbSizeDate(int itemNo, int& sizeX, int& sizeY, QDateTime& made, int& found);

 private:
  FolderConnection& connection_;
};
