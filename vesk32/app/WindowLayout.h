#pragma once
// Where the Window menu's Tile and Cascade put the child windows: every rectangle inside the
// workspace, so that no window ends up past its edge (the area's own arrangement grew columns
// beyond it when windows had a minimum size).
#include <vector>

namespace vesk {

struct LayoutRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

// `count` windows side by side in a `width` x `height` area: ceil(sqrt(count)) columns, the rows
// sharing the windows (the first rows take the odd one out), each row split evenly. The
// rectangles cover the area without gaps or overlap.
std::vector<LayoutRect> TileLayout(int count, int width, int height);

// `count` windows stepped down and right by `step` from the top-left corner, all of one size;
// when the next step would make a window smaller than `minWidth` x `minHeight`, the row of
// windows starts again at the corner. The minimum is cut to the area when the area is smaller.
std::vector<LayoutRect> CascadeLayout(int count, int width, int height, int step, int minWidth,
                                      int minHeight);

}  // namespace vesk
