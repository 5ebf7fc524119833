// Settings under a decimal-comma locale: what is saved is written with a '.', and reads back as
// the same value.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "common/TempFolder.h"
#include "base/IniStore.h"
#include "common/DecimalCommaLocale.h"
#include "vesk32/graphs/PreferenceSettings.h"

namespace vesk {
namespace {

// Reads the whole file in binary mode, so line endings reach the test unchanged.
std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DecimalCommaSettings, IniValuesKeepTheirFractions) {
  // Runs the rest of the test under a decimal-comma locale, where a locale-following formatter
  // would write "60,5".
  VESK_USE_DECIMAL_COMMA_LOCALE();
  IniStore ini;
  ini.SetDouble("Preferences", "BaseFrequency", 60.5);
  ini.SetDouble("Preferences", "Small", 1.5e-7);
  // The expected text fixes the format: a point as separator and a two-digit exponent ("1.5e-07").
  EXPECT_EQ(ini.ToString(), "[Preferences]\nBaseFrequency=60.5\nSmall=1.5e-07\n");
  IniStore back;
  back.Parse(ini.ToString());
  EXPECT_EQ(back.GetDouble("Preferences", "BaseFrequency", 0), 60.5);
  EXPECT_EQ(back.GetDouble("Preferences", "Small", 0), 1.5e-7);
}

TEST(DecimalCommaSettings, PreferencesRoundTripThroughTheFile) {
  VESK_USE_DECIMAL_COMMA_LOCALE();
  test::TempFolder tmp;
  PreferenceSettings p;
  p.settingsPath = tmp / "VESK.INI";
  p.BaseFrequency = 60.5;
  p.WmfX = 152.4;
  p.WmfY = 101.6;
  p.scale.minY = -0.5f;
  p.scale.maxY = 2.25f;
  p.scale.gridX = 0.125f;
  ASSERT_TRUE(p.Save());
  const std::string text = ReadText(p.settingsPath);
  // The scale entries are matched by value alone ("=-0.5"), without their key names.
  for (const char* line :
       {"BaseFrequency=60.5\n", "WmfX=152.4\n", "WmfY=101.6\n", "=-0.5\n", "=2.25\n", "=0.125\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
  // No comma form of the value may appear anywhere in the file.
  EXPECT_EQ(text.find("60,5"), std::string::npos) << text;

  PreferenceSettings q;
  q.settingsPath = p.settingsPath;
  ASSERT_TRUE(q.Load());
  EXPECT_EQ(q.BaseFrequency, 60.5);
  EXPECT_EQ(q.WmfX, 152.4);
  EXPECT_EQ(q.scale, p.scale);
  // After the round trip the whole settings object must equal the one saved, not only the fields
  // checked above.
  EXPECT_EQ(q, p);
}

// Earlier versions wrote "60,5" when they ran under such a locale; the value is not lost.
TEST(DecimalCommaSettings, ALoneDecimalCommaFromEarlierVersionsReadsAsThePoint) {
  IniStore ini;
  // Only a lone comma counts as the decimal point. In "1,2,3" and "1,5.5" the reading stops at the
  // first comma and gives 1, and GetInt reads "40,5" as 40.
  ini.Parse("[Preferences]\nBaseFrequency=60,5\nminY=-0,25\nList=1,2,3\nBoth=1,5.5\nHighestHarmonic=40,5\n");
  struct Case {
    const char* key;
    double want;
  } cases[] = {{"BaseFrequency", 60.5}, {"minY", -0.25}, {"List", 1}, {"Both", 1}};
  for (const Case& c : cases) EXPECT_EQ(ini.GetDouble("Preferences", c.key, -99), c.want) << c.key;
  EXPECT_EQ(ini.GetInt("Preferences", "HighestHarmonic", 25), 40);
}

TEST(DecimalCommaSettings, ValuesThatAreNoFiniteNumberKeepTheDefault) {
  IniStore ini;
  // NaN, infinity, an overflowing exponent and text with no number all give the default 7. Blanks
  // around " 2.5 " are trimmed, so that value reads normally.
  ini.Parse("[P]\nA=nan\nB=inf\nC=1e999\nD=junk\nE= 2.5 \n");
  for (const char* key : {"A", "B", "C", "D"}) EXPECT_EQ(ini.GetDouble("P", key, 7), 7) << key;
  EXPECT_EQ(ini.GetDouble("P", "E", 7), 2.5);
}

}  // namespace
}  // namespace vesk
