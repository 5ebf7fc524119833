#include "vesk32/readers/FileTypeTable.h"

#include <strings.h>

namespace vesk {

FileTypeTable::FileTypeTable() {
  auto group = [this](std::uint32_t typeId, std::vector<FileTypeEntry> entries) {
    groups_.push_back(FileTypeGroup{1, typeId, std::move(entries)});
  };
  group(1000, {{"*.*", "ASCII Text", 1, true}});
  group(1011, {{"*.drz", "Dranetz 65x", 1, false}});
  group(2013, {{"*.inf", "EMTDC/PSCAD v3 & v4", 1, false}});
  group(1004, {{"*.PL4", "EMTP / ATP PL4 Files", 2005, false}, {"*.SOS", "EMTP / ATP SOS Files", 2007, false}});
  group(2011, {{"*.ELT", "EPRI Lightning Transients", 1, false}});
  group(1008, {{"*.f41", "FlukeView 41", 2008, false}, {"*.cur", "Fluke Curve", 2010, false}});
  group(1003, {{"*.hfw", "Harmflo Waveforms", 2001, false},
               {"*.hfs", "Harmflo Spectra", 2002, false},
               {"*.hfz", "Harmflo Impedance", 2003, false},
               {"*.hfo", "Harmflo Text Output", 2004, true}});
  group(1006, {{"*.cfg", "IEEE COMTRADE", 1, false}});
  group(2012, {{"*.pqd", "PQDIF", 1, false}});
  group(1007, {{"*.csv", "Vantro (PELSA CSV)", 1, false}});
  group(1012, {{"*.DAT", "Square D DADisp", 1, false}});
  group(1001, {{"*.SHO", "Veloran Output", 1, false}});
  group(1005, {{"*.STO", "Korvel Output", 1, false}});
  group(1013, {{"*.TM", "VESK Macro for Veloran", 1, false}});
  group(1002, {{"*.out", "Ztone Output", 1, false}});
  for (const FileTypeGroup& g : groups_)
    for (const FileTypeEntry& e : g.entries) filters_.push_back(FileFilter{g.typeId, e.subtypeId, &e});
}

std::string FileTypeTable::FilterText() const {
  std::string text;
  for (const FileFilter& f : filters_) {
    text += f.entry->description;
    text += '\0';
    text += f.entry->pattern;
    text += '\0';
  }
  return text;
}

std::optional<FileFilter> FileTypeTable::MatchExtension(std::string_view extension) const {
  if (extension.empty()) return std::nullopt;
  for (const FileFilter& f : filters_) {
    std::string_view p = f.entry->pattern;
    if (p == "*.*") continue;  // the text viewer's entry is chosen only in the dialog
    if (!p.empty() && p.front() == '*') p.remove_prefix(1);
    if (p.size() == extension.size() && strncasecmp(p.data(), extension.data(), p.size()) == 0) return f;
  }
  return std::nullopt;
}

std::size_t FileTypeTable::IndexOf(std::uint32_t typeId, std::uint32_t subtypeId) const {
  for (std::size_t i = 0; i < filters_.size(); ++i)
    if (filters_[i].typeId == typeId && filters_[i].subtypeId == subtypeId) return i;
  return 0;
}

}  // namespace vesk
