#pragma once
// The viewer's command line: what the raw text after the program name asks for.
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

enum class CommandLineKind {
  Empty,          // nothing: show the About box
  NoAbout,        // /n or -n: nothing, no About box
  PasteClipboard, // /r or -r: paste the clipboard to the stack and plot it, no About box
  OtherSwitch,    // any other switch: show the About box
  Register,       // /regserver, /register: write the desktop integration and end
  Unregister,     // /unregserver, /unregister: remove the desktop integration and end
  Macro,          // a path ending in .tm (any case): run it as a macro file
  DataFile,       // any other path: open it by its extension
};

struct CommandLineAction {
  CommandLineKind kind = CommandLineKind::Empty;
  std::string path;  // Macro and DataFile
  bool showAbout = true;
  bool endsProgram = false;  // Register / Unregister
};

// Classifies the raw command line (the text after the program name).
CommandLineAction ClassifyCommandLine(std::string_view raw);

// The raw command line rebuilt from argv[1..]: the arguments joined by one blank, as the text
// after the program name would read.
std::string RawCommandLine(const std::vector<std::string>& args);

// True when `path` ends in ".tm", compared without regard to case.
bool IsMacroPath(std::string_view path);

// `path` made absolute against `base` (a folder); absolute paths are returned unchanged.
std::string AbsolutePath(const std::string& path, const std::string& base);

}  // namespace vesk
