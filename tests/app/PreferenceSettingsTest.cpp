#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "TempFolder.h"
#include "base/IniStore.h"
#include "vesk32/graphs/PreferenceSettings.h"

namespace vesk {
namespace {

TEST(PreferenceSettings, MissingFileGivesDefaults) {
  test::TempFolder tmp;
  PreferenceSettings p;
  p.settingsPath = tmp / "VESK.INI";
  p.HighestHarmonic = 3;  // overwritten by nothing: a missing file keeps what the record holds
  ASSERT_TRUE(p.Load());
  EXPECT_EQ(p.HighestHarmonic, 3);

  PreferenceSettings d;
  struct IntCase {
    const char* name;
    int value, want;
  } ints[] = {{"InitialCB", d.InitialCB, 0},
              {"InitialDB", d.InitialDB, 0},
              {"FilterPoints", d.FilterPoints, 0},
              {"LegendActive", d.LegendActive, 1},
              {"LineStyles", d.LineStyles, 1},
              {"PngX", d.PngX, 640},
              {"PngY", d.PngY, 480},
              {"WmfInches", d.WmfInches, 1},
              {"DateExport", d.DateExport, 1},
              {"NullGap", d.NullGap, 0},
              {"MagDur", d.MagDur, 0},
              {"EvenHarmonics", d.EvenHarmonics, 0},
              {"HighestHarmonic", d.HighestHarmonic, 25},
              {"bAutoX", d.scale.autoX, 1},
              {"bAutoY", d.scale.autoY, 1},
              {"bPolar", d.scale.polar, 0},
              {"eGrid", d.grid.lineStyle, 3},
              {"bMajorX", d.grid.majorX, 1},
              {"bMinorX", d.grid.minorX, 0},
              {"bMajorY", d.grid.majorY, 1}};
  for (const auto& c : ints) EXPECT_EQ(c.value, c.want) << c.name;
  EXPECT_EQ(d.BaseFrequency, 60.0);
  EXPECT_EQ(d.WmfX, 6.0);
  EXPECT_EQ(d.WmfY, 4.0);
  EXPECT_EQ(d.scale.gridX, 10.0f);
  EXPECT_EQ(d.scale.ticY, 10u);
  struct ColorCase {
    int entry;
    std::uint32_t rgb;  // 0x00BBGGRR
  } colors[] = {{0, 0xFFFFFF},  {1, 0xFFFFFF},  {2, 0},         {7, 0},         {8, 0x00FF00}, {9, 0xFF0000},
                {10, 0x00FFFF}, {12, 0x0000FF}, {14, 0xC0C0C0}, {15, 0x505050}, {22, 0x008080}};
  for (const auto& c : colors) EXPECT_EQ(d.colors[std::size_t(c.entry)], c.rgb) << c.entry;
}

TEST(PreferenceSettings, SaveWritesEveryKeyAndKeepsOtherSections) {
  test::TempFolder tmp;
  const auto path = tmp / "VESK.INI";
  {
    std::ofstream out(path);
    out << "[General]\nPATH=/data/\nFILTER=4\n[Preferences]\nPrivateKey=kept\nHighestHarmonic=abc\n"
           "[IEEE519Table]\nPCCVolts=13800\n";
  }
  PreferenceSettings p;
  p.settingsPath = path;
  ASSERT_TRUE(p.Load());
  EXPECT_EQ(p.HighestHarmonic, 25);  // unreadable value: default
  std::string error;
  ASSERT_TRUE(p.Save(&error)) << error;

  IniStore ini(path);
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.GetString("General", "PATH", ""), "/data/");
  EXPECT_EQ(ini.GetString("General", "FILTER", ""), "4");
  EXPECT_EQ(ini.GetString("IEEE519Table", "PCCVolts", ""), "13800");
  EXPECT_EQ(ini.GetString("Preferences", "PrivateKey", ""), "kept");
  struct KeyCase {
    const char *key, *text;
  } keys[] = {{"HighestHarmonic", "25"},
              {"BaseFrequency", "60"},
              {"WmfX", "6"},
              {"color_desktop", "16777215"},
              {"color_curve2", "65280"},
              {"color_curve16", "32896"},
              {"bZeroY", "0"},
              {"fGridX", "10"},
              {"uTicY", "10"},
              {"bProbX", "0"},
              {"eGrid", "3"},
              {"bMinorY", "0"}};
  for (const auto& k : keys) EXPECT_EQ(ini.GetString("Preferences", k.key, "<none>"), k.text) << k.key;
  int colorKeys = 0;
  for (const auto& k : ini.Keys("Preferences")) colorKeys += k.rfind("color_", 0) == 0;
  EXPECT_EQ(colorKeys, 22);  // entry 6 is never stored
}

TEST(PreferenceSettings, RoundTripOfEveryField) {
  test::TempFolder tmp;
  PreferenceSettings p;
  p.settingsPath = tmp / "cfg" / "VESK.INI";
  p.InitialCB = 1;
  p.InitialDB = 1;
  p.FilterPoints = 1;
  p.LegendActive = 0;
  p.LineStyles = 0;
  p.BaseFrequency = 50;
  p.PngX = 1024;
  p.PngY = 768;
  p.WmfX = 152.4;
  p.WmfY = 101.6;
  p.WmfInches = 0;
  p.DateExport = 0;
  p.NullGap = 1;
  p.MagDur = 5;
  p.EvenHarmonics = 1;
  p.HighestHarmonic = 100;
  for (int i = 0; i < PreferenceSettings::kColorCount; ++i)
    if (i != PreferenceSettings::kUnused) p.colors[std::size_t(i)] = 0x010203u * std::uint32_t(i + 1);
  p.scale = {1, 1, 1, 1, 0, 0, 2.5f, 0.25f, 100, -100, 1e-3f, -2e6f, 4, 5, 1, 1, 1, 1};
  p.grid = {1, 1, 0, 1, 0, 1};
  std::string error;
  ASSERT_TRUE(p.Save(&error)) << error;

  PreferenceSettings q;
  q.settingsPath = p.settingsPath;
  ASSERT_TRUE(q.Load(&error)) << error;
  EXPECT_EQ(q, p);

  q.colors[8] = 0x123456;
  q.ResetColors();
  EXPECT_EQ(q.colors[8], 65280u);  // "Defaults" restores curve 2 to green
}

}  // namespace
}  // namespace vesk
