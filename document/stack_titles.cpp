/*
 * Checks, proposes and stores the titles of a stack and its pages. The bulk functions make a list
 * of titles parallel to the pages, in which each row holds the title its page is to have; the
 * checks compare a candidate with that list, the catalogue and the folder. StoreTitles then takes
 * the list, orders the renames so that names are released before they are taken, and changes files
 * and catalogue rows together. StackTitleEdit binds these functions to one stack and its folder.
 */
#include "document/stack_titles.h"

#include "catalogue/catalogue_records.h"
#include "catalogue/catalogue_text.h"
#include "catalogue/folder_database.h"
#include "document/document_rename.h"
#include "platform/clock.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/sjis_codec.h"

#include <sys/stat.h>

namespace stacktitles {

namespace {

std::string pagePath(const std::string& folder, const std::string& title, const std::string& ext) {
  return platform::joinPath(folder, FileNameOf(title, ext));
}

// Title lengths are measured in CP932 bytes, where a kanji takes two. Text that CP932 cannot
// express is measured by its own bytes instead.
int sjisBytes(const std::string& text) {
  const auto encoded = platform::toCp932(text);
  return encoded ? static_cast<int>(encoded->size()) : static_cast<int>(text.size());
}

bool hasForbidden(const std::string& text) {
  for (char c : text)
    if (catalogue::kForbiddenSet1.find(c) != std::string_view::npos ||
        catalogue::kForbiddenSet2.find(c) != std::string_view::npos)
      return true;
  return false;
}

std::string forbiddenSets() {
  return std::string(catalogue::kForbiddenSet1) + std::string(catalogue::kForbiddenSet2);
}

// A page title with "の<i>頁目" and, from 2, "その<n>", free for page index.
std::string freePageTitle(FolderDatabase& db, const std::string& folder, const std::vector<ItemInfo>& pages,
                          const std::vector<std::string>& titles, int index, const std::string& plain) {
  std::string title = plain;
  // With the plain title and "その2" both taken, the third test is on "その3".
  for (int n = 2; !PageTitleFree(db, folder, pages, titles, index, title) && n < 10000; ++n)
    title = plain + "その" + std::to_string(n);
  return title;
}

// Another page of the stack bears title now and is given another one: the
// name is free once that page has been renamed.
bool heldByALeavingPage(const std::vector<ItemInfo>& pages, const std::vector<std::string>& titles, int index,
                        const std::string& title) {
  // The extension must match as well, since titles clash in the folder only when the whole file
  // name is the same.
  const ItemInfo& page = pages[static_cast<std::size_t>(index)];
  for (std::size_t j = 0; j < pages.size(); ++j)
    if (static_cast<int>(j) != index && platform::asciiEqualsIgnoreCase(pages[j].Title, title) &&
        platform::asciiEqualsIgnoreCase(pages[j].Ext, page.Ext) && !platform::asciiEqualsIgnoreCase(titles[j], title))
      return true;
  return false;
}

// Looks at the new titles, not the present ones, and at no extension: two rows of a stack may not
// share a title even when their file types differ.
bool heldByAnotherRow(const std::vector<std::string>& titles, int index, const std::string& title) {
  for (std::size_t j = 0; j < titles.size(); ++j)
    if (static_cast<int>(j) != index && platform::asciiEqualsIgnoreCase(titles[j], title)) return true;
  return false;
}

}  // namespace

bool PageReadOnly(const std::string& folder, const ItemInfo& page) {
  struct stat st {};
  // Tests the owner's write bit only. A file that is missing or cannot be examined does not count
  // as read-only.
  return ::stat(pagePath(folder, page.Title, page.Ext).c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

std::string PageTitleFormMessage(const std::string& title, const std::string& folder) {
  const int n = sjisBytes(title);
  // The folder and title share 250 bytes: a folder of 80 leaves 170 for the title, a folder of 30
  // still only 200.
  if (n > 200 || n > 250 - sjisBytes(folder)) return "頁名が長すぎます。";
  if (n == 0) return "頁名を入力してください。";
  if (hasForbidden(title) || catalogue::checkNameText(title, catalogue::kTitleMaxBytes, false) != 0)
    return forbiddenSets() + "の文字はタイトルには使用できません。";
  return {};
}

bool PageTitleFree(FolderDatabase& db, const std::string& folder, const std::vector<ItemInfo>& pages,
                   const std::vector<std::string>& titles, int index, const std::string& title) {
  // The rows come before the page's own name, so a page cannot go back to its present title once
  // another row has been given it.
  for (std::size_t j = 0; j < titles.size(); ++j)
    if (static_cast<int>(j) != index && platform::asciiEqualsIgnoreCase(titles[j], title)) return false;
  const ItemInfo& page = pages[static_cast<std::size_t>(index)];
  // Must precede the lookups below, which would find the page's own file. It also lets a title
  // change in case alone.
  if (platform::asciiEqualsIgnoreCase(page.Title, title)) return true;  // its own name
  int found = 0, itemNo = 0;
  // A lookup that fails counts as taken, so no name is given out unchecked.
  if (db.FindItem(title, page.Ext, found, itemNo) != 0) return false;
  if (found && itemNo != page.ItemNo) return false;
  const std::string path = pagePath(folder, title, page.Ext);
  // The text file's name is the whole document name with ".TXT" added, so it needs a check of its
  // own.
  return !platform::nameTaken(path) && !platform::nameTaken(path + ".TXT");
}

std::string StackTitleMessage(FolderDatabase& db, int stackNo, const std::string& title) {
  if (title.empty()) return "文書タイトルが入力されていません。";
  if (sjisBytes(title) >= 201) return "文書タイトルが長すぎます。";
  if (hasForbidden(title) || catalogue::checkNameText(title, catalogue::kTitleMaxBytes, false) != 0)
    return forbiddenSets() + "の文字は文書タイトルには使用できません。";
  int found = 0, number = 0;
  // The stack's own number is excepted, so an unchanged title passes.
  if (db.FindStack(title, found, number) == 0 && found && number != stackNo)
    return "フォルダ内に同名の文書タイトルが存在します。";
  return {};
}

std::string BulkStackTitle(FolderDatabase& db, int stackNo, const std::string& base) {
  std::string title = base;
  for (int n = 2; n < 10000; ++n) {
    int found = 0, number = 0;
    // Stops at the first title that no other stack bears: with "A" and "Aその2" held elsewhere, the
    // result is "Aその3". The stack's own present title counts as free.
    if (db.FindStack(title, found, number) != 0 || !found || number == stackNo) break;
    title = base + "その" + std::to_string(n);
  }
  return catalogue::cutToSjisBytes(title, catalogue::kTitleMaxBytes);
}

std::vector<std::string> BulkPageTitles(FolderDatabase& db, const std::string& folder,
                                        const std::vector<ItemInfo>& pages, const std::string& base,
                                        int& leftAlone) {
  leftAlone = 0;
  std::vector<std::string> titles;
  // Rows start with the present titles, so pages not yet reached, and read-only pages throughout,
  // still hold theirs against the others.
  for (const ItemInfo& page : pages) titles.push_back(page.Title);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (PageReadOnly(folder, pages[i])) {
      ++leftAlone;
      continue;
    }
    // The row's old title does not hold the new name back.
    titles[i].clear();
    const std::string plain = base + "の" + std::to_string(i + 1) + "頁目";
    titles[i] = freePageTitle(db, folder, pages, titles, static_cast<int>(i), plain);
  }
  // A further pass over the pages that needed a suffix: a plain name held
  // only by another page of the stack, which is given another title, is
  // free now (StoreTitles renames that page first).
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (PageReadOnly(folder, pages[i])) continue;
    const std::string plain = base + "の" + std::to_string(i + 1) + "頁目";
    if (titles[i] == plain) continue;
    const int index = static_cast<int>(i);
    // Example with base "A": page 1 is "X" and page 2 is "Aの1頁目". The first pass gives page 1
    // "Aの1頁目その2", because row 2 still held the plain name, and page 2 "Aの2頁目". Here page 2 is
    // leaving, so page 1 gets "Aの1頁目". A name held by an item outside the stack keeps its suffix.
    if (!heldByAnotherRow(titles, index, plain) && heldByALeavingPage(pages, titles, index, plain)) titles[i] = plain;
  }
  return titles;
}

int StoreTitles(FolderDatabase& db, const std::string& folder, const StackInfo& stack,
                std::vector<ItemInfo>& pages, const std::vector<std::string>& titles,
                std::vector<std::string>& failed) {
  // An error here does not stop the pages; it is kept as the first error and returned at the end.
  int firstError = db.SetStackInfo(stack, fieldmask::kStackTitle);
  const int today = platform::todayYmd();
  // A page whose new title another page of the stack still bears waits
  // until that page has its new name.
  std::vector<std::size_t> order, waiting;
  for (std::size_t i = 0; i < pages.size() && i < titles.size(); ++i) {
    // An exact comparison, so a change of case alone is still stored.
    if (titles[i] == pages[i].Title) continue;
    (heldByALeavingPage(pages, titles, static_cast<int>(i), titles[i]) ? waiting : order).push_back(i);
  }
  // In the example of BulkPageTitles, page 2 is renamed first and page 1 follows into the name it
  // released.
  order.insert(order.end(), waiting.begin(), waiting.end());
  for (const std::size_t i : order) {
    ItemInfo& page = pages[i];
    std::string title = titles[i];
    // Tests again against the state left by the renames so far. If the page that was to release
    // the name could not be renamed, this one takes a suffix, so the title stored can differ from
    // titles[i]; pages holds the real one.
    for (int n = 2; n < 10000; ++n) {
      int found = 0, itemNo = 0;
      db.FindItem(title, page.Ext, found, itemNo);
      const bool taken = (found && itemNo != page.ItemNo) || platform::nameTaken(pagePath(folder, title, page.Ext));
      if (!taken) break;
      title = titles[i] + "その" + std::to_string(n);
    }
    const std::string oldName = FileNameOf(page);
    const std::string newName = FileNameOf(title, page.Ext);
    // The files first, both or neither; the catalogue only once they bear
    // their new names.
    ItemInfo renamed = page;
    // Changes go into the copy, so page keeps its old title and dates when the rename does not
    // succeed.
    renamed.Title = title;
    renamed.LastModifiedDate = renamed.LastAccessedDate = today;
    int code = 0;
    // Handed to RenameDocumentFiles as the catalogue's part of the rename; false reports that the
    // row was refused, and code carries the reason out.
    auto recordRow = [&] {
      code = db.SetItemInfo(
          renamed, fieldmask::kItemTitle | fieldmask::kItemLastModifiedDate | fieldmask::kItemLastAccessedDate);
      return code == 0;
    };
    if (RenameDocumentFiles(folder, oldName, newName, page.TextExt, recordRow) != DocumentRename::Done) {
      failed.push_back(oldName);
      // With code still 0 the row was not what failed: the page is listed in failed but adds no
      // error code.
      if (code != 0 && firstError == 0) firstError = code;
      continue;
    }
    page = renamed;
  }
  return firstError;
}

}  // namespace stacktitles

bool StackTitleEdit::Read(StackInfo& stack, std::vector<ItemInfo>& pages) const {
  pages.clear();
  if (db_.GetStackInfo(stackNo_, stack) != 0) return false;
  // Page numbers start at 1. After a failure pages may hold only the first few, so its content
  // counts only when true is returned.
  for (int p = 1; p <= stack.PageCount; ++p) {
    ItemInfo page;
    if (db_.Stack2Item(stackNo_, p, page) != 0) return false;
    pages.push_back(page);
  }
  return true;
}

bool StackTitleEdit::PageTitleFree(const std::vector<ItemInfo>& pages, const std::vector<std::string>& titles,
                                   int index, const std::string& title) const {
  // The namespace must be spelled out here and in the functions below, because the member of the
  // same name hides the free function.
  return stacktitles::PageTitleFree(db_, folder_, pages, titles, index, title);
}

std::string StackTitleEdit::StackTitleMessage(const std::string& title) const {
  return stacktitles::StackTitleMessage(db_, stackNo_, title);
}

std::string StackTitleEdit::BulkStackTitle(const std::string& base) const {
  return stacktitles::BulkStackTitle(db_, stackNo_, base);
}

std::vector<std::string> StackTitleEdit::BulkPageTitles(const std::vector<ItemInfo>& pages, const std::string& base,
                                                        int& leftAlone) const {
  return stacktitles::BulkPageTitles(db_, folder_, pages, base, leftAlone);
}
