#pragma once
// The program's settings file: an INI text of sections ("[General]") and "key=value" lines.
// Sections and keys are found without regard to case (as the settings were always read), and
// written back in the case first seen. Unknown sections, keys, comments and their order survive
// a load-and-save. Saving is atomic: a temporary file in the same folder is written, flushed and
// renamed over the old one, so a failed or interrupted save leaves the previous file whole.
//
//   IniStore ini(IniStore::DefaultPath());     // $XDG_CONFIG_HOME/vesk/VESK.INI
//   ini.Load();                                // a missing file is an empty store
//   long n = ini.GetInt("Preferences", "HighestHarmonic", 25);
//   ini.SetInt("Preferences", "HighestHarmonic", 40);
//   ini.Save();
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

class IniStore {
 public:
  IniStore() = default;
  explicit IniStore(std::filesystem::path path) : path_(std::move(path)) {}

  // The settings file: the override when one is set, else VESK.INI in $XDG_CONFIG_HOME/vesk/
  // (when that is an absolute path), else in ~/.config/vesk/.
  static std::filesystem::path DefaultPath();
  // The rule of DefaultPath from explicit values (null or empty when unset).
  static std::filesystem::path ResolvePath(const char* xdgConfigHome, const char* home);
  // Makes DefaultPath return `path` (tests, portable installs); nullopt restores the rule.
  static void SetPathOverride(std::optional<std::filesystem::path> path);

  const std::filesystem::path& path() const { return path_; }
  void SetPath(std::filesystem::path p) { path_ = std::move(p); }

  // Reads the file. A missing file gives an empty store and true; a file that cannot be read
  // gives false (and the store is left as it was), with the reason in `error`.
  bool Load(std::string* error = nullptr);
  // Writes the file atomically, creating its folder when needed; false with the reason when
  // the file could not be written (the old file is then unchanged).
  bool Save(std::string* error = nullptr) const;

  // Parses INI text (LF or CRLF lines, blank lines, ';' and '#' comments, an optional UTF-8
  // byte order mark; lines it does not understand are kept as they are).
  void Parse(std::string_view text);
  // The text Save writes (LF line ends).
  std::string ToString() const;

  bool Has(std::string_view section, std::string_view key) const;
  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  std::string GetString(std::string_view section, std::string_view key, std::string_view fallback) const;
  // The leading number of the value, read without the locale; the fallback when the key is
  // missing or holds no number (GetDouble: no finite number; a lone decimal comma, as earlier
  // versions wrote under such locales, counts as the point).
  long GetInt(std::string_view section, std::string_view key, long fallback) const;
  double GetDouble(std::string_view section, std::string_view key, double fallback) const;

  // Line breaks in a value are stored as blanks: a value never adds lines to the file.
  void SetString(std::string_view section, std::string_view key, std::string_view value);
  void SetInt(std::string_view section, std::string_view key, long value);       // "%ld"
  void SetDouble(std::string_view section, std::string_view key, double value);  // "%lg" in the C locale
  bool Remove(std::string_view section, std::string_view key);

  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(std::string_view section) const;

 private:
  struct Line {
    std::string raw;  // the text as read or written
    std::string key;  // empty for blank, comment and other lines
    std::string value;
  };
  struct Section {
    std::string name;  // empty for the lines before the first section header
    std::vector<Line> lines;
  };

  const Section* FindSection(std::string_view name) const;
  Section* FindSection(std::string_view name);
  static const Line* FindLine(const Section& s, std::string_view key);

  std::filesystem::path path_;
  std::vector<Section> sections_;
};

}  // namespace vesk
