// The thumbnail row of an item, on the connection that FolderDatabase owns.
//
//   GetThumbInfo      the whole row, picture included
//   SetThumbInfo      writes the row, adding it when missing
//   UnregisterThumb   deletes it
//   GetThumbSizeDate  size and date without the picture
//
// The picture bytes are stored as the thumbnail maker hands them over.

#include "catalogue/folder_thumbnails.h"

#include "catalogue/recordsets.h"

// Reads and writes ThumbMST rows keyed by ItemNo through a connection held by reference. The
// methods share no other state and can be called in any order once that connection is open.
// Readers test isOpen and writers go through checkWritable before any SQL runs inside guard. A
// missing row is a normal result, so callers must look at found as well as the return code.
int FolderThumbnails::GetThumbInfo(int itemNo, ThumbInfo& thumb, int& found) {
  if (!connection_.isOpen()) return connection_.fail(dbresult::kNotOpen, "DBがオープンされていません。: GetThumbInfo");
  return connection_.guard("DAOエラーです。: GetThumbInfo", "MemoryException: GetThumbInfo", [&] {
    ThumbRecordset rows(connection_.db());
    rows.open(OpenType::Snapshot,
              "SELECT ItemNo,ThumbDateTime,ThumbSizeX,ThumbSizeY,ThumbData FROM ThumbMST "
              "WHERE ItemNo = ?",
              itemNo);
    if (rows.isEOF()) {
      found = 0;
      // Clearing the whole record keeps a picture from an earlier call out of a reused thumb; only
      // the requested number is put back.
      thumb = ThumbInfo{};
      thumb.ItemNo = itemNo;
      return dbresult::kOk;
    }
    found = 1;
    thumb.ItemNo = rows->ItemNo;
    thumb.ThumbDateTime = rows->ThumbDateTime;
    thumb.ThumbSizeX = rows->ThumbSizeX;
    thumb.ThumbSizeY = rows->ThumbSizeY;
    thumb.ThumbData = rows->ThumbData;
    return dbresult::kOk;
  });
}

int FolderThumbnails::SetThumbInfo(const ThumbInfo& thumb) {
  if (const int refused = connection_.checkWritable("DBがオープンされていません。: SetThumbInfo",
                                                    "リードオンリーです。: SetThumbInfo", nullptr))
    return refused;
  return connection_.guard("DAOエラーです。: SetThumbInfo", "MemoryException: SetThumbInfo", [&] {
    Transaction transaction(connection_.db());
    // The update runs first and its row count decides the next step: 1 means the row existed, even
    // if the values were the same, and 0 leads to the insert.
    const int changed = connection_.db().execute(
        "UPDATE ThumbMST SET ThumbDateTime = ?,ThumbSizeX = ?,ThumbSizeY = ?,ThumbData = ? "
        "WHERE ItemNo = ?",
        thumb.ThumbDateTime, thumb.ThumbSizeX, thumb.ThumbSizeY, thumb.ThumbData, thumb.ItemNo);
    if (changed == 0)
      connection_.db().execute(
          "INSERT INTO ThumbMST(ItemNo,ThumbDateTime,ThumbSizeX,ThumbSizeY,ThumbData) "
          "VALUES(?,?,?,?,?)",
          thumb.ItemNo, thumb.ThumbDateTime, thumb.ThumbSizeX, thumb.ThumbSizeY, thumb.ThumbData);
    // Commits whichever statement wrote the row; an early exit above must not skip this.
    transaction.commit();
    return dbresult::kOk;
  });
}

int FolderThumbnails::UnregisterThumb(int itemNo) {
  if (const int refused = connection_.checkWritable("DBがオープンされていません。: UnregisterThumb",
                                                    "リードオンリーです。: UnregisterThumb", nullptr))
    return refused;
  return connection_.guard("DAOエラーです。: UnregisterThumb", "MemoryException: UnregisterThumb", [&] {
    // The row count is ignored, so removing a thumbnail that does not exist also returns kOk.
    connection_.db().execute("DELETE FROM ThumbMST WHERE ItemNo = ?", itemNo);
    return dbresult::kOk;
  });
}

int FolderThumbnails::GetThumbSizeDate(int itemNo, int& sizeX, int& sizeY, QDateTime& made, int& found) {
  if (!connection_.isOpen())
    return connection_.fail(dbresult::kNotOpen, "DBがオープンされていません。: GetThumbSizeDate");
  return connection_.guard("DAOエラーです。: GetThumbSizeDate", "MemoryException: GetThumbSizeDate", [&] {
    ThumbNoDataRecordset rows(connection_.db());
    rows.open(OpenType::Snapshot, "SELECT ThumbDateTime,ThumbSizeX,ThumbSizeY FROM ThumbMST WHERE ItemNo = ?", itemNo);
    found = rows.isEOF() ? 0 : 1;
    // With found = 0 the size and date arguments keep the caller's old values, unlike
    // GetThumbInfo, which resets its record.
    if (found) {
      sizeX = rows->ThumbSizeX;
      sizeY = rows->ThumbSizeY;
      made = rows->ThumbDateTime;
    }
    return dbresult::kOk;
  });
}
