// The field-mask updates, on the connection that FolderDatabase owns.
//
//   SetItemInfo, SetItemInfos     write the item fields a mask selects
//   SetStackInfo, SetStackInfos   write the stack fields a mask selects
//
// The masks' parts follow a fixed order (fieldmask::); every text is checked
// by its rule before anything is written, and a number that names no row
// fails the whole call.

#include "catalogue/folder_fields.h"

#include "catalogue/catalogue_text.h"
#include "platform/sjis_codec.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

// One row's SET list with its values.
struct RowUpdate {
  int key = 0;
  std::string set;  // "A = ?,B = ?"
  // Held in the order of the question marks in set, because updateRows binds them by position.
  std::vector<std::variant<int, std::string>> values;

  // Each part must hold exactly one question mark, or the later values and the key would bind to
  // the wrong places.
  void add(const char* part, int value) {
    append(part);
    values.emplace_back(value);
  }
  void add(const char* part, std::string value) {
    append(part);
    values.emplace_back(std::move(value));
  }

 private:
  // Adding ItemExt and then TextExt gives "ItemExt = ?,TextExt = ?"; the first part takes no
  // comma.
  void append(const char* part) {
    if (!set.empty()) set += ",";
    set += part;
  }
};

// Empty when every text keeps its rule, else the first text that breaks one.
std::optional<std::string> planItem(const ItemInfo& info, std::uint32_t mask, RowUpdate& row) {
  namespace fm = fieldmask;
  // The title bit also covers the extension, which has no bit of its own, so both must keep their
  // rules. A text whose bit is not set is neither checked nor written.
  if (mask & fm::kItemTitle) {
    if (!catalogue::isValidTitle(info.Title)) return info.Title;
    if (!catalogue::isValidExtension(info.Ext)) return info.Ext;
  }
  if ((mask & fm::kItemTextExt) && !catalogue::isValidTextExt(info.TextExt)) return info.TextExt;
  row.key = info.ItemNo;
  if (mask & fm::kItemTitle) {
    // The title column takes the result of CatalogueItemTitleOf, as in RegisterItem, not the bare
    // Title that was checked above.
    row.add("ItemTitle = ?", CatalogueItemTitleOf(info));
    row.add("ItemExt = ?", info.Ext);
  }
  if (mask & fm::kItemTextExt) row.add("TextExt = ?", info.TextExt);
  if (mask & fm::kItemImageLevel) row.add("ImageLevel = ?", info.ImageLevel);
  if (mask & fm::kItemOLELevel) row.add("OLELevel = ?", info.OLELevel);
  if (mask & fm::kItemFullTextLevel) row.add("FullTextLevel = ?", info.FullTextLevel);
  // One bit writes both coordinates, so the caller must fill in X and Y even to move an item along
  // one axis.
  if (mask & fm::kItemPosition) {
    row.add("SingleItemPosX = ?", info.SingleItemPosX);
    row.add("SingleItemPosY = ?", info.SingleItemPosY);
  }
  if (mask & fm::kItemOfficialDate) row.add("OfficialDate = ?", info.OfficialDate);
  if (mask & fm::kItemLastModifiedDate) row.add("LastModifiedDate = ?", info.LastModifiedDate);
  if (mask & fm::kItemLastAccessedDate) row.add("LastAccessedDate = ?", info.LastAccessedDate);
  return std::nullopt;
}

// Works like planItem for stack rows: the text check comes first, then the key and the selected
// fields. The range of CurPageNo is not checked here, since that needs the database; SetStackRows
// does it.
std::optional<std::string> planStack(const StackInfo& info, std::uint32_t mask, RowUpdate& row) {
  namespace fm = fieldmask;
  if ((mask & fm::kStackTitle) && !catalogue::isValidTitle(info.Title)) return info.Title;
  row.key = info.StackNo;
  if (mask & fm::kStackTitle) row.add("StackTitle = ?", info.Title);
  if (mask & fm::kStackCurPageNo) row.add("CurPageNo = ?", info.CurPageNo);
  if (mask & fm::kStackPosition) {
    row.add("StackPosX = ?", info.StackPosX);
    row.add("StackPosY = ?", info.StackPosY);
  }
  if (mask & fm::kStackOfficialDate) row.add("OfficialDate = ?", info.OfficialDate);
  if (mask & fm::kStackLastModifiedDate) row.add("LastModifiedDate = ?", info.LastModifiedDate);
  if (mask & fm::kStackLastAccessedDate) row.add("LastAccessedDate = ?", info.LastAccessedDate);
  return std::nullopt;
}

// The bits that count as item fields: 0 and 2 to 9. A mask of 0x400 gives 0 against them and is
// refused, while 0x401 passes and its stack bit is ignored. A new field's bit must be added here
// and in planItem together: missing here, it is refused when set alone; missing there, it leaves
// an empty SET list.
constexpr std::uint32_t kItemBits = 0x3FD;
// Bits 10 to 15, apart from the item bits, with the same tie to planStack.
constexpr std::uint32_t kStackBits = 0xFC00;

// Runs the updates of one table in one transaction; every row must exist.
int updateRows(FolderConnection& connection, const char* table, const char* keyColumn,
               const std::vector<RowUpdate>& rows, const std::string& tag) {
  return connection.guard(("DAOエラーです。: " + tag).c_str(), ("MemoryException : " + tag).c_str(), [&] {
    // Leaving before the commit, as a missing row does, drops the updates already made for earlier
    // rows.
    Transaction transaction(connection.db());
    // Rows are written in the caller's order, so if a number occurs twice, the later entry wins
    // for the fields both write.
    for (const RowUpdate& row : rows) {
      // The text joins only names and parts fixed in the code; the caller's values are bound, so
      // quotes in a title need no escaping.
      Statement update(connection.db(),
                       std::string("UPDATE ") + table + " SET " + row.set + " WHERE " + keyColumn + " = ?");
      int index = 0;
      // Parameters count from 1. With two values they take 1 and 2, and the key takes 3, the
      // question mark in the WHERE clause.
      for (const auto& value : row.values) std::visit([&](const auto& v) { update.bind(++index, v); }, value);
      update.bind(++index, row.key);
      if (update.run() != 1)
        return connection.fail(dbresult::kBadArgument, std::string("指定された") + keyColumn + "(" +
                                                           std::to_string(row.key) + ")が存在しません。: " + tag);
    }
    transaction.commit();
    return dbresult::kOk;
  });
}

}  // namespace

// Plans every row before updateRows opens its transaction, so a bad text in the last entry is
// found before the first is written. The checks run from the connection's state to the mask to the
// texts, and the first failure decides the code and message.
int FolderFields::SetItemRows(std::span<const ItemInfo> infos, std::uint32_t mask, const std::string& tag,
                              const std::string& ruleTag) {
  if (!connection_.isOpen()) return connection_.fail(dbresult::kNotOpen, "DBがオーブンされていません。: " + tag);
  if (!connection_.canUpdate()) return connection_.fail(dbresult::kReadOnly, "リードオンリーです。: " + tag);
  // A mask without a bit of this kind would leave nothing to write.
  if ((mask & kItemBits) == 0 || infos.empty())
    return connection_.fail(dbresult::kBadArgument, "項目が一つも指定されていません。: " + tag);
  std::vector<RowUpdate> rows(infos.size());
  for (size_t i = 0; i < infos.size(); ++i)
    if (const auto bad = planItem(infos[i], mask, rows[i]))
      return connection_.fail(dbresult::kBadArgument, catalogue::invalidTitleMessage("ItemTitle", *bad, ruleTag));
  return updateRows(connection_, "ItemMST", "ItemNo", rows, tag);
}

// Follows the steps of SetItemRows, with a further check of the page numbers against the database
// before anything is written.
int FolderFields::SetStackRows(std::span<const StackInfo> infos, std::uint32_t mask, const std::string& tag) {
  if (!connection_.isOpen()) return connection_.fail(dbresult::kNotOpen, "DBがオーブンされていません。: " + tag);
  if (!connection_.canUpdate()) return connection_.fail(dbresult::kReadOnly, "リードオンリーです。: " + tag);
  if ((mask & kStackBits) == 0 || infos.empty())
    return connection_.fail(dbresult::kBadArgument, "項目が一つも指定されていません。: " + tag);
  std::vector<RowUpdate> rows(infos.size());
  for (size_t i = 0; i < infos.size(); ++i)
    if (const auto bad = planStack(infos[i], mask, rows[i]))
      return connection_.fail(dbresult::kBadArgument, catalogue::invalidTitleMessage("StackTitle", *bad, tag));
  if (mask & fieldmask::kStackCurPageNo) {
    // The tile shows page CurPageNo: a number outside 1..n would leave the
    // stack without a cover, and the joined enumeration without the stack.
    const int refused =
        connection_.guard(("DAOエラーです。: " + tag).c_str(), ("MemoryException : " + tag).c_str(), [&] {
          // A stack of 3 pages accepts 1 to 3 and refuses 0 and 4; with no pages counted, no
          // number passes. The first entry out of range refuses the whole call.
          for (const StackInfo& info : infos) {
            if (info.CurPageNo >= 1 && info.CurPageNo <= connection_.countPages(info.StackNo)) continue;
            return connection_.fail(dbresult::kBadArgument, "指定されたCurPageNo(" + std::to_string(info.CurPageNo) +
                                                                ")はStackNo(" + std::to_string(info.StackNo) +
                                                                ")のページにありません。: " + tag);
          }
          return dbresult::kOk;
        });
    // The failure was already recorded inside the guard, so its code is passed on as it is.
    if (refused != dbresult::kOk) return refused;
  }
  return updateRows(connection_, "StackMST", "StackNo", rows, tag);
}

int FolderFields::SetItemInfo(const ItemInfo& info, std::uint32_t mask) {
  // Wraps the one row in a span of length 1 without copying it, so single and batch calls share
  // the same checks.
  return SetItemRows({&info, 1}, mask, "SetItemInfo MASK", "SetItemInfo MASK");
}

int FolderFields::SetItemInfos(std::span<const ItemInfo> infos, std::uint32_t mask) {
  // The batch name goes into the general messages, but a text that breaks its rule is reported
  // under the single operation's name.
  return SetItemRows(infos, mask, "SetItemInfo's MASK", "SetItemInfo MASK");
}

int FolderFields::SetStackInfo(const StackInfo& info, std::uint32_t mask) {
  return SetStackRows({&info, 1}, mask, "SetStackInfo MASK");
}

int FolderFields::SetStackInfos(std::span<const StackInfo> infos, std::uint32_t mask) {
  // Unlike the item batch, this uses its own name in the message for a bad title too.
  return SetStackRows(infos, mask, "SetStackInfo's MASK");
}
