// Reading converter input files: header lines, comments, numbers, trigger lines and the messages
// of files that fail.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "tabulon/TextInput.h"

namespace vesk {
namespace {

// Dates are local time; the expectations below are for UTC.
class TextInput : public ::testing::Test {
 protected:
  // Saves TZ, including whether it was set at all, then sets UTC and calls tzset, so local-time
  // conversion matches the expected values. TearDown restores TZ or unsets it.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    oldTz_ = tz ? tz : "";
    hadTz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_)
      setenv("TZ", oldTz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::string oldTz_;
  bool hadTz_ = false;
};

TEST_F(TextInput, DateLines) {
  // Expected days since 30 Dec 1899 and seconds since midnight, worked out by hand.
  struct Case {
    const char* line;
    std::uint32_t days;
    double seconds;
  } cases[] = {
      {"2003-04-14 13:45:30.25", 37725, 49530.25},
      {"03/04/14 1:2:3", 37725, 3723},
      {"98 13 0", 36130, 0},                 // 1998, month 13 -> December, day 0 -> 1
      {"", 36161, 0},                        // no token: 1 January 1999
      {" ,;-/", 36161, 0},                   // separators only
      {"1960/7/4 6:30", 22101, 23400},       // before 1970
      {"2010 1 31 27 75 x", 40209, 86340},   // hour 23, minute 59, seconds 0
      {"2010 1 31 23 59 99", 40209, 86400},  // seconds above 60 become 60
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.line);
    auto ts = InputData::ParseDateTime(tc.line);
    // 60 seconds after 23:59 roll into the next day.
    double total = double(ts.days) * 86400 + ts.seconds;
    EXPECT_NEAR(total, double(tc.days) * 86400 + tc.seconds, 1e-6);
    EXPECT_GE(ts.seconds, 0.0);
    EXPECT_LT(ts.seconds, 86400.0);
  }
}

TEST_F(TextInput, NumbersReadAsTheCLibraryReadsThem) {
  // Each token must read exactly as atof reads it, including partial tokens, hex, overflow to
  // infinity, underflow, denormals and a comma, which ends the number.
  for (const char* token : {"1.0",
                            "-2.5",
                            "3e-3",
                            "+5",
                            "-.5",
                            ".25",
                            "1e",
                            "1.5abc",
                            "abc",
                            "0x1A",
                            "-0X10",
                            "1e400",
                            "-1e400",
                            "1e-400",
                            "inf",
                            "-Infinity",
                            "+-3",
                            "--3",
                            "7.",
                            "1,5",
                            "123456789012345678901234567890",
                            "4.9406564584124654e-324",
                            "0.1e+2"}) {
    std::string s(token);
    double expected = std::atof(s.c_str());
    double got = InputData::ParseReal(s.data(), s.data() + s.size());
    // NaN never equals itself, so a NaN result is checked with isnan.
    if (std::isnan(expected))
      EXPECT_TRUE(std::isnan(got)) << token;
    else
      EXPECT_EQ(got, expected) << token;
  }
}

// One input file with its column count and which of the name, date and trigger header lines it
// has. On success, the expected rows, name, flagged columns and trigger time. Otherwise, the
// expected message.
struct ParseCase {
  const char* what;
  int columns;
  bool name, time, trigger;
  const char* text;
  // Expected on success:
  std::vector<std::vector<double>> rows;
  const char* observationName;
  std::vector<int> triggerColumns;
  double triggerTime;
  // Expected on failure ("" for success):
  const char* message;
};

TEST_F(TextInput, FilesAndTheirMessages) {
  const ParseCase cases[] = {
      {"comments and blank lines anywhere, all headers",
       4,
       true,
       true,
       true,
       "// made by hand\n\n   \nFault at bus 3\r\n// between headers\n2003-04-14 13:45:30.25\n"
       "0.016 1 3 7 -1 3\n1.0; -2.5, 3e-3\t4\r\n  // trailing comment\n5 6 7 8 9\n",
       {{1.0, -2.5, 0.003, 4}, {5, 6, 7, 8}},
       "Fault at bus 3",
       {1, 3},
       0.016,
       ""},
      {"no headers: the name is the file's title",
       2,
       false,
       false,
       false,
       "0,1\n1,2\n",
       {{0, 1}, {1, 2}},
       "input.csv",
       {},
       0,
       ""},
      {"a line without a first token ends the data",
       2,
       false,
       false,
       false,
       "1 2\n,;,\n3 4\n",
       {{1, 2}},
       "input.csv",
       {},
       0,
       ""},
      {"third row lacks its last value",
       3,
       false,
       false,
       false,
       "1 2 3\n4 5 6\n7 8\n",
       {},
       "",
       {},
       0,
       "Missing values around line 3 (ignoring comments) of 'dir/input.csv'\n"},
      {"the same with a name line and comments",
       3,
       true,
       false,
       false,
       "// c\nName\n1 2 3\n// c\n4 5 6\n7 8\n",
       {},
       "",
       {},
       0,
       "Missing values around line 4 (ignoring comments) of 'dir/input.csv'\n"},
      {"name, date and trigger lines",
       3,
       true,
       true,
       true,
       "N\n2003 1 1\n0 1\n1 2 3\n4 5 6\n7 8\n",
       {},
       "",
       {},
       0,
       "Missing values around line 5 (ignoring comments) of 'dir/input.csv'\n"},
      {"no name line",
       1,
       true,
       false,
       false,
       "// only a comment\n",
       {},
       "",
       {},
       0,
       "Can't find observation name in 'dir/input.csv'\n"},
      {"no date line",
       1,
       true,
       true,
       false,
       "Name\n",
       {},
       "",
       {},
       0,
       "Can't find observation date/time in 'dir/input.csv'\n"},
      {"no trigger line",
       1,
       false,
       false,
       true,
       "\n\n",
       {},
       "",
       {},
       0,
       "Can't find trigger information in 'dir/input.csv'\n"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    InputData data(tc.columns, tc.name, tc.time, tc.trigger);
    std::string message;
    bool ok = data.Parse(tc.text, "dir/input.csv", message);
    // An empty expected message means the parse must succeed.
    if (*tc.message) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(message, tc.message);
      continue;
    }
    ASSERT_TRUE(ok) << message;
    EXPECT_EQ(data.observationName, tc.observationName);
    ASSERT_EQ(data.Rows(), tc.rows.size());
    for (size_t r = 0; r < tc.rows.size(); ++r)
      for (int k = 0; k < tc.columns; ++k)
        EXPECT_EQ(data.Column(k)[r], tc.rows[r][size_t(k)]) << r << "," << k;
    std::vector<int> flagged;
    for (int k = 0; k < tc.columns; ++k)
      if (data.triggerColumns[size_t(k)]) flagged.push_back(k);
    EXPECT_EQ(flagged, tc.triggerColumns);
    EXPECT_EQ(data.triggerCount, int(tc.triggerColumns.size()));
    EXPECT_DOUBLE_EQ(data.triggerTime, tc.triggerTime);
    // Every case with a date line uses "2003-04-14 13:45:30.25".
    if (tc.time) {
      EXPECT_EQ(data.startTime.days, 37725u);
      EXPECT_DOUBLE_EQ(data.startTime.seconds, 49530.25);
    }
  }
}

TEST_F(TextInput, ARecordIsClearedBetweenFiles) {
  // The first parse takes "0.5 1" as the trigger line and reads three rows. The second parse, on
  // the same object, must leave none of them behind: the name falls back to the file name, and the
  // trigger line "0" flags no column.
  InputData data(2, false, false, true);
  std::string message;
  ASSERT_TRUE(data.Parse("0.5 1\n1 2\n3 4\n5 6\n", "a.csv", message));
  EXPECT_EQ(data.Rows(), 3u);
  EXPECT_EQ(data.triggerCount, 1);
  ASSERT_TRUE(data.Parse("0\n7 8\n", "b.csv", message));
  EXPECT_EQ(data.observationName, "b.csv");
  ASSERT_EQ(data.Rows(), 1u);
  EXPECT_EQ(data.Column(0), std::vector<double>{7});
  EXPECT_EQ(data.Column(1), std::vector<double>{8});
  EXPECT_EQ(data.triggerCount, 0);
  EXPECT_EQ(data.triggerTime, 0.0);
}

}  // namespace
}  // namespace vesk
