#include "browser/entry_source.h"

#include "document/document_edits.h"

PageEditResult EntrySource::RenameStack(int index, const std::string& title) {
  DocumentEdits* edits = Edits();
  return edits ? edits->RenameStack(index, title) : PageEditResult{};
}

PageEditResult EntrySource::RenameDocument(int index, const std::string& title) {
  DocumentEdits* edits = Edits();
  return edits ? edits->RenameDocument(index, title) : PageEditResult{};
}
