// Tile and Cascade placements: every window inside the workspace whatever the count and size.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "vesk32/app/WindowLayout.h"

namespace vesk {
namespace {

bool Inside(const LayoutRect& r, int width, int height) {
  return r.x >= 0 && r.y >= 0 && r.width >= 0 && r.height >= 0 && r.x + r.width <= width &&
         r.y + r.height <= height;
}

bool Overlap(const LayoutRect& a, const LayoutRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

struct AreaCase {
  int count, width, height;
};

// Counts around the square numbers, wide, tall, tiny and odd-sized areas.
const AreaCase kAreas[] = {{1, 1024, 700}, {2, 1024, 700},   {3, 1024, 700}, {4, 1024, 700}, {5, 1024, 700},
                           {7, 1024, 700}, {10, 1920, 1000}, {17, 800, 600}, {2, 400, 900},  {5, 300, 1200},
                           {3, 7, 5},      {12, 3, 3},       {1, 0, 0},      {6, 1023, 697}};

TEST(WindowLayout, TileCoversTheAreaWithoutOverlapOrOverflow) {
  for (const AreaCase& c : kAreas) {
    SCOPED_TRACE(std::to_string(c.count) + " windows in " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    const auto rects = TileLayout(c.count, c.width, c.height);
    ASSERT_EQ(rects.size(), std::size_t(c.count));
    std::int64_t covered = 0;
    for (std::size_t i = 0; i < rects.size(); ++i) {
      EXPECT_TRUE(Inside(rects[i], c.width, c.height)) << "window " << i;
      covered += std::int64_t(rects[i].width) * rects[i].height;
      for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(Overlap(rects[i], rects[j])) << i << " and " << j;
    }
    // No overlap and the same total as the area: no gap is left either.
    EXPECT_EQ(covered, std::int64_t(c.width) * c.height);
  }
}

TEST(WindowLayout, TileShapes) {
  // One window fills the area; two share a wide area side by side and a tall one top and bottom.
  EXPECT_EQ(TileLayout(1, 1000, 600), (std::vector<LayoutRect>{{0, 0, 1000, 600}}));
  EXPECT_EQ(TileLayout(2, 1000, 600), (std::vector<LayoutRect>{{0, 0, 500, 600}, {500, 0, 500, 600}}));
  EXPECT_EQ(TileLayout(2, 600, 1000), (std::vector<LayoutRect>{{0, 0, 600, 500}, {0, 500, 600, 500}}));
  // Three: two on top, the third across the whole bottom.
  EXPECT_EQ(TileLayout(3, 1000, 600),
            (std::vector<LayoutRect>{{0, 0, 500, 300}, {500, 0, 500, 300}, {0, 300, 1000, 300}}));
  EXPECT_TRUE(TileLayout(0, 1000, 600).empty());
}

TEST(WindowLayout, CascadeStaysInsideAndWraps) {
  for (const AreaCase& c : kAreas) {
    SCOPED_TRACE(std::to_string(c.count) + " windows in " + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    const auto rects = CascadeLayout(c.count, c.width, c.height, 24, 300, 200);
    ASSERT_EQ(rects.size(), std::size_t(c.count));
    for (std::size_t i = 0; i < rects.size(); ++i) {
      EXPECT_TRUE(Inside(rects[i], c.width, c.height)) << "window " << i;
      // As large as the area allows, never below the minimum cut to the area.
      EXPECT_GE(rects[i].width, std::min(300, c.width));
      EXPECT_GE(rects[i].height, std::min(200, c.height));
    }
  }
  // 1024x700, minimum 300x200, step 24: (700-200)/24 = 20 steps fit, so 21 windows per round.
  const auto many = CascadeLayout(30, 1024, 700, 24, 300, 200);
  EXPECT_EQ(many[0], (LayoutRect{0, 0, 1024 - 20 * 24, 700 - 20 * 24}));
  EXPECT_EQ(many[20].x, 20 * 24);
  EXPECT_EQ(many[21].x, 0);  // the 22nd starts again at the corner
  EXPECT_EQ(many[29].y, 8 * 24);
  // Few windows stay large: three windows take all but two steps of the area.
  EXPECT_EQ(CascadeLayout(3, 1024, 700, 24, 300, 200)[2], (LayoutRect{48, 48, 1024 - 48, 700 - 48}));
}

}  // namespace
}  // namespace vesk
