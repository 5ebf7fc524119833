/*
 * Keeps up to kSize paths, newest first, in memory, and moves them to and from the settings store
 * as the keys File1 to File4.
 */
#include "vesk32/app/RecentFileList.h"

#include <algorithm>

namespace vesk {
namespace {
std::string KeyOf(std::size_t i) { return "File" + std::to_string(i + 1); }
}  // namespace

void RecentFileList::Load(const SettingsStore& settings) {
  entries_.clear();
  for (std::size_t i = 0; i < kSize; ++i) {
    // Gaps close up: File1 empty and File2 "a" make "a" entry 0.
    std::string p = settings.GetString("Settings", KeyOf(i), "");
    if (!p.empty() && std::find(entries_.begin(), entries_.end(), p) == entries_.end()) entries_.push_back(p);
  }
}

void RecentFileList::Save(SettingsStore& settings) const {
  for (std::size_t i = 0; i < kSize; ++i) {
    if (i < entries_.size())
      settings.SetString("Settings", KeyOf(i), entries_[i]);
    else
      settings.Remove("Settings", KeyOf(i));
  }
}

void RecentFileList::Add(const std::string& path) {
  if (path.empty()) return;
  // The comparison is exact, so "d/a" and "d/./a" count as two entries.
  entries_.erase(std::remove(entries_.begin(), entries_.end(), path), entries_.end());
  entries_.insert(entries_.begin(), path);
  if (entries_.size() > kSize) entries_.resize(kSize);
}

void RecentFileList::Remove(std::size_t index) {
  if (index < entries_.size()) entries_.erase(entries_.begin() + std::ptrdiff_t(index));
}

}  // namespace vesk
