#pragma once
// The program-wide preferences: options of new graphs, tables and exports, the default colours,
// the metafile size, harmonic table options, and the global scale and grid records that new
// graphs copy. Kept in section "Preferences" of the settings file.
//
//   PreferenceSettings prefs;                 // the defaults
//   prefs.settingsPath = IniStore::DefaultPath();
//   prefs.Load();                             // missing keys keep their defaults
//   prefs.HighestHarmonic = 40;
//   prefs.Save();                             // writes the whole record, keeps other sections
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vesk {

class IniStore;

// Scale record of a graph (the global copy gives the defaults of new graphs).
struct ScaleSettings {
  int zeroY = 0, zeroX = 0, symmetricY = 0, symmetricX = 0, autoX = 1, autoY = 1;
  float gridX = 10, gridY = 10, maxX = 0, minX = 0, maxY = 0, minY = 0;
  unsigned ticX = 10, ticY = 10;
  int polar = 0, logX = 0, logY = 0, probX = 0;

  friend bool operator==(const ScaleSettings&, const ScaleSettings&) = default;
};

// Grid record of a graph. lineStyle: 0 thick, 1 thin, 2 dashed, 3 dotted.
struct GridSettings {
  int lineStyle = 3, front = 0, majorX = 1, minorX = 0, majorY = 1, minorY = 0;

  friend bool operator==(const GridSettings&, const GridSettings&) = default;
};

class PreferenceSettings {
 public:
  static constexpr const char* kSection = "Preferences";
  static constexpr int kColorCount = 23;
  // Colour entries: 0 window background, 1 graph background, 2 grid and ticks, 3 text, 4 X axis,
  // 5 Y axes, 6 unused, 7..22 curves 1..16. Values are 0x00BBGGRR.
  enum ColorEntry { kDesktop = 0, kBackground, kForeground, kText, kXAxis, kYAxis, kUnused, kCurve1 };
  using Colors = std::array<std::uint32_t, kColorCount>;

  // Curve colour sets. Contrast: every colour at least 3:1 against white and the first ones told
  // apart by colour-blind readers; Classic: the original pure hues (yellow and light grey included).
  static constexpr int kPaletteClassic = 0, kPaletteContrast = 1;
  // Spectrum X range: fitted to the harmonics that carry content, or every bin.
  static constexpr int kSpectrumFit = 0, kSpectrumFull = 1;

  // The default colours with the curve colours of `palette`.
  static Colors DefaultColors(int palette = kPaletteContrast);
  static std::array<std::uint32_t, 16> PaletteColors(int palette);
  // The settings key of a colour entry; empty for entry 6, which is never stored.
  static std::string ColorKey(int entry);

  std::filesystem::path settingsPath;

  int InitialCB = 0;
  int InitialDB = 0;
  int FilterPoints = 0;
  int LegendActive = 1;
  int LineStyles = 1;
  double BaseFrequency = 60;
  int PngX = 640, PngY = 480;
  double WmfX = 6, WmfY = 4;
  int WmfInches = 1;
  int DateExport = 1;
  int PqdifCompressionLevel = 6;  // zlib level of PQDIF exports, 1 (fastest) .. 9 (smallest)
  int NullGap = 0;
  int MagDur = 0;
  int EvenHarmonics = 0;
  int HighestHarmonic = 25;
  // The calculator proposes free result names ("FFT(Va)", "FFT(Va) 2"); 0: the operand's names.
  int CalcProposeNames = 1;
  // Dates shown to the user: "iso" (2026-12-16 10:15:00.080), "locale", or "classic" (each
  // view's older form: the record's own text, mm/dd/yy on trends).
  std::string DateFormat = "iso";
  int Palette = kPaletteContrast;  // "Palette=classic|contrast"
  // The About box at every plain start; 0: on the first start only.
  int ShowAboutAtStart = 0;
  // The Open dialog starts on the last file type chosen rather than on all supported files.
  // Kept in section "Settings", where the reader workspace looks for it.
  int OpenOnLastType = 0;
  int SpectrumRange = kSpectrumFit;  // "SpectrumRange=fit|full"
  // Superimposed curves of two units: the second unit on a right axis ("UnitAxes=auto"), or all
  // on one axis whose label lists the units ("UnitAxes=shared").
  int UnitAxes = 1;
  // A load graphs its curves at once (voltages and currents apart); 0: nothing is graphed.
  int GraphAfterLoading = 1;
  Colors colors = DefaultColors();
  ScaleSettings scale;
  GridSettings grid;

  // Every colour back to its default (the dialog's "Defaults").
  void ResetColors() { colors = DefaultColors(Palette); }

  // Fields from the store; a missing or unreadable key keeps the field's default.
  void ReadFrom(const IniStore& ini);
  // Every field into the store.
  void WriteTo(IniStore& ini) const;

  // Reads the settings file at settingsPath (a missing file gives the defaults).
  bool Load(std::string* error = nullptr);
  // Writes the whole record into the settings file at settingsPath, keeping its other sections.
  bool Save(std::string* error = nullptr) const;

  friend bool operator==(const PreferenceSettings&, const PreferenceSettings&) = default;
};

}  // namespace vesk
