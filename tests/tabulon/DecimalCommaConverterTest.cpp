// The converter under a decimal-comma locale: configuration reals are written with a '.' and read
// back exactly, and data, date and trigger lines read as in the C locale.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/DecimalCommaLocale.h"
#include "tabulon/ConverterConfig.h"
#include "tabulon/TextInput.h"

namespace vesk {
namespace {

TEST(DecimalCommaConverter, ConfigurationRealsKeepTheirPoint) {
  ConverterConfig config;
  config.increment = 5e-05;
  config.frequency = 50.5;
  ASSERT_FALSE(config.series.empty());
  config.series[0].scale = 1.7320508;
  config.series[0].nominal = 0.25;
  // This text is written under the C locale and serves as the reference.
  const std::string inC = WriteConverterConfigText(config);
  // From here on the test runs under a locale whose decimal separator is a comma.
  VESK_USE_DECIMAL_COMMA_LOCALE();
  EXPECT_EQ(FormatConfigReal(1.7320508), "1.7320508");
  // The exponent form keeps an uppercase E and two exponent digits, matching the
  // "Increment\n5E-05" line of the default layout.
  EXPECT_EQ(FormatConfigReal(5e-05), "5E-05");
  const std::string text = WriteConverterConfigText(config);
  EXPECT_EQ(text, inC);
  // With no line ending given, the writer uses CRLF, and 50.5 keeps its point.
  EXPECT_NE(text.find("\r\n50.5\r\n"), std::string::npos) << text;
  ConverterConfig back;
  ReadConverterConfigText(text, back);
  EXPECT_TRUE(back.SameStoredItems(config));
  EXPECT_EQ(back.frequency, 50.5);
  EXPECT_EQ(back.series[0].scale, 1.7320508);
  EXPECT_EQ(back.series[0].nominal, 0.25);
}

TEST(DecimalCommaConverter, DataAndHeaderLinesReadTheirFractions) {
  VESK_USE_DECIMAL_COMMA_LOCALE();
  InputData data(2, true, true, true);
  std::string message;
  // The trigger line "0.5 1" gives time 0.5 and flags column 1. The data rows use space, comma and
  // semicolon separators, a hex float (0x1.8p1 = 1.5 × 2 = 3.0) and a value with no leading digit
  // (.5).
  ASSERT_TRUE(data.Parse("case\n2020-01-02 03:04:05.25\n0.5 1\n0.25,1.5\n-0.125;+2e-3\n0x1.8p1 .5\n",
                         "in.txt", message))
      << message;
  EXPECT_EQ(data.triggerTime, 0.5);
  ASSERT_EQ(data.Rows(), 3u);
  EXPECT_EQ(data.Column(0), (std::vector<double>{0.25, -0.125, 3.0}));
  EXPECT_EQ(data.Column(1), (std::vector<double>{1.5, 0.002, 0.5}));
  // The date line's ".25" must survive as the fractional part of the seconds.
  EXPECT_DOUBLE_EQ(data.startTime.seconds - std::floor(data.startTime.seconds), 0.25);
  EXPECT_EQ(data.triggerCount, 1);
  const std::string token = " 60.5x";
  // ParseReal skips the leading space and stops at 'x', giving 60.5 under the comma locale too.
  EXPECT_EQ(InputData::ParseReal(token.data(), token.data() + token.size()), 60.5);
}

}  // namespace
}  // namespace vesk
