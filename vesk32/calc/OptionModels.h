#pragma once
// Models of the calculator's option dialogs: each copies its block into texts and choices when
// it opens (Load) and back when closed with OK (Ok), validating with the messages users see.
// Ok returns false to keep the dialog open; Cancel is simply not calling Ok.
#include <cstdint>
#include <string>
#include <string_view>

#include "vesk32/calc/OperationParams.h"

namespace vesk {

// What an option edit shows beside it and whether it applies with the choices made so far;
// asked by the edit's control id. Unknown ids: no unit, enabled.
struct OptionField {
  std::string_view unit;
  bool enabled = true;
  friend bool operator==(const OptionField&, const OptionField&) = default;
};

// "Fourier Transform Parameters".
struct FFTOptionsModel {
  int type = 0;  // 0 Single, 1 Sliding
  std::uint32_t window = 0;
  std::string step, item, fundamental, start, cycles;

  void Load(const FFTParams& p);
  // Item texts "rms", "peak", "cf", "ff" (any case) or a harmonic number >= 0.
  bool Ok(FFTParams& p);
  // Step (1050) and Item (1051) apply to the sliding FFT only.
  OptionField Field(int id) const;
};

// "Discrete Fourier Transform".
struct DFTOptionsModel {
  int type = 0;
  bool autoFundamental = false;
  std::uint32_t window = 0;
  std::string step, item, fundamental, start, cycles, lastHarmonic;

  void Load(const DFTParams& p);
  // Entering the step or item box selects "Sliding".
  void EnterSlidingBox() { type = 1; }
  bool Ok(DFTParams& p);
  // Step and item stay open (typing there chooses "Sliding"); a found fundamental needs no entry.
  OptionField Field(int id) const;
};

// "IDFT Options".
struct IDFTOptionsModel {
  bool sine = true;
  std::string cycles;
  void Load(const IDFTParams& p);
  bool Ok(IDFTParams& p);
  OptionField Field(int id) const;
};

// "Filter Parameters" (no checks).
struct FilterOptionsModel {
  int type = 0;
  std::string f1, f2, sections;
  void Load(const FilterParams& p);
  bool Ok(FilterParams& p);
  // F2 (1051) is used by the band filters only.
  OptionField Field(int id) const;
};

// "Time Shift Parameters".
struct TimeShiftOptionsModel {
  std::string shift;
  void Load(const TimeShiftParams& p);
  bool Ok(TimeShiftParams& p);
  OptionField Field(int id) const;
};

// "Sampling Parameters": the start/stop edits show indexes or values, the one spacing edit the
// step or the number of points, by the radio buttons.
struct SamplingOptionsModel {
  bool byIndex = false;
  bool byStep = true;
  std::string start, stop, spacing;

  void Load(const SamplingParams& p);
  // Radio changes show the stored values of the other choice.
  void SetByIndex(bool v, const SamplingParams& p);
  void SetByStep(bool v, const SamplingParams& p);
  // Stores what it reads (even when refused), then validates; a refusal shows its message
  // (caption "Error", stop icon), shows the stored values again and returns false.
  bool Ok(SamplingParams& p);
  // Start/stop (1199, 1200) and the spacing (1203) in samples or in the curve's X unit.
  OptionField Field(int id) const;
};

// "Statistics Parameters": the discretization increment in percent.
struct ProbDistOptionsModel {
  std::string increment;
  void Load(const ProbDistParams& p);
  bool Ok(ProbDistParams& p);
  OptionField Field(int id) const;
};

// The sliding item as the item box shows it: a harmonic number or RMS, PEAK, CF, FF.
std::string ItemText(std::int32_t item);

}  // namespace vesk
