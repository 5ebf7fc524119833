/*
 * Reads EPRI EMTP .pl4 plot files, whose records come wrapped in framing that Pl4FramedStream
 * hides behind one logical byte stream. NextChunk steps over the framing, Read and Skip move
 * logical bytes across record boundaries, and CountRecords counts the records left without moving
 * the stream. ReadCatalog reads the header counts, bus names and node and branch lists into
 * variables. It then saves the stream state at the first time-step record, counts the records and
 * takes the time step from the first two. OpenRecords later opens the file again, restores that
 * state, skips to the start record and returns a cursor that copies whole records into a buffer.
 */
#include "vesk32/readers/EPRIPL4DataFile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/Messenger.h"
#include "vesk32/stack/AxisUnit.h"

namespace vesk {

namespace {

// A file that is not a plausible plot file: the user is told what is wrong with it.
bool Refuse(const std::string& why) {
  // Returns false, so that ReadCatalog can return this call directly.
  CurrentMessenger().Message("PL4 Error", "Not a readable PL4 file: " + why, MessageIcon::Stop);
  return false;
}

}  // namespace

Pl4FramedStream::Pl4FramedStream(std::span<const std::uint8_t> file, std::uint32_t kind)
    : b_(file), kind_(kind), pos_(kind == 101 ? 1 : 0) {}

// Moves past the previous chunk's trailer, then opens the next chunk and sets left_ to its payload
// size. Any bad framing sets ended_, and the stream then stays ended until Restore.
bool Pl4FramedStream::NextChunk() {
  if (ended_) return false;
  if (pendingTrailer_) {
    // The comma expression sets ended_ and returns false.
    if (pos_ + trailerSize_ > b_.size()) return ended_ = true, false;
    pos_ += trailerSize_;
    pendingTrailer_ = false;
  }
  if (kind_ == 101) {
    if (pos_ >= b_.size()) return ended_ = true, false;
    const std::uint8_t l = b_[pos_];
    if (l == 0 || l >= 130) return ended_ = true, false;
    // A length byte of 129 stands for a 128-byte payload. The check below needs the length byte,
    // the payload and one trailer byte inside the file.
    const std::uint64_t len = l == 129 ? 128 : l;
    if (pos_ + 1 + len + 1 > b_.size()) return ended_ = true, false;
    pos_ += 1;
    left_ = len;
    trailerSize_ = 1;
  } else {
    if (pos_ + 4 > b_.size()) return ended_ = true, false;
    std::int32_t l;
    std::memcpy(&l, b_.data() + pos_, 4);
    // The length is read in native byte order. It must be positive, and the payload plus its
    // leading and trailing 4-byte markers must fit in the file.
    if (l <= 0 || pos_ + 8 + std::uint64_t(l) > b_.size()) return ended_ = true, false;
    pos_ += 4;
    left_ = std::uint64_t(l);
    trailerSize_ = 4;
  }
  pendingTrailer_ = true;
  return true;
}

// Copies across chunk boundaries. On a false return dst may be partly filled and the stream
// already advanced.
bool Pl4FramedStream::Read(void* dst, std::size_t n) {
  auto* out = static_cast<std::uint8_t*>(dst);
  while (n > 0) {
    if (left_ == 0 && !NextChunk()) return false;
    const std::size_t k = std::size_t(std::min<std::uint64_t>(left_, n));
    std::memcpy(out, b_.data() + pos_, k);
    out += k;
    n -= k;
    pos_ += k;
    left_ -= k;
  }
  return true;
}

bool Pl4FramedStream::Skip(std::uint64_t n) {
  while (n > 0) {
    if (left_ == 0 && !NextChunk()) return false;
    const std::uint64_t k = std::min(left_, n);
    n -= k;
    pos_ += k;
    left_ -= k;
  }
  return true;
}

std::uint64_t Pl4FramedStream::CountRecords() const {
  // A record begun but not finished counts as one; counting goes on from the next boundary.
  std::uint64_t pos = pendingTrailer_ ? pos_ + left_ + trailerSize_ : pos_;
  std::uint64_t count = left_ > 0 ? 1 : 0;
  if (kind_ == 101) {
    while (pos < b_.size()) {
      const std::uint8_t l = b_[pos];
      if (l == 0 || l >= 130) break;
      const std::uint64_t len = l == 129 ? 128 : l;
      if (pos + len + 2 > b_.size()) break;
      // A trailer byte of 129 continues the record in the next segment. For example, segments of
      // 128 and 40 bytes, with trailers 129 and 40, count as one record.
      if (b_[pos + len + 1] != 129) ++count;
      pos += len + 2;
    }
  } else {
    while (pos + 4 <= b_.size()) {
      std::int32_t l;
      std::memcpy(&l, b_.data() + pos, 4);
      if (l <= 0 || pos + 8 + std::uint64_t(l) > b_.size()) break;
      ++count;
      pos += 8 + std::uint64_t(l);
    }
  }
  return count;
}

std::string EPRIPL4DataFile::ClassLabel(std::uint32_t cls) const {
  // Class 1 gives "Type 1", class 2 gives "Type 8" and any other class gives "Type 9".
  return cls == 1 ? "Type 1" : cls == 2 ? "Type 8" : "Type 9";
}

std::uint16_t EPRIPL4DataFile::ClassQuantity(std::uint32_t cls) const {
  // Only class 3, the current branches, is a current. Nodes and the other branches are voltages.
  return cls == 3 ? kQtyCurrent : kQtyVoltage;
}

bool EPRIPL4DataFile::ReadCatalog(const ByteSource& file) {
  auto b = file.bytes();
  vars_.clear();
  Pl4FramedStream s(b, kind_);
  char text[16];
  std::int32_t counts[4];
  // The header is 16 bytes of text followed by four 32-bit counts: buses, nodes, current branches
  // and branches.
  if (!s.Read(text, 16) || !s.Read(counts, 16)) return Refuse("the file ends inside its header");
  headerText_.assign(text, 16);
  const std::int32_t nb = counts[0], nn = counts[1], n3 = counts[2], nbr = counts[3];
  if (nb < 0 || nn < 0 || n3 < 0 || nbr < 0) return Refuse("the header has a negative count");
  if (n3 > nbr)
    return Refuse("the header counts " + std::to_string(n3) + " current branches among only " +
                  std::to_string(nbr) + " branches");
  if (nn == 0 && nbr == 0) return Refuse("the header lists no variables");
  // Each count must fit in the file before anything is allocated for it.
  const std::uint64_t need = 8ull * std::uint64_t(nb) + 4ull * std::uint64_t(nn) + 8ull * std::uint64_t(nbr);
  if (need > b.size())
    return Refuse("the header's counts (" + std::to_string(nb) + " buses, " + std::to_string(nn) +
                  " nodes, " + std::to_string(nbr) + " branches) need " + std::to_string(need) +
                  " bytes, more than the file's " + std::to_string(b.size()));
  std::vector<char> names(8 * std::size_t(nb));
  std::vector<std::int32_t> nodes(static_cast<std::size_t>(nn)), from(static_cast<std::size_t>(nbr)),
      to(static_cast<std::size_t>(nbr));
  if (!s.Read(names.data(), names.size()) || !s.Read(nodes.data(), 4 * nodes.size()) ||
      !s.Read(from.data(), 4 * from.size()) || !s.Read(to.data(), 4 * to.size()))
    return Refuse("the file ends inside its header");
  auto busName = [&](std::int32_t bus) -> std::string {
    // Bus numbers up to 1 and numbers above nb give an empty name. Otherwise the name is the first
    // 6 of the bus's 8 bytes, cut at a NUL and stripped of trailing blanks.
    if (bus <= 1 || bus > nb) return {};
    std::string n(names.data() + 8 * std::size_t(bus - 1), 6);
    if (std::size_t z = n.find('\0'); z != std::string::npos) n.resize(z);
    while (!n.empty() && n.back() == ' ') n.pop_back();
    return n;
  };
  std::uint32_t column = 0;
  // Node columns come first, numbered from 0 in header order.
  for (std::int32_t i = 0; i < nn; ++i) AddVariable(busName(nodes[std::size_t(i)]), "", column++, 1);
  for (std::int32_t i = 0; i < nbr; ++i) {
    std::string f = busName(from[std::size_t(i)]), t = busName(to[std::size_t(i)]);
    // When the from-bus has no name, the to-bus becomes the first name.
    if (f.empty()) std::swap(f, t);
    // The last n3 branches are current branches (class 3), and the others are class 2.
    AddVariable(f, t, column++, i < nbr - n3 ? 2 : 3);
  }
  // A record holds one time followed by one 4-byte float per variable.
  valuesPerRecord_ = std::uint32_t(nn + nbr);

  dataStart_ = s.Save();
  total_ = s.CountRecords();
  if (total_ < 1) return Refuse("no time step follows the header");
  // The first two records give the time step.
  const std::size_t recBytes = 4 * (std::size_t(valuesPerRecord_) + 1);
  std::vector<float> rec(valuesPerRecord_ + 1);
  float t0 = 0, t1 = 0;
  // A copy reads the first two times, so the saved start state is not disturbed.
  Pl4FramedStream r = s;
  if (r.Read(rec.data(), recBytes)) {
    t0 = rec[0];
    if (r.Read(rec.data(), recBytes)) t1 = rec[0];
  }
  dt_ = t1 - t0;
  // For example, 1000 records with a step of 1e-6 give a maximum time of 0.001.
  maxTime_ = float(double(total_) * double(dt_));
  return true;
}

namespace {

// Records of the framed stream, copied run by run into a buffer of whole records.
class FramedRecordCursor : public TimeStepDataFile::RecordCursor {
 public:
  // source_ is declared before stream_, so the source is initialised first and the span handed to
  // the stream points into bytes this cursor owns.
  FramedRecordCursor(std::unique_ptr<ByteSource> source, std::uint32_t kind, std::size_t recordBytes)
      : source_(std::move(source)), stream_(source_->bytes(), kind) {
    file = source_.get();
    stride = recordBytes;
  }
  Pl4FramedStream& stream() { return stream_; }
  void End() {
    ended_ = true;
    remaining = 0;
  }
  const std::uint8_t* Next(std::size_t max, std::size_t& count) override {
    count = 0;
    if (ended_) return nullptr;
    if (buffer_.size() < max * stride) buffer_.resize(max * stride);
    while (count < max && stream_.Read(buffer_.data() + count * stride, stride)) ++count;
    if (count < max) ended_ = true;
    return count > 0 ? buffer_.data() : nullptr;
  }

 private:
  std::unique_ptr<ByteSource> source_;
  Pl4FramedStream stream_;
  std::vector<std::uint8_t> buffer_;
  bool ended_ = false;
};

}  // namespace

std::unique_ptr<TimeStepDataFile::RecordCursor> EPRIPL4DataFile::OpenRecords(std::uint64_t start) const {
  auto src = CurrentFileProvider().Open(path);
  if (!src) return nullptr;
  // A file now shorter than the saved start gives an ended cursor with nothing remaining.
  const bool inside = dataStart_.pos <= src->size();
  const std::size_t recBytes = 4 * (std::size_t(valuesPerRecord_) + 1);
  auto cursor = std::make_unique<FramedRecordCursor>(std::move(src), kind_, recBytes);
  cursor->remaining = start < total_ ? total_ - start : 0;
  if (!inside) {
    cursor->End();
    return cursor;
  }
  cursor->stream().Restore(dataStart_);
  // Refuses a byte offset that would overflow 64 bits. A skip that runs past the data also ends
  // the cursor.
  if (start > UINT64_MAX / recBytes || !cursor->stream().Skip(std::uint64_t(recBytes) * start)) cursor->End();
  return cursor;
}

}  // namespace vesk
