#pragma once
// One record of a PQDIF file: a 64-byte header and a body holding one element tree.
#include <cstdint>
#include <memory>
#include <string>

#include "pqdif/Element.h"
#include "pqdif/Stream.h"

namespace pqdif {

// {4A111440-E49F-11CF-9900-505144494600}
inline constexpr Guid kRecordSignature{
    {0x40, 0x14, 0x11, 0x4A, 0x9F, 0xE4, 0xCF, 0x11, 0x99, 0x00, 0x50, 0x51, 0x44, 0x49, 0x46, 0x00}};
inline constexpr uint32_t kRecordHeaderSize = 64;

struct RecordHeader {
  Guid signature = kRecordSignature;
  Guid typeTag = tagBlank;
  uint32_t headerSize = kRecordHeaderSize;
  uint32_t bodySize = 0;
  uint32_t nextOffset = 0;
  uint32_t checksum = 0;

  void Encode(uint8_t out[64]) const;  // reserved bytes written as zero
  static RecordHeader Decode(const uint8_t in[64]);
};

class CPQDIFRecord {
 public:
  virtual ~CPQDIFRecord() = default;
  virtual bool ReadHeader(CPQDIF_StreamIO& s) = 0;
  // Reads and decodes the body once; `proc` undoes the stored transform.
  virtual bool ReadBody(CPQDIF_StreamIO& s, CPQDIF_StreamProcessor& proc) = 0;
  virtual bool WriteHeader(CPQDIF_StreamIO& s) = 0;
  virtual uint64_t GetOffset() const = 0;
  virtual void SetOffset(uint64_t offset) = 0;
  virtual const RecordHeader& GetHeader() const = 0;
  virtual RecordHeader& Header() = 0;
  virtual Guid GetTypeTag() const { return GetHeader().typeTag; }
  virtual void SetTypeTag(const Guid& tag) { Header().typeTag = tag; }
  // Null until the body was read (or set).
  virtual CPQDIF_E_Collection* GetBody() const = 0;
  // Takes ownership; null leaves the record without a body.
  virtual void SetBody(std::unique_ptr<CPQDIF_E_Collection> body) = 0;
  virtual bool IsModified() const = 0;
  virtual void SetModified(bool m) = 0;
  // A problem met while reading the body that did not stop it (empty when none).
  virtual const std::string& GetWarning() const = 0;
  // Length of the body as decoded from the file (0 when it was not read from one).
  virtual size_t GetDecodedBodySize() const { return 0; }
  // The body was refused or could not be decoded (the reason in GetWarning); it is not tried
  // again.
  virtual bool BodyFailed() const { return false; }
};

class CPQDIF_R_General : public CPQDIFRecord {
 public:
  CPQDIF_R_General() = default;
  explicit CPQDIF_R_General(const Guid& typeTag) { header_.typeTag = typeTag; }
  bool ReadHeader(CPQDIF_StreamIO& s) override;
  bool ReadBody(CPQDIF_StreamIO& s, CPQDIF_StreamProcessor& proc) override;
  bool WriteHeader(CPQDIF_StreamIO& s) override;
  uint64_t GetOffset() const override { return offset_; }
  void SetOffset(uint64_t offset) override { offset_ = offset; }
  const RecordHeader& GetHeader() const override { return header_; }
  RecordHeader& Header() override { return header_; }
  CPQDIF_E_Collection* GetBody() const override { return body_.get(); }
  void SetBody(std::unique_ptr<CPQDIF_E_Collection> body) override;
  bool IsModified() const override { return modified_; }
  void SetModified(bool m) override { modified_ = m; }
  const std::string& GetWarning() const override { return warning_; }
  size_t GetDecodedBodySize() const override { return decodedSize_; }
  bool BodyFailed() const override { return failed_; }

 private:
  size_t decodedSize_ = 0;
  bool failed_ = false;
  RecordHeader header_;
  uint64_t offset_ = 0;
  std::unique_ptr<CPQDIF_E_Collection> body_;
  bool modified_ = false;
  std::string warning_;
};

// Record kinds of the factory: 0 blank, 1 container, 2 data source, 3 monitor settings,
// 4 observation; null for any other kind.
std::unique_ptr<CPQDIF_R_General> MakeRecord(int kind);

}  // namespace pqdif
