#pragma once
// Copies of documents within their own folder: the free copy title
// ("memoのコピー", "memoのコピーその2", ...), the copy of one document as a
// single item, and the copy of a stack page by page, stacked again under a
// free stack title ("束のコピー").
//
//   CopySuffix, FindCopyTitle     the copy's title
//   CheckRoom                     the folder's limit and the disk, before any copy
//   DuplicateItemRecord           one document: files, then catalogue row
//   DuplicateItem, DuplicateStack the copy of one entry, placed
//
// A document's copy is made whole or not at all: its files are copied
// first, each whole under a hidden name before it takes its own, and its
// catalogue row is written only then; a file that cannot be copied, or a
// row the catalogue refuses, takes the files copied so far away again. So
// the catalogue never names a missing or half-written file, and no stray
// copy stays (one a killed process left goes when the folder next opens). A stack's
// pages copied before a stop or a failure stay, stacked when there are two
// or more. The catalogue's failures come back in the user's words, in the
// order met (a stack's copy goes on after some); every other reason comes
// back as the Result, for the caller to tell.

#include "catalogue/catalogue_records.h"
#include "catalogue/job_delegate.h"
#include "document/document_edits.h"

#include <string>
#include <vector>

class FolderDatabase;

namespace duplicate {

inline constexpr int kMaxAttempts = 999;

// Where a copy lands: unplaced (placed when a board shows it), at the
// source's X + 1 (a board that arranges itself), or kCopyStep pixels right
// of and below the source.
inline constexpr int kUnplaced = 0;
inline constexpr int kBesideAuto = 1;
inline constexpr int kOffset = 2;
inline constexpr int kCopyStep = 20;

enum class Result {
  Done,
  Cancelled,          // the user stopped
  NameTooLong,        // the copy title would be too long: "複製するにはファイル名が長すぎます。"
  StackTitleTooLong,  // the stack's copy title would: "複製するにはスタックタイトル名が長すぎます。"
  NoFreeTitle,        // 999 titles taken: "複製に失敗しました。"
  FileCopyFailed,     // a file could not be copied; nothing of that copy is left: "複製に失敗しました。"
  CatalogueFailed,    // the catalogue refused (its failure noted); no file of that copy is left
  FolderFull,         // the folder holds its most items: "データの登録は、各フォルダ n 件までです"
  NoDiskRoom,         // the disk is full (the disk check told the user)
};

// "のコピー" for 1, "のコピーその<n>" from 2.
std::string CopySuffix(int n);

// The first free copy title of source in folder (with a trailing slash):
// no file of the name or of its attached text lies there, the catalogue
// holds no item of the name nor one whose attached text it would be, and
// the title rule accepts it.
Result FindCopyTitle(FolderDatabase& db, const std::string& folder, const ItemInfo& source, std::string& title);

// Whether count more items fit into db's folder (with a trailing slash):
// the folder's limit folderMax, then the disk. A catalogue failure is
// noted in failures.
Result CheckRoom(FolderDatabase& db, const std::string& folder, int count, int folderMax,
                 std::vector<EditFailure>& failures);

// Copies the single item source (a page is copied as a single item) under
// a free copy title at (posX, posY): the document file and the attached
// text file first, never over an existing file, then the catalogue row with
// its position in one step. copy gets the new record.
Result DuplicateItemRecord(FolderDatabase& db, const std::string& folder, const ItemInfo& source, int posX,
                           int posY, ItemInfo& copy, int& dbCode);

struct ItemCopy {
  Result result = Result::Done;
  ItemInfo copy;  // the new single item when done
  std::vector<EditFailure> failures;  // the catalogue's, for the caller to show
};

// The document source (a single item, or a page of a stack whose entry
// stands at (x, y)) copied as a single item in db's folder, placed by
// placement, after the room check for one item. progress (may be null)
// shows the file before it is copied, and a cancel there stops the copy.
ItemCopy DuplicateItem(FolderDatabase& db, const std::string& folder, const ItemInfo& source, int x, int y,
                       int placement, int folderMax, JobDelegate* progress);

struct StackCopy {
  Result result = Result::Done;
  bool stacked = false;         // the copies were stacked again
  StackInfo stack;              // the new stack, as stored, when stacked
  std::vector<ItemInfo> pages;  // the copied pages in page order (single items unless stacked)
  std::vector<EditFailure> failures;  // the catalogue's in the order met, for the caller to show
};

// Every page of stack stackNo copied as a single item, after the room check
// for all of them; two or more copies are stacked again under a free copy
// title, placed by placement, on the source's current page (or the last).
// progress shows each page before it is copied (a cancel there keeps the
// pages before) and the stacking.
StackCopy DuplicateStack(FolderDatabase& db, const std::string& folder, int stackNo, int placement, int folderMax,
                         JobDelegate* progress);

}  // namespace duplicate
