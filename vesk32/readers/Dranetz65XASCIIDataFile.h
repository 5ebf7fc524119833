#pragma once
// Text exports of Dranetz 65X power-quality monitors (.drz): a list of events ("EVENT#" lines),
// each holding one record per measured channel. A record is a block of quoted key/value header
// lines ("DATE", "TIME", "TYPE", "CHANNEL", ...), then, for waveform captures and impulses, data
// lines of a time in microseconds and a value up to "END_OF_DATA", closed by "END_OF_BLOCK".
// The load dialog lists the events (waveform and impulse records become curves) and one row of
// RMS trends, built from the RMS values of every record of channels A to D.
#include <cstdint>
#include <string>
#include <vector>

#include "vesk32/readers/DataFile.h"

namespace vesk {

enum DranetzRecordType : std::uint32_t {
  kDranetzOther = 0,  // a TYPE this reader does not know: listed, never a curve or a trend point
  kDranetzWave = 1,
  kDranetzImpulse = 2,
  kDranetzInitialRms = 3,
  kDranetzPseudoPrime = 4,
  kDranetzPseudo = 5,
};

struct DranetzRecord {
  std::string date;  // "07/15/03"
  std::string time;  // "10:30:45.12"
  std::string typeText, units, channel, siteId;
  std::uint32_t type = kDranetzOther;
  std::uint64_t dataOffset = 0;  // of its first data line
  std::uint64_t dataLines = 0;
  std::uint64_t dataLine = 0;  // line number (from 1) of its first data line, for messages
  float minimum = 0, maximum = 0, average = 0;

  bool IsWaveform() const { return type == kDranetzWave || type == kDranetzImpulse; }
  bool IsRms() const { return type >= kDranetzInitialRms && type <= kDranetzPseudo; }
};

struct DranetzEvent {
  std::uint32_t number = 0;
  std::uint64_t offset = 0;
  std::vector<DranetzRecord> records;
};

// The TYPE code of a type text ("WAVE" 1 ... "PSEUDO" 5, anything else 0).
std::uint32_t DranetzTypeCode(std::string_view typeText);
// A DATE value of six digits as "mm/dd/yy" (eight: "mm/dd/yyyy"); a TIME value of eight digits
// as "hh:mm:ss.hh" (six: "hh:mm:ss"). Other texts are kept as written.
std::string DranetzDateText(std::string_view value);
std::string DranetzTimeText(std::string_view value);

class Dranetz65XASCIIDataFile : public DataFile {
 public:
  bool ReadCatalog(const ByteSource& file) override;
  int Load(Workspace& ws) override { return LoadWithDialog(ws); }

  std::string ReaderName() const override { return "Dranetz65XASCIIDataFile"; }
  // Row 0 "RMS Trends" (key 0), then one row per event (key = event index + 1). Rows of events
  // whose first record is an RMS entry, or that hold no waveform at all, are refused.
  LoadDialogModel BuildLoadDialog() const override;
  int LoadSelection(Workspace& ws, const LoadDialogModel& dialog) override;
  std::string CatalogError() const override { return error_; }
  std::vector<std::pair<std::string, std::string>> Facts() const override;

  const std::vector<DranetzEvent>& events() const { return events_; }
  // What was wrong with the file (records cut off by its end, left out of the catalogue).
  const std::vector<std::string>& problems() const { return problems_; }

  CurveNames WaveNames(const DranetzEvent& e, const DranetzRecord& r) const;
  CurveNames TrendNames(char letter) const;
  // The channel letters A to D that have at least one record of types 1 to 5.
  std::string TrendLetters() const;

 private:
  std::vector<DranetzEvent> events_;
  std::vector<std::string> problems_;
  std::size_t otherRecords_ = 0;
  std::string error_;
};

}  // namespace vesk
