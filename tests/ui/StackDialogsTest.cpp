// The stack, calculator, expression, units, base quantities, discard and preferences dialogs
// over their models, driven offscreen as a user would; messages are recorded instead of shown.
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <numbers>

#include "base/DateTimeText.h"
#include "base/IniStore.h"
#include "base/Messenger.h"
#include "vesk32/app/CommandTable.h"
#include "vesk32/app/ui/QtMessenger.h"
#include "vesk32/app/ui/ViewerCommands.h"
#include "vesk32/calc/ui/CalcOptionDlgs.h"
#include "vesk32/calc/ui/ExpressionDlg.h"
#include "vesk32/calc/ui/StackDialogCommands.h"
#include "vesk32/calc/ui/VeskCalcDlg.h"
#include "vesk32/graphs/PreferencesModel.h"
#include "vesk32/graphs/ui/GraphCommands.h"
#include "vesk32/graphs/ui/GraphWindow.h"
#include "vesk32/graphs/ui/PreferencesDlg.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/SpectrumStackObject.h"
#include "vesk32/stack/WaveStackObject.h"
#include "vesk32/stack/ui/DeleteStackDlg.h"
#include "vesk32/stack/ui/PerUnitDlg.h"
#include "vesk32/stack/ui/StackListBox.h"
#include "vesk32/stack/ui/UnitsDlg.h"

using namespace vesk;

namespace {

// A 60 Hz sine of amplitude `amp` over `ms` milliseconds sampled every 0.1 ms, in volts.
StackObject* AddSine(CurveStack& stack, const char* name, double amp = 100.0, int ms = 50) {
  const int n = ms * 10;
  auto w = std::make_unique<WaveStackObject>(std::uint32_t(n), kQtyVoltage);
  for (int i = 0; i < n; ++i) {
    const double t = i * 1e-4;
    w->x->samples[std::size_t(i)] = float(t);
    w->y->samples[std::size_t(i)] = float(amp * std::sin(2 * std::numbers::pi * 60 * t));
  }
  w->RecomputeMinMax();
  w->ApplyUnitScales();
  w->SetNames("", "rec", name, "", "", "", "WAVE");
  StackObject* raw = w.get();
  stack.AddCurve(std::move(w));
  return raw;
}

StackObject* AddSpectrum(CurveStack& stack, const char* name) {
  auto s = std::make_unique<SpectrumStackObject>(2, kQtyVoltage);
  s->x->samples = {0, 60};
  s->y->samples = {0, 1};
  s->RecomputeMinMax();
  s->SetNames("", "rec", name, "", "", "", "SPEC");
  StackObject* raw = s.get();
  stack.AddCurve(std::move(s));
  return raw;
}

std::string Last(const RecordingMessenger& rec) {
  return rec.messages.empty() ? std::string() : rec.messages.back().text;
}

template <typename T>
T* Child(QWidget& w, int id) {
  T* c = w.findChild<T*>(QStringLiteral("c%1").arg(id));
  if (!c) qFatal("control %d not found", id);
  return c;
}

// Clears the selection of a list and selects `rows` as a user clicking them would (signals on).
void Pick(CStackListBox* list, std::initializer_list<int> rows) {
  list->clearSelection();
  for (int r : rows) list->topLevelItem(r)->setSelected(true);
}

}  // namespace

class StackDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { SetStackDialogRunner(nullptr); }

  void calculatorFftMakesDerivedSpectrum() {
    CurveStack stack;
    RecordingMessenger rec;
    ScopedMessenger scoped(rec);
    AddSpectrum(stack, "a spec");
    StackObject* wave = AddSine(stack, "b wave", 100.0);
    CalcOptions options;  // fresh blocks, not the program's
    CVeskCalcDialog dlg(stack, nullptr, options);
    auto* first = Child<CStackListBox>(dlg, 1084);
    auto* ops = Child<QListWidget>(dlg, 1086);
    auto* doButton = Child<QPushButton>(dlg, 1060);
    QCOMPARE(ops->count(), int(kOperationCount));
    QCOMPARE(ops->item(kOpFFT)->text(), QStringLiteral("FFT"));
    QCOMPARE(first->RowCount(), 2);
    QVERIFY(first->RowText(0).startsWith(QStringLiteral("a spec\t")));

    // FFT of a spectrum cannot be done; of a waveform it can.
    ops->setCurrentRow(kOpFFT);
    QVERIFY(!doButton->isEnabled());
    QVERIFY(Child<QPushButton>(dlg, 1061)->isEnabled());
    Pick(first, {1});
    QVERIFY(doButton->isEnabled());
    QCOMPARE(Child<QLabel>(dlg, 1083)->text(), QStringLiteral("SPEC"));
    // A free name after the operand's is proposed; here the user types a second name of their own.
    QCOMPARE(Child<QLineEdit>(dlg, 1050)->text(), QStringLiteral("FFT(b wave)"));
    Child<QLineEdit>(dlg, 1051)->setText(QStringLiteral("fft"));

    QTest::mouseClick(doButton, Qt::LeftButton);
    QCOMPARE(stack.size(), std::size_t(3));
    auto* spec = dynamic_cast<SpectrumStackObject*>(dlg.model().LastResult());
    QVERIFY(spec);
    QCOMPARE(spec->source.str(), std::string("DERIVED"));
    QCOMPARE(spec->name2.str(), std::string("fft"));
    QCOMPARE(spec->typeLabel.str(), std::string("SPEC"));
    // The fundamental's bin holds the sine's RMS value.
    QVERIFY(std::abs(spec->y->samples[1] - 100.0f / std::sqrt(2.0f)) < 0.5f);
    QVERIFY(wave->name2.str().empty());  // operands never change
    QCOMPARE(first->RowCount(), 3);      // the list shows the result

    // The refilled list keeps the operand whose names the boxes hold. The waveform again with
    // the same names: refused with the unique-name message, nothing added.
    QCOMPARE(first->SelectedRow(), 1);
    QCOMPARE(Child<QLineEdit>(dlg, 1050)->text(), QStringLiteral("FFT(b wave)"));
    QVERIFY(doButton->isEnabled());
    Child<QLineEdit>(dlg, 1051)->setText(QStringLiteral("fft"));
    QTest::mouseClick(doButton, Qt::LeftButton);
    QCOMPARE(stack.size(), std::size_t(3));
    QCOMPARE(Last(rec), std::string(" name already exists.  It must be unique."));

    // After an operation, Exit closes without asking.
    const std::size_t shown = rec.messages.size();
    dlg.show();
    dlg.reject();
    QCOMPARE(rec.messages.size(), shown);
    QVERIFY(!dlg.isVisible());
  }

  // Two FFTs of one curve with the proposed names: both added, the second as "FFT(a) 2", and the
  // main window's status bar says what the last Do added.
  void calculatorProposesFreeNamesAndReportsInStatusBar() {
    CurveStack stack;
    RecordingMessenger rec;
    ScopedMessenger scoped(rec);
    AddSine(stack, "a");
    QMainWindow frame;
    CalcOptions options;
    CVeskCalcDialog dlg(stack, &frame, options);
    Child<QListWidget>(dlg, 1086)->setCurrentRow(kOpFFT);
    QCOMPARE(Child<QLineEdit>(dlg, 1050)->text(), QStringLiteral("FFT(a)"));
    auto* doButton = Child<QPushButton>(dlg, 1060);
    QTest::mouseClick(doButton, Qt::LeftButton);
    QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Added to the stack: FFT(a) (SPEC)"));
    QCOMPARE(Child<QLineEdit>(dlg, 1050)->text(), QStringLiteral("FFT(a) 2"));
    QTest::mouseClick(doButton, Qt::LeftButton);
    QCOMPARE(stack.size(), std::size_t(3));
    QVERIFY(rec.messages.empty());
    QCOMPARE(frame.statusBar()->currentMessage(), QStringLiteral("Added to the stack: FFT(a) 2 (SPEC)"));
  }

  void calculatorModesOptionsAndExitQuestion() {
    CurveStack stack;
    RecordingMessenger rec;
    ScopedMessenger scoped(rec);
    AddSine(stack, "a");
    AddSine(stack, "b", 50.0);
    CalcOptions options;
    CVeskCalcDialog dlg(stack, nullptr, options);
    auto* ops = Child<QListWidget>(dlg, 1086);
    auto* constant = Child<QRadioButton>(dlg, 1020);
    auto* second = Child<CStackListBox>(dlg, 1085);
    QVERIFY(constant->isChecked());
    QCOMPARE(second->RowCount(), 0);
    // Power needs a curve: the dialog switches to "Curve" and fills the second list.
    ops->setCurrentRow(kOpPower);
    QVERIFY(Child<QRadioButton>(dlg, 1021)->isChecked());
    QCOMPARE(second->RowCount(), 2);
    QCOMPARE(second->SelectedRow(), 0);
    // "Add" keeps the mode the user chose.
    QTest::mouseClick(constant, Qt::LeftButton);
    ops->setCurrentRow(kOpAdd);
    QVERIFY(constant->isChecked());
    QCOMPARE(second->RowCount(), 0);

    // An operation without options beeps and says so.
    dlg.OnOptions();
    QCOMPARE(Last(rec), std::string("No Options for This Function"));

    // FFT options: choosing "Sliding" makes the result a trend.
    ops->setCurrentRow(kOpFFT);
    QTimer::singleShot(0, [] {
      auto* d = qobject_cast<CFFTParamsDialog*>(QApplication::activeModalWidget());
      QVERIFY(d);
      // Step and Item apply to the sliding FFT only; every edit shows its unit.
      QVERIFY(!Child<QLineEdit>(*d, 1050)->isEnabled());
      QVERIFY(!Child<QLineEdit>(*d, 1051)->isEnabled());
      QCOMPARE(d->findChild<QLabel*>(QStringLiteral("unit1052"))->text(), QStringLiteral("Hz"));
      Child<QRadioButton>(*d, 1021)->click();
      QVERIFY(Child<QLineEdit>(*d, 1050)->isEnabled());
      QCOMPARE(d->findChild<QLabel*>(QStringLiteral("unit1050"))->text(), QStringLiteral("s"));
      d->accept();
    });
    dlg.OnOptions();
    QCOMPARE(options.fft.fftType, std::uint16_t(1));
    QCOMPARE(Child<QLabel>(dlg, 1083)->text(), QStringLiteral("TRND"));

    // Leaving before any operation asks; "No" keeps the dialog open.
    dlg.show();
    rec.answers = {MessageResult::No};
    dlg.reject();
    QVERIFY(dlg.isVisible());
    QCOMPARE(rec.messages.back().buttons, MessageButtons::YesNo);
    QCOMPARE(Last(rec),
             std::string("Do you really want to exit this dialog without performing an operation?"));
    rec.answers = {MessageResult::Yes};
    dlg.reject();
    QVERIFY(!dlg.isVisible());
  }

  void optionDialogsValidate() {
    RecordingMessenger rec;
    ScopedMessenger scoped(rec);
    // Sampling: a start not below the stop is refused and the stored values come back.
    SamplingParams sampling;
    {
      CSamplingDialog d(sampling);
      d.show();
      Child<QLineEdit>(d, 1199)->setText(QStringLiteral("5"));
      Child<QLineEdit>(d, 1200)->setText(QStringLiteral("2"));
      d.accept();
      QCOMPARE(d.result(), int(QDialog::Rejected));
      QVERIFY(d.isVisible());
      QCOMPARE(rec.messages.back().caption, std::string("Error"));
      QCOMPARE(Last(rec), std::string("Start value must be less than Stop value"));
      QCOMPARE(Child<QLineEdit>(d, 1199)->text(), QStringLiteral("5"));  // the refused entry was stored
      Child<QLineEdit>(d, 1200)->setText(QStringLiteral("8"));
      d.accept();
      QCOMPARE(d.result(), int(QDialog::Accepted));
      QCOMPARE(sampling.stop, 8.0);
    }
    // FFT item: a negative harmonic is refused and shown made positive.
    FFTParams fft;
    CFFTParamsDialog d(fft);
    d.show();
    auto* item = Child<QLineEdit>(d, 1051);
    QCOMPARE(item->text(), QStringLiteral("5"));
    item->setText(QStringLiteral("-3"));
    d.accept();
    QVERIFY(d.isVisible());
    QCOMPARE(Last(rec), std::string("Harmonic value must be > 0."));
    QCOMPARE(item->text(), QStringLiteral("3"));
    item->setText(QStringLiteral("peak"));
    d.accept();
    QCOMPARE(fft.item, std::int32_t(kItemPeak));
    // The statistics parameters show and store the increment.
    ProbDistParams bins;
    CBinSizeDialog b(bins);
    QCOMPARE(Child<QLineEdit>(b, 1050)->text(), QStringLiteral("0.1"));
    Child<QLineEdit>(b, 1050)->setText(QStringLiteral("0.25"));
    b.accept();
    QCOMPARE(bins.increment, 0.25);
  }

  void expressionDefaultsThenNameInUse() {
    CurveStack stack;
    RecordingMessenger rec;
    ScopedMessenger scoped(rec);
    ExpressionSettings settings;
    CExpressionDlg dlg(stack, nullptr, settings);
    QCOMPARE(Child<QLineEdit>(dlg, 1175)->text(), QStringLiteral("expr"));
    QCOMPARE(Child<QLabel>(dlg, 1195)->text(), QStringLiteral("mag(x) ="));
    QVERIFY(!Child<QWidget>(dlg, 1178)->isEnabled());  // a waveform has one expression
    QVERIFY(!Child<QLineEdit>(dlg, 1190)->isEnabled());

    QVERIFY(dlg.OnDo());
    QCOMPARE(stack.size(), std::size_t(1));
    auto* w = dynamic_cast<PlotableStackObject*>(stack.at(0));
    QVERIFY(w);
    QCOMPARE(w->pointCount, 101u);
    QCOMPARE(w->fullName.str(), std::string("(expr    )(        )(        )(        )(EXPRESSION)(WAVE)"));
    QCOMPARE(w->x->samples[100], 100.0f);

    QVERIFY(!dlg.OnDo());
    QCOMPARE(Last(rec), std::string("Name is already in use"));
    QCOMPARE(rec.messages.back().caption, std::string("Error"));

    // Spectrum with two expressions; the spacing by count rewrites the step.
    Child<QRadioButton>(dlg, 1180)->click();
    QVERIFY(Child<QWidget>(dlg, 1178)->isEnabled());
    Child<QRadioButton>(dlg, 1188)->click();
    QVERIFY(Child<QLineEdit>(dlg, 1190)->isEnabled());
    Child<QLineEdit>(dlg, 1175)->setText(QStringLiteral("s"));
    Child<QLineEdit>(dlg, 1186)->setText(QStringLiteral("1"));
    Child<QLineEdit>(dlg, 1190)->setText(QStringLiteral("5"));
    QVERIFY(dlg.OnDo());
    QCOMPARE(Child<QLineEdit>(dlg, 1189)->text(), QStringLiteral("0.25"));
    QCOMPARE(settings.exprType, kTypeSpectrum);
  }

  void unitsKiloVoltsAndTypeRule() {
    CurveStack stack;
    RecordingMessenger rec;
    ScopedMessenger scoped(rec);
    StackObject* wave = AddSine(stack, "a wave");
    AddSpectrum(stack, "b spec");
    std::vector<StackObject*> changed;
    CUnitsDialog dlg(stack, [&](StackObject& c) { changed.push_back(&c); });
    auto* list = Child<CStackListBox>(dlg, 1010);
    auto* kilo = Child<QRadioButton>(dlg, 1027);
    QVERIFY(!kilo->isEnabled());
    QCOMPARE(Child<QListWidget>(dlg, 1011)->item(1)->text(), QStringLiteral("Voltage,Volts,V"));

    // A spectrum selected after the waveform beeps and is dropped.
    Pick(list, {0, 1});
    QCOMPARE(list->SelectedRows(), (std::vector<bool>{true, false}));
    QVERIFY(!rec.beeps.empty());
    QVERIFY(kilo->isEnabled());
    auto* items = Child<QListWidget>(dlg, 1012);
    QCOMPARE(items->count(), 2);
    QCOMPARE(items->currentRow(), 1);
    QCOMPARE(Child<QLabel>(dlg, 1070)->text(), QStringLiteral("Voltage (V)"));

    kilo->click();
    QCOMPARE(Child<QLabel>(dlg, 1070)->text(), QStringLiteral("Voltage (kV)"));
    QCOMPARE(Child<QLabel>(dlg, 1071)->text(), QStringLiteral("1e+03"));
    QCOMPARE(wave->units[1].prefixCode, std::uint16_t(kPrefixNone));  // nothing changes before Apply
    QTest::mouseClick(Child<QPushButton>(dlg, 1081), Qt::LeftButton);
    QCOMPARE(wave->units[1].prefixCode, std::uint16_t(kPrefixKilo));
    QCOMPARE(dynamic_cast<PlotableStackObject*>(wave)->y->displayScale, 1e-3f);
    QCOMPARE(changed, std::vector<StackObject*>{wave});

    // Nothing selected: the controls go grey and Apply only beeps.
    list->clearSelection();
    QVERIFY(!kilo->isEnabled());
    QCOMPARE(Child<QLabel>(dlg, 1070)->text(), QString());
    const std::size_t beeps = rec.beeps.size();
    QTest::mouseClick(Child<QPushButton>(dlg, 1081), Qt::LeftButton);
    QCOMPARE(rec.beeps.size(), beeps + 1);
    QCOMPARE(changed.size(), std::size_t(1));
  }

  void unitsApplyRetitlesOpenGraphsAtOnce() {
    Workspace ws;
    RecordingMessenger rec;
    ScopedMessenger scoped(rec);
    AddSine(ws.stack(), "v");
    QMdiArea area;
    ViewerContext context{nullptr, &area, &ws};
    OpenGraphWindow(GraphRequest{{0}, 0}, context);
    GraphWindow* graph = ActiveGraphWindow(&area);
    QVERIFY(graph);
    const auto yTitle = [&] { return graph->document().BuildPlan().yAxes.at(0).title; };
    QVERIFY(yTitle().find("(V)") != std::string::npos);
    std::string titleAfterApply;
    SetStackDialogRunner([&](QDialog& d) {
      Pick(Child<CStackListBox>(d, 1010), {0});
      Child<QRadioButton>(d, 1027)->click();  // kilo
      QTest::mouseClick(Child<QPushButton>(d, 1081), Qt::LeftButton);
      titleAfterApply = yTitle();  // the dialog is still open
      return int(QDialog::Rejected);
    });
    QVERIFY(RunStackDialogCommand(cmd::kUnits, context));
    QVERIFY2(titleAfterApply.find("(kV)") != std::string::npos, titleAfterApply.c_str());
  }

  void baseQuantitiesPerUnitizeOnTyping() {
    CurveStack stack;
    RecordingMessenger rec;
    ScopedMessenger scoped(rec);
    StackObject* wave = AddSine(stack, "a wave");
    int changed = 0;
    CPerUnitDialog dlg(stack, [&](StackObject&) { ++changed; });
    auto* value = Child<QLineEdit>(dlg, 1049);
    auto* check = Child<QCheckBox>(dlg, 1030);
    auto* apply = Child<QPushButton>(dlg, 1081);
    QVERIFY(!value->isEnabled());
    QVERIFY(!apply->isEnabled());
    Pick(Child<CStackListBox>(dlg, 1009), {0});
    QVERIFY(apply->isEnabled());
    QCOMPARE(value->text(), QStringLiteral("1"));
    QVERIFY(!check->isChecked());
    value->selectAll();
    QTest::keyClicks(value, QStringLiteral("230"));
    QVERIFY(check->isChecked());  // typing a value turns the base on
    Child<QRadioButton>(dlg, 1021)->click();
    QTest::mouseClick(apply, Qt::LeftButton);
    QCOMPARE(changed, 1);
    QVERIFY(wave->bases[1].enabled);
    QCOMPARE(wave->bases[1].baseValue, 230.0);
    QCOMPARE(wave->bases[1].baseForm, std::uint16_t(1));
    QVERIFY(std::abs(dynamic_cast<PlotableStackObject*>(wave)->y->displayScale -
                     1.0 / (230 * std::sqrt(2.0))) < 1e-9);
  }

  void discardCommandRemovesChosenCurves() {
    Workspace ws;
    RecordingMessenger rec;
    ScopedMessenger scoped(rec);
    AddSine(ws.stack(), "a");
    AddSine(ws.stack(), "b");
    AddSine(ws.stack(), "c");
    ViewerContext context{nullptr, nullptr, &ws};
    // Cancel removes nothing, even with rows selected.
    SetStackDialogRunner([](QDialog& d) {
      QTest::mouseClick(Child<QPushButton>(d, 1006), Qt::LeftButton);
      return int(QDialog::Rejected);
    });
    QVERIFY(RunStackDialogCommand(cmd::kDiscard, context));
    QCOMPARE(ws.stack().size(), std::size_t(3));
    // "All", then "None", then the first and last rows: OK removes those two.
    SetStackDialogRunner([](QDialog& d) {
      auto* list = Child<CStackListBox>(d, 1009);
      QTest::mouseClick(Child<QPushButton>(d, 1006), Qt::LeftButton);
      if (list->SelectedRows() != std::vector<bool>{true, true, true}) return int(QDialog::Rejected);
      QTest::mouseClick(Child<QPushButton>(d, 1007), Qt::LeftButton);
      Pick(list, {0, 2});
      d.accept();
      return d.result();
    });
    QVERIFY(RunStackDialogCommand(cmd::kDiscard, context));
    QCOMPARE(ws.stack().size(), std::size_t(1));
    QCOMPARE(ws.stack().at(0)->name1.str(), std::string("b"));
    QVERIFY(!RunStackDialogCommand(cmd::kOpen, context));  // not ours
  }

  // A long sliding FFT from the dialog shows the progress window; its Cancel stops the work,
  // nothing is added, no message follows and the dialog goes on working.
  void calculatorSlidingFftCancelsFromProgressWindow() {
    CurveStack stack;
    AddSine(stack, "long", 100.0, 300000);  // 3 million samples
    CalcOptions options;
    options.fft.fftType = 1;
    options.fft.step = 1e-4f;  // a window per sample: several seconds of work
    options.fft.item = 1;
    CVeskCalcDialog dlg(stack, nullptr, options);
    dlg.show();
    QtMessenger messenger(&dlg);
    ScopedMessenger scoped(messenger);

    bool pressed = false;
    QStringList captions;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* progress = qobject_cast<QProgressDialog*>(w);
        if (!progress || !progress->isVisible() || pressed) continue;
        captions << progress->windowTitle() << progress->labelText();
        for (auto* button : progress->findChildren<QPushButton*>())
          if (button->text() == QStringLiteral("Cancel")) {
            button->click();
            pressed = true;
          }
      }
      // Any message box would wait for a click: record it and close it.
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
          captions << QStringLiteral("message: ") + box->text();
          box->reject();
        }
    });
    timer.start();

    Child<QListWidget>(dlg, 1086)->setCurrentRow(kOpFFT);
    Pick(Child<CStackListBox>(dlg, 1084), {0});
    Child<QLineEdit>(dlg, 1051)->setText(QStringLiteral("slide"));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(Child<QPushButton>(dlg, 1060), Qt::LeftButton);
    timer.stop();
    QVERIFY(pressed);
    QCOMPARE(captions.mid(0, 2), (QStringList{QStringLiteral("VESK Progress Indicator"),
                                              QStringLiteral("Computing sliding FFT...")}));
    QCOMPARE(captions.size(), 2);  // no message box after the cancel
    QVERIFY(clock.elapsed() < 20000);
    QCOMPARE(stack.size(), std::size_t(1));
    QVERIFY(!dlg.model().LastResult());
    QVERIFY(!messenger.progressDialog());

    // The calculator still works: a short operation on the same curve.
    Child<QListWidget>(dlg, 1086)->setCurrentRow(kOpNegate);
    Pick(Child<CStackListBox>(dlg, 1084), {0});
    Child<QLineEdit>(dlg, 1051)->setText(QStringLiteral("neg"));
    QTest::mouseClick(Child<QPushButton>(dlg, 1060), Qt::LeftButton);
    QCOMPARE(stack.size(), std::size_t(2));
    QVERIFY(dlg.model().LastResult());
    dlg.hide();
  }

  void calculatorCommandAddsToWorkspaceStack() {
    Workspace ws;
    RecordingMessenger rec;
    ScopedMessenger scoped(rec);
    AddSine(ws.stack(), "v");
    ViewerContext context{nullptr, nullptr, &ws};
    SetStackDialogRunner([](QDialog& d) {
      auto& calc = dynamic_cast<CVeskCalcDialog&>(d);
      Child<QListWidget>(d, 1086)->setCurrentRow(kOpNegate);
      Child<QLineEdit>(d, 1051)->setText(QStringLiteral("neg"));
      calc.OnDo();
      return int(QDialog::Accepted);
    });
    QVERIFY(RunStackDialogCommand(cmd::kVeskCalc, context));
    QCOMPARE(ws.stack().size(), std::size_t(2));
    QCOMPARE(ws.stack().at(1)->fullName.str(),
             std::string("(Neg(v)  )(neg     )(        )(        )(DERIVED )(WAVE)"));  // proposed, typed
  }

  void preferencesCommandWritesOnOkOnly() {
    QTemporaryDir dir;
    const std::string ini = (dir.path() + QStringLiteral("/VESK.INI")).toStdString();
    IniStore::SetPathOverride(ini);
    ProgramPreferences() = PreferenceSettings{};
    ProgramPreferences().settingsPath = ini;
    RecordingMessenger rec;
    ScopedMessenger scoped(rec);
    ViewerContext context{};

    // Out of range: refused with the range, the dialog stays; then Cancel: nothing written.
    SetStackDialogRunner([](QDialog& d) {
      Child<QLineEdit>(d, 1108)->setText(QStringLiteral("500"));
      d.accept();
      return d.result();
    });
    QVERIFY(RunStackDialogCommand(cmd::kPreferences, context));
    QCOMPARE(Last(rec), std::string("Please enter a number between 0.1 and 440."));
    QCOMPARE(ProgramPreferences().BaseFrequency, 60.0);
    QVERIFY(!QFile::exists(QString::fromStdString(ini)));

    SetStackDialogRunner([](QDialog& d) {
      Child<QRadioButton>(d, 1101)->click();
      if (Child<QLineEdit>(d, 1106)->text() != QStringLiteral("152")) return int(QDialog::Rejected);
      Child<QLineEdit>(d, 1108)->setText(QStringLiteral("50"));
      Child<QListWidget>(d, 1009)->setCurrentRow(7);  // "Curve 2"
      auto& prefs = dynamic_cast<CPreferencesDialog&>(d);
      prefs.model().SetSelectedColor(0x0000FF);
      QTest::mouseClick(Child<QPushButton>(d, 1060), Qt::LeftButton);  // colours back to defaults
      Child<QCheckBox>(d, 1035)->setChecked(false);
      // The program options that had no control before.
      auto* dates = d.findChild<QComboBox*>(QStringLiteral("dateFormat"));
      if (!dates || dates->currentData().toString() != QStringLiteral("iso")) return int(QDialog::Rejected);
      dates->setCurrentIndex(dates->findData(QStringLiteral("locale")));
      d.findChild<QCheckBox*>(QStringLiteral("proposeNames"))->setChecked(false);
      d.findChild<QCheckBox*>(QStringLiteral("openOnLastType"))->setChecked(true);
      d.findChild<QCheckBox*>(QStringLiteral("aboutAtStart"))->setChecked(true);
      d.accept();
      return d.result();
    });
    QVERIFY(RunStackDialogCommand(cmd::kPreferences, context));
    QCOMPARE(ProgramPreferences().BaseFrequency, 50.0);
    QCOMPARE(ProgramPreferences().WmfInches, 0);
    QCOMPARE(ProgramPreferences().LegendActive, 0);
    QCOMPARE(ProgramPreferences().colors[PreferenceSettings::kCurve1 + 1], 0x005ED5u);  // contrast palette
    PreferenceSettings reread;
    reread.settingsPath = ini;
    QVERIFY(reread.Load());
    QCOMPARE(reread.BaseFrequency, 50.0);
    QCOMPARE(reread.WmfX, 152.0);
    QCOMPARE(reread.DateFormat, std::string("locale"));
    QCOMPARE(reread.CalcProposeNames, 0);
    QCOMPARE(reread.ShowAboutAtStart, 1);
    QCOMPARE(ProgramDateStyle(), DateStyle::Locale);  // in force at once
    // Where the Open dialog looks for it.
    IniStore file(ini);
    QVERIFY(file.Load());
    QCOMPARE(file.GetString("Settings", "OpenOnLastType", ""), std::string("1"));
    SetProgramDateStyle(DateStyle::Iso);
    IniStore::SetPathOverride(std::nullopt);
  }
};

QTEST_MAIN(StackDialogsTest)
#include "StackDialogsTest.moc"
