// The .sos file of a study, written field by field as the viewer's reader expects it.
#include <cstring>

#include "common/EmtpStudy.h"

namespace vesk::test {

namespace {

template <typename T>
void Put(std::string& out, T v) {
  char raw[sizeof(T)];
  std::memcpy(raw, &v, sizeof(T));
  out.append(raw, sizeof(T));
}

// `s` cut to n bytes and filled up with zero bytes.
void Text(std::string& out, const std::string& s, std::size_t n) {
  std::string t = s.substr(0, n);
  t.resize(n, '\0');
  out += t;
}

}  // namespace

std::string SosFileBytes(const EmtpStudy& study) {
  std::string out;
  const auto cases = std::int32_t(study.peaks.size());
  Put(out, study.negativeCaseCount ? -cases : cases);
  Put(out, study.nodeNameCount);
  Text(out, study.title, 18);
  for (std::int32_t h : study.h) Put(out, h);
  for (const std::string& name : study.names) Text(out, name, 8);
  // With the all-nodes flag the file lists the nodes 2 .. B themselves.
  if (study.h[0] == 1) {
    for (std::int32_t node = 2; node <= study.nodeNameCount; ++node) Put(out, node);
  } else {
    for (std::int32_t node : study.nodeList) Put(out, node);
  }
  if (study.h[11] > 0) {
    for (std::int32_t n : study.branchFrom) Put(out, n);
    for (std::int32_t n : study.branchTo) Put(out, n);
  }
  for (const auto& record : study.peaks)
    for (double v : record) Put(out, v);
  for (const EmtpStudy::Switch& s : study.switches) {
    Put(out, s.from);
    Put(out, s.to);
    for (double v : s.skipped) Put(out, v);
    Put(out, s.skippedInt);
  }
  Put(out, std::int32_t(0));
  for (const auto& times : study.closingTimes) {
    Put(out, 0.0);
    for (double t : times) Put(out, t);
    Put(out, 0.0);
    for (std::size_t k = 0; k < times.size(); ++k) Put(out, 0.0);
  }
  return out;
}

}  // namespace vesk::test
