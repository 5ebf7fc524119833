#pragma once
// What the "Load PQDIF Data" dialog shows and decides, without a window: the data sources, the
// series tree of the chosen data source (six text levels, shared items), the observation list
// filtered by kind, the normalization, the data source name for the curves and the OK check.
// The Qt dialog copies these values into its widgets and calls the operations below.
//
//   PqdifDialogModel m = reader.BuildPqdifDialog();
//   m.CheckNode(0, true);                 // the root: every series
//   m.SelectAllObservations();
//   if (m.Accept()) reader.LoadChosen(ws, m.Selection());
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vesk32/readers/PQDIFDataFile.h"

namespace vesk {

struct PqdifTreeNode {
  std::string text;
  int parent = -1;
  std::vector<int> children;             // node indices, in insertion order
  std::vector<std::size_t> descriptors;  // leaves: the descriptors that reached them
  bool checked = false;
};

struct PqdifObservationRow {
  std::string text;
  std::size_t entry = 0;  // index into the reader's observations()
  bool selected = false;
};

class PqdifDialogModel {
 public:
  explicit PqdifDialogModel(const PQDIFDataFile& reader);

  static constexpr int kTemplateId = 179;
  std::string title = "Load PQDIF Data";

  // --- data source ---------------------------------------------------------------------------
  std::vector<std::string> dataSourceTexts;  // combo box 1151
  int dataSource() const { return dataSource_; }
  // Chooses a data source and rebuilds the tree (nothing checked).
  void ChooseDataSource(int index);

  std::string sourceName;  // edit box 1161
  int normalization = 0;   // 0 None (1158), 1 Series-Level (1159), 2 Observation-Level (1160)

  // --- series tree (1218) --------------------------------------------------------------------
  // Node 0 is the root "Series"; leaves are at depth 6.
  const std::vector<PqdifTreeNode>& tree() const { return tree_; }
  // Checks or clears a node and its whole subtree.
  void CheckNode(int node, bool on);
  void CheckAllSeries(bool on) { CheckNode(0, on); }  // "&All" 1154, "&None" 1155
  // The descriptor indices of every checked leaf, in tree order.
  std::vector<std::size_t> ChosenSeries() const;

  // --- observations (1153) -------------------------------------------------------------------
  bool showTrends() const { return trends_; }
  bool showEvents() const { return events_; }
  bool showHarmonics() const { return harmonics_; }
  // The check boxes 1087, 1088, 1089: the list is emptied and refilled in catalogue order.
  void SetFilters(bool trends, bool events, bool harmonics);
  std::vector<PqdifObservationRow> observationRows;
  void SelectObservation(std::size_t row, bool on);
  void SelectAllObservations(bool on = true);  // "A&ll" 1156, "Non&e" 1157
  std::vector<std::size_t> ChosenObservations() const;

  // --- buttons -------------------------------------------------------------------------------
  // OK, "&None" and "Non&e" wait for a chosen series and observation.
  bool OkEnabled() const { return !ChosenSeries().empty() && !ChosenObservations().empty(); }
  bool SeriesNoneEnabled() const { return !ChosenSeries().empty(); }
  bool ObservationNoneEnabled() const { return !ChosenObservations().empty(); }
  // True when the list held exactly one observation at start: it is selected, and the dialog
  // confirms itself once the series are chosen.
  bool confirmsItself = false;
  // OK: an empty (or blank) source name shows "Please enter a non-blank data source name for
  // VESK" (caption "Missing Data") and returns false; the focus goes back to the name box.
  bool Accept() const;
  PqdifSelection Selection() const;

 private:
  void RebuildTree();
  void RefillObservations();

  const PQDIFDataFile* reader_;
  int dataSource_ = 0;
  std::vector<PqdifTreeNode> tree_;
  bool trends_ = true, events_ = true, harmonics_ = false;
};

}  // namespace vesk
