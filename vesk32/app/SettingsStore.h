#pragma once
// The few settings calls the shell needs (section, key, text value). The program's INI store
// is adapted to it; the tests use MemorySettingsStore.
#include <map>
#include <string>
#include <utility>

namespace vesk {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual std::string GetString(const std::string& section, const std::string& key,
                                const std::string& fallback) const = 0;
  virtual bool SetString(const std::string& section, const std::string& key, const std::string& value) = 0;
  virtual bool Remove(const std::string& section, const std::string& key) = 0;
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
