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

// The quantity a channel's values are shown as: plain volts and amperes ("V", "volt", "A",
// "ampere"; the single letters in capitals, "a" or "v" being no unit) name their axis
// "Voltage (V)" or "Current (A)". Other units (kV among them: the samples are kilovolts already)
// keep the generic magnitude.
std::uint16_t QuantityOfChannel(const ComtradeChannel& ch) {
  if (!ch.analog) return kQtyMagnitude;
  std::string_view u = ch.units;
  while (!u.empty() && u.front() == ' ') u.remove_prefix(1);
  while (!u.empty() && u.back() == ' ') u.remove_suffix(1);
  for (std::string_view v : {"V", "volt", "volts"})
    if (u == v || (v.size() > 1 && EqualsNoCase(u, v))) return kQtyVoltage;
  for (std::string_view a : {"A", "amp", "amps", "ampere", "amperes"})
    if (u == a || (a.size() > 1 && EqualsNoCase(u, a))) return kQtyCurrent;
  return kQtyMagnitude;
}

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

// Digits only (blanks around them trimmed); false for anything else or past 0x7FFFFFFF.
bool WholeCount(std::string_view s, std::uint32_t& n) {
  s = Trim(s);
  if (s.empty() || s.size() > 10) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + std::uint64_t(c - '0');
  }
  if (v > 0x7FFFFFFF) return false;
  n = std::uint32_t(v);
  return true;
}

// "24A" / "64D": the number and its letter (upper case); false when either is missing.
bool CountWithLetter(std::string_view s, std::uint32_t& n, char& letter) {
  s = Trim(s);
  if (s.empty()) return false;
  letter = char(std::toupper(static_cast<unsigned char>(s.back())));
  s.remove_suffix(1);
  return (letter == 'A' || letter == 'D') && WholeCount(s, n);
}

std::string Cut11(std::string_view s) {
  return std::string(Utf8Cut(s, 11));
}

// A line as a message quotes it: one line of at most 40 characters, control characters as '?'.
std::string Quoted(std::string_view line) {
  // Texts read under a forced encoding may hold bytes that are not UTF-8.
  const std::string valid = ValidUtf8(line);
  const std::string_view cut = Utf8Cut(valid, 40);
  std::string q = "'";
  for (char c : cut) q += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  if (cut.size() < valid.size()) q += "...";
  return q + "'";
}

bool IsNumber(std::string_view s) {
  double x;
  return ParseDouble(s, x) && std::isfinite(x);
}
// The fields after the multiplier: a number of any value (limits are written as "inf" too).
bool NumberOrEmpty(std::string_view s) {
  double x;
  return Trim(s).empty() || ParseDouble(s, x);
}

// Fields first .. end - 1 of a line as one text, with the commas and blanks between them (the
// fields are views into the same line).
std::string JoinFields(const std::vector<std::string_view>& t, std::size_t first, std::size_t end) {
  const char* from = t[first].data();
  const char* to = t[end - 1].data() + t[end - 1].size();
  return std::string(Trim(std::string_view(from, std::size_t(to - from))));
}

// Where the fields of an analog channel line are: the text fields (index, id, phase, circuit,
// units) first, then the numbers from the multiplier on; `ratios` when the line has the three
// ratio fields of the 1999 layout.
struct AnalogFields {
  std::size_t a = 5;  // field of the multiplier; the id spans fields 1 .. a - 4
  bool ratios = true;
};

// True when the fields from `f.a` on read as the numbers they stand for.
bool NumbersFit(const std::vector<std::string_view>& t, AnalogFields f) {
  const std::size_t n = t.size(), last = f.a + (f.ratios ? 7 : 4);
  if (f.a < 5 || n < f.a + 1 || !IsNumber(t[f.a])) return false;
  for (std::size_t i = f.a + 1; i < std::min(n, f.a + 7); ++i)
    if (!NumberOrEmpty(t[i])) return false;
  if (f.ratios && n > last) {
    std::string_view ps = Trim(t[last]);
    if (!ps.empty() && !EqualsNoCase(ps, "P") && !EqualsNoCase(ps, "S")) return false;
  }
  return true;
}

}  // namespace

std::size_t ComtradeConfig::BinaryRecordSize() const {
  std::size_t w = format == ComtradeFormat::Binary ? 2 : 4;
  return 8 + std::size_t(analogCount) * w + std::size_t((digitalCount + 15) / 16) * 2;
}

bool ParseComtradeConfig(std::string_view raw, ComtradeConfig& cfg, TextEncoding encoding,
                         std::size_t firstLine) {
  cfg = ComtradeConfig{};
  std::string text;
  if (DecodeUtf16WithMark(raw, text)) {
    cfg.encoding = TextEncoding::Utf8;
  } else {
    if (raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
    cfg.encoding = encoding == TextEncoding::Auto ? GuessEncoding(raw) : encoding;
    text = ToUtf8(raw, cfg.encoding);
  }
  LineReader lines(text);
  std::string_view line;
  std::size_t lineNo = firstLine - 1;
  auto next = [&](const char* what) {
    ++lineNo;
    if (lines.Next(line)) return true;
    cfg.error = "line " + std::to_string(lineNo) + ": the file ends before the " + what;
    return false;
  };
  auto fail = [&](const std::string& why) {
    cfg.error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  auto note = [&](const std::string& what) {
    cfg.notes.push_back("line " + std::to_string(lineNo) + ": " + what);
  };

  // 1: station, device, revision year
  if (!next("station line")) return false;
  auto t = SplitCommas(line);
  cfg.stationName = std::string(Tok(t, 0));
  cfg.deviceIdText = std::string(Tok(t, 1));
  cfg.deviceId = std::uint32_t(std::max(0LL, std::min(LeadingInt(Tok(t, 1)), 0xFFFFFFFFLL)));
  cfg.revisionYear = int(std::clamp(LeadingInt(Tok(t, 2)), 0LL, 100000LL));
  // The ratio fields exist from the 1999 revision on; 1997 is seen in relay exports.
  cfg.layout1999 = cfg.revisionYear >= 1992;

  // 2: TT, nnA, nnD. Converters also write the total with a letter ("7A,7A,0D"): the total is
  // only a check, the two counts say which lines follow.
  if (!next("channel count line")) return false;
  t = SplitCommas(line);
  while (t.size() > 3 && t.back().empty()) t.pop_back();
  {
    const std::string bad =
        "the channel count line " + Quoted(line) + " does not parse (total,##A,##D expected)";
    if (t.size() != 3) return fail(bad);
    std::string_view tt = t[0];
    if (!tt.empty() && std::isalpha(static_cast<unsigned char>(tt.back()))) tt.remove_suffix(1);
    std::uint32_t total = 0, n1 = 0, n2 = 0;
    char l1 = 0, l2 = 0;
    if (!WholeCount(tt, total) || !CountWithLetter(t[1], n1, l1) || !CountWithLetter(t[2], n2, l2) ||
        l1 == l2)
      return fail(bad);
    cfg.analogCount = l1 == 'A' ? n1 : n2;
    cfg.digitalCount = l1 == 'A' ? n2 : n1;
    cfg.totalChannels = total;
    if (std::uint64_t(total) != std::uint64_t(cfg.analogCount) + cfg.digitalCount)
      note("the total of " + std::to_string(total) + " channels is not " + std::to_string(cfg.analogCount) +
           " analog and " + std::to_string(cfg.digitalCount) + " digital; the two counts are used");
  }
  // Every channel needs a line of its own: a count beyond what the text can hold is a broken file.
  const std::size_t lineCount =
      std::size_t(std::count(text.begin() + std::ptrdiff_t(std::min(lines.position(), text.size())),
                             text.end(), '\n')) +
      1;
  if (std::uint64_t(cfg.analogCount) + cfg.digitalCount > lineCount)
    return fail("the file declares " + std::to_string(std::uint64_t(cfg.analogCount) + cfg.digitalCount) +
                " channels but has only " + std::to_string(lineCount) + " lines after this one");

  // 3: analog channels: An, ch_id, ph, ccbm, uu, a, b, skew, min, max (1999 on: primary,
  // secondary, PS). A line with other fields is read by what its fields hold, never shifted.
  const std::size_t analogFields = cfg.layout1999 ? 13 : 10;
  cfg.channels.reserve(cfg.analogCount + cfg.digitalCount);
  for (std::uint32_t i = 0; i < cfg.analogCount; ++i) {
    if (!next("analog channel lines end")) return false;
    t = SplitCommas(line);
    while (t.size() > 13 && t.back().empty()) t.pop_back();
    const std::size_t n = t.size();
    AnalogFields f;
    bool found = false;
    if (n <= 13) {
      f = {5, n >= 11};
      found = NumbersFit(t, f);
    }
    // Surplus fields: commas inside a text field (the name, mostly). Count the numbers from the
    // end of the line, with and without the ratio fields, then from the start.
    if (!found && n > 13) found = NumbersFit(t, f = {n - 8, true});
    if (!found && n > 10) found = NumbersFit(t, f = {n - 5, false});
    if (!found && n > 13) found = NumbersFit(t, f = {5, true});
    if (!found)
      return fail("the analog channel line " + Quoted(line) + " has " + std::to_string(n) + " fields (" +
                  std::to_string(analogFields) + " expected) and no multiplier where one belongs");
    const std::size_t a = f.a, idEnd = a - 3;
    const bool allowed = n == analogFields || (!cfg.layout1999 && n == 13);
    ComtradeChannel ch;
    ch.analog = true;
    ch.index = std::uint32_t(std::max(0LL, std::min(LeadingInt(Tok(t, 0)), 0xFFFFFFFFLL)));
    ch.id = idEnd > 2 ? JoinFields(t, 1, idEnd) : std::string(Tok(t, 1));
    ch.phase = Tok(t, a - 3).empty() ? '?' : Tok(t, a - 3).front();
    ch.ccbm = std::string(Tok(t, a - 2));
    ch.units = std::string(Tok(t, a - 1));
    ReadDouble(t, a, ch.a);
    ReadDouble(t, a + 1, ch.b);
    ReadDouble(t, a + 2, ch.skew);
    ReadI32(t, a + 3, ch.min);
    ReadI32(t, a + 4, ch.max);
    if (cfg.layout1999 && f.ratios) {
      ReadDouble(t, a + 5, ch.primary);
      ReadDouble(t, a + 6, ch.secondary);
      std::string_view ps = Tok(t, a + 7);
      if (!ps.empty()) {
        char c = char(std::toupper(static_cast<unsigned char>(ps.front())));
        if (c == 'P' || c == 'S') ch.scaling = c;
      }
    }
    if (a != 5)
      note("the analog channel line has " + std::to_string(n) + " fields, " + std::to_string(analogFields) +
           " expected; read by their meaning (channel id " + Quoted(ch.id) + ")");
    else if (!allowed)
      note("the analog channel line has " + std::to_string(n) + " fields, " + std::to_string(analogFields) +
           " expected");
    cfg.channels.push_back(std::move(ch));
  }

  // 4: digital channels (Dn, ch_id, y; newer revisions: Dn, ch_id, ph, ccbm, y)
  for (std::uint32_t i = 0; i < cfg.digitalCount; ++i) {
    if (!next("digital channel lines end")) return false;
    t = SplitCommas(line);
    while (t.size() > 5 && t.back().empty()) t.pop_back();
    const std::size_t n = t.size();
    ComtradeChannel ch;
    ch.analog = false;
    ch.index = std::uint32_t(std::max(0LL, std::min(LeadingInt(Tok(t, 0)), 0xFFFFFFFFLL)));
    // More than five fields: commas in the id; the phase, circuit and state are the last three.
    ch.id = n > 5 ? JoinFields(t, 1, n - 3) : std::string(Tok(t, 1));
    ch.a = 1.0;
    ch.b = 0.0;
    ch.normalState = std::uint32_t(LeadingInt(Tok(t, n >= 5 ? n - 1 : 2)) != 0);
    if (n != 3 && n != 5)
      note("the digital channel line has " + std::to_string(n) + " fields, " + (cfg.layout1999 ? "5" : "3") +
           " expected" + (n > 5 ? "; read by their meaning (channel id " + Quoted(ch.id) + ")" : ""));
    cfg.channels.push_back(std::move(ch));
  }

  // 5: line frequency
  if (!next("line frequency")) return false;
  if (!Trim(line).empty() && !ParseDouble(line, cfg.lineFrequency))
    return fail("the line frequency " + Quoted(line) + " is not a number");

  // 6: sampling rates
  if (!next("number of sampling rates")) return false;
  std::uint32_t nrates = 0;
  if (!WholeCount(Tok(SplitCommas(line), 0), nrates) || nrates > 999)
    return fail("the number of sampling rates " + Quoted(line) + " is not a count of 0 to 999");
  for (std::uint32_t i = 0; i < std::max(nrates, 1u); ++i) {
    if (!next("sampling rate lines end")) return false;
    t = SplitCommas(line);
    double rate = 0.0;
    std::uint32_t last = 0;
    if (!(nrates == 0 || ParseDouble(Tok(t, 0), rate)) || !WholeCount(Tok(t, 1), last) ||
        !std::isfinite(rate))
      return fail("the sampling rate line " + Quoted(line) + " does not parse (rate,last sample expected)");
    cfg.rates.push_back(nrates == 0 || rate < 0 ? 0.0 : rate);
    cfg.endSamples.push_back(last);
  }
  cfg.totalSamples = cfg.endSamples.empty() ? 0 : cfg.endSamples.back();

  // 7, 8: start and trigger date/time
  const std::string invalidDate = TextOf(2071, "Invalid Date"), invalidTime = TextOf(2072, "Invalid Time");
  for (int k = 0; k < 2; ++k) {
    if (!next(k == 0 ? "start time" : "trigger time")) return false;
    t = SplitCommas(line);
    std::string date = Tok(t, 0).empty() ? invalidDate : Cut11(Tok(t, 0));
    std::string time = Tok(t, 1).empty() ? invalidTime : Cut11(Tok(t, 1));
    (k == 0 ? cfg.startDate : cfg.triggerDate) = date;
    (k == 0 ? cfg.startTime : cfg.triggerTime) = time;
  }

  // 9: file type
  if (!next("data file type")) return false;
  std::string_view ft = Trim(line);
  if (EqualsNoCase(ft, "ascii"))
    cfg.format = ComtradeFormat::Ascii;
  else if (EqualsNoCase(ft, "binary"))
    cfg.format = ComtradeFormat::Binary;
  else if (EqualsNoCase(ft, "binary32"))
    cfg.format = ComtradeFormat::Binary32;
  else if (EqualsNoCase(ft, "float32"))
    cfg.format = ComtradeFormat::Float32;
  else
    return fail("the data file type " + Quoted(line) + " is none of ASCII, BINARY, BINARY32, FLOAT32");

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
  // `rows`: how many rows the data can hold at most; the buffer takes no more than that.
  RunBuffer(ComtradeSamples& out, std::size_t channels, std::size_t rows)
      : out_(out),
        channels_(channels),
        runRows_(std::clamp<std::size_t>(rows, 1, kRows)),
        // full runs are not a multiple of 4 KiB apart: the channels' runs share no cache set
        pitch_(runRows_ < kRows ? runRows_ : kRows + 16),
        run_(channels * pitch_) {}
  float* Row() { return run_.data() + rows_; }  // channel c of the current row: Row()[c * Pitch()]
  std::size_t Pitch() const { return pitch_; }
  void EndRow() {
    if (++rows_ == runRows_) Flush();
  }
  void Flush() {
    for (std::size_t c = 0; c < channels_; ++c)
      out_.ranges[c].Append(out_.values[c], run_.data() + c * pitch_, rows_);
    rows_ = 0;
  }

 private:
  static constexpr std::size_t kRows = 1024;
  ComtradeSamples& out_;
  std::size_t channels_;
  std::size_t runRows_, pitch_;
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
  Messenger& m = CurrentMessenger();
  if (showProgress) m.ProgressBegin("VESK - Reading COMTRADE Data", "Reading samples", total);
  const float nan = std::numeric_limits<float>::quiet_NaN();

  if (cfg.format != ComtradeFormat::Ascii) {
    const std::size_t rs = cfg.BinaryRecordSize();
    const std::uint32_t n = std::uint32_t(std::min<std::uint64_t>(total, data.size() / rs));
    RunBuffer run(out, wanted.size(), n);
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
        row[c * run.Pitch()] = v;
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
    RunBuffer run(out, wanted.size(), n);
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
        row[std::size_t(col.out) * run.Pitch()] = v;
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
  std::size_t firstLine = 1;
  if (cff_) {
    ComtradeSections s = SplitComtradeCff(file.bytes());
    if (!s.found) {
      cfg_ = ComtradeConfig{};
      cfg_.error = "no section line ('--- file type: CFG ---') in this single-file record";
      return false;
    }
    // Lines are numbered as in the whole file.
    if (!s.cfg.empty()) firstLine += std::size_t(std::count(text.data(), s.cfg.data(), '\n'));
    text = s.cfg;
  }
  // A refusal is told through the status text (CatalogError).
  if (!ParseComtradeConfig(text, cfg_, ComtradeTextEncoding(), firstLine)) return false;
  if (!cfg_.notes.empty()) {
    std::string t = path + ": " + cfg_.notes[0];
    if (cfg_.notes.size() > 1)
      t += " (and " + std::to_string(cfg_.notes.size() - 1) + " more line" +
           (cfg_.notes.size() > 2 ? "s" : "") + " not as the revision has them)";
    CurrentMessenger().Message(TextOf(kIdsTitle, "VESK"), t, MessageIcon::Information);
  }
  return true;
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
  // A header saved as UTF-16 (with its mark) beside a configuration that was.
  if (std::string decoded; DecodeUtf16WithMark(text, decoded))
    return std::string(Utf8CutBytes(decoded, kShown));
  if (cfg_.encoding == TextEncoding::Utf8)
    text = std::string(Utf8CutBytes(text, kShown));
  else if (text.size() > kShown)
    text.resize(kShown);
  // Other encodings grow when converted: cut again, between characters.
  return std::string(Utf8CutBytes(ToUtf8(text, cfg_.encoding), kShown));
}

bool ComtradeCivilTime(std::string_view date, std::string_view time, bool dayFirst, CivilDateTime& out) {
  // Whole fields of digits only, between the given separators.
  auto fields = [](std::string_view text, char sep, int(&v)[3], std::string_view* rest) {
    for (int i = 0; i < 3; ++i) {
      std::size_t n = 0;
      long value = 0;
      while (n < text.size() && n < 9 && text[n] >= '0' && text[n] <= '9')
        value = value * 10 + (text[n++] - '0');
      if (n == 0) return false;
      v[i] = int(value);
      text.remove_prefix(n);
      if (i < 2) {
        if (text.empty() || text.front() != sep) return false;
        text.remove_prefix(1);
      }
    }
    if (rest) *rest = text;
    return rest || text.empty();
  };
  int d[3] = {}, t[3] = {};
  std::string_view fraction;
  if (!fields(Trim(date), '/', d, nullptr) || !fields(Trim(time), ':', t, &fraction)) return false;
  CivilDateTime c;
  c.day = dayFirst ? d[0] : d[1];
  c.month = dayFirst ? d[1] : d[0];
  c.year = d[2] < 38 ? 2000 + d[2] : d[2] < 100 ? 1900 + d[2] : d[2];
  c.hour = t[0];
  c.minute = t[1];
  c.second = t[2];
  if (!fraction.empty()) {
    if (fraction.front() != '.') return false;
    fraction.remove_prefix(1);
    std::int32_t scale = 100000000;
    for (char ch : fraction) {
      if (ch < '0' || ch > '9') return false;
      c.nanos += (ch - '0') * scale;
      scale /= 10;
    }
  }
  if (!IsValidCivil(c)) return false;
  out = c;
  return true;
}

LoadDialogModel ComtradeDataFile::BuildLoadDialog() const {
  LoadDialogModel d;
  d.templateId = 158;
  d.title = "Load COMTRADE Data";
  d.headerText = HeaderText();
  char buf[512];
  std::snprintf(buf, sizeof buf, "%s, %s", cfg_.stationName.c_str(), cfg_.deviceIdText.c_str());
  d.info.push_back({1070, "Station Name and ID:", buf});
  // The stamps in the program's date form; the record's own text when they do not read.
  auto stamp = [this](const std::string& date, const std::string& time) {
    CivilDateTime c;
    const std::string raw = date + " " + time;
    return ComtradeCivilTime(date, time, cfg_.layout1999, c) ? DisplayDateTime(c, raw) : raw;
  };
  d.info.push_back({1071, "Start Time:", stamp(cfg_.startDate, cfg_.startTime)});
  d.info.push_back({1072, "Trigger Time:", stamp(cfg_.triggerDate, cfg_.triggerTime)});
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

  // What the data can hold is known before anything is read or allocated: a record that holds no
  // sample is refused here, however many channels the configuration declares.
  const std::string caption = TextOf(kIdsTitle, "VESK");
  auto nothingLoaded = [&](std::uint64_t held) {
    const std::string text =
        cfg_.totalSamples == 0
            ? "The configuration file " + path + " declares no samples; nothing was loaded."
            : "The data file " + dataPath + " holds " + std::to_string(held) + " of the " +
                  std::to_string(cfg_.totalSamples) +
                  " samples the configuration file declares; nothing was loaded.";
    CurrentMessenger().Message(caption, text, MessageIcon::Exclamation);
    return 0;
  };
  std::uint64_t capacity = 0;
  if (cfg_.format != ComtradeFormat::Ascii)
    capacity = data.size() / cfg_.BinaryRecordSize();
  else
    capacity = std::any_of(data.begin(), data.end(), [](std::uint8_t c) {
      return !(IsBlank(char(c)) || c == '\r' || c == '\n' || c == 0x1a);
    });
  if (cfg_.totalSamples == 0 || capacity == 0) return nothingLoaded(0);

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
  if (s.count == 0) return nothingLoaded(0);
  if (s.count != cfg_.totalSamples) {
    const std::string question = "The data file " + dataPath + " holds " + std::to_string(s.count) +
                                 " of the " + std::to_string(cfg_.totalSamples) +
                                 " samples the configuration file declares; continue?";
    if (CurrentMessenger().Message(caption, question, MessageIcon::Exclamation, MessageButtons::YesNo) !=
        MessageResult::Yes)
      return 0;
  }

  const double scale = 1e-6 * cfg_.timeMultiplier;
  const std::string comment2 = "  Start Time:" + cfg_.startDate + " " + cfg_.startTime;
  const std::string comment3 = "Trigger Time: " + cfg_.triggerDate + " " + cfg_.triggerTime;
  int added = 0;
  // The channels without skew share one array of times (a curve that changes its X later copies
  // it first).
  SampleVector sharedX;
  SampleRange sharedRange;
  for (std::size_t c = 0; c < wanted.size(); ++c) {
    const ComtradeChannel& ch = cfg_.channels[wanted[c]];
    auto w = std::make_unique<WaveStackObject>(QuantityOfChannel(ch));
    w->pointCount = s.count;
    w->x = std::make_unique<CurveArray>();
    if (ch.skew == 0.0 && !sharedX.empty()) {
      w->x->samples = sharedX;
      sharedRange.SetOn(*w->x);
    } else {
      std::vector<float> xs;
      xs.reserve(s.count);
      for (double t : s.time) xs.push_back(float((t + ch.skew) * scale));
      SampleRange r;
      r.Add(xs.data(), xs.size());
      w->x->samples = std::move(xs);
      r.SetOn(*w->x);
      if (ch.skew == 0.0) {
        sharedX = w->x->samples;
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
  std::vector<std::pair<std::string, std::string>> facts = {
      {"station", cfg_.stationName},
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
  // Lines read by the meaning of their fields, not as their revision lays them out.
  if (!cfg_.notes.empty()) {
    std::string all;
    for (const std::string& n : cfg_.notes) all += (all.empty() ? "" : "; ") + n;
    facts.emplace_back("irregular lines", all);
  }
  return facts;
}

}  // namespace vesk
