#pragma once
// The float samples of one curve axis, shared between copies until one of them is written (copy
// on write). The channels of a record all sample at the same times: they hold one time array
// between them instead of a copy each, and a curve whose X is then shifted or edited gets its
// own copy first, so its siblings never see the change.
//
// It reads like std::vector<float>. Any access through a non-const object may write, so it makes
// the array this object's own first; read through a const object to share without copying.
//
//   SampleVector t(std::vector<float>{0, 1, 2});
//   SampleVector u = t;            // shared, nothing copied
//   u[1] = 5;                      // u copies first: t still reads 0, 1, 2
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

namespace vesk {

class SampleVector {
 public:
  using value_type = float;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = float&;
  using const_reference = const float&;
  using iterator = float*;
  using const_iterator = const float*;

  SampleVector() = default;
  SampleVector(std::size_t n, float value) : v_(std::make_shared<std::vector<float>>(n, value)) {}
  SampleVector(std::initializer_list<float> values) : v_(std::make_shared<std::vector<float>>(values)) {}
  // Takes the vector over (move it in to avoid a copy).
  SampleVector(std::vector<float> values)  // NOLINT: as a vector converts
      : v_(std::make_shared<std::vector<float>>(std::move(values))) {}
  SampleVector& operator=(std::vector<float> values) {
    v_ = std::make_shared<std::vector<float>>(std::move(values));
    return *this;
  }
  SampleVector& operator=(std::initializer_list<float> values) {
    v_ = std::make_shared<std::vector<float>>(values);
    return *this;
  }

  // --- reading ---
  std::size_t size() const { return v_ ? v_->size() : 0; }
  bool empty() const { return size() == 0; }
  std::size_t capacity() const { return v_ ? v_->capacity() : 0; }
  const float* data() const { return v_ ? v_->data() : nullptr; }
  const float* begin() const { return data(); }
  const float* end() const { return data() + size(); }
  const float* cbegin() const { return begin(); }
  const float* cend() const { return end(); }
  const float& operator[](std::size_t i) const { return (*v_)[i]; }
  const float& front() const { return v_->front(); }
  const float& back() const { return v_->back(); }
  const std::vector<float>& Vector() const { return v_ ? *v_ : Empty(); }
  operator const std::vector<float>&() const { return Vector(); }  // NOLINT: reads as a vector

  // True when both read the very same array (no copy between them yet).
  bool SharesWith(const SampleVector& other) const { return v_ && v_ == other.v_; }

  // --- writing: the array becomes this object's own first ---
  std::vector<float>& Mutable() {
    if (!v_)
      v_ = std::make_shared<std::vector<float>>();
    else if (v_.use_count() > 1)
      v_ = std::make_shared<std::vector<float>>(*v_);
    return *v_;
  }
  operator std::vector<float>&() { return Mutable(); }  // NOLINT: writes as a vector
  float* data() { return Mutable().data(); }
  float* begin() { return data(); }
  float* end() { return Mutable().data() + v_->size(); }
  float& operator[](std::size_t i) { return Mutable()[i]; }
  float& front() { return Mutable().front(); }
  float& back() { return Mutable().back(); }
  void resize(std::size_t n) { Mutable().resize(n); }
  void resize(std::size_t n, float value) { Mutable().resize(n, value); }
  void reserve(std::size_t n) { Mutable().reserve(n); }
  void push_back(float value) { Mutable().push_back(value); }
  void assign(std::size_t n, float value) { Mutable().assign(n, value); }
  template <class It>
  void assign(It first, It last) {
    Mutable().assign(first, last);
  }
  // Empty, and no longer sharing.
  void clear() { v_.reset(); }
  void shrink_to_fit() {
    if (v_) Mutable().shrink_to_fit();
  }

  friend bool operator==(const SampleVector& a, const SampleVector& b) { return a.Vector() == b.Vector(); }
  friend bool operator==(const SampleVector& a, const std::vector<float>& b) { return a.Vector() == b; }

 private:
  static const std::vector<float>& Empty() {
    static const std::vector<float> none;
    return none;
  }
  std::shared_ptr<std::vector<float>> v_;  // null: empty
};

}  // namespace vesk
