/*
 * Keeps the owned entries in one vector. Access and deletion by index go through checkIndex, so a
 * bad index ends in nullptr or no change.
 */
#include "document/entry_holder.h"

#include "catalogue/job_delegate.h"

#include <atomic>

namespace {
// Shown once per run: a bad index is a program fault, and a box at every
// repaint would make the program unusable.
std::atomic<bool> gBadIndexReported{false};
}  // namespace

bool CEntryHolder::checkIndex(int i) const {
  if (i >= 0 && i < GetCount()) return true;
  // exchange hands back the old value, so only one of several threads meeting a bad index gets
  // false and shows the box.
  if (!gBadIndexReported.exchange(true)) {
    MessageBoxDelegate().Tell("データが不正です。HOL(" + std::to_string(i) + ")", platform::Icon::Error,
                              platform::kDefaultCaption);
  }
  return false;
}

const DisplayEntry* CEntryHolder::GetAt(int i) const {
  return checkIndex(i) ? entries_[static_cast<size_t>(i)].get() : nullptr;
}

DisplayEntry* CEntryHolder::MutableAt(int i) {
  return checkIndex(i) ? entries_[static_cast<size_t>(i)].get() : nullptr;
}

std::unique_ptr<DisplayEntry>* CEntryHolder::ElementAt(int i) {
  return checkIndex(i) ? &entries_[static_cast<size_t>(i)] : nullptr;
}

int CEntryHolder::Add(std::unique_ptr<DisplayEntry> entry) {
  // Growth may move the slots, which ends pointers from ElementAt; pointers to the entries
  // themselves stay valid.
  if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.size() + kGrowBy);
  entries_.push_back(std::move(entry));
  return GetCount() - 1;
}

void CEntryHolder::DeleteAt(int i) {
  if (checkIndex(i)) entries_.erase(entries_.begin() + i);
}

void CEntryHolder::DeleteAll() { entries_.clear(); }

int CEntryHolder::Find(int kind, int number) const {
  // Dereferences the slots unchecked, so one emptied through ElementAt must be refilled before a
  // search.
  for (int i = 0; i < GetCount(); ++i)
    if (entries_[static_cast<size_t>(i)]->kind == kind && entries_[static_cast<size_t>(i)]->number == number)
      return i;
  return -1;
}
