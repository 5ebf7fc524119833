#include "pqdif/Stream.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace pqdif {

// ---- Flat file -------------------------------------------------------------------------

CPQDIF_S_FlatFile::~CPQDIF_S_FlatFile() {
  Close();
}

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
  if (!f_ || offset > uint64_t(INT64_MAX)) return false;
  if (fseeko(f_, off_t(offset), SEEK_SET) != 0) return false;
  pos_ = offset;
  return true;
}

uint64_t CPQDIF_S_FlatFile::Size() const {
  return std::max(size_, pos_);
}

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
  if (!data || length < 1) return false;
  block_ = data;
  blockLen_ = length;
  pos_ = 0;
  return true;
}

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
  if (pos_ > out_.size()) out_.resize(size_t(pos_), 0);
  size_t end = size_t(pos_) + n;
  if (end > out_.size()) out_.resize(end);
  if (n) std::memcpy(out_.data() + pos_, data, n);
  pos_ = end;
  return true;
}

// ---- Processors ------------------------------------------------------------------------

bool CPQDIF_SP_Nothing::Decode(std::span<const uint8_t> in, ByteBuffer& out, std::string&) {
  out.Append(in.data(), in.size());
  checksum_ = uint32_t(adler32_z(checksum_, in.data(), in.size()));
  return true;
}

bool CPQDIF_SP_ZLIB::Decode(std::span<const uint8_t> in, ByteBuffer& out, std::string& warning) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  size_t step = std::max<size_t>(in.size() * 4, 32768);
  const uint8_t* next = in.data();
  size_t left = in.size();
  int ret = Z_OK;
  while (ret == Z_OK) {
    size_t base = out.size();
    out.resize_uninitialized(base + step);
    // zlib counts in 32 bits; feed very large inputs in pieces.
    uInt chunkIn = uInt(std::min<size_t>(left, 1u << 30));
    uInt chunkOut = uInt(std::min<size_t>(step, 1u << 30));
    z.next_in = const_cast<Bytef*>(next);
    z.avail_in = chunkIn;
    z.next_out = out.data() + base;
    z.avail_out = chunkOut;
    ret = inflate(&z, Z_NO_FLUSH);
    size_t used = chunkIn - z.avail_in;
    next += used;
    left -= used;
    size_t produced = chunkOut - z.avail_out;
    out.resize_uninitialized(base + produced);
    // Large bodies: grow the step so the number of rounds stays small.
    if (ret == Z_OK && z.avail_out == 0) step = std::max(step, out.size());
    if (ret == Z_BUF_ERROR && left > 0 && produced == 0 && used == 0) break;
    if (ret == Z_BUF_ERROR && (left > 0 || z.avail_out == 0)) ret = Z_OK;  // more to do
  }
  if (ret != Z_STREAM_END) {
    const char* why = ret == Z_DATA_ERROR  ? "corrupt data"
                      : ret == Z_BUF_ERROR ? "the stream ends early"
                                           : "zlib error";
    warning = "compressed body inflated only in part (" + std::string(why) + "); " +
              std::to_string(out.size()) + " bytes recovered";
  }
  inflateEnd(&z);
  return true;
}

std::unique_ptr<CPQDIF_StreamProcessor> MakeStreamProcessor(uint32_t algorithm) {
  if (algorithm == 0) return std::make_unique<CPQDIF_SP_Nothing>();
  if (algorithm == 1) return std::make_unique<CPQDIF_SP_ZLIB>();
  return nullptr;
}

}  // namespace pqdif
