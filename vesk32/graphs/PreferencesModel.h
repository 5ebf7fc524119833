#pragma once
// The "Preferences" dialog without widgets: texts and choices copied from a preference record,
// the inches/millimetres switch that converts the metafile size, the colour list, and OK, which
// checks the ranges and writes the values back. Also the program-wide record itself.
//
//   PreferencesModel m(ProgramPreferences());
//   m.SetInches(false);                 // "6" -> "152", labels "X (mm):"
//   if (m.Ok(ProgramPreferences())) ProgramPreferences().Save();
#include <cstdint>
#include <string>
#include <vector>

#include "vesk32/graphs/PreferenceSettings.h"

namespace vesk {

// The record every new graph, table and export reads; loaded from the settings file on first use.
PreferenceSettings& ProgramPreferences();

class PreferencesModel {
 public:
  explicit PreferencesModel(const PreferenceSettings& p);

  bool initialDB = false, initialCB = false, legend = true, filterPoints = false, lineStyles = true;
  bool evenOrders = false, nullGap = false, dateExport = true;
  int magDur = 0;                  // 0 CBEMA .. 5 PLC
  bool spectrumFit = true;         // spectra: X range fitted to the harmonics with content
  bool unitAxes = true;            // a second unit of superimposed curves on the right axis
  bool proposeNames = true;        // the calculator proposes free result names
  bool openOnLastType = false;     // the Open dialog starts on the last type chosen
  bool aboutAtStart = false;       // the About box at every start, not only the first
  std::string dateFormat = "iso";  // dates shown to the user: "iso", "locale" or "classic"
  // A load graphs its curves at once.
  bool graphAfterLoading = true;
  std::string wmfX, wmfY, baseFrequency, highestOrder;

  bool Inches() const { return inches_; }
  // Converts both size texts (÷ 25.4 to inches, × 25.4 to millimetres, "%.3g").
  void SetInches(bool inches);
  std::string XLabel() const { return inches_ ? "X (inches):" : "X (mm):"; }
  std::string YLabel() const { return inches_ ? "Y (inches):" : "Y (mm):"; }

  // The colour list: item texts and the colour entry of each item.
  static std::vector<std::string> ColorItems();
  static int ColorEntryOfItem(int item);
  int colorItem = 0;  // the selected item
  std::uint32_t SelectedColor() const;
  void SetSelectedColor(std::uint32_t bgr);
  const PreferenceSettings::Colors& Colors() const { return colors_; }
  void DefaultColors() { colors_ = PreferenceSettings::DefaultColors(palette_); }
  // The curve colour set (kPaletteClassic, kPaletteContrast): choosing one gives every curve
  // its colour from that set; the other colours stay.
  int Palette() const { return palette_; }
  void SetPalette(int palette);

  // Checks every range (the message names it) and copies the values into `p`; false keeps the
  // dialog open and leaves `p` unchanged.
  bool Ok(PreferenceSettings& p) const;

 private:
  bool inches_ = true;
  int palette_ = PreferenceSettings::kPaletteContrast;
  PreferenceSettings::Colors colors_{};
};

}  // namespace vesk
