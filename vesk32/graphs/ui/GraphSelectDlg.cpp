/*
 * Two dialogs for choosing the stack curves to plot. CGraphSelectDialog mirrors a
 * GraphSelectDialogModel: the mode, quantity, polar and scale controls call model setters, and
 * Push redraws all checked and enabled states under the pushing_ guard. The curve-list selection
 * reaches the model only in accept. CReselectDialog moves rows between a stack list and a graph
 * list through the model's Add and Delete, and rebuilds the graph list after each change. Both
 * dialogs close only when their model's Accept succeeds.
 */
#include "vesk32/graphs/ui/GraphSelectDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace vesk {
namespace {

// The length comes from the view, so no terminating null is needed.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// ExtendedSelection allows several rows to be picked with Shift and Ctrl.
QListWidget* CurveList(QWidget* parent, const char* name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Long curve descriptions scroll sideways instead of being cut.
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  list->setTextElideMode(Qt::ElideNone);
  list->setMinimumWidth(420);
  return list;
}

// Each tab becomes two spaces, so "V1\t12.5" shows as "V1  12.5".
QString RowText(const std::string& tabbed) {
  QString t = QString::fromStdString(tabbed);
  t.replace(QLatin1Char('\t'), QStringLiteral("  "));
  return t;
}

}  // namespace

CGraphSelectDialog::CGraphSelectDialog(GraphSelectDialogModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
  setWindowTitle(tr("Plot Quantity Select"));
  setObjectName(QStringLiteral("graphSelectDialog"));
  list_ = CurveList(this, "stackList");
  // Rows are added in model order, so list row i is model row i in accept.
  for (const StackListRow& row : model_.rows()) list_->addItem(RowText(row.text));
  auto* all = new QPushButton(tr("&All"), this);
  auto* none = new QPushButton(tr("&None"), this);
  connect(all, &QPushButton::clicked, list_, &QListWidget::selectAll);
  connect(none, &QPushButton::clicked, list_, &QListWidget::clearSelection);

  auto* modeBox = new QGroupBox(tr("Multiple Graph Creation"), this);
  auto* modeLayout = new QVBoxLayout(modeBox);
  const char* modeTexts[] = {"&Superimpose", "Stacked &Graphs", "Stacked A&xes", "&Left-Right Y Axes",
                             "Auto-Create &Windows"};
  auto* modeGroup = new QButtonGroup(this);
  // Button id i is the GraphLayout value i: SetMode casts the id, and Push compares the layout
  // cast to int.
  for (int i = 0; i < 5; ++i) {
    modes_[i] = new QRadioButton(tr(modeTexts[i]), modeBox);
    modes_[i]->setObjectName(QStringLiteral("mode%1").arg(i));
    modeGroup->addButton(modes_[i], i);
    modeLayout->addWidget(modes_[i]);
  }
  // idToggled fires for both the unchecked and the checked button; only the checked one acts.
  connect(modeGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
    if (pushing_ || !on) return;
    model_.SetMode(static_cast<GraphLayout>(id));
    Push();
  });

  auto* qBox = new QGroupBox(tr("Quantities to Plot"), this);
  auto* qLayout = new QGridLayout(qBox);
  xLabel_ = new QLabel(qBox);
  yLabel_ = new QLabel(qBox);
  xQuantity_ = new QComboBox(qBox);
  yQuantity_ = new QComboBox(qBox);
  xQuantity_->setObjectName(QStringLiteral("xQuantity"));
  yQuantity_->setObjectName(QStringLiteral("yQuantity"));
  // Sorted lists, as the user finds them.
  QStringList names;
  // The names are sorted, so combo positions do not follow kQuantityNames. Combo and model are
  // kept in step by text only, through setCurrentText and the Set…QuantityText setters.
  for (std::string_view n : GraphSelectDialogModel::kQuantityNames) names << Q(n);
  names.sort();
  xQuantity_->addItems(names);
  yQuantity_->addItems(names);
  qLayout->addWidget(xLabel_, 0, 0);
  qLayout->addWidget(xQuantity_, 0, 1);
  qLayout->addWidget(yLabel_, 1, 0);
  qLayout->addWidget(yQuantity_, 1, 1);
  // Push's setCurrentText emits this signal, and the guard stops it from writing back to the
  // model.
  connect(xQuantity_, &QComboBox::currentTextChanged, this, [this](const QString& t) {
    if (!pushing_) model_.SetXQuantityText(t.toStdString());
  });
  connect(yQuantity_, &QComboBox::currentTextChanged, this, [this](const QString& t) {
    if (!pushing_) model_.SetYQuantityText(t.toStdString());
  });

  polar_ = new QCheckBox(tr("Polar Grid"), this);
  polar_->setObjectName(QStringLiteral("polar"));
  auto* xBox = new QGroupBox(tr("X Scale Options"), this);
  auto* xLayout = new QHBoxLayout(xBox);
  auto* xGroup = new QButtonGroup(this);
  xLinear_ = new QRadioButton(tr("Linear"), xBox);
  xLog_ = new QRadioButton(tr("Log"), xBox);
  xProb_ = new QRadioButton(tr("Prob"), xBox);
  xLinear_->setObjectName(QStringLiteral("xLinear"));
  xLog_->setObjectName(QStringLiteral("xLog"));
  xProb_->setObjectName(QStringLiteral("xProb"));
  int id = 0;
  for (QRadioButton* b : {xLinear_, xLog_, xProb_}) {
    // Ids 0, 1 and 2 (linear, log, probability) go straight to SetXScale.
    xGroup->addButton(b, id++);
    xLayout->addWidget(b);
  }
  auto* yBox = new QGroupBox(tr("Y Scale Options"), this);
  auto* yLayout = new QHBoxLayout(yBox);
  auto* yGroup = new QButtonGroup(this);
  yLinear_ = new QRadioButton(tr("Linear"), yBox);
  yLog_ = new QRadioButton(tr("Log"), yBox);
  yLinear_->setObjectName(QStringLiteral("yLinear"));
  yLog_->setObjectName(QStringLiteral("yLog"));
  yGroup->addButton(yLinear_, 0);
  yGroup->addButton(yLog_, 1);
  yLayout->addWidget(yLinear_);
  yLayout->addWidget(yLog_);
  connect(xGroup, &QButtonGroup::idToggled, this, [this](int which, bool on) {
    if (pushing_ || !on) return;
    model_.SetXScale(which);
    Push();
  });
  connect(yGroup, &QButtonGroup::idToggled, this, [this](int which, bool on) {
    if (pushing_ || !on) return;
    // Id 1 is the Log button.
    model_.SetYLog(which == 1);
    Push();
  });
  connect(polar_, &QCheckBox::toggled, this, [this](bool on) {
    if (pushing_) return;
    model_.SetPolar(on);
    Push();
  });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CGraphSelectDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CGraphSelectDialog::reject);

  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(tr("Stack List:"), this));
  left->addWidget(list_);
  auto* allNone = new QHBoxLayout;
  allNone->addWidget(all);
  allNone->addWidget(none);
  left->addLayout(allNone);
  auto* right = new QVBoxLayout;
  right->addWidget(modeBox);
  right->addWidget(qBox);
  right->addWidget(polar_);
  right->addWidget(xBox);
  right->addWidget(yBox);
  right->addStretch();
  auto* row = new QHBoxLayout;
  row->addLayout(left, 1);
  row->addLayout(right);
  auto* top = new QVBoxLayout(this);
  top->addLayout(row);
  top->addWidget(buttons);
  // This first Push sets every control from the model's selection.
  Push();
}

void CGraphSelectDialog::Push() {
  pushing_ = true;
  const GraphSelection& s = model_.selection;
  for (int i = 0; i < 5; ++i) {
    modes_[i]->setChecked(static_cast<int>(s.layout) == i);
    modes_[i]->setEnabled(model_.ModeEnabled(static_cast<GraphLayout>(i)));
  }
  // setCurrentText picks the item whose text matches the quantity's name.
  xQuantity_->setCurrentText(Q(PlotQuantityText(s.xQuantity)));
  yQuantity_->setCurrentText(Q(PlotQuantityText(s.yQuantity)));
  xLabel_->setText(Q(model_.XLabel()));
  yLabel_->setText(Q(model_.YLabel()));
  polar_->setChecked(s.polar);
  polar_->setEnabled(model_.PolarEnabled());
  xLinear_->setChecked(!s.xLog && !s.xProb);
  xLog_->setChecked(s.xLog);
  xProb_->setChecked(s.xProb);
  xLog_->setEnabled(model_.XLogEnabled());
  xProb_->setEnabled(model_.XProbEnabled());
  yLinear_->setChecked(!s.yLog);
  yLog_->setChecked(s.yLog);
  pushing_ = false;
}

void CGraphSelectDialog::accept() {
  // selected is indexed by list row, which mirrors rows(). If Accept refuses, the dialog stays
  // open and keeps the copied selection.
  for (int i = 0; i < list_->count(); ++i) model_.selected[std::size_t(i)] = list_->item(i)->isSelected();
  if (model_.Accept()) QDialog::accept();
}

CReselectDialog::CReselectDialog(ReselectDialogModel& model, QWidget* parent) : QDialog(parent), model_(model) {
  setWindowTitle(tr("Re-select Items to Plot"));
  setObjectName(QStringLiteral("reselectDialog"));
  stackList_ = CurveList(this, "stackItems");
  graphList_ = CurveList(this, "graphItems");
  for (const StackListRow& row : model_.stackRows()) stackList_->addItem(RowText(row.text));
  FillGraphList();
  auto* add = new QPushButton(tr("&Add"), this);
  auto* remove = new QPushButton(tr("&Delete"), this);
  add->setObjectName(QStringLiteral("add"));
  remove->setObjectName(QStringLiteral("delete"));
  // Collects the selected row indexes in ascending order.
  auto chosen = [](QListWidget* list) {
    std::vector<std::size_t> rows;
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->isSelected()) rows.push_back(std::size_t(i));
    return rows;
  };
  connect(add, &QPushButton::clicked, this, [this, chosen] {
    // Stack-list indexes match stackRows, and graph-list indexes match graphRows, because
    // FillGraphList rebuilds that list from graphRows after every change.
    model_.Add(chosen(stackList_));
    FillGraphList();
  });
  connect(remove, &QPushButton::clicked, this, [this, chosen] {
    model_.Delete(chosen(graphList_));
    FillGraphList();
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CReselectDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CReselectDialog::reject);
  auto* lists = new QGridLayout;
  lists->addWidget(new QLabel(tr("Items in stack:"), this), 0, 0);
  lists->addWidget(new QLabel(tr("Items on graph:"), this), 0, 2);
  lists->addWidget(stackList_, 1, 0);
  auto* middle = new QVBoxLayout;
  middle->addStretch();
  middle->addWidget(add);
  middle->addWidget(remove);
  middle->addStretch();
  lists->addLayout(middle, 1, 1);
  lists->addWidget(graphList_, 1, 2);
  auto* top = new QVBoxLayout(this);
  top->addLayout(lists);
  top->addWidget(buttons);
}

void CReselectDialog::FillGraphList() {
  // Clearing first drops any previous selection, so a Delete acts only on rows chosen afterwards.
  graphList_->clear();
  for (const StackListRow& row : model_.graphRows()) graphList_->addItem(RowText(row.text));
}

void CReselectDialog::accept() {
  // The dialog closes only when the model accepts; Reselect reads the result after that.
  if (model_.Accept()) QDialog::accept();
}

}  // namespace vesk
