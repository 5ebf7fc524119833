/*
 * Keeps the settings file as a list of sections, each a list of lines that keep their raw text, so
 * writing the store back reproduces every line it never changed. Parse builds the list, with an
 * unnamed first section for lines before any header; the lookups, setters and Remove find sections
 * and keys without regard to case through FindSection and FindLine. ToString turns the list back
 * into text for Save. DefaultPath takes the file from an override held under a mutex, or else from
 * the environment and the user's password entry.
 */
#include "base/IniStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>

#include "base/AsciiCase.h"
#include "base/AtomicFile.h"
#include "base/Numbers.h"

namespace vesk {

namespace {

// Guards g_override, which SetPathOverride and DefaultPath may use from different threads.
std::mutex g_overrideMutex;
std::optional<std::filesystem::path> g_override;

std::string_view Trim(std::string_view s) {
  const char* ws = " \t\r\n\f\v";
  std::size_t b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

std::string OneLine(std::string_view v) {
  std::string s(v);
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

// Reads errno when called, so it must follow the failing call before anything else can change
// errno.
std::string ErrnoText(const std::string& what, const std::filesystem::path& p) {
  return what + " " + p.string() + ": " + std::strerror(errno);
}

}  // namespace

std::filesystem::path IniStore::ResolvePath(const char* xdgConfigHome, const char* home) {
  std::filesystem::path base;
  // A relative XDG_CONFIG_HOME is ignored; with no usable home either, the path is relative to the
  // working directory: .config/vesk/VESK.INI.
  if (xdgConfigHome != nullptr && *xdgConfigHome != '\0' &&
      std::filesystem::path(xdgConfigHome).is_absolute()) {
    base = xdgConfigHome;
  } else if (home != nullptr && *home != '\0') {
    base = std::filesystem::path(home) / ".config";
  } else {
    base = ".config";
  }
  return base / "vesk" / "VESK.INI";
}

std::filesystem::path IniStore::DefaultPath() {
  {
    std::lock_guard lock(g_overrideMutex);
    if (g_override) return *g_override;
  }
  const char* home = std::getenv("HOME");
  std::string pwHome;
  // pwHome owns the text home points to until ResolvePath has run; when the password entry is
  // missing too, home points to an empty string and ResolvePath treats it as unset.
  if (home == nullptr || *home == '\0') {
    if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) pwHome = pw->pw_dir;
    home = pwHome.c_str();
  }
  return ResolvePath(std::getenv("XDG_CONFIG_HOME"), home);
}

void IniStore::SetPathOverride(std::optional<std::filesystem::path> path) {
  std::lock_guard lock(g_overrideMutex);
  g_override = std::move(path);
}

bool IniStore::Load(std::string* error) {
  std::error_code ec;
  // exists with an error code reports false both for a missing file and when the check itself
  // fails, so both give an empty store and true.
  if (!std::filesystem::exists(path_, ec)) {
    sections_.clear();
    return true;
  }
  if (!std::filesystem::is_regular_file(path_, ec)) {
    if (error) *error = "not a file: " + path_.string();
    return false;
  }
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    if (error) *error = ErrnoText("cannot open", path_);
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    if (error) *error = "cannot read " + path_.string();
    return false;
  }
  // sections_ is replaced only after the whole file has been read, so every failure above leaves
  // the store unchanged.
  Parse(text.str());
  return true;
}

void IniStore::Parse(std::string_view text) {
  sections_.clear();
  // Section 0 is the unnamed preamble and is always present after Parse; Sections skips it and
  // only an empty name finds it.
  sections_.push_back(Section{});
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string_view t = Trim(raw);
    // A header needs a ']', and text after it is dropped because ToString rewrites headers from
    // the name: "[ General ] ; x" comes back as "[General]". A '[' line without ']' is kept as an
    // ordinary line.
    if (!t.empty() && t.front() == '[') {
      std::size_t close = t.find(']');
      if (close != std::string_view::npos) {
        sections_.push_back(Section{std::string(Trim(t.substr(1, close - 1))), {}});
        continue;
      }
    }
    // Every other line keeps its raw text for ToString; only a trimmed line not starting with ';'
    // or '#' and with '=' after at least one character gets a key.
    Line line{std::string(raw), {}, {}};
    if (!t.empty() && t.front() != ';' && t.front() != '#') {
      std::size_t eq = t.find('=');
      if (eq != std::string_view::npos && eq > 0) {
        line.key = std::string(Trim(t.substr(0, eq)));
        std::string_view v = Trim(t.substr(eq + 1));
        // One pair of matching quotes is removed from the value for lookups while raw keeps them:
        // name = "a b" reads as a b.
        if (v.size() >= 2 &&
            ((v.front() == '"' && v.back() == '"') || (v.front() == '\'' && v.back() == '\'')))
          v = v.substr(1, v.size() - 2);
        line.value = std::string(v);
      }
    }
    sections_.back().lines.push_back(std::move(line));
  }
}

std::string IniStore::ToString() const {
  std::string out;
  for (const Section& s : sections_) {
    // Every section but the first gets a header, including a later one whose name is empty,
    // written as "[]".
    if (!s.name.empty() || &s != &sections_.front()) out += "[" + s.name + "]\n";
    for (const Line& l : s.lines) out += l.raw + "\n";
  }
  return out;
}

bool IniStore::Save(std::string* error) const {
  // A path with no file name, such as one ending in a separator, is refused before any folder is
  // made.
  if (path_.empty() || !path_.has_filename()) {
    if (error) *error = "no settings file name";
    return false;
  }
  std::error_code ec;
  const std::filesystem::path folder =
      path_.has_parent_path() ? path_.parent_path() : std::filesystem::path(".");
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    if (error) *error = "cannot create folder " + folder.string() + ": " + ec.message();
    return false;
  }
  // Replaced only when complete, keeping the mode of the file it replaces.
  AtomicFile f(path_.string());
  if (!f.Open() || !f.Write(ToString()) || !f.Commit()) {
    if (error) *error = f.Error();
    return false;
  }
  return true;
}

const IniStore::Section* IniStore::FindSection(std::string_view name) const {
  for (const Section& s : sections_)
    if (EqualsNoCase(s.name, name) && (!name.empty() || &s == &sections_.front())) return &s;
  return nullptr;
}

IniStore::Section* IniStore::FindSection(std::string_view name) {
  // Reuses the const lookup and casts its result back, as this overload is only called on a
  // non-const store.
  return const_cast<Section*>(static_cast<const IniStore*>(this)->FindSection(name));
}

const IniStore::Line* IniStore::FindLine(const Section& s, std::string_view key) {
  for (const Line& l : s.lines)
    if (!l.key.empty() && EqualsNoCase(l.key, key)) return &l;  // the first of repeated keys wins
  return nullptr;
}

bool IniStore::Has(std::string_view section, std::string_view key) const {
  return Find(section, key).has_value();
}

std::optional<std::string> IniStore::Find(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (s == nullptr) return std::nullopt;
  const Line* l = FindLine(*s, key);
  if (l == nullptr) return std::nullopt;
  return l->value;
}

std::string IniStore::GetString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  auto v = Find(section, key);
  return v ? *v : std::string(fallback);
}

long IniStore::GetInt(std::string_view section, std::string_view key, long fallback) const {
  auto v = Find(section, key);
  if (!v) return fallback;
  const Scanned<long long> n = ScanInteger(*v);
  // A length of 0 means no leading number; a value outside the range of long gives the fallback
  // rather than being cut.
  if (n.length == 0 || n.value < LONG_MIN || n.value > LONG_MAX) return fallback;
  return long(n.value);
}

double IniStore::GetDouble(std::string_view section, std::string_view key, double fallback) const {
  auto v = Find(section, key);
  if (!v) return fallback;
  std::string t = *v;
  // Earlier versions wrote "60,5" under a decimal-comma locale; such a value means 60.5.
  const std::size_t comma = t.find(',');
  // Only a single comma with no point is changed: "60,5" becomes "60.5", while "1,5.2" and "1,2,3"
  // go to ScanDouble as they are.
  if (comma != std::string::npos && t.find('.') == std::string::npos &&
      t.find(',', comma + 1) == std::string::npos)
    t[comma] = '.';
  const Scanned<double> n = ScanDouble(t);
  if (n.length == 0 || !std::isfinite(n.value)) return fallback;
  return n.value;
}

void IniStore::SetString(std::string_view section, std::string_view key, std::string_view value) {
  // Keys are trimmed and their line breaks become blanks; an empty key is ignored.
  const std::string k = OneLine(Trim(key));
  if (k.empty()) return;
  const std::string v = OneLine(value);
  // A store never loaded or parsed has no sections, so the unnamed one is added first to keep
  // section 0 the preamble.
  if (sections_.empty()) sections_.push_back(Section{});
  Section* s = FindSection(OneLine(section));
  if (s == nullptr) {
    // Separate a new section from the one before it by a blank line.
    Section& last = sections_.back();
    // The blank line is added when the last section has lines or is not the preamble, and its last
    // line is not already blank.
    if ((!last.lines.empty() || &last != &sections_.front()) &&
        (last.lines.empty() || !Trim(last.lines.back().raw).empty()))
      last.lines.push_back(Line{});
    sections_.push_back(Section{OneLine(section), {}});
    s = &sections_.back();
  }
  for (Line& l : s->lines) {
    if (!l.key.empty() && EqualsNoCase(l.key, k)) {
      l.value = v;
      // An existing key is rewritten as key=value in the case it was read with, losing its old
      // spacing and quotes; only the first of repeated keys changes.
      l.raw = l.key + "=" + v;
      return;
    }
  }
  // A new key goes after the last non-blank line of its section.
  auto pos = s->lines.end();
  while (pos != s->lines.begin() && Trim(std::prev(pos)->raw).empty()) --pos;
  s->lines.insert(pos, Line{k + "=" + v, k, v});
}

void IniStore::SetInt(std::string_view section, std::string_view key, long value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld", value);
  SetString(section, key, buf);
}

void IniStore::SetDouble(std::string_view section, std::string_view key, double value) {
  SetString(section, key, FormatGeneral(value, 6));
}

// Only the first matching line is erased, so a repeated key's next line becomes the one Find
// returns; false when the section or key is missing.
bool IniStore::Remove(std::string_view section, std::string_view key) {
  Section* s = FindSection(section);
  if (s == nullptr) return false;
  for (auto it = s->lines.begin(); it != s->lines.end(); ++it) {
    if (!it->key.empty() && EqualsNoCase(it->key, key)) {
      s->lines.erase(it);
      return true;
    }
  }
  return false;
}

std::vector<std::string> IniStore::Sections() const {
  std::vector<std::string> v;
  // Starts at 1 to leave out the preamble; a header repeated in the file is listed more than once.
  for (std::size_t i = 1; i < sections_.size(); ++i) v.push_back(sections_[i].name);
  return v;
}

std::vector<std::string> IniStore::Keys(std::string_view section) const {
  std::vector<std::string> v;
  // Keys come in file order, repeats included; an empty section name lists the preamble's keys.
  if (const Section* s = FindSection(section))
    for (const Line& l : s->lines)
      if (!l.key.empty()) v.push_back(l.key);
  return v;
}

}  // namespace vesk
