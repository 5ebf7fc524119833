// The load dialog of harmonic simulation results: the source modes, the fundamental with its
// checks, the solution box and the group list's own buttons carried into the model on OK; and the
// frame keeping the workspace's base frequency equal to the preferences'.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

#include "base/Messenger.h"
#include "tests/readers/ShoWriter.h"
#include "tests/ui/UiTestSupport.h"
#include "vesk32/app/SettingsStore.h"
#include "vesk32/app/ui/MainFrame.h"
#include "vesk32/app/ui/WorkspaceViewerBackend.h"
#include "vesk32/graphs/PreferencesModel.h"
#include "vesk32/readers/ui/LoadDialog.h"
#include "vesk32/stack/PlotableStackObject.h"

using namespace vesk;

namespace {

LoadList List(int control, const std::string& title, const std::vector<std::string>& names) {
  LoadList l;
  l.controlId = control;
  l.title = title;
  for (const std::string& n : names) {
    LoadRow r;
    r.text = n;
    r.names.name1 = n;
    l.rows.push_back(r);
  }
  return l;
}

// What a harmonic reader's BuildLoadDialog gives: voltages, currents, source groups (the first
// selected), the options at their starting values with the base frequency 50 Hz.
LoadDialogModel HarmonicModel(bool ztone) {
  LoadDialogModel m;
  m.templateId = ztone ? 167 : 130;
  m.title = ztone ? "Load Ztone Data" : "Load Veloran Data";
  m.greyConflicts = false;
  m.lists.push_back(List(1010, ztone ? "Node Voltages:" : "Voltages:", {"BUS1", "BUS2"}));
  m.lists.push_back(List(1011, ztone ? "Device Currents:" : "Currents:", {"BUS1.BUS2"}));
  LoadList groups = List(1012, ztone ? "Sources:" : "Source Groups:", {"G1", "G2", "G3"});
  groups.quantities = false;
  groups.noneButtonText = ztone ? "None" : "Base";
  groups.rows[0].selected = true;
  m.lists.push_back(groups);
  HarmonicOptions h;
  h.fundamental.frequency = 50.0;
  if (ztone) {
    h.hasSolutionBox = true;
    h.modeTexts = {"Load &Individual", "Load &SUM", "Load &RSS"};
    h.specifyLabel = "Specify Values:";
    h.frequencyLabel = "Freq:";
  }
  m.harmonic = h;
  return m;
}

bool HasLabel(const QWidget& w, const QString& text) {
  for (const QLabel* l : w.findChildren<QLabel*>())
    if (l->text() == text) return true;
  return false;
}

}  // namespace

class HarmonicLoadDialogTest : public QObject {
  Q_OBJECT

 private slots:
  // The words come from the model: the Veloran and Ztone dialogs differ in them, and a dialog
  // without harmonic options shows none of these controls.
  void textsFromTheModel() {
    struct Case {
      bool ztone;
      QString individual, frequencyLabel, groupsSecondButton;
      bool specify, box;
    };
    for (const Case& c : {Case{false, "Load Individual", "At Freq:", "Base", false, false},
                          Case{true, "Load &Individual", "Freq:", "None", true, true}}) {
      LoadDialogModel m = HarmonicModel(c.ztone);
      CLoadDialog d(m);
      QVERIFY(d.modeButton(SourceMode::Individual));
      QCOMPARE(d.modeButton(SourceMode::Individual)->text(), c.individual);
      QVERIFY(d.modeButton(SourceMode::Individual)->isChecked());
      QVERIFY(d.useCalculatedButton()->isChecked());
      QCOMPARE(HasLabel(d, c.frequencyLabel), true);
      QCOMPARE(HasLabel(d, QStringLiteral("Specify Values:")), c.specify);
      QCOMPARE(d.solutionBox() != nullptr, c.box);
      QCOMPARE(d.listNoneButton(2)->text(), c.groupsSecondButton);
      QCOMPARE(d.fundamentalEdit(2)->text(), QStringLiteral("50"));  // the base frequency
      QCOMPARE(d.listCount(), std::size_t(3));
      QVERIFY(d.listView(2)->selectionModel()->isRowSelected(0, QModelIndex()));
    }
    LoadDialogModel plain;
    plain.lists.push_back(List(1009, "Channels:", {"Va"}));
    CLoadDialog d(plain);
    QVERIFY(!d.modeButton(SourceMode::Sum));
    QVERIFY(!d.useCalculatedButton());
    QVERIFY(!d.solutionBox());
    QVERIFY(d.findChildren<QGroupBox*>().isEmpty());
  }

  // The edits take input only while "Replace Calculated" is chosen.
  void editsFollowReplace() {
    LoadDialogModel m = HarmonicModel(false);
    CLoadDialog d(m);
    auto enabled = [&] {
      std::vector<bool> out;
      for (std::size_t k = 0; k < 3; ++k) out.push_back(d.fundamentalEdit(k)->isEnabled());
      return out;
    };
    QCOMPARE(enabled(), std::vector<bool>(3, false));
    d.replaceCalculatedButton()->click();
    QCOMPARE(enabled(), std::vector<bool>(3, true));
    d.useCalculatedButton()->click();
    QCOMPARE(enabled(), std::vector<bool>(3, false));
  }

  // OK carries every choice into the caller's model; before OK the caller's model is untouched.
  void choicesReachTheModelOnOk() {
    struct Case {
      bool ztone;
      SourceMode mode;
      bool replace, solution;
      QString mag, ang, freq;
      double wantMag, wantAng, wantFreq;  // the model's values after OK
    };
    const Case cases[] = {
        {false, SourceMode::Sum, true, false, "2.5", "-30", "60", 2.5, -30.0, 60.0},
        {false, SourceMode::Rss, false, false, "9", "9", "9", 1.0, 0.0, 50.0},  // unused edits keep
        {true, SourceMode::Rss, true, true, "1e-3", "360", "49.95", 1e-3, 360.0, 49.95},
        {true, SourceMode::Individual, false, false, "x", "y", "z", 1.0, 0.0, 50.0},
    };
    for (const Case& c : cases) {
      RecordingMessenger rec;
      ScopedMessenger scope(rec);
      LoadDialogModel m = HarmonicModel(c.ztone);
      CLoadDialog d(m);
      d.show();
      d.modeButton(c.mode)->click();
      if (c.replace) d.replaceCalculatedButton()->click();
      d.fundamentalEdit(0)->setText(c.mag);
      d.fundamentalEdit(1)->setText(c.ang);
      d.fundamentalEdit(2)->setText(c.freq);
      if (c.solution) d.solutionBox()->click();
      d.SetRowSelected(0, 1, true);
      d.SetRowSelected(2, 2, true);
      QCOMPARE(m.harmonic->mode, SourceMode::Individual);  // nothing written back yet
      d.okButton()->click();
      QVERIFY(!d.isVisible());
      QCOMPARE(d.result(), int(QDialog::Accepted));
      QVERIFY(rec.messages.empty());
      QCOMPARE(m.harmonic->mode, c.mode);
      QCOMPARE(m.harmonic->fundamental.replace, c.replace);
      QCOMPARE(m.harmonic->fundamental.magnitude, c.wantMag);
      QCOMPARE(m.harmonic->fundamental.angleDegrees, c.wantAng);
      QCOMPARE(m.harmonic->fundamental.frequency, c.wantFreq);
      QCOMPARE(m.harmonic->harmonicSolution, c.solution);
      QCOMPARE(m.lists[0].SelectedRows(), (std::vector<std::size_t>{1}));
      QCOMPARE(m.ChosenGroups(), (std::vector<std::size_t>{0, 2}));
    }
  }

  // A refused fundamental shows the model's message, keeps the dialog open with the user's text
  // and puts the focus on the edit the message is about; the caller's model keeps its values.
  void refusedFundamentalKeepsTheDialogOpen() {
    struct Case {
      QString mag, ang, freq;
      std::string message;
      std::size_t focus;
    };
    const std::string mag = "User-specified fundamental magnitude must be greater than zero.";
    const std::string ang = "User-specified fundamental angle must lie between -360 and 360 degrees.";
    const std::string freq = "User-specified fundamental frequency must be greater than zero.";
    const Case cases[] = {
        {"0", "0", "60", mag, 0},     {"-1", "400", "0", mag, 0},  {"abc", "0", "60", mag, 0},
        {"1", "360.5", "60", ang, 1}, {"1", "-361", "60", ang, 1}, {"1", "", "60", ang, 1},
        {"1", "-360", "0", freq, 2},  {"1", "0", "-60", freq, 2},  {"1", "0", "6O", freq, 2},
    };
    for (const Case& c : cases) {
      RecordingMessenger rec;
      ScopedMessenger scope(rec);
      LoadDialogModel m = HarmonicModel(true);
      CLoadDialog d(m);
      d.show();
      QVERIFY(QTest::qWaitForWindowExposed(&d));
      d.replaceCalculatedButton()->click();
      d.fundamentalEdit(0)->setText(c.mag);
      d.fundamentalEdit(1)->setText(c.ang);
      d.fundamentalEdit(2)->setText(c.freq);
      d.okButton()->click();
      QVERIFY(d.isVisible());
      QCOMPARE(rec.Texts(), std::vector<std::string>{c.message});
      QCOMPARE(rec.messages[0].icon, MessageIcon::Exclamation);
      QCOMPARE(d.fundamentalEdit(0)->text(), c.mag);
      QTRY_VERIFY(d.fundamentalEdit(c.focus)->hasFocus());
      QCOMPARE(m.harmonic->fundamental.replace, false);
      QCOMPARE(m.harmonic->fundamental.magnitude, 1.0);
    }
  }

  // The group list's second button: "Base" keeps the first group, "None" clears; "&None" for
  // every list keeps the first group only where the button is "Base"; OK with no group chosen
  // takes the first.
  void groupButtons() {
    struct Case {
      bool ztone;
      std::vector<std::size_t> afterSecondButton, afterNoneForAll;
    };
    for (const Case& c : {Case{false, {0}, {0}}, Case{true, {}, {}}}) {
      LoadDialogModel m = HarmonicModel(c.ztone);
      CLoadDialog d(m);
      d.show();
      d.listAllButton(2)->click();
      QCOMPARE(d.working().lists[2].SelectedRows(), (std::vector<std::size_t>{0, 1, 2}));
      d.listNoneButton(2)->click();
      QCOMPARE(d.working().lists[2].SelectedRows(), c.afterSecondButton);
      QCOMPARE(d.listView(2)->selectionModel()->selectedRows().size(), qsizetype(c.afterSecondButton.size()));
      d.allButton()->click();
      QCOMPARE(d.working().SelectedCount(), std::size_t(6));
      d.noneButton()->click();
      QCOMPARE(d.working().lists[0].SelectedRows(), std::vector<std::size_t>{});
      QCOMPARE(d.working().lists[2].SelectedRows(), c.afterNoneForAll);
      d.SetRowSelected(2, 0, false);
      d.SetRowSelected(0, 0, true);
      d.okButton()->click();
      QCOMPARE(d.result(), int(QDialog::Accepted));
      QCOMPARE(m.lists[2].SelectedRows(), (std::vector<std::size_t>{0}));
    }
  }

  // The workspace reads the base frequency of the preferences whenever the frame works on it, so
  // a change in Preferences reaches the next load; a damaged value keeps the last good one.
  void baseFrequencyFollowsThePreferences() {
    const double saved = ProgramPreferences().BaseFrequency;
    ProgramPreferences().GraphAfterLoading = 0;
    ProgramPreferences().BaseFrequency = 50.0;
    MemorySettingsStore settings;
    CMainFrame frame(settings, nullptr);
    auto* backend = dynamic_cast<WorkspaceViewerBackend*>(&frame.backend());
    QVERIFY(backend);
    RecordingMessenger rec;  // "no current file" from the loads below
    ScopedMessenger scope(rec);
    QCOMPARE(backend->workspace().baseFrequency, 50.0);
    struct Step {
      double preference, want;
    };
    for (const Step& s : {Step{60.0, 60.0}, Step{16.7, 16.7}, Step{0.0, 16.7}, Step{-5.0, 16.7}}) {
      ProgramPreferences().BaseFrequency = s.preference;
      backend->LoadCurrent();
      QCOMPARE(backend->workspace().baseFrequency, s.want);
    }
    ProgramPreferences().BaseFrequency = 25.0;
    backend->LoadNamed("0 BUS1");
    QCOMPARE(backend->workspace().baseFrequency, 25.0);
    ProgramPreferences().BaseFrequency = saved;
  }

  // Through the real reader: with a base frequency of 50 Hz in the preferences the dialog's
  // frequency starts at 50, and RSS averages the groups' magnitudes at 50 Hz (with 60 Hz there
  // would be no fundamental among 50, 150 and 250 Hz and the root sum of squares instead).
  void veloranDialogAndCurvesUseThePreferencesBase() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    test::ShoFile s;
    s.frequencies = {50.0, 150.0, 250.0};
    s.voltages = {"BUS1"};
    s.currents = {"BUS1.BUS2"};
    s.groups = {"A", "B"};
    s.value = [](test::ShoKind, int g, int, int, int f) -> std::complex<double> {
      return g == 0 ? std::complex<double>(f == 0 ? 1.0 : 3.0, 0.0)
                    : std::complex<double>(0.0, f == 0 ? 3.0 : 4.0);
    };
    const std::vector<std::uint8_t> bytes = test::WriteSho(s);
    const std::string path = dir.path().toStdString() + "/case1.sho";
    uitest::Write(path, std::string(bytes.begin(), bytes.end()));

    const double saved = ProgramPreferences().BaseFrequency;
    ProgramPreferences().GraphAfterLoading = 0;
    ProgramPreferences().BaseFrequency = 50.0;
    MemorySettingsStore settings;
    CMainFrame frame(settings, nullptr);
    auto* backend = dynamic_cast<WorkspaceViewerBackend*>(&frame.backend());
    QVERIFY(backend);
    RecordingMessenger rec;
    ScopedMessenger scope(rec);
    QCOMPARE(backend->OpenPath(path), 0);
    QString startFrequency;
    uitest::WhenShown<CLoadDialog>([&](CLoadDialog* d) {
      startFrequency = d->fundamentalEdit(2)->text();
      d->SetRowSelected(0, 0, true);
      d->listAllButton(2)->click();
      d->modeButton(SourceMode::Rss)->click();
      d->okButton()->click();
    });
    backend->LoadCurrent();
    ProgramPreferences().BaseFrequency = saved;
    QCOMPARE(startFrequency, QStringLiteral("50"));
    QCOMPARE(rec.Texts(), std::vector<std::string>{});
    const std::vector<StackObject*> curves = backend->workspace().stack().Snapshot();
    QCOMPARE(curves.size(), std::size_t(1));
    auto* c = dynamic_cast<PlotableStackObject*>(curves[0]);
    QVERIFY(c);
    QVERIFY(c->name3.str().starts_with("RSS"));
    QCOMPARE(c->pointCount, std::uint32_t(3));
    QCOMPARE(c->y->samples[0], 2.0f);  // (1 + 3) / 2 at the fundamental
    QCOMPARE(c->y->samples[1], 5.0f);  // sqrt(3^2 + 4^2)
    QCOMPARE(c->bases[0].baseValue, 50.0);
  }
};

QTEST_MAIN(HarmonicLoadDialogTest)
#include "HarmonicLoadDialogTest.moc"
