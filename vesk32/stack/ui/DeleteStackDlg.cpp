/*
 * Builds the discard dialog around a CurvePickModel over the stack. A multi-selection
 * CStackListBox is filled from the model's rows with nothing selected, and the All and None
 * buttons rewrite only the list's selection. Only accept copies the list's selection into the
 * model and caches the model's chosen curves, so Chosen stays empty unless OK is pressed.
 * Preselect likewise touches only the list; the model learns about the selection at OK.
 */
#include "vesk32/stack/ui/DeleteStackDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "vesk32/stack/ui/DialogHelp.h"
#include "vesk32/stack/ui/StackListBox.h"

namespace vesk {

CDeleteStackDialog::CDeleteStackDialog(CurveStack& stack, QWidget* parent) : QDialog(parent), model_(stack) {
  setWindowTitle(tr("Select Quantities to be Discarded"));
  list_ = new CStackListBox(true, this);
  list_->setObjectName(QStringLiteral("c1009"));
  // false: no row starts selected, so nothing is discarded unless curves are picked or
  // preselected.
  list_->Fill(model_.Rows(), false);
  auto* all = new QPushButton(tr("All"), this);
  all->setObjectName(QStringLiteral("c1006"));
  auto* none = new QPushButton(tr("None"), this);
  none->setObjectName(QStringLiteral("c1007"));
  // A vector as long as the list and all true selects every row; SetSelectedRows blocks the list's
  // signals, so no selection handler runs.
  connect(all, &QPushButton::clicked, this,
          [this] { list_->SetSelectedRows(std::vector<bool>(std::size_t(list_->RowCount()), true)); });
  // An empty vector clears every row, because SetSelectedRows treats indexes past the vector's end
  // as unselected.
  connect(none, &QPushButton::clicked, this, [this] { list_->SetSelectedRows({}); });

  auto* buttons =
      new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, &ShowDialogHelp);

  auto* side = new QVBoxLayout;
  side->addWidget(all);
  side->addWidget(none);
  side->addStretch(1);
  auto* row = new QHBoxLayout;
  row->addWidget(list_, 1);
  row->addLayout(side);
  auto* top = new QVBoxLayout(this);
  top->addLayout(row, 1);
  top->addWidget(buttons);
  resize(560, 360);
}

void CDeleteStackDialog::accept() {
  // The model is updated before QDialog::accept closes the dialog, so a caller that reads Chosen
  // after exec returns sees the curves selected at OK.
  model_.SetSelected(list_->SelectedRows());
  chosen_ = model_.Chosen();
  QDialog::accept();
}

void CDeleteStackDialog::Preselect(std::span<StackObject* const> curves) {
  list_->SelectCurves(curves);
}

}  // namespace vesk
