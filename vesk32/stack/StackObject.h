#pragma once
// The base of every curve on the stack: its names (interned texts), type code, units and
// per-unit bases of up to three axes, comment lines, summary, and the 34 virtual operation
// slots the calculator dispatches on. Every slot returns a new, unnamed curve owned by the
// caller, or null after telling the user why; the default of each slot says that the curve
// type does not support it.
//
// Naming (once, right after the curve is made):
//   curve->SetNames("/data/case1.pl4", "case1", "BUS1", "BUS2", "Type 4", "", "WAVE");
//   curve->fullName.str();   // "(BUS1    )(BUS2    )(Type 4  )(        )(case1   )(WAVE)"
//   curve->TitleText();      // "case1>BUS1-BUS2(Type 4)"
// then hand it to CurveStack::AddCurve (CurveStack.h).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vesk32/stack/AxisUnit.h"
#include "vesk32/stack/InternedText.h"
#include "vesk32/stack/PerUnitBase.h"
#include "vesk32/stack/SummaryData.h"

namespace vesk {

// Parameter blocks of the transform and statistics slots (defined with the calculator).
struct FFTParams;
struct DFTParams;
struct IDFTParams;
struct ProbDistParams;

// Curve type codes.
inline constexpr std::uint32_t kTypeWave = 0x5000, kTypeSpectrum = 0x5001, kTypeScan = 0x5002,
                               kTypeStatistics = 0x5004, kTypeTrend = 0x5005, kTypeProbability = 0x5006,
                               kTypeHistogram = 0x5007, kTypeXY = 0x5008, kTypeMagDur = 0x5009,
                               kTypeHist3D = 0x500A;

// "WAVE", "SPEC", ... for a type code; "UNKN" for any other code (statistics have no label of
// their own and also give "UNKN").
std::string_view TypeLabelOf(std::uint32_t typeCode);
// True for the codes of curves derived from PlotableStackObject (0x5000-0x5002, 0x5005-0x500A).
bool IsPlotableType(std::uint32_t typeCode);

// Which of name1..name4 and source differ among the curves of one graph (PrepareLegend).
struct LegendState {
  bool differs[5] = {false, false, false, false, false};  // name1, name2, name3, name4, source
};

class StackObject {
 public:
  StackObject() = default;
  virtual ~StackObject() = default;
  StackObject(const StackObject&) = delete;
  StackObject& operator=(const StackObject&) = delete;

  // --- operation slots, in slot order (slot 0 is the destructor) ---------------------------
  // Add .. Divide: with `useCurve` the second operand is `other`, otherwise the constant.
  virtual std::unique_ptr<StackObject> Add(const StackObject* other, bool useCurve,
                                           double constant) const;  // 1
  virtual std::unique_ptr<StackObject> Subtract(const StackObject* other, bool useCurve,
                                                double constant) const;  // 2
  virtual std::unique_ptr<StackObject> Multiply(const StackObject* other, bool useCurve,
                                                double constant) const;  // 3
  virtual std::unique_ptr<StackObject> Divide(const StackObject* other, bool useCurve,
                                              double constant) const;              // 4
  virtual std::unique_ptr<StackObject> Negate() const;                             // 5
  virtual std::unique_ptr<StackObject> Invert() const;                             // 6
  virtual std::unique_ptr<StackObject> FFT(const FFTParams& params) const;         // 7
  virtual std::unique_ptr<StackObject> DFT(const DFTParams& params) const;         // 8
  virtual std::unique_ptr<StackObject> IDFT(const IDFTParams& params) const;       // 9
  virtual std::unique_ptr<StackObject> Power(const StackObject& other) const;      // 10
  virtual std::unique_ptr<StackObject> Energy(const StackObject& other) const;     // 11
  virtual std::unique_ptr<StackObject> ISquaredT() const;                          // 12
  virtual std::unique_ptr<StackObject> XYCombine(const StackObject& other) const;  // 13
  virtual std::unique_ptr<StackObject> Square() const;                             // 14
  virtual std::unique_ptr<StackObject> SquareRoot() const;                         // 15
  virtual std::unique_ptr<StackObject> AbsValue() const;                           // 16
  // dB ratios: `other` null means the constant is the divisor.
  virtual std::unique_ptr<StackObject> VIdBRatio(const StackObject* other, double constant) const;   // 17
  virtual std::unique_ptr<StackObject> PwrdBRatio(const StackObject* other, double constant) const;  // 18
  virtual std::unique_ptr<StackObject> Integrate() const;                                            // 19
  virtual std::unique_ptr<StackObject> CumProb() const;                                              // 20
  virtual std::unique_ptr<StackObject> ProbDist(const ProbDistParams& params) const;                 // 21
  // type: 0 high pass, 1 low pass, 2 band pass, 3 band reject; f1, f2 in Hz.
  virtual std::unique_ptr<StackObject> Filter(int type, double f1, double f2, int sections) const;  // 22
  virtual std::unique_ptr<StackObject> WindowFunction(int window) const;                            // 23
  virtual std::unique_ptr<StackObject> AutoCorrelation() const;                                     // 24
  virtual std::unique_ptr<StackObject> CrossCorrelation(const StackObject& other) const;            // 25
  virtual std::unique_ptr<StackObject> TransferFunction(const StackObject& other) const;            // 26
  virtual std::unique_ptr<StackObject> CoherenceFunction(const StackObject& other) const;           // 27
  virtual std::unique_ptr<StackObject> TimeShift(double shift) const;                               // 28
  virtual std::unique_ptr<StackObject> SampleIndexStep(std::int64_t first, std::int64_t last,
                                                       double step) const;  // 29
  virtual std::unique_ptr<StackObject> SampleIndexCount(std::int64_t first, std::int64_t last,
                                                        std::int64_t points) const;                    // 30
  virtual std::unique_ptr<StackObject> SampleValueStep(double start, double stop, double step) const;  // 31
  virtual std::unique_ptr<StackObject> SampleValueCount(double start, double stop,
                                                        std::int64_t points) const;  // 32
  virtual void ComputeSummary() = 0;                                                 // 33

  // Shows "Requested operation not supported for this object type." (caption "VESK",
  // exclamation icon) and returns null: the default of every operation slot.
  static std::unique_ptr<StackObject> NotSupported();

  // --- naming ----------------------------------------------------------------------------
  // Stores the seven texts and derives shortName and fullName.
  void SetNames(std::string_view path, std::string_view source, std::string_view name1,
                std::string_view name2, std::string_view name3, std::string_view name4,
                std::string_view typeLabel);
  // The full name the seven texts give (the calculator checks a name before it computes).
  // Long sources are shortened through the run-long tables (ShortenSource).
  static std::string BuildFullName(std::string_view name1, std::string_view name2, std::string_view name3,
                                   std::string_view name4, std::string_view source,
                                   std::string_view typeLabel);
  // S(source): the source itself below 64 characters; a longer one becomes its first 63 - k
  // characters and ":N" (k the suffix length), N counting the different long sources of this
  // run with the same first 63 characters. The same long source always gives the same text.
  static std::string ShortenSource(std::string_view source);

  // With asRow: "name1\tname2\tname3\tname4\tsource\ttypeLabel" (an empty field is one blank),
  // else the full name; cut to size - 1 characters.
  std::string DescribeRow(bool asRow, std::size_t size = 338) const;
  // "source>shortName(name3)(name4)", pieces appended while they fit in `size` (with the
  // terminator); each text read with at most 79 characters.
  std::string TitleText(std::size_t size = 256) const;

  // Remembers which of name1..name4 and source differ from the first curve's (shared by later
  // LegendLabel calls) and returns that state.
  static LegendState PrepareLegend(std::span<const StackObject* const> curves);
  // The legend text of `curve` from the state of the last PrepareLegend; `partsUsed` gets the
  // number of name parts used.
  static std::string LegendLabel(const StackObject& curve, int* partsUsed = nullptr);
  static std::string LegendLabel(const StackObject& curve, const LegendState& state,
                                 int* partsUsed = nullptr);

  // Replaces the summary (the previous one is deleted).
  void SetSummary(std::unique_ptr<SummaryData> s) { summary = std::move(s); }
  // Adds a comment line (a description line copied from the file).
  void AddComment(std::string_view line) { comments.emplace_back(line); }

  // --- fields ----------------------------------------------------------------------------
  std::uint32_t reserved = 0;
  InternedText path, source, name1, name2, shortName, name3, name4, typeLabel, fullName;
  std::uint32_t typeCode = 0;
  std::uint32_t axisCount = 0;
  AxisUnit units[3];     // X, Y, Z
  PerUnitBase bases[3];  // X, Y, Z
  std::vector<InternedText> comments;
  std::unique_ptr<SummaryData> summary;
  std::uint32_t graphRefCount = 0;
};

}  // namespace vesk
