/*
 * Binds a UnitsModel to its widgets: the stack list, an item list, eight prefix buttons, a
 * unit-name list, and labels showing the model's sample label and multiplier. Each user choice of
 * item, unit or prefix goes to the model first. ShowAxis then redraws every control from the
 * model, so the model holds the only state. Picking curves runs OnStackSelection, which writes the
 * model's narrowed selection back and rebuilds the item list. Apply passes the list's selection to
 * the model, which applies the units and reports each curve through changed_.
 */
#include "vesk32/stack/ui/UnitsDlg.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "vesk32/stack/ui/DialogHelp.h"
#include "vesk32/stack/ui/StackListBox.h"

namespace vesk {
namespace {
QString Q(const std::string& s) {
  // fromStdString takes the bytes as UTF-8.
  return QString::fromStdString(s);
}
}  // namespace

CUnitsDialog::CUnitsDialog(CurveStack& stack, std::function<void(StackObject&)> changed, QWidget* parent)
    : QDialog(parent), model_(stack), changed_(std::move(changed)) {
  setWindowTitle(tr("X vs Y Type Data Units"));

  stackList_ = new CStackListBox(true, this);
  stackList_->setObjectName(QStringLiteral("c1010"));
  stackList_->Fill(model_.list().Rows(), false);
  items_ = new QListWidget(this);
  items_->setObjectName(QStringLiteral("c1012"));
  items_->setMaximumHeight(70);

  auto* prefixBox = new QGroupBox(tr("Greek Prefix"), this);
  auto* prefixLayout = new QVBoxLayout(prefixBox);
  prefixes_ = new QButtonGroup(this);
  // Names are indexed by code - 2, so code 2 is pico and 9 is giga. The code also serves as the
  // button id and is the value SelectPrefix takes and PrefixCode returns.
  const char* names[] = {"pico", "nano", "micro", "milli", "No Prefix", "kilo", "mega", "giga"};
  for (int code = 2; code <= 9; ++code) {
    auto* r = new QRadioButton(tr(names[code - 2]), prefixBox);
    r->setObjectName(QStringLiteral("c%1").arg(1020 + code));
    prefixes_->addButton(r, code);
    prefixLayout->addWidget(r);
  }

  unitNames_ = new QListWidget(this);
  unitNames_->setObjectName(QStringLiteral("c1011"));
  // Filled once, so a row index here is what SelectUnit receives and UnitIndex returns.
  for (const std::string& t : UnitsModel::UnitTexts()) unitNames_->addItem(Q(t));
  sampleLabel_ = new QLabel(this);
  sampleLabel_->setObjectName(QStringLiteral("c1070"));
  multiplier_ = new QLabel(this);
  multiplier_->setObjectName(QStringLiteral("c1071"));

  apply_ = new QPushButton(tr("Apply"), this);
  apply_->setObjectName(QStringLiteral("c1081"));
  auto* exitButton = new QPushButton(tr("Exit"), this);
  exitButton->setObjectName(QStringLiteral("c1082"));
  auto* help = new QPushButton(tr("Help"), this);
  help->setObjectName(QStringLiteral("c1162"));

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(tr("Stack List:"), this), 0, 0, 1, 3);
  grid->addWidget(stackList_, 1, 0, 1, 3);
  grid->addWidget(new QLabel(tr("Item"), this), 2, 0);
  grid->addWidget(items_, 3, 0);
  // The prefix box spans rows 2 to 5 of column 1, between the item list and the unit names.
  grid->addWidget(prefixBox, 2, 1, 4, 1);
  grid->addWidget(new QLabel(tr("Unit Names"), this), 2, 2);
  grid->addWidget(unitNames_, 3, 2, 3, 1);
  auto* texts = new QGridLayout;
  texts->addWidget(new QLabel(tr("Sample Label:"), this), 0, 0);
  texts->addWidget(sampleLabel_, 0, 1);
  texts->addWidget(new QLabel(tr("Multiplier:"), this), 1, 0);
  texts->addWidget(multiplier_, 1, 1);
  grid->addLayout(texts, 4, 0);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(apply_);
  buttons->addWidget(exitButton);
  buttons->addWidget(help);
  auto* top = new QVBoxLayout(this);
  top->addLayout(grid, 1);
  top->addLayout(buttons);

  connect(stackList_, &QTreeWidget::itemSelectionChanged, this, &CUnitsDialog::OnStackSelection);
  connect(unitNames_, &QListWidget::currentRowChanged, this, [this](int row) {
    // ShowAxis moves this list's current row with its signals blocked, so this handler runs only
    // on user picks.
    if (row < 0) return;
    model_.SelectUnit(row);
    ShowAxis();
  });
  connect(items_, &QListWidget::currentRowChanged, this, [this](int row) {
    // OnStackSelection clears and refills this list with its signals blocked, so only user picks
    // reach SelectItem.
    if (row < 0) return;
    model_.SelectItem(row);
    ShowAxis();
  });
  // idClicked fires only for clicks, not for the setChecked calls in ShowAxis, so redrawing cannot
  // loop back here.
  connect(prefixes_, &QButtonGroup::idClicked, this, [this](int code) {
    model_.SelectPrefix(std::uint16_t(code));
    ShowAxis();
  });
  connect(apply_, &QPushButton::clicked, this, [this] {
    // There are no fields to read first, because every choice has already reached the model; only
    // the list selection is copied.
    model_.list().SetSelected(stackList_->SelectedRows());
    model_.Apply(changed_);
  });
  connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, &ShowDialogHelp);
  ShowAxis();
  resize(640, 480);
}

void CUnitsDialog::OnStackSelection() {
  model_.SetSelected(stackList_->SelectedRows());
  stackList_->SetSelectedRows(model_.list().Selected());  // curves of another type are dropped
  // Blocking keeps clear and setCurrentRow from firing currentRowChanged into SelectItem.
  const QSignalBlocker block(items_);
  items_->clear();
  for (const std::string& t : model_.ItemTexts()) items_->addItem(Q(t));
  // When the controls are disabled, the refilled list keeps no current row.
  if (model_.ControlsEnabled()) items_->setCurrentRow(model_.CurrentAxis());
  ShowAxis();
}

void CUnitsDialog::ShowAxis() {
  const bool on = model_.ControlsEnabled();
  for (QAbstractButton* b : prefixes_->buttons()) b->setEnabled(on);
  items_->setEnabled(on);
  unitNames_->setEnabled(on);
  sampleLabel_->setEnabled(on);
  multiplier_->setEnabled(on);
  sampleLabel_->setText(Q(model_.SampleLabel()));
  multiplier_->setText(Q(model_.MultiplierText()));
  {
    // Without the block, setCurrentRow would call SelectUnit and ShowAxis again from inside
    // ShowAxis.
    const QSignalBlocker block(unitNames_);
    unitNames_->setCurrentRow(model_.UnitIndex());
  }
  // An exclusive group ignores setChecked(false) on its checked button. Turning exclusivity off
  // lets a PrefixCode that matches no id from 2 to 9 leave every button unchecked.
  prefixes_->setExclusive(false);
  for (QAbstractButton* b : prefixes_->buttons()) b->setChecked(prefixes_->id(b) == model_.PrefixCode());
  prefixes_->setExclusive(true);
}

void CUnitsDialog::Preselect(std::span<StackObject* const> curves) {
  stackList_->SelectCurves(curves);
  // Called directly because SelectCurves blocks signals, so the item list and controls would
  // otherwise not follow the preselection.
  OnStackSelection();
}

}  // namespace vesk
