// The preferences dialog without widgets.
#include <gtest/gtest.h>

#include "base/Messenger.h"
#include "vesk32/graphs/PreferencesModel.h"

using namespace vesk;

TEST(PreferencesModel, InchMillimetreSwitchConvertsShownTexts) {
  PreferenceSettings p;
  PreferencesModel m(p);
  // The default X size shows as "6" with the label in inches.
  EXPECT_EQ(m.wmfX, "6");
  EXPECT_EQ(m.XLabel(), "X (inches):");
  // Switching to millimetres rewrites the texts: 6 in × 25.4 = 152.4, which is shown as "152".
  m.SetInches(false);
  EXPECT_EQ(m.wmfX, "152");
  EXPECT_EQ(m.wmfY, "102");
  EXPECT_EQ(m.YLabel(), "Y (mm):");
  // Switching back converts the rounded text, so 152 / 25.4 = 5.984 gives "5.98" rather than the
  // original 6.
  m.SetInches(true);
  EXPECT_EQ(m.wmfX, "5.98");
  m.SetInches(true);  // no change without a switch
  EXPECT_EQ(m.wmfX, "5.98");
  // Ok parses the shown texts and writes them into p only when it returns true; the unit switch is
  // stored as WmfInches = 1.
  ASSERT_TRUE(m.Ok(p));
  EXPECT_DOUBLE_EQ(p.WmfX, 5.98);
  EXPECT_EQ(p.WmfInches, 1);
}

// Each case puts one field out of range or makes it non-numeric; fractional orders fail the
// integer rule.
TEST(PreferencesModel, OutOfRangeValuesAreRefusedWithTheRange) {
  struct Case {
    const char* field;
    const char* text;
    const char* message;
  } cases[] = {
      {"x", "0.5", "Please enter a number between 1 and 500."},
      {"y", "501", "Please enter a number between 1 and 500."},
      {"f", "440.5", "Please enter a number between 0.1 and 440."},
      {"f", "sixty", "Please enter a number between 0.1 and 440."},
      {"h", "0", "Please enter an integer between 1 and 100."},
      {"h", "12.5", "Please enter an integer between 1 and 100."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.text);
    PreferenceSettings p;
    PreferencesModel m(p);
    // Legend is cleared so that LegendActive still being 1 afterwards proves a refused Ok writes
    // nothing back.
    m.legend = false;
    const char k = c.field[0];
    // The case's first letter picks which shown text to overwrite; any letter other than x, y or f
    // selects the highest order.
    std::string& target = k == 'x' ? m.wmfX : k == 'y' ? m.wmfY : k == 'f' ? m.baseFrequency : m.highestOrder;
    target = c.text;
    RecordingMessenger rec;
    // While the scoped messenger lives, messages go to rec, and each refusal must produce exactly
    // one.
    ScopedMessenger scoped(rec);
    EXPECT_FALSE(m.Ok(p));
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, c.message);
    EXPECT_EQ(p.LegendActive, 1);  // nothing written back
  }
}

TEST(PreferencesModel, ColoursByListOrderAndDefaults) {
  PreferenceSettings p;
  // kCurve1 + 1 is the entry of Curve 2.
  p.colors[PreferenceSettings::kCurve1 + 1] = 0x123456;
  PreferencesModel m(p);
  const auto items = PreferencesModel::ColorItems();
  // List items and colour entries are numbered differently: item 2 is Text, item 3 maps to
  // kForeground, and item 7 is Curve 2.
  ASSERT_EQ(items.size(), 22u);
  EXPECT_EQ(items[2], "Text");
  EXPECT_EQ(items[3], "Grid and Ticks");
  EXPECT_EQ(items[21], "Curve 16");
  EXPECT_EQ(PreferencesModel::ColorEntryOfItem(2), PreferenceSettings::kText);
  EXPECT_EQ(PreferencesModel::ColorEntryOfItem(3), PreferenceSettings::kForeground);
  m.colorItem = 7;  // "Curve 2"
  EXPECT_EQ(m.SelectedColor(), 0x123456u);
  // DefaultColors loads the contrast palette, so Curve 2 takes the palette's second colour.
  m.DefaultColors();
  EXPECT_EQ(m.SelectedColor(), PreferenceSettings::PaletteColors(PreferenceSettings::kPaletteContrast)[1]);
  m.colorItem = 2;
  // Item 2 maps to kText, so this colour is written to kText by Ok.
  m.SetSelectedColor(0x0000FF);
  m.magDur = 3;
  m.highestOrder = "40";
  ASSERT_TRUE(m.Ok(p));
  EXPECT_EQ(p.colors[PreferenceSettings::kText], 0x0000FFu);
  EXPECT_EQ(p.colors[PreferenceSettings::kCurve1 + 1],
            PreferenceSettings::PaletteColors(PreferenceSettings::kPaletteContrast)[1]);
  EXPECT_EQ(p.MagDur, 3);
  EXPECT_EQ(p.HighestHarmonic, 40);
}

TEST(PreferencesModel, GraphAfterLoadingOnByDefaultAndWrittenBack) {
  PreferenceSettings p;
  EXPECT_EQ(p.GraphAfterLoading, 1);
  PreferencesModel m(p);
  EXPECT_TRUE(m.graphAfterLoading);
  m.graphAfterLoading = false;
  ASSERT_TRUE(m.Ok(p));
  EXPECT_EQ(p.GraphAfterLoading, 0);  // the old way: a load graphs nothing
  // A fresh model built from p reads the stored 0 back as false.
  EXPECT_FALSE(PreferencesModel(p).graphAfterLoading);
}

TEST(PreferencesModel, ProgramOptionsCopiedBothWays) {
  struct Case {
    const char* stored;  // DateFormat in the file
    const char* shown;   // what the dialog selects
  } cases[] = {{"iso", "iso"}, {"LOCALE", "locale"}, {"classic", "classic"}, {"bogus", "iso"}, {"", "iso"}};
  for (const Case& c : cases) {
    PreferenceSettings p;
    p.DateFormat = c.stored;
    EXPECT_EQ(PreferencesModel(p).dateFormat, c.shown) << c.stored;
  }
  PreferenceSettings p;
  PreferencesModel m(p);
  EXPECT_TRUE(m.proposeNames);
  EXPECT_FALSE(m.openOnLastType);
  EXPECT_FALSE(m.aboutAtStart);
  m.proposeNames = false;
  m.openOnLastType = true;
  m.aboutAtStart = true;
  m.dateFormat = "classic";
  ASSERT_TRUE(m.Ok(p));
  // The booleans are stored as 0/1 integers.
  EXPECT_EQ(p.CalcProposeNames, 0);
  EXPECT_EQ(p.OpenOnLastType, 1);
  EXPECT_EQ(p.ShowAboutAtStart, 1);
  EXPECT_EQ(p.DateFormat, "classic");
}
