#pragma once
// The "Graph Grid" dialog without a window: the style buttons in the order the dialog shows
// them ("Thin Lines", "Thick Lines", "Dotted Lines", "Dashed Lines") and the record OK stores.
#include "vesk32/graphs/PreferenceSettings.h"

namespace vesk {

class GraphGridDialogModel {
 public:
  static constexpr int kButtonCount = 4;

  explicit GraphGridDialogModel(const GridSettings& record);

  // Line style stored by button b (thin 1, thick 0, dotted 3, dashed 2); -1 for no button.
  static int StyleOfButton(int button);
  // The button of a stored style; -1 when the style is unknown (no button checked).
  static int ButtonOfStyle(int style);

  int styleButton = -1;
  bool inFront = false;
  bool majorX = false, minorX = false, majorY = false, minorY = false;

  // The record OK stores; with no button checked the stored style is kept.
  GridSettings Result() const;

 private:
  GridSettings original_;
};

}  // namespace vesk
