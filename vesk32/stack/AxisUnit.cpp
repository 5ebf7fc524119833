/*
 * Maps prefix codes to multipliers and letters through two eight-entry tables indexed by code
 * minus 2, after NormalCode folds any code outside 2..9 to 6. It also splits a quantity's
 * string-table text into its comma-separated parts.
 */
#include "vesk32/stack/AxisUnit.h"

#include "base/StringTable.h"

namespace vesk {

std::uint16_t AxisUnit::NormalCode(std::uint16_t code) {
  return (code < 2 || code > 9) ? kPrefixNone : code;
}

double AxisUnit::MultiplierOf(std::uint16_t code) {
  static constexpr double kMultipliers[8] = {1e-12, 1e-9, 1e-6, 1e-3, 1.0, 1e3, 1e6, 1e9};
  // For code 7 the index is 5, giving 1e3; an unknown code such as 12 becomes 6, index 4, giving
  // 1.0.
  return kMultipliers[NormalCode(code) - 2];
}

char AxisUnit::LetterOf(std::uint16_t code) {
  return "pnum kMG"[NormalCode(code) - 2];
}

void AxisUnit::SetPrefixCode(std::uint16_t code) {
  prefixCode = NormalCode(code);
  prefix[0] = LetterOf(prefixCode);
  prefix[1] = '\0';
  multiplier = MultiplierOf(prefixCode);
}

void AxisUnit::SetNoPrefix() {
  prefixCode = kPrefixNone;
  prefix[0] = prefix[1] = '\0';
  multiplier = 1.0;
}

AxisUnit AxisUnit::Make(std::uint16_t code, std::uint16_t quantity) {
  AxisUnit u;
  if (AxisUnit::NormalCode(code) == kPrefixNone)
    u.SetNoPrefix();
  else
    u.SetPrefixCode(code);
  u.quantityId = quantity;
  return u;
}

QuantityText QuantityTextOf(std::uint16_t quantityId) {
  QuantityText q;
  if (quantityId == 0) return q;
  std::string_view text = LoadString(quantityId);
  std::string* parts[3] = {&q.name, &q.unitName, &q.abbreviation};
  for (int i = 0; i < 3; ++i) {
    // Text "a,b" leaves the abbreviation empty, and any text after a third comma is dropped.
    std::size_t comma = text.find(',');
    *parts[i] = std::string(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return q;
}

}  // namespace vesk
