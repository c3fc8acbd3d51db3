/*
 * Prepares small catalogues for tests and checks their state. An empty template is copied into a
 * folder, rows are then inserted by plain SQL past the checks of FolderDatabase, and the result is
 * read back through FolderDatabase or tested against the catalogue's rules. The folder has to be
 * made before rows can go in, and both row writing and deliberate damage work on the file while no
 * FolderDatabase holds it. Failed copying or damaging throws, while the rule check returns a gtest
 * result that lists what it found.
 */
#include "tests/catalogue/catalogue_fixture.h"
#include "tests/support/test_env.h"

#include "catalogue/catalogue_engine.h"
#include "catalogue/recordsets.h"
#include "platform/file_ops.h"
#include "platform/paths.h"
#include "platform/program_folder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <map>
#include <set>
#include <sstream>

namespace cataloguetest {

std::string templateDbFolder() {
  // Opening a catalogue locks it exclusively, and test processes run side by
  // side: each process works on its own copy of the installed templates, so
  // that one process testing a template never makes another's open fail.
  static const std::string folder = [] {
    const std::string installed = platform::joinPath(platform::resourceFolder(), platform::workfolder::kDb);
    const std::string root = testsupport::privateRoot();
    // Without a private root there is nowhere to put a copy, so the installed folder itself is
    // used.
    if (root.empty()) return installed;
    const std::string copy = platform::joinPath(root, "templates", platform::workfolder::kDb);
    QDir().mkpath(QString::fromStdString(copy));
    for (const char* name : {"info.mdb", "infos.mdb"})
      if (platform::copyFileReplacing(platform::joinPath(installed, name), platform::joinPath(copy, name)) != 0)
        throw std::runtime_error("cannot copy the template " + std::string(name));
    return copy;
  }();
  return folder;
}

// Asks SQLite where the table's root page lies, then overwrites exactly that page through ordinary
// file access.
void damageTableInside(const std::string& folder, const std::string& table) {
  const std::string path = FolderDatabase::CataloguePath(folder);
  long long pageSize = 0;
  long long rootPage = 0;
  {
    // The connection lives only in this block, so it is gone before the file is written behind
    // SQLite's back.
    SqliteDatabase db;
    db.openShared(path);
    Statement size(db, "PRAGMA page_size");
    if (size.step()) pageSize = size.intAt(0);
    Statement root(db, "SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = ?");
    root.bindAll(table);
    if (root.step()) rootPage = root.intAt(0);
  }
  // A root page of 0 means that the table was not found. Page 1 holds the file header and the
  // schema, and overwriting it would make the damage visible on opening.
  if (pageSize <= 0 || rootPage <= 1) throw std::runtime_error("no table " + table + " in " + path);
  QFile file(QString::fromStdString(path));
  // SQLite numbers pages from 1: with pages of 4096 bytes, root page 3 starts at byte 8192.
  if (!file.open(QIODevice::ReadWrite) || !file.seek((rootPage - 1) * pageSize) ||
      file.write(QByteArray(static_cast<int>(pageSize), '\xA5')) != pageSize)
    throw std::runtime_error("cannot damage " + path);
}

std::vector<std::string> itemTitles(FolderDatabase& db) {
  std::vector<std::string> titles;
  for (int no = 1; no < 50; ++no) {
    ItemInfo item;
    // Any failed read is skipped, so gaps in the numbering are harmless and an unreadable item is
    // simply absent from the list.
    if (db.GetItemInfo(no, item) == 0) titles.push_back(item.Title);
  }
  return titles;
}

std::string stackTitle(FolderDatabase& db, int stackNo) {
  StackInfo stack;
  return db.GetStackInfo(stackNo, stack) == 0 ? stack.Title : std::string("<none>");
}

void makeCatalogueFolder(const std::string& folder) {
  QDir().mkpath(QString::fromStdString(folder));
  const int error = platform::copyFileReplacing(
      platform::joinPath(templateDbFolder(), FolderDatabase::kCatalogueFileName),
      FolderDatabase::CataloguePath(folder));
  if (error != 0) throw std::runtime_error("cannot copy the empty catalogue into " + folder);
}

CatalogueRows::CatalogueRows(const std::string& folder) {
  db_.openShared(FolderDatabase::CataloguePath(folder));
}

// Stores "single" and "doc" as title "single.doc" with extension "doc". With stackNo 0 both
// StackNo and PageNo become NULL, whatever pageNo says. A page needs a pageNo of at least 1,
// because 0 would turn into NULL beside a set StackNo.
void CatalogueRows::addItem(const ItemRow& row) {
  db_.execute(
      "INSERT INTO ItemMST (ItemNo, ItemTitle, ItemExt, ImageLevel, OLELevel, FullTextLevel, "
      "TextExt, OfficialDate, LastModifiedDate, LastAccessedDate, StackNo, PageNo, "
      "SingleItemPosX, SingleItemPosY) VALUES (?, ?, ?, 1, 0, ?, '', ?, ?, ?, NULLIF(?, 0), NULLIF(?, 0), 0, 0)",
      row.itemNo, row.title + "." + row.ext, row.ext, row.fullTextLevel, row.date, row.date,
      row.date, row.stackNo, row.stackNo ? row.pageNo : 0);
}

// Adds the stack row alone and does not check curPageNo. Until at least two pages follow, the
// catalogue breaks its own rules, which some tests want.
void CatalogueRows::addStack(int stackNo, const std::string& title, int curPageNo) {
  db_.execute(
      "INSERT INTO StackMST (StackNo, StackTitle, OfficialDate, LastModifiedDate, "
      "LastAccessedDate, CurPageNo, StackPosX, StackPosY) VALUES (?, ?, 20261210, 20261210, "
      "20261210, ?, 0, 0)",
      stackNo, title, curPageNo);
}

void CatalogueRows::addStackWithPages(int stackNo, int firstItemNo, int pageCount) {
  addStack(stackNo, "stack" + std::to_string(stackNo), 1);
  for (int page = 1; page <= pageCount; ++page) {
    ItemRow row;
    // For stack 2 from item 10 with 3 pages this gives items 10, 11 and 12, titled s2p1 to s2p3.
    row.itemNo = firstItemNo + page - 1;
    row.title = "s" + std::to_string(stackNo) + "p" + std::to_string(page);
    row.stackNo = stackNo;
    row.pageNo = page;
    addItem(row);
  }
}

::testing::AssertionResult catalogueInvariantsHold(SqliteDatabase& db) {
  // Faults are collected, not returned at the first one, so a failing test shows them together.
  std::ostringstream faults;
  std::map<int, int> curPage;  // stack → CurPageNo
  {
    StackListRecordset stacks(db);
    stacks.open(OpenType::Snapshot, "SELECT * FROM StackMST");
    for (; !stacks.isEOF(); stacks.moveNext()) curPage[stacks->StackNo] = stacks->CurPageNo;
  }
  std::map<int, std::multiset<int>> pages;  // stack → its page numbers
  {
    ItemListRecordset items(db);
    items.open(OpenType::Snapshot, "SELECT * FROM ItemMST");
    for (; !items.isEOF(); items.moveNext()) {
      // A single item has NULL in both columns and a page has a value in both; a mixture is a
      // fault.
      const bool stackNull = items.isFieldNull("StackNo");
      const bool pageNull = items.isFieldNull("PageNo");
      if (stackNull != pageNull)
        faults << "item " << items->ItemNo << " has only one of StackNo and PageNo; ";
      if (stackNull) continue;
      if (!curPage.count(items->StackNo))
        faults << "item " << items->ItemNo << " is a page of missing stack " << items->StackNo
               << "; ";
      // A multiset keeps duplicates, which a set would hide: pages 1, 1, 2 must fail.
      pages[items->StackNo].insert(items->PageNo);
    }
  }
  for (const auto& [stackNo, current] : curPage) {
    // The index operator creates an empty entry for a stack that no item names, so it is reported
    // as having 0 pages.
    const auto& numbers = pages[stackNo];
    const int n = static_cast<int>(numbers.size());
    if (n < 2) faults << "stack " << stackNo << " has " << n << " page(s); ";
    int expected = 1;
    // Numbers come in rising order, so a gap or duplicate shows at the first mismatch: for pages 1
    // and 3, 2 is expected and 3 is found. One message per stack is enough.
    for (int page : numbers) {
      if (page != expected) {
        faults << "stack " << stackNo << " pages are not 1.." << n << "; ";
        break;
      }
      ++expected;
    }
    if (current < 1 || current > n)
      faults << "stack " << stackNo << " CurPageNo " << current << " outside 1.." << n << "; ";
  }
  const std::string text = faults.str();
  if (text.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << text;
}

::testing::AssertionResult catalogueInvariantsHold(FolderDatabase& database) {
  // A closed catalogue is a failure, so that a test cannot pass without anything having been
  // checked.
  if (!database.IsOpen()) return ::testing::AssertionFailure() << "catalogue not open";
  return catalogueInvariantsHold(CatalogueEngine(database));
}

}  // namespace cataloguetest
