#pragma once
// File associations over the user's XDG mimeapps.list: which program opens a MIME type by
// default. The Associations dialog ties six extensions to the viewer with it.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// mimeapps.list kept line by line, so that everything we do not touch is written back as it was.
class MimeAppsList {
 public:
  // Reads the file; a missing file is an empty list (true). False when it exists but cannot be read.
  bool Load(const std::string& path);
  // Writes atomically.
  bool Save(const std::string& path, std::string* error) const;
  void Parse(std::string_view text);
  std::string Text() const;

  std::optional<std::string> Get(std::string_view group, std::string_view key) const;
  void Set(std::string_view group, std::string_view key, std::string_view value);
  void Remove(std::string_view group, std::string_view key);

 private:
  std::vector<std::string> lines_;
};

// The desktop ids of a value ("a.desktop;b.desktop;"), empty items dropped.
std::vector<std::string> SplitDesktopIds(std::string_view value);

// $XDG_CONFIG_HOME/mimeapps.list (or ~/.config/mimeapps.list).
std::string UserMimeAppsListPath();

// True when the default application of `mime` is `desktopId` (compared without regard to case).
bool IsAssociated(const MimeAppsList& list, std::string_view mime, std::string_view desktopId);
// On: makes `desktopId` the default and an added association of `mime`, leaving other programs'
// entries in place. Off: removes `desktopId` from both (and the keys that become empty).
void SetAssociation(MimeAppsList& list, std::string_view mime, bool on, std::string_view desktopId);

// The Associations dialog without its window.
class FileAssocModel {
 public:
  struct Row {
    std::string_view extension;
    int checkBoxId;
    std::string_view caption;
    std::string_view description;
  };
  static constexpr std::size_t kRows = 6;
  static const std::array<Row, kRows>& Rows();
  static constexpr std::string_view kCaption = "File Extension Associations";
  static constexpr std::string_view kIntro =
      "Use these checkboxes to associate the following common output file extensions with VESK 2000.  "
      "This allows you to quickly open these files from a Web or file browser.";

  // Reads the state of each extension; remembers it as the state found at opening.
  void Open(const MimeAppsList& list, std::string_view desktopId);
  bool checked(std::size_t row) const { return checked_[row]; }
  void setChecked(std::size_t row, bool on) { checked_[row] = on; }
  bool foundAtOpening(std::size_t row) const { return initial_[row]; }
  // OK: changes only the extensions whose box differs from the state found at opening. Returns
  // whether anything changed (nothing to write otherwise).
  bool Apply(MimeAppsList& list, std::string_view desktopId) const;

 private:
  std::array<bool, kRows> initial_{};
  std::array<bool, kRows> checked_{};
};

}  // namespace vesk
