/*
 * Reads Ztone harmonic output files in two passes over the same bytes. ReadCatalog checks the
 * 84-byte header and the sizes it declares, then fills the title, the frequencies and the voltage,
 * current and source names. BuildLoadDialog turns those names into three lists. LoadSelection
 * reopens the file, rejects it if it no longer matches the catalogue, reads the complex values at
 * ValueOffset, combines them per source mode and adds named curves to the workspace stack.
 * ReadCatalog must run first, because every later call indexes its vectors and data_, and the sum
 * and RSS counters are shared by every reader for the life of the program.
 */
#include "vesk32/readers/ZtoneDataFile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <tuple>

#include "base/Messenger.h"
#include "base/Numbers.h"
#include "base/Utf8Text.h"
#include "vesk32/readers/BinaryFields.h"
#include "vesk32/readers/HarmonicCurves.h"
#include "vesk32/readers/ReaderFactory.h"
#include "vesk32/readers/ReaderText.h"
#include "vesk32/readers/TextEncoding.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/CurveStack.h"
#include "vesk32/stack/ScanStackObject.h"
#include "vesk32/stack/SpectrumStackObject.h"

namespace vesk {
namespace {

// The header's 16-bit fields sit at offsets 74 (data offset), 76 (NG), 78 (NF), 80 (NV) and 82
// (NI). The title length byte is at 13 and the title text starts at 14. Each name field is one
// length byte followed by the text, so a 10-byte voltage field holds at most 9 bytes of name.
constexpr std::size_t kHeaderBytes = 84;
constexpr std::size_t kTitleMax = 60;
constexpr std::size_t kVoltageField = 10, kCurrentField = 12, kSourceField = 10;

// The node names of a current ("BUS1.BUS2"): the parts before and after the first '.'.
std::pair<std::string, std::string> SplitCurrent(const std::string& name) {
  // "A.B.C" splits into "A" and "B.C"; a name with no dot gives the whole name and an empty second
  // node.
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return {name, std::string()};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

void ShowError(const std::string& text) {
  CurrentMessenger().Message(TextOf(kIdsTitle, "VESK"), text, MessageIcon::Exclamation);
}

}  // namespace

// A function-local static, built on first use and never reset, so numbering continues across files
// and loads.
ZtoneCombinedCounters& ZtoneCounters() {
  static ZtoneCombinedCounters counters;
  return counters;
}

std::string ZtoneText(const std::uint8_t* p, std::size_t length, std::size_t maxBytes) {
  // The field's declared length is capped at maxBytes, then the first NUL shortens it further; the
  // loop bound reads n, so it stops at that NUL.
  std::size_t n = std::min(length, maxBytes);
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] == 0) n = i;
  std::string_view raw(reinterpret_cast<const char*>(p), n);
  if (IsValidUtf8(raw)) return std::string(raw);
  // A UTF-8 name cut by the end of its field: drop the incomplete last character. (Shorter
  // names end where their writer ended them: a high byte there is Latin-1.)
  for (std::size_t back = 1; n == maxBytes && back <= 3 && back <= raw.size(); ++back) {
    const auto lead = static_cast<unsigned char>(raw[raw.size() - back]);
    if ((lead & 0xC0) == 0x80) continue;    // a continuation byte: look further back
    if (lead < 0xC2 || lead > 0xF4) break;  // no lead byte of UTF-8
    // need <= back means the last character is complete, so the invalid bytes lie elsewhere and
    // the whole field falls through to Latin-1.
    const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (need > back && IsValidUtf8(raw.substr(0, raw.size() - back)))
      return std::string(raw.substr(0, raw.size() - back));
    break;
  }
  return ToUtf8(raw, TextEncoding::Latin1);
}

bool ZtoneDataFile::Fail(std::string why) {
  error_ = std::move(why);
  return false;
}

// Values run source by source, then quantity by quantity within a source, with one 8-byte pair per
// frequency. Example with nv=2, ni=1, nf=3: g=1, q=2 starts 8*((3*1+2)*3) = 120 bytes past data_.
std::uint64_t ZtoneDataFile::ValueOffset(std::size_t g, std::size_t q) const {
  const std::uint64_t nq = voltages_.size() + currents_.size();
  return data_ + 8 * ((nq * g + q) * freqs_.size());
}

// This is the offset one past the last source. With NG 0, sources_ holds only "Default", so the
// count of 1 matches the max(NG,1) that ReadCatalog checked.
std::uint64_t ZtoneDataFile::NeededBytes() const {
  return ValueOffset(sources_.size(), 0);
}

bool ZtoneDataFile::ReadCatalog(const ByteSource& file) {
  auto b = file.bytes();
  // Clearing first means a failed read leaves an empty catalogue, not the previous file's.
  error_.clear();
  title_.clear();
  freqs_.clear();
  voltages_.clear();
  currents_.clear();
  sources_.clear();
  if (b.size() < kHeaderBytes)
    return Fail("the file holds " + std::to_string(b.size()) + " bytes, less than the 84 of its header");
  const std::size_t titleLength = b[13];
  if (titleLength > kTitleMax)
    return Fail("title length " + std::to_string(titleLength) + " at offset 13 is more than 60");
  data_ = FieldAt<std::uint16_t>(b, 74);
  ngHeader_ = FieldAt<std::uint16_t>(b, 76);
  const std::uint64_t nf = FieldAt<std::uint16_t>(b, 78), nv = FieldAt<std::uint16_t>(b, 80),
                      ni = FieldAt<std::uint16_t>(b, 82);
  if (nf == 0) return Fail("NF (offset 78) is 0: the file holds no frequencies");
  // Every table must fit before the data, and the data into the file, before anything is read.
  const std::uint64_t tables =
      kHeaderBytes + 4 * nf + kVoltageField * nv + kCurrentField * ni + kSourceField * ngHeader_;
  if (tables > data_)
    return Fail("the name tables end at byte " + std::to_string(tables) + ", after the data offset " +
                std::to_string(data_) + " (offset 74)");
  // The counts are 16-bit, so this 64-bit product cannot wrap. NG 0 is sized as one source, to
  // match the "Default" source added below.
  const std::uint64_t values = 8 * (nv + ni) * std::max<std::uint64_t>(ngHeader_, 1) * nf;
  if (data_ + values > b.size())
    return Fail("the values of NG " + std::to_string(ngHeader_) + ", NF " + std::to_string(nf) + ", NV " +
                std::to_string(nv) + ", NI " + std::to_string(ni) + " need " +
                std::to_string(data_ + values) + " bytes; the file holds " + std::to_string(b.size()));

  title_ = ZtoneText(b.data() + 14, titleLength, kTitleMax);
  std::size_t pos = kHeaderBytes;
  freqs_.reserve(nf);
  // Frequencies are stored as f32 and widened to double.
  for (std::uint64_t f = 0; f < nf; ++f, pos += 4) freqs_.push_back(double(FieldAt<float>(b, pos)));
  // Every call advances the shared pos, so the calls must stay in file order: voltages, then
  // currents, then sources.
  auto names = [&](std::uint64_t count, std::size_t field, std::vector<std::string>& out) {
    out.reserve(count);
    for (std::uint64_t k = 0; k < count; ++k, pos += field)
      out.push_back(ZtoneText(b.data() + pos + 1, b[pos], field - 1));
  };
  names(nv, kVoltageField, voltages_);
  names(ni, kCurrentField, currents_);
  names(ngHeader_, kSourceField, sources_);
  if (ngHeader_ == 0) sources_.push_back("Default");
  return true;
}

LoadDialogModel ZtoneDataFile::BuildLoadDialog() const {
  LoadDialogModel d;
  d.templateId = 167;
  d.title = "Load Ztone Data";
  d.greyConflicts = false;
  const std::string source = SourceName();
  const std::string firstSource = sources_.empty() ? std::string() : sources_[0];

  // Quantity keys are voltages 0..nv-1 and currents nv+k, which is the q that ValueOffset expects.
  // Source rows are keyed by source index.
  auto row = [](std::string text, CurveNames names, std::size_t key) {
    LoadRow r;
    r.text = std::move(text);
    r.names = std::move(names);
    r.key = std::uint32_t(key);
    return r;
  };
  auto curveNames = [&](std::string name1, std::string name2) {
    CurveNames n;
    n.name1 = std::move(name1);
    n.name2 = std::move(name2);
    n.name4 = firstSource;
    n.source = source;
    n.typeLabel = "SCAN";
    return n;
  };
  LoadList v = LoadList::Of(1010, "Node Voltages:", 1000, 1001);
  for (std::size_t k = 0; k < voltages_.size(); ++k)
    v.rows.push_back(row(voltages_[k], curveNames(voltages_[k], ""), k));
  LoadList c = LoadList::Of(1011, "Device Currents:", 1003, 1002);
  for (std::size_t k = 0; k < currents_.size(); ++k) {
    auto [a, z] = SplitCurrent(currents_[k]);
    c.rows.push_back(row(currents_[k], curveNames(a, z), voltages_.size() + k));
  }
  LoadList g = LoadList::Of(1012, "Sources:", 1005, 1004);
  g.quantities = false;
  for (std::size_t k = 0; k < sources_.size(); ++k) {
    CurveNames n;
    n.name1 = sources_[k];
    g.rows.push_back(row(sources_[k], n, k));
    // Only the first source starts selected.
    g.rows.back().selected = k == 0;
  }
  d.lists = {std::move(v), std::move(c), std::move(g)};
  HarmonicOptions h;
  // The index of the sources list in d.lists, which LoadSelection reads back through
  // options.groupList.
  h.groupList = 2;
  h.hasSolutionBox = true;
  h.modeTexts = {"Load &Individual", "Load &SUM", "Load &RSS"};
  h.specifyLabel = "Specify Values:";
  h.frequencyLabel = "Freq:";
  d.harmonic = h;
  return d;
}

int ZtoneDataFile::LoadSelection(Workspace& ws, const LoadDialogModel& dialog) {
  const HarmonicOptions options = dialog.harmonic.value_or(HarmonicOptions{});
  std::vector<std::size_t> quantities;
  for (const LoadRow* r : dialog.Chosen())
    if (r->key < voltages_.size() + currents_.size()) quantities.push_back(r->key);
  std::vector<std::size_t> groups;
  if (options.groupList < dialog.lists.size()) {
    const LoadList& list = dialog.lists[options.groupList];
    for (std::size_t row : dialog.ChosenGroups())
      if (row < list.rows.size() && list.rows[row].key < sources_.size())
        groups.push_back(list.rows[row].key);
  }
  // If no source was chosen, the first source is used.
  if (groups.empty() && !sources_.empty()) groups.push_back(0);
  if (quantities.empty() || groups.empty()) return 0;

  std::unique_ptr<ByteSource> file = CurrentFileProvider().Open(path);
  if (!file) {
    ShowError(ReaderStatusText(kReaderReadError, path));
    return 0;
  }
  // The file is read as catalogued: one that no longer holds every value is not read at all.
  if (Changed(*file, true) || file->size() < NeededBytes()) {
    ReportChanged(path);
    return 0;
  }
  auto b = file->bytes();
  const std::size_t nf = freqs_.size();
  std::optional<std::size_t> f1;
  // f1 is set only when the dialog asks to replace the fundamental; otherwise the values are used
  // as read.
  if (options.fundamental.replace) f1 = FundamentalIndex(freqs_, options.fundamental.frequency);

  // At each frequency the real part comes first and the imaginary part is 4 bytes after it.
  auto valuesOf = [&](std::size_t g, std::size_t q) {
    ComplexValues z(nf);
    const std::uint64_t at = ValueOffset(g, q);
    for (std::size_t f = 0; f < nf; ++f)
      z[f] = {double(FieldAt<float>(b, at + 8 * f)), double(FieldAt<float>(b, at + 8 * f + 4))};
    return z;
  };
  struct Pending {
    std::unique_ptr<PlotableStackObject> curve;
    std::size_t quantity;
    std::size_t group;  // Individual only
  };
  std::vector<Pending> pending;
  // In Individual mode `from` holds one source; in the other modes it holds every chosen source,
  // which CombineGroups merges into y (magnitude) and z (angle) samples.
  auto make = [&](std::size_t q, std::span<const std::size_t> from, std::size_t group) {
    std::vector<ComplexValues> values;
    for (std::size_t g : from) values.push_back(valuesOf(g, q));
    if (f1) ReplaceFundamental(values, *f1, options.fundamental);
    const std::uint16_t quantity = q < voltages_.size() ? kQtyVoltage : kQtyCurrent;
    std::unique_ptr<PlotableStackObject> c;
    if (options.harmonicSolution)
      c = std::make_unique<SpectrumStackObject>(std::uint32_t(nf), quantity);
    else
      c = std::make_unique<ScanStackObject>(std::uint32_t(nf), quantity);
    for (std::size_t f = 0; f < nf; ++f) c->x->samples[f] = float(freqs_[f]);
    // Root-sum-squares are of the magnitudes at every frequency, the fundamental included.
    CombineGroups(values, options.mode, std::nullopt, c->y->samples, c->z->samples);
    pending.push_back({std::move(c), q, group});
  };
  // Example: 2 sources and 3 quantities make 6 curves ordered by source in Individual mode, and 3
  // curves in Sum or Rss mode.
  if (options.mode == SourceMode::Individual) {
    for (std::size_t g : groups)
      for (std::size_t q : quantities) make(q, std::span<const std::size_t>(&g, 1), g);
  } else {
    for (std::size_t q : quantities) make(q, groups, 0);
  }
  // A change detected during the read discards every pending curve before any reaches the stack.
  if (Changed(*file, true)) {
    ReportChanged(path);
    return 0;
  }

  const std::string source = SourceName();
  int added = 0;
  for (Pending& p : pending) {
    PlotableStackObject& c = *p.curve;
    c.units[0] = AxisUnit::Make(kPrefixNone, kQtyFrequency);
    c.units[1] = AxisUnit::Make(kPrefixNone, p.quantity < voltages_.size() ? kQtyVoltage : kQtyCurrent);
    const std::uint16_t labels[3] = {kBaseLabelX, kBaseLabelYMag, kBaseLabelYAng};
    for (int k = 0; k < 3; ++k) {
      c.bases[k] = PerUnitBase{};
      c.bases[k].labelId = labels[k];
    }
    c.RecomputeMinMax();
    c.ApplyUnitScales();
    c.AddComment(title_);
    std::string name1, name2;
    if (p.quantity < voltages_.size())
      name1 = voltages_[p.quantity];
    else
      std::tie(name1, name2) = SplitCurrent(currents_[p.quantity - voltages_.size()]);
    std::string name3, name4;
    // The counters advance for each curve named here, including curves then refused as duplicates.
    switch (options.mode) {
      case SourceMode::Individual:
        name4 = sources_[p.group];
        break;
      case SourceMode::Sum:
        name3 = "SUM";
        name4 = std::to_string(ZtoneCounters().sum++);
        break;
      case SourceMode::Rss:
        name3 = "RSS";
        name4 = std::to_string(ZtoneCounters().rss++);
        break;
    }
    c.SetNames(path, source, name1, name2, name3, name4, options.harmonicSolution ? "SPEC" : "SCAN");
    // A name already on the stack is refused; after the first refusal was told, quietly.
    if (ws.stack().WarnedDuplicate() && ws.stack().FindByFullName(c.fullName.str())) continue;
    // Only curves the stack accepts are counted in the result.
    if (ws.stack().AddCurve(std::move(p.curve), true)) ++added;
  }
  return added;
}

std::vector<std::pair<std::string, std::string>> ZtoneDataFile::Facts() const {
  auto hz = [](double f) { return FormatGeneral(f, 9); };
  // "(Default)" marks a file whose header counts no sources.
  return {{"title", title_},
          {"sources", std::to_string(sources_.size()) + (ngHeader_ == 0 ? " (Default)" : "")},
          {"frequencies", std::to_string(freqs_.size())},
          {"first frequency", freqs_.empty() ? std::string() : hz(freqs_.front())},
          {"last frequency", freqs_.empty() ? std::string() : hz(freqs_.back())},
          {"node voltages", std::to_string(voltages_.size())},
          {"device currents", std::to_string(currents_.size())},
          {"data offset", std::to_string(data_)}};
}

}  // namespace vesk
