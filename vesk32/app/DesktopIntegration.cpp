/*
 * Produces the text of the viewer's desktop entry and its shared-mime-info package, and writes
 * them to or removes them from the user's data folder. DesktopEntryText quotes the program path
 * through QuoteExecArgument and lists the MIME name of each type, while MimeInfoXml passes every
 * value through XmlEscape. WriteDesktopIntegration writes the entry first and the XML second, each
 * with WriteFileAtomically, and RemoveDesktopIntegration deletes both files.
 */
#include "vesk32/app/DesktopIntegration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace vesk {
namespace {

// Escapes the four characters that would break an element or a double-quoted attribute;
// apostrophes pass through unchanged, since every attribute written here uses double quotes.
std::string XmlEscape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Uses the variable only when it holds an absolute path; otherwise it returns HOME plus the
// suffix, or the suffix alone, such as "/.local/share", when HOME is unset.
std::string EnvOr(const char* name, const char* homeRelative) {
  const char* v = std::getenv(name);
  if (v && *v == '/') return v;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + homeRelative;
}

}  // namespace

std::string QuoteExecArgument(std::string_view arg) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string out;
  // A non-empty argument with no reserved character is used bare; an empty argument falls through
  // to the quoting branch and becomes "", so it still counts as an argument.
  if (!arg.empty() && arg.find_first_of(kReserved) == std::string_view::npos) {
    out = std::string(arg);
  } else {
    out = "\"";
    for (char c : arg) {
      // Inside double quotes, only these four characters need a backslash.
      if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  // The Exec value is itself an escaped string, and '%' starts a field code.
  std::string value;
  for (char c : out) {
    // Backslashes are doubled a second time for the string level; for example, /x$y is first
    // quoted as "/x\$y" and then becomes "/x\\$y" in the Exec value.
    if (c == '\\')
      value += "\\\\";
    else if (c == '%')
      value += "%%";
    else
      value += c;
  }
  return value;
}

std::string DesktopEntryText(std::string_view program, std::span<const DataMimeType> types) {
  // A line break would end the Exec line early, so a path containing one yields no entry at all.
  if (program.find_first_of("\r\n") != std::string_view::npos) return {};
  std::string mimes;
  for (const DataMimeType& t : types) {
    mimes += t.mime;
    mimes += ';';
  }
  std::string s;
  s += "[Desktop Entry]\n";
  s += "Type=Application\n";
  s += "Name=VESK\n";
  s += "GenericName=Waveform and Spectrum Viewer\n";
  s += "Comment=View and calculate waveforms, spectra and statistics of power systems\n";
  // %f is the field code that stands for a single file path.
  s += "Exec=" + QuoteExecArgument(program) + " %f\n";
  s += "Icon=vesk32\n";
  s += "Terminal=false\n";
  s += "Categories=Science;Engineering;\n";
  s += "MimeType=" + mimes + "\n";
  s += "StartupWMClass=vesk32\n";
  return s;
}

std::string MimeInfoXml(std::span<const DataMimeType> types) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  // Builds an unclosed match element, so the caller can either close it as empty or nest an
  // and-condition inside it.
  auto match = [](std::string_view value, std::string_view offset) {
    return "<match type=\"string\" value=\"" + XmlEscape(value) + "\" offset=\"" + XmlEscape(offset) + "\"";
  };
  for (const DataMimeType& t : types) {
    s += "  <mime-type type=\"" + XmlEscape(t.mime) + "\">\n";
    s += "    <comment>" + XmlEscape(t.comment) + "</comment>\n";
    if (t.text) s += "    <sub-class-of type=\"text/plain\"/>\n";
    if (!t.glob.empty()) s += "    <glob pattern=\"" + XmlEscape(t.glob) + "\"/>\n";
    if (!t.magic.empty()) {
      s += "    <magic priority=\"50\">\n";
      for (const MimeMagic& m : t.magic) {
        // When andValue is set, the second match is nested inside the first, which in
        // shared-mime-info means both conditions must hold.
        if (m.andValue.empty()) {
          s += "      " + match(m.value, m.offset) + "/>\n";
        } else {
          s += "      " + match(m.value, m.offset) + ">\n";
          s += "        " + match(m.andValue, m.andOffset) + "/>\n";
          s += "      </match>\n";
        }
      }
      s += "    </magic>\n";
    }
    s += "  </mime-type>\n";
  }
  s += "</mime-info>\n";
  return s;
}

std::string UserDataHome() {
  return EnvOr("XDG_DATA_HOME", "/.local/share");
}
std::string UserConfigHome() {
  return EnvOr("XDG_CONFIG_HOME", "/.config");
}

bool WriteDesktopIntegration(const std::string& dataHome, std::string_view program,
                             std::span<const DataMimeType> types, std::string* error) {
  std::string entry = DesktopEntryText(program, types);
  if (entry.empty()) {
    if (error) *error = "The program path cannot be used in a desktop entry.";
    return false;
  }
  // The XML is written only after the entry succeeds; && stops at the first failure and leaves
  // that call's message in error.
  return WriteFileAtomically(dataHome + "/applications/vesk32.desktop", entry, error) &&
         WriteFileAtomically(dataHome + "/mime/packages/vesk32.xml", MimeInfoXml(types), error);
}

bool RemoveDesktopIntegration(const std::string& dataHome) {
  std::error_code e1, e2;
  // Both removals run even if the first one fails; a missing file does not set an error for
  // std::filesystem::remove, so a true result also covers files that were never there.
  std::filesystem::remove(dataHome + "/applications/vesk32.desktop", e1);
  std::filesystem::remove(dataHome + "/mime/packages/vesk32.xml", e2);
  return !e1 && !e2;
}

}  // namespace vesk
