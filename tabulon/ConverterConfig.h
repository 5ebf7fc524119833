#pragma once
// The converter's configuration: container notes, data source, input layout and one entry per
// input column, with its ".cfg" text format (read with either line ending, written with either).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pqdif/Guid.h"
#include "pqdif/dictionary/Tags.h"

namespace vesk {

// The built-in author name, a setting of this program.
inline constexpr std::string_view kDefaultConverterAuthor = "VESK User";

// One input column.
struct SeriesEntry {
  std::string name = "Channel 1";
  pqdif::Guid quantityType = pqdif::ID_QT_WAVEFORM;
  pqdif::Guid valueType = pqdif::ID_SERIES_VALUE_TYPE_VAL;
  pqdif::Guid characteristics = pqdif::ID_QC_INSTANTANEOUS;
  std::uint32_t phase = 1;     // ID_PHASE_AN
  std::uint32_t measures = 1;  // ID_QM_VOLTAGE
  std::uint32_t units = 6;     // ID_QU_VOLTS
  double scale = 1;
  double nominal = 1;
  double lowTrigger = 0;   // 0: none
  double highTrigger = 0;  // 0: none
  // Filled by the conversion; never stored.
  int channelIndex = -1;
  int seriesIndex = -1;

  // Equal in every stored item (the in-memory indices are left out).
  bool SameStoredItems(const SeriesEntry& other) const;
};

struct ConverterConfig {
  std::string author{kDefaultConverterAuthor};
  std::string title = "Project Title";
  std::string comments = "Ctrl-Enter for a new line";
  std::string dsName = "CSV Files";
  pqdif::Guid vendor = pqdif::ID_VENDOR_VESK;
  pqdif::Guid equipment = pqdif::ID_EQUIP_TABULON;
  pqdif::Guid dsType = pqdif::ID_DS_TYPE_MANUAL;
  pqdif::Guid quantityType = pqdif::ID_QT_WAVEFORM;
  bool useIncrement = false;
  bool autoRms = true;
  bool nameOnFirstLine = false;
  bool timeOnSecondLine = false;
  bool triggerOnThirdLine = false;
  double increment = 5e-05;
  double frequency = 60;
  std::vector<SeriesEntry> series{SeriesEntry{}};

  // A new series entry with defaults that copies the global quantity type.
  SeriesEntry NewSeriesEntry() const;
  bool SameStoredItems(const ConverterConfig& other) const;
};

enum class LineEnding { CrLf, Lf };

// The text of a ".cfg" file.
std::string WriteConverterConfigText(const ConverterConfig& config, LineEnding ending = LineEnding::CrLf);
// Reads a ".cfg" text (either line ending) into `config`, replacing its whole contents.
void ReadConverterConfigText(std::string_view text, ConverterConfig& config);

// The file-error texts of the converter: "Could not open the file "path"\n" + the reason for `errnoValue`.
std::string CouldNotOpenFileText(std::string_view path, int errnoValue);

// File forms; on failure return false with the message text in `error` (caption "TABULON") and leave
// `config` (load) or the file (save: written beside it and renamed into place) unchanged.
bool LoadConverterConfig(const std::string& path, ConverterConfig& config, std::string& error);
bool SaveConverterConfig(const std::string& path, const ConverterConfig& config, std::string& error,
                         LineEnding ending = LineEnding::CrLf);

// The configuration file spells a GUID as its 32-bit part, its two 16-bit parts and eight bytes.
struct GuidParts {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0, data3 = 0;
  std::uint8_t data4[8] = {};
};
GuidParts ToGuidParts(const pqdif::Guid& g);
pqdif::Guid FromGuidParts(const GuidParts& p);

// Formats a real as the file's "%G" does, with as many digits as the value needs to read back exactly.
std::string FormatConfigReal(double value);

}  // namespace vesk
