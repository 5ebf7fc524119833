/*
 * Turns input files into one PQDIF file. ValidateConversion checks the configuration, picks the
 * independent series for the quantity type and groups series entries into channels by name,
 * writing each entry's channel and series index back into the config; the body builders rely on
 * those indices and on the layout. Convert writes the container, data source and monitor settings
 * records, then one observation per input that reads, holding each record back until the next is
 * ready so that the final one can be marked last. Waveforms with auto RMS also get one half-cycle
 * RMS channel per channel, placed after all the ordinary ones.
 */
#include "tabulon/Conversion.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>

#include "pqdif/Element.h"
#include "pqdif/Writer.h"
#include "tabulon/ConverterMessages.h"
#include "tabulon/TextInput.h"

namespace vesk {
namespace {

using pqdif::CPQDIF_E_Collection;

// RMS series divide the nominal by this, the ratio of a sine's peak to its RMS value.
constexpr double kSqrt2 = 1.4142135623730951;

// Appends one series definition; the order of calls decides the series index that the layout's
// seriesIndex and the instances refer to.
void AddSeriesDefinition(CPQDIF_E_Collection& defns, const pqdif::Guid& valueType,
                         const pqdif::Guid& characteristic, std::uint32_t units, std::uint32_t storage,
                         double nominal) {
  auto& d = defns.AddCollection(pqdif::tagOneSeriesDefn);
  d.AddGuid(pqdif::tagValueTypeID, valueType);
  d.AddGuid(pqdif::tagQuantityCharacteristicID, characteristic);
  d.AddUInt4(pqdif::tagQuantityUnitsID, units);
  d.AddUInt4(pqdif::tagStorageMethodID, storage);
  d.AddReal8(pqdif::tagSeriesNominalQuantity, nominal);
}

// Starts from the writer's container body, which declares record-level zlib compression for the
// later records, then adds title, author and comments, and empty text for the nine other
// descriptive tags.
std::unique_ptr<CPQDIF_E_Collection> ContainerBody(const ConverterConfig& c, const std::string& path,
                                                   const pqdif::TimestampPQDIF& now) {
  auto body = std::make_unique<CPQDIF_E_Collection>(pqdif::MakeContainerBody(path, now));
  body->AddText(pqdif::tagTitle, c.title);
  body->AddText(pqdif::tagAuthor, c.author);
  body->AddText(pqdif::tagComments, c.comments);
  for (const auto& tag :
       {pqdif::tagSubject, pqdif::tagKeywords, pqdif::tagNotes, pqdif::tagLastSavedBy, pqdif::tagApplication,
        pqdif::tagSecurity, pqdif::tagOwner, pqdif::tagCopyright, pqdif::tagTrademarks})
    body->AddText(tag, "");
  return body;
}

// One channel definition per name group, with phase, quantity measured, quantity type and name
// taken from the group's first entry. Series definition 0 is the independent series whenever the
// layout has one, so the entries' seriesIndex values, which then start at 1, match their positions
// here.
std::unique_ptr<CPQDIF_E_Collection> DataSourceBody(const ConverterConfig& c, const ConversionLayout& l,
                                                    const pqdif::TimestampPQDIF& now) {
  auto body = std::make_unique<CPQDIF_E_Collection>(pqdif::tagRecDataSource);
  body->AddGuid(pqdif::tagDataSourceTypeID, c.dsType);
  body->AddGuid(pqdif::tagVendorID, c.vendor);
  body->AddGuid(pqdif::tagEquipmentID, c.equipment);
  body->AddText(pqdif::tagNameDS, c.dsName);
  body->AddTimestamp(pqdif::tagEffective, now);
  auto& channels = body->AddCollection(pqdif::tagChannelDefns);
  for (int ch = 0; ch < l.channels; ++ch) {
    const SeriesEntry& first = c.series[size_t(l.firstEntry[size_t(ch)])];
    auto& defn = channels.AddCollection(pqdif::tagOneChannelDefn);
    defn.AddUInt4(pqdif::tagPhaseID, first.phase);
    defn.AddUInt4(pqdif::tagQuantityMeasuredID, first.measures);
    defn.AddGuid(pqdif::tagQuantityTypeID, first.quantityType);
    defn.AddText(pqdif::tagChannelName, first.name);
    auto& series = defn.AddCollection(pqdif::tagSeriesDefns);
    // The independent entry is defined in every channel, with storage method 1 and its own type,
    // units and nominal.
    if (l.independentEntry >= 0) {
      const SeriesEntry& x = c.series[size_t(l.independentEntry)];
      AddSeriesDefinition(series, x.valueType, x.characteristics, x.units, 1, x.nominal);
    } else if (c.useIncrement) {
      auto& d = series.AddCollection(pqdif::tagOneSeriesDefn);
      d.AddGuid(pqdif::tagValueTypeID, l.independentValueType);
      d.AddGuid(pqdif::tagQuantityCharacteristicID, l.independentCharacteristic);
      d.AddUInt4(pqdif::tagQuantityUnitsID, l.independentUnits);
      d.AddUInt4(pqdif::tagStorageMethodID, 4);
    }
    // Children with equal tags keep the order they were added in: list order is series order.
    for (const auto& e : c.series)
      if (e.channelIndex == ch)
        AddSeriesDefinition(series, e.valueType, e.characteristics, e.units, 1, e.nominal);
  }
  // RMS channel ch becomes definition channels + ch: a time series with storage method 6, then
  // min, max and avg series with the first entry's units and its nominal divided by √2.
  for (int ch = 0; ch < l.rmsChannels; ++ch) {
    const SeriesEntry& first = c.series[size_t(l.firstEntry[size_t(ch)])];
    auto& defn = channels.AddCollection(pqdif::tagOneChannelDefn);
    defn.AddUInt4(pqdif::tagPhaseID, first.phase);
    defn.AddUInt4(pqdif::tagQuantityMeasuredID, first.measures);
    defn.AddGuid(pqdif::tagQuantityTypeID, pqdif::ID_QT_PHASOR);
    defn.AddText(pqdif::tagChannelName, first.name + " (rms)");
    auto& series = defn.AddCollection(pqdif::tagSeriesDefns);
    AddSeriesDefinition(series, pqdif::ID_SERIES_VALUE_TYPE_TIME, pqdif::ID_QC_INSTANTANEOUS, 2, 6, 1.0);
    for (const auto& vt :
         {pqdif::ID_SERIES_VALUE_TYPE_MIN, pqdif::ID_SERIES_VALUE_TYPE_MAX, pqdif::ID_SERIES_VALUE_TYPE_AVG})
      AddSeriesDefinition(series, vt, pqdif::ID_QC_RMS, first.units, 1, first.nominal / kSqrt2);
  }
  return body;
}

// One setting per channel definition, indexed like DataSourceBody's list; only ordinary channels
// take triggers, from their group's last entry, while the rest get 0 and 0.
std::unique_ptr<CPQDIF_E_Collection> MonitorSettingsBody(const ConverterConfig& c, const ConversionLayout& l,
                                                         const pqdif::TimestampPQDIF& now) {
  auto body = std::make_unique<CPQDIF_E_Collection>(pqdif::tagRecMonitorSettings);
  body->AddTimestamp(pqdif::tagEffective, now);
  body->AddTimestamp(pqdif::tagTimeInstalled, now);
  body->AddBool4(pqdif::tagUseCalibration, false);
  body->AddBool4(pqdif::tagUseTransducer, false);
  body->AddReal8(pqdif::tagNominalFrequency, c.frequency);
  auto& settings = body->AddCollection(pqdif::tagChannelSettingsArray);
  for (int ch = 0; ch < l.ChannelDefinitions(); ++ch) {
    double low = 0, high = 0;
    if (ch < l.channels) {
      const SeriesEntry& last = c.series[size_t(l.lastEntry[size_t(ch)])];
      low = last.lowTrigger;
      high = last.highTrigger;
    }
    auto& s = settings.AddCollection(pqdif::tagOneChannelSetting);
    s.AddUInt4(pqdif::tagChannelDefnIdx, std::uint32_t(ch));
    // Adds 1 for a positive low trigger and 2 for a positive high one: low 5 with high 0 gives 1,
    // both positive give 3, neither gives 0.
    s.AddUInt4(pqdif::tagTriggerTypeID, (low > 0 ? 1u : 0u) + (high > 0 ? 2u : 0u));
    s.AddReal8(pqdif::tagTriggerLow, low);
    s.AddReal8(pqdif::tagTriggerHigh, high);
  }
  return body;
}

// Scales the input columns in place first, so the written values and the RMS points both use
// scaled data; column k belongs to series entry k, the independent entry included.
std::unique_ptr<CPQDIF_E_Collection> ObservationBody(const ConverterConfig& c, const ConversionLayout& l,
                                                     InputData& data) {
  const size_t rows = data.Rows();
  for (int k = 0; k < data.Columns(); ++k) {
    double scale = c.series[size_t(k)].scale;
    if (scale != 1)
      for (double& v : data.Column(k)) v *= scale;
  }

  auto body = std::make_unique<CPQDIF_E_Collection>(pqdif::tagRecObservation);
  body->AddText(pqdif::tagObservationName, data.observationName);
  body->AddTimestamp(pqdif::tagTimeCreate, data.startTime);
  body->AddTimestamp(pqdif::tagTimeStart, data.startTime);
  // The trigger time is an offset in seconds from the start time.
  body->AddUInt4(pqdif::tagTriggerMethodID, data.triggerCount > 0 ? 1u : 0u);
  if (data.triggerCount > 0) {
    body->AddTimestamp(pqdif::tagTimeTriggered, data.startTime.AddSeconds(data.triggerTime));
    std::vector<std::uint32_t> indices;
    for (int k = 0; k < data.Columns(); ++k) {
      if (!data.triggerColumns[size_t(k)]) continue;
      // The channel the flagged column is written to (the independent column lives in the first).
      int ch = std::max(c.series[size_t(k)].channelIndex, 0);
      indices.push_back(std::uint32_t(ch));
      // A channel with several flagged columns is listed once per column; with RMS channels each
      // index is followed by its RMS partner, so with 2 channels, channel 1 gives 1 then 3.
      if (l.rmsChannels > 0) indices.push_back(std::uint32_t(ch + l.channels));
    }
    body->AddUInt4Vector(pqdif::tagChannelTriggerIdx, indices);
  }

  auto& instances = body->AddCollection(pqdif::tagChannelInstances);
  for (int ch = 0; ch < l.channels; ++ch) {
    auto& inst = instances.AddCollection(pqdif::tagOneChannelInst);
    inst.AddUInt4(pqdif::tagChannelDefnIdx, std::uint32_t(ch));
    auto& series = inst.AddCollection(pqdif::tagSeriesInstances);
    // Instance 0 mirrors definition 0: channels after the first share channel 0's series 0 instead
    // of repeating its values.
    if (l.hasIndependentSeries) {
      auto& s = series.AddCollection(pqdif::tagOneSeriesInstance);
      if (ch > 0) {
        s.AddUInt4(pqdif::tagSeriesShareChannelIdx, 0);
        s.AddUInt4(pqdif::tagSeriesShareSeriesIdx, 0);
      } else if (l.independentEntry >= 0) {
        s.AddReal8Vector(pqdif::tagSeriesValues, data.Column(l.independentEntry));
      } else {
        // Increment mode writes three numbers in place of values: 1, the row count and the
        // increment, e.g. {1, 1000, 0.0001}.
        const double run[3] = {1.0, double(rows), c.increment};
        s.AddReal8Vector(pqdif::tagSeriesValues, run);
      }
    }
    // Instances follow the entries' order, the same order DataSourceBody used for the definitions.
    for (size_t k = 0; k < c.series.size(); ++k) {
      const SeriesEntry& e = c.series[k];
      if (e.channelIndex != ch) continue;
      auto& s = series.AddCollection(pqdif::tagOneSeriesInstance);
      s.AddReal8(pqdif::tagSeriesBaseQuantity, e.nominal);
      s.AddReal8Vector(pqdif::tagSeriesValues, data.Column(int(k)));
    }
  }

  // The last x value bounds the number of half cycles: the independent column's last value, or
  // (rows - 1) × increment without one; with no rows it is 0 and no points are made.
  if (l.rmsChannels > 0) {
    static const std::vector<double> kNoX;
    const std::vector<double>& x = l.independentEntry >= 0 ? data.Column(l.independentEntry) : kNoX;
    double lastX = rows == 0 ? 0.0 : (x.empty() ? double(rows - 1) * c.increment : x[rows - 1]);
    size_t count = RmsPointCount(c.frequency, lastX, rows);
    const double h = 0.5 / c.frequency;
    for (int ch = 0; ch < l.rmsChannels; ++ch) {
      std::vector<double> points =
          HalfCycleRms(data.Column(l.firstEntry[size_t(ch)]), x, c.increment, c.frequency, count);
      const SeriesEntry& first = c.series[size_t(l.firstEntry[size_t(ch)])];
      auto& inst = instances.AddCollection(pqdif::tagOneChannelInst);
      inst.AddUInt4(pqdif::tagChannelDefnIdx, std::uint32_t(l.channels + ch));
      auto& series = inst.AddCollection(pqdif::tagSeriesInstances);
      auto& t = series.AddCollection(pqdif::tagOneSeriesInstance);
      // Offset a quarter cycle and stepped by h: at 50 Hz that is 0.005 s and 0.01 s.
      t.AddReal8(pqdif::tagSeriesOffset, 0.25 / c.frequency);
      const double run[3] = {1.0, double(count), h};
      t.AddReal8Vector(pqdif::tagSeriesValues, run);
      // Min, max and avg all receive the same half-cycle RMS points.
      for (int s = 0; s < 3; ++s) {
        auto& v = series.AddCollection(pqdif::tagOneSeriesInstance);
        v.AddReal8(pqdif::tagSeriesBaseQuantity, first.nominal / kSqrt2);
        v.AddReal8Vector(pqdif::tagSeriesValues, points);
      }
    }
  }
  return body;
}

}  // namespace

// Resets `l` and gathers every problem as one line of text; an empty result means the config can
// be converted. Only then are channelIndex and seriesIndex written into the entries, which the
// body builders need, so this must run before them.
std::string ValidateConversion(ConverterConfig& c, ConversionLayout& l) {
  l = ConversionLayout{};
  std::string text;
  if (c.series.empty()) text += "Please define at least one series (use the Series tab).\n";
  if (c.author.empty()) text += "Please enter an Author on the Notes tab.\n";
  if (c.title.empty()) text += "Please enter a Title on the Notes tab.\n";
  if (c.comments.empty()) text += "Please enter Comments on the Notes tab.\n";
  if (c.dsName.empty()) text += "Please enter a Name on the DataSource tab.\n";

  const pqdif::Guid& qt = c.quantityType;
  bool supported = true, severalAllowed = false, incrementApplies = false;
  // Time-based types and the frequency response are the only ones where auto increment applies; XY
  // and XYZ are the only ones that allow several entries of the independent value type.
  if (qt == pqdif::ID_QT_WAVEFORM || qt == pqdif::ID_QT_VALUELOG || qt == pqdif::ID_QT_PHASOR ||
      qt == pqdif::ID_QT_FLASH || qt == pqdif::ID_QT_MAGDURTIME || qt == pqdif::ID_QT_MAGDURCOUNT) {
    l.independentValueType = pqdif::ID_SERIES_VALUE_TYPE_TIME;
    l.independentName = "TIME";
    l.independentCharacteristic = pqdif::ID_QC_NONE;
    l.independentUnits = 2;
    incrementApplies = true;
  } else if (qt == pqdif::ID_QT_CPF) {
    l.independentValueType = pqdif::ID_SERIES_VALUE_TYPE_PROB;
    l.independentName = "PROB";
  } else if (qt == pqdif::ID_QT_MAGDUR) {
    l.independentValueType = pqdif::ID_SERIES_VALUE_TYPE_VAL;
    l.independentName = "VAL";
  } else if (qt == pqdif::ID_QT_XY || qt == pqdif::ID_QT_XYZ) {
    l.independentValueType = pqdif::ID_SERIES_VALUE_TYPE_VAL;
    l.independentName = "VAL";
    severalAllowed = true;
  } else if (qt == pqdif::ID_QT_RESPONSE) {
    l.independentValueType = pqdif::ID_SERIES_VALUE_TYPE_VAL;
    l.independentName = "VAL(FREQUENCY)";
    l.independentCharacteristic = pqdif::ID_QC_FREQUENCY;
    l.independentUnits = 15;
    incrementApplies = true;
  } else {
    supported = false;
    text += "This quantity type (General tab) is not supported yet.\n";
  }
  if (supported && l.independentName != "TIME" && l.independentName != "VAL(FREQUENCY)")
    l.independentCharacteristic = pqdif::ID_QC_NONE;

  if (supported) {
    if (c.useIncrement) {
      if (!incrementApplies) text += "Auto increment does not apply to this quantity type (General tab).\n";
      l.hasIndependentSeries = true;
    } else if (!c.series.empty()) {
      l.independentEntryExpected = true;
      // Only a non-NONE independent characteristic (in effect the frequency response) makes the
      // entry's characteristic matter; other types match on value type alone.
      bool anyCharacteristic = l.independentCharacteristic == pqdif::ID_QC_NONE;
      bool tooMany = false;
      for (size_t i = 0; i < c.series.size(); ++i) {
        const SeriesEntry& e = c.series[i];
        if (e.valueType != l.independentValueType) continue;
        if (!anyCharacteristic && e.characteristics != l.independentCharacteristic) continue;
        // The first match becomes the independent entry; for XY and XYZ later matches stay
        // ordinary series, for other types a second match is an error.
        if (l.independentEntry < 0)
          l.independentEntry = int(i);
        else if (!severalAllowed)
          tooMany = true;
      }
      if (tooMany)
        text += "This quantity type (General tab) must have only one series with Value Type " +
                l.independentName + ".\n";
      if (l.independentEntry < 0)
        text += "This quantity type (General tab) requires one series with Value Type " + l.independentName +
                ".\n";
      l.hasIndependentSeries = l.independentEntry >= 0;
    }
  }
  if (!text.empty()) return text;

  // Entries with the same name form one channel, in order of first appearance.
  std::map<std::string, int> byName;
  // Series index 0 belongs to the independent series when there is one.
  const int firstSeries = l.hasIndependentSeries ? 1 : 0;
  for (size_t i = 0; i < c.series.size(); ++i) {
    SeriesEntry& e = c.series[i];
    if (int(i) == l.independentEntry) {
      e.channelIndex = -1;
      e.seriesIndex = -1;
      continue;
    }
    // try_emplace keeps the first index for a name: entries x, Va, Vb, Va with x independent give
    // Va channel 0 (series 1 and 2) and Vb channel 1 (series 1), firstEntry {1, 2} and lastEntry
    // {3, 2}.
    auto [it, added] = byName.try_emplace(e.name, l.channels);
    if (added) {
      ++l.channels;
      l.seriesPerChannel.push_back(firstSeries);
      l.firstEntry.push_back(int(i));
      l.lastEntry.push_back(int(i));
    }
    int ch = it->second;
    e.channelIndex = ch;
    e.seriesIndex = l.seriesPerChannel[size_t(ch)]++;
    l.lastEntry[size_t(ch)] = int(i);
  }
  // Each channel gets an RMS partner only for waveforms with auto RMS.
  if (c.quantityType == pqdif::ID_QT_WAVEFORM && c.autoRms) l.rmsChannels = l.channels;
  return text;
}

// Lowercases only the part after the last '/', then appends .pqd unless it already ends so:
// "Out/Run1.PQD" gives "Out/run1.pqd", "Out/run" gives "Out/run.pqd".
std::string OutputFileName(const std::string& name) {
  size_t slash = name.find_last_of('/');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string out = name;
  for (size_t i = start; i < out.size(); ++i) out[i] = char(std::tolower(static_cast<unsigned char>(out[i])));
  if (!(out.size() >= 4 && out.compare(out.size() - 4, 4, ".pqd") == 0)) out += ".pqd";
  return out;
}

size_t RmsPointCount(double frequency, double lastX, size_t rows) {
  // Half cycles up to lastX, rounded to nearest: 50 Hz and lastX 0.2 s give 20.5, so 20 points.
  double n = 2.0 * frequency * lastX + 0.5;
  if (!(n >= 1.0)) return 0;  // also not a number
  // A point needs at least one sample; beyond that the points would be copies only, and a wild
  // time value must not ask for billions of them.
  if (n >= double(rows)) return rows;
  return size_t(n);
}

// Cuts the samples into windows h = 1/(2·frequency) long by x (given, or j × increment) and gives
// each window's RMS. A window closes at the first sample whose x reaches its end, or at the last
// row, and that sample opens the next window, so the last sample never enters a point; at 50 Hz
// with increment 0.001 about ten samples form each point.
std::vector<double> HalfCycleRms(const std::vector<double>& column, const std::vector<double>& x,
                                 double increment, double frequency, size_t count) {
  std::vector<double> points(count, 0.0);
  const double h = 0.5 / frequency;
  const size_t rows = column.size();
  double windowEnd = h, sum = 0;
  size_t inWindow = 0, made = 0;
  for (size_t j = 0; j < rows && made < count; ++j) {
    double xj = x.empty() ? double(j) * increment : x[j];
    if (xj >= windowEnd || j + 1 == rows) {
      // A window without samples gives 0 instead of dividing by zero.
      points[made++] = std::sqrt(sum / double(std::max<size_t>(inWindow, 1)));
      sum = 0;
      inWindow = 0;
      // windowEnd moves one h per point, so after a gap in x each following sample closes a window
      // until windowEnd passes it.
      windowEnd += h;
    }
    sum += column[j] * column[j];
    ++inWindow;
  }
  // Points the samples did not reach repeat the last one made; with no point made they all stay 0.
  for (size_t k = made; k < count && made > 0; ++k) points[k] = points[made - 1];
  return points;
}

// Unreadable inputs are reported, counted in failedInputs and skipped; any write failure discards
// the partial output, leaving an existing file as it was.
ConversionResult Convert(ConverterConfig& config, const std::vector<std::string>& inputs,
                         const std::string& outputPath, Messenger& messenger) {
  ConversionResult result;
  ConversionLayout layout;
  std::string problems = ValidateConversion(config, layout);
  if (!problems.empty()) {
    messenger.Message(kMissingDataCaption, problems, MessageIcon::Exclamation);
    return result;
  }

  // An existing output that may not be written stays as it is.
  if (::access(outputPath.c_str(), F_OK) == 0 && ::access(outputPath.c_str(), W_OK) != 0) {
    messenger.Message(kConverterCaption, CouldNotOpenFileText(outputPath, errno), MessageIcon::Exclamation);
    return result;
  }
  // The writer replaces the output only once it is complete.
  pqdif::PqdifWriter writer;
  // Cleared so the message shows the errno OpenFile left, or 0 when it set none.
  errno = 0;
  if (!writer.OpenFile(outputPath)) {
    messenger.Message(kConverterCaption, CouldNotOpenFileText(outputPath, errno), MessageIcon::Exclamation);
    return result;
  }
  // Returns a copy of result with written false, keeping the counts reached so far.
  auto fail = [&](const std::string& why) {
    writer.Discard();
    // One line, with the system's reason when there is one.
    messenger.Message(kConverterCaption, "Could not write the file \"" + outputPath + "\": " + why,
                      MessageIcon::Exclamation);
    result.written = false;
    return result;
  };

  // One timestamp serves the container, data source and monitor settings.
  const auto now = TimestampFromUnix(double(std::time(nullptr)));
  if (!writer.WriteRecord(pqdif::tagContainer, *ContainerBody(config, outputPath, now)) ||
      !writer.WriteRecord(pqdif::tagRecDataSource, *DataSourceBody(config, layout, now)))
    return fail(writer.Error());

  // The record written last must end the chain, and whether a later input can be read is only
  // known once it has been: so every record waits until the next one is ready.
  pqdif::Guid pendingTag = pqdif::tagRecMonitorSettings;
  std::unique_ptr<CPQDIF_E_Collection> pending = MonitorSettingsBody(config, layout, now);

  InputData data(config);
  bool cancelled = false;
  messenger.ProgressBegin(kConverterCaption, "Converting...", inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    messenger.ProgressSetText(inputs[i]);
    // Checked before each input, so a cancel stops before reading it.
    if (!messenger.ProgressUpdate(i)) {
      cancelled = true;
      break;
    }
    std::string message;
    bool openFailed = false;
    // An input that fails to read adds no record; the pending one waits for the next input.
    if (!data.ReadFile(inputs[i], message, openFailed)) {
      messenger.Message(kConverterCaption, message, MessageIcon::Exclamation);
      ++result.failedInputs;
      continue;
    }
    if (!writer.WriteRecord(pendingTag, *pending, false)) {
      messenger.ProgressEnd();
      return fail(writer.Error());
    }
    // The written tree is dropped before the next one is built.
    pending.reset();
    pendingTag = pqdif::tagRecObservation;
    pending = ObservationBody(config, layout, data);
    ++result.observations;
  }
  messenger.ProgressUpdate(inputs.size());
  messenger.ProgressEnd();
  // A cancel drops the file even after records were written; result reports no observations.
  if (cancelled) {
    writer.Discard();
    result.observations = 0;
    return result;
  }
  // When no input was read, the monitor settings record is the one marked last.
  if (!writer.WriteRecord(pendingTag, *pending, true) || !writer.Close()) return fail(writer.Error());
  pending.reset();
  result.written = true;
  messenger.Message(kConverterCaption, "Converted data written to \"" + outputPath + "\"",
                    MessageIcon::Information);
  return result;
}

// Checks for inputs and a name before anything touches the disk; either failure returns an empty
// result.
ConversionResult RunConversion(ConverterConfig& config, const std::vector<std::string>& inputs,
                               const std::string& outputName, Messenger& messenger) {
  if (inputs.empty()) {
    messenger.Message(kConverterCaption, "Please use the Add button to specify some input files.",
                      MessageIcon::Exclamation);
    return {};
  }
  if (outputName.empty()) {
    messenger.Message(kConverterCaption, "Please enter an output file name.", MessageIcon::Exclamation);
    return {};
  }
  return Convert(config, inputs, OutputFileName(outputName), messenger);
}

}  // namespace vesk
