// Compressed record bodies are inflated under a limit: one that would inflate past it is refused as
// soon as it passes, without the memory it asked for, and a body just under it is read whole.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "pqdif/PqdifTestUtil.h"
#include "pqdif/Stream.h"

using namespace pqdif;
using namespace pqdif::test;

namespace {

constexpr uint64_t kMiB = uint64_t(1) << 20;

// `total` bytes of pattern[i % size] as one zlib stream, deflated piece by piece so that the test
// never holds them.
std::vector<uint8_t> Deflated(uint64_t total, const std::vector<uint8_t>& pattern = {0}, int level = 9) {
  z_stream z{};
  EXPECT_EQ(deflateInit(&z, level), Z_OK);
  std::vector<uint8_t> piece(pattern.size() * 4096), out;
  for (size_t i = 0; i < piece.size(); ++i) piece[i] = pattern[i % pattern.size()];
  uint8_t buf[1 << 14];
  uint64_t left = total;
  int flush = Z_NO_FLUSH;
  do {
    const size_t n = size_t(std::min<uint64_t>(left, piece.size()));
    left -= n;
    flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = piece.data();
    z.avail_in = uInt(n);
    do {
      z.next_out = buf;
      z.avail_out = sizeof buf;
      deflate(&z, flush);
      out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  deflateEnd(&z);
  return out;
}

// A file of the container and `records` observations, each with `zeros` REAL8 zeros.
std::vector<uint8_t> ZeroObservations(size_t zeros, int records = 1) {
  CPQDIF_E_Collection container = Container(true);
  CPQDIF_E_Collection obs(tagRecObservation);
  obs.AddText(tagObservationName, "zeros");
  obs.AddReal8Vector(tagSeriesValues, std::vector<double>(zeros, 0.0));
  std::vector<Rec> recs = {{tagContainer, &container}};
  for (int i = 0; i < records; ++i) recs.push_back({tagRecObservation, &obs});
  return WriteFile(recs);
}

std::unique_ptr<Opened> OpenWithLimit(const std::vector<uint8_t>& bytes, uint64_t limit) {
  auto o = std::make_unique<Opened>();
  o->bytes = bytes;
  o->file.SetMemory(o->bytes.data(), o->bytes.size());
  o->file.SetMaxRecordBytes(limit);
  o->ok = o->file.Open();
  return o;
}

bool AnyWarningHas(const CPQDIF_PC_FlatFile& f, const std::string& part) {
  for (const std::string& w : f.GetWarnings())
    if (w.find(part) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(PqdifInflateLimit, InflaterStopsJustPastTheLimitWithoutItsMemory) {
  // 24 MiB of zeros in about 24 KiB: the shape of a decompression bomb.
  const std::vector<uint8_t> bomb = Deflated(24 * kMiB);
  ASSERT_LT(bomb.size(), 48u * 1024);
  struct Case {
    const char* what;
    uint64_t limit;
    bool refused;
  } cases[] = {
      {"far below", 1 * kMiB, true},
      {"one byte short", 24 * kMiB - 1, true},
      {"exactly the inflated size", 24 * kMiB, false},
      {"no limit", CPQDIF_StreamProcessor::kNoLimit, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPQDIF_SP_ZLIB zlib;
    zlib.SetOutputLimit(c.limit);
    ByteBuffer out;
    std::string warning;
    const bool ok = zlib.Decode(bomb, out, warning);
    EXPECT_EQ(ok, !c.refused);
    EXPECT_EQ(zlib.OutputLimitReached(), c.refused);
    if (c.refused) {
      // Stopped at the first byte past the limit; past 16 MiB a body is only counted before it
      // is kept, so the buffer never grew beyond the smaller of the two.
      EXPECT_EQ(zlib.LastProduced(), c.limit + 1);
      EXPECT_LE(out.capacity(), std::min<uint64_t>(c.limit + 1, 16 * kMiB));
      EXPECT_EQ(out.size(), 0u);
      EXPECT_NE(warning.find("refused"), std::string::npos) << warning;
    } else {
      // Read whole into a buffer of exactly its length.
      EXPECT_EQ(out.size(), 24 * kMiB);
      EXPECT_EQ(out.capacity(), 24 * kMiB);
      EXPECT_TRUE(warning.empty()) << warning;
    }
  }
}

TEST(PqdifInflateLimit, LargeBodiesInflateToTheSameBytesWhicheverWayTheyAreRead) {
  std::vector<uint8_t> pattern(251);
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint8_t(i * 37 + 11);
  for (uint64_t total : {uint64_t(1000), 16 * kMiB - 3, 16 * kMiB, 20 * kMiB + 5}) {
    SCOPED_TRACE(total);
    const std::vector<uint8_t> z = Deflated(total, pattern, 1);
    for (bool cut : {false, true}) {
      SCOPED_TRACE(cut ? "stream cut in the middle" : "whole stream");
      std::span<const uint8_t> in(z);
      if (cut) in = in.first(in.size() / 2);
      CPQDIF_SP_ZLIB zlib;
      ByteBuffer out;
      const uint8_t before[3] = {9, 8, 7};  // what the buffer held is kept in front
      out.Append(before, 3);
      std::string warning;
      ASSERT_TRUE(zlib.Decode(in, out, warning));
      EXPECT_EQ(warning.empty(), !cut) << warning;
      if (cut) {
        EXPECT_LT(out.size(), 3 + total);
      } else {
        EXPECT_EQ(out.size(), 3 + total);
      }
      EXPECT_EQ(out.data()[0], 9);
      std::vector<uint8_t> expect(pattern.size() * 4096);
      for (size_t i = 0; i < expect.size(); ++i) expect[i] = pattern[i % pattern.size()];
      size_t wrong = 0;
      for (size_t at = 3; at < out.size(); at += expect.size()) {
        const size_t n = std::min(expect.size(), out.size() - at);
        wrong += std::memcmp(out.data() + at, expect.data(), n) != 0;
      }
      EXPECT_EQ(wrong, 0u);
    }
  }
}

TEST(PqdifInflateLimit, RecordPastTheLimitIsRefusedOnceAndOneJustUnderIsRead) {
  // 2 MiB of values in a few kilobytes.
  const size_t zeros = 2 * kMiB / 8;
  const auto bytes = ZeroObservations(zeros);
  auto whole = OpenWithLimit(bytes, kDefaultMaxRecordBytes);
  ASSERT_TRUE(whole->ok);
  CPQDIFRecord* r = whole->file.GetRecordWithBody(1);
  ASSERT_NE(r, nullptr);
  const uint64_t inflated = r->GetDecodedBodySize();
  ASSERT_GT(inflated, 2 * kMiB);
  ASSERT_LT(r->GetHeader().bodySize * 100, inflated);
  EXPECT_TRUE(whole->file.GetWarnings().empty());

  struct Case {
    const char* what;
    uint64_t limit;
    bool read;
  } cases[] = {
      {"limit of exactly the inflated size", inflated, true},
      {"one byte less", inflated - 1, false},
      {"a quarter of it", inflated / 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto o = OpenWithLimit(bytes, c.limit);
    EXPECT_TRUE(o->ok);  // the chain itself is sound
    ASSERT_EQ(o->file.GetRecordCount(), 2);
    CPQDIFRecord* rec = o->file.GetRecordWithBody(1);
    EXPECT_EQ(rec != nullptr, c.read);
    if (c.read) {
      ASSERT_NE(rec->GetBody()->FindVector(tagSeriesValues), nullptr);
      EXPECT_EQ(rec->GetBody()->FindVector(tagSeriesValues)->GetCount(), zeros);
      EXPECT_TRUE(o->file.GetWarnings().empty());
      continue;
    }
    // Inflating stopped one byte past the limit, and the record says so once.
    EXPECT_EQ(o->file.GetInflatedBytes(), c.limit + 1);
    EXPECT_TRUE(o->file.LimitRefused());
    ASSERT_EQ(o->file.GetWarnings().size(), 1u);
    const std::string& w = o->file.GetWarnings()[0];
    EXPECT_EQ(w.rfind("record 1: refused: ", 0), 0u) << w;
    EXPECT_NE(w.find("the limit for one record"), std::string::npos) << w;
    EXPECT_EQ(w.find('\n'), std::string::npos);
    // Asked again, it is not inflated again.
    EXPECT_EQ(o->file.GetRecordWithBody(1), nullptr);
    EXPECT_EQ(o->file.GetInflatedBytes(), c.limit + 1);
    EXPECT_EQ(o->file.GetWarnings().size(), 1u);
  }
}

TEST(PqdifInflateLimit, RecordsOfAFileTogetherAreBoundedToo) {
  // Six records that each pass alone but that together inflate to more than four times the limit.
  const size_t zeros = 1 * kMiB / 8;
  const auto bytes = ZeroObservations(zeros, 6);
  auto o = OpenWithLimit(bytes, kMiB + 4096);
  ASSERT_EQ(o->file.GetRecordCount(), 7);
  int read = 0;
  for (int i = 1; i < 7; ++i) read += o->file.GetRecordWithBody(i) != nullptr;
  EXPECT_EQ(read, 4);
  // Each of the two refused records stopped one byte past what the file had left.
  EXPECT_EQ(o->file.GetInflatedBytes(), 4 * (kMiB + 4096) + 2);
  EXPECT_TRUE(
      AnyWarningHas(o->file, "record 5: refused: the compressed bodies of the file inflate to more than"));
  EXPECT_TRUE(AnyWarningHas(o->file, "together"));
}

TEST(PqdifInflateLimit, ControllersTakeTheProcessWideDefault) {
  EXPECT_EQ(DefaultMaxRecordBytes(), kDefaultMaxRecordBytes);
  SetDefaultMaxRecordBytes(3 * kMiB);
  CPQDIF_PC_FlatFile raised;
  EXPECT_EQ(raised.GetMaxRecordBytes(), 3 * kMiB);
  SetDefaultMaxRecordBytes(0);  // back to the built-in default
  CPQDIF_PC_FlatFile plain;
  EXPECT_EQ(plain.GetMaxRecordBytes(), kDefaultMaxRecordBytes);
}
