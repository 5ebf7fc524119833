#pragma once
// The list of records of one PQDIF file, read from a disk file or a memory block.
//
//   pqdif::CPQDIF_PC_FlatFile file;
//   file.SetFileName("x.pqd");              // or file.SetMemory(data, size)
//   file.Open();                            // go on by GetRecordCount(), not by the result
//   for (int i = 0; i < file.GetRecordCount(); ++i)
//     if (auto* rec = file.GetRecordWithBody(i)) ... rec->GetBody() ...
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pqdif/Record.h"

namespace pqdif {

class CPQDIF_PersistController {
 public:
  virtual ~CPQDIF_PersistController() = default;
  int GetRecordCount() const { return int(records_.size()); }
  // Null outside 0..count-1.
  CPQDIFRecord* GetRecord(int i) const;
  // Inserts at 0..count; false elsewhere.
  bool InsertRecord(int i, std::unique_ptr<CPQDIFRecord> rec);
  // Takes record i out of the list and gives it to the caller.
  std::unique_ptr<CPQDIFRecord> RemoveRecord(int i);

 protected:
  std::vector<std::unique_ptr<CPQDIFRecord>> records_;
};

// The most bytes one compressed record body may inflate to, unless a controller is told
// otherwise; all bodies of one file together may inflate to four times as much. A hostile file
// of a few kilobytes could otherwise ask for gigabytes.
inline constexpr uint64_t kDefaultMaxRecordBytes = uint64_t(256) << 20;
uint64_t DefaultMaxRecordBytes();
// Zero restores kDefaultMaxRecordBytes.
void SetDefaultMaxRecordBytes(uint64_t bytes);

class CPQDIF_PC_FlatFile : public CPQDIF_PersistController {
 public:
  CPQDIF_PC_FlatFile() : maxRecordBytes_(DefaultMaxRecordBytes()) {}
  void SetFileName(const std::string& path) { fileName_ = path; }
  const std::string& GetFileName() const { return fileName_; }
  // Reads from this block instead of a file (the block must outlive the controller's reads).
  void SetMemory(const uint8_t* data, size_t length) {
    memory_ = data;
    memoryLen_ = length;
  }

  // Walks the record chain and keeps every record whose header could be read; the
  // container's body is loaded. False when the walk ended early or the file cannot be used
  // (total-file or unknown compression: then no record is kept).
  bool Open();
  // Record i with its body loaded; null when out of range or the body cannot be read.
  CPQDIFRecord* GetRecordWithBody(int i);

  // Compression of the later records, from the container (0 none, 1 zlib).
  uint32_t GetCompressionAlgorithm() const { return algorithm_; }
  // Why the open failed or the walk ended early, and bodies read with problems (one line each).
  const std::vector<std::string>& GetWarnings() const { return warnings_; }
  uint64_t GetFileSize() const { return stream_ ? stream_->Size() : 0; }

  // The inflate limit of one record body (the file's: four times that).
  void SetMaxRecordBytes(uint64_t bytes) { maxRecordBytes_ = bytes; }
  uint64_t GetMaxRecordBytes() const { return maxRecordBytes_; }
  // Bytes inflated from compressed bodies so far (refused ones included, as far as they got).
  uint64_t GetInflatedBytes() const { return inflated_; }
  // A record body was refused for passing an inflate limit.
  bool LimitRefused() const { return limitRefused_; }

 private:
  std::string fileName_;
  const uint8_t* memory_ = nullptr;
  size_t memoryLen_ = 0;
  std::unique_ptr<CPQDIF_StreamIO> stream_;
  std::unique_ptr<CPQDIF_StreamProcessor> containerProc_;
  std::unique_ptr<CPQDIF_StreamProcessor> recordProc_;
  uint32_t algorithm_ = 0;
  std::vector<std::string> warnings_;
  uint64_t maxRecordBytes_;
  uint64_t inflated_ = 0;
  bool limitRefused_ = false;
};

// Kind 0 is the flat-file controller; other kinds give null.
std::unique_ptr<CPQDIF_PC_FlatFile> MakePersistController(int kind);

}  // namespace pqdif
