/*
 * Builds the open dialog's type list from the format table. Each listed format becomes one entry,
 * and consecutive formats with the same type id share a group. A flat filter list then points at
 * every entry and its format. That filter list drives the dialog's filter text, extension
 * matching, the "All supported files" patterns and lookup by type pair. Filters hold pointers into
 * the groups' entry vectors, so they are made only after every group is complete.
 */
#include "vesk32/readers/FileTypeTable.h"

#include "base/AsciiCase.h"

namespace vesk {

FileTypeTable::FileTypeTable() {
  // Consecutive formats of one type form one group of the type list.
  for (const FileFormat& f : FileFormats()) {
    if (!f.listed()) continue;
    // Only neighbouring formats merge: a type id that comes back after another type starts a
    // second group.
    if (groups_.empty() || groups_.back().typeId != f.typeId)
      groups_.push_back(FileTypeGroup{1, f.typeId, {}});
    groups_.back().entries.push_back(FileTypeEntry{std::string(f.pattern), std::string(f.description),
                                                   f.subtypeId, f.action == FormatAction::ViewAsText, &f});
  }
  // The filters are made in a second pass because pushing into `entries` can move the entries
  // already there, which would leave earlier pointers dangling.
  for (const FileTypeGroup& g : groups_)
    for (const FileTypeEntry& e : g.entries)
      filters_.push_back(FileFilter{g.typeId, e.subtypeId, &e, e.format});
}

std::string FileTypeTable::FilterText() const {
  std::string text;
  for (const FileFilter& f : filters_) {
    text += f.entry->description;
    // The string's own terminator after the last '\0' ends the list with the two NULs the dialog's
    // form needs.
    text += '\0';
    text += f.entry->pattern;
    text += '\0';
  }
  return text;
}

std::optional<FileFilter> FileTypeTable::MatchExtension(std::string_view extension) const {
  for (const FileFilter& f : filters_)
    if (f.format->HasExtension(extension)) return f;
  return std::nullopt;
}

std::vector<std::string> FileTypeTable::SupportedPatterns() const {
  std::vector<std::string> out;
  // Duplicates are found without regard to case, so "*.CFG" and "*.cfg" give one pattern, the
  // first one seen.
  auto add = [&out](std::string p) {
    for (const std::string& o : out)
      if (EqualsNoCase(o, p)) return;
    out.push_back(std::move(p));
  };
  for (const FileFilter& f : filters_) {
    // Text rows open anything ("*.*"); formats without a reader here are not supported.
    if (!f.format->readable() && f.format->action != FormatAction::RunMacro) continue;
    if (f.entry->pattern.empty() || f.entry->pattern == "*.*") continue;
    add(f.entry->pattern);
    std::string_view more = f.format->moreExtensions;
    // Splits the blank-separated list: ".cff .x" gives "*.cff" and "*.x", and a doubled blank
    // gives an empty piece that is skipped.
    while (!more.empty()) {
      const std::size_t blank = more.find(' ');
      const std::string_view ext = more.substr(0, blank);
      if (!ext.empty()) add("*" + std::string(ext));
      more = blank == std::string_view::npos ? std::string_view{} : more.substr(blank + 1);
    }
  }
  return out;
}

std::size_t FileTypeTable::IndexOf(std::uint32_t typeId, std::uint32_t subtypeId) const {
  for (std::size_t i = 0; i < filters_.size(); ++i)
    if (filters_[i].typeId == typeId && filters_[i].subtypeId == subtypeId) return i;
  // No match and a match at the first filter both return 0, so callers cannot tell them apart.
  return 0;
}

}  // namespace vesk
