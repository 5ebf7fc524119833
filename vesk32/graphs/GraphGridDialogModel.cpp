/*
 * Maps the four style buttons to stored line-style numbers through kStyles, and copies a
 * GridSettings record into public flags the dialog edits. Result rebuilds a record from those
 * flags on top of the saved original, so fields the dialog does not show survive.
 */
#include "vesk32/graphs/GraphGridDialogModel.h"

namespace vesk {
namespace {
// The index is the button position and the value is the stored style; the values are distinct, so
// ButtonOfStyle is the exact inverse.
constexpr int kStyles[GraphGridDialogModel::kButtonCount] = {1, 0, 3, 2};
}

GraphGridDialogModel::GraphGridDialogModel(const GridSettings& r)
    : styleButton(ButtonOfStyle(r.lineStyle)),
      inFront(r.front != 0),
      majorX(r.majorX != 0),
      minorX(r.minorX != 0),
      majorY(r.majorY != 0),
      minorY(r.minorY != 0),
      original_(r) {}

int GraphGridDialogModel::StyleOfButton(int button) {
  return button >= 0 && button < kButtonCount ? kStyles[button] : -1;
}

int GraphGridDialogModel::ButtonOfStyle(int style) {
  for (int b = 0; b < kButtonCount; ++b)
    if (kStyles[b] == style) return b;
  return -1;
}

GridSettings GraphGridDialogModel::Result() const {
  GridSettings r = original_;
  // When styleButton is -1 or out of range, StyleOfButton gives -1 and the original lineStyle
  // stays.
  if (int s = StyleOfButton(styleButton); s >= 0) r.lineStyle = s;
  r.front = inFront;
  r.majorX = majorX;
  r.minorX = minorX;
  r.majorY = majorY;
  r.minorY = minorY;
  return r;
}

}  // namespace vesk
