// The main frame over the real backend: opening files by path, by the file dialog, by the
// command line and by a shell-open request; the load dialogs driven as a user would (select,
// point range, OK) with their error paths; the file viewer; the enabling rules as files and
// curves come and go.
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <fstream>
#include <functional>

#include "tests/ui/UiTestSupport.h"
#include "vesk32/app/QuickGraphPlan.h"
#include "vesk32/app/ShellOpenRequest.h"
#include "vesk32/app/ui/MainFrame.h"
#include "vesk32/app/ui/Vesk32App.h"
#include "vesk32/app/ui/WorkspaceViewerBackend.h"
#include "vesk32/graphs/PreferencesModel.h"
#include "vesk32/graphs/ui/GraphWindow.h"
#include "vesk32/readers/ui/LoadDialog.h"
#include "vesk32/stack/PlotableStackObject.h"
#include "vesk32/tables/ui/FileView.h"

using namespace vesk;

namespace {

using uitest::WhenShown;
using uitest::Write;

// A COMTRADE record of two analog channels, four samples.
void WriteComtrade(const std::string& cfgPath) {
  Write(cfgPath,
        "FEEDER,7,1999\n2,2A,0D\n1,VA,A,,V,1,0,0,-32767,32767,1,1,P\n2,IA,A,,A,1,0,0,-32767,32767,1,1,"
        "P\n50\n1\n"
        "1000,4\n01/02/2020,10:00:00.000000\n01/02/2020,10:00:00.001000\nASCII\n1\n");
  std::string dat = cfgPath.substr(0, cfgPath.size() - 4) + ".dat";
  Write(dat, "1,0,10,20\n2,1000,11,21\n3,2000,12,22\n4,3000,13,23\n");
}

std::string SharedTestData() {
  return std::string(VESK_SHARED_DIR) + "/testdata";
}

std::vector<std::string> Name1s(Workspace& ws) {
  std::vector<std::string> out;
  for (StackObject* c : ws.stack().Snapshot()) out.push_back(c->name1.str());
  return out;
}

}  // namespace

class ViewerBackendTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string Dir() const { return dir_.path().toStdString(); }

  struct World {
    MemorySettingsStore settings;
    std::unique_ptr<CMainFrame> frame;
    WorkspaceViewerBackend* backend = nullptr;
    RecordingMessenger rec;
    std::unique_ptr<ScopedMessenger> scoped;
    Workspace& ws() { return backend->workspace(); }
  };

  std::unique_ptr<World> MakeWorld() {
    auto w = std::make_unique<World>();
    // These tests open and count the graph windows themselves: a load graphs nothing here.
    ProgramPreferences().GraphAfterLoading = 0;
    w->settings.SetString("General", "PATH", Dir() + "/");
    w->frame = std::make_unique<CMainFrame>(w->settings, nullptr);  // null: the real backend
    w->backend = dynamic_cast<WorkspaceViewerBackend*>(&w->frame->backend());
    w->scoped = std::make_unique<ScopedMessenger>(w->rec);
    return w;
  }

  static bool Enabled(CMainFrame& f, unsigned id) { return f.action(id) && f.action(id)->isEnabled(); }

  // Opens a two-channel COMTRADE record written into `folder` and loads both channels.
  void LoadFault(World& w, const std::string& folder) {
    const std::string cfg = Dir() + "/" + folder + "/fault.cfg";
    WriteComtrade(cfg);
    WhenShown<CLoadDialog>([](CLoadDialog* d) {
      d->allButton()->click();
      d->okButton()->click();
    });
    QVERIFY(w.frame->OpenDocument(QString::fromStdString(cfg)));
    QTRY_COMPARE(w.ws().stack().size(), std::size_t(2));
    QVERIFY(w.backend->context().documents);
  }

  static int GraphWindows(World& w) {
    int n = 0;
    for (QMdiSubWindow* sub : w.backend->context().documents->subWindowList())
      n += sub->widget() && sub->widget()->property("veskKind").toString() == QStringLiteral("graph");
    return n;
  }

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  // Open, load every channel through the dialog, then see the enabling rules follow; a failing
  // open keeps the previous file; loading again greys the channels already on the stack.
  void comtradeOpenLoadAndFailures() {
    auto w = MakeWorld();
    QVERIFY(w->backend);
    const std::string cfg = Dir() + "/rec/fault.cfg";
    WriteComtrade(cfg);
    w->frame->UpdateCommandStates();
    for (unsigned id : {cmd::kLoad, cmd::kDiscard, cmd::kRefresh, cmd::kVeskCalc, cmd::kNewGraph})
      QVERIFY2(!Enabled(*w->frame, id), qPrintable(QString::number(id)));

    std::vector<std::string> listed;
    QString header;
    WhenShown<CLoadDialog>([&](CLoadDialog* d) {
      for (int r = 0; r < d->listView(0)->model()->rowCount(); ++r)
        listed.push_back(d->listView(0)->model()->index(r, 0).data().toString().toStdString());
      if (auto* info = d->findChild<QLabel*>(QStringLiteral("info1070"))) header = info->text();
      d->SetRowSelected(0, 1, true);  // IA only
      d->okButton()->click();
    });
    QVERIFY(w->frame->OpenDocument(QString::fromStdString(cfg)));
    QCOMPARE(w->frame->windowTitle(), QStringLiteral("VESK - fault.cfg"));
    QTRY_COMPARE(w->ws().stack().size(), std::size_t(1));
    QCOMPARE(listed, (std::vector<std::string>{"1 A VA", "2 A IA"}));
    QCOMPARE(header, QStringLiteral("FEEDER, 7"));
    QCOMPARE(Name1s(w->ws()), (std::vector<std::string>{"2_A"}));
    QCOMPARE(w->settings.GetString("General", "FILTER", ""), std::string("1006"));
    QCOMPARE(w->settings.GetString("General", "SUBTYPE", ""), std::string("1"));
    QCOMPARE(w->settings.GetString("General", "PATH", ""), Dir() + "/rec/");
    QCOMPARE(w->frame->recentFiles().entries().front(), cfg);
    w->frame->UpdateCommandStates();
    for (unsigned id :
         {cmd::kLoad, cmd::kDiscard, cmd::kRefresh, cmd::kVeskCalc, cmd::kNewGraph, cmd::kUnits})
      QVERIFY2(Enabled(*w->frame, id), qPrintable(QString::number(id)));
    QVERIFY(!Enabled(*w->frame, cmd::kExport));

    // Failures: a missing file, then a file that is no COMTRADE record. The first file stays.
    QVERIFY(!w->frame->OpenDocument(QString::fromStdString(Dir() + "/rec/missing.cfg")));
    Write(Dir() + "/rec/bad.cfg", "not a configuration\n");
    QVERIFY(!w->frame->OpenDocument(QString::fromStdString(Dir() + "/rec/bad.cfg")));
    Write(Dir() + "/rec/notes.xyz", "text\n");
    QVERIFY(!w->frame->OpenDocument(QString::fromStdString(Dir() + "/rec/notes.xyz")));
    QCOMPARE(w->rec.messages.size(), std::size_t(3));
    QCOMPARE(w->rec.messages[0].caption, std::string("File Not Found"));
    QCOMPARE(w->rec.messages[1].text,
             "Error reading file " + Dir() +
                 "/rec/bad.cfg.\nline 2: the file ends before the channel count line\nbad.cfg does not look "
                 "like a COMTRADE record.");
    QCOMPARE(w->rec.messages[2].text, std::string("Wrong File Type (or Old Style)."));
    QCOMPARE(w->backend->FilePath(), cfg);
    QCOMPARE(w->frame->windowTitle(), QStringLiteral("VESK - fault.cfg"));
    QVERIFY(w->frame->commandState().hasFile);

    // Load again: IA is grey and cannot be chosen; "&All" takes only VA.
    bool greyRefused = false, allTookOne = false;
    w->rec.beeps.clear();
    WhenShown<CLoadDialog>([&](CLoadDialog* d) {
      d->SetRowSelected(0, 1, true);
      greyRefused = d->working().lists[0].SelectedRows().empty() &&
                    !d->listView(0)->selectionModel()->isRowSelected(1, QModelIndex());
      d->allButton()->click();
      allTookOne = d->working().lists[0].SelectedRows() == std::vector<std::size_t>{0};
      d->okButton()->click();
    });
    QVERIFY(w->frame->RunCommand(cmd::kLoad));
    QVERIFY(greyRefused);
    QVERIFY(allTookOne);
    QCOMPARE(w->rec.beeps.size(), std::size_t(1));
    QCOMPARE(Name1s(w->ws()), (std::vector<std::string>{"2_A", "1_A"}));

    // Cancel loads nothing.
    WhenShown<CLoadDialog>([](CLoadDialog* d) {
      d->noneButton()->click();
      d->reject();
    });
    QVERIFY(w->frame->RunCommand(cmd::kLoad));
    QCOMPARE(w->ws().stack().size(), std::size_t(2));
  }

  // The point range: a refused range keeps the dialog open with its message; a good one loads
  // curves of end - start + 1 points.
  void pl4PointRange() {
    const std::string pl4 = SharedTestData() + "/pl4/readpl4_ex.pl4";
    if (!QFileInfo::exists(QString::fromStdString(pl4)))
      QSKIP("shared test data not found at " VESK_SHARED_DIR "/testdata");
    auto w = MakeWorld();
    QVERIFY(w->backend->OpenPath(pl4) == 0);
    std::vector<std::string> texts;
    bool stayedOpen = false;
    QString toTime;
    std::size_t lists = 0;
    WhenShown<CLoadDialog>([&](CLoadDialog* d) {
      lists = d->listCount();
      d->SetRowSelected(0, 0, true);
      d->fromEdit()->setText(QStringLiteral("50"));
      d->toEdit()->setText(QStringLiteral("50"));
      d->okButton()->click();
      stayedOpen = d->isVisible();
      d->toEdit()->setText(QStringLiteral("99999999"));
      d->okButton()->click();
      stayedOpen = stayedOpen && d->isVisible();
      d->toEdit()->setText(QStringLiteral("149"));
      toTime = d->toTimeLabel()->text();
      d->okButton()->click();
    });
    w->backend->LoadCurrent();
    QCOMPARE(lists, std::size_t(3));
    QVERIFY(stayedOpen);
    QCOMPARE(w->rec.Texts(),
             (std::vector<std::string>{
                 "Your start point must be less than your end point. Try again.",
                 "Your end point is beyond the total number of records in the file. Try again."}));
    QCOMPARE(toTime, QStringLiteral("0.0097"));  // 149 x 6.51e-5 s
    QCOMPARE(w->ws().stack().size(), std::size_t(1));
    auto* curve = dynamic_cast<PlotableStackObject*>(w->ws().stack().Snapshot().front());
    QVERIFY(curve);
    QCOMPARE(curve->pointCount, std::uint32_t(100));
    QVERIFY(QApplication::overrideCursor() == nullptr);  // the wait cursor is gone again
  }

  // EMTDC: OK only while a channel is chosen; the chosen channel is read from its .out file.
  void emtdcOkNeedsSelection() {
    auto w = MakeWorld();
    const std::string inf = Dir() + "/pscad/run.inf";
    Write(inf,
          "PGB(1)  Output  Desc=\"Va\"  Group=\"Main\"  Max=1  Min=-1\n"
          "PGB(2)  Output  Desc=\"Ia\"  Group=\"Main\"  Max=1  Min=-1\n");
    Write(Dir() + "/pscad/run_01.out", "  title\n 0.0 1.0 2.0\n 1.0E-3 1.5 2.5\n 2.0E-3 1.7 2.7\n");
    QCOMPARE(w->backend->OpenPath(inf), 0);
    bool okOffWithNone = false, okOnWithOne = false;
    WhenShown<CLoadDialog>([&](CLoadDialog* d) {
      d->noneButton()->click();
      okOffWithNone = !d->okButton()->isEnabled();
      d->SetRowSelected(0, 1, true);  // rows are sorted: "Ia" then "Va"
      okOnWithOne = d->okButton()->isEnabled();
      d->okButton()->click();
    });
    w->backend->LoadCurrent();
    QVERIFY(okOffWithNone);
    QVERIFY(okOnWithOne);
    QCOMPARE(w->ws().stack().size(), std::size_t(1));
    auto* curve = dynamic_cast<PlotableStackObject*>(w->ws().stack().Snapshot().front());
    QCOMPARE(curve->name1.str(), std::string("Va"));
    QCOMPARE(curve->pointCount, std::uint32_t(3));
  }

  // A file whose content says more than its name: a COMTRADE data file opens its record (by
  // path and through the dialog's DADisp row alike), the status bar says so; the converter's
  // configuration is named for what it is.
  void openByContent() {
    auto w = MakeWorld();
    const std::string cfg = Dir() + "/content/fault.cfg";
    const std::string dat = Dir() + "/content/fault.dat";
    WriteComtrade(cfg);
    int loads = 0;
    auto cancelLoad = [&] {
      WhenShown<CLoadDialog>([&](CLoadDialog* d) {
        ++loads;
        d->reject();
      });
    };
    cancelLoad();
    QVERIFY(w->frame->OpenDocument(QString::fromStdString(dat)));
    QCOMPARE(w->backend->FilePath(), cfg);
    QCOMPARE(w->frame->windowTitle(), QStringLiteral("VESK - fault.cfg"));
    auto* pane = w->frame->findChild<QLabel*>(QStringLiteral("messagePane"));
    QVERIFY(pane);
    QCOMPARE(pane->text(),
             QStringLiteral("fault.dat belongs to a COMTRADE record whose main file is fault.cfg; "
                            "the record was opened."));
    QTRY_COMPARE(loads, 1);

    const std::string conv = Dir() + "/content/tabulon.cfg";
    Write(conv,
          "Author\r\nVESK User\r\n&&&~~~-EOS-^^^&&&\r\nTitle\r\nProject Title\r\n&&&~~~-EOS-^^^&&&\r\n");
    QVERIFY(!w->frame->OpenDocument(QString::fromStdString(conv)));
    QCOMPARE(w->rec.Texts().back(),
             std::string("Wrong File Type (or Old Style).\ntabulon.cfg is a converter "
                         "configuration, not a COMTRADE record; open it with tabulon."));
    QCOMPARE(w->backend->FilePath(), cfg);

    const QStringList filters = WorkspaceViewerBackend::DialogFilters(w->ws().fileTypes());
    w->backend->chooseFile = [&](OpenFileChoice& c) {
      c.path = QString::fromStdString(dat);
      c.filter = int(filters.indexOf(QStringLiteral("Square D DADisp (*.DAT *.dat)")));
      return c.filter >= 0;
    };
    cancelLoad();
    QVERIFY(w->frame->RunCommand(cmd::kOpen));
    QCOMPARE(w->backend->FilePath(), cfg);
    QTRY_COMPARE(loads, 2);
  }

  // File/Open: "All supported files" first, then the type list of the table; the last folder
  // remembered, text types in the file viewer (also a missing file), macros handed to the frame.
  void openDialogRoutes() {
    auto w = MakeWorld();
    const QStringList filters = WorkspaceViewerBackend::DialogFilters(w->ws().fileTypes());
    QCOMPARE(filters.size(), qsizetype(w->ws().fileTypes().FilterCount() + 1));
    const QString all = filters.front();
    QVERIFY2(all.startsWith(QStringLiteral("All supported files (")), qPrintable(all));
    const QStringList globs = all.mid(all.indexOf(QLatin1Char('(')) + 1).chopped(1).split(QLatin1Char(' '));
    for (const char* p : {"*.cfg", "*.CFG", "*.cff", "*.pqd", "*.pl4", "*.tm"})
      QVERIFY2(globs.contains(QLatin1String(p)), p);
    QVERIFY(!globs.contains(QStringLiteral("*.*")) && !globs.contains(QStringLiteral("*")));
    QCOMPARE(filters.value(1), QStringLiteral("ASCII Text (*)"));
    const int comtrade = int(filters.indexOf(QStringLiteral("IEEE COMTRADE (*.cfg *.CFG *.cff *.CFF)")));
    QVERIFY(comtrade > 0);

    const std::string cfg = Dir() + "/dlg/a.cfg";
    WriteComtrade(cfg);
    OpenFileChoice seen;
    std::string next = cfg;
    int nextFilter = comtrade;
    w->backend->chooseFile = [&](OpenFileChoice& c) {
      seen = c;
      c.path = QString::fromStdString(next);
      c.filter = nextFilter;
      return true;
    };
    bool loadShown = false;
    WhenShown<CLoadDialog>([&](CLoadDialog* d) {
      loadShown = true;
      d->reject();
    });
    QVERIFY(w->frame->RunCommand(cmd::kOpen));
    QCOMPARE(seen.initialFilter, 0);
    QCOMPARE(w->frame->windowTitle(), QStringLiteral("VESK - a.cfg"));
    QTRY_VERIFY(loadShown);  // the load dialog follows the open

    // A text file goes to the file viewer; the dialog starts on all files, in the last folder.
    const std::string txt = Dir() + "/dlg/notes.txt";
    Write(txt, "one\r\ntwo\nthree\n");
    next = txt;
    nextFilter = 1;
    QVERIFY(w->frame->RunCommand(cmd::kOpen));
    QCOMPARE(seen.initialFilter, 0);
    QCOMPARE(seen.folder.toStdString(), Dir() + "/dlg/");
    auto* sub = w->frame->mdiArea()->subWindowList().value(0);
    QVERIFY(sub);
    auto* view = qobject_cast<CFileView*>(sub->widget());
    QVERIFY(view);
    QCOMPARE(view->windowTitle().toStdString(), "File Viewer: " + txt);
    QCOMPARE(view->toPlainText(), QStringLiteral("one\ntwo\nthree\n"));
    QCOMPARE(view->document()->blockCount(), 4);
    QVERIFY(view->isReadOnly());
    QCOMPARE(w->backend->FilePath(), cfg);  // viewing text leaves the current file alone
    QCOMPARE(w->settings.GetString("General", "FILTER", ""), std::string("1000"));

    next = Dir() + "/dlg/gone.txt";
    QVERIFY(w->frame->RunCommand(cmd::kOpen));
    QCOMPARE(w->rec.Texts().back(),
             "Could not open the file \"" + next + "\"\nThe file could not be located.");
    QCOMPARE(w->frame->mdiArea()->subWindowList().size(), qsizetype(2));

    // A macro chosen in the dialog runs in the frame: its open posts no load dialog.
    const std::string macro = Dir() + "/dlg/go.tm";
    Write(macro, "open " + cfg + "\n");
    next = macro;
    nextFilter = int(filters.indexOf(QStringLiteral("VESK Macro for Veloran (*.TM *.tm)")));
    QVERIFY(nextFilter > 0);
    QVERIFY(w->frame->RunCommand(cmd::kOpen));
    QCOMPARE(w->frame->recentFiles().entries().front(), macro);
    QCOMPARE(w->backend->FilePath(), cfg);

    // A real PQDIF file picked with the COMTRADE type opens as PQDIF, and the status bar says so.
    const QString real = QStringLiteral(VESK_SHARED_DIR "/testdata/pqdif/pypqdif_waveform.pqd");
    if (QFileInfo::exists(real)) {
      next = real.toStdString();
      nextFilter = comtrade;
      QVERIFY(w->frame->RunCommand(cmd::kOpen));
      QCOMPARE(w->backend->FilePath(), next);
      QVERIFY2(w->backend->OpenNote().find("PQDIF") != std::string::npos, w->backend->OpenNote().c_str());
    } else {
      qWarning("no real PQDIF file at %s: that case is skipped", qPrintable(real));
    }

    // The old habit stays a choice: start on the last type chosen.
    w->settings.SetString("Settings", "OpenOnLastType", "1");
    next = cfg;
    nextFilter = comtrade;
    QVERIFY(w->frame->RunCommand(cmd::kOpen));
    QVERIFY(w->frame->RunCommand(cmd::kOpen));
    QCOMPARE(seen.initialFilter, comtrade);
  }

  // A file named on the command line, and one handed over by a shell-open request, reach the
  // real backend and open its load dialog.
  void commandLineAndShellOpen() {
    const std::string cfg = Dir() + "/cl/first.cfg";
    const std::string second = Dir() + "/cl/second.cfg";
    WriteComtrade(cfg);
    WriteComtrade(second);
    qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
    CVesk32App::Options o;
    o.instanceSocket = dir_.filePath(QStringLiteral("instance"));
    o.settingsFile = dir_.filePath(QStringLiteral("VESK.INI"));
    RecordingMessenger rec;
    int dialogs = 0;
    auto takeAll = [&](CLoadDialog* d) {
      ++dialogs;
      d->allButton()->click();
      d->okButton()->click();
    };
    WhenShown<CLoadDialog>(takeAll);
    CVesk32App app({QStringLiteral("vesk32"), QString::fromStdString(cfg)}, o);
    QVERIFY(app.InitInstance());
    ScopedMessenger scoped(rec);
    auto* backend = dynamic_cast<WorkspaceViewerBackend*>(&app.frame()->backend());
    QVERIFY(backend);
    QCOMPARE(backend->FilePath(), cfg);
    QTRY_COMPARE(backend->workspace().stack().size(), std::size_t(2));
    QCOMPARE(dialogs, 1);

    WhenShown<CLoadDialog>(takeAll);
    QVERIFY(app.HandleShellRequest(QString::fromStdString(MakeShellOpenRequest(second))).accepted);
    QTRY_COMPARE(backend->FilePath(), second);
    QTRY_COMPARE(backend->workspace().stack().size(), std::size_t(4));
    QVERIFY(!app.HandleShellRequest(QStringLiteral("[print(\"x\")]")).accepted);
    QCOMPARE(backend->FilePath(), second);
  }

  // Files dropped on the main window open one after the other, each with its load dialog.
  void droppedFilesOpenInTurn() {
    auto w = MakeWorld();
    const std::string first = Dir() + "/drop/first.cfg";
    const std::string second = Dir() + "/drop/second.cfg";
    WriteComtrade(first);
    WriteComtrade(second);
    int dialogs = 0;
    std::function<void(CLoadDialog*)> takeAll = [&](CLoadDialog* d) {
      ++dialogs;
      d->allButton()->click();
      d->okButton()->click();
      if (dialogs < 2) WhenShown<CLoadDialog>(takeAll);
    };
    WhenShown<CLoadDialog>(takeAll);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(first)),
                  QUrl(QStringLiteral("https://example.org/x.cfg")),
                  QUrl::fromLocalFile(QString::fromStdString(second))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->frame.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->frame.get(), &drop);
    QVERIFY(drop.isAccepted());
    QTRY_COMPARE(dialogs, 2);
    QTRY_COMPARE(w->ws().stack().size(), std::size_t(4));
    QCOMPARE(w->backend->FilePath(), second);

    QMimeData text;
    text.setText(QStringLiteral("just words"));
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->frame.get(), &refused);
    QVERIFY(!refused.isAccepted());
  }

  // The zoom arrows of the toolbar and the Graph menu follow the zoom history of the active graph,
  // at once when it zooms, and from one graph to the next; their tips and menu items name the keys.
  void zoomArrowsFollowTheActiveGraph() {
    auto w = MakeWorld();
    const std::string cfg = Dir() + "/zm/fault.cfg";
    WriteComtrade(cfg);
    WhenShown<CLoadDialog>([](CLoadDialog* d) {
      d->allButton()->click();
      d->okButton()->click();
    });
    w->frame->show();
    QVERIFY(w->frame->OpenDocument(QString::fromStdString(cfg)));
    QTRY_COMPARE(w->ws().stack().size(), std::size_t(2));
    QMdiArea* area = w->backend->context().documents;
    w->backend->OpenGraph(GraphRequest{{0}, 0});
    QMdiSubWindow* first = area->activeSubWindow();
    w->backend->OpenGraph(GraphRequest{{1}, 0});
    QMdiSubWindow* second = area->activeSubWindow();
    QVERIFY(first && second && first != second);
    auto* graph = qobject_cast<GraphWindow*>(second->widget());
    QVERIFY(graph);

    QAction* back = w->frame->action(cmd::kZoomBack);
    QAction* forward = w->frame->action(cmd::kZoomForward);
    QVERIFY(back && forward);
    QCOMPARE(back->toolTip(), QStringLiteral("Zoom Back (Backspace)"));
    QCOMPARE(forward->toolTip(), QStringLiteral("Zoom Forward (Shift+Backspace)"));
    QCOMPARE(back->shortcut(), QKeySequence(Qt::Key_Backspace));  // shown beside the menu item
    QCOMPARE(forward->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Backspace));
    auto* bar = w->frame->findChild<QToolBar*>(QStringLiteral("toolbar"));
    QVERIFY(bar && bar->actions().contains(back) && bar->actions().contains(forward));
    QCOMPARE(w->frame->action(cmd::kOpen)->toolTip(), QStringLiteral("Open (Ctrl+O)"));
    QTRY_VERIFY(w->frame->commandState().graphActive);
    QVERIFY(!back->isEnabled() && !forward->isEnabled());

    // A zoom in the graph ungreys Back at once, without a menu being opened.
    const GraphAxisPlan x = graph->document().XAxis();
    QVERIFY(graph->document().ZoomAt((x.min + x.max) / 2, 0.5, ZoomAxis::X));
    QVERIFY(back->isEnabled() && !forward->isEnabled());
    // Each graph has its own history.
    area->setActiveSubWindow(first);
    QTRY_VERIFY(!back->isEnabled());
    area->setActiveSubWindow(second);
    QTRY_VERIFY(back->isEnabled());
    // Back from the toolbar: the whole curve again, Forward on, Back off.
    back->trigger();
    QCOMPARE(graph->document().Scale().autoX, 1);
    QVERIFY(!back->isEnabled() && forward->isEnabled());
    forward->trigger();
    QCOMPARE(graph->document().Scale().autoX, 0);
    QVERIFY(back->isEnabled() && !forward->isEnabled());
  }

  // Edit/Paste of a recorder's export graphs the voltages and currents of the text, not the
  // curves already on the stack; pasting it again adds nothing and graphs the same curves; text
  // that is no export keeps the clipboard reader and says so.
  void pasteGraphsTheCurvesOfTheText() {
    auto w = MakeWorld();
    LoadFault(*w, "paste");
    const auto graphs = [&] { return GraphWindows(*w); };
    const int before = graphs();

    const QString text = QStringLiteral(
        "Vantro,EVENT9,WAVEFORM\r\nSite,FEEDER7,MAIN\r\nExported\r\n"
        "CHANNEL,Phase A Voltage\r\nN,2\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n0,100\r\n1,110\r\n"
        "CHANNEL,Phase A Current\r\nN,2\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n0,5\r\n1,6\r\n"
        "CHANNEL,Phase A Power\r\nN,1\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n0,9\r\n");
    QApplication::clipboard()->setText(text);
    QVERIFY(w->frame->RunCommand(cmd::kPasteVantro));
    QCOMPARE(w->ws().stack().size(), std::size_t(5));
    QVERIFY(w->rec.messages.empty());
    QCOMPARE(graphs(), before + 2);  // voltages, currents; the magnitude is not graphed
    auto* s = &w->ws().stack();
    QCOMPARE(s->at(2)->name2.str(), std::string("VA_WV"));
    QCOMPARE(s->at(3)->name2.str(), std::string("IA_WV"));
    QVERIFY(s->at(2)->graphRefCount > 0);
    QVERIFY(s->at(3)->graphRefCount > 0);
    QCOMPARE(s->at(4)->graphRefCount, 0u);
    QCOMPARE(s->at(0)->graphRefCount, 0u);  // the file's curves stay out of the paste's graphs
    QCOMPARE(s->at(1)->graphRefCount, 0u);
    QCOMPARE(w->frame->windowTitle(), QStringLiteral("VESK - Clipboard"));
    QCOMPARE(w->backend->FilePath(), std::string("Clipboard"));

    QVERIFY(w->frame->RunCommand(cmd::kPasteVantro));
    QCOMPARE(w->ws().stack().size(), std::size_t(5));
    QCOMPARE(graphs(), before + 4);
    QCOMPARE(s->at(0)->graphRefCount, 0u);

    w->rec.messages.clear();
    w->rec.beeps.clear();
    QApplication::clipboard()->setText(QStringLiteral("Vantro,EVENT9,SPECTRUM\nSite,A,B\nx\n"));
    QVERIFY(w->frame->RunCommand(cmd::kPasteVantro));
    QCOMPARE(w->rec.Texts(),
             (std::vector<std::string>{"Bad clipboard format. Cannot paste to stack.  Try exporting "
                                       "to CSV in other app and then opening in VESK."}));
    QCOMPARE(w->rec.beeps.size(), std::size_t(1));
    QCOMPARE(w->ws().stack().size(), std::size_t(5));
    QCOMPARE(graphs(), before + 4);
    QCOMPARE(w->backend->FilePath(), std::string("Clipboard"));
  }

  // A graph shows stack curves by pointer: removing a shown curve must close its graph before the
  // curve is deleted, and the frame must tear down cleanly with graphs still open.
  void removedCurveClosesItsGraph() {
    auto w = MakeWorld();
    LoadFault(*w, "gr");
    const auto graphs = [&] { return GraphWindows(*w); };
    w->backend->OpenGraph(GraphRequest{{0}, 0});
    w->backend->OpenGraph(GraphRequest{{1}, 0});
    QTRY_COMPARE(graphs(), 2);
    QVERIFY(w->ws().stack().at(0)->graphRefCount > 0);

    QVERIFY(w->ws().stack().RemoveCurve(w->ws().stack().at(0)));
    QTRY_COMPARE(graphs(), 1);
    QCoreApplication::processEvents();  // a late repaint of the closed graph must not touch it
    QCOMPARE(w->ws().stack().size(), std::size_t(1));
    w.reset();  // the remaining graph still shows a curve while the frame goes
  }
};

QTEST_MAIN(ViewerBackendTest)
#include "ViewerBackendTest.moc"
