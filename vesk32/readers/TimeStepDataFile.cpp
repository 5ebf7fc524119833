/*
 * Loads time-step records into wave curves. Each record holds a time value followed by one value
 * per variable, all f32 or all f64. The catalog fills `vars_`, `total_`, `dt_` and `maxTime_`.
 * `BuildLoadDialog` then sorts the variables into one list per class. `LoadSelection` creates a
 * curve per chosen row and fills all of them with one pass of `Fill` over a `RecordCursor`.
 * `Refresh` finds curves of the same file by full name and refills them from record 0 through the
 * same `Fill`.
 */
#include "vesk32/readers/TimeStepDataFile.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "base/Messenger.h"
#include "base/Numbers.h"
#include "vesk32/readers/SampleRange.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {

// `cls` is the 1-based list the variable appears in, and `column` counts values after the time
// value; the display text is `first` alone, or "(first)(second)" when a second name exists.
void TimeStepDataFile::AddVariable(std::string first, std::string second, std::uint32_t column,
                                   std::uint32_t cls) {
  StepVariable v;
  v.first = std::move(first);
  v.second = std::move(second);
  v.display = v.second.empty() ? v.first : "(" + v.first + ")(" + v.second + ")";
  v.column = column;
  v.cls = cls;
  vars_.push_back(std::move(v));
}

CurveNames TimeStepDataFile::NamesOf(const StepVariable& v) const {
  CurveNames n;
  n.name1 = v.first;
  n.name2 = v.second;
  n.name3 = ClassLabel(v.cls);
  n.source = SourceName();
  n.typeLabel = "WAVE";
  return n;
}

// A run whose longest time is at least 1 ms is shown in milliseconds, otherwise in microseconds;
// for example, `maxTime_` 0.0005 gives micro.
std::uint16_t TimeStepDataFile::TimePrefix() const {
  return maxTime_ >= 0.001f ? kPrefixMilli : kPrefixMicro;
}

LoadDialogModel TimeStepDataFile::BuildLoadDialog() const {
  LoadDialogModel d;
  d.templateId = DialogTemplate();
  d.title = DialogTitle();
  std::vector<std::string> titles = ListTitles();
  for (std::size_t k = 0; k < titles.size(); ++k) {
    LoadList l;
    l.controlId = 1011 + int(k);
    l.title = titles[k];
    d.lists.push_back(std::move(l));
  }
  // Each row's key is the index into `vars_` that `LoadSelection` reads back; variables with class
  // 0 or a class beyond the listed titles get no row.
  for (std::size_t i = 0; i < vars_.size(); ++i) {
    const StepVariable& v = vars_[i];
    if (v.cls < 1 || v.cls > d.lists.size()) continue;
    LoadRow r;
    r.text = v.display;
    r.names = NamesOf(v);
    r.key = std::uint32_t(i);
    d.lists[v.cls - 1].rows.push_back(std::move(r));
  }
  PointRangeModel range;
  range.maxTime = maxTime_;
  range.timeStep = dt_;
  range.total = total_;
  range.start = 0;
  range.end = DefaultEnd();
  d.range = range;
  return d;
}

// The cursor owns the source, so `p_` stays valid while it reads. `remaining` is limited to whole
// records between `first` and the end of the data, so a partial last record is never handed out.
TimeStepDataFile::SpanRecordCursor::SpanRecordCursor(std::unique_ptr<ByteSource> source, std::uint64_t first,
                                                     std::uint64_t records, std::size_t recordStride,
                                                     bool f64)
    : source_(std::move(source)) {
  file = source_.get();
  stride = recordStride;
  wide = f64;
  const std::uint64_t size = source_->size();
  if (stride > 0 && first <= size) {
    remaining = std::min<std::uint64_t>(records, (size - first) / stride);
    p_ = source_->bytes().data() + first;
  }
}

// Hands out up to `max` consecutive records starting at `p_` and moves past them; returns
// `nullptr` once none are left.
const std::uint8_t* TimeStepDataFile::SpanRecordCursor::Next(std::size_t max, std::size_t& count) {
  count = std::size_t(std::min<std::uint64_t>(max, remaining));
  if (count == 0) return nullptr;
  const std::uint8_t* run = p_;
  p_ += count * stride;
  remaining -= count;
  return run;
}

std::unique_ptr<TimeStepDataFile::RecordCursor> TimeStepDataFile::OpenContiguousRecords(
    std::uint64_t start, std::uint64_t dataStart, std::uint64_t recordSize, bool wide) const {
  auto src = CurrentFileProvider().Open(path);
  if (!src) return nullptr;
  const std::uint64_t size = src->size();
  // A start beyond the data, or a zero record size, puts `first` at the end so the cursor yields
  // nothing. Comparing `start` with `size / recordSize` avoids a multiplication that could
  // overflow; for example, size 1000 and record size 12 allow starts up to 83.
  const std::uint64_t first = recordSize == 0 || dataStart > size || start > size / recordSize
                                  ? size
                                  : dataStart + start * recordSize;
  return std::make_unique<SpanRecordCursor>(std::move(src), first, UINT64_MAX, std::size_t(recordSize), wide);
}

namespace {

template <typename T>
T Get(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Values of one column out of a run of records.
template <typename T>
void Column(const std::uint8_t* run, std::size_t stride, std::size_t offset, std::size_t n, float* out) {
  const std::uint8_t* p = run + offset;
  for (std::size_t r = 0; r < n; ++r, p += stride) out[r] = float(Get<T>(p));
}

}  // namespace

TimeStepDataFile::FillResult TimeStepDataFile::Fill(
    const std::vector<std::pair<PlotableStackObject*, std::uint32_t>>& curves, std::uint64_t start,
    std::uint64_t maxRecords, bool showProgress) const {
  FillResult result;
  std::unique_ptr<RecordCursor> cursor = OpenRecords(start);
  // Records go straight from the file into the curves' arrays, a run at a time: the run is
  // read into cache once and each column is taken out of it while it is there.
  const std::size_t expect =
      cursor ? std::size_t(std::min({maxRecords, total_, fits_, cursor->remaining})) : 0;
  std::vector<std::vector<float>> xs(curves.size()), ys(curves.size());
  for (auto& v : xs) v.reserve(expect);
  for (auto& v : ys) v.reserve(expect);
  std::vector<SampleRange> yRange(curves.size());
  SampleRange xRange;

  Messenger& m = CurrentMessenger();
  if (showProgress) m.ProgressBegin("VESK - Reading PL4 Data", "Reading records", maxRecords);
  std::uint64_t count = 0;
  if (cursor && cursor->stride > 0) {
    const std::size_t stride = cursor->stride;
    const std::size_t width = cursor->wide ? 8 : 4;
    // A run is about 32 KiB of records, kept between 16 and 4096; a 36-byte record gives 910
    // records per run.
    const std::size_t runRecords = std::clamp<std::size_t>((32u << 10) / stride, 16, 4096);
    std::vector<float> times(runRecords), values(runRecords);
    std::vector<std::uint8_t> copy(runRecords * stride);
    double previous = 0.0;
    bool stop = false;
    std::uint64_t nextProgress = 1u << 15;
    while (!stop && count < maxRecords) {
      std::size_t n = 0;
      const std::uint8_t* run =
          cursor->Next(std::size_t(std::min<std::uint64_t>(runRecords, maxRecords - count)), n);
      if (!run || n == 0) break;
      // One sequential read of the run brings it into cache at the memory's full speed; the
      // columns are then picked out of the copy.
      std::memcpy(copy.data(), run, n * stride);
      run = copy.data();
      for (std::size_t r = 0; r < n; ++r) {
        const double t = cursor->wide ? Get<double>(run + r * stride) : double(Get<float>(run + r * stride));
        // Time going backwards ends the read at that record, so only the rising part of the file
        // is loaded and the run is cut to the records before it.
        if (t < previous) {
          n = r;
          stop = true;
          break;
        }
        // The first two times of the whole read are kept for `AfterLoad`, whatever the run.
        if (count + r == 0) result.first = t;
        if (count + r == 1) result.second = t;
        previous = t;
        times[r] = float(t);
      }
      xRange.Add(times.data(), n);
      for (std::size_t c = 0; c < curves.size(); ++c) {
        // Skips the leading time value: with f32 values, column 2 starts at byte 12.
        const std::size_t offset = width * (std::size_t(curves[c].second) + 1);
        if (cursor->wide)
          Column<double>(run, stride, offset, n, values.data());
        else
          Column<float>(run, stride, offset, n, values.data());
        yRange[c].Append(ys[c], values.data(), n);
        xs[c].insert(xs[c].end(), times.data(), times.data() + n);
      }
      count += n;
      // Progress is reported every 32768 records. A cancel returns before any curve is touched, so
      // the curves keep their old arrays.
      if (showProgress && count >= nextProgress) {
        nextProgress = count + (1u << 15);
        if (!m.ProgressUpdate(count)) {
          m.ProgressEnd();
          result.count = kFillCancelled;
          return result;
        }
      }
    }
  }
  if (showProgress) m.ProgressEnd();
  // The change check comes after reading, and a changed file also leaves every curve as it was.
  if (cursor && cursor->file && Changed(*cursor->file, true)) {
    ReportChanged(path);
    result.count = kFillFileChanged;
    return result;
  }

  // The x samples stay in seconds; the display scale turns them into the unit of `TimePrefix`.
  const float timeScale = float(1.0 / AxisUnit::MultiplierOf(TimePrefix()));
  for (std::size_t c = 0; c < curves.size(); ++c) {
    PlotableStackObject* p = curves[c].first;
    if (!p->x) p->x = std::make_unique<CurveArray>();
    if (!p->y) p->y = std::make_unique<CurveArray>();
    p->xPrecise.clear();
    p->x->samples = std::move(xs[c]);
    p->y->samples = std::move(ys[c]);
    p->pointCount = std::uint32_t(count);
    xRange.SetOn(*p->x);
    yRange[c].SetOn(*p->y);
    if (p->z) p->z->ComputeMinMax();
    p->x->displayScale = timeScale;
    p->y->displayScale = 1.0f;
    p->ComputeSummary();
  }
  result.count = std::int64_t(count);
  return result;
}

// The range is clamped to the records present: with 100 records and a chosen range of 10..500,
// `end` becomes 99 and 90 records are read.
int TimeStepDataFile::LoadSelection(Workspace& ws, const LoadDialogModel& dialog) {
  std::int64_t start = dialog.range ? dialog.range->start : 0;
  std::int64_t end = dialog.range ? dialog.range->end : DefaultEnd();
  const std::int64_t last = std::int64_t(total_) - 1;
  if (end > last) end = last;
  if (end < start) end = start;
  if (start < 0) start = 0;
  const std::uint64_t want = std::uint64_t(end - start + 1);

  std::vector<std::pair<PlotableStackObject*, std::uint32_t>> kept;
  for (const LoadRow* r : dialog.Chosen()) {
    if (r->key >= vars_.size()) continue;
    const StepVariable& v = vars_[r->key];
    CurveNames n = NamesOf(v);
    // A name already on the stack is refused; once the refusal was reported, the rest are
    // refused silently, so a file listing many quantities of one name costs no curves.
    if (ws.stack().WarnedDuplicate() && ws.stack().FindByFullName(n.FullName())) continue;
    auto w = std::make_unique<WaveStackObject>(ClassQuantity(v.cls));
    if (TimePrefix() == kPrefixNone)
      w->units[0].SetNoPrefix();
    else
      w->units[0].SetPrefixCode(TimePrefix());
    w->units[0].quantityId = kQtyTime;
    w->units[1].SetNoPrefix();
    Decorate(*w);
    w->SetNames(path, n.source, n.name1, n.name2, n.name3, n.name4, n.typeLabel);
    WaveStackObject* raw = w.get();
    // Only curves the stack accepted are filled; `raw` stays valid because the stack now owns the
    // object.
    if (ws.stack().AddCurve(std::move(w), false)) kept.push_back({raw, v.column});
  }
  if (kept.empty()) return 0;
  // Shows progress once the bytes read, counted at 4 per value plus the time, reach 8 MiB; for
  // example, 100000 records of 20 variables is about 8.4 MB.
  const bool progress = want * (std::uint64_t(valuesPerRecord_) + 1) * 4 >= (8u << 20);
  const FillResult read = Fill(kept, std::uint64_t(start), want, progress);
  // Negative counts are `kFillCancelled` and `kFillFileChanged`.
  if (read.count < 0) {
    // Cancelled, or the file changed: take back the curves of this load.
    for (auto& k : kept) ws.stack().RemoveCurve(k.first);
    return 0;
  }
  AfterLoad(read);
  return int(kept.size());
}

// Only curves whose path is this file are counted, and `seen` keeps a curve that several variables
// name from being filled twice.
int TimeStepDataFile::Refresh(CurveStack& stack, RefreshedCurves& refreshed) {
  std::vector<std::pair<PlotableStackObject*, std::uint32_t>> found;
  std::set<const PlotableStackObject*> seen;
  const std::size_t lists = ListTitles().size();
  for (const StepVariable& v : vars_) {
    if (v.cls < 1 || v.cls > lists) continue;
    StackObject* c = stack.FindByFullName(NamesOf(v).FullName());
    auto* p = dynamic_cast<PlotableStackObject*>(c);
    if (!p || p->path.str() != path) continue;
    if (!seen.insert(p).second) continue;
    found.push_back({p, v.column});
    refreshed.insert(p);
  }
  if (found.empty()) return 0;
  // Without progress there is no cancel, so the file changing is the only failure; its curves are
  // taken back out of `refreshed`.
  if (Fill(found, 0, total_, false).count == kFillFileChanged) {
    // The curves keep the data they had.
    for (auto& f : found) refreshed.erase(f.first);
    return 0;
  }
  return int(found.size());
}

std::vector<std::pair<std::string, std::string>> TimeStepDataFile::Facts() const {
  return {{"kind", std::to_string(kind_)},
          {"variables", std::to_string(vars_.size())},
          {"records", std::to_string(total_)},
          {"time step", FormatGeneral(double(dt_), 9)},
          {"max time", FormatGeneral(double(maxTime_), 9)}};
}

}  // namespace vesk
