#include "vesk32/app/CommandLine.h"
#include "base/AsciiCase.h"

#include <cctype>
#include <filesystem>

namespace vesk {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

}  // namespace

bool IsMacroPath(std::string_view path) {
  if (path.size() < 3) return false;
  std::string_view ext = path.substr(path.size() - 3);
  return ext[0] == '.' && std::tolower(static_cast<unsigned char>(ext[1])) == 't' &&
         std::tolower(static_cast<unsigned char>(ext[2])) == 'm';
}

CommandLineAction ClassifyCommandLine(std::string_view raw) {
  CommandLineAction a;
  std::string_view text = Trim(raw);
  if (text.empty()) return a;  // Empty, About shown

  // A slash switch is one word: "/n" is a switch, "/home/u/a.pl4" an absolute path.
  bool slashSwitch = text.front() == '/' && text.find('/', 1) == std::string_view::npos;
  if (slashSwitch || text.front() == '-') {
    std::string_view sw = text.substr(1);
    if (text.front() == '-' && !sw.empty() && sw.front() == '-') sw.remove_prefix(1);  // --register too
    // The registration switches are recognised before the one-letter switches ("/register"
    // must not read as "/r").
    if (StartsNoCase(sw, "unregserver") || StartsNoCase(sw, "unregister")) {
      a.kind = CommandLineKind::Unregister;
      a.showAbout = false;
      a.endsProgram = true;
      return a;
    }
    if (StartsNoCase(sw, "regserver") || StartsNoCase(sw, "register")) {
      a.kind = CommandLineKind::Register;
      a.showAbout = false;
      a.endsProgram = true;
      return a;
    }
    char letter = sw.empty() ? '\0' : char(std::tolower(static_cast<unsigned char>(sw.front())));
    if (letter == 'n') {
      a.kind = CommandLineKind::NoAbout;
      a.showAbout = false;
    } else if (letter == 'r') {
      a.kind = CommandLineKind::PasteClipboard;
      a.showAbout = false;
    } else {
      a.kind = CommandLineKind::OtherSwitch;
    }
    return a;
  }

  // A path; a quoted one (as a desktop shell may pass it) loses its quotes.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
  a.path = std::string(text);
  a.kind = IsMacroPath(text) ? CommandLineKind::Macro : CommandLineKind::DataFile;
  a.showAbout = false;
  return a;
}

std::string RawCommandLine(const std::vector<std::string>& args) {
  std::string raw;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) raw += ' ';
    raw += args[i];
  }
  return raw;
}

std::string AbsolutePath(const std::string& path, const std::string& base) {
  if (path.empty()) return path;
  std::filesystem::path p(path);
  if (p.is_absolute() || base.empty()) return path;
  return (std::filesystem::path(base) / p).lexically_normal().string();
}

}  // namespace vesk
