#pragma once
// EMTDC/PSCAD outputs: the .inf file describes the output channels ("PGB(n) Output Desc=...
// Group=... Max=... Min=..."), the values are in text .out files beside it, ten channels per
// file, time first.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "vesk32/readers/DataFile.h"

namespace vesk {

class PlotableStackObject;

struct EMTDCChannel {
  std::uint32_t number = 0;  // PGB number, from 1
  std::string description;
  std::string groups[3];
  // " (PGB n)" when other channels of the file have the same description and groups: it ends
  // the curve's first name so that each channel gets a name of its own.
  std::string tag;
};

// One .inf line: the channel it describes, or nothing.
bool ParseEMTDCInfLine(std::string_view line, EMTDCChannel& out);

class EMTDCDataFile : public DataFile {
 public:
  int Identify(const ByteSource& file) override;
  bool ReadCatalog(const ByteSource& file) override;
  int Load(Workspace& ws) override { return LoadWithDialog(ws); }
  int Refresh(CurveStack& stack, RefreshedCurves& refreshed) override;

  std::string ReaderName() const override { return "EMTDCDataFile"; }
  LoadDialogModel BuildLoadDialog() const override;
  int LoadSelection(Workspace& ws, const LoadDialogModel& dialog) override;
  std::vector<std::pair<std::string, std::string>> Facts() const override;

  const std::vector<EMTDCChannel>& channels() const { return channels_; }
  // Number of channels whose names end in their PGB number.
  std::size_t TaggedCount() const;
  CurveNames NamesOf(const EMTDCChannel& c) const;
  // The .out file holding channel `number` (first choice; the caller tries the fallback).
  std::string OutFileOf(std::uint32_t number, bool fallback = false) const;

 private:
  // Reads the given entries (sorted by channel number) file by file; `sink(entry, time, values)`
  // gets each file's arrays. Returns false when cancelled, or when a file shrank while it was
  // read (after saying so; its channels and those of later files are not read).
  bool ReadEntries(const std::vector<std::size_t>& entries,
                   const std::function<void(std::size_t entry, std::vector<float>&& t,
                                            std::vector<float>&& v)>& sink) const;
  static void SetUp(PlotableStackObject& curve, std::vector<float>&& t, std::vector<float>&& v);

  std::vector<EMTDCChannel> channels_;
};

}  // namespace vesk
