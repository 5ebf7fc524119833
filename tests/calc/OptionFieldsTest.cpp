// The units beside the calculator's option edits and which edits apply with the choices made.
#include <gtest/gtest.h>

#include "vesk32/calc/OptionModels.h"

namespace vesk {
namespace {

// One row of a field table: a control id, the unit text expected beside that edit, and whether the
// edit should be enabled.
struct Expect {
  int id;
  std::string_view unit;
  bool enabled;
};

// Compares each row with Model::Field for its id, putting the label and the id in every failure
// message; it works with any model whose Field(int) returns an OptionField.
template <class Model>
void CheckFields(const Model& m, std::initializer_list<Expect> table, const char* what) {
  for (const Expect& e : table) {
    const OptionField f = m.Field(e.id);
    EXPECT_EQ(f.unit, e.unit) << what << ", control " << e.id;
    EXPECT_EQ(f.enabled, e.enabled) << what << ", control " << e.id;
  }
}

TEST(OptionFields, FFTStepAndItemOnlyWhenSliding) {
  FFTOptionsModel m;
  m.Load(FFTParams{});
  // Default FFTParams load as a single FFT (type 0), so the step (1050) and item (1051) edits
  // start disabled.
  ASSERT_EQ(m.type, 0);
  CheckFields(m,
              {{1050, "s", false},
               {1051, "harmonic, RMS, PEAK, CF or FF", false},
               {1052, "Hz", true},
               {1053, "s", true},
               {1054, "cycles", true}},
              "single FFT");
  // Changing type directly, without loading again, is enough for Field to report the sliding edits
  // as enabled.
  m.type = 1;
  CheckFields(m, {{1050, "s", true}, {1051, "harmonic, RMS, PEAK, CF or FF", true}, {1052, "Hz", true}},
              "sliding FFT");
}

TEST(OptionFields, DFTFundamentalNotTypedWhenFound) {
  DFTOptionsModel m;
  m.Load(DFTParams{});
  // Step and item stay open in a single DFT: typing there is how "Sliding" is chosen.
  CheckFields(m,
              {{1055, "s", true},
               {1056, "harmonic, RMS, PEAK, CF or FF", true},
               {1050, "Hz", true},
               {1052, "s", true},
               {1051, "cycles", true},
               {1054, "harmonic", true}},
              "DFT");
  // With the fundamental found automatically, its frequency edit (1050) is disabled while cycles
  // (1051) stays open.
  m.autoFundamental = true;
  CheckFields(m, {{1050, "Hz", false}, {1051, "cycles", true}}, "DFT, fundamental found");
}

TEST(OptionFields, FilterSecondFrequencyOnlyForBands) {
  FilterOptionsModel m;
  m.Load(FilterParams{});
  const struct {
    int type;
    bool f2;
  } cases[] = {
      {kFilterHighPass, false}, {kFilterLowPass, false}, {kFilterBandPass, true}, {kFilterBandReject, true}};
  // Only the two band types enable the second frequency (1051); the first frequency and the
  // section count stay enabled for all four.
  for (const auto& c : cases) {
    m.type = c.type;
    CheckFields(m, {{1050, "Hz", true}, {1051, "Hz", c.f2}, {1052, "sections", true}}, "filter");
  }
}

TEST(OptionFields, SamplingUnitsFollowTheChoices) {
  SamplingOptionsModel m;
  SamplingParams p;
  m.Load(p);
  CheckFields(m, {{1199, "X unit", true}, {1200, "X unit", true}, {1203, "X unit", true}}, "values, step");
  // Choosing indexes changes the position edits' unit to "sample index"; with step still chosen,
  // 1203 reads "samples".
  m.SetByIndex(true, p);
  CheckFields(m, {{1199, "sample index", true}, {1203, "samples", true}}, "indexes, step");
  // Turning step off in index mode changes only 1203's unit, to "points".
  m.SetByStep(false, p);
  CheckFields(m, {{1199, "sample index", true}, {1203, "points", true}}, "indexes, count");
}

TEST(OptionFields, SingleEditDialogs) {
  IDFTOptionsModel idft;
  TimeShiftOptionsModel shift;
  ProbDistOptionsModel dist;
  CheckFields(idft, {{1050, "cycles", true}}, "IDFT");
  CheckFields(shift, {{1050, "s", true}}, "time shift");
  CheckFields(dist, {{1050, "", true}}, "statistics");
  // An id the model does not know yields an empty unit and an enabled field.
  CheckFields(shift, {{9999, "", true}}, "unknown control");
}

}  // namespace
}  // namespace vesk
