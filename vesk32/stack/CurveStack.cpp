#include "vesk32/stack/CurveStack.h"

#include <algorithm>

#include "base/Messenger.h"

namespace vesk {

namespace {
constexpr unsigned kIdsDuplicateName = 2070;
}

CurveStack::~CurveStack() {
  for (auto& c : curves_) {
    if (c->graphRefCount != 0 && host_ != nullptr) host_->CloseDocumentsUsing(*c);
    c.reset();
  }
}

bool CurveStack::AddCurve(std::unique_ptr<StackObject> curve, bool summarize) {
  if (!curve) return false;
  if (FindByFullName(curve->fullName.handle()) != nullptr) {
    curve.reset();
    if (!warnedDuplicate_) {
      warnedDuplicate_ = true;
      ShowMessage(kIdsDuplicateName);
    }
    return false;
  }
  StackObject* added = curve.get();
  curves_.push_back(std::move(curve));
  if (summarize) added->ComputeSummary();
  return true;
}

StackObject* CurveStack::FindByFullName(TextHandle fullName) const {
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
  return std::any_of(curves_.begin(), curves_.end(), [&](const auto& c) { return c.get() == curve; });
}

bool CurveStack::RemoveCurve(const StackObject* curve) {
  auto it = std::find_if(curves_.begin(), curves_.end(), [&](const auto& c) { return c.get() == curve; });
  if (it == curves_.end()) return false;
  std::unique_ptr<StackObject> owned = std::move(*it);
  curves_.erase(it);
  if (owned->graphRefCount != 0 && host_ != nullptr) host_->CloseDocumentsUsing(*owned);
  return true;  // `owned` deletes the curve after the documents have let it go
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
    if (yQuantityFilter != 0 && c->units[1].quantityId != yQuantityFilter) continue;
    rows.push_back({c->DescribeRow(true, 338), c});
  }
  auto lower = [](unsigned char ch) { return (ch >= 'A' && ch <= 'Z') ? ch - 'A' + 'a' : int(ch); };
  std::stable_sort(rows.begin(), rows.end(), [&](const StackListRow& a, const StackListRow& b) {
    return std::lexicographical_compare(a.text.begin(), a.text.end(), b.text.begin(), b.text.end(),
                                        [&](char x, char y) { return lower(x) < lower(y); });
  });
  return rows;
}

}  // namespace vesk
