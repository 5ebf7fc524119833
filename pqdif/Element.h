#pragma once
// The element tree of a PQDIF record body: collections of tagged children, scalars and
// vectors of typed values.
//
// Building a body for the writer (see pqdif/Writer.h for writing it):
//
//   pqdif::CPQDIF_E_Collection obs(pqdif::tagRecObservation);
//   obs.AddText(pqdif::tagObservationName, "Fault 1");
//   obs.AddTimestamp(pqdif::tagTimeStart, pqdif::TimestampPQDIF::FromUnixSeconds(t0));
//   obs.AddUInt4(pqdif::tagTriggerMethodID, pqdif::ID_TRIGGER_METH_NONE);
//   auto& inst = obs.AddCollection(pqdif::tagChannelInstances).AddCollection(pqdif::tagOneChannelInst);
//   inst.AddUInt4(pqdif::tagChannelDefnIdx, 0);
//   auto& ser = inst.AddCollection(pqdif::tagSeriesInstances).AddCollection(pqdif::tagOneSeriesInstance);
//   ser.AddReal8(pqdif::tagSeriesBaseQuantity, 1.0);
//   ser.AddReal8Vector(pqdif::tagSeriesValues, samples);   // std::span<const double>
//
// Children of a collection are kept sorted by tag (bytewise GUID order); children with the
// same tag keep the order in which they were added, so repeated tags (one per channel)
// stay in order.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pqdif/Guid.h"
#include "pqdif/PhysicalTypes.h"
#include "pqdif/dictionary/Tags.h"

namespace pqdif {

class CPQDIFRecord;

enum ElementType : int {
  ID_ELEMENT_TYPE_COLLECTION = 1,
  ID_ELEMENT_TYPE_SCALAR = 2,
  ID_ELEMENT_TYPE_VECTOR = 3
};

// Growable byte array that does not zero what it is about to overwrite.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(const ByteBuffer& o) { Assign(o.data(), o.size()); }
  ByteBuffer& operator=(const ByteBuffer& o) {
    if (this != &o) Assign(o.data(), o.size());
    return *this;
  }
  ByteBuffer(ByteBuffer&&) noexcept = default;
  ByteBuffer& operator=(ByteBuffer&&) noexcept = default;

  uint8_t* data() { return p_.get(); }
  const uint8_t* data() const { return p_.get(); }
  size_t size() const { return size_; }
  size_t capacity() const { return cap_; }
  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  // Keeps the first min(size, n) bytes; new bytes are left uninitialised.
  void resize_uninitialized(size_t n);
  // New bytes are zero.
  void resize(size_t n);
  void reserve(size_t n);
  void Assign(const uint8_t* src, size_t n);
  void Append(const uint8_t* src, size_t n);
  // Frees the memory.
  void Release() {
    p_.reset();
    size_ = cap_ = 0;
  }

 private:
  std::unique_ptr<uint8_t[]> p_;
  size_t size_ = 0;
  size_t cap_ = 0;
};

class CPQDIF_Element {
 public:
  virtual ~CPQDIF_Element() = default;
  virtual int GetElementType() const = 0;
  // Sets the record told about changes (collections pass it to every child).
  virtual void SetOwner(CPQDIFRecord* owner) { owner_ = owner; }
  virtual bool SetPhysicalType(int physicalType);
  virtual std::unique_ptr<CPQDIF_Element> Clone() const = 0;
  // Deep comparison of tag, types and values (collections: children in order).
  virtual bool Equals(const CPQDIF_Element& other) const = 0;

  const Guid& GetTag() const { return tag_; }
  void SetTag(const Guid& tag) { tag_ = tag; }
  int GetPhysicalType() const { return physicalType_; }
  CPQDIFRecord* GetOwner() const { return owner_; }

 protected:
  CPQDIF_Element(const Guid& tag, int physicalType) : tag_(tag), physicalType_(physicalType) {}
  CPQDIF_Element(const CPQDIF_Element& o) : tag_(o.tag_), physicalType_(o.physicalType_) {}
  CPQDIF_Element(CPQDIF_Element&&) noexcept = default;
  CPQDIF_Element& operator=(const CPQDIF_Element& o) {
    tag_ = o.tag_;
    physicalType_ = o.physicalType_;
    return *this;
  }
  CPQDIF_Element& operator=(CPQDIF_Element&&) noexcept = default;
  void MarkModified();

  Guid tag_;
  int physicalType_ = 0;
  CPQDIFRecord* owner_ = nullptr;
};

class CPQDIF_E_Scalar;
class CPQDIF_E_Vector;

class CPQDIF_E_Collection : public CPQDIF_Element {
 public:
  explicit CPQDIF_E_Collection(const Guid& tag = tagBlank) : CPQDIF_Element(tag, 0) {}
  CPQDIF_E_Collection(const CPQDIF_E_Collection& o);
  CPQDIF_E_Collection(CPQDIF_E_Collection&&) noexcept = default;
  CPQDIF_E_Collection& operator=(const CPQDIF_E_Collection& o);
  CPQDIF_E_Collection& operator=(CPQDIF_E_Collection&&) noexcept = default;
  int GetElementType() const override { return ID_ELEMENT_TYPE_COLLECTION; }
  void SetOwner(CPQDIFRecord* owner) override;
  std::unique_ptr<CPQDIF_Element> Clone() const override;
  bool Equals(const CPQDIF_Element& other) const override;

  int GetCount() const { return int(children_.size()); }
  // Null outside 0..count-1.
  CPQDIF_Element* GetElement(int i) const;
  // First child with that tag whose element type matches (-1 matches any).
  CPQDIF_Element* Find(const Guid& tag, int elementType = -1) const;
  CPQDIF_E_Collection* FindCollection(const Guid& tag) const;
  CPQDIF_E_Scalar* FindScalar(const Guid& tag) const;
  CPQDIF_E_Vector* FindVector(const Guid& tag) const;

  // Inserts behind all children with an equal or smaller tag; null is ignored.
  CPQDIF_Element* Add(std::unique_ptr<CPQDIF_Element> child);
  // Replaces the first child with the same tag, else adds.
  CPQDIF_Element* Set(std::unique_ptr<CPQDIF_Element> child);
  // Removes and destroys child i; false outside the range.
  bool Remove(int i);

  // Builders (each adds a new child and returns it).
  CPQDIF_E_Collection& AddCollection(const Guid& tag);
  CPQDIF_E_Scalar& AddScalar(const Guid& tag, int physicalType, const void* value);
  CPQDIF_E_Scalar& AddUInt4(const Guid& tag, uint32_t v);
  CPQDIF_E_Scalar& AddInt4(const Guid& tag, int32_t v);
  CPQDIF_E_Scalar& AddBool4(const Guid& tag, bool v);
  CPQDIF_E_Scalar& AddReal4(const Guid& tag, float v);
  CPQDIF_E_Scalar& AddReal8(const Guid& tag, double v);
  CPQDIF_E_Scalar& AddGuid(const Guid& tag, const Guid& v);
  CPQDIF_E_Scalar& AddTimestamp(const Guid& tag, const TimestampPQDIF& v);
  CPQDIF_E_Vector& AddVector(const Guid& tag, int physicalType, const void* values, size_t count);
  CPQDIF_E_Vector& AddUInt4Vector(const Guid& tag, std::span<const uint32_t> v);
  CPQDIF_E_Vector& AddInt2Vector(const Guid& tag, std::span<const int16_t> v);
  CPQDIF_E_Vector& AddInt4Vector(const Guid& tag, std::span<const int32_t> v);
  CPQDIF_E_Vector& AddReal4Vector(const Guid& tag, std::span<const float> v);
  CPQDIF_E_Vector& AddReal8Vector(const Guid& tag, std::span<const double> v);
  // Text as CHAR1 (or CHAR2 when `char2`), terminated by a zero unit.
  CPQDIF_E_Vector& AddText(const Guid& tag, std::string_view text, bool char2 = false);

  // Add or set (replace the first of the same tag) by a flag; null text adds nothing.
  bool AddOrSetText(const Guid& tag, const char* text, bool set);
  bool AddOrSetUInt4Vector(const Guid& tag, std::span<const uint32_t> v, bool set);
  bool AddOrSetTimestamp(const Guid& tag, const TimestampPQDIF& v, bool set);

  const std::vector<std::unique_ptr<CPQDIF_Element>>& Children() const { return children_; }

 private:
  std::vector<std::unique_ptr<CPQDIF_Element>> children_;
};

class CPQDIF_E_Scalar : public CPQDIF_Element {
 public:
  explicit CPQDIF_E_Scalar(const Guid& tag = tagBlank, int physicalType = 0)
      : CPQDIF_Element(tag, physicalType) {}
  int GetElementType() const override { return ID_ELEMENT_TYPE_SCALAR; }
  std::unique_ptr<CPQDIF_Element> Clone() const override;
  bool Equals(const CPQDIF_Element& other) const override;

  // Copies as many bytes as the type's size (at most 16); the rest of the value is zero.
  void Set(int physicalType, const void* value);
  // Fails when the type is 0.
  bool GetRaw(int& physicalType, uint8_t value[16]) const;
  const uint8_t* RawValue() const { return value_; }

  // Typed getters fail unless the physical type matches.
  bool GetUInt4(uint32_t& v) const;
  bool GetBool4(bool& v) const;
  bool GetReal8(double& v) const;
  bool GetGuid(Guid& v) const;
  bool GetTimestamp(TimestampPQDIF& v) const;
  void SetTimestamp(const TimestampPQDIF& v);
  // Numeric value by the conversion rules (complex and GUID give 0); false for unknown types.
  bool GetValueAsReal(double& v) const;

 private:
  uint8_t value_[16] = {};
};

class CPQDIF_E_Vector : public CPQDIF_Element {
 public:
  explicit CPQDIF_E_Vector(const Guid& tag = tagBlank, int physicalType = 0)
      : CPQDIF_Element(tag, physicalType) {}
  int GetElementType() const override { return ID_ELEMENT_TYPE_VECTOR; }
  // Keeps the count: the data is resized to count x new size.
  bool SetPhysicalType(int physicalType) override;
  std::unique_ptr<CPQDIF_Element> Clone() const override;
  bool Equals(const CPQDIF_Element& other) const override;

  size_t GetCount() const;
  // New values are zero.
  bool SetCount(size_t count);
  // Sets type, count and data in one go (no zero fill).
  void Assign(int physicalType, const void* values, size_t count);
  const uint8_t* GetData() const { return data_.data(); }
  uint8_t* GetData() { return data_.data(); }
  size_t GetDataSize() const { return data_.size(); }

  // Value i copied out (PhysicalTypeSize bytes); false outside 0..count-1.
  bool GetValue(size_t i, void* out) const;
  bool GetValueAsReal(size_t i, double& v) const;
  // Every value as a real number, appended to `out`; false for types without a conversion.
  bool GetValuesAsReal(std::vector<double>& out) const;

  void SetUInt4Values(std::span<const uint32_t> v);
  // Copies up to `n` values when the type is UNS_INTEGER4; gives how many were copied.
  size_t GetUInt4Values(uint32_t* out, size_t n) const;
  bool SetReal8(size_t i, double v);
  bool GetReal8(size_t i, double& v) const;

  // CHAR1 or CHAR2 by the current type (CHAR1 when the type is neither).
  void SetText(std::string_view text);
  // CHAR1: bytes up to the first zero (never past the count); CHAR2: count-1 low bytes.
  bool GetText(std::string& out) const;

 private:
  ByteBuffer data_;
};

// Makes an element by element type (1, 2 or 3); null for anything else.
std::unique_ptr<CPQDIF_Element> MakeElement(int elementType, const Guid& tag = tagBlank);

// Converts one stored value to a real number; false for types without a conversion.
bool ValueAsReal(int physicalType, const uint8_t* p, double& v);

}  // namespace pqdif
