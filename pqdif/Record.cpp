/*
 * Reads and writes one record. The 64-byte header is packed and unpacked at fixed offsets, and the
 * header is read at the stream's current position, which is remembered as the record's offset. The
 * body is read from offset plus header size, undone by a stream processor into the stream's shared
 * `processed` buffer, and parsed by PQController into an element tree owned by the record. A body
 * is decoded at most once: a cached body or an earlier failure ends ReadBody at once.
 */
#include "pqdif/Record.h"

#include <cstring>

#include "pqdif/PQController.h"

namespace pqdif {

namespace {
void Put32(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, 4);
}
uint32_t Get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
}  // namespace

// Layout: signature at 0, type tag at 16, then headerSize, bodySize, nextOffset and checksum as
// 32-bit values in host byte order at 32, 36, 40 and 44. Bytes 48 to 63 stay zero.
void RecordHeader::Encode(uint8_t out[64]) const {
  std::memset(out, 0, 64);
  std::memcpy(out, signature.b.data(), 16);
  std::memcpy(out + 16, typeTag.b.data(), 16);
  Put32(out + 32, headerSize);
  Put32(out + 36, bodySize);
  Put32(out + 40, nextOffset);
  Put32(out + 44, checksum);
}

RecordHeader RecordHeader::Decode(const uint8_t in[64]) {
  RecordHeader h;
  std::memcpy(h.signature.b.data(), in, 16);
  std::memcpy(h.typeTag.b.data(), in + 16, 16);
  h.headerSize = Get32(in + 32);
  h.bodySize = Get32(in + 36);
  h.nextOffset = Get32(in + 40);
  h.checksum = Get32(in + 44);
  return h;
}

// The offset is taken before reading so that ReadBody and WriteHeader can seek back to it. A short
// read or a wrong signature fails and leaves header_ as it was.
bool CPQDIF_R_General::ReadHeader(CPQDIF_StreamIO& s) {
  offset_ = s.Tell();
  std::span<const uint8_t> raw;
  if (!s.ReadRaw(kRecordHeaderSize, raw) || raw.size() < kRecordHeaderSize) return false;
  RecordHeader h = RecordHeader::Decode(raw.data());
  if (h.signature != kRecordSignature) return false;
  header_ = h;
  return true;
}

bool CPQDIF_R_General::ReadBody(CPQDIF_StreamIO& s, CPQDIF_StreamProcessor& proc) {
  // A cached body wins over the failure flag, and the flag keeps a refused body from being decoded
  // again on every call.
  if (body_) return true;
  if (failed_) return false;
  auto body = std::make_unique<CPQDIF_E_Collection>(header_.typeTag);
  body->SetOwner(this);
  CPQDIF_E_Collection* root = body.get();
  // A header size of 0 is read as the standard 64 bytes.
  uint32_t headerSize = header_.headerSize ? header_.headerSize : kRecordHeaderSize;
  // An empty body becomes an empty collection with the record's tag, and no bytes are read.
  if (header_.bodySize == 0) {
    body_ = std::move(body);
    return true;
  }
  std::span<const uint8_t> raw;
  if (!s.Seek(offset_ + headerSize) || !s.ReadRaw(header_.bodySize, raw)) return false;
  // A short body is still decoded. For example, bodySize 1000 with 600 bytes read gives "the file
  // ends 400 bytes early".
  if (raw.size() < header_.bodySize)
    warning_ =
        "body cut short: the file ends " + std::to_string(header_.bodySize - raw.size()) + " bytes early";
  // The buffer belongs to the stream and is reused by every record. It is cleared here and its
  // length is copied into decodedSize_, because the next read overwrites it.
  ByteBuffer& decoded = s.processed;
  decoded.clear();
  std::string w;
  const bool decodedOk = proc.Decode(raw, decoded, w);
  if (!w.empty()) warning_ = warning_.empty() ? w : warning_ + "; " + w;
  if (!decodedOk) {
    // A refused body must not keep the memory it was refused for.
    if (proc.OutputLimitReached()) decoded.Release();
    failed_ = true;
    return false;
  }
  body_ = std::move(body);
  decodedSize_ = decoded.size();
  if (!decoded.empty()) {
    PQController ctl;
    ctl.DecodeBody(decoded.data(), decoded.size(), *root);
  }
  // Decoding builds the body; it is not a change of the record.
  modified_ = false;
  return true;
}

// Rewrites the header as currently held at the remembered offset, so the offset must be set or
// read first.
bool CPQDIF_R_General::WriteHeader(CPQDIF_StreamIO& s) {
  uint8_t buf[64];
  header_.Encode(buf);
  return s.Seek(offset_) && s.Write(buf, 64);
}

void CPQDIF_R_General::SetBody(std::unique_ptr<CPQDIF_E_Collection> body) {
  body_ = std::move(body);
  if (body_) body_->SetOwner(this);
}

// The index selects the type tag from this table, in the order listed by the declaration's
// comment.
std::unique_ptr<CPQDIF_R_General> MakeRecord(int kind) {
  static const Guid kinds[] = {tagBlank, tagContainer, tagRecDataSource, tagRecMonitorSettings,
                               tagRecObservation};
  if (kind < 0 || kind > 4) return nullptr;
  return std::make_unique<CPQDIF_R_General>(kinds[kind]);
}

}  // namespace pqdif
