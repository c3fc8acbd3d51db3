#pragma once
// Copies of documents within their own folder: the free copy title
// ("memoのコピー", "memoのコピーその2", ...) and the copy itself, catalogue row
// and files together. A copy is made whole or not at all: when a file cannot
// be copied after the row was made, the row and the files copied so far go
// again, so the catalogue never names a file that is not there.
//
//   CopySuffix, FindCopyTitle   the copy's title
//   DuplicateItemRecord         one item's copy, without messages
//   RoomForCopies               the question before copies
//   CopyItem, CopyStackPages    the copies the commands make, with messages
//
// The folder board, the list and the search dialog's hit board call these
// with the catalogue of the document's folder; they add the copies' entries
// themselves. Every failure is told through the message-box service.

#include "catalogue/catalogue_records.h"

#include <cstdint>
#include <string>
#include <vector>

class FileWorkProgress;
class FolderDatabase;

namespace duplicate {

inline constexpr int kMaxAttempts = 999;

enum class Result {
  Done,
  NameTooLong,   // the copy title would be too long: "複製するにはファイル名が長すぎます。"
  NoFreeTitle,   // 999 titles taken: "複製に失敗しました。"
  CatalogueFailed,  // the catalogue refused the copy (code in dbCode)
  FileCopyFailed,   // a file could not be copied; nothing of the copy is left
};

// "のコピー" for 1, "のコピーその<n>" from 2.
std::string CopySuffix(int n);

// The first free copy title of source in folder (with a trailing slash):
// no file of the name or of its attached text lies there, the catalogue
// holds no item of the name nor one whose attached text it would be, and
// the title rule accepts it.
Result FindCopyTitle(FolderDatabase& db, const std::string& folder, const ItemInfo& source, std::string& title);

// Copies the single item source (a page is copied as a single item) under
// a free copy title at (posX, posY): catalogue row first, then the document
// file and the attached text file, never over an existing file. copy gets
// the new record.
Result DuplicateItemRecord(FolderDatabase& db, const std::string& folder, const ItemInfo& source, int posX,
                           int posY, ItemInfo& copy, int& dbCode);

// Where a copy is placed: 0 nowhere yet (placed later), 1 the source's X
// + 1 (automatic arrangement), else kOffsetStep pixels right and down of
// the source.
inline constexpr int kPlaceUnplaced = 0;
inline constexpr int kPlaceBesideAuto = 1;
inline constexpr int kPlaceOffset = 2;
inline constexpr int kOffsetStep = 20;

// False (and told) when count more items would pass folderMax, or the disk
// is too full.
bool RoomForCopies(FolderDatabase& db, const std::string& folderWithSlash, int count, int folderMax);

// One single item (or a stack's page) copied in db's folder
// (folderWithSlash), placed beside (x, y) by placement; 0 copied, 1 not
// (told).
int CopyItem(FolderDatabase& db, const std::string& folderWithSlash, const ItemInfo& source, int x, int y,
             int placement, ItemInfo& copy);

// The copy of a stack's pages in db, the catalogue of folderWithSlash (any
// folder): stacked again under a free copy title placed by placement when
// two or more pages were copied, else left as the single items in copies.
// A cancel (progress may be null) keeps the pages copied so far.
struct StackCopy {
  bool stacked = false;
  bool failed = false;
  bool cancelled = false;
  StackInfo record;
  std::vector<ItemInfo> copies;
};
StackCopy CopyStackPages(FolderDatabase& db, const std::string& folderWithSlash, const StackInfo& stack,
                         int placement, FileWorkProgress* progress);

}  // namespace duplicate
