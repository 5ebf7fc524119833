/*
 * Reads the catalogue of a PL4 plot file from its bytes. ReadCatalog chooses between a classic
 * header and a tagged header; each records the header text and fills the variable list through
 * AddVariable and the record size. ScanRecords then derives the record count, time step and data
 * start from the file size and the first two times. A classic header is first tried with zero
 * padding up to a record boundary (kind 104), then without it (103); tagged headers give 105.
 * OpenRecords reads fixed-size records from dataStart_, each four bytes per value plus a four-byte
 * time read as a float.
 */
#include "vesk32/readers/ATPPL4DataFile.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/Messenger.h"
#include "vesk32/stack/AxisUnit.h"

namespace vesk {
namespace {

// Copies four bytes in host order; the caller keeps off+4 within b.
std::int32_t I32(std::span<const std::uint8_t> b, std::size_t off) {
  std::int32_t v;
  std::memcpy(&v, b.data() + off, 4);
  return v;
}

float F32(const std::uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}

// The name in a fixed field, up to a zero byte, without trailing blanks.
std::string FieldName(const std::uint8_t* p, std::size_t n) {
  std::string s(reinterpret_cast<const char*>(p), n);
  // The name stops at the first zero byte. For example, "AB\0CD " gives "AB".
  if (std::size_t z = s.find('\0'); z != std::string::npos) s.resize(z);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Tagged-header name entries start here, 16 bytes each.
constexpr std::size_t kTaggedNames = 80;

// A file that is not a plausible plot file: the user is told what is wrong with it.
bool Refuse(const std::string& why) {
  // Reports to the user through the current messenger and always returns false.
  CurrentMessenger().Message("PL4 Error", "Not a readable PL4 file: " + why, MessageIcon::Stop);
  return false;
}

}  // namespace

std::string ATPPL4DataFile::ClassLabel(std::uint32_t cls) const {
  // Classes other than 1 and 2, including 0, are labelled Type 9.
  return cls == 1 ? "Type 4" : cls == 2 ? "Type 8" : "Type 9";
}

std::uint16_t ATPPL4DataFile::ClassQuantity(std::uint32_t cls) const {
  return cls == 1 ? kQtyVoltage : cls == 2 ? kQtyMagnitude : kQtyCurrent;
}

std::string ATPPL4DataFile::DialogTitle() const {
  if (kind_ == 104) return "Load Packed ATP Plots";
  if (kind_ == 103) return "Load C-like ATP Plots";
  return "Load ATP Plots";
}

bool ATPPL4DataFile::LooksLikeTaggedHeader(std::span<const std::uint8_t> b) {
  if (b.size() < kTaggedNames) return false;
  // The value at byte 48 holds twice the variable count. It must be positive, even and at most
  // 2000000, so there are at most 1000000 variables.
  const std::int32_t twice = I32(b, 48);
  if (twice <= 0 || (twice & 1) || twice > 2000000) return false;
  const std::uint64_t nv = std::uint64_t(twice / 2);
  // For example, twice = 6 gives nv 3, names ending at 80+48=128 and a 16-byte record. d must lie
  // in 128..143 and not pass the file's end.
  const std::uint64_t names = kTaggedNames + 16 * nv;
  const std::uint64_t record = 4 * (nv + 1);
  const std::int64_t d = std::int64_t(I32(b, 52)) - 1;  // stored counting from 1
  // The sums are 64-bit, so large counts cannot wrap.
  if (names > b.size() || d < std::int64_t(names) || std::uint64_t(d) >= names + record ||
      std::uint64_t(d) > b.size())
    return false;
  // Every entry: blanks, then the type code digit.
  for (std::uint64_t k = 0; k < nv; ++k) {
    const std::uint8_t* e = b.data() + kTaggedNames + 16 * k;
    if (e[0] != ' ' || e[1] != ' ' || e[2] != ' ' || e[3] < '0' || e[3] > '9') return false;
  }
  return true;
}

bool ATPPL4DataFile::ScanRecords(std::span<const std::uint8_t> b, std::uint64_t d, bool quiet) {
  // Quiet mode lets a probe fail without showing a message.
  auto refuse = [quiet](const std::string& why) { return quiet ? false : Refuse(why); };
  if (valuesPerRecord_ == 0) return refuse("the header lists no variables");
  if (d > b.size() || recordSize_ == 0)
    return refuse("the data would start at byte " + std::to_string(d) + ", beyond the end of the file (" +
                  std::to_string(b.size()) + " bytes)");
  // The count comes from the size: reading every record's time at open would read the whole
  // file twice. A record that goes back in time still ends every load at that record.
  total_ = (b.size() - d) / recordSize_;
  if (total_ < 2)
    return refuse("fewer than two time steps of " + std::to_string(valuesPerRecord_) + " variables (" +
                  std::to_string(recordSize_) + " bytes each) follow the " + std::to_string(d) +
                  "-byte header in a file of " + std::to_string(b.size()) + " bytes");
  // total_ of at least 2 guarantees that both times lie inside the file.
  const float t0 = F32(b.data() + d), t1 = F32(b.data() + d + recordSize_);
  dt_ = t1 - t0;
  // The negated test also rejects NaN.
  if (!(dt_ > 0.0f)) return refuse("the time does not increase from the first step to the second");
  dataStart_ = d;
  // Assumes a fixed step. For example, 50 records with dt 0.001 give 0.049.
  maxTime_ = float(double(total_ - 1) * double(dt_));
  return true;
}

bool ATPPL4DataFile::ReadClassicHeader(std::span<const std::uint8_t> b) {
  // 47 bytes hold 19 bytes of text, five 4-byte counts and an 8-byte value.
  if (b.size() < 47) return Refuse("the file is shorter than a header (47 bytes)");
  headerText_ = std::string(reinterpret_cast<const char*>(b.data()), 19);
  const std::int32_t nb = I32(b, 19), nv = I32(b, 23), ni = I32(b, 27), na = I32(b, 31), nr = I32(b, 35);
  std::memcpy(&headerValue_, b.data() + 39, 8);
  if (nb < 0 || nv < 0 || ni < 0 || na < 0 || nr < 0) return Refuse("the header has a negative count");
  // The layout is 6-byte names A and B, 4-byte remaps and 4-byte index entries. The sums are
  // 64-bit so negative-checked counts cannot wrap.
  const std::uint64_t offA = 47, offB = offA + 6ull * std::uint64_t(na),
                      offR = offB + 6ull * std::uint64_t(nb), offI = offR + 4ull * std::uint64_t(nr),
                      h = offI + 4ull * std::uint64_t(ni);
  if (h > b.size())
    return Refuse("the header's counts (" + std::to_string(nb) + " and " + std::to_string(na) + " names, " +
                  std::to_string(nr) + " remaps, " + std::to_string(ni) + " indices) need " +
                  std::to_string(h) + " bytes, more than the file's " + std::to_string(b.size()));
  // Index entries come in pairs, one record value per pair; ni 5 gives 2 values.
  if (ni < 2) return Refuse("the header lists no variables");
  valuesPerRecord_ = std::uint32_t(ni / 2);
  recordSize_ = 4 * valuesPerRecord_ + 4;

  auto nameA = [&](std::int64_t w) { return FieldName(b.data() + offA + 6 * std::uint64_t(w - 1), 6); };
  auto nameB = [&](std::int64_t v) { return FieldName(b.data() + offB + 6 * std::uint64_t(v - 1), 6); };
  // Resolves index entry i to a name and class (0: no name).
  auto resolve = [&](std::int64_t i, std::string& name) -> std::uint32_t {
    const std::int64_t v = I32(b, std::size_t(offI + 4 * std::uint64_t(i)));
    name.clear();
    if (v <= 0) return 0;
    if (v <= nb) {
      name = nameB(v);
      return i < nv ? 1 : 2;
    }
    std::int64_t w = v - nb;
    if (w > na) {
      const std::int64_t r = w - na - 1;
      if (r >= nr) return 0;  // a remap index beyond the table: no name
      w = I32(b, std::size_t(offR + 4 * std::uint64_t(r)));
    }
    if (w < 1 || w > na) return 0;
    name = nameA(w);
    return 3;
  };
  for (std::int64_t k = 0; k < ni / 2; ++k) {
    std::string n1, n2;
    std::uint32_t c1 = resolve(2 * k, n1);
    std::uint32_t c2 = resolve(2 * k + 1, n2);
    std::uint32_t cls = c1;
    // When the first entry has no name, the second's name and class come first.
    if (c1 == 0) {
      std::swap(n1, n2);
      cls = c2;
    }
    AddVariable(n1, n2, std::uint32_t(k), cls);
  }

  // Packed files fill the header up to a record boundary with zero bytes.
  if (recordSize_ > 0 && h % recordSize_ != 0) {
    // For example, h 130 and a 16-byte record give p 144. Bytes 130..143 must all be zero and the
    // records must scan quietly.
    const std::uint64_t p = (h / recordSize_ + 1) * recordSize_;
    bool zeros = p <= b.size();
    for (std::uint64_t i = h; zeros && i < p; ++i) zeros = b[i] == 0;
    if (zeros && ScanRecords(b, p, true)) {
      kind_ = 104;
      return true;
    }
  }
  // Otherwise the data starts directly after the header.
  kind_ = 103;
  return ScanRecords(b, h);
}

bool ATPPL4DataFile::ReadTaggedHeader(std::span<const std::uint8_t> b) {
  // In tagged files the header text starts at byte 1.
  headerText_ = std::string(reinterpret_cast<const char*>(b.data() + 1), 19);
  const std::uint32_t nv = std::uint32_t(I32(b, 48) / 2);
  valuesPerRecord_ = nv;
  recordSize_ = 4 * (nv + 1);
  for (std::uint32_t k = 0; k < nv; ++k) {
    const std::uint8_t* e = b.data() + kTaggedNames + 16 * std::size_t(k);
    const char type = char(e[3]);
    // Node voltages (4) are the first class, branch voltages (8) the second, branch currents
    // (9), TACS and machine outputs the third.
    const std::uint32_t cls = type == '4' ? 1 : type == '8' ? 2 : 3;
    AddVariable(FieldName(e + 4, 6), FieldName(e + 10, 6), k, cls);
  }
  kind_ = 105;
  // The data offset is stored counting from 1, hence the -1.
  return ScanRecords(b, std::uint64_t(I32(b, 52) - 1));
}

bool ATPPL4DataFile::ReadCatalog(const ByteSource& file) {
  auto b = file.bytes();
  vars_.clear();
  // Blanks at bytes 9 and 10 select the classic header before the tagged probe. A failed probe
  // also falls back to classic, which then reports its own errors.
  if (b.size() >= 11 && b[9] == ' ' && b[10] == ' ') return ReadClassicHeader(b);
  if (LooksLikeTaggedHeader(b)) return ReadTaggedHeader(b);
  return ReadClassicHeader(b);
}

std::unique_ptr<TimeStepDataFile::RecordCursor> ATPPL4DataFile::OpenRecords(std::uint64_t start) const {
  return OpenContiguousRecords(start, dataStart_, recordSize_, false);
}

}  // namespace vesk
