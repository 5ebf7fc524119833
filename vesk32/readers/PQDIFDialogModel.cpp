/*
 * Implements the PQDIF load dialog's state over a reader's catalogue. The constructor starts on
 * data source 0 and lists trends and events, since harmonics start filtered out. The series tree
 * is built by walking each descriptor of the current data source through its six level texts,
 * reusing any child with the same text. Checks spread down a subtree, and the chosen series are
 * collected from checked nodes in tree order. Selection bundles series, observations,
 * normalization and source name for LoadChosen.
 */
#include "vesk32/readers/PQDIFDialogModel.h"

#include "base/Messenger.h"
#include "vesk32/readers/ReaderText.h"

namespace vesk {

PqdifDialogModel::PqdifDialogModel(const PQDIFDataFile& reader) : reader_(&reader) {
  for (const PqdifDataSourceEntry& ds : reader.dataSources()) dataSourceTexts.push_back(ds.text);
  sourceName = reader.DefaultSourceName();
  RebuildTree();
  RefillObservations();
  // A single observation passing the default filters is preselected so the dialog can confirm
  // itself.
  if (observationRows.size() == 1) {
    observationRows[0].selected = true;
    confirmsItself = true;
  }
}

void PqdifDialogModel::ChooseDataSource(int index) {
  if (index < 0 || std::size_t(index) >= dataSourceTexts.size()) return;
  dataSource_ = index;
  // The tree is cleared and rebuilt, so every check from the previous data source is lost.
  RebuildTree();
}

void PqdifDialogModel::RebuildTree() {
  tree_.clear();
  tree_.push_back({TextOf(2018, "Series"), -1, {}, {}, false});
  const auto& ds = reader_->descriptors();
  for (std::size_t d = 0; d < ds.size(); ++d) {
    if (ds[d].dataSource != dataSource_) continue;
    int node = 0;
    for (const std::string& text : ds[d].treeLevels) {
      int found = -1;
      // Equal texts under the same parent share a node. Two descriptors differing only in the
      // sixth level share five nodes and split at the leaf.
      for (int c : tree_[std::size_t(node)].children)
        if (tree_[std::size_t(c)].text == text) {
          found = c;
          break;
        }
      if (found < 0) {
        found = int(tree_.size());
        tree_.push_back({text, node, {}, {}, false});
        tree_[std::size_t(node)].children.push_back(found);
      }
      node = found;
    }
    // Descriptors with all six texts equal end up in one leaf.
    tree_[std::size_t(node)].descriptors.push_back(d);
  }
}

void PqdifDialogModel::CheckNode(int node, bool on) {
  if (node < 0 || std::size_t(node) >= tree_.size()) return;
  std::vector<int> todo{node};
  while (!todo.empty()) {
    int n = todo.back();
    todo.pop_back();
    // Checking a child never checks its parent; only the subtree changes.
    tree_[std::size_t(n)].checked = on;
    for (int c : tree_[std::size_t(n)].children) todo.push_back(c);
  }
}

std::vector<std::size_t> PqdifDialogModel::ChosenSeries() const {
  std::vector<std::size_t> out;
  // Depth first, children in order, so the series come out in tree order.
  std::vector<int> todo{0};
  while (!todo.empty()) {
    int n = todo.back();
    todo.pop_back();
    const PqdifTreeNode& t = tree_[std::size_t(n)];
    if (t.checked)
      for (std::size_t d : t.descriptors) out.push_back(d);
    // Children are pushed in reverse so the first child pops first.
    for (auto it = t.children.rbegin(); it != t.children.rend(); ++it) todo.push_back(*it);
  }
  return out;
}

void PqdifDialogModel::SetFilters(bool trends, bool events, bool harmonics) {
  trends_ = trends;
  events_ = events;
  harmonics_ = harmonics;
  RefillObservations();
}

void PqdifDialogModel::RefillObservations() {
  // Refilling drops every selection, even for rows that stay listed.
  observationRows.clear();
  const auto& obs = reader_->observations();
  for (std::size_t i = 0; i < obs.size(); ++i) {
    const std::uint32_t k = obs[i].kind;
    // Kinds other than the three constants are never listed.
    if ((k == kPqdifKindTrend && trends_) || (k == kPqdifKindEvent && events_) ||
        (k == kPqdifKindHarmonic && harmonics_))
      observationRows.push_back({obs[i].Row(), i, false});
  }
}

void PqdifDialogModel::SelectObservation(std::size_t row, bool on) {
  if (row < observationRows.size()) observationRows[row].selected = on;
}

void PqdifDialogModel::SelectAllObservations(bool on) {
  for (PqdifObservationRow& r : observationRows) r.selected = on;
}

std::vector<std::size_t> PqdifDialogModel::ChosenObservations() const {
  std::vector<std::size_t> out;
  for (const PqdifObservationRow& r : observationRows)
    if (r.selected) out.push_back(r.entry);
  return out;
}

bool PqdifDialogModel::Accept() const {
  // An empty name or one of only spaces and tabs gives npos and is refused.
  if (sourceName.find_first_not_of(" \t") == std::string::npos) {
    CurrentMessenger().Message("Missing Data", "Please enter a non-blank data source name for VESK",
                               MessageIcon::Exclamation);
    return false;
  }
  return true;
}

PqdifSelection PqdifDialogModel::Selection() const {
  PqdifSelection s;
  s.series = ChosenSeries();
  s.observations = ChosenObservations();
  s.normalization = normalization;
  s.sourceName = sourceName;
  return s;
}

}  // namespace vesk
