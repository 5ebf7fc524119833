/*
 * Each row is a top-level QTreeWidget item. Its six columns come from splitting a tab-separated
 * text, and its column-0 UserRole data holds the StackObject pointer as void*. Rows are addressed
 * by index throughout, and the selection is read and written as one bool per row through the
 * selection model. Every setter blocks the widget's signals, so the dialogs' itemSelectionChanged
 * handlers run only on user clicks; callers that need the handler call it themselves.
 */
#include "vesk32/stack/ui/StackListBox.h"

#include <QHeaderView>
#include <QItemSelection>
#include <QSignalBlocker>
#include <QStringList>

#include <algorithm>

namespace vesk {
namespace {
constexpr int kColumns = 6;  // name1..name4, source, type
}

CStackListBox::CStackListBox(bool multiSelect, QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(kColumns);
  setHeaderHidden(true);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionMode(multiSelect ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
  header()->setStretchLastSection(false);
  setMinimumWidth(320);
}

void CStackListBox::Fill(const std::vector<StackListRow>& rows, bool selectFirst) {
  const QSignalBlocker block(this);
  clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(qsizetype(rows.size()));
  for (const StackListRow& r : rows) {
    // Fewer tabs are padded with empty columns, and more than six parts are cut to six. For
    // example, "A\tB" gives A, B and four empty columns.
    QStringList cols = QString::fromStdString(r.text).split(QLatin1Char('\t'));
    while (cols.size() < kColumns) cols << QString();
    auto* item = new QTreeWidgetItem(cols.mid(0, kColumns));
    // The pointer is stored untyped and the list does not own the curve; CurveAt casts it back.
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(r.curve)));
    items << item;
  }
  addTopLevelItems(items);
  // Sizing runs after all items are added, so each column fits its widest text.
  for (int c = 0; c < kColumns; ++c) resizeColumnToContents(c);
  if (selectFirst && !items.isEmpty()) {
    items.first()->setSelected(true);
    setCurrentItem(items.first());
  }
}

void CStackListBox::Fill(const std::vector<StackObject*>& curves, bool selectFirst) {
  std::vector<StackListRow> rows;
  rows.reserve(curves.size());
  // DescribeRow(true) supplies the tab-separated text. Each pointer is dereferenced here, so every
  // entry must be non-null.
  for (StackObject* c : curves) rows.push_back({c->DescribeRow(true), c});
  Fill(rows, selectFirst);
}

std::vector<bool> CStackListBox::SelectedRows() const {
  std::vector<bool> out(std::size_t(topLevelItemCount()), false);
  // The selection model is the truth: an item's own flag lags while a selection change is
  // being handled.
  for (int i = 0; i < topLevelItemCount(); ++i)
    out[std::size_t(i)] = selectionModel()->isRowSelected(i, QModelIndex());
  return out;
}

void CStackListBox::SetSelectedRows(const std::vector<bool>& selected) {
  const QSignalBlocker block(this);
  QItemSelection rows;
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (std::size_t(i) < selected.size() && selected[std::size_t(i)])
      rows.select(model()->index(i, 0), model()->index(i, kColumns - 1));
  // ClearAndSelect replaces the old selection, so an all-false or empty vector clears every row.
  selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect);
}

int CStackListBox::SelectedRow() const {
  for (int i = 0; i < topLevelItemCount(); ++i)
    if (selectionModel()->isRowSelected(i, QModelIndex())) return i;
  return -1;
}

void CStackListBox::SelectRow(int row) {
  const QSignalBlocker block(this);
  // An out-of-range row leaves the selection cleared, with nothing selected.
  clearSelection();
  if (QTreeWidgetItem* it = topLevelItem(row)) {
    it->setSelected(true);
    setCurrentItem(it);
  }
}

StackObject* CStackListBox::CurveAt(int row) const {
  QTreeWidgetItem* it = topLevelItem(row);
  // An out-of-range row gives nullptr.
  return it ? static_cast<StackObject*>(it->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

QString CStackListBox::RowText(int row) const {
  QTreeWidgetItem* it = topLevelItem(row);
  if (!it) return {};
  QStringList cols;
  for (int c = 0; c < kColumns; ++c) cols << it->text(c);
  // All six columns are joined, so empty trailing columns leave trailing tabs: "A\tB\t\t\t\t".
  return cols.join(QLatin1Char('\t'));
}

void CStackListBox::SelectCurves(std::span<StackObject* const> curves) {
  std::vector<bool> selected(std::size_t(RowCount()), false);
  for (int r = 0; r < RowCount(); ++r)
    selected[std::size_t(r)] = std::find(curves.begin(), curves.end(), CurveAt(r)) != curves.end();
  SetSelectedRows(selected);
  // The first chosen row in sight, however long the list.
  const auto first = std::find(selected.begin(), selected.end(), true);
  // If nothing was chosen, nothing scrolls.
  if (first != selected.end()) scrollToItem(topLevelItem(int(first - selected.begin())));
}

}  // namespace vesk
