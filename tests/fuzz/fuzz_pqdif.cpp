// Reads an in-memory PQDIF file the way the viewer does: open, walk the chain, load every
// body, read every accessor and resolve every series.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pqdif/Dictionary.h"
#include "pqdif/Logical.h"
#include "pqdif/PersistController.h"
#include "pqdif/Writer.h"

using namespace pqdif;

namespace {
// Reads every child's tag name and value and discards the results; nesting below depth 100 is not
// visited, so a deeply nested input cannot exhaust the stack.
void Touch(const CPQDIF_E_Collection& c, int depth) {
  for (auto& e : c.Children()) {
    (void)TagName(e->GetTag());
    if (e->GetElementType() == ID_ELEMENT_TYPE_COLLECTION) {
      if (depth < 100) Touch(static_cast<const CPQDIF_E_Collection&>(*e), depth + 1);
    } else if (e->GetElementType() == ID_ELEMENT_TYPE_SCALAR) {
      double d;
      static_cast<const CPQDIF_E_Scalar&>(*e).GetValueAsReal(d);
    } else {
      // Any element that is neither a collection nor a scalar is read as a vector, both as text
      // and as reals.
      auto& v = static_cast<const CPQDIF_E_Vector&>(*e);
      std::string s;
      v.GetText(s);
      std::vector<double> out;
      v.GetValuesAsReal(out);
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Bombs among the seeds are refused at this limit, well inside the fuzzer's memory.
  SetDefaultMaxRecordBytes(uint64_t(16) << 20);
  CPQDIF_PC_FlatFile file;
  file.SetMemory(data, size);
  // The result of Open is not checked; the record count alone decides how many records are read.
  file.Open();
  for (int i = 0; i < file.GetRecordCount(); ++i) {
    // Records whose body cannot be loaded come back null and are skipped.
    CPQDIFRecord* r = file.GetRecordWithBody(i);
    if (!r) continue;
    Touch(*r->GetBody(), 0);
    const CPQDIF_E_Collection& b = *r->GetBody();
    DataSourceInfo info;
    GetDataSourceInfo(b, info);
    int nc = GetChannelDefnCount(b);
    // The caps of 64 channels, series and settings, and 256 channel instances below, bound the
    // work one input can cause.
    for (int c = 0; c < nc && c < 64; ++c) {
      ChannelDefn cd;
      GetChannelDefn(b, c, cd);
      uint32_t p;
      GetPrimarySeries(b, c, p);
      for (int s = 0; s < GetSeriesDefnCount(b, c) && s < 64; ++s) {
        SeriesDefn sd;
        GetSeriesDefn(b, c, s, sd);
        double n;
        GetSeriesNominal(b, c, s, n);
      }
    }
    SettingsHeader h;
    GetSettingsHeader(b, h);
    for (int k = 0; k < GetChannelSettingCount(b) && k < 64; ++k) {
      uint32_t idx;
      GetSettingChannelDefn(b, k, idx);
      Transducer t;
      GetTransducer(b, k, t);
      Calibration cal;
      GetCalibration(b, k, cal);
    }
  }
  for (auto& v : MakeObservationViews(file)) {
    ObservationTimes t;
    v->GetNameAndTimes(t);
    TriggerInfo tr;
    v->GetTrigger(tr);
    for (int i = 0; i < v->GetChannelInstanceCount() && i < 256; ++i) {
      ScalarDisplay sc;
      v->GetScalar(i, tagChannelGroupID, sc);
      for (int s = 0; s < v->GetSeriesInstanceCount(i) && s < 64; ++s) {
        std::vector<double> values;
        v->GetSeriesValues(i, s, values);
        double q;
        v->GetBaseQuantity(i, s, q);
      }
    }
  }
  // What was read must write again.
  if (file.GetRecordCount() > 0 && file.GetRecord(0)->GetBody()) {
    PqdifWriter w;
    w.OpenMemory();
    // Writes back at most the first eight records that have a body, all into memory.
    for (int i = 0; i < file.GetRecordCount() && i < 8; ++i) {
      auto* r = file.GetRecord(i);
      // The last argument is true only for the final record of the whole file: with 3 records,
      // index 2 gets true; with 10 records, none of the eight written does.
      if (r->GetBody()) w.WriteRecord(r->GetTypeTag(), *r->GetBody(), i + 1 == file.GetRecordCount());
    }
  }
  return 0;
}
