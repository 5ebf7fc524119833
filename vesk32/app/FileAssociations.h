#pragma once
// File associations over the user's XDG mimeapps.list: which program opens a MIME type by
// default. The Associations dialog ties the common extensions of the readable formats to the
// viewer with it (the readers' format table gives the rows: FormatAssociationRows).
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

// One check box of the Associations dialog.
struct AssociationRow {
  std::string extension;  // "pl4"
  int checkBoxId = 0;
  std::string caption;      // "EMTP/ATP Plot Files (*.pl4)"
  std::string description;  // "EMTP/ATP Plot File"
  std::string mime;         // the MIME type the box ties to the viewer
};

// The Associations dialog without its window.
class FileAssocModel {
 public:
  static constexpr std::string_view kCaption = "File Extension Associations";
  static constexpr std::string_view kIntro =
      "Use these checkboxes to associate the following common output file extensions with VESK 2000.  "
      "This allows you to quickly open these files from a Web or file browser.";

  explicit FileAssocModel(std::vector<AssociationRow> rows);
  const std::vector<AssociationRow>& rows() const { return rows_; }
  std::size_t size() const { return rows_.size(); }

  // Reads the state of each extension; remembers it as the state found at opening.
  void Open(const MimeAppsList& list, std::string_view desktopId);
  bool checked(std::size_t row) const { return checked_[row]; }
  void setChecked(std::size_t row, bool on) { checked_[row] = on; }
  bool foundAtOpening(std::size_t row) const { return initial_[row]; }
  // OK: changes only the extensions whose box differs from the state found at opening. Returns
  // whether anything changed (nothing to write otherwise).
  bool Apply(MimeAppsList& list, std::string_view desktopId) const;

 private:
  std::vector<AssociationRow> rows_;
  std::vector<bool> initial_;
  std::vector<bool> checked_;
};

}  // namespace vesk
