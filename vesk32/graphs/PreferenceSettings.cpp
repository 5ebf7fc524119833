#include "vesk32/graphs/PreferenceSettings.h"

#include "base/IniStore.h"
#include "base/Numbers.h"

namespace vesk {

namespace {

constexpr const char* S = PreferenceSettings::kSection;

void ReadInt(const IniStore& ini, const char* key, int& field) {
  field = int(ini.GetInt(S, key, field));
}
void ReadUnsigned(const IniStore& ini, const char* key, unsigned& field) {
  long v = ini.GetInt(S, key, long(field));
  if (v >= 0) field = unsigned(v);
}
void ReadDouble(const IniStore& ini, const char* key, double& field) {
  field = ini.GetDouble(S, key, field);
}
void ReadFloat(const IniStore& ini, const char* key, float& field) {
  field = float(ini.GetDouble(S, key, double(field)));
}

void WriteFloat(IniStore& ini, const char* key, float v) {
  ini.SetString(S, key, FormatGeneral(double(v)));
}

// The scale and grid records, key by key, in the order of their settings keys.
template <typename Ini, typename Scale, typename Grid, typename IntF, typename UnsF, typename FltF>
void ForEachRecordKey(Ini& ini, Scale& s, Grid& g, IntF onInt, UnsF onUnsigned, FltF onFloat) {
  onInt(ini, "bZeroY", s.zeroY);
  onInt(ini, "bZeroX", s.zeroX);
  onInt(ini, "bSymmetricY", s.symmetricY);
  onInt(ini, "bSymmetricX", s.symmetricX);
  onInt(ini, "bAutoX", s.autoX);
  onInt(ini, "bAutoY", s.autoY);
  onFloat(ini, "fGridX", s.gridX);
  onFloat(ini, "fGridY", s.gridY);
  onFloat(ini, "fMaxX", s.maxX);
  onFloat(ini, "fMinX", s.minX);
  onFloat(ini, "fMaxY", s.maxY);
  onFloat(ini, "fMinY", s.minY);
  onUnsigned(ini, "uTicX", s.ticX);
  onUnsigned(ini, "uTicY", s.ticY);
  onInt(ini, "bPolar", s.polar);
  onInt(ini, "bLogX", s.logX);
  onInt(ini, "bLogY", s.logY);
  onInt(ini, "bProbX", s.probX);
  onInt(ini, "eGrid", g.lineStyle);
  onInt(ini, "bGridFront", g.front);
  onInt(ini, "bMajorX", g.majorX);
  onInt(ini, "bMinorX", g.minorX);
  onInt(ini, "bMajorY", g.majorY);
  onInt(ini, "bMinorY", g.minorY);
}

}  // namespace

PreferenceSettings::Colors PreferenceSettings::DefaultColors() {
  return {16777215, 16777215, 0,       0,        0,       0,        1,        0,
          65280,    16711680, 65535,   16711935, 255,     16776960, 12632256, 5263440,
          8388736,  32768,    8421504, 8421376,  8388608, 128,      32896};
}

std::string PreferenceSettings::ColorKey(int entry) {
  static constexpr const char* kFixed[6] = {"color_desktop", "color_background", "color_foreground",
                                            "color_text",    "color_xaxis",      "color_yaxis"};
  if (entry >= 0 && entry < 6) return kFixed[entry];
  if (entry >= kCurve1 && entry < kColorCount) return "color_curve" + std::to_string(entry - kCurve1 + 1);
  return {};
}

void PreferenceSettings::ReadFrom(const IniStore& ini) {
  ReadInt(ini, "InitialCB", InitialCB);
  ReadInt(ini, "InitialDB", InitialDB);
  ReadInt(ini, "FilterPoints", FilterPoints);
  ReadInt(ini, "LegendActive", LegendActive);
  ReadInt(ini, "LineStyles", LineStyles);
  ReadDouble(ini, "BaseFrequency", BaseFrequency);
  ReadInt(ini, "PngX", PngX);
  ReadInt(ini, "PngY", PngY);
  ReadDouble(ini, "WmfX", WmfX);
  ReadDouble(ini, "WmfY", WmfY);
  ReadInt(ini, "WmfInches", WmfInches);
  ReadInt(ini, "DateExport", DateExport);
  ReadInt(ini, "PqdifCompressionLevel", PqdifCompressionLevel);
  if (PqdifCompressionLevel < 1 || PqdifCompressionLevel > 9) PqdifCompressionLevel = 6;
  ReadInt(ini, "NullGap", NullGap);
  ReadInt(ini, "MagDur", MagDur);
  ReadInt(ini, "EvenHarmonics", EvenHarmonics);
  ReadInt(ini, "HighestHarmonic", HighestHarmonic);
  ReadInt(ini, "CalcProposeNames", CalcProposeNames);
  DateFormat = ini.GetString(S, "DateFormat", DateFormat);
  for (int i = 0; i < kColorCount; ++i) {
    std::string key = ColorKey(i);
    if (key.empty()) continue;
    long v = ini.GetInt(S, key, long(colors[std::size_t(i)]));
    if (v >= 0 && v <= 0xFFFFFFFFL) colors[std::size_t(i)] = std::uint32_t(v);
  }
  ForEachRecordKey(ini, scale, grid, ReadInt, ReadUnsigned, ReadFloat);
}

void PreferenceSettings::WriteTo(IniStore& ini) const {
  ini.SetInt(S, "InitialCB", InitialCB);
  ini.SetInt(S, "InitialDB", InitialDB);
  ini.SetInt(S, "FilterPoints", FilterPoints);
  ini.SetInt(S, "LegendActive", LegendActive);
  ini.SetInt(S, "LineStyles", LineStyles);
  ini.SetDouble(S, "BaseFrequency", BaseFrequency);
  ini.SetInt(S, "PngX", PngX);
  ini.SetInt(S, "PngY", PngY);
  ini.SetDouble(S, "WmfX", WmfX);
  ini.SetDouble(S, "WmfY", WmfY);
  ini.SetInt(S, "WmfInches", WmfInches);
  ini.SetInt(S, "DateExport", DateExport);
  ini.SetInt(S, "PqdifCompressionLevel", PqdifCompressionLevel);
  ini.SetInt(S, "NullGap", NullGap);
  ini.SetInt(S, "MagDur", MagDur);
  ini.SetInt(S, "EvenHarmonics", EvenHarmonics);
  ini.SetInt(S, "HighestHarmonic", HighestHarmonic);
  ini.SetInt(S, "CalcProposeNames", CalcProposeNames);
  ini.SetString(S, "DateFormat", DateFormat);
  for (int i = 0; i < kColorCount; ++i) {
    std::string key = ColorKey(i);
    if (!key.empty()) ini.SetInt(S, key, long(colors[std::size_t(i)]));
  }
  auto writeInt = [](IniStore& in, const char* key, const int& v) { in.SetInt(S, key, v); };
  auto writeUnsigned = [](IniStore& in, const char* key, const unsigned& v) { in.SetInt(S, key, long(v)); };
  auto writeFloat = [](IniStore& in, const char* key, const float& v) { WriteFloat(in, key, v); };
  ForEachRecordKey(ini, scale, grid, writeInt, writeUnsigned, writeFloat);
}

bool PreferenceSettings::Load(std::string* error) {
  IniStore ini(settingsPath);
  if (!ini.Load(error)) return false;
  ReadFrom(ini);
  return true;
}

bool PreferenceSettings::Save(std::string* error) const {
  IniStore ini(settingsPath);
  // Keep what the file holds besides the preferences; an unreadable file is not overwritten.
  if (!ini.Load(error)) return false;
  WriteTo(ini);
  return ini.Save(error);
}

}  // namespace vesk
