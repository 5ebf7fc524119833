/*
 * Builds the calculator's option dialogs on a shared Qt form base. COptionDialog stacks edit rows
 * (each an edit plus a unit label) and radio groups above OK and Cancel, and RefreshFields asks
 * FieldOf for each edit's unit text and enabled state. Each dialog copies its params into model_
 * with Load, writes the model into the widgets, and on OK reads the widgets back and calls
 * model_.Ok(params_), closing only when that succeeds. Radio and checkbox handlers update the
 * model before refreshing, so enabled fields follow the current choice. Widgets are named "c<id>"
 * and "unit<id>" after their numeric ids.
 */
#include "vesk32/calc/ui/CalcOptionDlgs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vesk {

// OK goes to QDialog::accept through a pointer to a virtual member, so each subclass's own accept
// runs its validation before the dialog closes.
COptionDialog::COptionDialog(const QString& title, QWidget* parent) : QDialog(parent) {
  setWindowTitle(title);
  auto* top = new QVBoxLayout(this);
  form_ = new QFormLayout;
  top->addLayout(form_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  top->addWidget(buttons);
}

// The edit and its unit label share a row widget, which is the form's field; RefreshFields finds
// the row's label through the edit's parentWidget for that reason. The id stored in fields_ is
// what RefreshFields passes to FieldOf.
QLineEdit* COptionDialog::AddEdit(int id, const QString& label) {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* e = new QLineEdit(row);
  e->setObjectName(QStringLiteral("c%1").arg(id));
  auto* unit = new QLabel(row);
  unit->setObjectName(QStringLiteral("unit%1").arg(id));
  layout->addWidget(e, 1);
  layout->addWidget(unit);
  form_->addRow(label, row);
  fields_.push_back({id, e, unit});
  return e;
}

void COptionDialog::RefreshFields() {
  for (const Field& f : fields_) {
    const OptionField state = FieldOf(f.id);
    // The unit text is converted with an explicit length, so the view needs no terminating zero.
    f.unit->setText(QString::fromUtf8(state.unit.data(), qsizetype(state.unit.size())));
    f.edit->setEnabled(state.enabled);
    f.unit->setEnabled(state.enabled);
    if (QWidget* label = form_->labelForField(f.edit->parentWidget())) label->setEnabled(state.enabled);
  }
}

QButtonGroup* COptionDialog::AddRadios(const QString& title,
                                       std::initializer_list<std::pair<int, const char*>> radios) {
  auto* box = new QGroupBox(title, this);
  auto* layout = new QHBoxLayout(box);
  // Buttons join the group under their ids, so checkedId and idClicked report those ids (-1 from
  // checkedId when nothing is checked).
  auto* group = new QButtonGroup(this);
  for (const auto& [id, text] : radios) {
    auto* r = new QRadioButton(tr(text), box);
    r->setObjectName(QStringLiteral("c%1").arg(id));
    group->addButton(r, id);
    layout->addWidget(r);
  }
  form_->addRow(box);
  return group;
}

void COptionDialog::SetText(QLineEdit* e, const std::string& s) { e->setText(QString::fromStdString(s)); }
std::string COptionDialog::Text(const QLineEdit* e) { return e->text().toStdString(); }
void COptionDialog::Check(QButtonGroup* g, int id) {
  // An id with no button is ignored and the current check stays.
  if (QAbstractButton* b = g->button(id)) b->setChecked(true);
}

// --- FFT ------------------------------------------------------------------------------------
CFFTParamsDialog::CFFTParamsDialog(FFTParams& params, QWidget* parent)
    : COptionDialog(tr("Fourier Transform Parameters"), parent), params_(params) {
  type_ = AddRadios(tr("FFT Type"), {{1020, "Single"}, {1021, "Sliding"}});
  step_ = AddEdit(1050, tr("Step:"));
  item_ = AddEdit(1051, tr("Item:"));
  window_ = AddRadios(tr("Window"), {{1022, "Rectangular"}, {1023, "Hanning"}, {1024, "Welsh"}, {1025, "Bartlett"}});
  fundamental_ = AddEdit(1052, tr("Fund. Frequency:"));
  start_ = AddEdit(1053, tr("Starting Time:"));
  cycles_ = AddEdit(1054, tr("Number of Cycles:"));
  model_.Load(params_);
  Show();
  connect(type_, &QButtonGroup::idClicked, this, [this](int id) {
    // Sliding (1021) sets type 1 and any other button 0; RefreshFields then re-asks which edits
    // apply to that type.
    model_.type = id == 1021 ? 1 : 0;
    RefreshFields();
  });
}

void CFFTParamsDialog::Show() {
  // Type 1 checks Sliding and any other value Single; a window above 3 falls back to Rectangular,
  // e.g. window 2 checks 1024 (Welsh).
  Check(type_, 1020 + (model_.type == 1 ? 1 : 0));
  Check(window_, 1022 + int(model_.window <= 3 ? model_.window : 0));
  SetText(step_, model_.step);
  SetText(item_, model_.item);
  SetText(fundamental_, model_.fundamental);
  SetText(start_, model_.start);
  SetText(cycles_, model_.cycles);
  RefreshFields();
}

void CFFTParamsDialog::accept() {
  model_.type = type_->checkedId() == 1021 ? 1 : 0;
  // The window index is the checked id minus 1022, e.g. Bartlett 1025 gives 3; with nothing
  // checked, -1 - 1022 clamps to 0.
  model_.window = std::uint32_t(std::max(0, window_->checkedId() - 1022));
  model_.step = Text(step_);
  model_.item = Text(item_);
  model_.fundamental = Text(fundamental_);
  model_.start = Text(start_);
  model_.cycles = Text(cycles_);
  // When Ok refuses, the dialog stays open with the user's text in place.
  if (model_.Ok(params_)) {
    QDialog::accept();
    return;
  }
  SetText(item_, model_.item);  // a refused negative harmonic shows made positive
}

// --- DFT ------------------------------------------------------------------------------------
CDFTParamsDialog::CDFTParamsDialog(DFTParams& params, QWidget* parent)
    : COptionDialog(tr("Discrete Fourier Transform"), parent), params_(params) {
  type_ = AddRadios(tr("DFT Type"), {{1020, "Single"}, {1021, "Sliding"}});
  step_ = AddEdit(1055, tr("Step:"));
  item_ = AddEdit(1056, tr("Item:"));
  window_ = AddRadios(tr("Window"), {{1022, "Rectangular"}, {1023, "Hanning"}, {1024, "Welsh"}, {1025, "Bartlett"}});
  // The ids for the same labels differ from the FFT dialog's, and FieldOf is asked by these ids.
  fundamental_ = AddEdit(1050, tr("Fund. Frequency:"));
  start_ = AddEdit(1052, tr("Starting Time:"));
  cycles_ = AddEdit(1051, tr("Number of Cycles:"));
  lastHarmonic_ = AddEdit(1054, tr("Last Harmonic:"));
  auto_ = new QCheckBox(tr("Automatically find fundamental"), this);
  auto_->setObjectName(QStringLiteral("c1030"));
  form_->addRow(auto_);
  // Entering the step or item box selects "Sliding".
  for (QLineEdit* e : {step_, item_})
    connect(e, &QLineEdit::textEdited, this, [this] {
      // Only user typing emits textEdited; the setText calls in Show do not switch the type.
      model_.EnterSlidingBox();
      Check(type_, 1021);
    });
  connect(auto_, &QCheckBox::toggled, this, [this](bool on) {
    // Show's setChecked also emits toggled when the state changes, which writes back the value the
    // model already holds.
    model_.autoFundamental = on;
    RefreshFields();
  });
  model_.Load(params_);
  Show();
}

void CDFTParamsDialog::Show() {
  Check(type_, 1020 + (model_.type == 1 ? 1 : 0));
  Check(window_, 1022 + int(model_.window <= 3 ? model_.window : 0));
  SetText(step_, model_.step);
  SetText(item_, model_.item);
  SetText(fundamental_, model_.fundamental);
  SetText(start_, model_.start);
  SetText(cycles_, model_.cycles);
  SetText(lastHarmonic_, model_.lastHarmonic);
  auto_->setChecked(model_.autoFundamental);
  RefreshFields();
}

void CDFTParamsDialog::accept() {
  model_.type = type_->checkedId() == 1021 ? 1 : 0;
  model_.window = std::uint32_t(std::max(0, window_->checkedId() - 1022));
  model_.step = Text(step_);
  model_.item = Text(item_);
  model_.fundamental = Text(fundamental_);
  model_.start = Text(start_);
  model_.cycles = Text(cycles_);
  model_.lastHarmonic = Text(lastHarmonic_);
  model_.autoFundamental = auto_->isChecked();
  if (model_.Ok(params_)) {
    QDialog::accept();
    return;
  }
  // As in the FFT dialog, the item box is rewritten from the model after a refused OK.
  SetText(item_, model_.item);
}

// --- IDFT -----------------------------------------------------------------------------------
CIDFTParamsDialog::CIDFTParamsDialog(IDFTParams& params, QWidget* parent)
    : COptionDialog(tr("IDFT Options"), parent), params_(params) {
  series_ = AddRadios(tr("Series"), {{1020, "Sine Series"}, {1021, "Cosine Series"}});
  cycles_ = AddEdit(1050, tr("Cycles:"));
  model_.Load(params_);
  // The sine flag checks 1020, otherwise 1021; on OK anything other than Cosine (including no
  // check) counts as sine.
  Check(series_, model_.sine ? 1020 : 1021);
  SetText(cycles_, model_.cycles);
  RefreshFields();
}

void CIDFTParamsDialog::accept() {
  model_.sine = series_->checkedId() != 1021;
  model_.cycles = Text(cycles_);
  if (model_.Ok(params_)) QDialog::accept();
}

// --- Filter ---------------------------------------------------------------------------------
CFilterParamsDialog::CFilterParamsDialog(FilterParams& params, QWidget* parent)
    : COptionDialog(tr("Filter Parameters"), parent), params_(params) {
  type_ = AddRadios(tr("Type"),
                    {{1020, "&High Pass"}, {1021, "&Low Pass"}, {1022, "&Band Pass"}, {1023, "Band &Reject"}});
  f1_ = AddEdit(1050, tr("F&1:"));
  f2_ = AddEdit(1051, tr("F&2:"));
  sections_ = AddEdit(1052, tr("&Sections:"));
  model_.Load(params_);
  // Types outside 0..3 show as High Pass.
  Check(type_, 1020 + (model_.type >= 0 && model_.type <= 3 ? model_.type : 0));
  SetText(f1_, model_.f1);
  SetText(f2_, model_.f2);
  SetText(sections_, model_.sections);
  RefreshFields();
  connect(type_, &QButtonGroup::idClicked, this, [this](int id) {
    // Type is the id minus 1020: 0 high pass, 1 low pass, 2 band pass, 3 band reject.
    model_.type = std::max(0, id - 1020);
    RefreshFields();
  });
}

void CFilterParamsDialog::accept() {
  // With nothing checked, -1 - 1020 clamps to 0 (high pass).
  model_.type = std::max(0, type_->checkedId() - 1020);
  model_.f1 = Text(f1_);
  model_.f2 = Text(f2_);
  model_.sections = Text(sections_);
  if (model_.Ok(params_)) QDialog::accept();
}

// --- Time shift -----------------------------------------------------------------------------
CTimeShiftDialog::CTimeShiftDialog(TimeShiftParams& params, QWidget* parent)
    : COptionDialog(tr("Time Shift Parameters"), parent), params_(params) {
  shift_ = AddEdit(1050, tr("Shift by:"));
  model_.Load(params_);
  SetText(shift_, model_.shift);
  RefreshFields();
}

void CTimeShiftDialog::accept() {
  model_.shift = Text(shift_);
  if (model_.Ok(params_)) QDialog::accept();
}

// --- Sampling -------------------------------------------------------------------------------
CSamplingDialog::CSamplingDialog(SamplingParams& params, QWidget* parent)
    : COptionDialog(tr("Sampling Parameters"), parent), params_(params) {
  range_ = AddRadios(tr("X Data Range"), {{1197, "&Indexes"}, {1198, "&Values"}});
  start_ = AddEdit(1199, tr("Start:"));
  stop_ = AddEdit(1200, tr("Stop:"));
  spacing_ = AddRadios(tr("Spacing"), {{1187, "&Step Size"}, {1188, "&Number of Points"}});
  spacingEdit_ = AddEdit(1203, QString());
  model_.Load(params_);
  Show();
  connect(range_, &QButtonGroup::idClicked, this, [this](int id) {
    // Show rewrites every edit from the model, so the spacing text is saved first or typing would
    // be lost; SetByIndex gets the new choice and params_.
    model_.spacing = Text(spacingEdit_);
    model_.SetByIndex(id == 1197, params_);
    Show();
  });
  connect(spacing_, &QButtonGroup::idClicked, this, [this](int id) {
    // Start and stop are saved for the same reason before SetByStep gets the spacing choice and
    // the view is redrawn.
    model_.start = Text(start_);
    model_.stop = Text(stop_);
    model_.SetByStep(id == 1187, params_);
    Show();
  });
}

void CSamplingDialog::Show() {
  Check(range_, model_.byIndex ? 1197 : 1198);
  Check(spacing_, model_.byStep ? 1187 : 1188);
  SetText(start_, model_.start);
  SetText(stop_, model_.stop);
  SetText(spacingEdit_, model_.spacing);
  RefreshFields();
}

void CSamplingDialog::accept() {
  model_.byIndex = range_->checkedId() == 1197;
  // Only 1188 selects number of points, so nothing checked counts as step size.
  model_.byStep = spacing_->checkedId() != 1188;
  model_.start = Text(start_);
  model_.stop = Text(stop_);
  model_.spacing = Text(spacingEdit_);
  if (model_.Ok(params_)) {
    QDialog::accept();
    return;
  }
  Show();  // the stored values again
}

// --- Statistics parameters ------------------------------------------------------------------
CBinSizeDialog::CBinSizeDialog(ProbDistParams& params, QWidget* parent)
    : COptionDialog(tr("Statistics Parameters"), parent), params_(params) {
  // A plain label row heads the increment edit.
  form_->addRow(new QLabel(tr("Discretization"), this));
  increment_ = AddEdit(1050, tr("Increment (%):"));
  model_.Load(params_);
  SetText(increment_, model_.increment);
  RefreshFields();
}

void CBinSizeDialog::accept() {
  model_.increment = Text(increment_);
  if (model_.Ok(params_)) QDialog::accept();
}

}  // namespace vesk
