// The names the calculator proposes for its results: unique on the stack, after the operand's
// own names, kept when the user typed their own, and the note each added result leaves.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/Messenger.h"
#include "vesk32/calc/CalcModel.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {
namespace {

// A 60 Hz sine, 10 cycles at 7680 Hz, named as a recorder channel "1_A / Va / Feeder 12 / V".
std::unique_ptr<WaveStackObject> Channel(const char* n1, const char* n2) {
  constexpr std::uint32_t n = 1280;
  auto w = std::make_unique<WaveStackObject>(n, kQtyVoltage);
  for (std::uint32_t i = 0; i < n; ++i) {
    const double t = i / 7680.0;
    w->x->samples[i] = float(t);
    w->y->samples[i] = float(100 * std::sin(2 * std::numbers::pi * 60 * t));
  }
  w->RecomputeMinMax();
  w->SetNames("/tmp/rec.cfg", "rec", n1, n2, "Feeder 12", "V", "WAVE");
  return w;
}

struct ResultNames : ::testing::Test {
  RecordingMessenger rm;
  ScopedMessenger scope{rm};
  CurveStack stack;
  CalcOptions options;
  std::vector<std::string> notes;
  void SetUp() override { stack.AddCurve(Channel("1_A", "Va")); }
  CalcModel Open(int op) {
    CalcModel m(stack, options);
    m.SetAddedNote([this](const std::string& s) { notes.push_back(s); });
    m.SelectOperation(op);
    return m;
  }
};

TEST_F(ResultNames, TwoFFTsOfOneCurveGetNumberedNames) {
  CalcModel m = Open(kOpFFT);
  EXPECT_EQ(m.names[0], "1_A");
  EXPECT_EQ(m.names[1], "FFT(Va)");
  EXPECT_EQ(m.names[2], "Feeder 12");
  EXPECT_EQ(m.names[3], "V");
  ASSERT_TRUE(m.Do());
  EXPECT_EQ(m.LastResult()->name2.str(), "FFT(Va)");
  EXPECT_EQ(m.names[1], "FFT(Va) 2");  // the next Do is not refused
  ASSERT_TRUE(m.Do());
  EXPECT_EQ(m.LastResult()->name2.str(), "FFT(Va) 2");
  ASSERT_TRUE(m.Do());
  EXPECT_EQ(m.LastResult()->name2.str(), "FFT(Va) 3");
  EXPECT_EQ(stack.size(), 4u);
  EXPECT_TRUE(rm.messages.empty()) << rm.Texts().front();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0], "Added to the stack: 1_A | FFT(Va) | Feeder 12 | V (SPEC)");
  EXPECT_EQ(notes[1], "Added to the stack: 1_A | FFT(Va) 2 | Feeder 12 | V (SPEC)");

  // A calculator opened later proposes past every name already taken.
  CalcModel again = Open(kOpFFT);
  again.SelectFirst(0);
  for (std::size_t i = 0; i < again.FirstList().size(); ++i)
    if (again.FirstList()[i]->source.str() == "rec") again.SelectFirst(int(i));
  EXPECT_EQ(again.names[1], "FFT(Va) 4");
}

TEST_F(ResultNames, ProposalFollowsOperationTypeAndOperand) {
  stack.AddCurve(Channel("IA", ""));
  CalcModel m = Open(kOpFFT);
  struct Case {
    int op;
    const char* operandName1;
    bool sliding;
    const char* name1;
    const char* name2;
  };
  const Case cases[] = {
      {kOpFFT, "1_A", false, "1_A", "FFT(Va)"},
      {kOpDFT, "1_A", false, "1_A", "DFT(Va)"},
      {kOpSquareRoot, "1_A", false, "1_A", "Sqrt(Va)"},
      {kOpFFT, "IA", false, "FFT(IA)", ""},  // no second name: the first is wrapped
      {kOpFFT, "IA", true, "FFT(IA)", ""},   // a trend: another type label, no clash
  };
  for (const Case& c : cases) {
    options.fft.fftType = c.sliding ? 1 : 0;
    m.SelectOperation(c.op);
    for (std::size_t i = 0; i < m.FirstList().size(); ++i)
      if (m.FirstList()[i]->name1.str() == c.operandName1) m.SelectFirst(int(i));
    EXPECT_EQ(m.names[0], c.name1) << OperationName(c.op);
    EXPECT_EQ(m.names[1], c.name2) << OperationName(c.op);
  }
  // The spectrum exists; a sliding FFT (a trend) of the same curve still gets the plain name.
  options.fft.fftType = 0;
  m.SelectOperation(kOpFFT);
  ASSERT_TRUE(m.Do());
  options.fft.fftType = 1;
  m.UpdateState();
  EXPECT_EQ(m.TypeField(), "TRND");
  EXPECT_EQ(m.names[0], "FFT(IA)");
}

TEST_F(ResultNames, TypedNamesAreKeptAndStillMustBeUnique) {
  CalcModel m = Open(kOpFFT);
  m.names[1] = "spectrum";
  m.SelectOperation(kOpDFT);  // an operation change keeps typed names
  EXPECT_EQ(m.names[1], "spectrum");
  m.SelectOperation(kOpFFT);
  ASSERT_TRUE(m.Do());
  EXPECT_EQ(m.names[1], "spectrum");
  EXPECT_FALSE(m.Do());
  EXPECT_EQ(rm.Texts(), std::vector<std::string>{" name already exists.  It must be unique."});
  EXPECT_EQ(notes.size(), 1u);
}

TEST_F(ResultNames, LongNamesLeaveRoomForTheNumber) {
  // 62 Cyrillic letters: "FFT(" + 62 + ")" is cut to 63 characters, then to 61 before " 2".
  std::string longName;
  for (int i = 0; i < 62; ++i) longName += "\xD0\x96";
  stack.AddCurve(Channel("LONG", longName.c_str()));
  CalcModel m = Open(kOpFFT);
  for (std::size_t i = 0; i < m.FirstList().size(); ++i)
    if (m.FirstList()[i]->name1.str() == "LONG") m.SelectFirst(int(i));
  const std::string first = "FFT(" + longName.substr(0, 59 * 2);
  EXPECT_EQ(m.names[1], first);
  ASSERT_TRUE(m.Do());
  EXPECT_EQ(m.names[1], "FFT(" + longName.substr(0, 57 * 2) + " 2");
  ASSERT_TRUE(m.Do());
  EXPECT_EQ(m.LastResult()->name2.str(), "FFT(" + longName.substr(0, 57 * 2) + " 2");
}

TEST_F(ResultNames, ProposalsOffKeepTheOperandsNames) {
  CalcModel m = Open(kOpFFT);
  m.SetProposeNames(false);
  EXPECT_EQ(m.names[1], "Va");
  ASSERT_TRUE(m.Do());
  EXPECT_EQ(m.names[1], "Va");
  EXPECT_FALSE(m.Do());  // the same full name again
  EXPECT_EQ(rm.Texts(), std::vector<std::string>{" name already exists.  It must be unique."});
}

}  // namespace
}  // namespace vesk
