// `vesk calc` and `vesk expr` end to end: the built program on a real COMTRADE record and on
// formulas with known values.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/Json.h"
#include "common/RunCli.h"
#include "common/TestPaths.h"

namespace vesk {
namespace {

using test::Json;
using test::RunCli;

// The test is skipped when the program is not at VESK_CLI_PATH. The do/while(0) lets the macro
// stand as one statement.
#define VESK_REQUIRE_CLI()                                                                             \
  do {                                                                                                 \
    if (!std::filesystem::exists(VESK_CLI_PATH)) GTEST_SKIP() << "vesk is not built beside the tests"; \
  } while (0)

// The run must exit with 0 and print JSON that parses, and the first entry of "curves" is
// returned.
Json Curve(const std::string& args) {
  auto r = RunCli(args);
  EXPECT_EQ(r.exitCode, 0) << args;
  std::string error;
  Json j = Json::Parse(r.out, &error);
  EXPECT_TRUE(error.empty()) << error << "\n" << r.out;
  return j["curves"][0];
}

TEST(CalcCli, ExpressionCurves) {
  VESK_REQUIRE_CLI();
  // Real part 3 and imaginary part 4 give a magnitude of 5 at every point. The range 0:10:1
  // includes both ends, so it has 11 points.
  Json c = Curve("expr --expr 3 --expr2 4 --type SPEC --real-imag --x 0:10:1 --json");
  EXPECT_EQ(c["points"].num(), 11);
  EXPECT_EQ(c["type"].str(), "SPEC");
  EXPECT_EQ(c["source"].str(), "EXPRESSION");
  for (const Json& v : c["y_first"].items()) EXPECT_NEAR(v.num(), 5.0, 1e-6);

  // Five points over 0:1 are 0.25 apart, so 2x plus step(x, 0.5) gives 0, 0.5, 2, 2.5 and 3. This
  // also shows that step is already 1 at x = 0.5.
  Json w = Curve("expr --expr \"2*x + step(x, 0.5)\" --x 0:1 --points 5 --name ramp --json");
  EXPECT_EQ(w["name1"].str(), "ramp");
  EXPECT_EQ(w["points"].num(), 5);
  const double expected[] = {0, 0.5, 2, 2.5, 3};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(w["y_first"][i].num(), expected[i], 1e-6);

  auto bad = RunCli("expr --expr \"sin(x\" --x 0:1:0.1", true);
  // A formula that does not parse gives exit code 2.
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.out.find("Mismatched parenthesis"), std::string::npos) << bad.out;
}

// The statistical types: a cumulative probability curve's values are its samples, so its
// summary describes them; a histogram is made with the bins as given.
TEST(CalcCli, ExpressionProbabilityAndHistogramCurves) {
  VESK_REQUIRE_CLI();
  // The values at x = 1..4 are 0, 33.3, 66.7 and 100. The summary describes the samples 1..4: the
  // mean is 2.5, the variance is 5/3, the standard deviation is 1.29099, and the standard error is
  // that divided by 2.
  Json p = Curve("expr --expr \"100*(x-1)/3\" --type PROB --x 1:4:1 --name cdf --json");
  EXPECT_EQ(p["type"].str(), "PROB");
  // Each name part is padded to eight characters inside its parentheses.
  EXPECT_EQ(p["full_name"].str(), "(cdf     )(        )(        )(        )(EXPRESSION)(PROB)");
  EXPECT_EQ(p["points"].num(), 4);
  EXPECT_NEAR(p["y_first"][3].num(), 100.0, 1e-4);
  EXPECT_EQ(p["summary"]["text"].str(),
            "Samples: 4\nMin    : 1\nMax    : 4\nRange  : 3\nMean   : 2.5\nStd Dev: 1.29099\n"
            "Var    : 1.66667\nStd Err: 0.645497\nMode   : 2.5\n");

  Json h = Curve("expr --expr \"x*x\" --type HIST --x 0:2 --points 3 --json");
  EXPECT_EQ(h["type"].str(), "HIST");
  EXPECT_EQ(h["points"].num(), 3);
  EXPECT_NEAR(h["y_first"][2].num(), 4.0, 1e-6);
  EXPECT_EQ(h["summary"]["samples"].num(), 3);
}

// Operands named as `vesk load` names them: a channel's own name (the second name part) picks
// the curve when no exact key matches.
TEST(CalcCli, OperandsByTheChannelsOwnName) {
  VESK_REQUIRE_CLI();
  const auto dir = std::filesystem::path(::testing::TempDir()) / "vesk_calc_select";
  std::filesystem::create_directories(dir);
  // The .dat rows give Va the values 1..4 and Vb the values 10..40.
  std::ofstream(dir / "rec.cfg") << "ST,9,1999\n2,2A,0D\n1,Va,A,BUS,V,1,0,0,-99,99,1,1,P\n"
                                    "2,Vb,B,BUS,V,1,0,0,-99,99,1,1,P\n50\n1\n1000,4\n"
                                    "01/02/2020,10:00:00\n01/02/2020,10:00:00\nASCII\n1\n";
  std::ofstream(dir / "rec.dat") << "1,0,1,10\n2,1000,2,20\n3,2000,3,30\n4,3000,4,40\n";
  // The path is quoted for the command line in case the temporary directory holds blanks.
  const std::string file = "\"" + (dir / "rec.cfg").string() + "\"";

  Json loaded = Curve("load " + file + " --select Va --json");
  EXPECT_EQ(loaded["name2"].str(), "Va");
  Json added = Curve("calc " + file + " --select Va --op Add --const 1 --json");
  EXPECT_EQ(added["name1"].str(), "1_A");  // the command line keeps the operand's names
  EXPECT_EQ(added["name2"].str(), "Va");
  ASSERT_EQ(added["y_first"].size(), 4u);
  // Va is i+1, so adding the constant 1 gives i+2.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(added["y_first"][i].num(), double(i + 1) + 1.0, 1e-6) << i;

  // Both operands by channel name, in the order given (Va - Vb, not Vb - Va).
  Json diff = Curve("calc " + file + " --select Va --select Vb --op Subtract --json");
  ASSERT_EQ(diff["y_first"].size(), 4u);
  // Va - Vb = (i+1) - 10(i+1) = -9(i+1).
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(diff["y_first"][i].num(), -9.0 * double(i + 1), 1e-6) << i;
  Json back = Curve("calc " + file + " --select Vb --select Va --op Subtract --json");
  // The first sample of Vb - Va is 10 - 1 = 9.
  EXPECT_NEAR(back["y_first"][0].num(), 9.0, 1e-6);
}

TEST(CalcCli, OperationsOnARecord) {
  VESK_REQUIRE_CLI();
  // The test is skipped when the shared test data is not present.
  VESK_REQUIRE_SHARED_TESTDATA();
  const std::string file =
      "\"" + (test::SharedTestData() / "comtrade" / "dparrini_sample_ascii.cfg").string() + "\"";
  Json loaded = Curve("load " + file + " --select \"1_?-IA\" --json");
  Json added = Curve("calc " + file + " --select \"1_?-IA\" --op Add --const 2.5 --json");
  EXPECT_EQ(added["source"].str(), "DERIVED");
  // The same selection must keep the same point count, so each sample can be compared one to one.
  ASSERT_EQ(added["y_first"].size(), loaded["y_first"].size());
  for (std::size_t i = 0; i < added["y_first"].size(); ++i)
    EXPECT_NEAR(added["y_first"][i].num(), loaded["y_first"][i].num() + 2.5, 1e-4);

  // 40 samples at 1200 Hz, one 60 Hz cycle: 20 points -> 16 -> 8 bins at 60 Hz spacing.
  Json spec = Curve("calc " + file + " --select \"1_?-IA\" --op FFT --window hanning --json --bins");
  EXPECT_EQ(spec["type"].str(), "SPEC");
  ASSERT_EQ(spec["bins"].size(), 8u);
  EXPECT_EQ(spec["points"].num(), 8);
  for (std::size_t k = 0; k < 8; ++k) EXPECT_NEAR(spec["bins"][k][0].num(), 60.0 * k, 1e-3);

  Json xc =
      Curve("calc " + file + " --select \"1_?-IA\" --select \"2_?-IB\" --op \"Cross Correlation\" --json");
  // A cross correlation has one value for each lag from -(n-1) to n-1, which is 2n-1 values.
  EXPECT_EQ(xc["points"].num(), 2 * loaded["points"].num() - 1);

  struct Bad {
    const char* args;
    const char* reason;
  };
  // Each refused command must exit with 2 and print its reason.
  const Bad bads[] = {
      {"--select \"1_?-IA\" --op Fourier", "unknown operation"},
      {"--select \"1_?-IA\" --op Power", "needs a second curve"},
      {"--select \"1_?-IA\" --op IDFT", "does not apply"},
      {"--select \"1_?-IA\" --op FFT --item -3", "Harmonic value must be > 0."},
      {"--select \"1_?-IA\" --op Sampling --values 1:0 --step 1", "Start value must be less than Stop value"},
  };
  for (const auto& b : bads) {
    auto r = RunCli("calc " + file + " " + b.args, true);
    EXPECT_EQ(r.exitCode, 2) << b.args;
    EXPECT_NE(r.out.find(b.reason), std::string::npos) << b.args << "\n" << r.out;
  }
}

}  // namespace
}  // namespace vesk
