#pragma once
// The program's string table: every text shown to the user, by id.
#include <cstdarg>
#include <string>
#include <string_view>

namespace vesk {

// Ids used all over the program.
inline constexpr unsigned kIdsShortName = 1998;  // "VESK": caption of most message boxes
inline constexpr unsigned kIdsTitle = 1999;      // the program's title

// The text of `id`, or an empty view when the table has no such id.
std::string_view LoadString(unsigned id);

// printf-style formatting of a table text (the texts carry %s, %d, %g ... placeholders). Real
// numbers (%f %e %g %a and their upper-case forms) always print with a '.', whatever the
// process locale; everything else is as printf writes it. Positional arguments ("%1$s") are not
// supported.
std::string FormatString(unsigned id, ...);
std::string FormatText(const char* format, ...);
std::string FormatTextV(const char* format, va_list args);

}  // namespace vesk
