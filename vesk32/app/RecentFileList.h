#pragma once
// The File menu's recent-file list: four entries, most recent first, kept in section
// "Settings" of the settings store as File1..File4.
#include <string>
#include <vector>

#include "vesk32/app/SettingsStore.h"

namespace vesk {

class RecentFileList {
 public:
  static constexpr std::size_t kSize = 4;

  // Reads the entries; empty and repeated ones are dropped.
  void Load(const SettingsStore& settings);
  // Writes the entries (and removes the keys of unused ones).
  void Save(SettingsStore& settings) const;

  // Puts `path` first; an equal entry moves up; the oldest falls off.
  void Add(const std::string& path);
  // Removes entry `index` (0 = most recent); out of range does nothing.
  void Remove(std::size_t index);

  const std::vector<std::string>& entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
};

}  // namespace vesk
