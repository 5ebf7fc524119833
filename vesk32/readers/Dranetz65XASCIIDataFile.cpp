/*
 * Catalogues a Dranetz export in one pass and later re-reads only the data lines it needs.
 * ReadCatalog walks the lines with four states (outside any event, in a record header, in data
 * lines, after END_OF_DATA). A new event starts at each line containing EVENT#. For each record it
 * stores the header values, the byte offset and line number of its first data line, and its count
 * of data lines. LoadSelection re-opens `path` and builds one trend curve per channel letter from
 * record averages, plus one wave curve per waveform record read from its stored offset. It adds
 * them to the stack only when the read was not cancelled and the file did not shrink.
 */
#include "vesk32/readers/Dranetz65XASCIIDataFile.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "base/Messenger.h"
#include "base/StringTable.h"
#include "base/Utf8Text.h"
#include "vesk32/readers/DateTimeStamp.h"
#include "vesk32/readers/ReaderText.h"
#include "vesk32/readers/TextEncoding.h"
#include "vesk32/readers/TextScan.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/AxisUnit.h"
#include "vesk32/stack/TrendStackObject.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {

using namespace textscan;

namespace {

constexpr std::uint16_t kQtyTimeOfDay = 2135;  // "Time,Time,Time": the trends' point index
// Longest name piece in characters; wave dates and times are cut to 8 instead.
constexpr std::size_t kNameChars = 63;
constexpr const char kRefusal[] =
    "Only WAVE and IMPULSE events may be selected.  RMS and PSEUDO entries are used by the RMS Trends Item.";

// Texts of the file as UTF-8 (bytes that are not UTF-8 read as Latin-1).
std::string Decoded(std::string_view raw) {
  return IsValidUtf8(raw) ? std::string(raw) : ToUtf8(raw, TextEncoding::Latin1);
}

std::string Cut(std::string_view s, std::size_t chars) {
  return std::string(Utf8Cut(s, chars));
}

// The non-blank tokens of a line split at any of `separators`, each trimmed of blanks.
std::vector<std::string_view> Tokens(std::string_view line, std::string_view separators, std::size_t max) {
  // Stops after `max` tokens and ignores the rest of the line; empty pieces between adjacent
  // separators are skipped, so ",,x" gives just "x".
  std::vector<std::string_view> out;
  std::size_t p = 0;
  while (out.size() < max && p < line.size()) {
    std::size_t e = line.find_first_of(separators, p);
    if (e == std::string_view::npos) e = line.size();
    std::string_view t = Trim(line.substr(p, e - p));
    if (!t.empty()) out.push_back(t);
    p = e + 1;
  }
  return out;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The event number is the second token, with quotes also splitting, so `"EVENT#", 42` gives 42;
// negative values give 0, larger ones are clamped to the uint32 maximum, and a line without a
// second token gives 0.
std::uint32_t EventNumber(std::string_view line) {
  auto t = Tokens(line, ",\t\r\n\"", 2);
  if (t.size() < 2) return 0;
  const long long v = LeadingInt(t[1]);
  return v < 0 ? 0u : std::uint32_t(std::min<long long>(v, std::numeric_limits<std::uint32_t>::max()));
}

// A double as a float sample; values beyond the float range become its largest values.
float Narrow(double v) {
  // v != v holds only for NaN, so NaN is passed on as a float NaN before clamping; e.g. 1e300
  // becomes the float maximum.
  const double big = double(std::numeric_limits<float>::max());
  return v != v ? std::numeric_limits<float>::quiet_NaN() : float(std::clamp(v, -big, big));
}

// Text that does not parse as a number gives 0.
float ToFloat(std::string_view text) {
  double v = 0;
  return ParseDouble(text, v) ? Narrow(v) : 0.0f;
}

// One data line: a time in microseconds and a value (0 when missing). False when the line
// does not start with a number.
bool DataPoint(std::string_view line, double& micros, double& value) {
  // Blanks separate as well as commas, so "12.5 3.1" and "12.5,3.1" both give time 12.5 and value
  // 3.1.
  auto t = Tokens(line, ", \t\r\n", 2);
  if (t.empty() || !ParseDouble(t[0], micros)) return false;
  value = 0;
  if (t.size() > 1 && !ParseDouble(t[1], value)) value = 0;
  return true;
}

// A curve's x and y arrays from the points read, with their minimum, maximum and count.
void SetPoints(PlotableStackObject& c, std::vector<float>&& xs, std::vector<float>&& ys) {
  // The count comes from xs; every caller here pushes x and y together, so both arrays have the
  // same length.
  c.pointCount = std::uint32_t(xs.size());
  c.x = std::make_unique<CurveArray>(std::move(xs));
  c.y = std::make_unique<CurveArray>(std::move(ys));
  c.RecomputeMinMax();
}

}  // namespace

// Comparison is exact and case-sensitive: "wave" gives kDranetzOther.
std::uint32_t DranetzTypeCode(std::string_view t) {
  if (t == "WAVE") return kDranetzWave;
  if (t == "IMPULSE") return kDranetzImpulse;
  if (t == "INITIAL_RMS") return kDranetzInitialRms;
  if (t == "PSEUDOPRIME") return kDranetzPseudoPrime;
  if (t == "PSEUDO") return kDranetzPseudo;
  return kDranetzOther;
}

std::string DranetzDateText(std::string_view v) {
  // "071503" becomes "07/15/03" and "07152003" becomes "07/15/2003"; any other text is only
  // decoded.
  if (!AllDigits(v) || (v.size() != 6 && v.size() != 8)) return Decoded(v);
  return std::string(v.substr(0, 2)) + "/" + std::string(v.substr(2, 2)) + "/" + std::string(v.substr(4));
}

std::string DranetzTimeText(std::string_view v) {
  // "10304512" becomes "10:30:45.12" and "103045" becomes "10:30:45".
  if (!AllDigits(v) || (v.size() != 6 && v.size() != 8)) return Decoded(v);
  std::string s =
      std::string(v.substr(0, 2)) + ":" + std::string(v.substr(2, 2)) + ":" + std::string(v.substr(4, 2));
  if (v.size() == 8) s += "." + std::string(v.substr(6, 2));
  return s;
}

bool Dranetz65XASCIIDataFile::ReadCatalog(const ByteSource& file) {
  // Every member is cleared first, so calling ReadCatalog again starts a fresh catalogue.
  events_.clear();
  problems_.clear();
  otherRecords_ = 0;
  error_.clear();

  enum class State { Outside, Header, Data, AfterData };
  State state = State::Outside;
  DranetzRecord rec;
  bool recordStarted = false;  // a header line of the current record was read

  // Uses the channel of the record being read, so messages name the record that was cut off.
  auto where = [&](const DranetzEvent& e) {
    return "event " + std::to_string(e.number) + (rec.channel.empty() ? "" : ", channel " + rec.channel);
  };
  // A record is kept only if one of its lines was seen and an event exists to own it. The state
  // always returns to Header, so the next record of the same event can begin.
  auto finishRecord = [&]() {
    if (recordStarted && !events_.empty()) {
      if (rec.type == kDranetzOther) ++otherRecords_;
      events_.back().records.push_back(std::move(rec));
    }
    rec = DranetzRecord{};
    recordStarted = false;
    state = State::Header;
  };
  // A record the file does not finish is left out, and said.
  auto dropRecord = [&](const std::string& why) {
    if (recordStarted && !events_.empty()) problems_.push_back(where(events_.back()) + ": " + why);
    rec = DranetzRecord{};
    recordStarted = false;
    state = State::Header;
  };
  auto header = [&](std::string_view line) {
    // Quotes split tokens too, so `"DATE","071503"` gives the key DATE and the value 071503.
    auto t = Tokens(line, "\",\r\n\t", 2);
    if (t.empty()) return;
    const std::string_view key = t[0];
    if (key == "END_OF_BLOCK") {
      finishRecord();
      return;
    }
    // Any other key, known or not, marks the record as started.
    recordStarted = true;
    const std::string_view value = t.size() > 1 ? t[1] : std::string_view{};
    if (key == "DATE") {
      rec.date = DranetzDateText(value);
    } else if (key == "TIME") {
      rec.time = DranetzTimeText(value);
    } else if (key == "TYPE") {
      rec.typeText = Decoded(value);
      rec.type = DranetzTypeCode(value);
    } else if (key == "UNITS") {
      rec.units = Decoded(value);
    } else if (key == "CHANNEL") {
      rec.channel = Decoded(value);
    } else if (key == "SITE ID") {
      rec.siteId = Decoded(value);
    } else if (key == "VALUE") {
      // The order of keys matters, because each RMS key recomputes the midpoint of the current
      // minimum and maximum. For example, VALUE 120 then RMS_MAX 124 gives an average of 122.
      rec.minimum = rec.maximum = rec.average = ToFloat(value);
    } else if (key == "RMS_MAX") {
      rec.maximum = ToFloat(value);
      rec.average = (rec.maximum + rec.minimum) / 2.0f;
    } else if (key == "RMS_MIN") {
      rec.minimum = ToFloat(value);
      rec.average = (rec.maximum + rec.minimum) / 2.0f;
    }
  };

  Messenger& m = CurrentMessenger();
  // The bar runs in percent of the bytes already read.
  m.ProgressBegin("VESK Progress Indicator", "Reading Dranetz Event Headers", 100);
  const std::string_view text = file.text();
  LineReader lines(text);
  std::string_view line;
  std::uint64_t lineNo = 0;
  std::size_t lastPercent = 0;
  bool cancelled = false;
  // `start` keeps lines.position() from the previous read, and it is taken as the byte offset of
  // the current line for event and data offsets.
  std::size_t start = 0;
  while (lines.Next(line)) {
    ++lineNo;
    const std::size_t lineStart = start;
    start = lines.position();
    // EVENT# anywhere in a line starts a new event, even inside data lines. A record still in its
    // data lines is dropped with a reason; otherwise the pending record is finished.
    if (line.find("EVENT#") != std::string_view::npos) {
      if (state == State::Data)
        dropRecord("its data lines end without END_OF_DATA (line " + std::to_string(lineNo) + ")");
      else
        finishRecord();
      DranetzEvent e;
      e.number = EventNumber(line);
      e.offset = lineStart;
      events_.push_back(std::move(e));
      state = State::Header;
      // The text changes every seventeenth event.
      if (events_.size() % 17 == 0) m.ProgressSetText(FormatText("%zu Events read so far.", events_.size()));
      // The empty-text case avoids dividing by zero; e.g. 5000 of 20000 bytes gives 25. A false
      // ProgressUpdate means the user cancelled.
      const std::size_t percent = text.empty() ? 100 : (start * 100) / text.size();
      if (percent != lastPercent) {
        lastPercent = percent;
        if (!m.ProgressUpdate(percent)) {
          cancelled = true;
          break;
        }
      }
      continue;
    }
    // Lines before the first EVENT# are ignored.
    if (state == State::Outside) continue;
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty()) continue;
    switch (state) {
      case State::Outside:
        break;
      case State::Header:
        // A quoted line is a header line. END_OF_DATA with no data lines goes straight to
        // AfterData. Any other non-blank line is the first data line, and its offset and line
        // number are remembered for LoadSelection.
        if (trimmed.front() == '"') {
          header(trimmed);
        } else if (trimmed.find("END_OF_DATA") != std::string_view::npos) {
          recordStarted = true;
          state = State::AfterData;
        } else if (trimmed.find("END_OF_BLOCK") != std::string_view::npos) {
          finishRecord();
        } else {
          recordStarted = true;
          rec.dataOffset = lineStart;
          rec.dataLine = lineNo;
          rec.dataLines = 1;
          state = State::Data;
        }
        break;
      case State::Data:
        if (trimmed.find("END_OF_DATA") != std::string_view::npos)
          state = State::AfterData;
        else if (trimmed.find("END_OF_BLOCK") != std::string_view::npos)
          dropRecord("its data lines end without END_OF_DATA (line " + std::to_string(lineNo) + ")");
        else
          ++rec.dataLines;
        break;
      // Quoted lines after END_OF_DATA are still read as header values; other lines are ignored.
      case State::AfterData:
        if (trimmed.find("END_OF_BLOCK") != std::string_view::npos)
          finishRecord();
        else if (trimmed.front() == '"')
          header(trimmed);
        break;
    }
  }
  m.ProgressEnd();
  // On cancel the partial catalogue is discarded and the file is refused.
  if (cancelled) {
    events_.clear();
    error_ = "reading was cancelled";
    return false;
  }
  // A record that reached END_OF_DATA is kept even without END_OF_BLOCK; records still in data or
  // header lines are dropped with a reason.
  if (state == State::Data)
    dropRecord("the file ends inside its data lines, without END_OF_DATA");
  else if (state == State::Header && recordStarted)
    dropRecord("the file ends inside its header, without END_OF_BLOCK");
  else
    finishRecord();
  if (events_.empty()) {
    error_ = "no line holds \"EVENT#\"";
    return false;
  }
  // Incomplete records do not refuse the file; one message gives their count and the first reason.
  if (!problems_.empty()) {
    std::string text = FormatText("A record of the file %s is not complete (%s); it is left out.",
                                  path.c_str(), problems_.front().c_str());
    if (problems_.size() > 1)
      text = FormatText("%zu records of the file %s are not complete and are left out; the first: %s.",
                        problems_.size(), path.c_str(), problems_.front().c_str());
    m.Message(TextOf(kIdsTitle, "VESK"), text, MessageIcon::Exclamation);
  }
  return true;
}

CurveNames Dranetz65XASCIIDataFile::WaveNames(const DranetzEvent& e, const DranetzRecord& r) const {
  CurveNames n;
  // Event 42 on channel "A" gives "42_A".
  n.name1 = Cut(std::to_string(e.number) + "_" + r.channel, kNameChars);
  n.name2 = Cut(r.typeText, kNameChars);
  n.name3 = Cut(r.date, 8);
  n.name4 = Cut(r.time, 8);  // the hundredths are dropped
  n.source = Cut(SourceName(), kNameChars);
  n.typeLabel = "WAVE";
  return n;
}

CurveNames Dranetz65XASCIIDataFile::TrendNames(char letter) const {
  CurveNames n;
  n.name1 = std::string("RMS_") + letter;
  // Every trend letter takes the date and time of the first record of the first event.
  if (!events_.empty() && !events_.front().records.empty()) {
    n.name3 = Cut(events_.front().records.front().date, kNameChars);
    n.name4 = Cut(events_.front().records.front().time, kNameChars);
  }
  n.source = Cut(SourceName(), kNameChars);
  n.typeLabel = "TRND";
  return n;
}

std::string Dranetz65XASCIIDataFile::TrendLetters() const {
  std::string letters;
  for (char letter : {'A', 'B', 'C', 'D'}) {
    bool any = false;
    for (const DranetzEvent& e : events_)
      for (const DranetzRecord& r : e.records)
        any = any || (r.type != kDranetzOther && !r.channel.empty() && r.channel.front() == letter);
    if (any) letters += letter;
  }
  return letters;
}

LoadDialogModel Dranetz65XASCIIDataFile::BuildLoadDialog() const {
  LoadDialogModel d;
  d.templateId = 159;
  d.title = "Dranetz 65X ASCII Data Loader";
  LoadList l = LoadList::Of(1009, "Quantities:");
  l.fixedPitch = true;
  LoadRow trends;
  trends.text = "RMS Trends";
  const std::string letters = TrendLetters();
  // The row is named after the first trend letter, or 'A' when no channel qualifies.
  trends.names = TrendNames(letters.empty() ? 'A' : letters.front());
  trends.key = 0;
  l.rows.push_back(std::move(trends));
  for (std::size_t i = 0; i < events_.size(); ++i) {
    const DranetzEvent& e = events_[i];
    // A copy of the first record, or an empty one when the event has none, so the row text still
    // builds.
    const DranetzRecord first = e.records.empty() ? DranetzRecord{} : e.records.front();
    char head[64];
    // The event number is right-aligned in four columns. `padded` right-aligns by character count,
    // so the fixed-pitch list shows date, time and type in columns.
    std::snprintf(head, sizeof head, "%4u ", e.number);
    auto padded = [](const std::string& s, std::size_t width) {
      const std::size_t len = Utf8Length(s);
      return std::string(len < width ? width - len : 0, ' ') + s;
    };
    LoadRow r;
    r.text = head + padded(first.date, 8) + " " + padded(first.time, 11) + " " + padded(first.typeText, 8) +
             " " + first.siteId;
    r.names = WaveNames(e, first);
    // Events are keyed from 1 because key 0 is the trends row.
    r.key = std::uint32_t(i + 1);
    const bool anyWaveform = std::any_of(e.records.begin(), e.records.end(),
                                         [](const DranetzRecord& x) { return x.IsWaveform(); });
    if (first.IsRms() || !anyWaveform) r.refusal = kRefusal;
    l.rows.push_back(std::move(r));
  }
  d.lists.push_back(std::move(l));
  return d;
}

int Dranetz65XASCIIDataFile::LoadSelection(Workspace& ws, const LoadDialogModel& dialog) {
  bool trends = false;
  std::vector<std::size_t> chosen;
  // Keys above events_.size() are ignored.
  for (const LoadRow* r : dialog.Chosen()) {
    if (r->key == 0)
      trends = true;
    else if (r->key <= events_.size())
      chosen.push_back(r->key - 1);
  }
  if (!trends && chosen.empty()) return 0;
  // The catalogue keeps no text, so the file is opened again; if it cannot be opened, nothing is
  // loaded.
  std::unique_ptr<ByteSource> src = CurrentFileProvider().Open(path);
  if (!src) return 0;
  const std::string_view text = src->text();
  const std::string source = Cut(SourceName(), kNameChars);

  std::vector<std::unique_ptr<PlotableStackObject>> curves;
  Messenger& m = CurrentMessenger();
  bool cancelled = false;
  if (trends) {
    // The bar is begun once, but it runs from 1 to the event count again for each trend letter.
    m.ProgressBegin("VESK Progress Indicator", "Reading Dranetz RMS Data", events_.size());
    for (char letter : TrendLetters()) {
      std::vector<float> xs, ys;
      std::vector<double> stamps;
      for (std::size_t i = 0; i < events_.size() && !cancelled; ++i) {
        for (const DranetzRecord& r : events_[i].records) {
          if (r.type == kDranetzOther || r.channel.empty() || r.channel.front() != letter) continue;
          // x is the point index 0, 1, 2, and so on; the seconds from each record's date and time
          // go to xPrecise.
          xs.push_back(float(xs.size()));
          ys.push_back(r.average);
          stamps.push_back(DateTimeStamp(r.date, r.time));
        }
        if (!m.ProgressUpdate(i + 1)) cancelled = true;
      }
      // Cancelling drops the trend being built, and the whole load then returns 0.
      if (cancelled) break;
      auto t = std::make_unique<TrendStackObject>(kQtyMagnitude);
      t->units[0] = AxisUnit::Make(kPrefixNone, kQtyTimeOfDay);
      SetPoints(*t, std::move(xs), std::move(ys));
      t->xPrecise = std::move(stamps);
      t->AddComment("Dranetz RMS Trend");
      const CurveNames n = TrendNames(letter);
      t->SetNames(path, n.source, n.name1, n.name2, n.name3, n.name4, n.typeLabel);
      curves.push_back(std::move(t));
    }
    m.ProgressEnd();
  }
  std::string broken;  // the first record whose data lines stopped early
  if (!cancelled && !chosen.empty()) {
    m.ProgressBegin("VESK Progress Indicator", "Reading Dranetz Event Data", chosen.size());
    for (std::size_t k = 0; k < chosen.size() && !cancelled; ++k) {
      const DranetzEvent& e = events_[chosen[k]];
      for (const DranetzRecord& r : e.records) {
        if (!r.IsWaveform()) continue;
        std::vector<float> xs, ys;
        // The reservation is bounded by the size of the re-opened text, so a large line count
        // cannot reserve beyond it.
        xs.reserve(std::size_t(std::min<std::uint64_t>(r.dataLines, text.size() / 2 + 1)));
        ys.reserve(xs.capacity());
        // An offset past the end of the text gives no points, and so no curve.
        if (r.dataOffset <= text.size()) {
          LineReader lines(text.substr(std::size_t(r.dataOffset)));
          std::string_view line;
          std::uint64_t lineNo = r.dataLine;
          // At most dataLines points are read. Blank lines are skipped but still advance the line
          // number used in messages.
          while (xs.size() < r.dataLines && lines.Next(line)) {
            if (Trim(line).empty()) {
              ++lineNo;
              continue;
            }
            double micros = 0, value = 0;
            // The first line that is not a number ends the record's points; the points before it
            // are kept, and only the first such line in the load is reported.
            if (!DataPoint(line, micros, value)) {
              if (broken.empty())
                broken = FormatText(
                    "line %llu of %s is not a time and a value; the points of event %u, channel %s "
                    "end before it.",
                    static_cast<unsigned long long>(lineNo), path.c_str(), e.number, r.channel.c_str());
              break;
            }
            // Microseconds become seconds, e.g. 1500 gives 0.0015.
            xs.push_back(Narrow(micros * 1e-6));
            ys.push_back(Narrow(value));
            ++lineNo;
          }
        }
        if (xs.empty()) continue;  // nothing to draw
        auto w = std::make_unique<WaveStackObject>(kQtyVoltage);
        SetPoints(*w, std::move(xs), std::move(ys));
        w->AddComment("Dranetz 65X Disturbance");
        const CurveNames n = WaveNames(e, r);
        w->SetNames(path, n.source, n.name1, n.name2, n.name3, n.name4, n.typeLabel);
        curves.push_back(std::move(w));
      }
      // The bar advances once per chosen event, after all its waveform records.
      if (!m.ProgressUpdate(k + 1)) cancelled = true;
    }
    m.ProgressEnd();
  }
  if (cancelled) return 0;
  // This runs after reading, so a file that was damaged or shrank below its catalogued size adds
  // nothing.
  if (Changed(*src, true)) {
    ReportChanged(path);
    return 0;
  }
  // Records that stopped early are reported, but their points are still added.
  if (!broken.empty()) m.Message(TextOf(kIdsTitle, "VESK"), broken, MessageIcon::Exclamation);
  int added = 0;
  for (auto& c : curves) {
    c->ApplyUnitScales();
    // Only curves the stack accepts are counted.
    if (ws.stack().AddCurve(std::move(c), true)) ++added;
  }
  return added;
}

std::vector<std::pair<std::string, std::string>> Dranetz65XASCIIDataFile::Facts() const {
  std::size_t records = 0, waves = 0, rms = 0;
  for (const DranetzEvent& e : events_)
    for (const DranetzRecord& r : e.records) {
      ++records;
      waves += r.IsWaveform() ? 1 : 0;
      rms += r.IsRms() ? 1 : 0;
    }
  std::vector<std::pair<std::string, std::string>> f = {{"events", std::to_string(events_.size())},
                                                        {"records", std::to_string(records)},
                                                        {"waveform records", std::to_string(waves)},
                                                        {"RMS records", std::to_string(rms)},
                                                        {"trend channels", TrendLetters()}};
  // These two facts appear only when their counts are nonzero.
  if (otherRecords_) f.push_back({"records of other types (not loaded)", std::to_string(otherRecords_)});
  if (!problems_.empty()) f.push_back({"incomplete records (left out)", std::to_string(problems_.size())});
  return f;
}

}  // namespace vesk
