#pragma once
// How one axis of a curve is displayed: a decimal prefix (code 2 pico .. 9 giga, 6 none), its
// multiplier and the quantity (a string-table id 2121..2145 whose text is
// "Quantity,Unit name,Abbreviation"; 0 = not set). Stored samples never change with the unit:
// only the array's display scale does (PlotableStackObject::ApplyUnitScales).
//
//   AxisUnit u = AxisUnit::Make(kPrefixKilo, kQtyVoltage);   // shows kV
#include <cstdint>
#include <string>

namespace vesk {

inline constexpr std::uint16_t kPrefixPico = 2, kPrefixNano = 3, kPrefixMicro = 4, kPrefixMilli = 5,
                               kPrefixNone = 6, kPrefixKilo = 7, kPrefixMega = 8, kPrefixGiga = 9;

// Quantity ids (string-table ids of the quantity texts).
inline constexpr std::uint16_t kQtyFirst = 2121, kQtyLast = 2145;
inline constexpr std::uint16_t kQtyMagnitude = 2121, kQtyVoltage = 2122, kQtyCurrent = 2123,
                               kQtyInstantaneousPower = 2127, kQtyEnergy = 2129, kQtyTime = 2130,
                               kQtyFrequency = 2136, kQtyHarmonic = 2137, kQtyPhase = 2138,
                               kQtyDbRelative = 2139, kQtyProbability = 2140;

struct AxisUnit {
  std::uint16_t prefixCode = 0;
  char prefix[2] = {0, 0};
  double multiplier = 0.0;
  std::uint16_t quantityId = 0;

  // Code outside 2..9 counts as 6 (no prefix).
  static std::uint16_t NormalCode(std::uint16_t code);
  static double MultiplierOf(std::uint16_t code);
  // The letter of "pnum kMG" for the code: ' ' for 6 (no prefix).
  static char LetterOf(std::uint16_t code);

  // Sets code, letter (a blank for no prefix, as the units dialog shows it) and multiplier.
  void SetPrefixCode(std::uint16_t code);
  // Sets "no prefix" the way curve initialisation does: code 6, empty prefix text, 1.0.
  void SetNoPrefix();

  static AxisUnit Make(std::uint16_t code, std::uint16_t quantity);

  friend bool operator==(const AxisUnit&, const AxisUnit&) = default;
};

// The three comma-separated parts of a quantity text (missing parts are empty).
struct QuantityText {
  std::string name, unitName, abbreviation;
};
QuantityText QuantityTextOf(std::uint16_t quantityId);

}  // namespace vesk
