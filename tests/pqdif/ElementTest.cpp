/*
 * Tests PQDIF elements: raw values of each physical type read as a double, typed getters on
 * scalars, text in one- and two-byte characters, collections that keep children in tag order,
 * vectors whose count survives a type change, and the factory that builds an element from its type
 * code. Each test builds elements in memory and reads them back through the same classes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "pqdif/Element.h"

using namespace pqdif;

// Each case is checked twice, by the free ValueAsReal and through a scalar set from the same
// bytes.
TEST(PqdifElement, ValueAsRealByPhysicalType) {
  struct Case {
    int type;
    std::vector<uint8_t> bytes;
    double expect;
  } cases[] = {
      {ID_PHYS_TYPE_INTEGER1, {0xFE}, -2.0},
      {ID_PHYS_TYPE_BOOLEAN1, {0xFF}, -1.0},
      {ID_PHYS_TYPE_CHAR1, {0x41}, 65.0},
      {ID_PHYS_TYPE_UNS_INTEGER1, {0xFE}, 254.0},
      {ID_PHYS_TYPE_INTEGER2, {0x00, 0x80}, -32768.0},
      {ID_PHYS_TYPE_UNS_INTEGER2, {0x00, 0x80}, 32768.0},
      {ID_PHYS_TYPE_INTEGER4, {0xFF, 0xFF, 0xFF, 0xFF}, -1.0},
      {ID_PHYS_TYPE_UNS_INTEGER4, {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295.0},
      {ID_PHYS_TYPE_REAL4, {0x00, 0x00, 0xC0, 0x3F}, 1.5},
      {ID_PHYS_TYPE_REAL8, {0, 0, 0, 0, 0, 0, 0x04, 0xC0}, -2.5},
      // day 25569 plus 43200 s is half a day later
      {ID_PHYS_TYPE_TIMESTAMPPQDIF, {0xE1, 0x63, 0, 0, 0, 0, 0, 0, 0, 0x18, 0xE5, 0x40}, 25569.5},
      {ID_PHYS_TYPE_COMPLEX8, {0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F}, 0.0},
      {ID_PHYS_TYPE_GUID, std::vector<uint8_t>(16, 7), 0.0},
  };
  for (auto& c : cases) {
    std::vector<uint8_t> padded = c.bytes;
    // Padding to 16 bytes lets every type read a full-sized buffer whatever its case supplied.
    padded.resize(16);
    // Starting from 99 shows that the expected value was actually written.
    double v = 99;
    ASSERT_TRUE(ValueAsReal(c.type, padded.data(), v)) << c.type;
    EXPECT_DOUBLE_EQ(v, c.expect) << c.type;
    CPQDIF_E_Scalar s(tagBlank);
    s.Set(c.type, padded.data());
    ASSERT_TRUE(s.GetValueAsReal(v));
    EXPECT_DOUBLE_EQ(v, c.expect) << c.type;
  }
  double v;
  uint8_t zero[16] = {};
  // An unknown type reports failure.
  EXPECT_FALSE(ValueAsReal(99, zero, v));
}

TEST(PqdifElement, TypedGettersRefuseOtherTypes) {
  CPQDIF_E_Collection c(tagRecDataSource);
  c.AddReal8(tagSeriesNominalQuantity, 120.0);
  c.AddUInt4(tagPhaseID, 3);
  uint32_t u = 0;
  double d = 0;
  // A getter for one type fails on a scalar of another, even when the value would fit.
  EXPECT_FALSE(c.FindScalar(tagSeriesNominalQuantity)->GetUInt4(u));
  EXPECT_FALSE(c.FindScalar(tagPhaseID)->GetReal8(d));
  EXPECT_TRUE(c.FindScalar(tagPhaseID)->GetUInt4(u));
  EXPECT_EQ(u, 3u);
  int type;
  uint8_t raw[16];
  // A default-constructed scalar holds no value, so GetRaw fails.
  EXPECT_FALSE(CPQDIF_E_Scalar().GetRaw(type, raw));
}

TEST(PqdifElement, TextInChar1AndChar2) {
  CPQDIF_E_Collection c(tagContainer);
  auto& t1 = c.AddText(tagTitle, "abc");
  // The count of 4 includes the terminating zero.
  EXPECT_EQ(t1.GetCount(), 4u);
  EXPECT_EQ(t1.GetData()[3], 0);
  std::string s;
  ASSERT_TRUE(t1.GetText(s));
  EXPECT_EQ(s, "abc");

  auto& t2 = c.AddText(tagAuthor, "x\xE9y", true);  // a byte above 127 widens as a signed byte
  EXPECT_EQ(t2.GetPhysicalType(), ID_PHYS_TYPE_CHAR2);
  // CHAR2 stores 2 bytes per character, the zero included. The second character starts at byte 2,
  // and the signed byte 0xE9 becomes -23 there.
  EXPECT_EQ(t2.GetCount(), 4u);
  int16_t unit;
  std::memcpy(&unit, t2.GetData() + 2, 2);
  EXPECT_EQ(unit, int16_t(-23));
  // GetText narrows each unit back to one byte, giving the original string.
  ASSERT_TRUE(t2.GetText(s));
  EXPECT_EQ(s, "x\xE9y");

  // CHAR1 text without a terminating zero stops at the vector's end.
  CPQDIF_E_Vector raw(tagNotes);
  raw.Assign(ID_PHYS_TYPE_CHAR1, "hello", 5);
  ASSERT_TRUE(raw.GetText(s));
  EXPECT_EQ(s, "hello");
  raw.Assign(ID_PHYS_TYPE_REAL8, nullptr, 1);
  // A REAL8 vector is not text, so GetText fails.
  EXPECT_FALSE(raw.GetText(s));
}

TEST(PqdifElement, RepeatedTagsKeepTheirOrderAndFindGivesTheFirst) {
  CPQDIF_E_Collection defs(tagChannelDefns);
  // Insert tags out of order; children end up sorted by tag, equal tags in insertion order.
  defs.AddUInt4(tagPhaseID, 1);
  for (uint32_t i = 0; i < 3; ++i) defs.AddCollection(tagOneChannelDefn).AddUInt4(tagChannelDefnIdx, i);
  defs.AddUInt4(tagPhaseID, 2);
  defs.AddText(tagChannelName, "n");
  // Six children: two phase ids, three channel definitions and one name.
  ASSERT_EQ(defs.GetCount(), 6);
  for (int i = 1; i < defs.GetCount(); ++i)
    EXPECT_FALSE(defs.GetElement(i)->GetTag() < defs.GetElement(i - 1)->GetTag());
  uint32_t v;
  // With two tagPhaseID children, FindScalar returns the first inserted, value 1.
  defs.FindScalar(tagPhaseID)->GetUInt4(v);
  EXPECT_EQ(v, 1u);
  std::vector<uint32_t> order;
  for (auto& e : defs.Children())
    if (e->GetTag() == tagOneChannelDefn) {
      static_cast<CPQDIF_E_Collection&>(*e).FindScalar(tagChannelDefnIdx)->GetUInt4(v);
      order.push_back(v);
    }
  EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2}));
  // The element type filter excludes the phase scalars, so asking for a vector finds none.
  EXPECT_EQ(defs.Find(tagPhaseID, ID_ELEMENT_TYPE_VECTOR), nullptr);
  // Index 6 equals the count and is out of range, as is -1.
  EXPECT_EQ(defs.GetElement(6), nullptr);
  EXPECT_EQ(defs.GetElement(-1), nullptr);

  // Set replaces the first of a tag in place.
  defs.Set(std::make_unique<CPQDIF_E_Scalar>(tagPhaseID, ID_PHYS_TYPE_UNS_INTEGER4));
  defs.FindScalar(tagPhaseID)->GetUInt4(v);
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(defs.GetCount(), 6);
}

TEST(PqdifElement, VectorAccessAndTypeChange) {
  CPQDIF_E_Vector v(tagSeriesValues);
  const uint32_t in[3] = {7, 8, 9};
  v.SetUInt4Values(in);
  uint32_t out[5] = {};
  // Only the 3 stored values are copied, though 5 fit.
  EXPECT_EQ(v.GetUInt4Values(out, 5), 3u);
  EXPECT_EQ(out[2], 9u);
  double d;
  EXPECT_TRUE(v.GetValueAsReal(2, d));
  EXPECT_EQ(d, 9.0);
  // Index 3 is one past the end, so both reads fail.
  EXPECT_FALSE(v.GetValueAsReal(3, d));
  uint8_t buf[16];
  EXPECT_FALSE(v.GetValue(3, buf));
  // Changing the type keeps the count.
  v.SetPhysicalType(ID_PHYS_TYPE_REAL8);
  EXPECT_EQ(v.GetCount(), 3u);
  // Three values at 8 bytes each make 24 bytes.
  EXPECT_EQ(v.GetDataSize(), 24u);
  EXPECT_TRUE(v.SetReal8(1, 2.5));
  EXPECT_TRUE(v.GetReal8(1, d));
  EXPECT_EQ(d, 2.5);
  EXPECT_FALSE(v.SetReal8(3, 1.0));
  // The vector is no longer UINT4, so nothing is copied.
  EXPECT_EQ(v.GetUInt4Values(out, 5), 0u);
}

TEST(PqdifElement, FactoryMakesTheThreeKindsOnly) {
  // Type codes 1 to 3 build elements of that type, and 0 and 4 give null.
  EXPECT_EQ(MakeElement(1)->GetElementType(), 1);
  EXPECT_EQ(MakeElement(2)->GetElementType(), 2);
  EXPECT_EQ(MakeElement(3)->GetElementType(), 3);
  EXPECT_EQ(MakeElement(0), nullptr);
  EXPECT_EQ(MakeElement(4), nullptr);
}
