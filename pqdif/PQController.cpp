#include "pqdif/PQController.h"

#include <cstring>

namespace pqdif {

namespace {
constexpr int kMaxDepth = 64;  // real files nest about six deep; this only stops stack exhaustion
constexpr size_t kHeader = 28;

uint32_t U32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
}  // namespace

bool PQController::DecodeBody(const uint8_t* body, size_t length, CPQDIF_E_Collection& root) {
  body_ = body;
  length_ = length;
  // Blocks of a sound body never overlap, so everything made fits in the body's length;
  // links that point back at blocks already walked cannot multiply the work beyond this.
  budget_ = 2 * length + 64;
  if (!body || length < 4) return false;
  return Walk(0, root, 0);
}

CPQDIF_E_Collection* PQController::MakeCollection(CPQDIF_E_Collection& parent, const Guid& tag) {
  return &parent.AddCollection(tag);
}

bool PQController::MakeScalar(CPQDIF_E_Collection& parent, const Guid& tag, int physicalType,
                              const uint8_t* value) {
  if (PhysicalTypeSize(physicalType) <= 0) return false;
  parent.AddScalar(tag, physicalType, value);
  return true;
}

bool PQController::MakeVector(CPQDIF_E_Collection& parent, const Guid& tag, int physicalType, size_t count,
                              const uint8_t* values) {
  parent.AddVector(tag, physicalType, values, count);
  return true;
}

bool PQController::Walk(size_t offset, CPQDIF_E_Collection& parent, int depth) {
  if (offset > length_ || length_ - offset < 4) return false;
  uint64_t count = U32(body_ + offset);
  if (count < 1) return false;
  // A collection whose headers would run past the body is rejected whole.
  if (count > (length_ - offset - 4) / kHeader) return false;
  if (count * kHeader > budget_) return false;
  budget_ -= size_t(count) * kHeader;

  bool status = false;
  for (uint64_t k = 0; k < count; ++k) {
    const uint8_t* h = body_ + offset + 4 + k * kHeader;
    Guid tag;
    std::memcpy(tag.b.data(), h, 16);
    int elementType = h[16];
    int physicalType = h[17];
    bool embedded = h[18] != 0;
    uint32_t link = U32(h + 20);
    switch (elementType) {
      case ID_ELEMENT_TYPE_COLLECTION: {
        CPQDIF_E_Collection* child = MakeCollection(parent, tag);
        if (!child) {
          status = false;
          break;
        }
        if (link < 1 || link >= length_) return true;
        status = depth + 1 < kMaxDepth ? Walk(link, *child, depth + 1) : false;
        break;
      }
      case ID_ELEMENT_TYPE_SCALAR: {
        size_t size = size_t(PhysicalTypeSize(physicalType));
        uint8_t value[16] = {};
        if (embedded) {
          // The header holds 8 value bytes; a wider type flagged embedded gets the rest as zero.
          std::memcpy(value, h + 20, size < 8 ? size : 8);
        } else {
          if (link >= length_) return status;
          if (size > length_ - link) {
            status = false;
            break;
          }
          std::memcpy(value, body_ + link, size);
        }
        status = MakeScalar(parent, tag, physicalType, value);
        break;
      }
      case ID_ELEMENT_TYPE_VECTOR: {
        if (link >= length_) return status;
        size_t size = size_t(PhysicalTypeSize(physicalType));
        if (length_ - link < 4) {
          status = false;
          break;
        }
        uint64_t n = U32(body_ + link);
        uint64_t avail = length_ - link - 4;
        // A vector whose values would run past the body is left out.
        if (n > avail / size || n * size > budget_) {
          status = false;
          break;
        }
        budget_ -= size_t(n * size);
        status = MakeVector(parent, tag, physicalType, size_t(n), body_ + link + 4);
        break;
      }
      default:
        break;
    }
  }
  return status;
}

}  // namespace pqdif
