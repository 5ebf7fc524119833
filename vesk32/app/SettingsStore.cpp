/*
 * Implements the in-memory store over a map keyed by the pair (section, key).
 */
#include "vesk32/app/SettingsStore.h"

namespace vesk {

std::string MemorySettingsStore::GetString(const std::string& section, const std::string& key,
                                           const std::string& fallback) const {
  auto it = values.find({section, key});
  // A key set to an empty string is present, so this returns the empty string, not the fallback.
  return it == values.end() ? fallback : it->second;
}

bool MemorySettingsStore::SetString(const std::string& section, const std::string& key,
                                    const std::string& value) {
  values[{section, key}] = value;
  return true;
}

bool MemorySettingsStore::Remove(const std::string& section, const std::string& key) {
  // False when the key was not there.
  return values.erase({section, key}) > 0;
}

bool MemorySettingsStore::Has(const std::string& section, const std::string& key) const {
  return values.count({section, key}) > 0;
}

}  // namespace vesk
