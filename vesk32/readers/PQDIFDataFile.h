#pragma once
// PQDIF files (.pqd). The header read walks the records once and builds a catalogue: the data
// sources, the monitor settings, the observations (one entry per observation, or one per
// harmonic or group number) and the series descriptors (one per curve a channel can give).
// A load makes one curve per chosen descriptor and chosen observation.
//
//   PQDIFDataFile r; r.SetFileName(path);
//   if (r.ReadCatalog(*src)) {
//     PqdifSelection sel;  sel.series = {0, 1};  sel.observations = {0};  sel.sourceName = "site";
//     r.LoadChosen(ws, sel);
//   }
// The viewer's dialog works on PqdifDialogModel (PQDIFDialogModel.h) through `dialogHook`.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pqdif/Guid.h"
#include "pqdif/PhysicalTypes.h"
#include "vesk32/readers/DataFile.h"

namespace vesk {

class PqdifDialogModel;
class PlotableStackObject;

struct PqdifDataSourceEntry {
  int recordIndex = 0;
  std::string name;  // tagNameDS
  std::string text;  // as listed in the data source box
  pqdif::Guid dataSourceType{};
};

// Observation kinds, as the dialog's filter boxes use them.
inline constexpr std::uint32_t kPqdifKindTrend = 1, kPqdifKindHarmonic = 16, kPqdifKindEvent = 256;

struct PqdifObservationEntry {
  int recordIndex = 0;
  int settingsIndex = -1;  // index into settings(), or -1
  int dataSource = 0;      // index into dataSources()
  std::string name;
  pqdif::TimestampPQDIF start;
  bool hasStart = false;
  bool hasTrigger = false;  // the trigger method and time could be read
  std::uint32_t triggerMethod = 0;
  std::vector<std::uint32_t> triggerChannels;
  pqdif::TimestampPQDIF trigger;
  std::string category;    // 1159 disturbance category without its prefix
  std::string numberText;  // "(5)" or "(5,6)" for harmonic entries
  bool hasNumber = false;
  double number = 0.0;
  std::uint32_t kind = kPqdifKindEvent;

  // "name\tstart time[\tcategory][\tnumber]" as listed.
  std::string Row() const;
};

struct PqdifSettingsEntry {
  int recordIndex = 0;
  int dataSource = 0;
  struct Channel {
    std::uint32_t channelDefn = 0;
    bool hasCalibration = false;
    double calTimeSkew = 0.0, calOffset = 0.0, calRatio = 0.0;
    double transducerRatio = 1.0;  // system-side / monitor-side, 1 when absent
  };
  std::vector<Channel> channels;
};

struct PqdifSeriesDescriptor {
  int dataSource = 0;            // index into dataSources()
  int channel = 0;               // channel definition index
  int series[3] = {-1, -1, -1};  // X, Y, Z series definition indices (-1: none)
  int axisCount = 2;
  std::uint32_t typeCode = 0;
  std::uint16_t prefix[3] = {6, 6, 6};
  std::uint16_t quantity[3] = {2121, 2121, 2121};
  double nominal[3] = {1.0, 1.0, 1.0};
  // Identifiers kept as the curve's source information.
  pqdif::Guid dataSourceType{};
  std::string channelName;
  std::uint32_t phase = 0;
  pqdif::Guid quantityType{};
  std::uint32_t quantityMeasured = 0;
  pqdif::Guid valueType[3]{};
  pqdif::Guid characteristic[3]{};
  std::uint32_t units[3] = {0, 0, 0};
  // Texts for the dialog.
  std::string entryText;                  // the series row
  std::array<std::string, 6> treeLevels;  // the six tree levels, root excluded
};

// What a load makes: the chosen descriptors, observations, normalization and source name.
struct PqdifSelection {
  std::vector<std::size_t> series;        // descriptor indices
  std::vector<std::size_t> observations;  // observation entry indices
  int normalization = 0;                  // 0 None, 1 Series-Level, 2 Observation-Level
  std::string sourceName;
};

class PQDIFDataFile : public DataFile {
 public:
  PQDIFDataFile();
  ~PQDIFDataFile() override;

  bool ReadCatalog(const ByteSource& file) override;
  int Load(Workspace& ws) override;

  std::string ReaderName() const override { return "PQDIFDataFile"; }
  // A plain list of every series descriptor (control 1218) for callers that know no PQDIF
  // dialog; rows carry the descriptor index and the names of the curve for the first default
  // observation of the descriptor's data source.
  LoadDialogModel BuildLoadDialog() const override;
  // Curves of the chosen rows for the default observations, no normalization.
  int LoadSelection(Workspace& ws, const LoadDialogModel& dialog) override;
  std::vector<std::pair<std::string, std::string>> Facts() const override;

  // The PQDIF load dialog over the catalogue.
  PqdifDialogModel BuildPqdifDialog() const;
  // Makes the curves of a selection. Returns the number added to the stack.
  int LoadChosen(Workspace& ws, const PqdifSelection& sel);

  // Shows the PQDIF dialog (the viewer installs it); true on OK. Unset: the generic dialog hook
  // of the workspace chooses among the series, with the default observations.
  static std::function<bool(PqdifDialogModel&)> dialogHook;

  const std::vector<PqdifDataSourceEntry>& dataSources() const { return dataSources_; }
  const std::vector<PqdifObservationEntry>& observations() const { return observations_; }
  const std::vector<PqdifSettingsEntry>& settings() const { return settings_; }
  const std::vector<PqdifSeriesDescriptor>& descriptors() const { return descriptors_; }
  // Observation entries shown by the dialog's filters at start (trends and events).
  std::vector<std::size_t> DefaultObservations() const;
  // Number of observations of the last load (the frame offers the graph dialog after one).
  std::size_t lastLoadObservationCount() const { return lastLoadObservations_; }

  // The names the curve of descriptor d for observation entry o gets (SetNames order).
  CurveNames NamesOf(std::size_t d, std::size_t o, const std::string& sourceName) const;
  // The file name without folder and extension: the default data source name for the curves.
  std::string DefaultSourceName() const { return SourceName(); }

 private:
  struct Impl;
  void Warn(int flag, const std::string& text);
  bool Fail(const std::string& text);

  std::vector<PqdifDataSourceEntry> dataSources_;
  std::vector<PqdifObservationEntry> observations_;
  std::vector<PqdifSettingsEntry> settings_;
  std::vector<PqdifSeriesDescriptor> descriptors_;
  std::uint32_t warned_ = 0;  // one bit per one-shot warning
  std::size_t lastLoadObservations_ = 0;
};

// "%04d-%02d-%02d %02d:%02d:%02d" with ".%06d" when the seconds have a fraction.
std::string PqdifDateTimeText(const pqdif::TimestampPQDIF& t);
// "%04d-%02d-%02d".
std::string PqdifDateText(const pqdif::TimestampPQDIF& t);

}  // namespace vesk
