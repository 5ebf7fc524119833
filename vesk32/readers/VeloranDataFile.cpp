/*
 * Reads a Veloran result file. ReadCatalog checks the header's counts and widths against the file
 * size, then keeps the frequencies, names, titles and data offsets. Each later load or refresh
 * reopens the file and reads values at those offsets. The dialog, a named load and Refresh each
 * reduce to picks (kind and quantity index) plus group indices. MakeCurves computes every curve's
 * magnitude and angle in parallel, adds the curves to the stack in order, and removes them again
 * if the file shrank in the meantime.
 */
#include "vesk32/readers/VeloranDataFile.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>

#include "base/Messenger.h"
#include "base/Numbers.h"
#include "base/ParallelFor.h"
#include "base/Utf8Text.h"
#include "vesk32/readers/BinaryFields.h"
#include "vesk32/readers/ReaderText.h"
#include "vesk32/readers/TextEncoding.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/AxisUnit.h"
#include "vesk32/stack/ScanStackObject.h"
#include "vesk32/stack/SpectrumStackObject.h"

namespace vesk {
namespace {

// The header size is checked in ReadCatalog before any field is read; the other two are the limits
// handed to Utf8Cut for names and for titles.
constexpr std::size_t kHeaderBytes = 328;
constexpr std::size_t kNameChars = 63;
constexpr std::size_t kTitleChars = 80;

// One process-wide counter for sum and root-sum-square curves; fetch_add gives concurrent callers
// distinct numbers.
std::atomic<std::uint32_t> combinedCounter{0};

// The text of a name field up to its first zero byte, as UTF-8 (bytes that are not UTF-8 read as
// Latin-1), cut on a character boundary.
std::string FieldText(const std::uint8_t* p, std::size_t width, std::size_t maxChars) {
  // The scan is bounded by the field width, so a field with no zero byte takes its whole width.
  std::size_t len = 0;
  while (len < width && p[len] != 0) ++len;
  std::string_view raw(reinterpret_cast<const char*>(p), len);
  // Bytes that are not valid UTF-8 are converted as Latin-1, so the result is always UTF-8 before
  // it is cut.
  const std::string text = IsValidUtf8(raw) ? std::string(raw) : ToUtf8(raw, TextEncoding::Latin1);
  return std::string(Utf8Cut(text, maxChars));
}

// a x b x ... within `limit`, without overflowing on the way.
bool ProductFits(std::initializer_list<std::uint64_t> factors, std::uint64_t limit, std::uint64_t& product) {
  // A zero factor makes the product 0, which fits any limit, so the remaining factors are not
  // looked at.
  product = 1;
  for (std::uint64_t f : factors) {
    if (f == 0) {
      product = 0;
      return true;
    }
    // Comparing with limit / f avoids the overflow of product * f. Example: {16, 2, 1, 3, 100}
    // with limit 9000 reaches 96, and 96 > 9000 / 100 = 90 fails before 9600 is formed.
    if (product > limit / f) return false;
    product *= f;
  }
  return product <= limit;
}

}  // namespace

// Returns the value before the increment, so the first combined curve is numbered 0.
std::uint32_t NextCombinedCurveNumber() {
  return combinedCounter.fetch_add(1);
}
// Reads the next number without using it up.
std::uint32_t PeekCombinedCurveNumber() {
  return combinedCounter.load();
}

// Every list is cleared first so that a re-read does not append to an earlier catalogue; a false
// return leaves its reason in error_.
bool VeloranDataFile::ReadCatalog(const ByteSource& file) {
  auto b = file.bytes();
  const std::uint64_t size = b.size();
  freqs_.clear();
  names_[0].clear();
  names_[1].clear();
  cases_.clear();
  groups_.clear();
  titles_.clear();
  error_.clear();
  auto fail = [&](std::string why) {
    error_ = std::move(why);
    return false;
  };
  if (size < kHeaderBytes)
    return fail("header: the file has " + std::to_string(size) + " bytes, fewer than the 328 of its header");
  // A nonzero flag makes every curve a scan; zero makes them spectra.
  scan_ = FieldAt<std::uint16_t>(b, 30) != 0;
  // Byte widths of the name fields. ws is the width of each source entry inside a group, which is
  // skipped rather than read.
  const std::uint64_t wv = FieldAt<std::uint16_t>(b, 40), wi = FieldAt<std::uint16_t>(b, 42),
                      wc = FieldAt<std::uint16_t>(b, 44), wg = FieldAt<std::uint16_t>(b, 46),
                      ws = FieldAt<std::uint16_t>(b, 48);
  // Byte offsets where the voltage and current value blocks begin.
  offset_[kVoltage] = FieldAt<std::uint32_t>(b, 70);
  offset_[kCurrent] = FieldAt<std::uint32_t>(b, 74);
  const std::uint64_t nf = FieldAt<std::uint16_t>(b, 318), nv = FieldAt<std::uint16_t>(b, 320),
                      ni = FieldAt<std::uint16_t>(b, 322), nc = FieldAt<std::uint16_t>(b, 324),
                      ng = FieldAt<std::uint16_t>(b, 326);
  // Counts without room for their names would let a few bytes claim any number of entries.
  struct Width {
    const char* what;
    std::uint64_t count, width;
  } widths[] = {{"voltage", nv, wv}, {"current", ni, wi}, {"case", nc, wc}, {"source group", ng, wg}};
  for (const Width& w : widths)
    if (w.count > 0 && w.width == 0)
      return fail("header: " + std::to_string(w.count) + " " + w.what + " names of width 0");
  if (nf == 0) return fail("header: no frequencies");
  if (nc == 0) return fail("header: no cases (the values are those of the first case)");
  if (ng == 0) return fail("header: no source groups");

  std::uint64_t pos = kHeaderBytes;
  // The counts and widths are 16-bit, so these sums cannot overflow. Example: nf 50, nv 3 of width
  // 8, ni 2 of width 12, nc 1 of width 4 gives 328 + 400 + 24 + 24 + 4 = 780.
  const std::uint64_t tablesEnd = pos + 8 * nf + wv * nv + wi * ni + wc * nc;
  if (tablesEnd > size)
    return fail("header: the frequencies and names need " + std::to_string(tablesEnd) +
                " bytes, the file has " + std::to_string(size));
  // Each group takes at least its count and name: check them all before keeping any.
  if (ng * (2 + wg) > size - tablesEnd)
    return fail("header: " + std::to_string(ng) + " source groups do not fit in the file");
  // Three 80-byte titles from byte 78; they end at byte 318, where the counts begin.
  for (int k = 0; k < 3; ++k)
    titles_.push_back(FieldText(b.data() + 78 + 80 * std::size_t(k), 80, kTitleChars));

  freqs_.resize(nf);
  for (std::uint64_t f = 0; f < nf; ++f, pos += 8) freqs_[f] = FieldAt<double>(b, pos);
  // Each call advances the shared pos past its n fields, so the calls must run in file order:
  // voltages, currents, cases.
  auto names = [&](std::vector<std::string>& out, std::uint64_t n, std::uint64_t w) {
    out.reserve(n);
    for (std::uint64_t k = 0; k < n; ++k, pos += w) out.push_back(FieldText(b.data() + pos, w, kNameChars));
  };
  names(names_[kVoltage], nv, wv);
  names(names_[kCurrent], ni, wi);
  names(cases_, nc, wc);
  groups_.reserve(ng);
  // A group entry is a 2-byte source count k, a name of wg bytes, then k source entries of ws
  // bytes each.
  for (std::uint64_t g = 0; g < ng; ++g) {
    // Checked one group at a time because k is only known once that group's count has been read.
    if (pos + 2 + wg > size)
      return fail("source group " + std::to_string(g + 1) + ": past the end of the file");
    const std::uint64_t k = FieldAt<std::uint16_t>(b, pos);
    groups_.push_back(FieldText(b.data() + pos + 2, wg, kNameChars));
    pos += 2 + wg + k * ws;
    if (pos > size)
      return fail("source group " + std::to_string(g + 1) + ": its " + std::to_string(k) +
                  " sources go past the end of the file");
  }

  const char* what[2] = {"voltage", "current"};
  const std::uint64_t counts[2] = {nv, ni};
  // Each kind needs 16 bytes (one complex value) per group, case, quantity and frequency from its
  // offset; a kind with no names needs no data.
  for (int k = 0; k < 2; ++k) {
    if (counts[k] == 0) continue;
    std::uint64_t bytes = 0;
    // offset_ > size is tested first so that size - offset_ cannot wrap.
    if (offset_[k] > size || !ProductFits({16, ng, nc, counts[k], nf}, size - offset_[k], bytes))
      return fail(std::string("header: the ") + what[k] + " data at offset " + std::to_string(offset_[k]) +
                  " does not fit in the file of " + std::to_string(size) + " bytes");
  }
  return true;
}

// The end of the further value block. After a successful catalogue it is the product already
// checked, so it cannot overflow. OpenData and Refresh compare it with the file size to detect
// shrinking.
std::uint64_t VeloranDataFile::DataEnd() const {
  std::uint64_t end = 0;
  for (int k = 0; k < 2; ++k)
    if (!names_[k].empty())
      end =
          std::max(end, offset_[k] + 16 * groups_.size() * cases_.size() * names_[k].size() * freqs_.size());
  return end;
}

CurveNames VeloranDataFile::NamesOf(Kind kind, std::size_t q, const std::string& name3) const {
  CurveNames n;
  const std::string& full = names_[kind][q];
  if (kind == kVoltage) {
    n.name1 = full;
  } else {
    // A current splits at its first dot: "LINE.A" gives name1 "LINE" and name2 "A". Without a dot,
    // substr(0, npos) keeps the whole name.
    const std::size_t dot = full.find('.');
    n.name1 = full.substr(0, dot);
    if (dot != std::string::npos) n.name2 = full.substr(dot + 1);
  }
  n.name3 = name3;
  n.source = SourceName();
  n.typeLabel = scan_ ? "SCAN" : "SPEC";
  return n;
}

// Three lists (voltages, currents, source groups). The quantity rows are named with the first
// group, only group 0 starts selected, and each key is the index into its catalogue list.
LoadDialogModel VeloranDataFile::BuildLoadDialog() const {
  LoadDialogModel d;
  d.templateId = 130;
  d.title = "Load Veloran Data";
  d.greyConflicts = false;
  const std::string firstGroup = groups_.empty() ? std::string() : groups_[0];
  struct ListSpec {
    int id;
    const char* title;
    int all, none;
  } specs[3] = {
      {1010, "Voltages:", 1000, 1001}, {1011, "Currents:", 1003, 1002}, {1012, "Source Groups:", 1005, 1004}};
  for (int k = 0; k < 3; ++k) {
    LoadList l;
    l.controlId = specs[k].id;
    l.title = specs[k].title;
    l.allButtonId = specs[k].all;
    l.noneButtonId = specs[k].none;
    if (k < 2) {
      for (std::size_t q = 0; q < names_[k].size(); ++q) {
        LoadRow r;
        r.text = names_[k][q];
        r.names = NamesOf(Kind(k), q, firstGroup);
        r.key = std::uint32_t(q);
        l.rows.push_back(std::move(r));
      }
    } else {
      l.quantities = false;
      l.noneButtonText = "Base";
      for (std::size_t g = 0; g < groups_.size(); ++g) {
        LoadRow r;
        r.text = groups_[g];
        r.names.name1 = groups_[g];
        r.key = std::uint32_t(g);
        r.selected = g == 0;
        l.rows.push_back(std::move(r));
      }
    }
    d.lists.push_back(std::move(l));
  }
  d.harmonic = HarmonicOptions{};
  d.harmonic->groupList = 2;
  return d;
}

int VeloranDataFile::LoadSelection(Workspace& ws, const LoadDialogModel& dialog) {
  // The keys are checked against the current catalogue, so rows that no longer match a name are
  // dropped.
  if (dialog.lists.size() < 2) return 0;
  std::vector<Pick> picks;
  for (int k = 0; k < 2; ++k)
    for (std::size_t row : dialog.lists[k].SelectedRows()) {
      const std::uint32_t q = dialog.lists[k].rows[row].key;
      if (q < names_[k].size()) picks.push_back({Kind(k), q});
    }
  std::vector<std::size_t> chosen;
  for (std::size_t row : dialog.ChosenGroups())
    if (const auto& rows = dialog.lists[dialog.harmonic->groupList].rows; rows[row].key < groups_.size())
      chosen.push_back(rows[row].key);
  // With no group chosen, group 0 is used.
  if (chosen.empty() && !groups_.empty()) chosen.push_back(0);
  // Without harmonic options, the curves are individual and the fundamental is left as calculated.
  const SourceMode mode = dialog.harmonic ? dialog.harmonic->mode : SourceMode::Individual;
  const FundamentalChoice fundamental = dialog.harmonic ? dialog.harmonic->fundamental : FundamentalChoice{};
  return MakeCurves(ws, picks, chosen, mode, fundamental);
}

// Takes at most three tokens split on spaces, commas, tabs and line breaks. "0 BUS1 GROUP2" gives
// list 0, name BUS1, group GROUP2.
int VeloranDataFile::LoadNamed(Workspace& ws, std::string_view names) {
  std::vector<std::string_view> tokens;
  std::size_t pos = 0;
  while (tokens.size() < 3) {
    const std::size_t start = names.find_first_not_of(" ,\t\r\n", pos);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(names.find_first_of(" ,\t\r\n", start), names.size());
    tokens.push_back(names.substr(start, end - start));
    pos = end;
  }
  if (tokens.size() < 2) return 0;
  int list = -1;
  auto [ptr, ec] = std::from_chars(tokens[0].data(), tokens[0].data() + tokens[0].size(), list);
  // The first token must parse completely as 0 or 1; anything else loads nothing.
  if (ec != std::errc() || ptr != tokens[0].data() + tokens[0].size() || (list != 0 && list != 1)) return 0;
  const auto& quantities = names_[list];
  auto q = std::find(quantities.begin(), quantities.end(), tokens[1]);
  if (q == quantities.end()) return 0;
  std::size_t group = 0;
  // A group name that matches no group leaves group 0.
  if (tokens.size() > 2) {
    auto g = std::find(groups_.begin(), groups_.end(), tokens[2]);
    if (g != groups_.end()) group = std::size_t(g - groups_.begin());
  }
  if (groups_.empty()) return 0;
  return MakeCurves(ws, {{Kind(list), std::size_t(q - quantities.begin())}}, {group}, SourceMode::Individual,
                    FundamentalChoice{});
}

bool VeloranDataFile::ReadValues(std::span<const std::uint8_t> data, Kind kind, std::size_t q, std::size_t g,
                                 ComplexValues& out) const {
  const std::span<const std::uint8_t> bytes = ValueBytes(data, kind, q, g);
  // Fewer than 16 bytes per frequency means the block lies past the data.
  if (bytes.size() != 16 * freqs_.size()) return false;
  out.resize(freqs_.size());
  // The file's values are little-endian f64 pairs, laid out as std::complex<double> is.
  std::memcpy(out.data(), bytes.data(), bytes.size());
  return true;
}

std::unique_ptr<ByteSource> VeloranDataFile::OpenData() const {
  // A file that cannot be opened gets a message box; one shorter than DataEnd is reported as
  // changed. Both return null.
  std::unique_ptr<ByteSource> src = CurrentFileProvider().Open(path);
  if (!src) {
    CurrentMessenger().Message(TextOf(kIdsTitle, "VESK"),
                               FormatText(TextOf(2016, "Error reading file %s.").c_str(), path.c_str()),
                               MessageIcon::Exclamation);
    return nullptr;
  }
  if (src->size() < DataEnd()) {
    ReportChanged(path);
    return nullptr;
  }
  return src;
}

CurveArray VeloranDataFile::FrequencyArray() const {
  std::vector<float> xs(freqs_.size());
  // The frequencies are narrowed from double to float for the x array.
  for (std::size_t f = 0; f < freqs_.size(); ++f) xs[f] = float(freqs_[f]);
  return CurveArray(std::move(xs));
}

VeloranDataFile::CurveValues VeloranDataFile::Combined(std::span<const ComplexValues> values, SourceMode mode,
                                                       std::optional<std::size_t> fundamental) const {
  CurveValues v;
  v.mag.resize(freqs_.size());
  v.angle.resize(freqs_.size());
  // The fundamental index reaches CombineGroups only for root-sum-square.
  CombineGroups(values, mode, mode == SourceMode::Rss ? fundamental : std::nullopt, v.mag, v.angle);
  MinMaxOf(v.mag, v.magMin, v.magMax);
  MinMaxOf(v.angle, v.angleMin, v.angleMax);
  return v;
}

VeloranDataFile::CurveValues VeloranDataFile::Individual(std::span<const std::uint8_t> pairs) const {
  CurveValues v;
  v.mag.resize(freqs_.size());
  v.angle.resize(freqs_.size());
  // The raw pairs are converted straight to polar form, without building complex values first.
  PolarOfPairs(pairs, v.mag, v.angle);
  MinMaxOf(v.mag, v.magMin, v.magMax);
  MinMaxOf(v.angle, v.angleMin, v.angleMax);
  return v;
}

void VeloranDataFile::SetArrays(PlotableStackObject& c, const CurveArray& xs, CurveValues values) const {
  // pointCount is the frequency count; the precise x values are cleared because the x array takes
  // their place.
  c.pointCount = std::uint32_t(freqs_.size());
  c.xPrecise.clear();
  // Every curve of the file has the same frequencies: the curves share one array of them.
  c.x = std::make_unique<CurveArray>(xs);
  auto y = std::make_unique<CurveArray>();
  y->min = values.magMin;
  y->max = values.magMax;
  y->samples = std::move(values.mag);
  c.y = std::move(y);
  auto z = std::make_unique<CurveArray>();
  z->min = values.angleMin;
  z->max = values.angleMax;
  z->samples = std::move(values.angle);
  c.z = std::move(z);
}

// The layout runs group, then case, then quantity, then frequency; case is always 0. Example:
// offset 1000, g 1, 2 cases, 3 quantities, q 2, nf 10 gives (1*2*3 + 2) * 10 * 16 = 1280, so 160
// bytes at byte 2280.
std::span<const std::uint8_t> VeloranDataFile::ValueBytes(std::span<const std::uint8_t> data, Kind kind,
                                                          std::size_t q, std::size_t g) const {
  const std::uint64_t nf = freqs_.size();
  const std::uint64_t at =
      offset_[kind] + 16 * ((std::uint64_t(g) * cases_.size() * names_[kind].size() + q) * nf);
  // Written as a subtraction so that at + 16 * nf cannot overflow; a block past the end gives an
  // empty span.
  if (at > data.size() || 16 * nf > data.size() - at) return {};
  return data.subspan(at, 16 * nf);
}

int VeloranDataFile::MakeCurves(Workspace& ws, const std::vector<Pick>& picks,
                                const std::vector<std::size_t>& groups, SourceMode mode,
                                const FundamentalChoice& fundamental) {
  if (picks.empty() || groups.empty()) return 0;
  std::unique_ptr<ByteSource> src = OpenData();
  if (!src) return 0;
  const auto data = src->bytes();
  // FundamentalIndex looks f0 up in the frequencies and may find none, in which case no
  // replacement happens.
  const double f0 = fundamental.replace ? fundamental.frequency : ws.baseFrequency;
  const std::optional<std::size_t> f1 = FundamentalIndex(freqs_, f0);

  // One curve per group and pick, or one per pick over all groups.
  struct Job {
    Pick pick;
    std::vector<std::size_t> groups;
  };
  std::vector<Job> jobs;
  // Individual mode makes jobs group by group, so 2 picks over 3 groups give 6 curves ordered by
  // group. The other modes give 2 curves, each over all 3 groups.
  if (mode == SourceMode::Individual) {
    for (std::size_t g : groups)
      for (const Pick& p : picks) jobs.push_back({p, {g}});
  } else {
    for (const Pick& p : picks) jobs.push_back({p, groups});
  }

  // The values of every curve first, on all processors: each job only reads the file and
  // writes its own result. The curves then go to the stack in order.
  std::vector<CurveValues> results(jobs.size());
  std::atomic<bool> pastEnd{false};
  // Each job writes only results[j]; pastEnd is atomic because any job may set it.
  ParallelFor(jobs.size(), [&](std::size_t j) {
    const Job& job = jobs[j];
    // With no fundamental to replace, the file's bytes are converted directly.
    if (mode == SourceMode::Individual && !(fundamental.replace && f1)) {
      // The values as they are in the file: no copy of them first.
      const auto bytes = ValueBytes(data, job.pick.kind, job.pick.q, job.groups[0]);
      if (bytes.size() != 16 * freqs_.size())
        pastEnd = true;  // cannot happen after OpenData's size check
      else
        results[j] = Individual(bytes);
      return;
    }
    std::vector<ComplexValues> values(job.groups.size());
    for (std::size_t k = 0; k < job.groups.size(); ++k)
      if (!ReadValues(data, job.pick.kind, job.pick.q, job.groups[k], values[k])) {
        pastEnd = true;  // cannot happen after OpenData's size check
        return;
      }
    if (fundamental.replace && f1) ReplaceFundamental(values, *f1, fundamental);
    results[j] = Combined(values, mode, f1);
  });

  std::vector<PlotableStackObject*> added;
  const CurveArray xs = FrequencyArray();
  // Once a job has set pastEnd, no curve is added.
  for (std::size_t j = 0; j < jobs.size() && !pastEnd; ++j) {
    const Job& job = jobs[j];
    std::string name3;
    // An individual curve is named after its group. Any other mode uses SUM or RSS plus the
    // counter, which is taken even when the curve is then skipped as a duplicate.
    if (mode == SourceMode::Individual)
      name3 = groups_[job.groups[0]];
    else
      name3 = (mode == SourceMode::Sum ? "SUM" : "RSS") + std::to_string(NextCombinedCurveNumber());
    const CurveNames n = NamesOf(job.pick.kind, job.pick.q, name3);
    // When the stack's WarnedDuplicate is set and a curve of the same full name exists, this pick
    // is skipped.
    if (ws.stack().WarnedDuplicate() && ws.stack().FindByFullName(n.FullName())) continue;

    const std::uint16_t qty = job.pick.kind == kVoltage ? kQtyVoltage : kQtyCurrent;
    std::unique_ptr<PlotableStackObject> c;
    if (scan_)
      c = std::make_unique<ScanStackObject>(0, qty);
    else
      c = std::make_unique<SpectrumStackObject>(0, qty);
    SetArrays(*c, xs, std::move(results[j]));

    c->units[0].quantityId = kQtyHarmonic;
    // Harmonic order: the frequencies over f0 (a base frequency that is no frequency shows hertz).
    const bool perUnit = f0 > 0.0 && std::isfinite(f0);
    c->bases[0].labelId = 2300;
    c->bases[0].baseValue = perUnit ? f0 : 1.0;
    c->bases[0].enabled = perUnit ? 1 : 0;
    // Bases 1 and 2 get labels 2301 and 2302, base value 1 and are disabled.
    for (int k = 1; k < 3; ++k) {
      c->bases[k].labelId = std::uint16_t(2300 + k);
      c->bases[k].baseValue = 1.0;
      c->bases[k].enabled = 0;
    }
    for (const std::string& t : titles_) c->AddComment(t);
    c->SetNames(path, n.source, n.name1, n.name2, n.name3, n.name4, n.typeLabel);
    PlotableStackObject* raw = c.get();
    // Only curves the stack accepts are counted and can later be removed.
    if (ws.stack().AddCurve(std::move(c), false)) added.push_back(raw);
  }
  if (Changed(*src, true)) {
    // The file shrank under the read: take back the curves of this load.
    ReportChanged(path);
    for (PlotableStackObject* c : added) ws.stack().RemoveCurve(c);
    return 0;
  }
  // Unit scales are applied only after the file has been confirmed unchanged.
  for (PlotableStackObject* c : added) c->ApplyUnitScales();
  return int(added.size());
}

// Searches every group, kind and quantity by full name. It keeps only curves read from this path,
// takes each at most once, and rereads them as individual values of case 0 with no fundamental
// replaced.
int VeloranDataFile::Refresh(CurveStack& stack, RefreshedCurves& refreshed) {
  struct Found {
    PlotableStackObject* curve;
    Pick pick;
    std::size_t group;
  };
  std::vector<Found> found;
  std::set<const PlotableStackObject*> seen;
  for (std::size_t g = 0; g < groups_.size(); ++g)
    for (int k = 0; k < 2; ++k)
      for (std::size_t q = 0; q < names_[k].size(); ++q) {
        auto* c = dynamic_cast<PlotableStackObject*>(
            stack.FindByFullName(NamesOf(Kind(k), q, groups_[g]).FullName()));
        if (!c || c->path.str() != path || !seen.insert(c).second) continue;
        found.push_back({c, {Kind(k), q}, g});
      }
  if (found.empty()) return 0;
  std::unique_ptr<ByteSource> src = CurrentFileProvider().Open(path);
  // Unlike OpenData, this shows no message: it returns 0 and leaves the curves as they were.
  if (!src || src->size() < DataEnd()) return 0;
  // Read everything first: a file that changes under the read leaves the curves as they were.
  std::vector<ComplexValues> values(found.size());
  for (std::size_t i = 0; i < found.size(); ++i)
    if (!ReadValues(src->bytes(), found[i].pick.kind, found[i].pick.q, found[i].group, values[i])) return 0;
  if (Changed(*src, true)) return 0;
  const CurveArray xs = FrequencyArray();
  for (std::size_t i = 0; i < found.size(); ++i) {
    SetArrays(*found[i].curve, xs, Combined(std::span(&values[i], 1), SourceMode::Individual, std::nullopt));
    found[i].curve->ApplyUnitScales();
    refreshed.insert(found[i].curve);
  }
  return int(found.size());
}

std::vector<std::pair<std::string, std::string>> VeloranDataFile::Facts() const {
  std::vector<std::pair<std::string, std::string>> f;
  f.push_back({"results", scan_ ? "frequency scan (SCAN)" : "spectra (SPEC)"});
  f.push_back({"frequencies", std::to_string(freqs_.size())});
  if (!freqs_.empty()) {
    f.push_back({"first frequency", FormatGeneral(freqs_.front(), 9)});
    f.push_back({"last frequency", FormatGeneral(freqs_.back(), 9)});
  }
  f.push_back({"voltages", std::to_string(names_[kVoltage].size())});
  f.push_back({"currents", std::to_string(names_[kCurrent].size())});
  f.push_back({"cases", std::to_string(cases_.size())});
  std::string groupText;
  // The group names are joined with ", " in catalogue order.
  for (const std::string& g : groups_) groupText += (groupText.empty() ? "" : ", ") + g;
  f.push_back({"source groups", std::to_string(groups_.size())});
  f.push_back({"group names", groupText});
  for (std::size_t k = 0; k < titles_.size(); ++k)
    f.push_back({"title " + std::to_string(k + 1), titles_[k]});
  return f;
}

}  // namespace vesk
