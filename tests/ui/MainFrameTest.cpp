// The main frame over a recording backend: enabling, command-line files, macros, recent files,
// paste and the Load command.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

#include "base/StringTable.h"
#include "tests/ui/FakeViewerBackend.h"
#include "vesk32/app/CommandTable.h"
#include "vesk32/app/ui/AboutDlg.h"
#include "vesk32/app/ui/MainFrame.h"

using namespace vesk;
using vesk::test::FakeBackendLog;
using vesk::test::FakeViewerBackend;

// Each private slot is one Qt test. Every slot builds its own CMainFrame over a FakeViewerBackend
// that writes into a FakeBackendLog, so the checks read that log instead of loading real data. The
// temporary folder dir_ lives as long as the test object and is shared by all slots.
class MainFrameTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // Paths built from this have no trailing separator, so callers append "/name".
  std::string Dir() const { return dir_.path().toStdString(); }

  // A frame whose data folder is the temporary folder.
  std::unique_ptr<CMainFrame> MakeFrame(MemorySettingsStore& settings, FakeBackendLog& log,
                                        std::vector<std::string> openable, std::vector<std::string> curves) {
    // PATH is written before the frame is constructed, so the frame sees the temporary folder from
    // the start. The trailing slash matches the form the frame stores itself, as
    // afterOpenStepsAndFailures shows with "/runs/".
    settings.SetString("General", "PATH", Dir() + "/");
    // openable lists the paths the fake backend will open; any other path ends in log.failed.
    // curves lists the curve names the fake reports.
    return std::make_unique<CMainFrame>(
        settings, std::make_unique<FakeViewerBackend>(log, std::move(openable), std::move(curves)));
  }

  // The null check comes first, so an id with no action counts as disabled instead of being
  // dereferenced.
  static bool Enabled(CMainFrame& f, unsigned id) { return f.action(id) && f.action(id)->isEnabled(); }

 private slots:
  // With no file open, the stack and graph commands are off while Expression and Open stay on.
  // Opening a file turns the stack commands on, and Export and Cascade follow whether an MDI child
  // is active.
  void enablingFollowsStackAndActiveWindow() {
    MemorySettingsStore settings;
    FakeBackendLog log;
    auto frame = MakeFrame(settings, log, {Dir() + "/a.pl4"}, {"VA", "IA"});
    RecordingMessenger rec;
    ScopedMessenger scoped(rec);
    // QVERIFY2 prints the id of any command that is wrongly enabled.
    for (unsigned id : {cmd::kDiscard, cmd::kRefresh, cmd::kUnits, cmd::kBaseQuantities, cmd::kVeskCalc,
                        cmd::kNewGraph, cmd::kTableSelect, cmd::kLoad, cmd::kExport, cmd::kScale})
      QVERIFY2(!Enabled(*frame, id), qPrintable(QString::number(id)));
    QVERIFY(Enabled(*frame, cmd::kExpression));
    QVERIFY(Enabled(*frame, cmd::kOpen));

    // A disabled command does nothing even when called directly.
    QVERIFY(!frame->RunCommand(cmd::kDiscard));
    // The empty log proves the refused RunCommand never reached the backend.
    QVERIFY(log.commands.empty());

    QVERIFY(frame->OpenDocument(QString::fromStdString(Dir() + "/a.pl4")));
    // OpenDocument posts the load instead of running it, so QTRY_COMPARE polls the event loop
    // until the load arrives.
    QTRY_COMPARE(log.loads, 1);  // the after-open steps post Stack/Load
    // This refreshes the action states, so the checks below see the opened file and not the empty
    // start.
    frame->UpdateCommandStates();
    for (unsigned id : {cmd::kDiscard, cmd::kUnits, cmd::kVeskCalc, cmd::kNewGraph, cmd::kLoad})
      QVERIFY2(Enabled(*frame, id), qPrintable(QString::number(id)));
    // Export still depends on an active table window, not on the stack.
    QVERIFY(!Enabled(*frame, cmd::kExport));

    // A table window becomes active: Export on, graph commands still off.
    auto* table = new QLabel(QStringLiteral("table"));
    // The frame turns on Export for a child carrying this "veskKind" property; the plain QLabel
    // has nothing else marking it as a table.
    table->setProperty("veskKind", QStringLiteral("table"));
    QMdiSubWindow* sub = frame->mdiArea()->addSubWindow(table);
    // Both the frame and the child are shown before activation. The active window is then polled
    // with QTRY_VERIFY, because activation reaches the frame through the event loop.
    frame->show();
    sub->show();
    frame->mdiArea()->setActiveSubWindow(sub);
    QTRY_VERIFY(Enabled(*frame, cmd::kExport));
    QVERIFY(!Enabled(*frame, cmd::kScale));
    QVERIFY(Enabled(*frame, cmd::kCascade));
    // Close All is enabled while a window exists. The closing completes later, so the window list
    // is polled until it is empty.
    QVERIFY(frame->RunCommand(cmd::kCloseAll));
    QTRY_VERIFY(frame->mdiArea()->subWindowList().isEmpty());
    QVERIFY(!Enabled(*frame, cmd::kExport));
    QVERIFY(!Enabled(*frame, cmd::kCascade));

    // Discard now reaches the backend, and the log records the command by its numeric id.
    QVERIFY(frame->RunCommand(cmd::kDiscard));
    QCOMPARE(log.commands, (std::vector<std::string>{"32776"}));
  }

  // A path that fails leaves the title and the recent list untouched. A good path sets the title,
  // stores its folder as PATH and itself as Settings/File1, and posts a load.
  void afterOpenStepsAndFailures() {
    MemorySettingsStore settings;
    FakeBackendLog log;
    const std::string good = Dir() + "/runs/case1.pl4";
    auto frame = MakeFrame(settings, log, {good}, {"VA"});
    RecordingMessenger rec;
    ScopedMessenger scoped(rec);

    // missing.pl4 is not in the openable list, so the fake backend refuses it.
    QVERIFY(!frame->OpenFromCommandLine(QString::fromStdString(Dir() + "/missing.pl4")));
    QCOMPARE(log.failed, (std::vector<std::string>{Dir() + "/missing.pl4"}));
    QVERIFY(frame->recentFiles().entries().empty());
    QCOMPARE(frame->windowTitle(), QStringLiteral("VESK"));

    QVERIFY(frame->OpenFromCommandLine(QString::fromStdString(good)));
    QCOMPARE(frame->windowTitle(), QStringLiteral("VESK - case1.pl4"));
    // PATH becomes the opened file's own folder, with a trailing slash, replacing the temporary
    // folder MakeFrame wrote.
    QCOMPARE(settings.GetString("General", "PATH", ""), Dir() + "/runs/");
    QCOMPARE(settings.GetString("Settings", "File1", ""), good);
    QTRY_COMPARE(log.loads, 1);

    // Stack/Load is disabled without a current file.
    FakeBackendLog log2;
    MemorySettingsStore settings2;
    // Fresh settings and a fresh log keep the first frame's recent list and load count out of
    // these checks.
    auto empty = MakeFrame(settings2, log2, {}, {});
    RecordingMessenger rec2;
    ScopedMessenger scoped2(rec2);
    empty->UpdateCommandStates();
    // RunCommand returns false for a disabled command.
    QVERIFY(!empty->RunCommand(cmd::kLoad));  // disabled without a file
    // A recent entry that no longer opens is removed from the list.
    settings2.SetString("Settings", "File1", Dir() + "/gone.pl4");
    FakeBackendLog log3;
    auto again = MakeFrame(settings2, log3, {}, {});
    QCOMPARE(again->recentFiles().entries().size(), std::size_t(1));
    // kRecentFirst tries the first recent entry. The fake has nothing it can open, so the entry is
    // dropped from both the list and the stored File1.
    QVERIFY(again->RunCommand(cmd::kRecentFirst));
    QVERIFY(again->recentFiles().entries().empty());
    QVERIFY(settings2.GetString("Settings", "File1", "").empty());
  }

  // A .TM file given on the command line runs as a macro. "open" opens the data file, "load"
  // passes its names as one string, and quickgraph(all,4) makes one graph per curve with layout 4.
  void macroFromCommandLineMakesOneGraphPerCurve() {
    MemorySettingsStore settings;
    FakeBackendLog log;
    const std::string sho = Dir() + "/case1.sho";
    auto frame = MakeFrame(settings, log, {sho}, {"V1", "V2", "I3"});
    RecordingMessenger rec;
    ScopedMessenger scoped(rec);
    const std::string macro = Dir() + "/run.TM";
    // The lines end in CRLF, and the checks below show all three commands are still read.
    std::ofstream(macro) << "open " << sho << "\r\nload V1 V2 I3\r\nquickgraph(all,4)\r\n";

    QVERIFY(frame->OpenFromCommandLine(QString::fromStdString(macro)));
    QCOMPARE(log.opened, (std::vector<std::string>{sho}));
    QCOMPARE(log.loadNamed, (std::vector<std::string>{"V1 V2 I3"}));
    QCOMPARE(log.graphs.size(), std::size_t(3));
    for (std::size_t i = 0; i < 3; ++i) {
      QCOMPARE(log.graphs[i].curves, (std::vector<std::size_t>{i}));
      QCOMPARE(log.graphs[i].layout, 4);
    }
    QCOMPARE(frame->windowTitle(), QStringLiteral("VESK - case1.sho"));
    // The recent list gets the macro path, while the title names the data file the macro opened.
    QCOMPARE(frame->recentFiles().entries().front(), macro);
    // The short wait lets any posted load run, so the zero below means no load was posted, not
    // that one was still pending.
    QTest::qWait(20);
    QCOMPARE(log.loads, 0);  // a macro's open posts no load dialog

    // An unreadable macro still goes on the recent list.
    QVERIFY(!frame->RunMacro(QString::fromStdString(Dir() + "/none.tm")));
    QCOMPARE(frame->recentFiles().entries().front(), Dir() + "/none.tm");
  }

  // Clipboard text without separators is refused with one message and one beep. CSV text becomes
  // curves, with voltages and currents graphed apart.
  void pasteGraphsVoltagesAndCurrentsApart() {
    MemorySettingsStore settings;
    FakeBackendLog log;
    auto frame = MakeFrame(settings, log, {}, {});
    RecordingMessenger rec;
    ScopedMessenger scoped(rec);

    QApplication::clipboard()->setText(QStringLiteral("no separators here"));
    QVERIFY(frame->RunCommand(cmd::kPasteVantro));
    QCOMPARE(rec.Texts(),
             (std::vector<std::string>{"Bad clipboard format. Cannot paste to stack.  Try exporting "
                                       "to CSV in other app and then opening in VESK."}));
    QCOMPARE(rec.beeps.size(), std::size_t(1));
    QVERIFY(log.graphs.empty());

    // The header gives curves 0 to 3. Graph 0 gets VA and VB (0 and 2) and graph 1 gets IA (1); P
    // (3) is in neither.
    QApplication::clipboard()->setText(QStringLiteral("VA,IA,VB,P\n1,2,3,4\n"));
    QVERIFY(frame->RunCommand(cmd::kPasteVantro));
    QCOMPARE(log.graphs.size(), std::size_t(2));
    QCOMPARE(log.graphs[0].curves, (std::vector<std::size_t>{0, 2}));
    QCOMPARE(log.graphs[1].curves, (std::vector<std::size_t>{1}));
    QCOMPARE(frame->windowTitle(), QStringLiteral("VESK - Clipboard"));

    // A second paste graphs what it brought, not the curves of the first.
    QApplication::clipboard()->setText(QStringLiteral("IX,VY\n5,6\n"));
    QVERIFY(frame->RunCommand(cmd::kPasteVantro));
    QCOMPARE(log.graphs.size(), std::size_t(4));
    QCOMPARE(log.graphs[2].curves, (std::vector<std::size_t>{5}));
    QCOMPARE(log.graphs[3].curves, (std::vector<std::size_t>{4}));
  }

  // Long work shows progress and stops when the user presses Cancel.
  void progressCancels() {
    MemorySettingsStore settings;
    FakeBackendLog log;
    auto frame = MakeFrame(settings, log, {}, {});
    QtMessenger& m = frame->messenger();
    // A total of ten billion overflows a 32-bit int. The checks only require the halfway update to
    // land strictly inside the dialog's range.
    m.ProgressBegin("VESK Progress Indicator", "Reading", 10'000'000'000ull);  // beyond an int
    QVERIFY(m.progressDialog());
    QCOMPARE(m.progressDialog()->windowTitle(), QStringLiteral("VESK Progress Indicator"));
    QVERIFY(m.ProgressUpdate(5'000'000'000ull));
    QVERIFY(m.progressDialog()->value() > 0);
    QVERIFY(m.progressDialog()->value() < m.progressDialog()->maximum());
    // After Cancel, the next update returns false; that result is how long work learns to stop.
    m.progressDialog()->cancel();
    QVERIFY(!m.ProgressUpdate(6'000'000'000ull));
    m.ProgressEnd();
    // After ProgressEnd, no progress dialog remains.
    QVERIFY(!m.progressDialog());
  }

  // A child window as the viewer adds one (activated once shown).
  static QMdiSubWindow* AddChild(CMainFrame& frame, const QString& title) {
    auto* w = new QLabel(title);
    w->setMinimumSize(40, 30);
    QMdiSubWindow* sub = frame.mdiArea()->addSubWindow(w);
    // Delete-on-close lets Close All actually remove the windows, so subWindowList becomes empty.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(title);
    sub->resize(680, 480);
    sub->show();
    frame.mdiArea()->setActiveSubWindow(sub);
    return sub;
  }

  void firstWindowFillsTheWorkspaceAndArrangingStaysInside() {
    MemorySettingsStore settings;
    FakeBackendLog log;
    auto frame = MakeFrame(settings, log, {}, {});
    frame->resize(900, 600);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    // The hint label is visible only while the workspace has no windows, and it offers an "open"
    // link.
    auto* hint = frame->findChild<QLabel*>(QStringLiteral("emptyHint"));
    QVERIFY(hint && hint->isVisible());
    QVERIFY(hint->text().contains(QStringLiteral("href='open'")));

    QMdiSubWindow* first = AddChild(*frame, QStringLiteral("Va"));
    // The first window in an empty workspace is maximised to fill it.
    QTRY_VERIFY(first->isMaximized());
    QTRY_VERIFY(!hint->isVisible());
    // While the first is maximised the area maximises the next too; restored, windows stay so.
    first->showNormal();
    QMdiSubWindow* second = AddChild(*frame, QStringLiteral("Ia"));
    QVERIFY(!second->isMaximized());
    for (int i = 0; i < 5; ++i) AddChild(*frame, QStringLiteral("G%1").arg(i));
    // The rectangle has its origin at 0,0, so it is in the same coordinates as the sub-window
    // geometries it is compared with.
    const QRect area(QPoint(0, 0), frame->mdiArea()->contentsRect().size());
    for (bool tile : {true, false}) {
      // Both arrangements must keep all seven windows inside the area. Tiling must also leave no
      // two windows overlapping, checked pair by pair below.
      QVERIFY(frame->RunCommand(tile ? cmd::kTile : cmd::kCascade));
      const auto subs = frame->mdiArea()->subWindowList();
      QCOMPARE(subs.size(), 7);
      for (QMdiSubWindow* w : subs) {
        QVERIFY2(area.contains(w->geometry()),
                 qPrintable(QStringLiteral("%1 %2: %3,%4 %5x%6")
                                .arg(tile ? "tile" : "cascade", w->windowTitle())
                                .arg(w->x())
                                .arg(w->y())
                                .arg(w->width())
                                .arg(w->height())));
        if (tile)
          for (QMdiSubWindow* o : subs) QVERIFY(o == w || !o->geometry().intersects(w->geometry()));
      }
    }

    // The Window menu lists the windows, the active one checked; choosing one activates it.
    QMenu* windowMenu = nullptr;
    // The Window menu is found by its text with the mnemonic ampersand stripped.
    for (QAction* m : frame->menuBar()->actions())
      if (m->menu() && m->text().remove(QLatin1Char('&')) == QStringLiteral("Window")) windowMenu = m->menu();
    QVERIFY(windowMenu);
    // Emitting aboutToShow makes the menu rebuild its window entries without being opened on
    // screen.
    emit windowMenu->aboutToShow();
    QStringList listed;
    QString checked;
    for (QAction* a : windowMenu->actions())
      if (a->objectName().startsWith(QStringLiteral("window"))) {
        listed << a->text();
        if (a->isChecked()) checked = a->text();
      }
    QCOMPARE(listed.size(), 7);
    // Entries are numbered in creation order. G4 was added last and so is active, which is why it
    // is the checked entry.
    QCOMPARE(listed.front(), QStringLiteral("&1 Va"));
    QCOMPARE(checked, QStringLiteral("&7 G4"));
    // "window2" is the second entry, "Ia", so triggering it must activate that window.
    windowMenu->findChild<QAction*>(QStringLiteral("window2"))->trigger();
    QCOMPARE(frame->mdiArea()->activeSubWindow(), second);

    // Dialogs open centred on the main window, also when a child window is their parent.
    {
      // The dialog's parent is a child window's widget, yet its centre must lie within 4 pixels of
      // the frame's centre.
      QDialog dlg(second->widget());
      dlg.resize(200, 100);
      dlg.show();
      QVERIFY((dlg.frameGeometry().center() - frame->frameGeometry().center()).manhattanLength() <= 4);
      dlg.close();
    }

    QVERIFY(frame->RunCommand(cmd::kCloseAll));
    QTRY_VERIFY(hint->isVisible());

    // Two windows opened together in the empty workspace (voltages and currents): tiled to fill it.
    QMdiSubWindow* v = AddChild(*frame, QStringLiteral("V"));
    QMdiSubWindow* i = AddChild(*frame, QStringLiteral("I"));
    QTRY_COMPARE(v->geometry().united(i->geometry()),
                 frame->mdiArea()->contentsRect().translated(-frame->mdiArea()->contentsRect().topLeft()));
    QCOMPARE(frame->mdiArea()->viewport()->size(),
             frame->mdiArea()->contentsRect().size());  // no scroll bars
    QVERIFY(!v->isMaximized() && !i->isMaximized());
    QVERIFY(!v->geometry().intersects(i->geometry()));
  }

  void windowLayoutRememberedAndRecentFilesInTheHint() {
    MemorySettingsStore settings;
    FakeBackendLog log;
    const std::string recent = Dir() + "/case 1.pl4";
    {
      auto frame = MakeFrame(settings, log, {recent}, {});
      frame->RestoreWindowLayout();
      // With no Window/Geometry stored yet, RestoreWindowLayout falls back to 1024×700.
      QCOMPARE(frame->size(), QSize(1024, 700));  // nothing saved yet: the default
      QVERIFY(frame->OpenDocument(QString::fromStdString(recent)));
      frame->resize(800, 520);
      frame->show();
      QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
      // Closing writes the geometry into settings, which the check after the scope confirms.
      QVERIFY(frame->close());
    }
    QVERIFY(!settings.GetString("Window", "Geometry", "").empty());
    // The same settings store lets the second frame read back the 800×520 size and the recent file
    // left by the first frame.
    auto frame = MakeFrame(settings, log, {recent}, {});
    frame->RestoreWindowLayout();
    QCOMPARE(frame->size(), QSize(800, 520));
    frame->show();
    auto* hint = frame->findChild<QLabel*>(QStringLiteral("emptyHint"));
    QVERIFY(hint->text().contains(QStringLiteral("case 1.pl4")));
    QVERIFY(hint->isVisible());
    // A recent entry in the hint opens that file.
    emit hint->linkActivated(QStringLiteral("recent:0"));
    QCOMPARE(log.opened.back(), recent);
  }

  void menusShortcutsAndAbout() {
    MemorySettingsStore settings;
    FakeBackendLog log;
    auto frame = MakeFrame(settings, log, {}, {});
    QCOMPARE(frame->action(cmd::kOpen)->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(frame->action(cmd::kCopy)->shortcuts().size(), 2);
    QCOMPARE(frame->action(cmd::kLoad)->statusTip(),
             QStringLiteral("Load items on the stack from the current attached file"));
    QDialog* about = frame->ShowAbout();
    auto* dlg = qobject_cast<CAboutDlg*>(about);
    QVERIFY(dlg);
    QCOMPARE(dlg->windowTitle(), QStringLiteral("About VESK"));
    // The memory and disk figures come from the running system, so only their wording is checked.
    QVERIFY(dlg->memoryText().endsWith(QStringLiteral("KB of Physical Memory")));
    QVERIFY(dlg->diskText().contains(QStringLiteral("KB Free on ")));
    dlg->accept();
  }
};

// QTEST_MAIN creates the application and runs every private slot in turn. The moc include supplies
// the meta-object code that Q_OBJECT needs for a class defined in a .cpp file.
QTEST_MAIN(MainFrameTest)
#include "MainFrameTest.moc"
