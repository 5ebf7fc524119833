#pragma once
// Writing PQDIF files: element trees are laid out as block lists and written record by record.
//
// A file with one container, one data source and one observation:
//
//   pqdif::PqdifWriter w;
//   if (!w.OpenFile("out.pqd")) return w.Error();              // or w.OpenMemory()
//   pqdif::CPQDIF_E_Collection c = pqdif::MakeContainerBody("out.pqd", now);   // zlib record level
//   w.WriteRecord(pqdif::tagContainer, c);
//   pqdif::CPQDIF_E_Collection ds(pqdif::tagRecDataSource);
//   ds.AddGuid(pqdif::tagDataSourceTypeID, pqdif::ID_DS_TYPE_MEASURE);
//   ... ds.AddCollection(pqdif::tagChannelDefns).AddCollection(pqdif::tagOneChannelDefn) ...
//   w.WriteRecord(pqdif::tagRecDataSource, ds);
//   pqdif::CPQDIF_E_Collection obs(pqdif::tagRecObservation);   // see Element.h
//   w.WriteRecord(pqdif::tagRecObservation, obs, /*last=*/true);
//   if (!w.Close()) return w.Error();                          // w.Memory() for memory output
//
// The first record is written uncompressed with checksum 0. Later bodies are one zlib stream
// (level 9 unless SetCompressionLevel says otherwise) with a CRC-32 of the uncompressed body, when the
// container written first declares record-level zlib compression (tagCompressionStyleID 2,
// tagCompressionAlgorithmID 1), else stored as they are, so the file always says how to read it. A record not
// marked last gets the offset of the byte behind it as next-record offset; the last one gets 0.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pqdif/Element.h"
#include "pqdif/Stream.h"

namespace pqdif {

// A record body as the list of blocks it is written from. Small blocks (collection headers,
// counts, linked scalars, padding) live in the list; vector values are referenced from the
// tree they came from, which must outlive the block list.
class BlockList {
 public:
  // Lays out `root` depth first: the root's block at offset 0, each child collection's block
  // followed at once by its children's blocks; vectors and scalars above 8 bytes get blocks
  // of their length rounded up to 4.
  static BlockList Encode(const CPQDIF_E_Collection& root);

  size_t Length() const { return length_; }
  // The pieces in file order.
  struct Piece {
    const uint8_t* data;
    size_t size;
  };
  std::vector<Piece> Pieces() const;
  // The whole body in one buffer (tests, small records).
  std::vector<uint8_t> Flatten() const;

 private:
  struct Segment {
    bool owned;          // true: bytes in own_ at `offset`; false: external pointer
    size_t offset;       // into own_
    const uint8_t* ext;  // external data
    size_t size;
  };
  size_t Allocate(size_t n);  // appends a zeroed block of ours; gives where it is in own_
  void AddExternal(const uint8_t* p, size_t n, size_t padTo4);
  void LayOut(const CPQDIF_E_Collection& c, size_t ownOffset);

  std::vector<uint8_t> own_;
  std::vector<Segment> segments_;
  size_t length_ = 0;
};

// Told how many body bytes have been written so far; returning false stops the write.
using WriteProgress = std::function<bool(uint64_t bytesDone)>;

// Writes one record at `offset`: the body (compressed as one zlib stream at `level` (1..9) with a
// CRC-32 checksum when `compress`, else stored with checksum 0), then its header behind it.
// Gives the offset of the next record (offset + 64 + body size), or 0 on failure (with the
// reason in `error`). Offsets must fit the format's 32 bits. `progress`, when set, hears of the
// body's bytes as they go.
uint64_t WriteRecord(CPQDIF_StreamIO& out, const BlockList& body, const Guid& typeTag, bool last,
                     uint64_t offset, bool compress, std::string& error, int level = 9,
                     const WriteProgress& progress = {});

// Container body with tagVersionInfo {1, 5, 1, 5}, tagCreation, tagLastSaved, tagTimesSaved 1,
// tagFileName, tagLanguage "English" and record-level zlib compression.
CPQDIF_E_Collection MakeContainerBody(const std::string& fileName, const TimestampPQDIF& now);

class PqdifWriter {
 public:
  PqdifWriter();
  ~PqdifWriter();
  // Starts a new file that replaces `path` only when Close succeeds (an existing file stays as
  // it is until then, and after a failure).
  bool OpenFile(const std::string& path);
  // Writes to memory; Memory() gives the bytes.
  bool OpenMemory();
  // Writes the next record; the first must be the container. Fails after an earlier failure.
  bool WriteRecord(const Guid& typeTag, const CPQDIF_E_Collection& body, bool last = false);
  // Flushes and closes; a file is put in place. False if anything failed (a file is then
  // dropped and the old one kept).
  bool Close();
  // Drops a file being written; the old one stays.
  void Discard();
  // zlib level of the compressed bodies written from now on, 1 (fastest) .. 9 (smallest, the
  // default); readers take any.
  void SetCompressionLevel(int level);
  // Hears of the body bytes of every record written from now on (counted over all records);
  // when it returns false the record fails and Cancelled() is true.
  void SetProgress(WriteProgress progress) { progress_ = std::move(progress); }
  bool Cancelled() const { return cancelled_; }
  const std::vector<uint8_t>& Memory() const;
  const std::string& Error() const { return error_; }
  uint64_t Offset() const { return offset_; }

 private:
  std::unique_ptr<CPQDIF_StreamIO> stream_;
  CPQDIF_S_Chunk* chunk_ = nullptr;
  CPQDIF_S_NewFile* file_ = nullptr;
  uint64_t offset_ = 0;
  int records_ = 0;
  bool compress_ = false;
  bool failed_ = false;
  bool cancelled_ = false;
  int level_ = 9;
  uint64_t bytesDone_ = 0;
  WriteProgress progress_;
  std::string error_;
};

// Reads the compression settings of a container body: style and algorithm (0 when absent).
void ContainerCompression(const CPQDIF_E_Collection& container, uint32_t& style, uint32_t& algorithm,
                          bool& present);

}  // namespace pqdif
