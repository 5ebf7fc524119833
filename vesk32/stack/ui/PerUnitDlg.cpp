/*
 * Binds a PerUnitModel to its widgets: a multi-selection stack list, a Per Unitize check box, an
 * axis list, a base value field and three form buttons. Data moves one way at a time. ReadControls
 * copies the widgets into the model, and ShowAxis copies the model back and enables the controls
 * only when the model allows it. Picking curves runs OnStackSelection, which writes the model's
 * selection back to the list and rebuilds the axis list. Switching axis and Apply both read the
 * controls first, so edits to the current axis are not lost.
 */
#include "vesk32/stack/ui/PerUnitDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "vesk32/stack/ui/DialogHelp.h"
#include "vesk32/stack/ui/StackListBox.h"

namespace vesk {

CPerUnitDialog::CPerUnitDialog(CurveStack& stack, std::function<void(StackObject&)> changed, QWidget* parent)
    : QDialog(parent), model_(stack), changed_(std::move(changed)) {
  setWindowTitle(tr("Set Per-Unit Base Quantities"));
  stackList_ = new CStackListBox(true, this);
  stackList_->setObjectName(QStringLiteral("c1009"));
  // The rows come from the model's own list, so widget row i is model row i, and the bool
  // selection vectors pass between them by index.
  stackList_->Fill(model_.list().Rows(), false);
  perUnitize_ = new QCheckBox(tr("Per Unitize"), this);
  perUnitize_->setObjectName(QStringLiteral("c1030"));
  axes_ = new QListWidget(this);
  axes_->setObjectName(QStringLiteral("c1010"));
  axes_->setMaximumHeight(70);
  value_ = new QLineEdit(this);
  value_->setObjectName(QStringLiteral("c1049"));
  forms_ = new QButtonGroup(this);
  // A button's id is its index in this array (0 to 2), the value that SetForm takes and
  // model_.form holds.
  const char* names[] = {"1.0", "sqrt(2)", "sqrt(2)/sqrt(3)"};
  auto* formRow = new QHBoxLayout;
  formRow->addWidget(new QLabel(tr("Base Value:"), this));
  formRow->addWidget(value_);
  formRow->addWidget(new QLabel(QStringLiteral("X"), this));
  for (int f = 0; f < 3; ++f) {
    auto* r = new QRadioButton(QString::fromLatin1(names[f]), this);
    r->setObjectName(QStringLiteral("c%1").arg(1020 + f));
    forms_->addButton(r, f);
    formRow->addWidget(r);
  }
  apply_ = new QPushButton(tr("Apply"), this);
  apply_->setObjectName(QStringLiteral("c1081"));
  auto* exitButton = new QPushButton(tr("Exit"), this);
  exitButton->setObjectName(QStringLiteral("c2"));
  auto* help = new QPushButton(tr("Help"), this);
  help->setObjectName(QStringLiteral("c1162"));

  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel(tr("Stack List:"), this));
  top->addWidget(stackList_, 1);
  top->addWidget(perUnitize_);
  top->addWidget(axes_);
  top->addLayout(formRow);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(apply_);
  buttons->addWidget(exitButton);
  buttons->addWidget(help);
  top->addLayout(buttons);

  connect(stackList_, &QTreeWidget::itemSelectionChanged, this, &CPerUnitDialog::OnStackSelection);
  // textEdited fires only on user edits, not on the setText in ShowAxis. The model sees the text
  // first, and the check box is then reset from model_.perUnitize.
  connect(value_, &QLineEdit::textEdited, this, [this](const QString& t) {
    model_.EditValue(t.toStdString());
    perUnitize_->setChecked(model_.perUnitize);
  });
  connect(axes_, &QListWidget::currentRowChanged, this, [this](int row) {
    // -1 means there is no current row. ReadControls must run before SelectAxis so the fields are
    // stored for the axis being left, not the one being entered.
    if (row < 0) return;
    ReadControls();
    model_.SelectAxis(row);
    ShowAxis();
  });
  connect(apply_, &QPushButton::clicked, this, [this] {
    // The controls and the list's current selection are copied into the model before Apply, so the
    // model applies exactly what is on screen.
    ReadControls();
    model_.list().SetSelected(stackList_->SelectedRows());
    model_.Apply(changed_);
  });
  // Exit only closes the dialog. Curves already passed to changed_ by Apply keep their new bases.
  connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, &ShowDialogHelp);
  // Makes the texts and enabled state of the controls follow the model before any curve is picked.
  ShowAxis();
  resize(600, 440);
}

void CPerUnitDialog::ReadControls() {
  model_.perUnitize = perUnitize_->isChecked();
  model_.valueText = value_->text().toStdString();
  // checkedId is -1 when no form button is checked, and that value goes to SetForm as it is.
  model_.SetForm(forms_->checkedId());
}

void CPerUnitDialog::OnStackSelection() {
  model_.SetSelected(stackList_->SelectedRows());
  // The model's selection may differ from what was clicked. Writing it back blocks signals, so
  // this handler is not re-entered.
  stackList_->SetSelectedRows(model_.list().Selected());
  // Blocking keeps clear and setCurrentRow from firing currentRowChanged, whose handler would read
  // the old axis's widgets into the model.
  const QSignalBlocker block(axes_);
  axes_->clear();
  for (const std::string& t : model_.AxisTexts()) axes_->addItem(QString::fromStdString(t));
  if (model_.ControlsEnabled()) axes_->setCurrentRow(model_.CurrentAxis());
  ShowAxis();
}

void CPerUnitDialog::ShowAxis() {
  const bool on = model_.ControlsEnabled();
  for (QWidget* w : {static_cast<QWidget*>(value_), static_cast<QWidget*>(perUnitize_),
                     static_cast<QWidget*>(axes_), static_cast<QWidget*>(apply_)})
    w->setEnabled(on);
  for (QAbstractButton* b : forms_->buttons()) b->setEnabled(on);
  value_->setText(QString::fromStdString(model_.valueText));
  // button returns null for an id with no button, such as -1, and then the checked button is left
  // as it was.
  if (QAbstractButton* b = forms_->button(model_.form)) b->setChecked(true);
  perUnitize_->setChecked(model_.perUnitize);
}

void CPerUnitDialog::Preselect(std::span<StackObject* const> curves) {
  stackList_->SelectCurves(curves);
  // Called directly because SelectCurves blocks the list's signals, so itemSelectionChanged never
  // reaches OnStackSelection.
  OnStackSelection();
}

}  // namespace vesk
