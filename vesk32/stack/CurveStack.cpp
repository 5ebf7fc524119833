/*
 * Owns the curves in insertion order and keeps two indexes beside them: byName_ maps a name handle
 * to its curve, and nameOf_ maps a curve to the handle it is filed under. A curve can be renamed
 * without the stack knowing, so lookups verify the name they find and fall back to a scan, and
 * Reindex refiles a renamed curve. Every change ends in NotifyChanged, which raises revision_ and
 * calls the listener. Before a curve is deleted, the host closes the documents that still use it.
 */
#include "vesk32/stack/CurveStack.h"

#include <algorithm>

#include "base/Messenger.h"

namespace vesk {

namespace {
constexpr unsigned kIdsDuplicateName = 2070;
}

CurveStack::~CurveStack() {
  for (auto& c : curves_) {
    // Documents close while the curve is still alive; a curve with no graph references skips the
    // host.
    if (c->graphRefCount != 0 && host_ != nullptr) host_->CloseDocumentsUsing(*c);
    c.reset();
  }
}

bool CurveStack::AddCurve(std::unique_ptr<StackObject> curve, bool summarize) {
  if (!curve) return false;
  // A duplicate full name deletes the incoming curve; once warnedDuplicate_ is set, later
  // duplicates are refused without a message.
  if (FindByFullName(curve->fullName.handle()) != nullptr) {
    curve.reset();
    if (!warnedDuplicate_) {
      warnedDuplicate_ = true;
      ShowMessage(kIdsDuplicateName);
    }
    return false;
  }
  StackObject* added = curve.get();
  // The key is the handle at insertion time; nameOf_ keeps it so that removal can find the byName_
  // entry after a rename.
  const TextHandle key = added->fullName.handle();
  curves_.push_back(std::move(curve));
  byName_.insert_or_assign(key, added);
  nameOf_.emplace(added, key);
  if (summarize) added->ComputeSummary();
  NotifyChanged();
  return true;
}

void CurveStack::NotifyChanged() {
  ++revision_;
  if (listener_) listener_();
}

StackObject* CurveStack::FindByFullName(TextHandle fullName) const {
  auto it = byName_.find(fullName);
  if (it == byName_.end()) return nullptr;
  if (it->second->fullName.handle() == fullName) return it->second;
  // Renamed without Reindex: the entry is stale, the stack itself is still right.
  for (const auto& c : curves_)
    if (c->fullName.handle() == fullName) return c.get();
  return nullptr;
}

StackObject* CurveStack::FindByFullName(std::string_view fullName) const {
  // Names are interned: a text that is not in the table names no curve.
  TextHandle h = InternedStringTable::Instance().Find(fullName);
  return FindByFullName(h);
}

bool CurveStack::Contains(const StackObject* curve) const {
  return nameOf_.count(curve) != 0;
}

bool CurveStack::Reindex(const StackObject* curve) {
  auto at = nameOf_.find(curve);
  if (at == nameOf_.end()) return false;
  const TextHandle now = curve->fullName.handle();
  if (now == at->second) return true;
  // A new name that another curve already holds is refused, and both indexes stay as they were.
  if (StackObject* other = FindByFullName(now); other != nullptr && other != curve) return false;
  auto old = byName_.find(at->second);
  // The old entry is erased only if it still points at this curve, so an entry another curve has
  // since taken over survives.
  if (old != byName_.end() && old->second == curve) byName_.erase(old);
  byName_.insert_or_assign(now, const_cast<StackObject*>(curve));
  at->second = now;
  NotifyChanged();
  return true;
}

bool CurveStack::RemoveCurve(const StackObject* curve) {
  auto at = nameOf_.find(curve);
  if (at == nameOf_.end()) return false;
  // The nameOf_ lookup above has established that the curve is on the stack, and curves_ holds
  // every such curve, so it is found here.
  auto it = std::find_if(curves_.begin(), curves_.end(), [&](const auto& c) { return c.get() == curve; });
  std::unique_ptr<StackObject> owned = std::move(*it);
  curves_.erase(it);
  auto named = byName_.find(at->second);
  if (named != byName_.end() && named->second == curve) byName_.erase(named);
  nameOf_.erase(at);
  // Order matters: the curve is taken out of both indexes first, then its documents close while it
  // is still alive, then it is deleted, and only after that are listeners told.
  if (owned->graphRefCount != 0 && host_ != nullptr) host_->CloseDocumentsUsing(*owned);
  owned.reset();  // deleted once the documents have let it go, before anyone is told
  NotifyChanged();
  return true;
}

std::vector<StackObject*> CurveStack::Snapshot() const {
  std::vector<StackObject*> v;
  v.reserve(curves_.size());
  for (const auto& c : curves_) v.push_back(c.get());
  return v;
}

std::vector<StackListRow> StackListRows(const CurveStack& stack, std::uint32_t typeFilter,
                                        std::uint16_t yQuantityFilter) {
  std::vector<StackListRow> rows;
  for (StackObject* c : stack.Snapshot()) {
    if (typeFilter != 0 && c->typeCode != typeFilter) continue;
    // units[1] is matched against the y quantity filter; a filter of 0 lets every curve through.
    if (yQuantityFilter != 0 && c->units[1].quantityId != yQuantityFilter) continue;
    rows.push_back({c->DescribeRow(true, 338), c});
  }
  // Only ASCII A-Z fold to lower case, so the order ignores case for plain letters and uses byte
  // order otherwise; "abc" sorts before "ABD", and stable_sort keeps stack order among equal
  // texts.
  auto lower = [](unsigned char ch) { return (ch >= 'A' && ch <= 'Z') ? ch - 'A' + 'a' : int(ch); };
  std::stable_sort(rows.begin(), rows.end(), [&](const StackListRow& a, const StackListRow& b) {
    return std::lexicographical_compare(a.text.begin(), a.text.end(), b.text.begin(), b.text.end(),
                                        [&](char x, char y) { return lower(x) < lower(y); });
  });
  return rows;
}

}  // namespace vesk
