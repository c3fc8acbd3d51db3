#pragma once
// The three free texts of an item (comment, keyword, creator), on the
// connection that FolderDatabase owns (folder_attributes.cpp tells their
// stored form).

#include "catalogue/folder_connection.h"

#include <string>

class FolderAttributes {
 public:
  explicit FolderAttributes(FolderConnection& connection) : connection_(connection) {}

  int SetComment(int itemNo, const std::string& text);
  int SetKeyword(int itemNo, const std::string& text);
  int SetCreator(int itemNo, const std::string& text);
  // kind: "Comment", "Keyword" or "Creator" (ASCII case ignored); each has
  // its limit in Shift-JIS bytes. An empty text removes the item's row.
  int SetAttribute(int itemNo, const std::string& text, const std::string& kind);
  int GetAttribute(int itemNo, std::string& text, const std::string& kind);

 private:
  FolderConnection& connection_;
};
