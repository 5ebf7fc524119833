#pragma once
// The shell's settings calls over the program's settings file. Every call reads the file and
// every change writes it back at once, as profile-file calls do, so that the other parts of the
// program writing the same file (preferences, file types) never lose each other's values.
#include "base/IniStore.h"
#include "vesk32/app/SettingsStore.h"

namespace vesk {

class IniSettingsStore : public SettingsStore {
 public:
  explicit IniSettingsStore(std::filesystem::path path) : ini_(std::move(path)) {}
  std::string GetString(const std::string& section, const std::string& key,
                        const std::string& fallback) const override;
  bool SetString(const std::string& section, const std::string& key, const std::string& value) override;
  bool Remove(const std::string& section, const std::string& key) override;
  bool SetStrings(const std::string& section,
                  const std::vector<std::pair<std::string, std::string>>& values) override;
  const std::filesystem::path& path() const { return ini_.path(); }

 private:
  mutable IniStore ini_;
};

}  // namespace vesk
