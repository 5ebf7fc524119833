#pragma once
// The few settings calls the shell needs (section, key, text value). The program's INI store
// is adapted to it; the tests use MemorySettingsStore.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vesk {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::string GetString(const std::string& section, const std::string& key,
                                const std::string& fallback) const = 0;
  virtual bool SetString(const std::string& section, const std::string& key, const std::string& value) = 0;
  virtual bool Remove(const std::string& section, const std::string& key) = 0;
  // Several keys of one section at once (a store on disk writes its file once).
  virtual bool SetStrings(const std::string& section,
                          const std::vector<std::pair<std::string, std::string>>& values) {
    bool ok = true;
    for (const auto& [key, value] : values) ok = SetString(section, key, value) && ok;
    return ok;
  }
};

class MemorySettingsStore : public SettingsStore {
 public:
  std::string GetString(const std::string& section, const std::string& key,
                        const std::string& fallback) const override;
  bool SetString(const std::string& section, const std::string& key, const std::string& value) override;
  bool Remove(const std::string& section, const std::string& key) override;
  bool Has(const std::string& section, const std::string& key) const;

  std::map<std::pair<std::string, std::string>, std::string> values;
};

}  // namespace vesk
