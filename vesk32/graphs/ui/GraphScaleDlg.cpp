/*
 * Keeps the scale dialog's controls in step with a GraphScaleDialogModel. Pull copies the editable
 * fields into the model, a model setter applies one change, and Push rewrites every control, title
 * and enabled state from the model. pushing_ is set while Push runs, so the toggled signals that
 * its setChecked calls emit do not re-enter the handlers. accept pulls and validates, and on error
 * it shows the message and stays open.
 */
#include "vesk32/graphs/ui/GraphScaleDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/Messenger.h"

namespace vesk {
namespace {
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}
}  // namespace

// Builds one axis group, with name as the object-name prefix (for example "xAutoscale"). Data Min
// and Data Max are read-only and filled only here, so Push never updates them.
CScaleDialog::AxisControls CScaleDialog::MakeAxis(const char* name, GraphScaleDialogModel::AxisFields& f) {
  AxisControls c;
  const QString n = QString::fromLatin1(name);
  c.group = new QGroupBox(this);
  auto* form = new QFormLayout(c.group);
  c.autoscale = new QCheckBox(tr("Autoscale"), c.group);
  c.symmetric = new QCheckBox(tr("Force Symmetry"), c.group);
  c.zero = new QCheckBox(tr("Force Zero"), c.group);
  c.minimum = new QLineEdit(c.group);
  c.maximum = new QLineEdit(c.group);
  c.grid = new QLineEdit(c.group);
  c.tics = new QLineEdit(c.group);
  // Formats with 7 significant digits: 1234.56789 shows as "1234.568".
  c.dataMin = new QLineEdit(QString::number(f.dataMin, 'g', 7), c.group);
  c.dataMax = new QLineEdit(QString::number(f.dataMax, 'g', 7), c.group);
  c.dataMin->setReadOnly(true);
  c.dataMax->setReadOnly(true);
  c.autoscale->setObjectName(n + QStringLiteral("Autoscale"));
  c.symmetric->setObjectName(n + QStringLiteral("Symmetric"));
  c.zero->setObjectName(n + QStringLiteral("Zero"));
  c.minimum->setObjectName(n + QStringLiteral("Minimum"));
  c.maximum->setObjectName(n + QStringLiteral("Maximum"));
  c.grid->setObjectName(n + QStringLiteral("GridUnit"));
  c.tics->setObjectName(n + QStringLiteral("Tics"));
  form->addRow(c.autoscale);
  form->addRow(c.symmetric);
  form->addRow(c.zero);
  form->addRow(tr("Minimum:"), c.minimum);
  form->addRow(tr("Maximum:"), c.maximum);
  form->addRow(tr("Grid Unit:"), c.grid);
  form->addRow(tr("Tics per grid:"), c.tics);
  form->addRow(tr("Data Min:"), c.dataMin);
  form->addRow(tr("Data Max:"), c.dataMax);
  // Only "x" and "y" are passed in; any other name would be treated as the Y axis.
  const bool isX = n == QLatin1String("x");
  // Pull runs before the setter so that typed-in text survives when Push rewrites the fields from
  // the model.
  connect(c.autoscale, &QCheckBox::toggled, this, [this, isX](bool on) {
    if (pushing_) return;
    Pull();
    model_.SetAutoscale(isX, on);
    Push();
  });
  return c;
}

CScaleDialog::CScaleDialog(GraphScaleDialogModel& model, QWidget* parent) : QDialog(parent), model_(model) {
  setWindowTitle(tr("Graph Scale"));
  setObjectName(QStringLiteral("graphScaleDialog"));
  // The axes come first because the scale radio buttons below are added to their groups' form
  // layouts.
  x_ = MakeAxis("x", model_.x);
  y_ = MakeAxis("y", model_.y);

  auto* xButtons = new QButtonGroup(this);
  xLinear_ = new QRadioButton(tr("Linear Scale"), x_.group);
  xLog_ = new QRadioButton(tr("Logarithmic Scale"), x_.group);
  xProb_ = new QRadioButton(tr("Probability Scale"), x_.group);
  xLinear_->setObjectName(QStringLiteral("xLinear"));
  xLog_->setObjectName(QStringLiteral("xLog"));
  xProb_->setObjectName(QStringLiteral("xProbability"));
  for (QRadioButton* b : {xLinear_, xLog_, xProb_}) {
    xButtons->addButton(b);
    // The group's layout is the QFormLayout that MakeAxis created on it.
    static_cast<QFormLayout*>(x_.group->layout())->addRow(b);
  }
  auto* yButtons = new QButtonGroup(this);
  yLinear_ = new QRadioButton(tr("Linear Scale"), y_.group);
  yLog_ = new QRadioButton(tr("Logarithmic Scale"), y_.group);
  yLinear_->setObjectName(QStringLiteral("yLinear"));
  yLog_->setObjectName(QStringLiteral("yLog"));
  for (QRadioButton* b : {yLinear_, yLog_}) {
    yButtons->addButton(b);
    static_cast<QFormLayout*>(y_.group->layout())->addRow(b);
  }
  polar_ = new QCheckBox(tr("Use Polar Scale"), this);
  polar_->setObjectName(QStringLiteral("polar"));

  // Returns one handler per scale. The toggled(false) of the button being unchecked is ignored, so
  // each change runs once.
  auto onX = [this](GraphScaleDialogModel::XScale s) {
    return [this, s](bool on) {
      if (pushing_ || !on) return;
      Pull();
      model_.SetXScale(s);
      Push();
    };
  };
  connect(xLinear_, &QRadioButton::toggled, this, onX(GraphScaleDialogModel::XScale::Linear));
  connect(xLog_, &QRadioButton::toggled, this, onX(GraphScaleDialogModel::XScale::Log));
  connect(xProb_, &QRadioButton::toggled, this, onX(GraphScaleDialogModel::XScale::Probability));
  // yLinear has no handler of its own: checking it unchecks yLog, whose toggled(false) calls
  // SetYLog(false).
  connect(yLog_, &QRadioButton::toggled, this, [this](bool on) {
    if (pushing_) return;
    Pull();
    model_.SetYLog(on);
    Push();
  });
  connect(polar_, &QCheckBox::toggled, this, [this](bool on) {
    if (pushing_) return;
    Pull();
    model_.SetPolar(on);
    Push();
  });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CScaleDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CScaleDialog::reject);
  auto* axes = new QHBoxLayout;
  axes->addWidget(x_.group);
  axes->addWidget(y_.group);
  auto* top = new QVBoxLayout(this);
  top->addLayout(axes);
  top->addWidget(polar_);
  top->addWidget(buttons);
  // This first Push fills the fields, titles and enabled states from the model.
  Push();
}

void CScaleDialog::Pull() {
  // The autoscale boxes are not read here, since their handler stores them through SetAutoscale.
  // The text is copied unparsed, and Validate judges it.
  for (auto [c, f] : {std::pair{&x_, &model_.x}, std::pair{&y_, &model_.y}}) {
    f->symmetric = c->symmetric->isChecked();
    f->zero = c->zero->isChecked();
    f->minimum = c->minimum->text().toStdString();
    f->maximum = c->maximum->text().toStdString();
    f->gridUnit = c->grid->text().toStdString();
    f->ticsPerGrid = c->tics->text().toStdString();
  }
}

void CScaleDialog::Push() {
  // setChecked and setText emit signals, and the flag makes every handler return at once until it
  // is cleared at the end.
  pushing_ = true;
  const GraphScaleDialogModel::Enabling e = model_.enabling();
  for (auto [c, f, en] : {std::tuple{&x_, &model_.x, &e.x}, std::tuple{&y_, &model_.y, &e.y}}) {
    c->autoscale->setChecked(f->autoscale);
    c->symmetric->setChecked(f->symmetric);
    c->zero->setChecked(f->zero);
    c->symmetric->setEnabled(en->symmetric);
    c->zero->setEnabled(en->zero);
    c->minimum->setText(Q(f->minimum));
    c->maximum->setText(Q(f->maximum));
    c->grid->setText(Q(f->gridUnit));
    c->tics->setText(Q(f->ticsPerGrid));
    for (QLineEdit* w : {c->minimum, c->maximum, c->grid, c->tics}) w->setEnabled(en->fields);
  }
  // Titles come from the model, so a scale change can retitle the groups.
  x_.group->setTitle(Q(model_.XGroupTitle()));
  y_.group->setTitle(Q(model_.YGroupTitle()));
  xLinear_->setChecked(model_.xScale == GraphScaleDialogModel::XScale::Linear);
  xLog_->setChecked(model_.xScale == GraphScaleDialogModel::XScale::Log);
  xProb_->setChecked(model_.xScale == GraphScaleDialogModel::XScale::Probability);
  xLog_->setEnabled(e.xLog);
  xProb_->setEnabled(e.xProbability);
  yLinear_->setChecked(!model_.yLog);
  yLog_->setChecked(model_.yLog);
  polar_->setChecked(model_.polar);
  polar_->setEnabled(e.polar);
  pushing_ = false;
}

void CScaleDialog::accept() {
  Pull();
  // Validate returns an optional error. When it is set, the dialog stays open and the model keeps
  // the pulled text.
  if (auto error = model_.Validate()) {
    ShowText(*error);
    return;
  }
  QDialog::accept();
}

}  // namespace vesk
