/*
 * Builds and reads the one-line open request and the answer that copies exchange, and checks a
 * path before it is accepted.
 */
#include "vesk32/app/ShellOpenRequest.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vesk {

std::optional<std::string> ParseShellOpenRequest(std::string_view command) {
  constexpr std::string_view kHead = "[open(\"";
  if (command.substr(0, kHead.size()) != kHead) return std::nullopt;
  std::size_t close = command.rfind('"');
  // The last quote must lie past the opening one, and text after it, such as ")]", is not checked.
  // Example: [open("/d/a"b.pl4")] gives /d/a"b.pl4.
  if (close == std::string_view::npos || close < kHead.size()) return std::nullopt;
  return std::string(command.substr(kHead.size(), close - kHead.size()));
}

std::string MakeShellOpenRequest(std::string_view path) {
  std::string s = "[open(\"";
  s += path;
  s += "\")]";
  return s;
}

std::string EncodeShellAnswer(const ShellAnswer& answer) {
  std::string s(1, answer.accepted ? '1' : '0');
  if (!answer.accepted && !answer.reason.empty()) {
    s += ' ';
    // The cast keeps bytes 0x80 and above, such as UTF-8 names, as they are.
    for (char c : answer.reason) s += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  }
  s += '\n';
  return s;
}

std::optional<ShellAnswer> ParseShellAnswer(std::string_view bytes) {
  if (bytes.empty() || (bytes[0] != '1' && bytes[0] != '0')) return std::nullopt;
  ShellAnswer a;
  a.accepted = bytes[0] == '1';
  std::string_view rest = bytes.substr(1);
  rest = rest.substr(0, rest.find('\n'));
  // Only one space after the digit is dropped, and a reason is kept after '1' too.
  if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  a.reason = std::string(rest);
  return a;
}

std::string ShellOpenRefusal(const std::string& path) {
  if (path.empty() || path.front() != '/') return "not an absolute path";
  struct stat st {};
  // stat follows links, so a link to a readable regular file is accepted.
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return "file not found";
    return std::strerror(errno);
  }
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  if (::access(path.c_str(), R_OK) != 0) return std::string("cannot be read: ") + std::strerror(errno);
  return {};
}

}  // namespace vesk
