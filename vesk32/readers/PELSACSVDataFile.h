#pragma once
// Vantro monitor exports in CSV (PELSA): one recording of one data kind (waveform, fault,
// impulse, RMS deviation, trend, cold load) with one block per measured channel, each block a
// channel line, a count line, a few heading lines and the samples. Every channel becomes a curve
// when the file loads (no choice to make); the same parser reads such text pasted from the
// clipboard or given on standard input.
//
//   PELSACSVDataFile r;                       // from a file: CreateReader, then Load(ws)
//   std::vector<StackObject*> listed;         // from text:
//   if (r.LoadFromText(ws, text, listed)) ... // the channels' curves, new or already stacked
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vesk32/readers/PastedText.h"

namespace vesk {

class PlotableStackObject;

enum class PelsaKind : std::uint32_t {
  WaveFault = 1,
  Waveform = 2,
  Trend = 3,
  RmsDeviation = 4,
  ColdLoad = 5,
  Impulse = 6,
};

// What the header of an export says.
struct PelsaHeader {
  PelsaKind kind = PelsaKind::Waveform;
  std::string abbreviation;      // "WV"
  std::string recording;         // name1 of every curve
  std::string textA, textB;      // name3 and name4
  std::size_t channelLines = 0;  // lines whose first field is exactly CHANNEL
  std::size_t dataPosition = 0;  // offset of the first channel block
};

// One channel block as read.
struct PelsaChannel {
  CurveNames names;
  std::uint16_t quantity = 0;  // of the values
  // Null when the block missed a field or ended early, or held no samples.
  std::unique_ptr<PlotableStackObject> curve;
};

// The result of reading a whole export.
struct PelsaParse {
  PelsaHeader header;
  std::vector<PelsaChannel> channels;
  // Why the header was refused ("" when it was read), and whether its data kind is unknown.
  std::string error;
  bool unsupportedKind = false;
  // The last block's result: true when it was read completely.
  bool lastBlockRead = false;
};

// Reads the header of `text` alone (no message); false, with the reason in `error`, when it is
// not such an export.
bool ParsePelsaHeader(std::string_view text, bool memory, PelsaHeader& header, std::string& error);

// Reads `text`. From a file (`memory` false) every line counts, empty ones too; text from memory
// (the clipboard) skips empty lines. `path` and `source` name the curves.
PelsaParse ParsePelsa(std::string_view text, bool memory, std::string_view path, std::string_view source);

class PELSACSVDataFile : public PastableDataFile {
 public:
  bool ReadCatalog(const ByteSource& file) override;

  std::string ReaderName() const override { return "PELSACSVDataFile"; }
  LoadDialogModel BuildLoadDialog() const override;
  int LoadSelection(Workspace& ws, const LoadDialogModel& dialog) override;
  std::string CatalogError() const override { return error_; }
  std::vector<std::pair<std::string, std::string>> Facts() const override;

  bool LoadFromText(Workspace& ws, std::string text, std::vector<StackObject*>& listed) override;
  bool GraphsByNameLetter() const override { return true; }

  const PelsaHeader& header() const { return header_; }
  const std::vector<CurveNames>& channels() const { return channels_; }

 private:
  // The text again: the file re-opened and decoded, or the pasted text kept. Empty (after a
  // message) when the file cannot be read.
  std::optional<std::string> Reread() const;

  PelsaHeader header_;
  std::vector<CurveNames> channels_;
  std::string error_;
};

}  // namespace vesk
