#pragma once
// Texts of the readers' messages: the string table's text when it has the id, else the text
// given here (the same words), so a message never comes out empty.
#include <string>
#include <string_view>

#include "base/StringTable.h"

namespace vesk {

inline std::string TextOf(unsigned id, std::string_view fallback) {
  std::string_view t = LoadString(id);
  return std::string(t.empty() ? fallback : t);
}

// Why nothing was read from a file that shrank under the reader.
inline std::string FileChangedText(const std::string& path) {
  return FormatText(
      "The file %s changed while it was being read. Nothing was read from it; open it again when "
      "the program writing it is done.",
      path.c_str());
}

}  // namespace vesk
