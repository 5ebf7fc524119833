/*
 * Provides byte streams and body decoders. A flat file tracks its own position and size over
 * stdio, and a new file forwards to an atomic file while recording the highest offset written. A
 * memory chunk either reads a caller's block or writes into a vector of its own. The processors
 * append a decoded body to a buffer: one copies it and keeps a running Adler-32, the other
 * inflates zlib within the output limit.
 */
#include "pqdif/Stream.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace pqdif {

// ---- Flat file -------------------------------------------------------------------------

CPQDIF_S_FlatFile::~CPQDIF_S_FlatFile() {
  Close();
}

// A second Open on an open stream is refused. Update mode uses "r+b", so the file must already
// exist. When fstat fails the size is 0, and every ReadRaw then fails.
bool CPQDIF_S_FlatFile::Open(const std::string& path, Mode mode) {
  if (f_) return false;
  const char* m = mode == Mode::Read ? "rb" : "r+b";
  f_ = std::fopen(path.c_str(), m);
  if (!f_) return false;
  readOnly_ = mode == Mode::Read;
  pos_ = 0;
  struct stat st {};
  size_ = fstat(fileno(f_), &st) == 0 ? uint64_t(st.st_size) : 0;
  return true;
}

void CPQDIF_S_FlatFile::Close() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
  raw_.Release();
}

bool CPQDIF_S_FlatFile::Seek(uint64_t offset) {
  // Offsets that cannot fit the signed off_t of fseeko are refused.
  if (!f_ || offset > uint64_t(INT64_MAX)) return false;
  if (fseeko(f_, off_t(offset), SEEK_SET) != 0) return false;
  pos_ = offset;
  return true;
}

uint64_t CPQDIF_S_FlatFile::Size() const {
  // A seek past the end counts toward the size.
  return std::max(size_, pos_);
}

// The view points into raw_, which the next read reuses. For example, size 100, pos 90 and n 64
// give want 10, and pos_ advances only by the bytes actually read.
bool CPQDIF_S_FlatFile::ReadRaw(size_t n, std::span<const uint8_t>& out) {
  out = {};
  if (!f_ || pos_ >= size_) return false;
  // Never allocate more than the file still holds, whatever a header claims.
  size_t want = size_t(std::min<uint64_t>(n, size_ - pos_));
  raw_.resize_uninitialized(want);
  size_t got = want ? std::fread(raw_.data(), 1, want, f_) : 0;
  pos_ += got;
  if (got == 0) return false;
  out = {raw_.data(), got};
  return true;
}

bool CPQDIF_S_FlatFile::Write(const void* data, size_t n) {
  if (!f_ || readOnly_) return false;
  size_t put = n ? std::fwrite(data, 1, n, f_) : 0;
  pos_ += put;
  size_ = std::max(size_, pos_);
  return put == n;
}

bool CPQDIF_S_FlatFile::Flush() {
  return f_ && std::fflush(f_) == 0;
}

// ---- New file --------------------------------------------------------------------------

bool CPQDIF_S_NewFile::Write(const void* data, size_t n) {
  if (!file_.Write(data, n)) return false;
  size_ = std::max(size_, file_.Tell());
  return true;
}

// ---- Memory ----------------------------------------------------------------------------

bool CPQDIF_S_Chunk::Attach(const uint8_t* data, size_t length) {
  // An attached block switches the chunk to reading, and Write then refuses.
  if (!data || length < 1) return false;
  block_ = data;
  blockLen_ = length;
  pos_ = 0;
  return true;
}

// Any offset is accepted: reads past the end fail, and writes past the end zero-fill the gap.
bool CPQDIF_S_Chunk::Seek(uint64_t offset) {
  pos_ = offset;
  return true;
}

bool CPQDIF_S_Chunk::ReadRaw(size_t n, std::span<const uint8_t>& out) {
  out = {};
  if (!block_ || pos_ >= blockLen_) return false;
  size_t k = size_t(std::min<uint64_t>(n, blockLen_ - pos_));
  out = {block_ + pos_, k};
  pos_ += k;
  return k > 0;
}

bool CPQDIF_S_Chunk::Write(const void* data, size_t n) {
  if (block_) return false;
  // For example, with 10 bytes written, pos_ 16 and n 4, the output first grows to 16 with zeros,
  // then to 20.
  if (pos_ > out_.size()) out_.resize(size_t(pos_), 0);
  size_t end = size_t(pos_) + n;
  if (end > out_.size()) out_.resize(end);
  if (n) std::memcpy(out_.data() + pos_, data, n);
  pos_ = end;
  return true;
}

// ---- Processors ------------------------------------------------------------------------

bool CPQDIF_SP_Nothing::Decode(std::span<const uint8_t> in, ByteBuffer& out, std::string&) {
  // The output equals the input, and the checksum continues from its previous value until
  // ResetChecksum.
  limitReached_ = false;
  produced_ = in.size();
  out.Append(in.data(), in.size());
  checksum_ = uint32_t(adler32_z(checksum_, in.data(), in.size()));
  return true;
}

// Works in up to three passes. The first inflates directly into `out` in doubling steps, up to 16
// MiB. If more remains, the rest is inflated into a 64 KiB scratch buffer only to count bytes. If
// the total is within the limit, the stream is reset and inflated again into a buffer of exactly
// that size.
bool CPQDIF_SP_ZLIB::Decode(std::span<const uint8_t> in, ByteBuffer& out, std::string& warning) {
  limitReached_ = false;
  produced_ = 0;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  const size_t start = out.size();
  // One byte past the limit tells that it was passed; nothing beyond it is ever inflated.
  const uint64_t cap = limit_ == kNoLimit ? kNoLimit : limit_ + 1;
  const uint8_t* next = in.data();
  size_t left = in.size();
  // One inflate call into [dst, dst + n): zlib's code, with a buffer error that only asks for
  // another call turned into Z_OK.
  auto pump = [&](uint8_t* dst, size_t n, size_t& made) {
    // zlib counts in 32 bits; feed very large inputs in pieces.
    const uInt chunkIn = uInt(std::min<size_t>(left, size_t(1) << 30));
    z.next_in = const_cast<Bytef*>(next);
    z.avail_in = chunkIn;
    z.next_out = dst;
    z.avail_out = uInt(n);
    int ret = inflate(&z, Z_NO_FLUSH);
    const size_t used = chunkIn - z.avail_in;
    next += used;
    left -= used;
    made = n - z.avail_out;
    produced_ += made;
    // Other buffer errors stay errors and end the calling loop.
    if (ret == Z_BUF_ERROR && (made > 0 || used > 0) && (left > 0 || z.avail_out == 0)) ret = Z_OK;
    return ret;
  };

  // Small bodies are inflated straight into `out`.
  constexpr size_t kDirect = size_t(1) << 24;
  // For example, a 1000-byte input gives 4000, clamped up to a first step of 32768. Each later
  // step doubles, up to 16 MiB.
  size_t step = std::clamp<size_t>(in.size() * 4, 32768, kDirect);
  int ret = Z_OK;
  // Stops at the stream end or an error, at the cap, or when 16 MiB have gone straight into `out`.
  while (ret == Z_OK && produced_ < cap && produced_ < kDirect) {
    const size_t give = size_t(std::min<uint64_t>({step, cap - produced_, kDirect - produced_}));
    const size_t base = out.size();
    out.reserve(base + give);  // exactly: growing by half again could pass the limit's memory
    out.resize_uninitialized(base + give);
    size_t made = 0;
    ret = pump(out.data() + base, give, made);
    out.resize_uninitialized(base + made);
    step = std::min(kDirect, step * 2);
  }
  // A larger one is first inflated into a small scratch buffer only to learn its length (a bomb
  // is refused there without its memory), then again into a buffer of that length.
  const uint64_t direct = produced_;
  if (ret == Z_OK && produced_ < cap) {
    std::vector<uint8_t> scratch(size_t(1) << 16);
    while (ret == Z_OK && produced_ < cap) {
      size_t made = 0;
      ret = pump(scratch.data(), size_t(std::min<uint64_t>(scratch.size(), cap - produced_)), made);
    }
  }
  // Only reaching the cap can pass the limit. `out` is cut back to its length on entry, so a
  // refused body adds nothing.
  if (produced_ > limit_) {
    inflateEnd(&z);
    limitReached_ = true;
    out.resize_uninitialized(start);
    warning = "the compressed body inflates to more than " + SizeText(limit_) + "; refused";
    return false;
  }
  // The second inflation restarts from the first input byte with produced_ counting again. Its end
  // code is ignored: the warning below uses `ret` from the counting pass.
  if (produced_ > direct) {
    const size_t total = size_t(produced_);
    inflateReset(&z);
    next = in.data();
    left = in.size();
    produced_ = 0;
    out.resize_uninitialized(start);
    out.reserve(start + total);
    out.resize_uninitialized(start + total);
    size_t at = 0;
    int again = Z_OK;
    while (again == Z_OK && at < total) {
      size_t made = 0;
      again = pump(out.data() + start + at, std::min<size_t>(total - at, size_t(1) << 30), made);
      at += made;
    }
    out.resize_uninitialized(start + at);
  }
  inflateEnd(&z);
  // A stream that fails or ends early still succeeds, with what was inflated kept and the loss
  // described.
  if (ret != Z_STREAM_END) {
    const char* why = ret == Z_DATA_ERROR  ? "corrupt data"
                      : ret == Z_BUF_ERROR ? "the stream ends early"
                                           : "zlib error";
    warning = "compressed body inflated only in part (" + std::string(why) + "); " +
              std::to_string(out.size() - start) + " bytes recovered";
  }
  return true;
}

// For example, 268435456 gives "256 MiB", 1048577 gives "1048577 bytes", and 0 gives "0 bytes".
std::string SizeText(uint64_t bytes) {
  constexpr uint64_t kMiB = uint64_t(1) << 20;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

std::unique_ptr<CPQDIF_StreamProcessor> MakeStreamProcessor(uint32_t algorithm) {
  if (algorithm == 0) return std::make_unique<CPQDIF_SP_Nothing>();
  if (algorithm == 1) return std::make_unique<CPQDIF_SP_ZLIB>();
  return nullptr;
}

}  // namespace pqdif
