#include "vesk32/readers/SosBuilder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "base/AtomicFile.h"
#include "base/ByteSource.h"
#include "base/Messenger.h"
#include "vesk32/readers/EPRIPL4DataFile.h"

namespace vesk {

namespace {

constexpr std::uint64_t kFirstLineBytes = 4 + 4 + 8 + 16;  // B, case count, a real, the title
constexpr std::uint64_t kHeaderWordsBytes = 13 * 4;
constexpr std::uint64_t kSwitchRecordBytes = 4 + 4 + 3 * 8 + 4;
constexpr std::size_t kTitleBytes = 16, kSosTitleBytes = 18;

// Shows what went wrong with the file at `path` (the caption) and fails.
bool Refuse(const std::string& path, const std::string& text) {
  CurrentMessenger().Message(path, text, MessageIcon::Exclamation);
  return false;
}

// The simulation writes its files in one of two record framings; a leading 'K' marks the
// segmented one.
Pl4FramedStream StreamOf(const ByteSource& source) {
  auto b = source.bytes();
  return Pl4FramedStream(b, !b.empty() && b[0] == 'K' ? 101 : 100);
}

std::int32_t ReadI32(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// What one study's unit 9 file says before its case records.
struct Study {
  std::string path;
  std::int32_t nodeNames = 0;  // B
  std::int32_t caseCount = 0;  // signed as written
  std::uint64_t cases = 0;     // its magnitude
  char title[kTitleBytes] = {};
  std::array<std::int32_t, 13> h{};
  std::string names;              // 8 bytes each
  std::string nodeList;           // i32 each, as written
  std::string branches;           // the "from" then the "to" node numbers, i32 each
  std::uint64_t recordBytes = 0;  // one case record

  std::int32_t H(int k) const { return h[std::size_t(k - 1)]; }
  bool allNodes() const { return H(1) == 1; }
};

// The words that shape the names, the lists and the records: two studies may be combined only
// when all of them agree (the four words between h5 and h10 are not used).
bool SameShape(const Study& a, const Study& b) {
  if (a.nodeNames != b.nodeNames) return false;
  for (int k : {1, 2, 3, 4, 5, 10, 11, 12, 13})
    if (a.H(k) != b.H(k)) return false;
  return true;
}

// Reads the unit 9 file's header, names and lists; the stream is left at the first case record.
// Every count is checked against the file's size before anything is allocated for it.
bool ReadStudyHeader(Pl4FramedStream& s, std::uint64_t fileSize, Study& st) {
  const std::string& path = st.path;
  const std::string shortFile = "The Unit 9 File is shorter than its header says.";
  std::uint8_t first[kFirstLineBytes];
  std::uint8_t words[kHeaderWordsBytes];
  if (!s.Read(first, sizeof first) || !s.Read(words, sizeof words)) return Refuse(path, shortFile);
  st.nodeNames = ReadI32(first);
  st.caseCount = ReadI32(first + 4);
  std::memcpy(st.title, first + 16, kTitleBytes);
  for (std::size_t k = 0; k < 13; ++k) st.h[k] = ReadI32(words + 4 * k);
  st.cases = std::uint64_t(std::abs(std::int64_t(st.caseCount)));

  const std::int64_t b = st.nodeNames, h2 = st.H(2), h3 = st.H(3), h4 = st.H(4), h5 = st.H(5);
  const std::int64_t h10 = st.H(10), h11 = st.H(11), h12 = st.H(12), h13 = st.H(13);
  const std::int64_t nameCount = b + h2 + (h4 - h3 + 1 + h5);
  const std::int64_t nodeCount = st.allNodes() ? b - 1 : h10;
  auto bad = [&](const std::string& what) {
    return Refuse(path, "The Unit 9 File is corrupt: " + what + ".");
  };
  if (b < 0 || h2 < 0 || h3 < 0 || h4 < 0 || h5 < 0 || h10 < 0 || h11 < 0 || h12 < 0 || h13 < 0)
    return bad("its header holds a negative count");
  if (h11 > h12) return bad("it counts more branch currents than branches");
  if (nameCount < 0) return bad("its name groups overlap");
  if (nodeCount < 0) return bad("it lists all nodes but has none");
  // The header alone tells how many bytes must follow it; a file shorter than that is refused
  // before its counts size anything.
  const std::uint64_t lists =
      8 * std::uint64_t(nameCount) + 4 * std::uint64_t(nodeCount) + 8 * std::uint64_t(h12);
  st.recordBytes = 8 * std::uint64_t(h10 + h12);
  const std::uint64_t fixed = kFirstLineBytes + kHeaderWordsBytes + lists;
  if (fixed > fileSize || (st.recordBytes > 0 && st.cases > (fileSize - fixed) / st.recordBytes))
    return Refuse(path, shortFile);
  st.names.resize(8 * std::size_t(nameCount));
  st.nodeList.resize(4 * std::size_t(nodeCount));
  st.branches.resize(8 * std::size_t(h12));
  if (!s.Read(st.names.data(), st.names.size()) || !s.Read(st.nodeList.data(), st.nodeList.size()) ||
      !s.Read(st.branches.data(), st.branches.size()))
    return Refuse(path, shortFile);
  return true;
}

// Fields 1 to 19 of the .sos file from the first study; the case count is filled in at the end.
void WriteSosHeader(AtomicFile& out, const Study& st) {
  const std::int32_t zero = 0;
  out.Write(&zero, 4);
  out.Write(&st.nodeNames, 4);
  char title[kSosTitleBytes] = {};
  std::memcpy(title, st.title, kTitleBytes);
  out.Write(title, sizeof title);
  out.Write(st.h.data(), 4 * st.h.size());
  out.Write(st.names);
  if (st.allNodes()) {
    // The node variables are the nodes 2 .. B in order, whatever numbers the study wrote.
    for (std::int32_t n = 2; n <= st.nodeNames; ++n) out.Write(&n, 4);
  } else {
    out.Write(st.nodeList);
  }
  out.Write(st.branches);
}

// Copies `n` logical bytes of the stream to `out` (or to `mem` when `out` is null).
bool CopyStream(Pl4FramedStream& s, std::uint64_t n, AtomicFile* out, std::string* mem) {
  std::vector<char> buf(std::size_t(std::min<std::uint64_t>(n, 1 << 16)));
  while (n > 0) {
    const std::size_t k = std::size_t(std::min<std::uint64_t>(n, buf.size()));
    if (!s.Read(buf.data(), k)) return false;
    if (out)
      out->Write(buf.data(), k);
    else
      mem->append(buf.data(), k);
    n -= k;
  }
  return true;
}

}  // namespace

std::string SosUnitFilePath(std::string_view path, char unit) {
  const std::size_t nameAt = path.size() - PathFileName(path).size();
  if (path.size() - nameAt < 3) return {};
  std::string out(path);
  out[nameAt + 2] = unit;
  return out;
}

bool BuildSosFile(const std::string& outPath, std::span<const std::string> studyPaths) {
  if (studyPaths.empty()) return false;
  AtomicFile out(outPath);
  if (!out.Open()) return Refuse(outPath, out.Error());

  Study first;
  std::int64_t total = 0;  // the signed case counts summed
  std::string switchData;  // fields 21 to 23, appended once the case records are written
  for (std::size_t i = 0; i < studyPaths.size(); ++i) {
    Study st;
    st.path = SosUnitFilePath(studyPaths[i], '9');
    if (st.path.empty()) return Refuse(studyPaths[i], "This is not the name of a Unit 9 File.");
    const std::string unit3 = SosUnitFilePath(studyPaths[i], '3');

    auto source9 = CurrentFileProvider().Open(st.path);
    if (!source9) return Refuse(st.path, "Cannot open the Unit 9 File.");
    Pl4FramedStream s9 = StreamOf(*source9);
    if (!ReadStudyHeader(s9, source9->size(), st)) return false;
    if (i == 0) {
      first = st;
      WriteSosHeader(out, st);
    } else {
      const std::string other =
          "' describes another network than '" + first.path + "'; the studies cannot be combined.";
      if (!SameShape(st, first)) return Refuse(st.path, "The header words of '" + st.path + other);
      if (st.names != first.names) return Refuse(st.path, "The names of '" + st.path + other);
      if ((!st.allNodes() && st.nodeList != first.nodeList) || st.branches != first.branches)
        return Refuse(st.path, "The node and branch lists of '" + st.path + other);
    }
    if ((st.caseCount < 0 && total > 0) || (st.caseCount > 0 && total < 0))
      return Refuse(st.path,
                    "The case count of '" + st.path +
                        "' has the other sign than those before it; the studies cannot be combined.");
    total += st.caseCount;
    if (total > std::numeric_limits<std::int32_t>::max() ||
        total < -std::int64_t(std::numeric_limits<std::int32_t>::max()))
      return Refuse(st.path, "The studies hold too many cases for one SOS file.");
    if (!CopyStream(s9, st.cases * st.recordBytes, &out, nullptr))
      return Refuse(st.path, "The Unit 9 File is shorter than its header says.");
    if (source9->damaged()) return Refuse(st.path, "The Unit 9 File changed while it was read.");

    auto source3 = CurrentFileProvider().Open(unit3);
    if (!source3) return Refuse(unit3, "Missing the Unit 3 File");
    Pl4FramedStream s3 = StreamOf(*source3);
    const std::string short3 = "The Unit 3 File is shorter than its Unit 9 File says.";
    const std::uint64_t switches = std::uint64_t(st.H(13));
    const std::uint64_t caseBytes = 8 * (2 + 2 * switches);
    const std::uint64_t head3 = kSwitchRecordBytes * switches + 4;
    if (head3 > source3->size() || st.cases > (source3->size() - head3) / caseBytes)
      return Refuse(unit3, short3);
    std::string head(std::size_t(head3), '\0');
    if (!s3.Read(head.data(), head.size())) return Refuse(unit3, short3);
    if (i == 0) {
      switchData = head;
    } else {
      // The closing times are combined under the first study's switch names.
      for (std::uint64_t k = 0; k < switches; ++k)
        if (std::memcmp(head.data() + kSwitchRecordBytes * k, switchData.data() + kSwitchRecordBytes * k,
                        8) != 0)
          return Refuse(unit3, "The switches of '" + unit3 +
                                   "' differ from those of the first study; the studies cannot be combined.");
    }
    if (!CopyStream(s3, st.cases * caseBytes, nullptr, &switchData)) return Refuse(unit3, short3);
    if (source3->damaged()) return Refuse(unit3, "The Unit 3 File changed while it was read.");
  }

  out.Write(switchData);
  const auto count = static_cast<std::int32_t>(total);
  out.Seek(0);
  out.Write(&count, 4);
  if (!out.Commit()) return Refuse(outPath, out.Error());
  return true;
}

}  // namespace vesk
