#pragma once
// What the readers of binary simulation outputs with one record per time step share (the ATP
// and EPRI plot files, the Korvel files): the catalogue of variables in classes (one list per
// class), the time bookkeeping, the load dialog with its lists and point range, making the
// curves, and reading records into them for a load or a refresh. The formats differ in where
// the records are and how they are framed (OpenRecords) and in how curves are named.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vesk32/readers/DataFile.h"

namespace vesk {

class PlotableStackObject;

struct StepVariable {
  std::string first, second;  // names (second may be empty)
  std::string display;        // "(first)(second)" or first
  std::uint32_t column = 0;   // position of its value in a record (0-based, after the time)
  std::uint32_t cls = 0;      // 1.. the number of lists; 0 = not listed
};

class TimeStepDataFile : public DataFile {
 public:
  std::uint32_t kind() const { return kind_; }
  const std::vector<StepVariable>& variables() const { return vars_; }
  std::uint64_t total() const { return total_; }  // N
  float timeStep() const { return dt_; }
  float maxTime() const { return maxTime_; }
  std::uint32_t valuesPerRecord() const { return valuesPerRecord_; }

  int Load(Workspace& ws) override { return LoadWithDialog(ws); }
  int Refresh(CurveStack& stack, RefreshedCurves& refreshed) override;
  LoadDialogModel BuildLoadDialog() const override;
  int LoadSelection(Workspace& ws, const LoadDialogModel& dialog) override;
  std::vector<std::pair<std::string, std::string>> Facts() const override;

  // Class label ("Type 4" ...) and the value quantity of a class.
  virtual std::string ClassLabel(std::uint32_t cls) const = 0;
  virtual std::uint16_t ClassQuantity(std::uint32_t cls) const = 0;
  // The curve names of a variable.
  CurveNames NamesOf(const StepVariable& v) const;
  // Prefix code of the time axis for the maximum time.
  virtual std::uint16_t TimePrefix() const;

  // The default end point of the dialog.
  virtual std::int64_t DefaultEnd() const = 0;

  // The records of a file, block by block: each record is the time, then one value per
  // variable, all f32 or all f64 (`wide`), `stride` bytes from one record to the next.
  class RecordCursor {
   public:
    virtual ~RecordCursor() = default;
    // The next run of at most `max` whole records (its first byte), or null at the end of
    // the data; `count` is the number of records in the run.
    virtual const std::uint8_t* Next(std::size_t max, std::size_t& count) = 0;
    std::size_t stride = 0;
    bool wide = false;
    std::uint64_t remaining = 0;       // at most this many records are left (sizes the arrays)
    const ByteSource* file = nullptr;  // the bytes of the file the records come from
  };
  // A cursor on the records of a byte run that lies whole in memory (a mapped file).
  class SpanRecordCursor : public RecordCursor {
   public:
    SpanRecordCursor(std::unique_ptr<ByteSource> source, std::uint64_t first, std::uint64_t records,
                     std::size_t recordStride, bool f64);
    const std::uint8_t* Next(std::size_t max, std::size_t& count) override;

   private:
    std::unique_ptr<ByteSource> source_;
    const std::uint8_t* p_ = nullptr;
  };

 protected:
  // Re-opens the file on record `start` (0-based); null when the file cannot be opened.
  virtual std::unique_ptr<RecordCursor> OpenRecords(std::uint64_t start) const = 0;
  // OpenRecords of a file whose records lie back to back from byte `dataStart`, `recordSize`
  // bytes each, all f32 or all f64 (`wide`); a start beyond the data gives an empty run.
  std::unique_ptr<RecordCursor> OpenContiguousRecords(std::uint64_t start, std::uint64_t dataStart,
                                                      std::uint64_t recordSize, bool wide) const;
  virtual std::string DialogTitle() const = 0;
  virtual int DialogTemplate() const = 0;
  virtual std::vector<std::string> ListTitles() const = 0;
  // Adds what a format keeps with each curve (comment lines).
  virtual void Decorate(PlotableStackObject&) const {}

  static constexpr std::int64_t kFillCancelled = -1, kFillFileChanged = -2;
  struct FillResult {
    std::int64_t count = 0;            // records read; kFillCancelled, or kFillFileChanged (curves untouched)
    double first = 0.0, second = 0.0;  // the first two times read
  };
  // Fills the curves (column of each) with up to `maxRecords` records from `start`: x the
  // time, y the column's value. Reading stops at the end of the file, at a short record or at
  // a time smaller than the previous one (the previous time starts at 0). A file that cannot
  // be opened leaves the curves without points; one that shrank while it was read (or since it
  // was catalogued) leaves them as they were and says so.
  FillResult Fill(const std::vector<std::pair<PlotableStackObject*, std::uint32_t>>& curves,
                  std::uint64_t start, std::uint64_t maxRecords, bool showProgress) const;
  // Called after a load read its records.
  virtual void AfterLoad(const FillResult&) {}
  void AddVariable(std::string first, std::string second, std::uint32_t column, std::uint32_t cls);

  std::uint32_t kind_ = 0;
  std::vector<StepVariable> vars_;
  std::uint64_t total_ = 0;
  float dt_ = 0.0f;
  float maxTime_ = 0.0f;
  std::uint32_t valuesPerRecord_ = 0;
  std::uint64_t fits_ = UINT64_MAX;  // records the file can hold (bounds allocations)
};

}  // namespace vesk
