#include "vesk32/app/DesktopIntegration.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace vesk {
namespace {

constexpr DataMimeType kTypes[] = {
    {"inf", "application/x-vesk-emtdc-plot", "EMTDC Plot File", true},
    {"pl4", "application/x-vesk-pl4", "EMTP/ATP Plot File", false},
    {"elt", "application/x-vesk-elt", "Lightning Transients Output", false},
    {"pqd", "application/x-vesk-pqdif", "Power Quality Data", false},
    {"sho", "application/x-vesk-sho", "Veloran Output File", true},
    {"sto", "application/x-vesk-sto", "Korvel Output File", false},
    {"drz", "application/x-vesk-drz", "Dranetz 65x", true},
    {"sos", "application/x-vesk-sos", "EMTP / ATP SOS File", true},
    {"f41", "application/x-vesk-f41", "FlukeView 41", false},
    {"hfw", "application/x-vesk-hfw", "Harmflo Waveforms", true},
    {"hfs", "application/x-vesk-hfs", "Harmflo Spectra", true},
    {"hfz", "application/x-vesk-hfz", "Harmflo Impedance", true},
    {"hfo", "application/x-vesk-hfo", "Harmflo Text Output", true},
    {"tm", "application/x-vesk-macro", "VESK Macro", true},
};

std::string XmlEscape(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string EnvOr(const char* name, const char* homeRelative) {
  const char* v = std::getenv(name);
  if (v && *v == '/') return v;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + homeRelative;
}

}  // namespace

std::span<const DataMimeType> DataMimeTypes() { return kTypes; }

std::string_view MimeTypeOfExtension(std::string_view extension) {
  for (const DataMimeType& t : kTypes) {
    if (t.extension.size() != extension.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < extension.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(extension[i])) == t.extension[i];
    if (same) return t.mime;
  }
  return {};
}

std::string QuoteExecArgument(std::string_view arg) {
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string out;
  if (!arg.empty() && arg.find_first_of(kReserved) == std::string_view::npos) {
    out = std::string(arg);
  } else {
    out = "\"";
    for (char c : arg) {
      if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  // The Exec value is itself an escaped string, and '%' starts a field code.
  std::string value;
  for (char c : out) {
    if (c == '\\') value += "\\\\";
    else if (c == '%') value += "%%";
    else value += c;
  }
  return value;
}

std::string DesktopEntryText(std::string_view program) {
  if (program.find_first_of("\r\n") != std::string_view::npos) return {};
  std::string mimes;
  for (const DataMimeType& t : kTypes) {
    mimes += t.mime;
    mimes += ';';
  }
  mimes += "text/csv;";
  std::string s;
  s += "[Desktop Entry]\n";
  s += "Type=Application\n";
  s += "Name=VESK\n";
  s += "GenericName=Waveform and Spectrum Viewer\n";
  s += "Comment=View and calculate waveforms, spectra and statistics of power systems\n";
  s += "Exec=" + QuoteExecArgument(program) + " %f\n";
  s += "Icon=vesk32\n";
  s += "Terminal=false\n";
  s += "Categories=Science;Engineering;\n";
  s += "MimeType=" + mimes + "\n";
  s += "StartupWMClass=vesk32\n";
  return s;
}

std::string MimeInfoXml() {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const DataMimeType& t : kTypes) {
    s += "  <mime-type type=\"" + std::string(t.mime) + "\">\n";
    s += "    <comment>" + XmlEscape(t.comment) + "</comment>\n";
    if (t.text) s += "    <sub-class-of type=\"text/plain\"/>\n";
    s += "    <glob pattern=\"*." + std::string(t.extension) + "\"/>\n";
    s += "  </mime-type>\n";
  }
  s += "</mime-info>\n";
  return s;
}

std::string UserDataHome() { return EnvOr("XDG_DATA_HOME", "/.local/share"); }
std::string UserConfigHome() { return EnvOr("XDG_CONFIG_HOME", "/.config"); }

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
  namespace fs = std::filesystem;
  auto fail = [&](const std::string& what) {
    if (error) *error = what + ": " + path + " (" + std::strerror(errno) + ")";
    return false;
  };
  fs::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  std::string tmp = path + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return fail("Cannot write");
  fchmod(fd, 0644);
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      int saved = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      errno = saved;
      return fail("Cannot write");
    }
    p += n;
    left -= std::size_t(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    ::unlink(tmp.c_str());
    return fail("Cannot write");
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    return fail("Cannot replace");
  }
  return true;
}

bool WriteDesktopIntegration(const std::string& dataHome, std::string_view program, std::string* error) {
  std::string entry = DesktopEntryText(program);
  if (entry.empty()) {
    if (error) *error = "The program path cannot be used in a desktop entry.";
    return false;
  }
  return WriteFileAtomically(dataHome + "/applications/vesk32.desktop", entry, error) &&
         WriteFileAtomically(dataHome + "/mime/packages/vesk32.xml", MimeInfoXml(), error);
}

bool RemoveDesktopIntegration(const std::string& dataHome) {
  std::error_code e1, e2;
  std::filesystem::remove(dataHome + "/applications/vesk32.desktop", e1);
  std::filesystem::remove(dataHome + "/mime/packages/vesk32.xml", e2);
  return !e1 && !e2;
}

}  // namespace vesk
