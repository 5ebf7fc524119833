#include "vesk32/app/ShellOpenRequest.h"

namespace vesk {

std::optional<std::string> ParseShellOpenRequest(std::string_view command) {
  constexpr std::string_view kHead = "[open(\"";
  if (command.substr(0, kHead.size()) != kHead) return std::nullopt;
  std::size_t close = command.rfind('"');
  if (close == std::string_view::npos || close < kHead.size()) return std::nullopt;
  return std::string(command.substr(kHead.size(), close - kHead.size()));
}

std::string MakeShellOpenRequest(std::string_view path) {
  std::string s = "[open(\"";
  s += path;
  s += "\")]";
  return s;
}

}  // namespace vesk
