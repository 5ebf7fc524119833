#include "vesk32/readers/TimeStepDataFile.h"

#include <algorithm>
#include <cstdio>

#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/Messenger.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {

void TimeStepDataFile::AddVariable(std::string first, std::string second, std::uint32_t column, std::uint32_t cls) {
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

std::uint16_t TimeStepDataFile::TimePrefix() const { return maxTime_ >= 0.001f ? kPrefixMilli : kPrefixMicro; }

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

std::int64_t TimeStepDataFile::Fill(const std::vector<std::pair<PlotableStackObject*, std::uint32_t>>& curves,
                               std::uint64_t start, std::uint64_t maxRecords, bool showProgress) const {
  const std::size_t reserve = std::size_t(std::min({maxRecords, total_, fits_}));
  std::vector<float> times;
  times.reserve(reserve);
  std::vector<std::vector<float>> ys(curves.size());
  for (auto& y : ys) y.reserve(reserve);
  std::vector<std::uint32_t> cols;
  for (const auto& c : curves) cols.push_back(c.second);
  Messenger& m = CurrentMessenger();
  if (showProgress) m.ProgressBegin("VESK - Reading PL4 Data", "Reading records", maxRecords);
  bool cancelled = false;
  std::uint64_t count = 0;
  std::int64_t n = ReadRecords(start, maxRecords, [&](float t, const float* values) {
    times.push_back(t);
    for (std::size_t c = 0; c < cols.size(); ++c) ys[c].push_back(values[cols[c]]);
    if (showProgress && (++count & 0x7FFF) == 0 && !m.ProgressUpdate(count)) {
      cancelled = true;
      return false;
    }
    return true;
  });
  if (showProgress) m.ProgressEnd();
  if (cancelled) return -1;
  if (n < 0) n = 0;  // unreadable: the curves stay with no points
  const std::uint32_t points = std::uint32_t(times.size());
  const float timeScale = float(1.0 / AxisUnit::MultiplierOf(TimePrefix()));
  for (std::size_t c = 0; c < curves.size(); ++c) {
    PlotableStackObject* p = curves[c].first;
    if (!p->x) p->x = std::make_unique<CurveArray>();
    if (!p->y) p->y = std::make_unique<CurveArray>();
    p->xPrecise.clear();
    if (c + 1 == curves.size())
      p->x->samples = std::move(times);
    else
      p->x->samples = times;
    p->y->samples = std::move(ys[c]);
    p->pointCount = points;
    p->RecomputeMinMax();
    p->x->displayScale = timeScale;
    p->y->displayScale = 1.0f;
    p->ComputeSummary();
  }
  return std::int64_t(points);
}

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
    auto w = std::make_unique<WaveStackObject>(ClassQuantity(v.cls));
    if (TimePrefix() == kPrefixNone)
      w->units[0].SetNoPrefix();
    else
      w->units[0].SetPrefixCode(TimePrefix());
    w->units[0].quantityId = kQtyTime;
    w->units[1].SetNoPrefix();
    Decorate(*w);
    CurveNames n = NamesOf(v);
    w->SetNames(path, n.source, n.name1, n.name2, n.name3, n.name4, n.typeLabel);
    WaveStackObject* raw = w.get();
    if (ws.stack().AddCurve(std::move(w), false)) kept.push_back({raw, v.column});
  }
  if (kept.empty()) return 0;
  const bool progress = want * (std::uint64_t(valuesPerRecord_) + 1) * 4 >= (8u << 20);
  if (Fill(kept, std::uint64_t(start), want, progress) < 0) {
    // Cancelled: take back the curves of this load.
    for (auto& k : kept) ws.stack().RemoveCurve(k.first);
    return 0;
  }
  return int(kept.size());
}

int TimeStepDataFile::Refresh(CurveStack& stack, RefreshedCurves& refreshed) {
  std::vector<std::pair<PlotableStackObject*, std::uint32_t>> found;
  for (const StepVariable& v : vars_) {
    if (v.cls < 1 || v.cls > ListTitles().size()) continue;
    StackObject* c = stack.FindByFullName(NamesOf(v).FullName());
    auto* p = dynamic_cast<PlotableStackObject*>(c);
    if (!p || p->path.str() != path) continue;
    if (std::any_of(found.begin(), found.end(), [&](const auto& f) { return f.first == p; })) continue;
    found.push_back({p, v.column});
    refreshed.insert(p);
  }
  if (found.empty()) return 0;
  Fill(found, 0, total_, false);
  return int(found.size());
}

std::vector<std::pair<std::string, std::string>> TimeStepDataFile::Facts() const {
  char dt[32], mt[32];
  std::snprintf(dt, sizeof dt, "%.9g", double(dt_));
  std::snprintf(mt, sizeof mt, "%.9g", double(maxTime_));
  return {{"kind", std::to_string(kind_)},
          {"variables", std::to_string(vars_.size())},
          {"records", std::to_string(total_)},
          {"time step", dt},
          {"max time", mt}};
}

}  // namespace vesk
