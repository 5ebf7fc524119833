/*
 * Keeps the stack's sorted rows together with a selected_ vector of the same length; Refill
 * rebuilds both, and every method indexes them together. The type rules start at FirstSelected:
 * KeepFirstType removes other types from the selection, while ForEachOfFirstType only skips them.
 */
#include "vesk32/stack/CurvePickModel.h"

#include <algorithm>

#include "base/Messenger.h"
#include "base/StringTable.h"

namespace vesk {

void CurvePickModel::Refill() {
  rows_ = StackListRows(stack_);
  selected_.assign(rows_.size(), false);
}

bool CurvePickModel::AnySelected() const {
  return std::find(selected_.begin(), selected_.end(), true) != selected_.end();
}

void CurvePickModel::SelectAll(bool on) {
  selected_.assign(rows_.size(), on);
}

void CurvePickModel::SetSelected(std::vector<bool> selected) {
  // resize pads with false or cuts off extra entries.
  selected.resize(rows_.size(), false);
  selected_ = std::move(selected);
}

int CurvePickModel::FirstSelected() const {
  for (std::size_t i = 0; i < selected_.size(); ++i)
    if (selected_[i]) return int(i);
  return -1;
}

std::vector<std::size_t> CurvePickModel::KeepFirstType() {
  std::vector<std::size_t> dropped;
  const int first = FirstSelected();
  if (first < 0) return dropped;
  const std::uint32_t type = rows_[std::size_t(first)].curve->typeCode;
  for (std::size_t i = std::size_t(first) + 1; i < rows_.size(); ++i) {
    if (selected_[i] && rows_[i].curve->typeCode != type) {
      // Each dropped row beeps once.
      CurrentMessenger().Beep(0);
      selected_[i] = false;
      dropped.push_back(i);
    }
  }
  return dropped;
}

std::vector<StackObject*> CurvePickModel::Chosen() const {
  std::vector<StackObject*> out;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (selected_[i]) out.push_back(rows_[i].curve);
  return out;
}

int CurvePickModel::ForEachOfFirstType(const std::function<void(StackObject&)>& fn) const {
  const int first = FirstSelected();
  if (first < 0) return 0;
  const std::uint32_t type = rows_[std::size_t(first)].curve->typeCode;
  bool warned = false;
  int done = 0;
  for (std::size_t i = std::size_t(first); i < rows_.size(); ++i) {
    if (!selected_[i]) continue;
    StackObject* c = rows_[i].curve;
    if (c->typeCode != type) {
      // warned limits message 2060 to the first skipped curve of each call.
      if (!warned) MessageFromIds(-1, kIdsShortName, MessageIcon::Exclamation, MessageButtons::Ok, 2060);
      warned = true;
      continue;
    }
    fn(*c);
    ++done;
  }
  return done;
}

int CurvePickModel::RemoveChosen() {
  int removed = 0;
  // Chosen is collected before any removal, so the stack's changes never disturb this loop; Refill
  // then drops the removed curves' rows and clears the selection.
  for (StackObject* c : Chosen())
    if (stack_.RemoveCurve(c)) ++removed;
  Refill();
  return removed;
}

}  // namespace vesk
