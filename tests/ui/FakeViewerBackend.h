/*
 * Implements ViewerBackend in memory, so the shell's tests can check what the shell asked for.
 * OpenPath accepts only listed paths. LoadCurrent and LoadNamed append the per-load names to the
 * curve list, so repeated loads keep growing it. PasteCsvText takes the header fields as new
 * curves and plans graphs over only those. The log is held by reference and must outlive the
 * backend.
 */
#pragma once
// A backend for the shell's tests: files in `openable` open, curves are plain second name parts,
// and every call is recorded.
#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "vesk32/app/ViewerBackend.h"

namespace vesk::test {

struct FakeBackendLog {
  std::vector<std::string> opened, failed, loadNamed, commands;
  std::vector<GraphRequest> graphs;
  int loads = 0;
};

class FakeViewerBackend : public ViewerBackend {
 public:
  FakeViewerBackend(FakeBackendLog& log, std::vector<std::string> openable,
                    std::vector<std::string> curvesPerLoad)
      : log_(log), openable_(std::move(openable)), perLoad_(std::move(curvesPerLoad)) {}

  int OpenPath(const std::string& path) override {
    // An unlisted path returns 2 and leaves the current file as it was; a listed one returns 0.
    if (std::find(openable_.begin(), openable_.end(), path) == openable_.end()) return 2;
    current_ = path;
    log_.opened.push_back(path);
    return 0;
  }
  void ReportOpenFailure(int, const std::string& path) override { log_.failed.push_back(path); }
  bool OpenWithDialog(const std::string&, std::string*) override { return false; }
  bool HasFile() const override { return !current_.empty(); }
  std::string FilePath() const override { return current_; }
  std::string FileTitle() const override { return std::filesystem::path(current_).filename().string(); }
  std::size_t CurveCount() const override { return curves_.size(); }
  std::vector<std::string> CurveName2s() const override { return curves_; }
  void LoadCurrent() override {
    ++log_.loads;
    curves_.insert(curves_.end(), perLoad_.begin(), perLoad_.end());
  }
  void LoadNamed(const std::string& names) override {
    log_.loadNamed.push_back(names);
    curves_.insert(curves_.end(), perLoad_.begin(), perLoad_.end());
  }
  bool PasteCsvText(const std::string& text, std::vector<GraphRequest>& graphs) override {
    // Text without a comma is refused before any state changes.
    if (text.find(',') == std::string::npos) return false;
    current_ = "Clipboard";
    const std::size_t first = curves_.size();
    // The header row names the curves.
    std::string header = text.substr(0, text.find('\n'));
    std::size_t start = 0;
    // Trace for the header "a,b": the comma at 1 gives "a", then from 2 find returns npos and
    // substr yields "b". A trailing comma adds an empty name.
    while (start <= header.size()) {
      std::size_t comma = header.find(',', start);
      curves_.push_back(header.substr(start, comma - start));
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    // The new curves split by name, as for a recorder's export.
    graphs = PlanQuickGraph(std::span<const std::string>(curves_).subspan(first), 0, true);
    // PlanQuickGraph numbered the new curves from 0, so each index is shifted to its stack
    // position. For example, with two earlier curves, index 0 becomes 2.
    for (GraphRequest& g : graphs)
      for (std::size_t& i : g.curves) i += first;
    return true;
  }
  void OpenGraph(const GraphRequest& g) override { log_.graphs.push_back(g); }
  bool RunCommand(unsigned id) override {
    log_.commands.push_back(std::to_string(id));
    return true;
  }

 private:
  FakeBackendLog& log_;
  std::vector<std::string> openable_;
  std::vector<std::string> perLoad_;
  std::vector<std::string> curves_;
  std::string current_;
};

}  // namespace vesk::test
