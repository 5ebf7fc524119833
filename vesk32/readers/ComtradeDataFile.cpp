#include "vesk32/readers/ComtradeDataFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "base/AsciiCase.h"
#include "base/Messenger.h"
#include "base/Numbers.h"
#include "base/StringTable.h"
#include "base/Utf8Text.h"
#include "vesk32/readers/ReaderText.h"
#include "vesk32/readers/SampleRange.h"
#include "vesk32/readers/TextScan.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {

using namespace textscan;

namespace {

std::string_view Tok(const std::vector<std::string_view>& t, std::size_t i) {
  return i < t.size() ? t[i] : std::string_view{};
}

void ReadDouble(const std::vector<std::string_view>& t, std::size_t i, double& v) {
  double x;
  if (ParseDouble(Tok(t, i), x) && std::isfinite(x)) v = x;
}

void ReadI32(const std::vector<std::string_view>& t, std::size_t i, std::int32_t& v) {
  double x;
  if (ParseDouble(Tok(t, i), x) && x >= -2147483648.0 && x <= 2147483647.0) v = std::int32_t(x);
}

// "24A" / "64D": the number and its letter.
bool CountWithLetter(std::string_view s, std::uint32_t& n, char& letter) {
  s = Trim(s);
  if (s.empty()) return false;
  letter = char(std::toupper(static_cast<unsigned char>(s.back())));
  s.remove_suffix(1);
  long long v = LeadingInt(s);
  if (v < 0 || v > 0x7FFFFFFF) return false;
  n = std::uint32_t(v);
  return letter == 'A' || letter == 'D';
}

std::string Cut11(std::string_view s) {
  return std::string(Utf8Cut(s, 11));
}

}  // namespace

std::size_t ComtradeConfig::BinaryRecordSize() const {
  std::size_t w = format == ComtradeFormat::Binary ? 2 : 4;
  return 8 + std::size_t(analogCount) * w + std::size_t((digitalCount + 15) / 16) * 2;
}

bool ParseComtradeConfig(std::string_view raw, ComtradeConfig& cfg, TextEncoding encoding) {
  cfg = ComtradeConfig{};
  cfg.encoding = encoding == TextEncoding::Auto ? GuessEncoding(raw) : encoding;
  const std::string text = ToUtf8(raw, cfg.encoding);
  LineReader lines(text);
  std::string_view line;

  // 1: station, device, revision year
  if (!lines.Next(line)) return false;
  auto t = SplitCommas(line);
  cfg.stationName = std::string(Tok(t, 0));
  cfg.deviceIdText = std::string(Tok(t, 1));
  cfg.deviceId = std::uint32_t(std::max(0LL, std::min(LeadingInt(Tok(t, 1)), 0xFFFFFFFFLL)));
  cfg.revisionYear = int(std::clamp(LeadingInt(Tok(t, 2)), 0LL, 100000LL));
  // The ratio fields exist from the 1999 revision on; 1997 is seen in relay exports.
  cfg.layout1999 = cfg.revisionYear >= 1992;

  // 2: TT, nnA, nnD
  if (!lines.Next(line)) return false;
  t = SplitCommas(line);
  cfg.totalChannels = std::uint32_t(std::clamp(LeadingInt(Tok(t, 0)), 0LL, 0x7FFFFFFFLL));
  for (std::size_t i = 1; i <= 2; ++i) {
    std::uint32_t n = 0;
    char letter = 0;
    if (!CountWithLetter(Tok(t, i), n, letter)) continue;
    (letter == 'A' ? cfg.analogCount : cfg.digitalCount) = n;
  }
  // Every channel needs a line of its own: a count beyond what the text can hold is a broken file.
  const std::size_t lineCount =
      std::size_t(std::count(text.begin() + std::ptrdiff_t(std::min(lines.position(), text.size())),
                             text.end(), '\n')) +
      1;
  if (std::uint64_t(cfg.analogCount) + cfg.digitalCount > lineCount) return false;

  // 3: analog channels
  cfg.channels.reserve(cfg.analogCount + cfg.digitalCount);
  for (std::uint32_t i = 0; i < cfg.analogCount; ++i) {
    if (!lines.Next(line)) return false;
    t = SplitCommas(line);
    ComtradeChannel ch;
    ch.analog = true;
    ch.index = std::uint32_t(std::max(0LL, std::min(LeadingInt(Tok(t, 0)), 0xFFFFFFFFLL)));
    ch.id = std::string(Tok(t, 1));
    ch.phase = Tok(t, 2).empty() ? '?' : Tok(t, 2).front();
    ch.ccbm = std::string(Tok(t, 3));
    ch.units = std::string(Tok(t, 4));
    ReadDouble(t, 5, ch.a);
    ReadDouble(t, 6, ch.b);
    ReadDouble(t, 7, ch.skew);
    ReadI32(t, 8, ch.min);
    ReadI32(t, 9, ch.max);
    if (cfg.layout1999) {
      ReadDouble(t, 10, ch.primary);
      ReadDouble(t, 11, ch.secondary);
      std::string_view ps = Tok(t, 12);
      if (!ps.empty()) {
        char c = char(std::toupper(static_cast<unsigned char>(ps.front())));
        if (c == 'P' || c == 'S') ch.scaling = c;
      }
    }
    cfg.channels.push_back(std::move(ch));
  }

  // 4: digital channels (Dn, ch_id, y; newer revisions: Dn, ch_id, ph, ccbm, y)
  for (std::uint32_t i = 0; i < cfg.digitalCount; ++i) {
    if (!lines.Next(line)) return false;
    t = SplitCommas(line);
    ComtradeChannel ch;
    ch.analog = false;
    ch.index = std::uint32_t(std::max(0LL, std::min(LeadingInt(Tok(t, 0)), 0xFFFFFFFFLL)));
    ch.id = std::string(Tok(t, 1));
    ch.a = 1.0;
    ch.b = 0.0;
    ch.normalState = std::uint32_t(LeadingInt(Tok(t, t.size() >= 5 ? 4 : 2)) != 0);
    cfg.channels.push_back(std::move(ch));
  }

  // 5: line frequency
  if (!lines.Next(line)) return false;
  ParseDouble(line, cfg.lineFrequency);

  // 6: sampling rates
  if (!lines.Next(line)) return false;
  long long nrates = LeadingInt(line);
  nrates = std::clamp(nrates, 0LL, 999LL);
  if (nrates == 0) {
    if (!lines.Next(line)) return false;
    t = SplitCommas(line);
    cfg.rates.push_back(0.0);
    cfg.endSamples.push_back(std::uint32_t(std::clamp(LeadingInt(Tok(t, 1)), 0LL, 0xFFFFFFFFLL)));
  } else {
    for (long long i = 0; i < nrates; ++i) {
      if (!lines.Next(line)) return false;
      t = SplitCommas(line);
      double rate = 0.0;
      ReadDouble(t, 0, rate);
      if (rate < 0) rate = 0;
      cfg.rates.push_back(rate);
      cfg.endSamples.push_back(std::uint32_t(std::clamp(LeadingInt(Tok(t, 1)), 0LL, 0xFFFFFFFFLL)));
    }
  }
  cfg.totalSamples = cfg.endSamples.empty() ? 0 : cfg.endSamples.back();

  // 7, 8: start and trigger date/time
  const std::string invalidDate = TextOf(2071, "Invalid Date"), invalidTime = TextOf(2072, "Invalid Time");
  for (int k = 0; k < 2; ++k) {
    if (!lines.Next(line)) return false;
    t = SplitCommas(line);
    std::string date = Tok(t, 0).empty() ? invalidDate : Cut11(Tok(t, 0));
    std::string time = Tok(t, 1).empty() ? invalidTime : Cut11(Tok(t, 1));
    (k == 0 ? cfg.startDate : cfg.triggerDate) = date;
    (k == 0 ? cfg.startTime : cfg.triggerTime) = time;
  }

  // 9: file type
  if (!lines.Next(line)) return false;
  std::string_view ft = Trim(line);
  if (EqualsNoCase(ft, "binary"))
    cfg.format = ComtradeFormat::Binary;
  else if (EqualsNoCase(ft, "binary32"))
    cfg.format = ComtradeFormat::Binary32;
  else if (EqualsNoCase(ft, "float32"))
    cfg.format = ComtradeFormat::Float32;
  else
    cfg.format = ComtradeFormat::Ascii;

  // 10: time multiplier; 11, 12: time codes and time quality (newer revisions)
  if (lines.Next(line)) {
    double m = 1.0;
    if (ParseDouble(line, m) && m > 0 && std::isfinite(m)) cfg.timeMultiplier = m;
    if (lines.Next(line)) {
      t = SplitCommas(line);
      cfg.timeCode = std::string(Tok(t, 0));
      cfg.localCode = std::string(Tok(t, 1));
      if (lines.Next(line)) {
        t = SplitCommas(line);
        cfg.timeQuality = std::string(Tok(t, 0));
        cfg.leapSecond = std::string(Tok(t, 1));
      }
    }
  }
  return true;
}

namespace {

// Skips blanks and tabs.
std::string_view SkipBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

// Takes `word` (without regard to case) from the front of `s`.
bool TakeWord(std::string_view& s, std::string_view word) {
  if (!StartsNoCase(s, word)) return false;
  s.remove_prefix(word.size());
  return true;
}

}  // namespace

std::optional<std::string_view> ComtradeCffSeparator(std::string_view line) {
  // "--- file type: CFG ---"; recorders also write it without the colon, with runs of blanks
  // or in capitals ("--- FILE TYPE  CFG ---").
  std::string_view s = Trim(line);
  if (!TakeWord(s, "---")) return std::nullopt;
  s = SkipBlanks(s);
  if (!TakeWord(s, "file")) return std::nullopt;
  s = SkipBlanks(s);
  if (!TakeWord(s, "type")) return std::nullopt;
  s = SkipBlanks(s);
  if (!s.empty() && s.front() == ':') s.remove_prefix(1);
  s = Trim(s);
  while (!s.empty() && s.back() == '-') s.remove_suffix(1);
  s = Trim(s);
  if (s.empty()) return std::nullopt;
  return s;
}

ComtradeSections SplitComtradeCff(std::span<const std::uint8_t> bytes) {
  ComtradeSections s;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t pos = 0;
  std::string_view* current = nullptr;
  std::size_t currentStart = 0;
  auto close = [&](std::size_t end) {
    if (current) *current = text.substr(currentStart, end - currentStart);
    current = nullptr;
  };
  while (pos < text.size()) {
    std::size_t eol = text.find('\n', pos);
    std::size_t next = eol == std::string_view::npos ? text.size() : eol + 1;
    if (std::optional<std::string_view> found = ComtradeCffSeparator(text.substr(pos, next - pos))) {
      std::string_view kind = *found;
      close(pos);
      s.found = true;
      if (TakeWord(kind, "CFG")) {
        current = &s.cfg;
        currentStart = next;
      } else if (TakeWord(kind, "INF")) {
        current = &s.inf;
        currentStart = next;
      } else if (TakeWord(kind, "HDR")) {
        current = &s.hdr;
        currentStart = next;
      } else if (TakeWord(kind, "DAT")) {
        // "DAT ASCII: n" / "DAT BINARY: n" (colon optional): n bytes of data follow this line.
        kind = SkipBlanks(kind);
        std::size_t word = 0;
        while (word < kind.size() && !IsBlank(kind[word]) && kind[word] != ':') ++word;
        const bool ascii = EqualsNoCase(kind.substr(0, word), "ASCII");
        std::string_view rest = SkipBlanks(kind.substr(word));
        if (!rest.empty() && rest.front() == ':') rest = SkipBlanks(rest.substr(1));
        long long n = !rest.empty() && rest.front() >= '0' && rest.front() <= '9' ? LeadingInt(rest) : -1;
        std::size_t avail = text.size() - next;
        std::size_t len = (n < 0 || std::uint64_t(n) > avail) ? avail : std::size_t(n);
        if (ascii && n < 0) {
          // No size: up to the end of the file.
          len = avail;
        }
        s.dat = bytes.subspan(next, len);
        pos = next + len;
        continue;
      }
    }
    pos = next;
  }
  close(text.size());
  return s;
}

namespace {

// Sample times in microseconds (before skew and multiplier): the first sample at 0, each later
// one a period of its segment after the previous; segments of rate 0 take the time stamps.
class SampleClock {
 public:
  explicit SampleClock(const ComtradeConfig& cfg) : cfg_(cfg) {}
  double Next(std::uint32_t i, double stamp) {
    const std::uint32_t sampleNo = i + 1;
    while (seg_ + 1 < cfg_.rates.size() && sampleNo > cfg_.endSamples[seg_]) ++seg_;
    double rate = cfg_.rates.empty() ? 0.0 : cfg_.rates[seg_];
    if (rate > 0) {
      if (i > 0) t_ += 1e6 / rate;
    } else {
      t_ = stamp;
    }
    return t_;
  }

 private:
  const ComtradeConfig& cfg_;
  std::size_t seg_ = 0;
  double t_ = 0.0;
};

constexpr std::uint32_t kProgressEvery = 1u << 15;

}  // namespace

namespace {

// Samples of the wanted channels collected a run at a time (column by column, in cache) and
// appended to the channels' arrays with their ranges.
class RunBuffer {
 public:
  RunBuffer(ComtradeSamples& out, std::size_t channels)
      : out_(out), channels_(channels), run_(channels * kPitch) {}
  float* Row() { return run_.data() + rows_; }  // channel c of the current row: Row()[c * kPitch]
  static constexpr std::size_t kPitch =
      1024 + 16;  // not a multiple of 4 KiB: the channels' runs share no cache set
  void EndRow() {
    if (++rows_ == kRows) Flush();
  }
  void Flush() {
    for (std::size_t c = 0; c < channels_; ++c)
      out_.ranges[c].Append(out_.values[c], run_.data() + c * kPitch, rows_);
    rows_ = 0;
  }

 private:
  static constexpr std::size_t kRows = 1024;
  ComtradeSamples& out_;
  std::size_t channels_;
  std::vector<float> run_;
  std::size_t rows_ = 0;
};

}  // namespace

ComtradeSamples ReadComtradeData(const ComtradeConfig& cfg, std::span<const std::uint8_t> data,
                                 const std::vector<std::size_t>& wanted, bool showProgress) {
  ComtradeSamples out;
  const std::uint32_t total = cfg.totalSamples;
  out.values.resize(wanted.size());
  out.ranges.resize(wanted.size());
  RunBuffer run(out, wanted.size());
  Messenger& m = CurrentMessenger();
  if (showProgress) m.ProgressBegin("VESK - Reading COMTRADE Data", "Reading samples", total);
  const float nan = std::numeric_limits<float>::quiet_NaN();

  if (cfg.format != ComtradeFormat::Ascii) {
    const std::size_t rs = cfg.BinaryRecordSize();
    const std::uint32_t n = std::uint32_t(std::min<std::uint64_t>(total, data.size() / rs));
    out.time.reserve(n);
    for (auto& v : out.values) v.reserve(n);
    const std::size_t w = cfg.format == ComtradeFormat::Binary ? 2 : 4;
    const std::size_t digitalBase = 8 + std::size_t(cfg.analogCount) * w;
    struct Pick {
      std::size_t offset;
      unsigned bit;
      bool analog;
      double a, b;
    };
    std::vector<Pick> picks;
    for (std::size_t k : wanted) {
      const ComtradeChannel& ch = cfg.channels[k];
      if (ch.analog)
        picks.push_back({8 + k * w, 0, true, ch.a, ch.b});
      else {
        std::size_t d = k - cfg.analogCount;
        picks.push_back({digitalBase + (d / 16) * 2, unsigned(d % 16), false, 1.0, 0.0});
      }
    }
    SampleClock clock(cfg);
    const std::uint8_t* rec = data.data();
    std::uint32_t i = 0;
    for (; i < n; ++i, rec += rs) {
      std::uint32_t stamp;
      std::memcpy(&stamp, rec + 4, 4);
      out.time.push_back(clock.Next(i, double(stamp)));
      float* row = run.Row();
      for (std::size_t c = 0; c < picks.size(); ++c) {
        const Pick& p = picks[c];
        float v;
        if (!p.analog) {
          std::uint16_t word;
          std::memcpy(&word, rec + p.offset, 2);
          v = float((word >> p.bit) & 1u);
        } else if (cfg.format == ComtradeFormat::Binary) {
          std::int16_t raw;
          std::memcpy(&raw, rec + p.offset, 2);
          v = raw == std::numeric_limits<std::int16_t>::min() ? nan : float(p.a * raw + p.b);
        } else if (cfg.format == ComtradeFormat::Binary32) {
          std::int32_t raw;
          std::memcpy(&raw, rec + p.offset, 4);
          v = raw == std::numeric_limits<std::int32_t>::min() ? nan : float(p.a * raw + p.b);
        } else {
          float raw;
          std::memcpy(&raw, rec + p.offset, 4);
          v = float(p.a * double(raw) + p.b);
        }
        row[c * RunBuffer::kPitch] = v;
      }
      run.EndRow();
      if (showProgress && (i % kProgressEvery) == kProgressEvery - 1 && !m.ProgressUpdate(i + 1)) {
        out.cancelled = true;
        ++i;
        break;
      }
    }
    run.Flush();
    out.count = i;
  } else {
    const char* p = reinterpret_cast<const char*>(data.data());
    const char* end = p + data.size();
    // Each line holds at least a comma per field: bound the reservation by the data size.
    const std::size_t fields = std::size_t(cfg.analogCount) + cfg.digitalCount + 2;
    const std::size_t fit = data.size() / (fields + 1) + 1;
    const std::size_t n = std::min<std::size_t>(total, fit);
    out.time.reserve(n);
    for (auto& v : out.values) v.reserve(n);
    // What each value column feeds: the output (or -1) and how its raw value is scaled.
    struct Column {
      int out = -1;
      bool analog = true;
      double a = 1.0, b = 0.0;
    };
    const std::size_t columns = cfg.channels.size();
    std::vector<Column> cols(columns);
    std::size_t lastWanted = 0;  // columns after the last wanted one are not parsed
    for (std::size_t c = 0; c < wanted.size(); ++c) {
      const ComtradeChannel& ch = cfg.channels[wanted[c]];
      cols[wanted[c]] = {int(c), ch.analog, ch.a, ch.b};
      lastWanted = std::max(lastWanted, wanted[c] + 1);
    }
    SampleClock clock(cfg);
    std::uint32_t i = 0;
    while (p < end && i < total) {
      const char* eol = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
      const char* lineEnd = eol ? eol : end;
      const char* q = p;
      p = eol ? eol + 1 : end;
      // Skip blank lines and the Ctrl-Z some recorders leave at the end.
      const char* s = q;
      while (s < lineEnd && (IsBlank(*s) || *s == '\r' || *s == '\x1a')) ++s;
      if (s == lineEnd) continue;
      double sampleNo = 0, stamp = 0;
      ScanField(q, lineEnd, end, sampleNo);
      if (q < lineEnd && *q == ',') ++q;
      if (!ScanField(q, lineEnd, end, stamp)) stamp = 0;
      float* row = run.Row();
      for (std::size_t c = 0; c < lastWanted; ++c) {
        double raw = 0;
        bool ok = false;
        if (q < lineEnd && *q == ',') {
          ++q;
          ok = ScanField(q, lineEnd, end, raw);
        }
        const Column& col = cols[c];
        if (col.out < 0) continue;
        float v = nan;
        if (ok) v = col.analog ? float(col.a * raw + col.b) : float(raw != 0.0 ? 1.0 : 0.0);
        row[std::size_t(col.out) * RunBuffer::kPitch] = v;
      }
      out.time.push_back(clock.Next(i, stamp));
      run.EndRow();
      ++i;
      if (showProgress && (i % kProgressEvery) == 0 && !m.ProgressUpdate(i)) {
        out.cancelled = true;
        break;
      }
    }
    run.Flush();
    out.count = i;
  }
  if (showProgress) m.ProgressEnd();
  return out;
}

int ComtradeDataFile::Identify(const ByteSource&) {
  return 0;
}

bool ComtradeDataFile::ReadCatalog(const ByteSource& file) {
  std::string_view text = file.text();
  cff_ = EqualsNoCase(PathExtension(path), ".cff") ||
         ComtradeCffSeparator(text.substr(0, std::min(text.find('\n'), std::size_t(128)))).has_value();
  if (cff_) {
    ComtradeSections s = SplitComtradeCff(file.bytes());
    if (!s.found) return false;
    text = s.cfg;
  }
  return ParseComtradeConfig(text, cfg_, ComtradeTextEncoding());
}

int ComtradeDataFile::Load(Workspace& ws) {
  return LoadWithDialog(ws);
}

CurveNames ComtradeDataFile::NamesOf(std::size_t i) const {
  const ComtradeChannel& ch = cfg_.channels[i];
  CurveNames n;
  n.source = SourceName();
  n.typeLabel = "WAVE";
  if (ch.analog) {
    const std::string& id = ch.id;
    // A channel written by our own COMTRADE export carries the curve's full name: 56
    // characters (more bytes when a name is not ASCII).
    std::vector<std::size_t> at;  // byte offset of each character, and the end
    for (std::size_t i = 0; i < id.size() && at.size() <= 56; i += Utf8CharBytes(id, i)) at.push_back(i);
    at.push_back(id.size());
    bool exported = at.size() == 57;
    for (std::size_t k = 0; exported && k < 6; ++k) {
      std::size_t open = k * 10;
      std::size_t close = k < 5 ? open + 9 : 55;
      exported = id[at[open]] == '(' && id[at[close]] == ')';
    }
    if (exported) {
      auto field = [&](std::size_t first, std::size_t chars) {
        return id.substr(at[first], at[first + chars] - at[first]);
      };
      n.name1 = field(1, 8);
      n.name2 = field(11, 8);
      n.name3 = field(21, 8);
      n.name4 = field(31, 8);
      n.source = "COMTRADE";
      n.typeLabel = field(51, 4);
      return n;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d_%c", int(ch.index), ch.phase);
    n.name1 = buf;
    n.name2 = ch.id;
    n.name3 = ch.ccbm;
    n.name4 = ch.units;
  } else {
    n.name1 = std::to_string(int(ch.index));
    n.name2 = ch.id;
  }
  return n;
}

std::string ComtradeDataFile::HeaderText() const {
  // The first 2047 bytes; three more are read to see whether the cut splits a character.
  constexpr std::size_t kShown = 2047;
  std::string text;
  if (cff_) {
    if (auto src = CurrentFileProvider().Open(path)) {
      text = std::string(SplitComtradeCff(src->bytes()).hdr.substr(0, kShown + 3));
      if (src->damaged()) text.clear();
    }
  } else if (auto p = CurrentFileProvider().FindIgnoringCase(ReplaceExtension(path, ".HDR"))) {
    if (auto src = CurrentFileProvider().Open(*p)) {
      text = std::string(src->text().substr(0, kShown + 3));
      if (src->damaged()) text.clear();
    }
  }
  if (cfg_.encoding == TextEncoding::Utf8)
    text = std::string(Utf8CutBytes(text, kShown));
  else if (text.size() > kShown)
    text.resize(kShown);
  // Other encodings grow when converted: cut again, between characters.
  return std::string(Utf8CutBytes(ToUtf8(text, cfg_.encoding), kShown));
}

LoadDialogModel ComtradeDataFile::BuildLoadDialog() const {
  LoadDialogModel d;
  d.templateId = 158;
  d.title = "Load COMTRADE Data";
  d.headerText = HeaderText();
  char buf[512];
  std::snprintf(buf, sizeof buf, "%s, %s", cfg_.stationName.c_str(), cfg_.deviceIdText.c_str());
  d.info.push_back({1070, "Station Name and ID:", buf});
  d.info.push_back({1071, "Start Time:", cfg_.startDate + " " + cfg_.startTime});
  d.info.push_back({1072, "Trigger Time:", cfg_.triggerDate + " " + cfg_.triggerTime});
  LoadList list;
  list.controlId = 1009;
  list.title = "Quantities:";
  for (std::size_t i = 0; i < cfg_.channels.size(); ++i) {
    const ComtradeChannel& ch = cfg_.channels[i];
    LoadRow r;
    if (ch.analog)
      r.text = std::to_string(ch.index) + " " + std::string(1, ch.phase) + " " + ch.id;
    else
      r.text = std::to_string(ch.index) + " " + ch.id;
    r.names = NamesOf(i);
    r.key = std::uint32_t(i);
    list.rows.push_back(std::move(r));
  }
  d.lists.push_back(std::move(list));
  return d;
}

int ComtradeDataFile::LoadSelection(Workspace& ws, const LoadDialogModel& dialog) {
  std::vector<std::size_t> wanted;
  for (const LoadRow* r : dialog.Chosen())
    if (r->key < cfg_.channels.size()) wanted.push_back(r->key);
  if (wanted.empty()) return 0;

  std::unique_ptr<ByteSource> holder;
  std::span<const std::uint8_t> data;
  std::string dataPath = path;
  if (cff_) {
    holder = CurrentFileProvider().Open(path);
    if (!holder) {
      ShowText(FormatText("The data of %s could not be read.", path.c_str()));
      return 0;
    }
    data = SplitComtradeCff(holder->bytes()).dat;
  } else {
    const std::string datPath = ReplaceExtension(path, ".dat");
    auto found = CurrentFileProvider().FindIgnoringCase(datPath);
    if (found) holder = CurrentFileProvider().Open(*found);
    if (!holder) {
      ShowText(FormatText("The data file %s could not be opened.", datPath.c_str()));
      return 0;
    }
    data = holder->bytes();
    dataPath = *found;
  }

  const bool progress = data.size() >= (8u << 20);
  ComtradeSamples s = ReadComtradeData(cfg_, data, wanted, progress);
  // The single file was catalogued; a separate data file is as long as it is.
  const bool changed = Changed(*holder, cff_);
  holder.reset();
  if (s.cancelled) return 0;
  if (changed) {
    ReportChanged(dataPath);
    return 0;
  }
  if (s.count != cfg_.totalSamples) {
    const char* question =
        "The data file does not contain the number of records specified in the configuration file. Do you "
        "want "
        "continue to open the file?";
    MessageResult r =
        LoadString(2037).empty()
            ? CurrentMessenger().Message(TextOf(kIdsTitle, "VESK"), question, MessageIcon::Exclamation,
                                         MessageButtons::YesNo)
            : MessageFromIds(0, kIdsTitle, MessageIcon::Exclamation, MessageButtons::YesNo, 2037);
    if (r != MessageResult::Yes) return 0;
  }

  const double scale = 1e-6 * cfg_.timeMultiplier;
  const std::string comment2 = "  Start Time:" + cfg_.startDate + " " + cfg_.startTime;
  const std::string comment3 = "Trigger Time: " + cfg_.triggerDate + " " + cfg_.triggerTime;
  int added = 0;
  // The times of channels without skew are made once and copied.
  std::vector<float> sharedX;
  SampleRange sharedRange;
  for (std::size_t c = 0; c < wanted.size(); ++c) {
    const ComtradeChannel& ch = cfg_.channels[wanted[c]];
    auto w = std::make_unique<WaveStackObject>(kQtyMagnitude);
    w->pointCount = s.count;
    w->x = std::make_unique<CurveArray>();
    if (ch.skew == 0.0 && !sharedX.empty()) {
      w->x->samples = sharedX;
      sharedRange.SetOn(*w->x);
    } else {
      std::vector<float>& xs = w->x->samples;
      xs.reserve(s.count);
      for (double t : s.time) xs.push_back(float((t + ch.skew) * scale));
      SampleRange r;
      r.Add(xs.data(), xs.size());
      r.SetOn(*w->x);
      if (ch.skew == 0.0) {
        sharedX = xs;
        sharedRange = r;
      }
    }
    w->y = std::make_unique<CurveArray>();
    w->y->samples = std::move(s.values[c]);
    s.ranges[c].SetOn(*w->y);
    w->x->displayScale = 1000.0f;
    w->y->displayScale = 1.0f;
    if (cfg_.format == ComtradeFormat::Ascii && ch.analog) {
      w->primaryRatio = ch.primary;
      w->secondaryRatio = ch.secondary;
      w->ratioSide = ch.scaling;
    }
    w->AddComment(cfg_.stationName);
    w->AddComment(comment2);
    w->AddComment(comment3);
    CurveNames n = NamesOf(wanted[c]);
    w->SetNames(path, n.source, n.name1, n.name2, n.name3, n.name4, n.typeLabel);
    if (ws.stack().AddCurve(std::move(w), true)) ++added;
  }
  return added;
}

std::vector<std::pair<std::string, std::string>> ComtradeDataFile::Facts() const {
  auto fmt = [](ComtradeFormat f) {
    switch (f) {
      case ComtradeFormat::Ascii:
        return "ASCII";
      case ComtradeFormat::Binary:
        return "BINARY";
      case ComtradeFormat::Binary32:
        return "BINARY32";
      case ComtradeFormat::Float32:
        return "FLOAT32";
    }
    return "ASCII";
  };
  std::string rates;
  for (std::size_t i = 0; i < cfg_.rates.size(); ++i) {
    rates += (i ? " " : "") + FormatGeneral(cfg_.rates[i], 10) + ":" + std::to_string(cfg_.endSamples[i]);
  }
  const std::string mult = FormatGeneral(cfg_.timeMultiplier, 10);
  const std::string freq = FormatGeneral(cfg_.lineFrequency, 10);
  return {{"station", cfg_.stationName},
          {"device", cfg_.deviceIdText},
          {"revision", std::to_string(cfg_.revisionYear)},
          {"format", fmt(cfg_.format)},
          {"single file", cff_ ? "yes" : "no"},
          {"analog channels", std::to_string(cfg_.analogCount)},
          {"digital channels", std::to_string(cfg_.digitalCount)},
          {"line frequency", freq},
          {"rates", rates},
          {"samples", std::to_string(cfg_.totalSamples)},
          {"start", cfg_.startDate + " " + cfg_.startTime},
          {"trigger", cfg_.triggerDate + " " + cfg_.triggerTime},
          {"time multiplier", mult}};
}

}  // namespace vesk
