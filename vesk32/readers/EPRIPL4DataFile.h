#pragma once
// EPRI EMTP plot files (.pl4) in FORTRAN record framing: kind 100 with 4-byte length markers
// around each record, kind 101 (first byte 'K') with one-byte segment lengths. The logical
// stream holds the bus names, the output list and one record per time step.
#include <cstdint>
#include <span>
#include <string>

#include "vesk32/readers/TimeStepDataFile.h"

namespace vesk {

// The logical byte stream of a framed file.
class Pl4FramedStream {
 public:
  Pl4FramedStream(std::span<const std::uint8_t> file, std::uint32_t kind);
  // Copies n logical bytes; false at the end of the data (or on broken framing).
  bool Read(void* dst, std::size_t n);
  bool Skip(std::uint64_t n);
  // File offset of the next unread byte.
  std::uint64_t Position() const { return pos_; }
  // Where the stream stands, to come back to it later (also on a new mapping of the file).
  struct State {
    std::uint64_t pos = 0, left = 0;
    bool pendingTrailer = false;
    std::uint32_t trailerSize = 0;
  };
  State Save() const { return {pos_, left_, pendingTrailer_, trailerSize_}; }
  void Restore(const State& s) {
    pos_ = s.pos;
    left_ = s.left;
    pendingTrailer_ = s.pendingTrailer;
    trailerSize_ = s.trailerSize;
    ended_ = false;
  }
  // Records from the current position to the end (kind 100: physical records, kind 101:
  // logical records).
  std::uint64_t CountRecords() const;

 private:
  bool NextChunk();

  std::span<const std::uint8_t> b_;
  std::uint32_t kind_;
  std::uint64_t pos_;
  std::uint64_t left_ = 0;  // payload bytes left in the current record / segment
  bool pendingTrailer_ = false;
  std::uint32_t trailerSize_ = 0;
  bool ended_ = false;
};

class EPRIPL4DataFile : public TimeStepDataFile {
 public:
  explicit EPRIPL4DataFile(std::uint32_t kind = 100) { kind_ = kind; }

  bool ReadCatalog(const ByteSource& file) override;
  std::string ReaderName() const override { return "EPRIPL4DataFile"; }
  std::string ClassLabel(std::uint32_t cls) const override;
  std::uint16_t ClassQuantity(std::uint32_t cls) const override;
  std::int64_t DefaultEnd() const override { return std::int64_t(total_) - 1; }

 protected:
  std::unique_ptr<RecordCursor> OpenRecords(std::uint64_t start) const override;
  std::string DialogTitle() const override { return "Load EMTP / ATP Plots"; }
  int DialogTemplate() const override { return 134; }
  std::vector<std::string> ListTitles() const override {
    return {"Node Voltages", "Powers, Branch Voltages", "Energies, TACS, Machines, Branch Currents"};
  }

 private:
  Pl4FramedStream::State dataStart_;  // where the first record starts
  std::string headerText_;
};

}  // namespace vesk
