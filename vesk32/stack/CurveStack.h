#pragma once
// The stack: the one ordered list of curves of the program, keyed by full name. It owns every
// curve it accepts.
//
//   CurveStack stack;                 // the main frame's; stack.SetDocumentHost(&frame)
//   stack.BeginLoad();                // before each load: the duplicate message shows once
//   bool added = stack.AddCurve(std::move(curve), true);   // refuses a full name already there
//   StackObject* c = stack.FindByFullName(name);
//   stack.RemoveCurve(c);             // closes the documents that show it, then deletes it
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vesk32/stack/CurveDocumentHost.h"
#include "vesk32/stack/StackObject.h"

namespace vesk {

class CurveStack {
 public:
  explicit CurveStack(CurveDocumentHost* host = nullptr) : host_(host) {}
  // Closes the documents using each curve, then deletes the curves (in stack order).
  ~CurveStack();
  CurveStack(const CurveStack&) = delete;
  CurveStack& operator=(const CurveStack&) = delete;

  void SetDocumentHost(CurveDocumentHost* host) { host_ = host; }

  // Clears warnedDuplicate: the next refused curve shows message 2070 again.
  void BeginLoad() { warnedDuplicate_ = false; }
  bool WarnedDuplicate() const { return warnedDuplicate_; }

  // Appends the curve unless one with its full name is on the stack: then the curve is deleted,
  // message 2070 is shown once per load, and false returned. With `summarize` the curve's
  // ComputeSummary runs after it is appended.
  bool AddCurve(std::unique_ptr<StackObject> curve, bool summarize = true);

  StackObject* FindByFullName(TextHandle fullName) const;
  StackObject* FindByFullName(std::string_view fullName) const;
  bool Contains(const StackObject* curve) const;

  // False when the curve is not on the stack. Otherwise unlinks it, lets every document that
  // uses it close (when graphRefCount is non-zero), and deletes it.
  bool RemoveCurve(const StackObject* curve);

  // Call after changing the names of a curve on the stack: its full name is looked up again.
  // False when the curve is not on the stack or its new name belongs to another curve (the
  // curve then stays found under its old name).
  bool Reindex(const StackObject* curve);

  // Every change of the list (a curve added, removed or renamed) and every NotifyChanged counts
  // up the revision and tells the listener. Loads add many curves in a row: a listener that
  // redraws should defer the work and compare revisions.
  using ChangeListener = std::function<void()>;
  void SetChangeListener(ChangeListener listener) { listener_ = std::move(listener); }
  std::uint64_t revision() const { return revision_; }
  // A curve's units, bases or data changed in place.
  void NotifyChanged();

  // All curves in stack order (first added first).
  std::vector<StackObject*> Snapshot() const;
  std::size_t size() const { return curves_.size(); }
  bool empty() const { return curves_.empty(); }
  StackObject* at(std::size_t i) const { return curves_[i].get(); }

 private:
  CurveDocumentHost* host_ = nullptr;
  bool warnedDuplicate_ = false;
  std::uint64_t revision_ = 0;
  ChangeListener listener_;
  std::vector<std::unique_ptr<StackObject>> curves_;
  // Full names compare by interned handle (exact text); the index keeps lookups and the
  // duplicate check of AddCurve constant-time however many curves a file brings.
  std::unordered_map<TextHandle, StackObject*> byName_;
  std::unordered_map<const StackObject*, TextHandle> nameOf_;  // the key each curve is indexed under
};

// One row of a list that shows curves: the tab-separated DescribeRow text and the curve.
struct StackListRow {
  std::string text;
  StackObject* curve = nullptr;
};
// The rows of a curve list: every curve whose type code equals `typeFilter` (0: all) and whose
// Y quantity equals `yQuantityFilter` (0: all), in the alphabetical order of their texts
// (without regard to case; equal texts keep stack order), as every curve list shows them.
std::vector<StackListRow> StackListRows(const CurveStack& stack, std::uint32_t typeFilter = 0,
                                        std::uint16_t yQuantityFilter = 0);

}  // namespace vesk
