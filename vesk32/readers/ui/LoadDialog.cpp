/*
 * Builds a modal dialog over a copy of a LoadDialogModel and keeps the copy, work_, and the
 * widgets in step. List clicks reach the model through OnSelectionChanged, and model-side changes
 * are redrawn into the views by SyncViewFromModel; the syncing_ flag stops a redraw from being
 * written back. Every selection change ends in UpdateButtons, which enables OK and the All/None
 * buttons. On OK, accept reads the range and fundamental edits into work_ and lets work_.Accept
 * validate them. Only then is work_ copied over the caller's model, so Cancel leaves that model
 * untouched.
 */
#include "vesk32/readers/ui/LoadDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "base/Numbers.h"

namespace vesk {
namespace {

// fromStdString reads the bytes as UTF-8.
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Tab-separated rows become columns sized to their widest text (the list's tab stops).
QStandardItemModel* MakeListModel(const LoadList& list, QObject* parent) {
  // The column count is the largest tab count plus one over all rows, and at least 1 for an empty
  // list: rows "a\tb" and "c\td\te" give 3 columns.
  int columns = 1;
  for (const LoadRow& r : list.rows)
    columns = std::max(columns, int(std::count(r.text.begin(), r.text.end(), '\t')) + 1);
  // The given parent owns the model; the constructor passes the view, so the model goes away with
  // its view.
  auto* m = new QStandardItemModel(int(list.rows.size()), columns, parent);
  const QBrush grey(QColor(0xD3, 0xD3, 0xD3));
  for (int i = 0; i < int(list.rows.size()); ++i) {
    const LoadRow& r = list.rows[std::size_t(i)];
    const QStringList parts = Q(r.text).split(QLatin1Char('\t'));
    for (int c = 0; c < columns; ++c) {
      // A row with fewer parts gets empty cells, so every row fills all columns: with 3 columns,
      // "c" becomes "c", "", "".
      auto* item = new QStandardItem(c < parts.size() ? parts[c] : QString());
      item->setEditable(false);
      // Every cell of a conflict row is greyed, because the views select whole rows.
      if (r.conflict) {
        item->setBackground(grey);
        item->setToolTip(QObject::tr("A curve of this name is on the stack already"));
      }
      m->setItem(i, c, item);
    }
  }
  return m;
}

}  // namespace

// target_ refers to the caller's model and work_ is a copy of it; everything below changes only
// work_ until accept copies it back.
CLoadDialog::CLoadDialog(LoadDialogModel& model, QWidget* parent)
    : QDialog(parent), target_(model), work_(model) {
  setObjectName(QStringLiteral("loadDialog%1").arg(work_.templateId));
  setWindowTitle(Q(work_.title));
  auto* top = new QVBoxLayout(this);

  // The header box appears when there is header text, and for templateId 158 even when the text is
  // empty.
  if (!work_.headerText.empty() || work_.templateId == 158) {
    top->addWidget(new QLabel(tr("Header File Text:"), this));
    auto* header = new QPlainTextEdit(this);
    header->setObjectName(QStringLiteral("headerText"));
    header->setReadOnly(true);
    header->setPlainText(Q(work_.headerText));
    header->selectAll();
    // The box is capped at six text lines.
    header->setMaximumHeight(header->fontMetrics().lineSpacing() * 6);
    top->addWidget(header);
  }
  if (!work_.info.empty()) {
    auto* form = new QFormLayout;
    for (const InfoField& f : work_.info) {
      auto* value = new QLabel(Q(f.value), this);
      value->setObjectName(QStringLiteral("info%1").arg(f.controlId));
      value->setTextInteractionFlags(Qt::TextSelectableByMouse);
      form->addRow(Q(f.label), value);
    }
    top->addLayout(form);
  }

  // Several lists side by side, each with its own All/None.
  auto* lists = new QHBoxLayout;
  // Per-list All/None buttons exist only with two or more lists; with a single list only the
  // dialog-wide &All and &None remain, and listButtons_ stays empty.
  const bool ownButtons = work_.lists.size() > 1;
  for (std::size_t k = 0; k < work_.lists.size(); ++k) {
    const LoadList& l = work_.lists[k];
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(Q(l.title), this));
    auto* view = new QTreeView(this);
    view->setObjectName(QStringLiteral("list%1").arg(l.controlId));
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setHeaderHidden(true);
    // MultiSelection toggles a row on each click without a modifier key; SelectRows makes a click
    // cover every column, so a selected row reports one index per column.
    view->setSelectionMode(QAbstractItemView::MultiSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setAlternatingRowColors(false);
    if (l.fixedPitch) view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The list is at least 20 average characters wide in its own font, which is fixed-pitch when
    // the list asks for it.
    view->setMinimumWidth(view->fontMetrics().averageCharWidth() * 20);
    QStandardItemModel* m = MakeListModel(l, view);
    view->setModel(m);
    for (int c = 0; c < m->columnCount(); ++c) view->resizeColumnToContents(c);
    // k is captured by value, so each view reports its own list index to OnSelectionChanged.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this, k](const QItemSelection& s, const QItemSelection& d) { OnSelectionChanged(k, s, d); });
    column->addWidget(view, 1);
    if (ownButtons) {
      auto* row = new QHBoxLayout;
      auto* a = new QPushButton(tr("All"), this);
      auto* n = new QPushButton(Q(l.noneButtonText), this);
      a->setObjectName(QStringLiteral("all%1").arg(l.controlId));
      n->setObjectName(QStringLiteral("none%1").arg(l.controlId));
      a->setAutoDefault(false);
      n->setAutoDefault(false);
      // This change bypasses the view's selection, so after the model selects the rows (with
      // greyConflicts, as in OnSelectionChanged) the view is redrawn from the model.
      connect(a, &QPushButton::clicked, this, [this, k] {
        work_.lists[k].SelectAll(work_.greyConflicts);
        SyncViewFromModel(k);
      });
      connect(n, &QPushButton::clicked, this, [this, k] {
        work_.lists[k].PressNoneButton();
        SyncViewFromModel(k);
      });
      row->addWidget(a);
      row->addWidget(n);
      column->addLayout(row);
      // The buttons are pushed as a pair, All then None, so list k's buttons sit at 2k and 2k+1;
      // listAllButton, listNoneButton and UpdateButtons rely on this layout.
      listButtons_.push_back(a);
      listButtons_.push_back(n);
    }
    lists->addLayout(column, 1);
    views_.push_back(view);
    models_.push_back(m);
  }
  top->addLayout(lists, 1);
  if (work_.harmonic) AddHarmonicOptions(top);

  if (work_.range) {
    const PointRangeModel& r = *work_.range;
    auto* grid = new QGridLayout;
    auto* maxTime = new QLabel(Q(r.MaxTimeText()), this);
    maxTime->setObjectName(QStringLiteral("maxTime"));
    auto* points = new QLabel(Q(r.TotalText()), this);
    points->setObjectName(QStringLiteral("pointCount"));
    grid->addWidget(new QLabel(tr("Max Time:"), this), 0, 0);
    grid->addWidget(maxTime, 0, 1);
    grid->addWidget(new QLabel(tr("# Points:"), this), 0, 2);
    grid->addWidget(points, 0, 3);
    // The validator allows at most 18 digits and no sign, so toLongLong never overflows (the
    // largest long long has 19 digits) and never sees a negative number; empty text reads as 0.
    auto digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,18}")), this);
    from_ = new QLineEdit(QString::number(r.start), this);
    to_ = new QLineEdit(QString::number(r.end), this);
    from_->setObjectName(QStringLiteral("loadFrom"));
    to_->setObjectName(QStringLiteral("loadTo"));
    from_->setValidator(digits);
    to_->setValidator(digits);
    fromTime_ = new QLabel(this);
    toTime_ = new QLabel(this);
    fromTime_->setObjectName(QStringLiteral("loadFromTime"));
    toTime_->setObjectName(QStringLiteral("loadToTime"));
    grid->addWidget(new QLabel(tr("Load from point:"), this), 1, 0);
    grid->addWidget(from_, 1, 1);
    grid->addWidget(fromTime_, 1, 2, 1, 2);
    grid->addWidget(new QLabel(tr("Load to point:"), this), 2, 0);
    grid->addWidget(to_, 2, 1);
    grid->addWidget(toTime_, 2, 2, 1, 2);
    connect(from_, &QLineEdit::textChanged, this, &CLoadDialog::UpdateRangeTimes);
    connect(to_, &QLineEdit::textChanged, this, &CLoadDialog::UpdateRangeTimes);
    top->addLayout(grid);
    // This fills both time labels once; after that, every keystroke in either edit refreshes them.
    UpdateRangeTimes();
  }

  auto* buttons = new QDialogButtonBox(this);
  all_ = buttons->addButton(tr("&All"), QDialogButtonBox::ActionRole);
  none_ = buttons->addButton(tr("&None"), QDialogButtonBox::ActionRole);
  all_->setObjectName(QStringLiteral("allLists"));
  none_->setObjectName(QStringLiteral("noneLists"));
  // Only OK is the default button, so Enter accepts rather than pressing All or None.
  all_->setAutoDefault(false);
  none_->setAutoDefault(false);
  ok_ = buttons->addButton(work_.okNeedsSelection ? tr("&Ok") : tr("OK"), QDialogButtonBox::AcceptRole);
  ok_->setDefault(true);
  buttons->addButton(QDialogButtonBox::Cancel);
  // The dialog-wide All and None change every list in the model, so every view is redrawn.
  connect(all_, &QPushButton::clicked, this, [this] {
    work_.SelectAll();
    for (std::size_t k = 0; k < views_.size(); ++k) SyncViewFromModel(k);
  });
  connect(none_, &QPushButton::clicked, this, [this] {
    work_.SelectNone();
    for (std::size_t k = 0; k < views_.size(); ++k) SyncViewFromModel(k);
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &CLoadDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CLoadDialog::reject);
  top->addWidget(buttons);

  // This shows the model's initial selection and sets the buttons' enabled state; syncing_ keeps
  // the redraw from writing back.
  for (std::size_t k = 0; k < views_.size(); ++k) SyncViewFromModel(k);
  if (!views_.empty()) views_.front()->setFocus();
  // The width is 260 pixels per list with a minimum of 420, so three lists give 780; the height is
  // 600 with harmonic options and 520 without.
  resize(std::max(420, 260 * int(std::max<std::size_t>(1, views_.size()))), work_.harmonic ? 600 : 520);
}

// Each control added here writes straight into work_.harmonic as it changes, so accept only has to
// read the three fundamental edits.
void CLoadDialog::AddHarmonicOptions(QBoxLayout* top) {
  HarmonicOptions& h = *work_.harmonic;
  auto* row = new QHBoxLayout;

  auto* sourceBox = new QGroupBox(tr("Source Options"), this);
  sourceBox->setObjectName(QStringLiteral("sourceOptions"));
  auto* sourceColumn = new QVBoxLayout(sourceBox);
  auto* sourceGroup = new QButtonGroup(this);
  for (std::size_t m = 0; m < modes_.size(); ++m) {
    modes_[m] = new QRadioButton(Q(h.modeTexts[m]), sourceBox);
    modes_[m]->setObjectName(QStringLiteral("mode%1").arg(1020 + int(m)));
    // Button ids are the SourceMode values 0..2, and the idToggled handler turns them back into
    // the mode.
    sourceGroup->addButton(modes_[m], int(m));
    sourceColumn->addWidget(modes_[m]);
  }
  sourceColumn->addStretch(1);
  // A mode above 2 is clamped so that one button is always checked: mode 5 checks the third
  // button.
  modes_[std::min<std::size_t>(std::size_t(h.mode), 2)]->setChecked(true);
  // idToggled fires for the button turned off as well as the one turned on; only the one turned on
  // is stored.
  connect(sourceGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (on) work_.harmonic->mode = SourceMode(id);
  });
  row->addWidget(sourceBox);

  auto* fundamentalBox = new QGroupBox(tr("Fundamental Mode"), this);
  fundamentalBox->setObjectName(QStringLiteral("fundamentalMode"));
  auto* grid = new QGridLayout(fundamentalBox);
  useCalculated_ = new QRadioButton(tr("Use Calculated"), fundamentalBox);
  replaceCalculated_ = new QRadioButton(tr("Replace Calculated"), fundamentalBox);
  useCalculated_->setObjectName(QStringLiteral("useCalculated"));
  replaceCalculated_->setObjectName(QStringLiteral("replaceCalculated"));
  (h.fundamental.replace ? replaceCalculated_ : useCalculated_)->setChecked(true);
  grid->addWidget(useCalculated_, 0, 0, 1, 2);
  grid->addWidget(replaceCalculated_, 1, 0, 1, 2);
  // line counts grid rows: the optional label takes row 2 and pushes the three edits down by one
  // row.
  int line = 2;
  if (!h.specifyLabel.empty())
    grid->addWidget(new QLabel(Q(h.specifyLabel), fundamentalBox), line++, 0, 1, 2);
  const FundamentalChoice& f = h.fundamental;
  // values, labels and fundamental_ share the order magnitude, angle, frequency, and accept's
  // member-pointer table follows the same order.
  const double values[3] = {f.magnitude, f.angleDegrees, f.frequency};
  const QString labels[3] = {tr("Mag:"), tr("Ang:"), Q(h.frequencyLabel)};
  for (std::size_t k = 0; k < fundamental_.size(); ++k) {
    fundamental_[k] = new QLineEdit(Q(FormatGeneral(values[k], 6)), fundamentalBox);
    fundamental_[k]->setObjectName(QStringLiteral("fundamental%1").arg(1050 + int(k)));
    fundamental_[k]->setMaximumWidth(fundamental_[k]->fontMetrics().averageCharWidth() * 14);
    auto* label = new QLabel(labels[k], fundamentalBox);
    label->setBuddy(fundamental_[k]);
    grid->addWidget(label, line, 0);
    grid->addWidget(fundamental_[k], line++, 1);
  }
  // The empty third column takes the spare width, so the labels and edits stay at the left.
  grid->setColumnStretch(2, 1);
  connect(replaceCalculated_, &QRadioButton::toggled, this, [this](bool on) {
    work_.harmonic->fundamental.replace = on;
    UpdateFundamentalEdits();
  });
  // This matches the edits' initial enabled state to the checked radio.
  UpdateFundamentalEdits();
  row->addWidget(fundamentalBox);

  if (h.hasSolutionBox) {
    solution_ = new QCheckBox(tr("&Harmonic Mode Solution"), this);
    solution_->setObjectName(QStringLiteral("harmonicSolution"));
    solution_->setChecked(h.harmonicSolution);
    connect(solution_, &QCheckBox::toggled, this, [this](bool on) { work_.harmonic->harmonicSolution = on; });
    row->addWidget(solution_, 0, Qt::AlignTop);
  }
  row->addStretch(1);
  top->addLayout(row);
}

// The edits are enabled only while Replace Calculated is chosen; without harmonic options the
// array holds only nulls, which are skipped.
void CLoadDialog::UpdateFundamentalEdits() {
  const bool replace = work_.harmonic && work_.harmonic->fundamental.replace;
  for (QLineEdit* e : fundamental_)
    if (e) e->setEnabled(replace);
}

QPushButton* CLoadDialog::listAllButton(std::size_t list) const {
  // Checking 2*list+1 covers both halves of the pair, and gives null for every list when the
  // dialog has a single list, since no pairs exist then.
  return 2 * list + 1 < listButtons_.size() ? listButtons_[2 * list] : nullptr;
}

QPushButton* CLoadDialog::listNoneButton(std::size_t list) const {
  return 2 * list + 1 < listButtons_.size() ? listButtons_[2 * list + 1] : nullptr;
}

CLoadDialog::~CLoadDialog() = default;

bool CLoadDialog::Run(LoadDialogModel& model, QWidget* parent) {
  // A reader that loads everything it lists keeps its rows as they are: no window.
  if (!model.showWindow) return true;
  // The dialog copies its choices into model only on OK.
  CLoadDialog dlg(model, parent);
  return dlg.exec() == QDialog::Accepted;
}

void CLoadDialog::SetRowSelected(std::size_t list, std::size_t row, bool on) {
  // Selecting through the view's selection model runs OnSelectionChanged just as a click does,
  // including the refusal of grey rows; a list index past the last view is ignored.
  if (list >= views_.size()) return;
  QModelIndex index = models_[list]->index(int(row), 0);
  views_[list]->selectionModel()->select(
      index, (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

void CLoadDialog::OnSelectionChanged(std::size_t k, const QItemSelection& selected,
                                     const QItemSelection& deselected) {
  // Redraws from SyncViewFromModel also emit selectionChanged; syncing_ keeps them from being
  // applied to the model a second time.
  if (syncing_) return;
  LoadList& l = work_.lists[k];
  bool refused = false;
  // Rows are selected whole and report one index per column, so only column 0 counts, giving one
  // Select call per row; deselections are applied before selections.
  for (const QModelIndex& i : deselected.indexes())
    if (i.column() == 0) l.Select(std::size_t(i.row()), false, work_.greyConflicts);
  for (const QModelIndex& i : selected.indexes())
    if (i.column() == 0 && !l.Select(std::size_t(i.row()), true, work_.greyConflicts)) refused = true;
  // A grey row was clicked: the model has beeped and left it unselected; show that.
  if (refused) SyncViewFromModel(k);
  UpdateButtons();
}

void CLoadDialog::SyncViewFromModel(std::size_t k) {
  syncing_ = true;
  QItemSelection sel;
  const LoadList& l = work_.lists[k];
  QStandardItemModel* m = models_[k];
  // Each selected row becomes one range across all columns, matching the view's row selection.
  for (std::size_t i = 0; i < l.rows.size(); ++i)
    if (l.rows[i].selected) sel.select(m->index(int(i), 0), m->index(int(i), m->columnCount() - 1));
  // ClearAndSelect replaces the view's whole selection, so rows the model dropped are cleared as
  // well.
  views_[k]->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
  syncing_ = false;
  UpdateButtons();
}

void CLoadDialog::UpdateRangeTimes() {
  if (!work_.range) return;
  // Empty text reads as point 0, the value toLongLong returns when it cannot convert.
  fromTime_->setText(Q(work_.range->TimeText(from_->text().toLongLong())));
  toTime_->setText(Q(work_.range->TimeText(to_->text().toLongLong())));
}

void CLoadDialog::UpdateButtons() {
  // OK waits for a selection only when the model asks for one; otherwise its state is left alone.
  if (ok_ && work_.okNeedsSelection) ok_->setEnabled(work_.SelectedCount() > 0);
  bool anyRows = false;
  for (std::size_t k = 0; k < work_.lists.size(); ++k) {
    bool rows = !work_.lists[k].rows.empty();
    anyRows = anyRows || rows;
    // Button pairs exist only with several lists, so with one list this step is skipped.
    if (2 * k + 1 < listButtons_.size()) {
      listButtons_[2 * k]->setEnabled(rows);
      listButtons_[2 * k + 1]->setEnabled(rows);
    }
  }
  if (all_) all_->setEnabled(anyRows);
  if (none_) none_->setEnabled(anyRows);
}

void CLoadDialog::accept() {
  // This repeats the OK button's condition, so accept goes no further without a selection while
  // one is required.
  if (work_.okNeedsSelection && work_.SelectedCount() == 0) return;
  if (work_.range) {
    // The range is stored before validation, so work_.Accept checks the typed values.
    work_.range->start = from_->text().toLongLong();
    work_.range->end = to_->text().toLongLong();
  }
  // firstBad is the focus target if validation fails: the from edit by default, which is null when
  // there is no range.
  QLineEdit* firstBad = from_;
  if (work_.harmonic && fundamental_[0] && work_.harmonic->fundamental.replace) {
    // The edits in the order of their messages. Text that is no number is NaN, which fails its
    // check; the focus then goes to the first edit whose value alone fails.
    static constexpr double FundamentalChoice::*kFields[3] = {
        &FundamentalChoice::magnitude, &FundamentalChoice::angleDegrees, &FundamentalChoice::frequency};
    FundamentalChoice& f = work_.harmonic->fundamental;
    for (std::size_t k = 0; k < fundamental_.size(); ++k)
      f.*kFields[k] = ParseDouble(fundamental_[k]->text().toStdString())
                          .value_or(std::numeric_limits<double>::quiet_NaN());
    // Each field is tested in a default choice that has replace set and holds only that field's
    // value; the first field whose Check returns true becomes firstBad.
    for (std::size_t k = 0; k < fundamental_.size(); ++k) {
      FundamentalChoice alone;
      alone.replace = true;
      alone.*kFields[k] = f.*kFields[k];
      if (alone.Check()) {
        firstBad = fundamental_[k];
        break;
      }
    }
  }
  // A failed check has shown its message; the dialog stays open with the user's values.
  if (!work_.Accept()) {
    // The zero timer queues the focus change until the current event handling has finished, and
    // the edit as context object drops the call if the edit is destroyed first.
    if (firstBad) QTimer::singleShot(0, firstBad, [e = firstBad] { e->setFocus(); });
    return;
  }
  // OK with no source group chosen takes the first.
  if (work_.harmonic && work_.harmonic->groupList < work_.lists.size()) {
    LoadList& groups = work_.lists[work_.harmonic->groupList];
    // Row 0 is chosen only when the group list has rows and none is selected; the bound check
    // above skips a groupList index past the last list.
    if (groups.SelectedRows().empty() && !groups.rows.empty()) groups.rows[0].selected = true;
  }
  // Only here, after validation has passed, does the whole working model (selections, range and
  // harmonic options) replace the caller's model.
  target_ = work_;
  QDialog::accept();
}

}  // namespace vesk
