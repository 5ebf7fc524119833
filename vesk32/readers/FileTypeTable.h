#pragma once
// The table of file types: the groups and entries of the open dialog's type list, and the
// flattened filter list (one (typeId, subtypeId) pair per entry, in order) with its filter text.
// Every row comes from a format descriptor (FileFormat.h), in the descriptors' order.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vesk32/readers/FileFormat.h"

namespace vesk {

struct FileTypeEntry {
  std::string pattern;      // "*.PL4" (at most 7 characters)
  std::string description;  // "EMTP / ATP PL4 Files" (at most 31 characters)
  std::uint32_t subtypeId = 0;
  bool viewAsText = false;
  const FileFormat* format = nullptr;
};

struct FileTypeGroup {
  std::uint32_t enabled = 1;
  std::uint32_t typeId = 0;
  std::vector<FileTypeEntry> entries;
};

struct FileFilter {
  std::uint32_t typeId = 0;
  std::uint32_t subtypeId = 0;
  const FileTypeEntry* entry = nullptr;
  const FileFormat* format = nullptr;
};

class FileTypeTable {
 public:
  // The program's table: every listed format, in the order of the format table.
  FileTypeTable();
  FileTypeTable(const FileTypeTable&) = delete;  // filters point into the groups
  FileTypeTable& operator=(const FileTypeTable&) = delete;

  const std::vector<FileTypeGroup>& groups() const { return groups_; }
  // One per entry, in group order and entry order inside a group.
  const std::vector<FileFilter>& filters() const { return filters_; }
  std::size_t FilterCount() const { return filters_.size(); }
  // description '\0' pattern '\0' for every entry (the platform file dialog's form).
  std::string FilterText() const;

  // The first filter whose format names `extension` (".pl4", any case: its pattern without the
  // '*', or one of its further extensions such as ".cff"); "*.*" never matches.
  std::optional<FileFilter> MatchExtension(std::string_view extension) const;
  // The patterns of every format this build reads ("*.cfg", "*.cff", ...), each once, in table
  // order: the open dialog's "All supported files" row.
  std::vector<std::string> SupportedPatterns() const;
  // Index of the first filter with this pair, or 0.
  std::size_t IndexOf(std::uint32_t typeId, std::uint32_t subtypeId) const;

 private:
  std::vector<FileTypeGroup> groups_;
  std::vector<FileFilter> filters_;
};

}  // namespace vesk
