#pragma once
// The calculator: its operation table, the program-wide option blocks, and the logic of the
// calculator dialog without widgets (which operations and arguments are allowed, the result's
// type label, the second-operand/constant rules, "Do" with every message, naming results
// "DERIVED" and adding them to the stack). The Qt dialog copies widget values into the model
// and calls it; the command line drives it the same way.
//
//   CalcModel m(stack);              // opens: lists filled, first rows selected
//   m.SelectOperation(kOpFFT);       // row of the operation list
//   m.SelectFirst(row);              // name boxes: a free name after the curve's, "FFT(I1)"
//   m.names[0] = "I1 spectrum";
//   if (m.DoEnabled()) m.Do();       // the result is on the stack
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vesk32/calc/OperationParams.h"
#include "vesk32/stack/CurveStack.h"

namespace vesk {

// Rows of the operation table (the position in the operation list).
enum CalcOperation : int {
  kOpAdd = 0, kOpSubtract, kOpMultiply, kOpDivide, kOpNegate, kOpInvert, kOpFFT, kOpDFT, kOpIDFT,
  kOpPower, kOpEnergy, kOpISquaredT, kOpXYCombine, kOpSquare, kOpSquareRoot, kOpAbsValue,
  kOpVIdBRatio, kOpPwrdBRatio, kOpIntegrate, kOpCumProb, kOpProbDist, kOpFilter, kOpTimeShift,
  kOpSampling, kOpWindowFunction, kOpAutoCorrelation, kOpCrossCorrelation, kOpTransferFunction,
  kOpCoherenceFunction, kOperationCount
};

struct OperationRow {
  unsigned nameId;            // 2150 + row
  std::uint16_t allowedMask;  // bit k: first operand type code 0x5000 + k allowed
  bool needsSecond;
  bool constantAllowed;
  bool hasOptions;
};

// The table, indexed by CalcOperation.
const OperationRow& OperationRowAt(int row);
// The operation's name ("Add", "FFT", ...) from the string table.
std::string_view OperationName(int row);
// The row whose name matches `name` (case-insensitive), or -1.
int FindOperation(std::string_view name);
bool OperationAllows(int row, std::uint32_t typeCode);

// The program-wide option blocks, kept for the whole run (not saved).
struct CalcOptions {
  FFTParams fft;
  DFTParams dft;
  IDFTParams idft;
  FilterParams filter;
  TimeShiftParams timeShift;
  SamplingParams sampling;
  ProbDistParams probDist;
};
CalcOptions& ProgramCalcOptions();

// Which option dialog the "Options.." button opens.
enum class OptionsDialog { None, FFT, DFT, IDFT, Filter, ProbDist, Sampling, TimeShift };

class CalcModel {
 public:
  explicit CalcModel(CurveStack& stack, CalcOptions& options = ProgramCalcOptions());

  // --- lists (sorted by their row text, as the list boxes show them) --------------------
  const std::vector<StackObject*>& FirstList() const { return first_; }
  const std::vector<StackObject*>& SecondList() const { return second_; }
  int FirstSelection() const { return firstSel_; }
  int SecondSelection() const { return secondSel_; }
  int OperationSelection() const { return opSel_; }

  void SelectFirst(int row);      // copies the curve's four names into the name boxes
  void SelectSecond(int row);
  void SelectOperation(int row);
  void SetModeConstant();         // mode 0; the second list is emptied
  void SetModeCurve();            // mode 1; the second list shows every curve
  int Mode() const { return mode_; }

  // --- what the dialog shows -----------------------------------------------------------
  std::string names[4];           // the "New Name" boxes
  std::string constantText = "";  // the constant edit
  const std::string& TypeField() const { return typeField_; }
  bool OptionsEnabled() const { return optionsEnabled_; }
  bool DoEnabled() const { return doEnabled_; }
  bool Performed() const { return performed_; }

  // After any change of operation or first operand, and after an options dialog closed.
  void UpdateState();
  // The dialog the "Options.." button opens; for an operation without options: beep and
  // "No Options for This Function", and None.
  OptionsDialog Options();
  // Runs the operation; true when a result was added to the stack.
  bool Do();
  // True when the dialog may close (asks first when nothing was done).
  bool Exit();

  CalcOptions& options() { return opts_; }
  // The curve added by the last successful Do.
  StackObject* LastResult() const { return lastResult_; }

  // Off: the name boxes take the first operand's names as they stand (a second identical
  // operation is then refused as a duplicate until renamed).
  void SetProposeNames(bool on);
  // Called with a one-line note after each result added to the stack (the viewer's status bar).
  void SetAddedNote(std::function<void(const std::string&)> note) { addedNote_ = std::move(note); }

 private:
  void FillFirst();
  void FillSecond();
  // Fresh proposals in the name boxes, unless the user has typed over the last proposal.
  void Propose(bool always);
  std::unique_ptr<StackObject> Dispatch(const StackObject& a, const StackObject* b, double constant);

  CurveStack& stack_;
  CalcOptions& opts_;
  std::vector<StackObject*> first_, second_;
  int firstSel_ = -1, secondSel_ = -1, opSel_ = 0;
  int mode_ = 0;
  int row_ = 0;
  std::uint32_t resultType_ = 0;
  std::string typeField_;
  bool optionsEnabled_ = false, doEnabled_ = false, performed_ = false;
  StackObject* lastResult_ = nullptr;
  bool proposeNames_ = true;
  std::string proposed_[4];
  std::function<void(const std::string&)> addedNote_;
};

// The short tag a proposed result name starts with ("FFT", "Add", "Sqrt", ...).
std::string_view OperationTag(int row);

// Names for the result of operation `row` on `source` that no curve on `stack` holds with the
// source "DERIVED" and type `typeLabel`: the source's four names with the part that names the
// channel (name2, or name1 when name2 is empty) wrapped as "FFT(Va)", then "FFT(Va) 2", ...
void ProposeResultNames(const CurveStack& stack, const StackObject& source, int row,
                        std::string_view typeLabel, std::string (&names)[4]);

// The status-bar note for a result just added: its non-empty names and its type label.
std::string AddedNote(const StackObject& result);

// Every curve on the stack in the order of a sorted list box (by the row text, ignoring case).
std::vector<StackObject*> SortedCurveRows(const CurveStack& stack);

}  // namespace vesk
