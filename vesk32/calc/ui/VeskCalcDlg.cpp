/*
 * Builds the "Vesk Calc" window and keeps it in step with its CalcModel. Each signal passes the
 * new choice to the model and then ShowState reads back the names, the type field, the enabled
 * buttons and the constant/curve mode, refilling the second list only when the model's list
 * differs from the copy in shownSecond_. ReadEdits must run before anything that may make the
 * model rewrite names (a new operation, "Options..", "Do"), or the typed text would be lost.
 * "Options.." opens the parameter dialog the model names for the selected operation; "Do" runs the
 * model under a wait cursor and refills both lists from the stack. "Exit" and accept both go
 * through the model's Exit check.
 */
#include "vesk32/calc/ui/VeskCalcDlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QVBoxLayout>

#include "vesk32/calc/ui/CalcOptionDlgs.h"
#include "vesk32/graphs/PreferencesModel.h"
#include "vesk32/stack/ui/DialogHelp.h"
#include "vesk32/stack/ui/StackListBox.h"
#include "vesk32/app/ui/WaitCursor.h"

namespace vesk {

CVeskCalcDialog::CVeskCalcDialog(CurveStack& stack, QWidget* parent, CalcOptions& options)
    : QDialog(parent), model_(stack, options) {
  setWindowTitle(tr("Vesk Calc"));

  first_ = new CStackListBox(false, this);
  first_->setObjectName(QStringLiteral("c1084"));
  constant_ = new QRadioButton(tr("Constant:"), this);
  constant_->setObjectName(QStringLiteral("c1020"));
  curve_ = new QRadioButton(tr("Curve"), this);
  curve_->setObjectName(QStringLiteral("c1021"));
  constantEdit_ = new QLineEdit(this);
  constantEdit_->setObjectName(QStringLiteral("c1049"));
  second_ = new CStackListBox(false, this);
  second_->setObjectName(QStringLiteral("c1085"));
  operations_ = new QListWidget(this);
  operations_->setObjectName(QStringLiteral("c1086"));
  // Rows are filled in index order from 0 to kOperationCount-1, so a row number is the operation
  // index handed to SelectOperation.
  for (int r = 0; r < kOperationCount; ++r) operations_->addItem(QString::fromUtf8(OperationName(r)));
  options_ = new QPushButton(tr("Options.."), this);
  options_->setObjectName(QStringLiteral("c1061"));
  // Four name edits, named c1050 to c1053, each limited to 63 characters.
  for (int i = 0; i < 4; ++i) {
    names_[i] = new QLineEdit(this);
    names_[i]->setObjectName(QStringLiteral("c%1").arg(1050 + i));
    names_[i]->setMaxLength(63);
  }
  type_ = new QLabel(this);
  type_->setObjectName(QStringLiteral("c1083"));
  do_ = new QPushButton(tr("Do"), this);
  do_->setObjectName(QStringLiteral("c1060"));
  do_->setDefault(true);
  auto* exitButton = new QPushButton(tr("Exit"), this);
  exitButton->setObjectName(QStringLiteral("c1"));
  auto* help = new QPushButton(tr("Help"), this);
  help->setObjectName(QStringLiteral("c1162"));

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(tr("Stack Argument #1"), this), 0, 0);
  grid->addWidget(first_, 1, 0);
  grid->addWidget(new QLabel(tr("Operations:"), this), 0, 1);
  grid->addWidget(operations_, 1, 1, 3, 1);
  auto* mode = new QHBoxLayout;
  mode->addWidget(constant_);
  mode->addWidget(constantEdit_);
  mode->addWidget(curve_);
  grid->addLayout(mode, 2, 0);
  grid->addWidget(new QLabel(tr("Stack Argument #2"), this), 3, 0);
  grid->addWidget(second_, 4, 0);
  auto* side = new QVBoxLayout;
  side->addWidget(options_);
  side->addStretch(1);
  grid->addLayout(side, 4, 1);
  auto* nameRow = new QHBoxLayout;
  // With these fixed labels the row reads "New Name: ( n0 ) ( n1 ) ( n2 ) ( n3 ) ( type )", the
  // last part being the model's type field.
  const char* fixed[] = {"New Name: (", ") (", ") (", ") ("};
  for (int i = 0; i < 4; ++i) {
    nameRow->addWidget(new QLabel(tr(fixed[i]), this));
    nameRow->addWidget(names_[i], 1);
  }
  nameRow->addWidget(new QLabel(QStringLiteral(") ("), this));
  nameRow->addWidget(type_);
  nameRow->addWidget(new QLabel(QStringLiteral(")"), this));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(do_);
  buttons->addWidget(exitButton);
  buttons->addWidget(help);
  auto* top = new QVBoxLayout(this);
  top->addLayout(grid, 1);
  top->addLayout(nameRow);
  top->addLayout(buttons);

  // Any nonzero CalcProposeNames preference lets the model propose result names.
  model_.SetProposeNames(ProgramPreferences().CalcProposeNames != 0);
  // What was added shows in the main window's status bar; the dialog stays in front of it.
  if (auto* frame = qobject_cast<QMainWindow*>(parent))
    model_.SetAddedNote([frame](const std::string& note) {
      // The note stays in the status bar for 20000 ms, that is 20 seconds; with a parent that is
      // not a QMainWindow no note handler is set.
      frame->statusBar()->showMessage(QString::fromStdString(note), 20000);
    });
  FillFirst();
  {
    // The blocker keeps the initial selection from running the currentRowChanged handler, which
    // would read the still-empty edits into the model and select the operation a second time.
    const QSignalBlocker block(operations_);
    operations_->setCurrentRow(model_.OperationSelection());
  }
  ShowState();

  // A new first curve can change the type field, the enabled buttons and the list of second
  // curves, so the whole state is redrawn.
  connect(first_, &QTreeWidget::itemSelectionChanged, this, [this] {
    model_.SelectFirst(first_->SelectedRow());
    ShowState();
  });
  // The second curve's choice changes nothing else that is shown, so no redraw follows.
  connect(second_, &QTreeWidget::itemSelectionChanged, this, [this] { model_.SelectSecond(second_->SelectedRow()); });
  connect(operations_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Row -1 means no current row, which selects no operation and is ignored.
    if (row < 0) return;
    ReadEdits();  // an operation change keeps typed names
    model_.SelectOperation(row);
    ShowState();
  });
  connect(constant_, &QRadioButton::clicked, this, [this] {
    model_.SetModeConstant();
    ShowState();
  });
  connect(curve_, &QRadioButton::clicked, this, [this] {
    model_.SetModeCurve();
    ShowState();
  });
  connect(options_, &QPushButton::clicked, this, &CVeskCalcDialog::OnOptions);
  connect(do_, &QPushButton::clicked, this, [this] { OnDo(); });
  connect(exitButton, &QPushButton::clicked, this, &CVeskCalcDialog::reject);
  connect(help, &QPushButton::clicked, this, &ShowDialogHelp);
  resize(760, 520);
}

void CVeskCalcDialog::FillFirst() {
  first_->Fill(model_.FirstList(), false);
  first_->SelectRow(model_.FirstSelection());
}

void CVeskCalcDialog::FillSecond() {
  // The shown list is kept so ShowState can tell when the model's list has changed; refilling also
  // selects the model's second row again.
  shownSecond_ = model_.SecondList();
  second_->Fill(shownSecond_, false);
  second_->SelectRow(model_.SecondSelection());
}

void CVeskCalcDialog::ReadEdits() {
  for (int i = 0; i < 4; ++i) model_.names[i] = names_[i]->text().toStdString();
  model_.constantText = constantEdit_->text().toStdString();
}

void CVeskCalcDialog::ShowState() {
  for (int i = 0; i < 4; ++i)
    if (names_[i]->text().toStdString() != model_.names[i]) names_[i]->setText(QString::fromStdString(model_.names[i]));
  type_->setText(QString::fromStdString(model_.TypeField()));
  options_->setEnabled(model_.OptionsEnabled());
  do_->setEnabled(model_.DoEnabled());
  // Mode 0 is the constant and 1 the curve; any other value leaves both radios unchecked.
  constant_->setChecked(model_.Mode() == 0);
  curve_->setChecked(model_.Mode() == 1);
  if (model_.SecondList() != shownSecond_) FillSecond();
}

// Typed names and the constant reach the model first, since ShowState at the end writes the
// model's names back into the edits.
void CVeskCalcDialog::OnOptions() {
  ReadEdits();
  // Each option dialog edits its block of the model's CalcOptions in place; UpdateState then lets
  // the model react to whatever the dialog changed.
  CalcOptions& o = model_.options();
  switch (model_.Options()) {
    case OptionsDialog::FFT: CFFTParamsDialog(o.fft, this).exec(); break;
    case OptionsDialog::DFT: CDFTParamsDialog(o.dft, this).exec(); break;
    case OptionsDialog::IDFT: CIDFTParamsDialog(o.idft, this).exec(); break;
    case OptionsDialog::Filter: CFilterParamsDialog(o.filter, this).exec(); break;
    case OptionsDialog::ProbDist: CBinSizeDialog(o.probDist, this).exec(); break;
    case OptionsDialog::Sampling: CSamplingDialog(o.sampling, this).exec(); break;
    case OptionsDialog::TimeShift: CTimeShiftDialog(o.timeShift, this).exec(); break;
    case OptionsDialog::None: break;
  }
  model_.UpdateState();
  ShowState();
}

bool CVeskCalcDialog::OnDo() {
  ReadEdits();
  // OnDo is public and can be called while the button is disabled, so it checks the button's state
  // itself; the typed texts have reached the model either way.
  if (!do_->isEnabled()) return false;
  bool added = false;
  {
    // The wait cursor lives only in this block, so it ends before the lists are refilled.
    WaitCursor wait;
    added = model_.Do();
  }
  // The lists show the stack as it is now; typed names stay, a proposal moves on to a free name.
  FillFirst();
  model_.UpdateState();
  // In curve mode the second list is refilled even when its members are unchanged, so it shows the
  // stack as it now is; ShowState would skip an equal list.
  if (model_.Mode() == 1) FillSecond();
  ShowState();
  return added;
}

// When the model's Exit check says no, the dialog stays open.
void CVeskCalcDialog::reject() {
  if (model_.Exit()) QDialog::reject();
}

}  // namespace vesk
