/*
 * Implements the in-memory PQDIF element tree. It has a growable byte buffer, scalars holding one
 * value of up to 16 bytes, vectors holding a packed array of one physical type, and collections
 * whose children stay sorted by tag. Every change calls MarkModified, which flags the owning
 * record when one is set. Collections pass their owner down to each child on Add, Set and
 * SetOwner. Raw bytes are read through memcpy into typed locals, so they need no alignment, and
 * ValueAsReal widens them to double for scalars and vectors alike.
 */
#include "pqdif/Element.h"

#include <algorithm>
#include <cstring>

#include "pqdif/Record.h"

namespace pqdif {

// ---- ByteBuffer ------------------------------------------------------------------------

void ByteBuffer::reserve(size_t n) {
  // The buffer never shrinks its block. Growing copies only the live size_ bytes into a new,
  // uninitialized block.
  if (n <= cap_) return;
  auto p = std::make_unique_for_overwrite<uint8_t[]>(n);
  if (size_) std::memcpy(p.get(), p_.get(), size_);
  p_ = std::move(p);
  cap_ = n;
}

void ByteBuffer::resize_uninitialized(size_t n) {
  // Grows to at least 1.5 times the old capacity, so repeated Append calls stay amortized linear.
  // For example, with a capacity of 100, asking for 101 reserves 150. The new bytes are left
  // uninitialized.
  if (n > cap_) reserve(std::max(n, cap_ + cap_ / 2));
  size_ = n;
}

void ByteBuffer::resize(size_t n) {
  size_t old = size_;
  resize_uninitialized(n);
  // Only the bytes past the old size are zeroed. Shrinking keeps the capacity and the leading
  // contents.
  if (n > old) std::memset(p_.get() + old, 0, n - old);
}

void ByteBuffer::Assign(const uint8_t* src, size_t n) {
  // size_ is cleared before reserve, so reserve copies none of the old contents into the new
  // block.
  size_ = 0;
  if (n > cap_) {
    p_.reset();
    cap_ = 0;
    reserve(n);
  }
  if (n) std::memcpy(p_.get(), src, n);
  size_ = n;
}

void ByteBuffer::Append(const uint8_t* src, size_t n) {
  size_t old = size_;
  // The appended bytes land after the old contents; growth follows resize_uninitialized's 1.5
  // times rule.
  resize_uninitialized(old + n);
  if (n) std::memcpy(p_.get() + old, src, n);
}

// ---- Element ---------------------------------------------------------------------------

void CPQDIF_Element::MarkModified() {
  // An element not yet placed in a record has a null owner_, and changing it flags nothing.
  if (owner_) owner_->SetModified(true);
}

// The base only records the type. The vector's override also resizes its data to keep the count.
bool CPQDIF_Element::SetPhysicalType(int physicalType) {
  physicalType_ = physicalType;
  MarkModified();
  return true;
}

// Any other element type gives nullptr, which callers must check.
std::unique_ptr<CPQDIF_Element> MakeElement(int elementType, const Guid& tag) {
  switch (elementType) {
    case ID_ELEMENT_TYPE_COLLECTION:
      return std::make_unique<CPQDIF_E_Collection>(tag);
    case ID_ELEMENT_TYPE_SCALAR:
      return std::make_unique<CPQDIF_E_Scalar>(tag);
    case ID_ELEMENT_TYPE_VECTOR:
      return std::make_unique<CPQDIF_E_Vector>(tag);
    default:
      return nullptr;
  }
}

namespace {
template <class T>
T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
}  // namespace

// Booleans and characters are read as signed integers of their width. Complex and GUID values
// count as read with 0.0. Any other type returns false and leaves v as it was.
bool ValueAsReal(int t, const uint8_t* p, double& v) {
  switch (t) {
    case ID_PHYS_TYPE_BOOLEAN1:
    case ID_PHYS_TYPE_CHAR1:
    case ID_PHYS_TYPE_INTEGER1:
      v = Load<int8_t>(p);
      return true;
    case ID_PHYS_TYPE_BOOLEAN2:
    case ID_PHYS_TYPE_CHAR2:
    case ID_PHYS_TYPE_INTEGER2:
      v = Load<int16_t>(p);
      return true;
    case ID_PHYS_TYPE_BOOLEAN4:
    case ID_PHYS_TYPE_INTEGER4:
      v = Load<int32_t>(p);
      return true;
    case ID_PHYS_TYPE_UNS_INTEGER1:
      v = Load<uint8_t>(p);
      return true;
    case ID_PHYS_TYPE_UNS_INTEGER2:
      v = Load<uint16_t>(p);
      return true;
    case ID_PHYS_TYPE_UNS_INTEGER4:
      v = Load<uint32_t>(p);
      return true;
    case ID_PHYS_TYPE_REAL4:
      v = Load<float>(p);
      return true;
    case ID_PHYS_TYPE_REAL8:
      v = Load<double>(p);
      return true;
    case ID_PHYS_TYPE_TIMESTAMPPQDIF:
      // Days plus the fraction of a day. For example, days 3 and seconds 43200 give 3 +
      // 43200/86400 = 3.5.
      v = double(Load<uint32_t>(p)) + Load<double>(p + 4) * (1.0 / 86400.0);
      return true;
    case ID_PHYS_TYPE_COMPLEX8:
    case ID_PHYS_TYPE_COMPLEX16:
    case ID_PHYS_TYPE_GUID:
      v = 0.0;
      return true;
    default:
      return false;
  }
}

// ---- Collection ------------------------------------------------------------------------

CPQDIF_E_Collection::CPQDIF_E_Collection(const CPQDIF_E_Collection& o) : CPQDIF_Element(o) {
  // A deep copy: each child is cloned through its own virtual Clone.
  children_.reserve(o.children_.size());
  for (auto& c : o.children_) children_.push_back(c->Clone());
}

CPQDIF_E_Collection& CPQDIF_E_Collection::operator=(const CPQDIF_E_Collection& o) {
  if (this == &o) return *this;
  // The move assignment replaces owner_ with the copy's, so the previous owner is saved and set
  // again. SetOwner then carries it down to every new child.
  CPQDIF_E_Collection copy(o);
  CPQDIFRecord* owner = owner_;
  *this = std::move(copy);
  SetOwner(owner);
  return *this;
}

std::unique_ptr<CPQDIF_Element> CPQDIF_E_Collection::Clone() const {
  return std::make_unique<CPQDIF_E_Collection>(*this);
}

// Two collections are equal when the tags match and the children match pairwise in order. Owners
// are not compared.
bool CPQDIF_E_Collection::Equals(const CPQDIF_Element& other) const {
  if (other.GetElementType() != ID_ELEMENT_TYPE_COLLECTION || other.GetTag() != tag_) return false;
  auto& o = static_cast<const CPQDIF_E_Collection&>(other);
  if (o.children_.size() != children_.size()) return false;
  for (size_t i = 0; i < children_.size(); ++i)
    if (!children_[i]->Equals(*o.children_[i])) return false;
  return true;
}

void CPQDIF_E_Collection::SetOwner(CPQDIFRecord* owner) {
  owner_ = owner;
  // Recurses, so nested collections and their leaves all point at the same record.
  for (auto& c : children_) c->SetOwner(owner);
}

CPQDIF_Element* CPQDIF_E_Collection::GetElement(int i) const {
  // A negative or too-large index gives nullptr instead of failing.
  return i >= 0 && size_t(i) < children_.size() ? children_[size_t(i)].get() : nullptr;
}

CPQDIF_Element* CPQDIF_E_Collection::Find(const Guid& tag, int elementType) const {
  // The binary search relies on children_ staying sorted by tag; Add and Set both keep that order.
  // Several children may share a tag. The loop walks that run and returns the first child of the
  // wanted type, or any type when elementType is -1.
  auto it = std::lower_bound(
      children_.begin(), children_.end(), tag,
      [](const std::unique_ptr<CPQDIF_Element>& e, const Guid& k) { return e->GetTag() < k; });
  for (; it != children_.end() && (*it)->GetTag() == tag; ++it)
    if (elementType == -1 || (*it)->GetElementType() == elementType) return it->get();
  return nullptr;
}

CPQDIF_E_Collection* CPQDIF_E_Collection::FindCollection(const Guid& tag) const {
  // The cast holds because Find returned only an element of the collection type.
  return static_cast<CPQDIF_E_Collection*>(Find(tag, ID_ELEMENT_TYPE_COLLECTION));
}
CPQDIF_E_Scalar* CPQDIF_E_Collection::FindScalar(const Guid& tag) const {
  return static_cast<CPQDIF_E_Scalar*>(Find(tag, ID_ELEMENT_TYPE_SCALAR));
}
CPQDIF_E_Vector* CPQDIF_E_Collection::FindVector(const Guid& tag) const {
  return static_cast<CPQDIF_E_Vector*>(Find(tag, ID_ELEMENT_TYPE_VECTOR));
}

CPQDIF_Element* CPQDIF_E_Collection::Add(std::unique_ptr<CPQDIF_Element> child) {
  if (!child) return nullptr;
  child->SetOwner(owner_);
  CPQDIF_Element* raw = child.get();
  // Fast path: children usually arrive in order.
  if (children_.empty() || !(child->GetTag() < children_.back()->GetTag())) {
    children_.push_back(std::move(child));
  } else {
    auto it = std::upper_bound(
        children_.begin(), children_.end(), raw->GetTag(),
        [](const Guid& k, const std::unique_ptr<CPQDIF_Element>& e) { return k < e->GetTag(); });
    children_.insert(it, std::move(child));
  }
  MarkModified();
  return raw;
}

CPQDIF_Element* CPQDIF_E_Collection::Set(std::unique_ptr<CPQDIF_Element> child) {
  if (!child) return nullptr;
  for (auto& c : children_) {
    // A linear scan replaces only the first child with this tag, which keeps the sorted order. The
    // old child is destroyed. With no match, the call falls through to Add.
    if (c->GetTag() == child->GetTag()) {
      child->SetOwner(owner_);
      c = std::move(child);
      MarkModified();
      return c.get();
    }
  }
  return Add(std::move(child));
}

bool CPQDIF_E_Collection::Remove(int i) {
  if (i < 0 || size_t(i) >= children_.size()) return false;
  // erase shifts the later children down, so the tag order holds. Indices past i drop by one.
  children_.erase(children_.begin() + i);
  MarkModified();
  return true;
}

CPQDIF_E_Collection& CPQDIF_E_Collection::AddCollection(const Guid& tag) {
  // Add returns nullptr only for a null child, and a fresh child is never null here, so the
  // dereference holds.
  return *static_cast<CPQDIF_E_Collection*>(Add(std::make_unique<CPQDIF_E_Collection>(tag)));
}

CPQDIF_E_Scalar& CPQDIF_E_Collection::AddScalar(const Guid& tag, int physicalType, const void* value) {
  auto s = std::make_unique<CPQDIF_E_Scalar>(tag);
  s->Set(physicalType, value);
  return *static_cast<CPQDIF_E_Scalar*>(Add(std::move(s)));
}
CPQDIF_E_Scalar& CPQDIF_E_Collection::AddUInt4(const Guid& tag, uint32_t v) {
  return AddScalar(tag, ID_PHYS_TYPE_UNS_INTEGER4, &v);
}
CPQDIF_E_Scalar& CPQDIF_E_Collection::AddInt4(const Guid& tag, int32_t v) {
  return AddScalar(tag, ID_PHYS_TYPE_INTEGER4, &v);
}
CPQDIF_E_Scalar& CPQDIF_E_Collection::AddBool4(const Guid& tag, bool v) {
  // The bool is stored as a four-byte 0 or 1.
  uint32_t x = v ? 1 : 0;
  return AddScalar(tag, ID_PHYS_TYPE_BOOLEAN4, &x);
}
CPQDIF_E_Scalar& CPQDIF_E_Collection::AddReal4(const Guid& tag, float v) {
  return AddScalar(tag, ID_PHYS_TYPE_REAL4, &v);
}
CPQDIF_E_Scalar& CPQDIF_E_Collection::AddReal8(const Guid& tag, double v) {
  return AddScalar(tag, ID_PHYS_TYPE_REAL8, &v);
}
CPQDIF_E_Scalar& CPQDIF_E_Collection::AddGuid(const Guid& tag, const Guid& v) {
  // The GUID's 16 raw bytes are copied as they stand.
  return AddScalar(tag, ID_PHYS_TYPE_GUID, v.b.data());
}
CPQDIF_E_Scalar& CPQDIF_E_Collection::AddTimestamp(const Guid& tag, const TimestampPQDIF& v) {
  // SetTimestamp packs days and seconds into the 12-byte layout before the child is added.
  auto s = std::make_unique<CPQDIF_E_Scalar>(tag);
  s->SetTimestamp(v);
  return *static_cast<CPQDIF_E_Scalar*>(Add(std::move(s)));
}

CPQDIF_E_Vector& CPQDIF_E_Collection::AddVector(const Guid& tag, int physicalType, const void* values,
                                                size_t count) {
  auto v = std::make_unique<CPQDIF_E_Vector>(tag);
  // A null values pointer makes count zeroed elements of the type.
  v->Assign(physicalType, values, count);
  return *static_cast<CPQDIF_E_Vector*>(Add(std::move(v)));
}
CPQDIF_E_Vector& CPQDIF_E_Collection::AddUInt4Vector(const Guid& tag, std::span<const uint32_t> v) {
  return AddVector(tag, ID_PHYS_TYPE_UNS_INTEGER4, v.data(), v.size());
}
CPQDIF_E_Vector& CPQDIF_E_Collection::AddInt2Vector(const Guid& tag, std::span<const int16_t> v) {
  return AddVector(tag, ID_PHYS_TYPE_INTEGER2, v.data(), v.size());
}
CPQDIF_E_Vector& CPQDIF_E_Collection::AddInt4Vector(const Guid& tag, std::span<const int32_t> v) {
  return AddVector(tag, ID_PHYS_TYPE_INTEGER4, v.data(), v.size());
}
CPQDIF_E_Vector& CPQDIF_E_Collection::AddReal4Vector(const Guid& tag, std::span<const float> v) {
  return AddVector(tag, ID_PHYS_TYPE_REAL4, v.data(), v.size());
}
CPQDIF_E_Vector& CPQDIF_E_Collection::AddReal8Vector(const Guid& tag, std::span<const double> v) {
  return AddVector(tag, ID_PHYS_TYPE_REAL8, v.data(), v.size());
}
CPQDIF_E_Vector& CPQDIF_E_Collection::AddText(const Guid& tag, std::string_view text, bool char2) {
  // char2 picks two-byte characters; otherwise one-byte characters.
  auto v = std::make_unique<CPQDIF_E_Vector>(tag, char2 ? ID_PHYS_TYPE_CHAR2 : ID_PHYS_TYPE_CHAR1);
  v->SetText(text);
  return *static_cast<CPQDIF_E_Vector*>(Add(std::move(v)));
}

bool CPQDIF_E_Collection::AddOrSetText(const Guid& tag, const char* text, bool set) {
  // A null text adds nothing and returns false. When set is true, an existing child with the tag
  // is replaced.
  if (!text) return false;
  auto v = std::make_unique<CPQDIF_E_Vector>(tag, ID_PHYS_TYPE_CHAR1);
  v->SetText(text);
  set ? Set(std::move(v)) : Add(std::move(v));
  return true;
}
bool CPQDIF_E_Collection::AddOrSetUInt4Vector(const Guid& tag, std::span<const uint32_t> values, bool set) {
  auto v = std::make_unique<CPQDIF_E_Vector>(tag);
  v->SetUInt4Values(values);
  set ? Set(std::move(v)) : Add(std::move(v));
  return true;
}
bool CPQDIF_E_Collection::AddOrSetTimestamp(const Guid& tag, const TimestampPQDIF& t, bool set) {
  auto s = std::make_unique<CPQDIF_E_Scalar>(tag);
  s->SetTimestamp(t);
  set ? Set(std::move(s)) : Add(std::move(s));
  return true;
}

// ---- Scalar ----------------------------------------------------------------------------

std::unique_ptr<CPQDIF_Element> CPQDIF_E_Scalar::Clone() const {
  return std::make_unique<CPQDIF_E_Scalar>(*this);
}

bool CPQDIF_E_Scalar::Equals(const CPQDIF_Element& other) const {
  if (other.GetElementType() != ID_ELEMENT_TYPE_SCALAR || other.GetTag() != tag_ ||
      other.GetPhysicalType() != physicalType_)
    return false;
  auto& o = static_cast<const CPQDIF_E_Scalar&>(other);
  // Only the bytes of the type's size are compared. Set zeroes the rest of the 16-byte store.
  return std::memcmp(value_, o.value_, size_t(PhysicalTypeSize(physicalType_))) == 0;
}

void CPQDIF_E_Scalar::Set(int physicalType, const void* value) {
  physicalType_ = physicalType;
  // Zeroing first leaves the unused tail at zero. A null value gives the all-zero value of the
  // type.
  std::memset(value_, 0, sizeof value_);
  if (value) std::memcpy(value_, value, size_t(PhysicalTypeSize(physicalType)));
  MarkModified();
}

bool CPQDIF_E_Scalar::GetRaw(int& physicalType, uint8_t value[16]) const {
  // Physical type 0 means the scalar was never set.
  if (physicalType_ == 0) return false;
  physicalType = physicalType_;
  std::memcpy(value, value_, 16);
  return true;
}

// Each typed getter needs exactly its own type and returns false otherwise, with no conversion.
// GetValueAsReal converts.
bool CPQDIF_E_Scalar::GetUInt4(uint32_t& v) const {
  if (physicalType_ != ID_PHYS_TYPE_UNS_INTEGER4) return false;
  v = Load<uint32_t>(value_);
  return true;
}
bool CPQDIF_E_Scalar::GetBool4(bool& v) const {
  if (physicalType_ != ID_PHYS_TYPE_BOOLEAN4) return false;
  v = Load<uint32_t>(value_) != 0;
  return true;
}
bool CPQDIF_E_Scalar::GetReal8(double& v) const {
  if (physicalType_ != ID_PHYS_TYPE_REAL8) return false;
  v = Load<double>(value_);
  return true;
}
bool CPQDIF_E_Scalar::GetGuid(Guid& v) const {
  if (physicalType_ != ID_PHYS_TYPE_GUID) return false;
  std::memcpy(v.b.data(), value_, 16);
  return true;
}
bool CPQDIF_E_Scalar::GetTimestamp(TimestampPQDIF& v) const {
  if (physicalType_ != ID_PHYS_TYPE_TIMESTAMPPQDIF) return false;
  v.days = Load<uint32_t>(value_);
  v.seconds = Load<double>(value_ + 4);
  return true;
}
void CPQDIF_E_Scalar::SetTimestamp(const TimestampPQDIF& t) {
  // Packs the timestamp as 4 bytes of days followed by 8 bytes of seconds. GetTimestamp and
  // ValueAsReal read the seconds at offset 4.
  uint8_t b[12];
  std::memcpy(b, &t.days, 4);
  std::memcpy(b + 4, &t.seconds, 8);
  Set(ID_PHYS_TYPE_TIMESTAMPPQDIF, b);
}
bool CPQDIF_E_Scalar::GetValueAsReal(double& v) const {
  return ValueAsReal(physicalType_, value_, v);
}

// ---- Vector ----------------------------------------------------------------------------

std::unique_ptr<CPQDIF_Element> CPQDIF_E_Vector::Clone() const {
  return std::make_unique<CPQDIF_E_Vector>(*this);
}

bool CPQDIF_E_Vector::Equals(const CPQDIF_Element& other) const {
  if (other.GetElementType() != ID_ELEMENT_TYPE_VECTOR || other.GetTag() != tag_ ||
      other.GetPhysicalType() != physicalType_)
    return false;
  auto& o = static_cast<const CPQDIF_E_Vector&>(other);
  // Sizes are compared first; two empty vectors match without memcmp.
  return o.data_.size() == data_.size() &&
         (data_.empty() || std::memcmp(o.data_.data(), data_.data(), data_.size()) == 0);
}

size_t CPQDIF_E_Vector::GetCount() const {
  // The count is bytes divided by element size. For example, 24 bytes of REAL8 make 3 values.
  return data_.size() / size_t(PhysicalTypeSize(physicalType_));
}

bool CPQDIF_E_Vector::SetPhysicalType(int physicalType) {
  // The count is kept, not the values: the existing bytes are reinterpreted under the new type.
  // For example, 3 REAL8 values (24 bytes) turned into REAL4 leave 12 bytes, which are the first
  // 12 old bytes. Growth is zero-filled.
  size_t n = GetCount();
  physicalType_ = physicalType;
  data_.resize(n * size_t(PhysicalTypeSize(physicalType)));
  MarkModified();
  return true;
}

bool CPQDIF_E_Vector::SetCount(size_t count) {
  // The leading values are kept and any new ones are zeroed.
  data_.resize(count * size_t(PhysicalTypeSize(physicalType_)));
  MarkModified();
  return true;
}

void CPQDIF_E_Vector::Assign(int physicalType, const void* values, size_t count) {
  physicalType_ = physicalType;
  size_t n = count * size_t(PhysicalTypeSize(physicalType));
  // The uninitialized resize is then fully overwritten, either by the copy or by the zero fill.
  data_.resize_uninitialized(n);
  if (n) {
    if (values)
      std::memcpy(data_.data(), values, n);
    else
      std::memset(data_.data(), 0, n);
  }
  MarkModified();
}

bool CPQDIF_E_Vector::GetValue(size_t i, void* out) const {
  // Copies one element's raw bytes; out must hold the type's size.
  if (i >= GetCount()) return false;
  size_t sz = size_t(PhysicalTypeSize(physicalType_));
  std::memcpy(out, data_.data() + i * sz, sz);
  return true;
}

bool CPQDIF_E_Vector::GetValueAsReal(size_t i, double& v) const {
  if (i >= GetCount()) return false;
  return ValueAsReal(physicalType_, data_.data() + i * size_t(PhysicalTypeSize(physicalType_)), v);
}

namespace {
template <class T>
void Widen(const uint8_t* p, size_t n, double* out) {
  for (size_t i = 0; i < n; ++i) out[i] = double(Load<T>(p + i * sizeof(T)));
}
}  // namespace

bool CPQDIF_E_Vector::GetValuesAsReal(std::vector<double>& out) const {
  size_t n = GetCount();
  const uint8_t* p = data_.data();
  // Converted values are appended after whatever out already holds.
  size_t base = out.size();
  double probe;
  uint8_t zero[16] = {};
  // Trying a zeroed value first rejects a type ValueAsReal cannot convert before out is touched.
  // On false, out is left as it was.
  if (!ValueAsReal(physicalType_, zero, probe)) return false;
  out.resize(base + n);
  double* o = out.data() + base;
  switch (physicalType_) {
    case ID_PHYS_TYPE_BOOLEAN1:
    case ID_PHYS_TYPE_CHAR1:
    case ID_PHYS_TYPE_INTEGER1:
      Widen<int8_t>(p, n, o);
      break;
    case ID_PHYS_TYPE_BOOLEAN2:
    case ID_PHYS_TYPE_CHAR2:
    case ID_PHYS_TYPE_INTEGER2:
      Widen<int16_t>(p, n, o);
      break;
    case ID_PHYS_TYPE_BOOLEAN4:
    case ID_PHYS_TYPE_INTEGER4:
      Widen<int32_t>(p, n, o);
      break;
    case ID_PHYS_TYPE_UNS_INTEGER1:
      Widen<uint8_t>(p, n, o);
      break;
    case ID_PHYS_TYPE_UNS_INTEGER2:
      Widen<uint16_t>(p, n, o);
      break;
    case ID_PHYS_TYPE_UNS_INTEGER4:
      Widen<uint32_t>(p, n, o);
      break;
    case ID_PHYS_TYPE_REAL4:
      Widen<float>(p, n, o);
      break;
    case ID_PHYS_TYPE_REAL8:
      // REAL8 is already double, so its bytes are copied directly.
      if (n) std::memcpy(o, p, n * 8);
      break;
    // Timestamps, complex values, GUIDs and other convertible types go through ValueAsReal one
    // element at a time.
    default: {
      size_t sz = size_t(PhysicalTypeSize(physicalType_));
      for (size_t i = 0; i < n; ++i) ValueAsReal(physicalType_, p + i * sz, o[i]);
    }
  }
  return true;
}

void CPQDIF_E_Vector::SetUInt4Values(std::span<const uint32_t> v) {
  Assign(ID_PHYS_TYPE_UNS_INTEGER4, v.data(), v.size());
}

size_t CPQDIF_E_Vector::GetUInt4Values(uint32_t* out, size_t n) const {
  if (physicalType_ != ID_PHYS_TYPE_UNS_INTEGER4) return 0;
  // Copies at most n values and returns how many it copied. It returns 0 for any type other than
  // UNS_INTEGER4.
  size_t k = std::min(n, GetCount());
  if (k) std::memcpy(out, data_.data(), k * 4);
  return k;
}

bool CPQDIF_E_Vector::SetReal8(size_t i, double v) {
  // Converting the type keeps the count but reinterprets the bytes, as SetPhysicalType does.
  if (physicalType_ != ID_PHYS_TYPE_REAL8) SetPhysicalType(ID_PHYS_TYPE_REAL8);
  if (i >= GetCount()) return false;
  std::memcpy(data_.data() + i * 8, &v, 8);
  MarkModified();
  return true;
}

bool CPQDIF_E_Vector::GetReal8(size_t i, double& v) const {
  if (physicalType_ != ID_PHYS_TYPE_REAL8 || i >= GetCount()) return false;
  v = Load<double>(data_.data() + i * 8);
  return true;
}

void CPQDIF_E_Vector::SetText(std::string_view text) {
  if (physicalType_ == ID_PHYS_TYPE_CHAR2) {
    // Each byte is widened as a signed byte, so bytes of 0x80 and above become negative 16-bit
    // units. A two-byte zero follows. For example, "ab" takes 6 bytes.
    data_.resize_uninitialized((text.size() + 1) * 2);
    for (size_t i = 0; i < text.size(); ++i) {
      int16_t u = int16_t(static_cast<signed char>(text[i]));  // widened as signed bytes
      std::memcpy(data_.data() + 2 * i, &u, 2);
    }
    data_.data()[2 * text.size()] = 0;
    data_.data()[2 * text.size() + 1] = 0;
  } else {
    // Any type other than CHAR2 becomes CHAR1 with a one-byte terminator. For example, "ab" takes
    // 3 bytes.
    physicalType_ = ID_PHYS_TYPE_CHAR1;
    data_.resize_uninitialized(text.size() + 1);
    if (!text.empty()) std::memcpy(data_.data(), text.data(), text.size());
    data_.data()[text.size()] = 0;
  }
  MarkModified();
}

bool CPQDIF_E_Vector::GetText(std::string& out) const {
  out.clear();
  if (physicalType_ == ID_PHYS_TYPE_CHAR1) {
    const char* p = reinterpret_cast<const char*>(data_.data());
    size_t n = data_.size();
    // The text ends at the first zero byte, or at the end of the data if it has none.
    const void* z = n ? std::memchr(p, 0, n) : nullptr;
    out.assign(p, z ? size_t(static_cast<const char*>(z) - p) : n);
    return true;
  }
  if (physicalType_ == ID_PHYS_TYPE_CHAR2) {
    size_t n = GetCount();
    if (n == 0) return true;
    // The last unit is taken as the terminator and dropped. For example, the 3 units written for
    // "ab" give back "ab".
    out.resize(n - 1);
    for (size_t i = 0; i + 1 < n; ++i) out[i] = char(data_.data()[2 * i]);  // low byte of each unit
    return true;
  }
  // For any other type, out is left empty and the call fails.
  return false;
}

}  // namespace pqdif
