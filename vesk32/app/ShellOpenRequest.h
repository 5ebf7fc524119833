#pragma once
// The shell-open request a second copy (or the desktop) hands to the running viewer:
// [open("path")]. Anything else is refused.
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// The path of an open request, or nothing when the command is refused. The command must begin
// with [open( followed by a double quote and hold a further double quote; the path is the text
// between the first and the last double quote, so that a file name with a quote in it survives.
std::optional<std::string> ParseShellOpenRequest(std::string_view command);

// The request that opens `path`.
std::string MakeShellOpenRequest(std::string_view path);

}  // namespace vesk
