#pragma once
// Decodes a record body into an element tree. Every count, link and size is checked against
// the body; the work done is bounded by the body's length whatever the links say.
#include <cstddef>
#include <cstdint>

#include "pqdif/Element.h"

namespace pqdif {

class PQController {
 public:
  virtual ~PQController() = default;
  // Walks the body from offset 0 into `root`. Status of the last element handled; a root
  // whose count is below 1 (or an empty body) gives an empty collection and false.
  virtual bool DecodeBody(const uint8_t* body, size_t length, CPQDIF_E_Collection& root);

 protected:
  virtual CPQDIF_E_Collection* MakeCollection(CPQDIF_E_Collection& parent, const Guid& tag);
  virtual bool MakeScalar(CPQDIF_E_Collection& parent, const Guid& tag, int physicalType,
                          const uint8_t* value);
  virtual bool MakeVector(CPQDIF_E_Collection& parent, const Guid& tag, int physicalType, size_t count,
                          const uint8_t* values);

 private:
  bool Walk(size_t offset, CPQDIF_E_Collection& parent, int depth);
  const uint8_t* body_ = nullptr;
  size_t length_ = 0;
  size_t budget_ = 0;  // bytes of headers and values still allowed to be made
};

}  // namespace pqdif
