/*
 * Reads EMTDC/PSCAD results: the .inf text lists the output channels, and the values come from
 * text .out files beside it. ReadCatalog parses each .inf line with ParseEMTDCInfLine into
 * channels_, drops exact repeats and tags channels whose names would collide. NamesOf, the load
 * dialog, LoadSelection and Refresh all build curve names from those entries, so a curve loaded
 * earlier is found again by the same full name. LoadSelection and Refresh sort their entries by
 * PGB number and pass them to ReadEntries, which reads each .out file once and hands the arrays to
 * a sink that fills curves through SetUp. ReadCatalog must run first, because every other method
 * reads channels_.
 */
#include "vesk32/readers/EMTDCDataFile.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "base/Messenger.h"
#include "base/StringTable.h"
#include "base/Utf8Text.h"
#include "vesk32/readers/ReaderText.h"
#include "vesk32/readers/TextScan.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {

using namespace textscan;

namespace {

// Cuts a name part to 63 units as Utf8Cut counts them. Every part NamesOf builds goes through this
// limit, so two texts that differ only after that point give the same name.
std::string Cut63(const std::string& s) {
  return std::string(Utf8Cut(s, 63));
}

}  // namespace

// out is reset first, but a false return can still leave the fields read before the failure in it.
// Callers use out only after a true return.
bool ParseEMTDCInfLine(std::string_view line, EMTDCChannel& out) {
  out = EMTDCChannel{};
  std::size_t p = line.find("PGB(");
  if (p == std::string_view::npos) return false;
  std::size_t q = p + 4;
  std::uint64_t n = 0;
  std::size_t digits = q;
  // The loop stops once n reaches 0xFFFFFFFF, so n cannot overflow. A longer number then fails the
  // next check, because the character after the digits is still a digit and not ')'.
  while (q < line.size() && line[q] >= '0' && line[q] <= '9' && n < 0xFFFFFFFFull)
    n = n * 10 + std::uint64_t(line[q++] - '0');
  // Refuses a line with no digits, no closing ')', number 0 or a number wider than 32 bits. For
  // example, "PGB(12)" gives number 12.
  if (q == digits || q >= line.size() || line[q] != ')' || n == 0 || n > 0xFFFFFFFFull) return false;
  out.number = std::uint32_t(n);
  // Desc= is searched only after the number.
  std::size_t d = line.find("Desc=", q);
  if (d == std::string_view::npos) return false;
  d += 5;
  // Desc="text" (older versions write Desc=":text"); an empty pair of quotes is an empty
  // description, not the start of the next field.
  if (d < line.size() && line[d] == '"') ++d;
  // A quote right after the opening quote means Desc="", which is refused as an empty description.
  if (d < line.size() && line[d] == '"') return false;
  while (d < line.size() && (line[d] == '"' || line[d] == ':')) ++d;
  std::size_t dEnd = line.find('"', d);
  out.description =
      std::string(line.substr(d, dEnd == std::string_view::npos ? std::string_view::npos : dEnd - d));
  // Also refuses a description with nothing between its start and its closing quote, such as
  // Desc=":".
  if (out.description.empty()) return false;
  // The search starts at the description's closing quote, so the text "Group=" inside a
  // description is never taken for the field.
  std::size_t g = line.find("Group=", dEnd == std::string_view::npos ? d : dEnd);
  if (g != std::string_view::npos) {
    g += 6;
    // Up to the quote that closes the group before "Max=" (any run of blanks between them).
    std::size_t m = line.find("Max=", g);
    std::size_t gEnd = std::string_view::npos;
    if (m != std::string_view::npos) {
      std::size_t k = m;
      while (k > g && IsBlank(line[k - 1])) --k;
      // The group text ends at a quote only when nothing but blanks separates that quote from
      // Max=. For Group="Main" "Sub"  Max=2, gEnd is the quote after Sub.
      if (k > g && k < m && line[k - 1] == '"') gEnd = k - 1;
    }
    if (gEnd == std::string_view::npos) {
      // No Max= after it: the first quoted text.
      std::size_t open = line.find('"', g);
      std::size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
      gEnd = close;
    }
    // With no closing quote found, groupText is empty and no group is set.
    std::string_view groupText = line.substr(g, gEnd == std::string_view::npos ? 0 : gEnd - g);
    int found = 0;
    std::size_t s = 0;
    // Splits groupText at quotes and keeps at most three non-empty trimmed pieces. For `"Main"
    // "Sub` the pieces are "", "Main", " " and "Sub", so groups[0] is Main and groups[1] is Sub.
    while (s <= groupText.size() && found < 3) {
      std::size_t e = groupText.find('"', s);
      // The blanks between two quoted texts are no group.
      std::string_view piece =
          Trim(groupText.substr(s, e == std::string_view::npos ? std::string_view::npos : e - s));
      if (!piece.empty()) out.groups[found++] = std::string(piece);
      if (e == std::string_view::npos) break;
      s = e + 1;
    }
  }
  return true;
}

// Returns 0 only when the first line holds PGB, Output and Desc; otherwise it returns 1, and an
// empty file also gives 1.
int EMTDCDataFile::Identify(const ByteSource& file) {
  LineReader lines(file.text());
  std::string_view first;
  if (!lines.Next(first)) return 1;
  bool ok = first.find("PGB") != std::string_view::npos && first.find("Output") != std::string_view::npos &&
            first.find("Desc") != std::string_view::npos;
  return ok ? 0 : 1;
}

bool EMTDCDataFile::ReadCatalog(const ByteSource& file) {
  channels_.clear();
  LineReader lines(file.text());
  std::string_view line;
  EMTDCChannel c;
  // Keys of the lines already taken. Only the first of two identical channel lines is kept.
  std::set<std::string> seen;
  while (lines.Next(line)) {
    if (!ParseEMTDCInfLine(line, c)) continue;
    // A line written twice describes one channel.
    std::string key = std::to_string(c.number);
    // The number and the four texts are joined with NUL separators, so "ab"+"c" and "a"+"bc" give
    // different keys.
    for (const std::string* t : {&c.description, &c.groups[0], &c.groups[1], &c.groups[2]})
      key.append(1, '\0').append(*t);
    if (seen.insert(std::move(key)).second) channels_.push_back(c);
  }
  // Outputs of one run may share a description and groups (the same meter placed in several
  // components). They are different channels: each of them gets its PGB number in its name
  // rather than all but one being refused as duplicates.
  std::map<std::string, std::set<std::uint32_t>> numbersOf;
  // Collects the distinct PGB numbers behind each full name before any tag is set. The loop below
  // reads each channel's name before giving it a tag, so the check always compares untagged names.
  for (const EMTDCChannel& ch : channels_) numbersOf[NamesOf(ch).FullName()].insert(ch.number);
  for (EMTDCChannel& ch : channels_)
    if (numbersOf[NamesOf(ch).FullName()].size() > 1) ch.tag = " (PGB " + std::to_string(ch.number) + ")";
  // Fails when no line of the file describes a channel.
  return !channels_.empty();
}

std::size_t EMTDCDataFile::TaggedCount() const {
  return std::size_t(std::count_if(channels_.begin(), channels_.end(),
                                   [](const EMTDCChannel& c) { return !c.tag.empty(); }));
}

CurveNames EMTDCDataFile::NamesOf(const EMTDCChannel& c) const {
  CurveNames n;
  // The tag is kept whole and the description is cut by the tag's length, so both fit 63 together.
  // With the tag " (PGB 12)" of 9 characters, the description keeps 54.
  n.name1 = c.tag.empty() ? Cut63(c.description)
                          : std::string(Utf8Cut(c.description, 63 - Utf8Length(c.tag))) + c.tag;
  n.name2 = Cut63(c.groups[0]);
  n.name3 = Cut63(c.groups[1]);
  n.name4 = Cut63(c.groups[2]);
  n.source = Cut63(SourceName());
  n.typeLabel = "WAVE";
  return n;
}

std::string EMTDCDataFile::OutFileOf(std::uint32_t number, bool fallback) const {
  const std::string base = ReplaceExtension(path, "");
  char buf[32];
  // With more than ten channels, each block of ten PGB numbers has its own numbered file. Channel
  // 23 gives (23-1)/10+1 = 3, so it is read from base_03.out. With ten or fewer channels every
  // number maps to base_01.out, or to base.out when fallback is set.
  if (channels_.size() > 10) {
    std::snprintf(buf, sizeof buf, "_%02u.out", (number - 1) / 10 + 1);
    return base + buf;
  }
  return fallback ? base + ".out" : base + "_01.out";
}

LoadDialogModel EMTDCDataFile::BuildLoadDialog() const {
  LoadDialogModel d;
  d.templateId = 174;
  d.title = "Load EMTDC File";
  d.greyConflicts = false;
  d.okNeedsSelection = true;
  LoadList l;
  l.controlId = 1009;
  l.title = "Output Channels:";
  l.allButtonId = 1164;
  l.noneButtonId = 1165;
  for (std::size_t i = 0; i < channels_.size(); ++i) {
    LoadRow r;
    // A row shows the description with its tag, then each non-empty group after a tab.
    r.text = channels_[i].description + channels_[i].tag;
    for (const std::string& g : channels_[i].groups)
      if (!g.empty()) r.text += "\t" + g;
    r.names = NamesOf(channels_[i]);
    // The key is the index into channels_, so the link from row to channel survives the sort
    // below.
    r.key = std::uint32_t(i);
    l.rows.push_back(std::move(r));
  }
  // The stable sort keeps catalog order among rows with equal text. The first row after sorting
  // starts selected.
  std::stable_sort(l.rows.begin(), l.rows.end(),
                   [](const LoadRow& a, const LoadRow& b) { return a.text < b.text; });
  if (!l.rows.empty()) l.rows.front().selected = true;
  d.lists.push_back(std::move(l));
  return d;
}

// entries must be sorted by PGB number, so that the channels of one .out file form one run.
// ReadEntries then reads each file in a single pass.
bool EMTDCDataFile::ReadEntries(
    const std::vector<std::size_t>& entries,
    const std::function<void(std::size_t, std::vector<float>&&, std::vector<float>&&)>& sink) const {
  Messenger& m = CurrentMessenger();
  m.ProgressBegin("VESK - Reading EMTDC Data", "", 100);
  bool cancelled = false;
  std::size_t i = 0;
  while (i < entries.size() && !cancelled) {
    const std::uint32_t fileNo = (channels_[entries[i]].number - 1) / 10;
    std::size_t j = i;
    while (j < entries.size() && (channels_[entries[j]].number - 1) / 10 == fileNo) ++j;
    std::string name = OutFileOf(channels_[entries[i]].number);
    auto src = CurrentFileProvider().Open(name);
    // The fallback name is tried only when the catalog has ten or fewer channels, the same case in
    // which OutFileOf offers it.
    if (!src && channels_.size() <= 10) {
      name = OutFileOf(channels_[entries[i]].number, true);
      src = CurrentFileProvider().Open(name);
    }
    if (!src) {
      i = j;  // a missing .out file: its channels are skipped
      continue;
    }
    const std::string shortName(PathFileName(name));
    m.ProgressSetText(FormatText("Opening %s", shortName.c_str()));
    // One pass: the accepted lines are the points (a time not above the previous is skipped).
    std::vector<float> times;
    std::vector<std::vector<float>> cols(j - i);
    std::vector<int> column(j - i);
    // The column within the file is the position of the channel in its block of ten. Channel 12
    // lands in column 1 and is read from field 2, because field 0 is the time.
    for (std::size_t k = i; k < j; ++k) column[k - i] = int((channels_[entries[k]].number - 1) % 10);
    LineReader lines(src->text());
    std::string_view line;
    lines.Next(line);  // heading
    // A line is taken only if its time is above that of the last line taken. The start value of -1
    // lets a first time of 0 through.
    double previous = -1.0;
    const std::size_t size = src->size();
    std::size_t lastPercent = 0;
    // The points are counted while they are read (one pass), so the text names only the file.
    m.ProgressSetText(FormatText("Reading points from %s", shortName.c_str()));
    while (lines.Next(line)) {
      const char* p = line.data();
      const char* end = p + line.size();
      // The time plus at most ten channel values are parsed from each line.
      double v[11];
      int got = 0;
      while (got < 11) {
        while (p < end && (IsBlank(*p) || *p == ',')) ++p;
        if (p >= end) break;
        const char* f = p;
        while (p < end && !IsBlank(*p) && *p != ',') ++p;
        // Parsing stops at the first field that is not a number, so got counts only the leading
        // numeric fields.
        if (!ParseDouble(std::string_view(f, std::size_t(p - f)), v[got])) break;
        ++got;
      }
      // Skips lines with no number, such as blank or text lines, and lines whose time does not
      // increase.
      if (got == 0 || !(v[0] > previous)) continue;
      previous = v[0];
      times.push_back(float(v[0]));
      for (std::size_t k = 0; k < cols.size(); ++k) {
        int c = column[k] + 1;
        // A value the line is too short to hold is stored as 0. This keeps every column as long as
        // times.
        cols[k].push_back(c < got ? float(v[c]) : 0.0f);
      }
      // Progress is the share of bytes read so far, and an empty file counts as 100.
      // ProgressUpdate is called only when the percentage changes, and a false answer cancels the
      // read.
      std::size_t percent = size ? (lines.position() * 100) / size : 100;
      if (percent != lastPercent) {
        lastPercent = percent;
        if (!m.ProgressUpdate(percent)) {
          cancelled = true;
          break;
        }
      }
    }
    // If Changed reports the source after the pass, this file's arrays are dropped, ReportChanged
    // names the file and no later file is read.
    if (!cancelled && Changed(*src, false)) {
      // A run rewrites its outputs: what was read of this one is not used, and reading stops.
      m.ProgressEnd();
      ReportChanged(name);
      return false;
    }
    if (!cancelled)
      for (std::size_t k = i; k < j; ++k) sink(entries[k], std::vector<float>(times), std::move(cols[k - i]));
    i = j;
  }
  m.ProgressEnd();
  return !cancelled;
}

void EMTDCDataFile::SetUp(PlotableStackObject& w, std::vector<float>&& t, std::vector<float>&& v) {
  const float last = t.empty() ? 0.0f : t.back();
  // The time prefix follows the last time. Below 0.001 it is micro, from 1 upward there is no
  // prefix, and anything between is milli. For example, a last time of 0.05 gives milli, and an
  // empty curve, whose last time is 0, gives micro.
  const std::uint16_t prefix = last < 0.001f ? kPrefixMicro : last >= 1.0f ? kPrefixNone : kPrefixMilli;
  if (prefix == kPrefixNone)
    w.units[0].SetNoPrefix();
  else
    w.units[0].SetPrefixCode(prefix);
  w.units[0].quantityId = kQtyTime;
  // The count is taken before t is moved into the curve.
  w.pointCount = std::uint32_t(t.size());
  w.x = std::make_unique<CurveArray>(std::move(t));
  w.y = std::make_unique<CurveArray>(std::move(v));
  w.xPrecise.clear();
  // Called last, after the units and arrays are in place.
  w.ApplyUnitScales();
}

int EMTDCDataFile::LoadSelection(Workspace& ws, const LoadDialogModel& dialog) {
  std::vector<std::size_t> entries;
  for (const LoadRow* r : dialog.Chosen())
    if (r->key < channels_.size()) entries.push_back(r->key);
  std::stable_sort(entries.begin(), entries.end(), [this](std::size_t a, std::size_t b) {
    return channels_[a].number < channels_[b].number;
  });
  if (entries.empty()) return 0;
  // Said once per load: names that differ from the descriptions in the file.
  std::size_t tagged = 0;
  std::string example;
  for (std::size_t e : entries)
    if (!channels_[e].tag.empty() && tagged++ == 0) example = NamesOf(channels_[e]).name1;
  if (tagged > 0)
    CurrentMessenger().Message(
        TextOf(kIdsTitle, "VESK"),
        FormatText(
            "%zu of the chosen channels of %s share their description and groups with other channels of "
            "the file. Their names end in their PGB numbers (\"%s\"), so that each gets a curve of its own.",
            tagged, std::string(PathFileName(path)).c_str(), example.c_str()),
        MessageIcon::Information);
  int added = 0;
  // Returns the number of curves the stack accepted. A skipped .out file or a stopped read gives
  // fewer curves.
  ReadEntries(entries, [&](std::size_t e, std::vector<float>&& t, std::vector<float>&& v) {
    auto w = std::make_unique<WaveStackObject>(kQtyMagnitude);
    SetUp(*w, std::move(t), std::move(v));
    CurveNames n = NamesOf(channels_[e]);
    w->SetNames(path, n.source, n.name1, n.name2, n.name3, n.name4, n.typeLabel);
    if (ws.stack().AddCurve(std::move(w), true)) ++added;
  });
  return added;
}

int EMTDCDataFile::Refresh(CurveStack& stack, RefreshedCurves& refreshed) {
  std::vector<std::size_t> entries;
  std::map<std::size_t, PlotableStackObject*> curveOf;
  std::set<std::uint32_t> numbers;
  for (std::size_t i = 0; i < channels_.size(); ++i) {
    // Only channels whose full name matches a curve on the stack that came from this same path are
    // re-read. Each such curve is filled again in place.
    auto* p = dynamic_cast<PlotableStackObject*>(stack.FindByFullName(NamesOf(channels_[i]).FullName()));
    if (!p || p->path.str() != path) continue;
    numbers.insert(channels_[i].number);
    curveOf[i] = p;
    entries.push_back(i);
  }
  if (entries.empty()) return 0;
  std::stable_sort(entries.begin(), entries.end(), [this](std::size_t a, std::size_t b) {
    return channels_[a].number < channels_[b].number;
  });
  std::set<std::uint32_t> read;
  // whole is false when ReadEntries was cancelled or stopped at a changed file.
  const bool whole = ReadEntries(entries, [&](std::size_t e, std::vector<float>&& t, std::vector<float>&& v) {
    SetUp(*curveOf[e], std::move(t), std::move(v));
    refreshed.insert(curveOf[e]);
    read.insert(channels_[e].number);
  });
  // Reading stopped early (cancelled, or an output changed under it): only what was re-read counts.
  return int(whole ? numbers.size() : read.size());
}

std::vector<std::pair<std::string, std::string>> EMTDCDataFile::Facts() const {
  std::vector<std::pair<std::string, std::string>> f = {{"channels", std::to_string(channels_.size())}};
  // The count of tagged channels is added only when it is not zero.
  if (std::size_t n = TaggedCount()) f.push_back({"channels named by PGB number", std::to_string(n)});
  return f;
}

}  // namespace vesk
