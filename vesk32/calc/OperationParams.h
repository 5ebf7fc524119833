#pragma once
// Parameter blocks of the calculator's operations. Program-wide, with the initial values users
// expect at start; the option dialog models edit them and the calculator keeps them for the run.
#include <cstdint>

// ProbDistParams lives with the statistics curves that take it.
#include "vesk32/stack/stats/ProbabilityCurves.h"

namespace vesk {

// Window applied before a transform.
enum : std::uint32_t { kWindowRectangular = 0, kWindowHanning = 1, kWindowWelsh = 2, kWindowBartlett = 3 };

// What a sliding transform records besides a harmonic number >= 0.
enum : std::int32_t { kItemRms = -1, kItemPeak = -2, kItemCrestFactor = -3, kItemFormFactor = -4 };

struct FFTParams {
  std::uint16_t fftType = 0;  // 0 single, 1 sliding
  float fundamental = 60.0f;  // Hz
  std::int16_t cycles = 1;    // negative: as many whole cycles as the record holds
  float windowStart = 0.0f;   // s
  std::uint32_t window = kWindowRectangular;
  float step = 0.001666667f;  // sliding step, s
  std::int32_t item = 5;      // harmonic number, or kItem*
};

struct DFTParams {
  std::uint16_t dftType = 0;  // 0 single, 1 sliding (refused)
  std::uint32_t autoFundamental = 0;
  float fundamental = 60.0f;
  std::int16_t cycles = 1;
  float windowStart = 0.0f;
  std::uint32_t lastHarmonic = 50;
  std::uint32_t window = kWindowRectangular;
  float step = 0.001666667f;
  std::int32_t item = 5;
};

struct IDFTParams {
  std::int32_t cycles = 2;   // fundamental cycles to synthesise
  std::uint32_t series = 1;  // 1 sine series, 0 cosine series
};

enum : int { kFilterHighPass = 0, kFilterLowPass = 1, kFilterBandPass = 2, kFilterBandReject = 3 };

struct FilterParams {
  int type = kFilterHighPass;
  double f1 = 120.0;
  double f2 = 120.0;
  int sections = 3;
};

struct TimeShiftParams {
  double shift = 0.0;  // s
};

struct SamplingParams {
  bool byIndex = false;  // range by indexes (true) or by values
  long firstIndex = 0;
  long lastIndex = 0;
  double start = 0.0;
  double stop = 100.0;
  bool byStep = true;  // spacing by step (true) or by number of points
  double step = 1.0;
  long points = 1;
};

}  // namespace vesk
