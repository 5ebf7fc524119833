/*
 * Reads the catalogue of a Korvel or lightning file from fields at fixed offsets, then five
 * 80-byte titles, then the names of the voltages and the currents. It then sets the record layout
 * (start, size, count) that TimeStepDataFile uses to read the records. Voltages get class 1 and
 * currents class 2. Every loaded curve gets the titles as comments.
 */
#include "vesk32/readers/KorvelDataFile.h"

#include <cstdio>
#include <cstring>

#include "base/Utf8Text.h"
#include "vesk32/readers/BinaryFields.h"
#include "vesk32/readers/ReaderText.h"
#include "vesk32/stack/AxisUnit.h"
#include "vesk32/stack/PlotableStackObject.h"

namespace vesk {
namespace {

// Stops at the first zero or after n bytes, then keeps at most maxBytes bytes through
// Utf8CutBytes.
std::string ZeroTerminated(const std::uint8_t* p, std::size_t n, std::size_t maxBytes) {
  std::size_t len = 0;
  while (len < n && p[len] != 0) ++len;
  return std::string(Utf8CutBytes(std::string_view(reinterpret_cast<const char*>(p), len), maxBytes));
}

}  // namespace

// Blanks and dots both separate parts, and a run of them makes no empty part: "BUS1.A  X" gives
// ("BUS1", "A"), and an empty name gives two empty strings.
std::pair<std::string, std::string> SplitKorvelName(const std::string& name) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : name) {
    if (c == ' ' || c == '.') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return {parts.size() > 0 ? parts[0] : std::string(), parts.size() > 1 ? parts[1] : std::string()};
}

std::uint16_t KorvelDataFile::ClassQuantity(std::uint32_t cls) const {
  return cls == 1 ? kQtyVoltage : kQtyCurrent;
}

std::uint16_t KorvelDataFile::TimePrefix() const {
  // A maxTime_ of 0.0005 gives micro, 0.5 gives milli, and exactly 0.001 gives milli.
  if (maxTime_ < 0.001f) return kPrefixMicro;
  if (maxTime_ < 1.0f) return kPrefixMilli;
  return kPrefixNone;
}

void KorvelDataFile::Decorate(PlotableStackObject& curve) const {
  for (const std::string& t : titles_) curve.AddComment(t);
}

bool KorvelDataFile::ReadCatalog(const ByteSource& file) {
  auto b = file.bytes();
  vars_.clear();
  titles_.clear();
  // These 72 bytes cover the text at 2..17, the step at 62 and a 16-bit count at 70.
  if (b.size() < 72) return false;
  const std::uint16_t headerLength = FieldAt<std::uint16_t>(b, 0);
  text_ = ZeroTerminated(b.data() + 2, 16, 16);
  const double dt = FieldAt<double>(b, 62);
  std::size_t base;
  // A header length of 498 means a 32-bit point count, which moves the quantity counts from 72 to
  // 74.
  if (headerLength == 498) {
    if (b.size() < 74) return false;
    total_ = FieldAt<std::uint32_t>(b, 70);
    base = 74;
  } else {
    total_ = FieldAt<std::uint16_t>(b, 70);
    base = 72;
  }
  // This covers 24 bytes of counts and widths plus the five 80-byte titles.
  if (b.size() < base + 24 + 400) return false;
  nv_ = FieldAt<std::uint16_t>(b, base);
  ni_ = FieldAt<std::uint16_t>(b, base + 2);
  const std::size_t wv = FieldAt<std::uint16_t>(b, base + 4), wi = FieldAt<std::uint16_t>(b, base + 6);
  // Quantities without room for a name are a broken header (and would let a few bytes claim
  // any number of quantities).
  if ((nv_ > 0 && wv == 0) || (ni_ > 0 && wi == 0)) return false;
  for (int k = 0; k < 5; ++k)
    titles_.push_back(ZeroTerminated(b.data() + base + 24 + 80 * std::size_t(k), 80, 80));
  std::uint64_t pos = base + 24 + 400;
  // Done in 64 bits, so 65535 names of 65535 bytes cannot wrap.
  const std::uint64_t namesEnd = pos + std::uint64_t(nv_) * wv + std::uint64_t(ni_) * wi;
  if (namesEnd > b.size()) return false;
  std::uint32_t column = 0;
  for (std::uint32_t i = 0; i < nv_; ++i, pos += wv) {
    // Each name fills its own slot of wv bytes but is kept to 31 bytes.
    auto [a, c] = SplitKorvelName(ZeroTerminated(b.data() + pos, wv, 31));
    AddVariable(a, c, column++, 1);
  }
  for (std::uint32_t i = 0; i < ni_; ++i, pos += wi) {
    auto [a, c] = SplitKorvelName(ZeroTerminated(b.data() + pos, wi, 31));
    AddVariable(a, c, column++, 2);
  }
  dataStart_ = namesEnd;
  valuesPerRecord_ = nv_ + ni_;
  // Each record is an 8-byte time plus 8 bytes per value, so 3 voltages and 2 currents give 48
  // bytes. The size is never below 8.
  recordSize_ = 8ull * (std::uint64_t(nv_) + ni_) + 8;
  // Only whole records after the names count; the check above keeps dataStart_ within the file.
  fits_ = (b.size() - dataStart_) / recordSize_;
  dt_ = float(dt);
  // A total of 1001 points at dt 1e-6 gives 1e-3, which TimePrefix shows in milli.
  maxTime_ = total_ > 0 ? float(double(total_ - 1) * dt) : 0.0f;
  return true;
}

std::unique_ptr<TimeStepDataFile::RecordCursor> KorvelDataFile::OpenRecords(std::uint64_t start) const {
  return OpenContiguousRecords(start, dataStart_, recordSize_, true);
}

void KorvelDataFile::AfterLoad(const FillResult& read) {
  // The step of the records actually read replaces the one in the header.
  if (read.count >= 2) dt_ = float(read.second - read.first);
}

std::vector<std::pair<std::string, std::string>> KorvelDataFile::Facts() const {
  auto f = TimeStepDataFile::Facts();
  f.erase(f.begin());  // no kind
  f.insert(f.begin(), {"text", text_});
  for (std::size_t k = 0; k < titles_.size(); ++k)
    f.push_back({"title " + std::to_string(k + 1), titles_[k]});
  return f;
}

}  // namespace vesk
