/*
 * Turns a CurveStack snapshot into the rows of the stack panel table and keeps their order and
 * selection. Refresh copies each curve's display texts into a row once, so cells and sorting read
 * rows instead of curves. The selection is one flag per row in selected_, kept parallel to rows_,
 * but it follows curve pointers across changes. Refresh, SortBy and Unsorted each collect the
 * selected curves, reorder the rows, then select those curves again. Text columns sort by a
 * natural comparison, and ties fall back to stack order.
 */
#include "vesk32/stack/StackPanelModel.h"

#include <algorithm>
#include <unordered_set>

#include "vesk32/stack/PlotableStackObject.h"
#include "vesk32/stack/stats/StatisticStackObject.h"

namespace vesk {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// Lowers ASCII letters only. Other bytes compare as unsigned values, so UTF-8 multi-byte
// characters sort after all ASCII.
int Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : static_cast<unsigned char>(c);
}

// Removes spaces only, at both ends; tabs stay.
std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  std::size_t first = 0;
  while (first < s.size() && s[first] == ' ') ++first;
  return s.substr(first);
}

// A shortName of "BUS1-BUS2" and a name3 of "Type 4" give "BUS1-BUS2 (Type 4)". A blank name3 adds
// nothing.
std::string NameOf(const StackObject& c) {
  std::string name = c.shortName.str();
  // The third part tells curves of one node pair apart (the class of a simulation output, the
  // circuit component of a channel). The fourth often holds the unit the record was written
  // in, which the unit column shows as it is now.
  const std::string third = Trimmed(c.name3.str());
  if (!third.empty()) name += " (" + third + ")";
  return name;
}

// The unit of the values: Y, or the only axis of a one-axis curve (the peaks of a statistics
// curve).
std::string UnitOf(const StackObject& c) {
  if (c.axisCount == 0) return {};
  // Two- and three-axis curves both use axis 1 (Y).
  const int axis = c.axisCount < 2 ? 0 : 1;
  // An enabled per-unit base replaces the unit with "pu".
  if (c.bases[axis].enabled != 0) return "pu";
  const AxisUnit& u = c.units[axis];
  if (u.quantityId == 0) return {};
  const QuantityText q = QuantityTextOf(u.quantityId);
  std::string unit;
  // A zero or blank prefix means none. Prefix 'k' with abbreviation "V" gives "kV".
  if (u.prefix[0] != 0 && u.prefix[0] != ' ') unit.push_back(u.prefix[0]);
  unit += q.abbreviation.empty() ? q.unitName : q.abbreviation;
  return unit;
}

// Accepts both separators. A path with neither is returned whole, and a trailing separator gives
// an empty name.
std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// "ch2" sorts before "ch10" because the digit runs have lengths 1 and 2. Letters compare without
// case, so "ABC" equals "abc". "a007" equals "a7", since leading zeros are skipped and the whole
// run is consumed. Equal names are then ordered by stack position in Order.
int CompareNatural(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Compare the runs by value: skip leading zeros, then the longer run is larger.
      std::size_t si = i, sj = j;
      while (si < a.size() && a[si] == '0') ++si;
      while (sj < b.size() && b[sj] == '0') ++sj;
      std::size_t ei = si, ej = sj;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      // A run of only zeros has length 0 after the skip, so "0" and "00" compare equal.
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      for (std::size_t k = 0; k < ei - si; ++k)
        if (a[si + k] != b[sj + k]) return a[si + k] < b[sj + k] ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    const int x = Lower(a[i]), y = Lower(b[j]);
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  // When one string is a prefix of the other, the shorter one is smaller: "ab" sorts before "abc".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

std::string_view StackPanelModel::ColumnTitle(StackColumn column) {
  switch (column) {
    case StackColumn::Name:
      return "Name";
    case StackColumn::Type:
      return "Type";
    case StackColumn::Unit:
      return "Unit";
    case StackColumn::Points:
      return "Points";
    case StackColumn::Source:
      return "Source File";
  }
  return {};
}

void StackPanelModel::Refresh(const CurveStack& stack) {
  // The selection by curve: a renamed curve stays selected, a discarded one drops out.
  std::unordered_set<const StackObject*> keep;
  for (std::size_t r = 0; r < rows_.size(); ++r)
    if (selected_[r]) keep.insert(rows_[r].curve);

  rows_.clear();
  const std::vector<StackObject*> curves = stack.Snapshot();
  rows_.reserve(curves.size());
  for (std::size_t i = 0; i < curves.size(); ++i) {
    StackObject* c = curves[i];
    StackPanelRow row;
    row.curve = c;
    // The snapshot position, used by Order for stack order and to break ties.
    row.stackIndex = i;
    row.typeCode = c->typeCode;
    row.name = NameOf(*c);
    row.type = std::string(TypeLabelOf(c->typeCode));
    // Codes with no label of their own, such as statistics (0x5004), show the curve's stored type
    // label instead of "UNKN".
    if (row.type == "UNKN" && !c->typeLabel.str().empty()) row.type = Trimmed(c->typeLabel.str());
    row.unit = UnitOf(*c);
    // Plotable curves count samples and statistics curves count cases; any other curve keeps the
    // row's default.
    if (const auto* p = dynamic_cast<const PlotableStackObject*>(c)) row.points = p->pointCount;
    if (const auto* st = dynamic_cast<const StatisticStackObject*>(c)) row.points = st->CaseCount();
    row.path = c->path.str();
    // Shows the file name of the path when there is one; otherwise the trimmed source text.
    row.source = row.path.empty() ? Trimmed(c->source.str()) : FileNameOf(row.path);
    rows_.push_back(std::move(row));
  }
  // Must run before selected_ is rebuilt, because the selection is indexed by the ordered rows.
  Order();
  selected_.assign(rows_.size(), false);
  for (std::size_t r = 0; r < rows_.size(); ++r) selected_[r] = keep.count(rows_[r].curve) != 0;
  revision_ = stack.revision();
  refreshed_ = true;
}

std::string StackPanelModel::CellText(std::size_t row, StackColumn column) const {
  if (row >= rows_.size()) return {};
  const StackPanelRow& r = rows_[row];
  switch (column) {
    case StackColumn::Name:
      return r.name;
    case StackColumn::Type:
      return r.type;
    case StackColumn::Unit:
      return r.unit;
    case StackColumn::Points:
      return std::to_string(r.points);
    case StackColumn::Source:
      return r.source;
  }
  return {};
}

// Returns the row's position in the current order, or -1 for a curve that has no row.
int StackPanelModel::RowOf(const StackObject* curve) const {
  for (std::size_t r = 0; r < rows_.size(); ++r)
    if (rows_[r].curve == curve) return int(r);
  return -1;
}

void StackPanelModel::SortBy(StackColumn column, bool ascending) {
  sorted_ = true;
  column_ = column;
  ascending_ = ascending;
  // Collected before Order moves the rows, and selected again afterwards, so the same curves stay
  // selected.
  std::vector<StackObject*> chosen = SelectedCurves();
  Order();
  SelectCurves(chosen);
}

void StackPanelModel::Unsorted() {
  sorted_ = false;
  std::vector<StackObject*> chosen = SelectedCurves();
  Order();
  SelectCurves(chosen);
}

void StackPanelModel::Order() {
  auto byStack = [](const StackPanelRow& a, const StackPanelRow& b) { return a.stackIndex < b.stackIndex; };
  if (!sorted_) {
    // std::sort is not stable, but stackIndex is distinct for each row, so the order is still
    // fully determined.
    std::sort(rows_.begin(), rows_.end(), byStack);
    return;
  }
  auto cell = [this](const StackPanelRow& a, const StackPanelRow& b) -> int {
    switch (column_) {
      case StackColumn::Name:
        return CompareNatural(a.name, b.name);
      case StackColumn::Type:
        return CompareNatural(a.type, b.type);
      case StackColumn::Unit:
        return CompareNatural(a.unit, b.unit);
      case StackColumn::Points:
        // Compared by number, not as text, so 100 sorts after 20.
        return a.points == b.points ? 0 : a.points < b.points ? -1 : 1;
      case StackColumn::Source:
        return CompareNatural(a.source, b.source);
    }
    return 0;
  };
  // Descending reverses the cells only: equal cells stay in stack order either way.
  std::sort(rows_.begin(), rows_.end(), [&](const StackPanelRow& a, const StackPanelRow& b) {
    const int c = cell(a, b);
    // Descending flips only unequal cells; ties still go by stack order.
    if (c != 0) return ascending_ ? c < 0 : c > 0;
    return byStack(a, b);
  });
}

// Replaces the whole selection. Row numbers out of range are ignored.
void StackPanelModel::SetSelectedRows(std::span<const std::size_t> rows) {
  selected_.assign(rows_.size(), false);
  for (std::size_t r : rows)
    if (r < rows_.size()) selected_[r] = true;
}

void StackPanelModel::SelectCurves(std::span<StackObject* const> curves) {
  const std::unordered_set<const StackObject*> want(curves.begin(), curves.end());
  selected_.assign(rows_.size(), false);
  for (std::size_t r = 0; r < rows_.size(); ++r) selected_[r] = want.count(rows_[r].curve) != 0;
}

bool StackPanelModel::IsSelected(std::size_t row) const {
  return row < selected_.size() && selected_[row];
}

std::vector<std::size_t> StackPanelModel::SelectedRows() const {
  std::vector<std::size_t> out;
  for (std::size_t r = 0; r < selected_.size(); ++r)
    if (selected_[r]) out.push_back(r);
  return out;
}

std::vector<StackObject*> StackPanelModel::SelectedCurves() const {
  std::vector<StackObject*> out;
  for (std::size_t r = 0; r < selected_.size(); ++r)
    if (selected_[r]) out.push_back(rows_[r].curve);
  return out;
}

StackPanelModel::Actions StackPanelModel::EnabledActions() const {
  Actions a;
  for (std::size_t r = 0; r < selected_.size(); ++r) {
    if (!selected_[r]) continue;
    // Any selected row enables units, per unit and discard. Graph and export also need at least
    // one selected row with a plotable type code. With nothing selected, every action keeps the
    // default of Actions.
    a.units = a.perUnit = a.discard = true;
    if (IsPlotableType(rows_[r].typeCode)) a.graph = a.exportCurves = true;
  }
  return a;
}

// Keeps the shown curves in their order, unchanged. It then appends each added curve that is
// non-null, plotable and not already in the result. Because the result grows as it goes,
// duplicates within added are also appended only once.
std::vector<StackObject*> CurvesWithAdded(std::span<StackObject* const> shown,
                                          std::span<StackObject* const> added) {
  std::vector<StackObject*> out(shown.begin(), shown.end());
  for (StackObject* c : added) {
    if (!c || !IsPlotableType(c->typeCode)) continue;
    if (std::find(out.begin(), out.end(), c) != out.end()) continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace vesk
