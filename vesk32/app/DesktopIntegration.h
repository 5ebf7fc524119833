#pragma once
// The viewer's place on the desktop: its .desktop entry, the MIME types of the files it reads
// (shared-mime-info XML) and where they are installed for the user. The types themselves come
// from the readers' format table (FormatMimeTypes).
#include <span>
#include <string>
#include <string_view>

#include "base/AtomicFile.h"  // WriteFileAtomically

namespace vesk {

// A shared-mime-info magic rule: `value` at `offset` ("0" or a range "0:64"), and when
// `andValue` is set also that at `andOffset`. Values take the MIME database's escapes (\x40).
struct MimeMagic {
  std::string_view value = {};
  std::string_view offset = "0";
  std::string_view andValue = {};
  std::string_view andOffset = {};
};

// One MIME type of ours (the readers' format table says which).
struct DataMimeType {
  std::string_view mime = {};
  std::string_view comment = {};
  std::string glob = {};  // "*.pl4"; empty: recognised by its content alone
  bool text = false;      // a text format (sub-class of text/plain)
  std::span<const MimeMagic> magic = {};
};

inline constexpr std::string_view kDesktopId = "vesk32.desktop";

// The .desktop entry that starts `program` with the file as its argument and names `types`.
// Empty when the path cannot be written in an Exec line (a line break in it).
std::string DesktopEntryText(std::string_view program, std::span<const DataMimeType> types);
// The shared-mime-info package describing `types`.
std::string MimeInfoXml(std::span<const DataMimeType> types);
// `arg` quoted for an Exec line (quoting and escaping as desktop entries require).
std::string QuoteExecArgument(std::string_view arg);

// $XDG_DATA_HOME or ~/.local/share; $XDG_CONFIG_HOME or ~/.config (from the environment).
std::string UserDataHome();
std::string UserConfigHome();

// Writes <dataHome>/applications/vesk32.desktop and <dataHome>/mime/packages/vesk32.xml
// (each atomically). False, with `error` set, when a file cannot be written.
bool WriteDesktopIntegration(const std::string& dataHome, std::string_view program,
                             std::span<const DataMimeType> types, std::string* error);
// Removes both files; true when nothing of ours is left.
bool RemoveDesktopIntegration(const std::string& dataHome);

}  // namespace vesk
