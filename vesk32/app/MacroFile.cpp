/*
 * Parses macro text into MacroCommands and hands each one to a MacroHost, which does the opening,
 * loading and graphing. RunMacroFile reads the whole file and passes it to RunMacroText.
 * RunMacroText ends every run with MacroFinished, even when the file could not be read. Loadfiles
 * patterns go through ExpandPattern, which by default is ExpandFilePattern over the file system.
 */
#include "vesk32/app/MacroFile.h"
#include "base/AsciiCase.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace vesk {
namespace {

// The word separators of load and loadfiles. A carriage return from a CRLF line end is one of
// them, so it never ends up in a name.
constexpr std::string_view kSeparators = " ,\t\r\n";

bool IsSep(char c, std::string_view seps) {
  return seps.find(c) != std::string_view::npos;
}

// Splits off the next word; `rest` is left after the word (its separators not yet skipped).
std::string_view NextWord(std::string_view& rest, std::string_view seps) {
  std::size_t b = 0;
  while (b < rest.size() && IsSep(rest[b], seps)) ++b;
  std::size_t e = b;
  while (e < rest.size() && !IsSep(rest[e], seps)) ++e;
  // Example: rest "  ab,cd" gives "ab" and leaves ",cd". When only separators remain, the word is
  // empty and rest becomes empty.
  std::string_view w = rest.substr(b, e - b);
  rest.remove_prefix(e);
  return w;
}

std::string_view TrimSeps(std::string_view s, std::string_view seps) {
  while (!s.empty() && IsSep(s.front(), seps)) s.remove_prefix(1);
  while (!s.empty() && IsSep(s.back(), seps)) s.remove_suffix(1);
  return s;
}

std::string_view Unquote(std::string_view s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

}  // namespace

std::vector<std::string> MacroHost::ExpandPattern(const std::string& pattern) {
  return ExpandFilePattern(pattern);
}

MacroCommand ParseMacroLine(std::string_view line) {
  MacroCommand c;
  std::string_view rest = line;
  // Parentheses end the command word too, so that "quickgraph(all,0)" reads as quickgraph.
  std::string_view word = NextWord(rest, " ,\t\r\n(");
  if (EqualsNoCase(word, "open")) {
    // The path is the rest of the line, so that folders with blanks work.
    std::string_view path = Unquote(TrimSeps(rest, " ,\t\r\n"));
    if (path.empty()) return c;
    c.kind = MacroCommand::Kind::Open;
    c.path = std::string(path);
  } else if (EqualsNoCase(word, "load")) {
    c.kind = MacroCommand::Kind::Load;
    // The names stay one string with their inner separators kept, and an empty list still makes a
    // Load command.
    c.names = std::string(TrimSeps(rest, kSeparators));
  } else if (EqualsNoCase(word, "loadfiles")) {
    std::string_view r = TrimSeps(rest, kSeparators);
    std::string_view pattern;
    if (!r.empty() && r.front() == '"') {  // a quoted pattern may hold blanks
      std::size_t close = r.find('"', 1);
      if (close == std::string_view::npos) return c;
      pattern = r.substr(1, close - 1);
      r.remove_prefix(close + 1);
    } else {
      pattern = NextWord(r, kSeparators);
    }
    if (pattern.empty()) return c;
    c.kind = MacroCommand::Kind::LoadFiles;
    c.path = std::string(pattern);
    // Example: loadfiles "d/a b*.pl4" V1,V2 gives the pattern d/a b*.pl4 and the names V1,V2. An
    // empty "" pattern or an unclosed quote makes no command.
    c.names = std::string(TrimSeps(r, kSeparators));
  } else if (EqualsNoCase(word, "quickgraph")) {
    constexpr std::string_view kSepsParen = " ,\t\r\n()";
    // Example: "quickgraph(all, 2)" leaves rest "(all, 2)", and the split that knows parentheses
    // yields "all", then "2". Any text after the number is ignored.
    std::string_view all = NextWord(rest, kSepsParen);
    if (!EqualsNoCase(all, "all")) return c;
    std::string_view n = NextWord(rest, kSepsParen);
    int layout = 0;
    auto [ptr, ec] = std::from_chars(n.data(), n.data() + n.size(), layout);
    // The number must fill its whole word, so "2x" or a missing number leaves the line as no
    // command.
    if (n.empty() || ec != std::errc() || ptr != n.data() + n.size()) return c;
    c.kind = MacroCommand::Kind::QuickGraph;
    c.layout = layout;
  }
  return c;
}

void RunMacroText(std::string_view text, MacroHost& host, const std::string& macroPath) {
  while (!text.empty()) {
    std::size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    // The last line needs no line feed, and an empty line parses as None.
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    MacroCommand c = ParseMacroLine(line);
    switch (c.kind) {
      case MacroCommand::Kind::None:
        break;
      case MacroCommand::Kind::Open:
        // AfterMacroOpen runs only when the open succeeded; OpenPath has already told the user of
        // a failure.
        if (host.OpenPath(c.path)) host.AfterMacroOpen();
        break;
      case MacroCommand::Kind::Load:
        if (host.HasFile()) host.LoadNamed(c.names);
        break;
      case MacroCommand::Kind::LoadFiles: {
        bool anyOpened = false;
        for (const std::string& file : host.ExpandPattern(c.path)) {
          if (!host.OpenPath(file)) continue;
          anyOpened = true;
          host.LoadNamed(c.names);
        }
        // Each matching file is opened and loaded in turn, and AfterMacroOpen runs once at the
        // end, so the title and folder come from the last file opened.
        if (anyOpened) host.AfterMacroOpen();
        break;
      }
      case MacroCommand::Kind::QuickGraph:
        if (host.CurveCount() > 0) host.QuickGraphAll(c.layout);
        break;
    }
  }
  host.MacroFinished(macroPath);
}

bool RunMacroFile(const std::string& macroPath, MacroHost& host) {
  std::ifstream in(macroPath, std::ios::binary);
  if (!in) {
    host.MacroFinished(macroPath);
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  RunMacroText(all.str(), host, macroPath);
  return true;
}

std::vector<std::string> ExpandFilePattern(const std::string& pattern) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  fs::path p(pattern);
  std::string name = p.filename().string();
  fs::path folder = p.parent_path();
  std::error_code ec;
  // Only the last part is checked for wild cards; the folder part is used literally.
  if (name.find_first_of("*?[") == std::string::npos) {
    if (fs::is_regular_file(p, ec)) out.push_back(pattern);
    return out;
  }
  // A missing or unreadable folder, or an error while iterating, ends the search and keeps what
  // was found so far.
  fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    // FNM_PERIOD keeps * and ? from matching a leading dot, so hidden files need a pattern that
    // begins with a dot.
    if (fnmatch(name.c_str(), entry.c_str(), FNM_PERIOD) != 0) continue;
    std::error_code fe;
    if (!it->is_regular_file(fe)) continue;
    // Results keep the folder as the pattern wrote it, and a bare pattern gives bare names
    // relative to the working folder.
    out.push_back(folder.empty() ? entry : (folder / entry).string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace vesk
