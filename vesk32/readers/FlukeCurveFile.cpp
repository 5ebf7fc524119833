#include "vesk32/readers/FlukeCurveFile.h"

#include <cstring>
#include <limits>
#include <memory>
#include <span>

#include "base/Messenger.h"
#include "base/Utf8Text.h"
#include "vesk32/readers/BinaryFields.h"
#include "vesk32/readers/ReaderFactory.h"
#include "vesk32/readers/ReaderText.h"
#include "vesk32/readers/TextEncoding.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/AxisUnit.h"
#include "vesk32/stack/CurveStack.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {
namespace {

constexpr std::size_t kFileHeader = 44, kEntryBytes = 18, kCurveHeader = 50, kAxisBlock = 52;
constexpr std::size_t kSkippedBeforeSamples = 8;

void ShowError(const std::string& text) {
  CurrentMessenger().Message(TextOf(kIdsTitle, "VESK"), text, MessageIcon::Exclamation);
}

// A name field: up to its first NUL, trailing blanks dropped, as UTF-8 (Latin-1 when it is not).
std::string NameText(const std::uint8_t* p, std::size_t n) {
  std::size_t len = 0;
  while (len < n && p[len] != 0) ++len;
  while (len > 0 && p[len - 1] == ' ') --len;
  std::string_view raw(reinterpret_cast<const char*>(p), len);
  return IsValidUtf8(raw) ? std::string(raw) : ToUtf8(raw, TextEncoding::Latin1);
}

// Six digits "ABCDEF" as "CD<sep>EF<sep>AB" (a date YYMMDD as MM/DD/YY) or "AB<sep>CD<sep>EF"
// (a time HHMMSS). A byte that is no digit shows as '?'.
std::string Stamp(const std::uint8_t* p, char sep, bool yearFirst) {
  char d[6];
  for (int i = 0; i < 6; ++i) d[i] = p[i] >= '0' && p[i] <= '9' ? char(p[i]) : '?';
  const int order[3] = {yearFirst ? 2 : 0, yearFirst ? 4 : 2, yearFirst ? 0 : 4};
  std::string out;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) out += sep;
    out += d[order[k]];
    out += d[order[k] + 1];
  }
  return out;
}

// The entry whose curve header is at `at`, when the header and its axis table pass the checks
// and every block lies within the file.
bool ParseCurve(std::span<const std::uint8_t> b, std::uint64_t at, FlukeCurveFile::Entry& e) {
  if (at > b.size() || b.size() - at < kCurveHeader) return false;
  if (FieldAt<std::uint32_t>(b, at) != 1 || FieldAt<std::uint16_t>(b, at + 30) != 1 ||
      FieldAt<std::uint16_t>(b, at + 32) != 0)
    return false;
  const std::uint64_t table = FieldAt<std::uint32_t>(b, at + 42);
  if (table == 0 || table > b.size() || b.size() - table < 2) return false;
  const std::uint16_t k = FieldAt<std::uint16_t>(b, table);
  if (k != 2 && k != 3) return false;
  if (b.size() - table < 2 + 4u * k) return false;
  e.time = Stamp(b.data() + at + 8, ':', false);
  e.date = Stamp(b.data() + at + 16, '/', true);
  e.axes.clear();
  for (std::uint16_t i = 0; i < k; ++i) {
    const std::uint64_t block = FieldAt<std::uint32_t>(b, table + 2 + 4u * i);
    if (block > b.size() || b.size() - block < kAxisBlock) return false;
    FlukeCurveFile::Axis a;
    a.points = FieldAt<std::uint32_t>(b, block);
    a.samples = FieldAt<std::uint32_t>(b, block + 4);
    a.step = FieldAt<double>(b, block + 24);
    a.offset = FieldAt<double>(b, block + 32);
    e.axes.push_back(a);
  }
  // The first block is the time axis, the second holds samples.
  return e.axes[0].samples == 0 && e.axes[1].samples != 0;
}

bool SameAxes(const std::vector<FlukeCurveFile::Axis>& a, const std::vector<FlukeCurveFile::Axis>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].points != b[i].points || a[i].samples != b[i].samples ||
        std::memcmp(&a[i].step, &b[i].step, sizeof(double)) != 0 ||
        std::memcmp(&a[i].offset, &b[i].offset, sizeof(double)) != 0)
      return false;
  return true;
}

}  // namespace

int FlukeCurveFile::Identify(const ByteSource& file) {
  auto b = file.bytes();
  if (b.size() < kFileHeader || std::memcmp(b.data(), "CUR_", 4) != 0) return kReaderIdentifyFailed;
  return 0;
}

bool FlukeCurveFile::Fail(std::string why) {
  error_ = std::move(why);
  entries_.clear();
  return false;
}

bool FlukeCurveFile::ReadCatalog(const ByteSource& file) {
  auto b = file.bytes();
  error_.clear();
  entries_.clear();
  directoryEntries_ = 0;
  if (b.size() < kFileHeader)
    return Fail("the file holds " + std::to_string(b.size()) + " bytes, less than the 44 of its header");
  const std::uint64_t dir = FieldAt<std::uint32_t>(b, 20);
  if (dir == 0) return Fail("the curve directory offset (offset 20) is 0: the file holds no curves");
  if (dir > b.size() || b.size() - dir < 2)
    return Fail("the curve directory at byte " + std::to_string(dir) + " lies past the end of the file (" +
                std::to_string(b.size()) + " bytes)");
  directoryEntries_ = FieldAt<std::uint16_t>(b, dir);
  const std::uint64_t dirEnd = dir + 2 + kEntryBytes * std::uint64_t(directoryEntries_);
  if (dirEnd > b.size())
    return Fail("the curve directory at byte " + std::to_string(dir) + " lists " +
                std::to_string(directoryEntries_) + " curves, which end at byte " + std::to_string(dirEnd) +
                "; the file holds " + std::to_string(b.size()));
  for (std::uint32_t i = 0; i < directoryEntries_; ++i) {
    const std::uint64_t at = dir + 2 + kEntryBytes * i;
    Entry e;
    e.name = NameText(b.data() + at, 12);
    e.number = FieldAt<std::uint16_t>(b, at + 12);
    e.headerOffset = FieldAt<std::uint32_t>(b, at + 14);
    if (ParseCurve(b, e.headerOffset, e)) entries_.push_back(std::move(e));
  }
  if (entries_.empty())
    return Fail("none of the " + std::to_string(directoryEntries_) + " curves of the directory is valid");
  return true;
}

std::string FlukeCurveFile::RowText(const Entry& e) {
  // "%8s": the name right-aligned in eight characters.
  const std::size_t chars = Utf8Length(e.name);
  std::string row(chars < 8 ? 8 - chars : 0, ' ');
  row += e.name;
  return row + FormatText(" %3u %8s %8s", unsigned(e.number), e.date.c_str(), e.time.c_str());
}

CurveNames FlukeCurveFile::NamesOf(const Entry& e, std::size_t valueAxis) const {
  CurveNames n;
  n.name1 = std::string(Utf8Cut(e.name, 8));
  n.name2 = std::to_string(e.number);
  // A curve with a second value axis: its curve would otherwise take the first one's name and be
  // refused by the stack.
  if (valueAxis > 0) n.name2 += "-" + std::to_string(valueAxis + 1);
  n.name3 = e.date;
  n.name4 = e.time;
  n.source = SourceName();
  n.typeLabel = "WAVE";
  return n;
}

LoadDialogModel FlukeCurveFile::BuildLoadDialog() const {
  LoadDialogModel d;
  d.templateId = 162;
  d.title = "Load Fluke Curve Data";
  LoadList l = LoadList::Of(1009, "Curves:");
  l.fixedPitch = true;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    LoadRow r;
    r.text = RowText(entries_[i]);
    r.names = NamesOf(entries_[i], 0);
    r.key = std::uint32_t(i);
    l.rows.push_back(std::move(r));
  }
  d.lists.push_back(std::move(l));
  return d;
}

int FlukeCurveFile::LoadSelection(Workspace& ws, const LoadDialogModel& dialog) {
  std::vector<std::size_t> chosen;
  for (const LoadRow* r : dialog.Chosen())
    if (r->key < entries_.size()) chosen.push_back(r->key);
  if (chosen.empty()) return 0;

  std::unique_ptr<ByteSource> file = CurrentFileProvider().Open(path);
  if (!file) {
    ShowError(ReaderStatusText(kReaderReadError, path));
    return 0;
  }
  if (Changed(*file, true)) {
    ReportChanged(path);
    return 0;
  }
  auto b = file->bytes();
  const std::string source = SourceName();
  int added = 0;
  for (std::size_t index : chosen) {
    const Entry& cat = entries_[index];
    // The curve is read as it is now; a header that no longer agrees with the catalogue means
    // the file was rewritten since it was opened.
    Entry e = cat;
    if (!ParseCurve(b, cat.headerOffset, e) || !SameAxes(e.axes, cat.axes)) {
      ReportChanged(path);
      return added;
    }
    // The time step and the point count come from the blocks without samples; the count is the
    // product of theirs, refused when it cannot be held or the samples run past the end.
    double step = 0.0;
    bool haveStep = false;
    std::uint64_t n = 1;
    bool tooMany = false;
    for (const Axis& a : e.axes) {
      if (a.samples != 0) continue;
      if (!haveStep) {
        step = a.step;
        haveStep = true;
      }
      if (a.points != 0 && n > std::numeric_limits<std::uint64_t>::max() / a.points)
        tooMany = true;
      else
        n *= a.points;
    }
    const std::string what = "The curve " + e.name + " (" + std::to_string(e.number) + ") of " + path;
    if (tooMany || n > b.size() / 2 || n - 1 > std::numeric_limits<std::uint32_t>::max()) {
      ShowError(what + " cannot be read: its time axes give more points than the file can hold.");
      continue;
    }
    if (n < 2) {
      ShowError(what + " cannot be read: its time axes give " + std::to_string(n) +
                " points, fewer than the two a curve needs.");
      continue;
    }
    bool fits = true;
    for (const Axis& a : e.axes)
      if (a.samples != 0) {
        const std::uint64_t end = std::uint64_t(a.samples) + kSkippedBeforeSamples + 2 * n;
        if (end > b.size()) {
          ShowError(what + " cannot be read: its " + std::to_string(n) + " samples at byte " +
                    std::to_string(a.samples) + " end at byte " + std::to_string(end) + "; the file holds " +
                    std::to_string(b.size()) + " bytes.");
          fits = false;
          break;
        }
      }
    if (!fits) continue;

    // The last sample is not used.
    const std::uint32_t points = std::uint32_t(n - 1);
    std::vector<std::unique_ptr<WaveStackObject>> curves;
    std::size_t valueAxis = 0;
    for (const Axis& a : e.axes) {
      if (a.samples == 0) continue;
      auto w = std::make_unique<WaveStackObject>(points, kQtyVoltage);
      const std::uint64_t first = std::uint64_t(a.samples) + kSkippedBeforeSamples;
      for (std::uint32_t k = 0; k < points; ++k) {
        const std::int16_t raw = FieldAt<std::int16_t>(b, first + 2 * std::uint64_t(k));
        w->x->samples[k] = float(double(k) * step);
        w->y->samples[k] = float(a.step * double(raw) + a.offset);
      }
      w->units[0].SetPrefixCode(kPrefixMilli);
      w->units[0].quantityId = kQtyTime;
      w->units[1].SetNoPrefix();
      w->units[1].quantityId = kQtyVoltage;
      for (int k = 0; k < 3; ++k) {
        w->bases[k] = PerUnitBase{};
        w->bases[k].labelId = std::uint16_t(kBaseLabelX + k);
      }
      w->AddComment("Fluke Waveform");
      const CurveNames names = NamesOf(e, valueAxis++);
      w->SetNames(path, source, names.name1, names.name2, names.name3, names.name4, names.typeLabel);
      curves.push_back(std::move(w));
    }
    // Bytes past a shrunken end read as zeros: nothing of such a read is used.
    if (Changed(*file, true)) {
      ReportChanged(path);
      return added;
    }
    for (auto& w : curves) {
      w->RecomputeMinMax();
      w->ApplyUnitScales();
      // A name already on the stack is refused; after the first refusal was told, quietly.
      if (ws.stack().WarnedDuplicate() && ws.stack().FindByFullName(w->fullName.str())) continue;
      if (ws.stack().AddCurve(std::move(w), true)) ++added;
    }
  }
  return added;
}

std::vector<std::pair<std::string, std::string>> FlukeCurveFile::Facts() const {
  return {{"directory entries", std::to_string(directoryEntries_)},
          {"curves", std::to_string(entries_.size())}};
}

}  // namespace vesk
