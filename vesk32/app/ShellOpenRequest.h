#pragma once
// The shell-open request a second copy (or the desktop) hands to the running viewer:
// [open("path")]. Anything else is refused. The running copy answers with one line.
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

// The running copy's answer to a request: accepted (it opens the file now, or as soon as the
// dialog or work in progress ends), or refused with a one-line reason.
struct ShellAnswer {
  bool accepted = false;
  std::string reason;  // why it was refused; empty when accepted
};

// On the wire: '1' or '0', then (refused) a space and the reason, then a line feed. Control
// characters in the reason become '?' so that the answer stays one line.
std::string EncodeShellAnswer(const ShellAnswer& answer);
// The answer in `bytes` (read until a line feed or the end of the connection), or nothing when
// it does not begin with '1' or '0'. A bare '1' or '0' is a complete answer.
std::optional<ShellAnswer> ParseShellAnswer(std::string_view bytes);

// Why `path` cannot be handed over for opening (missing, not a regular file, not readable, not
// absolute), or an empty string when it can. Looks only at the file's type and permissions:
// nothing is opened, so a FIFO cannot block the running copy.
std::string ShellOpenRefusal(const std::string& path);

}  // namespace vesk
