/*
 * Tests the PQDIF dictionary: GUID parsing and printing against the stored byte order, names
 * looked up from tag and identifier GUIDs or integer codes and back again, physical type names and
 * sizes, prefix listings for pickers, and conversion between Unix seconds and the day-plus-seconds
 * timestamp. Lookups that find nothing give the text "< Unrecognized >" rather than failing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "pqdif/Dictionary.h"
#include "pqdif/PhysicalTypes.h"

using namespace pqdif;

TEST(PqdifDictionary, GuidTextAndStoredBytesAgree) {
  // The record signature's text form and its stored bytes, as the file format defines them.
  auto g = Guid::Parse("{4A111440-E49F-11CF-9900-505144494600}");
  ASSERT_TRUE(g);
  const uint8_t stored[16] = {0x40, 0x14, 0x11, 0x4A, 0x9F, 0xE4, 0xCF, 0x11,
                              0x99, 0x00, 0x50, 0x51, 0x44, 0x49, 0x46, 0x00};
  EXPECT_EQ(0, std::memcmp(g->b.data(), stored, 16));
  EXPECT_EQ(g->ToString(), "{4A111440-E49F-11CF-9900-505144494600}");
  // A GUID one hex digit short and one with a non-hex digit are both refused.
  EXPECT_FALSE(Guid::Parse("{4A111440-E49F-11CF-9900-50514449460}"));
  EXPECT_FALSE(Guid::Parse("{4A111440-E49F-11CF-9900-50514449460G}"));
}

TEST(PqdifDictionary, NamesOfTagsAndIdentifiers) {
  struct Case {
    const char* guidText;
    std::string_view (*lookup)(const Guid&);
    const char* name;
  } cases[] = {
      {"{89738606-F1C3-11CF-9D89-0080C72E70A3}", TagName, "tagContainer"},
      {"{89738618-F1C3-11CF-9D89-0080C72E70A3}", TagName, "< Blank >"},
      {"{8973861A-F1C3-11CF-9D89-0080C72E70A3}", TagName, "tagRecObservation"},
      {"{B48D858C-F5F5-11CF-9D89-0080C72E70A3}", TagName, "tagRecMonitorSettings"},
      {"{67F6AF80-F753-11CF-9D89-0080C72E70A3}", GuidIdName, "ID_QT_WAVEFORM"},
      {"{00000000-0000-0000-0000-000000000001}", TagName, "< Unrecognized >"},
      {"{00000000-0000-0000-0000-000000000001}", GuidIdName, "< Unrecognized >"},
  };
  // The same unknown GUID gives "< Unrecognized >" from both TagName and GuidIdName.
  for (auto& c : cases) EXPECT_EQ(c.lookup(*Guid::Parse(c.guidText)), c.name) << c.guidText;

  // Integer identifiers are looked up under their tag. The value 1 names a phase under tagPhaseID
  // but is unrecognised under tagContainer.
  EXPECT_EQ(IntIdName(tagPhaseID, 1), "ID_PHASE_AN");
  EXPECT_EQ(IntIdName(tagCompressionStyleID, 2), "ID_COMP_STYLE_RECORDLEVEL");
  EXPECT_EQ(IntIdName(tagCompressionAlgorithmID, 64), "ID_COMP_ALG_PKZIPCL");
  EXPECT_EQ(IntIdName(tagPhaseID, 123456), "< Unrecognized >");
  EXPECT_EQ(IntIdName(tagContainer, 1), "< Unrecognized >");
  EXPECT_EQ(PhysicalTypeName(41), "REAL8");
  EXPECT_EQ(PhysicalTypeName(99), "< Unrecognized >");

  // Our own vendor and equipment identifiers are entered with their tags.
  EXPECT_EQ(GuidIdName(ID_VENDOR_VESK), "ID_VENDOR_VESK");
  EXPECT_EQ(GuidIdTag(ID_EQUIP_TABULON), tagEquipmentID);
  EXPECT_EQ(GuidIdTag(ID_EQUIP_VESK32), tagEquipmentID);
  EXPECT_EQ(*GuidIdByName("ID_QT_WAVEFORM"), ID_QT_WAVEFORM);
  // The reverse lookups return the GUID or integer entered under the name.
  EXPECT_EQ(*IntIdByName("ID_PHASE_BN"), 2u);
}

TEST(PqdifDictionary, PhysicalTypeSizes) {
  // Ids not in the table (0, 69, 70, -5) give a size of 1.
  const std::pair<int, int> sizes[] = {{1, 1},   {2, 2},   {3, 4},   {10, 1}, {11, 2}, {20, 1}, {21, 2},
                                       {22, 4},  {30, 1},  {31, 2},  {32, 4}, {40, 4}, {41, 8}, {42, 8},
                                       {43, 16}, {50, 12}, {60, 16}, {0, 1},  {69, 1}, {70, 1}, {-5, 1}};
  for (auto [id, size] : sizes) EXPECT_EQ(PhysicalTypeSize(id), size) << id;
}

TEST(PqdifDictionary, ListingByPrefixCutsThePrefix) {
  // ListByPrefix keeps the full name and puts the text after the prefix in text. Each item also
  // records its tag and whether its value is a GUID or an integer.
  auto qt = ListByPrefix("ID_QT_");
  auto it = std::find_if(qt.begin(), qt.end(), [](const PickItem& p) { return p.text == "WAVEFORM"; });
  ASSERT_NE(it, qt.end());
  EXPECT_TRUE(it->guidValued);
  EXPECT_EQ(it->guid, ID_QT_WAVEFORM);
  for (auto& p : qt) EXPECT_NE(p.name.find("ID_QT_"), std::string_view::npos);

  auto phases = ListByPrefix("ID_PHASE_");
  auto an = std::find_if(phases.begin(), phases.end(), [](const PickItem& p) { return p.text == "AN"; });
  ASSERT_NE(an, phases.end());
  EXPECT_FALSE(an->guidValued);
  EXPECT_EQ(an->value, 1u);
  EXPECT_EQ(an->tag, tagPhaseID);
  EXPECT_TRUE(ListByPrefix("NO_SUCH_PREFIX_").empty());
}

TEST(PqdifDictionary, TimestampOfTheUnixEpoch) {
  auto t = TimestampPQDIF::FromUnixSeconds(0);
  EXPECT_EQ(t.days, 25569u);
  EXPECT_EQ(t.seconds, 0.0);
  // 2024-03-01T12:00:00Z
  auto u = TimestampPQDIF::FromUnixSeconds(1709294400);
  EXPECT_EQ(u.days, 45352u);
  EXPECT_EQ(u.seconds, 43200.0);
  EXPECT_DOUBLE_EQ(u.ToUnixSeconds(), 1709294400.0);
  EXPECT_DOUBLE_EQ(u.AsDays(), 45352.5);
  // One second before the epoch falls on the previous day at 86399 s, so seconds never go
  // negative.
  auto before = TimestampPQDIF::FromUnixSeconds(-1);
  EXPECT_EQ(before.days, 25568u);
  EXPECT_EQ(before.seconds, 86399.0);
}

TEST(PqdifDictionary, TimestampMovedAcrossMidnight) {
  struct Case {
    const char* what;
    TimestampPQDIF from;
    double by;
    TimestampPQDIF expected;
  };
  // AddSeconds carries into days both ways. 86399.5 + 1 gives 86400.5, which becomes the next day
  // at 0.5, and 0.5 - 1 becomes the previous day at 86399.5.
  const Case cases[] = {
      {"within the day", {45352, 100.0}, 0.25, {45352, 100.25}},
      {"past midnight", {45352, 86399.5}, 1.0, {45353, 0.5}},
      {"several days on", {45352, 0.0}, 3 * 86400.0 + 7.0, {45355, 7.0}},
      {"back before midnight", {45352, 0.5}, -1.0, {45351, 86399.5}},
  };
  for (const Case& c : cases) {
    const TimestampPQDIF t = c.from.AddSeconds(c.by);
    EXPECT_EQ(t.days, c.expected.days) << c.what;
    EXPECT_DOUBLE_EQ(t.seconds, c.expected.seconds) << c.what;
  }
}
