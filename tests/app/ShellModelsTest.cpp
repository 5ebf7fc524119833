// Quick-graph planning and the facts shown in the About box and the Help menu.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "vesk32/app/CommandTable.h"
#include "vesk32/app/QuickGraphPlan.h"
#include "vesk32/app/SettingsStore.h"
#include "vesk32/app/StartupAbout.h"
#include "vesk32/app/SystemInfo.h"

namespace vesk {
namespace {

using Graphs = std::vector<std::vector<std::size_t>>;

// Returns each request's curve indices and appends its layout to *layouts, so one call checks
// both.
Graphs CurvesOf(const std::vector<GraphRequest>& g, std::vector<int>* layouts) {
  Graphs out;
  for (const GraphRequest& r : g) {
    out.push_back(r.curves);
    layouts->push_back(r.layout);
  }
  return out;
}

TEST(QuickGraphPlan, GroupsAsAsked) {
  const std::vector<std::string> names = {"VA", "IA", "VB", "P", "", "IB"};
  std::vector<int> layouts;
  // Ungrouped with layout 2, all six curves, the unnamed one included, share one graph with that
  // layout.
  EXPECT_EQ(CurvesOf(PlanQuickGraph(names, 2, false), &layouts), (Graphs{{0, 1, 2, 3, 4, 5}}));
  EXPECT_EQ(layouts, (std::vector<int>{2}));
  layouts.clear();
  // A span over the first three names; layout 4 gives one graph per curve.
  EXPECT_EQ(CurvesOf(PlanQuickGraph({names.data(), 3}, 4, false), &layouts), (Graphs{{0}, {1}, {2}}));
  EXPECT_EQ(layouts, (std::vector<int>{4, 4, 4}));
  layouts.clear();
  // Grouped, voltages 0 and 2 and currents 1 and 5 get graphs of their own with layout 0 whatever
  // layout was asked; P and the unnamed curve are left out.
  EXPECT_EQ(CurvesOf(PlanQuickGraph(names, 3, true), &layouts), (Graphs{{0, 2}, {1, 5}}));
  EXPECT_EQ(layouts, (std::vector<int>{0, 0}));
  layouts.clear();
  const std::vector<std::string> voltsOnly = {"V1", "v2"};
  // Only V1 is graphed: the lower-case v2 is left out.
  EXPECT_EQ(CurvesOf(PlanQuickGraph(voltsOnly, 0, true), &layouts), (Graphs{{0}}));
  EXPECT_TRUE(PlanQuickGraph({}, 0, false).empty());
}

TEST(QuickGraphPlan, AfterALoadVoltagesAndCurrentsApartAndNothingLeftOut) {
  using Q = LoadedQuantity;
  // Values for the curve kind; a wave and a spectrum must never share a graph.
  constexpr std::uint32_t kWave = 1, kSpectrum = 2;
  struct Case {
    const char* what;
    std::vector<LoadedCurve> curves;
    Graphs graphs;
  };
  // The cases show the order: voltages first, then currents, then the rest, with an Unknown
  // channel alone while Other curves of one kind share a graph.
  const Case cases[] = {
      {"a recorder: units decide; a status channel graphed on its own",
       {{Q::Current, "IA", kWave, true},
        {Q::Voltage, "VA", kWave, true},
        {Q::Unknown, "Trip", kWave, true},
        {Q::Voltage, "VB", kWave, true}},
       {{1, 3}, {0}, {2}}},
      // The unit outranks the name: a current channel called "Vdc shunt" is a current.
      {"units outrank names",
       {{Q::Current, "Vdc shunt", kWave, true}, {Q::Voltage, "Ibus", kWave, true}},
       {{1}, {0}}},
      // Without a unit the paste's rule: the first letter of the second name part, upper case only.
      {"names when no unit",
       {{Q::Unknown, "v1", kWave, true}, {Q::Unknown, "V2", kWave, true}, {Q::Unknown, "I1", kWave, true}},
       {{1}, {2}, {0}}},
      // Waveforms and spectra never share an axis; curves that cannot be drawn stay out.
      {"kinds apart",
       {{Q::Voltage, "VA", kWave, true},
        {Q::Voltage, "VA", kSpectrum, true},
        {Q::Other, "P", kWave, true},
        {Q::Other, "S", kSpectrum, false},
        {Q::Other, "F", kWave, true}},
       {{0}, {1}, {2, 4}}},
      {"nothing loaded", {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<int> layouts;
    EXPECT_EQ(CurvesOf(PlanGraphAfterLoad(c.curves), &layouts), c.graphs) << c.what;
    // Every graph planned after a load uses layout 0.
    EXPECT_EQ(layouts, std::vector<int>(c.graphs.size(), 0)) << c.what;
  }
}

TEST(SystemInfo, BrowseFailuresAndWebAddresses) {
  // Empty text means success: browser found and code 0. No browser and code 3 read alike; 2 and 4
  // have texts of their own.
  EXPECT_EQ(BrowseFailureText(true, 0), "");
  EXPECT_EQ(BrowseFailureText(false, 0), "No default browser found on this machine");
  EXPECT_EQ(BrowseFailureText(true, 3), "No default browser found on this machine");
  EXPECT_EQ(BrowseFailureText(true, 2), "Could not find URL - possibly a problem with permissions");
  EXPECT_EQ(BrowseFailureText(true, 4), "Unidentified error - possibly low memory");
  for (unsigned id : {cmd::kWebHome, cmd::kWebFaq, cmd::kWebSoftware, cmd::kWebPqNetwork,
                      cmd::kWebPqMonitoring, cmd::kWebTransients, cmd::kWebMakerHome})
    EXPECT_TRUE(WebPageAddress(id).starts_with("https://")) << id;
  // A command without a web page gives an empty address.
  EXPECT_EQ(WebPageAddress(cmd::kOpen), "");
}

TEST(SystemInfo, FindsProgramsAlongThePath) {
  std::string t = (std::filesystem::temp_directory_path() / "vesk-path-XXXXXX").string();
  std::string dir = mkdtemp(t.data());
  std::string a = dir + "/a", b = dir + "/b";
  std::filesystem::create_directories(a);
  std::filesystem::create_directories(b);
  // b/kcalc is a script made executable; a/xcalc exists but is not executable, so it is passed
  // over.
  std::ofstream(b + "/kcalc") << "#!/bin/sh\n";
  chmod((b + "/kcalc").c_str(), 0755);
  std::ofstream(a + "/xcalc") << "not executable";
  const std::string_view names[] = {"gnome-calculator", "xcalc", "kcalc"};
  // Folders are separated by colons as in PATH; gnome-calculator is in neither, leaving b/kcalc as
  // the one usable match.
  EXPECT_EQ(FindProgram(names, a + ":" + b), b + "/kcalc");
  // Folder a alone holds nothing executable, so the result is empty.
  EXPECT_EQ(FindProgram(names, a), "");
  std::filesystem::remove_all(dir);
}

TEST(SystemInfo, AboutFigures) {
  // Both texts format a KB count; nullopt gives "Unavailable".
  EXPECT_EQ(AboutMemoryText(2048), "2048 KB of Physical Memory");
  EXPECT_EQ(AboutDiskText(10, "/data/"), "10 KB Free on /data/");
  EXPECT_EQ(AboutMemoryText(std::nullopt), "Unavailable");
  auto mem = PhysicalMemoryKB();
  ASSERT_TRUE(mem.has_value());
  EXPECT_GT(*mem, 1024u * 64);  // any machine running this has more than 64 MB
  // The live queries must succeed for the root folder and return nullopt for a folder that does
  // not exist.
  EXPECT_TRUE(FreeDiskKB("/").has_value());
  EXPECT_FALSE(FreeDiskKB("/no/such/folder/anywhere").has_value());
}

// The box shows on a first start whatever the preference says, and on later starts only when
// ShowAboutAtStart is 1; a value that is not a number counts as off. Showing it stores
// AboutShown=1.
TEST(StartupAbout, FirstStartOnlyUnlessAskedForEveryStart) {
  struct Case {
    const char* what;
    const char* every;  // "Preferences"/"ShowAboutAtStart", null: absent
    bool shownBefore;   // "Settings"/"AboutShown"=1
    bool shows;
  } cases[] = {
      {"first start", nullptr, false, true},
      {"later start", nullptr, true, false},
      {"later start, every start asked", "1", true, true},
      {"later start, asked off", "0", true, false},
      {"first start, asked off", "0", false, true},
      {"unreadable preference", "yes", true, false},
  };
  for (const Case& c : cases) {
    MemorySettingsStore s;
    if (c.every) s.SetString("Preferences", "ShowAboutAtStart", c.every);
    if (c.shownBefore) s.SetString("Settings", "AboutShown", "1");
    EXPECT_EQ(TakeStartupAbout(s), c.shows) << c.what;
    EXPECT_EQ(s.GetString("Settings", "AboutShown", ""), c.shows || c.shownBefore ? "1" : "") << c.what;
  }
  // Two starts in a row on one settings file: the second is quiet.
  MemorySettingsStore s;
  EXPECT_TRUE(TakeStartupAbout(s));
  EXPECT_FALSE(TakeStartupAbout(s));
}

}  // namespace
}  // namespace vesk
