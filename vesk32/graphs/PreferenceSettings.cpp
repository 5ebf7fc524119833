/*
 * Holds the preferences kept in an INI file. ReadFrom overlays each stored value on the current
 * field, WriteTo writes every field back, and Load and Save wrap these around an IniStore opened
 * on settingsPath. The scale and grid records go through ForEachRecordKey, so reading and writing
 * share one key list. Colours are stored per entry under keys from ColorKey, with curve defaults
 * drawn from one of two palettes. Save loads the existing file first and writes only after that
 * load succeeds.
 */
#include "vesk32/graphs/PreferenceSettings.h"

#include "base/IniStore.h"
#include "base/Numbers.h"

namespace vesk {

namespace {

// Every key lives in this section except OpenOnLastType, which uses "Settings".
constexpr const char* S = PreferenceSettings::kSection;

// Each reader passes the field's current value as the default argument.
void ReadInt(const IniStore& ini, const char* key, int& field) {
  field = int(ini.GetInt(S, key, field));
}
void ReadUnsigned(const IniStore& ini, const char* key, unsigned& field) {
  // A negative stored number is ignored rather than wrapped to a huge unsigned, and the field
  // keeps its value.
  long v = ini.GetInt(S, key, long(field));
  if (v >= 0) field = unsigned(v);
}
void ReadDouble(const IniStore& ini, const char* key, double& field) {
  field = ini.GetDouble(S, key, field);
}
void ReadFloat(const IniStore& ini, const char* key, float& field) {
  // Read as double and narrowed to float.
  field = float(ini.GetDouble(S, key, double(field)));
}

void WriteFloat(IniStore& ini, const char* key, float v) {
  // The float is widened to double and written as formatted text rather than through SetDouble.
  ini.SetString(S, key, FormatGeneral(double(v)));
}

// The scale and grid records, key by key, in the order of their settings keys.
template <typename Ini, typename Scale, typename Grid, typename IntF, typename UnsF, typename FltF>
void ForEachRecordKey(Ini& ini, Scale& s, Grid& g, IntF onInt, UnsF onUnsigned, FltF onFloat) {
  // The same list serves reading, with mutable records, and writing, with const records, so a new
  // record field needs only one line here to be both loaded and saved.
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

std::array<std::uint32_t, 16> PreferenceSettings::PaletteColors(int palette) {
  // 0x00BBGGRR.
  static constexpr std::array<std::uint32_t, 16> kClassic{
      0,       65280,   16711680, 65535,   16711935, 255,     16776960, 12632256,
      5263440, 8388736, 32768,    8421504, 8421376,  8388608, 128,      32896};
  // Blue, vermillion, bluish green, reddish purple and black first (three phases and a neutral
  // stay apart for every common colour-vision deficiency), then darker hues.
  static constexpr std::array<std::uint32_t, 16> kContrast{
      0xB27200, 0x005ED5, 0x739E00, 0xA779CC, 0x000000, 0x0078B0, 0xC48E3A, 0x007D8C,
      0x9A3D6A, 0x552288, 0x37781B, 0x7D1BC5, 0x555555, 0x5E6601, 0x0A518C, 0x832A76};
  // Any value other than kPaletteClassic gets the contrast table.
  return palette == kPaletteClassic ? kClassic : kContrast;
}

PreferenceSettings::Colors PreferenceSettings::DefaultColors(int palette) {
  // The listed values fill the first entries, and the loop then writes the 16 palette colours from
  // kCurve1 on.
  Colors c{16777215, 16777215, 0, 0, 0, 0, 1};
  const auto curves = PaletteColors(palette);
  for (std::size_t i = 0; i < curves.size(); ++i) c[kCurve1 + i] = curves[i];
  return c;
}

std::string PreferenceSettings::ColorKey(int entry) {
  static constexpr const char* kFixed[6] = {"color_desktop", "color_background", "color_foreground",
                                            "color_text",    "color_xaxis",      "color_yaxis"};
  // Entries 0..5 have fixed names, and curve keys count from 1, so kCurve1 + 2 gives
  // "color_curve3". Any other index gives an empty key, which ReadFrom and WriteTo skip.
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
  // A level outside 1..9 falls back to 6.
  if (PqdifCompressionLevel < 1 || PqdifCompressionLevel > 9) PqdifCompressionLevel = 6;
  ReadInt(ini, "NullGap", NullGap);
  ReadInt(ini, "MagDur", MagDur);
  ReadInt(ini, "EvenHarmonics", EvenHarmonics);
  ReadInt(ini, "HighestHarmonic", HighestHarmonic);
  ReadInt(ini, "CalcProposeNames", CalcProposeNames);
  ReadInt(ini, "GraphAfterLoading", GraphAfterLoading);
  DateFormat = ini.GetString(S, "DateFormat", DateFormat);
  ReadInt(ini, "ShowAboutAtStart", ShowAboutAtStart);
  // Only the stored value 1 turns this on; any other number turns it off.
  OpenOnLastType = ini.GetInt("Settings", "OpenOnLastType", OpenOnLastType) == 1;
  // With an empty default, unrecognised text keeps the current Palette, while an empty result
  // marks a file written before the palette choice.
  const std::string palette = ini.GetString(S, "Palette", "");
  if (palette == "classic") Palette = kPaletteClassic;
  if (palette == "contrast") Palette = kPaletteContrast;
  const std::string spectrum = ini.GetString(S, "SpectrumRange", "");
  if (spectrum == "fit") SpectrumRange = kSpectrumFit;
  if (spectrum == "full") SpectrumRange = kSpectrumFull;
  const std::string unitAxes = ini.GetString(S, "UnitAxes", "");
  // As with Palette and SpectrumRange, unrecognised text leaves UnitAxes unchanged.
  if (unitAxes == "auto") UnitAxes = 1;
  if (unitAxes == "shared") UnitAxes = 0;
  // A file written before the palette choice holds every curve colour, mostly the classic
  // defaults: those take the chosen palette's colour, colours the user picked stay.
  const bool beforePalette = palette.empty();
  const auto classic = PaletteColors(kPaletteClassic);
  const auto chosen = PaletteColors(Palette);
  for (int i = 0; i < kColorCount; ++i) {
    std::string key = ColorKey(i);
    if (key.empty()) continue;
    long v = ini.GetInt(S, key, long(colors[std::size_t(i)]));
    // A value outside 0..0xFFFFFFFF leaves that colour as it was.
    if (v < 0 || v > 0xFFFFFFFFL) continue;
    // This is read only after the i >= kCurve1 test, so the wrapped value for the fixed entries is
    // never used.
    const std::size_t curve = std::size_t(i - kCurve1);
    // In an old file, curve 1 holding its classic colour gets the chosen palette's first colour,
    // while a curve the user recoloured keeps its value.
    if (beforePalette && i >= kCurve1 && std::uint32_t(v) == classic[curve]) v = long(chosen[curve]);
    colors[std::size_t(i)] = std::uint32_t(v);
  }
  // Reads the scale and grid records with the same key list WriteTo uses.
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
  ini.SetInt(S, "GraphAfterLoading", GraphAfterLoading);
  ini.SetString(S, "DateFormat", DateFormat);
  ini.SetInt(S, "ShowAboutAtStart", ShowAboutAtStart);
  ini.SetInt("Settings", "OpenOnLastType", OpenOnLastType);
  // Every palette other than classic is written as "contrast". A palette key is always written, so
  // the next ReadFrom never repeats the classic-colour migration.
  ini.SetString(S, "Palette", Palette == kPaletteClassic ? "classic" : "contrast");
  ini.SetString(S, "SpectrumRange", SpectrumRange == kSpectrumFull ? "full" : "fit");
  // Any nonzero UnitAxes is written as "auto".
  ini.SetString(S, "UnitAxes", UnitAxes ? "auto" : "shared");
  for (int i = 0; i < kColorCount; ++i) {
    std::string key = ColorKey(i);
    if (!key.empty()) ini.SetInt(S, key, long(colors[std::size_t(i)]));
  }
  // These lambdas match the read callbacks' shape but take const references, because the records
  // are const here.
  auto writeInt = [](IniStore& in, const char* key, const int& v) { in.SetInt(S, key, v); };
  auto writeUnsigned = [](IniStore& in, const char* key, const unsigned& v) { in.SetInt(S, key, long(v)); };
  auto writeFloat = [](IniStore& in, const char* key, const float& v) { WriteFloat(in, key, v); };
  ForEachRecordKey(ini, scale, grid, writeInt, writeUnsigned, writeFloat);
}

bool PreferenceSettings::Load(std::string* error) {
  IniStore ini(settingsPath);
  // If the load fails, nothing is read and every field keeps its value.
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
