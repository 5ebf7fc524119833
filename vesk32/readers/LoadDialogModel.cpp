/*
 * Implements the window-free load dialog: the selection rules of each list, the point-range and
 * fundamental checks, and dialog-wide operations that walk every list. All of them share each
 * row's selected, conflict and refusal flags. MarkConflicts sets the conflict flags, which Select,
 * SelectAll, SelectNamed and Chosen then read. Accept checks the values, while Chosen and
 * ChosenGroups read the final selection.
 */
#include "vesk32/readers/LoadDialogModel.h"

#include "base/Messenger.h"
#include "base/Numbers.h"
#include "vesk32/stack/CurveStack.h"

namespace vesk {

std::string FullNameOf(const CurveNames& n) {
  return StackObject::BuildFullName(n.name1, n.name2, n.name3, n.name4, n.source, n.typeLabel);
}
std::string CurveNames::FullName() const {
  return FullNameOf(*this);
}

LoadList LoadList::Of(int controlId, std::string title, int allButtonId, int noneButtonId) {
  LoadList l;
  l.controlId = controlId;
  l.title = std::move(title);
  l.allButtonId = allButtonId;
  l.noneButtonId = noneButtonId;
  return l;
}

bool LoadList::Select(std::size_t row, bool on, bool greyConflicts) {
  if (row >= rows.size()) return false;
  LoadRow& r = rows[row];
  // The conflict test comes before the refusal test, so a row that both conflicts and is refused
  // only beeps and never shows its text.
  if (on && greyConflicts && r.conflict) {
    CurrentMessenger().Beep(0);
    r.selected = false;
    return false;
  }
  if (on && !r.refusal.empty()) {
    CurrentMessenger().Beep(0);
    ShowText(r.refusal, MessageIcon::Exclamation);
    r.selected = false;
    return false;
  }
  // Clearing a row is never refused, and it returns false because the row is then unselected.
  r.selected = on;
  return on;
}

void LoadList::SelectAll(bool greyConflicts) {
  // Unlike Select, this also selects refused rows; Accept shows their text once and Chosen drops
  // them.
  for (LoadRow& r : rows) r.selected = !(greyConflicts && r.conflict);
}

void LoadList::SelectNone() {
  for (LoadRow& r : rows) r.selected = false;
}

void LoadList::PressNoneButton() {
  SelectNone();
  // Under "Base" the first row stays selected after the clear; an empty list stays empty.
  if (noneButtonText == "Base" && !rows.empty()) rows[0].selected = true;
}

std::vector<std::size_t> LoadList::SelectedRows() const {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].selected) out.push_back(i);
  return out;
}

static std::string G3(double v) {
  return FormatGeneral(v, 3);
}

std::string PointRangeModel::MaxTimeText() const {
  return G3(maxTime);
}
std::string PointRangeModel::TotalText() const {
  return std::to_string(total);
}
std::string PointRangeModel::TimeText(std::int64_t point) const {
  return G3(double(point) * timeStep);
}

std::optional<std::string> PointRangeModel::Check() const {
  // The order fixes which message wins. With total 100, start 150 and end 120 the start message
  // shows, not the start-below-end one; start 10 and end 100 passes because end may equal total.
  const auto n = std::int64_t(total);
  if (start > n)
    return std::string("Your start point is beyond the total number of records in the file. Try again.");
  if (start >= end) return std::string("Your start point must be less than your end point. Try again.");
  if (end > n)
    return std::string("Your end point is beyond the total number of records in the file. Try again.");
  // A negative start cannot come from the dialog's digits-only boxes, but the command line can
  // give one: refuse it with the first message rather than read before the data.
  if (start < 0)
    return std::string("Your start point is beyond the total number of records in the file. Try again.");
  return std::nullopt;
}

std::optional<std::string> FundamentalChoice::Check() const {
  // With "Use Calculated" the values are not checked at all.
  if (!replace) return std::nullopt;
  // Written so that a NaN from a damaged setting fails too.
  if (!(magnitude > 0.0))
    return std::string("User-specified fundamental magnitude must be greater than zero.");
  // Both bounds are inclusive, so -360 and 360 are accepted.
  if (!(angleDegrees >= -360.0 && angleDegrees <= 360.0))
    return std::string("User-specified fundamental angle must lie between -360 and 360 degrees.");
  if (!(frequency > 0.0))
    return std::string("User-specified fundamental frequency must be greater than zero.");
  return std::nullopt;
}

void LoadDialogModel::MarkConflicts(const CurveStack& stack) {
  for (LoadList& l : lists)
    for (LoadRow& r : l.rows) {
      // Rows of a non-quantity list, such as source groups, keep their conflict flag untouched.
      if (!l.quantities) continue;
      // With greying off, every quantity row's conflict is cleared whatever the stack holds.
      r.conflict = greyConflicts && stack.FindByFullName(r.names.FullName()) != nullptr;
      if (r.conflict) r.selected = false;
    }
}

void LoadDialogModel::SelectAll() {
  for (LoadList& l : lists) l.SelectAll(greyConflicts);
}

void LoadDialogModel::SelectNone() {
  for (LoadList& l : lists) l.SelectNone();
  // Runs after the full clear, so a "Base" group list ends with its first group selected; an
  // out-of-range groupList is ignored.
  if (harmonic && harmonic->groupList < lists.size()) lists[harmonic->groupList].PressNoneButton();
}

std::size_t LoadDialogModel::SelectedCount() const {
  std::size_t n = 0;
  for (const LoadList& l : lists)
    for (const LoadRow& r : l.rows) n += r.selected ? 1 : 0;
  return n;
}

bool LoadDialogModel::Accept() const {
  if (range) {
    if (auto msg = range->Check()) {
      ShowText(*msg, MessageIcon::Exclamation);
      return false;
    }
  }
  if (harmonic) {
    if (auto msg = harmonic->fundamental.Check()) {
      ShowText(*msg, MessageIcon::Exclamation);
      return false;
    }
  }
  for (const LoadList& l : lists)
    for (const LoadRow& r : l.rows)
      if (r.selected && !r.refusal.empty()) {
        ShowText(r.refusal, MessageIcon::Exclamation);
        // Only the first selected refused row's text is shown, and OK still succeeds.
        return true;
      }
  return true;
}

std::vector<std::size_t> LoadDialogModel::ChosenGroups() const {
  if (!harmonic || harmonic->groupList >= lists.size()) return {};
  const LoadList& groups = lists[harmonic->groupList];
  std::vector<std::size_t> out = groups.SelectedRows();
  // An empty group list yields an empty result rather than group 0.
  if (out.empty() && !groups.rows.empty()) out.push_back(0);
  return out;
}

bool LoadDialogModel::SelectNamed(std::string_view name) {
  auto select = [&](auto&& matches) {
    bool any = false;
    for (LoadList& l : lists)
      for (LoadRow& r : l.rows)
        if (l.quantities && matches(r)) {
          any = true;
          // Matching only adds to the selection. A conflicting or refused row still counts as a
          // match, so true can come back with nothing newly selected.
          r.selected = r.selected || (!(greyConflicts && r.conflict) && r.refusal.empty());
        }
    return any;
  };
  return select([&](const LoadRow& r) {
           const CurveNames& n = r.names;
           // For name1 "BUS1" and name2 "BUS2", the length must be 4+1+4 = 9 and the name must
           // read "BUS1-BUS2".
           const bool joined = !n.name2.empty() && name.size() == n.name1.size() + 1 + n.name2.size() &&
                               name.starts_with(n.name1) && name[n.name1.size()] == '-' &&
                               name.ends_with(n.name2);
           return r.text == name || n.name1 == name || joined || n.FullName() == name;
         }) ||
         select([&](const LoadRow& r) { return r.names.name2 == name; });
}

std::vector<const LoadRow*> LoadDialogModel::Chosen() const {
  std::vector<const LoadRow*> out;
  for (const LoadList& l : lists)
    for (const LoadRow& r : l.rows)
      if (l.quantities && r.selected && !(greyConflicts && r.conflict) && r.refusal.empty())
        out.push_back(&r);
  return out;
}

}  // namespace vesk
