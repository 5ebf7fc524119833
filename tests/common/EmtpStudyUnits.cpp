// The unit 9 and unit 3 files of a study, as the simulation writes them: FORTRAN records, each
// either between two 4-byte length markers or cut into segments of at most 128 bytes behind a
// leading 'K'. The record boundaries follow what the simulation writes at once (the first
// line, the header words, the names, the node list, the branch lists, one record per case),
// so a reader that leans on them instead of the logical stream is caught.
#include <algorithm>
#include <cstring>

#include "common/EmtpStudy.h"

namespace vesk::test {

namespace {

class Record {
 public:
  void I32(std::int32_t v) { Raw(&v, 4); }
  void F64(double v) { Raw(&v, 8); }
  void Text(const std::string& s, std::size_t width) {
    std::string t = s.substr(0, width);
    t.resize(width, '\0');
    bytes += t;
  }
  void Raw(const void* p, std::size_t n) { bytes.append(static_cast<const char*>(p), n); }
  std::string bytes;
};

class FramedFile {
 public:
  explicit FramedFile(EmtpFraming framing) : framing_(framing) {
    if (framing_ == EmtpFraming::Segmented) out_ += 'K';
  }
  // A record with no bytes cannot be framed (a zero length ends the file): it is left out.
  void Add(const Record& r) {
    const std::string& p = r.bytes;
    if (p.empty()) return;
    if (framing_ == EmtpFraming::RecordMarkers) {
      const auto n = static_cast<std::int32_t>(p.size());
      out_.append(reinterpret_cast<const char*>(&n), 4);
      out_ += p;
      out_.append(reinterpret_cast<const char*>(&n), 4);
      return;
    }
    for (std::size_t off = 0; off < p.size(); off += 128) {
      const std::size_t n = std::min<std::size_t>(128, p.size() - off);
      const char l = static_cast<char>(off + n < p.size() ? 129 : n);  // 129: the record goes on
      out_ += l;
      out_.append(p, off, n);
      out_ += l;
    }
  }
  std::string Finish() {
    if (framing_ == EmtpFraming::Segmented) out_ += static_cast<char>(130);
    return out_;
  }

 private:
  EmtpFraming framing_;
  std::string out_;
};

std::int32_t CaseCount(const EmtpStudy& s) {
  const auto n = static_cast<std::int32_t>(s.peaks.size());
  return s.negativeCaseCount ? -n : n;
}

}  // namespace

std::string Unit9FileBytes(const EmtpStudy& study, EmtpFraming framing) {
  FramedFile f(framing);
  Record first;
  first.I32(study.nodeNameCount);
  first.I32(CaseCount(study));
  first.F64(60.0);  // not used by the viewer
  first.Text(study.title, 16);
  f.Add(first);
  Record header;
  for (std::int32_t w : study.h) header.I32(w);
  f.Add(header);
  Record names;
  for (const std::string& n : study.names) names.Text(n, 8);
  f.Add(names);
  Record nodes;
  for (std::int32_t n : study.nodeList) nodes.I32(n);
  f.Add(nodes);
  Record branches;
  for (std::int32_t n : study.branchFrom) branches.I32(n);
  for (std::int32_t n : study.branchTo) branches.I32(n);
  f.Add(branches);
  for (const std::vector<double>& c : study.peaks) {
    Record r;
    for (double v : c) r.F64(v);
    f.Add(r);
  }
  return f.Finish();
}

std::string Unit3FileBytes(const EmtpStudy& study, EmtpFraming framing) {
  FramedFile f(framing);
  for (const EmtpStudy::Switch& s : study.switches) {
    Record r;
    r.I32(s.from);
    r.I32(s.to);
    for (double v : s.skipped) r.F64(v);
    r.I32(s.skippedInt);
    f.Add(r);
  }
  Record word;
  word.I32(static_cast<std::int32_t>(study.switches.size()));  // not used by the viewer
  f.Add(word);
  for (std::size_t k = 0; k < study.closingTimes.size(); ++k) {
    // The reals around the closing times are not used by the viewer; they carry the case
    // number so that a copy that shifts or drops bytes shows.
    Record r;
    r.F64(double(k + 1));
    for (double t : study.closingTimes[k]) r.F64(t);
    r.F64(-double(k + 1));
    for (double t : study.closingTimes[k]) r.F64(t * 2.0);
    f.Add(r);
  }
  return f.Finish();
}

}  // namespace vesk::test
