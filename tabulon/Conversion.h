#pragma once
// Conversion of text input files into one PQDIF file: a container, a data source, monitor
// settings, then one observation per input file that could be read.
#include <string>
#include <vector>

#include "pqdif/Guid.h"
#include "tabulon/ConverterConfig.h"

namespace vesk {

class Messenger;

// What the configuration says about the channels to write.
struct ConversionLayout {
  pqdif::Guid independentValueType{};
  pqdif::Guid independentCharacteristic{};
  std::uint32_t independentUnits = 0;
  std::string independentName;  // "TIME", "PROB", "VAL", "VAL(FREQUENCY)"
  bool independentEntryExpected = false;
  int independentEntry = -1;          // index among the series entries, -1 without
  bool hasIndependentSeries = false;  // an entry or generated from the increment
  int channels = 0;
  int rmsChannels = 0;                // 0, or one per channel
  std::vector<int> seriesPerChannel;  // independent series included
  std::vector<int> firstEntry;        // per channel
  std::vector<int> lastEntry;         // per channel
  int ChannelDefinitions() const { return channels + rmsChannels; }
};

// Checks the configuration and works out the channels. Fills every entry's channel and series
// index (-1 for the independent entry). Gives the text of every failed rule ("" when it passes).
std::string ValidateConversion(ConverterConfig& config, ConversionLayout& layout);

// The output name as written: lower-cased file name (the folder is kept as typed) with ".pqd"
// appended unless it already ends so.
std::string OutputFileName(const std::string& name);

// Half-cycle RMS points of one column (see the conversion): `count` points, windows of
// 0.5 / frequency on the independent values `x` (or j x increment when `x` is empty).
std::vector<double> HalfCycleRms(const std::vector<double>& column, const std::vector<double>& x,
                                 double increment, double frequency, size_t count);
// The number of RMS points of a file with `rows` rows whose last independent value is `lastX`.
size_t RmsPointCount(double frequency, double lastX, size_t rows);

struct ConversionResult {
  bool written = false;  // the output file exists and is complete
  int observations = 0;  // observation records written
  int failedInputs = 0;  // inputs reported and skipped
};

// Validates, then writes `outputPath` (as given; see OutputFileName) from `inputs` in order.
// Every message goes to `messenger`. The output is written beside its final place and renamed
// into it when complete, so a failed conversion leaves an existing file untouched.
ConversionResult Convert(ConverterConfig& config, const std::vector<std::string>& inputs,
                         const std::string& outputPath, Messenger& messenger);

// The Convert command: checks inputs and output name, normalises the name, then converts.
ConversionResult RunConversion(ConverterConfig& config, const std::vector<std::string>& inputs,
                               const std::string& outputName, Messenger& messenger);

}  // namespace vesk
