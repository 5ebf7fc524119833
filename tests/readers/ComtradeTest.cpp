// COMTRADE: layouts and revisions, sample times, scaling, ratios, names, the single-file form,
// text encodings and the tolerance real recorders need, on records written here, and every
// real record of the shared test data against its independent expectations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "ReaderTestUtil.h"
#include "common/Json.h"
#include "common/TestPaths.h"
#include "vesk32/readers/ComtradeDataFile.h"
#include "vesk32/readers/ReaderFactory.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {
namespace {

using test::Bytes;
using test::Curves;
using test::MemoryWorld;

// A configuration with `analog` lines and `digital` lines and the given tail.
std::string Cfg(const std::string& year, const std::vector<std::string>& analog,
                const std::vector<std::string>& digital, const std::string& rates, const std::string& format,
                const std::string& tail = "1\n") {
  // The first line is the station, the device "7" and the revision year. The count line gives the
  // total and then the analog and digital counts, so one analog line and no digital lines give
  // "1,1A,0D", which later tests search for and replace.
  std::string s = "STATION,7," + year + "\n" + std::to_string(analog.size() + digital.size()) + "," +
                  std::to_string(analog.size()) + "A," + std::to_string(digital.size()) + "D\n";
  for (const auto& a : analog) s += a + "\n";
  for (const auto& d : digital) s += d + "\n";
  // With one analog line and the rates "1\n1000,2\n", the lines are numbered as follows: 4 is the
  // frequency 50, 5 the rate count, 6 the rate line, 7 and 8 the start and trigger stamps, and 9
  // the format. The tail follows, and its first line is the time multiplier.
  s += "50\n" + rates + "01/02/2020,10:00:00.000000\n01/02/2020,10:00:00.500000\n" + format + "\n" + tail;
  return s;
}

// Returns -1 when OpenPath gives no file. Otherwise it returns LoadCurrent's count, which tests
// compare with the number of curves put on the stack. The status OpenPath writes is not looked at.
int LoadAll(MemoryWorld& w, const std::string& path) {
  int status = -1;
  if (!w.ws.OpenPath(path, &status)) return -1;
  return w.ws.LoadCurrent();
}

// The same configuration is read with ASCII data and with BINARY data. Both must give the same
// samples, while the ratio fields 1000, 1, S are kept only for ASCII.
TEST(Comtrade, RatiosAreKeptForAsciiAndDefaultedForBinary) {
  for (bool binary : {false, true}) {
    MemoryWorld w;
    // The fields are: index 1, id VA, phase A, circuit BUS, units kV, multiplier 2, offset 1, skew
    // 0, range, primary 1000, secondary 1, side S. Raw 5 becomes 2 x 5 + 1 = 11 and raw -3 becomes
    // -5.
    w.files.Put("/r/t.cfg", Cfg("1999", {"1,VA,A,BUS,kV,2,1,0,-32767,32767,1000,1,S"}, {}, "1\n1000,2\n",
                                binary ? "BINARY" : "ASCII"));
    if (binary)
      w.files.Put("/r/t.dat", Bytes().u32(1).u32(0).i16(5).u32(2).u32(1000).i16(-3).b);
    else
      w.files.Put("/r/t.dat", "1,0,5\n2,1000,-3\n");
    ASSERT_EQ(LoadAll(w, "/r/t.cfg"), 1) << binary;
    auto c = Curves(w.ws);
    ASSERT_EQ(c[0]->pointCount, 2u);
    EXPECT_FLOAT_EQ(c[0]->y->samples[0], 11.0f);  // 2 x 5 + 1
    EXPECT_FLOAT_EQ(c[0]->y->samples[1], -5.0f);
    EXPECT_DOUBLE_EQ(c[0]->primaryRatio, binary ? 1.0 : 1000.0);
    EXPECT_DOUBLE_EQ(c[0]->secondaryRatio, 1.0);
    EXPECT_EQ(c[0]->ratioSide, binary ? 'P' : 'S');
    // Six parts padded to 8 characters: index and phase, id, circuit, units, the data file's base
    // name "t", and WAVE.
    EXPECT_EQ(c[0]->fullName.str(), "(1_A     )(VA      )(BUS     )(kV      )(t       )(WAVE)");
    ASSERT_EQ(c[0]->comments.size(), 3u);
    EXPECT_EQ(c[0]->comments[1].str(), "  Start Time:01/02/2020 10:00:00.00");
  }
}

// Units are matched after trimming (" A " counts as current). Only the listed spellings are
// checked, and the lower-case "v" is expected to stay a plain magnitude.
TEST(Comtrade, ChannelsInVoltsAndAmperesAreVoltagesAndCurrents) {
  // Their graphs title the axes "Voltage (V)" and "Current (A)"; a kV channel holds kilovolts
  // already and stays a plain magnitude rather than being scaled again.
  struct Case {
    const char* unit;
    std::uint16_t quantity;
  } cases[] = {{"V", kQtyVoltage},    {" A ", kQtyCurrent},     {"kV", kQtyMagnitude}, {"pu", kQtyMagnitude},
               {"volt", kQtyVoltage}, {"Amperes", kQtyCurrent}, {"v", kQtyMagnitude}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    MemoryWorld w;
    w.files.Put("/r/u.cfg", Cfg("1999", {std::string("1,X,A,BUS,") + c.unit + ",2,1,0,-32767,32767,1,1,P"},
                                {}, "1\n1000,2\n", "ASCII"));
    w.files.Put("/r/u.dat", "1,0,5\n2,1000,-3\n");
    ASSERT_EQ(LoadAll(w, "/r/u.cfg"), 1);
    auto curves = Curves(w.ws);
    EXPECT_EQ(curves[0]->units[1].quantityId, c.quantity);
    // Whatever quantity is chosen, the stored sample times displayScale must still be 2 x 5 + 1 =
    // 11. A unit-based rescale may move into displayScale but must not change the value shown.
    EXPECT_FLOAT_EQ(curves[0]->y->samples[0] * curves[0]->y->displayScale, 11.0f);
  }
}

TEST(Comtrade, SampleTimesBySegmentWithSkewAndMultiplier) {
  struct Case {
    const char* name;
    std::string rates;
    std::string tail;
    double skew;
    std::vector<double> expected;  // seconds
  } cases[] = {
      // First sample at 0, then one period of its segment after the previous.
      {"one rate", "1\n1000,4\n", "1\n", 0.0, {0.0, 0.001, 0.002, 0.003}},
      {"two segments", "2\n1000,2\n500,4\n", "1\n", 0.0, {0.0, 0.001, 0.003, 0.005}},
      {"skew and multiplier", "1\n1000,4\n", "2\n", 100.0, {0.0002, 0.0022, 0.0042, 0.0062}},
      {"time stamps", "0\n0,4\n", "1\n", 0.0, {0.0, 0.0007, 0.0019, 0.0030}},
      {"multiplier not positive", "1\n1000,4\n", "-3\n", 0.0, {0.0, 0.001, 0.002, 0.003}},
  };
  // Example cases: two segments give 0, then +1/1000, then two steps of 1/500, which is 0.003 and
  // 0.005. A skew of 100 µs with multiplier 2 shifts every time by 0.0002 and doubles the 1 ms
  // step. Rate 0 takes the data's time stamps of 0, 700, 1900, 3000 µs. A multiplier of -3 is read
  // as 1.
  for (const Case& c : cases) {
    MemoryWorld w;
    char analog[128];
    // The skew is the eighth field of the analog line. %g writes 0 as "0" and 100 as "100". The
    // line has no ratio fields.
    std::snprintf(analog, sizeof analog, "1,V,A,,V,1,0,%g,-32767,32767", c.skew);
    w.files.Put("/r/t.cfg", Cfg("1999", {analog}, {}, c.rates, "ASCII", c.tail));
    // The second column holds time stamps in microseconds. The expected times show they are used
    // only in the rate-0 case.
    w.files.Put("/r/t.dat", "1,0,1\n2,700,2\n3,1900,3\n4,3000,4\n");
    ASSERT_EQ(LoadAll(w, "/r/t.cfg"), 1) << c.name;
    auto* x = Curves(w.ws)[0]->x.get();
    ASSERT_EQ(x->size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < x->size(); ++i)
      EXPECT_NEAR(x->samples[i], c.expected[i], 1e-9) << c.name << " " << i;
  }
}

// Each case uses the same two analog and 17 digital channels in a different binary layout. The
// test checks scaling, the missing-value marker and where each status bit sits.
TEST(Comtrade, BinaryFormatsDigitalBitsAndMissingValues) {
  // The smallest integer of the format marks a missing analog value in BINARY and BINARY32, and a
  // quiet NaN plays that part in FLOAT32. All three must come out as NaN.
  const std::int16_t i16min = std::numeric_limits<std::int16_t>::min();
  const std::int32_t i32min = std::numeric_limits<std::int32_t>::min();
  struct Case {
    const char* format;
    Bytes data;
  } cases[] = {
      {"BINARY", Bytes()
                     .u32(1)
                     .u32(0)
                     .i16(100)
                     .i16(-2)
                     .u16(0x0001)
                     .u16(0x0000)  // 17 digital: 2 words
                     .u32(2)
                     .u32(0)
                     .i16(i16min)
                     .i16(7)
                     .u16(0x8000)
                     .u16(0x0001)},
      {"binary32", Bytes()
                       .u32(1)
                       .u32(0)
                       .i32(100)
                       .i32(-2)
                       .u16(0x0001)
                       .u16(0x0000)
                       .u32(2)
                       .u32(0)
                       .i32(i32min)
                       .i32(7)
                       .u16(0x8000)
                       .u16(0x0001)},
      {"Float32", Bytes()
                      .u32(1)
                      .u32(0)
                      .f32(100)
                      .f32(-2)
                      .u16(0x0001)
                      .u16(0x0000)
                      .u32(2)
                      .u32(0)
                      .f32(std::numeric_limits<float>::quiet_NaN())
                      .f32(7)
                      .u16(0x8000)
                      .u16(0x0001)},
  };
  // The format names are spelled in different cases ("binary32", "Float32") and are still
  // recognised.
  for (Case& c : cases) {
    MemoryWorld w;
    std::vector<std::string> digital;
    // Seventeen status channels need two 16-bit words per record. A record is therefore 4 + 4 + 2
    // analog values + 4 bytes long.
    for (int k = 1; k <= 17; ++k) digital.push_back(std::to_string(k) + ",D" + std::to_string(k) + ",0");
    w.files.Put("/r/b.cfg",
                Cfg("2013", {"1,A1,A,,A,0.5,1,0,-32767,32767,1,1,P", "2,A2,B,,A,2,0,0,-32767,32767,1,1,P"},
                    digital, "1\n1000,2\n", c.format, "1\n0,0\n0,0\n"));
    w.files.Put("/r/b.dat", c.data.b);
    // The 19 curves are 2 analog followed by 17 digital, in configuration order.
    ASSERT_EQ(LoadAll(w, "/r/b.cfg"), 19) << c.format;
    auto curves = Curves(w.ws);
    EXPECT_FLOAT_EQ(curves[0]->y->samples[0], 51.0f) << c.format;
    EXPECT_TRUE(std::isnan(curves[0]->y->samples[1])) << c.format;  // missing value
    EXPECT_FLOAT_EQ(curves[1]->y->samples[1], 14.0f) << c.format;
    // Digital 1 is bit 0 of word 0, digital 16 bit 15, digital 17 bit 0 of word 1.
    EXPECT_FLOAT_EQ(curves[2]->y->samples[0], 1.0f);
    EXPECT_FLOAT_EQ(curves[2]->y->samples[1], 0.0f);
    EXPECT_FLOAT_EQ(curves[17]->y->samples[1], 1.0f);
    EXPECT_FLOAT_EQ(curves[18]->y->samples[0], 0.0f);
    EXPECT_FLOAT_EQ(curves[18]->y->samples[1], 1.0f);
    // The digital line's id is "D17", but name1 reads "17", the index field of that line.
    EXPECT_EQ(curves[18]->name1.str(), "17");
  }
}

TEST(Comtrade, LongRecordsKeepEveryValueAndTheirRanges) {
  // More samples than one reading run, in ASCII and BINARY: A1 = 0.5 raw + 1 over a spread of
  // raws, A2 = 2 raw with every 7th value missing, A3 always missing, D1 set on every third
  // sample. Loading all channels and loading only A2 and D1 give the same values.
  constexpr int kSamples = 3000;
  // Since 37 and 2001 share no factor, the first 2001 samples cover every raw value from -1000 to
  // 1000. A1 therefore spans 0.5 x -1000 + 1 = -499 to 0.5 x 1000 + 1 = 501.
  auto raw1 = [](int i) { return (i * 37) % 2001 - 1000; };
  std::string ascii;
  Bytes binary;
  for (int i = 0; i < kSamples; ++i) {
    const bool missing = i % 7 == 3;
    // The ASCII row is: number, time i x 1000 µs, A1, A2 (empty when missing), A3 (always empty),
    // D1, ended by CR LF.
    ascii += std::to_string(i + 1) + "," + std::to_string(i * 1000) + "," + std::to_string(raw1(i)) + "," +
             (missing ? std::string() : std::to_string(i)) + ",," + (i % 3 == 0 ? "1" : "0") + "\r\n";
    binary.u32(std::uint32_t(i + 1)).u32(std::uint32_t(i * 1000)).i16(std::int16_t(raw1(i)));
    binary.i16(missing ? std::numeric_limits<std::int16_t>::min() : std::int16_t(i));
    // A3 is always the i16 missing marker, and one status word carries D1 in bit 0.
    binary.i16(std::numeric_limits<std::int16_t>::min()).u16(i % 3 == 0 ? 1 : 0);
  }
  const std::vector<std::string> analog = {"1,A1,A,,V,0.5,1,0,-32767,32767,1,1,P",
                                           "2,A2,B,,V,2,0,0,-32767,32767,1,1,P",
                                           "3,A3,C,,V,1,0,0,-32767,32767,1,1,P"};
  for (const char* format : {"ASCII", "BINARY"}) {
    for (bool some : {false, true}) {
      SCOPED_TRACE(std::string(format) + (some ? " A2 and D1" : " all"));
      MemoryWorld w;
      w.files.Put("/r/l.cfg",
                  Cfg("1999", analog, {"1,D1,0"}, "1\n1000," + std::to_string(kSamples) + "\n", format));
      if (std::string(format) == "ASCII")
        w.files.Put("/r/l.dat", ascii);
      else
        w.files.Put("/r/l.dat", binary.b);
      // Entries 1 and 3 of the first list are selected, which the test reads as A2 and D1.
      // Returning true accepts the dialog, and only those two curves are loaded, in that order.
      if (some)
        w.ws.loadDialog = [](LoadDialogModel& d) {
          d.lists[0].Select(1, true);
          d.lists[0].Select(3, true);
          return true;
        };
      ASSERT_EQ(LoadAll(w, "/r/l.cfg"), some ? 2 : 4);
      auto c = Curves(w.ws);
      // The positions of A2 and D1 on the stack depend on whether every channel or only the two
      // selected ones were loaded.
      auto a2 = some ? c[0] : c[1];
      auto d1 = some ? c[1] : c[3];
      int wrong = 0;
      for (int i = 0; i < kSamples; ++i) {
        const float v2 = a2->y->samples[std::size_t(i)];
        // Mismatches are summed across every sample and every check, then compared with zero once
        // after the loop.
        wrong += i % 7 == 3 ? !std::isnan(v2) : v2 != float(2 * i);
        wrong += d1->y->samples[std::size_t(i)] != (i % 3 == 0 ? 1.0f : 0.0f);
        // At 1000 Hz, sample i lies at i milliseconds.
        wrong += std::fabs(a2->x->samples[std::size_t(i)] - i * 1e-3) > 1e-6;
        if (!some) wrong += c[0]->y->samples[std::size_t(i)] != float(0.5 * raw1(i) + 1);
      }
      EXPECT_EQ(wrong, 0);
      // Sample 0 is present (0 % 7 is not 3) and holds 0, so A2's minimum is 0.
      EXPECT_EQ(a2->y->min, 0.0f);
      int lastPresent = kSamples - 1;
      while (lastPresent % 7 == 3) --lastPresent;
      EXPECT_EQ(a2->y->max, float(2 * lastPresent));
      EXPECT_EQ(d1->y->max, 1.0f);
      EXPECT_NEAR(a2->x->max, (kSamples - 1) * 1e-3, 1e-6);
      if (!some) {
        EXPECT_EQ(c[0]->y->min, -499.0f);
        EXPECT_EQ(c[0]->y->max, 501.0f);
        // Nothing but missing values: no range.
        EXPECT_TRUE(std::isnan(c[2]->y->samples[0]));
        // A channel of only missing values reports a range of 0 to 0, not NaN.
        EXPECT_EQ(c[2]->y->min, 0.0f);
        EXPECT_EQ(c[2]->y->max, 0.0f);
      }
    }
  }
}

TEST(Comtrade, RecorderToleranceInAsciiData) {
  MemoryWorld w;
  // Spaces, an empty time stamp, sample numbers from 0, blank lines, a trailing Ctrl-Z and one
  // record more than configured; no revision year (1991 layout: the extra fields are ignored).
  w.files.Put("/r/t.cfg",
              "ST , 1\n2,1A,1D\n1, V ,, , V ,0.5,0,0,-99,99,7,7,S\n1,TRIP,1\n60\n1\n1000,3\n"
              "01/02/2020,10:00:00\n01/02/2020,10:00:00\nascii\n");
  // Values read: " 4 " gives 2, "+6" gives 3, and "-2.5e1" gives -12.5. The blank line is skipped,
  // the fourth record is beyond the 3 declared, and Ctrl-Z ends the data.
  w.files.Put("/r/t.dat", "0,, 4 ,0\r\n\r\n1,,+6,1\r\n2,,-2.5e1,1\r\n3,,8,0\r\n\x1a");
  ASSERT_EQ(LoadAll(w, "/r/t.cfg"), 2);
  auto c = Curves(w.ws);
  // Only the 3 declared samples are kept, even though the file has a fourth record.
  ASSERT_EQ(c[0]->pointCount, 3u);
  EXPECT_FLOAT_EQ(c[0]->y->samples[0], 2.0f);
  EXPECT_FLOAT_EQ(c[0]->y->samples[2], -12.5f);
  EXPECT_FLOAT_EQ(c[1]->y->samples[1], 1.0f);
  EXPECT_DOUBLE_EQ(c[0]->primaryRatio, 1.0);  // 1991 layout
  // None of these tolerances produce a note or a question.
  EXPECT_TRUE(w.messenger.messages.empty());
}

TEST(Comtrade, ExportedFullNamesComeBackWithTheirParts) {
  MemoryWorld w;
  // Six parts, each 8 characters inside parentheses, give 5 x 10 + 6 = 56 characters. An id of
  // that form is split back into its parts.
  const std::string id = "(BUS1    )(BUS2    )(Type 4  )(        )(case1   )(WAVE)";
  ASSERT_EQ(id.size(), 56u);
  w.files.Put("/r/e.cfg",
              Cfg("1999", {"1," + id + ",,,V,1,0,0,-32767,32767,1,1,P"}, {}, "1\n1000,1\n", "ASCII"));
  w.files.Put("/r/e.dat", "1,0,3\n");
  ASSERT_EQ(LoadAll(w, "/r/e.cfg"), 1);
  auto* c = Curves(w.ws)[0];
  EXPECT_EQ(c->source.str(), "COMTRADE");
  // The fifth part "case1" is not kept. It becomes the source "COMTRADE", so the name says where
  // the curve was read from.
  EXPECT_EQ(c->fullName.str(), "(BUS1    )(BUS2    )(Type 4  )(        )(COMTRADE)(WAVE)");

  // The form is counted in characters: Cyrillic parts of 8 characters take 16 bytes each.
  const std::string cyr =
      "(\xD0\xA8\xD0\xB8\xD0\xBD\xD1\x8B 1  )(Ua      )(        )(        )(case1   )(WAVE)";
  // The first part holds multi-byte characters, so the same 56-character form takes 60 bytes. The
  // split must count characters, not bytes.
  ASSERT_EQ(cyr.size(), 60u);
  w.files.Put("/r/c.cfg",
              Cfg("1999", {"1," + cyr + ",,,V,1,0,0,-32767,32767,1,1,P"}, {}, "1\n1000,1\n", "ASCII"));
  w.files.Put("/r/c.dat", "1,0,3\n");
  ASSERT_EQ(LoadAll(w, "/r/c.cfg"), 1);
  // The same world keeps the first record's curve, so the second record's curve is at index 1.
  c = Curves(w.ws)[1];
  EXPECT_EQ(c->name1.str(), "\xD0\xA8\xD0\xB8\xD0\xBD\xD1\x8B 1  ");  // "Шины 1"
  EXPECT_EQ(c->name2.str(), "Ua      ");
  EXPECT_EQ(c->source.str(), "COMTRADE");
}

TEST(Comtrade, FailuresAndQuestions) {
  const std::string cfg = Cfg("1999", {"1,V,A,,V,1,0,0,-32767,32767,1,1,P"}, {}, "1\n1000,3\n", "ASCII");
  {
    // A missing line: the catalogue fails.
    MemoryWorld w;
    // The configuration is cut before the start stamp, so OpenPath fails with status 3.
    w.files.Put("/r/t.cfg", cfg.substr(0, cfg.find("01/02")));
    int status = 0;
    EXPECT_EQ(w.ws.OpenPath("/r/t.cfg", &status), nullptr);
    EXPECT_EQ(status, 3);
  }
  {
    // A missing data file is named in a message.
    MemoryWorld w;
    w.files.Put("/r/t.cfg", cfg);
    // The data path is derived from the configuration's stem, here "/r/t.dat". When that file is
    // absent, nothing loads and one message names it.
    EXPECT_EQ(LoadAll(w, "/r/t.cfg"), 0);
    ASSERT_EQ(w.messenger.messages.size(), 1u);
    EXPECT_NE(w.messenger.messages[0].text.find("/r/t.dat"), std::string::npos);
  }
  for (MessageResult answer : {MessageResult::No, MessageResult::Yes}) {
    // A short data file asks, saying how much is there; No loads nothing, Yes the shorter curves.
    MemoryWorld w;
    w.files.Put("/r/t.cfg", cfg);
    // Two records against the 3 declared lead to a Yes/No question. The scripted answer decides
    // whether the two samples are loaded.
    w.files.Put("/r/t.dat", "1,0,1\n2,0,2\n");
    w.messenger.answers = {answer};
    EXPECT_EQ(LoadAll(w, "/r/t.cfg"), answer == MessageResult::Yes ? 1 : 0);
    ASSERT_EQ(w.messenger.messages.size(), 1u);
    EXPECT_EQ(w.messenger.messages[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(w.messenger.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(w.messenger.messages[0].text,
              "The data file /r/t.dat holds 2 of the 3 samples the configuration file declares; continue?");
    if (answer == MessageResult::Yes) {
      EXPECT_EQ(Curves(w.ws)[0]->pointCount, 2u);
    }
  }
  {
    // Counts that the file cannot hold are refused before anything is allocated.
    MemoryWorld w;
    // A two-line file declaring four billion channels is refused.
    w.files.Put("/r/t.cfg", "ST,1,1999\n4000000000,4000000000A,0D\n");
    EXPECT_EQ(w.ws.OpenPath("/r/t.cfg", nullptr), nullptr);
    // Digit runs longer than any integer saturate instead of overflowing.
    w.files.Put("/r/u.cfg",
                "ST,123456789012345678901234567890,99999999999999999999999\n"
                "99999999999999999999999,99999999999999999999999A,0D\n");
    EXPECT_EQ(w.ws.OpenPath("/r/u.cfg", nullptr), nullptr);
  }
}

// A data file that holds no sample loads nothing and says so, whatever the configuration
// declares: no question (there is nothing to continue with) and no empty curves.
TEST(Comtrade, DataThatHoldsNoSampleIsRefusedWithItsNumbers) {
  // Each case's data holds no whole sample, so only an Ok message is expected, with no question
  // and nothing on the stack.
  struct Case {
    const char* what;
    const char* format;
    std::string dat;
    const char* said;
  } cases[] = {
      {"empty ascii", "ASCII", "", "holds 0 of the 3 samples"},
      {"blank ascii", "ASCII", "\r\n\r\n\x1a", "holds 0 of the 3 samples"},
      {"empty binary", "BINARY", "", "holds 0 of the 3 samples"},
      {"binary shorter than a record", "BINARY", std::string(9, '\0'), "holds 0 of the 3 samples"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryWorld w;
    w.files.Put("/r/t.cfg",
                Cfg("1999", {"1,V,A,,V,1,0,0,-32767,32767,1,1,P", "2,W,A,,V,1,0,0,-32767,32767,1,1,P"}, {},
                    "1\n1000,3\n", c.format));
    w.files.Put("/r/t.dat", c.dat);
    EXPECT_EQ(LoadAll(w, "/r/t.cfg"), 0);
    EXPECT_TRUE(w.ws.stack().empty());
    ASSERT_EQ(w.messenger.messages.size(), 1u);
    const auto& m = w.messenger.messages[0];
    EXPECT_EQ(m.icon, MessageIcon::Exclamation);
    EXPECT_EQ(m.buttons, MessageButtons::Ok);
    EXPECT_NE(m.text.find(c.said), std::string::npos) << m.text;
    EXPECT_NE(m.text.find("/r/t.dat"), std::string::npos) << m.text;
  }
}

// A configuration declaring tens of thousands of channels over an empty data file: refused
// before any per-channel buffer exists, not a stack of empty curves.
TEST(Comtrade, ChannelCountsBeyondTheDataAreRefused) {
  // The channel count alone must not create curves when the data holds no sample. This is checked
  // for both formats.
  constexpr int kChannels = 20000;
  for (const char* format : {"BINARY", "ASCII"}) {
    SCOPED_TRACE(format);
    std::vector<std::string> analog;
    for (int i = 1; i <= kChannels; ++i)
      analog.push_back(std::to_string(i) + ",C" + std::to_string(i) + ",A,,V,1,0,0,-1,1,1,1,P");
    MemoryWorld w;
    w.files.Put("/r/t.cfg", Cfg("1999", analog, {}, "1\n1000,1000\n", format));
    w.files.Put("/r/t.dat", "");
    EXPECT_EQ(LoadAll(w, "/r/t.cfg"), 0);
    EXPECT_EQ(w.ws.stack().size(), 0u);
    ASSERT_EQ(w.messenger.messages.size(), 1u);
    EXPECT_NE(w.messenger.messages[0].text.find("holds 0 of the 1000 samples"), std::string::npos)
        << w.messenger.messages[0].text;
  }
  // One sample of many channels: each curve holds the one sample there is.
  std::vector<std::string> analog;
  // There is one binary record: number, time, then 3000 i16 values, one per channel.
  Bytes dat = Bytes().u32(1).u32(0);
  for (int i = 1; i <= 3000; ++i) {
    analog.push_back(std::to_string(i) + ",C" + std::to_string(i) + ",A,,V,1,0,0,-1,1,1,1,P");
    // Channel i gets raw i % 1000, so channel 2999 (index 2998) holds 999 with multiplier 1.
    dat.i16(std::int16_t(i % 1000));
  }
  MemoryWorld w;
  w.files.Put("/r/t.cfg", Cfg("1999", analog, {}, "1\n1000,1000\n", "BINARY"));
  w.files.Put("/r/t.dat", dat.b);
  EXPECT_EQ(LoadAll(w, "/r/t.cfg"), 3000);
  // No answer is scripted here, yet all 3000 curves load. The question about 1 of the 1000 samples
  // is taken as Yes.
  ASSERT_EQ(w.messenger.messages.size(), 1u);  // the question, answered Yes
  EXPECT_NE(w.messenger.messages[0].text.find("holds 1 of the 1000 samples"), std::string::npos);
  auto c = Curves(w.ws);
  EXPECT_EQ(c[2998]->pointCount, 1u);
  EXPECT_FLOAT_EQ(c[2998]->y->samples[0], 999.0f);
}

// Text that is no configuration is refused with the line and what is wrong with it, in one line.
// Text that is no configuration is refused with the line and what is wrong with it: the first
// line of the reason the status text gives.
TEST(Comtrade, BrokenConfigurationsNameTheirLine) {
  const std::string good = Cfg("1999", {"1,V,A,,V,1,0,0,-32767,32767,1,1,P"}, {}, "1\n1000,2\n", "ASCII");
  // Only the first occurrence of `from` is replaced.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  struct Case {
    const char* what;
    std::string cfg;
    std::string said;
  } cases[] = {
      {"count line of words", replaced("1,1A,0D", "xxx"),
       "line 2: the channel count line 'xxx' does not parse"},
      {"count without letters", replaced("1,1A,0D", "1,1,0"),
       "line 2: the channel count line '1,1,0' does not parse"},
      {"two analog counts", replaced("1,1A,0D", "2,1A,1A"), "line 2: the channel count line"},
      {"counts past the lines", replaced("1,1A,0D", "90,90A,0D"), "line 2: the file declares 90 channels"},
      {"no multiplier", replaced("1,V,A,,V,1,0,0,-32767,32767,1,1,P", "1,V,A,,V,x,0,0,-32767,32767,1,1,P"),
       "line 3: the analog channel line '1,V,A,,V,x,0,0,-32767,32767,1,1,P' has 13 fields (13 expected) and "
       "no multiplier"},
      {"too few fields", replaced("1,V,A,,V,1,0,0,-32767,32767,1,1,P", "1,V,A,,V"),
       "line 3: the analog channel line"},
      {"line frequency", replaced("\n50\n", "\nfifty\n"),
       "line 4: the line frequency 'fifty' is not a number"},
      {"rate count", replaced("\n1\n1000,2\n", "\nmany\n1000,2\n"),
       "line 5: the number of sampling rates 'many'"},
      {"rate line", replaced("1000,2\n", "1000,two\n"),
       "line 6: the sampling rate line '1000,two' does not parse"},
      {"file type", replaced("ASCII", "BINARY64"), "line 9: the data file type 'BINARY64' is none of"},
      {"cut short", good.substr(0, good.find("01/02")), "line 7: the file ends before the start time"},
      {"control characters quoted", replaced("1,1A,0D", "\x1b]0;x\x07"),
       "line 2: the channel count line '?]0;x?'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryWorld w;
    w.files.Put("/r/t.cfg", c.cfg);
    // The data file is valid, so any refusal comes from the configuration alone.
    w.files.Put("/r/t.dat", "1,0,1\n2,1,2\n");
    int status = 0;
    EXPECT_EQ(w.ws.OpenPath("/r/t.cfg", &status), nullptr);
    // Every broken configuration gives kReaderReadError. The reason is kept in lastOpen().note.
    EXPECT_EQ(status, kReaderReadError);
    const std::string& why = w.ws.lastOpen().note;
    // rfind with position 0 checks that the note starts with the expected text.
    EXPECT_EQ(why.rfind(c.said, 0), 0u) << why;
    // The first line of the reason must be free of CR, ESC and BEL. The quoting case shows control
    // characters written as '?'.
    EXPECT_EQ(why.substr(0, why.find('\n')).find_first_of("\r\x1b\x07"), std::string::npos) << why;
    // The status text includes the reason on a line of its own after a line break.
    EXPECT_NE(ReaderStatusText(status, "/r/t.cfg", why).find("\n" + c.said), std::string::npos);
  }

  // 64 KiB of noise named .cfg: an error, never a record of no channels.
  std::string noise(64 * 1024, '\0');
  std::uint32_t x = 12345;
  for (char& ch : noise) {
    // This is a linear congruential generator with a fixed seed, taking the top byte at each step.
    // The noise is the same in every run.
    x = x * 1664525u + 1013904223u;
    ch = char(x >> 24);
  }
  MemoryWorld w;
  w.files.Put("/r/noise.cfg", noise);
  int status = 0;
  EXPECT_EQ(w.ws.OpenPath("/r/noise.cfg", &status), nullptr);
  EXPECT_EQ(status, kReaderReadError);
  // The station line takes any text, so noise is first refused at the count line, which is quoted
  // in the note.
  EXPECT_EQ(w.ws.lastOpen().note.rfind("line 2: the channel count line '", 0), 0u) << w.ws.lastOpen().note;

  // In a single-file record the lines are counted from the top of the file.
  MemoryWorld one;
  one.files.Put("/r/one.cff", "--- file type: CFG ---\n" + replaced("1,1A,0D", "xxx") +
                                  "--- file type: DAT ASCII ---\n1,0,1\n");
  EXPECT_EQ(one.ws.OpenPath("/r/one.cff", nullptr), nullptr);
  EXPECT_EQ(one.ws.lastOpen().note.rfind("line 3: the channel count line 'xxx'", 0), 0u)
      << one.ws.lastOpen().note;
}

// UTF-8 text as UTF-16 with its byte-order mark.
std::string Utf16(const std::string& utf8, bool little) {
  // The byte-order mark comes first: FF FE for little-endian, FE FF for big-endian.
  std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    std::uint32_t cp;
    // The sequence length comes from the lead byte, and the lead's payload bits are kept. The
    // input is taken to be well-formed UTF-8.
    std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    // Each continuation byte adds its low six bits.
    for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    std::vector<std::uint16_t> units;
    // Code points above the 16-bit plane become a surrogate pair. For example, 0x10437 gives
    // 0xD801 and 0xDC37.
    if (cp >= 0x10000)
      units = {std::uint16_t(0xD800 + ((cp - 0x10000) >> 10)),
               std::uint16_t(0xDC00 + ((cp - 0x10000) & 0x3FF))};
    else
      units = {std::uint16_t(cp)};
    for (std::uint16_t u : units) {
      // Each 16-bit unit is written low byte first for little-endian and high byte first for
      // big-endian.
      const char lo = char(u & 0xFF), hi = char(u >> 8);
      out += little ? lo : hi;
      out += little ? hi : lo;
    }
  }
  return out;
}

TEST(Comtrade, Utf16ConfigurationsAreDecoded) {
  // "Estação" and a channel "Напр 𝑉" (a character beyond the 16-bit plane).
  std::string cfg =
      Cfg("2013", {"1,\xD0\x9D\xD0\xB0\xD0\xBF\xD1\x80 \xF0\x9D\x91\x89,A,,V,2,1,0,-32767,32767,1,1,P"}, {},
          "1\n1000,2\n", "ASCII");
  // The first 7 bytes, "STATION", are replaced so that the station name is non-ASCII.
  cfg.replace(0, 7, "Esta\xC3\xA7\xC3\xA3o");
  for (bool little : {true, false}) {
    SCOPED_TRACE(little ? "little-endian" : "big-endian");
    MemoryWorld w;
    w.files.Put("/r/t.cfg", Utf16(cfg, little));
    w.files.Put("/r/t.dat", "1,0,5\n2,1000,-3\n");
    // The header file is UTF-16 as well and must be decoded the same way.
    w.files.Put("/r/t.hdr", Utf16("Kopf \xC3\xBC", little));
    ASSERT_EQ(LoadAll(w, "/r/t.cfg"), 1) << (w.messenger.Texts().empty() ? "" : w.messenger.Texts()[0]);
    auto* c = Curves(w.ws)[0];
    // The first comment of a curve holds the station name.
    EXPECT_EQ(c->comments[0].str(), "Esta\xC3\xA7\xC3\xA3o");
    EXPECT_EQ(c->name2.str(), "\xD0\x9D\xD0\xB0\xD0\xBF\xD1\x80 \xF0\x9D\x91\x89");
    EXPECT_FLOAT_EQ(c->y->samples[1], -5.0f);
    // Recognised by its content as well, and its header decoded likewise.
    EXPECT_EQ(w.ws.lastOpen().note, "");
    EXPECT_EQ(dynamic_cast<ComtradeDataFile*>(w.ws.current())->HeaderText(), "Kopf \xC3\xBC");
  }
  // Broken UTF-16: an unpaired surrogate and a lone last byte become U+FFFD.
  std::string out;
  // The input is nine bytes with explicit length because of the embedded NULs: mark FF FE, 'A',
  // the lone high surrogate 0xD800 followed by 'B' instead of a low surrogate, then a single last
  // byte.
  ASSERT_TRUE(DecodeUtf16WithMark(std::string("\xFF\xFE"
                                              "A\0\x00\xD8"
                                              "B\0"
                                              "C",
                                              9),
                                  out));
  EXPECT_EQ(out,
            "A\xEF\xBF\xBD"
            "B\xEF\xBF\xBD");
  // Without a byte-order mark the text is not treated as UTF-16, and false is returned.
  EXPECT_FALSE(DecodeUtf16WithMark("plain", out));
}

// A converter's output: the total written with a letter, and analog lines of more fields than
// the revision has (commas inside the names). Each field is read for what it is, and the lines
// that are not as the revision has them are reported with their numbers.
TEST(Comtrade, LinesWithOtherFieldCountsAreReadByMeaning) {
  struct Case {
    const char* what;
    std::string year;
    std::string line;  // the analog line of channel 1
    std::string id, units;
    float a, b;  // the value of raw 5 is a x 5 + b
    bool noted;
  } cases[] = {
      {"comma in the name", "1999", "1,SBUS A, V-node,A,,kV,2,1,0,-1,1,1,1,P", "SBUS A, V-node", "kV", 2, 1,
       true},
      {"two commas in the name", "2013", "1,a,b,c,A,BUS,kV,3,0,0,-1,1,1,1,S", "a,b,c", "kV", 3, 0, true},
      {"trailing comma", "1999", "1,V,A,,kV,2,1,0,-1,1,1,1,P,", "V", "kV", 2, 1, false},
      {"comma in a 1991 name", "", "1,V, x,A,,kV,4,1,0,-1,1", "V, x", "kV", 4, 1, true},
      {"a field after the end", "1999", "1,V,A,,kV,2,1,0,-1,1,1,1,P,extra", "V", "kV", 2, 1, true},
      {"1991 layout in a 1999 file", "1999", "1,V,A,,kV,2,1,0,-1,1", "V", "kV", 2, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryWorld w;
    // The second channel is always a normal 13-field line holding raw 7 and 8. Its value 8 shows
    // that the odd first line did not shift the fields after it.
    std::string cfg = Cfg(c.year, {c.line, "2,W,B,,A,1,0,0,-1,1,1,1,P"}, {}, "1\n1000,2\n", "ASCII");
    // For the 1991 case the first line loses its year field, leaving "STATION,7".
    if (c.year.empty()) cfg.replace(0, cfg.find('\n'), "STATION,7");
    w.files.Put("/r/t.cfg", cfg);
    w.files.Put("/r/t.dat", "1,0,5,7\n2,1000,-3,8\n");
    ASSERT_EQ(LoadAll(w, "/r/t.cfg"), 2) << (w.messenger.Texts().empty() ? "" : w.messenger.Texts()[0]);
    auto c0 = Curves(w.ws)[0];
    auto* reader = dynamic_cast<ComtradeDataFile*>(w.ws.current());
    // The id is put back together with its commas, and the numeric fields are still read from
    // their proper places.
    EXPECT_EQ(reader->config().channels[0].id, c.id);
    EXPECT_EQ(reader->config().channels[0].units, c.units);
    EXPECT_EQ(reader->config().channels[1].id, "W");
    EXPECT_FLOAT_EQ(c0->y->samples[0], c.a * 5 + c.b);
    EXPECT_FLOAT_EQ(c0->y->samples[1], c.a * -3 + c.b);
    EXPECT_FLOAT_EQ(Curves(w.ws)[1]->y->samples[1], 8.0f);
    if (c.noted) {
      ASSERT_EQ(w.messenger.messages.size(), 1u);
      EXPECT_EQ(w.messenger.messages[0].icon, MessageIcon::Information);
      EXPECT_NE(w.messenger.messages[0].text.find("/r/t.cfg: line 3: the analog channel line has"),
                std::string::npos)
          << w.messenger.messages[0].text;
    } else {
      EXPECT_TRUE(w.messenger.messages.empty()) << w.messenger.messages[0].text;
    }
  }

  // The converter's whole record: "7A,7A,0D" and seven 14-field analog lines.
  std::string cfg = "CONVERTER OUTPUT,1,1999\r\n7A,7A,0D\r\n";
  std::string row1 = "1,0", row2 = "2,100";
  for (int i = 1; i <= 7; ++i) {
    // Each 14-field line has the id "BUSi, V-node", multiplier i and offset 0.5. For i = 3, raw 30
    // gives 3 x 30 + 0.5 = 90.5.
    cfg += std::to_string(i) + ",BUS" + std::to_string(i) + ", V-node,A,,V," + std::to_string(i) +
           ",0.5,0,-32767,32767,1,1,P\r\n";
    row1 += "," + std::to_string(10 * i);
    row2 += "," + std::to_string(-10 * i);
  }
  // The record is 10000 Hz for two samples, with equal stamps and CR LF line ends throughout.
  cfg += "50\r\n1\r\n10000,2\r\n01/02/2020,10:00:00.000000\r\n01/02/2020,10:00:00.000000\r\nASCII\r\n1\r\n";
  MemoryWorld w;
  w.files.Put("/r/conv.cfg", cfg);
  w.files.Put("/r/conv.dat", row1 + "\r\n" + row2 + "\r\n");
  ASSERT_EQ(LoadAll(w, "/r/conv.cfg"), 7) << (w.messenger.Texts().empty() ? "" : w.messenger.Texts()[0]);
  auto curves = Curves(w.ws);
  for (int i = 1; i <= 7; ++i) {
    EXPECT_FLOAT_EQ(curves[std::size_t(i - 1)]->y->samples[0], float(i * 10 * i + 0.5));
    EXPECT_FLOAT_EQ(curves[std::size_t(i - 1)]->y->samples[1], float(-i * 10 * i + 0.5));
  }
  EXPECT_EQ(curves[6]->name2.str(), "BUS7, V-node");
  EXPECT_EQ(w.ws.lastOpen().note, "");  // the lettered total does not hide the record from the probe
  ASSERT_EQ(w.messenger.messages.size(), 1u);
  // Only one message is given: the first irregular line in full, plus a count of the other six.
  EXPECT_EQ(w.messenger.messages[0].text,
            "/r/conv.cfg: line 3: the analog channel line has 14 fields, 13 expected; read by their meaning "
            "(channel id 'BUS1, V-node') (and 6 more lines not as the revision has them)");
  auto* reader = dynamic_cast<ComtradeDataFile*>(w.ws.current());
  // The total on the count line, "7A", still reads as 7 channels.
  EXPECT_EQ(reader->config().totalChannels, 7u);
  const auto facts = reader->Facts();
  // The last fact lists every irregular line, 3 to 9, all on one line of text.
  ASSERT_EQ(facts.back().first, "irregular lines");
  const std::string& listed = facts.back().second;
  for (int line = 3; line <= 9; ++line)
    EXPECT_NE(listed.find("line " + std::to_string(line) + ": the analog channel line has 14 fields"),
              std::string::npos)
        << line;
  EXPECT_EQ(listed.find('\n'), std::string::npos);
}

TEST(Comtrade, SingleFileRecordAndLatin1Texts) {
  MemoryWorld w;
  // The 2013 tail is the multiplier and two lines of 0,0. The channel name is Latin-1 text.
  std::string cfg = Cfg("2013", {"1,Tens\xe3o,A,,V,1,0,0,-32767,32767,1,1,P"}, {}, "1\n1000,2\n", "BINARY",
                        "1\n0,0\n0,0\n");
  // The station name, in Latin-1 bytes, replaces "STATION".
  cfg.replace(0, 7, "Esta\xe7\xe3o");
  Bytes dat = Bytes().u32(1).u32(0).i16(3).u32(2).u32(0).i16(4);
  // Four sections follow in order: CFG, an empty INF, HDR with one line, and DAT BINARY with its
  // byte count. Two 10-byte records make that count 20.
  std::string cff = "--- file type: CFG ---\n" + cfg +
                    "--- file type: INF ---\n--- file type: HDR ---\nheader text\n" +
                    "--- file type: DAT BINARY: " + std::to_string(dat.size()) + " ---\n";
  Bytes all;
  all.raw(cff);
  all.b.insert(all.b.end(), dat.b.begin(), dat.b.end());
  w.files.Put("/r/one.cff", all.b);
  ASSERT_EQ(LoadAll(w, "/r/one.cff"), 1);
  auto* c = Curves(w.ws)[0];
  // Latin-1 text comes back as UTF-8.
  EXPECT_EQ(c->name2.str(), "Tens\xc3\xa3o");
  EXPECT_EQ(c->comments[0].str(), "Esta\xc3\xa7\xc3\xa3o");
  EXPECT_FLOAT_EQ(c->y->samples[1], 4.0f);
  auto* reader = dynamic_cast<ComtradeDataFile*>(w.ws.current());
  // The header section keeps its line end.
  EXPECT_EQ(reader->HeaderText(), "header text\n");
}

TEST(Comtrade, SingleFileSeparatorsInTheFormsRecordersWrite) {
  // The same record behind separators written with and without colon, in any case, with runs
  // of blanks and Windows line ends; the data section must still be found by its byte count.
  struct Style {
    const char* what;
    std::string cfg, inf, hdr, dat;  // the separator lines, "%n" standing for the byte count
  } styles[] = {
      {"as written by the standard", "--- file type: CFG ---", "--- file type: INF ---",
       "--- file type: HDR ---", "--- file type: DAT BINARY: %n ---"},
      {"no colon, two blanks", "--- file type  CFG ---", "--- file type  INF ---", "--- file type  HDR ---",
       "--- file type  DAT BINARY  %n ---"},
      {"capitals and CR LF", "--- FILE TYPE: CFG ---\r", "--- FILE TYPE: INF ---\r",
       "--- FILE TYPE: HDR ---\r", "--- FILE TYPE: DAT BINARY: %n ---\r"},
      {"blanks everywhere", "  ---File  Type :  cfg  ---  ", "---file type:inf---", "--- file\ttype\thdr ---",
       "---  file type :  dat  binary :  %n  ---"},
  };
  const std::string cfg =
      Cfg("2013", {"1,Ia,A,,A,2,0,0,-32767,32767,1,1,P"}, {}, "1\n1000,2\n", "BINARY", "1\n");
  const Bytes dat = Bytes().u32(1).u32(0).i16(3).u32(2).u32(0).i16(-4);
  for (const Style& st : styles) {
    SCOPED_TRACE(st.what);
    std::string datLine = st.dat;
    // "%n" becomes the data size, 20 bytes.
    datLine.replace(datLine.find("%n"), 2, std::to_string(dat.size()));
    Bytes all;
    // Each separator is followed by "\n". The styles ending in "\r" therefore make CR LF line
    // ends.
    all.raw(st.cfg + "\n" + cfg + st.inf + "\n" + st.hdr + "\nheader text\n" + datLine + "\n");
    all.b.insert(all.b.end(), dat.b.begin(), dat.b.end());
    // Another section after the data must not be read as samples.
    all.raw("--- file type: INF ---\n");
    MemoryWorld w;
    // A .cfg name: the separators alone say that the file holds every section.
    w.files.Put("/r/one.cfg", all.b);
    ASSERT_EQ(LoadAll(w, "/r/one.cfg"), 1) << (w.messenger.Texts().empty() ? "" : w.messenger.Texts()[0]);
    auto* c = Curves(w.ws)[0];
    ASSERT_EQ(c->pointCount, 2u);
    // Multiplier 2 gives 2 x 3 = 6 and 2 x -4 = -8.
    EXPECT_FLOAT_EQ(c->y->samples[0], 6.0f);
    EXPECT_FLOAT_EQ(c->y->samples[1], -8.0f);
    EXPECT_EQ(dynamic_cast<ComtradeDataFile*>(w.ws.current())->HeaderText(), "header text\n");
  }
  // Lines that only look like separators are none.
  for (const char* line :
       {"--- file CFG ---", "-- file type: CFG --", "--- file type: ---", "file type: CFG"})
    EXPECT_FALSE(ComtradeCffSeparator(line).has_value()) << line;
  // A separator with doubled blanks and no colon still yields its section name in single-spaced
  // form.
  EXPECT_EQ(ComtradeCffSeparator("--- file type  DAT ASCII  ---").value_or(""), "DAT ASCII");
}

TEST(ComtradeEncoding, GuessesTheEncodingsRealRecordersUse) {
  struct Case {
    const char* bytes;
    TextEncoding expected;
  } cases[] = {
      {"plain", TextEncoding::Utf8},
      {"Esta\xe7\xe3o de Medi\xe7\xe3o, Oscil\xf3grafo", TextEncoding::Latin1},
      {"\xd2\xee\xea \xf4\xe0\xe7\xfb A", TextEncoding::Windows1251},
      {"\xb9\xe2\xcf\xcb\xcd\xa8\xb5\xc0", TextEncoding::Gbk},
  };
  // GuessEncoding is called on raw bytes with no byte-order mark.
  for (const Case& c : cases) EXPECT_EQ(GuessEncoding(c.bytes), c.expected) << c.bytes;
  // Auto guesses the encoding and then converts. Here four input bytes become two three-byte UTF-8
  // sequences.
  EXPECT_EQ(ToUtf8("\xb9\xe2\xcf\xcb", TextEncoding::Auto), "\xe5\x85\x89\xe7\xba\xa4");
}

// --- the real records --------------------------------------------------------------------------

void CheckRealRecord(const std::string& key, const test::Json& facts) {
  SCOPED_TRACE(key);
  // The file type is read from "ft" when present, otherwise from "file_type". Any type other than
  // ASCII is treated as binary.
  const bool binary =
      facts["ft"].isString() ? facts["ft"].str() != "ASCII" : facts["file_type"].str() != "ASCII";
  // Binary values are compared more tightly than values parsed from ASCII text.
  const double tol = binary ? 1e-9 : 1e-6;
  const auto path = (test::SharedTestData() / key).string();
  test::DiskWorld w;
  int status = -1;
  DataFile* r = w.ws.OpenPath(path, &status);
  ASSERT_NE(r, nullptr) << status;
  const auto& cfg = dynamic_cast<ComtradeDataFile*>(r)->config();
  if (facts.has("station_name")) {
    EXPECT_EQ(cfg.stationName, facts["station_name"].str());
  }
  if (facts.has("rec_dev_id")) {
    EXPECT_EQ(cfg.deviceIdText, facts["rec_dev_id"].str());
  }
  EXPECT_EQ(cfg.analogCount, facts["analog_ids"].size());
  EXPECT_EQ(cfg.digitalCount, facts["status_ids"].size());
  for (std::size_t i = 0; i < facts["analog_ids"].size(); ++i) {
    EXPECT_EQ(cfg.channels[i].id, facts["analog_ids"][i].str());
  }
  for (std::size_t i = 0; i < facts["status_ids"].size(); ++i) {
    // Digital channels follow the analog ones in cfg.channels.
    EXPECT_EQ(cfg.channels[cfg.analogCount + i].id, facts["status_ids"][i].str());
  }
  for (std::size_t i = 0; i < facts["analog_units"].size(); ++i) {
    EXPECT_EQ(cfg.channels[i].units, facts["analog_units"][i].str());
  }

  // Every channel must load, and with no message: the real records need no question or note.
  ASSERT_EQ(w.ws.LoadCurrent(), int(cfg.channels.size()));
  EXPECT_TRUE(w.messenger.messages.empty()) << w.messenger.messages[0].text;
  auto curves = Curves(w.ws);
  // The facts' sample count is used when given. Otherwise the configuration's total is used.
  const std::size_t n =
      facts.has("total_samples") ? std::size_t(facts["total_samples"].num()) : cfg.totalSamples;
  for (auto* c : curves) ASSERT_EQ(c->pointCount, n);

  // Times from the first sample (the skew and where the sample numbers start do not matter).
  if (facts.has("time")) {
    const auto& t = facts["time"];
    const auto& x = curves[0]->x->samples;
    // The skew is in microseconds scaled by the multiplier. Subtracting it lets the times be
    // compared from the first sample.
    const double skew = cfg.channels[0].skew * 1e-6 * cfg.timeMultiplier;
    const double t0 = t["first"][0].num();
    for (std::size_t i = 0; i < t["first"].size(); ++i)
      EXPECT_NEAR(x[i] - skew, t["first"][i].num() - t0, 2e-7 + 1e-6 * std::abs(t["first"][i].num())) << i;
    // Several segments: the oracle's last time is not comparable (see the segment test below).
    if (std::all_of(cfg.rates.begin(), cfg.rates.end(), [&](double r) { return r == cfg.rates[0]; })) {
      EXPECT_NEAR(x[n - 1] - skew, t["last"].num() - t0, 1e-6 * std::max(1.0, std::abs(t["last"].num())));
    }
  }
  auto close = [&](double got, double want) {
    // The tolerance is relative, with a floor of 1. The extra 6e-8 x |want| allows for float
    // storage of the samples.
    return std::abs(got - want) <= tol * std::max(1.0, std::abs(want)) + 6e-8 * std::abs(want);
  };
  for (const auto& a : facts["analog"].items()) {
    // The facts number analog channels from 1.
    const auto* c = curves[std::size_t(a["index"].num()) - 1];
    for (std::size_t i = 0; i < a["first"].size(); ++i)
      EXPECT_TRUE(close(c->y->samples[i], a["first"][i].num()))
          << a["id"].str() << " " << i << ": " << c->y->samples[i];
    if (a["last"].isNumber()) {
      EXPECT_TRUE(close(c->y->samples[n - 1], a["last"].num())) << a["id"].str();
    }
    EXPECT_TRUE(close(c->y->min, a["min"].num())) << a["id"].str() << " min " << c->y->min;
    EXPECT_TRUE(close(c->y->max, a["max"].num())) << a["id"].str() << " max " << c->y->max;
  }
  // Each entry is a min and max pair, for the curves in order.
  for (std::size_t k = 0; k < facts["analog_min_max_all"].size(); ++k) {
    EXPECT_TRUE(close(curves[k]->y->min, facts["analog_min_max_all"][k][0].num())) << k;
    EXPECT_TRUE(close(curves[k]->y->max, facts["analog_min_max_all"][k][1].num())) << k;
  }
  for (std::size_t k = 0; k < facts["status_ones_all"].size(); ++k) {
    const auto* c = curves[cfg.analogCount + k];
    double ones = 0;
    // Status samples are 0 or 1, so their sum is the number of set samples.
    for (float v : c->y->samples) ones += v;
    EXPECT_EQ(ones, facts["status_ones_all"][k].num()) << facts["status_ids"][k].str();
  }
}

TEST(ComtradeRealFiles, MatchTheIndependentReaders) {
  VESK_REQUIRE_SHARED_TESTDATA();
  std::string error;
  test::Json expected = test::Json::ParseFile((test::SharedTestData() / "EXPECTED.json").string(), &error);
  ASSERT_TRUE(error.empty()) << error;
  // A known record must be listed, so an empty or renamed listing cannot pass by checking nothing.
  ASSERT_TRUE(expected["files"].has("comtrade/dparrini_sample_bin.cfg"));
  for (const auto& [key, entry] : expected["files"].members()) {
    // Only COMTRADE entries whose facts include analog ids are checked.
    if (key.rfind("comtrade/", 0) != 0 || !entry["facts"].has("analog_ids")) continue;
    CheckRealRecord(key, entry["facts"]);
  }
}

TEST(ComtradeRealFiles, MultiRateRecordFollowsItsSegments) {
  VESK_REQUIRE_SHARED_TESTDATA();
  // Segments 3200 Hz to sample 1280, 50 Hz to 1316, 3200 Hz to 2788, 50 Hz to 3077: each step
  // lasts a period of the segment of the sample it leads to.
  test::DiskWorld w;
  ASSERT_NE(w.ws.OpenPath((test::SharedTestData() / "comtrade/zsg_xtz_multirate.cfg").string(), nullptr),
            nullptr);
  ASSERT_GT(w.ws.LoadCurrent(), 0);
  const auto& x = Curves(w.ws)[0]->x->samples;
  // Sample 1280 (index 1279) ends the first segment at 1279 periods of 3200 Hz. Index 1280 adds
  // one 50 Hz period. Samples 1281 to 1316 give 36 such periods. Then 1472 samples at 3200 Hz and
  // 289 at 50 Hz lead to index 3076.
  const double expected[][2] = {{1279, 1279 / 3200.0},
                                {1280, 1279 / 3200.0 + 1 / 50.0},
                                {1315, 1279 / 3200.0 + 36 / 50.0},
                                {1316, 1279 / 3200.0 + 36 / 50.0 + 1 / 3200.0},
                                {3076, 1279 / 3200.0 + 36 / 50.0 + 1472 / 3200.0 + 289 / 50.0}};
  for (const auto& e : expected) EXPECT_NEAR(x[std::size_t(e[0])], e[1], 1e-5) << e[0];
}

// The load dialog shows the start and trigger stamps in the program's date form: dd/mm/yyyy
// from the 1999 revision on, mm/dd/yy in 1991 files, the record's text when it does not read.
TEST(Comtrade, LoadDialogStampsInTheProgramsDateForm) {
  // The date style is program-wide, so it is restored after the cases.
  const DateStyle saved = ProgramDateStyle();
  struct Case {
    const char* year;
    const char* stamps;  // the two stamp lines
    DateStyle style;
    const char* start;
    const char* trigger;
  } cases[] = {
      {"1999", "16/12/2026,10:15:00.000000\n16/12/2026,10:15:00.080000\n", DateStyle::Iso,
       "2026-12-16 10:15:00.000", "2026-12-16 10:15:00.080"},
      {"1999", "16/12/2026,10:15:00.000000\n16/12/2026,10:15:00.080000\n", DateStyle::Classic,
       "16/12/2026 10:15:00.00", "16/12/2026 10:15:00.08"},
      {"", "12/16/26,10:15:00.5\n12/16/98,23:59:59\n", DateStyle::Iso, "2026-12-16 10:15:00.500",
       "1998-12-16 23:59:59.000"},
      {"2013", "31/02/2026,10:15:00\n,\n", DateStyle::Iso, "31/02/2026 10:15:00",
       "Invalid Date Invalid Time"},
  };
  // In the cases, two-digit 1991 years read 26 as 2026 and 98 as 1998. The impossible 31/02 keeps
  // the record's own text, and an empty stamp line "," shows as invalid.
  for (const Case& c : cases) {
    SetProgramDateStyle(c.style);
    ComtradeConfig cfg;
    std::string text = std::string("S,1,") + c.year +
                       "\n1,1A,0D\n1,VA,A,,V,1,0,0,-1,1,1,1,P\n60\n1\n1000,2\n" + c.stamps + "ASCII\n1\n";
    // The 1991 form has no year, 10-field analog lines and no multiplier after the format.
    if (!*c.year)
      text = "S,1\n1,1A,0D\n1,VA,A,,V,1,0,0,-1,1\n60\n1\n1000,2\n" + std::string(c.stamps) + "ASCII\n";
    MemoryWorld w;
    w.files.Put("/r/d.cfg", text);
    w.files.Put("/r/d.dat", "1,0,5\n2,1000,-3\n");
    int status = -1;
    ASSERT_TRUE(w.ws.OpenPath("/r/d.cfg", &status)) << c.start;
    // In the dialog's info, entry 1 is the start stamp and entry 2 the trigger stamp.
    const LoadDialogModel d = w.ws.current()->BuildLoadDialog();
    ASSERT_GE(d.info.size(), 3u);
    EXPECT_EQ(d.info[1].value, c.start) << c.year;
    EXPECT_EQ(d.info[2].value, c.trigger) << c.year;
  }
  SetProgramDateStyle(saved);
}

}  // namespace
}  // namespace vesk
