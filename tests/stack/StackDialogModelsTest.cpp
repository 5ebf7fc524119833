// The units, base quantities and discard dialogs without widgets.
#include <gtest/gtest.h>

#include "base/Messenger.h"
#include "tests/stack/CurveFixtures.h"
#include "vesk32/stack/CurvePickModel.h"
#include "vesk32/stack/PerUnitModel.h"
#include "vesk32/stack/UnitsModel.h"

using namespace vesk;
using namespace vesk::test;

namespace {

// A one-axis curve that is not plotable, as statistics curves are.
struct StatsLike : StackObject {
  StatsLike() {
    typeCode = kTypeStatistics;
    axisCount = 1;
    units[0] = AxisUnit::Make(kPrefixNone, kQtyMagnitude);
    bases[0].labelId = kBaseLabelQuantity;
  }
  void ComputeSummary() override { ++summaries; }
  int summaries = 0;
};

// Stack rows sort by name: "a wave", "b spec", "c wave".
struct Fixture {
  CurveStack stack;
  StackObject *waveA, *spec, *waveC;
  Fixture() {
    auto w = MakeWave({0, 1, 2}, {1000, 2000, 3000});
    w->SetNames("", "f", "a", "", "", "", "WAVE");
    waveA = w.get();
    stack.AddCurve(std::move(w));
    auto s = MakeSpectrum({0, 60}, {1, 2});
    s->SetNames("", "f", "b", "", "", "", "SPEC");
    spec = s.get();
    stack.AddCurve(std::move(s));
    auto w2 = MakeWave({0, 1}, {5, 6}, kQtyCurrent);
    w2->SetNames("", "f", "c", "", "", "", "WAVE");
    waveC = w2.get();
    stack.AddCurve(std::move(w2));
  }
};

float DisplayScaleY(StackObject* c) {
  return dynamic_cast<PlotableStackObject&>(*c).y->displayScale;
}

}  // namespace

TEST(UnitsModel, KiloVoltsAppliedToEverySelectedWaveOnly) {
  Fixture f;
  RecordingMessenger rec;
  ScopedMessenger scoped(rec);
  UnitsModel m(f.stack);
  ASSERT_EQ(m.list().Rows().size(), 3u);
  EXPECT_FALSE(m.ControlsEnabled());
  EXPECT_EQ(m.UnitTexts().size(), 25u);
  EXPECT_EQ(m.UnitTexts()[1], "Voltage,Volts,V");

  // Wave, then spectrum, then the other wave: the spectrum beeps and is deselected.
  m.SetSelected({true, true, true});
  EXPECT_EQ(m.list().Selected(), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(rec.beeps.size(), 1u);
  ASSERT_TRUE(m.ControlsEnabled());
  EXPECT_EQ(m.ItemTexts(), (std::vector<std::string>{"X Axis", "Y Axis Mag"}));
  EXPECT_EQ(m.CurrentAxis(), 1);
  EXPECT_EQ(m.UnitIndex(), int(kQtyVoltage - kQtyFirst));
  EXPECT_EQ(m.SampleLabel(), "Voltage (V)");

  m.SelectPrefix(kPrefixKilo);
  EXPECT_EQ(m.SampleLabel(), "Voltage (kV)");
  EXPECT_EQ(m.MultiplierText(), "1e+03");
  EXPECT_EQ(m.PrefixCode(), kPrefixKilo);
  // "No Prefix" is a blank prefix letter.
  m.SelectPrefix(kPrefixNone);
  EXPECT_EQ(m.SampleLabel(), "Voltage ( V)");
  m.SelectPrefix(kPrefixKilo);

  std::vector<StackObject*> changed;
  EXPECT_EQ(m.Apply([&](StackObject& c) { changed.push_back(&c); }), 2);
  EXPECT_EQ(changed, (std::vector<StackObject*>{f.waveA, f.waveC}));
  EXPECT_FLOAT_EQ(DisplayScaleY(f.waveA), 1e-3f);
  EXPECT_EQ(f.waveC->units[1].quantityId, kQtyVoltage);  // the whole axis record is copied
  EXPECT_FLOAT_EQ(DisplayScaleY(f.spec), 1.0f);
  EXPECT_TRUE(rec.messages.empty());
}

TEST(UnitsModel, SpectrumShowsThreeAxesAndPhaseLabel) {
  Fixture f;
  RecordingMessenger rec;
  ScopedMessenger scoped(rec);
  UnitsModel m(f.stack);
  m.SetSelected({false, true, false});
  EXPECT_EQ(m.ItemTexts(), (std::vector<std::string>{"X Axis", "Y Axis Mag", "Y Axis Ang"}));
  EXPECT_EQ(m.CurrentAxis(), 1);
  m.SelectItem(2);
  // The phase quantity has no abbreviation; its unit name is shown.
  EXPECT_EQ(m.SampleLabel(), "Phase (Degrees)");
  m.SelectItem(0);
  m.SelectUnit(int(kQtyTime - kQtyFirst));
  EXPECT_EQ(m.SampleLabel(), "Time (s)");
  // Deselecting everything disables the controls and clears the shown quantity.
  m.SetSelected({false, false, false});
  EXPECT_FALSE(m.ControlsEnabled());
  EXPECT_EQ(m.SampleLabel(), "");
  EXPECT_EQ(m.Apply(), 0);
  EXPECT_EQ(rec.beeps.size(), 1u);
}

TEST(UnitsModel, ApplyWithMixedTypesWarnsOnce) {
  Fixture f;
  RecordingMessenger rec;
  ScopedMessenger scoped(rec);
  UnitsModel m(f.stack);
  m.SetSelected({true, false, false});
  // The list changed behind the model's back (a caller set it directly): Apply skips the
  // spectrum and shows 2060 once.
  m.list().SetSelected({true, true, true});
  EXPECT_EQ(m.Apply(), 2);
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_NE(rec.messages[0].text.find("fundamental type different"), std::string::npos);
  EXPECT_EQ(rec.messages[0].caption, "VESK");
}

TEST(PerUnitModel, BaseWithSqrt2ScalesDisplay) {
  Fixture f;
  RecordingMessenger rec;
  ScopedMessenger scoped(rec);
  PerUnitModel m(f.stack);
  EXPECT_FALSE(m.ControlsEnabled());
  m.SetSelected({true, false, false});
  ASSERT_TRUE(m.ControlsEnabled());
  EXPECT_EQ(m.CurrentAxis(), 1);
  EXPECT_EQ(m.valueText, "1");
  EXPECT_FALSE(m.perUnitize);
  m.EditValue("230");
  EXPECT_TRUE(m.perUnitize);  // typing a value turns the base on
  m.SetForm(1);
  // Switching axes keeps what was typed for the Y axis.
  m.SelectAxis(0);
  EXPECT_FALSE(m.perUnitize);
  m.SelectAxis(1);
  EXPECT_EQ(m.valueText, "230");
  EXPECT_TRUE(m.perUnitize);
  EXPECT_EQ(m.Apply(), 1);
  EXPECT_TRUE(f.waveA->bases[1].enabled);
  EXPECT_NEAR(DisplayScaleY(f.waveA), 1.0 / (230 * 1.41421356237), 1e-9);
  EXPECT_FALSE(f.waveA->bases[0].enabled);
}

TEST(PerUnitModel, TextThatIsNoNumberReadsAsZeroAndStatisticsAreNotRescaled) {
  CurveStack stack;
  auto s = std::make_unique<StatsLike>();
  s->SetNames("", "study", "peaks", "", "", "", "");
  auto* raw = s.get();
  stack.AddCurve(std::move(s), false);
  RecordingMessenger rec;
  ScopedMessenger scoped(rec);
  PerUnitModel m(stack);
  m.SetSelected({true});
  EXPECT_EQ(m.AxisTexts(), (std::vector<std::string>{"Quantity Base"}));
  EXPECT_EQ(m.CurrentAxis(), 0);
  m.EditValue("abc");
  int told = 0;
  EXPECT_EQ(m.Apply([&](StackObject&) { ++told; }), 1);
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(raw->bases[0].enabled);
  EXPECT_EQ(raw->bases[0].baseValue, 0.0);
  EXPECT_EQ(raw->summaries, 0);  // no display rescaling for a curve that is not plotable
}

TEST(CurvePickModel, DiscardRemovesSelectedInListOrder) {
  Fixture f;
  CurvePickModel m(f.stack);
  EXPECT_EQ(m.Rows()[0].text.substr(0, 2), "a\t");
  m.SelectAll(true);
  EXPECT_EQ(m.Chosen().size(), 3u);
  m.SelectAll(false);
  EXPECT_FALSE(m.AnySelected());
  m.SetSelected({true, false, true});
  EXPECT_EQ(m.Chosen(), (std::vector<StackObject*>{f.waveA, f.waveC}));
  EXPECT_EQ(m.RemoveChosen(), 2);
  ASSERT_EQ(f.stack.size(), 1u);
  EXPECT_EQ(f.stack.at(0), f.spec);
  ASSERT_EQ(m.Rows().size(), 1u);
  EXPECT_FALSE(m.AnySelected());
}
