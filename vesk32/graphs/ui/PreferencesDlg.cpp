/*
 * Runs the Preferences dialog over a PreferencesModel built from the caller's PreferenceSettings.
 * The constructor builds three columns of group boxes plus a colours box, fills every control from
 * the model and only then connects handlers. Colour, palette and metafile-unit changes go into the
 * model at once. Checkboxes, combo boxes and text fields are read only by ReadControls when OK is
 * pressed. accept hands prefs_ to model_.Ok and closes only when that succeeds; Cancel leaves
 * prefs_ untouched.
 */
#include "vesk32/graphs/ui/PreferencesDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vesk {
namespace {

// The low byte is red, the next green and the third blue; the top byte is ignored. For example,
// 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
QColor FromBgr(std::uint32_t v) {
  return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}
// This is the inverse of FromBgr; alpha is dropped and the top byte is left zero.
std::uint32_t ToBgr(const QColor& c) {
  return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

// Sets the object name to "c" followed by the number and returns the same pointer, so creating and
// naming fit in one expression. For example, id 1033 gives "c1033".
template <typename W>
W* Named(W* w, int id) {
  w->setObjectName(QStringLiteral("c%1").arg(id));
  return w;
}

}  // namespace

CPreferencesDialog::CPreferencesDialog(PreferenceSettings& prefs, QWidget* parent)
    : QDialog(parent), prefs_(prefs), model_(prefs) {
  setWindowTitle(tr("Preferences"));

  auto* graphBox = new QGroupBox(tr("Graphs"), this);
  auto* graphLayout = new QVBoxLayout(graphBox);
  datablock_ = Named(new QCheckBox(tr("Datablock Initially On"), graphBox), 1033);
  comments_ = Named(new QCheckBox(tr("Comment Block Initially On"), graphBox), 1034);
  legend_ = Named(new QCheckBox(tr("Legend Initially On"), graphBox), 1035);
  filter_ = Named(new QCheckBox(tr("Filter Points for Display"), graphBox), 1036);
  lineStyles_ = Named(new QCheckBox(tr("Use Line Styles"), graphBox), 1037);
  unitAxes_ = new QCheckBox(tr("Second Unit on a Right Axis"), graphBox);
  unitAxes_->setObjectName(QStringLiteral("unitAxes"));
  unitAxes_->setToolTip(tr("Superimposed curves of two units get one Y axis per unit"));
  graphAfterLoading_ = new QCheckBox(tr("Graph after loading"), graphBox);
  graphAfterLoading_->setObjectName(QStringLiteral("graphAfterLoading"));
  graphAfterLoading_->setToolTip(tr("Loaded curves open in graphs at once, voltages and currents apart"));
  for (QCheckBox* c : {datablock_, comments_, legend_, filter_, lineStyles_, unitAxes_, graphAfterLoading_})
    graphLayout->addWidget(c);

  auto* sizeBox = new QGroupBox(tr("Metafile Size"), this);
  auto* sizeGrid = new QGridLayout(sizeBox);
  xLabel_ = new QLabel(sizeBox);
  yLabel_ = new QLabel(sizeBox);
  wmfX_ = Named(new QLineEdit(sizeBox), 1106);
  wmfY_ = Named(new QLineEdit(sizeBox), 1107);
  // QButtonGroup is not a widget, so it is parented to the dialog rather than to the box.
  sizeUnit_ = new QButtonGroup(this);
  auto* inches = Named(new QRadioButton(tr("Inches"), sizeBox), 1100);
  auto* mm = Named(new QRadioButton(tr("Millimeters"), sizeBox), 1101);
  // These ids are what idClicked reports and what the constructor uses to check the unit.
  sizeUnit_->addButton(inches, 1100);
  sizeUnit_->addButton(mm, 1101);
  sizeGrid->addWidget(xLabel_, 0, 0);
  sizeGrid->addWidget(wmfX_, 0, 1);
  sizeGrid->addWidget(yLabel_, 1, 0);
  sizeGrid->addWidget(wmfY_, 1, 1);
  sizeGrid->addWidget(inches, 0, 2);
  sizeGrid->addWidget(mm, 1, 2);

  auto* harmBox = new QGroupBox(tr("Harmonics"), this);
  auto* harmGrid = new QGridLayout(harmBox);
  baseFrequency_ = Named(new QLineEdit(harmBox), 1108);
  highest_ = Named(new QLineEdit(harmBox), 1204);
  even_ = Named(new QCheckBox(tr("Show Even Orders"), harmBox), 1205);
  harmGrid->addWidget(new QLabel(tr("Base Frequency:"), harmBox), 0, 0);
  harmGrid->addWidget(baseFrequency_, 0, 1);
  harmGrid->addWidget(new QLabel(tr("Highest Order:"), harmBox), 1, 0);
  harmGrid->addWidget(highest_, 1, 1);
  harmGrid->addWidget(even_, 2, 0, 1, 2);
  spectrumFit_ = new QCheckBox(tr("Fit Spectrum X Range to Content"), harmBox);
  spectrumFit_->setObjectName(QStringLiteral("spectrumFit"));
  spectrumFit_->setToolTip(
      tr("Spectra end after the last harmonic above 0.1 % of the largest, "
         "not before the highest order; off: every frequency bin"));
  harmGrid->addWidget(spectrumFit_, 3, 0, 1, 2);

  auto* magBox = new QGroupBox(tr("Magnitude-Duration Background"), this);
  auto* magLayout = new QVBoxLayout(magBox);
  magDur_ = new QButtonGroup(this);
  const std::pair<int, const char*> magRadios[] = {{1166, "CBEMA (1987)"},        {1167, "ITIC (1996)"},
                                                   {1168, "SEMI Std. 2844A"},     {1169, "DPDT Relay"},
                                                   {1171, "24 vdc Power Supply"}, {1172, "PLC"}};
  // Group ids are 0-based positions in the list, not the object-name numbers; "PLC" gets id 5.
  // model_.magDur is read and written in these ids.
  int value = 0;
  for (const auto& [id, text] : magRadios) {
    auto* r = Named(new QRadioButton(tr(text), magBox), id);
    magDur_->addButton(r, value++);
    magLayout->addWidget(r);
  }
  // These two checkboxes sit outside any group box, in the middle column.
  nullGap_ = Named(new QCheckBox(tr("Use Null Gaps"), this), 1170);
  dateExport_ = Named(new QCheckBox(tr("Date/Time Stamps in Exported CSV Files"), this), 1173);

  auto* colorBox = new QGroupBox(tr("Colors"), this);
  auto* colorLayout = new QGridLayout(colorBox);
  colors_ = Named(new QListWidget(colorBox), 1009);
  // The list rows follow the order of ColorItems, and the row number is what becomes colorItem.
  for (const std::string& t : PreferencesModel::ColorItems()) colors_->addItem(QString::fromStdString(t));
  swatch_ = Named(new QPushButton(colorBox), 1048);
  swatch_->setFixedSize(48, 24);
  swatch_->setFlat(true);
  // Auto-fill lets the stylesheet background show as the swatch.
  swatch_->setAutoFillBackground(true);
  auto* change = Named(new QPushButton(tr("Change..."), colorBox), 1049);
  auto* defaults = Named(new QPushButton(tr("Defaults"), colorBox), 1060);
  palette_ = new QComboBox(colorBox);
  palette_->setObjectName(QStringLiteral("palette"));
  // The item data is the palette constant used by findData and SetPalette.
  palette_->addItem(tr("Contrast (colour-blind safe)"), PreferenceSettings::kPaletteContrast);
  palette_->addItem(tr("Classic"), PreferenceSettings::kPaletteClassic);
  palette_->setToolTip(tr("Curve colours; choosing a set replaces the 16 curve colours"));
  auto* paletteRow = new QHBoxLayout;
  paletteRow->addWidget(new QLabel(tr("Curve Palette:"), colorBox));
  paletteRow->addWidget(palette_, 1);
  // The palette row sits under the colour list, which spans rows 0-3, and it spans both columns.
  colorLayout->addLayout(paletteRow, 4, 0, 1, 2);
  colorLayout->addWidget(colors_, 0, 0, 4, 1);
  colorLayout->addWidget(swatch_, 0, 1);
  colorLayout->addWidget(change, 1, 1);
  colorLayout->addWidget(defaults, 2, 1);

  auto* programBox = new QGroupBox(tr("Program"), this);
  programBox->setObjectName(QStringLiteral("programBox"));
  auto* programLayout = new QVBoxLayout(programBox);
  dateFormat_ = new QComboBox(programBox);
  dateFormat_->setObjectName(QStringLiteral("dateFormat"));
  const std::pair<const char*, const char*> dateFormats[] = {{"iso", "ISO 8601 (2026-12-16 10:15:00.080)"},
                                                             {"locale", "The desktop's language"},
                                                             {"classic", "Classic"}};
  // The item data is the stored name, and only the display text is translated.
  for (const auto& [name, text] : dateFormats) dateFormat_->addItem(tr(text), QString::fromLatin1(name));
  dateFormat_->setToolTip(tr("How dates and times are shown; Classic: each view's older form"));
  auto* dateRow = new QHBoxLayout;
  dateRow->addWidget(new QLabel(tr("Dates:"), programBox));
  dateRow->addWidget(dateFormat_, 1);
  programLayout->addLayout(dateRow);
  proposeNames_ = new QCheckBox(tr("Calculator Proposes Unique Result Names"), programBox);
  proposeNames_->setObjectName(QStringLiteral("proposeNames"));
  proposeNames_->setToolTip(tr("\"FFT(Va)\", \"FFT(Va) 2\"; off: results keep the operand's names"));
  openOnLastType_ = new QCheckBox(tr("Open Dialog Starts on the Last File Type"), programBox);
  openOnLastType_->setObjectName(QStringLiteral("openOnLastType"));
  openOnLastType_->setToolTip(tr("Off: the Open dialog starts on all supported files"));
  aboutAtStart_ = new QCheckBox(tr("Show the About Box at Every Start"), programBox);
  aboutAtStart_->setObjectName(QStringLiteral("aboutAtStart"));
  aboutAtStart_->setToolTip(tr("Off: only the first start shows it"));
  for (QCheckBox* c : {proposeNames_, openOnLastType_, aboutAtStart_}) programLayout->addWidget(c);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* left = new QVBoxLayout;
  left->addWidget(graphBox);
  left->addWidget(sizeBox);
  left->addWidget(harmBox);
  auto* middle = new QVBoxLayout;
  middle->addWidget(magBox);
  middle->addWidget(nullGap_);
  middle->addWidget(dateExport_);
  middle->addWidget(programBox);
  middle->addStretch(1);
  auto* columns = new QHBoxLayout;
  columns->addLayout(left);
  columns->addLayout(middle);
  columns->addWidget(colorBox);
  auto* top = new QVBoxLayout(this);
  top->addLayout(columns);
  top->addWidget(buttons);

  // Controls from the copy.
  datablock_->setChecked(model_.initialDB);
  comments_->setChecked(model_.initialCB);
  legend_->setChecked(model_.legend);
  filter_->setChecked(model_.filterPoints);
  lineStyles_->setChecked(model_.lineStyles);
  even_->setChecked(model_.evenOrders);
  nullGap_->setChecked(model_.nullGap);
  dateExport_->setChecked(model_.dateExport);
  spectrumFit_->setChecked(model_.spectrumFit);
  unitAxes_->setChecked(model_.unitAxes);
  graphAfterLoading_->setChecked(model_.graphAfterLoading);
  proposeNames_->setChecked(model_.proposeNames);
  openOnLastType_->setChecked(model_.openOnLastType);
  aboutAtStart_->setChecked(model_.aboutAtStart);
  // A stored name not in the list gives -1 from findData; max turns that into the first item.
  dateFormat_->setCurrentIndex(std::max(0, dateFormat_->findData(QString::fromStdString(model_.dateFormat))));
  palette_->setCurrentIndex(palette_->findData(model_.Palette()));
  baseFrequency_->setText(QString::fromStdString(model_.baseFrequency));
  highest_->setText(QString::fromStdString(model_.highestOrder));
  magDur_->button(model_.magDur)->setChecked(true);
  // The ids are the ones given in addButton.
  sizeUnit_->button(model_.Inches() ? 1100 : 1101)->setChecked(true);
  ShowSize();
  // The handlers are connected after these setters, so filling the controls does not run them.
  colors_->setCurrentRow(0);
  ShowSwatch();

  connect(sizeUnit_, &QButtonGroup::idClicked, this, [this](int id) {
    // The typed sizes are stored before the unit changes, so SetInches works from what is on
    // screen rather than from the values at open.
    model_.wmfX = wmfX_->text().toStdString();
    model_.wmfY = wmfY_->text().toStdString();
    model_.SetInches(id == 1100);
    ShowSize();
  });
  connect(colors_, &QListWidget::currentRowChanged, this, [this](int row) {
    // A row of -1, from a cleared selection, is stored as item 0.
    model_.colorItem = row < 0 ? 0 : row;
    ShowSwatch();
  });
  connect(colors_, &QListWidget::itemDoubleClicked, this, [this] { ChangeColor(); });
  connect(change, &QPushButton::clicked, this, &CPreferencesDialog::ChangeColor);
  connect(swatch_, &QPushButton::clicked, this, &CPreferencesDialog::ChangeColor);
  // activated fires only on a user's choice, not on the setCurrentIndex made while filling the
  // controls.
  connect(palette_, &QComboBox::activated, this, [this](int index) {
    model_.SetPalette(palette_->itemData(index).toInt());
    ShowSwatch();
  });
  connect(defaults, &QPushButton::clicked, this, [this] {
    model_.DefaultColors();
    ShowSwatch();
  });
}

void CPreferencesDialog::ShowSize() {
  // The size labels come from the model and follow the chosen unit.
  xLabel_->setText(QString::fromStdString(model_.XLabel()));
  yLabel_->setText(QString::fromStdString(model_.YLabel()));
  wmfX_->setText(QString::fromStdString(model_.wmfX));
  wmfY_->setText(QString::fromStdString(model_.wmfY));
}

void CPreferencesDialog::ShowSwatch() {
  const QColor c = FromBgr(model_.SelectedColor());
  // name() gives "#rrggbb", which is used as both the background and the tooltip.
  swatch_->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(c.name()));
  swatch_->setToolTip(c.name());
}

void CPreferencesDialog::ChangeColor() {
  // The chooser starts from the item's colour with every custom colour white.
  for (int i = 0; i < QColorDialog::customCount(); ++i) QColorDialog::setCustomColor(i, Qt::white);
  const QColor chosen = QColorDialog::getColor(FromBgr(model_.SelectedColor()), this, tr("Color"));
  // Cancelling the chooser gives an invalid colour, and the model stays unchanged.
  if (!chosen.isValid()) return;
  // The colour is stored back in the same byte order that FromBgr reads.
  model_.SetSelectedColor(ToBgr(chosen));
  ShowSwatch();
}

// Copies every control that no handler wrote live; colours, palette and unit are already in the
// model.
void CPreferencesDialog::ReadControls() {
  model_.initialDB = datablock_->isChecked();
  model_.initialCB = comments_->isChecked();
  model_.legend = legend_->isChecked();
  model_.filterPoints = filter_->isChecked();
  model_.lineStyles = lineStyles_->isChecked();
  model_.evenOrders = even_->isChecked();
  model_.nullGap = nullGap_->isChecked();
  model_.dateExport = dateExport_->isChecked();
  model_.spectrumFit = spectrumFit_->isChecked();
  model_.unitAxes = unitAxes_->isChecked();
  model_.graphAfterLoading = graphAfterLoading_->isChecked();
  model_.proposeNames = proposeNames_->isChecked();
  model_.openOnLastType = openOnLastType_->isChecked();
  model_.aboutAtStart = aboutAtStart_->isChecked();
  model_.dateFormat = dateFormat_->currentData().toString().toStdString();
  // checkedId is -1 when no button is checked, and this is stored as 0.
  model_.magDur = std::max(0, magDur_->checkedId());
  // The sizes are read again because they may have been edited after the last unit switch.
  model_.wmfX = wmfX_->text().toStdString();
  model_.wmfY = wmfY_->text().toStdString();
  model_.baseFrequency = baseFrequency_->text().toStdString();
  model_.highestOrder = highest_->text().toStdString();
}

void CPreferencesDialog::accept() {
  ReadControls();
  // When Ok returns false the dialog stays open with the entries as they are; only true closes it.
  if (model_.Ok(prefs_)) QDialog::accept();
}

}  // namespace vesk
