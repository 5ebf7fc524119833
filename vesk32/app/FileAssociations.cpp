/*
 * Reads, edits and writes a mimeapps.list file, and decides from it which MIME types open with a
 * given desktop id. MimeAppsList keeps the file as raw lines, so comments, blank lines and unknown
 * groups survive a Load followed by a Save; Get, Set and Remove scan those lines group by group on
 * each call. SetAssociation puts our id first in the defaults and added groups, or takes it out of
 * both, and FileAssocModel records each row's state at Open so that Apply rewrites only the rows
 * that changed.
 */
#include "vesk32/app/FileAssociations.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "base/AsciiCase.h"
#include "vesk32/app/DesktopIntegration.h"

namespace vesk {
namespace {

constexpr std::string_view kDefaults = "Default Applications";
constexpr std::string_view kAdded = "Added Associations";

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A group header is any trimmed line enclosed in brackets; "[]" gives an empty name.
bool IsGroupLine(std::string_view line, std::string_view* name) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
  if (name) *name = line.substr(1, line.size() - 2);
  return true;
}

// Splits a key line; false for comments and blank lines.
bool KeyOf(std::string_view line, std::string_view* key, std::string_view* value) {
  // Lines without '=' are skipped like comments; the key and value are trimmed, so "a = b" gives
  // key "a" and value "b".
  std::string_view t = Trim(line);
  if (t.empty() || t.front() == '#') return false;
  std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  *key = Trim(t.substr(0, eq));
  *value = Trim(t.substr(eq + 1));
  return true;
}

// Each id keeps a trailing ';', as in "a.desktop;b.desktop;".
std::string JoinIds(const std::vector<std::string>& ids) {
  std::string s;
  for (const std::string& id : ids) s += id + ";";
  return s;
}

// Removes the id, compared without case, from the type's list in the group, and deletes the key
// once nothing is left, so no empty value line remains.
void RemoveId(MimeAppsList& list, std::string_view group, std::string_view mime, std::string_view id) {
  auto value = list.Get(group, mime);
  if (!value) return;
  std::vector<std::string> ids = SplitDesktopIds(*value);
  std::erase_if(ids, [&](const std::string& x) { return EqualsNoCase(x, id); });
  if (ids.empty())
    list.Remove(group, mime);
  else
    list.Set(group, mime, JoinIds(ids));
}

}  // namespace

// A missing file loads as an empty list and succeeds; a file that exists but cannot be opened, or
// a failed existence check, makes Load fail.
bool MimeAppsList::Load(const std::string& path) {
  lines_.clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code ec;
    return !std::filesystem::exists(path, ec) && !ec;
  }
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad()) return false;
  Parse(all.str());
  return true;
}

void MimeAppsList::Parse(std::string_view text) {
  lines_.clear();
  while (!text.empty()) {
    std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // Files with CRLF line ends are read as LF, and Text writes LF line ends.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.emplace_back(line);
    // A final newline ends the loop without adding an empty line, so "a\n" gives the single line
    // "a", and Text restores "a\n".
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
  }
}

std::string MimeAppsList::Text() const {
  std::string s;
  for (const std::string& l : lines_) s += l + "\n";
  return s;
}

bool MimeAppsList::Save(const std::string& path, std::string* error) const {
  return WriteFileAtomically(path, Text(), error);
}

// Group and key are compared exactly, case included; the first matching line in a matching group
// wins, and a group that appears twice is searched in both places.
std::optional<std::string> MimeAppsList::Get(std::string_view group, std::string_view key) const {
  std::string_view current;
  bool inGroup = false;
  for (const std::string& l : lines_) {
    if (IsGroupLine(l, &current)) {
      inGroup = current == group;
      continue;
    }
    std::string_view k, v;
    if (inGroup && KeyOf(l, &k, &v) && k == key) return std::string(v);
  }
  return std::nullopt;
}

void MimeAppsList::Set(std::string_view group, std::string_view key, std::string_view value) {
  std::string line = std::string(key) + "=" + std::string(value);
  std::string_view current;
  bool inGroup = false;
  std::size_t groupEnd = lines_.size();
  bool groupFound = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (IsGroupLine(lines_[i], &current)) {
      // groupEnd becomes the index of the header that follows a matching group; if the group runs
      // to the end of the file, groupEnd stays at lines_.size().
      if (inGroup) groupEnd = i;
      inGroup = current == group;
      if (inGroup) groupFound = true;
      continue;
    }
    std::string_view k, v;
    if (inGroup && KeyOf(lines_[i], &k, &v) && k == key) {
      lines_[i] = line;
      return;
    }
  }
  if (!groupFound) {
    // A blank line is added to separate the new group from a last line that is not blank.
    if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
    // Built by appends: GCC 12 at -O3 reports a false overlap for "[" + std::string(...).
    std::string header;
    header.reserve(group.size() + 2);
    header += '[';
    header += group;
    header += ']';
    lines_.push_back(std::move(header));
    lines_.push_back(line);
    return;
  }
  // Append at the end of the group, before any blank lines that separate it from the next.
  std::size_t at = groupEnd;
  while (at > 0 && Trim(lines_[at - 1]).empty()) --at;
  // For example, with the lines [A], x=1, a blank line and [B], groupEnd is 3; the blank line at
  // index 2 is stepped back over, and the new key is inserted at index 2, right after x=1.
  lines_.insert(lines_.begin() + std::ptrdiff_t(at), line);
}

// Removes every matching line in the group, not only the first; i is not advanced after an erase,
// so the line that shifts into place is checked too.
void MimeAppsList::Remove(std::string_view group, std::string_view key) {
  std::string_view current;
  bool inGroup = false;
  for (std::size_t i = 0; i < lines_.size();) {
    if (IsGroupLine(lines_[i], &current)) {
      inGroup = current == group;
      ++i;
      continue;
    }
    std::string_view k, v;
    if (inGroup && KeyOf(lines_[i], &k, &v) && k == key)
      lines_.erase(lines_.begin() + std::ptrdiff_t(i));
    else
      ++i;
  }
}

// Surrounding spaces and empty pieces are dropped, so " a.desktop;;b.desktop;" gives two ids.
std::vector<std::string> SplitDesktopIds(std::string_view value) {
  std::vector<std::string> ids;
  while (!value.empty()) {
    std::size_t semi = value.find(';');
    std::string_view id = Trim(value.substr(0, semi));
    if (!id.empty()) ids.emplace_back(id);
    if (semi == std::string_view::npos) break;
    value.remove_prefix(semi + 1);
  }
  return ids;
}

std::string UserMimeAppsListPath() {
  return UserConfigHome() + "/mimeapps.list";
}

// Only the first id in the default list counts; an id listed later is treated as not associated.
bool IsAssociated(const MimeAppsList& list, std::string_view mime, std::string_view desktopId) {
  auto value = list.Get(kDefaults, mime);
  if (!value) return false;
  std::vector<std::string> ids = SplitDesktopIds(*value);
  return !ids.empty() && EqualsNoCase(ids.front(), desktopId);
}

void SetAssociation(MimeAppsList& list, std::string_view mime, bool on, std::string_view desktopId) {
  if (!on) {
    RemoveId(list, kDefaults, mime, desktopId);
    RemoveId(list, kAdded, mime, desktopId);
    return;
  }
  // The defaults entry is replaced by our id alone, so any other default ids for that type are
  // dropped.
  list.Set(kDefaults, mime, std::string(desktopId) + ";");
  std::vector<std::string> added;
  if (auto v = list.Get(kAdded, mime)) added = SplitDesktopIds(*v);
  std::erase_if(added, [&](const std::string& x) { return EqualsNoCase(x, desktopId); });
  // Our id is placed first in the added list, and any earlier copy of it is removed first, so it
  // appears only once.
  added.insert(added.begin(), std::string(desktopId));
  list.Set(kAdded, mime, JoinIds(added));
  // Taking the id out of the removed associations keeps that group from cancelling the new entry.
  RemoveId(list, "Removed Associations", mime, desktopId);
}

// initial_ and checked_ each start with one false value per row until Open reads the list.
FileAssocModel::FileAssocModel(std::vector<AssociationRow> rows)
    : rows_(std::move(rows)), initial_(rows_.size(), false), checked_(rows_.size(), false) {}

// Open must run before Apply for initial_ to reflect the list; because checked_ starts equal to
// initial_, Apply without any edits changes nothing.
void FileAssocModel::Open(const MimeAppsList& list, std::string_view desktopId) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    initial_[i] = IsAssociated(list, rows_[i].mime, desktopId);
    checked_[i] = initial_[i];
  }
}

// Only rows whose checked state differs from the state read by Open are written, so untouched
// types keep their existing entries; the result tells whether any row was written.
bool FileAssocModel::Apply(MimeAppsList& list, std::string_view desktopId) const {
  bool changed = false;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (checked_[i] == initial_[i]) continue;
    SetAssociation(list, rows_[i].mime, checked_[i], desktopId);
    changed = true;
  }
  return changed;
}

}  // namespace vesk
