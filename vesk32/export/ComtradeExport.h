#pragma once
// IEEE COMTRADE (1999 revision, ASCII) of a graph's curves: base.hdr, base.cfg and base.dat.
// Every curve is one analog channel; samples are 16-bit (0..65535) with a = (max - min) / 65535
// and b = min of the curve's stored values.
//
// The file has one time base: the curves must share one X grid (a shorter curve's X values the
// first ones of the longest, whose X values are the sample times; the shorter one's later samples
// are blank). Curves on different grids are refused, never written against another curve's times.
//
// Times: a uniformly sampled time base gets one sampling rate (1 / step), and its first X
// as the channel skew so that readers that apply the skew return the curve's own times; any
// other gets the time stamps as the critical times (rate 0) with a time multiplier that
// keeps them within ten digits.
//
//   ExportResult r = WriteComtrade("/data/fault.cfg", curves, ExportOptions{});
#include <string>

#include "vesk32/export/ExportCommon.h"

namespace vesk {

// How sample times are written.
struct ComtradeTiming {
  bool uniform = false;     // one rate; else rate 0 with critical time stamps
  double rate = 0.0;        // samples per second when uniform
  double multiplier = 1.0;  // time multiplier of the stamps
  double skew = 0.0;        // microseconds (scaled by the multiplier in our reader)
  double origin = 0.0;      // seconds at stamp 0
  double unit = 1e-6;       // seconds per stamp step
};
ComtradeTiming ComtradeTimingOf(const PlotableStackObject& first);

// The channel id of a curve: its full name with commas and control characters replaced by '_',
// at most 64 characters (names of up to 8 characters per part come back whole in our reader).
std::string ComtradeChannelId(const PlotableStackObject& c);

struct ComtradeTexts {
  std::string hdr, cfg, dat;
  std::string error;  // the curves cannot share one time base: nothing else is set
};
ComtradeTexts ComtradeBytes(CurveList curves, const ExportOptions& options);

// `path` is any of the three names (the extension is replaced). The three files are renamed
// into place only when all are complete.
ExportResult WriteComtrade(const std::string& path, CurveList curves, const ExportOptions& options);

// The path without the extension of its file name.
std::string PathWithoutExtension(const std::string& path);

}  // namespace vesk
