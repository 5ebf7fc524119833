/*
 * Computes child-window rectangles for Tile and Cascade from the count and the area alone.
 * Negative sizes are clamped to zero, and a count of zero or less gives no rectangles. Each edge
 * is an integer fraction of the area, so neighbouring tiles meet exactly.
 */
#include "vesk32/app/WindowLayout.h"

#include <algorithm>
#include <cstdint>

namespace vesk {

std::vector<LayoutRect> TileLayout(int count, int width, int height) {
  std::vector<LayoutRect> rects;
  if (count <= 0) return rects;
  width = std::max(width, 0);
  height = std::max(height, 0);
  // The columns grow to the smallest value whose square reaches count, so 5 windows give 3
  // columns.
  int columns = 1;
  while (columns * columns < count) ++columns;
  const int rows = (count + columns - 1) / columns;
  // Bands across the short side: rows in a wide area, columns in a tall one.
  const bool tall = height > width;
  // The number of bands is ceil(count / columns), so 5 windows over 3 columns make 2 bands.
  const int lines = rows;
  // For 5 windows in 2 bands, base is 2 and extra is 1, so the first band holds 3 windows and the
  // second holds 2.
  const int base = count / lines, extra = count % lines;
  rects.reserve(std::size_t(count));
  for (int line = 0; line < lines; ++line) {
    const int inLine = base + (line < extra ? 1 : 0);
    for (int k = 0; k < inLine; ++k) {
      LayoutRect r;
      if (!tall) {
        // Each edge is computed from its index as floor(i * size / n), so rounding never
        // accumulates: a width of 100 split 3 ways gives x = 0, 33, 66 and widths 33, 33, 34. The
        // 64-bit product keeps large areas from overflowing.
        r.y = int(std::int64_t(line) * height / lines);
        r.height = int(std::int64_t(line + 1) * height / lines) - r.y;
        r.x = int(std::int64_t(k) * width / inLine);
        r.width = int(std::int64_t(k + 1) * width / inLine) - r.x;
      } else {
        r.x = int(std::int64_t(line) * width / lines);
        r.width = int(std::int64_t(line + 1) * width / lines) - r.x;
        r.y = int(std::int64_t(k) * height / inLine);
        r.height = int(std::int64_t(k + 1) * height / inLine) - r.y;
      }
      rects.push_back(r);
    }
  }
  return rects;
}

std::vector<LayoutRect> CascadeLayout(int count, int width, int height, int step, int minWidth,
                                      int minHeight) {
  std::vector<LayoutRect> rects;
  if (count <= 0) return rects;
  width = std::max(width, 0);
  height = std::max(height, 0);
  step = std::max(step, 1);
  minWidth = std::clamp(minWidth, 0, width);
  minHeight = std::clamp(minHeight, 0, height);
  // How many steps fit before a window would fall below the minimum size.
  const int room = std::min(width - minWidth, height - minHeight) / step;
  // room steps fit, so each round holds room + 1 windows, at least 1 and at most count. For an
  // 800x600 area with a 320x220 minimum and a step of 24, room = min(480, 380) / 24 = 15, so 16
  // windows fit per round.
  const int perRound = std::clamp(room + 1, 1, count);
  // With the numbers above, w = 800 - 15*24 = 440 and h = 600 - 360 = 240, so the last window of a
  // round ends exactly at the area's right and bottom edges.
  const int w = width - (perRound - 1) * step, h = height - (perRound - 1) * step;
  rects.reserve(std::size_t(count));
  for (int i = 0; i < count; ++i) {
    // Window i takes slot i mod perRound, so the 17th window of the example starts again at the
    // corner.
    const int j = i % perRound;
    rects.push_back({j * step, j * step, w, h});
  }
  return rects;
}

}  // namespace vesk
