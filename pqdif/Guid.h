#pragma once
// A GUID as PQDIF stores it: 16 bytes (a little-endian 32-bit, two little-endian 16-bit
// words, then 8 bytes). Ordering is bytewise over the stored bytes, which is how the tag
// tables are sorted and how collections order their children.
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pqdif {

struct Guid {
  std::array<uint8_t, 16> b{};

  constexpr auto operator<=>(const Guid&) const = default;
  constexpr bool operator==(const Guid&) const = default;

  // Text form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} (upper case).
  std::string ToString() const;
  // Accepts the text form with or without braces; nothing for anything else.
  static std::optional<Guid> Parse(std::string_view text);
};

}  // namespace pqdif
