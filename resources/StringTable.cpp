/*
 * Serves fixed strings from a compile-time table by numeric id and formats printf-style text into
 * std::string. LoadString binary-searches the id-sorted table and gives an empty view for an
 * unknown id, so FormatString with an unknown id formats an empty string.
 */
#include "resources/StringTable.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <vector>

namespace vesk {
namespace {

struct Entry {
  unsigned id;
  std::string_view text;
};

// Sorted by id.
constexpr Entry kStrings[] = {
    {1998, "VESK"},
    {1999, "VESK Waveform and Spectrum Viewer"},
    {2051, "Wrong File Type (or Old Style)."},
    {2070,
     "Quantities that conflict with an existing stack name will not be loaded.\nYou may need to use the "
     "Stack/Delete menu command first."},
};

std::string VFormat(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  // The measuring call uses up its va_list, hence the copy; the untouched `args` serve the second
  // call.
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // A negative count (encoding error) and an empty result both give an empty string.
  if (n <= 0) return {};
  // One extra byte for the terminating NUL that vsnprintf writes.
  std::vector<char> buf(size_t(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), format, args);
  return std::string(buf.data(), size_t(n));
}

}  // namespace

std::string_view LoadString(unsigned id) {
  // lower_bound relies on kStrings staying sorted by ascending id; an entry out of order would
  // make lookups miss.
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const Entry& e, unsigned v) { return e.id < v; });
  return (it != std::end(kStrings) && it->id == id) ? it->text : std::string_view{};
}

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = VFormat(format, args);
  va_end(args);
  return s;
}

std::string FormatString(unsigned id, ...) {
  // Copied so c_str gives a NUL-terminated format.
  std::string format(LoadString(id));
  va_list args;
  va_start(args, id);
  std::string s = VFormat(format.c_str(), args);
  va_end(args);
  return s;
}

}  // namespace vesk
