/*
 * Tests the file layer: element trees are written by PqdifWriter, read back by CPQDIF_PC_FlatFile
 * from memory or disk, and compared with Equals. BlockList::Encode(...).Flatten() and
 * PQController::DecodeBody check the body bytes directly. A collection block is a 4-byte count
 * followed by 28-byte element headers: tag, element type, physical type, embedded flag, then the
 * value or a link and size. A record header is 64 bytes, with the body size at offset 36 and the
 * next record's offset at 40. Other cases damage counts, links, chains and compressed streams, and
 * check that reading stays bounded, keeps earlier data and warns.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "pqdif/PQController.h"
#include "pqdif/PqdifTestUtil.h"
#include "pqdif/Record.h"

using namespace pqdif;
using namespace pqdif::test;

namespace {

// An observation using every physical type as scalars and vectors, CHAR1/CHAR2 text,
// nested collections and repeated tags.
CPQDIF_E_Collection RichObservation() {
  CPQDIF_E_Collection obs(tagRecObservation);
  obs.AddText(tagObservationName, "Round trip");
  obs.AddText(tagNotes, "wide text", true);
  obs.AddTimestamp(tagTimeStart, TimestampPQDIF{45352, 43200.25});
  obs.AddUInt4(tagTriggerMethodID, 1);
  obs.AddGuid(tagDisturbanceCategoryID, ID_QT_WAVEFORM);
  auto& insts = obs.AddCollection(tagChannelInstances);
  // Physical type codes; every series carries one scalar and one vector of each.
  const int types[] = {1, 2, 3, 10, 11, 20, 21, 22, 30, 31, 32, 40, 41, 42, 43, 50, 60};
  for (int k = 0; k < 3; ++k) {
    auto& inst = insts.AddCollection(tagOneChannelInst);
    inst.AddUInt4(tagChannelDefnIdx, uint32_t(k));
    auto& sers = inst.AddCollection(tagSeriesInstances);
    for (int t : types) {
      auto& ser = sers.AddCollection(tagOneSeriesInstance);
      uint8_t value[16];
      // The bytes depend on type, position and channel, so data moved between series or channels
      // would fail Equals.
      for (int b = 0; b < 16; ++b) value[b] = uint8_t(t * 7 + b + k);
      ser.AddScalar(tagSeriesScale, t, value);
      // The type size times 5 + t + 100k values gives each series and channel its own count; type
      // 3 in channel 2 holds 5 + 3 + 200 = 208 values.
      std::vector<uint8_t> data(size_t(PhysicalTypeSize(t)) * size_t(5 + t + k * 100));
      for (size_t b = 0; b < data.size(); ++b) data[b] = uint8_t(b * 31 + t);
      ser.AddVector(tagSeriesValues, t, data.data(), data.size() / size_t(PhysicalTypeSize(t)));
    }
  }
  obs.AddCollection(tagChannelInstances);  // a second, empty collection of the same tag
  return obs;
}

}  // namespace

// Writes the container, a data source and the rich observation twice, once with record-level zlib
// and once stored. Every record must compare equal and raise no warning.
TEST(PqdifPhysical, RoundTripOfEveryTypeCompressedAndStored) {
  for (bool zlib : {true, false}) {
    SCOPED_TRACE(zlib ? "zlib" : "stored");
    CPQDIF_E_Collection container = Container(zlib);
    CPQDIF_E_Collection ds(tagRecDataSource);
    ds.AddText(tagNameDS, "source");
    CPQDIF_E_Collection obs = RichObservation();
    auto bytes = WriteFile({{tagContainer, &container},
                            {tagRecDataSource, &ds},
                            {tagRecObservation, &obs},
                            {tagRecObservation, &obs}});
    ASSERT_FALSE(bytes.empty());
    auto o = OpenMemory(bytes);
    ASSERT_TRUE(o->ok);
    ASSERT_EQ(o->file.GetRecordCount(), 4);
    // The algorithm is reported as 1 with zlib and 0 when stored.
    EXPECT_EQ(o->file.GetCompressionAlgorithm(), zlib ? 1u : 0u);
    const CPQDIF_E_Collection* want[] = {&container, &ds, &obs, &obs};
    for (int i = 0; i < 4; ++i) {
      auto* rec = o->file.GetRecordWithBody(i);
      ASSERT_NE(rec, nullptr);
      EXPECT_TRUE(rec->GetBody()->Equals(*want[i])) << "record " << i;
      EXPECT_TRUE(rec->GetWarning().empty()) << rec->GetWarning();
    }
    EXPECT_TRUE(o->file.GetWarnings().empty());

    // Header fields as the writer must lay them out.
    auto* c = o->file.GetRecord(0);
    EXPECT_EQ(c->GetHeader().checksum, 0u);
    // The next record starts right after the container's 64-byte header and body.
    EXPECT_EQ(c->GetHeader().nextOffset, 64 + c->GetHeader().bodySize);
    auto* last = o->file.GetRecord(3);
    // The last record's next offset is 0, and its body ends exactly at the end of the file.
    EXPECT_EQ(last->GetHeader().nextOffset, 0u);
    EXPECT_EQ(last->GetOffset() + 64 + last->GetHeader().bodySize, bytes.size());
    auto* second = o->file.GetRecord(2);
    if (zlib) {
      // The checksum is CRC-32 of the uncompressed body.
      auto flat = BlockList::Encode(obs).Flatten();
      // Record 2 is an observation; its checksum is CRC-32 over the flattened body before
      // compression.
      EXPECT_EQ(second->GetHeader().checksum, uint32_t(crc32(0, flat.data(), uInt(flat.size()))));
      // bodySize is the stored, compressed length.
      EXPECT_LT(second->GetHeader().bodySize, flat.size());
    }
  }
}

TEST(PqdifPhysical, EncodingOfHeadersAndBlocks) {
  CPQDIF_E_Collection root(tagRecDataSource);
  root.AddReal8(tagSeriesNominalQuantity, -2.5);                // embedded, 8 bytes
  root.AddUInt4(tagPhaseID, 0xA1B2C3D4);                        // embedded, 4 bytes then zeros
  root.AddText(tagNameDS, "abc");                               // count 4, block of 8
  root.AddTimestamp(tagEffective, TimestampPQDIF{25569, 0.0});  // linked, 12 bytes
  auto flat = BlockList::Encode(root).Flatten();
  ASSERT_EQ(flat.size() % 4, 0u);
  // The root count of 4 sits at offset 0; headers follow from offset 4, 28 bytes apart.
  ASSERT_EQ(Get32(flat, 0), 4u);
  bool sawReal = false, sawU4 = false, sawText = false, sawTime = false;
  for (size_t k = 0; k < 4; ++k) {
    size_t h = 4 + 28 * k;
    Guid tag;
    std::memcpy(tag.b.data(), &flat[h], 16);
    if (tag == tagSeriesNominalQuantity) {
      sawReal = true;
      // Element type 2, physical type REAL8 and embedded flag 1; the value starts at header offset
      // 20.
      EXPECT_EQ(flat[h + 16], 2);
      EXPECT_EQ(flat[h + 17], ID_PHYS_TYPE_REAL8);
      EXPECT_EQ(flat[h + 18], 1);
      double d;
      std::memcpy(&d, &flat[h + 20], 8);
      EXPECT_EQ(d, -2.5);
    } else if (tag == tagPhaseID) {
      sawU4 = true;
      EXPECT_EQ(flat[h + 18], 1);
      EXPECT_EQ(Get32(flat, h + 20), 0xA1B2C3D4u);
      EXPECT_EQ(Get32(flat, h + 24), 0u);
    } else if (tag == tagNameDS) {
      sawText = true;
      EXPECT_EQ(flat[h + 16], 3);
      EXPECT_EQ(flat[h + 18], 0);
      // The text is linked: its 8-byte block holds the count 4 (three characters and a terminator)
      // and then the bytes, at a 4-aligned offset.
      uint32_t link = Get32(flat, h + 20);
      EXPECT_EQ(Get32(flat, h + 24), 8u);
      EXPECT_EQ(link % 4, 0u);
      EXPECT_EQ(Get32(flat, link), 4u);
      EXPECT_EQ(0, std::memcmp(&flat[link + 4], "abc", 4));
    } else if (tag == tagEffective) {
      sawTime = true;
      EXPECT_EQ(flat[h + 18], 0);
      uint32_t link = Get32(flat, h + 20);
      // The 12-byte timestamp block begins with the day count.
      EXPECT_EQ(Get32(flat, h + 24), 12u);
      EXPECT_EQ(Get32(flat, link), 25569u);
    }
  }
  EXPECT_TRUE(sawReal && sawU4 && sawText && sawTime);
  // Root block first (4 + 4*28 = 116 bytes), then the text and timestamp blocks.
  EXPECT_EQ(flat.size(), 116u + 8u + 12u);
}

TEST(PqdifPhysical, ChildCollectionBlocksPrecedeTheirChildren) {
  CPQDIF_E_Collection root(tagRecObservation);
  auto& a = root.AddCollection(tagChannelInstances);
  auto& inst = a.AddCollection(tagOneChannelInst);
  inst.AddText(tagChannelName, "x");
  root.AddText(tagObservationName, "y");
  auto flat = BlockList::Encode(root).Flatten();
  // Depth first: root (4+2*28), tagChannelInstances (4+28), tagOneChannelInst (4+28), "x" (8),
  // then the root's second child "y".
  EXPECT_EQ(flat.size(), 60u + 32u + 32u + 8u + 8u);
  // Decoding the flat body rebuilds a tree equal to the original.
  CPQDIF_E_Collection back(tagRecObservation);
  PQController().DecodeBody(flat.data(), flat.size(), back);
  EXPECT_TRUE(back.Equals(root));
}

TEST(PqdifPhysical, DecodingRejectsWhatRunsPastTheBody) {
  CPQDIF_E_Collection root(tagRecObservation);
  const double vals[3] = {1, 2, 3};
  root.AddReal8Vector(tagSeriesValues, vals);
  root.AddUInt4(tagPhaseID, 9);
  auto flat = BlockList::Encode(root).Flatten();
  // Find the vector's header and make its count claim far more values than the body holds.
  size_t vh = 0;
  // Byte 16 of a header is the element type; the vector's is 3.
  for (size_t k = 0; k < 2; ++k)
    if (flat[4 + 28 * k + 16] == 3) vh = 4 + 28 * k;
  ASSERT_NE(vh, 0u);
  auto bad = flat;
  // The header's link leads to the vector's block, whose first word is the count, now 0x7FFFFFFF.
  Put32(bad, Get32(bad, vh + 20), 0x7FFFFFFF);
  CPQDIF_E_Collection back(tagRecObservation);
  PQController().DecodeBody(bad.data(), bad.size(), back);
  // The oversized vector is dropped, but its sibling scalar is still decoded.
  EXPECT_EQ(back.FindVector(tagSeriesValues), nullptr);
  EXPECT_NE(back.FindScalar(tagPhaseID), nullptr);  // siblings survive

  // A root count larger than the headers that fit rejects the collection.
  auto bad2 = flat;
  // 4 + 1000 × 28 bytes of headers are far more than the body holds.
  Put32(bad2, 0, 1000);
  CPQDIF_E_Collection back2(tagRecObservation);
  EXPECT_FALSE(PQController().DecodeBody(bad2.data(), bad2.size(), back2));
  EXPECT_EQ(back2.GetCount(), 0);

  // A count of 0 decodes to an empty collection and reports failure.
  std::vector<uint8_t> zero(4, 0);
  CPQDIF_E_Collection back3(tagRecObservation);
  EXPECT_FALSE(PQController().DecodeBody(zero.data(), zero.size(), back3));
  EXPECT_EQ(back3.GetCount(), 0);
}

TEST(PqdifPhysical, SelfLinkingCollectionsStayBounded) {
  // A collection whose two children both link back to the root block: without limits this
  // tree would be infinite.
  std::vector<uint8_t> body(4 + 2 * 28, 0);
  Put32(body, 0, 2);
  for (int k = 0; k < 2; ++k) {
    size_t h = 4 + 28 * size_t(k);
    std::memcpy(&body[h], tagChannelInstances.b.data(), 16);
    // Element type 1, a collection.
    body[h + 16] = 1;
    Put32(body, h + 20, 0);  // link 0 is outside 1..length-1: the walk stops
  }
  CPQDIF_E_Collection back(tagRecObservation);
  PQController().DecodeBody(body.data(), body.size(), back);
  // Of the two headers, the decoded root keeps one child.
  EXPECT_EQ(back.GetCount(), 1);

  // Links to a sub-block that links to itself.
  std::vector<uint8_t> body2(4 + 28 + 4 + 2 * 28, 0);
  // The root block (bytes 0 to 31) has one header linking to offset 32. The sub-block there has
  // two headers that both link back to 32, 92 bytes in all.
  Put32(body2, 0, 1);
  std::memcpy(&body2[4], tagChannelInstances.b.data(), 16);
  body2[20] = 1;
  Put32(body2, 24, 32);
  Put32(body2, 32, 2);
  for (int k = 0; k < 2; ++k) {
    size_t h = 36 + 28 * size_t(k);
    std::memcpy(&body2[h], tagOneChannelInst.b.data(), 16);
    body2[h + 16] = 1;
    Put32(body2, h + 20, 32);
  }
  CPQDIF_E_Collection back2(tagRecObservation);
  PQController().DecodeBody(body2.data(), body2.size(), back2);
  // Count every element made: bounded by the body's length, not 2^depth.
  std::function<size_t(const CPQDIF_E_Collection&)> count = [&](const CPQDIF_E_Collection& c) {
    // Counts this level's children, then recurses into each one of element type 1.
    size_t n = c.Children().size();
    for (auto& e : c.Children())
      if (e->GetElementType() == 1) n += count(static_cast<const CPQDIF_E_Collection&>(*e));
    return n;
  };
  // Here the bound is 2 × 92 / 28 + 2 = 6 + 2 = 8 elements.
  EXPECT_LE(count(back2), 2 * body2.size() / 28 + 2);
}

TEST(PqdifPhysical, ChainFaultsEndTheWalkKeepingEarlierRecords) {
  CPQDIF_E_Collection container = Container(true);
  CPQDIF_E_Collection ds(tagRecDataSource);
  ds.AddText(tagNameDS, "source");
  auto good = WriteFile({{tagContainer, &container}, {tagRecDataSource, &ds}, {tagRecDataSource, &ds}});
  ASSERT_FALSE(good.empty());
  // r1 and r2 are the offsets of records 1 and 2, read from the next-offset words of the headers
  // before them.
  const size_t r1 = Get32(good, 40);
  const size_t r2 = Get32(good, r1 + 40);

  // Damaging record 1's link or record 2's header ends the walk after two records, with ok false.
  // A link equal to the file length is a normal end. A bad first signature, or a file shorter than
  // one header, gives no records.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    int records;
    bool ok;
  } cases[] = {
      {"intact", [](auto&) {}, 3, true},
      {"link back to the container", [&](auto& b) { Put32(b, r1 + 40, 16); }, 2, false},
      {"link to itself", [&](auto& b) { Put32(b, r1 + 40, uint32_t(r1)); }, 2, false},
      {"link past the end", [&](auto& b) { Put32(b, r1 + 40, uint32_t(b.size() + 100)); }, 2, false},
      {"link to the end of the file", [&](auto& b) { Put32(b, r1 + 40, uint32_t(b.size())); }, 2, true},
      {"no signature at the link", [&](auto& b) { b[r2] ^= 0xFF; }, 2, false},
      {"header cut short", [&](auto& b) { b.resize(r2 + 40); }, 2, false},
      {"foreign file", [](auto& b) { b[0] ^= 0xFF; }, 0, false},
      {"shorter than a header", [](auto& b) { b.resize(63); }, 0, false},
  };
  for (auto& c : cases) {
    auto b = good;
    c.damage(b);
    auto o = OpenMemory(b);
    EXPECT_EQ(o->ok, c.ok) << c.what;
    EXPECT_EQ(o->file.GetRecordCount(), c.records) << c.what;
    // Every failed open must leave at least one file warning.
    if (!c.ok) {
      EXPECT_FALSE(o->file.GetWarnings().empty()) << c.what;
    }
  }
}

TEST(PqdifPhysical, CompressionSettingsDecideHowLaterBodiesAreRead) {
  CPQDIF_E_Collection ds(tagRecDataSource);
  ds.AddText(tagNameDS, "source");
  struct Case {
    uint32_t style, alg;
    bool ok;
    int records;
  } cases[] = {{1, 1, false, 0}, {2, 64, false, 0}, {2, 1, true, 2},
               {2, 0, true, 2},  {0, 0, true, 2},   {7, 1, true, 2}};
  for (auto& c : cases) {
    // Written stored; the container's settings are patched afterwards where we write none.
    CPQDIF_E_Collection container(tagContainer);
    // Style 1 and algorithm 64 are written as 0, so the file is stored, and they are patched in
    // afterwards.
    container.AddUInt4(tagCompressionStyleID, c.style == 1 || c.alg == 64 ? 0 : c.style);
    container.AddUInt4(tagCompressionAlgorithmID, c.alg == 64 ? 0 : c.alg);
    auto bytes = WriteFile({{tagContainer, &container}, {tagRecDataSource, &ds}});
    ASSERT_FALSE(bytes.empty());
    // The stored container body starts after its 64-byte header. The loop skips the 4-byte count,
    // walks each 28-byte header within the body size read from offset 36, and overwrites the
    // embedded value at header offset 20.
    if (c.style == 1 || c.alg == 64) {
      // Patch the embedded values in the stored container body.
      for (size_t h = 64 + 4; h + 28 <= 64 + Get32(bytes, 36); h += 28) {
        Guid tag;
        std::memcpy(tag.b.data(), &bytes[h], 16);
        if (tag == tagCompressionStyleID) Put32(bytes, h + 20, c.style);
        if (tag == tagCompressionAlgorithmID) Put32(bytes, h + 20, c.alg);
      }
    }
    auto o = OpenMemory(bytes);
    // Style 1 with algorithm 1, and algorithm 64, fail with no records, not even the container.
    // The other pairs, including style 7, read both records.
    EXPECT_EQ(o->ok, c.ok) << c.style << "/" << c.alg;
    EXPECT_EQ(o->file.GetRecordCount(), c.records) << c.style << "/" << c.alg;
    if (c.records == 2) {
      auto* r = o->file.GetRecordWithBody(1);
      ASSERT_NE(r, nullptr);
      std::string name;
      EXPECT_TRUE(GetTextOf(*r->GetBody(), tagNameDS, name));
      EXPECT_EQ(name, "source");
    }
  }
}

// A file holding only a container opens with one record.
TEST(PqdifPhysical, ContainerOnlyZeroLengthBodyAndRepeatedReads) {
  CPQDIF_E_Collection container = Container(true);
  auto one = WriteFile({{tagContainer, &container}});
  auto o = OpenMemory(one);
  EXPECT_TRUE(o->ok);
  EXPECT_EQ(o->file.GetRecordCount(), 1);

  // A record with an empty body: a header with body size 0.
  CPQDIF_E_Collection empty(tagRecObservation);
  // Stored, so the second header can be patched without touching compressed bytes.
  CPQDIF_E_Collection c2 = Container(false);
  auto bytes = WriteFile({{tagContainer, &c2}, {tagRecObservation, &empty}});
  // Record 1's body size is set to 0, and the file is cut right after its header.
  size_t r1 = Get32(bytes, 40);
  Put32(bytes, r1 + 36, 0);
  bytes.resize(r1 + 64);
  auto o2 = OpenMemory(bytes);
  ASSERT_TRUE(o2->ok);
  auto* r = o2->file.GetRecordWithBody(1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetBody()->GetCount(), 0);
  // An empty body still takes the record's type as its tag.
  EXPECT_EQ(r->GetBody()->GetTag(), tagRecObservation);
  // A second read gives the same body object.
  EXPECT_EQ(o2->file.GetRecordWithBody(1)->GetBody(), r->GetBody());
  // An index past the last record gives nullptr.
  EXPECT_EQ(o2->file.GetRecordWithBody(2), nullptr);
}

TEST(PqdifPhysical, HighlyCompressibleBodyIsReadWhole) {
  // 1 M zeros inflate to far more than four times the stored bytes.
  std::vector<double> zeros(1 << 17, 0.0);
  CPQDIF_E_Collection container = Container(true);
  CPQDIF_E_Collection obs(tagRecObservation);
  obs.AddReal8Vector(tagSeriesValues, zeros);
  auto bytes = WriteFile({{tagContainer, &container}, {tagRecObservation, &obs}});
  auto o = OpenMemory(bytes);
  ASSERT_TRUE(o->ok);
  auto* r = o->file.GetRecordWithBody(1);
  ASSERT_NE(r, nullptr);
  // The inflated size is more than four times the stored size, yet the whole vector is read.
  EXPECT_LT(r->GetHeader().bodySize * 4, zeros.size() * 8);
  ASSERT_NE(r->GetBody()->FindVector(tagSeriesValues), nullptr);
  EXPECT_EQ(r->GetBody()->FindVector(tagSeriesValues)->GetCount(), zeros.size());
}

TEST(PqdifPhysical, CorruptCompressedBodyGivesWhatInflatedAndAWarning) {
  std::vector<double> ramp(20000);
  // The sine values give a body that is not a single repeated byte.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = std::sin(double(i) * 0.01) * 1000.0;
  CPQDIF_E_Collection container = Container(true);
  CPQDIF_E_Collection obs(tagRecObservation);
  obs.AddText(tagObservationName, "first");
  obs.AddReal8Vector(tagSeriesValues, ramp);
  const auto good = WriteFile({{tagContainer, &container}, {tagRecObservation, &obs}});
  const size_t r1 = Get32(good, 40);
  // The compressed body size of record 1, read from its header.
  const size_t stored = Get32(good, r1 + 36);
  for (bool truncate : {true, false}) {
    SCOPED_TRACE(truncate ? "file cut in the middle of the body" : "tail of the stream damaged");
    auto bytes = good;
    // Truncation keeps the header and half of the compressed body. Otherwise the last 200 bytes of
    // the file, all inside record 1's body since it is the last record, are flipped.
    if (truncate)
      bytes.resize(r1 + 64 + stored / 2);
    else
      for (size_t i = bytes.size() - 200; i < bytes.size(); ++i) bytes[i] ^= 0x5A;
    auto o = OpenMemory(bytes);
    // The file still opens; the fault is reported on the record and in the file warnings.
    ASSERT_TRUE(o->ok);
    auto* r = o->file.GetRecordWithBody(1);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->GetWarning().empty());
    // The front of the body (the root and the name) survives.
    std::string name;
    EXPECT_TRUE(GetTextOf(*r->GetBody(), tagObservationName, name));
    EXPECT_EQ(name, "first");
    // Cut short, the values vector runs past what was recovered and is left out.
    if (truncate) {
      EXPECT_EQ(r->GetBody()->FindVector(tagSeriesValues), nullptr);
    }
    bool warned = false;
    // At least one file warning must name "record 1".
    for (auto& w : o->file.GetWarnings()) warned |= w.find("record 1") != std::string::npos;
    EXPECT_TRUE(warned);
  }
}

// A first record that is not a container is refused, with an error message.
TEST(PqdifPhysical, WriterRefusesWhatItCannotWrite) {
  PqdifWriter w;
  w.OpenMemory();
  CPQDIF_E_Collection obs(tagRecObservation);
  EXPECT_FALSE(w.WriteRecord(tagRecObservation, obs));
  EXPECT_FALSE(w.Error().empty());

  PqdifWriter w2;
  w2.OpenMemory();
  CPQDIF_E_Collection total(tagContainer);
  // A container asking for total-file compression is refused.
  total.AddUInt4(tagCompressionStyleID, ID_COMP_STYLE_TOTALFILE);
  total.AddUInt4(tagCompressionAlgorithmID, ID_COMP_ALG_ZLIB);
  EXPECT_FALSE(w2.WriteRecord(tagContainer, total));

  PqdifWriter w3;
  // The failing path must appear in the error text.
  EXPECT_FALSE(w3.OpenFile("/nonexistent-dir/x.pqd"));
  EXPECT_NE(w3.Error().find("/nonexistent-dir/x.pqd"), std::string::npos);
}

TEST(PqdifPhysical, FileAndMemoryReadTheSame) {
  CPQDIF_E_Collection container = Container(true);
  CPQDIF_E_Collection obs = RichObservation();
  std::string path = ::testing::TempDir() + "pqdif_file_roundtrip.pqd";
  PqdifWriter w;
  ASSERT_TRUE(w.OpenFile(path));
  ASSERT_TRUE(w.WriteRecord(tagContainer, container));
  // true marks this record as the last.
  ASSERT_TRUE(w.WriteRecord(tagRecObservation, obs, true));
  ASSERT_TRUE(w.Close());
  CPQDIF_PC_FlatFile f;
  f.SetFileName(path);
  ASSERT_TRUE(f.Open());
  ASSERT_EQ(f.GetRecordCount(), 2);
  ASSERT_NE(f.GetRecordWithBody(1), nullptr);
  EXPECT_TRUE(f.GetRecordWithBody(1)->GetBody()->Equals(obs));
  // The temporary file is removed before the missing-file check.
  std::remove(path.c_str());

  CPQDIF_PC_FlatFile missing;
  missing.SetFileName(path + ".missing");
  // A failed open leaves the controller with no records.
  EXPECT_FALSE(missing.Open());
  EXPECT_EQ(missing.GetRecordCount(), 0);
}
