#pragma once
// The viewer's place on the desktop: its .desktop entry, the MIME types of the files it reads
// (shared-mime-info XML) and where they are installed for the user.
#include <span>
#include <string>
#include <string_view>

namespace vesk {

struct DataMimeType {
  std::string_view extension;  // without the dot, lower case
  std::string_view mime;
  std::string_view comment;
  bool text;  // a text format (sub-class of text/plain)
};

// Our MIME types: the six extensions of the Associations dialog first, then the other input
// types whose extension is specific enough to claim. (.cfg, .dat, .out, .cur and .csv are too
// common to claim; .csv is offered through text/csv.)
std::span<const DataMimeType> DataMimeTypes();
// The MIME type of an extension (any case, without the dot), or empty.
std::string_view MimeTypeOfExtension(std::string_view extension);

inline constexpr std::string_view kDesktopId = "vesk32.desktop";

// The .desktop entry that starts `program` with the file as its argument.
// Empty when the path cannot be written in an Exec line (a line break in it).
std::string DesktopEntryText(std::string_view program);
// The shared-mime-info package describing our types.
std::string MimeInfoXml();
// `arg` quoted for an Exec line (quoting and escaping as desktop entries require).
std::string QuoteExecArgument(std::string_view arg);

// $XDG_DATA_HOME or ~/.local/share; $XDG_CONFIG_HOME or ~/.config (from the environment).
std::string UserDataHome();
std::string UserConfigHome();

// Writes <dataHome>/applications/vesk32.desktop and <dataHome>/mime/packages/vesk32.xml
// (each atomically). False, with `error` set, when a file cannot be written.
bool WriteDesktopIntegration(const std::string& dataHome, std::string_view program, std::string* error);
// Removes both files; true when nothing of ours is left.
bool RemoveDesktopIntegration(const std::string& dataHome);

// Writes `bytes` to `path` through a temporary file in the same folder and a rename, so that a
// crash never leaves half a file. Creates the folder when missing.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace vesk
