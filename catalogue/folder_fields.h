#pragma once
// The field-mask updates of a folder's item and stack rows, on the
// connection that FolderDatabase owns: the fields a mask selects
// (fieldmask::) are written for one row or many, all or nothing.

#include "catalogue/catalogue_records.h"
#include "catalogue/folder_connection.h"

#include <cstdint>
#include <span>
#include <string>

class FolderFields {
 public:
  explicit FolderFields(FolderConnection& connection) : connection_(connection) {}

  int SetItemInfo(const ItemInfo& info, std::uint32_t mask);
  int SetStackInfo(const StackInfo& info, std::uint32_t mask);
  int SetItemInfos(std::span<const ItemInfo> infos, std::uint32_t mask);
  int SetStackInfos(std::span<const StackInfo> infos, std::uint32_t mask);

 private:
  // tag names the operation in messages; ruleTag in the message of a text
  // that breaks its rule.
  int SetItemRows(std::span<const ItemInfo> infos, std::uint32_t mask, const std::string& tag,
                  const std::string& ruleTag);
  int SetStackRows(std::span<const StackInfo> infos, std::uint32_t mask, const std::string& tag);

  FolderConnection& connection_;
};
