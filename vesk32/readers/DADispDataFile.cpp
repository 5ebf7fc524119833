/*
 * Reads a text export of signals. ReadCatalog checks fourteen header lines, each begun by its
 * keyword in a fixed order, and keeps the dataset, date, time, comment, each signal's name and
 * unit, the sample count, the interval and where the data lines begin. LoadSelection turns the
 * dialog's chosen rows into sorted, distinct signal indices, and LoadSignals reopens the file and
 * reads the samples from that position in one pass. It then builds one waveform per signal, with x
 * = k × interval, and adds them to the stack. ReadCatalog must succeed first, since the dialog and
 * the load rely on signals_, samples_ and dataPos_.
 */
#include "vesk32/readers/DADispDataFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Messenger.h"
#include "base/Numbers.h"
#include "base/StringTable.h"
#include "base/Utf8Text.h"
#include "vesk32/readers/ReaderText.h"
#include "vesk32/readers/TextEncoding.h"
#include "vesk32/readers/TextScan.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {

using namespace textscan;

namespace {

constexpr std::size_t kNameChars = 63;
constexpr std::size_t kSignalNameChars = 9;

// Text that is valid UTF-8 is kept as it is, and anything else is read as Latin-1, so any bytes
// give UTF-8 text.
std::string Decoded(std::string_view raw) {
  return IsValidUtf8(raw) ? std::string(raw) : ToUtf8(raw, TextEncoding::Latin1);
}

// Runs of separators count as one and leading ones are skipped: "a,, b" split on " ," gives "a"
// and "b", and a blank line gives no words.
std::vector<std::string_view> Words(std::string_view line, std::string_view separators) {
  std::vector<std::string_view> out;
  std::size_t p = 0;
  while ((p = line.find_first_not_of(separators, p)) != std::string_view::npos) {
    std::size_t e = line.find_first_of(separators, p);
    if (e == std::string_view::npos) e = line.size();
    out.push_back(line.substr(p, e - p));
    p = e;
  }
  return out;
}

// A count of the header: decimal digits only, not 0, within 32 bits.
bool Count(std::string_view s, std::uint32_t& out) {
  // At most ten digits keeps LeadingInt within range before the 32-bit check: 4294967295 passes
  // and 4294967296 is refused below.
  if (s.empty() || s.size() > 10 ||
      !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const long long v = LeadingInt(s);
  if (v <= 0 || v > 0xFFFFFFFFLL) return false;
  out = std::uint32_t(v);
  return true;
}

// Codes come from DadispUnitCode: 1 voltage, 2 current, 3 time, and 0 or any other code a plain
// magnitude.
std::uint16_t QuantityOf(std::uint32_t unit) {
  switch (unit) {
    case 1:
      return kQtyVoltage;
    case 2:
      return kQtyCurrent;
    case 3:
      return kQtyTime;
    default:
      return kQtyMagnitude;
  }
}

const char* UnitText(std::uint32_t unit) {
  switch (unit) {
    case 1:
      return "VOLTS";
    case 2:
      return "AMPS";
    case 3:
      return "SEC";
    default:
      return "MAG";
  }
}

// A double as a float sample; values beyond the float range become its largest values.
float Narrow(double v) {
  // Example: 1e40 becomes the largest float and -infinity the most negative one, while NaN stays
  // NaN.
  const double big = double(std::numeric_limits<float>::max());
  return v != v ? std::numeric_limits<float>::quiet_NaN() : float(std::clamp(v, -big, big));
}

// The decimal number a sample line begins with (0 when it begins with none, as atof reads it).
double LeadingNumber(std::string_view line) {
  line = Trim(line);
  // The number field ends at the first blank, tab, comma or semicolon, or at the end of the line
  // when there is none.
  std::size_t e = line.find_first_of(" \t,;");
  double v = 0;
  if (ParseDouble(line.substr(0, e), v)) return v;
  // The longest prefix that is a number ("1.5V").
  for (std::size_t n = std::min<std::size_t>(e == std::string_view::npos ? line.size() : e, 64); n > 0; --n)
    if (ParseDouble(line.substr(0, n), v)) return v;
  // A line where no prefix parses, a blank one included, gives 0.
  return 0;
}

}  // namespace

// Matching is exact and case-sensitive, so "volts" gives 0, which loads as a magnitude.
std::uint32_t DadispUnitCode(std::string_view w) {
  if (w == "VOLTS") return 1;
  if (w == "AMPS") return 2;
  if (w == "Sec") return 3;
  return 0;
}

// All state is reset first, and fail clears signals_, so a failed read leaves no signals from an
// earlier file.
bool DADispDataFile::ReadCatalog(const ByteSource& file) {
  dataset_.clear();
  date_.clear();
  time_.clear();
  comment_.clear();
  signals_.clear();
  samples_ = 0;
  horzUnit_ = 0;
  interval_ = 0;
  dataPos_ = 0;
  error_.clear();
  const std::string_view text = file.text();
  LineReader lines(text);
  std::uint64_t lineNo = 0;
  std::uint32_t signalCount = 0;
  auto fail = [&](const std::string& why) {
    error_ = "line " + std::to_string(lineNo) + ": " + why;
    signals_.clear();
    return false;
  };
  // Each keyword must start the next line in exactly this order: a blank, extra or missing line
  // stops the read at that line.
  static constexpr std::string_view kKeywords[] = {
      "FILE_TYPE", "DATASET", "VERSION",    "DATE",       "TIME",     "NUM_SIGS", "STORAGE_MODE",
      "NUM_SAMPS", "SIGNAL",  "VERT_UNITS", "HORZ_UNITS", "INTERVAL", "COMMENT",  "DATA"};
  for (std::string_view keyword : kKeywords) {
    std::string_view line;
    if (!lines.Next(line)) {
      ++lineNo;
      return fail("the file ends before the " + std::string(keyword) + " line");
    }
    ++lineNo;
    // SIGNAL and VERT_UNITS list one value per signal, separated by commas as well as blanks, and
    // may list none.
    const bool lists = keyword == "SIGNAL" || keyword == "VERT_UNITS";
    const auto w = Words(line, lists ? " \t\r\n," : " \t\r\n");
    if (w.empty() || w[0] != keyword)
      return fail("expected " + std::string(keyword) + ", found \"" +
                  Decoded(Utf8CutBytes(w.empty() ? std::string_view{} : w[0], 40)) + "\"");
    // DATA and COMMENT may stand alone; every other keyword needs a value after it.
    const bool needsValue = keyword != "DATA" && keyword != "COMMENT" && !lists;
    if (needsValue && w.size() < 2) return fail(std::string(keyword) + " has no value");
    if (keyword == "FILE_TYPE") {
      if (w[1] != "ASCII") return fail("FILE_TYPE is not ASCII");
    } else if (keyword == "DATASET") {
      dataset_ = Decoded(w[1]);
    } else if (keyword == "VERSION") {
      if (w[1] != "Nxt") return fail("VERSION is not Nxt");
    } else if (keyword == "DATE") {
      date_ = Decoded(w[1]);
    } else if (keyword == "TIME") {
      time_ = Decoded(w[1]);
    } else if (keyword == "NUM_SIGS") {
      if (!Count(w[1], signalCount)) return fail("NUM_SIGS is not a count above 0");
    } else if (keyword == "STORAGE_MODE") {
      if (w[1] != "SEQUENTIAL") return fail("STORAGE_MODE is not SEQUENTIAL");
    } else if (keyword == "NUM_SAMPS") {
      if (!Count(w[1], samples_)) return fail("NUM_SAMPS is not a count above 0");
      // Every sample takes a line of at least two bytes: counts the file cannot hold are refused
      // before anything is allocated for them.
      const std::uint64_t room = text.size() / 2;
      if (std::uint64_t(signalCount) * samples_ > room)
        return fail(std::to_string(signalCount) + " signals of " + std::to_string(samples_) +
                    " samples do not fit in a file of " + std::to_string(text.size()) + " bytes");
      // Names and units beyond the count are ignored; signals that are not listed keep an empty
      // name and unit 0.
      signals_.assign(signalCount, DadispSignal{});
    } else if (keyword == "SIGNAL") {
      for (std::size_t i = 1; i < w.size() && i - 1 < signals_.size(); ++i)
        signals_[i - 1].name = Decoded(w[i]);
    } else if (keyword == "VERT_UNITS") {
      for (std::size_t i = 1; i < w.size() && i - 1 < signals_.size(); ++i)
        signals_[i - 1].unit = DadispUnitCode(w[i]);
    } else if (keyword == "HORZ_UNITS") {
      horzUnit_ = DadispUnitCode(w[1]);
    } else if (keyword == "INTERVAL") {
      if (!ParseDouble(w[1], interval_) || !std::isfinite(interval_)) return fail("INTERVAL is not a number");
    } else if (keyword == "COMMENT") {
      // The rest of the line after the separator that ends the keyword.
      std::string_view rest = line.substr(std::min(line.find(keyword) + keyword.size() + 1, line.size()));
      while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n')) rest.remove_suffix(1);
      comment_ = Decoded(rest);
    }
  }
  // The byte offset just after the DATA line, where LoadSignals starts reading samples.
  dataPos_ = lines.position() > text.size() ? text.size() : lines.position();
  return true;
}

// `s` must be an index into signals_; it is not checked here.
CurveNames DADispDataFile::NamesOf(std::size_t s) const {
  CurveNames n;
  n.name1 = std::string(Utf8Cut(signals_[s].name, kSignalNameChars));
  n.name2 = UnitText(signals_[s].unit);
  n.name3 = std::string(Utf8Cut(date_, kNameChars));
  n.name4 = std::string(Utf8Cut(time_, kNameChars));
  n.source = std::string(Utf8Cut(SourceName(), kNameChars));
  n.typeLabel = "WAVE";
  return n;
}

LoadDialogModel DADispDataFile::BuildLoadDialog() const {
  LoadDialogModel d;
  d.title = "Square D DaDisp";
  d.showWindow = false;
  d.greyConflicts = false;  // a signal already on the stack is refused there, with its name
  LoadList l = LoadList::Of(1009, "Signals:");
  for (std::size_t s = 0; s < signals_.size(); ++s) {
    LoadRow r;
    r.text = signals_[s].name + " (" + UnitText(signals_[s].unit) + ")";
    r.names = NamesOf(s);
    // The key is the index into signals_ that LoadSelection reads back.
    r.key = std::uint32_t(s);
    r.selected = true;
    l.rows.push_back(std::move(r));
  }
  d.lists.push_back(std::move(l));
  return d;
}

int DADispDataFile::LoadSelection(Workspace& ws, const LoadDialogModel& dialog) {
  std::vector<std::size_t> chosen;
  for (const LoadRow* r : dialog.Chosen())
    if (r->key < signals_.size()) chosen.push_back(r->key);
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  return LoadSignals(ws, chosen);
}

int DADispDataFile::LoadSignals(Workspace& ws, const std::vector<std::size_t>& chosen) {
  // Past this point `chosen` is non-empty and ascending, so chosen.back() is the last signal
  // needed.
  if (chosen.empty()) return 0;
  std::unique_ptr<ByteSource> src = CurrentFileProvider().Open(path);
  if (!src) return 0;
  const std::string_view text = src->text();
  Messenger& m = CurrentMessenger();
  // The samples of signal s are lines s*N .. s*N+N-1 after the DATA line: one pass reads them
  // all, keeping the chosen signals' values.
  std::vector<std::vector<float>> values(chosen.size());
  std::size_t next = 0;  // index into `chosen`
  const std::uint64_t n = samples_;
  LineReader lines(dataPos_ <= text.size() ? text.substr(std::size_t(dataPos_)) : std::string_view{});
  std::string_view line;
  std::uint64_t read = 0;
  const std::uint64_t wanted = (std::uint64_t(chosen.back()) + 1) * n;
  while (read < wanted && lines.Next(line)) {
    const std::uint64_t s = read / n;
    while (next < chosen.size() && chosen[next] < s) ++next;
    if (next < chosen.size() && chosen[next] == s) {
      if (values[next].empty()) values[next].reserve(std::size_t(n));
      values[next].push_back(Narrow(LeadingNumber(line)));
    }
    ++read;
  }
  // When Changed reports a difference for the reopened source, nothing is loaded and the path is
  // reported instead.
  if (Changed(*src, true)) {
    ReportChanged(path);
    return 0;
  }
  std::vector<std::unique_ptr<WaveStackObject>> curves;
  std::string shortOf;  // the first signal the file ends inside
  for (std::size_t c = 0; c < chosen.size(); ++c) {
    const std::size_t s = chosen[c];
    // The first signal with fewer than n samples ends the loop: it and every later chosen signal
    // are left out, and the earlier ones are kept.
    if (values[c].size() < n) {
      if (shortOf.empty())
        shortOf = FormatText(
            "The file %s ends after %llu of the %llu samples of signal %zu (%s); the signals from "
            "that one on are not loaded.",
            path.c_str(), static_cast<unsigned long long>(values[c].size()),
            static_cast<unsigned long long>(n), s + 1, signals_[s].name.c_str());
      break;
    }
    auto w = std::make_unique<WaveStackObject>(QuantityOf(signals_[s].unit));
    std::vector<float> xs(static_cast<std::size_t>(n));
    // Example: with interval 0.001, sample k = 3 gets x = 0.003, narrowed to float.
    for (std::size_t k = 0; k < xs.size(); ++k) xs[k] = Narrow(double(k) * interval_);
    w->pointCount = std::uint32_t(n);
    w->x = std::make_unique<CurveArray>(std::move(xs));
    w->y = std::make_unique<CurveArray>(std::move(values[c]));
    w->RecomputeMinMax();
    w->AddComment("Square D DADisp Exported Data");
    w->AddComment(dataset_);
    w->AddComment(comment_);
    const CurveNames nm = NamesOf(s);
    w->SetNames(path, nm.source, nm.name1, nm.name2, nm.name3, nm.name4, nm.typeLabel);
    curves.push_back(std::move(w));
  }
  int added = 0;
  // Unit scales are applied before each curve goes on the stack; only curves that AddCurve accepts
  // are counted.
  for (auto& w : curves) {
    w->ApplyUnitScales();
    if (ws.stack().AddCurve(std::move(w), true)) ++added;
  }
  // The warning about a short file takes precedence; "All signals loaded" appears only when every
  // signal was chosen and none was short.
  if (!shortOf.empty())
    m.Message(TextOf(kIdsTitle, "VESK"), shortOf, MessageIcon::Exclamation);
  else if (chosen.size() == signals_.size())
    m.Message("Square D DaDisp", "All signals loaded", MessageIcon::None);
  return added;
}

std::vector<std::pair<std::string, std::string>> DADispDataFile::Facts() const {
  return {{"dataset", dataset_},
          {"date", date_},
          {"time", time_},
          {"signals", std::to_string(signals_.size())},
          {"samples per signal", std::to_string(samples_)},
          {"interval", FormatGeneral(interval_, 10)},
          {"comment", comment_}};
}

}  // namespace vesk
