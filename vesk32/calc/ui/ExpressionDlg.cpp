/*
 * Builds the "Expression Evaluator" window and keeps it a mirror of its ExpressionModel, which
 * holds every setting. Each radio click hands the new choice to a model setter and then
 * ShowChoices reads the model back to check radios, enable the step and points edits and set the
 * expression labels. "Do" copies all seven texts into the model's string fields, runs the model
 * under a wait cursor and then rewrites the edits from the model through ShowEdits. The dialog
 * never closes on "Do"; only "Exit" rejects it.
 */
#include "vesk32/calc/ui/ExpressionDlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "vesk32/stack/ui/DialogHelp.h"

namespace vesk {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QLineEdit* Edit(QWidget* parent, int id) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QStringLiteral("c%1").arg(id));
  return e;
}

// Each radio joins both the group, under its id so idClicked reports that id, and the given
// layout; the group is owned by the box, so it goes away with it.
QButtonGroup* Radios(QWidget* box, QLayout* layout, std::initializer_list<std::pair<int, const char*>> radios) {
  auto* g = new QButtonGroup(box);
  for (const auto& [id, text] : radios) {
    auto* r = new QRadioButton(QObject::tr(text), box);
    r->setObjectName(QStringLiteral("c%1").arg(id));
    g->addButton(r, id);
    layout->addWidget(r);
  }
  return g;
}

// Maps type radio ids to model type codes and is walked both ways: the click handler turns an id
// into a code (1182 gives SetType(kTypeXY)) and ShowChoices turns the model's code back into the
// radio to check.
constexpr std::pair<int, std::uint32_t> kTypeRadios[] = {{1179, kTypeWave},        {1180, kTypeSpectrum},
                                                         {1181, kTypeScan},        {1182, kTypeXY},
                                                         {1183, kTypeProbability}, {1184, kTypeHistogram}};

}  // namespace

// The model gets the stack, the settings record and the engine; the header's defaults pass the
// program-wide settings and engine.
CExpressionDlg::CExpressionDlg(CurveStack& stack, QWidget* parent, ExpressionSettings& settings,
                               ExpressionEngine* engine)
    : QDialog(parent), model_(stack, settings, engine) {
  setWindowTitle(tr("Expression Evaluator"));
  name_ = Edit(this, 1175);
  expr1_ = new QPlainTextEdit(this);
  expr1_->setObjectName(QStringLiteral("c1176"));
  expr2_ = new QPlainTextEdit(this);
  expr2_->setObjectName(QStringLiteral("c1178"));
  // Both expression boxes are capped at 60 pixels high so the range box below them stays in view.
  for (QPlainTextEdit* e : {expr1_, expr2_}) e->setMaximumHeight(60);
  label1_ = new QLabel(this);
  label1_->setObjectName(QStringLiteral("c1195"));
  label2_ = new QLabel(this);
  label2_->setObjectName(QStringLiteral("c1177"));

  auto* varBox = new QGroupBox(tr("Independent Variable"), this);
  auto* varGrid = new QGridLayout(varBox);
  xmin_ = Edit(varBox, 1185);
  xmax_ = Edit(varBox, 1186);
  step_ = Edit(varBox, 1189);
  points_ = Edit(varBox, 1190);
  varGrid->addWidget(new QLabel(tr("Xmin:"), varBox), 0, 0);
  varGrid->addWidget(xmin_, 0, 1);
  varGrid->addWidget(new QLabel(tr("Xmax:"), varBox), 1, 0);
  varGrid->addWidget(xmax_, 1, 1);
  auto* spacingRow = new QVBoxLayout;
  spacing_ = Radios(varBox, spacingRow, {{1187, "Step Size"}, {1188, "Number of Points"}});
  // The spacing radios take rows 2 and 3 of the first column, each beside the edit it governs:
  // step size beside the step edit, number of points beside the points edit.
  varGrid->addLayout(spacingRow, 2, 0, 2, 1);
  varGrid->addWidget(step_, 2, 1);
  varGrid->addWidget(points_, 3, 1);

  auto* typeBox = new QGroupBox(tr("Type"), this);
  auto* typeLayout = new QVBoxLayout(typeBox);
  type_ = Radios(typeBox, typeLayout,
                 {{1179, "Wave"}, {1180, "Spectrum"}, {1181, "Scan"}, {1182, "XY"}, {1183, "Probability"}, {1184, "Histogram"}});
  auto* complexBox = new QGroupBox(tr("Complex Numbers"), this);
  auto* complexLayout = new QVBoxLayout(complexBox);
  complex_ = Radios(complexBox, complexLayout, {{1191, "Mag/Phase"}, {1192, "Real/Imag"}});
  auto* phaseBox = new QGroupBox(tr("Phase Output"), this);
  auto* phaseLayout = new QVBoxLayout(phaseBox);
  phase_ = Radios(phaseBox, phaseLayout, {{1193, "Degrees"}, {1194, "Radians"}});

  auto* doButton = new QPushButton(tr("Do"), this);
  doButton->setObjectName(QStringLiteral("c1"));
  doButton->setDefault(true);
  auto* exitButton = new QPushButton(tr("Exit"), this);
  exitButton->setObjectName(QStringLiteral("c2"));
  auto* help = new QPushButton(tr("Help"), this);
  help->setObjectName(QStringLiteral("c1162"));

  auto* left = new QVBoxLayout;
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel(tr("Name:"), this));
  nameRow->addWidget(name_);
  left->addLayout(nameRow);
  left->addWidget(label1_);
  left->addWidget(expr1_);
  left->addWidget(label2_);
  left->addWidget(expr2_);
  left->addWidget(varBox);
  auto* right = new QVBoxLayout;
  right->addWidget(typeBox);
  right->addWidget(complexBox);
  right->addWidget(phaseBox);
  right->addStretch(1);
  right->addWidget(doButton);
  right->addWidget(exitButton);
  right->addWidget(help);
  auto* top = new QHBoxLayout(this);
  top->addLayout(left, 1);
  top->addLayout(right);

  // An id that is not in kTypeRadios leaves the model's type as it was, but the radios are still
  // redrawn from the model.
  connect(type_, &QButtonGroup::idClicked, this, [this](int id) {
    for (const auto& [radio, code] : kTypeRadios)
      if (radio == id) model_.SetType(code);
    ShowChoices();
  });
  connect(spacing_, &QButtonGroup::idClicked, this, [this](int id) {
    model_.SetUseStep(id == 1187);
    ShowChoices();
  });
  connect(complex_, &QButtonGroup::idClicked, this, [this](int id) {
    model_.SetPolarForm(id == 1191);
    ShowChoices();
  });
  // The phase unit changes nothing else on screen, so this handler skips ShowChoices.
  connect(phase_, &QButtonGroup::idClicked, this, [this](int id) { model_.SetPhaseInDegrees(id == 1193); });
  connect(doButton, &QPushButton::clicked, this, [this] { OnDo(); });
  // Only "Exit" closes the dialog; "Do" leaves it open for another run.
  connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(help, &QPushButton::clicked, this, &ShowDialogHelp);

  ShowEdits();
  ShowChoices();
}

void CExpressionDlg::ShowChoices() {
  const ExpressionSettings& s = model_.settings();
  // QButtonGroup is exclusive by default, so checking the one radio whose code equals TypeRadio()
  // clears the others; a code with no row leaves the previous check in place.
  for (const auto& [radio, code] : kTypeRadios)
    if (code == model_.TypeRadio()) type_->button(radio)->setChecked(true);
  spacing_->button(s.useStep ? 1187 : 1188)->setChecked(true);
  complex_->button(s.polarForm ? 1191 : 1192)->setChecked(true);
  phase_->button(s.phaseInDegrees ? 1193 : 1194)->setChecked(true);
  // Whether the step and points edits are enabled comes from the model, not from the spacing
  // radio, so any rule on when each applies lives there.
  step_->setEnabled(model_.StepEditEnabled());
  points_->setEnabled(model_.PointsEditEnabled());
  // The model returns plain char strings, read here as Latin-1.
  label1_->setText(QString::fromLatin1(model_.FirstLabel()));
  label2_->setText(QString::fromLatin1(model_.SecondLabel()));
  // The second expression and its label are enabled or disabled together, so a disabled label
  // never sits over an active box.
  expr2_->setEnabled(model_.SecondExpressionEnabled());
  label2_->setEnabled(model_.SecondExpressionEnabled());
}

void CExpressionDlg::ShowEdits() {
  name_->setText(Q(model_.name));
  expr1_->setPlainText(Q(model_.expr1));
  expr2_->setPlainText(Q(model_.expr2));
  xmin_->setText(Q(model_.xmin));
  xmax_->setText(Q(model_.xmax));
  step_->setText(Q(model_.step));
  points_->setText(Q(model_.points));
}

// All seven texts are copied into the model before Do, so the model always works on what is typed
// now, even if the user never left an edit.
bool CExpressionDlg::OnDo() {
  model_.name = name_->text().toStdString();
  model_.expr1 = expr1_->toPlainText().toStdString();
  model_.expr2 = expr2_->toPlainText().toStdString();
  model_.xmin = xmin_->text().toStdString();
  model_.xmax = xmax_->text().toStdString();
  model_.step = step_->text().toStdString();
  model_.points = points_->text().toStdString();
  // The wait cursor covers only the model's run; it is restored before the edits are rewritten.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool added = model_.Do();
  QApplication::restoreOverrideCursor();
  ShowEdits();  // the range texts as the check rewrote them
  // The result is the model's own: true only when Do added a curve to the stack.
  return added;
}

}  // namespace vesk
