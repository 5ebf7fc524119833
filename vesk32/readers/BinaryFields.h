#pragma once
// A field of a binary file's bytes, in the machine's (little-endian) order, at any alignment.
// The caller has checked that the field lies within the bytes.
//
//   const std::uint16_t nf = FieldAt<std::uint16_t>(bytes, 318);
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace vesk {

template <typename T>
T FieldAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  T v;
  std::memcpy(&v, bytes.data() + offset, sizeof v);
  return v;
}

}  // namespace vesk
