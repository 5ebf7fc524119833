/*
 * Turns element trees into PQDIF record bodies and writes them as chained records. A BlockList
 * lays a collection out as segments: bytes it owns, plus references to large vector data that are
 * never copied. Links in child headers are offsets from the body's start. WriteRecord streams the
 * segments, deflated or as they are, after room left for the header, then writes the header once
 * the body size is known and returns the next record's offset. PqdifWriter owns the output, a new
 * file or a memory chunk, and requires the container first; the container's compression scalars
 * decide compression for every later record.
 */
#include "pqdif/Writer.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pqdif/Record.h"

namespace pqdif {

namespace {
// Each child header is 28 bytes: tag at 0, element type at 16, physical type at 17, an inline flag
// at 18, then at 20 and 24 either a link and a length or up to eight bytes of inline value.
constexpr size_t kHeader = 28;
constexpr size_t kCopyBelow = 256;  // small vectors are copied into the list rather than referenced
// For example, 5 becomes 8 and 8 stays 8.
size_t Round4(size_t n) {
  return (n + 3) & ~size_t(3);
}
void Put32(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, 4);
}
}  // namespace

// ---- Block list ------------------------------------------------------------------------

size_t BlockList::Allocate(size_t n) {
  // Returns an index into own_, not a body offset. The body offset is length_ before the call,
  // which is why callers read it first. The new bytes are zero and join the last segment when that
  // segment ends where own_ ended.
  n = Round4(n);
  size_t own = own_.size();
  own_.resize(own + n, 0);
  if (!segments_.empty() && segments_.back().owned && segments_.back().offset + segments_.back().size == own)
    segments_.back().size += n;
  else
    segments_.push_back({true, own, nullptr, n});
  length_ += n;
  return own;  // where the caller fills the block in
}

// Only the pointer is kept, so the data must outlive every use of Pieces. The pad is owned zero
// bytes that restore 4-byte alignment.
void BlockList::AddExternal(const uint8_t* p, size_t n, size_t pad) {
  if (n) {
    segments_.push_back({false, 0, p, n});
    length_ += n;
  }
  if (pad) Allocate(pad);
}

// Writes the child count and the child headers into the block at ownOff. Blocks for nested
// collections, large scalars and vectors are appended at the end as they are met, depth first.
// Headers are addressed by index because Allocate may move own_.
void BlockList::LayOut(const CPQDIF_E_Collection& c, size_t ownOff) {
  const auto& kids = c.Children();
  Put32(&own_[ownOff], uint32_t(kids.size()));
  for (size_t k = 0; k < kids.size(); ++k) {
    const CPQDIF_Element& e = *kids[k];
    const size_t h = ownOff + 4 + k * kHeader;
    std::memcpy(&own_[h], e.GetTag().b.data(), 16);
    own_[h + 16] = uint8_t(e.GetElementType());
    own_[h + 17] = uint8_t(e.GetPhysicalType());
    switch (e.GetElementType()) {
      case ID_ELEMENT_TYPE_COLLECTION: {
        auto& child = static_cast<const CPQDIF_E_Collection&>(e);
        size_t len = 4 + kHeader * child.Children().size();
        size_t link = length_;
        size_t own = Allocate(len);
        Put32(&own_[h + 20], uint32_t(link));
        Put32(&own_[h + 24], uint32_t(len));
        LayOut(child, own);
        break;
      }
      case ID_ELEMENT_TYPE_SCALAR: {
        auto& s = static_cast<const CPQDIF_E_Scalar&>(e);
        size_t size = size_t(PhysicalTypeSize(s.GetPhysicalType()));
        // Values up to 8 bytes sit inline. Larger types, such as the 12-byte timestamp or 16-byte
        // GUIDs, get a linked block of length Round4(size).
        if (size <= 8) {
          own_[h + 18] = 1;
          std::memcpy(&own_[h + 20], s.RawValue(), size);
        } else {
          size_t link = length_;
          size_t own = Allocate(size);
          std::memcpy(&own_[own], s.RawValue(), size);
          Put32(&own_[h + 20], uint32_t(link));
          Put32(&own_[h + 24], uint32_t(Round4(size)));
        }
        break;
      }
      case ID_ELEMENT_TYPE_VECTOR: {
        auto& v = static_cast<const CPQDIF_E_Vector&>(e);
        size_t bytes = v.GetDataSize();
        // A vector block is a 4-byte count followed by the data, rounded up. For example, 40 bytes
        // of data gives 44, and 3 bytes gives 8.
        size_t len = Round4(4 + bytes);
        Put32(&own_[h + 20], uint32_t(length_));
        Put32(&own_[h + 24], uint32_t(len));
        if (bytes < kCopyBelow) {
          size_t own = Allocate(len);
          Put32(&own_[own], uint32_t(v.GetCount()));
          if (bytes) std::memcpy(&own_[own + 4], v.GetData(), bytes);
        } else {
          size_t own = Allocate(4);
          Put32(&own_[own], uint32_t(v.GetCount()));
          // For example, 301 data bytes gives len 308, so 3 bytes of padding follow the referenced
          // data.
          AddExternal(v.GetData(), bytes, len - 4 - bytes);
        }
        break;
      }
      // Other element types get only the tag and the two type bytes, with no link or length.
      default:
        break;
    }
  }
}

// The root block comes first, so it sits at body offset 0.
BlockList BlockList::Encode(const CPQDIF_E_Collection& root) {
  BlockList b;
  size_t own = b.Allocate(4 + kHeader * root.Children().size());
  b.LayOut(root, own);
  return b;
}

// Owned segments are turned into pointers at the time of the call, so the result is valid only
// while the BlockList is not changed.
std::vector<BlockList::Piece> BlockList::Pieces() const {
  std::vector<Piece> out;
  out.reserve(segments_.size());
  for (auto& s : segments_) out.push_back({s.owned ? own_.data() + s.offset : s.ext, s.size});
  return out;
}

std::vector<uint8_t> BlockList::Flatten() const {
  std::vector<uint8_t> out;
  out.reserve(length_);
  for (auto& p : Pieces()) out.insert(out.end(), p.data, p.data + p.size);
  return out;
}

// ---- Record writer ---------------------------------------------------------------------

uint64_t WriteRecord(CPQDIF_StreamIO& out, const BlockList& body, const Guid& typeTag, bool last,
                     uint64_t offset, bool compress, std::string& error, int level,
                     const WriteProgress& progress) {
  // The body is written first, leaving 64 bytes for the header, because the header needs the final
  // body size.
  if (!out.Seek(offset + kRecordHeaderSize)) {
    error = "cannot seek in the output";
    return 0;
  }
  const auto pieces = body.Pieces();
  uint64_t bodySize = 0;
  uint32_t checksum = 0;
  uint64_t done = 0;
  // The progress callback gets the running total of body bytes, and returning false cancels the
  // write.
  const auto goOn = [&](size_t n) { return !progress || progress(done += n); };
  // Progress is told of the body in slices this large.
  const size_t slice = progress ? size_t(1) << 20 : size_t(1) << 30;
  if (!compress) {
    for (auto& p : pieces) {
      for (size_t at = 0; at < p.size; at += slice) {
        const size_t n = std::min(slice, p.size - at);
        if (!out.Write(p.data + at, n)) {
          error = "cannot write to the output";
          return 0;
        }
        if (!goOn(n)) {
          error = "cancelled";
          return 0;
        }
      }
    }
    // The uncompressed size includes the alignment padding, and the checksum field stays 0.
    bodySize = body.Length();
  } else {
    z_stream z{};
    if (deflateInit(&z, std::clamp(level, 1, 9)) != Z_OK) {
      error = "cannot start compression";
      return 0;
    }
    std::vector<uint8_t> buf(1 << 16);
    // A CRC-32 of the uncompressed body becomes the header checksum of a compressed record.
    uLong crc = crc32(0L, Z_NULL, 0);
    bool ok = true;
    // Writes the output buffer when forced or more than half full, then hands the whole buffer
    // back to deflate. A failed write clears `ok`.
    auto drain = [&](bool force) {
      size_t have = buf.size() - z.avail_out;
      if (have && (force || have > buf.size() / 2)) {
        if (!out.Write(buf.data(), have)) ok = false;
        bodySize += have;
        z.next_out = buf.data();
        z.avail_out = uInt(buf.size());
      }
    };
    z.next_out = buf.data();
    z.avail_out = uInt(buf.size());
    bool stopped = false;
    for (auto& p : pieces) {
      crc = crc32_z(crc, p.data, p.size);
      const uint8_t* d = p.data;
      size_t left = p.size;
      while (left && ok && !stopped) {
        uInt chunk = uInt(std::min(left, slice));
        z.next_in = const_cast<Bytef*>(d);
        z.avail_in = chunk;
        while (z.avail_in && ok) {
          if (deflate(&z, Z_NO_FLUSH) == Z_STREAM_ERROR) ok = false;
          // A full output buffer is forced out so that deflate can go on consuming input.
          drain(z.avail_out == 0);
        }
        d += chunk;
        left -= chunk;
        stopped = ok && !goOn(chunk);
      }
      if (stopped) break;
    }
    if (stopped) {
      deflateEnd(&z);
      error = "cancelled";
      return 0;
    }
    int ret = Z_OK;
    // Z_FINISH is repeated until deflate reports the stream end, draining after each call.
    while (ok && ret != Z_STREAM_END) {
      ret = deflate(&z, Z_FINISH);
      if (ret == Z_STREAM_ERROR) ok = false;
      drain(true);
    }
    deflateEnd(&z);
    if (!ok) {
      error = "cannot write the compressed body";
      return 0;
    }
    checksum = uint32_t(crc);
  }
  // Record offsets are 32-bit, so a file that would pass 4 GiB is refused before its header is
  // written.
  uint64_t next = offset + kRecordHeaderSize + bodySize;
  if (next > 0xFFFFFFFFull) {
    error = "the file would exceed the 4 GiB that record offsets can address";
    return 0;
  }
  RecordHeader h;
  h.typeTag = typeTag;
  h.bodySize = uint32_t(bodySize);
  // The last record's next offset is 0, which ends the chain.
  h.nextOffset = last ? 0 : uint32_t(next);
  h.checksum = checksum;
  uint8_t hb[64];
  h.Encode(hb);
  // The final seek leaves the stream at the next record. Any success returns at least 64, so 0 can
  // mean failure.
  if (!out.Seek(offset) || !out.Write(hb, 64) || !out.Seek(next)) {
    error = "cannot write the record header";
    return 0;
  }
  return next;
}

// Compression counts as present only when both scalars exist and read as UINT4. Otherwise style
// and algorithm both come back 0.
void ContainerCompression(const CPQDIF_E_Collection& c, uint32_t& style, uint32_t& algorithm, bool& present) {
  style = algorithm = 0;
  auto* s = c.FindScalar(tagCompressionStyleID);
  auto* a = c.FindScalar(tagCompressionAlgorithmID);
  present = s && a && s->GetUInt4(style) && a->GetUInt4(algorithm);
  if (!present) style = algorithm = 0;
}

// Creation and last-saved time are the same and times saved is 1. Record-level zlib makes every
// record after this container compressed.
CPQDIF_E_Collection MakeContainerBody(const std::string& fileName, const TimestampPQDIF& now) {
  CPQDIF_E_Collection c(tagContainer);
  const uint32_t version[4] = {1, 5, 1, 5};
  c.AddUInt4Vector(tagVersionInfo, version);
  c.AddTimestamp(tagCreation, now);
  c.AddTimestamp(tagLastSaved, now);
  c.AddUInt4(tagTimesSaved, 1);
  c.AddText(tagFileName, fileName);
  c.AddText(tagLanguage, "English");
  c.AddUInt4(tagCompressionStyleID, ID_COMP_STYLE_RECORDLEVEL);
  c.AddUInt4(tagCompressionAlgorithmID, ID_COMP_ALG_ZLIB);
  return c;
}

// ---- File writer -----------------------------------------------------------------------

PqdifWriter::PqdifWriter() = default;
PqdifWriter::~PqdifWriter() = default;

// Any unfinished file is discarded first without being committed. On failure the file's reason is
// kept and errno is set from it.
bool PqdifWriter::OpenFile(const std::string& path) {
  Discard();
  auto f = std::make_unique<CPQDIF_S_NewFile>(path);
  if (!f->Open()) {
    error_ = f->Error();
    failed_ = true;
    errno = f->ErrorNumber();
    return false;
  }
  file_ = f.get();
  stream_ = std::move(f);
  chunk_ = nullptr;
  offset_ = 0;
  records_ = 0;
  failed_ = false;
  error_.clear();
  return true;
}

// Discard drops only a file, and a previous memory output is replaced here.
bool PqdifWriter::OpenMemory() {
  Discard();
  auto c = std::make_unique<CPQDIF_S_Chunk>();
  chunk_ = c.get();
  stream_ = std::move(c);
  offset_ = 0;
  records_ = 0;
  failed_ = false;
  error_.clear();
  return true;
}

bool PqdifWriter::WriteRecord(const Guid& typeTag, const CPQDIF_E_Collection& body, bool last) {
  // A failure is permanent until the next Open, and the first error message is kept.
  if (failed_ || !stream_) {
    if (error_.empty()) error_ = "the writer is not open";
    return false;
  }
  bool compress = false;
  if (records_ == 0) {
    if (typeTag != tagContainer) {
      error_ = "the first record of a file must be the container";
      failed_ = true;
      return false;
    }
    uint32_t style, alg;
    bool present;
    ContainerCompression(body, style, alg, present);
    if (present && style == ID_COMP_STYLE_TOTALFILE) {
      error_ = "total-file compression cannot be written";
      failed_ = true;
      return false;
    }
    if (present && style == ID_COMP_STYLE_RECORDLEVEL && alg != ID_COMP_ALG_NONE && alg != ID_COMP_ALG_ZLIB) {
      error_ = "compression algorithm " + std::to_string(alg) + " cannot be written";
      failed_ = true;
      return false;
    }
    // The container itself is written uncompressed, because `compress` stays false for record 0.
    // Only the records after it use compress_.
    compress_ = present && style == ID_COMP_STYLE_RECORDLEVEL && alg == ID_COMP_ALG_ZLIB;
  } else {
    compress = compress_;
  }
  BlockList blocks = BlockList::Encode(body);
  WriteProgress counted;
  bool stopped = false;
  if (progress_) {
    const uint64_t before = bytesDone_;
    // Progress continues across records from bytesDone_. `stopped` records whether the callback
    // asked to stop, so a cancel can be told apart from an output error.
    counted = [&, before](uint64_t n) { return !(stopped = !progress_(bytesDone_ = before + n)); };
  }
  uint64_t next =
      pqdif::WriteRecord(*stream_, blocks, typeTag, last, offset_, compress, error_, level_, counted);
  if (next == 0) {
    // Say why the system refused (a full disk, a size limit).
    if (file_ && file_->ErrorNumber() != 0) error_ += std::string(": ") + std::strerror(file_->ErrorNumber());
    cancelled_ = stopped;
    failed_ = true;
    return false;
  }
  offset_ = next;
  ++records_;
  return true;
}

// A memory stream stays open, so Memory() still returns its bytes. A file is committed only when
// nothing failed, and it is dropped either way.
bool PqdifWriter::Close() {
  if (!stream_) return !failed_;
  bool ok = stream_->Flush();
  if (file_) {
    if (ok && !failed_) ok = file_->Commit();
    if (!ok && error_.empty()) error_ = file_->Error();
    Discard();
  }
  if (!ok && error_.empty()) error_ = "cannot flush the output";
  return ok && !failed_;
}

// Without Commit the target file is left as it was. A memory stream is not touched.
void PqdifWriter::Discard() {
  if (!file_) return;
  file_->Discard();
  file_ = nullptr;
  stream_.reset();
}

void PqdifWriter::SetCompressionLevel(int level) {
  level_ = std::clamp(level, 1, 9);
}

// With no memory output, a static empty vector is returned, so the reference is always valid.
const std::vector<uint8_t>& PqdifWriter::Memory() const {
  static const std::vector<uint8_t> empty;
  return chunk_ ? chunk_->Output() : empty;
}

}  // namespace pqdif
