/*
 * Implements the option dialog models. Each Load formats a parameter block into edit texts and
 * choices, and each Ok reads them back with the leading-number readers, so text after the number
 * is ignored and text without a number gives 0. The FFT and DFT models parse the sliding item
 * first, so a refused item leaves the whole block untouched. The sampling model writes first, then
 * validates, and reloads on refusal. Field answers, per control id, which unit is shown and
 * whether the edit is enabled under the current choices.
 */
#include "vesk32/calc/OptionModels.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

#include "base/Messenger.h"
#include "base/Numbers.h"
#include "base/StringTable.h"

namespace vesk {
namespace {

std::string Fmt(const char* f, double v) {
  return FormatText(f, v);
}
std::string FmtLong(long v) {
  return std::to_string(v);
}

// Strips white space at both ends so " rms " or " 5 " still match. Each char goes to isspace as
// unsigned char, which keeps bytes above 127 defined.
std::string Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return std::string(s);
}

// Decimal texts read as the dialogs read them: the leading number, 0 when there is none.
double ReadDouble(const std::string& s) {
  return LeadingDouble(s);
}
long ReadLong(const std::string& s) {
  return long(LeadingInteger(s));
}

// True when a, lowered letter by letter, equals b. b must already be lower case: Lowered("PEAK",
// "peak") holds, but Lowered("peak", "PEAK") does not. Sizes are compared first so std::equal
// never reads past b.
bool Lowered(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == y;
         });
}

// Reads the sliding item box; false (after its message) when the text is refused. A negative
// harmonic is refused and the box shows it made positive.
bool ReadItem(std::string& text, std::int32_t& item) {
  const std::string t = Trim(text);
  if (Lowered(t, "rms")) return item = -1, true;
  if (Lowered(t, "peak")) return item = -2, true;
  if (Lowered(t, "cf")) return item = -3, true;
  if (Lowered(t, "ff")) return item = -4, true;
  long v = 0;
  // The whole trimmed text must be a decimal integer: "5x" or "5.0" fail because ptr stops before
  // the end. The bounds keep v within int32, with -INT32_MAX as the lower limit.
  auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || ptr != t.data() + t.size() || v > INT32_MAX || v < -INT32_MAX) {
    CurrentMessenger().Message("VESK", "Invalid text entry.  Harmonic number, rms, peak, ff, or cf allowed.",
                               MessageIcon::Exclamation);
    return false;
  }
  // A negative number is refused but rewritten positive in the box ("-3" becomes "3"), so pressing
  // OK again accepts it. item keeps its old value meanwhile.
  if (v < 0) {
    CurrentMessenger().Message("VESK", "Harmonic value must be > 0.", MessageIcon::Exclamation);
    text = FmtLong(-v);
    return false;
  }
  item = std::int32_t(v);
  return true;
}

// Saturates to the int16 range instead of wrapping: 40000 becomes 32767 and -50000 becomes -32768.
std::int16_t ToCycles(long v) {
  return std::int16_t(std::clamp(v, -32768L, 32767L));
}

void ErrorBox(const char* text) {
  CurrentMessenger().Message("Error", text, MessageIcon::Stop);
}

}  // namespace

// The four negative codes get upper-case names, which ReadItem reads back in any case. Any other
// value, including other negatives, is shown as its number.
std::string ItemText(std::int32_t item) {
  switch (item) {
    case -1:
      return "RMS";
    case -2:
      return "PEAK";
    case -3:
      return "CF";
    case -4:
      return "FF";
    default:
      return std::to_string(item);
  }
}

void FFTOptionsModel::Load(const FFTParams& p) {
  type = p.fftType;
  window = p.window;
  // %g keeps six significant digits, so the default step shows as "0.00166667", and OK then stores
  // that value rather than the original float.
  step = Fmt("%g", p.step);
  item = ItemText(p.item);
  fundamental = Fmt("%g", p.fundamental);
  start = Fmt("%g", p.windowStart);
  cycles = FmtLong(p.cycles);
}

bool FFTOptionsModel::Ok(FFTParams& p) {
  std::int32_t it = 0;
  if (!ReadItem(item, it)) return false;
  // Any type other than 1 is stored as single (0).
  p.fftType = std::uint16_t(type == 1 ? 1 : 0);
  p.window = window;
  p.step = float(ReadDouble(step));
  p.item = it;
  p.fundamental = float(ReadDouble(fundamental));
  p.windowStart = float(ReadDouble(start));
  p.cycles = ToCycles(ReadLong(cycles));
  return true;
}

namespace {
constexpr std::string_view kItemUnit = "harmonic, RMS, PEAK, CF or FF";
}

// Ids outside the switch get the default: no unit, enabled.
OptionField FFTOptionsModel::Field(int id) const {
  switch (id) {
    case 1050:
      return {"s", type == 1};
    case 1051:
      return {kItemUnit, type == 1};
    case 1052:
      return {"Hz"};
    case 1053:
      return {"s"};
    case 1054:
      return {"cycles"};
    default:
      return {};
  }
}

void DFTOptionsModel::Load(const DFTParams& p) {
  type = p.dftType;
  // Any nonzero stored flag counts as automatic.
  autoFundamental = p.autoFundamental != 0;
  window = p.window;
  step = Fmt("%g", p.step);
  item = ItemText(p.item);
  fundamental = Fmt("%g", p.fundamental);
  start = Fmt("%g", p.windowStart);
  cycles = FmtLong(p.cycles);
  lastHarmonic = FmtLong(long(p.lastHarmonic));
}

bool DFTOptionsModel::Ok(DFTParams& p) {
  std::int32_t it = 0;
  if (!ReadItem(item, it)) return false;
  p.dftType = std::uint16_t(type == 1 ? 1 : 0);
  p.autoFundamental = autoFundamental ? 1 : 0;
  p.window = window;
  p.step = float(ReadDouble(step));
  p.item = it;
  p.fundamental = float(ReadDouble(fundamental));
  p.windowStart = float(ReadDouble(start));
  p.cycles = ToCycles(ReadLong(cycles));
  // A negative entry becomes 0 rather than wrapping to a huge unsigned harmonic.
  p.lastHarmonic = std::uint32_t(std::max(0L, ReadLong(lastHarmonic)));
  return true;
}

// The same ids name different edits than in the FFT dialog. Here 1050 is the fundamental, disabled
// while it is found automatically, and 1051 is cycles.
OptionField DFTOptionsModel::Field(int id) const {
  switch (id) {
    case 1055:
      return {"s"};
    case 1056:
      return {kItemUnit};
    case 1050:
      return {"Hz", !autoFundamental};
    case 1052:
      return {"s"};
    case 1051:
      return {"cycles"};
    case 1054:
      return {"harmonic"};
    default:
      return {};
  }
}

void IDFTOptionsModel::Load(const IDFTParams& p) {
  sine = p.series != 0;
  cycles = FmtLong(p.cycles);
}

// No checks: any number, including 0 or negative cycles, is stored. The series is 1 for sine and 0
// for cosine.
bool IDFTOptionsModel::Ok(IDFTParams& p) {
  p.series = sine ? 1 : 0;
  p.cycles = std::int32_t(ReadLong(cycles));
  return true;
}

OptionField IDFTOptionsModel::Field(int id) const {
  return id == 1050 ? OptionField{"cycles"} : OptionField{};
}

void FilterOptionsModel::Load(const FilterParams& p) {
  type = p.type;
  // %.3g keeps three significant digits, so a stored 123.45 Hz shows as "123", and OK then stores
  // 123.
  f1 = Fmt("%.3g", p.f1);
  f2 = Fmt("%.3g", p.f2);
  sections = FmtLong(p.sections);
}

bool FilterOptionsModel::Ok(FilterParams& p) {
  p.type = type;
  p.f1 = ReadDouble(f1);
  p.f2 = ReadDouble(f2);
  p.sections = int(ReadLong(sections));
  return true;
}

OptionField FilterOptionsModel::Field(int id) const {
  switch (id) {
    case 1050:
      return {"Hz"};
    case 1051:
      return {"Hz", type == kFilterBandPass || type == kFilterBandReject};
    case 1052:
      return {"sections"};
    default:
      return {};
  }
}

void TimeShiftOptionsModel::Load(const TimeShiftParams& p) {
  shift = Fmt("%.3g", p.shift);
}

bool TimeShiftOptionsModel::Ok(TimeShiftParams& p) {
  p.shift = ReadDouble(shift);
  return true;
}

OptionField TimeShiftOptionsModel::Field(int id) const {
  return id == 1050 ? OptionField{"s"} : OptionField{};
}

void SamplingOptionsModel::Load(const SamplingParams& p) {
  byIndex = p.byIndex;
  byStep = p.byStep;
  start = byIndex ? FmtLong(p.firstIndex) : Fmt("%G", p.start);
  stop = byIndex ? FmtLong(p.lastIndex) : Fmt("%G", p.stop);
  spacing = byStep ? Fmt("%G", p.step) : FmtLong(p.points);
}

// Reloads start and stop from the stored block under the new choice, but keeps the spacing text
// being typed. byStep comes from the model, not from p.
void SamplingOptionsModel::SetByIndex(bool v, const SamplingParams& p) {
  SamplingParams shown = p;
  shown.byIndex = v;
  shown.byStep = byStep;
  const std::string keep = spacing;
  Load(shown);
  spacing = keep;
}

// Switching between step and points drops the spacing text and shows the stored value of the new
// choice. Start and stop are untouched.
void SamplingOptionsModel::SetByStep(bool v, const SamplingParams& p) {
  byStep = v;
  spacing = byStep ? Fmt("%G", p.step) : FmtLong(p.points);
}

bool SamplingOptionsModel::Ok(SamplingParams& p) {
  p.byIndex = byIndex;
  p.byStep = byStep;
  if (byIndex) {
    p.firstIndex = ReadLong(start);
    p.lastIndex = ReadLong(stop);
  } else {
    p.start = ReadDouble(start);
    p.stop = ReadDouble(stop);
  }
  if (byStep)
    p.step = ReadDouble(spacing);
  else
    p.points = ReadLong(spacing);

  // The first failing check wins. For example, by index with first 5, last 3 and step 0, only the
  // index order is reported.
  const char* refusal = nullptr;
  if (byIndex && (p.firstIndex < 0 || p.lastIndex < 0))
    refusal = "Point indices must be 0 or positive";
  else if (byIndex && p.firstIndex >= p.lastIndex)
    refusal = "Start point index must be less than Stop point index";
  else if (!byIndex && !(p.start < p.stop))
    refusal = "Start value must be less than Stop value";
  else if (byStep && !(p.step > 0))
    refusal = "Step size must be greater than zero";
  else if (!byStep && p.points < 2)
    refusal = "Number of points must be at least 2";
  if (!refusal) return true;
  ErrorBox(refusal);
  // p was already written, so the reload shows the refused entries in formatted form. For example,
  // a step typed "0abc" reads as 0, is refused, and shows as "0".
  Load(p);
  return false;
}

OptionField SamplingOptionsModel::Field(int id) const {
  switch (id) {
    case 1199:
    case 1200:
      return {byIndex ? "sample index" : "X unit"};
    case 1203:
      // The spacing shows "points" when counting; otherwise it shows "samples" by index or "X
      // unit" by value.
      return {!byStep ? "points" : byIndex ? "samples" : "X unit"};
    default:
      return {};
  }
}

void ProbDistOptionsModel::Load(const ProbDistParams& p) {
  increment = Fmt("%.3g", p.increment);
}

bool ProbDistOptionsModel::Ok(ProbDistParams& p) {
  p.increment = ReadDouble(increment);
  return true;
}

// The label says the unit ("Increment (%):"): no unit beside the box.
OptionField ProbDistOptionsModel::Field(int) const {
  return OptionField{};
}

}  // namespace vesk
