// COMTRADE export: the three files in the 1999 ASCII layout, and curves read back through our
// own COMTRADE reader with their names, times and values within the 16-bit quantisation.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>

#include "ExportTestUtil.h"
#include "vesk32/export/ComtradeExport.h"
#include "vesk32/readers/ComtradeDataFile.h"

namespace vesk {
namespace {

using test::MakeWave;
using test::Pointers;

// Each time is computed as x0 + k*dt rather than by repeated addition, so rounding does not build
// up; for example Grid(0.5, 1e-4, 3) gives 0.5, 0.5001, 0.5002.
std::vector<double> Grid(double x0, double dt, int n) {
  std::vector<double> x(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) x[std::size_t(k)] = x0 + k * dt;
  return x;
}

// The value at each time comes from a 60 Hz sine with the given amplitude around `offset`.
std::vector<double> Sine(const std::vector<double>& t, double amplitude, double offset = 0) {
  std::vector<double> y;
  for (double v : t) y.push_back(offset + amplitude * std::sin(2 * M_PI * 60 * v));
  return y;
}

// Reads `curves` back after a COMTRADE export and checks every name, time and value.
void RoundTrip(const std::vector<std::unique_ptr<PlotableStackObject>>& curves, const std::string& what) {
  // Writes the curves as rec.cfg, expects exactly the three files of the set, reads them back and
  // compares each curve with its input.
  SCOPED_TRACE(what);
  test::ScratchDir dir;
  ASSERT_TRUE(WriteComtrade(dir / "rec.cfg", Pointers(curves), ExportOptions{}));
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"rec.cfg", "rec.dat", "rec.hdr"}));
  test::ReadBack back;
  ASSERT_TRUE(back.Load(dir / "rec.cfg"));
  ASSERT_EQ(back.curves.size(), curves.size());
  // The sample times are the longest curve's.
  const PlotableStackObject& first =
      **std::max_element(curves.begin(), curves.end(),
                         [](const auto& a, const auto& b) { return a->pointCount < b->pointCount; });
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const PlotableStackObject& in = *curves[i];
    const PlotableStackObject& out = *back.curves[i];
    EXPECT_EQ(std::string(TrimRight(out.name1.str())), in.name1.str());
    EXPECT_EQ(std::string(TrimRight(out.name2.str())), in.name2.str());
    EXPECT_EQ(out.source.str(), "COMTRADE");
    EXPECT_EQ(std::string(TrimRight(out.typeLabel.str())), in.typeLabel.str());
    EXPECT_EQ(out.typeCode, kTypeWave);
    // Every curve read back has the longest curve's point count; a shorter one is padded after its
    // own end.
    ASSERT_EQ(out.pointCount, first.pointCount);
    float lo = INFINITY, hi = -INFINITY;
    for (std::uint32_t k = 0; k < in.pointCount && k < first.pointCount; ++k) {
      lo = std::min(lo, in.y->samples[k]);
      hi = std::max(hi, in.y->samples[k]);
    }
    // One quantisation step is the input's range over 65535, and values may differ by half a step.
    // For example, a 170e3 amplitude sine spans about 340e3, so the step is about 5.2 and the
    // tolerance about 2.6.
    const double step = (double(hi) - lo) / 65535.0;
    for (std::uint32_t k = 0; k < first.pointCount; ++k) {
      const double x = first.x->samples[k];
      // Times get a relative tolerance of 1e-6, plus a tiny absolute one so that a time of zero
      // still compares.
      EXPECT_NEAR(out.x->samples[k], x, 1e-6 * std::fabs(x) + 1e-12) << "time " << k;
      if (k < in.pointCount)
        EXPECT_NEAR(out.y->samples[k], in.y->samples[k], step * 0.5001 + 1e-6 * std::fabs(in.y->samples[k]))
            << "value " << k;
      else
        EXPECT_TRUE(std::isnan(out.y->samples[k])) << "beyond the end of a shorter curve: " << k;
    }
  }
}

TEST(ComtradeExport, CurvesComeBackThroughOurReader) {
  {
    std::vector<std::unique_ptr<PlotableStackObject>> v;
    // With 1/7680 s steps there are 128 samples per 60 Hz cycle.
    auto t = Grid(0, 1.0 / 7680, 300);
    v.push_back(MakeWave("VA", "BUS1", kQtyVoltage, t, Sine(t, 170e3)));
    v.push_back(MakeWave("IB", "", kQtyCurrent, t, Sine(t, 1.2, 0.3)));
    RoundTrip(v, "uniform from 0");
  }
  {
    std::vector<std::unique_ptr<PlotableStackObject>> v;
    auto t = Grid(0.5, 1e-4, 200);
    v.push_back(MakeWave("late", "", kQtyVoltage, t, Sine(t, 2)));
    // The second curve shares the grid's first 120 times, so its later points are the padding
    // case.
    v.push_back(MakeWave("short", "", kQtyVoltage, Grid(0.5, 1e-4, 120), Sine(Grid(0.5, 1e-4, 120), 3)));
    RoundTrip(v, "uniform from a later time, a shorter second curve");
  }
  {
    // Same rate and start, the second curve longer: the file runs to its end.
    std::vector<std::unique_ptr<PlotableStackObject>> v;
    v.push_back(MakeWave("short", "", kQtyVoltage, Grid(0, 1e-3, 40), Sine(Grid(0, 1e-3, 40), 2)));
    v.push_back(MakeWave("long", "", kQtyVoltage, Grid(0, 1e-3, 90), Sine(Grid(0, 1e-3, 90), 3)));
    RoundTrip(v, "a longer second curve");
  }
  {
    std::vector<std::unique_ptr<PlotableStackObject>> v;
    // Starts 20 ms before zero, so the times written are negative.
    auto t = Grid(-0.02, 1e-8, 500);  // pre-trigger samples, steps far below a microsecond
    v.push_back(MakeWave("pre", "", kQtyVoltage, t, Sine(t, 1)));
    RoundTrip(v, "negative start, 10 ns steps");
  }
  {
    std::vector<std::unique_ptr<PlotableStackObject>> v;
    std::vector<double> t;
    // Steps are 1 ms up to k = 50, then 1.4 ms: t[50] = 0.050, t[51] = 0.0514, t[52] = 0.0528.
    for (int k = 0; k < 100; ++k) t.push_back(0.001 * k + (k > 50 ? 0.0004 * (k - 50) : 0.0));
    v.push_back(MakeWave("vary", "", kQtyVoltage, t, Sine(t, 5)));
    RoundTrip(v, "variable steps");
  }
}

TEST(ComtradeExport, CurvesOnDifferentGridsAreRefusedWithoutWritingAFile) {
  // 256 samples at 3840 Hz; each case puts a second curve on a grid that differs from this one.
  const std::vector<double> wave = Grid(0, 1.0 / 3840, 256);
  struct Case {
    const char* what;
    std::vector<double> secondX;
  } cases[] = {
      {"a 10-point trend beside a waveform", Grid(0, 1.0 / 60, 10)},
      {"the same rate from a later start", Grid(0.01, 1.0 / 3840, 256)},
      {"another rate", Grid(0, 1.0 / 7680, 256)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir;
    // The old rec.cfg lets the test show that a refused export leaves the existing file untouched.
    test::WriteFile(dir / "rec.cfg", "old");
    std::vector<std::unique_ptr<PlotableStackObject>> v;
    v.push_back(MakeWave("VA", "", kQtyVoltage, wave, Sine(wave, 1)));
    v.push_back(MakeWave("VRMS", "", kQtyVoltage, c.secondX, Sine(c.secondX, 2, 5)));
    ExportResult r = WriteComtrade(dir / "rec.cfg", Pointers(v), ExportOptions{});
    EXPECT_FALSE(r.ok);
    // The message must name the rule and the offending curve as "case1>VRMS", all on a single
    // line.
    EXPECT_NE(r.error.find("one time base"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("case1>VRMS"), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"rec.cfg"});
    EXPECT_EQ(test::ReadFile(dir / "rec.cfg"), "old");
    // ComtradeBytes, which builds the texts without writing files, refuses the same curves.
    EXPECT_FALSE(ComtradeBytes(Pointers(v), ExportOptions{}).error.empty());
  }
}

TEST(ComtradeExport, FilesFollowThe1999AsciiLayout) {
  std::vector<std::unique_ptr<PlotableStackObject>> v;
  auto t = Grid(0, 0.001, 4);
  v.push_back(MakeWave("VA", "", kQtyVoltage, t, {-1, 0, 2, 3}));
  v.push_back(MakeWave("span", "", kQtyCurrent, t, {10, 10, 10, 10}));
  // The 1000:1 ratio and the 'S' side come out as the last three fields of the channel line.
  v[0]->primaryRatio = 1000;
  v[0]->secondaryRatio = 1;
  v[0]->ratioSide = 'S';
  v[0]->AddComment("from the field");
  ComtradeTexts f = ComtradeBytes(Pointers(v), ExportOptions{});

  // Eleven lines are expected: the header, the counts, two channel lines, frequency, rate count,
  // the rate, two stamps, file type and time multiplier.
  auto lines = test::SplitLines(f.cfg, "\r\n");
  ASSERT_EQ(lines.size(), 11u) << f.cfg;
  EXPECT_EQ(lines[0], "VESK,0,1999");
  // The counts line is "2,2A,0D": two channels in total, two analog and no digital.
  EXPECT_EQ(lines[1], "2,2A,0D");
  auto ch = test::SplitFields(lines[2]);
  ASSERT_EQ(ch.size(), 13u) << lines[2];
  EXPECT_EQ(ch[0], "1");
  // The channel id is built from bracketed fields padded to 8 characters, then the case name and
  // the type.
  EXPECT_EQ(ch[1], "(VA      )(        )(        )(        )(case1   )(WAVE)");
  EXPECT_EQ(ch[2], "");
  EXPECT_EQ(ch[3], "VESK OUTPUT");
  EXPECT_EQ(ch[4], "V");
  // The multiplier is (max − min)/65535 = (3 − (−1))/65535 and the offset is the minimum, −1. So a
  // value of 0 is written as 65535·1/4 ≈ 16384 and a value of 2 as 65535·3/4 ≈ 49151, which the
  // .dat text below checks.
  EXPECT_DOUBLE_EQ(std::stod(ch[5]), 4.0 / 65535);
  EXPECT_DOUBLE_EQ(std::stod(ch[6]), -1.0);
  EXPECT_EQ(ch[7], "0");
  EXPECT_EQ(ch[8], "0");
  EXPECT_EQ(ch[9], "65535");
  EXPECT_EQ(ch[10], "1000");
  EXPECT_EQ(ch[11], "1");
  EXPECT_EQ(ch[12], "S");
  EXPECT_EQ(test::SplitFields(lines[3])[4], "A");
  EXPECT_EQ(lines[4], "60");
  EXPECT_EQ(lines[5], "1");
  // The 1 ms grid gives one rate of 1000 Hz covering all 4 samples.
  EXPECT_EQ(lines[6], "1000,4");
  // dd/mm/yyyy,hh:mm:ss.ssssss
  auto isStamp = [](const std::string& l) {
    // In the shape, a '9' stands for any digit and every other character must match exactly.
    const std::string shape = "99/99/9999,99:99:99.999999";
    if (l.size() != shape.size()) return false;
    for (std::size_t i = 0; i < l.size(); ++i)
      if (shape[i] == '9' ? !std::isdigit(static_cast<unsigned char>(l[i])) : l[i] != shape[i]) return false;
    return true;
  };
  EXPECT_TRUE(isStamp(lines[7])) << lines[7];
  EXPECT_TRUE(isStamp(lines[8])) << lines[8];
  EXPECT_EQ(lines[9], "ASCII");
  // After the file type, 1.0 is the time-stamp multiplier.
  EXPECT_EQ(lines[10], "1.0");

  // Minimum to maximum of a channel spans 0..65535; a flat channel writes 0.
  EXPECT_EQ(f.dat, "1,0,0,0\r\n2,1000,16384,0\r\n3,2000,49151,0\r\n4,3000,65535,0\r\n");

  EXPECT_NE(f.hdr.find("VESK Waveform and Spectrum Viewer"), std::string::npos);
  EXPECT_NE(f.hdr.find("Comments for Stack Item: (VA      )"), std::string::npos);
  EXPECT_NE(f.hdr.find("\n    from the field\n"), std::string::npos);
  // The .hdr uses plain line feeds, unlike the CRLF lines of the .cfg.
  EXPECT_EQ(f.hdr.find('\r'), std::string::npos);

  // What our parser makes of it: the ratios and the layout.
  ComtradeConfig cfg;
  // The config is parsed again with our own reader to confirm it yields the 1999 layout, the
  // ratios and the sample count.
  ASSERT_TRUE(ParseComtradeConfig(f.cfg, cfg));
  EXPECT_TRUE(cfg.layout1999);
  ASSERT_EQ(cfg.channels.size(), 2u);
  EXPECT_DOUBLE_EQ(cfg.channels[0].primary, 1000);
  EXPECT_EQ(cfg.channels[0].scaling, 'S');
  EXPECT_EQ(cfg.totalSamples, 4u);
}

TEST(ComtradeExport, TimingPicksRatesOrCriticalStamps) {
  struct Case {
    const char* what;
    std::vector<double> x;
    bool uniform;
    double multiplier;
  } cases[] = {
      {"uniform", Grid(0, 0.001, 10), true, 1.0},
      {"one sample", {0.25}, false, 1.0},
      {"longer than ten digits of microseconds", Grid(0, 3600, 5), false, 10.0},
      {"irregular hours", {0, 3600, 20000, 86400}, false, 10.0},
      {"irregular nanoseconds", {0, 1e-9, 3e-9, 1e-8}, false, 1e-6},
  };
  // Five samples 3600 s apart end at 14400 s, which is 11 digits of microseconds; a multiplier of
  // 10 brings it to 10 digits. A single sample has no step, so it is not treated as uniform.
  for (const Case& c : cases) {
    auto w = MakeWave("a", "", kQtyVoltage, c.x, std::vector<double>(c.x.size(), 1.0));
    ComtradeTiming t = ComtradeTimingOf(*w);
    EXPECT_EQ(t.uniform, c.uniform) << c.what;
    if (!c.uniform) {
      EXPECT_DOUBLE_EQ(t.multiplier, c.multiplier) << c.what;
    }
  }
}

TEST(ComtradeExport, LongNamesAreCutWithoutBreakingTheLine) {
  auto w = MakeWave("a very long first name, with a comma", "and more", kQtyVoltage, {0, 1}, {0, 1});
  std::string id = ComtradeChannelId(*w);
  // The id is cut to 64 bytes and its commas are dropped, so the .cfg channel line still splits
  // into 13 fields.
  EXPECT_EQ(id.size(), 64u);
  EXPECT_EQ(id.find(','), std::string::npos);
  std::vector<const PlotableStackObject*> one{w.get()};
  EXPECT_EQ(test::SplitFields(test::SplitLines(ComtradeBytes(one, ExportOptions{}).cfg, "\r\n")[2]).size(),
            13u);

  // The 64 bytes of the field end on a whole character: after the bracket, 31 two-byte "Ж"
  // fill 63 bytes and the 64th would be half of the 32nd.
  std::string zh;
  // The name is 40 two-byte characters, 80 bytes in all, long enough to force a cut.
  for (int i = 0; i < 40; ++i) zh += "\xD0\x96";
  auto c = MakeWave(zh, "b", kQtyVoltage, {0, 1}, {0, 1});
  id = ComtradeChannelId(*c);
  EXPECT_EQ(id, "(" + zh.substr(0, 62));
}

}  // namespace
}  // namespace vesk
