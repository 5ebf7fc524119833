/*
 * Reads and writes the converter's ".cfg" text, where every value is a key line followed by its
 * value lines: texts run until an end-marker line, and a GUID is a key and eleven value lines. The
 * writer emits the fields in a fixed order, and the reader takes them back by position in that
 * same order. It skips key lines unchecked, except for the optional flags, which are matched by
 * key so that files without them still load. Loading parses into a copy and saving goes through
 * AtomicFile, so a failed load or save changes nothing. File errors become text through an
 * errno-to-reason table.
 */
#include "tabulon/ConverterConfig.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/AtomicFile.h"
#include "base/Numbers.h"
#include "base/StringTable.h"

namespace vesk {
namespace {

// The line that ends a text value; ReadText stops at the first line equal to it.
constexpr std::string_view kEndOfString = "&&&~~~-EOS-^^^&&&";

// Lines of a configuration text; a line ends at LF, and a CR before it belongs to the line break.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  // The next line without its line break; false (and an empty line) at the end of the text.
  bool Next(std::string_view& line) {
    // Past the end it gives an empty line and false, so readers of a truncated file get empty
    // values instead of failing.
    if (pos_ >= text_.size()) {
      line = {};
      return false;
    }
    size_t end = text_.find('\n', pos_);
    // A last line without LF still counts. For example, "a\r\nb" gives "a" (the CR dropped), then
    // moves to position 3 and gives "b".
    size_t next = end == std::string_view::npos ? text_.size() : end + 1;
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = next;
    return true;
  }
  std::string Value() {
    std::string_view line;
    Next(line);
    return std::string(line);
  }
  // Position and Restore let ReadFlag look one line ahead and step back.
  size_t Position() const { return pos_; }
  void Restore(size_t pos) { pos_ = pos; }
  size_t RemainingLines() const {
    if (pos_ >= text_.size()) return 0;
    auto rest = text_.substr(pos_);
    // Counts the LFs left, plus one for an unterminated last line: "x\ny" gives 2 and "x\n" gives
    // 1.
    return size_t(std::count(rest.begin(), rest.end(), '\n')) + (rest.back() == '\n' ? 0 : 1);
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// The C library's conversions in the C locale, which the file format is defined by (a trailing
// "l" is ignored).
std::uint32_t ToUnsigned(const std::string& s) {
  return std::uint32_t(LeadingInteger(s));
}
int ToInt(const std::string& s) {
  return int(LeadingInteger(s));
}
double ToReal(const std::string& s) {
  return LeadingDouble(s);
}

// Skips the key line without checking it, then joins lines with '\n' up to the marker or the end
// of the text; "Title", "A", "B", marker gives "A\nB".
std::string ReadText(LineReader& in) {
  std::string_view line;
  in.Next(line);  // key
  std::string value;
  bool first = true;
  while (in.Next(line)) {
    if (line == kEndOfString) break;
    if (!first) value += '\n';
    value.append(line);
    first = false;
  }
  return value;
}

// Reads the key, then data1, data2, data3 and eight bytes, one line each, each truncated to its
// field's width.
pqdif::Guid ReadGuid(LineReader& in) {
  std::string_view key;
  in.Next(key);
  GuidParts g;
  g.data1 = ToUnsigned(in.Value());
  g.data2 = std::uint16_t(ToUnsigned(in.Value()));
  g.data3 = std::uint16_t(ToUnsigned(in.Value()));
  for (auto& b : g.data4) b = std::uint8_t(ToInt(in.Value()));
  return FromGuidParts(g);
}

// ReadInteger, ReadReal and ReadNumber each skip the key line and convert the single value line
// after it.
std::uint32_t ReadInteger(LineReader& in) {
  std::string_view key;
  in.Next(key);
  return ToUnsigned(in.Value());
}

double ReadReal(LineReader& in) {
  std::string_view key;
  in.Next(key);
  return ToReal(in.Value());
}

int ReadNumber(LineReader& in) {
  std::string_view key;
  in.Next(key);
  return ToInt(in.Value());
}

// Flags are optional: files of the older layout lack them and read as 0.
bool ReadFlag(LineReader& in, std::string_view key) {
  size_t pos = in.Position();
  std::string_view line;
  // The key must match exactly; on a mismatch or at the end the position is rewound, so the next
  // reader sees that line as its own key. Any nonzero value counts as true.
  if (!in.Next(line) || line != key) {
    in.Restore(pos);
    return false;
  }
  return ToInt(in.Value()) != 0;
}

// Builds the whole text in memory with the chosen line break, writing each field as a key line and
// value lines in the shape the readers expect.
class Writer {
 public:
  explicit Writer(LineEnding ending) : eol_(ending == LineEnding::CrLf ? "\r\n" : "\n") {}

  void Line(std::string_view s) {
    out_.append(s);
    out_.append(eol_);
  }
  // An empty value is written as the key, one empty line and the marker, which ReadText reads back
  // as "".
  void Text(std::string_view key, std::string_view value) {
    Line(key);
    // Line breaks inside the value are written as the file's own.
    size_t start = 0;
    while (true) {
      size_t nl = value.find('\n', start);
      std::string_view piece =
          value.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
      // A CR just before an LF is dropped so that "a\r\nb" becomes two lines with the file's own
      // break; a CR with no LF after it is kept.
      if (nl != std::string_view::npos && !piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
      Line(piece);
      if (nl == std::string_view::npos) break;
      start = nl + 1;
    }
    Line(kEndOfString);
  }
  void Guid(std::string_view key, const pqdif::Guid& guid) {
    GuidParts g = ToGuidParts(guid);
    Line(key);
    Line(std::to_string(g.data1) + "l");
    Line(std::to_string(g.data2));
    Line(std::to_string(g.data3));
    for (auto b : g.data4) Line(std::to_string(int(b)));
  }
  void Integer(std::string_view key, std::uint32_t v) {
    Line(key);
    Line(std::to_string(v) + "l");
  }
  void Real(std::string_view key, double v) {
    Line(key);
    Line(FormatConfigReal(v));
  }
  void Number(std::string_view key, int v) {
    Line(key);
    Line(std::to_string(v));
  }
  std::string Take() { return std::move(out_); }

 private:
  std::string_view eol_;
  std::string out_;
};

// Maps errno values onto a fixed table of reason texts; several values share one entry, and any
// unlisted value gets the unspecified-error text.
const char* FileErrorReason(int errnoValue) {
  static const char* const kReasons[] = {
      "No error occurred.",
      "An unspecified error occurred.",
      "The file could not be located.",
      "All or part of the path is invalid.",
      "The permitted number of open files was exceeded.",
      "The file could not be accessed (read only?).",
      "There was an attempt to use an invalid file handle.",
      "The current working directory cannot be removed.",
      "There are no more directory entries.",
      "There was an error trying to set the file pointer.",
      "There was a hardware error.",
      "SHARE.EXE was not loaded, or a shared region was locked.",
      "There was an attempt to lock a region that was already locked.",
      "The disk is full.",
      "End of file.",
  };
  int cause = 1;
  switch (errnoValue) {
    case 0:
      cause = 0;
      break;
    case ENOENT:
      cause = 2;
      break;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      cause = 3;
      break;
    case EMFILE:
    case ENFILE:
      cause = 4;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      cause = 5;
      break;
    case EBADF:
      cause = 6;
      break;
    case ESPIPE:
      cause = 9;
      break;
    case EIO:
      cause = 10;
      break;
    case EBUSY:
      cause = 11;
      break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      cause = 13;
      break;
    default:
      cause = 1;
      break;
  }
  return kReasons[cause];
}

}  // namespace

// The first three fields are little-endian over bytes 0 to 7 (bytes 01 02 03 04 give data1
// 0x04030201), and the last eight bytes are copied; FromGuidParts is the exact inverse.
GuidParts ToGuidParts(const pqdif::Guid& g) {
  GuidParts p;
  p.data1 = std::uint32_t(g.b[0]) | std::uint32_t(g.b[1]) << 8 | std::uint32_t(g.b[2]) << 16 |
            std::uint32_t(g.b[3]) << 24;
  p.data2 = std::uint16_t(g.b[4] | g.b[5] << 8);
  p.data3 = std::uint16_t(g.b[6] | g.b[7] << 8);
  for (int i = 0; i < 8; ++i) p.data4[i] = g.b[8 + i];
  return p;
}

pqdif::Guid FromGuidParts(const GuidParts& p) {
  pqdif::Guid g;
  for (int i = 0; i < 4; ++i) g.b[i] = std::uint8_t(p.data1 >> (8 * i));
  g.b[4] = std::uint8_t(p.data2);
  g.b[5] = std::uint8_t(p.data2 >> 8);
  g.b[6] = std::uint8_t(p.data3);
  g.b[7] = std::uint8_t(p.data3 >> 8);
  for (int i = 0; i < 8; ++i) g.b[8 + i] = p.data4[i];
  return g;
}

bool SeriesEntry::SameStoredItems(const SeriesEntry& o) const {
  return name == o.name && quantityType == o.quantityType && valueType == o.valueType &&
         characteristics == o.characteristics && phase == o.phase && measures == o.measures &&
         units == o.units && scale == o.scale && nominal == o.nominal && lowTrigger == o.lowTrigger &&
         highTrigger == o.highTrigger;
}

SeriesEntry ConverterConfig::NewSeriesEntry() const {
  SeriesEntry e;
  e.quantityType = quantityType;
  return e;
}

bool ConverterConfig::SameStoredItems(const ConverterConfig& o) const {
  // Sizes are compared first so that the loop below never indexes past the shorter list.
  if (series.size() != o.series.size()) return false;
  for (size_t i = 0; i < series.size(); ++i)
    if (!series[i].SameStoredItems(o.series[i])) return false;
  return author == o.author && title == o.title && comments == o.comments && dsName == o.dsName &&
         vendor == o.vendor && equipment == o.equipment && dsType == o.dsType &&
         quantityType == o.quantityType && useIncrement == o.useIncrement && autoRms == o.autoRms &&
         nameOnFirstLine == o.nameOnFirstLine && timeOnSecondLine == o.timeOnSecondLine &&
         triggerOnThirdLine == o.triggerOnThirdLine && increment == o.increment && frequency == o.frequency;
}

std::string FormatConfigReal(double value) {
  // "%G" keeps six digits, which would lose what the user typed (a scale of 1.7320508 would come
  // back as 1.73205); widen the precision only as far as an exact read-back needs.
  std::string text;
  // Tries 6 to 17 significant digits and keeps the first text that reads back equal; 0.5 stops at
  // once as "0.5". NaN stops at 6 because it never equals itself, and if nothing matches the
  // 17-digit text is kept.
  for (int precision = 6; precision <= 17; ++precision) {
    text = FormatText("%.*G", precision, value);
    if (LeadingDouble(text) == value || value != value) break;
  }
  return text;
}

// The order here must match ReadConverterConfigText field by field, because the reader goes by
// position; a new field has to be added to both.
std::string WriteConverterConfigText(const ConverterConfig& c, LineEnding ending) {
  Writer w(ending);
  w.Text("Author", c.author);
  w.Text("Title", c.title);
  w.Text("Comments", c.comments);
  w.Text("DSName", c.dsName);
  w.Guid("Vendor", c.vendor);
  w.Guid("Equipment", c.equipment);
  w.Guid("DSType", c.dsType);
  w.Guid("QuantityType", c.quantityType);
  // Flags are written with their keys as 0 or 1, which is what ReadFlag looks for.
  w.Number("UseIncrement", c.useIncrement ? 1 : 0);
  w.Number("AutoRms", c.autoRms ? 1 : 0);
  w.Number("NameOnFirstLine", c.nameOnFirstLine ? 1 : 0);
  w.Number("TimeOnSecondLine", c.timeOnSecondLine ? 1 : 0);
  w.Number("TriggerOnThirdLine", c.triggerOnThirdLine ? 1 : 0);
  w.Real("Increment", c.increment);
  w.Real("Frequency", c.frequency);
  w.Number("NumSeries", int(c.series.size()));
  for (const auto& s : c.series) {
    w.Text("Name", s.name);
    w.Guid("QuantityType", s.quantityType);
    w.Guid("ValueType", s.valueType);
    w.Guid("Characteristics", s.characteristics);
    w.Integer("Phase", s.phase);
    w.Integer("Measures", s.measures);
    w.Integer("Units", s.units);
    w.Real("Scale", s.scale);
    w.Real("Nominal", s.nominal);
    w.Real("LowTrigger", s.lowTrigger);
    w.Real("HighTrigger", s.highTrigger);
  }
  return w.Take();
}

// Every field is overwritten: values missing at the end of a short file read as empty text, and
// flags missing from an older file read as false.
void ReadConverterConfigText(std::string_view text, ConverterConfig& c) {
  LineReader in(text);
  c.author = ReadText(in);
  c.title = ReadText(in);
  c.comments = ReadText(in);
  c.dsName = ReadText(in);
  c.vendor = ReadGuid(in);
  c.equipment = ReadGuid(in);
  c.dsType = ReadGuid(in);
  c.quantityType = ReadGuid(in);
  c.useIncrement = ReadFlag(in, "UseIncrement");
  c.autoRms = ReadFlag(in, "AutoRms");
  c.nameOnFirstLine = ReadFlag(in, "NameOnFirstLine");
  c.timeOnSecondLine = ReadFlag(in, "TimeOnSecondLine");
  c.triggerOnThirdLine = ReadFlag(in, "TriggerOnThirdLine");
  c.increment = ReadReal(in);
  c.frequency = ReadReal(in);
  int count = ReadNumber(in);
  // Entries of a file that ends early read as empty lines; the count is still bounded by what the
  // file could hold, so a damaged count cannot exhaust memory.
  size_t n = count > 0 ? size_t(count) : 0;
  // A count of 1000000 with 50 lines left gives 51 entries. Entries start from NewSeriesEntry, so
  // channelIndex and seriesIndex keep their -1 defaults.
  n = std::min(n, in.RemainingLines() + 1);
  c.series.assign(n, c.NewSeriesEntry());
  for (auto& s : c.series) {
    s.name = ReadText(in);
    s.quantityType = ReadGuid(in);
    s.valueType = ReadGuid(in);
    s.characteristics = ReadGuid(in);
    s.phase = ReadInteger(in);
    s.measures = ReadInteger(in);
    s.units = ReadInteger(in);
    s.scale = ReadReal(in);
    s.nominal = ReadReal(in);
    s.lowTrigger = ReadReal(in);
    s.highTrigger = ReadReal(in);
  }
}

std::string CouldNotOpenFileText(std::string_view path, int errnoValue) {
  // A missing folder is a bad path rather than a missing file.
  if (errnoValue == ENOENT) {
    // The folder is everything before the last '/'. A path with no '/', or only a leading one,
    // keeps ENOENT; otherwise a folder that cannot be stat'ed is reported as a bad path.
    std::string folder(
        path.substr(0, path.find_last_of('/') == std::string_view::npos ? 0 : path.find_last_of('/')));
    struct stat st;
    if (!folder.empty() && ::stat(folder.c_str(), &st) != 0) errnoValue = ENOTDIR;
  }
  std::string text = "Could not open the file \"";
  text.append(path);
  text += "\"\n";
  text += FileErrorReason(errnoValue);
  return text;
}

bool LoadConverterConfig(const std::string& path, ConverterConfig& config, std::string& error) {
  // errno is cleared so that only the fopen failure's value reaches the message.
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = CouldNotOpenFileText(path, errno);
    return false;
  }
  std::string text;
  char buf[65536];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
  bool failed = std::ferror(f) != 0;
  int err = errno;
  std::fclose(f);
  if (failed) {
    // A read error with errno left at 0 is reported as an I/O error.
    error = CouldNotOpenFileText(path, err ? err : EIO);
    return false;
  }
  // The text is parsed into a copy and moved in, so the caller's config is replaced only as a
  // whole.
  ConverterConfig loaded = config;
  ReadConverterConfigText(text, loaded);
  config = std::move(loaded);
  return true;
}

bool SaveConverterConfig(const std::string& path, const ConverterConfig& config, std::string& error,
                         LineEnding ending) {
  std::string text = WriteConverterConfigText(config, ending);
  // Written beside the target and renamed over it when complete, so that a failed save never
  // leaves a truncated configuration; a file that may not be written stays as it is.
  if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) {
    error = CouldNotOpenFileText(path, errno);
    return false;
  }
  AtomicFile f(path);
  // A failure in opening, writing or committing gives the AtomicFile's error number, or EIO when
  // it has none.
  if (!f.Open() || !f.Write(text) || !f.Commit()) {
    error = CouldNotOpenFileText(path, f.ErrorNumber() ? f.ErrorNumber() : EIO);
    return false;
  }
  return true;
}

}  // namespace vesk
