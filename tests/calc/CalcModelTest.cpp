// The calculator model, its option dialog models and the curve slots it dispatches to, driven as
// the dialog drives them, with the messages users see.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/Messenger.h"
#include "vesk32/calc/CalcModel.h"
#include "vesk32/calc/OptionModels.h"
#include "vesk32/calc/SignalOps.h"
#include "vesk32/stack/ScanStackObject.h"
#include "vesk32/stack/SpectrumStackObject.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {
namespace {

constexpr double kPi = std::numbers::pi;

// A 60 Hz sine of amplitude `amp` at 7680 Hz (128 samples per cycle), n samples.
std::unique_ptr<WaveStackObject> Sine(const char* name, double amp, std::uint32_t n = 1280,
                                      bool precise = false) {
  auto w = std::make_unique<WaveStackObject>(n, kQtyVoltage);
  for (std::uint32_t i = 0; i < n; ++i) {
    const double t = i / 7680.0;
    w->x->samples[i] = float(t);
    w->y->samples[i] = float(amp * std::sin(2 * kPi * 60 * t));
  }
  if (precise) {
    w->xPrecise.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) w->xPrecise[i] = i / 7680.0;
  }
  w->RecomputeMinMax();
  w->SetNames("/tmp/rec.cfg", "rec", name, "", "", "", "WAVE");
  return w;
}

struct CalcFixture : ::testing::Test {
  RecordingMessenger rm;
  ScopedMessenger scope{rm};
  CurveStack stack;
  CalcOptions options;  // a fresh program-wide block per test
  void SetUp() override {
    stack.AddCurve(Sine("IA", 100.0));
    stack.AddCurve(Sine("IB", 50.0));
  }
  // The row of the curve named `name1`; a read curve before the results derived from it (they
  // carry its first name too).
  int RowOf(const CalcModel& m, const char* name1) {
    int derived = -1;
    for (std::size_t i = 0; i < m.FirstList().size(); ++i) {
      const StackObject* c = m.FirstList()[i];
      if (c->name1.str() != name1) continue;
      if (c->source.str() != "DERIVED") return int(i);
      if (derived < 0) derived = int(i);
    }
    return derived;
  }
};

TEST_F(CalcFixture, OperationTableAndEnabling) {
  stack.AddCurve(std::unique_ptr<StackObject>(Sine("IA", 1.0)->FFT(options.fft).release()));
  auto* spec = stack.at(2);
  spec->SetNames("", "DERIVED", "SPEC1", "", "", "", "SPEC");
  CalcModel m(stack, options);
  ASSERT_EQ(m.FirstList().size(), 3u);
  EXPECT_EQ(m.FirstList()[0]->name1.str(), "IA");  // sorted by row text
  EXPECT_EQ(m.Mode(), 0);
  EXPECT_EQ(OperationName(kOpCoherenceFunction), "Coherence Function");
  EXPECT_EQ(FindOperation("cross correlation"), kOpCrossCorrelation);

  struct Case {
    int op;
    const char* first;
    bool doEnabled, optionsEnabled;
    const char* type;
  };
  const Case cases[] = {
      {kOpFFT, "SPEC1", false, true, "SPEC"},
      {kOpFFT, "IA", true, true, "SPEC"},
      {kOpIDFT, "SPEC1", true, true, "WAVE"},
      {kOpIDFT, "IA", false, true, "WAVE"},
      {kOpAdd, "SPEC1", true, false, "SPEC"},
      {kOpTransferFunction, "IA", true, false, "SCAN"},
      {kOpCoherenceFunction, "IA", true, false, "SCAN"},
      {kOpCumProb, "IA", false, false, "PROB"},
      {kOpProbDist, "IA", false, true, "HIST"},
      {kOpSampling, "SPEC1", true, true, "SPEC"},
      {kOpIntegrate, "SPEC1", false, false, "SPEC"},
  };
  for (const auto& c : cases) {
    m.SelectOperation(c.op);
    m.SelectFirst(RowOf(m, c.first));
    EXPECT_EQ(m.DoEnabled(), c.doEnabled) << OperationName(c.op) << " on " << c.first;
    EXPECT_EQ(m.OptionsEnabled(), c.optionsEnabled) << OperationName(c.op);
    EXPECT_EQ(m.TypeField(), c.type) << OperationName(c.op) << " on " << c.first;
  }
  // The sliding FFT makes a trend.
  options.fft.fftType = 1;
  m.SelectOperation(kOpFFT);
  m.SelectFirst(RowOf(m, "IA"));
  EXPECT_EQ(m.TypeField(), "TRND");
}

TEST_F(CalcFixture, SecondOperandModes) {
  CalcModel m(stack, options);
  m.SelectOperation(kOpAdd);
  EXPECT_EQ(m.Mode(), 0);
  EXPECT_TRUE(m.SecondList().empty());
  m.SelectOperation(kOpPower);  // needs a curve: the dialog switches to "Curve"
  EXPECT_EQ(m.Mode(), 1);
  EXPECT_EQ(m.SecondList().size(), 2u);
  EXPECT_EQ(m.SecondSelection(), 0);
  m.SetModeConstant();
  EXPECT_TRUE(m.SecondList().empty());
}

TEST_F(CalcFixture, DoNamesAddsAndRefuses) {
  CalcModel m(stack, options);
  m.SetProposeNames(false);  // the name boxes take the operand's names as they stand
  rm.answers = {MessageResult::No};
  EXPECT_FALSE(m.Exit());  // nothing done yet: asks, and "No" keeps it open
  ASSERT_EQ(rm.messages.size(), 1u);
  EXPECT_EQ(rm.messages[0].text, "Do you really want to exit this dialog without performing an operation?");
  EXPECT_EQ(rm.messages[0].buttons, MessageButtons::YesNo);
  rm.messages.clear();

  m.SelectOperation(kOpFFT);
  m.SelectFirst(RowOf(m, "IA"));
  m.names[1] = "fft";
  ASSERT_TRUE(m.Do());
  auto* s = dynamic_cast<SpectrumStackObject*>(m.LastResult());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->fullName.str(), "(IA      )(fft     )(        )(        )(DERIVED )(SPEC)");
  EXPECT_NEAR(s->y->samples[1], 100 / std::sqrt(2.0), 1e-3);
  EXPECT_EQ(s->units[1].quantityId, kQtyVoltage);
  EXPECT_EQ(stack.size(), 3u);
  EXPECT_TRUE(m.Exit());

  // The same names again: refused before computing.
  EXPECT_FALSE(m.Do());
  ASSERT_EQ(rm.Texts(), std::vector<std::string>{" name already exists.  It must be unique."});
  rm.messages.clear();

  // A name of 70 Cyrillic letters is cut to 63 of them, not to 63 bytes.
  std::string zh;
  for (int i = 0; i < 70; ++i) zh += "\xD0\x96";
  m.names[1] = zh;
  ASSERT_TRUE(m.Do());
  EXPECT_EQ(m.LastResult()->name2.str(), zh.substr(0, 126));
  m.names[1] = "fft";

  // Both of the first two names empty: refused whatever the other two hold.
  m.names[0] = m.names[1] = "";
  m.names[2] = "x";
  m.names[3] = "y";
  EXPECT_FALSE(m.Do());
  EXPECT_EQ(rm.Texts(), std::vector<std::string>{"Invalid stack name specified."});
  rm.messages.clear();

  // Curve mode with no second curve selected.
  m.SelectOperation(kOpCrossCorrelation);
  m.names[0] = "xc";
  m.SelectSecond(-1);
  EXPECT_FALSE(m.Do());
  EXPECT_EQ(rm.Texts(), std::vector<std::string>{"This function requires two curves as arguments."});
  rm.messages.clear();

  // A constant read as a decimal number (an unreadable text counts as 0).
  m.SelectOperation(kOpMultiply);
  m.SelectFirst(RowOf(m, "IB"));
  m.SetModeConstant();
  m.constantText = "2.5 volts";
  m.names[1] = "x2.5";
  ASSERT_TRUE(m.Do());
  auto* w = dynamic_cast<WaveStackObject*>(m.LastResult());
  ASSERT_NE(w, nullptr);
  EXPECT_FLOAT_EQ(w->y->samples[32], 2.5f * dynamic_cast<PlotableStackObject*>(stack.at(1))->y->samples[32]);
  EXPECT_TRUE(rm.messages.empty());

  // After a Do the list is refilled, and the operand whose names the boxes hold stays selected
  // (IB is not the first row, so a first-row selection would be another curve).
  ASSERT_GE(m.FirstSelection(), 0);
  EXPECT_EQ(m.FirstList()[std::size_t(m.FirstSelection())]->name1.str(), "IB");
  EXPECT_EQ(m.names[0], "IB");
  m.names[1] = "x3";
  m.constantText = "3";
  ASSERT_TRUE(m.Do());
  w = dynamic_cast<WaveStackObject*>(m.LastResult());
  ASSERT_NE(w, nullptr);
  EXPECT_FLOAT_EQ(w->y->samples[32], 3.0f * dynamic_cast<PlotableStackObject*>(stack.at(1))->y->samples[32]);
}

TEST_F(CalcFixture, OptionsButtonAndWriteBacks) {
  CalcModel m(stack, options);
  m.SelectOperation(kOpAdd);
  EXPECT_EQ(m.Options(), OptionsDialog::None);
  EXPECT_EQ(rm.Texts(), std::vector<std::string>{"No Options for This Function"});
  EXPECT_EQ(rm.beeps.size(), 1u);
  struct Case {
    int op;
    OptionsDialog dialog;
  };
  for (auto c : {Case{kOpFFT, OptionsDialog::FFT}, Case{kOpWindowFunction, OptionsDialog::FFT},
                 Case{kOpDFT, OptionsDialog::DFT}, Case{kOpIDFT, OptionsDialog::IDFT},
                 Case{kOpFilter, OptionsDialog::Filter}, Case{kOpProbDist, OptionsDialog::ProbDist},
                 Case{kOpSampling, OptionsDialog::Sampling}, Case{kOpTimeShift, OptionsDialog::TimeShift}}) {
    m.SelectOperation(c.op);
    EXPECT_EQ(m.Options(), c.dialog) << OperationName(c.op);
  }

  // Negative cycles: the block keeps the number found (1280 samples at 60 Hz = 10 cycles).
  options.fft.cycles = -1;
  m.SelectOperation(kOpFFT);
  m.SelectFirst(RowOf(m, "IA"));
  m.names[1] = "whole";
  ASSERT_TRUE(m.Do());
  EXPECT_EQ(options.fft.cycles, 10);
  EXPECT_EQ(dynamic_cast<SpectrumStackObject*>(m.LastResult())->fundamentalBin, 10);

  // The DFT's automatic fundamental is kept in its block.
  options.dft.autoFundamental = 1;
  options.dft.fundamental = 50;
  m.SelectOperation(kOpDFT);
  m.names[1] = "dft";
  ASSERT_TRUE(m.Do());
  EXPECT_NEAR(options.dft.fundamental, 60.0, 0.5);  // one period counted to a sample of 128
}

TEST_F(CalcFixture, SlotsThroughTheCalculator) {
  stack.AddCurve(Sine("IP", 1.0, 256, true));
  CalcModel m(stack, options);
  auto run = [&](int op, const char* first, const char* tag,
                 const StackObject* curve = nullptr) -> PlotableStackObject* {
    m.SelectOperation(op);
    m.SelectFirst(RowOf(m, first));
    for (std::size_t i = 0; curve && i < m.FirstList().size(); ++i)
      if (m.FirstList()[i] == curve) m.SelectFirst(int(i));
    m.names[1] = tag;
    if (!m.Do()) return nullptr;
    return dynamic_cast<PlotableStackObject*>(m.LastResult());
  };

  options.timeShift.shift = 0.5;
  auto* shifted = run(kOpTimeShift, "IP", "shift");
  ASSERT_NE(shifted, nullptr);
  const auto* ip = dynamic_cast<const PlotableStackObject*>(stack.at(2));
  for (std::size_t i = 0; i < 256; i += 51) {
    EXPECT_FLOAT_EQ(shifted->x->samples[i], float(ip->x->samples[i] + 0.5));
    EXPECT_DOUBLE_EQ(shifted->xPrecise[i], ip->xPrecise[i] + 0.5);
    EXPECT_EQ(shifted->y->samples[i], ip->y->samples[i]);
  }

  options.sampling = SamplingParams{};
  options.sampling.start = -0.01;
  options.sampling.stop = 0.05;
  options.sampling.step = 0.01;
  auto* sampled = run(kOpSampling, "IP", "sampled");
  ASSERT_NE(sampled, nullptr);
  ASSERT_EQ(sampled->pointCount, 7u);
  EXPECT_EQ(sampled->y->samples[0], 0.0f);  // before the record
  EXPECT_EQ(sampled->y->samples[6], 0.0f);  // after it (the record ends at 0.0332 s)
  EXPECT_NEAR(sampled->y->samples[2], std::sin(2 * kPi * 60 * 0.01), 1e-3);
  EXPECT_NEAR(sampled->xPrecise[3], 0.02, 1e-12);

  auto* xc = run(kOpCrossCorrelation, "IP", "xc");
  ASSERT_NE(xc, nullptr);
  EXPECT_EQ(xc->pointCount, 2u * 256 - 1);
  EXPECT_NEAR(xc->XAt(0), -255 / 7680.0, 1e-9);
  EXPECT_NEAR(xc->XAt(255), 0.0, 1e-12);

  auto* tf = run(kOpTransferFunction, "IA", "tf");
  ASSERT_NE(tf, nullptr);
  EXPECT_EQ(tf->typeCode, kTypeScan);
  EXPECT_EQ(tf->pointCount, 121u);
  EXPECT_EQ(tf->units[1].quantityId, 2128);
  EXPECT_EQ(tf->typeLabel.str(), "SCAN");

  options.filter = FilterParams{kFilterLowPass, 30.0, 0.0, 3};
  auto* lp = run(kOpFilter, "IA", "lp");
  ASSERT_NE(lp, nullptr);
  EXPECT_LT(lp->y->max, 100 * 0.2);  // 60 Hz through a 30 Hz sixth-order low pass
  EXPECT_EQ(lp->x->samples, dynamic_cast<const PlotableStackObject*>(stack.at(0))->x->samples);

  // The sliding FFT and the coherence function give trend curves (the coherence labelled "SCAN").
  options.fft.fftType = 1;
  options.fft.step = float(1.0 / 60);
  options.fft.item = 1;
  auto* slide = run(kOpFFT, "IA", "slide");
  ASSERT_NE(slide, nullptr);
  EXPECT_EQ(slide->typeCode, kTypeTrend);
  EXPECT_EQ(slide->typeLabel.str(), "TRND");
  EXPECT_EQ(slide->units[0], AxisUnit::Make(kPrefixMilli, kQtyTime));
  EXPECT_EQ(slide->units[1].quantityId, kQtyVoltage);
  ASSERT_EQ(slide->pointCount, 9u);                    // 1/6 s of record, one window per cycle
  EXPECT_NEAR(slide->x->samples[0], 1.0 / 120, 1e-7);  // centre of the first window
  EXPECT_NEAR(slide->y->min, 100 / std::sqrt(2.0), 1e-3);
  EXPECT_NEAR(slide->y->max, 100 / std::sqrt(2.0), 1e-3);
  ASSERT_NE(slide->summary, nullptr);
  EXPECT_NE(slide->summary->Text().find("Samples: 9\n"), std::string::npos) << slide->summary->Text();

  m.SelectOperation(kOpCoherenceFunction);
  m.SelectFirst(RowOf(m, "IA"));
  for (std::size_t i = 0; i < m.SecondList().size(); ++i)
    if (m.SecondList()[i] == stack.at(0)) m.SelectSecond(int(i));  // IA with itself
  m.names[1] = "coh";
  ASSERT_TRUE(m.Do());
  auto* coh = dynamic_cast<PlotableStackObject*>(m.LastResult());
  ASSERT_NE(coh, nullptr);
  EXPECT_EQ(coh->typeCode, kTypeTrend);
  EXPECT_EQ(coh->typeLabel.str(), "SCAN");
  EXPECT_EQ(coh->pointCount, 121u);
  EXPECT_EQ(coh->units[0].quantityId, kQtyFrequency);
  EXPECT_EQ(coh->units[1].quantityId, kQtyMagnitude);
  EXPECT_FLOAT_EQ(coh->x->samples[120], 1200.0f);
  // The curve carries the coherence values of the two records.
  const auto* ia = dynamic_cast<const PlotableStackObject*>(stack.at(0));
  auto values = calc::CoherenceFunction(ia->y->samples, ia->y->samples, 1 / 7680.0);
  ASSERT_TRUE(values);
  for (std::size_t i = 0; i < 121; ++i) EXPECT_NEAR(coh->y->samples[i], values->mag[i], 1e-4) << i;

  // IDFT of an FFT result rebuilds the sine.
  options.fft = FFTParams{};
  auto* spec = run(kOpFFT, "IA", "spec");
  ASSERT_NE(spec, nullptr);
  options.idft.series = 0;
  auto* back = run(kOpIDFT, "IA", "back", spec);
  ASSERT_NE(back, nullptr);
  EXPECT_NEAR(back->y->max, 100.0, 0.5);
  EXPECT_EQ(back->typeLabel.str(), "WAVE");

  // A waveform slot the class lacks answers with the default message.
  rm.messages.clear();
  EXPECT_EQ(spec->FFT(options.fft), nullptr);
  EXPECT_EQ(rm.Texts(), std::vector<std::string>{"Requested operation not supported for this object type."});
}

TEST(OptionModels, FFTItemTexts) {
  RecordingMessenger rm;
  ScopedMessenger scope(rm);
  struct Case {
    const char* text;
    bool ok;
    std::int32_t item;
    const char* message;
    const char* shownAfter;
  };
  const Case cases[] = {
      {"RMS", true, -1, nullptr, "RMS"},
      {"Peak", true, -2, nullptr, "Peak"},
      {"cf", true, -3, nullptr, "cf"},
      {"fF", true, -4, nullptr, "fF"},
      {"7", true, 7, nullptr, "7"},
      {"0", true, 0, nullptr, "0"},
      {"-3", false, 5, "Harmonic value must be > 0.", "3"},
      {"fifth", false, 5, "Invalid text entry.  Harmonic number, rms, peak, ff, or cf allowed.", "fifth"},
  };
  for (const auto& c : cases) {
    FFTParams p;
    FFTOptionsModel m;
    m.Load(p);
    EXPECT_EQ(m.item, "5");
    m.item = c.text;
    m.fundamental = "50";
    rm.messages.clear();
    EXPECT_EQ(m.Ok(p), c.ok) << c.text;
    EXPECT_EQ(p.item, c.item) << c.text;
    EXPECT_EQ(p.fundamental, c.ok ? 50.0f : 60.0f) << c.text;  // a refusal leaves the block unchanged
    EXPECT_EQ(m.item, c.shownAfter);
    if (c.message) {
      EXPECT_EQ(rm.Texts(), std::vector<std::string>{c.message});
    } else {
      EXPECT_TRUE(rm.messages.empty());
    }
  }
  FFTParams p;
  p.item = -3;
  FFTOptionsModel m;
  m.Load(p);
  EXPECT_EQ(m.item, "CF");
}

TEST(OptionModels, SamplingValidation) {
  RecordingMessenger rm;
  ScopedMessenger scope(rm);
  struct Case {
    bool byIndex, byStep;
    const char *start, *stop, *spacing;
    const char* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {true, true, "2", "10", "0.5", nullptr},
      {true, true, "-1", "10", "1", "Point indices must be 0 or positive"},
      {true, false, "5", "5", "10", "Start point index must be less than Stop point index"},
      {false, true, "1", "1", "1", "Start value must be less than Stop value"},
      {false, true, "0", "1", "0", "Step size must be greater than zero"},
      {false, false, "0", "1", "1", "Number of points must be at least 2"},
      {false, false, " 0 ", " 1e-3 ", " 11 ", nullptr},
  };
  for (const auto& c : cases) {
    SamplingParams p;
    SamplingOptionsModel m;
    m.Load(p);
    EXPECT_EQ(m.start, "0");
    EXPECT_EQ(m.stop, "100");
    m.SetByIndex(c.byIndex, p);
    m.SetByStep(c.byStep, p);
    m.start = c.start;
    m.stop = c.stop;
    m.spacing = c.spacing;
    rm.messages.clear();
    EXPECT_EQ(m.Ok(p), c.message == nullptr) << c.start << " " << c.stop << " " << c.spacing;
    if (c.message) {
      ASSERT_EQ(rm.messages.size(), 1u);
      EXPECT_EQ(rm.messages[0].text, c.message);
      EXPECT_EQ(rm.messages[0].caption, "Error");
      EXPECT_EQ(rm.messages[0].icon, MessageIcon::Stop);
    }
    // What was read is stored, refused or not, and the edits show it again.
    EXPECT_EQ(p.byIndex, c.byIndex);
    if (c.byIndex) {
      EXPECT_EQ(m.start, std::to_string(p.firstIndex));
    }
  }
  SamplingParams p;
  SamplingOptionsModel m;
  m.Load(p);
  m.start = "0";
  m.stop = "0.001";
  m.SetByStep(false, p);
  m.spacing = "11";
  ASSERT_TRUE(m.Ok(p));
  EXPECT_DOUBLE_EQ(p.stop, 0.001);
  EXPECT_EQ(p.points, 11);
  m.Load(p);
  EXPECT_EQ(m.stop, "0.001");

  FilterParams f;
  FilterOptionsModel fm;
  fm.Load(f);
  EXPECT_EQ(fm.f1, "120");
  fm.f1 = "1234.5";
  fm.sections = "4";
  fm.Ok(f);
  fm.Load(f);
  EXPECT_EQ(fm.f1, "1.23e+03");
  EXPECT_EQ(f.sections, 4);
}

// Long transforms show their progress (and only they), and a cancel leaves no result, no message
// and the stack as it was; the calculator then works as before.
TEST_F(CalcFixture, LongTransformsShowProgressAndCancelCleanly) {
  const std::uint32_t n = 200000;  // 26 s at 7680 Hz
  stack.AddCurve(Sine("LONG", 10.0, n, true));
  auto spectrum = Sine("IA", 1.0)->FFT(options.fft);  // 64 bins of one cycle
  spectrum->SetNames("", "DERIVED", "SPEC1", "", "", "", "SPEC");
  stack.AddCurve(std::move(spectrum));
  struct Case {
    const char* what;
    int op;
    const char* first;
    const char* text;
    void (*configure)(CalcOptions&);
  };
  const Case cases[] = {
      {"sliding FFT", kOpFFT, "LONG", "Computing sliding FFT...",
       [](CalcOptions& o) {
         o.fft.fftType = 1;
         o.fft.step = float(2 / 7680.0);
         o.fft.item = 1;
       }},
      {"filter", kOpFilter, "LONG", "Filtering...",
       [](CalcOptions& o) {
         o.filter = FilterParams{kFilterBandPass, 50, 500, 12};
       }},
      {"DFT", kOpDFT, "LONG", "Computing DFT...",
       [](CalcOptions& o) {
         o.dft.cycles = 100;
         o.dft.lastHarmonic = 10;
       }},
      {"IDFT", kOpIDFT, "SPEC1", "Computing inverse DFT...", [](CalcOptions& o) { o.idft.cycles = 2000; }},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string suffix(1, char('0' + index++));
    options = CalcOptions{};
    c.configure(options);
    const std::size_t before = stack.size();
    rm = RecordingMessenger{};
    rm.cancelAtPosition = 0;  // the first update
    {
      CalcModel m(stack, options);
      m.SelectOperation(c.op);
      m.SelectFirst(RowOf(m, c.first));
      m.names[1] = "cancel" + suffix;
      EXPECT_FALSE(m.Do());
    }
    EXPECT_EQ(stack.size(), before);
    EXPECT_TRUE(rm.messages.empty()) << (rm.messages.empty() ? "" : rm.messages[0].text);
    EXPECT_EQ(rm.progressBegins, 1);
    EXPECT_EQ(rm.progressEnds, 1);
    EXPECT_EQ(rm.progressTitle, "VESK Progress Indicator");
    EXPECT_EQ(rm.progressText, c.text);

    // Not cancelled: the same result as the operation gives where progress is never shown.
    rm = RecordingMessenger{};
    CalcModel m(stack, options);
    m.SelectOperation(c.op);
    m.SelectFirst(RowOf(m, c.first));
    m.names[1] = "done" + suffix;
    ASSERT_TRUE(m.Do());
    EXPECT_EQ(stack.size(), before + 1);
    EXPECT_EQ(rm.progressBegins, 1);
    EXPECT_EQ(rm.progressEnds, 1);
    EXPECT_GT(rm.lastProgress, 0u);
    const auto* got = dynamic_cast<const PlotableStackObject*>(m.LastResult());
    ASSERT_NE(got, nullptr);
    StderrMessenger quiet;
    ScopedMessenger plain(quiet);
    const StackObject* source = nullptr;
    for (std::size_t i = 0; i < stack.size() && !source; ++i)
      if (stack.at(i)->name1.str() == c.first) source = stack.at(i);
    ASSERT_NE(source, nullptr);
    std::unique_ptr<StackObject> direct;
    switch (c.op) {
      case kOpFFT:
        direct = source->FFT(options.fft);
        break;
      case kOpDFT:
        direct = source->DFT(options.dft);
        break;
      case kOpIDFT:
        direct = source->IDFT(options.idft);
        break;
      default:
        direct = source->Filter(options.filter.type, options.filter.f1, options.filter.f2,
                                options.filter.sections);
    }
    const auto* want = dynamic_cast<const PlotableStackObject*>(direct.get());
    ASSERT_NE(want, nullptr);
    EXPECT_EQ(got->y->samples, want->y->samples);
    EXPECT_GT(got->y->samples.size(), 100u);
  }

  // Short work shows no progress at all.
  rm = RecordingMessenger{};
  options = CalcOptions{};
  options.fft.fftType = 1;
  CalcModel m(stack, options);
  m.SelectOperation(kOpFFT);
  m.SelectFirst(RowOf(m, "IA"));
  m.names[1] = "short";
  ASSERT_TRUE(m.Do());
  EXPECT_EQ(rm.progressBegins, 0);
}

}  // namespace
}  // namespace vesk
