#include "vesk32/app/IniSettingsStore.h"

namespace vesk {

std::string IniSettingsStore::GetString(const std::string& section, const std::string& key,
                                        const std::string& fallback) const {
  ini_.Load();
  return ini_.GetString(section, key, fallback);
}

bool IniSettingsStore::SetString(const std::string& section, const std::string& key,
                                 const std::string& value) {
  if (!ini_.Load()) return false;  // never overwrite a file we could not read
  // Every write is an atomic replace with two syncs: a value that is already there (the data
  // folder at each start) costs nothing, which keeps the start-up off a busy disk.
  if (ini_.Find(section, key) == value) return true;
  ini_.SetString(section, key, value);
  return ini_.Save();
}

bool IniSettingsStore::SetStrings(const std::string& section,
                                  const std::vector<std::pair<std::string, std::string>>& values) {
  if (!ini_.Load()) return false;
  bool changed = false;
  for (const auto& [key, value] : values) {
    if (ini_.Find(section, key) == value) continue;
    ini_.SetString(section, key, value);
    changed = true;
  }
  return !changed || ini_.Save();
}

bool IniSettingsStore::Remove(const std::string& section, const std::string& key) {
  if (!ini_.Load()) return false;
  if (!ini_.Remove(section, key)) return true;
  return ini_.Save();
}

}  // namespace vesk
