#pragma once
// The owner of one axis array of a curve: a unique_ptr whose constness reaches the array, so that
// reading a const curve never counts as a write. That matters since arrays share their samples
// until written (SampleVector): through a plain unique_ptr every read of a const curve's samples
// would make a private copy of them.
#include <cstddef>
#include <memory>
#include <utility>

#include "vesk32/stack/CurveArray.h"

namespace vesk {

class CurveArrayPtr {
 public:
  CurveArrayPtr() = default;
  CurveArrayPtr(std::nullptr_t) {}                                    // NOLINT: as a unique_ptr
  CurveArrayPtr(std::unique_ptr<CurveArray> p) : p_(std::move(p)) {}  // NOLINT: as a unique_ptr
  CurveArrayPtr& operator=(std::unique_ptr<CurveArray> p) {
    p_ = std::move(p);
    return *this;
  }
  CurveArrayPtr& operator=(std::nullptr_t) {
    p_.reset();
    return *this;
  }

  const CurveArray* get() const { return p_.get(); }
  CurveArray* get() { return p_.get(); }
  const CurveArray* operator->() const { return p_.get(); }
  CurveArray* operator->() { return p_.get(); }
  const CurveArray& operator*() const { return *p_; }
  CurveArray& operator*() { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  void reset(CurveArray* p = nullptr) { p_.reset(p); }
  CurveArray* release() { return p_.release(); }
  // Hands the array over as a plain unique_ptr.
  std::unique_ptr<CurveArray> Take() { return std::move(p_); }
  void swap(CurveArrayPtr& other) noexcept { p_.swap(other.p_); }

  friend bool operator==(const CurveArrayPtr& a, std::nullptr_t) { return a.p_ == nullptr; }

 private:
  std::unique_ptr<CurveArray> p_;
};

}  // namespace vesk
