/*
 * Backs the Preferences dialog with plain data. The constructor turns a preference record into
 * flags, an index and editable texts, the editing methods change only this copy, and Ok checks the
 * texts and then writes everything back into a record. Because the record passed in is not written
 * until Ok succeeds, abandoning the dialog needs no undo. Colour edits go through a list index
 * that ColorEntryOfItem maps onto the colour array, and SetPalette overwrites only the curve
 * entries. ProgramPreferences holds the one shared record, loaded from the default settings path
 * on its first call.
 */
#include "vesk32/graphs/PreferencesModel.h"

#include <optional>
#include <string_view>

#include "base/DateTimeText.h"
#include "base/IniStore.h"
#include "base/Messenger.h"
#include "base/Numbers.h"
#include "base/StringTable.h"

namespace vesk {
namespace {

// Three significant digits in the general format: 6 gives "6", 152.4 gives "152".
std::string G3(double v) {
  return FormatGeneral(v, 3);
}

// The whole text must be a number (blanks around it allowed).
bool ReadNumber(const std::string& text, double& out) {
  // On failure `out` keeps whatever it held before.
  const std::optional<double> v = ParseDouble(text);
  if (!v) return false;
  out = *v;
  return true;
}

// Accepts the text only when it parses, lies within lo..hi and, for integer checks, has no
// fraction; otherwise it beeps, shows the allowed range and returns false with `out` untouched.
// The range test runs before the cast to long, so that cast only sees values inside lo..hi.
// Example: "2.5" against 1..100 integer fails because double(long(2.5)) is 2, while "40" passes
// with out = 40.
bool CheckRange(const std::string& text, double lo, double hi, bool integer, double& out) {
  double v = 0;
  const bool ok = ReadNumber(text, v) && v >= lo && v <= hi && (!integer || v == double(long(v)));
  if (!ok) {
    // Integer bounds are printed truncated with %d, others with %g.
    const std::string msg = integer
                                ? FormatText("Please enter an integer between %d and %d.", int(lo), int(hi))
                                : FormatText("Please enter a number between %g and %g.", lo, hi);
    CurrentMessenger().Beep(0);
    CurrentMessenger().Message(LoadString(kIdsShortName), msg, MessageIcon::Exclamation);
    return false;
  }
  out = v;
  return true;
}

// List items 0..5 in display order; items 2 and 3 are swapped against the entry order, so "Text"
// (item 2) is kText = 3 and "Grid and Ticks" (item 3) is kForeground = 2, and kUnused has no item.
constexpr int kItemEntries[] = {PreferenceSettings::kDesktop, PreferenceSettings::kBackground,
                                PreferenceSettings::kText,    PreferenceSettings::kForeground,
                                PreferenceSettings::kXAxis,   PreferenceSettings::kYAxis};

}  // namespace

// The static local is built once, on the first call, and every caller gets the same record; the
// result of Load is discarded, so a missing file leaves the defaults.
PreferenceSettings& ProgramPreferences() {
  static PreferenceSettings prefs = [] {
    PreferenceSettings p;
    p.settingsPath = IniStore::DefaultPath();
    p.Load();
    return p;
  }();
  return prefs;
}

// Every int flag becomes true when nonzero. MagDur outside 0..5 falls back to 0, any palette but
// classic becomes contrast, and the range is fit unless it is exactly kSpectrumFull. dateFormat
// goes through the style parser, with Iso passed as the fallback, and back to a name. Numbers
// become texts: WmfX 6 gives "6" and HighestHarmonic 25 gives "25".
PreferencesModel::PreferencesModel(const PreferenceSettings& p)
    : initialDB(p.InitialDB != 0),
      initialCB(p.InitialCB != 0),
      legend(p.LegendActive != 0),
      filterPoints(p.FilterPoints != 0),
      lineStyles(p.LineStyles != 0),
      evenOrders(p.EvenHarmonics != 0),
      nullGap(p.NullGap != 0),
      dateExport(p.DateExport != 0),
      magDur(p.MagDur >= 0 && p.MagDur <= 5 ? p.MagDur : 0),
      spectrumFit(p.SpectrumRange != PreferenceSettings::kSpectrumFull),
      unitAxes(p.UnitAxes != 0),
      proposeNames(p.CalcProposeNames != 0),
      openOnLastType(p.OpenOnLastType != 0),
      aboutAtStart(p.ShowAboutAtStart != 0),
      dateFormat(DateStyleName(DateStyleFromName(p.DateFormat, DateStyle::Iso))),
      graphAfterLoading(p.GraphAfterLoading != 0),
      wmfX(G3(p.WmfX)),
      wmfY(G3(p.WmfY)),
      baseFrequency(G3(p.BaseFrequency)),
      highestOrder(FormatText("%d", p.HighestHarmonic)),
      inches_(p.WmfInches != 0),
      palette_(p.Palette == PreferenceSettings::kPaletteClassic ? PreferenceSettings::kPaletteClassic
                                                                : PreferenceSettings::kPaletteContrast),
      colors_(p.colors) {}

// Choosing the unit already in use returns early, so the texts are never converted twice. Each
// text is read for its leading number and rescaled: 6 inches gives 152.4 mm, shown as "152";
// switching back gives 152 / 25.4 = 5.98, so a round trip can lose digits.
void PreferencesModel::SetInches(bool inches) {
  if (inches == inches_) return;
  inches_ = inches;
  for (std::string* t : {&wmfX, &wmfY}) {
    const double v = LeadingDouble(*t);
    *t = G3(inches ? v / 25.4 : v * 25.4);
  }
}

// Only entries kCurve1..kCurve1 + 15 (7..22) are replaced; backgrounds, text, grid and axis
// colours keep their edited values.
void PreferencesModel::SetPalette(int palette) {
  palette_ = palette == PreferenceSettings::kPaletteClassic ? PreferenceSettings::kPaletteClassic
                                                            : PreferenceSettings::kPaletteContrast;
  const auto curves = PreferenceSettings::PaletteColors(palette_);
  for (std::size_t i = 0; i < curves.size(); ++i) colors_[PreferenceSettings::kCurve1 + i] = curves[i];
}

// Six fixed items in the kItemEntries order, then "Curve 1".."Curve 16", 22 items in all; item i
// shows the colour of ColorEntryOfItem(i).
std::vector<std::string> PreferencesModel::ColorItems() {
  std::vector<std::string> items = {"Window Background", "Graph Background", "Text",
                                    "Grid and Ticks",    "X Axis",           "Y Axes"};
  for (int i = 1; i <= 16; ++i) items.push_back(FormatText("Curve %d", i));
  return items;
}

// A negative item gives the window background; items from 6 up map to curves, clamped so that item
// 21 and anything higher give the last curve, entry 22. Example: item 9 gives kCurve1 + 3 = entry
// 10.
int PreferencesModel::ColorEntryOfItem(int item) {
  if (item < 0) return PreferenceSettings::kDesktop;
  if (item < 6) return kItemEntries[item];
  return PreferenceSettings::kCurve1 + (item - 6 < 16 ? item - 6 : 15);
}

std::uint32_t PreferencesModel::SelectedColor() const {
  return colors_[std::size_t(ColorEntryOfItem(colorItem))];
}

void PreferencesModel::SetSelectedColor(std::uint32_t bgr) {
  // Masking clears the top byte so only the 0x00BBGGRR bits are stored.
  colors_[std::size_t(ColorEntryOfItem(colorItem))] = bgr & 0xFFFFFFu;
}

bool PreferencesModel::Ok(PreferenceSettings& p) const {
  double x = 0, y = 0, f = 0, h = 0;
  // The four texts are checked in this order and the first failure stops the rest, so only one
  // message appears; `p` is written only after all four pass.
  if (!CheckRange(wmfX, 1.0, 500.0, false, x) || !CheckRange(wmfY, 1.0, 500.0, false, y) ||
      !CheckRange(baseFrequency, 0.1, 440.0, false, f) || !CheckRange(highestOrder, 1, 100, true, h))
    return false;
  p.InitialDB = initialDB;
  p.InitialCB = initialCB;
  p.LegendActive = legend;
  p.FilterPoints = filterPoints;
  p.LineStyles = lineStyles;
  p.WmfX = x;
  p.WmfY = y;
  p.WmfInches = inches_;
  p.BaseFrequency = f;
  // h passed the integer check, so the cast drops no fraction.
  p.HighestHarmonic = int(h);
  p.EvenHarmonics = evenOrders;
  p.MagDur = magDur;
  p.NullGap = nullGap;
  p.DateExport = dateExport;
  p.colors = colors_;
  p.Palette = palette_;
  p.SpectrumRange = spectrumFit ? PreferenceSettings::kSpectrumFit : PreferenceSettings::kSpectrumFull;
  // Flags are stored as 0 or 1, the form the settings record keeps.
  p.UnitAxes = unitAxes ? 1 : 0;
  p.GraphAfterLoading = graphAfterLoading ? 1 : 0;
  p.CalcProposeNames = proposeNames ? 1 : 0;
  p.OpenOnLastType = openOnLastType ? 1 : 0;
  p.ShowAboutAtStart = aboutAtStart ? 1 : 0;
  p.DateFormat = dateFormat;
  return true;
}

}  // namespace vesk
