/*
 * Gives the export tests their fixtures: curves built in memory from double vectors, a temporary
 * folder to write into, helpers that read and split files, and a workspace that opens a written
 * file and lists its curves. MakeWave builds on MakeCurve, and tests pass Pointers of the owning
 * vector to the exporters, so the owning vector must outlive every export call. ReadBack's curve
 * pointers point into its own workspace and are valid only while it lives.
 */
#pragma once
// Curves of every type built in memory, a scratch folder, and a workspace that reads them back.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/Messenger.h"
#include "vesk32/export/ExportCommon.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/PlotableStackObject.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk::test {

// Any curve type: the export goes by type code and arrays only.
class TestCurve : public PlotableStackObject {
 public:
  void ComputeSummary() override {}
};

// A wave type gets a WaveStackObject sized to the sample count, and any other type gets TestCurve.
// Samples are narrowed to float, so 0.001 comes back only approximately. A non-empty z makes the
// curve three-axis.
inline std::unique_ptr<PlotableStackObject> MakeCurve(std::uint32_t type, const std::vector<double>& x,
                                                      const std::vector<double>& y,
                                                      const std::vector<double>& z = {}) {
  std::unique_ptr<PlotableStackObject> c;
  if (type == kTypeWave)
    c = std::make_unique<WaveStackObject>(std::uint32_t(x.size()), kQtyVoltage);
  else
    c = std::make_unique<TestCurve>();
  c->typeCode = type;
  c->axisCount = z.empty() ? 2 : 3;
  c->pointCount = std::uint32_t(x.size());
  c->x = std::make_unique<CurveArray>(std::vector<float>(x.begin(), x.end()));
  c->y = std::make_unique<CurveArray>(std::vector<float>(y.begin(), y.end()));
  if (!z.empty()) c->z = std::make_unique<CurveArray>(std::vector<float>(z.begin(), z.end()));
  return c;
}

inline std::unique_ptr<PlotableStackObject> MakeWave(const std::string& name1, const std::string& name2,
                                                     std::uint16_t quantity, const std::vector<double>& x,
                                                     const std::vector<double>& y,
                                                     const std::string& source = "case1") {
  auto c = MakeCurve(kTypeWave, x, y);
  c->units[1].quantityId = quantity;
  // The file path and the source both come from source: the default gives /data/case1.pl4 and the
  // source case1.
  c->SetNames("/data/" + source + ".pl4", source, name1, name2, "", "", "WAVE");
  return c;
}

inline std::vector<const PlotableStackObject*> Pointers(
    const std::vector<std::unique_ptr<PlotableStackObject>>& v) {
  std::vector<const PlotableStackObject*> out;
  for (const auto& c : v) out.push_back(c.get());
  return out;
}

// A fresh folder under the system's temporary folder, removed with everything in it.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vesk-export-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkdtemp replaces XXXXXX in the buffer with a unique suffix; if it fails, path stays empty.
    path = ::mkdtemp(buf.data()) ? std::filesystem::path(buf.data()) : std::filesystem::path();
  }
  ~ScratchDir() {
    std::error_code ec;
    // Owner access is added to the folder before removal, so the folder can still be removed after
    // a test made it read-only. Errors are ignored, so the destructor never throws.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (const auto& e : std::filesystem::directory_iterator(path)) n.push_back(e.path().filename().string());
    // Sorted, so tests can compare against a fixed list whatever order the directory returns.
    std::sort(n.begin(), n.end());
    return n;
  }
};

// A missing file reads as an empty string.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A trailing eol adds no empty last line: "a\r\nb\r\n" gives two lines, "a\r\n\r\nb" keeps its
// empty middle line, and empty text gives none.
inline std::vector<std::string> SplitLines(const std::string& text, const std::string& eol) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t e = text.find(eol, pos);
    if (e == std::string::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, e - pos));
    pos = e + eol.size();
  }
  return lines;
}

// Every separator splits, so "a,,b" gives three fields and an empty line gives one empty field.
inline std::vector<std::string> SplitFields(const std::string& line, char sep = ',') {
  std::vector<std::string> f;
  std::size_t pos = 0;
  for (;;) {
    std::size_t e = line.find(sep, pos);
    f.push_back(line.substr(pos, e == std::string::npos ? std::string::npos : e - pos));
    if (e == std::string::npos) break;
    pos = e + 1;
  }
  return f;
}

// Reads a file back through the reader its extension picks, every quantity loaded.
struct ReadBack {
  RecordingMessenger messenger;
  // Member order matters: scope is initialized from messenger, so messenger must be declared above
  // it.
  ScopedMessenger scope{messenger};
  Workspace ws;
  std::vector<const PlotableStackObject*> curves;
  // If the open fails, it returns false with nothing loaded. Otherwise it loads the current file
  // and keeps only the plotable stack objects, in snapshot order.
  bool Load(const std::string& path) {
    int status = -1;
    if (!ws.OpenPath(path, &status)) return false;
    ws.LoadCurrent();
    for (StackObject* c : ws.stack().Snapshot())
      if (auto* p = dynamic_cast<const PlotableStackObject*>(c)) curves.push_back(p);
    return true;
  }
};

}  // namespace vesk::test
