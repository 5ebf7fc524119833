/*
 * Holds the calculator's operation table and the widget-free state of the calculator dialog: two
 * sorted lists of the stack's curves, the chosen operation, the four name boxes, and a mode that
 * says whether a second operand is a constant or a curve. Selecting an operand or an operation
 * runs UpdateState, which picks the result type, its type label and the enabled flags. It then
 * runs Propose, which fills the name boxes with a free "DERIVED" name unless the user has typed
 * over the last proposal. Do re-runs UpdateState and checks names and operands. It then sends the
 * operands through Dispatch to the matching StackObject method, adds the result to the shared
 * CurveStack and refreshes the lists. Option blocks live in one CalcOptions object held by
 * reference, and the FFT and DFT branches write values found during a run back into it.
 */
#include "vesk32/calc/CalcModel.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "base/Messenger.h"
#include "base/Numbers.h"
#include "base/StringTable.h"
#include "base/Utf8Text.h"
#include "vesk32/calc/CalcSlotsCommon.h"
#include "vesk32/calc/Fourier.h"
#include "vesk32/stack/PlotableStackObject.h"
#include "vesk32/stack/SpectrumStackObject.h"

namespace vesk {
namespace {

// Bit masks for allowedMask, where bit k admits first operands of type code 0x5000 + k: W is
// 0x5000, SP 0x5001, SC 0x5002, ST 0x5004, TR 0x5005, PR 0x5006, HI 0x5007, XY 0x5008 and MG
// 0x5009. Codes 0x5003 and 0x500A pass OperationAllows' range check, but no row sets their bits,
// so every operation refuses them.
constexpr std::uint16_t W = 1 << 0, SP = 1 << 1, SC = 1 << 2, ST = 1 << 4, TR = 1 << 5, PR = 1 << 6,
                        HI = 1 << 7, XY = 1 << 8, MG = 1 << 9;

// One row per CalcOperation, in enum order. The columns are the string id, the allowed
// first-operand types, whether a second operand is needed, whether that operand may be a constant,
// and whether an options dialog exists. Rows that need a second operand but take no constant make
// UpdateState switch the dialog to curve mode.
constexpr OperationRow kTable[kOperationCount] = {
    {2150, W | SP | SC | TR | XY | MG, true, true, false},         // Add
    {2151, W | SP | SC | TR | XY, true, true, false},              // Subtract
    {2152, W | SP | SC | TR | PR | HI | XY, true, true, false},    // Multiply
    {2153, W | SP | SC | TR | PR | HI | XY, true, true, false},    // Divide
    {2154, W | SP | SC | TR | PR | HI | XY, false, false, false},  // Negate
    {2155, W | SP | SC | TR | PR | HI | XY, false, false, false},  // Invert
    {2156, W, false, false, true},                                 // FFT
    {2157, W, false, false, true},                                 // DFT
    {2158, SP, false, false, true},                                // IDFT
    {2159, W, true, false, false},                                 // Power
    {2160, W, true, false, false},                                 // Energy
    {2161, W, false, false, false},                                // I Squared T
    {2162, W | PR | HI | XY, true, false, false},                  // X-Y Combine
    {2163, W | SP | SC | TR | XY, false, false, false},            // Square
    {2164, W | SP | SC | TR | XY, false, false, false},            // Square Root
    {2165, W | SP | SC | TR | XY, false, false, false},            // Abs Value
    {2166, W | SP | SC | TR | XY, true, false, false},             // V,I dB Ratio
    {2167, W | SP | SC | TR | XY, true, false, false},             // Pwr dB Ratio
    {2168, W | XY, false, false, false},                           // Integrate
    {2169, ST, false, false, false},                               // Cum Prob
    {2170, ST, false, false, true},                                // Prob Dist
    {2171, W, false, false, true},                                 // Filter
    {2172, W, false, false, true},                                 // Time Shift
    {2173, W | SP | SC | XY, false, false, true},                  // Sampling
    {2174, W, false, false, true},                                 // Window Function
    {2175, W, false, false, false},                                // Auto Correlation
    {2176, W, true, false, false},                                 // Cross Correlation
    {2177, W, true, false, false},                                 // Transfer Function
    {2178, W, true, false, false},                                 // Coherence Function
};

// Byte-wise, case-insensitive three-way compare in which a shorter string that is a prefix of the
// other sorts first: "ab" sorts before "ABC", and "abc" equals "ABC".
int CompareNoCase(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ca = std::tolower(static_cast<unsigned char>(a[i])),
              cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Holds a name part to 63 through Utf8Cut; both the proposals and Do cut every part this way.
std::string Cut63(const std::string& s) {
  return std::string(Utf8Cut(s, 63));
}

// Short enough to leave room for the operand's name inside a 63-character name part.
constexpr const char* kTags[kOperationCount] = {
    "Add",      "Sub",    "Mul",   "Div",     "Neg",    "Inv",      "FFT",   "DFT",   "IDFT",  "Power",
    "Energy",   "I2t",    "XY",    "Sqr",     "Sqrt",   "Abs",      "dBVI",  "dBPwr", "Integ", "CumProb",
    "ProbDist", "Filter", "Shift", "Sampled", "Window", "AutoCorr", "XCorr", "TF",    "Coh"};

// Reports an internal inconsistency through the current messenger instead of stopping; callers go
// on with a fallback value.
void CodingError(const char* text) {
  CurrentMessenger().Message("VESK - Coding Error", text, MessageIcon::Exclamation);
}

}  // namespace

// A row out of range falls back to row 0 (Add) instead of reading outside kTable.
const OperationRow& OperationRowAt(int row) {
  return kTable[(row >= 0 && row < kOperationCount) ? row : 0];
}

std::string_view OperationName(int row) {
  return LoadString(OperationRowAt(row).nameId);
}

// Linear search over the string-table names of all rows in which the first case-insensitive match
// wins, so "fft" finds kOpFFT.
int FindOperation(std::string_view name) {
  for (int r = 0; r < kOperationCount; ++r) {
    const std::string_view n = OperationName(r);
    if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return r;
  }
  return -1;
}

bool OperationAllows(int row, std::uint32_t typeCode) {
  // For example, 0x5002 shifts the mask right by 2 and tests the SC bit, so Add accepts it, while
  // FFT, whose mask is W alone, does not.
  if (typeCode < 0x5000 || typeCode > 0x500A) return false;
  return (OperationRowAt(row).allowedMask >> (typeCode - 0x5000)) & 1u;
}

std::string_view OperationTag(int row) {
  // Rows out of range get the generic tag "Calc".
  return (row >= 0 && row < kOperationCount) ? kTags[row] : "Calc";
}

void ProposeResultNames(const CurveStack& stack, const StackObject& source, int row,
                        std::string_view typeLabel, std::string (&names)[4]) {
  const std::string from[4] = {source.name1.str(), source.name2.str(), source.name3.str(),
                               source.name4.str()};
  // The part that names the channel is name2 when it is set, otherwise name1.
  const int k = from[1].empty() ? 0 : 1;
  const std::string tag(OperationTag(row));
  // With an empty channel part the tag stands alone ("FFT"); otherwise it wraps the part, as in
  // "FFT(I1)".
  const std::string wrapped = from[k].empty() ? tag : tag + "(" + from[k] + ")";
  // The stack is finite, so some number is free.
  for (std::size_t n = 1;; ++n) {
    // Trial n=1 adds nothing, n=2 adds " 2" and n=3 adds " 3". The wrapped part is cut to 63 minus
    // the suffix length so the suffix always survives: a 63-character part becomes 61 characters
    // plus " 2".
    const std::string suffix = n == 1 ? std::string() : " " + std::to_string(n);
    std::string part = std::string(Utf8Cut(wrapped, 63 - suffix.size())) + suffix;
    std::string candidate[4] = {from[0], from[1], from[2], from[3]};
    candidate[k] = std::move(part);
    // Every part is cut to 63 as Do cuts it, so the full name checked here is the one Do will
    // build.
    for (auto& c : candidate) c = Cut63(c);
    const std::string full = StackObject::BuildFullName(candidate[0], candidate[1], candidate[2],
                                                        candidate[3], "DERIVED", typeLabel);
    // Only the full name with source "DERIVED" and this type label is checked, so the same names
    // under another source or type do not count as taken.
    if (!stack.FindByFullName(full)) {
      for (int i = 0; i < 4; ++i) names[i] = std::move(candidate[i]);
      return;
    }
  }
}

// One options object for the whole run, created on first use and shared by every CalcModel built
// with the default argument, so option values persist from one calculator session to the next.
CalcOptions& ProgramCalcOptions() {
  static CalcOptions options;
  return options;
}

std::vector<StackObject*> SortedCurveRows(const CurveStack& stack) {
  std::vector<StackObject*> rows = stack.Snapshot();
  std::vector<std::pair<std::string, StackObject*>> keyed;
  // The keys are each curve's row text as a list box shows it. stable_sort keeps stack order for
  // rows whose text differs only in case.
  for (auto* c : rows) keyed.emplace_back(c->DescribeRow(true), c);
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return CompareNoCase(a.first, b.first) < 0; });
  rows.clear();
  for (auto& k : keyed) rows.push_back(k.second);
  return rows;
}

// Order matters here: FillFirst selects row 0 before SelectFirst copies that curve's names and
// makes the first proposal. opSel_ is set first so that UpdateState and Propose see an operation.
CalcModel::CalcModel(CurveStack& stack, CalcOptions& options) : stack_(stack), opts_(options) {
  FillFirst();
  opSel_ = 0;
  if (mode_ == 1) FillSecond();
  SelectFirst(firstSel_);
}

void CalcModel::FillFirst() {
  first_ = SortedCurveRows(stack_);
  // An empty stack leaves no selection (-1), which UpdateState, Propose and Do all treat as
  // nothing to work on.
  firstSel_ = first_.empty() ? -1 : 0;
}

void CalcModel::FillSecond() {
  second_ = SortedCurveRows(stack_);
  secondSel_ = second_.empty() ? -1 : 0;
}

void CalcModel::SelectFirst(int row) {
  // An invalid row clears the selection and leaves the name boxes as they were, but still
  // refreshes the state.
  firstSel_ = (row >= 0 && row < int(first_.size())) ? row : -1;
  if (firstSel_ >= 0) {
    const StackObject* c = first_[size_t(firstSel_)];
    names[0] = c->name1.str();
    names[1] = c->name2.str();
    names[2] = c->name3.str();
    names[3] = c->name4.str();
  }
  UpdateState();
  Propose(true);
}

void CalcModel::SetProposeNames(bool on) {
  proposeNames_ = on;
  // Re-selecting the same operand reloads its own names. When proposing is on, this also makes a
  // fresh proposal; when it is off, Propose returns at once and the boxes keep the operand's
  // names.
  SelectFirst(firstSel_);
}

void CalcModel::Propose(bool always) {
  if (!proposeNames_ || firstSel_ < 0 || opSel_ < 0) return;
  // With always false, the boxes are replaced only when all four still equal the last proposal.
  // After the user types "I1 spectrum" into names[0], later changes of operation leave all four
  // names alone.
  if (!always)
    for (int i = 0; i < 4; ++i)
      if (names[i] != proposed_[i]) return;  // typed by the user: theirs to keep
  // The proposal uses row_ and typeField_, so UpdateState must have set them first.
  ProposeResultNames(stack_, *first_[size_t(firstSel_)], row_, typeField_, proposed_);
  for (int i = 0; i < 4; ++i) names[i] = proposed_[i];
}

void CalcModel::SelectSecond(int row) {
  // The second operand affects nothing that UpdateState derives, so UpdateState is not re-run
  // here.
  secondSel_ = (row >= 0 && row < int(second_.size())) ? row : -1;
}

void CalcModel::SelectOperation(int row) {
  opSel_ = row;
  UpdateState();
}

void CalcModel::SetModeConstant() {
  mode_ = 0;
  // In constant mode there is no second list; Do then reads constantText for rows that allow a
  // constant.
  second_.clear();
  secondSel_ = -1;
}

void CalcModel::SetModeCurve() {
  mode_ = 1;
  FillSecond();
}

void CalcModel::UpdateState() {
  // Without an operation or a first operand, the previous state is kept as it stands.
  if (opSel_ < 0 || firstSel_ < 0) return;
  row_ = opSel_;
  // An operation past the table is reported, and row 0 is then used for the table lookups;
  // resultType_ falls to 0 in the default branch.
  if (opSel_ >= kOperationCount) {
    CodingError("Can't find the lookup table entry for this function");
    row_ = 0;
  }
  const StackObject* a = first_[size_t(firstSel_)];
  // Operations that change the kind of curve set their own result type; all other operations keep
  // the first operand's type code.
  switch (opSel_) {
    case kOpFFT:
      // FFT gives a trend when fftType is 1, and a spectrum otherwise.
      resultType_ = opts_.fft.fftType == 1 ? kTypeTrend : kTypeSpectrum;
      break;
    case kOpDFT:
      resultType_ = kTypeSpectrum;
      break;
    case kOpIDFT:
      resultType_ = kTypeWave;
      break;
    case kOpCumProb:
      resultType_ = kTypeProbability;
      break;
    case kOpProbDist:
      resultType_ = kTypeHistogram;
      break;
    case kOpTransferFunction:
    case kOpCoherenceFunction:
      resultType_ = kTypeScan;
      break;
    default:
      resultType_ = opSel_ < kOperationCount ? a->typeCode : 0;
      break;
  }
  // When the type is unchanged, the result keeps the operand's own label. Otherwise the label is
  // looked up for the result type.
  if (resultType_ == a->typeCode && opSel_ < kOperationCount && !a->typeLabel.str().empty())
    typeField_ = a->typeLabel.str();  // the first operand's own label
  else
    typeField_ = std::string(TypeLabelOf(resultType_));
  // The table is read through row_, which is in range even when opSel_ is not.
  const OperationRow& r = kTable[row_];
  optionsEnabled_ = r.hasOptions;
  // Do is enabled only when the row's mask admits the first operand's type code.
  doEnabled_ = OperationAllows(row_, a->typeCode);
  // Rows that need a second curve and take no constant force curve mode, which also fills the
  // second list.
  if (r.needsSecond && !r.constantAllowed && mode_ != 1) SetModeCurve();
  Propose(false);  // a new operation or result type gives a new proposal
}

OptionsDialog CalcModel::Options() {
  // Maps the selected operation to its dialog. Window Function shares the FFT dialog because
  // Dispatch reads opts_.fft.window for it.
  switch (opSel_) {
    case kOpFFT:
    case kOpWindowFunction:
      return OptionsDialog::FFT;
    case kOpDFT:
      return OptionsDialog::DFT;
    case kOpIDFT:
      return OptionsDialog::IDFT;
    case kOpFilter:
      return OptionsDialog::Filter;
    case kOpProbDist:
      return OptionsDialog::ProbDist;
    case kOpSampling:
      return OptionsDialog::Sampling;
    case kOpTimeShift:
      return OptionsDialog::TimeShift;
    default:
      // Operations without options beep and say so, then refresh the state so the dialog's flags
      // are current.
      CurrentMessenger().Beep(0);
      CurrentMessenger().Message(LoadString(kIdsShortName), "No Options for This Function",
                                 MessageIcon::Exclamation);
      UpdateState();
      return OptionsDialog::None;
  }
}

std::unique_ptr<StackObject> CalcModel::Dispatch(const StackObject& a, const StackObject* b, double c) {
  // b is null in constant mode and for one-operand rows; useCurve tells the binary methods whether
  // to use b or c. Branches that dereference b rely on Do, which sets b for every row that needs a
  // second operand but takes no constant.
  const bool useCurve = b != nullptr;
  switch (row_) {
    case kOpAdd:
      return a.Add(b, useCurve, c);
    case kOpSubtract:
      return a.Subtract(b, useCurve, c);
    case kOpMultiply:
      return a.Multiply(b, useCurve, c);
    case kOpDivide:
      return a.Divide(b, useCurve, c);
    case kOpNegate:
      return a.Negate();
    case kOpInvert:
      return a.Invert();
    case kOpFFT: {
      // A negative cycle count asks for the whole record; the block keeps the count found.
      if (opts_.fft.cycles < 0)
        if (const auto* p = dynamic_cast<const PlotableStackObject*>(&a); p && p->x && p->y) {
          // The cycle count is found from the samples first. The FFT still runs with the negative
          // count in opts_.fft, and n is stored back only when a result comes out, so a failed run
          // keeps the request for the whole record.
          const int n = calc::FFTCycles(calcslots::SamplesOf(*p), opts_.fft);
          if (n > 0) {
            auto r = a.FFT(opts_.fft);
            if (r) opts_.fft.cycles = std::int16_t(n);
            return r;
          }
        }
      return a.FFT(opts_.fft);
    }
    case kOpDFT: {
      auto r = a.DFT(opts_.dft);
      // A spectrum result reports the fundamental it used. That value is copied back when the
      // options ask for it to be found automatically, and a negative cycle count is replaced by
      // the fundamental's bin.
      if (const auto* s = dynamic_cast<const SpectrumStackObject*>(r.get())) {
        if (opts_.dft.autoFundamental) opts_.dft.fundamental = s->fundamental;
        if (opts_.dft.cycles < 0) opts_.dft.cycles = std::int16_t(s->fundamentalBin);
      }
      return r;
    }
    case kOpIDFT:
      return a.IDFT(opts_.idft);
    case kOpPower:
      return a.Power(*b);
    case kOpEnergy:
      return a.Energy(*b);
    case kOpISquaredT:
      return a.ISquaredT();
    case kOpXYCombine:
      return a.XYCombine(*b);
    case kOpSquare:
      return a.Square();
    case kOpSquareRoot:
      return a.SquareRoot();
    case kOpAbsValue:
      return a.AbsValue();
    case kOpVIdBRatio:
      return a.VIdBRatio(b, c);
    case kOpPwrdBRatio:
      return a.PwrdBRatio(b, c);
    case kOpIntegrate:
      return a.Integrate();
    case kOpCumProb:
      return a.CumProb();
    case kOpProbDist:
      return a.ProbDist(opts_.probDist);
    case kOpFilter: {
      const auto& f = opts_.filter;
      return a.Filter(f.type, f.f1, f.f2, f.sections);
    }
    case kOpTimeShift:
      return a.TimeShift(opts_.timeShift.shift);
    case kOpSampling: {
      const auto& s = opts_.sampling;
      // Sampling takes four forms: by index or by value, each with either a fixed step or a point
      // count.
      if (s.byIndex)
        return s.byStep ? a.SampleIndexStep(s.firstIndex, s.lastIndex, s.step)
                        : a.SampleIndexCount(s.firstIndex, s.lastIndex, s.points);
      return s.byStep ? a.SampleValueStep(s.start, s.stop, s.step)
                      : a.SampleValueCount(s.start, s.stop, s.points);
    }
    case kOpWindowFunction:
      return a.WindowFunction(int(opts_.fft.window));
    case kOpAutoCorrelation:
      return a.AutoCorrelation();
    case kOpCrossCorrelation:
      return a.CrossCorrelation(*b);
    case kOpTransferFunction:
      return a.TransferFunction(*b);
    case kOpCoherenceFunction:
      return a.CoherenceFunction(*b);
    default:
      CodingError("No execution method for this function");
      return nullptr;
  }
}

bool CalcModel::Do() {
  // Do runs its checks in order (an operand, a name, a free full name, the second operand, then
  // conditions of the operation) and returns false after each failure. UpdateState runs first so
  // that row_ and typeField_ match the current selections.
  UpdateState();
  if (firstSel_ < 0) return false;  // nothing to operate on
  std::string n[4];
  // Names are cut to 63 as in the proposal, so both build the same full name.
  for (int i = 0; i < 4; ++i) n[i] = Cut63(names[i]);
  // A result needs name1 or name2; the other parts may be empty.
  if (n[0].empty() && n[1].empty()) {
    MessageFromIds(-1, kIdsShortName, MessageIcon::Exclamation, MessageButtons::Ok, 2061);
    return false;
  }
  const std::string full = StackObject::BuildFullName(n[0], n[1], n[2], n[3], "DERIVED", typeField_);
  if (stack_.FindByFullName(full)) {
    MessageFromIds(-1, kIdsShortName, MessageIcon::Exclamation, MessageButtons::Ok, 2050, "");
    return false;
  }
  const StackObject* a = first_[size_t(firstSel_)];
  const OperationRow& r = kTable[row_];
  const StackObject* b = nullptr;
  double constant = 0;
  if (r.needsSecond) {
    // The constant text is used only in constant mode, and only for a row that allows a constant;
    // in every other case a selected second curve is required.
    if (r.constantAllowed && mode_ == 0) {
      constant = LeadingDouble(constantText);  // an unreadable text counts as 0
    } else {
      if (secondSel_ < 0 || secondSel_ >= int(second_.size())) {
        MessageFromIds(-1, kIdsShortName, MessageIcon::Exclamation, MessageButtons::Ok, 2069);
        return false;
      }
      b = second_[size_t(secondSel_)];
    }
  }
  // Prob Dist is refused when the operand's first base is not enabled.
  if (row_ == kOpProbDist && !a->bases[0].enabled) {
    MessageFromIds(-1, kIdsTitle, MessageIcon::Exclamation, MessageButtons::Ok, 2107);
    return false;
  }
  auto result = Dispatch(*a, b, constant);
  // A null result from Dispatch returns false with no message here.
  if (!result) return false;
  result->SetNames("", "DERIVED", n[0], n[1], n[2], n[3], typeField_);
  StackObject* raw = result.get();
  const bool added = stack_.AddCurve(std::move(result), true);
  // raw stays valid after the move because the stack now owns the object. If the stack refuses the
  // curve, lastResult_ is cleared instead.
  lastResult_ = added ? raw : nullptr;
  FillFirst();
  // The refilled list keeps the operand just used selected: the name boxes still hold its names,
  // and a first row of another curve beside them would name the next result after the wrong curve.
  for (std::size_t i = 0; i < first_.size(); ++i)
    if (first_[i] == a) firstSel_ = int(i);
  // The second list is rebuilt too, so it includes the new result.
  if (mode_ == 1) FillSecond();
  // performed_ is set even when AddCurve refused the result, so Exit then closes without asking.
  performed_ = true;
  if (added) {
    Propose(false);  // the next Do would otherwise meet the name just taken
    if (addedNote_) addedNote_(AddedNote(*raw));
  }
  return added;
}

// For example, names "A", "", "B", "" with the label "Wave" give "Added to the stack: A | B
// (Wave)".
std::string AddedNote(const StackObject& c) {
  std::string parts;
  for (const InternedText* t : {&c.name1, &c.name2, &c.name3, &c.name4})
    if (!t->str().empty()) parts += (parts.empty() ? "" : " | ") + t->str();
  return "Added to the stack: " + parts + " (" + c.typeLabel.str() + ")";
}

// The user is asked before closing only when no Do has run on this model.
bool CalcModel::Exit() {
  if (performed_) return true;
  return MessageFromIds(-1, kIdsShortName, MessageIcon::Question, MessageButtons::YesNo, 2090) ==
         MessageResult::Yes;
}

}  // namespace vesk
