/*
 * Reads an item, or a stack and its pages, from the catalogue. Codes pass through note, the first
 * failure ends the read, and Done is set only after the last step.
 */
#include "document/entry_properties.h"

#include "catalogue/folder_database.h"

int PropertyEdit::note(EditResult& result, int code) const {
  return NoteDbFailure(result.failures, db_, code);
}

int PropertyEdit::readAttributes(int itemNo, DocumentAttributes& attributes, EditResult& result) const {
  std::string* texts[3] = {&attributes.creator, &attributes.keyword, &attributes.comment};
  const char* kinds[3] = {"Creator", "Keyword", "Comment"};
  // Equal positions in the two arrays belong together; after a failure the later texts are not
  // read.
  for (int i = 0; i < 3; ++i)
    if (const int code = note(result, db_.GetAttribute(itemNo, *texts[i], kinds[i])); code != 0) return code;
  return 0;
}

EditResult PropertyEdit::ReadItem(int itemNo, ItemProperties& read) const {
  EditResult result;
  if (note(result, db_.GetItemInfo(itemNo, read.item)) != 0) return result;
  if (readAttributes(read.item.ItemNo, read.attributes, result) != 0) return result;
  result.status = EditResult::Status::Done;
  return result;
}

EditResult PropertyEdit::ReadStack(int stackNo, StackProperties& read) const {
  EditResult result;
  if (note(result, db_.GetStackInfo(stackNo, read.stack)) != 0) return result;
  if (note(result, db_.GetFirstStackPage(read.stack.StackNo)) != 0) return result;
  for (;;) {
    StackProperties::Page page;
    int end = 0;
    if (note(result, db_.GetSingleItemNextInfo(page.info, end)) != 0) {
      db_.PostSingleItem();
      return result;
    }
    // The call that reports the end brings no page: three pages take four calls.
    if (end) break;
    // Pages are appended, so read should arrive without any.
    read.pages.push_back(std::move(page));
  }
  db_.PostSingleItem();
  // Attributes wait until the enumeration is closed. A failure here leaves all page rows in read,
  // with later attributes unfilled.
  for (StackProperties::Page& page : read.pages)
    if (readAttributes(page.info.ItemNo, page.attributes, result) != 0) return result;
  result.status = EditResult::Status::Done;
  return result;
}
