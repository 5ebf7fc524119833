#pragma once
// Transient records in the COMTRADE format: the configuration (.cfg, the file the user opens),
// the data (.dat beside it, ASCII, BINARY, BINARY32 or FLOAT32), the header (.hdr, shown only)
// or all three in one .cff file. Every channel, analog or digital, becomes one waveform.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTimeText.h"
#include "vesk32/readers/DataFile.h"
#include "vesk32/readers/SampleRange.h"
#include "vesk32/readers/TextEncoding.h"

namespace vesk {

class WaveStackObject;

struct ComtradeChannel {
  bool analog = true;
  std::uint32_t index = 0;
  std::string id;
  char phase = '?';
  std::string ccbm, units;
  double a = 0.0, b = 0.0, skew = 0.0;  // digital: a 1, b 0
  std::int32_t min = 0, max = 0;
  std::uint32_t normalState = 0;
  double primary = 1.0, secondary = 1.0;
  char scaling = 'P';
};

enum class ComtradeFormat { Ascii, Binary, Binary32, Float32 };

struct ComtradeConfig {
  std::string stationName, deviceIdText;
  std::uint32_t deviceId = 0;
  int revisionYear = 0;  // 0 when absent
  bool layout1999 = false;
  double lineFrequency = 0.0;
  std::uint32_t totalChannels = 0, analogCount = 0, digitalCount = 0;
  std::vector<ComtradeChannel> channels;  // analog first, then digital
  std::vector<double> rates;              // samples per second; 0 = time stamps
  std::vector<std::uint32_t> endSamples;
  std::uint32_t totalSamples = 0;
  std::string startDate, startTime, triggerDate, triggerTime;
  ComtradeFormat format = ComtradeFormat::Ascii;
  double timeMultiplier = 1.0;
  std::string timeCode, localCode, timeQuality, leapSecond;  // newer revisions, kept for display
  TextEncoding encoding = TextEncoding::Utf8;                // of the texts as found
  std::string error;               // why the text is no configuration ("line 2: ..."), when it is not
  std::vector<std::string> notes;  // lines read by the meaning of their fields ("line 5: ..."), in order

  std::size_t BinaryRecordSize() const;
};

// Parses configuration text (any encoding; `encoding` Auto guesses; a UTF-16 text with its
// byte-order mark is decoded). False, with `cfg.error` naming the line, when a line the layout
// needs is missing or does not parse; `cfg` keeps what was read before it. Lines with fields
// other than their revision has are read by what the fields hold and listed in `cfg.notes`.
// `firstLine` is the number the first line has in messages (a single-file record's section).
// A start or trigger stamp of a configuration: "dd/mm/yyyy" (from the 1999 revision on, dayFirst)
// or "mm/dd/yy", and "hh:mm:ss.ssssss". False when a field is missing or out of range.
bool ComtradeCivilTime(std::string_view date, std::string_view time, bool dayFirst, CivilDateTime& out);

bool ParseComtradeConfig(std::string_view text, ComtradeConfig& cfg,
                         TextEncoding encoding = TextEncoding::Auto, std::size_t firstLine = 1);

// The samples of the wanted channels (indices into cfg.channels) read from data bytes.
struct ComtradeSamples {
  std::vector<double> time;                // microseconds before skew and multiplier
  std::vector<std::vector<float>> values;  // one per wanted channel, a x raw + b
  std::vector<SampleRange> ranges;         // of each of the values
  std::uint32_t count = 0;
  bool cancelled = false;
};
ComtradeSamples ReadComtradeData(const ComtradeConfig& cfg, std::span<const std::uint8_t> data,
                                 const std::vector<std::size_t>& wanted, bool showProgress = false);

// The sections of a single-file record (.cff).
struct ComtradeSections {
  std::string_view cfg, inf, hdr;
  std::span<const std::uint8_t> dat;
  bool found = false;
};
ComtradeSections SplitComtradeCff(std::span<const std::uint8_t> bytes);
// The kind of section ("CFG", "DAT BINARY: 2345") a separator line of a .cff file names, or
// nothing when the line is no separator.
std::optional<std::string_view> ComtradeCffSeparator(std::string_view line);

class ComtradeDataFile : public DataFile {
 public:
  int Identify(const ByteSource& file) override;
  bool ReadCatalog(const ByteSource& file) override;
  int Load(Workspace& ws) override;

  std::string ReaderName() const override { return "ComtradeDataFile"; }
  LoadDialogModel BuildLoadDialog() const override;
  int LoadSelection(Workspace& ws, const LoadDialogModel& dialog) override;
  std::vector<std::pair<std::string, std::string>> Facts() const override;
  std::string CatalogError() const override { return cfg_.error; }

  const ComtradeConfig& config() const { return cfg_; }
  bool singleFile() const { return cff_; }
  // The names the curve of channel `i` gets.
  CurveNames NamesOf(std::size_t i) const;
  // The header text shown in the dialog (at most 2047 bytes).
  std::string HeaderText() const;

 private:
  ComtradeConfig cfg_;
  bool cff_ = false;
};

}  // namespace vesk
