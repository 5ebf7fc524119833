// `vesk plot` of harmonic simulation results: the SUM of two source groups drawn as a spectrum
// against the harmonic order, whose axis follows the base frequency.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/RunCli.h"
#include "readers/ShoWriter.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

std::string Quote(const fs::path& p) {
  return "\"" + p.string() + "\"";
}

// The numbers of the x axis's tick labels: the texts between the title and the axis label.
std::vector<double> XTicks(const std::string& svg) {
  std::vector<double> out;
  const std::size_t end = svg.find(">Harmonic order<");
  if (end == std::string::npos) return out;
  // Every text element that is a plain number: ">12<" or ">2.5<".
  for (std::size_t open = svg.find('>'); open < end; open = svg.find('>', open + 1)) {
    const std::size_t close = svg.find('<', open + 1);
    if (close == std::string::npos || close > end || close == open + 1) continue;
    const std::string text = svg.substr(open + 1, close - open - 1);
    if (text.find_first_not_of("0123456789.") == std::string::npos &&
        std::isdigit(static_cast<unsigned char>(text[0])))
      out.push_back(std::stod(text));
  }
  return out;
}

TEST(HarmonicPlot, SumOfTwoGroupsAgainstTheHarmonicOrder) {
  const fs::path dir = fs::temp_directory_path() / ("vesk_harmonic_plot_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  test::ShoFile s;  // 60, 180 and 300 Hz
  s.voltages = {"BUS1", "BUS2"};
  s.groups = {"G1", "G2", "G3"};
  const std::vector<std::uint8_t> bytes = test::WriteSho(s);
  std::ofstream(dir / "case1.sho", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

  struct Case {
    std::string base;     // --base-frequency, or none
    double lastHarmonic;  // 300 Hz over the base
  };
  for (const Case& c : {Case{"", 5.0}, Case{"20", 15.0}}) {
    const fs::path out = dir / ("sum" + c.base + ".svg");
    auto r = test::RunCli("plot " + Quote(dir / "case1.sho") +
                              " --select BUS2 --group G1 --group G2 --mode sum -o " + Quote(out) +
                              (c.base.empty() ? "" : " --base-frequency " + c.base),
                          true);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    std::ifstream in(out);
    const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(svg.find(">BUS2(SUM0)<"), std::string::npos);
    const std::vector<double> ticks = XTicks(svg);
    ASSERT_FALSE(ticks.empty()) << svg.substr(0, 400);
    // The axis reaches the last harmonic and stops short of the next step; in hertz it would
    // reach 300.
    const double last = *std::max_element(ticks.begin(), ticks.end());
    EXPECT_GE(last, c.lastHarmonic) << c.base;
    EXPECT_LT(last, c.lastHarmonic * 1.25) << c.base;
  }
}

// A macro run without a window reads a harmonic simulation's names as the viewer does: list,
// quantity, source group.
TEST(HarmonicPlot, MacroLoadsByListNameAndGroup) {
  const fs::path dir = fs::temp_directory_path() / ("vesk_harmonic_macro_" + std::to_string(::getpid()));
  fs::create_directories(dir / "graphs");
  test::ShoFile s;
  s.voltages = {"BUS1", "BUS2"};
  s.currents = {"BUS1.BUS2"};
  s.groups = {"G1", "G2", "G3"};
  const std::vector<std::uint8_t> bytes = test::WriteSho(s);
  std::ofstream(dir / "case1.sho", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  std::ofstream(dir / "ok.tm") << "open " << (dir / "case1.sho").string() << "\nload 0 BUS1 G2\nloadfiles "
                               << (dir / "case*.sho").string() << " 1 BUS1.BUS2 G3\nquickgraph(all, 4)\n";
  auto r = test::RunCli("run " + Quote(dir / "ok.tm") + " --out " + Quote(dir / "graphs"), true);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // One graph per curve: BUS1 of G2 and the current of G3.
  EXPECT_TRUE(fs::exists(dir / "graphs" / "ok-2.png")) << r.out;
  EXPECT_FALSE(fs::exists(dir / "graphs" / "ok-3.png")) << r.out;

  std::ofstream(dir / "bad.tm") << "open " << (dir / "case1.sho").string() << "\nload 0 BUS9 G2\n";
  r = test::RunCli("run " + Quote(dir / "bad.tm"), true);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.out.find("nothing was loaded for '0 BUS9 G2' (this file takes LIST NAME [GROUP]"),
            std::string::npos)
      << r.out;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vesk
