/*
 * Gives every operation slot the same default, which reports that the curve type cannot do the
 * operation and returns null. It also builds the names a curve is shown under. SetNames stores the
 * texts as valid UTF-8, joins name1 and name2 into the short name, and builds the full name
 * through BuildFullName. BuildFullName pads each part and shortens a long source through
 * ShortenSource. ShortenSource keeps two run-long tables behind one mutex, so a long source keeps
 * its ":N" text for the rest of the run. PrepareLegend stores which name parts vary across a
 * graph's curves in a shared state, and the one-argument LegendLabel reads whatever the last
 * PrepareLegend left there.
 */
#include "vesk32/stack/StackObject.h"

#include <map>
#include <mutex>
#include <string>

#include "base/Messenger.h"
#include "base/StringTable.h"
#include "base/Utf8Text.h"

namespace vesk {

std::string_view TypeLabelOf(std::uint32_t typeCode) {
  switch (typeCode) {
    case kTypeWave:
      return "WAVE";
    case kTypeSpectrum:
      return "SPEC";
    case kTypeScan:
      return "SCAN";
    case kTypeTrend:
      return "TRND";
    case kTypeProbability:
      return "PROB";
    case kTypeHistogram:
      return "HIST";
    case kTypeXY:
      return "XY";
    case kTypeMagDur:
      return "MGDR";
    case kTypeHist3D:
      return "HST3";
    default:
      return "UNKN";
  }
}

// 0x5003, which has no named constant, and kTypeStatistics (0x5004) fall between the two ranges
// and give false.
bool IsPlotableType(std::uint32_t typeCode) {
  return (typeCode >= kTypeWave && typeCode <= kTypeScan) ||
         (typeCode >= kTypeTrend && typeCode <= kTypeHist3D);
}

// --- operation slots: the defaults ------------------------------------------------------------

std::unique_ptr<StackObject> StackObject::NotSupported() {
  // Every default slot ends here, so a null result from a slot has already been shown to the user.
  ShowText("Requested operation not supported for this object type.", MessageIcon::Exclamation);
  return nullptr;
}

std::unique_ptr<StackObject> StackObject::Add(const StackObject*, bool, double) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::Subtract(const StackObject*, bool, double) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::Multiply(const StackObject*, bool, double) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::Divide(const StackObject*, bool, double) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::Negate() const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::Invert() const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::FFT(const FFTParams&) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::DFT(const DFTParams&) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::IDFT(const IDFTParams&) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::Power(const StackObject&) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::Energy(const StackObject&) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::ISquaredT() const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::XYCombine(const StackObject&) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::Square() const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::SquareRoot() const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::AbsValue() const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::VIdBRatio(const StackObject*, double) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::PwrdBRatio(const StackObject*, double) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::Integrate() const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::CumProb() const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::ProbDist(const ProbDistParams&) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::Filter(int, double, double, int) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::WindowFunction(int) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::AutoCorrelation() const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::CrossCorrelation(const StackObject&) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::TransferFunction(const StackObject&) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::CoherenceFunction(const StackObject&) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::TimeShift(double) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::SampleIndexStep(std::int64_t, std::int64_t, double) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::SampleIndexCount(std::int64_t, std::int64_t, std::int64_t) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::SampleValueStep(double, double, double) const {
  return NotSupported();
}
std::unique_ptr<StackObject> StackObject::SampleValueCount(double, double, std::int64_t) const {
  return NotSupported();
}

// --- naming -----------------------------------------------------------------------------------

namespace {

// The most characters any name part keeps. With the test against 64 in ShortenSource, a
// 63-character source passes unchanged and a 64-character one is shortened.
constexpr std::size_t kNamePart = 63;

// Cuts by characters, not bytes, so a multi-byte character is never split.
std::string Cut(std::string_view t, std::size_t n) {
  return std::string(Utf8Cut(t, n));
}

// t cut to `cut` characters and padded with blanks to at least `pad`; a byte that is no UTF-8
// becomes U+FFFD, as SetNames stores it, so that a name built again matches the stored one.
std::string CutPad(std::string_view t, std::size_t cut, std::size_t pad) {
  return Utf8CutPad(ValidUtf8(t), cut, pad);
}

// The run-long tables that give long sources their ":N" names.
struct LongSourceTables {
  // One mutex guards both maps. The miss in shortened and the increment in beginnings must happen
  // together, or two threads could give two different long sources the same ":N".
  std::mutex mutex;
  // The transparent comparator lets find take the string_view without building a std::string key.
  std::map<std::string, std::string, std::less<>> shortened;  // long source -> its text
  // Raised only on a miss in shortened, so it counts different long sources per prefix; repeating
  // a source does not raise it.
  std::map<std::string, int, std::less<>> beginnings;         // first 63 characters -> count
};

LongSourceTables& SourceTables() {
  // A function-local static: built on first use and never cleared, so the numbering continues over
  // every curve named in the run.
  static LongSourceTables t;
  return t;
}

// Replaced whole by each PrepareLegend and read by the one-argument LegendLabel.
LegendState& SharedLegendState() {
  static LegendState s;
  return s;
}

}  // namespace

// The result always has 63 characters. A new 70-character source gets n = 1 and suffix ":1", so it
// keeps its first 61 characters plus ":1". A different source with the same first 63 characters
// gets ":2". At n = 10 the suffix has 3 characters and 60 are kept.
std::string StackObject::ShortenSource(std::string_view sourceIn) {
  // Validated before the length test, so the length is counted in characters of the form that is
  // stored and used as the key.
  const std::string valid = ValidUtf8(sourceIn);
  const std::string_view source = valid;
  // Short sources never touch the tables or the lock.
  if (Utf8Length(source) < 64) return valid;
  LongSourceTables& t = SourceTables();
  std::lock_guard lock(t.mutex);
  auto it = t.shortened.find(source);
  if (it != t.shortened.end()) return it->second;
  std::string begin = Cut(source, kNamePart);
  // operator[] starts a new prefix at 0, so numbering begins at 1.
  int n = ++t.beginnings[begin];
  std::string suffix = std::to_string(n);
  suffix.insert(suffix.begin(), ':');
  // The prefix is cut again to leave room for the suffix, so the suffix is never cut off later by
  // the 63-character cut in BuildFullName.
  std::string text = Cut(source, kNamePart - suffix.size());
  text.append(suffix);
  t.shortened.emplace(std::string(source), text);
  return text;
}

// Writes each part in parentheses. The name parts are cut to 63 characters and padded to 8, so
// "case1" becomes "(case1   )". The type label is cut to 5 and padded to 4. Only a long source not
// seen before changes shared state, by adding a table entry.
std::string StackObject::BuildFullName(std::string_view name1, std::string_view name2, std::string_view name3,
                                       std::string_view name4, std::string_view source,
                                       std::string_view typeLabel) {
  std::string s;
  auto part = [&s](const std::string& text) { s.append(1, '(').append(text).append(1, ')'); };
  part(CutPad(name1, kNamePart, 8));
  part(CutPad(name2, kNamePart, 8));
  part(CutPad(name3, kNamePart, 8));
  part(CutPad(name4, kNamePart, 8));
  part(CutPad(ShortenSource(source), kNamePart, 8));
  part(CutPad(typeLabel, 5, 4));
  return s;
}

// Validates each stored text so the names can be shown, exported and written as JSON.
void StackObject::SetNames(std::string_view pathText, std::string_view sourceText, std::string_view n1,
                           std::string_view n2, std::string_view n3, std::string_view n4,
                           std::string_view label) {
  // Names are shown, exported and written as JSON: a reader that passed on bytes of an unknown
  // code page must not make them invalid UTF-8. The path stays as it is: it re-opens the file.
  path = pathText;
  source = ValidUtf8(sourceText);
  name1 = ValidUtf8(n1);
  name2 = ValidUtf8(n2);
  name3 = ValidUtf8(n3);
  name4 = ValidUtf8(n4);
  typeLabel = ValidUtf8(label);
  // "BUS1" and "BUS2" give "BUS1-BUS2"; an empty name2 gives just "BUS1", with no dash.
  std::string sn = ValidUtf8(n1);
  if (!n2.empty()) sn.append(1, '-').append(ValidUtf8(n2));
  shortName = sn;
  // Passes the raw texts because BuildFullName validates each part itself. The result therefore
  // equals a full name built again from the same inputs, which is the name the calculator checks
  // against.
  fullName = BuildFullName(n1, n2, n3, n4, sourceText, label);
}

std::string StackObject::DescribeRow(bool asRow, std::size_t size) const {
  std::string s;
  if (asRow) {
    // Each empty field becomes one blank, so the tab-separated columns keep their positions.
    const InternedText* fields[6] = {&name1, &name2, &name3, &name4, &source, &typeLabel};
    for (int i = 0; i < 6; ++i) {
      if (i) s += '\t';
      std::string t = fields[i]->str();
      s += t.empty() ? std::string(" ") : t;
    }
  } else {
    s = fullName.str();
  }
  // Must come before the cut, since size - 1 would wrap around to the largest size_t when size is
  // 0.
  if (size == 0) return {};
  return std::string(Utf8Cut(s, size - 1));
}

// A piece that does not fit is dropped whole, but a later, shorter piece may still be added. With
// size 10, "case1>" (6 + 1 <= 10) is added. "BUS1-BUS2" (6 + 9 + 1 = 16) and "(Type 4)" (6 + 8 + 1
// = 15) are both skipped, so the result is "case1>".
std::string StackObject::TitleText(std::size_t size) const {
  constexpr std::size_t kRead = 79;
  std::string out;
  // `size` counts characters with the terminator, as the buffer it stood for.
  std::size_t chars = 0;
  auto append = [&](const std::string& piece) {
    const std::size_t n = Utf8Length(piece);
    // The + 1 keeps room for the terminator that size counts.
    if (chars + n + 1 <= size) {
      out += piece;
      chars += n;
    }
  };
  auto enclosed = [](const std::string& text) { return std::string(1, '(').append(text).append(1, ')'); };
  append(source.str(kRead).append(1, '>'));
  append(shortName.str(kRead));
  if (!name3.empty()) append(enclosed(name3.str(kRead)));
  if (!name4.empty()) append(enclosed(name4.str(kRead)));
  return out;
}

// Each curve is compared only with the first, and null entries are skipped. The type label is not
// compared. An empty span or a null first curve leaves every flag false.
LegendState StackObject::PrepareLegend(std::span<const StackObject* const> curves) {
  LegendState s;
  if (!curves.empty() && curves[0] != nullptr) {
    const StackObject& first = *curves[0];
    for (const StackObject* c : curves) {
      if (c == nullptr) continue;
      s.differs[0] |= !(c->name1 == first.name1);
      s.differs[1] |= !(c->name2 == first.name2);
      s.differs[2] |= !(c->name3 == first.name3);
      s.differs[3] |= !(c->name4 == first.name4);
      s.differs[4] |= !(c->source == first.source);
    }
  }
  // Stored even when every flag is false. A later one-argument LegendLabel then falls back to
  // name1.
  SharedLegendState() = s;
  return s;
}

std::string StackObject::LegendLabel(const StackObject& curve, int* partsUsed) {
  return LegendLabel(curve, SharedLegendState(), partsUsed);
}

// If the curves differ only in name2, one part is used and the label is a bare "BUS2". If they
// differ in name2 and source, the label is "(BUS2)(case1)".
std::string StackObject::LegendLabel(const StackObject& curve, const LegendState& state, int* partsUsed) {
  constexpr std::size_t kRead = 63;
  const InternedText* parts[5] = {&curve.name1, &curve.name2, &curve.name3, &curve.name4, &curve.source};
  std::vector<std::string> used;
  // A part that differs but is empty on this curve (a voltage beside currents has no second
  // node) would only show as "()".
  for (int i = 0; i < 5; ++i)
    if (state.differs[i])
      if (std::string part = parts[i]->str(kRead); !part.empty()) used.push_back(std::move(part));
  // Used when nothing differs or every differing part is empty on this curve. The result can still
  // be empty if name1 is.
  if (used.empty()) used.push_back(curve.name1.str(kRead));
  if (partsUsed) *partsUsed = int(used.size());
  // A single part is returned without parentheses.
  if (used.size() == 1) return used[0];
  std::string s;
  for (const auto& u : used) s.append(1, '(').append(u).append(1, ')');
  return s;
}

}  // namespace vesk
