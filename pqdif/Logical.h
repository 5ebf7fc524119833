#pragma once
// The meaning of the records: typed accessors over data source, monitor settings and
// observation bodies with their defaults and required/optional rules, and the values of one
// series resolved to real numbers (storage method, scale and offset, sharing, transducer ratio).
//
//   pqdif::CPQDIF_PC_FlatFile file; file.SetFileName(path); file.Open();
//   for (auto& obs : pqdif::MakeObservationViews(file)) {
//     for (int i = 0; i < obs->GetChannelInstanceCount(); ++i)
//       for (int s = 0; s < obs->GetSeriesInstanceCount(i); ++s) {
//         std::vector<double> v;
//         if (obs->GetSeriesValues(i, s, v)) ...
//       }
//   }
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pqdif/PersistController.h"
#include "pqdif/Record.h"

namespace pqdif {

// ---- Data source -----------------------------------------------------------------------

struct DataSourceInfo {
  Guid dataSourceType{}, vendor{}, equipment{};  // zero when absent
  std::string serialNumber, version, name, owner, location, timeZone;
};
// Every item optional; always succeeds.
bool GetDataSourceInfo(const CPQDIF_E_Collection& ds, DataSourceInfo& out);
int GetChannelDefnCount(const CPQDIF_E_Collection& ds);
// 0 when channel definition c or its series definitions are missing.
int GetSeriesDefnCount(const CPQDIF_E_Collection& ds, int c);

struct ChannelDefn {
  std::string name;                    // "" when absent
  uint32_t phase = 0;                  // required
  Guid quantityType = ID_QT_WAVEFORM;  // default
  uint32_t quantityMeasured = 0;       // ID_QM_NONE
};
bool GetChannelDefn(const CPQDIF_E_Collection& ds, int c, ChannelDefn& out);
bool GetPrimarySeries(const CPQDIF_E_Collection& ds, int c, uint32_t& out);

struct SeriesDefn {
  uint32_t units = 0;  // ID_QU_NONE
  Guid valueType = ID_SERIES_VALUE_TYPE_VAL;
  Guid characteristic{};  // left as the caller set it when absent
  uint32_t storageMethod = ID_SERIES_METHOD_VALUES;
};
bool GetSeriesDefn(const CPQDIF_E_Collection& ds, int c, int s, SeriesDefn& out);
// -1.0 when absent; fails only when the series definition is missing.
bool GetSeriesNominal(const CPQDIF_E_Collection& ds, int c, int s, double& out);

// ---- Monitor settings ------------------------------------------------------------------

struct SettingsHeader {
  TimestampPQDIF effective, installed, removed;  // installed and removed zero when absent
  bool useCalibration = false, useTransducer = false;
};
bool GetSettingsHeader(const CPQDIF_E_Collection& ms, SettingsHeader& out);
int GetChannelSettingCount(const CPQDIF_E_Collection& ms);
// 999999999 and false when the setting or the tag is absent.
bool GetSettingChannelDefn(const CPQDIF_E_Collection& ms, int k, uint32_t& out);

struct Transducer {
  uint32_t type = 0;  // optional
  double systemSideRatio = 0.0, monitorSideRatio = 0.0;
  std::vector<double> frequencyResponse;
};
bool GetTransducer(const CPQDIF_E_Collection& ms, int k, Transducer& out);

struct Calibration {
  double timeSkew = 0.0, offset = 0.0, ratio = 0.0;
  bool mustUseARCal = false;
  std::vector<double> applied, recorded;
};
bool GetCalibration(const CPQDIF_E_Collection& ms, int k, Calibration& out);

// ---- Observation -----------------------------------------------------------------------

struct ObservationTimes {
  std::string name;  // "" when absent
  TimestampPQDIF start, create;
  bool hasStart = false, hasCreate = false;
};

struct TriggerInfo {
  uint32_t method = 0;
  std::vector<uint32_t> channelIndices;  // only with ID_TRIGGER_METH_CHANNEL and an UNS_INTEGER4 vector
  TimestampPQDIF triggered;
};

// A scalar's value for display: a number, or text for complex, GUID and timestamp values.
struct ScalarDisplay {
  bool isText = false;
  double number = 0.0;
  std::string text;
};

// A view of an observation record read against a data source and monitor settings record.
class CPQDIF_R_Observation : public CPQDIFRecord {
 public:
  explicit CPQDIF_R_Observation(CPQDIFRecord* wrapped) : rec_(wrapped) {}

  bool ReadHeader(CPQDIF_StreamIO& s) override { return rec_ && rec_->ReadHeader(s); }
  bool ReadBody(CPQDIF_StreamIO& s, CPQDIF_StreamProcessor& p) override {
    return rec_ && rec_->ReadBody(s, p);
  }
  bool WriteHeader(CPQDIF_StreamIO& s) override { return rec_ && rec_->WriteHeader(s); }
  uint64_t GetOffset() const override { return rec_ ? rec_->GetOffset() : 0; }
  void SetOffset(uint64_t o) override {
    if (rec_) rec_->SetOffset(o);
  }
  const RecordHeader& GetHeader() const override;
  RecordHeader& Header() override;
  CPQDIF_E_Collection* GetBody() const override { return rec_ ? rec_->GetBody() : nullptr; }
  void SetBody(std::unique_ptr<CPQDIF_E_Collection> b) override {
    if (rec_) rec_->SetBody(std::move(b));
  }
  bool IsModified() const override { return rec_ && rec_->IsModified(); }
  void SetModified(bool m) override {
    if (rec_) rec_->SetModified(m);
  }
  const std::string& GetWarning() const override;
  size_t GetDecodedBodySize() const override { return rec_ ? rec_->GetDecodedBodySize() : 0; }
  bool BodyFailed() const override { return rec_ && rec_->BodyFailed(); }

  CPQDIFRecord* GetWrapped() const { return rec_; }
  void SetDataSource(CPQDIFRecord* ds) { dataSource_ = ds; }
  void SetMonitorSettings(CPQDIFRecord* ms) { settings_ = ms; }
  CPQDIFRecord* GetDataSource() const { return dataSource_; }
  CPQDIFRecord* GetMonitorSettings() const { return settings_; }

  // Each item optional, but a present one of the wrong type fails.
  bool GetNameAndTimes(ObservationTimes& out) const;
  int GetChannelInstanceCount() const;
  // Method and trigger time required.
  bool GetTrigger(TriggerInfo& out) const;
  bool GetChannelDefnIdx(int i, uint32_t& out) const;
  // Number of series instances of channel instance i.
  int GetSeriesInstanceCount(int i) const;
  bool GetPrimarySeries(int i, uint32_t& out) const;
  bool GetSeriesDefn(int i, int s, SeriesDefn& out) const;
  bool GetBaseQuantity(int i, int s, double& out) const;
  bool GetScalar(int i, const Guid& tag, ScalarDisplay& out) const;
  // The values of series s of channel instance i as real numbers; false (and `out` empty)
  // when any link of the chain is missing, or when a series stored by increment would expand
  // beyond the count of the values stored beside it (alone: beyond DefaultMaxRecordBytes() of
  // values); `refused`, when given, then says why.
  bool GetSeriesValues(int i, int s, std::vector<double>& out, std::string* refused = nullptr) const;
  // Where the values of (i, s) come from when the series shares another's (else false).
  bool GetShare(int i, int s, uint32_t& channel, uint32_t& series) const;

 private:
  CPQDIF_E_Collection* ChannelInstance(int i) const;
  CPQDIF_E_Collection* SeriesInstance(int i, int s) const;
  bool Values(int i, int s, bool allowShare, std::vector<double>& out, std::string* refused) const;
  // The most values series s of channel instance i (channel c) stored by increment may expand
  // to; `beside` tells whether values stored beside it set it.
  size_t IncrementLimit(int i, int s, uint32_t c, bool& beside) const;
  bool TransducerRatio(uint32_t c, double& ratio) const;

  CPQDIFRecord* rec_;
  CPQDIFRecord* dataSource_ = nullptr;
  CPQDIFRecord* settings_ = nullptr;
};

// One view per observation record of an opened file (bodies are loaded), each read against
// the last data source and monitor settings records before it.
std::vector<std::unique_ptr<CPQDIF_R_Observation>> MakeObservationViews(CPQDIF_PC_FlatFile& file);

// Child i of `parent` when it is a collection carrying exactly `tag`.
CPQDIF_E_Collection* CollectionAt(const CPQDIF_E_Collection* parent, int i, const Guid& tag);
// Text of a CHAR1/CHAR2 vector child; false when absent or not text.
bool GetTextOf(const CPQDIF_E_Collection& c, const Guid& tag, std::string& out);

}  // namespace pqdif
