// Samples shared between copies until one of them is written: a write through any copy never
// shows in another, and reading through a const copy keeps the sharing.
#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "vesk32/stack/CurveArray.h"
#include "vesk32/stack/SampleVector.h"

namespace vesk {
namespace {

// Each case starts from a fresh const original and a copy that still shares it. It writes through
// the copy by one route, then checks the copy's new contents, that the original is untouched and
// that the sharing has ended.
TEST(SampleVector, EveryKindOfWriteCopiesFirstAndLeavesTheOtherCopyAlone) {
  struct Case {
    const char* name;
    std::function<void(SampleVector&)> write;
    std::vector<float> expected;  // the written copy afterwards
  };
  const Case cases[] = {
      {"element", [](SampleVector& v) { v[1] = 9; }, {1, 9, 3}},
      {"front and back", [](SampleVector& v) { v.front() = 7, v.back() = 8; }, {7, 2, 8}},
      {"through data()", [](SampleVector& v) { v.data()[2] = 5; }, {1, 2, 5}},
      {"range for",
       [](SampleVector& v) {
         for (float& f : v) f += 1;
       },
       {2, 3, 4}},
      {"push_back", [](SampleVector& v) { v.push_back(4); }, {1, 2, 3, 4}},
      {"resize", [](SampleVector& v) { v.resize(1); }, {1}},
      {"assign", [](SampleVector& v) { v.assign(2, 0.5f); }, {0.5f, 0.5f}},
      {"as a vector",
       [](SampleVector& v) {
         // A mutable std::vector reference gives full write access, so the cast itself must end
         // the sharing; inserting 0 at the front of {1, 2, 3} gives {0, 1, 2, 3}.
         static_cast<std::vector<float>&>(v).insert(static_cast<std::vector<float>&>(v).begin(), 0);
       },
       {0, 1, 2, 3}},
      {"replaced", [](SampleVector& v) { v = std::vector<float>{6}; }, {6}},
      {"cleared", [](SampleVector& v) { v.clear(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SampleVector original(std::vector<float>{1, 2, 3});
    SampleVector copy = original;
    // ASSERT rather than EXPECT: if the copy never shared, the final SharesWith check would pass
    // without proving anything.
    ASSERT_TRUE(copy.SharesWith(original));
    c.write(copy);
    EXPECT_EQ(copy.Vector(), c.expected);
    EXPECT_EQ(original.Vector(), (std::vector<float>{1, 2, 3}));
    EXPECT_FALSE(copy.SharesWith(original));
  }
}

TEST(SampleVector, ConstReadsShareAndAnUnsharedWriteCopiesNothing) {
  SampleVector a(std::vector<float>{1, 2, 3});
  SampleVector b = a;
  const SampleVector& cb = b;
  float sum = 0;
  for (float f : cb) sum += f;
  const std::span<const float> view(cb);
  const std::vector<float>& asVector = cb;
  // Five reads through the const reference: the sum 1 + 2 + 3 = 6, then 3, 1, 2 and 3, so 15 in
  // all; none of them may end the sharing.
  EXPECT_EQ(sum + view[2] + asVector[0] + cb[1] + cb.back(), 6 + 3 + 1 + 2 + 3);
  EXPECT_TRUE(b.SharesWith(a));
  // The only owner writes in place: pointers into it stay valid.
  SampleVector c(std::vector<float>{4, 5});
  // std::as_const picks the const data(), so taking the pointer is not itself a write.
  const float* before = std::as_const(c).data();
  c[0] = 6;
  EXPECT_EQ(std::as_const(c).data(), before);
  EXPECT_EQ(c, (std::vector<float>{6, 5}));
}

TEST(SampleVector, CurveArrayCopiesShareSamplesButNotTheirRange) {
  CurveArray a(std::vector<float>{-1, 4, 2});
  CurveArray b = a;
  EXPECT_TRUE(b.samples.SharesWith(a.samples));
  b.ComputeMinMax();  // reads only
  EXPECT_TRUE(b.samples.SharesWith(a.samples));
  b.samples[0] = -5;
  b.ComputeMinMax();
  EXPECT_EQ(b.min, -5.0f);
  // a was never passed to ComputeMinMax here, so its -1 is the range the test expects from
  // construction; b's recomputed range stays in b alone.
  EXPECT_EQ(a.min, -1.0f);
  EXPECT_EQ(a.samples, (std::vector<float>{-1, 4, 2}));
}

}  // namespace
}  // namespace vesk
