/*
 * Keeps two lists of rows for a re-selection dialog: the stack's curves of plottable types, filled
 * by Open, and the curves on the graph, seeded by the constructor and edited by Add and Delete.
 * Accept refuses an empty graph list, and Result returns the graph rows' curves in their current
 * order. Open must run before Add, since Add indexes stackRows_.
 */
#include "vesk32/graphs/ReselectDialogModel.h"

#include <algorithm>

#include "base/Messenger.h"
#include "base/StringTable.h"

namespace vesk {
namespace {
// Open and Accept share this message: both use it when there is nothing to work with.
void NoItems() {
  MessageFromIds(-1, kIdsTitle, MessageIcon::Exclamation, MessageButtons::Ok, 2064);
}
}  // namespace

ReselectDialogModel::ReselectDialogModel(const CurveStack& stack, std::vector<StackObject*> onGraph)
    : stack_(stack) {
  // Null pointers in onGraph are skipped, so graph row indices can differ from positions in
  // onGraph.
  for (StackObject* c : onGraph)
    if (c) graphRows_.push_back({c->DescribeRow(true), c});
}

bool ReselectDialogModel::Open() {
  static constexpr std::uint32_t kTypes[] = {kTypeWave,        kTypeSpectrum,  kTypeScan, kTypeTrend,
                                             kTypeProbability, kTypeHistogram, kTypeXY,   kTypeMagDur};
  stackRows_.clear();
  // Only curves whose type code is in kTypes are listed; the rows are moved out of the temporary
  // list.
  for (StackListRow& row : StackListRows(stack_))
    if (std::find(std::begin(kTypes), std::end(kTypes), row.curve->typeCode) != std::end(kTypes))
      stackRows_.push_back(std::move(row));
  if (stackRows_.empty()) {
    NoItems();
    return false;
  }
  return true;
}

void ReselectDialogModel::Add(const std::vector<std::size_t>& chosen) {
  bool added = false;
  for (std::size_t i : chosen) {
    // Out-of-range indices are ignored; a repeated index or a curve already on the graph adds
    // nothing.
    if (i >= stackRows_.size()) continue;
    StackObject* c = stackRows_[i].curve;
    if (std::any_of(graphRows_.begin(), graphRows_.end(),
                    [c](const StackListRow& r) { return r.curve == c; }))
      continue;
    graphRows_.push_back(stackRows_[i]);
    added = true;
  }
  // Beeps only when nothing at all was appended, so a mix of new and existing curves stays silent.
  if (!added) CurrentMessenger().Beep(0);
}

void ReselectDialogModel::Delete(const std::vector<std::size_t>& chosen) {
  std::vector<bool> remove(graphRows_.size(), false);
  bool any = false;
  // Only in-range indices set any; a repeated index marks the same row once.
  for (std::size_t i : chosen)
    if (i < remove.size()) any = remove[i] = true;
  if (!any) {
    CurrentMessenger().Beep(0);
    return;
  }
  // Rebuilding keeps the remaining rows in their original order.
  std::vector<StackListRow> kept;
  for (std::size_t i = 0; i < graphRows_.size(); ++i)
    if (!remove[i]) kept.push_back(std::move(graphRows_[i]));
  graphRows_ = std::move(kept);
}

bool ReselectDialogModel::Accept() {
  if (graphRows_.empty()) {
    NoItems();
    return false;
  }
  return true;
}

std::vector<StackObject*> ReselectDialogModel::Result() const {
  std::vector<StackObject*> r;
  for (const StackListRow& row : graphRows_) r.push_back(row.curve);
  return r;
}

}  // namespace vesk
