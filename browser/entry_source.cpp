/*
 * Carries out the two default renames through the open folder's edits and finds chosen entries
 * again after the list may have changed. ChosenEntries stores a folder, kind and number beside
 * each index; Now turns these back into current indices.
 */
#include "browser/entry_source.h"

#include "document/document_edits.h"

#include <map>

PageEditResult EntrySource::RenameStack(int index, const std::string& title) {
  DocumentEdits* edits = Edits();
  return edits ? edits->RenameStack(index, title) : PageEditResult{};
}

PageEditResult EntrySource::RenameDocument(int index, const std::string& title) {
  DocumentEdits* edits = Edits();
  return edits ? edits->RenameDocument(index, title) : PageEditResult{};
}

ChosenEntries::ChosenEntries(const EntrySource& source, const std::vector<int>& indices) {
  for (int index : indices)
    if (const DisplayEntry* entry = source.Entry(index))
      chosen_.push_back({index, {source.EntryFolder(index), entry->kind, entry->number}});
}

std::vector<int> ChosenEntries::Now(const EntrySource& source) const {
  const auto keyAt = [&source](int index) -> std::optional<Key> {
    const DisplayEntry* entry = source.Entry(index);
    if (!entry) return std::nullopt;
    return Key{source.EntryFolder(index), entry->kind, entry->number};
  };
  std::map<Key, int> present;  // filled when some entry has moved
  std::vector<int> now;
  for (const auto& [index, key] : chosen_) {
    // The old index is tried first, so an unchanged list needs no map.
    if (keyAt(index) == key) {
      now.push_back(index);
      continue;
    }
    if (present.empty())
      for (int i = 0; i < source.EntryCount(); ++i)
        if (const std::optional<Key> at = keyAt(i)) present.try_emplace(*at, i);
    // With entries 2 and 5 chosen and entry 0 since removed, the keys turn up at 1 and 4.
    if (const auto it = present.find(key); it != present.end()) now.push_back(it->second);
  }
  return now;
}
