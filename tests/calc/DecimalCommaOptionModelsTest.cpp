// The calculator's option dialogs under a decimal-comma locale: values show with a '.', and a
// typed "0.5" keeps its value (the C library would read it as 0 there).
#include <gtest/gtest.h>

#include "base/Messenger.h"
#include "common/DecimalCommaLocale.h"
#include "vesk32/calc/OptionModels.h"

namespace vesk {
namespace {

TEST(DecimalCommaOptionModels, FieldsShowAndKeepFractions) {
  VESK_USE_DECIMAL_COMMA_LOCALE();
  RecordingMessenger rec;
  ScopedMessenger scoped(rec);

  TimeShiftParams shift{0.25};
  TimeShiftOptionsModel t;
  t.Load(shift);
  EXPECT_EQ(t.shift, "0.25");
  t.shift = "0.5";
  ASSERT_TRUE(t.Ok(shift));
  EXPECT_EQ(shift.shift, 0.5);

  FFTParams fft;
  FFTOptionsModel f;
  f.Load(fft);
  f.fundamental = "50.5";
  f.start = "0.02";
  ASSERT_TRUE(f.Ok(fft));
  EXPECT_EQ(fft.fundamental, 50.5f);
  EXPECT_EQ(fft.windowStart, 0.02f);
  f.Load(fft);
  EXPECT_EQ(f.fundamental, "50.5");
  EXPECT_EQ(f.start, "0.02");

  SamplingParams s;
  SamplingOptionsModel m;
  m.Load(s);
  m.start = "0.5";
  m.stop = "1.5";
  m.spacing = "0.25";
  ASSERT_TRUE(m.Ok(s)) << (rec.messages.empty() ? "" : rec.messages.back().text);
  EXPECT_EQ(s.start, 0.5);
  EXPECT_EQ(s.stop, 1.5);
  EXPECT_EQ(s.step, 0.25);
  m.Load(s);
  EXPECT_EQ(m.spacing, "0.25");

  FilterParams filter;
  FilterOptionsModel fm;
  fm.f1 = "0.5";
  fm.f2 = "1234.5";
  fm.sections = "2";
  fm.Ok(filter);
  EXPECT_EQ(filter.f1, 0.5);
  fm.Load(filter);
  EXPECT_EQ(fm.f2, "1.23e+03");
  EXPECT_TRUE(rec.messages.empty());
}

}  // namespace
}  // namespace vesk
