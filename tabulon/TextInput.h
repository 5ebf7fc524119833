#pragma once
// One converter input file: optional header lines (observation name, date and time, trigger) and
// then rows of numbers, one column per series entry of the configuration.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pqdif/PhysicalTypes.h"

namespace vesk {

struct ConverterConfig;

class InputData {
 public:
  // Column count and header flags from the configuration; fixed for a conversion.
  explicit InputData(const ConverterConfig& config);
  InputData(int columns, bool nameOnFirstLine, bool timeOnSecondLine, bool triggerOnThirdLine);

  // Parses the whole text of one file; `path` names it in messages and gives the default
  // observation name. False with the message to show in `message` when the file fails.
  bool Parse(std::string_view text, std::string_view path, std::string& message);
  // Reads and parses a file. A file that cannot be read gives false with `openFailed` set and
  // the "Could not open the file" text in `message`.
  bool ReadFile(const std::string& path, std::string& message, bool& openFailed);

  int Columns() const { return columns_; }
  size_t Rows() const { return rows_; }
  std::vector<double>& Column(int k) { return values_[size_t(k)]; }
  const std::vector<double>& Column(int k) const { return values_[size_t(k)]; }

  std::string observationName;
  pqdif::TimestampPQDIF startTime;
  double triggerTime = 0;
  std::vector<bool> triggerColumns;  // per column
  int triggerCount = 0;

  // The reading of an observation date/time line (also used by tests).
  static pqdif::TimestampPQDIF ParseDateTime(std::string_view line);
  // The number at the start of a token as the C library's atof reads it in the C locale (0 when
  // there is none).
  static double ParseReal(const char* first, const char* last);

 private:
  int columns_;
  bool nameOnFirstLine_, timeOnSecondLine_, triggerOnThirdLine_;
  size_t rows_ = 0;
  std::vector<std::vector<double>> values_;
  std::string buffer_;  // file text, kept to reuse its memory from file to file
};

// Seconds since 1970 (fraction kept) to a PQDIF timestamp; times before 1970 stay correct.
pqdif::TimestampPQDIF TimestampFromUnix(double seconds);

}  // namespace vesk
