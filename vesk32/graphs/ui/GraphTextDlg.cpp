/*
 * Builds the Graph Text dialog from a GraphTextDialogModel and writes the edits back only when OK
 * is pressed. The constructor copies the model's fields into three line edits, a five-button
 * legend position group, a legend text box, two subtitle check boxes, an above/below radio pair
 * and a comments box. Cancel goes through QDialog::reject and leaves the model as it was. accept()
 * reads every widget back into model_.fields and model_.legendBox before closing. The model is
 * held by reference, so it has to outlive the dialog.
 */
#include "vesk32/graphs/ui/GraphTextDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vesk {
namespace {
// Converts a std::string to a QString for the widgets, reading it as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

CTextDialog::CTextDialog(GraphTextDialogModel& model, QWidget* parent) : QDialog(parent), model_(model) {
  setWindowTitle(tr("Graph Text"));
  setObjectName(QStringLiteral("graphTextDialog"));
  const GraphTextSettings& f = model_.fields;
  // Each title or axis edit is capped at kMaxText characters, so accepted text never exceeds the
  // model's limit. The object name lets the widget be found by name.
  auto line = [this](const std::string& text, const char* name) {
    auto* e = new QLineEdit(Q(text), this);
    e->setMaxLength(int(GraphTextDialogModel::kMaxText));
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  title_ = line(f.title, "title");
  xLabel_ = line(f.xLabel, "xLabel");
  yLabel_ = line(f.yLabel, "yLabel");
  auto* texts = new QFormLayout;
  texts->addRow(tr("Title:"), title_);
  texts->addRow(tr("X Axis:"), xLabel_);
  texts->addRow(tr("Y Axis:"), yLabel_);

  auto* legendBox = new QGroupBox(tr("Legend"), this);
  auto* legendLayout = new QVBoxLayout(legendBox);
  legend_ = new QButtonGroup(this);
  // A button's id is its index here, so legendPosition 0 to 4 selects Top, Bottom, Left, Right or
  // None. A value outside that range leaves no button checked.
  const char* positions[] = {"Top", "Bottom", "Left", "Right", "None"};
  auto* positionRow = new QHBoxLayout;
  for (int i = 0; i < 5; ++i) {
    auto* r = new QRadioButton(tr(positions[i]), legendBox);
    r->setObjectName(QStringLiteral("legend") + QString::fromLatin1(positions[i]));
    legend_->addButton(r, i);
    positionRow->addWidget(r);
    r->setChecked(i == f.legendPosition);
  }
  legends_ = new QPlainTextEdit(legendBox);
  legends_->setObjectName(QStringLiteral("legends"));
  // The box shows each legend on its own line; the model keeps "\r\n" as the separator.
  QString box = Q(model_.legendBox);
  // For example, "Va\r\nVb\r\n" becomes "Va\nVb" and shows as two lines with no empty third one.
  box.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (box.endsWith(QLatin1Char('\n'))) box.chop(1);
  legends_->setPlainText(box);
  legendLayout->addLayout(positionRow);
  legendLayout->addWidget(legends_);

  auto* subBox = new QGroupBox(tr("Subtitles"), this);
  auto* subLayout = new QVBoxLayout(subBox);
  useComments_ = new QCheckBox(tr("Use Comments"), subBox);
  useDataBlock_ = new QCheckBox(tr("Use Data Block"), subBox);
  useComments_->setObjectName(QStringLiteral("useComments"));
  useDataBlock_->setObjectName(QStringLiteral("useDataBlock"));
  useComments_->setChecked(f.useComments);
  useDataBlock_->setChecked(f.useDataBlock);
  subtitles_ = new QButtonGroup(this);
  auto* above = new QRadioButton(tr("Top Subtitles"), subBox);
  auto* below = new QRadioButton(tr("Bottom Subtitles"), subBox);
  above->setObjectName(QStringLiteral("subtitlesAbove"));
  below->setObjectName(QStringLiteral("subtitlesBelow"));
  // The ids 1 and 0 mirror the bool subtitlesAbove, and accept() reads them back as checkedId() !=
  // 0.
  subtitles_->addButton(above, 1);
  subtitles_->addButton(below, 0);
  (f.subtitlesAbove ? above : below)->setChecked(true);
  comments_ = new QPlainTextEdit(Q(f.commentText), subBox);
  comments_->setObjectName(QStringLiteral("comments"));
  subLayout->addWidget(useComments_);
  subLayout->addWidget(useDataBlock_);
  subLayout->addWidget(above);
  subLayout->addWidget(below);
  subLayout->addWidget(new QLabel(tr("Comments:"), subBox));
  subLayout->addWidget(comments_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CTextDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CTextDialog::reject);
  auto* top = new QVBoxLayout(this);
  top->addLayout(texts);
  auto* row = new QHBoxLayout;
  row->addWidget(legendBox);
  row->addWidget(subBox);
  top->addLayout(row);
  top->addWidget(buttons);
}

void CTextDialog::accept() {
  GraphTextSettings& f = model_.fields;
  f.title = title_->text().toStdString();
  f.xLabel = xLabel_->text().toStdString();
  f.yLabel = yLabel_->text().toStdString();
  // checkedId() is -1 when no position was checked at open. In that case the stored position is
  // kept instead of being overwritten with -1.
  if (legend_->checkedId() >= 0) f.legendPosition = legend_->checkedId();
  // The box's text is stored as it stands, with its lines separated by "\n".
  model_.legendBox = legends_->toPlainText().toStdString();
  f.useComments = useComments_->isChecked();
  f.useDataBlock = useDataBlock_->isChecked();
  f.subtitlesAbove = subtitles_->checkedId() != 0;
  f.commentText = comments_->toPlainText().toStdString();
  // The model is complete before the dialog closes with Accepted.
  QDialog::accept();
}

}  // namespace vesk
