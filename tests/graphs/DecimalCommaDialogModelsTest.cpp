// The graph dialogs' models under a decimal-comma locale: fields show values with a '.', and a
// typed "0.5" keeps its value (the C library would read it as 0 there).
#include <gtest/gtest.h>

#include <string>

#include "base/Messenger.h"
#include "common/DecimalCommaLocale.h"
#include "vesk32/graphs/GraphScaleDialogModel.h"
#include "vesk32/graphs/PreferencesModel.h"

namespace vesk {
namespace {

TEST(DecimalCommaDialogModels, ScaleFieldsShowAndKeepFractions) {
  VESK_USE_DECIMAL_COMMA_LOCALE();
  ScaleSettings r;
  r.autoY = 0;
  r.minY = -0.25f;
  r.maxY = 2.5f;
  r.gridY = 0.5f;
  GraphScaleDialogModel m(r, true, 0, 1, -0.75, 1.5);
  EXPECT_EQ(m.y.minimum, "-0.25");
  EXPECT_EQ(m.y.maximum, "2.5");
  EXPECT_EQ(m.y.gridUnit, "0.5");
  m.y.minimum = "0.5";
  m.y.maximum = " 1.75 ";
  m.y.gridUnit = "0.125";
  ASSERT_FALSE(m.Validate().has_value()) << *m.Validate();
  const ScaleSettings s = m.Result();
  EXPECT_EQ(s.minY, 0.5f);
  EXPECT_EQ(s.maxY, 1.75f);
  EXPECT_EQ(s.gridY, 0.125f);
  // A decimal comma is not a number here, and the message prints its range with points.
  m.y.gridUnit = "0,5";
  const std::optional<std::string> refused = m.Validate();
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->find(','), std::string::npos) << *refused;
}

TEST(DecimalCommaDialogModels, PreferencesKeepFractionsAndNameTheirRanges) {
  VESK_USE_DECIMAL_COMMA_LOCALE();
  PreferenceSettings p;
  p.BaseFrequency = 59.94;
  p.WmfX = 5.5;
  PreferencesModel m(p);
  EXPECT_EQ(m.baseFrequency, "59.9");  // three digits, as the dialog always showed it
  EXPECT_EQ(m.wmfX, "5.5");
  m.SetInches(false);
  EXPECT_EQ(m.wmfX, "140");  // 5.5 inches, not 5 inches
  m.SetInches(true);
  m.baseFrequency = "50.5";
  m.wmfX = "0.5";
  RecordingMessenger rec;
  ScopedMessenger scoped(rec);
  EXPECT_FALSE(m.Ok(p));  // 0.5 inches is below the range, not 0
  ASSERT_EQ(rec.messages.size(), 1u);
  EXPECT_EQ(rec.messages[0].text, "Please enter a number between 1 and 500.");
  m.wmfX = "2.5";
  m.baseFrequency = "0.1";
  ASSERT_TRUE(m.Ok(p));
  EXPECT_EQ(p.BaseFrequency, 0.1);
  EXPECT_EQ(p.WmfX, 2.5);
  m.baseFrequency = "440.5";
  EXPECT_FALSE(m.Ok(p));
  EXPECT_EQ(rec.messages.back().text, "Please enter a number between 0.1 and 440.");
}

}  // namespace
}  // namespace vesk
