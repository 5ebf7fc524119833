// The stack panel in the main frame over the real backend: a load graphs its curves at once
// (or not, by preference), the panel lists and sorts the curves, a double click and a drop add
// them to graphs, and its context menu runs the stack's dialogs on the selection.
#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <fstream>
#include <functional>

#include "base/Messenger.h"
#include "tests/ui/UiTestSupport.h"
#include "vesk32/app/CommandTable.h"
#include "vesk32/app/SettingsStore.h"
#include "vesk32/app/ui/MainFrame.h"
#include "vesk32/app/ui/StackPanel.h"
#include "vesk32/app/ui/WorkspaceViewerBackend.h"
#include "vesk32/calc/ui/StackDialogCommands.h"
#include "vesk32/graphs/PreferencesModel.h"
#include "vesk32/graphs/ui/GraphWindow.h"
#include "vesk32/readers/ui/LoadDialog.h"
#include "vesk32/stack/PlotableStackObject.h"
#include "vesk32/stack/ui/DeleteStackDlg.h"
#include "vesk32/stack/ui/UnitsDlg.h"

using namespace vesk;

namespace {

using uitest::WhenShown;
using uitest::Write;

// A COMTRADE record of two voltages, a current and a status channel without a unit, `n` samples.
void WriteRecord(const std::string& cfgPath, int n) {
  Write(cfgPath,
        "FEEDER,7,1999\n4,4A,0D\n1,VA,A,,V,1,0,0,-32767,32767,1,1,P\n2,IA,A,,A,1,0,0,-32767,32767,1,1,P\n"
        "3,VB,B,,V,1,0,0,-32767,32767,1,1,P\n4,TRIP,,,,1,0,0,-32767,32767,1,1,P\n50\n1\n1000," +
            std::to_string(n) + "\n01/02/2020,10:00:00.000000\n01/02/2020,10:00:00.001000\nASCII\n1\n");
  std::string dat;
  for (int i = 0; i < n; ++i) dat += std::to_string(i + 1) + "," + std::to_string(i * 1000) + ",10,20,30,0\n";
  Write(cfgPath.substr(0, cfgPath.size() - 4) + ".dat", dat);
}

std::vector<QString> Column(QTreeView* view, StackColumn c) {
  std::vector<QString> out;
  for (int r = 0; r < view->model()->rowCount(); ++r)
    out.push_back(view->model()->index(r, int(c)).data().toString());
  return out;
}

std::vector<GraphWindow*> Graphs(QMdiArea* area) {
  std::vector<GraphWindow*> out;
  for (QMdiSubWindow* s : area->subWindowList(QMdiArea::CreationOrder))
    if (auto* g = qobject_cast<GraphWindow*>(s->widget())) out.push_back(g);
  return out;
}

std::vector<std::string> Name2s(GraphWindow* g) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < g->document().DataCurveCount(); ++i)
    out.push_back(g->document().Curves()[i]->name2.str());
  return out;
}

}  // namespace

class StackPanelTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  std::string Dir() const { return dir_.path().toStdString(); }

  struct World {
    MemorySettingsStore settings;
    std::unique_ptr<CMainFrame> frame;
    WorkspaceViewerBackend* backend = nullptr;
    CStackPanel* panel = nullptr;
    RecordingMessenger rec;
    std::unique_ptr<ScopedMessenger> scoped;
    CurveStack& stack() { return backend->workspace().stack(); }
    QMdiArea* area() { return frame->mdiArea(); }
  };

  std::unique_ptr<World> MakeWorld() {
    auto w = std::make_unique<World>();
    w->settings.SetString("General", "PATH", Dir() + "/");
    w->frame = std::make_unique<CMainFrame>(w->settings, nullptr);
    w->backend = dynamic_cast<WorkspaceViewerBackend*>(&w->frame->backend());
    w->panel = w->frame->findChild<CStackPanel*>();
    w->scoped = std::make_unique<ScopedMessenger>(w->rec);
    w->frame->resize(1200, 800);
    w->frame->show();
    return w;
  }

  // Opens `cfg` and loads every channel through its dialog.
  static void OpenAndLoadAll(World& w, const std::string& cfg) {
    WhenShown<CLoadDialog>([](CLoadDialog* d) {
      d->allButton()->click();
      d->okButton()->click();
    });
    QVERIFY(w.frame->OpenDocument(QString::fromStdString(cfg)));
  }

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }
  void cleanup() {
    SetStackDialogRunner(nullptr);
    ProgramPreferences().GraphAfterLoading = 1;
  }

  void loadGraphsAtOnceAndThePanelFollows() {
    ProgramPreferences().GraphAfterLoading = 1;
    auto w = MakeWorld();
    QVERIFY(w->panel);
    QVERIFY(w->panel->isVisible());
    QCOMPARE(w->frame->dockWidgetArea(w->panel), Qt::LeftDockWidgetArea);
    QVERIFY(!(w->panel->features() & QDockWidget::DockWidgetClosable));
    QCOMPARE(w->panel->windowTitle(), QStringLiteral("Stack: no curves"));

    const std::string cfg = Dir() + "/a/rec.cfg";
    WriteRecord(cfg, 5);
    OpenAndLoadAll(*w, cfg);
    QTRY_COMPARE(w->stack().size(), std::size_t(4));
    // Voltages in one graph, the current in another, the status channel on its own.
    QTRY_COMPARE(Graphs(w->area()).size(), std::size_t(3));
    const auto graphs = Graphs(w->area());
    QCOMPARE(Name2s(graphs[0]), (std::vector<std::string>{"VA", "VB"}));
    QCOMPARE(Name2s(graphs[1]), (std::vector<std::string>{"IA"}));
    QCOMPARE(Name2s(graphs[2]), (std::vector<std::string>{"TRIP"}));
    // The voltages are the graph a double click adds to.
    QVERIFY(w->area()->currentSubWindow());
    QCOMPARE(w->area()->currentSubWindow()->widget(), graphs[0]);

    QTreeView* view = w->panel->view();
    QTRY_COMPARE(view->model()->rowCount(), 4);
    QCOMPARE(w->panel->windowTitle(), QStringLiteral("Stack: 4 curves"));
    QCOMPARE(Column(view, StackColumn::Name),
             (std::vector<QString>{QStringLiteral("1_A-VA"), QStringLiteral("2_A-IA"),
                                   QStringLiteral("3_B-VB"), QStringLiteral("4_?-TRIP")}));
    QCOMPARE(Column(view, StackColumn::Unit),
             (std::vector<QString>{QStringLiteral("V"), QStringLiteral("A"), QStringLiteral("V"),
                                   QStringLiteral("Mag")}));
    QCOMPARE(Column(view, StackColumn::Points)[0], QStringLiteral("5"));
    QCOMPARE(Column(view, StackColumn::Source)[0], QStringLiteral("rec.cfg"));

    // Sorting by a header click: the unit column, then back.
    view->header()->setSortIndicator(int(StackColumn::Unit), Qt::DescendingOrder);
    QCOMPARE(Column(view, StackColumn::Unit),
             (std::vector<QString>{QStringLiteral("V"), QStringLiteral("V"), QStringLiteral("Mag"),
                                   QStringLiteral("A")}));
    QTest::mouseClick(view->header()->viewport(), Qt::LeftButton, {},
                      QPoint(view->header()->sectionViewportPosition(int(StackColumn::Name)) + 5, 5));
    QCOMPARE(view->header()->sortIndicatorSection(), int(StackColumn::Name));
    QCOMPARE(Column(view, StackColumn::Name).front(),
             view->header()->sortIndicatorOrder() == Qt::AscendingOrder ? QStringLiteral("1_A-VA")
                                                                        : QStringLiteral("4_?-TRIP"));
    view->header()->setSortIndicator(-1, Qt::AscendingOrder);  // stack order again
    QCOMPARE(Column(view, StackColumn::Name).front(), QStringLiteral("1_A-VA"));

    // A double click on IA adds it to the active graph (the voltages).
    w->area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(graphs[0]->parentWidget()));
    const QRect ia = view->visualRect(view->model()->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, ia.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, ia.center());
    QTRY_COMPARE(Name2s(graphs[0]), (std::vector<std::string>{"VA", "VB", "IA"}));
    QCOMPARE(Graphs(w->area()).size(), std::size_t(3));  // no new window

    // Dropped on the empty workspace: a new graph. Dropped on a graph: joins it.
    w->frame->RunCommand(cmd::kCloseAll);
    QTRY_COMPARE(Graphs(w->area()).size(), std::size_t(0));
    std::vector<StackObject*> all = w->stack().Snapshot();
    {
      std::unique_ptr<QMimeData> data(CStackPanel::MimeFor({all[3], all[0]}));
      const QPoint inArea = w->area()->viewport()->mapTo(w->frame.get(), QPoint(20, 20));
      QDropEvent drop(QPointF(inArea), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
      // A drop reaches a window only after it took the drag's entry.
      QDragEnterEvent enter(inArea, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(w->frame.get(), &enter);
      QDragMoveEvent move(inArea, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(w->frame.get(), &move);
      QVERIFY(enter.isAccepted());
      QVERIFY(move.isAccepted());
      QApplication::sendEvent(w->frame.get(), &drop);
      QVERIFY(drop.isAccepted());
    }
    QTRY_COMPARE(Graphs(w->area()).size(), std::size_t(1));
    GraphWindow* made = Graphs(w->area()).front();
    QCOMPARE(Name2s(made), (std::vector<std::string>{"TRIP", "VA"}));  // in the order dragged
    made->parentWidget()->setGeometry(0, 0, 300, 200);
    QVERIFY(w->panel->DropCurves({all[1], all[0]}, QPoint(50, 50)));
    QCOMPARE(Name2s(made), (std::vector<std::string>{"TRIP", "VA", "IA"}));
    // A file drop is not the panel's: the frame still takes it.
    {
      QMimeData files;
      files.setUrls({QUrl::fromLocalFile(QString::fromStdString(cfg))});
      QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(w->frame.get(), &enter);
      QVERIFY(enter.isAccepted());
    }
    // Data naming no curve of this stack is never followed.
    {
      QMimeData bogus;
      QByteArray bytes;
      QDataStream out(&bytes, QIODevice::WriteOnly);
      out << quint64(0x1234);
      bogus.setData(QString::fromLatin1(CStackPanel::kCurveMimeType), bytes);
      QVERIFY(CStackPanel::CurvesFrom(&bogus, w->stack()).empty());
    }
  }

  void contextMenuRunsTheStackDialogsOnTheSelection() {
    ProgramPreferences().GraphAfterLoading = 0;  // the old way: a load graphs nothing
    auto w = MakeWorld();
    const std::string cfg = Dir() + "/b/rec.cfg";
    WriteRecord(cfg, 3);
    OpenAndLoadAll(*w, cfg);
    QTRY_COMPARE(w->stack().size(), std::size_t(4));
    QTest::qWait(50);
    QCOMPARE(Graphs(w->area()).size(), std::size_t(0));
    QTRY_COMPARE(w->panel->view()->model()->rowCount(), 4);
    std::vector<StackObject*> all = w->stack().Snapshot();

    // Nothing selected: nothing offered.
    {
      std::unique_ptr<QMenu> menu(w->panel->BuildContextMenu(nullptr));
      for (const char* name : {"stackGraph", "stackUnits", "stackPerUnit", "stackDiscard", "stackExport"})
        QVERIFY2(!menu->findChild<QAction*>(QString::fromLatin1(name))->isEnabled(), name);
    }

    // Units: the dialog opens with VA and VB chosen; kilo applied there shows in the panel.
    w->panel->Select({all[0], all[2]});
    std::vector<StackObject*> chosenInDialog;
    SetStackDialogRunner([&](QDialog& d) {
      auto* units = qobject_cast<CUnitsDialog*>(&d);
      if (!units) return int(QDialog::Rejected);
      chosenInDialog = units->model().list().Chosen();
      units->model().SelectPrefix(kPrefixKilo);
      units->findChild<QPushButton*>(QStringLiteral("c1081"))->click();  // Apply
      return int(QDialog::Rejected);                                     // Exit
    });
    {
      std::unique_ptr<QMenu> menu(w->panel->BuildContextMenu(nullptr));
      QAction* unitsAction = menu->findChild<QAction*>(QStringLiteral("stackUnits"));
      QVERIFY(unitsAction->isEnabled());
      unitsAction->trigger();
    }
    QCOMPARE(chosenInDialog.size(), std::size_t(2));
    QTRY_COMPARE(Column(w->panel->view(), StackColumn::Unit),
                 (std::vector<QString>{QStringLiteral("kV"), QStringLiteral("A"), QStringLiteral("kV"),
                                       QStringLiteral("Mag")}));

    // Graph: a new graph of the selection.
    {
      std::unique_ptr<QMenu> menu(w->panel->BuildContextMenu(nullptr));
      menu->findChild<QAction*>(QStringLiteral("stackGraph"))->trigger();
    }
    QCOMPARE(Graphs(w->area()).size(), std::size_t(1));
    QCOMPARE(Name2s(Graphs(w->area()).front()), (std::vector<std::string>{"VA", "VB"}));

    // Discard: the dialog opens with the selection chosen; OK removes it, its graph closes, the
    // panel drops the rows.
    std::vector<StackObject*> toDiscard;
    SetStackDialogRunner([&](QDialog& d) {
      auto* del = qobject_cast<CDeleteStackDialog*>(&d);
      if (!del) return int(QDialog::Rejected);
      del->accept();
      toDiscard = del->Chosen();
      return int(QDialog::Accepted);
    });
    {
      std::unique_ptr<QMenu> menu(w->panel->BuildContextMenu(nullptr));
      menu->findChild<QAction*>(QStringLiteral("stackDiscard"))->trigger();
    }
    QCOMPARE(toDiscard.size(), std::size_t(2));
    QCOMPARE(w->stack().size(), std::size_t(2));
    QTRY_COMPARE(Graphs(w->area()).size(), std::size_t(0));
    QTRY_COMPARE(Column(w->panel->view(), StackColumn::Name),
                 (std::vector<QString>{QStringLiteral("2_A-IA"), QStringLiteral("4_?-TRIP")}));
    QVERIFY(w->panel->model().SelectedCurves().empty());
  }
};

QTEST_MAIN(StackPanelTest)
#include "StackPanelTest.moc"
