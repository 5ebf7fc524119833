/*
 * Shows a graph's or the global grid settings and writes them to a GraphGridDialogModel. The
 * constructor sets every control once from the model, and there is no live syncing after that.
 * accept copies all controls into the model before closing, so Cancel leaves the model as it was.
 */
#include "vesk32/graphs/ui/GraphGridDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vesk {

CGridDialog::CGridDialog(GraphGridDialogModel& model, QWidget* parent) : QDialog(parent), model_(model) {
  setWindowTitle(tr("Graph Grid"));
  setObjectName(QStringLiteral("graphGridDialog"));
  auto* styleBox = new QGroupBox(tr("Style"), this);
  auto* styleLayout = new QVBoxLayout(styleBox);
  style_ = new QButtonGroup(this);
  const char* texts[] = {"Thin Lines", "Thick Lines", "Dotted Lines", "Dashed Lines"};
  const char* names[] = {"thin", "thick", "dotted", "dashed"};
  // Each button's id is its loop index, so checkedId maps straight to styleButton. The texts and
  // names arrays need kButtonCount entries. If styleButton matches no index, no button starts
  // checked.
  for (int b = 0; b < GraphGridDialogModel::kButtonCount; ++b) {
    auto* r = new QRadioButton(tr(texts[b]), styleBox);
    r->setObjectName(QString::fromLatin1(names[b]));
    style_->addButton(r, b);
    styleLayout->addWidget(r);
    r->setChecked(b == model_.styleButton);
  }
  front_ = new QCheckBox(tr("In Front of Data"), this);
  front_->setObjectName(QStringLiteral("inFront"));
  front_->setChecked(model_.inFront);

  // Builds one axis group and writes the new checkboxes into the member pointers passed by
  // reference. The prefix gives object names such as "xMajor" and "yMinor".
  auto axisBox = [this](const QString& title, QCheckBox*& major, QCheckBox*& minor, bool majorOn, bool minorOn,
                        const QString& prefix) {
    auto* box = new QGroupBox(title, this);
    auto* l = new QVBoxLayout(box);
    major = new QCheckBox(tr("Show Major Grid"), box);
    minor = new QCheckBox(tr("Show Minor Grid"), box);
    major->setObjectName(prefix + QStringLiteral("Major"));
    minor->setObjectName(prefix + QStringLiteral("Minor"));
    major->setChecked(majorOn);
    minor->setChecked(minorOn);
    l->addWidget(major);
    l->addWidget(minor);
    return box;
  };
  auto* row = new QHBoxLayout;
  row->addWidget(styleBox);
  row->addWidget(axisBox(tr("X Axis"), majorX_, minorX_, model_.majorX, model_.minorX, QStringLiteral("x")));
  row->addWidget(axisBox(tr("Y Axis"), majorY_, minorY_, model_.majorY, model_.minorY, QStringLiteral("y")));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CGridDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CGridDialog::reject);
  auto* top = new QVBoxLayout(this);
  top->addLayout(row);
  top->addWidget(front_);
  top->addWidget(buttons);
}

void CGridDialog::accept() {
  // checkedId returns -1 when no style button is checked.
  model_.styleButton = style_->checkedId();
  model_.inFront = front_->isChecked();
  model_.majorX = majorX_->isChecked();
  model_.minorX = minorX_->isChecked();
  model_.majorY = majorY_->isChecked();
  model_.minorY = minorY_->isChecked();
  // The model is filled before QDialog::accept, so it is complete by the time exec returns
  // Accepted.
  QDialog::accept();
}

}  // namespace vesk
