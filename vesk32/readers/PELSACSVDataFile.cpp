#include "vesk32/readers/PELSACSVDataFile.h"

#include <algorithm>
#include <charconv>

#include "base/AsciiCase.h"
#include "base/Messenger.h"
#include "base/StringTable.h"
#include "base/Utf8Text.h"
#include "vesk32/readers/DateTimeStamp.h"
#include "vesk32/readers/ReaderText.h"
#include "vesk32/readers/TextScan.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/AxisUnit.h"
#include "vesk32/stack/TrendStackObject.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {
namespace {

constexpr std::uint16_t kQtyTimeOfDay = 2135;  // "Time,Time,Time"
constexpr std::string_view kHeaderSeparators = " ,\t\r\n";
constexpr std::string_view kUnsupportedKind = "Sorry, unsupported PELSA Data Type.";

struct KindInfo {
  std::string_view keyword;
  PelsaKind kind;
  std::string_view abbreviation;
  bool trend;             // TRND curve with time stamps, else WAVE
  unsigned headingLines;  // after the count line (IMPULSE: at least)
};

constexpr KindInfo kKinds[] = {
    {"WAVEFAULT", PelsaKind::WaveFault, "WF", false, 3},
    {"WAVEFORM", PelsaKind::Waveform, "WV", false, 9},
    {"TREND", PelsaKind::Trend, "TR", true, 3},
    {"RMS_DEVIATION", PelsaKind::RmsDeviation, "RD", false, 2},
    {"COLDLOAD", PelsaKind::ColdLoad, "CL", true, 4},
    {"IMPULSE", PelsaKind::Impulse, "IM", false, 4},
};

const KindInfo& InfoOf(PelsaKind k) {
  for (const KindInfo& i : kKinds)
    if (i.kind == k) return i;
  return kKinds[1];
}

// Lines of the export. A file's lines end at line feeds and an empty line is a line; text from
// memory passes over every run of CR and LF, so it never yields an empty line. No length limit.
class Lines {
 public:
  Lines(std::string_view text, bool memory) : text_(text), memory_(memory) {}
  bool Next(std::string_view& line) {
    if (memory_) {
      while (pos_ < text_.size() && (text_[pos_] == '\r' || text_[pos_] == '\n')) ++pos_;
      if (pos_ >= text_.size() || text_[pos_] == '\0') return false;
      std::size_t end = text_.find_first_of("\r\n", pos_);
      if (end == std::string_view::npos) end = text_.size();
      line = text_.substr(pos_, end - pos_);
      pos_ = std::min(end + 1, text_.size());
      return true;
    }
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    pos_ = std::min(end + 1, text_.size());
    return true;
  }
  bool Skip(unsigned n) {
    std::string_view l;
    for (unsigned i = 0; i < n; ++i)
      if (!Next(l)) return false;
    return true;
  }
  std::size_t position() const { return pos_; }
  void Seek(std::size_t p) { pos_ = p; }

 private:
  std::string_view text_;
  bool memory_;
  std::size_t pos_ = 0;
};

// Fields of a line taken one at a time, each with its own separators: runs of separators before
// a field are passed over and the one separator after it is consumed.
class Fields {
 public:
  explicit Fields(std::string_view line) : s_(line) {}
  bool Next(std::string_view separators, std::string_view& field) {
    while (p_ < s_.size() && separators.find(s_[p_]) != std::string_view::npos) ++p_;
    if (p_ >= s_.size()) return false;
    const std::size_t start = p_;
    while (p_ < s_.size() && separators.find(s_[p_]) == std::string_view::npos) ++p_;
    field = s_.substr(start, p_ - start);
    if (p_ < s_.size()) ++p_;
    return true;
  }

 private:
  std::string_view s_;
  std::size_t p_ = 0;
};

std::string_view FirstField(std::string_view line, std::string_view separators) {
  std::string_view f;
  return Fields(line).Next(separators, f) ? f : std::string_view();
}

// The number a field begins with, 0 when it begins with none (as the recorder's own software
// reads them).
double LeadingNumber(std::string_view s) {
  while (!s.empty() && textscan::IsBlank(s.front())) s.remove_prefix(1);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0.0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() ? v : 0.0;
}

// Header texts are fields of at most 15 bytes in the recorder's layout.
std::string HeaderText(std::string_view s) {
  return std::string(Utf8CutBytes(s, 15));
}

bool ParseHeader(Lines& lines, PelsaHeader& h, std::string& error, bool& unsupported) {
  std::string_view line, f1, f2, f3;
  if (!lines.Next(line)) {
    error = "the text is empty";
    return false;
  }
  Fields first(line);
  if (!first.Next(kHeaderSeparators, f1) || !first.Next(kHeaderSeparators, f2) ||
      !first.Next(kHeaderSeparators, f3)) {
    error = "line 1 does not hold a recording name and a data type";
    return false;
  }
  const KindInfo* info = nullptr;
  for (const KindInfo& k : kKinds)
    if (EqualsNoCase(k.keyword, f3)) info = &k;
  if (!info) {
    unsupported = true;
    error = "unsupported data type \"" + std::string(Utf8CutBytes(f3, 40)) + "\"";
    return false;
  }
  h.kind = info->kind;
  h.abbreviation = std::string(info->abbreviation);
  h.recording = HeaderText(f2);
  const bool trend = info->kind == PelsaKind::Trend;
  if (trend && !lines.Skip(1)) {
    error = "the header ends after line 1";
    return false;
  }
  if (!lines.Next(line)) {
    error = "the header ends after line 1";
    return false;
  }
  Fields second(line);
  if (!second.Next(kHeaderSeparators, f1) || !second.Next(kHeaderSeparators, f2) ||
      !second.Next(kHeaderSeparators, f3)) {
    error = "the second header line does not hold two texts";
    return false;
  }
  h.textA = HeaderText(f2);
  h.textB = HeaderText(f3);
  if (trend && !lines.Skip(1)) {
    error = "the header ends early";
    return false;
  }
  if (!lines.Next(line) || !Fields(line).Next(kHeaderSeparators, f1)) {
    error = "the last header line is missing or empty";
    return false;
  }
  h.dataPosition = lines.position();
  h.channelLines = 0;
  while (lines.Next(line))
    if (FirstField(line, ",\t\r\n") == "CHANNEL") ++h.channelLines;
  lines.Seek(h.dataPosition);
  return true;
}

// The text of the first character (a whole UTF-8 sequence).
std::string_view FirstCharacter(std::string_view s) {
  return s.empty() ? s : s.substr(0, std::min(s.size(), Utf8CharBytes(s, 0)));
}

enum class BlockResult { Read, FieldMissing, Broken };

// Reads one channel block into `c`. Broken: the block's own lines cannot be told apart (its
// channel or count line is incomplete, or the text ends inside it), so no later block can be
// found either. FieldMissing: a data line lacked a field; the block's lines were all passed over.
BlockResult ReadBlock(Lines& lines, const PelsaHeader& h, std::string_view path, std::string_view source,
                      PelsaChannel& c) {
  const KindInfo& info = InfoOf(h.kind);
  std::string_view line, field;
  if (!lines.Next(line)) return BlockResult::Broken;
  Fields channel(line);
  if (!channel.Next(",\t\r\n", field)) return BlockResult::Broken;
  std::string_view word, phase;
  if (!channel.Next(" \t\r\n", word)) return BlockResult::Broken;
  if (EqualsNoCase(word, "Phase")) {
    if (!channel.Next(" \t\r\n", phase)) return BlockResult::Broken;
  } else {
    phase = FirstCharacter(word);
  }
  std::string letter = "M";
  c.quantity = kQtyMagnitude;
  bool current = false;
  if (h.kind != PelsaKind::Trend) {
    if (!channel.Next(kHeaderSeparators, field)) return BlockResult::Broken;
    if (EqualsNoCase(field, "Current")) {
      letter = "I";
      c.quantity = kQtyCurrent;
      current = true;
    } else if (EqualsNoCase(field, "Voltage")) {
      letter = "V";
      c.quantity = kQtyVoltage;
    }
  }
  // Never cut: two long phase texts must not end up under one name.
  const std::string name = letter + std::string(phase) + "_" + h.abbreviation;
  c.names = {h.recording, name, h.textA, h.textB, std::string(source), info.trend ? "TRND" : "WAVE"};

  if (!lines.Next(line)) return BlockResult::Broken;
  Fields countLine(line);
  std::string_view f[4];
  const int needed = h.kind == PelsaKind::ColdLoad ? 4 : 2;
  for (int i = 0; i < needed; ++i)
    if (!countLine.Next(kHeaderSeparators, f[i])) return BlockResult::Broken;
  const long long n1 = textscan::LeadingInt(f[1]);
  const long long n2 = h.kind == PelsaKind::ColdLoad ? textscan::LeadingInt(f[3]) : n1;
  if (n1 < 0 || n2 < 0) return BlockResult::Broken;
  // Counts are not trusted: the lines are read one by one and running out ends the block.
  const std::uint64_t toRead = std::uint64_t(std::max(n1, n2));
  const std::uint64_t toStore = std::uint64_t(n2);

  if (h.kind == PelsaKind::Impulse) {
    // The fourth heading line is the column heading ("Time,...") in some exports; in the others
    // one more line comes before the samples. CR counts as a separator so that files with CR LF
    // line ends are read as those with LF alone.
    if (!lines.Skip(3) || !lines.Next(line)) return BlockResult::Broken;
    if (!EqualsNoCase(FirstField(line, ", \n\t\r"), "time") && !lines.Skip(1)) return BlockResult::Broken;
  } else if (!lines.Skip(info.headingLines)) {
    return BlockResult::Broken;
  }

  const bool doubled = current && (h.kind == PelsaKind::WaveFault || h.kind == PelsaKind::Waveform ||
                                   h.kind == PelsaKind::Impulse);
  std::vector<double> xs, ys, stamps;
  bool missing = false;
  for (std::uint64_t k = 0; k < toRead; ++k) {
    if (!lines.Next(line)) return BlockResult::Broken;
    if (k >= toStore || missing) continue;
    std::string_view d[5];
    int got = 0;
    Fields data(line);
    while (got < 5 && data.Next(" ,\t\r\n", d[got])) ++got;
    switch (h.kind) {
      case PelsaKind::WaveFault:
      case PelsaKind::Waveform:
      case PelsaKind::Impulse:
        if (got < 2)
          missing = true;
        else
          xs.push_back(LeadingNumber(d[0])), ys.push_back(LeadingNumber(d[1]));
        break;
      case PelsaKind::RmsDeviation:
        if (got < 3)
          missing = true;
        else
          xs.push_back(LeadingNumber(d[0])), ys.push_back(LeadingNumber(d[2]));
        break;
      case PelsaKind::Trend:
        if (got < 3) {
          missing = true;
        } else {
          xs.push_back(double(k));
          stamps.push_back(DateTimeStamp(d[0], d[1]));
          ys.push_back(LeadingNumber(d[2]));
        }
        break;
      case PelsaKind::ColdLoad:
        if (got < 5) {
          missing = true;
        } else {
          xs.push_back(LeadingNumber(d[2]));
          stamps.push_back(double(k) + 6000000.0);
          ys.push_back(LeadingNumber(d[4]));
        }
        break;
    }
  }
  if (missing) return BlockResult::FieldMissing;
  const std::size_t n = xs.size();
  // A channel without samples makes no curve (there is nothing to draw or to compute with).
  if (n == 0) return BlockResult::Read;

  if (doubled) {
    // The samples on the even indices, the midpoints between them on the odd ones, and one more
    // point on the straight line through the last two samples.
    std::vector<double> x2(2 * n), y2(2 * n);
    for (std::size_t i = 0; i < n; ++i) x2[2 * i] = xs[i], y2[2 * i] = ys[i];
    for (std::size_t i = 1; i + 2 < 2 * n; i += 2) {
      x2[i] = (x2[i - 1] + x2[i + 1]) / 2;
      y2[i] = (y2[i - 1] + y2[i + 1]) / 2;
    }
    const std::size_t last = 2 * n - 1;
    if (n == 1) {
      // No line through one sample: the extra point repeats it.
      x2[last] = x2[0];
      y2[last] = y2[0];
    } else {
      x2[last] = 2 * x2[last - 1] - x2[last - 2];
      const double dx = x2[last - 1] - x2[last - 3];
      y2[last] = dx != 0 ? y2[last - 3] + (y2[last - 1] - y2[last - 3]) * (x2[last] - x2[last - 3]) / dx
                         : y2[last - 1];
    }
    xs = std::move(x2);
    ys = std::move(y2);
  }

  std::unique_ptr<PlotableStackObject> curve;
  if (info.trend) {
    curve = std::make_unique<TrendStackObject>(c.quantity);
    curve->units[0] = AxisUnit::Make(kPrefixNone, kQtyTimeOfDay);
    curve->xPrecise = std::move(stamps);
  } else {
    curve = std::make_unique<WaveStackObject>(c.quantity);
    curve->units[0] = AxisUnit::Make(kPrefixMilli, kQtyTime);
  }
  curve->units[1] = AxisUnit::Make(kPrefixNone, c.quantity);
  curve->units[1].SetNoPrefix();
  if (info.trend) curve->units[0].SetNoPrefix();
  for (int k = 0; k < 2; ++k) {
    curve->bases[k].baseValue = 1.0;
    curve->bases[k].enabled = 0;
  }
  curve->bases[0].labelId = 2300;
  curve->bases[1].labelId = 2301;
  std::vector<float> fx(xs.begin(), xs.end()), fy(ys.begin(), ys.end());
  curve->pointCount = std::uint32_t(xs.size());
  curve->x = std::make_unique<CurveArray>(std::move(fx));
  curve->y = std::make_unique<CurveArray>(std::move(fy));
  curve->RecomputeMinMax();
  curve->ApplyUnitScales();
  curve->SetNames(path, source, c.names.name1, c.names.name2, c.names.name3, c.names.name4,
                  c.names.typeLabel);
  curve->AddComment("PELSA Disturbance");
  c.curve = std::move(curve);
  return BlockResult::Read;
}

}  // namespace

bool ParsePelsaHeader(std::string_view text, bool memory, PelsaHeader& header, std::string& error) {
  Lines lines(text, memory);
  bool unsupported = false;
  return ParseHeader(lines, header, error, unsupported);
}

PelsaParse ParsePelsa(std::string_view text, bool memory, std::string_view path, std::string_view source) {
  PelsaParse out;
  Lines lines(text, memory);
  if (!ParseHeader(lines, out.header, out.error, out.unsupportedKind)) return out;
  for (std::size_t c = 0; c < out.header.channelLines; ++c) {
    PelsaChannel ch;
    const BlockResult r = ReadBlock(lines, out.header, path, source, ch);
    out.lastBlockRead = r == BlockResult::Read;
    // A broken block's curve never exists; its name is listed only when its channel line was read.
    if (r == BlockResult::Broken) break;
    out.channels.push_back(std::move(ch));
  }
  return out;
}

bool PELSACSVDataFile::ReadCatalog(const ByteSource& file) {
  const std::string text = TextOfBytes(file.text());
  PelsaParse p = ParsePelsa(text, false, path, CurveSource());
  error_ = p.error;
  channels_.clear();
  if (!error_.empty()) {
    if (p.unsupportedKind) ShowText(kUnsupportedKind, MessageIcon::Exclamation);
    return false;
  }
  header_ = p.header;
  for (const PelsaChannel& c : p.channels) channels_.push_back(c.names);
  return true;
}

LoadDialogModel PELSACSVDataFile::BuildLoadDialog() const {
  LoadDialogModel d;
  d.title = "Vantro (PELSA CSV)";
  // Nothing to choose: every channel loads without a window, as for a paste; the command line and
  // named loads may still narrow the rows.
  d.showWindow = false;
  d.greyConflicts = false;  // a channel already on the stack is refused there, with its name
  d.info.push_back({0, "Recording", header_.recording});
  d.info.push_back({0, "Data type", std::string(InfoOf(header_.kind).keyword)});
  LoadList list = LoadList::Of(1009, "Channels");
  for (std::size_t i = 0; i < channels_.size(); ++i) {
    LoadRow r;
    r.text = channels_[i].name2;
    r.names = channels_[i];
    r.key = std::uint32_t(i);
    r.selected = true;
    list.rows.push_back(std::move(r));
  }
  d.lists.push_back(std::move(list));
  return d;
}

std::optional<std::string> PELSACSVDataFile::Reread() const {
  if (FromText()) return *pasted_;
  auto src = CurrentFileProvider().Open(path);
  if (!src) {
    ShowText(FormatText("The file %s could not be opened.", path.c_str()));
    return std::nullopt;
  }
  if (Changed(*src, true)) {
    ReportChanged(path);
    return std::nullopt;
  }
  return TextOfBytes(src->text());
}

int PELSACSVDataFile::LoadSelection(Workspace& ws, const LoadDialogModel& dialog) {
  const std::optional<std::string> text = Reread();
  if (!text) return 0;
  PelsaParse p = ParsePelsa(*text, FromText(), CurvePath(), CurveSource());
  if (!p.error.empty()) return 0;
  int added = 0;
  for (const LoadRow* r : dialog.Chosen()) {
    // The text read again may differ from the catalogue: a row loads its own channel only.
    if (r->key >= p.channels.size() || !p.channels[r->key].curve ||
        p.channels[r->key].names.FullName() != r->names.FullName())
      continue;
    if (ws.stack().AddCurve(std::move(p.channels[r->key].curve), true)) ++added;
  }
  return added;
}

bool PELSACSVDataFile::LoadFromText(Workspace& ws, std::string text, std::vector<StackObject*>& listed) {
  listed.clear();
  PelsaParse p = ParsePelsa(text, true, {}, kClipboardSource);
  if (!p.error.empty()) {
    if (p.unsupportedKind) ShowText(kUnsupportedKind, MessageIcon::Exclamation);
    return false;
  }
  header_ = p.header;
  channels_.clear();
  for (PelsaChannel& c : p.channels) {
    channels_.push_back(c.names);
    if (!c.curve) continue;
    StackObject* made = c.curve.get();
    const std::string full = c.names.FullName();
    if (ws.stack().AddCurve(std::move(c.curve), true)) {
      listed.push_back(made);
    } else if (StackObject* there = ws.stack().FindByFullName(full)) {
      // Already on the stack (a second paste): the frame graphs that one.
      listed.push_back(there);
    }
  }
  pasted_ = std::move(text);
  return !listed.empty();
}

std::vector<std::pair<std::string, std::string>> PELSACSVDataFile::Facts() const {
  return {{"recording", header_.recording},
          {"data type", std::string(InfoOf(header_.kind).keyword)},
          {"channels", std::to_string(channels_.size())}};
}

}  // namespace vesk
