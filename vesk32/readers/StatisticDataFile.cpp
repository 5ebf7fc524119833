/*
 * Reads a statistics (.sos) file in two stages. ReadCatalog walks the file once: the header, the
 * names, the node and branch lists and the switch records with each case's closing times. For the
 * case records it keeps only their offset and width. BuildLoadDialog offers the three lists,
 * keying each row by its column in a case record (ColumnOf). LoadSelection reopens the file,
 * checks its header still matches the catalogue, then reads the chosen columns of every case into
 * StatisticStackObjects and adds them to the stack. Fail empties the catalogue, so a refused file
 * offers nothing to load.
 */
#include "vesk32/readers/StatisticDataFile.h"

#include <cstdlib>
#include <memory>
#include <span>

#include "base/Messenger.h"
#include "base/Utf8Text.h"
#include "vesk32/readers/BinaryFields.h"
#include "vesk32/readers/ReaderFactory.h"
#include "vesk32/readers/ReaderText.h"
#include "vesk32/readers/TextEncoding.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/AxisUnit.h"
#include "vesk32/stack/CurveStack.h"
#include "vesk32/stack/stats/StatisticStackObject.h"

namespace vesk {
namespace {

// Header layout: the signed case word (4 bytes), the node name count B (4), the title (18), then
// 13 header words, so the words start at byte 26 and the header is 78 bytes.
constexpr std::size_t kTitleBytes = 18, kNameBytes = 8, kSwitchRecordBytes = 36;
constexpr std::size_t kHeaderWordsAt = 8 + kTitleBytes, kHeaderBytes = kHeaderWordsAt + 13 * 4;

// Reads the file front to back; every field is checked against the end before it is read.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> b) : b_(b) {}
  // Whether `count` fields of `unit` bytes follow (without overflow for any count).
  bool Has(std::uint64_t count, std::uint64_t unit) const {
    // Divides instead of multiplying so a huge count cannot overflow. With 10 bytes left and a
    // unit of 8, only a count of 0 or 1 passes.
    return unit == 0 || count <= (b_.size() - pos_) / unit;
  }
  std::int32_t I32() {
    // I32, F64 and Skip do not check bounds; every caller checks with Has first.
    const auto v = FieldAt<std::int32_t>(b_, pos_);
    pos_ += 4;
    return v;
  }
  double F64() {
    const auto v = FieldAt<double>(b_, pos_);
    pos_ += 8;
    return v;
  }
  void Skip(std::uint64_t n) { pos_ += n; }
  std::uint64_t pos() const { return pos_; }
  const std::uint8_t* here() const { return b_.data() + pos_; }

 private:
  std::span<const std::uint8_t> b_;
  std::uint64_t pos_ = 0;
};

// A fixed-size text field: up to its first zero byte, as UTF-8 (Latin-1 when it is not).
std::string FieldText(const std::uint8_t* p, std::size_t n) {
  // "AB\0CD" in a 5-byte field gives "AB"; a field with no zero byte is taken whole.
  std::size_t len = 0;
  while (len < n && p[len] != 0) ++len;
  std::string_view raw(reinterpret_cast<const char*>(p), len);
  return IsValidUtf8(raw) ? std::string(raw) : ToUtf8(raw, TextEncoding::Latin1);
}

// The names by index (1 .. T): the first run for 1 .. B + h2, the second from `secondStart` on
// (which, when the gap count is 0, replaces the last name of the first run). Indices in the
// gap between them have no name; nothing is allocated for them.
struct NameIndex {
  std::vector<std::string> first, second;
  std::int64_t secondStart = 0;

  // The second run is tried first, so when the gap count is 0 its first name wins at index B + h2.
  // Example: B = 5, h2 = 1, h3 = 2 gives first run 1..6 and second start 8, so index 7 has no
  // name.
  const std::string& operator[](std::int64_t i) const {
    // Returned by reference, so a missing name needs a stable empty string that outlives the call.
    static const std::string none;
    // Numbers below 2 are the ground.
    if (i < 2) return none;
    if (i >= secondStart && i - secondStart < std::int64_t(second.size()))
      return second[std::size_t(i - secondStart)];
    if (i <= std::int64_t(first.size())) return first[std::size_t(i - 1)];
    return none;
  }
};

std::string PadCut(const std::string& name) {
  return Utf8CutPad(name, 7, 6);
}

void ShowCorrupt() {
  CurrentMessenger().Message("Corrupt Input File", "Can't complete this operation.",
                             MessageIcon::Exclamation);
}

}  // namespace

std::string StatisticDataFile::BranchName(const std::string& a, const std::string& b) {
  // Two names give "(A)(B)" with each side passed through PadCut. One empty side gives the other
  // name as it stands; two empty sides give an empty name.
  if (!a.empty() && !b.empty()) return "(" + PadCut(a) + ")(" + PadCut(b) + ")";
  return a.empty() ? b : a;
}

bool StatisticDataFile::Fail(std::string why) {
  // A partial catalogue is dropped, and caseCount_ 0 keeps LoadSelection from reading records.
  error_ = std::move(why);
  for (auto& l : lists_) l.clear();
  switchNames_.clear();
  closingTimes_.clear();
  caseCount_ = 0;
  return false;
}

bool StatisticDataFile::ReadCatalog(const ByteSource& file) {
  const auto b = file.bytes();
  // Cleared first, so reading again does not append to the lists of an earlier read.
  error_.clear();
  for (auto& l : lists_) l.clear();
  switchNames_.clear();
  closingTimes_.clear();
  if (b.size() < kHeaderBytes)
    return Fail("the file holds " + std::to_string(b.size()) + " bytes, less than the " +
                std::to_string(kHeaderBytes) + " of its header");
  Cursor c(b);
  // Kept signed, as written; the case count is its magnitude. LoadSelection compares this word to
  // spot a rewritten file.
  caseWord_ = c.I32();
  nodeNameCount_ = c.I32();
  title_ = FieldText(c.here(), kTitleBytes);
  while (!title_.empty() && title_.back() == ' ') title_.pop_back();
  c.Skip(kTitleBytes);
  for (std::int32_t& h : header_) h = c.I32();
  const std::int64_t cases = std::llabs(std::int64_t(caseWord_));
  const std::int64_t B = nodeNameCount_;
  const std::int32_t h1 = header_[0], h2 = header_[1], h3 = header_[2], h4 = header_[3], h5 = header_[4];
  const std::int32_t h10 = header_[9], h11 = header_[10], h12 = header_[11], h13 = header_[12];

  // Counts: none may be negative, and each must fit in what is left of the file before
  // anything is allocated for it.
  if (B < 0) return Fail("the node name count is negative (" + std::to_string(B) + ")");
  const std::pair<const char*, std::int32_t> counts[] = {
      {"h2", h2}, {"h3", h3}, {"h4", h4}, {"h5", h5}, {"h10", h10}, {"h11", h11}, {"h12", h12}, {"h13", h13}};
  for (const auto& [label, v] : counts)
    if (v < 0)
      return Fail(std::string("the header word ") + label + " is negative (" + std::to_string(v) + ")");
  if (h11 > h12)
    return Fail("the header counts " + std::to_string(h11) + " branch currents among only " +
                std::to_string(h12) + " branch variables");
  // With the all-nodes flag the node list holds exactly B - 1 entries. That also keeps the node
  // list's size equal to h10, which the record columns rely on.
  if (h1 == 1 && std::int64_t(h10) != B - 1)
    return Fail("the all-nodes flag is set, but the file has " + std::to_string(h10) +
                " node variables for " + std::to_string(B - 1) + " nodes");
  const std::int64_t firstRun = B + h2;
  // Example: h3 = 2, h4 = 4, h5 = 1 gives 4 names in the second run.
  const std::int64_t secondRun = std::int64_t(h4) - h3 + 1 + h5;
  if (secondRun < 0)
    return Fail("the name groups give a negative name count (h3 = " + std::to_string(h3) +
                ", h4 = " + std::to_string(h4) + ", h5 = " + std::to_string(h5) + ")");
  // T bounds the node numbers a switch record may name.
  const std::int64_t total = B + h2 + std::int64_t(h4) + h5;  // T
  auto tooShort = [&](const std::string& what) {
    return Fail("the file ends inside " + what + " (" + std::to_string(b.size()) + " bytes)");
  };

  // Names.
  if (!c.Has(std::uint64_t(firstRun) + std::uint64_t(secondRun), kNameBytes))
    return tooShort("its " + std::to_string(firstRun + secondRun) + " names");
  NameIndex names;
  names.first.reserve(std::size_t(firstRun));
  for (std::int64_t i = 0; i < firstRun; ++i, c.Skip(kNameBytes))
    names.first.push_back(FieldText(c.here(), kNameBytes));
  names.second.reserve(std::size_t(secondRun));
  for (std::int64_t i = 0; i < secondRun; ++i, c.Skip(kNameBytes))
    names.second.push_back(FieldText(c.here(), kNameBytes));
  names.secondStart = h3 == 0 ? firstRun : firstRun + h3;

  // Node list: with the all-nodes flag the nodes 2 .. B in order.
  const std::int64_t listed = h1 == 1 ? B - 1 : h10;
  if (!c.Has(std::uint64_t(listed), 4))
    return tooShort("its node list of " + std::to_string(listed) + " numbers");
  lists_[kNodeVoltages].reserve(std::size_t(h10));
  for (std::int64_t i = 0; i < listed; ++i) {
    const std::int32_t node = c.I32();
    lists_[kNodeVoltages].push_back(names[h1 == 1 ? i + 2 : node]);
  }

  // Branch lists: "from" numbers, then "to" numbers.
  if (h12 > 0) {
    if (!c.Has(2 * std::uint64_t(h12), 4))
      return tooShort("its branch lists of " + std::to_string(h12) + " branches");
    // The "from" numbers come first, then h12 "to" numbers. Two cursors read them in step while c
    // moves past both blocks; Has already covered 8 * h12 bytes.
    const std::uint64_t fromAt = c.pos();
    c.Skip(4 * std::uint64_t(h12));
    Cursor to = c;
    c.Skip(4 * std::uint64_t(h12));
    Cursor from(b);
    from.Skip(fromAt);
    lists_[kBranchVoltages].reserve(std::size_t(h12 - h11));
    lists_[kBranchCurrents].reserve(std::size_t(h11));
    for (std::int32_t i = 0; i < h12; ++i) {
      const std::string name = BranchName(names[from.I32()], names[to.I32()]);
      // The first h12 - h11 branches are voltages and the rest currents. With h12 = 5 and h11 = 2,
      // branches 0..2 are voltages and 3..4 currents.
      lists_[i < h12 - h11 ? kBranchVoltages : kBranchCurrents].push_back(name);
    }
  }

  // Case records: only their place is kept.
  recordValues_ = std::uint32_t(std::uint64_t(h10) + std::uint64_t(h12));
  dataOffset_ = c.pos();
  if (!c.Has(std::uint64_t(cases), 8 * std::uint64_t(recordValues_)))
    return tooShort("its " + std::to_string(cases) + " case records of " + std::to_string(recordValues_) +
                    " peaks");
  // Cannot overflow, because Has just proved the product fits in the bytes left.
  c.Skip(std::uint64_t(cases) * 8 * recordValues_);

  // Switch records: the two node numbers name the switch.
  if (!c.Has(std::uint64_t(h13), kSwitchRecordBytes))
    return tooShort("its " + std::to_string(h13) + " switch records");
  switchNames_.reserve(std::size_t(h13));
  for (std::int32_t i = 0; i < h13; ++i) {
    // A 36-byte switch record: two node numbers, then 28 bytes that only the closing times below
    // need.
    const std::int32_t from = c.I32(), to = c.I32();
    c.Skip(kSwitchRecordBytes - 8);
    // Only a number beyond 0..T is refused here. Numbers in the name gap pass and give empty
    // names.
    if (from < 0 || from > total || to < 0 || to > total) {
      ShowCorrupt();
      return Fail("switch " + std::to_string(i + 1) + " joins the nodes " + std::to_string(from) + " and " +
                  std::to_string(to) + ", outside 0 .. " + std::to_string(total));
    }
    switchNames_.push_back(BranchName(names[from], names[to]));
  }
  if (!c.Has(1, 4)) return tooShort("the word after its switch records");
  c.Skip(4);

  // Per case: one real, the closing times, one real and as many reals again.
  const std::uint64_t caseSwitchBytes = 8 * (2 + 2 * std::uint64_t(h13));
  if (!c.Has(std::uint64_t(cases), caseSwitchBytes))
    return tooShort("its " + std::to_string(cases) + " case switch records");
  closingTimes_.reserve(std::size_t(cases));
  for (std::int64_t n = 0; n < cases; ++n) {
    // A copy reads within the case, so c always advances by whole cases.
    Cursor r = c;
    r.Skip(8);
    std::vector<double> times(static_cast<std::size_t>(h13));
    for (double& t : times) t = r.F64();
    closingTimes_.push_back(std::move(times));
    c.Skip(caseSwitchBytes);
  }
  caseCount_ = std::uint32_t(cases);
  return true;
}

// Example: with 4 node voltages and 3 branch voltages, branch current 1 is column 8.
std::uint32_t StatisticDataFile::ColumnOf(List list, std::uint32_t index) const {
  switch (list) {
    case kNodeVoltages:
      return index;
    case kBranchVoltages:
      return std::uint32_t(lists_[kNodeVoltages].size()) + index;
    case kBranchCurrents:
      return std::uint32_t(lists_[kNodeVoltages].size() + lists_[kBranchVoltages].size()) + index;
  }
  return index;
}

CurveNames StatisticDataFile::NamesOf(List list, const std::string& text) const {
  // name1 and name2: the first two pieces of the text between '(' and ')'.
  std::string parts[2];
  std::size_t k = 0, pos = 0;
  while (k < 2 && pos < text.size()) {
    // "(A)(B)" gives "A" and "B"; a plain node name "N1" gives name1 "N1" and an empty name2.
    const std::size_t start = text.find_first_not_of("()", pos);
    if (start == std::string::npos) break;
    const std::size_t end = std::min(text.find_first_of("()", start), text.size());
    parts[k++] = text.substr(start, end - start);
    pos = end;
  }
  static const char* const kClass[3] = {"Type 1", "Type 8", "Type 9"};
  CurveNames n;
  n.name1 = parts[0];
  n.name2 = parts[1];
  // Indexed by the list, so list must be 0, 1 or 2.
  n.name3 = kClass[list];
  n.source = SourceName();
  n.typeLabel = "STAT";
  return n;
}

LoadDialogModel StatisticDataFile::BuildLoadDialog() const {
  LoadDialogModel d;
  d.templateId = 136;
  d.title = "Load EMTP Statistics";
  const char* const titles[3] = {"Node Voltages", "Powers, Branch Voltages",
                                 "Energies, TACS, Machines, Branch Currents"};
  for (std::uint32_t l = 0; l < 3; ++l) {
    LoadList list = LoadList::Of(1011 + int(l), titles[l], 1060 + int(l), 1063 + int(l));
    const auto which = List(l);
    for (std::size_t i = 0; i < lists_[l].size(); ++i) {
      LoadRow r;
      r.text = lists_[l][i];
      r.names = NamesOf(which, r.text);
      // The key is the record column, so LoadSelection can recover the list from the key's range
      // alone.
      r.key = ColumnOf(which, std::uint32_t(i));
      list.rows.push_back(std::move(r));
    }
    d.lists.push_back(std::move(list));
  }
  return d;
}

int StatisticDataFile::LoadSelection(Workspace& ws, const LoadDialogModel& dialog) {
  const std::uint32_t nodes = std::uint32_t(lists_[kNodeVoltages].size());
  const std::uint32_t voltages = nodes + std::uint32_t(lists_[kBranchVoltages].size());
  struct Pick {
    std::uint32_t column;
    List list;
    std::string text;
  };
  std::vector<Pick> picks;
  for (const LoadRow* r : dialog.Chosen()) {
    // Keys past the record width are dropped. The range tests undo ColumnOf.
    if (r->key >= recordValues_) continue;
    const List list = r->key < nodes ? kNodeVoltages : r->key < voltages ? kBranchVoltages : kBranchCurrents;
    picks.push_back({r->key, list, r->text});
  }
  // Nothing chosen: the file is not even opened.
  if (picks.empty()) return 0;

  std::unique_ptr<ByteSource> file = CurrentFileProvider().Open(path);
  if (!file) {
    CurrentMessenger().Message(TextOf(kIdsTitle, "VESK"), ReaderStatusText(kReaderReadError, path),
                               MessageIcon::Exclamation);
    return 0;
  }
  // Checked before the pass and again after it; either time the change is reported and nothing is
  // loaded.
  if (Changed(*file, true)) {
    ReportChanged(path);
    return 0;
  }
  const auto b = file->bytes();
  // The catalogue describes the file as it was opened: a header that differs now means it was
  // rewritten since, and its records may lie elsewhere.
  bool same = b.size() >= kHeaderBytes && FieldAt<std::int32_t>(b, 0) == caseWord_ &&
              FieldAt<std::int32_t>(b, 4) == nodeNameCount_;
  for (std::size_t i = 0; same && i < 13; ++i)
    same = FieldAt<std::int32_t>(b, kHeaderWordsAt + 4 * i) == header_[i];
  const std::uint64_t recordBytes = 8 * std::uint64_t(recordValues_);
  // The catalogue's size tests are repeated on the bytes now in hand, so every FieldAt below stays
  // inside them.
  if (!same || dataOffset_ > b.size() ||
      (recordBytes > 0 && caseCount_ > (b.size() - dataOffset_) / recordBytes)) {
    ReportChanged(path);
    return 0;
  }

  // The names are interned once, then copied into each curve.
  std::vector<InternedText> switchNames;
  switchNames.reserve(switchNames_.size());
  for (const std::string& s : switchNames_) switchNames.emplace_back(s);
  std::vector<std::unique_ptr<StatisticStackObject>> curves;
  for (const Pick& p : picks) {
    // Branch currents are currents; node and branch voltages are both voltages.
    auto s = std::make_unique<StatisticStackObject>(p.list == kBranchCurrents ? kQtyCurrent : kQtyVoltage);
    s->switchNames = switchNames;
    s->closingTimes = closingTimes_;
    s->peaks.resize(caseCount_);
    curves.push_back(std::move(s));
  }
  // One pass over the case records fills every chosen curve.
  for (std::uint32_t n = 0; n < caseCount_; ++n) {
    // Example: 10 values per record at offset 500, case 2, column 3 reads the double at 500 + 160
    // + 24 = 684.
    const std::uint64_t record = dataOffset_ + std::uint64_t(n) * recordBytes;
    for (std::size_t k = 0; k < picks.size(); ++k)
      curves[k]->peaks[n] = FieldAt<double>(b, record + 8 * std::uint64_t(picks[k].column));
  }
  // Values read from a file that changed during the pass are thrown away.
  if (Changed(*file, true)) {
    ReportChanged(path);
    return 0;
  }
  int added = 0;
  for (std::size_t k = 0; k < picks.size(); ++k) {
    auto& s = curves[k];
    const CurveNames n = NamesOf(picks[k].list, picks[k].text);
    // Names are set before the duplicate test, which looks the curve up by its full name.
    s->SetNames(path, n.source, n.name1, n.name2, n.name3, n.name4, n.typeLabel);
    s->RankCases();
    // A name already on the stack is refused; after the first refusal was told, quietly.
    if (ws.stack().WarnedDuplicate() && ws.stack().FindByFullName(s->fullName.str())) continue;
    // Only curves the stack accepts are counted.
    if (ws.stack().AddCurve(std::move(s), true)) ++added;
  }
  return added;
}

std::vector<std::pair<std::string, std::string>> StatisticDataFile::Facts() const {
  // A summary of the catalogue; all counts are those of the last successful read, or 0 after a
  // failure.
  return {{"title", title_},
          {"cases", std::to_string(caseCount_)},
          {"node voltages", std::to_string(lists_[kNodeVoltages].size())},
          {"branch voltages", std::to_string(lists_[kBranchVoltages].size())},
          {"branch currents", std::to_string(lists_[kBranchCurrents].size())},
          {"switches", std::to_string(switchNames_.size())}};
}

}  // namespace vesk
