#pragma once
// Byte sources and sinks (a disk file or a memory block) and the transforms applied to a
// record body on its way in or out (none, or one zlib stream).
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "base/AtomicFile.h"
#include "pqdif/Element.h"

namespace pqdif {

class CPQDIF_StreamIO {
 public:
  virtual ~CPQDIF_StreamIO() = default;
  virtual bool Seek(uint64_t offset) = 0;
  virtual uint64_t Tell() const = 0;
  // Total size of the source (or of what was written).
  virtual uint64_t Size() const = 0;
  // Reads up to n bytes at the current offset; `out` views them until the next call.
  // Fails when nothing could be read.
  virtual bool ReadRaw(size_t n, std::span<const uint8_t>& out) = 0;
  // Writes at the current offset; true when every byte was written.
  virtual bool Write(const void* data, size_t n) = 0;
  virtual bool Flush() { return true; }
  virtual bool IsReadOnly() const = 0;

  // Where record bodies are decoded to; kept between reads so that its memory is reused.
  ByteBuffer processed;
};

// A disk file, open read-only ("rb") or for update in place ("r+b"). New files are written
// with CPQDIF_S_NewFile.
class CPQDIF_S_FlatFile : public CPQDIF_StreamIO {
 public:
  enum class Mode { Read, Update };
  CPQDIF_S_FlatFile() = default;
  ~CPQDIF_S_FlatFile() override;
  // Fails when a file is already open or it cannot be opened.
  bool Open(const std::string& path, Mode mode = Mode::Read);
  void Close();
  bool IsOpen() const { return f_ != nullptr; }

  bool Seek(uint64_t offset) override;
  uint64_t Tell() const override { return pos_; }
  uint64_t Size() const override;
  bool ReadRaw(size_t n, std::span<const uint8_t>& out) override;
  bool Write(const void* data, size_t n) override;
  bool Flush() override;
  bool IsReadOnly() const override { return readOnly_; }

 private:
  FILE* f_ = nullptr;
  uint64_t pos_ = 0;
  uint64_t size_ = 0;
  bool readOnly_ = true;
  ByteBuffer raw_;
};

// A new disk file, written under no name beside its target and put in place by Commit: a
// failed or killed write leaves the old file (see base/AtomicFile.h).
class CPQDIF_S_NewFile : public CPQDIF_StreamIO {
 public:
  explicit CPQDIF_S_NewFile(std::string path) : file_(std::move(path)) {}
  bool Open() { return file_.Open(); }
  bool Seek(uint64_t offset) override { return file_.Seek(offset); }
  uint64_t Tell() const override { return file_.Tell(); }
  uint64_t Size() const override { return size_; }
  bool ReadRaw(size_t, std::span<const uint8_t>& out) override {
    out = {};
    return false;
  }
  bool Write(const void* data, size_t n) override;
  bool Flush() override { return file_.Flush(); }
  bool IsReadOnly() const override { return false; }
  // Puts the file in place; until then the target is untouched.
  bool Commit() { return file_.Commit(); }
  void Discard() { file_.Discard(); }
  // One line, with the system's reason.
  const std::string& Error() const { return file_.Error(); }
  int ErrorNumber() const { return file_.ErrorNumber(); }

 private:
  vesk::AtomicFile file_;
  uint64_t size_ = 0;
};

// A memory block given by the caller (read), or an output buffer of its own (write).
class CPQDIF_S_Chunk : public CPQDIF_StreamIO {
 public:
  CPQDIF_S_Chunk() = default;
  // Fails for a null pointer or an empty block.
  bool Attach(const uint8_t* data, size_t length);
  bool Seek(uint64_t offset) override;
  uint64_t Tell() const override { return pos_; }
  uint64_t Size() const override { return block_ ? blockLen_ : out_.size(); }
  bool ReadRaw(size_t n, std::span<const uint8_t>& out) override;
  bool Write(const void* data, size_t n) override;
  bool IsReadOnly() const override { return block_ != nullptr; }
  // What was written.
  const std::vector<uint8_t>& Output() const { return out_; }
  std::vector<uint8_t> TakeOutput() { return std::move(out_); }

 private:
  const uint8_t* block_ = nullptr;
  size_t blockLen_ = 0;
  uint64_t pos_ = 0;
  std::vector<uint8_t> out_;
};

// The transform of one body. Decode appends to `out`; it reports a problem it could live
// with (a truncated zlib stream) through `warning` and still succeeds.
class CPQDIF_StreamProcessor {
 public:
  static constexpr uint64_t kNoLimit = UINT64_MAX;

  virtual ~CPQDIF_StreamProcessor() = default;
  virtual bool Decode(std::span<const uint8_t> in, ByteBuffer& out, std::string& warning) = 0;
  virtual int Algorithm() const = 0;
  // Running Adler-32 over what passed through (1 when nothing did).
  uint32_t GetChecksum() const { return checksum_; }
  void ResetChecksum() { checksum_ = 1; }

  // Most bytes one Decode of an expanding transform may produce. Past it Decode stops at once,
  // leaves `out` as it was, fails and sets OutputLimitReached(); a stored body is bounded by the
  // file already. Setting it also clears what the last Decode reported.
  void SetOutputLimit(uint64_t bytes) {
    limit_ = bytes;
    limitReached_ = false;
    produced_ = 0;
  }
  uint64_t GetOutputLimit() const { return limit_; }
  bool OutputLimitReached() const { return limitReached_; }
  // Bytes the last Decode produced (or had produced when it stopped).
  uint64_t LastProduced() const { return produced_; }

 protected:
  uint32_t checksum_ = 1;
  uint64_t limit_ = kNoLimit;
  bool limitReached_ = false;
  uint64_t produced_ = 0;
};

class CPQDIF_SP_Nothing : public CPQDIF_StreamProcessor {
 public:
  bool Decode(std::span<const uint8_t> in, ByteBuffer& out, std::string& warning) override;
  int Algorithm() const override { return 0; }
};

class CPQDIF_SP_ZLIB : public CPQDIF_StreamProcessor {
 public:
  bool Decode(std::span<const uint8_t> in, ByteBuffer& out, std::string& warning) override;
  int Algorithm() const override { return 1; }
};

// 0 -> none, 1 -> zlib, anything else -> null.
std::unique_ptr<CPQDIF_StreamProcessor> MakeStreamProcessor(uint32_t algorithm);

// "256 MiB" for whole mebibytes, else "N bytes".
std::string SizeText(uint64_t bytes);

}  // namespace pqdif
