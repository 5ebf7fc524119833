/*
 * Keeps a file's records in order and reads them from a disk file or a memory block. Open resets
 * all state, reads the container record through an uncompressed processor, picks the processor for
 * later bodies from the container's compression scalars, and follows each header's next offset to
 * collect the remaining headers. GetRecordWithBody loads bodies only when asked, or right after
 * Open for a memory block. Loading counts the bytes inflated against a per-record and a per-file
 * limit and adds a warning line for each failure.
 */
#include "pqdif/PersistController.h"

#include <algorithm>
#include <atomic>

#include "pqdif/Dictionary.h"

namespace pqdif {

namespace {
// Process-wide default that each new CPQDIF_PC_FlatFile copies in its constructor; relaxed
// ordering is enough because no other data is published through it.
std::atomic<uint64_t> gMaxRecordBytes{kDefaultMaxRecordBytes};
}

uint64_t DefaultMaxRecordBytes() {
  return gMaxRecordBytes.load(std::memory_order_relaxed);
}

void SetDefaultMaxRecordBytes(uint64_t bytes) {
  gMaxRecordBytes.store(bytes ? bytes : kDefaultMaxRecordBytes, std::memory_order_relaxed);
}

CPQDIFRecord* CPQDIF_PersistController::GetRecord(int i) const {
  return i >= 0 && size_t(i) < records_.size() ? records_[size_t(i)].get() : nullptr;
}

bool CPQDIF_PersistController::InsertRecord(int i, std::unique_ptr<CPQDIFRecord> rec) {
  // Index count itself is allowed, which appends at the end.
  if (!rec || i < 0 || size_t(i) > records_.size()) return false;
  records_.insert(records_.begin() + i, std::move(rec));
  return true;
}

std::unique_ptr<CPQDIFRecord> CPQDIF_PersistController::RemoveRecord(int i) {
  if (i < 0 || size_t(i) >= records_.size()) return nullptr;
  auto r = std::move(records_[size_t(i)]);
  records_.erase(records_.begin() + i);
  return r;
}

// Clearing everything here lets a controller be opened again; both processors start uncompressed
// until the container says otherwise.
bool CPQDIF_PC_FlatFile::Open() {
  records_.clear();
  warnings_.clear();
  stream_.reset();
  algorithm_ = 0;
  inflated_ = 0;
  limitRefused_ = false;
  containerProc_ = MakeStreamProcessor(0);
  recordProc_ = MakeStreamProcessor(0);
  if (memory_) {
    auto chunk = std::make_unique<CPQDIF_S_Chunk>();
    chunk->Attach(memory_, memoryLen_);
    stream_ = std::move(chunk);
  } else {
    auto file = std::make_unique<CPQDIF_S_FlatFile>();
    if (!file->Open(fileName_)) {
      warnings_.push_back("cannot open the file");
      stream_ = std::move(file);
      return false;
    }
    stream_ = std::move(file);
  }
  const uint64_t size = stream_->Size();

  auto container = MakeRecord(1);
  if (!container->ReadHeader(*stream_)) {
    warnings_.push_back(size < kRecordHeaderSize ? "not a PQDIF file: shorter than one record header"
                                                 : "not a PQDIF file: no record signature at offset 0");
    return false;
  }
  if (!container->ReadBody(*stream_, *containerProc_)) {
    warnings_.push_back("the container record's body cannot be read");
    return false;
  }
  if (!container->GetWarning().empty()) warnings_.push_back("record 0: " + container->GetWarning());

  // Compression is chosen only when the first record carries the container tag and both scalars
  // read as four-byte unsigned values; otherwise later bodies are read uncompressed.
  if (container->GetTypeTag() == tagContainer) {
    CPQDIF_E_Collection* body = container->GetBody();
    CPQDIF_E_Scalar* style = body->FindScalar(tagCompressionStyleID);
    CPQDIF_E_Scalar* alg = body->FindScalar(tagCompressionAlgorithmID);
    uint32_t st = 0, al = 0;
    if (style && alg && style->GetUInt4(st) && alg->GetUInt4(al)) {
      if (st == ID_COMP_STYLE_TOTALFILE) {
        warnings_.push_back("total-file compression is not supported");
        return false;
      }
      if (st == ID_COMP_STYLE_RECORDLEVEL) {
        recordProc_ = MakeStreamProcessor(al);
        if (!recordProc_) {
          warnings_.push_back("compression algorithm " + std::to_string(al) + " is not supported");
          return false;
        }
        algorithm_ = al;
      }
    }
  }

  std::unique_ptr<CPQDIFRecord> current = std::move(container);
  // Each record is kept before its link is checked, so the headers read so far stay in the list
  // even when Open returns false.
  for (;;) {
    uint64_t here = current->GetOffset();
    uint64_t next = current->GetHeader().nextOffset;
    records_.push_back(std::move(current));
    if (next == 0) break;
    // A chain must move forward; a link back (or into this header) would loop for ever.
    if (next < here + kRecordHeaderSize) {
      warnings_.push_back("record " + std::to_string(records_.size() - 1) + " links back to offset " +
                          std::to_string(next) + "; the chain ends there");
      return false;
    }
    // Writers that stopped before marking a last record leave a link to the end of the file.
    if (next == size) break;
    if (next > size) {
      warnings_.push_back("record " + std::to_string(records_.size() - 1) + " links to offset " +
                          std::to_string(next) + " beyond the end of the file (" + std::to_string(size) +
                          " bytes)");
      return false;
    }
    auto rec = MakeRecord(0);
    if (!stream_->Seek(next) || !rec->ReadHeader(*stream_)) {
      warnings_.push_back("no record header at offset " + std::to_string(next) + "; the chain ends there");
      return false;
    }
    current = std::move(rec);
  }
  // A memory block loads every body now, so body failures appear in the warnings straight after
  // Open.
  if (memory_)
    for (int i = 0; i < GetRecordCount(); ++i) GetRecordWithBody(i);
  return true;
}

CPQDIFRecord* CPQDIF_PC_FlatFile::GetRecordWithBody(int i) {
  CPQDIFRecord* rec = GetRecord(i);
  if (!rec || !stream_) return nullptr;
  if (rec->GetBody()) return rec;
  // A body that failed before gives null again without adding a second warning.
  if (rec->BodyFailed()) return nullptr;  // said once, when it failed
  // The container's body is never compressed.
  CPQDIF_StreamProcessor& proc = rec->GetTypeTag() == tagContainer || i == 0 ? *containerProc_ : *recordProc_;
  const bool inflating = &proc == recordProc_.get() && algorithm_ != 0;
  // The file limit is four times the record limit and saturates instead of overflowing. With 256
  // MiB per record the file limit is 1 GiB; after 900 MiB have been inflated only 124 MiB are
  // left, so the file limit binds and becomes this body's output cap.
  const uint64_t fileLimit = maxRecordBytes_ > UINT64_MAX / 4 ? UINT64_MAX : 4 * maxRecordBytes_;
  const uint64_t fileLeft = fileLimit > inflated_ ? fileLimit - inflated_ : 0;
  const bool fileBinds = fileLeft < maxRecordBytes_;
  proc.SetOutputLimit(inflating ? std::min(maxRecordBytes_, fileLeft) : CPQDIF_StreamProcessor::kNoLimit);
  const bool read = rec->ReadBody(*stream_, proc);
  // Bytes are counted even when the read fails, so a refused body still uses up the file's
  // allowance.
  if (inflating) inflated_ += proc.LastProduced();
  if (!read) {
    const std::string at = "record " + std::to_string(i) + ": ";
    // The refusal names whichever limit was the smaller cap for this body.
    if (inflating && proc.OutputLimitReached()) {
      limitRefused_ = true;
      warnings_.push_back(at + (fileBinds
                                    ? "refused: the compressed bodies of the file inflate to more than " +
                                          SizeText(fileLimit) + " together"
                                    : "refused: the compressed body inflates to more than " +
                                          SizeText(maxRecordBytes_) + ", the limit for one record"));
    } else {
      warnings_.push_back(at + "the body cannot be read" +
                          (rec->GetWarning().empty() ? "" : " (" + rec->GetWarning() + ")"));
    }
    return nullptr;
  }
  if (!rec->GetWarning().empty())
    warnings_.push_back("record " + std::to_string(i) + ": " + rec->GetWarning());
  return rec;
}

std::unique_ptr<CPQDIF_PC_FlatFile> MakePersistController(int kind) {
  if (kind != 0) return nullptr;
  return std::make_unique<CPQDIF_PC_FlatFile>();
}

}  // namespace pqdif
