/*
 * Texts live in slots indexed by handle, with a map from text to handle, and one mutex guards
 * both. Add and Release move a slot between live and free. Handles freed by Release are reused by
 * later Adds before any new slot is appended.
 */
#include "vesk32/stack/InternedStringTable.h"

#include <algorithm>
#include <cstring>

#include "base/Utf8Text.h"

namespace vesk {

InternedStringTable& InternedStringTable::Instance() {
  // Never destroyed: curves held by other static objects release their texts at exit, in an
  // order no one controls.
  static InternedStringTable* table = new InternedStringTable;
  return *table;
}

TextHandle InternedStringTable::Add(std::string_view text) {
  if (text.empty()) return 0;
  std::lock_guard lock(mutex_);
  // A text that is already present only gains a reference.
  auto it = index_.find(std::string(text));
  if (it != index_.end()) {
    ++slots_[it->second].refs;
    return it->second;
  }
  TextHandle h = 0;
  if (!free_.empty()) {
    h = free_.back();
    free_.pop_back();
  } else if (slots_.size() <= kMaxHandles) {
    h = TextHandle(slots_.size());
    slots_.emplace_back();
  } else {
    return 0;  // full: the caller holds the empty text
  }
  slots_[h].text.assign(text);
  slots_[h].refs = 1;
  index_.emplace(slots_[h].text, h);
  return h;
}

TextHandle InternedStringTable::Find(std::string_view text) const {
  if (text.empty()) return 0;
  std::lock_guard lock(mutex_);
  auto it = index_.find(std::string(text));
  return it == index_.end() ? TextHandle(0) : it->second;
}

void InternedStringTable::AddRef(TextHandle h) {
  std::lock_guard lock(mutex_);
  if (h != 0 && h < slots_.size() && slots_[h].refs > 0) ++slots_[h].refs;
}

void InternedStringTable::Release(TextHandle h) {
  std::lock_guard lock(mutex_);
  if (h == 0 || h >= slots_.size() || slots_[h].refs == 0) return;
  if (--slots_[h].refs == 0) {
    // The index entry is erased while the slot still holds its text, because that text is the
    // entry's key.
    index_.erase(slots_[h].text);
    slots_[h].text.clear();
    slots_[h].text.shrink_to_fit();
    free_.push_back(h);
  }
}

// Returns a copy, so the text stays valid after its handle is released.
std::string InternedStringTable::Get(TextHandle h) const {
  std::lock_guard lock(mutex_);
  if (h == 0 || h >= slots_.size() || slots_[h].refs == 0) return {};
  return slots_[h].text;
}

std::string InternedStringTable::Get(TextHandle h, std::size_t maxChars) const {
  return std::string(Utf8Cut(Get(h), maxChars));
}

std::size_t InternedStringTable::GetText(TextHandle h, char* buffer, std::size_t size) const {
  if (buffer == nullptr || size == 0) return 0;
  std::string s = Get(h);
  // One byte is kept for the terminating zero: a buffer of size 4 receives at most 3 bytes of
  // text.
  std::size_t n = Utf8CutBytes(s, size - 1).size();
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
  return n;
}

std::uint32_t InternedStringTable::RefCount(TextHandle h) const {
  std::lock_guard lock(mutex_);
  return (h != 0 && h < slots_.size()) ? slots_[h].refs : 0;
}

std::size_t InternedStringTable::Size() const {
  std::lock_guard lock(mutex_);
  return index_.size();
}

}  // namespace vesk
